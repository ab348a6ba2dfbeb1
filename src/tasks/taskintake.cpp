#include "tasks/taskintake.h"

#include "conversion/encoderprocess.h"
#include "conversion/mediainfo.h"
#include "tasks/filetypes.h"
#include "tasks/taskops.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString AbsoluteIntakePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return path;
    QString base = QDir::currentPath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + path;
}

namespace {
bool StatPath(const QString &path, struct stat &st)
{
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0;
}

// A name the system gave in bytes that are not UTF-8 comes back with replacement
// characters, under which no file exists.
bool UndecodableName(const QString &path) { return path.contains(QChar(QChar::ReplacementCharacter)); }

// The regular, non-hidden files directly inside folder whose names are not valid UTF-8
// and have a supported extension (Qt's listing leaves them out: it cannot name them).
QStringList UndecodableFolderFiles(const QString &folder, const QStringList &inputExts)
{
    QStringList out;
    const QByteArray native = QFile::encodeName(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return out;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name.startsWith('.') || QString::fromUtf8(name).toUtf8() == name)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString decoded = QString::fromUtf8(name);
        if (HasSupportedExt(decoded, inputExts))
            out.append(decoded);
    }
    ::closedir(dir);
    out.sort(Qt::CaseInsensitive);
    return out;
}
}  // namespace

namespace {
// A file that is there but that this user may not open for reading (the permission bits
// alone do not tell: ACLs and root count too). Non-blocking, so that a file swapped for a
// FIFO meanwhile does not hang. A file that is not there is not "unreadable": its task
// fails later with its own reason, as before.
bool ReadingRefused(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}
}  // namespace

