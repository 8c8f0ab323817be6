#include "arcflash/ArcFlashDiagramWindow.h"

#include "arcflash/ArcFlashGroundingThreshold.h"
#include "diagram/NetDiagWin.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/VoltageLevels.h"

int TArcFlashDiagramWindow::NetworkID() const { return FWindow.NetworkID(); }
int TArcFlashDiagramWindow::DataStateID() const { return FWindow.DataStateID(); }
bool TArcFlashDiagramWindow::IsElementEnergised(int typeCode, int seqNo) {
  return FWindow.IsElementEnergised(typeCode, seqNo);
}
bool TArcFlashDiagramWindow::IsolatedAreasShown() const { return FWindow.IsolatedAreasShown(); }
void TArcFlashDiagramWindow::SetIsolatedAreasShown(bool value) { FWindow.SetIsolatedAreasShown(value); }

std::unique_ptr<TArcFlashGroundingThresholdColl> NewArcFlashThresholds(TNetDiagWin &AWindow) {
  if (AWindow.Network() && AWindow.Network()->VoltageLevelKey && CurrentVoltageLevels())
    return std::make_unique<TArcFlashGroundingThresholdColl>(*AWindow.Network()->VoltageLevelKey, *CurrentVoltageLevels());
  return std::make_unique<TArcFlashGroundingThresholdColl>(0);
}
