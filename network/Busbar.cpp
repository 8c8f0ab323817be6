#include "network/Busbar.h"

#include "network/ElementDraw.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "network/XorLines.h"

#include "foundation/ArcFlashTypicalValues.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFont>
#include <QHash>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t MvdSymbolId = 10001;
constexpr int32_t NodeSize = 8;
constexpr int MaxLabelNameLength = 14;
constexpr int32_t NoSmallest = 9999999;

int32_t Round(double value) { return int32_t(std::nearbyint(value)); }

// The label font's measures, as the labels are measured on the diagram. The font is resolved
// once: a load measures the label of every busbar.
const QFontMetrics &LabelMetrics() {
  thread_local const QFontMetrics metrics = [] {
    static const QImage surface(1, 1, QImage::Format_RGB32);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return QFontMetrics(font, &surface);
  }();
  return metrics;
}

// Text sizes in the label font. The font never changes, so each text is laid out once: a load
// places the labels of every busbar and drawing measures them again for every bounding box.
// The widths kept are dropped together once there are very many.
QSize LabelTextSize(const QString &text) {
  constexpr qsizetype MostWidthsKept = 1 << 16;
  thread_local QHash<QString, int> widths;
  const QFontMetrics &metrics = LabelMetrics();
  auto known = widths.constFind(text);
  if (known == widths.constEnd()) {
    if (widths.size() >= MostWidthsKept)
      widths.clear();
    known = widths.insert(text, metrics.horizontalAdvance(text));
  }
  return {*known, metrics.height()};
}

// The sample texts' sizes, measured once.
QSize SampleLabelSize() {
  thread_local const QSize size = LabelTextSize(QStringLiteral("BUSBAR99"));
  return size;
}

int LabelLineHeight() {
  thread_local const int height = LabelTextSize(QStringLiteral("A")).height();
  return height;
}

// The most a label text of printable ASCII characters can take in the label font: each
// character at the widest one's advance, with half as much again for kerning and a pixel for
// rounding. Any other text has no such bound (-1).
int WidestLabelWidth(const QString &text) {
  thread_local const int widest = [] {
    int w = 0;
    for (char16_t c = 0x20; c < 0x7f; ++c)
      w = std::max(w, LabelMetrics().horizontalAdvance(QChar(c)));
    return w;
  }();
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
      return -1;
  return int(text.size()) * (widest + widest / 2 + 1);
}

bool IsBranch(int32_t tc) { return tc == tcLine || tc == tcCable || tc == tcBusSection || tc == tcSeriesElement; }


// Elements that hang on a busbar by their first end only.
bool IsOneEnded(int32_t tc) {
  return tc == tcInductionMachine || tc == tcSynchronousMachine || tc == tcShunt || tc == tcWindTurbineGenerator ||
         IsWinding(tc);
}

bool IsConnectedTo(const TDrawElementRec &rec, int32_t busbar) {
  if (IsBranch(rec.Typecode))
    return rec.Busbar1 == busbar || rec.Busbar2 == busbar;
  return IsOneEnded(rec.Typecode) && rec.Busbar1 == busbar;
}

// Where a connected element touches the busbar.
QPoint ConnectionPoint(const TDrawElementRec &rec, int32_t busbar) {
  if (!rec.PointList)
    return {rec.SymbolX, rec.SymbolY};
  const TPointList &points = *rec.PointList;
  const int n = std::clamp(rec.LineSections, 0, MaxLineSections);
  const bool last = IsWinding(rec.Typecode) || (IsBranch(rec.Typecode) && rec.Busbar1 != busbar);
  return points[size_t(last ? n : 0)];
}

QString ReferenceText(const QString &what, const QString &name) {
  return QStringLiteral("Unable to delete this busbar as the ") + what + QStringLiteral(" with ID ") + name +
         QStringLiteral(" is referencing it.");
}

// Why a synchronous machine that does not hang on the busbar still keeps it; empty when it
// does not.
QString MachineReference(const TDrawElementRec &machine, int32_t busbar, TTable &ed) {
  if (!ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {tcSynchronousMachine, machine.SeqNo, 0, 0}))
    return {};
  const auto value = [&](const char *column) { return int32_t(ed.FieldByName(column).AsInteger()); };
  const QString name = ed.FieldByName("ELEMENT_NAME").AsString();
  if (machine.AvrFlag && (value("INTVAL7") == busbar || value("INTVAL8") == busbar))
    return ReferenceText(QStringLiteral("AVR attached to the synchronous machine"), name);
  if (machine.GovernorFlag && value("INTVAL11") == busbar)
    return ReferenceText(QStringLiteral("governor attached to the synchronous machine"), name);
  if (value("INTVAL16") == 1 && value("INTVAL7") == busbar)
    return ReferenceText(QStringLiteral("synchronous machine"), name);
  return {};
}

