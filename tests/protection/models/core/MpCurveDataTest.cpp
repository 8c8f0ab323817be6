/*
 * Tests curve data: point lists with axis and step rules, their stored form and the fixed blocks
 * of up to 50 points. SaveToField writes a count with point records and sets the row's VERSION,
 * and loading depends on that version, so the layout tests set it together with the blob. AddPoint
 * keeps points in x order and throws on one it refuses, leaving the list unchanged. Tests that
 * need a row take it from the LibraryDataRowTest fixture.
 */
#include "protection/models/core/MpCurveData.h"

#include "foundation/BlobRoutines.h"
#include "tests/support/LibraryDataRow.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

namespace {

class MpCurveDataTest : public LibraryDataRowTest {};

// An empty result means the point was accepted and is now in data. Only EMpChartData is caught;
// another exception fails the test.
QString MessageOfAddPoint(TMpChartData &data, double x, double y) {
  try {
    data.AddPoint(x, y);
  } catch (const EMpChartData &e) {
    return e.Message();
  }
  return QString();
}

// The count is stored as given and need not match the points, which lets tests build blocks with a
// wrong count. The list must fit the block's 50 entries.
TMpCurveBlock MpBlockOf(int32_t count, std::initializer_list<std::pair<float, float>> points) {
  TMpCurveBlock block;
  block.Count = count;
  int i = 0;
  for (const auto &p : points) {
    block.X[i] = p.first;
    block.Y[i] = p.second;
    ++i;
  }
  return block;
}

} // namespace

TEST_F(MpCurveDataTest, StoredFormIsCountThenPointRecordsAndVersion13) {
  TMpChartData_PD curve;
  curve.AddPoint(2, 20);
  curve.AddPoint(1, 10);
  curve.AddPoint(3, 5);
  curve.SaveToField(*Row, "EXTRADATA1");
  Row->Post();

  const QByteArray blob = Blob("EXTRADATA1");
  // Four bytes of count and three records of 24 bytes make 76.
  ASSERT_EQ(blob.size(), 76);
  int32_t count = 0;
  ReadIntegerFromBlob(blob, count, 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Row->FieldByName("VERSION").AsFloat(), 13.0);

  auto read = TMPCurveData::CreateFromDataSet(*Row, "EXTRADATA1");
  ASSERT_EQ(read->GetCount(), 3);
  EXPECT_FALSE(read->Differs(curve));
  // Added in the order 2, 1, 3, the points come back sorted by x.
  EXPECT_EQ(read->Points()[0].X, 1.0);
  EXPECT_EQ(read->Points()[2].Y, 5.0);
}

TEST_F(MpCurveDataTest, BlobThatDoesNotFitItsLayoutLoadsEmpty) {
  // The count and two records make 52 bytes. The record form must have exactly the length its
  // count calls for, so one byte more or less loads nothing.
  QByteArray points(4 + 2 * 24, '\0');
  WriteIntegerToBlob(points, 2, 0);
  const struct {
    const char *Name;
    double Version;
    QByteArray Blob;
    int Expected;
  } cases[] = {
      {"record form of the right size", 13, points, 2},
      {"record form one byte short", 13, points.left(points.size() - 1), 0},
      {"record form one byte long", 13, points + QByteArray(1, '\0'), 0},
      {"record form without a count", 13, QByteArray(3, '\0'), 0},
      {"old block with 3 points", 5, MpBlockOf(3, {{3, 1}, {1, 3}, {2, 2}}).ToBytes(), 3},
      {"old block with count 0", 5, MpBlockOf(0, {{1, 1}}).ToBytes(), 0},
      {"old block with count 51", 5, MpBlockOf(51, {{1, 1}}).ToBytes(), 0},
      {"old block cut short keeps its points", 10, MpBlockOf(1, {{4, 5}}).ToBytes().left(212), 1},
  };
  // The old block is more lenient about length: code, count and 50 x values take 208 bytes, so a
  // cut at 212 still holds the first y and its one point survives. Its count is checked, though,
  // and 0 and 51 both load empty.
  for (const auto &c : cases) {
    Set("VERSION", c.Version);
    SetBlob("EXTRADATA1", c.Blob);
    TMPCurveData curve;
    curve.LoadFromField(*Row, "EXTRADATA1");
    EXPECT_EQ(curve.GetCount(), c.Expected) << c.Name;
  }
  // The old block's points come back in x order.
  Set("VERSION", 5);
  SetBlob("EXTRADATA1", MpBlockOf(3, {{3, 1}, {1, 3}, {2, 2}}).ToBytes());
  auto curve = TMPCurveData::CreateFromDataSet(*Row, "EXTRADATA1");
  EXPECT_EQ(curve->AsText(), "1,3,2,2,3,1");
}

