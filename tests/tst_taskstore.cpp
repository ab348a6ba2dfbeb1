// The task store under the list view: rows put in one by one and in batches, rows removed
// in runs, the selection carried through, and the item-model contract the view relies on
// (checked throughout by Qt's model tester).
#include "tasks/taskops.h"
#include "tasks/tasklist.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// Rows A, B, C..., every cell of a row starting with its letter.
void fillRows(TaskList &list, const QString &letters)
{
    for (const QChar c : letters) {
        const int row = list.appendRow(QString(c));
        for (int code = 0; code <= 9; ++code)
            list.setCell(row, code, QString(c) + QString::number(code));
    }
}

// The rows' letters; "?" for a row whose cells do not all belong to its caption.
QString rowsText(const TaskList &list)
{
    QString out;
    for (int r = 0; r < list.count(); ++r) {
        const QString letter = list.cell(r, ColCaption);
        bool whole = true;
        for (int code = 0; code <= 9; ++code)
            whole = whole && list.cell(r, code) == letter + QString::number(code);
        out += whole ? letter : QStringLiteral("?");
    }
    return out;
}

QString selectionText(const TaskList &list)
{
    QString out;
    for (int r : list.selectedRows())
        out += list.cell(r, ColCaption);
    return out;
}

void selectLetters(TaskList &list, const QString &letters)
{
    for (int r = 0; r < list.count(); ++r)
        if (letters.contains(list.cell(r, ColCaption)))
            list.setSelected(r, true);
}

ltvItemData record(const QString &path)
{
    return NewTaskRecord(path, ProbeResults{"00:00:10.50", " 640x480 [SAR 1:1 DAR 4:3]", "00:00:00.0", "00:00:10.50"},
                         ".mp4");
}
}  // namespace

class TestTaskStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<TaskList> m_list;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    TaskList &fresh()
    {
        m_tester.reset();
        m_list = std::make_unique<TaskList>();
        m_tester = std::make_unique<QAbstractItemModelTester>(m_list->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        return *m_list;
    }

private Q_SLOTS:
    void cleanup()
    {
        m_tester.reset();
        m_list.reset();
    }

    // A batch of records goes in after the rows there are, in its order, with one
    // notification; its texts read back as written, the times derived.
    void batchInsert()
    {
        TaskList &list = fresh();
        fillRows(list, "AB");
        QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
        const QVector<ltvItemData> batch{record("/v/one.avi"), record("/v/two.mkv"), record("/v/one.avi")};
        QCOMPARE(list.appendTasks(batch), 2);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 2);
        QCOMPARE(inserted.first().at(2).toInt(), 4);
        QCOMPARE(list.count(), 5);
        QCOMPARE(rowsText(list).left(2), QStringLiteral("AB"));
        for (int i = 0; i < batch.size(); ++i) {
            ltvItemData r;
            list.ReadTaskRow(2 + i, ColAll, r);
            QCOMPARE(r.SourceFile, batch[i].SourceFile);
            QCOMPARE(r.NewName, batch[i].NewName);
            QCOMPARE(r.Status, QStringLiteral("OK"));
            QCOMPARE(r.FrameSize, QStringLiteral(" 640x480 [SAR 1:1 DAR 4:3]"));
            QCOMPARE(r.DurationSecs, 10.5);
            QCOMPARE(r.EndSecs, 10.5);
        }
        // The shown texts are the cells; nothing is editable in place.
        const QModelIndex size = list.model()->index(3, 2);
        QCOMPARE(size.data().toString(), QStringLiteral(" 640x480 [SAR 1:1 DAR 4:3]"));
        QVERIFY(!(size.flags() & Qt::ItemIsEditable));
        QCOMPARE(list.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Input File"));
        QCOMPARE(list.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Status"));

        // An empty batch changes nothing and says nothing.
        QCOMPARE(list.appendTasks({}), 5);
        QCOMPARE(inserted.count(), 1);
    }

    // Writing a whole row reports one change over its cells; writing one sub-item, that
    // cell; writing what is there already, nothing.
    void writesReportTheirCells()
    {
        TaskList &list = fresh();
        fillRows(list, "AB");
        QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
        const ltvItemData r = record("/v/clip.avi");
        list.WriteTaskRow(1, ColAll, r);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex(), list.model()->index(1, 0));
        QCOMPARE(changed[0][1].toModelIndex(), list.model()->index(1, TaskList::ColumnCount - 1));
        list.WriteTaskRow(1, ColAll, r);
        QCOMPARE(changed.count(), 1);
        ltvItemData other = r;
        other.Status = QStringLiteral("Failed");
        list.WriteTaskRow(1, 2, other);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[1][0].toModelIndex(), list.model()->index(1, 3));
        QCOMPARE(list.cell(1, 2), QStringLiteral("Failed"));
        QCOMPARE(list.cell(0, 2), QStringLiteral("A2"));
        // Rows and codes outside the list read as empty and are not written.
        list.setCell(7, 0, QStringLiteral("x"));
        list.setCell(0, 12, QStringLiteral("x"));
        QCOMPARE(list.cell(7, 0), QString());
        QCOMPARE(list.cell(0, 12), QString());
        QCOMPARE(list.count(), 2);
    }

    // Removing a set of rows: the rest keep their order and their cells, each contiguous
    // run goes with one notification, and the selection of the rows that stay stays.
    void removeRows_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("one row") << QList<int>{2} << "" << "ABDEFGH" << 1 << "";
        QTest::newRow("a block") << QList<int>{2, 3, 4} << "CDE" << "ABFGH" << 1 << "";
        QTest::newRow("scattered") << QList<int>{0, 2, 3, 7} << "ACDH" << "BEFG" << 3 << "";
        QTest::newRow("unsorted, repeated") << QList<int>{7, 3, 2, 3, 0} << "" << "BEFG" << 3 << "";
        QTest::newRow("selection kept on the rest") << QList<int>{1, 4, 5} << "ABFH" << "ACDGH" << 2 << "AH";
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << "BG" << "" << 1 << "";
        QTest::newRow("outside the list ignored") << QList<int>{-1, 6, 8, 20} << "" << "ABCDEFH" << 1 << "";
        QTest::newRow("none") << QList<int>{} << "C" << "ABCDEFGH" << 0 << "C";
    }
    void removeRows()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, selected);
        QFETCH(QString, left);
        QFETCH(int, notifications);
        QFETCH(QString, selectedAfter);
        TaskList &list = fresh();
        fillRows(list, "ABCDEFGH");
        selectLetters(list, selected);
        QSignalSpy removed(list.model(), &QAbstractItemModel::rowsRemoved);
        list.removeRows(rows);
        QCOMPARE(rowsText(list), left);
        QCOMPARE(removed.count(), notifications);
        QCOMPARE(selectionText(list), selectedAfter);
    }

    // Many scattered rows at once (more runs than get a notice each): the same outcome.
    void removeManyRuns()
    {
        TaskList &list = fresh();
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
        fillRows(list, letters);
        QList<int> evens;
        QString odd;
        for (int r = 0; r < letters.size(); ++r)
            (r % 2 ? odd += letters[r] : (evens << r, QString()));
        QVERIFY(size_t(evens.size()) > TaskModel::MaxRunNotifications);
        selectLetters(list, "ABDkln");
        QPersistentModelIndex kept(list.model()->index(13, 4));  // "N", sub-item 3
        QPersistentModelIndex lost(list.model()->index(12, 0));  // "M"
        list.removeRows(evens);
        QCOMPARE(rowsText(list), odd);
        QCOMPARE(selectionText(list), QStringLiteral("BDln"));
        QCOMPARE(kept.row(), 6);
        QCOMPARE(kept.data().toString(), QStringLiteral("N3"));
        QVERIFY(!lost.isValid());
    }

    // The current row, when it goes, hands over to the nearest row before it that stays
    // (the first row when none does); a current row that stays keeps its task.
    void currentRowAfterRemoval_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("remove");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("currentAfter");
        QList<int> evens;
        for (int r = 0; r < 40; r += 2)
            evens << r;
        QTest::newRow("a block") << 8 << QList<int>{2, 3} << 3 << "B";
        QTest::newRow("at the start") << 8 << QList<int>{0, 1} << 0 << "C";
        QTest::newRow("at the end") << 8 << QList<int>{6, 7} << 7 << "F";
        QTest::newRow("current stays") << 8 << QList<int>{1} << 4 << "E";
        QTest::newRow("many runs") << 40 << evens << 10 << "J";
        QTest::newRow("many runs, first row current") << 40 << evens << 0 << "B";
        QTest::newRow("many runs, current stays") << 40 << evens << 11 << "L";
        QTest::newRow("all") << 8 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 3 << "";
    }
    void currentRowAfterRemoval()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, remove);
        QFETCH(int, current);
        QFETCH(QString, currentAfter);
        TaskList &list = fresh();
        fillRows(list, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn").left(rows));
        list.selection()->setCurrentIndex(list.model()->index(current, 0), QItemSelectionModel::NoUpdate);
        list.removeRows(remove);
        const QModelIndex now = list.selection()->currentIndex();
        QCOMPARE(now.isValid(), !currentAfter.isEmpty());
        if (now.isValid())
            QCOMPARE(list.cell(now.row(), ColCaption), currentAfter);
    }

    // The Remove command takes exactly the selected rows, however the selection was made.
    void removeSelected_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("left");
        QTest::newRow("none") << "" << "ABCDEFGH";
        QTest::newRow("first and last") << "AH" << "BCDEFG";
        QTest::newRow("every other") << "ACEG" << "BDFH";
        QTest::newRow("a block and one") << "BCDG" << "AEFH";
        QTest::newRow("all") << "ABCDEFGH" << "";
    }
    void removeSelected()
    {
        QFETCH(QString, selected);
        QFETCH(QString, left);
        TaskList &list = fresh();
        fillRows(list, "ABCDEFGH");
        selectLetters(list, selected);
        QCOMPARE(RemoveSelectedTasks(list), selected.size());
        QCOMPARE(rowsText(list), left);
        QCOMPARE(list.firstSelectedRow(), -1);
    }

    // Selected rows as the view selects them: ranges over all columns, overlapping or
    // repeated ranges counted once; a range over some columns only does not select a row.
    void selectedRows()
    {
        TaskList &list = fresh();
        fillRows(list, "ABCDEFGH");
        QAbstractItemModel *m = list.model();
        const int last = TaskList::ColumnCount - 1;
        QItemSelection s;
        s.append(QItemSelectionRange(m->index(5, 0), m->index(6, last)));
        s.append(QItemSelectionRange(m->index(1, 0), m->index(3, last)));
        s.append(QItemSelectionRange(m->index(3, 0), m->index(3, last)));
        s.append(QItemSelectionRange(m->index(7, 0), m->index(7, 2)));
        list.selection()->select(s, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(list.selectedRows(), (QList<int>{1, 2, 3, 5, 6}));
        QCOMPARE(list.firstSelectedRow(), 1);
        QVERIFY(!list.isSelected(7));
        // The rest of row 7's columns complete it.
        list.selection()->select(QItemSelection(m->index(7, 3), m->index(7, last)), QItemSelectionModel::Select);
        QVERIFY(list.isSelected(7));
        QCOMPARE(list.selectedRows(), (QList<int>{1, 2, 3, 5, 6, 7}));
    }

    // Clearing empties the list and its selection; the store takes rows again after.
    void clearAndRefill()
    {
        TaskList &list = fresh();
        fillRows(list, "ABC");
        selectLetters(list, "B");
        list.clear();
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.firstSelectedRow(), -1);
        fillRows(list, "DE");
        QCOMPARE(rowsText(list), QStringLiteral("DE"));
        QCOMPARE(list.selectedRows(), QList<int>());
    }
};

QTEST_GUILESS_MAIN(TestTaskStore)
#include "tst_taskstore.moc"
