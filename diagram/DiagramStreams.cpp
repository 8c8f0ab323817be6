#include "diagram/DiagramStreams.h"

#include "foundation/ElementTypes.h"
#include "network/core/DiagramCollections.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

enum TStreamTag : uint8_t { tagInt8 = 2, tagInt16 = 3, tagInt32 = 4, tagFalse = 8, tagTrue = 9, tagUtf8String = 20 };

int32_t ReadCount(TDiagramStreamReader &reader) {
  const int32_t count = reader.ReadInteger();
  if (count < 0)
    throw EDiagramStream(QStringLiteral("Negative record count %1 in diagram stream").arg(count));
  return count;
}

// A sorted collection as its count followed by its records.
template <class TRecord>
QByteArray WriteSortedRecords(const TMySortedCollection<TRecord> &records,
                              void (*write)(TDiagramStreamWriter &, const TRecord &)) {
  TDiagramStreamWriter writer;
  writer.WriteInteger(records.Count());
  records.Walk([&writer, write](TRecord &rec) { write(writer, rec); }, true);
  return writer.Bytes();
}

// The records are read whole before any collection is touched.
template <class TRecord>
std::vector<std::unique_ptr<TRecord>> ReadSortedRecords(const QByteArray &bytes,
                                                        void (*read)(TDiagramStreamReader &, TRecord &)) {
  TDiagramStreamReader reader(bytes);
  const int32_t count = ReadCount(reader);
  std::vector<std::unique_ptr<TRecord>> records;
  for (int32_t i = 0; i < count; ++i) {
    auto rec = std::make_unique<TRecord>();
    read(reader, *rec);
    records.push_back(std::move(rec));
  }
  return records;
}

} // namespace

void TDiagramStreamWriter::WriteInteger(int32_t value) {
  int bytes = 4;
  uint8_t tag = tagInt32;
  if (value >= std::numeric_limits<int8_t>::min() && value <= std::numeric_limits<int8_t>::max()) {
    bytes = 1;
    tag = tagInt8;
  } else if (value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max()) {
    bytes = 2;
    tag = tagInt16;
  }
  FBytes.append(char(tag));
  for (int b = 0; b < bytes; ++b)
    FBytes.append(char((uint32_t(value) >> (8 * b)) & 0xFF));
}

void TDiagramStreamWriter::WriteBoolean(bool value) { FBytes.append(char(value ? tagTrue : tagFalse)); }

void TDiagramStreamWriter::WriteString(const QString &value) {
  const QByteArray text = value.toUtf8();
  FBytes.append(char(tagUtf8String));
  for (int b = 0; b < 4; ++b)
    FBytes.append(char((uint32_t(text.size()) >> (8 * b)) & 0xFF));
  FBytes.append(text);
}

uint8_t TDiagramStreamReader::Byte() {
  if (FPos >= FBytes.size())
    throw EDiagramStream(QStringLiteral("Diagram stream ends early at byte %1").arg(FPos));
  return uint8_t(FBytes[FPos++]);
}

int32_t TDiagramStreamReader::ReadInteger() {
  const qsizetype at = FPos;
  const uint8_t tag = Byte();
  int bytes = 0;
  switch (tag) {
  case tagInt8: bytes = 1; break;
  case tagInt16: bytes = 2; break;
  case tagInt32: bytes = 4; break;
  default: throw EDiagramStream(QStringLiteral("Integer expected at byte %1 of diagram stream, tag %2").arg(at).arg(tag));
  }
  uint32_t value = 0;
  for (int b = 0; b < bytes; ++b)
    value |= uint32_t(Byte()) << (8 * b);
  // Sign-extend the shorter forms.
  const int shift = 32 - 8 * bytes;
  return int32_t(value << shift) >> shift;
}

bool TDiagramStreamReader::ReadBoolean() {
  const qsizetype at = FPos;
  const uint8_t tag = Byte();
  if (tag != tagTrue && tag != tagFalse)
    throw EDiagramStream(QStringLiteral("Boolean expected at byte %1 of diagram stream, tag %2").arg(at).arg(tag));
  return tag == tagTrue;
}

QString TDiagramStreamReader::ReadString() {
  const qsizetype at = FPos;
  const uint8_t tag = Byte();
  if (tag != tagUtf8String)
    throw EDiagramStream(QStringLiteral("Text expected at byte %1 of diagram stream, tag %2").arg(at).arg(tag));
  uint32_t length = 0;
  for (int b = 0; b < 4; ++b)
    length |= uint32_t(Byte()) << (8 * b);
  if (length > uint32_t(FBytes.size() - FPos))
    throw EDiagramStream(QStringLiteral("Text of %1 bytes at byte %2 runs past the end of the diagram stream").arg(length).arg(at));
  const QString text = QString::fromUtf8(FBytes.constData() + FPos, qsizetype(length));
  FPos += qsizetype(length);
  return text;
}

