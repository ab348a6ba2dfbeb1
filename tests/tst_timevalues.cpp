// Time texts and seconds, both ways.
#include "tasks/timevalues.h"

#include <QtTest>
#include <limits>

// Checks TimeToSeconds and SecondsToTime against tables, with each data function feeding its test
// through QFETCH. Reading returns -1 for a text it rejects. Writing rounds to tenths and gives an
// empty text once the magnitude reaches 2^31 seconds. The last two tests join both ways: an empty
// text must read back as -1, and a written time must read back within half a tenth.
class TestTimeValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timeToSeconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds");
        // Fields may pass 59 ("00:90:00" is 5400) and rows expecting -1 are rejections;
        // "596523:14:07" is 596523*3600 + 14*60 + 7 = 2147483647, the largest accepted, while
        // "596524:00:00" overshoots it.
        const QList<QPair<const char *, double>> cases = {
            {"00:01:23.45", 83.45}, {"1:2:3", 3723},   {"00:90:00", 5400}, {"00:00:75", 75},
            {"-1:00:00", -3600},    {"00:00:5.", 5},   {"00:00:00.0", 0},  {"$1:00:00", 3600},
            {"", -1},               {"00:01", -1},     {"01:02:03:04", -1}, {"00:00:.5", -1},
            {"aa:00:00", -1},       {"00:00:1,5", -1}, {"00:00:5 xy", -1}, {"00:00:5 ", 5},
            {"596524:00:00", -1},   {"00:00:1e1", 10},
            // Only what can be written again: below 2^31 seconds in magnitude.
            {"00:00:1e400", -1}, {"00:00:-1e400", -1}, {"00:00:2147483648", -1}, {"00:00:-2147483648", -1},
            {"596523:14:07", 2147483647}, {"00:00:2147483647.5", 2147483647.5}, {"-596523:00:-1e9", -1},
        };
        for (const auto &c : cases)
            QTest::newRow(c.first) << QString::fromLatin1(c.first) << c.second;
    }
    void timeToSeconds()
    {
        QFETCH(QString, text);
        QFETCH(double, seconds);
        QCOMPARE(TimeToSeconds(text), seconds);
    }

    void secondsToTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Tenths are rounded and a zero tenth is dropped: 83.45 gives "00:01:23.5", and 59.96
        // rounds to 60.0, carrying into the minute as "00:01:00"; a negative value signs each
        // nonzero field, so -60.5 is "00:-01:-00.5".
        const QList<QPair<double, const char *>> cases = {
            {0, "00:00:00"},       {83.45, "00:01:23.5"}, {3600, "01:00:00"}, {360000, "100:00:00"},
            {10.25, "00:00:10.2"}, {5.04, "00:00:05"},    {-1, "00:00:-01"},  {59.96, "00:01:00"},
            {3599.97, "01:00:00"}, {0.96, "00:00:01"},    {80, "00:01:20"},
            // A negative fraction keeps its sign, also when the seconds are zero.
            {-0.5, "00:00:-00.5"}, {-60.5, "00:-01:-00.5"}, {-1.5, "00:00:-01.5"}, {-0.96, "00:00:-01"},
            {-3600.2, "-01:00:-00.2"}, {-0.04, "00:00:00"},
            {2147483647.4, "596523:14:07.4"}, {-2147483647.4, "-596523:-14:-07.4"},
        };
        for (const auto &c : cases)
            QTest::newRow(c.second) << c.first << QString::fromLatin1(c.second);
    }
    void secondsToTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(SecondsToTime(seconds), text);
    }

    // Outside the range there is no text (which reads as no time), never undefined arithmetic.
    void secondsOutsideTheRange_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::newRow("2^31") << 2147483648.0;
        QTest::newRow("-2^31") << -2147483648.0;
        QTest::newRow("int64 min") << -9223372036854775808.0;
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        // 2147483647.97 rounds to 2147483648.0 in tenths, which reaches 2^31, so it has no text.
        QTest::newRow("tenths carrying to 2^31") << 2147483647.97;
        QTest::newRow("tenths carrying to -2^31") << -2147483647.97;
    }
    void secondsOutsideTheRange()
    {
        QFETCH(double, seconds);
        QCOMPARE(SecondsToTime(seconds), QString());
        QCOMPARE(TimeToSeconds(SecondsToTime(seconds)), -1.0);
    }

    void roundTripKeepsTenths()
    {
        // A time written and read back gives the same seconds to a tenth, negative ones too.
        for (int i = -20000; i < 20000; ++i) {
            // The steps of 0.37 over about ±7400 seconds hit every tenth digit and both signs; the
            // 0.05 allowance is half a tenth of rounding, plus 1e-9 for floating-point error.
            const double x = i * 0.37;
            QVERIFY2(qAbs(TimeToSeconds(SecondsToTime(x)) - x) <= 0.05 + 1e-9, qPrintable(SecondsToTime(x)));
        }
    }
};

QTEST_GUILESS_MAIN(TestTimeValues)
#include "tst_timevalues.moc"
