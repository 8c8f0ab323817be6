#pragma once

#include "network/StudyData.h"

#include <set>
#include <utility>
#include <vector>

// A diagram window of network 17, data state 0, that knows which elements it shows
// de-energised and records whether its isolated areas were shown each time it was asked.
class TFakeStudyWindow : public TStudyDiagramWindow {
public:
  int NetworkID() const override { return 17; }
  int DataStateID() const override { return 0; }
  bool IsElementEnergised(int typeCode, int seqNo) override {
    ShownWhenAsked.push_back(Shown);
    return !Deenergised.count({typeCode, seqNo});
  }
  bool IsolatedAreasShown() const override { return Shown; }
  void SetIsolatedAreasShown(bool value) override { Shown = value; }
  std::set<std::pair<int, int>> Deenergised;
  bool Shown = false;
  std::vector<bool> ShownWhenAsked;
};
