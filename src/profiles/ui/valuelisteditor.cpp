/*
 * Shows an EditorRows store as a two-column key/value grid. EditorRowsModel adapts the rows to a
 * Qt table model and resets only when the rows' shape changes. RowsDelegate opens a PickListCombo
 * on pick-list rows and the default editor on the others, and paints every cell itself.
 * TValueListEditor lays out fixed-height rows itself: the key column has a draggable width and the
 * value column fills the rest. It keeps the current cell in the value column, steps or opens pick
 * lists, and emits valueCommitted when an edit changes a value.
 */
#include "profiles/ui/valuelisteditor.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTimer>
#include <algorithm>
#include <cmath>

// The shape is taken at construction, so the first change is compared against the rows as they
// were then.
EditorRowsModel::EditorRowsModel(EditorRows *rows, QObject *parent)
    : QAbstractTableModel(parent), m_rows(rows), m_shape(rows->shape())
{
    connect(rows, &EditorRows::changed, this, &EditorRowsModel::reload);
}

void EditorRowsModel::reload()
{
    // A value change keeps the rows (and the view's current cell); rows added or cleared
    // rebuild the view, also when as many rows as before were put in again.
    const int shape = m_rows->shape();
    if (shape == m_shape) {
        // Both columns of every shown row are refreshed, and no reset happens, so an open editor
        // and the current cell survive.
        Q_EMIT dataChanged(index(0, 0), index(m_rows->shownRowCount() - 1, 1));
        return;
    }
    // The reset makes the view emit modelReset, which runs restoreCurrentCell to put the current
    // cell back.
    beginResetModel();
    m_shape = shape;
    endResetModel();
}

int EditorRowsModel::rowCount(const QModelIndex &parent) const
{
    // The shown rows can go past rowCount (the placeholder row of an empty editor). data and flags
    // guard against that row.
    return parent.isValid() ? 0 : m_rows->shownRowCount();
}

int EditorRowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant EditorRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows->rowCount())
        return QVariant();
    const EditorRows::Row &r = m_rows->row(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return index.column() == 0 ? r.key : r.value;
    return QVariant();
}

bool EditorRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the value column takes edits, and only through EditRole.
    if (role != Qt::EditRole || index.column() != 1 || index.row() >= m_rows->rowCount())
        return false;
    const EditorRows::Row &r = m_rows->row(index.row());
    const QString v = OneLineValue(value.toString());
    // A pick-list value must be one of its items, matched exactly by case. A pick-list row is
    // editable even when marked read-only.
    if (r.pickList && !r.items.contains(v))
        return false;
    if (!r.pickList && r.readOnly)
        return false;
    // An unchanged value reports success without touching the rows, so no changed signal fires.
    if (v == r.value)
        return true;
    m_rows->setValueAt(index.row(), v);
    return true;
}

Qt::ItemFlags EditorRowsModel::flags(const QModelIndex &index) const
{
    // Key cells are only enabled, never selectable or editable. This keeps the current cell and
    // the selection in the value column.
    if (!index.isValid() || index.column() == 0)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() < m_rows->rowCount()) {
        const EditorRows::Row &r = m_rows->row(index.row());
        // The placeholder row stays selectable but never editable.
        if (r.pickList || !r.readOnly)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

namespace {

// The drop-down of a pick-list cell. Reports when its list closes, however it closes.
class PickListCombo : public QComboBox
{
    Q_OBJECT
public:
    // The popup list lives in a window of its own. Watching that window's hide catches every way
    // the list closes: a pick, Escape or a click outside.
    explicit PickListCombo(QWidget *parent) : QComboBox(parent) { view()->window()->installEventFilter(this); }
    // Set by whichever path closes the cell first, so the cell is committed or reverted only once.
    bool picked = false;
Q_SIGNALS:
    void listClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == view()->window())
            Q_EMIT listClosed();
        return QComboBox::eventFilter(watched, event);
    }
};

