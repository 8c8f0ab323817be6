#include "arcflash/ArcFlashBoundaryDiagram.h"

#include <algorithm>

TArcFlashBoundaryLayout LayOutArcFlashBoundaries(const std::array<double, 4> &AMm, int ALength) {
  TArcFlashBoundaryLayout layout;
  const double largest = *std::max_element(AMm.begin(), AMm.end());
  if (!(largest > 0))
    return layout;
  for (int k = 0; k < 4; ++k)
    if (AMm[k] > 0)
      layout.X[k] = int(AMm[k] / largest * ALength);
  const double b = AMm[TArcFlashBoundaryLayout::ArcFlash], l = AMm[TArcFlashBoundaryLayout::Limited];
  // Labels are kept apart where the two lines come close.
  layout.LabelEndsAtLine[TArcFlashBoundaryLayout::ArcFlash] = !(0.8 * l > b);
  layout.LabelEndsAtLine[TArcFlashBoundaryLayout::Limited] = 2 * l >= b;
  return layout;
}
