#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <vector>

// DOS library and network records written byte by byte, least significant byte first, as
// the DOS program wrote them; singles by their IEEE bit pattern.
class TDosRecordBytes {
public:
  explicit TDosRecordBytes(int size = 128) : FBytes(size, '\0') {}
  TDosRecordBytes &Int32(int offset, int32_t value) {
    const auto u = uint32_t(value);
    for (int i = 0; i < 4; ++i)
      FBytes[offset + i] = char((u >> (8 * i)) & 0xFF);
    return *this;
  }
  TDosRecordBytes &Int16(int offset, int16_t value) {
    const auto u = uint16_t(value);
    FBytes[offset] = char(u & 0xFF);
    FBytes[offset + 1] = char(u >> 8);
    return *this;
  }
  TDosRecordBytes &Single(int offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Int32(offset, int32_t(bits));
  }
  TDosRecordBytes &Byte(int offset, uint8_t value) {
    FBytes[offset] = char(value);
    return *this;
  }
  // The bytes of a text as they stand.
  TDosRecordBytes &Text(int offset, const QByteArray &text) {
    FBytes.replace(offset, text.size(), text);
    return *this;
  }
  // The link to the record that continues this one, counted from 1 (0 for none).
  TDosRecordBytes &Link(int32_t recordNo) { return Int32(124, recordNo); }
  // The four-byte value with the index (0 to 30).
  TDosRecordBytes &Value(int index, float value) { return Single(4 * index, value); }
  const QByteArray &Bytes() const { return FBytes; }

private:
  QByteArray FBytes;
};

// A DOS library data file of the records in order (record 1 first).
inline QByteArray DosLibFileBytes(const std::vector<TDosRecordBytes> &records) {
  QByteArray file;
  for (const TDosRecordBytes &r : records)
    file += r.Bytes();
  return file;
}

// The four bytes a single is stored as.
inline uint32_t SingleBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}
