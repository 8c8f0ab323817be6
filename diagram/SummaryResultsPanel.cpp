/*
 * Fills, sizes and places the box that summarises a study's results on the diagram, and builds the
 * arrow from it to the fault. SummaryPanelFor picks the class for a study type; LoadPanel then
 * reads the texts, LayoutPanel measures them and sizes the box, FillLabels sets the labels, and
 * PlaceBox settles and saves the position. That order matters, as each step uses members set by
 * the one before. Positions are held in diagram units while widget sizes are in pixels, so the
 * code converts by the window's zoom throughout. Dragging works on the same BoxPos, from
 * StartBoxMove to EndBoxMove.
 */
#include "diagram/SummaryResultsPanel.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ResultsLoader.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

int SummaryRound(double value) { return int(std::lround(value)); }

QPoint SummaryRoundPoint(double x, double y) { return {SummaryRound(x), SummaryRound(y)}; }

// Offsets of P2 and P3 from the fault by quadrant: when the corner is nearer vertically
// (c < d) and otherwise.
struct TArrowOffsets {
  QPoint NearerP2, NearerP3, OtherP2, OtherP3;
};
// One entry per quadrant, 1 to 4: the fault lies above left, above right, below right or below
// left of the box's centre. BuildFaultArrow indexes it by quadrant - 1.
constexpr std::array<TArrowOffsets, 4> SummaryArrowOffsets{{
    {{-8, 2}, {8, 0}, {2, -8}, {0, 8}},
    {{8, 2}, {-8, 0}, {-2, -8}, {0, 8}},
    {{2, -8}, {-8, 0}, {-2, 8}, {0, -8}},
    {{-8, 4}, {8, 0}, {2, 8}, {0, -8}},
}};

// Elements whose fault lies along their polyline, and those whose fault is the polyline's end.
bool FaultAlongPolyline(int typecode) {
  return typecode == tcLine || typecode == tcCable || typecode == tcBusSection || typecode == tcSeriesElement ||
         (typecode >= tcWinding1 && typecode <= tcWinding4);
}
bool FaultAtPolylineEnd(int typecode) {
  return typecode == tcInductionMachine || typecode == tcSynchronousMachine || typecode == tcShunt ||
         typecode == tcWindTurbineGenerator;
}

// A small zoom can round the size down to 0, which is no valid point size, so 1 is the least.
QFont SummaryFont(const TNetDiagWin &window, int size) {
  const TViewingOptions *options = window.Network()->ViewingOptions.get();
  QFont font(options ? options->ResultFontName : QString());
  font.setPointSize(std::max(1, size));
  return font;
}

int ResultFontSize(const TNetDiagWin &window) {
  const TViewingOptions *options = window.Network()->ViewingOptions.get();
  return options && options->ResultFontSize > 0 ? options->ResultFontSize : 8;
}

// Finds a part by the object name CreateSummaryPanel gave it, so the names there and in the
// callers must agree. Null when the panel has no such direct child.
template <class TWidget> TWidget *SummaryPart(QWidget &panel, const QString &name) {
  return panel.findChild<TWidget *>(name, Qt::FindDirectChildrenOnly);
}

// Opens the table read-only and narrows it to the rows of one study by using the same key as both
// ends of the range. On true the table stands on the first such row, ready for the caller to read
// its fields.
bool FindSetupRow(TTable &ss, const TNetDiagWin &window, int studyType, int studySeq) {
  ss.SetReadOnly(true);
  ss.Open();
  const QVariantList key{window.NetworkID(), window.DataStateID(), studyType, studySeq};
  ss.SetRange(key, key);
  ss.First();
  return !ss.Eof();
}

} // namespace

TSummaryColumns SummaryColumnsFor(int lineCount) {
  // Up to five lines stay in one column. From six on they are split, with the odd line in the
  // first column: 7 lines give two columns of 4 rows, the second holding 3.
  if (lineCount < 6)
    return {1, lineCount};
  return {2, (lineCount + 1) / 2};
}

