#include "network/Generator.h"

#include "network/ElementDraw.h"
#include "network/ElementPaste.h"
#include "network/Elements.h"
#include "network/NeutralEarthRows.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QPainter>
#include <QVariant>


namespace {

constexpr int32_t GeneratorSubRecordRow = 2052;

} // namespace

TGenerator::TGenerator(int32_t typecode) : TElement_1(typecode, 3) { SetLibraryKeyCount(3); }

void TGenerator::BuildSymbolBitmaps() {
  TElement_1::BuildSymbolBitmaps();
  FAvrImage = ScreenSymbolImage(AvrSymbol);
  FAvrPrintImage = SymbolPrintImage(AvrSymbol);
  FGovernorImage = ScreenSymbolImage(GovernorSymbol);
  FGovernorPrintImage = SymbolPrintImage(GovernorSymbol);
}

void TGenerator::ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) {
  const bool grid = ed.FieldByName("INTVAL4").AsInteger() == GridInfeedSubtype;
  rec.Subtype = grid ? GridInfeedSubtype : int32_t(ed.FieldByName("INTVAL1").AsInteger());
  ReadControllerFlags(rec, ed);
}

void TGenerator::ReadControllerFlags(TDrawElementRec &rec, TDataSet &ed) {
  const bool symbols = ed.FieldByName(QStringLiteral("INTVAL4")).AsInteger() != GridInfeedSubtype &&
                       ed.FieldByName(QStringLiteral("INTVAL6")).AsInteger() != 1;
  rec.AvrFlag = symbols && ed.FieldByName(QStringLiteral("KEY2CODE")).AsInteger() > 0 ? 1 : 0;
  rec.GovernorFlag = symbols && ed.FieldByName(QStringLiteral("KEY3CODE")).AsInteger() > 0 ? 1 : 0;
}

bool TGenerator::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew, THeaderCollection &headers,
                             TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  if (!TElement_1::LoadElement(ed, gr, extent, forceNew, headers, drawn, hotspots))
    return false;
  const int32_t seqNo = ed.FieldByName("SEQNO").AsInteger();
  headers.FindElement(Typecode(), seqNo)->NeutralEarthing = ReadNeutralEarthing(ed, seqNo);
  return true;
}

int32_t TGenerator::ReadNeutralEarthing(TTable &ed, int32_t seqNo) {
  if (!ProgramSettings.ShowGeneratorNeutrals)
    return 0;
  // The row of the latest data state, the first of them in the table's order.
  const std::vector<TNeutralEarthRow> rows = TNeutralEarthRows::Find(ed, tcSynchronousMachine, seqNo);
  const TNeutralEarthRow *latest = nullptr;
  for (const TNeutralEarthRow &row : rows)
    if (!latest || row.StateId > latest->StateId)
      latest = &row;
  if (!latest || latest->RecType < 0)
    return 0;
  return latest->Impedance ? 2 : 1;
}

const TConnectionBlockRec &TGenerator::GetSymbolBlock(const TDrawElementRec &rec,
                                                      const TElementHeaderRec &header) const {
  if (rec.Subtype == GridInfeedSubtype)
    return SymbolBlock(2);
  return SymbolBlock(rec.Subtype == 1 ? 1 : 0);
}

std::vector<TElement_1::TDecoration> TGenerator::Decorations(const TDrawElementRec &rec,
                                                             const TElementHeaderRec &header) const {
  std::vector<TDecoration> decorations;
  if (rec.AvrFlag)
    decorations.push_back({hkAvrSymbol, &FAvrImage, &FAvrPrintImage});
  if (rec.GovernorFlag)
    decorations.push_back({hkGovernorSymbol, &FGovernorImage, &FGovernorPrintImage});
  return decorations;
}

QString TGenerator::AdditionalSymbolsName(const TDrawElementRec &rec) const {
  if (rec.AvrFlag && rec.GovernorFlag)
    return QStringLiteral("AVR && Governor Symbols");
  if (rec.AvrFlag)
    return QStringLiteral("AVR Symbol");
  return rec.GovernorFlag ? QStringLiteral("Governor Symbol") : QString();
}

bool TGenerator::RemapBusbars(TTable &ed, TPasteContext &context) {
  if (!TElement_1::RemapBusbars(ed, context))
    return false;
  if (ed.FieldByName("KEY2CODE").AsInteger() <= 0)
    return true;
  const int32_t regulated = RemapSeqNo(tcBusbar, ed.FieldByName("INTVAL7").AsInteger(), *context.Map);
  ed.FieldByName("INTVAL7").SetAsInteger(regulated > 0 ? regulated : int32_t(ed.FieldByName("BUSBAR1").AsInteger()));
  return true;
}

