#include "conversion/batchrun.h"

#include "conversion/encoderprocess.h"
#include "conversion/failurereason.h"
#include "conversion/probe.h"
#include "shell/strconv.h"
#include "tasks/timevalues.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- pieces

RunNames RunNamesOf(const BatchRunConfig &config, const QList<ltvItemData> &tasks, const QList<int> &runRows)
{
    RunNames names;
    const QString folder = AddTrailingBackslash(config.OutputFolder);
    for (int i = 0; i < tasks.size(); ++i) {
        const ltvItemData &r = tasks[i];
        names.Sources.append(r.SourceFile);
        const bool inRun = runRows.isEmpty() || runRows.contains(i);
        names.FirstNames.append(inRun ? folder + r.NewName + config.OutputExt : QString());
    }
    return names;
}

TaskPlan PlanTask(const BatchRunConfig &config, const ltvItemData &task, int row, RunNames &names,
                  const MediaInfo *media)
{
    // Protected like a source: the other tasks' sources, the earlier tasks' outputs and
    // the names later tasks will take (unless that is this task's own first name: of two
    // tasks of one name the earlier keeps it and the later counts on).
    QStringList guarded = names.Sources;
    if (row >= 0 && row < guarded.size())
        guarded.removeAt(row);
    guarded += names.Chosen;
    const QString first = AddTrailingBackslash(config.OutputFolder) + task.NewName + config.OutputExt;
    for (int i = row + 1; i < names.FirstNames.size(); ++i) {
        if (!names.FirstNames[i].isEmpty() && names.FirstNames[i] != first)
            guarded.append(names.FirstNames[i]);
    }
    TaskPlan plan;
    plan.Output = ChooseOutputPath(config.OutputFolder, task, row, config.OutputExt, config.RenameSetting, guarded);
    names.Chosen.append(plan.Output);
    const CutOptionTexts cut = TaskCutOptions(task);
    plan.InputOptions = cut.input;
    plan.Options = config.RunOptions + cut.output;
    plan.InputWords = SplitOptionWords(plan.InputOptions);
    plan.OptionWords = SplitOptionWords(plan.Options);
    if (media) {
        plan.Media = PlanConversion(*media, plan.OptionWords, config.OutputExt, EncoderPathArg(task.SourceFile));
        if (!plan.Media.Refused) {
            plan.OptionWords = plan.Media.Options;
            plan.Options = OptionWordsText(plan.OptionWords);
        }
    }
    plan.CommandLine = EncoderCommandLineText(task.SourceFile, plan.InputOptions, plan.Options, plan.Output);
    return plan;
}

// ---- the run

namespace {
constexpr qint64 ReadSize = 4095;  // the most one read takes
}

BatchRun::BatchRun(TaskList &tasks, QObject *parent) : QObject(parent), m_tasks(tasks)
{
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &BatchRun::nextTask);
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process && m_process->state() != QProcess::NotRunning)
            m_process->kill();
    });
}

BatchRun::~BatchRun()
{
    if (m_mediaProbe) {
        disconnect(m_mediaProbe, nullptr, this, nullptr);
        m_mediaProbe->kill();
        m_mediaProbe->waitForFinished(5000);
        delete m_mediaProbe;
    }
    if (m_process) {
        disconnect(m_process, nullptr, this, nullptr);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        delete m_process;
    }
}

bool BatchRun::start(const BatchRunConfig &config)
{
    QList<int> rows;
    for (int i = 0; i < m_tasks.count(); ++i)
        rows.append(i);
    return startRows(config, rows);
}

QList<int> BatchRun::RowsToRetry(const TaskList &tasks)
{
    QList<int> rows;
    for (int i = 0; i < tasks.count(); ++i) {
        const QString status = tasks.cell(i, 2);
        if (status == TaskStatus::Error || status == TaskStatus::Stop)
            rows.append(i);
    }
    return rows;
}

