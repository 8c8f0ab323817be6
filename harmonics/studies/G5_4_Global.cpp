#include "harmonics/studies/G5_4_Global.h"

#include <algorithm>
#include <cmath>

int HeadingStepHeight(int h) {
  if (h < 18)
    return 17;
  if (h <= 30)
    return 30;
  if (h <= 45)
    return 45;
  return h;
}

int HeaderRowHeight(const std::function<int(const QString &text, int width)> &measure, int clientWidth, int n,
                    const QStringList &headings, const QString &tableName, bool firstGroupOnly, double scale) {
  if (n <= 0)
    return int(std::lround(17 * scale));
  const int w = int(std::lround((clientWidth - 24) / double(n)));
  const bool current = tableName == QLatin1String("CurrentAssessment");
  const bool voltage = tableName == QLatin1String("VoltageDistortion") || tableName == QLatin1String("VoltageDistortionExt");
  int best = 0;
  for (int c = 0; c < n && c < headings.size(); ++c) {
    if (!current && !(voltage && c > 1))
      continue;
    const int width = firstGroupOnly && c == 2 ? 3 * w + 3 : w;
    const int h96 = int(std::lround(measure(headings.at(c), width) / scale));
    best = std::max(best, HeadingStepHeight(h96));
    if (firstGroupOnly && c >= 2)
      break;
  }
  return int(std::lround(std::max(best, 17) * scale));
}
