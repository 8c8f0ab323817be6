#include "network/core/HotspotCollection.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

#include <tuple>

namespace {

using TKey = std::tuple<int32_t, int32_t, int32_t>;

QList<TKey> Keys(const THotspotCollection &coll) {
  QList<TKey> keys;
  for (int i = 0; i < coll.Count(); ++i) {
    const THotspotRec &r = coll.GetItem(i);
    keys.append({r.Typecode, r.SeqNo, r.Kind});
  }
  return keys;
}

} // namespace

TEST(HotspotCollection, OrdersByElementThenKindDescending) {
  THotspotCollection coll;
  const QList<TKey> added = {{2, 7, hkSymbol},   {2, 7, hkResultLabel1}, {2, 7, hkWithstandSymbol},
                             {1, 9, hkSymbol},   {2, 7, 3},              {2, 7, hkIdentifierLabel},
                             {2, 3, 1},          {2, 7, hkResultLabel1 + 2}, {2, 7, hkDocumentMarker}};
  for (const TKey &k : added)
    coll.SetHotspot(std::get<0>(k), std::get<1>(k), std::get<2>(k), 0, 0, 1, 1);
  const QList<TKey> expected = {{1, 9, 0},   {2, 3, 1},   {2, 7, 309}, {2, 7, 301}, {2, 7, 203},
                                {2, 7, 201}, {2, 7, 100}, {2, 7, 3},   {2, 7, 0}};
  EXPECT_EQ(Keys(coll), expected);
}

TEST(HotspotCollection, SettingAnExistingHotspotMovesItWithoutAdding) {
  THotspotCollection coll;
  coll.SetHotspot(1, 4, hkSymbol, 10, 20, 30, 40);
  coll.SetHotspot(1, 4, hkIdentifierLabel, 0, 0, 5, 5);
  coll.SetHotspot(1, 4, hkSymbol, 110, 120, 130, 140);
  ASSERT_EQ(coll.Count(), 2);
  EXPECT_EQ(coll.GetItem(coll.IndexOf(1, 4, hkSymbol)), (THotspotRec{1, 4, 0, 110, 120, 130, 140}));
}

TEST(HotspotCollection, RemovesOneHotspotOrAllOfAnElement) {
  THotspotCollection coll;
  for (int32_t seq : {1, 2, 3})
    for (int32_t kind : {0, 1, 2, 100, 201})
      coll.SetHotspot(2, seq, kind, 0, 0, 1, 1);
  coll.RemoveHotspot(2, 1, 100);
  coll.RemoveHotspot(2, 1, 555); // absent: nothing happens
  EXPECT_EQ(coll.Count(), 14);
  EXPECT_EQ(coll.IndexOf(2, 1, 100), -1);
  coll.RemoveElementHotspots(2, 2);
  EXPECT_EQ(coll.Count(), 9);
  for (const TKey &k : Keys(coll))
    EXPECT_NE(std::get<1>(k), 2);
}

TEST(HotspotCollection, ReplacingTheHotspotsOfManyElementsKeepsTheOrder) {
  THotspotCollection coll;
  for (int32_t seq = 1; seq <= 4; ++seq) {
    coll.SetHotspot(1, seq, hkSymbol, seq, 0, seq + 1, 1);
    coll.SetHotspot(1, seq, hkIdentifierLabel, 0, 0, 1, 1);
  }
  // Elements 2 and 4 go; element 2 comes back with its symbol alone and element 3 of kind 2 is new.
  coll.ReplaceHotspots([](const THotspotRec &r) { return r.SeqNo == 2 || r.SeqNo == 4; },
                       {{1, 2, hkSymbol, 50, 0, 60, 1}, {2, 3, hkSymbol, 0, 0, 1, 1}});
  const QList<TKey> expected = {{1, 1, 100}, {1, 1, 0}, {1, 2, 0}, {1, 3, 100}, {1, 3, 0}, {2, 3, 0}};
  EXPECT_EQ(Keys(coll), expected);
  EXPECT_EQ(coll.GetItem(coll.IndexOf(1, 2, hkSymbol)).Left, 50);
  coll.RemoveElementHotspots(1, 3);
  EXPECT_EQ(coll.IndexOf(1, 3, hkSymbol), -1);
  EXPECT_EQ(coll.Count(), 4);
}

TEST(HotspotCollection, ExtentIsTheLargestRightAndBottom) {
  THotspotCollection coll;
  EXPECT_EQ(coll.GetExtent(), QPoint(0, 0));
  coll.SetHotspot(1, 1, 0, 10, 10, 500, 20);
  coll.SetHotspot(1, 2, 0, 10, 10, 40, 700);
  coll.SetHotspot(3, 1, 5, -50, -50, -10, -10);
  EXPECT_EQ(coll.GetExtent(), QPoint(500, 700));
}

TEST(HotspotCollection, IndexOutsideTheCollectionRaises) {
  THotspotCollection coll;
  coll.SetHotspot(1, 1, 0, 0, 0, 1, 1);
  EXPECT_THROW(coll.GetItem(1), EHotspotCollection);
  EXPECT_THROW(coll.GetItem(-1), EHotspotCollection);
}

TEST(HotspotCollection, StoredFormReadsBackAsSevenIntegersPerHotspot) {
  THotspotCollection coll;
  coll.SetHotspot(2, 5, 201, 1, 2, 3, 4);
  coll.SetHotspot(1, 5, 0, -5, -6, 7, 8);
  const QByteArray blob = coll.SaveToBlob();
  ASSERT_EQ(blob.size(), 4 + 2 * 7 * 4);
  EXPECT_EQ(blob.left(4), QByteArray::fromHex("02000000"));
  // The first stored hotspot is (1, 5, 0, -5, ...): little-endian Integers.
  EXPECT_EQ(blob.mid(4, 16), QByteArray::fromHex("0100000005000000" "00000000fbffffff"));
  THotspotCollection back;
  back.LoadFromBlob(blob);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetItem(0), coll.GetItem(0));
  EXPECT_EQ(back.GetItem(1), coll.GetItem(1));
}

TEST(HotspotCollection, DamagedStoredFormChangesNothing) {
  THotspotCollection good;
  good.SetHotspot(1, 1, 0, 0, 0, 9, 9);
  const QByteArray blob = good.SaveToBlob();
  QByteArray twice = blob;
  twice[0] = 2;
  twice.append(blob.mid(4));
  const QList<QByteArray> damaged = {QByteArray(), QByteArray::fromHex("ffffffff"), blob.left(blob.size() - 1), twice};
  for (const QByteArray &bad : damaged) {
    THotspotCollection coll;
    coll.SetHotspot(7, 7, 0, 1, 1, 2, 2);
    EXPECT_THROW(coll.LoadFromBlob(bad), EHotspotCollection) << bad.toHex().constData();
    EXPECT_EQ(coll.Count(), 1);
  }
}
