#pragma once
// The quantities a transient run plots, by element kind and quantity code: the code is the
// quantity's place in its kind's list, named by the catalogue message at the list's base plus
// the code (5/8027/500 for the busbars' first). Codes this engine does not compute have no
// quantity, and a plot of one is refused.

#include <iterator>
#include <optional>
#include <span>

namespace orvane {

enum class Quantity {
    BusbarVoltagePu,
    BusbarVoltageKv,
    BusbarAngleDeg,
    BusbarFrequencyHz,
    MachineAngleDeg,         // rotor angle in the frame at nominal frequency
    MachineRelativeAngleDeg, // less the reference machine's
    MachineSpeedPu,
    MachinePPu,              // terminal output on the machine's rating
    MachineQPu,
    MachineMechanicalPu,
    MachineFieldVoltagePu,
    MachineAirGapPowerPu,
    MachineTerminalPu,
    MachineTerminalKv,
    MachineTerminalAngleDeg,
    MachineEmfPu,            // the EMF behind the model's reactance
    MachineCurrentPu,
    // The output of a block of the machine's AVR (plot codes 1001 on) or governor (2001 on).
    MachineControllerBlock,
    // At an element's end (a branch's, a winding's busbar end, a shunt's), into the element.
    EndCurrentKa,
    EndCurrentAngleDeg,
    EndPMw,
    EndQMvar,
    EndSMva,
    EndPowerFactorAngleDeg,  // the voltage's angle less the current's
    EndVoltagePu,
    EndVoltageKv,
    EndVoltageAngleDeg,
    ShuntControllerOutputPu,
    ShuntControllerBlock, // a block of a controlled shunt's controller (plot codes 4001 on)
    // Induction machines, torques on the machine's rating, powers and current drawn.
    InductionSpeedPu,
    InductionElectricalTorquePu,
    InductionMechanicalTorquePu,
    InductionAcceleratingTorquePu,
    InductionCurrentPu,
    InductionTerminalPu,
    InductionTerminalKv,
    InductionTerminalAngleDeg,
    InductionPMw,
    InductionQMvar,
    InductionPowerFactorAngleDeg,
    InductionCurrentKa,
    InductionCurrentAngleDeg,
    // Wind turbine generators, powers generated.
    WtgSpeedPu,
    WtgElectricalTorquePu,
    WtgMechanicalTorquePu,
    WtgPMw,
    WtgQMvar,
    // The output of a block of its model: a doubly fed generator's (plot codes 3001 on) or a
    // turbine's (6001 on).
    WtgControllerBlock,
    // At the run's first fault still applied (0 without one): the sequence voltages, the
    // faulted phase's voltage, the fault level (MVA, on the nominal voltage, of the largest
    // phase current), the phase, neutral and earth currents, and the largest phase current.
    FaultPositiveVoltagePu,
    FaultNegativeVoltagePu,
    FaultZeroVoltagePu,
    FaultPhaseVoltagePu,
    FaultLevelMva,
    FaultPhaseAKa,
    FaultPhaseBKa,
    FaultPhaseCKa,
    FaultNeutralKa,
    FaultEarthKa,
    FaultTotalKa,
    FaultPeakKa,
    FaultDcAKa,
    FaultDcBKa,
    FaultDcCKa,
    // The symmetrical current's parts in its largest phase: what the machines' subtransient EMFs
    // give beyond their transient ones, the transient beyond the field's, the field's (the
    // steady state); and the shares of the synchronous machines, the induction machines and the
    // network (grid infeeds and the sources held at their load-flow output).
    FaultSubtransientKa,
    FaultTransientKa,
    FaultSteadyStateKa,
    FaultSynchronousShareKa,
    FaultInductionShareKa,
    FaultNetworkShareKa,
    // A place in a list this engine does not compute.
    NotComputed,
};

// The element a plot reads.
enum class PlotElement { Busbar, SyncMachine, Branch, Winding, Induction, Shunt, Wtg, Fault };

struct PlotQuantity {
    PlotElement element;
    Quantity quantity;
    int end = 1; // a branch's: 1 its first (sending) end, 2 its second (receiving) end
};

struct QuantityGroup {
    int messageBase; // catalogue 5/8027
    PlotElement element;
    std::span<const PlotQuantity> list;
};

namespace quantities {

using enum Quantity;
constexpr PlotElement B = PlotElement::Branch;

inline constexpr PlotQuantity Busbar[] = {{PlotElement::Busbar, BusbarVoltagePu},
                                          {PlotElement::Busbar, BusbarVoltageKv},
                                          {PlotElement::Busbar, BusbarAngleDeg},
                                          {PlotElement::Busbar, BusbarFrequencyHz}};
inline constexpr PlotQuantity Branch[] = {
    {B, EndCurrentKa, 1}, {B, EndCurrentAngleDeg, 1}, {B, EndPMw, 1}, {B, EndQMvar, 1}, {B, EndSMva, 1},
    {B, EndPowerFactorAngleDeg, 1}, {B, EndCurrentKa, 2}, {B, EndCurrentAngleDeg, 2}, {B, EndPMw, 2},
    {B, EndQMvar, 2}, {B, EndSMva, 2}, {B, EndPowerFactorAngleDeg, 2}};
inline constexpr PlotQuantity Winding[] = {{PlotElement::Winding, EndCurrentKa},    {PlotElement::Winding, EndCurrentAngleDeg},
                                           {PlotElement::Winding, EndPMw},          {PlotElement::Winding, EndQMvar},
                                           {PlotElement::Winding, EndSMva},         {PlotElement::Winding, EndPowerFactorAngleDeg}};
inline constexpr PlotQuantity Induction[] = {
    {PlotElement::Induction, InductionSpeedPu},           {PlotElement::Induction, InductionElectricalTorquePu},
    {PlotElement::Induction, InductionMechanicalTorquePu}, {PlotElement::Induction, InductionAcceleratingTorquePu},
    {PlotElement::Induction, InductionCurrentPu},         {PlotElement::Induction, InductionTerminalPu},
    {PlotElement::Induction, InductionTerminalKv},        {PlotElement::Induction, InductionTerminalAngleDeg},
    {PlotElement::Induction, InductionPMw},               {PlotElement::Induction, InductionQMvar},
    {PlotElement::Induction, InductionPowerFactorAngleDeg}, {PlotElement::Induction, InductionCurrentKa},
    {PlotElement::Induction, InductionCurrentAngleDeg}};
inline constexpr PlotQuantity SyncMachine[] = {
    {PlotElement::SyncMachine, MachineAngleDeg},       {PlotElement::SyncMachine, MachineRelativeAngleDeg},
    {PlotElement::SyncMachine, MachineSpeedPu},        {PlotElement::SyncMachine, MachinePPu},
    {PlotElement::SyncMachine, MachineQPu},            {PlotElement::SyncMachine, MachineMechanicalPu},
    {PlotElement::SyncMachine, MachineFieldVoltagePu}, {PlotElement::SyncMachine, MachineAirGapPowerPu},
    {PlotElement::SyncMachine, MachineTerminalPu},     {PlotElement::SyncMachine, MachineTerminalKv},
    {PlotElement::SyncMachine, MachineTerminalAngleDeg}, {PlotElement::SyncMachine, MachineEmfPu},
    {PlotElement::SyncMachine, MachineCurrentPu}};
inline constexpr PlotQuantity Shunt[] = {
    {PlotElement::Shunt, EndCurrentKa},  {PlotElement::Shunt, EndCurrentAngleDeg},     {PlotElement::Shunt, EndPMw},
    {PlotElement::Shunt, EndQMvar},      {PlotElement::Shunt, EndSMva},                {PlotElement::Shunt, ShuntControllerOutputPu},
    {PlotElement::Shunt, EndVoltagePu},  {PlotElement::Shunt, EndVoltageKv},           {PlotElement::Shunt, EndVoltageAngleDeg}};
inline constexpr PlotQuantity Wtg[] = {{PlotElement::Wtg, WtgSpeedPu}, {PlotElement::Wtg, WtgElectricalTorquePu},
                                       {PlotElement::Wtg, WtgMechanicalTorquePu}, {PlotElement::Wtg, WtgPMw},
                                       {PlotElement::Wtg, WtgQMvar}};
constexpr PlotElement F = PlotElement::Fault;
// The asymmetrical fault's.
inline constexpr PlotQuantity AsymmetricalFault[] = {
    {F, FaultPositiveVoltagePu}, {F, FaultNegativeVoltagePu}, {F, FaultZeroVoltagePu}, {F, FaultPhaseVoltagePu},
    {F, FaultLevelMva},          {F, FaultPhaseAKa},          {F, FaultPhaseBKa},      {F, FaultPhaseCKa},
    {F, FaultNeutralKa},         {F, FaultEarthKa},           {F, FaultPeakKa},        {F, FaultDcAKa},
    {F, FaultDcBKa},             {F, FaultDcCKa}};
// The symmetrical fault's: its total, its decrement's parts and the machines' and the network's
// shares.
inline constexpr PlotQuantity SymmetricalFault[] = {{F, FaultTotalKa},          {F, FaultSubtransientKa},
                                                    {F, FaultTransientKa},      {F, FaultSteadyStateKa},
                                                    {F, FaultSynchronousShareKa}, {F, FaultInductionShareKa},
                                                    {F, FaultNetworkShareKa}};
static_assert(std::size(AsymmetricalFault) == 14 && std::size(SymmetricalFault) == 7);
static_assert(std::size(Busbar) == 4 && std::size(Branch) == 12 && std::size(Winding) == 6 &&
              std::size(Induction) == 13 && std::size(SyncMachine) == 13 && std::size(Shunt) == 9 &&
              std::size(Wtg) == 5);

} // namespace quantities

// The list of an element kind by its type code: busbars 1, lines 2, cables 3 and series
// elements 14, transformers 4 and their windings 41-44, induction machines 7, synchronous
// machines 8, shunts 9, wind turbine generators 15; the fault's asymmetrical (100) and
// symmetrical (101) currents.
inline std::optional<QuantityGroup> QuantityGroupOf(int typeCode)
{
    switch (typeCode) {
    case 1: return QuantityGroup{500, PlotElement::Busbar, quantities::Busbar};
    case 2: case 3: case 14: return QuantityGroup{504, PlotElement::Branch, quantities::Branch};
    case 4: case 41: case 42: case 43: case 44: return QuantityGroup{516, PlotElement::Winding, quantities::Winding};
    case 7: return QuantityGroup{522, PlotElement::Induction, quantities::Induction};
    case 8: return QuantityGroup{535, PlotElement::SyncMachine, quantities::SyncMachine};
    case 9: return QuantityGroup{569, PlotElement::Shunt, quantities::Shunt};
    case 15: return QuantityGroup{715, PlotElement::Wtg, quantities::Wtg};
    case 100: return QuantityGroup{548, PlotElement::Fault, quantities::AsymmetricalFault};
    case 101: return QuantityGroup{562, PlotElement::Fault, quantities::SymmetricalFault};
    default: return std::nullopt;
    }
}

// A synchronous machine's controller block plot: the model (0 its AVR, 1 its governor) and the
// block's ordinal in it, from the plot's quantity code (1000 x (model + 1) + ordinal).
inline constexpr int ControllerBlockCodes = 1000;
inline int ControllerBlockModel(int code) { return code / ControllerBlockCodes - 1; }
inline int ControllerBlockOrdinal(int code) { return code % ControllerBlockCodes; }
// A controlled shunt's controller block plot: 4000 + the block's ordinal.
inline constexpr int ShuntControllerBlockCodes = 4000;

inline std::optional<PlotQuantity> QuantityOf(int typeCode, int code)
{
    if (typeCode == 8 && code > ControllerBlockCodes && code < 3 * ControllerBlockCodes &&
        ControllerBlockOrdinal(code) > 0)
        return PlotQuantity{PlotElement::SyncMachine, Quantity::MachineControllerBlock};
    if (typeCode == 9 && code > ShuntControllerBlockCodes && code < ShuntControllerBlockCodes + ControllerBlockCodes)
        return PlotQuantity{PlotElement::Shunt, Quantity::ShuntControllerBlock};
    if (typeCode == 15 && (ControllerBlockModel(code) == 2 || ControllerBlockModel(code) == 5) &&
        ControllerBlockOrdinal(code) > 0)
        return PlotQuantity{PlotElement::Wtg, Quantity::WtgControllerBlock};
    const std::optional<QuantityGroup> group = QuantityGroupOf(typeCode);
    if (!group || code < 0 || code >= static_cast<int>(group->list.size()) ||
        group->list[code].quantity == Quantity::NotComputed)
        return std::nullopt;
    return group->list[code];
}

} // namespace orvane
