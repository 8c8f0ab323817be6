#pragma once

#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QFont>
#include <QObject>
#include <QPen>
#include <QRect>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QAction;
class QFrame;
class QMenu;
class QPainter;
class QWidget;
class TGraphPointColl;
class TMsCharacteristic;
class TWithstandCurve;
class TprCurveRecordColl;
struct TMpCurveBlock;

KAVRO_EXCEPTION(EqvMPGraphBox, Exception)

// What the graph asks of a multi-stage protection device placed in a network: its axis
// limits, its drawn characteristic and the stage under the mouse.
class TqvMPGraphDevice {
public:
  virtual ~TqvMPGraphDevice() = default;
  virtual int StageCount() const = 0;
  virtual void UpdateStagePickups() = 0;
  virtual double GetCurrentAxisMin() const = 0;
  virtual double GetCurrentAxisMax() const = 0;
  virtual double GetTimeAxisMin() const = 0;
  virtual double GetTimeAxisMax() const = 0;
  virtual void DrawCharacteristic(QPainter &canvas, const QRect &plot, double maxTime, double minTime,
                                  double maxCurrent, double minCurrent) = 0;
  virtual bool HitTest(int x, int y, float &current, float &time, QString &stageName) = 0;
  virtual const TMsCharacteristic &Characteristic() const = 0;
};

// The strip that walks along one curve of the graph point by point.
class TqvMPGraphTracer {
public:
  virtual ~TqvMPGraphTracer() = default;
  virtual void ClearCurves() = 0;
  virtual void AddCurve(const QString &name, TColor colour) = 0;
  virtual void StartTrace() = 0;
  virtual void HideTrace() = 0;
  // Marks the traced point on the screen's graph, after the graph is drawn.
  virtual void DrawCrossHair(QPainter &canvas) const {}
};

struct TqvMpGraphLabel {
  QFont Font;
  QString Text;
  bool Visible = true;
  int X = 0, Y = 0;

  bool Shown() const { return Visible && !Text.trimmed().isEmpty(); }
};

struct TqvMpGraphLine {
  float Value = 0;
  TColor Colour = clBlack;
};

// Lines drawn across the plot at fixed values of an axis; only a linear axis takes them.
class TqvMpGraphLineColl {
public:
  void Add(float value, TColor colour);
  void Clear() { FItems.clear(); }
  const std::vector<TqvMpGraphLine> &Items() const { return FItems; }
  bool Enabled = true;

private:
  std::vector<TqvMpGraphLine> FItems;
};

// One axis of the graph. Values map to pixels as factor × v + offset, v being the value or,
// on a logarithmic axis, its base-10 logarithm; factor and offset are kept as singles.
class TqvMpGraphAxis {
public:
  TqvMpGraphAxis();

  bool Logarithmic() const { return FLogarithmic; }
  // A logarithmic axis takes no extra lines.
  void SetLogarithmic(bool value);
  void SetPixelRange(int p1, int p2);
  int ValueToPixel(double v) const;
  // The value at a pixel of the range last set.
  double PixelToValue(int p1, int p2, int pixel) const;
  bool HasDecades() const { return FLogarithmic && Minimum > 0; }
  // The first decade's exponent and the number of decades of a logarithmic axis.
  int FirstDecade() const;
  int DecadeCount() const;
  // Values at which the labels stand: the decades (and the one closing the axis), or the
  // divisions after the minimum.
  std::vector<double> LabelValues() const;

  static QString FormatTickValue(double value);
  // The label's text and, with exponent labels, the exponent written small after "10".
  std::pair<QString, QString> TickLabelTexts(double value) const;
  int TickLabelWidth(QPainter &canvas, double value) const;
  // Writes the value's label with its top-left corner at (x, y).
  void DrawTickLabel(QPainter &canvas, int x, double value, int y) const;

  TqvMpGraphLabel Caption;
  TqvMpGraphLineColl ExtraLines;
  bool ShowTicks = true;
  TColor Colour = clBlack;
  int Width = 1;
  QFont TickFont;
  bool ExponentLabels = false;
  int Divisions = 10;
  float Maximum = 0, Minimum = 0;
  float Offset = 0, Factor = 0;
  QPen GridPen;
  bool GridVisible = true;
  QPen MinorGridPen;
  bool MinorGridVisible = false;

private:
  bool FLogarithmic = false;
};

// A self-drawn time-current graph on a panel, showing exactly one data source: a multi-point
// block, the curve records of a library device, a multi-stage device or a withstand
// characteristic. The source stays its owner's. The graph shows the point under the mouse
// as a hint and offers CSV export, tracing and picture copies from its right-button menu.
class TqvMPGraphBox : public QObject {
public:
  explicit TqvMPGraphBox(QWidget *panel);
  ~TqvMPGraphBox() override;
  // Logarithmic axes, x from 1 to 100 and y from 1 to 1000, as the element and library
  // forms show them.
  static TqvMPGraphBox *CreateWithAxes(QWidget *panel, const QString &yCaption, const QString &xCaption);

