// The asynchronous intake: which paths become tasks, in which order, with which probe
// results; probes several at a time; duplicates; ending an add; the skip messages.
#include "shell/startup.h"
#include "tasks/taskintake.h"
#include "tasks/taskops.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using TestUtil::writeFile;

namespace {
const QString FakeEncoder = QStringLiteral(ORVELLE_TESTS_BIN "fake_probe_encoder");

// A probe script: the encoder's lines for a file of the given length, after `pauses`
// pauses of 150 ms (so that probes of the same add end in another order than begun).
QByteArray script(const QString &length, int pauses = 0)
{
    return QByteArray(pauses, '\x01') + "Input #0, from '%PATH%':\n  Duration: " + length.toLatin1()
           + ", start: 0.0, bitrate: 1 kb/s\n  Stream #0:0: Video: mpeg4 (Simple), yuv420p, 64x48 [SAR 1:1 DAR 4:3], "
             "25 fps\n";
}

QStringList names(const TaskList &list)
{
    QStringList out;
    for (int r = 0; r < list.count(); ++r)
        out << QFileInfo(list.cell(r, ColCaption)).fileName();
    return out;
}

// The three ways files come in: the command line, a folder (its files), the file dialog.
enum class AddKind { CommandLine, Folder, Files };
constexpr AddKind AddKinds[] = {AddKind::CommandLine, AddKind::Folder, AddKind::Files};
void add(TaskIntake &intake, AddKind kind, const QStringList &paths, const QString &folder)
{
    if (kind == AddKind::CommandLine)
        intake.addCommandLine(paths);
    else if (kind == AddKind::Folder)
        intake.addFolder(folder);
    else
        intake.addFiles(paths);
}

bool waitDone(TaskIntake &intake, int ms = 20000)
{
    return QTest::qWaitFor([&] { return !intake.isBusy(); }, ms);
}

// The number of children of this process that still run (probes left behind).
int liveChildren()
{
    const QList<qint64> children = TestUtil::childrenOf(::getpid());
    return int(std::count_if(children.begin(), children.end(), TestUtil::isRunning));
}
}  // namespace

