#include "network/Text.h"

#include "network/ElementDraw.h"
#include "network/ElementPaste.h"

#include "components/foundation/FontStyles.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "network/core/HotspotCollection.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QVariant>

#include <algorithm>

namespace {

const TQelAppProperty *&TextPropertiesHeld() {
  static const TQelAppProperty *properties = nullptr;
  return properties;
}

// Texts are not drawn at smaller zooms: they would be a smear of pixels.
constexpr double SmallestTextZoom = 0.1;
// The selection markers and the cross stand this far out from the text.
constexpr int TextMarkerReach = 3;
constexpr int32_t TextRowRetired = -1;

int32_t TextInt(TDataSet &row, const char *field) { return int32_t(row.FieldByName(field).AsInteger()); }

int32_t DiagramBackground() { return ProgramSettings.WindowColour & 0xFFFFFF; }

// The font of a text at a pixel height: its name, style and rotation.
QFont TextFont(const TTextAttributes &a, int pixelHeight) { return LabelFont(a.FontName, pixelHeight, a.Style); }

QSize MeasuredTextSize(const QString &text, const TTextAttributes &a) {
  const QFontMetrics metrics(TextFont(a, FontPixelHeight(a.Size)));
  return {metrics.horizontalAdvance(text), metrics.height()};
}

void MeasureText(TDrawElementRec &rec) {
  const QSize size = MeasuredTextSize(TText::ExpandText(rec.Text.value_or(QString())), rec.TextAttr);
  rec.Width = size.width();
  rec.Height = size.height();
}

TElementKeyRec TextKey(const TDrawElementRec &rec) { return {tcText, rec.SeqNo, 0, 0}; }

} // namespace

void SetTextProperties(const TQelAppProperty *properties) { TextPropertiesHeld() = properties; }

const TQelAppProperty *TextProperties() { return TextPropertiesHeld(); }

TText::TText(int32_t typecode) : TElement(typecode) {}

void TText::MeasureTextRecord(TDrawElementRec &rec) { MeasureText(rec); }

QString TText::ExpandText(const QString &text) {
  const TQelAppProperty *properties = TextPropertiesHeld();
  return properties ? properties->ExpandText(text) : text;
}

void TText::ReadTextRecord(TDrawElementRec &rec, TTable &tx) const {
  rec.Text = tx.FieldByName("TEXT").AsString().left(MaxDrawTextLength);
  TTextAttributes &a = rec.TextAttr;
  rec.SymbolX = TextInt(tx, "XCOORD");
  rec.SymbolY = TextInt(tx, "YCOORD");
  a.RecType = TextInt(tx, "RECTYPE");
  a.FontName = tx.FieldByName("TEXTFONT").AsString().left(TextFontNameLength);
  a.Colour = TextInt(tx, "TEXTCOLOUR");
  // A text in the background colour would be invisible.
  if ((a.Colour & 0xFFFFFF) == DiagramBackground())
    a.Colour ^= 0xFFFFFF;
  a.Size = TextInt(tx, "TEXTSIZE");
  a.Style = TextInt(tx, "TEXTSTYLE");
  a.Rotation = TextInt(tx, "ROTATION");
  a.BgColour = tx.FieldByName("BGCOLOUR").IsNull() ? int32_t(FillColourNotSet) : TextInt(tx, "BGCOLOUR");
  MeasureText(rec);
}

QRect TText::TextBounds(const TDrawElementRec &rec) {
  const int x = rec.SymbolX, y = rec.SymbolY, w = rec.Width, h = rec.Height;
  switch (rec.TextAttr.Rotation) {
  case 0: return QRect(QPoint(x, y), QPoint(x + w, y + h));
  case 90: return QRect(QPoint(x, y - w), QPoint(x + h, y));
  case 180: return QRect(QPoint(x - w, y - h), QPoint(x, y));
  default: return QRect(QPoint(x - h, y), QPoint(x, y + w));
  }
}

void TText::UpdateTextHotspot(const TDrawElementRec &rec, THotspotCollection &hotspots) const {
  const QRect r = TextBounds(rec);
  hotspots.SetHotspot(tcText, rec.SeqNo, hkSymbol, r.left(), r.top(), r.right(), r.bottom());
}

void TText::SetIDHotspot(const TDrawElementRec &rec, const TElementHeaderRec &, THotspotCollection &hotspots) {
  UpdateTextHotspot(rec, hotspots);
}

QRect TText::GetBoundingRect(const TDrawElementRec &rec) const {
  return QRect(QPoint(rec.SymbolX, rec.SymbolY), QPoint(rec.SymbolX + rec.Width, rec.SymbolY + rec.Height));
}

