#include "arcflash/common/ArcFlashTypical.h"

#include "arcflash/common/ArcFlashRoutines.h"
#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "office/foundation/qvRegistry.h"
#include "foundation/Utils.h"
#include "tests/support/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace {
constexpr double None = MissingRealValue;
}

// The typical gaps of IEEE 1584-2002 (table 2): 32 mm switchgear and open air up to 1 kV,
// 25 mm for the low-voltage enclosures, 13 mm for cable at every voltage; 102 mm up to 5 kV
// and 153 mm up to 15 kV; none below 208 V, above 15 kV or for unclassed equipment. Band
// bounds are inclusive.
TEST(ArcFlashTypical, ConductorGapsOfEveryType) {
  struct Case {
    int type;
    double kV, gap;
  } cases[] = {{2, 0.48, 32},  {0, 0.208, 32}, {2, 1, 32},    {3, 0.6, 25},   {4, 1, 25},    {1, 0.48, 13},
               {1, 4.16, 13},  {1, 13.8, 13},  {2, 1.0001, 102}, {0, 5, 102}, {4, 4.16, 102}, {2, 13.8, 153},
               {0, 15, 153},   {3, 11, 153},   {2, 20, None}, {1, 15.5, None}, {2, 0.2, None}, {5, 0.48, None}};
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(GetTypicalConductorGap(c.type, c.kV), c.gap) << c.type << " at " << c.kV;
}

// Working distances of IEEE 1584-2002 (table 3): switchgear 610 mm below 1 kV and 910 mm
// from 1 kV; 455 mm for the others; none for unclassed equipment.
TEST(ArcFlashTypical, BusbarDefaultsAreThoseOfSwitchgearAtTheVoltage) {
  struct Case {
    double kV, distance, gap;
  } cases[] = {{0.48, 610, 32}, {0.208, 610, 32}, {4.16, 910, 102}, {13.8, 910, 153},
               {1, 910, 32},    {0.2, 610, None}, {20, 910, None},  {33, 910, None}};
  for (const Case &c : cases) {
    const TBusbarArcFlashDefaults d = GetBusbarArcFlashDefaults(c.kV);
    EXPECT_EQ(d.EquipmentType, 2);
    EXPECT_EQ(d.ApproachChoice, 1);
    EXPECT_DOUBLE_EQ(d.WorkingDistance, c.distance) << c.kV;
    EXPECT_DOUBLE_EQ(d.Gap, c.gap) << c.kV;
  }
  EXPECT_DOUBLE_EQ(GetTypicalWorkingDistance(5, 11), 0);
  EXPECT_DOUBLE_EQ(GetTypicalWorkingDistance(1, 0.4), 455);
}

TEST(ArcFlashTypical, EnteredGaps) {
  const double thirteenInches = 13 / 25.4; // 0.51181...
  struct Case {
    bool imperial;
    int type;
    double kV, gap;
    bool ok;
  } cases[] = {
      {false, 1, 4.16, 13, true},      {false, 1, 4.16, 14, false},     {false, 1, 4.16, 13.00001, true},
      {true, 1, 4.16, thirteenInches + 0.0049, true}, {true, 1, 4.16, thirteenInches + 0.0051, false},
      {false, 0, 0.48, 40, true},      {false, 0, 0.48, 41, false},     {false, 2, 0.48, 25, false},
      {false, 2, 4.16, 50, true},      {false, 2, 4.16, 103, false},    {false, 2, 13.8, 153, true},
      // inch ranges are the mm bounds in inches to 2 decimals: 13 to 40 mm is 0.51 to 1.57 in.
      {true, 0, 0.48, 1.57, true},     {true, 0, 0.48, 1.58, false},    {true, 0, 0.48, 0.51, true},
      // no typical gap, no check
      {false, 5, 0.48, 999, true},     {false, 2, 0.2, 999, true},      {false, 2, 20, 999, true},
  };
  for (const Case &c : cases) {
    const TArcFlashCheck check = CheckConductorGap(c.imperial, c.type, c.kV, c.gap);
    EXPECT_EQ(check.Ok, c.ok) << c.imperial << " " << c.type << " at " << c.kV << ": " << c.gap;
    if (!c.ok)
      EXPECT_TRUE(check.Message.contains("Gap Between Conductors")) << check.Message;
  }
}

TEST(ArcFlashTypical, WorkingDistanceMustBePositive) {
  EXPECT_TRUE(CheckWorkingDistance(false, 455).Ok);
  const TArcFlashCheck zero = CheckWorkingDistance(true, 0);
  EXPECT_FALSE(zero.Ok);
  EXPECT_TRUE(zero.Message.contains("Working distance")) << zero.Message;
}

class ArcFlashEquipmentVoltage : public CatalogueTest {};

TEST_F(ArcFlashEquipmentVoltage, LowVoltageEnclosuresAboveOneKVAreRefused) {
  WriteCatalogue("12\t10\t3\tLow Voltage MCC\n12\t10\t4\tLow Voltage Panel\n");
  {
    // The product's installation names the folder of the catalogue holding its type names.
    TqvRegistry machine(pkLocalMachine, raAll);
    machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
    machine.WriteString("Configuration Directory", GetConfigurationFolder());
  }
  const TArcFlashCheck refused = CheckEquipmentTypeVoltage(3, QStringLiteral("KAVRO"), 4.16);
  EXPECT_FALSE(refused.Ok);
  EXPECT_EQ(refused.Message, "The rated kV must be less than or equal to 1kV for an equipment type of Low Voltage MCC");
  EXPECT_TRUE(CheckEquipmentTypeVoltage(3, QStringLiteral("KAVRO"), 1).Ok);
  EXPECT_TRUE(CheckEquipmentTypeVoltage(2, QStringLiteral("KAVRO"), 13.8).Ok);
}
