// Start-up of the main window and its layout rules.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "conversion/ui/logform.h"
#include "profiles/profiles.h"
#include "profiles/ui/editorstack.h"
#include "profiles/ui/valuelisteditor.h"
#include "shell/startup.h"
#include "testutil.h"

#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <memory>

using TestUtil::writeFile;

// Each test builds its own program folder in a fresh QTemporaryDir, so preferences written by one
// test never reach the next; the window comes from CreateWindows and is checked straight after,
// often before it is shown.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainForm> create(const QString &appDir, const QStringList &args = {})
    {
        // The form is taken out of what CreateWindows returns and owned by the unique_ptr, so it
        // is deleted when the test's local goes out of scope; it is not shown here, and tests that
        // need real widget geometry call show() and wait for exposure themselves.
        return std::unique_ptr<TMainForm>(CreateWindows(appDir, args).MainForm);
    }

public Q_SLOTS:
    // Receives the window's requests to open a local file (Help), in place of the desktop.
    void openLocal(const QUrl &url) { m_opened << url; }

private:
    // Collects the URLs the window asks the desktop to open, via openLocal, so the Help key
    // reaches no real viewer during the test.
    QList<QUrl> m_opened;

private Q_SLOTS:
    // Each shortcut clicks its tool button anywhere in the window, only while the button
    // is enabled; the key shows in the button's tooltip.
    void shortcutsClickTheirButtons_data()
    {
        // Object name of the tool button under test, looked up in the table built in the test
        // function.
        QTest::addColumn<QString>("button");
        // Key and modifiers are stored as int so they fit QTest columns; they are cast back to
        // Qt::Key and Qt::KeyboardModifiers when sent.
        QTest::addColumn<int>("key");
        // Modifier flags as an int, combined with | where two are held (for example Ctrl+Shift).
        QTest::addColumn<int>("modifiers");
        // The exact tooltip text, which must carry the key in brackets after the button's caption.
        QTest::addColumn<QString>("tip");
        // An empty title means the key must open no dialog at all.
        QTest::addColumn<QString>("dialog");  // the title of the dialog it opens, if any
        QTest::newRow("Add Video Files") << "tbtnAddFile" << int(Qt::Key_O) << int(Qt::ControlModifier)
                                         << "Add Video Files (Ctrl+O)" << "Add Video Files";
        QTest::newRow("Add Directory") << "tbtnAddDir" << int(Qt::Key_O) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                       << "Add Directory (Ctrl+Shift+O)" << "Add a directory to the Task List";
        QTest::newRow("Start") << "tbtnStart" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "Start (Ctrl+Return)"
                               << "";
        QTest::newRow("Stop") << "tbtnStop" << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier)
                              << "Stop (Ctrl+Shift+Return)" << "";
        QTest::newRow("Pause") << "tbtnPause" << int(Qt::Key_P) << int(Qt::ControlModifier) << "Pause (Ctrl+P)" << "";
        QTest::newRow("Help") << "tbtnHelp" << int(Qt::Key_F1) << int(Qt::NoModifier) << "Help (F1)" << "";
    }
    // The same key is sent twice: once with the button enabled, where it must click exactly once,
    // and once with it disabled, where the click count must stay at one.
    void shortcutsClickTheirButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, tip);
        QFETCH(QString, dialog);
        QTemporaryDir dir;
        auto form = create(TestUtil::makeAppDir(dir, false));
        // The handler is named by slot, which is why openLocal sits under public Q_SLOTS; it is
        // removed again at the end of the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openLocal");
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // QFETCH yields only a name, so this table maps it to the form's button; an unknown name
        // gives null and fails the QVERIFY below.
        const QHash<QString, QToolButton *> buttons{{"tbtnAddFile", form->tbtnAddFile}, {"tbtnAddDir", form->tbtnAddDir},
                                                    {"tbtnStart", form->tbtnStart},     {"tbtnStop", form->tbtnStop},
                                                    {"tbtnPause", form->tbtnPause},     {"tbtnHelp", form->tbtnHelp}};
        QToolButton *b = buttons.value(button);
        QVERIFY(b);
        QCOMPARE(b->toolTip(), tip);
        QStringList dialogs;  // dialogs opened by the key, closed at once
        // A modal dialog opened by a shortcut runs its own event loop inside keyClick; this timer
        // fires within that loop every 10 ms, records the title and rejects the dialog so the test
        // can go on.
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialogs << d->windowTitle();
                d->reject();
            }
        });
        closer.start();
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        // Forced on, because with an empty task list Start and Stop are disabled (as the caption
        // test checks), and the shortcut must be tried on an enabled button first.
        b->setEnabled(true);
        // Pressed where the keyboard focus is: the output folder's edit box.
        form->edtOutputdir->setFocus();
        // Sent to the edit box, not the button, so the shortcut is shown to work wherever the
        // focus is in the window.
        QTest::keyClick(form->edtOutputdir, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(dialogs, dialog.isEmpty() ? QStringList() : QStringList{dialog});
        // Disabled now: the same key, this time from the task list, must not produce a second
        // click.
        b->setEnabled(false);
        form->ltvTask->setFocus();
        QTest::keyClick(form->ltvTask, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Gives any queued shortcut delivery time to happen before the count is checked to still
        // be 1.
        QTest::qWait(50);
        QCOMPARE(clicked.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // Ctrl+L shows the log of the selected task; the list menu shows the keys too.
    void showLogKeyAndMenu()
    {
        QTemporaryDir dir;
        auto form = create(TestUtil::makeAppDir(dir, false));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->mnuAddFiles->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(form->mnuAddDir->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
        QCOMPARE(form->mnuShowLog->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        QTest::keyClick(form->ltvTask, Qt::Key_L, Qt::ControlModifier);
        // With no row selected, Ctrl+L must leave the log window either not yet created or hidden.
        QVERIFY(!form->LogForm || !form->LogForm->isVisible());  // no task selected
        // A task row made by hand: appendRow returns the new row's index and WriteTaskRow with
        // ColAll fills all its columns from r.
        ltvItemData r;
        r.SourceFile = dir.filePath(QStringLiteral("a.mp4"));
        r.Status = QStringLiteral("OK");
        form->Tasks.WriteTaskRow(form->Tasks.appendRow(r.SourceFile), ColAll, r);
        form->Tasks.setSelected(0, true);
        form->ltvTask->setFocus();
        QTest::keyClick(form->ltvTask, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(form->LogForm && form->LogForm->isVisible());
    }

    void caption_data()
    {
        // The marker "-" means no preferences file is written at all; any other value is written
        // as Preferences.ini before the window is made.
        QTest::addColumn<QByteArray>("prefs");  // "-" = no file
        QTest::addColumn<QString>("caption");
        // A missing file and a file without a Version key both give the V3.0 caption; only an
        // explicit Version changes it.
        QTest::newRow("no file") << QByteArray("-") << QStringLiteral("Orvelle Video Converter V3.0");
        QTest::newRow("no version") << QByteArray("[Main]\r\nProfile=0\r\n") << QStringLiteral("Orvelle Video Converter V3.0");
        QTest::newRow("3.5") << QByteArray("[Main]\r\nVersion=3.5\r\n") << QStringLiteral("Orvelle Video Converter V3.5");
    }
    void caption()
    {
        QFETCH(QByteArray, prefs);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        if (prefs != "-")
            writeFile(appDir + "Preferences.ini", prefs);
        auto form = create(appDir);
        QCOMPARE(form->windowTitle(), caption);
        // makeAppDir returns the folder with a trailing separator, since file names are appended
        // to it directly; the output folder starts out as that same folder.
        QCOMPARE(form->AppDir, appDir);
        QCOMPARE(form->EncoderPath, appDir + "wmaspi.dll");
        QCOMPARE(form->edtOutputdir->text(), appDir);
        // Reading the version rewrites (here: creates) the preferences file.
        QVERIFY(QFileInfo::exists(appDir + "Preferences.ini"));
        // No task: the five list commands and Stop are disabled; the others enabled.
        for (QToolButton *b : {form->tbtnUp, form->tbtnDown, form->tbtnRemove, form->tbtnClear, form->tbtnStart,
                               form->tbtnStop})
            QVERIFY(!b->isEnabled());
        for (QToolButton *b : {form->tbtnAddFile, form->tbtnAddDir, form->tbtnSetting, form->tbtnAbout, form->tbtnHelp})
            QVERIFY(b->isEnabled());
        QVERIFY(form->panBottomLeft->isHidden());
        // Default widths of the first and last of the four task columns, as set before any resize
        // has shared out extra room.
        QCOMPARE(form->ltvTask->columnWidth(0), 260);
        QCOMPARE(form->ltvTask->columnWidth(3), 100);
    }

    void openFilter()
    {
        // The eight classic types keep their places first; every container a shipped
        // profile writes follows, then the camera, disc and broadcast types.
        const QStringList exts = DefaultInputExts().mid(0, 18);
        QCOMPARE(exts, (QStringList{".avi", ".mpg", ".mpeg", ".mp4", ".wmv", ".mov", ".vob", ".asf", ".mkv", ".webm",
                                    ".m4v", ".ogv", ".ogg", ".flv", ".3gp", ".ts", ".mts", ".m2ts"}));
        const QString mask = QStringLiteral("*.avi;*.mpg;*.mpeg;*.mp4;*.wmv;*.mov;*.vob;*.asf;*.mkv;*.webm;*.m4v;*.ogv;"
                                            "*.ogg;*.flv;*.3gp;*.ts;*.mts;*.m2ts;");
        // The folder mask is every extension as "*.ext;", in the same order, with a semicolon
        // after the last one too.
        QCOMPARE(BuildFolderMask(exts), mask);
        // The open filter is a single string of description|pattern pairs joined by "|": the
        // combined entry first, one entry per type, then All Files.
        QCOMPARE(BuildOpenFilter(exts),
                 "All Support Files(" + mask + ")|" + mask
                     + "|AVI Files (*.avi)|*.avi|MPG Files (*.mpg)|*.mpg|MPEG Files (*.mpeg)|*.mpeg"
                       "|MP4 Files (*.mp4)|*.mp4|WMV Files (*.wmv)|*.wmv|MOV Files (*.mov)|*.mov"
                       "|VOB Files (*.vob)|*.vob|ASF Files (*.asf)|*.asf|MKV Files (*.mkv)|*.mkv"
                       "|WEBM Files (*.webm)|*.webm|M4V Files (*.m4v)|*.m4v|OGV Files (*.ogv)|*.ogv"
                       "|OGG Files (*.ogg)|*.ogg|FLV Files (*.flv)|*.flv|3GP Files (*.3gp)|*.3gp"
                       "|TS Files (*.ts)|*.ts|MTS Files (*.mts)|*.mts|M2TS Files (*.m2ts)|*.m2ts"
                       "|All Files (*.*)|*.*");
        // Qt name filters are 18 per-type entries plus the combined entry and All Files, hence 20;
        // the patterns move into brackets separated by spaces, and "*.*" becomes "*" so files
        // without a dot still match.
        const QStringList qt = OpenFilterToNameFilters(BuildOpenFilter(exts));
        QCOMPARE(qt.size(), 20);
        QCOMPARE(qt.first(), "All Support Files(" + mask
                                 + ") (*.avi *.mpg *.mpeg *.mp4 *.wmv *.mov *.vob *.asf *.mkv *.webm *.m4v *.ogv *.ogg"
                                   " *.flv *.3gp *.ts *.mts *.m2ts)");
        QCOMPARE(qt.last(), QStringLiteral("All Files (*.*) (*)"));
    }

    void profileCatalogue()
    {
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, false);
        writeFile(appDir + "Profiles/b.apf", "[Main]\r\n");
        writeFile(appDir + "Profiles/X.APF", "[Main]\r\n");
        writeFile(appDir + "Profiles/a.b.apf", "[Main]\r\n");
        writeFile(appDir + "Profiles/notes.txt", "");
        QDir().mkpath(appDir + "Profiles/y.apf");
        // The extension is matched without regard to case (X.APF), plain files only (the folder
        // y.apf and notes.txt are left out), and the result is sorted without regard to case: a.b,
        // b, X.
        QCOMPARE(ListFilesByExt(appDir + "Profiles/", ".apf"),
                 (QStringList{QStringLiteral("a.b.apf"), QStringLiteral("b.apf"), QStringLiteral("X.APF")}));
        QVERIFY(ListFilesByExt(appDir + "NoSuchFolder/", ".apf").isEmpty());
        auto form = create(appDir);
        QCOMPARE(form->cmbProfile->count(), 3);
        // The combo shows names with only the final ".apf" cut off, so "a.b.apf" becomes "a.b".
        QCOMPARE(form->cmbProfile->itemText(0), QStringLiteral("a.b"));
        QCOMPARE(form->cmbProfile->itemText(2), QStringLiteral("X"));
        // No profile is preselected, so no output extension is known yet.
        QCOMPARE(form->cmbProfile->currentIndex(), -1);
        QVERIFY(form->OutputExt.isEmpty());
    }

    void commandLineList()
    {
        QTemporaryDir dir;
        // A first argument ending in .TMP, in any case, is read as a list of paths and later
        // arguments are ignored; CRLF, a lone CR and a lone LF each end a line, so "c\n\r\nd"
        // yields "c", an empty line, then "d".
        const QString list = writeFile(dir.filePath("list.TMP"), "a\r\nb\rc\n\r\nd");
        QCOMPARE(CommandLinePaths({list, QStringLiteral("ignored")}),
                 (QStringList{"a", "b", "c", "", "d"}));
        QCOMPARE(CommandLinePaths({"x.avi", "y"}), (QStringList{"x.avi", "y"}));
        QCOMPARE(CommandLinePaths({}), QStringList());
        QString error;
        QVERIFY(CommandLinePaths({dir.filePath("missing.tmp")}, &error).isEmpty());
        QVERIFY(error.contains("missing.tmp"));
        // A video saved under ".tmp" by a download is no list: no path is read from it.
        const QByteArray video = QByteArrayLiteral("\x1a\x45\xdf\xa3\x01\0\0\0\0\0\0\x1f\x42\x86\x81\x01\nB\x82\x88matroska");
        // Repeated 1000 times so the binary content fills far more than a short header would.
        const QString download = writeFile(dir.filePath("download.tmp"), video.repeated(1000));
        error.clear();
        QVERIFY(CommandLinePaths({download}, &error).isEmpty());
        QCOMPARE(error, "Cannot open file \"" + download + "\". It is not a list of paths (it holds binary data).");
        // A list that cannot be read does not stop start-up.
        const QString appDir = TestUtil::makeAppDir(dir, false);
        auto form = create(appDir, {dir.filePath("missing.tmp")});
        // Start-up goes on past the unreadable list: the default width of column 1 is 90 and the
        // progress panel stays hidden.
        QCOMPARE(form->ltvTask->columnWidth(1), 90);
        QVERIFY(form->panBottomLeft->isHidden());
    }

    void resizeArithmetic()
    {
        QTemporaryDir dir;
        auto form = create(TestUtil::makeAppDir(dir, false));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // With the main area 580 wide the bottom row is laid out as designed.
        form->panProfile->setFixedWidth(form->centralWidget()->width() - 590);
        QTRY_COMPARE(form->panMain->width(), 580);
        QCOMPARE(form->cmbProfile->width(), 407);
        QCOMPARE(form->edtOutputdir->width(), 322);
        // The bars end 8 pixels before the percentages, which stand at 553 (W - 27), or
        // further in when this font needs more room for "100%".
        QVERIFY(form->labCurProgress->x() <= 553);
        QCOMPARE(form->labTotalProgress->x(), form->labCurProgress->x());
        // Each bar's width is its label's x minus 123, so with the labels at 553 the bars are 430
        // wide.
        QCOMPARE(form->pgbCurrent->width(), form->labCurProgress->x() - 123);
        QCOMPARE(form->pgbTotal->width(), form->labTotalProgress->x() - 123);
        // At a main-area width of 580 these buttons stand 90 and 175 pixels in from its right
        // edge.
        QCOMPARE(form->bbtnOpen->x(), 490);
        QCOMPARE(form->bbtnBrowser->x(), 405);

        const auto widths = [&] {
            QList<int> w;
            for (int c = 0; c < 4; ++c)
                w << form->ltvTask->columnWidth(c);
            return w;
        };
        // The list 100 pixels wider (the pane 100 narrower): the columns grow by 49, 17, 15 and 19.
        QList<int> before = widths();
        form->panProfile->setFixedWidth(form->panProfile->width() - 100);
        QTRY_COMPARE(widths(), (QList<int>{before[0] + 49, before[1] + 17, before[2] + 15, before[3] + 19}));
        // +7 pixels: 3, 1, 1, 1 (halves and fractions rounded).
        before = widths();
        form->panProfile->setFixedWidth(form->panProfile->width() - 7);
        QTRY_COMPARE(widths(), (QList<int>{before[0] + 3, before[1] + 1, before[2] + 1, before[3] + 1}));
        // A window 100 pixels wider: the profile pane takes 30 of them, the list 70, which
        // its columns share out.
        const int pane0 = form->panProfile->width(), list0 = form->ltvTask->width();
        before = widths();
        form->resize(form->width() + 100, form->height());
        QTRY_COMPARE(form->ltvTask->width(), list0 + 70);
        QCOMPARE(form->panProfile->width(), pane0 + 30);
        const QList<int> after = widths();
        const int grown = after[0] + after[1] + after[2] + after[3] - before[0] - before[1] - before[2] - before[3];
        // A tolerance of two pixels allows for each column's share being rounded separately.
        QVERIFY2(std::abs(grown - 70) <= 2, qPrintable(QString::number(grown)));  // up to rounding

        // Dragging the splitter bar 30 pixels to the left from its middle widens the pane by 30.
        const int pane = form->panProfile->width();
        // The x is in splitter-bar coordinates and the bar's middle is at 5, so 5 - 30 means a
        // drag of 30 pixels to the left.
        form->panSplitterMouseMove(5 - 30, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(form->panProfile->width(), pane + 30);
        // A move with no button held and a move to x 0 are both ignored and leave the pane
        // unchanged.
        form->panSplitterMouseMove(5 - 30, Qt::NoButton, Qt::NoModifier);  // no button: nothing
        form->panSplitterMouseMove(0, Qt::LeftButton, Qt::NoModifier);      // X = 0: nothing
        QCOMPARE(form->panProfile->width(), pane + 30);
        // Dragging far to the right keeps the pane inside the window.
        form->panSplitterMouseMove(5000, Qt::LeftButton, Qt::NoModifier);
        QVERIFY(form->panProfile->width() >= 20);
        form->panSplitterMouseMove(-5000, Qt::LeftButton, Qt::NoModifier);
        QVERIFY(form->panProfile->width() <= form->centralWidget()->width());
    }

    void foldHeights()
    {
        QTemporaryDir dir;
        auto form = create(TestUtil::makeAppDir(dir, false));
        // Starting heights of the four folding editors, checked without showing the window.
        QCOMPARE(form->vleOutput->height(), 54);
        QCOMPARE(form->vleVideo->height(), 108);
        QCOMPARE(form->vleAudio->height(), 108);
        QCOMPARE(form->vleAdvanced->height(), 36);
        QCOMPARE(form->btnOutput->text(), QStringLiteral("-"));
        form->btnOutput->click();
        // Folded, an editor is 1 pixel high and its button shows "+"; unfolded again it is one
        // pixel taller than at start (54 becomes 55).
        QCOMPARE(form->vleOutput->height(), 1);
        QCOMPARE(form->btnOutput->text(), QStringLiteral("+"));
        form->btnOutput->click();
        QCOMPARE(form->vleOutput->height(), 55);
        // A double-click on a header folds like its button.
        QTest::mouseDClick(form->panVideo, Qt::LeftButton, Qt::NoModifier, QPoint(60, 9));
        QCOMPARE(form->vleVideo->height(), 1);
        form->btnVideo->click();
        QCOMPARE(form->vleVideo->height(), 109);
        // A fold followed by an unfold leaves the advanced editor at 37, one pixel above its
        // starting 36, as with Output.
        form->btnAdvanced->click();
        form->btnAdvanced->click();
        QCOMPARE(form->vleAdvanced->height(), 37);
    }
};

// Creates the QApplication that the widgets need and runs each private slot in turn, with its data
// rows where it has them.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
