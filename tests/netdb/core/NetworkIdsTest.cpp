/*
 * Pins how network ids are divided at 900000: 1 to 899999 are saved ids, 900000 to 999999 are
 * working ids, and 0 and 1000000 are neither. A new working id is the lowest in its range that the
 * caller's predicate reports as not in use.
 */
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"

#include <gtest/gtest.h>

#include <set>

struct TFreeIdCase {
  const char *Name;
  std::set<int> InUse;
  int Expected;
};

class FirstFreeWorkingIdTest : public ::testing::TestWithParam<TFreeIdCase> {};

TEST_P(FirstFreeWorkingIdTest, TakesTheFirstUnusedIdFrom900000) {
  const TFreeIdCase &c = GetParam();
  // The set answers the predicate, so no table is needed: with 900000 and 900001 in use the result
  // is 900002.
  EXPECT_EQ(FirstFreeWorkingId([&](int id) { return c.InUse.count(id) > 0; }), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstFreeWorkingIdTest,
    ::testing::Values(TFreeIdCase{"NoneInUse", {}, 900000},
                      TFreeIdCase{"SavedIdsDoNotCount", {1, 12, 899999}, 900000},
                      TFreeIdCase{"TwoInUse", {900000, 900001}, 900002},
                      TFreeIdCase{"GapIsReused", {900001, 900002}, 900000}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(NetworkIdsTest, NoFreeWorkingIdIsAnError) {
  // With every id taken, the search must stop at an upper bound and throw.
  EXPECT_THROW(FirstFreeWorkingId([](int) { return true; }), ENetworkTableSet);
}

TEST(NetworkIdsTest, RangesMeetAt900000) {
  struct {
    int Id;
    bool Saved, Working;
  } cases[] = {{0, false, false},      {1, true, false},       {899999, true, false},
               {900000, false, true},  {999999, false, true},  {1000000, false, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(IsSavedNetworkId(c.Id), c.Saved) << c.Id;
    EXPECT_EQ(IsWorkingId(c.Id), c.Working) << c.Id;
  }
}