bool IsRegularFile(const QString &path)
{
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

IntakeKind ClassifyIntakePath(const QString &absolutePath, const QStringList &inputExts, IntakeSkip *reason)
{
    const auto skip = [reason](IntakeSkip why) {
        if (reason)
            *reason = why;
        return IntakeKind::Skip;
    };
    struct stat st;
    if (absolutePath.isEmpty() || !StatPath(absolutePath, st))
        return skip(UndecodableName(absolutePath) ? IntakeSkip::BadName : IntakeSkip::Missing);
    if (S_ISDIR(st.st_mode))
        return IntakeKind::Folder;
    if (!S_ISREG(st.st_mode))
        return skip(IntakeSkip::NotRegular);
    if (!HasSupportedExt(absolutePath, inputExts))
        return skip(IntakeSkip::Unsupported);
    return IntakeKind::File;
}

QString SkipReasonText(IntakeSkip reason)
{
    switch (reason) {
    case IntakeSkip::Missing:
        return QStringLiteral("no such file or folder");
    case IntakeSkip::NotRegular:
        return QStringLiteral("not a regular file");
    case IntakeSkip::Unsupported:
        return QStringLiteral("unsupported type");
    case IntakeSkip::BadName:
        return QStringLiteral("name not valid UTF-8");
    case IntakeSkip::Unreadable:
        return QStringLiteral("unreadable");
    }
    return QString();
}

QString SkippedPathsMessage(const QList<SkippedPath> &skipped)
{
    constexpr int Named = 10;
    QStringList lines;
    int count = 0;
    for (const SkippedPath &s : skipped) {
        if (s.reason == IntakeSkip::Missing)
            continue;
        if (++count <= Named)
            lines << QStringLiteral("%1: %2").arg(s.path, SkipReasonText(s.reason));
    }
    if (count == 0)
        return QString();
    if (count > Named)
        lines << QStringLiteral("and %1 more").arg(count - Named);
    lines.prepend(count == 1 ? QStringLiteral("1 file was not added:")
                             : QStringLiteral("%1 files were not added:").arg(count));
    return lines.join(QLatin1Char('\n'));
}

QString SkippedPathText(const SkippedPath &s)
{
    switch (s.reason) {
    case IntakeSkip::Missing:
        return QStringLiteral("skipped \"%1\": no such file or folder.").arg(s.path);
    case IntakeSkip::NotRegular:
        return QStringLiteral("skipped \"%1\": not a regular file.").arg(s.path);
    case IntakeSkip::Unsupported:
        return QStringLiteral("skipped \"%1\": not a supported video file.").arg(s.path);
    case IntakeSkip::BadName:
        return QStringLiteral("skipped \"%1\": the name is not valid UTF-8.").arg(s.path);
    case IntakeSkip::Unreadable:
        return QStringLiteral("skipped \"%1\": the file cannot be read.").arg(s.path);
    }
    return QString();
}

void AppendTaskRecords(TaskList &list, const QList<ltvItemData> &records)
{
    list.appendTasks(records);
}

// ---- the intake

struct TaskIntake::Entry
{
    enum State { Waiting, Probing, Done };
    QString path;
    State state = Waiting;
    // Probed on its own next time: a batch stopped at it (or before it was described).
    bool alone = false;
    ProbeResults results;
};

// One encoder process probing one file, or several in a row (a batch).
struct TaskIntake::Probe
{
    QProcess *process = nullptr;
    QTimer *timer = nullptr;
    QByteArray output;
    std::vector<Entry *> entries;
};

TaskIntake::TaskIntake(TaskList &list, QObject *parent)
    : QObject(parent), inputExts(DefaultInputExts()), folderMask(BuildFolderMask(inputExts)),
      maxProbes(std::max(1, QThread::idealThreadCount())), m_list(list)
{
}

TaskIntake::~TaskIntake() { cancel(); }

QList<SkippedPath> TaskIntake::takeSkipped()
{
    QList<SkippedPath> out;
    out.swap(m_skipped);
    return out;
}

void TaskIntake::enqueue(const QString &path)
{
    if (m_queued.contains(path))
        return;
    // The list is searched once per path; the queue's paths are in the set above.
    for (int row = 0; row < m_list.count(); ++row) {
        if (m_list.cell(row, ColCaption) == path)
            return;
    }
    // Only regular files: the encoder waits for ever on a FIFO, and a folder's listing or a
    // dialog lets through a link to one (or to a device). A path not there still becomes a task.
    struct stat st;
    if (StatPath(path, st) && !S_ISREG(st.st_mode)) {
        m_skipped.append({path, IntakeSkip::NotRegular});
        return;
    }
    if (ReadingRefused(path)) {
        m_skipped.append({path, IntakeSkip::Unreadable});
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    if (!probeFiles) {
        entry->state = Entry::Done;
        entry->results.Start = QString::fromLatin1(ProbeStartText);
    }
    m_queued.insert(path);
    m_queue.push_back(std::move(entry));
    m_owesFinished = true;
    if (!m_pumpPosted) {
        m_pumpPosted = true;
        QTimer::singleShot(0, this, [this] {
            m_pumpPosted = false;
            pump();
        });
    }
}

void TaskIntake::enqueueFolder(const QString &absoluteFolder)
{
    const QString dir = AddTrailingBackslash(absoluteFolder);
    for (const QString &name : FolderTaskFiles(absoluteFolder, folderMask))
        enqueue(dir + name);
    for (const QString &name : UndecodableFolderFiles(absoluteFolder, inputExts))
        m_skipped.append({dir + name, IntakeSkip::BadName});
}

void TaskIntake::addFiles(const QStringList &paths)
{
    for (const QString &p : paths)
        enqueue(AbsoluteIntakePath(p));
}

void TaskIntake::addFolder(const QString &folder)
{
    if (!folder.isEmpty())
        enqueueFolder(AbsoluteIntakePath(folder));
}

void TaskIntake::addCommandLine(const QStringList &paths)
{
    for (const QString &p : paths) {
        if (p.isEmpty())  // the empty lines of a list
            continue;
        const QString path = AbsoluteIntakePath(p);
        IntakeSkip why = IntakeSkip::Missing;
        switch (ClassifyIntakePath(path, inputExts, &why)) {
        case IntakeKind::File:
            enqueue(path);
            break;
        case IntakeKind::Folder:
            enqueueFolder(path);
            break;
        case IntakeKind::Skip:
            m_skipped.append({p, why});
            break;
        }
    }
}

void TaskIntake::addDropped(const QStringList &paths) { addCommandLine(paths); }

void TaskIntake::pump()
{
    flush();
    // Probes start in the queue's order; the entries before m_started have all started.
    while (m_probes.size() < maxProbes) {
        while (m_started < m_queue.size() && m_queue[m_started]->state != Entry::Waiting)
            ++m_started;
        if (m_started >= m_queue.size())
            break;
        // A process start costs more than describing a small file, so the waiting files
        // are shared out among the probes at once, up to MaxBatch a process.
        size_t size = 1;
        if (m_batching && !m_queue[m_started]->alone) {
            size_t waiting = 0;
            const size_t look = std::min(m_queue.size(), m_started + size_t(MaxBatch) * size_t(maxProbes));
            for (size_t i = m_started; i < look; ++i)
                waiting += m_queue[i]->state == Entry::Waiting;
            size = std::clamp<size_t>((waiting + maxProbes - 1) / maxProbes, 1, MaxBatch);
        }
        std::vector<Entry *> batch;
        for (size_t i = m_started; i < m_queue.size() && batch.size() < size; ++i) {
            Entry *e = m_queue[i].get();
            if (e->state != Entry::Waiting)
                continue;
            if (e->alone && !batch.empty())
                break;
            batch.push_back(e);
            if (e->alone)
                break;
        }
        startProbe(batch);
    }
    notifyPending();
    if (m_queue.empty())
        notifyFinished();
}

void TaskIntake::notifyPending()
{
    const int pending = pendingCount();
    if (pending == m_toldPending)
        return;
    m_toldPending = pending;
    Q_EMIT pendingChanged(pending);
}

void TaskIntake::notifyFinished()
{
    if (!m_owesFinished)
        return;
    m_owesFinished = false;
    Q_EMIT finished();
}

void TaskIntake::startProbe(const std::vector<Entry *> &entries)
{
    auto *probe = new Probe;
    probe->entries = entries;
    m_probes.insert(probe);
    QStringList paths;
    for (Entry *e : entries) {
        e->state = Entry::Probing;
        paths << e->path;
    }
    auto *p = new QProcess(this);
    probe->process = p;
    PrepareEncoderProcess(*p, encoderPath, paths.size() == 1 ? ProbeArguments(paths[0]) : BatchProbeArguments(paths));
    if (probeChildSetup)
        p->setChildProcessModifier(probeChildSetup);
    // A probe that does not end is ended at the time-out; what it printed is parsed. A
    // batch has the time-out for each file: the clock starts again whenever it prints.
    probe->timer = new QTimer(this);
    probe->timer->setSingleShot(true);
    connect(probe->timer, &QTimer::timeout, this, [probe] {
        if (probe->process)
            probe->process->kill();
    });
    const bool batch = entries.size() > 1;
    connect(p, &QProcess::readyRead, this, [this, probe, batch] {
        probe->output += probe->process->readAll();
        if (batch)
            probe->timer->start(probeTimeoutMs);
    });
    connect(p, &QProcess::finished, this, [this, probe] { probeEnded(probe); });
    connect(p, &QProcess::errorOccurred, this, [this, probe](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            probeEnded(probe);
    });
    probe->timer->start(probeTimeoutMs);
    p->start();
}

void TaskIntake::probeEnded(Probe *probe)
{
    QProcess *p = probe->process;
    if (!p)
        return;
    const bool failedToStart = p->error() == QProcess::FailedToStart;
    probe->output += p->readAll();
    disconnect(p, nullptr, this, nullptr);
    p->deleteLater();
    probe->process = nullptr;
    delete probe->timer;
    probe->timer = nullptr;
    m_probes.remove(probe);
    const std::unique_ptr<Probe> owned(probe);
    const QString output = QString::fromUtf8(probe->output);
    if (probe->entries.size() == 1) {
        Entry *e = probe->entries.front();
        e->state = Entry::Done;
        // An encoder that could not start leaves every result empty.
        if (!failedToStart) {
            e->results = ParseProbeOutput(output, e->path);
            StoreMediaInfo(e->path, ParseMediaInfo(output));  // the run plans with it
        }
        Q_EMIT probeOutput(ProbeCommandLine(e->path), output);
        pump();
        return;
    }
    // A batch: each file the encoder described is done; the file it stopped at is probed
    // again on its own (so that it gets what a probe of it alone gives), the files after
    // it in new batches.
    if (!failedToStart && !BatchProbeTrusted(output)) {
        // Some file of the batch poses as another's part: each is probed on its own.
        for (Entry *e : probe->entries) {
            e->state = Entry::Waiting;
            e->alone = true;
        }
        m_started = 0;
        pump();
        return;
    }
    bool described = false, stopped = false;
    for (size_t k = 0; k < probe->entries.size(); ++k) {
        Entry *e = probe->entries[k];
        const QString section =
            stopped || failedToStart ? QString() : BatchProbeSection(output, static_cast<int>(k), e->path);
        if (section.isEmpty()) {
            e->state = Entry::Waiting;
            e->alone = e->alone || !stopped;
            stopped = true;
            continue;
        }
        described = true;
        e->state = Entry::Done;
        e->results = ParseProbeOutput(section, e->path);
        StoreMediaInfo(e->path, ParseMediaInfo(section));
        Q_EMIT probeOutput(ProbeCommandLine(e->path), section);
    }
    // An encoder that describes no input of two batches in a row does not do batches.
    m_batchMisses = described ? 0 : m_batchMisses + 1;
    if (m_batchMisses >= 2)
        m_batching = false;
    if (stopped)
        m_started = 0;
    pump();
}

void TaskIntake::flush()
{
    QList<ltvItemData> records;
    const QString ext = outputExt ? outputExt() : QString();
    while (!m_queue.empty() && m_queue.front()->state == Entry::Done) {
        const Entry &e = *m_queue.front();
        records.append(NewTaskRecord(e.path, e.results, ext));
        m_queued.remove(e.path);
        m_queue.pop_front();
        m_started = m_started > 0 ? m_started - 1 : 0;
    }
    if (records.isEmpty())
        return;
    const int first = m_list.count();
    AppendTaskRecords(m_list, records);
    m_added += records.size();
    Q_EMIT rowsAppended(first, static_cast<int>(records.size()));
}

void TaskIntake::cancel()
{
    for (Probe *probe : std::as_const(m_probes)) {
        if (QProcess *p = probe->process) {
            disconnect(p, nullptr, this, nullptr);
            p->kill();
            p->waitForFinished(1000);
            delete p;
        }
        delete probe->timer;
        delete probe;
    }
    m_probes.clear();
    m_queue.clear();
    m_queued.clear();
    m_started = 0;
    notifyPending();
    notifyFinished();
}
