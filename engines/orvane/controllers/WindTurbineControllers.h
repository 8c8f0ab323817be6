#pragma once
// A wind turbine generator's model as the transient run's controller: the wind (its record's
// wind-speed function of time, run from its start event), its shaft's speed and its terminal's quantities feed the model's
// input signals; a turbine model's Output block drives its induction machine's mechanical power
// (output signal 1), a doubly fed generator's model its converter's real and reactive
// multipliers (output signals 5 and 6).

#include "engines/orvane/MachineControllers.h"

#include <memory>
#include <string>

namespace orvane {

// The controller of the record's model, or null when it has none. Throws EngineCodedError naming
// the turbine, the model's key and the block for a model that cannot run here.
std::unique_ptr<MachineController> MakeWindTurbineController(const TTSWtgRec &record, const std::string &turbine,
                                                             double ratingMva, bool inductionMachine);

} // namespace orvane
