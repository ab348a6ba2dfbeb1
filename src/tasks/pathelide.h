#pragma once
// A path shortened to a width for the task list: the file name stays whole and the folder
// gives way in its middle ("/home/ann/…/clips/holiday.mp4"); only a name that does not
// fit even alone ("…/" and the name) is shortened itself, in its middle.
#include <QString>
#include <functional>

// measure gives a text's width in the same unit as width (pixels of a font, in the window).
QString ElidePath(const QString &path, int width, const std::function<int(const QString &)> &measure);
