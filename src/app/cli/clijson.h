#pragma once
// orvelle-cli --json: the run's events as JSON lines on standard output.
#include "app/cli/cliplan.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class BatchRun;

// Writes the run-start event of the planned tasks.
void WriteJsonRunStart(const QString &profileName, const BatchRunConfig &config, const QList<PlannedTask> &planned);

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
    QTimer m_progressTimer;  // a task's progress is written on its ticks, when it changed
    bool m_progressChanged = false;
    QByteArray m_lastProgress;  // the task's last progress line: the same is not written again
    QElapsedTimer m_runClock;
    QElapsedTimer m_taskClock;
    int m_complete = 0;
    int m_failed = 0;
    int m_stopped = 0;
};
