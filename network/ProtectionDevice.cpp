#include "network/ProtectionDevice.h"

#include "foundation/StepRunner.h"
#include "network/ElementDraw.h"
#include "network/ElementPaste.h"
#include "network/Elements.h"
#include "network/ProtDevList.h"

#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "network/core/HitCollection.h"
#include "network/core/HotspotCollection.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"

#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// A device stands this far out from its parent's end.
constexpr int DeviceReach = 40;
// The join point stands this far beyond a bend the device pushes outwards.
constexpr int DeviceJoinGap = 4;
// The label starts this far right of the symbol.
constexpr int DeviceLabelGap = 30;
// Room for the arrow column, and for the glyph of a document marker of state 2.
constexpr int DeviceArrowColumn = 12;
// The status value of a device in its normal state.
constexpr int32_t DeviceNormalStatus = 1;
constexpr int DeviceMaxLineSectionsToJoin = MaxLineSections - 1;

const QString DeviceKeyFields = QStringLiteral("TYPECODE;SEQNO;PHASE;RECTYPE");

// Symbol blocks of the subclasses; any subclass not listed is drawn as an auto recloser.
constexpr std::array<std::pair<int32_t, int32_t>, 12> DeviceSymbolIndexes = {
    {{4, 0}, {40, 0}, {400, 0}, {4000, 0}, {11, 1}, {12, 2}, {14, 3}, {15, 4}, {13, 5}, {16, 7}, {17, 0}, {18, 0}}};
constexpr int32_t RecloserSymbolIndex = 5;
// The subclass of a new device by its toolbar subtype 0 to 7.
constexpr std::array<int32_t, 8> ToolbarSubclasses = {4, 11, 12, 14, 15, 13, -1, 16};

int32_t DeviceInteger(TTable &table, const char *field) {
  const TField &f = table.FieldByName(field);
  return f.IsNull() ? 0 : int32_t(f.AsInteger());
}

QPoint DevicePosition(const TDrawElementRec &rec) { return {rec.SymbolX, rec.SymbolY}; }

QPoint DeviceAttach(const TConnectionBlockRec &block, int direction) {
  if (direction < 1 || direction > 4)
    return {};
  return {block.AttachX[size_t(direction - 1)], block.AttachY[size_t(direction - 1)]};
}

bool HasLibraryKey1(TTable &ed) { return DeviceInteger(ed, "KEY1CODE") > 0 && DeviceInteger(ed, "KEY1LIB") > 0; }

} // namespace

TProtectionDevice::TProtectionDevice(int32_t typecode) : TElement_3(typecode, BlockCount) { SetLibraryKeyCount(1); }

bool TProtectionDevice::IsRelaySubclass(int32_t subclass) {
  return subclass == 4 || subclass == 40 || subclass == 400 || subclass == 4000;
}

int32_t TProtectionDevice::SymbolIndex(int32_t subclass) {
  if (subclass == 19)
    return 0;
  for (const auto &[kind, index] : DeviceSymbolIndexes)
    if (kind == subclass)
      return index;
  return RecloserSymbolIndex;
}

int32_t TProtectionDevice::SubclassOfToolbarSubtype(int32_t subtype) {
  if (subtype < 0 || subtype >= int32_t(ToolbarSubclasses.size()))
    return -1;
  return ToolbarSubclasses[size_t(subtype)];
}

int32_t TProtectionDevice::ArrowIndexOf(int32_t direction, int orientation) {
  if (direction == 0)
    return 0;
  const bool away = direction == 1;
  switch (orientation) {
  case 1: return away ? 2 : 1;
  case 3: return away ? 1 : 2;
  case 4: return away ? 4 : 3;
  default: return away ? 3 : 4;
  }
}

QString TProtectionDevice::ArrowGlyph(int32_t arrowIndex) {
  // The symbol font's arrows 0xAD, 0xAF, 0xAC and 0xAE.
  static const std::array<QString, 5> glyphs = {QStringLiteral(" "), QString(QChar(0x2191)), QString(QChar(0x2193)),
                                                QString(QChar(0x2190)), QString(QChar(0x2192))};
  return glyphs[size_t(std::clamp(arrowIndex, 0, 4))];
}

QString TProtectionDevice::StateString(int32_t status, bool docMarkerShown, int32_t docListState) {
  const QChar first = status == DeviceNormalStatus ? QChar('1') : QChar('0');
  const bool doc = docMarkerShown && (docListState == 1 || docListState == 2);
  return QString(first) + (doc ? QString::number(docListState) : QStringLiteral("0"));
}

int32_t TProtectionDevice::LabelLineColour(const QString &state, int32_t headerColour, bool black) {
  constexpr int32_t grey = 0xC0C0C0;
  if (black)
    return 0;
  if (!state.startsWith(QChar('1')) && ProgramSettings.HighlightProtStatus)
    return grey;
  return headerColour;
}

