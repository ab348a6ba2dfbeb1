#pragma once
// The batch conversion run: one encoder run per task of the list, in list order, with
// per-task and total progress, task statuses, stop, and the run's end. The run is a state
// machine driven by the encoder process's signals; it never blocks the thread it lives on
// and uses no widget, so the window and the command-line tool drive the same class.
#include "conversion/failurereason.h"
#include "conversion/mediainfo.h"
#include "conversion/outputcheck.h"
#include "conversion/outputfile.h"
#include "conversion/runconfig.h"
#include "conversion/runlog.h"
#include "conversion/runnames.h"
#include "conversion/runprogress.h"
#include "conversion/taskplan.h"
#include "conversion/taskstatus.h"
#include "tasks/tasklist.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

// With Jobs above 1 the run keeps that many encoders going: tasks start in run order as
// places free up, and each running task's percentage shows beside its status in the list
// (TaskList::setTaskPercent). The "current" task (currentRow, the current bar, fileProgressText) is
// the one that started first among those running; the total counts the finished seconds
// of every task, running ones included. Stop and pause reach every encoder; a task that
// fails leaves the others running.
class BatchRun : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Running = 1, StopRequested = 2 };
    enum Outcome {
        Completed,    // every task ran (some may have failed: see the failed count)
        Stopped,      // ended by stop() or stopAndWait()
        StartFailed,  // the encoder could not be started; errorMessage() was emitted
    };
    Q_ENUM(Outcome)

    explicit BatchRun(TaskList &tasks, QObject *parent = nullptr);
    ~BatchRun() override;

    // Begins a run over the tasks now in the list; false (and nothing happens) when a run
    // is going on. Nothing is emitted from inside start(): the first task begins once the
    // event loop runs.
    bool start(const BatchRunConfig &config);
    // The same over the given rows only, in the order given (rows outside the list are
    // left out); the output names follow the same rules as in a whole run.
    bool startRows(const BatchRunConfig &config, const QList<int> &rows);
    // Asks the running encoders to end (SIGTERM) and kills those that have not ended within
    // KillDelayMs. Their tasks end as "Stop" and the run as Stopped. Does nothing when idle.
    void stop();
    // The same, but waits for the encoders to end (at most KillDelayMs, then kill); for a
    // program that is about to quit. runFinished(Stopped, ...) is emitted before it returns.
    void stopAndWait();
    // Suspends the encoders (SIGSTOP to each, or to its process group) and holds the next
    // task back; resume() lets all go on. stop() works while paused. pause() is false
    // (and does nothing) unless a run is going and not paused already.
    bool pause();
    void resume();
    bool isPaused() const { return m_paused; }

    State state() const { return m_state; }
    bool isRunning() const { return m_state != Idle; }
    int taskCount() const { return m_count; }   // tasks of the current or last run
    int currentRow() const { return m_row; }    // row of the current task, -1 before the first
    int failedCount() const { return m_failed; }
    // Tasks of the run that completed with warnings (a source that ended early or held
    // damage): complete, but not a plain success.
    int warnedCount() const { return m_warned; }
    int currentPercent() const { return m_currentPercent; }
    int totalPercent() const { return m_totalPercent; }
    int jobs() const { return m_jobs; }
    // The rows whose encoders run now, in the order they started.
    QList<int> runningRows() const;
    // The output names of the run, reserved at its start: row -> output path.
    QHash<int, QString> reservedOutputs() const { return m_names.Reserved; }
    // The output time reached by the current task.
    double currentSeconds() const;
    // How far a running task has come; Running is false for a row that is not running.
    struct TaskProgress
    {
        bool Running = false;
        double Seconds = 0;      // output time reached
        int Percent = 0;
        double Speed = 0;        // 0 until the encoder has told it
        int SecondsLeft = -1;    // wall-clock seconds at that speed; -1 when unknown
    };
    TaskProgress taskProgress(int row) const;
    QString commandLineText() const { return m_commandLine; }  // of the current or last task
    // The encoder's speed for the current task (0 until it has told it), and the
    // seconds the task still needs at that speed (-1 when unknown).
    double currentSpeed() const;
    int fileSecondsLeft() const;
    // The current task's source name and progress: "clip.mp4 — 00:00:42 left — 2.3×".
    QString fileProgressText() const;
    // The session's record of the last run of a source's task; nullptr when it has not
    // run. Two tasks of one source share one record (the later run's).
    const TaskLogRecord *taskLog(const QString &source) const;
    // The reason a source's task failed; empty when it did not fail.
    QString failureReason(const QString &source) const;
    // Why a source's task that completed is not a plain success; empty when it is one (or
    // did not complete).
    QStringList taskWarnings(const QString &source) const;
    // The current or last run's log file (its name changes when a task fails); empty when
    // none could be written.
    QString logFilePath() const { return m_log.filePath(); }
    // Why the log file could not be written (its folder read-only or full); empty when it
    // could, or when the run has no log folder.
    QString logError() const { return m_log.errorText(); }

