#include "arcflash/ArcFlashGroundingThreshold.h"

#include "tests/support/Throws.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Three ranges as a network with levels 0.415, 11 and 132 kV in use would have them.
std::unique_ptr<TArcFlashGroundingThresholdColl> ThreeRanges() {
  auto list = std::make_unique<TArcFlashGroundingThresholdColl>(3);
  list->AddLevel(4, "11 kV", 0.415, 11);
  list->AddLevel(0, "415 V", 0, 0.415);
  list->AddLevel(8, "132 kV", 132, 275);
  return list;
}

} // namespace

TEST(ArcFlashGroundingThreshold, DefaultsFollowTheLowerBound) {
  struct Case {
    double lower, t1, t2;
  } cases[] = {{0, 1.25, 2.0},  {0.415, 1.5, 2.5}, {3.3, 1.75, 2.75}, {6.6, 2.0, 3.0}, {11, 2.25, 3.25},
               {33, 2.5, 3.5},  {66, 2.75, 3.75},  {132, 3.0, 4.0},   {400, 3.0, 4.0}};
  for (const Case &c : cases) {
    TArcFlashGroundingThresholdColl list(1);
    list.AddLevel(1, "range", c.lower, c.lower + 1);
    EXPECT_FLOAT_EQ(list.GetItem(0).Threshold1, c.t1) << c.lower;
    EXPECT_FLOAT_EQ(list.GetItem(0).Threshold2, c.t2) << c.lower;
  }
}

TEST(ArcFlashGroundingThreshold, EntriesAreSortedByLevelAndHeldOnce) {
  auto list = ThreeRanges();
  list->AddLevel(4, "again", 1, 2);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->GetItem(0).LevelIndex, 0);
  EXPECT_EQ(list->GetItem(1).Caption, "11 kV");
  EXPECT_EQ(list->GetItem(2).LevelIndex, 8);
  TArcFlashGroundingThresholdColl full(1);
  full.AddLevel(1, "one", 0, 1);
  full.AddLevel(2, "two", 1, 2); // beyond the limit
  EXPECT_EQ(full.Count(), 1);
}

TEST(ArcFlashGroundingThreshold, ThresholdsMustRise) {
  auto list = ThreeRanges();
  EXPECT_EQ(ThrownMessage<EArcFlashGroundingThreshold>([&] { list->SetThresholds(0, 2.0, 2.0); }),
            "Please ensure that Threshold 2 is greater than Threshold 1");
  EXPECT_EQ(ThrownMessage<EArcFlashGroundingThreshold>([&] { list->SetThresholds(0, 0, 2.0); }),
            "Please ensure that Threshold 1 is greater than zero");
  EXPECT_FLOAT_EQ(list->GetItem(0).Threshold2, 2.0f); // unchanged
}

// 1I <= T1 ungrounded, T1 < 1I <= T2 impedance grounded, 1I > T2 solidly grounded; the
// range is the first whose upper bound the voltage does not exceed, else the last.
TEST(ArcFlashGroundingThreshold, GroundingOfABusbar) {
  auto list = ThreeRanges();
  struct Case {
    double kA, kV;
    int code;
  } cases[] = {{1.5, 6.6, Ungrounded},      {2.0, 6.6, ImpedanceGrounded}, {2.5, 6.6, ImpedanceGrounded},
               {2.6, 6.6, SolidlyGrounded}, {1.25, 0.415, Ungrounded},     {1.3, 0.415, ImpedanceGrounded},
               {3.5, 400, ImpedanceGrounded}, {4.1, 400, SolidlyGrounded}};
  for (const Case &c : cases)
    EXPECT_EQ(list->GroundingForVoltage(c.kA, c.kV), c.code) << c.kA << " kA at " << c.kV;
  EXPECT_EQ(TArcFlashGroundingThresholdColl(0).GroundingForVoltage(5, 11), NoGrounding);
}

// The stored entry, byte by byte: level index, caption as a length byte and 20 characters,
// 3 bytes of padding, then thresholds and bounds as little-endian singles.
TEST(ArcFlashGroundingThreshold, StoredEntriesAreExactlyFortyFourBytes) {
  TArcFlashGroundingThresholdColl list(1);
  list.AddLevel(3, QString::fromLatin1("11 kV \xE9"), 3.3, 11); // a Latin-1 character, one Windows-1252 byte
  list.SetThresholds(0, 1.5, 2.5);
  QByteArray blob;
  int position = 0;
  list.Save(blob, position);
  ASSERT_EQ(blob.size(), 4 + 44);
  EXPECT_EQ(position, 48);
  const auto *b = reinterpret_cast<const uchar *>(blob.constData());
  EXPECT_EQ(qFromLittleEndian<qint32>(b), 1);
  EXPECT_EQ(qFromLittleEndian<qint32>(b + 4), 3);
  EXPECT_EQ(b[8], 7);
  EXPECT_EQ(QByteArray(blob.constData() + 9, 7), QByteArray("11 kV \xE9"));
  for (int k = 16; k < 32; ++k)
    EXPECT_EQ(b[k], 0) << k;
  EXPECT_FLOAT_EQ(qFromLittleEndian<float>(b + 32), 1.5f);
  EXPECT_FLOAT_EQ(qFromLittleEndian<float>(b + 36), 2.5f);
  EXPECT_FLOAT_EQ(qFromLittleEndian<float>(b + 40), 3.3f);
  EXPECT_FLOAT_EQ(qFromLittleEndian<float>(b + 44), 11.0f);
}

// Stored thresholds go to the entry of the same range; a range the network no longer has is
// ignored and the entries are never cleared.
TEST(ArcFlashGroundingThreshold, LoadingMergesByRange) {
  TArcFlashGroundingThresholdColl stored(2);
  stored.AddLevel(4, "11 kV", 0.415, 11);
  stored.AddLevel(6, "33 kV", 11, 33);
  stored.SetThresholds(0, 4, 5);
  stored.SetThresholds(1, 6, 7);
  QByteArray blob;
  int position = 0;
  stored.Save(blob, position);

  auto list = ThreeRanges();
  position = 0;
  list->LoadFromBlob(blob, position);
  EXPECT_EQ(position, blob.size());
  ASSERT_EQ(list->Count(), 3);
  EXPECT_FLOAT_EQ(list->GetItem(1).Threshold1, 4);
  EXPECT_FLOAT_EQ(list->GetItem(1).Threshold2, 5);
  EXPECT_FLOAT_EQ(list->GetItem(0).Threshold1, 1.25);
}
