#pragma once

#include "platform/base/Exception.h"

#include <cstdint>
#include <tuple>
#include <vector>

class QByteArray;
class TDataSet;

// A failure of the post-protection display: a stage or a device result that cannot be read.
KAVRO_EXCEPTION(EPostProtection, Exception)

// One breaker a protection stage opened: 16 bytes of the stage's summary row.
struct TProtectionCbResult {
  int32_t SwitchSeqNo = 0;
  int32_t SwitchTypeCode = 0;
  int32_t DeviceSeqNo = 0;
  float OperatingTime = 0;
};

// The breakers a stage opened, in (type code, sequence number) order, from the blob of the
// stage's summary row: a count, then the records. A count the blob cannot hold is refused.
class TProtectionCbResultColl {
public:
  static constexpr int RecordSize = 16;

  // Empties the list and reads the EXTRADATA1 blob of the row the table stands on.
  void LoadFromStageRow(TDataSet &ASummaryRow);
  void LoadFromBlob(const QByteArray &ABlob);
  int Count() const { return int(FItems.size()); }
  const TProtectionCbResult &GetItem(int AIndex) const;

private:
  std::vector<TProtectionCbResult> FItems;
};

// A switch's position at one stage of the study.
struct TSwitchStateRec {
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  int32_t Stage = 0;
  bool Open = false;
  auto Key() const { return std::tuple(TypeCode, SeqNo, Stage); }
};

// The stage's switch states: each switch a stage's breaker results name is closed up to and
// including the first stage that opened it, and open after it.
std::vector<TSwitchStateRec> BuildSwitchStates(const std::vector<TProtectionCbResultColl> &AStages);