std::unique_ptr<TMoveEntryRec> MoveEntryOf(const TDrawElementRec &rec, int drawIndex, const THeaderCollection &headers) {
  auto entry = std::make_unique<TMoveEntryRec>();
  entry->Typecode = rec.Typecode;
  entry->SeqNo = rec.SeqNo;
  entry->DrawIndex = drawIndex;
  entry->HeaderIndex = headers.IndexOf(rec.Typecode, rec.SeqNo);
  return entry;
}

// The colour of the voltage (REALVAL1) in the busbar's data row; the colour stays when the row
// or the voltage levels are missing.
void ColourFromVoltage(TElementHeaderRec &header, TTable &ed, int32_t seqNo) {
  const TVoltageLevels *levels = CurrentVoltageLevels();
  if (!levels || !ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {tcBusbar, seqNo, 0, 0}))
    return;
  header.Colour = levels->ColourOfVoltage(ed.FieldByName("REALVAL1").AsFloat());
}

} // namespace

bool IsBusbarNode(const TDrawElementRec &rec) { return rec.Width == rec.Height; }

bool IsHorizontalBusbar(const TDrawElementRec &rec) { return rec.Height < rec.Width; }

TBusbar::TBusbar(int32_t typecode)
    : TElement(typecode), FMvdSymbol(std::make_unique<QImage>()), FMvdSymbolPlain(std::make_unique<QImage>()) {
  if (SymbolTable().FindKey({MvdSymbolId, 0, 0}))
    FMvdSymbolPlain->loadFromData(SymbolTable().FieldByName("Bitmap2").AsBytes());
}

TBusbar::~TBusbar() = default;


const QImage &TBusbar::MvdSymbol() const { return *FMvdSymbol; }
const QImage &TBusbar::MvdSymbolPlain() const { return *FMvdSymbolPlain; }

void TBusbar::BuildSymbolBitmaps() {
  TElement::BuildSymbolBitmaps();
  *FMvdSymbol = ScreenSymbolImage(MvdSymbolId);
}

void TBusbar::ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) {
  static const char *const GraphicsFields[] = {"WIDTH", "HEIGHT", "ORIENTATION"};
  TField *const *g = gr.FieldsByName(GraphicsFields);
  rec.AvrFlag = ed.FieldByName("KEY1CODE").AsInteger() > 0 ? 1 : 0;
  rec.Width = g[0]->AsInteger();
  rec.Height = g[1]->AsInteger();
  rec.Orientation = uint8_t(g[2]->AsInteger());
}

void TBusbar::LoadExtraData(TElementHeaderRec &header, TTable &ed, TTable &gr) {
  const TField &shown = gr.FieldByName("BOOLVAL1");
  header.AdditionalSymbolsShown = shown.IsNull() || shown.AsBoolean() ? 1 : 0;
}

TElementHeaderRec *TBusbar::ReadElementHeader(THeaderCollection &headers, TTable &ed, TTable &gr) {
  TElementHeaderRec *header = TElement::ReadElementHeader(headers, ed, gr);
  if (const TVoltageLevels *levels = CurrentVoltageLevels())
    header->Colour = levels->ColourOfVoltage(ed.FieldByName("REALVAL1").AsFloat());
  const TField &idShown = gr.FieldByName("ID_SHOWN");
  header->IdentifierHidden = idShown.IsNull() || !idShown.AsBoolean() ? 1 : 0;
  return header;
}

bool TBusbar::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                          TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  const int32_t seqNo = ed.FieldByName("SEQNO").AsInteger();
  const bool fresh = forceNew || !drawn.FindElement(Typecode(), seqNo);
  if (!TElement::LoadElement(ed, gr, extent, forceNew, headers, drawn, hotspots))
    return false;
  TDrawElementRec &rec = *drawn.FindElement(Typecode(), seqNo);
  if (fresh) {
    CheckResultLabelPosition(rec);
    RecalcLayout(rec);
  }
  if (ed.FieldByName("REALVAL6").IsNull()) {
    const TBusbarArcFlashDefaults defaults = GetBusbarArcFlashDefaults(ed.FieldByName("REALVAL1").AsFloat());
    ed.Edit();
    ed.FieldByName("INTVAL1").SetAsInteger(defaults.EquipmentType);
    ed.FieldByName("INTVAL2").SetAsInteger(defaults.ApproachChoice);
    ed.FieldByName("REALVAL5").SetAsFloat(defaults.WorkingDistance);
    ed.FieldByName("REALVAL6").SetAsFloat(defaults.Gap);
    ed.FieldByName("CONTROL").SetAsInteger(1);
    ed.Post();
  }
  return true;
}