// Walks the running length of the polyline to the given percentage of its whole, then interpolates
// within that segment. For (0,0), (30,40), (30,100) the running lengths are 50 and 110; 50 percent
// is 55, which lies 5 of 60 along the second segment and gives (30,45). points must hold
// segmentCount + 1 entries.
QPoint FaultPointAlong(const QPoint *points, int segmentCount, double percent) {
  if (segmentCount > 50) {
    ShowInfoMessage(QStringLiteral("TFaultSummaryResultsPanel.calc_faultxy: The maximum number of segments has been "
                                   "exceeded. The fault arrow will point at the top left hand corner of your diagram."));
    return {};
  }
  // Entry 0 is the start of the line, so 50 segments need 51 entries; the check above keeps the
  // index within them.
  std::array<int, 51> accumulated{};
  for (int k = 1; k <= segmentCount; ++k) {
    const QPoint d = points[k] - points[k - 1];
    accumulated[size_t(k)] = accumulated[size_t(k - 1)] + SummaryRound(std::sqrt(double(d.x()) * d.x() + double(d.y()) * d.y()));
  }
  const int target = SummaryRound(percent / 100.0 * accumulated[size_t(segmentCount)]);
  for (int k = 1; k <= segmentCount; ++k) {
    const int a = accumulated[size_t(k - 1)], b = accumulated[size_t(k)];
    if (b < target)
      continue;
    const QPoint start = points[k - 1], end = points[k];
    // A first segment of no length would make the division below divide by zero, and a target of 0
    // is the start itself.
    if (b == a || target == a)
      return start;
    const double f = double(target - a) / (b - a);
    return SummaryRoundPoint(start.x() + (end.x() - start.x()) * f, start.y() + (end.y() - start.y()) * f);
  }
  // Reached when the percentage is beyond 100, which ends at the last point, or when there are no
  // segments, which gives a null point.
  return segmentCount > 0 ? points[segmentCount] : QPoint();
}

TSummaryBoxRec BuildFaultArrow(QPoint boxPos, QSize boxSize, QPoint fault) {
  TSummaryBoxRec box;
  const QPoint far = boxPos + QPoint(boxSize.width(), boxSize.height());
  // A fault under the box or on its edge needs no arrow, so the record stays all zero and HasArrow
  // is false.
  if (fault.x() >= boxPos.x() && fault.x() <= far.x() && fault.y() >= boxPos.y() && fault.y() <= far.y())
    return box;
  const bool left = fault.x() < boxPos.x() + boxSize.width() / 2;
  const bool up = fault.y() < boxPos.y() + boxSize.height() / 2;
  // For a box at (100,100) of 40 by 20 and a fault at (50,200), the fault is left of 120 and below
  // 110: quadrant 4, whose corner is (100,120). Then c is -80 and d is 50, so the first pair of
  // offsets applies and gives P2 (42,204) and P3 (58,200).
  const int quadrant = up ? (left ? 1 : 2) : (left ? 4 : 3);
  const QPoint corner(left ? boxPos.x() : far.x(), up ? boxPos.y() : far.y());
  const int c = corner.y() - fault.y();
  const int d = corner.x() - fault.x();
  const TArrowOffsets &offsets = SummaryArrowOffsets[size_t(quadrant - 1)];
  box.P[0] = boxPos;
  box.P[1] = corner;
  box.P[2] = fault + (c < d ? offsets.NearerP2 : offsets.OtherP2);
  box.P[3] = fault + (c < d ? offsets.NearerP3 : offsets.OtherP3);
  box.P[4] = fault;
  // The head's strokes lean back towards P3 whichever side of the fault P3 lies.
  const double theta = std::atan2(box.P[3].y() - fault.y(), box.P[3].x() - fault.x());
  const double head = std::numbers::pi / 6;
  // Both strokes are 13 units long and stand 30 degrees either side of the direction from the
  // fault to P3. The fault is repeated as P6 so that the second stroke has its own starting point.
  box.P[5] = fault + SummaryRoundPoint(13 * std::cos(theta - head), 13 * std::sin(theta - head));
  box.P[6] = fault;
  box.P[7] = fault + SummaryRoundPoint(13 * std::cos(theta + head), 13 * std::sin(theta + head));
  return box;
}