void WriteHeader(TDiagramStreamWriter &w, const TElementHeaderRec &h) {
  for (int32_t v : {h.Typecode, h.SeqNo, h.Subtype, h.SymbolVariant})
    w.WriteInteger(v);
  // The display flags go in the stream's own order, which is not the record's.
  for (uint8_t b : {h.SymbolHidden, h.ResultsHidden, h.IdentifierHidden, h.DocMarkerShown, h.WithstandSymbolShown,
                    h.AdditionalSymbolsShown})
    w.WriteBoolean(b != 0);
  for (int32_t v : {int32_t(h.DisplayFlags), int32_t(h.ProtectionByte2), int32_t(h.ProtectionByte1), h.ArrowIndex,
                    h.ProtectionValues[0]})
    w.WriteInteger(v);
  if (h.Typecode == tcText) {
    for (int32_t v : {h.TextRecType, h.TextStateId, h.TextStudyType, h.TextStudySeq, h.TextStudyStage})
      w.WriteInteger(v);
    return;
  }
  w.WriteInteger(h.Colour);
  w.WriteInteger(int8_t(h.DirectionFirst));
  w.WriteInteger(int8_t(h.DirectionLast));
  w.WriteBoolean(h.DashedConnection != 0);
  w.WriteBoolean(h.Controlled != 0);
  w.WriteInteger(h.NeutralEarthing);
  w.WriteInteger(h.ResultLineCount);
}

void ReadHeader(TDiagramStreamReader &r, TElementHeaderRec &h) {
  h = TElementHeaderRec{};
  for (int32_t *v : {&h.Typecode, &h.SeqNo, &h.Subtype, &h.SymbolVariant})
    *v = r.ReadInteger();
  for (uint8_t *b : {&h.SymbolHidden, &h.ResultsHidden, &h.IdentifierHidden, &h.DocMarkerShown,
                     &h.WithstandSymbolShown, &h.AdditionalSymbolsShown})
    *b = r.ReadBoolean() ? 1 : 0;
  h.DisplayFlags = uint8_t(r.ReadInteger());
  h.ProtectionByte2 = uint8_t(r.ReadInteger());
  h.ProtectionByte1 = uint8_t(r.ReadInteger());
  h.ArrowIndex = r.ReadInteger();
  h.ProtectionValues[0] = r.ReadInteger();
  if (h.Typecode == tcText) {
    for (int32_t *v : {&h.TextRecType, &h.TextStateId, &h.TextStudyType, &h.TextStudySeq, &h.TextStudyStage})
      *v = r.ReadInteger();
    return;
  }
  h.Colour = r.ReadInteger();
  h.DirectionFirst = uint8_t(int8_t(r.ReadInteger()));
  h.DirectionLast = uint8_t(int8_t(r.ReadInteger()));
  h.DashedConnection = r.ReadBoolean() ? 1 : 0;
  h.Controlled = r.ReadBoolean() ? 1 : 0;
  h.NeutralEarthing = r.ReadInteger();
  h.ResultLineCount = uint8_t(r.ReadInteger());
}

QByteArray StoreHeaders(const THeaderCollection &headers) { return WriteSortedRecords(headers, WriteHeader); }

void LoadHeaders(const QByteArray &bytes, THeaderCollection &headers) {
  std::vector<std::unique_ptr<TElementHeaderRec>> read = ReadSortedRecords<TElementHeaderRec>(bytes, ReadHeader);
  headers.Clear();
  for (auto &header : read)
    headers.Replace(std::move(header));
}

// Each link is its device, element, parent type and parent, then the shown flag; the element
// type follows, which a switch and a bus section of the same number need to be told apart.
QByteArray StoreProtLinks(const TProtLinkColl &links) {
  TDiagramStreamWriter writer;
  writer.WriteInteger(links.Count());
  for (int i = 0; i < links.Count(); ++i) {
    const TProtLinkRec &link = links.GetItem(i);
    for (int32_t v : {link.Device, link.Element, link.ParentType, link.Parent})
      writer.WriteInteger(v);
    writer.WriteBoolean(link.Shown != 0);
    writer.WriteInteger(link.ElementType);
  }
  return writer.Bytes();
}

void LoadProtLinks(const QByteArray &bytes, TProtLinkColl &links) {
  TDiagramStreamReader reader(bytes);
  const int32_t count = ReadCount(reader);
  std::vector<TProtLinkRec> read;
  for (int32_t i = 0; i < count; ++i) {
    TProtLinkRec link;
    for (int32_t *v : {&link.Device, &link.Element, &link.ParentType, &link.Parent})
      *v = reader.ReadInteger();
    link.Shown = reader.ReadBoolean() ? 1 : 0;
    link.ElementType = reader.ReadInteger();
    read.push_back(link);
  }
  links.Clear();
  for (const TProtLinkRec &link : read)
    links.AddLink(link.Device, link.ParentType, link.Parent, link.ElementType, link.Element, link.Shown != 0);
}

