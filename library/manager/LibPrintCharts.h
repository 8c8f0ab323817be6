#pragma once

#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class TChart;
class TDataSet;
class TLibPrintContext;
class TMpChartData;

// One axis of a chart of the library print report.
struct TLibPrintAxis {
  QString Title;
  bool Logarithmic = false;
  double Minimum = 0;
  double Maximum = 1;
  double Increment = 0;
  int MinorTicks = 0;
  bool DottedGrid = false;
};

// The curves of one chart of the report, worked out when the section is laid out, drawn on a
// chart when the band prints.
struct TLibPrintCurves {
  // Each series as (x, y) points; an empty series is left out.
  std::vector<std::vector<QPointF>> Series;
  TLibPrintAxis Bottom;
  TLibPrintAxis Left;
  void Draw(TChart &chart) const;
};

// A protection device's time-current curves by its subclass: the IDMT curves computed from
// the relay's constants, the curve rows of the devices given by points (only the first and
// the last of more than ten), and the axes set by the current units INTVAL2.
TLibPrintCurves ProtectionDeviceCurves(const TLibPrintContext &context, TDataSet &row);
// A cable's adiabatic short-circuit withstand, from the current it carries for 10 s upwards,
// on the decades around its rating and that curve; no curve where the key's data do not
// define one.
TLibPrintCurves CableWithstandCurve(TDataSet &row);
// The multi-point curve of the row's EXTRADATA1 on the axes its kind of curve data gives.
TLibPrintCurves MultiPointCurve(TDataSet &row, std::unique_ptr<TMpChartData> data);
