#include "components/core/ColourConversions.h"

#include <algorithm>

int HexToInt(const QString &AText) {
  const bool hexDigitsOnly = !AText.isEmpty() && std::all_of(AText.cbegin(), AText.cend(), [](QChar c) {
    const QChar l = c.toLower();
    return (l >= QLatin1Char('0') && l <= QLatin1Char('9')) || (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
  });
  if (!hexDigitsOnly)
    return 0;
  bool ok = false;
  // Eight digits fill the 32 bits, as a colour or a signed value.
  const uint value = AText.toUInt(&ok, 16);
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
