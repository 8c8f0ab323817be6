#pragma once

#include "components/foundation/ColourConversions.h"

#include <QString>

class QFont;
class QPainter;

// The font-style mask stored with diagram texts: bit values 1 bold, 2 italic, 4 underline,
// 8 strike-out, 16 an opaque background (clear: the text is drawn transparent).
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// A set of TFontStyle values or-ed together.
using TFontStyles = unsigned;
constexpr int FontStyleOpaque = 16;
// The fill colour that means "not set": the background colour fills instead.
constexpr TColor FillColourNotSet = 4660;

int FontStylesToInt(TFontStyles AStyles);
TFontStyles IntToFontStyles(int AMask);
// "Bold,Italic,Underline,StrikeOut" for the bits set, in that order.
QString FontStyleMaskToText(int AMask);
bool IsTextStyleTransparent(int AMask);
bool IsBold(int AMask);
bool IsItalic(int AMask);
bool IsUnderline(int AMask);
bool IsStrikeOut(int AMask);
// Sets the four style flags of the font from the mask.
void ApplyFontStyles(QFont &AFont, int AMask);
// True when the font database holds a family of that name (letter case ignored).
bool IsFontInstalled(const QString &AFontName);

// Writes the text with its top-left at (x, y) in the painter's font. Monochrome output
// writes black; an opaque mask fills behind the text with the fill colour, or with the
// background colour when the fill colour is not set or the output is monochrome. The
// painter's brush is left clear.
void DrawStyledText(const QString &AText, QPainter &ACanvas, int AMask, bool AMonochrome, TColor AFontColour,
                    TColor AFillColour, TColor ABackgroundColour, int x, int y);
