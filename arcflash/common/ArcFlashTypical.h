#pragma once

#include <QString>

// Typical arc-flash values of equipment, for busbars that were never given their own: the
// working distances and conductor gaps of the equipment classes of IEEE 1584-2002, by
// equipment type and rated voltage in kV, and the checks of values a user enters.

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

// The outcome of a check of an entered value: the message says why it was refused.
struct TArcFlashCheck {
  bool Ok = true;
  QString Message;
};

// The enclosures of types 3 and 4 are low-voltage equipment only.
TArcFlashCheck CheckEquipmentTypeVoltage(int equipmentType, const QString &productName, double kV);
// The gap in mm, or in inches when imperial.
TArcFlashCheck CheckConductorGap(bool imperial, int equipmentType, double kV, double gap);
TArcFlashCheck CheckWorkingDistance(bool imperial, double distance);

// Shock approach boundaries that are words rather than distances; kept as they are in
// both unit systems.
constexpr double ApproachNotSpecified = -222222;
constexpr double ApproachAvoidContact = -111111;

// The NFPA 70E shock approach boundaries (inches) of a band of rated voltages, bounds
// inclusive; a band without a lower bound starts at the band before it.
struct TApproachBand {
  double Lower, Upper;
  double Moveable, Fixed, Restricted, Prohibited;
};
// The first band holding the voltage; outside every band, all boundaries not specified.
const TApproachBand &ApproachBandOf(double kV);

// The boundaries of a voltage as texts with their unit (mm or m, or in. or ft and in.).
struct TArcFlashApproachBoundaries {
  QString LimitedMovable, LimitedFixed, Restricted, Prohibited;
};
TArcFlashApproachBoundaries GetArcFlashApproachBoundaries(double kV, bool imperial);
