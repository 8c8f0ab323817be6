#include "engines/orvane/TransientRun.h"

#include "engines/common/RecordText.h"
#include "engines/common/UnitDictionary.h"
#include "engines/numerics/Admittance.h"
#include "engines/numerics/FaultNetwork.h"
#include "engines/numerics/RunFolder.h"
#include "engines/numerics/SparseLu.h"
#include "engines/numerics/TdfBlock.h"
#include "engines/orvane/ControllerArena.h"
#include "engines/orvane/LinearisedNetwork.h"
#include "engines/orvane/MachineControllers.h"
#include "engines/orvane/Machines.h"
#include "engines/orvane/Quantities.h"
#include "engines/orvane/ShuntControllers.h"

#include <algorithm>
#include <array>
#include <limits>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

namespace orvane {

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;
// The admittance of a bolted fault, per unit: far above any branch's, so the busbar's voltage
// falls to a millionth.
constexpr double kBoltedAdmittance = 1e8;
// Every node's own small admittance to earth: a node that every switch has cut off stays
// solvable (at 0 V) and nothing else notices it.
constexpr double kNodeLeakage = 1e-9;
constexpr double kTimeEpsilon = 1e-9;
// A value a result slot does not hold.
constexpr float kNoValue = -53174468.0f;
// Marks count result values from a byte offset of a record as holding no value.
template <typename Record>
void markNoValues(Record &record, size_t offset, int count)
{
    for (int k = 0; k < count; ++k)
        std::memcpy(reinterpret_cast<uint8_t *>(&record) + offset + 4 * k, &kNoValue, 4);
}

// The next entry of a list a result entry hands out, from its cursor; -1 (the cursor back at
// the start) when all have been handed out.
template <typename List, typename Wanted>
int nextOf(const List &list, size_t &cursor, Wanted wanted)
{
    while (cursor < list.size() && !wanted(list[cursor]))
        ++cursor;
    if (cursor >= list.size()) {
        cursor = 0;
        return -1;
    }
    return static_cast<int>(cursor++);
}

// Puts a run of result values into a record from a byte offset.
template <typename Record, size_t N>
void putReals(Record &record, size_t offset, const float (&values)[N])
{
    static_assert(sizeof(float) == 4);
    std::memcpy(reinterpret_cast<uint8_t *>(&record) + offset, values, 4 * N);
}

// A busbar's voltage outside this band is flagged in its result.
constexpr double kVoltageLow = 0.9, kVoltageHigh = 1.1;

// Event kinds and the places of their fields in the stored event.
constexpr int kKindFault = 0, kKindClear = 1, kKindFaultAtStart = 2;
constexpr int kSwitchClose = 0, kSwitchOpen = 1;
constexpr int kThreePhase = 4;
constexpr int kKindStart = 2, kDirectOnLine = 1, kAutoTransformer = 2, kKorndorfer = 3, kStarDelta = 4,
              kPrimaryResistance = 5, kRotorResistance = 6;
// A synchronous machine's events beyond faults: synchronising, and its controllers' (AVR off,
// governor off, the governor's power set point in MW).
constexpr int kKindTorqueVariation = 3, kKindTorqueStop = 4, kKindTorqueRestart = 5;
constexpr int kKindSynchronise = 3, kKindAvrOff = 4, kKindGovernorOff = 11, kKindPowerSetPoint = 14;
// A wind turbine generator's: its wind's function of time started, stopped and restarted.
constexpr int kKindWindStart = 2, kKindWindRestart = 4;
// How a starter's stage ends: at a time, a speed (percent) or a current (pu on the machine's
// rating).
constexpr int kByTime = 1, kBySpeed = 2, kByCurrent = 3;
// A shunt whose output a controller sets.
constexpr int kControlledShunt = 22;

int32_t eventInt(const TTSEventRec &e, int offset)
{
    int32_t v;
    std::memcpy(&v, e.Stored + offset, 4);
    return v;
}

float eventReal(const TTSEventRec &e, int offset)
{
    float v;
    std::memcpy(&v, e.Stored + offset, 4);
    return v;
}

std::vector<std::pair<double, double>> curvePoints(const TLfCurveBlock *curve)
{
    std::vector<std::pair<double, double>> points;
    if (curve)
        for (int k = 0; k < std::min(curve->Count, LfCurvePoints); ++k)
            points.emplace_back(curve->X[k], curve->Y[k]);
    return points;
}

// A machine's mechanical load from its record, and the inertia it adds (s); throws naming the
// machine when its kind has no torque characteristic.
MechanicalLoad mechanicalLoadOf(const TTSMechLoadRec &l, const std::string &machine, double &inertia)
{
    MechanicalLoad load;
    load.kind = l.Kind;
    for (int k = 0; k < 5; ++k)
        load.points[k] = l.Coefficients[k];
    load.curve = curvePoints(l.Curve);
    inertia = l.RealVal6;
    if (l.Kind < 0 || l.Kind > 4 || (l.Kind == 4 && load.curve.empty()))
        throw EngineError(kErrorMachineData, machine + ": mechanical load kind " + std::to_string(l.Kind) +
                                                 " has no torque characteristic");
    return load;
}

bool isBranchType(int typeCode) { return typeCode == 2 || typeCode == 3 || typeCode == 14 || (typeCode >= 41 && typeCode <= 44); }

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

struct Timer {
    double &into;
    std::chrono::steady_clock::time_point from = std::chrono::steady_clock::now();
    ~Timer() { into += seconds(from); }
};

// A branch of the network, or one part of a branch split at a fault along it; a part keeps
// only the ends of the branch it holds.
struct NetBranch {
    vostrel::TdfBranch b;
    int element = -1; // its place among the block's branches
    bool fromEnd = true, toEnd = true; // which of the branch's ends this part holds
    bool closedFrom = true, closedTo = true;
    vostrel::BranchAdmittance y; // as it stands in the network, its open ends eliminated
};

struct Load {
    int typeCode = 9, seqno = 0, node = 0;
    Complex y;            // its constant impedance part, or the admittance standing for it all
    bool connected = true;
    Complex power, current; // drawn at 1 pu by its constant power and constant current parts
    Complex yControl;       // what a controlled shunt's controller has added to y
};

// Below this voltage (pu) a load's constant power and constant current parts draw as the
// admittance they have there: a load cannot draw its power from a collapsed voltage.
constexpr double kLoadVoltageFloor = 0.7;

// The current a load's constant power and constant current parts draw at a voltage.
Complex nonlinearLoadCurrent(const Load &l, Complex v)
{
    if (!l.connected || (l.power == Complex{} && l.current == Complex{}))
        return {};
    const double vm = std::abs(v);
    if (vm < kLoadVoltageFloor)
        return std::conj(l.power + l.current * kLoadVoltageFloor) / (kLoadVoltageFloor * kLoadVoltageFloor) * v;
    return std::conj((l.power + l.current * vm) / v);
}

Complex loadCurrent(const Load &l, Complex v)
{
    return l.connected ? (l.y + l.yControl) * v + nonlinearLoadCurrent(l, v) : Complex{};
}

struct Fault {
    int typeCode = 0, seqno = 0, node = 0;
    int type = 4;  // 1 phase to earth, 2 phase to phase, 3 two phases to earth, 4 three-phase
    Complex y;     // what the positive sequence sees of it
    bool bolted = false;
    // An unbalanced fault's negative- and zero-sequence Thevenin impedances, its phase and
    // earth impedances (per unit), and whether the zero sequence has a path.
    Complex z2, z0, zf, ze;
    bool zeroPath = false;
    // The instant it struck: the positive-sequence voltage there just before, and, once the
    // network has solved with it, the phase currents into it at that instant and the time
    // constant of their direct-current components (the network's X/R at the fault, seen as
    // the drop of the positive-sequence voltage over its current).
    double appliedAt = 0.0;
    Complex vBefore;
    bool inceptionKnown = false;
    std::array<Complex, 3> phaseAtInception{};
    double dcTimeConstant = 0.0; // s; 0 for none that decays (a network without resistance)
};

// The currents into a fault and the voltages at it, by sequence (per unit).
struct FaultSequences {
    Complex i[3], v[3]; // zero, positive, negative
};

struct Event {
    TTSEventRec record;
    std::vector<std::pair<double, double>> curve; // a torque variation's time-variant function
    double time = 0.0;
    bool applied = false;
};

// A variation of an induction machine's mechanical torque: its load's torque times 1 + v(tau),
// tau the time since it started or restarted: 1 sinusoidal, v = peak to peak / 200 x
// sin(2 pi tau / cycle); 2 step, v = increase / 100; 3 ramp, rising to peak to peak / 100 over
// the rise time, then held; 4 a time-variant function of (s, % of the torque), v = value / 100
// - 1, repeated (continuous) or held at its end (single shot).
struct TorqueVariation {
    int machine = -1;
    int type = 1;
    double peakToPeak = 0.0, cycle = 0.0, increase = 0.0, rise = 0.0;
    bool singleShot = false;
    std::vector<std::pair<double, double>> curve;
    double origin = 0.0;
    bool running = false;

    double factor(double time) const
    {
        if (!running)
            return 1.0;
        const double tau = std::max(0.0, time - origin);
        switch (type) {
        case 1: return 1.0 + peakToPeak / 200.0 * std::sin(2.0 * std::numbers::pi * tau / cycle);
        case 2: return 1.0 + increase / 100.0;
        case 3: return 1.0 + peakToPeak / 100.0 * (rise > 0.0 ? std::min(tau / rise, 1.0) : 1.0);
        default: {
            const double period = curve.back().first;
            const double at = !singleShot && period > 0.0 ? std::fmod(tau, period) : tau;
            return interpolateCurve(curve, at) / 100.0;
        }
        }
    }
};

// One stage of an induction machine's starter and what ends it: a time (s after the start, or
// after the stage began), a speed reached (percent) or a current fallen to (pu).
struct StartStage {
    StarterStage starter;
    int until = kByTime;
    double value = 0.0;
    bool fromStage = false;
    double fallRate = 0.0; // a rotor resistance cut continuously: its share lost per second
};

// A machine starting through its starter's stages; after the last it runs on line. A
// synchronous motor's field is applied once it runs on line at kFieldSpeed.
struct Start {
    int machine = -1;
    std::vector<StartStage> stages;
    size_t at = 0; // the stage it is in
    double begun = 0.0, stageBegun = 0.0;
    bool fieldPending = false;
};

// A synchronous motor starts on its damper windings with its field shorted; at this speed
// (percent) its field is applied, at the field voltage that gives 1 pu on open circuit.
constexpr double kFieldSpeed = 95.0, kFieldVoltage = 1.0;

struct Plot {
    TTSPlotRec record;
    PlotQuantity quantity{PlotElement::Busbar, Quantity::BusbarVoltagePu};
    int index = -1; // the node, machine, block branch, block load or block source it reads
    TTSLegendRec legend{};
};

// A machine's part of the Newton step, its states eliminated onto its terminal.
struct MachineFactor {
    double dInverse[6][6];
    double bDinverse[2][6];
    double c[6][2];
    double terminal[2][2];
};

// The update's factors are kept in single precision: they only steer Newton's iterations,
// whose residual, in double precision, decides where they converge; halved, each iteration's
// passes over many machines read half the memory.
using UpdateFactor = float;

struct MachineBlockJacobian {
    double dIdV[2][2];   // rows Re I, Im I; columns Vr, Vi
    double dIdX[2][6];
    double dFdX[6][6];
    double dFdV[6][2];
};

// A closed bus section, once its busbars stand apart: a branch of this impedance (per unit).
constexpr double kBusSectionReactance = 1e-6;
constexpr int kBusSectionType = 10;

// The load flow joins the busbars of a closed bus section into one node. For the run each
// busbar gets its own node again, and each bus section becomes a branch between its busbars'
// nodes that its events open and close. A node whose elements do not all name the busbar they
// stand on stays joined; the sequence numbers of the bus sections left inside one.
std::set<int> separateBusSections(vostrel::TdfContents &c)
{
    std::set<int> joined;
    if (c.busSections.empty())
        return joined;
    std::map<int, std::vector<size_t>> busbarsAt;
    for (size_t k = 0; k < c.busbars.size(); ++k)
        busbarsAt[c.busbars[k].node].push_back(k);
    for (const auto &[node, here] : busbarsAt) {
        if (here.size() < 2)
            continue;
        bool named = true;
        for (const vostrel::TdfBranch &b : c.branches)
            if ((b.fromNode == node && b.busbarFrom == 0) || (b.toNode == node && b.busbarTo == 0))
                named = false;
        for (const vostrel::TdfLoad &l : c.loads)
            named = named && (l.node != node || l.busbar != 0);
        for (const vostrel::TdfSource &src : c.sources)
            named = named && (src.node != node || src.busbar != 0);
        if (!named)
            continue;
        std::map<int32_t, int32_t> moved; // busbar -> its own node
        for (size_t j = 1; j < here.size(); ++j) {
            vostrel::TdfBusbar &busbar = c.busbars[here[j]];
            vostrel::TdfNode own = c.nodes[node];
            own.busbar = busbar.seqno;
            busbar.node = static_cast<int32_t>(c.nodes.size());
            moved[busbar.seqno] = busbar.node;
            c.nodes.push_back(own);
        }
        auto place = [&](int32_t &at, int32_t busbar) {
            if (at == node && moved.count(busbar))
                at = moved[busbar];
        };
        for (vostrel::TdfBranch &b : c.branches) {
            place(b.fromNode, b.busbarFrom);
            place(b.toNode, b.busbarTo);
        }
        for (vostrel::TdfLoad &l : c.loads)
            place(l.node, l.busbar);
        for (vostrel::TdfSource &src : c.sources)
            place(src.node, src.busbar);
    }
    std::map<int32_t, int32_t> nodeOf;
    for (const vostrel::TdfBusbar &b : c.busbars)
        nodeOf[b.seqno] = b.node;
    for (const vostrel::TdfBusSection &section : c.busSections) {
        const auto from = nodeOf.find(section.busbar1), to = nodeOf.find(section.busbar2);
        if (from == nodeOf.end() || to == nodeOf.end() || from->second == to->second) {
            joined.insert(section.seqno);
            continue;
        }
        vostrel::TdfBranch b;
        b.typeCode = kBusSectionType;
        b.seqno = section.seqno;
        b.fromNode = from->second, b.toNode = to->second;
        b.inService = 1;
        b.x1 = b.x0 = kBusSectionReactance;
        b.busbarFrom = section.busbar1, b.busbarTo = section.busbar2;
        c.branches.push_back(b);
    }
    return joined;
}

enum class Phase { Block, SetUp, Machines, Ready, Running };

} // namespace

struct TransientRun::Parts {
    // One end of an element: its node, its voltage, the current into the element there (system
    // per unit) and whether it is connected.
    struct End {
        bool present = false, closed = false;
        int node = -1;
        Complex v, i;
    };

    Phase phase = Phase::Block;
    vostrel::TdfContents block;
    TTransientSetupRec setup{};
    std::vector<float> outputTimes;
    bool outputWanted = false, listingWanted = false; // the CSV's rows and the listing's results
    std::vector<TTSBranchRec> listedBranches;         // whose flows the listing writes
    std::string listingResults;                       // the listing's results at each output time
    double endTime = 0.0, initialStep = 0.0, maxStep = 0.0, tolerance = 1e-6;
    int maxIterations = 10;
    int reactanceOption = 2;
    int referenceMachine = 0;
    double omega0 = 2.0 * std::numbers::pi * 50.0;

    std::vector<double> nodeKv;
    std::map<int, int> busbarNode;
    std::vector<NetBranch> branches;
    std::vector<Load> loads;
    std::vector<Fault> faults;
    std::vector<Machine> machines;
    std::map<int, int> loadedSyncMachines; // sequence number -> its record's place
    std::vector<TTSSyncMachineRec> syncRecords;
    // The step forms of the run's controllers, side by side in the order they are initialised;
    // it stands before the controllers, which end theirs in it.
    ControllerArena controllerArena;
    // The machines' AVRs and governors: by sequence number as loaded, then by machine.
    std::map<int, std::shared_ptr<MachineController>> controllerOf;
    // The wind turbine generators passed with their records (sequence number -> the record, its
    // pointers cleared) and their models' controllers.
    std::map<int, TTSWtgRec> wtgRecords;
    std::map<int, std::shared_ptr<MachineController>> wtgControllerOf;
    struct Controlled {
        size_t machine;
        MachineController *controller;
        double efd, pm; // at the step's start
        double real = 0.0, reactive = 0.0; // a converter's multipliers at the step's start
        bool readsAngles = true, readsCurrent = true; // what its signals must carry, asked once
    };
    std::vector<Controlled> controlled;
    // The controlled shunts' controllers: by sequence number as loaded with the shunt's rating
    // (MVA), then by load.
    std::map<int, std::pair<std::shared_ptr<ShuntController>, TerminalBases>> shuntControllerOf;
    struct ControlledShunt {
        size_t load;
        ShuntController *controller;
        int seqno;
        double ratingPu; // on the system base
        ShuntMultipliers now, start; // at the iterate and at the step's start
    };
    std::vector<ControlledShunt> controlledShunts;
    std::map<int, InductionData> inductionRecords; // sequence number -> its record's data and load
    std::map<int, MechanicalLoad> syncLoads;       // a synchronous machine's load, by sequence number
    std::map<int, std::pair<int, double>> inductionInertia; // sequence number -> units and value
    std::vector<TTSSwitchRec> switches;
    std::vector<Event> events;
    std::vector<Start> starts;
    std::vector<TorqueVariation> variations;
    std::set<int> joinedBusSections; // left inside one node: not switchable
    std::vector<Plot> plots;
    std::vector<TTSLegendRec> legends;

    // The unknowns: each node's real and imaginary voltage, then the machines' states.
    std::vector<double> z, rates;
    // Each node's voltage (real, imaginary) at the step before, for its frequency: its angle is
    // found only where a frequency is asked for.
    std::vector<double> previousVoltages;
    std::vector<double> stepStart, correction; // a step's: the unknowns at its start, a Newton update
    // The nodes' voltages at the start of the last step taken and its length (0 after a
    // switching, which breaks their trend).
    std::vector<double> lastVoltages;
    double lastVoltageStep = 0.0;
    int nodeCount = 0, unknowns = 0;
    double t = 0.0, h = 0.0, lastStep = 0.0, eventsAppliedAt = -1.0;
    long stepNumber = 0;
    bool finished = false;
    int32_t failure = 0;
    double smallestStep = 0.0;

    // The Jacobian's layout for the present network, and its factors.
    vostrel::SparsePattern pattern;
    std::vector<int> slots;
    std::vector<double> values, network;
    std::vector<std::tuple<int, int, Complex>> networkEntries; // the admittance, per network change
    // Each machine's terminal block with its states eliminated (A - B D^-1 C), for the
    // network's factor; and what each update reads, machine after machine, its states' count
    // wide: B D^-1 (2 x n) for the elimination, then C (n x 2) and D^-1 (n x n) for the states.
    std::vector<std::array<double, 4>> machineTerminals;
    std::vector<UpdateFactor> eliminationFactors, recoveryFactors;
    // Each machine's terminal (its real row), its states' place and count, beside its factor:
    // what the update's passes over the machines read of them.
    struct MachinePlace {
        int terminal, states, count;
    };
    std::vector<MachinePlace> machinePlaces;
    std::vector<int> nonlinearLoads;                 // loads with constant power or current parts
    std::vector<std::array<double, 4>> loadFactors;  // their dI/dV: rows Re I, Im I; columns Vr, Vi
    std::unique_ptr<vostrel::RealLu> lu;
    bool patternStale = true, factorStale = true, freshEveryIteration = false;
    double factorStep = -1.0;

