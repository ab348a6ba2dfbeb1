/*
 * Makes a push button owned by its parent, at a fixed place, 25 pixels high.
 */
#include "shell/ui/placedbutton.h"

#include <QPushButton>

QPushButton *PlacedButton(const QString &text, QWidget *parent, int x, int y, int width)
{
    auto *button = new QPushButton(text, parent);
    button->setGeometry(x, y, width, 25);
    return button;
}