TProtectionDevice::TLinkList TProtectionDevice::ReadLinks(const QByteArray &blob) {
  std::array<int32_t, LinkBlobSize / 4> values{};
  ReadBlobBytes(blob, values.data(), LinkBlobSize, 0);
  TLinkList links;
  if (blob.size() == LinkBlobSize) {
    for (int i = 0; i < MaxLinks; ++i)
      if (values[size_t(2 * i)] > 0)
        links.emplace_back(values[size_t(2 * i)], values[size_t(2 * i + 1)]);
  } else if (blob.size() == SwitchLinkBlobSize) {
    for (int i = 0; i < MaxLinks; ++i)
      if (values[size_t(i)] > 0)
        links.emplace_back(tcSwitch, values[size_t(i)]);
  }
  return links;
}

QByteArray TProtectionDevice::PackLinks(const TLinkList &links) {
  QByteArray blob(LinkBlobSize, '\0');
  for (int i = 0; i < std::min(int(links.size()), MaxLinks); ++i) {
    WriteIntegerToBlob(blob, links[size_t(i)].first, 8 * i);
    WriteIntegerToBlob(blob, links[size_t(i)].second, 8 * i + 4);
  }
  return blob;
}

const TConnectionBlockRec &TProtectionDevice::BlockOf(int32_t variant) const {
  return TElement::SymbolBlock(std::clamp(variant, 0, BlockCount - 1));
}

void TProtectionDevice::ReadTypeFields(TDrawElementRec &rec, TTable &ed, TTable &gr) {
  rec.ModelKind = DeviceInteger(ed, "INTVAL1");
  rec.Subtype = SymbolIndex(rec.ModelKind);
}

bool TProtectionDevice::LoadElement(TTable &ed, TTable &gr, QPoint &extent, bool forceNew,
                                    THeaderCollection &headers, TDrawRecordCollection &drawn,
                                    THotspotCollection &hotspots) {
  const int32_t subclass = DeviceInteger(ed, "INTVAL1");
  TElementHeaderRec *header = ReadElementHeader(headers, ed, gr);
  TDrawElementRec *rec = drawn.FindElement(header->Typecode, header->SeqNo);
  const bool fresh = !rec || forceNew;
  if (fresh) {
    auto made = std::make_unique<TDrawElementRec>();
    ReadDrawRecord(*made, ed, gr);
    made->Orientation = uint8_t(DeviceInteger(gr, "ORIENTATION"));
    made->SymbolSegment = DeviceInteger(ed, "INTVAL2");
    const TConnectionBlockRec &block = BlockOf(made->Subtype);
    rec = InsertSizedRecord(std::move(made), block, drawn, extent);
    RecalcLayout(*rec);
  }
  ReadLabelFlags(*header, gr);
  header->SymbolHidden = 0;
  if (DeviceInteger(ed, "RECTYPE") < 0) {
    header->SymbolHidden = 1;
    return true;
  }
  if (IsTripUnitSubclass(subclass)) {
    header->SymbolHidden = 1;
    header->SymbolVariant = 0;
    if (fresh)
      rec->AvrFlag = HasLibraryKey1(ed) ? 1 : 0;
    return true;
  }
  header->Subtype = header->SymbolVariant = SymbolIndex(subclass);
  header->DirectionFirst = uint8_t(DeviceInteger(ed, "INTVAL4"));
  header->ArrowIndex = 0;
  const auto place = TProtDevList::CreateForDevice(*rec, headers, drawn);
  header->ProtectionByte2 = uint8_t(std::max(place->Count() - 1, 0));
  if (place->Count() > 1) {
    const int32_t firstSeqNo = place->GetItem(0).SeqNo;
    if (TElementHeaderRec *firstHeader = headers.FindElement(tcProtectionDevice, firstSeqNo))
      firstHeader->SymbolVariant = GroupVariant;
    if (const TDrawElementRec *first = drawn.FindElement(tcProtectionDevice, firstSeqNo)) {
      rec->IdX = first->IdX;
      rec->IdY = first->IdY;
    }
  } else {
    AddSymbolHotspots(*rec, *header, rec->Orientation, header->SymbolVariant, hotspots);
  }
  return true;
}

void TProtectionDevice::LoadProtectionLinks(TTable &ed, TProtLinkColl &links) {
  if (DeviceInteger(ed, "RECTYPE") < 0 || !IsRelaySubclass(DeviceInteger(ed, "INTVAL1")))
    return;
  const QByteArray blob = ed.FieldByName("EXTRADATA").AsBytes();
  const int32_t seqNo = DeviceInteger(ed, "SEQNO");
  if (!blob.isEmpty() && blob.size() != LinkBlobSize && blob.size() != SwitchLinkBlobSize)
    KavroMonitor().SendError(-2, QStringLiteral("Protection device %1: its links of %2 bytes are neither %3 nor %4 "
                                                "bytes long and are left out")
                                     .arg(seqNo)
                                     .arg(blob.size())
                                     .arg(LinkBlobSize)
                                     .arg(SwitchLinkBlobSize));
  const int32_t parentType = DeviceInteger(ed, "PARENTTC"), parent = DeviceInteger(ed, "PARENTSEQ");
  for (const auto &[type, element] : ReadLinks(blob))
    links.AddLink(seqNo, parentType, parent, type, element, false);
}

