#pragma once
// The icons the window shows at start, drawn when the program was built (by
// orvelle-bake-icons, from the same drawings): making them costs a copy, not a drawing.
#include "shell/ui/paint/drawniconpaint.h"

// The built image of the icon at that size, or a null image when none was built for it.
QImage BakedDrawnIcon(DrawnIcon kind, QSize pixels);
