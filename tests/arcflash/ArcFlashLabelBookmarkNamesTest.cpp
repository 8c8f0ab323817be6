#include "arcflash/ArcFlashLabelBookmarkNames.h"

#include <gtest/gtest.h>

// 23 common names, 2 prohibited-approach names, 7 result names, the category, the PPE
// description, 20 category distances and 3 headlines: 57 in the first edition, 34 later;
// the network's list adds 3.
TEST(ArcFlashLabelBookmarkNames, NamesByEdition) {
  struct Case {
    int edition;
    qsizetype base, main;
  } cases[] = {{1, 57, 60}, {2, 34, 37}, {3, 34, 37}, {0, 57, 60}};
  for (const Case &c : cases) {
    EXPECT_EQ(TArcFlashLabelBookmarkNames(c.edition).size(), c.base) << c.edition;
    EXPECT_EQ(TArcFlashLabelBookmarkNames_Main(c.edition).size(), c.main) << c.edition;
  }
  const TArcFlashLabelBookmarkNames first(1);
  EXPECT_EQ(first.indexOf("HRC0WorkingDistanceSimpleMetric"), first.indexOf("PPEClothingDescription") + 1);
  EXPECT_EQ(first.indexOf("HRC4WorkingDistanceDetailedImperial"), first.indexOf("Headline1") - 1);
  const TArcFlashLabelBookmarkNames later(2);
  for (const char *name : {"ProhibitedApproachBoundary", "HazardRiskCategory", "HRC2WorkingDistanceSimpleMetric"})
    EXPECT_FALSE(later.contains(name)) << name;
  EXPECT_EQ(later.last(), "Headline3");
}

TEST(ArcFlashLabelBookmarkNames, TheNetworkListBeginsWithItsOwnNames) {
  const QStringList expected = {"CompanyName", "ProductName",  "NetworkName",  "DataStateName", "StudyName",
                                "UserShortName", "UserFullName", "StudyRunDate", "LabelPrintDate"};
  EXPECT_EQ(TArcFlashLabelBookmarkNames_Main(2).mid(0, 9), expected);
}
