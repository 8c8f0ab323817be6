#include "netdb/core/DataStateChain.h"
#include "netdb/core/NetworkTableSet.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// PSTATE of each data-state row of a network.
std::function<std::optional<int>(int)> Parents(std::map<int, int> parents) {
  return [parents = std::move(parents)](int state) -> std::optional<int> {
    const auto it = parents.find(state);
    if (it == parents.end())
      return std::nullopt;
    return it->second;
  };
}

} // namespace

TEST(DataStateChainTest, ChainRunsFromTheBaseStateToTheState) {
  const auto tree = Parents({{0, 0}, {5, 0}, {9, 5}, {7, 0}, {900001, 9}});
  struct {
    int State;
    std::vector<int> Chain;
  } cases[] = {{0, {0}}, {5, {0, 5}}, {9, {0, 5, 9}}, {7, {0, 7}}, {900001, {0, 5, 9, 900001}}};
  for (const auto &c : cases)
    EXPECT_EQ(DataStateChain(c.State, tree), c.Chain) << c.State;
}

// A state built from part of its chain would show wrong element data and could be saved
// that way; a damaged parent link is reported instead.
TEST(DataStateChainTest, DamagedParentLinksAreErrors) {
  struct {
    const char *What;
    std::map<int, int> Parents;
    int State;
  } cases[] = {{"state row missing", {{0, 0}}, 5},
               {"ancestor row missing", {{9, 5}}, 9},
               {"negative parent", {{5, -1}}, 5},
               {"parent loop", {{5, 9}, {9, 5}}, 9},
               {"own parent", {{5, 5}}, 5}};
  for (const auto &c : cases)
    EXPECT_THROW(DataStateChain(c.State, Parents(c.Parents)), ENetworkTableSet) << c.What;
  EXPECT_THROW(DataStateChain(-1, Parents({})), ENetworkTableSet);
}