Q_SIGNALS:
    // A task begins: its status is "Converting"; fileName is the source's name part.
    void taskStarted(int row, const QString &fileName);
    // The command line of the task about to start, as text (" -y -i \"src\" ... \"out\"").
    void commandLine(int row, const QString &text);
    // The text of one read of an encoder's output.
    void outputRead(const QString &text);
    // The bars' positions, 0..100: the current task's and the run's.
    void progressChanged(int current, int total);
    // A status was written into the task's row.
    void statusWritten(int row, const QString &status);
    // The run was paused (true) or goes on again (false).
    void pausedChanged(bool paused);
    // A task ended with status "Complete", "Error" or "Stop"; output is its output path.
    // "Complete" means the encoder exited with code 0 and a non-empty output is in place
    // under that name (decoded whole first, with VerifyOutputs); otherwise the file at that
    // name is as it was before the task. A complete task may carry warnings (taskWarnings).
    void taskFinished(int row, const QString &status, const QString &output);
    // A text for the user (the encoder could not be started).
    void errorMessage(const QString &text);
    // The run has ended; the object is idle again when this is emitted.
    void runFinished(BatchRun::Outcome outcome, int failed, int total);

private:
    // One task being converted: its encoder and everything read from it. A run with one
    // job has at most one; the slots are kept in the order their tasks started.
    struct Slot
    {
        QPointer<QProcess> process;
        QTimer killTimer;       // kills a stopped encoder that does not end
        PendingOutput pending;  // the task's temporary output
        EmptyOutputSign emptyOutput;  // the encoder tells that it wrote no data
        int row = -1;
        int index = -1;  // the position of row in m_runRows
        int readCount = 0;
        SourceLengthScan lengthScan;  // the task's first output, while its length is looked for
        double taskSeconds = 0;
        double currentSeconds = 0;
        int percent = 0;
        double speed = 0;
        ltvItemData task;
        QString fileName;  // the source's name without its folder
        QString output;
        QString commandLine;
        MediaInfo media;                // what the source holds
        QPointer<QProcess> mediaProbe;  // describes a source the intake did not probe
        QByteArray mediaProbeOutput;
        bool launchHeld = false;  // described while paused: the encoder waits for resume()
        QPointer<QSocketNotifier> outputNotifier;  // the encoder process's, paused between reads
        QTimer readPause;                           // resumes it
        bool pictureLeftOut = false;  // the plan makes no picture of a source that has one
        bool soundLeftOut = false;    // the plan makes no sound of a source that has it
        DamageCounter damage;         // what the encoder tells of damage in the source
        QPointer<QProcess> verifier;  // decodes the finished output (VerifyOutputs)
        QByteArray verifierOutput;
        QString verifyFailure;  // why the output did not decode; empty when it did
    };

    void nextTask();
    void startTask(Slot &slot);
    void onReadyRead(Slot &slot);
    void handleRead(Slot &slot, const QByteArray &bytes);
    void onFinished(Slot &slot, int exitCode, QProcess::ExitStatus exitStatus);
    QString encoderFailure(const Slot &slot, int exitCode, QProcess::ExitStatus exitStatus) const;
    void startVerifier(Slot &slot);
    void onVerifierEnded(Slot &slot, int exitCode, QProcess::ExitStatus exitStatus);
    // The warnings of a task whose encoder ended well, noted in its log.
    QStringList checkOutput(Slot &slot);
    void finishTask(Slot &slot, int exitCode, QProcess::ExitStatus exitStatus);
    void onStartFailed(Slot &slot);
    void writeStatus(Slot &slot, const QString &status);
    // A line of the run's own about a task, into its log and (with shown) the output text.
    void noteRunText(Slot &slot, const QString &line, bool shown = true);
    void releaseProcess(Slot &slot);
    // Takes an ended task's slot out of the running ones (its encoder let go); the caller
    // keeps it alive while it reports the task's end. The current task may change.
    std::unique_ptr<Slot> takeSlot(Slot &slot);
    // Hands over to the next step through the event loop: more tasks, or the run's end.
    void scheduleNext();
    // The task's options planned for what its source holds; a source not yet described is
    // described first by a probe of the run's own (startMediaProbe).
    void launchTask(Slot &slot);
    void startMediaProbe(Slot &slot);
    void refuseTask(Slot &slot, const TaskPlan &plan);
    void endRun(Outcome outcome);
    void emitProgress();
    void updateCurrent();
    void updateTotal();
    void signalEncoders(int signal);
    void endTaskLog(Slot &slot, const QString &status, const QString &reason);
    void learnLength(Slot &slot, const QByteArray &bytes);
    const Slot *currentSlot() const { return m_slots.empty() ? nullptr : m_slots.front().get(); }

    TaskList &m_tasks;
    BatchRunConfig m_cfg;
    State m_state = Idle;
    QTimer m_stepTimer;  // hands over to the next task through the event loop
    RunNames m_names;
    std::vector<std::unique_ptr<Slot>> m_slots;  // the running tasks, first started first
    int m_jobs = 1;
    int m_count = 0;
    int m_row = -1;
    int m_failed = 0;
    int m_warned = 0;
    double m_totalSeconds = 0;  // of the tasks whose length is known
    int m_unknownLengths = 0;   // tasks of the run whose length is not known (yet)
    double m_doneSeconds = 0;
    int m_currentPercent = 0;
    int m_totalPercent = 0;
    QString m_commandLine;
    QString m_lastFileName;  // the source name of the last task that ran, for fileProgressText
    QList<int> m_runRows;  // the rows of the run, in run order
    int m_index = -1;      // the position in m_runRows of the task that started last
    bool m_paused = false;
    RunLog m_log;
};
