#include "netdb/core/DataStateChain.h"

#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/BatchMove.h"
#include "platform/tables/Table.h"

#include <algorithm>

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
  return moved;
}
