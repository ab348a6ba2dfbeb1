/*
 * Draws each icon with QPainter paths in a square box of Box units. draw() picks the icon's
 * function from a table indexed by DrawnIcon. RenderDrawnIcon scales that box to the asked pixel
 * size on a transparent image, and PaintDrawnIcon draws into a painter the caller has already set
 * up. Shared helpers such as fillPath, polygon, drawDisc and drawPlusBadge give the icons the same
 * 2-unit edge and round joins, and composite icons are drawn by stacking those helpers.
 */
#include "shell/ui/paint/drawniconpaint.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Every icon is drawn in a 48 x 48 box and scaled to the size asked for.
constexpr qreal Box = DrawnIconBox;

const QColor Blue(59, 130, 214), BlueEdge(37, 88, 160);
const QColor Green(46, 158, 68), GreenEdge(29, 112, 46);
const QColor Red(217, 69, 59), RedEdge(160, 44, 38);
const QColor Grey(139, 149, 160), GreyEdge(84, 94, 106);
const QColor Paper(253, 253, 253), PaperEdge(122, 122, 122);
const QColor FolderBack(214, 163, 58), FolderFront(243, 199, 95), FolderEdge(160, 116, 28);

// Fills and strokes in one call; the stroke is centred on the path, so half its width lies outside
// the shape.
void fillPath(QPainter &p, const QPainterPath &path, const QColor &fill, const QColor &edge, qreal width = 2)
{
    QPen pen(edge, width);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(fill);
    p.drawPath(path);
}

// The subpath is closed so that the edge stroke also joins the last point back to the first.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QVector<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// A green disc with a white plus, at the lower right: "add".
void drawPlusBadge(QPainter &p)
{
    QPainterPath disc;
    // The badge is centred at (35, 35) with radius 11, so it overlaps the lower right of the page
    // or folder drawn before it.
    disc.addEllipse(QPointF(35, 35), 11, 11);
    fillPath(p, disc, Green, GreenEdge);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The two bars cross at the disc's centre: the horizontal one runs from x 28.5 to 41.5, the
    // vertical one from y 28.5 to 41.5.
    p.drawRoundedRect(QRectF(28.5, 33, 13, 4), 1, 1);
    p.drawRoundedRect(QRectF(33, 28.5, 4, 13), 1, 1);
}

void drawPage(QPainter &p)
{
    fillPath(p, polygon({{9, 4}, {29, 4}, {37, 12}, {37, 44}, {9, 44}}), Paper, PaperEdge);
    // The triangle drawn over the top-right cut corner of the page forms the folded-over corner.
    fillPath(p, polygon({{29, 4}, {29, 12}, {37, 12}}), QColor(220, 220, 220), PaperEdge);
    p.setPen(QPen(QColor(170, 170, 170), 2));
    // Text lines at y 18 and 24 run to x 32; the line at y 30 stops at x 22, like a short last
    // line.
    for (qreal y : {18.0, 24.0, 30.0})
        p.drawLine(QPointF(14, y), QPointF(y < 25 ? 32 : 22, y));
}

void drawFolder(QPainter &p, bool open)
{
    fillPath(p, polygon({{4, 9}, {17, 9}, {21, 13}, {43, 13}, {43, 40}, {4, 40}}), FolderBack, FolderEdge);
    // The open front is a parallelogram that leans right from the back panel; the closed front is
    // a rectangle level with it.
    if (open)
        fillPath(p, polygon({{10, 20}, {46, 20}, {39, 40}, {4, 40}}), FolderFront, FolderEdge);
    else
        fillPath(p, polygon({{4, 18}, {43, 18}, {43, 40}, {4, 40}}), FolderFront, FolderEdge);
}

void drawArrow(QPainter &p, bool up)
{
    QPainterPath arrow = polygon({{24, 5}, {43, 24}, {31, 24}, {31, 43}, {17, 43}, {17, 24}, {5, 24}});
    if (!up)
        arrow = QTransform(1, 0, 0, -1, 0, Box).map(arrow);
    fillPath(p, arrow, Blue, BlueEdge);
}

void drawDisc(QPainter &p, const QColor &fill, const QColor &edge)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(24, 24), 20, 20);
    fillPath(p, disc, fill, edge);
}

void drawBin(QPainter &p)
{
    QPainterPath body = polygon({{12, 16}, {36, 16}, {33, 44}, {15, 44}});
    fillPath(p, body, Grey, GreyEdge);
    QPainterPath lid;
    lid.addRoundedRect(QRectF(8, 9, 32, 5), 1.5, 1.5);
    lid.addRoundedRect(QRectF(19, 5, 10, 4), 1, 1);
    fillPath(p, lid, Grey, GreyEdge);
    p.setPen(QPen(QColor(225, 229, 233), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : {19.0, 24.0, 29.0})
        p.drawLine(QPointF(x, 21), QPointF(x, 39));
}

void drawGear(QPainter &p)
{
    // Eight teeth around a disc, with a hole (the path's odd-even fill leaves it open).
    constexpr qreal Root = 14.5, Tip = 21, Pi = 3.14159265358979;
    QPolygonF outline;
    const auto at = [](qreal radius, qreal degrees) {
        const qreal a = degrees * Pi / 180;
        return QPointF(24 + radius * std::cos(a), 24 + radius * std::sin(a));
    };
    for (int i = 0; i < 8; ++i) {
        const qreal centre = 45.0 * i;
        outline << at(Root, centre - 14) << at(Tip, centre - 8) << at(Tip, centre + 8) << at(Root, centre + 14);
    }
    QPainterPath gear;
    gear.addPolygon(outline);
    gear.closeSubpath();
    // The default odd-even fill rule leaves this circle unfilled inside the gear, so it shows as
    // the hole.
    gear.addEllipse(QPointF(24, 24), 6, 6);
    fillPath(p, gear, Grey, GreyEdge);
}

void drawInfo(QPainter &p)
{
    drawDisc(p, Blue, BlueEdge);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 14.5), 3.5, 3.5);
    p.drawRoundedRect(QRectF(20.5, 21, 7, 17), 1.5, 1.5);
}

