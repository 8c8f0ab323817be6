#include "tests/support/SourcePaths.h"
#include "harmonics/controls/HarmonicChart.h"

#include "components/pictures/qvDialogs.h"
#include "foundation/ProgramSettings.h"
#include "foundation/WindowsInfo.h"
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"
#include "tests/support/HarmonicStudyFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

std::unique_ptr<THarmonicChart> Chart(QWidget &owner, int cycles, float frequency, bool ms) {
  return std::make_unique<THarmonicChart>(&owner, 1, 1, stHarmonicInjection, 1, QStringLiteral("Waveforms"),
                                          QStringLiteral("Time (s)"), QStringLiteral("Current (A)"), cycles, frequency,
                                          ms, false);
}

// A source of 100 A at 0 degrees with a 5th of 20 A at 0 degrees.
std::unique_ptr<THarmonicResults> Source(const QString &name) {
  auto source = THarmonicResults::CreateFromSpectrum(HarmonicCurrentSourceCode, name);
  source->Spectrum().AddEntry(1, 100, 0.1f, 100, 0);
  source->Spectrum().AddEntry(5, 20, 0.02f, 20, 0);
  return source;
}

} // namespace

TEST(HarmonicChart, ValuesAreRoundedToOneSignificantFigure) {
  const struct {
    double X, Decade, Up, Down;
  } cases[] = {{0.37, -1, 0.4, 0.3}, {1234, 3, 2000, 1000}, {0, 0, 0, 0}, {1, 0, 1, 1}, {-0.37, -1, -0.3, -0.4},
               {99, 1, 100, 90}};
  for (const auto &c : cases) {
    EXPECT_EQ(DecadeExponent(c.X), c.Decade) << c.X;
    EXPECT_NEAR(RoundUpOneSignificant(c.X), c.Up, 1e-12) << c.X;
    EXPECT_NEAR(RoundDownOneSignificant(c.X), c.Down, 1e-12) << c.X;
  }
}

// 512 samples spaced span / 511: 1 Hz and 1 cycle run from 0 to 1 s, 50 Hz and 2 cycles in
// milliseconds from 0 to 40.
TEST(HarmonicChart, TheTimeAxisSpansTheCyclesShown) {
  QWidget owner;
  const struct {
    int Cycles;
    float Frequency;
    bool Ms;
    double Last;
  } cases[] = {{1, 1, false, 1}, {2, 50, true, 40}};
  for (const auto &c : cases) {
    auto chart = Chart(owner, c.Cycles, c.Frequency, c.Ms);
    chart->AddCopy(*Source("S"), 0xFF0000, 0);
    const TLineSeries &series = *chart->SeriesOf(0);
    ASSERT_EQ(series.Count(), 512);
    EXPECT_EQ(series.XValue(0), 0);
    EXPECT_NEAR(series.XValue(511), c.Last, 1e-4 * c.Last);
    EXPECT_NEAR(series.XValue(1), c.Last / 511, 1e-6 * c.Last);
    EXPECT_NEAR(chart->BottomAxis().Maximum(), c.Last, 1e-4 * c.Last);
  }
}

// The waveform's peak is sqrt(2) x 120 = 169.7 A at a quarter cycle; the axis reaches 1.25
// times the largest and smallest sampled values, stepped by a quarter of the maximum rounded
// up to one figure.
TEST(HarmonicChart, TheVerticalAxisFramesTheWaveform) {
  QWidget owner;
  auto chart = Chart(owner, 1, 1, false);
  chart->AddCopy(*Source("S"), 0xFF0000, 0);
  const TLineSeries &series = *chart->SeriesOf(0);
  double highest = series.YValue(0), lowest = series.YValue(0);
  for (int i = 0; i < series.Count(); ++i) {
    highest = std::max(highest, series.YValue(i));
    lowest = std::min(lowest, series.YValue(i));
  }
  EXPECT_NEAR(highest, std::numbers::sqrt2 * 120, 0.05) << "a sample lies within 0.35 degrees of the peak";
  EXPECT_NEAR(lowest, -std::numbers::sqrt2 * 120, 0.05);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), 1.25 * highest);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 1.25 * lowest);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Increment(), 300.0 / 4);
}

