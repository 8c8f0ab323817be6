#include "shell/EditNetworkData.h"

namespace {

TEditNetworkDataHandler &InstalledHandler() {
  static TEditNetworkDataHandler handler;
  return handler;
}

} // namespace

void SetEditNetworkDataHandler(TEditNetworkDataHandler handler) { InstalledHandler() = std::move(handler); }

const TEditNetworkDataHandler &EditNetworkDataHandler() { return InstalledHandler(); }