    std::vector<float> stepValues;
    TTSStepValuesRec step{};
    TTSSummaryResultRec summaryRecord{};
    TTSBusbarResultRec busbarRecord{};
    TTSSyncMachineResultRec syncRecord{};
    TTSIndMachineResultRec indRecord{};
    size_t indCursor = 0;
    TTSBranchResultRec branchRecord{};
    TTSTxResultRec txRecord{};
    TTSWindingResultRec windingRecords[4]{};
    TTSShuntResultRec shuntRecord{};
    TTSBusSectionResultRec busSectionRecord{};
    TTSWtgResultRec wtgRecord{};
    size_t busbarCursor = 0, syncCursor = 0, lineCursor = 0, cableCursor = 0, seriesCursor = 0, txCursor = 0,
           shuntCursor = 0, busSectionCursor = 0, wtgCursor = 0;
    // Each branch of the block: the largest current at either end since the start (kA) and when.
    std::vector<double> largestCurrent, largestCurrentAt;
    std::vector<int> transformers; // sequence numbers, in the block's order
    double minVoltage = 1e30, maxSpread = 0.0;
    std::vector<double> lowestVoltage; // each node's since the start
    int32_t firstFaultType = 0;
    // The first fault's symmetrical current in parts (kA), at the step reached, when plotted.
    struct FaultParts {
        double subtransient = 0.0, transient = 0.0, steady = 0.0;
        double synchronous = 0.0, induction = 0.0, network = 0.0;
    } faultParts;
    bool wantsFaultParts = false;
    LinearisedNetwork faultNetwork; // the network those parts are found on, kept for its analysis

    vostrel::RunFolder folder{"transient"};
    std::string listingPath, csvPath;
    std::vector<std::string> notes;
    std::string csv;
    RunTimings timings;

    // --- The network ----------------------------------------------------------------------

    Complex voltage(int node) const { return {z[2 * node], z[2 * node + 1]}; }

    int nodeOfBusbar(int seqno) const
    {
        const auto found = busbarNode.find(seqno);
        return found == busbarNode.end() ? -1 : found->second;
    }

    vostrel::BranchAdmittance admittanceOf(const NetBranch &nb) const
    {
        vostrel::ModelBranch m;
        m.z = Complex(nb.b.r1, nb.b.x1);
        if (std::abs(m.z) < 1e-9)
            m.z = Complex(0.0, 1e-6);
        m.charging = nb.b.b1;
        m.ratio = nb.b.ratio > 0.0 ? nb.b.ratio : 1.0;
        m.shift = nb.b.shift;
        vostrel::BranchAdmittance y = vostrel::branchAdmittance(m);
        // An open end draws no current: the other end sees the branch with that end's voltage
        // eliminated (a line's charging stays on it).
        if (!nb.closedFrom && !nb.closedTo)
            return {};
        if (!nb.closedTo)
            return {y.ff - y.ft * y.tf / y.tt, 0.0, 0.0, 0.0};
        if (!nb.closedFrom)
            return {0.0, 0.0, 0.0, y.tt - y.tf * y.ft / y.ff};
        return y;
    }

    // The entries of the network's admittance, in a fixed order for one network.
    template <typename Add>
    void admittanceEntries(Add add) const
    {
        for (int k = 0; k < nodeCount; ++k)
            add(k, k, Complex(kNodeLeakage, 0.0));
        for (const NetBranch &nb : branches) {
            if (!nb.b.inService)
                continue;
            const vostrel::BranchAdmittance &y = nb.y;
            add(nb.b.fromNode, nb.b.fromNode, y.ff);
            add(nb.b.fromNode, nb.b.toNode, y.ft);
            add(nb.b.toNode, nb.b.fromNode, y.tf);
            add(nb.b.toNode, nb.b.toNode, y.tt);
        }
        for (const Load &l : loads)
            if (l.connected)
                add(l.node, l.node, l.y);
        for (const Fault &f : faults)
            add(f.node, f.node, f.y);
    }

    // A load of the block: by its kinds where the block gives them, else its admittance.
    Load loadOf(const vostrel::TdfLoad &l) const
    {
        Load load{l.typeCode, l.seqno, l.node, Complex(l.g, l.b), true};
        const Complex power(l.pPower, l.qPower), current(l.pCurrent, l.qCurrent), impedance(l.pImpedance, l.qImpedance);
        if (power != Complex{} || current != Complex{} || impedance != Complex{}) {
            load.y = std::conj(impedance);
            load.power = power, load.current = current;
        }
        return load;
    }

    // --- Residual and Jacobian -------------------------------------------------------------

    // F(z) at the step's end: the nodes' current balance, and each machine's trapezoidal rule.
    void residual(const std::vector<double> &zz, double hh, const std::vector<double> &z0,
                  std::vector<double> &f) const
    {
        f.assign(unknowns, 0.0);
        for (const auto &[r, c, y] : networkEntries) {
            const Complex i = y * Complex(zz[2 * c], zz[2 * c + 1]);
            f[2 * r] += i.real();
            f[2 * r + 1] += i.imag();
        }
        for (int k : nonlinearLoads) {
            const Load &l = loads[k];
            const Complex i = nonlinearLoadCurrent(l, Complex(zz[2 * l.node], zz[2 * l.node + 1]));
            f[2 * l.node] += i.real();
            f[2 * l.node + 1] += i.imag();
        }
        for (const ControlledShunt &c : controlledShunts) {
            const Load &l = loads[c.load];
            if (!l.connected)
                continue;
            const Complex i = l.yControl * Complex(zz[2 * l.node], zz[2 * l.node + 1]);
            f[2 * l.node] += i.real();
            f[2 * l.node + 1] += i.imag();
        }
        for (const Machine &m : machines) {
            const Complex v(zz[2 * m.node], zz[2 * m.node + 1]);
            const MachineOutput out = evaluateMachine(m, &zz[m.stateOffset], v);
            f[2 * m.node] -= out.current.real();
            f[2 * m.node + 1] -= out.current.imag();
            for (int s = 0; s < stateCount(m.model); ++s) {
                const int k = m.stateOffset + s;
                f[k] = zz[k] - z0[k] - 0.5 * hh * (out.rates[s] + rates[k]);
            }
        }
    }

    MachineBlockJacobian machineJacobian(const Machine &m, const std::vector<double> &zz) const
    {
        MachineBlockJacobian j{};
        const int n = stateCount(m.model);
        double x[6];
        for (int s = 0; s < n; ++s)
            x[s] = zz[m.stateOffset + s];
        Complex v(zz[2 * m.node], zz[2 * m.node + 1]);
        const MachineOutput base = evaluateMachine(m, x, v);
        auto column = [&](const MachineOutput &o, double step, double *dI, int stride, double *dF, int fStride) {
            dI[0] = (o.current.real() - base.current.real()) / step;
            dI[stride] = (o.current.imag() - base.current.imag()) / step;
            for (int s = 0; s < n; ++s)
                dF[s * fStride] = (o.rates[s] - base.rates[s]) / step;
        };
        for (int c = 0; c < 2; ++c) {
            const double step = 1e-7 * std::max(1.0, std::abs(c == 0 ? v.real() : v.imag()));
            const Complex vp = v + (c == 0 ? Complex(step, 0.0) : Complex(0.0, step));
            column(evaluateMachine(m, x, vp), step, &j.dIdV[0][c], 2, &j.dFdV[0][c], 2);
        }
        for (int c = 0; c < n; ++c) {
            const double keep = x[c];
            const double step = 1e-7 * std::max(1.0, std::abs(keep));
            x[c] = keep + step;
            column(evaluateMachine(m, x, v), step, &j.dIdX[0][c], 6, &j.dFdX[0][c], 6);
            x[c] = keep;
        }
        return j;
    }

    // The Jacobian's network entries (the admittance and each machine's terminal block, its
    // states eliminated), in a fixed order for one network: the layout is taken from a first
    // pass (pattern) and the values fill it on every later one. Each machine's own block D, its
    // coupling to the terminal B (rows of the terminal's current) and C (rows of its states),
    // stay with the machine: the states are eliminated before the network's solve and found
    // after it, so the factor is the network's alone.
    template <typename Add>
    void jacobianEntries(Add add) const
    {
        for (const auto &[r, c, y] : networkEntries) {
            add(2 * r, 2 * c, y.real());
            add(2 * r, 2 * c + 1, -y.imag());
            add(2 * r + 1, 2 * c, y.imag());
            add(2 * r + 1, 2 * c + 1, y.real());
        }
        for (size_t k = 0; k < machines.size(); ++k) {
            const int vr = 2 * machines[k].node;
            const std::array<double, 4> &terminal = machineTerminals[k];
            for (int a = 0; a < 2; ++a)
                for (int c = 0; c < 2; ++c)
                    add(vr + a, vr + c, terminal[2 * a + c]);
        }
        for (size_t k = 0; k < nonlinearLoads.size(); ++k) {
            const int vr = 2 * loads[nonlinearLoads[k]].node;
            for (int a = 0; a < 2; ++a)
                for (int c = 0; c < 2; ++c)
                    add(vr + a, vr + c, loadFactors[k][2 * a + c]);
        }
    }

    // The loads' constant power and current parts' dI/dV at the present voltages.
    void factoriseLoads()
    {
        loadFactors.resize(nonlinearLoads.size());
        for (size_t k = 0; k < nonlinearLoads.size(); ++k) {
            const Load &l = loads[nonlinearLoads[k]];
            const Complex v = voltage(l.node), base = nonlinearLoadCurrent(l, v);
            for (int c = 0; c < 2; ++c) {
                const double step = 1e-7 * std::max(1.0, std::abs(c == 0 ? v.real() : v.imag()));
                const Complex d = (nonlinearLoadCurrent(l, v + (c == 0 ? Complex(step, 0.0) : Complex(0.0, step))) - base) / step;
                loadFactors[k][c] = d.real();
                loadFactors[k][2 + c] = d.imag();
            }
        }
    }

    // Each machine's blocks at the present point and step, and its terminal block with its
    // states eliminated: A - B D^-1 C.
    void factoriseMachines(double hh)
    {
        machineTerminals.resize(machines.size());
        machinePlaces.resize(machines.size());
        eliminationFactors.clear();
        recoveryFactors.clear();
        for (size_t k = 0; k < machines.size(); ++k) {
            const Machine &m = machines[k];
            const int n = stateCount(m.model);
            const MachineBlockJacobian j = machineJacobian(m, z);
            machinePlaces[k] = {2 * m.node, m.stateOffset, n};
            MachineFactor mf{};
            double d[6][12] = {};
            for (int s = 0; s < n; ++s) {
                for (int c = 0; c < n; ++c)
                    d[s][c] = (s == c ? 1.0 : 0.0) - 0.5 * hh * j.dFdX[s][c];
                d[s][n + s] = 1.0;
                for (int c = 0; c < 2; ++c)
                    mf.c[s][c] = -0.5 * hh * j.dFdV[s][c];
            }
            invertInPlace(d, n);
            for (int s = 0; s < n; ++s)
                for (int c = 0; c < n; ++c)
                    mf.dInverse[s][c] = d[s][n + c];
            for (int a = 0; a < 2; ++a) {
                for (int s = 0; s < n; ++s) {
                    double bd = 0.0;
                    for (int q = 0; q < n; ++q)
                        bd += -j.dIdX[a][q] * mf.dInverse[q][s];
                    mf.bDinverse[a][s] = bd;
                }
                for (int c = 0; c < 2; ++c) {
                    double correction = 0.0;
                    for (int s = 0; s < n; ++s)
                        correction += mf.bDinverse[a][s] * mf.c[s][c];
                    mf.terminal[a][c] = -j.dIdV[a][c] - correction;
                }
            }
            machineTerminals[k] = {mf.terminal[0][0], mf.terminal[0][1], mf.terminal[1][0], mf.terminal[1][1]};
            for (int a = 0; a < 2; ++a)
                eliminationFactors.insert(eliminationFactors.end(), mf.bDinverse[a], mf.bDinverse[a] + n);
            for (int s = 0; s < n; ++s)
                recoveryFactors.insert(recoveryFactors.end(), mf.c[s], mf.c[s] + 2);
            for (int s = 0; s < n; ++s)
                recoveryFactors.insert(recoveryFactors.end(), mf.dInverse[s], mf.dInverse[s] + n);
        }
    }

    // Gauss-Jordan on [D | I] (n rows), partial pivoting: the right half becomes D^-1.
    static void invertInPlace(double (&d)[6][12], int n)
    {
        for (int c = 0; c < n; ++c) {
            int p = c;
            for (int r = c + 1; r < n; ++r)
                if (std::abs(d[r][c]) > std::abs(d[p][c]))
                    p = r;
            if (d[p][c] == 0.0)
                throw EngineError(kErrorSingular, "a machine's own Jacobian is singular");
            if (p != c)
                for (int k = 0; k < 2 * n; ++k)
                    std::swap(d[p][k], d[c][k]);
            const double pivot = d[c][c];
            for (int k = 0; k < 2 * n; ++k)
                d[c][k] /= pivot;
            for (int r = 0; r < n; ++r) {
                if (r == c || d[r][c] == 0.0)
                    continue;
                const double f = d[r][c];
                for (int k = 0; k < 2 * n; ++k)
                    d[r][k] -= f * d[c][k];
            }
        }
    }

    // Each branch's admittance for the network as it now stands.
    void refreshBranchAdmittances()
    {
        for (NetBranch &nb : branches)
            nb.y = nb.b.inService ? admittanceOf(nb) : vostrel::BranchAdmittance{};
    }

    // The admittance's entries, one per place row by row, the admittances of a place summed in
    // the order they are given: the residual's pass over them reads half as many as the
    // elements give (each node's diagonal gathers its leakage, its branches' ends and loads).
    void buildNetworkEntries()
    {
        refreshBranchAdmittances();
        networkEntries.clear();
        admittanceEntries([&](int r, int c, Complex y) { networkEntries.emplace_back(r, c, y); });
        auto place = [](const std::tuple<int, int, Complex> &e) { return std::pair(std::get<0>(e), std::get<1>(e)); };
        std::stable_sort(networkEntries.begin(), networkEntries.end(),
                         [&](const auto &a, const auto &b) { return place(a) < place(b); });
        size_t kept = 0;
        for (const auto &entry : networkEntries) {
            if (kept > 0 && place(networkEntries[kept - 1]) == place(entry))
                std::get<2>(networkEntries[kept - 1]) += std::get<2>(entry);
            else
                networkEntries[kept++] = entry;
        }
        networkEntries.resize(kept);
    }