bool BatchRun::startRows(const BatchRunConfig &config, const QList<int> &rows)
{
    if (m_state != Idle)
        return false;
    m_cfg = config;
    m_state = Running;
    m_runRows.clear();
    for (int row : rows) {
        if (row >= 0 && row < m_tasks.count())
            m_runRows.append(row);
    }
    m_count = m_runRows.size();
    m_launchHeld = false;
    m_index = -1;
    m_row = -1;
    m_paused = false;
    m_failed = 0;
    m_doneSeconds = 0;
    m_totalSeconds = 0;
    m_unknownLengths = 0;
    m_currentSeconds = 0;
    m_currentPercent = 0;
    m_totalPercent = 0;
    m_commandLine.clear();
    // First pass: the length of the whole run, and the names no output may replace: the
    // sources of every task in the list (also when the run converts some of them) and the
    // outputs the tasks of the run are to take.
    QList<ltvItemData> records;
    for (int i = 0; i < m_tasks.count(); ++i) {
        ltvItemData r;
        m_tasks.ReadTaskRow(i, ColAll, r);
        records.append(r);
    }
    m_names = RunNamesOf(m_cfg, records, m_runRows);
    for (int i : std::as_const(m_runRows)) {
        ltvItemData &r = records[i];
        // A task added without a probe learns its length from the encoder's output.
        if (r.ClipLengthSecs >= 0)
            m_totalSeconds += r.ClipLengthSecs;
        else
            ++m_unknownLengths;
        // No task shows the result of an earlier run while this one has not reached it.
        if (r.Status != TaskStatus::Ready) {
            r.Status = TaskStatus::Ready;
            m_tasks.WriteTaskRow(i, 2, r);
        }
    }
    m_logPath.clear();
    if (!m_cfg.LogDir.isEmpty() && m_logFile.open(m_cfg.LogDir))
        m_logPath = m_logFile.path();
    m_stepTimer.start();
    return true;
}

void BatchRun::nextTask()
{
    if (m_state == Idle)
        return;
    if (m_paused && m_state == Running)
        return;  // resume() hands over
    ++m_index;
    m_row = m_index < m_count ? m_runRows[m_index] : m_tasks.count();
    if (m_state == StopRequested) {
        // Stopped between two tasks: the task that would have begun is the stopped one.
        if (m_index < m_count && m_row < m_tasks.count()) {
            m_tasks.ReadTaskRow(m_row, ColAll, m_task);
            writeStatus(TaskStatus::Stop);
            Q_EMIT taskFinished(m_row, TaskStatus::Stop, QString());
        }
        endRun(Stopped);
        return;
    }
    if (m_index >= m_count || m_row >= m_tasks.count()) {
        endRun(Completed);
        return;
    }
    startTask();
}

void BatchRun::startTask()
{
    m_currentSeconds = 0;
    m_speed = 0;
    m_tasks.ReadTaskRow(m_row, ColAll, m_task);
    writeStatus(TaskStatus::Converting);
    Q_EMIT taskStarted(m_row, QFileInfo(m_task.SourceFile).fileName());
    // The options are planned for what the source holds: described by the intake's probe,
    // or by a probe of the run's own.
    m_media = MediaInfo();
    if (!m_cfg.PlanStreams) {
        launchTask();
    } else if (const auto cached = CachedMediaInfo(m_task.SourceFile)) {
        m_media = *cached;
        launchTask();
    } else {
        startMediaProbe();
    }
}