TElementHeaderRec *TText::AddTextHeader(THeaderCollection &headers, int32_t seqNo, TTable &tx, int32_t recType) {
  auto header = std::make_unique<TElementHeaderRec>();
  header->Typecode = tcText;
  header->SeqNo = seqNo;
  header->TextRecType = recType;
  if (recType == RecTypeStateText || recType == RecTypeResultsText)
    header->TextStateId = TextInt(tx, "STATEID");
  if (recType == RecTypeResultsText) {
    header->TextStudyType = TextInt(tx, "STUDYTYPE");
    header->TextStudySeq = TextInt(tx, "STUDYSEQ");
    header->TextStudyStage = TextInt(tx, "STUDYSTAGE");
  }
  return headers.Replace(std::move(header));
}

TElementHeaderRec *TText::ReadElementHeader(THeaderCollection &headers, TTable &tx, TTable &) {
  return AddTextHeader(headers, TextInt(tx, "SEQNO"), tx, TextInt(tx, "RECTYPE"));
}

bool TText::LoadElement(TTable &tx, TTable &ed, QPoint &extent, bool, THeaderCollection &headers,
                        TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  // A retired text stays in the table until the network is saved; it is not shown again.
  if (tx.FieldByName("TEXT").AsString().trimmed().isEmpty() || TextInt(tx, "CONTROL") == TextRowRetired)
    return false;
  const int32_t seqNo = TextInt(tx, "SEQNO");
  TDrawElementRec *rec = drawn.FindElement(tcText, seqNo);
  if (!rec) {
    auto fresh = std::make_unique<TDrawElementRec>();
    fresh->Typecode = tcText;
    fresh->SeqNo = seqNo;
    ReadTextRecord(*fresh, tx);
    fresh->SymbolX = std::max(fresh->SymbolX, 0);
    fresh->SymbolY = std::max(fresh->SymbolY, 0);
    rec = drawn.Insert(std::move(fresh));
  }
  if (!headers.FindElement(tcText, seqNo)) {
    ReadElementHeader(headers, tx, ed);
    UpdateTextHotspot(*rec, hotspots);
    extent.setX(std::max(extent.x(), rec->SymbolX + rec->Width));
    extent.setY(std::max(extent.y(), rec->SymbolY + rec->Height));
  }
  return true;
}

void TText::SaveTextRecord(TTable &tx, const TDrawElementRec &rec, int32_t netId, const TElementHeaderRec &header) {
  try {
    const auto si = [&](const char *name, int32_t value) { tx.FieldByName(name).SetAsInteger(value); };
    const TTextAttributes &a = rec.TextAttr;
    const bool ofState = a.RecType == RecTypeStateText || a.RecType == RecTypeResultsText;
    const bool ofStudy = a.RecType == RecTypeResultsText;
    si("NETID", netId);
    si("SEQNO", rec.SeqNo);
    si("RECTYPE", a.RecType);
    si("STATEID", ofState ? header.TextStateId : 0);
    si("STUDYTYPE", ofStudy ? header.TextStudyType : 0);
    si("STUDYSEQ", ofStudy ? header.TextStudySeq : 0);
    si("STUDYSTAGE", ofStudy ? header.TextStudyStage : 0);
    si("XCOORD", rec.SymbolX);
    si("YCOORD", rec.SymbolY);
    tx.FieldByName("TEXT").SetAsString(rec.Text.value_or(QString()));
    tx.FieldByName("TEXTFONT").SetAsString(a.FontName);
    si("TEXTCOLOUR", a.Colour);
    si("TEXTSIZE", a.Size);
    si("CONTROL", 1);
    si("TEXTSTYLE", a.Style);
    si("ROTATION", a.Rotation);
    si("BGCOLOUR", a.BgColour);
  } catch (const std::exception &e) {
    throw EElement(QStringLiteral("TElement.Save aborted: ") + MessageOf(e));
  }
}

void TText::SaveGraphicsRecord(TTable &tx, const TDrawElementRec &rec, int32_t netId, const TElementHeaderRec &header) {
  SaveTextRecord(tx, rec, netId, header);
}