void TBusbar::SaveGraphicsRecord(TTable &gr, const TDrawElementRec &rec, int32_t netId,
                                 const TElementHeaderRec &header) {
  TElement::SaveGraphicsRecord(gr, rec, netId, header);
  gr.FieldByName("WIDTH").SetAsInteger(rec.Width);
  gr.FieldByName("HEIGHT").SetAsInteger(rec.Height);
  gr.FieldByName("BOOLVAL1").SetAsBoolean(header.AdditionalSymbolsShown != 0);
}

void TBusbar::RecalcLayout(TDrawElementRec &rec) {
  if (rec.IdX >= 0 && rec.IdY >= 0)
    return;
  const QSize sample = SampleLabelSize();
  rec.IdY = rec.SymbolY;
  rec.IdX = rec.SymbolX - sample.width();
  if (rec.IdX < 0) {
    rec.IdX = rec.SymbolX;
    rec.IdY = rec.SymbolY + sample.height();
  }
  rec.Changed = 1;
}

void TBusbar::PositionResultLabels(TDrawElementRec &rec) {
  const QString label = (rec.Name + QStringLiteral("  ")).left(MaxLabelNameLength);
  rec.IdY = rec.SymbolY;
  rec.IdX = rec.SymbolX - LabelTextSize(label).width();
  RecalcLayout(rec);
  rec.ResX[0] = rec.IdX;
  rec.ResY[0] = rec.IdY + LabelLineHeight();
}

QRect TBusbar::GetBoundingRect(const TDrawElementRec &rec) const {
  QRect bar(rec.SymbolX, rec.SymbolY, rec.Width, rec.Height);
  const QSize id = LabelTextSize(rec.Name);
  bar = bar.united(QRect(rec.IdX, rec.IdY, id.width(), id.height()));
  return bar.united(QRect(rec.ResX[0], rec.ResY[0], 1, 1));
}

void TBusbar::GrowExtent(const TDrawElementRec &rec, QPoint &extent) const {
  // Without the identifier the rectangle is the bar and the first result label's point; the
  // identifier's rectangle, as high as a label line, widens it to the right only where its
  // text reaches past both. A load measures the text of every busbar otherwise.
  const int widest = WidestLabelWidth(rec.Name);
  const QRect rest = QRect(rec.SymbolX, rec.SymbolY, rec.Width, rec.Height).united(QRect(rec.ResX[0], rec.ResY[0], 1, 1));
  const int right = std::max(extent.x(), rest.right() + 1);
  if (widest < 0 || rec.IdX + std::max(widest, 1) > right) {
    TElement::GrowExtent(rec, extent);
    return;
  }
  extent.setX(right);
  extent.setY(std::max({extent.y(), rest.bottom() + 1, rec.IdY + LabelLineHeight()}));
}

QRect TBusbar::MvdSymbolRect(const TDrawElementRec &rec, const TElementHeaderRec &header) const {
  int32_t top = rec.ResY[0];
  if (header.DocMarkerShown && rec.DocListState > 0)
    top += DocMarkerImage().height() + 1;
  if (header.WithstandSymbolShown && rec.Withstand)
    top += WithstandImage().height() + 1;
  const int32_t left = rec.ResX[0] - DocMarkerImage().width() - 6;
  return QRect(left, top, FMvdSymbol->width(), FMvdSymbol->height());
}