void TGenerator::DrawSymbol(const TConnectionBlockRec &block, int direction, const QPoint &origin,
                            const QPoint &endPoint, double zoom, QPainter &canvas, const TDrawElementRec &rec,
                            int variant) {
  if (rec.Subtype != GridInfeedSubtype) {
    DrawMachineCircle(block, direction, origin, endPoint, zoom, canvas,
                      rec.Subtype == 2 ? QStringLiteral("GS") : QStringLiteral("MS"));
    return;
  }
  const QRect pixels = SymbolPixels(block, direction, endPoint, origin, zoom);
  canvas.save();
  QPen pen = canvas.pen();
  pen.setWidth(std::max(RoundHalfEven(zoom), 1));
  canvas.setPen(pen);
  canvas.setBrush(Qt::NoBrush);
  canvas.drawRect(pixels);
  const int t = canvas.fontMetrics().height();
  const int middle = pixels.top() + RoundHalfEven(zoom * (block.Height / 2));
  const int right = pixels.left() + pixels.width();
  for (int y : {middle - t / 2 - 2, middle + t / 2 + 1})
    canvas.drawLine(pixels.left(), y, right, y);
  canvas.restore();
  DrawCentredText(canvas, pixels, block, QStringLiteral("GRID"), 6, zoom);
}

void TGenerator::DrawSymbolAdditions(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                     const TConnectionBlockRec &block, int direction, const QPoint &origin,
                                     double zoom, QPainter &canvas) {
  if (header.NeutralEarthing == 1 || header.NeutralEarthing == 2)
    DrawNeutralEarth(block, direction, header.NeutralEarthing, LastPoint(rec), origin, zoom, canvas);
}

void TGenerator::DrawNeutralEarth(const TConnectionBlockRec &block, int direction, int32_t earthing,
                                  const QPoint &endPoint, const QPoint &origin, double zoom,
                                  QPainter &canvas) const {
  canvas.save();
  QPen pen = canvas.pen();
  pen.setWidth(std::max(RoundHalfEven(zoom), 1));
  canvas.setPen(pen);
  const int xe = endPoint.x(), ye = endPoint.y();
  QPoint start;
  TEarthAxis axis = TEarthAxis::Right;
  switch (direction) {
  case 1:
    start = ToPixel(QPoint(xe, ye + block.Height), origin, zoom);
    axis = TEarthAxis::Down;
    break;
  case 2:
    start = ToPixel(QPoint(xe - block.Width, ye), origin, zoom);
    axis = TEarthAxis::Left;
    break;
  case 3: {
    // Above the machine the lead arrives from below, so the earth leaves up and to the right.
    start = ToPixel(QPoint(xe + 10, ye - block.Height - 5), origin, zoom);
    canvas.drawLine(ToPixel(QPoint(xe, ye - block.Height), origin, zoom), start);
    break;
  }
  default:
    start = ToPixel(QPoint(xe + block.Width, ye), origin, zoom);
    break;
  }
  DrawNeutralEarthSymbol(canvas, start, axis, earthing == 2, zoom);
  canvas.restore();
}

void TGenerator::AfterBusbarChanged(const TDrawElementRec &rec, TMoveDrop &drop) {
  if (rec.Subtype != GridInfeedSubtype && drop.ElementTable)
    CheckBusbarVoltage(*drop.ElementTable, rec.SeqNo, rec.Busbar1);
}

void TGenerator::CheckBusbarVoltage(TTable &ed, int32_t seqNo, int32_t busbar) {
  const double v = BusbarVoltage(ed, busbar);
  double h = 0;
  if (ed.Locate(QStringLiteral("TYPECODE;SEQNO;RECTYPE"), {GeneratorSubRecordRow, seqNo, 0}) &&
      FirstKeyLibraryValue(ed, 1, "REALVAL2", h)) {
    if (h < 0.8 * v || h > 1.2 * v)
      ShowErrorMessage(GetMessageText(5, 8012, 94));
    return;
  }
  if (!ed.Locate(QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE"), {tcSynchronousMachine, seqNo, 0, 0}) ||
      !FirstKeyLibraryValue(ed, 0, "REALVAL3", h))
    return;
  int count = 0;
  if (h < v)
    ShowErrorMessage(FormatMessageText(5, 8001, 31, {QStringLiteral("machine")}, count));
  else if (h > 1.2 * v)
    ShowInfoMessage(FormatMessageText(5, 8006, 100, {QStringLiteral("machine")}, count));
}
