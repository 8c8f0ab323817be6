#include "arcflash/core/ArcFlashTypical.h"

namespace {

// Low-voltage, 5 kV and 15 kV switchgear.
std::optional<double> SwitchgearGap(double kV) {
  if (kV < 0.208 || kV > 15)
    return std::nullopt;
  return kV < 1 ? 32 : kV <= 5 ? 104 : 152;
}

} // namespace

double GetTypicalWorkingDistance(int equipmentType, double kV) {
  if (equipmentType == ArcFlashSwitchgear)
    return kV >= 1 ? 910 : 610;
  return equipmentType == 5 ? 0 : 455;
}

TBusbarArcFlashDefaults GetBusbarArcFlashDefaults(double kV) {
  TBusbarArcFlashDefaults defaults;
  defaults.WorkingDistance = GetTypicalWorkingDistance(defaults.EquipmentType, kV);
  defaults.Gap = SwitchgearGap(kV);
  return defaults;
}
