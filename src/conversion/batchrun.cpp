#include "conversion/batchrun.h"

#include "conversion/encoderargs.h"
#include "conversion/encoderprocess.h"
#include "conversion/probe.h"
#include "conversion/runnotes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
constexpr qint64 ReadSize = 4095;  // the most one read takes
// A read that finds more than this does not pause the next (see ReadPauseMs).
constexpr qint64 ReadPauseLimit = 16384;

// Whether the source's file has lost its end (OggEndMissing, TransportStreamEndMissing,
// AviEndMissing): its first bytes, and its last 128 KiB (an Ogg page is at most 64 KiB)
// or the heads of an AVI's chunks, are read. Only a regular file is read, and an open
// never waits (a FIFO put in the file's place since it was added).
bool SourceEndMissing(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool missing = false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto readAt = [fd](qint64 pos, qsizetype length) {
            QByteArray bytes(length, '\0');
            const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), pos);
            bytes.truncate(std::max<ssize_t>(0, got));
            return bytes;
        };
        const QByteArray head = readAt(0, 400);
        if (head.startsWith("OggS")) {
            const qint64 from = std::max<qint64>(0, st.st_size - 128 * 1024);
            const QByteArray tail = readAt(from, st.st_size - from);
            missing = tail.size() == st.st_size - from && OggEndMissing(head, tail);
        } else if (head.startsWith("RIFF")) {
            missing = AviEndMissing(st.st_size, [&readAt](qint64 pos) { return readAt(pos, 12); });
        } else {
            missing = TransportStreamEndMissing(head, st.st_size);
        }
    }
    ::close(fd);
    return missing;
}
}  // namespace

BatchRun::BatchRun(TaskList &tasks, QObject *parent) : QObject(parent), m_tasks(tasks)
{
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &BatchRun::nextTask);
}

BatchRun::~BatchRun()
{
    for (const auto &slot : m_slots) {
        EndProcessNow(this, slot->verifier);
        EndProcessNow(this, slot->mediaProbe);
        EndProcessNow(this, slot->process);
    }
}

bool BatchRun::start(const BatchRunConfig &config)
{
    QList<int> rows;
    for (int i = 0; i < m_tasks.count(); ++i)
        rows.append(i);
    return startRows(config, rows);
}

bool BatchRun::startRows(const BatchRunConfig &config, const QList<int> &rows)
{
    if (m_state != Idle)
        return false;
    m_cfg = config;
    m_jobs = std::max(1, config.Jobs);
    m_state = Running;
    m_runRows.clear();
    for (int row : rows) {
        if (row >= 0 && row < m_tasks.count())
            m_runRows.append(row);
    }
    m_count = m_runRows.size();
    m_index = -1;
    m_row = -1;
    m_paused = false;
    m_failed = 0;
    m_warned = 0;
    m_doneSeconds = 0;
    m_totalSeconds = 0;
    m_unknownLengths = 0;
    m_currentPercent = 0;
    m_totalPercent = 0;
    m_commandLine.clear();
    m_lastFileName.clear();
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
            m_totalSeconds += SecondsToConvert(r);
        else
            ++m_unknownLengths;
        // No task shows the result of an earlier run while this one has not reached it.
        if (r.Status != TaskStatus::Ready) {
            r.Status = TaskStatus::Ready;
            m_tasks.WriteTaskRow(i, 2, r);
        }
    }
    // Every output name of the run is reserved before the first task starts: tasks that
    // convert at the same time never pick the same free name, and a task's name does not
    // depend on when it starts.
    for (int i : std::as_const(m_runRows))
        ReserveOutput(m_cfg, records[i], i, m_names);
    m_log.beginRun(m_cfg.LogDir);
    // What a killed run into this folder left behind goes now.
    PendingOutput::RemoveLeftovers(AddTrailingBackslash(m_cfg.OutputFolder));
    m_stepTimer.start();
    return true;
}

void BatchRun::scheduleNext()
{
    if (m_state != Idle)
        m_stepTimer.start();
}