void DrawFaultArrow(const TSummaryBoxRec &box, QPainter &canvas, double zoom, QPoint origin) {
  if (!box.HasArrow())
    return;
  const auto client = [&](QPoint p) {
    return SummaryRoundPoint(zoom * (p.x() - origin.x()), zoom * (p.y() - origin.y()));
  };
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The width follows the zoom. Below a zoom of 0.25 it rounds to 0, which Qt still draws as a
  // line one pixel wide.
  canvas.setPen(QPen(Qt::black, SummaryRound(zoom * 2)));
  std::array<QPoint, 6> line;
  for (size_t i = 0; i < line.size(); ++i)
    line[i] = client(box.P[i]);
  // P0 to P5 form one line that ends in the first stroke of the head; the second stroke, P6 to P7,
  // is drawn separately.
  canvas.drawPolyline(line.data(), int(line.size()));
  canvas.drawLine(client(box.P[6]), client(box.P[7]));
  canvas.restore();
}

// Creates the hidden panel with all its parts, each owned by its Qt parent. The label pairs SIDL1,
// SVL1 and so on are made once for every slot, and FillLabels later shows those it needs.
QWidget *CreateSummaryPanel(QWidget &window) {
  auto *panel = new QFrame(&window);
  panel->setObjectName(QStringLiteral("SummaryPanel"));
  panel->setFrameShape(QFrame::Box);
  panel->setAutoFillBackground(true);
  panel->hide();
  auto *title = new QLabel(panel);
  title->setObjectName(QStringLiteral("SummaryTopPanel"));
  title->setAlignment(Qt::AlignCenter);
  for (const auto &[name, shape] : {std::pair(QStringLiteral("Bevel1"), QFrame::HLine),
                                    std::pair(QStringLiteral("SummaryBevel"), QFrame::VLine)}) {
    auto *bevel = new QFrame(panel);
    bevel->setObjectName(name);
    bevel->setFrameShape(shape);
    bevel->setFrameShadow(QFrame::Sunken);
  }
  for (int n = 1; n <= SummaryLineSlots; ++n)
    for (const QString &prefix : {QStringLiteral("SIDL"), QStringLiteral("SVL")}) {
      auto *label = new QLabel(panel);
      label->setObjectName(prefix + QString::number(n));
      label->hide();
    }
  return panel;
}

// Gives null for a study type that has no summary box, so callers must test the result.
std::unique_ptr<TSummaryResultsPanel> SummaryPanelFor(int studyType, TNetDiagWin &window) {
  switch (studyType) {
  case stLoadflow:
    return std::make_unique<TLFSummaryResultsPanel>(window);
  case stFault:
  case stProtectionCoordination:
  case stIec909:
    return std::make_unique<TFaultSummaryResultsPanel>(window);
  case stTransientStability:
    return std::make_unique<TTSSummaryResultsPanel>(window);
  default:
    return nullptr;
  }
}

TSummaryResultsPanel::TSummaryResultsPanel(TNetDiagWin &window) : FWindow(window), FPanel(*window.SummaryPanel()) {}

TSummaryResultsPanel::~TSummaryResultsPanel() = default;

