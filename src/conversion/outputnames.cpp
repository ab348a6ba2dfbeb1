#include "conversion/outputnames.h"

#include "tasks/taskrecord.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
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

QString ChooseOutputPath(const QString &outputFolder, const ltvItemData &task, int index, const QString &outputExt,
                         const std::function<bool()> &renameSetting, const QStringList &protectedSources)
{
    const QString folder = AddTrailingBackslash(outputFolder);
    const QString first = folder + task.NewName + outputExt;
    const auto isSource = [&](const QString &path) {
        if (IsSameFile(path, task.SourceFile))
            return true;
        return std::any_of(protectedSources.begin(), protectedSources.end(),
                           [&](const QString &s) { return IsSameFile(path, s); });
    };
    const bool taken = QFileInfo::exists(first) || QFileInfo(first).isSymLink();
    if (!(taken && renameSetting && renameSetting()) && !isSource(first))
        return first;
    // Renamed: never onto an existing file, so count on until the name is free.
    const QString ext = task.NewExt.isEmpty() ? outputExt : task.NewExt;
    const QString base = folder + task.NewName + QLatin1Char('_') + QString::number(index + 1);
    QString path = base + ext;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink() || isSource(path); ++n)
        path = base + QLatin1Char('_') + QString::number(n) + ext;
    return path;
}