void drawQuestion(QPainter &p)
{
    drawDisc(p, QColor(47, 143, 176), QColor(30, 100, 126));
    QPainterPath hook;
    const QRectF round(17, 9, 14, 14);
    hook.arcMoveTo(round, 170);
    // The negative sweep goes clockwise from 170 degrees over the top and round to the bottom of
    // the circle at (24, 23). The line then drops to 29 to form the stem.
    hook.arcTo(round, 170, -260);
    hook.lineTo(24, 29);
    QPen pen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 37), 3.2, 3.2);
}

void drawWarning(QPainter &p)
{
    QPainterPath triangle = polygon({{24, 4}, {45, 42}, {3, 42}});
    QPen pen(QColor(176, 128, 0), 2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // The triangle is drawn directly rather than with fillPath, because the fill and edge colours
    // differ from the shared ones.
    p.setBrush(QColor(250, 196, 30));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(21.5, 15, 5, 16), 1.5, 1.5);
    p.drawEllipse(QPointF(24, 36), 2.8, 2.8);
}

void drawCritical(QPainter &p)
{
    drawDisc(p, Red, RedEdge);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
}

void drawVideo(QPainter &p)
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3, 9, 42, 30), 3, 3);
    fillPath(p, frame, QColor(58, 63, 71), QColor(32, 35, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    for (int i = 0; i < 6; ++i) {
        // Six sprocket holes 6.5 units apart run along the top and bottom edges of the film frame.
        p.drawRect(QRectF(7 + i * 6.5, 11.5, 3.5, 2.5));
        p.drawRect(QRectF(7 + i * 6.5, 34, 3.5, 2.5));
    }
    p.setBrush(Blue);
    p.drawRect(QRectF(7, 16.5, 34, 15));
    p.setBrush(Qt::white);
    // The play mark is a white triangle pointing right, drawn on the blue picture area.
    p.drawPolygon(QPolygonF({QPointF(20, 19), QPointF(30, 24), QPointF(20, 29)}));
}

void drawAddFile(QPainter &p)
{
    drawPage(p);
    drawPlusBadge(p);
}

void drawAddFolder(QPainter &p)
{
    drawFolder(p, false);
    drawPlusBadge(p);
}

void drawUp(QPainter &p) { drawArrow(p, true); }
void drawDown(QPainter &p) { drawArrow(p, false); }
void drawOpenFolder(QPainter &p) { drawFolder(p, true); }

void drawRemove(QPainter &p)
{
    drawDisc(p, Red, RedEdge);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 20.5, 24, 7), 1.5, 1.5);
}

void drawPlay(QPainter &p) { fillPath(p, polygon({{13, 7}, {41, 24}, {13, 41}}), Green, GreenEdge); }

void drawStop(QPainter &p)
{
    QPainterPath square;
    square.addRoundedRect(QRectF(10, 10, 28, 28), 3, 3);
    fillPath(p, square, Red, RedEdge);
}

void drawPause(QPainter &p)
{
    QPainterPath bars;
    bars.addRoundedRect(QRectF(11, 9, 10, 30), 2, 2);
    bars.addRoundedRect(QRectF(27, 9, 10, 30), 2, 2);
    fillPath(p, bars, Blue, BlueEdge);
}

void drawMore(QPainter &p)
{
    QPen pen(QColor(70, 70, 70), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (qreal x : {12.0, 26.0})
        p.drawPolyline(QPolygonF({QPointF(x, 12), QPointF(x + 10, 24), QPointF(x, 36)}));
}

// Each icon's drawing, in the order of DrawnIcon.
using IconPainter = void (*)(QPainter &);
// The entries must follow the order of DrawnIcon, because draw() indexes this table by the enum
// value.
const IconPainter IconPainters[] = {drawAddFile, drawAddFolder,  drawUp,    drawDown, drawRemove,  drawBin,
                                    drawPlay,    drawStop,       drawPause, drawGear, drawInfo,    drawQuestion,
                                    drawOpenFolder, drawVideo,   drawMore,  drawWarning, drawCritical};
// The assert checks the count only; two swapped entries would still compile.
static_assert(std::size(IconPainters) == static_cast<size_t>(DrawnIcon::Critical) + 1, "one drawing per icon");

void draw(QPainter &p, DrawnIcon kind) { IconPainters[static_cast<size_t>(kind)](p); }

}  // namespace

// Draws in box units under the painter's current transform, so the caller must scale to the wanted
// size.
void PaintDrawnIcon(QPainter &p, DrawnIcon kind) { draw(p, kind); }

QImage RenderDrawnIcon(DrawnIcon kind, QSize pixels)
{
    if (pixels.isEmpty())
        return QImage();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared to transparent before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A non-square size keeps the icon square and centres it. For example, 32 × 24 gives side 24,
    // a shift of (4, 0) and a scale of 24 / Box.
    const qreal side = std::min(pixels.width(), pixels.height());
    p.translate((pixels.width() - side) / 2, (pixels.height() - side) / 2);
    p.scale(side / Box, side / Box);
    draw(p, kind);
    return image;
}