void TProtectionDevice::RecalcLayout(TDrawElementRec &rec) {
  if (rec.IdX >= 0 && rec.IdY >= 0)
    return;
  rec.IdX = rec.SymbolX + DeviceLabelGap;
  rec.IdY = rec.SymbolY;
  rec.Changed = 1;
}

bool TProtectionDevice::CheckElementName(TTable &ed, const TDrawRecordCollection &drawn, TPasteContext &context) {
  if (IsTripUnitSubclass(DeviceInteger(ed, "INTVAL1")) && !HasLibraryKey1(ed))
    return true;
  return TElement_3::CheckElementName(ed, drawn, context);
}

void TProtectionDevice::RecalcArrows(int32_t parentTypecode, int32_t parentSeqNo, int32_t busbar,
                                     THeaderCollection &headers, const TDrawRecordCollection &drawn) {
  THitCollection place(MaxDevicesAtPlace);
  if (::CountLinkedDevices(parentTypecode, parentSeqNo, busbar, headers, drawn, place) == 0)
    return;
  TElementHeaderRec *firstHeader = headers.FindElement(tcProtectionDevice, place.GetItem(0)->SeqNo);
  const TDrawElementRec *first = drawn.FindElement(tcProtectionDevice, place.GetItem(0)->SeqNo);
  firstHeader->DirectionLast = 0;
  for (int i = 0; i < place.Count(); ++i) {
    TElementHeaderRec *header = headers.FindElement(tcProtectionDevice, place.GetItem(i)->SeqNo);
    header->ArrowIndex = ArrowIndexOf(header->DirectionFirst, first->Orientation);
    if (header->ArrowIndex != 0)
      ++firstHeader->DirectionLast;
  }
}

void TProtectionDevice::ShowLinkedDevices(const TElementKeyRec &key, THeaderCollection &headers,
                                          const TDrawRecordCollection &drawn, THotspotCollection *hotspots) {
  const TDrawElementRec *device = drawn.FindElement(tcProtectionDevice, key.SeqNo);
  if (!device)
    return;
  RecalcArrows(device->ParentTypecode, device->ParentSeqNo, device->Busbar1, headers, drawn);
  const auto place = TProtDevList::CreateForDevice(*device, headers, drawn);
  if (place->Count() == 0)
    return;
  QStringList names, arrows, states;
  int32_t maxDoc = 0;
  for (int i = 0; i < place->Count(); ++i) {
    const TElementHeaderRec *header = headers.FindElement(tcProtectionDevice, place->GetItem(i).SeqNo);
    const TDrawElementRec *rec = drawn.FindElement(tcProtectionDevice, place->GetItem(i).SeqNo);
    if (header->IdentifierHidden)
      continue;
    names << rec->Name;
    arrows << ArrowGlyph(header->ArrowIndex);
    states << StateString(rec->SymbolSegment, header->DocMarkerShown, rec->DocListState);
    if (header->DocMarkerShown)
      maxDoc = std::max(maxDoc, std::clamp(rec->DocListState, 0, 2));
  }
  const int32_t firstSeqNo = place->GetItem(0).SeqNo;
  TElementHeaderRec &first = *headers.FindElement(tcProtectionDevice, firstSeqNo);
  const TDrawElementRec &firstRec = *drawn.FindElement(tcProtectionDevice, firstSeqNo);
  // A device left alone shows its own symbol again.
  first.SymbolVariant = place->Count() > 1 ? GroupVariant : SymbolIndex(firstRec.ModelKind);
  first.ResultTexts = {names, arrows, states};
  first.ProtectionByte1 = uint8_t(maxDoc);
  if (!hotspots)
    return;
  DeleteHotspots({tcProtectionDevice, firstSeqNo}, *hotspots);
  RefreshHotspots(firstRec, first, *hotspots);
}

void TProtectionDevice::AfterEdit(TTable &ed, TTable &gr, const TElementKeyRec &key, bool &redraw,
                                  const QString &newName, THeaderCollection &headers, TDrawRecordCollection &drawn) {
  TElement_3::AfterEdit(ed, gr, key, redraw, newName, headers, drawn);
  TElementHeaderRec *header = headers.FindElement(key.Typecode, key.SeqNo);
  TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  if (header && rec && ed.Locate(DeviceKeyFields, {key.Typecode, key.SeqNo, 0, 0})) {
    header->DirectionFirst = uint8_t(DeviceInteger(ed, "INTVAL4"));
    rec->SymbolSegment = DeviceInteger(ed, "INTVAL2");
  }
  ShowLinkedDevices(key, headers, drawn, nullptr);
  redraw = true;
}

