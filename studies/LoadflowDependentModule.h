#pragma once

#include "engines/common/CalculationEntries.h"
#include "studies/CalculationModule.h"

class TElementStudyContext;

// The engine module of every study that needs a solved load flow first: it knows the network
// and data state it runs on, through the study's context their element rows and libraries, and
// binds the engine's PassTDFBlock entry beside the clean-up, through which it hands the engine
// the data state's load-flow result block.
class TLoadflowDependentCalculationModule : public TCalculationModule {
public:
  int NetworkId() const { return FNetworkId; }
  int DataStateId() const { return FDataStateId; }
  // True once a subclass has passed the element data.
  bool Loaded() const { return FLoaded; }

  // Hands the engine the result block of the data state's load flow (its summary row, study
  // type 1). A data state without one raises ECalculationModule with the catalogue's text before
  // anything reaches the engine.
  void PassLoadflowResults();

protected:
  explicit TLoadflowDependentCalculationModule(TElementStudyContext &study);
  void BindEntryPoints() override;

  TElementStudyContext &Study() const { return FStudy; }
  void SetLoaded(bool value) { FLoaded = value; }

private:
  TElementStudyContext &FStudy;
  int FNetworkId = 0;
  int FDataStateId = 0;
  TPassTDFBlock FPassTDFBlock = nullptr;
  bool FLoaded = false;
};
