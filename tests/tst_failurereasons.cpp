// Why a task failed, as the run tells it: real ffmpeg runs that fail the ways users meet,
// each reason checked against the cause.
#include "conversion/batchrun.h"
#include "conversion/failurereason.h"
#include "runhelpers.h"
#include "testutil.h"

#include <QtTest>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

using RunHelpers::addTask;

// Declares the type to Qt's meta-type system at compile time; initTestCase also registers it at
// run time with qRegisterMetaType.
Q_DECLARE_METATYPE(BatchRun::Outcome)

namespace {
// What stands at the output's place before the run.
enum class Setup { None, FolderAtName, FullDisk, Kill, ReadOnlyFolder, FolderGone, NoRoomForAFile };
}  // namespace
// Without this declaration QTest::addColumn<Setup> and QFETCH could not keep the enum in the data
// table, and the file would not compile.
Q_DECLARE_METATYPE(Setup)

class TestFailureReasons : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_ffmpeg;              // the program directory's encoder
    // The keys are the names the rows give in their "source" column; reasons() looks a kind up
    // with value(), so a kind spelled wrong gives an empty path and fails the QFileInfo::exists
    // check.
    QHash<QString, QString> m_src; // the sources by their kind

    // A DVD program stream with a dvd_subtitle stream: spumux puts a subtitle picture
    // (white box, transparent around it) into a -target pal-dvd MPEG.
    bool makeDvdWithSubtitle(const QString &path)
    {
        // The base clip, the picture and spumux's XML lie in m_dir beside the sources and last
        // until the test case ends.
        const QString base = m_dir.filePath(QStringLiteral("dvd-base.mpg"));
        const QString png = m_dir.filePath(QStringLiteral("sub.png"));
        const QString xml = m_dir.filePath(QStringLiteral("sub.xml"));
        // The 720x576 frame is also the size of the subtitle picture below, so the picture covers
        // the whole frame.
        if (!TestUtil::makeClip(base, 2, {QStringLiteral("-target"), QStringLiteral("pal-dvd")},
                                QStringLiteral("720x576")))
            return false;
        QImage picture(720, 576, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        // The temporary QPainter ends its painting at the end of this statement, so the picture is
        // complete before it is saved.
        QPainter(&picture).fillRect(100, 460, 300, 40, Qt::white);
        if (!picture.save(png))
            return false;
        // The XML names the picture by its full path and shows it from 0 to 1.5 seconds of the
        // 2-second clip.
        TestUtil::writeFile(xml, "<subpictures><stream><spu start=\"00:00:00.00\" end=\"00:00:01.50\" image=\""
                                     + png.toUtf8() + "\"/></stream></subpictures>\n");
        // spumux reads the MPEG on its standard input and writes the muxed stream on its standard
        // output, so both are files and no data passes through the test.
        QProcess spumux;
        spumux.setStandardInputFile(base);
        spumux.setStandardOutputFile(path);
        spumux.start(QStringLiteral("spumux"), {xml});
        // A timeout after 60 seconds, a nonzero exit code or a first subtitle stream of any other
        // codec all count as failure, and initTestCase then fails with the dvdauthor hint.
        return spumux.waitForFinished(60000) && spumux.exitCode() == 0
               && TestUtil::probeEntry(path, QStringLiteral("s:0"), QStringLiteral("codec_name"))
                      == QLatin1String("dvd_subtitle");
    }

    // A long MPEG-2 clip whose last tenth is damaged: ffmpeg prints thousands of progress
    // lines (more than a task's log keeps) before it meets the damage.
    bool makeDamaged(const QString &path)
    {
        const QStringList mpeg2{QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-q:v"),
                                QStringLiteral("2")};
        // A 100-second MPEG-2 clip at 64x48: many frames, each small, so ffmpeg prints many
        // progress lines before it reaches the damaged part.
        if (!TestUtil::makeClip(path, 100, mpeg2, QStringLiteral("64x48"), false))
            return false;
        QByteArray bytes = TestUtil::readFile(path);
        // The damage starts at nine tenths of the file: for 1,000,000 bytes, from is 900,000.
        const int from = bytes.size() * 9 / 10;
        // Up to 5000 bytes are overwritten, fewer if the file ends sooner; the pattern depends
        // only on i, so each run damages the clip the same way.
        for (int i = 0; i < 5000 && from + i < bytes.size(); ++i)
            bytes[from + i] = static_cast<char>((i * 37 + 11) & 0xff);
        // The damaged bytes replace the file in place, at the same path.
        TestUtil::writeFile(path, bytes);
        return true;
    }

private Q_SLOTS:
    // All sources are made once here and shared by every row of reasons(), so a missing tool such
    // as spumux fails the whole test case before any row runs.
    void initTestCase()
    {
        // Run-time registration of the type declared by Q_DECLARE_METATYPE above.
        qRegisterMetaType<BatchRun::Outcome>();
        QVERIFY(m_dir.isValid());
        m_ffmpeg = TestUtil::makeAppDir(m_dir, false) + QStringLiteral("wmaspi.dll");
        // The trailing slash lets each source's file name be appended directly.
        const QString in = m_dir.filePath(QStringLiteral("in/"));
        QDir().mkpath(in);
        m_src[QStringLiteral("clip")] = in + QStringLiteral("clip.mp4");
        QVERIFY(TestUtil::makeClip(m_src[QStringLiteral("clip")], 2));
        m_src[QStringLiteral("video only")] = in + QStringLiteral("video only.mp4");
        // One second, video only, 160x120: the "no output stream" row drops the video with -vn, so
        // no stream is left to write.
        QVERIFY(TestUtil::makeClip(m_src[QStringLiteral("video only")], 1, {}, QStringLiteral("160x120"), false));
        m_src[QStringLiteral("odd")] = in + QStringLiteral("odd.mpg");
        // Both frame sides are odd (161x121); the two "odd size" rows rely on this, and the
        // libx264 row's reason quotes the size.
        QVERIFY(TestUtil::makeClip(m_src[QStringLiteral("odd")], 1,
                                   {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-c:a"),
                                    QStringLiteral("mp2")},
                                   QStringLiteral("161x121")));
        m_src[QStringLiteral("long")] = in + QStringLiteral("long.mp4");
        // Thirty seconds leaves room for the kill and the full disk to happen while the encoder is
        // still writing.
        QVERIFY(TestUtil::makeClip(m_src[QStringLiteral("long")], 30));
        // ffmpeg 5.1 meets a full disk with this one only when it closes the output, and
        // then ends with code 0.
        m_src[QStringLiteral("short avi")] = in + QStringLiteral("short.avi");
        QVERIFY(TestUtil::makeClip(m_src[QStringLiteral("short avi")], 4,
                                   {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                                    QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("mp2")},
                                   QStringLiteral("320x240")));
        m_src[QStringLiteral("dvd")] = in + QStringLiteral("dvd.mpg");
        QVERIFY2(makeDvdWithSubtitle(m_src[QStringLiteral("dvd")]), "spumux (Debian package dvdauthor) is needed");
        m_src[QStringLiteral("damaged")] = in + QStringLiteral("damaged.mpg");
        // Used by the row whose reason must come from a line that arrives after thousands of
        // progress lines.
        QVERIFY(makeDamaged(m_src[QStringLiteral("damaged")]));
        const QByteArray notes = "These are my notes, not a video.\n";
        // writeFile returns the path it wrote, and that path becomes the map's value.
        m_src[QStringLiteral("text")] = TestUtil::writeFile(in + QStringLiteral("notes.avi"), notes);
        // Names that would retitle and clear a terminal, with a bell.
        m_src[QStringLiteral("text, odd name")] =
            TestUtil::writeFile(in + QStringLiteral("no\x1b]0;owned\x07tes\x1b[2J\x07.avi"), notes);
        // A file name with a line break in it, for the row that checks the reason stays on one
        // line.
        m_src[QStringLiteral("text, line break")] = TestUtil::writeFile(in + QStringLiteral("my\nnotes.avi"), notes);
        // A copy of the clip under a name with a terminal sequence and a control byte; the folder
        // row's pattern still expects out/clip.mp4, so these characters are gone from the reason.
        m_src[QStringLiteral("clip, odd name")] = in + QStringLiteral("cl\x1b[31mip\x01.mp4");
        QVERIFY(QFile::copy(m_src[QStringLiteral("clip")], m_src[QStringLiteral("clip, odd name")]));
    }

    // Each row fails one way; the reason names the cause, not the encoder's last line.
    void reasons_data()
    {
        QTest::addColumn<QString>("source");   // a kind of m_src
        QTest::addColumn<QString>("options");  // the profile's options
        QTest::addColumn<QString>("ext");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("reason");   // a pattern the whole reason matches

        QTest::newRow("picture subtitle into text")
            << "dvd" << " -map 0:v -map 0:s -c:v libx264 -c:s mov_text" << ".mp4" << Setup::None
            << "Subtitle encoding currently only possible from text to text or bitmap to bitmap";
        // Each reason is matched as a regular expression, so the parentheses in the expected text
        // are escaped.
        QTest::newRow("odd size for libx264") << "odd" << " -c:v libx264 -c:a aac" << ".mp4" << Setup::None
                                              << "width not divisible by 2 \\(161x121\\)";
        QTest::newRow("odd size for wmv2") << "odd" << " -c:v wmv2 -c:a wmav2" << ".wmv" << Setup::None
                                           << "width must be multiple of 2";
        QTest::newRow("no output stream") << "video only" << " -vn -c:a libmp3lame" << ".mp3" << Setup::None
                                          << "Output file #0 does not contain any stream";
        QTest::newRow("unknown encoder") << "clip" << " -c:v libnothing" << ".mp4" << Setup::None
                                         << "Unknown encoder 'libnothing'";
        // One pattern shared by the three rows whose source is a text file named .avi, whatever
        // the file name holds.
        const QString notAVideo = QStringLiteral("Invalid data found when processing input \\(Format avi detected only "
                                                 "with low score of 1, misdetection possible!\\)");
        QTest::newRow("text file named .avi") << "text" << " -c:v mpeg4" << ".mp4" << Setup::None << notAVideo;
        QTest::newRow("text file named .avi, control characters in its name")
            << "text, odd name" << " -c:v mpeg4" << ".mp4" << Setup::None << notAVideo;
        // With Setup::FolderAtName a folder is made under the output's own name, so the encoder
        // finds a directory where it would write the file.
        QTest::newRow("folder at the output name") << "clip" << " -c:v mpeg4" << ".mp4" << Setup::FolderAtName
                                                   << "Cannot write \".*/out/clip\\.mp4\": Is a directory";
        QTest::newRow("folder at the output name, control characters in it")
            << "clip, odd name" << " -c:v mpeg4" << ".mp4" << Setup::FolderAtName
            << "Cannot write \".*/out/clip\\.mp4\": Is a directory";
        // -stats_period 0.0001 makes ffmpeg print progress as often as it can, and -xerror makes
        // it stop at the first decoding error; the pattern accepts either of the two error lines.
        QTest::newRow("damage met after a flood of progress lines")
            << "damaged" << " -stats_period 0.0001 -xerror -c:v mpeg4" << ".mp4" << Setup::None
            << "corrupt decoded frame in stream 0( \\(.*\\))?|Error while decoding stream #0:0: .*";
        // -vf realtime holds the run to the clip's pace, so the kill arrives while it is
        // converting; SIGKILL is signal 9.
        QTest::newRow("killed encoder") << "long" << " -vf realtime -c:v mpeg4" << ".mp4" << Setup::Kill
                                        << "the encoder was stopped by signal 9";
        // -q:v 1 asks for the largest output, so the 32k file system fills up quickly.
        QTest::newRow("full disk") << "long" << " -c:v mpeg4 -q:v 1 -c:a aac" << ".mkv" << Setup::FullDisk
                                   << "cannot write the output: No space left on device";
        // No encoder runs when its output cannot be made: the system says why.
        QTest::newRow("read-only output folder") << "clip" << " -c:v mpeg4" << ".mp4" << Setup::ReadOnlyFolder
                                                 << "cannot create the output in \".*/out/\": Read-only file system";
        // The output folder is made and then removed again before the run starts.
        QTest::newRow("output folder gone") << "clip" << " -c:v mpeg4" << ".mp4" << Setup::FolderGone
                                            << "cannot create the output in \".*/out/\": No such file or directory";
        // Mounted with nr_inodes=1, so the folder exists but no file can be created in it.
        QTest::newRow("no room for a file") << "clip" << " -c:v mpeg4" << ".mp4" << Setup::NoRoomForAFile
                                            << "cannot create the output in \".*/out/\": No space left on device";
        // The name's line break does not cut the reason in two.
        QTest::newRow("text file named .avi, a line break in its name")
            << "text, line break" << " -c:v mpeg4" << ".mp4" << Setup::None << notAVideo;
        // This source and these options are the ones the note in initTestCase describes: the full
        // disk shows only when the output is closed, and ffmpeg still exits with code 0.
        QTest::newRow("full disk, told when the output closes")
            << "short avi" << " -c:v mpeg4 -c:a aac" << ".mp4" << Setup::FullDisk
            << "cannot write the output: No space left on device";
    }
    // Each row builds its own output folder and setup, runs one task to its end, and checks the
    // task's status, the reason's text and its characters, and the reason in the task's log.
    void reasons()
    {
        QFETCH(QString, source);
        QFETCH(QString, options);
        QFETCH(QString, ext);
        QFETCH(Setup, setup);
        QFETCH(QString, reason);
        // A fresh temporary folder per row, so folders, mounts and PID files from one row never
        // reach the next.
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        QString encoder = m_ffmpeg;
        const QString src = m_src.value(source);
        QVERIFY(QFileInfo::exists(src));
        if (setup == Setup::FolderAtName)
            QVERIFY(QDir().mkpath(out + QLatin1Char('/') + QFileInfo(src).completeBaseName() + ext));
        const QByteArray mountAt = QFile::encodeName(out);
        // Three setups mount a small tmpfs over the output folder; every other setup uses the
        // plain folder.
        const bool mounts = setup == Setup::FullDisk || setup == Setup::ReadOnlyFolder || setup == Setup::NoRoomForAFile;
        if (mounts) {
            // Without root the row is skipped, not failed.
            if (::geteuid() != 0)
                QSKIP("mounting a small file system needs root");
            // One inode: the folder itself; no file can be made in it.
            const char *options = setup == Setup::NoRoomForAFile ? "nr_inodes=1" : "size=32k";
            // Only the read-only setup mounts with MS_RDONLY; the other two limit the size or the
            // number of inodes.
            const unsigned long flags = setup == Setup::ReadOnlyFolder ? MS_RDONLY : 0;
            // If the mount fails, the row is skipped, so it never runs against the normal disk.
            if (::mount("tmpfs", mountAt.constData(), "tmpfs", flags, options) != 0)
                QSKIP("a small file system cannot be mounted here");
        }
        // The guard also unmounts when a QVERIFY returns from the row early; MNT_DETACH detaches
        // the mount even if something still holds it open.
        const auto unmount = qScopeGuard([&] {
            if (mounts)
                ::umount2(mountAt.constData(), MNT_DETACH);
        });
        // The folder is removed after the out path was chosen, so the run is given a folder that
        // no longer exists.
        if (setup == Setup::FolderGone)
            QVERIFY(QDir(out).removeRecursively());
        const QString pidFile = dir.filePath(QStringLiteral("encoder.pid"));
        // The script writes its own PID and then execs ffmpeg, so the same process ID belongs to
        // the encoder that the kill has to hit.
        if (setup == Setup::Kill)
            encoder = RunHelpers::writeScript(dir.filePath(QStringLiteral("encoder.sh")),
                                              "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec '"
                                                  + m_ffmpeg.toUtf8() + "' \"$@\"\n");

        TaskList tasks;
        // Each row has exactly one task, so the status check below reads row 0.
        addTask(tasks, src, QStringLiteral("00:00:30"), ext);
        BatchRun run(tasks);
        // The kill waits for a progress line ("frame="), so the encoder has already started
        // converting.
        if (setup == Setup::Kill) {
            // Killed once it converts.
            connect(&run, &BatchRun::outputRead, this, [&](const QString &text) {
                if (!text.contains(QLatin1String("frame=")))
                    return;
                const QByteArray pid = TestUtil::readFile(pidFile).trimmed();
                // The PID file may not be written yet; an empty read does nothing, and the next
                // progress line tries again.
                if (!pid.isEmpty())
                    ::kill(pid.toInt(), SIGKILL);
            });
        }
        BatchRunConfig c;
        c.EncoderPath = encoder;
        c.OutputFolder = out;
        c.OutputExt = ext;
        c.RunOptions = options;
        // The spy is made before start(), so a run that ends quickly still has its signal
        // recorded.
        QSignalSpy finished(&run, &BatchRun::runFinished);
        // start() returns true when the run begins; the three "cannot create the output" rows
        // still reach runFinished and give their reason with no encoder running.
        QVERIFY(run.start(c));
        QVERIFY(finished.wait(120000));
        // Column 2 is the task's status cell.
        QCOMPARE(tasks.cell(0, 2), QStringLiteral("Error"));
        const QString got = run.failureReason(src);
        // anchoredPattern makes the whole reason match the pattern, not just a part of it.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(reason)).match(got).hasMatch(),
                 qPrintable(got));
        // No C0 control character and no DEL may remain, e.g. the escapes and line breaks from the
        // odd source names.
        for (const QChar ch : got)
            QVERIFY2(ch.unicode() >= 0x20 && ch.unicode() != 0x7f, qPrintable(got));
        // The log says it too.
        QCOMPARE(run.taskLog(src)->Reason, got);
    }

    // A source name with a line break, as the encoder prints it: the name is written out
    // in the reason (never cut at the break), and left out where it begins the line.
    void lineBreakInTheName_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the name begins the line")
            << "Input #0, avi, from '/in/my\nclip.avi':\n/in/my\nclip.avi: Invalid data found when processing input\n"
            << "Invalid data found when processing input";
        QTest::newRow("the name within the line")
            << "Error opening input file /in/my\nclip.avi.\n" << "Error opening input file /in/my\\u000aclip.avi.";
        QTest::newRow("carriage return, printed as it is")
            << "/in/my\rclip.avi: Permission denied\n" << "Permission denied";
    }
    void lineBreakInTheName()
    {
        QFETCH(QString, output);
        QFETCH(QString, reason);
        // The path is passed so FailureReason can recognise the name in the encoder's output and
        // drop it where it begins a line.
        QString path = QStringLiteral("/in/my\nclip.avi");
        // The carriage return row prints the name with \r, so the path must hold \r as well to be
        // recognised.
        if (output.contains(QLatin1Char('\r')))
            path = QStringLiteral("/in/my\rclip.avi");
        // For the first row the line "/in/my\nclip.avi: Invalid data…" starts with the name, so
        // only the message after it remains.
        QCOMPARE(FailureReason(output, path), reason);
    }

    // Terminal sequences go whole, so no "[2J" is left behind; line breaks only on request.
    void controlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keepLineBreaks");
        QTest::addColumn<QString>("clean");
        // The literal is split after \x07 because a hex escape takes every following hex digit,
        // and the "b" would have joined it.
        QTest::newRow("title and clear screen") << "a\x1b]0;title\x07" "b\x1b[2Jc" << false << "abc";
        QTest::newRow("colour, bell, NUL-free C0 and C1")
            << QStringLiteral("\x1b[1;31mred\x1b[0m\x07 \x01x\u0085y\x7f") << false << "red xy";
        QTest::newRow("title ended by ESC backslash") << "a\x1b]2;t\x1b\\b" << false << "ab";
        QTest::newRow("tab becomes a blank") << "a\tb" << false << "a b";
        QTest::newRow("line breaks go") << "a\r\nb\rc" << false << "abc";
        // With keepLineBreaks, CR and LF stay exactly as they were given.
        QTest::newRow("line breaks kept") << "a\r\nb\rc" << true << "a\r\nb\rc";
        // An ESC with nothing after it is removed and leaves the rest as it was.
        QTest::newRow("a lone ESC at the end") << "abc\x1b" << false << "abc";
        QTest::newRow("text beyond ASCII stays") << "Ünïcødé ñame — 2×" << false << "Ünïcødé ñame — 2×";
    }
    void controlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, keepLineBreaks);
        QFETCH(QString, clean);
        QCOMPARE(WithoutControlCharacters(text, keepLineBreaks), clean);
    }
};

// A core application with no GUI; the QProcess runs and the spy waits still get an event loop.
QTEST_GUILESS_MAIN(TestFailureReasons)
#include "tst_failurereasons.moc"
