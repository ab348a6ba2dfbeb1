#pragma once
// The push buttons the windows place at fixed points: 25 pixels high, 75 wide unless
// told otherwise.
#include <QString>

class QPushButton;
class QWidget;

QPushButton *PlacedButton(const QString &text, QWidget *parent, int x, int y, int width = 75);
