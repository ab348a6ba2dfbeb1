// The key/value editor widget, the main window's profile editors and the custom size dialog.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "profiles/ui/sizeform.h"
#include "profiles/ui/valuelisteditor.h"
#include "shell/apperror.h"
#include "editordump.h"
#include "testutil.h"

#include <QtTest>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

using TestUtil::writeFile;

namespace {

// A profile in the INI-style form the loader reads. [Main] gives the output Type and a Para count
// with numbered section names. In each section, Caption and Value are comma lists and Index
// chooses the caption shown. The tests below expect Sort=1, 2 and 3 to land in the video, audio
// and advanced editors, and List=0 to give a plain row without pick items.
const QByteArray Example = "[Main]\r\nType=avi\r\nPara=3\r\n0=Video Size\r\n1=Disable Audio\r\n"
                           "2=Bit Exact Algorithms\r\n"
                           "[Video Size]\r\nSort=1\r\ncmd=-s\r\nCaption=Original Size,320x240,Custom Size,\r\n"
                           "Value=,320x240,,\r\nIndex=0\r\n"
                           "[Disable Audio]\r\nSort=2\r\ncmd=-an\r\nCaption=No,Yes,\r\nValue=,\\,\r\nIndex=0\r\n"
                           "[Bit Exact Algorithms]\r\nSort=3\r\nReadOnly=1\r\nList=0\r\ncmd=-flags\r\n"
                           "Caption=Yes\r\nValue=+bitexact\r\n";


// An editor of four rows: a pick list, a read-only plain row, an editable plain row and a
// pick list showing a value that is not among its items.
void fillFixture(TValueListEditor &editor)
{
    // Rows are built through the row store rather than the view's model, and tests address them by
    // index 0 to 3. The Pick row is read-only, yet double clicks and the drop-down still change
    // it.
    EditorRows *rows = editor.rows();
    rows->appendRow(QStringLiteral("Pick"));
    rows->setPickList(QStringLiteral("Pick"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    rows->setValue(QStringLiteral("Pick"), QStringLiteral("a"));
    rows->setReadOnly(QStringLiteral("Pick"), true);
    rows->appendRow(QStringLiteral("Fixed"), QStringLiteral("ro"));
    rows->setReadOnly(QStringLiteral("Fixed"), true);
    rows->appendRow(QStringLiteral("Text"), QStringLiteral("t"));
    rows->appendRow(QStringLiteral("Custom"));
    rows->setPickList(QStringLiteral("Custom"), {QStringLiteral("a"), QStringLiteral("b")});
    // "640x480" is not among Custom's items; the "unknown value steps to the first" case depends
    // on this.
    rows->setValue(QStringLiteral("Custom"), QStringLiteral("640x480"));
    // Four rows of 18 pixels give 72, the height that geometry() expects, so every row fits
    // without scrolling.
    rows->setHeight(18 * 4);
}

// Returns the cell centre in viewport coordinates, which is where the mouse helpers deliver their
// events.
QPoint cellCentre(const TValueListEditor &editor, int row, int column)
{
    return editor.visualRect(editor.model()->index(row, column)).center();
}

// A double click on a value cell as the window system delivers it: press and release,
// then the double-click event (QTest sends only the latter).
void doubleClick(TValueListEditor &editor, int row)
{
    // The single click makes the cell current before the double-click event arrives.
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, cellCentre(editor, row, 1));
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, cellCentre(editor, row, 1));
}

// Types into whatever has the focus, as a user would.
void typeText(const QString &text)
{
    // Each character goes through toLatin1, so only Latin-1 text is typed faithfully. The tests
    // type plain ASCII only.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Returns false if the window is not active within QTest's timeout. Tests that type or read
// QApplication::focusWidget() need an active window.
bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

}  // namespace

// Covers TValueListEditor alone, then its use inside TMainForm and the size dialog that TMainForm
// opens.
class TestProfileEditors : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainForm> create(const QString &appDir)
    {
        // Only the MainForm member of CreateWindows' result is kept and owned here, and the second
        // argument is passed empty.
        return std::unique_ptr<TMainForm>(CreateWindows(appDir, {}).MainForm);
    }
    // A main window whose chooser holds the given profiles; the one named first is loaded.
    std::unique_ptr<TMainForm> createWithProfiles(const QTemporaryDir &dir, const QList<QPair<QString, QByteArray>> &profiles)
    {
        // Passes false, unlike shippedProfileInMainWindow, which passes true and then expects at
        // least 11 profiles in the chooser.
        const QString appDir = TestUtil::makeAppDir(dir, false);
        for (const auto &p : profiles)
            writeFile(appDir + "Profiles/" + p.first + ".apf", p.second);
        auto form = create(appDir);
        if (!profiles.isEmpty()) {
            // Selecting the name is followed by a direct call to cmbProfileChange, which does the
            // load, so the first profile listed is the one shown.
            form->cmbProfile->setCurrentText(profiles.first().first);
            form->cmbProfileChange();
        }
        return form;
    }

private Q_SLOTS:
    // Checks sizes and focus movement on the four-row fixture, and lookup by key.
    void geometry()
    {
        TValueListEditor editor;
        fillFixture(editor);
        editor.resize(200, 72);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.height(), 72);
        QCOMPARE(editor.rowHeight(0), 18);
        // The two columns share the 200-pixel width: 95 + 105 = 200.
        QCOMPARE(editor.columnWidth(0), 95);
        QCOMPARE(editor.columnWidth(1), 105);
        editor.setKeyColumnWidth(160);
        // A wider key column takes width from the value column: 160 + 40 = 200.
        QCOMPARE(editor.columnWidth(0), 160);
        QCOMPARE(editor.columnWidth(1), 40);
        // The key column is never current: a click on a key selects that row's value.
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, cellCentre(editor, 2, 0));
        // Clicking key cell (2,0) makes (2,1) current, and the row store's current row follows it.
        QCOMPARE(editor.currentIndex(), editor.model()->index(2, 1));
        QCOMPARE(editor.rows()->currentRow(), 2);
        // Left does not move the current cell onto the key column.
        QTest::keyClick(&editor, Qt::Key_Left);
        QCOMPARE(editor.currentIndex().column(), 1);
        // Rows addressed by key without regard to case, the first answering.
        QCOMPARE(editor.value(QStringLiteral("FIXED")), QStringLiteral("ro"));
    }

    // Each row picks one fixture row, an optional starting value, one action, the value expected
    // afterwards and the number of valueCommitted signals. Writes made by the program through
    // setData count zero commits, while user double clicks, typed text and drop-down choices count
    // one.
    void userEdits_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("start");   // value set by the program first ("" keeps the fixture's)
        QTest::addColumn<QString>("action");  // set:v, dclick, type:text, choose:n, dismiss
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("commits");     // valueCommitted signals

        // A value not among the Pick row's items (a, b, c) is refused, so the row keeps "a".
        QTest::newRow("pick: a value not in the list is refused") << 0 << "" << "set:zzz" << "a" << 0;
        QTest::newRow("pick: an item is taken") << 0 << "" << "set:c" << "c" << 0;
        QTest::newRow("pick: double click steps") << 0 << "" << "dclick" << "b" << 1;
        // Stepping from the last item "c" wraps round to "a".
        QTest::newRow("pick: double click wraps") << 0 << "c" << "dclick" << "a" << 1;
        // "B" is matched to "b" without regard to case, so the next item is "c".
        QTest::newRow("pick: step matches without case") << 0 << "B" << "dclick" << "c" << 1;
        // Row 3 holds "640x480", which is not among its items a and b, so the step lands on the
        // first item, "a".
        QTest::newRow("pick: unknown value steps to the first") << 3 << "" << "dclick" << "a" << 1;
        QTest::newRow("pick: typing changes nothing") << 0 << "" << "type:b" << "a" << 0;
        // Starting from "a", two Down presses reach "c".
        QTest::newRow("pick: chosen from the drop-down") << 0 << "" << "choose:2" << "c" << 1;
        QTest::newRow("pick: drop-down dismissed") << 0 << "" << "dismiss" << "a" << 0;
        QTest::newRow("read-only plain: set refused") << 1 << "" << "set:x" << "ro" << 0;
        QTest::newRow("read-only plain: double click") << 1 << "" << "dclick" << "ro" << 0;
        QTest::newRow("read-only plain: typing") << 1 << "" << "type:xy" << "ro" << 0;
        QTest::newRow("editable plain: typed text") << 2 << "" << "type:hello" << "hello" << 1;
        QTest::newRow("editable plain: set") << 2 << "" << "set:x y" << "x y" << 0;
    }
    // Runs one table row on a fresh fixture in an active window, then checks the stored value, the
    // commit count and the row the commit reported.
    void userEdits()
    {
        QFETCH(int, row);
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QFETCH(int, commits);
        TValueListEditor editor;
        fillFixture(editor);
        editor.resize(200, 72);
        QVERIFY(activate(&editor));
        // The starting value is set before the spy exists, so it is never counted as a commit.
        if (!start.isEmpty())
            editor.rows()->setValueAt(row, start);
        QSignalSpy committed(&editor, &TValueListEditor::valueCommitted);
        const QModelIndex cell = editor.model()->index(row, 1);
        if (action.startsWith(QLatin1String("set:"))) {
            // Writing through the model stands in for a change made by the program rather than by
            // the user.
            editor.model()->setData(cell, action.mid(4), Qt::EditRole);
        } else if (action == QLatin1String("dclick")) {
            doubleClick(editor, row);
            // A double click never leaves a text editor open on a row that cannot take text.
            if (row != 2)
                QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        } else if (action.startsWith(QLatin1String("type:"))) {
            editor.setCurrentIndex(cell);
            typeText(action.mid(5));
            // Return ends typing into whichever editor took the keys. For rows that open no line
            // edit, the keys go elsewhere and the value must stay unchanged.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();  // the cell is committed right after the key
        } else {
            editor.setCurrentIndex(cell);
            // F2 opens the cell editor. For a pick row it must be a QComboBox set as the index
            // widget, and its popup is awaited before keys go to it.
            QTest::keyClick(&editor, Qt::Key_F2);
            auto *combo = qobject_cast<QComboBox *>(editor.indexWidget(cell));
            QVERIFY(combo);
            QTRY_VERIFY(combo->view()->isVisible());
            if (action == QLatin1String("dismiss")) {
                QTest::keyClick(combo->view(), Qt::Key_Escape);
            } else {
                // "choose:" is 7 characters, so mid(7) is the count of Down presses; "choose:2"
                // gives 2.
                for (int i = 0; i < action.mid(7).toInt(); ++i)
                    QTest::keyClick(combo->view(), Qt::Key_Down);
                QTest::keyClick(combo->view(), Qt::Key_Return);
            }
            // Waits until the combo is removed from the cell, meaning the edit has finished,
            // before the value is read.
            QTRY_VERIFY(!editor.indexWidget(cell));
        }
        QCOMPARE(editor.rows()->row(row).value, expected);
        QCOMPARE(committed.count(), commits);
        // The signal's first argument is the index of the row that was committed.
        if (commits)
            QCOMPARE(committed.first().first().toInt(), row);
    }

    // The drop-down button of a pick-list cell opens its list on a click.
    void dropDownButton()
    {
        TValueListEditor editor;
        fillFixture(editor);
        editor.resize(200, 72);
        QVERIFY(activate(&editor));
        const QRect cell = editor.visualRect(editor.model()->index(0, 1));
        // The click lands 4 pixels inside the cell's right edge, where the drop-down button sits.
        // One Down from "a" then chooses "b".
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
        auto *combo = qobject_cast<QComboBox *>(editor.indexWidget(editor.model()->index(0, 1)));
        QVERIFY(combo);
        QTRY_VERIFY(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_COMPARE(editor.value(QStringLiteral("Pick")), QStringLiteral("b"));
    }

    // Two editors share one window so that the painting can be compared with and without focus.
    void drawing()
    {
        QWidget window;
        auto *first = new TValueListEditor(&window);
        auto *second = new TValueListEditor(&window);
        fillFixture(*first);
        fillFixture(*second);
        first->setGeometry(0, 0, 200, 72);
        second->setGeometry(0, 80, 200, 72);
        QVERIFY(activate(&window));
        const QColor base = first->palette().color(QPalette::Base);
        const auto image = [](TValueListEditor *e) { return e->viewport()->grab().toImage(); };
        const auto rect = [](TValueListEditor *e, int row, int column) {
            // Shrinking by one pixel keeps bottomRight() inside the cell it samples.
            return e->visualRect(e->model()->index(row, column)).adjusted(0, 0, -1, -1);
        };
        // The darkest pixel of a cell's text, by grey level.
        const auto darkest = [](const QImage &img, const QRect &r) {
            // Starts at white (255) and keeps the lowest grey level found in the rectangle.
            int level = 255;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    level = std::min(level, qGray(img.pixel(x, y)));
            return level;
        };

        // Clicking the first editor: its current row's key is blue, the value cell is not
        // highlighted; a read-only plain value is grey, a pick-list value is not.
        QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, cellCentre(*first, 2, 1));
        QCOMPARE(first->currentIndex().row(), 2);
        QImage img = image(first);
        // Pixels are sampled one pixel inside a corner of the cell. A value cell at the base
        // colour means the current value is painted without a selection highlight.
        QCOMPARE(QColor(img.pixel(rect(first, 2, 0).topLeft() + QPoint(1, 1))), QColor(TValueListEditor::CurrentKeyBlue));
        QCOMPARE(QColor(img.pixel(rect(first, 2, 1).bottomRight() - QPoint(1, 1))), base);
        QCOMPARE(QColor(img.pixel(rect(first, 1, 0).topLeft() + QPoint(1, 1))), base);
        // The read-only plain row's darkest pixel equals GreyText's grey level. The Pick row is
        // read-only too, but its text is still drawn dark (below 100).
        QCOMPARE(darkest(img, rect(first, 1, 1)), qGray(TValueListEditor::GreyText));
        QVERIFY(darkest(img, rect(first, 0, 1)) < 100);
        QVERIFY(darkest(img, rect(first, 2, 1)) < 100);
        // The second editor, without the focus, shows no blue key and no highlight.
        img = image(second);
        QCOMPARE(QColor(img.pixel(rect(second, 0, 0).topLeft() + QPoint(1, 1))), base);
        QCOMPARE(QColor(img.pixel(rect(second, 0, 1).topLeft() + QPoint(1, 1))), base);

        // A press in the second editor moves the blue key there.
        QTest::mouseClick(second->viewport(), Qt::LeftButton, {}, cellCentre(*second, 1, 0));
        // After the press in the second editor, the first editor's current key goes back to the
        // base colour.
        QCOMPARE(QColor(image(first).pixel(rect(first, 2, 0).topLeft() + QPoint(1, 1))), base);
        img = image(second);
        QCOMPARE(QColor(img.pixel(rect(second, 1, 0).topLeft() + QPoint(1, 1))), QColor(TValueListEditor::CurrentKeyBlue));
        // The current read-only value stays grey on the window colour.
        QCOMPARE(darkest(img, rect(second, 1, 1)), qGray(TValueListEditor::GreyText));
        QCOMPARE(QColor(img.pixel(rect(second, 1, 1).bottomRight() - QPoint(1, 1))), base);
    }

    void mainWindowProfiles()
    {
        QTemporaryDir dir;
        // Three profiles are written, and "Example" is listed first, so it is loaded on creation.
        auto form = createWithProfiles(
            dir, {{"Example", Example},
                  {"Empty", "[Main]\r\nType=mkv\r\nPara=0\r\n"},
                  {"Broken", "[Main]\r\nPara=2\r\n0=A\r\n1=B\r\n[A]\r\nSort=2\r\nList=0\r\nCaption=kept\r\n"
                             "[B]\r\nSort=3\r\nCaption=x,\r\nIndex=4\r\n"}});
        // The Type value "avi" gives the extension ".avi", with a leading dot.
        QCOMPARE(form->OutputExt, QStringLiteral(".avi"));
        QCOMPARE(dump(*form->vleVideo->rows()),
                 QStringLiteral("Video Size=Original Size ro {Original Size|320x240|Custom Size}"));
        QCOMPARE(dump(*form->vleAudio->rows()), QStringLiteral("Disable Audio=No ro {No|Yes}"));
        QCOMPARE(dump(*form->vleAdvanced->rows()), QStringLiteral("Bit Exact Algorithms=Yes ro"));
        // One row each gives an 18-pixel height in every profile editor.
        for (TValueListEditor *e : {form->vleVideo, form->vleAudio, form->vleAdvanced}) {
            QCOMPARE(e->height(), 18);
            QCOMPARE(e->model()->rowCount(), 1);
        }
        // vleOutput is 54 pixels high, three rows of 18.
        QCOMPARE(form->vleOutput->height(), 54);
        QVERIFY(!form->SizeForm->isVisible());

        // An empty profile: one empty row in each editor, 18 high.
        form->cmbProfile->setCurrentText(QStringLiteral("Empty"));
        form->cmbProfileChange();
        QCOMPARE(form->OutputExt, QStringLiteral(".mkv"));
        for (TValueListEditor *e : {form->vleVideo, form->vleAudio, form->vleAdvanced}) {
            // The row store is empty, yet the model still shows one blank row, so each editor
            // keeps one row's height.
            QCOMPARE(e->rows()->rowCount(), 0);
            QCOMPARE(e->model()->rowCount(), 1);
            QCOMPARE(e->height(), 18);
        }

        // A profile whose file has gone changes nothing.
        QFile::remove(form->AppDir + "Profiles/Example.apf");
        form->cmbProfile->setCurrentText(QStringLiteral("Example"));
        form->cmbProfileChange();
        QCOMPARE(form->vleVideo->rows()->rowCount(), 0);
        QCOMPARE(form->OutputExt, QStringLiteral(".mkv"));

        // A bad Index reaches the caller as the list-index error; the rows made so far stay.
        form->cmbProfile->setCurrentText(QStringLiteral("Broken"));
        // In "Broken", section B has one caption, "x", but Index=4, so the load throws a
        // ListIndexError whose text carries the bad index.
        try {
            form->cmbProfileChange();
            QFAIL("no error");
        } catch (const ListIndexError &e) {
            QCOMPARE(e.text(), QStringLiteral("List index out of bounds (4)"));
        }
        // Rows made before the throw survive. A (List=0) is plain with value "kept", and B has the
        // single item "x" and an empty value.
        QCOMPARE(dump(*form->vleAudio->rows()), QStringLiteral("A=kept"));
        QCOMPARE(dump(*form->vleAdvanced->rows()), QStringLiteral("B= {x}"));
        QCOMPARE(form->vleAudio->height(), 18);
        // "Broken" has no Type line, and the test expects ".mp4" afterwards.
        QCOMPARE(form->OutputExt, QStringLiteral(".mp4"));
    }

    void shippedProfileInMainWindow()
    {
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, true);
        auto form = create(appDir);
        // The shipped profiles fill the chooser with at least 11 entries.
        QVERIFY(form->cmbProfile->count() >= 11);
        form->cmbProfile->setCurrentText(QStringLiteral("MP4 - H.264 Video + AAC Audio"));
        // Confirms the name exists in the chooser before loading, so a missing profile fails here
        // rather than later.
        QCOMPARE(form->cmbProfile->currentIndex() >= 0, true);
        form->cmbProfileChange();
        QCOMPARE(form->OutputExt, QStringLiteral(".mp4"));
        const auto keys = [](TValueListEditor *e) {
            QStringList k;
            for (const EditorRows::Row &r : e->rows()->rows())
                k << r.key;
            return k;
        };
        QCOMPARE(keys(form->vleVideo), (QStringList{"Video Codec", "Video Size", "Bit Rate", "Frame Rate", "Aspect",
                                                   "Disable Video"}));
        // Keys are compared exactly as stored, spelling included ("Volumn").
        QCOMPARE(keys(form->vleAudio), (QStringList{"Audio Codec", "Audio Bitrate", "Sample Rate", "Channels", "Volumn",
                                                   "Disable Audio", "Audio Tracks"}));
        QCOMPARE(keys(form->vleAdvanced).mid(0, 2), (QStringList{"Bit Exact Algorithms", "Deinterlace"}));
        // The video editor has six keys, so its height is 6 × 18 = 108.
        QCOMPARE(form->vleVideo->height(), 6 * 18);
        // The advanced editor's height follows its row count at 18 pixels a row.
        QCOMPARE(form->vleAdvanced->height(), 18 * form->vleAdvanced->rows()->rowCount());
        QCOMPARE(form->vleVideo->value(QStringLiteral("Video Size")), QStringLiteral("Original Size"));
        QVERIFY(form->vleVideo->rows()->pickItems(QStringLiteral("Video Size")).contains(QStringLiteral("Custom Size")));
    }

    // A profile's rows go into each editor in one go: one rebuild of its view, also when
    // the same number of rows is loaded again, with the first row current as before.
    void loadRebuildsOnce()
    {
        QTemporaryDir dir;
        auto form = createWithProfiles(dir, {{"P", Example}});
        QSignalSpy resets(form->vleVideo->model(), &QAbstractItemModel::modelReset);
        // Clearing the current row shows that the load itself makes row 0 current again.
        form->vleVideo->rows()->setCurrentRow(-1);
        form->cmbProfileChange();
        // Exactly one modelReset, although the reload brings the same single row back.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(form->vleVideo->model()->rowCount(), 1);
        QCOMPARE(form->vleVideo->model()->index(0, 1).data().toString(), QStringLiteral("Original Size"));
        QCOMPARE(form->vleVideo->rows()->currentRow(), 0);
    }

    void customSizeOpens_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("opens");
        // Video Codec becomes row 0 of the video editor, so the current row is not Video Size when
        // the program sets it.
        const QByteArray codecFirst = QByteArray(Example)
                                          .replace("Para=3\r\n0=Video Size\r\n1=Disable Audio\r\n2=Bit Exact Algorithms",
                                                   "Para=2\r\n0=Video Codec\r\n1=Video Size")
                                          .append("[Video Codec]\r\nSort=1\r\nCaption=x,\r\n");
        QTest::newRow("program sets it on the current row") << Example << "set" << true;
        QTest::newRow("double click steps onto it") << Example << "dclick" << true;
        QTest::newRow("current row is another") << codecFirst << "set" << false;
        QTest::newRow("in the audio editor")
            << QByteArray(Example).replace("[Video Size]\r\nSort=1", "[Video Size]\r\nSort=2") << "set" << false;
        QTest::newRow("key in other letter case")
            << QByteArray(Example).replace("Video Size", "video size") << "set" << false;
        QTest::newRow("loaded with it chosen")
            << QByteArray(Example).replace("Value=,320x240,,\r\nIndex=0", "Value=,320x240,,\r\nIndex=2") << "" << true;
    }
    void customSizeOpens()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, action);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        auto form = createWithProfiles(dir, {{"P", file}});
        // Uses whichever editor holds the Video Size row; the audio case needs this.
        TValueListEditor *editor = form->vleAudio->rows()->findRow(QStringLiteral("Video Size")) >= 0 ? form->vleAudio
                                                                                                   : form->vleVideo;
        if (action == QLatin1String("set")) {
            editor->setValue(QStringLiteral("Video Size"), QStringLiteral("Custom Size"));
        } else if (action == QLatin1String("dclick")) {
            QVERIFY(activate(form.get()));
            // Items run Original Size, 320x240, Custom Size, so a double click stepping from
            // 320x240 reaches Custom Size.
            editor->setValue(QStringLiteral("Video Size"), QStringLiteral("320x240"));
            QVERIFY(!form->SizeForm->isVisible());
            doubleClick(*editor, 0);
        }
        QCOMPARE(form->SizeForm->isVisible(), opens);
        // Main window input is disabled exactly while the size dialog is showing.
        QCOMPARE(form->MainInputEnabled(), !opens);
        if (opens) {
            QVERIFY(form->SizeForm->isEnabled());
            // Closing the dialog ends this test, so that the next row starts with no dialog open.
            form->SizeForm->close();
        }
    }

    void sizeDialog_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // "message" is the box's title and text joined by '|'; "value" is the Video Size row
        // afterwards.
        QTest::addColumn<QString>("action");   // ok, cancel, close, escape
        QTest::addColumn<QString>("message");  // caption|text of the message, if any
        QTest::addColumn<QString>("value");    // the row afterwards
        const QString badWidth = QStringLiteral("Incorrect Width|Please specify a proper width for output videos.");
        const QString badHeight = QStringLiteral("Incorrect Height|Please specify a proper height for output videos.");
        QTest::newRow("ok") << "640" << "480" << "ok" << "" << "640x480";
        // Texts are stored as typed, joined with 'x'; a leading space stays.
        QTest::newRow("texts kept as typed") << " 640" << "480" << "ok" << "" << " 640x480";
        // Texts with a "$" prefix pass the check and are stored unconverted.
        QTest::newRow("hexadecimal") << "$280" << "$1E0" << "ok" << "" << "$280x$1E0";
        // A size is a positive number of pixels.
        QTest::newRow("0x0") << "0" << "0" << "ok" << badWidth << "Custom Size";
        QTest::newRow("negative height") << "$280" << "-5" << "ok" << badHeight << "Custom Size";
        // "0x0" given as a height is refused like zero.
        QTest::newRow("zero height") << "640" << "0x0" << "ok" << badHeight << "Custom Size";
        QTest::newRow("bad width") << "abc" << "480" << "ok" << badWidth << "Custom Size";
        QTest::newRow("empty width") << "" << "480" << "ok" << badWidth << "Custom Size";
        QTest::newRow("bad height") << "640" << "48 0" << "ok" << badHeight << "Custom Size";
        // When both texts are bad, only the width message appears.
        QTest::newRow("width reported first") << "x" << "y" << "ok" << badWidth << "Custom Size";
        // Cancel, the title-bar close and Escape each put "Original Size" back.
        QTest::newRow("cancel") << "640" << "480" << "cancel" << "" << "Original Size";
        QTest::newRow("title bar close") << "640" << "480" << "close" << "" << "Original Size";
        QTest::newRow("escape") << "640" << "480" << "escape" << "" << "Original Size";
    }
    void sizeDialog()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, value);
        QTemporaryDir dir;
        // No "Original Size" among the captions: a cancel still writes it.
        auto form = createWithProfiles(
            dir, {{"P", QByteArray(Example).replace("Original Size,320x240", "320x240").replace("Value=,320x240,,", "Value=320x240,,")}});
        TSizeForm *size = form->SizeForm;
        QVERIFY(activate(form.get()));
        form->vleVideo->setValue(QStringLiteral("Video Size"), QStringLiteral("Custom Size"));
        QVERIFY(size->isVisible());
        QVERIFY(!form->MainInputEnabled());
        QCOMPARE(size->windowTitle(), QStringLiteral("Video Size of output files"));
        // The dialog is expected at a fixed 336 × 106.
        QCOMPARE(size->size(), QSize(336, 106));
        size->edtWidth->setText(width);
        size->edtHeight->setText(height);

        QString seen;
        // The message box runs modally inside click(), so a 20 ms timer polls for it from within
        // that loop. It records the title and text, checks the icon and presses OK, and otherwise
        // the action would never return.
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = box->windowTitle() + QLatin1Char('|') + box->text();
                QCOMPARE(box->icon(), QMessageBox::Information);
                box->button(QMessageBox::Ok)->click();
            }
        });
        watcher.start();
        if (action == QLatin1String("ok"))
            size->btnOK->click();
        else if (action == QLatin1String("cancel"))
            size->btnCancel->click();
        else if (action == QLatin1String("close"))
            size->close();
        else
            QTest::keyClick(size, Qt::Key_Escape);
        // By now any message box has been answered, because the action returns only after it
        // closes.
        watcher.stop();

        QCOMPARE(seen, message);
        QCOMPARE(form->vleVideo->value(QStringLiteral("Video Size")), value);
        // The dialog stays open only when a message was shown, and main input stays disabled until
        // it closes.
        QCOMPARE(size->isVisible(), !message.isEmpty());
        QCOMPARE(form->MainInputEnabled(), message.isEmpty());
        if (!message.isEmpty()) {
            // After a message, focus sits on the edit named in it: Width or Height.
            QCOMPARE(size->focusWidget(), message.contains(QLatin1String("Width")) ? size->edtWidth : size->edtHeight);
            size->btnCancel->click();
            // Cancelling after a refused entry also writes "Original Size" and enables the main
            // window again.
            QCOMPARE(form->vleVideo->value(QStringLiteral("Video Size")), QStringLiteral("Original Size"));
            QVERIFY(form->MainInputEnabled());
        }
        // The texts stay for the next showing.
        QCOMPARE(size->edtWidth->text(), width);
    }
};

QTEST_MAIN(TestProfileEditors)
#include "tst_profileeditors.moc"