void TBusbar::AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction, int block,
                                THotspotCollection &hotspots) const {
  const int32_t x = rec.SymbolX, y = rec.SymbolY, w = rec.Width, h = rec.Height;
  const auto set = [&](int32_t kind, int32_t l, int32_t t, int32_t r, int32_t b) {
    hotspots.SetHotspot(rec.Typecode, rec.SeqNo, kind, l, t, r, b);
  };
  if (IsBusbarNode(rec)) {
    set(hkSymbol, x - w / 2 - 1, y - 1, x + w / 2, y + w);
  } else if (IsHorizontalBusbar(rec)) {
    const int32_t handle = std::min(Round(w / 10.0), 6), g = h / 2 + 1;
    set(hkSymbol, x + handle, y - g, x + w - handle, y + g);
    set(hkBusbarStart, x - 1, y - g, x + handle, y + g);
    set(hkBusbarEnd, x + w - handle, y - g, x + w + 1, y + g);
  } else {
    const int32_t handle = std::min(Round(h / 10.0), 6), g = w / 2 + 1;
    set(hkSymbol, x - g, y + handle, x + g, y + h - handle);
    set(hkBusbarStart, x - g, y - 1, x + g, y + handle);
    set(hkBusbarEnd, x - g, y + h - handle, x + g, y + h + 1);
  }
  if (rec.AvrFlag && header.AdditionalSymbolsShown) {
    const QRect symbol = MvdSymbolRect(rec, header);
    set(hkMvdSymbol, symbol.left(), symbol.top(), symbol.left() + symbol.width(), symbol.top() + symbol.height());
  }
}

void TBusbar::AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw, const QString &newName,
                        THeaderCollection &headers, TDrawRecordCollection &drawn) {
  TElement::AfterEdit(ed, gr, key, redraw, newName, headers, drawn);
  if (TElementHeaderRec *header = headers.FindElement(key.Typecode, key.SeqNo))
    ColourFromVoltage(*header, ed, key.SeqNo);
  redraw = true;
}

void TBusbar::Rename(TElementLinkRec &link, const QString &name, TTable &ed, THotspotCollection &hotspots) {
  TElement::Rename(link, name, ed, hotspots);
  if (link.Header)
    ColourFromVoltage(*link.Header, ed, link.SeqNo);
}

TElementLinkRec *TBusbar::NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) {
  TElementLinkRec *link = TElement::NewElement(adds, key, click);
  ShapeNewBusbar(*link->DrawRec, *link->Header, key.Subtype, DrawingSettings.DefBusLength,
                 DrawingSettings.DefBusThickness);
  link->PlacementStage = 0;
  return link;
}

void TBusbar::ShapeNewBusbar(TDrawElementRec &rec, TElementHeaderRec &header, int variant, int32_t defaultLength,
                             int32_t defaultThickness) {
  switch (variant) {
  case 2:
    rec.Width = defaultThickness;
    rec.Height = defaultLength;
    rec.Orientation = 1;
    header.AdditionalSymbolsShown = 1;
    break;
  case 3:
    rec.Width = rec.Height = NodeSize;
    rec.SymbolY -= NodeSize / 2;
    rec.Orientation = 0;
    header.IdentifierHidden = header.ResultsHidden = 1;
    header.DocMarkerShown = header.AdditionalSymbolsShown = 0;
    break;
  default:
    rec.Width = defaultLength;
    rec.Height = defaultThickness;
    rec.Orientation = 0;
    header.AdditionalSymbolsShown = 1;
  }
}

void TBusbar::TurnWhilePlacing(TDrawElementRec &rec) {
  if (IsBusbarNode(rec))
    return;
  switch (rec.Orientation) {
  case 1: rec.SymbolX -= rec.Height; break;
  case 2:
    rec.SymbolX += rec.Width;
    rec.SymbolY -= rec.Width;
    break;
  case 3: rec.SymbolY += rec.Height; break;
  default: break;
  }
  std::swap(rec.Width, rec.Height);
  rec.Orientation = uint8_t((rec.Orientation + 1) % 4);
}

bool TBusbar::CanDelete(const TElementKeyRec &key, const TDrawRecordCollection &drawn, TTable &ed,
                        QString &reason) const {
  const int32_t busbar = key.SeqNo;
  for (int i = 0; i < drawn.Count() && reason.isEmpty(); ++i) {
    const TDrawElementRec &rec = *drawn.GetItem(i);
    if (IsConnectedTo(rec, busbar))
      reason = GetMessageText(2, 5000, 1);
    else if (rec.Typecode == tcTapChanger && rec.Busbar2 == busbar)
      reason = ReferenceText(QStringLiteral("tap changer"), rec.Name);
    else if (rec.Typecode == tcShunt && rec.Busbar2 == busbar)
      reason = ReferenceText(QStringLiteral("controlled shunt"), rec.Name);
    else if (rec.Typecode == tcSynchronousMachine)
      reason = MachineReference(rec, busbar, ed);
  }
  return reason.isEmpty();
}

int TBusbar::CountConnections(const TDrawElementRec &busbar, const TDrawRecordCollection &drawn) {
  int count = 0;
  drawn.Walk([&](const TDrawElementRec &rec) { count += IsConnectedTo(rec, busbar.SeqNo) ? 1 : 0; }, true);
  return count;
}

