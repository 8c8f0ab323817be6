#include "arcflash/core/ArcFlashTypical.h"

#include <gtest/gtest.h>

// Switchgear values of IEEE 1584-2018, tables 8 (gaps) and 10 (working distances).
TEST(ArcFlashTypical, BusbarDefaultsAreThoseOfSwitchgearAtTheVoltage) {
  struct Case {
    double kV, distance;
    std::optional<double> gap;
  } cases[] = {{0.48, 610, 32}, {0.208, 610, 32}, {4.16, 910, 104}, {13.8, 910, 152},
               {0.2, 610, std::nullopt}, {33, 910, std::nullopt}};
  for (const Case &c : cases) {
    const TBusbarArcFlashDefaults d = GetBusbarArcFlashDefaults(c.kV);
    EXPECT_EQ(d.EquipmentType, 2);
    EXPECT_EQ(d.ApproachChoice, 1);
    EXPECT_DOUBLE_EQ(d.WorkingDistance, c.distance) << c.kV;
    EXPECT_EQ(d.Gap, c.gap) << c.kV;
  }
  EXPECT_DOUBLE_EQ(GetTypicalWorkingDistance(5, 11), 0);
  EXPECT_DOUBLE_EQ(GetTypicalWorkingDistance(1, 0.4), 455);
}
