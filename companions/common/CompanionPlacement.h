#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

// The companion windows' rule for moving aside from a point of the diagram (screen pixels):
// the window's new left edge, or none when the point lies more than 40 pixels outside it
// (right and bottom edges excluded). A point nearer the left edge moves the window to its
// right, otherwise to its left; equal distances move it left.
std::optional<int> LeftToShowPoint(const QRect &AWindow, const QPoint &APoint);
