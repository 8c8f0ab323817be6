#pragma once

#include "studies/ElementStudyContext.h"
#include "studies/LoadflowModule.h"

// The load-flow study's context of its element adapters: the shared one with the engine and the
// run's tap-changer settings.
class TLfStudyContext : public TElementStudyContext {
public:
  TLfStudyContext(TLoadflowModule &module, TStudyMainForm &form);

  TLoadflowModule &Module() const { return FModule; }

  // The run's AUTOTAP: 2 fixes every tap changer at its position in the parent state's load flow.
  int AutoTapMode = 0;
  // Creates the working data set of a data state of the network, true when it was created; none
  // where the working tables cannot be loaded.
  std::function<bool(int networkId, int stateId)> LoadWorkingDataSet;

private:
  TLoadflowModule &FModule;
};
