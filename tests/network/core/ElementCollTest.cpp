#include "network/core/ElementColl.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "tests/support/Throws.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

QList<TElementPair> Items(const TElementColl &set) {
  QList<TElementPair> items;
  for (int i = 0; i < set.Count(); ++i)
    items.append(set.GetItem(i));
  return items;
}

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

QByteArray Tag() {
  QByteArray tag(56, '\0');
  tag[0] = 12;
  tag.replace(1, 12, "TElementColl");
  tag[52] = 1;
  return tag;
}

} // namespace

void PrintTo(const TElementPair &p, std::ostream *os) { *os << "(" << p.Typecode << ", " << p.SeqNo << ")"; }

TEST(ElementColl, KeepsPairsInOrderWithoutDuplicates) {
  TElementColl set(5);
  for (const auto &[t, s] : {std::pair{3, 12}, {1, 7}, {3, 2}, {3, 12}, {1, 7}, {302, 1}})
    set.Add(t, s);
  EXPECT_EQ(Items(set), QList<TElementPair>({{1, 7}, {3, 2}, {3, 12}, {302, 1}}));
  EXPECT_EQ(set.IndexOf(3, 12), 2);
  EXPECT_EQ(set.IndexOf(3, 13), -1);
  EXPECT_EQ(set.IndexOfFirstTypeCode(3), 1);
  EXPECT_EQ(set.IndexOfFirstTypeCode(2), -1);
}

struct AlternateCase {
  const char *Name;
  QList<TElementPair> Held;
  TElementPair Sought;
  int IndexWithFlag;
  int IndexWithoutFlag;
};

void PrintTo(const AlternateCase &c, std::ostream *os) { *os << c.Name; }

class ElementCollAlternateTest : public ::testing::TestWithParam<AlternateCase> {};

TEST_P(ElementCollAlternateTest, FindsEndsOnlyWithTheFlag) {
  const AlternateCase &c = GetParam();
  TElementColl set(10);
  for (const TElementPair &p : c.Held)
    set.Add(p.Typecode, p.SeqNo);
  EXPECT_EQ(set.IndexOf(c.Sought.Typecode, c.Sought.SeqNo), c.IndexWithoutFlag);
  set.AlternateCodes = true;
  EXPECT_EQ(set.IndexOf(c.Sought.Typecode, c.Sought.SeqNo), c.IndexWithFlag);
  EXPECT_EQ(set.Contains(c.Sought.Typecode, c.Sought.SeqNo), c.IndexWithFlag != -1);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ElementCollAlternateTest,
    ::testing::Values(
        AlternateCase{"CableEnd2", {{302, 12}}, {3, 12}, 0, -1},
        AlternateCase{"LineEnd1First", {{202, 5}, {201, 5}}, {2, 5}, 0, -1},
        AlternateCase{"SeriesEnd", {{1, 1}, {1402, 9}}, {14, 9}, 1, -1},
        AlternateCase{"ElementItselfFirst", {{3, 4}, {301, 4}}, {3, 4}, 0, 0},
        AlternateCase{"OtherSeqNo", {{302, 12}}, {3, 11}, -1, -1},
        AlternateCase{"BusSectionHasNoAlternates", {{1001, 3}}, {10, 3}, -1, -1},
        AlternateCase{"EndDoesNotFindElement", {{3, 4}}, {301, 4}, -1, -1}));

TEST(ElementColl, RemoveTakesTheEndWhenTheElementIsAbsent) {
  TElementColl set(2);
  set.AlternateCodes = true;
  set.Add(201, 5);
  set.Add(2, 6);
  set.Remove(2, 5);
  EXPECT_EQ(Items(set), QList<TElementPair>({{2, 6}}));
  set.Remove(7, 1); // absent: nothing happens
  EXPECT_EQ(set.Count(), 1);
}

TEST(ElementColl, BadIndexIsRefusedWithItsText) {
  TElementColl set(2);
  set.Add(1, 1);
  for (int index : {-1, 1}) {
    EXPECT_EQ(ThrownMessage<EElementColl>([&] { set.DeleteAt(index); }),
              QString("TElementColl.GetItem: Invalid index [%1]").arg(index));
    EXPECT_THROW(set.GetItem(index), EElementColl);
  }
  set.DeleteAt(0);
  EXPECT_EQ(set.Count(), 0);
}

TEST(ElementColl, AssignReplacesTheContents) {
  TElementColl a(2), b(2);
  a.Add(1, 1);
  b.Add(9, 9);
  b.Add(8, 8);
  a.Assign(b);
  EXPECT_EQ(Items(a), QList<TElementPair>({{8, 8}, {9, 9}}));
  a.Assign(a);
  EXPECT_EQ(a.Count(), 2);
}

