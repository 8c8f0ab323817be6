/*
 * Translates between stored font style masks, TFontStyles, readable names and QFont settings, and
 * draws text according to such a mask. The mask also carries FontStyleOpaque, which concerns only
 * the background behind the text. DrawStyledText uses the painter's font as it stands, so bold,
 * italic and the like must be applied beforehand, for instance with ApplyFontStyles.
 */
#include "components/foundation/FontStyles.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace {

struct TFontStyleName {
  TFontStyle Style;
  const char *Text;
};

const TFontStyleName FontStyleNames[] = {
    {fsBold, "Bold"}, {fsItalic, "Italic"}, {fsUnderline, "Underline"}, {fsStrikeOut, "StrikeOut"}};

constexpr int FontStyleBits = fsBold | fsItalic | fsUnderline | fsStrikeOut;

} // namespace

// Bits outside the four styles are dropped, here and in IntToFontStyles.
int FontStylesToInt(TFontStyles AStyles) { return int(AStyles) & FontStyleBits; }

TFontStyles IntToFontStyles(int AMask) { return TFontStyles(AMask & FontStyleBits); }

// Names follow the table's order: bold with strikeout gives "Bold,StrikeOut". No style bits give
// an empty text.
QString FontStyleMaskToText(int AMask) {
  QStringList names;
  for (const TFontStyleName &entry : FontStyleNames)
    if (AMask & entry.Style)
      names << QLatin1String(entry.Text);
  return names.join(QLatin1Char(','));
}

bool IsTextStyleTransparent(int AMask) { return (AMask & FontStyleOpaque) == 0; }
bool IsBold(int AMask) { return AMask & fsBold; }
bool IsItalic(int AMask) { return AMask & fsItalic; }
bool IsUnderline(int AMask) { return AMask & fsUnderline; }
bool IsStrikeOut(int AMask) { return AMask & fsStrikeOut; }

// Styles missing from the mask are switched off, not left as they were.
void ApplyFontStyles(QFont &AFont, int AMask) {
  AFont.setBold(IsBold(AMask));
  AFont.setItalic(IsItalic(AMask));
  AFont.setUnderline(IsUnderline(AMask));
  AFont.setStrikeOut(IsStrikeOut(AMask));
}

bool IsFontInstalled(const QString &AFontName) {
  return QFontDatabase::families().contains(AFontName, Qt::CaseInsensitive);
}

void DrawStyledText(const QString &AText, QPainter &ACanvas, int AMask, bool AMonochrome, TColor AFontColour,
                    TColor AFillColour, TColor ABackgroundColour, int x, int y) {
  const QFontMetrics metrics(ACanvas.font());
  if (!IsTextStyleTransparent(AMask)) {
    // Monochrome output ignores the fill colour, as does a fill that is not set; both use the
    // background colour.
    const TColor fill = AMonochrome || AFillColour == FillColourNotSet ? ABackgroundColour : AFillColour;
    ACanvas.fillRect(QRect(x, y, metrics.horizontalAdvance(AText), metrics.height()), ColourToQColor(fill));
  }
  ACanvas.setPen(ColourToQColor(AMonochrome ? clBlack : AFontColour));
  ACanvas.setBrush(Qt::NoBrush);
  // The caller's y is the top of the text, but drawText expects the baseline: y = 10 with an
  // ascent of 12 draws at 22. The pen and brush stay changed afterwards.
  ACanvas.drawText(x, y + metrics.ascent(), AText);
}
