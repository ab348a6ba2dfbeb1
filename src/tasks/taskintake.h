#pragma once
// Files entering the task list without blocking the thread that adds them: paths are
// checked at once, probes run several at a time through QProcess signals, and the new
// rows are appended in the order the paths were given, however the probes finish.
// The window and the command-line tool use the same intake.
#include "conversion/probe.h"
#include "tasks/tasklist.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

// Why a path given to the intake did not become a task.
enum class IntakeSkip {
    Missing,      // no such file or folder
    NotRegular,   // a FIFO, socket, device...: only regular files are read
    Unsupported,  // a file whose extension is not a supported one
    BadName,      // a name that is not valid UTF-8 (it cannot be named back to the system)
    Unreadable,   // a regular file this user may not read
};

struct SkippedPath
{
    QString path;
    IntakeSkip reason;
};

// The path made absolute against the current folder by text alone, before any Qt file
// call sees it (":lead.mp4" is a file in the current folder, not a Qt resource).
QString AbsoluteIntakePath(const QString &path);
// True for a regular file (symbolic links followed); FIFOs, sockets and devices are not.
bool IsRegularFile(const QString &path);
// How a path given on the command line or dropped is taken: a folder, a regular file
// with a supported extension (IntakeSkip unset), or a reason to skip it.
enum class IntakeKind { File, Folder, Skip };
IntakeKind ClassifyIntakePath(const QString &absolutePath, const QStringList &inputExts, IntakeSkip *reason);

// The window's one message for the paths an intake could not add: how many, then the
// first ten paths with their reasons and "and N more" for the rest. Empty when the list
// holds no path the window reports (a missing path is skipped in silence: a stale line of
// a list, a file removed meanwhile).
QString SkippedPathsMessage(const QList<SkippedPath> &skipped);
// The reason as the window's message words it ("unsupported type").
QString SkipReasonText(IntakeSkip reason);
// The command line's text for one skipped path.
QString SkippedPathText(const SkippedPath &skipped);

// Appends finished task records to the list, as one batch.
void AppendTaskRecords(TaskList &list, const QList<ltvItemData> &records);

class TaskIntake : public QObject
{
    Q_OBJECT
public:
    explicit TaskIntake(TaskList &list, QObject *parent = nullptr);
    ~TaskIntake() override;

    QString encoderPath;
    QStringList inputExts;  // supported extensions, lower case with the dot
    QString folderMask;     // "*" + extension + ";" for each of them
    int maxProbes;          // probes at once; the number of cores unless set
    // Files one probe process describes at the most (see pump()).
    static constexpr int MaxBatch = 16;
    // A probe that prints nothing for this long is ended (in a batch, for each file).
    int probeTimeoutMs = MediaProber::DefaultTimeoutMs;
    // False: files become tasks of unknown length without a probe (the run learns the
    // length from the encoder's own output).
    bool probeFiles = true;
    // The output extension a new task takes, asked as its row is appended.
    std::function<QString()> outputExt;
    // Runs in the child of each probe between fork and exec (the command-line tool has
    // its probes ended should it end).
    std::function<void()> probeChildSetup;

    // Each queues paths behind those queued before. addFiles takes files as given (the
    // open dialog's choice, in the order they are to be added); addFolder the supported
    // files directly inside a folder, sorted; addCommandLine and addDropped classify each
    // path (ClassifyIntakePath) and collect what they skip (skipped()).
    void addFiles(const QStringList &paths);
    void addFolder(const QString &folder);
    void addCommandLine(const QStringList &paths);
    void addDropped(const QStringList &paths);

    // Ends the intake: paths not yet added are dropped and running probes are ended.
    void cancel();
    bool isBusy() const { return !m_queue.empty(); }
    // The files of the adds in progress that are not in the list yet.
    int pendingCount() const { return static_cast<int>(m_queue.size()); }
    int addedCount() const { return m_added; }
    // True for a file queued by an add in progress and not in the list yet.
    bool isQueued(const QString &path) const { return m_queued.contains(path); }
    // The paths skipped since the last takeSkipped().
    QList<SkippedPath> takeSkipped();

Q_SIGNALS:
    // Rows first..first+count-1 were appended.
    void rowsAppended(int first, int count);
    // A probe ended: its command line as shown and what the encoder printed.
    void probeOutput(const QString &commandLine, const QString &output);
    // Everything queued has been added (or the intake was cancelled).
    void finished();
    // pendingCount() changed; 0 when the intake is done.
    void pendingChanged(int pending);

private:
    struct Entry;
    struct Probe;
    void enqueue(const QString &path);
    void enqueueFolder(const QString &absoluteFolder);
    void pump();
    void startProbe(const std::vector<Entry *> &entries);
    void probeEnded(Probe *probe);
    void flush();
    void notifyFinished();
    void notifyPending();

    TaskList &m_list;
    std::deque<std::unique_ptr<Entry>> m_queue;
    QSet<QString> m_queued;  // paths in m_queue, for the duplicate test
    QList<SkippedPath> m_skipped;
    int m_added = 0;
    QSet<Probe *> m_probes;  // the probes running, owned
    size_t m_started = 0;  // no entry before this one in the queue waits for a probe
    bool m_batching = true;  // several files a probe process (see pump())
    int m_batchMisses = 0;   // batches in a row in which the encoder described no file
    bool m_pumpPosted = false;
    bool m_owesFinished = false;
    int m_toldPending = 0;  // the count pendingChanged() last told
};
