#pragma once
// The texts that end a run: the failed tasks and the end box's text.
#include <QList>
#include <QString>

// The failed tasks as the end of a run lists them: "name: reason" per line for the
// first max tasks (just "name" when there is no reason), then "and N more".
struct FailedTask
{
    QString Name;
    QString Reason;
};
QString FailedTasksText(const QList<FailedTask> &failed, int max = 10);

// The end box's text of a run whose tasks all ran: nothing when every task was a plain
// success; else "The conversion is completed, but 1 of 2 files failed." with the failed
// tasks, and for the tasks that completed with warnings "... but 1 of 2 files ended early"
// (or "hold damage") with their reasons (each task's warnings joined by "; ").
QString RunEndText(int total, const QList<FailedTask> &failed, const QList<FailedTask> &warned);
