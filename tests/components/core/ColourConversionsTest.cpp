/*
 * Checks that HTML colour texts become TColor values with blue in the high byte, "#123456" giving
 * 0x563412, and that hexadecimal texts become int, with 0 for one that cannot be read.
 */
#include "components/core/ColourConversions.h"

#include <gtest/gtest.h>

TEST(ColourConversionsTest, HtmlHexTexts) {
  const struct {
    const char *Text;
    TColor Colour;
  } cases[] = {
      {"#00FF00", 0x00FF00},  {"#FF0000", 0x0000FF}, {"#0000ff", 0xFF0000}, {"#123456", 0x563412},
      {"00FF00", 0},          {"#00FF0", 0},         {"#00FF000", 0},       {"", 0},
      {"#GG10-1", 0x001000},  {"#zz8000", 0x008000},
  };
  for (const auto &c : cases)
    EXPECT_EQ(HtmlHexToColour(c.Text), c.Colour) << c.Text;
}

TEST(ColourConversionsTest, HexToInt) {
  EXPECT_EQ(HexToInt("1F"), 31);
  EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
  EXPECT_EQ(HexToInt("-1"), 0);
  EXPECT_EQ(HexToInt("x"), 0);
  EXPECT_EQ(HexToInt("100000000"), 0);
}
