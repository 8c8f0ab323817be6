#pragma once
// The transient graph's data and geometry, apart from any window: the step records of a run and
// their stored form, the axes and their mapping onto a rectangle, the hover hit test, the values
// at the left edge and their number labels, a plot's rescaling and the export lines.

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

KAVRO_EXCEPTION(ETSGraphData, Exception)

// A run plots at most this many quantities; the stored graph keeps a scale pair for each.
constexpr int TSGraphPlotSlots = 10;
constexpr int TSGraphHeaderSize = 8 * TSGraphPlotSlots;
constexpr int TSStepRecordSize = 56;

// One plotted step. A time of -1 marks the starting values, drawn at time 0.
struct TTSStepRec {
  float Time = 0;
  int32_t StepNo = 0;
  float StepLength = 0;
  std::array<float, TSGraphPlotSlots> Values{};  // axis units; 0 for slots without a plot
  int32_t EventMarker = 0;                       // positive when events took effect at the step

  // The time the step is drawn, hovered and interpolated at.
  double DrawnTime() const { return Time < 0 ? 0.0 : double(Time); }
};

// A plot's mapping of its real values onto the common Y axis: real = axis x multiplier + offset.
struct TTSPlotScale {
  float Offset = 0;
  float Multiplier = 0;
};
using TTSPlotScales = std::array<TTSPlotScale, TSGraphPlotSlots>;

inline double RealValue(const TTSPlotScale &scale, double axisValue) {
  return axisValue * scale.Multiplier + scale.Offset;
}

// The stored graph: the ten scale pairs, then the step records one after another.
QByteArray EncodeStoredGraph(const TTSPlotScales &scales, const std::vector<TTSStepRec> &steps);
// Reads count step records after the header; raises ETSGraphData when the blob is shorter than
// they need or the count is negative.
void DecodeStoredGraph(const QByteArray &blob, int count, TTSPlotScales &scales, std::vector<TTSStepRec> &steps);

// The axes the graph shows.
struct TTSAxes {
  double XMin = 0, XMax = 1;  // s
  double YMin = 0, YMax = 1.2;
  int XTicks = 10, YTicks = 12;
};

// The axes laid onto a rectangle at a scale: the plot area runs from 60 s to W - 20 s across and
// from H - 40 s up to 20 s.
class TTSGraphGeometry {
public:
  TTSGraphGeometry() = default;
  TTSGraphGeometry(const TTSAxes &axes, const QRectF &rect, double scale);

  double TimeToX(double t) const { return (t - FAxes.XMin) * FXScale; }
  // Values below the Y minimum lie on the X axis, above the maximum on the maximum's line.
  double ValueToY(double v) const;
  // Whole pixels of the rectangle.
  int PixelX(double t) const;
  int PixelY(double v) const;
  double Scale() const { return FScale; }
  const QRectF &Rect() const { return FRect; }
  const TTSAxes &Axes() const { return FAxes; }
  // The plot area's size in pixels and the hover tolerances they give.
  int PixelWidth() const;
  int PixelHeight() const;
  double XTolerance() const;
  double YTolerance() const;

private:
  TTSAxes FAxes;
  QRectF FRect;
  double FScale = 1;
  double FXScale = 0, FYScale = 0;
};

// The index of the first step drawn at or after t; steps.size() when none is.
size_t FirstStepAtOrAfter(const std::vector<TTSStepRec> &steps, double t, size_t from = 0);

// What the pointer is over: the plot hit and the curve's axis value at the pointer's time.
struct TTSHoverHit {
  int Plot = -1;
  double CurveValue = 0;
};
// The first plot whose segment around time t passes within the tolerances of (t, v); nothing when
// no segment is, or the two steps around t share their time.
std::optional<TTSHoverHit> HoverHit(const std::vector<TTSStepRec> &steps, int plotCount, double t, double v,
                                    double xTolerance, double yTolerance);

// Every plot's value at the X minimum: the first step's values when it lies at or after it, else
// interpolated between the steps around it. Nothing without steps; AllBefore when even the last
// step lies before the minimum.
struct TTSLeftEdgeValues {
  bool AllBefore = false;
  std::vector<double> Values;
};
TTSLeftEdgeValues ValuesAtLeftEdge(const std::vector<TTSStepRec> &steps, int plotCount, double xMin);

// A number label at the left edge: its plots as digits ("0" for plot 1 ... "9" for plot 10) and
// its rectangle.
struct TTSValueLabel {
  QString Digits;
  QRectF Rect;
};
// The label of each plot at its value's height, right edge at x = 20 s of the rectangle; a label
// overlapping an earlier one joins it and leaves its own text empty.
std::vector<TTSValueLabel> PlaceValueLabels(const std::vector<double> &yPixels, const QRectF &rect, double scale,
                                            const std::function<double(const QString &)> &textWidth,
                                            double textHeight);
// The plot numbers a label shows, in its order: digit 9 reads "10", any other digit d reads d + 1.
QStringList LabelPlotNumbers(const QString &digits);

// A plot given a new range on the Y axis: its stored values are mapped so that the curve keeps
// its real values, and its scale becomes the new one, which the function answers.
TTSPlotScale RescalePlot(std::vector<TTSStepRec> &steps, int plot, const TTSPlotScale &old, double newMin,
                         double newMax, double yMin, double yMax);

// The event is drawn reached (black) once the run is within a millisecond of it.
inline bool EventReached(double timeReached, double eventTime) { return timeReached + 0.001 >= eventTime; }

// The step timer's interval: a stored value of 0 or less runs at 10 ms.
inline int TransientTimerInterval(int stored) { return stored <= 0 ? 10 : stored; }

// The points of a curve between two steps (first and past-the-end) as a polyline, reduced per
// pixel column of the rectangle to the column's first, lowest, highest and last points, in
// their order: what a line through every step would draw at that width.
void AppendCurvePoints(const std::vector<TTSStepRec> &steps, int plot, const TTSGraphGeometry &geometry, size_t first,
                       size_t last, std::vector<QPointF> &points);
// The same for the first plotCount plots at once, in one walk of the steps: points[i] is plot i's.
void AppendCurvesPoints(const std::vector<TTSStepRec> &steps, int plotCount, const TTSGraphGeometry &geometry,
                        size_t first, size_t last, std::vector<std::vector<QPointF>> &points);

// The export's lines: one per plot (element type, element name, quantity, offset, multiplier),
// the axis range lines, then the number of steps after the first and one line per such step
// (step number, time, each plot's axis value, each followed by the separator).
struct TTSExportPlot {
  QString ElementType;
  QString ElementName;
  QString QuantityName;
  TTSPlotScale Scale;
};
QString AxisRangeText(double xMax, int xTicks, QChar sep);
QString YAxisRangeText(double yMin, double yMax, int yTicks, const QString &yTitle, QChar sep);
QString PlotCsvLine(const TTSExportPlot &plot, QChar sep);
QString StepCsvLine(const TTSStepRec &step, int plotCount, QChar sep);
// The plot lines, the step count and the step lines, after the header lines the caller gives.
QStringList GraphDataLines(const QStringList &header, const std::vector<TTSExportPlot> &plots,
                           const std::vector<TTSStepRec> &steps, QChar sep);
