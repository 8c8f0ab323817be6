// The phasor diagram on hand-made spectra: a fundamental of 1 kA at 0 degrees, with a 5th of
// 0.2 kA at 90 degrees, at 50 Hz. At t = 0 the fundamental's phasor ends at sqrt(2) on the real
// axis and the 5th's, chained to it, at (sqrt(2), 0.2 sqrt(2)).
#include "harmonics/controls/PhasorChart.h"

#include "foundation/ProgramSettings.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <numbers>

namespace {

std::unique_ptr<THarmonicResults> Spectrum(bool withFifth) {
  auto r = THarmonicResults::CreateFromSpectrum(3, QStringLiteral("CABLE"));
  r->FundamentalPresent = true;
  r->Spectrum().AddEntry(1, 1000, 1, 100, 0);
  if (withFifth)
    r->Spectrum().AddEntry(5, 200, 0.2f, 20, 90);
  return r;
}

// One cycle of 50 Hz in 512 steps, as the profile window gives it.
TWaveformSamples OneCycle(double frequency) {
  TWaveformSamples times{};
  for (int i = 1; i < WaveformSamples; ++i)
    times[size_t(i)] = times[size_t(i - 1)] + 1 / frequency / (WaveformSamples - 1);
  return times;
}

QImage Render(TPhasorChart &chart) {
  QImage image(420, 360, QImage::Format_RGB32);
  QPainter painter(&image);
  chart.DrawTo(painter, image.rect(), false, 1, 1);
  return image;
}

} // namespace

TEST(PhasorChart, GridStepsFollowTheExtent) {
  const struct {
    double Maximum, Step;
  } cases[] = {{5, 1}, {40, 10}, {0.37, 0.1}, {1, 0.25}, {10, 2.5}, {1234, 250}};
  for (const auto &c : cases)
    EXPECT_NEAR(PhasorGridStep(c.Maximum), c.Step, 1e-12) << c.Maximum;
}

TEST(PhasorChart, OnlyAPanelAGroupBoxOrAWindowMayHoldIt) {
  const auto results = Spectrum(false);
  QWidget window;
  QTabWidget tabs(&window);
  try {
    TPhasorChart refused(&tabs, 50, 1, *results);
    FAIL() << "a tab control was taken";
  } catch (const EPhasorChart &e) {
    EXPECT_EQ(e.Message(), "Invalid Parent Type for TPhasorChart. Parent must be of type: TPanel, TForm or TGroupBox.");
  }
  QGroupBox box(&window);
  EXPECT_NO_THROW(TPhasorChart(&box, 50, 1, *results));
  QFrame panel(&window);
  EXPECT_NO_THROW(TPhasorChart(&panel, 50, 1, *results));
}

TEST(PhasorChart, PhasorsChainHeadToTailAndTurnAtTheirOwnFrequency) {
  const auto results = Spectrum(true);
  QFrame panel;
  TPhasorChart chart(&panel, 50, 2, *results);
  chart.AddXUnit("kA");
  chart.AddYUnit("kA");
  EXPECT_EQ(chart.XTitle, "Re (kA)");
  chart.SetTimes(OneCycle(50));
  chart.ComputePhasors();
  const double r2 = std::sqrt(2.0);
  const TPhasorLine &first = chart.Phasor(0, 0), &fifth = chart.Phasor(0, 1);
  EXPECT_NEAR(first.EndX, r2, 1e-6);
  EXPECT_NEAR(first.EndY, 0, 1e-6);
  EXPECT_EQ(fifth.StartX, first.EndX);
  EXPECT_EQ(fifth.StartY, first.EndY);
  EXPECT_NEAR(fifth.EndX, r2, 1e-6);
  EXPECT_NEAR(fifth.EndY, 0.2 * r2, 1e-6);
  // A quarter cycle on (sample 128, 5 ms): the fundamental at 90 degrees, the 5th at
  // 90 + 5 x 90 = 540, that is 180 degrees.
  const TPhasorLine &later = chart.Phasor(128, 1);
  EXPECT_NEAR(later.StartX, 0, 1e-5);
  EXPECT_NEAR(later.StartY, r2, 1e-5);
  EXPECT_NEAR(later.EndX, -0.2 * r2, 1e-5);
  EXPECT_NEAR(later.EndY, r2, 1e-5);
  // The extent is 1.25 times the tip's reach. With the 5th in phase the tip reaches
  // 1.2 sqrt(2) at t = 0 (both at 0 degrees), at a quarter cycle (both at 90) and at half a
  // cycle (-1.2 sqrt(2): the fundamental at 180, the 5th at 900, also 180).
  auto inPhase = Spectrum(false);
  inPhase->Spectrum().AddEntry(5, 200, 0.2f, 20, 0);
  QFrame panel2;
  TPhasorChart aligned(&panel2, 50, 2, *inPhase);
  aligned.SetTimes(OneCycle(50));
  aligned.ComputePhasors();
  EXPECT_NEAR(aligned.ExtentMaximum(), 1.25 * 1.2 * r2, 1e-5);
  EXPECT_NEAR(aligned.ExtentMinimum(), -1.25 * 1.2 * r2, 1e-5);
  // The locus point of a time is the chain's tip in pixels.
  chart.SetChartRect(QRect(0, 0, 420, 360));
  EXPECT_EQ(chart.Locus()[0], QPoint(int(chart.PixelPhasor(0, 1).EndX), int(chart.PixelPhasor(0, 1).EndY)));
}

TEST(PhasorChart, LocusLengthsOutsideTheCycleDrawItAllAndDrawingTwiceChangesNothing) {
  // The graph settings of a fresh installation: white ground, the first curve red.
  const auto kept = std::pair(ProgramSettings.GraphBgColour, ProgramSettings.GraphLineColours[0]);
  ProgramSettings.GraphBgColour = 0xFFFFFF;
  ProgramSettings.GraphLineColours[0] = 0x0000FF;
  const auto results = Spectrum(true);
  QFrame panel;
  TPhasorChart chart(&panel, 50, 2, *results);
  chart.SetTimes(OneCycle(50));
  chart.ComputePhasors();
  for (const int length : {600, -1}) {
    chart.SetLocusLength(length);
    EXPECT_EQ(chart.LocusLength(), 512) << length;
  }
  chart.SetLocusLength(100);
  EXPECT_EQ(chart.LocusLength(), 100);
  chart.SetLocusLength(512);
  const QImage once = Render(chart), twice = Render(chart);
  EXPECT_EQ(once, twice);
  // A copy takes the phasors and draws the same picture.
  QFrame other;
  TPhasorChart copy(&other, 50, 2, *results);
  copy.Assign(chart);
  EXPECT_EQ(copy.PixelPhasor(64, 1).EndX, chart.PixelPhasor(64, 1).EndX);
  QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
  once.save(QString::fromLatin1(sourcepaths::RenderDir()) + "/phasor_chart.png");
  std::tie(ProgramSettings.GraphBgColour, ProgramSettings.GraphLineColours[0]) = kept;
}
