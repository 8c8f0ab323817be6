#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <array>
#include <cstdint>

KAVRO_EXCEPTION(ERecObj, Exception)

// Every record of a dynamic block model is this size; the first record of a model is its
// header.
constexpr int RecObjSize = 256;
// Fields every record kind shares, as byte offsets.
constexpr int RecObjTypeOffset = 4;
constexpr int RecObjTitleOffset = 8;
constexpr int RecObjTitleSize = 20;
constexpr int RecObjGraphicsMarkOffset = 248;
constexpr int RecObjLastI4Offset = 252;
// Fields of a model's header record.
// 1 a library model opened for editing, 2 a network element's model opened for viewing,
// 0 once the editor has ended.
constexpr int RecObjModelModeOffset = 88;
// The model's key name: up to 12 characters, zero-padded.
constexpr int RecObjKeyNameOffset = 96;
constexpr int RecObjKeyNameSize = 12;
// Record types of the records that follow a block's head record.
constexpr int32_t RecObjBodyType = 74747;
constexpr int32_t RecObjEndType = 22222;
constexpr int32_t RecObjConnectionType = 30303;
// The number of block titles of the old record layout (indices 1 to 68).
constexpr int LegacyTitleCount = 68;

// One 256-byte model record with a byte cursor for typed writes and reads in sequence.
// Values are little-endian and unaligned whatever the machine, since records are stored in
// files and blobs and sent over the editor's socket as they stand; texts are Windows-1252,
// zero-padded, and fill their field without a terminator when they are as long as it.
// A typed operation that would pass the end of the record writes and reads nothing, leaves
// the cursor where it was and says so in an error box; the caller goes on with what it had.
class TRecObj {
public:
  TRecObj() { Clear(); }

  // Zeroes the record and puts the cursor back at the start.
  void Clear();
  void ResetCursor() { FCursor = 0; }
  int Cursor() const { return FCursor; }

  // Clears the record, then writes the 4-character tag and the record type.
  void AddBase(const QString &ATag, int32_t AType);
  void GetBase(QString &ATag, int32_t &AType);
  void GetI2(int32_t &AValue);
  void AddI4(int32_t AValue);
  void GetI4(int32_t &AValue);
  // Reals are singles in the record; a value read back has 6 significant digits.
  void AddR4(double AValue);
  void GetR4(double &AValue);
  void AddChars(const QString &AText, int AWidth);
  // The text up to the first zero byte of the field; the cursor passes the whole field.
  void GetChars(QString &AText, int AWidth);

  // The positioned operations move the cursor to their field first, so they always fit.
  void AddLastI4(int32_t AValue);
  void GetLastI4(int32_t &AValue);
  int32_t GetType();
  void AddType(int32_t AValue);
  void GetTitle(QString &AText);
  void AddTitle(const QString &AText);

  // Records of the old layout: graphics records end with "GDF" and a zero byte.
  bool IsAGraphicsRecord();
  bool IsAGraphicsConnection() const { return FBytes[RecObjTypeOffset] == 2; }
  bool IsAGraphicsOtherRecord() const { return FBytes[RecObjTypeOffset] == 3; }
  void GetBlockGraphicsData(int32_t &ABlockNo, int32_t &ATypeCode, int32_t &AX, int32_t &AY,
                            int32_t &AExtra1, int32_t &AExtra2) const;
  // Rewrites a block record of the old layout into the field order its kind has now.
  void ReOrderLegacyRecord();
  // The sequence number of Output block 1, 2 or 3 as a model's header record holds it; any
  // other N is refused in an error box and gives 0.
  int32_t GetOutputFromFirstRecord(int N);

  // The 32-bit value at a fixed offset, without moving the cursor; raises ERecObj for an
  // offset whose four bytes do not lie within the record.
  int32_t ReadI4(int offset) const;
  void WriteI4(int offset, int32_t value);

  const uint8_t *Data() const { return FBytes.data(); }
  uint8_t *Data() { return FBytes.data(); }

  friend bool operator==(const TRecObj &a, const TRecObj &b) { return a.FBytes == b.FBytes; }

private:
  bool Fits(int AWidth, const char *AOperation) const;
  void ReverseReals(int ACount);

  std::array<uint8_t, RecObjSize> FBytes;
  int FCursor = 0;
};

// A single rounded to ADigits significant digits (halves to even), so that a real stored in a
// record reads back as the decimal value that was written.
double SingleToDouble(int ADigits, float AValue);
// One line describing a record, for traces.
QString RecordDumpText(const TRecObj &ARecord);
// The tag of a block's head record for its label: "B" and the three-digit index of the label
// among the old block titles, "B000" for a label that is none of them.
QString TitleTag(const QString &ALabel);
QString TitleFromIndex(int AIndex);
