#include "protection/models/core/WithstandCurve.h"

#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/MsNetStage.h"
#include "tests/support/CableLibraryRow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// IEC 60949's adiabatic limit for one conductor: K^2 S^2 ln((final + beta) / (initial + beta)),
// K from the material's published constants.
double AdiabaticI2t(double s, double beta, double qc, double rho20, double initial, double final) {
  const double k = std::sqrt((beta + 20) * qc * 1e-12 / rho20);
  return k * k * s * s * std::log((final + beta) / (initial + beta));
}

// The fixture's cable: copper, 240 mm2, 90 to 250 degrees.
const double CopperI2t = AdiabaticI2t(240, 234.5, 3.45e6, 1.7241e-8, 90, 250);

} // namespace

using WithstandCurveTest = CableLibraryRowTest;

TEST_F(WithstandCurveTest, LibraryDataGiveTheAdiabaticCurveAndItsBounds) {
  TWithstandCurve_Cable cable;
  cable.LoadLibraryData(*Row);
  ASSERT_TRUE(cable.Defined);
  EXPECT_NEAR(cable.TimeAtCurrent(20000), CopperI2t / 4e8, 1e-9 * CopperI2t);
  EXPECT_NEAR(cable.CurrentAtTime(1), std::sqrt(CopperI2t), 1e-6 * std::sqrt(CopperI2t));
  // The smallest rating applies until the element selects one.
  EXPECT_DOUBLE_EQ(cable.CircuitRating, 450);
  EXPECT_DOUBLE_EQ(cable.MinCurrent(), 100);
  EXPECT_DOUBLE_EQ(cable.MaxCurrent(), 1e6); // about 327 kA flows for 0.011 s
  EXPECT_DOUBLE_EQ(cable.MinTime(), 0.01);
  EXPECT_DOUBLE_EQ(cable.MaxTime(), 10000);

  cable.SetNumberInParallel(2);
  cable.SelectRating(2);
  EXPECT_DOUBLE_EQ(cable.GetRatingCurrent(), 900);
  EXPECT_EQ(cable.GetRatingText(), "900 A");
  EXPECT_EQ(cable.GetLabelCount(), 2);
  EXPECT_EQ(cable.GetParallelText(), "Number per Phase: 2");
  EXPECT_NEAR(cable.TimeAtCurrent(30000), 4 * CopperI2t / 9e8, 1e-9 * CopperI2t);
  // Below the ten-second current there is no withstand time.
  EXPECT_EQ(cable.TimeAtCurrent(cable.CurrentAtTime(10) * 0.99), 1e6);
}

TEST_F(WithstandCurveTest, PointsRunFromTheTenSecondCurrentAndTheRatingMarkerStandsAtTheTop) {
  TWithstandCurve_Cable cable;
  cable.LoadLibraryData(*Row);
  cable.SelectRating(1);
  cable.SetCurveName("Feeder cable one");
  cable.SetPlot(QRect(50, 20, 600, 400), cable.MinCurrent(), cable.MaxCurrent(), cable.MinTime(), cable.MaxTime());
  cable.BuildPoints();
  TMsCharacteristic &points = cable.Characteristic();
  ASSERT_EQ(points.Count(), 50);
  EXPECT_NEAR(points.Point(0).Time, 10, 1e-9);
  EXPECT_LT(points.Point(49).Current, cable.LargestCurrent);
  EXPECT_GT(points.Point(49).Time, 0.011);
  EXPECT_EQ(points.Point(0).Name, "Feeder cable");
  ASSERT_EQ(cable.RatingMarker().Count(), 2);
  EXPECT_EQ(cable.RatingMarker().Point(0).Y, 20);
  EXPECT_EQ(cable.RatingMarker().Point(1).Y, 40);
  EXPECT_EQ(cable.RatingMarker().Point(0).X, cable.CurrentToX(500));
  EXPECT_EQ(cable.Labels[1].Y, 40);

  float current = 0, time = 0;
  QString text;
  const TGraphPoint &mid = points.Point(25);
  ASSERT_TRUE(cable.GetCurvePoint(mid.X, mid.Y, current, time, text));
  EXPECT_EQ(text, cable.GetDescription() + " Curve: Feeder cable one");
  ASSERT_TRUE(cable.GetCurvePoint(cable.RatingMarker().Point(0).X, 30, current, time, text));
  EXPECT_EQ(text, cable.GetTypeName() + " Rating: Feeder cable one: 500 A");
}

TEST_F(WithstandCurveTest, LegendDescribesTheCable) {
  TWithstandCurve_Cable cable;
  cable.LoadLibraryData(*Row);
  cable.SelectRating(1);
  cable.SetCurveName("C1");
  cable.BusbarName = "Main 11kV";
  cable.FarBusbarName = "Mill";
  std::array<QString, 16> texts;
  int rows = 0;
  cable.DescribeForLegend(texts, rows);
  ASSERT_EQ(rows, 8);
  EXPECT_EQ(texts[2], "Connected to:");
  EXPECT_EQ(texts[10], "Main 11kV, Mill");
  EXPECT_EQ(texts[3], "Number per Phase:");
  EXPECT_EQ(texts[12], "500 A");
  EXPECT_EQ(texts[13], QString::fromUtf8("240 mm²"));
  EXPECT_EQ(texts[14], "Copper");
}

