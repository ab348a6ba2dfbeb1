// The temporary output and its move onto the output name: a name taken meanwhile is never
// replaced when renaming, an overwritten file keeps its permission bits, and the leftovers
// of a killed run are cleared without touching the file of a run that goes on.
#include "conversion/batchrun.h"
#include "conversion/outputfile.h"
#include "runhelpers.h"
#include "testutil.h"

#include <QtTest>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_METATYPE(BatchRun::Outcome)

namespace {
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList hiddenTemps(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*orvelle-tmp*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Sets a file's times back by seconds, as a file nobody has written for that long.
void age(const QString &path, int seconds)
{
    const struct timeval back[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    QCOMPARE(::utimes(QFile::encodeName(path).constData(), back), 0);
}

// This machine's part of a temporary name, read off one that a writer made.
QString hostPart(const QString &folder)
{
    PendingOutput probe;
    if (!probe.create(folder + QStringLiteral("probe.mp4")))
        return QString();
    const QString name = QFileInfo(probe.tempPath()).fileName();
    const QString mark = QStringLiteral(".orvelle-tmp-");
    const QString rest = name.mid(name.indexOf(mark) + mark.size());
    return rest.left(rest.size() - int(QStringLiteral("XXXXXX.mp4").size()));  // "host-"
}
}  // namespace

class TestOutputFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<BatchRun::Outcome>(); }

