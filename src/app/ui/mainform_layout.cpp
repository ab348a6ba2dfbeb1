// The window's layout kept between sessions ("Layout.ini" beside the preferences): put
// back when the window is made, written when it closes. A first start, or a file that
// cannot be read, keeps the window's first layout.
#include "app/ui/mainform.h"

#include "settings/windowlayout.h"
#include "shell/apperror.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace {
// True when the window's title bar would be on one of the screens.
bool OnAScreen(const QRect &frame)
{
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), 30));
    for (const QScreen *s : QGuiApplication::screens()) {
        if (s->availableGeometry().intersects(titleBar))
            return true;
    }
    return false;
}
}  // namespace

void TMainForm::KeepLayoutBetweenSessions()
{
    KeepLayout = true;
    RestoreLayout();
}

void TMainForm::RestoreLayout()
{
    const WindowLayout l = ReadWindowLayout(Layout.layoutPath());
    LastAddFolder = l.addFilesFolder;
    LastAddDirFolder = l.addDirectoryFolder;
    LastBrowseFolder = l.browseFolder;
    if (l.hasGeometry()) {
        // The window's inside, as geometry() gave it at close. Placed as such: move() would
        // put the frame there, and the window would creep down by its title bar at every start.
        const QRect inside(l.left, l.top, l.width, l.height);
        if (OnAScreen(inside))
            setGeometry(inside);
        else
            resize(l.width, l.height);
    }
    if (l.profileWidth > 0 && l.paneForWidth > 0) {
        panProfile->setFixedWidth(std::min(l.profileWidth, std::max(LayoutMinPaneWidth, width() - 200)));
        // As for the columns: the pane's width was made for a window of that width.
        PaneRememberedWidth = l.paneForWidth;
        PaneFromLayout = true;
    }
    if (l.previewHeight > 0)
        Splitter1->setSizes({300, l.previewHeight});
    if (!l.columnWidths.isEmpty()) {
        for (int c = 0; c < 4; ++c)
            ltvTask->setColumnWidth(c, l.columnWidths[c]);
        // The widths were made for a list of that width: a list of another width at the
        // first layout shares the difference out, as at any change of its width.
        ltvTaskRememberedWidth = l.listWidth;
        ColumnsShareFirstLayout = true;
    }
    if (l.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

WindowLayout TMainForm::CurrentLayout() const
{
    WindowLayout l;
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    if (normal.width() > 0 && normal.height() > 0) {
        l.left = normal.left();
        l.top = normal.top();
        l.width = normal.width();
        l.height = normal.height();
    }
    l.maximized = isMaximized();
    l.profileWidth = panProfile->width();
    l.paneForWidth = centralWidget()->width();
    const QList<int> sizes = Splitter1->sizes();
    l.previewHeight = sizes.value(1);
    for (int c = 0; c < 4; ++c)
        l.columnWidths << ltvTask->columnWidth(c);
    l.listWidth = ltvTask->width();
    l.addFilesFolder = LastAddFolder;
    l.addDirectoryFolder = LastAddDirFolder;
    l.browseFolder = LastBrowseFolder;
    return l;
}

void TMainForm::SaveLayout()
{
    // Only a window that was shown has a layout of its own to keep.
    if (!KeepLayout || !m_shownOnce)
        return;
    try {
        WriteWindowLayout(Layout.layoutPath(), CurrentLayout());
    } catch (const AppError &e) {
        qWarning("%s", qPrintable(e.text()));  // the layout is a convenience: the window closes all the same
    }
}
