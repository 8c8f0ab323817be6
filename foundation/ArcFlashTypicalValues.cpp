#include "foundation/ArcFlashTypicalValues.h"

#include "foundation/Utils.h"

namespace {

// Typical gaps (mm) by band, for open air, cable, switchgear and the other types.
constexpr double TypicalGaps[3][4] = {{32, 13, 32, 25}, {102, 13, 102, 102}, {153, 13, 153, 153}};

} // namespace

bool HasTypicalGap(int equipmentType, double kV) {
  return equipmentType != ArcFlashOtherEquipment && kV >= 0.208 && FloatLessOrEqual(kV, 15);
}

int GapBand(double kV) {
  if (FloatLessOrEqual(kV, 1))
    return 0;
  return FloatLessOrEqual(kV, 5) ? 1 : 2;
}

int GapColumn(int equipmentType) { return equipmentType >= 0 && equipmentType <= 2 ? equipmentType : 3; }

double GetTypicalWorkingDistance(int equipmentType, double kV) {
  if (equipmentType == ArcFlashSwitchgear)
    return kV >= 1 ? 910 : 610;
  return equipmentType == ArcFlashOtherEquipment ? 0 : 455;
}

double GetTypicalConductorGap(int equipmentType, double kV) {
  if (!HasTypicalGap(equipmentType, kV))
    return MissingRealValue;
  return TypicalGaps[GapBand(kV)][GapColumn(equipmentType)];
}

TBusbarArcFlashDefaults GetBusbarArcFlashDefaults(double kV) {
  TBusbarArcFlashDefaults defaults;
  defaults.WorkingDistance = GetTypicalWorkingDistance(defaults.EquipmentType, kV);
  defaults.Gap = GetTypicalConductorGap(defaults.EquipmentType, kV);
  return defaults;
}
