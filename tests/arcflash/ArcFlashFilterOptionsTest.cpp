#include "arcflash/ArcFlashFilterOptions.h"

#include "foundation/BlobRoutines.h"
#include "tests/support/ArcFlashMessagesFixture.h"
#include "tests/support/Throws.h"

#include <QByteArray>
#include <gtest/gtest.h>

using O = TArcFlashFilterOptions;

class ArcFlashFilterOptionsTest : public ArcFlashMessagesTest {
protected:
  void SetUp() override {
    ArcFlashMessagesTest::SetUp();
    InstallShippedMessages();
  }
};

// Each threshold moved off its default clears the flag; the defaults compare as singles.
TEST_F(ArcFlashFilterOptionsTest, AnyThresholdOffItsDefaultClearsTheDefaultsFlag) {
  TArcFlashFilterOptions fresh;
  EXPECT_TRUE(fresh.DefaultsInUse());
  EXPECT_TRUE(fresh.CheckDefaults());
  EXPECT_TRUE(fresh.SI());
  EXPECT_FLOAT_EQ(fresh.DistanceMm(O::crLimitedBoundary), 285 * 25.4f);
  const struct {
    const char *What;
    void (*Change)(O &);
  } cases[] = {
      {"limited 286 in.", [](O &o) { o.SetDistanceInches(O::crLimitedBoundary, 286); }},
      {"fault current", [](O &o) { o.SetFaultCurrent(26); }},
      {"arcing current", [](O &o) { o.SetArcingCurrent(19); }},
      {"category", [](O &o) { o.SetHazardRiskCategory(1); }},
      {"energy in cal/cm²", [](O &o) { o.SetIncidentEnergyCal(1.2); }},
      {"arc flash boundary", [](O &o) { o.SetDistanceMm(O::crArcFlashBoundary, 8001); }},
      {"prohibited", [](O &o) { o.SetDistanceInches(O::crProhibitedBoundary, 186); }},
  };
  for (const auto &c : cases) {
    O options;
    c.Change(options);
    EXPECT_FALSE(options.CheckDefaults()) << c.What;
    EXPECT_FALSE(options.DefaultsInUse()) << c.What;
    options.RestoreDefaults();
    EXPECT_TRUE(options.CheckDefaults()) << c.What << " restored";
  }
}

// The 41 bytes: format 1, 0, the category, the defaults flag, then seven singles from 13.
TEST_F(ArcFlashFilterOptionsTest, TheStoredFormIsFortyOneBytesWithSinglesFromThirteen) {
  TArcFlashFilterOptions_Main options;
  options.SetHazardRiskCategory(2);
  options.SetFaultCurrent(31.5f);
  options.CheckDefaults();
  const QByteArray blob = options.ToBlob();
  ASSERT_EQ(blob.size(), 41);
  int32_t format = 0, reserved = -1, category = 0;
  ReadIntegerFromBlob(blob, format, 0);
  ReadIntegerFromBlob(blob, reserved, 4);
  ReadIntegerFromBlob(blob, category, 8);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(reserved, 0);
  EXPECT_EQ(category, 2);
  EXPECT_EQ(blob.at(12), 0) << "defaults no longer in use";
  const struct {
    int Offset;
    float Value;
  } singles[] = {{13, 31.5f}, {17, 20}, {21, 5}, {25, 8000}, {29, 285 * 25.4f}, {33, 191 * 25.4f}, {37, 185 * 25.4f}};
  for (const auto &s : singles) {
    float value = 0;
    ReadSingleFromBlob(blob, value, s.Offset);
    EXPECT_FLOAT_EQ(value, s.Value) << "offset " << s.Offset;
  }
}

// Loading takes the mm values and works the inches back: 285 in. is stored as 7239 mm.
TEST_F(ArcFlashFilterOptionsTest, LoadingWorksTheInchesBackFromTheStoredMillimetres) {
  TArcFlashFilterOptions_Main saved;
  saved.SetDistanceInches(O::crRestrictedBoundary, 100);
  saved.SetIncidentEnergyJoules(8.368);
  saved.CheckDefaults();
  TArcFlashFilterOptions_Main loaded;
  ASSERT_TRUE(loaded.FromBlob(saved.ToBlob()));
  EXPECT_NEAR(loaded.DistanceInches(O::crLimitedBoundary), 285, 1e-4);
  EXPECT_FLOAT_EQ(loaded.DistanceMm(O::crLimitedBoundary), 7239);
  EXPECT_NEAR(loaded.DistanceInches(O::crRestrictedBoundary), 100, 1e-4);
  EXPECT_NEAR(loaded.IncidentEnergyCal(), 2.0, 1e-5);
  EXPECT_FALSE(loaded.DefaultsInUse());
}

// A blob of another format, or too short, changes nothing.
TEST_F(ArcFlashFilterOptionsTest, ABlobOfAnotherFormatIsIgnored) {
  TArcFlashFilterOptions_Main stored;
  stored.SetFaultCurrent(40);
  QByteArray other = stored.ToBlob();
  WriteIntegerToBlob(other, 2, 0);
  QByteArray reserved = stored.ToBlob();
  WriteIntegerToBlob(reserved, 1, 4);
  for (const QByteArray &blob : {other, reserved, stored.ToBlob().left(40), QByteArray()}) {
    TArcFlashFilterOptions_Main options;
    EXPECT_FALSE(options.FromBlob(blob));
    EXPECT_FLOAT_EQ(options.FaultCurrent(), 25);
  }
}

// US customary units show feet: 8000 mm = 314.96 in. = 26.2467 ft; the names follow the units.
TEST_F(ArcFlashFilterOptionsTest, DisplayValuesAndNamesFollowTheUnits) {
  TArcFlashFilterOptions options;
  EXPECT_DOUBLE_EQ(options.DisplayDistance(O::crArcFlashBoundary), 8.0);
  EXPECT_TRUE(options.Name(O::crIncidentEnergy).endsWith(QString::fromUtf8(" J/cm².")));
  options.SetSI(false);
  EXPECT_NEAR(options.DisplayDistance(O::crArcFlashBoundary), 26.2467, 1e-4);
  EXPECT_NEAR(options.DisplayIncidentEnergy(), 5 * 0.2390057, 1e-6);
  EXPECT_TRUE(options.Name(O::crIncidentEnergy).endsWith(" cal/cm²."));
  EXPECT_TRUE(options.Name(O::crLimitedBoundary).endsWith(" ft."));
}

TEST_F(ArcFlashFilterOptionsTest, FlagsColoursAndAnIndexOutsideTheEight) {
  TArcFlashFilterOptions options;
  options.SetFilterOn(3, true);
  options.SetFilterOn(7, true);
  options.SetColour(3, 255);
  EXPECT_EQ(options.CountOn(), 2);
  TArcFlashFilterOptions copy;
  copy.SetSI(false);
  copy.Assign(options);
  EXPECT_TRUE(copy.SI());
  EXPECT_EQ(copy.Colour(3), 255);
  EXPECT_EQ(copy.CountOn(), 2);
  options.SwitchAllOff();
  EXPECT_EQ(options.CountOn(), 0);
  EXPECT_EQ(ExceptionText([&] { options.FilterOn(8); }),
            "CheckIndex: Invalid index for ArcFlashFilterOptions.Filter array (8).");
  EXPECT_EQ(ExceptionText([&] { options.SetColour(-1, 0); }),
            "CheckIndex: Invalid index for ArcFlashFilterOptions.Filter array (-1).");
}