void BatchRun::startMediaProbe()
{
    m_media = MediaInfo();
    m_mediaProbeOutput.clear();
    auto *p = new QProcess(this);
    m_mediaProbe = p;
    PrepareEncoderProcess(*p, m_cfg.EncoderPath, ProbeArguments(m_task.SourceFile));
    if (m_cfg.OwnProcessGroup)
        p->setChildProcessModifier([] { ::setpgid(0, 0); });
    const auto ended = [this, p] {
        if (m_mediaProbe != p)
            return;
        m_mediaProbeOutput += p->readAll();
        disconnect(p, nullptr, this, nullptr);
        p->deleteLater();
        m_mediaProbe = nullptr;
        m_media = ParseMediaInfo(QString::fromUtf8(m_mediaProbeOutput));
        StoreMediaInfo(m_task.SourceFile, m_media);
        m_mediaProbeOutput.clear();
        if (m_paused && m_state == Running)
            m_launchHeld = true;  // resume() starts the encoder
        else
            launchTask();
    };
    connect(p, &QProcess::readyRead, this, [this, p] { m_mediaProbeOutput += p->readAll(); });
    connect(p, &QProcess::finished, this, ended);
    connect(p, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    QTimer::singleShot(MediaProber::DefaultTimeoutMs, p, [p] { p->kill(); });
    p->start();
}

void BatchRun::launchTask()
{
    const TaskPlan plan = PlanTask(m_cfg, m_task, m_row, m_names, m_cfg.PlanStreams ? &m_media : nullptr);
    m_output = plan.Output;
    m_commandLine = plan.CommandLine;
    TaskLogRecord &log = m_logs[m_task.SourceFile];
    log = TaskLogRecord();
    log.Source = m_task.SourceFile;
    log.CommandLine = QuotePathArg(m_cfg.EncoderPath) + m_commandLine;
    log.Plan = plan.Media.lines();
    log.Status = TaskStatus::Converting;
    m_readTail.clear();
    m_emptyOutput = false;
    Q_EMIT commandLine(m_row, m_commandLine);
    if (m_state != Running) {  // stopped by a receiver of the signals above
        finishTask(-1, QProcess::CrashExit);
        return;
    }
    if (plan.Media.Refused) {
        refuseTask(plan);
        return;
    }
    // The encoder writes a temporary file beside the output; the output name is given to
    // it only when the task succeeds (finishTask).
    if (!m_pending.create(m_output)) {
        noteRunText(m_pending.errorText());
        finishTask(-1, QProcess::CrashExit);
        return;
    }

    m_readCount = 0;
    m_taskSeconds = m_task.ClipLengthSecs;
    m_durationScan.clear();
    m_lengthSought = m_taskSeconds < 0;
    auto *p = new QProcess(this);
    m_process = p;
    PrepareEncoderProcess(*p, m_cfg.EncoderPath,
                          EncoderArgumentWords(m_task.SourceFile, plan.InputWords, plan.OptionWords, m_pending.tempPath()));
    if (m_cfg.OwnProcessGroup) {
        const pid_t parent = ::getpid();
        // Runs in the child between fork and exec: only async-signal-safe calls.
        p->setChildProcessModifier([parent] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)  // this program ended before the line above
                ::_exit(127);
        });
    }
    connect(p, &QProcess::readyRead, this, &BatchRun::onReadyRead);
    connect(p, &QProcess::finished, this, &BatchRun::onFinished);
    connect(p, &QProcess::errorOccurred, this, &BatchRun::onErrorOccurred);
    p->start();  // last: a start failure may be reported from inside
}

void BatchRun::refuseTask(const TaskPlan &plan)
{
    // Nothing is started: the task fails with the plan's reason and the run goes on.
    noteRunText(QStringLiteral("Refused: ") + plan.Media.Reason);
    ++m_failed;
    if (m_task.ClipLengthSecs >= 0)
        m_doneSeconds += m_task.ClipLengthSecs;
    else if (m_unknownLengths > 0)
        --m_unknownLengths;
    m_totalPercent = ProgressPercent(m_doneSeconds, runSeconds(), m_totalPercent);
    if (m_index < m_count - 1)
        m_currentPercent = 0;
    emitProgress();
    endTaskLog(TaskStatus::Error, plan.Media.Reason);
    writeStatus(TaskStatus::Error);
    Q_EMIT taskFinished(m_row, TaskStatus::Error, QString());
    if (m_state != Idle)
        m_stepTimer.start();
}

