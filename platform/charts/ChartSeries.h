#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;
class TChart;
class TChartAxis;

// The symbol a series can draw at a pixel.
class TSeriesPointer {
public:
  enum class TStyle { Rectangle, Circle, Triangle, DownTriangle, Diamond };
  TStyle Style = TStyle::Rectangle;
  bool Visible = false;
  int HorizSize = 4; // half width in pixels
  int VertSize = 4;  // half height
  QBrush Brush{Qt::white};
  QPen Pen{Qt::black, 1};
  // Draws the symbol centred on the pixel, whether or not the pointer is visible.
  void Draw(QPainter &painter, int x, int y) const;
};

// A line series: points (x, y) in the order they were added, drawn as a polyline against the
// chart's bottom axis and the left axis or a vertical axis of its own.
class TLineSeries {
public:
  explicit TLineSeries(TChart *chart);
  virtual ~TLineSeries();
  TLineSeries(const TLineSeries &) = delete;
  TLineSeries &operator=(const TLineSeries &) = delete;

  TChart *ParentChart() const { return FChart; }
  QString Title;
  QPen LinePen{Qt::red, 1};
  bool Visible = true;
  bool ShowInLegend = true;
  TSeriesPointer Pointer;
  // nullptr: the chart's left axis. The axis belongs to the chart.
  TChartAxis *CustomVertAxis = nullptr;
  const TChartAxis &VertAxis() const;

  int Count() const { return int(FX.size()); }
  double XValue(int index) const { return FX.at(size_t(index)); }
  double YValue(int index) const { return FY.at(size_t(index)); }
  int AddXY(double x, double y);
  void Delete(int index);
  void Clear();
  // Pixel positions of a point as last drawn.
  int CalcXPos(int index) const;
  int CalcYPos(int index) const;
  // Draws the series within the chart's plot rectangle, as last laid out.
  virtual void Paint(QPainter &painter) const;
  // The squared distance in pixels from the pixel to the point as drawn (0 on it).
  virtual int HitDistance2(int index, int x, int y) const;

private:
  TChart *FChart;
  std::vector<double> FX;
  std::vector<double> FY;
};

// A bar series: each point a bar of BarWidth pixels centred on its x, from the vertical
// axis's zero (or the axis's nearer end when zero is off the axis) to its y, filled in
// BarColour without an outline.
class TBarSeries : public TLineSeries {
public:
  explicit TBarSeries(TChart *chart);
  int BarWidth = 3;
  QColor BarColour{Qt::blue};
  // The bar's rectangle in pixels, as last laid out.
  QRect BarRect(int index) const;
  void Paint(QPainter &painter) const override;
  int HitDistance2(int index, int x, int y) const override;
};
