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
    ListSaver = new TaskListSaver(Tasks, Layout.stateDir() + QLatin1String(SavedListFileName), 1000, this);
    OfferRestoreOnShow = true;
}

void TMainForm::OfferLastSessionTasks()
{
    OfferRestoreOnShow = false;
    if (!ListSaver)
        return;
    const QVector<ltvItemData> tasks = ReadUnfinishedTasks(ListSaver->path());
    if (tasks.isEmpty())
        return;
    const auto answer =
        QMessageBox::question(this, Product::Name, QStringLiteral("Restore the %1 tasks from last time?").arg(tasks.size()),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // A window closed meanwhile (a signal, the session's end) answered nothing: the saved
    // tasks stay for the next start.
    if (!isVisible())
        return;
    if (answer == QMessageBox::Yes) {
        Tasks.appendTasks(tasks);  // a change of the list: the saver keeps it
        EnableListCommandsIfAny();
        SelectSingleTask();
    } else {
        SaveTaskList(ListSaver->path(), Tasks);  // let go: the list as it is now
    }
}

void TMainForm::KeepListAtClose()
{
    if (ListSaver)
        ListSaver->flush();
}
