#pragma once
// The signals a controller model exchanges with a transient run, by their category and number
// in the block models' signal table: what each one is, in what unit and on what base, where the
// run takes it from (the model's own machine, its busbar, the busbar, branch or machine its
// record names as sensed, ...) and, for a sensed element, which of the element's plotted
// quantities gives it.

#include "engines/orvane/Quantities.h"

#include <cstdint>
#include <span>

namespace orvane {

enum class SignalCategory : uint8_t { Input = 0, Output = 1, Target = 2, ControlInput = 3 };

// Where a run takes an input signal from or sends an output to.
enum class SignalSource : uint8_t {
    Machine,       // the model's own synchronous machine
    MachineBusbar, // the busbar that machine is attached to
    SensedBusbar,  // the elements the model's record names as sensed
    SensedBranch,
    SensedMachine,
    Terminal,   // a controlled shunt's or a wind turbine's own terminal
    Wind,       // a wind turbine's wind and shaft
    SyncSwitch, // the synchronising switch of the machine
    Element,    // an output: a quantity of the element the model drives
    Target,     // a controlled shunt's target, a control input: values of the element's record
    ControlInput,
    Unused, // offered to no model
};

// The own machine's quantities a run gives, per unit on its rating, angles in the system frame.
enum class MachineQuantity : uint8_t {
    None,
    Terminal,
    TerminalAngle, // rad
    Current,
    CurrentAngle, // rad
    P,
    Q,
    Speed,
    RotorAngle, // rad
    Mechanical,
    FieldVoltage,
    BusFrequency, // pu of the nominal frequency
};

// A sensed element's plotted quantity turned into the signal.
enum class SignalConversion : uint8_t {
    AsIs,
    DegreesToRadians,
    HertzToPu,       // over the nominal frequency
    OverBaseMva,     // MW or Mvar into per unit on the system base
    RealPart,        // magnitude x cos(angle in degrees, the second quantity)
    ImaginaryPart,   // magnitude x sin(angle)
    CosineOfDegrees, // a power factor from its angle
    CurrentPu,       // kA into per unit on the system base at the element's voltage (kV, the second)
};

struct SignalMeaning {
    int number;
    SignalCategory category;
    SignalSource source;
    const char *quantity;
    const char *unit; // "pu", "kV", "kA", "MW", "MVAr", "rad", "deg", "" (a ratio or a state)
    const char *base; // what a per-unit value is on; "" where none
    MachineQuantity machine = MachineQuantity::None; // the own machine's or its busbar's
    bool degrees = false;                            // the own machine's angle, in degrees
};

// The 96 entries in the signal table's order.
std::span<const SignalMeaning> SignalDictionary();
// The entry of that category and number; null when the table has none.
const SignalMeaning *FindSignal(SignalCategory category, int number);

// How a sensed element gives an input signal: its plotted quantities (the element taken from the
// element's type code) and the conversion.
struct SensedReading {
    Quantity first = Quantity::NotComputed;
    Quantity second = Quantity::NotComputed; // for a conversion that needs two
    SignalConversion conversion = SignalConversion::AsIs;
};
// The reading of a sensed busbar's, branch's (at its first end) or machine's signal from the
// element of that type code; nullopt when the run does not compute it for that element.
std::optional<SensedReading> SensedSignalReading(int number, int typeCode);

} // namespace orvane