void BatchRun::nextTask()
{
    if (m_state == Idle)
        return;
    if (m_state == StopRequested) {
        if (!m_slots.empty())
            return;  // the running tasks end the run when they have ended
        // Stopped between two tasks: the task that would have begun is the stopped one.
        if (m_index + 1 < m_count) {
            ++m_index;
            const int row = m_runRows[m_index];
            if (row < m_tasks.count()) {
                Slot stopped;
                stopped.row = m_row = row;
                m_tasks.ReadTaskRow(row, ColAll, stopped.task);
                writeStatus(stopped, TaskStatus::Stop);
                Q_EMIT taskFinished(row, TaskStatus::Stop, QString());
            }
        }
        endRun(Stopped);
        return;
    }
    if (m_paused)
        return;  // resume() hands over
    // Start tasks in run order until every job has one. A start may end its task (or the
    // run) at once, so the loop looks at the state each time.
    while (m_state == Running && !m_paused && static_cast<int>(m_slots.size()) < m_jobs && m_index + 1 < m_count) {
        ++m_index;
        const int row = m_runRows[m_index];
        if (row >= m_tasks.count())
            continue;
        auto slot = std::make_unique<Slot>();
        slot->row = row;
        slot->index = m_index;
        Slot &s = *slot;
        m_slots.push_back(std::move(slot));
        startTask(s);  // s may be gone when this returns
    }
    if (m_state == Running && !m_paused && m_slots.empty() && m_index + 1 >= m_count)
        endRun(Completed);
}

void BatchRun::startTask(Slot &slot)
{
    m_tasks.ReadTaskRow(slot.row, ColAll, slot.task);
    if (&slot == currentSlot())
        m_row = slot.row;
    slot.fileName = QFileInfo(slot.task.SourceFile).fileName();
    m_lastFileName = slot.fileName;
    writeStatus(slot, TaskStatus::Converting);
    Q_EMIT taskStarted(slot.row, m_lastFileName);

    // The options are planned for what the source holds: described by the intake's probe,
    // or by a probe of the run's own.
    slot.media = MediaInfo();
    if (!m_cfg.PlanStreams) {
        launchTask(slot);
    } else if (const auto cached = CachedMediaInfo(slot.task.SourceFile)) {
        slot.media = *cached;
        launchTask(slot);
    } else {
        startMediaProbe(slot);
    }
}

