#pragma once
// The main window's layout kept from one session to the next, in "Layout.ini" beside the
// preferences (AppLayout::layoutPath), so that "Preferences.ini" keeps only its own keys:
// the window's place, size and maximised state, the profile pane's width, the preview's
// height, the list's column widths and the folders the three folder questions last went to.
// A value that is missing or out of its range is not kept (the window's first layout is
// used for it); a damaged file (not a regular file, too large, garbage) keeps nothing.
#include <QList>
#include <QString>

struct WindowLayout
{
    // The window's normal place and size (its size before it was maximised).
    int left = 0, top = 0, width = 0, height = 0;  // width 0: not kept
    bool maximized = false;
    int profileWidth = 0;   // the profile pane beside the list; 0: not kept
    int paneForWidth = 0;   // the window's inner width that pane width was for
    int previewHeight = 0;  // the preview under the profile pane; 0: not kept
    // Input File, Length, Size, Status, and the list's width they were made for (a list of
    // another width shares the difference out as it does at any change); empty: not kept.
    QList<int> columnWidths;
    int listWidth = 0;
    // The folders where Add Video Files, Add Directory and Browse open next; empty: none.
    QString addFilesFolder, addDirectoryFolder, browseFolder;

    bool hasGeometry() const { return width > 0 && height > 0; }
    bool operator==(const WindowLayout &o) const;
};

// The ranges a kept value must lie in.
inline constexpr int LayoutMinWindowSide = 200, LayoutMaxSide = 16384;
inline constexpr int LayoutMinPaneWidth = 20, LayoutMinPreviewHeight = 40, LayoutMinColumnWidth = 8;

// The layout the file holds; nothing kept for a missing or damaged file.
WindowLayout ReadWindowLayout(const QString &path);

// How much an area's width changed since the width remembered (a pane or the list's
// columns share the change out), which then becomes current. None (0) at the first
// layout: with nothing remembered (remembered < 0) or with firstLayout.
int WidthChange(int &remembered, int current, bool firstLayout);
// Writes the whole file, whole or not at all (a temporary file, then a rename); a
// damaged file in its place (a link, a FIFO) is replaced. Raises FileError on failure.
void WriteWindowLayout(const QString &path, const WindowLayout &layout);
