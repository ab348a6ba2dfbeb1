/*
 * Reads and writes the main window's layout as a small INI text in two sections, Window and
 * Folders, through TNewInifile. ReadWindowLayout checks each value against the Layout* ranges and
 * drops linked values together: width with height, the profile pane width with the inner width it
 * was for, and the list width with its four column widths. Any FileError while reading gives an
 * empty layout. WriteWindowLayout builds a fresh text holding only kept values, so a dropped value
 * also leaves the file, and writes it whole. WidthChange keeps one remembered width per area from
 * one layout to the next.
 */
#include "settings/windowlayout.h"

#include "profiles/newinifile.h"
#include "shell/apperror.h"
#include "shell/filecopy.h"

#include <QFile>
#include <algorithm>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The store finds a key by the first line holding "key=": no key's name ends another's.
const QString WindowSection = QStringLiteral("Window");
const QString FoldersSection = QStringLiteral("Folders");

// The value when it is a whole number within [low, high], else 0.
int InRange(const TNewInifile &store, const QString &key, int low, int high)
{
    // A missing key reads as 0, which fails every range used here because each lower bound is
    // above 0; e.g. a Window Width of 150 is below 200 and becomes 0.
    const int v = store.ReadInteger(WindowSection, key, 0);
    return v >= low && v <= high ? v : 0;
}

QList<int> ColumnWidths(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Exactly four widths are needed, one per list column; "120,60,60" gives an empty list.
    if (parts.size() != 4)
        return {};
    QList<int> widths;
    for (const QString &p : parts) {
        bool ok = false;
        const int w = p.trimmed().toInt(&ok);
        // One bad part rejects all four; e.g. "300,5,80,90" fails because 5 is below 8.
        if (!ok || w < LayoutMinColumnWidth || w > LayoutMaxSide)
            return {};
        widths << w;
    }
    return widths;
}
}  // namespace

bool WindowLayout::operator==(const WindowLayout &o) const
{
    return left == o.left && top == o.top && width == o.width && height == o.height && maximized == o.maximized
           && profileWidth == o.profileWidth && paneForWidth == o.paneForWidth && previewHeight == o.previewHeight && columnWidths == o.columnWidths
           && listWidth == o.listWidth
           && addFilesFolder == o.addFilesFolder && addDirectoryFolder == o.addDirectoryFolder
           && browseFolder == o.browseFolder;
}

WindowLayout ReadWindowLayout(const QString &path)
{
    WindowLayout l;
    try {
        const TNewInifile store(path);
        l.width = InRange(store, QStringLiteral("Window Width"), LayoutMinWindowSide, LayoutMaxSide);
        l.height = InRange(store, QStringLiteral("Window Height"), LayoutMinWindowSide, LayoutMaxSide);
        // One bad side drops both, so a kept size always has both sides. Left and top are read
        // only then, and clamped rather than dropped because negative positions are allowed.
        if (!l.hasGeometry()) {
            l.width = l.height = 0;
        } else {
            l.left = std::clamp(store.ReadInteger(WindowSection, QStringLiteral("Window Left"), 0), -LayoutMaxSide, LayoutMaxSide);
            l.top = std::clamp(store.ReadInteger(WindowSection, QStringLiteral("Window Top"), 0), -LayoutMaxSide, LayoutMaxSide);
        }
        l.maximized = store.ReadBool(WindowSection, QStringLiteral("Maximized"), false);
        l.profileWidth = InRange(store, QStringLiteral("Profile Width"), LayoutMinPaneWidth, LayoutMaxSide);
        l.paneForWidth = InRange(store, QStringLiteral("Inner Width"), LayoutMinPaneWidth, LayoutMaxSide);
        // A pane width is kept only together with the inner width it was measured against.
        if (l.paneForWidth == 0)
            l.profileWidth = 0;
        l.previewHeight = InRange(store, QStringLiteral("Preview Height"), LayoutMinPreviewHeight, LayoutMaxSide);
        l.listWidth = InRange(store, QStringLiteral("List Width"), LayoutMinPaneWidth, LayoutMaxSide);
        // Columns are read only for a kept list width, and columns that fail drop the list width
        // in turn, so both are kept or neither.
        if (l.listWidth > 0)
            l.columnWidths = ColumnWidths(store.ReadString(WindowSection, QStringLiteral("Columns"), QString()));
        if (l.columnWidths.isEmpty())
            l.listWidth = 0;
        l.addFilesFolder = store.ReadString(FoldersSection, QStringLiteral("Add Video Files"), QString());
        l.addDirectoryFolder = store.ReadString(FoldersSection, QStringLiteral("Add Directory"), QString());
        l.browseFolder = store.ReadString(FoldersSection, QStringLiteral("Browse"), QString());
    } catch (const FileError &) {
        return WindowLayout();  // damaged or unreadable: the first layout
    }
    return l;
}

void WriteWindowLayout(const QString &path, const WindowLayout &l)
{
    TNewInifile store{QString()};  // a new text: nothing of the old file is read
    const auto number = [&](const QString &key, int v) { store.WriteInteger(WindowSection, key, v); };
    // Each pair is written together or not at all, matching what the reader keeps.
    if (l.hasGeometry()) {
        number(QStringLiteral("Window Left"), l.left);
        number(QStringLiteral("Window Top"), l.top);
        number(QStringLiteral("Window Width"), l.width);
        number(QStringLiteral("Window Height"), l.height);
    }
    // Maximized is always written.
    store.WriteBool(WindowSection, QStringLiteral("Maximized"), l.maximized);
    if (l.profileWidth > 0 && l.paneForWidth > 0) {
        number(QStringLiteral("Profile Width"), l.profileWidth);
        number(QStringLiteral("Inner Width"), l.paneForWidth);
    }
    if (l.previewHeight > 0)
        number(QStringLiteral("Preview Height"), l.previewHeight);
    if (l.columnWidths.size() == 4 && l.listWidth > 0) {
        number(QStringLiteral("List Width"), l.listWidth);
        QStringList widths;
        for (int w : l.columnWidths)
            widths << QString::number(w);
        store.WriteString(WindowSection, QStringLiteral("Columns"), widths.join(QLatin1Char(',')));
    }
    store.WriteString(FoldersSection, QStringLiteral("Add Video Files"), l.addFilesFolder);
    store.WriteString(FoldersSection, QStringLiteral("Add Directory"), l.addDirectoryFolder);
    store.WriteString(FoldersSection, QStringLiteral("Browse"), l.browseFolder);
    const QByteArray text = store.WholeText();

    // lstat takes the path in the file system's encoding and, unlike stat, reports a link itself
    // instead of its target.
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    // Not a regular file (a link, a FIFO): it goes, so that the new file takes its place
    // rather than what a link points to.
    if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        ::unlink(native.constData());
    WriteFileWhole(path, text);
}

int WidthChange(int &remembered, int current, bool firstLayout)
{
    // E.g. remembered 800 and current 760 gives a change of -40, and 760 is remembered; with
    // remembered -1 or firstLayout the change is 0, but 760 is still remembered.
    const int change = remembered < 0 || firstLayout ? 0 : current - remembered;
    remembered = current;
    return change;
}