bool TSummaryResultsPanel::LoadPanel(TTable &sr, int studyType, int studySeq, int studyStage) {
  FStudyType = studyType;
  FStudySeq = studySeq;
  FStudyStage = studyStage;
  // Taken at the zoom of loading, whereas FillLabels positions the labels at the zoom it finds.
  // After a zoom change the panel has to be loaded again for the text to match its places.
  FFontSize = SummaryRound(ResultFontSize(FWindow) * FWindow.Zoom());
  // Read before the hidden flag is tested, so BoxPos is set from the row even when the box is not
  // shown.
  BoxPos = {sr.FieldByName(QStringLiteral("SUMMARYBOX_X")).AsInteger(),
            sr.FieldByName(QStringLiteral("SUMMARYBOX_Y")).AsInteger()};
  if (sr.FieldByName(QStringLiteral("SUMMARYBOX_HIDE")).AsBoolean())
    return false;
  Labels.clear();
  Values.clear();
  Title.clear();
  // A study type without a loader leaves the lists empty, and the panel then reports that it has
  // nothing to show.
  if (std::unique_ptr<TResultsLoader> loader = CreateResultsLoader(studyType, FWindow))
    loader->LoadSummary(sr, Labels, Values, Title);
  if (auto *title = SummaryPart<QLabel>(FPanel, QStringLiteral("SummaryTopPanel")))
    title->setText(Title);
  return !Values.isEmpty();
}

void TSummaryResultsPanel::LayoutPanel() {
  // Measured in the unzoomed font and scaled afterwards, so the box keeps its proportions. Two
  // columns with widths of 60 and 40 at zoom 1.5 give (100 * 2 + 16) * 1.5 = 324 pixels.
  const QFontMetrics metrics(SummaryFont(FWindow, ResultFontSize(FWindow)));
  FMaxLabelWidth = FMaxValueWidth = 0;
  for (const QString &label : Labels)
    FMaxLabelWidth = std::max(FMaxLabelWidth, metrics.horizontalAdvance(label));
  for (const QString &value : Values)
    FMaxValueWidth = std::max(FMaxValueWidth, metrics.horizontalAdvance(value));
  const TSummaryColumns columns = SummaryColumnsFor(int(Values.size()));
  Columns = columns.Columns;
  RowsPerColumn = columns.RowsPerColumn;
  const double zoom = FWindow.Zoom();
  const int textHeight = metrics.height();
  const int bevelHeight = 2;
  const int titleHeight = textHeight + 4;
  const int width = SummaryRound(((FMaxLabelWidth + FMaxValueWidth) * Columns + 16) * zoom);
  const int height = SummaryRound((textHeight * RowsPerColumn + bevelHeight + titleHeight + 8) * zoom);
  FPanel.resize(width, height);
  const int zoomedTitle = SummaryRound(titleHeight * zoom);
  if (auto *title = SummaryPart<QLabel>(FPanel, QStringLiteral("SummaryTopPanel")))
    title->setGeometry(0, 0, width, zoomedTitle);
  if (auto *bevel = SummaryPart<QFrame>(FPanel, QStringLiteral("Bevel1")))
    bevel->setGeometry(0, zoomedTitle, width, bevelHeight);
  if (auto *divider = SummaryPart<QFrame>(FPanel, QStringLiteral("SummaryBevel"))) {
    divider->setGeometry(width / 2, 2, 2, height - 4);
    divider->setVisible(Columns == 2);
  }
}

// Relies on LayoutPanel for the label width, the column split and the title's height.
void TSummaryResultsPanel::FillLabels() {
  const double zoom = FWindow.Zoom();
  const QFont font = SummaryFont(FWindow, FFontSize);
  // Scaled from the unzoomed height, as LayoutPanel does, so that the rows fill the height it gave
  // the box.
  const int textHeight = SummaryRound(QFontMetrics(SummaryFont(FWindow, ResultFontSize(FWindow))).height() * zoom);
  auto *title = SummaryPart<QLabel>(FPanel, QStringLiteral("SummaryTopPanel"));
  if (title)
    title->setFont(font);
  int x = SummaryRound(zoom * 4);
  const int top = SummaryRound(zoom * 2) + (title ? title->height() : 0) + 2;
  int y = top;
  int valueX = x + SummaryRound(zoom * FMaxLabelWidth);
  for (int i = 0; i < SummaryLineSlots; ++i) {
    auto *label = SummaryPart<QLabel>(FPanel, QStringLiteral("SIDL%1").arg(i + 1));
    auto *value = SummaryPart<QLabel>(FPanel, QStringLiteral("SVL%1").arg(i + 1));
    if (!label || !value)
      continue;
    // The loop runs over all slots, not just the values, so lines left from a longer summary are
    // hidden.
    const bool used = i < Values.size();
    label->setVisible(used);
    value->setVisible(used);
    if (!used)
      continue;
    label->setText(Labels.value(i));
    value->setText(Values.value(i));
    // Sized for their own texts, not for what the box showed before.
    for (QLabel *part : {label, value}) {
      part->setFont(font);
      part->adjustSize();
    }
    label->move(x, y);
    value->move(valueX, y);
    // After the last row of the first column both positions move half the panel to the right and
    // back to the top. With 7 values and 4 rows this happens after the fourth.
    if (i + 1 == RowsPerColumn && Columns == 2) {
      x += FPanel.width() / 2 + 2;
      valueX += FPanel.width() / 2 + 2;
      y = top;
    } else {
      y += textHeight;
    }
  }
}

