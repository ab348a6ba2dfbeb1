// The media probe: the cut of the encoder's output, real ffmpeg on generated clips, and
// a stand-in encoder where the exact text, its pacing or its end matter.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "conversion/encoderchannel.h"
#include "conversion/probe.h"
#include "tasks/timevalues.h"
#include "testutil.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

using TestUtil::writeFile;

namespace {
// The tests expect this program to answer with the probed file's own content. In the arguments
// test a file holding %ARGS% comes back as "[-i][path]", and in fakeEncoder the results carry the
// path where the script holds %PATH%.
const QString FakeEncoder = QStringLiteral(ORVELLE_TESTS_BIN "fake_probe_encoder");
// The frame size every real clip should give. It keeps its leading blank and the bracketed aspect
// text, as the parse rows do.
const QString SizeOf160 = QStringLiteral(" 160x120 [SAR 1:1 DAR 4:3]");
}  // namespace

// Each private slot is one test, and each *_data slot feeds rows to the test of the same name.
// m_clips is filled once by initTestCase and read by realClips.
class TestProbe : public QObject
{
    Q_OBJECT

    QTemporaryDir m_clips;

private Q_SLOTS:
    // This runs once before every test. If a QVERIFY fails here, Qt Test skips the test functions.
    void initTestCase()
    {
        QVERIFY(m_clips.isValid());
        // The trailing slash lets the file names below be joined by plain concatenation.
        const QString dir = m_clips.path() + QLatin1Char('/');
        QVERIFY(TestUtil::makeClip(dir + "h264.mp4", 2, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
        QVERIFY(TestUtil::makeClip(dir + "mpeg4.avi", 2, {"-c:v", "mpeg4", "-c:a", "mp3"}));
        // The colour tags give this clip a pixel-format field with commas inside parentheses. That
        // is the case the parse rows test on text, here met on real encoder output.
        QVERIFY(TestUtil::makeClip(dir + "bt709.mp4", 1,
                                   {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
                                    "-color_primaries", "bt709", "-color_trc", "bt709"}));
        // Names that must reach the encoder unchanged: the content does not matter.
        for (const char *name : {"with blanks.mp4", "quote\"d.mp4", "-lead.mp4", "ünïcødé $HOME.mp4"})
            QVERIFY(QFile::copy(dir + "h264.mp4", dir + QString::fromUtf8(name)));
    }

    // Each row holds the encoder's text, the path handed to the parser, and the Duration and
    // FrameSize it should yield.
    void parse_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("frameSize");
        // Duration is the text after "Duration: " up to the next comma: here "00:01:05.3".
        // FrameSize is the third comma-separated field after "Video:". For "c1, c2, 640x480, c4"
        // that is " 640x480", blank included; commas inside parentheses do not split fields in the
        // longer rows.
        QTest::newRow("three lines") << QStringLiteral("C:\\v\\a.avi\r\nDuration: 00:01:05.3, start 0\r\nVideo: c1, c2, 640x480, c4")
                                     << QStringLiteral("C:\\v\\a.avi") << QStringLiteral("00:01:05.3")
                                     << QStringLiteral(" 640x480");
        // A whole probe: the banner before the path, stream metadata and the closing complaint after.
        QTest::newRow("commas in parentheses")
            << QStringLiteral("ffmpeg version 5.1, Copyright (c)\n  configuration: --a, --b\n"
                              "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/hd.mp4':\n"
                              "  Metadata:\n    encoder         : Lavf59.27.100\n"
                              "  Duration: 00:00:10.01, start: 0.000000, bitrate: 5000 kb/s\n"
                              "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), "
                              "yuv420p(tv, bt709, progressive), 1920x1080 [SAR 1:1 DAR 16:9], 4000 kb/s, 25 fps\n"
                              "    Metadata:\n      handler_name    : VideoHandler\n"
                              "At least one output file must be specified\n")
            << QStringLiteral("/v/hd.mp4") << QStringLiteral("00:00:10.01")
            << QStringLiteral(" 1920x1080 [SAR 1:1 DAR 16:9]");
        // The path itself holds "Duration:" and "Video,". The expected values come from the lines
        // after it, so the search must not take words from inside the path.
        QTest::newRow("words in the path")
            << QStringLiteral("from '/v/Duration: 1, Video, x.avi':\n  Duration: 00:00:03.00, start: 0\n"
                              "  Stream #0:0: Video: mpeg4 (Simple Profile) (FMP4 / 0x34504D46), yuv420p, 320x240, 25 fps")
            << QStringLiteral("/v/Duration: 1, Video, x.avi") << QStringLiteral("00:00:03.00")
            << QStringLiteral(" 320x240");
        // Newer encoders (6.1, 7.1): more metadata, stream durations and "(default)" marks.
        QTest::newRow("ffmpeg 6.1 mp4")
            << QStringLiteral("ffmpeg version 6.1.1 Copyright (c) 2000-2023 the FFmpeg developers\n"
                              "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/a.mp4':\n"
                              "  Metadata:\n    major_brand     : isom\n    encoder         : Lavf60.16.100\n"
                              "  Duration: 00:00:10.00, start: 0.000000, bitrate: 210 kb/s\n"
                              "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), "
                              "320x240 [SAR 1:1 DAR 4:3], 200 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n"
                              "      Metadata:\n        handler_name    : VideoHandler\n"
                              "        vendor_id       : [0][0][0][0]\n"
                              "At least one output file must be specified\n")
            << QStringLiteral("/v/a.mp4") << QStringLiteral("00:00:10.00") << QStringLiteral(" 320x240 [SAR 1:1 DAR 4:3]");
        // The per-stream DURATION metadata and the audio stream must not win over the container's
        // "Duration:" line, which gives "00:01:05.32".
        QTest::newRow("ffmpeg 7.1 mkv")
            << QStringLiteral("ffmpeg version 7.1 Copyright (c) 2000-2024 the FFmpeg developers\n"
                              "Input #0, matroska,webm, from '/v/b.mkv':\n"
                              "  Metadata:\n    ENCODER         : Lavf61.7.100\n"
                              "  Duration: 00:01:05.32, start: 0.000000, bitrate: 612 kb/s\n"
                              "  Stream #0:0: Video: h264 (High), yuv420p(tv, bt709, progressive), 1280x720 [SAR 1:1 DAR 16:9], "
                              "25 fps, 25 tbr, 1k tbn\n"
                              "      Metadata:\n        DURATION        : 00:01:05.320000000\n"
                              "  Stream #0:1: Audio: opus, 48000 Hz, stereo, fltp (default)\n"
                              "      Metadata:\n        DURATION        : 00:01:05.301000000\n"
                              "At least one output file must be specified\n")
            << QStringLiteral("/v/b.mkv") << QStringLiteral("00:01:05.32") << QStringLiteral(" 1280x720 [SAR 1:1 DAR 16:9]");
        // Metadata values that hold the words, on their line or on a later line of a value,
        // before the encoder's own lines: a title, a description, the first stream's title.
        QTest::newRow("words in metadata")
            << QStringLiteral("Input #0, matroska,webm, from '/v/talk.mkv':\n"
                              "  Metadata:\n    title           : Short Duration Film\n"
                              "    DESCRIPTION     : Video: shot on a phone\n"
                              "                    : Duration: 01:00:00.00, start: 0.000000, bitrate: 1 kb/s\n"
                              "  Duration: 00:00:08.00, start: 0.000000, bitrate: 115 kb/s\n"
                              "  Stream #0:0(eng): Audio: aac (LC), 44100 Hz, mono, fltp (default)\n"
                              "    Metadata:\n      title           : Video, sound, and more\n"
                              "  Stream #0:1: Video: h264 (High), yuv420p(progressive), 320x240 [SAR 1:1 DAR 4:3], 25 fps\n")
            << QStringLiteral("/v/talk.mkv") << QStringLiteral("00:00:08.00") << QStringLiteral(" 320x240 [SAR 1:1 DAR 4:3]");
        // The path appears but there is no Duration or Video line, so both fields come back empty;
        // parse still checks Start as set.
        QTest::newRow("unreadable file") << QStringLiteral("/v/gone.avi: No such file or directory\n")
                                         << QStringLiteral("/v/gone.avi") << QString() << QString();
        // "Duration: N/A" counts as no duration, and with no Video line the frame size is empty
        // too.
        QTest::newRow("no duration") << QStringLiteral("/v/a.avi\n  Duration: N/A\n") << QStringLiteral("/v/a.avi")
                                     << QString() << QString();
    }
    // In every row End mirrors Duration, even when Duration is empty. Start is always
    // "00:00:00.0", whatever the text holds.
    void parse()
    {
        QFETCH(QString, output);
        QFETCH(QString, path);
        QFETCH(QString, duration);
        QFETCH(QString, frameSize);
        const ProbeResults r = ParseProbeOutput(output, path);
        QCOMPARE(r.Duration, duration);
        QCOMPARE(r.FrameSize, frameSize);
        QCOMPARE(r.Start, QStringLiteral("00:00:00.0"));
        QCOMPARE(r.End, duration);
    }

    // A batch probe's output: each input's part runs from its "Input #k" line to the first
    // line that is not indented, and only a part that names the file counts.
    void batchSection_data()
    {
        // Input 0 is closed by an unindented warning line, which belongs to no part even though it
        // mentions Duration. Input 1's name holds a doubled quote and ", Video". It ends at the
        // error line for c.avi, which never gets an Input header.
        const QString out = QStringLiteral(
            "ffmpeg version 5.1\n"
            "Input #0, avi, from '/v/a.avi':\n  Duration: 00:00:02.00, start: 0.0\n  Stream #0:0: Video: x, y, 64x48, z\n"
            "[mov @ 0x1] a warning, with Duration: 9\n"
            "Input #1, mov, from '/v/it''s, Video.mp4':\n  Duration: 00:00:01.00, start: 0.0\n"
            "/v/c.avi: Invalid data found when processing input\n");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("section");
        // The part ends just before the "[mov" warning line. It keeps the line end of its last
        // indented line.
        QTest::newRow("first") << out << 0 << "/v/a.avi"
                               << "Input #0, avi, from '/v/a.avi':\n  Duration: 00:00:02.00, start: 0.0\n"
                                  "  Stream #0:0: Video: x, y, 64x48, z\n";
        // The path is matched as the header prints it, doubled quote and comma included.
        QTest::newRow("second, to the error line") << out << 1 << "/v/it''s, Video.mp4"
                                                   << "Input #1, mov, from '/v/it''s, Video.mp4':\n  Duration: "
                                                      "00:00:01.00, start: 0.0\n";
        // No "Input #2" header exists, so index 2 has no part.
        QTest::newRow("never described") << out << 2 << "/v/c.avi" << QString();
        // The right index with another file's name gives nothing.
        QTest::newRow("another file's part") << out << 0 << "/v/b.avi" << QString();
        // "/v/a" is only a prefix of the header's name "/v/a.avi", and a prefix must not count as
        // a match.
        QTest::newRow("a longer name's part") << out << 0 << "/v/a" << QString();
        // A part may start at offset 0 and run to the end of the text without a final line end.
        QTest::newRow("at the very start, no line end")
            << QStringLiteral("Input #0, avi, from '/v/a.avi':\n  Duration: 1, x") << 0 << "/v/a.avi"
            << "Input #0, avi, from '/v/a.avi':\n  Duration: 1, x";
        // A header with no line end after it yields no part.
        QTest::newRow("header without line end") << QStringLiteral("Input #0, avi, from '/v/a.avi':") << 0
                                                 << "/v/a.avi" << QString();
        // Output with no Input header at all gives an empty part for any index.
        QTest::newRow("not an ffmpeg") << QStringLiteral("fake encoder: cannot read\n") << 0 << "/v/a.avi"
                                       << QString();

        // A file's text dressed up as the next input's header and length: a metadata value
        // with a line break, or a name. Either header is there twice, or out of its turn:
        // no part of such an output counts (its files are probed one by one).
        const QString b = QStringLiteral("Input #1, avi, from '/v/b.avi':\n  Duration: 00:00:05.00, start: 0.0\n");
        // An unindented line in a.mp4's metadata imitates input 1's header with a false length,
        // and then the real header for b.avi follows.
        const QString spoofed = QStringLiteral(
            "Input #0, mov, from '/v/a.mp4':\n  Metadata:\n    title           : x\n"
            "Input #1, avi, from '/v/b.avi':\n  Duration: 09:09:09.00, start: 0.0\n"
            "  Duration: 00:00:02.00, start: 0.0\n") + b;
        // "Input #1" now appears twice, so even the genuine b.avi part is refused.
        QTest::newRow("header twice: the spoofed file") << spoofed << 1 << "/v/b.avi" << QString();
        // The same duplicate also voids input 0's part: the whole output is rejected, not just the
        // repeated index.
        QTest::newRow("header twice: the spoofing file") << spoofed << 0 << "/v/a.mp4" << QString();
        // Input #2 appears before any Input #1, which is out of turn, so b.avi's part is refused
        // too.
        QTest::newRow("a later input's header first")
            << QStringLiteral("Input #0, mov, from '/v/a.mp4':\n  Metadata:\n    title           : x\n"
                              "Input #2, avi, from '/v/c.avi':\n  Duration: 09:09:09.00, start: 0.0\n")
                   + b
            << 1 << "/v/b.avi" << QString();
        // Here Input #1 comes before Input #0, so the order breaks and nothing counts.
        QTest::newRow("header out of order")
            << b + "Input #0, mov, from '/v/a.mp4':\n  Duration: 00:00:02.00, start: 0.0\n" << 1 << "/v/b.avi"
            << QString();
        // How the encoder prints a metadata value's line break: indented, inside its part.
        const QString indented = QStringLiteral(
            "Input #0, mov, from '/v/a.mp4':\n  Metadata:\n    title           : x\n"
            "                    : Input #1, avi, from '/v/b.avi':\n"
            "                    :   Duration: 09:09:09.00, start: 0.0\n"
            "  Duration: 00:00:02.00, start: 0.0\n");
        // The imitation header lines are indented, so they do not end the part. Input 0's part is
        // exactly the indented text.
        QTest::newRow("indented line break: the file's own part") << indented + b << 0 << "/v/a.mp4" << indented;
        // The real part for b.avi is then found and returned whole.
        QTest::newRow("indented line break: the next part") << indented + b << 1 << "/v/b.avi" << b;
    }
    // BatchProbeArguments is checked as well: each path gets its own "-i", and a blank in a name
    // stays inside one argument.
    void batchSection()
    {
        QFETCH(QString, output);
        QFETCH(int, index);
        QFETCH(QString, path);
        QFETCH(QString, section);
        QCOMPARE(BatchProbeSection(output, index, path), section);
        QCOMPARE(BatchProbeArguments({"/v/a.avi", "/v/b c.mp4"}), (QStringList{"-i", "/v/a.avi", "-i", "/v/b c.mp4"}));
    }

    // Real ffmpeg, started through the link as the window starts it.
    void realClips_data()
    {
        // Every clip here is 160x120 with square pixels: the copies share h264.mp4's content, so
        // only their names differ.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("frameSize");
        QTest::newRow("h264 mp4") << "h264.mp4" << SizeOf160;
        QTest::newRow("mpeg4 avi") << "mpeg4.avi" << SizeOf160;
        QTest::newRow("bt709") << "bt709.mp4" << SizeOf160;
        QTest::newRow("blanks") << "with blanks.mp4" << SizeOf160;
        QTest::newRow("double quote") << "quote\"d.mp4" << SizeOf160;
        QTest::newRow("leading dash") << "-lead.mp4" << SizeOf160;
        QTest::newRow("non-ASCII and $") << "ünïcødé $HOME.mp4" << SizeOf160;
    }
    void realClips()
    {
        QFETCH(QString, name);
        QFETCH(QString, frameSize);
        QTemporaryDir app;
        const QString path = m_clips.filePath(name);
        MediaProber prober(TestUtil::makeAppDir(app, false) + "wmaspi.dll");
        const ProbeResults r = prober.probe(path);
        // When the encoder fails to start, the failure message shows whatever output was captured.
        QVERIFY2(prober.lastStarted(), qPrintable(prober.lastOutput()));
        QVERIFY(!prober.lastTimedOut());
        QCOMPARE(r.FrameSize, frameSize);
        // A real probe gives hours, minutes, seconds and exactly two decimals, for example
        // "00:00:02.00".
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d$").match(r.Duration).hasMatch(),
                 qPrintable(r.Duration));
        // The reference length comes from TestUtil::probeEntry in seconds and must be positive for
        // the comparison to mean anything.
        const double expected = TestUtil::probeEntry(path, "format", "duration").toDouble();
        QVERIFY(expected > 0);
        // The text has only hundredths, so a 0.011 s allowance covers the rounding. For example,
        // 2.005 s shown as "00:00:02.00" or "00:00:02.01" is at most 0.005 s off.
        QVERIFY2(std::abs(TimeToSeconds(r.Duration) - expected) <= 0.011, qPrintable(r.Duration));
        QCOMPARE(r.Start, QStringLiteral("00:00:00.0"));
        QCOMPARE(r.End, r.Duration);
    }

