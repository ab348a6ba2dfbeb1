// The batch run without a window: its pieces, and whole runs with real ffmpeg and with
// the fake encoder where the exact output text matters.
#include "conversion/batchrun.h"
#include "conversion/encoderargs.h"
#include "tasks/taskops.h"
#include "runhelpers.h"
#include "testutil.h"

#include <QtTest>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <unistd.h>

using RunHelpers::addTask;
using RunHelpers::statuses;

Q_DECLARE_METATYPE(BatchRun::Outcome)

namespace {
// A pair of percents as progressChanged delivers them: the current task's bar first, then the
// whole run's bar. Equality lets tests compare whole recorded sequences with one QCOMPARE.
struct Progress
{
    // The lambdas store progressChanged(c, t) as {c, t}, so current is the first argument and
    // total the second.
    int current, total;
    bool operator==(const Progress &o) const { return current == o.current && total == o.total; }
};
}  // namespace
QT_BEGIN_NAMESPACE
namespace QTest {
// QTest calls this to print a Progress when a comparison fails, so {25, 12} shows as "25/12".
// QTest deletes the returned buffer, which is why it comes from qstrdup.
template <> char *toString(const Progress &p) { return qstrdup(QByteArray::number(p.current) + '/' + QByteArray::number(p.total)); }
}  // namespace QTest
QT_END_NAMESPACE

class TestBatchRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_clips;
    QString m_clip3, m_clip2;  // 3 s and 2 s clips
    // Duration texts reported by the clip helper for the two clips. They are handed to addTask as
    // each task's known length.
    QString m_duration3, m_duration2;

    // Builds the smallest usable run configuration: the encoder path, the output folder, ".mp4" as
    // the run's output extension and the profile options text. Every other field keeps
    // BatchRunConfig's default. Tests that need more, such as a pause between reads or stream
    // planning, change the returned copy.
    static BatchRunConfig config(const QString &encoder, const QString &folder, const QString &options = QString())
    {
        BatchRunConfig c;
        c.EncoderPath = encoder;
        c.OutputFolder = folder;
        // plannedRun overrides this with ".mp3" after the call.
        c.OutputExt = QStringLiteral(".mp4");
        c.RunOptions = options;
        return c;
    }

    // Runs to the end; returns the runFinished arguments.
    static QList<QVariant> runToEnd(BatchRun &run, const BatchRunConfig &c)
    {
        QSignalSpy finished(&run, &BatchRun::runFinished);
        // The spy exists before start() is called, so no emission of runFinished after the start
        // can slip past it.
        if (!run.start(c))
            return {};
        // Two minutes leaves room for the runs with the real encoder. A timeout also yields the
        // empty list.
        if (!finished.wait(120000))
            return {};
        // These are the arguments of the first emission, read by the tests as value(0) for the
        // outcome, value(1) for the number of failed tasks and value(2) for the number of tasks.
        return finished.first();
    }

    // Writes a source file whose text is no video and adds a task for it. Only encoders that
    // ignore their input, the fake one or the describing script, can complete such a task. It
    // returns the path so tests can ask the run about that source.
    static QString fakeTask(TaskList &tasks, const QString &dir, const QString &name, const QString &duration)
    {
        const QString src = TestUtil::writeFile(dir + QLatin1Char('/') + name, "not looked at");
        // An empty duration adds the task without a known length, as lengthFromEncoder needs.
        addTask(tasks, src, duration, QStringLiteral(".mp4"));
        return src;
    }

    // True only when ffmpeg decodes the whole file into the null muxer, exits with 0 and prints
    // nothing at error level. A truncated or mislabelled output fails at least one of those.
    static bool decodes(const QString &file)
    {
        int code = -1;
        const QString out = TestUtil::run(QStringLiteral(ORVELLE_FFMPEG),
                                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                           QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                          &code);
        // trimmed() keeps a lone newline from counting as an error message.
        return code == 0 && out.trimmed().isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // This run-time registration pairs with the Q_DECLARE_METATYPE above, so spies on
        // runFinished can store the outcome enum.
        qRegisterMetaType<BatchRun::Outcome>();
        // A 3 s MP4 clip made with the helper's default codecs.
        QVERIFY(RunHelpers::makeRunClip(m_clips, QStringLiteral("three.mp4"), 3, m_clip3, m_duration3));
        // A 2 s AVI with MPEG-4 video and MP3 audio gives the real runs a second container and
        // codec pair.
        QVERIFY(RunHelpers::makeRunClip(m_clips, QStringLiteral("two.avi"), 2, m_clip2, m_duration2,
                                        {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                                         QStringLiteral("mp3")}));
        // Later checks rely on the 3 s clip's length text. A probe a little under three seconds,
        // such as 00:00:02.96, is accepted too.
        QVERIFY(m_duration3.startsWith(QLatin1String("00:00:03")) || m_duration3.startsWith(QLatin1String("00:00:02.9")));
    }

    // ---- pieces

    void progressParse_data()
    {
        // text is one read of encoder output. before is the progress already reached, in seconds.
        // after is what ReadProgressSeconds must return.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        // Plain seconds after "time=" and before a space: 50 s from nothing.
        QTest::newRow("seconds") << QByteArray("frame=5 time=50.00 bitrate=1") << 0.0 << 50.0;
        // Progress never goes back: 40 after 50 keeps 50.
        QTest::newRow("lower time ignored") << QByteArray("time=40.00 ") << 50.0 << 50.0;
        QTest::newRow("equal time") << QByteArray("time=50.00 ") << 50.0 << 50.0;
        QTest::newRow("ffmpeg 5 time text") << QByteArray("size=1kB time=00:00:50.00 bitrate=2") << 0.0 << 50.0;
        // The clock form sums hours, minutes and seconds: 1 × 3600 + 1 × 60 + 2.5 = 3662.5.
        QTest::newRow("hours and minutes") << QByteArray("time=01:01:02.50 x") << 10.0 << 3662.5;
        QTest::newRow("leading dot") << QByteArray("time=.5 ") << 0.0 << 0.5;
        // The character right after "time" is skipped whatever it is, so "timeX12.0 " still reads
        // 12.
        QTest::newRow("any character after time") << QByteArray("timeX12.0 ") << 0.0 << 12.0;
        // A number without the "time" key yields nothing.
        QTest::newRow("no time: no progress") << QByteArray("abcd12.5 efg") << 0.0 << 0.0;
        QTest::newRow("stream list chunk") << QByteArray(" (h264 (native) -> h264 (libx264))\n") << 0.0 << 0.0;
        QTest::newRow("no time, no number") << QByteArray("no progress here") << 3.0 << 3.0;
        // "N/A" is no number, so the earlier 3 s stays.
        QTest::newRow("N/A") << QByteArray("time=N/A bitrate=N/A") << 3.0 << 3.0;
        // The value must be followed by a space. One at the very end of the read gives nothing.
        QTest::newRow("no space after the value") << QByteArray("time=12.5") << 0.0 << 0.0;
        // A comma as decimal mark is not read as a number.
        QTest::newRow("comma") << QByteArray("time=1,5 ") << 0.0 << 0.0;
        QTest::newRow("bad time text") << QByteArray("time=00:aa:01 ") << 0.0 << 0.0;
        // A negative value is refused, so before 0 stays 0.
        QTest::newRow("negative time") << QByteArray("time=-577014:32:22.77 ") << 0.0 << 0.0;
        // Newer encoders: no time before the first frame, sizes in KiB, the time taken after
        // the speed.
        QTest::newRow("ffmpeg 6.1 before the first frame")
            << QByteArray("frame=    0 fps=0.0 q=0.0 size=       0KiB time=N/A bitrate=N/A speed=N/A    \r") << 2.0 << 2.0;
        // KiB sizes change nothing: the "time=" field is still followed by a space, giving 3.96 s.
        QTest::newRow("ffmpeg 6.1 KiB")
            << QByteArray("frame=  100 fps= 50 q=29.0 size=     256KiB time=00:00:03.96 bitrate= 529.5kbits/s speed=1.98x    \r")
            << 2.0 << 3.96;
        // Before the first frame, time=N/A keeps the earlier 1 s, even with an elapsed field
        // present.
        QTest::newRow("ffmpeg 7.1 before the first frame")
            << QByteArray("frame=    0 fps=0.0 q=0.0 size=       0KiB time=N/A bitrate=N/A speed=N/A elapsed=0:00:00.50    \r")
            << 1.0 << 1.0;
        // The elapsed field after the speed has the clock form but no "time" key, so 3.96 s wins
        // over it.
        QTest::newRow("ffmpeg 7.1 elapsed after speed")
            << QByteArray("frame=  100 fps= 50 q=29.0 size=     256KiB time=00:00:03.96 bitrate= 529.5kbits/s speed=1.98x "
                          "elapsed=0:00:02.00    \r")
            << 2.0 << 3.96;
        // A read holding only the elapsed field leaves progress at 3 s.
        QTest::newRow("ffmpeg 7.1 elapsed alone in a read") << QByteArray("elapsed=0:00:02.00    \r") << 3.0 << 3.0;
        // In the closing read, the summary line before it does not hide the final time: 9.96 s.
        QTest::newRow("ffmpeg 7.1 last line")
            << QByteArray("[out#0/mp4 @ 0x55d0c0a4c2c0] video:200KiB audio:50KiB subtitle:0KiB other streams:0KiB "
                          "global headers:0KiB muxing overhead: 1.213%\nframe=  250 fps=120 q=-1.0 Lsize=     256KiB "
                          "time=00:00:09.96 bitrate= 210.6kbits/s speed=4.8x elapsed=0:00:02.07    \n")
            << 3.96 << 9.96;
        // Only the first time in a read counts: 1 s, not the 2 s that follows it.
        QTest::newRow("first time counts")
            << QByteArray("frame=1 time=00:00:01.00 x\rframe=2 time=00:00:02.00 x\r") << 0.0 << 1.0;
    }
    void progressParse()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, before);
        QFETCH(double, after);
        // The read and the seconds reached so far go in; the new seconds come out.
        QCOMPARE(ReadProgressSeconds(text, before), after);
    }

    void percent_data()
    {
        QTest::addColumn<double>("part");
        QTest::addColumn<double>("whole");
        QTest::addColumn<int>("expected");
        // 50 of 200 is 25%.
        QTest::newRow("25%") << 50.0 << 200.0 << 25;
        // 1/8 is 12.5% and rounds to the even 12.
        QTest::newRow("half to even, down") << 1.0 << 8.0 << 12;
        // 3/8 is 37.5% and rounds to the even 38.
        QTest::newRow("half to even, up") << 3.0 << 8.0 << 38;
        // A part beyond the whole is held at 100.
        QTest::newRow("held at 100") << 250.0 << 200.0 << 100;
        // A negative whole gives a negative share, which is held at 0.
        QTest::newRow("held at 0") << 5.0 << -1.0 << 0;
        // A zero whole returns the previous percent passed in, here 7.
        QTest::newRow("no whole: previous kept") << 5.0 << 0.0 << 7;
    }
    void percent()
    {
        QFETCH(double, part);
        QFETCH(double, whole);
        QFETCH(int, expected);
        // The third argument, 7, is the percent shown before. Of these rows, only the zero whole
        // returns it.
        QCOMPARE(ProgressPercent(part, whole, 7), expected);
    }

    // The cut as the editor shows it: a start goes before "-i" (the encoder seeks in the
    // source), an end becomes "-t" with its tenth; a rename alone cuts nothing.
    void commandLine_data()
    {
        // duration is the probed length. start and clip are the cut's start time and its length.
        // options is the profile text. text and args are the two forms of one command line.
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("args");
        const QString a = QStringLiteral("/in/a.avi"), o = QStringLiteral("/out/a.mp4");
        const QString d = QStringLiteral("00:00:30.00");
        // With no cut, the command is "-y", "-i" with the quoted source, the options, then the
        // quoted output. The text form begins with a blank.
        QTest::newRow("no cut") << d << "00:00:00.0" << "00:00:30.00" << " -vcodec mpeg4" << a << o
                                << R"( -y -i "/in/a.avi" -vcodec mpeg4 "/out/a.mp4")"
                                << QStringList{"-y", "-i", a, "-vcodec", "mpeg4", o};
        // Empty options add nothing between source and output.
        QTest::newRow("empty options") << d << "00:00:00.0" << "00:00:30.00" << "" << a << o
                                       << R"( -y -i "/in/a.avi" "/out/a.mp4")" << QStringList{"-y", "-i", a, o};
        // A cut within the first 10 s is decoded from the file's start (a seek would land on
        // the picture's first key frame and lose the sound before a late picture); a later
        // one seeks to 10 s before it and drops those.
        QTest::newRow("start and 20.5 s") << d << "00:00:10" << "00:00:20.5" << "" << a << o
                                          << R"( -y -i "/in/a.avi" -ss 00:00:10 -t 20.5 "/out/a.mp4")"
                                          << QStringList{"-y", "-i", a, "-ss", "00:00:10", "-t", "20.5", o};
        // 25.5 s is past the 10 s lead. The input seek goes to 25.5 − 10 = 15.5 s, and the
        // output's "-ss 10" drops the decoded lead. The length stays "-t 20".
        QTest::newRow("start past the lead: seek, then drop 10 s")
            << "00:01:00.00" << "00:00:25.5" << "00:00:20" << "" << a << o
            << R"( -y -ss 00:00:15.5 -i "/in/a.avi" -ss 10 -t 20 "/out/a.mp4")"
            << QStringList{"-y", "-ss", "00:00:15.5", "-i", a, "-ss", "10", "-t", "20", o};
        // A seek into the file's first second gains nothing (and garbles some AVI files).
        QTest::newRow("within a second past the lead: decoded from the start")
            << d << "00:00:10.9" << "00:00:05" << "" << a << o << R"( -y -i "/in/a.avi" -ss 00:00:10.9 -t 5 "/out/a.mp4")"
            << QStringList{"-y", "-i", a, "-ss", "00:00:10.9", "-t", "5", o};
        // 11 s is a full second past the lead, so the input seek goes to 11 − 10 = 1 s.
        QTest::newRow("a second past the lead") << d << "00:00:11" << "00:00:05" << "" << a << o
                                                << R"( -y -ss 00:00:01 -i "/in/a.avi" -ss 10 -t 5 "/out/a.mp4")"
                                                << QStringList{"-y", "-ss", "00:00:01", "-i", a, "-ss", "10", "-t", "5", o};
        // A length alone gives "-t" with no seek.
        QTest::newRow("21.5 s") << d << "00:00:00.0" << "00:00:21.5" << "" << a << o
                                << R"( -y -i "/in/a.avi" -t 21.5 "/out/a.mp4")"
                                << QStringList{"-y", "-i", a, "-t", "21.5", o};
        // The cut's "-t" follows the profile's "-an", because cut.output is appended after the
        // options.
        QTest::newRow("20.4 s after the profile") << d << "00:00:00.0" << "00:00:20.4" << " -an" << a << o
                                << R"( -y -i "/in/a.avi" -an -t 20.4 "/out/a.mp4")"
                                << QStringList{"-y", "-i", a, "-an", "-t", "20.4", o};
        // A start within the lead is an output seek. "-t" carries the length 6.5, not the end 8.5.
        QTest::newRow("2 to 8.5") << d << "00:00:02" << "00:00:06.5" << "" << a << o
                                  << R"( -y -i "/in/a.avi" -ss 00:00:02 -t 6.5 "/out/a.mp4")"
                                  << QStringList{"-y", "-i", a, "-ss", "00:00:02", "-t", "6.5", o};
        // 10 + 20 reaches the 30 s end, so no "-t" is written and the output runs to the file's
        // end.
        QTest::newRow("start only: on to the end") << d << "00:00:10" << "00:00:20" << "" << a << o
                                                  << R"( -y -i "/in/a.avi" -ss 00:00:10 "/out/a.mp4")"
                                                  << QStringList{"-y", "-i", a, "-ss", "00:00:10", o};
        // The editor writes the probed 11.26 s back as 11.3: still the whole file.
        QTest::newRow("rename only, end in hundredths") << "00:00:11.26" << "00:00:00.0" << "00:00:11.3" << "" << a
                                                        << o << R"( -y -i "/in/a.avi" "/out/a.mp4")"
                                                        << QStringList{"-y", "-i", a, o};
        // 11.2 is below 11.26 rounded to the tenth (11.3), so it is a real cut and gets "-t".
        QTest::newRow("end a tenth short of the file") << "00:00:11.26" << "00:00:00.0" << "00:00:11.2" << "" << a
                                                       << o << R"( -y -i "/in/a.avi" -t 11.2 "/out/a.mp4")"
                                                       << QStringList{"-y", "-i", a, "-t", "11.2", o};
        // Options split at blanks outside quotes. A quoted stretch loses its quotes but keeps its
        // double blank, and "" becomes one empty argument. The text form keeps the options exactly
        // as written.
        QTest::newRow("quoted stretch, trailing blank")
            << d << "00:00:00.0" << "00:00:30.00" << R"( -metadata title="my  clip" -optB  -x "")" << a << o
            << R"( -y -i "/in/a.avi" -metadata title="my  clip" -optB  -x "" "/out/a.mp4")"
            << QStringList{"-y", "-i", a, "-metadata", "title=my  clip", "-optB", "-x", "", o};
        const QString odd = QStringLiteral(R"(/in/my "best" -clip Ü.avi)");
        // The source is always one argument, whatever blanks, quotes or dashes it holds. The text
        // form wraps it in quotes as it is.
        QTest::newRow("a name never splits") << d << "00:00:00.0" << "00:00:30.00" << " -an" << odd << o
                                             << R"( -y -i "/in/my "best" -clip Ü.avi" -an "/out/a.mp4")"
                                             << QStringList{"-y", "-i", odd, "-an", o};
        // This is the expected form of a relative output name: resolved against the test process's
        // current directory.
        const QString rel = QDir::current().absoluteFilePath(QStringLiteral("-x.mp4"));
        // The name starting with "-" reaches the encoder as an absolute path, not as a word that
        // looks like an option.
        QTest::newRow("relative output made absolute")
            << d << "00:00:00.0" << "00:00:30.00" << "" << a << "-x.mp4"
            << QStringLiteral(R"( -y -i "/in/a.avi" "%1")").arg(rel) << QStringList{"-y", "-i", a, rel};
    }
    void commandLine()
    {
        QFETCH(QString, duration);
        QFETCH(QString, start);
        QFETCH(QString, clip);
        QFETCH(QString, options);
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(QString, text);
        QFETCH(QStringList, args);
        TaskList tasks;
        // The cut is stored on a row and read back whole, so TaskCutOptions works from the row's
        // stored texts.
        addTask(tasks, source, duration, QStringLiteral(".mp4"));
        RunHelpers::setCut(tasks, 0, start, clip);
        ltvItemData r;
        tasks.ReadTaskRow(0, ColAll, r);
        // cut.input holds what goes before "-i"; cut.output holds what goes after the profile
        // options.
        const CutOptionTexts cut = TaskCutOptions(r);
        const QString taskOptions = options + cut.output;
        // Both forms are built from the same four parts and must agree.
        QCOMPARE(EncoderCommandLineText(source, cut.input, taskOptions, output), text);
        QCOMPARE(EncoderArguments(source, cut.input, taskOptions, output), args);
    }

    void outputPath_data()
    {
        QTest::addColumn<QStringList>("existing");  // files made in out/
        QTest::addColumn<QString>("source");        // below the temporary root
        QTest::addColumn<QString>("other");         // another task's source, or empty
        QTest::addColumn<QString>("newExt");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");  // in out/
        const QStringList none;
        // A free name uses the run's ".mp4", not NewExt.
        QTest::newRow("free") << none << "in/a.avi" << "" << ".avi" << true << 0 << "a.mp4";
        // In overwrite mode an existing file that is no task's source is simply replaced.
        QTest::newRow("exists, overwrite") << QStringList{"a.mp4"} << "in/a.avi" << "" << ".avi" << false << 0
                                           << "a.mp4";
        // A taken name in rename mode gets "_1" (index 0 + 1) and takes NewExt ".avi".
        QTest::newRow("exists, rename") << QStringList{"a.mp4"} << "in/a.avi" << "" << ".avi" << true << 0 << "a_1.avi";
        // Without NewExt the numbered name keeps the run's extension.
        QTest::newRow("rename, no NewExt") << QStringList{"a.mp4"} << "in/a.avi" << "" << "" << true << 0 << "a_1.mp4";
        // The task's own source is never overwritten, even in overwrite mode. The number is index
        // + 1, so index 2 gives "_3".
        QTest::newRow("own source, overwrite mode") << QStringList{"a.mp4"} << "out/a.mp4" << "" << ".avi" << false
                                                    << 2 << "a_3.avi";
        // Reached through a symbolic link to out/, the source is still recognised as the output's
        // file.
        QTest::newRow("own source through a link") << QStringList{"a.mp4"} << "link/a.mp4" << "" << ".avi" << false
                                                   << 2 << "a_3.avi";
        // A doubled slash in the source path does not hide that it is the output file.
        QTest::newRow("own source, doubled separator") << QStringList{"a.mp4"} << "out//a.mp4" << "" << ".avi"
                                                       << false << 0 << "a_1.avi";
        // A hard link to out/a.mp4 is the same file under another path and is protected too.
        QTest::newRow("own source, hard link") << QStringList{"a.mp4"} << "hard/a.mp4" << "" << ".avi" << false << 0
                                               << "a_1.avi";
        // Another task's source is protected the same way: index 1 gives "_2".
        QTest::newRow("another task's source") << QStringList{"a.mp4"} << "in/a.avi" << "out/a.mp4" << ".avi"
                                               << false << 1 << "a_2.avi";
        // When the numbered a_1.avi is taken too, "_2" is appended to it and counted up from
        // there.
        QTest::newRow("counting on") << QStringList{"a.mp4", "a_1.avi"} << "in/a.avi" << "" << ".avi" << true << 0
                                     << "a_1_2.avi";
        // Overwriting: the numbered name an earlier run of the same list wrote is replaced,
        // not counted past (running a list again replaces the same files).
        QTest::newRow("overwrite: an earlier run's numbered name replaced")
            << QStringList{"a.mp4", "a_3.avi", "a_3_2.avi"} << "out/a.mp4" << "" << ".avi" << false << 2 << "a_3.avi";
        // In rename mode a_3 and a_3_2 are both taken, so the name becomes a_3_3.
        QTest::newRow("rename: counting on twice") << QStringList{"a.mp4", "a_3.avi", "a_3_2.avi"} << "in/a.avi" << ""
                                                   << ".avi" << true << 2 << "a_3_3.avi";
    }
    void outputPath()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, source);
        QFETCH(QString, other);
        QFETCH(QString, newExt);
        QFETCH(bool, rename);
        QFETCH(int, index);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        // "out" receives the outputs; "hard" holds the hard link.
        QDir().mkpath(root + QStringLiteral("out"));
        QDir().mkpath(root + QStringLiteral("hard"));
        for (const QString &name : existing)
            TestUtil::writeFile(root + QStringLiteral("out/") + name, "x");
        // root/link points at out/, giving a second path to the same files.
        QVERIFY(QFile::link(root + QStringLiteral("out"), root + QStringLiteral("link")));
        // The hard link needs an existing a.mp4. POSIX link() returns 0 on success.
        if (existing.contains(QStringLiteral("a.mp4")))
            QCOMPARE(::link(QFile::encodeName(root + QStringLiteral("out/a.mp4")).constData(),
                            QFile::encodeName(root + QStringLiteral("hard/a.mp4")).constData()),
                     0);
        ltvItemData r;
        r.SourceFile = root + source;
        r.NewName = QStringLiteral("a");
        r.NewExt = newExt;
        // Other tasks' sources are made absolute under the temporary root.
        const QStringList others = other.isEmpty() ? QStringList() : QStringList{root + other};
        // The rename-or-overwrite setting is passed as a callable that returns true for renaming.
        // ".mp4" is the run's extension.
        const QString got = ChooseOutputPath(root + QStringLiteral("out"), r, index, QStringLiteral(".mp4"),
                                             [rename] { return rename; }, others);
        QCOMPARE(got, root + QStringLiteral("out/") + expected);
    }

    // The outputs of one run never land on each other: an earlier task's output and a
    // later task's own name are protected like sources, whatever the overwrite setting.
    void runOutputs_data()
    {
        QTest::addColumn<QStringList>("names");     // NewName of each task (sources differ)
        QTest::addColumn<QStringList>("existing");  // files already in out/
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QStringList>("expected");  // in out/
        const QStringList none;
        // With nothing on disk, index 1 still gets "_2": one run never writes twice to one name.
        QTest::newRow("two of one name") << QStringList{"clip", "clip"} << none << false
                                         << QStringList{"clip.mp4", "clip_2.mp4"};
        // The clip.mp4 already on disk is overwritten by the first task only.
        QTest::newRow("three of one name, existing file overwritten once")
            << QStringList{"clip", "clip", "clip"} << QStringList{"clip.mp4"} << false
            << QStringList{"clip.mp4", "clip_2.mp4", "clip_3.mp4"};
        // The third task's own name "a_2" is reserved for it. The second task therefore counts on
        // to a_2_2, and the third keeps a_2.
        QTest::newRow("a counted name a later task takes")
            << QStringList{"a", "a", "a_2"} << none << false << QStringList{"a.mp4", "a_2_2.mp4", "a_2.mp4"};
        // In rename mode with a.mp4 on disk, the first task gets a_1 and the second, index 1, gets
        // a_2.
        QTest::newRow("renaming mode") << QStringList{"a", "a"} << QStringList{"a.mp4"} << true
                                       << QStringList{"a_1.mp4", "a_2.mp4"};
        QTest::newRow("different names") << QStringList{"a", "b"} << none << false << QStringList{"a.mp4", "b.mp4"};
    }
    void runOutputs()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, existing);
        QFETCH(bool, rename);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        for (const QString &name : existing)
            TestUtil::writeFile(out + QLatin1Char('/') + name, "x");
        // The encoder path is empty: only naming is exercised, and nothing is started.
        BatchRunConfig c = config(QString(), out);
        c.RenameSetting = [rename] { return rename; };
        QList<ltvItemData> records;
        for (int i = 0; i < names.size(); ++i) {
            ltvItemData r;
            // Each source sits in its own folder (in0, in1, …), so sources never clash and only
            // output names do.
            r.SourceFile = dir.filePath(QStringLiteral("in%1/%2.avi").arg(i).arg(names[i]));
            r.NewName = names[i];
            records.append(r);
        }
        // RunNamesOf gathers the names of the whole run first. PlanTask then gives each task its
        // output by index, in list order.
        RunNames runNames = RunNamesOf(c, records);
        QStringList got;
        for (int i = 0; i < records.size(); ++i)
            got.append(QFileInfo(PlanTask(c, records[i], i, runNames).Output).fileName());
        QCOMPARE(got, expected);
    }

    void runClock_data()
    {
        // Both values are as they stood before the tick.
        QTest::addColumn<int>("elapsed");  // before the tick
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("elapsedText");
        QTest::addColumn<QString>("remainingText");
        // The tick adds a second, so 30 s at 25% leaves 30 × 75 / 25 = 90 s.
        QTest::newRow("30 s at 25%") << 29 << 0 << 25 << "00:00:30" << "00:01:30";
        // At 100% nothing is left.
        QTest::newRow("100%") << 9 << 50 << 100 << "00:00:10" << "00:00:00";
        // At 0% no new estimate can be made, so 42 s is kept.
        QTest::newRow("0% keeps the estimate") << 4 << 42 << 0 << "00:00:05" << "00:00:42";
        // The first second at 0% leaves the remaining time at 0.
        QTest::newRow("start") << 0 << 0 << 0 << "00:00:01" << "00:00:00";
        // 3 s at 80% leaves 3 × 20 / 80 = 0.75 s, which rounds to 1.
        QTest::newRow("half to even") << 2 << 0 << 80 << "00:00:03" << "00:00:01";  // 0.75 s
    }
    void runClock()
    {
        QFETCH(int, elapsed);
        QFETCH(int, remaining);
        QFETCH(int, position);
        QFETCH(QString, elapsedText);
        QFETCH(QString, remainingText);
        RunClock clock;
        clock.ElapsedSeconds = elapsed;
        clock.RemainingSeconds = remaining;
        // Each tick is one second of run: the elapsed time grows by one, then the remaining time
        // is re-estimated from the position percent.
        clock.tick(position);
        QCOMPARE(clock.elapsedText(), elapsedText);
        QCOMPARE(clock.remainingText(), remainingText);
    }

    // ---- whole runs

    // Three real clips with blanks, quotes and non-ASCII letters in their names, one of
    // them cut, into a folder with a blank in its name.
    void convertsRealFiles()
    {
        QTemporaryDir dir;
        // The trailing slash lets file names be appended directly to the folder path.
        const QString in = dir.filePath(QStringLiteral("in put/"));
        const QString out = dir.filePath(QStringLiteral("out put/"));
        QDir().mkpath(in);
        QDir().mkpath(out);
        // The names carry a blank, an apostrophe, double quotes and non-ASCII letters.
        const QStringList names{QStringLiteral("clip one.mp4"), QStringLiteral(R"(it's "quoted".avi)"),
                                QStringLiteral("Ünïcødé ñame.mp4")};
        QVERIFY(QFile::copy(m_clip3, in + names[0]));
        QVERIFY(QFile::copy(m_clip2, in + names[1]));
        QVERIFY(QFile::copy(m_clip3, in + names[2]));
        TaskList tasks;
        addTask(tasks, in + names[0], m_duration3, QStringLiteral(".mp4"));
        addTask(tasks, in + names[1], m_duration2, QStringLiteral(".mp4"));
        addTask(tasks, in + names[2], m_duration3, QStringLiteral(".mp4"));
        // The third task is cut from 1 s, for 1 s.
        RunHelpers::setCut(tasks, 2, QStringLiteral("00:00:01"), QStringLiteral("00:00:01"));

        BatchRun run(tasks);
        QList<Progress> progress;
        QStringList commandLines, started;
        connect(&run, &BatchRun::progressChanged, this, [&](int c, int t) { progress.append({c, t}); });
        connect(&run, &BatchRun::commandLine, this, [&](int, const QString &text) { commandLines.append(text); });
        connect(&run, &BatchRun::taskStarted, this, [&](int, const QString &name) {
            started.append(name);
            // Whenever a task starts after some progress has been reported, the current bar must
            // stand at 0.
            QVERIFY(progress.isEmpty() || progress.last().current == 0);  // "0%" between tasks
        });
        const auto end = runToEnd(run, config(TestUtil::builtAppDir() + QStringLiteral("wmaspi.dll"), out,
                                              QStringLiteral(" -c:v mpeg4 -q:v 5 -c:a aac")));
        // The outcome is Completed, with no failed task out of three.
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(end.value(1).toInt(), 0);
        QCOMPARE(end.value(2).toInt(), 3);
        QCOMPARE(statuses(tasks), QStringList(3, QStringLiteral("Complete")));
        // taskStarted reports each source's file name, in list order.
        QCOMPARE(started, names);
        QVERIFY(!run.isRunning());

        for (const QString &name : names) {
            // Each output is the source name with its extension replaced by the run's ".mp4", in
            // the output folder.
            const QString file = out + StripExtension(name) + QStringLiteral(".mp4");
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            QCOMPARE(TestUtil::probeEntry(file, QStringLiteral("v:0"), QStringLiteral("codec_name")),
                     QStringLiteral("mpeg4"));
            QVERIFY2(decodes(file), qPrintable(file));
        }
        const double cut = TestUtil::probeEntry(out + QStringLiteral("Ünïcødé ñame.mp4"), QStringLiteral("format"),
                                                QStringLiteral("duration"))
                               .toDouble();
        // The cut file lasts about one second.
        QVERIFY2(cut > 0.8 && cut < 1.2, qPrintable(QString::number(cut)));
        // Uncut tasks seek nowhere.
        QVERIFY(!commandLines[0].contains(QLatin1String(" -ss ")));
        QVERIFY(!commandLines[1].contains(QLatin1String(" -ss ")));
        // The 1 s start lies within the 10 s lead, so the source is read from its start. "-ss
        // 00:00:01 -t 1" then follows the profile's options.
        QVERIFY(commandLines[2].startsWith(QStringLiteral(" -y -i \"%1Ünïcødé ñame.mp4\"").arg(in)));
        QVERIFY(commandLines[2].endsWith(QStringLiteral(" -c:a aac -ss 00:00:01 -t 1 \"%1Ünïcødé ñame.mp4\"").arg(out)));
        // The run ends with both bars at 100.
        QCOMPARE(progress.last(), (Progress{100, 100}));
    }

    // A corrupt file and a text file with a video extension fail; the run goes on and
    // counts them.
    void failuresAreErrors()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in/"));
        // A damaged copy of the 3 s clip, beside a text file named like a video.
        RunHelpers::writeBrokenCopy(m_clip3, in + QStringLiteral("corrupt.mp4"));
        TestUtil::writeFile(in + QStringLiteral("notes.avi"), "These are my notes, not a video.\n");
        QVERIFY(QFile::copy(m_clip2, in + QStringLiteral("good.avi")));
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        TaskList tasks;
        addTask(tasks, in + QStringLiteral("corrupt.mp4"), m_duration3, QStringLiteral(".mp4"));
        addTask(tasks, in + QStringLiteral("good.avi"), m_duration2, QStringLiteral(".mp4"));
        addTask(tasks, in + QStringLiteral("notes.avi"), m_duration2, QStringLiteral(".mp4"));
        BatchRun run(tasks);
        const auto end = runToEnd(run, config(TestUtil::builtAppDir() + QStringLiteral("wmaspi.dll"),
                                              dir.filePath(QStringLiteral("out")), QStringLiteral(" -c:v mpeg4")));
        // A failing task does not end the run: the outcome is still Completed, with 2 of 3 tasks
        // failed.
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(end.value(1).toInt(), 2);
        QCOMPARE(end.value(2).toInt(), 3);
        QCOMPARE(statuses(tasks), (QStringList{"Error", "Complete", "Error"}));
        // The good task between the two failures still produces a playable file.
        QVERIFY(decodes(dir.filePath(QStringLiteral("out/good.mp4"))));
    }

    void exitStatus_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("status");
        // The fake encoder's exit code decides the status: 0 gives Complete, anything else Error.
        QTest::newRow("exit 0") << " -exit 0" << "Complete";
        QTest::newRow("exit 1") << " -exit 1" << "Error";
        // A crash counts as an error too.
        QTest::newRow("crash") << " -crash" << "Error";
    }
    void exitStatus()
    {
        QFETCH(QString, options);
        QFETCH(QString, status);
        QTemporaryDir dir;
        TaskList tasks;
        fakeTask(tasks, dir.path(), QStringLiteral("a.avi"), QStringLiteral("00:00:10"));
        fakeTask(tasks, dir.path(), QStringLiteral("b.avi"), QStringLiteral("00:00:10"));
        BatchRun run(tasks);
        const auto end = runToEnd(run, config(RunHelpers::fakeEncoderPath(), dir.path(), options));
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(statuses(tasks), QStringList(2, status));
        // Both tasks fail, or neither does.
        QCOMPARE(end.value(1).toInt(), status == QLatin1String("Error") ? 2 : 0);
    }

    // The first two reads of each task pass unexamined; totals count finished tasks by
    // their length; the current bar returns to 0 between tasks.
    void progressFromReads()
    {
        QTemporaryDir dir;
        TaskList tasks;
        // Two 200 s tasks make a 400 s run.
        fakeTask(tasks, dir.path(), QStringLiteral("a.avi"), QStringLiteral("00:03:20"));
        fakeTask(tasks, dir.path(), QStringLiteral("b.avi"), QStringLiteral("00:03:20"));
        BatchRun run(tasks);
        QList<Progress> progress;
        connect(&run, &BatchRun::progressChanged, this, [&](int c, int t) { progress.append({c, t}); });
        const auto end = runToEnd(run, config(RunHelpers::fakeEncoderPath(), dir.path(),
                                              QStringLiteral(" -say \"time=10.00 \" -say \"time=20.00 \""
                                                             " -say \"time=50.00 \" -say \"time=40.00 \"")));
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // Trace: time=50 gives 50/200 = 25% and 50/400 = 12.5, which rounds to 12. time=40 is
        // lower and repeats that pair. The task's end gives 0 and 200/400 = 50. The second task
        // gives 25 and 250/400 = 62.5, which rounds to 62, twice. The run's end gives 100/100.
        QCOMPARE(progress, (QList<Progress>{{25, 12}, {25, 12}, {0, 50}, {25, 62}, {25, 62}, {100, 100}}));
    }

    // With a pause between reads, output written a line at a time is read in a few
    // gulps; none of it is lost, the encoder's end is read whole, and a flood of output
    // (far more than a pipe holds) still flows through to the end.
    void pausedReads_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("mostReads");  // 0: not counted
        // 20 lines, 20 ms apart, take about 400 ms. With 150 ms pauses they arrive in at most 10
        // reads.
        QTest::newRow("trickle") << 20 << 20 << 10;
        // 30000 lines with no gap at all.
        QTest::newRow("flood") << 30000 << 0 << 0;
    }
    void pausedReads()
    {
        QFETCH(int, lines);
        QFETCH(int, gapMs);
        QFETCH(int, mostReads);
        QTemporaryDir dir;
        TaskList tasks;
        fakeTask(tasks, dir.path(), QStringLiteral("a.avi"), QStringLiteral("00:01:40"));
        BatchRun run(tasks);
        QString text;
        int reads = 0;
        connect(&run, &BatchRun::outputRead, this, [&](const QString &t) {
            text += t;
            ++reads;
        });
        QList<Progress> progress;
        connect(&run, &BatchRun::progressChanged, this, [&](int c, int t) { progress.append({c, t}); });
        // The fake prints a banner, then 50 s of the 100 s task, then the numbered lines with the
        // gap, then a final 100 s line.
        BatchRunConfig c = config(RunHelpers::fakeEncoderPath(), dir.path(),
                                  QStringLiteral(" -say banner -say \"time=50.00 \" -lines %1 %2 -say \"time=100.00 end\"")
                                      .arg(lines)
                                      .arg(gapMs));
        // The run waits 150 ms between reads of the encoder's output.
        c.ReadPauseMs = 150;
        const auto end = runToEnd(run, c);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // The text arrives whole and in order: the banner first, the end last, one newline per
        // line, and the last numbered line present.
        QVERIFY(text.startsWith(QStringLiteral("banner")));
        QVERIFY(text.endsWith(QStringLiteral("time=100.00 end")));
        QCOMPARE(text.count(QLatin1Char('\n')), lines);
        QVERIFY(text.contains(QStringLiteral("\nline %1\n").arg(lines)));
        // The final "time=100.00" gives 100% of the 100 s task.
        QCOMPARE(progress.last(), (Progress{100, 100}));
        if (mostReads > 0)
            QVERIFY2(reads <= mostReads, qPrintable(QString::number(reads)));
    }

    // A task added without its length (the command line converts without probing) takes
    // it from the "Duration:" the encoder prints first; until then it counts as long as the
    // known tasks on average. One whose encoder never tells stays as it was.
    void lengthFromEncoder()
    {
        QTemporaryDir dir;
        TaskList tasks;
        // No duration is given, so the length must come from the encoder's own output.
        fakeTask(tasks, dir.path(), QStringLiteral("a.avi"), QString());
        fakeTask(tasks, dir.path(), QStringLiteral("b.avi"), QString());
        BatchRun run(tasks);
        QList<Progress> progress;
        connect(&run, &BatchRun::progressChanged, this, [&](int c, int t) { progress.append({c, t}); });
        // The fake prints an input header with "Duration: 00:03:20.00" first, then a banner, then
        // 100 s of progress.
        const auto end = runToEnd(run, config(RunHelpers::fakeEncoderPath(), dir.path(),
                                              QStringLiteral(" -say \"Input #0\n  Duration: 00:03:20.00, start: 0\""
                                                             " -say banner -say \"time=100.00 \"")));
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // Trace: the first task learns 200 s, so 100/200 = 50%. The second task counts as the
        // average known length, 200 s, so the total is 100/400 = 25. After the first task it is
        // 200/400 = 50. The second task gives 300/400 = 75, then 100.
        QCOMPARE(progress, (QList<Progress>{{50, 25}, {0, 50}, {50, 75}, {100, 100}}));
        for (int row = 0; row < 2; ++row) {
            ltvItemData r;
            tasks.ReadTaskRow(row, ColAll, r);
            // The learnt length is written into all four time fields of each row.
            for (const QString &t : {r.Duration, r.FullEnd, r.ClipLength, r.EndTime})
                QCOMPARE(t, QStringLiteral("00:03:20.00"));
            QCOMPARE(r.Status, QStringLiteral("Complete"));
        }

        // The same BatchRun object runs a second list.
        tasks.clear();
        fakeTask(tasks, dir.path(), QStringLiteral("c.avi"), QString());
        progress.clear();
        // "Duration: N/A" gives no length.
        const auto silent = runToEnd(run, config(RunHelpers::fakeEncoderPath(), dir.path(),
                                                 QStringLiteral(" -say \"Duration: N/A, start: 0\" -say b"
                                                                " -say \"time=100.00 \"")));
        QCOMPARE(silent.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // Columns 0 and 7 stay empty, yet the task still completes.
        QVERIFY(tasks.cell(0, 0).isEmpty() && tasks.cell(0, 7).isEmpty());
        QCOMPARE(statuses(tasks), QStringList{"Complete"});
    }

    // The bars move the same way whichever encoder version prints the progress.
    void progressFromNewerEncoders_data()
    {
        QTest::addColumn<QString>("says");
        // Turns each line into one -say option for the fake encoder, each quoted.
        const auto says = [](const QStringList &lines) {
            QString text;
            for (const QString &line : lines)
                text += QStringLiteral(" -say \"%1\"").arg(line);
            return text;
        };
        const QString banner = QStringLiteral("Input #0, avi, from a.avi:\\n");
        const QString streams = QStringLiteral("Stream mapping:\\n  Stream #0:0 -> #0:0 (mpeg4 (native) -> h264 (libx264))\\n");
        QTest::newRow("ffmpeg 5.1") << says({banner, streams,
                                             "frame=    0 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=N/A    \\r",
                                             "frame=   62 fps= 60 q=29.0 size=     128kB time=00:00:02.50 bitrate= 419.4kbits/s speed=2.4x    \\r",
                                             "frame=  125 fps= 60 q=-1.0 Lsize=     256kB time=00:00:05.00 bitrate= 419.4kbits/s speed=2.4x    \\n"});
        QTest::newRow("ffmpeg 6.1") << says({banner, streams,
                                             "frame=    0 fps=0.0 q=0.0 size=       0KiB time=N/A bitrate=N/A speed=N/A    \\r",
                                             "frame=   62 fps= 60 q=29.0 size=     128KiB time=00:00:02.50 bitrate= 419.4kbits/s speed=2.4x    \\r",
                                             "frame=  125 fps= 60 q=-1.0 Lsize=     256KiB time=00:00:05.00 bitrate= 419.4kbits/s speed=2.4x    \\n"});
        QTest::newRow("ffmpeg 7.1") << says({banner, streams,
                                             "frame=    0 fps=0.0 q=0.0 size=       0KiB time=N/A bitrate=N/A speed=N/A elapsed=0:00:00.50    \\r",
                                             "frame=   62 fps= 60 q=29.0 size=     128KiB time=00:00:02.50 bitrate= 419.4kbits/s speed=2.4x elapsed=0:00:01.02    \\r",
                                             "frame=  125 fps= 60 q=-1.0 Lsize=     256KiB time=00:00:05.00 bitrate= 419.4kbits/s speed=2.4x elapsed=0:00:02.05    \\n"});
    }
    void progressFromNewerEncoders()
    {
        QFETCH(QString, says);
        QTemporaryDir dir;
        TaskList tasks;
        fakeTask(tasks, dir.path(), QStringLiteral("a.avi"), QStringLiteral("00:00:10"));
        BatchRun run(tasks);
        QList<Progress> progress;
        connect(&run, &BatchRun::progressChanged, this, [&](int c, int t) { progress.append({c, t}); });
        const auto end = runToEnd(run, config(RunHelpers::fakeEncoderPath(), dir.path(), says));
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // The 10 s task is the only one, so both bars move together. The banner and stream list
        // are skipped; 0 s gives 0/0, 2.5 s gives 25/25, 5 s gives 50/50, and the run's end gives
        // 100/100.
        QCOMPARE(progress, (QList<Progress>{{0, 0}, {25, 25}, {50, 50}, {100, 100}}));
    }

    void missingEncoder()
    {
        QTemporaryDir dir;
        TaskList tasks;
        fakeTask(tasks, dir.path(), QStringLiteral("a.avi"), QStringLiteral("00:00:10"));
        fakeTask(tasks, dir.path(), QStringLiteral("b.avi"), QStringLiteral("00:00:10"));
        BatchRun run(tasks);
        QSignalSpy messages(&run, &BatchRun::errorMessage);
        // The encoder path names a file that does not exist in the temporary folder.
        const auto end = runToEnd(run, config(dir.filePath(QStringLiteral("wmaspi.dll")), dir.path()));
        // The outcome is StartFailed, with a single message of that text. The first task is marked
        // Error and the second stays OK.
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::StartFailed);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Error on CreateProcess()"));
        QCOMPARE(statuses(tasks), (QStringList{"Error", "OK"}));
        QVERIFY(!run.isRunning());
        // The object is ready for the next run.
        const auto again = runToEnd(run, config(RunHelpers::fakeEncoderPath(), dir.path()));
        QCOMPARE(again.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(statuses(tasks), (QStringList{"Complete", "Complete"}));
    }

    // Stop in the middle of a task: SIGTERM, or a kill when the encoder ignores it; or
    // stopAndWait, which returns only when the encoder is gone.
    void stopMidTask_data()
    {
        QTest::addColumn<bool>("ignoreTerm");
        QTest::addColumn<bool>("wait");
        QTest::newRow("terminate") << false << false;
        QTest::newRow("kill after the delay") << true << false;
        QTest::newRow("wait, terminate") << false << true;
        QTest::newRow("wait, kill") << true << true;
    }
    void stopMidTask()
    {
        QFETCH(bool, ignoreTerm);
        QFETCH(bool, wait);
        QTemporaryDir dir;
        TaskList tasks;
        fakeTask(tasks, dir.path(), QStringLiteral("a.avi"), QStringLiteral("00:00:10"));
        fakeTask(tasks, dir.path(), QStringLiteral("b.avi"), QStringLiteral("00:00:10"));
        BatchRun run(tasks);
        QSignalSpy progress(&run, &BatchRun::progressChanged);
        QSignalSpy finished(&run, &BatchRun::runFinished);
        // The fake prints two reads, then 5 s of the 10 s task, then sleeps a minute, so the stop
        // lands in the middle of the task.
        QString options = QStringLiteral(" -say a -say b -say \"time=5.00 \" -sleep 60000");
        // This makes the fake ignore SIGTERM, so only the kill after KillDelayMs ends it.
        if (ignoreTerm)
            options.prepend(QStringLiteral(" -ignoreterm"));
        BatchRunConfig c = config(RunHelpers::fakeEncoderPath(), dir.path(), options);
        // 500 ms pass between SIGTERM and the kill.
        c.KillDelayMs = 500;
        QVERIFY(run.start(c));
        QVERIFY(progress.wait(20000));
        // 5 of 10 s is 50%, the first progress reported.
        QCOMPARE(progress.first().first().toInt(), 50);
        // While the encoder writes, exactly one temporary file exists in the output folder.
        QCOMPARE(leftovers(dir.path()).size(), 1);
        if (wait) {
            run.stopAndWait();
            // runFinished has already been emitted when stopAndWait returns.
            QCOMPARE(finished.size(), 1);
        } else {
            run.stop();
            // stop() only requests: the state changes at once, and the finish comes later.
            QCOMPARE(run.state(), BatchRun::StopRequested);
            QVERIFY(finished.wait(20000));  // far sooner than the encoder's minute
        }
        QCOMPARE(finished.first().first().value<BatchRun::Outcome>(), BatchRun::Stopped);
        // The running task is marked Stop; the next stays OK.
        QCOMPARE(statuses(tasks), (QStringList{"Stop", "OK"}));
        QVERIFY(!run.isRunning());
        // The stopped task's temporary file is gone, however the encoder ended.
        QVERIFY(leftovers(dir.path()).isEmpty());
    }

    // A stop between two tasks starts no more encoders: the next task is the stopped one.
    void stopBetweenTasks()
    {
        QTemporaryDir dir;
        TaskList tasks;
        for (const char *name : {"a.avi", "b.avi", "c.avi"})
            fakeTask(tasks, dir.path(), QString::fromLatin1(name), QStringLiteral("00:00:10"));
        BatchRun run(tasks);
        QSignalSpy commandLines(&run, &BatchRun::commandLine);
        // The stop is requested from the first task's taskFinished, before the second task starts.
        connect(&run, &BatchRun::taskFinished, &run, [&](int row) {
            if (row == 0)
                run.stop();
        });
        const auto end = runToEnd(run, config(RunHelpers::fakeEncoderPath(), dir.path()));
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Stopped);
        QCOMPARE(statuses(tasks), (QStringList{"Complete", "Stop", "OK"}));
        // Only the first task's command line was ever sent.
        QCOMPARE(commandLines.size(), 1);
    }
    // ---- the plan made from what the source holds

    // An encoder that describes "-i SOURCE" alone as the name asks (no audio in a name with
    // "silent", a minute's wait in one with "slow") and logs each call's words.
    static QString describingEncoder(const QString &dir)
    {
        // Every call appends its arguments to "calls" beside the script. Exactly two arguments,
        // "-i SOURCE", form a probe. A name with "slow" execs a 60 s sleep, and one with "brief"
        // sleeps 1 s first. The probe prints a 10 s input with a video stream, and an audio stream
        // unless the name has "silent". It then writes the missing-output error to stderr and
        // exits 1. Any other call writes "done" into its last argument.
        return RunHelpers::writeScript(dir + QStringLiteral("/describer"),
            "#!/bin/bash\n"
            "echo \"$*\" >> \"$(dirname \"$0\")/calls\"\n"
            "if [ \"$#\" -eq 2 ]; then\n"
            "  case \"$2\" in *slow*) exec sleep 60;; esac\n"
            "  case \"$2\" in *brief*) sleep 1;; esac\n"
            "  echo \"Input #0, avi, from '$2':\"\n"
            "  echo \"  Duration: 00:00:10.00, start: 0.000000, bitrate: 100 kb/s\"\n"
            "  echo \"  Stream #0:0: Video: mpeg4 (Simple Profile), yuv420p, 320x240 [SAR 1:1 DAR 4:3], 25 fps\"\n"
            "  case \"$2\" in *silent*) ;; *) echo \"  Stream #0:1: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\";; esac\n"
            "  echo \"At least one output file must be specified\" >&2\n"
            "  exit 1\n"
            "fi\n"
            "echo done > \"${@: -1}\"\n");;
    }
    static QStringList calls(const QString &dir)
    {
        // One entry per call, with empty lines dropped.
        return QString::fromUtf8(TestUtil::readFile(dir + QStringLiteral("/calls"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A task the profile cannot do is refused before its encoder starts; the run goes on.
    // The run probes a source it knows nothing of, and uses what it was told before.
    void plannedRun()
    {
        QTemporaryDir dir;
        TaskList tasks;
        // "silent" in the name makes the describer report no audio.
        const QString silent = fakeTask(tasks, dir.path(), QStringLiteral("silent.avi"), QStringLiteral("00:00:10"));
        const QString known = fakeTask(tasks, dir.path(), QStringLiteral("known.avi"), QStringLiteral("00:00:10"));
        // known.avi's description, a single audio stream at 0:0, is stored before the run starts.
        MediaInfo told = ParseMediaInfo(QStringLiteral("  Stream #0:0: Audio: mp3, 44100 Hz\n"));
        StoreMediaInfo(known, told);
        BatchRun run(tasks);
        // An audio-only profile writes ".mp3". PlanStreams makes the run check each source against
        // the profile before the encoder starts.
        BatchRunConfig c = config(describingEncoder(dir.path()), dir.path(), QStringLiteral(" -vn -c:a libmp3lame"));
        c.OutputExt = QStringLiteral(".mp3");
        c.PlanStreams = true;
        const auto end = runToEnd(run, c);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // One failed task: the silent one.
        QCOMPARE(end.value(1).toInt(), 1);
        QCOMPARE(statuses(tasks), (QStringList{"Error", "Complete"}));
        QCOMPARE(run.failureReason(silent), QStringLiteral("the source has no audio track"));
        // The task's log for that source carries the plan's refusal line.
        QVERIFY(run.taskLog(silent)->text().contains(QLatin1String("Plan: refused: the source has no audio track")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("silent.mp3"))));
        // One probe of the unknown source, then only the known source's encoder, mapped
        // by what it was told.
        const QStringList c2 = calls(dir.path());
        QCOMPARE(c2.size(), 2);
        QCOMPARE(c2[0], QStringLiteral("-i ") + silent);
        // "-map 0:0" comes from the stored description, and no probe call precedes it.
        QVERIFY2(c2[1].startsWith(QStringLiteral("-y -i ") + known + QStringLiteral(" -map 0:0 -vn -c:a libmp3lame")), qPrintable(c2[1]));
        // Each test that stores or probes descriptions ends with this call.
        ForgetMediaInfo();
    }

    // A source whose name is as long as a name may be gets an output name one byte too
    // long (".ts" to ".mp4"), with the run's number added to it too when the first name
    // is taken. The task is refused before its encoder starts, not at its last step; a
    // name that fits is converted.
    void outputNameTooLong_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("taken");  // the first output name is taken, "_1" is added
        QTest::addColumn<QString>("reason");  // empty: not refused
        const QString tooLong = QStringLiteral("the output name is longer than 255 bytes");
        // 252 + ".ts" is 255 bytes; with ".mp4" it becomes 256.
        QTest::newRow("longer extension") << QString(252, QLatin1Char('a')) + QStringLiteral(".ts") << false << tooLong;
        // é takes two bytes in UTF-8: 126 × 2 + 3 = 255; with ".mp4" it becomes 256.
        QTest::newRow("multi-byte letters") << QString(126, QChar(0xe9)) + QStringLiteral(".ts") << false << tooLong;
        // 251 + ".mp4" is 255, exactly at the limit.
        QTest::newRow("fits") << QString(251, QLatin1Char('a')) + QStringLiteral(".ts") << false << QString();
        // With "_1" added, the name reaches 257 bytes.
        QTest::newRow("fits, number added") << QString(251, QLatin1Char('a')) + QStringLiteral(".ts") << true << tooLong;
        // The next run into the folder would take it for a killed run's leftover.
        QTest::newRow("a temporary file's form") << QStringLiteral(".v.orvelle-tmp-vm-abc123.ts") << false
                                                 << "the output name has the form of the program's temporary files";
    }
    void outputNameTooLong()
    {
        QFETCH(QString, source);
        QFETCH(bool, taken);
        QFETCH(QString, reason);
        const bool refused = !reason.isEmpty();
        QTemporaryDir dir, out;
        TaskList tasks;
        const QString src = fakeTask(tasks, dir.path(), source, QStringLiteral("00:00:10"));
        // The first-choice output name: the base name plus ".mp4" in the output folder.
        const QString first = out.filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".mp4"));
        if (taken)
            TestUtil::writeFile(first, "earlier");
        BatchRun run(tasks);
        BatchRunConfig c = config(describingEncoder(dir.path()), out.path(), QStringLiteral(" -c:v libx264"));
        // Rename mode, so a taken name gets "_1" instead of being overwritten.
        c.RenameSetting = [] { return true; };
        const auto end = runToEnd(run, c);
        QCOMPARE(end.value(1).toInt(), refused ? 1 : 0);
        QCOMPARE(statuses(tasks), QStringList{refused ? QStringLiteral("Error") : QStringLiteral("Complete")});
        QCOMPARE(run.failureReason(src), reason);
        // A refused task starts nothing and leaves nothing in the folder.
        QCOMPARE(calls(dir.path()).size(), refused ? 0 : 1);
        // Hidden files are counted too, so a leftover temporary file would show. A refused task
        // leaves only the earlier file, if there was one.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), refused ? int(taken) : 1);
    }

    // A stop while the run's probe describes the source ends the run at once; no encoder
    // is started.
    void stopDuringProbe_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("stop") << false;
        QTest::newRow("stop and wait") << true;
    }
    void stopDuringProbe()
    {
        QFETCH(bool, wait);
        QTemporaryDir dir;
        TaskList tasks;
        // "slow" makes the probe sleep a minute.
        fakeTask(tasks, dir.path(), QStringLiteral("slow.avi"), QStringLiteral("00:00:10"));
        fakeTask(tasks, dir.path(), QStringLiteral("next.avi"), QStringLiteral("00:00:10"));
        BatchRun run(tasks);
        QSignalSpy finished(&run, &BatchRun::runFinished);
        BatchRunConfig c = config(describingEncoder(dir.path()), dir.path(), QStringLiteral(" -c:v libx264"));
        c.PlanStreams = true;
        QVERIFY(run.start(c));
        // One call logged means the probe of the first source is running.
        QTRY_COMPARE_WITH_TIMEOUT(calls(dir.path()).size(), 1, 20000);
        QElapsedTimer clock;
        clock.start();
        if (wait)
            run.stopAndWait();
        else
            run.stop();
        // stopAndWait may already have emitted runFinished; otherwise the test waits for it.
        QVERIFY(finished.size() == 1 || finished.wait(20000));
        // The stop ends the run well before the probe's minute is up.
        QVERIFY(clock.elapsed() < 20000);
        QCOMPARE(finished.first().first().value<BatchRun::Outcome>(), BatchRun::Stopped);
        QCOMPARE(statuses(tasks), (QStringList{"Stop", "OK"}));
        // Only the probe's call is logged: no encoder was started.
        QCOMPARE(calls(dir.path()).size(), 1);
        ForgetMediaInfo();
    }

    // A pause while the run describes a source holds the encoder back until resume().
    void pauseDuringProbe()
    {
        QTemporaryDir dir;
        TaskList tasks;
        // "brief" makes the probe take about a second.
        fakeTask(tasks, dir.path(), QStringLiteral("brief.avi"), QStringLiteral("00:00:10"));
        BatchRun run(tasks);
        QSignalSpy finished(&run, &BatchRun::runFinished);
        BatchRunConfig c = config(describingEncoder(dir.path()), dir.path(), QStringLiteral(" -c:v libx264"));
        c.PlanStreams = true;
        QVERIFY(run.start(c));
        QTRY_COMPARE_WITH_TIMEOUT(calls(dir.path()).size(), 1, 20000);
        // pause() accepts while the probe runs.
        QVERIFY(run.pause());
        QTest::qWait(2500);  // the description has come meanwhile
        QCOMPARE(calls(dir.path()).size(), 1);
        // No encoder has started and the run has not finished.
        QCOMPARE(finished.size(), 0);
        run.resume();
        QVERIFY(finished.wait(20000));
        QCOMPARE(statuses(tasks), (QStringList{"Complete"}));
        // The probe's call, then the encoder's.
        QCOMPARE(calls(dir.path()).size(), 2);
        ForgetMediaInfo();
    }

    // ---- the output is never lost, misnamed or reported done when it is not

    static QStringList leftovers(const QString &folder)
    {
        // The run's temporary files, matched by their name pattern, hidden ones included.
        return QDir(folder).entryList({QStringLiteral("*orvelle-tmp*")}, QDir::Files | QDir::Hidden | QDir::System);
    }

    // Only "/" separates a name from its folder: names with ":" keep their whole name and
    // touch no unrelated file; two sources of one name write two files.
    void namesOfOneRun()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in/"));
        const QString out = dir.filePath(QStringLiteral("out/"));
        // The subfolder "other" holds a second source with the first one's name.
        QDir().mkpath(in + QStringLiteral("other"));
        QDir().mkpath(out);
        const QStringList names{QStringLiteral("Meeting 10:30.avi"), QStringLiteral("Standup 10:30.avi"),
                                QStringLiteral("take:clip.avi"), QStringLiteral("other/Meeting 10:30.avi")};
        for (const QString &n : names)
            QVERIFY(QFile::copy(m_clip2, in + n));
        // "take:clip.avi" would hit this clip.mp4 if ":" split a name from a folder.
        TestUtil::writeFile(out + QStringLiteral("clip.mp4"), "unrelated");
        TaskList tasks;
        for (const QString &n : names) {
            ProbeResults probe;
            probe.Duration = probe.End = m_duration2;
            probe.Start = QStringLiteral("00:00:00.0");
            // NewTaskRecord builds a row from the path and the probe results; the probe sets
            // duration, end and start.
            const ltvItemData r = NewTaskRecord(in + n, probe, QStringLiteral(".mp4"));
            tasks.WriteTaskRow(tasks.appendRow(r.SourceFile), ColAll, r);
        }
        // Column 3 keeps the whole name, ":" included.
        QCOMPARE(tasks.cell(0, 3), QStringLiteral("Meeting 10:30"));
        BatchRun run(tasks);
        QStringList outputs;
        connect(&run, &BatchRun::taskFinished, this,
                [&](int, const QString &, const QString &o) { outputs.append(QFileInfo(o).fileName()); });
        const auto end = runToEnd(run, config(TestUtil::builtAppDir() + QStringLiteral("wmaspi.dll"), out,
                                              QStringLiteral(" -c:v mpeg4")));
        QCOMPARE(end.value(1).toInt(), 0);
        QCOMPARE(statuses(tasks), QStringList(4, QStringLiteral("Complete")));
        // The fourth task shares the first one's name; as index 3 it gets "_4".
        QCOMPARE(outputs, (QStringList{"Meeting 10:30.mp4", "Standup 10:30.mp4", "take:clip.mp4",
                                       "Meeting 10:30_4.mp4"}));
        for (const QString &o : outputs)
            QVERIFY2(decodes(out + o), qPrintable(o));
        // The unrelated clip.mp4 is untouched.
        QCOMPARE(TestUtil::readFile(out + QStringLiteral("clip.mp4")), QByteArray("unrelated"));
        QVERIFY(leftovers(out).isEmpty());
    }

    // With overwriting on, a conversion that fails, is stopped, or cannot put its file in
    // place leaves the old file as it was and no temporary file; a success replaces a
    // symbolic link at the output name, not the file it points to.
    void oldOutputSurvives_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");
        QTest::newRow("broken source") << "broken" << "Error";
        QTest::newRow("stop") << "stop" << "Stop";
        QTest::newRow("empty cut") << "empty" << "Error";
        QTest::newRow("link replaced") << "link" << "Complete";
    }
    void oldOutputSurvives()
    {
        QFETCH(QString, how);
        QFETCH(QString, status);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(out);
        const QString source = dir.filePath(QStringLiteral("a.mp4"));
        const QString output = out + QStringLiteral("a.mp4");
        const QString target = dir.filePath(QStringLiteral("target.mp4"));
        // This text is compared afterwards to prove the old output was kept.
        const QByteArray old = "the old output, kept";
        // In the link case the output name is a symbolic link to target.mp4.
        if (how == QLatin1String("link")) {
            TestUtil::writeFile(target, old);
            QVERIFY(QFile::link(target, output));
        } else {
            TestUtil::writeFile(output, old);
        }
        if (how == QLatin1String("broken"))
            RunHelpers::writeBrokenCopy(m_clip3, source);
        else
            QVERIFY(QFile::copy(m_clip3, source));
        TaskList tasks;
        // The empty cut: the task believes the file lasts 20 s and starts at 10.
        addTask(tasks, source, how == QLatin1String("empty") ? QStringLiteral("00:00:20") : m_duration3,
                QStringLiteral(".mp4"));
        // A cut at 10 s for 5 s in a 3 s file leaves nothing to encode.
        if (how == QLatin1String("empty"))
            RunHelpers::setCut(tasks, 0, QStringLiteral("00:00:10"), QStringLiteral("00:00:05"));
        BatchRun run(tasks);
        QString options = QStringLiteral(" -c:v mpeg4");
        if (how == QLatin1String("stop")) {
            // Paced at the clip's speed, so the stop comes while the encoder writes.
            options += QStringLiteral(" -vf realtime -flush_packets 1");
            // At each progress report the temporary file exists and the old output is unchanged;
            // then the stop is requested.
            connect(&run, &BatchRun::progressChanged, &run, [&] {
                QCOMPARE(leftovers(out).size(), 1);
                QCOMPARE(TestUtil::readFile(output), old);
                run.stop();
            });
        }
        const auto end = runToEnd(run, config(TestUtil::builtAppDir() + QStringLiteral("wmaspi.dll"), out, options));
        QCOMPARE(statuses(tasks), QStringList{status});
        // No temporary file is left, in any of the four cases.
        QVERIFY2(leftovers(out).isEmpty(), qPrintable(leftovers(out).join(' ')));
        if (how == QLatin1String("link")) {
            // A success replaces the link itself with a regular file and leaves the file it
            // pointed to untouched.
            QVERIFY(!QFileInfo(output).isSymLink());
            QVERIFY(decodes(output));
            QCOMPARE(TestUtil::readFile(target), old);
        } else {
            QCOMPARE(TestUtil::readFile(output), old);
        }
    }

    // The output folder removed while the encoder runs: that task and the next are
    // errors, not "Complete".
    void outputFolderRemoved()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        TaskList tasks;
        fakeTask(tasks, dir.path(), QStringLiteral("a.avi"), QStringLiteral("00:00:10"));
        fakeTask(tasks, dir.path(), QStringLiteral("b.avi"), QStringLiteral("00:00:10"));
        BatchRun run(tasks);
        // Every read of encoder output removes the whole output folder, while the fake is still
        // sleeping.
        connect(&run, &BatchRun::outputRead, &run, [&] { QDir(out).removeRecursively(); });
        // One read, then a 300 ms sleep before the fake exits.
        const auto end = runToEnd(run, config(RunHelpers::fakeEncoderPath(), out, QStringLiteral(" -say x -sleep 300")));
        // Failed tasks do not stop the run: the outcome is Completed with both tasks failed.
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(end.value(1).toInt(), 2);
        QCOMPARE(statuses(tasks), (QStringList{"Error", "Error"}));
    }

    // A cut from 2 to 8.5 lasts 6.5 s, to the tenth.
    void cutKeepsItsTenths()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("ten.mp4"));
        // A 10 s clip, long enough for a cut ending at 8.5 s.
        QVERIFY(TestUtil::makeClip(source, 10));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
        TaskList tasks;
        addTask(tasks, source, RunHelpers::probeDurationText(source), QStringLiteral(".mp4"));
        // Start at 2 s, for a length of 6.5 s.
        RunHelpers::setCut(tasks, 0, QStringLiteral("00:00:02"), QStringLiteral("00:00:06.5"));
        BatchRun run(tasks);
        const auto end = runToEnd(run, config(TestUtil::builtAppDir() + QStringLiteral("wmaspi.dll"),
                                              dir.filePath(QStringLiteral("out")), QStringLiteral(" -c:v mpeg4 -an")));
        QCOMPARE(statuses(tasks), QStringList{"Complete"});
        const double seconds = TestUtil::probeEntry(dir.filePath(QStringLiteral("out/ten.mp4")), QStringLiteral("format"),
                                                    QStringLiteral("duration"))
                                   .toDouble();
        // Within 0.05 s of 6.5, so the tenth survives and is not rounded to whole seconds.
        QVERIFY2(std::abs(seconds - 6.5) <= 0.05, qPrintable(QString::number(seconds)));
    }
};

// Runs the tests under a QCoreApplication with no GUI; its event loop carries the run's signals
// and processes.
QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
