// The layered layout on a small network whose places are worked out by hand, the busbars
// given in the second pass, and the properties every generated network must keep.

#include "bench/quorrin/LayoutNetworks.h"
#include "engines/quorrin/Layout.h"
#include "engines/quorrin/Quorrin.h"
#include "tests/support/EngineLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <type_traits>

#include <string>
#include <tuple>
#include <vector>

using namespace quorrin;

namespace quorrin {

bool operator==(const TRect &a, const TRect &b) {
  return std::tie(a.Left, a.Top, a.Width, a.Height) == std::tie(b.Left, b.Top, b.Width, b.Height);
}
bool operator==(const TPoint &a, const TPoint &b) { return a.X == b.X && a.Y == b.Y; }

std::ostream &operator<<(std::ostream &out, const TRect &r) {
  return out << "(" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << ")";
}
std::ostream &operator<<(std::ostream &out, const TPoint &p) { return out << "(" << p.X << ", " << p.Y << ")"; }

} // namespace quorrin

namespace {

// B1 fed; B1-B2 line, B2-B3 cable, B1-B4 transformer; the island B5-B6 has no source.
TNetworkLists smallNetwork() {
  TNetworkLists net;
  for (int i = 1; i <= 6; ++i)
    net.AddBusbar("B" + std::to_string(i));
  net.AddOneBus(0, kInfeed);
  net.AddBranch(0, 1);
  net.AddBranch(1, 2);
  net.AddBranch(4, 5);
  net.AddTransformer(0, 3);
  return net;
}

} // namespace

// Widths: 40 per connection plus one, at least 80; gaps of 100. Rows of 160 from 40; the line
// wraps at 438 (the square root of the sum of widths and gaps, 1200, times the row pitch), so
// B6 starts a second line of its row.
TEST(QuorrinLayout, SmallNetworkTakesTheHandWorkedPlaces) {
  TNetworkLists net = smallNetwork();
  const TLayoutResult result = Layout(net, 0);
  const std::vector<TRect> expected = {{40, 40, 160, 10},  {40, 200, 120, 10}, {40, 520, 80, 10},
                                       {260, 200, 80, 10}, {300, 40, 80, 10},  {40, 360, 80, 10}};
  ASSERT_EQ(net.Rects.size(), expected.size());
  for (size_t b = 0; b < expected.size(); ++b)
    EXPECT_EQ(net.Rects[b], expected[b]) << "B" << b + 1;

  // B1's slots at 80, 120, 160: the infeed, the line to B2 (centre 100), the transformer to
  // B4 (centre 300). B2's at 80 and 120: the cable to B3 (centre 80) before the line.
  ASSERT_EQ(net.OneBusLines.size(), 1u);
  EXPECT_EQ(net.OneBusLines[0].Points, (std::vector<TPoint>{{80, 50}, {80, 90}}));
  EXPECT_EQ(net.OneBusLines[0].Symbol, (TPoint{80, 90}));
  EXPECT_EQ(net.BranchLines[0].Points, (std::vector<TPoint>{{120, 50}, {120, 200}}));
  EXPECT_EQ(net.BranchLines[0].SymbolSection, 1);
  // The transformer takes the lane after the three branches' below B1, clear of the hanging
  // symbols (50 + 40 + 36 + 3 x 6).
  EXPECT_EQ(net.TransformerLines[0].Points, (std::vector<TPoint>{{160, 50}, {160, 144}, {300, 144}, {300, 200}}));
  EXPECT_EQ(net.TransformerLines[0].SymbolSection, 2);
  EXPECT_EQ(net.TransformerLines[0].Symbol, (TPoint{230, 144}));

  // B5's centre (340, 45) is nearest B4's (300, 205): 27,200 against B1's 48,400.
  ASSERT_EQ(result.PairCount, 1);
  EXPECT_EQ(result.Pairs[0].First, 4);
  EXPECT_EQ(result.Pairs[0].Second, 3);
  EXPECT_EQ(GraphicsFault(net), "");
}

// A busbar given a rectangle keeps it to the unit; the others go below all of them.
TEST(QuorrinLayout, SecondPassKeepsGivenBusbars) {
  TNetworkLists net = smallNetwork();
  Layout(net, 0);
  net.ClearGraphics();
  net.Rects[1] = TRect{517, 903, 333, 7};
  net.Rects[4] = TRect{11, 13, 77, 19};
  const TLayoutResult result = Layout(net, 1);
  EXPECT_EQ(result.PairCount, 0);
  EXPECT_EQ(net.Rects[1], (TRect{517, 903, 333, 7}));
  EXPECT_EQ(net.Rects[4], (TRect{11, 13, 77, 19}));
  for (int b : {0, 2, 3, 5})
    EXPECT_GT(net.Rects[size_t(b)].Top, 910) << "B" << b + 1;
  EXPECT_EQ(GraphicsFault(net), "");
  EXPECT_EQ(CountOverlappingBusbars(net.Rects), 0);
}

TEST(QuorrinLayout, OverlapSweepCountsSharedAreasOnly) {
  const std::vector<TRect> rects = {{10, 10, 100, 10}, {110, 10, 50, 10}, {50, 15, 10, 10}, {10, 20, 5, 5},
                                    {200, 200, 10, 10}, {205, 205, 10, 10}};
  // The third overlaps the first; the last two overlap; touching edges do not count.
  EXPECT_EQ(CountOverlappingBusbars(rects), 2);
}

