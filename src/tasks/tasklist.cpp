/*
 * Holds the task list's texts as a flat table model and wraps it, with its selection, in the
 * TaskList that the rest of the program reads and writes by field code. Each row is a fixed array
 * of texts owned through a unique_ptr, so its address stays the same while rows move; the status
 * column's percentage, mark icon and refusal are kept in side maps keyed by that address rather
 * than by row number. TaskList maps field codes to columns (code + 1), turns records into rows and
 * back, and keeps the selection and current row sensible when many rows go at once.
 */
#include "tasks/tasklist.h"

#include "tasks/timevalues.h"

#include <algorithm>

namespace {
// Returned by reference for a cell out of range, so the caller's reference outlives the call.
const QString NoText;

// Columns past the four named ones are headed by their 1-based number: section 6 reads "7".
QString headerText(int section)
{
    switch (section) {
    case 0: return QStringLiteral("Input File");
    case 1: return QStringLiteral("Length");
    case 2: return QStringLiteral("Size");
    case 3: return QStringLiteral("Status");
    default: return QString::number(section + 1);
    }
}
}  // namespace

TaskModel::TaskModel(QObject *parent) : QAbstractTableModel(parent) {}

TaskModel::~TaskModel() = default;

int TaskModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children, so any valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TaskModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TaskModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const Row &r = *m_rows[index.row()];
        // Only the shown text gets the percentage: a row whose status is "Converting" with 42
        // stored reads "Converting 42%", while EditRole still gives the bare status.
        if (index.column() == 3 && role == Qt::DisplayRole && !m_percents.isEmpty()) {
            const auto it = m_percents.constFind(&r);
            if (it != m_percents.constEnd())
                return r[3] + QLatin1Char(' ') + QString::number(*it) + QLatin1Char('%');
        }
        return r[index.column()];
    }
    // A mark takes precedence over a refusal in the status cell's icon; a mark with no icon set
    // gives an empty QIcon.
    if (role == Qt::DecorationRole && index.column() == 3 && !m_marks.isEmpty()) {
        const auto mark = m_marks.constFind(m_rows[index.row()].get());
        if (mark != m_marks.constEnd())
            return m_markIcons.value(static_cast<int>(*mark));
    }
    if (index.column() == 3 && role == Qt::DecorationRole && !m_refusals.isEmpty()
        && m_refusals.contains(m_rows[index.row()].get()))
        return m_refusedIcon;
    return QVariant();
}

void TaskModel::setStatusMark(int row, StatusMark mark)
{
    // Setting the mark a row already has emits nothing; None removes the entry rather than storing
    // it.
    if (row < 0 || row >= rowCount() || statusMark(row) == mark)
        return;
    const Row *r = m_rows[row].get();
    if (mark == StatusMark::None)
        m_marks.remove(r);
    else
        m_marks.insert(r, mark);
    // Only the icon changes, so the view is told of DecorationRole alone.
    Q_EMIT dataChanged(index(row, 3), index(row, 3), {Qt::DecorationRole});
}

TaskModel::StatusMark TaskModel::statusMark(int row) const
{
    if (row < 0 || row >= rowCount())
        return StatusMark::None;
    return m_marks.value(m_rows[row].get(), StatusMark::None);
}

void TaskModel::setMarkIcon(StatusMark mark, const QIcon &icon) { m_markIcons.insert(static_cast<int>(mark), icon); }

void TaskModel::forgetRow(const Row *row) { m_marks.remove(row); }

QVariant TaskModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return headerText(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TaskModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Not editable: the texts change only through setText and setTexts.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

bool TaskModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Only a range lying wholly inside the table is removed; anything else leaves the model
    // untouched and returns false.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    m_percents.clear();  // percentages live during a run, when no row goes
    for (int r = row; r < row + count && !m_marks.isEmpty(); ++r)
        forgetRow(m_rows[r].get());
    // Refusals are dropped for every row, not only those removed.
    m_refusals.clear();
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

const QString &TaskModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return NoText;
    // Column here is the model's column, not a field code: TaskList::cell adds one.
    return (*m_rows[row])[column];
}

