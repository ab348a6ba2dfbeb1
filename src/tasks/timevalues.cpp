#include "tasks/timevalues.h"

#include "shell/strconv.h"

#include <cmath>
#include <limits>

double TimeToSeconds(const QString &text)
{
    const QByteArray t = text.toUtf8();
    const int c1 = t.indexOf(':');
    if (c1 < 0)
        return -1;
    const QByteArray h = t.left(c1);
    const QByteArray r = t.mid(c1 + 1);
    const int c2 = r.indexOf(':');
    if (c2 < 0)
        return -1;
    const QByteArray m = r.left(c2);
    const QByteArray s = r.mid(c2 + 1);
    const auto hv = StrToIntStrict(h);
    const auto mv = StrToIntStrict(m);
    if (!hv || !mv || s.startsWith('.'))
        return -1;
    const auto sv = StrToFloatStrict(s, true);
    if (!sv)
        return -1;
    const long long whole = static_cast<long long>(*hv) * 3600 + static_cast<long long>(*mv) * 60;
    if (whole > std::numeric_limits<int>::max() || whole < std::numeric_limits<int>::min())
        return -1;
    // Only times that can be written again are read ("1e400" seconds, say, are not a time).
    const double x = static_cast<double>(whole) + *sv;
    return std::fabs(x) < TimeRangeSeconds ? x : -1;
}

static QString twoDigits(long long v)
{
    QString digits = QString::number(v < 0 ? -v : v);
    if (digits.size() < 2)
        digits.prepend(QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

QString SecondsToTime(double x)
{
    // NaN fails this too.
    if (!(std::fabs(x) < TimeRangeSeconds))
        return QString();
    long long t = static_cast<long long>(std::trunc(x));
    long long h = t / 3600;
    long long m = (t - 3600 * h) / 60;
    long long s = t - 3600 * h - 60 * m;
    // The tenth is computed in extended precision so that exact halves round as written.
    long double frac = (static_cast<long double>(x) - 3600.0L * h - 60.0L * m - s) * 10.0L;
    long long f = static_cast<long long>(std::nearbyint(frac));
    if (f == 10 || f == -10) {
        // Carry into the seconds: 59.96 is written 00:01:00, not 00:00:59.10.
        t += f / 10;
        f = 0;
        // Just below the range's end the carry can reach it: no text that could not be read.
        if (static_cast<double>(t) <= -TimeRangeSeconds || static_cast<double>(t) >= TimeRangeSeconds)
            return QString();
        h = t / 3600;
        m = (t - 3600 * h) / 60;
        s = t - 3600 * h - 60 * m;
    }
    // A negative fraction with no negative seconds to carry its sign (-0.5, -60.5) puts a
    // "-" before the seconds' zeros: the text must not read back as a positive value.
    const QString seconds = s == 0 && f < 0 ? QStringLiteral("-00") : twoDigits(s);
    QString text = twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + seconds;
    if (f != 0)
        text += QLatin1Char('.') + QString::number(f < 0 ? -f : f);
    return text;
}