TEST(MpCurveBlock, BytesFollowTheFixedLayout) {
  // With fields of 4 bytes, the code is at 0, the count at 4, x from 8, y from 8 + 50 x 4 = 208
  // and the trailing bytes from 408 to 415. Offset 12 is therefore the second x.
  TMpCurveBlock block = MpBlockOf(2, {{1.5f, 10}, {3, 0.25f}});
  block.Code = 77;
  block.Trailing[0] = 9;
  block.Trailing[7] = 8;
  const QByteArray bytes = block.ToBytes();
  ASSERT_EQ(bytes.size(), MpCurveBlockSize);
  int32_t i = 0;
  float f = 0;
  ReadIntegerFromBlob(bytes, i, 0);
  EXPECT_EQ(i, 77);
  ReadIntegerFromBlob(bytes, i, 4);
  EXPECT_EQ(i, 2);
  ReadSingleFromBlob(bytes, f, 12);
  EXPECT_EQ(f, 3.0f);
  ReadSingleFromBlob(bytes, f, 208);
  EXPECT_EQ(f, 10.0f);
  EXPECT_EQ(bytes.at(408), 9);
  EXPECT_EQ(bytes.at(415), 8);

  const TMpCurveBlock back = TMpCurveBlock::FromBytes(bytes);
  EXPECT_EQ(back.ToBytes(), bytes);
}

TEST(MpCurveData, BlocksHoldAtMostFiftyPointsAndStartAndEndWithZero) {
  TMpChartData full;
  for (int k = 1; k <= 50; ++k)
    full.AddPoint(k, 2 * k);
  TMpCurveBlock block;
  // Leftover values that AsMpStruct must clear, since a block may be used again.
  block.Code = 5;
  block.Trailing[3] = 1;
  full.AsMpStruct(block);
  EXPECT_EQ(block.Code, 0);
  EXPECT_EQ(block.Count, 50);
  EXPECT_EQ(block.X[49], 50.0f);
  EXPECT_EQ(block.Y[49], 100.0f);
  EXPECT_EQ(block.ToBytes().right(8), QByteArray(8, '\0'));
  const auto compact = full.AsMpData();
  EXPECT_EQ(compact->Count, 50);
  EXPECT_EQ(compact->ToBytes().size(), MpCompactBlockSize);

  // The list itself takes a 51st point here; it is the conversion to either block that refuses it.
  full.AddPoint(51, 1);
  EXPECT_THROW(full.AsMpStruct(block), EMpCurveData);
  EXPECT_THROW(full.AsMpData(), EMpCurveData);
}

TEST(MpCurveData, YValueInterpolatesLinearlyAndIsFlatOutside) {
  TMpChartData curve;
  curve.AddPoint(0, 10);
  curve.AddPoint(2, 20);
  curve.AddPoint(6, 0);
  const struct {
    // Between points the value is linear: x = 5.5 lies 3.5 of 4 along the way from (2, 20) to (6,
    // 0), giving 20 - 17.5 = 2.5. Outside, the nearest end point's y holds, so -1 gives 10 and 100
    // gives 0.
    double X, Y;
  } cases[] = {{-1, 10}, {0, 10}, {1, 15}, {2, 20}, {3, 15}, {5.5, 2.5}, {6, 0}, {100, 0}};
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(curve.YValue(c.X), c.Y) << c.X;
  EXPECT_DOUBLE_EQ(TMPCurveData::CreateConstant(4)->YValue(123), 4);
  // An empty curve has no value to extend, so asking for one throws.
  EXPECT_THROW(TMPCurveData().YValue(1), EMpCurveData);
}

