#pragma once

#include "components/Collections.h"
#include "components/foundation/ColourConversions.h"
#include "platform/base/Exception.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QByteArray;
class QPaintDevice;
class QPainter;
class TMsNetDevice;
class TMsNetDeviceColl;
class TPGDeviceColl;
class TTable;
class TWithstandCurveColl;
class TpgGraph;
class TpgInfoBox;
class TpgStandardDeviceSettingColl;

KAVRO_EXCEPTION(EpgGrid, Exception)

constexpr TColor pgLoadCurrentColour = 32768;
constexpr TColor pgFaultCurrentColour = 255;

// A curve's label on the graph: its rectangle and the curve it names.
struct TpgCurveLabel {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int CurveNumber = 0;
};

class TpgCurveLabelColl : public TqvBaseColl {
public:
  explicit TpgCurveLabelColl(int maxItems);
  TpgCurveLabel *GetLabel(int i) const { return static_cast<TpgCurveLabel *>(GetItem(i)); }
  // Placement 0 above the anchor, 2 left of it, 3 right of it, any other below it; a label
  // that overlaps one placed before is pushed aside.
  TpgCurveLabel *AddLabel(int curveNumber, const QString &text, QPoint anchor, int placement, int rightLimit,
                          TColor colour, QPainter &canvas, bool monochrome, double scale);
  static bool HitTest(const TpgCurveLabel &label, int x, int y);
};

// The grading graph as a whole: the device graphs it owns, the multi-stage devices and
// withstand characteristics it shows, its logarithmic axes and the mapping of currents and
// times to pixels, and the drawing of frame, grid, headings, curves, labels and markers.
class TpgGrid {
public:
  static constexpr int Slots = 20;
  static constexpr int NothingFound = 268435455;
  static constexpr TColor ChangeColour = 16711935;

  // The grid of the grading window, drawn on the paint device (a widget or an image).
  explicit TpgGrid(QPaintDevice *paintBox);
  // The small graph of a property pop-up: the device list only, no labels.
  static std::unique_ptr<TpgGrid> CreateCompact(int extraLeftMargin, int extraTopMargin, int axisUnits,
                                                QPaintDevice *paintBox);
  ~TpgGrid();
  TpgGrid(const TpgGrid &) = delete;
  TpgGrid &operator=(const TpgGrid &) = delete;

  // Builds the graph; gives back the names of the selected elements whose library record
  // was not found, which are left out. Without selected elements no element table is needed.
  QStringList LoadDevices(TTable *elementTable, TTable *library1, TTable *library2, const TPGDeviceColl &devices,
                          const std::vector<std::pair<int, int>> &selected, TMsNetDeviceColl *multiStage,
                          TWithstandCurveColl *withstand, double referencekV);
  void SetReferenceVoltage(double kV);
  void CalculateAxisLimits(double faultCurrent);
  void CalculateScales(double faultCurrent);
  void CalculateMargins(const QRect &rect, QPainter &canvas, double scale);
  void SetAxisLimits(int currentLow, int currentHigh, int timeLow, int timeHigh);
  void CopyGeometryToGraphs();

  int CurrentToX(double current) const;
  int TimeToY(double time) const;
  double XToCurrent(int x) const;
  double YToTime(int y) const;
  bool PointInPlot(int x, int y) const;
  QRect PlotRect() const { return QRect(PlotLeft, PlotTop, PlotWidth, PlotHeight); }

  void FillBackground(const QRect &rect, QPainter &canvas) const;
  void DrawAxesAndGrid(QPainter &canvas, bool monochrome, double scale);
  // On screen in colour at scale 1; printing and picture copies give their own.
  void DrawCurves(QPainter &canvas, bool monochrome = false, double scale = 1);
  void DrawLabels(int rightLimit, QPainter &canvas, bool monochrome, double scale);
  void DrawCurrentLine(QPainter &canvas, TColor colour, double current, int textOffset, double scale, bool monochrome,
                       QPoint &top, QPoint &bottom) const;
  void DrawFaultCurrentMarker(QPainter &canvas, bool monochrome, double current, double scale) const;
  void DrawLoadCurrentMarker(QPainter &canvas, bool monochrome, double current, double scale) const;