class RowsDelegate : public QStyledItemDelegate
{
public:
    RowsDelegate(TValueListEditor *view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = nullptr;
        const EditorRows *rows = m_view->rows();
        if (index.row() < rows->rowCount() && rows->row(index.row()).pickList) {
            auto *combo = new PickListCombo(parent);
            combo->addItems(rows->row(index.row()).items);
            auto *self = const_cast<RowsDelegate *>(this);
            // activated fires on any pick, including the item already shown; the cell is
            // committed, then closed.
            connect(combo, qOverload<int>(&QComboBox::activated), combo, [self, combo](int) {
                if (combo->picked)
                    return;
                combo->picked = true;
                Q_EMIT self->commitData(combo);
                Q_EMIT self->closeEditor(combo, QAbstractItemDelegate::NoHint);
            });
            // Closing the list without a choice leaves the cell as it was. The choice, when
            // there is one, is reported right after the list closes, so wait for it.
            connect(combo, &PickListCombo::listClosed, combo, [self, combo] {
                QPointer<PickListCombo> guard(combo);
                // The zero-delay timer runs after the activated signal that follows the hide. The
                // QPointer covers the combo being deleted in the meantime.
                QTimer::singleShot(0, self, [self, guard] {
                    if (guard && !guard->picked) {
                        guard->picked = true;
                        Q_EMIT self->closeEditor(guard, QAbstractItemDelegate::RevertModelCache);
                    }
                });
            });
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // commitData reads this property back to find the row an editor belongs to.
        if (editor)
            editor->setProperty("editorRow", index.row());
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // A value not among the items finds no index, so the combo opens with no current item.
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // With no current item, nothing is written back.
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const EditorRows *rows = m_view->rows();
        const int row = index.row();
        const bool hasRow = row < rows->rowCount();
        const QColor window = option.palette.color(QPalette::Base);
        const QColor text = option.palette.color(QPalette::Text);
        // The placeholder row of an empty editor has no flags: drawn as an editable plain row.
        const bool greyed = index.column() == 1 && hasRow && rows->row(row).readOnly && !rows->row(row).pickList;
        // A read-only, non-pick value is greyed; a pick-list value keeps the normal text colour.
        QColor font = greyed ? QColor(TValueListEditor::GreyText) : text;
        QColor background = window;
        const QModelIndex current = m_view->currentIndex();
        const bool currentRow = current.isValid() && current.row() == row;
        const bool focused = m_view->editorHasFocus();
        // The key cell of the current row turns blue only while the editor or its open cell holds
        // the focus.
        if (index.column() == 0 && currentRow && focused)
            background = QColor(TValueListEditor::CurrentKeyBlue);

        painter->save();
        painter->fillRect(option.rect, background);
        painter->setClipRect(option.rect);
        painter->setFont(option.font);
        painter->setPen(font);
        const bool dropDown = index.column() == 1 && currentRow && focused && hasRow && rows->row(row).pickList;
        // Text is inset 2 pixels from the left and top edges.
        const QRect textRect = option.rect.adjusted(2, 2, 0, 0);
        // A text wider than its cell ends in "..."; the cell's tooltip shows it whole.
        const int room = m_view->textRoom(index, option.rect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          QFontMetrics(option.font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, room));
        // The drop-down button of the current pick-list cell.
        if (dropDown) {
            QStyleOptionButton button;
            // The button sits flush with the cell's right edge, DropDownWidth pixels wide and as
            // tall as the cell; its arrow is inset 4 pixels sideways and 5 vertically.
            button.rect = QRect(option.rect.right() - TValueListEditor::DropDownWidth + 1, option.rect.top(),
                                TValueListEditor::DropDownWidth, option.rect.height());
            button.palette = option.palette;
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            QStyle *style = m_view->style();
            style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, m_view);
            QStyleOption arrow;
            arrow.rect = button.rect.adjusted(4, 5, -4, -5);
            arrow.palette = option.palette;
            arrow.state = QStyle::State_Enabled;
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_view);
        }
        painter->restore();
    }

private:
    TValueListEditor *m_view;
};

}  // namespace

