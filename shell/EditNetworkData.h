#pragma once

#include <functional>

// The network data-entry dialog that the opening of a network just made shows: the network,
// the state, the new-network flag and the page to open on; true when OK closed it. Without
// one a new network keeps the data it was made with.
using TEditNetworkDataHandler = std::function<bool(int networkId, int stateId, int flag, int pageIndex)>;
void SetEditNetworkDataHandler(TEditNetworkDataHandler handler);
const TEditNetworkDataHandler &EditNetworkDataHandler();
