#include "protection/studies/coordination/ProtectionCbResultColl.h"

#include "foundation/BlobRoutines.h"
#include "platform/tables/DataSet.h"
#include "platform/tables/Field.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <map>

void TProtectionCbResultColl::LoadFromStageRow(TDataSet &ASummaryRow) {
  const TField &field = ASummaryRow.FieldByName(QStringLiteral("EXTRADATA1"));
  LoadFromBlob(field.IsNull() ? QByteArray() : field.AsBytes());
}

void TProtectionCbResultColl::LoadFromBlob(const QByteArray &ABlob) {
  FItems.clear();
  if (ABlob.isEmpty())
    return;
  int32_t count = 0;
  const bool counted = ReadIntegerFromBlob(ABlob, count, 0) == int(sizeof count);
  if (!counted || count < 0 || int64_t(count) > (int64_t(ABlob.size()) - 4) / RecordSize)
    throw EPostProtection(QStringLiteral("The breaker results of the stage are damaged: %1 records in %2 bytes.")
                              .arg(counted ? count : 0)
                              .arg(ABlob.size()));
  std::vector<TProtectionCbResult> items;
  items.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const char *at = ABlob.constData() + 4 + RecordSize * i;
    TProtectionCbResult r;
    r.SwitchSeqNo = qFromLittleEndian<qint32>(at);
    r.SwitchTypeCode = qFromLittleEndian<qint32>(at + 4);
    r.DeviceSeqNo = qFromLittleEndian<qint32>(at + 8);
    const quint32 bits = qFromLittleEndian<quint32>(at + 12);
    std::memcpy(&r.OperatingTime, &bits, sizeof bits);
    items.push_back(r);
  }
  // A sorted list keeps the first of two records of one switch.
  std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
    return std::pair(a.SwitchTypeCode, a.SwitchSeqNo) < std::pair(b.SwitchTypeCode, b.SwitchSeqNo);
  });
  const auto same = [](const auto &a, const auto &b) {
    return a.SwitchTypeCode == b.SwitchTypeCode && a.SwitchSeqNo == b.SwitchSeqNo;
  };
  items.erase(std::unique(items.begin(), items.end(), same), items.end());
  FItems = std::move(items);
}

const TProtectionCbResult &TProtectionCbResultColl::GetItem(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EPostProtection(QStringLiteral("TProtectionCbResultColl.GetItem: invalid item index [%1]").arg(AIndex));
  return FItems[size_t(AIndex)];
}

std::vector<TSwitchStateRec> BuildSwitchStates(const std::vector<TProtectionCbResultColl> &AStages) {
  const int count = int(AStages.size());
  // The earliest stage that opened each switch.
  std::map<std::pair<int32_t, int32_t>, int> operated;
  for (int stage = 1; stage <= count; ++stage) {
    const TProtectionCbResultColl &results = AStages[size_t(stage - 1)];
    for (int i = 0; i < results.Count(); ++i) {
      const TProtectionCbResult &r = results.GetItem(i);
      operated.try_emplace({r.SwitchTypeCode, r.SwitchSeqNo}, stage);
    }
  }
  std::vector<TSwitchStateRec> states;
  states.reserve(operated.size() * size_t(count));
  for (const auto &[key, first] : operated)
    for (int k = 1; k <= count; ++k)
      states.push_back({key.first, key.second, k, first < k});
  return states;
}

