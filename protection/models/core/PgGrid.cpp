#include "protection/models/core/PgGrid.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CurveRecords.h"
#include "protection/models/core/InfoBox.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/WithstandCurve.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

constexpr int GridDefaultMargin = 40;
constexpr int GridSettingsRecordSize = 32;
constexpr int GridSettingsRecords = 10;
constexpr TColor GridNoCurveColour = 16777215;
constexpr TColor GridMajorColour = 8421504;
constexpr TColor GridMinorColour = 12632256;

int GridRound(double v) { return int(std::nearbyint(v)); }
int GridInt(TDataSet &row, const char *name) { return row.FieldByName(QString::fromLatin1(name)).AsInteger(); }

QFont GridFont(int pointSize, bool bold = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(std::max(1, pointSize));
  font.setBold(bold);
  return font;
}

int GridTextWidth(QPainter &canvas, const QString &text) { return QFontMetrics(canvas.font()).horizontalAdvance(text); }
int GridTextHeight(QPainter &canvas, const QString &text) {
  return QFontMetrics(canvas.font()).boundingRect(text).height();
}

// Writes text with its top-left corner at (x, y).
void GridTextOut(QPainter &canvas, int x, int y, const QString &text) {
  canvas.drawText(QPoint(x, y + QFontMetrics(canvas.font()).ascent()), text);
}

} // namespace

// ---- TpgCurveLabelColl ----------------------------------------------------------------

TpgCurveLabelColl::TpgCurveLabelColl(int maxItems) : TqvBaseColl(maxItems, maxItems) {
  SetDescription(QStringLiteral("PG Curve Labels"));
}

TpgCurveLabel *TpgCurveLabelColl::AddLabel(int curveNumber, const QString &text, QPoint anchor, int placement,
                                          int rightLimit, TColor colour, QPainter &canvas, bool monochrome,
                                          double scale) {
  const int width = GridTextWidth(canvas, text) + GridRound(4 * scale);
  const int height = GridTextHeight(canvas, text);
  TpgCurveLabel label;
  label.CurveNumber = curveNumber;
  switch (placement) {
  case 0:
    label.Left = anchor.x() - width / 2;
    label.Top = anchor.y() - height;
    break;
  case 2:
    label.Left = anchor.x() - width;
    label.Top = anchor.y() - height / 2;
    break;
  case 3:
    label.Left = anchor.x();
    label.Top = anchor.y() - height / 2;
    break;
  default:
    label.Left = anchor.x() - width / 2;
    label.Top = anchor.y();
    break;
  }
  label.Right = label.Left + width;
  label.Bottom = label.Top + height;
  const int gap = GridRound(scale);
  label.Top -= gap;
  label.Bottom += gap;
  for (int i = 0; i < Count(); ++i) {
    const TpgCurveLabel &placed = *GetLabel(i);
    const bool overlaps = label.Left < placed.Right && placed.Left < label.Right && label.Top < placed.Bottom &&
                          placed.Top < label.Bottom;
    if (!overlaps)
      continue;
    if (label.Left < anchor.x()) {
      label.Right = placed.Left - gap;
      label.Left = label.Right - width;
    } else {
      label.Left = placed.Right + gap;
      label.Right = label.Left + width;
      if (label.Right > rightLimit) {
        label.Right = anchor.x() - gap;
        label.Left = label.Right - width;
      }
    }
  }
  TpgCurveLabel *added = AddItem(std::make_unique<TpgCurveLabel>(label));
  const TColor fill = !monochrome ? colour : ProgramSettings.MonoLineStyle == 1 ? ColourToGrey(colour) : 0;
  canvas.fillRect(QRect(QPoint(label.Left, label.Top), QPoint(label.Right - 1, label.Bottom - 1)), ColourToQColor(fill));
  GridTextOut(canvas, label.Left + GridRound(2 * scale), label.Top + gap, text);
  return added;
}

bool TpgCurveLabelColl::HitTest(const TpgCurveLabel &label, int x, int y) {
  return x >= label.Left && x < label.Right && y >= label.Top && y < label.Bottom;
}

// ---- TpgGrid --------------------------------------------------------------------------

TpgGrid::TpgGrid(QPaintDevice *paintBox)
    : FPaintBox(paintBox), FSnapshot(std::make_unique<TpgStandardDeviceSettingColl>()),
      FLabels(std::make_unique<TpgCurveLabelColl>(Slots)), FDevices(std::make_unique<TPGDeviceColl>()) {
  GridStyle = ProgramSettings.ProtGraphGridStyle;
  AxisUnits = ProgramSettings.ProtGraphAxisUnits;
}

TpgGrid::TpgGrid(QPaintDevice *paintBox, TCompact) : FPaintBox(paintBox), FDevices(std::make_unique<TPGDeviceColl>()) {}