  int GetCurveKind(int n) const;
  int GetCurveListIndex(int n) const;
  QString GetCurveDescription(int n) const;
  QString GetCurveId(int n) const;
  QString GetCurveNumberText(int n) const;
  TpgInfoBox *GetCurveInfoBox(int n) const;
  TColor GetCurveColour(int n) const;
  int GetCurveDashLength(int n) const;
  double GetCurveTime(int n, double current) const;
  QString GetDeviceId(int deviceNumber) const;
  int GetDeviceCount() const;

  void CollectStandardSettings();
  void ApplyStandardSettings(const TpgStandardDeviceSettingColl &snapshot);
  void ApplyMultiStageSettings(const TMsNetDeviceColl &devices);
  // Ten records of 32 bytes: a relay's phase current setting and time multiplier, then its
  // earth-fault ones; a fuse's or breaker's rating in the first 8 bytes.
  QByteArray GetSettingsTable() const;
  bool AnySettingsChanged() const;
  void StoreAllSettings();
  void SetMultiStageChangeGraph(const TMsNetDevice *device);
  void SetCurrentFactors(const QByteArray &table, double value);
  bool AnyCurrentFactorNotOne() const;

  TpgGraph *Graph(int slot) const;
  TPGDeviceColl &Devices() { return *FDevices; }
  const TPGDeviceColl &Devices() const { return *FDevices; }
  TpgStandardDeviceSettingColl *Snapshot() const { return FSnapshot.get(); }
  TpgCurveLabelColl *Labels() const { return FLabels.get(); }
  TMsNetDevice *ChangeGraph() const { return FChangeGraph.get(); }
  // The multi-stage devices the graph shows; they stay their owner's.
  TMsNetDeviceColl *MultiStage() const { return FMultiStage; }
  void SetExtraGraph(std::unique_ptr<TpgGraph> graph);
  int ClientWidth() const;
  int ClientHeight() const;

  int MainFontSize = 8, SmallFontSize = 5;
  double CurrentDecadesPerPixel = 0, TimeDecadesPerPixel = 0;
  int ExtraLeftMargin = 8, ExtraTopMargin = 8;
  int SingleStageCount = 0, MultiStageCount = 0, WithstandCount = 0;
  int PlotHeight = 0, PlotWidth = 0, PlotLeft = 40, PlotTop = 40;
  int CurrentDecadeLow = 0, CurrentDecadeHigh = 4, TimeDecadeLow = -1, TimeDecadeHigh = 3;
  double ReferencekV = 0;
  QString Title;
  QRect TitleRect;
  int GridStyle = 0, AxisUnits = 0;
  QString Heading;

private:
  struct TCompact {};
  TpgGrid(QPaintDevice *paintBox, TCompact);
  void DrawPowerLabel(QPainter &canvas, int exponent, bool timeAxis, int at, double scale, bool origin);
  void AddCurveLabel(int curveNumber, const QString &text, QPoint last, double timeAtTop, TColor colour,
                     int rightLimit, QPainter &canvas, bool monochrome, double scale);

  QPaintDevice *FPaintBox;
  std::unique_ptr<TpgStandardDeviceSettingColl> FSnapshot;
  std::unique_ptr<TpgCurveLabelColl> FLabels;
  std::unique_ptr<TPGDeviceColl> FDevices;
  std::unique_ptr<TMsNetDevice> FChangeGraph;
  TMsNetDeviceColl *FMultiStage = nullptr;
  TWithstandCurveColl *FWithstand = nullptr;
  std::unique_ptr<TpgGraph> FExtraGraph;
  std::array<std::unique_ptr<TpgGraph>, Slots> FGraphs;
};
