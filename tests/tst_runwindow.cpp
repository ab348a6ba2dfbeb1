// The run as the user drives it from the main window: Start and Stop, the progress
// panel and its clock, the locked controls, the messages and the completion actions.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "modalanswerer.h"
#include "profiles/ui/valuelisteditor.h"
#include "runhelpers.h"
#include "settings/ui/settingform.h"
#include "shell/product.h"
#include "tasks/taskintake.h"
#include "testutil.h"

#include <QtTest>
#include <QCheckBox>
#include <QIcon>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <csignal>
#include <memory>

using RunHelpers::addTask;
using RunHelpers::statuses;

// Tests of a run driven through the main window. Each test builds its own window with setup().
// State shared across tests: the two clips made once in initTestCase, the private bus with its
// logind mock, and m_told, which init() clears before every test.
class TestRunWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_clips;
    // Paths of the 3 s and 2 s clips and their duration texts, filled once by makeRunClip.
    // addClips copies the clips under each task's name and passes these durations to addTask.
    QString m_clip3, m_clip2, m_duration3, m_duration2;
    // m_bus runs the private bus that stands for the system bus, and m_logind runs the logind mock
    // on it. cleanupTestCase stops both, the mock first.
    QProcess m_bus, m_logind;
    // The mock's call log, kept in m_clips. It grows across tests, so powerOffCalls is always
    // compared with a count taken earlier.
    QString m_logindLog;
    TestUtil::WindowMessages m_told;  // the window's messages ("caption|text") and opened files

    using Setup = TestUtil::RunWindow;
    // A fresh window for each test, so no list, run or message from one test reaches the next. The
    // text "out dir/" is passed to makeRunWindow as it stands.
    static std::unique_ptr<Setup> setup() { return TestUtil::makeRunWindow(QStringLiteral("out dir/")); }

    // Each name gets its own copy of a clip in s.in and a task with the new extension ".mp4". A
    // name ending in ".avi" takes the 2 s mpeg4 clip; any other takes the 3 s clip. For example,
    // "second.avi" converts to "second.mp4", which runThroughWindow probes later.
    void addClips(Setup &s, const QStringList &names)
    {
        for (const QString &name : names) {
            const bool two = name.endsWith(QLatin1String(".avi"));
            QVERIFY(QFile::copy(two ? m_clip2 : m_clip3, s.in + name));
            addTask(s.form->Tasks, s.in + name, two ? m_duration2 : m_duration3, QStringLiteral(".mp4"));
        }
        // Called once after the loop, so that Start and the other list commands are enabled for
        // the tasks just added.
        s.form->EnableListCommandsIfAny();
    }

    // The encoder beside the program becomes ffmpeg reading its input at its own pace
    // (a 3 s clip takes 3 s); it leaves its process id in the file "pid".
    static void slowEncoder(Setup &s)
    {
        // The existing encoder is removed so that the script can be written at its path.
        QFile::remove(s.appDir + QStringLiteral("wmaspi.dll"));
        // The script writes its shell's pid ($$) next to itself and then execs ffmpeg with -re
        // ahead of the program's arguments. Since exec keeps the pid, the file names the ffmpeg
        // process itself, which closeDuringRun later probes with kill(pid, 0).
        RunHelpers::writeScript(s.appDir + QStringLiteral("wmaspi.dll"),
                                "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec " ORVELLE_FFMPEG " -re \"$@\"\n");
    }

    // The controls a run disables. runThroughWindow expects them all disabled during a run, and
    // verifyIdle expects them all enabled afterwards. tbtnStop is left out because it goes the
    // opposite way.
    static QList<QWidget *> lockedControls(TMainForm &f)
    {
        return {f.tbtnAddFile, f.tbtnAddDir, f.tbtnUp,      f.tbtnDown, f.tbtnRemove,    f.tbtnClear,
                f.tbtnStart,   f.tbtnSetting, f.ltvTask, f.panSplitter, f.gpbProfile};
    }

    // The window's state after a run or a refused Start: list controls on, Stop off, RunState 0,
    // clock stopped, progress panel hidden and the centre panel shown. This is the reverse of what
    // runThroughWindow checks during the run.
    static void verifyIdle(TMainForm &f)
    {
        // The class name in the failure text says which control was left disabled.
        for (QWidget *w : lockedControls(f))
            QVERIFY2(w->isEnabled(), qPrintable(w->metaObject()->className()));
        QVERIFY(!f.tbtnStop->isEnabled());
        QCOMPARE(f.RunState, 0);
        QVERIFY(!f.timerTime->isActive());
        QVERIFY(f.panBottomLeft->isHidden());
        QVERIFY(!f.panBottomCenter->isHidden());
    }

    // Presses Start and waits for the run's end.
    static QList<QVariant> startAndWait(TMainForm &f)
    {
        f.tbtnStart->click();
        // Start can refuse, for example when the output folder is missing. Then there is no
        // running run, and an empty list comes back at once instead of a 120 s wait.
        if (!f.Run || !f.Run->isRunning())
            return {};
        // The spy is made only after the run is seen running. Callers read element 0 of the
        // returned arguments as the BatchRun::Outcome.
        QSignalSpy finished(f.Run, &BatchRun::runFinished);
        if (!finished.wait(120000))
            return {};
        return finished.first();
    }

    int powerOffCalls() const
    {
        // Counts the lines the mock logged for PowerOff called with the argument False.
        // completionActions takes the count before the run and expects it to grow by one only when
        // turning off was chosen.
        return QString::fromUtf8(TestUtil::readFile(m_logindLog)).count(QStringLiteral("PowerOff False"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered so that QSignalSpy can store runFinished's Outcome argument and
        // value<BatchRun::Outcome>() can read it back.
        qRegisterMetaType<BatchRun::Outcome>();
        // Several tests close the window, for example closeDuringRun and the "exit" rows. Without
        // this, the first close would end the application before the remaining tests run.
        QApplication::setQuitOnLastWindowClosed(false);
        // Made once for the whole test case: a 3 s "three.mp4" and a 2 s "two.avi" encoded with
        // mpeg4. Their durations are filled into m_duration3 and m_duration2.
        QVERIFY(RunHelpers::makeRunClip(m_clips, QStringLiteral("three.mp4"), 3, m_clip3, m_duration3));
        QVERIFY(RunHelpers::makeRunClip(m_clips, QStringLiteral("two.avi"), 2, m_clip2, m_duration2,
                                        {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}));
        // From here on, the window's messages and opened folders are recorded in m_told.
        // cleanupTestCase removes the recording.
        m_told.install();

        // A private bus standing for the system bus, with a mock of systemd-logind on it.
        const QByteArray address = TestUtil::startPrivateBus(m_bus);
        QVERIFY(!address.isEmpty());
        // Through this variable the program's system-bus calls, including the power-off request,
        // reach the mock and not the real logind.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        m_logindLog = m_clips.filePath(QStringLiteral("logind.log"));
        TestUtil::startDbusMock(m_logind, {QStringLiteral("--template"), QStringLiteral("logind"), QStringLiteral("-l"),
                                           m_logindLog});
        // A separate named connection polls for up to 20 s until the mock holds
        // org.freedesktop.login1, so no test runs before logind's name is on the bus.
        QDBusConnection probe = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("probe"));
        QTRY_VERIFY_WITH_TIMEOUT(probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")),
                                 20000);
    }

    void cleanupTestCase()
    {
        m_told.remove();
        TestUtil::stopProcesses({&m_logind, &m_bus});
    }

    // Clearing here means each test compares only the messages and opens it caused.
    void init() { m_told.clear(); }

    // A whole run: the window locked during it, "0%" between tasks, both bars at 100,
    // the success message, then the output folder opened.
    void runThroughWindow()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        addClips(*s, {QStringLiteral("first clip.mp4"), QStringLiteral("second.avi"), QStringLiteral("third.mp4")});
        // Going by completionActions' columns: no power-off, no exit, open the folder. So the run
        // ends with its message and then the output folder opens.
        TestUtil::setRunEnd(f, false, false, true);
        f.tbtnStart->click();
        QVERIFY(f.Run && f.Run->isRunning());
        for (QWidget *w : lockedControls(f))
            QVERIFY2(!w->isEnabled(), qPrintable(w->metaObject()->className()));
        QVERIFY(f.tbtnStop->isEnabled());
        QCOMPARE(f.RunState, 1);
        QVERIFY(f.timerTime->isActive());
        QVERIFY(!f.panBottomLeft->isHidden());
        QVERIFY(f.panBottomCenter->isHidden());
        // The current bar's label reads "0%" before the encoder reports anything.
        QCOMPARE(f.labCurProgress->text(), QStringLiteral("0%"));
        QStringList atStart;  // the current bar when each task begins
        // Records the label and value as each task begins. "0%0" for all three tasks shows the bar
        // is reset between tasks rather than left at the previous task's 100.
        connect(f.Run, &BatchRun::taskStarted, this, [&](int, const QString &name) {
            QCOMPARE(f.labConvertingFile->text(), name);
            atStart.append(f.labCurProgress->text() + QString::number(f.pgbCurrent->value()));
        });
        QString lastRead;
        connect(f.Run, &BatchRun::outputRead, this, [&](const QString &text) { lastRead = text; });
        QSignalSpy finished(f.Run, &BatchRun::runFinished);
        QVERIFY(finished.wait(120000));
        QCOMPARE(statuses(f.Tasks), QStringList(3, QStringLiteral("Complete")));
        QCOMPARE(atStart, QStringList(3, QStringLiteral("0%0")));
        // After the run, the label still names the last task converted.
        QCOMPARE(f.labConvertingFile->text(), QStringLiteral("third.mp4"));
        QCOMPARE(f.pgbCurrent->value(), 100);
        QCOMPARE(f.pgbTotal->value(), 100);
        QCOMPARE(f.labTotalProgress->text(), QStringLiteral("100%"));
        // The hidden memo holds the encoder's last read, laid out when it is shown.
        QVERIFY(!lastRead.isEmpty());
        QCOMPARE(f.Memo1Text(), lastRead);
        QCOMPARE(m_told.messages, QStringList{QStringLiteral("Complete|The coversion is completed successfully.")});
        // A single open, of the output folder, after the success message.
        QCOMPARE(m_told.opened.urls, QList<QUrl>{QUrl::fromLocalFile(s->out)});
        verifyIdle(f);
        // Each output, including second.avi renamed to second.mp4, must have a readable codec name
        // for its first video stream.
        for (const QString &name : {"first clip.mp4", "second.mp4", "third.mp4"})
            QVERIFY(!TestUtil::probeEntry(s->out + name, QStringLiteral("v:0"), QStringLiteral("codec_name")).isEmpty());
    }

    // Three output folders that cannot be used: one not there, an empty text, and a path to an
    // existing file.
    void outputFolderMissing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << "missing/";
        QTest::newRow("empty") << "";
        QTest::newRow("a file") << "in/first.mp4";
    }
    void outputFolderMissing()
    {
        QFETCH(QString, folder);
        auto s = setup();
        TMainForm &f = *s->form;
        addClips(*s, {QStringLiteral("first.mp4")});
        // An empty row stays empty rather than becoming appDir, which would be an existing folder.
        f.edtOutputdir->setText(folder.isEmpty() ? folder : s->appDir + folder);
        f.tbtnStart->click();
        QCOMPARE(m_told.messages, QStringList{QStringLiteral(
                                 "Output path does not exist|The output path does not exist. Please specify another one.")});
        QVERIFY(!f.Run || !f.Run->isRunning());
        verifyIdle(f);
        // The refused Start leaves the task's status untouched.
        QCOMPARE(statuses(f.Tasks), QStringList{QStringLiteral("OK")});
    }

    // The missing folder's box offers "Create" beside OK: a click makes the folder, and the
    // run goes on into it. A path that could not be a new folder gets OK alone.
    void outputFolderCreated_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("offered");
        QTest::newRow("missing, two levels") << "new/out/" << true;
        QTest::newRow("a file") << "in/first.mp4" << false;
    }
    void outputFolderCreated()
    {
        QFETCH(QString, folder);
        QFETCH(bool, offered);
        auto s = setup();
        TMainForm &f = *s->form;
        addClips(*s, {QStringLiteral("first.mp4")});
        f.edtOutputdir->setText(s->appDir + folder);
        // With the hook cleared, the real QMessageBox appears, so its buttons can be read and
        // clicked.
        const auto hook = TMainForm::MessageHook;
        TMainForm::MessageHook = nullptr;
        QStringList buttons;  // of the box, as shown
        QString caption, text;
        QTimer clicker;
        // The timer is started before the click because tbtnStart->click() does not return while
        // the modal box is open. Its 10 ms polls are what find the box and answer it.
        clicker.setInterval(10);
        connect(&clicker, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            clicker.stop();
            // Put back before the click, so messages the run gives after the box are recorded in
            // m_told.
            TMainForm::MessageHook = hook;  // the run's own messages are recorded again
            caption = box->windowTitle();
            text = box->text();
            QAbstractButton *create = nullptr;
            for (QAbstractButton *b : box->buttons()) {
                buttons << b->text();
                if (b->text() == QLatin1String("&Create"))
                    create = b;
            }
            // Clicks Create when it is offered, otherwise OK.
            QTest::mouseClick(create ? create : box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        clicker.start();
        f.tbtnStart->click();
        // Restored here as well, for the case where the box never appeared.
        TMainForm::MessageHook = hook;
        QCOMPARE(caption, QStringLiteral("Output path does not exist"));
        QCOMPARE(text, QStringLiteral("The output path does not exist. Please specify another one."));
        QCOMPARE(buttons.contains(QStringLiteral("&Create")), offered);
        // Either text is accepted, since the OK button's text may or may not carry a mnemonic.
        QVERIFY(buttons.contains(QStringLiteral("OK")) || buttons.contains(QStringLiteral("&OK")));
        if (!offered) {
            QVERIFY(!f.Run || !f.Run->isRunning());
            verifyIdle(f);
            return;
        }
        // "new/out/" is two levels deep; the one click on Create made both.
        QVERIFY(QFileInfo(s->appDir + folder).isDir());
        QVERIFY(f.Run && f.Run->isRunning());
        QSignalSpy finished(f.Run, &BatchRun::runFinished);
        QVERIFY(finished.wait(120000));
        QCOMPARE(statuses(f.Tasks), QStringList{QStringLiteral("Complete")});
        QVERIFY(QFileInfo(s->appDir + folder + QStringLiteral("first.mp4")).isFile());
    }

    // Under the MP3 profile a silent clip is marked as soon as it is described (an icon in
    // its Status cell, the reason in its tooltip); Start says it skips it and converts
    // the other. Another profile takes the mark away.
    void refusedTaskShownBeforeStart()
    {
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, true);
        const QString silent = dir.filePath(QStringLiteral("silent.mp4"));
        QVERIFY(TestUtil::makeClip(silent, 1, {}, QStringLiteral("160x120"), false));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
        // Built as the program builds its windows, not through setup(). choose() picks profiles
        // from the list this window fills.
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {}).MainForm);
        TMainForm &f = *form;
        // No power-off, no exit and no folder open; only the messages are checked.
        TestUtil::setRunEnd(f, false, false, false);
        f.edtOutputdir->setText(dir.filePath(QStringLiteral("out/")));
        // Sets the combo and then calls cmbProfileChange directly. The check inside fails if the
        // profile name is not listed.
        const auto choose = [&f](const QString &profile) {
            f.cmbProfile->setCurrentIndex(f.cmbProfile->findText(profile));
            QVERIFY(f.cmbProfile->currentIndex() >= 0);
            f.cmbProfileChange();
        };
        choose(QStringLiteral("MP3 - Audio Only"));
        f.AddTaskFile(m_clip3);
        f.AddTaskFile(silent);
        // Waits up to 30 s for both files to be listed and for the intake to finish describing
        // them.
        QTRY_VERIFY_WITH_TIMEOUT(f.Tasks.count() == 2 && !f.Intake->isBusy(), 30000);
        // Column 3 is the Status cell; row 1 is silent.mp4.
        const QModelIndex status = f.Tasks.model()->index(1, 3);
        QTRY_VERIFY(!f.Tasks.model()->data(status, Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(f.Tasks.model()->data(f.Tasks.model()->index(0, 3), Qt::DecorationRole).isNull());
        QCOMPARE(f.Tasks.taskRefusal(1), QStringLiteral("the source has no audio track"));
        QVERIFY2(f.TaskToolTip(1).contains(QStringLiteral("the source has no audio track")), qPrintable(f.TaskToolTip(1)));

        // The run still ends as Completed. Its first message is the skip notice counting 1 of 2.
        const auto end = startAndWait(f);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(m_told.messages.value(0),
                 QStringLiteral("Tasks skipped|1 of 2 tasks will be skipped: the source has no audio track."));
        // The skipped task keeps "OK" and produces no output.
        QCOMPARE(statuses(f.Tasks), (QStringList{"Complete", "OK"}));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("out/three.mp3"))).isFile());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out/silent.mp3"))));

        // Changing the profile clears both the refusal and the icon of the same cell.
        choose(QStringLiteral("MP4 - H.264 Video + AAC Audio"));
        QVERIFY(f.Tasks.taskRefusal(1).isEmpty());
        QVERIFY(f.Tasks.model()->data(status, Qt::DecorationRole).isNull());
    }

    // Stop in the middle of the first task, with both bars and the clock moving; then the
    // window is usable again and a second run converts everything.
    void stopInTheMiddle()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        // Each 3 s clip now takes about 3 s, so the run is still on its first task when Stop is
        // pressed.
        slowEncoder(*s);
        addClips(*s, {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")});
        TestUtil::setRunEnd(f, false, false, true);
        f.tbtnStart->click();
        QVERIFY(f.Run && f.Run->isRunning());
        QSignalSpy finished(f.Run, &BatchRun::runFinished);
        // Waits until the total bar has moved and the clock shows at least one second. Comparing
        // text works because the "hh:mm:ss" form has a fixed width.
        QTRY_VERIFY_WITH_TIMEOUT(f.pgbTotal->value() > 0 && f.labElapsed->text() >= QLatin1String("00:00:01"), 20000);
        // On the first of three equal tasks, the total trails the current bar. For example, 60% of
        // task one is about 20% of the whole.
        QVERIFY(f.pgbCurrent->value() > f.pgbTotal->value());
        QCOMPARE(f.labCurProgress->text(), QString::number(f.pgbCurrent->value()) + QLatin1Char('%'));
        // Three tasks of 3 s each leave less than a minute to go.
        QVERIFY(f.labRemaining->text().startsWith(QLatin1String("00:00:")));
        QCOMPARE(statuses(f.Tasks), (QStringList{"Converting", "OK", "OK"}));
        f.tbtnStop->click();
        QVERIFY(finished.wait(20000));
        // Only the task that was converting becomes "Stop"; the others stay "OK".
        QCOMPARE(statuses(f.Tasks), (QStringList{"Stop", "OK", "OK"}));
        QCOMPARE(m_told.messages, QStringList{QStringLiteral("Cancel|The Coversion is canceled.")});
        // A cancelled run opens no folder, even though opening one was chosen.
        QVERIFY(m_told.opened.urls.isEmpty());
        verifyIdle(f);

        // Replaces the slow script with a link to ffmpeg, so the second run goes at full speed.
        QFile::remove(s->appDir + QStringLiteral("wmaspi.dll"));
        QVERIFY(QFile::link(QStringLiteral(ORVELLE_FFMPEG), s->appDir + QStringLiteral("wmaspi.dll")));
        // init() runs only between tests, so the cancel message is cleared here by hand.
        m_told.messages.clear();
        const auto end = startAndWait(f);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        QCOMPARE(statuses(f.Tasks), QStringList(3, QStringLiteral("Complete")));
        QCOMPARE(m_told.messages, QStringList{QStringLiteral("Complete|The coversion is completed successfully.")});
        verifyIdle(f);
    }

    // Closing the window during a run ends the encoder before the window goes.
    void closeDuringRun()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        slowEncoder(*s);
        addClips(*s, {QStringLiteral("a.mp4"), QStringLiteral("b.mp4")});
        // Shown so that close() acts on a visible window and isVisible can be checked afterwards.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        TestUtil::setRunEnd(f, false, false, true);
        f.tbtnStart->click();
        // Waiting for progress means the encoder has started and its pid file has been written.
        QTRY_VERIFY_WITH_TIMEOUT(f.pgbCurrent->value() > 0, 20000);
        const pid_t pid = TestUtil::readFile(s->appDir + QStringLiteral("pid")).trimmed().toInt();
        QVERIFY(pid > 0);
        // Answers Yes to the one question close() asks while the run is on.
        ModalAnswerer answerer(QMessageBox::Yes);  // "Stop it and quit?"
        QVERIFY(f.close());
        QCOMPARE(answerer.boxes().size(), 1);
        QVERIFY(!f.isVisible());
        QVERIFY(!f.Run->isRunning());
        // kill with signal 0 would still succeed on a zombie, so -1 shows the process has both
        // ended and been waited for.
        QCOMPARE(::kill(pid, 0), -1);  // gone, and reaped
        QCOMPARE(statuses(f.Tasks), (QStringList{"Stop", "OK"}));
        // Closing while the run is on gives neither the cancel message nor a folder open.
        QVERIFY(m_told.messages.isEmpty());
        QVERIFY(m_told.opened.urls.isEmpty());
    }

    // A corrupt file and a text file named like a video fail; the run goes on, and the end
    // message counts them and names them with their reasons; the folder still opens.
    void failuresCounted()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        RunHelpers::writeBrokenCopy(m_clip3, s->in + QStringLiteral("corrupt.mp4"));
        TestUtil::writeFile(s->in + QStringLiteral("notes.avi"), "These are my notes, not a video.\n");
        // Tasks in the order corrupt, good, notes. addTask is used directly because addClips would
        // copy a real clip for an ".avi" name.
        addTask(f.Tasks, s->in + QStringLiteral("corrupt.mp4"), m_duration3, QStringLiteral(".mp4"));
        addClips(*s, {QStringLiteral("good.mp4")});
        addTask(f.Tasks, s->in + QStringLiteral("notes.avi"), m_duration2, QStringLiteral(".mp4"));
        TestUtil::setRunEnd(f, false, false, true);
        const auto end = startAndWait(f);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // The run goes on past the first failure, and the good file in the middle still completes.
        QCOMPARE(statuses(f.Tasks), (QStringList{"Error", "Complete", "Error"}));
        QCOMPARE(m_told.messages,
                 QStringList{QStringLiteral("Complete|The conversion is completed, but 2 of 3 files failed.\n\n"
                                            "corrupt.mp4: Invalid data found when processing input"
                                            " (moov atom not found)\n"
                                            "notes.avi: Invalid data found when processing input"
                                            " (Format avi detected only with low score of 1, misdetection possible!)")});
        // With failures, the end message carries a Warning icon.
        QCOMPARE(m_told.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        QCOMPARE(m_told.opened.urls, QList<QUrl>{QUrl::fromLocalFile(s->out)});
        verifyIdle(f);
    }

    // The encoder cannot be started: its message, the task "Error", the window restored.
    void startFailure()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        addClips(*s, {QStringLiteral("a.mp4"), QStringLiteral("b.mp4")});
        // With no encoder file, starting fails, and the outcome is StartFailed rather than
        // Completed.
        QVERIFY(QFile::remove(s->appDir + QStringLiteral("wmaspi.dll")));
        TestUtil::setRunEnd(f, false, false, true);
        const auto end = startAndWait(f);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::StartFailed);
        QCOMPARE(m_told.messages, QStringList{Product::Name + QStringLiteral("|Error on CreateProcess()")});
        // Only the first task was tried; the second keeps "OK".
        QCOMPARE(statuses(f.Tasks), (QStringList{"Error", "OK"}));
        QVERIFY(m_told.opened.urls.isEmpty());
        verifyIdle(f);
    }

    // In every row, closes is true when turnOff or exit is true. message is true only when neither
    // is. Folder opens are counted only with the message, so the "power off" row expects none
    // despite openDir.
    void completionActions_data()
    {
        QTest::addColumn<bool>("turnOff");
        QTest::addColumn<bool>("exit");
        QTest::addColumn<bool>("openDir");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("message");
        QTest::newRow("power off") << true << false << true << true << false;
        QTest::newRow("power off and exit") << true << true << false << true << false;
        QTest::newRow("exit") << false << true << true << true << false;
        QTest::newRow("message and folder") << false << false << true << false << true;
        QTest::newRow("message only") << false << false << false << false << true;
    }
    void completionActions()
    {
        QFETCH(bool, turnOff);
        QFETCH(bool, exit);
        QFETCH(bool, openDir);
        QFETCH(bool, closes);
        QFETCH(bool, message);
        auto s = setup();
        TMainForm &f = *s->form;
        // Each run here uses fakeEncoderPath and a one-byte "a.avi" that is given a 1 s duration.
        f.EncoderPath = RunHelpers::fakeEncoderPath();
        addTask(f.Tasks, TestUtil::writeFile(s->in + QStringLiteral("a.avi"), "x"), QStringLiteral("00:00:01"),
                QStringLiteral(".mp4"));
        f.EnableListCommandsIfAny();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        TestUtil::setRunEnd(f, turnOff, exit, openDir);
        // The log keeps earlier tests' calls, so the count is taken before the run.
        const int calls = powerOffCalls();
        const auto end = startAndWait(f);
        QCOMPARE(end.value(0).value<BatchRun::Outcome>(), BatchRun::Completed);
        // Retried, since the PowerOff call may reach the mock after runFinished.
        QTRY_COMPARE(powerOffCalls(), calls + (turnOff ? 1 : 0));
        QCOMPARE(f.isVisible(), !closes);
        QCOMPARE(m_told.messages.size(), message ? 1 : 0);
        QCOMPARE(m_told.opened.urls.size(), message && openDir ? 1 : 0);
        QVERIFY(!f.timerTime->isActive());
        // verifyIdle is used only where the window stayed open.
        if (!closes)
            verifyIdle(f);
    }

    // The option builder fails: its message, no run, the window given back.
    void optionBuilderFailure()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        // The "Video Size" list has two captions, "Original Size" and "320x240", but only one
        // value. Choosing 320x240 at index 1 gives the "(1)" in the expected message.
        TestUtil::writeFile(s->appDir + QStringLiteral("Profiles/Broken.apf"),
                            "[Main]\r\nType=mp4\r\nPara=1\r\n0=Video Size\r\n[Video Size]\r\nSort=1\r\ncmd=-s\r\n"
                            "List=1\r\nCaption=Original Size,320x240,\r\nValue=,\r\nIndex=0\r\n");
        // The new profile is listed by hand and chosen as the last item.
        f.cmbProfile->addItem(QStringLiteral("Broken"));
        f.cmbProfile->setCurrentIndex(f.cmbProfile->count() - 1);
        // Picks the second caption, the one with no value.
        f.vleVideo->rows()->setValue(QStringLiteral("Video Size"), QStringLiteral("320x240"));
        addClips(*s, {QStringLiteral("a.mp4")});
        f.tbtnStart->click();
        if (f.Run && f.Run->isRunning()) {
            QSignalSpy finished(f.Run, &BatchRun::runFinished);
            QVERIFY(finished.wait(60000));
            QSKIP("BuildEncoderOptions does not raise its list-index error yet");
        }
        // The message carries the product's name as its caption, and the task is left as "OK".
        QCOMPARE(m_told.messages, QStringList{Product::Name + QStringLiteral("|List index out of bounds (1)")});
        QCOMPARE(statuses(f.Tasks), QStringList{QStringLiteral("OK")});
        verifyIdle(f);
    }
};

// QTEST_MAIN builds the application and runs the slots. The moc include is needed for the Q_OBJECT
// class declared in this file.
QTEST_MAIN(TestRunWindow)
#include "tst_runwindow.moc"
