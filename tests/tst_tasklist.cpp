// The task list of the main window: adding by dialog, folder, drop and command line,
// removing, clearing, moving, its keys and its popup menu.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "profiles/ui/valuelisteditor.h"
#include "shell/ui/aboutform.h"
#include "shell/startup.h"
#include "tasks/taskintake.h"
#include "tasks/taskops.h"
#include "testutil.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <QProcess>
#include <functional>
#include <memory>
#include <unistd.h>

using TestUtil::writeFile;

namespace {
const QString SizeOf160 = QStringLiteral(" 160x120 [SAR 1:1 DAR 4:3]");

// Runs action on the next modal dialog once it shows (polling, so it also works for
// dialogs opened from static functions).
void onNextDialog(std::function<void(QFileDialog *)> action)
{
    // The timer has no parent and outlives this function; every branch that stops it also calls
    // deleteLater, so it is freed either when a file dialog turns up or when polling gives up.
    auto *timer = new QTimer;
    // The count lives behind a shared_ptr because the lambda is not mutable and captures by value;
    // the pointer copy is fixed, but the count it points to still grows from one timeout to the
    // next.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        // Only a QFileDialog ends the polling; any other modal widget, or none, just costs one
        // try.
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            // The timer is stopped before the action runs, so the action can accept or reject the
            // dialog without this timer ever firing on it again.
            action(dialog);
        } else if (++*tries > 200) {
            // After 200 tries at 25 ms, about five seconds, polling stops without a failure; the
            // test then sees whatever the action would have set, such as empty filters.
            timer->stop();
            timer->deleteLater();
        }
    });
    // The timer is started before the caller opens the dialog; it can only fire from a running
    // event loop, which the dialog's own modal loop supplies.
    timer->start(25);
}

// Full caption of each row, in list order.
QStringList captions(const TaskList &list)
{
    QStringList out;
    for (int r = 0; r < list.count(); ++r)
        out << list.cell(r, ColCaption);
    return out;
}

// Only the file-name part of each caption, so expectations do not depend on the temporary root;
// for example, /tmp/x/v/Clip.One.avi gives Clip.One.avi.
QStringList names(const TaskList &list)
{
    QStringList out;
    for (const QString &c : captions(list))
        out << QFileInfo(c).fileName();
    return out;
}

// Waits until the files handed to the window have become rows (probes run beside it).
void settle(TMainForm &f)
{
    // The short wait lets queued events run before isBusy is first read, so an add that has not
    // started yet is not taken for one that has finished.
    QTest::qWait(20);
    // Up to 60 seconds. On failure QVERIFY returns only from this helper, but the failure is still
    // recorded against the running test.
    QVERIFY(QTest::qWaitFor([&] { return !f.Intake->isBusy(); }, 60000));
}

bool listCommandsEnabled(TMainForm &f)
{
    // The Up button's state is the reference; if the other list buttons differ, there is only a
    // warning, and the result is still Up's state.
    const bool on = f.tbtnUp->isEnabled();
    for (QToolButton *b : {f.tbtnDown, f.tbtnRemove, f.tbtnClear, f.tbtnStart})
        if (b->isEnabled() != on)
            qWarning("list commands differ");
    return on;
}
}  // namespace