    void buildPattern()
    {
        buildNetworkEntries();
        machineTerminals.assign(machines.size(), {});
        nonlinearLoads.clear();
        for (size_t k = 0; k < loads.size(); ++k)
            if (loads[k].power != Complex{} || loads[k].current != Complex{})
                nonlinearLoads.push_back(static_cast<int>(k));
        loadFactors.assign(nonlinearLoads.size(), {});
        const int size = 2 * nodeCount;
        std::vector<std::pair<int, int>> entries; // (column, row)
        jacobianEntries([&](int r, int c, double) { entries.emplace_back(c, r); });
        std::vector<std::pair<int, int>> sorted = entries;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        pattern.size = size;
        pattern.columnStart.assign(size + 1, 0);
        pattern.rowIndex.resize(sorted.size());
        for (size_t k = 0; k < sorted.size(); ++k) {
            ++pattern.columnStart[sorted[k].first + 1];
            pattern.rowIndex[k] = sorted[k].second;
        }
        for (int c = 0; c < size; ++c)
            pattern.columnStart[c + 1] += pattern.columnStart[c];
        slots.resize(entries.size());
        for (size_t k = 0; k < entries.size(); ++k)
            slots[k] = static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), entries[k]) - sorted.begin());
        values.assign(sorted.size(), 0.0);
        lu = std::make_unique<vostrel::RealLu>();
        if (!lu->analyse(pattern))
            throw EngineError(kErrorSingular, "the network's matrix is structurally singular");
        patternStale = false;
        factorStale = true;
    }

    void factorise(double hh)
    {
        Timer timer{timings.factorisation};
        if (patternStale)
            buildPattern();
        factoriseMachines(hh);
        factoriseLoads();
        std::fill(values.begin(), values.end(), 0.0);
        size_t k = 0;
        jacobianEntries([&](int, int, double v) { values[slots[k++]] += v; });
        if (!lu->factorise(values))
            throw EngineError(kErrorSingular, "the network's matrix is singular at " + FixedNumber(t, 5) + " s");
        factorStale = false;
        factorStep = hh;
        ++timings.factorisations;
    }

    // The Newton update from the residual: the machines' states eliminated onto their terminals,
    // the network solved, then each machine's states from its terminal's update.
    bool newtonUpdate(std::vector<double> &f)
    {
        const UpdateFactor *e = eliminationFactors.data();
        for (const auto &[vr, offset, n] : machinePlaces) {
            for (int a = 0; a < 2; ++a, e += n) {
                double eliminated = 0.0;
                for (int s = 0; s < n; ++s)
                    eliminated += e[s] * f[offset + s];
                f[vr + a] -= eliminated;
            }
        }
        network.assign(f.begin(), f.begin() + 2 * nodeCount);
        if (!lu->solve(network))
            return false;
        std::copy(network.begin(), network.end(), f.begin());
        const UpdateFactor *r = recoveryFactors.data();
        for (const auto &[vr, offset, n] : machinePlaces) {
            double rest[6];
            for (int s = 0; s < n; ++s, r += 2)
                rest[s] = f[offset + s] - r[0] * f[vr] - r[1] * f[vr + 1];
            for (int s = 0; s < n; ++s, r += n) {
                double dx = 0.0;
                for (int q = 0; q < n; ++q)
                    dx += r[q] * rest[q];
                f[offset + s] = dx;
            }
        }
        return true;
    }

    // A machine's quantities at an iterate, for its controllers.
    // The angles, the current's magnitude and the busbar's frequency only where a controller
    // reads them (full); the current and the powers, which take the machine's evaluation, only
    // where it reads them (current).
    MachineSignals machineSignals(const Machine &m, const std::vector<double> &zz, bool full = true,
                                  bool current = true) const
    {
        const Complex v(zz[2 * m.node], zz[2 * m.node + 1]);
        MachineSignals signals;
        signals.terminal = std::sqrt(std::norm(v)); // near 1 pu: hypot's guard is not needed
        if (current) {
            const MachineOutput out = evaluateMachine(m, &zz[m.stateOffset], v);
            const Complex i = out.current / m.toSystem;
            const Complex s = v * std::conj(i);
            signals.p = s.real();
            signals.q = s.imag();
            if (full) {
                signals.current = std::abs(i);
                signals.currentAngle = std::arg(i);
            }
        }
        if (full) {
            signals.terminalAngle = std::arg(v);
            signals.busFrequency = nodeFrequency(m.node) * 2.0 * std::numbers::pi / omega0;
        }
        if (m.model == MachineModel::Induction)
            signals.speed = 1.0 - zz[m.stateOffset];
        else if (m.model == MachineModel::Converter)
            signals.speed = 1.0;
        else
            signals.speed = zz[m.stateOffset + 1], signals.rotorAngle = zz[m.stateOffset];
        signals.realMultiplier = m.realMultiplier;
        signals.reactiveMultiplier = m.reactiveMultiplier;
        signals.efd = m.efd;
        signals.pm = m.pm;
        return signals;
    }

    // The quantities of the network the controllers sense, read as plots read them.
    class SensedQuantities : public NetworkQuantities {
    public:
        SensedQuantities(const Parts &p, ControllerArena &arena) : p_(p), arena_(arena) {}
        int find(int typeCode, int seqNo, const PlotQuantity &q) override
        {
            Plot plot;
            plot.quantity = q;
            plot.index = p_.plotIndex(q, typeCode, seqNo);
            if (plot.index < 0)
                return -1;
            places_.push_back(plot);
            return static_cast<int>(places_.size()) - 1;
        }
        double value(int place) const override { return p_.quantityValue(places_[size_t(place)]); }
        double baseMva() const override { return p_.block.baseMva; }
        double nominalHz() const override { return p_.omega0 / (2.0 * std::numbers::pi); }
        ControllerArena *arena() override { return &arena_; }

    private:
        const Parts &p_;
        ControllerArena &arena_;
        std::vector<Plot> places_;
    };
    SensedQuantities sensed{*this, controllerArena};

    // The controllers back at the step's start: their blocks and what they drive.
    void controllersBack()
    {
        for (Controlled &c : controlled) {
            c.controller->reject(t);
            Machine &m = machines[c.machine];
            m.efd = c.efd, m.pm = c.pm;
            m.realMultiplier = c.real, m.reactiveMultiplier = c.reactive;
        }
        for (ControlledShunt &c : controlledShunts) {
            c.controller->reject(t);
            setShuntMultipliers(c, c.start);
        }
    }

    // A controlled shunt's admittance from its multipliers on its rating.
    void setShuntMultipliers(ControlledShunt &c, const ShuntMultipliers &m)
    {
        c.now = m;
        Load &l = loads[c.load];
        l.yControl = Complex(m.g, m.b) * c.ratingPu - l.y;
    }

    // A controlled shunt's terminal at an iterate.
    TerminalSignals shuntTerminal(const ControlledShunt &c, const std::vector<double> &zz) const
    {
        const Load &l = loads[c.load];
        const Complex v(zz[2 * l.node], zz[2 * l.node + 1]);
        return {v, -loadCurrent(l, v), nodeFrequency(l.node) * 2.0 * std::numbers::pi / omega0};
    }

    // Each controller evaluated at the iterate; the largest change of a block's output.
    double iterateControllers(const std::vector<double> &zz, double time)
    {
        double largest = 0.0;
        for (Controlled &c : controlled) {
            Machine &m = machines[c.machine];
            largest = std::max(largest, c.controller->iterate(machineSignals(m, zz, c.readsAngles, c.readsCurrent),
                                                              time, m.efd, m.pm));
            c.controller->converter(m.realMultiplier, m.reactiveMultiplier);
        }
        for (ControlledShunt &c : controlledShunts) {
            ShuntMultipliers m = c.now;
            largest = std::max(largest, c.controller->iterate(shuntTerminal(c, zz), time, m));
            setShuntMultipliers(c, m);
        }
        return largest;
    }

    // Begins the step of every controller, the machines' taking what they drive from their
    // predictions while their step forms are at hand; false when one of them, or a controlled
    // shunt's, must be evaluated at the predicted point instead.
    bool beginControllers(double hh)
    {
        bool predicted = controlledShunts.empty();
        for (Controlled &c : controlled) {
            c.controller->beginStep(t, hh, maxStep);
            Machine &m = machines[c.machine];
            predicted = c.controller->predict(m.efd, m.pm) && predicted;
        }
        for (ControlledShunt &c : controlledShunts)
            c.controller->beginStep(t, hh, maxStep);
        return predicted;
    }

    // Newton's method on the machines and the network together for the step from t to t + hh
    // (hh 0: the network alone, at an event). The factor of an earlier step serves while it
    // converges; a step that does not converge on it tries once more on a fresh one.
    bool solveStep(double hh)
    {
        stepStart = z;
        const std::vector<double> &z0 = stepStart;
        std::vector<double> &f = correction;
        bool freshTried = false;
        // The controllers step with the network; at an event (hh 0) they hold.
        const bool controllers = hh > 0.0 && (!controlled.empty() || !controlledShunts.empty());
        for (Controlled &c : controlled) {
            const Machine &m = machines[c.machine];
            c.efd = m.efd, c.pm = m.pm;
            c.real = m.realMultiplier, c.reactive = m.reactiveMultiplier;
        }
        for (ControlledShunt &c : controlledShunts)
            c.start = c.now;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The last try is Newton's method in full: a fresh factor at every iteration.
            const bool full = attempt == 2;
            if (attempt > 0)
                z = z0, factorStale = true;
            // The machines' states start from Euler's prediction at their rates at the step's
            // start, the voltages from their trend over the last step: the trapezoidal
            // corrector then has less to find.
            for (const Machine &m : machines)
                for (int s = 0; s < stateCount(m.model); ++s)
                    z[m.stateOffset + s] = z0[m.stateOffset + s] + hh * rates[m.stateOffset + s];
            if (hh > 0.0 && lastVoltageStep > 0.0)
                for (int k = 0; k < 2 * nodeCount; ++k)
                    z[k] = z0[k] + (z0[k] - lastVoltages[k]) * (hh / lastVoltageStep);
            bool predicted = false;
            if (controllers) {
                if (attempt > 0)
                    controllersBack();
                predicted = beginControllers(hh);
            }
            if (attempt == 1 && freshTried)
                continue;
            const bool fresh = factorStale || patternStale || factorStep != hh;
            freshTried = freshTried || fresh;
            if (fresh)
                factorise(hh);
            bool converged = false;
            Timer timer{timings.iterations};
            // The controllers start from their outputs' predictions (evaluated at the predicted
            // point where one cannot predict), then are evaluated after each update: the change
            // that update makes to their outputs decides with the update itself whether the step
            // has converged, so a converged step ends with its controllers' outputs taken at its
            // final point and without a further iteration to see them settle.
            if (controllers && !predicted)
                iterateControllers(z, t + hh);
            for (int it = 0; it < maxIterations && !converged; ++it) {
                if ((freshEveryIteration || full) && it > 0)
                    factorise(hh);
                residual(z, hh, z0, f);
                if (!newtonUpdate(f))
                    break;
                // The sum of the corrections' sizes catches one that is not a number, which
                // std::max passes by: such an update never counts as converged.
                double largest = 0.0, total = 0.0;
                for (int k = 0; k < unknowns; ++k) {
                    z[k] -= f[k];
                    const double size = std::abs(f[k]);
                    largest = std::max(largest, size);
                    total += size;
                }
                ++timings.newtonIterations;
                if (!std::isfinite(total) || (largest >= tolerance && it + 1 == maxIterations))
                    break;
                const double controllerChange = controllers ? iterateControllers(z, t + hh) : 0.0;
                converged = largest < tolerance && controllerChange < tolerance;
            }
            if (converged) {
                lastVoltages.assign(z0.begin(), z0.begin() + 2 * nodeCount);
                lastVoltageStep = hh;
                return true;
            }
        }
        z = z0;
        if (controllers)
            controllersBack();
        return false;
    }

    void updateRates()
    {
        for (const Machine &m : machines) {
            const MachineOutput out = evaluateMachine(m, &z[m.stateOffset], voltage(m.node));
            for (int s = 0; s < stateCount(m.model); ++s)
                rates[m.stateOffset + s] = out.rates[s];
        }
    }

    // --- Events ----------------------------------------------------------------------------

    double nextEventTime() const
    {
        double next = 1e300;
        for (const Event &e : events)
            if (!e.applied)
                next = std::min(next, e.time);
        for (const Start &st : starts)
            if (st.at < st.stages.size() && st.stages[st.at].until == kByTime)
                next = std::min(next, stageEndTime(st));
        return next;
    }

    static double stageEndTime(const Start &st)
    {
        // At the precision of the times passed in (events, output times), so that a change-over
        // and an output time meant to coincide do.
        const StartStage &s = st.stages[st.at];
        return static_cast<float>((s.fromStage ? st.stageBegun : st.begun) + s.value);
    }

    // The stages of a start event's method, from its fields (percent and per unit on the
    // machine's rating). Throws naming the event when a field lies outside its range.
    std::vector<StartStage> startStages(const TTSEventRec &e, const Machine &m, const std::string &what) const
    {
        const int method = eventInt(e, 16), changeOver = eventInt(e, 28);
        auto field = [&](int offset) { return static_cast<double>(eventReal(e, offset)); };
        auto refuse = [&](const std::string &why) { throw EngineError(kErrorEventFields, what + ": " + why); };
        if (method != kDirectOnLine && (changeOver < kByTime || changeOver > kByCurrent) && method != kRotorResistance)
            refuse("change-over method " + std::to_string(changeOver) + " is not 1 (time), 2 (speed) or 3 (current)");
        auto ratio = [&](double r) {
            if (!(r > 0.0 && r <= 1.0))
                refuse("a voltage ratio must lie above 0 and up to 1");
            return r;
        };
        std::vector<StartStage> stages;
        switch (method) {
        case kDirectOnLine:
            break;
        case kAutoTransformer: {
            const int n = eventInt(e, 36);
            if (n < 1 || n > 5)
                refuse("an auto-transformer has 1 to 5 stages");
            for (int k = 0; k < n; ++k)
                stages.push_back({{ratio(field(60 + 4 * k)), Complex(0.0, field(32)), 0.0}, changeOver, field(40 + 4 * k)});
            break;
        }
        case kKorndorfer:
            stages.push_back({{ratio(field(40)), Complex(0.0, field(32)), 0.0}, changeOver, field(36)});
            // The transition: the star point opened, the winding's upper part a reactor in series.
            stages.push_back({{1.0, Complex(0.0, field(48)), 0.0}, kByTime, field(44), true});
            break;
        case kStarDelta:
            stages.push_back({{1.0 / std::sqrt(3.0), {}, 0.0}, changeOver, field(32)});
            break;
        case kPrimaryResistance: {
            if (!(field(36) > 0.0))
                refuse("the resistance ratio must be above 0");
            // The resistor in proportion to the machine's own resistance at standstill.
            const double standstill = standstillImpedance(m).real();
            stages.push_back({{1.0, Complex(field(36) * standstill, 0.0), 0.0}, changeOver, field(32)});
            break;
        }
        case kRotorResistance: {
            // The added resistance in proportion to the rotor's at standstill, cut in equal steps
            // at equal rises of speed up to the change-over speed, or continuously at its rate.
            const double added = field(32) * m.induction.rrStandstill, speed = field(36);
            const int steps = eventInt(e, 44);
            if (!(field(32) >= 0.0) || !(speed > 0.0 && speed <= 100.0))
                refuse("the rotor resistance ratio must be at least 0 and the change-over speed above 0 up to 100 %");
            if (eventInt(e, 40) == 0) {
                if (steps < 1)
                    refuse("the rotor resistance is cut in at least 1 step");
                for (int k = 0; k < steps; ++k)
                    stages.push_back({{1.0, {}, added * (steps - k) / steps}, kBySpeed, speed * (k + 1) / steps});
            } else {
                if (!(field(48) > 0.0))
                    refuse("the rate of reduction must be above 0");
                stages.push_back({{1.0, {}, added}, kBySpeed, speed, false, field(48)});
            }
            break;
        }
        default:
            refuse("start method " + std::to_string(method) + " is not 1 to 6");
        }
        for (const StartStage &st : stages)
            if (st.until != kBySpeed && !(st.value >= 0.0))
                refuse("a change-over value must be at least 0");
        return stages;
    }

    // Moves each starting machine on to its next stage once its present one has ended: at its
    // time, or at the end of the step that reached its speed or current. A rotor resistance cut
    // continuously follows its rate, held through each step. The number of changes.
    int advanceStarts()
    {
        int changed = 0;
        for (Start &st : starts) {
            Machine &m = machines[st.machine];
            auto speedPercent = [&]() {
                return 100.0 * (m.model == MachineModel::Induction ? 1.0 - z[m.stateOffset] : z[m.stateOffset + 1]);
            };
            const std::string what = (m.model == MachineModel::Induction ? "induction machine " : "synchronous machine ") + m.name;
            while (st.at < st.stages.size()) {
                const StartStage &s = st.stages[st.at];
                const MachineOutput out = evaluateMachine(m, &z[m.stateOffset], voltage(m.node));
                const double speed = speedPercent(), current = std::abs(out.current) / m.toSystem;
                const bool ended = s.until == kByTime    ? t >= stageEndTime(st) - kTimeEpsilon
                                   : s.until == kBySpeed ? speed >= s.value
                                                         : current <= s.value;
                if (!ended)
                    break;
                ++st.at;
                st.stageBegun = t;
                m.induction.starter = st.at < st.stages.size() ? st.stages[st.at].starter : StarterStage{};
                notes.push_back(FixedNumber(t, 5) + " s: " + what +
                                (st.at < st.stages.size() ? " starts stage " + std::to_string(st.at + 1) : " runs on line"));
                ++changed;
            }
            if (st.fieldPending && st.at == st.stages.size() && speedPercent() >= kFieldSpeed) {
                st.fieldPending = false;
                m.efd = kFieldVoltage;
                notes.push_back(FixedNumber(t, 5) + " s: " + what + ": its field is applied");
                ++changed;
            }
            if (st.at < st.stages.size() && st.stages[st.at].fallRate > 0.0) {
                const StartStage &s = st.stages[st.at];
                const double share = std::max(0.0, 1.0 - s.fallRate * (t - st.stageBegun));
                const double r = s.starter.rotorR * share;
                if (r != m.induction.starter.rotorR) {
                    m.induction.starter.rotorR = r;
                    factorStale = true;
                }
            }
        }
        if (changed)
            factorStale = true;
        return changed;
    }

    double nextOutputTime() const
    {
        double next = 1e300;
        for (float o : outputTimes)
            if (o > t + kTimeEpsilon)
                next = std::min(next, static_cast<double>(o));
        return next;
    }

    Complex faultAdmittance(const Event &e, double kv) const
    {
        const double r = eventReal(e.record, 24), x = eventReal(e.record, 28);
        const double zBase = kv > 0.0 ? kv * kv / block.baseMva : 1.0;
        const Complex zf = Complex(r, x) / zBase;
        return std::abs(zf) < 1e-12 ? Complex(kBoltedAdmittance, 0.0) : 1.0 / zf;
    }

    // An unbalanced fault seen by the positive sequence: the negative- and zero-sequence
    // networks' Thevenin impedances at the fault (the fault engine's sequence networks of the
    // load flow's block, with the branches opened so far taken out), joined with the fault's
    // impedances as the fault type joins the sequences; the positive-sequence network carries
    // them as an admittance to earth at the fault.
    Complex unbalancedFaultAdmittance(const Event &e, int node, Fault &f)
    {
        const int type = eventInt(e.record, 16), typeCode = eventInt(e.record, 4), seqno = eventInt(e.record, 0);
        vostrel::TdfContents now = block;
        for (vostrel::TdfBranch &b : now.branches)
            for (const NetBranch &nb : branches)
                if (nb.b.typeCode == b.typeCode && nb.b.seqno == b.seqno && (!nb.closedFrom || !nb.closedTo))
                    b.inService = 0;
        for (vostrel::TdfSource &src : now.sources)
            for (const Machine &m : machines)
                if (m.typeCode == src.typeCode && m.seqno == src.seqno)
                    src.inService = m.connected ? 1 : 0; // switched off, or synchronised or started since
        quindar::FaultNetwork net(now, quindar::NetworkOptions{});
        int at = node;
        if (node >= static_cast<int>(block.nodes.size())) {
            // A node that splits a line: the same split in the sequence networks.
            const double share = eventReal(e.record, 20) / 100.0;
            for (size_t k = 0; k < now.branches.size(); ++k)
                if (now.branches[k].typeCode == typeCode && now.branches[k].seqno == seqno)
                    at = net.splitBranch(static_cast<int>(k), share);
        }
        if (!net.factorise(quindar::FaultNetwork::sequencesOf(type)))
            throw EngineError(kErrorSingular, "the sequence networks for the fault at " + FixedNumber(t, 5) +
                                                  " s cannot be factorised");
        quindar::FaultSpec spec;
        spec.type = type;
        spec.node = at;
        const quindar::FaultOutcome o = net.solve(spec);
        const double kv = nodeKv[node], zBase = kv > 0.0 ? kv * kv / block.baseMva : 1.0;
        const Complex zf = Complex(eventReal(e.record, 24), eventReal(e.record, 28)) / zBase;
        const Complex ze = Complex(eventReal(e.record, 32), eventReal(e.record, 36)) / zBase;
        const Complex z2 = o.z[quindar::Negative], z0 = o.z[quindar::Zero];
        const bool zeroPath = o.path[quindar::Zero];
        f.z2 = z2, f.z0 = z0, f.zf = zf, f.ze = ze, f.zeroPath = zeroPath;
        Complex zeq;
        switch (type) {
        case 1: // phase to earth
            if (!zeroPath)
                return {};
            zeq = z2 + z0 + 3.0 * (zf + ze);
            break;
        case 3: // two phases to earth
            zeq = zeroPath ? zf + (z2 + zf) * (z0 + zf + 3.0 * ze) / (z2 + z0 + 2.0 * zf + 3.0 * ze) : z2 + 2.0 * zf;
            break;
        default: // phase to phase
            zeq = z2 + 2.0 * zf;
            break;
        }
        return std::abs(zeq) < 1e-12 ? Complex(kBoltedAdmittance, 0.0) : 1.0 / zeq;
    }

    int faultNode(const Event &e)
    {
        const int typeCode = eventInt(e.record, 4), seqno = eventInt(e.record, 0);
        if (typeCode == 1)
            return nodeOfBusbar(seqno);
        if (typeCode == 7 || typeCode == 8 || typeCode == 15) {
            for (const Machine &m : machines)
                if (m.seqno == seqno && m.typeCode == typeCode)
                    return m.node;
            for (const vostrel::TdfSource &s : block.sources)
                if (s.seqno == seqno && s.typeCode == typeCode)
                    return s.node;
            return -1;
        }
        if (isBranchType(typeCode))
            return branchFaultNode(typeCode, seqno, typeCode == 2 || typeCode == 3 ? eventReal(e.record, 20) : 0.0);
        return -1;
    }

    // The node of a fault along a branch at a position in percent from its first end: an end's
    // node, or a new node that splits the branch in two.
    int branchFaultNode(int typeCode, int seqno, double position)
    {
        for (size_t k = 0; k < branches.size(); ++k) {
            NetBranch &nb = branches[k];
            if (nb.b.typeCode != typeCode || nb.b.seqno != seqno || !nb.fromEnd || !nb.toEnd)
                continue;
            if (position <= 0.0)
                return nb.b.fromNode;
            if (position >= 100.0)
                return nb.b.toNode;
            const double p = position / 100.0;
            const int node = nodeCount++;
            nodeKv.push_back(nodeKv[nb.b.fromNode]);
            NetBranch far = nb;
            nb.b.r1 *= p, nb.b.x1 *= p, nb.b.b1 *= p;
            far.b.r1 *= 1.0 - p, far.b.x1 *= 1.0 - p, far.b.b1 *= 1.0 - p;
            far.b.ratio = 1.0, far.b.shift = 0.0;
            const Complex vm = voltage(nb.b.fromNode) * (1.0 - p) + voltage(nb.b.toNode) * p;
            nb.b.toNode = node, nb.toEnd = false, nb.closedTo = true;
            far.b.fromNode = node, far.fromEnd = false, far.closedFrom = true;
            branches.push_back(far);
            insertNode(vm);
            return node;
        }
        for (const NetBranch &nb : branches)
            if (nb.b.typeCode == typeCode && nb.b.seqno == seqno)
                return position < 50.0 && nb.fromEnd ? nb.b.fromNode : nb.b.toNode;
        return -1;
    }

    // A node added while running: its two unknowns go after the other nodes', the machines'
    // states move up.
    void insertNode(Complex v)
    {
        const int at = 2 * (nodeCount - 1);
        z.insert(z.begin() + at, {v.real(), v.imag()});
        rates.insert(rates.begin() + at, {0.0, 0.0});
        previousVoltages.insert(previousVoltages.end(), {v.real(), v.imag()});
        for (Machine &m : machines)
            m.stateOffset += 2;
        unknowns += 2;
        patternStale = true;
    }

    bool setSwitch(const TTSSwitchRec &sw, bool open)
    {
        bool found = false;
        if (isBranchType(sw.ParentTC)) {
            for (NetBranch &nb : branches) {
                if (nb.b.typeCode != sw.ParentTC || nb.b.seqno != sw.ParentSeq)
                    continue;
                const bool fromSide = nb.fromEnd && (sw.Busbar1 == 0 || nb.b.busbarFrom == sw.Busbar1 ||
                                                     block.nodes[nb.b.fromNode].busbar == sw.Busbar1);
                const bool toSide = nb.toEnd && !fromSide &&
                                    (nb.b.busbarTo == sw.Busbar1 || block.nodes[nb.b.toNode].busbar == sw.Busbar1);
                if (fromSide)
                    nb.closedFrom = !open, found = true;
                if (toSide)
                    nb.closedTo = !open, found = true;
            }
        }
        for (Machine &m : machines)
            if (m.seqno == sw.ParentSeq && m.typeCode == sw.ParentTC)
                m.connected = !open, found = true;
        for (Load &l : loads)
            if (l.seqno == sw.ParentSeq && l.typeCode == sw.ParentTC)
                l.connected = !open, found = true;
        return found;
    }

    void applyEvent(const Event &e)
    {
        const int typeCode = eventInt(e.record, 4), seqno = eventInt(e.record, 0), kind = eventInt(e.record, 12);
        if (typeCode == 6) {
            const auto sw = std::find_if(switches.begin(), switches.end(),
                                         [&](const TTSSwitchRec &s) { return s.SeqNo == seqno; });
            setSwitch(*sw, kind == kSwitchOpen);
        } else if (typeCode == kBusSectionType) {
            for (NetBranch &nb : branches)
                if (nb.b.typeCode == kBusSectionType && nb.b.seqno == seqno)
                    nb.closedFrom = nb.closedTo = kind == kSwitchClose;
        } else if (typeCode == 7 && kind == kKindStart) {
            for (size_t k = 0; k < machines.size(); ++k)
                if (machines[k].typeCode == 7 && machines[k].seqno == seqno)
                    beginStart(k, e.record, "the start of induction machine " + std::to_string(seqno));
        } else if (typeCode == 8 && kind == kKindStart) {
            startSynchronousMotor(e.record);
        } else if (typeCode == 7 && kind >= kKindTorqueVariation && kind <= kKindTorqueRestart) {
            varyTorque(e, kind);
        } else if (typeCode == 15 && kind >= kKindWindStart && kind <= kKindWindRestart) {
            Controlled *c = controlledOf(seqno, 15);
            c->controller->event(kind, e.time, machineSignals(machines[c->machine], z));
        } else if (typeCode == 8 && kind >= kKindSynchronise) {
            Machine &m = *syncMachine(seqno);
            if (kind == kKindSynchronise)
                synchronise(m, e.record);
            else if (Controlled *c = controlledOf(seqno))
                c->controller->event(kind, eventReal(e.record, 16), machineSignals(m, z));
            else if (kind == kKindPowerSetPoint)
                m.pm = eventReal(e.record, 16) / m.ratingMva;
            // Off: the controller's output stays where it is, as it already does.
        } else if (kind == kKindClear) {
            std::erase_if(faults, [&](const Fault &f) { return f.typeCode == typeCode && f.seqno == seqno; });
        } else {
            const int node = faultNode(e);
            Fault f;
            f.typeCode = typeCode, f.seqno = seqno, f.node = node;
            f.type = eventInt(e.record, 16);
            f.y = f.type == kThreePhase ? faultAdmittance(e, nodeKv[node]) : unbalancedFaultAdmittance(e, node, f);
            f.bolted = f.y.real() >= kBoltedAdmittance;
            f.appliedAt = t;
            f.vBefore = node >= 0 && node < static_cast<int>(nodeKv.size()) ? voltage(node) : Complex();
            faults.push_back(f);
            if (!firstFaultType)
                firstFaultType = eventInt(e.record, 16);
        }
        // The element's name lies beyond the bytes an event passes: the type code and number
        // name it.
        notes.push_back(FixedNumber(t, 5) + " s: event kind " + std::to_string(kind) + " on element " +
                        std::to_string(typeCode) + "/" + std::to_string(seqno));
        patternStale = true;
    }

    // Switches a machine on through its start's starter: its load's torque the start's percent
    // of rated (a load of kinds 1 to 3) and its static friction the start's.
    void beginStart(size_t k, const TTSEventRec &e, const std::string &what, bool field = false)
    {
        Machine &m = machines[k];
        m.connected = true;
        MechanicalLoad &load = m.induction.load;
        const double percent = eventReal(e, 24);
        if (load.kind >= 1 && load.kind <= 3 && percent > 0.0)
            load.scale = percent / 100.0;
        load.stiction = std::max(0.0, static_cast<double>(eventReal(e, 20))) / 100.0;
        Start st;
        st.machine = static_cast<int>(k);
        st.stages = startStages(e, m, what);
        st.begun = st.stageBegun = t;
        st.fieldPending = field;
        m.induction.starter = st.stages.empty() ? StarterStage{} : st.stages.front().starter;
        std::erase_if(starts, [&](const Start &other) { return other.machine == st.machine; });
        starts.push_back(st);
    }

    // A synchronous motor's start: off line and at standstill, its rotor without flux and its
    // field shorted, it is switched on through its starter and runs up on its damper and field
    // windings as an induction motor, driving its load; once on line at kFieldSpeed its field
    // is applied and it pulls into step.
    void startSynchronousMotor(const TTSEventRec &e)
    {
        Machine &m = *syncMachine(eventInt(e, 0));
        const std::string what = "the start of synchronous machine " + m.name;
        if (m.connected)
            throw EngineError(kErrorUnsupported, what + " at " + FixedNumber(t, 5) + " s: it is on line already");
        double *x = &z[m.stateOffset];
        for (int s = 1; s < stateCount(m.model); ++s)
            x[s] = 0.0; // standstill, no flux
        m.efd = 0.0;
        m.pm = 0.0;
        m.drivesLoad = true;
        beginStart(static_cast<size_t>(&m - machines.data()), e, what, true);
        updateRates();
    }

    // Starts, stops or restarts an induction machine's torque variation.
    void varyTorque(const Event &e, int kind)
    {
        const int seqno = eventInt(e.record, 0);
        int machine = -1;
        for (size_t k = 0; k < machines.size(); ++k)
            if (machines[k].typeCode == 7 && machines[k].seqno == seqno)
                machine = static_cast<int>(k);
        auto found = std::find_if(variations.begin(), variations.end(),
                                  [&](const TorqueVariation &v) { return v.machine == machine; });
        if (kind == kKindTorqueVariation) {
            TorqueVariation v;
            v.machine = machine;
            v.type = eventInt(e.record, 16);
            v.peakToPeak = eventReal(e.record, 20), v.cycle = eventReal(e.record, 24);
            v.increase = eventReal(e.record, 28), v.rise = eventReal(e.record, 32);
            v.singleShot = eventInt(e.record, 36) == 1;
            v.curve = e.curve;
            v.origin = t;
            v.running = true;
            if (found != variations.end())
                *found = v;
            else
                variations.push_back(v);
        } else if (found != variations.end()) {
            found->running = kind == kKindTorqueRestart;
            found->origin = t;
        }
        applyVariations(t);
    }

    // Each varied machine's load at a time: the trapezoidal rule takes it at the step's end.
    void applyVariations(double time)
    {
        for (const TorqueVariation &v : variations)
            machines[v.machine].induction.load.factor = v.factor(time);
    }

    // A synchronous machine off line, unloaded at synchronous speed with the EMF e (system
    // frame): its states, field voltage and mechanical power (0) for that.
    void runUnloaded(Machine &m, Complex e)
    {
        try {
            initialiseMachine(m, e, Complex{}, &z[m.stateOffset]);
        } catch (const std::invalid_argument &error) {
            throw EngineError(kErrorMachineData, error.what());
        }
    }

    // The controllers of a synchronous machine (or another kind's element) of an event, or none.
    Controlled *controlledOf(int seqno, int typeCode = 8)
    {
        for (Controlled &c : controlled)
            if (machines[c.machine].seqno == seqno && machines[c.machine].typeCode == typeCode)
                return &c;
        return nullptr;
    }

    Machine *syncMachine(int seqno)
    {
        for (Machine &m : machines)
            if (m.typeCode == 8 && m.seqno == seqno && m.model != MachineModel::Infeed)
                return &m;
        return nullptr;
    }

    // Synchronising: the machine, off line, is switched on with its open-circuit EMF differing
    // from its busbar's voltage by the event's voltage (pu) and angle (degrees) differences;
    // its prime mover, held, stays unloaded.
    void synchronise(Machine &m, const TTSEventRec &e)
    {
        if (m.connected)
            throw EngineError(kErrorUnsupported, "synchronous machine " + m.name + " is on line already at " +
                                                     FixedNumber(t, 5) + " s: it cannot be synchronised");
        const Complex v = voltage(m.node);
        const double magnitude = std::abs(v) + eventReal(e, 16), angle = std::arg(v) + eventReal(e, 20) / kDeg;
        runUnloaded(m, std::polar(magnitude, angle));
        m.connected = true;
        updateRates();
    }

    // Refuses an event this engine cannot act on, naming it.
    void checkEvent(const Event &event)
    {
        const TTSEventRec &e = event.record;
        const double time = event.time;
        const int typeCode = eventInt(e, 4), seqno = eventInt(e, 0), kind = eventInt(e, 12);
        const std::string what = "the event at " + FixedNumber(time, 4) + " s on element " + std::to_string(typeCode) +
                                 "/" + std::to_string(seqno);
        if (!(time >= 0.0))
            throw EngineError(kErrorBadEvent, what + " lies before the start");
        if (typeCode == 6) {
            const auto sw = std::find_if(switches.begin(), switches.end(),
                                         [&](const TTSSwitchRec &s) { return s.SeqNo == seqno; });
            if (sw == switches.end())
                throw EngineError(kErrorNoElement, what + " names no switch that was loaded");
            if (kind != kSwitchOpen && kind != kSwitchClose)
                throw EngineError(kErrorUnsupported, what + " is of a kind a switch does not have");
            TTSSwitchRec probe = *sw;
            std::vector<NetBranch> keepBranches = branches;
            std::vector<Load> keepLoads = loads;
            std::vector<Machine> keepMachines = machines;
            const bool found = setSwitch(probe, kind == kSwitchOpen);
            branches = keepBranches, loads = keepLoads, machines = keepMachines;
            if (!found)
                throw EngineError(kErrorNoElement, what + ": the switch's parent is not in the network");
            return;
        }
        if (typeCode == kBusSectionType) {
            if (joinedBusSections.count(seqno))
                throw EngineError(kErrorUnsupported, what + ": the bus section's busbars cannot stand apart (an element "
                                                            "there does not name its busbar)");
            if (!std::any_of(branches.begin(), branches.end(), [&](const NetBranch &nb) {
                    return nb.b.typeCode == kBusSectionType && nb.b.seqno == seqno;
                }))
                throw EngineError(kErrorNoElement, what + " names no bus section of the network");
            if (kind != kSwitchOpen && kind != kSwitchClose)
                throw EngineError(kErrorUnsupported, what + " is of a kind a bus section does not have");
            return;
        }
        const bool faultKind = kind == kKindFault || (typeCode == 1 && kind == kKindFaultAtStart);
        if (typeCode == 7 && kind == kKindStart) {
            if (!inductionRecords.count(seqno))
                throw EngineError(kErrorNoElement, what + " starts no induction machine that was loaded");
            for (const Machine &m : machines)
                if (m.typeCode == 7 && m.seqno == seqno)
                    startStages(e, m, what);
            return;
        }
        if (typeCode == 7 && kind >= kKindTorqueVariation && kind <= kKindTorqueRestart) {
            if (!inductionRecords.count(seqno))
                throw EngineError(kErrorNoElement, what + " names no induction machine that was loaded");
            const int type = eventInt(e, 16);
            if (kind == kKindTorqueVariation) {
                if (type < 1 || type > 4)
                    throw EngineError(kErrorEventFields, what + ": torque variation type " + std::to_string(type) + " is not 1 to 4");
                if (type == 1 && !(eventReal(e, 24) > 0.0))
                    throw EngineError(kErrorEventFields, what + ": a sinusoidal variation's repetition cycle must be above 0 s");
                if (type == 4 && event.curve.empty())
                    throw EngineError(kErrorEventFields, what + ": the variation's time-variant function has no points");
            }
            return;
        }
        if (typeCode == 8 && kind == kKindStart) {
            const Machine *m = syncMachine(seqno);
            if (!m)
                throw EngineError(kErrorNoElement, what + " starts no synchronous machine that was loaded");
            if (m->model != MachineModel::Subtransient)
                throw EngineError(kErrorUnsupported, what + ": a classical machine has no damper windings to start on "
                                                            "(give it the subtransient model)");
            if (eventInt(e, 16) == kRotorResistance)
                throw EngineError(kErrorUnsupported, what + ": a synchronous machine's rotor takes no starting resistance");
            startStages(e, *m, what);
            return;
        }
        if (typeCode == 15 && kind >= kKindWindStart && kind <= kKindWindRestart) {
            if (!controlledOf(seqno, 15))
                throw EngineError(kErrorUnsupported, what + ": the wind drives no model of this wind turbine generator");
            return;
        }
        if (typeCode == 8 && kind >= kKindSynchronise) {
            if (!syncMachine(seqno))
                throw EngineError(kErrorNoElement, what + " names no synchronous machine that was loaded");
            const Controlled *c = controlledOf(seqno);
            if (c && kind != kKindSynchronise && !c->controller->takesEvent(kind))
                throw EngineError(kErrorUnsupported, what + ": event kind " + std::to_string(kind) +
                                                         " is not taken by the machine's AVR or governor model");
            if (!c && kind != kKindSynchronise && kind != kKindAvrOff && kind != kKindGovernorOff && kind != kKindPowerSetPoint)
                throw EngineError(kErrorUnsupported, what + ": event kind " + std::to_string(kind) +
                                                         " needs the machine's AVR or governor model, whose output is held");
            return;
        }
        if (!faultKind && kind != kKindClear)
            throw EngineError(kErrorUnsupported, what + ": event kind " + std::to_string(kind) + " is not modelled");
        bool known = false;
        if (typeCode == 1)
            known = nodeOfBusbar(seqno) >= 0;
        else if (isBranchType(typeCode))
            known = std::any_of(branches.begin(), branches.end(),
                                [&](const NetBranch &nb) { return nb.b.typeCode == typeCode && nb.b.seqno == seqno; });
        else if (typeCode == 7 || typeCode == 8 || typeCode == 15)
            known = std::any_of(block.sources.begin(), block.sources.end(),
                                [&](const vostrel::TdfSource &s) { return s.typeCode == typeCode && s.seqno == seqno; });
        if (!known)
            throw EngineError(kErrorNoElement, what + " names no element of the network");
        if (faultKind && (eventInt(e, 16) < 1 || eventInt(e, 16) > kThreePhase))
            throw EngineError(kErrorUnsupported, what + ": fault type " + std::to_string(eventInt(e, 16)) + " is not 1 to 4");
    }

    // --- Outputs ---------------------------------------------------------------------------

    double reference() const
    {
        for (const Machine &m : machines)
            if (m.seqno == referenceMachine && m.typeCode == 8 && m.model != MachineModel::Infeed)
                return z[m.stateOffset];
        return 0.0;
    }

    double nodeAngleDeg(int node) const
    {
        for (const Fault &f : faults)
            if (f.node == node && f.bolted)
                return 0.0;
        return std::arg(voltage(node)) * kDeg;
    }

    double quantityValue(const Plot &p) const
    {
        const Quantity q = p.quantity.quantity;
        switch (p.quantity.element) {
        case PlotElement::Busbar: {
            const int node = p.index;
            const Complex v = voltage(node);
            switch (q) {
            case Quantity::BusbarVoltagePu: return std::abs(v);
            case Quantity::BusbarVoltageKv: return std::abs(v) * nodeKv[node];
            case Quantity::BusbarAngleDeg: return nodeAngleDeg(node);
            default: return nodeFrequency(node);
            }
        }
        case PlotElement::Branch: {
            const auto [from, to] = branchEnds(p.index);
            return endQuantity(p.quantity.end == 2 ? to : from, q);
        }
        case PlotElement::Winding: return endQuantity(branchEnds(p.index).first, q);
        case PlotElement::Shunt:
            if (q == Quantity::ShuntControllerOutputPu)
                return shuntControllerOutput(block.loads[p.index]);
            if (q == Quantity::ShuntControllerBlock)
                return shuntController(block.loads[p.index].seqno)
                    ->controller->blockOutput(ControllerBlockOrdinal(p.record.QuantityCode))
                    .value_or(0.0);
            return endQuantity(shuntEnd(block.loads[p.index]), q);
        case PlotElement::Wtg:
            if (q == Quantity::WtgControllerBlock) {
                const int code = p.record.QuantityCode;
                return wtgControllerOf.at(p.record.SeqNo)
                    ->blockOutput(ControllerBlockModel(code), ControllerBlockOrdinal(code))
                    .value_or(0.0);
            }
            return wtgQuantity(block.sources[p.index], q);
        case PlotElement::Induction: return inductionQuantity(machines[p.index], q);
        case PlotElement::Fault: return faultQuantity(q);
        case PlotElement::SyncMachine: break;
        }
        const Machine &m = machines[p.index];
        const Complex v = voltage(m.node);
        const MachineOutput out = evaluateMachine(m, &z[m.stateOffset], v);
        const Complex i = out.current / m.toSystem;
        switch (q) {
        case Quantity::MachineAngleDeg: return z[m.stateOffset] * kDeg;
        case Quantity::MachineRelativeAngleDeg: return (z[m.stateOffset] - reference()) * kDeg;
        case Quantity::MachineSpeedPu: return z[m.stateOffset + 1];
        case Quantity::MachinePPu: return (v * std::conj(i)).real();
        case Quantity::MachineQPu: return (v * std::conj(i)).imag();
        case Quantity::MachineMechanicalPu: return mechanicalPower(m, z[m.stateOffset + 1]);
        case Quantity::MachineFieldVoltagePu: return m.efd;
        case Quantity::MachineAirGapPowerPu: return out.pe;
        case Quantity::MachineTerminalPu: return std::abs(v);
        case Quantity::MachineTerminalKv: return std::abs(v) * nodeKv[m.node];
        case Quantity::MachineTerminalAngleDeg: return std::arg(v) * kDeg;
        case Quantity::MachineEmfPu: return machineEmf(m);
        case Quantity::MachineCurrentPu: return std::abs(i);
        case Quantity::MachineControllerBlock: {
            const int code = p.record.QuantityCode;
            return controllerOf.at(m.seqno)->blockOutput(ControllerBlockModel(code), ControllerBlockOrdinal(code)).value_or(0.0);
        }
        default: return 0.0;
        }
    }

    // A quantity at an element's end; 0 for a current in kA at a node without a nominal voltage.
    double endQuantity(const End &e, Quantity q) const
    {
        float values[8];
        endValues(e, values);
        const double value = [&]() -> double {
            switch (q) {
            case Quantity::EndCurrentKa: return values[3];
            case Quantity::EndCurrentAngleDeg: return values[4];
            case Quantity::EndPMw: return values[0];
            case Quantity::EndQMvar: return values[1];
            case Quantity::EndSMva: return values[2];
            case Quantity::EndPowerFactorAngleDeg:
                return std::abs(e.i) > 0.0 ? std::remainder(std::arg(e.v) - std::arg(e.i), 2.0 * std::numbers::pi) * kDeg : 0.0;
            case Quantity::EndVoltagePu: return values[5];
            case Quantity::EndVoltageKv: return values[6];
            case Quantity::EndVoltageAngleDeg: return values[7];
            default: return 0.0;
            }
        }();
        return value == kNoValue ? 0.0 : value;
    }

    // A controlled shunt's running controller; null for a shunt without one.
    const ControlledShunt *shuntController(int seqno) const
    {
        for (const ControlledShunt &c : controlledShunts)
            if (c.seqno == seqno)
                return &c;
        return nullptr;
    }

    // A controlled shunt's controller output, its susceptance multiplier (1 while it holds the
    // load-flow state); 0 for another shunt.
    double shuntControllerOutput(const vostrel::TdfLoad &l) const
    {
        if (l.shuntType != kControlledShunt)
            return 0.0;
        const ControlledShunt *c = shuntController(l.seqno);
        return c ? c->now.b : 1.0;
    }

    // A shunt of the block at its node: the current it draws while connected.
    End shuntEnd(const vostrel::TdfLoad &l) const
    {
        End end{true, false, l.node, voltage(l.node), {}};
        for (const Load &live : loads)
            if (live.typeCode == l.typeCode && live.seqno == l.seqno && live.connected)
                end.closed = true, end.i = loadCurrent(live, end.v);
        return end;
    }

    // A wind turbine generator modelled as a machine (its induction machine or its converter);
    // null for one held at its load-flow output.
    const Machine *wtgMachine(int seqno) const
    {
        for (const Machine &m : machines)
            if (m.typeCode == 15 && m.seqno == seqno)
                return &m;
        return nullptr;
    }

    // A wind turbine generator's current into the network, and whether it is connected: its
    // machine's, or the admittance holding its load-flow output.
    std::pair<Complex, bool> wtgCurrent(const vostrel::TdfSource &s) const
    {
        if (const Machine *m = wtgMachine(s.seqno))
            return {evaluateMachine(*m, &z[m->stateOffset], voltage(s.node)).current, m->connected};
        for (const Load &live : loads)
            if (live.typeCode == 15 && live.seqno == s.seqno && live.connected)
                return {-loadCurrent(live, voltage(s.node)), true};
        return {{}, false};
    }

    // Torques generated, pu on its rating: an induction machine's at its rotor's speed, its
    // electrical torque what its air gap passes to the network and its mechanical torque the
    // turbine's against it (the opposite of the electrical one in steady state); a converter, or
    // a turbine held, at synchronous speed, its electrical torque the power it sends on its
    // rating.
    double wtgQuantity(const vostrel::TdfSource &s, Quantity q) const
    {
        const Complex out = voltage(s.node) * std::conj(wtgCurrent(s).first) * block.baseMva;
        double speed = 1.0, te = s.ratingMva > 0.0 ? out.real() / s.ratingMva : 0.0, tm = -te;
        if (const Machine *m = wtgMachine(s.seqno); m && m->model == MachineModel::Induction) {
            speed = 1.0 - z[m->stateOffset];
            te = -evaluateMachine(*m, &z[m->stateOffset], voltage(s.node)).pe;
            tm = -m->pm / std::max(speed, 0.1);
        }
        switch (q) {
        case Quantity::WtgSpeedPu: return speed;
        case Quantity::WtgElectricalTorquePu: return te;
        case Quantity::WtgMechanicalTorquePu: return tm;
        case Quantity::WtgPMw: return out.real();
        default: return out.imag();
        }
    }

    double inductionQuantity(const Machine &m, Quantity q) const
    {
        const Complex v = voltage(m.node);
        const MachineOutput out = evaluateMachine(m, &z[m.stateOffset], v);
        const Complex drawn = -out.current;
        const double speed = 1.0 - z[m.stateOffset];
        const double te = out.pe, tl = m.connected ? loadTorque(m.induction.load, speed) : 0.0;
        const Complex s = v * std::conj(drawn) * block.baseMva;
        switch (q) {
        case Quantity::InductionSpeedPu: return speed;
        case Quantity::InductionElectricalTorquePu: return te;
        case Quantity::InductionMechanicalTorquePu: return tl;
        case Quantity::InductionAcceleratingTorquePu: return te - tl;
        case Quantity::InductionCurrentPu: return std::abs(drawn / m.toSystem);
        case Quantity::InductionTerminalPu: return std::abs(v);
        case Quantity::InductionTerminalKv: return std::abs(v) * nodeKv[m.node];
        case Quantity::InductionTerminalAngleDeg: return nodeAngleDeg(m.node);
        case Quantity::InductionPMw: return s.real();
        case Quantity::InductionQMvar: return s.imag();
        case Quantity::InductionPowerFactorAngleDeg:
            return std::abs(drawn) > 0.0 ? std::remainder(std::arg(v) - std::arg(drawn), 2.0 * std::numbers::pi) * kDeg : 0.0;
        case Quantity::InductionCurrentKa: return std::max(0.0, currentKa(drawn, m.node));
        default: return std::abs(drawn) > 0.0 ? std::arg(drawn) * kDeg : 0.0;
        }
    }

    // The EMF behind the model's reactance: E'' of a subtransient machine, E' of a classical one.
    double machineEmf(const Machine &m) const
    {
        return m.model == MachineModel::Subtransient ? std::abs(Complex(z[m.stateOffset + 5], z[m.stateOffset + 4])) : m.emf;
    }

    double nodeFrequency(int node) const
    {
        const double f0 = omega0 / (2.0 * std::numbers::pi);
        if (lastStep <= 0.0)
            return f0;
        const Complex previous(previousVoltages[2 * node], previousVoltages[2 * node + 1]);
        double change = std::arg(voltage(node)) - std::arg(previous);
        change = std::remainder(change, 2.0 * std::numbers::pi);
        return f0 + change / lastStep / (2.0 * std::numbers::pi);
    }

    // --- Faults -----------------------------------------------------------------------------

    // The sequence currents into a fault and the voltages at it, from the positive sequence's
    // voltage there and the sequences' connection of its type.
    FaultSequences faultSequences(const Fault &f) const { return faultSequences(f, voltage(f.node)); }

    // The same with the positive sequence's voltage at the fault standing at v1.
    FaultSequences faultSequences(const Fault &f, Complex v1) const
    {
        FaultSequences q;
        const Complex i1 = v1 * f.y;
        q.v[1] = v1, q.i[1] = i1;
        switch (f.type) {
        case 1: // phase a to earth: the three in series
            if (f.zeroPath)
                q.i[2] = q.i[0] = i1;
            break;
        case 2: // phases b and c: negative against positive
            q.i[2] = -i1;
            break;
        case 3: // b and c to earth: negative and zero in parallel
            if (f.zeroPath) {
                const Complex z2 = f.z2 + f.zf, z0 = f.z0 + f.zf + 3.0 * f.ze;
                q.i[2] = -i1 * z0 / (z2 + z0);
                q.i[0] = -i1 * z2 / (z2 + z0);
            } else {
                q.i[2] = -i1;
            }
            break;
        default:
            break;
        }
        q.v[2] = -f.z2 * q.i[2];
        q.v[0] = -f.z0 * q.i[0];
        return q;
    }

    static std::array<Complex, 3> phaseCurrents(const FaultSequences &q)
    {
        const Complex a = std::polar(1.0, 2.0 * std::numbers::pi / 3.0);
        return {q.i[0] + q.i[1] + q.i[2], q.i[0] + a * a * q.i[1] + a * q.i[2], q.i[0] + a * q.i[1] + a * a * q.i[2]};
    }

    // Once the network has solved with a fault that struck, what its direct-current components
    // start from: the phase currents at that instant and the network's X/R behind the fault.
    void captureFaultInceptions()
    {
        for (Fault &f : faults) {
            if (f.inceptionKnown)
                continue;
            f.inceptionKnown = true;
            const FaultSequences q = faultSequences(f);
            f.phaseAtInception = phaseCurrents(q);
            f.dcTimeConstant = 0.0;
            if (std::abs(q.i[1]) < 1e-12 || std::abs(f.vBefore) < 1e-9)
                continue;
            const Complex z = (f.vBefore - q.v[1]) / q.i[1];
            if (z.imag() <= 0.0)
                continue; // nothing inductive holds a direct current
            f.dcTimeConstant = z.real() > 1e-12 ? z.imag() / (omega0 * z.real()) : std::numeric_limits<double>::infinity();
        }
    }

    // A phase's direct-current component (per unit, signed): the fault strikes as the reference
    // angle passes zero, so it starts as the opposite of the instantaneous value of the phase's
    // alternating current then, -sqrt 2 Re(I), the current into the fault having been none, and
    // decays with the network's time constant.
    double faultDcComponent(const Fault &f, int phase) const
    {
        if (!f.inceptionKnown || f.dcTimeConstant <= 0.0)
            return 0.0;
        return -std::sqrt(2.0) * f.phaseAtInception[static_cast<size_t>(phase)].real() *
               std::exp(-(t - f.appliedAt) / f.dcTimeConstant);
    }

    // A quantity of the first fault still applied; 0 without one.
    double faultQuantity(Quantity quantity) const
    {
        if (faults.empty())
            return 0.0;
        const Fault &f = faults.front();
        const FaultSequences q = faultSequences(f);
        const Complex a = std::polar(1.0, 2.0 * std::numbers::pi / 3.0);
        const std::array<Complex, 3> phase = phaseCurrents(q);
        auto ka = [&](Complex i) { return std::max(0.0, currentKa(i, f.node)); };
        const double kaPerPu = ka(Complex(1.0, 0.0));
        switch (quantity) {
        case Quantity::FaultPositiveVoltagePu: return std::abs(q.v[1]);
        case Quantity::FaultNegativeVoltagePu: return std::abs(q.v[2]);
        case Quantity::FaultZeroVoltagePu: return std::abs(q.v[0]);
        case Quantity::FaultPhaseVoltagePu: {
            // Phase a's for a fault to earth on it and a three-phase one, b's otherwise.
            const Complex va = q.v[0] + q.v[1] + q.v[2], vb = q.v[0] + a * a * q.v[1] + a * q.v[2];
            return std::abs(f.type == 1 || f.type == kThreePhase ? va : vb);
        }
        case Quantity::FaultLevelMva:
            return std::sqrt(3.0) * nodeKv[f.node] * std::max({ka(phase[0]), ka(phase[1]), ka(phase[2])});
        case Quantity::FaultPhaseAKa: return ka(phase[0]);
        case Quantity::FaultPhaseBKa: return ka(phase[1]);
        case Quantity::FaultPhaseCKa: return ka(phase[2]);
        case Quantity::FaultNeutralKa:
        case Quantity::FaultEarthKa: return ka(3.0 * q.i[0]);
        case Quantity::FaultSubtransientKa: return faultParts.subtransient;
        case Quantity::FaultTransientKa: return faultParts.transient;
        case Quantity::FaultSteadyStateKa: return faultParts.steady;
        case Quantity::FaultSynchronousShareKa: return faultParts.synchronous;
        case Quantity::FaultInductionShareKa: return faultParts.induction;
        case Quantity::FaultNetworkShareKa: return faultParts.network;
        case Quantity::FaultDcAKa: return faultDcComponent(f, 0) * kaPerPu;
        case Quantity::FaultDcBKa: return faultDcComponent(f, 1) * kaPerPu;
        case Quantity::FaultDcCKa: return faultDcComponent(f, 2) * kaPerPu;
        case Quantity::FaultPeakKa: {
            // The largest instantaneous value a phase can reach now: its alternating current's
            // crest on top of its direct-current component.
            double peak = 0.0;
            for (int k = 0; k < 3; ++k)
                peak = std::max(peak, std::sqrt(2.0) * std::abs(phase[static_cast<size_t>(k)]) + std::abs(faultDcComponent(f, k)));
            return peak * kaPerPu;
        }
        default: return std::max({ka(phase[0]), ka(phase[1]), ka(phase[2])}); // the total
        }
    }

    // --- The symmetrical fault current's parts ---------------------------------------------

    // Sources the run holds at their load-flow output as admittances: induction machines and wind
    // turbine generators passed without their records.
    static bool heldSource(const Load &l) { return l.typeCode == 7 || l.typeCode == 15; }

    // The network about its present point without its sources: its admittances (faults
    // included), each load's constant power and current parts as the admittance they have now;
    // the held sources left out.
    void passiveNetwork(LinearisedNetwork &net) const
    {
        for (const auto &[r, c, y] : networkEntries)
            net.addAdmittance(r, c, y);
        for (const Load &l : loads) {
            if (!l.connected)
                continue;
            const Complex v = voltage(l.node);
            if (heldSource(l))
                net.addAdmittance(l.node, l.node, -l.y);
            else if (std::abs(v) > 0.0)
                net.addAdmittance(l.node, l.node, nonlinearLoadCurrent(l, v) / v);
            if (l.yControl != Complex{})
                net.addAdmittance(l.node, l.node, l.yControl);
        }
    }

    // The first fault's symmetrical current, in its largest phase, in parts. The decrement: the
    // network solved with every machine's transient EMFs behind its transient reactances, and
    // again with its field voltage behind its synchronous reactances, gives the currents I' and
    // I; the subtransient part is the current less I', the transient I' less I, the steady
    // state I (a machine without those levels, a classical one, an infeed or an induction
    // machine, gives its own current in each). The shares: the currents the synchronous
    // machines, the induction machines and the rest (infeeds, held sources) feed at their
    // terminals, each carried alone to the fault by the network without sources; they add up,
    // as phasors, to the fault's current.
    void computeFaultParts()
    {
        faultParts = {};
        if (faults.empty())
            return;
        const Fault &f = faults.front();
        const std::array<Complex, 3> total = phaseCurrents(faultSequences(f));
        size_t phase = 0;
        for (size_t k = 1; k < 3; ++k)
            if (std::abs(total[k]) > std::abs(total[phase]))
                phase = k;
        auto ka = [&](Complex v1) { return std::max(0.0, currentKa(phaseCurrents(faultSequences(f, v1))[phase], f.node)); };
        enum { Synchronous, Induction, Rest };
        std::vector<std::pair<int, Complex>> fed[3];
        for (const Machine &m : machines) {
            const int group = m.model == MachineModel::Infeed || m.typeCode == 15 ? Rest
                              : m.typeCode == 8                                  ? Synchronous
                                                                                 : Induction;
            fed[group].emplace_back(m.node, evaluateMachine(m, &z[m.stateOffset], voltage(m.node)).current);
        }
        for (const Load &l : loads)
            if (l.connected && heldSource(l))
                fed[l.typeCode == 7 ? Induction : Rest].emplace_back(l.node, -l.y * voltage(l.node));
        LinearisedNetwork &net = faultNetwork;
        net.reset(nodeCount);
        passiveNetwork(net);
        if (!net.factorise())
            return;
        double shares[3];
        for (int g = 0; g < 3; ++g)
            shares[g] = ka(net.voltages(fed[g])[f.node]);
        auto atLevel = [&](EmfLevel level) {
            net.reset(nodeCount);
            passiveNetwork(net);
            std::vector<std::pair<int, Complex>> constant;
            for (const Machine &m : machines) {
                const double *states = &z[m.stateOffset];
                const AffineCurrent a = affineCurrentOf([&](Complex v) { return currentBehind(m, states, v, level); });
                net.addSourceSlope(m.node, a.slope);
                constant.emplace_back(m.node, a.constant);
            }
            for (const Load &l : loads)
                if (l.connected && heldSource(l))
                    net.addAdmittance(l.node, l.node, l.y);
            return net.factorise() ? ka(net.voltages(constant)[f.node]) : 0.0;
        };
        const double whole = ka(voltage(f.node)), transient = atLevel(EmfLevel::Transient), steady = atLevel(EmfLevel::Synchronous);
        faultParts = {whole - transient, transient - steady, steady, shares[Synchronous], shares[Induction], shares[Rest]};
    }

    // --- Flows ------------------------------------------------------------------------------

    // The currents into a branch part at its two ends (none at an open end).
    std::pair<Complex, Complex> partCurrents(const NetBranch &nb) const
    {
        if (!nb.b.inService)
            return {};
        const vostrel::BranchAdmittance &y = nb.y;
        const Complex vf = voltage(nb.b.fromNode), vt = voltage(nb.b.toNode);
        return {y.ff * vf + y.ft * vt, y.tf * vf + y.tt * vt};
    }

    // The two ends of the block's branch `element`: a line split at a fault keeps one in each
    // part.
    std::pair<End, End> branchEnds(int element) const
    {
        std::pair<End, End> ends;
        for (const NetBranch &nb : branches) {
            if (nb.element != element)
                continue;
            const auto [iFrom, iTo] = partCurrents(nb);
            if (nb.fromEnd)
                ends.first = {true, nb.b.inService && nb.closedFrom, nb.b.fromNode, voltage(nb.b.fromNode), iFrom};
            if (nb.toEnd)
                ends.second = {true, nb.b.inService && nb.closedTo, nb.b.toNode, voltage(nb.b.toNode), iTo};
        }
        return ends;
    }

    // The complex power into the block's branch `element` at both ends of all its parts: its
    // losses, MW and MVAr.
    Complex branchLosses(int element) const
    {
        Complex loss;
        for (const NetBranch &nb : branches)
            if (nb.element == element) {
                const auto [iFrom, iTo] = partCurrents(nb);
                loss += voltage(nb.b.fromNode) * std::conj(iFrom) + voltage(nb.b.toNode) * std::conj(iTo);
            }
        return loss * block.baseMva;
    }

    // A current in kA at a node of nominal voltage; -1 at a node without one.
    double currentKa(Complex i, int node) const
    {
        const double kv = node >= 0 ? nodeKv[node] : 0.0;
        return kv > 0.0 ? std::abs(i) * block.baseMva / (std::sqrt(3.0) * kv) : -1.0;
    }

    // An end's P, Q, S into the element (MW, MVAr, MVA), its current (kA) and the current's angle
    // (degrees), the voltage (pu, kV) and its angle (degrees); no values for an end the element
    // does not have.
    void endValues(const End &e, float (&out)[8]) const
    {
        std::fill(std::begin(out), std::end(out), kNoValue);
        if (!e.present)
            return;
        const Complex s = e.v * std::conj(e.i) * block.baseMva;
        const double ka = currentKa(e.i, e.node);
        out[0] = static_cast<float>(s.real());
        out[1] = static_cast<float>(s.imag());
        out[2] = static_cast<float>(std::abs(s));
        out[3] = ka >= 0.0 ? static_cast<float>(ka) : kNoValue;
        out[4] = static_cast<float>(std::abs(e.i) > 0.0 ? std::arg(e.i) * kDeg : 0.0);
        out[5] = static_cast<float>(std::abs(e.v));
        out[6] = nodeKv[e.node] > 0.0 ? static_cast<float>(std::abs(e.v) * nodeKv[e.node]) : kNoValue;
        out[7] = static_cast<float>(nodeAngleDeg(e.node));
    }

    TTSBranchResultRec *nextBranchResult(int typeCode, size_t &cursor, const char *entry)
    {
        require(Phase::Running, entry);
        const int element = nextOf(block.branches, cursor, [&](const vostrel::TdfBranch &b) {
            return b.typeCode == typeCode && b.seqno > 0;
        });
        if (element < 0)
            return nullptr;
        const auto [from, to] = branchEnds(element);
        TTSBranchResultRec &r = branchRecord;
        r = {};
        r.SeqNo = block.branches[element].seqno;
        float values[8];
        endValues(from, values);
        putReals(r, offsetof(TTSBranchResultRec, RealVal1), values);
        endValues(to, values);
        putReals(r, offsetof(TTSBranchResultRec, RealVal9), values);
        const Complex loss = branchLosses(element);
        r.RealVal17 = static_cast<float>(loss.real());
        r.RealVal18 = static_cast<float>(loss.imag());
        r.RealVal19 = static_cast<float>(largestCurrent[element]);
        r.RealVal20 = static_cast<float>(largestCurrentAt[element]);
        r.IntVal1 = r.IntVal2 = 1;
        r.IntVal3 = 0;
        r.Connection = from.closed ? 1 : 0;
        r.Connection2 = to.closed ? 1 : 0;
        return &r;
    }

    void trackLargestCurrents()
    {
        // Squared, in kA: no root but for a new largest.
        auto squaredKa = [&](Complex i, int node) {
            const double kv = nodeKv[node], scale = kv > 0.0 ? block.baseMva / kv : 0.0;
            return std::norm(i) * scale * scale / 3.0;
        };
        for (const NetBranch &nb : branches) {
            if (!nb.b.inService || nb.element < 0)
                continue;
            const auto [iFrom, iTo] = partCurrents(nb);
            const double squared = std::max(nb.fromEnd ? squaredKa(iFrom, nb.b.fromNode) : 0.0,
                                            nb.toEnd ? squaredKa(iTo, nb.b.toNode) : 0.0);
            double &largest = largestCurrent[nb.element];
            if (squared > largest * largest)
                largest = std::sqrt(squared), largestCurrentAt[nb.element] = t;
        }
    }

    TTSStepValuesRec *stepRecord(double time, double length, int marker)
    {
        Timer timer{timings.output};
        stepValues.resize(plots.size());
        // The files at the start and at each output time the step lands on (once, not again
        // after an event's switching there); other steps build no row.
        const bool written = outputWanted && (time < 0.0 || (length > 0.0 && atOutputTime()));
        std::string row = written ? FixedNumber(t, 6) : std::string();
        if (wantsFaultParts)
            computeFaultParts();
        for (size_t k = 0; k < plots.size(); ++k) {
            const double real = quantityValue(plots[k]);
            stepValues[k] = static_cast<float>((real - plots[k].legend.Offset) / plots[k].legend.Multiplier);
            if (written)
                row += "," + FixedNumber(real, 6);
        }
        if (written) {
            csv += row + "\n";
            if (listingWanted)
                listResults();
        }
        step.Time = static_cast<float>(time);
        step.StepNumber = static_cast<int32_t>(stepNumber);
        step.StepLength = static_cast<float>(length);
        step.Values = stepValues.empty() ? nullptr : stepValues.data();
        step.EventMarker = marker;
        trackExtremes();
        return &step;
    }

    bool atOutputTime() const
    {
        return std::any_of(outputTimes.begin(), outputTimes.end(), [&](float o) { return std::abs(o - t) < kTimeEpsilon; });
    }

    // The listing's results at the time reached: the busbars' voltages and the listed
    // branches' flows, as the set-up asks.
    void listResults()
    {
        std::string &out = listingResults;
        out += "\nTime " + FixedNumber(t, 5) + " s\n";
        if (setup.WriteBusbarVoltages == 1) {
            out += "  Busbar          kV          V pu      V kV    Angle deg\n";
            for (const vostrel::TdfBusbar &b : block.busbars) {
                const Complex v = voltage(b.node);
                out += "  " + padded(b.name.empty() ? std::to_string(b.seqno) : b.name, 12) + padded(FixedNumber(nodeKv[b.node], 3), 12, true) +
                       padded(FixedNumber(std::abs(v), 5), 12, true) + padded(FixedNumber(std::abs(v) * nodeKv[b.node], 4), 10, true) +
                       padded(FixedNumber(nodeAngleDeg(b.node), 3), 13, true) + "\n";
            }
        }
        if (!listedBranches.empty()) {
            out += "  Branch (type/number)   P1 MW     Q1 MVAr   I1 kA     P2 MW     Q2 MVAr   I2 kA\n";
            for (const TTSBranchRec &listed : listedBranches) {
                const std::string name = std::to_string(listed.TypeCode) + "/" + std::to_string(listed.SeqNo);
                const int code = listed.TypeCode == 4 ? 41 : listed.TypeCode;
                int element = -1;
                for (size_t k = 0; k < block.branches.size() && element < 0; ++k)
                    if (block.branches[k].typeCode == code && block.branches[k].seqno == listed.SeqNo)
                        element = static_cast<int>(k);
                if (element < 0) {
                    out += "  " + padded(name, 20) + "  not in the network\n";
                    continue;
                }
                const auto [from, to] = branchEnds(element);
                float a[8], b[8];
                endValues(from, a);
                endValues(to, b);
                auto value = [](float v, int decimals) { return v == kNoValue ? std::string("-") : FixedNumber(v, decimals); };
                out += "  " + padded(name, 20);
                for (const std::string &v : {value(a[0], 3), value(a[1], 3), value(a[3], 4), value(b[0], 3), value(b[1], 3), value(b[3], 4)})
                    out += padded(v, 10, true);
                out += "\n";
            }
        }
    }

    // The machines as modelled and the events as passed.
    std::string inputData() const
    {
        std::string out = "\nMachines\n  Machine       type  number  model         rating MVA  H s\n";
        for (const Machine &m : machines) {
            const char *model = m.model == MachineModel::Classical      ? "classical"
                                : m.model == MachineModel::Subtransient ? "subtransient"
                                : m.model == MachineModel::Infeed       ? "grid infeed"
                                : m.model == MachineModel::Converter    ? "converter"
                                                                        : "induction";
            const double h = m.model == MachineModel::Induction ? m.induction.h : m.data.h;
            out += "  " + padded(m.name, 12) + padded(std::to_string(m.typeCode), 6, true) +
                   padded(std::to_string(m.seqno), 8, true) + "  " + padded(model, 12) +
                   padded(FixedNumber(m.ratingMva, 3), 12, true) + padded(FixedNumber(h, 3), 8, true) + "\n";
        }
        out += "\nEvents\n  Time s      kind  element\n";
        for (const Event &e : events)
            out += "  " + padded(FixedNumber(e.time, 5), 10, true) + padded(std::to_string(eventInt(e.record, 12)), 6, true) +
                   "  " + std::to_string(eventInt(e.record, 4)) + "/" + std::to_string(eventInt(e.record, 0)) + "\n";
        return out;
    }

    static std::string padded(const std::string &text, size_t width, bool right = false)
    {
        if (text.size() >= width)
            return text + " ";
        const std::string fill(width - text.size(), ' ');
        return right ? fill + text : text + fill;
    }

    void trackExtremes()
    {
        trackLargestCurrents();
        lowestVoltage.resize(nodeCount, 1e30);
        for (int k = 0; k < static_cast<int>(block.nodes.size()); ++k)
            if (block.nodes[k].energised) {
                minVoltage = std::min(minVoltage, std::abs(voltage(k)));
                lowestVoltage[k] = std::min(lowestVoltage[k], std::abs(voltage(k)));
            }
        // A synchronous motor running up, its field not yet applied, has no angle in step.
        std::set<int> runningUp;
        for (const Start &st : starts)
            if (st.fieldPending)
                runningUp.insert(st.machine);
        double lo = 1e300, hi = -1e300;
        for (size_t k = 0; k < machines.size(); ++k) {
            const Machine &m = machines[k];
            if (m.typeCode == 8 && m.model != MachineModel::Infeed && m.connected && !runningUp.count(static_cast<int>(k)))
                lo = std::min(lo, z[m.stateOffset]), hi = std::max(hi, z[m.stateOffset]);
        }
        if (hi >= lo)
            maxSpread = std::max(maxSpread, (hi - lo) * kDeg);
    }

    void rememberAngles() { previousVoltages.assign(z.begin(), z.begin() + 2 * nodeCount); }

    // A source the engine does not model as a machine: the admittance that gives its solved
    // output at its solved voltage.
    void holdAsAdmittance(const vostrel::TdfSource &s)
    {
        const vostrel::TdfNode &n = block.nodes[s.node];
        if (s.inService && n.vm > 0.0)
            loads.push_back({s.typeCode, s.seqno, s.node, std::conj(-Complex(s.p, s.q) / block.baseMva) / (n.vm * n.vm), true});
    }

    static bool hasCircuit(const vostrel::TdfSource &s)
    {
        return std::any_of(std::begin(s.circuit), std::end(s.circuit), [](double v) { return v != 0.0; });
    }

    // An induction machine, or a wind turbine generator's, from the block's circuit, with its
    // record's data and inertia (units, value).
    Machine inductionMachine(const vostrel::TdfSource &s, const InductionData &data, std::pair<int, double> inertia) const
    {
        Machine m;
        m.seqno = s.seqno;
        m.typeCode = s.typeCode;
        m.node = s.node;
        m.omega0 = omega0;
        m.model = MachineModel::Induction;
        m.name = std::to_string(s.seqno);
        const std::string what = (s.typeCode == 15 ? "wind turbine generator " : "induction machine ") + m.name;
        if (s.ratingMva <= 0.0)
            throw EngineError(kErrorMachineData, what + ": the load-flow block gives no rating");
        if (!hasCircuit(s))
            throw EngineError(kErrorMachineData, what + ": the load-flow block has no circuit for it; solve the load flow again");
        m.ratingMva = s.ratingMva;
        m.toSystem = s.ratingMva / block.baseMva;
        m.induction = data;
        InductionData &d = m.induction;
        d.rs = s.circuit[0], d.xs = s.circuit[1], d.xm = s.circuit[2];
        d.rrStandstill = s.circuit[3], d.xrStandstill = s.circuit[4], d.rrRunning = s.circuit[5], d.xrRunning = s.circuit[6];
        const auto [units, value] = inertia;
        const std::optional<double> h = InertiaConstant(units, value, s.ratingMva, omega0 / (2.0 * std::numbers::pi));
        if (units < 1 || units > InertiaUnitsCount)
            throw EngineError(kErrorMachineData, what + ": its inertia's units (" + std::to_string(units) + ") are not known");
        if (!h)
            throw EngineError(kErrorMachineData, what + ": its inertia in units " + std::to_string(units) +
                                                     " needs a speed its data do not give");
        d.h += *h;
        m.connected = s.inService != 0;
        m.slip0 = m.connected ? s.slip : 1.0;
        return m;
    }

    // Where a plot of an element finds it: its node, machine, or place among the block's
    // branches, loads or sources; -1 when the network has no such element.
    int plotIndex(const PlotQuantity &q, int typeCode, int seqno) const
    {
        auto machine = [&](int code) {
            for (size_t m = 0; m < machines.size(); ++m)
                if (machines[m].seqno == seqno && machines[m].typeCode == code && machines[m].model != MachineModel::Infeed)
                    return static_cast<int>(m);
            return -1;
        };
        auto find = [&](const auto &list, int code) {
            for (size_t k = 0; k < list.size(); ++k)
                if (list[k].typeCode == code && list[k].seqno == seqno)
                    return static_cast<int>(k);
            return -1;
        };
        switch (q.element) {
        case PlotElement::Busbar: return nodeOfBusbar(seqno);
        case PlotElement::SyncMachine: return machine(8);
        case PlotElement::Induction: return machine(7);
        case PlotElement::Branch: return find(block.branches, typeCode);
        case PlotElement::Winding: return find(block.branches, typeCode == 4 ? 41 : typeCode);
        case PlotElement::Shunt: return find(block.loads, 9);
        case PlotElement::Wtg: return find(block.sources, 15);
        case PlotElement::Fault: return 0; // the run's first fault applied
        }
        return -1;
    }

    void require(Phase least, const char *entry) const
    {
        if (phase < least)
            throw EngineError(kErrorOutOfOrder, std::string(entry) + " was called before the entries it follows");
    }
};

