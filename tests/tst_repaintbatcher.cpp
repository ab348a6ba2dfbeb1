// The task list view while rows pour in: the first change after a quiet spell shows at
// once, the changes that follow it show together when the interval has passed.
#include "tasks/tasklist.h"
#include "tasks/ui/repaintbatcher.h"

#include <QTreeView>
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
};

QTEST_MAIN(TestRepaintBatcher)
#include "tst_repaintbatcher.moc"
