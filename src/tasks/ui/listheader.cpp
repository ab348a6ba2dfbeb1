/*
 * Sets up the task list's header and sizes each section from the model's header data, measured in
 * the section's FontRole font or the header's own font. The header's own font, not a bold one, is
 * used for every measurement.
 */
#include "tasks/ui/listheader.h"

#include <QIcon>
#include <QPixmap>
#include <QStyleOption>

TListHeader::TListHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As the tree view sets up the header it makes itself.
    setSectionsMovable(true);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// A model's SizeHintRole value is returned as it is. Otherwise the style sizes a header option
// with this section's text and icon. When indicators are shown, every section gets SortDown, so
// each width leaves room for the arrow whichever column is sorted.
QSize TListHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel *m = model();
    if (!m)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    ensurePolished();
    const QVariant hint = m->headerData(logicalIndex, orientation(), Qt::SizeHintRole);
    if (hint.isValid())
        return hint.toSize();
    QStyleOptionHeaderV2 opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    const QVariant font = m->headerData(logicalIndex, orientation(), Qt::FontRole);
    opt.fontMetrics = QFontMetrics(font.canConvert<QFont>() ? font.value<QFont>() : this->font());
    opt.text = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const QVariant decoration = m->headerData(logicalIndex, orientation(), Qt::DecorationRole);
    opt.icon = decoration.value<QIcon>();
    if (opt.icon.isNull())
        opt.icon = decoration.value<QPixmap>();
    if (isSortIndicatorShown())
        opt.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
}
