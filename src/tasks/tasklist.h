#pragma once
// The task list's store: one row per task, a caption and ten sub-items, all text. The
// window's list view shows it through model(); the batch run and the command line use it
// without any widget.
#include "tasks/taskrecord.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <QObject>
#include <QVector>
#include <array>
#include <memory>
#include <vector>

// The rows as an item model: column 0 is the caption, columns 1..10 the sub-items; only
// the display text is kept. Each row is one small block of texts, so that a list of
// many thousands of tasks stays light, and rows are inserted and removed in runs with one
// notification each.
class TaskModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 11;
    using Row = std::array<QString, ColumnCount>;

    explicit TaskModel(QObject *parent = nullptr);
    ~TaskModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    const QString &text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    // Sets the columns first..last of a row, reporting one change for them.
    void setTexts(int row, int first, int last, const QString *texts);
    void appendRows(std::vector<Row> rows);
    // Removes the given rows (any order; repeats and rows outside ignored): each
    // contiguous run with one notification, the last run first, or, when there are more
    // runs than MaxRunNotifications, all of them with one change of layout.
    static constexpr size_t MaxRunNotifications = 16;
    void removeRowList(QList<int> rows);
    void removeAll();
    // A converting task's percentage, shown after its status ("Converting 45%") but not
    // part of its texts: cell() and ReadTaskRow still read "Converting". A new status, or
    // -1, takes it away.
    void setPercent(int row, int percent);
    // A mark beside a task's status: an icon in the Status cell for a task that completed
    // with warnings. Like the percentage it is not part of the task's texts, and a new
    // status takes it away. The window gives the icon (setMarkIcon); without one the cell
    // shows none.
    enum class StatusMark { None, Warning };
    void setStatusMark(int row, StatusMark mark);
    StatusMark statusMark(int row) const;
    void setMarkIcon(StatusMark mark, const QIcon &icon);
    // Why a run would refuse a task (its plan's reason), shown with refusedIcon in its
    // Status cell; empty takes it away. Rows that go lose theirs: the window marks the
    // list again after every change of it.
    void setRefusal(int row, const QString &reason);
    QString refusal(int row) const;
    void setRefusedIcon(const QIcon &icon) { m_refusedIcon = icon; }

private:
    void forgetRow(const Row *row);

    std::vector<std::unique_ptr<Row>> m_rows;
    QHash<const Row *, int> m_percents;  // few: the tasks converting now
    QHash<const Row *, StatusMark> m_marks;
    QHash<int, QIcon> m_markIcons;
    QHash<const Row *, QString> m_refusals;
    QIcon m_refusedIcon;
};

class TaskList : public QObject
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = TaskModel::ColumnCount;  // caption + sub-items 0..9
    static constexpr int VisibleColumns = 4;

    explicit TaskList(QObject *parent = nullptr);

    QAbstractItemModel *model() { return &m_model; }
    QItemSelectionModel *selection() { return &m_selection; }

    int count() const { return m_model.rowCount(); }
    // Caption (column -1) or sub-item 0..9 of a row.
    QString cell(int row, int code) const;
    void setCell(int row, int code, const QString &text);

    // The percentage a converting task shows beside its status (TaskModel::setPercent).
    void setTaskPercent(int row, int percent) { m_model.setPercent(row, percent); }
    void setStatusMark(int row, TaskModel::StatusMark mark) { m_model.setStatusMark(row, mark); }
    TaskModel::StatusMark statusMark(int row) const { return m_model.statusMark(row); }
    void setMarkIcon(TaskModel::StatusMark mark, const QIcon &icon) { m_model.setMarkIcon(mark, icon); }
    // Why a run would refuse the task (TaskModel::setRefusal).
    void setTaskRefusal(int row, const QString &reason) { m_model.setRefusal(row, reason); }
    QString taskRefusal(int row) const { return m_model.refusal(row); }
    void setRefusedIcon(const QIcon &icon) { m_model.setRefusedIcon(icon); }

    void ReadTaskRow(int row, int code, ltvItemData &r) const;
    void WriteTaskRow(int row, int code, const ltvItemData &r);

    // Appends a row with the caption and ten empty sub-items; returns its index.
    int appendRow(const QString &caption);
    // Appends a row for each record, in order, with one notification for all of them.
    // Returns the index of the first new row.
    int appendTasks(const QVector<ltvItemData> &records);
    void removeRow(int row);
    // Removes the given rows (any order); the rows left keep their order, and so does
    // the selection of those rows. Few contiguous runs go with one notification each,
    // many with one change of layout (see TaskModel::removeRowList).
    void removeRows(const QList<int> &rows);
    void clear();

    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    QList<int> selectedRows() const;  // ascending
    int firstSelectedRow() const;     // -1 when none

private:
    TaskModel m_model;
    QItemSelectionModel m_selection;
};