namespace {

void WriteDrawRecord(TDiagramStreamWriter &w, const TDrawElementRec &r) {
  for (int32_t v : {r.Typecode, r.SeqNo, r.Subtype, r.ModelKind, r.DocListState, int32_t(r.Orientation),
                    int32_t(r.Changed), int32_t(r.Withstand), r.Spare})
    w.WriteInteger(v);
  w.WriteBoolean(r.PointList.has_value());
  if (r.PointList)
    for (const QPoint &p : *r.PointList) {
      w.WriteInteger(p.x());
      w.WriteInteger(p.y());
    }
  for (int32_t v : {r.SymbolSegment, int32_t(r.AvrFlag), int32_t(r.GovernorFlag)})
    w.WriteInteger(v);
  w.WriteBoolean(r.Text.has_value());
  if (r.Text)
    w.WriteString(*r.Text);
  w.WriteInteger(r.TextAttr.RecType);
  w.WriteString(r.TextAttr.FontName);
  for (int32_t v : {r.TextAttr.Size, r.TextAttr.Style, r.TextAttr.Colour, r.TextAttr.BgColour, r.TextAttr.Rotation,
                    r.Width, r.Height, r.SymbolX, r.SymbolY})
    w.WriteInteger(v);
  w.WriteString(r.Name);
  for (int32_t v : {r.IdX, r.IdY, r.IdTextWidth, r.IdTextHeight, r.ParentTypecode, r.ParentSeqNo, r.Busbar1,
                    r.Busbar2, r.LineSections, int32_t(r.WindingCount), r.WindingOffsetX, r.WindingOffsetY})
    w.WriteInteger(v);
  for (const auto *labels : {&r.ResX, &r.ResY})
    for (int32_t v : *labels)
      w.WriteInteger(v);
}

void ReadDrawRecord(TDiagramStreamReader &rd, TDrawElementRec &r) {
  r = TDrawElementRec{};
  for (int32_t *v : {&r.Typecode, &r.SeqNo, &r.Subtype, &r.ModelKind, &r.DocListState})
    *v = rd.ReadInteger();
  for (uint8_t *b : {&r.Orientation, &r.Changed, &r.Withstand})
    *b = uint8_t(rd.ReadInteger());
  r.Spare = rd.ReadInteger();
  if (rd.ReadBoolean()) {
    r.PointList.emplace();
    for (QPoint &p : *r.PointList) {
      const int x = rd.ReadInteger();
      p = {x, rd.ReadInteger()};
    }
  }
  r.SymbolSegment = rd.ReadInteger();
  r.AvrFlag = uint8_t(rd.ReadInteger());
  r.GovernorFlag = uint8_t(rd.ReadInteger());
  if (rd.ReadBoolean())
    r.Text = rd.ReadString();
  r.TextAttr.RecType = rd.ReadInteger();
  r.TextAttr.FontName = rd.ReadString();
  for (int32_t *v : {&r.TextAttr.Size, &r.TextAttr.Style, &r.TextAttr.Colour, &r.TextAttr.BgColour,
                     &r.TextAttr.Rotation, &r.Width, &r.Height, &r.SymbolX, &r.SymbolY})
    *v = rd.ReadInteger();
  r.Name = rd.ReadString();
  for (int32_t *v : {&r.IdX, &r.IdY, &r.IdTextWidth, &r.IdTextHeight, &r.ParentTypecode, &r.ParentSeqNo,
                     &r.Busbar1, &r.Busbar2, &r.LineSections})
    *v = rd.ReadInteger();
  r.WindingCount = uint8_t(rd.ReadInteger());
  r.WindingOffsetX = rd.ReadInteger();
  r.WindingOffsetY = rd.ReadInteger();
  for (auto *labels : {&r.ResX, &r.ResY})
    for (int32_t &v : *labels)
      v = rd.ReadInteger();
}

} // namespace

QByteArray StoreDrawRecords(const TDrawRecordCollection &records) { return WriteSortedRecords(records, WriteDrawRecord); }

void LoadDrawRecords(const QByteArray &bytes, TDrawRecordCollection &records) {
  std::vector<std::unique_ptr<TDrawElementRec>> read = ReadSortedRecords<TDrawElementRec>(bytes, ReadDrawRecord);
  std::vector<std::pair<int32_t, int32_t>> keys;
  keys.reserve(read.size());
  for (const auto &rec : read)
    keys.emplace_back(rec->Typecode, rec->SeqNo);
  std::sort(keys.begin(), keys.end());
  for (int i = records.Count() - 1; i >= 0; --i) {
    const TDrawElementRec &held = *records.GetItem(i);
    if (!std::binary_search(keys.begin(), keys.end(), std::pair(held.Typecode, held.SeqNo)))
      records.DeleteAt(i);
  }
  for (auto &rec : read) {
    if (TDrawElementRec *held = records.FindElement(rec->Typecode, rec->SeqNo))
      *held = std::move(*rec);
    else
      records.Insert(std::move(rec));
  }
}