void BatchRun::startMediaProbe(Slot &slot)
{
    slot.mediaProbeOutput.clear();
    auto *p = new QProcess(this);
    slot.mediaProbe = p;
    PrepareEncoderProcess(*p, m_cfg.EncoderPath, ProbeArguments(slot.task.SourceFile));
    if (m_cfg.OwnProcessGroup)
        p->setChildProcessModifier([] { ::setpgid(0, 0); });
    // The slot outlives these connections: they are cut before it goes.
    Slot *s = &slot;
    const auto ended = [this, s, p] {
        if (s->mediaProbe != p)
            return;
        s->mediaProbeOutput += p->readAll();
        disconnect(p, nullptr, this, nullptr);
        p->deleteLater();
        s->mediaProbe = nullptr;
        s->media = ParseMediaInfo(QString::fromUtf8(s->mediaProbeOutput));
        StoreMediaInfo(s->task.SourceFile, s->media);
        s->mediaProbeOutput.clear();
        if (m_paused && m_state == Running)
            s->launchHeld = true;  // resume() starts the encoder
        else
            launchTask(*s);
    };
    connect(p, &QProcess::readyRead, this, [s, p] { s->mediaProbeOutput += p->readAll(); });
    connect(p, &QProcess::finished, this, ended);
    connect(p, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    QTimer::singleShot(MediaProber::DefaultTimeoutMs, p, [p] { p->kill(); });
    p->start();
}

void BatchRun::launchTask(Slot &slot)
{
    const TaskPlan plan = PlanTask(m_cfg, slot.task, slot.row, m_names, m_cfg.PlanStreams ? &slot.media : nullptr);
    slot.output = plan.Output;
    slot.commandLine = plan.CommandLine;
    slot.pictureLeftOut = m_cfg.PlanStreams && slot.media.mainVideo() && plan.Media.VideoStreams == 0;
    slot.soundLeftOut = m_cfg.PlanStreams && slot.media.count(MediaStream::Audio) > 0 && plan.Media.AudioStreams == 0;
    if (&slot == currentSlot())
        m_commandLine = slot.commandLine;
    m_log.beginTask(slot.task.SourceFile, QuotePathArg(m_cfg.EncoderPath) + slot.commandLine, plan.Media.lines());
    Q_EMIT commandLine(slot.row, slot.commandLine);
    if (m_state != Running) {  // stopped by a receiver of the signals above
        finishTask(slot, -1, QProcess::CrashExit);
        return;
    }
    if (plan.Media.Refused) {
        refuseTask(slot, plan);
        return;
    }
    // The encoder writes a temporary file beside the output; the output name is given to
    // it only when the task succeeds (finishTask).
    if (!slot.pending.create(slot.output)) {
        noteRunText(slot, slot.pending.errorText());
        finishTask(slot, -1, QProcess::CrashExit);
        return;
    }

    slot.taskSeconds = SecondsToConvert(slot.task);
    auto *p = new QProcess(this);
    slot.process = p;
    PrepareEncoderProcess(*p, m_cfg.EncoderPath,
                          EncoderArgumentWords(slot.task.SourceFile, plan.InputWords, plan.OptionWords, slot.pending.tempPath()));
    if (m_cfg.OwnProcessGroup)
        InOwnProcessGroup(*p);
    // The slot outlives these connections: releaseProcess() cuts them before it goes.
    Slot *s = &slot;
    slot.killTimer.setSingleShot(true);
    connect(&slot.killTimer, &QTimer::timeout, this, [s] {
        if (s->process && s->process->state() != QProcess::NotRunning)
            s->process->kill();
    });
    connect(p, &QProcess::readyRead, this, [this, s] { onReadyRead(*s); });
    if (m_cfg.ReadPauseMs > 0) {
        connect(p, &QProcess::started, this, [s, p] { s->outputNotifier = OutputNotifierOf(p); });
        slot.readPause.setSingleShot(true);
        slot.readPause.setInterval(m_cfg.ReadPauseMs);
        connect(&slot.readPause, &QTimer::timeout, this, [s] {
            if (s->outputNotifier)
                s->outputNotifier->setEnabled(true);
        });
    }
    connect(p, &QProcess::finished, this,
            [this, s](int exitCode, QProcess::ExitStatus exitStatus) { onFinished(*s, exitCode, exitStatus); });
    connect(p, &QProcess::errorOccurred, this, [this, s](QProcess::ProcessError error) {
        // A crash or a read error ends in finished(); only a failed start ends here.
        if (error == QProcess::FailedToStart && s->process)
            onStartFailed(*s);
    });
    p->start();  // last: a start failure may be reported from inside
}

void BatchRun::refuseTask(Slot &slot, const TaskPlan &plan)
{
    // Nothing is started: the task fails with the plan's reason and the run goes on.
    noteRunText(slot, RefusedNote(plan.Media.Reason));
    const bool wasCurrent = &slot == currentSlot();
    const std::unique_ptr<Slot> ended = takeSlot(slot);
    ++m_failed;
    if (slot.task.ClipLengthSecs >= 0)
        m_doneSeconds += SecondsToConvert(slot.task);
    else if (m_unknownLengths > 0)
        --m_unknownLengths;
    updateTotal();
    if (m_slots.empty() && wasCurrent && m_index < m_count - 1)
        m_currentPercent = 0;
    emitProgress();
    endTaskLog(slot, TaskStatus::Error, plan.Media.Reason);
    writeStatus(slot, TaskStatus::Error);
    Q_EMIT taskFinished(slot.row, TaskStatus::Error, QString());
    scheduleNext();
}

void BatchRun::onReadyRead(Slot &slot)
{
    // Each read takes at most ReadSize bytes, so a burst of output counts as several reads.
    qint64 taken = 0;
    while (slot.process && slot.process->bytesAvailable() > 0) {
        const QByteArray bytes = slot.process->read(ReadSize);
        taken += bytes.size();
        handleRead(slot, bytes);
    }
    // What the encoder writes next waits in the pipe for a while, once the two reads of
    // its banner are in (they are read as they come, as without a pause). Its end is not
    // held up: the process drains the pipe itself when the encoder ends.
    if (slot.outputNotifier && slot.readCount >= 2 && taken < ReadPauseLimit && slot.process
        && slot.process->state() == QProcess::Running) {
        slot.outputNotifier->setEnabled(false);
        slot.readPause.start();
    }
}

void BatchRun::handleRead(Slot &slot, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_log.append(slot.task.SourceFile, bytes);
    Q_EMIT outputRead(QString::fromUtf8(bytes));
    slot.emptyOutput.feed(bytes);
    slot.damage.feed(bytes);
    if (slot.taskSeconds < 0)
        learnLength(slot, bytes);
    // The first two reads of a task carry the encoder's banner and are not examined.
    if (slot.readCount >= 2) {
        slot.currentSeconds = ReadProgressSeconds(bytes, slot.currentSeconds);
        if (const auto speed = ReadEncoderSpeed(bytes))
            slot.speed = *speed;
        slot.percent = ProgressPercent(slot.currentSeconds, slot.taskSeconds, slot.percent);
        // With several tasks at once each shows its own percentage beside its status; one
        // at a time, the run panel's bar says it.
        if (m_jobs > 1)
            m_tasks.setTaskPercent(slot.row, slot.percent);
        updateTotal();
        updateCurrent();
        emitProgress();
    }
    ++slot.readCount;
}

void BatchRun::onFinished(Slot &slot, int exitCode, QProcess::ExitStatus exitStatus)
{
    onReadyRead(slot);  // whatever is left in the channel
    if (m_cfg.VerifyOutputs && m_state == Running && exitStatus == QProcess::NormalExit && exitCode == 0
        && encoderFailure(slot, exitCode, exitStatus).isEmpty()) {
        startVerifier(slot);
        return;
    }
    finishTask(slot, exitCode, exitStatus);
}

QString BatchRun::encoderFailure(const Slot &slot, int exitCode, QProcess::ExitStatus exitStatus) const
{
    const TaskLogRecord *log = taskLog(slot.task.SourceFile);
    return EncoderFailure(log ? QString::fromUtf8(log->Output.text()) : QString(),
                          EncoderPathArg(slot.task.SourceFile), exitCode, exitStatus == QProcess::CrashExit,
                          slot.emptyOutput.seen());
}

void BatchRun::startVerifier(Slot &slot)
{
    // The encoder is done with; the task keeps its place among the running ones while its
    // output is decoded, so that stop() reaches it and no further task starts meanwhile.
    slot.killTimer.stop();
    slot.readPause.stop();
    slot.outputNotifier = nullptr;
    if (slot.process) {
        disconnect(slot.process, nullptr, this, nullptr);
        slot.process->deleteLater();
        slot.process = nullptr;
    }
    noteRunText(slot, VerifyStartNote(), false);
    auto *p = new QProcess(this);
    slot.verifier = p;
    slot.verifierOutput.clear();
    PrepareEncoderProcess(*p, m_cfg.EncoderPath, VerifyArguments(slot.pending.tempPath()));
    if (m_cfg.OwnProcessGroup)
        InOwnProcessGroup(*p);
    Slot *s = &slot;
    connect(p, &QProcess::readyRead, this, [s, p] {
        const QByteArray bytes = p->readAll();
        // A badly broken output can repeat its error for every frame: its first lines tell.
        if (s->verifierOutput.size() < 64 * 1024)
            s->verifierOutput += bytes;
    });
    connect(p, &QProcess::finished, this,
            [this, s](int exitCode, QProcess::ExitStatus exitStatus) { onVerifierEnded(*s, exitCode, exitStatus); });
    connect(p, &QProcess::errorOccurred, this, [this, s](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && s->verifier)
            onVerifierEnded(*s, -1, QProcess::NormalExit);
    });
    p->start();
}

