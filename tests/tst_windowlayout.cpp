// The main window's shape under the user's hands: the run panel's texts fit at any width,
// the tool bar keeps its height, the splitter bar answers only a plain left-button drag,
// the key/value editors' column border can be dragged, and Help opens the manual.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "profiles/ui/valuelisteditor.h"
#include "settings/ui/settingform.h"
#include "testutil.h"

#include <QtTest>
#include <QDesktopServices>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolTip>
#include <QComboBox>
#include <QHelpEvent>
#include <QTreeView>
#include <memory>

namespace {

// A mouse move as the window system delivers it: position, held buttons and keys.
void sendMove(QWidget *w, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, keys);
    QApplication::sendEvent(w, &move);
}

void sendButton(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, keys);
    QApplication::sendEvent(w, &e);
}

const QString kLongName = QStringLiteral("a rather long name of a holiday video taken on the beach in the evening.mp4");

}  // namespace

class TestWindowLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_appDir;

    std::unique_ptr<TMainForm> shown()
    {
        std::unique_ptr<TMainForm> f(CreateWindows(m_appDir, {}).MainForm);
        f->show();
        if (!QTest::qWaitForWindowExposed(f.get()))
            return nullptr;
        return f;
    }

private Q_SLOTS:
    void initTestCase() { m_appDir = TestUtil::makeAppDir(m_dir, true); }

    // Every label of the run panel shows its whole text, none runs into the next, and the
    // bars keep clear of the percentages: at the default size, wider, and as narrow as the
    // window goes, with the widest texts a run shows.
    void runPanelTextsFit_data()
    {
        QTest::addColumn<int>("windowWidth");  // 0: the default size
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("file");
        QTest::newRow("default, at start") << 0 << QStringLiteral("0%") << QStringLiteral("00:00:00")
                                           << QStringLiteral("No File");
        QTest::newRow("default, at the end") << 0 << QStringLiteral("100%") << QStringLiteral("00:12:34")
                                             << QStringLiteral("clip.mp4");
        QTest::newRow("wide") << 1200 << QStringLiteral("100%") << QStringLiteral("01:02:03") << kLongName;
        QTest::newRow("narrowest") << 200 << QStringLiteral("100%") << QStringLiteral("00:00:00") << kLongName;
        QTest::newRow("clock past 99 hours") << 0 << QStringLiteral("57%") << QStringLiteral("123:45:07") << kLongName;
        QTest::newRow("long name with its figures") << 0 << QStringLiteral("57%") << QStringLiteral("00:01:07")
                                                    << kLongName + QStringLiteral(" \u2014 00:00:04 left \u2014 9.3\u00d7");
    }
    void runPanelTextsFit()
    {
        QFETCH(int, windowWidth);
        QFETCH(QString, percent);
        QFETCH(QString, clock);
        QFETCH(QString, file);
        auto f = shown();
        QVERIFY(f);
        if (windowWidth > 0)
            f->resize(windowWidth, f->height());
        // The panel as a run shows it.
        f->panBottomCenter->hide();
        f->panBottomLeft->show();
        f->labCurProgress->setText(percent);
        f->labTotalProgress->setText(percent);
        f->labElapsed->setText(clock);
        f->labRemaining->setText(clock);
        f->labConvertingFile->setText(file);
        QTest::qWait(50);  // the window is laid out again
        QCoreApplication::processEvents();
        if (windowWidth == 0)
            QCOMPARE(f->panMain->width(), 580);

        const int panel = f->panBottomLeft->width();
        QCOMPARE(panel, f->panMain->width());
        const QList<QList<QWidget *>> lines = {
            {f->labConverting, f->labConvertingFile, f->labTimeElapsed, f->labElapsed, f->labTimeRemaining,
             f->labRemaining},
            {f->labCurrentProgress, f->pgbCurrent, f->labCurProgress},
            {f->labTotalProgressCaption, f->pgbTotal, f->labTotalProgress},
        };
        for (const QList<QWidget *> &line : lines) {
            for (int i = 0; i < line.size(); ++i) {
                QWidget *w = line[i];
                const QRect r = w->geometry();
                const QString where = QStringLiteral("line %1, item %2").arg(lines.indexOf(line) + 1).arg(i + 1);
                QVERIFY2(r.left() >= 0 && r.right() < panel,
                         qPrintable(QStringLiteral("%1 at %2..%3, outside 0..%4")
                                        .arg(where)
                                        .arg(r.left())
                                        .arg(r.right())
                                        .arg(panel - 1)));
                if (i > 0)
                    QVERIFY2(r.left() >= line[i - 1]->geometry().right() + 3,
                             qPrintable(where + QStringLiteral(" runs into the item before it")));
                auto *label = qobject_cast<QLabel *>(w);
                if (!label || label == f->labConvertingFile)
                    continue;
                const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
                QVERIFY2(label->contentsRect().width() >= needed,
                         qPrintable(QStringLiteral("\"%1\" needs %2 pixels, has %3")
                                        .arg(label->text())
                                        .arg(needed)
                                        .arg(label->contentsRect().width())));
            }
        }
        // The file name: whole when there is room, else shortened in the middle; the label
        // keeps the whole name.
        QCOMPARE(f->labConvertingFile->text(), file);
        const QString shown = f->labConvertingFile->shownText();
        const int room = f->labConvertingFile->contentsRect().width();
        if (QFontMetrics(f->labConvertingFile->font()).horizontalAdvance(file) <= room) {
            QCOMPARE(shown, file);
        } else {
            QVERIFY(shown.contains(QChar(0x2026)));
            QVERIFY(shown.startsWith(file.front()));
            QVERIFY(shown.endsWith(file.back()));
            QVERIFY(QFontMetrics(f->labConvertingFile->font()).horizontalAdvance(shown) <= room);
            // The figures after a name stay whole: the name gives way.
            const qsizetype figures = file.indexOf(QStringLiteral(" \u2014 "));
            if (figures > 0)
                QVERIFY2(shown.endsWith(file.mid(figures)), qPrintable(shown));
        }
        if (windowWidth == 0 && file == QLatin1String("No File"))
            QCOMPARE(shown, file);
    }

    // The tool bar is 75 pixels high and stays so whatever the window's size.
    void toolbarHeight()
    {
        auto f = shown();
        QVERIFY(f);
        QCOMPARE(f->Toolbar1->height(), 75);
        QCOMPARE(f->Toolbar1->minimumHeight(), 75);
        QCOMPARE(f->centralWidget()->y(), 75);
        for (const QSize &size : {QSize(1100, 700), QSize(700, 300)}) {
            f->resize(size);
            QTest::qWait(20);
            QCOMPARE(f->Toolbar1->height(), 75);
            QCOMPARE(f->centralWidget()->y(), 75);
        }
    }

    // The program's own icons: each button shows a picture of its own at the sizes the
    // window uses, and a disabled button shows it greyed.
    void drawnIcons()
    {
        auto f = shown();
        QVERIFY(f);
        const QList<QToolButton *> buttons{f->tbtnAddFile, f->tbtnAddDir, f->tbtnUp,      f->tbtnDown,
                                           f->tbtnRemove,  f->tbtnClear,  f->tbtnStart,   f->tbtnStop,
                                           f->tbtnPause,   f->tbtnSetting, f->tbtnAbout,  f->tbtnHelp};
        QSet<QByteArray> pictures;
        for (QToolButton *b : buttons) {
            for (int side : {16, 48}) {
                const QImage normal = b->icon().pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(normal.size(), QSize(side, side));
                int opaque = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        opaque += normal.pixelColor(x, y).alpha() > 200;
                QVERIFY2(opaque > side * side / 8, qPrintable(b->toolTip()));
                if (side == 48) {
                    pictures.insert(QByteArray(reinterpret_cast<const char *>(normal.constBits()), normal.sizeInBytes()));
                    const QImage disabled =
                        b->icon().pixmap(side, side, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
                    int disabledColoured = 0;
                    for (int y = 0; y < side; ++y)
                        for (int x = 0; x < side; ++x)
                            disabledColoured += disabled.pixelColor(x, y).hsvSaturation() > 60;
                    QVERIFY2(disabledColoured == 0 && disabled != normal, qPrintable(b->toolTip()));
                }
            }
        }
        QCOMPARE(pictures.size(), buttons.size());
    }

    // Only a drag with the left button alone moves the splitter bar: another button or
    // any modifier key held leaves the pane as it is.
    void splitterDrag_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("keys");
        QTest::addColumn<bool>("resizes");
        QTest::newRow("left alone") << int(Qt::LeftButton) << int(Qt::NoModifier) << true;
        QTest::newRow("left + Ctrl") << int(Qt::LeftButton) << int(Qt::ControlModifier) << false;
        QTest::newRow("left + Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false;
        QTest::newRow("left + Alt") << int(Qt::LeftButton) << int(Qt::AltModifier) << false;
        QTest::newRow("left + Meta") << int(Qt::LeftButton) << int(Qt::MetaModifier) << false;
        QTest::newRow("left + Ctrl + Shift") << int(Qt::LeftButton) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                             << false;
        QTest::newRow("left + right") << int(Qt::LeftButton | Qt::RightButton) << int(Qt::NoModifier) << false;
        QTest::newRow("right alone") << int(Qt::RightButton) << int(Qt::NoModifier) << false;
        QTest::newRow("no button") << int(Qt::NoButton) << int(Qt::NoModifier) << false;
    }
    void splitterDrag()
    {
        QFETCH(int, buttons);
        QFETCH(int, keys);
        QFETCH(bool, resizes);
        auto f = shown();
        QVERIFY(f);
        const auto held = Qt::MouseButtons(buttons);
        const auto modifiers = Qt::KeyboardModifiers(keys);
        QWidget *bar = f->panSplitter;
        const QPoint middle(5, bar->height() / 2);
        const int pane = f->panProfile->width();
        const int main = f->panMain->width();
        const Qt::MouseButton first = held & Qt::LeftButton ? Qt::LeftButton
                                      : held & Qt::RightButton ? Qt::RightButton
                                                              : Qt::NoButton;
        if (first != Qt::NoButton)
            sendButton(bar, QEvent::MouseButtonPress, middle, first, held, modifiers);
        // The mouse goes thirty pixels to the left in three steps; the bar, when it follows,
        // moves under it, so each position is taken afresh from the screen position.
        QPoint mouse = bar->mapToGlobal(middle);
        for (int step = 1; step <= 3; ++step) {
            mouse -= QPoint(10, 0);
            sendMove(bar, bar->mapFromGlobal(mouse), held, modifiers);
            QTest::qWait(10);
        }
        if (first != Qt::NoButton)
            sendButton(bar, QEvent::MouseButtonRelease, bar->mapFromGlobal(mouse), first, held & ~first, modifiers);
        QTest::qWait(20);
        if (resizes) {
            // Each move keeps the bar's middle under the mouse: 10 + 10 + 10 pixels.
            QCOMPARE(f->panProfile->width(), pane + 30);
            QCOMPARE(f->panMain->width(), main - 30);
        } else {
            QCOMPARE(f->panProfile->width(), pane);
            QCOMPARE(f->panMain->width(), main);
        }
    }

    // At the first start every key and every caption of every shipped profile fits its
    // column (the drop-down button beside a caption included).
    void shippedProfilesFit()
    {
        auto f = shown();
        QVERIFY(f);
        QVERIFY(f->cmbProfile->count() > 5);
        for (int p = 0; p < f->cmbProfile->count(); ++p) {
            f->cmbProfile->setCurrentIndex(p);
            f->cmbProfileChange();
            QApplication::processEvents();
            for (TValueListEditor *e : {f->vleOutput, f->vleVideo, f->vleAudio, f->vleAdvanced}) {
                const QFontMetrics fm(e->font());
                const int keyRoom = e->columnWidth(0) - 3;
                const int valueRoom = e->columnWidth(1) - 3 - TValueListEditor::DropDownWidth;
                for (int r = 0; r < e->rows()->rowCount(); ++r) {
                    const EditorRows::Row &row = e->rows()->row(r);
                    const QString where = f->cmbProfile->currentText() + QStringLiteral(": ") + row.key;
                    QVERIFY2(fm.horizontalAdvance(row.key) <= keyRoom, qPrintable(where));
                    for (const QString &caption : row.items + QStringList{row.value})
                        QVERIFY2(fm.horizontalAdvance(caption) <= valueRoom, qPrintable(where + " = " + caption));
                }
            }
        }
    }

    // The profile pane takes its share of a wider or narrower window; a value that does not
    // fit a narrowed pane is shortened, whole in its tooltip; the Input File's tooltip
    // holds the whole path.
    void paneGrowsAndTextsShowWhole()
    {
        auto f = shown();
        QVERIFY(f);
        const int pane = f->panProfile->width(), list = f->ltvTask->width();
        f->resize(f->width() + 200, f->height());
        QTRY_COMPARE(f->panProfile->width(), pane + 60);
        QTRY_COMPARE(f->ltvTask->width(), list + 140);
        f->resize(f->width() - 200, f->height());
        QTRY_COMPARE(f->panProfile->width(), pane);

        f->cmbProfile->setCurrentIndex(f->cmbProfile->findText(QStringLiteral("AVI - MPEG-4 (Xvid) Video + MP3 Audio")));
        QVERIFY(f->cmbProfile->currentIndex() >= 0);
        f->cmbProfileChange();
        // The splitter bar dragged 100 pixels to the right: a narrower pane.
        QWidget *bar = f->panSplitter;
        sendMove(bar, QPoint(5 + 100, bar->height() / 2), Qt::LeftButton, Qt::NoModifier);
        QTRY_COMPARE(f->panProfile->width(), pane - 100);
        QApplication::processEvents();
        TValueListEditor *e = f->vleVideo;
        const int codecRow = 0;
        const QString codec = e->rows()->row(codecRow).value;
        const QModelIndex cell = e->model()->index(codecRow, 1);
        QVERIFY2(QFontMetrics(e->font()).horizontalAdvance(codec) > e->textRoom(cell, e->columnWidth(1)), qPrintable(codec));
        const auto tipAt = [](QWidget *viewport, QPoint pos) {
            QHelpEvent help(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
            QApplication::sendEvent(viewport, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QTRY_COMPARE(tipAt(e->viewport(), e->visualRect(cell).center()), codec);
        QToolTip::hideText();
        // A key that fits has no tooltip.
        QTRY_COMPARE(tipAt(e->viewport(), e->visualRect(e->model()->index(codecRow, 0)).center()), QString());

        const QString path = m_dir.filePath(QStringLiteral("a/folder/with/a/rather/long/name/") + kLongName);
        ltvItemData r;
        r.SourceFile = path;
        r.Status = QStringLiteral("OK");
        f->Tasks.WriteTaskRow(f->Tasks.appendRow(path), ColAll, r);
        QApplication::processEvents();
        const QRect inputFile = f->ltvTask->visualRect(f->Tasks.model()->index(0, 0));
        QTRY_VERIFY(tipAt(f->ltvTask->viewport(), inputFile.center()).startsWith(path));
        QToolTip::hideText();
    }

    // The splitter bar keeps the main area wide enough for its bottom row.
    void splitterKeepsMainArea()
    {
        auto f = shown();
        QVERIFY(f);
        const int windowWidth = f->width();
        QWidget *bar = f->panSplitter;
        const QPoint middle(5, bar->height() / 2);
        sendButton(bar, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
        sendMove(bar, middle - QPoint(2000, 0), Qt::LeftButton, Qt::NoModifier);
        sendButton(bar, QEvent::MouseButtonRelease, middle - QPoint(2000, 0), Qt::LeftButton, Qt::NoButton);
        QTest::qWait(20);
        QCOMPARE(f->width(), windowWidth);  // the window does not grow
        QVERIFY(f->panMain->width() >= f->panMain->minimumSizeHint().width());
        QVERIFY(f->panBottomLeft->width() >= f->panBottom->minimumWidth());
    }

    // Dragging the border between the key and the value column resizes both columns, in
    // the main window's and the settings dialog's editors; the key column starts at its
    // design width and keeps the dragged width when the editor is resized.
    void editorColumnDrag_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("startWidth");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("expected");  // -1: as far as the value column's minimum allows
        // The main window's key column starts as wide as the shipped profiles' widest key
        // needs (startWidth 0); expected -2: start + dx.
        QTest::newRow("main Video, wider") << "main video" << 0 << 25 << -2;
        QTest::newRow("main Output, narrower") << "main output" << 0 << -40 << -2;
        QTest::newRow("main Audio, to the left edge") << "main audio" << 0 << -500 << TValueListEditor::MinColumnWidth;
        QTest::newRow("main Advanced, past the right edge") << "main advanced" << 0 << 500 << -1;
        QTest::newRow("settings Video, narrower") << "settings video" << 160 << -60 << 100;
        QTest::newRow("settings Advanced, wider") << "settings advanced" << 160 << 20 << 180;
    }
    void editorColumnDrag()
    {
        QFETCH(QString, which);
        QFETCH(int, startWidth);
        QFETCH(int, dx);
        QFETCH(int, expected);
        auto f = shown();
        QVERIFY(f);
        TValueListEditor *e = nullptr;
        if (which.startsWith(QLatin1String("settings"))) {
            f->bbtnSetting->click();
            TSettingForm *s = f->SettingForm;
            QVERIFY(QTest::qWaitForWindowExposed(s));
            e = which.endsWith(QLatin1String("video")) ? s->vleVideo : s->vleAdvanced;
        } else {
            e = which.endsWith(QLatin1String("video"))    ? f->vleVideo
                : which.endsWith(QLatin1String("audio"))  ? f->vleAudio
                : which.endsWith(QLatin1String("output")) ? f->vleOutput
                                                          : f->vleAdvanced;
        }
        QWidget *vp = e->viewport();
        if (startWidth == 0)
            startWidth = f->ProfileKeyColumnWidth();
        if (expected == -2)
            expected = startWidth + dx;
        QCOMPARE(e->keyColumnWidth(), startWidth);
        QCOMPARE(e->columnWidth(0), startWidth);
        const QModelIndex current = e->currentIndex();
        const QStringList values = [&] {
            QStringList v;
            for (const EditorRows::Row &r : e->rows()->rows())
                v << r.value;
            return v;
        }();

        // Hovering over the border shows the column-resize cursor; elsewhere it goes (the
        // grid hears moves without a button only when it tracks the mouse).
        QVERIFY(vp->hasMouseTracking());
        const QPoint border(startWidth, 9);
        sendMove(vp, QPoint(startWidth / 2, 9), Qt::NoButton, Qt::NoModifier);
        QVERIFY(vp->cursor().shape() != Qt::SplitHCursor);
        sendMove(vp, border, Qt::NoButton, Qt::NoModifier);
        QCOMPARE(vp->cursor().shape(), Qt::SplitHCursor);

        // Press one pixel beside the border, drag, release.
        const QPoint press = border + QPoint(dx < 0 ? 1 : -1, 0);
        sendButton(vp, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        sendMove(vp, press + QPoint(dx / 2, 0), Qt::LeftButton, Qt::NoModifier);
        sendMove(vp, press + QPoint(dx, 0), Qt::LeftButton, Qt::NoModifier);
        sendButton(vp, QEvent::MouseButtonRelease, press + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();

        const int want = expected >= 0 ? expected : vp->width() - TValueListEditor::MinColumnWidth;
        QCOMPARE(e->keyColumnWidth(), want);
        QCOMPARE(e->columnWidth(0), want);
        QCOMPARE(e->columnWidth(1), vp->width() - want);
        // A drag is no click on a cell: the current cell, the values and edit mode stay.
        QCOMPARE(e->currentIndex(), current);
        QVERIFY(!e->indexWidget(current));  // no cell editor opened
        QStringList after;
        for (const EditorRows::Row &r : e->rows()->rows())
            after << r.value;
        QCOMPARE(after, values);

        // After the drag, moving on with no button held is just a move.
        sendMove(vp, press + QPoint(dx, 0) + QPoint(0, 20), Qt::NoButton, Qt::NoModifier);
        QCOMPARE(e->keyColumnWidth(), want);

        // Resizing keeps the dragged key width; the value column takes the rest.
        if (which.startsWith(QLatin1String("main")) && expected >= 0) {
            const int before = vp->width();
            f->panProfile->setFixedWidth(f->panProfile->width() + 40);
            QTRY_COMPARE(vp->width(), before + 40);
            QCOMPARE(e->columnWidth(0), want);
            QCOMPARE(e->columnWidth(1), vp->width() - want);
        }
    }

    // A press away from the border still does what a press on a cell does.
    void editorPressBesideBorder()
    {
        auto f = shown();
        QVERIFY(f);
        TValueListEditor *e = f->vleVideo;
        const int row = 3;
        const int keyWidth = f->ProfileKeyColumnWidth();
        const QPoint inKey(keyWidth - 20, row * 18 + 9);
        sendButton(e->viewport(), QEvent::MouseButtonPress, inKey, Qt::LeftButton, Qt::LeftButton);
        sendButton(e->viewport(), QEvent::MouseButtonRelease, inKey, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(e->keyColumnWidth(), keyWidth);
        QCOMPARE(e->currentIndex().row(), row);
        QCOMPARE(e->currentIndex().column(), 1);
    }

    // Help opens the help file beside the program when it is there, otherwise the manual
    // shipped with the program, through the desktop's URL handler.
    void helpOpensManual()
    {
        UrlRecorder opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        auto f = shown();
        QVERIFY(f);
        // The shipped manual, placed by the build, is what the program folder holds.
        const QString manual = m_appDir + QStringLiteral("manual/index.html");
        QVERIFY(QFileInfo::exists(manual));
        f->tbtnHelp->click();
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(manual)});

        const QString helpFile = TestUtil::writeFile(m_appDir + QStringLiteral("OrvelleConverter.chm"), "help");
        opened.urls.clear();
        f->tbtnHelp->click();
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(helpFile)});
        QFile::remove(helpFile);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // The build places the manual as it stands in the sources, and the manual needs
    // nothing from outside:
    // every page, style sheet and picture it names is in its folder.
    void manualShippedWhole()
    {
        const QString source = QStringLiteral(ORVELLE_SOURCE_DIR "data/manual/");
        const QString placed = TestUtil::builtAppDir() + QStringLiteral("manual/");
        const QStringList files = QDir(source).entryList(QDir::Files);
        QVERIFY(files.contains(QStringLiteral("index.html")));
        for (const QString &name : files)
            QCOMPARE(TestUtil::readFile(placed + name), TestUtil::readFile(source + name));

        const QString html = QString::fromUtf8(TestUtil::readFile(source + QStringLiteral("index.html")));
        QVERIFY(html.contains(QStringLiteral("orvelle-cli")));
        QVERIFY(html.contains(QStringLiteral("Overwrite")));
        const QRegularExpression ref(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
        int local = 0;
        for (auto it = ref.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (target.startsWith(QLatin1Char('#'))) {
                // An anchor of the page itself.
                QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(target.mid(1))), qPrintable(target));
                continue;
            }
            QVERIFY2(!target.contains(QLatin1Char(':')) && !target.startsWith(QLatin1String("//")),
                     qPrintable(QStringLiteral("outside resource: ") + target));
            QVERIFY2(QFileInfo::exists(source + target), qPrintable(QStringLiteral("missing: ") + target));
            ++local;
        }
        QVERIFY(local > 0);  // the style sheet
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
