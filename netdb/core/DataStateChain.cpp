#include "netdb/core/DataStateChain.h"

#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/BatchMove.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>
#include <map>
#include <tuple>

std::vector<int> DataStateChain(int stateId, const std::function<std::optional<int>(int)> &parentOf) {
  if (stateId < BaseStateId)
    throw ENetworkTableSet(QStringLiteral("Invalid data state id %1").arg(stateId));
  std::vector<int> chain{stateId};
  for (int current = stateId; current != BaseStateId;) {
    const std::optional<int> parent = parentOf(current);
    if (!parent || *parent < BaseStateId)
      throw ENetworkTableSet(
          QStringLiteral("Data state %1 has no valid data state row; the chain of data state %2 "
                         "cannot be built")
              .arg(current)
              .arg(stateId));
    if (std::find(chain.begin(), chain.end(), *parent) != chain.end())
      throw ENetworkTableSet(
          QStringLiteral("The parent states of data state %1 form a loop at data state %2")
              .arg(stateId)
              .arg(*parent));
    chain.push_back(*parent);
    current = *parent;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

namespace {

// The unique index tells rows apart by RecType too, so a deletion a child state stores (its
// own row with RecType -1) does not replace the ancestor's live row through it, nor does a
// child's live row replace an ancestor's deletion. Of the rows of one element, only those
// of the latest state of the chain stay: states are applied in ascending id order.
void DropSupersededChainRows(TTable &target) {
  using TElementKey = std::tuple<int, int, int>; // Typecode, Seqno, Phase
  std::map<TElementKey, int> latest;
  std::vector<std::pair<qint64, std::pair<TElementKey, int>>> rows;
  target.ScanIntegers({QStringLiteral("TYPECODE"), QStringLiteral("SEQNO"), QStringLiteral("PHASE"), QStringLiteral("STATEID")},
                      [&](qint64 bookmark, const std::vector<int> &v) {
                        const TElementKey key{v[0], v[1], v[2]};
                        int &newest = latest.try_emplace(key, v[3]).first->second;
                        newest = std::max(newest, v[3]);
                        rows.push_back({bookmark, {key, v[3]}});
                      });
  for (const auto &[bookmark, row] : rows) {
    if (row.second >= latest[row.first])
      continue;
    target.GotoBookmark(bookmark);
    target.Delete();
  }
}

} // namespace

int MergeDataStateChain(TTable &source, TTable &target, int netId, const std::vector<int> &chain) {
  source.SetIndexName(QString());
  target.SetIndexName(QString::fromLatin1(ElementIndexName));
  int moved = 0;
  for (int state : chain) {
    source.SetRange({netId, state}, {netId, state});
    TBatchMove move(source, target, TBatchMode::batAppendUpdate);
    // A row that could not be written would leave the state with an older row of the
    // element; the load fails instead.
    move.SetAbortOnKeyViol(true);
    moved += move.Execute();
  }
  source.CancelRange();
  if (chain.size() > 1)
    DropSupersededChainRows(target);
  return moved;
}
