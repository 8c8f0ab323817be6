#include "blox/BlockRes.h"

#include "blox/SendToMonitor.h"
#include "blox/core/RecObj.h"
#include "blox/model/bMain.h"
#include "foundation/MessageBoxes.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

TBlockRes::TBlockRes(const char *ARecord) {
  TRecObj record;
  std::memcpy(record.Data(), ARecord, BlockResRecordSize);
  record.ResetCursor();
  int32_t code = 0;
  record.GetI4(SeqNo);
  record.GetI4(code);
  TypeCode = uint8_t(code & 0xFF);
  record.GetI4(Reserved);
  record.GetR4(Output);
}

bool CheckIntegrity(const TBlockRes &AResult, const TbMain &ABlock) {
  if (AResult.SeqNo != ABlock.SeqNo) {
    ShowErrorMessage(QStringLiteral("SeqNo mismatch in TBlockRes.CheckIntegrity. Cannot display results "));
    return false;
  }
  if (AResult.TypeCode != ABlock.bCode) {
    ShowErrorMessage(QStringLiteral("TypeCode mismatch in TBlockRes.CheckIntegrity. Cannot display results "));
    return false;
  }
  return true;
}

void SetBlockOutputForDisplay(const TBlockRes &AResult, TbMain &ABlock) {
  SendToMonitor(QStringLiteral("SetBlockOutputForDisplay"));
  ABlock.SetOutput(AResult.Output);
}

namespace {

// The records in SeqNo order; a second record of a SeqNo already read is refused.
void InsertResult(std::vector<TBlockRes> &AResults, const TBlockRes &AResult) {
  const auto at = std::lower_bound(AResults.begin(), AResults.end(), AResult.SeqNo,
                                   [](const TBlockRes &r, int32_t seqNo) { return r.SeqNo < seqNo; });
  if (at != AResults.end() && at->SeqNo == AResult.SeqNo)
    throw EBlockRes(QStringLiteral("Duplicate SeqNo %1 in the results file").arg(AResult.SeqNo));
  AResults.insert(at, AResult);
}

// False after the length box when the file ends inside a record.
bool ReadResults(const QString &AFileName, std::vector<TBlockRes> &AResults) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EBlockRes(QStringLiteral("Cannot open %1 : %2").arg(AFileName, file.errorString()));
  char record[BlockResRecordSize];
  for (;;) {
    const qint64 got = file.read(record, BlockResRecordSize);
    if (got < 0)
      throw EBlockRes(QStringLiteral("Cannot read %1 : %2").arg(AFileName, file.errorString()));
    if (got == 0)
      return true;
    if (got < BlockResRecordSize) {
      ShowErrorMessage(QStringLiteral("File length error in LoadFromFile - ") + AFileName);
      return false;
    }
    InsertResult(AResults, TBlockRes(record));
  }
}

} // namespace

bool ReadResultsFile(const QString &AFileName, const TBlockColl &ABlocks) {
  if (!QFile::exists(AFileName)) {
    ShowErrorMessage(QStringLiteral("File selected \"%1\" does not exist").arg(AFileName));
    return false;
  }
  try {
    std::vector<TBlockRes> results;
    if (!ReadResults(AFileName, results))
      return false;
    if (int(results.size()) != ABlocks.Count()) {
      ShowErrorMessage(QStringLiteral("Count mismatch in ReadResultsFile. Cannot display results "));
      return false;
    }
    for (int i = 0; i < ABlocks.Count(); ++i)
      if (!CheckIntegrity(results[size_t(i)], *ABlocks.At(i)))
        return false;
    for (int j = 0; j < ABlocks.Count(); ++j)
      SetBlockOutputForDisplay(results[size_t(j)], *ABlocks.At(j));
    return true;
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("Exception raised in ReadResultsFile : ") + MessageOf(e));
    return false;
  }
}
