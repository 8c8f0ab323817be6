#include "protection/models/core/PgGraph.h"

#include "foundation/BlobRoutines.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/RelayEquation.h"
#include "tests/support/MsNetDeviceFixture.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A graph of a table-defined device whose stored points are given directly, on a plot of
// 1 A to 10 kA and 0.01 s to 1000 s.
void StorePoints(TpgGraph &graph, const std::vector<std::pair<double, double>> &points) {
  std::vector<double> currents, times;
  for (const auto &[i, t] : points) {
    currents.push_back(i);
    times.push_back(t);
  }
  graph.SetStoredPoints(int(points.size()), currents.data(), times.data());
  graph.Plot = {0, 4, 40, 4, -2, 3, 40, 5, 400, 500};
}

} // namespace

// IEC 60255-151 standard inverse, k 0.14 and alpha 0.02: at M = 1 the formula has no time
// and the graph shows 100 s.
TEST(PgGraph, TheIecConversionOfAStoredMultiple) {
  TpgGraph graph;
  graph.Subclass = 4;
  graph.K = 0.14;
  graph.Alpha = 0.02;
  graph.TimeMultiplier = 0.1;
  EXPECT_EQ(graph.GraphTime(1, 1.0), 100);
  EXPECT_NEAR(graph.GraphTime(1, 10.0), IecStandardInverseTime(10, 1, 0.1), 1e-12);
  graph.CTRating = 200;
  graph.CurrentSetting = 1.5;
  graph.CurrentFactor = 0.5;
  EXPECT_DOUBLE_EQ(graph.GraphCurrent(1, 4), 4 * 200 * 1.5 * 0.5);
  graph.ScaleValue = 0;
  EXPECT_EQ(graph.GraphCurrent(2, 1), 1) << "a conversion that fails gives 1 A";
  EXPECT_EQ(graph.GraphCurrent(9, 1), 10);
}

// A fuse curve in amperes: 100 s at 100 A, 1 s at 1000 A, 0.01 s at 10 kA. Halfway between
// 100 A and 1000 A on the logarithmic scale (316.2 A) the time is halfway between 100 s and
// 1 s, 10 s.
TEST(PgGraph, TimeAtCurrentBelowBetweenAndAboveTheStoredPoints) {
  TpgGraph graph;
  graph.Subclass = 11;
  graph.CurveMode = 0;
  StorePoints(graph, {{100, 100}, {1000, 1}, {10000, 0.01}});
  struct TCase {
    double Current, Time;
  };
  for (const TCase c : {TCase{99, 1e6}, TCase{100, 100}, TCase{std::sqrt(1e5), 10}, TCase{1000, 1},
                        TCase{20000, 0.01}}) {
    EXPECT_NEAR(graph.TimeAtCurrent(c.Current), c.Time, c.Time * 1e-9) << c.Current;
  }
}

