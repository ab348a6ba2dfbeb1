#include "tasks/savedlist.h"

#include "tasks/tasklist.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QByteArray Header = QByteArrayLiteral("orvelle task list 1");
const QString Complete = QStringLiteral("Complete");
const QString Converting = QStringLiteral("Converting");
const QString Stopped = QStringLiteral("Stop");

// A text on one line: "\" becomes "\\", a tab "\t", a line break "\n", a carriage return "\r".
QByteArray Escape(const QString &text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

QString Unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' || i + 1 >= field.size()) {
            out += c;
            continue;
        }
        const char n = field[++i];
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return QString::fromUtf8(out);
}
}  // namespace

QByteArray TaskListText(const TaskList &tasks)
{
    bool unfinished = false;
    for (int row = 0; row < tasks.count() && !unfinished; ++row)
        unfinished = tasks.cell(row, 2) != Complete;
    if (!unfinished)
        return {};
    QByteArray text = Header + '\n';
    for (int row = 0; row < tasks.count(); ++row) {
        for (int code = -1; code <= 9; ++code) {
            if (code > -1)
                text += '\t';
            text += Escape(tasks.cell(row, code));
        }
        text += '\n';
    }
    return text;
}

namespace {
// Writes bytes into path whole: into "<path>.saving" beside it, synced to the disk, then
// renamed onto it, so that after any crash the file is the old list or the new one. The
// list is this program's own (its lock is held), so the temporary name is fixed. Plain
// system calls: QSaveFile's way (a nameless file linked in, then renamed) took twice the
// time, and the list is saved up to once a second during a run.
bool WriteWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".saving";
    const auto fail = [&](int code) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    };
    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno);
    // Any failure from here leaves no temporary file.
    const auto abandon = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return fail(code);
    };
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : EIO);
        done += n;
    }
    if (::fdatasync(fd) != 0)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || ::rename(temp.constData(), target.constData()) != 0)
        return abandon(errno);
    return true;
}
}  // namespace

bool WriteTaskListText(const QString &path, const QByteArray &text, QString *error)
{
    if (text.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = QStringLiteral("%1: cannot be removed").arg(path);
            return false;
        }
        return true;
    }
    return WriteWhole(path, text, error);
}

bool SaveTaskList(const QString &path, const TaskList &tasks, QString *error)
{
    return WriteTaskListText(path, TaskListText(tasks), error);
}

QVector<ltvItemData> ReadUnfinishedTasks(const QString &path)
{
    QVector<ltvItemData> tasks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tasks;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != Header)
        return tasks;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 11)
            continue;
        QString texts[11];
        for (int k = 0; k < 11; ++k)
            texts[k] = Unescape(fields[k]);
        if (texts[0].isEmpty() || texts[3] == Complete)
            continue;
        ltvItemData r;
        QString *into[] = {&r.SourceFile, &r.Duration, &r.FrameSize, &r.Status, &r.NewName, &r.NewExt,
                           &r.FullStart, &r.FullEnd, &r.ClipLength, &r.StartTime, &r.EndTime};
        for (int k = 0; k < 11; ++k)
            *into[k] = texts[k];
        if (r.Status == Converting)
            r.Status = Stopped;
        tasks.append(r);
    }
    return tasks;
}

namespace {
QString SlotName(int n)
{
    return n == 1 ? QString::fromLatin1(SavedListFileName) : QStringLiteral("Tasks-%1.list").arg(n);
}

// An exclusive lock on path + ".lock", without waiting; -1 when another program holds it
// or the file cannot be made.
int TryLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path + QStringLiteral(".lock"));
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Unlock(const QString &path, int fd, bool removeLockFile)
{
    if (fd < 0)
        return;
    // Removed while still held: a program that opened it just before finds it locked and
    // takes another name; one that comes after makes a new lock file.
    if (removeLockFile)
        QFile::remove(path + QStringLiteral(".lock"));
    ::close(fd);
}
}  // namespace

SavedListFiles::SavedListFiles(const QString &stateDir) : m_dir(stateDir)
{
    if (!m_dir.endsWith(QLatin1Char('/')))
        m_dir += QLatin1Char('/');
    if (!QDir().mkpath(m_dir))
        return;
    for (int n = 1; n <= MostFiles && m_ownLock < 0; ++n) {
        const QString path = m_dir + SlotName(n);
        m_ownLock = TryLock(path);
        if (m_ownLock >= 0)
            m_own = path;
    }
}

SavedListFiles::~SavedListFiles()
{
    release(false);
    Unlock(m_own, m_ownLock, true);
}

QStringList SavedListFiles::takeLeftLists()
{
    QStringList lists;
    if (!m_own.isEmpty() && QFileInfo::exists(m_own))
        lists.append(m_own);
    // One look at the folder for the names that are there.
    const QStringList present = QDir(m_dir).entryList({QStringLiteral("Tasks*.list")}, QDir::Files);
    for (int n = 1; n <= MostFiles; ++n) {
        const QString path = m_dir + SlotName(n);
        if (path == m_own || !present.contains(SlotName(n)))
            continue;
        const int fd = TryLock(path);
        if (fd < 0)
            continue;  // a running program's
        m_held.append({path, fd});
        lists.append(path);
    }
    return lists;
}

void SavedListFiles::release(bool removeOthers)
{
    for (const auto &[path, fd] : std::as_const(m_held)) {
        if (removeOthers) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral(".saving"));  // a save cut off by the end of its program
        }
        Unlock(path, fd, removeOthers);
    }
    m_held.clear();
}

TaskListSaver::TaskListSaver(TaskList &tasks, const QString &path, int intervalMs, QObject *parent)
    : QObject(parent), m_tasks(tasks), m_path(path), m_interval(std::max(0, intervalMs))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TaskListSaver::save);
    QAbstractItemModel *model = tasks.model();
    const auto changed = [this] { TaskListSaver::changed(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    // A converting task's percentage is shown, not kept: it comes without EditRole.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                if (roles.isEmpty() || roles.contains(Qt::EditRole))
                    TaskListSaver::changed();
            });
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
}

TaskListSaver::TaskListSaver(TaskList &tasks, std::unique_ptr<SavedListFiles> files, int intervalMs, QObject *parent)
    : TaskListSaver(tasks, files ? files->ownPath() : QString(), intervalMs, parent)
{
    m_files = std::move(files);
}

void TaskListSaver::changed()
{
    m_dirty = true;
    if (m_timer.isActive())
        return;
    // The first change after a quiet time is saved at once (through the event loop, so a
    // batch of changes goes together); later ones wait for the interval to end.
    const qint64 since = m_sinceSave.isValid() ? m_sinceSave.elapsed() : m_interval;
    m_timer.start(static_cast<int>(std::max<qint64>(0, m_interval - since)));
}

void TaskListSaver::flush()
{
    if (m_dirty)
        save();
}

void TaskListSaver::save()
{
    m_timer.stop();
    m_dirty = false;
    m_sinceSave.start();
    if (m_path.isEmpty())
        return;  // no list of its own could be taken: nothing is kept
    // A change that leaves the file's text as it is (a status set again, a row moved and
    // moved back) is not written again: each save is synced to the disk.
    const QByteArray text = TaskListText(m_tasks);
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    if (m_written && digest == m_writtenDigest)
        return;
    ++m_saves;
    QString error;
    m_written = WriteTaskListText(m_path, text, &error);
    m_writtenDigest = digest;
    if (!m_written)
        qWarning("orvelle: the task list cannot be saved: %s", qPrintable(error));
}
