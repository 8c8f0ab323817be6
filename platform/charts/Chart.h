#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class QPainter;
class TChartAxis;
class TLineSeries;

// A chart panel (drawn within its contents margins): a title, a plot rectangle with a bottom axis, a left axis and vertical
// axes of its own on the right for the series that want them, line series, an optional
// legend, and margins in percent of the panel. It draws itself on any painter (the widget,
// an image, an SVG picture) and reports the events its users hook: before the series are
// drawn, after everything is drawn, each axis label before it is drawn, and a click on a
// series point.
class TChart : public QWidget {
  Q_OBJECT
public:
  explicit TChart(QWidget *parent = nullptr);
  ~TChart() override;

  TChartAxis &BottomAxis() { return *FBottomAxis; }
  const TChartAxis &BottomAxis() const { return *FBottomAxis; }
  TChartAxis &LeftAxis() { return *FLeftAxis; }
  const TChartAxis &LeftAxis() const { return *FLeftAxis; }
  // A vertical axis on the right, owned by the chart; axes are placed outward in the order
  // they were made.
  TChartAxis *CreateCustomAxis();
  int CustomAxisCount() const { return int(FCustomAxes.size()); }
  TChartAxis *CustomAxis(int index) const { return FCustomAxes.at(size_t(index)).get(); }

  // The chart takes the series over.
  template <class TSeries> TSeries *AddSeries(std::unique_ptr<TSeries> series) {
    TSeries *raw = series.get();
    AddSeriesItem(std::move(series));
    return raw;
  }
  int SeriesCount() const { return int(FSeries.size()); }
  TLineSeries *Series(int index) const { return FSeries.at(size_t(index)).get(); }
  void RemoveAllSeries();

  QString Title;
  QFont TitleFont;
  QColor TitleColour = Qt::black;
  bool LegendVisible = true;
  // The legend lies right of the plot, or in one row beneath it; its line samples are
  // LegendSymbolWidth pixels long.
  bool LegendAtBottom = false;
  bool LegendFrameVisible = true;
  int LegendSymbolWidth = 20;
  bool FrameVisible = true;
  QColor BackgroundColour = Qt::white;
  // Margins in percent of the panel's width (left, right) and height (top, bottom).
  int MarginLeft = 3;
  int MarginTop = 4;
  int MarginRight = 3;
  int MarginBottom = 4;

  // The plot rectangle as last drawn.
  QRect ChartRect() const { return FChartRect; }
  // Lays out and draws the whole chart into the rectangle of the painter's device.
  void Draw(QPainter &painter, const QRect &rect);
  QImage ToImage(const QSize &size);
  QByteArray ToSvg(const QSize &size);
  // Puts the chart on the clipboard as an SVG picture and as a bitmap.
  void CopyToClipboard();
  // The width of a text in the axis labels' font.
  int LabelTextWidth(const QString &text) const;
  // The series point drawn nearest the pixel, within a few pixels; false when there is none.
  bool PointAt(const QPoint &pixel, TLineSeries *&series, int &index) const;

  std::function<void(QPainter &)> OnBeforeDrawSeries;
  std::function<void(QPainter &)> OnAfterDraw;
  std::function<void(TChartAxis &axis, QString &text)> OnGetAxisLabel;
  std::function<void(TLineSeries &series, int index, QMouseEvent &event)> OnClickSeries;

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

private:
  struct TAxisLabels;
  void AddSeriesItem(std::unique_ptr<TLineSeries> series);
  void FitAutomaticAxes();
  TAxisLabels CollectLabels(TChartAxis &axis);
  int AxisBreadth(const TChartAxis &axis, const TAxisLabels &labels) const;
  void DrawAxis(QPainter &painter, TChartAxis &axis, const TAxisLabels &labels);
  void DrawSeries(QPainter &painter);
  void DrawLegend(QPainter &painter, const QRect &area);
  // The series the legend lists, and the width of the widest title.
  std::vector<const TLineSeries *> LegendSeries() const;

  std::unique_ptr<TChartAxis> FBottomAxis;
  std::unique_ptr<TChartAxis> FLeftAxis;
  std::vector<std::unique_ptr<TChartAxis>> FCustomAxes;
  std::vector<std::unique_ptr<TLineSeries>> FSeries;
  QRect FChartRect;
};
