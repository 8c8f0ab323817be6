#include "diagram/ElementClipboard.h"

#include "foundation/BlobRoutines.h"
#include "network/core/ElementRecords.h"
#include "platform/base/CodePage.h"

#include <algorithm>

namespace {

constexpr int TextClipFontOffset = 4;
// The three bytes after the font name are not used; they are written as zeros.
constexpr int TextClipSizesOffset = 48;

void WriteClipIntegers(QByteArray &data, int offset, std::initializer_list<int32_t> values) {
  for (int32_t value : values)
    offset += WriteIntegerToBlob(data, value, offset);
}

void ReadClipIntegers(const QByteArray &data, int offset, std::initializer_list<int32_t *> values) {
  for (int32_t *value : values)
    offset += ReadIntegerFromBlob(data, *value, offset);
}

} // namespace

QByteArray TSingleElementClip::ToBytes() const {
  QByteArray data(ByteCount, '\0');
  WriteClipIntegers(data, 0, {NetId, StateId, Typecode, SeqNo, Subtype, Width, Height});
  const uint8_t flags[] = {ResultsHidden, IdentifierHidden, DocMarkerShown, AuxSymbolShown};
  WriteBlobBytes(data, flags, int(sizeof flags), 28);
  return data;
}

bool TSingleElementClip::FromBytes(const QByteArray &data) {
  if (data.size() != ByteCount)
    return false;
  ReadClipIntegers(data, 0, {&NetId, &StateId, &Typecode, &SeqNo, &Subtype, &Width, &Height});
  uint8_t flags[4] = {};
  ReadBlobBytes(data, flags, int(sizeof flags), 28);
  ResultsHidden = flags[0];
  IdentifierHidden = flags[1];
  DocMarkerShown = flags[2];
  AuxSymbolShown = flags[3];
  return true;
}

QByteArray TTextClip::ToBytes() const {
  QByteArray data(ByteCount, '\0');
  WriteIntegerToBlob(data, Kind, 0);
  const QByteArray font = ToWindows1252(FontName.left(FontNameLength));
  data[TextClipFontOffset] = char(font.size());
  WriteBlobBytes(data, font.constData(), int(font.size()), TextClipFontOffset + 1);
  WriteClipIntegers(data, TextClipSizesOffset, {Width, Height, FontSize, Style, Colour, BgColour, Rotation});
  return data;
}

// A length byte beyond the field reads as the whole field, so no byte outside it is taken.
bool TTextClip::FromBytes(const QByteArray &data) {
  if (data.size() != ByteCount)
    return false;
  ReadIntegerFromBlob(data, Kind, 0);
  const int length = std::min(int(uint8_t(data[TextClipFontOffset])), FontNameLength);
  FontName = FromWindows1252(data.constData() + TextClipFontOffset + 1, length);
  ReadClipIntegers(data, TextClipSizesOffset, {&Width, &Height, &FontSize, &Style, &Colour, &BgColour, &Rotation});
  return true;
}

QString ElementClipText(int32_t typecode, int32_t seqNo, const QString &networkName) {
  return QStringLiteral("KAVRO element %1, %2  from network %3")
      .arg(typecode)
      .arg(seqNo)
      .arg(networkName)
      .left(MaxDrawTextLength);
}
