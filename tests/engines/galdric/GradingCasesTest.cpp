// The protection engine's operating times on the grading cases of tests/data/protection, through
// the benchmark's case reader, each curve family against its published operating-time table,
// and the arc-flash cases' currents of tests/data/arcflash against their hand-worked values.

#include "bench/galdric/GaldricCase.h"
#include "engines/galdric/ArcingCurrent.h"
#include "engines/galdric/DeviceStages.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace galdric;

namespace {

std::string DataFile(const std::string &name) {
  return (std::filesystem::path(sourcepaths::ProtectionData()) / name).string();
}

std::vector<std::vector<std::string>> CsvRows(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, ','))
      cells.push_back(cell);
    if (!line.empty() && line.back() == ',')
      cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

void ExpectCell(const std::string &expected, const std::string &actual, const std::string &where) {
  if (expected.empty()) {
    EXPECT_TRUE(actual.empty()) << where << ": " << actual << " where none is expected";
    return;
  }
  ASSERT_FALSE(actual.empty()) << where << ": empty, expected " << expected;
  const double e = std::stod(expected), a = std::stod(actual);
  EXPECT_NEAR(a, e, 1e-4 * std::fabs(e) + 1e-6) << where;
}

class GradingCases : public ::testing::TestWithParam<const char *> {};

TEST_P(GradingCases, RowsAgreeWithTheHandWorkedGrading) {
  const std::string name = GetParam();
  const std::vector<std::vector<std::string>> expected = CsvRows(DataFile(name + ".expected.csv"));
  ASSERT_FALSE(expected.empty()) << "no expected row read";
  std::stringstream csv(bench::GradingCsv(bench::RunGradingFile(DataFile(name + ".json"))));
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header, "fault,device,element,current_a,multiple,time_s,operated,clear_s,margin_s");
  size_t row = 0;
  std::string line;
  while (std::getline(csv, line)) {
    ASSERT_LT(row, expected.size()) << "more rows than expected: " << line;
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, ','))
      cells.push_back(cell);
    if (line.back() == ',')
      cells.emplace_back();
    const std::vector<std::string> &want = expected[row];
    ASSERT_EQ(cells.size(), 9u) << line;
    ASSERT_EQ(want.size(), 9u) << "expected row " << row + 1;
    const std::string where = name + " " + want[0] + " " + want[1] + " " + want[2];
    EXPECT_EQ(cells[0], want[0]);
    EXPECT_EQ(cells[1], want[1]);
    EXPECT_EQ(cells[2], want[2]);
    EXPECT_EQ(cells[6], want[6]) << where << " operated";
    for (size_t c : {3u, 4u, 5u, 7u, 8u})
      ExpectCell(want[c], cells[c], where + " column " + std::to_string(c + 1));
    ++row;
  }
  EXPECT_EQ(row, expected.size());
}

INSTANTIATE_TEST_SUITE_P(ProtectionData, GradingCases,
                         ::testing::Values("radial3", "two_stage", "fuse_earth", "ieee_pair"));

