// The task list kept between sessions: the file's round trip (what is restored and how),
// the saver's pace, and the whole story in the window: a session killed with SIGKILL in
// the middle of a run, the next start's question, the restored tasks converting, and no
// question after a clean end.
//
// The killed session is this test program started again with "--session-child": it makes
// the program's windows as the program does, takes the clips from its command line and
// clicks Start once they are listed.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "modalanswerer.h"
#include "runhelpers.h"
#include "settings/ui/settingform.h"
#include "tasks/savedlist.h"
#include "tasks/taskintake.h"
#include "testutil.h"

#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <csignal>
#include <memory>

namespace {
ltvItemData Record(const QString &source, const QString &status, const QString &name = QString())
{
    ltvItemData r;
    r.SourceFile = source;
    r.Duration = r.FullEnd = r.ClipLength = r.EndTime = QStringLiteral("00:00:10.00");
    r.FullStart = r.StartTime = QStringLiteral("00:00:00.0");
    r.FrameSize = QStringLiteral("160x120");
    r.Status = status;
    r.NewName = name.isEmpty() ? QFileInfo(source).completeBaseName() : name;
    r.NewExt = QStringLiteral(".mp4");
    return r;
}

QStringList Texts(const ltvItemData &r)
{
    return {r.SourceFile, r.Duration, r.FrameSize, r.Status, r.NewName, r.NewExt,
            r.FullStart, r.FullEnd, r.ClipLength, r.StartTime, r.EndTime};
}

// The killed session: the windows as the program makes them, Start once the list is full.
int SessionChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    UseProgramStyle();
    const QStringList args = QCoreApplication::arguments();
    const QString appDir = args.value(2), out = args.value(3);
    const QStringList files = args.mid(4);
    std::unique_ptr<TMainForm> form(CreateWindows(appDir, files).MainForm);
    TMainForm::MessageHook = [](QMessageBox::Icon, const QString &, const QString &) {};
    form->KeepListBetweenSessions();
    form->show();  // reads the preferences: the choices below come after
    form->SettingForm->chkOpenDir->setChecked(false);
    form->edtOutputdir->setText(out);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
        if (form->Intake && !form->Intake->isBusy() && form->Tasks.count() == files.size()) {
            poll.stop();
            form->tbtnStart->click();
        }
    });
    poll.start(20);
    return QApplication::exec();
}
}  // namespace

