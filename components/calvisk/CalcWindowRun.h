#pragma once

#include "components/calvisk/Calvisk.h"

// A run's hold on the calculation window from the moment it shows it: however the run ends,
// by its last step, a refusal or an exception, the progress bar is hidden and the close button
// enabled, so the user is never left with a window that cannot be closed.
class TCalcWindowRun {
public:
  TCalcWindowRun() { ShowCalcWindow(); }
  ~TCalcWindowRun() {
    HideProgressBar();
    const unsigned char enabled = 1;
    EnableCloseButton(&enabled);
  }
  TCalcWindowRun(const TCalcWindowRun &) = delete;
  TCalcWindowRun &operator=(const TCalcWindowRun &) = delete;
};