bool TProtectionDevice::SnapshotForMove(TDrawRecordCollection &drawn, THeaderCollection &headers,
                                        TMoveCollection &moves, const TElementKeyRec &key,
                                        THotspotCollection &hotspots) {
  return key.HotspotKind == hkIdentifierLabel && TElement_3::SnapshotForMove(drawn, headers, moves, key, hotspots);
}

void TProtectionDevice::Restack(int32_t parentTypecode, int32_t parentSeqNo, int32_t busbar,
                                THeaderCollection &headers, const TDrawRecordCollection &drawn,
                                THotspotCollection &hotspots) {
  TProtDevList place(parentTypecode, parentSeqNo, busbar, headers, drawn);
  for (int i = 0; i < place.Count(); ++i)
    headers.FindElement(tcProtectionDevice, place.GetItem(i).SeqNo)->ProtectionByte2 = uint8_t(i);
  // The label of the place lists the device that went; the first one left builds it anew.
  if (place.Count() > 0)
    ShowLinkedDevices(place.GetItem(0), headers, drawn, &hotspots);
}

bool TProtectionDevice::DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                                      TDrawRecordCollection &drawn, THotspotCollection &hotspots) {
  return DeleteRecords(key, ed, gr, headers, drawn, hotspots, nullptr);
}

bool TProtectionDevice::DeleteRecords(const TElementKeyRec &key, TTable &ed, TTable &gr, THeaderCollection &headers,
                                      TDrawRecordCollection &drawn, THotspotCollection &hotspots,
                                      TProtLinkColl *links) {
  // A failure before the rows are retired is told as the first step's, one of the commit
  // as the last step's.
  const auto failed = [this](const TStepFailure &failure) {
    ShowMessageTextExtra(2, 5000, 14, QString::number(failure.Step), KindName(), failure.Text);
    return false;
  };
  std::optional<TTransaction> work;
  bool killed = false;
  try {
    if (!ed.Locate(DeviceKeyFields, {key.Typecode, key.SeqNo, 0, 0})) {
      BeepAndShowMessage(2, 5000, 5);
      return false;
    }
    // The device's own row tells whether its removal is kept in the data state.
    killed = DeviceInteger(ed, "CONTROL") == -1;
    work.emplace(TTransaction::Join, std::initializer_list<TTable *>{&ed, &gr});
  } catch (const std::exception &e) {
    return failed(TStepFailure(1, {}, {}, MessageOf(e)));
  }
  const Result<bool> retired = RetireRows(key, ed, gr, killed ? -1 : 1, killed);
  if (!retired)
    return failed(retired.Failure());
  if (!retired.Value()) {
    BeepAndShowMessage(2, 5000, 5);
    return false;
  }
  try {
    work->Commit();
  } catch (const std::exception &e) {
    return failed(TStepFailure(5, {}, {}, MessageOf(e)));
  }
  const TDrawElementRec *rec = drawn.FindElement(key.Typecode, key.SeqNo);
  const std::array<int32_t, 3> place = rec ? std::array<int32_t, 3>{rec->ParentTypecode, rec->ParentSeqNo, rec->Busbar1}
                                           : std::array<int32_t, 3>{};
  DropRecords(key, headers, drawn, hotspots);
  if (links)
    links->RemoveLinksOf(tcProtectionDevice, key.SeqNo);
  if (rec)
    Restack(place[0], place[1], place[2], headers, drawn, hotspots);
  return true;
}

bool TProtectionDevice::RemapBusbars(TTable &ed, TPasteContext &context) {
  if (!TElement_3::RemapBusbars(ed, context))
    return false;
  const int32_t seqNo = DeviceInteger(ed, "SEQNO");
  try {
    const QByteArray blob = ed.FieldByName("EXTRADATA").AsBytes();
    if (blob.isEmpty())
      return true;
    TLinkList pairs;
    if (blob.size() == SwitchLinkBlobSize) {
      // The older form names switches only; it is carried as pairs from here on.
      pairs = ReadLinks(blob);
    } else if (blob.size() == LinkBlobSize) {
      std::array<int32_t, LinkBlobSize / 4> values{};
      ReadBlobBytes(blob, values.data(), LinkBlobSize, 0);
      for (int i = 0; i < MaxLinks; ++i)
        pairs.emplace_back(values[size_t(2 * i)], values[size_t(2 * i + 1)]);
    } else {
      throw EElement(QStringLiteral("the protection links of %1 bytes are neither %2 nor %3 bytes long")
                         .arg(blob.size())
                         .arg(LinkBlobSize)
                         .arg(SwitchLinkBlobSize));
    }
    TLinkList kept;
    for (auto [type, element] : pairs) {
      if (type > 0)
        element = RemapSeqNo(type, element, *context.Map);
      if (type > 0 && element > 0)
        kept.emplace_back(type, element);
    }
    ed.FieldByName("EXTRADATA").SetAsBytes(PackLinks(kept));
    return true;
  } catch (const std::exception &e) {
    ShowPasteMessage(24, Typecode(), seqNo, MessageOf(e));
    return false;
  }
}

