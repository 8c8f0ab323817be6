#pragma once

#include "studies/ResultsLoading.h"

// The make-and-break duty study's labels: busbars only, 19 items each.
class TResultsLoad_Wexholt : public TResultsLoad {
public:
  explicit TResultsLoad_Wexholt(TResultsDiagram &window) : TResultsLoad(window) {}
  int GetStudyKind() const override { return 103; }

protected:
  void LoadBusbarResults(const TResultRowFields &row) override;
};