std::unique_ptr<TpgGrid> TpgGrid::CreateCompact(int extraLeftMargin, int extraTopMargin, int axisUnits,
                                                QPaintDevice *paintBox) {
  std::unique_ptr<TpgGrid> grid(new TpgGrid(paintBox, TCompact{}));
  grid->ExtraLeftMargin = extraLeftMargin;
  grid->ExtraTopMargin = extraTopMargin;
  grid->AxisUnits = axisUnits;
  return grid;
}

TpgGrid::~TpgGrid() = default;

TpgGraph *TpgGrid::Graph(int slot) const { return slot >= 1 && slot <= Slots ? FGraphs[size_t(slot - 1)].get() : nullptr; }

void TpgGrid::SetExtraGraph(std::unique_ptr<TpgGraph> graph) { FExtraGraph = std::move(graph); }

int TpgGrid::ClientWidth() const { return FPaintBox ? FPaintBox->width() : 0; }
int TpgGrid::ClientHeight() const { return FPaintBox ? FPaintBox->height() : 0; }

void TpgGrid::SetReferenceVoltage(double kV) {
  ReferencekV = kV;
  QString heading = GetMessageText(5, 8025, 62);
  Heading = heading.replace(QLatin1Char('*'), FloatToGeneral5(kV));
}

// A selected element whose library record is missing is left out, and named for the window
// to show; the others are built.
QStringList TpgGrid::LoadDevices(TTable *elements, TTable *library1, TTable *library2,
                                 const TPGDeviceColl &devices, const std::vector<std::pair<int, int>> &selected,
                                 TMsNetDeviceColl *multiStage, TWithstandCurveColl *withstand, double referencekV) {
  PlotLeft = PlotTop = GridDefaultMargin;
  GridStyle = ProgramSettings.ProtGraphGridStyle;
  AxisUnits = ProgramSettings.ProtGraphAxisUnits;
  SetReferenceVoltage(referencekV);
  FDevices->Assign(devices);
  FMultiStage = multiStage;
  FWithstand = withstand;
  SingleStageCount = int(selected.size());
  MultiStageCount = multiStage ? multiStage->Count() : 0;
  WithstandCount = withstand ? withstand->Count() : 0;
  for (auto &graph : FGraphs)
    graph.reset();
  QStringList skipped;
  for (size_t s = 0; elements && s < selected.size() && int(s) < Slots / 2; ++s) {
    TTable &elementTable = *elements;
    const int i = int(s) + 1;
    const auto [typeCode, seqNo] = selected[s];
    if (!elementTable.Locate(QStringLiteral("TYPECODE;SEQNO"), {typeCode, seqNo}))
      continue;
    const int keyCode = GridInt(elementTable, "KEY1CODE");
    TTable *library = GridInt(elementTable, "KEY1LIB") == 2 ? library2 : library1;
    if (!library || !library->Locate(QStringLiteral("KEYID;KEYVERSION;RECNUMBER"),
                                     {int(uint32_t(keyCode) >> 16), keyCode & 0xFFFF, 0})) {
      skipped << elementTable.FieldByName(QStringLiteral("ELEMENT_NAME")).AsString();
      continue;
    }
    const int entry = FDevices->IndexOf(tcProtectionDevice, seqNo);
    if (entry > 0)
      FDevices->GetDevice(entry)->ListIndex = i;
    const int subclass = GridInt(*library, "SUBCLASS");
    const auto load = [&](int slot, bool earthFault) {
      auto graph = std::make_unique<TpgGraph>();
      graph->EarthFault = earthFault;
      graph->Load(entry, elementTable, *library, referencekV);
      FGraphs[size_t(slot - 1)] = std::move(graph);
    };
    if (subclass == 4 || subclass == 400 || subclass == 4000) {
      const int fitted = GridInt(elementTable, "INTVAL5");
      const bool earth = (fitted & 8) != 0;
      const bool phase = (fitted & 7) >= 1;
      if (earth)
        load(i + 10, true);
      if (phase || !earth)
        load(i, false);
    } else
      load(i, false);
  }
  for (int j = 0; j < MultiStageCount; ++j) {
    TMsNetDevice *device = multiStage->GetDevice(j);
    const int entry = FDevices->IndexOf(tcProtectionDevice, device->SeqNo);
    if (entry > 0) {
      FDevices->GetDevice(entry)->ListIndex = j;
      device->SetDeviceNumber(entry);
    }
    device->SetOffset(float(referencekV > 0 ? device->BusbarVoltage / referencekV : 1));
  }
  for (int j = 0; j < WithstandCount; ++j) {
    TWithstandCurve *curve = withstand->GetItem(j);
    const int entry = FDevices->IndexOf(curve->Typecode, curve->SeqNo);
    if (entry > 0) {
      FDevices->GetDevice(entry)->ListIndex = j;
      curve->SetNumber(entry);
    }
    curve->SetCurrentFactor(float(referencekV > 0 ? curve->Voltage / referencekV : 1));
  }
  return skipped;
}

