#include "conversion/runprogress.h"

#include "shell/strconv.h"
#include "tasks/timevalues.h"

#include <cmath>

double ReadProgressSeconds(const QByteArray &text, double currentSeconds)
{
    // "time" and the character after it are skipped. A read without "time" carries no
    // progress: ffmpeg prints its stream list in many small reads, and a number in one
    // of them (" (h264 (native)...") is no output time.
    const int at = text.indexOf("time");
    if (at < 0)
        return currentSeconds;
    QByteArray v = text.mid(at + 5);
    const int space = v.indexOf(' ');
    v = space < 0 ? QByteArray() : v.left(space);
    if (v.isEmpty())
        return currentSeconds;
    double x = -1;
    if (v.contains(':')) {
        // ffmpeg prints the time reached as hours:minutes:seconds.
        x = TimeToSeconds(QString::fromLatin1(v));
        if (x < 0)
            return currentSeconds;
    } else {
        const auto number = StrToFloatStrict(v, true);
        if (!number)
            return currentSeconds;
        x = *number;
    }
    return std::isfinite(x) && x > currentSeconds ? x : currentSeconds;
}

int ProgressPercent(double part, double whole, int previous)
{
    if (whole == 0)
        return previous;
    const double p = part / whole * 100;
    if (std::isnan(p) || p <= 0)
        return 0;
    if (p >= 100)
        return 100;
    return static_cast<int>(RoundHalfEven(p));
}

void RunClock::tick(int totalPosition)
{
    ++ElapsedSeconds;
    if (totalPosition != 0)
        RemainingSeconds =
            static_cast<int>(RoundHalfEven(ElapsedSeconds / (totalPosition / 100.0) - ElapsedSeconds));
}

QString RunClock::elapsedText() const { return SecondsToTime(ElapsedSeconds); }
QString RunClock::remainingText() const { return SecondsToTime(RemainingSeconds); }
