#pragma once
// Time texts ("hh:mm:ss" with optional ".tenths") and seconds.
#include <QString>

// Times are written and read for values below 2^31 seconds in magnitude (about 68 years).
inline constexpr double TimeRangeSeconds = 2147483648.0;

// Seconds of a time text; -1 when the text is not a time (or its value is outside the range).
double TimeToSeconds(const QString &text);

// "hh:mm:ss", each part at least two digits, then "." and the tenth when it is not 0.
// Tenths that round to ten carry into the seconds (59.96 gives 00:01:00). A negative part
// is written with "-" before its digits; a negative fraction of less than a second with
// no negative seconds is written with "-00" seconds (-0.5 gives 00:00:-00.5).
// A value outside the range (or NaN), or one whose tenths would carry it there, gives an
// empty text, which reads as no time.
QString SecondsToTime(double seconds);
