#pragma once
// The program's own icons, painted at whatever size they are shown: no image file is read,
// no icon theme searched and no image decoder loaded for them, so the window's buttons cost
// next to nothing to make.
#include <QIcon>

enum class DrawnIcon {
    AddFile,     // a page with a plus
    AddFolder,   // a folder with a plus
    Up,
    Down,
    Remove,      // a minus in a red disc
    Clear,       // a waste bin
    Play,
    Stop,
    Pause,
    Settings,    // a gear
    About,       // an "i" in a blue disc
    Help,        // a "?" in a disc
    Folder,      // an open folder
    Video,       // a film frame with a play mark
    More,        // a double chevron: the tool bar's button for buttons that do not fit
    Warning,     // an "!" in a yellow triangle: a task with warnings, or one a run would refuse
    Critical,    // a white cross in a red disc
};

QIcon MakeDrawnIcon(DrawnIcon kind);
