#pragma once

#include "platform/base/Exception.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

#include <vector>

KAVRO_EXCEPTION(EChartAxis, Exception)

// One axis of a chart: its range, scale (linear or logarithmic), labels, title, grid and
// ticks. The chart places it (SetPixelRange) before it draws; value-to-pixel conversions are
// valid from then on.
class TChartAxis {
public:
  enum class TKind { Bottom, Left, Right };
  explicit TChartAxis(TKind kind);

  TKind Kind() const { return FKind; }
  bool Horizontal() const { return FKind == TKind::Bottom; }

  double Minimum() const { return FMinimum; }
  double Maximum() const { return FMaximum; }
  // Raises EChartAxis for a minimum above the maximum, or a bound of 0 or below on a
  // logarithmic axis; the axis keeps its range.
  void SetMinMax(double minimum, double maximum);
  // The step between labels; 0 or below lets the axis choose a round step.
  double Increment() const { return FIncrement; }
  void SetIncrement(double increment) { FIncrement = increment; }
  bool Logarithmic() const { return FLogarithmic; }
  // Raises EChartAxis when the range holds 0 or below.
  void SetLogarithmic(bool logarithmic);
  // With automatic scaling the chart fits the range to the values of its series.
  bool Automatic = false;

  bool Visible = true;
  QString Title;
  QFont TitleFont;
  // The room kept for the title across the axis, in pixels; 0 measures it.
  int TitleSize = 0;
  QPen AxisPen{Qt::black, 1};
  QPen GridPen{QColor(Qt::lightGray), 1};
  bool GridVisible = true;
  bool MinorGridVisible = false;
  int MinorTickCount = 0;
  bool LabelsVisible = true;
  // Labels are drawn beside the axis line inside the chart (true) or at the plot's edge.
  bool LabelsOnAxis = true;
  // The room kept for the labels across the axis, in pixels; 0 measures them.
  int LabelsSize = 0;
  QFont LabelsFont;
  // "0.###" style: at least as many decimals as zeros, at most as many as zeros and hashes;
  // empty gives up to 15 significant digits.
  QString ValuesFormat;

  // The values that carry a label, in increasing order.
  std::vector<double> LabelValues() const;
  // The minor tick values between two labels.
  std::vector<double> MinorValues(double from, double to) const;
  QString FormatValue(double value) const;

  // The pixels of the minimum and maximum ends and, for a vertical axis, the x of its line
  // (for the bottom axis, the y of its line).
  void SetPixelRange(int minimumPixel, int maximumPixel, int linePosition);
  int LinePosition() const { return FLinePosition; }
  int CalcPosPoint(double value) const;
  double CalcPosValue(int pixel) const;
  bool InRange(double value) const { return value >= FMinimum && value <= FMaximum; }

private:
  double Scaled(double value) const;
  double Unscaled(double scaled) const;
  double AutomaticIncrement() const;

  TKind FKind;
  double FMinimum = 0;
  double FMaximum = 10;
  double FIncrement = 0;
  bool FLogarithmic = false;
  int FMinimumPixel = 0;
  int FMaximumPixel = 100;
  int FLinePosition = 0;
};