void TBusbar::BeginResize(const TDrawRecordCollection &drawn, const THeaderCollection &headers, TMoveCollection &moves,
                          const TElementKeyRec &busbar, THotspotCollection &hotspots) const {
  const int index = drawn.IndexOf(busbar.Typecode, busbar.SeqNo);
  if (index < 0)
    return;
  const TDrawElementRec &bar = *drawn.GetItem(index);
  auto own = MoveEntryOf(bar, index, headers);
  own->HotspotKind = busbar.HotspotKind;
  own->DrawCopy = std::make_unique<TDrawElementRec>(bar);
  if (const TElementHeaderRec *header = headers.FindElement(bar.Typecode, bar.SeqNo))
    own->HeaderCopy = std::make_unique<TElementHeaderRec>(*header);
  moves.Add(std::move(own));
  for (int i = 0; i < drawn.Count(); ++i) {
    const TDrawElementRec &rec = *drawn.GetItem(i);
    if (IsConnectedTo(rec, bar.SeqNo)) {
      auto entry = std::make_unique<TMoveEntryRec>();
      entry->Typecode = rec.Typecode;
      entry->SeqNo = rec.SeqNo;
      entry->DrawIndex = i;
      moves.Add(std::move(entry));
    }
  }
}

void TBusbar::Redrawn(TDrawElementRec &busbar, const TElementHeaderRec &header, const TCanvasView *view,
                      const std::function<void()> &change) {
  const auto picture = [&] {
    if (view && view->Canvas)
      DrawElement(busbar, header, false, view->Origin, view->Zoom, *view->Canvas);
  };
  picture();
  change();
  picture();
}

void TBusbar::ResizeStep(TDrawElementRec &busbar, const TElementHeaderRec &header, int32_t &dx, int32_t &dy,
                         int32_t handle, const TDrawRecordCollection &drawn, const TMoveCollection &moves,
                         const TCanvasView *view) {
  Redrawn(busbar, header, view, [&] { ResizeBar(busbar, dx, dy, handle, drawn, moves); });
}

void TBusbar::SetThickness(TDrawElementRec &busbar, const TElementHeaderRec &header, int32_t &dy, int32_t &dx,
                           int32_t thickness, const TCanvasView *view) {
  Redrawn(busbar, header, view, [&] { ThickenBar(busbar, dy, dx, thickness); });
}

void TBusbar::DrawExtras(TAddCollection &adds, const TCanvasView &view, const TCanvasView *overview) {
  TElementLinkRec *link = adds.Count() > 0 ? adds.GetItem(0) : nullptr;
  if (!link || !link->DrawRec || !link->Header || IsBusbarNode(*link->DrawRec))
    return;
  // A bar not yet drawn has no picture to erase.
  const bool drawnOnce = link->DragState != -1 && view.Canvas;
  if (drawnOnce)
    DrawOnBoth(*link->DrawRec, *link->Header, overview, view.Origin, view.Zoom, *view.Canvas);
  TurnWhilePlacing(*link->DrawRec);
  if (drawnOnce)
    DrawOnBoth(*link->DrawRec, *link->Header, overview, view.Origin, view.Zoom, *view.Canvas);
}

void TBusbar::ResizeBar(TDrawElementRec &busbar, int32_t &dx, int32_t &dy, int32_t handle,
                        const TDrawRecordCollection &drawn, const TMoveCollection &moves) {
  const bool horizontal = IsHorizontalBusbar(busbar);
  const bool start = handle == hkBusbarStart;
  QPoint smallest(NoSmallest, NoSmallest), largest(0, 0);
  if (dx != 0 || dy != 0)
    for (int i = 0; i < moves.Count(); ++i) {
      const TMoveEntryRec &entry = *moves.GetItem(i);
      if (entry.Typecode == tcBusbar || entry.DrawIndex < 0 || entry.DrawIndex >= drawn.Count())
        continue;
      const QPoint p = ConnectionPoint(*drawn.GetItem(entry.DrawIndex), busbar.SeqNo);
      smallest = QPoint(std::min(smallest.x(), p.x()), std::min(smallest.y(), p.y()));
      largest = QPoint(std::max(largest.x(), p.x()), std::max(largest.y(), p.y()));
    }
  const auto refuse = [&] { dx = dy = 0; };
  const int32_t x = busbar.SymbolX, y = busbar.SymbolY, w = busbar.Width, h = busbar.Height;
  const bool passes = start ? (horizontal ? x + dx > smallest.x() : y + dy > smallest.y())
                            : (horizontal ? x + w + dx < largest.x() : y + h + dy < largest.y());
  if (passes)
    return refuse();
  // Length left after the step, along the bar.
  const int32_t length = horizontal ? (start ? w - dx : w + dx) : (start ? h - dy : h + dy);
  if ((horizontal ? h : w) < length) {
    if (start && (horizontal ? x + dx : y + dy) <= 0)
      return refuse();
    if (horizontal) {
      busbar.Width = length;
      busbar.SymbolX += start ? dx : 0;
      dy = 0;
    } else {
      busbar.Height = length;
      busbar.SymbolY += start ? dy : 0;
      dx = 0;
    }
    return;
  }
  // Shorter than thick: the bar turns a quarter turn about its other end.
  std::swap(busbar.Width, busbar.Height);
  const int32_t old = horizontal ? w : h;
  if (start) {
    busbar.SymbolX += horizontal ? old : -old;
    busbar.SymbolY += horizontal ? -old : old;
    dx = horizontal ? old : -old;
    dy = -dx;
  } else {
    dx = horizontal ? -old : old;
    dy = -dx;
  }
}

