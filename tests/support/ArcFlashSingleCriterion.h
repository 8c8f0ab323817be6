#pragma once

#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/ArcFlashHighlighting.h"

// Highlighting options with the fault current criterion alone, at the threshold given (which
// may switch it off too).
inline void KeepOnlyFaultCurrent(TArcFlashFilterOptions &AOptions, float AThreshold) {
  using TOptions = TArcFlashFilterOptions;
  AOptions.SetFaultCurrent(AThreshold);
  AOptions.SetArcingCurrent(ArcFlashCriterionOff);
  AOptions.SetIncidentEnergyJoules(ArcFlashCriterionOff);
  AOptions.SetHazardRiskCategory(int(ArcFlashCriterionOff));
  for (int k = TOptions::crArcFlashBoundary; k <= TOptions::crProhibitedBoundary; ++k)
    AOptions.SetDistanceMm(TOptions::TCriterion(k), ArcFlashCriterionOff);
}
