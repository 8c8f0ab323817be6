#include "platform/charts/Chart.h"

#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartSeries.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int ChartTickLength = 4;
constexpr int ChartLabelGap = 2;
constexpr int ChartHitDistance = 5;

} // namespace

// The labels of one axis for one drawing: values and texts, from the maximum down, as the
// label event sees them.
struct TChart::TAxisLabels {
  std::vector<double> Values;
  QStringList Texts;
};

TChart::TChart(QWidget *parent)
    : QWidget(parent), FBottomAxis(std::make_unique<TChartAxis>(TChartAxis::TKind::Bottom)),
      FLeftAxis(std::make_unique<TChartAxis>(TChartAxis::TKind::Left)) {}

TChart::~TChart() = default;

TChartAxis *TChart::CreateCustomAxis() {
  FCustomAxes.push_back(std::make_unique<TChartAxis>(TChartAxis::TKind::Right));
  FCustomAxes.back()->GridVisible = false;
  return FCustomAxes.back().get();
}

void TChart::AddSeriesItem(std::unique_ptr<TLineSeries> series) {
  FSeries.push_back(std::move(series));
  update();
}

void TChart::RemoveAllSeries() {
  FSeries.clear();
  update();
}

int TChart::LabelTextWidth(const QString &text) const {
  return QFontMetrics(FLeftAxis->LabelsFont).horizontalAdvance(text);
}

void TChart::FitAutomaticAxes() {
  auto fit = [this](TChartAxis &axis, auto valuesOf) {
    if (!axis.Automatic)
      return;
    double low = 0, high = 0;
    bool any = false;
    for (const auto &s : FSeries)
      for (int i = 0; i < s->Count(); ++i) {
        if (!valuesOf(*s, i, axis))
          continue;
        const double v = *valuesOf(*s, i, axis);
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
      }
    if (any && !(axis.Logarithmic() && low <= 0))
      axis.SetMinMax(low, high);
  };
  using TValue = std::optional<double>;
  fit(*FBottomAxis, [](const TLineSeries &s, int i, const TChartAxis &) -> TValue { return s.XValue(i); });
  auto y = [](const TLineSeries &s, int i, const TChartAxis &axis) -> TValue {
    return &s.VertAxis() == &axis ? TValue(s.YValue(i)) : std::nullopt;
  };
  fit(*FLeftAxis, y);
  for (auto &axis : FCustomAxes)
    fit(*axis, y);
}

TChart::TAxisLabels TChart::CollectLabels(TChartAxis &axis) {
  TAxisLabels labels;
  if (!axis.Visible || !axis.LabelsVisible)
    return labels;
  labels.Values = axis.LabelValues();
  std::reverse(labels.Values.begin(), labels.Values.end());
  for (double v : labels.Values) {
    QString text = axis.FormatValue(v);
    if (OnGetAxisLabel)
      OnGetAxisLabel(axis, text);
    labels.Texts << text;
  }
  return labels;
}

int TChart::AxisBreadth(const TChartAxis &axis, const TAxisLabels &labels) const {
  if (!axis.Visible)
    return 0;
  const QFontMetrics label(axis.LabelsFont);
  int labelRoom = axis.LabelsSize;
  if (labelRoom <= 0 && !labels.Texts.isEmpty()) {
    if (axis.Horizontal())
      labelRoom = label.height();
    else
      for (const QString &t : labels.Texts)
        labelRoom = std::max(labelRoom, label.horizontalAdvance(t));
  }
  int titleRoom = axis.TitleSize;
  if (titleRoom <= 0 && !axis.Title.isEmpty())
    titleRoom = QFontMetrics(axis.TitleFont).height();
  return ChartTickLength + ChartLabelGap + labelRoom + ChartLabelGap + titleRoom;
}

