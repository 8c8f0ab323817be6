#pragma once

#include "network/StudyData.h"

#include <memory>

class TArcFlashGroundingThresholdColl;
class TNetDiagWin;

// The diagram window as the arc-flash fault list reads it.
class TArcFlashDiagramWindow : public TStudyDiagramWindow {
public:
  explicit TArcFlashDiagramWindow(TNetDiagWin &AWindow) : FWindow(AWindow) {}
  int NetworkID() const override;
  int DataStateID() const override;
  bool IsElementEnergised(int typeCode, int seqNo) override;
  bool IsolatedAreasShown() const override;
  void SetIsolatedAreasShown(bool value) override;

private:
  TNetDiagWin &FWindow;
};

// The grounding thresholds of the window's network by its voltage levels; none when the
// network has no voltage level key.
std::unique_ptr<TArcFlashGroundingThresholdColl> NewArcFlashThresholds(TNetDiagWin &AWindow);