void TSummaryResultsPanel::SaveBoxPosition(TTable &sr) const {
  sr.Edit();
  sr.FieldByName(QStringLiteral("SUMMARYBOX_X")).SetAsInteger(BoxPos.x());
  sr.FieldByName(QStringLiteral("SUMMARYBOX_Y")).SetAsInteger(BoxPos.y());
  // Only a CONTROL of 0 becomes 1; other values are kept.
  TField &control = sr.FieldByName(QStringLiteral("CONTROL"));
  if (control.AsInteger() == 0)
    control.SetAsInteger(1);
  sr.Post();
}

void TSummaryResultsPanel::PlaceBox(TTable &sr) { SaveBoxPosition(sr); }

// Tries places from the bottom row upwards and from left to right in each row, in client pixels. A
// client of 400 by 300 and a panel of 100 by 60 with a step of 20 start at (0,240), go on to
// (300,240), then to (0,220). If nothing is clear the bottom left is used. step must be positive
// or the loops would not end.
QPoint FreeBoxPlace(QSize client, QSize panelSize, const std::vector<QRect> &taken, int step) {
  // A panel larger than the client would give a negative limit, so it is held at 0 and at least
  // one place is tried.
  const int bottom = std::max(client.height() - panelSize.height(), 0);
  const int right = std::max(client.width() - panelSize.width(), 0);
  const auto clear = [&](QPoint topLeft) {
    const QRect box(topLeft, panelSize);
    return std::none_of(taken.begin(), taken.end(), [&](const QRect &r) { return r.intersects(box); });
  };
  for (int top = bottom; top >= 0; top -= step)
    for (int left = 0; left <= right; left += step)
      if (clear({left, top}))
        return {left, top};
  return {0, bottom};
}

// The box's position in client pixels. A box never placed goes to the bottom left of the view,
// or, where it would hide part of the diagram there, to the nearest clear place along the
// bottom and then above it.
void TSummaryResultsPanel::MovePanelToBox() {
  // A position of (0,0) counts as never placed.
  if (BoxPos.isNull()) {
    const TDiagramView &view = FWindow.View();
    std::vector<QRect> taken;
    const THotspotCollection &hotspots = FWindow.Hotspots();
    taken.reserve(size_t(hotspots.Count()));
    for (int i = 0; i < hotspots.Count(); ++i) {
      const THotspotRec &h = hotspots.GetItem(i);
      // Normalised because a hotspot's corners may come in either order, and intersects is to see
      // a proper rectangle.
      taken.emplace_back(QRect(view.ToClient({h.Left, h.Top}), view.ToClient({h.Right, h.Bottom})).normalized());
    }
    // 20 diagram units in pixels, but at least 4: at zoom 0.05 the product is 1, which would make
    // the search slow, and a 0 would never end it.
    const int step = std::max(SummaryRound(20 * view.Zoom), 4);
    BoxPos = view.ToDiagram(FreeBoxPlace(FWindow.ClientSize(), FPanel.size(), taken, step));
  }
  FWindow.SetSummaryBoxPos(BoxPos);
}

