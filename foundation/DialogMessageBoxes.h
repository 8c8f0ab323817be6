#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a box of the size goes (its frame's top-left corner): centred over the window it
// belongs to, or in the middle of the screen's free area when it has none or that window is too
// low to show it over its middle (under twice the box's height: the main window's bar along the
// screen's top); kept on that area.
QPoint MessageBoxPlace(const QRect &owner, const QSize &box, const QRect &screen);