// The model wraps the editor's own rows, so every change to m_rows reaches the view through the
// model.
TValueListEditor::TValueListEditor(QWidget *parent) : QAbstractItemView(parent), m_model(&m_rows)
{
    setModel(&m_model);
    setItemDelegate(new RowsDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No scroll bars: the editor's height follows its rows, set from outside through
    // heightChanged.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    viewport()->setMouseTracking(true);  // the column-resize cursor shows over the border
    connect(&m_rows, &EditorRows::heightChanged, this, [this](int px) { setFixedHeight(px); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &TValueListEditor::restoreCurrentCell);
    // Run once now to give an empty editor its current cell before any rows arrive.
    restoreCurrentCell();
}

int TValueListEditor::rowHeight(int row) const
{
    // Every row is RowHeight pixels plus its grid line; a row outside the model has no height.
    return row >= 0 && row < m_model.rowCount() ? EditorRows::RowHeight + 1 : 0;
}

int TValueListEditor::columnWidth(int column) const
{
    if (column == 0)
        return m_keyWidth;
    // The value column takes what the viewport leaves after the key column and is never negative.
    return column == 1 ? std::max(0, viewport()->width() - m_keyWidth) : 0;
}

int TValueListEditor::columnViewportPosition(int column) const
{
    if (column == 0)
        return 0;
    return column == 1 ? m_keyWidth : -1;
}

int TValueListEditor::columnAt(int x) const
{
    if (x < 0 || x >= m_keyWidth + columnWidth(1))
        return -1;
    return x < m_keyWidth ? 0 : 1;
}

int TValueListEditor::rowAt(int y) const
{
    // Rows are RowHeight + 1 pixels apart: with 18-pixel rows, y 40 falls in row 2. A point above
    // the top or below the last row gives -1.
    const int row = y >= 0 ? y / (EditorRows::RowHeight + 1) : -1;
    return row < m_model.rowCount() ? row : -1;
}

QRect TValueListEditor::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != &m_model)
        return QRect();
    // A cell leaves its right and bottom pixel to the grid line.
    return QRect(columnViewportPosition(index.column()), index.row() * rowHeight(index.row()),
                 columnWidth(index.column()) - 1, rowHeight(index.row()) - 1);
}

void TValueListEditor::scrollTo(const QModelIndex &, ScrollHint)
{
    // Every row is on view: the editor is as high as its rows.
}

QModelIndex TValueListEditor::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    const int column = columnAt(point.x());
    return row >= 0 && column >= 0 ? m_model.index(row, column) : QModelIndex();
}

// Selects each selectable cell whose rectangle meets the rubber band, which in effect means value
// cells only.
void TValueListEditor::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelection cells;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            const QModelIndex index = m_model.index(row, column);
            if (visualRect(index).intersects(rect.normalized()) && (m_model.flags(index) & Qt::ItemIsSelectable))
                cells.select(index, index);
        }
    }
    selectionModel()->select(cells, command);
}

QRegion TValueListEditor::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QModelIndex &index : selection.indexes())
        region += visualRect(index);
    return region;
}

QSize TValueListEditor::viewportSizeHint() const
{
    return QSize(m_keyWidth + ValueWidthHint, m_model.rowCount() * (EditorRows::RowHeight + 1));
}

void TValueListEditor::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int gridHint = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    const QRect area = event->rect();
    const int rows = m_model.rowCount();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QModelIndex index = m_model.index(row, column);
            const QRect cell = visualRect(index);
            // The extra pixel counts the cell's grid line, so a damaged area that covers only the
            // line still repaints the cell.
            if (!cell.adjusted(0, 0, 1, 1).intersects(area))
                continue;
            QStyleOptionViewItem cellOption = option;
            cellOption.rect = cell;
            if (selectionModel()->isSelected(index))
                cellOption.state |= QStyle::State_Selected;
            if (index == currentIndex())
                cellOption.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, cellOption, index);
        }
    }
    // The grid: a line under every row and right of every column, as far as the rows go.
    // Each line is a rectangle one pixel thick (the same pixels as a line drawn with a pen
    // one pixel wide, for a fraction of the work).
    const QColor gridColour = QColor::fromRgba(static_cast<QRgb>(gridHint));
    // The last pixel of the last row's grid line: with 6 rows of 18 pixels, 107.
    const int bottom = rows * (EditorRows::RowHeight + 1) - 1;
    const int right = m_keyWidth + columnWidth(1) - 1;
    for (int row = 0; row < rows; ++row) {
        const int y = (row + 1) * (EditorRows::RowHeight + 1) - 1;
        if (y >= area.top() && y <= area.bottom())
            painter.fillRect(QRect(0, y, right + 1, 1), gridColour);
    }
    // With no rows there are no vertical lines, so an empty editor draws no grid.
    if (rows > 0) {
        for (int column = 0; column < 2; ++column) {
            // Each column's line is its rightmost pixel, so the key column's line is at m_keyWidth
            // - 1.
            const int x = columnViewportPosition(column) + columnWidth(column) - 1;
            painter.fillRect(QRect(x, 0, 1, bottom + 1), gridColour);
        }
    }
}

