#pragma once

#include "network/StudyData.h"

class TNetDiagWin;

// The diagram window as the study lists (injection sources, arc-flash faults) read it.
class TNetDiagStudyWindow : public TStudyDiagramWindow {
public:
  explicit TNetDiagStudyWindow(TNetDiagWin &AWindow) : FWindow(AWindow) {}
  int NetworkID() const override;
  int DataStateID() const override;
  bool IsElementEnergised(int typeCode, int seqNo) override;
  bool IsolatedAreasShown() const override;
  void SetIsolatedAreasShown(bool value) override;

private:
  TNetDiagWin &FWindow;
};
