#include "harmonics/results/HarmonicResults.h"

#include "harmonics/core/Fundamental.h"
#include "office/foundation/DelimitedString.h"
#include "tests/support/HarmonicStudyFixture.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct TEntry {
  float Harmonic, Magnitude, Percent, Angle;
};

void ExpectSpectrum(const THarmonicResults &results, const std::vector<TEntry> &expected) {
  ASSERT_EQ(results.Count(), int(expected.size()));
  for (int i = 0; i < results.Count(); ++i) {
    SCOPED_TRACE(i);
    const THarmonicFrequency &e = results.GetItem(i);
    EXPECT_FLOAT_EQ(e.Harmonic, expected[size_t(i)].Harmonic);
    EXPECT_NEAR(e.Magnitude, expected[size_t(i)].Magnitude, 1e-3);
    EXPECT_NEAR(e.KiloMagnitude, expected[size_t(i)].Magnitude / 1000, 1e-6);
    EXPECT_NEAR(e.Percent, expected[size_t(i)].Percent, 1e-3);
    EXPECT_NEAR(e.Angle, expected[size_t(i)].Angle, 1e-4);
  }
}

} // namespace

// Percentages are the harmonic over the fundamental (20 A / 100 A = 20 %); the fundamental's
// angle takes the busbar's offset of 2 degrees.
TEST_F(HarmonicStudyTest, AShuntsSpectrumIsItsFundamentalAndTheStudysHarmonics) {
  THarmonicResults filter(1, 1, Study, 1, 9, 1, THarmonicResults::ShowMagnitude);
  EXPECT_EQ(filter.ElementName, "Filter F1");
  EXPECT_EQ(filter.Quantity, "I");
  EXPECT_EQ(filter.BusbarSeqNo, 1);
  EXPECT_TRUE(filter.FundamentalPresent);
  ExpectSpectrum(filter, {{1, 100, 100, 32}, {5, 20, 20, 0}, {7, 10, 10, 90}});
  EXPECT_DOUBLE_EQ(filter.FundamentalAngle(), 32);
  EXPECT_NEAR(filter.THD, 22.36, 1e-5);
  EXPECT_NEAR(filter.THDMagnitude, 22.36, 1e-4);
  EXPECT_NEAR(filter.THDKiloMagnitude, 0.02236, 1e-7);
  EXPECT_DOUBLE_EQ(filter.ReferenceAngle, -5 + 2);
  SetListSeparator(QLatin1Char(','));
  EXPECT_EQ(filter.GetTHDText().split(',').size(), 3);

  THarmonicResults bus(1, 1, Study, 1, 1, 1, THarmonicResults::ShowMagnitude);
  EXPECT_EQ(bus.Quantity, "V");
  ExpectSpectrum(bus, {{1, 11000, 100, -3}, {5, 330, 3, 40}, {7, 110, 1, 80}});
  EXPECT_NEAR(bus.THDMagnitude, 11000 * 0.03, 1e-3);
}

// A branch end reads its own pair of the block and its own load-flow columns.
TEST_F(HarmonicStudyTest, ABranchEndReadsItsOwnPairAndAPlainBranchIsRefused) {
  THarmonicResults end2(1, 1, Study, 1, 302, 1, THarmonicResults::ShowMagnitude);
  EXPECT_EQ(end2.ElementName, "Cable C1");
  EXPECT_EQ(end2.BusbarSeqNo, 2);
  ExpectSpectrum(end2, {{1, 200, 100, 10}, {5, 40, 20, 110}, {7, 20, 10, 130}});
  EXPECT_DOUBLE_EQ(end2.THD, 25);
  EXPECT_DOUBLE_EQ(end2.ReferenceAngle, -7);
  THarmonicResults end1(1, 1, Study, 1, 301, 1, THarmonicResults::ShowMagnitude);
  // End 1 stands on busbar 1, whose row offsets its fundamental by 2 degrees.
  ExpectSpectrum(end1, {{1, 250, 100, 14}, {5, 30, 12, 100}, {7, 15, 6, 120}});
  EXPECT_DOUBLE_EQ(end1.THD, 15);
  EXPECT_EQ(ExceptionText([] { THarmonicResults(1, 1, Study, 0, 3, 1, 0); }),
            "TFundamental.LocateElement: Invalid type code: 3");
}

