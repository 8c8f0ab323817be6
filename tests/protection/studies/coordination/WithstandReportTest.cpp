// The cable withstand report's items: the survey's worst result over its faults with the fault
// that gave it, and the protection study's status over three phases.

#include "protection/studies/coordination/WithstandReport.h"

#include "engines/galdric/GaldricRecords.h"
#include "protection/models/core/CableWithstand.h"
#include "protection/models/core/WithstandCurve.h"

#include <gtest/gtest.h>

namespace {

galdric::TCableResultRec CableResult(std::array<float, 3> used, std::array<int32_t, 3> status) {
  galdric::TCableResultRec r{};
  for (int p = 0; p < 3; ++p) {
    r.WithstandUsed[p] = used[size_t(p)];
    r.WithstandStatus[p] = status[size_t(p)];
  }
  return r;
}

} // namespace

TEST(WithstandReportTest, TheSurveyKeepsTheWorstAndNamesTheLastFaultThatRaisedIt) {
  struct TCase {
    const char *Name;
    std::vector<galdric::TCableResultRec> Faults;
    float Percentage;
    int Status;
    int FaultIndex;
  };
  const TCase cases[] = {
      {"no fault reaches the cable", {}, 0, 0, -1},
      {"the larger percentage wins", {CableResult({10, 40, 5}, {2, 2, 2}), CableResult({20, 0, 0}, {2, 2, 2})}, 40, 2, 0},
      {"a worse status from a later fault names that fault",
       {CableResult({60, 0, 0}, {2, 2, 2}), CableResult({30, 0, 0}, {2, 5, 2})}, 60, 5, 1},
      {"uncleared", {CableResult({10, 0, 0}, {2, 2, 2}), CableResult({10000, 10000, 10000}, {6, 6, 6})}, 10000, 6, 1},
  };
  for (const TCase &c : cases) {
    TWithstandCurve_Cable curve;
    TWithstandReportItem_ProtAnalyser item(curve);
    for (size_t i = 0; i < c.Faults.size(); ++i)
      item.UpdateFromCableResult(c.Faults[i], int(i));
    EXPECT_FLOAT_EQ(item.GetPercentage(), c.Percentage) << c.Name;
    EXPECT_EQ(item.GetStatus(), c.Status) << c.Name;
    EXPECT_EQ(item.GetFaultIndex(), c.FaultIndex) << c.Name;
  }
  EXPECT_EQ(WithstandPercentText(10000), QStringLiteral("Uncleared"));
}

TEST(WithstandReportTest, TheStudysStatusIsTheSmallestOfItsPhases) {
  TWithstandCurve_Cable curve;
  curve.Status = {2, 5, 5};
  curve.WithstandUsed = {10, 80, 35};
  TWithstandReportItem_ProtStudy item(curve);
  EXPECT_EQ(item.GetStatus(), 2);
  EXPECT_EQ(WithstandStatusName(item.GetStatus()), QStringLiteral(" Green "));
  EXPECT_FLOAT_EQ(item.GetPercentage(), 80);
  // With the flag bit a status compares as the unsigned byte it is.
  curve.Status = {0x82, 5, 5};
  EXPECT_EQ(item.GetStatus(), 5);
}