void TLFSummaryResultsPanel::PlaceBox(TTable &sr) {
  MovePanelToBox();
  // A load flow has no fault to point at. Only P0 is set, so P4 stays zero and HasArrow is false.
  FWindow.SummaryBox() = {};
  FWindow.SummaryBox().P[0] = BoxPos;
  TSummaryResultsPanel::PlaceBox(sr);
}

bool TFaultSummaryResultsPanel::LoadPanel(TTable &sr, int studyType, int studySeq, int studyStage) {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FWindow.NetworkID(), FWindow.DataStateID()));
  if (!FindSetupRow(ss, FWindow, studyType, studySeq))
    return false;
  // Fault and IEC 909 studies show the box only when INTVAL6 is 1; protection coordination needs
  // no more than its setup row.
  if ((studyType == stFault || studyType == stIec909) && ss.FieldByName(QStringLiteral("INTVAL6")).AsInteger() != 1)
    return false;
  return TSummaryResultsPanel::LoadPanel(sr, studyType, studySeq, studyStage);
}

// Returns whether the setup row exists, not whether it names a fault: ArrowState tells that, 1
// when the fault's fields were read and 2 when there is to be no arrow.
bool TFaultSummaryResultsPanel::LoadFaultLocation(int studyType, int studySeq) {
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FWindow.NetworkID(), FWindow.DataStateID()));
  if (!FindSetupRow(ss, FWindow, studyType, studySeq))
    return false;
  ArrowState = 2;
  if (ss.FieldByName(QStringLiteral("INTVAL6")).AsInteger() == 1 || studyType == stProtectionCoordination) {
    FaultType = ss.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
    FaultSeq = ss.FieldByName(QStringLiteral("INTVAL3")).AsInteger();
    FaultPercent = ss.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
    ArrowState = 1;
  }
  return true;
}

// Turns the fault's element and percentage into a diagram point. Where it finds none, FaultPoint
// keeps its value, and BuildArrow draws nothing for a null one.
void TFaultSummaryResultsPanel::CalcFaultPoint() {
  if (FaultType <= 0 || FaultSeq <= 0)
    return;
  const TDrawRecordCollection *drawn = FWindow.Network()->DrawRecords.get();
  const TDrawElementRec *rec = drawn ? drawn->FindElement(FaultType, FaultSeq) : nullptr;
  if (!rec) {
    ShowInfoMessage(QStringLiteral("Error locating faulted element. Unable to define location of fault box."));
    return;
  }
  // A busbar is hit at its symbol, a line-like element at the percentage along its polyline, and a
  // machine or shunt at the polyline's last point. That last index is clamped to the range of the
  // point list.
  if (FaultType == tcBusbar)
    FaultPoint = {rec->SymbolX, rec->SymbolY};
  else if (rec->PointList && FaultAlongPolyline(FaultType))
    FaultPoint = FaultPointAlong(rec->PointList->data(), rec->LineSections, FaultPercent);
  else if (rec->PointList && FaultAtPolylineEnd(FaultType))
    FaultPoint = (*rec->PointList)[size_t(std::clamp(rec->LineSections, 0, MaxLineSections))];
}

void TFaultSummaryResultsPanel::BuildArrow() {
  // Cleared before the tests, so that an arrow of an earlier study or position does not remain.
  FWindow.SummaryBox() = {};
  if (ArrowState == 2 || FaultPoint.isNull())
    return;
  const double zoom = FWindow.Zoom();
  // The arrow is built in diagram units, so the panel's pixels are divided by the zoom: 300 pixels
  // at 1.5 are 200 units.
  const QSize size(SummaryRound(FPanel.width() / zoom), SummaryRound(FPanel.height() / zoom));
  FWindow.SummaryBox() = BuildFaultArrow(BoxPos, size, FaultPoint);
}

