#pragma once
// The statuses a run writes into a task's row, and the rows a run may convert again.
#include <QList>
#include <QString>

class TaskList;

namespace TaskStatus {
inline const QString Ready = QStringLiteral("OK");
inline const QString Converting = QStringLiteral("Converting");
inline const QString Complete = QStringLiteral("Complete");
inline const QString Stop = QStringLiteral("Stop");
inline const QString Error = QStringLiteral("Error");
}  // namespace TaskStatus

// The ended tasks of a run counted by their status: "Complete", "Stop", and every other
// end ("Error") as failed.
struct TaskTally
{
    int Complete = 0;
    int Stopped = 0;
    int Failed = 0;
    void count(const QString &status);
    int ended() const { return Complete + Stopped + Failed; }
};

// The rows a run ended as "Error" or "Stop": what "Convert Failed Again" converts.
QList<int> RowsToRetry(const TaskList &tasks);