// Whole decades round every curve. A fault current alone spans the four decades below it.
void TpgGrid::CalculateAxisLimits(double faultCurrent) {
  int iMax = 0, tMax = 0, iMin = NothingFound, tMin = NothingFound;
  if (faultCurrent > 0)
    iMax = GridRound(std::log10(faultCurrent) + 0.5);
  const auto widen = [&](double lowI, double highI, double lowT, double highT) {
    if (!std::isfinite(lowI) || !std::isfinite(highI) || !std::isfinite(lowT) || !std::isfinite(highT))
      return;
    iMin = std::min(iMin, GridRound(lowI));
    tMin = std::min(tMin, GridRound(lowT));
    iMax = std::max(iMax, GridRound(highI));
    tMax = std::max(tMax, GridRound(highT));
  };
  for (int j = 0; j < WithstandCount; ++j) {
    const TWithstandCurve *curve = FWithstand->GetItem(j);
    widen(std::log10(curve->MinCurrent()), std::log10(curve->MaxCurrent()), std::log10(curve->MinTime()),
          std::log10(curve->MaxTime()));
  }
  for (int j = 0; j < MultiStageCount; ++j) {
    TMsNetDevice *device = FMultiStage->GetDevice(j);
    device->UpdateStagePickups();
    if (device->StageCount() > 0)
      widen(std::log10(device->MinCurrent()), std::log10(device->MaxCurrent()), std::log10(device->MinTime()),
            std::log10(device->MaxTime()));
  }
  for (const auto &graph : FGraphs) {
    if (!graph)
      continue;
    double lowI = 0, highI = 0, lowT = 0, highT = 0;
    graph->GetExtents(lowI, highI, lowT, highT);
    widen(lowI - 0.5, highI + 1, lowT - 0.5, highT + 1);
  }
  if (iMax != 0 || iMin != NothingFound) {
    if (iMin == NothingFound) {
      iMin = iMax - 4;
      tMin = -1;
      tMax = 3;
    }
    tMin = std::max(tMin, -4);
    tMax = std::min(tMax, 5);
  } else {
    iMin = 0;
    iMax = 4;
    tMin = -1;
    tMax = 3;
  }
  SetAxisLimits(iMin, iMax, tMin, tMax);
}

void TpgGrid::SetAxisLimits(int currentLow, int currentHigh, int timeLow, int timeHigh) {
  CurrentDecadeLow = currentLow;
  CurrentDecadeHigh = std::max(currentHigh, currentLow + 1);
  TimeDecadeLow = timeLow;
  TimeDecadeHigh = std::max(timeHigh, timeLow + 1);
  if (PlotWidth > 0)
    CurrentDecadesPerPixel = double(CurrentDecadeHigh - CurrentDecadeLow) / PlotWidth;
  if (PlotHeight > 0)
    TimeDecadesPerPixel = double(TimeDecadeHigh - TimeDecadeLow) / PlotHeight;
}

void TpgGrid::CalculateScales(double faultCurrent) {
  CalculateAxisLimits(faultCurrent);
  PlotWidth = ClientWidth() - 2 * PlotLeft;
  PlotHeight = ClientHeight() - 2 * PlotTop;
  SetAxisLimits(CurrentDecadeLow, CurrentDecadeHigh, TimeDecadeLow, TimeDecadeHigh);
}

void TpgGrid::CalculateMargins(const QRect &rect, QPainter &canvas, double scale) {
  MainFontSize = GridRound(8 * scale);
  SmallFontSize = GridRound(5 * scale);
  canvas.setFont(GridFont(MainFontSize));
  const int h10 = GridTextHeight(canvas, QStringLiteral("10"));
  if (AxisUnits == 1) {
    PlotLeft = GridRound(GridTextWidth(canvas, QStringLiteral("10000")) + scale * ExtraLeftMargin) + rect.left();
    PlotTop = GridRound(h10 * 2.3 + scale * ExtraTopMargin) + rect.top();
  } else {
    PlotTop = GridRound(2.0 * h10 + scale * ExtraTopMargin) + rect.top();
    const int widest = std::max(GridTextWidth(canvas, QString::number(std::nearbyint(std::pow(10.0, TimeDecadeHigh)))),
                                GridTextWidth(canvas, QString::number(std::nearbyint(std::pow(10.0, TimeDecadeLow)))));
    PlotLeft = GridRound(widest + scale * ExtraLeftMargin) + rect.left();
  }
  const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
  PlotWidth = right - 2 * PlotLeft;
  PlotHeight = bottom - 2 * PlotTop;
  SetAxisLimits(CurrentDecadeLow, CurrentDecadeHigh, TimeDecadeLow, TimeDecadeHigh);
  CopyGeometryToGraphs();
}

void TpgGrid::CopyGeometryToGraphs() {
  const TpgPlotGeometry plot{CurrentDecadeLow, CurrentDecadeHigh, PlotLeft, CurrentDecadeHigh - CurrentDecadeLow,
                             TimeDecadeLow, TimeDecadeHigh, PlotTop, TimeDecadeHigh - TimeDecadeLow,
                             PlotWidth, PlotHeight};
  for (auto &graph : FGraphs)
    if (graph)
      graph->Plot = plot;
  if (FExtraGraph)
    FExtraGraph->Plot = plot;
}

