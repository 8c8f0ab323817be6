/*
 * Tests the collection that keeps one curve for each key, stores it in library rows and converts
 * stored currents to amperes, together with a list of points placed on a graph. The subclass must
 * be set before loading or saving, and the mode and scale value decide how each added block is
 * converted. The block as stored and its converted copy are kept side by side. Damaged blocks are
 * reported in a message box and left out, while misuse of the collection throws ECurveRecords.
 */
#include "protection/models/core/CurveRecords.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/LibraryDataRow.h"

#include <QRect>
#include <gtest/gtest.h>

namespace {

// Builds a block by appending at Count, which starts at zero. An empty list is allowed and gives a
// curve without points, which the validity test relies on.
TMpCurveBlock RecordBlock(std::initializer_list<std::pair<float, float>> points) {
  TMpCurveBlock block;
  for (const auto &p : points) {
    block.X[block.Count] = p.first;
    block.Y[block.Count] = p.second;
    ++block.Count;
  }
  return block;
}

// Catches ECurveRecords alone, so an exception of another type fails the test instead of passing
// as a message. No exception gives an empty string.
QString RecordsMessage(const std::function<void()> &action) {
  try {
    action();
  } catch (const ECurveRecords &e) {
    return e.Message();
  }
  return QString();
}

class CurveRecordsTableTest : public LibraryDataRowTest {};

} // namespace

TEST(CurveRecords, StoredCurrentsBecomeAmperesByTheCollectionsMode) {
  const struct {
    int Subclass, Mode;
    double Scale, Key;
    float Stored;
    double Amperes;
  } cases[] = {
      {1, 1, 50, 10, 100, 100},          // 10^(100 / 50)
      {1, 1, 50, 10, 25, 3.16228},       // 10^(25 / 50)
      {2, 2, 0, 63, 2.5f, 157.5},        // 2.5 x 63
      {4000, 2, 0, 63, 2.5f, 2.5},       // multiples of the setting stay multiples
      {1, 0, 0, 63, 40, 40},             // absolute
  };
  // Subclass, mode and scale are set before the record is added, since they are what turns the raw
  // X into amperes. Only X is converted: the time stays 4 and Raw keeps the stored number.
  for (const auto &c : cases) {
    TprCurveRecordColl records;
    records.SetSubclass(c.Subclass);
    records.SetMode(c.Mode);
    records.SetScaleValue(c.Scale);
    ASSERT_TRUE(records.AddRecord(RecordBlock({{c.Stored, 4}}), c.Key));
    EXPECT_NEAR(records.GetRecord(0)->Converted.X[0], c.Amperes, 1e-4) << c.Subclass << " " << c.Stored;
    EXPECT_FLOAT_EQ(records.GetRecord(0)->Converted.Y[0], 4);
    EXPECT_FLOAT_EQ(records.GetRecord(0)->Raw.X[0], c.Stored);
  }
  TprCurveRecordColl records;
  records.SetSubclass(4000);
  EXPECT_EQ(records.ScaleField(), "REALVAL4");
}

TEST(CurveRecords, RecordsAreKeptInKeyOrderAndAnEqualKeyReplaces) {
  TprCurveRecordColl records;
  records.SetSubclass(1);
  records.AddRecord(RecordBlock({{2, 10}}), 100);
  records.AddRecord(RecordBlock({{2, 10}}), 32);
  // 100.0001 counts as the key 100, so this block of two points replaces the one added first. The
  // collection then holds 32 and 100, in that order although 100 came first.
  records.AddRecord(RecordBlock({{3, 1}, {5, 0.5f}}), 100.0001);
  ASSERT_EQ(records.GetCount(), 2);
  EXPECT_EQ(records.GetRecord(0)->Key, 32);
  EXPECT_EQ(records.GetRecord(1)->Raw.Count, 2);
  EXPECT_EQ(records.GetRecord(2), nullptr);
  EXPECT_TRUE(records.KeyExists(100));
  // An index past the end is ignored, so only the second call removes a record.
  records.DeleteRecord(5);
  records.DeleteRecord(0);
  EXPECT_EQ(records.GetCount(), 1);
}

TEST(CurveRecords, RatedVoltageAndValidity) {
  TprCurveRecordColl records;
  EXPECT_EQ(RecordsMessage([&] { records.SetkV(-1); }),
            "TprCurveRecordColl.SetkV: Rated kV (-1) must be greater than or equal to zero");
  EXPECT_EQ(RecordsMessage([&] { records.SetkV(0); }), "");
  records.SetSubclass(12);
  EXPECT_TRUE(records.UsesRatedKv());
  EXPECT_FALSE(records.IsValid()); // no records
  records.AddRecord(RecordBlock({{2, 10}}), 50);
  EXPECT_TRUE(records.IsValid());
  records.SetMode(1);
  EXPECT_FALSE(records.IsValid()); // no scale value
  // Mode 2 needs no scale value, which removes the previous reason for being invalid and leaves
  // the empty curve as the only one.
  records.SetMode(2);
  records.AddRecord(RecordBlock({}), 60);
  EXPECT_FALSE(records.IsValid()); // a curve without points
}

