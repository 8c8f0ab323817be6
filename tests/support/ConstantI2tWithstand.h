#pragma once

#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"

#include <cmath>

// A characteristic of constant I2t (time = I2t / current squared) over two decades of current
// from the given smallest; a characteristic without data when i2t is 0.
class TConstantI2tWithstand : public TWithstandCurve {
public:
  TConstantI2tWithstand(double i2t, double smallest) : FI2t(i2t) {
    Defined = i2t > 0;
    CircuitRating = SmallestCurrent = smallest;
    LargestCurrent = smallest * 100;
    ShortestTime = Defined ? TimeAtCurrent(LargestCurrent) : 1;
    LongestTime = Defined ? TimeAtCurrent(SmallestCurrent) : 1;
  }
  void BuildPoints() override {
    FCharacteristic->Clear();
    for (int i = 0; i <= 20; ++i) {
      const double current = SmallestCurrent * std::pow(10.0, i / 10.0);
      FCharacteristic->AddScreenPoint(CurrentToX(current), TimeToY(TimeAtCurrent(current)), current,
                                      TimeAtCurrent(current), Colour, Name);
    }
  }
  void LoadElementData(TDataSet &) override {}
  void LoadResultRow(TDataSet &) override {}
  int GetLabelCount() const override { return 1; }
  double GetRatingCurrent() const override { return SmallestCurrent; }
  QString GetRatingText() const override { return {}; }
  void LoadLibraryData(TDataSet &) override {}
  double CurrentAtTime(double time) const override { return std::sqrt(FI2t / time); }
  double TimeAtCurrent(double current) const override { return FI2t / (current * current); }

private:
  double FI2t;
};
