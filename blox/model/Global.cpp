#include "blox/model/Global.h"

#include "blox/model/BloxOptions.h"

#include <QFont>

#include <algorithm>
#include <cmath>

QPoint GetSideOffsets(int ASide) {
  switch (ASide) {
  case 1:
    return {0, 4};
  case 2:
    return {4, 0};
  case 3:
    return {8, 4};
  case 4:
    return {4, 8};
  default:
    return {0, 0};
  }
}

void ScaleFontToZoom(QFont &AFont, int ABaseSize, float AZoom) {
  const TBloxOptions &options = BloxOptions();
  if (options.PrintingInProgress) {
    const double pixels = std::nearbyint(double(ABaseSize) * double(AZoom) * options.ScreenPixelsPerInch / 72.0);
    AFont.setPixelSize(std::max(1, int(pixels)));
    return;
  }
  AFont.setPointSize(std::max(1, int(std::nearbyint(double(ABaseSize) * double(AZoom)))));
}
