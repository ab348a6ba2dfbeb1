/*
 * Builds fixtures for the run tests. Clips are made with ffmpeg and their durations read back with
 * ffprobe. Task rows are written straight into a TaskList, and scripts and broken copies are
 * written to disk. makeRunClip pairs each clip with probeDurationText, so a task's Duration text
 * comes from the probe, not from the seconds requested.
 */
#include "runhelpers.h"

#include "tasks/timevalues.h"
#include "testutil.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace RunHelpers {

QString probeDurationText(const QString &file)
{
    const double secs = TestUtil::probeEntry(file, QStringLiteral("format"), QStringLiteral("duration")).toDouble();
    // Rounds to hundredths first, then splits the count. For example, 3725.5 s gives 372550, which
    // becomes 01:02:05.50.
    const long long cs = std::llround(secs * 100);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(cs / 360000, 2, 10, QLatin1Char('0'))
        .arg(cs / 6000 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
}

int addTask(TaskList &tasks, const QString &source, const QString &duration, const QString &newExt)
{
    ltvItemData r;
    r.SourceFile = source;
    r.Duration = duration;
    r.FrameSize = QStringLiteral(" 160x120");
    r.Status = QStringLiteral("OK");
    r.NewName = StripExtension(QFileInfo(source).fileName());
    r.NewExt = newExt;
    r.FullStart = r.StartTime = QStringLiteral("00:00:00.0");
    // A new task's cut covers the whole clip, so its end and its length both equal the duration.
    r.FullEnd = r.EndTime = r.ClipLength = duration;
    const int row = tasks.appendRow(source);
    tasks.WriteTaskRow(row, ColAll, r);
    return row;
}

void setCut(TaskList &tasks, int row, const QString &start, const QString &clipLength)
{
    ltvItemData r;
    tasks.ReadTaskRow(row, ColAll, r);
    r.StartTime = start;
    r.ClipLength = clipLength;
    // The end is recomputed as a time text. For example, 00:00:01.0 plus 00:00:02.5 gives 3.5 s,
    // written 00:00:03.5.
    r.EndTime = SecondsToTime(TimeToSeconds(start) + TimeToSeconds(clipLength));
    tasks.WriteTaskRow(row, ColAll, r);
}

QStringList statuses(const TaskList &tasks)
{
    QStringList s;
    for (int i = 0; i < tasks.count(); ++i)
        s.append(tasks.cell(i, 2));
    return s;
}

QString fakeEncoderPath() { return QStringLiteral(ORVELLE_TESTS_BIN) + QStringLiteral("fakeencoder"); }

QString writeScript(const QString &path, const QByteArray &body)
{
    TestUtil::writeFile(path, body);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

bool makeRunClip(const QTemporaryDir &folder, const QString &name, double seconds, QString &path,
                 QString &durationText, const QStringList &outputOptions)
{
    path = folder.filePath(name);
    if (!TestUtil::makeClip(path, seconds, outputOptions))
        return false;
    durationText = probeDurationText(path);
    return true;
}

QString writeBrokenCopy(const QString &clip, const QString &to)
{
    // Keeps at most the first 3000 bytes, so a clip smaller than that is copied whole.
    return TestUtil::writeFile(to, TestUtil::readFile(clip).left(3000));
}
}  // namespace RunHelpers
