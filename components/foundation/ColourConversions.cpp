/*
 * Converts colours between the stored 0x00BBGGRR integers, Qt's QColor, HTML hex text and symbolic
 * names. ColourToRGBValue is the common gate: it turns a system colour reference into the
 * application palette's present colour and strips plain values to 24 bits. The component, HTML,
 * grey, contrast and QColor conversions pass through it, while ColourToRGBTriple works on the raw
 * bytes. The palette is read on each resolution, so results for system colours can change when the
 * palette does.
 */
#include "components/foundation/ColourConversions.h"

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

// Red lands in the low byte: red 18, green 52, blue 86 gives 0x563412. Alpha is dropped.
TColor RgbOfQColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Only the low byte selects the colour. An index without a table entry, such as 26 for clHotLight,
// falls back to the palette's window colour.
TColor ResolveSystemColour(TColor AColour) {
  const int index = AColour & 0xFF;
  const QPalette palette = QGuiApplication::palette();
  for (const TSystemColourRole &entry : SystemColourRoles)
    if (entry.Index == index)
      return RgbOfQColor(palette.color(entry.Group, entry.Role));
  return RgbOfQColor(palette.color(QPalette::Window));
}

} // namespace

// A system reference gives its index as red: clBtnFace, 0x8000000F, yields red 15, green 0, blue
// 0. Resolve it first where the painted colour is wanted.
void ColourToRGBTriple(TColor AColour, TRGBTriple &ATriple) {
  ATriple.rgbtRed = quint8(AColour & 0xFF);
  ATriple.rgbtGreen = quint8((AColour >> 8) & 0xFF);
  ATriple.rgbtBlue = quint8((AColour >> 16) & 0xFF);
}

TColor ColourToRGBValue(TColor AColour) {
  // The system flag is the sign bit of the 32-bit value, so a negative number means a reference.
  // The mask removes higher bits from the rest: clNone, 0x1FFFFFFF, becomes white and clDefault,
  // 0x20000000, becomes black.
  return AColour < 0 ? ResolveSystemColour(AColour) : (AColour & 0xFFFFFF);
}

void ColourToRGBComponents(TColor AColour, int &R, int &G, int &B) {
  const TColor rgb = ColourToRGBValue(AColour);
  R = rgb & 0xFF;
  G = (rgb >> 8) & 0xFF;
  B = (rgb >> 16) & 0xFF;
}

// HTML puts red first, the reverse of the stored order: clSkyBlue, 0xF0CAA6, gives "#A6CAF0". Zero
// padding keeps two digits per component.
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
  // Checked beforehand because toUInt also accepts surrounding blanks and a "0x" prefix, which
  // must read as 0 here.
  const bool hexDigitsOnly = !AText.isEmpty() && std::all_of(AText.cbegin(), AText.cend(), [](QChar c) {
    const QChar l = c.toLower();
    return (l >= QLatin1Char('0') && l <= QLatin1Char('9')) || (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
  });
  if (!hexDigitsOnly)
    return 0;
  bool ok = false;
  // Eight digits fill the 32 bits, as a colour or a signed value.
  const uint value = AText.toUInt(&ok, 16);
  // "FFFFFFFF" gives -1 and "80000005" gives clWindow; a value beyond 32 bits fails the conversion
  // and gives 0.
  return ok ? static_cast<int>(value) : 0;
}

// "#FF8000" gives 0x0080FF. In "#GG0010" the unreadable red pair counts as 0 and blue is kept,
// giving 0x100000.
TColor HtmlHexToColour(const QString &AText) {
  if (AText.length() != 7 || !AText.startsWith(QLatin1Char('#')))
    return 0;
  const int red = HexToInt(AText.mid(1, 2));
  const int green = HexToInt(AText.mid(3, 2));
  const int blue = HexToInt(AText.mid(5, 2));
  return red | (green << 8) | (blue << 16);
}

namespace {

struct TIdentColour {
  const char *Name;
  TColor Colour;
};

// Some names share a value, such as clGray and clDkGray, so a colour cannot be traced back to one
// name. System names keep their reference and are not resolved.
const TIdentColour IdentColours[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080}, {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
    {"clScrollBar", clSystemColor | 0}, {"clBackground", clSystemColor | 1},
    {"clActiveCaption", clSystemColor | 2}, {"clInactiveCaption", clInactiveCaption}, {"clMenu", clMenu},
    {"clWindow", clWindow}, {"clWindowFrame", clSystemColor | 6}, {"clMenuText", clSystemColor | 7},
    {"clWindowText", clWindowText}, {"clCaptionText", clSystemColor | 9}, {"clActiveBorder", clSystemColor | 10},
    {"clInactiveBorder", clInactiveBorder}, {"clAppWorkSpace", clSystemColor | 12}, {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow},
    {"clGrayText", clSystemColor | 17}, {"clBtnText", clBtnText}, {"clInactiveCaptionText", clSystemColor | 19},
    {"clBtnHighlight", clBtnHighlight}, {"cl3DDkShadow", clSystemColor | 21}, {"cl3DLight", clSystemColor | 22},
    {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk}, {"clHotLight", clSystemColor | 26},
    {"clGradientActiveCaption", clSystemColor | 27}, {"clGradientInactiveCaption", clSystemColor | 28},
    {"clMenuHighlight", clMenuHighlight}, {"clMenuBar", clSystemColor | 30},
};

} // namespace

// AColour is written only on a match, so a caller's preset default survives an unknown name.
bool IdentToColour(const QString &AIdent, TColor &AColour) {
  for (const TIdentColour &named : IdentColours)
    if (AIdent.compare(QLatin1String(named.Name), Qt::CaseInsensitive) == 0) {
      AColour = named.Colour;
      return true;
    }
  return false;
}

TColor ColourToGrey(TColor AColour) {
  int r, g, b;
  ColourToRGBComponents(AColour, r, g, b);
  // The weights add up to 1, which keeps the result within 0 to 255. Pure green, clLime, gives
  // 150.45, rounded to 150, so 0x969696.
  const int grey = int(std::nearbyint(0.3 * r + 0.59 * g + 0.11 * b));
  return grey | (grey << 8) | (grey << 16);
}

TColor ContrastingTextColour(TColor AColour) {
  int r, g, b;
  ColourToRGBComponents(AColour, r, g, b);
  // Weighted brightness turned round, 0 for white and 1 for black. clRed gives 0.701 and gets
  // white text; clYellow gives 0.114 and gets black.
  const double darkness = 1 - (0.299 * r + 0.587 * g + 0.114 * b) / 255;
  return darkness >= 0.5 ? clWhite : clBlack;
}

QColor ColourToQColor(TColor AColour) {
  const TColor rgb = ColourToRGBValue(AColour);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The result is a plain value: a system colour sent through QColor and back comes out fixed at the
// colour it had then.
TColor QColorToColour(const QColor &AColour) { return RgbOfQColor(AColour); }
