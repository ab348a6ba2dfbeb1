#pragma once
// The program's own icons, painted at whatever size they are shown: no image file is read,
// no icon theme searched and no image decoder loaded for them, so the window's buttons cost
// next to nothing to make.
#include "shell/ui/paint/drawniconpaint.h"

#include <QIcon>

QIcon MakeDrawnIcon(DrawnIcon kind);
