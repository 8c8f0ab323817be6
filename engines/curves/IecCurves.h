#pragma once

#include "engines/curves/CurveArithmetic.h"

// The IEC 60255 standard curves by their number (INTVAL2 of a relay key, 0 to 3): the
// constants K and n of the operating time t = TM x K / (M^n - 1).
struct TIecCurve {
  double K;
  double N;
};
inline constexpr TIecCurve IecCurves[] = {{IecStandardInverseLaw.K, IecStandardInverseLaw.Alpha},
                                          {IecVeryInverseLaw.K, IecVeryInverseLaw.Alpha},
                                          {IecExtremelyInverseLaw.K, IecExtremelyInverseLaw.Alpha},
                                          {IecLongTimeInverseLaw.K, IecLongTimeInverseLaw.Alpha}};
