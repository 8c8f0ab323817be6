#include "netdb/core/DataStateChain.h"

#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"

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
