#pragma once

#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class TChart;
class TDataSet;
class TMpChartData;
struct TMpCurveBlock;

// One axis of a chart of a printed report.
struct TLibPrintAxis {
  QString Title;
  bool Logarithmic = false;
  double Minimum = 0;
  double Maximum = 1;
  double Increment = 0;
  int MinorTicks = 0;
  bool DottedGrid = false;
};

// The curves of one chart of a printed report (the library report and the network data
// report), worked out when the band is laid out, drawn on a chart when the band prints.
struct TLibPrintCurves {
  // Each series as (x, y) points; an empty series is drawn as an empty line.
  std::vector<std::vector<QPointF>> Series;
  TLibPrintAxis Bottom;
  TLibPrintAxis Left;
  void Draw(TChart &chart) const;
  // Sets each axis to the points' extent, widened to whole decades where it is logarithmic (a
  // logarithmic axis cannot reach 0: the positive points set its decades); no point leaves
  // the axes as they are.
  void FitAxes();
};

// A point a time-current chart can draw: a finite current and time, both above 0 (its axes are
// logarithmic and take no bound at or below 0).
bool IsPlottablePoint(double current, double time);

// The IDMT curve t = K / (M^n - 1) at 50 multiples evenly spaced in log M from the minimum
// multiple towards the maximum (the last one step short of it); a multiple at which the curve
// has no finite positive time is left out.
std::vector<QPointF> IdmtCurve(double k, double n, double minimum, double maximum);

// The points of a stored curve block; a count outside 0 to 50 is no curve.
std::vector<QPointF> CurveBlockPoints(const TMpCurveBlock &block);

// The multi-point curve of the row's EXTRADATA1 on the axes its kind of curve data gives.
TLibPrintCurves MultiPointCurve(TDataSet &row, std::unique_ptr<TMpChartData> data);
