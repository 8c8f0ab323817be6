/*
 * Holds the process-wide host pointer, which is not owned here and starts out null.
 */
#include "netdb/NetworkStateHost.h"

namespace {
TNetworkStateHost *InstalledHost = nullptr;
}

TNetworkStateHost *NetworkStateHost() {
  return InstalledHost;
}

TNetworkStateHost *SetNetworkStateHost(TNetworkStateHost *host) {
  TNetworkStateHost *previous = InstalledHost;
  InstalledHost = host;
  return previous;
}