void TProtectionDevice::AddSymbolHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int direction,
                                          int block, THotspotCollection &hotspots) const {
  if (header.ProtectionByte2 != 0 || header.SymbolHidden || IsTripUnitSubclass(rec.ModelKind))
    return;
  const TConnectionBlockRec &b = BlockOf(block);
  const QPoint topLeft = DevicePosition(rec) + DeviceAttach(b, direction);
  hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkSymbol, topLeft.x(), topLeft.y(), topLeft.x() + b.Width,
                      topLeft.y() + b.Height);
}

int TProtectionDevice::ArrowColumnOffset(const TElementHeaderRec &header) const {
  const int32_t maxDoc = std::clamp(int32_t(header.ProtectionByte1), 0, 2);
  return (maxDoc > 0 ? DocMarkerImage().width() + 4 : 0) + (maxDoc == 2 ? DeviceArrowColumn : 0);
}

void TProtectionDevice::SetResultHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header, int label,
                                          THotspotCollection &hotspots) {
  const auto &names = header.ResultTexts[0];
  if ((label != 0 && label != 1) || !names)
    return;
  const QFontMetrics metrics(LabelFont(LabelMeasureFontName, FontPixelHeight(LabelMeasureFontSize), 0));
  int width = 0, height = 0;
  for (const QString &name : *names) {
    width = std::max(width, metrics.horizontalAdvance(name));
    height += metrics.height();
  }
  width += (header.DirectionLast > 0 ? DeviceArrowColumn : 0) + ArrowColumnOffset(header);
  hotspots.SetHotspot(rec.Typecode, rec.SeqNo, hkIdentifierLabel, rec.IdX, rec.IdY, rec.IdX + width,
                      rec.IdY + height);
}

void TProtectionDevice::RefreshHotspots(const TDrawElementRec &rec, const TElementHeaderRec &header,
                                        THotspotCollection &hotspots) {
  AddSymbolHotspots(rec, header, rec.Orientation, header.SymbolVariant, hotspots);
  SetResultHotspots(rec, header, 0, hotspots);
}

QPoint TProtectionDevice::GetDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const {
  QPoint p = DevicePosition(rec) + DeviceAttach(block, rec.Orientation);
  // The relay and the group symbol keep their circle clear of the marker.
  if (&block == &BlockOf(0) || &block == &BlockOf(GroupVariant))
    (rec.Orientation == 4 ? p.ry() : p.rx()) += 8;
  return p;
}

QPoint TProtectionDevice::GetSecondDrawOffset(const TDrawElementRec &rec, const TConnectionBlockRec &block) const {
  QPoint p = DevicePosition(rec) + DeviceAttach(block, rec.Orientation) + QPoint(block.Width / 2, block.Height / 2);
  if (&block == &BlockOf(0) || &block == &BlockOf(GroupVariant))
    (rec.Orientation == 4 ? p.ry() : p.rx()) += 8;
  return p;
}

QPoint TProtectionDevice::GetConnectionPoint(const TDrawElementRec &rec) const {
  const int w = rec.Width, h = rec.Height;
  if (rec.Orientation == 0)
    return {rec.SymbolX + w / 2, rec.SymbolY};
  const QPoint a = DevicePosition(rec) + DeviceAttach(BlockOf(rec.Subtype), rec.Orientation);
  const bool alongY = rec.Orientation == 1 || rec.Orientation == 3;
  return a + (alongY ? QPoint(w / 4 * 3, h / 2) : QPoint(w / 2, h / 4 * 3));
}

void TProtectionDevice::BuildPopupMenu(TPopupMenuTable &table, const TPopupMenuWindow &window, int &count) {
  TElement::BuildPopupMenu(table, window, count);
  table[2].Enabled = 0;
  AddProtectionLinkMenu(table, window);
  const TDrawElementRec *rec =
      window.Drawn ? window.Drawn->FindElement(window.Selection.Typecode, window.Selection.SeqNo) : nullptr;
  if (!rec)
    return;
  if (IsRelaySubclass(rec->ModelKind))
    table[53].Enabled = window.Links && window.Links->CountLinksOf(tcProtectionDevice, rec->SeqNo) > 0 ? 1 : 0;
  else
    table[25].Visible = 0;
}

