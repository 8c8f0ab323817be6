#pragma once
// A synchronous machine's AVR and governor models as the transient run's controllers: the
// machine's quantities feed their input signals, their Output blocks drive its field voltage
// (output signal 2) and mechanical power (output signal 1).

#include "engines/orvane/MachineControllers.h"

#include <memory>
#include <string>

namespace orvane {

// The machine's controllers read from its record's model lists (checked against its block
// records), or null when it has none. Throws EngineCodedError naming the machine, the model's
// key and the block for a model that cannot run here.
std::unique_ptr<MachineController> MakeSyncMachineControllers(const TTSSyncMachineRec &record,
                                                               const std::string &machine, double ratingMva);
// The same with the blocks stepped by their kinds' classes rather than by the step form
// (ControllerModel::stepByClasses): the plain way the benchmark measures beside it.
std::unique_ptr<MachineController> MakeSyncMachineControllersByClasses(const TTSSyncMachineRec &record,
                                                                        const std::string &machine, double ratingMva);

} // namespace orvane
