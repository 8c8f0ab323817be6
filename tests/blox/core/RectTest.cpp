#include "blox/core/Rect.h"

#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

TEST(Rect, SectionsHitWithinTheirTolerance) {
  // A section from (0, 0) to (100, 100): the corners are (Left, Bottom) and (Right, Top).
  const TIntRect section{0, 100, 100, 0};
  EXPECT_TRUE(onLine(50, 53, section, 4)); // 2.1 from the line
  EXPECT_FALSE(onLine(50, 57, section, 4)); // 4.9 from the line
  EXPECT_TRUE(onLine(500, 7, {0, 5, 100, 5}, 4)) << "a level section leaves the test to nearRect";
  EXPECT_TRUE(nearRect(104, -4, {100, 100, 0, 0}, 4));
  EXPECT_FALSE(nearRect(105, 50, {100, 100, 0, 0}, 4));
  EXPECT_TRUE(inRect(100, 0, {100, 100, 0, 0}));
}

TEST(Rect, ScaleRoundsHalvesToEven) {
  TIntRect r;
  scaleRect({1, 3, 5, 7}, r, 0.5);
  EXPECT_EQ(r, (TIntRect{0, 2, 2, 4}));
  offsetRect({1, 2, 3, 4}, {10, 20}, r);
  EXPECT_EQ(r, (TIntRect{11, 22, 13, 24}));
}

TEST(Rect, SectorsOfARoundSymbol) {
  TRecordedMessageBoxes boxes;
  int sector = 0;
  EXPECT_FALSE(inSector(40, 40, {0, 0, 40, 40}, sector, true)); // outside the circle of radius 21
  EXPECT_EQ(sector, SectorRight);
  sector = 0;
  EXPECT_TRUE(inSector(40, 20, {0, 0, 40, 40}, sector, true));
  EXPECT_EQ(sector, SectorRight);
  EXPECT_TRUE(boxes.Requests().empty());

  sector = 0;
  EXPECT_TRUE(inSector(40, 20, {0, 0, 40, 20}, sector, true)) << "the circle is not asked of a rectangle";
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Aspect error in inSector : ");

  sector = 99;
  EXPECT_FALSE(inSector(41, 20, {0, 0, 40, 40}, sector, false));
  EXPECT_EQ(sector, 99) << "a point outside leaves the sector";
}

TEST(Rect, OldModelsSkipTheRoundTest) {
  int sector = 0;
  TLegacyReadScope legacy;
  EXPECT_TRUE(inSector(40, 40, {0, 0, 40, 40}, sector, true));
}

TEST(Rect, EachSideOwnsTheDiagonalClockwiseAfterIt) {
  const struct {
    int X, Y, Sector;
  } cases[] = {{50, 25, SectorRight}, {0, 0, SectorLeft},    {100, 0, SectorTop},  {100, 50, SectorRight},
               {0, 50, SectorBottom}, {99, 25, SectorRight}, {50, 1, SectorTop},   {50, 49, SectorBottom},
               {1, 25, SectorLeft}};
  for (const auto &c : cases) {
    int sector = 0;
    EXPECT_TRUE(inSector(c.X, c.Y, {0, 0, 100, 50}, sector, false));
    EXPECT_EQ(sector, c.Sector) << c.X << "," << c.Y;
  }
}