void BatchRun::onReadyRead()
{
    // Each read takes at most ReadSize bytes, so a burst of output counts as several reads.
    while (m_process && m_process->bytesAvailable() > 0)
        handleRead(m_process->read(ReadSize));
}

void BatchRun::handleRead(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (auto it = m_logs.find(m_task.SourceFile); it != m_logs.end())
        it->Output.append(bytes);
    Q_EMIT outputRead(QString::fromUtf8(bytes));
    // ffmpeg ends with code 0 when a cut holds no frame, leaving a file with only the
    // container's header. Its closing statistics tell: with no data written the muxing
    // overhead is "unknown" (newer versions also say "Output file is empty").
    const QByteArray seen = m_readTail + bytes;
    if (seen.contains("muxing overhead: unknown") || seen.contains("Output file is empty"))
        m_emptyOutput = true;
    m_readTail = seen.right(32);
    if (m_taskSeconds < 0)
        learnLength(bytes);
    // The first two reads of a task carry the encoder's banner and are not examined.
    if (m_readCount >= 2) {
        m_currentSeconds = ReadProgressSeconds(bytes, m_currentSeconds);
        if (const auto speed = ReadEncoderSpeed(bytes))
            m_speed = *speed;
        m_currentPercent = ProgressPercent(m_currentSeconds, m_taskSeconds, m_currentPercent);
        m_totalPercent = ProgressPercent(m_doneSeconds + m_currentSeconds, runSeconds(), m_totalPercent);
        emitProgress();
    }
    ++m_readCount;
}

void BatchRun::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!m_process || sender() != m_process)
        return;
    onReadyRead();  // whatever is left in the channel
    finishTask(exitCode, exitStatus);
}

void BatchRun::finishTask(int exitCode, QProcess::ExitStatus exitStatus)
{
    releaseProcess();
    if (m_state == StopRequested) {
        m_pending.discard();
        endTaskLog(TaskStatus::Stop, QString());
        writeStatus(TaskStatus::Stop);
        Q_EMIT taskFinished(m_row, TaskStatus::Stop, m_output);
        endRun(Stopped);
        return;
    }
    // A failure is never reported as success: the exit status is read.
    // "Complete" also needs the output in place: a non-empty file moved onto its name.
    bool ok = exitStatus == QProcess::NormalExit && exitCode == 0;
    if (ok && m_emptyOutput) {
        ok = false;
        noteRunText(QStringLiteral("The output is empty: nothing was encoded."));
    }
    if (ok && !m_pending.commit()) {
        ok = false;
        noteRunText(m_pending.errorText());
    }
    m_pending.discard();
    if (!ok)
        ++m_failed;
    if (m_taskSeconds >= 0) {
        m_doneSeconds += m_taskSeconds;
    } else if (m_unknownLengths > 0) {
        --m_unknownLengths;  // its length never came: it no longer counts
    }
    if (ok && m_taskSeconds != 0)
        m_currentPercent = 100;
    m_totalPercent = ProgressPercent(m_doneSeconds, runSeconds(), m_totalPercent);
    const bool last = m_index >= m_count - 1;
    if (!last)
        m_currentPercent = 0;
    emitProgress();
    const QString status = ok ? TaskStatus::Complete : TaskStatus::Error;
    QString reason;
    if (!ok) {
        const TaskLogRecord *log = taskLog(m_task.SourceFile);
        reason = log ? FailureReason(QString::fromUtf8(log->Output.text()), EncoderPathArg(m_task.SourceFile))
                     : QString();
        if (reason.isEmpty())
            reason = exitStatus == QProcess::CrashExit ? QStringLiteral("the encoder crashed")
                                                       : QStringLiteral("the encoder ended with code %1").arg(exitCode);
    }
    endTaskLog(status, reason);
    writeStatus(status);
    Q_EMIT taskFinished(m_row, status, m_output);
    if (m_state != Idle)
        m_stepTimer.start();
}

