// Adding files in the window while they are probed: Start during an add converts every
// file of it, the add shows how many files are still to come, Clear ends it and Remove
// does not, and the files that are not added are named with their reasons. Driven by
// clicks and keys, with an encoder whose probes are slow.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "runhelpers.h"
#include "settings/ui/settingform.h"
#include "tasks/taskintake.h"
#include "testutil.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/stat.h>

using RunHelpers::statuses;

namespace {
// The encoder: a probe describes its inputs one after another, a fifth of a second each
// (a batch as ffmpeg prints it); a conversion ("-y" first) writes its output at once.
const QByteArray SlowProbeEncoder = R"(#!/bin/sh
if [ "$1" = "-y" ]; then
  for last; do :; done
  echo converted > "$last"
  exit 0
fi
i=0
while [ $# -ge 2 ]; do
  sleep 0.2
  printf "Input #%d, avi, from '%s':\n  Duration: 00:00:01.00, start: 0.000000, bitrate: 1 kb/s\n  Stream #%d:0: Video: mpeg4, yuv420p, 64x48, 25 fps\n" $i "$2" $i >&2
  i=$((i + 1))
  shift 2
done
echo "At least one output file must be specified" >&2
exit 1
)";

constexpr int FileCount = 60;

// Chooses a folder in the next folder dialog that opens.
void chooseInNextDialog(const QString &folder)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, folder] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog) {
            dialog->setDirectory(folder);
            static_cast<QDialog *>(dialog)->accept();
        }
        if (dialog || ++*tries > 400) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(25);
}
}  // namespace

class TestIntakeWindow : public QObject
{
    Q_OBJECT

    QStringList m_messages;  // "caption|text"

    struct Setup
    {
        QTemporaryDir dir;
        QString appDir, in, out;
        QStringList files;
        std::unique_ptr<TMainForm> form;
    };

    // A program folder with the slow encoder, FileCount small files in in/, and the
    // window made with args as its command line (the token "IN" stands for every file).
    std::unique_ptr<Setup> setup(const QStringList &args)
    {
        auto s = std::make_unique<Setup>();
        s->appDir = TestUtil::makeAppDir(s->dir, true);
        s->in = s->appDir + QStringLiteral("in/");
        s->out = s->appDir + QStringLiteral("out/");
        QDir().mkpath(s->out);
        for (int i = 0; i < FileCount; ++i)
            s->files << TestUtil::writeFile(s->in + QStringLiteral("clip%1.avi").arg(i, 2, 10, QLatin1Char('0')), "x");
        QFile::remove(s->appDir + QStringLiteral("wmaspi.dll"));
        RunHelpers::writeScript(s->appDir + QStringLiteral("wmaspi.dll"), SlowProbeEncoder);
        QStringList given;
        for (const QString &a : args)
            given << (a == QLatin1String("IN") ? s->files : QStringList{a});
        s->form.reset(CreateWindows(s->appDir, given).MainForm);
        TMainForm &f = *s->form;
        f.show();
        f.edtOutputdir->setText(s->out);
        f.SettingForm->chkTurnoff->setChecked(false);
        f.SettingForm->chkExit->setChecked(false);
        f.SettingForm->chkOpenDir->setChecked(false);
        return s;
    }

    // Some files of the add are listed and more are still to come.
    static bool partlyListed(TMainForm &f)
    {
        // (The command line is taken once the window shows.)
        return QTest::qWaitFor([&] { return f.Intake->isBusy(); }, 10000)
               && QTest::qWaitFor([&] { return f.Tasks.count() > 0 || !f.Intake->isBusy(); }, 30000)
               && f.Intake->isBusy() && f.Tasks.count() < FileCount;
    }

    static QString addingText(TMainForm &f)
    {
        return f.labAdding->isVisible() ? f.labAdding->text() : QString();
    }