void TText::DrawText(TDrawElementRec &rec, const TElementHeaderRec &header, bool monochrome, const QPoint &origin,
                     double zoom, QPainter &canvas) {
  if (header.SymbolHidden || zoom < SmallestTextZoom || !rec.Text || rec.Text->isEmpty())
    return;
  const QPoint at = ToPixel(QPoint(rec.SymbolX, rec.SymbolY), origin, zoom);
  const QString text = ExpandText(*rec.Text);
  const TTextAttributes &a = rec.TextAttr;
  const QSize size = MeasuredTextSize(text, a);
  rec.Width = size.width();
  rec.Height = size.height();
  const QRect clip = CanvasClipRect(canvas);
  if (at.x() + RoundHalfEven(size.width() * zoom) < clip.left() || at.y() + RoundHalfEven(size.height() * zoom) < clip.top())
    return;
  // The font's pixel height is taken on the canvas's own device, so a printed page needs no
  // scale of its own.
  canvas.save();
  canvas.setFont(TextFont(a, FontPixelHeight(RoundHalfEven(a.Size * zoom))));
  canvas.translate(at);
  canvas.rotate(-a.Rotation);
  const int32_t background = DiagramBackground();
  const int32_t fill = monochrome || a.BgColour == int32_t(FillColourNotSet) ? background : a.BgColour;
  DrawStyledText(text, canvas, a.Style, monochrome, TColor(a.Colour), TColor(fill), TColor(background), 0, 0);
  canvas.restore();
  canvas.setBrush(Qt::NoBrush);
}

void TText::DrawElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool, const QPoint &origin,
                        double zoom, QPainter &canvas) {
  DrawText(rec, header, false, origin, zoom, canvas);
}

void TText::PrintElement(TDrawElementRec &rec, const TElementHeaderRec &header, bool black, const QPoint &origin,
                         double zoom, QPainter &canvas) {
  DrawText(rec, header, black, origin, zoom, canvas);
}

void TText::DrawExtraMarkers(const TDrawElementRec &rec, const TElementHeaderRec &, const TDrawRecordCollection &drawn,
                             const THeaderCollection &headers, const QPoint &origin, double zoom, QPainter &canvas) {
  const QRect r = TextBounds(rec);
  const int m = TextMarkerReach;
  for (const QPoint &corner : {QPoint(r.left() - m, r.top() - m), QPoint(r.right() + m, r.top() - m),
                               QPoint(r.right() + m, r.bottom() + m), QPoint(r.left() - m, r.bottom() + m)})
    DrawLineMarker(corner, origin, zoom, canvas);
}

void TText::DrawSelectionCross(const TDrawElementRec &rec, const TElementHeaderRec &, const QPoint &origin,
                               double zoom, QPainter &canvas) {
  const QPoint at(rec.SymbolX, rec.SymbolY), a(TextMarkerReach, TextMarkerReach), b(TextMarkerReach, -TextMarkerReach);
  canvas.drawLine(ToPixel(at - a, origin, zoom), ToPixel(at + a, origin, zoom));
  canvas.drawLine(ToPixel(at + b, origin, zoom), ToPixel(at - b, origin, zoom));
}

void TText::DrawMoveOutline(const TDrawElementRec &rec, const QPoint &origin, double zoom, QPainter &canvas) const {
  const QRect r = TextBounds(rec);
  canvas.save();
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setBrush(Qt::NoBrush);
  canvas.setPen(QPen(QColor::fromRgb(ColourToRgb(DiagramBackground())), 1, Qt::DotLine));
  canvas.drawRect(QRect(ToPixel(r.topLeft(), origin, zoom), ToPixel(r.bottomRight(), origin, zoom)));
  canvas.restore();
}

void TText::BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) {
  TElement::BuildPopupMenu(table, window, count);
  table[1].Caption = QStringLiteral("&Edit Text...");
  table[1].Enabled = 1;
  table[1].Visible = 1;
  table[1].Handler = window.EditTextClick;
  table[2].Enabled = 0;
  table[21].Enabled = 0;
  table[0].Handler = nullptr;
}

bool TText::SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                            const TElementKeyRec &key, THotspotCollection &hotspots) {
  const int drawIndex = drawn.IndexOf(tcText, key.SeqNo);
  if (drawIndex < 0)
    return false;
  DeleteHotspots(key, hotspots);
  for (int i = 0; i < moves.Count(); ++i)
    if (moves.GetItem(i)->Typecode == tcText && moves.GetItem(i)->SeqNo == key.SeqNo)
      return true;
  auto entry = std::make_unique<TMoveEntryRec>();
  entry->Typecode = tcText;
  entry->SeqNo = key.SeqNo;
  entry->DrawIndex = drawIndex;
  entry->HeaderIndex = headers.IndexOf(tcText, key.SeqNo);
  entry->HotspotKind = key.HotspotKind;
  entry->DrawCopy = std::make_unique<TDrawElementRec>(*drawn.GetItem(drawIndex));
  if (entry->HeaderIndex >= 0)
    entry->HeaderCopy = std::make_unique<TElementHeaderRec>(*headers.GetItem(entry->HeaderIndex));
  entry->MoveMode = 0;
  moves.Add(std::move(entry));
  return true;
}

