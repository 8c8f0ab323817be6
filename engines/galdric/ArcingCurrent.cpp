#include "engines/galdric/ArcingCurrent.h"

#include <algorithm>
#include <cmath>

namespace galdric {

double ArcFlashCaseCurrent(int32_t arcCase, double k, double kv, double gapMm, double boltedKa) {
  if (arcCase == ArcBolted || !(boltedKa > 0))
    return boltedKa;
  const double lgIbf = std::log10(boltedKa);
  double arcing;
  if (kv > 0 && kv < 1) {
    if (gapMm == double(MissingGap) || !(gapMm > 0))
      return boltedKa;
    arcing = std::pow(10.0, k + 0.662 * lgIbf + 0.0966 * kv + 0.000526 * gapMm + 0.5588 * kv * lgIbf -
                                0.00304 * gapMm * lgIbf);
  } else {
    arcing = std::pow(10.0, 0.00402 + 0.983 * lgIbf);
  }
  arcing = std::min(arcing, boltedKa);
  return arcCase == ArcReduced ? 0.85 * arcing : arcing;
}

} // namespace galdric
