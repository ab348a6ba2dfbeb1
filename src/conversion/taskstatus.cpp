#include "conversion/taskstatus.h"

#include "tasks/tasklist.h"

QList<int> RowsToRetry(const TaskList &tasks)
{
    QList<int> rows;
    for (int i = 0; i < tasks.count(); ++i) {
        const QString status = tasks.cell(i, 2);
        if (status == TaskStatus::Error || status == TaskStatus::Stop)
            rows.append(i);
    }
    return rows;
}
