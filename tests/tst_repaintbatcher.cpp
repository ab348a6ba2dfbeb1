// Repaints held back and shown together. The task list view while rows pour in: the
// first change after a quiet spell shows at once, the changes that follow it show together
// when the interval has passed. The window during a run: painted at most once an
// interval, at once for the user's own input.
#include "app/ui/paintpacer.h"
#include "tasks/tasklist.h"
#include "tasks/ui/repaintbatcher.h"

#include <QLabel>
#include <QProgressBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *w) : QObject(w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
}  // namespace

class TestRepaintBatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A burst of inserts and writes: the first shows, the rest wait, then all show together.
    void burstShowsTogether_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("rows added") << "add";
        QTest::newRow("cells written") << "write";
        QTest::newRow("rows removed") << "remove";
    }
    void burstShowsTogether()
    {
        QFETCH(QString, change);
        TaskList list;
        for (int i = 0; i < 5; ++i)
            list.appendRow(QStringLiteral("row %1").arg(i));
        QTreeView view;
        auto *batcher = new TRepaintBatcher(&view, list.model(), 60 * 1000);
        view.setModel(list.model());
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *counter = new PaintCounter(view.viewport());

        const auto makeChange = [&](int i) {
            if (change == "add")
                list.appendRow(QStringLiteral("new %1").arg(i));
            else if (change == "write")
                list.setCell(i % 5, ColCaption, QStringLiteral("written %1").arg(i));
            else
                list.removeRow(0);
        };
        makeChange(0);
        QVERIFY(!batcher->isHolding());
        QTRY_VERIFY(counter->paints > 0);
        QTest::qWait(100);  // the view's own follow-up (its delayed layout) shows too
        const int shown = counter->paints;
        for (int i = 1; i < 4; ++i) {
            makeChange(i);
            QVERIFY(batcher->isHolding());
            QCoreApplication::processEvents();
        }
        QTest::qWait(50);
        QCOMPARE(counter->paints, shown);
        batcher->flush();
        QVERIFY(!batcher->isHolding());
        QVERIFY(view.viewport()->updatesEnabled());
        QTRY_VERIFY(counter->paints > shown);
    }

    // The waiting changes show by themselves once the interval has passed.
    void intervalEndsTheWait()
    {
        TaskList list;
        QTreeView view;
        auto *batcher = new TRepaintBatcher(&view, list.model(), 500);
        view.setModel(list.model());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        list.appendRow(QStringLiteral("a"));
        list.appendRow(QStringLiteral("b"));
        QVERIFY(batcher->isHolding());
        QTRY_VERIFY(!batcher->isHolding());
        QVERIFY(view.viewport()->updatesEnabled());
        QCOMPARE(view.visualRect(list.model()->index(1, 0)).isEmpty(), false);
    }

    // While pacing, changes after a paint wait for the interval, also a bar's immediate
    // repaint; turning pacing off, the interval's end or the user's input paints them.
    void windowPacing_data()
    {
        QTest::addColumn<QString>("release");
        QTest::newRow("pacing off") << "off";
        QTest::newRow("interval ends") << "interval";
        QTest::newRow("user clicks") << "click";
        // Typed text that an input method gives, and a key a widget passes on: neither
        // comes as the window system's own key event, both are the user's.
        QTest::newRow("input method commits") << "input method";
        QTest::newRow("key passed on") << "key";
    }
    void windowPacing()
    {
        QFETCH(QString, release);
        QWidget window;
        auto *label = new QLabel(QStringLiteral("0%"), &window);
        auto *bar = new QProgressBar(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(label);
        layout->addWidget(bar);
        window.resize(300, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *pacer = new TPaintPacer(&window, release == "interval" ? 300 : 60 * 1000);
        auto *labelPaints = new PaintCounter(label);
        auto *barPaints = new PaintCounter(bar);
        pacer->setPacing(true);

        // The first change shows as soon as the event loop runs, the bar with the label
        // set after it: the bar's own immediate repaint waits for it.
        const int barBefore = barPaints->paints;
        bar->setValue(10);
        label->setText(QStringLiteral("10%"));
        QCOMPARE(barPaints->paints, barBefore);
        QTRY_VERIFY(labelPaints->paints > 0 && barPaints->paints > barBefore);
        const int labelShown = labelPaints->paints, barShown = barPaints->paints;
        label->setText(QStringLiteral("2%"));
        bar->setValue(40);  // repaints at once unless held
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(labelPaints->paints, labelShown);
        QCOMPARE(barPaints->paints, barShown);
        QVERIFY(pacer->paintsHeld() > 0);

        if (release == "off") {
            pacer->setPacing(false);
            QVERIFY(labelPaints->paints > labelShown);  // painted before it returns
        } else if (release == "click" || release == "input method" || release == "key") {
            if (release == "click") {
                QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 95));
            } else if (release == "input method") {
                QInputMethodEvent typed;
                typed.setCommitString(QStringLiteral("x"));
                QCoreApplication::sendEvent(&window, &typed);
            } else {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                QCoreApplication::sendEvent(&window, &key);
            }
            label->setText(QStringLiteral("3%"));
            // At once: the interval is a minute.
            QTRY_VERIFY_WITH_TIMEOUT(labelPaints->paints > labelShown, 1000);
        } else {
            QTRY_VERIFY(labelPaints->paints > labelShown);
        }
        QVERIFY(barPaints->paints > barShown);
    }
};

QTEST_MAIN(TestRepaintBatcher)
#include "tst_repaintbatcher.moc"