void BatchRun::onVerifierEnded(Slot &slot, int exitCode, QProcess::ExitStatus exitStatus)
{
    if (QProcess *p = slot.verifier)
        slot.verifierOutput += p->readAll();
    if (m_state == Running) {
        slot.verifyFailure = exitCode == -1 && exitStatus == QProcess::NormalExit
                                 ? VerifierNotStartedReason()
                                 : VerifyFailure(QString::fromUtf8(slot.verifierOutput), exitCode,
                                                 exitStatus == QProcess::CrashExit);
        noteRunText(slot, VerifyResultNote(slot.verifyFailure), false);
    }
    finishTask(slot, 0, QProcess::NormalExit);  // the encoder's own end was a good one
}

QStringList BatchRun::checkOutput(Slot &slot)
{
    OutputCheckInput input;
    input.ExpectedSeconds = slot.taskSeconds;
    if (const TaskLogRecord *log = taskLog(slot.task.SourceFile))
        input.EncoderOutput = QString::fromUtf8(log->Output.text());
    input.ProfileWords = SplitOptionWords(m_cfg.RunOptions);
    input.PictureLeftOut = slot.pictureLeftOut;
    input.SoundLeftOut = slot.soundLeftOut;
    input.DecodingErrors = slot.damage.count();
    // A cut that ends before the source's end does not reach what is missing there.
    const ltvItemData &t = slot.task;
    if (t.ClipLengthSecs < 0 || t.FullEndSecs <= 0 || t.EndSecs >= t.FullEndSecs)
        input.SourceEndMissing = slot.damage.endedEarly() || SourceEndMissing(t.SourceFile);
    const OutputCheck check = CheckOutput(input);
    // For the log: the output text stays the encoder's.
    for (const QString &line : check.LogLines)
        noteRunText(slot, line, false);
    if (TaskLogRecord *log = m_log.record(slot.task.SourceFile)) {
        log->ExpectedSeconds = input.ExpectedSeconds > 0 ? input.ExpectedSeconds : -1;
        log->ConvertedSeconds = check.Converted;
    }
    return check.Warnings;
}