void BatchRun::onErrorOccurred(QProcess::ProcessError error)
{
    // A crash or a read error ends in finished(); only a failed start ends here.
    if (error != QProcess::FailedToStart || !m_process || sender() != m_process)
        return;
    releaseProcess();
    m_pending.discard();
    ++m_failed;
    endTaskLog(TaskStatus::Error, QStringLiteral("the encoder cannot be started"));
    writeStatus(TaskStatus::Error);
    Q_EMIT taskFinished(m_row, TaskStatus::Error, m_output);
    m_state = Idle;  // idle before anyone is told
    m_paused = false;
    m_logFile.close();
    Q_EMIT errorMessage(QStringLiteral("Error on CreateProcess()"));
    Q_EMIT runFinished(StartFailed, m_failed, m_count);
}

void BatchRun::noteRunText(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (auto it = m_logs.find(m_task.SourceFile); it != m_logs.end())
        it->Output.append(bytes);
    Q_EMIT outputRead(QString::fromUtf8(bytes));
}

void BatchRun::writeStatus(const QString &status)
{
    m_task.Status = status;
    if (m_row >= 0 && m_row < m_tasks.count())
        m_tasks.WriteTaskRow(m_row, 2, m_task);
    Q_EMIT statusWritten(m_row, status);
}

void BatchRun::releaseProcess()
{
    m_killTimer.stop();
    if (m_process) {
        disconnect(m_process, nullptr, this, nullptr);
        m_process->deleteLater();
        m_process = nullptr;
    }
}

void BatchRun::endRun(Outcome outcome)
{
    m_stepTimer.stop();
    m_state = Idle;
    m_paused = false;
    m_logFile.close();
    Q_EMIT runFinished(outcome, m_failed, m_count);
}

void BatchRun::learnLength(const QByteArray &bytes)
{
    // The encoder prints the source's "Duration: 00:01:23.45, start: ..." before it
    // converts; a task added without a probe takes its length from there.
    if (!m_lengthSought)
        return;
    m_durationScan += bytes;
    if (m_durationScan.size() > 65536) {
        m_durationScan.clear();
        m_lengthSought = false;
        return;
    }
    const QByteArray key("Duration: ");
    const qsizetype at = m_durationScan.indexOf(key);
    if (at < 0)
        return;
    const qsizetype end = m_durationScan.indexOf(',', at);
    if (end < 0)
        return;
    const QString text = QString::fromLatin1(m_durationScan.mid(at + key.size(), end - at - key.size()));
    m_durationScan.clear();
    m_lengthSought = false;  // found, or not a time: the task stays as it is
    const double seconds = TimeToSeconds(text);
    if (seconds < 0)
        return;
    m_taskSeconds = seconds;
    m_totalSeconds += seconds;
    if (m_unknownLengths > 0)
        --m_unknownLengths;
    m_task.Duration = m_task.FullEnd = m_task.ClipLength = m_task.EndTime = text;
    m_task.DurationSecs = m_task.FullEndSecs = m_task.ClipLengthSecs = m_task.EndSecs = seconds;
    if (m_row >= 0 && m_row < m_tasks.count()) {
        for (int code : {0, 6, 7, 9})
            m_tasks.WriteTaskRow(m_row, code, m_task);
    }
}

double BatchRun::runSeconds() const
{
    // Tasks whose length is not known yet count as long as the known ones on average.
    const int known = m_count - m_unknownLengths;
    if (m_unknownLengths <= 0 || known <= 0)
        return m_totalSeconds;
    return m_totalSeconds + m_unknownLengths * (m_totalSeconds / known);
}

void BatchRun::emitProgress() { Q_EMIT progressChanged(m_currentPercent, m_totalPercent); }

