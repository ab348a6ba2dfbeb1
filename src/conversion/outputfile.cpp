#include "conversion/outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SystemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

const QLatin1String TempMark(".orvelle-tmp-");
constexpr int SuffixLength = 6;

QString RandomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < SuffixLength; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return s;
}

// This machine's name as temporary names carry it: letters, digits and "-" of the host
// name up to its first dot. Another machine writing into a shared folder (NFS, sshfs)
// holds locks this one cannot see; the name tells whose a file is. A name over 32
// characters keeps its first 24 and a hash of the whole, so that two long names with the
// same start (pods of one job) stay apart.
QString HostMark()
{
    static const QString mark = [] {
        QString host = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0);
        host.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")));
        if (host.size() <= 32)
            return host;
        quint32 hash = 2166136261u;  // FNV-1a over the name's letters
        for (const QChar c : host) {
            hash ^= c.unicode();
            hash *= 16777619u;
        }
        return host.left(24) + QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
    }();
    return mark;
}

// A temporary file of another machine is left alone until nothing has written it for this
// long: a conversion going on there writes its output all the time, and one paused for a
// while (the window's Pause, a stopped job) is not taken for a leftover.
constexpr qint64 StaleSeconds = 24 * 3600;

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Gives from the name to, never replacing a file or link there: 0, or -1 with errno
// (EEXIST when the name is taken).
int MoveWithoutReplacing(const char *from, const char *to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // A file system without that kind of rename: a hard link never replaces a name either.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // Nor hard links (FAT and the like): the name is claimed with a new empty file first,
    // which the rename then replaces.
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    ::close(fd);
    if (::rename(from, to) == 0)
        return 0;
    const int err = errno;
    ::unlink(to);
    errno = err;
    return -1;
}
}  // namespace

PendingOutput::~PendingOutput() { discard(); }

bool PendingOutput::create(const QString &output)
{
    discard();
    m_output = output;
    m_error.clear();
    const int slash = output.lastIndexOf(QLatin1Char('/'));
    const QString folder = output.left(slash + 1);
    const QString name = output.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot <= 0 ? QString() : name.mid(dot);
    // A long name is shortened so the temporary name stays within the file system's limit.
    const QString base = (dot <= 0 ? name : name.left(dot)).left(60);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString host = HostMark().isEmpty() ? QString() : HostMark() + QLatin1Char('-');
        const QString temp = folder + QLatin1Char('.') + base + TempMark + host + RandomSuffix() + ext;
        const QByteArray path = QFile::encodeName(temp);
        // O_EXCL: never an existing file or link; 0666 less the umask, as a new output gets.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = QStringLiteral("cannot create the output in \"%1\": %2").arg(folder, SystemError(errno));
            return false;
        }
        // Locked for the task's life. Another instance clearing leftovers may have taken
        // the file in the moment before the lock: then it is theirs to remove, and another
        // name is tried. A file system without locks leaves the file unlocked, and such
        // files are never cleared as leftovers.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        struct stat opened, named;
        if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 || !SameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_temp = temp;
        return true;
    }
    m_error = QStringLiteral("cannot create the output in \"%1\": no free temporary name").arg(folder);
    return false;
}

bool PendingOutput::commit(const std::function<QString()> &whenTaken)
{
    if (m_temp.isEmpty())
        return false;
    struct stat st;
    const QByteArray temp = QFile::encodeName(m_temp);
    if (::lstat(temp.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        m_error = QStringLiteral("The encoder wrote no output.");
        discard();
        return false;
    }
    QString target = m_output;
    for (int attempt = 0;; ++attempt) {
        const QByteArray to = QFile::encodeName(target);
        if (whenTaken && MoveWithoutReplacing(temp.constData(), to.constData()) == 0)
            break;
        if (whenTaken && errno != EEXIST) {
            m_error = QStringLiteral("Cannot write \"%1\": %2").arg(target, SystemError(errno));
            discard();
            return false;
        }
        const QString next = whenTaken ? whenTaken() : QString();
        if (next.isEmpty()) {
            // Replacing: the new file keeps the permission bits of the file it replaces
            // (a link is replaced itself and has none to give).
            struct stat old;
            if (::lstat(to.constData(), &old) == 0 && S_ISREG(old.st_mode))
                ::chmod(temp.constData(), old.st_mode & 07777 & ~(S_ISUID | S_ISGID));
            // rename(2) replaces the name atomically; a link at the name is replaced, not followed.
            if (::rename(temp.constData(), to.constData()) != 0) {
                m_error = QStringLiteral("Cannot write \"%1\": %2").arg(target, SystemError(errno));
                discard();
                return false;
            }
            break;
        }
        if (next == target || attempt >= 1000) {
            m_error = QStringLiteral("Cannot write \"%1\": no free name").arg(m_output);
            discard();
            return false;
        }
        target = next;
    }
    m_output = target;
    m_temp.clear();
    release();
    return true;
}

void PendingOutput::discard()
{
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
    release();
}

void PendingOutput::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PendingOutput::IsTemporaryName(const QString &name)
{
    // ".NAME.orvelle-tmp-" + the writer's host name and "-" (older versions wrote none) +
    // the random part + the output's extension.
    static const QRegularExpression form(
        QStringLiteral("^\\..+\\.orvelle-tmp-([A-Za-z0-9-]*-)?[A-Za-z0-9]{%1}(\\.[^/]*)?$")
                                             .arg(SuffixLength),
                                         QRegularExpression::DotMatchesEverythingOption);
    return form.match(name).hasMatch();
}

bool PendingOutput::IsThisHostsName(const QString &name)
{
    const int mark = name.lastIndexOf(TempMark);
    if (HostMark().isEmpty() || mark <= 0)
        return false;
    // "HOST-XXXXXX" up to the extension: the host is all before the random part, whole
    // (the files of "vm-2" are not those of "vm").
    const QStringView rest = QStringView(name).mid(mark + TempMark.size());
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    const QStringView hostAndSuffix = dot < 0 ? rest : rest.left(dot);
    const qsizetype hostSize = hostAndSuffix.size() - SuffixLength - 1;
    return hostSize > 0 && hostAndSuffix.at(hostSize) == QLatin1Char('-')
           && hostAndSuffix.left(hostSize) == HostMark();
}

QStringList PendingOutput::RemoveLeftovers(const QString &folder)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QLatin1Char('.') + QLatin1String("*") + TempMark + QLatin1String("*")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    const qint64 now = ::time(nullptr);
    for (const QString &name : names) {
        if (!IsTemporaryName(name))
            continue;
        const QString path = dir.filePath(name);
        const QByteArray bytes = QFile::encodeName(path);
        // O_NONBLOCK: a FIFO of such a name is not waited for (and not removed).
        const int fd = ::open(bytes.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        // Held by its writer (a run going on): the lock is refused, and the file stays. On a
        // network folder another machine's lock is not seen: its file goes only when this
        // machine wrote it, or when nothing has written it for a long time.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
            && (IsThisHostsName(name) || now - opened.st_mtime > StaleSeconds)
            && ::lstat(bytes.constData(), &named) == 0 && SameFile(opened, named)
            && ::unlink(bytes.constData()) == 0)
            removed.append(path);
        ::close(fd);
    }
    return removed;
}