void TText::DragElement(TDrawElementRec &rec, const TElementHeaderRec &, const TCanvasView *, const QPoint &origin,
                        double zoom, QPainter &canvas, int dx, int dy, const TMoveEntryRec &) {
  DrawMoveOutline(rec, origin, zoom, canvas);
  rec.SymbolX += dx;
  rec.SymbolY += dy;
  DrawMoveOutline(rec, origin, zoom, canvas);
}

void TText::ClampMoveOffset(const TDrawElementRec &rec, int &dx, int &dy, const TMoveEntryRec &) const {
  dx = std::max(dx, -rec.SymbolX);
  dy = std::max(dy, -rec.SymbolY);
}

bool TText::FinishMove(TDrawRecordCollection &drawn, THeaderCollection &, TMoveCollection &, TMoveEntryRec &entry,
                       TMoveDrop &drop, THotspotCollection &hotspots) {
  if (TDrawElementRec *rec = drawn.FindElement(tcText, entry.SeqNo)) {
    UpdateTextHotspot(*rec, hotspots);
    rec->Changed = 1;
    drop.Changed = true;
  }
  return true;
}

void TText::RestoreSnapshot(TDrawRecordCollection &drawn, THeaderCollection &headers, const TMoveEntryRec &entry,
                            THotspotCollection &hotspots) {
  if (!entry.DrawCopy)
    return;
  TDrawElementRec *rec = drawn.Replace(std::make_unique<TDrawElementRec>(*entry.DrawCopy));
  if (entry.HeaderCopy)
    headers.Replace(std::make_unique<TElementHeaderRec>(*entry.HeaderCopy));
  UpdateTextHotspot(*rec, hotspots);
}

TElementLinkRec *TText::NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) {
  TTextAttributes a;
  a.RecType = RecTypeNetworkText;
  a.Colour = ProgramSettings.TextFontColour;
  a.FontName = ProgramSettings.TextFontName.Text().left(TextFontNameLength);
  a.Size = ProgramSettings.TextFontSize;
  a.Style = ProgramSettings.TextFontStyle;
  a.BgColour = int32_t(FillColourNotSet);
  a.Rotation = 0;
  TElementLinkRec *link = TElement::NewElement(adds, key, click);
  TDrawElementRec &rec = *link->DrawRec;
  rec.TextAttr = a;
  rec.Text = QStringLiteral("New Text");
  rec.IdX = rec.IdY = 0;
  rec.ResX = {};
  rec.ResY = {};
  MeasureText(rec);
  rec.Changed = 1;
  link->Header->TextRecType = a.RecType;
  link->PlacementStage = 3;
  return link;
}

TElementLinkRec *TText::NewElementWithText(TDrawRecordCollection &drawn, THeaderCollection &headers,
                                           const QString &text, const TTextAttributes &attributes,
                                           const QPoint &point, const TElementKeyRec &key, TAddCollection &adds) {
  TElementLinkRec *link = NewElement(adds, key, point);
  TDrawElementRec &rec = *link->DrawRec;
  rec.TextAttr = attributes;
  rec.TextAttr.FontName = attributes.FontName.left(TextFontNameLength);
  rec.Text = text.left(MaxDrawTextLength);
  MeasureText(rec);
  link->Header->TextRecType = attributes.RecType;
  link->DrawRec = drawn.Replace(TakeNewDrawRecord());
  link->Header = headers.Replace(TakeNewHeader());
  return link;
}

void TText::DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *, const QPoint &origin,
                           double zoom, QPainter &canvas) {
  if (!link.DrawRec || !link.Header)
    return;
  TDrawElementRec &rec = *link.DrawRec;
  if (link.DragState == -1) {
    link.DragState = 0;
    rec.SymbolX += dx;
    rec.SymbolY += dy;
    DrawElement(rec, *link.Header, false, origin, zoom, canvas);
    return;
  }
  DrawMoveOutline(rec, origin, zoom, canvas);
  rec.SymbolX += dx;
  rec.SymbolY += dy;
  DrawMoveOutline(rec, origin, zoom, canvas);
}

void TText::Rename(TElementLinkRec &link, const QString &, TTable &, THotspotCollection &hotspots) {
  if (link.DrawRec)
    UpdateTextHotspot(*link.DrawRec, hotspots);
}