TEST(MpChartData, AddPointRefusesWhatTheAxesAndStepsForbidAndKeepsThePoints) {
  TMpChartData_TV torque;
  EXPECT_EQ(MessageOfAddPoint(torque, 0, 1.2), "Torque (pu) [1.2] must be less than or equal to 1.1");
  EXPECT_EQ(MessageOfAddPoint(torque, -0.1, 0), "Time (pu) [-0.1] must be greater than or equal to 0");
  EXPECT_EQ(torque.GetCount(), 0);

  TMpChartData_PD device;
  EXPECT_EQ(MessageOfAddPoint(device, 0, 1), "X [0] must be greater than 0");
  // Points sharing an x form a vertical step, allowed here as long as y falls: 10, 5, then 2. A y
  // of 8 would go back up after 5 and is refused.
  device.AddPoint(1, 10);
  device.AddPoint(1, 5);
  EXPECT_EQ(MessageOfAddPoint(device, 1, 8), "X [8] discontinuities are not allowed.");
  EXPECT_EQ(MessageOfAddPoint(device, 1, 5), "Point already exists: [1,5]");
  device.AddPoint(1, 2);
  EXPECT_EQ(device.AsText(), "1,10,1,5,1,2");

  TMpChartData_ML load;
  load.AddPoint(50, 1);
  // This curve allows no second point at the same x at all, whatever its y.
  EXPECT_EQ(MessageOfAddPoint(load, 50, 2), "Speed (%) [50] duplicate X values are not allowed.");
  EXPECT_EQ(MessageOfAddPoint(load, 101, 2), "Speed (%) [101] must be less than or equal to 100");
  EXPECT_EQ(load.GetCount(), 1);

  TMpChartData rising;
  rising.SetStepDirection(TMpStepDirection::Rising);
  rising.AddPoint(1, 1);
  rising.AddPoint(2, 3);
  // With rising steps y may not drop from 3 to 2. The message begins with a blank because this
  // axis has no caption.
  EXPECT_EQ(MessageOfAddPoint(rising, 3, 2), " [2] must be greater than or equal to 3");
  EXPECT_EQ(rising.GetCount(), 2);

  // Three points are present, so 47 more, at x = 2 to 48, fill the list to its limit of 50. Their
  // y of 1 stays below the last step's 2.
  for (int k = 1; k <= 47; ++k)
    device.AddPoint(1 + k, 1);
  EXPECT_EQ(MessageOfAddPoint(device, 100, 1),
            "AddPoint: The Collection already contains the maximum (50) number of items.");
}

TEST(MpChartData, ValidateAsksForEnoughPointsAndAPointAtZero) {
  TMpChartData_ML load;
  // This single point breaks both rules, too few points and none at zero; the shortage is reported
  // first.
  load.AddPoint(5, 1);
  const QString thrown = ThrownMessage<EMpChartData>([&] { load.Validate(); });
  EXPECT_EQ(thrown, "Please define at least 2 points for you curve.");
  load.AddPoint(100, 2);
  EXPECT_EQ(ThrownMessage<EMpChartData>([&] { load.Validate(); }),
            "Please ensure that a value is defined for zero Speed (%)");
  load.AddPoint(0, 0.5);
  EXPECT_NO_THROW(load.Validate());
  // Three points have indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_THROW(load.GetX(3), EMpChartData);
}

TEST(MpChartData, NiceCeilingRoundsUpToAPleasantValue) {
  // A round value is not always returned unchanged: 100 stays 100, but 110 goes on to 120.
  const struct {
    double V, Expected;
  } cases[] = {{0.05, 0.1}, {0.3, 0.5}, {12, 20}, {100, 100}, {101, 110}, {110, 120}};
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(TMpChartData::NiceCeiling(c.V), c.Expected) << c.V;
}

TEST_F(MpCurveDataTest, WindSpeedCaptionsFollowTheRowsUnits) {
  TMpChartData_WV wind;
  wind.AddPoint(0, 3);
  wind.AddPoint(12, 7);
  wind.SaveToField(*Row, "EXTRADATA1");
  Row->Post();
  const struct {
    int Code;
    const char *Time;
    const char *Speed;
  } cases[] = {{1, "Time (h)", "Speed (km/h)"}, {2, "Time (h)", "Speed (mi/h)"}, {0, "Time (s)", "Speed (m/s)"}};
  for (const auto &c : cases) {
    // The captions depend on the row's INTVAL1 at loading time, so each case sets the code first
    // and then reads into a new curve.
    Set("INTVAL1", c.Code);
    TMpChartData_WV read;
    read.LoadFromField(*Row, "EXTRADATA1");
    EXPECT_EQ(read.XAxis().Caption, c.Time);
    EXPECT_EQ(read.YAxis().Caption, c.Speed);
    const TMpChartAxes axes = read.GetChartAxes();
    // The axes end at a pleasant value above the data: the largest x, 12, gives 20 and the largest
    // y, 7, gives 10.
    EXPECT_DOUBLE_EQ(axes.Bottom.Maximum, 20);
    EXPECT_DOUBLE_EQ(axes.Bottom.Increment, 2);
    EXPECT_DOUBLE_EQ(axes.Left.Maximum, 10);
    EXPECT_DOUBLE_EQ(axes.Left.Increment, 2);
  }
}
