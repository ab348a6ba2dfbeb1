#pragma once
// The task list kept on disk while the program runs, so that a session that ends with
// tasks not yet converted (a crash, a kill, a lost power supply, or a quit) can offer
// them again at the next start.
//
// The file holds every task's eleven texts (source, length, size, status, name,
// extension, and the cut's times), one task a line, and is written whole (temporary
// file, then rename). A list with no unfinished task leaves no file: the next start is
// then like a first one.
#include "tasks/taskintake.h"
#include "tasks/taskrecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

class TaskList;

// The file's name in the program's state folder.
inline constexpr const char *SavedListFileName = "Tasks.list";

// Writes the list's tasks into path, whole; removes path when no task is unfinished
// (every status "Complete", or no task). False, with the reason in error, when it could
// not be written.
bool SaveTaskList(const QString &path, const TaskList &tasks, QString *error = nullptr);
// The file's text for the list; empty when no task is unfinished (no file is kept).
QByteArray TaskListText(const TaskList &tasks);
// Writes text into path whole, or removes path when text is empty (SaveTaskList).
bool WriteTaskListText(const QString &path, const QByteArray &text, QString *error = nullptr);
// What a saved list gave back: its unfinished tasks in their order (every task whose
// status is not "Complete"; a task that was "Converting" reads "Stop", its conversion was
// cut off), and whether it could be read whole.
struct SavedListRead
{
    QVector<ltvItemData> Tasks;
    QString Problem;       // why the file could not be read at all ("is not a regular file")
    int DroppedLines = 0;  // lines that are not whole tasks
    bool whole() const { return Problem.isEmpty() && DroppedLines == 0; }
};
// A saved list larger than this is not read (a list of 100000 tasks takes a tenth of it).
inline constexpr qint64 SavedListMostBytes = 64LL * 1024 * 1024;
// Reads path as carefully as any file a user gives: without waiting (a FIFO), without
// following a link, a regular file only, at most SavedListMostBytes. No file: nothing,
// and no problem.
SavedListRead ReadSavedList(const QString &path);
// The tasks of ReadSavedList.
QVector<ltvItemData> ReadUnfinishedTasks(const QString &path);
// Moves a list that could not be read whole out of the way ("NAME.unreadable", or
// "NAME.unreadable-2", ...), so that no save ever writes over it. The new path; empty
// when it could not be moved.
QString SetAsideSavedList(const QString &path);
// The message line for a list that could not be read whole; keptAs is where it went.
QString UnreadableListText(const QString &path, const SavedListRead &read, const QString &keptAs);

// The saved tasks that may be offered again, in their order: each source once, none that
// given holds (the list's rows, the command line's files), and only those the add would
// take (a regular file of a supported type, named in valid UTF-8). The others the add
// refuses go into skipped with the reason.
QVector<ltvItemData> RestorableTasks(const QVector<ltvItemData> &saved, const QStringList &inputExts,
                                     const std::function<bool(const QString &)> &given,
                                     QList<SkippedPath> *skipped);
// The message for the saved tasks that were not offered: each with its reason.
QString NotRestoredText(const QList<SkippedPath> &skipped);
// The question: "Restore the 1 task from last time?", "Restore the 3 tasks ...".
QString RestoreQuestion(int count);

// The saved lists of one state folder. Each running program keeps its list in a file of
// its own ("Tasks.list", then "Tasks-2.list", ...), held by a lock on "NAME.lock" for as
// long as it runs, so that two programs open at once never write over each other's list.
// A list whose lock is free was left by a session that has ended: the next program to
// start offers its tasks. A program's own list is a name no file has, so that its saves
// never write over a left list while its question is open.
class SavedListFiles
{
public:
    // Takes the first name no running program holds and no left list has. The lock lasts
    // as long as this.
    explicit SavedListFiles(const QString &stateDir);
    ~SavedListFiles();
    SavedListFiles(const SavedListFiles &) = delete;
    SavedListFiles &operator=(const SavedListFiles &) = delete;

    // This program's list; empty when none could be taken (the state folder cannot be
    // written, or every name is held): ownError() tells why.
    QString ownPath() const { return m_own; }
    QString ownError() const { return m_ownError; }
    // The lists left by ended sessions; each is held (locked) from here until release(),
    // so that no program started meanwhile offers it too. In a state folder that cannot be
    // written they are still found (a lock nobody could make is nobody's).
    QStringList takeLeftLists();
    // Lets go of the left lists; removeOthers removes them (their tasks are in this
    // program's list now, or were declined).
    void release(bool removeOthers);

    static constexpr int MostFiles = 64;

private:
    QString m_dir, m_own, m_ownError;
    int m_ownLock = -1;
    QList<QPair<QString, int>> m_held;  // left lists and their locks
};

// Saves the list into a file each time it changes: at most once per interval (a change
// within it is saved when it ends), so that adding ten thousand files costs a few saves.
class TaskListSaver : public QObject
{
public:
    TaskListSaver(TaskList &tasks, const QString &path, int intervalMs = 1000, QObject *parent = nullptr);
    // Into this program's own list of the state folder (SavedListFiles).
    TaskListSaver(TaskList &tasks, std::unique_ptr<SavedListFiles> files, int intervalMs = 1000,
                  QObject *parent = nullptr);
    // The state folder's lists; null when made with a path.
    SavedListFiles *files() const { return m_files.get(); }
    // Saves now when a change is waiting (for a quit).
    void flush();
    int saveCount() const { return m_saves; }
    QString path() const { return m_path; }

private:
    void changed();
    void save();

    TaskList &m_tasks;
    std::unique_ptr<SavedListFiles> m_files;
    QString m_path;
    int m_interval;
    QTimer m_timer;
    QElapsedTimer m_sinceSave;
    bool m_dirty = false;
    int m_saves = 0;  // files written (or removed); a save with nothing new writes nothing
    bool m_written = false;
    QByteArray m_writtenDigest;
};