TransientRun::TransientRun() : d(std::make_unique<Parts>()) {}
TransientRun::~TransientRun() = default;

void TransientRun::note(const std::string &line) { d->notes.push_back(line); }
void TransientRun::setFreshFactorEveryIteration(bool fresh) { d->freshEveryIteration = fresh; }
const RunTimings &TransientRun::timings() const { return d->timings; }
double TransientRun::time() const { return d->t; }
int TransientRun::machineCount() const { return static_cast<int>(d->machines.size()); }

void TransientRun::failed(int32_t code)
{
    if (code == kErrorStepReductions || d->phase == Phase::Running)
        d->failure = code;
}

void TransientRun::passBlock(const uint8_t *block, size_t size)
{
    if (!block || size == 0)
        throw EngineError(kErrorBadBlock, "no load-flow block was passed");
    try {
        d->block = vostrel::readTdfBlock(block, size);
    } catch (const vostrel::TdfError &e) {
        throw EngineError(kErrorBadBlock, std::string("the load-flow block cannot be read: ") + e.what());
    }
    if (d->block.version < 2)
        throw EngineError(kErrorBadBlock, "the load-flow block has no machine ratings (version " +
                                              std::to_string(d->block.version) + "); solve the load flow again");
    d->joinedBusSections = separateBusSections(d->block);
    d->phase = Phase::SetUp;
}