// A relay of curve records in each curve mode, seeded as loading seeds it: every drawn point
// lies at its stored multiple of the 180 A pick-up (CT 100 A x setting 1.5 x offset 1.2) and at
// its stored time times the single time multiplier 0.5, and the time at the current of every
// drawn point is the drawn time.
TEST(PgGraph, ARelayWithCurveRecordsGivesItsDrawnTimesInEveryMode) {
  const std::vector<std::pair<double, double>> multiples = {{2, 10}, {5, 5}, {10, 3}, {20, 2}};
  for (const int mode : {0, 1, 2}) {
    TpgGraph graph;
    graph.Subclass = 4000;
    graph.CurveMode = mode;
    graph.ScaleValue = 100;
    graph.CTRating = 100;
    graph.CurrentSetting = 1.5;
    graph.TimeMultiplier = 0.5;
    graph.SingleTimeMultiplier = true;
    graph.CurrentFactor = 1.2;
    std::vector<std::pair<double, double>> stored;
    for (const auto &[m, t] : multiples)
      stored.emplace_back(mode == 1 ? 100 * std::log10(m) : m, t);
    StorePoints(graph, stored);
    TGraphOptionsScope options(false);
    graph.BuildPoints();
    ASSERT_EQ(graph.Points().Count(), 4);
    for (int k = 0; k < graph.Points().Count(); ++k) {
      const TGraphPoint &p = *graph.Points().GetPoint(k);
      EXPECT_NEAR(p.Current, multiples[size_t(k)].first * 180, 1e-9) << "mode " << mode << " point " << k;
      EXPECT_NEAR(p.Time, multiples[size_t(k)].second * 0.5, 1e-12) << "mode " << mode << " point " << k;
      EXPECT_NEAR(graph.TimeAtCurrent(p.Current), p.Time, p.Time * 1e-9) << "mode " << mode << " point " << k;
    }
    // Above the last point the last time holds; below the first nothing operates.
    const TGraphPoint &last = *graph.Points().GetPoint(3);
    EXPECT_NEAR(graph.TimeAtCurrent(last.Current * 3), last.Time, last.Time * 1e-9) << mode;
    EXPECT_EQ(graph.TimeAtCurrent(graph.Points().GetPoint(0)->Current * 0.9), 1e6) << mode;
  }
}

// An equation relay put back to a stored time multiplier draws the curve of that multiplier:
// IEC standard inverse at 0.5, t = 0.5 x 0.14 / (M^0.02 - 1), at each of its drawn multiples.
TEST(PgGraph, AnEquationRelayDrawsTheMultiplierItWasGiven) {
  TpgGraph graph;
  graph.Subclass = 400;
  auto equation = std::make_unique<TRelayEquation>();
  equation->SetExpression("TS * 0.14 / (M^0.02 - 1)");
  graph.SetEquation(std::move(equation));
  graph.MinMultiple = 1.5;
  graph.MaxMultiple = 20;
  graph.CTRating = 100;
  graph.CurrentSetting = 1;
  graph.CurrentFactor = 1;
  graph.TimeMultiplier = 0.1;
  graph.SingleTimeMultiplier = false;
  graph.Plot = {0, 4, 40, 4, -2, 3, 40, 5, 400, 500};
  graph.BuildCharacteristic();
  TpgStandardDeviceSetting setting = graph.GetSetting();
  setting.TimeMultiplier = 0.5;
  graph.ApplySetting(setting);
  TGraphOptionsScope options(false);
  graph.BuildPoints();
  ASSERT_EQ(graph.Points().Count(), TpgGraph::MaxPoints);
  for (const int k : {1, 20, TpgGraph::MaxPoints - 2}) {
    const TGraphPoint &p = *graph.Points().GetPoint(k);
    const double m = p.Current / 100;
    EXPECT_NEAR(p.Time, IecStandardInverseTime(m, 1, 0.5), 1e-9 * p.Time) << k;
    EXPECT_NEAR(graph.TimeAtCurrent(p.Current), p.Time, 1e-9 * p.Time) << k;
  }
}

TEST(PgGraph, SnappingToASettingRange) {
  struct TCase {
    double Value, Snapped;
    int Position;
  };
  // 0.1 to 2.0 in steps of 0.05: 39 positions.
  for (const TCase c : {TCase{0.27, 0.25, 4}, TCase{2.5, 2.0, 39}, TCase{0.05, 0.1, 1}, TCase{0.1, 0.1, 1}}) {
    const TpgSnapped s = SnapToRange(c.Value, 0.1, 2.0, 0.05, 39);
    EXPECT_NEAR(s.Value, c.Snapped, 1e-12) << c.Value;
    EXPECT_EQ(s.Position, c.Position) << c.Value;
  }
}

