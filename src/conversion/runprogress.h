#pragma once
// Progress of a run: the output time read from the encoder's progress text, percentages,
// and the run clock with its estimate of the time left.
#include <QByteArray>
#include <QString>
#include <optional>

// The output time in one read of the encoder's progress text: the characters after
// "time" and one more up to the first space, read as a decimal number or, when they hold
// ":", as a time text. The result is that value when it exceeds currentSeconds,
// otherwise currentSeconds (also when the read holds no "time").
double ReadProgressSeconds(const QByteArray &text, double currentSeconds);

// part / whole as a percentage rounded half to even and held to 0..100; previous when
// whole is 0.
int ProgressPercent(double part, double whole, int previous);

// The encoder's speed in the text of one read: the number after the last "speed="
// ("speed=2.3x", "speed= 2.3x"); nothing when absent, "N/A" or not above 0.
std::optional<double> ReadEncoderSpeed(const QByteArray &text);

// Wall-clock seconds left for a task: the media seconds still to convert divided by the
// speed, rounded; -1 when the length or the speed is unknown.
int FileSecondsLeft(double taskSeconds, double doneSeconds, double speed);

// The current file as the progress shows it: "clip.mp4 — 00:00:42 left — 2.3×"; the
// parts not known (secondsLeft < 0, speed <= 0) are left out.
QString FileProgressText(const QString &fileName, int secondsLeft, double speed);

// The seconds of a whole run: the known tasks' seconds, and the tasks whose length is
// not known yet counted as long as the known ones on average.
double RunSecondsEstimate(double knownSeconds, int tasks, int unknownLengths);

// The source's length as the encoder prints it before it converts ("Duration:
// 00:01:23.45, start: ..."), for a task added without a probe. Fed the encoder's first
// output read by read; gives up after 64 KiB.
class SourceLengthScan
{
public:
    struct Length
    {
        QString Text;  // "00:01:23.45"
        double Seconds = 0;
    };
    // The length, once, when this read completes it; nothing before and after, and
    // nothing when the text found is not a time.
    std::optional<Length> feed(const QByteArray &bytes);

private:
    QByteArray m_scan;
    bool m_done = false;
};

// The run clock: counts the clock's ticks and estimates the seconds left from the total
// progress position (0..100).
class RunClock
{
public:
    int ElapsedSeconds = 0;
    int RemainingSeconds = 0;

    void reset() { ElapsedSeconds = RemainingSeconds = 0; }
    // One tick: one more second elapsed; with a position above 0 the estimate is renewed,
    // at 0 it keeps its value.
    void tick(int totalPosition);
    QString elapsedText() const;    // SecondsToTime(ElapsedSeconds)
    QString remainingText() const;  // SecondsToTime(RemainingSeconds)
};
