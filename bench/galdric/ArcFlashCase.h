#pragma once
// The arc-flash case reader of the protection engine's benchmark and tests: a radial case's
// devices (the grading case's form) and arc-flash locations (README.md), each location run in
// the arc-flash study's three cases: the case's fault current from the location's bolted
// current by the engine's arcing-current equations, its clearing time from the devices on the
// location's path at that current (or the location's own clear_s), and the three outcomes
// handed to the arc-flash model for its energy and boundary.

#include <string>
#include <vector>

namespace galdric::bench {

// One location's row; NaN is an empty cell, a time NaN where the fault is not cleared ("FNC").
struct ArcFlashRow {
  std::string location;
  double kv = 0, boltedKa = 0, arcingKa = 0, reducedKa = 0;
  double boltedS = 0, arcingS = 0, reducedS = 0;
  bool boltedCleared = true, arcingCleared = true, reducedCleared = true;
  std::string method, governs;
  double normalisedJcm2 = 0, energyJcm2 = 0, boundaryMm = 0;
};

// Throws std::runtime_error naming the location or device at fault. The arc-flash model's
// messages must be installed (the configuration folder's tables).
std::vector<ArcFlashRow> RunArcFlashCase(const std::string &jsonText);
std::vector<ArcFlashRow> RunArcFlashFile(const std::string &path);
// location,kv,ibf_ka,ia_ka,ired_ka,t_bolted_s,t_arcing_s,t_reduced_s,method,governs,en_jcm2,e_jcm2,afb_mm
std::string ArcFlashCsv(const std::vector<ArcFlashRow> &rows);

} // namespace galdric::bench
