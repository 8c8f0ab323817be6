// The G5/4 rules, each against values worked out by hand from their formulas.
#include "harmonics/studies/G54Assessment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(G54AssessmentTest, PCCVoltageAgainstStage) {
  struct Case {
    int Stage;
    float KV;
    int Message;
    bool Refused;
  };
  const Case cases[] = {
      {0, 0.415f, 0, false}, {0, 0.44f, 0, false}, {0, 0.36f, 0, false}, {0, 0.45f, 9, true}, {0, 11, 9, true},
      {1, 22, 0, false},     {1, 33, 12, true},    {1, 0.4f, 0, false},  {1, 0.3f, 12, true}, {2, 11, 15, false},
      {2, 0.44f, 13, true},  {2, 33, 0, false},    {2, 132, 0, false},
  };
  for (const Case &c : cases) {
    const TG54VoltageCheck check = CheckPCCVoltage(c.Stage, c.KV);
    EXPECT_EQ(check.Message, c.Message) << "stage index " << c.Stage << " at " << c.KV << " kV";
    EXPECT_EQ(check.Refused, c.Refused) << "stage index " << c.Stage << " at " << c.KV << " kV";
  }
  EXPECT_EQ(CheckPCCVoltage(0, 0.45f).Values, (QStringList{"0.45", "400", "10"}));
  EXPECT_EQ(CheckPCCVoltage(2, 11).Values, (QStringList{"11", "33"}));
}

TEST(G54AssessmentTest, LimitTablesByVoltage) {
  struct Case {
    float KV;
    int Stage2;
    int Stage3Pcc;
    int Stage3Busbar;
    bool Stage1Limits;
  };
  const Case cases[] = {
      {0.4f, 2, 0, 2, true}, {6.6f, 3, 3, 3, true}, {11, 3, 3, 3, true},  {20, 3, 3, 3, true},
      {22, 4, 4, 4, false},  {33, 4, 4, 4, false},  {132, 4, 4, 4, false}, {145, 0, 0, 0, false},
      {3.3f, 0, 0, 0, false}, {275, 0, 5, 5, false}, {400, 0, 5, 5, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Stage2VoltageTable(c.KV), c.Stage2) << c.KV << " kV";
    EXPECT_EQ(Stage3VoltageTable(c.KV, false), c.Stage3Pcc) << c.KV << " kV";
    EXPECT_EQ(Stage3VoltageTable(c.KV, true), c.Stage3Busbar) << c.KV << " kV";
    EXPECT_EQ(Stage1LimitsApply(c.KV), c.Stage1Limits) << c.KV << " kV";
  }
  EXPECT_EQ(LimitColumn(12, 22), 2);
  EXPECT_EQ(LimitColumn(12, 20), 1);
  EXPECT_EQ(LimitColumn(7, 22), 1);
}

TEST(G54AssessmentTest, DefaultFaultLevels) {
  EXPECT_FLOAT_EQ(DefaultFaultLevel(1, 0.415f), 10);
  EXPECT_FLOAT_EQ(DefaultFaultLevel(2, 6.6f), 60);
  EXPECT_FLOAT_EQ(DefaultFaultLevel(2, 11), 100);
  EXPECT_FLOAT_EQ(DefaultFaultLevel(2, 20), 182);
  EXPECT_FLOAT_EQ(DefaultFaultLevel(2, 22), 200);
  EXPECT_FLOAT_EQ(DefaultFaultLevel(2, 3.3f), 0);
}

TEST(G54AssessmentTest, MultiplierByVoltageAndOrder) {
  EXPECT_DOUBLE_EQ(DistortionMultiplier(0.4f, 7), 1.0);
  EXPECT_DOUBLE_EQ(DistortionMultiplier(0.4f, 8), 0.5);
  EXPECT_DOUBLE_EQ(DistortionMultiplier(11, 8), 2.0);
  EXPECT_DOUBLE_EQ(DistortionMultiplier(11, 9), 1.0);
  EXPECT_DOUBLE_EQ(DistortionMultiplier(22, 5), 2.0);
  EXPECT_DOUBLE_EQ(DistortionMultiplier(3.3f, 5), 0.0);
  EXPECT_DOUBLE_EQ(DistortionMultiplier(33, 5), 0.0);
}

// sqrt(3) x 2 A x k 2 x 7 x 11000 V x 100 / 150 MVA = 0.3556 %.
TEST(G54AssessmentTest, CalculatedDistortionOfSeventhAt11kV) {
  const auto c = CalculatedDistortion(2, DistortionMultiplier(11, 7), 7, 11, 150);
  ASSERT_TRUE(c.has_value());
  EXPECT_NEAR(*c, 0.3556, 0.00005);
  EXPECT_DOUBLE_EQ(*CalculatedDistortion(2, DistortionMultiplier(3.3f, 7), 7, 3.3f, 150), 0.0);
  EXPECT_FALSE(CalculatedDistortion(2, 2, 7, 11, 0).has_value());
  EXPECT_FALSE(CalculatedDistortion(2, 2, 7, 11, -5).has_value());
}