    void addFolderByClicks(Setup &s)
    {
        chooseInNextDialog(s.in);
        QTest::mouseClick(s.form->tbtnAddDir, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        TMainForm::MessageHook = [this](QMessageBox::Icon, const QString &caption, const QString &text) {
            m_messages.append(caption + QLatin1Char('|') + text);
        };
    }
    void cleanupTestCase() { TMainForm::MessageHook = nullptr; }
    void init() { m_messages.clear(); }

    // Start while the add is still probing: the run waits, showing so, until every file
    // is listed, and then converts all of them.
    void startDuringAddConvertsAll_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::newRow("command line") << true;
        QTest::newRow("Add Directory") << false;
    }
    void startDuringAddConvertsAll()
    {
        QFETCH(bool, fromCommandLine);
        auto s = setup(fromCommandLine ? QStringList{QStringLiteral("IN")} : QStringList());
        TMainForm &f = *s->form;
        if (!fromCommandLine)
            addFolderByClicks(*s);
        QVERIFY(partlyListed(f));
        QVERIFY(f.tbtnStart->isEnabled());
        // The list shows that it is not complete yet.
        const int pending = f.Intake->pendingCount();
        QCOMPARE(pending, FileCount - f.Tasks.count());
        QCOMPARE(addingText(f), QStringLiteral("Adding files: %1 left").arg(pending));

        QTest::mouseClick(f.tbtnStart, Qt::LeftButton);
        QVERIFY(f.Intake->isBusy());
        QVERIFY(f.panBottomLeft->isVisible());
        QVERIFY2(f.labConvertingFile->text().startsWith(QStringLiteral("waiting for the files being added: ")),
                 qPrintable(f.labConvertingFile->text()));
        QVERIFY(!f.tbtnStart->isEnabled() && !f.tbtnAddFile->isEnabled() && !f.tbtnClear->isEnabled());
        QVERIFY(f.tbtnStop->isEnabled());
        // The count goes down while the run waits.
        QTRY_VERIFY_WITH_TIMEOUT(addingText(f) != QStringLiteral("Adding files: %1 left").arg(pending), 20000);

        QTRY_VERIFY_WITH_TIMEOUT(f.Run && f.Run->taskCount() == FileCount && !f.Run->isRunning(), 60000);
        QCOMPARE(statuses(f.Tasks), QStringList(FileCount, QStringLiteral("Complete")));
        QCOMPARE(QDir(s->out).entryList(QDir::Files).size(), FileCount);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Complete|The coversion is completed successfully.")});
        QVERIFY(!f.labAdding->isVisible());
        QVERIFY(f.tbtnStart->isEnabled());
    }

