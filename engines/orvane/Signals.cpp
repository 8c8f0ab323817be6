#include "engines/orvane/Signals.h"

#include <iterator>

namespace orvane {

// The table's names stay apart from the engine's other files, built with this one.
namespace signaltable {

using enum SignalSource;
using Mq = MachineQuantity;
constexpr SignalCategory In = SignalCategory::Input, Out = SignalCategory::Output, Tg = SignalCategory::Target,
                         Ci = SignalCategory::ControlInput;
constexpr const char *Rating = "machine rating";
constexpr const char *Nominal = "busbar nominal voltage";
constexpr const char *Hz = "nominal frequency";
constexpr const char *System = "system base MVA";
constexpr const char *ShuntRating = "shunt rating";
constexpr const char *ElementRating = "element rating";

constexpr SignalMeaning Table[] = {
    {51, In, Machine, "direct-axis current", "pu", Rating},
    {52, In, Machine, "quadrature-axis current", "pu", Rating},
    {53, In, Machine, "terminal voltage magnitude", "pu", Nominal, Mq::Terminal},
    {54, In, Machine, "terminal current magnitude", "pu", Rating, Mq::Current},
    {55, In, Machine, "terminal real power", "pu", Rating, Mq::P},
    {56, In, Machine, "terminal reactive power", "pu", Rating, Mq::Q},
    {82, In, Machine, "terminal frequency", "pu", Hz, Mq::BusFrequency},
    {57, In, Machine, "speed", "pu", Hz, Mq::Speed},
    {58, In, Machine, "rotor angle", "rad", "", Mq::RotorAngle},
    {108, In, Machine, "rotor angle", "deg", "", Mq::RotorAngle, true},
    {59, In, Machine, "shaft power", "pu", Rating, Mq::Mechanical},
    {60, In, Machine, "field current", "pu", Rating},
    {61, In, Machine, "field voltage", "pu", Rating, Mq::FieldVoltage},
    {62, In, MachineBusbar, "busbar voltage magnitude", "pu", Nominal, Mq::Terminal},
    {63, In, MachineBusbar, "busbar frequency", "pu", Hz, Mq::BusFrequency},
    {64, In, Machine, "AVR control busbar voltage", "pu", Nominal},
    {65, In, Machine, "terminal voltage angle", "rad", "", Mq::TerminalAngle},
    {109, In, Machine, "terminal voltage angle", "deg", "", Mq::TerminalAngle, true},
    {66, In, Machine, "terminal current angle", "rad", "", Mq::CurrentAngle},
    {110, In, Machine, "terminal current angle", "deg", "", Mq::CurrentAngle, true},
    {67, In, Wind, "machine shaft speed", "pu", Hz},
    {68, In, Wind, "wind speed", "m/s", ""},
    {69, In, SensedBusbar, "voltage magnitude", "pu", Nominal},
    {94, In, SensedBusbar, "voltage angle", "rad", ""},
    {95, In, SensedBusbar, "voltage angle", "deg", ""},
    {70, In, SensedBusbar, "real voltage", "pu", Nominal},
    {71, In, SensedBusbar, "reactive voltage", "pu", Nominal},
    {77, In, SensedBusbar, "frequency", "pu", Hz},
    {72, In, SensedBranch, "real power", "MW", ""},
    {91, In, SensedBranch, "real power", "pu", System},
    {73, In, SensedBranch, "reactive power", "MVAr", ""},
    {92, In, SensedBranch, "reactive power", "pu", System},
    {74, In, SensedBranch, "current magnitude", "kA", ""},
    {93, In, SensedBranch, "current magnitude", "pu", System},
    {75, In, SensedBranch, "current angle", "rad", ""},
    {111, In, SensedBranch, "current angle", "deg", ""},
    {76, In, SensedBranch, "power factor", "", ""},
    {79, In, Terminal, "terminal voltage magnitude", "pu", Nominal},
    {80, In, Terminal, "terminal real voltage", "pu", Nominal},
    {81, In, Terminal, "terminal reactive voltage", "pu", Nominal},
    {78, In, Terminal, "terminal frequency", "pu", Hz},
    {83, In, Terminal, "terminal real power", "MW", ""},
    {88, In, Terminal, "terminal real power", "pu", ElementRating},
    {84, In, Terminal, "terminal reactive power", "MVAr", ""},
    {89, In, Terminal, "terminal reactive power", "pu", ElementRating},
    {85, In, Terminal, "terminal current magnitude", "kA", ""},
    {90, In, Terminal, "terminal current magnitude", "pu", ElementRating},
    {86, In, Terminal, "terminal current angle", "rad", ""},
    {112, In, Terminal, "terminal current angle", "deg", ""},
    {87, In, Terminal, "terminal power factor", "", ""},
    {96, In, SyncSwitch, "machine side voltage magnitude", "pu", Nominal},
    {97, In, SyncSwitch, "machine side voltage angle", "rad", ""},
    {98, In, SyncSwitch, "machine side voltage angle", "deg", ""},
    {99, In, SyncSwitch, "machine side frequency", "pu", Hz},
    {100, In, SyncSwitch, "system side voltage magnitude", "pu", Nominal},
    {101, In, SyncSwitch, "system side voltage angle", "rad", ""},
    {102, In, SyncSwitch, "system side voltage angle", "deg", ""},
    {103, In, SyncSwitch, "system side frequency", "pu", Hz},
    {104, In, SyncSwitch, "switch state", "", ""},
    {105, In, Unused, "switch current magnitude", "pu", ""},
    {106, In, Unused, "switch current angle", "rad", ""},
    {107, In, Unused, "switch current angle", "deg", ""},
    {113, In, SensedMachine, "speed", "pu", Hz},
    {114, In, SensedMachine, "terminal current magnitude", "kA", ""},
    {115, In, SensedMachine, "terminal current magnitude", "pu", Rating},
    {117, In, SensedMachine, "terminal current angle", "deg", ""},
    {116, In, SensedMachine, "terminal current angle", "rad", ""},
    {118, In, SensedMachine, "terminal real power", "MW", ""},
    {119, In, SensedMachine, "terminal real power", "pu", Rating},
    {120, In, SensedMachine, "terminal reactive power", "MVAr", ""},
    {121, In, SensedMachine, "terminal reactive power", "pu", Rating},
    {122, In, SensedMachine, "terminal voltage magnitude", "kV", ""},
    {123, In, SensedMachine, "terminal voltage magnitude", "pu", Nominal},
    {125, In, SensedMachine, "terminal voltage angle", "deg", ""},
    {124, In, SensedMachine, "terminal voltage angle", "rad", ""},
    {1, Out, Element, "mechanical power", "pu", Rating, Mq::Mechanical},
    {2, Out, Element, "field voltage", "pu", Rating, Mq::FieldVoltage},
    {3, Out, Unused, "DFIG real power", "pu", ElementRating},
    {4, Out, Unused, "DFIG reactive power", "pu", ElementRating},
    {5, Out, Element, "shunt conductance multiplier", "", ShuntRating},
    {6, Out, Element, "shunt susceptance multiplier", "", ShuntRating},
    {7, Out, Element, "mechanical load torque", "pu", Rating},
    {8, Out, Unused, "rectifier voltage ratio", "", ""},
    {9, Out, Element, "controller real error", "pu", ShuntRating},
    {10, Out, Element, "controller reactive error", "pu", ShuntRating},
    {1, Tg, Target, "target inductance", "pu", ShuntRating},
    {2, Tg, Target, "target capacitance", "pu", ShuntRating},
    {3, Tg, Target, "target voltage", "pu", Nominal},
    {4, Tg, Target, "target power factor", "", ""},
    {5, Tg, Target, "target reactive power", "MVAr", ""},
    {6, Tg, Target, "target real power", "MW", ""},
    {7, Tg, Target, "target real current", "pu", ShuntRating},
    {8, Tg, Target, "target reactive current", "pu", ShuntRating},
    {9, Tg, Unused, "controller gain", "", ""},
    {10, Ci, ControlInput, "real control input", "pu", ShuntRating},
    {11, Ci, ControlInput, "reactive control input", "pu", ShuntRating},
};
static_assert(std::size(Table) == 96);

} // namespace signaltable

std::span<const SignalMeaning> SignalDictionary() { return signaltable::Table; }

const SignalMeaning *FindSignal(SignalCategory category, int number)
{
    for (const SignalMeaning &s : signaltable::Table)
        if (s.category == category && s.number == number)
            return &s;
    return nullptr;
}

std::optional<SensedReading> SensedSignalReading(int number, int typeCode)
{
    using enum Quantity;
    using C = SignalConversion;
    const std::optional<QuantityGroup> group = QuantityGroupOf(typeCode);
    if (!group)
        return std::nullopt;
    auto given = [](SensedReading r) -> std::optional<SensedReading> {
        if (r.first == NotComputed)
            return std::nullopt;
        return r;
    };
    switch (group->element) {
    case PlotElement::Busbar:
        switch (number) {
        case 69: return SensedReading{BusbarVoltagePu};
        case 94: return SensedReading{BusbarAngleDeg, NotComputed, C::DegreesToRadians};
        case 95: return SensedReading{BusbarAngleDeg};
        case 70: return SensedReading{BusbarVoltagePu, BusbarAngleDeg, C::RealPart};
        case 71: return SensedReading{BusbarVoltagePu, BusbarAngleDeg, C::ImaginaryPart};
        case 77: return SensedReading{BusbarFrequencyHz, NotComputed, C::HertzToPu};
        default: return std::nullopt;
        }
    case PlotElement::Branch: case PlotElement::Winding:
        switch (number) {
        case 72: return SensedReading{EndPMw};
        case 91: return SensedReading{EndPMw, NotComputed, C::OverBaseMva};
        case 73: return SensedReading{EndQMvar};
        case 92: return SensedReading{EndQMvar, NotComputed, C::OverBaseMva};
        case 74: return SensedReading{EndCurrentKa};
        case 93: return SensedReading{EndCurrentKa, EndVoltageKv, C::CurrentPu};
        case 75: return SensedReading{EndCurrentAngleDeg, NotComputed, C::DegreesToRadians};
        case 111: return SensedReading{EndCurrentAngleDeg};
        case 76: return SensedReading{EndPowerFactorAngleDeg, NotComputed, C::CosineOfDegrees};
        default: return std::nullopt;
        }
    case PlotElement::SyncMachine: case PlotElement::Induction: {
        // Each signal by a synchronous machine's and an induction machine's quantity.
        const bool sync = group->element == PlotElement::SyncMachine;
        auto pick = [&](Quantity s, Quantity i, C c = C::AsIs) { return given({sync ? s : i, NotComputed, c}); };
        switch (number) {
        case 113: return pick(MachineSpeedPu, InductionSpeedPu);
        case 114: return pick(NotComputed, InductionCurrentKa);
        case 115: return pick(MachineCurrentPu, InductionCurrentPu);
        case 116: return pick(NotComputed, InductionCurrentAngleDeg, C::DegreesToRadians);
        case 117: return pick(NotComputed, InductionCurrentAngleDeg);
        case 118: return pick(NotComputed, InductionPMw);
        case 119: return pick(MachinePPu, NotComputed);
        case 120: return pick(NotComputed, InductionQMvar);
        case 121: return pick(MachineQPu, NotComputed);
        case 122: return pick(MachineTerminalKv, InductionTerminalKv);
        case 123: return pick(MachineTerminalPu, InductionTerminalPu);
        case 124: return pick(MachineTerminalAngleDeg, InductionTerminalAngleDeg, C::DegreesToRadians);
        case 125: return pick(MachineTerminalAngleDeg, InductionTerminalAngleDeg);
        default: return std::nullopt;
        }
    }
    default:
        return std::nullopt;
    }
}

} // namespace orvane