void TValueListEditor::restoreCurrentCell()
{
    // Like any grid, the editor always has a current cell: it keeps its row while rows are
    // added and goes back to the first row when the rows are cleared.
    const int shown = m_rows.shownRowCount();
    const int row = std::clamp(m_rows.currentRow(), 0, shown - 1);
    setCurrentIndex(m_model.index(row, 1));
    // The rows know it too, also when the view's current cell did not move (rows filled
    // in one go keep the cell the view had before).
    m_rows.setCurrentRow(row < m_rows.rowCount() ? row : -1);
}

bool TValueListEditor::isPickRow(int row) const
{
    return row >= 0 && row < m_rows.rowCount() && m_rows.row(row).pickList;
}

bool TValueListEditor::editorHasFocus() const
{
    // The open cell editor counts, and so does its drop-down list (a window of its own).
    for (const QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

int TValueListEditor::textRoom(const QModelIndex &index, int cellWidth) const
{
    const int row = index.row();
    const bool dropDown = index.column() == 1 && row == currentIndex().row() && editorHasFocus() && isPickRow(row);
    // Example: a 100-pixel cell with no button leaves 97 pixels for text. The current pick cell
    // with focus also gives up DropDownWidth.
    return std::max(0, cellWidth - 2 - 1 - (dropDown ? DropDownWidth : 0));
}

// A tooltip shows the full text only when it is wider than the room paint elides it to, and hides
// otherwise; either way the event is taken.
bool TValueListEditor::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.isValid() && QFontMetrics(font()).horizontalAdvance(text) > textRoom(index, visualRect(index).width()))
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    else
        QToolTip::hideText();
    return true;
}

// The open cell editor is moved to the new column border, and the grid is repainted.
void TValueListEditor::setKeyColumnWidth(int px)
{
    m_keyWidth = px;
    updateEditorGeometries();
    viewport()->update();
}

void TValueListEditor::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateEditorGeometries();
}

// Mouse events on the key column are replayed one pixel inside the value column on the same row,
// so a click on a key makes its value current. The replay's acceptance is copied back.
template <typename Handler> void TValueListEditor::onValueColumn(QMouseEvent *event, Handler handler)
{
    const QPointF pos = event->position();
    const int valueLeft = columnViewportPosition(1);
    if (pos.x() >= valueLeft || columnAt(static_cast<int>(pos.x())) != 0) {
        handler(event);
        return;
    }
    QMouseEvent moved(event->type(), QPointF(valueLeft + 1, pos.y()), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                      event->pointingDevice());
    handler(&moved);
    event->setAccepted(moved.isAccepted());
}

bool TValueListEditor::isOnColumnBorder(const QPointF &pos) const
{
    const int border = columnViewportPosition(1);
    // The border grips BorderGrip pixels to either side, but only inside the viewport.
    return border >= 0 && std::abs(pos.x() - border) <= BorderGrip && viewport()->rect().contains(pos.toPoint());
}