void TFaultSummaryResultsPanel::PlaceBox(TTable &sr) {
  const int type = sr.FieldByName(QStringLiteral("STUDYTYPE")).AsInteger();
  const int seq = sr.FieldByName(QStringLiteral("STUDYSEQ")).AsInteger();
  // The fault is located first because a box never placed is put near it.
  if (LoadFaultLocation(type, seq)) {
    CalcFaultPoint();
    if (BoxPos.isNull() && !FaultPoint.isNull()) {
      const double zoom = FWindow.Zoom();
      // Centres the box on the fault horizontally and sets its top half a box height below. A
      // fault at (500,300) and a panel of 200 by 100 at zoom 1 give (400,350). An x below 1
      // becomes 2, so BoxPos is no longer null and MovePanelToBox keeps it.
      const int x = FaultPoint.x() - SummaryRound(FPanel.width() / zoom) / 2;
      BoxPos = {x < 1 ? 2 : x, SummaryRound(FPanel.height() / zoom) / 2 + FaultPoint.y()};
    }
  }
  MovePanelToBox();
  // Built after the move, since the arrow starts from the final BoxPos.
  BuildArrow();
  SaveBoxPosition(sr);
}

bool TTSSummaryResultsPanel::LoadPanel(TTable &sr, int studyType, int studySeq, int studyStage) {
  // The setup value is tested first, so nothing is loaded and BoxPos is not read when it is 0 or
  // less.
  return FWindow.StudySetupValue1() > 0 && TSummaryResultsPanel::LoadPanel(sr, studyType, studySeq, studyStage);
}

// Takes the fault from the study's results row, with its own fields, where the fault studies take
// it from the setup row.
bool TTSSummaryResultsPanel::LoadFaultLocation(int studyType, int studySeq) {
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, FWindow.NetworkID(), FWindow.DataStateID()));
  if (!FindSetupRow(sr, FWindow, studyType, studySeq))
    return false;
  ArrowState = 2;
  if (FWindow.StudySetupValue1() >= 1) {
    FaultType = sr.FieldByName(QStringLiteral("INTVAL1")).AsInteger();
    FaultSeq = sr.FieldByName(QStringLiteral("INTVAL2")).AsInteger();
    FaultPercent = sr.FieldByName(QStringLiteral("REALVAL19")).AsFloat();
    ArrowState = 1;
  }
  return true;
}

// The outline is XORed onto the window, so a second call at the same BoxPos, zoom and scroll
// origin removes it. The drag methods depend on such pairs.
void TSummaryResultsPanel::DrawOutline() {
  const double zoom = FWindow.Zoom();
  const QPoint origin = FWindow.ScrollOrigin();
  FWindow.XorSummaryOutline(QRect(SummaryRoundPoint(zoom * (BoxPos.x() - origin.x()), (BoxPos.y() - origin.y()) * zoom),
                                  BoxSize));
}

void TSummaryResultsPanel::StartBoxMove() {
  // BoxPos is in diagram units but BoxSize stays in pixels, as DrawOutline expects; EndBoxMove
  // converts it.
  BoxPos = FWindow.View().ToDiagram(FPanel.pos());
  BoxSize = FPanel.size();
  DrawOutline();
}

QPoint TSummaryResultsPanel::ClampBoxMove(QPoint step) const {
  // Limits a step so that the box does not pass the diagram's left or top edge: from (30,10) a
  // step of (-50,5) becomes (-30,5) and ends at (0,15).
  return {std::max(step.x(), -BoxPos.x()), std::max(step.y(), -BoxPos.y())};
}

void TSummaryResultsPanel::MoveBoxBy(QPoint step) {
  // Removes the outline at the old place, so it must run before BoxPos changes.
  DrawOutline();
  BoxPos += ClampBoxMove(step);
  DrawOutline();
}

// Takes the outline off and stores nothing.
void TSummaryResultsPanel::CancelBoxMove() { DrawOutline(); }

