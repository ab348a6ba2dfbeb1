/*
 * Counts ended tasks by their status text and picks the rows a retry converts; both compare
 * against the TaskStatus strings.
 */
#include "conversion/taskstatus.h"

#include "tasks/tasklist.h"

void TaskTally::count(const QString &status)
{
    if (status == TaskStatus::Complete)
        ++Complete;
    else if (status == TaskStatus::Stop)
        ++Stopped;
    else
        ++Failed;
}

QList<int> RowsToRetry(const TaskList &tasks)
{
    QList<int> rows;
    for (int i = 0; i < tasks.count(); ++i) {
        // Column 2 of the task list holds the status text.
        const QString status = tasks.cell(i, 2);
        if (status == TaskStatus::Error || status == TaskStatus::Stop)
            rows.append(i);
    }
    return rows;
}
