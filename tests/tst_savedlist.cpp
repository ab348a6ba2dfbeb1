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
#include <QRegularExpression>
#include <csignal>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // While both run, neither is offered the other's list, nor its own.
        QCOMPARE(second->takeLeftLists(), QStringList());
        second->release(true);
        QVERIFY(QFileInfo::exists(first->ownPath()));
        QVERIFY(QFileInfo::exists(second->ownPath()));
        const QString firstPath = first->ownPath(), secondPath = second->ownPath();
        first.reset();  // both end without a word (their files stay)
        second.reset();

        // The next program keeps its list under a name no left list has: its saves never
        // write over a list it has not yet offered.
        auto next = std::make_unique<SavedListFiles>(state);
        QCOMPARE(QFileInfo(next->ownPath()).fileName(), QStringLiteral("Tasks-3.list"));
        const QStringList left = next->takeLeftLists();
        QCOMPARE(left, (QStringList{firstPath, secondPath}));
        {
            SavedListFiles meanwhile(state);  // started while the question is open
            QCOMPARE(QFileInfo(meanwhile.ownPath()).fileName(), QStringLiteral("Tasks-4.list"));
            QCOMPARE(meanwhile.takeLeftLists(), QStringList());
        }
        QVector<ltvItemData> tasks;
        for (const QString &path : left)
            tasks += ReadUnfinishedTasks(path);
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[1].Status, QStringLiteral("Stop"));
        next->release(true);
        QVERIFY(!QFileInfo::exists(firstPath));
        QVERIFY(!QFileInfo::exists(secondPath));
        // Once offered, the first name is free again.
        next.reset();
        QCOMPARE(SavedListFiles(state).ownPath(), firstPath);
    }

    void questionUnanswered_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");
        QTest::newRow("window closed, then the box") << "close window" << true;
        // SIGTERM closes the open box first, then the window: the box's end is no answer.
        QTest::newRow("signal: the box closed, then the window") << "signal" << true;
        QTest::newRow("answered No") << "No" << false;
    }
    void questionUnanswered()
    {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        const QString saved = appDir + QLatin1String(SavedListFileName);
        TaskList old;
        old.appendTasks({Record(TestUtil::writeFile(appDir + QStringLiteral("in/left.mp4"), "a"), QStringLiteral("OK"))});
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
            if (how == QLatin1String("signal")) {
                box->close();  // as the signal's handler does, then the window's end
                form->CloseOnSignal();
                return;
            }
            if (how == QLatin1String("close window"))
                form->close();
            box->done(QMessageBox::No);
        });
        poll.start(10);
        form->show();
        QTRY_VERIFY(asked);
        QTest::qWait(100);
        QCOMPARE(form->Tasks.count(), 0);
        QCOMPARE(QFileInfo::exists(saved), kept);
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
            // The restored tasks as they were, in their order; the command line's file
            // beside them (added while the question was open).
            QHash<QString, int> rowOf;
            for (int row = 0; row < form->Tasks.count(); ++row)
                rowOf[form->Tasks.cell(row, ColCaption)] = row;
            QCOMPARE(rowOf.size(), 3);
            const int b = rowOf.value(in + QStringLiteral("b.mp4"), -1), c = rowOf.value(in + QStringLiteral("c.mp4"), -1);
            QVERIFY(b >= 0 && c == b + 1 && rowOf.contains(in + QStringLiteral("d.mp4")));
            QCOMPARE(form->Tasks.cell(b, 2), QStringLiteral("Stop"));
            QCOMPARE(form->Tasks.cell(c, 2), QStringLiteral("OK"));
            QVERIFY(form->Tasks.cell(b, 0).startsWith(QLatin1String("00:00:0")));  // b's length, as probed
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

    // What may stand at a list's place: the window starts as usual and keeps its own list,
    // names what it could not read and sets a list it could not read whole aside (never
    // writing over it); a damaged list's whole tasks are still offered. A regression that
    // waits on a FIFO or reads /dev/zero ends the test by the alarm, not by a hang.
    void hostileSlots_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");  // a pattern the message holds; empty: no message
        QTest::addColumn<int>("offered");
        QTest::newRow("FIFO") << "Tasks.list" << "fifo" << "is not a regular file: it was not read" << 0;
        QTest::newRow("FIFO of a save cut off") << "Tasks.list.saving" << "fifo" << "" << 0;
        QTest::newRow("link to /dev/zero") << "Tasks.list" << "zero" << "is a symbolic link: it was not read" << 0;
        QTest::newRow("link to /dev/zero, another program's slot")
            << "Tasks-2.list" << "zero" << "is a symbolic link: it was not read" << 0;
        QTest::newRow("folder") << "Tasks.list" << "folder" << "is not a regular file: it was not read" << 0;
        QTest::newRow("larger than the limit") << "Tasks.list" << "huge" << "is larger than 64 MB: it was not read" << 0;
        QTest::newRow("not a saved list") << "Tasks.list" << "foreign" << "is not a saved task list: it was not read" << 0;
        QTest::newRow("damaged") << "Tasks.list" << "damaged" << "cannot be read whole: 3 lines were dropped\\." << 2;
        QTest::newRow("one line damaged") << "Tasks.list" << "cut" << "cannot be read whole: 1 line was dropped\\." << 1;
    }
    void hostileSlots()
    {
        QFETCH(QString, slot);
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QFETCH(int, offered);
        ::alarm(60);
        const auto disarm = qScopeGuard([] { ::alarm(0); });
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        const QString a = TestUtil::writeFile(appDir + QStringLiteral("in/a.mp4"), "a");
        const QString b = TestUtil::writeFile(appDir + QStringLiteral("in/b.mp4"), "b");
        const QByteArray line =
            "\t00:00:10.00\t160x120\tOK\tx\t.mp4\t00:00:00.0\t00:00:10.00\t00:00:10.00\t00:00:00.0\t00:00:10.00\n";
        const QString path = appDir + slot;
        const QByteArray name = QFile::encodeName(path);
        QByteArray bytes;
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("huge")) {
            TestUtil::writeFile(path, "orvelle task list 1\n");
            QCOMPARE(::truncate(name.constData(), 65 * 1024 * 1024), 0);  // sparse: costs nothing
        } else {
            bytes = kind == QLatin1String("foreign") ? QByteArray("[Main]\nProfile=0\n")
                    : kind == QLatin1String("cut")
                        ? "orvelle task list 1\n" + a.toUtf8() + line + b.toUtf8() + "\t00:00:10.00\t160"
                        : "orvelle task list 1\n" + a.toUtf8() + line + "only\tfour\tfields\there\n"
                              + QByteArray("\xff\xfe") + line + b.toUtf8() + line + "\t\t\t\t\t\t\t\t\t\t\n";
            TestUtil::writeFile(path, bytes);
        }
        TestUtil::MessageTexts messages;
        ModalAnswerer answerer(QMessageBox::Yes);
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {}).MainForm);
        form->KeepListBetweenSessions();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(!form->OfferRestoreOnShow);
        QTRY_COMPARE(form->Tasks.count(), offered);
        if (told.isEmpty()) {
            QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(messages.texts.size(), 1);
            QVERIFY2(messages.texts.first().startsWith(QStringLiteral("The saved task list \"%1\" ").arg(path)),
                     qPrintable(messages.texts.first()));
            QVERIFY2(messages.texts.first().contains(QRegularExpression(told)), qPrintable(messages.texts.first()));
            // Kept aside, as it was; nothing is at its place any more.
            const QString aside = path + QStringLiteral(".unreadable");
            QVERIFY2(messages.texts.first().endsWith(QStringLiteral(" It is kept as \"%1\".").arg(aside)),
                     qPrintable(messages.texts.first()));
            struct stat st;
            QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &st), 0);
            QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
            if (!bytes.isEmpty())
                QCOMPARE(TestUtil::readFile(aside), bytes);
        }
        if (offered > 0)
            QCOMPARE(answerer.boxes().first().text, QStringLiteral("Restore the %1 task%2 from last time?")
                                                        .arg(offered).arg(offered == 1 ? "" : "s"));
        // The window keeps its own list as usual.
        form->Tasks.appendTasks({Record(appDir + QStringLiteral("in/new.mp4"), QStringLiteral("OK"))});
        QVERIFY(!form->ListSaver->path().isEmpty());
        QTRY_COMPARE(ReadSavedList(form->ListSaver->path()).Tasks.size(), offered + 1);
        QVERIFY(ReadSavedList(form->ListSaver->path()).whole());
    }

    // Restored tasks pass the add's checks, and each source comes once: not twice from two
    // left lists, not again when the command line gives it. The command line's file is
    // added and probed while the question is open.
    void restoredTasksChecked()
    {
        ::alarm(60);
        const auto disarm = qScopeGuard([] { ::alarm(0); });
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        const QString in = appDir + QStringLiteral("in/");
        const QString a = TestUtil::writeFile(in + QStringLiteral("a.mp4"), "a");
        const QString given = in + QStringLiteral("given.mp4");
        QVERIFY(TestUtil::makeClip(given, 1));
        const QString fifo = in + QStringLiteral("fifo.mp4");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString gone = in + QStringLiteral("gone.mp4");
        const QString notes = TestUtil::writeFile(in + QStringLiteral("notes.txt"), "notes");
        const QString folder = in + QStringLiteral("folder.mp4");
        QVERIFY(QDir().mkpath(folder));
        const QString badName = in + QStringLiteral("bad\uFFFDname.mp4");
        TaskList first, second;
        first.appendTasks({Record(a, QStringLiteral("OK")), Record(fifo, QStringLiteral("OK")),
                           Record(gone, QStringLiteral("Stop")), Record(notes, QStringLiteral("OK")),
                           Record(folder, QStringLiteral("OK")), Record(badName, QStringLiteral("OK")),
                           Record(given, QStringLiteral("OK"))});
        second.appendTasks({Record(a, QStringLiteral("Error")), Record(given, QStringLiteral("OK"))});
        QVERIFY(SaveTaskList(appDir + QStringLiteral("Tasks.list"), first));
        QVERIFY(SaveTaskList(appDir + QStringLiteral("Tasks-2.list"), second));

        TestUtil::MessageTexts messages;
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {given}).MainForm);
        form->KeepListBetweenSessions();
        form->show();
        QMessageBox *question = nullptr;
        QTRY_VERIFY((question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) != nullptr);
        QCOMPARE(question->text(), QStringLiteral("Restore the 1 task from last time?"));
        // The question does not hold the command line's file back.
        QTRY_VERIFY_WITH_TIMEOUT(form->Tasks.count() == 1 && !form->Tasks.cell(0, 0).isEmpty(), 20000);
        QCOMPARE(form->Tasks.cell(0, ColCaption), given);
        QVERIFY(question->isVisible());
        question->button(QMessageBox::Yes)->click();
        QTRY_COMPARE(form->Tasks.count(), 2);
        QCOMPARE(form->Tasks.cell(1, ColCaption), a);
        QCOMPARE(messages.texts, QStringList{QStringLiteral("5 tasks from last time were not restored:\n"
                                                      "%1: not a regular file\n%2: no such file or folder\n"
                                                      "%3: unsupported type\n%4: not a regular file\n"
                                                      "%5: name not valid UTF-8")
                                           .arg(fifo, gone, notes, folder, badName)});
        QTRY_VERIFY(!QFileInfo::exists(appDir + QStringLiteral("Tasks-2.list")));
    }

    // A state folder that cannot be written: the left tasks are still offered, and the
    // user is told that this session's list cannot be kept.
    void readOnlyStateFolder()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a read-only file system needs root");
        ::alarm(60);
        const auto disarm = qScopeGuard([] { ::alarm(0); });
        QTemporaryDir dir, sources;
        const QByteArray at = QFile::encodeName(dir.path());
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("a file system cannot be mounted here");
        const auto unmount = qScopeGuard([&] { ::umount2(at.constData(), MNT_DETACH); });
        const QString appDir = TestUtil::makeAppDir(dir, false);
        const QString a = TestUtil::writeFile(sources.filePath(QStringLiteral("a.mp4")), "a");
        TaskList old;
        old.appendTasks({Record(a, QStringLiteral("OK"))});
        QVERIFY(SaveTaskList(appDir + QStringLiteral("Tasks.list"), old));
        QCOMPARE(::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

        TestUtil::MessageTexts messages;
        ModalAnswerer answerer(QMessageBox::Yes);
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {}).MainForm);
        form->KeepListBetweenSessions();
        form->show();
        QTRY_COMPARE(form->Tasks.count(), 1);
        QCOMPARE(form->Tasks.cell(0, ColCaption), a);
        QStringList texts;
        for (const ModalAnswerer::Box &box : answerer.boxes())
            texts << box.text;
        QVERIFY2(texts.contains(QStringLiteral("Restore the 1 task from last time?")), qPrintable(texts.join('\n')));
        QCOMPARE(messages.texts, QStringList{QStringLiteral("This session's task list cannot be kept: the folder \"%1\" cannot "
                                                      "be written (Read-only file system).").arg(appDir)});
        form.reset();  // closing would try to write the preferences too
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