TEST(GradingCaseReader, RefusesUnknownNamesAndMissingValuesNamingTheDevice) {
  const struct {
    const char *json, *names;
  } cases[] = {
      {R"({"devices":[{"id":"X1","kind":"recloser","bus":"S","feeds":"B1"}],"faults":[]})", "X1"},
      {R"({"devices":[{"id":"X2","kind":"relay","bus":"S","feeds":"B1","ct_a":100,"breaker_ms":50,
           "phase":{"curve":"IEC-XX","ps":1,"tm":0.1}}],"faults":[{"id":"F","bus":"B1","type":"3ph","i_ka":1}]})", "X2"},
      {R"({"devices":[{"id":"X3","kind":"relay","bus":"S","feeds":"B1","breaker_ms":50,
           "phase":{"curve":"IEC-SI","ps":1,"tm":0.1}}],"faults":[{"id":"F","bus":"B1","type":"3ph","i_ka":1}]})", "X3"},
      {R"({"devices":[{"id":"X4","kind":"fuse","bus":"S","feeds":"B1","rating_a":10}],
           "faults":[{"id":"F","bus":"B1","type":"3ph","i_ka":1}]})", "X4"},
      {R"({"devices":[{"id":"X5","kind":"fuse","bus":"S","feeds":"B1","rating_a":10,"points":[[30,1]]}],
           "faults":[{"id":"F9","bus":"B1","type":"2ph","i_ka":1}]})", "F9"},
  };
  for (const auto &c : cases) {
    try {
      bench::GradingCase(c.json).run();
      ADD_FAILURE() << c.names << " was taken";
    } catch (const std::runtime_error &e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
}

// The curve families at time multiplier 1, by their law and, for the IEEE laws, by the relay
// equation an equation relay carries them in.
TEST(CurveFamilies, AgreeWithPublishedOperatingTimeTables) {
  const std::map<std::string, TInverseLaw> laws = {
      {"IEC-SI", IecStandardInverseLaw},      {"IEC-VI", IecVeryInverseLaw},        {"IEC-EI", IecExtremelyInverseLaw},
      {"IEC-LTI", IecLongTimeInverseLaw},     {"IEEE-MI", IeeeModeratelyInverseLaw}, {"IEEE-VI", IeeeVeryInverseLaw},
      {"IEEE-EI", IeeeExtremelyInverseLaw}};
  const std::vector<std::vector<std::string>> rows = CsvRows(DataFile("curve_tables.csv"));
  ASSERT_GE(rows.size(), 20u) << "the table was not read";
  for (const std::vector<std::string> &row : rows) {
    const TInverseLaw &law = laws.at(row[0]);
    const double m = std::stod(row[1]), published = std::stod(row[2]);
    StageCurve curve;
    curve.Law = StageLaw::Inverse;
    curve.Inverse = law;
    curve.PickupA = 100;
    curve.TimeMultiplier = 1;
    const double tolerance = 0.0006 + 1e-4 * published;
    EXPECT_NEAR(curve.TimeAt(100 * m), published, tolerance) << row[0] << " at " << m;
    auto equation = std::make_shared<TCurveEquation>();
    char text[81];
    std::snprintf(text, sizeof text, "TS*(%g/(M^%g-1)+%g)", law.K, law.Alpha, law.B);
    equation->SetText(text);
    curve.Law = StageLaw::Equation;
    curve.Equation = equation;
    EXPECT_NEAR(curve.TimeAt(100 * m), published, tolerance) << row[0] << " as the equation " << text;
  }
}

TEST(CurveFamilies, RunFromTheirMinimumMultipleAndAreFlatAboveTheirMaximum) {
  StageCurve curve;
  curve.Inverse = IecStandardInverseLaw;
  curve.PickupA = 100;
  curve.TimeMultiplier = 0.5;
  EXPECT_EQ(curve.TimeAt(100.5), NoOperationTime);
  EXPECT_LT(curve.TimeAt(101), NoOperationTime);
  EXPECT_DOUBLE_EQ(curve.TimeAt(5000), curve.TimeAt(2000));
  StageCurve dt;
  dt.Law = StageLaw::DefiniteTime;
  dt.PickupA = 600;
  dt.TimeMultiplier = 0.4;
  EXPECT_EQ(dt.TimeAt(599), NoOperationTime);
  EXPECT_DOUBLE_EQ(dt.TimeAt(600), 0.4);
}

TEST(ArcFlashCases, CurrentsFollowTheEquationsByVoltageWithTheirCapAndMissingGaps) {
  const auto rows = CsvRows((std::filesystem::path(sourcepaths::ProtectionData()) / ".." / "arcflash" /
                             "arcing_currents.csv")
                                .string());
  ASSERT_GE(rows.size(), 10u) << "the hand-worked rows were read";
  for (const auto &row : rows) {
    ASSERT_EQ(row.size(), 7u) << row[0];
    const double expected = std::stod(row[6]);
    EXPECT_NEAR(ArcFlashCaseCurrent(std::stoi(row[5]), std::stod(row[1]), std::stod(row[2]), std::stod(row[3]),
                                    std::stod(row[4])),
                expected, 1e-4 * expected)
        << row[0];
  }
}

} // namespace
