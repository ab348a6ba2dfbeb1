#pragma once
// Progress of a run: the output time read from the encoder's progress text, percentages,
// and the run clock with its estimate of the time left.
#include <QByteArray>
#include <QString>

// The output time in one read of the encoder's progress text: the characters after
// "time" and one more up to the first space, read as a decimal number or, when they hold
// ":", as a time text. The result is that value when it exceeds currentSeconds,
// otherwise currentSeconds (also when the read holds no "time").
double ReadProgressSeconds(const QByteArray &text, double currentSeconds);

// part / whole as a percentage rounded half to even and held to 0..100; previous when
// whole is 0.
int ProgressPercent(double part, double whole, int previous);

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