void TBusbar::ThickenBar(TDrawElementRec &busbar, int32_t &dy, int32_t &dx, int32_t thickness) {
  if (IsBusbarNode(busbar)) {
    const int32_t shift = (thickness - busbar.Width) / 2;
    busbar.Width = busbar.Height = thickness;
    busbar.SymbolY -= shift;
    dx = dy = shift;
  } else if (IsHorizontalBusbar(busbar)) {
    dy = (thickness - busbar.Height) / 2;
    dx = 0;
    busbar.Height = thickness;
  } else {
    dx = (thickness - busbar.Width) / 2;
    dy = 0;
    busbar.Width = thickness;
  }
}

void TBusbar::ChangeShape(TDrawElementRec &busbar, const TElementHeaderRec &header, THotspotCollection &hotspots,
                          int mode, const TCanvasView *view) {
  Redrawn(busbar, header, view, [&] { Reshape(busbar, header, hotspots, mode); });
}

void TBusbar::Reshape(TDrawElementRec &busbar, const TElementHeaderRec &header, THotspotCollection &hotspots,
                      int mode) const {
  DeleteHotspots({busbar.Typecode, busbar.SeqNo}, hotspots);
  // A start snapped down to the grid, never before the diagram's edge.
  const auto place = [](int32_t value, int32_t spacing) {
    value = std::max(value, 0);
    if (ProgramSettings.GridEnabled && spacing > 0)
      value -= value % spacing;
    return value;
  };
  switch (mode) {
  case 0: std::swap(busbar.Width, busbar.Height); break;
  case 1: {
    const int32_t length = 4 * ProgramSettings.GridXSpace;
    busbar.SymbolX = place(busbar.SymbolX - length / 2, ProgramSettings.GridXSpace);
    busbar.SymbolY += busbar.Width / 2;
    busbar.Width = length;
    busbar.Orientation = 0;
    break;
  }
  case 2: {
    const int32_t length = 4 * ProgramSettings.GridYSpace;
    busbar.SymbolY = place(busbar.SymbolY + busbar.Width / 2 - length / 2, ProgramSettings.GridYSpace);
    busbar.Height = length;
    busbar.Orientation = 1;
    break;
  }
  default: break;
  }
  busbar.Changed = 1;
  AddSymbolHotspots(busbar, header, 0, 0, hotspots);
}

void TBusbar::ScaleElement(TDrawElementRec &busbar, THeaderCollection &headers, THotspotCollection &hotspots,
                           double fx, double fy) {
  DeleteHotspots({busbar.Typecode, busbar.SeqNo}, hotspots);
  const bool node = IsBusbarNode(busbar), horizontal = IsHorizontalBusbar(busbar);
  const int32_t y = busbar.SymbolY;
  busbar.SymbolX = Round(busbar.SymbolX * fx);
  busbar.SymbolY = node ? Round(y * fy + (busbar.Width / 2) * (fy - 1)) : Round(y * fy);
  busbar.IdX = Round(busbar.IdX * fx);
  busbar.IdY = Round(busbar.IdY * fy);
  for (int label = 1; label <= 3; ++label)
    if (busbar.ResultLabelSet(label)) {
      busbar.ResX[size_t(label - 1)] = Round(busbar.ResX[size_t(label - 1)] * fx);
      busbar.ResY[size_t(label - 1)] = Round(busbar.ResY[size_t(label - 1)] * fy);
    }
  if (!node) {
    if (horizontal)
      busbar.Width = Round(busbar.Width * fx);
    else
      busbar.Height = Round(busbar.Height * fy);
  }
  CheckResultLabelPosition(busbar);
  RecalcLayout(busbar);
  if (const TElementHeaderRec *header = headers.FindElement(busbar.Typecode, busbar.SeqNo))
    RefreshHotspots(busbar, *header, hotspots);
  busbar.Changed = 1;
}

