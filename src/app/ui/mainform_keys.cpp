// The window's keyboard shortcuts. Each works anywhere in the main window and does what
// its tool button (or list menu item) does, only while that is enabled; the key shows in
// the button's tooltip and beside the menu item.
#include "app/ui/mainform.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

QKeySequence TMainForm::ShortcutOf(Command command)
{
    switch (command) {
    case Command::AddFiles: return QKeySequence(Qt::CTRL | Qt::Key_O);
    case Command::AddDirectory: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    case Command::Start: return QKeySequence(Qt::CTRL | Qt::Key_Return);
    // Not Escape: that key belongs to the editors (it cancels an edit).
    case Command::Stop: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return);
    case Command::Pause: return QKeySequence(Qt::CTRL | Qt::Key_P);
    case Command::ShowLog: return QKeySequence(Qt::CTRL | Qt::Key_L);
    case Command::Help: return QKeySequence(Qt::Key_F1);
    }
    return {};
}

QString TMainForm::TipWithShortcut(const QString &tip, Command command)
{
    return QStringLiteral("%1 (%2)").arg(tip, ShortcutOf(command).toString(QKeySequence::NativeText));
}

void TMainForm::SetUpShortcuts()
{
    const auto windowKey = [this](Command command, const std::function<void()> &run) {
        auto *action = new QAction(this);
        action->setShortcut(ShortcutOf(command));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
    };
    // A button's key clicks it: a disabled button (during a run, a dialog) does nothing.
    const auto buttonKey = [&](QToolButton *button, Command command) {
        button->setToolTip(TipWithShortcut(button->toolTip(), command));
        windowKey(command, [button] { button->click(); });
    };
    buttonKey(tbtnAddFile, Command::AddFiles);
    buttonKey(tbtnAddDir, Command::AddDirectory);
    buttonKey(tbtnStart, Command::Start);
    buttonKey(tbtnStop, Command::Stop);
    buttonKey(tbtnPause, Command::Pause);
    buttonKey(tbtnHelp, Command::Help);
    windowKey(Command::ShowLog, [this] {
        const int row = Tasks.firstSelectedRow();
        if (row >= 0 && ltvTask->isEnabled())
            ShowTaskLog(row);
    });
    // The list menu shows the same keys; they act through the window's actions above, so
    // the menu's own stay to the open menu.
    for (auto [item, command] : {std::pair{mnuAddFiles, Command::AddFiles}, std::pair{mnuAddDir, Command::AddDirectory},
                                 std::pair{mnuShowLog, Command::ShowLog}}) {
        item->setShortcut(ShortcutOf(command));
        item->setShortcutContext(Qt::WidgetShortcut);
    }
}
