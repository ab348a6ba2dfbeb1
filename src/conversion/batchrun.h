#pragma once
// The batch conversion run: one encoder run per task of the list, in list order, with
// per-task and total progress, task statuses, stop, and the run's end. The run is a state
// machine driven by the encoder process's signals; it never blocks the thread it lives on
// and uses no widget, so the window and the command-line tool drive the same class.
#include "conversion/conversionplan.h"
#include "conversion/encoderargs.h"
#include "conversion/outputfile.h"
#include "conversion/outputnames.h"
#include "conversion/runprogress.h"
#include "conversion/tasklog.h"
#include "tasks/tasklist.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// ---- the pieces of a run, each a pure function of its arguments

// Task statuses written by the run.
namespace TaskStatus {
inline const QString Ready = QStringLiteral("OK");
inline const QString Converting = QStringLiteral("Converting");
inline const QString Complete = QStringLiteral("Complete");
inline const QString Stop = QStringLiteral("Stop");
inline const QString Error = QStringLiteral("Error");
}  // namespace TaskStatus

// ---- the run

struct BatchRunConfig
{
    QString EncoderPath;
    QString OutputFolder;  // the output folder's text; a trailing "/" is added when missing
    QString OutputExt;     // with its dot
    QString RunOptions;    // the profile's option text
    // Read when an output file already exists: true renames, false overwrites.
    std::function<bool()> RenameSetting;
    // How long a stopped encoder may take to end after SIGTERM before it is killed.
    int KillDelayMs = 5000;
    // Runs each encoder in a process group of its own, so that a Ctrl-C typed at the
    // terminal reaches only this program (which then stops the encoder as stop() does),
    // and has it sent SIGTERM should this program end without stopping it.
    bool OwnProcessGroup = false;
    // The folder of the run's log file; empty: no log file.
    QString LogDir;
    // Plans each task's options for what its source holds (PlanConversion): a source the
    // intake did not describe is probed first. Off: the profile's options as they are.
    bool PlanStreams = false;
};

// The names the outputs of one run must keep clear of. No output of the run replaces a
// source of the run, an output an earlier task of the run was given, or the output a
// later task will be given under its own name (a later task of the same name yields).
struct RunNames
{
    QStringList Sources;    // the source of every task, by row
    QStringList FirstNames; // folder + NewName + OutputExt of every task of the run, by row
                            // (empty for a row the run does not convert)
    QStringList Chosen;     // the outputs of the tasks planned so far, in row order
};
// tasks are all the tasks of the list, by row; runRows the rows the run converts (all
// when empty).
RunNames RunNamesOf(const BatchRunConfig &config, const QList<ltvItemData> &tasks, const QList<int> &runRows = {});

// What the run does for task row: the output path ChooseOutputPath gives it among the
// run's names, the options before the source (the start of its cut), the options after it
// (the profile's and the end of the cut) and the command line as shown, which names the
// output itself. Tasks are planned in row order; each plan's output is added to
// names.Chosen.
// With the source's description (media), the options are planned for what the source
// holds (PlanConversion): Media tells what was decided, or why the task is refused.
struct TaskPlan
{
    QString Output;
    QString InputOptions;
    QString Options;
    QString CommandLine;
    QStringList InputWords, OptionWords;  // the same options as the encoder's words
    MediaPlan Media;
};
TaskPlan PlanTask(const BatchRunConfig &config, const ltvItemData &task, int row, RunNames &names,
                  const MediaInfo *media = nullptr);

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
    // The rows a run ended as "Error" or "Stop": what "Convert Failed Again" converts.
    static QList<int> RowsToRetry(const TaskList &tasks);
    // Asks the running encoder to end (SIGTERM) and kills it when it has not ended within
    // KillDelayMs. The task ends as "Stop" and the run as Stopped. Does nothing when idle.
    void stop();
    // The same, but waits for the encoder to end (at most KillDelayMs, then kill); for a
    // program that is about to quit. runFinished(Stopped, ...) is emitted before it returns.
    void stopAndWait();
    // Suspends the encoder (SIGSTOP to it, or to its process group) and holds the next
    // task back; resume() lets both go on. stop() works while paused. pause() is false
    // (and does nothing) unless a run is going and not paused already.
    bool pause();
    void resume();
    bool isPaused() const { return m_paused; }

    State state() const { return m_state; }
    bool isRunning() const { return m_state != Idle; }
    int taskCount() const { return m_count; }   // tasks of the current or last run
    int currentRow() const { return m_row; }    // row of the running task, -1 before the first
    int failedCount() const { return m_failed; }
    int currentPercent() const { return m_currentPercent; }
    int totalPercent() const { return m_totalPercent; }
    QString commandLineText() const { return m_commandLine; }  // of the running or last task
    // The encoder's speed for the running task (0 until it has told it), and the
    // seconds the task still needs at that speed (-1 when unknown).
    double currentSpeed() const { return m_speed; }
    int fileSecondsLeft() const;
    // The running task's source name and progress: "clip.mp4 — 00:00:42 left — 2.3×".
    QString fileProgressText() const;
    // The session's record of the last run of a source's task; nullptr when it has not
    // run. Two tasks of one source share one record (the later run's).
    const TaskLogRecord *taskLog(const QString &source) const;
    // The reason a source's task failed; empty when it did not fail.
    QString failureReason(const QString &source) const;
    // The current or last run's log file; empty when none could be written.
    QString logFilePath() const { return m_logPath; }

