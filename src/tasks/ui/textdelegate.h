#pragma once
// The task list's cells as Qt's own delegate paints them, with each text's layout kept.
//
// Qt lays a cell's text out three times at each paint (to place it, to elide it, to draw
// it). The list is painted whole when a run locks and unlocks it, and a converting task's
// status cell twice a second; a cell's text rarely changes between paints. This delegate
// lays a text out once for its cell's width and keeps the result: a cell is painted from
// the kept layout with the same pixels. Cells with more than one line of text, an icon, a
// check box or an editor are painted by Qt's delegate as before.
#include <QCache>
#include <QStyledItemDelegate>
#include <QTextLayout>

class TTextDelegate : public QStyledItemDelegate
{
public:
    explicit TTextDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts laid out since the start (for tests: a kept layout is not laid out again).
    int layoutsMade() const { return m_layoutsMade; }
    // A column of paths: a path too long for its cell keeps its file name whole and gives
    // way in its folder's middle (ElidePath). -1 (the default): none.
    void setPathColumn(int column) { m_pathColumn = column; }

private:
    struct Laid
    {
        QTextLayout layout;
        QPointF offset;  // from the text rectangle's corner
    };
    const Laid &laidOut(const QStyleOptionViewItem &option, const QRect &textRect, int margin) const;

    mutable QCache<QString, Laid> m_laid;
    mutable int m_layoutsMade = 0;
    int m_pathColumn = -1;
};