void TChart::Draw(QPainter &painter, const QRect &rect) {
  painter.save();
  painter.fillRect(rect, BackgroundColour);
  FitAutomaticAxes();
  QRect area = rect.adjusted(rect.width() * MarginLeft / 100, rect.height() * MarginTop / 100,
                             -rect.width() * MarginRight / 100, -rect.height() * MarginBottom / 100);
  if (!Title.isEmpty()) {
    const int h = QFontMetrics(TitleFont).height();
    painter.setFont(TitleFont);
    painter.setPen(TitleColour);
    painter.drawText(QRect(area.left(), area.top(), area.width(), h), Qt::AlignCenter, Title);
    area.setTop(area.top() + h + ChartLabelGap);
  }
  QRect legend;
  const std::vector<const TLineSeries *> listed = LegendSeries();
  if (LegendVisible && !listed.empty()) {
    const QFontMetrics metrics(font());
    int w = 0;
    for (const TLineSeries *s : listed)
      w = std::max(w, metrics.horizontalAdvance(s->Title));
    const int entry = w + LegendSymbolWidth + 12;
    if (LegendAtBottom) {
      const int width = int(listed.size()) * entry;
      legend = QRect(area.left() + std::max(0, (area.width() - width) / 2), area.bottom() - metrics.height() - 6,
                     width, metrics.height() + 6);
      area.setBottom(legend.top() - ChartLabelGap * 4);
    } else {
      legend = QRect(area.right() - entry, area.top(), entry, int(listed.size()) * metrics.height() + 6);
      area.setRight(legend.left() - ChartLabelGap * 4);
    }
  }

  TAxisLabels bottom = CollectLabels(*FBottomAxis);
  TAxisLabels left = CollectLabels(*FLeftAxis);
  std::vector<TAxisLabels> custom;
  for (auto &axis : FCustomAxes)
    custom.push_back(CollectLabels(*axis));

  area.setLeft(area.left() + AxisBreadth(*FLeftAxis, left));
  area.setBottom(area.bottom() - AxisBreadth(*FBottomAxis, bottom));
  for (size_t i = 0; i < FCustomAxes.size(); ++i)
    area.setRight(area.right() - AxisBreadth(*FCustomAxes[i], custom[i]));
  // Leave room for half a label above the top and right of the plot.
  area.setTop(area.top() + QFontMetrics(FLeftAxis->LabelsFont).height() / 2);
  FChartRect = area;

  FBottomAxis->SetPixelRange(area.left(), area.right(), area.bottom());
  FLeftAxis->SetPixelRange(area.bottom(), area.top(), area.left());
  int line = area.right();
  for (size_t i = 0; i < FCustomAxes.size(); ++i) {
    FCustomAxes[i]->SetPixelRange(area.bottom(), area.top(), line);
    line += AxisBreadth(*FCustomAxes[i], custom[i]);
  }

  DrawAxis(painter, *FLeftAxis, left);
  DrawAxis(painter, *FBottomAxis, bottom);
  for (size_t i = 0; i < FCustomAxes.size(); ++i)
    DrawAxis(painter, *FCustomAxes[i], custom[i]);
  if (FrameVisible) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
  }
  if (OnBeforeDrawSeries)
    OnBeforeDrawSeries(painter);
  DrawSeries(painter);
  if (!legend.isNull())
    DrawLegend(painter, legend);
  painter.restore();
  if (OnAfterDraw)
    OnAfterDraw(painter);
}

