// orvelle-cli, run as a user runs it: the built program copied into temporary program
// directories, real ffmpeg on generated clips.
#include "conversion/probe.h"
#include "profiles/profiles.h"
#include "testutil.h"

#include "tasks/timevalues.h"

#include <QtTest>
#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
using TestUtil::CliResult;
using TestUtil::childrenOf;
using TestUtil::isRunning;
using TestUtil::makeCliAppDir;

// The profile name is used three ways: as the Preferences choice made in initTestCase, as a
// --profile argument, and as a heading to find in the --list-profiles output. initTestCase
// requires it among the program directory's profiles at an index above 0.
const QString Mp4Profile = QStringLiteral("MP4 - H.264 Video + AAC Audio");

// A program directory (without the shipped data) whose one profile "Paced" paces the
// encoder at the clip's speed, so that a run lasts, and has it write each packet as it
// comes; empty when the command cannot be copied in.
QString makePacedCliAppDir(const QTemporaryDir &dir)
{
    // An empty path means the program could not be copied in. The profile is written only when the
    // path is not empty, so the caller's own isEmpty check is the one failure report.
    const QString app = makeCliAppDir(dir, false);
    // Para=3 declares three parameters, and keys 0 to 2 name their sections. Each section's cmd
    // and Value give one encoder option: "-c:v mpeg4", "-vf realtime" (ffmpeg's filter that holds
    // frames to their timestamps) and "-flush_packets 1". Type=ts gives the outputs a .ts
    // extension, which the tests look for.
    if (!app.isEmpty())
        TestUtil::writeFile(app + QStringLiteral("Profiles/Paced.apf"),
                            "[Main]\r\nType=ts\r\nPara=3\r\n0=Video Codec\r\n1=Pace\r\n2=Flush\r\n"
                            "[Video Codec]\r\nSort=1\r\nReadOnly=1\r\nList=0\r\ncmd=-c:v\r\nCaption=MPEG-4\r\nValue=mpeg4\r\n"
                            "[Pace]\r\nReadOnly=1\r\nList=0\r\ncmd=-vf\r\nCaption=Real time\r\nValue=realtime\r\n"
                            "[Flush]\r\nReadOnly=1\r\nList=0\r\ncmd=-flush_packets\r\nCaption=Yes\r\nValue=1\r\n");
    return app;
}

// An MPEG-4 clip without sound, the paced profile's source.
bool makeSilentMpeg4Clip(const QString &path, double seconds)
{
    // A small 160x120 frame keeps making the clip quick. Callers choose the length to set how long
    // a paced run lasts: 4 and 6 seconds for progress and suspend, 8 and 60 for the leftover test,
    // 30 for signals.
    return TestUtil::makeClip(path, seconds, {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}, QStringLiteral("160x120"),
                              false);
}

}  // namespace

