// Sound and picture keep their places in the output, with real ffmpeg on small sources:
// a recording whose sound starts after its picture, converted to AVI (which stores no start
// time for sound); cuts that start before a late picture, and cuts past the seek lead (the
// picture shown is the one at the cut, and a text subtitle burnt in is the one of its
// time). Each task goes through the batch run with its plan, as the window and the
// command line run it.
#include "conversion/batchrun.h"
#include "conversion/taskstatus.h"
#include "runhelpers.h"
#include "tasks/timevalues.h"
#include "testutil.h"

#include <QtTest>
#include <QImage>
#include <QRegularExpression>

namespace {

// The loudest sample of the output's first sound track between from and to (seconds), in
// dB; -100 without any sound there.
double MaxVolume(const QString &file, double from, double to)
{
    const QString text = TestUtil::run(QStringLiteral(ORVELLE_FFMPEG),
                                       {"-hide_banner", "-i", file, "-map", "0:a:0", "-af",
                                        QStringLiteral("atrim=%1:%2,volumedetect").arg(from).arg(to), "-f", "null", "-"});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+) dB")).match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -100;
}

// The output's picture at the given second, in grey.
QImage FrameAt(const QString &file, double seconds, const QString &to)
{
    TestUtil::run(QStringLiteral(ORVELLE_FFMPEG), {"-hide_banner", "-loglevel", "error", "-y", "-ss",
                                                   QString::number(seconds), "-i", file, "-frames:v", "1",
                                                   "-pix_fmt", "gray", to});
    return QImage(to);
}

double MeanGrey(const QImage &image, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    }
    return sum / (area.width() * area.height());
}

}  // namespace