void TProtectionDevice::DragNewElement(TElementLinkRec &link, int dx, int dy, const TCanvasView *overview,
                                       const QPoint &origin, double zoom, QPainter &canvas) {
  if (link.Subtype == ProtLinkSubtype)
    DragProtectionLink(link, dx, dy, overview, origin, zoom, canvas);
  else
    TElement_3::DragNewElement(link, dx, dy, overview, origin, zoom, canvas);
}

bool TProtectionDevice::FinishMove(TDrawRecordCollection &drawn, THeaderCollection &headers, TMoveCollection &moves,
                                   TMoveEntryRec &entry, TMoveDrop &drop, THotspotCollection &hotspots) {
  const bool finished = TElement_3::FinishMove(drawn, headers, moves, entry, drop, hotspots);
  const TDrawElementRec *rec = drawn.FindElement(entry.Typecode, entry.SeqNo);
  TElementHeaderRec *header = headers.FindElement(entry.Typecode, entry.SeqNo);
  if (rec && header) {
    const TElementHeaderRec *parent = headers.FindElement(rec->ParentTypecode, rec->ParentSeqNo);
    header->Colour = parent ? parent->Colour : 0;
  }
  return finished;
}

void TProtectionDevice::SetBusbarField(const TElementKeyRec &key, TTable &ed, int n, int32_t seqNo) {
  TElement_3::SetBusbarField(key, ed, 1, seqNo);
}

// --- Placing ---

TElementLinkRec *TProtectionDevice::NewElement(TAddCollection &adds, const TElementKeyRec &key, const QPoint &click) {
  // An entry without a device kind would add a device of some other kind without a word.
  const int32_t t = key.Subtype;
  if (SubclassOfToolbarSubtype(t) < 0)
    throw EElement(QStringLiteral("There is no protection device of the element bar's entry %1 to add.").arg(t));
  TElementLinkRec *link = TElement_3::NewElement(adds, key, click);
  const TConnectionBlockRec &block = BlockOf(t);
  TDrawElementRec &rec = *link->DrawRec;
  rec.SymbolX += block.Width / 2;
  rec.Width = block.Width;
  rec.Height = block.Height;
  rec.Subtype = t;
  rec.ModelKind = SubclassOfToolbarSubtype(t);
  link->Header->SymbolVariant = t;
  return link;
}

bool TProtectionDevice::GetConnectedBusbar(const TDrawRecordCollection &drawn, int32_t &busbar,
                                           const TElementKeyRec &selection) const {
  return GetConnectedBusbar(drawn, nullptr, busbar, selection);
}

bool TProtectionDevice::GetConnectedBusbar(const TDrawRecordCollection &drawn, const THeaderCollection *headers,
                                           int32_t &busbar, const TElementKeyRec &selection) const {
  TElementKeyRec parent = selection;
  if (!TElement_3::GetConnectedBusbar(drawn, busbar, selection)) {
    const TDrawElementRec *hit = drawn.FindElement(selection.Typecode, selection.SeqNo);
    if (!hit)
      return false;
    if (hit->Typecode == tcSwitch || hit->Typecode == tcProtectionDevice) {
      busbar = hit->Busbar1;
      parent = {hit->ParentTypecode, hit->ParentSeqNo};
    } else if (hit->Typecode == tcBusSection && hit->PointList) {
      const int n = hit->LineSections, kind = selection.HotspotKind;
      const bool firstEnd = kind == 1 || (n > 1 && kind == SegmentHotspotBase + 1);
      const bool lastEnd = kind == n + 1 || (n > 1 && kind == SegmentHotspotBase + n);
      if (!firstEnd && !lastEnd)
        return false;
      busbar = firstEnd ? hit->Busbar1 : hit->Busbar2;
    } else {
      return false;
    }
  }
  if (!headers)
    return true;
  THitCollection place(MaxDevicesAtPlace);
  if (::CountLinkedDevices(parent.Typecode, parent.SeqNo, busbar, *headers, drawn, place) < MaxDevicesAtPlace)
    return true;
  ShowInfoMessage(QStringLiteral("The maximum number of protection devices are already fitted at this location."));
  return false;
}

bool TProtectionDevice::AcceptDrop(TElementLinkRec &link, TPlacingClick &click) {
  if (!link.DrawRec || !link.Header)
    return false;
  DrawPlacing(link, click);
  bool placed = false;
  int32_t busbar = 0;
  const TDrawElementRec *hit = click.Drawn && click.Hit.Typecode != 0
                                   ? click.Drawn->FindElement(click.Hit.Typecode, click.Hit.SeqNo)
                                   : nullptr;
  if (hit && GetConnectedBusbar(*click.Drawn, click.Headers, busbar, click.Hit)) {
    TDrawElementRec &rec = *link.DrawRec;
    const bool onDevice = hit->Typecode == tcSwitch || hit->Typecode == tcProtectionDevice;
    rec.ParentTypecode = onDevice ? hit->ParentTypecode : hit->Typecode;
    rec.ParentSeqNo = onDevice ? hit->ParentSeqNo : hit->SeqNo;
    rec.Busbar1 = click.FirstEndBusbar = busbar;
    if (click.Headers)
      if (const TElementHeaderRec *parentHeader = click.Headers->FindElement(rec.ParentTypecode, rec.ParentSeqNo))
        link.Header->Colour = parentHeader->Colour;
    placed = true;
  }
  DrawPlacing(link, click);
  return placed;
}

