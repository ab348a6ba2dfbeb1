// The task list kept between sessions: saved as it changes, offered again at the next
// start when the session ended with tasks not converted.
#include "app/ui/mainform.h"

#include "shell/product.h"
#include "tasks/savedlist.h"
#include "tasks/taskintake.h"

#include <QMessageBox>
#include <QTimer>

void TMainForm::KeepListBetweenSessions()
{
    if (ListSaver)
        return;
    // A list of its own: another program open at the same time keeps its tasks apart.
    ListSaver = new TaskListSaver(Tasks, std::make_unique<SavedListFiles>(Layout.stateDir()), 1000, this);
    OfferRestoreOnShow = true;
}

bool TMainForm::IsListedOrComing(const QString &path) const
{
    if (Intake && Intake->isQueued(path))
        return true;
    for (int row = 0; row < Tasks.count(); ++row) {
        if (Tasks.cell(row, ColCaption) == path)
            return true;
    }
    return false;
}

void TMainForm::OfferLastSessionTasks()
{
    OfferRestoreOnShow = false;
    if (!ListSaver || !ListSaver->files())
        return;
    // The lists of every session that has ended; another program running now keeps its
    // own. Each is read as carefully as a file the user gives; one that cannot be read
    // whole is set aside, never written over.
    SavedListFiles &files = *ListSaver->files();
    QStringList notes;
    if (ListSaver->path().isEmpty())
        notes << QStringLiteral("This session's task list cannot be kept: %1.").arg(files.ownError());
    QVector<ltvItemData> saved;
    for (const QString &path : files.takeLeftLists()) {
        const SavedListRead read = ReadSavedList(path);
        if (!read.whole())
            notes << UnreadableListText(path, read, SetAsideSavedList(path));
        saved += read.Tasks;
    }
    // A restored task passes the add's checks, and comes once: not again when a list
    // before or the command line has it.
    QList<SkippedPath> skipped;
    const QVector<ltvItemData> tasks =
        RestorableTasks(saved, InputExts, [this](const QString &path) { return IsListedOrComing(path); }, &skipped);
    if (!skipped.isEmpty())
        notes << NotRestoredText(skipped);
    if (!notes.isEmpty())
        ShowSessionMessage(notes.join(QStringLiteral("\n\n")));
    if (tasks.isEmpty()) {
        files.release(true);  // nothing to offer in them
        return;
    }
    // Asked without waiting: the command line's files are added and probed meanwhile.
    auto *box = new QMessageBox(QMessageBox::Question, Product::Name, RestoreQuestion(int(tasks.size())),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::Yes);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, tasks] {
        const bool yes = box->standardButton(box->clickedButton()) == QMessageBox::Yes;
        // Taken up once this moment's events are done: SIGTERM (and the session's end)
        // closes the box first, which reads as No, and the window right after; the window
        // is then closed, and the saved tasks stay for the next start.
        QTimer::singleShot(0, this, [this, yes, tasks] { RestoreLastSessionTasks(yes, tasks); });
    });
    RestoreBox = box;
    box->open();
}

void TMainForm::RestoreLastSessionTasks(bool yes, const QVector<ltvItemData> &tasks)
{
    SavedListFiles &files = *ListSaver->files();
    // A window closed meanwhile (a signal, the session's end) answered nothing: the saved
    // tasks stay for the next start.
    if (!isVisible()) {
        files.release(false);
        return;
    }
    if (yes) {
        // The files added while the question was open are not listed twice.
        QVector<ltvItemData> fresh;
        for (const ltvItemData &r : tasks) {
            if (!IsListedOrComing(r.SourceFile))
                fresh.append(r);
        }
        Tasks.appendTasks(fresh);  // a change of the list: the saver keeps it
        ListSaver->flush();        // in this program's list before the others go
        EnableListCommandsIfAny();
        SelectSingleTask();
    }
    files.release(true);
}

void TMainForm::ShowSessionMessage(const QString &text)
{
    if (QMessageBox *box = OpenMessage(QMessageBox::Warning, QStringLiteral("Tasks from last time"), text))
        RestoreBox = box;
}

void TMainForm::KeepListAtClose()
{
    // The question still open is not answered by the window's end (closing the box with
    // the window would read as No): the saved tasks stay for the next start.
    if (RestoreBox) {
        disconnect(RestoreBox, nullptr, this, nullptr);
        ListSaver->files()->release(false);
    }
    if (ListSaver)
        ListSaver->flush();
}
