#include "platform/charts/ChartSeries.h"

#include "platform/charts/Chart.h"
#include "platform/charts/ChartAxis.h"

#include <QPainter>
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