void TProtectionDevice::PlaceOnParent(TDrawElementRec &rec, TElementHeaderRec &header, TDrawRecordCollection &drawn,
                                      THeaderCollection &headers, int mode) {
  TDrawElementRec *parent = drawn.FindElement(rec.ParentTypecode, rec.ParentSeqNo);
  if (!parent || !parent->PointList || parent->LineSections < 1)
    return;
  const auto place = TProtDevList::CreateForDevice(rec, headers, drawn);
  bool listed = false;
  for (int i = 0; i < place->Count(); ++i)
    listed = listed || place->GetItem(i).SeqNo == rec.SeqNo;
  DeviceCount = place->Count() + (listed ? 0 : 1);
  const bool switchHere = FindChildAtBusbar(tcSwitch, parent->Typecode, headers, drawn, rec.Busbar1,
                                            parent->SeqNo) != nullptr;
  if (mode == 0)
    header.ProtectionByte2 = uint8_t(std::max(DeviceCount - 1, 0));
  if (DeviceCount > 1) {
    for (int i = 0; i < place->Count(); ++i) {
      const int32_t seqNo = place->GetItem(i).SeqNo;
      TElementHeaderRec *other = headers.FindElement(tcProtectionDevice, seqNo);
      if (!other || other->ProtectionByte2 != 0 || seqNo == rec.SeqNo)
        continue;
      other->SymbolVariant = GroupVariant;
      if (header.ProtectionByte2 != 0) {
        const TDrawElementRec &first = *drawn.FindElement(tcProtectionDevice, seqNo);
        rec.SymbolX = first.SymbolX;
        rec.SymbolY = first.SymbolY;
        rec.Orientation = first.Orientation;
        if (mode == 2)
          DeviceCount = 2;
        return;
      }
      break;
    }
  }
  const int n = std::min(parent->LineSections, MaxLineSections);
  TPointList &points = *parent->PointList;
  const bool end1 = rec.Busbar1 == parent->Busbar1 && !IsWinding(parent->Typecode);
  const QPoint e = end1 ? points[0] : points[size_t(n)];
  const int neighbour = end1 ? 1 : n - 1;
  const QPoint nb = points[size_t(neighbour)];
  const bool horizontal = std::abs(e.y() - nb.y()) < std::abs(e.x() - nb.x());
  // The unit step away from the busbar along the end segment.
  const QPoint out = horizontal ? QPoint(nb.x() < e.x() ? -1 : 1, 0) : QPoint(0, nb.y() < e.y() ? -1 : 1);
  rec.Orientation = uint8_t(horizontal ? (out.x() < 0 ? 2 : 4) : (out.y() < 0 ? 3 : 1));
  rec.SymbolX = e.x() + out.x() * DeviceReach;
  rec.SymbolY = e.y() + out.y() * DeviceReach;
  const TConnectionBlockRec &block = BlockOf(header.SymbolVariant);
  const QPoint attach = DeviceAttach(block, rec.Orientation);
  switch (rec.Orientation) {
  case 2: JoinPoint = {rec.SymbolX + attach.x(), e.y()}; break;
  case 4: JoinPoint = {rec.SymbolX + attach.x() + block.Width, e.y()}; break;
  case 3: JoinPoint = {e.x(), rec.SymbolY + attach.y()}; break;
  default: JoinPoint = {e.x(), rec.SymbolY + attach.y() + block.Height}; break;
  }
  // Distance from the busbar end along the end segment.
  const auto reach = [&](const QPoint &p) { return QPoint::dotProduct(p - e, out); };
  const bool beyond = reach(JoinPoint) > reach(nb);
  // Only bends move: the far end of a one-segment line stays on its busbar.
  const bool bend = neighbour > 0 && neighbour < n;
  if (bend && (switchHere || beyond)) {
    const QPoint target = JoinPoint + (switchHere ? QPoint() : out * DeviceJoinGap);
    QPoint &moved = points[size_t(neighbour)];
    const QPoint before = moved;
    if (horizontal) {
      moved = {target.x(), e.y()};
    } else {
      moved = {e.x(), target.y()};
    }
    if (end1 && n > 1) {
      QPoint &next = points[2];
      const bool level = horizontal ? next.y() == before.y() : next.x() == before.x();
      if (level && reach(next) <= reach(moved) && neighbour + 1 < n)
        next = moved + out * DeviceJoinGap;
    }
    MarkModified(*parent);
  }
  rec.Changed = 1;
  if (mode == 2)
    DeviceCount = 2;
}

