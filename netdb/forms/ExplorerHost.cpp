/*
 * Keeps the installed host in a function-local static, null at first; replacing it deletes
 * nothing.
 */
#include "netdb/forms/ExplorerHost.h"

namespace {

TExplorerHost *&InstalledHost() {
  static TExplorerHost *host = nullptr;
  return host;
}

} // namespace

TExplorerHost *ExplorerHost() { return InstalledHost(); }

TExplorerHost *SetExplorerHost(TExplorerHost *host) {
  TExplorerHost *previous = InstalledHost();
  InstalledHost() = host;
  return previous;
}