void BatchRun::stop()
{
    if (m_state != Running)
        return;
    m_state = StopRequested;
    const bool wasPaused = m_paused;
    m_paused = false;
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (wasPaused)  // a stopped encoder sees SIGTERM only once it runs again
            signalEncoder(SIGCONT);
        m_killTimer.start(std::max(0, m_cfg.KillDelayMs));
    } else if (m_mediaProbe) {
        m_mediaProbe->kill();  // its end hands over to the task, which ends as stopped
    } else if (m_launchHeld) {
        m_launchHeld = false;
        launchTask();  // ends the task as stopped without starting its encoder
    } else if (wasPaused) {
        m_stepTimer.start();  // the task held back ends the run as stopped
    }
    if (wasPaused)
        Q_EMIT pausedChanged(false);
    // Between two tasks no encoder runs: the next step ends the run.
}

bool BatchRun::pause()
{
    if (m_state != Running || m_paused)
        return false;
    m_paused = true;
    signalEncoder(SIGSTOP);
    Q_EMIT pausedChanged(true);
    return true;
}

void BatchRun::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    signalEncoder(SIGCONT);
    if (m_launchHeld) {
        m_launchHeld = false;
        Q_EMIT pausedChanged(false);
        launchTask();
        return;
    }
    if (m_state != Idle && !m_process && !m_mediaProbe)
        m_stepTimer.start();  // the next task was held back
    Q_EMIT pausedChanged(false);
}

void BatchRun::signalEncoder(int signal)
{
    if (!m_process || m_process->state() != QProcess::Running)
        return;
    const qint64 pid = m_process->processId();
    if (pid <= 0)
        return;
    // In its own group the encoder's helpers (if any) stop and go on with it.
    ::kill(m_cfg.OwnProcessGroup ? -static_cast<pid_t>(pid) : static_cast<pid_t>(pid), signal);
}

int BatchRun::fileSecondsLeft() const
{
    return FileSecondsLeft(m_taskSeconds, m_currentSeconds, m_speed);
}

QString BatchRun::fileProgressText() const
{
    if (m_row < 0)
        return QString();
    return FileProgressText(QFileInfo(m_task.SourceFile).fileName(), isRunning() ? fileSecondsLeft() : -1,
                            isRunning() ? m_speed : 0);
}

const TaskLogRecord *BatchRun::taskLog(const QString &source) const
{
    const auto it = m_logs.constFind(source);
    return it == m_logs.constEnd() ? nullptr : &*it;
}

QString BatchRun::failureReason(const QString &source) const
{
    const TaskLogRecord *log = taskLog(source);
    return log && log->Status == TaskStatus::Error ? log->Reason : QString();
}

void BatchRun::endTaskLog(const QString &status, const QString &reason)
{
    const auto it = m_logs.find(m_task.SourceFile);
    if (it == m_logs.end())
        return;
    it->Status = status;
    it->Reason = reason;
    m_logFile.writeTask(m_index + 1, m_count, *it);
    // A task that went well keeps less of its output for the rest of the session.
    if (status == TaskStatus::Complete)
        it->Output.compact(8 * 1024, 8 * 1024);
}

void BatchRun::stopAndWait()
{
    if (m_state == Idle)
        return;
    stop();
    if (QPointer<QProcess> probe = m_mediaProbe) {
        // The task had not begun: it ends as stopped without its encoder.
        disconnect(probe, nullptr, this, nullptr);
        m_mediaProbe = nullptr;
        probe->kill();
        probe->waitForFinished(5000);
        delete probe;
        finishTask(-1, QProcess::CrashExit);
    }
    if (m_process) {
        QPointer<QProcess> p = m_process;
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(std::max(0, m_cfg.KillDelayMs))) {
            if (p) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        // waitForFinished delivered finished(), which ended the run; a process that
        // never started leaves it to us.
        if (m_process == p && p)
            finishTask(-1, QProcess::CrashExit);
    }
    if (m_state != Idle) {
        m_stepTimer.stop();
        nextTask();
    }
}
