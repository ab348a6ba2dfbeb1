// Each output checked against what its source promised: a source that ends early or holds
// damage never ends as a plain "Complete" (orvelle-cli, its JSON events and the window),
// whole sources of every awkward kind stay plain, and the full check decodes each output.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "conversion/failurereason.h"
#include "conversion/runendtext.h"
#include "conversion/outputcheck.h"
#include "runhelpers.h"
#include "settings/ui/settingform.h"
#include "testutil.h"

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

namespace {
const QString Mp4Profile = QStringLiteral("MP4 - H.264 Video + AAC Audio");
const QString Mp3Profile = QStringLiteral("MP3 - Audio Only");
const QString GifProfile = QStringLiteral("GIF - Animated Picture");

// ffmpeg's own lines, as a task's output holds them.
const QString Progress8 = QStringLiteral(
    "frame=  100 fps=0.0 q=20.0 size=  256kB time=00:00:04.00 bitrate= 1kbits/s speed=5x    \r"
    "frame=  200 fps=0.0 q=-1.0 Lsize=  512kB time=00:00:08.00 bitrate= 1kbits/s speed=5x    \n");
// A single final progress line reaching 4 s. Against 8.3 s it leaves a shortfall of 4.3 s, which
// is a warning. Against 4.4 s it leaves 0.4 s, which is within the 0.5 s allowance.
const QString Progress4 = QStringLiteral(
    "frame=  100 fps=0.0 q=-1.0 Lsize=  256kB time=00:00:04.00 bitrate= 1kbits/s speed=5x    \n");

// Cuts a file to the given share of its bytes.
bool cutFile(const QString &from, const QString &to, double share)
{
    // An empty or unreadable source makes the cut fail instead of writing an empty file. The kept
    // length is truncated, so share 0.5 of 1 000 001 bytes keeps 500 000 bytes.
    const QByteArray bytes = TestUtil::readFile(from);
    // A non-empty return from writeFile is what counts as success here.
    return !bytes.isEmpty() && !TestUtil::writeFile(to, bytes.left(qsizetype(bytes.size() * share))).isEmpty();
}

// Overwrites a stretch of bytes in the middle of a copy of the file with noise.
bool holedFile(const QString &from, const QString &to)
{
    // The noise stretch starts at the middle and runs 60 000 bytes.
    QByteArray bytes = TestUtil::readFile(from);
    // Files under 200 000 bytes are refused, so the stretch from size/2 to size/2 + 60 000 always
    // stays inside the file.
    if (bytes.size() < 200000)
        return false;
    // The seed is fixed, so the noise, and with it the damage, is the same on every run.
    quint32 seed = 1;
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 60000; ++i) {
        // This is a linear congruential step. Bits 16 and up of each new seed give one noise byte,
        // and the assignment keeps only the low eight of them.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return !TestUtil::writeFile(to, bytes).isEmpty();
}

// Runs the ffmpeg named at build time with the banner hidden, only errors printed, and overwriting
// on. Returns true only for exit code 0.
bool ffmpeg(const QStringList &args)
{
    // The code starts at -1, so a run that leaves it untouched counts as a failure rather than a
    // success.
    int code = -1;
    TestUtil::run(QStringLiteral(ORVELLE_FFMPEG),
                  QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-v"), QStringLiteral("error"),
                              QStringLiteral("-y")} + args,
                  &code);
    return code == 0;
}

// A picture and a sound of the given lengths (-1: no sound) from ffmpeg's test sources.
QStringList testSources(double seconds, double soundSeconds, const QString &size = QStringLiteral("320x240"))
{
    // Always one lavfi picture input at 25 frames a second. For example, testSources(6, 3) adds a
    // second input: a 3 s sine next to a 6 s picture.
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds)};
    // Any length of zero or less leaves the sound out, not only -1.
    if (soundSeconds > 0)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(soundSeconds);
    return args;
}

// Splits the --json standard output into lines, parses each one as a JSON object, and keeps those
// whose "event" equals the given name. A line that does not parse yields an empty object, which
// never matches a non-empty name.
QList<QJsonObject> jsonEvents(const QString &out, const QString &event)
{
    QList<QJsonObject> events;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.value(QStringLiteral("event")).toString() == event)
            events.append(o);
    }
    return events;
}
}  // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase first.
// initTestCase writes every source under m_root. All later tests read those sources through src()
// and run the command from m_app.
class TestOutputCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Holds the program folder that makeCliAppDir fills, kept apart from the sources and outputs
    // in m_root.
    QTemporaryDir m_programDir;
    QString m_app;  // a program folder with the shipped profiles and the command copied in
    QString m_src;  // the generated sources

    // m_src ends with a slash, so a bare file name can be appended to it directly.
    QString src(const QString &name) const { return m_src + name; }

    // Each call gets its own output folder under m_root. The extra arguments go before the source,
    // and --json makes standard output a stream of JSON events that jsonEvents can pick apart.
    TestUtil::CliResult convert(const QString &source, const QString &profile, const QStringList &more = {})
    {
        // The XXXXXX in the template is replaced to give each call a fresh folder name.
        QTemporaryDir out(m_root.filePath(QStringLiteral("out-XXXXXX")));
        // Without this, the folder and the converted file would be deleted when out goes out of
        // scope at return. damagedSourcesWarn still checks the output's size after that.
        out.setAutoRemove(false);
        return TestUtil::runCli(m_app, QStringList{QStringLiteral("--json"), QStringLiteral("--profile"), profile,
                                                   QStringLiteral("--output"), out.path(), QStringLiteral("--overwrite")}
                                           + more + QStringList{source});
    }

