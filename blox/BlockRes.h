#pragma once

#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>

class TBlockColl;
class TbMain;

KAVRO_EXCEPTION(EBlockRes, Exception)

// A block results file holds one record of this size per block, no header and no trailer.
constexpr int BlockResRecordSize = 256;

// One record of a block results file: the block's sequence number, the low byte of its
// block code, a reserved value and the block's output (-3030.3 when it has none), read as a
// model record reads them.
struct TBlockRes {
  // The record's first BlockResRecordSize bytes.
  explicit TBlockRes(const char *ARecord);
  int32_t SeqNo = 0;
  uint8_t TypeCode = 0;
  int32_t Reserved = 0;
  double Output = 0;
};

// Whether the record belongs to the block (same SeqNo and block code); false after the error
// box of the first difference.
bool CheckIntegrity(const TBlockRes &AResult, const TbMain &ABlock);
void SetBlockOutputForDisplay(const TBlockRes &AResult, TbMain &ABlock);

// Reads a block results file and, only when every record matches its block (both in SeqNo
// order), gives each block its output; false after the error box of the first check that
// fails, with no block changed.
bool ReadResultsFile(const QString &AFileName, const TBlockColl &ABlocks);