  void SetMPData(TMpCurveBlock *block);
  void SetCurveCollection(TprCurveRecordColl *collection);
  void SetMsNetDevice(TqvMPGraphDevice *device);
  void SetWithstandCurve(TWithstandCurve *curve);
  TMpCurveBlock *MPData() const { return FBlock; }

  // Fits the axes to the source and repaints.
  void Refresh();
  void SetShowPoints(bool value);
  bool ShowPoints() const { return FShowPoints; }
  void SetHighlightPoint(int n);
  int HighlightPoint() const { return FHighlightPoint; }
  void SetXAxis(const QString &caption, bool logarithmic);
  void SetYAxis(const QString &caption, bool logarithmic);
  void SetVisible(bool value);
  bool GetVisible() const;
  void SetTracer(TqvMPGraphTracer *tracer) { FTracer = tracer; }

  // Draws the whole graph on a canvas the paint box's size times the scale.
  void Draw(QPainter &canvas, bool monochrome, double scale);
  void Layout(QPainter &canvas, double scale);
  // Axis limits from a device, a withstand characteristic or a curve collection; a block
  // keeps the axes as they are.
  void FitAxes();
  bool AxesSpanned() const;
  // Where the x axis's labels go after Layout: each value, its label's left edge and the
  // pixel of its tick and grid line (-1 for the linear minimum, which has none).
  struct TTickLabel {
    double Value;
    int X;
    int Pixel;
    bool Minor;
  };
  std::vector<TTickLabel> XTickLabels(QPainter &canvas) const;
  QRect PlotRect() const { return QRect(FPlotLeft, FPlotTop, FPlotWidth, FPlotHeight); }

  // The point on a drawn curve near the mouse, in pixels.
  bool FindPoint(int x, int y, QPoint &found) const;
  bool FindPointOnBlock(const TMpCurveBlock &block, int x, int y, QPoint &found) const;
  // The hint for the mouse at (x, y), empty when nothing is under it.
  QString HintAt(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(Qt::MouseButton button, int x, int y);
  bool SourceHasPoints() const;

  // The lines of the export file, without line ends.
  QStringList ExportLines() const;
  void ExportCsv();
  void TraceClick();
  void TraceNeedData(int curveIndex, QRect &plot, TGraphPointColl &points);
  void CopyGraph();

  TqvMpGraphAxis &XAxis() { return FXAxis; }
  TqvMpGraphAxis &YAxis() { return FYAxis; }
  TqvMpGraphLabel &Title() { return FTitle; }
  QWidget *PaintBox() const { return FPaintBox; }
  QMenu *PopupMenu() const { return FPopupMenu; }
  QAction *ExportItem() const { return FExportItem; }
  QAction *TraceItem() const { return FTraceItem; }
  QAction *CopyItem() const { return FCopyItem; }
  const QString &LastHint() const { return FLastHint; }

  bool HintsOn = true;
  TColor BackgroundColour;
  TColor CurveColour;
  Qt::PenStyle CurvePenStyle = Qt::SolidLine;

private:
  enum class TSource { Block, Collection, Device, Withstand };
  bool HasSource(TSource kind) const;
  void CheckNoOtherSource(TSource kind) const;
  void Paint(QPainter &canvas);
  void DrawXAxis(QPainter &canvas, double scale);
  void DrawYAxis(QPainter &canvas, double scale);
  void DrawAxisLines(QPainter &canvas, double scale);
  void DrawCaptions(QPainter &canvas, bool monochrome);
  void DrawBlock(QPainter &canvas, const TMpCurveBlock &block, double scale);
  void DrawExtraLines(QPainter &canvas);
  void FitToCurves();
  bool HasDrawableRecords() const;
  QString ValueHint(const QPoint &point) const;
  QStringList CurveCollectionLines() const;

  TqvMpGraphLabel FTitle;
  TqvMpGraphAxis FXAxis, FYAxis;
  TMpCurveBlock *FBlock = nullptr;
  TprCurveRecordColl *FCollection = nullptr;
  TqvMPGraphDevice *FDevice = nullptr;
  TWithstandCurve *FWithstand = nullptr;
  int FHighlightPoint = 0;
  bool FShowPoints = false;
  int FPlotWidth = 0, FPlotLeft = 0, FPlotTop = 0, FPlotHeight = 0, FPlotBottom = 0, FPlotRight = 0;
  int FLastMouseX = -1, FLastMouseY = -1;
  QString FLastHint;
  QMenu *FPopupMenu = nullptr;
  QWidget *FPaintBox = nullptr;
  QFrame *FInnerPanel = nullptr;
  QAction *FExportItem = nullptr;
  QAction *FTraceItem = nullptr;
  QAction *FCopyItem = nullptr;
  TqvMPGraphTracer *FTracer = nullptr;
};
