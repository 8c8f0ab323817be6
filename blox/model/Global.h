#pragma once

#include <QPoint>

class QFont;

// Small routines the blocks use when they draw.

// The pixel offsets the small summer adds when it puts a connection's end on one of the four
// sides of its symbol (1 left, 2 top, 3 right, 4 bottom); (0, 0) for any other side.
QPoint GetSideOffsets(int ASide);

// Sets the font to the base size in points at the zoom, rounded with halves to even; while
// printing, to the height in pixels of that size at the screen's pixels per inch instead.
void ScaleFontToZoom(QFont &AFont, int ABaseSize, float AZoom);