// Each test slot builds its own window through create, so no window state carries over between
// tests; m_dir holds the source clip and its copies.
class TestTaskList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;  // a 1-second 160x120 clip

    std::unique_ptr<TMainForm> create(const QStringList &args = {})
    {
        // The window is owned by the returned pointer and deleted when it goes out of scope; args
        // are passed on to CreateWindows as the command line, which commandLine depends on.
        return std::unique_ptr<TMainForm>(CreateWindows(TestUtil::makeAppDir(m_app, false), args).MainForm);
    }
    QTemporaryDir m_app;

    // A copy of the clip at path (folders made as needed).
    QString clipAt(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        // QFile::copy does not overwrite an existing file, so the old copy is removed first; a
        // data row that reuses a path then still gets a fresh clip.
        QFile::remove(path);
        // A failed copy only warns; the path is returned anyway, so the later comparisons are
        // where the failure shows.
        if (!QFile::copy(m_clip, path))
            qWarning("cannot copy the clip to %s", qPrintable(path));
        return path;
    }

    // Rows A, B, C..., every cell of a row starting with its letter.
    static void fillRows(TaskList &list, const QString &letters)
    {
        list.clear();
        for (const QChar c : letters) {
            // Codes 0 to 9 get the letter plus the code, so row B holds B0 to B9; a row is whole
            // only if every cell still carries its own letter.
            const int row = list.appendRow(QString(c));
            for (int code = 0; code <= 9; ++code)
                list.setCell(row, code, QString(c) + QString::number(code));
        }
    }
    static QString rowsText(const TaskList &list)
    {
        QString out;
        for (int r = 0; r < list.count(); ++r) {
            const QString letter = list.cell(r, ColCaption);
            for (int code = 0; code <= 9; ++code)
                if (list.cell(r, code) != letter + QString::number(code))
                    return QStringLiteral("row %1 mixed").arg(r);
            // After B moves up in A, B, C, this builds BAC.
            out += letter;
        }
        return out;
    }
    static QString selectionText(const TaskList &list)
    {
        QString out;
        // Letters come in the order selectedRows gives them, which the moves data relies on, for
        // example BC.
        for (int r : list.selectedRows())
            out += list.cell(r, ColCaption);
        return out;
    }
    static void selectLetters(TaskList &list, const QString &letters)
    {
        // Any earlier selection is cleared first; an empty letters string leaves nothing selected.
        list.selection()->clearSelection();
        for (int r = 0; r < list.count(); ++r)
            if (letters.contains(list.cell(r, ColCaption)))
                list.setSelected(r, true);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid() && m_app.isValid());
        m_clip = m_dir.filePath("source.mp4");
        // Every later test copies this one-second 160x120 clip, which is why 00:00:01.00 and
        // SizeOf160 are expected throughout.
        QVERIFY(TestUtil::makeClip(m_clip, 1, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "160x120", false));
    }

    // A new task's record, and the exact duplicate test.
    void addFile()
    {
        auto form = create();
        // Set before the add, so the new row's NewExt comes from it.
        form->OutputExt = QStringLiteral(".mkv");
        const QString path = clipAt(m_dir.filePath("v/Clip.One.avi"));
        form->AddTaskFile(path);
        settle(*form);
        ltvItemData r;
        form->Tasks.ReadTaskRow(0, ColAll, r);
        QCOMPARE(r.SourceFile, path);
        QCOMPARE(r.Duration, QStringLiteral("00:00:01.00"));
        QCOMPARE(r.FrameSize, SizeOf160);
        QCOMPARE(r.Status, QStringLiteral("OK"));
        // Only the last extension is removed from Clip.One.avi, which leaves Clip.One.
        QCOMPARE(r.NewName, QStringLiteral("Clip.One"));
        QCOMPARE(r.NewExt, QStringLiteral(".mkv"));
        // A new task covers the whole clip: both start fields are zero, and the three end fields
        // below all equal the duration.
        QCOMPARE(r.FullStart, QStringLiteral("00:00:00.0"));
        QCOMPARE(r.StartTime, QStringLiteral("00:00:00.0"));
        for (const QString &t : {r.FullEnd, r.ClipLength, r.EndTime})
            QCOMPARE(t, r.Duration);
        QCOMPARE(r.EndSecs, 1.0);

        // The same path a second time must not add a second row.
        form->AddTaskFile(path);
        settle(*form);
        QCOMPARE(form->Tasks.count(), 1);
        form->AddTaskFile(m_dir.filePath("v/CLIP.ONE.AVI"));  // another letter case: another task
        form->AddTaskFile(m_dir.filePath("v/clip.one.avi"));
        // This repeat may arrive while the earlier CLIP.ONE.AVI is still being probed, so the
        // duplicate check must also cover adds still pending; the expected list holds it only
        // once.
        form->AddTaskFile(m_dir.filePath("v/CLIP.ONE.AVI"));  // while the first is still probed
        settle(*form);
        // Rows keep the order in which the files were handed over.
        QCOMPARE(names(form->Tasks), (QStringList{"Clip.One.avi", "CLIP.ONE.AVI", "clip.one.avi"}));
    }

    // The open dialog: its filter, the f2..fn, f1 order, the one-row auto-select.
    void addFileDialog_data()
    {
        QTest::addColumn<QStringList>("before");  // tasks already listed
        QTest::addColumn<QStringList>("chosen");  // empty: cancel
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("selected");  // row 0 selected and shown
        // Chosen one, two, three are listed as two, three, one, with the first choice moved to the
        // end; with three rows nothing is auto-selected.
        QTest::newRow("three") << QStringList() << QStringList{"one.avi", "two.avi", "three.avi"}
                               << QStringList{"two.avi", "three.avi", "one.avi"} << false;
        QTest::newRow("one into an empty list") << QStringList() << QStringList{"one.avi"} << QStringList{"one.avi"}
                                                << true;
        // A duplicate choice adds nothing, but the single row still ends up selected.
        QTest::newRow("one already listed") << QStringList{"one.avi"} << QStringList{"one.avi"}
                                            << QStringList{"one.avi"} << true;
        QTest::newRow("one beside another") << QStringList{"two.avi"} << QStringList{"one.avi"}
                                            << QStringList{"two.avi", "one.avi"} << false;
        QTest::newRow("cancel") << QStringList() << QStringList() << QStringList() << false;
        // Even a cancelled dialog leaves a lone existing row selected.
        QTest::newRow("cancel beside one") << QStringList{"one.avi"} << QStringList() << QStringList{"one.avi"} << true;
    }
    void addFileDialog()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, rows);
        QFETCH(bool, selected);
        const QString dir = m_dir.filePath("dialog");
        for (const char *n : {"one.avi", "two.avi", "three.avi"})
            clipAt(dir + "/" + n);
        auto form = create();
        form->OutputExt = QStringLiteral(".mp4");
        // Shown so the modal dialog has a parent on screen and the focus check at the end is
        // meaningful.
        form->show();
        for (const QString &n : before)
            form->AddTaskFile(dir + "/" + n);
        settle(*form);
        QStringList filters;
        QString selectedFilter;
        onNextDialog([&](QFileDialog *d) {
            filters = d->nameFilters();
            selectedFilter = d->selectedNameFilter();
            if (chosen.isEmpty()) {
                static_cast<QDialog *>(d)->reject();
                return;
            }
            // The names are typed quoted and space-separated into the dialog's file-name field,
            // for example "one.avi" "two.avi", which is how one entry picks several files.
            d->setDirectory(dir);
            QStringList quoted;
            for (const QString &n : chosen)
                quoted << '"' + n + '"';
            d->findChild<QLineEdit *>("fileNameEdit")->setText(quoted.join(' '));
            static_cast<QDialog *>(d)->accept();
        });
        form->tbtnAddFileClick();
        settle(*form);
        // The dialog's filters must be exactly OpenFilter converted, with the first one
        // preselected.
        QCOMPARE(filters, OpenFilterToNameFilters(form->OpenFilter));
        QCOMPARE(selectedFilter, filters.value(0));
        QCOMPARE(names(form->Tasks), rows);
        QCOMPARE(form->Tasks.isSelected(0), selected);
        // The editor shows a task only when row 0 ends up selected; its New Filename is the base
        // name plus OutputExt, so one.avi with .mp4 gives one.mp4.
        QCOMPARE(form->vleOutput->value("New Filename"), selected ? QStringLiteral("one.mp4") : QString());
        if (selected)
            QCOMPARE(form->vleOutput->value("End Time"), QStringLiteral("00:00:01.00"));
        QCOMPARE(listCommandsEnabled(*form), !rows.isEmpty());
        QCOMPARE(form->focusWidget(), form->ltvTask);
        // DialogAddOrder is also checked directly: the first name moves to the end, and the rest
        // keep their order.
        QCOMPARE(DialogAddOrder({"f1", "f2", "f3"}), (QStringList{"f2", "f3", "f1"}));
    }

    // A folder: regular, non-hidden files directly inside, mask without case, sorted without case.
    void addFolder_data()
    {
        QTest::addColumn<QString>("folder");  // below the fixture root
        QTest::addColumn<QStringList>("rows");
        // Excluded are the hidden .b.avi, sub/c.avi in a subfolder, notes.txt, the folder.avi
        // directory and the dangling link; the rest sort without case as a, clip, e, f, Zed.
        QTest::newRow("fixture") << "clips" << QStringList{"a.mpg", "clip.AVI", "e.M2TS", "f.webm", "Zed.Mov"};
        QTest::newRow("missing folder") << "nothing" << QStringList();
        QTest::newRow("unreadable folder") << "locked" << QStringList();
    }
    void addFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, rows);
        QTemporaryDir fixture;
        const QString root = fixture.path() + "/";
        for (const char *n : {"clips/clip.AVI", "clips/a.mpg", "clips/Zed.Mov", "clips/e.M2TS", "clips/f.webm",
                              "clips/.b.avi", "clips/sub/c.avi", "locked/d.avi"})
            clipAt(root + n);
        writeFile(root + "clips/notes.txt", "x");
        QDir().mkpath(root + "clips/folder.avi");
        // Makes dangling.avi a link to missing.avi, which never exists.
        QVERIFY(QFile::link(root + "clips/missing.avi", root + "clips/dangling.avi"));
        if (folder == "locked") {
            // Root ignores permission bits, so the unreadable case cannot be built.
            if (geteuid() == 0)
                QSKIP("permissions do not bind root");
            // Owner write only, with no read or execute, so the folder cannot be listed.
            QFile(root + "locked").setPermissions(QFileDevice::WriteOwner);
        }
        auto form = create();
        QString title;
        onNextDialog([&](QFileDialog *d) {
            title = d->windowTitle();
            d->setDirectory(root + folder);
            static_cast<QDialog *>(d)->accept();
        });
        // The dialog is used only for an existing, readable folder; the others are passed straight
        // to AddTaskFolder, since the dialog cannot be pointed there.
        if (QFileInfo(root + folder).isDir() && folder != "locked") {
            form->tbtnAddDirClick();
            QCOMPARE(title, QStringLiteral("Add a directory to the Task List"));
        } else {
            form->AddTaskFolder(root + folder);
        }
        settle(*form);
        // Permissions are restored before any comparison, because a failing QCOMPARE returns at
        // once and QTemporaryDir must still be able to delete the folder.
        QFile(root + "locked").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(names(form->Tasks), rows);
        if (!rows.isEmpty()) {
            // The caption holds the full path, not just the name.
            QCOMPARE(form->Tasks.cell(0, ColCaption), root + folder + "/" + rows.first());
            QCOMPARE(form->Tasks.cell(0, 1), SizeOf160);
        }
        QCOMPARE(listCommandsEnabled(*form), !rows.isEmpty());
    }

    // Move Up / Move Down swap whole rows and carry the selection; the output editor then
    // shows the current task (the first selected one), not the one it showed before.
    void moves_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("after");  // the selected rows afterwards
        // In A B up, A is already at the top and stays while B swaps above it, giving BAC with
        // only B still selected; in A C down, C stays at the bottom while A swaps below B, giving
        // BAC with both still selected.
        QTest::newRow("A B up") << "AB" << true << "BAC" << "B";
        QTest::newRow("B C up") << "BC" << true << "BCA" << "BC";
        QTest::newRow("C up") << "C" << true << "ACB" << "C";
        QTest::newRow("A up") << "A" << true << "ABC" << "A";
        QTest::newRow("none up") << "" << true << "ABC" << "";
        QTest::newRow("C down") << "C" << false << "ABC" << "C";
        QTest::newRow("A B down") << "AB" << false << "CAB" << "AB";
        QTest::newRow("A C down") << "AC" << false << "BAC" << "AC";
        QTest::newRow("none down") << "" << false << "ABC" << "";
    }
    void moves()
    {
        QFETCH(QString, selected);
        QFETCH(bool, up);
        QFETCH(QString, rows);
        QFETCH(QString, after);
        auto form = create();
        fillRows(form->Tasks, "ABC");
        selectLetters(form->Tasks, selected);
        // The editor is given a value first, so the test shows the move replaces what was shown.
        form->SetEditorValue(0, "New Filename", "shown.mp4");
        up ? form->tbtnUpClick() : form->tbtnDownClick();
        QCOMPARE(rowsText(form->Tasks), rows);
        QCOMPARE(selectionText(form->Tasks), after);
        const int current = form->Tasks.firstSelectedRow();
        QCOMPARE(form->vleOutput->value("New Filename"),
                 current < 0 ? QString() : form->Tasks.cell(current, 3) + form->OutputExt);
    }

    // Delete and Backspace in the list, and the Remove and Clear buttons behind them.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("rows");
        QTest::newRow("delete, none selected") << int(Qt::Key_Delete) << "" << "ABC";
        // Only the selected rows A and C go, and B remains.
        QTest::newRow("delete A C") << int(Qt::Key_Delete) << "AC" << "B";
        QTest::newRow("delete all") << int(Qt::Key_Delete) << "ABC" << "";
        // Backspace empties the whole list, even though only B is selected.
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "B" << "";
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(QString, selected);
        QFETCH(QString, rows);
        auto form = create();
        fillRows(form->Tasks, "ABC");
        // fillRows writes the list directly, so the commands are switched on by hand; the final
        // check then shows the key switched them off again whenever the list became empty.
        form->SetListCommandsEnabled(true);
        selectLetters(form->Tasks, selected);
        form->SetEditorValue(0, "New Filename", "a.mp4");
        form->SetEditorValue(0, "Start Time", "00:00:01");
        form->SetEditorValue(0, "End Time", "00:00:02");
        QTest::keyClick(form->ltvTask, Qt::Key(key));
        QCOMPARE(rowsText(form->Tasks), rows);
        // All three editor values are cleared after every key row, even a Delete with nothing
        // selected.
        for (const char *k : {"New Filename", "Start Time", "End Time"})
            QCOMPARE(form->vleOutput->value(k), QString());
        // The editor keeps its three rows; only their values are emptied.
        QCOMPARE(form->vleOutput->rows()->rowCount(), 3);
        QCOMPARE(listCommandsEnabled(*form), !rows.isEmpty());
        // Removing rows leaves the model's column count unchanged.
        QCOMPARE(form->Tasks.model()->columnCount(), TaskList::ColumnCount);
    }

    // The popup menu: its entries and which are enabled.
    void popup_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("openRemove");
        QTest::addColumn<bool>("clear");
        QTest::newRow("empty list") << "" << "" << false << false;
        QTest::newRow("nothing selected") << "AB" << "" << false << true;
        QTest::newRow("one selected") << "AB" << "B" << true << true;
    }
    void popup()
    {
        QFETCH(QString, rows);
        QFETCH(QString, selected);
        QFETCH(bool, openRemove);
        QFETCH(bool, clear);
        auto form = create();
        fillRows(form->Tasks, rows);
        selectLetters(form->Tasks, selected);
        QStringList texts;
        for (QAction *a : form->ppmTask->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"Open", "-", "Add Files...", "Add Directorys...", "-", "Remove", "Clear", "-",
                                     "Show Log", "Convert Failed Again"}));
        form->show();
        // Emitting the signal directly runs the menu handler without a real mouse click; the popup
        // appears later, which is why QTRY_VERIFY is used.
        Q_EMIT form->ltvTask->customContextMenuRequested(QPoint(10, 10));
        QTRY_VERIFY(form->ppmTask->isVisible());
        QCOMPARE(form->mnuOpen->isEnabled(), openRemove);
        QCOMPARE(form->mnuRemove->isEnabled(), openRemove);
        QCOMPARE(form->mnuClear->isEnabled(), clear);
        QVERIFY(form->mnuAddFiles->isEnabled() && form->mnuAddDir->isEnabled());
        // Show Log is enabled under the same rule as Open and Remove: at least one row selected.
        QCOMPARE(form->mnuShowLog->isEnabled(), openRemove);
        QVERIFY(!form->mnuRetry->isEnabled());  // no task has failed
        // Hidden so the open popup does not outlive the test's window.
        form->ppmTask->hide();
    }

    // Files, folders and a ".tmp" list on the command line become probed tasks.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");  // "@" stands for the fixture folder
        QTest::addColumn<QStringList>("rows");
        // b.xyz has an unsupported type, missing.avi does not exist, and the second a.AVI is a
        // duplicate; Clips expands to x.mpg and y.MP4, sorted without case.
        QTest::newRow("files and a folder")
            << QStringList{"@/a.AVI", "@/b.xyz", "@/c.flv", "@/Clips", "@/missing.avi", "@/a.AVI"}
            << QStringList{"a.AVI", "c.flv", "x.mpg", "y.MP4"};
        // The upper-case .TMP is still read as a list, giving Clips and then a.AVI, while
        // extra.avi after it is not added; in the next row the list cannot be read, and a.AVI
        // after it is not added either.
        QTest::newRow("list") << QStringList{"@/list.TMP", "@/extra.avi"} << QStringList{"x.mpg", "y.MP4", "a.AVI"};
        QTest::newRow("unreadable list") << QStringList{"@/none.tmp", "@/a.AVI"} << QStringList();
        QTest::newRow("nothing supported") << QStringList{"@/b.xyz", "@/missing"} << QStringList();
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, rows);
        QTemporaryDir fixture;
        const QString root = fixture.path();
        clipAt(root + "/a.AVI");
        clipAt(root + "/b.xyz");
        clipAt(root + "/c.flv");
        clipAt(root + "/extra.avi");
        clipAt(root + "/Clips/y.MP4");
        clipAt(root + "/Clips/x.mpg");
        // The list mixes CRLF and LF endings and has blank lines, which must not become tasks.
        writeFile(root + "/list.TMP", ("\r\n" + root + "/Clips\r\n\r\n" + root + "/a.AVI\n").toUtf8());
        for (QString &a : args)
            a.replace("@", root);
        auto form = create(args);
        // Right after create nothing is listed yet.
        QCOMPARE(form->Tasks.count(), 0);  // the window shows first, then the list fills
        form->show();
        settle(*form);
        QCOMPARE(names(form->Tasks), rows);
        QCOMPARE(listCommandsEnabled(*form), !rows.isEmpty());
        for (int r = 0; r < form->Tasks.count(); ++r) {
            QCOMPARE(form->Tasks.cell(r, 0), QStringLiteral("00:00:01.00"));
            QCOMPARE(form->Tasks.cell(r, 1), SizeOf160);
        }
    }

    // Drops of files and folders: supported files and folders' files are added, in order;
    // nothing while the list is disabled; long paths are taken whole.
    void drop()
    {
        QTemporaryDir fixture;
        const QString root = fixture.path();
        QString deep = root;
        // Segments are appended until the path reaches at least 300 characters.
        while (deep.size() < 300)
            deep += "/a-rather-long-folder-name";
        const QString longPath = clipAt(deep + "/long.avi");
        clipAt(root + "/Clips/x.mpg");
        clipAt(root + "/b.xyz");
        auto form = create();
        form->show();
        const auto dropOn = [&](const QStringList &paths) {
            QList<QUrl> urls;
            for (const QString &p : paths)
                urls << QUrl::fromLocalFile(p);
            QMimeData mime;
            mime.setUrls(urls);
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form.get(), &enter);
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form.get(), &drop);
        };
        // While the list is disabled, neither a real drop event nor DropPaths may add anything.
        form->ltvTask->setEnabled(false);
        dropOn({longPath});
        form->DropPaths({longPath});
        QCOMPARE(form->Tasks.count(), 0);
        form->ltvTask->setEnabled(true);
        // b.xyz is skipped as unsupported, and Clips expands to x.mpg; dropped order is kept.
        dropOn({longPath, root + "/b.xyz", root + "/Clips"});
        settle(*form);
        // Full captions are compared, so the long path must survive whole.
        QCOMPARE(captions(form->Tasks), (QStringList{longPath, root + "/Clips/x.mpg"}));
        QCOMPARE(form->Tasks.cell(0, 1), SizeOf160);
        QVERIFY(listCommandsEnabled(*form));
    }

    // A folder add goes on while a dialog is shown (it disables the window's controls);
    // closing the window ends it with no probe left; files that cannot be added are
    // named in one message per add.
    void addBesideDialogsAndClose()
    {
        QTemporaryDir fixture;
        const QString root = fixture.path();
        // Probes of the fake encoder that take 300 ms each.
        for (int i = 0; i < 8; ++i)
            writeFile(root + QStringLiteral("/Clips/c%1.avi").arg(i),
                      "\x01\x01%PATH%\n  Duration: 00:00:02.00, start: 0\n  Video: a, b, 64x48, c\n");
        writeFile(root + "/a.xyz", "x");
        writeFile(root + "/b.txt", "x");
        QStringList messages;
        // The hook is static and captures this local list, so it is cleared again at the end of
        // the test.
        TMainForm::MessageHook = [&](QMessageBox::Icon, const QString &, const QString &text) { messages << text; };
        auto form = create();
        form->show();
        // Set before the folder add, so those probes run the fake encoder.
        form->EncoderPath = QStringLiteral(ORVELLE_TESTS_BIN "fake_probe_encoder");
        form->AddTaskFolder(root + "/Clips");
        // Lets the folder add get going before the About dialog opens.
        QTest::qWait(100);
        form->tbtnAboutClick();
        // While the About dialog is shown, either the list is disabled within the window or the
        // add-folder button is.
        QVERIFY(!form->ltvTask->isEnabledTo(form.get()) || !form->tbtnAddDir->isEnabled());
        settle(*form);
        // The add still finishes with all eight rows, despite the dialog.
        QCOMPARE(form->Tasks.count(), 8);
        QCOMPARE(form->Tasks.cell(7, 0), QStringLiteral("00:00:02.00"));
        form->AboutForm->close();
        QVERIFY(messages.isEmpty());

        form->DropPaths({root + "/a.xyz", root + "/b.txt", root + "/missing.avi"});
        // One message names both unsupported files with a count; missing.avi is not mentioned.
        QCOMPARE(messages, QStringList{"2 files were not added:\n" + root + "/a.xyz: unsupported type\n" + root
                                       + "/b.txt: unsupported type"});

        form->Tasks.clear();
        form->AddTaskFolder(root + "/Clips");
        // Eight probes at 300 ms each cannot be done after 150 ms, so the intake must still be
        // busy.
        QTest::qWait(150);
        QVERIFY(form->Intake->isBusy());
        // Closing the window ends the intake before close returns, as the next check requires.
        form->close();
        QVERIFY(!form->Intake->isBusy());
        // The wait gives late probe results time to arrive; fewer than eight rows afterwards shows
        // they were not added.
        QTest::qWait(700);
        QVERIFY(form->Tasks.count() < 8);
        // No probe process may be left running after close.
        for (const QProcess *p : form->findChildren<QProcess *>())
            QCOMPARE(p->state(), QProcess::NotRunning);
        TMainForm::MessageHook = nullptr;
    }
};

// Creates the application and runs each private slot in order; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestTaskList)
#include "tst_tasklist.moc"
