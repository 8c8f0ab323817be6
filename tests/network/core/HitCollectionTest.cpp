#include "network/core/HitCollection.h"

#include <gtest/gtest.h>

TEST(HitCollection, AddingAHeldReferenceKeepsTheFirstPayload) {
  THitCollection hits(10);
  hits.AddHit(6, 3, 0, 111);
  hits.AddHit(6, 3, 0, 222);
  hits.AddKey({6, 3, 1, 333}); // another subtype is another reference
  ASSERT_EQ(hits.Count(), 2);
  EXPECT_EQ(hits.GetItem(0)->HotspotKind, 111);
  EXPECT_EQ(hits.GetItem(1)->HotspotKind, 333);
}

TEST(HitCollection, KeepsReferencesInKeyOrderAndFindsThem) {
  THitCollection hits(4);
  for (const TElementKeyRec &k : {TElementKeyRec{11, 2, 0, 0}, {6, 9, 0, 0}, {6, 2, 5, 0}, {6, 2, 1, 0}})
    hits.AddKey(k);
  const std::vector<TElementKeyRec> expected = {{6, 2, 1, 0}, {6, 2, 5, 0}, {6, 9, 0, 0}, {11, 2, 0, 0}};
  for (int i = 0; i < hits.Count(); ++i)
    EXPECT_EQ(*hits.GetItem(i), expected[size_t(i)]);
  EXPECT_TRUE(hits.Contains(6, 2, 5));
  EXPECT_FALSE(hits.Contains(6, 2, 4));
  EXPECT_FALSE(hits.Contains(11, 2, 1));
}

TEST(HitCollection, BadIndexGivesNoneInsteadOfRaising) {
  THitCollection hits(1);
  hits.AddHit(1, 1, 0, 0);
  for (int index : {-1, 1, 1000})
    EXPECT_EQ(hits.GetItem(index), nullptr) << index;
  EXPECT_NE(hits.GetItem(0), nullptr);
}
