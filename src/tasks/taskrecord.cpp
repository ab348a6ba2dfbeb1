/*
 * Text helpers for paths and extensions, which split only at "/" and at the last ".", and the
 * number of seconds a task converts.
 */
#include "tasks/taskrecord.h"

#include <algorithm>

QString AddTrailingBackslash(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString StripExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // For example, "clip.tar.gz" gives "clip.tar" and ".mp4" gives "".
    return dot < 0 ? name : name.left(dot);
}

QString ExtractFileName(const QString &path)
{
    // With no "/", lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileExt(const QString &path)
{
    // The name is split off first, so a dot in a folder name ("/a.b/file") does not count and the
    // extension is empty.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString LowerAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    return out;
}

bool HasSupportedExt(const QString &path, const QStringList &exts)
{
    // The list's entries must already be in lower case and include the dot to match, for example
    // ".avi".
    const QString ext = LowerAscii(ExtractFileExt(path));
    for (const QString &e : exts) {
        if (ext == e)
            return true;
    }
    return false;
}

double SecondsToConvert(const ltvItemData &task)
{
    // The cut length stands when it is unknown, when the file's end is unknown, or when the end
    // time lies within the file. For example, file end 60, start 50 and end 70 gives 10 instead of
    // 20.
    if (task.ClipLengthSecs < 0 || task.FullEndSecs <= 0 || task.EndSecs <= task.FullEndSecs)
        return task.ClipLengthSecs;
    return std::max(0.0, task.FullEndSecs - std::max(0.0, task.StartSecs));
}
