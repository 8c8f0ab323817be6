#pragma once

// Typical arc-flash values of equipment, for busbars that were never given their own: the
// working distances and conductor gaps of the equipment classes of IEEE 1584-2002, by
// equipment type and rated voltage in kV. The network gives a new busbar these; the arc-flash
// forms check entered values against the same tables.

// Equipment types: 0 open air, 1 cable, 2 switchgear, 3 and 4 the low-voltage enclosures
// (motor control centre and panel), 5 other.
constexpr int ArcFlashOpenAir = 0;
constexpr int ArcFlashCable = 1;
constexpr int ArcFlashSwitchgear = 2;
constexpr int ArcFlashOtherEquipment = 5;

// Millimetres.
double GetTypicalWorkingDistance(int equipmentType, double kV);
// Millimetres, or the missing value where no typical gap applies.
double GetTypicalConductorGap(int equipmentType, double kV);

struct TBusbarArcFlashDefaults {
  int EquipmentType = ArcFlashSwitchgear;
  // The limited-approach selection.
  int ApproachChoice = 1;
  double WorkingDistance = 0;
  // Millimetres, or the missing value.
  double Gap = 0;
};
// The values of switchgear at the voltage.
TBusbarArcFlashDefaults GetBusbarArcFlashDefaults(double kV);

// IEEE 1584 gives no typical gap below 208 V or above 15 kV, nor for unclassed equipment.
bool HasTypicalGap(int equipmentType, double kV);
// The voltage band of the gap tables (0 to 2, upper bounds included) and an equipment type's
// column in them (0 to 3: open air, cable, switchgear, the other types).
int GapBand(double kV);
int GapColumn(int equipmentType);
