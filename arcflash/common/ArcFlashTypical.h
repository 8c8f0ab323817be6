#pragma once

#include "foundation/ArcFlashTypicalValues.h"

#include <QString>

// The checks of arc-flash values a user enters, beside the typical values of equipment
// (foundation/ArcFlashTypicalValues.h), and the shock approach boundaries.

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