bool TSummaryResultsPanel::EndBoxMove() {
  // Removes the last outline while BoxPos still matches it.
  DrawOutline();
  FWindow.SetSummaryBoxPos(BoxPos);
  const int type = FWindow.ShownStudyType(), seq = FWindow.ShownStudySeq();
  if (LoadFaultLocation(type, seq)) {
    CalcFaultPoint();
    BuildArrow();
  } else {
    // Without a fault location only the box's own point follows the move.
    FWindow.SummaryBox().P[0] = BoxPos;
  }
  const double zoom = FWindow.Zoom();
  // Passes on the box's far corner with a margin of 30 units: (100,50) with 300 by 150 pixels at
  // zoom 1.5 gives (330,180).
  FWindow.GrowExtent(BoxPos + QPoint(SummaryRound(BoxSize.width() / zoom), SummaryRound(BoxSize.height() / zoom)) +
                     QPoint(30, 30));
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, FWindow.NetworkID(), FWindow.DataStateID()));
  sr.Open();
  // The position is written only if the shown stage has its row; the result is true either way.
  if (sr.FindKey({FWindow.NetworkID(), FWindow.DataStateID(), type, seq, FWindow.ShownStudyStage(), 0})) {
    sr.Edit();
    sr.FieldByName(QStringLiteral("SUMMARYBOX_X")).SetAsInteger(BoxPos.x());
    sr.FieldByName(QStringLiteral("SUMMARYBOX_Y")).SetAsInteger(BoxPos.y());
    sr.Post();
  }
  return true;
}

// Draws the box into a new image at the given zoom, which need not be the window's, and returns
// BoxPos so that the caller knows where it belongs. The texts come from LoadPanel and the column
// split from LayoutPanel, but the widths are measured again in the font for this zoom.
QPoint TSummaryResultsPanel::RenderToBitmap(QImage &bitmap, double zoom, bool blackValues) const {
  const QFont font = SummaryFont(FWindow, SummaryRound(ResultFontSize(FWindow) * zoom));
  const QFontMetrics metrics(font);
  int labelWidth = 0, valueWidth = 0;
  for (const QString &label : Labels)
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));
  for (const QString &value : Values)
    valueWidth = std::max(valueWidth, metrics.horizontalAdvance(value));
  const int textHeight = metrics.height();
  // One row more than the column holds, for the title.
  bitmap = QImage(SummaryRound(zoom * 16) + (labelWidth + valueWidth) * Columns,
                  textHeight * (RowsPerColumn + 1) + SummaryRound(zoom * 8), QImage::Format_RGB32);
  bitmap.fill(QColor(192, 192, 192));
  QPainter canvas(&bitmap);
  canvas.setFont(font);
  canvas.setPen(QPen(Qt::gray, std::max(1, SummaryRound(zoom * 2))));
  // drawRect reaches one pixel past the rectangle's width and height, so it is reduced by one to
  // keep the right and bottom edges inside the image.
  canvas.drawRect(bitmap.rect().adjusted(0, 0, -1, -1));
  const int underTitle = SummaryRound(zoom * 3) + textHeight;
  canvas.drawLine(0, underTitle, bitmap.width(), underTitle);
  if (Columns == 2)
    canvas.drawLine(bitmap.width() / 2, underTitle, bitmap.width() / 2, bitmap.height());
  int x = SummaryRound(zoom * 4);
  int y = x + textHeight;
  for (int i = 0; i < Values.size(); ++i) {
    canvas.setPen(Qt::black);
    canvas.drawText(x, y + metrics.ascent(), Labels.value(i));
    canvas.setPen(blackValues ? Qt::black : Qt::blue);
    canvas.drawText(x + labelWidth, y + metrics.ascent(), Values.value(i));
    // The same column break as in FillLabels, so the image and the panel show the lines in the
    // same places.
    if (i + 1 == RowsPerColumn && Columns == 2) {
      x += bitmap.width() / 2 + 2;
      y = SummaryRound(zoom * 4) + textHeight;
    } else {
      y += textHeight;
    }
  }
  canvas.setPen(Qt::black);
  canvas.drawText(QRect(0, SummaryRound(zoom * 2), bitmap.width(), textHeight), Qt::AlignHCenter, Title);
  return BoxPos;
}
