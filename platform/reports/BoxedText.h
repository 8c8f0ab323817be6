#pragma once

class QPainter;
class QRectF;
class QString;

// Draws a text in a box as QPainter::drawText(box, flags, text) does, to the same output.
// On a PDF page the text's lines and glyphs are worked out once for each text, font, box
// size and flags, and only placed from then on: a long report repeats its captions, units
// and values on every page, and shaping them again is most of the cost of drawing them.
void DrawBoxedText(QPainter &painter, const QRectF &box, int flags, const QString &text);

// Forgets the texts worked out so far (the fonts they hold go with them).
void ClearBoxedTextLayouts();
