// Controlling a run and seeing why tasks failed, without a window: the failure reason
// rule, the bounded per-task log and the run's log file, retry of the failed tasks,
// status reset, pause/resume/stop of the encoder, speed and time left, and the end
// notification on a private session bus.
#include "conversion/batchrun.h"
#include "conversion/failurereason.h"
#include "conversion/runendtext.h"
#include "conversion/runprogress.h"
#include "conversion/notifier.h"
#include "conversion/tasklog.h"
#include "runhelpers.h"
#include "testutil.h"

#include <QtTest>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

using RunHelpers::addTask;
using RunHelpers::statuses;

// Lets a run's Outcome travel inside a QVariant, so the spied runFinished arguments can be read
// back with value<BatchRun::Outcome>(); initTestCase also registers it at run time.
Q_DECLARE_METATYPE(BatchRun::Outcome)

class TestRunControl : public QObject
{
    Q_OBJECT

    QTemporaryDir m_clips;
    // The three-second clip made once in initTestCase, and its duration text, which every task
    // added through addTask is given; the other clips are made from it.
    QString m_clip3, m_duration3;
    // Two inputs that real ffmpeg refuses: a broken copy of the clip, which gives "moov atom not
    // found", and a text file under an .avi name.
    QString m_truncated, m_textAvi;
    // The private session bus and the mock notification daemon on it. initTestCase starts them and
    // cleanupTestCase stops them, so they live for the whole test case.
    QProcess m_bus, m_daemon;
    // The file the mock daemon writes each notification to; notification() reads it back.
    QString m_daemonLog;

    // A run config shared by the tests: output into the given folder with the .mp4 extension, the
    // given run options and OwnProcessGroup set. Tests that need more, such as LogDir or
    // KillDelayMs, change the returned copy.
    BatchRunConfig config(const QString &encoder, const QString &folder, const QString &options = QString())
    {
        BatchRunConfig c;
        c.EncoderPath = encoder;
        c.OutputFolder = folder;
        c.OutputExt = QStringLiteral(".mp4");
        c.RunOptions = options;
        c.OwnProcessGroup = true;
        return c;
    }

    // Runs the whole list when rows is empty, and otherwise only the given rows. The spy exists
    // before the start, so a runFinished that comes early is still caught. It returns that
    // signal's arguments, or an empty list if the start was refused or no end came within 120 s;
    // value(0) on an empty list is an invalid QVariant, so a caller's comparison fails instead of
    // reading past the end.
    static QList<QVariant> runToEnd(BatchRun &run, const BatchRunConfig &c, const QList<int> &rows = {})
    {
        QSignalSpy finished(&run, &BatchRun::runFinished);
        if (!(rows.isEmpty() ? run.start(c) : run.startRows(c, rows)))
            return {};
        if (!finished.wait(120000))
            return {};
        return finished.first();
    }

private Q_SLOTS:
    // Registers the Outcome type so QSignalSpy can record it, then makes the three input clips the
    // run tests share.
    void initTestCase()
    {
        qRegisterMetaType<BatchRun::Outcome>();
        // makeRunClip fills m_clip3 and m_duration3 through its out parameters; if it fails, every
        // later test in the case is skipped.
        QVERIFY(RunHelpers::makeRunClip(m_clips, QStringLiteral("three.mp4"), 3, m_clip3, m_duration3));
        // Keeps the path writeBrokenCopy returns for the broken copy.
        m_truncated = RunHelpers::writeBrokenCopy(m_clip3, m_clips.filePath(QStringLiteral("truncated.mp4")));
        m_textAvi = m_clips.filePath(QStringLiteral("notes.avi"));
        // A file whose contents are plain text, so ffmpeg's probe of the .avi name finds no video.
        TestUtil::writeFile(m_textAvi, "These are my notes, not a video.\n");

        // A private session bus with a mock notification daemon on it; set before the
        // program's first use of the session bus.
        m_daemonLog = m_clips.filePath(QStringLiteral("notifications.log"));
        QVERIFY(TestUtil::startNotificationDaemon(m_bus, m_daemon, m_daemonLog));
    }

    // Stops the daemon and then the bus, in the order the list gives.
    void cleanupTestCase()
    {
        TestUtil::stopProcesses({&m_daemon, &m_bus});
    }

