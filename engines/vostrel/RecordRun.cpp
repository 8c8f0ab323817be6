#include "engines/vostrel/RecordRun.h"

#include "engines/common/RecordText.h"
#include "engines/common/UnitDictionary.h"

#include "engines/numerics/DisjointSets.h"
#include "engines/numerics/RunFolder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>

namespace vostrel {

namespace {

// Seconds taken by a piece of work, added to a total.
template <typename Work>
void timedRunStage(double &total, Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr double kPi = std::numbers::pi;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kSqrt3 = 1.7320508075688772;
// A winding or element given no impedance still needs one: small against any real one.
constexpr double kLeastImpedance = 1e-5;

void fillText(char *field, size_t width, const std::string &text)
{
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

Complex leastImpedance(Complex z)
{
    return std::abs(z) < kLeastImpedance ? Complex(0.0, kLeastImpedance) : z;
}

// A transformer's star point is a node of the model only, so a winding given no impedance
// would join it to its busbar through a branch far stiffer than anything beside it. With two
// windings only the sum of their impedances counts, in every sequence: it is shared evenly.
// Of three or four windings, one without impedance gets a thousandth of the least of the
// others', which changes no result beyond the solve's tolerance. False when no winding has
// any impedance; each then gets the least impedance.
bool shareWindingImpedances(Complex *z, int count)
{
    if (count == 2)
        z[0] = z[1] = (z[0] + z[1]) / 2.0;
    double least = std::numeric_limits<double>::infinity();
    for (int w = 0; w < count; ++w)
        if (std::abs(z[w]) >= kLeastImpedance)
            least = std::min(least, std::abs(z[w]));
    if (!std::isfinite(least)) {
        for (int w = 0; w < count; ++w)
            z[w] = Complex(0.0, kLeastImpedance);
        return false;
    }
    constexpr double kShareOfLeast = 1e-3;
    for (int w = 0; w < count; ++w)
        if (std::abs(z[w]) < kShareOfLeast * least)
            z[w] = Complex(0.0, kShareOfLeast * least);
    return true;
}

// An element's name for the listing.
std::string elementName(const char *kind, int32_t seqno, const char *name)
{
    return std::string(kind) + " " + std::to_string(seqno) + " \"" + RecordText(name, LfNameWidth) + "\"";
}

// A transformer and its winding sub-records, copied since the caller frees them.
struct TransformerCopy {
    TLfTxData tx{};
    TLfWindingData windings[4]{};
    bool hasWinding[4]{};
    TLfNeutralEarthData neutral[4]{};
    bool hasNeutral[4]{};
    TLfLineCableData cable[4]{};
    bool hasCable[4]{};
};

TransformerCopy copyTransformer(const TLfTxData &r)
{
    TransformerCopy c;
    c.tx = r;
    for (int w = 0; w < 4; ++w) {
        c.tx.Windings[w] = nullptr;
        if (w >= r.WindingCount || !r.Windings[w])
            continue;
        c.hasWinding[w] = true;
        c.windings[w] = *r.Windings[w];
        c.windings[w].NeutralEarth = nullptr;
        c.windings[w].Cable = nullptr;
        if (r.Windings[w]->NeutralEarth) {
            c.hasNeutral[w] = true;
            c.neutral[w] = *r.Windings[w]->NeutralEarth;
        }
        if (r.Windings[w]->Cable) {
            c.hasCable[w] = true;
            c.cable[w] = *r.Windings[w]->Cable;
        }
    }
    return c;
}

struct SyncMachineCopy {
    TLfSyncMachineData m{};
    std::optional<TLfNeutralEarthData> neutral;
    std::optional<TLfLineCableData> cable;
    std::optional<TransformerCopy> transformer; // its step-up transformer
};

struct InductionMachineCopy {
    TLfIndMachineData m{};
    std::optional<TLfLineCableData> cable;
};

struct WindTurbineCopy {
    TLfWtgData w{};
    std::optional<TLfIndMachineData> machine;
    double windSpeed = 0.0;
};

// What the results need of each element after the solve.
struct BranchElement {
    int32_t typeCode;
    int32_t seqno;
    std::string name;
    int branch;        // model branch, -1 when the element could not be placed
    double ratingKa;   // all circuits together, 0 when none
};

struct WindingElement {
    int32_t busbarSeq = 0;
    int branch = -1;
    int node = -1;     // the winding's busbar node
    double mva = 0.0;
    double kv = 0.0;
    int tap = -1;      // the model tap control stepping this winding
    double tapStep = 0.0;
    int32_t neutralEarth = 0; // sequence number of its neutral earth, 0 for none
};

struct TransformerElement {
    int32_t seqno;
    std::string name;
    int windingCount;
    WindingElement windings[4];
};

enum class MachineRole { Fixed, Voltage, Slack };

struct MachineElement {
    int32_t typeCode = 0; // 7, 8 or 15
    int32_t seqno = 0;
    std::string name;
    int32_t busbarSeq = 0;
    int busbarNode = -1; // its busbar's node; node differs behind an embedded cable
    bool infinite = false;
    bool inService = true;
    int node = -1;
    MachineRole role = MachineRole::Fixed;
    Complex scheduled;   // generation, per unit (negative real part for a motor)
    double ratingMva = 0.0;
    double ratedMw = 0.0;
    double ratedKv = 0.0;
    double slip = 0.0;
    double windSpeed = 0.0;
    Complex z1, z2, z0;  // source impedances, per unit, 0 when none
    Complex solved;      // generation as solved
    int32_t neutralEarth = 0; // sequence number of its neutral earth, 0 for none
    bool motor = false;
    // An induction machine's Rs, Xs, Xm, rotor R and X at standstill and running, per unit on
    // its rating.
    double circuit[7] = {0, 0, 0, 0, 0, 0, 0};
};

struct ShuntElement {
    int32_t seqno = 0;
    std::string name;
    int32_t busbarSeq = 0;
    bool inService = true;
    int node = -1;
    Complex power, current, impedance; // drawn at 1 pu by each law, per unit
    double ratingMva = 0.0;
    int32_t kind = 0;                  // the shunt's type (its row's INTVAL3)
};

struct BusSectionElement {
    int32_t seqno;
    std::string name;
    int busbar1, busbar2; // busbar indices
    bool closed;
};

struct TapElement {
    int32_t seqno = 0;
    int control = -1;     // model tap control
    double minPercent = 0.0, step = 0.0;
    bool controlling = false;
};

double phaseAngleDeg(Complex c)
{
    return std::abs(c) > 0.0 ? std::arg(c) * kRadToDeg : 0.0;
}

double powerFactor(Complex s)
{
    const double m = std::abs(s);
    return m > 0.0 ? s.real() / m : 0.0;
}

int32_t powerDirection(double p)
{
    return p > 0.0 ? 1 : p < 0.0 ? -1 : 0;
}

// Slip and power drawn of an induction machine at 1 pu voltage for a real power (per unit on
// its rating; negative when generating), from its equivalent circuit.
struct InductionState {
    double slip = 0.0;
    Complex power;
};

InductionState inductionOperatingPoint(double p, Complex zs, double xm, Complex zr)
{
    auto drawn = [&](double s) {
        const Complex rotor(zr.real() / s, zr.imag());
        const Complex z = zs + (Complex(0.0, xm) * rotor) / (Complex(0.0, xm) + rotor);
        return std::conj(1.0 / z); // S = V conj(V / Z) at V = 1
    };
    InductionState state;
    if (xm <= 0.0 || zr.real() <= 0.0 || p == 0.0) {
        state.power = Complex(p, 0.0);
        return state;
    }
    // Drawn power rises from 0 with the slip up to the pull-out slip (motor) and falls below 0
    // with a negative slip down to the generator's pull-out; the bisection stays on that stable
    // side, between synchronous speed and pull-out.
    const double sign = p > 0.0 ? 1.0 : -1.0;
    double pullOut = sign * 1e-4;
    while (std::abs(pullOut) < 1.0 && sign * drawn(pullOut * 1.05).real() > sign * drawn(pullOut).real())
        pullOut *= 1.05;
    double lo = 0.0, hi = std::clamp(pullOut, -1.0, 1.0);
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        const double drawnP = drawn(mid).real();
        if ((p > 0.0 && drawnP < p) || (p < 0.0 && drawnP > p))
            lo = mid;
        else
            hi = mid;
    }
    state.slip = 0.5 * (lo + hi);
    state.power = drawn(state.slip);
    return state;
}

// An induction machine's equivalent circuit per unit on its rating, for the engines that model
// it after the load flow: Rs, Xs, Xm, the rotor's R and X at standstill and running.
template <typename Machine>
void setInductionCircuit(Machine &m, const TLfIndMachineData &r)
{
    const double mva = r.LibRealVal1 > 0.0f ? r.LibRealVal1 : 1.0;
    const double zScale = InductionImpedanceToOwnRating(r.LibIntVal2, mva, r.LibRealVal3);
    const float library[7] = {r.LibRealVal5, r.LibRealVal6, r.LibRealVal7, r.LibRealVal8,
                              r.LibRealVal9, r.LibRealVal10, r.LibRealVal11};
    for (int k = 0; k < 7; ++k)
        m.circuit[k] = library[k] * zScale;
}

// The operating point of an induction machine from its library values: the equivalent
// circuit per unit on its rating, or in ohms (library INTVAL2 2) at its rated voltage.
InductionState inductionFromLibrary(const TLfIndMachineData &r, double p)
{
    const double mva = r.LibRealVal1 > 0.0f ? r.LibRealVal1 : 1.0;
    const double zScale = InductionImpedanceToOwnRating(r.LibIntVal2, mva, r.LibRealVal3);
    return inductionOperatingPoint(p, Complex(r.LibRealVal5, r.LibRealVal6) * zScale, r.LibRealVal7 * zScale,
                                   Complex(r.LibRealVal10, r.LibRealVal11) * zScale);
}

} // namespace

struct LoadFlowRun::Parts {
    bool isSetUp = false;
    TLfSetupData setup{};
    std::vector<TLfBusbarData> busbars;
    std::vector<TLfLineCableData> lines; // lines and cables, by their type code
    std::vector<TLfSeriesElementData> series;
    std::vector<TLfTapData> taps;
    std::vector<TransformerCopy> transformers;
    std::vector<InductionMachineCopy> inductionMachines;
    std::vector<TLfInfiniteGeneratorData> infiniteGenerators;
    std::vector<SyncMachineCopy> syncMachines;
    std::vector<TLfShuntData> shunts;
    std::vector<WindTurbineCopy> windTurbines;
    std::vector<TLfBusSectionData> busSections;
    std::vector<std::string> notes;

    // Model and element bookkeeping.
    PowerModel model;
    SolveReport report;
    std::vector<BusFaultLevel> faults;
    std::map<int32_t, int> busbarIndex; // busbar seqno -> busbar record index
    std::vector<int> busbarNode;        // busbar record index -> model node
    std::vector<BranchElement> branchElements;
    std::vector<TransformerElement> transformerElements;
    std::vector<MachineElement> machines;
    std::vector<ShuntElement> shuntElements;
    std::vector<BusSectionElement> busSectionElements;
    std::vector<TapElement> tapElements;
    std::vector<int> nodeOfBranchElementLoad;

