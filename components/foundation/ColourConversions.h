#pragma once

#include <QString>
#include <QtGlobal>

class QColor;

// A colour as the tables and blobs store it: 0x00BBGGRR, red in the low byte. A value with
// the high bit set is a reference to a system colour (the low byte names it), which the
// routines that say so resolve to the current palette's colour first.
using TColor = qint32;

constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clMenuHighlight = clSystemColor | 29;

constexpr TColor clBlack = 0x000000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;

// Blue, green and red, the order of a bitmap's pixel bytes.
struct TRGBTriple {
  quint8 rgbtBlue = 0;
  quint8 rgbtGreen = 0;
  quint8 rgbtRed = 0;
};

// The bytes of the value as it stands; a system colour is not resolved.
void ColourToRGBTriple(TColor AColour, TRGBTriple &ATriple);
// The colour resolved to a plain 0x00BBGGRR value.
TColor ColourToRGBValue(TColor AColour);
void ColourToRGBComponents(TColor AColour, int &R, int &G, int &B);
// "#RRGGBB" of the resolved colour, upper-case digits.
QString ColourToHtmlHex(TColor AColour);
// The text read as a hexadecimal number; 0 when it does not read.
int HexToInt(const QString &AText);
// "#RRGGBB" to a colour; each pair that does not read gives 0, and any text that is not
// seven characters beginning with "#" gives black.
TColor HtmlHexToColour(const QString &AText);
// The grey of equal luminance.
TColor ColourToGrey(TColor AColour);
// White on dark colours, black on light ones.
TColor ContrastingTextColour(TColor AColour);

// The colour a name such as "clRed" or "clBtnFace" stands for (letter case ignored); false
// for a text that names none.
bool IdentToColour(const QString &AIdent, TColor &AColour);

// Between stored colours and Qt's; a system colour is resolved.
QColor ColourToQColor(TColor AColour);
TColor QColorToColour(const QColor &AColour);