void BatchRun::finishTask(Slot &slot, int exitCode, QProcess::ExitStatus exitStatus)
{
    const bool wasCurrent = &slot == currentSlot();
    // Out of the running tasks before anyone is told; alive until this function ends.
    const std::unique_ptr<Slot> ended = takeSlot(slot);
    const int row = slot.row;
    if (m_state == StopRequested) {
        const QString output = slot.output;
        slot.pending.discard();
        endTaskLog(slot, TaskStatus::Stop, QString());
        writeStatus(slot, TaskStatus::Stop);
        Q_EMIT taskFinished(row, TaskStatus::Stop, output);
        // The last of the running tasks ends the run; the tasks not begun keep "OK".
        if (m_slots.empty() && m_state == StopRequested)
            endRun(Stopped);
        return;
    }
    // A failure is never reported as success: the exit status is read.
    // "Complete" also needs the output in place: a non-empty file moved onto its name.
    // No temporary output could be made, so no encoder ran: the system's reason.
    const bool notCreated = !slot.pending.isPending() && !slot.pending.errorText().isEmpty();
    QString failure = notCreated ? slot.pending.errorText() : encoderFailure(slot, exitCode, exitStatus);
    if (failure.isEmpty())
        failure = slot.verifyFailure;
    bool ok = failure.isEmpty();
    if (!ok && exitStatus == QProcess::NormalExit && exitCode == 0)
        noteRunText(slot, failure);  // the encoder itself did not say that it failed
    // Complete, but not a plain success: the source ended early or held damage.
    const QStringList warnings = ok ? checkOutput(slot) : QStringList();
    // Renaming, a file that took the output's name meanwhile (another run, another
    // instance) is never replaced: the output counts on to the next free name.
    const auto nextFreeName = [this, &slot, row] { return NextFreeOutput(m_cfg, slot.task, row, m_names); };
    QString output = slot.output;
    if (ok && !slot.pending.commit(nextFreeName)) {
        ok = false;
        failure = slot.pending.errorText();
        noteRunText(slot, failure);
    } else if (ok && slot.pending.output() != output) {
        output = slot.pending.output();
        noteRunText(slot, RenamedOutputNote(output));
    }
    slot.pending.discard();
    if (!ok)
        ++m_failed;
    else if (!warnings.isEmpty())
        ++m_warned;
    if (TaskLogRecord *log = m_log.record(slot.task.SourceFile))
        log->Warnings = ok ? warnings : QStringList();
    if (slot.taskSeconds >= 0) {
        m_doneSeconds += slot.taskSeconds;
    } else if (m_unknownLengths > 0) {
        --m_unknownLengths;  // its length never came: it no longer counts
    }
    if (ok && slot.taskSeconds != 0)
        slot.percent = 100;
    updateTotal();
    // The current bar: the next running task's (updateCurrent); 0 between tasks; the last
    // task's at the end.
    if (m_slots.empty() && wasCurrent)
        m_currentPercent = m_index >= m_count - 1 ? slot.percent : 0;
    emitProgress();
    const QString status = ok ? TaskStatus::Complete : TaskStatus::Error;
    const QString reason = ok ? QString() : WithoutControlCharacters(failure);
    endTaskLog(slot, status, reason);
    writeStatus(slot, status);
    Q_EMIT taskFinished(row, status, output);
    scheduleNext();
}

