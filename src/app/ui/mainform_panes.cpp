// The profile pane's width: at the first start wide enough for the shipped profiles' texts,
// then following the window by its share of each change of the window's width.
#include "app/ui/mainform.h"

#include "profiles/profiles.h"
#include "profiles/ui/valuelisteditor.h"
#include "settings/windowlayout.h"

#include <QFontMetrics>
#include <QStyle>
#include <cmath>

int TMainForm::ProfileKeyColumnWidth() const
{
    // The cell's text starts 2 pixels in; a little room keeps it off the grid line.
    return std::max(95, QFontMetrics(font()).horizontalAdvance(WidestShippedKey) + 8);
}

int TMainForm::FirstProfilePaneWidth() const
{
    const QFontMetrics fm(font());
    const int value = fm.horizontalAdvance(WidestShippedCaption) + 8 + TValueListEditor::DropDownWidth;
    // Around the editors: the group box's frame and margins, its scroll bar, the right margin.
    const int frame = 2 * (2 + style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 2);
    const int chrome = frame + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 10;
    return std::max(200, ProfileKeyColumnWidth() + value + chrome);
}

void TMainForm::GrowProfilePane()
{
    const int current = centralWidget() ? centralWidget()->width() : 0;
    // At the window's first layout the pane keeps its width.
    const int d = WidthChange(PaneRememberedWidth, current, !isVisible() && !PaneFromLayout);
    if (d == 0)
        return;
    // Kept within the window as a drag keeps it (see panSplitterMouseMove).
    const int mainMin = std::max(20, panMain->minimumSizeHint().width());
    const int maxWidth = std::max(20, current - panSplitter->width() - mainMin);
    const int grown = panProfile->width() + static_cast<int>(std::nearbyint(d * ProfilePaneShare));
    panProfile->setFixedWidth(std::clamp(grown, 20, maxWidth));
}