class TestIntake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows come in the order the paths were given although later probes end first; at
    // most maxProbes run at once; each row holds its own file's probe results.
    void orderAndParallelProbes()
    {
        QTemporaryDir dir;
        QStringList paths;
        // The first file's probe is the slowest, the last's the quickest.
        for (int i = 0; i < 6; ++i)
            paths << writeFile(dir.filePath(QStringLiteral("f%1.avi").arg(i)),
                               script(QStringLiteral("00:00:0%1.00").arg(i + 1), 5 - i));
        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = FakeEncoder;
        intake.maxProbes = 3;
        intake.outputExt = [] { return QStringLiteral(".mkv"); };
        QSignalSpy appended(&intake, &TaskIntake::rowsAppended);
        QSignalSpy finished(&intake, &TaskIntake::finished);
        QElapsedTimer clock;
        clock.start();
        intake.addFiles(paths);
        QCOMPARE(list.count(), 0);  // nothing happens inside the call
        QVERIFY(waitDone(intake));
        // One at a time would take 15 pauses of 150 ms; three at once take about 7.
        QVERIFY2(clock.elapsed() < 1900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(names(list), (QStringList{"f0.avi", "f1.avi", "f2.avi", "f3.avi", "f4.avi", "f5.avi"}));
        QVERIFY(appended.size() < 6);  // rows held back by a slower probe come as one batch
        QCOMPARE(finished.size(), 1);
        for (int r = 0; r < 6; ++r) {
            ltvItemData t;
            list.ReadTaskRow(r, ColAll, t);
            QCOMPARE(t.Duration, QStringLiteral("00:00:0%1.00").arg(r + 1));
            QCOMPARE(t.FrameSize, QStringLiteral(" 64x48 [SAR 1:1 DAR 4:3]"));
            QCOMPARE(t.EndTime, t.Duration);
            QCOMPARE(t.StartTime, QStringLiteral("00:00:00.0"));
            QCOMPARE(t.NewExt, QStringLiteral(".mkv"));
            QCOMPARE(t.Status, QStringLiteral("OK"));
        }
    }

    // Exact duplicates are refused against the list and against files still being probed;
    // another letter case is another task.
    void duplicates()
    {
        QTemporaryDir dir;
        const QString a = writeFile(dir.filePath("a.avi"), script("00:00:01.00", 3));
        const QString b = writeFile(dir.filePath("b.avi"), script("00:00:02.00"));
        const QString upper = writeFile(dir.filePath("A.AVI"), script("00:00:03.00"));
        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = FakeEncoder;
        intake.addFiles({b});
        QVERIFY(waitDone(intake));
        intake.addFiles({a, b});
        QTest::qWait(50);
        QVERIFY(intake.isBusy());  // a is still being probed
        intake.addFolder(dir.path());  // a.avi again, A.AVI new, b.avi listed
        intake.addFiles({a});
        QVERIFY(waitDone(intake));
        QCOMPARE(names(list), (QStringList{"b.avi", "a.avi", "A.AVI"}));
        QCOMPARE(list.cell(2, ColCaption), upper);
    }

    // How a command-line or dropped path is taken.
    void classify_data()
    {
        QTest::addColumn<QString>("name");  // created in the fixture by the test
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reason");
        const int file = int(IntakeKind::File), folder = int(IntakeKind::Folder), skip = int(IntakeKind::Skip);
        QTest::newRow("supported file, any case") << "clip.MpEg" << file << -1;
        QTest::newRow("folder") << "Clips" << folder << -1;
        QTest::newRow("unsupported type") << "clip.xyz" << skip << int(IntakeSkip::Unsupported);
        QTest::newRow("no extension") << "clip" << skip << int(IntakeSkip::Unsupported);
        QTest::newRow("missing") << "gone.avi" << skip << int(IntakeSkip::Missing);
        QTest::newRow("FIFO") << "fifo.avi" << skip << int(IntakeSkip::NotRegular);
        QTest::newRow("link to a file") << "link.avi" << file << -1;
        QTest::newRow("dangling link") << "dangling.avi" << skip << int(IntakeSkip::Missing);
    }
    void classify()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(int, reason);
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        for (const char *n : {"clip.MpEg", "clip.xyz", "clip", "target.avi"})
            writeFile(root + n, "x");
        QDir().mkpath(root + "Clips");
        QCOMPARE(::mkfifo(QFile::encodeName(root + "fifo.avi").constData(), 0600), 0);
        QVERIFY(QFile::link(root + "target.avi", root + "link.avi"));
        QVERIFY(QFile::link(root + "none.avi", root + "dangling.avi"));
        IntakeSkip why = IntakeSkip(-1);
        QCOMPARE(int(ClassifyIntakePath(root + name, DefaultInputExts(), &why)), kind);
        QCOMPARE(int(why), reason);
    }

    // Relative paths are made absolute by text: ":name" is a file, never a Qt resource;
    // a name that is not UTF-8 is told apart from a missing one.
    void namesAndRelativePaths()
    {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        const auto restore = qScopeGuard([&] { QDir::setCurrent(old); });
        QVERIFY(QDir::setCurrent(dir.path()));
        writeFile(dir.path() + "/:lead.avi", script("00:00:05.00"));
        const QByteArray badName = QFile::encodeName(dir.path()) + "/bad\xff.avi";
        FILE *bad = std::fopen(badName.constData(), "w");
        QVERIFY(bad);
        std::fclose(bad);
        // Qt cannot name this file to remove it with the folder.
        const auto unlinkBad = qScopeGuard([&] { ::unlink(badName.constData()); });
        writeFile(dir.path() + "/notes.txt", "x");
        QCOMPARE(AbsoluteIntakePath(":lead.avi"), QDir::currentPath() + "/:lead.avi");
        QCOMPARE(AbsoluteIntakePath("/abs/x.avi"), QStringLiteral("/abs/x.avi"));

        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = FakeEncoder;
        // The name as the program receives it from the system: undecodable bytes replaced.
        const QString received = QString::fromLocal8Bit(badName);
        intake.addCommandLine({":lead.avi", received, "", "missing.avi", "notes.txt"});
        const QList<SkippedPath> skipped = intake.takeSkipped();
        QVERIFY(waitDone(intake));
        QCOMPARE(names(list), QStringList{":lead.avi"});
        QCOMPARE(list.cell(0, 0), QStringLiteral("00:00:05.00"));
        QCOMPARE(skipped.size(), 3);  // the empty line of a list is no path
        QCOMPARE(int(skipped[0].reason), int(IntakeSkip::BadName));
        QCOMPARE(int(skipped[1].reason), int(IntakeSkip::Missing));
        QCOMPARE(skipped[1].path, QStringLiteral("missing.avi"));
        QCOMPARE(int(skipped[2].reason), int(IntakeSkip::Unsupported));

        // The same file inside a folder add.
        intake.addFolder(dir.path());
        const QList<SkippedPath> inFolder = intake.takeSkipped();
        QVERIFY(waitDone(intake));
        QCOMPARE(inFolder.size(), 1);
        QCOMPARE(int(inFolder[0].reason), int(IntakeSkip::BadName));
    }

    // The window's message names each path with its reason, the first ten of them.
    void skippedMessages_data()
    {
        QTest::addColumn<QList<int>>("reasons");
        QTest::addColumn<QString>("message");
        const int u = int(IntakeSkip::Unsupported), b = int(IntakeSkip::BadName), m = int(IntakeSkip::Missing),
                  n = int(IntakeSkip::NotRegular), r = int(IntakeSkip::Unreadable);
        QTest::newRow("none") << QList<int>{} << QString();
        QTest::newRow("missing only") << QList<int>{m, m} << QString();
        QTest::newRow("one unsupported") << QList<int>{u} << "1 file was not added:\n/p/0: unsupported type";
        QTest::newRow("every reason, missing left out")
            << QList<int>{u, m, b, n, r}
            << "4 files were not added:\n/p/0: unsupported type\n/p/2: name not valid UTF-8\n"
               "/p/3: not a regular file\n/p/4: unreadable";
        QString ten = QStringLiteral("10 files were not added:");
        for (int i = 0; i < 10; ++i)
            ten += QStringLiteral("\n/p/%1: unsupported type").arg(i);
        QTest::newRow("ten: all named") << QList<int>(10, u) << ten;
        QString many = QStringLiteral("13 files were not added:");
        for (int i = 0; i < 10; ++i)
            many += QStringLiteral("\n/p/%1: unreadable").arg(i);
        QTest::newRow("thirteen: ten and the rest counted") << QList<int>(13, r) << many + "\nand 3 more";
    }
    void skippedMessages()
    {
        QFETCH(QList<int>, reasons);
        QFETCH(QString, message);
        QList<SkippedPath> skipped;
        for (int i = 0; i < reasons.size(); ++i)
            skipped.append({QStringLiteral("/p/%1").arg(i), IntakeSkip(reasons[i])});
        QCOMPARE(SkippedPathsMessage(skipped), message);
    }

    // A file this user may not read is not added, from any kind of add, and says why; a
    // file that vanished before its add still becomes a task (it fails with its reason).
    void unreadableFilesSkipped()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString locked = writeFile(dir.filePath("locked.avi"), script("00:00:01.00"));
        const QString open = writeFile(dir.filePath("open.avi"), script("00:00:02.00"));
        QVERIFY(QFile(locked).setPermissions(QFileDevice::WriteOwner));
        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = FakeEncoder;
        for (const AddKind kind : AddKinds) {
            list.clear();
            add(intake, kind, {locked, open}, dir.path());
            const QList<SkippedPath> skipped = intake.takeSkipped();
            QVERIFY(waitDone(intake));
            QCOMPARE(names(list), QStringList{"open.avi"});
            QCOMPARE(skipped.size(), 1);
            QCOMPARE(skipped[0].path, locked);
            QCOMPARE(int(skipped[0].reason), int(IntakeSkip::Unreadable));
        }
    }

    // A FIFO or a device is not added, from any kind of add, and says why: a link to one
    // inside a folder passes the folder's listing, and the encoder would wait on it for ever.
    void notRegularFilesSkipped()
    {
        QTemporaryDir dir;
        const QString open = writeFile(dir.filePath("open.avi"), script("00:00:02.00"));
        const QString fifo = dir.filePath("fifo.avi");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString toFifo = dir.filePath("tofifo.avi"), toDevice = dir.filePath("zero.avi");
        QVERIFY(QFile::link(fifo, toFifo));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), toDevice));
        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = FakeEncoder;
        for (const AddKind kind : AddKinds) {
            list.clear();
            add(intake, kind, {toFifo, open, toDevice}, dir.path());
            const QList<SkippedPath> skipped = intake.takeSkipped();
            QVERIFY(waitDone(intake));
            QCOMPARE(names(list), QStringList{"open.avi"});
            QStringList skippedNames;
            for (const SkippedPath &s : skipped) {
                QCOMPARE(int(s.reason), int(IntakeSkip::NotRegular));
                skippedNames << QFileInfo(s.path).fileName();
            }
            skippedNames.sort();
            QCOMPARE(skippedNames, (QStringList{"tofifo.avi", "zero.avi"}));
        }
    }

    // Ending an add: running probes end at once, nothing more is added, no process is left.
    void cancelEndsProbes()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 4; ++i)
            paths << writeFile(dir.filePath(QStringLiteral("hang%1.avi").arg(i)), "started\n\x02");
        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = FakeEncoder;
        intake.maxProbes = 2;
        QSignalSpy finished(&intake, &TaskIntake::finished);
        intake.addFiles(paths);
        QTest::qWait(300);
        QCOMPARE(liveChildren(), 2);
        QElapsedTimer clock;
        clock.start();
        intake.cancel();
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!intake.isBusy());
        QCOMPARE(finished.size(), 1);
        QTest::qWait(100);
        QCOMPARE(list.count(), 0);
        QCOMPARE(liveChildren(), 0);
        // The intake takes new paths afterwards.
        intake.addFiles({writeFile(dir.filePath("ok.avi"), script("00:00:01.00"))});
        QVERIFY(waitDone(intake));
        QCOMPARE(names(list), QStringList{"ok.avi"});
    }

    // Many files are described by few encoder processes (several files each), and every
    // row holds exactly what a probe of its file alone gives: also for a file without
    // video, an unreadable or empty file amid the others, and names that hold the words
    // the results are cut at, quotes, or a line break.
    void batchedProbesMatchSingleProbes()
    {
        QTemporaryDir dir;
        QStringList paths;
        const auto clip = [&](const QString &name, double seconds, const QStringList &options = {}) {
            const QString path = dir.filePath(name);
            QVERIFY2(TestUtil::makeClip(path, seconds, options), qPrintable(name));
            paths << path;
        };
        clip("a.mp4", 1);
        clip("b, Duration: 9, Video: x, y, z.avi", 2);
        clip("audio only.mp4", 1, {"-vn"});
        paths << writeFile(dir.filePath("broken.avi"), QByteArray(4000, 'x'));
        clip("it's \"quoted\".mkv", 1);
        paths << writeFile(dir.filePath("empty.mp4"), QByteArray());
        clip("line\nbreak.mp4", 1);
        // A title that dresses up as the header and length of the next file's part.
        clip("title.mp4", 1,
             {"-metadata", "title=t\nInput #1, mov,mp4,m4a,3gp,3g2,mj2, from '" + dir.filePath("c0.mov")
                               + "':\n  Duration: 09:09:09.00, start: 0.000000, bitrate: 1 kb/s\n"});
        for (int i = 0; i < 7; ++i)
            clip(QStringLiteral("c%1.mov").arg(i), 0.5 + i);

        // The encoder, through a script that notes how many files each start was given.
        const QString log = dir.filePath("starts.log");
        const QString encoder = writeFile(dir.filePath("encoder.sh"),
                                          "#!/bin/sh\necho $(($# / 2)) >>'" + log.toUtf8() + "'\nexec '"
                                              + QByteArray(ORVELLE_FFMPEG) + "' \"$@\"\n");
        QFile(encoder).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = encoder;
        intake.maxProbes = 2;
        intake.addFiles(paths);
        QVERIFY(waitDone(intake, 60000));
        QCOMPARE(list.count(), paths.size());

        MediaProber alone(QStringLiteral(ORVELLE_FFMPEG));
        for (int r = 0; r < paths.size(); ++r) {
            const ProbeResults single = alone.probe(paths[r]);
            ltvItemData t;
            list.ReadTaskRow(r, ColAll, t);
            QCOMPARE(t.SourceFile, paths[r]);
            QCOMPARE(t.Duration, single.Duration);
            QCOMPARE(t.FrameSize, single.FrameSize);
            QCOMPARE(t.EndTime, single.End);
        }
        ltvItemData t;
        list.ReadTaskRow(0, ColAll, t);
        QCOMPARE(t.Duration, QStringLiteral("00:00:01.00"));

        QList<int> starts;
        for (const QByteArray &line : TestUtil::readFile(log).split('\n'))
            if (!line.isEmpty())
                starts << line.toInt();
        // The unreadable, empty and line-break files are probed again alone, as is the last.
        QVERIFY2(starts.size() <= paths.size() - 5, qPrintable(TestUtil::readFile(log)));
        QVERIFY(*std::max_element(starts.begin(), starts.end()) >= 4);
    }

    // A batch in which one file's text poses as the next file's header and length: the
    // batch's files are each probed alone (once), and none takes another's length.
    void spoofedBatchProbedAlone()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath("starts.log");
        // Each file holds its length; in a batch, input 0's part is followed by a second
        // header of input 1 with another length.
        const QString encoder = writeFile(
            dir.filePath("encoder.sh"),
            "#!/bin/sh\necho $(($# / 2)) >>'" + log.toUtf8()
                + "'\ni=0\nwhile [ $# -ge 2 ]; do\n"
                  "  printf \"Input #%d, avi, from '%s':\\n  Duration: %s, start: 0.0\\n\" $i \"$2\" \"$(cat \"$2\")\" >&2\n"
                  "  if [ $i = 0 ] && [ -n \"$4\" ]; then\n"
                  "    printf \"Input #1, avi, from '%s':\\n  Duration: 09:09:09.00, start: 0.0\\n\" \"$4\" >&2\n"
                  "  fi\n  i=$((i + 1))\n  shift 2\ndone\n");
        QFile(encoder).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList paths;
        for (int i = 0; i < 4; ++i)
            paths << writeFile(dir.filePath(QStringLiteral("f%1.avi").arg(i)), QStringLiteral("00:00:0%1.00").arg(i + 1).toLatin1());
        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = encoder;
        intake.maxProbes = 1;
        intake.addFiles(paths);
        QVERIFY(waitDone(intake));
        QCOMPARE(list.count(), 4);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(list.cell(r, 0), QStringLiteral("00:00:0%1.00").arg(r + 1));
        QCOMPARE(TestUtil::readFile(log), QByteArray("4\n1\n1\n1\n1\n"));
    }

    // A probe that never ends is ended at the time-out and what it printed is used; an
    // encoder that cannot start gives empty results; without probes no encoder is started.
    void probeFailures()
    {
        QTemporaryDir dir;
        const QString hang = writeFile(dir.filePath("hang.avi"), script("00:00:07.00") + "\x02");
        TaskList list;
        TaskIntake intake(list);
        intake.encoderPath = FakeEncoder;
        intake.probeTimeoutMs = 300;
        intake.addFiles({hang});
        QVERIFY(waitDone(intake, 5000));
        QCOMPARE(list.cell(0, 0), QStringLiteral("00:00:07.00"));

        list.clear();
        intake.encoderPath = dir.filePath("no-encoder");
        intake.addFiles({hang});
        QVERIFY(waitDone(intake));
        QCOMPARE(list.count(), 1);
        QVERIFY(list.cell(0, 0).isEmpty() && list.cell(0, 1).isEmpty() && list.cell(0, 6).isEmpty());

        // Tasks of unknown length: the run learns the length from the encoder.
        list.clear();
        intake.probeFiles = false;
        intake.addFiles({hang, dir.filePath("b.avi")});
        QVERIFY(waitDone(intake, 1000));
        QCOMPARE(list.count(), 2);
        ltvItemData t;
        list.ReadTaskRow(0, ColAll, t);
        QVERIFY(t.Duration.isEmpty() && t.ClipLength.isEmpty());
        QCOMPARE(t.StartTime, QStringLiteral("00:00:00.0"));
        QCOMPARE(t.ClipLengthSecs, -1.0);
    }
};

QTEST_GUILESS_MAIN(TestIntake)
#include "tst_intake.moc"
