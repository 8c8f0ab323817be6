/*
 * Checks conversions between TColor, which keeps red in the low byte, and HTML texts, RGB triples,
 * greys and contrasting text colours.
 */
#include "components/foundation/ColourConversions.h"

#include <QColor>

#include <gtest/gtest.h>

TEST(ColourConversionsTest, HtmlHexTexts) {
  const struct {
    const char *Text;
    // A missing # or a wrong length gives 0 for the whole text, but an unreadable pair only for
    // itself: "#GG10-1" keeps its green of 10.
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
  // All 32 bits may be used, so this wraps to -1; a ninth digit no longer fits and gives 0.
  EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
  EXPECT_EQ(HexToInt("-1"), 0);
  EXPECT_EQ(HexToInt("x"), 0);
  EXPECT_EQ(HexToInt("100000000"), 0);
}

TEST(ColourConversionsTest, HtmlHexOfPlainAndSystemColours) {
  EXPECT_EQ(ColourToHtmlHex(clRed), "#FF0000");
  EXPECT_EQ(ColourToHtmlHex(0x0A0B0C), "#0C0B0A");
  // A system colour is shown as what it currently is, never as its reference value.
  const QColor face = ColourToQColor(clBtnFace);
  // QColor names are in lower case, the converted texts in upper case.
  EXPECT_EQ(ColourToHtmlHex(clBtnFace), face.name().toUpper());
  EXPECT_GE(ColourToRGBValue(clBtnFace), 0);
}

TEST(ColourConversionsTest, TripleKeepsTheBytesInPixelOrder) {
  TRGBTriple triple;
  ColourToRGBTriple(0x123456, triple);
  EXPECT_EQ(triple.rgbtRed, 0x56);
  EXPECT_EQ(triple.rgbtGreen, 0x34);
  EXPECT_EQ(triple.rgbtBlue, 0x12);
}

TEST(ColourConversionsTest, GreyAndContrastingText) {
  const struct {
    TColor Colour;
    // The change from white to black text falls between the greys 7F and 80.
    TColor Contrast;
  } cases[] = {
      {clNavy, clWhite},   {clYellow, clBlack}, {clWhite, clBlack},
      {0x7F7F7F, clWhite}, {0x808080, clBlack}, {clBlack, clWhite},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ContrastingTextColour(c.Colour), c.Contrast) << std::hex << c.Colour;
  // 0.3 x 255 = 76.5 rounds to the even 76.
  EXPECT_EQ(ColourToGrey(clRed), 0x4C4C4C);
  EXPECT_EQ(ColourToGrey(clWhite), clWhite);
}