void BatchRun::onStartFailed(Slot &slot)
{
    const std::unique_ptr<Slot> failed = takeSlot(slot);
    slot.pending.discard();
    ++m_failed;
    endTaskLog(slot, TaskStatus::Error, EncoderNotStartedReason());
    writeStatus(slot, TaskStatus::Error);
    Q_EMIT taskFinished(slot.row, TaskStatus::Error, slot.output);
    // The encoder cannot be started: the tasks that did start end as stopped.
    while (!m_slots.empty()) {
        Slot &other = *m_slots.front();
        if (QProcess *p = other.process) {
            disconnect(p, nullptr, this, nullptr);
            KillAndWait(*p);
        }
        const std::unique_ptr<Slot> stopped = takeSlot(other);
        other.pending.discard();
        endTaskLog(other, TaskStatus::Stop, QString());
        writeStatus(other, TaskStatus::Stop);
        Q_EMIT taskFinished(other.row, TaskStatus::Stop, other.output);
    }
    m_stepTimer.stop();
    m_state = Idle;  // idle before anyone is told
    m_paused = false;
    m_log.endRun();
    Q_EMIT errorMessage(StartFailedMessage());
    Q_EMIT runFinished(StartFailed, m_failed, m_count);
}

void BatchRun::noteRunText(Slot &slot, const QString &line, bool shown)
{
    m_log.note(slot.task.SourceFile, line);
    if (shown)
        Q_EMIT outputRead(QString::fromUtf8(line.toUtf8() + '\n'));
}

void BatchRun::writeStatus(Slot &slot, const QString &status)
{
    slot.task.Status = status;
    if (slot.row >= 0 && slot.row < m_tasks.count())
        m_tasks.WriteTaskRow(slot.row, 2, slot.task);
    Q_EMIT statusWritten(slot.row, status);
}

void BatchRun::releaseProcess(Slot &slot)
{
    slot.killTimer.stop();
    // A probe still describing the source, or a check still decoding the output, is
    // ended with the slot: its signals refer to it.
    EndProcessLater(this, slot.mediaProbe);
    if (slot.process) {
        disconnect(slot.process, nullptr, this, nullptr);
        slot.process->deleteLater();
        slot.process = nullptr;
    }
    EndProcessLater(this, slot.verifier);
}