int TpgGrid::CurrentToX(double current) const {
  if (current <= 0)
    return 0;
  return GridRound((std::log10(current) - CurrentDecadeLow) * PlotWidth / (CurrentDecadeHigh - CurrentDecadeLow)) + PlotLeft;
}

int TpgGrid::TimeToY(double time) const {
  if (time <= 0)
    return 0;
  return PlotHeight + PlotTop - GridRound((std::log10(time) - TimeDecadeLow) * PlotHeight / (TimeDecadeHigh - TimeDecadeLow));
}

double TpgGrid::XToCurrent(int x) const {
  return std::pow(10.0, double(x - PlotLeft) / PlotWidth * (CurrentDecadeHigh - CurrentDecadeLow) + CurrentDecadeLow);
}

double TpgGrid::YToTime(int y) const {
  return std::pow(10.0, TimeDecadeHigh - double(y - PlotTop) / PlotHeight * (TimeDecadeHigh - TimeDecadeLow));
}

bool TpgGrid::PointInPlot(int x, int y) const {
  return PlotLeft <= x && x <= PlotLeft + PlotWidth && PlotTop <= y && y <= PlotTop + PlotHeight;
}

void TpgGrid::FillBackground(const QRect &rect, QPainter &canvas) const {
  canvas.fillRect(rect, ColourToQColor(ProgramSettings.GraphBgColour));
}

// A power of ten as a label: "10" with its exponent small beside it, or the value itself.
void TpgGrid::DrawPowerLabel(QPainter &canvas, int exponent, bool timeAxis, int at, double scale, bool origin) {
  const int left = PlotLeft, bottom = PlotTop + PlotHeight, e = PlotTop / 8;
  canvas.setFont(GridFont(MainFontSize));
  if (AxisUnits != 1) {
    const QString text = FloatToGeneral(std::pow(10.0, exponent), 15);
    const int w = GridTextWidth(canvas, text), h = GridTextHeight(canvas, text);
    if (timeAxis)
      GridTextOut(canvas, left - e - w, at - h / 2, text);
    else
      GridTextOut(canvas, at - w / 2, bottom + h / 2, text);
    return;
  }
  const int w4 = GridTextWidth(canvas, QStringLiteral("1000")), w2 = GridTextWidth(canvas, QStringLiteral("10"));
  const int hn = GridTextHeight(canvas, QStringLiteral("10"));
  canvas.setFont(GridFont(SmallFontSize));
  const int hs = GridTextHeight(canvas, QStringLiteral("10"));
  const QString power = QString::number(exponent);
  const auto write = [&](int x, int y, int xs, int ys) {
    canvas.setFont(GridFont(MainFontSize));
    GridTextOut(canvas, x, y, QStringLiteral("10"));
    canvas.setFont(GridFont(SmallFontSize));
    GridTextOut(canvas, xs, ys, power);
  };
  if (timeAxis)
    write(left - w4, at - hn / 2, left - w4 + w2, at - (hn + hs) / 2);
  else if (origin)
    write(left - (w4 - w2) / 2, bottom + hn / 2, left + (w4 - w2) / 2, bottom + hs / 2);
  else
    write(at - w2 / 2, bottom + hn / 2, at + w2 / 2, bottom + hs / 2);
  (void)scale;
}

