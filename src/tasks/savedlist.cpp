#include "tasks/savedlist.h"

#include "tasks/tasklist.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    // Whatever is at the temporary name (a save cut off, or a FIFO or link put there) goes
    // first: the file is always a new one, never opened where something else waits.
    ::unlink(temp.constData());
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(temp.constData(), flags, 0666);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
        fd = ::open(temp.constData(), flags, 0666);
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

namespace {
QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString TooLarge() { return QStringLiteral("is larger than %1 MB").arg(SavedListMostBytes / (1024 * 1024)); }

// The bytes of an open regular file of size bytes, up to one past the limit should it
// have grown meanwhile.
QByteArray ReadAll(int fd, qint64 size, QString *problem)
{
    QByteArray bytes(qsizetype(size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > SavedListMostBytes)
                break;
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, SavedListMostBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *problem = SystemError(errno);
            return {};
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    if (bytes.size() > SavedListMostBytes) {
        *problem = TooLarge();
        return {};
    }
    return bytes;
}

// The file's bytes, read without waiting and without following a link; a problem when it
// is not a regular file or is too large. No file: nothing.
QByteArray ReadListBytes(const QString &path, QString *problem)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            *problem = QStringLiteral("is a symbolic link");
        else if (errno != ENOENT)
            *problem = SystemError(errno);
        return {};
    }
    QByteArray bytes;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        *problem = SystemError(errno);
    else if (!S_ISREG(st.st_mode))
        *problem = QStringLiteral("is not a regular file");
    else if (st.st_size > SavedListMostBytes)
        *problem = TooLarge();
    else
        bytes = ReadAll(fd, st.st_size, problem);
    ::close(fd);
    return bytes;
}

bool IsUtf8(const QByteArray &bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

ltvItemData TaskOfLine(const QList<QByteArray> &fields)
{
    ltvItemData r;
    QString *into[] = {&r.SourceFile, &r.Duration, &r.FrameSize, &r.Status, &r.NewName, &r.NewExt,
                       &r.FullStart, &r.FullEnd, &r.ClipLength, &r.StartTime, &r.EndTime};
    for (int k = 0; k < 11; ++k)
        *into[k] = Unescape(fields[k]);
    if (r.Status == Converting)
        r.Status = Stopped;
    return r;
}
}  // namespace

SavedListRead ReadSavedList(const QString &path)
{
    SavedListRead read;
    const QByteArray bytes = ReadListBytes(path, &read.Problem);
    if (bytes.isEmpty())
        return read;
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.first() != Header) {
        read.Problem = QStringLiteral("is not a saved task list");
        return read;
    }
    if (bytes.endsWith('\n'))
        lines.removeLast();  // the empty text after the last line break
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A last line without its line break was cut off.
        const bool cutOff = i == lines.size() - 1 && !bytes.endsWith('\n');
        const QList<QByteArray> fields = lines[i].split('\t');
        if (cutOff || fields.size() != 11 || fields[0].isEmpty() || !IsUtf8(lines[i])) {
            ++read.DroppedLines;
            continue;
        }
        const ltvItemData r = TaskOfLine(fields);
        if (r.Status != Complete)
            read.Tasks.append(r);
    }
    return read;
}

QVector<ltvItemData> ReadUnfinishedTasks(const QString &path) { return ReadSavedList(path).Tasks; }

