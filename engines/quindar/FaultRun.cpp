#include "engines/quindar/FaultRun.h"

#include "engines/common/RecordText.h"
#include "engines/numerics/FaultNetwork.h"
#include "engines/numerics/RunFolder.h"
#include "engines/numerics/TdfBlock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>

namespace quindar {

namespace {

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kRadToDeg = 180.0 / M_PI;
const Complex kA(-0.5, kSqrt3 / 2.0); // the operator a: one third of a turn

float f(double v)
{
    return std::isfinite(v) ? static_cast<float>(v) : kNoValue;
}

double degrees(Complex c)
{
    return std::abs(c) > 0.0 ? std::arg(c) * kRadToDeg : 0.0;
}

// Phase values a, b, c from the sequence values 1, 2, 0.
std::array<Complex, 3> phases(const std::array<Complex, 3> &s)
{
    return {s[Zero] + s[Positive] + s[Negative], s[Zero] + kA * kA * s[Positive] + kA * s[Negative],
            s[Zero] + kA * s[Positive] + kA * kA * s[Negative]};
}

double kiloamperesPerUnit(double baseMva, double kv)
{
    return kv > 0.0 ? baseMva / (kSqrt3 * kv) : std::nan("");
}

int32_t direction(double p)
{
    return p > 0.0 ? 1 : p < 0.0 ? -1 : 0;
}

// The fourteen values of a branch end, winding terminal or one-port element: currents
// (per unit, sequence 1, 2, 0) in the block's frame, the voltages of its node.
TQfEndValues endValues(const std::array<Complex, 3> &i, const std::array<Complex, 3> &v, double baseMva, double kv,
                       int32_t *flow)
{
    const std::array<Complex, 3> ip = phases(i), vp = phases(v);
    const double ka = kiloamperesPerUnit(baseMva, kv);
    const double p = (v[Positive] * std::conj(i[Positive]) + v[Negative] * std::conj(i[Negative])
                      + v[Zero] * std::conj(i[Zero])).real()
                     * baseMva;
    if (flow)
        *flow = direction(p);
    return {{f(std::abs(ip[0]) * ka), f(degrees(ip[0])), f(std::abs(ip[1]) * ka), f(degrees(ip[1])),
             f(std::abs(ip[2]) * ka), f(degrees(ip[2])), f(std::abs(i[Positive]) * ka), f(std::abs(i[Negative]) * ka),
             f(std::abs(i[Zero]) * ka), f(3.0 * std::abs(i[Zero]) * ka), f(std::abs(vp[0])), f(std::abs(vp[1])),
             f(std::abs(vp[2])), f(p)}};
}

const char *faultTypeName(int type)
{
    static const char *names[] = {"", "phase to earth", "phase to phase", "two phases to earth", "three phase",
                                  "one open conductor", "two open conductors"};
    return type >= 1 && type <= 6 ? names[type] : "unknown";
}

template <typename Record>
Record *handOut(std::vector<Record> &list, size_t &cursor)
{
    return cursor < list.size() ? &list[cursor++] : nullptr;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Values 1 to 10 of a busbar row: its phase and sequence voltages and its pre-fault voltage.
void fillBusbarVoltages(TQfBusbarResult &r, const std::array<Complex, 3> &v, Complex preFault)
{
    const std::array<Complex, 3> vp = phases(v);
    float *values = &r.RealVal1;
    for (int ph = 0; ph < 3; ++ph) {
        values[2 * ph] = f(std::abs(vp[ph]));
        values[2 * ph + 1] = f(degrees(vp[ph]));
    }
    values[6] = f(std::abs(v[Positive]));
    values[7] = f(std::abs(v[Negative]));
    values[8] = f(std::abs(v[Zero]));
    values[9] = f(std::abs(preFault));
}

struct Location {
    FaultSpec spec;
    int splitBranch = -1;  // the faulted line cut in two: its first section's index
    int secondSection = -1;
    int faultNode = -1;    // where the shunt fault or the break stands
    int32_t busbar = 0;    // the busbar a shunt fault draws its current from, 0 when none or unknown
};

} // namespace

struct FaultRun::Parts {
    bool isSetUp = false;
    TQfSetupData setup{};
    std::optional<vostrel::TdfContents> block;
    std::map<int32_t, Complex> impedanceChanges; // machine seqno -> R + jX on its rating
    std::vector<std::string> notes;

    bool results = false;
    TQfSummaryResult summary{};
    std::vector<TQfBusbarResult> busbarResults;
    std::vector<TQfBranchResult> lineResults, cableResults, seriesResults, sectionResults;
    std::deque<TQfWindingResult> windingResults;
    std::deque<TQfWindingInternalResult> internalResults;
    std::vector<TQfTxResult> txResults;
    std::vector<TQfOnePortResult> inductionResults, syncResults, shuntResults, wtgResults;
    std::vector<TQfNeutralEarthResult> neutralResults;
    size_t cursor[11]{};
    vostrel::RunFolder folder{"fault"};
    std::string listingPath, csvPath;
    FaultTimings timings;
    TQfEndValues faultEnd{}; // the fault's own values at its point

