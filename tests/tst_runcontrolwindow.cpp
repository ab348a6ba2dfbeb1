// Run control in the window: the end box naming failed files with their reasons, the
// log view from the list, "Convert Failed Again", pause/resume from the toolbar with the
// clock held, per-file time left, the end notification, and the question on closing.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "conversion/ui/logform.h"
#include "modalanswerer.h"
#include "runhelpers.h"
#include "settings/ui/settingform.h"
#include "testutil.h"

#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <memory>

using RunHelpers::addTask;
using RunHelpers::statuses;

Q_DECLARE_METATYPE(BatchRun::Outcome)

class TestRunControlWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_clips;
    QString m_clip3, m_duration3;
    QProcess m_bus, m_daemon;
    QString m_daemonLog;
    TestUtil::WindowMessages m_told;  // the window's messages ("caption|text") and opened files

    using Setup = TestUtil::RunWindow;
    static std::unique_ptr<Setup> setup() { return TestUtil::makeRunWindow(QStringLiteral("out/"), true); }

    // A task for a copy of the 3 s clip, or for a file with the given bytes.
    void add(Setup &s, const QString &name, const QByteArray &bytes = QByteArray())
    {
        const QString path = s.in + name;
        if (bytes.isNull())
            QVERIFY(QFile::copy(m_clip3, path));
        else
            TestUtil::writeFile(path, bytes);
        addTask(s.form->Tasks, path, m_duration3, QStringLiteral(".mp4"));
        s.form->EnableListCommandsIfAny();
    }

    // ffmpeg reading its input at its own pace: a 3 s clip takes 3 s.
    static void slowEncoder(Setup &s)
    {
        QFile::remove(s.appDir + QStringLiteral("wmaspi.dll"));
        RunHelpers::writeScript(s.appDir + QStringLiteral("wmaspi.dll"),
                                "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec " ORVELLE_FFMPEG " -re \"$@\"\n");
    }

    static QList<QVariant> waitForEnd(TMainForm &f)
    {
        if (!f.Run || !f.Run->isRunning())
            return {};
        QSignalSpy finished(f.Run, &BatchRun::runFinished);
        if (!finished.wait(120000))
            return {};
        return finished.first();
    }

    static void select(TMainForm &f, int row)
    {
        for (int r = 0; r < f.Tasks.count(); ++r)
            f.Tasks.setSelected(r, r == row);
    }

    QString notifications() const { return QString::fromUtf8(TestUtil::readFile(m_daemonLog)); }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<BatchRun::Outcome>();
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(RunHelpers::makeRunClip(m_clips, QStringLiteral("three.mp4"), 3, m_clip3, m_duration3));
        m_told.install();
        // A private session bus with a mock notification service.
        m_daemonLog = m_clips.filePath(QStringLiteral("notifications.log"));
        QVERIFY(TestUtil::startNotificationDaemon(m_bus, m_daemon, m_daemonLog));
    }

    void cleanupTestCase()
    {
        m_told.remove();
        TestUtil::stopProcesses({&m_daemon, &m_bus});
    }

    void init() { m_told.clear(); }

    // Two broken files among good ones: the end box warns and names both with their
    // reasons; their rows tell the reason and open their logs; the desktop is told;
    // "Convert Failed Again" runs just them once they are mended.
    void failedTasksSeenAndRetried()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        const QByteArray truncated = TestUtil::readFile(m_clip3).left(3000);
        add(*s, QStringLiteral("good.mp4"));
        add(*s, QStringLiteral("cut.mp4"), truncated);
        add(*s, QStringLiteral("other.mp4"));
        add(*s, QStringLiteral("notes.avi"), "These are my notes.\n");
        f.ppmTaskPopup();
        QVERIFY(!f.mnuRetry->isEnabled());
        f.tbtnStart->click();
        const auto end = waitForEnd(f);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(statuses(f.Tasks), (QStringList{"Complete", "Error", "Complete", "Error"}));
        const QString cutReason = QStringLiteral("Invalid data found when processing input (moov atom not found)");
        const QString notesReason = f.Run->failureReason(s->in + QStringLiteral("notes.avi"));
        QVERIFY2(notesReason.startsWith(QStringLiteral("Invalid data found when processing input")), qPrintable(notesReason));
        QCOMPARE(m_told.messages, QStringList{QStringLiteral("Complete|The conversion is completed, but 2 of 4 files failed."
                                                        "\n\ncut.mp4: ")
                                         + cutReason + QStringLiteral("\nnotes.avi: ") + notesReason});
        QCOMPARE(m_told.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        QCOMPARE(m_told.opened.urls.size(), 1);  // some files were written
        // The window was not the active one: the desktop was told.
        QTRY_VERIFY_WITH_TIMEOUT(notifications().contains(QStringLiteral("\"Conversion completed with 2 failures\"")), 10000);

        QCOMPARE(f.TaskToolTip(1), cutReason);  // a file the encoder cannot read has no plan
        // A task that went well shows what its run did with its streams.
        QVERIFY2(f.TaskToolTip(0).contains(QLatin1String("audio #1 (aac): converted")), qPrintable(f.TaskToolTip(0)));
        select(f, 1);
        f.ppmTaskPopup();
        QVERIFY(f.mnuShowLog->isEnabled());
        f.mnuShowLog->trigger();
        QVERIFY(f.LogForm && f.LogForm->isVisible());
        QCOMPARE(f.LogForm->windowTitle(), QStringLiteral("Log - cut.mp4: ") + cutReason);
        QVERIFY(f.LogForm->memLog->isReadOnly());
        const QString log = f.LogForm->memLog->toPlainText();
        QVERIFY2(log.startsWith(QStringLiteral("Command line: \"")), qPrintable(log.left(200)));
        QVERIFY(log.contains(QStringLiteral("moov atom not found")));
        // A double click on an "Error" row opens its log.
        select(f, 3);
        f.ltvTaskDblClick();
        QCOMPARE(f.LogForm->windowTitle(), QStringLiteral("Log - notes.avi: ") + notesReason);
        f.LogForm->close();

        // Mended, the two failed files run again, and only they.
        for (const QString &name : {QStringLiteral("cut.mp4"), QStringLiteral("notes.avi")})
            QVERIFY(QFile::remove(s->in + name) && QFile::copy(m_clip3, s->in + name));
        const QDateTime goodTime = QFileInfo(s->out + QStringLiteral("good.mp4")).lastModified();
        f.ppmTaskPopup();
        QVERIFY(f.mnuRetry->isEnabled());
        m_told.messages.clear();
        QList<int> started;
        f.mnuRetry->trigger();
        QVERIFY(f.Run->isRunning());
        connect(f.Run, &BatchRun::taskStarted, this, [&](int row) { started.append(row); });
        QCOMPARE(statuses(f.Tasks), (QStringList{"Complete", "OK", "Complete", "OK"}));
        waitForEnd(f);
        QCOMPARE(started, (QList<int>{1, 3}));
        QCOMPARE(statuses(f.Tasks), QStringList(4, QStringLiteral("Complete")));
        QCOMPARE(m_told.messages, QStringList{QStringLiteral("Complete|The coversion is completed successfully.")});
        QCOMPARE(QFileInfo(s->out + QStringLiteral("good.mp4")).lastModified(), goodTime);
        QVERIFY(QFileInfo(s->out + QStringLiteral("notes.mp4")).size() > 0);
        f.ppmTaskPopup();
        QVERIFY(!f.mnuRetry->isEnabled());
        QVERIFY(!f.TaskToolTip(1).contains(cutReason));  // no longer failed: its plan alone
    }

    // When every task failed there is no output to show: the folder does not open.
    void allFailedOpensNothing()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        add(*s, QStringLiteral("a.avi"), "no video");
        add(*s, QStringLiteral("b.avi"), "no video either");
        f.tbtnStart->click();
        waitForEnd(f);
        QCOMPARE(statuses(f.Tasks), (QStringList{"Error", "Error"}));
        QCOMPARE(m_told.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        QVERIFY(m_told.opened.urls.isEmpty());
    }

    // The stored preferences rule a run also when the settings dialog was never opened:
    // "Overwrite=0" keeps an existing output and writes beside it, "Auto Open Dir=1"
    // opens the folder at the end.
    void storedPreferencesWithoutTheDialog()
    {
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        const QString in = appDir + QStringLiteral("in/"), out = appDir + QStringLiteral("out/");
        TestUtil::writeFile(appDir + QStringLiteral("Preferences.ini"),
                            "[Main]\r\nOverwrite=0\r\nAuto Open Dir=1\r\nAuto Exit=0\r\nAuto Turn Off=0\r\n");
        QVERIFY(QDir().mkpath(in));
        QVERIFY(QFile::copy(m_clip3, in + QStringLiteral("a.mp4")));
        const QByteArray earlier = "an earlier output\n";
        TestUtil::writeFile(out + QStringLiteral("a.mp4"), earlier);
        std::unique_ptr<TMainForm> f(CreateWindows(appDir, {}).MainForm);
        f->OutputExt = QStringLiteral(".mp4");
        f->edtOutputdir->setText(out);
        addTask(f->Tasks, in + QStringLiteral("a.mp4"), m_duration3, QStringLiteral(".mp4"));
        f->EnableListCommandsIfAny();
        f->tbtnStart->click();
        waitForEnd(*f);
        QCOMPARE(statuses(f->Tasks), QStringList{QStringLiteral("Complete")});
        QCOMPARE(TestUtil::readFile(out + QStringLiteral("a.mp4")), earlier);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
        QCOMPARE(m_told.opened.urls.size(), 1);
    }

    // Pause from the toolbar: the encoder and the clock hold; Resume goes on; the
    // progress shows the file's time left and speed. Stop works while paused.
    void pauseFromToolbar_data()
    {
        QTest::addColumn<bool>("stopWhilePaused");
        QTest::newRow("resume") << false;
        QTest::newRow("stop while paused") << true;
    }
    void pauseFromToolbar()
    {
        QFETCH(bool, stopWhilePaused);
        auto s = setup();
        TMainForm &f = *s->form;
        slowEncoder(*s);
        add(*s, QStringLiteral("a.mp4"));
        QVERIFY(!f.tbtnPause->isEnabled());
        f.tbtnStart->click();
        QVERIFY(f.tbtnPause->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(f.pgbCurrent->value() > 0 && f.Clock.ElapsedSeconds >= 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(f.labConvertingFile->text().contains(QStringLiteral(" left — ")), 10000);
        QVERIFY2(f.labConvertingFile->text().startsWith(QStringLiteral("a.mp4 — 00:00:0")),
                 qPrintable(f.labConvertingFile->text()));
        QVERIFY(f.labConvertingFile->text().endsWith(QChar(0x00D7)));
        f.tbtnPause->click();
        QVERIFY(f.Run->isPaused());
        QVERIFY(f.tbtnPause->isChecked());
        QVERIFY(!f.timerTime->isActive());
        const int elapsed = f.Clock.ElapsedSeconds;
        const int bar = f.pgbCurrent->value();
        QTest::qWait(2000);
        QCOMPARE(f.Clock.ElapsedSeconds, elapsed);
        QCOMPARE(f.pgbCurrent->value(), bar);
        if (stopWhilePaused) {
            f.tbtnStop->click();
            const auto end = waitForEnd(f);
            QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Stopped);
            QCOMPARE(statuses(f.Tasks), QStringList{"Stop"});
            QCOMPARE(m_told.messages, QStringList{QStringLiteral("Cancel|The Coversion is canceled.")});
        } else {
            f.tbtnPause->click();
            QVERIFY(!f.Run->isPaused());
            QVERIFY(f.timerTime->isActive());
            const auto end = waitForEnd(f);
            QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
            QCOMPARE(statuses(f.Tasks), QStringList{"Complete"});
            QCOMPARE(f.labConvertingFile->text(), QStringLiteral("a.mp4"));
        }
        QVERIFY(!f.tbtnPause->isEnabled());
        QVERIFY(!f.tbtnPause->isChecked());
    }

    // Closing during a run asks; No keeps the run going, Yes stops it and closes.
    void closeQuestion()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        slowEncoder(*s);
        add(*s, QStringLiteral("a.mp4"));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.tbtnStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.pgbCurrent->value() > 0, 20000);
        ModalAnswerer answerer(QMessageBox::No);
        QVERIFY(!f.close());
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().first().text, QStringLiteral("A conversion is running. Stop it and quit?"));
        QCOMPARE(answerer.boxes().first().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(f.isVisible());
        QVERIFY(f.Run->isRunning());
        answerer.setAnswer(QMessageBox::Yes);
        QVERIFY(f.close());
        QCOMPARE(answerer.boxes().size(), 2);
        QVERIFY(!f.isVisible());
        QVERIFY(!f.Run->isRunning());
        QCOMPARE(statuses(f.Tasks), QStringList{"Stop"});
        // Idle, the window closes without a question.
        answerer.clear();
        f.show();
        QVERIFY(f.close());
        QVERIFY(answerer.boxes().isEmpty());
    }

    // Auto Exit closes the window at the run's end without a question.
    void autoExitDoesNotAsk()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        f.EncoderPath = RunHelpers::fakeEncoderPath();
        add(*s, QStringLiteral("a.mp4"));
        f.SettingForm->chkExit->setChecked(true);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        ModalAnswerer answerer(QMessageBox::No);
        f.tbtnStart->click();
        waitForEnd(f);
        QTRY_VERIFY(!f.isVisible());
        QVERIFY(answerer.boxes().isEmpty());
    }

    // With failures, Auto Exit and Auto Turn Off give way to the warning end box: the
    // window stays and the computer stays on.
    void autoEndShowsFailures_data()
    {
        QTest::addColumn<bool>("turnOff");
        QTest::newRow("Auto Exit") << false;
        QTest::newRow("Auto Turn Off") << true;
    }
    void autoEndShowsFailures()
    {
        QFETCH(bool, turnOff);
        // Should the power-off be asked for all the same, it goes nowhere.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
        auto s = setup();
        TMainForm &f = *s->form;
        // An encoder that converts a.mp4 and fails on b.mp4.
        f.EncoderPath = RunHelpers::writeScript(s->appDir + QStringLiteral("failsonb.sh"),
                                                "#!/bin/sh\ncase \"$3\" in *b.mp4) echo 'b: broken' >&2; exit 1;; esac\n"
                                                "for last; do :; done\necho x > \"$last\"\n");
        add(*s, QStringLiteral("a.mp4"));
        add(*s, QStringLiteral("b.mp4"));
        f.SettingForm->chkOpenDir->setChecked(false);
        f.SettingForm->chkExit->setChecked(!turnOff);
        f.SettingForm->chkTurnoff->setChecked(turnOff);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.tbtnStart->click();
        waitForEnd(f);
        QTest::qWait(200);
        QVERIFY(f.isVisible());
        QCOMPARE(statuses(f.Tasks), (QStringList{"Complete", "Error"}));
        QCOMPARE(m_told.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        QVERIFY2(m_told.messages.value(0).startsWith(QStringLiteral("Complete|The conversion is completed, but 1 of 2 files "
                                                               "failed.\n\nb.mp4: ")),
                 qPrintable(m_told.messages.value(0)));
        QVERIFY(f.tbtnStart->isEnabled());
    }

    // A run that ends before the clock's first tick shows its elapsed time all the same.
    void clockOfAShortRun()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        f.EncoderPath = RunHelpers::writeScript(s->appDir + QStringLiteral("instant.sh"),
                                                "#!/bin/sh\nfor last; do :; done\necho x > \"$last\"\n");
        add(*s, QStringLiteral("a.mp4"));
        f.tbtnStart->click();
        waitForEnd(f);
        QCOMPARE(statuses(f.Tasks), QStringList{"Complete"});
        QCOMPARE(f.labElapsed->text(), QStringLiteral("00:00:00"));
        QCOMPARE(f.labRemaining->text(), QStringLiteral("00:00:00"));
    }

    // A run that ends shows no time left beside its 100 %, whatever the last estimate was.
    void noTimeLeftAtTheEnd()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        // A tenth of the task soon, then nothing for over two ticks of the clock.
        f.EncoderPath = RunHelpers::writeScript(
            s->appDir + QStringLiteral("slowstart.sh"),
            "#!/bin/sh\nfor i in 1 2 3; do printf 'frame=1 time=00:00:00.30 bitrate=1\\r' >&2; sleep 0.1; done\n"
            "sleep 2.5\nfor last; do :; done\necho x > \"$last\"\n");
        add(*s, QStringLiteral("a.mp4"));
        f.tbtnStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.Clock.RemainingSeconds > 0, 10000);
        waitForEnd(f);
        QCOMPARE(statuses(f.Tasks), QStringList{"Complete"});
        QCOMPARE(f.pgbTotal->value(), 100);
        QCOMPARE(f.labRemaining->text(), QStringLiteral("00:00:00"));
    }

    // An encoder that cannot start: the desktop is told that the conversion could not
    // start, not that it was completed.
    void startFailureNotified()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        f.EncoderPath = s->appDir + QStringLiteral("no-encoder");
        add(*s, QStringLiteral("a.mp4"));
        const int before = notifications().size();
        f.tbtnStart->click();
        const auto end = waitForEnd(f);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::StartFailed);
        QTRY_VERIFY_WITH_TIMEOUT(notifications().mid(before).contains(QStringLiteral("\"Conversion could not start\"")),
                                 10000);
        QVERIFY(!notifications().mid(before).contains(QStringLiteral("Conversion completed")));
    }
};

QTEST_MAIN(TestRunControlWindow)
#include "tst_runcontrolwindow.moc"
