#pragma once
// A controlled shunt's controller as a transient run sees it: it reads the shunt's terminal and
// the elements its record names as sensed, and drives the shunt's admittance through two
// multipliers on its rating (conductance and susceptance, susceptance positive capacitive),
// evaluated inside each step's Newton iterations like a machine's controllers. The run knows it
// through this interface alone; the library that evaluates the block models installs the
// factory that makes it.

#include "engines/orvane/MachineControllers.h"

#include <complex>

namespace orvane {

// The shunt's terminal at the present iterate: its busbar's voltage (pu of nominal), the
// current the shunt sends into the network (pu on the system base) and the busbar's frequency
// (pu of nominal).
struct TerminalSignals {
    std::complex<double> v;
    std::complex<double> i;
    double frequency = 1.0;
};

// What turns a terminal's per-unit values into the signal table's units.
struct TerminalBases {
    double baseMva = 100.0;   // the system's
    double ratingMva = 0.0;   // the element's
    double kv = 0.0;          // its busbar's nominal voltage
};

// The multipliers a shunt's controller drives (output signals 5 and 6).
struct ShuntMultipliers {
    double g = 0.0, b = 0.0;
};

class ShuntController {
public:
    virtual ~ShuntController() = default;
    // Settles the blocks on the shunt's initial state: the multipliers of its load-flow
    // admittance.
    virtual void initialise(const TerminalSignals &s, const ShuntMultipliers &initial, NetworkQuantities &network) = 0;
    virtual void beginStep(double t, double h, double maxStep) = 0;
    // One evaluation at the step's end time from the present iterate: sets the multipliers and
    // returns the largest change of a block's output.
    virtual double iterate(const TerminalSignals &s, double time, ShuntMultipliers &out) = 0;
    virtual void accept(double h, double hNext, double t) = 0;
    virtual void reject(double t) = 0;
    // A block's output at the time reached, by its ordinal; nullopt when the model has none.
    virtual std::optional<double> blockOutput(int ordinal) const = 0;
    // The model's block results file: its name and bytes.
    virtual std::vector<std::pair<std::string, std::string>> resultFiles(int seqNo) const = 0;
};

// Makes the controller of a controlled shunt's record (null when it passes no model), reading
// its model while the record is alive; throws EngineCodedError naming the shunt, model and
// block.
using ShuntControllerFactory = std::function<std::unique_ptr<ShuntController>(
    const TTSCtrlShuntRec &, const std::string &shunt, const TerminalBases &bases)>;

// Installs the factory (an empty one: controlled shunts hold their load-flow admittance).
void SetShuntControllerFactory(ShuntControllerFactory factory);
const ShuntControllerFactory &ShuntControllers();

} // namespace orvane