void TValueListEditor::updateBorderCursor(const QPointF &pos)
{
    if (isOnColumnBorder(pos))
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

void TValueListEditor::mousePressEvent(QMouseEvent *event)
{
    // A press on the column border starts a drag of the border; it is not a press on a cell.
    if (event->button() == Qt::LeftButton && isOnColumnBorder(event->position())) {
        m_draggingBorder = true;
        // The offset keeps the grab point under the cursor: a press at x 97 with a 95-pixel key
        // column gives offset 2, so the border does not jump.
        m_dragOffset = static_cast<int>(std::lround(event->position().x())) - m_keyWidth;
        event->accept();
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    // A left press within DropDownWidth of any pick-list value cell's right edge opens its list
    // directly, whether or not that row is current.
    const bool onButton = at.isValid() && at.column() == 1 && isPickRow(at.row()) && event->button() == Qt::LeftButton
                          && event->position().x() > visualRect(at).right() - DropDownWidth;
    if (onButton) {
        setFocus(Qt::MouseFocusReason);
        openPickList(at.row());
        event->accept();
    } else {
        onValueColumn(event, [this](QMouseEvent *e) { QAbstractItemView::mousePressEvent(e); });
    }
    // Emitted for every press except one that starts a border drag.
    Q_EMIT mousePressed();
}

void TValueListEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_draggingBorder) {
        // Only the left button's release ends a drag; other buttons released during it are
        // swallowed.
        if (event->button() == Qt::LeftButton) {
            m_draggingBorder = false;
            updateBorderCursor(event->position());
        }
        event->accept();
        return;
    }
    onValueColumn(event, [this](QMouseEvent *e) { QAbstractItemView::mouseReleaseEvent(e); });
}

void TValueListEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on the border is swallowed so it cannot open a cell.
    if (m_draggingBorder || isOnColumnBorder(event->position())) {
        event->accept();
        return;
    }
    onValueColumn(event, [this](QMouseEvent *e) { QAbstractItemView::mouseDoubleClickEvent(e); });
}

void TValueListEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (m_draggingBorder && !(event->buttons() & Qt::LeftButton))
        m_draggingBorder = false;  // the release went elsewhere
    if (m_draggingBorder) {
        const int x = static_cast<int>(std::lround(event->position().x())) - m_dragOffset;
        // Both columns keep at least MinColumnWidth; in a viewport narrower than two minimums, the
        // key column is pinned at the minimum.
        const int widest = std::max(MinColumnWidth, viewport()->width() - MinColumnWidth);
        setKeyColumnWidth(std::clamp(x, MinColumnWidth, widest));
        event->accept();
        return;
    }
    // The cursor shape follows the border only while no button is held, so a selection drag does
    // not flicker it.
    if (event->buttons() == Qt::NoButton)
        updateBorderCursor(event->position());
    onValueColumn(event, [this](QMouseEvent *e) { QAbstractItemView::mouseMoveEvent(e); });
}

void TValueListEditor::keyPressEvent(QKeyEvent *event)
{
    const int row = currentIndex().row();
    // On a pick-list row that is not already being edited, Alt+Up or Alt+Down, F4, Return, Enter
    // and Space open the list.
    if (isPickRow(row) && state() != EditingState) {
        const bool altDown = (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)
                             && (event->modifiers() & Qt::AltModifier);
        if (altDown || event->key() == Qt::Key_F4 || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            openPickList(row);
            event->accept();
            return;
        }
    }
    // Typed text goes into the current cell. A click on the current cell opens it only
    // after the double-click time, and the view refuses to open it before then; text
    // typed meanwhile would go to a keyboard search and land in another row. It opens
    // the cell now instead.
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint()
                       && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed && state() != EditingState && currentIndex().isValid() && !isPickRow(row)
        && (editTriggers() & AnyKeyPressed)) {
        const QModelIndex index = currentIndex();
        // If this class's edit refuses the cell, the base edit with DoubleClicked opens it anyway.
        // The text is then selected and the key forwarded, so the typed character replaces the old
        // value.
        if (!edit(index, AnyKeyPressed, event) && QAbstractItemView::edit(index, DoubleClicked, nullptr)) {
            if (auto *line = qobject_cast<QLineEdit *>(indexWidget(index))) {
                line->selectAll();
                QCoreApplication::sendEvent(line, event);
            }
        }
        // The key is taken either way, so it never reaches the base handler's search.
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void TValueListEditor::keyboardSearch(const QString &)
{
    // No search by typing: a typed letter never moves to another row.
}

void TValueListEditor::focusInEvent(QFocusEvent *event)
{
    QAbstractItemView::focusInEvent(event);
    viewport()->update();
}

void TValueListEditor::focusOutEvent(QFocusEvent *event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

void TValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The rows mirror the current row, with -1 for the placeholder row.
    m_rows.setCurrentRow(current.isValid() && current.row() < m_rows.rowCount() ? current.row() : -1);
    viewport()->update();
}

// All rows are always on view, so Page Up and Page Down jump to the first and last rows. In an
// empty editor, the last row is -1 and the index comes back invalid.
QModelIndex TValueListEditor::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The key column is never current: moves go from row to row in the value column.
    const int last = m_model.rowCount() - 1;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        return m_model.index(std::max(0, row - 1), 1);
    case MoveDown:
    case MoveNext:
        return m_model.index(std::min(last, row + 1), 1);
    case MoveHome:
        return m_model.index(0, 1);
    case MoveEnd:
        return m_model.index(last, 1);
    case MoveLeft:
    case MoveRight:
        return m_model.index(row, 1);
    case MovePageUp:
        return m_model.index(0, 1);
    case MovePageDown:
        return m_model.index(last, 1);
    }
    Q_UNUSED(modifiers);
    return QModelIndex();
}