    // Stop while the run waits for the add gives the run up; the add goes on to its end.
    void stopWhileWaitingKeepsTheAdd()
    {
        auto s = setup({QStringLiteral("IN")});
        TMainForm &f = *s->form;
        QVERIFY(partlyListed(f));
        QTest::mouseClick(f.tbtnStart, Qt::LeftButton);
        QVERIFY(f.tbtnStop->isEnabled());
        QTest::mouseClick(f.tbtnStop, Qt::LeftButton);
        QVERIFY(!f.panBottomLeft->isVisible());
        QVERIFY(f.tbtnAddFile->isEnabled() && f.tbtnStart->isEnabled() && f.ltvTask->isEnabled());
        QVERIFY(!f.tbtnStop->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!f.Intake->isBusy(), 30000);
        QTest::qWait(100);
        QCOMPARE(f.Tasks.count(), FileCount);
        QVERIFY(!f.Run || f.Run->taskCount() == 0);
        QVERIFY(QDir(s->out).entryList(QDir::Files).isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    // While the run waits for the add, the rows the add brings keep the list commands off
    // (a click on Clear does nothing); given up with Stop, they follow the list again: on
    // over rows, off over an empty list.
    void listCommandsOffWhileWaiting_data()
    {
        QTest::addColumn<bool>("emptied");  // the list is emptied before Stop
        QTest::newRow("rows arrive") << false;
        QTest::newRow("list emptied") << true;
    }
    void listCommandsOffWhileWaiting()
    {
        QFETCH(bool, emptied);
        auto s = setup({QStringLiteral("IN")});
        TMainForm &f = *s->form;
        // One probe at a time from the second batch on: more rows come after the Start while
        // the add still has files to describe (with two probes the last rows can come with
        // the add's end, which starts the run).
        f.Intake->maxProbes = 1;
        const QList<QToolButton *> commands{f.tbtnUp, f.tbtnDown, f.tbtnRemove, f.tbtnClear, f.tbtnStart};
        const auto enabled = [&commands] {
            QList<bool> out;
            for (QToolButton *b : commands)
                out << b->isEnabled();
            return out;
        };
        QVERIFY(partlyListed(f));
        QTest::mouseClick(f.tbtnStart, Qt::LeftButton);
        QVERIFY(f.RunAfterIntake);
        const int listed = f.Tasks.count();
        if (emptied) {
            f.Tasks.clear();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(f.Tasks.count() > listed, 20000);
            QCOMPARE(enabled(), QList<bool>(5, false));
            QTest::mouseClick(f.tbtnClear, Qt::LeftButton);
            QVERIFY(f.Tasks.count() > listed);
            QVERIFY(f.RunAfterIntake);
        }
        QCOMPARE(enabled(), QList<bool>(5, false));
        QTest::mouseClick(f.tbtnStop, Qt::LeftButton);
        QVERIFY(!f.RunAfterIntake);
        QCOMPARE(enabled(), QList<bool>(5, !emptied));
        QVERIFY(f.tbtnAddFile->isEnabled() && !f.tbtnStop->isEnabled());
    }

    // Remove (the Delete key) during an add leaves the add running: every other file
    // arrives. Clear (the toolbar button) ends it: no row arrives afterwards.
    void removeAndClearDuringAdd()
    {
        auto s = setup({});
        TMainForm &f = *s->form;
        addFolderByClicks(*s);
        QVERIFY(partlyListed(f));
        const QString removed = f.Tasks.cell(0, ColCaption);
        QTest::mouseClick(f.ltvTask->viewport(), Qt::LeftButton, {}, f.ltvTask->visualRect(f.Tasks.model()->index(0, 0)).center());
        QCOMPARE(f.Tasks.firstSelectedRow(), 0);
        QTest::keyClick(f.ltvTask, Qt::Key_Delete);
        QVERIFY(f.Intake->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!f.Intake->isBusy(), 30000);
        QCOMPARE(f.Tasks.count(), FileCount - 1);
        for (int r = 0; r < f.Tasks.count(); ++r)
            QVERIFY(f.Tasks.cell(r, ColCaption) != removed);

        QTest::mouseClick(f.tbtnClear, Qt::LeftButton);
        addFolderByClicks(*s);  // the same files again
        QVERIFY(partlyListed(f));
        QTest::mouseClick(f.tbtnClear, Qt::LeftButton);
        QCOMPARE(f.Tasks.count(), 0);
        QVERIFY(!f.Intake->isBusy());
        QVERIFY(!f.labAdding->isVisible());
        QTest::qWait(1500);  // longer than a probe batch takes
        QCOMPARE(f.Tasks.count(), 0);
        QVERIFY(!f.tbtnStart->isEnabled());
    }

    // The files a command line names that are not added are named, each with its reason:
    // the first ten, and how many more.
    void notAddedNamed()
    {
        QTemporaryDir dir;
        QStringList args;
        for (int i = 0; i < 11; ++i)
            args << TestUtil::writeFile(dir.filePath(QStringLiteral("notes%1.txt").arg(i, 2, 10, QLatin1Char('0'))), "x");
        const QString fifo = dir.filePath(QStringLiteral("pipe.avi"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        args.insert(1, fifo);
        args << dir.filePath(QStringLiteral("gone.avi"));  // a stale line: not worth a word
        auto s = setup(args);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        const QStringList lines = m_messages.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines[0], QStringLiteral("Files not added|12 files were not added:"));
        QCOMPARE(lines[1], args[0] + QStringLiteral(": unsupported type"));
        QCOMPARE(lines[2], fifo + QStringLiteral(": not a regular file"));
        QCOMPARE(lines[10], args[9] + QStringLiteral(": unsupported type"));
        QCOMPARE(lines[11], QStringLiteral("and 2 more"));
    }

    // A ".tmp" list that cannot be read (here a video a download left under that name) is
    // said in a box too: standard error is seldom seen from a desktop.
    void unreadableListSaid()
    {
        QTemporaryDir dir;
        const QString list = TestUtil::writeFile(dir.filePath(QStringLiteral("download.tmp")), QByteArray("\x1a\x45\xdf\xa3\0\0", 6));
        auto s = setup({list});
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        QCOMPARE(m_messages.first(), "Files not added|Cannot open file \"" + list
                                         + "\". It is not a list of paths (it holds binary data).");
        QCOMPARE(s->form->Tasks.count(), 0);
    }
};

QTEST_MAIN(TestIntakeWindow)
#include "tst_intakewindow.moc"