void TransientRun::setup(const TTransientSetupRec &s)
{
    d->require(Phase::SetUp, "SetupCalculation");
    if (!(s.EndTime > 0.0f))
        throw EngineError(kErrorBadSetup, "the end time must be above 0 s");
    if (!(s.InitialStep > 0.0f))
        throw EngineError(kErrorBadSetup, "the initial step length must be above 0 s");
    d->setup = s;
    d->setup.OutputTimes = nullptr;
    d->setup.Branches = nullptr;
    d->endTime = s.EndTime;
    d->initialStep = std::min<double>(s.InitialStep, s.EndTime);
    d->maxStep = std::max<double>(s.MaxStep, d->initialStep);
    d->tolerance = s.ConvergenceTolerance > 0.0f ? s.ConvergenceTolerance : 1e-6;
    d->maxIterations = s.MaxIterations > 0 ? s.MaxIterations : 10;
    d->reactanceOption = s.ReactanceOption >= 1 && s.ReactanceOption <= 3 ? s.ReactanceOption : 2;
    d->referenceMachine = s.ReferenceMachine;
    // The output: 2 and 4 at equal intervals, 3 and 5 at the selected times, 2 and 3 with the
    // listing; 1 (or another) none. A step lands on every output time.
    d->outputTimes.clear();
    const int option = s.OutputOption;
    if (option == 2 || option == 4) {
        if (s.PrintSteps < 1)
            throw EngineError(kErrorBadSetup, "equal-interval output needs at least 1 print step");
        for (int k = 1; k <= s.PrintSteps; ++k)
            d->outputTimes.push_back(static_cast<float>(s.EndTime * k / s.PrintSteps));
    } else if ((option == 3 || option == 5) && s.OutputTimes && s.OutputTimeCount > 0) {
        d->outputTimes.assign(s.OutputTimes, s.OutputTimes + s.OutputTimeCount);
    }
    d->outputWanted = option >= 2 && option <= 5;
    d->listingWanted = option == 2 || option == 3;
    d->listedBranches.clear();
    if (s.WriteBranchFlows == 1 && s.Branches && s.BranchCount > 0)
        d->listedBranches.assign(s.Branches, s.Branches + s.BranchCount);
    d->omega0 = 2.0 * std::numbers::pi * (d->block.frequency > 0.0 ? d->block.frequency : 50.0);
}