    // The stand-in encoder: exact text, output in several reads, a probe that never ends.
    void fakeEncoder_data()
    {
        // The script becomes the probed file's content. timeoutMs goes to the prober, and minReads
        // is the least number of reads lastReadCount may report.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("frameSize");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<int>("minReads");
        // Everything arrives in one read. %PATH% in the result's path line stands where the file's
        // path appears.
        QTest::newRow("one read") << QByteArray("%PATH%\r\nDuration: 00:01:05.3, start 0\r\nVideo: c1, c2, 640x480, c4")
                                  << "00:01:05.3" << " 640x480" << 10000 << false << 1;
        // The last reads hold neither the path nor "Duration": the whole output still counts.
        QTest::newRow("several reads")
            << QByteArray("Input #0, avi, from '%PATH%':\n\x01  Duration: 00:01:\x01" "05.30, start: 0.000000\n\x01"
                          "  Stream #0:0: Video: mpeg4 (Simple Profile) (FMP4 / 0x34504D46), yuv420p, \x01"
                          "640x480 [SAR 1:1 DAR 4:3], 25 fps\n\x01" "At least one output file must be specified\n")
            << "00:01:05.30" << " 640x480 [SAR 1:1 DAR 4:3]" << 10000 << false << 5;
        // With a 500 ms timeout the probe must time out, yet the text read before that is still
        // parsed into a duration and a size.
        QTest::newRow("never ends") << QByteArray("%PATH%\nDuration: 00:00:07.5, start 0\nVideo: a, b, 320x240, c\n\x02")
                                    << "00:00:07.5" << " 320x240" << 500 << true << 1;
        // No output at all: no timeout, zero reads allowed, and every field including End is
        // empty.
        QTest::newRow("ends silently") << QByteArray() << "" << "" << 10000 << false << 0;
    }
    void fakeEncoder()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, duration);
        QFETCH(QString, frameSize);
        QFETCH(int, timeoutMs);
        QFETCH(bool, timedOut);
        QFETCH(int, minReads);
        // Each row gets its own directory, so the probed file always has the same name.
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath("clip.avi"), script);
        // The channel is handed to the prober so the test can check the process after probe()
        // returns.
        EncoderChannel channel;
        MediaProber prober(FakeEncoder, timeoutMs, &channel);
        QElapsedTimer clock;
        clock.start();
        const ProbeResults r = prober.probe(path);
        // Even the timed-out row must return well within 5 s, so the prober cannot wait long past
        // its own timeout.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(prober.lastTimedOut(), timedOut);
        QVERIFY2(prober.lastReadCount() >= minReads, qPrintable(QString::number(prober.lastReadCount())));
        QCOMPARE(r.Duration, duration);
        QCOMPARE(r.FrameSize, frameSize);
        QCOMPARE(r.End, duration);
        // The encoder has been ended, whether it finished or not.
        QVERIFY(channel.process());
        // Both a finished and a timed-out encoder must be no longer running once probe() returns.
        QCOMPARE(channel.process()->state(), QProcess::NotRunning);
    }

    // The path is one argument after "-i", whatever it holds; the shown text quotes it.
    void arguments()
    {
        QTemporaryDir dir;
        // The file name starts like an option and holds quotes, $HOME, a semicolon and a non-ASCII
        // letter. None of these may split or change the argument.
        const QString path = writeFile(dir.filePath(QStringLiteral("-y \"x\" $HOME; ü.avi")), "%ARGS%");
        MediaProber prober(FakeEncoder);
        prober.probe(path);
        // Exactly two arguments reach the encoder, and the path arrives whole as the second.
        QCOMPARE(prober.lastOutput(), "[-i][" + path + "]");
        QCOMPARE(ProbeArguments(path), (QStringList{"-i", path}));
        // A relative name, even one with a colon, is made absolute against the current directory
        // before it goes after "-i".
        QCOMPARE(ProbeArguments("pipe:0"), (QStringList{"-i", QDir::current().absoluteFilePath("pipe:0")}));
        // The shown command line starts with a blank and wraps the path in double quotes. Quotes
        // inside the path are left as they are.
        QCOMPARE(ProbeCommandLine(QStringLiteral("/v/a \"b\".avi")), QStringLiteral(" -i \"/v/a \"b\".avi\""));
    }

    // An encoder that cannot start leaves empty results, not those of the file before.
    void encoderMissing()
    {
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        // The encoder's file name now points at FakeEncoder, so the window runs it through the
        // link.
        QFile::remove(appDir + "wmaspi.dll");
        QVERIFY(QFile::link(FakeEncoder, appDir + "wmaspi.dll"));
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {}).MainForm);
        // This script gives a 4.0 s duration and a 64x48 frame, values the later checks must not
        // see again.
        const QString first = writeFile(dir.filePath("a.avi"), "%PATH%\nDuration: 00:00:04.0, s\nVideo: a, b, 64x48, c");
        // ProbeMediaInfo stores its results in ProbeDuration and ProbeFrameSize and puts the
        // command line first in the memo text.
        form->ProbeMediaInfo(first);
        QCOMPARE(form->ProbeDuration, QStringLiteral("00:00:04.0"));
        QCOMPARE(form->ProbeFrameSize, QStringLiteral(" 64x48"));
        QCOMPARE(form->Memo1Text().section('\n', 0, 0), ProbeCommandLine(first));
        form->show();
        form->Memo1->show();  // a memo that is shown holds the text itself
        QCOMPARE(form->Memo1->toPlainText().section('\n', 0, 0), ProbeCommandLine(first));
        form->Memo1->hide();
        form->hide();

        // With the encoder gone, the next probe cannot start.
        QVERIFY(QFile::remove(appDir + "wmaspi.dll"));
        form->AddTaskFile(dir.filePath("b.avi"));
        // The row may not exist yet when AddTaskFile returns, so the test waits up to 10 s for it.
        QVERIFY(QTest::qWaitFor([&] { return form->Tasks.count() == 1; }, 10000));
        ltvItemData r;
        form->Tasks.ReadTaskRow(0, ColAll, r);
        QCOMPARE(r.SourceFile, dir.filePath("b.avi"));
        // The earlier file's 4.0 s and 64x48 must not leak into this row.
        QVERIFY(r.Duration.isEmpty() && r.FrameSize.isEmpty() && r.EndTime.isEmpty());
        // A row whose probe could not start is still marked "OK".
        QCOMPARE(r.Status, QStringLiteral("OK"));

        MediaProber missing(dir.filePath("nothing-here"));
        const ProbeResults none = missing.probe(first);
        QVERIFY(!missing.lastStarted());
        // Start is empty too, unlike parse, where it is always filled. That shows nothing was
        // parsed at all.
        QVERIFY(none.Duration.isEmpty() && none.FrameSize.isEmpty() && none.Start.isEmpty() && none.End.isEmpty());
    }

    // TerminateEncoder ends the encoder started last and does nothing once it has ended.
    void terminateEncoder()
    {
        QTemporaryDir dir;
        const QString hang = writeFile(dir.filePath("hang.avi"), "started\n\x02");
        EncoderChannel channel;
        // A call before any encoder has started must do nothing.
        channel.TerminateEncoder();  // none started yet
        QProcess *p = channel.start(FakeEncoder, ProbeArguments(hang));
        QVERIFY(p);
        // Waiting for the first output makes sure the process is running before it is terminated.
        QVERIFY(p->waitForReadyRead(5000));
        QCOMPARE(p->state(), QProcess::Running);
        QElapsedTimer clock;
        clock.start();
        channel.TerminateEncoder();
        // TerminateEncoder returns only once the process has ended, so the state is checked
        // straight away.
        QCOMPARE(p->state(), QProcess::NotRunning);
        QVERIFY(clock.elapsed() < 5000);
        // A second call on an encoder that has already ended must do nothing.
        channel.TerminateEncoder();
        QVERIFY(!channel.start(dir.filePath("no-encoder"), {}));
        // A failed start leaves the channel with no process, not the earlier ended one.
        QVERIFY(!channel.process());
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs TestProbe. The moc
// include is needed because this Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestProbe)
#include "tst_probe.moc"