QString SetAsideSavedList(const QString &path)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= 100; ++n) {
        const QString number = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
        const QString aside = path + QStringLiteral(".unreadable") + number;
        const QByteArray to = QFile::encodeName(aside);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString UnreadableListText(const QString &path, const SavedListRead &read, const QString &keptAs)
{
    QString text = QStringLiteral("The saved task list \"%1\" ").arg(path);
    if (!read.Problem.isEmpty())
        text += read.Problem + QStringLiteral(": it was not read.");
    else if (read.DroppedLines == 1)
        text += QStringLiteral("cannot be read whole: 1 line was dropped.");
    else
        text += QStringLiteral("cannot be read whole: %1 lines were dropped.").arg(read.DroppedLines);
    text += keptAs.isEmpty() ? QStringLiteral(" It is left as it is.")
                             : QStringLiteral(" It is kept as \"%1\".").arg(keptAs);
    return text;
}

QVector<ltvItemData> RestorableTasks(const QVector<ltvItemData> &saved, const QStringList &inputExts,
                                     const std::function<bool(const QString &)> &given, QList<SkippedPath> *skipped)
{
    QVector<ltvItemData> kept;
    QSet<QString> seen;
    for (const ltvItemData &r : saved) {
        if (seen.contains(r.SourceFile) || (given && given(r.SourceFile)))
            continue;
        seen.insert(r.SourceFile);
        IntakeSkip why = IntakeSkip::Missing;
        const IntakeKind kind = ClassifyIntakePath(r.SourceFile, inputExts, &why);
        if (kind == IntakeKind::File)
            kept.append(r);
        else if (skipped)
            skipped->append({r.SourceFile, kind == IntakeKind::Folder ? IntakeSkip::NotRegular : why});
    }
    return kept;
}

QString NotRestoredText(const QList<SkippedPath> &skipped)
{
    constexpr int Named = 10;
    if (skipped.isEmpty())
        return QString();
    QStringList lines;
    lines << (skipped.size() == 1 ? QStringLiteral("1 task from last time was not restored:")
                                  : QStringLiteral("%1 tasks from last time were not restored:").arg(skipped.size()));
    for (qsizetype i = 0; i < skipped.size() && i < Named; ++i)
        lines << QStringLiteral("%1: %2").arg(skipped[i].path, SkipReasonText(skipped[i].reason));
    if (skipped.size() > Named)
        lines << QStringLiteral("and %1 more").arg(skipped.size() - Named);
    return lines.join(QLatin1Char('\n'));
}

QString RestoreQuestion(int count)
{
    return count == 1 ? QStringLiteral("Restore the 1 task from last time?")
                      : QStringLiteral("Restore the %1 tasks from last time?").arg(count);
}

namespace {
QString SlotName(int n)
{
    return n == 1 ? QString::fromLatin1(SavedListFileName) : QStringLiteral("Tasks-%1.list").arg(n);
}

// How a lock on a list went.
constexpr int Held = -1;    // another program holds it
constexpr int NoLock = -2;  // no lock file can be made (a state folder that cannot be
                            // written): nobody holds it

// An exclusive lock on path + ".lock", without waiting: its descriptor, Held or NoLock
// (with the reason in error).
int TryLock(const QString &path, QString *error = nullptr)
{
    const QByteArray name = QFile::encodeName(path + QStringLiteral(".lock"));
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno;
        // A lock file made before the folder became read-only still tells who holds it.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (error)
                *error = SystemError(code);
            return NoLock;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Held;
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

// Anything at the name: a file, a link (to anything or nothing), a FIFO...
bool IsThere(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
}  // namespace

SavedListFiles::SavedListFiles(const QString &stateDir) : m_dir(stateDir)
{
    if (!m_dir.endsWith(QLatin1Char('/')))
        m_dir += QLatin1Char('/');
    QDir().mkpath(m_dir);
    for (int n = 1; n <= MostFiles && m_ownLock < 0; ++n) {
        const QString path = m_dir + SlotName(n);
        QString error;
        const int lock = TryLock(path, &error);
        if (lock == Held)
            continue;
        // A list nobody holds was left by an ended session: held until it is offered.
        if (IsThere(path)) {
            m_held.append({path, lock});
            continue;
        }
        if (lock == NoLock) {
            if (m_ownError.isEmpty())
                m_ownError = QStringLiteral("the folder \"%1\" cannot be written (%2)").arg(m_dir, error);
            continue;
        }
        m_ownLock = lock;
        m_own = path;
    }
    if (m_own.isEmpty() && m_ownError.isEmpty())
        m_ownError = QStringLiteral("%1 programs keep their lists in \"%2\"").arg(MostFiles).arg(m_dir);
}

SavedListFiles::~SavedListFiles()
{
    release(false);
    Unlock(m_own, m_ownLock, true);
}

QStringList SavedListFiles::takeLeftLists()
{
    QStringList lists;
    for (const auto &held : std::as_const(m_held))
        lists.append(held.first);
    // One look at the folder for the names that are there (links and FIFOs too: they are
    // named to the user and set aside).
    const QStringList present =
        QDir(m_dir).entryList({QStringLiteral("Tasks*.list")}, QDir::AllEntries | QDir::System | QDir::Hidden);
    for (int n = 1; n <= MostFiles; ++n) {
        const QString path = m_dir + SlotName(n);
        if (path == m_own || lists.contains(path) || !present.contains(SlotName(n)))
            continue;
        const int lock = TryLock(path);
        if (lock == Held)
            continue;  // a running program's
        m_held.append({path, lock});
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
