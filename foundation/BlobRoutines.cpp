/*
 * Moves typed values between memory and a byte array at given offsets, in little-endian form
 * whatever the host's byte order. The typed routines go through two helpers that turn a short
 * transfer into an EBlobRoutines exception, while the raw byte routines report how many bytes they
 * moved. A typed routine returns the size it used, so that a caller can add it to its offset; the
 * tag and Advance routines move the offset themselves. Reads stop at the end of the blob, whereas
 * writes grow it.
 */
#include "foundation/BlobRoutines.h"

#include "platform/base/CodePage.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using Word = std::array<unsigned char, 4>;

Word ToLittleEndian(uint32_t v) {
  Word bytes;
  qToLittleEndian(v, bytes.data());
  return bytes;
}

uint32_t FromLittleEndian(const Word &bytes) { return qFromLittleEndian<uint32_t>(bytes.data()); }

// A partial read has already filled part of buffer when this throws. The typed readers therefore
// pass a local buffer, and the caller's value keeps its old content on failure.
void ReadExactly(const QByteArray &blob, void *buffer, int count, int offset, const char *what) {
  if (ReadBlobBytes(blob, buffer, count, offset) < count)
    throw EBlobRoutines(what);
}

// WriteBlobBytes grows the blob as needed, so with the positive counts used here a short write
// means a negative offset.
void WriteExactly(QByteArray &blob, const void *buffer, int count, int offset, const char *what) {
  if (WriteBlobBytes(blob, buffer, count, offset) < count)
    throw EBlobRoutines(what);
}

} // namespace

int BlobSize(const QByteArray &blob) { return int(blob.size()); }

int ReadBlobBytes(const QByteArray &blob, void *buffer, int count, int offset) {
  if (count <= 0 || offset < 0 || offset >= blob.size())
    return 0;
  // Clips the read to the bytes that are left: 4 bytes asked at offset 8 of a 10-byte blob give 2,
  // and the rest of buffer is not touched.
  const int n = int(std::min<qsizetype>(count, blob.size() - offset));
  std::memcpy(buffer, blob.constData() + offset, n);
  return n;
}

int WriteBlobBytes(QByteArray &blob, const void *buffer, int count, int offset) {
  if (count <= 0 || offset < 0)
    return 0;
  // The sum is made in qsizetype, which on a 64-bit build cannot overflow as an int sum could.
  // Writing 4 bytes at offset 10 of a 4-byte blob gives end 14, and bytes 4 to 9 become zero.
  const qsizetype end = qsizetype(offset) + count;
  if (end > blob.size())
    blob.resize(end, '\0');
  std::memcpy(blob.data() + offset, buffer, count);
  return count;
}

int ReadBooleanFromBlob(const QByteArray &blob, bool &value, int offset) {
  unsigned char b = 0;
  ReadExactly(blob, &b, 1, offset, "ReadBooleanFromBlob: Unable to read Boolean");
  value = b != 0;
  return 1;
}

int ReadIntegerFromBlob(const QByteArray &blob, int32_t &value, int offset) {
  Word bytes;
  ReadExactly(blob, bytes.data(), 4, offset, "ReadIntegerFromBlob: Unable to read Integer");
  value = int32_t(FromLittleEndian(bytes));
  return 4;
}

int ReadSingleFromBlob(const QByteArray &blob, float &value, int offset) {
  Word bytes;
  ReadExactly(blob, bytes.data(), 4, offset, "ReadSingleFromBlob: Unable to read Single");
  const uint32_t bits = FromLittleEndian(bytes);
  // Copies the bit pattern as it is; a cast would convert the integer's value instead.
  std::memcpy(&value, &bits, 4);
  return 4;
}

int ReadDoubleFromBlob(const QByteArray &blob, double &value, int offset) {
  quint64 bits = 0;
  ReadExactly(blob, &bits, 8, offset, "ReadDoubleFromBlob: Unable to read Double");
  bits = qFromLittleEndian(bits);
  std::memcpy(&value, &bits, 8);
  return 8;
}

int ReadStringFromBlob(const QByteArray &blob, QString &value, int offset) {
  Word bytes;
  const int got = ReadBlobBytes(blob, bytes.data(), 4, offset);
  // The stored count includes the terminating zero byte, hence the upper limit of 257. Fewer than
  // 4 bytes count as 0, and the return value then is the 0 to 3 bytes found.
  const int32_t n = got < 4 ? 0 : int32_t(FromLittleEndian(bytes));
  if (n <= 0 || n > BlobStringMax + 1) {
    value.clear();
    return got;
  }
  std::array<char, BlobStringMax + 1> chars;
  if (ReadBlobBytes(blob, chars.data(), n, offset + 4) < n)
    throw EBlobRoutines("StringFromBlob: Unable to read String");
  // The text ends at the first zero byte, or after n characters if there is none. The return value
  // still covers all n bytes, so the next item is found at its place.
  const auto end = std::find(chars.begin(), chars.begin() + n, '\0');
  value = FromWindows1252(chars.data(), end - chars.begin());
  return 4 + n;
}

