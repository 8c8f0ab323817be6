#include "arcflash/ArcFlashHighlighting.h"

#include "arcflash/ArcFlashFilterOptions.h"
#include "components/FormStatePersist.h"
#include "components/foundation/ColourConversions.h"
#include "tests/support/ArcFlashFaultsFixture.h"

#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

// Metric texts as the table writes them, read as mm: metres times 1000, mm as they stand, and
// a text without a number before a blank as 0.
TEST(ArcFlashDistanceText, ReadAsMillimetres) {
  const std::pair<const char *, double> cases[] = {{"1.5 m", 1500}, {"455 mm", 455},      {"N/A", 0},
                                                   {"3.05 m", 3050}, {"* Fault Not Cleared *", 0}, {"", 0}};
  for (const auto &[text, mm] : cases)
    EXPECT_DOUBLE_EQ(ArcFlashDistanceTextMm(QString::fromUtf8(text)), mm) << text;
}

using ArcFlashCriteriaTest = ArcFlashFaultsTest;

// A fault not cleared has category "X", which exceeds every category threshold, 0 included,
// while the criterion is on; the later editions never exceed the category or the prohibited
// approach.
TEST_F(ArcFlashCriteriaTest, CategoryXAndTheOffThreshold) {
  TArcFlashFault &fault = AddFault("MV", 13.8, 153, 910, {true, 0.5, 15}, {false, 0.5, 12}, {false, 0.5, 10});
  ASSERT_EQ(fault.Category(), QLatin1Char('X'));
  TArcFlashFilterOptions options;
  options.SetHazardRiskCategory(0);
  options.SetDistanceMm(TArcFlashFilterOptions::crProhibitedBoundary, 0);
  EXPECT_TRUE(ArcFlashExceededCriteria(fault, options, 1)[3]);
  EXPECT_TRUE(ArcFlashExceededCriteria(fault, options, 1)[7]);
  EXPECT_FALSE(ArcFlashExceededCriteria(fault, options, 2)[3]);
  EXPECT_FALSE(ArcFlashExceededCriteria(fault, options, 3)[7]);
  options.SetHazardRiskCategory(int(ArcFlashCriterionOff));
  options.SetDistanceInches(TArcFlashFilterOptions::crProhibitedBoundary, ArcFlashCriterionOff);
  EXPECT_FALSE(ArcFlashExceededCriteria(fault, options, 1)[3]);
  EXPECT_FALSE(ArcFlashExceededCriteria(fault, options, 1)[7]) << "off in inches is off";
}

// The colours the user keeps, by name or value, and the shipped ones where none is kept.
TEST_F(ArcFlashCriteriaTest, ColoursComeFromTheUsersStateOrTheShippedOnes) {
  QWidget owner;
  TFormStatePersist state(&owner);
  QFile ini(state.INIFileName());
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[ArcFlashHighlightingColours]\nAF_Colour0=clRed\nAF_Colour1=$00112233\nAF_Colour2=not a colour\n");
  ini.close();
  TArcFlashFilterOptions options;
  RestoreArcFlashHighlightingColours(options);
  EXPECT_EQ(options.Colour(0), clRed);
  EXPECT_EQ(options.Colour(1), 0x112233);
  EXPECT_EQ(options.Colour(2), 0xFFBFFF) << "unreadable: the shipped colour";
  EXPECT_EQ(options.Colour(7), 0xB1D6B8) << "red B8, green D6, blue B1";
}
