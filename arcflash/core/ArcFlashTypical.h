#pragma once

#include <optional>

// Typical arc-flash values of equipment, for busbars that were never given their own: the
// working distances and conductor gaps of the equipment classes of IEEE 1584-2018 (tables 8
// and 10), by equipment type and rated voltage in kV.

// Equipment type 2 is switchgear; type 5 has no working distance.
constexpr int ArcFlashSwitchgear = 2;

// Millimetres.
double GetTypicalWorkingDistance(int equipmentType, double kV);

struct TBusbarArcFlashDefaults {
  int EquipmentType = ArcFlashSwitchgear;
  // The limited-approach selection.
  int ApproachChoice = 1;
  double WorkingDistance = 0;
  // Millimetres; none outside 0.208 to 15 kV, where no typical gap applies.
  std::optional<double> Gap;
};
// The values of switchgear at the voltage.
TBusbarArcFlashDefaults GetBusbarArcFlashDefaults(double kV);
