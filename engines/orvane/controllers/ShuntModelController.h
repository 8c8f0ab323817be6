#pragma once
// A controlled shunt's controller model as the transient run's shunt controller: the shunt's
// terminal and its sensed elements feed the input signals, the record's external parameters
// give the ExternalParameter and ControlInput blocks their values, and the Output blocks drive
// the shunt's conductance and susceptance multipliers (output signals 5 and 6); the controller
// errors (9 and 10) are the model's own results.

#include "engines/orvane/ShuntControllers.h"

namespace orvane {

// The shunt's controller read from its record's model list, or null when the record passes
// none. Throws EngineCodedError naming the shunt, the model's key and the block for a model
// that cannot run here.
std::unique_ptr<ShuntController> MakeShuntModelController(const TTSCtrlShuntRec &record, const std::string &shunt,
                                                           const TerminalBases &bases);

} // namespace orvane
