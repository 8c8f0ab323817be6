#include "arcflash/ArcFlashDiagramWindow.h"

#include "arcflash/ArcFlashGroundingThreshold.h"
#include "diagram/NetDiagWin.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/VoltageLevels.h"

std::unique_ptr<TArcFlashGroundingThresholdColl> NewArcFlashThresholds(TNetDiagWin &AWindow) {
  if (AWindow.Network() && AWindow.Network()->VoltageLevelKey && CurrentVoltageLevels())
    return std::make_unique<TArcFlashGroundingThresholdColl>(*AWindow.Network()->VoltageLevelKey, *CurrentVoltageLevels());
  return std::make_unique<TArcFlashGroundingThresholdColl>(0);
}