bool TValueListEditor::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // m_openingPick lets openPickList's own call through to the base edit, which creates the
    // combo.
    if (index.isValid() && isPickRow(index.row()) && !m_openingPick) {
        // A pick-list row never takes typed text: a double click steps, F2 opens the list.
        // Other requests (moving on with Tab from a text cell) leave the list closed.
        if (trigger == DoubleClicked) {
            stepPickList(index.row());
            return true;
        }
        if (trigger == EditKeyPressed) {
            openPickList(index.row());
            return true;
        }
        return false;
    }
    return QAbstractItemView::edit(index, trigger, event);
}

void TValueListEditor::openPickList(int row)
{
    // A row with no items opens nothing.
    if (!isPickRow(row) || m_rows.row(row).items.isEmpty())
        return;
    const QModelIndex index = m_model.index(row, 1);
    if (currentIndex() != index)
        setCurrentIndex(index);
    m_openingPick = true;
    // All triggers are allowed here, so the list opens whatever edit triggers the view has set.
    const bool opened = QAbstractItemView::edit(index, AllEditTriggers, nullptr);
    m_openingPick = false;
    if (!opened)
        return;
    if (auto *combo = qobject_cast<QComboBox *>(indexWidget(index)))
        combo->showPopup();
}

void TValueListEditor::stepPickList(int row)
{
    if (!isPickRow(row) || m_rows.row(row).items.isEmpty())
        return;
    const EditorRows::Row &r = m_rows.row(row);
    // The current value is matched without regard to case. A value found in no item leaves k at
    // -1, so the step lands on the first item.
    int k = -1;
    for (int i = 0; i < r.items.size() && k < 0; ++i) {
        if (r.items[i].compare(r.value, Qt::CaseInsensitive) == 0)
            k = i;
    }
    // Example: for items a, b, c, value "B" steps to "c" and "c" wraps to "a". A single item equal
    // to the value leaves the row unchanged.
    const QString next = r.items[(k + 1) % r.items.size()];
    if (next == r.value)
        return;
    m_rows.setValueAt(row, next);
    // No cell editor is involved here, so the commit is reported directly.
    Q_EMIT valueCommitted(row);
}

void TValueListEditor::commitData(QWidget *editor)
{
    bool ok = false;
    // The row comes from the property createEditor stored; without it, nothing is reported.
    const int row = editor ? editor->property("editorRow").toInt(&ok) : -1;
    const bool known = ok && row >= 0 && row < m_rows.rowCount();
    const QString before = known ? m_rows.row(row).value : QString();
    const auto *line = qobject_cast<QLineEdit *>(editor);
    // Text edited in a line edit counts as a commit even when it matches the value before.
    const bool typed = line && line->isModified();
    QAbstractItemView::commitData(editor);
    // The row is checked again after the base commit before the signal is sent.
    if (known && row < m_rows.rowCount() && (typed || m_rows.row(row).value != before))
        Q_EMIT valueCommitted(row);
}

#include "valuelisteditor.moc"
