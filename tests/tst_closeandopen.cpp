// The window's way out and what it opens: SIGTERM and SIGHUP during a run stop it as
// Stop does and close the window with the preferences saved, also while the question on
// closing is shown; opening the output folder or the help says so when the desktop has
// no program for it.
#include "app/ui/application.h"
#include "app/ui/closesignals.h"
#include "app/ui/mainform.h"
#include "modalanswerer.h"
#include "runhelpers.h"
#include "settings/ui/settingform.h"
#include "testutil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

using RunHelpers::statuses;

class TestCloseAndOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_clips;
    QString m_clip, m_duration;
    QStringList m_messages;  // "caption|text"

    using Setup = TestUtil::RunWindow;
    static std::unique_ptr<Setup> setup() { return TestUtil::makeRunWindow(); }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        m_clip = m_clips.filePath(QStringLiteral("four.mp4"));
        QVERIFY(TestUtil::makeClip(m_clip, 4));
        m_duration = RunHelpers::probeDurationText(m_clip);
    }

    void init()
    {
        m_messages.clear();
        TMainForm::MessageHook = [this](QMessageBox::Icon, const QString &caption, const QString &text) {
            m_messages.append(caption + QLatin1Char('|') + text);
        };
    }
    void cleanup() { TMainForm::MessageHook = nullptr; }

    // A signal during a run: the run stops as Stop stops it (no partial output is left),
    // the preferences are written and the window closes, with no question asked; a
    // signal while the question is shown closes it and the window.
    void signalDuringRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("whileAsking");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM while asking") << int(SIGTERM) << true;
    }
    void signalDuringRun()
    {
        QFETCH(int, signal);
        QFETCH(bool, whileAsking);
        auto s = setup();
        TMainForm &f = *s->form;
        QVERIFY(CloseSignals::closeOnSignal(&f, [&f] { f.CloseOnSignal(); }));
        // ffmpeg at the clip's own pace: the run lasts four seconds.
        QFile::remove(s->appDir + QStringLiteral("wmaspi.dll"));
        f.EncoderPath = RunHelpers::writeScript(s->appDir + QStringLiteral("wmaspi.dll"),
                                                "#!/bin/sh\nexec " ORVELLE_FFMPEG " -re \"$@\"\n");
        RunHelpers::addTask(f.Tasks, m_clip, m_duration, QStringLiteral(".mp4"));
        f.EnableListCommandsIfAny();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.edtOutputdir->setText(s->out);  // showing the window read the preferences
        QVERIFY(QFile::remove(f.Layout.preferencesPath()));
        f.tbtnStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.pgbCurrent->value() > 0, 20000);
        QVERIFY(!QDir(s->out).entryList(QDir::Files | QDir::Hidden).isEmpty());  // being written

        QList<QString> asked;
        QTimer watch;
        if (whileAsking) {
            // The user closes the window; while the question waits, the session ends.
            connect(&watch, &QTimer::timeout, this, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    watch.stop();
                    asked << box->text();
                    ::kill(::getpid(), signal);
                }
            });
            watch.start(20);
            QTimer::singleShot(0, &f, [&f] { f.close(); });
        } else {
            ::kill(::getpid(), signal);
        }
        // Another question (that should not come) would be answered No: the run would go on.
        std::unique_ptr<ModalAnswerer> answerer;
        if (!whileAsking)
            answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
        QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 20000);
        if (answerer)
            QVERIFY2(answerer->boxes().isEmpty(), qPrintable(answerer->texts()));
        QCOMPARE(asked, whileAsking ? QList<QString>{QStringLiteral("A conversion is running. Stop it and quit?")}
                                    : QList<QString>{});
        QVERIFY(!f.Run->isRunning());
        QCOMPARE(statuses(f.Tasks), QStringList{"Stop"});
        QCOMPARE(QDir(s->out).entryList(QDir::Files | QDir::Hidden), QStringList());
        const QByteArray prefs = TestUtil::readFile(f.Layout.preferencesPath());
        QVERIFY2(prefs.contains(s->out.toUtf8()), prefs.constData());
    }

    // With no program to open them, the output folder and the help say so and name the
    // path, instead of failing in silence.
    void openWithoutAProgram()
    {
        auto s = setup();
        TMainForm &f = *s->form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.edtOutputdir->setText(s->out);
        QTemporaryDir nothing;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(nothing.path()));  // no xdg-open to be found
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        QTest::mouseClick(f.bbtnOpen, Qt::LeftButton);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("the output folder:\n") + s->out + QLatin1Char('\n')),
                 qPrintable(m_messages[0]));
        QTest::mouseClick(f.tbtnHelp, Qt::LeftButton);
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages[1].contains(QStringLiteral("the help:\n") + f.Layout.manualPath() + QLatin1Char('\n')),
                 qPrintable(m_messages[1]));
    }
};

QTEST_MAIN(TestCloseAndOpen)
#include "tst_closeandopen.moc"
