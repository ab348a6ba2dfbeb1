/*
 * Turns the probe's frame size text into a display aspect, and fits a centred rectangle of a given
 * aspect inside an area. An aspect of 0 from the first makes the second return the area whole.
 */
#include "preview/displayshape.h"

#include <QRegularExpression>
#include <cmath>

double AnamorphicAspect(const QString &frameSize)
{
    static const QRegularExpression pattern(
        QStringLiteral("(\\d+)x(\\d+)(?:\\s*\\[SAR (\\d+):(\\d+)(?: DAR (\\d+):(\\d+))?\\])?"));
    const QRegularExpressionMatch m = pattern.match(frameSize);
    if (!m.hasMatch())
        return 0;
    const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
    const double sarX = m.captured(3).toDouble(), sarY = m.captured(4).toDouble();
    if (!(w > 0) || !(h > 0) || !(sarX > 0) || !(sarY > 0) || sarX == sarY)
        return 0;
    const double darX = m.captured(5).toDouble(), darY = m.captured(6).toDouble();
    // A DAR, when present, wins. For "720x480 [SAR 32:27]" the value is 720 × 32 / (480 × 27) =
    // 23040 / 12960 ≈ 1.778.
    const double aspect = darX > 0 && darY > 0 ? darX / darY : w * sarX / (h * sarY);
    // A shape no picture has is a damaged header: the frames' own shape serves better.
    if (!std::isfinite(aspect) || aspect < 0.1 || aspect > 10)
        return 0;
    return aspect;
}

QRect FitAspect(const QRect &area, double aspect)
{
    if (!(aspect > 0) || area.isEmpty())
        return area;
    int w = area.width();
    // Example: a 400x300 area at 16/9 gives h = 225, which fits, so the rectangle is offset (300 -
    // 225) / 2 = 37 down. At aspect 0.5, h would be 800, so h = 300 and w = 150, centred 125 in.
    int h = static_cast<int>(std::lround(w / aspect));
    if (h > area.height()) {
        h = area.height();
        w = static_cast<int>(std::lround(h * aspect));
    }
    return QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}