TEST(ElementColl, BlobLayoutIsTagCountAndPairs) {
  TElementColl set(2);
  set.Add(11, 300);
  set.Add(2, -1);
  QByteArray blob("head");
  int offset = 4;
  set.SaveToBlob(blob, offset);
  EXPECT_EQ(offset, 4 + 56 + 4 + 16);
  EXPECT_EQ(blob, QByteArray("head") + Tag() + Hex("02000000" "02000000FFFFFFFF" "0B0000002C010000"));
}

TEST(ElementColl, EmptySetIsTagAndZeroCount) {
  TElementColl set(2);
  QByteArray blob;
  int offset = 0;
  set.SaveToBlob(blob, offset);
  EXPECT_EQ(blob, Tag() + Hex("00000000"));
  TElementColl back(2);
  offset = 0;
  LoadElementCollFromBlob(back, blob, offset);
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(offset, 60);
}

TEST(ElementColl, LoadAddsToWhatTheSetHolds) {
  TElementColl saved(2);
  saved.Add(3, 1);
  saved.Add(1, 2);
  QByteArray blob;
  int offset = 0;
  saved.SaveToBlob(blob, offset);
  WriteIntegerToBlob(blob, 77, offset); // what a caller stores after the set

  TElementColl set(2);
  set.Add(2, 2);
  offset = 0;
  LoadElementCollFromBlob(set, blob, offset);
  EXPECT_EQ(Items(set), QList<TElementPair>({{1, 2}, {2, 2}, {3, 1}}));
  int32_t next = 0;
  ReadIntegerFromBlob(blob, next, offset);
  EXPECT_EQ(next, 77);
}

TEST(ElementColl, BlobWithoutTheTagIsLeftAlone) {
  QByteArray blob;
  int offset = 0;
  WriteBlobTag(blob, "TElementcoll", 1, offset);
  WriteIntegerToBlob(blob, 0, offset);
  for (const QByteArray &other : {blob, QByteArray(), Hex("0C")}) {
    TElementColl set(2);
    set.Add(1, 1);
    offset = 0;
    LoadElementCollFromBlob(set, other, offset);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(Items(set), QList<TElementPair>({{1, 1}}));
  }
}

struct DamagedCase {
  const char *Name;
  QByteArray AfterTag;
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.Name; }

class ElementCollDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(ElementCollDamagedTest, RaisesAndLosesNothing) {
  const QByteArray blob = Tag() + GetParam().AfterTag;
  TElementColl set(2);
  set.Add(5, 5);
  int offset = 0;
  EXPECT_THROW(LoadElementCollFromBlob(set, blob, offset), Exception);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(Items(set), QList<TElementPair>({{5, 5}}));
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, ElementCollDamagedTest,
    ::testing::Values(DamagedCase{"CountMissing", Hex("0200")},
                      DamagedCase{"CountBeyondTheEnd", Hex("03000000" "0100000001000000" "02000000")},
                      DamagedCase{"HugeCount", Hex("FFFFFF7F")},
                      DamagedCase{"NegativeCount", Hex("FFFFFFFF")},
                      DamagedCase{"PairTwice", Hex("02000000" "0100000001000000" "0100000001000000")},
                      DamagedCase{"PairAlreadyHeld", Hex("01000000" "0500000005000000")}));

TEST(ElementColl, CountBeyondTheEndNamesTheDamage) {
  const QByteArray blob = Tag() + Hex("E8030000");
  TElementColl set(2);
  int offset = 0;
  const QString thrown = ThrownMessage<EBlobRoutines>([&] { LoadElementCollFromBlob(set, blob, offset); });
  EXPECT_TRUE(thrown.startsWith("LoadElementCollFromBlob: Damaged blob")) << thrown;
}

TEST(SeqNoList, KeepsNumbersInOrderAndRefusesDuplicates) {
  TSeqNoList list;
  for (int n : {30, 10, 20})
    list.Add(n);
  EXPECT_THROW(list.Add(20), EElementColl);
  EXPECT_EQ(list.Count(), 3);
  const std::pair<int, int> items[] = {{-1, -1}, {0, 10}, {1, 20}, {2, 30}, {3, -1}};
  for (const auto &[index, value] : items)
    EXPECT_EQ(list.GetItem(index), value) << index;
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetItem(0), -1);
}

TEST(DelElmColl, HoldsEachPairOnceAndTellsTypeFromSequence) {
  TDelElmColl deleted;
  deleted.Add(tcProtectionDevice, 3);
  deleted.Add(tcSwitch, 3);
  EXPECT_THROW(deleted.Add(tcSwitch, 3), EElementColl);
  EXPECT_EQ(deleted.Count(), 2);
  EXPECT_TRUE(deleted.Contains(tcSwitch, 3));
  EXPECT_TRUE(deleted.Contains(tcProtectionDevice, 3));
  EXPECT_FALSE(deleted.Contains(tcTapChanger, 3));
  EXPECT_FALSE(deleted.Contains(tcSwitch, 4));
}