TEST(CurveRecords, ABlockClaimingMoreThanFiftyPointsIsDroppedWithAMessage) {
  TRecordedMessageBoxes boxes;
  TprCurveRecordColl records;
  records.SetSubclass(1);
  TMpCurveBlock damaged;
  // Only the count is wrong here. It must be checked before any point is read, because a block has
  // room for fifty.
  damaged.Count = 51;
  EXPECT_FALSE(records.AddRecord(damaged, 10));
  EXPECT_EQ(records.GetCount(), 0);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains("51")) << boxes.Texts()[0].toStdString();
}

TEST_F(CurveRecordsTableTest, RecordsRoundTripThroughTheLibraryRows) {
  TRecordedMessageBoxes boxes;
  TprCurveRecordColl records;
  EXPECT_EQ(RecordsMessage([&] { records.LoadFromTable(1, 1, *Row); }),
            "TprCurveRecordColl: Subclass must be set before performing this operation.");
  EXPECT_EQ(RecordsMessage([&] { records.SaveToTable(1, 1, *Row, "me"); }),
            "TprCurveRecordColl: Subclass must be set before performing this operation.");
  records.SetSubclass(13);
  records.SetkV(11);
  records.SetMode(1);
  records.SetScaleValue(50);
  // The keys are added from high to low but saved in ascending order: 16 goes to row 1, 32 to row
  // 2 and 63 to row 3.
  records.AddRecord(RecordBlock({{100, 10}, {150, 0.1f}}), 63);
  records.AddRecord(RecordBlock({{90, 20}}), 32);
  records.AddRecord(RecordBlock({{80, 30}}), 16);
  ASSERT_TRUE(Row->FindKey({1, 1, 0}));
  records.SaveToTable(1, 1, *Row, "engineer");
  ASSERT_TRUE(Row->FindKey({1, 1, 2}));
  EXPECT_EQ(Row->FieldByName("CHANGE_ID").AsString(), "engineer");
  EXPECT_EQ(Row->FieldByName("TYPECODE").AsInteger(), 11);
  // A deleted row is passed over, and a damaged one is left out with a message.
  Row->Edit();
  Row->FieldByName("STATUS").SetAsInteger(-1);
  Row->Post();
  ASSERT_TRUE(Row->FindKey({1, 1, 3}));
  TMpCurveBlock damaged = RecordBlock({{1, 1}});
  // The count is raised after the block is built, so the row holds a readable block that claims
  // one point too many.
  damaged.Count = 51;
  Row->Edit();
  Row->FieldByName("EXTRADATA1").SetAsBytes(damaged.ToBytes());
  Row->Post();

  TprCurveRecordColl read;
  read.SetSubclass(13);
  read.LoadFromTable(1, 1, *Row);
  // With 32 deleted and 63 damaged, only key 16 is left. The single message box belongs to the
  // damaged row; a deleted row is skipped silently.
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_EQ(read.GetRecord(0)->Key, 16);
  EXPECT_EQ(read.Mode(), 1);
  EXPECT_EQ(read.ScaleValue(), 50);
  EXPECT_EQ(read.RatedkV(), 11);
  // Mode and scale have to be known before the curves are converted: 80 / 50 = 1.6, and 10^1.6 is
  // about 39.8 A.
  EXPECT_NEAR(read.GetRecord(0)->Converted.X[0], std::pow(10.0, 80.0 / 50), 1e-3);
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_FALSE(read.HasChanged());
  read.SetkV(6.6);
  EXPECT_TRUE(read.HasChanged());
  read.SetkV(11);
  read.Manufacturer = "";
  // The key is unchanged but the time is 31 where the row had 30, so replacing a curve counts as a
  // change too.
  read.AddRecord(RecordBlock({{80, 31}}), 16);
  EXPECT_TRUE(read.HasChanged());
}

TEST(GraphPoints, FindPointInRectSearchesFromTheStartRoundAndElseGivesTheFirst) {
  TGraphPointColl points;
  // An empty list gives a null pointer even with a start index past its end; the first point can
  // serve as a fallback only when there is one.
  EXPECT_EQ(points.FindPointInRect(QRect(0, 0, 10, 10), 1), nullptr);
  const struct {
    int X, Y;
  } placed[] = {{100, 100}, {5, 5}, {50, 50}, {6, 6}};
  for (const auto &p : placed) {
    TGraphPoint *point = points.AddPoint(10, 0.5);
    point->X = p.X;
    point->Y = p.Y;
  }
  EXPECT_DOUBLE_EQ(points.GetPoint(0)->LogCurrent, 1);
  // A current of 0 has no logarithm, and the time's logarithm is then left at 0 as well, although
  // log10(2) would be about 0.301.
  EXPECT_DOUBLE_EQ(points.AddPoint(0, 2)->LogTime, 0);
  const QRect corner(0, 0, 10, 10);
  // Points 1 and 3 both lie in the corner, so the start index decides which is found, and the
  // point at that index is tried first.
  EXPECT_EQ(points.FindPointInRect(corner, 1), points.GetPoint(1));
  EXPECT_EQ(points.FindPointInRect(corner, 3), points.GetPoint(3));
  EXPECT_EQ(points.FindPointInRect(QRect(200, 200, 5, 5), 2), points.GetPoint(0));
  EXPECT_EQ(points.FindPointInRect(QRect(5, 5, 10, 10), 1), points.GetPoint(3)); // strictly inside only

  TGraphPointColl copy;
  copy.Assign(points);
  EXPECT_EQ(copy.Count(), points.Count());
  EXPECT_EQ(copy.GetPoint(2)->X, 50);
}