TEST_F(HarmonicStudyTest, TheFundamentalAloneForSequence0AndNoneBelowHalfAMilliampere) {
  THarmonicResults loadFlow(1, 1, Study, 0, 9, 1, THarmonicResults::ShowMagnitude);
  ExpectSpectrum(loadFlow, {{1, 100, 100, 30}});
  EXPECT_DOUBLE_EQ(loadFlow.ReferenceAngle, -5);

  // 0.0004 A is 4e-7 kA.
  Element({{"TYPECODE", 9}, {"SEQNO", 2}, {"ELEMENT_NAME", "Idle"}, {"BUSBAR1", 1}});
  LoadFlow(9, 2, {{"REALVAL3", 4e-7}});
  Injection(9, 2, {{"EXTRADATA", Singles({2, 0, 1, 0})}});
  THarmonicResults idle(1, 1, Study, 1, 9, 2, THarmonicResults::ShowMagnitude);
  EXPECT_FALSE(idle.FundamentalPresent);
  ExpectSpectrum(idle, {{5, 2, 0, 0}, {7, 1, 0, 0}});
  EXPECT_EQ(idle.FundamentalMagnitude(), 0);
}

// A second load flow leaves the first one's row marked discarded in front of its own.
TEST_F(HarmonicStudyTest, AfterASecondLoadFlowTheNewFundamentalIsRead) {
  Element({{"TYPECODE", 9}, {"SEQNO", 3}, {"ELEMENT_NAME", "Again"}, {"BUSBAR1", 1}});
  LoadFlow(9, 3, {{"REALVAL3", 0.05}}, -1);
  LoadFlow(9, 3, {{"REALVAL3", 0.08}});
  TFundamental fundamental(1, 1);
  EXPECT_DOUBLE_EQ(fundamental.GetValue(9, 3), 80);
  EXPECT_DOUBLE_EQ(THarmonicResults(1, 1, Study, 0, 9, 3, 0).FundamentalMagnitude(), 80);
}

TEST_F(HarmonicStudyTest, DamagedOrMissingResultsAreRefused) {
  const struct {
    int SeqNo;
    TRowValues Injected;
    QString Message;
  } cases[] = {{4, {{"EXTRADATA", Singles({20, 0, 10})}}, "needs more bytes"},
               {5, {{"REALVAL1", 1.0}}, "TInjectionResult.Load: Results not defined."},
               {6, {}, "Unable to locate ER table record"}};
  for (const auto &c : cases) {
    Element({{"TYPECODE", 9}, {"SEQNO", c.SeqNo}, {"ELEMENT_NAME", "Damaged"}, {"BUSBAR1", 1}});
    LoadFlow(9, c.SeqNo, {{"REALVAL3", 0.1}});
    if (!c.Injected.empty())
      Injection(9, c.SeqNo, c.Injected);
    const int seqNo = c.SeqNo;
    const QString message = ExceptionText([seqNo] { THarmonicResults(1, 1, Study, 1, 9, seqNo, 0); });
    EXPECT_TRUE(message.contains(c.Message)) << message.toStdString();
  }
  TInjectionResult_ShnCon block(2);
  for (const int index : {0, 3})
    EXPECT_EQ(ExceptionText([&] { block.CheckIndex(index); }),
              QStringLiteral("TInjectionResult.CheckIndex: Invalid Index: %1").arg(index));
  TInjectionResult_Branch branch(2);
  EXPECT_EQ(ExceptionText([&] { branch.GetItem(1, 3); }), "TInjectionResult_Branch.GetItem: Invalid EndNum: 3");
}

