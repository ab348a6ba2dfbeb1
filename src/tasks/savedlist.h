#pragma once
// The task list kept on disk while the program runs, so that a session that ends with
// tasks not yet converted (a crash, a kill, a lost power supply, or a quit) can offer
// them again at the next start.
//
// The file holds every task's eleven texts (source, length, size, status, name,
// extension, and the cut's times), one task a line, and is written whole (temporary
// file, then rename). A list with no unfinished task leaves no file: the next start is
// then like a first one.
#include "tasks/taskrecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class TaskList;

// The file's name in the program's state folder.
inline constexpr const char *SavedListFileName = "Tasks.list";

// Writes the list's tasks into path, whole; removes path when no task is unfinished
// (every status "Complete", or no task). False, with the reason in error, when it could
// not be written.
bool SaveTaskList(const QString &path, const TaskList &tasks, QString *error = nullptr);
// The unfinished tasks saved in path, in their order: every task whose status is not
// "Complete"; a task that was "Converting" reads "Stop" (its conversion was cut off).
// Empty when there is no file or it is not a saved list; lines that are not whole tasks
// are left out.
QVector<ltvItemData> ReadUnfinishedTasks(const QString &path);

// Saves the list into a file each time it changes: at most once per interval (a change
// within it is saved when it ends), so that adding ten thousand files costs a few saves.
class TaskListSaver : public QObject
{
public:
    TaskListSaver(TaskList &tasks, const QString &path, int intervalMs = 1000, QObject *parent = nullptr);
    // Saves now when a change is waiting (for a quit).
    void flush();
    int saveCount() const { return m_saves; }
    QString path() const { return m_path; }

private:
    void changed();
    void save();

    TaskList &m_tasks;
    QString m_path;
    int m_interval;
    QTimer m_timer;
    QElapsedTimer m_sinceSave;
    bool m_dirty = false;
    int m_saves = 0;
};