private Q_SLOTS:
    // If any QVERIFY here fails, QtTest skips every test in the case, since they all read these
    // files.
    void initTestCase()
    {
        m_app = TestUtil::makeCliAppDir(m_programDir, true);
        QVERIFY(!m_app.isEmpty());
        // The trailing slash is what lets src() simply concatenate names.
        m_src = m_root.filePath(QStringLiteral("sources/"));
        QVERIFY(QDir().mkpath(m_src));
        // The H.264 and AAC arguments shared by the MP4, Matroska and short/long-sound sources.
        // ultrafast keeps generation quick.
        const QStringList h264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                               QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac")};
        // Whole sources.
        QVERIFY(ffmpeg(testSources(8.3, 8.3) + h264 + QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"), src("phone.mp4")}));
        // An 8 s Matroska file, used whole and as the source for the 40 % and 95 % cuts.
        QVERIFY(ffmpeg(testSources(8, 8) + h264 + QStringList{src("video.mkv")}));
        // MPEG-2 video with MP2 sound in a transport stream, picked by the .ts extension. Its half
        // cut becomes cut.ts.
        QVERIFY(ffmpeg(testSources(8, 8) + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
                                                       QStringLiteral("-c:a"), QStringLiteral("mp2"), src("recording.ts")}));
        // MPEG-4 video with MP3 sound in AVI. Its index is stripped and it is cut in half further
        // down.
        QVERIFY(ffmpeg(testSources(8, 8) + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                                                       QStringLiteral("libmp3lame"), src("camera.avi")}));
        QVERIFY(ffmpeg(testSources(6, 6) + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
                                                       QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-f"),
                                                       QStringLiteral("vob"), src("dvd.vob")}));
        // A bare MPEG-1 picture stream: its length is only estimated from its bit rate.
        QVERIFY(ffmpeg(testSources(6, -1) + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg1video"),
                                                        QStringLiteral("-f"), QStringLiteral("mpeg1video"), src("elementary.mpg")}));
        // The picture runs 6 s but the sound only 3 s.
        QVERIFY(ffmpeg(testSources(6, 3) + h264 + QStringList{src("shortsound.mp4")}));
        // The picture runs only 2 s while the sound runs 6 s. This feeds the rows where the sound
        // is left out.
        QVERIFY(ffmpeg(testSources(2, 6) + h264 + QStringList{src("longsound.mp4")}));
        // A camera's or a Blu-ray's transport stream: 192-byte packets.
        QVERIFY(ffmpeg(testSources(4, 4) + h264 + QStringList{QStringLiteral("-f"), QStringLiteral("mpegts"),
                                                             QStringLiteral("-mpegts_m2ts_mode"), QStringLiteral("1"),
                                                             src("camera.m2ts")}));
        // The select filter keeps the first 20 frames and then every third frame, and vfr keeps
        // the gaps in the timestamps. Of 150 frames, that keeps frames 0–19 and 21, 24 … 147: 20 +
        // 43 = 63 frames.
        QVERIFY(ffmpeg(testSources(6, -1) + QStringList{QStringLiteral("-vf"), QStringLiteral("select='not(mod(n\\,3))+lt(n\\,20)'"),
                                                        QStringLiteral("-vsync"), QStringLiteral("vfr"), QStringLiteral("-c:v"),
                                                        QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                                        src("variable.mkv")}));
        // -g 50 places a key frame every 50 frames, so every 2 s at 25 fps. Cutting off the first
        // third therefore starts the stream between key frames.
        QVERIFY(ffmpeg(testSources(8, 8) + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                                       QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("50"),
                                                       QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                                                       QStringLiteral("mpegts"), src("broadcast.ts")}));
        // Theora video with Vorbis sound in Ogg. Its half cut tests the missing end mark.
        QVERIFY(ffmpeg(testSources(8, 8) + QStringList{QStringLiteral("-c:v"), QStringLiteral("libtheora"), QStringLiteral("-c:a"),
                                                       QStringLiteral("libvorbis"), src("film.ogv")}));
        // An AVI without its index (its last chunk), and a TV recording that begins between
        // two key frames (the first third of its packets gone).
        const QByteArray avi = TestUtil::readFile(src("camera.avi"));
        // The cut below is only meaningful if the tag is found past the start of the file.
        QVERIFY(avi.lastIndexOf("idx1") > 0);
        // left() drops the last idx1 tag and everything after it.
        TestUtil::writeFile(src("noindex.avi"), avi.left(avi.lastIndexOf("idx1")));
        const QByteArray ts = TestUtil::readFile(src("broadcast.ts"));
        // A third of the size, rounded down to a multiple of 188 (the transport stream packet
        // size), so the remainder starts on a packet boundary. For example, 300 000 bytes gives
        // 531 × 188 = 99 828.
        TestUtil::writeFile(src("midgop.ts"), ts.mid(ts.size() / 3 / 188 * 188));

        // Damaged sources.
        QVERIFY(cutFile(src("phone.mp4"), src("half.mp4"), 0.5));
        QVERIFY(cutFile(src("video.mkv"), src("forty.mkv"), 0.4));
        QVERIFY(cutFile(src("recording.ts"), src("cut.ts"), 0.5));
        QVERIFY(cutFile(src("camera.avi"), src("cut.avi"), 0.5));
        QVERIFY(cutFile(src("film.ogv"), src("half.ogv"), 0.5));
        // Only 5 % is lost here, far less than the half cuts above.
        QVERIFY(cutFile(src("video.mkv"), src("nearly.mkv"), 0.95));
        // Noise in the middle of a whole MP4, so the length stays intact and only the decoding
        // errors can tell.
        QVERIFY(holedFile(src("phone.mp4"), src("holed.mp4")));
    }

    // ---- the rules, from ffmpeg's own lines

    void checkOutput_data()
    {
        // The first four columns fill an OutputCheckInput. The last two are the exact warnings
        // expected and a piece of text the joined log lines must contain.
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("profileWords");
        QTest::addColumn<bool>("pictureLeftOut");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QString>("logLine");

        const QStringList none;
        // Progress8 holds two progress lines joined by \r. The later one, at 00:00:08.00, is what
        // the log reports as converted.
        QTest::newRow("whole") << 8.0 << Progress8 << none << false << none
                               << "Check: converted 00:00:08.0 of 00:00:08.0 (a shortfall up to 0.5 s is allowed): whole";
        // 8.3 − 4.0 = 4.3 s short, well past the 0.5 s allowance, so the early-end warning appears
        // with both times.
        QTest::newRow("half") << 8.3 << Progress4 << none << false
                              << QStringList{"the source ends early: 00:00:04.0 of 00:00:08.3 converted (the file may be "
                                             "damaged or incomplete)"}
                              << "Check: converted 00:00:04.0 of 00:00:08.3 (a shortfall up to 0.5 s is allowed): ends early";
        // 4.4 − 4.0 = 0.4 s short, inside 0.5 s, so there is no warning. An empty log line means
        // the log is not checked.
        QTest::newRow("a last frame short") << 4.4 << Progress4 << none << false << none << "";
        // The allowance grows with length: 0.5 s for 8 s but 4.0 s for 200 s. Reaching 196.1 s
        // leaves 3.9 s short, which still counts as whole.
        QTest::newRow("2 % of a long file") << 200.0 << QStringLiteral("time=00:03:16.10 \n") << none << false << none
                                            << "(a shortfall up to 4.0 s is allowed): whole";
        // Reaching 194 s leaves 6 s short of 200 s, past the 4.0 s allowance, so this one ends
        // early.
        QTest::newRow("3 % of a long file") << 200.0 << QStringLiteral("time=00:03:14.00 \n") << none << false
                                            << QStringList{"the source ends early: 00:03:14.0 of 00:03:20.0 converted (the "
                                                           "file may be damaged or incomplete)"}
                                            << "";
        // The demuxer's estimate note turns off the length comparison, even though Progress4 alone
        // would fall 4 s short.
        QTest::newRow("estimated length")
            << 8.0 << QStringLiteral("[mpeg @ 0x1] Estimating duration from bitrate, this may be inaccurate\n") + Progress4
            << none << false << none << "Check: length not compared: the source's length is only estimated from its bit rate";
        // A -t in the profile's words means the output's length is set on purpose, so a 4 s result
        // of an 8 s source raises nothing.
        QTest::newRow("profile ends the output") << 8.0 << Progress4 << QStringList{"-c:v", "gif", "-t", "3"} << false
                                                 << none << "Check: length not compared: the profile sets the output's length itself";
        // A -frames:v limit also raises no early-end warning.
        QTest::newRow("frames limit") << 8.0 << Progress4 << QStringList{"-frames:v", "1"} << false << none << "";
        // With PictureLeftOut set, the lengths are not compared at all.
        QTest::newRow("sound of a video") << 8.0 << Progress4 << none << true << none
                                          << "Check: length not compared: the output leaves out the picture";
        // An expected length of -1 stands for an unknown source length.
        QTest::newRow("unknown length") << -1.0 << Progress4 << none << false << none
                                        << "Check: length not compared: the source's length is not known";
        // Without any time= field the converted length cannot be read, so nothing is compared.
        QTest::newRow("no progress") << 8.0 << QStringLiteral("Output #0, mp4\n") << none << false << none
                                     << "Check: length not compared: the encoder did not tell how far it came";
        // Three error lines from one damaged spot are expected to count as 2 decoding errors, and
        // the plural wording is used.
        QTest::newRow("damage") << 8.0
                                << QStringLiteral("[h264 @ 0x1] Invalid NAL unit size (3810 > 2099).\n"
                                                  "[h264 @ 0x1] Error splitting the input into NAL units.\n"
                                                  "Error while decoding stream #0:0: Invalid data found when processing input\n")
                                       + Progress8
                                << none << false << QStringList{"2 decoding errors in the source: the output may show glitches"}
                                << "Check: 2 decoding error(s) in the source";
        // One concealment line counts as a single error, with singular wording. The length is
        // whole: 4 s of 4 s.
        QTest::newRow("a damaged last frame")
            << 4.0
            << QStringLiteral("[mpeg2video @ 0x1] concealing 280 DC, 280 AC, 280 MV errors in P frame\n") + Progress4
            << none << false << QStringList{"1 decoding error in the source: the output may show a glitch"} << "";
        // The "Last message repeated 11 times" line adds 11 to the one corrupt-frame line, giving
        // 12. The early-end warning comes before the damage warning.
        QTest::newRow("repeated damage") << 8.0
                                         << QStringLiteral("clip.mp4: corrupt decoded frame in stream 0\n") + Progress4
                                                + QStringLiteral("    Last message repeated 11 times\n")
                                         << none << false
                                         << QStringList{"the source ends early: 00:00:04.0 of 00:00:08.0 converted (the file "
                                                        "may be damaged or incomplete)",
                                                        "12 decoding errors in the source: the output may show glitches"}
                                         << "";
        // Damage phrases inside Metadata blocks, for input or output, count as zero errors.
        QTest::newRow("metadata that speaks of damage is no damage")
            << 8.0
            << QStringLiteral("Input #0, matroska,webm, from 'talk.mkv':\n  Metadata:\n"
                              "    title           : concealing 1 DC, 1 AC, 1 MV errors; corrupt decoded frame\n"
                              "    COMMENT         : a\n                    : error while decoding MB 1 2\n"
                              "Output #0, mp4, to 'talk.mp4':\n  Metadata:\n"
                              "    title           : concealing 1 DC, 1 AC, 1 MV errors; corrupt decoded frame\n")
                   + Progress8
            << none << false << none << "Check: 0 decoding error(s) in the source";
        // A Matroska demuxer complaint about an unreadable stretch counts as one decoding error.
        QTest::newRow("a stretch of a Matroska file lost")
            << 8.0 << QStringLiteral("[matroska,webm @ 0x1] 0x00 at pos 31170 (0x79c2) invalid as first byte of an EBML number\n")
                          + Progress8
            << none << false << QStringList{"1 decoding error in the source: the output may show a glitch"} << "";
        // These h264 start-up notes count as zero errors, and their repeat line adds nothing
        // either.
        QTest::newRow("start-up notes are no damage")
            << 8.0
            << QStringLiteral("[h264 @ 0x1] non-existing PPS 0 referenced\n[h264 @ 0x1] decode_slice_header error\n"
                              "[h264 @ 0x1] no frame!\n    Last message repeated 3 times\n")
                   + Progress8
            << none << false << none << "Check: 0 decoding error(s) in the source";
    }

    // Compares the whole warning list in order. The log line is only a substring of all log lines
    // joined, and is checked only when it is non-empty.
    void checkOutput()
    {
        QFETCH(double, expected);
        QFETCH(QString, output);
        QFETCH(QStringList, profileWords);
        QFETCH(bool, pictureLeftOut);
        QFETCH(QStringList, warnings);
        QFETCH(QString, logLine);
        OutputCheckInput input;
        input.ExpectedSeconds = expected;
        input.EncoderOutput = output;
        input.ProfileWords = profileWords;
        input.PictureLeftOut = pictureLeftOut;
        const OutputCheck check = CheckOutput(input);
        QCOMPARE(check.Warnings, warnings);
        QVERIFY2(logLine.isEmpty() || check.LogLines.join(QLatin1Char('\n')).contains(logLine),
                 qPrintable(check.LogLines.join(QLatin1Char('\n'))));
    }

    // As the run counts: read by read, a message split between two reads, the middle of a
    // long output never lost.
    void damageCountedAsItComes()
    {
        // The NAL error plus its 4 repeats gives 5. The final corrupt-frame message, with no line
        // end, makes 6. Progress lines are separated by \r.
        const QByteArray output = "frame= 1 time=00:00:01.00\r[h264 @ 0x1] Invalid NAL unit size (3 > 2).\n"
                                  "    Last message repeated 4 times\nframe= 9 time=00:00:02.00\r"
                                  "clip.ts: corrupt decoded frame in stream 0";
        // Step 1 feeds one byte at a time, 7 and 64 split messages mid-line, and the full size
        // feeds everything at once. Every split must give 6, so a part-line has to carry over
        // between feeds.
        for (int step : {1, 7, 64, int(output.size())}) {
            DamageCounter counter;
            for (qsizetype at = 0; at < output.size(); at += step)
                counter.feed(output.mid(at, step));
            QCOMPARE(counter.count(), 6);
        }
        // Counting the whole text at once must agree with the piece-by-piece counter.
        QCOMPARE(CountDecodingErrors(QString::fromLatin1(output)), 6);
    }

    void verifyFailure_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<QString>("reason");
        // A clean decode with code 0 gives an empty reason.
        QTest::newRow("decodes") << "" << 0 << false << "";
        // Only the first error line is quoted: the leading empty line is skipped and the following
        // "more" line is left out.
        QTest::newRow("an error line") << "\n[h264 @ 0x5] Invalid NAL unit size (12 > 3).\n[h264 @ 0x5] more\n" << 0 << false
                                       << "the output does not decode: [h264 @ 0x5] Invalid NAL unit size (12 > 3).";
        // A non-zero code with no error text is reported through the code itself.
        QTest::newRow("a code alone") << "" << 1 << false << "the output does not decode (the decoder ended with code 1)";
        // With crashed set, the code is read as a signal number and the output counts as unchecked
        // rather than undecodable.
        QTest::newRow("killed") << "" << 9 << true << "the output could not be checked: the decoder was stopped by signal 9";
    }

    void verifyFailure()
    {
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        QFETCH(bool, crashed);
        QFETCH(QString, reason);
        QCOMPARE(VerifyFailure(output, exitCode, crashed), reason);
    }

    // RunEndText takes the file count, the failed tasks and the tasks with warnings, and builds
    // the end-of-run message.
    void runEndText()
    {
        const QList<FailedTask> none;
        // EarlyEndWarning(4, 8.3) renders the times as 00:00:04.0 and 00:00:08.3.
        const FailedTask early{"half.mp4", EarlyEndWarning(4, 8.3)};
        const FailedTask damaged{"holed.mp4", DamageWarning(3)};
        const FailedTask failed{"bad.avi", "Invalid data found when processing input"};
        // With no failures and no warnings the text is empty, which means no end message.
        QCOMPARE(RunEndText(2, none, none), QString());
        QCOMPARE(RunEndText(2, none, {early}),
                 "The conversion is completed, but 1 of 2 files ended early\n\nhalf.mp4: the source ends early: "
                 "00:00:04.0 of 00:00:08.3 converted (the file may be damaged or incomplete)");
        // Mixing an early end and damage changes the heading to name both.
        QVERIFY(RunEndText(3, none, {early, damaged}).startsWith("The conversion is completed, but 2 of 3 files ended early or hold damage\n\n"));
        // Failures come first with their reasons, then a separate damage block counted against the
        // same total of 3.
        QCOMPARE(RunEndText(3, {failed}, {damaged}),
                 "The conversion is completed, but 1 of 3 files failed.\n\nbad.avi: Invalid data found when processing "
                 "input\n\n1 of 3 files hold damage\n\nholed.mp4: 3 decoding errors in the source: the output may show glitches");
    }

    // A file's end, told by how it is built: whole packets of a transport stream, an AVI's
    // media list as long as it says.
    void endMissing_data()
    {
        // The file's bytes and whether its end is expected to count as missing.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("missing");
        // Builds count packets of size bytes, filled with 0x11, with the transport stream sync
        // byte 0x47 at offset syncAt in each.
        const auto packets = [](int count, int size, int syncAt) {
            QByteArray b(count * size, '\x11');
            for (int i = 0; i < count; ++i)
                b[i * size + syncAt] = '\x47';
            return b;
        };
        // Encodes v as four little-endian bytes, so 14 becomes 0E 00 00 00.
        const auto le32 = [](quint32 v) {
            QByteArray b(4, '\0');
            for (int i = 0; i < 4; ++i)
                b[i] = char(v >> (8 * i));
            return b;
        };
        // RIFF "AVI ": a header list, the media list holding media bytes, then the index.
        const auto avi = [&](int media, bool index, const QByteArray &riffType = "AVI ") {
            // The list size counts the 4-byte "hdrl" type plus 10 filler bytes, giving 22 bytes in
            // all with the tag and size.
            const QByteArray hdrl = "LIST" + le32(4 + 10) + "hdrl" + QByteArray(10, 'h');
            // The movi list's size covers its type and media bytes, so a cut anywhere before its
            // end falls short of what it promises.
            const QByteArray movi = "LIST" + le32(4 + media) + "movi" + QByteArray(media, 'm');
            // The optional index is 16 bytes of payload after its tag and size, so 24 bytes.
            const QByteArray idx1 = index ? "idx1" + le32(16) + QByteArray(16, 'i') : QByteArray();
            const QByteArray body = riffType + hdrl + movi + idx1;
            // The RIFF size covers the body but not the RIFF tag and size field. avi(101, true)
            // gives a 163-byte body and a 171-byte file.
            return "RIFF" + le32(body.size()) + body;
        };
        // 10 × 188 = 1880 bytes, whole packets only.
        QTest::newRow("ts: whole packets") << packets(10, 188, 0) << false;
        // 1800 = 9 × 188 + 108, so the file stops 108 bytes into the tenth packet.
        QTest::newRow("ts: stops inside a packet") << packets(10, 188, 0).left(1800) << true;
        // 192-byte packets with the sync byte 4 bytes in.
        QTest::newRow("m2ts: whole packets") << packets(10, 192, 4) << false;
        // 1000 = 5 × 192 + 40, so the file stops 40 bytes into the sixth packet.
        QTest::newRow("m2ts: stops inside a packet") << packets(10, 192, 4).left(1000) << true;
        // No sync pattern and no RIFF header: any size passes.
        QTest::newRow("neither: any size") << QByteArray(1001, 'x') << false;
        QTest::newRow("avi: whole") << avi(101, true) << false;
        // The file ends exactly where movi ends, so a missing index alone is not a missing end.
        QTest::newRow("avi: without its index") << avi(101, false) << false;
        // 12 RIFF bytes + 22 hdrl bytes + a 12-byte movi header = 46, so 60 bytes stops 14 bytes
        // into the 101 media bytes.
        QTest::newRow("avi: stops in its media") << avi(101, true).left(60) << true;
        // A file that stops 5 bytes short inside its index is not a missing end; only the media
        // list counts.
        QTest::newRow("avi: stops in its index") << avi(100, true).chopped(5) << false;
        // The check has to walk on into the second RIFF list. There, 46 header bytes put the cut
        // at 70 bytes 24 bytes into its 50 media bytes.
        QTest::newRow("avi over 1 GB: the second chunk stops in its media")
            << avi(20, true) + avi(50, false, "AVIX").left(70) << true;
        QTest::newRow("avi over 1 GB: whole") << avi(20, true) + avi(50, false, "AVIX") << false;
        // A RIFF file whose type is not AVI is not judged. Here 16 header bytes + 92 = 108 = 8 +
        // 100, so it is whole anyway.
        QTest::newRow("wave file") << QByteArray("RIFF" + le32(100) + "WAVEfmt ").append(92, 'w') << false;
    }

    void endMissing()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, missing);
        // Hands out 12 bytes at a position, enough for a tag, a size and a list type. The AVI
        // check reads chunk headers through this instead of taking the whole file.
        const auto chunkAt = [&file](qint64 pos) { return file.mid(pos, 12); };
        // The transport stream check sees only the first 400 bytes, enough for two packets of
        // either size, plus the file's total size.
        const bool got = file.startsWith("RIFF") ? AviEndMissing(file.size(), chunkAt)
                                                 : TransportStreamEndMissing(file.left(400), file.size());
        QCOMPARE(got, missing);
    }

    // ---- real sources through orvelle-cli

    void damagedSourcesWarn_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("warning");
        // The wording used when the end is found missing from the file's structure, not from the
        // converted length.
        const QString missingEnd = QStringLiteral("the source ends early: its end is missing");
        // Half of 8.3 s leaves about 4 s, so only the seconds digits are matched.
        QTest::newRow("mp4 cut to half") << "half.mp4" << Mp4Profile << "the source ends early: 00:00:04.";
        // 40 % of 8 s is about 3 s.
        QTest::newRow("mkv cut to 40 %") << "forty.mkv" << Mp4Profile << "the source ends early: 00:00:03.";
        // A transport stream's length is read from what is left; the cut packet tells.
        QTest::newRow("ts cut mid-stream") << "cut.ts" << Mp4Profile << missingEnd;
        // Only the start of the wording is matched here, since the row may be caught either by its
        // length or by its missing end.
        QTest::newRow("avi cut mid-stream") << "cut.avi" << Mp4Profile << "the source ends early";
        // The sound alone: no picture is decoded, so no damaged picture tells.
        QTest::newRow("ts cut mid-stream, as MP3") << "cut.ts" << Mp3Profile << missingEnd;
        QTest::newRow("avi cut mid-stream, as MP3") << "cut.avi" << Mp3Profile << missingEnd;
        // The length is intact here; only the decoding-error count can produce this warning.
        QTest::newRow("mp4 with damage inside") << "holed.mp4" << Mp4Profile << "decoding errors in the source";
        // Less is lost than the length check allows: Matroska's demuxer tells.
        QTest::newRow("mkv without its last 5 %") << "nearly.mkv" << Mp4Profile << missingEnd;
        // Ogg's length is read from its last page: only the missing end mark tells.
        QTest::newRow("ogv cut to half") << "half.ogv" << Mp4Profile << missingEnd;
    }

    // Each damaged source must still finish as "complete", with the warning in standard error, in
    // the task-end event and in the summary.
    void damagedSourcesWarn()
    {
        QFETCH(QString, source);
        QFETCH(QString, profile);
        QFETCH(QString, warning);
        const TestUtil::CliResult r = convert(src(source), profile);
        // A run whose task completes with warnings is expected to exit with code 3. On a mismatch,
        // the code and standard error are printed.
        QVERIFY2(r.exitCode == 3, qPrintable(QString::number(r.exitCode) + r.err));
        // Named by its source, as a failure reason is.
        QVERIFY2(r.err.contains(QStringLiteral("  ") + source + QStringLiteral(": warning: ")) && r.err.contains(warning),
                 qPrintable(r.err));
        const QList<QJsonObject> ends = jsonEvents(r.out, QStringLiteral("task-end"));
        // A single source gives exactly one task-end event.
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends[0].value("status").toString(), QStringLiteral("complete"));
        const QJsonArray warnings = ends[0].value("warnings").toArray();
        QVERIFY(!warnings.isEmpty());
        // The expected warning may sit first or last, for example after an early-end warning.
        QVERIFY(warnings.first().toString().contains(warning) || warnings.last().toString().contains(warning));
        // The output is kept: all the source holds, whole.
        const QString output = ends[0].value("output").toString();
        // The output must exist and be non-empty, which depends on convert keeping its folder.
        QVERIFY(QFileInfo(output).size() > 0);
        QVERIFY(ends[0].value("converted").toDouble() > 0);
        QVERIFY(ends[0].value("duration").toDouble() > 0);
        // The run summary counts the task among those with warnings.
        QVERIFY(r.err.contains(QStringLiteral("(1 with warnings)")));
    }

    void wholeSourcesStayComplete_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<QString>("logLine");
        const QStringList none;
        QTest::newRow("phone mp4") << "phone.mp4" << Mp4Profile << none << ": whole";
        QTest::newRow("mkv") << "video.mkv" << Mp4Profile << none << ": whole";
        // The MPEG-2 transport stream made in initTestCase.
        QTest::newRow("ts starting at 1.4 s") << "recording.ts" << Mp4Profile << none << ": whole";
        QTest::newRow("dvd vob") << "dvd.vob" << Mp4Profile << none << ": whole";
        QTest::newRow("estimated length") << "elementary.mpg" << Mp4Profile << none << "only estimated";
        QTest::newRow("avi without index") << "noindex.avi" << Mp4Profile << none << ": whole";
        // Starting between key frames must not count as a loss.
        QTest::newRow("tv recording from mid-picture") << "midgop.ts" << Mp4Profile << none << ": whole";
        QTest::newRow("sound shorter than picture") << "shortsound.mp4" << Mp4Profile << none << ": whole";
        QTest::newRow("variable frame rate") << "variable.mkv" << Mp4Profile << none << ": whole";
        // Starting at 2 s into the 8.3 s file makes the expected length 6.3 s.
        QTest::newRow("cut to the end of the file")
            << "phone.mp4" << Mp4Profile << QStringList{"--start", "00:00:02"} << "of 00:00:06.3";
        // An end past the file is accepted: the cut ends where the source ends.
        QTest::newRow("cut ending past the end of the file")
            << "phone.mp4" << Mp4Profile << QStringList{"--start", "00:00:02", "--end", "00:01:00"} << "of 00:00:06.3";
        QTest::newRow("ogv") << "film.ogv" << Mp4Profile << none << ": whole";
        QTest::newRow("half ogv, cut before what is missing")
            << "half.ogv" << Mp4Profile << QStringList{"--end", "00:00:02"} << "of 00:00:02.0";
        QTest::newRow("frame rate changed") << "video.mkv" << Mp4Profile << QStringList{"--set", "Frame Rate=60"} << ": whole";
        // Only that a check line was logged is matched, since a GIF profile may set its own
        // length.
        QTest::newRow("gif") << "video.mkv" << GifProfile << none << "Check:";
        QTest::newRow("mp3 of a video") << "video.mkv" << Mp3Profile << none << "leaves out the picture";
        QTest::newRow("mp3 of a short sound") << "shortsound.mp4" << Mp3Profile << none << "leaves out the picture";
        // Dropping the sound, whose 6 s exceed the 2 s picture, must not read as an early end.
        QTest::newRow("gif of a picture shorter than its sound") << "longsound.mp4" << GifProfile << none
                                                                << "leaves out the sound";
        QTest::newRow("no sound kept, picture shorter than sound")
            << "longsound.mp4" << Mp4Profile << QStringList{"--set", "Disable Audio=Yes"} << "leaves out the sound";
        QTest::newRow("m2ts") << "camera.m2ts" << Mp4Profile << none << ": whole";
    }

    void wholeSourcesStayComplete()
    {
        QFETCH(QString, source);
        QFETCH(QString, profile);
        QFETCH(QStringList, more);
        QFETCH(QString, logLine);
        const TestUtil::CliResult r = convert(src(source), profile, more);
        QVERIFY2(r.exitCode == 0, qPrintable(QString::number(r.exitCode) + r.err));
        // Any appearance of "warning" in standard error fails the row.
        QVERIFY2(!r.err.contains(QStringLiteral("warning")), qPrintable(r.err));
        const QList<QJsonObject> ends = jsonEvents(r.out, QStringLiteral("task-end"));
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends[0].value("status").toString(), QStringLiteral("complete"));
        // The warnings array must be empty even when present.
        QCOMPARE(ends[0].value("warnings").toArray().size(), 0);
        // The log says what was compared.
        const QString log = jsonEvents(r.out, QStringLiteral("run-end")).value(0).value("log").toString();
        const QString text = QString::fromUtf8(TestUtil::readFile(log));
        // Only the last 800 characters of the log are printed on failure.
        QVERIFY2(text.contains(logLine), qPrintable(text.right(800)));
    }

    // ---- the full check

    void verifyDecodesEachOutput()
    {
        // --verify adds a full decode of each output after conversion. A clean one logs that the
        // output decodes whole.
        TestUtil::CliResult r = convert(src("video.mkv"), Mp4Profile, {QStringLiteral("--verify")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString log = jsonEvents(r.out, QStringLiteral("run-end")).value(0).value("log").toString();
        QVERIFY(QString::fromUtf8(TestUtil::readFile(log)).contains(QStringLiteral("Check: the output decodes whole")));

        // A decoder that finds an error: the task fails with its line, and nothing takes the
        // output's name.
        QTemporaryDir dir;
        // A separate program folder, so the replaced file never touches m_app.
        const QString app = TestUtil::makeCliAppDir(dir, true);
        QFile::remove(app + QStringLiteral("wmaspi.dll"));
        // The script answers any call whose arguments hold the word null with the error line and
        // code 1, and passes every other call to ffmpeg. The conversion succeeds and only the
        // null-output decode fails.
        RunHelpers::writeScript(app + QStringLiteral("wmaspi.dll"),
                                "#!/bin/sh\ncase \" $* \" in *\" null \"*) echo '[h264 @ 0x5] Invalid NAL unit size (12 > 3).' "
                                ">&2; exit 1;; esac\nexec " ORVELLE_FFMPEG " \"$@\"\n");
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // No --json and no --overwrite here. Errors are read from plain standard error.
        r = TestUtil::runCli(app, {QStringLiteral("--verify"), QStringLiteral("--profile"), Mp4Profile,
                                   QStringLiteral("--output"), out, src("video.mkv")});
        // The task fails, so the run is expected to exit with code 1.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("the output does not decode: [h264 @ 0x5] Invalid NAL unit size (12 > 3).")),
                 qPrintable(r.err));
        // Hidden files are included, so no output or partly written file may stay in the folder.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // ---- the window

    void windowMarksAndHoldsBack()
    {
        // Keeps the application alive if the window closes, so the test can go on after the run.
        QApplication::setQuitOnLastWindowClosed(false);
        QStringList messages;
        QList<QMessageBox::Icon> icons;
        // Captures each message box's icon, caption and text instead of showing it.
        TMainForm::MessageHook = [&](QMessageBox::Icon icon, const QString &caption, const QString &text) {
            messages.append(caption + QLatin1Char('|') + text);
            icons.append(icon);
        };
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, true);
        const QString out = appDir + QStringLiteral("out/");
        QVERIFY(QDir().mkpath(out));
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {}).MainForm);
        form->show();
        // Selecting the profile by its text is what sets OutputExt.
        form->cmbProfile->setCurrentIndex(form->cmbProfile->findText(Mp4Profile));
        QCOMPARE(form->OutputExt, QStringLiteral(".mp4"));
        form->edtOutputdir->setText(out);
        form->SettingForm->chkOpenDir->setChecked(false);
        form->SettingForm->chkExit->setChecked(true);  // held back: the run has a warning
        form->AddTaskFile(src("half.mp4"));
        form->AddTaskFile(src("video.mkv"));
        // Adding files completes asynchronously, so the test waits up to 30 s for both rows.
        QTRY_COMPARE_WITH_TIMEOUT(form->Tasks.count(), 2, 30000);
        // Waits until each row's first cell is filled before starting.
        QTRY_VERIFY_WITH_TIMEOUT(!form->Tasks.cell(0, 0).isEmpty() && !form->Tasks.cell(1, 0).isEmpty(), 30000);

        QTest::mouseClick(form->tbtnStart, Qt::LeftButton);
        // Run must exist right after the click, since the spy below attaches to it.
        QVERIFY(form->Run);
        QSignalSpy finished(form->Run, &BatchRun::runFinished);
        // Allows up to 180 s for both conversions.
        QVERIFY(finished.wait(180000));
        // Delivers queued events, so the end message and status marks are in place before
        // checking.
        QCoreApplication::processEvents();

        // A warning does not change the status text: both rows read "Complete".
        QCOMPARE(RunHelpers::statuses(form->Tasks), (QStringList{"Complete", "Complete"}));
        QCOMPARE(form->Tasks.statusMark(0), TaskModel::StatusMark::Warning);
        QCOMPARE(form->Tasks.statusMark(1), TaskModel::StatusMark::None);
        // The warning mark shows as an icon in column 3.
        QVERIFY(!form->Tasks.model()->index(0, 3).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY2(form->TaskToolTip(0).contains(QStringLiteral("the source ends early: 00:00:04.")),
                 qPrintable(form->TaskToolTip(0)));
        // Exactly one end message, naming the file that ended early.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(QStringLiteral("Complete|The conversion is completed, but 1 of 2 files ended "
                                                       "early\n\nhalf.mp4: the source ends early")),
                 qPrintable(messages[0]));
        // A run with a warning ends with a warning icon, not an information one.
        QCOMPARE(icons[0], QMessageBox::Warning);
        QVERIFY(form->isVisible());  // Auto Exit held back
        // The task's log is looked up by its source path and must record the warning.
        const TaskLogRecord *log = form->Run->taskLog(src("half.mp4"));
        QVERIFY(log && log->text().contains(QStringLiteral("Warning: the source ends early")));

        // The next run starts from a clean slate: the mark goes with the old status.
        form->Tasks.WriteTaskRow(0, 2, ltvItemData{src("half.mp4"), {}, {}, QStringLiteral("OK")});
        QCOMPARE(form->Tasks.statusMark(0), TaskModel::StatusMark::None);
        // The hook is static and captures locals of this function by reference, so it is cleared
        // before they go away.
        TMainForm::MessageHook = nullptr;
    }
};

// Generates main, which creates the application and runs every private slot of the class.
QTEST_MAIN(TestOutputCheck)
#include "tst_outputcheck.moc"
