#include "arcflash/ArcFlashBoundaryDiagram.h"

#include "arcflash/common/ArcFlashTypical.h"
#include "foundation/Utils.h"

#include <gtest/gtest.h>

// Positions worked by hand: the largest boundary drawn at 600 pixels, the others at
// distance / largest × 600, truncated.
TEST(ArcFlashBoundaryDiagram, TheLargestBoundaryDrawnSetsTheScale) {
  using L = TArcFlashBoundaryLayout;
  const int none = L::NotDrawn;
  const struct {
    const char *What;
    std::array<double, 4> Mm; // arc flash, limited, restricted, prohibited
    std::array<int, 4> X;
    std::array<bool, 4> EndsAtLine;
  } cases[] = {
      // 1490 / 3048 × 600 = 293.3, 1000 / 3048 × 600 = 196.9, 25 / 3048 × 600 = 4.9
      {"limited beyond the boundary", {1490, 3048, 1000, 25}, {293, 600, 196, 4}, {false, true, false, false}},
      {"equal: the boundary at the end", {2000, 2000, 1000, 25}, {600, 600, 300, 7}, {true, true, false, false}},
      // 500 / 2000 × 600 = 150; 2 × 500 < 2000: the limited label starts at its line
      {"boundary beyond the limited", {2000, 500, 250, 100}, {600, 150, 75, 30}, {true, false, false, false}},
      {"limited not specified", {1000, ApproachNotSpecified, ApproachAvoidContact, 0}, {600, none, none, none}, {true, false, false, false}},
      {"boundary missing", {MissingRealValue, 1000, 500, 0}, {none, 600, 300, none}, {false, true, false, false}},
      {"nothing above 0", {0, ApproachNotSpecified, ApproachAvoidContact, MissingRealValue}, {none, none, none, none}, {}},
  };
  for (const auto &c : cases) {
    const L layout = LayOutArcFlashBoundaries(c.Mm);
    EXPECT_EQ(layout.X, c.X) << c.What;
    if (c.X[0] != none || c.X[1] != none) {
      EXPECT_EQ(layout.LabelEndsAtLine[0], c.EndsAtLine[0]) << c.What;
      EXPECT_EQ(layout.LabelEndsAtLine[1], c.EndsAtLine[1]) << c.What;
    }
    EXPECT_FALSE(layout.LabelEndsAtLine[2] || layout.LabelEndsAtLine[3]) << c.What;
  }
}