    void clearResults()
    {
        results = false;
        summary = {};
        busbarResults.clear();
        lineResults.clear();
        cableResults.clear();
        seriesResults.clear();
        sectionResults.clear();
        windingResults.clear();
        internalResults.clear();
        txResults.clear();
        inductionResults.clear();
        syncResults.clear();
        shuntResults.clear();
        wtgResults.clear();
        neutralResults.clear();
        std::fill(std::begin(cursor), std::end(cursor), 0);
        folder.remove();
        listingPath.clear();
        csvPath.clear();
        faultEnd = {};
    }

    const vostrel::TdfContents &contents() const { return *block; }
    double baseMva() const { return block->baseMva; }

    Location locate(FaultNetwork &net) const;
    void solveAtElement(FaultNetwork &net);
    void solveSurvey(FaultNetwork &net);
    void busbarRows(const FaultNetwork &net, const FaultOutcome *outcome, const FaultSpec &spec, int faultNode);
    void elementRows(const FaultNetwork &net, const FaultOutcome &outcome, const Location &at);
    std::array<Complex, 3> nodeVoltages(const FaultNetwork &net, const FaultOutcome &outcome, int node) const
    {
        std::array<Complex, 3> v;
        for (int s = 0; s < 3; ++s)
            v[s] = net.unturned(node, s, outcome.v[s][node]);
        return v;
    }
    std::array<Complex, 3> unturned(const FaultNetwork &net, int node, const std::array<Complex, 3> &values) const
    {
        std::array<Complex, 3> u;
        for (int s = 0; s < 3; ++s)
            u[s] = net.unturned(node, s, values[s]);
        return u;
    }
    // The summary and the internal values of the fault: its currents, the voltages at its
    // point, the Thevenin impedances there.
    void fillSummary(const FaultNetwork &net, const std::array<Complex, 3> &current, const std::array<Complex, 3> &v,
                     const std::array<Complex, 3> &z, bool zeroPath, int node, int32_t faults);
    TQfEndValues faultValues(const FaultNetwork &net, const std::array<Complex, 3> &current,
                             const std::array<Complex, 3> &v, int node) const;
    void writeFiles(const FaultNetwork &net);
};

FaultRun::FaultRun() : d(std::make_unique<Parts>()) {}

FaultRun::~FaultRun() = default;

void FaultRun::note(const std::string &line)
{
    d->notes.push_back(line);
}

const FaultTimings &FaultRun::timings() const
{
    return d->timings;
}

void FaultRun::setup(const TQfSetupData &s)
{
    d->clearResults();
    d->isSetUp = false;
    if (s.FaultType < QfPhaseToEarth || s.FaultType > QfTwoOpenConductors)
        throw EngineError(kErrorBadSetup, "fault type " + std::to_string(s.FaultType) + " is not 1 to 6");
    if (s.LocationOption != QfAtElement && s.LocationOption != QfEveryBusbar)
        throw EngineError(kErrorBadSetup, "fault location option " + std::to_string(s.LocationOption) + " is not 1 or 2");
    if (s.LocationOption == QfEveryBusbar && s.FaultType > QfThreePhase)
        throw EngineError(kErrorBadSetup, "an open conductor cannot be placed at every busbar");
    for (float v : {s.FaultResistance, s.FaultReactance, s.EarthResistance, s.EarthReactance})
        if (!std::isfinite(v))
            throw EngineError(kErrorBadSetup, "a fault or earth impedance is not a number");
    d->setup = s;
    d->isSetUp = true;
}

void FaultRun::passBlock(const uint8_t *block, size_t size)
{
    d->clearResults();
    d->block.reset();
    d->impedanceChanges.clear();
    try {
        d->block = vostrel::readTdfBlock(block, size);
    } catch (const vostrel::TdfError &e) {
        throw EngineError(kErrorBadBlock, e.what());
    }
    if (d->block->status != 0) {
        const int32_t status = d->block->status;
        d->block.reset();
        throw EngineError(kErrorNotConverged,
                          "the load flow ended with status " + std::to_string(status) + ", not a solved state");
    }
}

void FaultRun::changeImpedance(int32_t seqno, float resistance, float reactance)
{
    if (!d->block)
        throw EngineError(kErrorNotSetUp, "ChangeImpedance before the load-flow block was passed");
    const auto &sources = d->block->sources;
    const auto it = std::find_if(sources.begin(), sources.end(),
                                 [seqno](const vostrel::TdfSource &s) { return s.typeCode == 8 && s.seqno == seqno; });
    if (it == sources.end())
        throw EngineError(kErrorNoElement, "synchronous machine " + std::to_string(seqno) + " is not in the load flow");
    if (!(it->ratingMva > 0.0))
        throw EngineError(kErrorBadSetup, "synchronous machine " + std::to_string(seqno) + " has no rating");
    if (!std::isfinite(resistance) || !std::isfinite(reactance) || (resistance == 0.0f && reactance == 0.0f))
        throw EngineError(kErrorBadSetup, "synchronous machine " + std::to_string(seqno) + ": impedance "
                                              + std::to_string(resistance) + " + j" + std::to_string(reactance)
                                              + " is not usable");
    d->clearResults();
    d->impedanceChanges[seqno] = Complex(resistance, reactance);
}

Location FaultRun::Parts::locate(FaultNetwork &net) const
{
    const vostrel::TdfContents &c = contents();
    const int32_t type = setup.ElementTypeCode, seqno = setup.ElementSeqno;
    const bool open = setup.FaultType >= QfOneOpenConductor;
    const std::string name = "element of type " + std::to_string(type) + " number " + std::to_string(seqno);
    Location at;
    at.spec.type = setup.FaultType;
    auto missing = [&] { return EngineError(kErrorNoElement, name + " is not in the load flow"); };
    if (type == 1) {
        if (open)
            throw EngineError(kErrorBadSetup, "an open conductor cannot be placed at a busbar");
        const auto it = std::find_if(c.busbars.begin(), c.busbars.end(),
                                     [seqno](const vostrel::TdfBusbar &b) { return b.seqno == seqno; });
        if (it == c.busbars.end())
            throw missing();
        at.faultNode = at.spec.node = it->node;
        at.busbar = seqno;
        return at;
    }
    const bool line = type == 2 || type == 3, branchKind = line || type == 14 || (type >= 41 && type <= 44);
    if (branchKind) {
        const auto it = std::find_if(c.branches.begin(), c.branches.end(), [&](const vostrel::TdfBranch &b) {
            return b.typeCode == type && b.seqno == seqno && seqno != 0;
        });
        if (it == c.branches.end())
            throw missing();
        const int index = static_cast<int>(it - c.branches.begin());
        double share = 0.0;
        if (line) {
            const double position = setup.Position;
            if (!std::isfinite(position) || position < 0.0 || position > 100.0)
                throw EngineError(kErrorBadPosition, name + ": fault position " + std::to_string(position)
                                                         + " is not 0 to 100 per cent");
            share = position / 100.0;
        }
        const FaultBranch &br = net.branches[index];
        if (share > 0.0 && share < 1.0) {
            const int node = net.splitBranch(index, share);
            at.splitBranch = index;
            at.secondSection = static_cast<int>(net.branches.size()) - 1;
            at.faultNode = node;
            if (open) {
                at.spec.branch = at.secondSection;
            } else {
                at.spec.node = node;
            }
            return at;
        }
        const bool atTo = share >= 1.0;
        at.faultNode = atTo ? br.to : br.from;
        if (open) {
            at.spec.branch = index;
            at.spec.nearIsTo = atTo;
        } else {
            at.spec.node = at.faultNode;
            at.busbar = atTo ? it->busbarTo : it->busbarFrom;
        }
        return at;
    }
    int shunt = -1;
    if (type == 7 || type == 8 || type == 15) {
        for (size_t i = 0; i < c.sources.size() && shunt < 0; ++i)
            if (c.sources[i].typeCode == type && c.sources[i].seqno == seqno)
                shunt = static_cast<int>(i);
    } else if (type == 9) {
        for (size_t i = 0; i < c.loads.size() && shunt < 0; ++i)
            if (c.loads[i].typeCode == 9 && c.loads[i].seqno == seqno)
                shunt = static_cast<int>(c.sources.size() + i);
    } else {
        throw EngineError(kErrorBadSetup, "a fault cannot be placed at an element of type " + std::to_string(type));
    }
    if (shunt < 0)
        throw missing();
    at.faultNode = net.shunts[shunt].node;
    if (open) {
        at.spec.shunt = shunt;
    } else {
        at.spec.node = at.faultNode;
        at.busbar = shunt < static_cast<int>(c.sources.size()) ? c.sources[shunt].busbar
                                                               : c.loads[shunt - c.sources.size()].busbar;
    }
    return at;
}

void FaultRun::solve()
{
    if (!d->isSetUp)
        throw EngineError(kErrorNotSetUp, "SolveCalculation before SetupCalculation");
    if (!d->block)
        throw EngineError(kErrorNotSetUp, "SolveCalculation before the load-flow block was passed");
    d->clearResults();
    d->timings = {};
    auto start = std::chrono::steady_clock::now();
    vostrel::TdfContents contents = *d->block;
    for (vostrel::TdfSource &s : contents.sources) {
        const auto change = d->impedanceChanges.find(s.seqno);
        if (s.typeCode != 8 || change == d->impedanceChanges.end())
            continue;
        const Complex z = change->second * contents.baseMva / s.ratingMva;
        s.r1 = s.r2 = z.real();
        s.x1 = s.x2 = z.imag();
    }
    NetworkOptions options;
    options.motorContribution = d->setup.MotorContribution != 0;
    FaultNetwork net(contents, options);
    d->timings.network = secondsSince(start);
    if (d->setup.LocationOption == QfEveryBusbar)
        d->solveSurvey(net);
    else
        d->solveAtElement(net);
    for (const std::string &line : net.notes)
        d->notes.push_back(line);
    start = std::chrono::steady_clock::now();
    d->writeFiles(net);
    d->timings.files = secondsSince(start);
    d->results = true;
}

void FaultRun::Parts::solveAtElement(FaultNetwork &net)
{
    auto start = std::chrono::steady_clock::now();
    const Location at = locate(net);
    Location fault = at;
    fault.spec.zFault = net.perUnit(at.faultNode, Complex(setup.FaultResistance, setup.FaultReactance));
    fault.spec.zEarth = net.perUnit(at.faultNode, Complex(setup.EarthResistance, setup.EarthReactance));
    timings.network += secondsSince(start);
    start = std::chrono::steady_clock::now();
    if (!net.factorise())
        throw EngineError(kErrorNoFaultCurrent, "the sequence networks are singular");
    timings.factorisation = secondsSince(start);
    start = std::chrono::steady_clock::now();
    const bool shuntFault = fault.spec.node >= 0;
    if (shuntFault && !(net.reaches(Positive, fault.faultNode) && net.reaches(Negative, fault.faultNode)))
        throw EngineError(kErrorNoFaultCurrent, "no source feeds the fault location (it is de-energised)");
    if (!shuntFault && fault.spec.branch >= 0 && !net.branches[fault.spec.branch].live)
        throw EngineError(kErrorNoFaultCurrent, "the faulted branch is out of service or de-energised");
    if (!shuntFault && fault.spec.shunt >= 0 && !net.shunts[fault.spec.shunt].live)
        throw EngineError(kErrorNoFaultCurrent, "the faulted element is out of service or de-energised");
    const FaultOutcome outcome = net.solve(fault.spec);
    timings.faults = secondsSince(start);
    start = std::chrono::steady_clock::now();
    const int node = fault.faultNode;
    std::array<Complex, 3> v = nodeVoltages(net, outcome, node);
    if (!shuntFault) {
        // At a break the fault's voltages are those across it.
        v = unturned(net, node, outcome.breakVoltage);
    }
    fillSummary(net, unturned(net, node, outcome.current), v, outcome.z, outcome.path[Zero], node, 1);
    if (!shuntFault)
        summary.RealVal[13] = faultEnd.Value[13] = 0.0f;
    busbarRows(net, &outcome, fault.spec, shuntFault ? node : -1);
    elementRows(net, outcome, fault);
    timings.results = secondsSince(start);
}

void FaultRun::Parts::solveSurvey(FaultNetwork &net)
{
    auto start = std::chrono::steady_clock::now();
    if (!net.factorise(FaultNetwork::sequencesOf(setup.FaultType)))
        throw EngineError(kErrorNoFaultCurrent, "the sequence networks are singular");
    timings.factorisation = secondsSince(start);
    start = std::chrono::steady_clock::now();
    const vostrel::TdfContents &c = contents();
    std::vector<int> nodes;
    nodes.reserve(c.busbars.size());
    for (const vostrel::TdfBusbar &b : c.busbars)
        nodes.push_back(b.node);
    const std::vector<SurveyPoint> points =
        net.survey(setup.FaultType, nodes, Complex(setup.FaultResistance, setup.FaultReactance),
                   Complex(setup.EarthResistance, setup.EarthReactance));
    timings.faults = secondsSince(start);
    start = std::chrono::steady_clock::now();
    busbarResults.resize(nodes.size());
    int largest = -1;
    double largestCurrent = -1.0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const SurveyPoint &p = points[i];
        const int node = nodes[i];
        TQfBusbarResult &r = busbarResults[i];
        r = {};
        r.Seqno = c.busbars[i].seqno;
        const std::array<Complex, 3> &v = p.v;
        fillBusbarVoltages(r, v, net.preFault(node));
        float *values = &r.RealVal1;
        if (!p.fed)
            continue;
        const TQfEndValues fault = faultValues(net, p.current, v, node);
        const double current = std::max({fault.Value[0], fault.Value[2], fault.Value[4]});
        values[10] = f(current);
        values[11] = fault.Value[13];
        values[12] = f(p.z[Positive].real() != 0.0 ? p.z[Positive].imag() / p.z[Positive].real() : INFINITY);
        values[13] = fault.Value[9];
        values[14] = f(std::abs(p.z[Positive]));
        if (current > largestCurrent) {
            largestCurrent = current;
            largest = static_cast<int>(i);
        }
    }
    if (largest >= 0) {
        const SurveyPoint &p = points[largest];
        const int node = nodes[largest];
        fillSummary(net, p.current, p.v, p.z, p.zeroPath, node,
                    static_cast<int32_t>(nodes.size()));
        summary.RealVal[1] = 1.0f;
        summary.RealVal[2] = static_cast<float>(c.busbars[largest].seqno);
    } else {
        summary.RealVal[0] = static_cast<float>(setup.FaultType);
        summary.RealVal[18] = static_cast<float>(nodes.size());
    }
    timings.results = secondsSince(start);
}

TQfEndValues FaultRun::Parts::faultValues(const FaultNetwork &net, const std::array<Complex, 3> &current,
                                          const std::array<Complex, 3> &v, int node) const
{
    TQfEndValues values = endValues(current, v, baseMva(), net.kv(node), nullptr);
    // The last value of the fault itself is its power: the largest phase current at the
    // nominal voltage.
    const std::array<Complex, 3> ip = phases(current);
    values.Value[13] = f(std::max({std::abs(ip[0]), std::abs(ip[1]), std::abs(ip[2])}) * baseMva());
    return values;
}

void FaultRun::Parts::fillSummary(const FaultNetwork &net, const std::array<Complex, 3> &current,
                                  const std::array<Complex, 3> &v, const std::array<Complex, 3> &z, bool zeroPath,
                                  int node, int32_t faults)
{
    const TQfEndValues values = faultValues(net, current, v, node);
    faultEnd = values;
    float *s = summary.RealVal;
    s[0] = static_cast<float>(setup.FaultType);
    s[1] = static_cast<float>(setup.ElementTypeCode);
    s[2] = static_cast<float>(setup.ElementSeqno);
    s[3] = setup.Position;
    for (int k = 0; k < 6; ++k)
        s[4 + k] = values.Value[k];
    s[10] = values.Value[6];
    s[11] = values.Value[7];
    s[12] = values.Value[8];
    s[13] = values.Value[13];
    s[14] = f(z[Positive].real() != 0.0 ? z[Positive].imag() / z[Positive].real() : INFINITY);
    s[15] = f(std::abs(net.preFault(node)));
    s[16] = f(std::abs(z[Positive]));
    s[17] = zeroPath ? f(std::abs(z[Zero])) : 0.0f;
    s[18] = static_cast<float>(faults);
}

void FaultRun::Parts::busbarRows(const FaultNetwork &net, const FaultOutcome *outcome, const FaultSpec &spec,
                                 int faultNode)
{
    const vostrel::TdfContents &c = contents();
    busbarResults.resize(c.busbars.size());
    for (size_t i = 0; i < c.busbars.size(); ++i) {
        const int node = c.busbars[i].node;
        TQfBusbarResult &r = busbarResults[i];
        r = {};
        r.Seqno = c.busbars[i].seqno;
        fillBusbarVoltages(r, nodeVoltages(net, *outcome, node), net.preFault(node));
        float *values = &r.RealVal1;
        if (node != faultNode || spec.node < 0)
            continue;
        values[10] = std::max({faultEnd.Value[0], faultEnd.Value[2], faultEnd.Value[4]});
        values[11] = summary.RealVal[13];
        values[12] = summary.RealVal[14];
        values[13] = faultEnd.Value[9];
        values[14] = summary.RealVal[16];
    }
}

void FaultRun::Parts::elementRows(const FaultNetwork &net, const FaultOutcome &outcome, const Location &at)
{
    const vostrel::TdfContents &c = contents();
    const double base = baseMva();
    auto endAt = [&](int branch, bool atTo, int32_t *flow) {
        const FaultBranch &br = net.branches[branch];
        const int node = atTo ? br.to : br.from;
        const std::array<Complex, 3> i = unturned(net, node, net.branchEndCurrents(outcome, branch, atTo, at.spec));
        return endValues(i, nodeVoltages(net, outcome, node), base, net.kv(node), flow);
    };
    // Transformers in the order of their first winding, windings in their own order.
    std::map<int32_t, size_t> txIndex;
    for (size_t b = 0; b < c.branches.size(); ++b) {
        const vostrel::TdfBranch &tb = c.branches[b];
        const int index = static_cast<int>(b);
        if ((tb.typeCode == 2 || tb.typeCode == 3 || tb.typeCode == 14) && tb.seqno != 0) {
            TQfBranchResult r{};
            r.Seqno = tb.seqno;
            r.End1 = endAt(index, false, &r.IntVal1);
            r.End2 = index == at.splitBranch ? endAt(at.secondSection, true, &r.IntVal2) : endAt(index, true, &r.IntVal2);
            (tb.typeCode == 2 ? lineResults : tb.typeCode == 3 ? cableResults : seriesResults).push_back(r);
        } else if (tb.typeCode >= 41 && tb.typeCode <= 44) {
            auto [it, added] = txIndex.emplace(tb.seqno, txResults.size());
            if (added)
                txResults.push_back({tb.seqno, {}, nullptr});
            TQfWindingResult &w = windingResults.emplace_back();
            w.Values = endAt(index, false, &w.IntVal1);
            txResults[it->second].Windings[tb.typeCode - 41] = &w;
        }
        if (tb.neutralEarth != 0) {
            const std::array<Complex, 3> i = net.branchEndCurrents(outcome, index, false, at.spec);
            const Complex in = 3.0 * i[Zero];
            // The earthing impedance is per unit at the winding's rated voltage, its busbar's
            // voltage times the ratio.
            const Complex zn(tb.neutralFromR, tb.neutralFromX);
            const double kv = net.kv(tb.fromNode);
            neutralResults.push_back({tb.neutralEarth, f(std::abs(in) * kiloamperesPerUnit(base, kv)), f(degrees(in)),
                                      f(std::abs(in * zn) * tb.ratio * tb.ratio * kv / kSqrt3),
                                      static_cast<float>(tb.typeCode)});
        }
    }
    if (setup.ElementTypeCode >= 41 && setup.ElementTypeCode <= 44) {
        const auto it = txIndex.find(setup.ElementSeqno);
        if (it != txIndex.end()) {
            TQfWindingInternalResult &internal = internalResults.emplace_back();
            internal.Values = faultEnd;
            txResults[it->second].Internal = &internal;
        }
    }
    for (size_t k = 0; k < net.shunts.size(); ++k) {
        const FaultShunt &sh = net.shunts[k];
        const bool source = sh.source;
        const int32_t typeCode = source ? c.sources[sh.tdf].typeCode : c.loads[sh.tdf].typeCode;
        TQfOnePortResult r{};
        r.Seqno = source ? c.sources[sh.tdf].seqno : c.loads[sh.tdf].seqno;
        std::array<Complex, 3> i = unturned(net, sh.node, net.shuntCurrents(outcome, static_cast<int>(k), at.spec));
        if (!source)
            for (Complex &x : i)
                x = -x; // a shunt's current is the one it draws
        r.Values = endValues(i, nodeVoltages(net, outcome, sh.node), base, net.kv(sh.node), nullptr);
        r.IntVal1 = sh.feeds ? 1 : 0;
        if (source && c.sources[sh.tdf].neutralEarth != 0) {
            const Complex in = 3.0 * i[Zero];
            neutralResults.push_back({c.sources[sh.tdf].neutralEarth,
                                      f(std::abs(in) * kiloamperesPerUnit(base, net.kv(sh.node))), f(degrees(in)),
                                      kNoValue, static_cast<float>(typeCode)});
        }
        switch (typeCode) {
        case 7: inductionResults.push_back(r); break;
        case 8: syncResults.push_back(r); break;
        case 15: wtgResults.push_back(r); break;
        default: shuntResults.push_back(r); break;
        }
    }
    // Busbars joined by a closed section share a node: through the section passes what the
    // second busbar's own elements (and a fault on it) take, exact where the sections between
    // busbars form no ring; in the frame of that node.
    std::map<int32_t, int> busbarNode;
    for (const vostrel::TdfBusbar &b : c.busbars)
        busbarNode[b.seqno] = b.node;
    auto drawnAt = [&](int32_t busbar) {
        std::array<Complex, 3> drawn{};
        auto add = [&drawn](const std::array<Complex, 3> &i, double sign) {
            for (int s = 0; s < 3; ++s)
                drawn[s] += sign * i[s];
        };
        for (size_t b = 0; b < c.branches.size(); ++b) {
            const int index = static_cast<int>(b);
            const int whole = index == at.splitBranch ? at.secondSection : index;
            if (c.branches[b].busbarFrom == busbar)
                add(net.branchEndCurrents(outcome, index, false, at.spec), 1.0);
            if (c.branches[b].busbarTo == busbar)
                add(net.branchEndCurrents(outcome, whole, true, at.spec), 1.0);
        }
        for (size_t k = 0; k < net.shunts.size(); ++k) {
            const int32_t shuntBusbar =
                k < c.sources.size() ? c.sources[k].busbar : c.loads[k - c.sources.size()].busbar;
            if (shuntBusbar == busbar)
                add(net.shuntCurrents(outcome, static_cast<int>(k), at.spec), -1.0); // given, so drawn negative
        }
        if (at.spec.node >= 0 && at.busbar == busbar)
            add(outcome.current, 1.0);
        return drawn;
    };
    // A block stored before it named the elements' busbars names none.
    const bool elementsPlaced =
        std::any_of(c.branches.begin(), c.branches.end(),
                    [](const vostrel::TdfBranch &b) { return b.busbarFrom != 0 || b.busbarTo != 0; })
        || std::any_of(c.sources.begin(), c.sources.end(), [](const vostrel::TdfSource &x) { return x.busbar != 0; })
        || std::any_of(c.loads.begin(), c.loads.end(), [](const vostrel::TdfLoad &x) { return x.busbar != 0; });
    for (const vostrel::TdfBusSection &s : c.busSections) {
        TQfBranchResult r{};
        r.Seqno = s.seqno;
        const auto first = busbarNode.find(s.busbar1), second = busbarNode.find(s.busbar2);
        const bool known = first != busbarNode.end() && second != busbarNode.end() && elementsPlaced;
        if (s.closed && known) {
            const int node = first->second;
            const std::array<Complex, 3> i = unturned(net, node, drawnAt(s.busbar2));
            r.End1 = endValues(i, nodeVoltages(net, outcome, node), base, net.kv(node), &r.IntVal1);
            std::array<Complex, 3> out = i;
            for (Complex &x : out)
                x = -x;
            r.End2 = endValues(out, nodeVoltages(net, outcome, second->second), base, net.kv(second->second), &r.IntVal2);
        } else {
            for (int e = 0; e < 2; ++e) {
                const auto it = e == 0 ? first : second;
                TQfEndValues &end = e == 0 ? r.End1 : r.End2;
                for (float &v : end.Value)
                    v = s.closed ? kNoValue : 0.0f;
                if (it != busbarNode.end()) {
                    const std::array<Complex, 3> vp = phases(nodeVoltages(net, outcome, it->second));
                    for (int ph = 0; ph < 3; ++ph)
                        end.Value[10 + ph] = f(std::abs(vp[ph]));
                }
            }
        }
        sectionResults.push_back(r);
    }
}

void FaultRun::Parts::writeFiles(const FaultNetwork &net)
{
    const vostrel::TdfContents &c = contents();
    std::string listing = "Fault calculation\n";
    listing += "Network: " + RecordText(setup.NetworkName, sizeof setup.NetworkName) + "\n";
    listing += "Data state: " + RecordText(setup.DataStateName, sizeof setup.DataStateName) + "\n";
    listing += "Study: " + RecordText(setup.StudyTitle, sizeof setup.StudyTitle) + "\n";
    listing += "User: " + RecordText(setup.UserId, sizeof setup.UserId) + "; data last changed by "
               + RecordText(setup.ChangeId, sizeof setup.ChangeId) + " on "
               + RecordText(setup.ChangeDate, sizeof setup.ChangeDate) + "\n";
    char line[256];
    std::snprintf(line, sizeof line, "Fault: %s, %s\n", faultTypeName(setup.FaultType),
                  setup.LocationOption == QfEveryBusbar ? "at every busbar in turn" : "at the chosen element");
    listing += line;
    if (setup.LocationOption == QfAtElement) {
        std::snprintf(line, sizeof line, "Location: element of type %d number %d, position %.2f %%\n",
                      setup.ElementTypeCode, setup.ElementSeqno, setup.Position);
        listing += line;
    }
    std::snprintf(line, sizeof line, "Fault impedance %.4f + j%.4f ohm, to earth %.4f + j%.4f ohm; base %.1f MVA\n",
                  setup.FaultResistance, setup.FaultReactance, setup.EarthResistance, setup.EarthReactance,
                  c.baseMva);
    listing += line;
    // What motors do is told only of a network that has them.
    const bool motors = std::any_of(c.sources.begin(), c.sources.end(), [](const vostrel::TdfSource &s) {
        return s.inService != 0 && (s.motor != 0 || s.typeCode == 7);
    });
    if (motors)
        listing += std::string("Motors ") + (setup.MotorContribution ? "feed the fault" : "draw as impedances") + "\n";
    const float *s = summary.RealVal;
    std::snprintf(line, sizeof line,
                  "Fault currents: Ia %.4f kA /%.1f, Ib %.4f kA /%.1f, Ic %.4f kA /%.1f; I1 %.4f, I2 %.4f, I0 %.4f kA\n"
                  "Fault power %.3f MVA, X/R %.3f, pre-fault voltage %.5f pu, |Z1| %.6f pu, |Z0| %.6f pu\n",
                  s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14], s[15], s[16], s[17]);
    listing += line;
    std::string csv = "busbar,kv,prefault_pu,va_pu,vb_pu,vc_pu,v1_pu,v2_pu,v0_pu,fault_ka,fault_mva,xr,earth_ka\n";
    const bool busbarsListed = setup.OutputOption != 1;
    // Busbars by name (by number where the block names none), in the columns of the heading.
    const auto busbarName = [&c](size_t i) {
        return c.busbars[i].name.empty() ? std::to_string(c.busbars[i].seqno) : c.busbars[i].name;
    };
    int nameWidth = 6;
    for (size_t i = 0; i < busbarResults.size(); ++i)
        nameWidth = std::max(nameWidth, static_cast<int>(busbarName(i).size()));
    if (busbarsListed) {
        std::snprintf(line, sizeof line, "\n%-*s %7s %9s %8s %8s %8s %7s\n", nameWidth, "Busbar", "kV", "Vpre pu",
                      "Va pu", "Vb pu", "Vc pu", "Ik kA");
        listing += line;
    }
    for (size_t i = 0; i < busbarResults.size(); ++i) {
        const TQfBusbarResult &r = busbarResults[i];
        const double kv = net.kv(c.busbars[i].node);
        std::snprintf(line, sizeof line, "%d,%.4f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.4f,%.4f,%.6f\n", r.Seqno, kv,
                      r.RealVal10, r.RealVal1, r.RealVal3, r.RealVal5, r.RealVal7, r.RealVal8, r.RealVal9, r.RealVal11,
                      r.RealVal12, r.RealVal13, r.RealVal14);
        csv += line;
        if (busbarsListed) {
            std::snprintf(line, sizeof line, "%-*s %7.2f %9.5f %8.5f %8.5f %8.5f %7.3f\n", nameWidth,
                          busbarName(i).c_str(), kv, r.RealVal10, r.RealVal1, r.RealVal3, r.RealVal5, r.RealVal11);
            listing += line;
        }
    }
    if (setup.OutputOption == 3) {
        listing += "\nBranch    type   end 1: Ia kA   Ib kA   Ic kA   end 2: Ia kA   Ib kA   Ic kA\n";
        for (const auto *list : {&lineResults, &cableResults, &seriesResults})
            for (const TQfBranchResult &r : *list) {
                std::snprintf(line, sizeof line, "%-8d %5s %14.4f %7.4f %7.4f %14.4f %7.4f %7.4f\n", r.Seqno,
                              list == &lineResults ? "line" : list == &cableResults ? "cable" : "series",
                              r.End1.Value[0], r.End1.Value[2], r.End1.Value[4], r.End2.Value[0], r.End2.Value[2],
                              r.End2.Value[4]);
                listing += line;
            }
    }
    if (!notes.empty()) {
        listing += "\nNotes\n";
        for (const std::string &n : notes)
            listing += n + "\n";
    }
    try {
        listingPath = folder.write("fault.lst", listing);
        csvPath = folder.write("fault.csv", csv);
    } catch (const std::exception &e) {
        throw EngineError(kErrorFiles, e.what());
    }
}