// Each test starts the built orvelle-cli as a separate process and checks only what it prints, its
// exit status and the files it leaves. The shared clips and program copy are made once in
// initTestCase. Tests that change profiles, logs or outputs use a QTemporaryDir of their own, so
// their rows do not disturb each other.
class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // The copy of the program used by most tests. damagedProfile,
    // planLineRefusedWhereTheProfileDiffers and others make their own copies when they need to
    // edit profiles or the encoder.
    QTemporaryDir m_programDir;
    // This path ends with a separator, because callers append file names to it directly, as in
    // m_app + "Preferences.ini".
    QString m_app;         // program directory with the shipped profiles
    // dryRun checks that this folder is still empty, so no other test may convert into it. The
    // tests that really convert all pass --output.
    QString m_prefsOut;    // the output folder Preferences.ini names
    // m_clip1 is a 3-second .mp4 made with makeClip's defaults; dryRun expects an h264 video
    // stream 0 and an aac audio stream 1 in it. m_clip2 is a 3-second .avi encoded with mpeg4 and
    // mp3.
    QString m_clip1, m_clip2;

    // When appDir is empty, the run uses the shared program copy. The 120-second default covers
    // real conversions; damagedProfile passes 30 seconds.
    CliResult cli(const QStringList &args, const QString &appDir = QString(), int timeoutMs = 120000)
    {
        return TestUtil::runCli(appDir.isEmpty() ? m_app : appDir, args, timeoutMs);
    }

    // Placeholders of the tables: %CLIP1% %CLIP2% %ROOT% (the temporary folder) %PREFSOUT%.
    QStringList expand(QStringList texts) const
    {
        // The list is taken by value, so the caller's table row keeps its placeholders. Every
        // string gets all four replacements; for example "%ROOT%/notes.txt" becomes the temporary
        // folder's path followed by "/notes.txt". Single texts go through expand({s}).first().
        for (QString &t : texts) {
            t.replace(QLatin1String("%CLIP1%"), m_clip1);
            t.replace(QLatin1String("%CLIP2%"), m_clip2);
            t.replace(QLatin1String("%ROOT%"), m_root.path());
            t.replace(QLatin1String("%PREFSOUT%"), m_prefsOut);
        }
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The built binary must be executable before makeCliAppDir copies it; otherwise every
        // later test would fail with a less direct message.
        QVERIFY(QFileInfo(TestUtil::builtAppDir() + QStringLiteral("orvelle-cli")).isExecutable());
        // The true here keeps the shipped profiles, unlike makePacedCliAppDir, which passes false.
        m_app = makeCliAppDir(m_programDir, true);
        QVERIFY(!m_app.isEmpty());
        m_prefsOut = m_root.filePath(QStringLiteral("prefs-out"));
        QVERIFY(QDir().mkpath(m_prefsOut));
        // The window chose the MP4 profile, this output folder, and overwriting.
        const int position = ProfileNames(m_app).indexOf(Mp4Profile);
        QVERIFY(position > 0);
        // Version=3.2 is what --version reports ("V3.2"). The output path is what dryRun expects
        // in every row without --output. Overwrite=1 is the preference that --rename and
        // --overwrite override.
        TestUtil::writeFile(m_app + QStringLiteral("Preferences.ini"),
                            QStringLiteral("[Main]\r\nVersion=3.2\r\nProfile=%1\r\nOutput Path=%2\r\nOverwrite=1\r\n")
                                .arg(position)
                                .arg(m_prefsOut)
                                .toUtf8());
        m_clip1 = m_root.filePath(QStringLiteral("clip1.mp4"));
        m_clip2 = m_root.filePath(QStringLiteral("clip2.avi"));
        // makeClip's defaults give the h264/aac streams that dryRun's "-map 0:0 -map 0:1" rows
        // expect.
        QVERIFY(TestUtil::makeClip(m_clip1, 3));
        QVERIFY(TestUtil::makeClip(m_clip2, 3, {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                                                 QStringLiteral("mp3")}));
        // notes.txt is skipped for its extension before any probe. broken.avi has a video
        // extension, so it becomes a task that fails with the encoder's "Invalid data found" text.
        TestUtil::writeFile(m_root.filePath(QStringLiteral("notes.txt")), "not a video");
        TestUtil::writeFile(m_root.filePath(QStringLiteral("broken.avi")), "not a video either");
    }

    // The unlink result is not checked, so this goes on without failing when intakePaths never
    // created the file.
    void cleanupTestCase()
    {
        // Qt cannot name a file whose name is not UTF-8 to remove it with the folder.
        ::unlink((QFile::encodeName(m_root.filePath(QStringLiteral("intake"))) + "/bad\xff.avi").constData());
    }

    // Options and exit statuses; each bad option is a usage error (2) and says why.
    void options_data()
    {
        // Each row gives the arguments, the expected exit status, and one text that must appear
        // somewhere in standard output and one in standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");  // a part of standard output
        QTest::addColumn<QString>("err");  // a part of standard error

        // The placeholder is expanded in options(), so every row names the clip the same way
        // whatever the temporary path turns out to be.
        const QString clip = QStringLiteral("%CLIP1%");
        // An empty expected text matches any output, since QString::contains of an empty string is
        // true. Rows that leave out or err empty therefore do not check that stream.
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << "Usage: orvelle-cli [options] PATH..."
                              << "";
        // The version comes from the Version key written to Preferences.ini in initTestCase, not
        // from the binary.
        QTest::newRow("version from Preferences.ini")
            << QStringList{QStringLiteral("--version")} << 0 << "Orvelle Video Converter V3.2" << "";
        // The message gives the option without its leading dashes.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus"), clip} << 2 << ""
                                        << "Unknown option 'bogus'";
        QTest::newRow("missing value") << QStringList{clip, QStringLiteral("--output")} << 2 << ""
                                       << "Missing value after '--output'";
        // The next row shows that the profile is checked even when only listing, so a misspelt
        // --profile is never ignored.
        QTest::newRow("unknown profile") << QStringList{QStringLiteral("--profile"), QStringLiteral("Nope"), clip} << 2
                                         << "" << "There is no profile \"Nope\"";
        QTest::newRow("unknown profile, listing")
            << QStringList{QStringLiteral("--list-profiles"), QStringLiteral("--profile"), QStringLiteral("Nope")} << 2
            << "" << "There is no profile \"Nope\"";
        QTest::newRow("unknown parameter") << QStringList{QStringLiteral("--set"), QStringLiteral("Colour=Red"), clip}
                                           << 2 << "" << "has no parameter \"Colour\"";
        // Captions are checked against the parameter's list; "24" is not among the Frame Rate
        // captions in the shipped MP4 profile.
        QTest::newRow("caption not in the list")
            << QStringList{QStringLiteral("--set"), QStringLiteral("Frame Rate=24"), clip} << 2 << ""
            << "\"24\" is not a choice of \"Frame Rate\"";
        // One row per bad size, named after it. "Custom Size" is a caption in the list
        // (listProfiles shows "Custom Size (WIDTHxHEIGHT)"), but as a value it is refused like the
        // malformed sizes; each row expects the hint "such as 320x240".
        for (const char *size : {"0x240", "320x", "320 x 240", "-320x240", "Custom Size"})
            QTest::newRow(qPrintable(QStringLiteral("bad video size %1").arg(QLatin1String(size))))
                << QStringList{QStringLiteral("--set"), QStringLiteral("Video Size=") + QLatin1String(size), clip} << 2
                << "" << "such as 320x240";
        // listProfiles shows this parameter marked "[fixed]", and setting it is a usage error even
        // to a value it could hold.
        QTest::newRow("fixed parameter") << QStringList{QStringLiteral("--set"), QStringLiteral("Video Codec=mpeg4"), clip}
                                         << 2 << "" << "\"Video Codec\" is fixed";
        QTest::newRow("set without a value") << QStringList{QStringLiteral("--set"), QStringLiteral("Video Size"), clip}
                                             << 2 << "" << "PARAMETER=VALUE";
        // A bare number of seconds such as "5" is refused: a time here has hour, minute and second
        // fields.
        QTest::newRow("start not a time") << QStringList{QStringLiteral("--start"), QStringLiteral("5"), clip} << 2 << ""
                                          << "--start \"5\" is not a time";
        QTest::newRow("end not a time") << QStringList{QStringLiteral("--end"), QStringLiteral("00:0x:05"), clip} << 2
                                        << "" << "--end \"00:0x:05\" is not a time";
        // Beyond what a time text can hold (never "-t -1" for the encoder).
        QTest::newRow("end no time text can hold") << QStringList{QStringLiteral("--end"), QStringLiteral("0:0:1e12"), clip}
                                                   << 2 << "" << "--end \"0:0:1e12\" is not a time";
        // A cut the rules refuse for a file is a usage error: nothing is converted, rather
        // than another part of the file.
        QTest::newRow("cut shorter than a tenth")
            << QStringList{QStringLiteral("--start"), QStringLiteral("00:00:01"), QStringLiteral("--end"),
                           QStringLiteral("00:00:01.04"), clip}
            << 2 << "" << ": start time 00:00:01 refused.\norvelle-cli: a cut starts before its end";
        QTest::newRow("start after end")
            << QStringList{QStringLiteral("--start"), QStringLiteral("00:00:02"), QStringLiteral("--end"),
                           QStringLiteral("00:00:01"), clip}
            << 2 << "" << ": start time 00:00:02 refused.\norvelle-cli: a cut starts before its end";
        QTest::newRow("start past the end of the file")
            << QStringList{QStringLiteral("--start"), QStringLiteral("00:00:05"), clip, QStringLiteral("%CLIP2%")} << 2
            << "" << "\"%CLIP2%\" (00:00:03";
        // The end 00:00:00.04 is below the tenth of a second the rules require, so it is refused
        // even with no start given.
        QTest::newRow("end under a tenth") << QStringList{QStringLiteral("--end"), QStringLiteral("00:00:00.04"), clip}
                                           << 2 << "" << ": end time 00:00:00.04 refused.";
        QTest::newRow("rename and overwrite")
            << QStringList{QStringLiteral("--rename"), QStringLiteral("--overwrite"), clip} << 2 << ""
            << "exclude each other";
        QTest::newRow("plan and dry run") << QStringList{QStringLiteral("--plan"), QStringLiteral("--dry-run"), clip} << 2
                                          << "" << "--plan and --dry-run exclude each other.";
        QTest::newRow("plan and json") << QStringList{QStringLiteral("--json"), QStringLiteral("--plan"), clip} << 2 << ""
                                       << "--plan and --json exclude each other.";
        // planLineRefusedWhereTheProfileDiffers shows the form --plan writes: "1-", 16 hex digits,
        // "-", more hex digits. "1-abc" lacks the second part.
        QTest::newRow("not a fingerprint") << QStringList{QStringLiteral("--fingerprint"), QStringLiteral("1-abc"), clip}
                                           << 2 << "" << "--fingerprint \"1-abc\" is not a fingerprint that --plan writes.";
        // The "--log-dir=" form gives the option an empty value, which is told apart from a
        // missing value.
        QTest::newRow("empty log folder") << QStringList{QStringLiteral("--log-dir="), clip} << 2 << ""
                                          << "--log-dir: give a folder.";
        QTest::newRow("name for two sources")
            << QStringList{QStringLiteral("--name"), QStringLiteral("talk"), clip, QStringLiteral("%CLIP2%")} << 2 << ""
            << "--name names the output of one source; the paths give 2 tasks.";
        // One row per name: a name with a folder, an extension with no name before it, "..", and
        // an empty name are all refused with the same message.
        for (const char *name : {"sub/talk.mp4", ".mp4", "..", ""})
            QTest::newRow(qPrintable(QStringLiteral("name \"%1\"").arg(QLatin1String(name))))
                << QStringList{QStringLiteral("--name"), QLatin1String(name), clip} << 2 << ""
                << "give a file name without a folder";
        // Longer than a file name may be (255 bytes), with the extension added: counted in
        // bytes, not characters.
        QTest::newRow("name longer than 255 bytes")
            << QStringList{QStringLiteral("--name"), QString(126, QChar(0xe9)), clip} << 2 << ""
            << "the name is longer than 255 bytes.";
        // 252 ASCII letters plus ".mp4" make 256 bytes, so the same limit holds when only
        // planning.
        QTest::newRow("name longer than 255 bytes, plan")
            << QStringList{QStringLiteral("--plan"), QStringLiteral("--name"), QString(252, QLatin1Char('a')), clip} << 2
            << "" << "the name is longer than 255 bytes.";
        QTest::newRow("no path") << QStringList{QStringLiteral("--profile"), Mp4Profile} << 2 << "" << "no PATH given";
        // Both paths are skipped, so there is no task and the status is 2. The expected text
        // starts mid-line because each line carries the "orvelle-cli: " prefix and contains()
        // matches from inside it.
        QTest::newRow("no task: unsupported and missing paths")
            << QStringList{QStringLiteral("%ROOT%/notes.txt"), QStringLiteral("%ROOT%/missing.avi")} << 2 << ""
            << "skipped \"%ROOT%/notes.txt\": not a supported video file.\n"
               "orvelle-cli: skipped \"%ROOT%/missing.avi\": no such file or folder.\n"
               "orvelle-cli: no task to convert.";
        QTest::newRow("output folder missing")
            << QStringList{QStringLiteral("--output"), QStringLiteral("%ROOT%/nowhere"), clip} << 2 << ""
            << "The output path \"%ROOT%/nowhere\" does not exist.";
        QTest::newRow("jobs not a number") << QStringList{QStringLiteral("--jobs"), QStringLiteral("two"), clip} << 2
                                           << "" << "--jobs \"two\": give a number of 1 or more.";
        QTest::newRow("no jobs") << QStringList{QStringLiteral("--jobs"), QStringLiteral("0"), clip} << 2 << ""
                                 << "--jobs \"0\": give a number of 1 or more.";
        // With two jobs at once, broken.avi fails while clip1 converts into %ROOT%. One failure
        // makes the status 1, and the summary counts both tasks.
        QTest::newRow("two at once, one failed")
            << QStringList{QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--output"), QStringLiteral("%ROOT%"),
                           QStringLiteral("%ROOT%/broken.avi"), clip}
            << 1 << "Summary: 2 task(s), 1 complete, 1 failed" << "";
        // A mistyped name beside a file that converts: not a plain success.
        QTest::newRow("a path skipped")
            << QStringList{QStringLiteral("--output"), QStringLiteral("%ROOT%"), QStringLiteral("%ROOT%/missing.avi"), clip}
            << 3 << "Summary: 1 task(s), 1 complete, 0 failed; 1 path(s) skipped"
            << "skipped \"%ROOT%/missing.avi\": no such file or folder.";
        // The output name is the source's base name with the preferred profile's extension:
        // broken.avi becomes %ROOT%/broken.mp4.
        QTest::newRow("a task failed") << QStringList{QStringLiteral("--output"), QStringLiteral("%ROOT%"),
                                                      QStringLiteral("%ROOT%/broken.avi")}
                                       << 1 << "[1/1] Error: %ROOT%/broken.mp4" << "";
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // The arguments go through expand() so the %CLIP1%, %CLIP2% and %ROOT% placeholders in the
        // table become real paths.
        const CliResult r = cli(expand(args));
        // The expected texts get the same expansion before the search.
        QVERIFY2(r.out.contains(expand({out}).first()), qPrintable(r.out));
        QVERIFY2(r.err.contains(expand({err}).first()), qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        // A usage error must print nothing on standard output; a script reading that stream then
        // never sees partial results.
        if (exitCode == 2)
            QVERIFY(r.out.isEmpty());
    }

    // What --dry-run shows: the task list's Length and Size, and the command line the run
    // would start, with the profile and output folder the window chose.
    void dryRun_data()
    {
        // The table gives the argument text, the pieces of the expected "Command line:" line, the
        // expected standard error, and the plan lines.
        QTest::addColumn<QStringList>("args");
        // Every row leaves this empty. It sits between "-y" and "-i" in the expected command line.
        QTest::addColumn<QString>("input");    // what goes before "-i"
        QTest::addColumn<QString>("options");  // what follows the source in the command line
        QTest::addColumn<QString>("output");   // the output file, relative to %ROOT%
        QTest::addColumn<QString>("err");
        QTest::addColumn<QStringList>("plan");  // the lines of the plan under the command line

        // The profile's options as planned for the clip: its streams mapped by their index.
        const QString profile = QStringLiteral(" -map 0:0 -map 0:1 -c:v libx264 -c:a aac -b:a 128k -ar 44100 -ac 2"
                                               " -preset medium -pix_fmt yuv420p -movflags +faststart");
        const QStringList streams{"video #0 (h264): converted", "audio #1 (aac): converted"};
        // With no --output, the output goes into the folder named in Preferences.ini, under the
        // source's base name.
        QTest::newRow("whole file") << QStringList{} << "" << profile << "prefs-out/clip1.mp4" << "" << streams;
        // The end is absolute but -t is a duration: 00:00:02.5 minus 00:00:01 gives "-t 1.5",
        // placed after the source's options.
        QTest::newRow("start and end")
            << QStringList{QStringLiteral("--start"), QStringLiteral("00:00:01"), QStringLiteral("--end"),
                           QStringLiteral("00:00:02.5")}
            << "" << profile + QStringLiteral(" -ss 00:00:01 -t 1.5") << "prefs-out/clip1.mp4" << "" << streams;
        // With no start, only "-t 1" appears; no -ss is written.
        QTest::newRow("end only") << QStringList{QStringLiteral("--end"), QStringLiteral("00:00:01")} << ""
                                  << profile + QStringLiteral(" -t 1") << "prefs-out/clip1.mp4" << "" << streams;
        // These rows show the extension rule. "talk" gets .mp4 added; "my talk.mp4" already ends
        // with the profile's extension and is kept; "talk.v2" ends otherwise and becomes
        // talk.v2.mp4.
        QTest::newRow("name without the extension") << QStringList{QStringLiteral("--name"), QStringLiteral("talk")} << ""
                                                    << profile << "prefs-out/talk.mp4" << "" << streams;
        QTest::newRow("name with the extension") << QStringList{QStringLiteral("--name"), QStringLiteral("my talk.mp4")}
                                                 << "" << profile << "prefs-out/my talk.mp4" << "" << streams;
        QTest::newRow("name with another extension") << QStringList{QStringLiteral("--name"), QStringLiteral("talk.v2")}
                                                     << "" << profile << "prefs-out/talk.v2.mp4" << "" << streams;
        // Video Size is set twice and the later 352x288 wins. Names and captions match regardless
        // of case ("audio bitrate=64 KBPS" gives -b:a 64k). The picture is scaled to 352x264 and
        // padded with (288-264)/2 = 12 rows above, which the plan calls letterbox.
        QTest::newRow("set picks and a size")
            << QStringList{QStringLiteral("--set"), QStringLiteral("Video Size=1280x720"), QStringLiteral("--set"),
                           QStringLiteral("audio bitrate=64 KBPS"), QStringLiteral("--set"),
                           QStringLiteral("Video Size=352x288"), QStringLiteral("--set"),
                           QStringLiteral("audio tracks=first only"), QStringLiteral("--set"),
                           QStringLiteral("Subtitles=None")}
            << "" << QStringLiteral(" -map 0:0 -map 0:1 -c:v libx264 -c:a aac -b:a 64k -ar 44100 -ac 2 -preset medium"
                                    " -pix_fmt yuv420p -movflags +faststart -vf scale=352:264,pad=352:288:0:12,setsar=1")
            << "prefs-out/clip1.mp4" << "" << streams + QStringList{"padded to 352x288 (letterbox)"};
        // dryRun writes %ROOT%/clip1.mp3 before every row, so with --rename the MP3 output becomes
        // clip1_1.mp3. The audio-only profile maps only stream 0:1 and reports the video as left
        // out.
        QTest::newRow("other profile and folder, rename a taken name")
            << QStringList{QStringLiteral("--profile"), QStringLiteral("mp3 - audio only"), QStringLiteral("--output"),
                           QStringLiteral("%ROOT%"), QStringLiteral("--rename")}
            << "" << QStringLiteral(" -map 0:1 -vn -c:a libmp3lame -b:a 192k -ac 2") << "clip1_1.mp3" << ""
            << QStringList{"audio #1 (aac): converted", "video #0 (h264) left out: the profile keeps no picture"};
    }
    void dryRun()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, input);
        QFETCH(QString, options);
        QFETCH(QString, output);
        QFETCH(QString, err);
        QFETCH(QStringList, plan);
        // The clip is probed here with the same ffmpeg, so the expected Length and Size lines come
        // from its own description rather than fixed numbers.
        MediaProber prober(QStringLiteral(ORVELLE_FFMPEG));
        const ProbeResults probe = prober.probe(m_clip1);
        // This confirms the clip's length is about 3 seconds before any output is compared.
        QVERIFY(probe.Duration.startsWith(QLatin1String("00:00:03")));
        // A file of the MP3 output's name is there already.
        TestUtil::writeFile(m_root.filePath(QStringLiteral("clip1.mp3")), "taken");
        // --dry-run and the clip go after the row's options; expand() turns %ROOT% in --output and
        // %CLIP1% into paths.
        const CliResult r = cli(expand(args + QStringList{QStringLiteral("--dry-run"), QStringLiteral("%CLIP1%")}));
        QCOMPARE(r.exitCode, 0);
        // Standard error is compared whole. An empty row value means nothing at all may be written
        // there; otherwise it is the prefixed message and one newline.
        QCOMPARE(r.err, expand({err.isEmpty() ? QString() : QStringLiteral("orvelle-cli: ") + err + QLatin1Char('\n')}).first());
        // The expected output is the source path, then indented Length, Size and Command line. The
        // command line is "-y", the input column, -i with the quoted source, the row's options,
        // and the quoted output under %ROOT%.
        QStringList expected{
            m_clip1,
            QStringLiteral("  Length: ") + probe.Duration,
            QStringLiteral("  Size: ") + probe.FrameSize.trimmed(),
            QStringLiteral("  Command line: -y%1 -i \"%2\"%3 \"%4\"").arg(input, m_clip1, options, m_root.filePath(output)),
        };
        for (const QString &line : plan)
            expected << QStringLiteral("  Plan: ") + line;
        // Standard output is compared exactly, line for line, with a newline after the last plan
        // line.
        QCOMPARE(r.out, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        // A dry run converts nothing, so the folder named in Preferences.ini stays empty; no other
        // test writes there either.
        QVERIFY(QDir(m_prefsOut).isEmpty());
    }

    void listProfiles()
    {
        const CliResult r = cli({QStringLiteral("--list-profiles")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        // Every profile name shipped in the source tree's data folder must appear as a line of its
        // own in the list.
        for (const QString &name : ProfileNames(QStringLiteral(ORVELLE_SOURCE_DIR) + QStringLiteral("data/")))
            QVERIFY2(lines.contains(name), qPrintable(name));
        // Position of the MP4 heading; the lines after it describe that profile.
        const int mp4 = lines.indexOf(Mp4Profile);
        // Under each heading come the output type, then group names, then each parameter with its
        // current caption and its choices in brackets. Fixed parameters are marked "[fixed]".
        const QStringList expected{
            QStringLiteral("  Output type: mp4"),
            QStringLiteral("  Video"),
            QStringLiteral("    Video Codec: H.264 (x264) [fixed]"),
            QStringLiteral("    Video Size: Original Size [Original Size | 1920x1080 | 1280x720 | 854x480 | 640x360 | "
                           "640x480 | 320x240 | Custom Size (WIDTHxHEIGHT)]"),
        };
        // Only the first four lines after the heading are compared in order, so later changes to
        // the profile's parameters do not break this check.
        QCOMPARE(lines.mid(mp4 + 1, expected.size()), expected);
        // The Audio Bitrate line is searched anywhere in the list. Its current caption "128 kbps"
        // is the default that planLinesConvertAsOneRun relies on when it leaves the setting out of
        // plans.
        QVERIFY(lines.contains(QStringLiteral("    Audio Bitrate: 128 kbps [64 kbps | 96 kbps | 128 kbps | 160 kbps | "
                                              "192 kbps | 256 kbps]")));
        QVERIFY(lines.contains(QStringLiteral("  Advanced")));
    }

    // A profile declaring two thousand million parameters is reported as damaged at once,
    // in the list and when chosen; the other profiles are still listed.
    void damagedProfile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("listsGood");
        QTest::newRow("list") << QStringList{QStringLiteral("--list-profiles")} << true;
        QTest::newRow("convert") << QStringList{QStringLiteral("--profile"), QStringLiteral("Huge"),
                                                QStringLiteral("--dry-run"), QStringLiteral("%CLIP1%")}
                                 << false;
    }
    void damagedProfile()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, listsGood);
        // This test uses a program copy without the shipped profiles, so only Good and Huge exist
        // and the listing is short.
        QTemporaryDir dir;
        const QString app = makeCliAppDir(dir, false);
        QVERIFY(!app.isEmpty());
        // A valid profile with one parameter, A, whose caption and value lists are small.
        TestUtil::writeFile(app + QStringLiteral("Profiles/Good.apf"),
                            "[Main]\r\nType=avi\r\nPara=1\r\n0=A\r\n[A]\r\nSort=1\r\nCaption=x,\r\nValue=,\r\n");
        // Para claims 2000000000 parameters while only key 0 exists, far above the limit of 1000
        // named in the message.
        const QByteArray huge = "[Main]\r\nType=avi\r\nPara=2000000000\r\n0=A\r\n[A]\r\nSort=1\r\nCaption=x,\r\n";
        TestUtil::writeFile(app + QStringLiteral("Profiles/Huge.apf"), huge);
        // The 30-second limit, a quarter of the default, bounds how long reporting the damage may
        // take.
        const CliResult r = cli(expand(args), app, 30000);
        // Both rows end with status 2; when listing, the error is told and the good profile is
        // still printed.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Profiles/Huge.apf\" is damaged: it declares 2000000000 parameters, "
                                               "more than the 1000 a profile can hold.")),
                 qPrintable(r.err));
        // Good appears as its own line only in the listing row; the convert row prints nothing on
        // standard output.
        QCOMPARE(r.out.split(QLatin1Char('\n')).contains(QStringLiteral("Good")), listsGood);
        // The damaged profile is left byte for byte as it was written.
        QCOMPARE(TestUtil::readFile(app + QStringLiteral("Profiles/Huge.apf")), huge);
    }

    // Two clips converted with a size, another pick and a cut; the program directory stays
    // as it was.
    void convertTwoClips()
    {
        // The clips are converted into a folder of their own, so the probes below see only this
        // run's files.
        const QString out = m_root.filePath(QStringLiteral("converted"));
        QVERIFY(QDir().mkpath(out));
        const QString prefs = m_app + QStringLiteral("Preferences.ini");
        const QString profile = ProfilePath(m_app, Mp4Profile);
        // The contents, modification times and directory listing are taken before the run, so any
        // write into the program directory shows up in the checks below.
        const QByteArray prefsBefore = TestUtil::readFile(prefs);
        const QByteArray profileBefore = TestUtil::readFile(profile);
        const QDateTime prefsTime = QFileInfo(prefs).lastModified();
        const QDateTime profileTime = QFileInfo(profile).lastModified();
        const QStringList filesBefore = QDir(m_app).entryList(QDir::AllEntries | QDir::Hidden, QDir::Name);

        // This uses the 320x240 size, mono audio, and a cut from 1 to 2 seconds, on two sources of
        // different containers. Both outputs take the MP4 profile's extension.
        const CliResult r = cli({QStringLiteral("--profile"), Mp4Profile, QStringLiteral("--output"), out,
                                 QStringLiteral("--set"), QStringLiteral("Video Size=320x240"), QStringLiteral("--set"),
                                 QStringLiteral("Channels=Mono"), QStringLiteral("--start"), QStringLiteral("00:00:01"),
                                 QStringLiteral("--end"), QStringLiteral("00:00:02"), m_clip1, m_clip2});
        // The full output is printed on failure, since the status alone does not say which task
        // failed.
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // Each task prints a Converting line and then its result line, numbered [n/total], after
        // one heading line naming the profile and the output folder with a trailing slash.
        const QStringList expectedLines{
            QStringLiteral("Converting 2 task(s) with \"%1\" into %2/").arg(Mp4Profile, out),
            QStringLiteral("[1/2] Converting ") + m_clip1,
            QStringLiteral("[1/2] Complete: %1/clip1.mp4").arg(out),
            QStringLiteral("[2/2] Converting ") + m_clip2,
            QStringLiteral("[2/2] Complete: %1/clip2.mp4").arg(out),
        };
        // Not a terminal: plain lines, no progress line drawn over itself.
        QVERIFY(!r.out.contains(QLatin1Char('\r')));
        // Empty parts are dropped, so blank lines between sections do not shift the indexes
        // compared below.
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(0, 5), expectedLines);
        // Only the start of the summary is compared; the elapsed time that follows changes from
        // run to run.
        QVERIFY2(lines.value(5).startsWith(QLatin1String("Summary: 2 task(s), 2 complete, 0 failed; elapsed ")),
                 qPrintable(r.out));

        // Both outputs must have the chosen size and channel count, and last about the one second
        // between the cut's start and end, within 0.9 to 1.2 seconds.
        for (const QString &name : {QStringLiteral("clip1.mp4"), QStringLiteral("clip2.mp4")}) {
            const QString file = out + QLatin1Char('/') + name;
            QCOMPARE(TestUtil::probeEntry(file, QStringLiteral("v:0"), QStringLiteral("width")), QStringLiteral("320"));
            QCOMPARE(TestUtil::probeEntry(file, QStringLiteral("v:0"), QStringLiteral("height")), QStringLiteral("240"));
            QCOMPARE(TestUtil::probeEntry(file, QStringLiteral("a:0"), QStringLiteral("channels")), QStringLiteral("1"));
            const double seconds = TestUtil::probeEntry(file, QStringLiteral("format"), QStringLiteral("duration")).toDouble();
            QVERIFY2(seconds > 0.9 && seconds < 1.2, qPrintable(QString::number(seconds)));
        }

        // Both the bytes and the modification time are checked, so rewriting a file with the same
        // content would still be caught.
        QCOMPARE(TestUtil::readFile(prefs), prefsBefore);
        QCOMPARE(TestUtil::readFile(profile), profileBefore);
        QCOMPARE(QFileInfo(prefs).lastModified(), prefsTime);
        QCOMPARE(QFileInfo(profile).lastModified(), profileTime);
        // The run leaves its log and nothing else in the program folder.
        QStringList filesAfter = QDir(m_app).entryList(QDir::AllEntries | QDir::Hidden, QDir::Name);
        // A "logs" folder the run created itself is allowed; one that existed before must still be
        // in the listing.
        if (!filesBefore.contains(QStringLiteral("logs")))
            filesAfter.removeOne(QStringLiteral("logs"));
        QCOMPARE(filesAfter, filesBefore);
    }

    // Names with ":" and two sources of one name: each task writes a file of its own and
    // no unrelated file is replaced, even with --overwrite.
    void outputNamesOfOneRun()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in/"));
        const QString out = dir.filePath(QStringLiteral("out"));
        // Making in/other also makes in/, so both sources named take:clip.avi have folders to be
        // copied into.
        QVERIFY(QDir().mkpath(in + QStringLiteral("other")));
        QVERIFY(QDir().mkpath(out));
        // clip.mp4 is the name a source called "clip" would get. No source here has that name,
        // since "take:clip.avi" keeps the colon in its output name; the file must survive
        // --overwrite.
        TestUtil::writeFile(out + QStringLiteral("/clip.mp4"), "unrelated");
        // Two names share "10:30" after different words, and take:clip.avi appears twice in
        // different folders, so only the fourth task clashes with an earlier output of the same
        // run.
        const QStringList sources{in + QStringLiteral("Meeting 10:30.avi"), in + QStringLiteral("Standup 10:30.avi"),
                                  in + QStringLiteral("take:clip.avi"), in + QStringLiteral("other/take:clip.avi")};
        for (const QString &source : sources)
            QVERIFY(QFile::copy(m_clip2, source));
        const CliResult r = cli(QStringList{QStringLiteral("--profile"), Mp4Profile, QStringLiteral("--output"), out,
                                            QStringLiteral("--overwrite")}
                                + sources);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // The clashing fourth task gets its task number as the suffix: take:clip_4.mp4.
        // planLinesConvertAsOneRun shows the same rule with take_2 and take_3.
        const QStringList outputs{QStringLiteral("Meeting 10:30.mp4"), QStringLiteral("Standup 10:30.mp4"),
                                  QStringLiteral("take:clip.mp4"), QStringLiteral("take:clip_4.mp4")};
        for (int i = 0; i < outputs.size(); ++i) {
            // The trailing newline in the searched text pins each name exactly, so "take:clip.mp4"
            // cannot match inside a longer name.
            QVERIFY2(r.out.contains(QStringLiteral("[%1/4] Complete: %2/%3\n").arg(i + 1).arg(out, outputs[i])),
                     qPrintable(r.out));
            QCOMPARE(TestUtil::probeEntry(out + QLatin1Char('/') + outputs[i], QStringLiteral("v:0"),
                                          QStringLiteral("codec_name")),
                     QStringLiteral("h264"));
        }
        QCOMPARE(TestUtil::readFile(out + QStringLiteral("/clip.mp4")), QByteArray("unrelated"));
        // Five files: the four outputs plus the unrelated clip.mp4. Counting hidden files as well
        // shows that no temporary file is left behind.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 5);
    }

    // A signal during a conversion stops the encoder as Stop does: the task ends as "Stop",
    // its half-written file is removed (a file already at the output name stays as it
    // was), no encoder is left, and the exit status is 130.
    void signalStopsTheRun_data()
    {
        // The signal number is stored as int, because the row values are plain signal constants.
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("toGroup");  // to the program's whole process group, as a terminal sends Ctrl-C
        // Each row pairs a signal with whether it goes to the process alone or to its group; only
        // SIGKILL takes the branch where the program cannot react.
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("Ctrl-C at a terminal") << int(SIGINT) << true;
        QTest::newRow("killed outright") << int(SIGKILL) << false;
    }
    void signalStopsTheRun()
    {
        QFETCH(int, signal);
        QFETCH(bool, toGroup);
        // A profile that paces the encoder at the clip's speed, so the run lasts, and has it
        // write each packet as it comes.
        QTemporaryDir dir;
        // The paced profile holds the encoder to the clip's real-time speed, so a 30-second clip
        // gives enough time to signal mid-conversion.
        const QString app = makePacedCliAppDir(dir);
        QVERIFY(!app.isEmpty());
        const QString clip = dir.filePath(QStringLiteral("long.avi"));
        QVERIFY(makeSilentMpeg4Clip(clip, 30));
        // The Paced profile's Type=ts gives long.avi the output long.ts in the folder passed to
        // --output.
        const QString output = dir.filePath(QStringLiteral("long.ts"));
        TestUtil::writeFile(output, "an earlier output");
        // The run writes into a hidden ".long.orvelle-tmp-*.ts" beside the output, not into
        // long.ts. When no such file exists, the empty path gives a QFileInfo of size 0, so the
        // wait below keeps going.
        const auto tempFile = [&dir] {
            const QStringList temps = QDir(dir.path()).entryList({QStringLiteral(".long.orvelle-tmp-*.ts")},
                                                                QDir::Files | QDir::Hidden);
            return temps.isEmpty() ? QString() : dir.filePath(temps.first());
        };

        // The process is started here with QProcess rather than through cli(), because the test
        // must signal it while it runs.
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.setChildProcessModifier([] { ::setpgid(0, 0); });  // a job of its own, as a shell starts it
        // Two sources: the long clip first, then m_clip1, which must never start once the run is
        // stopped.
        p.start(app + QStringLiteral("orvelle-cli"), {QStringLiteral("--output"), dir.path(), clip, m_clip1});
        QVERIFY(p.waitForStarted());
        // Wait until the encoder has written part of the output.
        QList<qint64> encoders;
        QDeadlineTimer deadline(30000);
        // The loop polls every 100 ms for up to 30 seconds, until 20000 bytes are written; the
        // check after it fails if the deadline ran out first.
        while (!deadline.hasExpired() && QFileInfo(tempFile()).size() < 20000)
            QTest::qWait(100);
        const QString temp = tempFile();
        QVERIFY(QFileInfo(temp).size() >= 20000);
        // While the temporary file grows, the file at the output name still holds its earlier
        // contents.
        QCOMPARE(TestUtil::readFile(output), QByteArray("an earlier output"));
        // Exactly one child means the encoder is the only process the program has started at this
        // moment.
        encoders = childrenOf(p.processId());
        QCOMPARE(encoders.size(), 1);
        const pid_t pid = static_cast<pid_t>(p.processId());
        // The encoder is out of the program's process group: a Ctrl-C reaches only the program.
        QVERIFY(::getpgid(static_cast<pid_t>(encoders.first())) != pid);

        ::kill(toGroup ? -pid : pid, signal);
        QVERIFY(p.waitForFinished(15000));
        if (signal == SIGKILL) {
            // No chance to stop it: the encoder is told to end when the program is gone.
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            // The encoder is given up to 10 seconds to end on its own after its parent dies.
            QTRY_VERIFY_WITH_TIMEOUT(!isRunning(encoders.first()), 10000);
            // The earlier file at the output name stays. The leftover temporary file is checked in
            // killedRunLeftoverRemoved instead.
            QCOMPARE(TestUtil::readFile(output), QByteArray("an earlier output"));
            return;
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // 130 is the status for both SIGINT and SIGTERM here, and also when the signal went to the
        // whole group.
        QCOMPARE(p.exitCode(), 130);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("[1/2] Stop: ") + output), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("Summary: 2 task(s), 0 complete, 0 failed, 1 stopped, 1 not run")),
                 qPrintable(out));
        // No second task may start or be announced after the stop, so "[2/2]" never appears.
        QVERIFY(!out.contains(QLatin1String("[2/2]")));
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("stopping the encoder")));

        QVERIFY(!isRunning(encoders.first()));
        QVERIFY(!QFileInfo::exists(temp));
        QCOMPARE(TestUtil::readFile(output), QByteArray("an earlier output"));
    }

    // --json: standard output is JSON lines only (format 1, as the README's table gives
    // them), in the order of the run; a name that breaks hand-made JSON comes back whole; a
    // failed task has its reason and no output, and the run goes on; an input that is not
    // added is told; the human text is on standard error.
    void jsonEvents()
    {
        QTemporaryDir dir;
        // The name holds a double quote, a backslash and a newline, which JSON has to escape. The
        // file is a copy of m_clip1, so it still converts.
        const QString hostile = dir.filePath(QStringLiteral("say \"hi\" \\ back\nslash.mp4"));
        QVERIFY(QFile::copy(m_clip1, hostile));
        const QString broken = m_root.filePath(QStringLiteral("broken.avi"));
        const QString missing = dir.filePath(QStringLiteral("gone.mp4"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // sources are the tasks in order; inputs add the missing path in third place. That path
        // never becomes a task, so task indexes 1 to 3 follow sources.
        const QStringList sources{hostile, broken, m_clip2};
        const QStringList inputs{hostile, broken, missing, m_clip2};
        // A time must be UTC to the millisecond, as in 2024-01-01T00:00:00.000Z.
        const QRegularExpression utcMs(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
        // The events, each with its time checked and taken out.
        const auto events = [&utcMs](const QString &text) {
            QList<QJsonObject> list;
            for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                QJsonParseError error;
                const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
                if (error.error != QJsonParseError::NoError || !doc.isObject())
                    qWarning() << "not a JSON object:" << line;
                QJsonObject e = doc.object();
                if (!utcMs.match(e.take(QStringLiteral("time")).toString()).hasMatch())
                    qWarning() << "no time in UTC to the millisecond:" << line;
                else
                    e.insert(QStringLiteral("timed"), true);
                list.append(e);
            }
            return list;
        };
        const auto str = [](const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); };

        // A dry run tells the plan and the inputs not added.
        const CliResult dry = cli(QStringList{QStringLiteral("--json"), QStringLiteral("--dry-run"), QStringLiteral("--output"),
                                              out} + inputs);
        QCOMPARE(dry.exitCode, 0);
        const QList<QJsonObject> planned = events(dry.out);
        // A dry run gives just run-start and the one skipped path; there are no task events.
        QCOMPARE(planned.size(), 2);
        const QJsonObject start = planned.first();
        QCOMPARE(str(start, "event"), QStringLiteral("run-start"));
        QVERIFY(start.value(QStringLiteral("timed")).toBool());
        QCOMPARE(start.value(QStringLiteral("format")).toInt(), 1);
        const QJsonObject program = start.value(QStringLiteral("program")).toObject();
        QCOMPARE(str(program, "name"), QStringLiteral("orvelle-cli"));
        QVERIFY(!str(program, "version").isEmpty());
        QCOMPARE(str(start, "profile"), Mp4Profile);
        // The output folder is reported with a trailing slash, as the human heading prints it.
        QCOMPARE(str(start, "output"), out + QLatin1Char('/'));
        // The skipped event is compared whole: no keys beyond event, time, path and reason.
        QCOMPARE(planned[1], QJsonObject({{"event", "skipped"}, {"timed", true}, {"path", missing},
                                          {"reason", "no such file or folder"}}));
        // The planned tasks are an array inside run-start rather than separate events.
        const QJsonArray tasks = start.value(QStringLiteral("tasks")).toArray();
        QCOMPARE(tasks.size(), 3);
        const QStringList outputs{out + QStringLiteral("/say \"hi\" \\ back\nslash.mp4"), out + QStringLiteral("/broken.mp4"),
                                  out + QStringLiteral("/clip2.mp4")};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject t = tasks[i].toObject();
            QCOMPARE(t.value(QStringLiteral("index")).toInt(), i + 1);
            QCOMPARE(str(t, "source"), sources[i]);
            QCOMPARE(str(t, "output"), outputs[i]);
            // The command must quote the source as the dry-run text does, even for the name with
            // quotes and a newline.
            QVERIFY2(str(t, "command").contains(QStringLiteral(" -i \"%1\"").arg(sources[i])),
                     qPrintable(str(t, "command")));
            // The plan tells what becomes of each stream of a source the encoder describes;
            // the length of a source it cannot describe is not known.
            if (i != 1) {
                QVERIFY2(str(t, "plan").contains(QStringLiteral("video #0")), qPrintable(str(t, "plan")));
                const double seconds = t.value(QStringLiteral("duration")).toDouble();
                QVERIFY2(std::abs(seconds - 3) < 0.2, qPrintable(QString::number(seconds)));
            } else {
                QVERIFY(t.value(QStringLiteral("duration")).isNull());
            }
        }
        // A dry run creates no file in the output folder.
        QVERIFY(QDir(out).isEmpty());
        // A cut task converts the cut's seconds.
        const CliResult cut = cli({QStringLiteral("--json"), QStringLiteral("--dry-run"), QStringLiteral("--start"),
                                   QStringLiteral("00:00:00.5"), QStringLiteral("--end"), QStringLiteral("00:00:02"),
                                   QStringLiteral("--output"), out, m_clip2});
        QCOMPARE(cut.exitCode, 0);
        const QJsonArray cutTasks = events(cut.out).value(0).value(QStringLiteral("tasks")).toArray();
        QCOMPARE(cutTasks.size(), 1);
        QCOMPARE(cutTasks[0].toObject().value(QStringLiteral("duration")).toDouble(), 1.5);

        // The real run: broken.avi fails, so the status is 1. The skipped path alone would have
        // given 3, as in options.
        const CliResult r = cli(QStringList{QStringLiteral("--json"), QStringLiteral("--output"), out} + inputs);
        QCOMPARE(r.exitCode, 1);
        // The human result lines go to standard error in --json mode, with the same [n/total]
        // form.
        QVERIFY2(r.err.contains(QStringLiteral("[2/3] Error: ") + outputs[1]), qPrintable(r.err));
        const QList<QJsonObject> list = events(r.out);
        // run-start must equal the dry run's, time aside, so the plan a dry run reports is the
        // plan the run carries out.
        QCOMPARE(list.first(), start);
        QStringList order;
        // Holds the index of the task between its task-start and task-end, and 0 outside. A
        // progress event must match it.
        int running = 0;
        for (const QJsonObject &e : list) {
            QVERIFY(e.value(QStringLiteral("timed")).toBool());
            const QString event = str(e, "event");
            const int index = e.value(QStringLiteral("index")).toInt();
            if (event == QLatin1String("progress")) {
                QCOMPARE(index, running);  // only while its task runs
                for (const char *key : {"percent", "total-percent"}) {
                    // A missing key reads as -1 and fails the 0 to 100 range check.
                    const int percent = e.value(QLatin1String(key)).toInt(-1);
                    QVERIFY(percent >= 0 && percent <= 100);
                }
                continue;
            }
            // Non-progress events are recorded as name plus index, such as "task-end2". Run events
            // have no index, read as 0, and keep just the name.
            order.append(index > 0 ? event + QString::number(index) : event);
            if (event == QLatin1String("task-start")) {
                running = index;
                QCOMPARE(str(e, "source"), sources[index - 1]);
            } else if (event == QLatin1String("task-end")) {
                running = 0;
                QVERIFY(e.value(QStringLiteral("elapsed")).toDouble() > 0);
                // Task 2 is broken.avi: its bytes are 0, its output is null and it has a reason.
                // The others report their output's size on disk and no reason.
                const bool failed = index == 2;
                QCOMPARE(str(e, "status"), failed ? QStringLiteral("error") : QStringLiteral("complete"));
                QCOMPARE(e.value(QStringLiteral("bytes")).toInteger(), failed ? 0 : QFileInfo(outputs[index - 1]).size());
                if (failed) {
                    QVERIFY2(str(e, "reason").startsWith(QLatin1String("Invalid data found")), qPrintable(str(e, "reason")));
                    QVERIFY(e.value(QStringLiteral("output")).isNull());
                } else {
                    QVERIFY(e.value(QStringLiteral("reason")).isNull());
                    QCOMPARE(str(e, "output"), outputs[index - 1]);
                }
            }
        }
        // Events come in this exact order: one task at a time, the skipped path right after
        // run-start, run-end last.
        QCOMPARE(order, QStringList({"run-start", "skipped", "task-start1", "task-end1", "task-start2", "task-end2",
                                     "task-start3", "task-end3", "run-end"}));
        const QJsonObject end = list.last();
        QCOMPARE(end.value(QStringLiteral("complete")).toInt(), 2);
        QCOMPARE(end.value(QStringLiteral("failed")).toInt(), 1);
        QCOMPARE(end.value(QStringLiteral("stopped")).toInt(), 0);
        // run-end names the log file, and that file must exist.
        QVERIFY(QFileInfo(str(end, "log")).isFile());
        // The output of the name that needs escaping is a real h264 file.
        QCOMPARE(TestUtil::probeEntry(outputs[0], QStringLiteral("v:0"), QStringLiteral("codec_name")), QStringLiteral("h264"));
    }

    // Progress comes at most four times a second per task, and moves on: a task paced at
    // the clip's own speed tells it several times.
    void jsonProgressIsPaced()
    {
        QTemporaryDir dir;
        const QString app = makePacedCliAppDir(dir);
        QVERIFY(!app.isEmpty());
        const QString clip = dir.filePath(QStringLiteral("paced.avi"));
        // A 4-second clip at its own pace makes a run of at least about 4 seconds.
        QVERIFY(makeSilentMpeg4Clip(clip, 4));
        QElapsedTimer clock;
        clock.start();
        const CliResult r = cli({QStringLiteral("--json"), QStringLiteral("--output"), dir.path(), clip}, app);
        // The wall time of the whole run sets the upper bound on the number of events.
        const double seconds = clock.elapsed() / 1000.0;
        QCOMPARE(r.exitCode, 0);
        QList<double> done;
        QStringList lines;
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QJsonObject e = QJsonDocument::fromJson(line.toUtf8()).object();
            if (e.value(QStringLiteral("event")).toString() == QLatin1String("progress")) {
                done.append(e.value(QStringLiteral("seconds")).toDouble());
                // The time is removed before the event is kept, so two lines are equal only when
                // their content repeats.
                e.remove(QStringLiteral("time"));
                lines.append(QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact)));
            }
        }
        // At least 4 events, and no more than four per second plus one. A 5.2-second run, for
        // example, allows at most 21 events.
        QVERIFY2(done.size() >= 4 && done.size() <= seconds * 4 + 1,
                 qPrintable(QStringLiteral("%1 progress events in %2 s").arg(done.size()).arg(seconds)));
        // The "seconds" done never go back and must end higher than they start.
        QVERIFY(std::is_sorted(done.begin(), done.end()));
        QVERIFY(done.last() > done.first());
        // A tick that found nothing new writes nothing.
        QVERIFY2(std::adjacent_find(lines.begin(), lines.end()) == lines.end(), qPrintable(lines.join('\n')));
    }

    // Each --plan line, run by sh on its own, converts its task as a run of them all
    // does: same names (two sources of one name, a file in the way), same streams, the
    // cut and the changed settings carried; a setting equal to the profile's is left out.
    void planLinesConvertAsOneRun_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("outputs");
        // take.mp4 is already in the output folder, so with --rename the two take sources become
        // take_2.mp4 and take_3.mp4. The file in the way stays and is listed too.
        QTest::newRow("rename, a file in the way")
            << QStringLiteral("--rename")
            << QStringList{"it's $(x) `y` \"z\"\tand\nnext.mp4", "take.mp4", "take_2.mp4", "take_3.mp4"};
        // With --overwrite, task 2 replaces take.mp4 and task 3 still needs its own name,
        // take_3.mp4.
        QTest::newRow("overwrite")
            << QStringLiteral("--overwrite") << QStringList{"it's $(x) `y` \"z\"\tand\nnext.mp4", "take.mp4", "take_3.mp4"};
    }
    void planLinesConvertAsOneRun()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, outputs);
        QTemporaryDir dir;
        // The first name holds a quote, $(x), backticks, a tab and a newline, which a sh command
        // line must quote. The two take.avi sources share a name in different folders.
        const QStringList sources{dir.filePath(QStringLiteral("in/it's $(x) `y` \"z\"\tand\nnext.avi")),
                                  dir.filePath(QStringLiteral("in/one/take.avi")),
                                  dir.filePath(QStringLiteral("in/two/take.avi"))};
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("in/one"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("in/two"))));
        for (const QString &source : sources)
            QVERIFY(QFile::copy(m_clip2, source));
        // Plan lines convert into "planned" and a direct run into "local". Both start with the
        // same file in the way, so their names can be compared.
        const QString planned = dir.filePath(QStringLiteral("planned"));
        const QString local = dir.filePath(QStringLiteral("local"));
        for (const QString &out : {planned, local})
            TestUtil::writeFile(out + QStringLiteral("/take.mp4"), "in the way");
        // No --profile: the plan names the one the preferences choose.
        const QStringList options{QStringLiteral("--set"), QStringLiteral("Video Size=320x240"), QStringLiteral("--set"),
                                  QStringLiteral("Audio Bitrate=128 kbps"), QStringLiteral("--start"),
                                  QStringLiteral("00:00:01"), QStringLiteral("--end"), QStringLiteral("00:00:02.5"), mode};

        // One plan run; standard output must be only the lines, one per source.
        const CliResult plan = cli(options + QStringList{QStringLiteral("--plan"), QStringLiteral("--output"), planned} + sources);
        QCOMPARE(plan.exitCode, 0);
        QVERIFY2(plan.err.isEmpty(), qPrintable(plan.err));
        const QStringList lines = plan.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (const QString &line : lines) {
            for (const QString &word : {QStringLiteral("'--profile' '%1'").arg(Mp4Profile),
                                        QStringLiteral("'--set' 'Video Size=320x240'"), QStringLiteral("'%1'").arg(mode),
                                        QStringLiteral("'--start' '00:00:01' '--end' '00:00:02.5'")}) {
                // The words are checked only on lines that do not start with "eval "; every line
                // is checked for the missing Audio Bitrate.
                if (!line.startsWith(QLatin1String("eval ")))
                    QVERIFY2(line.contains(word), qPrintable(line));
            }
            QVERIFY2(!line.contains(QLatin1String("Audio Bitrate")), qPrintable(line));
        }
        // Planning converts nothing: only the file in the way is in the folder.
        QVERIFY(QDir(planned).entryList(QDir::Files).size() == 1);
        for (const QString &line : lines) {
            QProcess sh;
            sh.setStandardInputFile(QProcess::nullDevice());
            // Starting sh from the root folder shows each line works without the planning run's
            // working directory.
            sh.setWorkingDirectory(QDir::rootPath());
            sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
            QVERIFY(sh.waitForFinished(60000));
            // Each line must succeed on its own; its output goes in the message when it does not.
            QVERIFY2(sh.exitCode() == 0, qPrintable(line + QLatin1Char('\n') + QString::fromUtf8(sh.readAll())));
        }

        // The same options in one run, into "local", for comparison.
        const CliResult run = cli(options + QStringList{QStringLiteral("--output"), local} + sources);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const QStringList names = QDir(local).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QStringList expected = outputs;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(names, expected);
        // The plan lines, run one by one, must produce exactly the names of the single run.
        QCOMPARE(QDir(planned).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        for (const QString &name : names) {
            // In the rename case the file in the way keeps its content, so it has no streams to
            // probe.
            if (name == QLatin1String("take.mp4") && mode == QLatin1String("--rename")) {
                QCOMPARE(TestUtil::readFile(planned + QStringLiteral("/take.mp4")), QByteArray("in the way"));
                continue;
            }
            // Codec, size and channel count of both streams must match between the plan's output
            // and the run's.
            for (const auto &[stream, entry] : {std::pair{"v:0", "codec_name"}, std::pair{"v:0", "width"},
                                                std::pair{"v:0", "height"}, std::pair{"a:0", "codec_name"},
                                                std::pair{"a:0", "channels"}}) {
                QCOMPARE(TestUtil::probeEntry(planned + QLatin1Char('/') + name, QLatin1String(stream), QLatin1String(entry)),
                         TestUtil::probeEntry(local + QLatin1Char('/') + name, QLatin1String(stream), QLatin1String(entry)));
            }
            QCOMPARE(TestUtil::probeEntry(planned + QLatin1Char('/') + name, QStringLiteral("v:0"), QStringLiteral("width")),
                     QStringLiteral("320"));
            const double seconds =
                TestUtil::probeEntry(planned + QLatin1Char('/') + name, QStringLiteral("format"), QStringLiteral("duration"))
                    .toDouble();
            // The cut runs from 00:00:01 to 00:00:02.5, so about 1.5 seconds, accepted between 1.4
            // and 1.7.
            QVERIFY2(seconds > 1.4 && seconds < 1.7, qPrintable(QString::number(seconds)));
        }
    }

    // A cut is checked for each source: the sources it does not fit (too short, of unknown
    // length) fail with the reason and the others convert; --plan writes no line for them.
    // Every name --plan writes fits a file system's 255 bytes, or nothing is planned.
    void cutFitsSomeSources()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString shortClip = dir.filePath(QStringLiteral("short.mp4"));
        // A 1-second clip, which a start at 2 seconds cannot fit.
        QVERIFY(TestUtil::makeClip(shortClip, 1));
        const QString broken = m_root.filePath(QStringLiteral("broken.avi"));
        // The start of 00:00:02 fits m_clip1 (3 s) and leaves 1 second. It does not fit short.mp4
        // (1 s) or broken.avi, whose length is unknown.
        const QStringList args{QStringLiteral("--start"), QStringLiteral("00:00:02"), QStringLiteral("--output"), out,
                               shortClip, m_clip1, broken};
        const CliResult run = cli(args);
        // Both sources the cut does not fit fail as tasks, so the status is 1 rather than a usage
        // error, and m_clip1 still converts.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.contains(QLatin1String("Summary: 3 task(s), 1 complete, 2 failed")), qPrintable(run.out));
        QVERIFY2(run.err.contains(QLatin1String("orvelle-cli:   short.mp4: the cut does not fit the source (00:00:01.0")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QLatin1String("orvelle-cli:   broken.avi: the cut does not fit the source (length "
                                                "unknown): start time 00:00:02 refused\n")),
                 qPrintable(run.err));
        const double seconds =
            TestUtil::probeEntry(out + QStringLiteral("/clip1.mp4"), QStringLiteral("format"), QStringLiteral("duration"))
                .toDouble();
        // 3 s minus the 2 s start gives about 1 second, accepted between 0.8 and 1.3.
        QVERIFY2(seconds > 0.8 && seconds < 1.3, qPrintable(QString::number(seconds)));
        // The failed tasks leave no file, not even a hidden one.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("clip1.mp4")});

        // With --plan in front of the same arguments, only the fitting source gets a line.
        const CliResult plan = cli(QStringList{QStringLiteral("--plan")} + args);
        QCOMPARE(plan.exitCode, 1);
        const QStringList lines = plan.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The line for m_clip1 ends with '--' and the quoted path, so a source name that starts
        // with a dash cannot be read as an option.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(QStringLiteral("'--' '%1'").arg(m_clip1)), qPrintable(plan.out));
        QVERIFY2(plan.err.contains(QStringLiteral("no line for \"%1\": the cut does not fit").arg(shortClip)),
                 qPrintable(plan.err));

        // A source whose name fits, but whose output's name would not (".ts" becomes ".mp4").
        const QString longName = dir.filePath(QString(252, QLatin1Char('a')) + QStringLiteral(".ts"));
        // A symbolic link gives the long name without copying the clip again.
        QVERIFY(QFile::link(m_clip1, longName));
        const CliResult tooLong = cli({QStringLiteral("--plan"), QStringLiteral("--output"), out, m_clip1, longName});
        // One output name that does not fit makes the whole plan a usage error: no line is
        // written, not even for m_clip1.
        QCOMPARE(tooLong.exitCode, 2);
        QVERIFY(tooLong.out.isEmpty());
        QVERIFY2(tooLong.err.contains(
                     QStringLiteral("the output name of \"%1\" would be longer than 255 bytes").arg(longName)),
                 qPrintable(tooLong.err));
    }

    // A plan line carries the fingerprint of the options it was planned with: a machine
    // whose copy of the profile builds other options refuses the line (exit 2, nothing
    // converted) and names the parameters that differ; the same profile converts.
    void planLineRefusedWhereTheProfileDiffers_data()
    {
        // from and to are the byte texts to swap in the other machine's profile; an empty from
        // leaves it as shipped.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        QTest::newRow("same profile") << QByteArray() << QByteArray() << 0 << QString();
        // The profile's Value list starts with an empty entry, so Index=2 picks 1280x720 where
        // Index=0 picked the first, empty one; the expected message quotes "1280x720".
        QTest::newRow("other default size")
            << QByteArray("Value=,1920x1080,1280x720,854x480,640x360,640x480,320x240,,\r\nIndex=0")
            << QByteArray("Value=,1920x1080,1280x720,854x480,640x360,640x480,320x240,,\r\nIndex=2") << 2
            << QStringLiteral("(Video Size is \"1280x720\" here)");
        // The value stays but the option name changes, so the same settings build a different
        // command line.
        QTest::newRow("same values, other option") << QByteArray("cmd=-b:a") << QByteArray("cmd=-ab") << 2
                                                   << QStringLiteral("the profile builds other options from the same "
                                                                     "parameter values");
    }
    void planLineRefusedWhereTheProfileDiffers()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        QTemporaryDir dir;
        // A second program copy with the shipped profiles stands for the other machine; only its
        // profile is edited.
        const QString there = makeCliAppDir(dir, true);
        QVERIFY(!there.isEmpty());
        const QString profile = there + QStringLiteral("Profiles/") + Mp4Profile + QStringLiteral(".apf");
        QByteArray text = TestUtil::readFile(profile);
        if (!from.isEmpty()) {
            // The text must be present, or the row would silently test an unchanged profile.
            QVERIFY(text.contains(from));
            text.replace(from, to);
            TestUtil::writeFile(profile, text);
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // The plan is made with the unchanged shared copy.
        const CliResult plan = cli({QStringLiteral("--plan"), QStringLiteral("--profile"), Mp4Profile,
                                    QStringLiteral("--output"), out, m_clip2});
        QCOMPARE(plan.exitCode, 0);
        QString line = plan.out.trimmed();
        QVERIFY2(line.contains(QRegularExpression(QStringLiteral("'--fingerprint' '1-[0-9a-f]{16}-[0-9a-f]+'"))),
                 qPrintable(line));
        // The line as the other machine runs it: its program at the same place.
        const QString program = QLatin1Char('\'') + m_app + QStringLiteral("orvelle-cli'");
        QVERIFY(line.startsWith(program));
        line.replace(0, program.size(), QLatin1Char('\'') + there + QStringLiteral("orvelle-cli'"));
        QProcess sh;
        sh.setStandardInputFile(QProcess::nullDevice());
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
        QVERIFY(sh.waitForFinished(60000));
        const QString err = QString::fromUtf8(sh.readAllStandardError());
        // The other machine's standard error is shown if the status differs from the row.
        QVERIFY2(sh.exitCode() == exitCode, qPrintable(err));
        // A refused line converts nothing; the same profile converts the one source.
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), exitCode == 0 ? 1 : 0);
        if (!told.isEmpty()) {
            QVERIFY2(err.contains(QStringLiteral("profile \"%1\" builds other encoder options here than where the "
                                                 "plan was made").arg(Mp4Profile)) && err.contains(told),
                     qPrintable(err));
        }
    }

    // A failed task's reason stands under its failure line, by the window's rule, named by
    // its source's file name; the run's log file, named at the end, holds each task's
    // command line and output.
    void failureReasonsAndLog()
    {
        QTemporaryDir dir;
        const QString truncated = dir.filePath(QStringLiteral("cut short.mp4"));
        // The first 3000 bytes of an MP4 file lack the index the encoder needs, which gives the
        // "moov atom not found" reason.
        TestUtil::writeFile(truncated, TestUtil::readFile(m_clip1).left(3000));
        const QString text = dir.filePath(QStringLiteral("notes.avi"));
        // A text file under a video extension is taken in as a task and fails in the encoder.
        TestUtil::writeFile(text, "These are my notes, not a video.\n");
        // Half copied: it converts, with a warning.
        const QString half = dir.filePath(QStringLiteral("half.flv"));
        QVERIFY(TestUtil::makeTypedClip(half, 2));
        // The clip is cut to half its bytes, so it converts but ends early, which gives a warning
        // rather than a failure.
        TestUtil::writeFile(half, TestUtil::readFile(half).left(QFileInfo(half).size() / 2));
        const CliResult r = cli({QStringLiteral("--output"), dir.path(), truncated, m_clip1, text, half});
        // Two of the four tasks fail, so the status is 1 although the other two complete.
        QCOMPARE(r.exitCode, 1);
        // Each under its failure line (standard output and error, in order, on a terminal),
        // named by its source as a warning is.
        QVERIFY2(r.err.startsWith(QStringLiteral("orvelle-cli:   cut short.mp4: Invalid data found when processing input"
                                                 " (moov atom not found)\n"
                                                 "orvelle-cli:   notes.avi: Invalid data found when processing input (Format avi")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("\norvelle-cli:   half.flv: warning: the source ends early: ")),
                 qPrintable(r.err));
        // One reason line per failure and a line per warning, nothing else of the encoder's output.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 2 + r.err.count(QStringLiteral(": warning: ")));
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The last line of standard output names the log, under the program directory's logs
        // folder when no --log-dir is given.
        QVERIFY2(lines.last().startsWith(QStringLiteral("Log: ") + m_app + QStringLiteral("logs/")), qPrintable(r.out));
        // mid(5) strips the five characters "Log: " to leave the file's path.
        const QString log = QString::fromUtf8(TestUtil::readFile(lines.last().mid(5)));
        // The log opens with the first task's heading and its command line. The command line
        // starts with the file named wmaspi.dll in the program directory, which
        // probesOnlyWhenNeeded replaces to record encoder starts.
        QVERIFY2(log.startsWith(QStringLiteral("==== [1/4] %1\nCommand line: \"%2wmaspi.dll\" -y -i \"%1\"")
                                    .arg(truncated, m_app)),
                 qPrintable(log.left(400)));
        QVERIFY(log.contains(QStringLiteral("moov atom not found")));
        QVERIFY(log.contains(QStringLiteral("==== [2/4] ") + m_clip1));
        QVERIFY(log.contains(QStringLiteral("Status: Complete\n")));
    }

    // --log-dir: the log goes there; a failed run's log is named so and outlives the
    // newest 30, a run's log still locked by its writer stays, a run that went well
    // leaves a plain log.
    void logDirKeepsFailedRuns()
    {
        QTemporaryDir dir;
        // The folder name has a space, and the run creates it as needed.
        const QString logs = dir.filePath(QStringLiteral("cluster logs"));
        QStringList kept;
        // Forty plain logs, named from second 00 to 39. Those from 11 on (29 files) must stay;
        // with the run's own log, that makes 30. Numbers 01 to 10 are expected to be removed.
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("2020-01-01_00-00-%1.log").arg(i, 2, 10, QLatin1Char('0'));
            TestUtil::writeFile(logs + QLatin1Char('/') + name, "old");
            if (i >= 11)
                kept.append(name);
        }
        // Three failed logs from 2019 are older than every plain log, yet all are expected to
        // stay.
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("2019-06-01_00-00-0%1_failed.log").arg(i);
            TestUtil::writeFile(logs + QLatin1Char('/') + name, "old failure");
            kept.append(name);
        }
        // The oldest, still written by a run elsewhere.
        QFile held(logs + QStringLiteral("/2020-01-01_00-00-00.log"));
        QVERIFY(held.open(QIODevice::ReadOnly));
        // LOCK_NB makes the call fail at once instead of waiting if the lock cannot be taken; 0
        // means the lock is held.
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        kept.append(QStringLiteral("2020-01-01_00-00-00.log"));

        const QString broken = m_root.filePath(QStringLiteral("broken.avi"));
        // broken.avi fails, so this run's log is a failed one.
        const CliResult r = cli({QStringLiteral("--log-dir"), logs, QStringLiteral("--output"), dir.path(), broken});
        QCOMPARE(r.exitCode, 1);
        const QString log = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
        QVERIFY2(log.startsWith(QStringLiteral("Log: ") + logs + QLatin1Char('/')) && log.endsWith(QLatin1String("_failed.log")),
                 qPrintable(r.out));
        QVERIFY(TestUtil::readFile(log.mid(5)).contains("Status: Error"));
        // The new log's name joins the expected listing, which is then compared exactly with the
        // folder.
        kept.append(QFileInfo(log.mid(5)).fileName());
        std::sort(kept.begin(), kept.end());
        QCOMPARE(QDir(logs).entryList(QDir::Files, QDir::Name), kept);

        const CliResult good = cli({QStringLiteral("--log-dir"), logs, QStringLiteral("--output"), dir.path(), m_clip1});
        QCOMPARE(good.exitCode, 0);
        const QString goodLog = good.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
        QVERIFY2(goodLog.startsWith(QStringLiteral("Log: ") + logs + QLatin1Char('/')) && !goodLog.contains(QLatin1String("_failed")),
                 qPrintable(good.out));
        // The failed log from the first run is still there after the second run's log was added to
        // the folder.
        QVERIFY(QFileInfo::exists(log.mid(5)));
    }

    // Ctrl-Z (SIGTSTP) pauses the encoder and stops the program; fg (SIGCONT to the job)
    // goes on, and the task completes.
    void suspendAndContinue()
    {
        QTemporaryDir dir;
        const QString app = makePacedCliAppDir(dir);
        QVERIFY(!app.isEmpty());
        const QString clip = dir.filePath(QStringLiteral("paced.avi"));
        // A 6-second paced clip leaves time to stop and restart the run mid-task.
        QVERIFY(makeSilentMpeg4Clip(clip, 6));
        const QString output = dir.filePath(QStringLiteral("paced.ts"));
        // processState returns a null QChar when no state can be read, which becomes '?' and fails
        // the comparisons with 'T'.
        const auto state = [](qint64 pid) {
            const QChar c = TestUtil::processState(pid);
            return c.isNull() ? '?' : c.toLatin1();
        };

        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.setChildProcessModifier([] { ::setpgid(0, 0); });  // a job of its own, as a shell starts it
        p.start(app + QStringLiteral("orvelle-cli"), {QStringLiteral("--output"), dir.path(), clip});
        QVERIFY(p.waitForStarted());
        // fileBeingWritten finds the file the run is writing for this output; the wait ends once
        // it passes 10000 bytes.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(TestUtil::fileBeingWritten(output)).size() > 10000, 30000);
        const QList<qint64> encoders = childrenOf(p.processId());
        QCOMPARE(encoders.size(), 1);
        const pid_t pid = static_cast<pid_t>(p.processId());

        ::kill(-pid, SIGTSTP);  // as the terminal sends Ctrl-Z to the job
        // 'T' is the stopped state. Both the program and its encoder must reach it, though the
        // encoder is in a process group of its own.
        QTRY_COMPARE(state(pid), 'T');
        QTRY_COMPARE(state(encoders.first()), 'T');
        // The size must not change over two seconds; a paced encoder still running would keep
        // writing.
        const qint64 size = QFileInfo(TestUtil::fileBeingWritten(output)).size();
        QTest::qWait(2000);
        QCOMPARE(QFileInfo(TestUtil::fileBeingWritten(output)).size(), size);
        QCOMPARE(state(pid), 'T');

        ::kill(-pid, SIGCONT);  // fg
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(out.contains(QStringLiteral("[1/1] Complete: ") + output), qPrintable(out));
        // Standard error must mention the pause.
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("paused")));
        // The output grew past its paused size, so the encoder went on after the pause rather than
        // starting over.
        QVERIFY(QFileInfo(output).size() > size);
        // The clock did not count the pause: a 6 s clip at its own pace.
        const QRegularExpression elapsed(QStringLiteral("elapsed 00:00:0(\\d)"));
        const auto m = elapsed.match(out);
        QVERIFY2(m.hasMatch() && m.captured(1).toInt() <= 7, qPrintable(out));
    }

    // Paths as the system gives them: a relative ":name" is a file of the current folder, a
    // FIFO or a FIFO as the ".tmp" list is skipped at once (never opened, never probed), a
    // name that is not UTF-8 is named per file. Each skipped path is told on its own line.
    void intakePaths_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // ":lead.avi" is given relative to the working folder and is reported as its full path
        // under the intake folder.
        QTest::newRow("colon name") << QStringList{"--dry-run", ":lead.avi"} << 0
                                    << "%ROOT%/intake/:lead.avi\n  Length: 00:00:03" << "";
        // A FIFO with a video extension is skipped without being opened, so the run does not wait
        // for a writer and still plans the real file.
        QTest::newRow("FIFO beside a file") << QStringList{"--dry-run", "pipe.avi", ":lead.avi"} << 0 << "  Length: "
                                            << "skipped \"pipe.avi\": not a regular file.";
        // A .tmp path is read as a list of paths. When that is a FIFO it is a usage error, status
        // 2.
        QTest::newRow("FIFO as the list") << QStringList{"--dry-run", "pipe.tmp", ":lead.avi"} << 2 << ""
                                          << "Cannot open file \"pipe.tmp\". It is not a regular file.";
        // names.tmp holds the non-UTF-8 name and ":lead.avi". The bad name is reported, the other
        // is planned, and the status stays 0.
        QTest::newRow("list with a name that is not UTF-8")
            << QStringList{"--dry-run", "names.tmp"} << 0 << "%ROOT%/intake/:lead.avi\n"
            << "the name is not valid UTF-8.";
        // clip.xyz is a real video under an unsupported extension, skipped by its name alone.
        QTest::newRow("unsupported type") << QStringList{"--dry-run", "clip.xyz", ":lead.avi"} << 0 << ""
                                          << "skipped \"clip.xyz\": not a supported video file.";
    }
    void intakePaths()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString dir = m_root.filePath(QStringLiteral("intake"));
        // The folder is built once for all rows; names.tmp, written last, marks that the setup is
        // complete.
        if (!QFileInfo::exists(dir + "/names.tmp")) {
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(QFile::copy(m_clip2, dir + "/:lead.avi"));
            QVERIFY(QFile::copy(m_clip2, dir + "/clip.xyz"));
            // Two FIFOs, one with a video extension and one with the list extension; mkfifo must
            // return 0.
            for (const char *fifo : {"/pipe.avi", "/pipe.tmp"})
                QCOMPARE(::mkfifo(QFile::encodeName(dir + fifo).constData(), 0600), 0);
            // 0xff is never valid in UTF-8, so Qt cannot give this name as a QString.
            const QByteArray bad = QFile::encodeName(dir) + "/bad\xff.avi";
            // The clip is copied under a UTF-8 name and then renamed to the raw bytes with
            // rename(2).
            QVERIFY(QFile::copy(m_clip2, dir + "/tmp.avi"));
            QCOMPARE(::rename(QFile::encodeName(dir + "/tmp.avi").constData(), bad.constData()), 0);
            // The list holds the raw name on its first line and ":lead.avi" on the second.
            TestUtil::writeFile(dir + "/names.tmp", bad + "\n:lead.avi\n");
        }
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        // The working folder must be the intake folder, so that relative names resolve there.
        p.setWorkingDirectory(dir);
        QElapsedTimer clock;
        clock.start();
        p.start(m_app + QStringLiteral("orvelle-cli"), args);
        QVERIFY(p.waitForFinished(20000));
        // Finishing in under 15 seconds shows no FIFO was opened; opening one would block until
        // the 20-second wait ran out.
        QVERIFY2(clock.elapsed() < 15000, "a FIFO was waited for");
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        // Only the expected standard output carries %ROOT%; err is searched as written.
        QVERIFY2(stdOut.contains(expand({out}).first()), qPrintable(stdOut));
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        QCOMPARE(p.exitCode(), exitCode);
    }

    // The files are described as they are added, and not again before their tasks: the run
    // plans each task from the intake's description.
    void probesOnlyWhenNeeded_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("starts");  // the first argument of each encoder start
        // The expected starts: one "-i" per clip when it is taken in, one "-y" per conversion. The
        // dry run converts nothing, and a cut does not probe again.
        QTest::newRow("convert") << QStringList{} << QStringList{"-i", "-i", "-y", "-y"};
        QTest::newRow("dry run") << QStringList{"--dry-run"} << QStringList{"-i", "-i"};
        QTest::newRow("cut") << QStringList{"--end", "00:00:01"} << QStringList{"-i", "-i", "-y", "-y"};
    }
    void probesOnlyWhenNeeded()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, starts);
        QTemporaryDir dir;
        const QString app = makeCliAppDir(dir, true);
        QVERIFY(!app.isEmpty());
        const QString log = dir.filePath(QStringLiteral("starts.log"));
        // The file is removed first, so the script written next is a new file of its own.
        QFile::remove(app + QStringLiteral("wmaspi.dll"));
        // The script appends its first argument to starts.log, then runs ffmpeg with all the
        // arguments, so the run behaves as before.
        TestUtil::writeFile(app + QStringLiteral("wmaspi.dll"),
                            QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexec '%2' \"$@\"\n")
                                .arg(log, QStringLiteral(ORVELLE_FFMPEG))
                                .toUtf8());
        // Owner read and execute are needed to run the script.
        QFile(app + QStringLiteral("wmaspi.dll")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        const CliResult r = cli(QStringList{QStringLiteral("--output"), dir.path()} + options + QStringList{m_clip1, m_clip2},
                                app);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // The starts are compared exactly and in order.
        QCOMPARE(QString::fromUtf8(TestUtil::readFile(log)).split('\n', Qt::SkipEmptyParts), starts);
    }

    // A signal while a probe runs ends the command within a second with status 130 and
    // ends the probe too.
    void signalDuringIntake_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void signalDuringIntake()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString app = makeCliAppDir(dir, true);
        QVERIFY(!app.isEmpty());
        QFile::remove(app + QStringLiteral("wmaspi.dll"));
        // The program directory's encoder is replaced by a link to the test program
        // fake_probe_encoder.
        QVERIFY(QFile::link(QStringLiteral(ORVELLE_TESTS_BIN "fake_probe_encoder"), app + QStringLiteral("wmaspi.dll")));
        // writeFile returns the path it wrote, which the dry run is given as its one source.
        const QString hang = TestUtil::writeFile(dir.filePath(QStringLiteral("hang.avi")), "Input #0\n\x02");
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(app + QStringLiteral("orvelle-cli"), {QStringLiteral("--dry-run"), hang});
        QVERIFY(p.waitForStarted());
        QList<qint64> probes;
        // Polls for up to 10 seconds until the program has a child, the probe, and keeps its pid.
        QVERIFY(QTest::qWaitFor([&] { return !(probes = childrenOf(p.processId())).isEmpty(); }, 10000));
        const pid_t pid = static_cast<pid_t>(p.processId());
        QVERIFY(pid > 0 && p.state() == QProcess::Running);
        QElapsedTimer clock;
        // The clock starts just before the signal, so it measures only the time to react.
        clock.start();
        ::kill(pid, signal);
        QVERIFY(p.waitForFinished(5000));
        // The run must end within a second of the signal.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 130);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("interrupted.")));
        // The probe ends within 2 seconds after the program does.
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(probes.first()), 2000);
    }

    // Names and encoder texts reach the terminal with their control characters shown, not
    // acted on: a name holding ESC]0;...BEL ESC[2J neither retitles nor clears the terminal,
    // a line break in a name does not make a line that looks like the program's own.
    void controlCharactersShown()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in/"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(in));
        QVERIFY(QDir().mkpath(out));
        // ESC ] 0; ... BEL is the sequence that retitles a terminal, and ESC [2J the one that
        // clears it.
        const QString title = QStringLiteral("x\x1b]0;owned\x07\x1b[2J.mp4");
        const QString lines = QStringLiteral("two\n[9-9] Complete: fake.mp4");
        // U+009B is the one-character C1 form of ESC [, so this name carries "31m" as a colour
        // command.
        const QString csi = QStringLiteral("c1") + QChar(0x9b) + QStringLiteral("31m.mp4");
        QVERIFY(QFile::copy(m_clip1, in + title));
        QVERIFY(QFile::copy(m_clip1, in + lines));
        QVERIFY(QFile::copy(m_clip1, in + csi));
        // A broken file: the encoder's text of the failure names it too.
        TestUtil::writeFile(in + QStringLiteral("bad\x1b[2J.avi"), "not a video");
        // The folder itself is the path, so every file in it becomes a task.
        const CliResult r = cli({QStringLiteral("--output"), out, in});
        // bad\x1b[2J.avi fails, so the status is 1.
        QCOMPARE(r.exitCode, 1);
        for (const QString &text : {r.out, r.err}) {
            // Every character of both streams must be a newline or printable: not below U+0020,
            // not DEL (U+007F), and not in the C1 range U+0080 to U+009F.
            for (const QChar c : text)
                QVERIFY2(c == QLatin1Char('\n') || (c.unicode() >= 0x20 && c.unicode() != 0x7f
                                                    && !(c.unicode() >= 0x80 && c.unicode() <= 0x9f)),
                         qPrintable(QStringLiteral("U+%1 in: %2").arg(c.unicode(), 4, 16, QLatin1Char('0')).arg(text)));
        }
        QVERIFY2(r.out.contains(QStringLiteral("Converting %1x\\u001b]0;owned\\u0007\\u001b[2J.mp4\n").arg(in)),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Complete: %1/two\\u000a[9-9] Complete: fake.mp4\n").arg(out)),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Complete: %1/c1\\u009b31m.mp4\n").arg(out)), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Error: %1/bad\\u001b[2J.mp4\n").arg(out)), qPrintable(r.out));
        QVERIFY(!r.err.isEmpty());
        // The files themselves keep their names.
        QVERIFY(QFileInfo::exists(out + QLatin1Char('/') + title));
        QVERIFY(QFileInfo::exists(out + QLatin1Char('/') + lines));
    }

    // An output folder where no file can be made: each task fails with the system's reason
    // (no encoder runs), on its source's reason line and in --json's task-end.
    void outputFolderReadOnly()
    {
        // Mounting a tmpfs needs root, so other users skip the test.
        if (::geteuid() != 0)
            QSKIP("mounting a read-only file system needs root");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // A read-only tmpfs is mounted over the output folder; the mount object's error is empty
        // when this worked.
        const TestUtil::TmpfsMount readOnly(out, QStringLiteral("ro"));
        if (!readOnly.error().isEmpty())
            QSKIP(qPrintable(readOnly.error()));
        // The system's reason is the strerror text for a read-only file system, after the folder
        // path with a trailing slash.
        const QString reason = QStringLiteral("cannot create the output in \"%1/\": Read-only file system").arg(out);
        const CliResult plain = cli({QStringLiteral("--output"), out, m_clip1});
        QCOMPARE(plain.exitCode, 1);
        // Standard error holds exactly one line: the reason under the source's file name.
        QVERIFY2(plain.err == QStringLiteral("orvelle-cli:   %1: %2\n").arg(QFileInfo(m_clip1).fileName(), reason),
                 qPrintable(plain.err));
        const CliResult json = cli({QStringLiteral("--json"), QStringLiteral("--output"), out, m_clip1});
        QCOMPARE(json.exitCode, 1);
        // Set by any task-end event, so at least one must carry the reason.
        bool told = false;
        for (const QString &line : json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject e = QJsonDocument::fromJson(line.toUtf8()).object();
            if (e.value(QStringLiteral("event")).toString() == QLatin1String("task-end")) {
                QCOMPARE(e.value(QStringLiteral("status")).toString(), QStringLiteral("error"));
                QCOMPARE(e.value(QStringLiteral("reason")).toString(), reason);
                told = true;
            }
        }
        QVERIFY2(told, qPrintable(json.out));
    }

    // A log folder that cannot be written is told once on standard error, the run goes on,
    // and no "Log:" names a file that is not there (or empty).
    void logFolderUnwritable_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a folder") << "file" << "it is not a folder";
        QTest::newRow("read-only") << "read-only" << "Read-only file system";
        QTest::newRow("full") << "full" << "No space left on device";
    }
    void logFolderUnwritable()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        // Only the "file" row runs without root, since it needs no mount.
        if (how != QLatin1String("file") && ::geteuid() != 0)
            QSKIP("mounting a read-only or full file system needs root");
        QTemporaryDir dir;
        const QString app = makeCliAppDir(dir, true);
        QVERIFY(!app.isEmpty());
        const QString logs = app + QStringLiteral("logs");
        // std::optional lets the mount happen only in the mounting rows, while its destructor
        // still unmounts whatever way the test ends.
        std::optional<TestUtil::TmpfsMount> mount;  // unmounted however the test ends
        if (how == QLatin1String("file")) {
            // A file at the logs path makes the folder impossible to create.
            TestUtil::writeFile(logs, "a file where the folder should be");
        } else {
            QVERIFY(QDir().mkpath(logs));
            // size=64k makes a tiny tmpfs that fill() then uses up; "ro" mounts it read-only.
            mount.emplace(logs, how == QLatin1String("full") ? QStringLiteral("size=64k") : QStringLiteral("ro"));
            if (!mount->error().isEmpty())
                QSKIP(qPrintable(mount->error()));
            if (how == QLatin1String("full"))
                mount->fill();
        }
        // The run uses the program copy whose logs path is broken, with no --log-dir, so the
        // default folder is the one that fails.
        const CliResult r = cli({QStringLiteral("--output"), dir.path(), m_clip1, m_clip2}, app);
        // The log's failure does not change the status: both tasks complete.
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QLatin1String("Summary: 2 task(s), 2 complete")), qPrintable(r.out));
        QVERIFY2(!r.out.contains(QLatin1String("Log:")), qPrintable(r.out));
        // The whole of standard error must be this one line, so the message is told once, not per
        // task.
        const QString told = QStringLiteral("orvelle-cli: The run's log cannot be written in \"%1/\": %2.\n").arg(logs, reason);
        QVERIFY2(r.err == told, qPrintable(r.err));
        // In the full case, a log file that could not be completed must not be left behind, not
        // even an empty one.
        if (how == QLatin1String("full"))
            QCOMPARE(QDir(logs).entryList({QStringLiteral("*.log")}, QDir::Files), QStringList());
    }

    // A run killed outright leaves its hidden temporary file; the next run into the folder
    // removes it, and leaves alone the temporary file of a run still going in another
    // instance.
    void killedRunLeftoverRemoved()
    {
        QTemporaryDir dir;
        const QString app = makePacedCliAppDir(dir);
        QVERIFY(!app.isEmpty());
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString killed = dir.filePath(QStringLiteral("killed.avi"));
        const QString going = dir.filePath(QStringLiteral("going.avi"));
        // Paced at the clip's speed: the other instance is still converting, however slow
        // this machine is, when the next run has ended.
        QVERIFY(makeSilentMpeg4Clip(killed, 8));
        // A 60-second paced clip, so the other instance is still running when the next run
        // finishes.
        QVERIFY(makeSilentMpeg4Clip(going, 60));
        // Finds the hidden ".<base>.orvelle-tmp-*.ts" file of one source in the output folder, or
        // returns an empty path when there is none.
        const auto tempOf = [&out](const QString &base) {
            const QStringList temps = QDir(out).entryList({QLatin1Char('.') + base + QStringLiteral(".orvelle-tmp-*.ts")},
                                                          QDir::Files | QDir::Hidden);
            return temps.isEmpty() ? QString() : out + QLatin1Char('/') + temps.first();
        };
        // Starts a run of the Paced profile's program on one clip into the shared output folder,
        // with no input.
        const auto startRun = [&](QProcess &p, const QString &clip) {
            p.setStandardInputFile(QProcess::nullDevice());
            p.start(app + QStringLiteral("orvelle-cli"), {QStringLiteral("--output"), out, clip});
            return p.waitForStarted();
        };

        QProcess first;
        QVERIFY(startRun(first, killed));
        // Waits until the killed run's temporary file has more than 10000 bytes written.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(tempOf(QStringLiteral("killed"))).size() > 10000, 30000);
        const QString leftover = tempOf(QStringLiteral("killed"));
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        QTest::qWait(500);  // the encoder, told to end with the program, closes its file
        QVERIFY(QFileInfo::exists(leftover));

        QProcess other;  // another instance, converting into the same folder
        // The second instance converts into the same folder and keeps its own temporary file
        // growing.
        QVERIFY(startRun(other, going));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(tempOf(QStringLiteral("going"))).size() > 10000, 30000);
        const QString live = tempOf(QStringLiteral("going"));

        // A half-second cut of m_clip1 finishes quickly. Running into the same folder is what
        // removes the leftover.
        const CliResult again = cli({QStringLiteral("--profile"), QStringLiteral("Paced"), QStringLiteral("--output"), out,
                                     QStringLiteral("--end"), QStringLiteral("00:00:00.5"), m_clip1},
                                    app);
        QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
        QVERIFY(!QFileInfo::exists(leftover));
        // The live instance's file stays, and that instance is still running.
        QVERIFY(QFileInfo::exists(live));
        QCOMPARE(other.state(), QProcess::Running);

        // Its file still grows under its lock; stopped, it removes the file itself.
        const qint64 size = QFileInfo(live).size();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(live).size() > size, 10000);
        ::kill(static_cast<pid_t>(other.processId()), SIGINT);
        QVERIFY(other.waitForFinished(15000));
        // SIGINT stops the live run with status 130, and it removes its own temporary file.
        QCOMPARE(other.exitCode(), 130);
        QVERIFY(!QFileInfo::exists(live));
        // Only the third run's output remains: no leftover, no live temporary file, and no output
        // from the killed or stopped runs.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"clip1.ts"});
    }
};

// QTEST_GUILESS_MAIN sets up a QCoreApplication without a GUI. Its event loop is what QTest::qWait
// and the QTRY macros spin while polling.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