void TBusbar::AddMarkerHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                THotspotCollection &hotspots) {
  TElement::AddMarkerHotspots(rec, header, hotspots);
  if (rec.AvrFlag && header.AdditionalSymbolsShown) {
    const QRect symbol = MvdSymbolRect(rec, header);
    hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkMvdSymbol, symbol.left(), symbol.top(),
                        symbol.left() + symbol.width(), symbol.top() + symbol.height());
  }
}

void TBusbar::DeleteMarkerHotspots(const TDrawElementRec &rec, THotspotCollection &hotspots) {
  TElement::DeleteMarkerHotspots(rec, hotspots);
  hotspots.RemoveHotspot(rec.Typecode, rec.SeqNo, hkMvdSymbol);
}

TBusbar::TBarLine TBusbar::BarLine(const TDrawElementRec &rec, const QPoint &origin, double zoom) {
  const QPoint start = ToPixel(QPoint(rec.SymbolX, rec.SymbolY), origin, zoom);
  const QPoint end = ToPixel(QPoint(rec.SymbolX + rec.Width, rec.SymbolY + rec.Height), origin, zoom);
  return {start, IsHorizontalBusbar(rec) ? QPoint(end.x(), start.y()) : QPoint(start.x(), end.y()),
          std::max(Round(zoom * std::min(rec.Width, rec.Height)), 1)};
}

void TBusbar::DrawBar(const TDrawElementRec &rec, int32_t colour, const QPoint &origin, double zoom,
                      QPainter &canvas) {
  const TBarLine bar = BarLine(rec, origin, zoom);
  QPen pen(QColor::fromRgb(ColourToRgb(colour)));
  pen.setWidth(bar.Width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  canvas.setPen(pen);
  canvas.drawLine(bar.From, bar.To);
}

void TBusbar::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, const QPoint &origin,
                          double zoom, QPainter &canvas) {
  const QRect bar = ToPixelRect(QPoint(rec.SymbolX, rec.SymbolY), rec.Width, rec.Height, origin, zoom);
  const TBarLine line = BarLine(rec, origin, zoom);
  const int32_t colour = ScreenPenColour(header, selected);
  if (bar.adjusted(-1, -1, 1, 1).intersects(CanvasClipRect(canvas)) &&
      !XorAxisLine(canvas, line.From, line.To, line.Width, ColourToRgb(colour))) {
    canvas.save();
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    DrawBar(rec, colour, origin, zoom, canvas);
    canvas.restore();
  }
  DrawIdentifierLabel(rec, header, selected, origin, zoom, canvas);
  DrawResultLabels(rec, header, selected, 1, origin, zoom, canvas);
  DrawDocMarker(rec, header, TRasterOp::SrcInvert, InverseGlyph(), DocMarkerImage(), origin, zoom, canvas);
}

void TBusbar::PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                           double zoom, QPainter &canvas) {
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  DrawBar(rec, black ? 0 : GetElementColour(header), origin, zoom, canvas);
  canvas.restore();
  PrintIdentifierText(rec, header, black, origin, zoom, canvas);
  PrintDocMarker(rec, header, black, origin, zoom, canvas);
  if (rec.AvrFlag && header.AdditionalSymbolsShown && !FMvdSymbolPlain->isNull()) {
    const QRect symbol = MvdSymbolRect(rec, header);
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.drawImage(ToPixelRect(symbol.topLeft(), symbol.width(), symbol.height(), origin, zoom), *FMvdSymbolPlain);
    canvas.restore();
  }
}

void TBusbar::DrawResultLabels(const TDrawElementRec &rec, const TElementHeaderRec &header, bool selected, int label,
                               const QPoint &origin, double zoom, QPainter &canvas) {
  TElement::DrawResultLabels(rec, header, selected, label, origin, zoom, canvas);
  if (label != 1 || !rec.AvrFlag || !header.AdditionalSymbolsShown || FMvdSymbol->isNull() ||
      zoom <= ZoomDetailThreshold)
    return;
  const QRect symbol = MvdSymbolRect(rec, header);
  canvas.save();
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.drawImage(ToPixelRect(symbol.topLeft(), symbol.width(), symbol.height(), origin, zoom), *FMvdSymbol);
  canvas.restore();
}