TEST_F(HarmonicStudyTest, OrdersAreCheckedAgainstTheirBlock) {
  const struct {
    int Count;
    QByteArray Block;
    QString Message;
  } cases[] = {{3, Singles({5, 7}), "needs more bytes"},
               {2, Singles({5, -7}), "Negative harmonic numbers are not allowed"},
               {-1, Singles({5}), "needs more bytes"}};
  int seq = 2;
  for (const auto &c : cases) {
    AppendTableRow(TDatabase(Root()), WorkingTableName(TNetworkTableKind::SR, 1, 1),
                   {{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", Study}, {"STUDYSEQ", seq}, {"INTVAL1", c.Count},
                    {"EXTRADATA1", c.Block}});
    EXPECT_TRUE(ExceptionText([&] { THarmonicOrders(1, 1, Study, seq); }).contains(c.Message)) << c.Count;
    ++seq;
  }
  const THarmonicOrders orders(1, 1, Study, 1);
  EXPECT_EQ(orders.GetOrder(1), 7);
  EXPECT_EQ(ExceptionText([&] { orders.GetOrder(2); }), "Index is outside of array bounds");
  EXPECT_EQ(ExceptionText([] { THarmonicOrders(1, 1, Study, 9); }),
            "Unable to locate harmonic orders associated with this study");
}

TEST_F(HarmonicStudyTest, CollectionsRefuseTheirEleventhSpectrumAndFiftyFirstEntry) {
  THarmonicWaveformColl waveforms(1, 1, Study, 1);
  for (int i = 0; i < THarmonicWaveformColl::MaxSpectra; ++i)
    waveforms.Add(9, 1, 0);
  EXPECT_THROW(waveforms.Add(9, 1, 0), EqvBaseColl);
  EXPECT_EQ(waveforms.Count(), 10);
  THarmonicFrequencyColl spectrum;
  for (int h = 1; h <= 50; ++h)
    spectrum.AddEntry(float(h), 1, 0.001f, 1, 0);
  EXPECT_THROW(spectrum.AddEntry(51, 1, 0.001f, 1, 0), EqvBaseColl);
}

// A fundamental of 100 A and a 5th of 20 A (20 %) at 0 degrees peak together at a quarter
// cycle: sqrt(2) x (100 + 20) = 169.71 A; with the 5th at 180 degrees, sqrt(2) x 80.
TEST(HarmonicResults, TheWaveformIsTheSumOfItsHarmonics) {
  auto results = THarmonicResults::CreateFromSpectrum(HarmonicCurrentSourceCode, QStringLiteral("Source"));
  results->Spectrum().AddEntry(1, 100, 0.1f, 100, 0);
  THarmonicFrequency *fifth = results->Spectrum().AddEntry(5, 20, 0.02f, 20, 0);
  TWaveformSamples times{};
  times[1] = 0.25;
  times[2] = 1.0 / 12;
  const struct {
    quint8 Quantity;
    double Scale;
  } quantities[] = {{THarmonicResults::ShowMagnitude, 1}, {THarmonicResults::ShowKiloMagnitude, 0.001},
                    {THarmonicResults::ShowPercent, 1}};
  for (const auto &q : quantities) {
    results->DisplayQuantity = q.Quantity;
    const TWaveformSamples values = results->ComputeWaveform(times, 1);
    EXPECT_NEAR(values[0], 0, 1e-9);
    EXPECT_NEAR(values[1], std::numbers::sqrt2 * 120 * q.Scale, 1e-4 * q.Scale);
    // At 30 degrees: 100 sin 30 + 20 sin 150 = 60.
    EXPECT_NEAR(values[2], std::numbers::sqrt2 * 60 * q.Scale, 1e-4 * q.Scale);
  }
  results->DisplayQuantity = THarmonicResults::ShowMagnitude;
  fifth->Angle = 180;
  results->Spectrum().AbsoluteAngles();
  EXPECT_NEAR(results->ComputeWaveform(times, 1)[1], std::numbers::sqrt2 * 80, 1e-3);
  // Shifted by 10 degrees: 10 x 1 on the fundamental, 10 x 5 on the fifth.
  results->Spectrum().ShiftAngles(10);
  EXPECT_NEAR(results->GetItem(1).Radians, (180 + 50) * std::numbers::pi / 180, 1e-5);
  // A reference at exactly 0 degrees (the load flow's reference busbar) keeps the angles.
  results->Spectrum().ShiftAngles(0);
  EXPECT_NEAR(results->GetItem(1).Radians, std::numbers::pi, 1e-5);
}