void TaskModel::setText(int row, int column, const QString &text) { setTexts(row, column, column, &text); }

void TaskModel::setTexts(int row, int first, int last, const QString *texts)
{
    if (row < 0 || row >= rowCount() || first < 0 || last >= ColumnCount || first > last)
        return;
    Row &r = *m_rows[row];
    int changedFirst = -1, changedLast = -1;
    for (int c = first; c <= last; ++c) {
        const QString &t = texts[c - first];
        // A null text and an empty one count as different, so setting an empty text over a null
        // one still stores it and notifies.
        if (r[c] == t && r[c].isNull() == t.isNull())
            continue;
        r[c] = t;
        // A new status text ends the percentage and the mark shown beside the old one.
        if (c == 3) {
            m_percents.remove(&r);
            m_marks.remove(&r);  // the view repaints the whole cell
        }
        if (changedFirst < 0)
            changedFirst = c;
        changedLast = c;
    }
    // One notice covers the span from the first to the last column that changed, columns in
    // between included.
    if (changedFirst >= 0)
        Q_EMIT dataChanged(index(row, changedFirst), index(row, changedLast), {Qt::DisplayRole, Qt::EditRole});
}

void TaskModel::setPercent(int row, int percent)
{
    if (row < 0 || row >= rowCount())
        return;
    const Row *r = m_rows[row].get();
    const auto it = m_percents.constFind(r);
    // Nothing happens when a negative percent meets no stored one, or a non-negative one equals
    // the stored value; a negative percent clears it.
    if (percent < 0 ? it == m_percents.constEnd() : (it != m_percents.constEnd() && *it == percent))
        return;
    if (percent < 0)
        m_percents.remove(r);
    else
        m_percents.insert(r, percent);
    Q_EMIT dataChanged(index(row, 3), index(row, 3), {Qt::DisplayRole});
}

void TaskModel::setRefusal(int row, const QString &reason)
{
    if (row < 0 || row >= rowCount())
        return;
    const Row *r = m_rows[row].get();
    // value() gives an empty text for a row with no refusal, so clearing one that is not there
    // emits nothing.
    if (m_refusals.value(r) == reason)
        return;
    if (reason.isEmpty())
        m_refusals.remove(r);
    else
        m_refusals.insert(r, reason);
    Q_EMIT dataChanged(index(row, 3), index(row, 3), {Qt::DecorationRole});
}

QString TaskModel::refusal(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return m_refusals.value(m_rows[row].get());
}

void TaskModel::appendRows(std::vector<Row> rows)
{
    if (rows.empty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    // Growing to at least twice the capacity keeps repeated small appends amortised; reserving
    // only the exact size would reallocate on every batch.
    if (m_rows.capacity() < m_rows.size() + rows.size())
        m_rows.reserve(std::max(m_rows.size() + rows.size(), 2 * m_rows.capacity()));
    for (Row &r : rows)
        m_rows.push_back(std::make_unique<Row>(std::move(r)));
    endInsertRows();
}

void TaskModel::removeRowList(QList<int> rows)
{
    m_percents.clear();
    m_refusals.clear();
    // The list is sorted, deduplicated and cut to valid rows first, since both paths below rely on
    // ascending, distinct, in-range numbers.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= rowCount(); }),
               rows.end());
    // The contiguous runs, first to last.
    std::vector<std::pair<int, int>> runs;
    // Rows {1, 2, 5} give the runs (1, 2) and (5, 5).
    for (int r : rows) {
        if (!runs.empty() && runs.back().second == r - 1)
            runs.back().second = r;
        else
            runs.emplace_back(r, r);
    }
    if (runs.size() <= MaxRunNotifications) {
        // From the end, so that the rows still to go keep their numbers.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it)
            removeRows(it->first, it->second - it->first + 1);
        return;
    }
    // Each removal notice walks every persistent index the model has ever had at once
    // (a big selection leaves a big table behind), so many runs go in one change of
    // layout: the rows that stay close up, their indexes follow, the others end.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::NoLayoutChangeHint);
    // newRow maps each old row to its row after the removal, -1 for one removed; moving the
    // unique_ptrs keeps each kept row's address, so its side-map entries stay valid.
    std::vector<int> newRow(m_rows.size(), -1);
    size_t kept = 0;
    auto gone = rows.cbegin();
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (gone != rows.cend() && *gone == static_cast<int>(r)) {
            ++gone;
            forgetRow(m_rows[r].get());
            continue;
        }
        newRow[r] = static_cast<int>(kept);
        if (kept != r)
            m_rows[kept] = std::move(m_rows[r]);
        ++kept;
    }
    m_rows.resize(kept);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        // A persistent index on a removed row becomes invalid; others move to their row's new
        // number.
        const int row = index.row() >= 0 && index.row() < static_cast<int>(newRow.size()) ? newRow[index.row()] : -1;
        to.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint);
}

