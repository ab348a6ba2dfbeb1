#pragma once
// orvelle-cli --json: the run's events as JSON lines on standard output.
#include "app/cli/cliplan.h"
#include "conversion/taskstatus.h"

#include <QElapsedTimer>
#include <QObject>
#include <QHash>
#include <QTimer>

class BatchRun;

// An input that did not become a task, as the skipped event tells it.
struct CliSkipped
{
    QString Path;
    QString Reason;
};

// Writes the run-start event of the planned tasks; version is the program's.
void WriteJsonRunStart(const QString &version, const QString &profileName, const BatchRunConfig &config,
                       const QList<PlannedTask> &planned);
// Writes a skipped event for each input.
void WriteJsonSkipped(const QList<CliSkipped> &skipped);

// Follows a run and writes its task-start, progress (at most four a second per task),
// task-end and run-end events. Made before the run starts.
class CliJsonReport : public QObject
{
public:
    CliJsonReport(BatchRun &run, const TaskList &tasks);

private:
    void writeProgress();

    BatchRun &m_run;
    const TaskList &m_tasks;
    QTimer m_progressTimer;  // the running tasks' progress is written on its ticks, when it changed
    bool m_progressChanged = false;
    QHash<int, QByteArray> m_lastProgress;  // by row: the same progress is not written again
    QElapsedTimer m_runClock;
    QHash<int, QElapsedTimer> m_taskClocks;  // by row, while the task runs
    TaskTally m_ended;
};
