#include "conversion/tasklog.h"

#include "conversion/taskstatus.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

void TaskOutputLog::clear()
{
    m_head.clear();
    m_tail.clear();
    m_total = 0;
}

void TaskOutputLog::append(const QByteArray &bytes)
{
    m_total += bytes.size();
    qint64 used = 0;
    if (m_head.size() < m_headLimit) {
        used = std::min<qint64>(m_headLimit - m_head.size(), bytes.size());
        m_head.append(bytes.constData(), used);
    }
    if (used < bytes.size()) {
        m_tail.append(bytes.constData() + used, bytes.size() - used);
        if (m_tail.size() > 2 * m_tailLimit)
            m_tail.remove(0, m_tail.size() - m_tailLimit);
    }
}

QByteArray TaskOutputLog::text() const
{
    const QByteArray tail = m_tail.size() > m_tailLimit ? m_tail.right(m_tailLimit) : m_tail;
    const qint64 dropped = m_total - m_head.size() - tail.size();
    if (dropped <= 0)
        return m_head + tail;
    return m_head + "\n[... " + QByteArray::number(dropped) + " bytes left out ...]\n" + tail;
}

void TaskOutputLog::compact(qint64 head, qint64 tail)
{
    m_headLimit = std::max<qint64>(0, head);
    m_tailLimit = std::max<qint64>(0, tail);
    if (m_head.size() > m_headLimit) {
        // What the head gives up is older than anything in the tail: it is dropped.
        m_head.truncate(m_headLimit);
    }
    if (m_tail.size() > m_tailLimit)
        m_tail.remove(0, m_tail.size() - m_tailLimit);
    m_head.squeeze();
    m_tail.squeeze();
}

QString TaskLogRecord::text() const
{
    QString t = QStringLiteral("Command line: ") + CommandLine + QLatin1Char('\n');
    for (const QString &line : Plan)
        t += QStringLiteral("Plan: ") + line + QLatin1Char('\n');
    QString out = QString::fromUtf8(Output.text());
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t += out;
    if (!t.endsWith(QLatin1Char('\n')))
        t += QLatin1Char('\n');
    return t + endText();
}

QString TaskLogRecord::endText() const
{
    if (Status.isEmpty() || Status == TaskStatus::Converting)
        return QString();
    QString t = QStringLiteral("Status: ") + Status + (Reason.isEmpty() ? QString() : QStringLiteral(": ") + Reason)
                + QLatin1Char('\n');
    for (const QString &warning : Warnings)
        t += QStringLiteral("Warning: ") + warning + QLatin1Char('\n');
    return t;
}

QByteArray TaskLogRecord::utf8() const
{
    const QByteArray out = Output.text();
    // Output that is not valid UTF-8 goes the long way, where each bad byte becomes U+FFFD.
    if (!QByteArrayView(out).isValidUtf8())
        return text().toUtf8();
    QByteArray t = "Command line: " + CommandLine.toUtf8() + '\n';
    for (const QString &line : Plan)
        t += "Plan: " + line.toUtf8() + '\n';
    t.reserve(t.size() + out.size() + 64);
    // Line ends as text() makes them: CR LF and a lone CR both end a line.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c != '\r')
            t += c;
        else if (i + 1 >= out.size() || out[i + 1] != '\n')
            t += '\n';
    }
    if (!t.endsWith('\n'))
        t += '\n';
    return t + endText().toUtf8();
}

namespace {
const QString FailedMark = QStringLiteral("_failed");
const QString LogExt = QStringLiteral(".log");
}  // namespace

bool IsFailedRunLogName(const QString &name) { return name.endsWith(FailedMark + LogExt); }

QString FailedRunLogName(const QString &name)
{
    if (IsFailedRunLogName(name) || !name.endsWith(LogExt))
        return name;
    return name.left(name.size() - LogExt.size()) + FailedMark + LogExt;
}

QStringList LogsToRemove(QStringList names, int keep, int keepFailed)
{
    std::sort(names.begin(), names.end(), std::greater<>());  // the newest first
    QStringList removed;
    int failed = 0;
    for (int i = 0; i < names.size(); ++i) {
        const bool failedRun = IsFailedRunLogName(names[i]);
        const bool kept = i < keep || (failedRun && failed < keepFailed);
        failed += failedRun ? 1 : 0;
        if (!kept)
            removed.append(names[i]);
    }
    return removed;
}

bool RunLogFile::open(const QString &folder)
{
    close();
    m_error.clear();
    m_path.clear();
    m_markedFailed = false;
    m_folder = folder;
    if (folder.isEmpty())
        return false;
    if (!QDir().mkpath(folder)) {
        const QFileInfo there(QDir::cleanPath(folder));
        fail(folder, there.exists() && !there.isDir() ? QStringLiteral("it is not a folder")
                                                      : QStringLiteral("the folder cannot be made"));
        return false;
    }
    const QDir dir(folder);
    // Old logs go first, so that the folder does not grow without end.
    removeOldLogs(dir);
    return create(dir);
}

void RunLogFile::removeOldLogs(const QDir &dir) const
{
    const QStringList names = dir.entryList({QLatin1Char('*') + LogExt}, QDir::Files);
    for (const QString &name : LogsToRemove(names, KeepFiles - 1, KeepFailedFiles)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A log its run still writes is locked by it, and stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

bool RunLogFile::create(const QDir &dir)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // Runs on other machines may take names in the same folder at the same moment: a name
    // taken meanwhile is passed over.
    for (int n = 1; n <= 1000; ++n) {
        const QString path = dir.filePath(stamp + (n > 1 ? QLatin1Char('_') + QString::number(n) : QString()) + LogExt);
        if (QFileInfo::exists(path) || QFileInfo::exists(FailedRunLogName(path)))
            continue;
        m_file.setFileName(path);
        // NewOnly: never onto a file that appeared meanwhile (or a link put in its place).
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ::flock(m_file.handle(), LOCK_EX | LOCK_NB);
            m_path = path;
            return true;
        }
        if (!QFileInfo::exists(path)) {
            fail(m_folder, m_file.errorString());
            return false;
        }
    }
    fail(m_folder, QStringLiteral("no free name"));
    return false;
}

// A failed run's log takes the name that the rotation keeps longer. The log is renamed
// while open; a name taken meanwhile leaves it as it is.
void RunLogFile::markFailed()
{
    if (m_markedFailed || !m_file.isOpen())
        return;
    m_markedFailed = true;
    const QString failedPath = FailedRunLogName(m_path);
    const QByteArray from = QFile::encodeName(m_path), to = QFile::encodeName(failedPath);
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        m_path = failedPath;
    } else if (errno != EEXIST && !QFileInfo::exists(failedPath) && ::rename(from.constData(), to.constData()) == 0) {
        m_path = failedPath;  // a file system without hard links
    }
}

void RunLogFile::fail(const QString &folder, const QString &reason)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("The run's log cannot be written in \"%1\": %2.").arg(folder, reason);
}

void RunLogFile::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void RunLogFile::writeTask(int number, int count, const TaskLogRecord &record)
{
    if (!m_file.isOpen())
        return;
    const QByteArray block = QStringLiteral("==== [%1/%2] %3\n").arg(number).arg(count).arg(record.Source).toUtf8()
                             + record.utf8() + '\n';
    if (m_file.write(block) != block.size() || !m_file.flush()) {
        // A log cut off in the middle is not kept (nor reported as the run's log).
        fail(m_folder, m_file.errorString());
        m_file.close();
        QFile::remove(m_path);
        return;
    }
    if (record.Status == QLatin1String("Error"))
        markFailed();
}
