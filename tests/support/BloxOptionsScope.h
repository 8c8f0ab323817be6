#pragma once

#include "blox/model/BloxOptions.h"

// Puts the program-wide Blox options back as they were when the test ends; the test starts
// with the grid off, so snapping happens only where a test asks for it.
class TBloxOptionsScope {
public:
  TBloxOptionsScope() : FSaved(BloxOptions()) { BloxOptions().SnapToGridOn = false; }
  ~TBloxOptionsScope() { BloxOptions() = FSaved; }
  TBloxOptionsScope(const TBloxOptionsScope &) = delete;
  TBloxOptionsScope &operator=(const TBloxOptionsScope &) = delete;

private:
  TBloxOptions FSaved;
};
