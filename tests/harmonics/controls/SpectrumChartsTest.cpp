// The spectrum bar charts on hand-made spectra: an 11 kV busbar with a 5th of 220 V (2 %) at
// -30 degrees and a 7th of 110 V (1 %) at 45 degrees, so THD = sqrt(2^2 + 1^2) = 2.2361 %;
// and a harmonic current source without a fundamental.
#include "harmonics/controls/SpectrumCharts.h"

#include "components/pictures/qvDialogs.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "tests/support/SourcePaths.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

std::unique_ptr<THarmonicResults> Busbar() {
  auto r = THarmonicResults::CreateFromSpectrum(1, QStringLiteral("PRIMARY"));
  r->ElementTypeName = QStringLiteral("Busbar");
  r->FundamentalPresent = true;
  r->Spectrum().AddEntry(1, 11000, 11, 100, 0);
  r->Spectrum().AddEntry(5, 220, 0.22f, 2, -30);
  r->Spectrum().AddEntry(7, 110, 0.11f, 1, 45);
  r->THD = std::sqrt(5.0);
  r->THDMagnitude = 11000 * r->THD / 100;
  r->THDKiloMagnitude = 11 * r->THD / 100;
  return r;
}

// A 5th of 12 A and a 7th of 8 A, both in phase, with no fundamental.
std::unique_ptr<THarmonicResults> Source() {
  auto r = THarmonicResults::CreateFromSpectrum(HarmonicCurrentSourceCode, QStringLiteral("VSD"));
  r->ElementTypeName = QStringLiteral("Harmonic Current Source");
  r->Spectrum().AddEntry(5, 12, 0.012f, 0, 0);
  r->Spectrum().AddEntry(7, 8, 0.008f, 0, 0);
  return r;
}

// The bars as (x, value shown).
std::vector<std::pair<double, double>> Shown(const TKavroSpectrumChart &chart) {
  std::vector<std::pair<double, double>> bars;
  for (int i = 0; i < chart.Bars().Count(); ++i)
    bars.emplace_back(chart.Bars().XValue(i), chart.Bars().YValue(i) * chart.Factor());
  return bars;
}

void ExpectBars(const TKavroSpectrumChart &chart, const std::vector<std::pair<double, double>> &expected) {
  const auto bars = Shown(chart);
  ASSERT_EQ(bars.size(), expected.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].first, expected[i].first) << i;
    EXPECT_NEAR(bars[i].second, expected[i].second, 1e-4 * std::max(1.0, std::abs(expected[i].second))) << i;
  }
}

} // namespace

TEST(SpectrumCharts, MagnitudesLeaveTheFundamentalOutAndChangeUnitButNotFactor) {
  QWidget owner;
  const auto results = Busbar();
  TMagnitudeSpectrumChart chart(&owner, false, QStringLiteral("Voltage (% of fundamental)"),
                                QStringLiteral("Harmonic Number"), QStringLiteral("Magnitude Spectrum"), *results);
  // The largest kV magnitude after the fundamental.
  EXPECT_NEAR(chart.Factor(), 0.22, 1e-6);
  EXPECT_EQ(chart.Unit(), TMagnitudeSpectrumChart::PercentUnit);
  EXPECT_TRUE(chart.UnitItem(TMagnitudeSpectrumChart::PercentUnit)->isEnabled());
  ExpectBars(chart, {{5, 2}, {7, 1}});
  // The axis reaches the largest bar rounded up to one figure, in eight steps.
  EXPECT_NEAR(chart.LeftAxis().Maximum() * chart.Factor(), 2, 1e-9);
  EXPECT_NEAR(chart.LeftAxis().Increment() * chart.Factor(), 0.25, 1e-9);

  chart.UnitsKiloClick();
  EXPECT_EQ(chart.LeftAxis().Title, "Voltage (kV)");
  ExpectBars(chart, {{5, 0.22}, {7, 0.11}});
  EXPECT_NEAR(chart.Factor(), 0.22, 1e-6);
  chart.UnitsBaseClick();
  EXPECT_EQ(chart.LeftAxis().Title, "Voltage (V)");
  EXPECT_EQ(chart.UnitItem(TMagnitudeSpectrumChart::BaseUnit)->text(), "Voltage in V");

  chart.IncludeFundamentalClick();
  ExpectBars(chart, {{1, 11000}, {5, 220}, {7, 110}});
  EXPECT_NEAR(chart.LeftAxis().Maximum() * chart.Factor(), 20000, 1e-6);
  chart.IncludeFundamentalClick();
  ExpectBars(chart, {{5, 220}, {7, 110}});
}