TEST(G54AssessmentTest, Stage2Summation) {
  EXPECT_TRUE(Stage2SumsArithmetically(5, -1));
  EXPECT_TRUE(Stage2SumsArithmetically(2, -1));
  EXPECT_TRUE(Stage2SumsArithmetically(9, -1));
  EXPECT_TRUE(Stage2SumsArithmetically(15, -1));
  EXPECT_FALSE(Stage2SumsArithmetically(6, -1));
  EXPECT_FALSE(Stage2SumsArithmetically(7, -1));
  EXPECT_TRUE(Stage2SumsArithmetically(7, 7));
  EXPECT_DOUBLE_EQ(CombinedDistortion(0.3, 0.4, true), 0.7);
  EXPECT_DOUBLE_EQ(CombinedDistortion(0.3, 0.4, false), 0.5);
}

// 0.8 % at order 5 and 1.1 % at order 11 (its largest phase): order 11 is the largest measured,
// so it adds arithmetically and order 13 by root of squares.
TEST(G54AssessmentTest, Stage2LargestMeasuredOrderAddsArithmetically) {
  TG54PhaseArray measured = NewG54PhaseArray();
  measured[5].L = {0.8f, 0.5f, 0.7f};
  measured[11].L = {0.2f, 1.1f, 0.3f};
  measured[13].L = {0.3f, 0.3f, 0.3f};
  EXPECT_EQ(FindMaxMeasuredOrder(measured), 11);
  TG54OrderValues currents{};
  currents[11] = 2;
  currents[13] = 2;
  const auto d = Stage2Distortion(currents, measured, 11, 150);
  ASSERT_TRUE(d.has_value());
  // k = 1 above order 8.
  const double c11 = std::sqrt(3.0) * 2 * 1 * 11 * 11000 * 100 / 150e6;
  const double c13 = std::sqrt(3.0) * 2 * 1 * 13 * 11000 * 100 / 150e6;
  EXPECT_NEAR(d->Calculated[11].L[0], c11, 1e-6);
  EXPECT_NEAR(d->Total[11].L[1], 1.1 + c11, 1e-6);
  EXPECT_NEAR(d->Total[13].L[0], std::sqrt(0.09 + c13 * c13), 1e-6);
  EXPECT_NEAR(d->Total[5].L[0], 0.8, 1e-6) << "no current at order 5: the measured value alone";
  double sum = 0;
  for (int h = 2; h <= 50; ++h)
    sum += double(d->Total[size_t(h)].L[0]) * d->Total[size_t(h)].L[0];
  EXPECT_NEAR(d->Total[1].L[0], std::sqrt(sum), 1e-5);
  EXPECT_FALSE(Stage2Distortion(currents, measured, 11, 0).has_value());
}

TEST(G54AssessmentTest, LargestOrdersTieAndNone) {
  TG54PhaseArray measured = NewG54PhaseArray();
  EXPECT_EQ(FindMaxMeasuredOrder(measured), -1);
  measured[1].L = {9, 9, 9}; // the THD takes no part
  measured[7].L = {0, 1, 0};
  measured[5].L = {1, 0, 0};
  EXPECT_EQ(FindMaxMeasuredOrder(measured), 5) << "the first order wins a tie";
  TG54PhaseArray calculated = NewG54PhaseArray();
  calculated[7].L = {0.5f, 0.5f, 0.5f};
  EXPECT_EQ(FindDominantOrder(measured, calculated), 7);
}

// The dominant order adds arithmetically, every other by root of squares; the THD row is the
// root of the sum of squares of the totals.
TEST(G54AssessmentTest, Stage3TotalAtBusbar) {
  TG54PhaseArray measured = NewG54PhaseArray();
  TG54PhaseArray calculated = NewG54PhaseArray();
  measured[5].L = {0.6f, 0.6f, 0.6f};
  calculated[5].L = {0.8f, 0.8f, 0.8f};
  measured[7].L = {0.3f, 0.3f, 0.3f};
  calculated[7].L = {0.4f, 0.4f, 0.4f};
  const TG54PhaseArray total = Stage3Total(measured, calculated);
  EXPECT_NEAR(total[5].L[2], 1.4, 1e-6);
  EXPECT_NEAR(total[7].L[2], 0.5, 1e-6);
  EXPECT_NEAR(total[1].L[0], std::sqrt(1.4 * 1.4 + 0.5 * 0.5), 1e-6);
  EXPECT_FLOAT_EQ(total[1].Order, 1);
}