class TestSavedList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a saved list gives back: the unfinished tasks in their order with all their
    // texts; "Converting" comes back as "Stop"; completed tasks are left out.
    void roundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state/") + QLatin1String(SavedListFileName));
        TaskList tasks;
        QVector<ltvItemData> records{
            Record(QStringLiteral("/v/a.mp4"), QStringLiteral("Complete")),
            Record(QStringLiteral("/v/b.mp4"), QStringLiteral("Converting")),
            Record(QStringLiteral("/v/tab\there.mp4"), QStringLiteral("OK"), QStringLiteral("new\\name")),
            Record(QStringLiteral("/v/line\nbreak Ünï.mp4"), QStringLiteral("Error")),
            Record(QStringLiteral("/v/e.mp4"), QStringLiteral("Stop")),
        };
        records[2].StartTime = QStringLiteral("00:00:02.5");
        records[2].ClipLength = QStringLiteral("00:00:04.0");
        tasks.appendTasks(records);
        QString error;
        QVERIFY2(SaveTaskList(path, tasks, &error), qPrintable(error));
        const QVector<ltvItemData> back = ReadUnfinishedTasks(path);
        QCOMPARE(back.size(), 4);
        records[1].Status = QStringLiteral("Stop");
        for (int i = 0; i < back.size(); ++i)
            QCOMPARE(Texts(back[i]), Texts(records[i + 1]));
        // Times are kept as text: the run derives the seconds from them as for any task.
        TaskList again;
        again.appendTasks(back);
        ltvItemData r;
        again.ReadTaskRow(1, ColAll, r);
        QCOMPARE(r.StartSecs, 2.5);
        QCOMPARE(r.ClipLengthSecs, 4.0);
    }

    // Nothing to restore leaves no file; a file that is not a saved list restores nothing.
    void nothingToRestore_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("every task complete") << QStringList{"Complete", "Complete"};
        QTest::newRow("empty list") << QStringList{};
    }
    void nothingToRestore()
    {
        QFETCH(QStringList, statuses);
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1String(SavedListFileName));
        TestUtil::writeFile(path, "orvelle task list 1\n/v/old.mp4\t\t\tOK\told\t.mp4\t\t\t\t\t\n");
        QCOMPARE(ReadUnfinishedTasks(path).size(), 1);
        TaskList tasks;
        for (int i = 0; i < statuses.size(); ++i)
            tasks.appendTasks({Record(QStringLiteral("/v/%1.mp4").arg(i), statuses[i])});
        QVERIFY(SaveTaskList(path, tasks));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(ReadUnfinishedTasks(path).isEmpty());
    }

    void notASavedList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another file") << QByteArray("[Main]\nProfile=0\n");
        QTest::newRow("cut off in a line") << QByteArray("orvelle task list 1\n/v/a.mp4\t00:00:01\t160");
        QTest::newRow("binary") << QByteArray("orvelle task list 1\n\xff\xfe\t\0\t\n", 26);
    }
    void notASavedList()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = TestUtil::writeFile(dir.filePath(QStringLiteral("t.list")), bytes);
        QVERIFY(ReadUnfinishedTasks(path).isEmpty());
    }

    // Adding many rows one at a time costs one save per interval, and the last change is
    // always saved.
    void saverPace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1String(SavedListFileName));
        TaskList tasks;
        TaskListSaver saver(tasks, path, 200);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3000; ++i) {
            tasks.appendTasks({Record(QStringLiteral("/v/%1.mp4").arg(i), QStringLiteral("OK"))});
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        const qint64 elapsed = clock.elapsed();
        QTRY_COMPARE(ReadUnfinishedTasks(path).size(), 3000);
        QVERIFY2(saver.saveCount() <= elapsed / 200 + 2,
                 qPrintable(QStringLiteral("%1 saves in %2 ms").arg(saver.saveCount()).arg(elapsed)));
        tasks.setCell(5, 2, QStringLiteral("Complete"));
        QTRY_COMPARE(ReadUnfinishedTasks(path).size(), 2999);
    }

    // What the file does not hold is not written: a converting task's percentage (shown
    // twice a second during a run) and a text set again as it was. Each save is synced to
    // the disk.
    void saverWritesOnlyChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1String(SavedListFileName));
        TaskList tasks;
        TaskListSaver saver(tasks, path, 0);
        tasks.appendTasks({Record(QStringLiteral("/v/a.mp4"), QStringLiteral("Converting")),
                           Record(QStringLiteral("/v/b.mp4"), QStringLiteral("OK"))});
        QTRY_COMPARE(saver.saveCount(), 1);
        for (int percent = 0; percent <= 100; percent += 10) {
            tasks.setTaskPercent(0, percent);
            QCoreApplication::processEvents();
        }
        tasks.setCell(1, 2, QStringLiteral("OK"));
        tasks.setCell(0, 2, QStringLiteral("Complete"));
        tasks.setCell(0, 2, QStringLiteral("Converting"));
        QTest::qWait(50);
        QCOMPARE(saver.saveCount(), 1);
        tasks.setCell(0, 2, QStringLiteral("Complete"));
        QTRY_COMPARE(saver.saveCount(), 2);
        QCOMPARE(ReadUnfinishedTasks(path).size(), 1);
    }

    // A window that closes while the question is open (SIGTERM, the desktop session's end)
    // has not been answered: the saved tasks stay for the next start. No lets them go.
    // Two programs open at once keep a list each; when both have ended, the next start
    // takes both lists' tasks, and a program started meanwhile is not offered them too.
    void programsKeepTheirOwn()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state"));
        auto first = std::make_unique<SavedListFiles>(state);
        auto second = std::make_unique<SavedListFiles>(state);
        QCOMPARE(QFileInfo(first->ownPath()).fileName(), QLatin1String(SavedListFileName));
        QCOMPARE(QFileInfo(second->ownPath()).fileName(), QStringLiteral("Tasks-2.list"));
        TaskList one, two;
        one.appendTasks({Record(QStringLiteral("/v/one.mp4"), QStringLiteral("OK"))});
        two.appendTasks({Record(QStringLiteral("/v/two.mp4"), QStringLiteral("Converting"))});
        QVERIFY(SaveTaskList(first->ownPath(), one));
        QVERIFY(SaveTaskList(second->ownPath(), two));
        // While both run, neither is offered the other's list.
        QCOMPARE(second->takeLeftLists(), QStringList{second->ownPath()});
        second->release(true);
        QVERIFY(QFileInfo::exists(first->ownPath()));
        const QString firstPath = first->ownPath(), secondPath = second->ownPath();
        first.reset();  // both end without a word (their files stay)
        second.reset();

        SavedListFiles next(state);
        QCOMPARE(next.ownPath(), firstPath);
        const QStringList left = next.takeLeftLists();
        QCOMPARE(left, (QStringList{firstPath, secondPath}));
        {
            SavedListFiles meanwhile(state);  // started while the question is open
            QCOMPARE(QFileInfo(meanwhile.ownPath()).fileName(), QStringLiteral("Tasks-3.list"));
            QCOMPARE(meanwhile.takeLeftLists(), QStringList());
        }
        QVector<ltvItemData> tasks;
        for (const QString &path : left)
            tasks += ReadUnfinishedTasks(path);
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[1].Status, QStringLiteral("Stop"));
        next.release(true);
        QVERIFY(QFileInfo::exists(firstPath));  // its own stays; the saver keeps it
        QVERIFY(!QFileInfo::exists(secondPath));
    }

    void questionUnanswered_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("window closed, then the box") << true;
        QTest::newRow("answered No") << false;
    }
    void questionUnanswered()
    {
        QFETCH(bool, closeFirst);
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        const QString saved = appDir + QLatin1String(SavedListFileName);
        TaskList old;
        old.appendTasks({Record(QStringLiteral("/v/left.mp4"), QStringLiteral("OK"))});
        QVERIFY(SaveTaskList(saved, old));
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {}).MainForm);
        form->KeepListBetweenSessions();
        bool asked = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            asked = true;
            if (closeFirst)
                form->close();
            box->done(QMessageBox::No);
        });
        poll.start(10);
        form->show();
        QTRY_VERIFY(asked);
        QTest::qWait(100);
        QCOMPARE(form->Tasks.count(), 0);
        QCOMPARE(QFileInfo::exists(saved), closeFirst);
    }

    // A session killed in the middle of a run; the next start asks, restores the tasks not
    // converted and converts them; a session that ended with every task complete leaves
    // nothing to ask about.
    void killedSessionRestored()
    {
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, true);
        const QString in = appDir + QStringLiteral("in/"), out = appDir + QStringLiteral("out/");
        QDir().mkpath(in);
        QDir().mkpath(out);
        QVERIFY(TestUtil::makeClip(in + QStringLiteral("a.mp4"), 1));
        QVERIFY(TestUtil::makeClip(in + QStringLiteral("b.mp4"), 8));
        QVERIFY(TestUtil::makeClip(in + QStringLiteral("c.mp4"), 1));
        QVERIFY(QFile::copy(in + QStringLiteral("c.mp4"), in + QStringLiteral("d.mp4")));
        // The encoder converts at the pace of its input: b takes 8 s.
        QFile::remove(appDir + QStringLiteral("wmaspi.dll"));
        RunHelpers::writeScript(appDir + QStringLiteral("wmaspi.dll"), "#!/bin/sh\nexec " ORVELLE_FFMPEG " -re \"$@\"\n");
        const QString saved = appDir + QLatin1String(SavedListFileName);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--session-child"), appDir, out, in + QStringLiteral("a.mp4"),
                     in + QStringLiteral("b.mp4"), in + QStringLiteral("c.mp4")});
        QVERIFY(child.waitForStarted());
        // Killed once the saved list shows a done, b converting.
        QTRY_VERIFY_WITH_TIMEOUT(ReadUnfinishedTasks(saved).size() == 2
                                     && ReadUnfinishedTasks(saved).first().Status == QLatin1String("Stop"),
                                 60000);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QDir(out).entryList({QStringLiteral("a.*")}, QDir::Files).size(), 1);  // a was converted

        // The next start: the encoder is plain ffmpeg again.
        QFile::remove(appDir + QStringLiteral("wmaspi.dll"));
        QVERIFY(QFile::link(QStringLiteral(ORVELLE_FFMPEG), appDir + QStringLiteral("wmaspi.dll")));
        QStringList messages;
        TMainForm::MessageHook = [&](QMessageBox::Icon, const QString &, const QString &text) { messages.append(text); };
        {
            ModalAnswerer answerer(QMessageBox::Yes);
            std::unique_ptr<TMainForm> form(CreateWindows(appDir, {in + QStringLiteral("d.mp4")}).MainForm);
            form->KeepListBetweenSessions();
            form->show();
            form->SettingForm->chkOpenDir->setChecked(false);
            QTRY_COMPARE_WITH_TIMEOUT(form->Tasks.count(), 3, 20000);
            QTRY_VERIFY(!form->Intake->isBusy());
            QCOMPARE(answerer.boxes().size(), 1);
            QCOMPARE(answerer.boxes().first().text, QStringLiteral("Restore the 2 tasks from last time?"));
            QCOMPARE(answerer.boxes().first().buttons, QMessageBox::Yes | QMessageBox::No);
            // The restored tasks first, as they were; the command line's file after them.
            QCOMPARE(form->Tasks.cell(0, ColCaption), in + QStringLiteral("b.mp4"));
            QCOMPARE(form->Tasks.cell(1, ColCaption), in + QStringLiteral("c.mp4"));
            QCOMPARE(form->Tasks.cell(2, ColCaption), in + QStringLiteral("d.mp4"));
            QCOMPARE(RunHelpers::statuses(form->Tasks), (QStringList{"Stop", "OK", "OK"}));
            QVERIFY(form->Tasks.cell(0, 0).startsWith(QLatin1String("00:00:0")));  // b's length, as probed
            form->edtOutputdir->setText(out);
            form->tbtnStart->click();
            QTRY_VERIFY_WITH_TIMEOUT(form->Run && !form->Run->isRunning(), 60000);
            QCOMPARE(RunHelpers::statuses(form->Tasks), QStringList(3, QStringLiteral("Complete")));
            QCOMPARE(messages, QStringList{QStringLiteral("The coversion is completed successfully.")});
            QCOMPARE(QDir(out).entryList({QStringLiteral("b.*")}, QDir::Files).size(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(saved), 5000);
            QVERIFY(form->close());
        }
        // A clean end: the next start is a first start.
        ModalAnswerer answerer(QMessageBox::Yes);
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {}).MainForm);
        form->KeepListBetweenSessions();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(500);
        QVERIFY2(answerer.boxes().isEmpty(), qPrintable(answerer.texts()));
        QCOMPARE(form->Tasks.count(), 0);
        TMainForm::MessageHook = nullptr;
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--session-child") == 0)
        return SessionChild(argc, argv);
    QApplication app(argc, argv);
    UseProgramStyle();
    TestSavedList test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savedlist.moc"
