#include "diagram/DiagramStreams.h"

#include "foundation/ElementTypes.h"
#include "network/core/DiagramCollections.h"

#include <limits>
#include <memory>
#include <vector>

namespace {

enum TStreamTag : uint8_t { tagInt8 = 2, tagInt16 = 3, tagInt32 = 4, tagFalse = 8, tagTrue = 9 };

int32_t ReadCount(TDiagramStreamReader &reader) {
  const int32_t count = reader.ReadInteger();
  if (count < 0)
    throw EDiagramStream(QStringLiteral("Negative record count %1 in diagram stream").arg(count));
  return count;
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

QByteArray StoreHeaders(const THeaderCollection &headers) {
  TDiagramStreamWriter writer;
  writer.WriteInteger(headers.Count());
  for (int i = 0; i < headers.Count(); ++i)
    WriteHeader(writer, *headers.GetItem(i));
  return writer.Bytes();
}

void LoadHeaders(const QByteArray &bytes, THeaderCollection &headers) {
  TDiagramStreamReader reader(bytes);
  const int32_t count = ReadCount(reader);
  std::vector<std::unique_ptr<TElementHeaderRec>> read;
  for (int32_t i = 0; i < count; ++i) {
    auto header = std::make_unique<TElementHeaderRec>();
    ReadHeader(reader, *header);
    read.push_back(std::move(header));
  }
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