TEST(SpectrumCharts, TheDistortionBarStandsAtZeroLabelledAndExportedAsTHD) {
  QWidget owner;
  const auto results = Busbar();
  TMagnitudeSpectrumChart chart(&owner, false, QStringLiteral("Voltage (% of fundamental)"),
                                QStringLiteral("Harmonic Number"), QStringLiteral("Magnitude Spectrum"), *results);
  EXPECT_EQ(chart.BottomAxis().Minimum(), 0);
  chart.IncludeTHDClick();
  EXPECT_TRUE(chart.IncludeTHD());
  EXPECT_EQ(chart.BottomAxis().Minimum(), -1);
  ExpectBars(chart, {{0, std::sqrt(5.0)}, {5, 2}, {7, 1}});
  // Its hint and its bottom label name it.
  chart.resize(600, 400);
  (void)chart.ToImage(QSize(600, 400));
  const QRect bar = chart.Bars().BarRect(0);
  TLineSeries *hit = nullptr;
  int index = -1;
  ASSERT_TRUE(chart.PointAt(bar.center(), hit, index));
  EXPECT_EQ(index, 0);
  QMouseEvent move(QEvent::MouseMove, QPointF(bar.center()), QPointF(bar.center()), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&chart, &move);
  EXPECT_EQ(chart.LastHint(), "Harmonic Number: THD\nVoltage (% of fundamental): 2.2361");
  QString label = QStringLiteral("0");
  chart.OnGetAxisLabel(chart.BottomAxis(), label);
  EXPECT_EQ(label, "THD");
  // A label of next to nothing reads 0.
  label = QStringLiteral("0.000000001");
  chart.OnGetAxisLabel(chart.LeftAxis(), label);
  EXPECT_EQ(label, "0");
  const QStringList lines = chart.ChartDataLines();
  ASSERT_EQ(lines.size(), 4);
  // Fields holding a blank are quoted.
  EXPECT_EQ(lines[0], "\"! Harmonic Number\",\"Voltage (% of fundamental)\",");
  EXPECT_TRUE(lines[1].startsWith("\"! THD\",2.2360679")) << lines[1].toStdString();
  EXPECT_EQ(lines[2], "5,2");
  EXPECT_EQ(lines[3], "7,1");
  // THD in percent, volts and kilovolts.
  EXPECT_TRUE(chart.THDText().startsWith("2.2360679")) << chart.THDText().toStdString();
  chart.IncludeTHDClick();
  EXPECT_EQ(chart.BottomAxis().Minimum(), 0);
  ExpectBars(chart, {{5, 2}, {7, 1}});
  QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
  chart.IncludeTHDClick();
  chart.ToImage(QSize(600, 400)).save(QString::fromLatin1(sourcepaths::RenderDir()) + "/spectrum_magnitude.png");
}

TEST(SpectrumCharts, WithoutAFundamentalEveryEntryIsDrawnInKiloamperes) {
  QWidget owner;
  const auto results = Source();
  TMagnitudeSpectrumChart chart(&owner, true, QStringLiteral("Current (% of fundamental)"),
                                QStringLiteral("Harmonic Number"), QStringLiteral("Magnitude Spectrum"), *results);
  EXPECT_EQ(chart.Unit(), TMagnitudeSpectrumChart::KiloUnit);
  EXPECT_FALSE(chart.UnitItem(TMagnitudeSpectrumChart::PercentUnit)->isEnabled());
  EXPECT_EQ(chart.LeftAxis().Title, "Current (kA)");
  EXPECT_TRUE(chart.IncludeTHDItem()->isChecked());
  ExpectBars(chart, {{0, 0}, {5, 0.012}, {7, 0.008}});
  // Including the fundamental changes nothing shown.
  chart.IncludeFundamentalClick();
  ExpectBars(chart, {{0, 0}, {5, 0.012}, {7, 0.008}});

  TPhaseSpectrumChart phase(&owner, QStringLiteral("Phase (degrees)"), QStringLiteral("Harmonic Number"),
                            QStringLiteral("Phase Spectrum"), *results);
  // All angles 0: the factor stands in for them, and the labels still read the true values.
  EXPECT_EQ(phase.Factor(), 0.0001);
  ExpectBars(phase, {{5, 0}, {7, 0}});
  EXPECT_NEAR(phase.LeftAxis().Maximum() * phase.Factor(), 1, 1e-9);
  QString label = QString::number(0.5 * phase.LeftAxis().Maximum());
  phase.OnGetAxisLabel(phase.LeftAxis(), label);
  EXPECT_EQ(label, "0.5");
}

TEST(SpectrumCharts, PhasesRunFromTheirSmallestToTheirLargestRoundedToOneFigure) {
  QWidget owner;
  const auto results = Busbar();
  TPhaseSpectrumChart chart(&owner, QStringLiteral("Phase (degrees)"), QStringLiteral("Harmonic Number"),
                            QStringLiteral("Phase Spectrum"), *results);
  EXPECT_EQ(chart.Factor(), 45);
  ExpectBars(chart, {{5, -30}, {7, 45}});
  EXPECT_NEAR(chart.LeftAxis().Minimum() * chart.Factor(), -30, 1e-9);
  EXPECT_NEAR(chart.LeftAxis().Maximum() * chart.Factor(), 50, 1e-9);
  EXPECT_NEAR(chart.LeftAxis().Increment() * chart.Factor(), 10, 1e-9);
  chart.IncludeFundamentalClick();
  ExpectBars(chart, {{1, 0}, {5, -30}, {7, 45}});
  QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
  chart.ToImage(QSize(600, 400)).save(QString::fromLatin1(sourcepaths::RenderDir()) + "/spectrum_phase.png");
}