void TaskModel::removeAll()
{
    m_percents.clear();
    m_marks.clear();
    m_refusals.clear();
    // The side maps are cleared even when there are no rows, so no stale entry survives.
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    // The vector's memory is released as well, not just its rows.
    m_rows.shrink_to_fit();
    endResetModel();
}

TaskList::TaskList(QObject *parent) : QObject(parent), m_model(this), m_selection(&m_model) {}

// Field codes start at -1 for the source file, which is column 0; status, code 2, is column 3.
QString TaskList::cell(int row, int code) const { return m_model.text(row, code + 1); }

void TaskList::setCell(int row, int code, const QString &text) { m_model.setText(row, code + 1, text); }

void TaskList::ReadTaskRow(int row, int code, ltvItemData &r) const
{
    QString *texts[] = {&r.SourceFile, &r.Duration, &r.FrameSize, &r.Status, &r.NewName, &r.NewExt,
                        &r.FullStart, &r.FullEnd, &r.ClipLength, &r.StartTime, &r.EndTime};
    // Only the time fields have a seconds value; each is recomputed from the text just read.
    const auto derive = [&](int c) {
        switch (c) {
        case 0: r.DurationSecs = TimeToSeconds(r.Duration); break;
        case 5: r.FullStartSecs = TimeToSeconds(r.FullStart); break;
        case 6: r.FullEndSecs = TimeToSeconds(r.FullEnd); break;
        case 7: r.ClipLengthSecs = TimeToSeconds(r.ClipLength); break;
        case 8: r.StartSecs = TimeToSeconds(r.StartTime); break;
        case 9: r.EndSecs = TimeToSeconds(r.EndTime); break;
        default: break;
        }
    };
    // A code outside ColAll and -1..9 reads nothing and leaves r as it was.
    if (code == ColAll) {
        for (int c = -1; c <= 9; ++c) {
            *texts[c + 1] = cell(row, c);
            derive(c);
        }
    } else if (code >= -1 && code <= 9) {
        *texts[code + 1] = cell(row, code);
        derive(code);
    }
}

namespace {
TaskModel::Row rowOf(const ltvItemData &r)
{
    return {r.SourceFile, r.Duration, r.FrameSize, r.Status, r.NewName, r.NewExt,
            r.FullStart, r.FullEnd, r.ClipLength, r.StartTime, r.EndTime};
}
}  // namespace

void TaskList::WriteTaskRow(int row, int code, const ltvItemData &r)
{
    if (code == ColAll) {
        // setTexts notifies once for the whole changed span instead of once per cell.
        const TaskModel::Row texts = rowOf(r);
        m_model.setTexts(row, 0, ColumnCount - 1, texts.data());
    } else if (code >= -1 && code <= 9) {
        // The whole row is built to pick one text from it.
        setCell(row, code, rowOf(r)[code + 1]);
    }
}

