/*
 * Turns a batch run into JSON event lines on standard output, each written through
 * CliConsole::rawLine so its bytes are not escaped for a terminal. WriteJsonRunStart and
 * WriteJsonSkipped write one-off events before the run. CliJsonReport connects to the BatchRun's
 * signals in its constructor, which is why it must exist before the run starts. It then writes
 * task-start, task-end and run-end as they come, while progressChanged only sets a flag that a 250
 * ms timer reads.
 */
#include "app/cli/clijson.h"

#include "app/cli/cliconsole.h"
#include "conversion/batchrun.h"
#include "conversion/runevents.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
// Every event's time is taken in UTC, whatever the machine's time zone.
QDateTime Now() { return QDateTime::currentDateTimeUtc(); }
}  // namespace

void WriteJsonRunStart(const QString &version, const QString &profileName, const BatchRunConfig &config,
                       const QList<PlannedTask> &planned)
{
    QList<RunEvents::PlannedTask> tasks;
    // A task's number is its place counting from 1: tasks.size() is read before the append, so the
    // first task gets 1.
    for (const PlannedTask &p : planned)
        tasks.append({int(tasks.size()) + 1, SecondsToConvert(p.Record), p.Record.SourceFile,
                      QFileInfo(p.Plan.Output).absoluteFilePath(), RunEvents::TaskPlanText(p.Plan), p.Plan.CommandLine});
    // The output folder and each output path are made absolute, so the event does not depend on
    // the working directory.
    CliConsole::rawLine(RunEvents::RunStart(Now(), {QStringLiteral("orvelle-cli"), version}, profileName,
                                            AddTrailingBackslash(QFileInfo(config.OutputFolder).absoluteFilePath()),
                                            tasks));
}

void WriteJsonSkipped(const QList<CliSkipped> &skipped)
{
    for (const CliSkipped &s : skipped)
        CliConsole::rawLine(RunEvents::Skipped(Now(), s.Path, s.Reason));
}

CliJsonReport::CliJsonReport(BatchRun &run, const TaskList &tasks) : m_run(run), m_tasks(tasks)
{
    // The run clock starts when the report is made, so run-end's elapsed time includes any wait
    // before the first task starts.
    m_runClock.start();
    m_progressTimer.setInterval(250);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_progressChanged)
            writeProgress();
    });
    connect(&run, &BatchRun::taskStarted, this, [this](int row, const QString &) {
        m_taskClocks[row].start();
        // The row's last written progress is forgotten, so a task that runs again on the same row
        // has its first progress written.
        m_lastProgress.remove(row);
        if (!m_progressTimer.isActive())
            m_progressTimer.start();
        CliConsole::rawLine(RunEvents::TaskStart(Now(), row + 1, m_tasks.cell(row, ColCaption)));
    });
    // The run also reports progress as a task ends (its bar back to 0 for the next one):
    // only the ticks while the task runs write it.
    connect(&run, &BatchRun::progressChanged, this, [this] { m_progressChanged = true; });
    connect(&run, &BatchRun::taskFinished, this, [this](int row, const QString &status, const QString &output) {
        // The ticks go on while other tasks run; progress of this one is written no more.
        if (m_run.runningRows().isEmpty())
            m_progressTimer.stop();
        m_lastProgress.remove(row);
        const QString word = RunEvents::StatusWord(status);
        m_ended.count(status);
        const QString source = m_tasks.cell(row, ColCaption);
        // Only a failed task gets a reason; every other status gets an empty one.
        const QString reason = status == TaskStatus::Error ? m_run.failureReason(source) : QString();
        const qint64 bytes = status == TaskStatus::Complete ? QFileInfo(output).size() : 0;
        const auto clock = m_taskClocks.constFind(row);
        // A row with no clock (a task-end without a task-start) reports 0 seconds.
        const double elapsed = clock != m_taskClocks.constEnd() ? clock->elapsed() / 1000.0 : 0.0;
        m_taskClocks.remove(row);
        // Only a complete task has written its output.
        const QString path = status == TaskStatus::Complete ? QFileInfo(output).absoluteFilePath() : QString();
        RunEvents::TaskEndCheck check;
        ltvItemData record;
        m_tasks.ReadTaskRow(row, ColAll, record);
        const double seconds = SecondsToConvert(record);
        // Duration is -1 when the row gives no positive length. The task log's ExpectedSeconds
        // overrides it when 0 or more, e.g. a row length of 0 with ExpectedSeconds 12.5 gives
        // 12.5.
        check.Duration = seconds > 0 ? seconds : -1;
        if (const TaskLogRecord *log = m_run.taskLog(source)) {
            check.Converted = log->ConvertedSeconds;
            if (log->ExpectedSeconds >= 0)
                check.Duration = log->ExpectedSeconds;
        }
        check.Warnings = m_run.taskWarnings(source);
        CliConsole::rawLine(RunEvents::TaskEnd(Now(), row + 1, word, reason, path, bytes, elapsed, check));
    });
    connect(&run, &BatchRun::runFinished, this, [this] {
        m_progressTimer.stop();
        CliConsole::rawLine(RunEvents::RunEnd(Now(), m_ended.Complete, m_ended.Failed, m_ended.Stopped, m_runClock.elapsed() / 1000.0,
                                               m_run.logFilePath()));
    });
}

void CliJsonReport::writeProgress()
{
    // The flag is cleared first, so the next tick writes only if progress is reported again.
    m_progressChanged = false;
    for (const int row : m_run.runningRows()) {
        const BatchRun::TaskProgress p = m_run.taskProgress(row);
        if (!p.Running)
            continue;
        const int total = m_run.totalPercent();
        // What the event tells, but its time.
        const QByteArray told = RunEvents::Progress(QDateTime(), row + 1, p.Seconds, p.Percent, total, p.Speed,
                                                    p.SecondsLeft);
        QByteArray &last = m_lastProgress[row];
        if (told == last)
            continue;
        last = told;
        CliConsole::rawLine(RunEvents::Progress(Now(), row + 1, p.Seconds, p.Percent, total, p.Speed, p.SecondsLeft));
    }
}
