#include "tasks/ui/textdelegate.h"

#include "tasks/pathelide.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {
// Lays text out in lines of width (one line unless it holds a line break), one under the
// other, as the style does for an item's text.
void LayLines(QTextLayout &layout, int width)
{
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

// A text this delegate lays out itself: one line, nothing but the text in the cell.
bool PlainOneLine(const QStyleOptionViewItem &o)
{
    if (o.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator
                      | QStyleOptionViewItem::HasDecoration))
        return false;
    if (o.state & QStyle::State_Editing)
        return false;
    for (const QChar c : o.text) {
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == QLatin1Char('\x9c'))
            return false;
    }
    return true;
}
}  // namespace

// Enough for every cell of a list window several times over; a layout takes a kilobyte
// or two.
TTextDelegate::TTextDelegate(QObject *parent) : QStyledItemDelegate(parent) { m_laid.setMaxCost(512); }

const TTextDelegate::Laid &TTextDelegate::laidOut(const QStyleOptionViewItem &o, const QRect &textRect, int margin) const
{
    const QString key = o.text + QChar(0) + o.font.key() + QChar(0)
                        + QStringLiteral("%1,%2,%3,%4,%5,%6")
                              .arg(textRect.width())
                              .arg(textRect.height())
                              .arg(margin)
                              .arg(int(o.displayAlignment))
                              .arg(int(o.direction))
                              .arg(int(o.textElideMode));
    if (Laid *kept = m_laid.object(key))
        return *kept;
    ++m_layoutsMade;
    const QRect area = textRect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(o.direction);
    textOption.setAlignment(QStyle::visualAlignment(o.direction, o.displayAlignment));
    // Where the line goes (its height centred, or aligned, in the cell) and whether it
    // must be elided to fit.
    QTextLayout measure(o.text, o.font);
    measure.setTextOption(textOption);
    LayLines(measure, area.width());
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, o.displayAlignment,
                                             measure.boundingRect().size().toSize(), area);
    QString shown = o.text;
    if (measure.lineCount() > 0 && measure.lineAt(0).naturalTextWidth() > area.width())
        shown = QFontMetrics(o.font).elidedText(o.text, o.textElideMode, area.width());
    auto *laid = new Laid;
    laid->layout.setText(shown);
    laid->layout.setFont(o.font);
    laid->layout.setTextOption(textOption);
    LayLines(laid->layout, area.width());
    laid->layout.setCacheEnabled(true);
    laid->offset = QPointF(area.x() - textRect.x(), placed.top() - textRect.y());
    m_laid.insert(key, laid);
    return *laid;
}

void TTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    if (!PlainOneLine(o)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = o.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The cell without its text: background, selection, focus frame.
    const QString text = o.text;
    o.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
    if (text.isEmpty())
        return;
    o.text = text;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    if (index.column() == m_pathColumn) {
        const QFontMetrics fm(o.font);
        o.text = ElidePath(text, o.rect.width() - 2 * margin, [&fm](const QString &t) { return fm.horizontalAdvance(t); });
    }
    // The text in its colour, in the style's place for it: with nothing else in the cell,
    // the whole cell (asking the style would lay the text out to find its size).
    const QRect textRect = o.rect;
    QPalette::ColorGroup group = (o.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(o.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const Laid &laid = laidOut(o, textRect, margin);
    painter->save();
    painter->setClipRect(o.rect, Qt::IntersectClip);  // the text stays in its cell, as the style keeps it
    painter->setPen(o.palette.color(group, (o.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    laid.layout.draw(painter, QPointF(textRect.topLeft()) + laid.offset);
    painter->restore();
}