TEST(PgGraph, AFuseRatingMatchingNoRecordTakesRecordZeros) {
  TpgGraph graph;
  graph.CurveRecords().SetSubclass(11);
  TMpCurveBlock block;
  block.Count = 2;
  block.X[0] = 2;
  block.Y[0] = 100;
  block.X[1] = 20;
  block.Y[1] = 0.01f;
  ASSERT_TRUE(graph.CurveRecords().AddRecord(block, 63));
  ASSERT_TRUE(graph.CurveRecords().AddRecord(block, 100));
  struct TCase {
    double Rating, Taken;
    int Record;
  };
  for (const TCase c : {TCase{80, 63, 0}, TCase{100, 100, 1}, TCase{63, 63, 0}}) {
    double rating = c.Rating;
    graph.SelectRecordOfKey(rating);
    EXPECT_EQ(rating, c.Taken) << c.Rating;
    EXPECT_EQ(graph.SelectedRecord, c.Record) << c.Rating;
  }
}

TEST(PgGraph, RelayGraphsAreNumberedByElement) {
  for (const bool earth : {false, true}) {
    TpgGraph graph;
    graph.Subclass = 4;
    graph.EarthFault = earth;
    graph.SetNumber(3);
    EXPECT_EQ(graph.NumberText, earth ? "3E" : "3P");
  }
  TpgGraph fuse;
  fuse.Subclass = 11;
  fuse.SetNumber(3);
  EXPECT_EQ(fuse.NumberText, "3");
}

// A saved list is the marker, the count and 16 bytes an entry; lists from elsewhere that
// lack the marker, say more than ten entries or are cut short load empty.
TEST(PgGraph, TheDeviceListBlobAndListsThatLoadEmpty) {
  TPGDeviceColl devices;
  devices.AddDevice(pgdkSingleStage, 11, 4)->ListIndex = 2;
  devices.AddDevice(pgdkWithstand, 3, 9);
  const QByteArray blob = devices.SaveToBlob();
  ASSERT_EQ(blob.size(), 8 + 2 * 16);
  EXPECT_EQ(blob.mid(8, 4), QByteArray("\x01\0\0\0", 4)) << "padding written as zeros";
  TPGDeviceColl loaded;
  loaded.LoadFromBlob(blob);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.GetDevice(2)->Kind, pgdkWithstand);
  EXPECT_EQ(loaded.GetDevice(2)->SeqNo, 9);
  EXPECT_EQ(loaded.GetDevice(1)->ListIndex, 0) << "the list index is set when the graph is built";

  QByteArray noMarker = blob;
  WriteIntegerToBlob(noMarker, 896755, 0);
  QByteArray eleven = blob + QByteArray(9 * 16, '\0');
  WriteIntegerToBlob(eleven, 11, 4);
  for (const QByteArray &bad : {noMarker, eleven, blob.left(blob.size() - 1), blob.left(3)}) {
    loaded.AddDevice(pgdkSingleStage, 11, 1);
    loaded.LoadFromBlob(bad);
    EXPECT_EQ(loaded.Count(), 0) << bad.size();
  }
}

TEST(PgGraph, TheStandardSettingRecordKeepsItsBytes) {
  TpgStandardDeviceSetting relay;
  relay.SeqNo = 7;
  relay.Subclass = 4;
  relay.CurrentPosition = 3;
  relay.TimePosition = 5;
  relay.CurrentSetting = 1.25;
  relay.TimeMultiplier = 0.3;
  relay.EarthFault = true;
  const QByteArray bytes = relay.ToBytes();
  ASSERT_EQ(bytes.size(), 48);
  EXPECT_EQ(bytes.mid(16, 8), QByteArray("\x05\0\0\0\0\0\0\0", 8));
  const TpgStandardDeviceSetting back = TpgStandardDeviceSetting::FromBytes(bytes);
  EXPECT_EQ(back.TimePosition, 5);
  EXPECT_EQ(back.CurrentSetting, 1.25);
  EXPECT_TRUE(back.EarthFault);
  EXPECT_EQ(bytes.mid(41), QByteArray(7, '\0'));
}
