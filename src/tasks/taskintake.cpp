#include "tasks/taskintake.h"

#include "conversion/encoderprocess.h"
#include "shell/startup.h"
#include "tasks/taskops.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

QString SkippedPathsMessage(const QList<SkippedPath> &skipped)
{
    int unsupported = 0, badName = 0;
    for (const SkippedPath &s : skipped) {
        if (s.reason == IntakeSkip::Unsupported)
            ++unsupported;
        else if (s.reason == IntakeSkip::BadName)
            ++badName;
    }
    const auto line = [](int n, const char *why) {
        return n == 1 ? QStringLiteral("1 file was not added: %1").arg(QLatin1String(why))
                      : QStringLiteral("%1 files were not added: %2").arg(n).arg(QLatin1String(why));
    };
    QStringList lines;
    if (unsupported > 0)
        lines << line(unsupported, "unsupported type");
    if (badName > 0)
        lines << line(badName, "the name is not valid UTF-8");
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
    QProcess *process = nullptr;  // owned while probing
    QTimer *timer = nullptr;
    QByteArray output;
    ProbeResults results;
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
    // Probes start in the queue's order, so the entries already started are its front.
    while (m_running < maxProbes && m_started < m_queue.size()) {
        Entry &entry = *m_queue[m_started++];
        if (entry.state == Entry::Waiting)
            startProbe(entry);
    }
    if (m_queue.empty())
        notifyFinished();
}

void TaskIntake::notifyFinished()
{
    if (!m_owesFinished)
        return;
    m_owesFinished = false;
    Q_EMIT finished();
}

void TaskIntake::startProbe(Entry &entry)
{
    entry.state = Entry::Probing;
    ++m_running;
    auto *p = new QProcess(this);
    entry.process = p;
    PrepareEncoderProcess(*p, encoderPath, ProbeArguments(entry.path));
    if (probeChildSetup)
        p->setChildProcessModifier(probeChildSetup);
    Entry *e = &entry;
    connect(p, &QProcess::readyRead, this, [e] { e->output += e->process->readAll(); });
    connect(p, &QProcess::finished, this, [this, e] { probeEnded(e); });
    connect(p, &QProcess::errorOccurred, this, [this, e](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            probeEnded(e);
    });
    // A probe that does not end is ended at the time-out; what it printed is parsed.
    e->timer = new QTimer(this);
    e->timer->setSingleShot(true);
    connect(e->timer, &QTimer::timeout, this, [e] {
        if (e->process)
            e->process->kill();
    });
    e->timer->start(probeTimeoutMs);
    p->start();
}

void TaskIntake::probeEnded(Entry *e)
{
    if (!e->process)
        return;
    QProcess *p = e->process;
    const bool failedToStart = p->error() == QProcess::FailedToStart;
    e->output += p->readAll();
    disconnect(p, nullptr, this, nullptr);
    p->deleteLater();
    e->process = nullptr;
    delete e->timer;
    e->timer = nullptr;
    --m_running;
    e->state = Entry::Done;
    const QString output = QString::fromUtf8(e->output);
    e->output.clear();
    // An encoder that could not start leaves every result empty.
    if (!failedToStart)
        e->results = ParseProbeOutput(output, e->path);
    Q_EMIT probeOutput(ProbeCommandLine(e->path), output);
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
    for (auto &entry : m_queue) {
        if (QProcess *p = entry->process) {
            disconnect(p, nullptr, this, nullptr);
            p->kill();
            p->waitForFinished(1000);
            delete p;
            entry->process = nullptr;
        }
        delete entry->timer;
    }
    m_queue.clear();
    m_queued.clear();
    m_running = 0;
    m_started = 0;
    notifyFinished();
}