class QuorrinGenerated : public ::testing::TestWithParam<std::tuple<TNetworkShape, int32_t>> {};

// Every busbar placed without overlap, every line valid, the same coordinates twice; the second
// pass on the arranged busbars keeps them and still gives valid lines.
TEST_P(QuorrinGenerated, ValidDeterministicAndWithoutOverlap) {
  const TNetworkShape shape = std::get<0>(GetParam());
  const int32_t mode = std::get<1>(GetParam());
  TNetworkLists first = GenerateNetwork(shape, 20000);
  TNetworkLists second = GenerateNetwork(shape, 20000);
  ASSERT_EQ(first.BusbarCount(), 20000);
  const TLayoutResult firstResult = Layout(first, 0);
  const TLayoutResult secondResult = Layout(second, 0);
  if (mode == 1) {
    // The user's arrangement: every third busbar moved to the right of the diagram.
    int32_t right = 0;
    for (const TRect &r : first.Rects)
      right = std::max(right, r.Left + r.Width);
    for (TNetworkLists *net : {&first, &second}) {
      std::vector<TRect> arranged = net->Rects;
      net->ClearGraphics();
      for (size_t b = 0; b < arranged.size(); ++b)
        if (b % 3 == 0)
          net->Rects[b] = TRect{arranged[b].Left + right, arranged[b].Top, arranged[b].Width, arranged[b].Height};
        else if (b % 3 == 1)
          net->Rects[b] = arranged[b];
    }
    const std::vector<TRect> given = first.Rects;
    Layout(first, 1);
    Layout(second, 1);
    for (size_t b = 0; b < given.size(); ++b)
      if (b % 3 != 2)
        ASSERT_EQ(first.Rects[b], given[b]) << first.Ids[b];
  }
  EXPECT_EQ(GraphicsFault(first), "");
  EXPECT_EQ(CountOverlappingBusbars(first.Rects), 0);
  for (size_t b = 0; b < first.Rects.size(); ++b)
    ASSERT_EQ(first.Rects[b], second.Rects[b]) << first.Ids[b];
  for (size_t i = 0; i < first.BranchLines.size(); ++i)
    ASSERT_EQ(first.BranchLines[i].Points, second.BranchLines[i].Points) << "branch " << i;
  ASSERT_EQ(firstResult.PairCount, secondResult.PairCount);
  EXPECT_EQ(firstResult.PairCount, shape == TNetworkShape::Islands ? MaxBusbarPairs : 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, QuorrinGenerated,
                         ::testing::Combine(::testing::Values(TNetworkShape::Radial, TNetworkShape::Meshed,
                                                              TNetworkShape::Islands),
                                            ::testing::Values(0, 1)));

// The pairs join islands to the main part: each first busbar is of another island, each second
// of the largest, and the islands are taken in the order of their first busbar.
TEST(QuorrinLayout, PairsJoinIslandsToTheMainPart) {
  // 102 trees of 13: the first is the largest by the first-met rule; the last has no pair.
  TNetworkLists net = GenerateNetwork(TNetworkShape::Islands, 1326);
  const TLayoutResult result = Layout(net, 0);
  ASSERT_EQ(result.PairCount, MaxBusbarPairs);
  for (int32_t i = 0; i < result.PairCount; ++i) {
    EXPECT_EQ(result.Pairs[i].First, (i + 1) * 13) << i;
    EXPECT_LT(result.Pairs[i].Second, 13) << i;
  }
}

TEST(QuorrinLayout, RefusesReferencesOutsideTheNetwork) {
  TNetworkLists net = smallNetwork();
  net.AddBranch(0, 6);
  EXPECT_THROW(Layout(net, 0), std::invalid_argument);
  TNetworkLists other = smallNetwork();
  EXPECT_THROW(Layout(other, 2), std::invalid_argument);
}

// The entry as the import calls it: lines to the memo, the bar moved, failures in the memo
// with the count at -1.
TEST(QuorrinEntry, ReportsThroughTheSinks) {
  EngineLibrary lib{"libquorrin.so"};
  ASSERT_TRUE(lib.loaded());
  const auto calculate = lib.bind<std::remove_pointer_t<TCalculateCoordinatesEntry>>("CalculateCoordinates");
  ASSERT_NE(calculate, nullptr);
  std::vector<std::string> lines;
  std::vector<int32_t> bar;
  const TMemoSink memo{&lines, [](void *c, const char *line) { static_cast<std::vector<std::string> *>(c)->push_back(line); }};
  const TProgressSink progress{&bar, [](void *c, int32_t p) { static_cast<std::vector<int32_t> *>(c)->push_back(p); }};
  TNetworkLists net = smallNetwork();
  TBusbarPair pairs[MaxBusbarPairs];
  int32_t count = 0;
  calculate(&memo, &progress, &net, 0, &count, pairs);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pairs[0].First, 4);
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.back(), 100);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "..OK");

  lines.clear();
  net.AddOneBus(9, kShunt);
  calculate(&memo, nullptr, &net, 0, &count, pairs);
  EXPECT_EQ(count, -1);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Element 2 refers to busbar 9"), std::string::npos) << lines.back();
}
