// The settings dialog's openers, OK, Save as, its profile editors and fold buttons,
// and the about dialog.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "modalanswerer.h"
#include "profiles/profiles.h"
#include "profiles/ui/editorstack.h"
#include "profiles/ui/valuelisteditor.h"
#include "settings/ui/settingform.h"
#include "shell/product.h"
#include "shell/ui/aboutform.h"
#include "testutil.h"

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <memory>

using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// A profile with list rows, a plain editable row and two read-only parameters.
const QByteArray kProfileP = "[Main]\r\nType=mp4\r\nPara=6\r\n"
                             "0=Video Size\r\n1=Disable Audio\r\n2=Bit Exact Algorithms\r\n3=Answer\r\n"
                             "4=Title\r\n5=Locked Pick\r\n"
                             "[Video Size]\r\nSort=1\r\ncmd=-s\r\nCaption=Original Size,320x240,Custom Size,\r\n"
                             "Value=,320x240,,\r\nIndex=0\r\n"
                             "[Disable Audio]\r\nSort=2\r\ncmd=-an\r\nCaption=No,Yes,\r\nValue=,\\,\r\nIndex=0\r\n"
                             "[Bit Exact Algorithms]\r\nSort=3\r\nReadOnly=1\r\nList=0\r\ncmd=-bitexact\r\n"
                             "Caption=Yes\r\nValue=\\\r\n"
                             "[Answer]\r\nSort=2\r\nCaption=Yes,yes,No,\r\nValue=1,2,3,\r\nIndex=2\r\n"
                             "[Title]\r\nSort=3\r\nList=0\r\ncmd=-metadata\r\nCaption=x\r\nValue=x\r\n"
                             "[Locked Pick]\r\nSort=2\r\nReadOnly=1\r\nCaption=A,B,\r\nValue=a,b,\r\nIndex=0\r\n";
// Its single row has Index=1, so the editor shows the second caption, "q2", as checked in
// settingButtonShowsTheMainProfile.
const QByteArray kProfileQ = "[Main]\r\nType=avi\r\nPara=1\r\n0=Q Param\r\n"
                             "[Q Param]\r\nSort=1\r\nCaption=q1,q2,\r\nValue=1,2,\r\nIndex=1\r\n";

}  // namespace


// Each slot starts its own main window with start(), so the state a test leaves behind is limited
// to the temporary directory, which the next start() replaces.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

    ModalAnswerer *boxes = nullptr;
    // Holds the program directory of the latest start(); start() deletes and replaces it, and
    // cleanupTestCase deletes the last one.
    QTemporaryDir *dir = nullptr;
    // Ends in a slash, so paths are built by appending, as in appDir + "Profiles/P.apf".
    QString appDir;

    // Fresh program directory with the profiles P and Q (P is chosen at start).
    std::unique_ptr<TMainForm> start()
    {
        // Deleting the previous QTemporaryDir removes the previous test's files before a new
        // folder is made.
        delete dir;
        dir = new QTemporaryDir;
        appDir = TestUtil::makeAppDir(*dir, false);
        writeFile(appDir + "Profiles/P.apf", kProfileP);
        writeFile(appDir + "Profiles/Q.apf", kProfileQ);
        // The unique_ptr owns the main form, so the window and its settings dialog are destroyed
        // when the test function returns.
        std::unique_ptr<TMainForm> f(CreateWindows(appDir, {}).MainForm);
        f->show();
        return f;
    }
    // The file behind kProfileP, read back by the tests that press OK or Save as.
    QString pPath() const { return appDir + "Profiles/P.apf"; }

    // Maps a row's Sort value to its editor: 1 is video, 2 is audio and any other value is
    // advanced, so 3 gives vleAdvanced.
    static TValueListEditor *editor(TSettingForm *s, int sort)
    {
        return sort == 1 ? s->vleVideo : sort == 2 ? s->vleAudio : s->vleAdvanced;
    }
    // The editor's row keys in row order, used to check which rows landed in which editor.
    static QStringList keys(TValueListEditor *e)
    {
        QStringList k;
        for (const EditorRows::Row &r : e->rows()->rows())
            k << r.key;
        return k;
    }
    // True only when the dialog, OK, Cancel and the output field all take input.
    static bool dialogUsable(TSettingForm *s)
    {
        return s->isEnabled() && s->btnOK->isEnabled() && s->btnCancel->isEnabled() && s->edtOutputDir->isEnabled();
    }