void TpgGrid::DrawAxesAndGrid(QPainter &canvas, bool monochrome, double scale) {
  const int q = PlotTop / 4, e = PlotTop / 8;
  const int left = PlotLeft, top = PlotTop, right = PlotLeft + PlotWidth, bottom = PlotTop + PlotHeight;
  canvas.save();
  QPen axisPen(Qt::black);
  axisPen.setWidth(GridRound(ProgramSettings.GraphAxisWidth * scale));
  canvas.setPen(axisPen);
  canvas.drawLine(left, top - q, left, bottom + e);
  canvas.drawLine(left - e, bottom, right + q, bottom);
  DrawPowerLabel(canvas, TimeDecadeLow, true, bottom, scale, true);
  DrawPowerLabel(canvas, CurrentDecadeLow, false, left, scale, true);

  const QColor headingColour = monochrome ? Qt::black : ColourToQColor(ProgramSettings.GraphLabelColour);
  canvas.setPen(headingColour);
  canvas.setFont(GridFont(MainFontSize, true));
  const int h = GridTextHeight(canvas, QStringLiteral("10"));
  GridTextOut(canvas, GridRound((PlotWidth - GridTextWidth(canvas, Heading)) / 2.0) + left, top / 2 - h / 2, Heading);
  if (!Title.isEmpty()) {
    // A title wider than the plot starts at the page's edge rather than before it.
    const int x = std::max(0, GridRound((PlotWidth - GridTextWidth(canvas, Title)) / 2.0) + left);
    const int y = GridRound(top * 0.6) + bottom;
    GridTextOut(canvas, x, y, Title);
    TitleRect = QRect(x, y, GridTextWidth(canvas, Title), GridTextHeight(canvas, Title));
  }
  canvas.setFont(GridFont(MainFontSize));
  const QString timeCaption = GetMessageText(5, 8025, 47);
  const QString currentCaption = GetMessageText(5, 8025, 48);
  GridTextOut(canvas, left - GridTextWidth(canvas, timeCaption) / 2, top / 2 - h / 2, timeCaption);
  GridTextOut(canvas, right - GridTextWidth(canvas, currentCaption) * 5 / 8,
          bottom + GridTextHeight(canvas, currentCaption) * 11 / 8, currentCaption);

  QPen major(ColourToQColor(GridMajorColour));
  major.setWidth(GridRound(scale));
  QPen minor(ColourToQColor(GridMinorColour));
  minor.setWidth(GridRound(scale));
  const auto minorWanted = [this](int i) { return GridStyle == 1 || (GridStyle == 0 && i == 5); };
  const int n = CurrentDecadeHigh - CurrentDecadeLow;
  for (int m = 1; m <= n; ++m) {
    canvas.setPen(minor);
    for (int i = 2; i <= 9; ++i)
      if (minorWanted(i)) {
        const int x = left + GridRound(((m - 1) + std::log10(double(i))) * PlotWidth / n);
        canvas.drawLine(x, bottom + (i == 5 ? 5 : 0), x, top);
      }
    canvas.setPen(major);
    const int x = left + GridRound(double(m) * PlotWidth / n);
    canvas.drawLine(x, bottom + e, x, top);
    canvas.setPen(Qt::black);
    DrawPowerLabel(canvas, CurrentDecadeLow + m, false, x, scale, false);
  }
  const int k = GridRound(TimeDecadeHigh - TimeDecadeLow);
  for (int i = 0; i < k; ++i) {
    canvas.setPen(minor);
    for (int j = 2; j <= 9; ++j)
      if (minorWanted(j)) {
        const int y = bottom - GridRound((i + std::log10(double(j))) * PlotHeight / k);
        canvas.drawLine(left - (j == 5 ? 5 : 0), y, right, y);
      }
    canvas.setPen(major);
    const int y = bottom - GridRound(double(i + 1) * PlotHeight / k);
    canvas.drawLine(left - e, y, right, y);
    canvas.setPen(Qt::black);
    DrawPowerLabel(canvas, TimeDecadeLow + i + 1, true, y, scale, false);
  }
  canvas.restore();
}

void TpgGrid::DrawCurves(QPainter &canvas, bool monochrome, double scale) {
  canvas.setBrush(ColourToQColor(ProgramSettings.GraphBgColour));
  for (int i = 1; i <= Slots / 2; ++i)
    for (TpgGraph *graph : {Graph(i), Graph(i + 10)})
      if (graph && graph->Shown)
        graph->Draw(canvas, monochrome, scale);
  if (FExtraGraph)
    FExtraGraph->Draw(canvas, monochrome, scale);
  const QRect plot = PlotRect();
  const double iMin = std::pow(10.0, CurrentDecadeLow), iMax = std::pow(10.0, CurrentDecadeHigh);
  const double tMin = std::pow(10.0, TimeDecadeLow), tMax = std::pow(10.0, TimeDecadeHigh);
  for (int j = 0; j < MultiStageCount; ++j) {
    TMsNetDevice *device = FMultiStage->GetDevice(j);
    device->UpdateStagePickups();
    device->DrawCharacteristic(canvas, monochrome, scale, plot, iMin, iMax, tMin, tMax);
  }
  if (FChangeGraph) {
    FChangeGraph->UpdateStagePickups();
    FChangeGraph->DrawCharacteristic(canvas, monochrome, scale, plot, iMin, iMax, tMin, tMax);
  }
  for (int j = 0; j < WithstandCount; ++j)
    FWithstand->GetItem(j)->Draw(canvas, monochrome, scale, plot, iMin, iMax, tMin, tMax);
}

// A curve that has left the plot at the top current is labelled in the lower right corner;
// otherwise the label follows the curve's last point, never right of the plot.
void TpgGrid::AddCurveLabel(int curveNumber, const QString &text, QPoint last, double timeAtTop, TColor colour,
                            int rightLimit, QPainter &canvas, bool monochrome, double scale) {
  const int right = PlotLeft + PlotWidth, bottom = PlotTop + PlotHeight;
  const int y = TimeToY(timeAtTop);
  const QPoint anchor = timeAtTop <= 0 || y > bottom ? QPoint(right, bottom) : QPoint(std::min(last.x(), right), y);
  FLabels->AddLabel(curveNumber, text, anchor, 3, rightLimit, colour, canvas, monochrome, scale);
}

