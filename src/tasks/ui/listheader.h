#pragma once
// The task list's column header. It measures its sections in its own font, as it paints
// them: its sections are never highlighted, so never bold. (Qt's header measures every
// section in bold, which loads a second face of the font while the window is made.)
#include <QHeaderView>

class TListHeader : public QHeaderView
{
public:
    explicit TListHeader(QWidget *parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