TEST(G54AssessmentTest, OrderRecords) {
  EXPECT_FALSE(G54OrderRecord(0.4).has_value());
  EXPECT_FALSE(G54OrderRecord(1.3).has_value()) << "record 1 is the THD's";
  EXPECT_FALSE(G54OrderRecord(50.6).has_value());
  EXPECT_EQ(G54OrderRecord(1.6), 2);
  EXPECT_EQ(G54OrderRecord(4.9), 5);
  EXPECT_EQ(G54OrderRecord(50.4), 50);
}

TEST(G54AssessmentTest, CurrentFlags) {
  struct Case {
    const char *What;
    int Flag;
    double Current;
    std::optional<double> Revised;
    bool Forced;
    int Expected;
  };
  // Limit 10 A throughout.
  const Case cases[] = {
      {"three columns, exceeded", 0, 11, std::nullopt, false, g54Exceeded},
      {"three columns, within keeps the flag", 2, 9, std::nullopt, false, 2},
      {"8 MVA of 10: revised 8 A, 9 A red", 0, 9, 8.0, true, g54Exceeded},
      {"forced, within the revised", 0, 7, 8.0, true, g54Within},
      {"12 MVA of 10 ticked: 11 A bold", 0, 11, 12.0, false, g54RevisedOnly},
      {"ticked, above both", 0, 13, 12.0, false, g54Exceeded},
      {"ticked, within both", 1, 9, 12.0, false, g54Within},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AssessCurrentFlag(c.Flag, c.Current, 10, c.Revised, c.Forced), c.Expected) << c.What;
  EXPECT_DOUBLE_EQ(RevisedLimit(10, 8, 10), 8);
  EXPECT_DOUBLE_EQ(RevisedLimit(10, 12, 10), 12);
  EXPECT_TRUE(ScalingForced(8, 10));
  EXPECT_FALSE(ScalingForced(12, 10));
  EXPECT_FALSE(ScalingForced(0, 10)) << "an unknown fault level scales nothing";
}

TEST(G54AssessmentTest, OrdinalSuffixes) {
  struct Case {
    int N;
    const char *Suffix;
  };
  const Case cases[] = {{1, "st"},   {21, "st"},  {101, "st"}, {2, "nd"},   {22, "nd"},  {102, "nd"},
                        {3, "rd"},   {23, "rd"},  {103, "rd"}, {4, "th"},   {11, "th"},  {12, "th"},
                        {13, "th"},  {111, "th"}, {112, "th"}, {113, "th"}, {50, "th"}};
  for (const Case &c : cases)
    EXPECT_EQ(OrdinalSuffix(c.N), QLatin1String(c.Suffix)) << c.N;
  EXPECT_EQ(InsertOrdinalSuffix("Harmonic 5 (3 of 12)"), "Harmonic 5th (3 of 12)");
  EXPECT_EQ(InsertOrdinalSuffix("Harmonic 23 (9 of 12)"), "Harmonic 23rd (9 of 12)");
  EXPECT_EQ(InsertOrdinalSuffix("Harmonic 2.5 (1 of 2)"), "Harmonic 2.5 (1 of 2)");
  EXPECT_EQ(InsertOrdinalSuffix("no brackets"), "no brackets");
}

// 62 lines and one more start a new page: five empty lines and the header, before the next
// line; a page of 63 lines needs no padding.
TEST(G54AssessmentTest, ListingPages) {
  TG54Listing listing([](int page) { return QStringList{QStringLiteral("Page %1").arg(page)}; });
  for (int i = 0; i < 62; ++i)
    EXPECT_FALSE(listing.Add(QStringLiteral("line")));
  EXPECT_EQ(listing.PadPage(), 1) << "62 lines pad to one page";
  TG54Listing full([](int page) { return QStringList{QStringLiteral("Page %1").arg(page)}; });
  for (int i = 0; i < 62; ++i)
    full.Add(QStringLiteral("line"));
  EXPECT_TRUE(full.Add(QStringLiteral("line 63")));
  ASSERT_EQ(full.Lines().size(), 63 + 6);
  EXPECT_EQ(full.Lines().mid(63, 5), QStringList(5, QString()));
  EXPECT_EQ(full.Lines().at(68), "Page 1");
  // A header of 58 lines after the five empty ones fills a page exactly.
  TG54Listing exact([](int) { return QStringList(58, QStringLiteral("header")); });
  exact.AddPageHeader();
  ASSERT_EQ(exact.Lines().size(), 63);
  EXPECT_EQ(exact.PadPage(), 1);
  EXPECT_EQ(exact.Lines().size(), 63);
}

} // namespace