Q_SIGNALS:
    // A task begins: its status is "Converting"; fileName is the source's name part.
    void taskStarted(int row, const QString &fileName);
    // The command line of the task about to start, as text (" -y -i \"src\" ... \"out\"").
    void commandLine(int row, const QString &text);
    // The text of one read of the encoder's output.
    void outputRead(const QString &text);
    // The bars' positions, 0..100.
    void progressChanged(int current, int total);
    // A status was written into the task's row.
    void statusWritten(int row, const QString &status);
    // The run was paused (true) or goes on again (false).
    void pausedChanged(bool paused);
    // A task ended with status "Complete", "Error" or "Stop"; output is its output path.
    // "Complete" means the encoder exited with code 0 and a non-empty output is in place
    // under that name; otherwise the file at that name is as it was before the task.
    void taskFinished(int row, const QString &status, const QString &output);
    // A text for the user (the encoder could not be started).
    void errorMessage(const QString &text);
    // The run has ended; the object is idle again when this is emitted.
    void runFinished(BatchRun::Outcome outcome, int failed, int total);

private:
    void nextTask();
    void startTask();
    void launchTask();
    void startMediaProbe();
    void refuseTask(const TaskPlan &plan);
    void onReadyRead();
    void handleRead(const QByteArray &bytes);
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void finishTask(int exitCode, QProcess::ExitStatus exitStatus);
    void onErrorOccurred(QProcess::ProcessError error);
    void writeStatus(const QString &status);
    // A line of the run's own about the running task, into its log and the output text.
    void noteRunText(const QString &line);
    void releaseProcess();
    void endRun(Outcome outcome);
    void emitProgress();
    void signalEncoder(int signal);
    void endTaskLog(const QString &status, const QString &reason);
    void learnLength(const QByteArray &bytes);
    double runSeconds() const;

    TaskList &m_tasks;
    BatchRunConfig m_cfg;
    State m_state = Idle;
    QPointer<QProcess> m_process;
    QPointer<QProcess> m_mediaProbe;  // describes a source the intake did not probe
    QByteArray m_mediaProbeOutput;
    bool m_launchHeld = false;  // described while paused: the encoder waits for resume()
    MediaInfo m_media;
    QTimer m_stepTimer;  // hands over to the next task through the event loop
    QTimer m_killTimer;  // kills a stopped encoder that does not end
    RunNames m_names;
    PendingOutput m_pending;  // the running task's temporary output
    QByteArray m_readTail;    // the end of the previous read, for texts split across reads
    bool m_emptyOutput = false;
    int m_count = 0;
    int m_row = -1;
    int m_failed = 0;
    int m_readCount = 0;
    double m_totalSeconds = 0;  // of the tasks whose length is known
    int m_unknownLengths = 0;   // tasks of the run whose length is not known (yet)
    QByteArray m_durationScan;  // a task's first output, while its length is looked for
    bool m_lengthSought = false;
    double m_doneSeconds = 0;
    double m_taskSeconds = 0;
    double m_currentSeconds = 0;
    int m_currentPercent = 0;
    int m_totalPercent = 0;
    ltvItemData m_task;
    QString m_output;
    QString m_commandLine;
    QList<int> m_runRows;  // the rows of the run, in run order
    int m_index = -1;      // the position of m_row in m_runRows
    bool m_paused = false;
    double m_speed = 0;
    QHash<QString, TaskLogRecord> m_logs;  // by source
    RunLogFile m_logFile;
    QString m_logPath;
};
