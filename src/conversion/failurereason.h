#pragma once
// Why a task failed, read from the encoder's output, and the speed and time left of the
// task being converted, read from its progress lines.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The reason of a failed task: the encoder's last error line. Blank lines, progress
// lines ("frame=", "size=", "key=value" progress reports) and ffmpeg's generic closing
// lines ("Conversion failed!", "Error splitting the argument list: ...", "Exiting
// normally...", the "video:...kB audio:..." summary) are passed over. A component tag
// ("[mov,mp4 @ 0x55...] ") is left out. When that line names a file with a general
// message ("clip.mp4: Invalid data found when processing input") and the line before it
// comes from a component, that component's message follows in brackets:
// "clip.mp4: Invalid data found when processing input (moov atom not found)".
// A line that begins with inputPath and ": " loses that beginning (the task names its
// file already): "Invalid data found when processing input (moov atom not found)".
// Empty when the output holds no such line.
QString FailureReason(const QString &output, const QString &inputPath = QString());

// The encoder's speed in the text of one read: the number after the last "speed="
// ("speed=2.3x", "speed= 2.3x"); nothing when absent, "N/A" or not above 0.
std::optional<double> ReadEncoderSpeed(const QByteArray &text);

// Wall-clock seconds left for a task: the media seconds still to convert divided by the
// speed, rounded; -1 when the length or the speed is unknown.
int FileSecondsLeft(double taskSeconds, double doneSeconds, double speed);

// The current file as the progress shows it: "clip.mp4 — 00:00:42 left — 2.3×"; the
// parts not known (secondsLeft < 0, speed <= 0) are left out.
QString FileProgressText(const QString &fileName, int secondsLeft, double speed);

// The failed tasks as the end of a run lists them: "name: reason" per line for the
// first max tasks (just "name" when there is no reason), then "and N more".
struct FailedTask
{
    QString Name;
    QString Reason;
};
QString FailedTasksText(const QList<FailedTask> &failed, int max = 10);
