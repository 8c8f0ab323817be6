#pragma once

#include "studies/ElementStudyContext.h"
#include "studies/LoadflowModule.h"
#include "studies/model/StudyNetwork.h"

// The load-flow study's context of its element adapters: the shared one with the engine.
class TLfStudyContext : public TElementStudyContext {
public:
  TLfStudyContext(TLoadflowModule &module, TStudyTables &tables, TStudyMessageSink &sink, TStudyResultWriter &writer);

  TLoadflowModule &Module() const { return FModule; }

  // The typed network of the run: each element as it was read and passed, kind by kind.
  TStudyNetwork Network;

private:
  TLoadflowModule &FModule;
};