class TestStreamTiming : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString at(const QString &name) const { return m_dir.filePath(name); }

    void make(const QStringList &args)
    {
        int code = -1;
        const QString text = TestUtil::run(QStringLiteral(ORVELLE_FFMPEG),
                                           QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args, &code);
        QVERIFY2(code == 0, qPrintable(text));
    }

    // Converts source with the options into ext, cut from start for clip when start is
    // given; returns the output, or empty when the task did not complete cleanly.
    QString convert(const QString &source, const QString &options, const QString &ext, const QString &start = {},
                    const QString &clip = {})
    {
        TaskList tasks;
        RunHelpers::addTask(tasks, source, RunHelpers::probeDurationText(source), ext);
        if (!start.isEmpty())
            RunHelpers::setCut(tasks, 0, start, clip);
        BatchRun run(tasks);
        QString output;
        QEventLoop loop;
        connect(&run, &BatchRun::taskFinished, &loop, [&](int, const QString &, const QString &out) { output = out; });
        connect(&run, &BatchRun::runFinished, &loop, [&] { loop.quit(); });
        BatchRunConfig config;
        config.EncoderPath = TestUtil::builtAppDir() + QStringLiteral("wmaspi.dll");
        const QString folder = at(QStringLiteral("out/"));
        QDir().mkpath(folder);
        config.OutputFolder = folder;
        config.OutputExt = ext;
        config.RunOptions = options;
        config.RenameSetting = [] { return false; };
        config.PlanStreams = true;
        if (!run.start(config))
            return {};
        loop.exec();
        const QString status = tasks.cell(0, 2);
        if (status != TaskStatus::Complete) {
            qWarning("%s: %s %s", qPrintable(source), qPrintable(status), qPrintable(run.failureReason(source)));
            return {};
        }
        return output;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A TV recording's sound often starts after its first picture. AVI keeps no start time
    // for sound: without the lead-in of silence it would play that much early.
    void lateSoundInAvi()
    {
        const QString source = at(QStringLiteral("late sound.ts"));
        make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4", "-itsoffset", "0.8", "-f", "lavfi",
              "-i", "sine=frequency=440:duration=3.2", "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset",
              "ultrafast", "-c:a", "aac", source});
        // The profile's own audio filter (its volume) still applies after the lead-in.
        const QString out = convert(source, QStringLiteral(" -c:v mpeg4 -c:a libmp3lame -af volume=0.5"),
                                    QStringLiteral(".avi"));
        QVERIFY(!out.isEmpty());
        QVERIFY2(MaxVolume(out, 0, 0.6) < -60, "sound before its time");
        const double loud = MaxVolume(out, 1.0, 2.0);
        QVERIFY2(loud > -40, qPrintable(QString::number(loud)));
    }

    // A cut that starts before the picture does (sound first, picture from 2 s): all the
    // sound of the cut is kept, from the output's start.
    void cutBeforeLatePicture_data()
    {
        QTest::addColumn<QString>("container");
        QTest::newRow("Matroska") << "mkv";
        QTest::newRow("transport stream") << "ts";
    }
    void cutBeforeLatePicture()
    {
        QFETCH(QString, container);
        const QString source = at(QStringLiteral("late picture.") + container);
        make({"-itsoffset", "2", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
              "sine=frequency=440:duration=5", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
              "-c:a", "aac", source});
        const QString out = convert(source, QStringLiteral(" -c:v libx264 -preset ultrafast -c:a aac"),
                                    QStringLiteral(".mkv"), QStringLiteral("00:00:01"), QStringLiteral("00:00:03"));
        QVERIFY(!out.isEmpty());
        const double first = MaxVolume(out, 0, 0.5);
        QVERIFY2(first > -40, qPrintable(QStringLiteral("the cut's first half second is silent (%1 dB)").arg(first)));
        const double sound = TestUtil::probeEntry(out, QStringLiteral("a:0"), QStringLiteral("start_time")).toDouble();
        QVERIFY2(sound < 0.1, qPrintable(QString::number(sound)));
    }

    // Past the seek lead the encoder seeks, then drops the lead: the first picture is the
    // one at the cut's start (the source's grey rises 8 levels a second).
    void cutPastTheLead()
    {
        const QString source = at(QStringLiteral("ramp.mkv"));
        make({"-f", "lavfi", "-i", "nullsrc=size=64x64:rate=10:duration=30,geq=lum='8*T':cb=128:cr=128", "-c:v",
              "libx264", "-preset", "ultrafast", "-g", "50", source});
        const QString out = convert(source, QStringLiteral(" -c:v libx264 -preset ultrafast"), QStringLiteral(".mp4"),
                                    QStringLiteral("00:00:15"), QStringLiteral("00:00:05"));
        QVERIFY(!out.isEmpty());
        const double grey = MeanGrey(FrameAt(out, 0, at(QStringLiteral("first.pgm"))), QRect(16, 16, 32, 32));
        QVERIFY2(qAbs(grey - 8 * 15) < 4, qPrintable(QString::number(grey)));
        const double length = TestUtil::probeEntry(out, QStringLiteral("format"), QStringLiteral("duration")).toDouble();
        QVERIFY2(qAbs(length - 5) < 0.3, qPrintable(QString::number(length)));
    }

    // The cut's first picture is the source's picture at the start, whole: a seek into an
    // AVI's first second, where packed B-frames sit, gave grey smears up to the next key
    // frame.
    void firstPictureIsWhole_data()
    {
        QTest::addColumn<QStringList>("encoding");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::newRow("AVI with packed B-frames, 10.1 s")
            << QStringList{"-c:v", "mpeg4", "-vtag", "XVID", "-q:v", "4", "-g", "300", "-bf", "2"} << "packed.avi"
            << "00:00:10.1";
        QTest::newRow("Matroska, past the lead")
            << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-g", "100"} << "pattern.mkv" << "00:00:17.3";
    }
    void firstPictureIsWhole()
    {
        QFETCH(QStringList, encoding);
        QFETCH(QString, name);
        QFETCH(QString, start);
        const QString source = at(name);
        make(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=30"} + encoding + QStringList{source});
        const QString out = convert(source, QStringLiteral(" -c:v libx264 -preset ultrafast"), QStringLiteral(".mp4"),
                                    start, QStringLiteral("00:00:02"));
        QVERIFY(!out.isEmpty());
        const QImage got = FrameAt(out, 0, at(QStringLiteral("got.pgm")));
        // The source's own picture there, decoded from its start.
        const QString want = at(QStringLiteral("want.pgm"));
        TestUtil::run(QStringLiteral(ORVELLE_FFMPEG), {"-hide_banner", "-loglevel", "error", "-y", "-i", source, "-ss",
                                                      QString::number(TimeToSeconds(start)), "-frames:v", "1",
                                                      "-pix_fmt", "gray", want});
        const QImage expected(want);
        QCOMPARE(got.size(), expected.size());
        double difference = 0;
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x)
                difference += qAbs(qGray(got.pixel(x, y)) - qGray(expected.pixel(x, y)));
        }
        difference /= got.width() * got.height();
        QVERIFY2(difference < 8, qPrintable(QStringLiteral("differs by %1 grey levels a pixel").arg(difference)));
    }

    // A text subtitle burnt in after a seek is the one of the cut's time, not of the
    // file's first seconds.
    void burntSubtitleAfterSeek()
    {
        const QString srt = TestUtil::writeFile(at(QStringLiteral("late.srt")),
                                                "1\n00:00:20,000 --> 00:00:22,000\nLATE WORDS\n\n");
        const QString source = at(QStringLiteral("subtitled.mkv"));
        make({"-f", "lavfi", "-i", "color=c=black:size=320x240:rate=10:duration=30", "-i", srt, "-map", "0", "-map",
              "1", "-c:v", "libx264", "-preset", "ultrafast", "-c:s", "srt", source});
        const QString out = convert(source, QStringLiteral(" -c:v libx264 -preset ultrafast -map 0:V:0? -map 0:s:0? -c:s burn-in"),
                                    QStringLiteral(".mp4"), QStringLiteral("00:00:20"), QStringLiteral("00:00:02"));
        QVERIFY(!out.isEmpty());
        const QImage frame = FrameAt(out, 0.5, at(QStringLiteral("subtitle.pgm")));
        QVERIFY(!frame.isNull());
        // The words are drawn near the bottom of the black picture.
        int lit = 0;
        for (int y = frame.height() * 3 / 4; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x)
                lit += qGray(frame.pixel(x, y)) > 128;
        }
        QVERIFY2(lit > 50, qPrintable(QStringLiteral("%1 bright pixels").arg(lit)));
    }
};

QTEST_GUILESS_MAIN(TestStreamTiming)
#include "tst_streamtiming.moc"
