#include "protection/models/charts/MultiPointGraphBox.h"

#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/protection/models/charts/ChartFixture.h"

#include <QImage>

#include <cmath>

namespace {

// A characteristic of constant I2t (time = I2t / current squared) over two decades of current
// from the given smallest; a characteristic without data when i2t is 0.
class TConstantI2tGraphCurve : public TWithstandCurve {
public:
  TConstantI2tGraphCurve(double i2t, double smallest) : FI2t(i2t) {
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

class MultiPointGraphBoxTest : public ChartClassTest {
protected:
  void SetUp() override {
    ChartClassTest::SetUp();
    Graph = new TMultiPointGraphBox(Panel.get());
  }
  TMultiPointGraphBox *Graph = nullptr;
};

} // namespace

TEST_F(MultiPointGraphBoxTest, AttachedCurveIsDrawnAsTimeAgainstCurrentOnLogarithmicAxes) {
  TConstantI2tGraphCurve cable(1e8, 1000); // 10 s at 3.16 kA, 0.01 s at 100 kA
  cable.SetCurveName("Feeder 1");
  Graph->AttachCurve(&cable);
  EXPECT_EQ(Graph->LeftAxis().Title, "Time (s)");
  EXPECT_EQ(Graph->BottomAxis().Title, "Current (A)");
  EXPECT_TRUE(Graph->LeftAxis().Logarithmic());
  EXPECT_TRUE(Graph->BottomAxis().Logarithmic());
  ASSERT_EQ(Graph->SeriesCount(), 1);
  const TLineSeries &line = *Graph->Series(0);
  EXPECT_EQ(line.Title, "Feeder 1");
  ASSERT_EQ(line.Count(), 21);
  for (int i : {0, 10, 20}) {
    EXPECT_DOUBLE_EQ(line.XValue(i), cable.Characteristic().Point(i).Current) << i;
    EXPECT_DOUBLE_EQ(line.YValue(i), cable.Characteristic().Point(i).Time) << i;
    EXPECT_TRUE(Graph->BottomAxis().InRange(line.XValue(i)) && Graph->LeftAxis().InRange(line.YValue(i))) << i;
  }
  // The line is painted in the characteristic's colour (the first graph line, red here).
  const QImage picture = Graph->ToImage(QSize(500, 400));
  const QPoint middle(line.CalcXPos(10), line.CalcYPos(10));
  bool red = false;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      red = red || picture.pixelColor(middle + QPoint(dx, dy)) == QColor(Qt::red);
  EXPECT_TRUE(red) << "no red pixel at " << middle.x() << "," << middle.y();
}

TEST_F(MultiPointGraphBoxTest, AxesSpanEveryDefinedCurveAndOthersDrawNothing) {
  TConstantI2tGraphCurve small(1e4, 10), large(1e10, 10000), empty(0, 1);
  for (TWithstandCurve *curve : {&small, &large, &empty, &small})
    Graph->AttachCurve(curve);
  ASSERT_EQ(Graph->CurveCount(), 3) << "a characteristic attached twice is listed once";
  EXPECT_EQ(Graph->Series(2)->Count(), 0);
  EXPECT_LE(Graph->BottomAxis().Minimum(), 10);
  EXPECT_GE(Graph->BottomAxis().Maximum(), 1e6);
  EXPECT_LE(Graph->LeftAxis().Minimum(), large.TimeAtCurrent(1e6));
  EXPECT_GE(Graph->LeftAxis().Maximum(), small.TimeAtCurrent(10));

  small.SetShown(false);
  Graph->DetachCurve(&large);
  Graph->RefreshCurves();
  ASSERT_EQ(Graph->SeriesCount(), 2);
  EXPECT_FALSE(Graph->Series(0)->Visible);
  EXPECT_LT(Graph->BottomAxis().Maximum(), 1e6) << "the axes shrink to the characteristics left";
}
