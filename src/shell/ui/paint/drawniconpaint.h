#pragma once
// The program's own icons as drawings: each is painted in a 48 x 48 box and scaled to the
// size asked for. Only QtGui: the window's icon engine and the build's icon baker share it.
#include <QImage>
#include <QSize>

class QPainter;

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
constexpr int DrawnIconCount = int(DrawnIcon::Critical) + 1;

// The side of the box every icon is drawn in.
constexpr int DrawnIconBox = 48;

// Paints the icon in the painter's 48 x 48 box.
void PaintDrawnIcon(QPainter &p, DrawnIcon kind);

// The icon at that many pixels, smoothed, on a transparent ground (premultiplied ARGB):
// centred and as large as the smaller side allows.
QImage RenderDrawnIcon(DrawnIcon kind, QSize pixels);
