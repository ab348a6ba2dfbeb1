#include "conversion/outputnames.h"

#include "tasks/taskrecord.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

bool IsSameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
    if (fa.canonicalFilePath() == fb.canonicalFilePath())
        return true;
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<FileKey> FileKeyOf(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileKey{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

void PathSet::add(const QString &path)
{
    m_texts.insert(path);
    if (const auto key = FileKeyOf(path))
        m_keys.insert(*key);
}

bool PathSet::contains(const QString &path, const std::optional<FileKey> &key) const
{
    return m_texts.contains(path) || (key && m_keys.contains(*key));
}

namespace {
// Something is at the path: a file, a folder, or a link (also one that leads nowhere).
bool Taken(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
}  // namespace

QString ChooseOutputPath(const QString &outputFolder, const ltvItemData &task, int index, const QString &outputExt,
                         const std::function<bool()> &renameSetting, const QStringList &protectedSources)
{
    PathSet guarded;
    for (const QString &s : protectedSources)
        guarded.add(s);
    return ChooseOutputPath(outputFolder, task, index, outputExt, renameSetting,
                            [&](const QString &path, const std::optional<FileKey> &key) {
                                return guarded.contains(path, key);
                            });
}

QString ChooseOutputPath(const QString &outputFolder, const ltvItemData &task, int index, const QString &outputExt,
                         const std::function<bool()> &renameSetting, const OutputGuard &guard)
{
    const QString folder = AddTrailingBackslash(outputFolder);
    const QString first = folder + task.NewName + outputExt;
    // Two existing paths name one file exactly when their keys are equal, so the key
    // comparison stands for IsSameFile without resolving either path.
    const std::optional<FileKey> sourceKey = FileKeyOf(task.SourceFile);
    const auto isSource = [&](const QString &path) {
        if (path == task.SourceFile)
            return true;
        const std::optional<FileKey> key = FileKeyOf(path);
        if (key && sourceKey && *key == *sourceKey)
            return true;
        return guard && guard(path, key);
    };
    if (!(Taken(first) && renameSetting && renameSetting()) && !isSource(first))
        return first;
    // Renamed: never onto an existing file, so count on until the name is free.
    const QString ext = task.NewExt.isEmpty() ? outputExt : task.NewExt;
    const QString base = folder + task.NewName + QLatin1Char('_') + QString::number(index + 1);
    QString path = base + ext;
    for (int n = 2; Taken(path) || isSource(path); ++n)
        path = base + QLatin1Char('_') + QString::number(n) + ext;
    return path;
}
