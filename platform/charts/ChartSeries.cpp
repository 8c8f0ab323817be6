#include "platform/charts/ChartSeries.h"

#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <QPolygon>

void TSeriesPointer::Draw(QPainter &painter, int x, int y) const {
  painter.save();
  painter.setPen(Pen);
  painter.setBrush(Brush);
  const int w = HorizSize;
  const int h = VertSize;
  switch (Style) {
  case TStyle::Rectangle:
    painter.drawRect(x - w, y - h, 2 * w, 2 * h);
    break;
  case TStyle::Circle:
    painter.drawEllipse(QPoint(x, y), w, h);
    break;
  case TStyle::Triangle:
    painter.drawPolygon(QPolygon({QPoint(x - w, y + h), QPoint(x + w, y + h), QPoint(x, y - h)}));
    break;
  case TStyle::DownTriangle:
    painter.drawPolygon(QPolygon({QPoint(x - w, y - h), QPoint(x + w, y - h), QPoint(x, y + h)}));
    break;
  case TStyle::Diamond:
    painter.drawPolygon(QPolygon({QPoint(x - w, y), QPoint(x, y - h), QPoint(x + w, y), QPoint(x, y + h)}));
    break;
  }
  painter.restore();
}

TLineSeries::TLineSeries(TChart *chart) : FChart(chart) {}

TLineSeries::~TLineSeries() = default;

const TChartAxis &TLineSeries::VertAxis() const { return CustomVertAxis ? *CustomVertAxis : FChart->LeftAxis(); }

int TLineSeries::AddXY(double x, double y) {
  FX.push_back(x);
  FY.push_back(y);
  return Count() - 1;
}

void TLineSeries::Delete(int index) {
  FX.erase(FX.begin() + index);
  FY.erase(FY.begin() + index);
}

void TLineSeries::Clear() {
  FX.clear();
  FY.clear();
}

int TLineSeries::CalcXPos(int index) const { return FChart->BottomAxis().CalcPosPoint(XValue(index)); }

int TLineSeries::CalcYPos(int index) const { return VertAxis().CalcPosPoint(YValue(index)); }

void TLineSeries::Paint(QPainter &painter) const {
  const bool logX = FChart->BottomAxis().Logarithmic();
  const bool logY = VertAxis().Logarithmic();
  QPolygon line;
  auto flush = [&] {
    if (line.size() > 1)
      painter.drawPolyline(line);
    line.clear();
  };
  painter.setPen(LinePen);
  for (int i = 0; i < Count(); ++i) {
    if ((logX && !(XValue(i) > 0)) || (logY && !(YValue(i) > 0))) {
      flush();
      continue;
    }
    line << QPoint(CalcXPos(i), CalcYPos(i));
  }
  flush();
  if (Pointer.Visible)
    for (int i = 0; i < Count(); ++i)
      Pointer.Draw(painter, CalcXPos(i), CalcYPos(i));
}

int TLineSeries::HitDistance2(int index, int x, int y) const {
  const int dx = CalcXPos(index) - x;
  const int dy = CalcYPos(index) - y;
  return dx * dx + dy * dy;
}

TBarSeries::TBarSeries(TChart *chart) : TLineSeries(chart) {}

QRect TBarSeries::BarRect(int index) const {
  const TChartAxis &axis = VertAxis();
  const double base = std::clamp(0.0, std::min(axis.Minimum(), axis.Maximum()), std::max(axis.Minimum(), axis.Maximum()));
  const int x = CalcXPos(index);
  const int top = CalcYPos(index), bottom = axis.CalcPosPoint(base);
  const int left = x - BarWidth / 2;
  return QRect(QPoint(left, std::min(top, bottom)), QPoint(left + BarWidth - 1, std::max(top, bottom)));
}

void TBarSeries::Paint(QPainter &painter) const {
  painter.setPen(Qt::NoPen);
  painter.setBrush(BarColour);
  for (int i = 0; i < Count(); ++i)
    painter.drawRect(BarRect(i));
}

int TBarSeries::HitDistance2(int index, int x, int y) const {
  const QRect bar = BarRect(index);
  const int dx = x < bar.left() ? bar.left() - x : x > bar.right() ? x - bar.right() : 0;
  const int dy = y < bar.top() ? bar.top() - y : y > bar.bottom() ? y - bar.bottom() : 0;
  return dx * dx + dy * dy;
}