void TBusbar::DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &header,
                               const TDrawRecordCollection &drawn, const THeaderCollection &headers,
                               const QPoint &origin, double zoom, QPainter &canvas) {
  const bool horizontal = IsHorizontalBusbar(rec);
  const QRect outline = horizontal ? QRect(rec.SymbolX, rec.SymbolY - rec.Height / 2, rec.Width, rec.Height)
                                   : QRect(rec.SymbolX - rec.Width / 2, rec.SymbolY, rec.Width, rec.Height);
  const int32_t left = outline.left() - 3, top = outline.top() - 3;
  const int32_t right = outline.left() + outline.width() + 3, bottom = outline.top() + outline.height() + 3;
  for (const QPoint &corner : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)})
    DrawLineMarker(corner, origin, zoom, canvas);
}

bool TBusbar::SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                              const TElementKeyRec &key, THotspotCollection &hotspots) {
  if (!TElement::SnapshotForMove(drawn, headers, moves, key, hotspots))
    return false;
  const int32_t kind = key.HotspotKind;
  const bool decoration = kind == hkIdentifierLabel || (kind >= hkResultLabel1 && kind < hkResultLabel1 + 3) ||
                          kind == hkDocumentMarker || kind == hkMvdSymbol;
  if (decoration)
    return true;
  // Elements that only refer to the busbar (a shunt's controlled busbar) stay where they are.
  std::vector<TElementKeyRec> connected;
  drawn.Walk(
      [&](TDrawElementRec &rec) {
        if (!IsConnectedTo(rec, key.SeqNo))
          return;
        const bool lastPoint = IsWinding(rec.Typecode) || (IsBranch(rec.Typecode) && rec.Busbar1 != key.SeqNo);
        connected.push_back({rec.Typecode, rec.SeqNo, rec.Subtype, lastPoint ? rec.LineSections + 1 : 1});
      },
      true);
  for (const TElementKeyRec &element : connected)
    if (TElement *handler = ElementHandler(element.Typecode))
      handler->SnapshotForMove(drawn, headers, moves, element, hotspots);
  return true;
}

void TBusbar::DragElement(TDrawElementRec &rec, const TElementHeaderRec &header, const TCanvasView *overview,
                          const QPoint &origin, double zoom, QPainter &canvas, int dx, int dy,
                          const TMoveEntryRec &entry) {
  if (entry.HotspotKind != hkMvdSymbol)
    return TElement::DragElement(rec, header, overview, origin, zoom, canvas, dx, dy, entry);
  DrawOnBoth(rec, header, overview, origin, zoom, canvas);
  rec.ResX[0] += dx;
  rec.ResY[0] += dy;
  DrawOnBoth(rec, header, overview, origin, zoom, canvas);
}

void TBusbar::BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) {
  TElement::BuildPopupMenu(table, window, count);
  const TDrawElementRec *rec =
      window.Drawn ? window.Drawn->FindElement(window.Selection.Typecode, window.Selection.SeqNo) : nullptr;
  const TElementHeaderRec *header =
      window.Headers ? window.Headers->FindElement(window.Selection.Typecode, window.Selection.SeqNo) : nullptr;
  if (!rec || !header)
    return;
  const auto append = [&](const QString &caption, const std::function<void()> &handler) {
    AppendMenuEntry(table, count, caption, handler);
  };
  // The AVR flag of a busbar tells that it has a measured-voltage-distortion key.
  if (rec->AvrFlag)
    append(header->AdditionalSymbolsShown ? QStringLiteral("Hide Measured Voltage Distortion Symbol")
                                          : QStringLiteral("Show Measured Voltage Distortion Symbol"),
           window.ToggleAdditionalSymbolClick);
  append(header->IdentifierHidden ? QStringLiteral("Show &Identifier") : QStringLiteral("Hide &Identifier"),
         window.ToggleElementIDClick);
  if (window.Editable)
    append(QStringLiteral("Adjust &Thickness"), window.AdjustThicknessClick);
  if (IsBusbarNode(*rec)) {
    if (window.ShowConvertBusbarItems)
      window.ShowConvertBusbarItems();
  } else if (CountConnections(*rec, *window.Drawn) == 0) {
    append(IsHorizontalBusbar(*rec) ? QStringLiteral("&Flip Vertical") : QStringLiteral("&Flip Horizontal"),
           window.FlipBusbarClick);
  }
}
