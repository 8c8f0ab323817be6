/*
 * Draws withstand curves as time against current and checks the series, axes and pixels that
 * result. Each attached curve gets a series in order of attachment, and the axes are fitted to the
 * curves that have points and are shown. Changes made to a curve or to the list are followed by
 * RefreshCurves before the series and axes are read again.
 */
#include "protection/models/charts/MultiPointGraphBox.h"

#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/WithstandCurve.h"
#include "tests/support/ChartFixture.h"
#include "tests/support/ConstantI2tWithstand.h"

#include <QImage>

#include <cmath>

namespace {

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
  TConstantI2tWithstand cable(1e8, 1000); // 10 s at 3.16 kA, 0.01 s at 100 kA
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
  // The first, middle and last of the 21 samples.
  for (int i : {0, 10, 20}) {
    EXPECT_DOUBLE_EQ(line.XValue(i), cable.Characteristic().Point(i).Current) << i;
    EXPECT_DOUBLE_EQ(line.YValue(i), cable.Characteristic().Point(i).Time) << i;
    EXPECT_TRUE(Graph->BottomAxis().InRange(line.XValue(i)) && Graph->LeftAxis().InRange(line.YValue(i))) << i;
  }
  // The line is painted in the characteristic's colour (the first graph line, red here).
  const QImage picture = Graph->ToImage(QSize(500, 400));
  // The position is asked for after painting, and the neighbouring pixels are searched too, so
  // rounding by one pixel does no harm.
  const QPoint middle(line.CalcXPos(10), line.CalcYPos(10));
  bool red = false;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      red = red || picture.pixelColor(middle + QPoint(dx, dy)) == QColor(Qt::red);
  EXPECT_TRUE(red) << "no red pixel at " << middle.x() << "," << middle.y();
}

TEST_F(MultiPointGraphBoxTest, AxesSpanEveryDefinedCurveAndOthersDrawNothing) {
  // With constant I2t the time is I2t / I²: small takes 1e4 / 10² = 100 s at 10 A, and large takes
  // 1e10 / (1e6)² = 0.01 s at 1 MA. The axes must reach both corners. The zero I2t of empty gives
  // no points, yet it keeps its own series.
  TConstantI2tWithstand small(1e4, 10), large(1e10, 10000), empty(0, 1);
  for (TWithstandCurve *curve : {&small, &large, &empty, &small})
    Graph->AttachCurve(curve);
  ASSERT_EQ(Graph->CurveCount(), 3) << "a characteristic attached twice is listed once";
  EXPECT_EQ(Graph->Series(2)->Count(), 0);
  EXPECT_LE(Graph->BottomAxis().Minimum(), 10);
  EXPECT_GE(Graph->BottomAxis().Maximum(), 1e6);
  EXPECT_LE(Graph->LeftAxis().Minimum(), large.TimeAtCurrent(1e6));
  EXPECT_GE(Graph->LeftAxis().Maximum(), small.TimeAtCurrent(10));

  // Hiding and detaching differ: a hidden curve keeps its series with Visible off, while a
  // detached one loses it, which leaves two of the three.
  small.SetShown(false);
  Graph->DetachCurve(&large);
  Graph->RefreshCurves();
  ASSERT_EQ(Graph->SeriesCount(), 2);
  EXPECT_FALSE(Graph->Series(0)->Visible);
  EXPECT_LT(Graph->BottomAxis().Maximum(), 1e6) << "the axes shrink to the characteristics left";
}
