#pragma once
// The arcing current of an arc-flash case (IEEE 1584-2002's empirical equations), from the
// bolted three-phase fault current at the location.

#include <cstdint>

namespace galdric {

// The gap the study gives when a location has none.
inline constexpr float MissingGap = -7031987.0f;

// The cases of an arc-flash location.
enum ArcFlashCase : int32_t { ArcBolted = 0, ArcFull = 1, ArcReduced = 2 };

// The fault current of the case, kA: case 0 the bolted current; case 1 the arcing current
// Ia; case 2 0.85 Ia. Below 1 kV (0 < kv < 1): lg Ia = K + 0.662 lg Ibf + 0.0966 V + 0.000526 G
// + 0.5588 V lg Ibf - 0.00304 G lg Ibf, with G the gap in mm; a gap missing or not above 0
// runs both arcing cases at Ibf. From 1 kV: lg Ia = 0.00402 + 0.983 lg Ibf. Ia never exceeds
// Ibf.
double ArcFlashCaseCurrent(int32_t arcCase, double k, double kv, double gapMm, double boltedKa);

} // namespace galdric