bool TText::DeleteElement(const TElementKeyRec &key, TTable &tx, TTable &gr, THeaderCollection &headers,
                          TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  return DeleteRecords(key, tx, gr, headers, drawn, hotspots);
}

bool TText::DeleteRecords(const TElementKeyRec &key, TTable &tx, TTable &, THeaderCollection &headers,
                          TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  try {
    // The text table is the network's own, so its rows share one NETID.
    if (!tx.Locate(QStringLiteral("SEQNO"), {key.SeqNo})) {
      BeepAndShowMessage(2, 5000, 29);
      return false;
    }
    if (!drawn.FindElement(tcText, key.SeqNo)) {
      ShowInfoMessage(GetMessageText(2, 5000, 30));
      return false;
    }
    if (!headers.FindElement(tcText, key.SeqNo)) {
      ShowInfoMessage(GetMessageText(2, 5000, 31));
      return false;
    }
    tx.Edit();
    tx.FieldByName("CONTROL").SetAsInteger(TextRowRetired);
    tx.Post();
    DropRecords(key, headers, drawn, hotspots);
    return true;
  } catch (const std::exception &e) {
    if (tx.Active() && tx.State() != TDataSetState::dsBrowse)
      tx.Cancel();
    ShowInfoMessage(GetMessageText(2, 5000, 32) + QLatin1Char(' ') + MessageOf(e));
    return false;
  }
}

bool TText::PasteElement(TTable &sourceTx, TTable &sourceGr, TTable &, TTable &destGr, TPasteContext &context,
                         THeaderCollection &headers, TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  const TRenumberEntry entry = context.Current();
  try {
    sourceTx.First();
    if (sourceTx.Eof() ||
        !sourceTx.Locate(QStringLiteral("NETID;SEQNO"), {TextInt(sourceTx, "NETID"), entry.OldSeqNo})) {
      ShowPasteMessage(26, tcText, entry.OldSeqNo);
      return false;
    }
    return LoadPastedElement(sourceTx, destGr, context, headers, drawn, hotspots);
  } catch (const std::exception &e) {
    ShowPasteMessage(28, tcText, entry.OldSeqNo, MessageOf(e));
    return false;
  }
}

bool TText::LoadPastedElement(TTable &sourceTx, TTable &, TPasteContext &context, THeaderCollection &headers,
                              TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  const int32_t seqNo = context.Current().NewSeqNo;
  try {
    TDrawElementRec *rec = drawn.FindElement(tcText, seqNo);
    if (!rec) {
      auto fresh = std::make_unique<TDrawElementRec>();
      fresh->Typecode = tcText;
      fresh->SeqNo = seqNo;
      ReadTextRecord(*fresh, sourceTx);
      // A study's results are not pasted with it, so its text becomes the data state's.
      if (fresh->TextAttr.RecType == RecTypeResultsText)
        fresh->TextAttr.RecType = RecTypeStateText;
      fresh->SymbolX += context.Offset.x();
      fresh->SymbolY += context.Offset.y();
      fresh->Changed = 1;
      rec = drawn.Insert(std::move(fresh));
      TElementHeaderRec *header = AddTextHeader(headers, seqNo, sourceTx, RecTypeResultsText);
      header->TextRecType = rec->TextAttr.RecType;
      UpdateTextHotspot(*rec, hotspots);
    }
    return true;
  } catch (const std::exception &e) {
    ShowPasteMessage(25, tcText, seqNo, MessageOf(e));
    return false;
  }
}

void TText::Frame_Move(TDrawRecordCollection &drawn, THeaderCollection &, const TElementKeyRec &key,
                       const QPoint &offset, THotspotCollection &hotspots) {
  try {
    TDrawElementRec *rec = drawn.FindElement(tcText, key.SeqNo);
    if (!rec)
      throw EElement(QStringLiteral("The text %1 has no diagram record").arg(key.SeqNo));
    DeleteHotspots(key, hotspots);
    rec->SymbolX += offset.x();
    rec->SymbolY += offset.y();
    UpdateTextHotspot(*rec, hotspots);
    rec->Changed = 1;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("Text.Frame_Move"), QString(), MessageOf(e));
  }
}

void TText::ScaleElement(TDrawElementRec &rec, THeaderCollection &, THotspotCollection &hotspots, double fx,
                         double fy) {
  DeleteHotspots(TextKey(rec), hotspots);
  rec.SymbolX = RoundHalfEven(rec.SymbolX * fx);
  rec.SymbolY = RoundHalfEven(rec.SymbolY * fy);
  UpdateTextHotspot(rec, hotspots);
  rec.Changed = 1;
}