    // What is at the output name (and the names after it) when the conversion ends, and
    // where the new file goes. "file" and "link" (a link to nowhere) are there already.
    void commitOntoTakenNames_data()
    {
        QTest::addColumn<QStringList>("present");  // name=kind
        QTest::addColumn<bool>("renaming");
        QTest::addColumn<QString>("written");      // the name the new file takes
        QTest::addColumn<int>("mode");             // its permission bits; -1: not checked

        QTest::newRow("free name") << QStringList{} << true << "clip.mp4" << -1;
        QTest::newRow("taken: the next name") << QStringList{"clip.mp4=file"} << true << "clip_1.mp4" << -1;
        QTest::newRow("next taken too") << QStringList{"clip.mp4=file", "clip_1.mp4=file", "clip_1_2.mp4=link"} << true
                                        << "clip_1_3.mp4" << -1;
        QTest::newRow("a link to nowhere is a taken name") << QStringList{"clip.mp4=link"} << true << "clip_1.mp4" << -1;
        QTest::newRow("overwriting keeps 0600") << QStringList{"clip.mp4=file0600"} << false << "clip.mp4" << 0600;
        QTest::newRow("overwriting keeps 0640") << QStringList{"clip.mp4=file0640"} << false << "clip.mp4" << 0640;
    }
    void commitOntoTakenNames()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, renaming);
        QFETCH(QString, written);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QHash<QString, QByteArray> before;
        PendingOutput pending;
        QVERIFY(pending.create(folder + QStringLiteral("clip.mp4")));
        // Taken after the temporary file was made, as by another run.
        for (const QString &entry : present) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString kind = entry.section(QLatin1Char('='), 1);
            if (kind == QLatin1String("link")) {
                QVERIFY(QFile::link(folder + QStringLiteral("nowhere"), folder + name));
                continue;
            }
            before[name] = "another run's " + name.toUtf8();
            TestUtil::writeFile(folder + name, before[name]);
            if (kind.startsWith(QLatin1String("file0")))
                QCOMPARE(::chmod(QFile::encodeName(folder + name).constData(), kind.mid(4).toInt(nullptr, 8)), 0);
        }
        TestUtil::writeFile(pending.tempPath(), "the new output");
        // The run's rule: "_1" after the name, then "_2", "_3"... after that.
        const auto next = [&folder] {
            QString path = folder + QStringLiteral("clip_1.mp4");
            for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
                path = folder + QStringLiteral("clip_1_%1.mp4").arg(n);
            return path;
        };
        int asked = 0;
        const bool ok = pending.commit([&] {
            ++asked;
            return renaming ? next() : QString();
        });
        QVERIFY2(ok, qPrintable(pending.errorText()));
        QCOMPARE(pending.output(), folder + written);
        QCOMPARE(TestUtil::readFile(folder + written), QByteArray("the new output"));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() != written)
                QCOMPARE(TestUtil::readFile(folder + it.key()), it.value());
        }
        QCOMPARE(asked == 0, present.isEmpty());
        if (mode >= 0)
            QCOMPARE(modeOf(folder + written), mode);
        QVERIFY(hiddenTemps(dir.path()).isEmpty());
    }

    // Another file takes the output's name while the encoder runs (a second run into the
    // folder, a file copied in): renaming, the task writes the next free name and says so;
    // overwriting, it replaces the file and keeps its permission bits.
    void nameTakenDuringTheRun_data()
    {
        QTest::addColumn<bool>("renaming");
        QTest::addColumn<QString>("written");
        QTest::newRow("rename") << true << "a_1.mp4";
        QTest::newRow("overwrite") << false << "a.mp4";
    }
    void nameTakenDuringTheRun()
    {
        QFETCH(bool, renaming);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out/"));
        QVERIFY(QDir().mkpath(out));
        TaskList tasks;
        RunHelpers::addTask(tasks, TestUtil::writeFile(dir.filePath(QStringLiteral("a.avi")), "source"),
                            QStringLiteral("00:00:10"), QStringLiteral(".mp4"));
        BatchRun run(tasks);
        connect(&run, &BatchRun::commandLine, &run, [&] {
            TestUtil::writeFile(out + QStringLiteral("a.mp4"), "another run's output");
            ::chmod(QFile::encodeName(out + QStringLiteral("a.mp4")).constData(), 0600);
        });
        QString reported;
        QString text;
        connect(&run, &BatchRun::taskFinished, &run, [&](int, const QString &, const QString &o) { reported = o; });
        connect(&run, &BatchRun::outputRead, &run, [&](const QString &t) { text += t; });
        BatchRunConfig c;
        c.EncoderPath = RunHelpers::fakeEncoderPath();
        c.OutputFolder = out;
        c.OutputExt = QStringLiteral(".mp4");
        c.RunOptions = QStringLiteral(" -sleep 300");
        c.RenameSetting = [renaming] { return renaming; };
        QSignalSpy finished(&run, &BatchRun::runFinished);
        QVERIFY(run.start(c));
        QVERIFY(finished.wait(30000));
        QCOMPARE(RunHelpers::statuses(tasks), QStringList{"Complete"});
        QCOMPARE(reported, out + written);
        QCOMPARE(TestUtil::readFile(out + written), QByteArray("fake output\n"));
        if (renaming) {
            QCOMPARE(TestUtil::readFile(out + QStringLiteral("a.mp4")), QByteArray("another run's output"));
            QVERIFY2(text.contains(QStringLiteral("The output name was taken meanwhile: written as \"%1\".")
                                       .arg(out + written)),
                     qPrintable(text));
        } else {
            QCOMPARE(modeOf(out + written), 0600);
        }
        QVERIFY(hiddenTemps(out).isEmpty());
    }

    // Clearing a folder removes the temporary outputs nobody holds, and nothing else: not
    // the file of a conversion going on (held by this process or another), not a look-alike
    // name, not a FIFO.
    void leftoversCleared()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QStringList leftovers{QStringLiteral(".clip.orvelle-tmp-a1B2c3.mp4"),
                                    QStringLiteral(".no extension.orvelle-tmp-zzzzzz"),
                                    QStringLiteral(".two.dots.orvelle-tmp-000000.tar.gz")};
        for (const QString &name : leftovers) {
            TestUtil::writeFile(folder + name, "what a killed run wrote");
            age(folder + name, 25 * 3600);
        }
        const QStringList kept{QStringLiteral("clip.orvelle-tmp-a1B2c3.mp4"),    // not hidden
                               QStringLiteral(".clip.orvelle-tmp-abc.mp4"),      // not the form
                               QStringLiteral(".clip.orvelle-tmp-abc_de.mp4"),   // nor this
                               QStringLiteral(".clip.mp4")};
        for (const QString &name : kept) {
            TestUtil::writeFile(folder + name, "the user's");
            age(folder + name, 25 * 3600);
        }
        const QString fifo = folder + QStringLiteral(".pipe.orvelle-tmp-PiPePi.mp4");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        // A conversion of this process going on, and one of another process: a child
        // holding the lock on a file of the form, as another instance's writer does.
        PendingOutput running;
        QVERIFY(running.create(folder + QStringLiteral("running.mp4")));
        TestUtil::writeFile(running.tempPath(), "being written");
        const QString other = folder + QStringLiteral(".other.orvelle-tmp-OtHeR1.mp4");
        TestUtil::writeFile(other, "another instance's");
        QProcess holder;
        holder.setChildProcessModifier([] { ::setpgid(0, 0); });  // flock and its sleep, ended together
        holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), other, QStringLiteral("sleep"), QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY([&] {  // the child holds it once a lock of ours is refused
            const int fd = ::open(QFile::encodeName(other).constData(), O_RDONLY | O_CLOEXEC);
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            return held;
        }());

        QStringList removed = PendingOutput::RemoveLeftovers(folder);
        removed.sort();
        QStringList expected;
        for (const QString &name : leftovers)
            expected.append(folder + name);
        expected.sort();
        QCOMPARE(removed, expected);
        for (const QString &name : kept)
            QVERIFY2(QFileInfo::exists(folder + name), qPrintable(name));
        QVERIFY(QFileInfo::exists(fifo));
        QCOMPARE(TestUtil::readFile(other), QByteArray("another instance's"));
        QVERIFY(QFileInfo::exists(running.tempPath()));
        QVERIFY(running.commit());
        QCOMPARE(TestUtil::readFile(folder + QStringLiteral("running.mp4")), QByteArray("being written"));
        ::kill(-static_cast<pid_t>(holder.processId()), SIGKILL);
        holder.waitForFinished();

        // Once its writer is gone (the lock goes with the last of the group) and the file
        // has not been written for a day, the other instance's file is a leftover too.
        QCOMPARE(PendingOutput::RemoveLeftovers(folder), QStringList());
        age(other, 25 * 3600);
        QStringList late;
        QTRY_VERIFY(!(late += PendingOutput::RemoveLeftovers(folder)).isEmpty());
        QCOMPARE(late, QStringList{other});
    }

    // A folder shared over the network: another machine's lock is not seen here, so a run
    // removes an unlocked temporary file only when it carries this machine's name (whole:
    // "vm" is not "vm-2") or has not been written for a day. A fresh one of another
    // machine (or of an older version that wrote no name), or one paused for two hours, is
    // a conversion going on elsewhere and survives the run.
    void sharedFolderLeftovers()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QString host = hostPart(folder);
        QVERIFY2(host.endsWith(QLatin1Char('-')) && host.size() > 1, qPrintable(host));
        QVERIFY(PendingOutput::IsThisHostsName(QStringLiteral(".a.orvelle-tmp-") + host + QStringLiteral("abcdef.mp4")));
        struct Leftover
        {
            QString name;
            int ageSeconds;
            bool goes;
        };
        const QList<Leftover> leftovers{
            {QStringLiteral(".far.orvelle-tmp-otherhost-a1B2c3.mp4"), 0, false},
            {QStringLiteral(".old.orvelle-tmp-a1B2c3.mp4"), 60, false},
            {QStringLiteral(".paused.orvelle-tmp-otherhost-p4U5e6.mp4"), 2 * 3600, false},
            {QStringLiteral(".far.orvelle-tmp-otherhost-z9Y8x7.mp4"), 25 * 3600, true},
            {QStringLiteral(".old.orvelle-tmp-zzzzzz.mp4"), 25 * 3600, true},
            {QStringLiteral(".mine.orvelle-tmp-") + host + QStringLiteral("q1W2e3.mp4"), 0, true},
            // Machines whose names begin with this one's: "vm-2", "vm-east".
            {QStringLiteral(".next.orvelle-tmp-") + host + QStringLiteral("2-n3X4t5.mp4"), 0, false},
            {QStringLiteral(".east.orvelle-tmp-") + host + QStringLiteral("east-e6A7s8.mkv"), 0, false},
        };
        for (const Leftover &l : leftovers) {
            TestUtil::writeFile(folder + l.name, "a conversion's output");
            age(folder + l.name, l.ageSeconds);
        }
        const QString src = dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(TestUtil::makeClip(src, 1));
        TaskList tasks;
        RunHelpers::addTask(tasks, src, RunHelpers::probeDurationText(src), QStringLiteral(".mkv"));
        BatchRun run(tasks);
        BatchRunConfig c;
        c.EncoderPath = QStringLiteral(ORVELLE_FFMPEG);
        c.OutputFolder = folder;
        c.OutputExt = QStringLiteral(".mkv");
        c.RunOptions = QStringLiteral(" -c:v mpeg4 -c:a mp2");
        QSignalSpy finished(&run, &BatchRun::runFinished);
        QVERIFY(run.start(c));
        QVERIFY(finished.wait(60000));
        QCOMPARE(RunHelpers::statuses(tasks), QStringList{QStringLiteral("Complete")});
        for (const Leftover &l : leftovers)
            QVERIFY2(QFileInfo::exists(folder + l.name) != l.goes, qPrintable(l.name));
    }
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
