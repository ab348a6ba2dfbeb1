#include "conversion/outputnames.h"

#include "tasks/taskrecord.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

bool FileNameTooLong(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return QFile::encodeName(path.mid(slash + 1)).size() > MostNameBytes;
}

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

void PathSet::add(const QString &path) { add(path, FileKeyOf(path)); }

void PathSet::add(const QString &path, const std::optional<FileKey> &key)
{
    m_texts.insert(path);
    if (key)
        m_keys.insert(*key);
}

bool PathSet::contains(const QString &path, const std::optional<FileKey> &key) const
{
    return m_texts.contains(path) || (key && m_keys.contains(*key));
}

namespace {
// What is at a path: anything (a file, a folder, a link, also one that leads nowhere), and
// the key of the file it names. One lstat; a second call only for a link.
struct PathState
{
    bool taken = false;
    std::optional<FileKey> key;
};

PathState StateOf(const QString &path)
{
    PathState state;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return state;
    state.taken = true;
    if (S_ISLNK(st.st_mode))
        state.key = FileKeyOf(path);
    else
        state.key = FileKey{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    return state;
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
                         const std::function<bool()> &renameSetting, const OutputGuard &guard,
                         std::optional<FileKey> *outputKey)
{
    const QString folder = AddTrailingBackslash(outputFolder);
    const QString first = folder + task.NewName + outputExt;
    // Two existing paths name one file exactly when their keys are equal, so the key
    // comparison stands for IsSameFile without resolving either path. The source is
    // looked at only when a candidate exists.
    std::optional<std::optional<FileKey>> sourceKey;
    PathState state;
    const auto isSource = [&](const QString &path) {
        if (path == task.SourceFile)
            return true;
        if (state.key) {
            if (!sourceKey)
                sourceKey = FileKeyOf(task.SourceFile);
            if (*sourceKey && **sourceKey == *state.key)
                return true;
        }
        return guard && guard(path, state.key);
    };
    const auto give = [&](const QString &path) {
        if (outputKey)
            *outputKey = state.key;
        return path;
    };
    state = StateOf(first);
    const bool renaming = renameSetting && renameSetting();
    if (!(state.taken && renaming) && !isSource(first))
        return give(first);
    // The name with the task's number. When renaming, never onto an existing file: count
    // on until the name is free. When overwriting (the first name is the run's own or a
    // source), a file left there by an earlier run is replaced, so that running the same
    // list again replaces the same files.
    const QString ext = task.NewExt.isEmpty() ? outputExt : task.NewExt;
    const QString base = folder + task.NewName + QLatin1Char('_') + QString::number(index + 1);
    QString path = base + ext;
    for (int n = 2;; ++n) {
        state = StateOf(path);
        if ((!state.taken || !renaming) && !isSource(path))
            return give(path);
        path = base + QLatin1Char('_') + QString::number(n) + ext;
    }
}