void TransientRun::initialiseVariables()
{
    d->require(Phase::SetUp, "InitialiseVariables");
    Timer timer{d->timings.initialise};
    Parts &p = *d;
    p.nodeCount = static_cast<int>(p.block.nodes.size());
    p.nodeKv.clear();
    for (const vostrel::TdfNode &n : p.block.nodes)
        p.nodeKv.push_back(n.kv);
    p.busbarNode.clear();
    for (const vostrel::TdfBusbar &b : p.block.busbars)
        p.busbarNode[b.seqno] = b.node;
    p.branches.clear();
    for (const vostrel::TdfBranch &b : p.block.branches) {
        NetBranch nb{b, static_cast<int>(p.branches.size())};
        for (const vostrel::TdfBusSection &section : p.block.busSections)
            if (b.typeCode == kBusSectionType && b.seqno == section.seqno)
                nb.closedFrom = nb.closedTo = section.closed != 0;
        p.branches.push_back(nb);
    }
    p.refreshBranchAdmittances();
    p.transformers.clear();
    for (const vostrel::TdfBranch &b : p.block.branches)
        if (b.typeCode >= 41 && b.typeCode <= 44 && b.seqno > 0 &&
            std::find(p.transformers.begin(), p.transformers.end(), b.seqno) == p.transformers.end())
            p.transformers.push_back(b.seqno);
    p.largestCurrent.assign(p.block.branches.size(), 0.0);
    p.largestCurrentAt.assign(p.block.branches.size(), 0.0);
    p.loads.clear();
    for (const vostrel::TdfLoad &l : p.block.loads)
        if (l.inService)
            p.loads.push_back(p.loadOf(l));
    p.machines.clear();
    p.syncRecords.clear();
    p.loadedSyncMachines.clear();
    p.inductionRecords.clear();
    p.syncLoads.clear();
    p.inductionInertia.clear();
    p.wtgRecords.clear();
    p.wtgControllerOf.clear();
    p.switches.clear();
    p.faults.clear();
    p.phase = Phase::Machines;
}

void TransientRun::loadSyncMachine(const TTSSyncMachineRec &r)
{
    d->require(Phase::Machines, "LoadSyncMachineData");
    const auto source = std::find_if(d->block.sources.begin(), d->block.sources.end(), [&](const vostrel::TdfSource &s) {
        return s.typeCode == 8 && s.seqno == r.SeqNo;
    });
    if (source == d->block.sources.end())
        throw EngineError(kErrorNoElement, "synchronous machine " + std::to_string(r.SeqNo) + " (" +
                                               RecordText(r.KeyName, TsNameWidth) + ") is not in the load-flow block");
    d->loadedSyncMachines[r.SeqNo] = static_cast<int>(d->syncRecords.size());
    // The controllers read their models now: the record's lists are the caller's.
    d->controllerOf.erase(r.SeqNo);
    if (const MachineControllerFactory &make = MachineControllers())
        if (std::unique_ptr<MachineController> c = make(r, "synchronous machine " + std::to_string(r.SeqNo) + " (" +
                                                            RecordText(r.KeyName, TsNameWidth) + ")", source->ratingMva))
            d->controllerOf[r.SeqNo] = std::move(c);
    // A motor's load, which drives it once it is started during the run.
    d->syncLoads.erase(r.SeqNo);
    if (r.MechLoad) {
        double inertia = 0.0;
        d->syncLoads[r.SeqNo] = mechanicalLoadOf(*r.MechLoad, "synchronous machine " + RecordText(r.KeyName, TsNameWidth), inertia);
    }
    TTSSyncMachineRec kept = r;
    kept.AvrBlocks = kept.GovernorBlocks = nullptr;
    kept.AvrModels = kept.GovernorModels = nullptr;
    kept.Curve1 = kept.Curve2 = nullptr;
    kept.MechLoad = nullptr;
    d->syncRecords.push_back(kept);
}


