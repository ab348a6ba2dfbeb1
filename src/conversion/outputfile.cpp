#include "conversion/outputfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SystemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString RandomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return s;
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
        const QString temp = folder + QLatin1Char('.') + base + QStringLiteral(".orvelle-tmp-") + RandomSuffix() + ext;
        // O_EXCL: never an existing file or link; 0666 less the umask, as a new output gets.
        const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_temp = temp;
            return true;
        }
        if (errno != EEXIST) {
            m_error = QStringLiteral("Cannot create a file in \"%1\": %2").arg(folder, SystemError(errno));
            return false;
        }
    }
    m_error = QStringLiteral("Cannot create a file in \"%1\": no free temporary name").arg(folder);
    return false;
}

bool PendingOutput::commit()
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
    // rename(2) replaces the name atomically; a link at the name is replaced, not followed.
    if (::rename(temp.constData(), QFile::encodeName(m_output).constData()) != 0) {
        m_error = QStringLiteral("Cannot write \"%1\": %2").arg(m_output, SystemError(errno));
        discard();
        return false;
    }
    m_temp.clear();
    return true;
}

void PendingOutput::discard()
{
    if (m_temp.isEmpty())
        return;
    ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
}
