// Several conversions at once: a run with two jobs over real ffmpeg. Output names are
// reserved before any task starts, each running task shows its own percentage, a failure
// leaves the other tasks going, and pause and stop reach every encoder.
#include "conversion/batchrun.h"
#include "runhelpers.h"
#include "testutil.h"

#include <QtTest>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>

using RunHelpers::addTask;
using RunHelpers::statuses;

Q_DECLARE_METATYPE(BatchRun::Outcome)

class TestParallelRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_clips;
    QString m_clip3, m_duration3, m_truncated;

    BatchRunConfig config(const QString &encoder, const QString &folder, int jobs)
    {
        BatchRunConfig c;
        c.EncoderPath = encoder;
        c.OutputFolder = folder;
        c.OutputExt = QStringLiteral(".mp4");
        c.RunOptions = QStringLiteral(" -c:v mpeg4 -c:a aac -flush_packets 1");
        c.OwnProcessGroup = true;
        c.Jobs = jobs;
        c.RenameSetting = [] { return true; };
        return c;
    }

    // ffmpeg at the pace of its input (a 3 s clip takes 3 s); each leaves its process id
    // as a line of the file "pids" beside the script.
    static QString slowEncoder(const QString &dir)
    {
        return RunHelpers::writeScript(dir + QStringLiteral("/slow.sh"),
                                       "#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/pids\"\nexec " ORVELLE_FFMPEG
                                       " -re \"$@\"\n");
    }

    static QList<qint64> pids(const QString &dir)
    {
        QList<qint64> list;
        for (const QByteArray &line : TestUtil::readFile(dir + QStringLiteral("/pids")).split('\n')) {
            if (!line.trimmed().isEmpty())
                list.append(line.trimmed().toLongLong());
        }
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<BatchRun::Outcome>();
        QVERIFY(RunHelpers::makeRunClip(m_clips, QStringLiteral("three.mp4"), 3, m_clip3, m_duration3));
        m_truncated = RunHelpers::writeBrokenCopy(m_clip3, m_clips.filePath(QStringLiteral("broken.mp4")));
    }

    // Four tasks, two at a time: two of one name (and one existing output of that name),
    // a broken source among them. The names are the ones a run of one job gives, all
    // reserved at the start; the broken task fails alone; two encoders run together and
    // each running task shows its own percentage.
    void twoAtOnce()
    {
        QTemporaryDir out;
        const QString in = out.filePath(QStringLiteral("in/"));
        QDir().mkpath(in + QStringLiteral("x"));
        QDir().mkpath(in + QStringLiteral("y"));
        QVERIFY(QFile::copy(m_clip3, in + QStringLiteral("x/clip.mp4")));
        QVERIFY(QFile::copy(m_clip3, in + QStringLiteral("y/clip.mp4")));
        QVERIFY(QFile::copy(m_clip3, in + QStringLiteral("other.mp4")));
        TestUtil::writeFile(out.filePath(QStringLiteral("clip.mp4")), "an older output");
        TaskList tasks;
        addTask(tasks, in + QStringLiteral("x/clip.mp4"), m_duration3, QStringLiteral(".mp4"));
        addTask(tasks, m_truncated, m_duration3, QStringLiteral(".mp4"));
        addTask(tasks, in + QStringLiteral("y/clip.mp4"), m_duration3, QStringLiteral(".mp4"));
        addTask(tasks, in + QStringLiteral("other.mp4"), m_duration3, QStringLiteral(".mp4"));
        const QStringList expected{"clip_1.mp4", "broken.mp4", "clip_3.mp4", "other.mp4"};

        BatchRun run(tasks);
        int most = 0;
        QSet<QString> shown;  // the running tasks' status texts as the list shows them
        QList<int> order;
        connect(&run, &BatchRun::taskStarted, this, [&](int row) { order.append(row); });
        connect(&run, &BatchRun::progressChanged, this, [&] {
            most = std::max<int>(most, run.runningRows().size());
            for (int row : run.runningRows())
                shown.insert(tasks.model()->index(row, 3).data().toString());
            QCOMPARE(run.currentRow(), run.runningRows().value(0, run.currentRow()));
        });
        QSignalSpy finished(&run, &BatchRun::runFinished);
        QVERIFY(run.start(config(slowEncoder(out.path()), out.path(), 2)));
        QStringList reserved;
        for (int row = 0; row < tasks.count(); ++row)
            reserved.append(QFileInfo(run.reservedOutputs().value(row)).fileName());
        QCOMPARE(reserved, expected);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().at(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(finished.first().at(1).toInt(), 1);
        QCOMPARE(statuses(tasks), (QStringList{"Complete", "Error", "Complete", "Complete"}));
        QCOMPARE(order, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(most, 2);
        QVERIFY2(std::any_of(shown.begin(), shown.end(),
                             [](const QString &t) { return QRegularExpression(QStringLiteral("^Converting \\d+%$")).match(t).hasMatch(); }),
                 qPrintable(QStringList(shown.begin(), shown.end()).join('|')));
        QCOMPARE(tasks.model()->index(0, 3).data().toString(), QStringLiteral("Complete"));
        QCOMPARE(run.totalPercent(), 100);
        QCOMPARE(TestUtil::readFile(out.filePath(QStringLiteral("clip.mp4"))), QByteArray("an older output"));
        for (const QString &name : {"clip_1.mp4", "clip_3.mp4", "other.mp4"})
            QCOMPARE(TestUtil::probeEntry(out.filePath(name), QStringLiteral("v:0"), QStringLiteral("codec_name")),
                     QStringLiteral("mpeg4"));
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("broken.mp4"))));
        QVERIFY(!run.failureReason(m_truncated).isEmpty());
    }

    // Pause stops both encoders and holds the third task back; stop ends both; the task
    // not begun keeps "OK".
    void pauseAndStopReachEveryEncoder_data()
    {
        QTest::addColumn<bool>("stopWhilePaused");
        QTest::newRow("resume, then stop") << false;
        QTest::newRow("stop while paused") << true;
    }
    void pauseAndStopReachEveryEncoder()
    {
        QFETCH(bool, stopWhilePaused);
        QTemporaryDir out;
        TaskList tasks;
        for (const char *name : {"a", "b", "c"}) {
            const QString source = out.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(name)));
            QVERIFY(QFile::copy(m_clip3, source));
            addTask(tasks, source, m_duration3, QStringLiteral(".mp4"));
        }
        BatchRun run(tasks);
        QSignalSpy started(&run, &BatchRun::taskStarted);
        QSignalSpy finished(&run, &BatchRun::runFinished);
        BatchRunConfig c = config(slowEncoder(out.path()), out.path() + QStringLiteral("/out"), 2);
        QDir().mkpath(c.OutputFolder);
        c.KillDelayMs = 20000;  // a stop that waited for the kill would show
        QVERIFY(run.start(c));
        QTRY_VERIFY_WITH_TIMEOUT(pids(out.path()).size() == 2 && run.currentPercent() > 5, 20000);
        const QList<qint64> both = pids(out.path());
        QVERIFY(run.pause());
        for (qint64 pid : both)
            QTRY_COMPARE(TestUtil::processState(pid), QChar(QLatin1Char('T')));
        QTest::qWait(1500);
        QCOMPARE(started.size(), 2);
        QCOMPARE(statuses(tasks), (QStringList{"Converting", "Converting", "OK"}));
        if (!stopWhilePaused) {
            run.resume();
            for (qint64 pid : both)
                QTRY_VERIFY(TestUtil::processState(pid) != QLatin1Char('T'));
        }
        QElapsedTimer clock;
        clock.start();
        run.stop();
        QVERIFY(finished.wait(15000));
        QVERIFY2(clock.elapsed() < 10000, "the stop waited for the kill");
        QCOMPARE(finished.first().at(0).value<BatchRun::Outcome>(), BatchRun::Stopped);
        QCOMPARE(statuses(tasks), (QStringList{"Stop", "Stop", "OK"}));
        for (qint64 pid : both)
            QTRY_VERIFY(TestUtil::processState(pid).isNull() || TestUtil::processState(pid) == QLatin1Char('Z'));
        QCOMPARE(QDir(c.OutputFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestParallelRun)
#include "tst_parallelrun.moc"
