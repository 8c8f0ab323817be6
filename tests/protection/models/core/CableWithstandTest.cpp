/*
 * Checks how long a cable withstands a fault current against published constants, along with
 * separate functions that turn a status code or a percentage into a colour or text. Each cable
 * test calls SetConductor first, because size, material and insulation together fix the constants
 * and the final temperature. Current and time are then derived from each other, so most checks go
 * from one to the other and back.
 */
#include "protection/models/core/CableWithstand.h"

#include "platform/base/Exception.h"

#include <cmath>

#include <gtest/gtest.h>

// Material constants K of IEC 60949 Table 1 (copper 226, aluminium 148 A·s^½/mm²) and the
// k-factors of IEC 60364-5-54 for the same conductors and insulation limits.
TEST(CableWithstand, ConstantsAgainstPublishedValues) {
  TCableWithstand copper, aluminium;
  copper.SetConductor(95, 1, 2, 1);
  aluminium.SetConductor(95, 1, 1, 1);
  EXPECT_NEAR(copper.K, 226, 0.5);
  EXPECT_NEAR(aluminium.K, 148, 0.5);

  const struct {
    const char *Case;
    int Material, Insulation;
    double Size, PublishedK;
  } cases[] = {{"copper XLPE", 2, 1, 95, 143},          {"copper PVC", 2, 3, 95, 115},
               {"copper PVC above 300 mm2", 2, 3, 400, 103}, {"aluminium XLPE", 1, 1, 95, 94},
               {"aluminium PVC", 1, 3, 95, 76}};
  for (const auto &c : cases) {
    TCableWithstand cable;
    cable.SetConductor(c.Size, 1, c.Material, c.Insulation);
    // Dividing the root of I2t by the area gives the k-factor: copper XLPE at 95 mm2 should carry
    // about 143 x 95 = 13585 A for one second. Time falls with the square of the current, so an
    // error of 0.6 in k becomes 1.2 / k in the time.
    EXPECT_NEAR(std::sqrt(cable.I2t()) / c.Size, c.PublishedK, 0.6) << c.Case;
    // The current a k-factor gives for one second takes one second, within the rounding of
    // the published whole numbers.
    EXPECT_NEAR(cable.TimeAtCurrent(c.PublishedK * c.Size), 1.0, 1.2 / c.PublishedK) << c.Case;
  }
}

TEST(CableWithstand, SizesParallelCablesAndTheTenSecondLimit) {
  TCableWithstand cable;
  cable.SetConductor(1, 2, 2, 1);
  EXPECT_DOUBLE_EQ(cable.CrossSection, 645.16);
  EXPECT_EQ(cable.FinalTemperature, 250) << "1 in2 exceeds 300 mm2 only for PVC";
  // Half a square inch is 322.58 mm2, just past the 300 mm2 step, so the PVC limit drops to 140.
  cable.SetConductor(0.5, 2, 2, 3);
  EXPECT_EQ(cable.FinalTemperature, 140);

  cable.SetConductor(240, 1, 2, 1);
  const double single = cable.CurrentAtTime(0.5);
  cable.NumberInParallel = 2;
  EXPECT_NEAR(cable.CurrentAtTime(0.5), 2 * single, 1e-6 * single);
  const double tenSeconds = cable.CurrentAt10s();
  EXPECT_NEAR(cable.TimeAtCurrent(tenSeconds), 10, 1e-9);
  // At 99 % of the ten-second current the square law would give about 10.2 s; beyond ten seconds
  // the answer is a fixed 1e6 instead.
  EXPECT_EQ(cable.TimeAtCurrent(tenSeconds * 0.99), 1e6);
  for (double bad : {0.0, -1.0}) {
    try {
      cable.CurrentAtTime(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception &e) {
      EXPECT_TRUE(e.Message().startsWith("TCableWithstand.Current: Invalid time:")) << e.Message().toStdString();
    }
  }
}

TEST(CableWithstand, StatusNamesColoursAndTexts) {
  const struct {
    int Code;
    TColor Colour;
    const char *Name;
  } cases[] = {{1, 16711680, " Blue "}, {2, 32768, " Green "},       {3, 65535, " Yellow "},
               {4, 33023, " Orange "},  {133, 255, " Red "},           {6, 12979649, " Uncleared "},
               {0, clBtnFace, " Not Set "}, {7, clBtnFace, " Not Set "}};
  // The codes are not contiguous: red is 133, and both 0 and 7 fall back to the button face colour
  // and "Not Set".
  for (const auto &c : cases) {
    EXPECT_EQ(WithstandStatusColour(c.Code), c.Colour) << c.Code;
    EXPECT_EQ(WithstandStatusName(c.Code), QString::fromLatin1(c.Name)) << c.Code;
  }
  EXPECT_EQ(WithstandStatusDescription(3).count("\r\n"), 2);
  EXPECT_TRUE(WithstandStatusDescription(0).isEmpty());
  // Exactly 10000 stands for uncleared, while 9999.5 is still printed as a percentage.
  EXPECT_EQ(WithstandPercentText(10000), "Uncleared");
  EXPECT_EQ(WithstandPercentText(45.678), "45.68 %");
  EXPECT_EQ(WithstandPercentText(9999.5), "9999.50 %");
}
