#include "companions/tabulon/Threshold.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Threshold, CompareByCondition) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    const char *Condition;
    double Threshold;
    double Value;
    bool Met;
  } const cases[] = {
      {"Greater Than", 1.05, 1.06, true},
      {"Greater Than", 1.05, 1.05, false},
      {"greater than", 1.05, 1.1, true},
      {"Less Than", 0.95, 0.94, true},
      {"Less Than", 0.95, 0.95, false},
      {"LESS THAN", 0.95, 0.5, true},
      {"Equal", 2.0, 2.0, true},
      {"Equal", 2.0, 2.0000001, false},
      {"Not Equal", 2.0, 2.0, false},
      {"Not equal", 2.0, 3.0, true},
      {"Not equal", 2.0, 2.0, false},
      {"Above", 0.0, 1.0, false},
      {"", 0.0, -1.0, false},
      // A missing value is not below or above any threshold, nor equal to it.
      {"Less Than", 0.95, nan, false},
      {"Greater Than", 0.95, nan, false},
      {"Equal", 0.95, nan, false},
      {"Not Equal", 0.95, nan, true},
  };
  for (const auto &c : cases) {
    const TThreshold threshold(QStringLiteral("Vpu"), QStringLiteral("Voltage"), QString::fromLatin1(c.Condition),
                               c.Threshold, clRed);
    EXPECT_EQ(threshold.Compare(c.Value), c.Met) << c.Condition << " " << c.Threshold << " against " << c.Value;
  }
}

TEST(Threshold, UpdateTakesItsArgumentsInItsOwnOrder) {
  TThreshold threshold(QStringLiteral("Vpu"), QStringLiteral("Voltage"), QStringLiteral("Less Than"), 0.95, clRed);
  threshold.Update(QStringLiteral("Loading"), QStringLiteral("Loading %"), clLime, 100, QStringLiteral("Greater Than"));
  EXPECT_EQ(threshold.Key(), "Loading");
  EXPECT_EQ(threshold.Description(), "Loading %");
  EXPECT_EQ(threshold.Color(), clLime);
  EXPECT_EQ(threshold.ThresValue(), 100);
  EXPECT_EQ(threshold.Condition(), "Greater Than");
  EXPECT_TRUE(threshold.Compare(100.5));
}

} // namespace
