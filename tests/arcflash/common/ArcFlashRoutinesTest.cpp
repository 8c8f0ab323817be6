#include "arcflash/common/ArcFlashRoutines.h"

#include "tests/support/ArcFlashMessagesFixture.h"

#include <gtest/gtest.h>

// Distances in mm (SI) or inches, worked by hand from the unit rules: a metre is 1000 mm,
// a foot 12 inches; rounding up is the ceiling at the decimals.
TEST(ArcFlashRoutines, DistanceTexts) {
  struct Case {
    int decimals;
    bool SI, noLargerUnit;
    double value;
    bool withUnit, roundUp;
    const char *text;
  } cases[] = {
      {1, true, false, 95, true, false, "95 mm"},
      {1, true, false, 1067, true, false, "1.1 m"},
      {1, true, false, 2000, true, true, "2.0 m"},
      // 1.49 m rounds up to 1.5 m; 1.1 m stays 1.1 m (no single-precision creep)
      {1, true, false, 1490, true, true, "1.5 m"},
      {1, true, false, 1100, true, true, "1.1 m"},
      {1, true, true, 1490.2, true, true, "1491 mm"},
      {1, true, false, 1490, false, true, "1.5"},
      {2, false, false, 143.9, true, true, "12 ft 0.0 in."},
      {2, false, false, 120, true, false, "10 ft 0.0 in."},
      {2, false, false, 42, true, false, "3 ft 6 in."},
      {2, false, false, 42, false, false, "3.5"},
      {2, false, false, 11.5, true, false, "11.5 in."},
      {2, false, true, 42.123, true, true, "42.13 in."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatArcFlashDistance(c.decimals, c.SI, c.noLargerUnit, c.value, c.withUnit, c.roundUp), c.text)
        << c.value;
}

TEST(ArcFlashRoutines, RoundingUpAndUnitConversion) {
  EXPECT_DOUBLE_EQ(RoundUpTo(1, 1.1), 1.1);
  EXPECT_DOUBLE_EQ(RoundUpTo(1, 1.101), 1.2);
  EXPECT_DOUBLE_EQ(RoundUpTo(0, 11.9), 12);
  EXPECT_DOUBLE_EQ(RoundUpTo(2, 3), 3);
  EXPECT_FLOAT_EQ(ConvertMmInches(true, 25.4), 1.0f);
  EXPECT_FLOAT_EQ(ConvertMmInches(false, 12), 304.8f);
}

TEST(ArcFlashRoutines, BreakTagsInAnyCaseBecomeLineBreaks) {
  EXPECT_EQ(ReplaceBreakTags("a<br>b<BR>c<Br>"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(ReplaceBreakTags("no tags"), "no tags");
}

TEST(ArcFlashRoutines, GroundingTexts) {
  EXPECT_EQ(GroundingToText(0), "Solidly Grounded");
  EXPECT_EQ(GroundingToText(1), "Impedance Grounded");
  EXPECT_EQ(GroundingToText(2), "Ungrounded");
  EXPECT_EQ(GroundingToText(-1), "Not Recognised: -1");
}

class ArcFlashRoutinesTexts : public ArcFlashMessagesTest {
protected:
  void SetUp() override {
    ArcFlashMessagesTest::SetUp();
    WriteMessages("1\t130\tline 130\n1\t161\tline<br>161\n1\t133\tline 133\n1\t136\tline 136\n"
                  "1\t150\tline 150\n1\t139\tline 139\n"
                  "3\t0\tEuropean\n3\t1\tAmerican\n3\t2\tOption 4\n4\t0\tSI\n4\t1\tUS\n");
  }
};

// Label formats 0 and 1 start their lines at 130 and 133, or at 136 and 139 for no
// category; later editions read 20 on.
TEST_F(ArcFlashRoutinesTexts, HazardLabelLines) {
  struct Case {
    int line;
    char category;
    int format, edition;
    const char *text;
  } cases[] = {
      {1, '2', 0, 1, "line 130"},     {1, '2', 0, 0, "line 130"},   {3, 'X', 1, 3, "line\r\n161"},
      {1, '0', 1, 1, "line 133"},     {1, 'X', 0, 1, "line 136"},   {1, '4', 0, 2, "line 150"},
      {1, 'X', 1, 1, "line 139"},     {1, '2', 2, 1, ""},           {3, 'X', 2, 3, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GetHazardLabelText(c.line, QLatin1Char(c.category), c.format, c.edition), c.text)
        << c.line << c.category << c.format << c.edition;
}

TEST_F(ArcFlashRoutinesTexts, SettingTextsBothWays) {
  EXPECT_EQ(ArcFlashLabelFormatToText(0), "European");
  EXPECT_EQ(ArcFlashLabelFormatToText(1), "American");
  EXPECT_EQ(ArcFlashLabelFormatToText(7), "Option 4");
  EXPECT_EQ(ArcFlashLabelFormatFromText("American"), 1);
  EXPECT_EQ(ArcFlashLabelFormatFromText("european"), 2); // the comparison is exact
  EXPECT_EQ(ArcFlashUnitsToText(true), "US");
  EXPECT_EQ(ArcFlashUnitsFromText("SI"), 0);
  EXPECT_EQ(ArcFlashUnitsFromText("anything"), 1);
}
