#include "netdb/core/DataStateChain.h"

#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "platform/tables/BatchMove.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableFile.h"
#include "platform/tables/TableSchema.h"

#include <algorithm>
#include <map>
#include <optional>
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

// The bookmarks of the rows of a working element table that are not the state's: of each
// element (Typecode, Seqno, Phase) the rows of states older than the latest that has a row of
// it, so that a state's own deleted row (RecType -1) hides the live row of an ancestor, and,
// when asked, the rows of states outside the chain. Rows of the chain's states are counted.
std::vector<qint64> RowsOutsideChainState(TTable &target, const std::vector<int> &chain, bool otherStates,
                                          int &chainRows) {
  using TElementKey = std::tuple<int, int, int>; // Typecode, Seqno, Phase
  struct TScannedRow {
    qint64 Bookmark;
    TElementKey Key;
    int State;
  };
  std::map<TElementKey, int> latest;
  std::vector<TScannedRow> rows;
  std::vector<qint64> outside;
  chainRows = 0;
  // Once the other states' rows are out, a chain of one state leaves no older row that a
  // newer one could hide.
  const bool oneState = otherStates && chain.size() == 1;
  // In key order the cursor reads the key index alone, which holds every field asked for.
  target.SetIndexName(QString());
  target.ScanIntegers({QStringLiteral("TYPECODE"), QStringLiteral("SEQNO"), QStringLiteral("PHASE"), QStringLiteral("STATEID")},
                      [&](qint64 bookmark, const std::vector<int> &v) {
                        const bool inChain = std::find(chain.begin(), chain.end(), v[3]) != chain.end();
                        if (otherStates && !inChain) {
                          outside.push_back(bookmark);
                          return;
                        }
                        chainRows += inChain ? 1 : 0;
                        if (oneState)
                          return;
                        const TElementKey key{v[0], v[1], v[2]};
                        int &newest = latest.try_emplace(key, v[3]).first->second;
                        newest = std::max(newest, v[3]);
                        rows.push_back({bookmark, key, v[3]});
                      });
  for (const TScannedRow &row : rows)
    if (row.State < latest[row.Key])
      outside.push_back(row.Bookmark);
  // Deleted in the order the rows are stored, page after page.
  std::sort(outside.begin(), outside.end());
  return outside;
}

// A network database that holds this network alone gives its element rows as they are
// stored, every state of them, into the empty working table, which then drops the rows
// that are not the state's: far less work than taking each row of the chain apart. The
// copy takes only the indexes both tables have alike: a working element index, unique, is
// left out meanwhile and built once over the rows that stay, while an element index laid
// out as the network tables have it is copied entry by entry with the rows. The rows moved
// (those of the chain's states), or none when the rows cannot be taken so.
std::optional<int> MergeChainAsStored(TTable &source, TTable &target, int netId, const std::vector<int> &chain) {
  const TIndexDef *own = FindIndexDef(target.Schema(), QString::fromLatin1(ElementIndexName));
  if (!own || !target.IsEmpty())
    return std::nullopt;
  const TIndexDef elementIndex = *own;
  const bool rebuilt = elementIndex.Unique;
  if (rebuilt)
    target.DeleteIndex(elementIndex.Name);
  source.SetIndexName(QString());
  source.SetRange({netId}, {netId});
  TBatchMove move(source, target, TBatchMode::batAppend);
  move.SetStoredRowsOnly(true);
  int copied = -1;
  int moved = 0;
  try {
    copied = move.Execute();
    source.CancelRange();
    if (copied >= 0) {
      // A chain of one state whose rows are all the rows copied leaves nothing to drop, which
      // a count over the key tells without reading each row.
      int stateRows = -1;
      if (chain.size() == 1) {
        target.SetIndexName(QString());
        target.SetRange({netId, chain.front()}, {netId, chain.front()});
        stateRows = target.RecordCount();
        target.CancelRange();
      }
      if (stateRows == copied)
        moved = stateRows;
      else
        target.DeleteBookmarks(RowsOutsideChainState(target, chain, true, moved));
    }
    if (rebuilt)
      target.AddIndex(elementIndex);
  } catch (...) {
    // The table is left as a failed merge row by row leaves it at its first state: empty,
    // with its own index, never holding rows of other states.
    try {
      source.CancelRange();
      target.CancelRange();
      target.EmptyTable();
      if (rebuilt)
        target.AddIndex(elementIndex);
    } catch (...) {
    }
    throw;
  }
  if (copied < 0)
    return std::nullopt;
  return moved;
}

} // namespace

int MergeDataStateChain(TTable &source, TTable &target, int netId, const std::vector<int> &chain) {
  if (const std::optional<int> stored = MergeChainAsStored(source, target, netId, chain)) {
    target.SetIndexName(QString::fromLatin1(ElementIndexName));
    return *stored;
  }
  // Row by row a later state's row replaces the earlier one through the element index,
  // which must then be unique.
  MakeElementIndexUnique(target);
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
  if (chain.size() > 1) {
    int kept = 0;
    target.DeleteBookmarks(RowsOutsideChainState(target, chain, false, kept));
    target.SetIndexName(QString::fromLatin1(ElementIndexName));
  }
  return moved;
}
