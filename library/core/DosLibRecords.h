#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

// The records of the old DOS libraries and networks, read as the DOS program wrote them:
// little-endian 4-byte singles and integers and 2-byte integers at fixed byte offsets. Every
// read is checked against the record's size, and every walk along the records' links against
// the file, so a damaged file is reported (EDosLibRecord) instead of being read past its end
// or followed round a loop.

KAVRO_EXCEPTION(EDosLibRecord, Exception)

inline constexpr int DosKeyDescriptorSize = 24;
inline constexpr int DosKeyNameLength = 15;
inline constexpr int DosLibRecordSize = 128;
inline constexpr int DosNetRecordSize = 144;
// The 16-bit type code of a DOS network's element record.
inline constexpr int DosElementTypeOffset = 6;
// A DOS library record holds 31 four-byte values and, at byte 124, the link to the record
// that continues it (counted from 1; 0 for none).
inline constexpr int DosRecordValueCount = 31;
inline constexpr int DosLinkOffset = 124;

// A bounds-checked little-endian view of one record's bytes.
class TDosBytes {
public:
  TDosBytes() = default;
  explicit TDosBytes(QByteArray bytes) : FBytes(std::move(bytes)) {}
  int Size() const { return int(FBytes.size()); }
  const QByteArray &Bytes() const { return FBytes; }
  // The four bytes at the offset as they are stored.
  uint32_t Word(int offset) const;
  int32_t Int32(int offset) const { return int32_t(Word(offset)); }
  int16_t Int16(int offset) const;
  float Single(int offset) const;

private:
  void Check(int offset, int size) const;
  QByteArray FBytes;
};

float WordSingle(uint32_t word);

// The description a DOS record starts with: bytes 0 to 31 in Windows-1252, up to the first NUL,
// trailing blanks dropped.
QString DosRecordDescription(const TDosBytes &record);

// The path of the file of the folder whose name is the name given in any letter case (the DOS
// program's files come in either); empty when there is none.
QString DosFileInAnyCase(const QString &folder, const QString &name);
// The whole of a file the conversion reads; EDosLibRecord when it cannot be read.
QByteArray ReadDosFile(const QString &path);

// The 24-byte descriptor that names a key of a DOS library: its name as a length-prefixed
// Windows-1252 text of at most 15 characters (bytes 0 to 15), the type code (16 to 19) and a
// further value (20 to 23).
struct TDosKeyDescriptor {
  QString Name;
  int32_t TypeCode = 0;
  int32_t Extra = 0;
};
TDosKeyDescriptor ReadDosKeyDescriptor(const TDosBytes &bytes);

// The data file of a DOS library: whole 128-byte records, indexed from 0.
class TDosLibFile {
public:
  // A file whose size is not a whole number of records is damaged. The path names the file the
  // bytes were read from, for the files that lie beside it (empty: none).
  explicit TDosLibFile(QByteArray bytes, QString path = QString());
  int RecordCount() const { return int(FBytes.size() / DosLibRecordSize); }
  TDosBytes Record(int index) const;
  const QString &Path() const { return FPath; }

private:
  QByteArray FBytes;
  QString FPath;
};

// The index file of a DOS library: 80-byte records. The first holds, for each type code 1 to
// 20 at byte (type code - 1) x 4, the 16-bit number (counted from 1) of the first index record
// of the kind's keys and the 16-bit count of its keys. The keys lie ten to a record from the
// first one: entry j at byte j x 8, the 4-byte name and the 32-bit number (counted from 1) of
// the key's first record in the data file.
inline constexpr int DosIndexRecordSize = 80;
inline constexpr int DosIndexNameLength = 4;

struct TDosIndexEntry {
  QByteArray Name; // the 4 bytes as stored
  int32_t DataRecord = 0; // counted from 1, as stored
};

class TDosLibIndex {
public:
  explicit TDosLibIndex(QByteArray bytes) : FBytes(std::move(bytes)) {}
  // The entries of the type code's keys in index order; none for a kind the header gives no
  // first record or no keys. An index that ends before the count is reached is damaged.
  std::vector<TDosIndexEntry> Entries(int typeCode) const;
  // The header's count of the type code's keys; 0 when it gives no first record or no keys.
  int KeyCount(int typeCode) const;
  // The index of the data record (from 0) of the first of the type code's keys whose stored
  // name the test accepts; none when there is no such key.
  std::optional<int> FindKey(int typeCode, const std::function<bool(const QByteArray &name)> &matches) const;

private:
  TDosBytes Record(int number) const;
  QByteArray FBytes;
};

// Follows the link of the record in the buffer: when it names a record of the file, that
// record replaces the buffer's and the answer is true; a link of 0, or one beyond the file's
// last record, is no continuation.
bool NextDosLibRecord(TDosBytes &record, const TDosLibFile &file);

// A walk along the linked records of a DOS library, value by value, from a starting record.
// A walk that meets a record it has read already is damage (a link loop would never end); it
// can therefore never take more steps than the file has records.
class TDosRecordChain {
public:
  // The start's own index (from 0), when known, counts as read: a link back to it is a loop.
  TDosRecordChain(const TDosLibFile &file, TDosBytes start, int startIndex = -1);
  // Moves to the record the current one links to; false when there is none.
  bool Follow();
  const TDosBytes &Record() const { return FRecord; }
  // The value at the reading position, which then moves on; after the record's 31st value
  // reading continues at the first value of the linked record. A chain that ends there is
  // damage.
  uint32_t NextWord();
  // Places the reading position at a value of the current record.
  void SeekValue(int value) { FValue = value; }

private:
  const TDosLibFile &FFile;
  TDosBytes FRecord;
  std::set<int> FVisited;
  int FValue = DosRecordValueCount;
};
