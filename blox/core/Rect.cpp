#include "blox/core/Rect.h"

#include "foundation/MessageBoxes.h"

#include <cmath>
#include <numbers>
#include <utility>

bool LegacyReadInProgress = false;

int BloxRound(double AValue) { return static_cast<int>(std::nearbyint(AValue)); }

void offsetRect(const TIntRect &R, TIntPoint P, TIntRect &AResult) {
  AResult = {R.Left + P.x, R.Top + P.y, R.Right + P.x, R.Bottom + P.y};
}

void scaleRect(const TIntRect &R, TIntRect &AResult, double AScale) {
  AResult = {BloxRound(R.Left * AScale), BloxRound(R.Top * AScale), BloxRound(R.Right * AScale),
             BloxRound(R.Bottom * AScale)};
}

bool inRect(int X, int Y, const TIntRect &R) {
  const auto [left, right] = std::minmax(R.Left, R.Right);
  const auto [top, bottom] = std::minmax(R.Top, R.Bottom);
  return X >= left && X <= right && Y >= top && Y <= bottom;
}

bool nearRect(int X, int Y, const TIntRect &R, int ATol) {
  const auto [left, right] = std::minmax(R.Left, R.Right);
  const auto [top, bottom] = std::minmax(R.Top, R.Bottom);
  return inRect(X, Y, {left - ATol, top - ATol, right + ATol, bottom + ATol});
}

bool onLine(int X, int Y, const TIntRect &R, int ATol) {
  const double x1 = R.Left, y1 = R.Bottom, x2 = R.Right, y2 = R.Top;
  if (x1 == x2 || y1 == y2)
    return true;
  const double length = std::hypot(x2 - x1, y2 - y1);
  const double distance = std::fabs((y2 - y1) * X - (x2 - x1) * Y + x2 * y1 - y2 * x1) / length;
  return distance <= ATol;
}

bool inSector(int X, int Y, const TIntRect &R, int &ASector, bool ACheckRound) {
  if (!inRect(X, Y, R))
    return false;
  const int w = R.Right - R.Left;
  const int h = R.Bottom - R.Top;
  if (ACheckRound && w != h) {
    ShowErrorMessage(QStringLiteral("Aspect error in inSector : "));
    ACheckRound = false;
  }
  const int hw = w / 2, hh = h / 2;
  const int dx = X - (R.Left + hw), dy = Y - (R.Top + hh);
  const double m = std::atan2(double(dy), double(dx));
  const double aTR = std::atan2(-hh, hw), aBR = std::atan2(hh, hw), aBL = std::atan2(hh, -hw),
               aTL = std::atan2(-hh, -hw);
  if (aTR < m && m <= aBR)
    ASector = SectorRight;
  else if (aBR < m && m <= aBL)
    ASector = SectorBottom;
  else if ((aBL < m && m <= std::numbers::pi) || (-std::numbers::pi < m && m <= aTL))
    ASector = SectorLeft;
  else
    ASector = SectorTop;
  if (ACheckRound && !LegacyReadInProgress)
    return std::hypot(dx, dy) <= hw + 1;
  return true;
}
