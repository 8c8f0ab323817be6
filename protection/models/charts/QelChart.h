#pragma once

#include "platform/charts/Chart.h"

#include <QPen>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class TChartAxis;
class TLineSeries;
class TqvDPIHelper;

// Puts the widget in its owner's layout (made when the owner has none), so that it fills the
// owner with whatever else the layout holds.
void FillOwner(QWidget *widget);

// A line of CSV fields, each enclosed in double quotes when it holds a blank, a control
// character, a comma or a double quote.
QString QelCsvLine(const QStringList &fields);

// Writes the lines to the file; raises the file system's error when it cannot be written.
void WriteChartLines(const QString &fileName, const QStringList &lines);
// Asks for a CSV file name in a save dialog with the title (and the proposed name, when
// given), writes the lines there and shows the export-complete notice.
void ExportChartLines(QWidget *parent, const QString &title, const QString &defaultName, const QStringList &lines);

// Minimum, maximum and increment of an axis, as the chart and the rescale dialog pass them.
struct TScaleRecord {
  double Minimum = 0;
  double Maximum = 0;
  double Increment = 0;
};

// The program's common chart: its look, the popup menu (copy, save data as CSV, rescale),
// point hints on hover, axis labels of steady width, and a zero line. A concrete chart gives
// the axis line width and background colour and calls Initialise at the end of its
// constructor.
class TQelChart : public TChart {
  Q_OBJECT
public:
  explicit TQelChart(QWidget *owner);
  ~TQelChart() override;

  TScaleRecord GetBottomAxisScale() const;
  TScaleRecord GetLeftAxisScale() const;
  // Zeros when no series has an axis of its own.
  TScaleRecord GetRightAxisScale() const;
  void SetBottomAxisScale(const TScaleRecord &scale);
  void SetLeftAxisScale(const TScaleRecord &scale);
  // Does nothing when no series has an axis of its own.
  void SetRightAxisScale(const TScaleRecord &scale);
  QString GetRightAxisTitle() const;
  // The own vertical axis of the first series that has one; nullptr when none has.
  TChartAxis *RightAxis() const;

  // A menu item with the caption and (when given) the handler, appended to the menu.
  QAction *AddMenuItem(QMenu &menu, const std::function<void()> &handler, const QString &caption);
  QMenu &PopupMenu() const { return *FPopupMenu; }
  // The menu's data commands, which a chart's owner may point at handlers of its own.
  QAction *SaveItem() const { return FSaveItem; }
  QAction *RescaleItem() const { return FRescaleItem; }
  void SetBackgroundColour(const QColor &colour);
  QColor BackgroundColourSetting() const { return FBackgroundColour; }
  // Shows the text as the chart's hint at the mouse position.
  void ShowHintAtCursor(const QString &text);
  const QString &LastHint() const { return FLastHint; }
  bool Copying() const { return FCopying; }
  QPen ZeroLinePen;

  // The lines of the chart's data as CSV: series titles, axis titles, then the points.
  QStringList ChartDataCsvLines() const;

  // Menu commands.
  void CopyChartToClipboard();
  virtual void SaveChartDataAsCsv();
  virtual void Rescale();
  // The hint of a point: bottom axis title and x, left axis title and y.
  virtual void ShowPointHint(TLineSeries &series, int index);
  // Enables the data commands when there is a series, as the right button does before the
  // menu shows.
  void UpdateMenuItems();

protected:
  virtual int GetLineWidth() const = 0;
  virtual QColor GetBackgroundColour() const = 0;
  virtual void AfterDraw(QPainter &painter);
  virtual void BeforeDrawSeries(QPainter &painter);
  virtual void MeasureAxisLabel(TChartAxis &axis, QString &text);
  // A chart that shows other values than it plots rewrites a vertical axis's label of the
  // value; true when it did (the label's width then counts whatever its value).
  virtual bool ConvertAxisLabel(TChartAxis &axis, double value, QString &text);
  virtual void SeriesClick(TLineSeries &series, int index) = 0;
  // Sets the look and builds the menu; derived charts extend it and call it once, at the end
  // of the most derived constructor that needs the chart's virtual settings.
  virtual void Initialise();
  // Runs the rescale dialog on the three scales; true when the user chose OK.
  bool RunRescaleDialog(TScaleRecord &x, TScaleRecord &left, TScaleRecord &right);
  void ApplyScales(const TScaleRecord &x, const TScaleRecord &left, const TScaleRecord &right);

  void mouseMoveEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

  QAction *FSaveItem = nullptr;
  QAction *FRescaleItem = nullptr;

private:
  struct TLabelWidth {
    int Measured = 0;
    int Applied = -1;
  };
  void ApplyLabelWidth(TChartAxis &axis, TLabelWidth &width, bool always);

  TqvDPIHelper *FDPIHelper = nullptr;
  QMenu *FPopupMenu = nullptr;
  QColor FBackgroundColour;
  bool FCopying = false;
  QPoint FLastMouse{-1, -1};
  TLabelWidth FLeftWidth;
  TLabelWidth FRightWidth;
  QString FLastHint;
};
