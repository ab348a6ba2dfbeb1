// The task list kept between sessions: saved as it changes, offered again at the next
// start when the session ended with tasks not converted.
#include "app/ui/mainform.h"

#include "shell/product.h"
#include "tasks/savedlist.h"

#include <QMessageBox>

void TMainForm::KeepListBetweenSessions()
{
    if (ListSaver)
        return;
    // A list of its own: another program open at the same time keeps its tasks apart.
    ListSaver = new TaskListSaver(Tasks, std::make_unique<SavedListFiles>(Layout.stateDir()), 1000, this);
    OfferRestoreOnShow = true;
}

void TMainForm::OfferLastSessionTasks()
{
    OfferRestoreOnShow = false;
    if (!ListSaver || !ListSaver->files() || ListSaver->path().isEmpty())
        return;
    // The lists of every session that has ended, its own first; another program running
    // now keeps its own.
    SavedListFiles &files = *ListSaver->files();
    QVector<ltvItemData> tasks;
    for (const QString &path : files.takeLeftLists())
        tasks += ReadUnfinishedTasks(path);
    if (tasks.isEmpty()) {
        files.release(true);  // nothing unfinished in them
        return;
    }
    const auto answer =
        QMessageBox::question(this, Product::Name, QStringLiteral("Restore the %1 tasks from last time?").arg(tasks.size()),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // A window closed meanwhile (a signal, the session's end) answered nothing: the saved
    // tasks stay for the next start.
    if (!isVisible()) {
        files.release(false);
        return;
    }
    if (answer == QMessageBox::Yes) {
        Tasks.appendTasks(tasks);  // a change of the list: the saver keeps it
        ListSaver->flush();        // in this program's list before the others go
        EnableListCommandsIfAny();
        SelectSingleTask();
    } else {
        SaveTaskList(ListSaver->path(), Tasks);  // let go: the list as it is now
    }
    files.release(true);
}

void TMainForm::KeepListAtClose()
{
    if (ListSaver)
        ListSaver->flush();
}