std::unique_ptr<BatchRun::Slot> BatchRun::takeSlot(Slot &slot)
{
    releaseProcess(slot);
    std::unique_ptr<Slot> taken;
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const auto &s) { return s.get() == &slot; });
    if (it != m_slots.end()) {
        taken = std::move(*it);
        m_slots.erase(it);
    }
    updateCurrent();
    return taken;
}

void BatchRun::updateCurrent()
{
    const Slot *current = currentSlot();
    if (!current)
        return;  // between tasks the last task stays the current one
    m_row = current->row;
    m_currentPercent = current->percent;
    m_commandLine = current->commandLine;
    m_lastFileName = current->fileName;
}

void BatchRun::endRun(Outcome outcome)
{
    m_stepTimer.stop();
    m_state = Idle;
    m_paused = false;
    m_log.endRun();
    Q_EMIT runFinished(outcome, m_failed, m_count);
}

void BatchRun::learnLength(Slot &slot, const QByteArray &bytes)
{
    const auto length = slot.lengthScan.feed(bytes);
    if (!length)
        return;
    slot.taskSeconds = length->Seconds;
    m_totalSeconds += length->Seconds;
    if (m_unknownLengths > 0)
        --m_unknownLengths;
    ltvItemData &t = slot.task;
    t.Duration = t.FullEnd = t.ClipLength = t.EndTime = length->Text;
    t.DurationSecs = t.FullEndSecs = t.ClipLengthSecs = t.EndSecs = length->Seconds;
    if (slot.row >= 0 && slot.row < m_tasks.count()) {
        for (int code : {0, 6, 7, 9})
            m_tasks.WriteTaskRow(slot.row, code, t);
    }
}

void BatchRun::updateTotal()
{
    // The finished tasks' seconds and the running tasks' progress.
    double done = m_doneSeconds;
    for (const auto &slot : m_slots)
        done += slot->currentSeconds;
    m_totalPercent = ProgressPercent(done, RunSecondsEstimate(m_totalSeconds, m_count, m_unknownLengths), m_totalPercent);
}

void BatchRun::emitProgress() { Q_EMIT progressChanged(m_currentPercent, m_totalPercent); }

QList<int> BatchRun::runningRows() const
{
    QList<int> rows;
    for (const auto &slot : m_slots)
        rows.append(slot->row);
    return rows;
}

void BatchRun::stop()
{
    if (m_state != Running)
        return;
    m_state = StopRequested;
    const bool wasPaused = m_paused;
    m_paused = false;
    bool signalled = false;
    std::vector<Slot *> held;
    for (const auto &slot : m_slots) {
        if (slot->process && slot->process->state() != QProcess::NotRunning) {
            slot->process->terminate();
            slot->killTimer.start(std::max(0, m_cfg.KillDelayMs));
            signalled = true;
        } else if (slot->mediaProbe) {
            slot->mediaProbe->kill();  // its end hands over to the task, which ends as stopped
            signalled = true;
        } else if (slot->verifier) {
            slot->verifier->kill();  // the output is not kept: the task ends as stopped
            signalled = true;
        } else if (slot->launchHeld) {
            held.push_back(slot.get());
        }
    }
    for (Slot *slot : held) {
        slot->launchHeld = false;
        signalled = true;
        launchTask(*slot);  // ends the task as stopped without starting its encoder
    }
    if (wasPaused)  // a stopped encoder sees SIGTERM only once it runs again
        signalEncoders(SIGCONT);
    if (!signalled && wasPaused)
        m_stepTimer.start();  // the task held back ends the run as stopped
    if (wasPaused)
        Q_EMIT pausedChanged(false);
    // Between two tasks no encoder runs: the next step ends the run.
}

bool BatchRun::pause()
{
    if (m_state != Running || m_paused)
        return false;
    m_paused = true;
    signalEncoders(SIGSTOP);
    Q_EMIT pausedChanged(true);
    return true;
}