void TpgGrid::DrawLabels(int rightLimit, QPainter &canvas, bool monochrome, double scale) {
  if (!FLabels || !ProgramSettings.ProtGraphShowLabels)
    return;
  FLabels->Clear();
  canvas.save();
  canvas.setFont(GridFont(GridRound(scale * 8)));
  canvas.setPen(Qt::white);
  const double topCurrent = std::pow(10.0, CurrentDecadeHigh);
  for (int n = 1; n <= FDevices->Count(); ++n) {
    const TPGDevice &entry = *FDevices->GetDevice(n);
    if (entry.Kind == pgdkSingleStage) {
      for (const int offset : {0, 10})
        if (TpgGraph *graph = Graph(entry.ListIndex + offset); graph && graph->Shown)
          AddCurveLabel(n + offset, graph->NumberText, graph->GetLastPoint(), graph->TimeAtCurrent(topCurrent),
                        graph->Colour, rightLimit, canvas, monochrome, scale);
    } else if (entry.Kind == pgdkMultiStage && FMultiStage && entry.ListIndex < MultiStageCount) {
      TMsNetDevice *device = FMultiStage->GetDevice(entry.ListIndex);
      if (device->Visible()) {
        double time = 0;
        int stage = 0;
        device->FindFastestStage(true, topCurrent, time, stage);
        AddCurveLabel(n, device->Label(), device->GetLastPointScreenPos(), time, device->Colour(), rightLimit, canvas,
                      monochrome, scale);
      }
    } else if (entry.Kind == pgdkWithstand && FWithstand && entry.ListIndex < WithstandCount) {
      TWithstandCurve *curve = FWithstand->GetItem(entry.ListIndex);
      if (curve->Shown)
        for (int l = 0; l < curve->GetLabelCount() && l < int(curve->Labels.size()); ++l)
          FLabels->AddLabel(n, curve->NumberText, QPoint(curve->Labels[size_t(l)].X, curve->Labels[size_t(l)].Y),
                            curve->Labels[size_t(l)].Placement, rightLimit, curve->Colour, canvas, monochrome, scale);
    }
  }
  canvas.restore();
}

void TpgGrid::DrawCurrentLine(QPainter &canvas, TColor colour, double current, int textOffset, double scale,
                              bool monochrome, QPoint &top, QPoint &bottom) const {
  QPen pen(monochrome ? QColor(Qt::black) : ColourToQColor(colour));
  pen.setWidth(GridRound(ProgramSettings.OtherLineWidth * scale));
  canvas.setPen(pen);
  const int x = CurrentToX(current);
  top = QPoint(x, PlotTop - PlotTop / 10);
  bottom = QPoint(x, PlotTop + PlotHeight + PlotTop / 10);
  canvas.drawLine(top, bottom);
  canvas.setFont(GridFont(GridRound(scale * 5)));
  GridTextOut(canvas, x + textOffset, PlotTop - GridRound((PlotTop / 10) * 2.5), FloatToGeneral5(current) + QStringLiteral(" A"));
}

void TpgGrid::DrawFaultCurrentMarker(QPainter &canvas, bool monochrome, double current, double scale) const {
  const int d = PlotLeft / 10;
  QPoint top, bottom;
  canvas.save();
  DrawCurrentLine(canvas, pgFaultCurrentColour, current, d + GridRound(scale * 8), scale, monochrome, top, bottom);
  const int x = top.x(), y0 = top.y(), y1 = bottom.y();
  canvas.drawPolyline(QPolygon({QPoint(x + 4 * d - 2, y0 - 3 * d + 2), QPoint(x + 2 * d - 1, y0 - d + 1),
                                QPoint(x + 2 * d - 1, y0 - 2 * d + 1), QPoint(x, y0)}));
  canvas.drawPolyline(QPolygon({QPoint(x, y1), QPoint(x - 2 * d + 1, y1 + 2 * d - 1), QPoint(x - 2 * d + 1, y1 + d - 1),
                                QPoint(x - 4 * d + 2, y1 + 3 * d - 2)}));
  canvas.restore();
}

void TpgGrid::DrawLoadCurrentMarker(QPainter &canvas, bool monochrome, double current, double scale) const {
  const int d = PlotLeft / 10;
  QPoint top, bottom;
  canvas.save();
  DrawCurrentLine(canvas, pgLoadCurrentColour, current, d + GridRound(scale * 3), scale, monochrome, top, bottom);
  canvas.setBrush(Qt::NoBrush);
  canvas.drawRect(QRect(top.x() - d, top.y() - 2 * d, 2 * d, 2 * d));
  canvas.drawRect(QRect(bottom.x() - d, bottom.y(), 2 * d, 2 * d));
  canvas.restore();
}

int TpgGrid::GetCurveKind(int n) const {
  if (n < 1)
    return 0;
  if (n > 10)
    return 1;
  return n <= FDevices->Count() ? FDevices->GetDevice(n)->Kind : 0;
}

