#pragma once
// TValueListEditor: a two-column key/value grid over EditorRows, without title row. Keys
// are fixed and the current cell is always a value cell. A pick-list row takes a value
// only from its list (the drop-down, or a double click that steps to the next item); a
// read-only plain row cannot change; an editable plain row takes typed text. Rows are 17
// pixels plus a 1-pixel grid line.
//
// Drawing: texts in the window text colour on the window colour, except that the value of
// a read-only plain row is grey, the current value cell is never highlighted, and the key
// cell of the current row is blue while the editor has the focus.
//
// The border between the two columns can be dragged with the left mouse button; the key
// column keeps the width it is given (or dragged to) when the editor is resized.
#include "profiles/editorrows.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QColor>

class EditorRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit EditorRowsModel(EditorRows *rows, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Takes a user's value: a pick-list row only one of its items, a read-only plain row nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void reload();

private:
    EditorRows *m_rows;
    int m_shape;  // the rows' shape (EditorRows::shape) at the last reload
};

// A grid of its own on QAbstractItemView: two columns and a row per key, all on view (the
// editor is as high as its rows), without the header views a table view makes and feeds.
class TValueListEditor : public QAbstractItemView
{
    Q_OBJECT
public:
    static constexpr QRgb GreyText = 0xC0C0C0;        // value of a read-only plain row
    static constexpr QRgb CurrentKeyBlue = 0x316AC5;  // key of the current row while focused
    static constexpr int DropDownWidth = 16;          // the drop-down button of a pick-list cell
    static constexpr int ValueWidthHint = 105;        // the value column's width the editor asks for

    explicit TValueListEditor(QWidget *parent = nullptr);

    EditorRows *rows() { return &m_rows; }
    const EditorRows *rows() const { return &m_rows; }

    void setKeyColumnWidth(int px);
    int keyColumnWidth() const { return m_keyWidth; }

    // The grid's geometry: every row is RowHeight + 1 pixels (the last one the grid line),
    // the key column keyColumnWidth() wide and the value column the rest.
    int rowHeight(int row) const;
    int columnWidth(int column) const;
    int columnViewportPosition(int column) const;
    int columnAt(int x) const;
    int rowAt(int y) const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    // How near (in pixels, either side) to the column border a press starts a drag.
    static constexpr int BorderGrip = 3;
    // Neither column is dragged narrower than this.
    static constexpr int MinColumnWidth = 8;

    // Short names used across the windows.
    QString value(const QString &key) const { return m_rows.value(key); }
    void setValue(const QString &key, const QString &v) { m_rows.setValue(key, v); }

    // The user's ways of changing a pick-list row: open its drop-down list (as a click on
    // the cell's button or F2 does), or step to the item after the current value, wrapping
    // to the first (as a double click does; a value not in the list steps to the first).
    void openPickList(int row);
    void stepPickList(int row);

    // Whether a press at pos (viewport coordinates) takes the column border, and whether
    // the border is being dragged now.
    bool isOnColumnBorder(const QPointF &pos) const;
    bool isDraggingBorder() const { return m_draggingBorder; }

    // True while the grid or its open cell editor has the keyboard focus.
    bool editorHasFocus() const;
    // The width a cell's text may take in a cell that wide (less its drop-down button when
    // that shows). A wider text is shown shortened, whole in the cell's tooltip.
    int textRoom(const QModelIndex &index, int cellWidth) const;

Q_SIGNALS:
    // A value was changed by the user and the cell was left (the "validate" moment).
    void valueCommitted(int row);
    // A mouse button was pressed in the editor (after the editor moved its current cell).
    void mousePressed();

protected:
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    QSize viewportSizeHint() const override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

protected Q_SLOTS:
    void commitData(QWidget *editor) override;

private:
    bool isPickRow(int row) const;
    // Mouse events on a key cell act on the value cell of that row.
    template <typename Handler> void onValueColumn(QMouseEvent *event, Handler handler);
    void restoreCurrentCell();
    // The cursor over the viewport: the column-resize cursor over the border, else the usual one.
    void updateBorderCursor(const QPointF &pos);

    EditorRows m_rows;
    EditorRowsModel m_model;
    int m_keyWidth = 95;
    bool m_openingPick = false;
    bool m_draggingBorder = false;
    int m_dragOffset = 0;  // while the border is dragged: the press's distance from it
};