bool FaultRun::hasResults() const
{
    return d->results;
}

const TQfSummaryResult *FaultRun::summary() const
{
    return d->results ? &d->summary : nullptr;
}

TQfBusbarResult *FaultRun::nextBusbarResult() { return handOut(d->busbarResults, d->cursor[0]); }
TQfBranchResult *FaultRun::nextLineResult() { return handOut(d->lineResults, d->cursor[1]); }
TQfBranchResult *FaultRun::nextCableResult() { return handOut(d->cableResults, d->cursor[2]); }
TQfBranchResult *FaultRun::nextSeriesElementResult() { return handOut(d->seriesResults, d->cursor[3]); }
TQfBranchResult *FaultRun::nextBusSectionResult() { return handOut(d->sectionResults, d->cursor[4]); }
TQfTxResult *FaultRun::nextTxResult() { return handOut(d->txResults, d->cursor[5]); }
TQfOnePortResult *FaultRun::nextIndMachineResult() { return handOut(d->inductionResults, d->cursor[6]); }
TQfOnePortResult *FaultRun::nextSyncMachineResult() { return handOut(d->syncResults, d->cursor[7]); }
TQfOnePortResult *FaultRun::nextShuntResult() { return handOut(d->shuntResults, d->cursor[8]); }
TQfOnePortResult *FaultRun::nextWtgResult() { return handOut(d->wtgResults, d->cursor[9]); }
TQfNeutralEarthResult *FaultRun::nextNeutralEarthResult() { return handOut(d->neutralResults, d->cursor[10]); }

const std::string &FaultRun::listingPath() const
{
    return d->listingPath;
}

const std::string &FaultRun::csvPath() const
{
    return d->csvPath;
}

} // namespace quindar
