#include "blox/model/BlockDialogs.h"

#include <utility>

namespace {

TBlockDialogs *&Installed() {
  static TBlockDialogs *dialogs = nullptr;
  return dialogs;
}

} // namespace

TBlockDialogs &BlockDialogs() {
  static TBlockDialogs headless;
  return Installed() ? *Installed() : headless;
}

TBlockDialogs *SetBlockDialogs(TBlockDialogs *ADialogs) { return std::exchange(Installed(), ADialogs); }