void TransientRun::loadIndMachine(const TTSIndMachineRec &r)
{
    d->require(Phase::Machines, "LoadIndMachineData");
    const bool inBlock = std::any_of(d->block.sources.begin(), d->block.sources.end(), [&](const vostrel::TdfSource &s) {
        return s.typeCode == 7 && s.seqno == r.SeqNo;
    });
    if (!inBlock)
        throw EngineError(kErrorNoElement, "induction machine " + std::to_string(r.SeqNo) + " (" +
                                               RecordText(r.KeyName, TsNameWidth) + ") is not in the load-flow block");
    InductionData data;
    if (r.KeyIntVal4 == 1) {
        data.rotorR = curvePoints(r.Curve1);
        data.rotorX = curvePoints(r.Curve2);
        if (data.rotorR.empty() || data.rotorX.empty())
            throw EngineError(kErrorMachineData, "induction machine " + RecordText(r.KeyName, TsNameWidth) +
                                                     ": its rotor is given by curves, and a curve is missing");
    }
    double loadInertia = 0.0;
    if (r.MechLoad)
        data.load = mechanicalLoadOf(*r.MechLoad, "induction machine " + RecordText(r.KeyName, TsNameWidth), loadInertia);
    data.h = loadInertia; // the machine's own inertia joins it once its rating is known
    d->inductionRecords[r.SeqNo] = data;
    d->inductionInertia[r.SeqNo] = {r.KeyIntVal3, r.KeyRealVal13};
}

// Until its controller runs, a controlled shunt keeps the admittance of its load-flow state (the
// block's load), and the listing says so.
void TransientRun::loadCtrlShunt(const TTSCtrlShuntRec &r)
{
    d->require(Phase::Machines, "LoadCtrShuntData");
    const std::string name = "controlled shunt " + std::to_string(r.SeqNo) + " (" + RecordText(r.KeyName, TsNameWidth) + ")";
    d->shuntControllerOf.erase(r.SeqNo);
    const auto load = std::find_if(d->block.loads.begin(), d->block.loads.end(), [&](const vostrel::TdfLoad &l) {
        return l.typeCode == 9 && l.seqno == r.SeqNo;
    });
    if (load == d->block.loads.end())
        throw EngineError(kErrorNoElement, name + " is not in the load-flow block");
    // The controller reads its model now: the record's lists are the caller's.
    const ShuntControllerFactory &make = ShuntControllers();
    if (make && r.Models) {
        if (!(r.RealVal1 > 0.0f))
            throw EngineError(kErrorMachineData, name + ": its controller drives multipliers of its rating, which is " +
                                                   FixedNumber(r.RealVal1, 3) + " MVA");
        const TerminalBases bases{d->block.baseMva, r.RealVal1, load->node >= 0 && size_t(load->node) < d->block.nodes.size()
                                                                   ? d->block.nodes[size_t(load->node)].kv : 0.0};
        if (std::unique_ptr<ShuntController> c = make(r, name, bases)) {
            d->shuntControllerOf[r.SeqNo] = {std::move(c), bases};
            return;
        }
    }
    d->notes.push_back("Controlled shunt " + std::to_string(r.SeqNo) + " (" + RecordText(r.KeyName, TsNameWidth) +
                       ") holds its load-flow admittance");
}

// A wind turbine generator runs its induction machine, driven by its turbine model's mechanical
// power, when the load-flow block gives the machine's circuit, else its converter, driven by its
// model's multipliers; without a model each holds its turbine's power or its converter's output.
void TransientRun::loadWtg(const TTSWtgRec &r)
{
    d->require(Phase::Machines, "LoadWtgData");
    const auto source = std::find_if(d->block.sources.begin(), d->block.sources.end(), [&](const vostrel::TdfSource &s) {
        return s.typeCode == 15 && s.seqno == r.SeqNo;
    });
    if (source == d->block.sources.end())
        throw EngineError(kErrorNoElement, "wind turbine generator " + std::to_string(r.SeqNo) + " is not in the load-flow block");
    // The controller reads its model now: the record's lists are the caller's.
    d->wtgControllerOf.erase(r.SeqNo);
    if (const WtgControllerFactory &make = WtgControllers())
        if (std::unique_ptr<MachineController> c =
                make(r, "wind turbine generator " + std::to_string(r.SeqNo), source->ratingMva, Parts::hasCircuit(*source)))
            d->wtgControllerOf[r.SeqNo] = std::move(c);
    TTSWtgRec kept = r;
    kept.WindCurve = nullptr;
    kept.Models = nullptr;
    kept.ExtParams = nullptr;
    d->wtgRecords[r.SeqNo] = kept;
}

namespace {

// The key's 16 singles in the record's order: H, Rs, Xs, Xpotier, X''d, X'd, Xd, T''d, T'd, X''q,
// X'q, Xq, T''q, T'q, If1.0, If1.2.
SyncMachineData syncMachineData(const TTSSyncMachineRec &r, double ratingMva, double frequency, std::string &why)
{
    float k[16];
    std::memcpy(k, r.KeyReals, sizeof k);
    SyncMachineData data;
    data.ra = k[1], data.xl = k[2], data.xp = k[3];
    data.xdpp = k[4], data.xdp = k[5], data.xd = k[6];
    data.td0pp = k[7], data.td0p = k[8];
    data.xqpp = k[9], data.xqp = k[10], data.xq = k[11];
    data.tq0pp = k[12], data.tq0p = k[13];
    data.ifd10 = k[14], data.ifd12 = k[15];
    const std::optional<double> h = InertiaConstant(r.KeyIntVal2, k[0], ratingMva, frequency);
    if (!h)
        why = "its inertia in units " + std::to_string(r.KeyIntVal2) +
              " needs the machine's speed, which its data do not give";
    data.h = h.value_or(0.0);
    return data;
}

} // namespace

void TransientRun::initialiseMachines()
{
    d->require(Phase::Machines, "InitialiseMachines");
    Timer timer{d->timings.initialise};
    Parts &p = *d;
    p.machines.clear();
    int offset = 2 * p.nodeCount;
    std::vector<std::pair<size_t, const vostrel::TdfSource *>> initial;
    for (const vostrel::TdfSource &s : p.block.sources) {
        if (s.typeCode == 7) {
            if (p.inductionRecords.count(s.seqno)) {
                Machine m = p.inductionMachine(s, p.inductionRecords.at(s.seqno), p.inductionInertia.at(s.seqno));
                m.stateOffset = offset;
                offset += stateCount(m.model);
                p.machines.push_back(m);
                initial.emplace_back(p.machines.size() - 1, &s);
            } else {
                // Without its record it draws its solved power as an admittance.
                p.holdAsAdmittance(s);
            }
            continue;
        }
        if (s.typeCode == 15) {
            const auto r = p.wtgRecords.find(s.seqno);
            if (r == p.wtgRecords.end()) {
                // Without its record it gives its solved power as an admittance.
                p.holdAsAdmittance(s);
                continue;
            }
            // Its induction machine where the block gives its circuit, else its converter.
            Machine m;
            if (Parts::hasCircuit(s)) {
                m = p.inductionMachine(s, InductionData{}, {int(r->second.MachineIntVal3), double(r->second.MachineRealVal13)});
            } else {
                m.seqno = s.seqno, m.typeCode = 15, m.node = s.node, m.omega0 = p.omega0;
                m.model = MachineModel::Converter;
                m.name = std::to_string(s.seqno);
                if (s.ratingMva <= 0.0)
                    throw EngineError(kErrorMachineData, "wind turbine generator " + m.name + ": the load-flow block gives no rating");
                m.ratingMva = s.ratingMva;
                m.toSystem = s.ratingMva / p.block.baseMva;
                m.connected = s.inService != 0;
            }
            m.stateOffset = offset;
            offset += stateCount(m.model);
            p.machines.push_back(m);
            initial.emplace_back(p.machines.size() - 1, &s);
            continue;
        }
        // A synchronous machine out of service waits, running unloaded at synchronous speed, for
        // its synchronising or its switch; a grid infeed out of service is not there.
        if (s.typeCode != 8 || (!s.inService && !p.loadedSyncMachines.count(s.seqno)))
            continue;
        Machine m;
        m.seqno = s.seqno;
        m.typeCode = s.typeCode;
        m.node = s.node;
        m.omega0 = p.omega0;
        const auto loaded = p.loadedSyncMachines.find(s.seqno);
        if (loaded == p.loadedSyncMachines.end()) {
            // A source without a machine record is a grid infeed: its load-flow impedance, or an
            // infinite busbar where it has none.
            m.model = MachineModel::Infeed;
            m.name = "infeed " + std::to_string(s.seqno);
            m.ratingMva = p.block.baseMva;
            m.z = std::abs(Complex(s.r1, s.x1)) > 0.0 ? Complex(s.r1, s.x1) : Complex(0.0, 1e-6);
        } else {
            const TTSSyncMachineRec &r = p.syncRecords[loaded->second];
            m.name = RecordText(r.KeyName, TsNameWidth);
            if (s.ratingMva <= 0.0)
                throw EngineError(kErrorMachineData, "synchronous machine " + m.name + " (" + std::to_string(s.seqno) +
                                                         "): the load-flow block gives no rating");
            m.ratingMva = s.ratingMva;
            m.toSystem = s.ratingMva / p.block.baseMva;
            std::string why;
            m.data = syncMachineData(r, s.ratingMva, p.omega0 / (2.0 * std::numbers::pi), why);
            if (!why.empty())
                throw EngineError(kErrorMachineData, "synchronous machine " + m.name + ": " + why);
            m.model = r.IntVal6 == 1 ? MachineModel::Classical : MachineModel::Subtransient;
            if (const auto load = p.syncLoads.find(s.seqno); load != p.syncLoads.end())
                m.induction.load = load->second;
            if (m.model == MachineModel::Classical) {
                // The reactance option: the block's X1 (on the base power), x'd or x''d.
                const double x = p.reactanceOption == 1 ? s.x1 / m.toSystem
                                 : p.reactanceOption == 3 ? m.data.xdpp : m.data.xdp;
                m.z = Complex(p.reactanceOption == 1 ? s.r1 / m.toSystem : m.data.ra, x);
            }
        }
        m.stateOffset = offset;
        offset += stateCount(m.model);
        p.machines.push_back(m);
        initial.emplace_back(p.machines.size() - 1, &s);
    }
    p.unknowns = offset;
    p.z.assign(p.unknowns, 0.0);
    p.rates.assign(p.unknowns, 0.0);
    for (int k = 0; k < p.nodeCount; ++k) {
        const vostrel::TdfNode &n = p.block.nodes[k];
        const Complex v = std::polar(n.energised ? n.vm : 0.0, n.va);
        p.z[2 * k] = v.real(), p.z[2 * k + 1] = v.imag();
    }
    for (auto [index, source] : initial) {
        Machine &m = p.machines[index];
        if (m.typeCode == 8 && !source->inService) {
            const Complex v = p.voltage(m.node);
            p.runUnloaded(m, std::abs(v) > 0.0 ? v : Complex(1.0, 0.0));
            m.connected = false;
            continue;
        }
        try {
            initialiseMachine(m, p.voltage(m.node), Complex(source->p, source->q), &p.z[m.stateOffset]);
        } catch (const std::invalid_argument &e) {
            throw EngineError(kErrorMachineData, e.what());
        }
    }
    p.controlled.clear();
    for (size_t k = 0; k < p.machines.size(); ++k) {
        const Machine &m = p.machines[k];
        const auto &controllers = m.typeCode == 15 ? p.wtgControllerOf : p.controllerOf;
        const auto c = controllers.find(m.seqno);
        if ((m.typeCode != 8 && m.typeCode != 15) || !m.connected || c == controllers.end())
            continue;
        c->second->initialise(p.machineSignals(m, p.z), p.sensed);
        p.controlled.push_back({k, c->second.get(), m.efd, m.pm, m.realMultiplier, m.reactiveMultiplier,
                                c->second->readsAngles(), c->second->readsCurrent()});
    }
    p.updateRates();
    p.rememberAngles();
    p.patternStale = true;
    p.phase = Phase::Ready;
}

// Each controlled shunt's controller settles on the shunt's load-flow admittance, as multipliers
// of its rating; a shunt out of service keeps its controller idle.
void TransientRun::initialiseShunts()
{
    d->require(Phase::Ready, "InitialiseShunts");
    Timer timer{d->timings.initialise};
    Parts &p = *d;
    p.controlledShunts.clear();
    for (size_t k = 0; k < p.loads.size(); ++k) {
        Load &l = p.loads[k];
        const auto c = p.shuntControllerOf.find(l.seqno);
        if (l.typeCode != 9 || c == p.shuntControllerOf.end())
            continue;
        l.yControl = {};
        Parts::ControlledShunt shunt{k, c->second.first.get(), l.seqno, c->second.second.ratingMva / p.block.baseMva, {}, {}};
        shunt.now = {l.y.real() / shunt.ratingPu, l.y.imag() / shunt.ratingPu};
        shunt.start = shunt.now;
        shunt.controller->initialise(p.shuntTerminal(shunt, p.z), shunt.now, p.sensed);
        p.controlledShunts.push_back(shunt);
    }
}

void TransientRun::loadSwitch(const TTSSwitchRec &r)
{
    d->require(Phase::Ready, "LoadCbData");
    d->switches.push_back(r);
}

void TransientRun::loadPlots(const TTSPlotListRec &r)
{
    d->require(Phase::Ready, "LoadPlotParameters");
    if (r.Count < 0 || r.Count > TsMaxPlots || (r.Count > 0 && !r.Plots))
        throw EngineError(kErrorBadSetup, "a run plots from 0 to " + std::to_string(TsMaxPlots) + " quantities");
    Parts &p = *d;
    p.plots.clear();
    p.legends.clear();
    p.wantsFaultParts = false;
    const double span = r.YMax - r.YMin;
    for (int k = 0; k < r.Count; ++k) {
        Plot plot;
        plot.record = r.Plots[k];
        const TTSPlotRec &pr = plot.record;
        const std::string what = "plot " + std::to_string(k + 1) + " (" + RecordText(pr.Label, TsPlotLabelWidth) + ")";
        const std::optional<PlotQuantity> q = QuantityOf(pr.TypeCode, pr.QuantityCode);
        if (!q)
            throw EngineError(kErrorUnsupported, what + ": quantity " + std::to_string(pr.QuantityCode) +
                                                     " of element kind " + std::to_string(pr.TypeCode) + " is not modelled");
        plot.quantity = *q;
        p.wantsFaultParts = p.wantsFaultParts || (q->quantity >= Quantity::FaultSubtransientKa && q->quantity <= Quantity::FaultNetworkShareKa);
        plot.index = p.plotIndex(*q, pr.TypeCode, pr.SeqNo);
        if (plot.index < 0)
            throw EngineError(kErrorNoElement, what + " names no element of the network");
        if (q->quantity == Quantity::ShuntControllerBlock) {
            const Parts::ControlledShunt *c = p.shuntController(pr.SeqNo);
            if (!c || !c->controller->blockOutput(ControllerBlockOrdinal(pr.QuantityCode)))
                throw EngineError(kErrorNoElement, what + ": the shunt's controller model has no block " +
                                                       std::to_string(ControllerBlockOrdinal(pr.QuantityCode)));
        }
        if (q->quantity == Quantity::MachineControllerBlock) {
            const auto c = p.controllerOf.find(pr.SeqNo);
            if (c == p.controllerOf.end() ||
                !c->second->blockOutput(ControllerBlockModel(pr.QuantityCode), ControllerBlockOrdinal(pr.QuantityCode)))
                throw EngineError(kErrorNoElement, what + ": the machine's " +
                                                       (ControllerBlockModel(pr.QuantityCode) ? "governor" : "AVR") +
                                                       " model has no block " +
                                                       std::to_string(ControllerBlockOrdinal(pr.QuantityCode)));
        }
        if (q->quantity == Quantity::WtgControllerBlock) {
            const auto c = p.wtgControllerOf.find(pr.SeqNo);
            if (c == p.wtgControllerOf.end() ||
                !c->second->blockOutput(ControllerBlockModel(pr.QuantityCode), ControllerBlockOrdinal(pr.QuantityCode)))
                throw EngineError(kErrorNoElement, what + ": the wind turbine generator has no model of kind " +
                                                       std::to_string(ControllerBlockModel(pr.QuantityCode)) +
                                                       " with a block " + std::to_string(ControllerBlockOrdinal(pr.QuantityCode)));
        }
        // The plot's range onto the common axis: real = axis x multiplier + offset.
        plot.legend.Multiplier = span != 0.0 ? static_cast<float>((pr.RangeMax - pr.RangeMin) / span) : 1.0f;
        if (plot.legend.Multiplier == 0.0f)
            plot.legend.Multiplier = 1.0f;
        plot.legend.Offset = static_cast<float>(pr.RangeMin - r.YMin * plot.legend.Multiplier);
        std::memset(plot.legend.EngineText, ' ', sizeof plot.legend.EngineText);
        std::memcpy(plot.legend.EngineText, pr.Label, TsPlotLabelWidth);
        p.plots.push_back(plot);
        p.legends.push_back(plot.legend);
    }
}

TTSLegendRec *TransientRun::legend()
{
    d->require(Phase::Ready, "GetLegendInfo");
    return d->legends.empty() ? nullptr : d->legends.data();
}

void TransientRun::initialiseCalculation()
{
    d->require(Phase::Ready, "InitialiseCalculation");
    Parts &p = *d;
    p.t = 0.0;
    p.h = p.initialStep;
    p.smallestStep = p.initialStep;
    p.stepNumber = 0;
    p.finished = false;
    p.failure = 0;
    p.events.clear();
    p.starts.clear();
    p.variations.clear();
    std::string head = "t_s";
    for (const Plot &plot : p.plots)
        head += "," + RecordText(plot.record.Label, TsPlotLabelWidth);
    p.csv = head + "\n";
    p.phase = Phase::Running;
}

void TransientRun::loadEvents(const TTSEventListRec &r)
{
    d->require(Phase::Running, "LoadEvents");
    if (r.Count < 0 || (r.Count > 0 && !r.Events))
        throw EngineError(kErrorNullArgument, "the event list has no events");
    Parts &p = *d;
    std::vector<Event> incoming;
    for (int k = 0; k < r.Count; ++k) {
        Event e;
        e.record = r.Events[k];
        e.curve = curvePoints(e.record.Curve);
        e.record.Curve = nullptr;
        e.time = eventReal(e.record, 8);
        p.checkEvent(e);
        incoming.push_back(e);
    }
    // The events already applied stay; the list passed replaces those still to come (a pause
    // may have changed them). Events at the time reached count as to come unless the step
    // there has already switched.
    const bool switchedHere = p.eventsAppliedAt >= 0.0 && std::abs(p.eventsAppliedAt - p.t) < kTimeEpsilon;
    std::erase_if(p.events, [](const Event &e) { return !e.applied; });
    for (Event &e : incoming) {
        const bool past = e.time < p.t - kTimeEpsilon || (switchedHere && e.time <= p.t + kTimeEpsilon);
        if (!past)
            p.events.push_back(e);
    }
    std::stable_sort(p.events.begin(), p.events.end(), [](const Event &a, const Event &b) { return a.time < b.time; });
}

