/*
 * Turns the encoder's text output into progress figures: the output time reached, the speed, the
 * source's length, percentages and time-left estimates. ReadProgressSeconds and ReadEncoderSpeed
 * each read one chunk. FileSecondsLeft and FileProgressText build the per-file line, and
 * RunSecondsEstimate and RunClock cover the whole run. SourceLengthScan keeps state across reads
 * until it finds the Duration line or passes 64 KiB.
 */
#include "conversion/runprogress.h"

#include "shell/strconv.h"
#include "tasks/timevalues.h"

#include <algorithm>
#include <cctype>
#include <cmath>

double ReadProgressSeconds(const QByteArray &text, double currentSeconds)
{
    // "time" and the character after it are skipped. A read without "time" carries no
    // progress: ffmpeg prints its stream list in many small reads, and a number in one
    // of them (" (h264 (native)...") is no output time.
    const int at = text.indexOf("time");
    if (at < 0)
        return currentSeconds;
    // at + 5 skips the four letters and one separator, as in "time=00:01:02.50". A value that no
    // space ends within this read is not taken.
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
    // Taking only a larger value keeps the time from going back when a read holds an older or
    // damaged figure. NaN and infinity are refused.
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
    // Example: part 45 of whole 180 gives 25; a raw 12.5 rounds to 12.
    return static_cast<int>(RoundHalfEven(p));
}

void RunClock::tick(int totalPosition)
{
    ++ElapsedSeconds;
    // Example: after 30 ticks at position 25, the run is estimated at 30 / 0.25 = 120 seconds, so
    // 90 remain.
    if (totalPosition != 0)
        RemainingSeconds =
            static_cast<int>(RoundHalfEven(ElapsedSeconds / (totalPosition / 100.0) - ElapsedSeconds));
}

QString RunClock::elapsedText() const { return SecondsToTime(ElapsedSeconds); }
QString RunClock::remainingText() const { return SecondsToTime(RemainingSeconds); }

std::optional<double> ReadEncoderSpeed(const QByteArray &text)
{
    const int at = text.lastIndexOf("speed=");
    if (at < 0)
        return std::nullopt;
    int i = at + 6;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int end = i;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'
                                 || text[end] == 'e' || text[end] == '+' || text[end] == '-'))
        ++end;
    // The number must be followed directly by 'x' within this read; "speed=N/A" fails at once with
    // end == i.
    if (end == i || end >= text.size() || text[end] != 'x')
        return std::nullopt;
    const auto v = StrToFloatStrict(text.mid(i, end - i), true);
    if (!v || !std::isfinite(*v) || *v <= 0)
        return std::nullopt;
    return v;
}

int FileSecondsLeft(double taskSeconds, double doneSeconds, double speed)
{
    if (!(taskSeconds > 0) || !(speed > 0) || !std::isfinite(taskSeconds) || !std::isfinite(speed))
        return -1;
    // Example: 600 seconds long, 150 done, speed 2.5 gives (600 - 150) / 2.5 = 180 seconds. A done
    // time past the length gives 0.
    const double left = std::max(0.0, taskSeconds - std::max(0.0, doneSeconds)) / speed;
    if (!std::isfinite(left) || left > 1e9)
        return -1;
    return static_cast<int>(RoundHalfEven(left));
}

QString FileProgressText(const QString &fileName, int secondsLeft, double speed)
{
    QString text = fileName;
    if (secondsLeft >= 0)
        text += QStringLiteral(" \u2014 ") + SecondsToTime(secondsLeft) + QStringLiteral(" left");
    if (speed > 0)
        text += QStringLiteral(" \u2014 ") + QString::number(speed, 'f', speed < 10 ? 1 : 0) + QChar(0x00D7);
    return text;
}

double RunSecondsEstimate(double knownSeconds, int tasks, int unknownLengths)
{
    const int known = tasks - unknownLengths;
    if (unknownLengths <= 0 || known <= 0)
        return knownSeconds;
    // Example: 3 known tasks totalling 600 seconds and 2 unknown ones give 600 + 2 * 200 = 1000.
    // With no known task, the known sum is returned as is.
    return knownSeconds + unknownLengths * (knownSeconds / known);
}

std::optional<SourceLengthScan::Length> SourceLengthScan::feed(const QByteArray &bytes)
{
    if (m_done)
        return std::nullopt;
    m_scan += bytes;
    // The cap ends the search for output that never prints a Duration line, and it frees the
    // buffer.
    if (m_scan.size() > 65536) {
        m_scan.clear();
        m_done = true;
        return std::nullopt;
    }
    // The encoder's own line: the key begins the line's text. A metadata value that holds
    // it (a title's later line, "   : Duration: 01:00:00.00, ...") is passed over.
    const QByteArray key("Duration: ");
    qsizetype at = -1;
    for (qsizetype found = m_scan.indexOf(key); found >= 0 && at < 0; found = m_scan.indexOf(key, found + 1)) {
        qsizetype before = found;
        while (before > 0 && (m_scan.at(before - 1) == ' ' || m_scan.at(before - 1) == '\t'))
            --before;
        if (before == 0 || m_scan.at(before - 1) == '\n' || m_scan.at(before - 1) == '\r')
            at = found;
    }
    if (at < 0)
        return std::nullopt;
    // Until the comma after the time arrives, the buffer is kept, so a line split across reads is
    // read whole later.
    const qsizetype end = m_scan.indexOf(',', at);
    if (end < 0)
        return std::nullopt;
    const QString text = QString::fromLatin1(m_scan.mid(at + key.size(), end - at - key.size()));
    m_scan.clear();
    m_done = true;  // found, or not a time: the task stays as it is
    const double seconds = TimeToSeconds(text);
    if (seconds < 0)
        return std::nullopt;
    return Length{text, seconds};
}