int WriteBooleanToBlob(QByteArray &blob, bool value, int offset) {
  const unsigned char b = value ? 1 : 0;
  WriteExactly(blob, &b, 1, offset, "WriteBooleanToBlob: Unable to write Boolean");
  return 1;
}

int WriteIntegerToBlob(QByteArray &blob, int32_t value, int offset) {
  WriteExactly(blob, ToLittleEndian(uint32_t(value)).data(), 4, offset,
               "WriteIntegerToBlob: Unable to write Integer");
  return 4;
}

int WriteSingleToBlob(QByteArray &blob, float value, int offset) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  WriteExactly(blob, ToLittleEndian(bits).data(), 4, offset,
               "WriteSingleToBlob: Unable to write Single");
  return 4;
}

int WriteDoubleToBlob(QByteArray &blob, double value, int offset) {
  quint64 bits = 0;
  std::memcpy(&bits, &value, 8);
  bits = qToLittleEndian(bits);
  WriteExactly(blob, &bits, 8, offset, "WriteDoubleToBlob: Unable to write Double");
  return 8;
}

int WriteStringToBlob(QByteArray &blob, const QString &text, int offset) {
  const QByteArray chars = ToWindows1252(text);
  // The limit applies to the converted bytes, since these are what the blob stores.
  if (chars.size() > BlobStringMax)
    throw EBlobRoutines("WriteStringToBlob: String too long.");
  if (chars.isEmpty()) {
    WriteExactly(blob, ToLittleEndian(0).data(), 4, offset,
                 "WriteStringToBlob: Unable to write numChars @ 1");
    return 4;
  }
  // Counts the terminator too: "Bus" stores the count 4 and four bytes, and returns 8.
  const int n = int(chars.size()) + 1;
  WriteExactly(blob, ToLittleEndian(uint32_t(n)).data(), 4, offset,
               "WriteStringToBlob: Unable to write numChars @ 2");
  // constData() of a QByteArray ends in a zero byte, which is the terminator written here.
  WriteExactly(blob, chars.constData(), n, offset + 4, "WriteStringToBlob: Unable to write String");
  return 4 + n;
}

int ReadBlobBytesAdvance(const QByteArray &blob, void *buffer, int count, int &offset) {
  const int n = ReadBlobBytes(blob, buffer, count, offset);
  offset += count;
  return n;
}

int WriteBlobBytesAdvance(QByteArray &blob, const void *buffer, int count, int &offset) {
  const int n = WriteBlobBytes(blob, buffer, count, offset);
  offset += count;
  return n;
}

bool ReadBlobTag(const QByteArray &blob, const QString &name, int32_t &value, int &offset) {
  std::array<unsigned char, BlobTagSize> tag;
  if (ReadBlobBytes(blob, tag.data(), BlobTagSize, offset) < BlobTagSize)
    return false;
  // A damaged length byte cannot reach past the name field.
  const int length = std::min<int>(tag[0], BlobTagNameMax);
  const QString stored = FromWindows1252(reinterpret_cast<const char *>(tag.data()) + 1, length);
  // The match is exact, including case.
  if (stored != name)
    return false;
  value = int32_t(qFromLittleEndian<uint32_t>(tag.data() + 52));
  offset += BlobTagSize;
  return true;
}

void WriteBlobTag(QByteArray &blob, const QString &name, int32_t value, int &offset) {
  // Starts as all zeros, so the unused name bytes and the byte at 51 are zero. The value's offset
  // 52 is 1 length byte, 50 name bytes and that zero byte.
  std::array<unsigned char, BlobTagSize> tag{};
  // A name must fit in 50 converted bytes for ReadBlobTag to find it again, as a longer one is
  // stored cut.
  const QByteArray chars = ToWindows1252(name).left(BlobTagNameMax);
  tag[0] = static_cast<unsigned char>(chars.size());
  std::memcpy(tag.data() + 1, chars.constData(), chars.size());
  qToLittleEndian(uint32_t(value), tag.data() + 52);
  WriteBlobBytes(blob, tag.data(), BlobTagSize, offset);
  offset += BlobTagSize;
}

bool BlobsDiffer(const QByteArray &a, const QByteArray &b) { return a != b; }

void CheckBlobCount(const QByteArray &blob, int32_t count, int minItemSize, int offset,
                    const QString &context) {
  const qint64 remaining = std::max<qint64>(0, qint64(blob.size()) - std::max(offset, 0));
  // The product is made in 64 bits, so a huge count cannot wrap round to a small one. With 100
  // bytes left, 25 items of 4 bytes pass and 26 throw.
  if (count < 0 || qint64(count) * std::max(minItemSize, 0) > remaining)
    throw EBlobRoutines(QStringLiteral("%1: Damaged blob: a count of %2 at byte %3 needs more "
                                       "bytes than the %4 that remain")
                            .arg(context)
                            .arg(count)
                            .arg(offset)
                            .arg(remaining));
}