    // Results, handed out in order.
    bool results = false;
    int32_t status = kStatusNotSetUp;
    TLfSummaryResult summary{};
    std::vector<TLfBusbarResult> busbarResults;
    std::vector<TLfBranchResult> lineResults, cableResults, seriesResults;
    std::vector<TLfTapResult> tapResults;
    std::vector<TLfWindingResult> windingResults; // four per transformer
    std::vector<TLfTxResult> txResults;
    std::vector<TLfIndMachineResult> inductionResults;
    std::vector<TLfSyncMachineResult> syncResults;
    std::vector<TLfShuntResult> shuntResults;
    std::vector<TLfWtgResult> wtgResults;
    std::vector<TLfBusSectionResult> busSectionResults;
    size_t cursor[11]{};
    std::vector<uint8_t> tdf;
    RunFolder folder;
    std::string listingPath, resultsPath, dataPath;
    RunTimings timings;

    // The study's base power and frequency, refused before the run when not above 0.
    double baseMva() const { return setup.BasePower; }
    double frequency() const { return setup.Frequency; }
    double pMult() const { return setup.PMult > 0.0f ? setup.PMult : 1.0; }
    double qMult() const { return setup.QMult > 0.0f ? setup.QMult : 1.0; }

    void requireSetUp() const
    {
        if (!isSetUp)
            throw EngineError(kErrorNotSetUp, "an element was passed before SetupCalculation");
    }

    template <typename Record>
    void keep(std::vector<Record> &list, const Record &record)
    {
        requireSetUp();
        list.push_back(record);
    }

    // The model node of a busbar sequence number; throws naming the element when unknown.
    int nodeOf(int32_t busbar, const std::string &element) const
    {
        const auto it = busbarIndex.find(busbar);
        if (it == busbarIndex.end())
            throw EngineError(kErrorBadRecord, element + ": busbar " + std::to_string(busbar) + " was not passed");
        return busbarNode[it->second];
    }

    double nodeKv(int node) const { return model.buses[node].baseKv; }

    int addNode(double kv)
    {
        ModelBus bus;
        bus.baseKv = kv;
        model.buses.push_back(bus);
        return static_cast<int>(model.buses.size()) - 1;
    }

    int addBranch(const ModelBranch &br)
    {
        model.branches.push_back(br);
        return static_cast<int>(model.branches.size()) - 1;
    }

    void buildModel();
    // The first busbar record of each node, -1 for a node inside an element.
    std::vector<int> firstBusbars() const
    {
        std::vector<int> first(model.buses.size(), -1);
        for (size_t i = busbars.size(); i-- > 0;)
            first[busbarNode[i]] = static_cast<int>(i);
        return first;
    }
    void placeBusbars();
    ModelBranch lineBranch(const TLfLineCableData &r, int from, int to) const;
    void placeLines();
    void placeSeriesElements();
    void placeTransformers();
    // Nodes given (one per winding) stand in for the windings' busbars.
    TransformerElement placeTransformer(const TransformerCopy &t, const int *nodes = nullptr);
    void placePseudoTertiary(const TransformerCopy &t, int star, const double *toBase, const std::string &name);
    void placeTaps();
    void placeMachines();
    void placeShunts();
    void placeWindTurbines();
    void placeMachine(MachineElement m, BusKind kind, double vTarget, double angleDeg);
    void limitReactiveOutput();
    void noteReactiveLimits();

    // A machine behind its embedded cable stands at the cable's far end, a node of its own.
    void behindCable(MachineElement &m, const std::optional<TLfLineCableData> &cable)
    {
        if (!cable)
            return;
        const int terminal = addNode(nodeKv(m.node));
        ModelBranch br = lineBranch(*cable, m.node, terminal);
        br.inService = m.inService;
        addBranch(br);
        m.node = terminal;
    }

    // A machine with a step-up transformer stands at its terminals behind winding 2, winding 1
    // meeting the busbar (or the cable's far end); the terminals at winding 2's rated voltage.
    void behindTransformer(MachineElement &m, const std::optional<TransformerCopy> &transformer)
    {
        if (!transformer)
            return;
        const float kv = transformer->windings[1].LibRealVal2;
        const int terminal = addNode(kv > 0.0f ? kv : nodeKv(m.node));
        const int nodes[4] = {m.node, terminal, -1, -1};
        placeTransformer(*transformer, nodes);
        m.node = terminal;
    }