void TChart::DrawAxis(QPainter &painter, TChartAxis &axis, const TAxisLabels &labels) {
  if (!axis.Visible)
    return;
  const QRect &plot = FChartRect;
  const bool horizontal = axis.Horizontal();
  const bool right = axis.Kind() == TChartAxis::TKind::Right;
  auto gridLine = [&](int p) {
    if (horizontal)
      painter.drawLine(p, plot.top(), p, plot.bottom());
    else
      painter.drawLine(plot.left(), p, plot.right(), p);
  };
  auto tick = [&](int p, int length) {
    const int at = axis.LinePosition();
    if (horizontal)
      painter.drawLine(p, at, p, at + length);
    else
      painter.drawLine(right ? at : at - length, p, right ? at + length : at, p);
  };
  // The grid and minor ticks, then the labels, then the axis line over the grid.
  std::vector<double> ascending(labels.Values.rbegin(), labels.Values.rend());
  if (ascending.empty())
    ascending = axis.LabelValues();
  for (size_t i = 0; i < ascending.size(); ++i) {
    const double to = i + 1 < ascending.size() ? ascending[i + 1]
                                                 : (axis.Logarithmic() ? ascending[i] * 10 : ascending[i]);
    for (double m : axis.MinorValues(ascending[i], to)) {
      if (!axis.InRange(m))
        continue;
      const int p = axis.CalcPosPoint(m);
      if (axis.MinorGridVisible) {
        QPen minor = axis.GridPen;
        minor.setStyle(Qt::DotLine);
        painter.setPen(minor);
        gridLine(p);
      }
      painter.setPen(axis.AxisPen);
      tick(p, ChartTickLength / 2);
    }
  }
  for (double v : ascending) {
    const int p = axis.CalcPosPoint(v);
    if (axis.GridVisible) {
      painter.setPen(axis.GridPen);
      gridLine(p);
    }
    painter.setPen(axis.AxisPen);
    tick(p, ChartTickLength);
  }
  painter.setFont(axis.LabelsFont);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(axis.LabelsFont);
  const int h = metrics.height();
  const int room = AxisBreadth(axis, labels);
  for (int i = 0; i < labels.Texts.size(); ++i) {
    const int p = axis.CalcPosPoint(labels.Values[size_t(i)]);
    const QString &text = labels.Texts[i];
    const int w = metrics.horizontalAdvance(text);
    const int gap = ChartTickLength + ChartLabelGap;
    if (horizontal)
      painter.drawText(QRect(p - w / 2 - 1, axis.LinePosition() + gap, w + 2, h), Qt::AlignCenter, text);
    else if (right)
      painter.drawText(QRect(axis.LinePosition() + gap, p - h / 2, w + 2, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    else
      painter.drawText(QRect(axis.LinePosition() - gap - w - 1, p - h / 2, w + 1, h), Qt::AlignRight | Qt::AlignVCenter,
                       text);
  }
  if (!axis.Title.isEmpty()) {
    painter.setFont(axis.TitleFont);
    const int th = QFontMetrics(axis.TitleFont).height();
    if (horizontal) {
      painter.drawText(QRect(plot.left(), axis.LinePosition() + room - th, plot.width(), th), Qt::AlignCenter,
                       axis.Title);
    } else {
      painter.save();
      const int x = right ? axis.LinePosition() + room - th : axis.LinePosition() - room;
      painter.translate(x, plot.bottom());
      painter.rotate(-90);
      painter.drawText(QRect(0, 0, plot.height(), th), Qt::AlignCenter, axis.Title);
      painter.restore();
    }
  }
  painter.setPen(axis.AxisPen);
  const int at = axis.LinePosition();
  if (horizontal)
    painter.drawLine(plot.left(), at, plot.right(), at);
  else
    painter.drawLine(at, plot.top(), at, plot.bottom());
}

void TChart::DrawSeries(QPainter &painter) {
  painter.save();
  painter.setClipRect(FChartRect.adjusted(0, 0, 1, 1));
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const auto &s : FSeries)
    if (s->Visible)
      s->Paint(painter);
  painter.restore();
}

std::vector<const TLineSeries *> TChart::LegendSeries() const {
  std::vector<const TLineSeries *> listed;
  for (const auto &s : FSeries)
    if (s->ShowInLegend)
      listed.push_back(s.get());
  return listed;
}

void TChart::DrawLegend(QPainter &painter, const QRect &area) {
  painter.setPen(LegendFrameVisible ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
  painter.setBrush(Qt::white);
  painter.drawRect(area);
  const QFontMetrics metrics(font());
  const std::vector<const TLineSeries *> listed = LegendSeries();
  const int entry = listed.empty() ? 0 : area.width() / int(listed.size());
  int x = area.left() + 4;
  int y = area.top() + 3;
  painter.setFont(font());
  for (const TLineSeries *s : listed) {
    painter.setPen(s->LinePen);
    painter.drawLine(x, y + metrics.height() / 2, x + LegendSymbolWidth, y + metrics.height() / 2);
    painter.setPen(Qt::black);
    painter.drawText(x + LegendSymbolWidth + 4, y + metrics.ascent(), s->Title);
    if (LegendAtBottom)
      x += entry;
    else
      y += metrics.height();
  }
}

QImage TChart::ToImage(const QSize &size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(BackgroundColour);
  QPainter painter(&image);
  Draw(painter, QRect(QPoint(0, 0), size));
  return image;
}

QByteArray TChart::ToSvg(const QSize &size) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  {
    QPainter painter(&svg);
    Draw(painter, QRect(QPoint(0, 0), size));
  }
  return buffer.data();
}

void TChart::CopyToClipboard() {
  auto data = std::make_unique<QMimeData>();
  const QSize s = size();
  data->setData(QStringLiteral("image/svg+xml"), ToSvg(s));
  data->setImageData(ToImage(s));
  QApplication::clipboard()->setMimeData(data.release());
  update();
}

bool TChart::PointAt(const QPoint &pixel, TLineSeries *&series, int &index) const {
  int best = ChartHitDistance * ChartHitDistance + 1;
  series = nullptr;
  index = -1;
  for (const auto &s : FSeries) {
    if (!s->Visible)
      continue;
    for (int i = 0; i < s->Count(); ++i) {
      if (const int d = s->HitDistance2(i, pixel.x(), pixel.y()); d < best) {
        best = d;
        series = s.get();
        index = i;
      }
    }
  }
  return series != nullptr;
}

void TChart::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), BackgroundColour);
  Draw(painter, contentsRect());
}

void TChart::mousePressEvent(QMouseEvent *event) {
  TLineSeries *series = nullptr;
  int index = -1;
  if (OnClickSeries && PointAt(event->position().toPoint(), series, index))
    OnClickSeries(*series, index, *event);
  QWidget::mousePressEvent(event);
}
