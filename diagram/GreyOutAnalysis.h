#pragma once

#include "network/core/DiagramCollections.h"

#include <functional>

// Which parts of a network are de-energised: every element not reached from a source (a grid
// infeed or a synchronous machine of subtype 2) through closed connections gets the grey bit
// of its header. Open switches that are not removed open their parent's end at their busbar;
// with protection results shown, so do operated protection devices of a kind that switches.
class TGreyOutAnalysis {
public:
  // Called after each of the seven stages with the stage's number.
  std::function<void(int)> Progress;

  // False when the set-up failed (the user was told); the headers are then all grey.
  bool Run(const TDrawRecordCollection &records, THeaderCollection &headers, bool protectionResultsShown);
  static void ClearGreyOut(THeaderCollection &headers);
};