int TaskList::appendRow(const QString &caption)
{
    TaskModel::Row r;
    r[0] = caption;
    std::vector<TaskModel::Row> rows;
    rows.push_back(std::move(r));
    m_model.appendRows(std::move(rows));
    // The index of the new row; appendTasks below returns the first of its new rows.
    return count() - 1;
}

int TaskList::appendTasks(const QVector<ltvItemData> &records)
{
    const int first = count();
    std::vector<TaskModel::Row> rows;
    rows.reserve(records.size());
    for (const ltvItemData &r : records)
        rows.push_back(rowOf(r));
    m_model.appendRows(std::move(rows));
    return first;
}

void TaskList::removeRow(int row) { m_model.removeRows(row, 1); }

void TaskList::removeRows(const QList<int> &rows)
{
    QList<int> gone = rows;
    std::sort(gone.begin(), gone.end());
    // The rows that go take their selection along; narrowing the selection to the rows
    // that stay first spares it a split for every run removed.
    if (gone.size() > 1 && m_selection.hasSelection()) {
        QItemSelection keep;
        int runFirst = -1, runLast = -1;
        const auto closeRun = [&] {
            if (runFirst >= 0)
                keep.append(QItemSelectionRange(m_model.index(runFirst, 0), m_model.index(runLast, ColumnCount - 1)));
        };
        // Kept selected rows are gathered into whole-width ranges, one per run of consecutive
        // rows.
        for (int row : selectedRows()) {
            if (std::binary_search(gone.begin(), gone.end(), row))
                continue;
            if (runFirst >= 0 && row == runLast + 1) {
                runLast = row;
                continue;
            }
            closeRun();
            runFirst = runLast = row;
        }
        closeRun();
        m_selection.select(keep, QItemSelectionModel::ClearAndSelect);
    }
    // A current row that goes hands over to the nearest row before it that stays (the
    // first row when none stays before it), as it does when rows go one run at a time.
    const int current = m_selection.currentIndex().row();
    const bool currentGoes = current >= 0 && std::binary_search(gone.begin(), gone.end(), current);
    // The number of kept rows before the current one: with current 5 and gone {2, 5, 6}, one gone
    // row precedes it, so keptBefore is 4 (rows 0, 1, 3, 4), and the current row becomes new row
    // 3; with none kept before, row 0.
    const int keptBefore =
        current - static_cast<int>(std::lower_bound(gone.begin(), gone.end(), current) - gone.begin());
    m_model.removeRowList(gone);
    // The current row is set only when the removal left none valid, and only without touching the
    // selection.
    if (currentGoes && !m_selection.currentIndex().isValid() && count() > 0)
        m_selection.setCurrentIndex(m_model.index(std::max(keptBefore - 1, 0), 0), QItemSelectionModel::NoUpdate);
}

void TaskList::clear() { m_model.removeAll(); }

bool TaskList::isSelected(int row) const { return m_selection.isRowSelected(row, QModelIndex()); }

void TaskList::setSelected(int row, bool selected)
{
    m_selection.select(m_model.index(row, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                  | QItemSelectionModel::Rows);
}

QList<int> TaskList::selectedRows() const
{
    // A range over every column selects its rows outright; others are asked row by row.
    QList<int> rows;
    for (const QItemSelectionRange &range : m_selection.selection()) {
        if (!range.isValid() || range.parent().isValid())
            continue;
        // A range over every column counts each of its rows; a narrower one counts a row only when
        // the selection model reports that row fully selected.
        const bool whole = range.left() == 0 && range.right() == ColumnCount - 1;
        for (int r = range.top(); r <= range.bottom(); ++r) {
            if (whole || isSelected(r))
                rows.append(r);
        }
    }
    // Ranges can overlap or come in any order, so the rows are sorted and duplicates dropped.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int TaskList::firstSelectedRow() const
{
    const QList<int> rows = selectedRows();
    // -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first();
}