void TProtectionDevice::OnRenamed(TElementLinkRec &link, TDrawRecordCollection &drawn, int mode,
                                  THeaderCollection &headers) {
  if (link.DrawRec && link.Header)
    PlaceOnParent(*link.DrawRec, *link.Header, drawn, headers, mode);
}

void TProtectionDevice::RenameDependents(TElementLinkRec &link, TDrawRecordCollection &drawn,
                                         THotspotCollection &hotspots, THeaderCollection &headers) {
  if (!link.DrawRec)
    return;
  if (TDrawElementRec *parent = drawn.FindElement(link.DrawRec->ParentTypecode, link.DrawRec->ParentSeqNo))
    JoinParentLine(*link.DrawRec, *parent, drawn, headers, hotspots);
}

void TProtectionDevice::JoinParentLine(const TDrawElementRec &rec, TDrawElementRec &parent,
                                       const TDrawRecordCollection &drawn, const THeaderCollection &headers,
                                       THotspotCollection &hotspots) {
  if (DeviceCount > 1 || !parent.PointList || parent.LineSections < 1 ||
      parent.LineSections > DeviceMaxLineSectionsToJoin ||
      FindChildAtBusbar(tcSwitch, parent.Typecode, headers, drawn, rec.Busbar1, parent.SeqNo))
    return;
  TPointList &points = *parent.PointList;
  int &n = parent.LineSections;
  const bool end1 = rec.Busbar1 == parent.Busbar1 && !IsWinding(parent.Typecode);
  const int at = end1 ? 1 : n;
  // Placed again on a later load, the device finds the join point in the line already.
  if (points[size_t(end1 ? 1 : n - 1)] == JoinPoint)
    return;
  TElement *handler = ElementHandler(parent.Typecode);
  if (handler)
    handler->DeleteLinePointHits(parent, hotspots);
  for (int k = n + 1; k > at; --k)
    points[size_t(k)] = points[size_t(k - 1)];
  points[size_t(at)] = JoinPoint;
  ++n;
  AddLinePointHotspots(parent, hotspots);
  const TElementHeaderRec *parentHeader = headers.FindElement(parent.Typecode, parent.SeqNo);
  if (handler && parentHeader)
    handler->MarkModified(parent, *parentHeader, hotspots, end1);
  else
    MarkModified(parent);
}

void TProtectionDevice::NameDevice(TElementLinkRec &link, const QString &name, TTable &ed,
                                   TDrawRecordCollection &drawn, THeaderCollection &headers,
                                   THotspotCollection &hotspots) {
  if (!link.DrawRec || !link.Header)
    return;
  if (!drawn.FindElement(link.Typecode, link.SeqNo))
    if (auto rec = TakeNewDrawRecord())
      link.DrawRec = drawn.Replace(std::move(rec));
  if (!headers.FindElement(link.Typecode, link.SeqNo))
    if (auto header = TakeNewHeader())
      link.Header = headers.Replace(std::move(header));
  TDrawElementRec &rec = *link.DrawRec;
  TElementHeaderRec &header = *link.Header;
  OnRenamed(link, drawn, 0, headers);
  rec.IdX = rec.SymbolX + DeviceLabelGap;
  rec.IdY = rec.SymbolY;
  RenameDependents(link, drawn, hotspots, headers);
  TElement_3::Rename(link, name, ed, hotspots);
  if (ed.Locate(DeviceKeyFields, {rec.Typecode, rec.SeqNo, 0, 0})) {
    header.DirectionFirst = uint8_t(DeviceInteger(ed, "INTVAL4"));
    rec.SymbolSegment = DeviceInteger(ed, "INTVAL2");
  }
  ShowLinkedDevices({rec.Typecode, rec.SeqNo}, headers, drawn, &hotspots);
}

void UpdateProtectionGroups(THeaderCollection &headers, const TDrawRecordCollection &drawn,
                            THotspotCollection &hotspots) {
  auto *device = dynamic_cast<TProtectionDevice *>(ElementHandler(tcProtectionDevice));
  if (!device)
    return;
  std::vector<int32_t> firsts;
  for (int i = std::max(0, headers.IndexOfFirstTypeCode(tcProtectionDevice));
       i < headers.Count() && headers.GetItem(i)->Typecode == tcProtectionDevice; ++i) {
    const TElementHeaderRec &header = *headers.GetItem(i);
    if (!header.SymbolHidden && header.ProtectionByte2 == 0)
      firsts.push_back(header.SeqNo);
  }
  for (int32_t seqNo : firsts)
    device->ShowLinkedDevices({tcProtectionDevice, seqNo}, headers, drawn, &hotspots);
}