private Q_SLOTS:
    // The tests read boxes() and texts() from this object to see which message boxes appeared, and
    // most tests require that none did.
    void initTestCase() { boxes = new ModalAnswerer(QMessageBox::Ok, this); }
    void cleanupTestCase() { delete dir; }
    // Clearing before each test means each emptiness check covers only that test's boxes.
    void init() { boxes->clear(); }

    // Toolbar opens on page 0 (General), the Setting button on page 1 (Profiles).
    void openers_data()
    {
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<int>("page");
        QTest::newRow("toolbar button") << true << 0;
        QTest::newRow("Setting button") << false << 1;
    }
    void openers()
    {
        QFETCH(bool, toolbar);
        QFETCH(int, page);
        auto f = start();
        TSettingForm *s = f->SettingForm;
        f->edtOutputdir->setText(QStringLiteral("/main/out/"));
        s->BuildProfilesPage();  // made when first needed: here, to be edited before the dialog opens
        s->vleVideo->rows()->setValue("Bit Rate", "edited");
        // Selecting the other page first proves the opener switches pages: for page 0, index 1 is
        // selected here.
        s->pgcSetting->setCurrentIndex(1 - page);
        (toolbar ? static_cast<QAbstractButton *>(f->tbtnSetting) : f->bbtnSetting)->click();
        QVERIFY(s->isVisible());
        QCOMPARE(s->pgcSetting->currentIndex(), page);
        // The tab captions carry five blanks on each side.
        QCOMPARE(s->pgcSetting->tabText(page), page == 0 ? "     General     " : "     Profiles     ");
        QCOMPARE(s->edtOutputDir->text(), QStringLiteral("/main/out/"));
        // The main window takes no input; the dialog does.
        QVERIFY(!f->MainInputEnabled());
        QVERIFY(!f->bbtnSetting->isEnabled());
        QVERIFY(dialogUsable(s));
        if (toolbar) {
            // Nothing is reloaded: the editors keep their edits.
            QCOMPARE(s->cmbProfile->currentIndex(), -1);
            QCOMPARE(s->vleVideo->value("Bit Rate"), QStringLiteral("edited"));
        } else {
            // The Setting button selects the main window's profile in the dialog.
            QCOMPARE(s->cmbProfile->currentIndex(), f->cmbProfile->currentIndex());
        }
        // However the dialog closes, the main window takes input again; its disabled
        // buttons stay disabled.
        s->close();
        QVERIFY(!s->isVisible());
        QVERIFY(f->MainInputEnabled());
        QVERIFY(f->bbtnSetting->isEnabled());
        QVERIFY(!f->tbtnStart->isEnabled());
        // No message box appeared during the open and close.
        QVERIFY2(boxes->boxes().isEmpty(), qPrintable(boxes->texts()));
    }

    // Choosing Q in the main window and pressing Setting loads Q; choosing P and reopening loads
    // P's six rows.
    void settingButtonShowsTheMainProfile()
    {
        auto f = start();
        TSettingForm *s = f->SettingForm;
        f->cmbProfile->setCurrentIndex(1);
        f->bbtnSettingClick();
        QCOMPARE(s->cmbProfile->currentText(), QStringLiteral("Q"));
        QCOMPARE(keys(s->vleVideo), QStringList{"Q Param"});
        QCOMPARE(s->vleVideo->value("Q Param"), QStringLiteral("q2"));
        // The other two editors are emptied and show one empty row.
        QCOMPARE(s->vleAudio->rows()->rowCount(), 0);
        // Zero rows still give an 18-pixel editor, the height of one empty row.
        QCOMPARE(s->vleAudio->height(), 18);
        f->cmbProfile->setCurrentIndex(0);
        s->close();
        f->bbtnSettingClick();
        QCOMPARE(keys(s->vleVideo), QStringList{"Video Size"});
        QCOMPARE(keys(s->vleAudio), (QStringList{"Disable Audio", "Answer", "Locked Pick"}));
        QCOMPARE(keys(s->vleAdvanced), (QStringList{"Bit Exact Algorithms", "Title"}));
        QCOMPARE(s->vleAudio->height(), 54);
        s->close();
        QVERIFY2(boxes->boxes().isEmpty(), qPrintable(boxes->texts()));
    }

    void okWritesSettingsAndProfile_data()
    {
        QTest::addColumn<bool>("sameProfile");
        QTest::newRow("same profile") << true;
        QTest::newRow("different profiles") << false;
    }
    // Runs twice, with the main window on P or on Q, while the dialog always edits P.
    void okWritesSettingsAndProfile()
    {
        QFETCH(bool, sameProfile);
        auto f = start();
        TSettingForm *s = f->SettingForm;
        if (f->vleVideo->value("Video Size").isEmpty())
            QSKIP("needs the main window's profile loading");
        if (!sameProfile) {
            f->cmbProfile->setCurrentIndex(1);
            f->cmbProfileChange();
        }
        // Snapshot of Q, to prove that OK leaves a profile the dialog did not edit untouched.
        const QByteArray qBefore = readFile(appDir + "Profiles/Q.apf");
        f->tbtnSetting->click();
        s->cmbProfile->setCurrentIndex(0);
        s->cmbProfileChange();
        s->vleAudio->setValue("Disable Audio", "Yes");
        s->edtOutputDir->setText(QStringLiteral("/typed/dir"));
        s->btnOK->click();

        QVERIFY(!s->isVisible());
        QVERIFY(f->MainInputEnabled());
        // The folder goes to the main window as typed, and into the file without "Profile".
        QCOMPARE(f->edtOutputdir->text(), QStringLiteral("/typed/dir"));
        const QByteArray prefs = readFile(appDir + "Preferences.ini");
        // The folder is stored exactly as typed, without a trailing slash, between CRLF line ends.
        QVERIFY(prefs.contains("\r\nOutput Path=/typed/dir\r\n"));
        QVERIFY(!prefs.contains("Profile="));
        // Only the dialog's profile is written: one line changes.
        QByteArray expected = kProfileP;
        // Disable Audio's captions are "No,Yes,", so choosing "Yes" turns Index=0 into Index=1 and
        // changes nothing else.
        expected.replace("Value=,\\,\r\nIndex=0", "Value=,\\,\r\nIndex=1");
        QCOMPARE(readFile(pPath()), expected);
        QCOMPARE(readFile(appDir + "Profiles/Q.apf"), qBefore);
        // Sharing the profile, the main window shows the new value; on Q, it keeps Q's rows.
        if (sameProfile)
            QCOMPARE(f->vleAudio->value("Disable Audio"), QStringLiteral("Yes"));
        else
            QCOMPARE(keys(f->vleVideo), QStringList{"Q Param"});
        QVERIFY2(boxes->boxes().isEmpty(), qPrintable(boxes->texts()));
    }

    // Each row sets one value in the dialog, presses OK and names the text expected to change in
    // P's file.
    void writerRules_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("from");  // the text of the file that changes ...
        QTest::addColumn<QByteArray>("to");    // ... into this; both empty: no change
        // Captions "Yes,yes,No,": the expected Index=0 is the first caption matching ignoring
        // case, not Index=1 where "yes" matches exactly.
        QTest::newRow("captions differing in case") << 2 << "Answer" << "yes"
                                                    << QByteArray("Value=1,2,3,\r\nIndex=2")
                                                    << QByteArray("Value=1,2,3,\r\nIndex=0");
        // A List=0 row has no index: the new text replaces both Caption and Value.
        QTest::newRow("plain row abc") << 3 << "Title" << "abc"
                                       << QByteArray("Caption=x\r\nValue=x") << QByteArray("Caption=abc\r\nValue=abc");
        // "Custom Size" is the third caption, so the index becomes 2 even though its Value is
        // empty, like the first caption's.
        QTest::newRow("Custom Size") << 1 << "Video Size" << "Custom Size"
                                     << QByteArray("Value=,320x240,,\r\nIndex=0")
                                     << QByteArray("Value=,320x240,,\r\nIndex=2");
        // ReadOnly=1 rows are not written back: the file must equal kProfileP.
        QTest::newRow("ReadOnly=1 list row") << 2 << "Locked Pick" << "B" << QByteArray() << QByteArray();
        QTest::newRow("ReadOnly=1 plain row") << 3 << "Bit Exact Algorithms" << "No" << QByteArray() << QByteArray();
    }
    void writerRules()
    {
        QFETCH(int, sort);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        auto f = start();
        TSettingForm *s = f->SettingForm;
        f->cmbProfile->setCurrentIndex(0);
        f->bbtnSettingClick();
        // Setting the value through the rows model skips the cell editor, so only the writer's
        // rules are tested.
        editor(s, sort)->rows()->setValue(key, value);
        s->btnOK->click();
        QByteArray expected = kProfileP;
        // An empty from means the whole file must stay as it was; otherwise the from text must
        // really be in the profile before it is replaced.
        if (!from.isEmpty()) {
            QVERIFY(expected.contains(from));
            expected.replace(from, to);
        }
        QCOMPARE(readFile(pPath()), expected);
    }

    // Text with line breaks pasted into a plain row's cell is kept on one line (blanks
    // for the breaks): the profile keeps one line a key, and the keys after it stay put.
    void lineBreakPastedIntoAPlainRow()
    {
        auto f = start();
        TSettingForm *s = f->SettingForm;
        f->cmbProfile->setCurrentIndex(0);
        f->bbtnSettingClick();
        TValueListEditor *v = editor(s, 3);
        // Column 1 is the value column of the Title row.
        const QModelIndex cell = v->model()->index(v->rows()->findRow(QStringLiteral("Title")), 1);
        v->setCurrentIndex(cell);
        // The cast reaches QAbstractItemView::edit(const QModelIndex &), which an edit member
        // declared in a derived class would hide.
        static_cast<QAbstractItemView *>(v)->edit(cell);
        // The inline cell editor is a QLineEdit child of the view; the test fails if none opened.
        auto *line = v->findChild<QLineEdit *>();
        QVERIFY(line);
        line->selectAll();
        // "\n" becomes one blank and "\r\n" two, giving "line1 line2  " with two trailing blanks.
        line->insert(QStringLiteral("line1\nline2\r\n"));
        QTest::keyClick(line, Qt::Key_Return);
        // The cell editor commits after the key has been handled.
        QTRY_COMPARE(v->rows()->value(QStringLiteral("Title")), QStringLiteral("line1 line2  "));
        s->btnOK->click();
        QByteArray expected = kProfileP;
        expected.replace("Caption=x\r\nValue=x", "Caption=line1 line2  \r\nValue=line1 line2  ");
        QCOMPARE(readFile(pPath()), expected);
        QVERIFY2(boxes->boxes().isEmpty(), qPrintable(boxes->texts()));
    }

    // Runs Save as with the file dialog replaced by a hook that returns the target, and checks
    // which files exist afterwards.
    void saveAs_data()
    {
        QTest::addColumn<QString>("target");  // "<dir>" the temporary folder, "" cancelled
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QString>("written");  // the file written, "" the same as target
        QTest::newRow("new file") << "<dir>/out/new.apf" << QByteArray() << "";
        QTest::newRow("existing file") << "<dir>/Profiles/Q.apf" << QByteArray("junk") << "";
        // Saving onto P itself must leave P holding the edit.
        QTest::newRow("onto itself") << "<dir>/Profiles/P.apf" << QByteArray() << "";
        QTest::newRow("cancelled") << "" << QByteArray() << "";
        // The dialog adds its suffix only to a name without a dot.
        QTest::newRow("a dot in the name") << "<dir>/out/H.264 new" << QByteArray() << "<dir>/out/H.264 new.apf";
        // An upper-case suffix counts, so no ".apf" is added and the written file is the target.
        QTest::newRow("suffix in capitals") << "<dir>/out/new.APF" << QByteArray() << "";
    }
    void saveAs()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, existing);
        QFETCH(QString, written);
        auto f = start();
        TSettingForm *s = f->SettingForm;
        // appDir already ends in a slash, so "<dir>/" is replaced together with its slash.
        target.replace("<dir>/", appDir);
        // An empty written column means the file is saved under the target name.
        written = written.isEmpty() ? target : written.replace("<dir>/", appDir);
        QDir().mkpath(appDir + "out");
        if (!existing.isEmpty())
            writeFile(target, existing);
        f->cmbProfile->setCurrentIndex(0);
        f->bbtnSettingClick();
        s->vleAudio->setValue("Disable Audio", "Yes");
        bool asked = false;
        // The hook is given the configured QFileDialog and returns the chosen path; an empty path
        // means the user cancelled.
        s->RunSaveDialog = [&](QFileDialog &d) {
            asked = true;
            [&] {
                QCOMPARE(d.acceptMode(), QFileDialog::AcceptSave);
                QCOMPARE(d.nameFilters(), QStringList{"Profiles (*.apf)"});
                QCOMPARE(d.defaultSuffix(), QStringLiteral("apf"));
                QVERIFY(d.testOption(QFileDialog::DontConfirmOverwrite));
            }();
            return target;
        };
        s->btnSaveAs->click();
        QVERIFY(asked);
        if (QTest::currentTestFailed())
            return;
        QByteArray changed = kProfileP;
        changed.replace("Value=,\\,\r\nIndex=0", "Value=,\\,\r\nIndex=1");
        // With target equal to P's path, the edit goes into P itself.
        const bool ontoItself = target == pPath();
        if (!target.isEmpty())
            QCOMPARE(readFile(written), changed);
        // P changes only when it was the target: pressing Save as does not save the dialog's
        // profile in place.
        QCOMPARE(readFile(pPath()), ontoItself ? changed : kProfileP);
        // Exactly one file lands in out when the target lies there: "H.264 new" gives only "H.264
        // new.apf"; a cancel gives none.
        QCOMPARE(QDir(appDir + "out").entryList(QDir::Files).size(), written.contains("/out/") ? 1 : 0);
        QVERIFY2(boxes->boxes().isEmpty(), qPrintable(boxes->texts()));
    }

    // Each fold button shrinks its editor to 1 pixel and shows "+", and the next click restores
    // the editor and shows "-".
    void foldButtons()
    {
        auto f = start();
        TSettingForm *s = f->SettingForm;
        f->tbtnSettingClick();
        QCOMPARE(s->vleVideo->keyColumnWidth(), 160);
        // The audio editor holds six rows, so 6 × 18 = 108 pixels; the advanced editor's two rows
        // give 36.
        QCOMPARE(keys(s->vleAudio), (QStringList{"Audio Codec", "Audio Bitrate", "Sample Rate", "Channels", "Volumn",
                                                 "Disable Audio"}));
        QCOMPARE(s->vleVideo->height(), 108);
        QCOMPARE(s->vleAdvanced->height(), 36);
        s->btnVideo->click();
        QCOMPARE(s->vleVideo->height(), 1);
        QCOMPARE(s->btnVideo->text(), QStringLiteral("+"));
        s->btnVideo->click();
        // Unfolding gives 109, one pixel more than the 108 the editor had before folding; the
        // advanced editor likewise goes from 36 to 37.
        QCOMPARE(s->vleVideo->height(), 109);
        QCOMPARE(s->btnVideo->text(), QStringLiteral("-"));
        s->btnAdvanced->click();
        s->btnAdvanced->click();
        QCOMPARE(s->vleAdvanced->height(), 37);
        // Unlike the main window, a double-click on a header bar does nothing.
        QTest::mouseDClick(s->panAudio, Qt::LeftButton, {}, QPoint(100, 9));
        QCOMPARE(s->vleAudio->height(), 108);
        QCOMPARE(s->btnAudio->text(), QStringLiteral("-"));
    }

    // Loading a profile into a folded editor shows it at 18 pixels per row, but the button stays
    // "+".
    void loadWhileFolded()
    {
        auto f = start();
        TSettingForm *s = f->SettingForm;
        f->tbtnSettingClick();
        s->btnAudio->click();
        s->cmbProfile->setCurrentIndex(0);
        s->cmbProfileChange();
        // Shown again at 18 per row; the button keeps "+" and the next click unfolds.
        QCOMPARE(s->vleAudio->height(), 54);
        QCOMPARE(s->btnAudio->text(), QStringLiteral("+"));
        s->btnAudio->click();
        // 3 × 17 + 3 + 1 = 55, one pixel more than the 54 the load gave.
        QCOMPARE(s->vleAudio->height(), 3 * 17 + 3 + 1);
    }

    // Covers a cancelled pick, a folder that gets a trailing slash and the root, which keeps its
    // single slash.
    void browse_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cancelled") << false << "" << "/before/";
        QTest::newRow("folder") << true << "/srv/out" << "/srv/out/";
        QTest::newRow("root") << true << "/" << "/";
    }
    void browse()
    {
        QFETCH(bool, chosen);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        auto f = start();
        TSettingForm *s = f->SettingForm;
        f->tbtnSettingClick();
        s->edtOutputDir->setText(QStringLiteral("/before/"));
        QWidget *owner = nullptr;
        QString title;
        bool preselected = true;
        // The hook replaces the folder picker: it records the owner and title it gets, and on
        // success writes the folder into picked.
        s->BrowseFolder = [&](QWidget *o, const QString &t, QString &picked) {
            owner = o;
            title = t;
            preselected = !picked.isEmpty();
            if (chosen)
                picked = folder;
            return chosen;
        };
        s->sbtnBrowse->click();
        QCOMPARE(owner, static_cast<QWidget *>(s));
        QCOMPARE(title, QStringLiteral("Select the output directory."));
        // picked arrives empty, so the picker starts with no folder selected even though the field
        // holds "/before/".
        QVERIFY(!preselected);
        QCOMPARE(s->edtOutputDir->text(), expected);
        // Browsing changes only the dialog's field; the main window keeps appDir until OK.
        QCOMPARE(f->edtOutputdir->text(), appDir);
    }

    // A read-only P is still loaded and shown in full, with a message naming its path, and the
    // file is left unchanged.
    void profileThatCannotBeRewritten()
    {
        auto f = start();
        TSettingForm *s = f->SettingForm;
        QFile::setPermissions(pPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // Messages from starting the window are dropped, so only those from opening the dialog are
        // checked.
        boxes->clear();
        f->cmbProfile->setCurrentIndex(0);
        f->bbtnSettingClick();
        QVERIFY(!boxes->boxes().isEmpty());
        for (const ModalAnswerer::Box &b : boxes->boxes())
            QVERIFY2(b.text.contains(pPath()) && b.text.contains("read-only"), qPrintable(b.text));
        // The editors show what was read, at their full heights.
        QCOMPARE(keys(s->vleAudio), (QStringList{"Disable Audio", "Answer", "Locked Pick"}));
        QCOMPARE(s->vleAudio->height(), 54);
        QCOMPARE(readFile(pPath()), kProfileP);
        QVERIFY(dialogUsable(s));
        s->close();
    }

    // Changes made on both pages, saved by Save as and OK, must still be there after a new window
    // is created from the same directory.
    void everythingSurvivesARestart()
    {
        auto f = start();
        TSettingForm *s = f->SettingForm;
        f->tbtnSetting->click();
        s->BrowseFolder = [&](QWidget *, const QString &, QString &picked) {
            picked = dir->path() + "/videos";
            return true;
        };
        s->sbtnBrowse->click();
        // Each box is clicked once; the checks after the restart expect OpenDir off, Exit on and
        // Rename selected.
        s->chkOpenDir->click();
        s->chkExit->click();
        s->rdbRename->click();
        s->cmbSyn->setCurrentIndex(1);
        s->pgcSetting->setCurrentIndex(1);
        s->cmbProfile->setCurrentIndex(0);
        s->cmbProfileChange();
        s->vleAudio->setValue("Disable Audio", "Yes");
        s->vleAdvanced->setValue("Title", "holiday");
        // Save as writes the edited P as Mine.apf, and OK then writes the same edits into P.
        s->RunSaveDialog = [&](QFileDialog &) { return appDir + "Profiles/Mine.apf"; };
        s->btnSaveAs->click();
        s->btnOK->click();
        f->cmbProfile->setCurrentIndex(1);
        // Whatever name is at index 1 is remembered, to be looked up after the restart.
        const QString chosen = f->cmbProfile->currentText();
        QVERIFY(f->close());
        f.reset();

        std::unique_ptr<TMainForm> g(CreateWindows(appDir, {}).MainForm);
        g->show();
        s = g->SettingForm;
        QCOMPARE(g->edtOutputdir->text(), dir->path() + "/videos/");
        // The chosen profile is kept by its name: "Mine" now comes first and moves it on.
        QCOMPARE(g->cmbProfile->itemText(0), QStringLiteral("Mine"));
        QCOMPARE(g->cmbProfile->currentIndex(), 2);
        QCOMPARE(g->cmbProfile->currentText(), chosen);
        QVERIFY(!s->cmbProfile);  // the Profiles page is made when first needed
        s->BuildProfilesPage();
        // Mine, P and Q.
        QCOMPARE(s->cmbProfile->count(), 3);
        QCOMPARE(s->cmbSyn->currentIndex(), 1);
        QVERIFY(!s->chkOpenDir->isChecked());
        QVERIFY(s->chkExit->isChecked());
        QVERIFY(s->rdbRename->isChecked());
        // Both files hold the two edits: Mine from Save as, P from OK.
        for (const QString &name : {QStringLiteral("P"), QStringLiteral("Mine")}) {
            s->cmbProfile->setCurrentText(name);
            s->cmbProfileChange();
            QCOMPARE(s->vleAudio->value("Disable Audio"), QStringLiteral("Yes"));
            QCOMPARE(s->vleAdvanced->value("Title"), QStringLiteral("holiday"));
        }
        QVERIFY2(boxes->boxes().isEmpty(), qPrintable(boxes->texts()));
    }

    // Checks the about dialog's texts, its size and that the main window takes no input while it
    // is shown.
    void aboutDialog()
    {
        auto f = start();
        // An empty preferences file must not change the texts shown.
        writeFile(appDir + "Preferences.ini", "");
        f->tbtnAbout->click();
        TAboutForm *a = f->AboutForm;
        QVERIFY(a && a->isVisible());
        QCOMPARE(a->windowTitle(), QStringLiteral("About"));
        QCOMPARE(a->size(), QSize(503, 290));
        const QStringList texts{a->labProgramName->text(), a->labVersion->text(), a->labWebsite->text(),
                                a->labMore->text(),        a->Label8->text(),     a->Label9->text(),
                                a->Label10->text(),        a->btnTech->text(),    a->btnSales->text(),
                                a->btnOK->text()};
        QCOMPARE(texts, (QStringList{"Orvelle Video Converter", "Version 3.0", Product::WebSite, "(More)",
                                     Product::RelatedNames[0], Product::RelatedNames[1], Product::RelatedNames[2],
                                     "Tech Support", "Sales Support", "&OK"}));
        QVERIFY(a->labCopyright->text().contains(Product::Maker));
        QVERIFY(a->labCopyright->text().contains(Product::Years));
        QCOMPARE(a->labMoreCaption->text(), QStringLiteral("More video converting softwares"));
        QCOMPARE(a->Label9->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!f->MainInputEnabled());
        QVERIFY(a->isEnabled() && a->btnOK->isEnabled());
        a->btnOK->click();
        QVERIFY(!a->isVisible());
        QVERIFY(f->MainInputEnabled());
        // Shown again: the same texts, and the main window is disabled again.
        f->VersionText = QStringLiteral("9.9");
        f->tbtnAbout->click();
        QCOMPARE(a->labVersion->text(), QStringLiteral("Version 3.0"));
        QVERIFY(!f->MainInputEnabled());
        a->close();
        QVERIFY(f->MainInputEnabled());
    }

    void aboutLinks_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("url");
        QTest::newRow("web site") << "labWebsite" << Product::WebSite;
        QTest::newRow("(More)") << "labMore" << Product::WebSite;
        QTest::newRow("Tech Support") << "btnTech" << "mailto:" + Product::SupportMail;
        QTest::newRow("Sales Support") << "btnSales" << "mailto:" + Product::SalesMail;
        QTest::newRow("product 1") << "Label8" << Product::RelatedPages[0];
        QTest::newRow("product 2") << "Label9" << Product::RelatedPages[1];
        QTest::newRow("product 3") << "Label10" << Product::RelatedPages[2];
    }
    // Each row clicks one control and expects exactly one URL to be opened, with the about dialog
    // still shown.
    void aboutLinks()
    {
        QFETCH(QString, control);
        QFETCH(QString, url);
        auto f = start();
        f->tbtnAboutClick();
        TAboutForm *a = f->AboutForm;
        // Maps the row's name to the widget to click; at() throws if a row names a widget missing
        // from the map.
        const std::map<QString, QWidget *> controls{{"labWebsite", a->labWebsite}, {"labMore", a->labMore},
                                                    {"btnTech", a->btnTech},       {"btnSales", a->btnSales},
                                                    {"Label8", a->Label8},         {"Label9", a->Label9},
                                                    {"Label10", a->Label10}};
        UrlRecorder recorder;
        // With handlers set, QDesktopServices::openUrl passes URLs of these schemes to the
        // recorder's open slot instead of launching a program.
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        QTest::mouseClick(controls.at(control), Qt::LeftButton);
        // Handlers are removed before comparing, so a failed comparison cannot leave them set for
        // later tests.
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl(url)});
        QVERIFY(a->isVisible());
        a->close();
    }
};

// QTEST_MAIN creates the application object, so windows can be created, and runs every private
// slot as a test.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