void BatchRun::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    signalEncoders(SIGCONT);
    std::vector<Slot *> held;
    for (const auto &slot : m_slots) {
        if (slot->launchHeld)
            held.push_back(slot.get());
    }
    for (Slot *slot : held) {
        slot->launchHeld = false;
        launchTask(*slot);  // described while paused: its encoder starts now
    }
    if (m_state != Idle && static_cast<int>(m_slots.size()) < m_jobs)
        m_stepTimer.start();  // tasks were held back
    Q_EMIT pausedChanged(false);
}

void BatchRun::signalEncoders(int signal)
{
    for (const auto &slot : m_slots) {
        QProcess *p = slot->process ? slot->process.data() : slot->verifier.data();
        if (!p || p->state() != QProcess::Running)
            continue;
        const qint64 pid = p->processId();
        if (pid <= 0)
            continue;
        // In its own group the encoder's helpers (if any) stop and go on with it.
        ::kill(m_cfg.OwnProcessGroup ? -static_cast<pid_t>(pid) : static_cast<pid_t>(pid), signal);
    }
}

double BatchRun::currentSpeed() const
{
    const Slot *current = currentSlot();
    return current ? current->speed : 0;
}

double BatchRun::currentSeconds() const
{
    const Slot *current = currentSlot();
    return current ? current->currentSeconds : 0;
}

BatchRun::TaskProgress BatchRun::taskProgress(int row) const
{
    TaskProgress p;
    for (const auto &slot : m_slots) {
        if (slot->row != row)
            continue;
        p.Running = true;
        p.Seconds = slot->currentSeconds;
        p.Percent = slot->percent;
        p.Speed = slot->speed;
        p.SecondsLeft = FileSecondsLeft(slot->taskSeconds, slot->currentSeconds, slot->speed);
        break;
    }
    return p;
}

int BatchRun::fileSecondsLeft() const
{
    const Slot *current = currentSlot();
    return current ? FileSecondsLeft(current->taskSeconds, current->currentSeconds, current->speed) : -1;
}

QString BatchRun::fileProgressText() const
{
    if (m_row < 0)
        return QString();
    const Slot *current = currentSlot();
    if (!current || !isRunning())
        return FileProgressText(m_lastFileName, -1, 0);
    return FileProgressText(current->fileName, fileSecondsLeft(), current->speed);
}

const TaskLogRecord *BatchRun::taskLog(const QString &source) const { return m_log.record(source); }

QString BatchRun::failureReason(const QString &source) const { return m_log.failureReason(source); }

QStringList BatchRun::taskWarnings(const QString &source) const { return m_log.warnings(source); }

void BatchRun::endTaskLog(Slot &slot, const QString &status, const QString &reason)
{
    const QString told = m_log.endTask(slot.task.SourceFile, slot.index + 1, m_count, status, reason);
    if (!told.isEmpty())
        Q_EMIT outputRead(QString::fromUtf8(told.toUtf8() + '\n'));
}

void BatchRun::stopAndWait()
{
    if (m_state == Idle)
        return;
    stop();
    // A task whose source was being described had not begun: it ends as stopped without
    // its encoder.
    std::vector<Slot *> describing;
    for (const auto &slot : m_slots) {
        if (slot->mediaProbe)
            describing.push_back(slot.get());
    }
    for (Slot *slot : describing) {
        QProcess *probe = slot->mediaProbe;
        slot->mediaProbe = nullptr;
        EndProcessNow(this, probe);
        finishTask(*slot, -1, QProcess::CrashExit);
    }
    std::vector<QPointer<QProcess>> processes;
    for (const auto &slot : m_slots)
        processes.emplace_back(slot->process);
    for (const QPointer<QProcess> &p : processes) {
        if (p && p->state() != QProcess::NotRunning && !p->waitForFinished(std::max(0, m_cfg.KillDelayMs))) {
            if (p)
                KillAndWait(*p);
        }
    }
    // waitForFinished delivered finished(), which ended those tasks; a process that never
    // started leaves its task to us.
    while (!m_slots.empty() && m_state != Idle)
        finishTask(*m_slots.front(), -1, QProcess::CrashExit);
    if (m_state != Idle) {
        m_stepTimer.stop();
        nextTask();
    }
}