    // The reason is the last line that says something: progress reports and ffmpeg's
    // closing lines are passed over; a component's detail joins a general message.
    void reason_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("input");  // the task's input path, as the encoder got it
        // The input argument is the path that begins the general line, so that path is dropped.
        // The tagged component line before it is joined in parentheses, without its tag.
        QTest::newRow("truncated mp4, the input named")
            << "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55a280a90840] moov atom not found\n"
               "/in/clip.mp4: Invalid data found when processing input\n"
            << "Invalid data found when processing input (moov atom not found)" << "/in/clip.mp4";
        // Same cause, with banner lines in front and no input path. The banner lines are passed
        // over, and the path stays at the front because nothing matches it.
        QTest::newRow("truncated mp4")
            << "ffmpeg version 5.1\n  libavutil 57\n[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55a280a90840] moov atom not found\n"
               "/in/clip.mp4: Invalid data found when processing input\n"
            << "/in/clip.mp4: Invalid data found when processing input (moov atom not found)" << QString();
        // The input differs from the path in the line (".part" added), so the path is not
        // stripped; a low-score detection warning counts as the component's detail.
        QTest::newRow("text file named .avi, another input")
            << "[avi @ 0x5612bf230840] Format avi detected only with low score of 1, misdetection possible!\n"
               "/in/notes.avi: Invalid data found when processing input\n"
            << "/in/notes.avi: Invalid data found when processing input (Format avi detected only with low score of "
               "1, misdetection possible!)"
            << "/in/notes.avi.part";  // another path: kept
        // Wrappers on wrappers, and an error the encoder went past, give way to the cause.
        QTest::newRow("burn-in of subtitles that are not UTF-8")
            << "[srt @ 0x55d41df9d7c0] Invalid UTF-8 in decoded subtitles text; maybe missing -sub_charenc option\n"
               "[Parsed_subtitles_0 @ 0x55d41da55140] Error decoding: Invalid data found when processing input "
               "(ignored)\n"
               "[AVFilterGraph @ 0x55d41da54680] Error initializing filter 'subtitles' with args "
               "'filename=/in/a.mkv:si=0'\n"
               "Error reinitializing filters!\n"
               "Failed to inject frame into filter network: Invalid data found when processing input\n"
               "Error while processing the decoded data for stream #0:0\n"
               "[aac @ 0x55d41d4e3d40] Qavg: 263.146\nConversion failed!\n"
            << "Invalid UTF-8 in decoded subtitles text; maybe missing -sub_charenc option" << QString();
        // A library version line is passed over. The specific "Unrecognized option" wins over the
        // general argument-list line that follows it.
        QTest::newRow("bad option") << "  libpostproc    56.  6.100\nUnrecognized option 'foo'.\n"
                                       "Error splitting the argument list: Option not found\n"
                                    << "Unrecognized option 'foo'." << QString();
        // The progress report ends in a bare \r and runs straight into the write error, so \r must
        // split lines as well as \r\n and \n. Write errors come out as "cannot write the output: "
        // plus the system's text. The later progress, summary and "Conversion failed!" lines are
        // passed over.
        QTest::newRow("disk full, progress and closing lines after it")
            << "frame=   10 fps=0.0 q=28.0 size=       0kB time=00:00:00.40 bitrate=   0.0kbits/s speed=0.8x\r"
               "av_interleaved_write_frame(): No space left on device\r\n"
               "Error writing trailer of /out/clip.mp4: No space left on device\r\n"
               "frame=   50 fps=0.0 q=-1.0 Lsize=       3kB time=00:00:01.88 bitrate=  11.5kbits/s speed=5.15x    \r\n"
               "video:2kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 38%\n"
               "Conversion failed!\n"
            << "cannot write the output: No space left on device" << QString();
        // ffmpeg 5.1 on a disk already full: the stream's message ends in "--" and the cause is
        // the header's line before it.
        QTest::newRow("disk full before the first write")
            << "Press [q] to stop, [?] for help\n"
               "Could not write header for output file #0 (incorrect codec parameters ?): No space left on device\n"
               "Error initializing output stream 0:0 -- \n"
               "[aac @ 0x55dc47468040] Qavg: 102.568\nConversion failed!\n"
            << "cannot write the output: No space left on device" << QString();
        // Here the muxer's tagged line, without its tag, is the reason. Unlike the disk-full row,
        // the header line's "Invalid argument" does not become a write error.
        QTest::newRow("header refused by the muxer")
            << "[mp4 @ 0x5612] Could not find tag for codec wmav2 in stream #1, codec not currently supported in "
               "container\n"
               "Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument\n"
               "Error initializing output stream 0:1 -- \nConversion failed!\n"
            << "Could not find tag for codec wmav2 in stream #1, codec not currently supported in container" << QString();
        // A failed close also counts as a write failure. The file's path is dropped and only the
        // system's message after it is kept.
        QTest::newRow("output not closed")
            << "Error closing file /out/clip.mkv: Input/output error\n" << "cannot write the output: Input/output error"
            << QString();
        // A failed packet write gives the same wording, with the error text that follows the
        // call's name.
        QTest::newRow("packet not written")
            << "av_interleaved_write_frame(): Broken pipe\nConversion failed!\n" << "cannot write the output: Broken pipe"
            << QString();
        // With no general message to join, the component line is the reason alone, its "[... @
        // ...]" tag removed.
        QTest::newRow("a tagged line alone loses its tag")
            << "[libx264 @ 0xabc] height not divisible by 2 (160x121)\nConversion failed!\n"
            << "height not divisible by 2 (160x121)" << QString();
        // The encoder's "received signal N" line becomes a stop by signal, keeping the number as
        // written.
        QTest::newRow("stopped by a signal") << "size=1kB time=00:00:01.00\nExiting normally, received signal 15.\n"
                                             << "the encoder was stopped by signal 15" << QString();
        // Output made only of -progress key=value blocks gives an empty reason, not the last of
        // those lines.
        QTest::newRow("progress blocks only") << "out_time=00:00:01.000000\nspeed=2.1x\nprogress=end\n" << "" << QString();
        // Empty output gives an empty reason.
        QTest::newRow("nothing") << "" << "" << QString();
    }
    void reason()
    {
        QFETCH(QString, output);
        QFETCH(QString, reason);
        QFETCH(QString, input);
        // The second argument is the task's input path; an empty QString means no path to strip.
        QCOMPARE(FailureReason(output, input), reason);
    }

    // A clean exit is a failure only when the output was not written (or is empty).
    void cleanExit_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("emptyOutput");
        QTest::addColumn<QString>("failure");
        // A summary line with data in it after a clean exit: no failure, an empty QString.
        QTest::newRow("written") << "video:2kB audio:1kB\n" << false << QString();
        // After a clean exit, tagged warnings and decode errors alone do not make a failure.
        QTest::newRow("warnings only") << "[mp4 @ 0x1] Timestamps are unset\nError while decoding a frame\n" << false
                                       << QString();
        // Only the empty-output flag makes this row fail; the line in the output is not what is
        // checked.
        QTest::newRow("empty") << "Output file is empty, nothing was encoded\n" << true
                               << "The output is empty: nothing was encoded.";
        // Even with the flag false, a trailer that could not be written turns a clean exit into a
        // failure, worded as a write error with the path dropped.
        QTest::newRow("trailer not written") << "Error writing trailer of /o/.a.mp4: Disk quota exceeded\n" << false
                                             << "cannot write the output: Disk quota exceeded";
        // A file that could not be closed is likewise a failure despite the exit.
        QTest::newRow("file not closed") << "Error closing file /o/.a.mkv: Input/output error\n" << false
                                         << "cannot write the output: Input/output error";
    }
    void cleanExit()
    {
        QFETCH(QString, output);
        QFETCH(bool, emptyOutput);
        QFETCH(QString, failure);
        // Every row passes no input path and the same 0 and false as third and fourth arguments;
        // only the output text and the empty-output flag vary.
        QCOMPARE(EncoderFailure(output, QString(), 0, false, emptyOutput), failure);
    }

    void speed_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<double>("speed");  // 0: none
        // Padding spaces and the \r after the "x" do not stop the value from being read.
        QTest::newRow("plain") << QByteArray("frame= 5 time=00:00:01.00 bitrate=1 speed=2.3x    \r") << 2.3;
        // Spaces between "speed=" and the number are skipped.
        QTest::newRow("padded") << QByteArray("time=00:00:01.00 speed= 0.51x") << 0.51;
        // When one read holds several progress reports, the last speed counts (4.25, not 1).
        QTest::newRow("last of several") << QByteArray("speed=1x\rframe= 9 speed=4.25x\r") << 4.25;
        // N/A gives no speed.
        QTest::newRow("N/A") << QByteArray("time=N/A bitrate=N/A speed=N/A") << 0.0;
        // A zero speed reads as 0; because of value_or(0) below, this row cannot tell zero from no
        // speed.
        QTest::newRow("zero") << QByteArray("speed=   0x") << 0.0;
        // A number with no "x" after it is not taken, so a report cut off between reads gives no
        // partial value.
        QTest::newRow("cut off before the x") << QByteArray("speed=2.3") << 0.0;
        QTest::newRow("none") << QByteArray("Stream #0:0: Video: h264") << 0.0;
    }
    void speed()
    {
        QFETCH(QByteArray, read);
        QFETCH(double, speed);
        // value_or(0) folds "no speed" and a speed of zero into the same 0 that the column's
        // comment describes.
        QCOMPARE(ReadEncoderSpeed(read).value_or(0), speed);
    }

    void fileProgress_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("done");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        // (120 − 15) / 2.5 = 42 s left, shown as 00:00:42; a speed with a fraction keeps one
        // decimal.
        QTest::newRow("42 s left at 2.5x") << 120.0 << 15.0 << 2.5 << QStringLiteral("clip.mp4 — 00:00:42 left — 2.5×");
        // 3600 / 0.5 = 7200 s, shown as 02:00:00.
        QTest::newRow("slow") << 3600.0 << 0.0 << 0.5 << QStringLiteral("clip.mp4 — 02:00:00 left — 0.5×");
        // 600 / 24 = 25 s. This speed of 24 shows with no decimal, while a speed of 1 in the next
        // row shows as 1.0.
        QTest::newRow("fast, whole numbers") << 600.0 << 0.0 << 24.0 << QStringLiteral("clip.mp4 — 00:00:25 left — 24×");
        // Done past the length gives zero seconds left, not a negative time.
        QTest::newRow("past the end") << 10.0 << 12.0 << 1.0 << QStringLiteral("clip.mp4 — 00:00:00 left — 1.0×");
        // With no speed yet, the text is the file name alone.
        QTest::newRow("speed not yet known") << 10.0 << 0.0 << 0.0 << QStringLiteral("clip.mp4");
        // With the length unknown, the time-left part is left out and the speed is still shown.
        QTest::newRow("length unknown") << 0.0 << 3.0 << 2.0 << QStringLiteral("clip.mp4 — 2.0×");
    }
    void fileProgress()
    {
        QFETCH(double, length);
        QFETCH(double, done);
        QFETCH(double, speed);
        QFETCH(QString, text);
        // FileSecondsLeft's result and the same speed both feed FileProgressText, so each row
        // checks the two functions together.
        QCOMPARE(FileProgressText(QStringLiteral("clip.mp4"), FileSecondsLeft(length, done, speed), speed), text);
    }

    // The source's length from the encoder's first output, as it comes in reads; and the
    // sign of an output with no data, which may be split between two reads.
    void sourceLength_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<double>("seconds");  // -1: no length
        QTest::addColumn<QString>("text");
        // 1 min 23.45 s = 83.45 s; the text is the time as written, without the comma or "start".
        QTest::newRow("one read") << QList<QByteArray>{"  Duration: 00:01:23.45, start: 0.0\n"} << 83.45
                                  << QStringLiteral("00:01:23.45");
        // The key and the value arrive over three reads, so the scan must keep earlier bytes. The
        // value ends only at the comma in the third read, so nothing may be told at "00:00:08.".
        QTest::newRow("split before the comma")
            << QList<QByteArray>{"Input #0\n  Durat", "ion: 00:00:08.", "30, start"} << 8.3 << QStringLiteral("00:00:08.30");
        // A Duration of N/A ends the search: the valid one in the next read is not taken, and the
        // length stays unknown.
        QTest::newRow("not a time") << QList<QByteArray>{"Duration: N/A, start", "Duration: 00:00:05.00,"} << -1.0
                                    << QString();
        // The key inside a title value, and inside a continuation value after the colon column,
        // must not be taken; the real Duration line in the second read gives 4 s.
        QTest::newRow("metadata values that hold the key")
            << QList<QByteArray>{"  Metadata:\n    title           : Short Duration: 01:00:00.00, film\n"
                                 "                    : Duration: 02:00:00.00, start: 0\n",
                                 "  Duration: 00:00:04.00, start: 0.000000\n"}
            << 4.0 << QStringLiteral("00:00:04.00");
        // A Duration that comes only after 70000 bytes of other output is not taken.
        QTest::newRow("too late") << QList<QByteArray>{QByteArray(70000, 'x'), "Duration: 00:00:05.00,"} << -1.0
                                  << QString();
    }
    void sourceLength()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // feed() returns a Length only on the read where it first becomes known; the loop keeps
        // that one.
        SourceLengthScan scan;
        std::optional<SourceLengthScan::Length> found;
        for (const QByteArray &read : reads) {
            const auto length = scan.feed(read);
            QVERIFY(!(found && length));  // told once
            if (length)
                found = length;
        }
        // -1 is this test's mark for "no length found", matching the column's convention.
        QCOMPARE(found ? found->Seconds : -1.0, seconds);
        QCOMPARE(found ? found->Text : QString(), text);
    }
    void emptyOutputSign()
    {
        // The final summary line with every size at 0kB and the overhead unknown is a sign of an
        // output with no data.
        EmptyOutputSign whole;
        whole.feed("video:0kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown\n");
        QVERIFY(whole.seen());
        // The empty-output message, split between two reads, is seen only once its second part
        // arrives, and not after the first.
        EmptyOutputSign split;
        split.feed("frame=    0 fps=0.0 q=0.0 Lsize=       0kB\nOutput file is em");
        QVERIFY(!split.seen());
        split.feed("pty, nothing was encoded\n");
        QVERIFY(split.seen());
        // A summary line with non-zero sizes is no sign.
        EmptyOutputSign written;
        written.feed("video:12kB audio:3kB muxing overhead: 2.1%\n");
        QVERIFY(!written.seen());
        // The words in a title, as the input's and output's listings show it.
        EmptyOutputSign titled;
        // The message's words inside a title, and "muxing overhead: unknown" split across two
        // reads inside a continuation value, must not count; the summary line that follows has
        // data.
        titled.feed("  Metadata:\n    title           : Output file is empty, nothing to see\n"
                    "    comment         : a\n                    : muxing overhead: unk");
        titled.feed("nown\nvideo:12kB audio:3kB muxing overhead: 2.1%\n");
        QVERIFY(!titled.seen());
    }

    // The log keeps the beginning and the end, byte for byte, and says what it left out.
    void boundedLog()
    {
        // The lines grow from 97 to 146 x's and repeat, so line ends fall at no fixed place
        // against the head and tail limits. The loop stops once more than 300 KiB has been
        // appended.
        TaskOutputLog log;
        QByteArray all;
        for (int i = 0; all.size() < 300 * 1024; ++i) {
            const QByteArray chunk = "line " + QByteArray::number(i) + " " + QByteArray(97 + i % 50, 'x') + "\n";
            all += chunk;
            log.append(chunk);
        }
        // Bytes left out = all appended minus the kept head and tail.
        const qint64 dropped = all.size() - TaskOutputLog::HeadBytes - TaskOutputLog::TailBytes;
        // totalBytes counts every appended byte, including those left out.
        QCOMPARE(log.totalBytes(), qint64(all.size()));
        // The head and the tail are cut at exact byte counts, even in the middle of a line; the
        // marker between them sits on its own line and gives the count.
        QCOMPARE(log.text(), all.left(TaskOutputLog::HeadBytes) + "\n[... " + QByteArray::number(dropped)
                                 + " bytes left out ...]\n" + all.right(TaskOutputLog::TailBytes));
        // A short output is kept whole.
        TaskOutputLog small;
        // Appends under the limit join with no separator and no marker.
        small.append("abc");
        small.append("def");
        QCOMPARE(small.text(), QByteArray("abcdef"));
        // Compacted, it keeps less of both ends and still counts what it left out.
        log.compact(10, 20);
        // After compact(10, 20) the text keeps the first 10 and the last 20 bytes of everything
        // appended; the count becomes total − 30.
        QCOMPARE(log.text(), all.left(10) + "\n[... " + QByteArray::number(all.size() - 30) + " bytes left out ...]\n"
                                 + all.right(20));
    }

    // The log file's block is the log view's text in UTF-8, whatever the encoder wrote:
    // line ends of every kind, no last line end, bytes that are not UTF-8.
    void logFileBlockIsTheViewText_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("status");
        // Bare \r ends between progress reports, together with \r\n and \n.
        QTest::newRow("progress lines") << QByteArray("frame= 1\rframe= 2\r\nvideo:1kB\n") << QStringLiteral("Complete");
        // The last line has no line end.
        QTest::newRow("no last line end") << QByteArray("Input #0\r\nOutput #0") << QStringLiteral("Error");
        // A lone \r is the very last byte.
        QTest::newRow("CR at the very end") << QByteArray("a\r") << QStringLiteral("Converting");
        // Bytes that are not valid UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \xff\r\nok\n") << QStringLiteral("Complete");
        // No output and an empty status.
        QTest::newRow("nothing") << QByteArray() << QString();
        // The explicit length keeps the embedded NUL and the bytes after it, which a plain C
        // string would cut off.
        QTest::newRow("UTF-8 names, NUL") << QByteArray("Ünï 映画\0x\n", 16) << QStringLiteral("Stop");
    }
    void logFileBlockIsTheViewText()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, status);
        TaskLogRecord r;
        // A quoted command line with a non-ASCII path, so the check covers text beyond ASCII.
        r.CommandLine = QStringLiteral("\"/p/wmaspi.dll\" -i \"/v/Ünï.mp4\"");
        r.Plan = QStringList{QStringLiteral("#0:0 video: converted"), QStringLiteral("#0:1 audio: kept")};
        r.Status = status;
        // Only an Error record gets a reason, as the block's status line needs it.
        r.Reason = status == QStringLiteral("Error") ? QStringLiteral("the encoder failed") : QString();
        r.Output.append(output);
        // utf8() must give the same bytes as the view's text() encoded as UTF-8, for every row.
        QCOMPARE(r.utf8(), r.text().toUtf8());
    }

    // The rotation of a log folder: the newest logs stay, and older logs of failed runs
    // up to their own cap; names sort by the time they begin with.
    void logsToRemove_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("keepFailed");
        QTest::addColumn<QStringList>("removed");
        // Four plain logs; two begin with the same time, the "_2" one being a second log of that
        // time.
        const QStringList plain{"2026-01-01_10-00-00.log", "2026-01-01_10-00-00_2.log", "2026-01-02_09-00-00.log",
                                "2026-01-03_08-00-00.log"};
        // Keeping four of four removes nothing.
        QTest::newRow("fewer than kept") << plain << 4 << 0 << QStringList();
        // Keep 2: the two oldest go, listed newest first, so the "_2" log counts as newer than the
        // log of the same time without it.
        QTest::newRow("the oldest go") << plain << 2 << 5
                                       << QStringList{"2026-01-01_10-00-00_2.log", "2026-01-01_10-00-00.log"};
        // Given unsorted, the names sort by their leading time. Keep 1 holds the newest log; both
        // failed logs stay under a cap of 5; the other plain logs go, newest first.
        QTest::newRow("failed runs outlive the others")
            << QStringList{"2026-01-03_08-00-00.log", "2026-01-01_10-00-00_failed.log", "2026-01-02_09-00-00.log",
                           "2025-12-31_23-59-59_2_failed.log", "2025-12-30_00-00-00.log"}
            << 1 << 5 << QStringList{"2026-01-02_09-00-00.log", "2025-12-30_00-00-00.log"};
        // The newest two kept are the plain log and the newest failed log. That failed log counts
        // toward the failed cap of 2, so only one more failed log stays and the two oldest go.
        QTest::newRow("failed runs up to their cap, the newest kept counted")
            << QStringList{"2026-01-04_00-00-00_failed.log", "2026-01-03_00-00-00_failed.log",
                           "2026-01-02_00-00-00_failed.log", "2026-01-01_00-00-00_failed.log", "2026-01-05_00-00-00.log"}
            << 2 << 2 << QStringList{"2026-01-02_00-00-00_failed.log", "2026-01-01_00-00-00_failed.log"};
        // Keep 0 with a cap of 0 removes every log, newest first.
        QTest::newRow("nothing kept") << plain << 0 << 0 << QStringList{plain[3], plain[2], plain[1], plain[0]};
    }
    void logsToRemove()
    {
        QFETCH(QStringList, names);
        QFETCH(int, keep);
        QFETCH(int, keepFailed);
        QFETCH(QStringList, removed);
        // The result names the logs to delete, in the order the rows give.
        QCOMPARE(LogsToRemove(names, keep, keepFailed), removed);
    }

    void failedList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Odd-numbered tasks have reasons and show as "name: reason"; the others show their name
        // alone; lines are joined by \n with none after the last.
        QTest::newRow("two") << 2 << "f1.mp4: reason 1\nf2.mp4";
        QTest::newRow("ten") << 10
                             << "f1.mp4: reason 1\nf2.mp4\nf3.mp4: reason 3\nf4.mp4\nf5.mp4: reason 5\nf6.mp4\n"
                                "f7.mp4: reason 7\nf8.mp4\nf9.mp4: reason 9\nf10.mp4";
        // Past ten, the rest are counted: twelve gives ten lines and then "and 2 more".
        QTest::newRow("twelve")
            << 12
            << "f1.mp4: reason 1\nf2.mp4\nf3.mp4: reason 3\nf4.mp4\nf5.mp4: reason 5\nf6.mp4\n"
               "f7.mp4: reason 7\nf8.mp4\nf9.mp4: reason 9\nf10.mp4\nand 2 more";
    }
    void failedList()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QList<FailedTask> failed;
        for (int i = 1; i <= count; ++i)  // every second task without a reason
            failed.append({QStringLiteral("f%1.mp4").arg(i), i % 2 ? QStringLiteral("reason %1").arg(i) : QString()});
        QCOMPARE(FailedTasksText(failed), text);
    }

    // Real ffmpeg on a good clip, a truncated mp4 and a text file: the failures carry
    // their reasons, and the run's log file holds each task's command line and output.
    void reasonsAndLogFile()
    {
        // A real ffmpeg run over one good and two bad inputs.
        QTemporaryDir out;
        TaskList tasks;
        addTask(tasks, m_clip3, m_duration3, QStringLiteral(".mp4"));
        addTask(tasks, m_truncated, m_duration3, QStringLiteral(".mp4"));
        addTask(tasks, m_textAvi, m_duration3, QStringLiteral(".mp4"));
        BatchRun run(tasks);
        // The encoder is the real ffmpeg whose path the build supplies, with mpeg4 video.
        BatchRunConfig c = config(QStringLiteral(ORVELLE_FFMPEG), out.path(), QStringLiteral(" -c:v mpeg4"));
        // A nested log folder that does not yet exist; the run must create it.
        c.LogDir = out.filePath(QStringLiteral("state/logs"));
        const auto end = runToEnd(run, c);
        // Completed means the run reached its end; the two failed tasks do not change that.
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // Statuses in row order: only the good clip completes.
        QCOMPARE(statuses(tasks), (QStringList{"Complete", "Error", "Error"}));
        QCOMPARE(run.failureReason(m_clip3), QString());
        // The task's input path is the one ffmpeg names, so the path is stripped and the moov
        // detail joins the message, as in the first reason row.
        QCOMPARE(run.failureReason(m_truncated),
                 QStringLiteral("Invalid data found when processing input (moov atom not found)"));
        // Only the beginning of this reason is checked; on failure, the whole reason is printed.
        QVERIFY2(run.failureReason(m_textAvi).startsWith(QStringLiteral("Invalid data found when processing input")),
                 qPrintable(run.failureReason(m_textAvi)));

        // taskLog is looked up by input path; a null result stops the test here, before the
        // dereferences below.
        const TaskLogRecord *log = run.taskLog(m_truncated);
        QVERIFY(log);
        QCOMPARE(log->Status, TaskStatus::Error);
        // The recorded command line begins with the quoted encoder path, then -y and -i with the
        // quoted input.
        QVERIFY(log->CommandLine.startsWith(QStringLiteral("\"" ORVELLE_FFMPEG "\" -y -i \"") + m_truncated));
        QVERIFY(log->text().contains(QStringLiteral("moov atom not found")));

        // Each run's log file lies directly in LogDir and ends in ".log".
        const QString path = run.logFilePath();
        QVERIFY2(path.startsWith(c.LogDir + QLatin1Char('/')) && path.endsWith(QLatin1String(".log")), qPrintable(path));
        const QString file = QString::fromUtf8(TestUtil::readFile(path));
        // Each task's block begins with "==== [n/total] " and its input, then the command line on
        // the next line.
        QVERIFY2(file.startsWith(QStringLiteral("==== [1/3] ") + m_clip3 + QStringLiteral("\nCommand line: \"")),
                 qPrintable(file.left(300)));
        QVERIFY(file.contains(QStringLiteral("Status: Complete\n")));
        QVERIFY(file.contains(QStringLiteral("moov atom not found")));
        // A failed task's status line carries the same reason that failureReason returns.
        QVERIFY(file.contains(QStringLiteral("Status: Error: ") + run.failureReason(m_truncated) + QLatin1Char('\n')));
        // The third task's block is there too, numbered out of three.
        QVERIFY(file.contains(QStringLiteral("==== [3/3] ") + m_textAvi + QStringLiteral("\nCommand line: ")));

        // A second run writes a log of its own.
        runToEnd(run, c, {1});
        // The second run's log has a path of its own, and the first run's file is left in the
        // folder.
        QVERIFY(run.logFilePath() != path);
        QCOMPARE(QDir(c.LogDir).entryList({QStringLiteral("*.log")}).size(), 2);
    }

    // A log folder that cannot be made costs the log file, not the run.
    void logFolderRefused()
    {
        // A plain file named "file" stands where the log folder's parent would have to be, so
        // "file/logs" cannot be created.
        QTemporaryDir out;
        TestUtil::writeFile(out.filePath(QStringLiteral("file")), "x");
        TaskList tasks;
        addTask(tasks, m_clip3, m_duration3, QStringLiteral(".mp4"));
        BatchRun run(tasks);
        BatchRunConfig c = config(RunHelpers::fakeEncoderPath(), out.path());
        c.LogDir = out.filePath(QStringLiteral("file/logs"));
        // The run still completes and converts the task.
        QCOMPARE(runToEnd(run, c).value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(statuses(tasks), QStringList{"Complete"});
        // With no log folder, the run reports no log file path.
        QCOMPARE(run.logFilePath(), QString());
    }

    // A second run over the failed and stopped tasks runs just those, under the output
    // names a whole run gives them, and starts them from "OK"; the others keep theirs.
    void retryFailed()
    {
        QTemporaryDir out;
        QTemporaryDir in;
        // Fresh copies in a folder of their own, so the broken ones can be replaced before the
        // retry.
        const QString a = in.filePath(QStringLiteral("a.mp4")), b = in.filePath(QStringLiteral("b.mp4")),
                      c3 = in.filePath(QStringLiteral("c.mp4")), d = in.filePath(QStringLiteral("d.mp4"));
        QVERIFY(QFile::copy(m_clip3, a));
        QVERIFY(QFile::copy(m_truncated, b));
        QVERIFY(QFile::copy(m_clip3, c3));
        QVERIFY(QFile::copy(m_truncated, d));
        TaskList tasks;
        for (const QString &s : {a, b, c3, d})
            addTask(tasks, s, m_duration3, QStringLiteral(".mp4"));
        BatchRun run(tasks);
        const BatchRunConfig c = config(QStringLiteral(ORVELLE_FFMPEG), out.path(), QStringLiteral(" -c:v mpeg4"));
        runToEnd(run, c);
        QCOMPARE(statuses(tasks), (QStringList{"Complete", "Error", "Complete", "Error"}));
        // Only the Error rows are chosen.
        QCOMPARE(RowsToRetry(tasks), (QList<int>{1, 3}));
        // Column 2 holds the status. A Stop status is chosen too; the row is set back to Complete
        // so that only rows 1 and 3 run below.
        tasks.setCell(2, 2, TaskStatus::Stop);  // as a stopped run leaves a task
        QCOMPARE(RowsToRetry(tasks), (QList<int>{1, 2, 3}));
        tasks.setCell(2, 2, TaskStatus::Complete);
        // The good output's time is kept, to show later that row 0 did not run again.
        const QDateTime aTime = QFileInfo(out.filePath(QStringLiteral("a.mp4"))).lastModified();

        // The broken sources are mended; only they run again.
        QVERIFY(QFile::remove(b) && QFile::copy(m_clip3, b));
        QVERIFY(QFile::remove(d) && QFile::copy(m_clip3, d));
        // The spy is made before the start, so the first taskStarted is not missed.
        QSignalSpy started(&run, &BatchRun::taskStarted);
        QVERIFY(run.startRows(c, RowsToRetry(tasks)));
        // As soon as startRows returns, the chosen rows read "OK" while the others keep
        // "Complete".
        QCOMPARE(statuses(tasks), (QStringList{"Complete", "OK", "Complete", "OK"}));
        // A spy made after the start is enough here, because the run's end arrives only through
        // the event loop that wait() runs.
        QSignalSpy finished(&run, &BatchRun::runFinished);
        QVERIFY(finished.wait(120000));
        QCOMPARE(started.size(), 2);
        // taskStarted's first argument is the row; the two rows start in row order.
        QCOMPARE(started.at(0).at(0).toInt(), 1);
        QCOMPARE(started.at(1).at(0).toInt(), 3);
        QCOMPARE(finished.first().at(1).toInt(), 0);  // failed
        QCOMPARE(finished.first().at(2).toInt(), 2);  // tasks of the run
        QCOMPARE(statuses(tasks), QStringList(4, QStringLiteral("Complete")));
        // Row 0's output was not written again.
        QCOMPARE(QFileInfo(out.filePath(QStringLiteral("a.mp4"))).lastModified(), aTime);
        // The retried rows write under the names a whole run gives (b.mp4, d.mp4), and their video
        // is mpeg4.
        for (const char *name : {"b.mp4", "d.mp4"})
            QVERIFY2(TestUtil::probeEntry(out.filePath(QString::fromLatin1(name)), QStringLiteral("v:0"),
                                          QStringLiteral("codec_name"))
                         == QStringLiteral("mpeg4"),
                     name);
        QCOMPARE(run.failureReason(b), QString());  // the record is the new run's
    }

    // Every status an earlier run left is "OK" again when a new run starts.
    void statusesReset()
    {
        // Four tasks, each left with a different status, Converting included.
        QTemporaryDir out;
        TaskList tasks;
        for (int i = 0; i < 4; ++i)
            addTask(tasks, m_clip3, m_duration3, QStringLiteral(".mp4"));
        // Column 2 is the status column, as in retryFailed.
        tasks.setCell(0, 2, TaskStatus::Complete);
        tasks.setCell(1, 2, TaskStatus::Error);
        tasks.setCell(2, 2, TaskStatus::Stop);
        tasks.setCell(3, 2, TaskStatus::Converting);
        BatchRun run(tasks);
        // "-sleep 100" keeps the fake encoder busy, so the statuses read next are the ones start()
        // set.
        QVERIFY(run.start(config(RunHelpers::fakeEncoderPath(), out.path(), QStringLiteral(" -sleep 100"))));
        // Every earlier status, Converting included, is "OK" once start returns.
        QCOMPARE(statuses(tasks), QStringList(4, QStringLiteral("OK")));
        QSignalSpy finished(&run, &BatchRun::runFinished);
        // The test waits for the end, so the run finishes before the list and the folder go out of
        // scope.
        QVERIFY(finished.wait(60000));
    }

    // Pause stops the encoder: its process is stopped, the output file does not grow for
    // 2 s; resume lets it finish. Stop ends a paused run at once.
    void pauseResumeStop_data()
    {
        QTest::addColumn<bool>("stopWhilePaused");
        QTest::newRow("resume") << false;
        QTest::newRow("stop while paused") << true;
    }
    // A slowed real ffmpeg, paused partway through.
    void pauseResumeStop()
    {
        QFETCH(bool, stopWhilePaused);
        QTemporaryDir out;
        // The script writes its shell's PID beside itself, then uses exec so that ffmpeg keeps
        // that PID; -re reads the input at its own rate, slow enough to pause partway through.
        const QString encoder = RunHelpers::writeScript(out.filePath(QStringLiteral("slow.sh")),
                                                        "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec " ORVELLE_FFMPEG
                                                        " -re \"$@\"\n");
        TaskList tasks;
        addTask(tasks, m_clip3, m_duration3, QStringLiteral(".mp4"));
        BatchRun run(tasks);
        // -flush_packets 1 sends packets to the file as they are made, so the file's size shows
        // whether encoding moves on.
        BatchRunConfig c = config(encoder, out.path(), QStringLiteral(" -c:v mpeg4 -flush_packets 1"));
        c.KillDelayMs = 20000;  // a stop that waited on the kill would show
        QSignalSpy paused(&run, &BatchRun::pausedChanged);
        QSignalSpy finished(&run, &BatchRun::runFinished);
        QVERIFY(run.start(c));
        const QString output = out.filePath(QStringLiteral("three.mp4"));
        // Waits until more than 10% is done and the file being written holds bytes, so a pause
        // falls partway through the task.
        QTRY_VERIFY_WITH_TIMEOUT(run.currentPercent() > 10 && QFileInfo(TestUtil::fileBeingWritten(output)).size() > 0, 20000);
        // The PID the script wrote, which is ffmpeg's own after the exec.
        const qint64 pid = TestUtil::readFile(out.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(run.pause());
        // A second pause while paused returns false.
        QVERIFY(!run.pause());
        QVERIFY(run.isPaused());
        // 'T' is the stopped state in the process's status, proof that the process itself was
        // stopped.
        QTRY_COMPARE(TestUtil::processState(pid), QChar(QLatin1Char('T')));
        const qint64 size = QFileInfo(TestUtil::fileBeingWritten(output)).size();
        const int percent = run.currentPercent();
        // For 2 s, neither the file's size nor the percent may change.
        QTest::qWait(2000);
        QCOMPARE(QFileInfo(TestUtil::fileBeingWritten(output)).size(), size);
        QCOMPARE(run.currentPercent(), percent);
        // A paused run still counts as running.
        QVERIFY(run.isRunning());
        QElapsedTimer clock;
        clock.start();
        if (stopWhilePaused) {
            // Stopping a paused run must end it well before the 20 s kill delay; the spy allows 10
            // s and the check 8 s.
            run.stop();
            QVERIFY(finished.wait(10000));
            QVERIFY2(clock.elapsed() < 8000, "the stop waited for the kill");
            QCOMPARE(finished.first().at(0).value<BatchRun::Outcome>(), BatchRun::Stopped);
            QCOMPARE(statuses(tasks), QStringList{"Stop"});
        } else {
            // After resume the process leaves the stopped state and the task completes.
            run.resume();
            QVERIFY(!run.isPaused());
            QTRY_VERIFY(TestUtil::processState(pid) != QLatin1Char('T'));
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.first().at(0).value<BatchRun::Outcome>(), BatchRun::Completed);
            QCOMPARE(statuses(tasks), QStringList{"Complete"});
            // The finished file is larger than it was at the pause.
            QVERIFY(QFileInfo(output).size() > size);
        }
        // Either way the run ends unpaused, with exactly two pausedChanged signals, true and then
        // false; a stop while paused also emits the false.
        QVERIFY(!run.isPaused());
        QCOMPARE(paused.size(), 2);
        QCOMPARE(paused.at(0).at(0).toBool(), true);
        QCOMPARE(paused.at(1).at(0).toBool(), false);
    }

    // Paused between two tasks, the next one waits for resume.
    void pauseHoldsNextTask()
    {
        // Two tasks with the fake encoder.
        QTemporaryDir out;
        TaskList tasks;
        addTask(tasks, m_clip3, m_duration3, QStringLiteral(".mp4"));
        addTask(tasks, m_clip3, m_duration3, QStringLiteral(".mp4"));
        BatchRun run(tasks);
        QSignalSpy started(&run, &BatchRun::taskStarted);
        // The pause comes from the first task's taskFinished, before the second task starts.
        connect(&run, &BatchRun::taskFinished, &run, [&run](int row) {
            if (row == 0)
                run.pause();
        });
        QVERIFY(run.start(config(RunHelpers::fakeEncoderPath(), out.path())));
        QTRY_VERIFY(run.isPaused());
        // Half a second with no second taskStarted shows that the pause holds the next task.
        QTest::qWait(500);
        QCOMPARE(started.size(), 1);
        // The second row stays "OK" while paused.
        QCOMPARE(statuses(tasks), (QStringList{"Complete", "OK"}));
        QSignalSpy finished(&run, &BatchRun::runFinished);
        run.resume();
        QVERIFY(finished.wait(30000));
        QCOMPARE(statuses(tasks), (QStringList{"Complete", "Complete"}));
    }

    // The encoder's speed and the time left of the running task, from its progress.
    void speedOfRunningTask()
    {
        // The task's 120 s length is paired with a fake encoder that prints a banner, the stream
        // listing and one progress report.
        QTemporaryDir out;
        TaskList tasks;
        // The length given here, not the clip's own, is the one the time left is worked from.
        addTask(tasks, m_clip3, QStringLiteral("00:02:00"), QStringLiteral(".mp4"));
        BatchRun run(tasks);
        QStringList texts;
        // The text is gathered at every progressChanged, because it changes during the run and is
        // read after the end.
        connect(&run, &BatchRun::progressChanged, &run, [&] { texts.append(run.fileProgressText()); });
        const auto end = runToEnd(run, config(RunHelpers::fakeEncoderPath(), out.path(),
                                              QStringLiteral(" -say banner -say streams"
                                                             " -say \"frame=1 time=00:00:15.00 bitrate=1 speed=2.5x\"")));
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // three.mp4 is the file name of m_clip3.
        QVERIFY2(texts.contains(QStringLiteral("three.mp4 — 00:00:42 left — 2.5×")), qPrintable(texts.join('|')));
    }

    // The end notification reaches the desktop's notification service.
    void notification_data()
    {
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("summary");
        // No failures: no count in the summary.
        QTest::newRow("all well") << 0 << "Conversion completed";
        // One failure takes the singular word.
        QTest::newRow("one failure") << 1 << "Conversion completed with 1 failure";
        // More than one failure takes the plural.
        QTest::newRow("failures") << 3 << "Conversion completed with 3 failures";
    }
    void notification()
    {
        QFETCH(int, failed);
        QFETCH(QString, summary);
        // Summary's wording is checked first, then the same text is sent.
        QCOMPARE(RunNotifier::Summary(failed), summary);
        const QString body = QStringLiteral("body %1").arg(failed);
        // The notification goes out over the private bus that initTestCase set up; the mock daemon
        // writes each summary and body, quoted, to its log, which is read back for up to 10 s.
        RunNotifier::Notify(summary, body);
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(TestUtil::readFile(m_daemonLog))
                                     .contains(QStringLiteral("\"%1\" \"%2\"").arg(summary, body)),
                                 10000);
    }
};

// No widgets are used, so the test runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestRunControl)
#include "tst_runcontrol.moc"
