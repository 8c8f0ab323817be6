#pragma once

#include "platform/charts/ChartSeries.h"
#include "protection/models/charts/QelChart.h"

#include <QColor>

#include <memory>

class QFrame;
class QLabel;
class QToolButton;
class TQelLineChart;
class TQelLineSeries;

// The black-and-white point marker of a line series, drawn on printed charts: even kinds
// filled in the fill colour, odd kinds hollow (filled white); 0-1 square, 2-3 circle, 4-5
// triangle, 6-7 down triangle, 8-9 diamond.
class TMonoMarker {
public:
  // Raises Exception unless the series is given and belongs to a TQelLineChart.
  explicit TMonoMarker(TQelLineSeries *series);

  void SetColour(const QColor &colour) { FFillColour = colour; }
  void SetPenColour(const QColor &colour) { FSymbolColour = colour; }
  void SetInterval(int interval) { FInterval = interval; }
  int Interval() const { return FInterval; }
  // A kind outside 0 to 9 keeps the symbol it had.
  void SetKind(int kind);
  int Kind() const { return FKind; }
  int Size() const { return FSize; }
  void Draw(QPainter &painter, int x, int y);

private:
  QColor FFillColour = Qt::white;
  QColor FSymbolColour = Qt::black;
  int FSize = 18;
  int FKind = 0;
  TSeriesPointer::TStyle FSymbol = TSeriesPointer::TStyle::Rectangle;
  TQelLineSeries *FSeries;
  int FInterval = 0;
};

class TQelLineSeries : public TLineSeries {
public:
  explicit TQelLineSeries(TQelLineChart *chart);
  ~TQelLineSeries() override;
  TMonoMarker &Marker() { return *FMarker; }

private:
  std::unique_ptr<TMonoMarker> FMarker;
};

// A line chart with a trace (a bottom panel whose buttons step a cross-hair along the first
// series, faster the longer they are held) and black-and-white markers for printing.
class TQelLineChart : public TQelChart {
  Q_OBJECT
public:
  enum class TTraceDirection { Forward, Backward, FirstVisible };
  explicit TQelLineChart(QWidget *owner);
  ~TQelLineChart() override;

  void StopTrace();
  void ToggleTrace();
  bool TraceOn() const { return FTraceOn; }
  void StepTrace(TLineSeries &series, TTraceDirection direction);
  int TracedIndex() const { return FTracedIndex; }
  int StepSize() const { return FStepSize; }
  // Pressing the mouse on the up-down starts counting steps afresh; releasing it slows down.
  void TraceButtonDown();
  void TraceButtonUp();
  QString PointLabelText() const;
  QString ValueLabelText() const;
  QAction *TraceItem() const { return FTraceItem; }
  QColor TraceColour() const;

  void SetMonochrome(bool monochrome);
  void SetMarkerScale(float scale);
  float MarkerScale() const { return FMarkerScale; }
  void SetMarkersOn(bool on);
  void Rescale() override;

protected:
  void Initialise() override;
  virtual void CreateSeries() = 0;
  void AfterDraw(QPainter &painter) override;
  void SeriesClick(TLineSeries &series, int index) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void DrawCrossHair(QPainter &painter);
  void PlaceTracePanel();

  bool FTraceOn = false;
  bool FMonochrome = false;
  float FMarkerScale = 1;
  bool FMarkersOn = false;
  QToolButton *FPrevious = nullptr;
  QToolButton *FNext = nullptr;
  QLabel *FPointLabel = nullptr;
  int FStepCount = 0;
  int FStepSize = 1;
  QLabel *FValueLabel = nullptr;
  QFrame *FPanel = nullptr;
  int FTracedIndex = 0;
  int FTracedSeries = 0;
  QAction *FTraceItem = nullptr;
};
