/*
 * Converts between packed colours, their red, green and blue parts, HTML text and QColor. A
 * negative packed colour names a system colour; ColourToRGBValue looks it up in the application
 * palette, and the functions that need real components go through it. Grey and text contrast are
 * worked out from those components.
 */
#include "components/core/ColourConversions.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

struct TSystemColourRole {
  int Index;
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// The palette entries that stand for the system colours the suite's controls paint with.
const TSystemColourRole SystemColourRoles[] = {
    {3, QPalette::Disabled, QPalette::WindowText}, {4, QPalette::Active, QPalette::Window},
    {5, QPalette::Active, QPalette::Base},         {8, QPalette::Active, QPalette::Text},
    {11, QPalette::Active, QPalette::Midlight},    {13, QPalette::Active, QPalette::Highlight},
    {14, QPalette::Active, QPalette::HighlightedText}, {15, QPalette::Active, QPalette::Button},
    {16, QPalette::Active, QPalette::Dark},        {18, QPalette::Active, QPalette::ButtonText},
    {20, QPalette::Active, QPalette::Light},       {23, QPalette::Active, QPalette::ToolTipText},
    {24, QPalette::Active, QPalette::ToolTipBase}, {29, QPalette::Active, QPalette::Highlight},
};

TColor RgbOfQColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// The low byte is the system colour's index: 0x80000005 gives 5, which the table maps to the
// active Base colour. An index not in the table gets the window background. The palette is read at
// each call, so a changed theme takes effect at once.
TColor ResolveSystemColour(TColor AColour) {
  const int index = AColour & 0xFF;
  const QPalette palette = QGuiApplication::palette();
  for (const TSystemColourRole &entry : SystemColourRoles)
    if (entry.Index == index)
      return RgbOfQColor(palette.color(entry.Group, entry.Role));
  return RgbOfQColor(palette.color(QPalette::Window));
}

} // namespace

// Splits the bytes as they stand, without the palette lookup that ColourToRGBComponents makes.
void ColourToRGBTriple(TColor AColour, TRGBTriple &ATriple) {
  ATriple.rgbtRed = quint8(AColour & 0xFF);
  ATriple.rgbtGreen = quint8((AColour >> 8) & 0xFF);
  ATriple.rgbtBlue = quint8((AColour >> 16) & 0xFF);
}

// The sign bit marks a system colour; for other values the top byte is dropped, leaving
// 0x00BBGGRR.
TColor ColourToRGBValue(TColor AColour) {
  return AColour < 0 ? ResolveSystemColour(AColour) : (AColour & 0xFFFFFF);
}

void ColourToRGBComponents(TColor AColour, int &R, int &G, int &B) {
  const TColor rgb = ColourToRGBValue(AColour);
  R = rgb & 0xFF;
  G = (rgb >> 8) & 0xFF;
  B = (rgb >> 16) & 0xFF;
}

// Each part is padded to two digits: 0x0080FF has red 255, green 128 and blue 0, and gives
// "#FF8000".
QString ColourToHtmlHex(TColor AColour) {
  int r, g, b;
  ColourToRGBComponents(AColour, r, g, b);
  return QStringLiteral("#%1%2%3")
      .arg(r, 2, 16, QLatin1Char('0'))
      .arg(g, 2, 16, QLatin1Char('0'))
      .arg(b, 2, 16, QLatin1Char('0'))
      .toUpper();
}

int HexToInt(const QString &AText) {
  // The digits are checked first because toUInt would also take surrounding spaces or a "0x"
  // prefix.
  const bool hexDigitsOnly = !AText.isEmpty() && std::all_of(AText.cbegin(), AText.cend(), [](QChar c) {
    const QChar l = c.toLower();
    return (l >= QLatin1Char('0') && l <= QLatin1Char('9')) || (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
  });
  if (!hexDigitsOnly)
    return 0;
  bool ok = false;
  // Eight digits fill the 32 bits, as a colour or a signed value.
  const uint value = AText.toUInt(&ok, 16);
  // "FFFFFFFF" gives -1; a number too large for 32 bits gives 0.
  return ok ? static_cast<int>(value) : 0;
}

TColor HtmlHexToColour(const QString &AText) {
  if (AText.length() != 7 || !AText.startsWith(QLatin1Char('#')))
    return 0;
  const int red = HexToInt(AText.mid(1, 2));
  const int green = HexToInt(AText.mid(3, 2));
  const int blue = HexToInt(AText.mid(5, 2));
  return red | (green << 8) | (blue << 16);
}

TColor ColourToGrey(TColor AColour) {
  int r, g, b;
  ColourToRGBComponents(AColour, r, g, b);
  // The weights add up to 1, so the result stays within 0 to 255. Pure green gives 0.59 * 255 =
  // 150.45, so 150 in all three parts.
  const int grey = int(std::nearbyint(0.3 * r + 0.59 * g + 0.11 * b));
  return grey | (grey << 8) | (grey << 16);
}

TColor ContrastingTextColour(TColor AColour) {
  int r, g, b;
  ColourToRGBComponents(AColour, r, g, b);
  // Darkness runs from 0 for white to 1 for black. A grey of 127 gives about 0.502 and white text;
  // 128 gives about 0.498 and black text.
  const double darkness = 1 - (0.299 * r + 0.587 * g + 0.114 * b) / 255;
  return darkness >= 0.5 ? clWhite : clBlack;
}

QColor ColourToQColor(TColor AColour) {
  const TColor rgb = ColourToRGBValue(AColour);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The alpha of the QColor is lost, as a packed colour has no place for it.
TColor QColorToColour(const QColor &AColour) { return RgbOfQColor(AColour); }