    // The fields every machine record shares.
    template <typename Record>
    MachineElement machineOf(int32_t typeCode, const Record &r, const char *kind) const
    {
        MachineElement m;
        m.typeCode = typeCode;
        m.seqno = r.Seqno;
        m.name = RecordText(r.Name, LfNameWidth);
        m.inService = r.InService != 0;
        m.node = nodeOf(r.Busbar1, elementName(kind, r.Seqno, r.Name));
        m.busbarNode = m.node;
        m.busbarSeq = r.Busbar1;
        return m;
    }
    void shareGeneration();
    std::string firstNonFinite() const;
    std::vector<std::string> suspectBusbars() const;
    void makeResults();
    void makeTdf();
    void writeFiles();
};

LoadFlowRun::LoadFlowRun() : d(std::make_unique<Parts>()) {}

LoadFlowRun::~LoadFlowRun() = default;

void LoadFlowRun::note(const std::string &line)
{
    d->notes.push_back(line);
}

void LoadFlowRun::setup(const TLfSetupData &setup)
{
    d->setup = setup;
    d->isSetUp = true;
}

void LoadFlowRun::addBusbar(const TLfBusbarData &r)
{
    d->requireSetUp();
    if (!(r.RealVal1 > 0.0f))
        throw EngineError(kErrorBadRecord, elementName("Busbar", r.Seqno, r.Name) + ": rated voltage "
                                               + std::to_string(r.RealVal1) + " kV is not above 0");
    if (d->busbarIndex.count(r.Seqno))
        throw EngineError(kErrorBadRecord, elementName("Busbar", r.Seqno, r.Name) + " was passed twice");
    d->busbarIndex[r.Seqno] = static_cast<int>(d->busbars.size());
    d->busbars.push_back(r);
}

void LoadFlowRun::addLineOrCable(const TLfLineCableData &r)
{
    d->keep(d->lines, r);
}

void LoadFlowRun::addSeriesElement(const TLfSeriesElementData &r)
{
    d->keep(d->series, r);
}

void LoadFlowRun::addTap(const TLfTapData &r)
{
    d->keep(d->taps, r);
}

void LoadFlowRun::addTransformer(const TLfTxData &r)
{
    d->requireSetUp();
    if (r.WindingCount < 2 || r.WindingCount > 4)
        throw EngineError(kErrorBadRecord, elementName("Transformer", r.Seqno, r.Name) + ": "
                                               + std::to_string(r.WindingCount) + " windings");
    for (int w = 0; w < r.WindingCount; ++w)
        if (!r.Windings[w])
            throw EngineError(kErrorBadRecord, elementName("Transformer", r.Seqno, r.Name) + ": winding "
                                                   + std::to_string(w + 1) + " is missing");
    d->transformers.push_back(copyTransformer(r));
}

void LoadFlowRun::addInductionMachine(const TLfIndMachineData &r)
{
    d->requireSetUp();
    InductionMachineCopy copy;
    copy.m = r;
    copy.m.Cable = nullptr;
    copy.m.Curve1 = copy.m.Curve2 = nullptr;
    if (r.Cable)
        copy.cable = *r.Cable;
    d->inductionMachines.push_back(copy);
}

void LoadFlowRun::addInfiniteGenerator(const TLfInfiniteGeneratorData &r)
{
    d->keep(d->infiniteGenerators, r);
}

void LoadFlowRun::addSyncMachine(const TLfSyncMachineData &r)
{
    d->requireSetUp();
    SyncMachineCopy c;
    c.m = r;
    c.m.NeutralEarth = nullptr;
    c.m.Cable = nullptr;
    c.m.Transformer = nullptr;
    if (r.NeutralEarth)
        c.neutral = *r.NeutralEarth;
    if (r.Cable)
        c.cable = *r.Cable;
    if (r.Transformer) {
        if (r.Transformer->WindingCount != 2 || !r.Transformer->Windings[0] || !r.Transformer->Windings[1])
            throw EngineError(kErrorBadRecord, elementName("Synchronous machine", r.Seqno, r.Name)
                                                   + ": its step-up transformer has not two windings");
        c.transformer = copyTransformer(*r.Transformer);
    }
    d->syncMachines.push_back(c);
}

void LoadFlowRun::addShunt(const TLfShuntData &r)
{
    d->requireSetUp();
    TLfShuntData copy = r;
    copy.Reserved = nullptr;
    copy.FurnaceBlock = nullptr;
    copy.Models = nullptr;
    d->shunts.push_back(copy);
}

void LoadFlowRun::addWindTurbine(const TLfWtgData &r)
{
    d->requireSetUp();
    WindTurbineCopy c;
    c.w = r;
    c.w.WindCurve = nullptr;
    c.w.Machine = nullptr;
    c.w.Models = nullptr;
    c.w.ExtParams = nullptr;
    if (r.MachineKind == 1 && r.Machine) {
        c.machine = *r.Machine;
        c.machine->Cable = nullptr;
        c.machine->Curve1 = c.machine->Curve2 = nullptr;
    }
    if (r.WindCurve && r.WindCurve->Count > 0 && r.WindCurve->Points)
        c.windSpeed = r.WindCurve->Points[0].Y;
    d->windTurbines.push_back(c);
}

void LoadFlowRun::addBusSection(const TLfBusSectionData &r)
{
    d->keep(d->busSections, r);
}

// Busbars joined by closed bus sections share one node.
void LoadFlowRun::Parts::placeBusbars()
{
    const int n = static_cast<int>(busbars.size());
    DisjointSets sections(n);
    for (const TLfBusSectionData &s : busSections) {
        const std::string name = elementName("Bus section", s.Seqno, s.Name);
        const auto a = busbarIndex.find(s.Busbar1), b = busbarIndex.find(s.Busbar2);
        if (a == busbarIndex.end() || b == busbarIndex.end())
            throw EngineError(kErrorBadRecord, name + ": busbar " + std::to_string(s.Busbar1) + " or "
                                                   + std::to_string(s.Busbar2) + " was not passed");
        const bool closed = s.IntVal1 == 1;
        busSectionElements.push_back({s.Seqno, RecordText(s.Name, LfNameWidth), a->second, b->second, closed});
        if (closed)
            sections.join(a->second, b->second);
    }
    busbarNode.assign(n, -1);
    std::vector<int> nodeOfRoot(n, -1);
    for (int i = 0; i < n; ++i) {
        const int r = sections.root(i);
        if (nodeOfRoot[r] < 0)
            nodeOfRoot[r] = addNode(busbars[i].RealVal1);
        busbarNode[i] = nodeOfRoot[r];
    }
}

// Series impedance of a line or cable record on the base of its first busbar, in the key's
// impedance form (per unit length), times the length, circuits in parallel.
ModelBranch LoadFlowRun::Parts::lineBranch(const TLfLineCableData &r, int from, int to) const
{
    const std::string name = elementName(r.TypeCode == 3 ? "Cable" : "Line", r.Seqno, r.Name);
    if (!LineImpedanceFormValid(r.LibIntVal1))
        throw EngineError(kErrorBadRecord, name + ": impedance form " + std::to_string(r.LibIntVal1)
                                               + " is not 1 to 4");
    const double length = r.RealVal1 > 0.0f ? r.RealVal1 : 1.0;
    const double circuits = r.IntVal1 > 0 ? r.IntVal1 : 1.0;
    const double kv = nodeKv(from);
    auto perUnit = [&](float value, TLineValue what) {
        return value * LineValueToPerUnit(r.LibIntVal1, what, kv, baseMva(), frequency());
    };
    const double r1 = perUnit(r.LibRealVal5, TLineValue::R), x1 = perUnit(r.LibRealVal6, TLineValue::X);
    const double b1 = perUnit(r.LibRealVal7, TLineValue::B);
    const double r0 = perUnit(r.LibRealVal8, TLineValue::R0), x0 = perUnit(r.LibRealVal9, TLineValue::X0);
    const double b0 = perUnit(r.LibRealVal10, TLineValue::B0);
    ModelBranch br;
    br.from = from;
    br.to = to;
    br.z = leastImpedance(Complex(r1, x1) * length / circuits);
    br.charging = b1 * length * circuits;
    br.z0 = leastImpedance(Complex(r0, x0) * length / circuits);
    br.charging0 = b0 * length * circuits;
    return br;
}

void LoadFlowRun::Parts::placeLines()
{
    for (const TLfLineCableData &r : lines) {
        const char *kind = r.TypeCode == 3 ? "Cable" : "Line";
        const std::string name = elementName(kind, r.Seqno, r.Name);
        ModelBranch br = lineBranch(r, nodeOf(r.Busbar1, name), nodeOf(r.Busbar2, name));
        // A switch open at either end takes the branch out; its charging is not kept.
        br.inService = r.InService1 != 0 && r.InService2 != 0 && br.from != br.to;
        const double circuits = r.IntVal1 > 0 ? r.IntVal1 : 1.0;
        branchElements.push_back({r.TypeCode, r.Seqno, RecordText(r.Name, LfNameWidth), addBranch(br),
                                  r.Rating > 0.0f ? r.Rating * circuits : 0.0});
    }
}

// Series elements: R and X in the key's units code, on the study's base.
void LoadFlowRun::Parts::placeSeriesElements()
{
    for (const TLfSeriesElementData &r : series) {
        const std::string name = elementName("Series element", r.Seqno, r.Name);
        const int from = nodeOf(r.Busbar1, name), to = nodeOf(r.Busbar2, name);
        if (!SeriesElementUnitsValid(r.LibIntVal1))
            throw EngineError(kErrorBadRecord, name + ": units code " + std::to_string(r.LibIntVal1)
                                                   + " is not 1 to 7");
        const double rating = r.LibRealVal1 > 0.0f ? r.LibRealVal1 : baseMva();
        const TPerUnitImpedance z = SeriesElementToPerUnit(r.LibIntVal1, r.LibRealVal3, r.LibRealVal4, nodeKv(from),
                                                           baseMva(), rating, frequency());
        const double circuits = r.IntVal2 > 0 ? r.IntVal2 : 1.0;
        ModelBranch br;
        br.from = from;
        br.to = to;
        br.z = leastImpedance(Complex(z.R, z.X) / circuits);
        br.z0 = br.z;
        br.inService = r.InService1 != 0 && r.InService2 != 0 && from != to;
        const double ratingKa = r.LibRealVal1 > 0.0f && r.LibRealVal2 > 0.0f
                                    ? r.LibRealVal1 / (kSqrt3 * r.LibRealVal2) * circuits
                                    : 0.0;
        branchElements.push_back({14, r.Seqno, RecordText(r.Name, LfNameWidth), addBranch(br), ratingKa});
    }
}

// Transformers as a star: each winding a branch from its busbar (through its embedded cable,
// when it has one) to the star point, with its own ratio (winding kV over busbar kV), phase
// angle and impedance, converted by the key's conversion indicator.
void LoadFlowRun::Parts::placeTransformers()
{
    for (const TransformerCopy &t : transformers)
        transformerElements.push_back(placeTransformer(t));
}

TransformerElement LoadFlowRun::Parts::placeTransformer(const TransformerCopy &t, const int *nodes)
{
    const std::string name = elementName("Transformer", t.tx.Seqno, t.tx.Name);
    TransformerElement element{t.tx.Seqno, RecordText(t.tx.Name, LfNameWidth), t.tx.WindingCount, {}};
    if (!TransformerIndicatorValid(t.tx.LibIntVal1))
        throw EngineError(kErrorBadRecord, name + ": conversion indicator " + std::to_string(t.tx.LibIntVal1)
                                               + " is not 1 to 5");
    int busbarNodes[4];
    double mvas[4], kvs[4], toBase[4];
    Complex z[4], z0[4];
    for (int w = 0; w < t.tx.WindingCount; ++w) {
        const TLfWindingData &wd = t.windings[w];
        busbarNodes[w] = nodes ? nodes[w] : nodeOf(wd.Busbar1, name);
        mvas[w] = wd.LibRealVal1 > 0.0f ? wd.LibRealVal1 : baseMva();
        kvs[w] = wd.LibRealVal2 > 0.0f ? wd.LibRealVal2 : nodeKv(busbarNodes[w]);
        toBase[w] = TransformerImpedanceToHundredMva(t.tx.LibIntVal1, mvas[w], kvs[w]) * baseMva() / 100.0;
        z[w] = Complex(wd.LibRealVal4, wd.LibRealVal5) * toBase[w];
        z0[w] = Complex(wd.LibRealVal6, wd.LibRealVal7) * toBase[w];
    }
    if (!shareWindingImpedances(z, t.tx.WindingCount))
        notes.push_back(name + ": its windings have no impedance; " + std::to_string(kLeastImpedance) + " pu is used");
    shareWindingImpedances(z0, t.tx.WindingCount);
    const int star = addNode(0.0);
    for (int w = 0; w < t.tx.WindingCount; ++w) {
        const TLfWindingData &wd = t.windings[w];
        int node = busbarNodes[w];
        const int busbarNodeIndex = node;
        if (t.hasCable[w]) {
            const int end = addNode(nodeKv(node));
            ModelBranch cable = lineBranch(t.cable[w], node, end);
            cable.inService = wd.InService != 0;
            addBranch(cable);
            node = end;
        }
        const double kv = kvs[w];
        ModelBranch br;
        br.from = node;
        br.to = star;
        br.transformer = true;
        br.inService = wd.InService != 0;
        br.z = z[w];
        br.z0 = z0[w];
        br.ratio = kv / nodeKv(node);
        // A winding's angle is how far its voltage lags (Dyn11: HV +30, LV 0, the LV side
        // leading); the branch's shift is how far its from side, the busbar, leads.
        br.shift = -wd.LibRealVal3 * kPi / 180.0;
        const double zBase = kv * kv / baseMva();
        const Complex neutral = t.hasNeutral[w]
                                    ? Complex(t.neutral[w].RealVal1, t.neutral[w].RealVal2) / zBase
                                    : Complex{};
        switch (wd.Connection) {
        case 1: // YN: through to the star point in zero sequence
            br.earthFrom = br.earthTo = WindingEarth::EarthedStar;
            br.neutralFrom = neutral;
            break;
        case 3: // D: a zero-sequence path from the star point to earth
            br.earthFrom = WindingEarth::Delta;
            br.earthTo = WindingEarth::EarthedStar;
            break;
        case 5: // ZN: an earth path at the busbar, nothing through
            br.earthFrom = WindingEarth::EarthedStar;
            br.earthTo = WindingEarth::Delta;
            br.neutralFrom = neutral;
            break;
        default: // Y and Z: no zero-sequence path
            br.earthFrom = br.earthTo = WindingEarth::Star;
            break;
        }
        WindingElement &we = element.windings[w];
        we.branch = addBranch(br);
        we.node = busbarNodeIndex;
        we.busbarSeq = wd.Busbar1;
        we.mva = mvas[w];
        we.kv = kv;
        we.neutralEarth = t.hasNeutral[w] ? t.neutral[w].Seqno : 0;
    }
    placePseudoTertiary(t, star, toBase, name);
    return element;
}

// A core-type transformer without a delta winding gives the zero-sequence flux of its
// earthed star a path through its core and tank as a delta tertiary would: the star point
// is earthed through the pseudo impedance, given under the conversion indicator on the
// rating of the earthed-star winding (the first, or the second when the first is not one).
void LoadFlowRun::Parts::placePseudoTertiary(const TransformerCopy &t, int star, const double *toBase,
                                             const std::string &name)
{
    if (t.tx.LibIntVal3 != 1)
        return;
    int earthedStar = 1;
    for (int w = 0; w < t.tx.WindingCount; ++w)
        if (t.windings[w].Connection == 1) {
            earthedStar = w;
            break;
        }
    const Complex z = Complex(t.tx.LibRealVal3, t.tx.LibRealVal4) * toBase[earthedStar];
    if (!(std::abs(z) > 0.0)) {
        notes.push_back(name + ": core construction without a pseudo impedance; the pseudo tertiary is left out");
        return;
    }
    model.buses[star].source0 += 1.0 / z;
}

// Tap changers step the ratio of their winding: positions from the minimum to the maximum
// tapping in steps of the increment (per cent). The controlled busbar's band is the low and
// high target, per unit of its rated voltage (values above 2 are read as kV).
void LoadFlowRun::Parts::placeTaps()
{
    for (const TLfTapData &r : taps) {
        const std::string name = elementName("Tap changer", r.Seqno, r.Name);
        TapElement element;
        element.seqno = r.Seqno;
        const auto tx = std::find_if(transformerElements.begin(), transformerElements.end(),
                                     [&r](const TransformerElement &t) { return t.seqno == r.ParentSeq; });
        if (tx == transformerElements.end() || r.IntVal1 < 1 || r.IntVal1 > tx->windingCount)
            throw EngineError(kErrorBadRecord, name + ": transformer " + std::to_string(r.ParentSeq)
                                                   + " winding " + std::to_string(r.IntVal1) + " was not passed");
        WindingElement &winding = tx->windings[r.IntVal1 - 1];
        const double step = r.LibRealVal3;
        if (!(std::abs(step) > 0.0)) {
            notes.push_back(name + ": tapping increment 0; the tap is left at nominal");
            tapElements.push_back(element);
            continue;
        }
        ModelTapControl control;
        control.branch = winding.branch;
        control.bus = nodeOf(r.Busbar2 > 0 ? r.Busbar2 : r.Busbar1, name);
        const double kv = nodeKv(control.bus);
        auto perUnit = [kv](double v) { return v > 2.0 && kv > 0.0 ? v / kv : v; };
        control.vLow = perUnit(r.RealVal2);
        control.vHigh = r.RealVal1 > 0.0f ? perUnit(r.RealVal1) : std::numeric_limits<double>::infinity();
        control.nominalRatio = model.branches[winding.branch].ratio;
        control.step = step / 100.0;
        control.minPosition = static_cast<int>(std::lround(r.LibRealVal1 / step));
        control.maxPosition = static_cast<int>(std::lround(r.LibRealVal2 / step));
        if (control.minPosition > control.maxPosition)
            std::swap(control.minPosition, control.maxPosition);
        if (setup.AutoTap == 2)
            control.position = std::clamp(static_cast<int>(std::lround(r.ParentPosition / step)),
                                          control.minPosition, control.maxPosition);
        ModelBranch &branch = model.branches[winding.branch];
        control.impedanceOnRating = setup.TxBaseVoltage == 0;
        control.z = branch.z;
        control.z0 = branch.z0;
        applyTapPosition(control, branch);
        winding.tap = static_cast<int>(model.taps.size());
        winding.tapStep = step;
        element.control = winding.tap;
        element.minPercent = std::min(r.LibRealVal1, r.LibRealVal2);
        element.step = step;
        element.controlling = setup.AutoTap == 1;
        model.taps.push_back(control);
        tapElements.push_back(element);
    }
}

void LoadFlowRun::Parts::placeMachine(MachineElement m, BusKind kind, double vTarget, double angleDeg)
{
    ModelBus &bus = model.buses[m.node];
    if (m.inService) {
        // A slack outranks a voltage-controlling machine, which outranks fixed output.
        if (kind == BusKind::Slack) {
            bus.kind = BusKind::Slack;
            bus.vTarget = vTarget;
            bus.angleTarget = angleDeg * kPi / 180.0;
        } else if (kind == BusKind::Voltage && bus.kind != BusKind::Slack) {
            bus.kind = BusKind::Voltage;
            bus.vTarget = vTarget;
        }
        if (kind == BusKind::Load)
            bus.generation += m.scheduled;
        else
            bus.generation += Complex(m.scheduled.real(), 0.0);
        bus.generationWeight += std::max(m.ratingMva, m.scheduled.real());
        if (m.z1 != Complex{})
            bus.source1 += 1.0 / m.z1;
        if (m.z2 != Complex{})
            bus.source2 += 1.0 / m.z2;
        if (m.z0 != Complex{})
            bus.source0 += 1.0 / m.z0;
    }
    machines.push_back(m);
}

// Infinite generators (grid infeeds) are slack busbars at angle 0, in the order their form
// stores them: voltage (pu), three-phase fault level (MVA) and its X/R, single-phase fault
// level (MVA) and its X/R. The fault levels give the source impedances: Z1 of magnitude V on
// the three-phase level's base, and the earth-fault loop 2 Z1 + Z0 of magnitude 3 V on the
// single-phase level's base. Synchronous machines: mode 4 slack (voltage, angle), mode 2 PV
// (power, voltage), mode 3 PQ (power, reactive power), mode 1 PV at no power (a compensator
// holding its voltage); motors draw their two powers. Powers are per machine in MW and MVAr,
// times the machines in parallel.
void LoadFlowRun::Parts::placeMachines()
{
    const double base = baseMva();
    for (const TLfInfiniteGeneratorData &r : infiniteGenerators) {
        MachineElement m = machineOf(8, r, "Infinite generator");
        m.infinite = true;
        m.role = MachineRole::Slack;
        m.ratingMva = r.RealVal2;
        const double v = r.RealVal1 > 0.0f ? r.RealVal1 : 1.0;
        if (r.RealVal2 > 0.0f) {
            // The levels' X/R default to a pure reactance; without a single-phase level the
            // infeed feeds no earth fault.
            auto ratio = [](float xr) { return xr > 0.0f ? static_cast<double>(xr) : 1e6; };
            const double s1 = r.RealVal4 > 0.0f ? r.RealVal4 : r.RealVal2;
            const TSourceImpedances z = GridInfeedSourceImpedances(v, r.RealVal2, ratio(r.RealVal3), s1, ratio(r.RealVal5));
            const double toBase = base / r.RealVal2;
            m.z1 = m.z2 = Complex(z.R1, z.X1) * toBase;
            if (r.RealVal4 > 0.0f && z.R0 >= 0.0 && z.X0 >= 0.0)
                m.z0 = Complex(z.R0, z.X0) * toBase;
            else if (r.RealVal4 > 0.0f)
                notes.push_back(elementName("Infinite generator", r.Seqno, r.Name)
                                + ": its single-phase fault level gives a negative zero-sequence impedance; "
                                  "it feeds no earth fault");
        }
        placeMachine(m, BusKind::Slack, v, 0.0);
    }
    for (const SyncMachineCopy &c : syncMachines) {
        const TLfSyncMachineData &r = c.m;
        const std::string name = elementName("Synchronous machine", r.Seqno, r.Name);
        MachineElement m = machineOf(8, r, "Synchronous machine");
        behindCable(m, c.cable);
        behindTransformer(m, c.transformer);
        const double count = r.IntVal2 > 0 ? r.IntVal2 : 1.0;
        m.ratingMva = r.LibRealVal1 * count;
        m.ratedMw = r.LibRealVal2 * count;
        m.ratedKv = r.LibRealVal3;
        if (r.LibRealVal1 > 0.0f) {
            const double toBase = base / (r.LibRealVal1 * count);
            m.z1 = Complex(r.LibRealVal5, r.LibRealVal6) * toBase;
            m.z2 = Complex(r.LibRealVal7, r.LibRealVal8) * toBase;
            if (c.neutral) {
                m.neutralEarth = c.neutral->Seqno;
                const double kv = nodeKv(m.node);
                const Complex zn = Complex(c.neutral->RealVal1, c.neutral->RealVal2) / (kv * kv / base);
                m.z0 = Complex(r.LibRealVal9, r.LibRealVal10) * toBase + 3.0 * zn;
            }
            if (std::abs(m.z2) == 0.0)
                m.z2 = m.z1;
        }
        const double v = r.RealVal1 > 0.0f ? r.RealVal1 : 1.0;
        const Complex power = Complex(r.RealVal3, r.RealVal4) * count / base;
        if (r.IntVal1 == 1) { // a motor draws its powers
            m.motor = true;
            m.scheduled = -power;
            placeMachine(m, BusKind::Load, v, 0.0);
            continue;
        }
        switch (r.IntVal4) {
        case 4:
            m.role = MachineRole::Slack;
            placeMachine(m, BusKind::Slack, v, r.RealVal2);
            break;
        case 3:
            m.scheduled = power;
            placeMachine(m, BusKind::Load, v, 0.0);
            break;
        case 2:
            m.role = MachineRole::Voltage;
            m.scheduled = Complex(power.real(), 0.0);
            placeMachine(m, BusKind::Voltage, v, 0.0);
            break;
        case 1:
            m.role = MachineRole::Voltage;
            placeMachine(m, BusKind::Voltage, v, 0.0);
            break;
        default:
            throw EngineError(kErrorBadRecord, name + ": mode " + std::to_string(r.IntVal4) + " is not 1 to 4");
        }
    }
    // Induction machines: the power (MW per machine, times the machines in parallel) drawn by
    // a motor or given by a generator, its reactive power from the equivalent circuit at
    // 1 pu (per unit on the machine's rating, or ohms), held constant.
    for (const InductionMachineCopy &c : inductionMachines) {
        const TLfIndMachineData &r = c.m;
        MachineElement m = machineOf(7, r, "Induction machine");
        behindCable(m, c.cable);
        const double count = r.IntVal2 > 0 ? r.IntVal2 : 1.0;
        const double mva = r.LibRealVal1 > 0.0f ? r.LibRealVal1 : 1.0;
        m.ratingMva = r.LibRealVal1 * count;
        m.ratedMw = r.LibRealVal2 * count;
        m.ratedKv = r.LibRealVal3;
        const InductionState state = inductionFromLibrary(r, (r.IntVal1 == 2 ? -1.0 : 1.0) * r.RealVal1 / mva);
        // Into a fault the machine feeds through its standstill impedance (stator and rotor
        // at standstill, the magnetising branch left out), in positive and negative sequence.
        const double zScale = InductionImpedanceToOwnRating(r.LibIntVal2, mva, r.LibRealVal3);
        const Complex standstill = Complex(r.LibRealVal5 + r.LibRealVal8, r.LibRealVal6 + r.LibRealVal9) * zScale;
        if (std::abs(standstill) > 0.0 && r.LibRealVal1 > 0.0f)
            m.z1 = m.z2 = standstill * base / (mva * count);
        m.slip = state.slip;
        setInductionCircuit(m, r);
        m.motor = r.IntVal1 != 2;
        m.scheduled = -state.power * mva * count / base;
        placeMachine(m, BusKind::Load, 1.0, 0.0);
    }
}

// Shunts by kind, under the row's multipliers and the study's PMULT and QMULT, their values in
// the units of their type: 1 to 8 fixed powers, lagging; 9 to 13 admittances G and B, B
// positive capacitive; 14 to 18 impedances R and X, the R/X multiplier scaling them; 19 and 20
// constant currents at the power factor in the second value; 21 an arc furnace drawing its
// rating at power factor 0.8; 22 a controlled shunt held at its MVA as a capacitor.
void LoadFlowRun::Parts::placeShunts()
{
    const double base = baseMva();
    for (const TLfShuntData &r : shunts) {
        const std::string name = elementName("Shunt", r.Seqno, r.Name);
        ShuntElement s;
        s.seqno = r.Seqno;
        s.name = RecordText(r.Name, LfNameWidth);
        s.inService = r.InService != 0;
        s.node = nodeOf(r.Busbar1, name);
        s.busbarSeq = r.Busbar1;
        s.kind = r.Kind;
        const double circuits = r.IntVal1 > 0 ? r.IntVal1 : 1.0;
        const double rowP = r.RealVal1 != 0.0f ? r.RealVal1 : 1.0;
        const double rowQ = r.RealVal2 != 0.0f ? r.RealVal2 : 1.0;
        const double rating = r.Value1 > 0.0f ? r.Value1 : base;
        const double kv = nodeKv(s.node);
        s.ratingMva = r.Value1 * circuits;
        if (r.Kind == 21) {
            s.power = Complex(0.8, 0.6) * static_cast<double>(r.Value1) * circuits / base;
        } else if (r.Kind == 22) {
            s.impedance = Complex(0.0, -r.Value1 / base);
        } else if (!ShuntTypeInDictionary(r.Kind)) {
            throw EngineError(kErrorBadRecord, name + ": kind " + std::to_string(r.Kind) + " is not 1 to 22");
        } else {
            const TShuntType &type = ShuntType(r.Kind);
            // Powers in MW, MVA and MVAr, currents in kA, admittances and impedances per unit.
            const double a = r.LibRealVal3 * type.Scale;
            const double b = r.LibRealVal4 * (ShuntSecondIsPowerFactor(type) ? 1.0 : type.Scale);
            auto lagging = [](double p, double pf) {
                pf = std::clamp(std::abs(pf), 1e-6, 1.0);
                return p * std::sqrt(1.0 - pf * pf) / pf;
            };
            auto fixed = [&](double p, double q, bool ownQ) {
                s.power = Complex(p * rowP * pMult(), q * (ownQ ? rowQ : rowP) * qMult()) * circuits / base;
            };
            const double toStudyBase = ShuntAdmittanceToStudyBase(type, rating, kv, base);
            switch (type.Law) {
            case TShuntLaw::Power:
                switch ((r.Kind - 1) % 4) {
                case 0: fixed(a, b, true); break;                  // P and Q
                case 1: fixed(a, lagging(a, b), false); break;     // P and power factor
                case 2: fixed(a * std::clamp(b, 0.0, 1.0), a * std::sqrt(std::max(0.0, 1.0 - b * b)), false); break;
                default: fixed(b, std::sqrt(std::max(0.0, a * a - b * b)), true); break; // S and P
                }
                break;
            case TShuntLaw::Admittance: {
                const Complex y = Complex(a, b) * toStudyBase * rowP;
                s.impedance = Complex(y.real() * pMult(), -y.imag() * qMult()) * circuits;
                break;
            }
            case TShuntLaw::Impedance: {
                const Complex z = Complex(a, b) / toStudyBase * rowP;
                if (std::abs(z) == 0.0)
                    throw EngineError(kErrorBadRecord, name + ": impedance 0");
                // An impedance draws S = |V|^2 / conj(z): as an admittance 1/z, X inductive.
                const Complex y = 1.0 / z;
                s.impedance = Complex(y.real() * pMult(), -y.imag() * qMult()) * circuits;
                break;
            }
            case TShuntLaw::Current: {
                const double mva = kSqrt3 * kv * a;
                const double pf = b > 0.0 && b <= 1.0 ? b : 1.0;
                s.current = Complex(mva * pf * rowP * pMult(), mva * std::sqrt(1.0 - pf * pf) * rowP * qMult())
                            * circuits / base;
                break;
            }
            }
        }
        if (s.inService) {
            ModelBus &bus = model.buses[s.node];
            bus.loadPower += s.power;
            bus.loadCurrent += s.current;
            bus.loadImpedance += s.impedance;
        }
        shuntElements.push_back(s);
    }
}

// Wind turbines give their rated power: kind 0 the turbine's rating (MW) at unity power
// factor, kind 1 the rated power of its induction machine with the machine's reactive power.
void LoadFlowRun::Parts::placeWindTurbines()
{
    const double base = baseMva();
    for (const WindTurbineCopy &c : windTurbines) {
        const TLfWtgData &r = c.w;
        const std::string name = elementName("Wind turbine generator", r.Seqno, r.Name);
        MachineElement m = machineOf(15, r, "Wind turbine generator");
        m.windSpeed = c.windSpeed;
        const double count = r.IntVal2 > 0 ? r.IntVal2 : 1.0;
        if (r.MachineKind == 0) {
            m.ratingMva = r.Rating * count;
            m.scheduled = Complex(r.Rating * count / base, 0.0);
        } else if (r.MachineKind == 1 && c.machine) {
            const TLfIndMachineData &im = *c.machine;
            const double mva = im.LibRealVal1 > 0.0f ? im.LibRealVal1 : 1.0;
            const double mw = im.LibRealVal2 > 0.0f ? im.LibRealVal2 : mva;
            const InductionState state = inductionFromLibrary(im, -mw / mva);
            m.slip = state.slip;
            setInductionCircuit(m, im);
            m.ratingMva = mva * count;
            m.scheduled = -state.power * mva * count / base;
        } else {
            throw EngineError(kErrorBadRecord, name + ": Invalid type of machine.");
        }
        placeMachine(m, BusKind::Load, 1.0, 0.0);
    }
}

// The reactive output the voltage-controlling synchronous machines of a PV busbar can give
// together: each within its rating at its power, |Q| <= sqrt(S^2 - P^2), over- and
// under-excited alike. A machine without a rating leaves its busbar unbounded.
void LoadFlowRun::Parts::limitReactiveOutput()
{
    const size_t n = model.buses.size();
    std::vector<double> room(n, 0.0);
    std::vector<bool> controlled(n, false), unbounded(n, false);
    for (const MachineElement &m : machines) {
        if (!m.inService || m.role != MachineRole::Voltage)
            continue;
        controlled[m.node] = true;
        const double s = m.ratingMva / baseMva(), p = m.scheduled.real();
        if (s > 0.0)
            room[m.node] += std::sqrt(std::max(0.0, s * s - p * p));
        else
            unbounded[m.node] = true;
    }
    for (size_t b = 0; b < n; ++b)
        if (controlled[b] && !unbounded[b] && model.buses[b].kind == BusKind::Voltage) {
            model.buses[b].qMax = room[b];
            model.buses[b].qMin = -room[b];
        }
}

// Names in the listing each machine whose busbar no longer holds its voltage.
void LoadFlowRun::Parts::noteReactiveLimits()
{
    for (const int b : report.reactiveLimited) {
        const ModelBus &bus = model.buses[b];
        const double limit = (bus.reactiveLimit > 0 ? bus.qMax : bus.qMin) * baseMva();
        for (const MachineElement &m : machines)
            if (m.node == b && m.inService && m.role == MachineRole::Voltage)
                notes.push_back("Synchronous machine " + std::to_string(m.seqno) + " \"" + m.name + "\": at its "
                                + (bus.reactiveLimit > 0 ? "upper" : "lower") + " reactive limit, "
                                + FixedNumber(limit, 3) + " MVAr with the other voltage-controlling machines "
                                + "of its busbar; the busbar no longer holds its set voltage");
    }
}

void LoadFlowRun::Parts::buildModel()
{
    model = PowerModel{};
    model.baseMva = baseMva();
    size_t windings = 0;
    for (const TransformerCopy &t : transformers)
        windings += static_cast<size_t>(t.tx.WindingCount);
    model.buses.reserve(busbars.size() + transformers.size() + windings + syncMachines.size()
                        + inductionMachines.size());
    model.branches.reserve(lines.size() + series.size() + 2 * windings + syncMachines.size()
                           + inductionMachines.size());
    branchElements.reserve(lines.size() + series.size());
    machines.reserve(infiniteGenerators.size() + syncMachines.size() + inductionMachines.size() + windTurbines.size());
    shuntElements.reserve(shunts.size());
    placeBusbars();
    placeLines();
    placeSeriesElements();
    placeTransformers();
    placeTaps();
    placeMachines();
    limitReactiveOutput();
    placeShunts();
    placeWindTurbines();
}

// The solved output of each machine: fixed ones as scheduled, the controlling ones at a node
// sharing what is left, PV machines keeping their power unless the node became the slack,
// reactive power (and a slack's power) by rating.
void LoadFlowRun::Parts::shareGeneration()
{
    const size_t n = model.buses.size();
    std::vector<Complex> fixedAtNode(n);
    std::vector<double> weightAtNode(n), slackWeightAtNode(n), scheduledPvAtNode(n);
    auto weightOf = [](const MachineElement &m) { return m.ratingMva > 0.0 ? m.ratingMva : 1.0; };
    for (MachineElement &m : machines) {
        m.solved = {};
        if (!m.inService || !model.buses[m.node].energised)
            continue;
        if (m.role == MachineRole::Fixed) {
            m.solved = m.scheduled;
            fixedAtNode[m.node] += m.scheduled;
            continue;
        }
        weightAtNode[m.node] += weightOf(m);
        if (m.role == MachineRole::Slack)
            slackWeightAtNode[m.node] += weightOf(m);
        else
            scheduledPvAtNode[m.node] += m.scheduled.real();
    }
    for (MachineElement &m : machines) {
        if (!m.inService || m.role == MachineRole::Fixed || !model.buses[m.node].energised)
            continue;
        const ModelBus &bus = model.buses[m.node];
        const Complex left = bus.generationSolved - fixedAtNode[m.node];
        const double share = weightOf(m) / weightAtNode[m.node];
        double p;
        if (bus.kind != BusKind::Slack)
            p = m.scheduled.real();
        else if (slackWeightAtNode[m.node] > 0.0)
            p = m.role == MachineRole::Voltage
                    ? m.scheduled.real()
                    : (left.real() - scheduledPvAtNode[m.node]) * weightOf(m) / slackWeightAtNode[m.node];
        else
            p = left.real() * share; // PV machines of a node made the island's slack
        m.solved = Complex(p, left.imag() * share);
    }
}

// The first value of the solved network that is not a finite number, named for the listing;
// empty when all are finite.
std::string LoadFlowRun::Parts::firstNonFinite() const
{
    auto finite = [](Complex c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); };
    const std::vector<int> firstBusbarOfNode = firstBusbars();
    auto nodeName = [&](size_t node) {
        return firstBusbarOfNode[node] >= 0
                   ? elementName("Busbar", busbars[firstBusbarOfNode[node]].Seqno, busbars[firstBusbarOfNode[node]].Name)
                   : "node " + std::to_string(node) + " inside an element";
    };
    for (size_t i = 0; i < model.buses.size(); ++i) {
        const ModelBus &bus = model.buses[i];
        if (!std::isfinite(bus.vm) || !std::isfinite(bus.va))
            return "the voltage of " + nodeName(i);
        if (!finite(bus.generationSolved))
            return "the generation at " + nodeName(i);
        if (!finite(busLoad(bus)))
            return "the load at " + nodeName(i);
        const BusFaultLevel &f = faults[i];
        if (!std::isfinite(f.current3) || !std::isfinite(f.current1) || !finite(f.z1) || !finite(f.z2) || !finite(f.z0))
            return "the fault level at " + nodeName(i);
    }
    for (size_t b = 0; b < model.branches.size(); ++b) {
        const BranchFlow flow = branchFlow(model, model.branches[b]);
        if (!finite(flow.powerFrom) || !finite(flow.powerTo))
            return "the flow of the branch from " + nodeName(model.branches[b].from) + " to "
                   + nodeName(model.branches[b].to);
    }
    for (const MachineElement &m : machines)
        if (!finite(m.solved))
            return "the output of machine " + std::to_string(m.seqno) + " \"" + m.name + "\"";
    return {};
}

// Energised busbars whose voltage lies outside 0.5 to 1.5 pu, one listing line each.
std::vector<std::string> LoadFlowRun::Parts::suspectBusbars() const
{
    constexpr double kLowest = 0.5, kHighest = 1.5;
    std::vector<std::string> lines;
    for (size_t i = 0; i < busbars.size(); ++i) {
        const ModelBus &bus = model.buses[busbarNode[i]];
        if (bus.energised && (bus.vm < kLowest || bus.vm > kHighest))
            lines.push_back(elementName("Busbar", busbars[i].Seqno, busbars[i].Name) + " at "
                            + std::to_string(bus.vm) + " pu lies outside 0.5 to 1.5 pu.");
    }
    return lines;
}

int32_t LoadFlowRun::solve()
{
    Parts &p = *d;
    const int32_t status = solveWithResults();
    if (!p.results && p.isSetUp) {
        // A run without results still leaves its listing, which names what stopped it.
        try {
            p.writeFiles();
        } catch (const std::exception &) {
            p.listingPath.clear();
        }
    }
    return status;
}

int32_t LoadFlowRun::solveWithResults()
{
    Parts &p = *d;
    p.results = false;
    if (!p.isSetUp)
        return p.status = kStatusNotSetUp;
    if (p.busbars.empty()) {
        note("No busbars were passed.");
        return p.status = kStatusNoBusbars;
    }
    // The study's base and frequency are the data state's; none is guessed for it.
    if (!(p.setup.BasePower > 0.0f && std::isfinite(p.setup.BasePower))) {
        note("The study base MVA must be greater than zero.");
        return p.status = kStatusBadData;
    }
    if (!(p.setup.Frequency > 0.0f && std::isfinite(p.setup.Frequency))) {
        note("A study frequency must be greater than zero.");
        return p.status = kStatusBadData;
    }
    p.timings = RunTimings{};
    try {
        timedRunStage(p.timings.model, [&p] { p.buildModel(); });
    } catch (const EngineError &e) {
        note(e.what());
        return p.status = kStatusBadData;
    }
    SolveOptions options;
    options.method = p.setup.ConvergenceMethod == 0 ? SolveMethod::FastDecoupled : SolveMethod::NewtonRaphson;
    options.iterationLimit = p.setup.IterCount > 0 ? p.setup.IterCount : 20;
    options.tolerance = p.setup.ConvTol > 0.0f ? p.setup.ConvTol : 1e-4;
    options.promotedSlackKeepsTarget = p.setup.SlackVoltageFromPV == 1;
    options.taps = p.setup.AutoTap == 1 ? TapMode::Automatic : p.setup.AutoTap == 2 ? TapMode::Given : TapMode::Hold;
    timedRunStage(p.timings.solve, [&] { p.report = solvePowerFlow(p.model, options); });
    p.timings.solver = p.report.timings;
    for (const IslandReport &island : p.report.islands) {
        if (island.promotedBus >= 0)
            note("An island without a slack: the voltage-controlling machines at node " + std::to_string(island.promotedBus)
                 + " hold its angle.");
        if (!island.energised)
            note("An island of " + std::to_string(island.buses.size()) + " node(s) has no source and is de-energised.");
    }
    if (!p.report.anyEnergised) {
        note("No source: no island has a slack or a voltage-controlling machine.");
        return p.status = kStatusNoSource;
    }
    bool singular = false;
    for (const IslandReport &island : p.report.islands)
        singular = singular || island.singular;
    p.status = p.report.converged ? kStatusSolved : singular ? kStatusSingular : kStatusIterationLimit;
    if (p.status != kStatusSolved)
        note("Not converged: largest mismatch " + std::to_string(p.report.mismatch * p.baseMva()) + " MVA after "
             + std::to_string(p.report.iterations) + " iteration(s).");
    if (options.taps == TapMode::Automatic && !p.report.tapsInBand)
        note("A tap changer reached its limit with its busbar out of band.");
    p.noteReactiveLimits();
    timedRunStage(p.timings.faults, [&p] { p.faults = computeFaultLevels(p.model); });
    p.shareGeneration();
    // A value that is no number makes the whole run a failure: no result is handed out.
    if (const std::string what = p.firstNonFinite(); !what.empty()) {
        note("The solution diverged: " + what + " is not a finite number.");
        return p.status = kStatusDiverged;
    }
    if (p.status == kStatusSolved) {
        const std::vector<std::string> suspect = p.suspectBusbars();
        for (const std::string &line : suspect)
            note(line);
        if (!suspect.empty()) {
            note("Suspect solution: the mismatch meets the tolerance, but the voltages above are no state the "
                 "network can run at. The results are for diagnosis only.");
            p.status = kStatusSuspect;
        }
    }
    timedRunStage(p.timings.results, [&p] { p.makeResults(); });
    timedRunStage(p.timings.tdf, [&p] { p.makeTdf(); });
    try {
        timedRunStage(p.timings.files, [&p] { p.writeFiles(); });
    } catch (const std::exception &e) {
        // The results stand without the files; the listing names why.
        p.notes.push_back(e.what());
        p.listingPath.clear();
        p.resultsPath.clear();
        p.dataPath.clear();
    }
    p.results = true;
    return p.status;
}

bool LoadFlowRun::hasResults() const
{
    return d->results;
}

namespace {

// Common one-port values: the power the element takes from its busbar (generation
// negative), its current and the angles at the busbar's voltage.
struct OnePort {
    double p = 0.0, q = 0.0, s = 0.0, iKa = 0.0, thetaI = 0.0, pf = 0.0, vKv = 0.0, thetaV = 0.0;
};

OnePort onePort(const ModelBus &bus, Complex drawnPu, double base)
{
    OnePort o;
    const Complex v = std::polar(bus.vm, bus.va);
    const Complex s = drawnPu * base;
    o.p = s.real();
    o.q = s.imag();
    o.s = std::abs(s);
    o.pf = powerFactor(s);
    o.vKv = bus.vm * bus.baseKv;
    o.thetaV = bus.va * kRadToDeg;
    if (bus.vm > 0.0 && bus.baseKv > 0.0) {
        const Complex current = std::conj(drawnPu / v); // per unit
        o.iKa = std::abs(current) * base / (kSqrt3 * bus.baseKv);
        o.thetaI = phaseAngleDeg(current);
    }
    return o;
}

// The common slots of a result record, in the order of the record's fields; sign -1 turns
// what an element draws into what it gives, its current's angle with its powers. The direction
// is the sign of the power the record states, so a generator giving power and a branch end
// taking it from its busbar both read 1.
void putOnePort(const OnePort &o, double sign, float &p, float &q, float &s, float &iKa, float &thetaI, float &pf,
                int32_t &direction)
{
    p = static_cast<float>(sign * o.p);
    q = static_cast<float>(sign * o.q);
    s = static_cast<float>(o.s);
    iKa = static_cast<float>(o.iKa);
    const double angle = sign < 0.0 && o.iKa > 0.0 ? o.thetaI + 180.0 : o.thetaI;
    thetaI = static_cast<float>(angle > 180.0 ? angle - 360.0 : angle);
    pf = static_cast<float>(sign * o.pf);
    direction = powerDirection(sign * o.p);
}

} // namespace

void LoadFlowRun::Parts::makeResults()
{
    const double base = baseMva();
    const bool complete = setup.ImpedanceDataLevel >= 3;
    const double overload = OverloadFlagPercent(setup.OlFlag);
    auto overloaded = [overload](double percent) { return percent >= overload ? 1 : 0; };

    // Busbars.
    std::vector<Complex> loadAt(model.buses.size()), generationAt(model.buses.size());
    for (const ShuntElement &s : shuntElements)
        if (s.inService)
            loadAt[s.node] += s.power + s.current * model.buses[s.node].vm
                              + s.impedance * model.buses[s.node].vm * model.buses[s.node].vm;
    for (const MachineElement &m : machines)
        if (m.inService) {
            if (m.solved.real() < 0.0 && m.typeCode != 15 && m.role == MachineRole::Fixed)
                loadAt[m.busbarNode] -= m.solved; // motors
            else
                generationAt[m.busbarNode] += m.solved;
        }
    double lowest = 1e30, highest = -1e30;
    std::string lowestName, highestName;
    const std::vector<int> firstBusbarOfNode = firstBusbars();
    for (size_t i = 0; i < busbars.size(); ++i) {
        const TLfBusbarData &b = busbars[i];
        const int node = busbarNode[i];
        const ModelBus &bus = model.buses[node];
        const BusFaultLevel &f = faults[node];
        TLfBusbarResult r{};
        r.Seqno = b.Seqno;
        r.RealVal1 = static_cast<float>(bus.vm);
        r.RealVal2 = static_cast<float>(bus.vm * bus.baseKv);
        r.RealVal3 = static_cast<float>(bus.va * kRadToDeg);
        r.RealVal17 = bus.energised ? static_cast<float>((bus.vm - 1.0) * 100.0) : 0.0f;
        r.RealVal4 = b.RealVal2 > 0.0f ? b.RealVal2 : static_cast<float>(frequency());
        // Loads and generation of the node: busbars joined by bus sections show them on the
        // first busbar of the node.
        if (firstBusbarOfNode[node] == static_cast<int>(i)) {
            r.RealVal5 = static_cast<float>(loadAt[node].real() * base);
            r.RealVal6 = static_cast<float>(loadAt[node].imag() * base);
            r.RealVal7 = static_cast<float>(generationAt[node].real() * base);
            r.RealVal8 = static_cast<float>(generationAt[node].imag() * base);
        }
        if (f.threePhase) {
            r.RealVal9 = static_cast<float>(f.current3 * base);
            r.RealVal10 = static_cast<float>(currentInKiloamperes(f.current3, base, bus.baseKv));
            r.RealVal11 = f.z1.real() != 0.0 ? static_cast<float>(f.z1.imag() / f.z1.real()) : 0.0f;
            r.RealVal15 = static_cast<float>(std::abs(f.z1));
            r.RealVal16 = static_cast<float>(phaseAngleDeg(f.z1));
            r.RealVal18 = static_cast<float>(std::abs(f.z2));
            r.RealVal19 = static_cast<float>(phaseAngleDeg(f.z2));
        }
        if (!complete) {
            r.RealVal12 = r.RealVal13 = r.RealVal14 = kNoValue;
            r.RealVal20 = r.RealVal21 = kNoValue;
        } else if (f.singlePhase) {
            const Complex loop = f.z1 + f.z2 + f.z0;
            r.RealVal12 = static_cast<float>(f.current1 * base);
            r.RealVal13 = static_cast<float>(currentInKiloamperes(f.current1, base, bus.baseKv));
            r.RealVal14 = loop.real() != 0.0 ? static_cast<float>(loop.imag() / loop.real()) : 0.0f;
            r.RealVal20 = static_cast<float>(std::abs(f.z0));
            r.RealVal21 = static_cast<float>(phaseAngleDeg(f.z0));
        }
        if (!bus.energised)
            r.IntVal1 = 3;
        else if (setup.BusLV > 0.0f && bus.vm < setup.BusLV)
            r.IntVal1 = 1;
        else if (setup.BusHV > 0.0f && bus.vm > setup.BusHV)
            r.IntVal1 = 2;
        if (bus.energised && bus.vm < lowest) {
            lowest = bus.vm;
            lowestName = RecordText(b.Name, LfNameWidth);
        }
        if (bus.energised && bus.vm > highest) {
            highest = bus.vm;
            highestName = RecordText(b.Name, LfNameWidth);
        }
        busbarResults.push_back(r);
    }

    // Lines, cables, series elements.
    double mostLoaded = 0.0;
    std::string mostLoadedName;
    double lossP = 0.0, lossQ = 0.0;
    for (const BranchElement &e : branchElements) {
        const ModelBranch &br = model.branches[e.branch];
        const BranchFlow flow = branchFlow(model, br);
        const ModelBus &f = model.buses[br.from];
        const ModelBus &t = model.buses[br.to];
        const OnePort a = onePort(f, flow.powerFrom, base);
        const OnePort b = onePort(t, flow.powerTo, base);
        TLfBranchResult r{};
        r.Seqno = e.seqno;
        putOnePort(a, 1.0, r.RealVal1, r.RealVal2, r.RealVal9, r.RealVal3, r.RealVal13, r.RealVal11, r.IntVal1);
        putOnePort(b, 1.0, r.RealVal4, r.RealVal5, r.RealVal10, r.RealVal6, r.RealVal14, r.RealVal12, r.IntVal2);
        r.RealVal7 = e.ratingKa > 0.0 ? static_cast<float>(a.iKa / e.ratingKa * 100.0) : 0.0f;
        r.RealVal8 = e.ratingKa > 0.0 ? static_cast<float>(b.iKa / e.ratingKa * 100.0) : 0.0f;
        r.RealVal15 = static_cast<float>(a.p + b.p);
        r.RealVal16 = static_cast<float>(a.q + b.q);
        lossP += a.p + b.p;
        lossQ += a.q + b.q;
        if (f.energised && t.energised) {
            r.RealVal17 = static_cast<float>(f.vm - t.vm);
            r.RealVal18 = static_cast<float>(f.vm * f.baseKv - t.vm * t.baseKv);
        }
        const double loading = std::max(r.RealVal7, r.RealVal8);
        r.IntVal3 = overloaded(loading);
        if (loading > mostLoaded) {
            mostLoaded = loading;
            mostLoadedName = e.name;
        }
        (e.typeCode == 3 ? cableResults : e.typeCode == 14 ? seriesResults : lineResults).push_back(r);
    }

    // Transformer windings.
    windingResults.reserve(transformerElements.size() * 4);
    for (const TransformerElement &t : transformerElements) {
        TLfTxResult tx{};
        tx.Seqno = t.seqno;
        for (int w = 0; w < t.windingCount; ++w) {
            const WindingElement &we = t.windings[w];
            const ModelBranch &br = model.branches[we.branch];
            const BranchFlow flow = branchFlow(model, br);
            const OnePort a = onePort(model.buses[br.from], flow.powerFrom, base);
            lossP += a.p;
            lossQ += a.q;
            TLfWindingResult r{};
            putOnePort(a, 1.0, r.RealVal1, r.RealVal2, r.RealVal6, r.RealVal3, r.RealVal7, r.RealVal8, r.IntVal1);
            r.RealVal5 = static_cast<float>(a.s / we.mva * 100.0);
            r.RealVal4 = we.tap >= 0 ? static_cast<float>(model.taps[we.tap].position * we.tapStep) : 0.0f;
            const ModelBus &bus = model.buses[we.node];
            r.RealVal9 = static_cast<float>(bus.vm * bus.baseKv);
            r.RealVal10 = static_cast<float>(bus.va * kRadToDeg);
            const double ratedKa = we.mva / (kSqrt3 * we.kv);
            r.RealVal11 = ratedKa > 0.0 ? static_cast<float>(a.iKa / ratedKa * 100.0) : 0.0f;
            r.IntVal2 = overloaded(r.RealVal5);
            if (r.RealVal5 > mostLoaded) {
                mostLoaded = r.RealVal5;
                mostLoadedName = t.name;
            }
            windingResults.push_back(r);
        }
        txResults.push_back(tx);
    }
    // The winding records' addresses are final now that the vector is complete.
    size_t next = 0;
    for (size_t i = 0; i < transformerElements.size(); ++i)
        for (int w = 0; w < transformerElements[i].windingCount; ++w)
            txResults[i].Windings[w] = &windingResults[next++];

    // Tap changers.
    for (const TapElement &t : tapElements) {
        TLfTapResult r{};
        r.Seqno = t.seqno;
        if (t.control >= 0) {
            const ModelTapControl &c = model.taps[t.control];
            r.IntVal2 = c.position - c.minPosition + 1;
            r.RealVal1 = static_cast<float>(c.position * t.step);
            const double v = model.buses[c.bus].vm;
            const bool inBand = v >= c.vLow && v <= c.vHigh;
            r.IntVal3 = !t.controlling ? 2 : inBand ? 0 : 1;
        } else {
            r.IntVal3 = 2;
        }
        tapResults.push_back(r);
    }

    // Machines: what each gives its busbar.
    for (const MachineElement &m : machines) {
        const ModelBus &bus = model.buses[m.node];
        const OnePort o = onePort(bus, -m.solved, base); // drawn = -generated
        const double percent = m.ratingMva > 0.0 ? o.s / m.ratingMva * 100.0 : 0.0;
        const double percentMw = m.ratedMw > 0.0 ? -o.p / m.ratedMw * 100.0 : 0.0;
        const double ratedKa = m.ratingMva > 0.0 && m.ratedKv > 0.0 ? m.ratingMva / (kSqrt3 * m.ratedKv) : 0.0;
        const double percentKa = ratedKa > 0.0 ? o.iKa / ratedKa * 100.0 : 0.0;
        if (m.typeCode == 8) {
            TLfSyncMachineResult r{};
            r.Seqno = m.seqno;
            putOnePort(o, -1.0, r.RealVal1, r.RealVal2, r.RealVal6, r.RealVal4, r.RealVal7, r.RealVal8, r.IntVal1);
            r.RealVal5 = static_cast<float>(percent);
            r.RealVal3 = static_cast<float>(o.vKv);
            r.RealVal9 = static_cast<float>(o.thetaV);
            r.IntVal2 = overloaded(percent);
            r.RealVal10 = static_cast<float>(percentMw);
            r.RealVal11 = static_cast<float>(percentKa);
            syncResults.push_back(r);
        } else if (m.typeCode == 7) {
            // An induction machine reports what it draws (a generator negative).
            TLfIndMachineResult r{};
            r.Seqno = m.seqno;
            putOnePort(o, 1.0, r.RealVal2, r.RealVal3, r.RealVal7, r.RealVal5, r.RealVal8, r.RealVal9, r.IntVal1);
            r.RealVal6 = static_cast<float>(percent);
            r.RealVal4 = static_cast<float>(o.vKv);
            r.RealVal10 = static_cast<float>(o.thetaV);
            r.RealVal1 = static_cast<float>(m.slip);
            r.IntVal2 = overloaded(percent);
            r.RealVal11 = static_cast<float>(m.ratedMw > 0.0 ? std::abs(o.p) / m.ratedMw * 100.0 : 0.0);
            r.RealVal12 = static_cast<float>(percentKa);
            inductionResults.push_back(r);
        } else {
            TLfWtgResult r{};
            r.Seqno = m.seqno;
            putOnePort(o, -1.0, r.RealVal1, r.RealVal2, r.RealVal3, r.RealVal4, r.RealVal5, r.RealVal6, r.IntVal1);
            r.RealVal7 = static_cast<float>(m.windSpeed);
            r.RealVal8 = static_cast<float>(percent);
            r.IntVal2 = overloaded(percent);
            wtgResults.push_back(r);
        }
    }

    // Shunts: what each draws.
    for (const ShuntElement &s : shuntElements) {
        const ModelBus &bus = model.buses[s.node];
        const Complex drawn = s.inService && bus.energised
                                  ? s.power + s.current * bus.vm + s.impedance * bus.vm * bus.vm
                                  : Complex{};
        const OnePort o = onePort(bus, drawn, base);
        TLfShuntResult r{};
        r.Seqno = s.seqno;
        putOnePort(o, 1.0, r.RealVal1, r.RealVal2, r.RealVal5, r.RealVal3, r.RealVal6, r.RealVal7, r.IntVal1);
        r.RealVal4 = s.ratingMva > 0.0 ? static_cast<float>(o.s / s.ratingMva * 100.0) : 0.0f;
        r.RealVal8 = static_cast<float>(o.vKv);
        r.RealVal9 = static_cast<float>(o.thetaV);
        r.IntVal2 = overloaded(r.RealVal4);
        shuntResults.push_back(r);
    }

    // Bus sections: a closed one carries what its second busbar's own elements take, which is
    // the flow through it wherever the bus sections between two busbars form no ring.
    for (const BusSectionElement &b : busSectionElements) {
        TLfBusSectionResult r{};
        r.Seqno = b.seqno;
        if (b.closed) {
            const int32_t seqno2 = busbars[b.busbar2].Seqno;
            // What the elements of the second busbar draw, found through the records passed.
            Complex drawn;
            for (const TLfLineCableData &l : lines) {
                const auto it = std::find_if(branchElements.begin(), branchElements.end(), [&l](const BranchElement &e) {
                    return e.seqno == l.Seqno && e.typeCode == l.TypeCode;
                });
                if (it == branchElements.end())
                    continue;
                const BranchFlow flow = branchFlow(model, model.branches[it->branch]);
                if (l.Busbar1 == seqno2)
                    drawn += flow.powerFrom;
                if (l.Busbar2 == seqno2)
                    drawn += flow.powerTo;
            }
            for (const TransformerElement &t : transformerElements)
                for (int w = 0; w < t.windingCount; ++w)
                    if (t.windings[w].busbarSeq == seqno2)
                        drawn += branchFlow(model, model.branches[t.windings[w].branch]).powerFrom;
            for (const ShuntElement &sh : shuntElements)
                if (sh.busbarSeq == seqno2 && sh.inService) {
                    const ModelBus &bus = model.buses[sh.node];
                    drawn += sh.power + sh.current * bus.vm + sh.impedance * bus.vm * bus.vm;
                }
            for (const MachineElement &m : machines)
                if (m.busbarSeq == seqno2)
                    drawn -= m.solved;
            const OnePort o = onePort(model.buses[busbarNode[b.busbar1]], drawn, base);
            putOnePort(o, 1.0, r.RealVal1, r.RealVal2, r.RealVal4, r.RealVal3, r.RealVal5, r.RealVal6, r.IntVal1);
        }
        busSectionResults.push_back(r);
    }

    // Summary.
    Complex totalLoad, totalGeneration;
    for (size_t i = 0; i < model.buses.size(); ++i) {
        totalLoad += loadAt[i];
        totalGeneration += generationAt[i];
    }
    summary = TLfSummaryResult{};
    summary.RealVal9 = static_cast<float>(totalGeneration.real() * base);
    summary.RealVal10 = static_cast<float>(totalGeneration.imag() * base);
    summary.RealVal11 = static_cast<float>(totalLoad.real() * base);
    summary.RealVal12 = static_cast<float>(totalLoad.imag() * base);
    summary.RealVal5 = static_cast<float>(lossP);
    summary.RealVal4 = static_cast<float>(lossQ);
    summary.RealVal1 = static_cast<float>(base);
    summary.RealVal8 = static_cast<float>(frequency());
    summary.RealVal2 = lowest < 1e29 ? static_cast<float>(lowest) : 0.0f;
    fillText(summary.TextVal1, sizeof summary.TextVal1, lowestName);
    summary.RealVal3 = highest > -1e29 ? static_cast<float>(highest) : 0.0f;
    fillText(summary.TextVal2, sizeof summary.TextVal2, highestName);
    summary.RealVal6 = static_cast<float>(mostLoaded);
    fillText(summary.TextVal3, sizeof summary.TextVal3, mostLoadedName);
    summary.RealVal7 = static_cast<float>(report.mismatch * base);
    std::string worstName;
    for (size_t i = 0; i < busbars.size(); ++i)
        if (busbarNode[i] == report.worstBus) {
            worstName = RecordText(busbars[i].Name, LfNameWidth);
            break;
        }
    fillText(summary.TextVal4, sizeof summary.TextVal4, worstName);
    summary.IntVal1 = report.iterations;
    summary.RealVal13 = static_cast<float>(report.mismatch);
}

void LoadFlowRun::Parts::makeTdf()
{
    TdfContents c;
    c.branches.reserve(model.branches.size());
    c.sources.reserve(machines.size());
    c.loads.reserve(shuntElements.size());
    c.baseMva = baseMva();
    c.frequency = frequency();
    c.status = status;
    c.nodes.resize(model.buses.size());
    for (size_t i = 0; i < model.buses.size(); ++i) {
        const ModelBus &bus = model.buses[i];
        TdfNode &n = c.nodes[i];
        n.kv = bus.baseKv;
        n.energised = bus.energised ? 1 : 0;
        n.island = bus.island;
        n.vm = bus.vm;
        n.va = bus.va;
    }
    const std::vector<int> firstBusbarOfNode = firstBusbars();
    for (size_t i = 0; i < c.nodes.size(); ++i)
        if (firstBusbarOfNode[i] >= 0)
            c.nodes[i].busbar = busbars[firstBusbarOfNode[i]].Seqno;
    auto earthCode = [](WindingEarth e) { return e == WindingEarth::EarthedStar ? 0 : e == WindingEarth::Star ? 1 : 2; };
    // The busbars the branch ends meet. A winding meets its busbar unless an embedded cable
    // stands between, which then meets it; a machine away from its busbar stands behind an
    // embedded cable or step-up transformer whose first branch meets it.
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> elementBusbars;
    for (const TLfLineCableData &l : lines)
        elementBusbars[{l.TypeCode, l.Seqno}] = {l.Busbar1, l.Busbar2};
    for (const TLfSeriesElementData &r : series)
        elementBusbars[{14, r.Seqno}] = {r.Busbar1, r.Busbar2};
    std::map<int, int32_t> cableEndBusbar; // the far node of a winding's embedded cable
    for (const TransformerElement &t : transformerElements)
        for (int w = 0; w < t.windingCount; ++w) {
            const WindingElement &we = t.windings[w];
            if (we.branch >= 0 && model.branches[we.branch].from != we.node)
                cableEndBusbar[model.branches[we.branch].from] = we.busbarSeq;
        }
    auto unplacedBusbar = [&](const ModelBranch &br) -> int32_t {
        if (const auto it = cableEndBusbar.find(br.to); it != cableEndBusbar.end())
            return it->second;
        for (const MachineElement &m : machines)
            if (m.node != m.busbarNode && br.from == m.busbarNode)
                return m.busbarSeq;
        return 0;
    };
    auto addBranch = [&](int32_t typeCode, int32_t seqno, int index, int tap, int32_t neutralEarth) {
        const ModelBranch &br = model.branches[index];
        const BranchFlow flow = branchFlow(model, br);
        TdfBranch b;
        b.typeCode = typeCode;
        b.seqno = seqno;
        b.fromNode = br.from;
        b.toNode = br.to;
        b.inService = br.inService ? 1 : 0;
        b.r1 = br.z.real();
        b.x1 = br.z.imag();
        b.b1 = br.charging;
        b.r0 = br.z0.real();
        b.x0 = br.z0.imag();
        b.b0 = br.charging0;
        b.ratio = br.ratio;
        b.shift = br.shift;
        b.earthFrom = br.transformer ? earthCode(br.earthFrom) : 0;
        b.earthTo = br.transformer ? earthCode(br.earthTo) : 0;
        b.neutralFromR = br.neutralFrom.real();
        b.neutralFromX = br.neutralFrom.imag();
        b.neutralToR = br.neutralTo.real();
        b.neutralToX = br.neutralTo.imag();
        b.tapPosition = tap >= 0 ? model.taps[tap].position : 0;
        b.neutralEarth = neutralEarth;
        b.pFrom = flow.powerFrom.real() * c.baseMva;
        b.qFrom = flow.powerFrom.imag() * c.baseMva;
        b.pTo = flow.powerTo.real() * c.baseMva;
        b.qTo = flow.powerTo.imag() * c.baseMva;
        c.branches.push_back(b);
    };
    std::vector<bool> placed(model.branches.size(), false);
    for (const BranchElement &e : branchElements) {
        addBranch(e.typeCode, e.seqno, e.branch, -1, 0);
        placed[e.branch] = true;
        // A series element of negative reactance is a capacitor: its part that falls with the
        // frequency.
        if (e.typeCode == 14 && c.branches.back().x1 < 0.0)
            c.branches.back().xc = -c.branches.back().x1;
        const auto ends = elementBusbars.find({e.typeCode, e.seqno});
        if (ends != elementBusbars.end()) {
            c.branches.back().busbarFrom = ends->second.first;
            c.branches.back().busbarTo = ends->second.second;
        }
    }
    for (const TransformerElement &t : transformerElements)
        for (int w = 0; w < t.windingCount; ++w) {
            const WindingElement &we = t.windings[w];
            addBranch(40 + w + 1, t.seqno, we.branch, we.tap, we.neutralEarth);
            placed[we.branch] = true;
            if (model.branches[we.branch].from == we.node)
                c.branches.back().busbarFrom = we.busbarSeq;
        }
    // Embedded cables of windings: type code of a cable, the transformer's number unknown here.
    for (size_t i = 0; i < model.branches.size(); ++i)
        if (!placed[i]) {
            addBranch(3, 0, static_cast<int>(i), -1, 0);
            c.branches.back().busbarFrom = unplacedBusbar(model.branches[i]);
        }
    for (const MachineElement &m : machines) {
        TdfSource s;
        s.typeCode = m.typeCode;
        s.seqno = m.seqno;
        s.node = m.node;
        s.inService = m.inService ? 1 : 0;
        s.r1 = m.z1.real();
        s.x1 = m.z1.imag();
        s.r2 = m.z2.real();
        s.x2 = m.z2.imag();
        s.r0 = m.z0.real();
        s.x0 = m.z0.imag();
        s.p = m.solved.real() * c.baseMva;
        s.q = m.solved.imag() * c.baseMva;
        s.ratingMva = m.ratingMva;
        s.neutralEarth = m.neutralEarth;
        s.motor = m.motor ? 1 : 0;
        s.busbar = m.node == m.busbarNode ? m.busbarSeq : 0;
        std::copy(std::begin(m.circuit), std::end(m.circuit), std::begin(s.circuit));
        s.slip = m.slip;
        c.sources.push_back(s);
    }
    for (const ShuntElement &sh : shuntElements) {
        const ModelBus &bus = model.buses[sh.node];
        const Complex drawn = sh.inService && bus.energised
                                  ? sh.power + sh.current * bus.vm + sh.impedance * bus.vm * bus.vm
                                  : Complex{};
        TdfLoad l;
        l.typeCode = 9;
        l.seqno = sh.seqno;
        l.node = sh.node;
        l.inService = sh.inService ? 1 : 0;
        l.p = drawn.real() * c.baseMva;
        l.q = drawn.imag() * c.baseMva;
        if (bus.vm > 0.0) {
            const Complex y = std::conj(drawn) / (bus.vm * bus.vm);
            l.g = y.real();
            l.b = y.imag();
        }
        l.busbar = sh.busbarSeq;
        l.shuntType = sh.kind;
        l.pPower = sh.power.real(), l.qPower = sh.power.imag();
        l.pCurrent = sh.current.real(), l.qCurrent = sh.current.imag();
        l.pImpedance = sh.impedance.real(), l.qImpedance = sh.impedance.imag();
        c.loads.push_back(l);
    }
    c.busbars.reserve(busbars.size());
    for (size_t i = 0; i < busbars.size(); ++i)
        c.busbars.push_back({busbars[i].Seqno, busbarNode[i], RecordText(busbars[i].Name, LfNameWidth)});
    for (const BusSectionElement &b : busSectionElements)
        c.busSections.push_back({b.seqno, busbars[b.busbar1].Seqno, busbars[b.busbar2].Seqno, b.closed ? 1 : 0});
    tdf = writeTdfBlock(c);
}

void LoadFlowRun::Parts::writeFiles()
{
    std::string listing = "Load flow\n";
    listing += "Network: " + RecordText(setup.NetworkName, sizeof setup.NetworkName) + "\n";
    listing += "Data state: " + RecordText(setup.DataStateName, sizeof setup.DataStateName) + "\n";
    listing += "Base " + FixedNumber(baseMva(), 1) + " MVA, " + FixedNumber(frequency(), 1) + " Hz, method "
               + (setup.ConvergenceMethod == 0 ? "fast-decoupled" : "Newton-Raphson") + "\n";
    listing += "Status " + std::to_string(status) + " after " + std::to_string(report.iterations)
               + " iteration(s), largest mismatch " + FixedNumber(report.mismatch, 6) + " pu\n";
    listing += "Powers: a branch end, winding, shunt or induction machine states what it takes from its busbar; "
               "a synchronous machine, grid infeed or wind turbine what it gives its busbar (generation positive); "
               "each direction is the sign of the power stated.\n";
    for (const std::string &line : notes)
        listing += line + "\n";
    folder.create();
    if (busbarResults.size() != busbars.size()) {
        listingPath = folder.write("listing.txt", listing);
        return;
    }
    listing += "\nBusbar        V (pu)    V (kV)  angle (deg)\n";
    std::string results = "typecode,seqno,name,vm_pu,v_kv,va_deg\n";
    for (size_t i = 0; i < busbars.size(); ++i) {
        const std::string name = RecordText(busbars[i].Name, LfNameWidth);
        const TLfBusbarResult &r = busbarResults[i];
        char line[160];
        std::snprintf(line, sizeof line, "%-12s %8.4f %9.3f %10.3f\n", name.c_str(), r.RealVal1, r.RealVal2, r.RealVal3);
        listing += line;
        // Names are quoted with inner quotes doubled, so a name cannot break the file.
        std::string quoted = "\"";
        for (char ch : name)
            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        quoted += "\"";
        results += "1," + std::to_string(busbars[i].Seqno) + "," + quoted + "," + FixedNumber(r.RealVal1, 6) + ","
                   + FixedNumber(r.RealVal2, 4) + "," + FixedNumber(r.RealVal3, 4) + "\n";
    }
    std::string data = "node,busbar,kv,energised,island\n";
    const std::vector<int> firstBusbarOfNode = firstBusbars();
    for (size_t i = 0; i < model.buses.size(); ++i) {
        const int32_t seq = firstBusbarOfNode[i] >= 0 ? busbars[firstBusbarOfNode[i]].Seqno : 0;
        data += std::to_string(i) + "," + std::to_string(seq) + "," + FixedNumber(model.buses[i].baseKv, 3) + ","
                + (model.buses[i].energised ? "1" : "0") + "," + std::to_string(model.buses[i].island) + "\n";
    }
    listingPath = folder.write("listing.txt", listing);
    resultsPath = folder.write("results.csv", results);
    dataPath = folder.write("data.csv", data);
}

const TLfSummaryResult *LoadFlowRun::summary() const
{
    return d->results ? &d->summary : nullptr;
}

namespace {

template <typename T>
T *nextOf(std::vector<T> &records, size_t &cursor)
{
    return cursor < records.size() ? &records[cursor++] : nullptr;
}

} // namespace

TLfBusbarResult *LoadFlowRun::nextBusbarResult() { return nextOf(d->busbarResults, d->cursor[0]); }
TLfBranchResult *LoadFlowRun::nextLineResult() { return nextOf(d->lineResults, d->cursor[1]); }
TLfBranchResult *LoadFlowRun::nextCableResult() { return nextOf(d->cableResults, d->cursor[2]); }
TLfBranchResult *LoadFlowRun::nextSeriesElementResult() { return nextOf(d->seriesResults, d->cursor[3]); }
TLfTapResult *LoadFlowRun::nextTapResult() { return nextOf(d->tapResults, d->cursor[4]); }
TLfTxResult *LoadFlowRun::nextTxResult() { return nextOf(d->txResults, d->cursor[5]); }
TLfIndMachineResult *LoadFlowRun::nextIndMachineResult() { return nextOf(d->inductionResults, d->cursor[6]); }
TLfSyncMachineResult *LoadFlowRun::nextSyncMachineResult() { return nextOf(d->syncResults, d->cursor[7]); }
TLfShuntResult *LoadFlowRun::nextShuntResult() { return nextOf(d->shuntResults, d->cursor[8]); }
TLfWtgResult *LoadFlowRun::nextWtgResult() { return nextOf(d->wtgResults, d->cursor[9]); }
TLfBusSectionResult *LoadFlowRun::nextBusSectionResult() { return nextOf(d->busSectionResults, d->cursor[10]); }

const std::vector<uint8_t> &LoadFlowRun::tdfBlock() const { return d->tdf; }
const std::string &LoadFlowRun::listingPath() const { return d->listingPath; }
const std::string &LoadFlowRun::resultsExportPath() const { return d->resultsPath; }
const std::string &LoadFlowRun::dataExportPath() const { return d->dataPath; }
const PowerModel &LoadFlowRun::model() const { return d->model; }
const RunTimings &LoadFlowRun::timings() const { return d->timings; }

} // namespace vostrel
