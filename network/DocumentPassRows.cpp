#include "network/DocumentPassRows.h"

#include "foundation/NetworkRowMarkers.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/Table.h"

#include <algorithm>
#include <utility>

TDocPassGraphicsRows::TDocPassGraphicsRows(TTable &graphics) {
  TTable *master = graphics.MasterSource();
  const QString masterFields = graphics.MasterFields();
  if (master)
    graphics.SetMasterSource(nullptr, QString());
  try {
    Read(graphics);
  } catch (...) {
    if (master)
      graphics.SetMasterSource(master, masterFields);
    throw;
  }
  if (master)
    graphics.SetMasterSource(master, masterFields);
}

void TDocPassGraphicsRows::Gather(int32_t netId, int32_t typecode, int32_t seqNo, const TField &docList) {
  const TKey key{netId, typecode, seqNo};
  // The elements come in key order: a key is mostly the last one's or past it.
  if (!FRows.empty() && FRows.back().Key == key)
    return;
  auto at = FRows.end();
  if (!FRows.empty() && key < FRows.back().Key) {
    at = std::lower_bound(FRows.begin(), FRows.end(), key, [](const TRow &row, const TKey &k) { return row.Key < k; });
    if (at != FRows.end() && at->Key == key)
      return;
  }
  FRows.insert(at, TRow{key, true, CopyOf(docList.View()).Bytes});
}

const QByteArray *TDocPassGraphicsRows::Find(int32_t netId, int32_t typecode, int32_t seqNo) const {
  const TKey key{netId, typecode, seqNo};
  const auto it =
      std::lower_bound(FRows.begin(), FRows.end(), key, [](const TRow &row, const TKey &k) { return row.Key < k; });
  return it == FRows.end() || it->Key != key ? nullptr : &it->DocList;
}

void TDocPassGraphicsRows::Read(TTable &graphics) {
  std::vector<TRow> rows;
  // Seen where the engine holds them: only a document list there is is copied.
  graphics.ScanViews({QStringLiteral("NETID"), QStringLiteral("TYPECODE"), QStringLiteral("SEQNO"),
                      QStringLiteral("RECTYPE"), QStringLiteral("DocList")},
                     [&rows](qint64, const TSqlValueView *v) {
                       rows.push_back({{int32_t(v[0].Int), int32_t(v[1].Int), int32_t(v[2].Int)},
                                       int32_t(v[3].Int) >= RecTypeLive, CopyOf(v[4]).Bytes});
                     });
  const auto before = [](const TRow &a, const TRow &b) { return a.Key < b.Key; };
  if (!std::is_sorted(rows.begin(), rows.end(), before))
    std::stable_sort(rows.begin(), rows.end(), before);
  for (TRow &row : rows) {
    if (!FRows.empty() && FRows.back().Key == row.Key) {
      if (!FRows.back().Live && row.Live)
        FRows.back() = std::move(row);
      continue;
    }
    FRows.push_back(std::move(row));
  }
}

TDocPassGathered::TDocPassGathered(TTable &graphics) {
  const QStringList docList = graphics.PresentFields({QStringLiteral("DocList")});
  if (!docList.isEmpty())
    DocList = &graphics.FieldByName(docList.front());
}
