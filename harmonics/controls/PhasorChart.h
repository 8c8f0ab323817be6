#pragma once

#include "harmonics/results/HarmonicResults.h"
#include "platform/base/Exception.h"

#include <QPen>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QMenu;
class QPainter;

KAVRO_EXCEPTION(EPhasorChart, Exception)

// A pen that may be switched off: lines of a hidden pen are not drawn.
class TPhasorPen : public QPen {
public:
  using QPen::QPen;
  bool Visible = true;
  void SetVisible(bool visible) { Visible = visible; }
};

// One phasor of the chain: its start and end, in value units or in pixels.
struct TPhasorLine {
  float StartX = 0, StartY = 0, EndX = 0, EndY = 0;
};

// The grid step of a phasor diagram whose extent reaches the maximum: 1 between 1 and 10,
// else the maximum rounded to one significant figure, divided by four.
double PhasorGridStep(double maximum);

// The phasor diagram of one element's spectrum over a cycle of the fundamental: at each of
// the 513 sample times the harmonics' phasors are chained head to tail, each turning at its
// own frequency, and the chain's tip traces the locus of the instantaneous value. The chart
// draws its title, the real and imaginary axes with a grid and labelled ticks, and the locus;
// its owner animates it phasor by phasor and prints it.
class TPhasorChart : public QWidget {
  Q_OBJECT
public:
  static constexpr int Samples = WaveformSamples;
  static constexpr int LastSample = Samples - 1;

  // The parent must be a panel, a group box or a window; raises EPhasorChart otherwise.
  TPhasorChart(QWidget *parent, float frequency, int phasors, const THarmonicResults &results);
  ~TPhasorChart() override;

  void SetTimes(const TWaveformSamples &times) { FTimes = times; }
  void AddXUnit(const QString &unit) { XTitle += QStringLiteral(" (") + unit + QLatin1Char(')'); }
  void AddYUnit(const QString &unit) { YTitle += QStringLiteral(" (") + unit + QLatin1Char(')'); }
  void ComputePhasors();
  // Takes the rectangle and places every phasor and the locus in it.
  void SetChartRect(const QRect &rect);
  QRect ChartRect() const { return FChartRect; }
  // Outside 0 to 512 it is 512.
  void SetLocusLength(int length);
  int LocusLength() const { return FLocusLength; }
  // Draws the chart into the rectangle; when printing, the print area is the whole region
  // the printout takes, of which the rectangle is a part.
  void DrawTo(QPainter &painter, const QRect &rect, bool printing, int printWidth, int printHeight);
  void CopyToClipboard();
  // Takes another chart's look, rectangle, titles, phasors, locus and times (not its results,
  // frequency or extent).
  void Assign(const TPhasorChart &source);

  void SetParentColour(const QColor &colour);
  QColor GetParentColour() const;
  void AssignGridPen(const TPhasorPen &pen) { GridPen = pen; }
  void SetPhasors(const std::vector<std::vector<TPhasorLine>> &phasors) { FPhasors = phasors; }
  void SetPixelPhasors(const std::vector<std::vector<TPhasorLine>> &pixels) { FPixels = pixels; }
  void SetLocus(const std::array<QPoint, Samples> &locus) { FLocus = locus; }

  int PhasorCount() const { return FCount; }
  const TPhasorLine &Phasor(int time, int index) const { return FPhasors.at(size_t(time)).at(size_t(index)); }
  const TPhasorLine &PixelPhasor(int time, int index) const { return FPixels.at(size_t(time)).at(size_t(index)); }
  const std::array<QPoint, Samples> &Locus() const { return FLocus; }
  float ExtentMinimum() const { return FChartMin; }
  float ExtentMaximum() const { return FChartMax; }
  // Value to pixel in the present chart rectangle.
  float XPixel(float value) const;
  float YPixel(float value) const;

  QString Title = QStringLiteral("Phasor Diagram");
  QString XTitle = QStringLiteral("Re");
  QString YTitle = QStringLiteral("Im");
  bool ShowTitle = true;
  bool ShowLabels = true;
  TPhasorPen LocusPen;
  TPhasorPen GridPen{QColor(192, 192, 192)};
  // Drawn over the chart on the screen after it: the owner's animation draws its phasors here.
  std::function<void(QPainter &)> OnAfterPaint;

protected:
  void paintEvent(QPaintEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  void ComputePixels();
  void DrawAxes(QPainter &painter, bool printing);
  void DrawGrid(QPainter &painter);
  void DrawLabels(QPainter &painter);

  const THarmonicResults *FResults;
  int FCount;
  float FFrequency;
  TWaveformSamples FTimes{};
  std::vector<std::vector<TPhasorLine>> FPhasors, FPixels;
  std::array<QPoint, Samples> FLocus{};
  float FMinX = -2.0e-7f, FMaxX = 2.0e-8f, FMinY = -2.0e-7f, FMaxY = 2.0e-8f;
  float FChartMin = -2.0e-8f, FChartMax = 2.0e-7f;
  QRect FChartRect;
  int FLocusLength = LastSample;
  QMenu *FMenu = nullptr;
};
