#include "app/ui/programstyle.h"

#include "shell/ui/drawnicons.h"

#include <qdrawutil.h>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace {
// The filled part of a bar is drawn from two pieces: its whole length up to EndLeft pixels
// before its leading end, then the end (EndLeft before it, EndRight after: the edge and its
// shadow lines) from a bar filled EndAt pixels. The rounded start takes StartZone pixels.
constexpr int EndLeft = 8, EndRight = 4, EndAt = 24, StartZone = 8;
constexpr int MinBarWidth = 48, MaxBarWidth = 4096, MaxBarHeight = 64;
// Fusion draws a little outside a bar's rectangle (the groove's shadow line above it): the
// pieces keep that margin around it.
constexpr int BarMargin = 2;
// The group frame's piece: corners of FrameMargin pixels and one pixel between them.
constexpr int FrameMargin = 5, FramePiece = 2 * FrameMargin + 1;

// The filled length Fusion gives a bar's value.
int FilledLength(const QStyleOptionProgressBar &bar)
{
    const qreal range = std::max(qreal(1.0), qreal(bar.maximum) - bar.minimum);
    const qreal progress = std::max(bar.progress, bar.minimum);
    return int((progress - bar.minimum) * qreal(bar.rect.width()) / range);
}

qreal RatioOf(const QPainter *painter)
{
    return painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
}
}  // namespace

ProgramStyle::ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton:
        return keptIcon(icon, DrawnIcon::More);
    // A message box asks for its icon each time one is made: Fusion would search the icon
    // themes' folders and read an image file again for every box (the end of each run
    // shows one). Drawn once, kept for the next box.
    case SP_MessageBoxInformation:
        return keptIcon(icon, DrawnIcon::About);
    case SP_MessageBoxWarning:
        return keptIcon(icon, DrawnIcon::Warning);
    case SP_MessageBoxCritical:
        return keptIcon(icon, DrawnIcon::Critical);
    case SP_MessageBoxQuestion:
        return keptIcon(icon, DrawnIcon::Help);
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

QIcon ProgramStyle::keptIcon(StandardPixmap icon, DrawnIcon kind) const
{
    QIcon &kept = m_icons[int(icon)];
    if (kept.isNull())
        kept = MakeDrawnIcon(kind);
    return kept;
}

void ProgramStyle::DrawGroupFrameWhole(QPainter *painter, const QRect &frame)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0x75, 0x75, 0x75, 0x32), 1));
    painter->setBrush(QColor(0, 0, 0, 3));
    painter->drawRoundedRect(QRectF(frame).adjusted(1.5, 1.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

void ProgramStyle::drawGroupFrame(QPainter *painter, const QRect &frame) const
{
    if (frame.width() < FramePiece || frame.height() < FramePiece || RatioOf(painter) != 1.0) {
        DrawGroupFrameWhole(painter, frame);
        return;
    }
    if (m_groupFramePiece.isNull()) {
        QPixmap piece(FramePiece, FramePiece);
        piece.fill(Qt::transparent);
        QPainter p(&piece);
        DrawGroupFrameWhole(&p, piece.rect());
        p.end();
        m_groupFramePiece = piece;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    qDrawBorderPixmap(painter, frame, QMargins(FrameMargin, FrameMargin, FrameMargin, FrameMargin),
                      m_groupFramePiece);
    painter->restore();
}

// A group box's frame, as Fusion shows it (a faint rounded outline), drawn rather than read
// from Fusion's image: the one image a window of group boxes would load.
void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    constexpr int GroupBoxTopMargin = 3;
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    int top = GroupBoxTopMargin;
    if (!box || box->isCheckable() || !box->title().isEmpty())
        top += std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget), option->fontMetrics.height());
    drawGroupFrame(painter, option->rect.adjusted(0, top, 0, 0));
}

void ProgramStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option)) {
        if (element == CE_ProgressBarGroove && drawGroove(*bar, painter, widget))
            return;
        if (element == CE_ProgressBarContents && drawBarContents(*bar, painter, widget))
            return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

ProgramStyle::BarKey ProgramStyle::KeyOf(const QStyleOptionProgressBar &bar)
{
    BarKey k;
    k.width = bar.rect.width();
    k.height = bar.rect.height();
    k.minimum = bar.minimum;
    k.maximum = bar.maximum;
    k.direction = int(bar.direction);
    k.palette = bar.palette.cacheKey();
    k.state = quint32(bar.state);
    return k;
}

QPixmap ProgramStyle::fusionBar(const QStyleOptionProgressBar &bar, ControlElement element, int progress,
                                const QWidget *widget) const
{
    QPixmap pixmap(bar.rect.size() + QSize(2 * BarMargin, 2 * BarMargin));
    pixmap.fill(Qt::transparent);
    QStyleOptionProgressBar local(bar);
    local.rect = QRect(QPoint(BarMargin, BarMargin), bar.rect.size());
    local.progress = progress;
    local.styleObject = nullptr;  // no animation is started or stopped for a piece
    QPainter p(&pixmap);
    QProxyStyle::drawControl(element, &local, &p, widget);
    p.end();
    return pixmap;
}

// The groove does not change with the value: drawn once for each size and look.
bool ProgramStyle::drawGroove(const QStyleOptionProgressBar &bar, QPainter *painter, const QWidget *widget) const
{
    if (bar.rect.isEmpty() || bar.rect.width() > MaxBarWidth || bar.rect.height() > MaxBarHeight
        || RatioOf(painter) != 1.0)
        return false;
    BarKey key = KeyOf(bar);
    key.minimum = key.maximum = 0;
    auto it = m_grooves.find(key);
    if (it == m_grooves.end()) {
        if (m_grooves.size() >= 32)
            m_grooves.clear();
        it = m_grooves.insert(key, fusionBar(bar, CE_ProgressBarGroove, bar.progress, widget));
    }
    const QPixmap &groove = *it;
    painter->drawPixmap(bar.rect.topLeft() - QPoint(BarMargin, BarMargin), groove);
    return true;
}

const ProgramStyle::BarPieces &ProgramStyle::barPieces(const QStyleOptionProgressBar &bar, const QWidget *widget) const
{
    const BarKey key = KeyOf(bar);
    if (const auto it = m_bars.constFind(key); it != m_bars.constEnd())
        return *it;
    if (m_bars.size() >= 32)
        m_bars.clear();
    BarPieces pieces;
    const int width = bar.rect.width();
    // Drawn with a range of one step a pixel, so that each piece's length is exact.
    QStyleOptionProgressBar exact(bar);
    exact.minimum = 0;
    exact.maximum = width;
    pieces.bodyLength = width - 2 * EndRight;
    pieces.endAt = EndAt;
    pieces.body = fusionBar(exact, CE_ProgressBarContents, pieces.bodyLength, widget);
    pieces.end = fusionBar(exact, CE_ProgressBarContents, pieces.endAt, widget);
    // Put together, the pieces must give what Fusion draws for the bar's own range: tried
    // once at several values. Any difference (another style, another Qt) and the bar is
    // drawn whole.
    pieces.usable = true;
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    for (int k = 1; k <= 7 && pieces.usable; ++k) {
        QStyleOptionProgressBar probe(bar);
        probe.rect = QRect(QPoint(0, 0), bar.rect.size());
        probe.progress = int(bar.minimum + range * k / 8);
        const int length = FilledLength(probe);
        if (length < StartZone + EndLeft || length > pieces.bodyLength)
            continue;
        QImage put(pieces.body.size(), QImage::Format_ARGB32_Premultiplied);
        put.fill(Qt::transparent);
        QPainter p(&put);
        pieces.put(&p, QPoint(BarMargin, BarMargin), length);
        p.end();
        const QImage whole = fusionBar(bar, CE_ProgressBarContents, probe.progress, widget)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        pieces.usable = put == whole;
    }
    return *m_bars.insert(key, pieces);
}

const ProgramStyle::BarPieces *ProgramStyle::piecesFor(const QStyleOptionProgressBar &bar, const QWidget *widget) const
{
    const int width = bar.rect.width();
    if (width < MinBarWidth || width > MaxBarWidth || bar.rect.height() > MaxBarHeight
        || !(bar.state & State_Horizontal) || bar.invertedAppearance || bar.direction != Qt::LeftToRight
        || bar.minimum >= bar.maximum || bar.progress <= bar.minimum || bar.progress >= bar.maximum)
        return nullptr;
    const int length = FilledLength(bar);
    if (length < StartZone + EndLeft || length > width - 2 * EndRight)
        return nullptr;
    const BarPieces &pieces = barPieces(bar, widget);
    if (!pieces.usable || length > pieces.bodyLength)
        return nullptr;
    return &pieces;
}

bool ProgramStyle::drawsBarFromPieces(const QStyleOptionProgressBar &bar, const QWidget *widget) const
{
    return piecesFor(bar, widget) != nullptr;
}

bool ProgramStyle::drawBarContents(const QStyleOptionProgressBar &bar, QPainter *painter, const QWidget *widget) const
{
    if (RatioOf(painter) != 1.0)
        return false;
    const BarPieces *found = piecesFor(bar, widget);
    if (!found)
        return false;
    found->put(painter, bar.rect.topLeft(), FilledLength(bar));
    return true;
}

void ProgramStyle::BarPieces::put(QPainter *painter, QPoint at, int length) const
{
    const int height = body.height();
    const QPoint corner = at - QPoint(BarMargin, BarMargin);
    painter->drawPixmap(corner, body, QRect(0, 0, BarMargin + length - EndLeft, height));
    painter->drawPixmap(corner + QPoint(BarMargin + length - EndLeft, 0), end,
                        QRect(BarMargin + endAt - EndLeft, 0, EndLeft + EndRight, height));
}