TTSStepValuesRec *TransientRun::startingValues()
{
    d->require(Phase::Running, "GetStartingValues");
    return d->stepRecord(-1.0, 0.0, 0);
}

TTSStepValuesRec *TransientRun::nextStep(int32_t &finished)
{
    Parts &p = *d;
    p.require(Phase::Running, "GetPlotValues");
    if (p.failure)
        throw EngineError(kErrorFailedBefore, "the run stopped at " + FixedNumber(p.t, 5) + " s with error " +
                                                  std::to_string(p.failure));
    finished = 0;
    // Events due at the time reached switch the network first: a step of length 0.
    int due = 0;
    for (Event &e : p.events)
        if (!e.applied && e.time <= p.t + kTimeEpsilon) {
            p.applyEvent(e);
            e.applied = true;
            ++due;
        }
    due += p.advanceStarts();
    if (due) {
        p.eventsAppliedAt = p.t;
        if (!p.solveStep(0.0))
            throw EngineError(kErrorStepReductions, "the network does not solve after the events at " +
                                                        FixedNumber(p.t, 5) + " s");
        p.captureFaultInceptions();
        p.updateRates();
        finished = p.t >= p.endTime - kTimeEpsilon ? 1 : 0;
        return p.stepRecord(p.t, 0.0, due);
    }
    if (p.finished || p.t >= p.endTime - kTimeEpsilon) {
        p.finished = true;
        finished = 1;
        return &p.step;
    }
    int reductions = 0;
    for (;;) {
        // A time that must be landed on just beyond the step is taken with it, rather than
        // leaving a sliver of a step (or passing it by rounding).
        const double landing = std::min({p.nextEventTime(), p.nextOutputTime(), p.endTime});
        const double target = landing <= p.t + p.h * 1.01 ? landing : p.t + p.h;
        const double hh = target - p.t;
        p.rememberAngles();
        p.applyVariations(target);
        if (p.solveStep(hh)) {
            p.t = std::abs(target - p.endTime) < kTimeEpsilon ? p.endTime : target;
            p.lastStep = hh;
            p.smallestStep = std::min(p.smallestStep, hh);
            p.updateRates();
            ++p.stepNumber;
            ++p.timings.steps;
            // Quick convergence lets the step grow back towards the maximum.
            if (reductions == 0 && hh >= p.h - kTimeEpsilon)
                p.h = std::min(p.h * 2.0, p.maxStep);
            for (Parts::Controlled &c : p.controlled)
                c.controller->accept(hh, p.h, p.t);
            for (Parts::ControlledShunt &c : p.controlledShunts)
                c.controller->accept(hh, p.h, p.t);
            const bool eventNext = p.nextEventTime() <= p.t + kTimeEpsilon;
            p.finished = p.t >= p.endTime - kTimeEpsilon && !eventNext;
            finished = p.finished ? 1 : 0;
            return p.stepRecord(p.t, hh, 0);
        }
        ++p.timings.reductions;
        if (++reductions > kMaxStepReductions)
            throw EngineError(kErrorStepReductions, "the step from " + FixedNumber(p.t, 5) + " s was halved " +
                                                        std::to_string(kMaxStepReductions) + " times and still does not converge");
        p.h = hh / 2.0;
    }
}

// --- Results -------------------------------------------------------------------------------

TTSSummaryResultRec *TransientRun::summary()
{
    Parts &p = *d;
    p.require(Phase::Running, "GetSummaryResults");
    TTSSummaryResultRec &s = p.summaryRecord;
    s = {};
    s.RealVal20 = static_cast<float>(p.t);
    s.IntVal2 = p.failure;
    s.IntVal1 = p.finished ? 1 : 0;
    s.IntVal4 = p.firstFaultType;
    s.RealVal19 = static_cast<float>(p.smallestStep);
    markNoValues(s, offsetof(TTSSummaryResultRec, RealVal1), 15);
    s.RealVal1 = static_cast<float>(p.t);
    s.RealVal2 = static_cast<float>(p.stepNumber);
    s.RealVal3 = static_cast<float>(p.smallestStep);
    s.RealVal4 = static_cast<float>(p.maxSpread);
    s.RealVal5 = static_cast<float>(p.minVoltage < 1e29 ? p.minVoltage : kNoValue);
    s.RealVal6 = static_cast<float>(p.endTime);
    s.RealVal7 = static_cast<float>(p.machines.size());
    s.RealVal8 = static_cast<float>(p.timings.newtonIterations);
    return &s;
}

TTSBusbarResultRec *TransientRun::nextBusbarResult()
{
    Parts &p = *d;
    p.require(Phase::Running, "GetBusbarResult");
    const int index = nextOf(p.block.busbars, p.busbarCursor, [](const vostrel::TdfBusbar &) { return true; });
    if (index < 0)
        return nullptr;
    const vostrel::TdfBusbar &b = p.block.busbars[index];
    TTSBusbarResultRec &r = p.busbarRecord;
    r = {};
    const Complex v = p.voltage(b.node);
    r.SeqNo = b.seqno;
    r.RealVal1 = static_cast<float>(std::abs(v));
    r.RealVal2 = static_cast<float>(std::abs(v) * p.nodeKv[b.node]);
    r.RealVal3 = static_cast<float>(p.nodeAngleDeg(b.node));
    r.RealVal4 = static_cast<float>(p.nodeFrequency(b.node));
    const double lowest = b.node < static_cast<int>(p.lowestVoltage.size()) ? p.lowestVoltage[b.node] : 1e30;
    r.RealVal5 = lowest < 1e29 ? static_cast<float>(std::min(lowest, std::abs(v))) : static_cast<float>(std::abs(v));
    r.RealVal6 = r.RealVal7 = kNoValue;
    r.IntVal1 = std::abs(v) < kVoltageLow || std::abs(v) > kVoltageHigh ? 1 : 0;
    return &r;
}

TTSSyncMachineResultRec *TransientRun::nextSyncMachineResult()
{
    Parts &p = *d;
    p.require(Phase::Running, "GetSyncMachineResult");
    const int index = nextOf(p.machines, p.syncCursor, [](const Machine &m) {
        return m.model == MachineModel::Classical || m.model == MachineModel::Subtransient;
    });
    if (index < 0)
        return nullptr;
    const MachineState s = machineState(index);
    const Machine &m = p.machines[index];
    const Complex v = p.voltage(m.node);
    const MachineOutput out = evaluateMachine(m, &p.z[m.stateOffset], v);
    const double current = std::abs(out.current / m.toSystem);
    TTSSyncMachineResultRec &r = p.syncRecord;
    r = {};
    markNoValues(r, offsetof(TTSSyncMachineResultRec, RealVal1), 7);
    markNoValues(r, offsetof(TTSSyncMachineResultRec, RealVal8), 9);
    r.SeqNo = m.seqno;
    r.RealVal1 = static_cast<float>(s.pMw);
    r.RealVal2 = static_cast<float>(s.qMvar);
    r.RealVal3 = static_cast<float>(std::abs(v));
    r.RealVal4 = static_cast<float>(s.speedPu);
    r.RealVal5 = static_cast<float>(current);
    r.RealVal6 = static_cast<float>(s.angleDeg);
    r.RealVal7 = static_cast<float>((p.z[m.stateOffset] - p.reference()) * kDeg);
    r.RealVal8 = static_cast<float>(mechanicalPower(m, p.z[m.stateOffset + 1]) * m.ratingMva);
    r.RealVal9 = static_cast<float>(m.model == MachineModel::Subtransient ? m.efd : kNoValue);
    r.RealVal10 = static_cast<float>(out.pe * m.ratingMva);
    r.RealVal11 = static_cast<float>(p.machineEmf(m));
    r.RealVal12 = static_cast<float>(std::arg(v) * kDeg);
    r.RealVal13 = static_cast<float>(s.speedPu * p.omega0 / (2.0 * std::numbers::pi));
    r.IntVal1 = 1;
    r.IntVal2 = current > 1.0 ? 1 : 0;
    r.Connection = m.connected ? 1 : 0;
    return &r;
}

TTSIndMachineResultRec *TransientRun::nextIndMachineResult()
{
    Parts &p = *d;
    p.require(Phase::Running, "GetIndMachineResult");
    const int index =
        nextOf(p.machines, p.indCursor, [](const Machine &m) { return m.model == MachineModel::Induction && m.typeCode == 7; });
    if (index < 0)
        return nullptr;
    const MachineState s = machineState(index);
    const Machine &m = p.machines[index];
    const Complex v = p.voltage(m.node);
    const MachineOutput out = evaluateMachine(m, &p.z[m.stateOffset], v);
    const double current = std::abs(out.current / m.toSystem);
    TTSIndMachineResultRec &r = p.indRecord;
    r = {};
    markNoValues(r, offsetof(TTSIndMachineResultRec, RealVal1), 7);
    markNoValues(r, offsetof(TTSIndMachineResultRec, RealVal8), 10);
    r.SeqNo = m.seqno;
    r.RealVal1 = static_cast<float>(-s.pMw); // drawn
    r.RealVal2 = static_cast<float>(-s.qMvar);
    r.RealVal3 = static_cast<float>(std::abs(v));
    r.RealVal4 = static_cast<float>(s.speedPu);
    r.RealVal5 = static_cast<float>(p.z[m.stateOffset]);
    r.RealVal6 = static_cast<float>(std::arg(v) * kDeg);
    r.RealVal7 = static_cast<float>(current);
    r.RealVal8 = static_cast<float>(out.pe);
    r.RealVal9 = static_cast<float>(loadTorque(m.induction.load, s.speedPu));
    r.IntVal1 = 1;
    r.IntVal2 = current > 1.0 ? 1 : 0;
    r.Connection = m.connected ? 1 : 0;
    return &r;
}

TTSBranchResultRec *TransientRun::nextLineResult() { return d->nextBranchResult(2, d->lineCursor, "GetLineResult"); }
TTSBranchResultRec *TransientRun::nextCableResult() { return d->nextBranchResult(3, d->cableCursor, "GetCableResult"); }
TTSBranchResultRec *TransientRun::nextSeriesElementResult()
{
    return d->nextBranchResult(14, d->seriesCursor, "GetSeriesElementResult");
}

TTSTxResultRec *TransientRun::nextTxResult()
{
    Parts &p = *d;
    p.require(Phase::Running, "GetTxResult");
    const int index = nextOf(p.transformers, p.txCursor, [](int) { return true; });
    if (index < 0)
        return nullptr;
    const int seqno = p.transformers[index];
    TTSTxResultRec &r = p.txRecord;
    r = {};
    r.SeqNo = seqno;
    for (int w = 0; w < 4; ++w)
        for (size_t k = 0; k < p.block.branches.size(); ++k) {
            const vostrel::TdfBranch &b = p.block.branches[k];
            if (b.typeCode != 41 + w || b.seqno != seqno)
                continue;
            // A winding's own end is the first: the star point or the other winding is beyond.
            const Parts::End end = p.branchEnds(static_cast<int>(k)).first;
            TTSWindingResultRec &wr = p.windingRecords[w];
            wr = {};
            float values[8];
            p.endValues(end, values);
            putReals(wr, offsetof(TTSWindingResultRec, RealVal1), values);
            wr.IntVal1 = 1;
            wr.IntVal2 = 0;
            wr.Connection = end.closed ? 1 : 0;
            r.Windings[w] = &wr;
            break;
        }
    return &r;
}

TTSShuntResultRec *TransientRun::nextShuntResult()
{
    Parts &p = *d;
    p.require(Phase::Running, "GetShuntResult");
    const int index = nextOf(p.block.loads, p.shuntCursor, [](const vostrel::TdfLoad &l) { return l.typeCode == 9; });
    if (index < 0)
        return nullptr;
    const vostrel::TdfLoad &l = p.block.loads[index];
    const Parts::End end = p.shuntEnd(l);
    TTSShuntResultRec &r = p.shuntRecord;
    r = {};
    r.SeqNo = l.seqno;
    float values[8];
    p.endValues(end, values);
    const float first[6] = {values[0], values[1], values[2], values[3], values[4], values[5]};
    const float rest[3] = {values[6], values[7],
                           l.shuntType == kControlledShunt ? static_cast<float>(p.shuntControllerOutput(l)) : kNoValue};
    putReals(r, offsetof(TTSShuntResultRec, RealVal1), first);
    putReals(r, offsetof(TTSShuntResultRec, RealVal7), rest);
    r.IntVal1 = 1;
    r.IntVal2 = 0;
    r.Connection = end.closed ? 1 : 0;
    return &r;
}

TTSBusSectionResultRec *TransientRun::nextBusSectionResult()
{
    Parts &p = *d;
    p.require(Phase::Running, "GetBusSectionResult");
    const int index = nextOf(p.block.busSections, p.busSectionCursor, [](const vostrel::TdfBusSection &) { return true; });
    if (index < 0)
        return nullptr;
    const vostrel::TdfBusSection &b = p.block.busSections[index];
    const int n1 = p.nodeOfBusbar(b.busbar1), n2 = p.nodeOfBusbar(b.busbar2);
    TTSBusSectionResultRec &r = p.busSectionRecord;
    r = {};
    markNoValues(r, offsetof(TTSBusSectionResultRec, RealVal1), 6);
    r.SeqNo = b.seqno;
    if (n1 >= 0 && n2 >= 0) {
        const Complex v1 = p.voltage(n1), v2 = p.voltage(n2);
        r.RealVal1 = static_cast<float>(std::abs(v1));
        r.RealVal2 = static_cast<float>(p.nodeAngleDeg(n1));
        r.RealVal3 = static_cast<float>(std::abs(v2));
        r.RealVal4 = static_cast<float>(p.nodeAngleDeg(n2));
        r.RealVal5 = static_cast<float>(std::abs(v1 - v2));
        r.RealVal6 = static_cast<float>(std::remainder(p.nodeAngleDeg(n1) - p.nodeAngleDeg(n2), 360.0));
    }
    r.IntVal1 = r.IntVal2 = 0;
    bool closed = b.closed != 0;
    for (const NetBranch &nb : p.branches)
        if (nb.b.typeCode == kBusSectionType && nb.b.seqno == b.seqno)
            closed = nb.closedFrom && nb.closedTo;
    r.Connection = closed ? 1 : 0;
    return &r;
}

TTSWtgResultRec *TransientRun::nextWtgResult()
{
    Parts &p = *d;
    p.require(Phase::Running, "GetWtgResult");
    const int index = nextOf(p.block.sources, p.wtgCursor, [](const vostrel::TdfSource &s) { return s.typeCode == 15; });
    if (index < 0)
        return nullptr;
    const vostrel::TdfSource &s = p.block.sources[index];
    const Complex v = p.voltage(s.node);
    const auto [i, connected] = p.wtgCurrent(s);
    const Complex out = v * std::conj(i) * p.block.baseMva;
    TTSWtgResultRec &r = p.wtgRecord;
    r = {};
    markNoValues(r, offsetof(TTSWtgResultRec, RealVal1), 8);
    r.SeqNo = s.seqno;
    r.RealVal1 = static_cast<float>(out.real());
    r.RealVal2 = static_cast<float>(out.imag());
    r.RealVal3 = static_cast<float>(std::abs(v));
    if (s.ratingMva > 0.0)
        r.RealVal5 = static_cast<float>(std::abs(i) * p.block.baseMva / s.ratingMva);
    r.RealVal6 = static_cast<float>(p.nodeAngleDeg(s.node));
    if (p.wtgMachine(s.seqno)) {
        r.RealVal4 = static_cast<float>(p.wtgQuantity(s, Quantity::WtgSpeedPu));
        r.RealVal7 = static_cast<float>(p.wtgQuantity(s, Quantity::WtgElectricalTorquePu));
        r.RealVal8 = static_cast<float>(p.wtgQuantity(s, Quantity::WtgMechanicalTorquePu));
    }
    r.IntVal1 = 1;
    r.Connection = connected ? 1 : 0;
    return &r;
}

MachineState TransientRun::machineState(int index) const
{
    const Machine &m = d->machines.at(index);
    MachineState s;
    s.seqno = m.seqno;
    if (m.model == MachineModel::Induction) {
        s.speedPu = 1.0 - d->z[m.stateOffset];
    } else if (m.model != MachineModel::Infeed) {
        s.angleDeg = d->z[m.stateOffset] * kDeg;
        s.speedPu = d->z[m.stateOffset + 1];
    } else {
        s.angleDeg = std::arg(m.infeedEmf) * kDeg;
        s.speedPu = 1.0;
    }
    const Complex v = d->voltage(m.node);
    const MachineOutput out = evaluateMachine(m, d->z.data() + m.stateOffset, v);
    const Complex sOut = v * std::conj(out.current) * d->block.baseMva;
    s.pMw = sOut.real();
    s.qMvar = sOut.imag();
    return s;
}

bool TransientRun::busbarVoltage(int seqno, double &vm, double &vaDeg) const
{
    const int node = d->nodeOfBusbar(seqno);
    if (node < 0)
        return false;
    vm = std::abs(d->voltage(node));
    vaDeg = d->nodeAngleDeg(node);
    return true;
}

void TransientRun::files(const char **listing, const char **csv)
{
    Parts &p = *d;
    std::string text = "Transient stability calculation\n";
    text += "Network: " + RecordText(p.setup.NetworkName, sizeof p.setup.NetworkName) + "\n";
    text += "Data state: " + RecordText(p.setup.DataStateName, sizeof p.setup.DataStateName) + "\n";
    text += "Study: " + RecordText(p.setup.StudyTitle, sizeof p.setup.StudyTitle) + "\n";
    text += "End time " + FixedNumber(p.endTime, 4) + " s, steps " + FixedNumber(p.initialStep, 5) + " to " +
            FixedNumber(p.maxStep, 5) + " s, tolerance " + FixedNumber(p.tolerance, 8) + ", at most " +
            std::to_string(p.maxIterations) + " iterations\n";
    text += "Machines: " + std::to_string(p.machines.size()) + "; busbars: " + std::to_string(p.block.busbars.size()) +
            "; branches: " + std::to_string(p.block.branches.size()) + "\n";
    text += "Time reached " + FixedNumber(p.t, 5) + " s after " + std::to_string(p.stepNumber) + " steps";
    text += p.failure ? ", stopped by error " + std::to_string(p.failure) + "\n" : "\n";
    for (const std::string &n : p.notes)
        text += n + "\n";
    if (p.listingWanted && p.setup.WriteInputData == 1)
        text += p.inputData();
    text += p.listingResults;
    try {
        p.listingPath = p.folder.write("transient.lst", text);
        p.csvPath = p.folder.write("transient.csv", p.csv);
        for (const Parts::Controlled &c : p.controlled)
            for (const auto &[name, bytes] : c.controller->resultFiles(p.machines[c.machine].seqno))
                p.folder.write(name, bytes);
        for (const Parts::ControlledShunt &c : p.controlledShunts)
            for (const auto &[name, bytes] : c.controller->resultFiles(c.seqno))
                p.folder.write(name, bytes);
    } catch (const std::exception &e) {
        throw EngineError(kErrorFiles, std::string("the listing cannot be written: ") + e.what());
    }
    *listing = p.listingPath.c_str();
    *csv = p.csvPath.c_str();
}

} // namespace orvane
