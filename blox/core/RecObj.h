#pragma once

#include "platform/base/Exception.h"

#include <array>
#include <cstdint>

KAVRO_EXCEPTION(ERecObj, Exception)

// Every record of a dynamic block model is this size; the first record of a model is its
// header.
constexpr int RecObjSize = 256;
// Fields of a model's header record, as byte offsets.
constexpr int RecObjTypeOffset = 4;
// 1 a library model opened for editing, 2 a network element's model opened for viewing,
// 0 once the editor has ended.
constexpr int RecObjModelModeOffset = 88;
// The model's key name: up to 12 characters, NUL-terminated, 13 bytes reserved.
constexpr int RecObjKeyNameOffset = 96;
constexpr int RecObjKeyNameSize = 12;

// One 256-byte model record with a byte cursor for writing and reading 32-bit values in
// sequence. Values are little-endian whatever the machine, since records are stored in blobs
// and sent over the editor's socket as they stand.
class TRecObj {
public:
  TRecObj() { Clear(); }

  // Zeroes the record and puts the cursor back at the start.
  void Clear();
  int Cursor() const { return FCursor; }

  // Writes at the cursor and advances it; raises ERecObj when the value would pass the end.
  void AddI4(int32_t value);
  // Reads at the cursor and advances it; raises ERecObj when the value would pass the end.
  int32_t GetI4();
  // The record's type code.
  int32_t GetType() const { return ReadI4(RecObjTypeOffset); }

  // The 32-bit value at a fixed offset, without moving the cursor; raises ERecObj for an
  // offset whose four bytes do not lie within the record.
  int32_t ReadI4(int offset) const;
  void WriteI4(int offset, int32_t value);

  const uint8_t *Data() const { return FBytes.data(); }
  uint8_t *Data() { return FBytes.data(); }

  friend bool operator==(const TRecObj &a, const TRecObj &b) { return a.FBytes == b.FBytes; }

private:
  std::array<uint8_t, RecObjSize> FBytes;
  int FCursor = 0;
};
