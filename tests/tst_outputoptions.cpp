// Per-task output options: the editor shows the clicked task, edits are checked against
// the task's length and written into its row, and the editor takes no input while it
// shows no task.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "profiles/ui/valuelisteditor.h"
#include "tasks/taskops.h"
#include "tasks/timevalues.h"
#include "testutil.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {
// A task of 90 seconds (or of length) as the list stores it, with its own start and end.
ltvItemData task(const QString &name, const QString &start, const QString &end,
                 const QString &length = QStringLiteral("00:01:30"))
{
    ltvItemData r;
    r.SourceFile = "/v/" + name + ".avi";
    r.Duration = length;
    r.FrameSize = QStringLiteral(" 640x480");
    r.Status = QStringLiteral("OK");
    r.NewName = name;
    r.NewExt = QStringLiteral(".avi");
    r.FullStart = QStringLiteral("00:00:00.0");
    r.FullEnd = length;
    r.ClipLength = length;
    r.StartTime = start;
    r.EndTime = end;
    return r;
}

QWidget *visibleBalloon()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("BalloonTip") && w->isVisible())
            return w;
    return nullptr;
}
}  // namespace

class TestOutputOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_app;

    std::unique_ptr<TMainForm> create(const QList<ltvItemData> &tasks)
    {
        std::unique_ptr<TMainForm> form(CreateWindows(TestUtil::makeAppDir(m_app, false), {}).MainForm);
        form->OutputExt = QStringLiteral(".mp4");
        for (const ltvItemData &r : tasks)
            form->Tasks.WriteTaskRow(form->Tasks.appendRow(r.SourceFile), ColAll, r);
        return form;
    }
    static ltvItemData row(TMainForm &form, int i)
    {
        ltvItemData r;
        form.Tasks.ReadTaskRow(i, ColAll, r);
        return r;
    }
    static QStringList shown(TMainForm &form)
    {
        return {form.vleOutput->value("New Filename"), form.vleOutput->value("Start Time"),
                form.vleOutput->value("End Time")};
    }
    static QRect valueCell(TMainForm &form, int editorRow)
    {
        return form.vleOutput->visualRect(form.vleOutput->model()->index(editorRow, 1));
    }
    static QList<ltvItemData> rows(TMainForm &form)
    {
        QList<ltvItemData> out;
        for (int i = 0; i < form.Tasks.count(); ++i)
            out << row(form, i);
        return out;
    }
    // Clicks the rows in the task list: the first plainly, the others with Ctrl held.
    static void clickRows(TMainForm &form, const QList<int> &clicks)
    {
        for (int i = 0; i < clicks.size(); ++i)
            QTest::mouseClick(form.ltvTask->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              form.ltvTask->visualRect(form.Tasks.model()->index(clicks[i], 0)).center());
    }
    // Each key goes where the keyboard focus is, as typing does.
    static void typeKeys(TMainForm &form, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(form.focusWidget(), c.toLatin1());
    }
    // Clicks a value cell, types text into it as a user does and ends with Return (the
    // editor takes the text once the events of the Return have run).
    static void typeIntoCell(TMainForm &form, int editorRow, const QString &text)
    {
        QTest::mouseClick(form.vleOutput->viewport(), Qt::LeftButton, Qt::NoModifier, valueCell(form, editorRow).center());
        typeKeys(form, text);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(form.focusWidget());
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
        // The callers check what the cell holds; a stuck editor is said here.
        if (editor && !QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }, 5000))
            qWarning("the cell's editor is still open after Return");
    }
    // Opens the editor of a value cell as a user does: a click on the cell, and a second
    // click on it once the double-click time has passed. The open editor, or nullptr.
    static QLineEdit *openEditor(TMainForm &form, int editorRow)
    {
        QWidget *grid = form.vleOutput->viewport();
        const QPoint at = valueCell(form, editorRow).center();
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        auto *edit = grid->findChild<QLineEdit *>();
        return edit && edit->isVisible() ? edit : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_app.isValid()); }

    void validate_data()
    {
        QTest::addColumn<QString>("start0");  // the task's start and end before the edit
        QTest::addColumn<QString>("end0");
        QTest::addColumn<QString>("length");  // the task's length (empty: unknown)
        QTest::addColumn<QString>("newFilename");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("newExt");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("clip");
        const QString z = QStringLiteral("00:00:00.0"), s10 = QStringLiteral("00:00:10"),
                      e90 = QStringLiteral("00:01:30");
        QTest::newRow("start 10") << z << e90 << e90 << "holiday.mp4" << s10 << e90 << "holiday" << ".mp4" << s10 << e90
                                  << "00:01:20";
        QTest::newRow("start beyond the file") << s10 << e90 << e90 << "holiday.mp4" << "00:02:00" << e90 << "holiday"
                                               << ".mp4" << s10 << e90 << "00:01:20";
        QTest::newRow("end beyond the file") << s10 << e90 << e90 << "holiday.mp4" << s10 << "00:05:00" << "holiday"
                                             << ".mp4" << s10 << "00:05:00" << "00:04:50";
        QTest::newRow("end before the start") << s10 << e90 << e90 << "holiday.mp4" << s10 << "00:00:05" << "holiday"
                                              << ".mp4" << s10 << e90 << "00:01:20";
        QTest::newRow("start not a time") << s10 << e90 << e90 << "holiday.mp4" << "abc" << e90 << "holiday" << ".mp4"
                                          << s10 << e90 << "00:01:20";
        QTest::newRow("start equals end") << s10 << e90 << e90 << "holiday.mp4" << e90 << e90 << "holiday" << ".mp4" << s10
                                          << e90 << "00:01:20";
        QTest::newRow("negative start") << s10 << e90 << e90 << "holiday.mp4" << "-1:00:00" << e90 << "holiday" << ".mp4"
                                        << s10 << e90 << "00:01:20";
        QTest::newRow("end zero") << z << e90 << e90 << "holiday.mp4" << z << "00:00:00" << "holiday" << ".mp4" << "00:00:00"
                                  << e90 << e90;
        QTest::newRow("both, with tenths") << z << e90 << e90 << "holiday.mp4" << "00:00:20.5" << "0:0:40" << "holiday"
                                           << ".mp4" << "00:00:20.5" << "00:00:40" << "00:00:19.5";
        QTest::newRow("other extension") << z << e90 << e90 << "holiday.avi" << z << e90 << "holiday" << ".avi" << "00:00:00"
                                         << e90 << e90;
        QTest::newRow("no extension") << z << e90 << e90 << "holiday" << z << e90 << "holiday" << "" << "00:00:00" << e90
                                      << e90;
        // The encoder could not tell the length: a time that falls back to an unknown one stays as it was.
        QTest::newRow("unknown length") << z << "" << "" << "a.mp4" << z << "" << "a" << ".mp4" << "00:00:00" << ""
                                        << "";
        QTest::newRow("unknown length, end typed") << z << "" << "" << "a.mp4" << z << "00:00:30" << "a" << ".mp4"
                                                   << "00:00:00" << "00:00:30" << "00:00:30";
        // Names and times that cannot work are refused like a bad time.
        QTest::newRow("empty name") << z << e90 << e90 << "" << z << e90 << "trip" << ".avi" << "00:00:00" << e90 << e90;
        QTest::newRow("extension only") << z << e90 << e90 << ".mp4" << z << e90 << "trip" << ".avi" << "00:00:00" << e90
                                        << e90;
        QTest::newRow("a folder in the name") << z << e90 << e90 << "../up.mp4" << z << e90 << "trip" << ".avi"
                                              << "00:00:00" << e90 << e90;
        QTest::newRow("less than a tenth") << s10 << e90 << e90 << "trip.mp4" << s10 << "00:00:10.05" << "trip" << ".mp4"
                                           << s10 << e90 << "00:01:20";
        QTest::newRow("start a twentieth before the end")
            << s10 << e90 << e90 << "trip.mp4" << "00:01:29.95" << e90 << "trip" << ".mp4" << s10 << e90 << "00:01:20";
        QTest::newRow("exactly a tenth") << s10 << e90 << e90 << "trip.mp4" << s10 << "00:00:10.1" << "trip" << ".mp4"
                                         << s10 << "00:00:10.1" << "00:00:00.1";
        QTest::newRow("end no time text holds") << s10 << e90 << e90 << "trip.mp4" << s10 << "0:0:1e12" << "trip" << ".mp4"
                                                << s10 << e90 << "00:01:20";
        QTest::newRow("start no time text holds") << s10 << e90 << e90 << "trip.mp4" << "0:0:1e300" << e90 << "trip"
                                                  << ".mp4" << s10 << e90 << "00:01:20";
        QTest::newRow("dots in the name") << z << e90 << e90 << "my.trip.mkv" << z << e90 << "my.trip" << ".mkv"
                                          << "00:00:00" << e90 << e90;
    }
    void validate()
    {
        QFETCH(QString, start0);
        QFETCH(QString, end0);
        QFETCH(QString, length);
        QFETCH(QString, newFilename);
        QFETCH(QString, startText);
        QFETCH(QString, endText);
        auto form = create({task("other", start0, end0, length), task("trip", start0, end0, length)});
        form->Tasks.setSelected(1, true);
        form->SetEditorValue(0, "New Filename", newFilename);
        form->SetEditorValue(0, "Start Time", startText);
        form->SetEditorValue(0, "End Time", endText);
        const ltvItemData before = row(*form, 1);
        form->vleOutputValidate();
        const ltvItemData r = row(*form, 1);
        QTEST(r.NewName, "newName");
        QTEST(r.NewExt, "newExt");
        QTEST(r.StartTime, "start");
        QTEST(r.EndTime, "end");
        QTEST(r.ClipLength, "clip");
        // Nothing else changes, in this row or the other.
        QCOMPARE(r.SourceFile, before.SourceFile);
        QCOMPARE(r.Duration, before.Duration);
        QCOMPARE(r.FullStart, before.FullStart);
        QCOMPARE(r.FullEnd, before.FullEnd);
        QCOMPARE(r.Status, before.Status);
        QCOMPARE(row(*form, 0).StartTime, start0);
        QCOMPARE(row(*form, 0).NewName, QStringLiteral("other"));
        // A refused name is put back (an empty one would read as "no task shown").
        const QString nameShown = r.NewName == StripExtension(newFilename) ? newFilename : r.NewName + ".mp4";
        // A time taken stays as typed; a refused one shows the time in force again.
        const auto inForce = [](const QString &typed, const QString &stored) {
            return TimeToSeconds(typed) != -1 && TimeToSeconds(typed) == TimeToSeconds(stored) ? typed : stored;
        };
        QCOMPARE(shown(*form), (QStringList{nameShown, inForce(startText, r.StartTime), inForce(endText, r.EndTime)}));
    }

    // A refused time typed into its cell: the cell shows the time in force again at once,
    // and a balloon says why.
    void refusedTimeIsShownAgain_data()
    {
        QTest::addColumn<int>("editorRow");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inForce");
        QTest::addColumn<QString>("reason");
        QTest::newRow("start after the end of the file")
            << 1 << "00:01:00" << "00:00:01" << "00:01:00 is after the end of the file (00:00:07.6)";
        QTest::newRow("start not a time") << 1 << "abc" << "00:00:01" << "\"abc\" is not a time (hh:mm:ss or hh:mm:ss.t)";
        QTest::newRow("end before the start") << 2 << "00:00:00.5" << "00:00:06"
                                              << "00:00:00.5 is not after the start time (00:00:01)";
        QTest::newRow("start not before the end") << 1 << "00:00:06" << "00:00:01"
                                                  << "00:00:06 is not before the end time (00:00:06)";
    }
    void refusedTimeIsShownAgain()
    {
        QFETCH(int, editorRow);
        QFETCH(QString, typed);
        QFETCH(QString, inForce);
        QFETCH(QString, reason);
        ltvItemData t = task("short", "00:00:01", "00:00:06", "00:00:07.6");
        auto form = create({t});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect first = form->ltvTask->visualRect(form->Tasks.model()->index(0, 0));
        QTest::mouseClick(form->ltvTask->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QLineEdit *edit = openEditor(*form, editorRow);
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // The cell is left (the edit is taken after the key): the balloon comes.
        QTRY_VERIFY(visibleBalloon());
        QWidget *tip = visibleBalloon();
        QCOMPARE(form->vleOutput->value(editorRow == 1 ? "Start Time" : "End Time"), inForce);
        QCOMPARE(row(*form, 0).StartTime, QStringLiteral("00:00:01"));
        QCOMPARE(row(*form, 0).EndTime, QStringLiteral("00:00:06"));
        QCOMPARE(tip->findChild<QLabel *>("text")->text(), reason);
        // A time taken brings no balloon.
        tip->close();
        edit = openEditor(*form, 1);
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClicks(edit, "00:00:02");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(row(*form, 0).StartTime, QStringLiteral("00:00:02"));
        QVERIFY(!visibleBalloon());
    }

    // The options go to the task shown, the first selected one, and nowhere while no task
    // is shown.
    void selectionDecidesTheTask()
    {
        auto form = create({task("a", "00:00:00.0", "00:01:30"), task("b", "00:00:00.0", "00:01:30"),
                            task("c", "00:00:00.0", "00:01:30")});
        const auto type = [&form] {
            form->SetEditorValue(0, "New Filename", "x.mp4");
            form->SetEditorValue(0, "Start Time", "00:00:30");
            form->SetEditorValue(0, "End Time", "00:01:00");
            form->vleOutputValidate();
        };
        type();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(row(*form, i).StartTime, QStringLiteral("00:00:00.0"));
        form->Tasks.setSelected(2, true);
        form->Tasks.setSelected(1, true);
        QCOMPARE(shown(*form), (QStringList{"b.mp4", "00:00:00.0", "00:01:30"}));
        type();
        QCOMPARE(row(*form, 1).NewName, QStringLiteral("x"));
        QCOMPARE(row(*form, 1).ClipLength, QStringLiteral("00:00:30"));
        QCOMPARE(row(*form, 2).NewName, QStringLiteral("c"));
        QCOMPARE(row(*form, 2).StartTime, QStringLiteral("00:00:00.0"));
    }

    // After a command changes the list under the editor, the editor shows the current task
    // (the first selected one, or none), and what is typed next lands in that task alone:
    // selections made by clicks, the command by its button, the value typed into its cell.
    void commandThenEdit_data()
    {
        QTest::addColumn<QList<int>>("clicks");  // rows clicked, the first plainly, then with Ctrl
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("field");  // the editor's row typed into
        const QList<QPair<const char *, QList<int>>> selections{
            {"a, then b", {0, 1}}, {"b, then a", {1, 0}}, {"b and d", {1, 3}}, {"c", {2}}, {"d, the last", {3}}};
        const char *fields[] = {"name", "start", "end"};
        for (const auto &sel : selections)
            for (const char *command : {"Move Up", "Move Down", "Remove", "Clear"})
                for (int field = 0; field < 3; ++field)
                    QTest::newRow(qPrintable(QStringLiteral("%1; %2; %3").arg(sel.first, command, fields[field])))
                        << sel.second << QString::fromLatin1(command) << field;
    }
    void commandThenEdit()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, command);
        QFETCH(int, field);
        auto form = create({task("a", "00:00:00.0", "00:01:30"), task("b", "00:00:10", "00:01:20"),
                            task("c", "00:00:20", "00:01:10"), task("d", "00:00:30", "00:01:00")});
        form->EnableListCommandsIfAny();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        clickRows(*form, clicks);

        const QHash<QString, QToolButton *> buttons{{"Move Up", form->tbtnUp},
                                                    {"Move Down", form->tbtnDown},
                                                    {"Remove", form->tbtnRemove},
                                                    {"Clear", form->tbtnClear}};
        QTest::mouseClick(buttons.value(command), Qt::LeftButton);
        const int current = form->Tasks.firstSelectedRow();
        const QList<ltvItemData> before = rows(*form);
        if (current < 0) {
            QCOMPARE(shown(*form), (QStringList{"", "", ""}));
        } else {
            const ltvItemData &r = before[current];
            QCOMPARE(shown(*form), (QStringList{r.NewName + ".mp4", r.StartTime, r.EndTime}));
        }

        const QString typed[] = {"typed.mkv", "00:00:40", "00:00:50"};
        typeIntoCell(*form, field, typed[field]);
        const QList<ltvItemData> after = rows(*form);
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            ltvItemData expected = before[i];
            if (i == current) {
                // The task takes the editor's values, the one typed among them, as the check makes them.
                QStringList values{expected.NewName + ".mp4", expected.StartTime, expected.EndTime};
                values[field] = typed[field];
                expected = CheckOutputOptions(expected, values[0], values[1], values[2]).record;
                QCOMPARE(shown(*form), values);
            }
            QCOMPARE(after[i].SourceFile, expected.SourceFile);
            QCOMPARE(after[i].NewName, expected.NewName);
            QCOMPARE(after[i].NewExt, expected.NewExt);
            QCOMPARE(after[i].StartTime, expected.StartTime);
            QCOMPARE(after[i].EndTime, expected.EndTime);
            QCOMPARE(after[i].ClipLength, expected.ClipLength);
        }
    }

    // A value still being typed when a command is clicked goes into the task it was typed
    // for; the editor then shows the current task.
    void typingWhenACommandIsClicked_data()
    {
        QTest::addColumn<bool>("up");
        QTest::newRow("Move Up") << true;
        QTest::newRow("Move Down") << false;
    }
    void typingWhenACommandIsClicked()
    {
        QFETCH(bool, up);
        auto form = create({task("a", "00:00:00.0", "00:01:30"), task("b", "00:00:10", "00:01:20"),
                            task("c", "00:00:20", "00:01:10")});
        form->EnableListCommandsIfAny();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        clickRows(*form, {1});
        QTest::mouseClick(form->vleOutput->viewport(), Qt::LeftButton, Qt::NoModifier, valueCell(*form, 1).center());
        typeKeys(*form, "00:00:40");
        auto *edit = form->vleOutput->viewport()->findChild<QLineEdit *>();
        QVERIFY(edit && edit->isVisible());
        QTest::mouseClick(up ? form->tbtnUp : form->tbtnDown, Qt::LeftButton);
        const int moved = up ? 0 : 2;
        QCOMPARE(row(*form, moved).SourceFile, QStringLiteral("/v/b.avi"));
        QCOMPARE(row(*form, moved).StartTime, QStringLiteral("00:00:40"));
        QCOMPARE(row(*form, 1).StartTime, up ? QStringLiteral("00:00:00.0") : QStringLiteral("00:00:20"));
        QCOMPARE(shown(*form), (QStringList{"b.mp4", "00:00:40", "00:01:20"}));
        QVERIFY(!edit->isVisible());
    }

    // A click or a keyboard move shows the current task (name with the profile's
    // extension); a click beside the rows empties the editor.
    void clickShowsTask()
    {
        auto form = create({task("a", "00:00:00.0", "00:01:30"), task("holiday", "00:00:10", "00:01:20")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWidget *list = form->ltvTask->viewport();
        const QRect second = form->ltvTask->visualRect(form->Tasks.model()->index(1, 0));
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, second.center());
        QCOMPARE(form->Tasks.selectedRows(), QList<int>{1});
        QCOMPARE(shown(*form), (QStringList{"holiday.mp4", "00:00:10", "00:01:20"}));

        QTest::keyClick(form->ltvTask, Qt::Key_Up);
        QCOMPARE(form->Tasks.selectedRows(), QList<int>{0});
        QCOMPARE(shown(*form), (QStringList{"a.mp4", "00:00:00.0", "00:01:30"}));
        // An edit of the task now shown changes that task only.
        QLineEdit *edit = openEditor(*form, 1);
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClicks(edit, "00:00:05");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(row(*form, 0).StartTime, QStringLiteral("00:00:05"));
        QCOMPARE(row(*form, 0).NewName, QStringLiteral("a"));
        QCOMPARE(row(*form, 1).NewName, QStringLiteral("holiday"));
        QCOMPARE(row(*form, 1).StartTime, QStringLiteral("00:00:10"));
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, second.center());
        form->ltvTask->setFocus();
        QTest::keyClick(form->ltvTask, Qt::Key_Up);
        QCOMPARE(shown(*form), (QStringList{"a.mp4", "00:00:05", "00:01:30"}));
        QTest::keyClick(form->ltvTask, Qt::Key_Down);
        QCOMPARE(shown(*form), (QStringList{"holiday.mp4", "00:00:10", "00:01:20"}));

        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(20, list->height() - 5));
        QVERIFY(form->Tasks.selectedRows().isEmpty());
        QCOMPARE(shown(*form), (QStringList{"", "", ""}));
        QCOMPARE(form->vleOutput->rows()->rowCount(), 3);
    }

    // Typing into the editor and leaving the cell writes the task.
    void editingWritesTheRow()
    {
        auto form = create({task("trip", "00:00:00.0", "00:01:30")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect first = form->ltvTask->visualRect(form->Tasks.model()->index(0, 0));
        QTest::mouseClick(form->ltvTask->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QLineEdit *edit = openEditor(*form, 1);
        QVERIFY(edit && edit->isVisible());
        edit->selectAll();
        QTest::keyClicks(edit, "00:00:25");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(row(*form, 0).StartTime, QStringLiteral("00:00:25"));
        QCOMPARE(row(*form, 0).ClipLength, QStringLiteral("00:01:05"));
        QCOMPARE(row(*form, 0).NewExt, QStringLiteral(".mp4"));
    }

    // Text typed right after a click on the current value cell (within the double-click
    // time) goes into that cell, never to another row by a keyboard search.
    void typingGoesIntoTheClickedCell()
    {
        auto form = create({task("trip", "00:00:00.0", "00:01:30")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect first = form->ltvTask->visualRect(form->Tasks.model()->index(0, 0));
        QTest::mouseClick(form->ltvTask->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QWidget *grid = form->vleOutput->viewport();
        const QPoint at = valueCell(*form, 1).center();
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QCOMPARE(form->vleOutput->currentIndex().row(), 1);
        // The cell is current: a second click, then typing at once.
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
        // Each key goes where the keyboard focus is, as typing does.
        for (const QChar c : QStringLiteral("00:00:30"))
            QTest::keyClick(form->focusWidget(), c.toLatin1());
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QCOMPARE(form->vleOutput->currentIndex().row(), 1);
        auto *edit = grid->findChild<QLineEdit *>();
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("00:00:30"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(row(*form, 0).StartTime, QStringLiteral("00:00:30"));
        QCOMPARE(row(*form, 0).EndTime, QStringLiteral("00:01:30"));
        QCOMPARE(shown(*form), (QStringList{"trip.mp4", "00:00:30", "00:01:30"}));
    }

    // While no task is shown a press brings the tip and no editing starts.
    void tipWhenNoTaskShown()
    {
        auto form = create({task("trip", "00:00:00.0", "00:01:30")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWidget *grid = form->vleOutput->viewport();
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, valueCell(*form, 1).center());
        QWidget *tip = visibleBalloon();
        QVERIFY(tip);
        QCOMPARE(tip->findChild<QLabel *>("title")->text(), QStringLiteral("Tip:"));
        QCOMPARE(tip->findChild<QLabel *>("text")->text(), QStringLiteral("Please select a file in Task List."));
        QVERIFY(!tip->findChild<QLabel *>("icon")->pixmap().isNull());
        QVERIFY(!openEditor(*form, 1));
        form->vleOutput->setFocus();
        QTest::keyClicks(form->vleOutput, "12");
        QTest::keyClick(form->vleOutput, Qt::Key_F2);
        const QLineEdit *edit = grid->findChild<QLineEdit *>();
        QVERIFY(!edit || !edit->isVisible());
        QCOMPARE(shown(*form), (QStringList{"", "", ""}));

        // Once a task is shown the editor opens.
        form->Tasks.setSelected(0, true);
        form->ltvTaskClick();
        QVERIFY(openEditor(*form, 1));
    }
};

QTEST_MAIN(TestOutputOptions)
#include "tst_outputoptions.moc"
