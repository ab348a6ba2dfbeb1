#pragma once
// The shape a source's picture is shown at, from what the probe says of its frames.
#include <QRect>
#include <QString>

// The display aspect ratio (width / height as shown) of a source whose pixels are not
// square, from the probe's frame size text: " 720x576 [SAR 64:45 DAR 16:9]" gives 16/9,
// " 720x480 [SAR 32:27]" gives 720 × 32 / (480 × 27). 0 when the pixels are square
// (SAR 1:1, or no SAR at all: a source that stores no aspect ratio has square pixels),
// and when the text holds no usable size; the frames' own shape is then right.
double AnamorphicAspect(const QString &frameSize);

// The largest rectangle of the given aspect ratio that fits in area, centred in it; the
// whole area when aspect is not above 0.
QRect FitAspect(const QRect &area, double aspect);
