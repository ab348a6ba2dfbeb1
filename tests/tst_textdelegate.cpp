// The task list's text cells painted from kept layouts: the same pixels as Qt's own
// delegate, in every state the list shows, and each text laid out once for its width.
// Its header measured in its own font looks as Qt's own header.
#include "app/ui/programstyle.h"
#include "tasks/pathelide.h"
#include "tasks/ui/listheader.h"
#include "tasks/ui/textdelegate.h"

#include <QtTest>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

class TestTextDelegate : public QObject
{
    Q_OBJECT
    static QImage Shot(QTreeView &view)
    {
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.viewport()->render(&image);
        return image;
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setStyle(new ProgramStyle); }

    // A path in a cell too narrow for it: the file name stays whole, the folder gives way
    // in its middle; a name too long even alone gives way in its own middle. (Widths here
    // are in characters.)
    void elidePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "/home/ann/clips/a.mp4" << 21 << "/home/ann/clips/a.mp4";
        QTest::newRow("folder shortened in its middle") << "/home/ann/videos/2024/holiday.mp4" << 24
                                                        << "/home/\u2026/2024/holiday.mp4";
        QTest::newRow("only the name is left") << "/home/ann/videos/holiday.mp4" << 13 << "\u2026/holiday.mp4";
        QTest::newRow("name shortened in its middle") << "/home/ann/a-very-long-file-name.mp4" << 12
                                                      << "a-very\u2026e.mp4";
        QTest::newRow("no folder") << "holiday-in-the-mountains.mp4" << 12 << "holida\u2026s.mp4";
        QTest::newRow("nothing fits") << "/a/b.mp4" << 0 << "\u2026";
    }
    void elidePath()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(QString, shown);
        const QString got = ElidePath(path, width, [](const QString &t) { return int(t.size()); });
        QCOMPARE(got, shown);
        QVERIFY(got.size() <= std::max(width, 1));
    }

    void sameAsQtDelegate_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("nameWidth");
        QTest::newRow("list") << true << false << 160;
        QTest::newRow("locked during a run") << false << false << 160;
        QTest::newRow("focused, current row") << true << true << 160;
        QTest::newRow("narrow: names elided") << true << false << 45;
    }
    void sameAsQtDelegate()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        QFETCH(int, nameWidth);
        QStandardItemModel model;
        const QStringList rows[] = {
            {QStringLiteral("/home/u/Videos/holiday 2019 — beach.mp4"), QStringLiteral("00:02:31"), QStringLiteral("Converting 45%")},
            {QStringLiteral("Ünïcödé 映画 файл.mkv"), QStringLiteral("01:00:00"), QStringLiteral("Complete")},
            {QStringLiteral("a.avi"), QString(), QStringLiteral("Error")},
            {QStringLiteral("two\nlines.vob"), QStringLiteral("00:00:01"), QStringLiteral("OK")},
        };
        for (const QStringList &r : rows) {
            QList<QStandardItem *> items;
            for (const QString &t : r)
                items << new QStandardItem(t);
            model.appendRow(items);
        }
        model.item(1, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.item(0, 2)->setTextAlignment(Qt::AlignCenter);
        QTreeView view;
        view.setModel(&model);
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.resize(420, 160);
        view.setColumnWidth(0, nameWidth);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.setCurrentIndex(model.index(2, 1));
        if (focused)
            view.setFocus();
        view.setEnabled(enabled);
        const QImage qt = Shot(view);
        TTextDelegate delegate;
        view.setItemDelegate(&delegate);
        const QImage ours = Shot(view);
        QCOMPARE(ours, qt);
        // Painted again, every text comes from what was kept.
        const int made = delegate.layoutsMade();
        QVERIFY(made > 0);
        QCOMPARE(Shot(view), qt);
        QCOMPARE(delegate.layoutsMade(), made);
        view.setItemDelegate(nullptr);
    }

    // The list's header, measured in its regular font instead of bold, is as tall as Qt's
    // and paints the same pixels; each section still has room for its text.
    void headerAsQtDraws()
    {
        QFont font = QApplication::font();
        font.setPointSize(8);
        QStandardItemModel model(0, 3);
        model.setHorizontalHeaderLabels({QStringLiteral("Input File"), QStringLiteral("Duration"), QStringLiteral("Status")});
        const auto shot = [&](QTreeView &view) {
            view.setFont(font);
            view.setModel(&model);
            view.resize(420, 120);
            for (int c = 0; c < 3; ++c)
                view.setColumnWidth(c, 120);
            view.show();
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            view.render(&image);
            return image;
        };
        QTreeView qt, ours;
        auto *header = new TListHeader(&ours);
        ours.setHeader(header);
        const QImage qtImage = shot(qt), ourImage = shot(ours);
        QCOMPARE(header->height(), qt.header()->height());
        QCOMPARE(ourImage, qtImage);
        const QFontMetrics metrics(font);
        for (int c = 0; c < 3; ++c)
            QVERIFY(header->sectionSizeHint(c) >= metrics.horizontalAdvance(model.headerData(c, Qt::Horizontal).toString()));
    }
};

QTEST_MAIN(TestTextDelegate)
#include "tst_textdelegate.moc"