int TpgGrid::GetCurveListIndex(int n) const {
  if (n < 1)
    return -1;
  if (n > 10)
    return n - 10 <= FDevices->Count() ? FDevices->GetDevice(n - 10)->ListIndex + 10 : -1;
  return n <= FDevices->Count() ? FDevices->GetDevice(n)->ListIndex : -1;
}

QString TpgGrid::GetCurveDescription(int n) const {
  const QString device = ProgramSettings.ProtGraphShowLabels ? QStringLiteral("Device: ") + GetCurveNumberText(n) +
                                                                     QStringLiteral(", ")
                                                               : QString();
  switch (GetCurveKind(n)) {
  case pgdkSingleStage:
  case pgdkMultiStage:
    return device + QStringLiteral("ID: ") + GetCurveId(n);
  case pgdkWithstand: {
    const TWithstandCurve *curve = FWithstand->GetItem(GetCurveListIndex(n));
    return curve->GetDescription() + QStringLiteral(" Withstand Characteristic: ") + curve->Name;
  }
  default:
    return {};
  }
}

QString TpgGrid::GetCurveId(int n) const {
  const int index = GetCurveListIndex(n);
  switch (GetCurveKind(n)) {
  case pgdkSingleStage:
    return Graph(index) ? Graph(index)->ElementName : QString();
  case pgdkMultiStage:
    return FMultiStage && index >= 0 && index < MultiStageCount ? FMultiStage->GetDevice(index)->ElementName : QString();
  case pgdkWithstand:
    return FWithstand && index >= 0 && index < WithstandCount ? FWithstand->GetItem(index)->Name : QString();
  default:
    return {};
  }
}

QString TpgGrid::GetCurveNumberText(int n) const {
  const int index = GetCurveListIndex(n);
  switch (GetCurveKind(n)) {
  case pgdkSingleStage:
    return Graph(index) ? Graph(index)->NumberText : QString();
  case pgdkMultiStage:
    return FMultiStage && index >= 0 && index < MultiStageCount ? FMultiStage->GetDevice(index)->Label() : QString();
  case pgdkWithstand:
    return FWithstand && index >= 0 && index < WithstandCount ? FWithstand->GetItem(index)->NumberText : QString();
  default:
    return {};
  }
}

TpgInfoBox *TpgGrid::GetCurveInfoBox(int n) const {
  const int index = GetCurveListIndex(n);
  switch (GetCurveKind(n)) {
  case pgdkSingleStage:
    return Graph(index) ? &Graph(index)->InfoBox() : nullptr;
  case pgdkMultiStage:
    return FMultiStage && index >= 0 && index < MultiStageCount ? &FMultiStage->GetDevice(index)->InfoBox() : nullptr;
  case pgdkWithstand:
    return FWithstand && index >= 0 && index < WithstandCount ? &FWithstand->GetItem(index)->InfoBox() : nullptr;
  default:
    return nullptr;
  }
}

TColor TpgGrid::GetCurveColour(int n) const {
  const int index = GetCurveListIndex(n);
  switch (GetCurveKind(n)) {
  case pgdkSingleStage:
    return Graph(index) ? Graph(index)->Colour : GridNoCurveColour;
  case pgdkMultiStage:
    return FMultiStage && index >= 0 && index < MultiStageCount ? FMultiStage->GetDevice(index)->Colour() : GridNoCurveColour;
  case pgdkWithstand:
    return FWithstand && index >= 0 && index < WithstandCount ? FWithstand->GetItem(index)->Colour : GridNoCurveColour;
  default:
    return GridNoCurveColour;
  }
}

int TpgGrid::GetCurveDashLength(int n) const {
  const int index = GetCurveListIndex(n);
  switch (GetCurveKind(n)) {
  case pgdkSingleStage:
    return Graph(index) ? Graph(index)->DashLength : 0;
  case pgdkMultiStage:
    return FMultiStage && index >= 0 && index < MultiStageCount ? FMultiStage->GetDevice(index)->DashLength() : 0;
  case pgdkWithstand:
    return FWithstand && index >= 0 && index < WithstandCount ? FWithstand->GetItem(index)->DashLength : 0;
  default:
    return 0;
  }
}

double TpgGrid::GetCurveTime(int n, double current) const {
  const int index = GetCurveListIndex(n);
  switch (GetCurveKind(n)) {
  case pgdkSingleStage:
    return Graph(index) ? Graph(index)->TimeAtCurrent(current) : 0;
  case pgdkMultiStage:
    if (FMultiStage && index >= 0 && index < MultiStageCount) {
      double time = 0;
      int stage = 0;
      FMultiStage->GetDevice(index)->FindFastestStage(true, current, time, stage);
      return time;
    }
    return 0;
  case pgdkWithstand:
    return FWithstand && index >= 0 && index < WithstandCount ? FWithstand->GetItem(index)->TimeAtCurrent(current) : 0;
  default:
    return 0;
  }
}