// Referred to its busbar, each harmonic h turns back by h times the busbar's angle: a busbar at
// 0 degrees (the load flow's reference) keeps the stored angles, as the absolute reference does.
TEST(HarmonicChart, AnglesFollowTheChosenReference) {
  QWidget owner;
  auto chart = Chart(owner, 1, 1, false);
  auto source = Source("S");
  source->Spectrum().GetEntry(1)->Angle = 180;
  source->Spectrum().AbsoluteAngles();
  chart->AddCopy(*source, 0xFF0000, 0);
  const int quarter = 128; // 0.2505 cycles
  const auto valueAtQuarter = [&] { return chart->SeriesOf(0)->YValue(quarter); };
  const double t = chart->Times()[quarter] * 2 * std::numbers::pi;
  EXPECT_NEAR(valueAtQuarter(), std::numbers::sqrt2 * (100 * std::sin(t) + 20 * std::sin(5 * t + std::numbers::pi)), 1e-3);
  chart->AngleReference = THarmonicChart::BusbarAngles;
  chart->Recalculate();
  EXPECT_NEAR(valueAtQuarter(), std::numbers::sqrt2 * (100 * std::sin(t) + 20 * std::sin(5 * t + std::numbers::pi)), 1e-3);
  chart->Waveforms().GetResults(0)->ReferenceAngle = 10;
  chart->Recalculate();
  const double ten = std::numbers::pi / 18;
  EXPECT_NEAR(valueAtQuarter(),
              std::numbers::sqrt2 * (100 * std::sin(t - ten) + 20 * std::sin(5 * t + std::numbers::pi - 5 * ten)), 1e-3);
  chart->AngleReference = THarmonicChart::AbsoluteAngles;
  chart->Recalculate();
  EXPECT_NEAR(valueAtQuarter(), std::numbers::sqrt2 * (100 * std::sin(t) + 20 * std::sin(5 * t + std::numbers::pi)), 1e-3);
}

TEST(HarmonicChart, ExportedDataNameTheSpectraUnlessTheyAreUnnamed) {
  QWidget owner;
  auto chart = Chart(owner, 1, 1, false);
  chart->AddCopy(*Source("Filter F1"), 0xFF0000, 0);
  chart->AddCopy(*Source("Filter F2"), 0x00FF00, 1);
  QStringList lines{QStringLiteral("! Given")};
  chart->ExportData(lines);
  ASSERT_EQ(lines.size(), 1 + 2 + 512);
  EXPECT_EQ(lines[1], "! Time (s),Current (A),");
  EXPECT_EQ(lines[2], "! ,\"Filter F1\",\"Filter F2\"");
  EXPECT_EQ(lines[3], "0,0,0");
  const QStringList quarter = lines[3 + 128].split(',');
  ASSERT_EQ(quarter.size(), 3);
  EXPECT_EQ(quarter[1], quarter[2]);

  chart->Clear();
  chart->AddCopy(*Source("??????"), 0xFF0000, 0);
  lines = QStringList{QStringLiteral("! Given")};
  chart->ExportData(lines);
  EXPECT_EQ(lines.size(), 1 + 1 + 512) << "no name line";
}

// Two spectra of the fixture's study: the shunt's current and the cable's end-2 current,
// shown and exported to the file the user chooses.
TEST_F(HarmonicStudyTest, AChartOfTwoResultSpectraExportsItsCsv) {
  ProgramSettings.GraphBgColour = 0xFFFFFF;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  QWidget owner;
  owner.resize(640, 400);
  THarmonicChart chart(&owner, 1, 1, stHarmonicInjection, 1, QString(), QStringLiteral("Time (ms)"),
                       QStringLiteral("Current (A)"), 2, 50, true, true);
  chart.AddSeries(9, 1, THarmonicResults::ShowMagnitude, 0x0000FF, 0);
  chart.AddSeries(302, 1, THarmonicResults::ShowMagnitude, 0xFF0000, 1);
  chart.resize(640, 400);
  const QString target = Root() + "/waveforms.csv";
  TRecordedMessageBoxes boxes;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    if (auto *save = qobject_cast<TqvSaveDialog *>(&dialog)) {
      EXPECT_EQ(save->Title(), "Export Chart Data");
      EXPECT_EQ(save->FileName(), TWindowsInfo().TempFolder() + "HarmonicTimeData.csv");
      save->setDirectory(Root());
      save->SetTypedName("waveforms.csv");
      QMetaObject::invokeMethod(save, "accept");
    }
  });
  chart.SaveChartDataAsCsv();
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3 + 512);
  EXPECT_EQ(lines[0], "! Time-domain data");
  EXPECT_EQ(lines[2], "! ,\"Filter F1 (" + chart.Waveforms().GetResults(0)->ElementTypeName + ")\",\"Cable C1 (" +
                          chart.Waveforms().GetResults(1)->ElementTypeName + ")\"");
  // At t = 0 each current is sqrt(2) x sum of M sin(angle): the shunt's 100 A at 32 degrees,
  // 20 A at 0 and 10 A at 90 degrees.
  const QStringList first = lines[3].split(',');
  const double shunt = std::numbers::sqrt2 * (100 * std::sin(32 * std::numbers::pi / 180) + 10);
  EXPECT_NEAR(first[1].toDouble(), shunt, 1e-3 * shunt);
  chart.ToImage(QSize(640, 400)).save(QString::fromUtf8(sourcepaths::RenderDir()) + "/HarmonicChart.png");
  QLocale::setDefault(QLocale::c());
}
