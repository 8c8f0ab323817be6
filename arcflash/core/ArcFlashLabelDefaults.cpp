#include "arcflash/core/ArcFlashLabelDefaults.h"

int ClampArcFlashLabelFormat(int value) { return value >= 0 && value <= 2 ? value : 0; }

QString GetArcFlashLabelTemplateName(int format) {
  switch (format) {
  case 1: return QStringLiteral("ArcFlashHazardLabels_American_2015.dotx");
  case 2: return QStringLiteral("ArcFlashHazardLabels_Option4_2015.dotx");
  default: return QStringLiteral("ArcFlashHazardLabels_European_2015.dotx");
  }
}
