#pragma once
// A synchronous machine's controllers (its AVR and its governor) as a transient run sees them:
// they read the machine's quantities and drive its field voltage and mechanical power, evaluated
// inside each step's Newton iterations. The run knows them through this interface alone; the
// library that evaluates the block models installs the factory that makes them.

#include "engines/orvane/OrvaneRecords.h"
#include "engines/orvane/Quantities.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class ControllerArena;

// A machine's quantities at the present iterate, per unit on its rating; angles (rad) in the
// system's frame.
struct MachineSignals {
    double terminal = 0.0; // terminal voltage magnitude
    double terminalAngle = 0.0;
    double current = 0.0; // terminal current magnitude, out of the machine
    double currentAngle = 0.0;
    double speed = 1.0;
    double rotorAngle = 0.0;
    double p = 0.0, q = 0.0; // terminal output
    double efd = 0.0, pm = 0.0;
    double busFrequency = 1.0; // its busbar's, pu of the nominal frequency
    // A wind turbine's converter: the real and reactive power it gives at 1 pu (pu on its rating).
    double realMultiplier = 0.0, reactiveMultiplier = 0.0;
};

// The network's quantities at the present iterate as the run's plots read them: what a
// controller's sensed busbar, branch or machine gives.
class NetworkQuantities {
public:
    virtual ~NetworkQuantities() = default;
    // The place of an element's quantity, the element named as a plot names it (type code,
    // sequence number); -1 when the network has no such element.
    virtual int find(int typeCode, int seqNo, const PlotQuantity &q) = 0;
    virtual double value(int place) const = 0;
    virtual double baseMva() const = 0;
    virtual double nominalHz() const = 0;
    // Where the run keeps its controllers' step forms side by side; null: each keeps its own.
    virtual ControllerArena *arena() { return nullptr; }
};

class MachineController {
public:
    virtual ~MachineController() = default;
    // Settles the blocks on the machine's initial state; the outputs start at its efd and pm.
    // The sensed elements' quantities are read from the network, which outlives the run's
    // steps.
    virtual void initialise(const MachineSignals &s, NetworkQuantities &network) = 0;
    virtual void beginStep(double t, double h, double maxStep) = 0;
    // Whether a step's signals must carry the angles, the current's magnitude and the busbar's
    // frequency (else only the magnitudes, speed and powers are set). The run asks both once,
    // after the initialisation: the answers hold for the whole run.
    virtual bool readsAngles() const { return true; }
    // Whether they must carry the machine's current and its powers, which take a full
    // evaluation of the machine (else those stay 0).
    virtual bool readsCurrent() const { return true; }
    // One evaluation at the step's end time from the present iterate: sets the quantities the
    // controllers drive and returns the largest change of a block's output.
    virtual double iterate(const MachineSignals &s, double time, double &efd, double &pm) = 0;
    // The quantities the controllers drive as they predict them for the end of the step begun
    // (their outputs extrapolated when the last step was accepted), without an evaluation;
    // false when they cannot, and the run evaluates them at its predicted point instead.
    virtual bool predict(double &efd, double &pm) const { (void)efd, (void)pm; return false; }
    // A wind turbine's converter multipliers as its controller last set them (outputs 5 and 6);
    // left as they are by controllers that drive none.
    virtual void converter(double &real, double &reactive) const { (void)real, (void)reactive; }
    virtual void accept(double h, double hNext, double t) = 0;
    virtual void reject(double t) = 0;
    // The machine's controller events (its kinds 4 to 14): whether the controllers take the
    // kind at all (checked when the events are loaded), and the event's action at its time:
    // 4 AVR off and 6 manual control hold the field voltage where it is, 5 AVR on takes it up
    // again from the machine's present state; 7 sets the AVR's variable set points to the value
    // (pu); 11 governor off holds the mechanical power, 12 takes it up again; 13 sets the
    // governor's variable set points to the value (pu), 14 to the value in MW on the machine's
    // rating. The AVR's control modes (8 power factor, 9 reactive power, 10 voltage) are not
    // taken.
    virtual bool takesEvent(int kind) const = 0;
    virtual void event(int kind, double value, const MachineSignals &s) = 0;
    // The output of a block at the time reached: model 0 the AVR, 1 the governor, the block by
    // its ordinal; nullopt when the machine has no such block.
    virtual std::optional<double> blockOutput(int model, int ordinal) const = 0;
    // Each model's block results file: its name (the model's key, the machine's sequence
    // number, ".UFL") and its bytes.
    virtual std::vector<std::pair<std::string, std::string>> resultFiles(int seqNo) const = 0;
};

// Makes the controllers of a machine record (null when it has none), reading its models while
// the record is alive; throws EngineCodedError naming the machine, model and block. The rating
// (MVA) turns a set point in MW into per unit.
using MachineControllerFactory = std::function<std::unique_ptr<MachineController>(
    const TTSSyncMachineRec &, const std::string &machine, double ratingMva)>;

// Installs the factory (an empty one: machines hold their field voltage and mechanical power).
void SetMachineControllerFactory(MachineControllerFactory factory);
const MachineControllerFactory &MachineControllers();

// Makes a wind turbine generator's controller from its record (null when it has no model): a
// turbine model driving its induction machine's mechanical power when it has one (inductionMachine),
// else a doubly fed generator's model driving its converter. The rating (MVA) turns per unit
// into MW.
using WtgControllerFactory = std::function<std::unique_ptr<MachineController>(
    const TTSWtgRec &, const std::string &turbine, double ratingMva, bool inductionMachine)>;
void SetWtgControllerFactory(WtgControllerFactory factory);
const WtgControllerFactory &WtgControllers();

} // namespace orvane
