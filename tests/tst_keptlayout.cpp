// The window's layout kept between sessions in "Layout.ini" beside the preferences: the
// window's size, place and maximised state, the profile pane, the preview, the columns
// and the last folders come back at the next start; a first start or a damaged file gives
// the first layout, and "Preferences.ini" keeps only its own keys.
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "settings/windowlayout.h"
#include "testutil.h"

#include <QtTest>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>
#include <memory>
#include <sys/stat.h>

namespace {
// A mouse move as the window system delivers it: position, held buttons and keys.
void sendMove(QWidget *w, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

struct Shape
{
    QSize size;
    int profileWidth = 0, previewHeight = 0;
    QList<int> columns;
    bool operator==(const Shape &o) const
    {
        return size == o.size && profileWidth == o.profileWidth && previewHeight == o.previewHeight && columns == o.columns;
    }
};
char *toString(const Shape &s)
{
    QStringList columns;
    for (int c : s.columns)
        columns << QString::number(c);
    return qstrdup(qPrintable(QStringLiteral("%1x%2 pane %3 preview %4 columns %5")
                                  .arg(s.size.width())
                                  .arg(s.size.height())
                                  .arg(s.profileWidth)
                                  .arg(s.previewHeight)
                                  .arg(columns.join(QLatin1Char(',')))));
}
}  // namespace

class TestKeptLayout : public QObject
{
    Q_OBJECT

    static std::unique_ptr<TMainForm> shown(const QString &appDir)
    {
        std::unique_ptr<TMainForm> form(CreateWindows(appDir, {}).MainForm);
        form->KeepLayoutBetweenSessions();  // as the program's start does
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        QApplication::processEvents();
        return form;
    }
    static Shape shapeOf(TMainForm &f)
    {
        Shape s;
        s.size = f.size();
        s.profileWidth = f.panProfile->width();
        s.previewHeight = f.Splitter1->sizes().value(1);
        for (int c = 0; c < 4; ++c)
            s.columns << f.ltvTask->columnWidth(c);
        return s;
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Changed by hand, kept at close, back at the next start; the preferences file keeps
    // only its own keys.
    void keptAcrossSessions()
    {
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, true);
        const QString folders[] = {dir.filePath("files"), dir.filePath("dirs"), dir.filePath("out")};
        for (const QString &f : folders)
            QVERIFY(QDir().mkpath(f));
        Shape changed;
        QPoint place;  // of the window's inside, as it is kept
        {
            auto form = shown(appDir);
            QVERIFY(form);
            form->resize(1000, 680);
            QTRY_COMPARE(form->size(), QSize(1000, 680));
            // The splitter bar dragged 40 pixels to the left: a wider profile pane.
            const int before = form->panProfile->width();
            const QPoint middle(5, form->panSplitter->height() / 2);
            sendMove(form->panSplitter, middle - QPoint(40, 0), Qt::LeftButton);
            QApplication::processEvents();
            QCOMPARE(form->panProfile->width(), before + 40);
            form->Splitter1->setSizes({200, 150});
            form->ltvTask->header()->resizeSection(0, 333);
            QApplication::processEvents();
            changed = shapeOf(*form);
            place = form->geometry().topLeft();
            form->LastAddFolder = folders[0];
            form->LastAddDirFolder = folders[1];
            form->LastBrowseFolder = folders[2];
            form->close();
        }
        QVERIFY(QFileInfo(appDir + "Layout.ini").isFile());
        const QString prefs = QString::fromUtf8(TestUtil::readFile(appDir + "Preferences.ini"));
        for (const char *key : {"Width", "Columns", "Profile Width", "Preview", "Folders", "Window"})
            QVERIFY2(!prefs.contains(QLatin1String(key)), key);
        auto again = shown(appDir);
        QVERIFY(again);
        QCOMPARE(shapeOf(*again), changed);
        // Where it was left, not moved on by its frame at every start.
        QTRY_COMPARE(again->geometry().topLeft(), place);
        QCOMPARE(again->LastAddFolder, folders[0]);
        QCOMPARE(again->LastAddDirFolder, folders[1]);
        QCOMPARE(again->LastBrowseFolder, folders[2]);

        // Maximised: kept as such, with the size it had before.
        again->showMaximized();
        QTRY_VERIFY(again->isMaximized());
        again->close();
        auto third = shown(appDir);
        QVERIFY(third);
        QTRY_VERIFY(third->isMaximized());
        third->showNormal();
        QTRY_COMPARE(third->size(), changed.size);
    }

    // A first start and every damaged file give the same, first layout.
    void damagedFileGivesFirstLayout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("huge") << "huge";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("values out of range") << "range";
    }
    void damagedFileGivesFirstLayout()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString appDir = TestUtil::makeAppDir(dir, true);
        Shape first;
        {
            auto form = shown(appDir);
            QVERIFY(form);
            first = shapeOf(*form);
        }
        const QString path = appDir + "Layout.ini";
        QVERIFY(!QFileInfo::exists(path));
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "zero") {
            QVERIFY(QFile::link("/dev/zero", path));
        } else if (kind == "huge") {
            TestUtil::writeFile(path, "[Window]\r\nWindow Width=1000\r\nWindow Height=700\r\n" + QByteArray(3 * 1024 * 1024, ' '));
        } else if (kind == "garbage") {
            QByteArray bytes;
            for (int i = 0; i < 5000; ++i)
                bytes += char((i * 7919) % 256);
            TestUtil::writeFile(path, bytes);
        } else if (kind == "range") {
            TestUtil::writeFile(path, "[Window]\r\nWindow Width=99999\r\nWindow Height=-5\r\nProfile Width=0\r\nPreview Height=x\r\n"
                                      "Columns=1,2\r\nList Width=500\r\n");
        }
        QCOMPARE(ReadWindowLayout(path), WindowLayout());
        QElapsedTimer clock;
        clock.start();
        auto form = shown(appDir);
        QVERIFY(form);
        QVERIFY(clock.elapsed() < 10000);  // a FIFO is not waited on
        QCOMPARE(shapeOf(*form), first);
        // At close the layout is written whole in its place: a regular file again.
        form->close();
        struct stat st{};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QVERIFY2(ReadWindowLayout(path).hasGeometry(), TestUtil::readFile(path).constData());
    }
};

QTEST_MAIN(TestKeptLayout)
#include "tst_keptlayout.moc"
