#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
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

private:
  TChart *FChart;
  std::vector<double> FX;
  std::vector<double> FY;
};
