#include "network/core/DiagramCollections.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

std::unique_ptr<TDrawElementRec> Drawn(int32_t typecode, int32_t seqNo) {
  auto rec = std::make_unique<TDrawElementRec>();
  rec->Typecode = typecode;
  rec->SeqNo = seqNo;
  return rec;
}

std::vector<std::pair<int32_t, int32_t>> Order(const TDrawRecordCollection &coll, bool forward) {
  std::vector<std::pair<int32_t, int32_t>> seen;
  coll.Walk([&](TDrawElementRec &r) { seen.emplace_back(r.Typecode, r.SeqNo); }, forward);
  return seen;
}

} // namespace

TEST(DiagramCollections, DrawnRecordsKeepTypeCodeThenSequenceOrder) {
  TDrawRecordCollection coll;
  for (auto [tc, seq] : {std::pair{6, 2}, {1, 10}, {2, 3}, {1, 2}, {6, 1}, {128, 1}})
    coll.Insert(Drawn(tc, seq));
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 2}, {1, 10}, {2, 3}, {6, 1}, {6, 2}, {128, 1}};
  EXPECT_EQ(Order(coll, true), expected);
  EXPECT_EQ(Order(coll, false), std::vector(expected.rbegin(), expected.rend()));
}

TEST(DiagramCollections, LookupsOfAbsentKeysGiveNothing) {
  TDrawRecordCollection coll;
  EXPECT_EQ(coll.IndexOfFirstTypeCode(1), -1);
  for (auto [tc, seq] : {std::pair{1, 1}, {1, 5}, {3, 2}, {3, 9}, {7, 1}})
    coll.Insert(Drawn(tc, seq));
  struct Case {
    int32_t Typecode;
    int Expected;
  };
  for (const Case &c : {Case{1, 0}, {2, -1}, {3, 2}, {4, -1}, {7, 4}, {0, -1}, {200, -1}})
    EXPECT_EQ(coll.IndexOfFirstTypeCode(c.Typecode), c.Expected) << c.Typecode;
  EXPECT_EQ(coll.FindElement(3, 5), nullptr);
  ASSERT_NE(coll.FindElement(3, 9), nullptr);
  EXPECT_EQ(coll.FindElement(3, 9)->SeqNo, 9);
}

TEST(DiagramCollections, AnElementIsHeldOnceUnlessReplaced) {
  TDrawRecordCollection coll;
  coll.Insert(Drawn(2, 4))->Name = "first";
  EXPECT_THROW(coll.Insert(Drawn(2, 4)), EDiagramCollections);
  EXPECT_EQ(coll.FindElement(2, 4)->Name, "first");
  auto again = Drawn(2, 4);
  again->Name = "second";
  coll.Replace(std::move(again));
  EXPECT_EQ(coll.Count(), 1);
  EXPECT_EQ(coll.FindElement(2, 4)->Name, "second");
  coll.Remove(2, 4);
  coll.Remove(2, 4);
  EXPECT_EQ(coll.Count(), 0);
  EXPECT_THROW(coll.GetItem(0), EDiagramCollections);
}

TEST(DiagramCollections, ProtectionLinksSelectByDeviceOrByElement) {
  TProtLinkColl links;
  links.AddLink(1, 2, 7, 6, 10, false);  // device 1 trips switch 10 on line 7
  links.AddLink(1, 2, 7, 10, 4, false);  // and bus section 4
  links.AddLink(2, 3, 8, 6, 10, false);  // device 2 trips the same switch
  links.AddLink(3, 1, 5, 6, 11, true);
  struct Case {
    int32_t Key, SeqNo;
    int Count;
  };
  for (const Case &c : {Case{11, 1, 2}, {11, 2, 1}, {11, 9, 0}, {6, 10, 2}, {10, 4, 1}, {10, 10, 0}, {6, 4, 0}})
    EXPECT_EQ(links.CountLinksOf(c.Key, c.SeqNo), c.Count) << c.Key << " " << c.SeqNo;
  EXPECT_EQ(links.GetItem(0).ParentType, 1); // ordered by parent type

  links.ShowLinksOf(6, 10);
  EXPECT_TRUE(links.FindLink(1, 10, 6)->Shown);
  EXPECT_TRUE(links.FindLink(2, 10, 6)->Shown);
  EXPECT_FALSE(links.FindLink(1, 4, 10)->Shown);

  links.RemoveLinksOf(11, 1);
  EXPECT_FALSE(links.HasLinksOf(11, 1));
  EXPECT_EQ(links.Count(), 2);
}

TEST(DiagramCollections, RemoveLinkTakesTheFirstExactMatchOnly) {
  TProtLinkColl links;
  links.AddLink(5, 2, 1, 6, 3, false);
  links.AddLink(5, 2, 1, 6, 3, true);
  links.AddLink(5, 2, 1, 10, 3, false);
  links.RemoveLink(5, 3, 6);
  ASSERT_EQ(links.Count(), 2);
  EXPECT_TRUE(links.LinkExists(5, 3, 6));
  EXPECT_TRUE(links.FindLink(5, 3, 6)->Shown);
  EXPECT_FALSE(links.LinkExists(5, 3, 11));
}

TEST(DiagramCollections, ADragNeverHoldsOneElementTwice) {
  TMoveCollection moves;
  auto entry = [](int32_t drawIndex, int32_t headerIndex) {
    auto e = std::make_unique<TMoveEntryRec>();
    e->DrawIndex = drawIndex;
    e->HeaderIndex = headerIndex;
    return e;
  };
  EXPECT_NE(moves.Add(entry(3, 4)), nullptr);
  EXPECT_EQ(moves.Add(entry(3, 4)), nullptr);
  EXPECT_NE(moves.Add(entry(3, 5)), nullptr);
  EXPECT_EQ(moves.Count(), 2);
}