QString TpgGrid::GetDeviceId(int deviceNumber) const {
  if (deviceNumber < 1 || deviceNumber > GetDeviceCount())
    return {};
  const TPGDevice &entry = *FDevices->GetDevice(deviceNumber);
  if (entry.Kind == pgdkSingleStage) {
    if (TpgGraph *graph = Graph(entry.ListIndex))
      return graph->ElementName;
    return Graph(entry.ListIndex + 10) ? Graph(entry.ListIndex + 10)->ElementName : QString();
  }
  return GetCurveId(deviceNumber);
}

int TpgGrid::GetDeviceCount() const { return FDevices->Count(); }

void TpgGrid::CollectStandardSettings() {
  if (!FSnapshot)
    return;
  FSnapshot->Clear();
  for (const auto &graph : FGraphs)
    if (graph)
      FSnapshot->AddCopy(graph->GetSetting());
}

void TpgGrid::ApplyStandardSettings(const TpgStandardDeviceSettingColl &snapshot) {
  for (const auto &graph : FGraphs)
    if (graph)
      if (const TpgStandardDeviceSetting *s = snapshot.Find(graph->SeqNo, graph->Subclass, graph->EarthFault))
        graph->ApplySetting(*s);
}

void TpgGrid::ApplyMultiStageSettings(const TMsNetDeviceColl &devices) {
  for (int j = 0; j < MultiStageCount; ++j)
    if (const TMsNetDevice *from = devices.FindBySeqNo(FMultiStage->GetDevice(j)->SeqNo))
      FMultiStage->GetDevice(j)->AssignStageSettings(*from);
}

QByteArray TpgGrid::GetSettingsTable() const {
  QByteArray table(GridSettingsRecordSize * GridSettingsRecords, '\0');
  for (int i = 1; i <= SingleStageCount && i <= GridSettingsRecords; ++i) {
    const int at = (i - 1) * GridSettingsRecordSize;
    const TpgGraph *phase = Graph(i), *earth = Graph(i + 10);
    const TpgGraph *any = phase ? phase : earth;
    if (!any)
      continue;
    if (any->IsRelay()) {
      int offset = at;
      for (const TpgGraph *graph : {phase, earth})
        if (graph) {
          offset += WriteDoubleToBlob(table, graph->CurrentSetting, offset);
          offset += WriteDoubleToBlob(table, graph->TimeMultiplier, offset);
        }
    } else
      WriteDoubleToBlob(table, any->Rating, at);
  }
  return table;
}

bool TpgGrid::AnySettingsChanged() const {
  if (FMultiStage && FMultiStage->AnySettingsChanged())
    return true;
  for (const auto &graph : FGraphs)
    if (graph && graph->SettingsChanged())
      return true;
  return false;
}

void TpgGrid::StoreAllSettings() {
  for (const auto &graph : FGraphs)
    if (graph)
      graph->StoreSettings();
  for (int j = 0; j < MultiStageCount; ++j)
    FMultiStage->GetDevice(j)->TakeSnapshot();
}

void TpgGrid::SetMultiStageChangeGraph(const TMsNetDevice *device) {
  FChangeGraph.reset();
  if (!device)
    return;
  if (!dynamic_cast<const TMsNetDevice_Relay *>(device) && !dynamic_cast<const TMsNetDevice_TripUnit *>(device))
    throw EpgGrid(QStringLiteral("TpgGrid.SetMultiStageChangeGraph: type of device not recognised."));
  FChangeGraph = device->CreateEmpty();
  FChangeGraph->Assign(*device);
  FChangeGraph->SetColour(ChangeColour);
}

void TpgGrid::SetCurrentFactors(const QByteArray &table, double value) {
  const auto entry = [&table](int k) {
    double v = 0;
    ReadDoubleFromBlob(table, v, k * GridSettingsRecordSize);
    return v;
  };
  for (int n = 1; n <= Slots / 2; ++n)
    for (TpgGraph *graph : {Graph(n), Graph(n + 10)})
      if (graph && entry(n - 1) != 0)
        graph->SetCurrentFactor(value / entry(n - 1));
  int k = SingleStageCount;
  for (int j = 0; j < MultiStageCount; ++j, ++k)
    if (entry(k) != 0)
      FMultiStage->GetDevice(j)->SetOffset(float(value / entry(k)));
  for (int j = 0; j < WithstandCount; ++j, ++k)
    if (entry(k) != 0)
      FWithstand->GetItem(j)->SetCurrentFactor(float(value / entry(k)));
}

bool TpgGrid::AnyCurrentFactorNotOne() const {
  for (const auto &graph : FGraphs)
    if (graph && !FloatsEqual(graph->CurrentFactor, 1, 0))
      return true;
  for (int j = 0; j < MultiStageCount; ++j)
    if (!FloatsEqual(FMultiStage->GetDevice(j)->Offset(), 1, 0))
      return true;
  for (int j = 0; j < WithstandCount; ++j)
    if (!FloatsEqual(FWithstand->GetItem(j)->CurrentFactor, 1, 0))
      return true;
  return false;
}
