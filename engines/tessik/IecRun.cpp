#include "engines/tessik/IecRun.h"

#include "engines/common/RecordText.h"
#include "engines/common/UnitDictionary.h"
#include "engines/numerics/FaultNetwork.h"
#include "engines/tessik/IecFactors.h"
#include "engines/numerics/Admittance.h"
#include "engines/numerics/DisjointSets.h"
#include "engines/numerics/RunFolder.h"
#include "engines/numerics/SparseLu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace tessik {

namespace {

using Complex = std::complex<double>;
constexpr double kSqrt3 = 1.7320508075688772;

std::string elementName(const char *kind, int32_t seqno, const char *name)
{
    const std::string text = RecordText(name, TkNameWidth);
    return std::string(kind) + " " + std::to_string(seqno) + (text.empty() ? "" : " (" + text + ")");
}

[[noreturn]] void refuse(int32_t code, const std::string &message)
{
    throw EngineError(code, message);
}

void requirePositive(double value, const std::string &element, const char *what)
{
    if (!(value > 0.0) || !std::isfinite(value))
        refuse(kErrorMissingValue, element + ": " + what + " is missing or not above 0");
}

void requireTypeCode(int32_t actual, std::initializer_list<int32_t> allowed, const std::string &element)
{
    for (int32_t code : allowed)
        if (actual == code)
            return;
    refuse(kErrorBadRecord, element + ": type code " + std::to_string(actual) + " is not of this kind");
}

// A series impedance, per unit on the base power at its end's nominal voltage.
struct SeriesPath {
    int a = -1, b = -1;  // busbar indexes, or model nodes once placed
    bool on = true;
    Complex z1, z0;
    bool hasZ0 = false;
    std::string name;
};

struct Winding {
    int bus = -1;  // busbar index; -1 at a machine's terminals
    bool on = true;
    double ur = 0.0, sr = 0.0;
    int connection = 0;
    double tapPct = 0.0;
    Complex z, z0;           // per unit on the base power at the rated voltage
    bool earthed = false;    // a neutral earth row: its impedance in ohms
    Complex zn;
    std::optional<SeriesPath> cable;
};

struct Transformer {
    int32_t seqno = 0;
    std::string name;
    std::vector<Winding> windings;
    bool pseudoDelta = false;
    Complex zPseudo0;
};

struct Feeder {
    int32_t seqno = 0;
    std::string name;
    int bus = -1;
    bool on = true;
    double s3 = 0.0, xr3 = 0.0, s1 = 0.0, xr1 = 0.0;
};

// What synchronous and induction machines share: their place, how many run in parallel,
// their rating and the cable to their terminals.
struct Machine {
    int32_t seqno = 0;
    std::string name;
    int bus = -1;
    bool on = true;
    double count = 1.0, sr = 0.0, pr = 0.0, ur = 0.0;
    std::optional<SeriesPath> cable;
};

struct Generator : Machine {
    Complex z1, z2, z0;  // per unit on the machine's rating
    bool earthed = false;
    Complex zn;
    std::optional<Transformer> unit;
};

struct Motor : Machine {
    Complex z;  // standstill, per unit on the machine's rating
};

// The shared part of a machine record (both kinds lay it out with the same names), its
// rating checked; realPower says what a missing real power means for the kind.
template <class Record>
void readMachine(const Record &r, std::string name, int bus, const char *realPower, Machine &m)
{
    m.seqno = r.Seqno;
    m.name = std::move(name);
    m.bus = bus;
    m.on = r.Connected != 0;
    m.count = r.IntVal2 > 0 ? r.IntVal2 : 1.0;
    m.sr = r.LibRealVal1;
    m.pr = r.LibRealVal2;
    m.ur = r.LibRealVal3;
    requirePositive(m.sr, m.name, "the rated apparent power");
    requirePositive(m.ur, m.name, "the rated voltage");
    requirePositive(m.pr, m.name, realPower);
}

struct Busbar {
    int32_t seqno = 0;
    std::string name;
    double kv = 0.0;
};

enum class SourceKind { Feeder, Generator, Unit, Motor };

// A source as the networks see it: an admittance from its node to earth, with what the
// breaking current needs of it.
struct Source {
    SourceKind kind = SourceKind::Feeder;
    std::string name;
    int node = -1;
    Complex y;            // positive sequence at the nominal frequency, busbar side
    double xDrop = 0.0;   // the machine's corrected reactance, busbar side (ΔU'' = X I'')
    double ratedPu = 0.0; // its rated current, per unit at its node
    double mwPerPolePair = 0.0;
    double correction = 1.0;
};

// An admittance between two nodes (b < 0: to earth) with an ideal ratio t at node a.
struct Stamp {
    int a = -1, b = -1;
    double t = 1.0;
    Complex y;
    bool motor = false;
};

enum Net { PositiveNet = 0, PeakNet = 1, NegativeNet = 2, ZeroNet = 3, NoMotorNet = 4, NetCount = 5 };

// One sequence network factorised once: its driving-point impedances, and columns of its
// inverse on demand.
struct Network {
    std::vector<int> place;
    vostrel::SymmetricLdl factors;
    std::vector<Complex> diagonal;  // by node; 0 outside the network

    bool reaches(int node) const { return place[node] >= 0; }
    int factorPlace(int node) const { return factors.placeOf(place[node]); }

    void build(int nodes, const std::vector<Stamp> &stamps, bool skipMotors, const char *what)
    {
        vostrel::DisjointSets groups(nodes);
        std::vector<char> earthed(nodes, 0);
        std::vector<vostrel::AdmittanceEntry> entries;
        entries.reserve(4 * stamps.size());
        for (const Stamp &s : stamps) {
            if (skipMotors && s.motor)
                continue;
            entries.push_back({s.a, s.a, s.y / (s.t * s.t)});
            if (s.b < 0) {
                earthed[s.a] = 1;
                continue;
            }
            entries.push_back({s.a, s.b, -s.y / s.t});
            entries.push_back({s.b, s.a, -s.y / s.t});
            entries.push_back({s.b, s.b, s.y});
            groups.join(s.a, s.b);
        }
        const int size = vostrel::placeEarthedGroups(groups, earthed, nullptr, place, entries);
        diagonal.assign(nodes, Complex{});
        if (size == 0)
            return;
        std::vector<Complex> values;
        const vostrel::SparsePattern pattern = vostrel::assembleAdmittance(size, entries, values);
        if (!factors.factorise(pattern, values))
            refuse(kErrorSingular, std::string("the ") + what + " network is singular");
        const std::vector<Complex> inverse = factors.inverseDiagonal();
        for (int i = 0; i < nodes; ++i)
            if (place[i] >= 0)
                diagonal[i] = inverse[place[i]];
    }

    // The voltages at the nodes `at` for unit currents into the nodes `into`, a block of them
    // at a time: z(j, r) for the current into into[first + r], the voltage at at[j]. The
    // workspace is reused from block to block.
    struct Block {
        vostrel::SymmetricLdl::InverseRows rows;
        vostrel::SymmetricLdl::InverseWork work;
        Complex z(size_t j, size_t r) const { return work.at(rows.places[j], static_cast<int>(r)); }
    };
    void transfers(const std::vector<int> &into, size_t first, const std::vector<int> &at, Block &b,
                   vostrel::SymmetricLdl::RowVisitor visitor = {}) const
    {
        if (first == 0) {
            std::vector<int> rows;
            for (const int node : at)
                rows.push_back(place[node]);
            b.rows = factors.inverseRows(rows, visitor.visit != nullptr);
        }
        std::vector<int> columns;
        for (size_t r = first; r < std::min(first + vostrel::SymmetricLdl::columnsAtOnce(), into.size()); ++r)
            columns.push_back(place[into[r]]);
        factors.inverseColumns(columns.data(), static_cast<int>(columns.size()), b.rows, b.work, visitor);
    }
};

// The machines' shares at the faulted busbars: far[j] is the sum of X (1 - q) |share|² over the
// machines that keep their initial current at busbar j, near[j] the rest of what they take.
struct DecaySums {
    int choice = 1;
    std::vector<const Source *> machines;
    std::vector<double> machineQ, nothingBelow, farBelow, farWeight;
    const Complex *currents = nullptr;
    const double *faultedC = nullptr;
    std::vector<double> far, near;

    void takeNear(size_t j, size_t m, Complex zsk)
    {
        const Source &s = *machines[m];
        const Complex share = s.y * zsk * currents[j];
        if (share.real() * share.real() + share.imag() * share.imag() < nothingBelow[m])
            return;
        const double contribution = std::abs(share);
        const double mu = DecayFactor(choice, contribution / s.ratedPu);
        near[j] += s.xDrop * contribution / faultedC[j] * (1.0 - mu * machineQ[m]) * contribution;
    }
    // farSum is far[j], or a busbar's running sum of it.
    void take(size_t j, double currentSquared, size_t m, Complex zsk, double &farSum)
    {
        const double transfer = (zsk.real() * zsk.real() + zsk.imag() * zsk.imag()) * currentSquared;
        if (transfer < farBelow[m])
            farSum += farWeight[m] * transfer;
        else
            takeNear(j, m, zsk);
    }
};

// A block of the machines' columns read at a fed busbar's row, as the block solve forms it. A
// column that carries one machine is tested in its lane, all lanes at once: a lane's transfer
// is |Z(s,k)|² |I''k|²; below the lane's bound the machine keeps its initial current and adds
// weight × transfer to the busbar's sum, at or above it the machine takes its near way. An
// empty lane has an infinite bound and no weight. The machines of a column that carries several
// (all of them in a block formed in one lane) take their own way.
struct BlockRows {
    DecaySums *sums;
    const size_t *fed;      // the busbar of each row
    const double *squared;  // each row's |I''k|²
    const Network::Block *block; // the rows' places and the block solve's workspace
    const double *below, *weight;
    const int *onColumn;
    const size_t *laneMachine;
    const std::vector<std::pair<size_t, size_t>> *blockMachines;
};

template <int Width, int Lanes>
[[gnu::always_inline]] inline void takeRows(void *context, const int *formed, int count)
{
    const BlockRows &b = *static_cast<const BlockRows *>(context);
    DecaySums &sums = *b.sums;
    using Values = typename vostrel::LaneVectors<Width>::Values;
    using Mask = typename vostrel::LaneVectors<Width>::Mask;
    constexpr int parts = Lanes > 0 ? Lanes / Width : 1;
    Values below[parts], weight[parts];
    Mask bits[parts];
    if constexpr (Lanes > 0) {
#pragma GCC unroll 8
        for (int q = 0; q < parts; ++q) {
            std::memcpy(&below[q], b.below + q * Width, sizeof(Values));
            std::memcpy(&weight[q], b.weight + q * Width, sizeof(Values));
#pragma GCC unroll 8
            for (int e = 0; e < Width; ++e)
                bits[q][e] = 1LL << (q * Width + e);
        }
    }
    for (int k = 0; k < count; ++k) {
        const int f = formed[k];
        const size_t j = b.fed[f];
        const double *re = b.block->work.row(b.block->rows.places[f]), *im = re + b.block->work.lanes;
        double farSum = sums.far[j];
        if constexpr (Lanes > 0) {
            Values sum{};
            Mask near{};
#pragma GCC unroll 8
            for (int q = 0; q < parts; ++q) {
                Values x, y;
                std::memcpy(&x, re + q * Width, sizeof x);
                std::memcpy(&y, im + q * Width, sizeof y);
                const Values transfer = (x * x + y * y) * b.squared[f];
                const Mask isFar = transfer < below[q];
                sum += isFar ? weight[q] * transfer : Values{};
                near |= ~isFar & bits[q];
            }
            double total = 0.0;
            long long nearBits = 0;
#pragma GCC unroll 8
            for (int e = 0; e < Width; ++e) {
                total += sum[e];
                nearBits |= near[e];
            }
            farSum += total;
            for (unsigned long long lanes = static_cast<unsigned long long>(nearBits); lanes; lanes &= lanes - 1) {
                // An empty lane is never near but for a value that is not a number.
                const int r = __builtin_ctzll(lanes);
                if (b.onColumn[r] == 1)
                    sums.takeNear(j, b.laneMachine[r], {re[r], im[r]});
            }
        }
        for (const auto &[m, r] : *b.blockMachines)
            sums.take(j, b.squared[f], m, {re[r], im[r]}, farSum);
        sums.far[j] = farSum;
    }
}

void takeRowsAlone(void *context, const int *formed, int count)
{
    takeRows<1, 0>(context, formed, count);
}

void takeRowsNarrow(void *context, const int *formed, int count)
{
    takeRows<2, vostrel::SymmetricLdl::kColumnsAtOnce / 2>(context, formed, count);
}

// Four lanes to a vector on a processor that has them: the same operations lane by lane.
__attribute__((target("avx2"))) void takeRowsWide(void *context, const int *formed, int count)
{
    takeRows<4, vostrel::SymmetricLdl::kColumnsAtOnce>(context, formed, count);
}

} // namespace

struct IecRun::Parts {
    bool isSetUp = false;
    int32_t failed = 0;
    bool solved = false;
    TTkSetupData setup{};
    IecSupplement extra;
    std::vector<std::string> notes;

    std::vector<Busbar> busbars;
    std::unordered_map<int32_t, int> busbarIndex;
    std::vector<SeriesPath> paths;  // lines, cables, series elements
    std::vector<Transformer> transformers;
    std::vector<Feeder> feeders;
    std::vector<Generator> generators;
    std::vector<Motor> motors;
    std::vector<std::pair<int, int>> closedSections;
    // The correction factor KT of each pair of a network transformer's windings, for the listing.
    std::vector<std::pair<std::string, double>> transformerFactors;

    // The model: busbars merged by closed bus sections, and the nodes the elements add.
    std::vector<int> nodeOfBusbar;
    std::vector<double> nodeKv, nodeCmax;
    std::array<std::vector<Stamp>, 4> stamps;  // positive, peak, negative, zero
    std::vector<Source> sources;
    std::array<Network, NetCount> nets;

    std::vector<BusbarOutcome> outcomes;
    std::vector<TTkBusbarResult> records;
    size_t nextRecord = 0;
    TTkSummaryResult summaryRecord{};
    vostrel::RunFolder folder{"iec60909"};
    std::string listing, busbarCsv, sourceCsv;

    double base() const { return setup.BasePower; }
    double frequency() const { return setup.Frequency; }
    int faultType() const { return setup.FaultType; }
    bool earthFault() const { return faultType() == TkPhaseToEarth || faultType() == TkTwoPhasesToEarth; }

    void requireOpen() const
    {
        if (!isSetUp)
            refuse(kErrorNotSetUp, "SetupCalculation was not called");
        if (failed)
            refuse(kErrorEarlierFailure, "an earlier entry failed with code " + std::to_string(failed));
        if (solved)
            refuse(kErrorBadSetup, "the run is already solved");
    }

    int busbarOf(int32_t seqno, const std::string &element) const
    {
        const auto it = busbarIndex.find(seqno);
        if (it == busbarIndex.end())
            refuse(kErrorUnknownBusbar, element + ": busbar " + std::to_string(seqno) + " was not passed");
        return it->second;
    }

    double busKv(int bus) const { return busbars[bus].kv; }

    double cmaxOf(int bus) const
    {
        const auto it = extra.busbarCmax.find(busbars[bus].seqno);
        return it != extra.busbarCmax.end() ? it->second : MaxVoltageFactor(busbars[bus].kv);
    }

    SeriesPath lineOf(const TTkLineCableData &r, int a, int b, const std::string &name) const
    {
        if (!LineImpedanceFormValid(r.LibIntVal1))
            refuse(kErrorBadRecord, name + ": impedance form " + std::to_string(r.LibIntVal1) + " is not 1 to 4");
        if (r.RealVal1 < 0.0f)
            refuse(kErrorMissingValue, name + ": its length is negative");
        const double length = r.RealVal1 > 0.0f ? r.RealVal1 : 1.0;
        const double circuits = r.IntVal1 > 0 ? r.IntVal1 : 1.0;
        const double kv = busKv(a);
        auto pu = [&](float value, TLineValue what) {
            return value * LineValueToPerUnit(r.LibIntVal1, what, kv, base(), frequency()) * length / circuits;
        };
        SeriesPath p;
        p.a = a;
        p.b = b;
        p.name = name;
        p.on = r.Connected1 != 0 && r.Connected2 != 0;
        p.z1 = Complex(pu(r.LibRealVal5, TLineValue::R), pu(r.LibRealVal6, TLineValue::X));
        p.z0 = Complex(pu(r.LibRealVal8, TLineValue::R0), pu(r.LibRealVal9, TLineValue::X0));
        p.hasZ0 = std::abs(p.z0) > 0.0;
        if (r.LibRealVal5 < 0.0f || r.LibRealVal6 < 0.0f || r.LibRealVal8 < 0.0f || r.LibRealVal9 < 0.0f)
            refuse(kErrorMissingValue, name + ": a negative resistance or reactance");
        if (std::abs(p.z1) == 0.0)
            refuse(kErrorMissingValue, name + ": it has no positive-sequence impedance");
        if (earthFault() && !p.hasZ0)
            refuse(kErrorMissingValue, name + ": an earth fault needs its zero-sequence impedance");
        return p;
    }

    std::optional<SeriesPath> embeddedCable(const TTkLineCableData *cable, int bus, const std::string &owner) const
    {
        if (!cable)
            return std::nullopt;
        return lineOf(*cable, bus, bus, owner + " cable");
    }

    Transformer transformerOf(const TTkTxData &r, const std::string &name, bool unit) const
    {
        if (r.WindingCount < 2 || r.WindingCount > 4)
            refuse(kErrorBadRecord, name + ": " + std::to_string(r.WindingCount) + " windings (2 to 4)");
        if (!TransformerIndicatorValid(r.LibIntVal1))
            refuse(kErrorBadRecord, name + ": conversion indicator " + std::to_string(r.LibIntVal1) + " is not 1 to 5");
        Transformer t;
        t.seqno = r.Seqno;
        t.name = name;
        for (int n = 0; n < r.WindingCount; ++n) {
            const TTkWindingData *w = r.Windings[n];
            const std::string wname = name + " winding " + std::to_string(n + 1);
            if (!w)
                refuse(kErrorBadRecord, wname + ": no winding record");
            Winding wd;
            if (!unit)
                wd.bus = busbarOf(w->Busbar1, wname);
            wd.on = w->Connected != 0;
            wd.ur = w->LibRealVal2;
            wd.sr = w->LibRealVal1;
            requirePositive(wd.ur, wname, "the rated voltage");
            requirePositive(wd.sr, wname, "the rated power");
            if (w->Connection < 1 || w->Connection > 5)
                refuse(kErrorBadRecord, wname + ": connection " + std::to_string(w->Connection) + " is not 1 to 5");
            wd.connection = w->Connection;
            wd.tapPct = w->RealVal1;
            const double toBase = TransformerImpedanceToHundredMva(r.LibIntVal1, wd.sr, wd.ur) * base() / 100.0;
            // A star value of a three-winding transformer may be negative; the pairs never are.
            wd.z = Complex(w->LibRealVal4, w->LibRealVal5) * toBase;
            wd.z0 = Complex(w->LibRealVal6, w->LibRealVal7) * toBase;
            if (w->NeutralEarth && (w->Connection == 1 || w->Connection == 5)) {
                wd.earthed = true;
                wd.zn = Complex(w->NeutralEarth->RealVal1, w->NeutralEarth->RealVal2);
            } else if (w->Connection == 1 || w->Connection == 5) {
                wd.earthed = true;  // solidly earthed
            }
            if (w->Cable && !unit)
                wd.cable = lineOf(*w->Cable, wd.bus, wd.bus, wname + " cable");
            t.windings.push_back(wd);
        }
        Complex pair;
        for (const Winding &w : t.windings)
            pair += w.z;
        if (std::abs(pair) == 0.0)
            refuse(kErrorMissingValue, name + ": it has no impedance");
        if (earthFault() && r.LibIntVal3 == 1) {
            t.pseudoDelta = true;
            t.zPseudo0 = Complex(r.LibRealVal3, r.LibRealVal4)
                         * TransformerImpedanceToHundredMva(r.LibIntVal1, t.windings[0].sr, t.windings[0].ur) * base() / 100.0;
        }
        return t;
    }

    int addNode(double kv, double cmax)
    {
        nodeKv.push_back(kv);
        nodeCmax.push_back(cmax);
        return static_cast<int>(nodeKv.size()) - 1;
    }

    void stampAll(int a, int b, double t, const std::array<Complex, 4> &z, bool zeroPath, bool motor = false)
    {
        for (int s = 0; s < 4; ++s) {
            if (s == ZeroNet && !zeroPath)
                continue;
            if (std::abs(z[s]) > 0.0)
                stamps[s].push_back({a, b, t, 1.0 / z[s], motor});
        }
    }

    // A series path's two ends placed on model nodes; the impedance at the peak's equivalent
    // frequency keeps R and scales X.
    Complex atPeak(Complex z) const { return {z.real(), z.imag() * EquivalentFrequency(1.0)}; }

    void placePath(const SeriesPath &p, int a, int b)
    {
        if (!p.on)
            return;
        stampAll(a, b, 1.0, {p.z1, atPeak(p.z1), p.z1, p.z0}, p.hasZ0);
    }

    // A machine's embedded cable: the machine stands at the cable's far end.
    int behindCable(const std::optional<SeriesPath> &cable, int node)
    {
        if (!cable)
            return node;
        const int terminal = addNode(nodeKv[node], nodeCmax[node]);
        placePath(*cable, node, terminal);
        return terminal;
    }

    void placeNetwork();
    void placeTransformer(const Transformer &t);
    void placeFeeder(const Feeder &f);
    void placeGenerator(const Generator &g);
    void placeUnit(const Generator &g, int node);
    void placeMotor(const Motor &m);
    Complex computeBusbar(int bus, BusbarOutcome &out);
    void subtractDecays(const std::vector<int> &faulted, const std::vector<Complex> &currents);
    void makeRecords();
    void writeFiles();
};

IecRun::IecRun() : d(std::make_unique<Parts>()) {}
IecRun::~IecRun() = default;

void IecRun::note(const std::string &line)
{
    d->notes.push_back(line);
}

void IecRun::markFailed(int32_t code)
{
    if (!d->failed)
        d->failed = code;
}

void IecRun::setup(const TTkSetupData &setup)
{
    if (setup.FaultType < 1 || setup.FaultType > 4)
        refuse(kErrorBadSetup, "fault type " + std::to_string(setup.FaultType) + " is not 1 to 4");
    if (setup.LocationOption != TkAtBusbar && setup.LocationOption != TkEveryBusbar)
        refuse(kErrorBadSetup, "fault location option " + std::to_string(setup.LocationOption) + " is not 1 or 2");
    if (setup.BreakTime < 1 || setup.BreakTime > 4)
        refuse(kErrorBadSetup, "break-time choice " + std::to_string(setup.BreakTime) + " is not 1 to 4");
    if (!(setup.BasePower > 0.0f) || !(setup.Frequency > 0.0f))
        refuse(kErrorBadSetup, "the base power and frequency must be above 0");
    d->setup = setup;
    d->isSetUp = true;
}

void IecRun::supplement(const IecSupplement &values)
{
    d->extra = values;
}

void IecRun::addBusbar(const TTkBusbarData &r)
{
    d->requireOpen();
    const std::string name = elementName("Busbar", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {1}, name);
    requirePositive(r.RealVal1, name, "the nominal voltage");
    if (d->busbarIndex.count(r.Seqno))
        refuse(kErrorBadRecord, name + ": passed twice");
    d->busbarIndex[r.Seqno] = static_cast<int>(d->busbars.size());
    d->busbars.push_back({r.Seqno, RecordText(r.Name, TkNameWidth), r.RealVal1});
}

void IecRun::addLineOrCable(const TTkLineCableData &r)
{
    d->requireOpen();
    const std::string name = elementName(r.TypeCode == 3 ? "Cable" : "Line", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {2, 3}, name);
    const int a = d->busbarOf(r.Busbar1, name), b = d->busbarOf(r.Busbar2, name);
    d->paths.push_back(d->lineOf(r, a, b, name));
}

void IecRun::addSeriesElement(const TTkSeriesElementData &r)
{
    d->requireOpen();
    const std::string name = elementName("Series element", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {14}, name);
    const int a = d->busbarOf(r.Busbar1, name), b = d->busbarOf(r.Busbar2, name);
    if (!SeriesElementUnitsValid(r.LibIntVal1))
        refuse(kErrorBadRecord, name + ": units code " + std::to_string(r.LibIntVal1) + " is not known");
    const double rating = r.LibRealVal1 > 0.0f ? r.LibRealVal1 : d->base();
    const TPerUnitImpedance z = SeriesElementToPerUnit(r.LibIntVal1, r.LibRealVal3, r.LibRealVal4, d->busKv(a),
                                                       d->base(), rating, d->frequency());
    const double circuits = r.IntVal2 > 0 ? r.IntVal2 : 1.0;
    SeriesPath p;
    p.a = a;
    p.b = b;
    p.name = name;
    p.on = r.Connected1 != 0 && r.Connected2 != 0;
    p.z1 = p.z0 = Complex(z.R, z.X) / circuits;
    p.hasZ0 = true;
    if (std::abs(p.z1) == 0.0)
        refuse(kErrorMissingValue, name + ": it has no impedance");
    d->paths.push_back(p);
}

void IecRun::addTransformer(const TTkTxData &r)
{
    d->requireOpen();
    const std::string name = elementName("Transformer", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {4}, name);
    d->transformers.push_back(d->transformerOf(r, name, false));
}

void IecRun::addInductionMachine(const TTkIndMachineData &r)
{
    d->requireOpen();
    const std::string name = elementName("Induction machine", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {7}, name);
    Motor m;
    readMachine(r, name, d->busbarOf(r.Busbar1, name), "the rated real power", m);
    if (r.LibIntVal2 != 1 && r.LibIntVal2 != 2)
        refuse(kErrorBadRecord, name + ": impedance units " + std::to_string(r.LibIntVal2) + " are not 1 or 2");
    m.z = Complex(r.LibRealVal5 + r.LibRealVal8, r.LibRealVal6 + r.LibRealVal9)
          * InductionImpedanceToOwnRating(r.LibIntVal2, m.sr, m.ur);
    if (!(m.z.imag() > 0.0) || m.z.real() < 0.0)
        refuse(kErrorMissingValue, name + ": its standstill impedance is missing");
    m.cable = d->embeddedCable(r.Cable, m.bus, name);
    d->motors.push_back(m);
}

void IecRun::addInfiniteGenerator(const TTkInfiniteGeneratorData &r)
{
    d->requireOpen();
    const std::string name = elementName("Grid infeed", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {8}, name);
    Feeder f;
    f.seqno = r.Seqno;
    f.name = name;
    f.bus = d->busbarOf(r.Busbar1, name);
    f.on = r.Connected != 0;
    f.s3 = r.RealVal2;
    f.xr3 = r.RealVal3;
    f.s1 = r.RealVal4;
    f.xr1 = r.RealVal5;
    requirePositive(f.s3, name, "the three-phase fault level");
    if (r.RealVal3 < 0.0f || r.RealVal4 < 0.0f || r.RealVal5 < 0.0f)
        refuse(kErrorMissingValue, name + ": a negative fault level or X/R");
    d->feeders.push_back(f);
}

void IecRun::addSyncMachine(const TTkSyncMachineData &r)
{
    d->requireOpen();
    const std::string name = elementName("Synchronous machine", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {8}, name);
    Generator g;
    readMachine(r, name, d->busbarOf(r.Busbar1, name), "the rated real power (its power factor)", g);
    if (g.pr > g.sr * (1.0 + 1e-6))
        refuse(kErrorMissingValue, name + ": its rated real power exceeds its rated apparent power");
    const double xdss = r.SubtransientX > 0.0f ? r.SubtransientX : r.LibRealVal6;
    requirePositive(xdss, name, "the subtransient reactance");
    const double rg = r.StatorR > 0.0f ? r.StatorR : r.LibRealVal5;
    if (rg < 0.0)
        refuse(kErrorMissingValue, name + ": its resistance is negative");
    g.z1 = Complex(rg, xdss);
    g.z2 = r.LibRealVal8 > 0.0f ? Complex(r.LibRealVal7, r.LibRealVal8) : g.z1;
    g.z0 = Complex(r.LibRealVal9, r.LibRealVal10);
    if (r.NeutralEarth) {
        g.earthed = true;
        g.zn = Complex(r.NeutralEarth->RealVal1, r.NeutralEarth->RealVal2);
        if (d->earthFault() && std::abs(g.z0) == 0.0)
            refuse(kErrorMissingValue, name + ": an earthed machine needs its zero-sequence impedance");
    }
    g.cable = d->embeddedCable(r.Cable, g.bus, name);
    if (r.Transformer) {
        g.unit = d->transformerOf(*r.Transformer, name + " transformer", true);
        if (g.unit->windings.size() != 2)
            refuse(kErrorBadRecord, name + ": its step-up transformer has " + std::to_string(g.unit->windings.size())
                                        + " windings (2)");
    }
    d->generators.push_back(g);
}

void IecRun::addShunt(const TTkShuntData &r)
{
    d->requireOpen();
    const std::string name = elementName("Shunt", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {9}, name);
    d->busbarOf(r.Busbar1, name);
    // Non-rotating loads and shunt capacitances are left out of a calculation to IEC 60909.
}

void IecRun::addBusSection(const TTkBusSectionData &r)
{
    d->requireOpen();
    const std::string name = elementName("Bus section", r.Seqno, r.Name);
    requireTypeCode(r.TypeCode, {10}, name);
    const int a = d->busbarOf(r.Busbar1, name), b = d->busbarOf(r.Busbar2, name);
    if (r.IntVal1 == 1)
        d->closedSections.emplace_back(a, b);
}

// A network transformer: each winding an ideal ratio from its busbar to the star point and
// its share of the impedance beyond. KT corrects each pair of windings (on the smaller of
// their ratings, with cmax of the lower-voltage side) before the pairs become the star again.
void IecRun::Parts::placeTransformer(const Transformer &t)
{
    const size_t n = t.windings.size();
    std::vector<std::vector<double>> k(n, std::vector<double>(n, 1.0));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const Winding &a = t.windings[i], &b = t.windings[j];
            const double xT = (a.z + b.z).imag() * std::min(a.sr, b.sr) / base();
            const Winding &low = a.ur <= b.ur ? a : b;
            k[i][j] = k[j][i] = TransformerCorrection(cmaxOf(low.bus), xT);
            transformerFactors.emplace_back(
                n == 2 ? t.name : t.name + " windings " + std::to_string(i + 1) + " and " + std::to_string(j + 1),
                k[i][j]);
        }
    auto corrected = [&](auto value) {
        std::vector<Complex> z(n);
        if (n == 3) {
            const Complex z01 = k[0][1] * (value(0) + value(1)), z02 = k[0][2] * (value(0) + value(2));
            const Complex z12 = k[1][2] * (value(1) + value(2));
            z[0] = 0.5 * (z01 + z02 - z12);
            z[1] = 0.5 * (z01 + z12 - z02);
            z[2] = 0.5 * (z02 + z12 - z01);
        } else {
            // Two windings share one factor; four take the mean of their pairs'.
            for (size_t i = 0; i < n; ++i) {
                double sum = 0.0;
                for (size_t j = 0; j < n; ++j)
                    if (j != i)
                        sum += k[i][j];
                z[i] = value(i) * (sum / static_cast<double>(n - 1));
            }
        }
        return z;
    };
    const std::vector<Complex> z1 = corrected([&](size_t i) { return t.windings[i].z; });
    const std::vector<Complex> z0 = corrected([&](size_t i) { return t.windings[i].z0; });
    const int star = addNode(1.0, 1.0);
    for (size_t i = 0; i < n; ++i) {
        const Winding &w = t.windings[i];
        // An open winding leaves the others joined through the star point.
        if (!w.on)
            continue;
        int node = nodeOfBusbar[w.bus];
        if (w.cable) {
            const int end = addNode(nodeKv[node], nodeCmax[node]);
            placePath(*w.cable, node, end);
            node = end;
        }
        const double ratio = w.ur / nodeKv[node];
        stampAll(node, star, ratio, {z1[i], atPeak(z1[i]), z1[i], Complex{}}, false);
        if (!earthFault())
            continue;
        const Complex zn = 3.0 * w.zn * base() / (w.ur * w.ur);
        if (w.earthed) {
            stamps[ZeroNet].push_back({node, star, ratio, 1.0 / (z0[i] + zn)});
        } else if (w.connection == 3 && std::abs(z0[i]) > 0.0) {
            stamps[ZeroNet].push_back({star, -1, 1.0, 1.0 / z0[i]});
        }
    }
    if (t.pseudoDelta && std::abs(t.zPseudo0) > 0.0)
        stamps[ZeroNet].push_back({star, -1, 1.0, 1.0 / t.zPseudo0});
}

// A grid infeed: ZQ = c UnQ² / S''kQ with its R/X (0.1 when it gives none); its zero sequence
// from the single-phase level, when it has one.
void IecRun::Parts::placeFeeder(const Feeder &f)
{
    if (!f.on)
        return;
    const int node = nodeOfBusbar[f.bus];
    const double c = nodeCmax[node];
    const double xr3 = f.xr3 > 0.0 ? f.xr3 : 10.0;
    const double xr1 = f.xr1 > 0.0 ? f.xr1 : xr3;
    const TSourceImpedances z = GridInfeedSourceImpedances(c, f.s3, xr3, f.s1 > 0.0 ? f.s1 : f.s3, xr1);
    const double toBase = base() / f.s3;
    const Complex z1 = Complex(z.R1, z.X1) * toBase;
    Complex z0;
    if (earthFault() && f.s1 > 0.0) {
        if (z.R0 < 0.0 || z.X0 <= 0.0)
            refuse(kErrorMissingValue, f.name + ": its single-phase fault level gives a negative zero-sequence impedance");
        z0 = Complex(z.R0, z.X0) * toBase;
    }
    stampAll(node, -1, 1.0, {z1, atPeak(z1), z1, z0}, f.s1 > 0.0);
    Source s;
    s.kind = SourceKind::Feeder;
    s.name = f.name;
    s.node = node;
    s.y = 1.0 / z1;
    sources.push_back(s);
}

// A generator on its own: KG on its impedances (RGf for the peak), the neutral earth's
// impedance added three times in the zero sequence without correction.
void IecRun::Parts::placeGenerator(const Generator &g)
{
    if (!g.on)
        return;
    int node = nodeOfBusbar[g.bus];
    node = behindCable(g.cable, node);
    if (g.unit) {
        placeUnit(g, node);
        return;
    }
    const double xdss = g.z1.imag(), ur = g.ur, un = nodeKv[node];
    const double kg = GeneratorCorrection(un, ur, nodeCmax[node], xdss, g.pr / g.sr);
    const double ratio = ur / un;
    const double toBase = base() / (g.sr * g.count);
    const Complex z1 = kg * g.z1 * toBase, z2 = kg * g.z2 * toBase;
    const Complex zPeak = kg * Complex(FictitiousResistanceShare(ur, g.sr) * xdss, xdss * EquivalentFrequency(1.0)) * toBase;
    const Complex z0 = g.earthed ? kg * g.z0 * toBase + 3.0 * g.zn * base() / (ur * ur) : Complex{};
    stampAll(node, -1, ratio, {z1, zPeak, z2, z0}, g.earthed && std::abs(z0) > 0.0);
    Source s;
    s.kind = SourceKind::Generator;
    s.name = g.name;
    s.node = node;
    s.y = 1.0 / (z1 * ratio * ratio);
    s.xDrop = z1.imag() * ratio * ratio;
    s.ratedPu = g.sr * g.count / base() / ratio;
    s.correction = kg;
    sources.push_back(s);
}

// A power-station unit: ZS = K (tr² ZG + ZTHV) at the high-voltage busbar, K being KS with an
// on-load tap changer and KSO without; tr is the transformer's rated ratio.
void IecRun::Parts::placeUnit(const Generator &g, int node)
{
    const Transformer &t = *g.unit;
    const Winding &hv = t.windings[0], &lv = t.windings[1];
    const double unQ = nodeKv[node], cmax = nodeCmax[node];
    const double xdss = g.z1.imag(), cosPhi = g.pr / g.sr;
    const Complex zT = hv.z + lv.z, zT0 = hv.z0 + lv.z0;  // per unit on the base power, rated voltage
    const double xT = zT.imag() * hv.sr / base();
    IecSupplement::Unit values;
    if (const auto it = extra.units.find(g.seqno); it != extra.units.end())
        values = it->second;
    const double k = values.onLoadTapChanger
                         ? UnitCorrection(unQ, g.ur, hv.ur, lv.ur, cmax, xdss, xT, cosPhi)
                         : UnitCorrectionNoOltc(unQ, g.ur, hv.ur, lv.ur, cmax, xdss, cosPhi, values.pG, hv.tapPct / 100.0);
    // The generator referred to the transformer's high-voltage side, per unit at its rating.
    const double refer = (g.ur / lv.ur) * (g.ur / lv.ur) * base() / (g.sr * g.count);
    const Complex zG = g.z1 * refer, zG2 = g.z2 * refer;
    const Complex zGPeak = Complex(FictitiousResistanceShare(g.ur, g.sr) * xdss, xdss * EquivalentFrequency(1.0)) * refer;
    const double ratio = hv.ur / unQ;
    const Complex z1 = k * (zG + zT), z2 = k * (zG2 + zT), zPeak = k * (zGPeak + atPeak(zT));
    // Only an earthed high-voltage winding in front of a delta carries the zero sequence.
    const bool zeroPath = hv.earthed && lv.connection == 3;
    const Complex z0 = zeroPath ? k * zT0 + 3.0 * hv.zn * base() / (hv.ur * hv.ur) : Complex{};
    stampAll(node, -1, ratio, {z1, zPeak, z2, z0}, zeroPath && std::abs(z0) > 0.0);
    Source s;
    s.kind = SourceKind::Unit;
    s.name = g.name;
    s.node = node;
    s.y = 1.0 / (z1 * ratio * ratio);
    s.xDrop = (k * zG).imag() * ratio * ratio;
    s.ratedPu = g.sr * g.count / base() / ratio * (lv.ur / g.ur);
    s.correction = k;
    sources.push_back(s);
}

// An asynchronous motor (or a group of them): ZM = UrM² / (ILR/IrM SrM) with its R/X, the
// same in the negative sequence; no zero sequence.
void IecRun::Parts::placeMotor(const Motor &m)
{
    if (!m.on)
        return;
    int node = nodeOfBusbar[m.bus];
    node = behindCable(m.cable, node);
    const double ratio = m.ur / nodeKv[node];
    const Complex z = m.z * base() / (m.sr * m.count);
    stampAll(node, -1, ratio, {z, atPeak(z), z, Complex{}}, false, true);
    int pairs = 1;
    if (const auto it = extra.motorPolePairs.find(m.seqno); it != extra.motorPolePairs.end())
        pairs = std::max(1, it->second);
    Source s;
    s.kind = SourceKind::Motor;
    s.name = m.name;
    s.node = node;
    s.y = 1.0 / (z * ratio * ratio);
    s.xDrop = z.imag() * ratio * ratio;
    s.ratedPu = m.sr * m.count / base() / ratio;
    s.mwPerPolePair = m.pr / pairs;
    sources.push_back(s);
}

void IecRun::Parts::placeNetwork()
{
    const int count = static_cast<int>(busbars.size());
    transformerFactors.clear();
    vostrel::DisjointSets joined(count);
    for (const auto &[a, b] : closedSections)
        joined.join(a, b);
    nodeOfBusbar.assign(count, -1);
    for (int i = 0; i < count; ++i) {
        const int root = joined.root(i);
        if (nodeOfBusbar[root] < 0)
            nodeOfBusbar[root] = addNode(busKv(root), cmaxOf(root));
        nodeOfBusbar[i] = nodeOfBusbar[root];
    }
    for (const SeriesPath &p : paths)
        placePath(p, nodeOfBusbar[p.a], nodeOfBusbar[p.b]);
    for (const Transformer &t : transformers)
        placeTransformer(t);
    for (const Feeder &f : feeders)
        placeFeeder(f);
    for (const Generator &g : generators)
        placeGenerator(g);
    for (const Motor &m : motors)
        placeMotor(m);
}

// IEC 60909-0's breaking current in a meshed network: each busbar's initial current less each
// machine's decay, weighted by the share of the source voltage that its own reactance takes. A
// machine's share of a fault at node k is y Z(s,k) I''k; Z is symmetric, so the column of the
// machine's node gives its share at every busbar as the busbar's column gives every machine's
// there. The fewer columns serve, a block at a time: the machines' nodes, or the busbars'.
void IecRun::Parts::subtractDecays(const std::vector<int> &faulted, const std::vector<Complex> &currents)
{
    const Network &net = nets[PositiveNet];
    DecaySums sums;
    std::vector<const Source *> &machines = sums.machines;
    std::vector<int> machineNodes;
    for (const Source &s : sources)
        if (s.kind != SourceKind::Feeder && net.reaches(s.node)) {
            machines.push_back(&s);
            machineNodes.push_back(s.node);
        }
    if (machines.empty())
        return;
    // The machines' nodes in the factor's order: a block of neighbours in the elimination tree
    // shares most of its ways to the root, which its forward sweep passes over.
    std::sort(machineNodes.begin(), machineNodes.end(),
              [&](int a, int b) { return net.factorPlace(a) < net.factorPlace(b); });
    machineNodes.erase(std::unique(machineNodes.begin(), machineNodes.end()), machineNodes.end());
    sums.choice = setup.BreakTime;
    // Each machine's q worked out once. A machine that feeds a fault with at most twice its
    // rated current keeps its initial current (its mu is 1) and takes X (1 - q) |share|² of the
    // fault's, and |share|² = |y|² |Z(s,k)|² |I''k|². The squared transfer impedance times the
    // squared fault current, safely below the bound, tells so without forming the share (their
    // product with |y|² is the squared share within a few units of rounding), and a generator
    // (q = 1) then takes nothing; past it, the share is formed and its magnitude taken.
    for (const Source *s : machines) {
        const double q = s->kind == SourceKind::Motor ? MotorDecayFactor(sums.choice, s->mwPerPolePair) : 1.0;
        sums.machineQ.push_back(q);
        sums.nothingBelow.push_back(q == 1.0 ? 4.0 * s->ratedPu * s->ratedPu * (1.0 - 1e-9) : 0.0);
        sums.farBelow.push_back(4.0 * s->ratedPu * s->ratedPu * (1.0 - 1e-6) / std::norm(s->y));
        sums.farWeight.push_back(s->xDrop * (1.0 - q) * std::norm(s->y));
    }
    std::vector<int> faultedNode;
    std::vector<double> faultedC;
    for (const int bus : faulted) {
        faultedNode.push_back(nodeOfBusbar[bus]);
        faultedC.push_back(nodeCmax[nodeOfBusbar[bus]]);
    }
    sums.currents = currents.data();
    sums.faultedC = faultedC.data();
    sums.far.assign(faulted.size(), 0.0);
    sums.near.assign(faulted.size(), 0.0);
    // The fed busbars in the order of their nodes' places in the factor; their nodes and their
    // currents squared.
    std::vector<size_t> fed;
    for (size_t j = 0; j < faulted.size(); ++j)
        if (outcomes[j].fed)
            fed.push_back(j);
    std::stable_sort(fed.begin(), fed.end(), [&](size_t a, size_t b) {
        return net.factorPlace(faultedNode[a]) < net.factorPlace(faultedNode[b]);
    });
    std::vector<int> fedNodes;
    std::vector<double> squared;
    for (const size_t j : fed) {
        fedNodes.push_back(faultedNode[j]);
        squared.push_back(currents[j].real() * currents[j].real() + currents[j].imag() * currents[j].imag());
    }
    const size_t block = vostrel::SymmetricLdl::columnsAtOnce();
    constexpr size_t mostLanes = vostrel::SymmetricLdl::kColumnsAtOnce;
    Network::Block values;
    if (machineNodes.size() < fed.size()) {
        // Each block's machines (in their order, as a busbar adds them up), with their columns.
        std::vector<std::pair<size_t, size_t>> blockMachines;
        // Each machine's column among the machines' nodes.
        std::vector<size_t> machineColumn;
        {
            std::vector<size_t> columnOfPlace(net.factors.size());
            for (size_t c = 0; c < machineNodes.size(); ++c)
                columnOfPlace[net.factorPlace(machineNodes[c])] = c;
            for (const Source *s : machines)
                machineColumn.push_back(columnOfPlace[net.factorPlace(s->node)]);
        }
        // A lane's bound and weight are its one machine's; a lane that carries none or several
        // is never far and weighs nothing.
        std::array<double, mostLanes> laneBelow, laneWeight;
        std::array<size_t, mostLanes> laneMachine;
        std::array<int, mostLanes> onColumn;
        static const bool wide = vostrel::hasWideVectors();
        // Each row is taken as the block solve forms it, while its values are in the cache.
        BlockRows rows{&sums,            fed.data(),     squared.data(),    &values,       laneBelow.data(),
                       laneWeight.data(), onColumn.data(), laneMachine.data(), &blockMachines};
        for (size_t first = 0; first < machineNodes.size(); first += block) {
            const size_t count = std::min(block, machineNodes.size() - first);
            onColumn.fill(0);
            for (size_t m = 0; m < machines.size(); ++m)
                if (const size_t c = machineColumn[m]; c >= first && c < first + block) {
                    ++onColumn[c - first];
                    laneMachine[c - first] = m;
                }
            // A block of one column is formed in one lane: its machines take their own way. More
            // are formed in as many lanes as a block holds.
            const bool inLanes = count > 1;
            if (!inLanes)
                onColumn.fill(2);
            blockMachines.clear();
            for (size_t r = 0; r < block; ++r) {
                laneBelow[r] = onColumn[r] == 1 ? sums.farBelow[laneMachine[r]] : std::numeric_limits<double>::infinity();
                laneWeight[r] = onColumn[r] == 1 ? sums.farWeight[laneMachine[r]] : 0.0;
            }
            for (size_t m = 0; m < machines.size(); ++m)
                if (const size_t c = machineColumn[m]; c >= first && c < first + block && onColumn[c - first] > 1)
                    blockMachines.emplace_back(m, c - first);
            const auto take = !inLanes ? takeRowsAlone : wide ? takeRowsWide : takeRowsNarrow;
            net.transfers(machineNodes, first, fedNodes, values, {take, &rows});
        }
    } else {
        std::vector<int> nodes;
        for (const Source *s : machines)
            nodes.push_back(s->node);
        for (size_t first = 0; first < fed.size(); first += block) {
            net.transfers(fedNodes, first, nodes, values);
            for (size_t r = 0; r < std::min(block, fed.size() - first); ++r)
                for (size_t m = 0; m < machines.size(); ++m)
                    sums.take(fed[first + r], squared[first + r], m, values.z(m, r), sums.far[fed[first + r]]);
        }
    }
    for (size_t j = 0; j < faulted.size(); ++j)
        if (outcomes[j].fed)
            outcomes[j].ib = std::max(std::abs(currents[j]) - (sums.far[j] / faultedC[j] + sums.near[j]), 0.0)
                             * base() / (kSqrt3 * outcomes[j].kv);
}

// A busbar's values but the breaking current of a three-phase fault, which subtractDecays
// gives; the positive-sequence fault current it needs.
Complex IecRun::Parts::computeBusbar(int bus, BusbarOutcome &out)
{
    const Busbar &b = busbars[bus];
    out.seqno = b.seqno;
    out.name = b.name;
    out.kv = b.kv;
    const int node = nodeOfBusbar[bus];
    if (!nets[PositiveNet].reaches(node)) {
        notes.push_back(elementName("Busbar", b.seqno, b.name.c_str()) + ": no source feeds it; its values are 0");
        return {};
    }
    const double c = nodeCmax[node];
    out.c = c;
    const bool zeroPath = earthFault() && nets[ZeroNet].reaches(node);
    const std::array<Complex, 3> z{nets[PositiveNet].diagonal[node],
                                   faultType() == TkThreePhase ? nets[PositiveNet].diagonal[node]
                                                               : nets[NegativeNet].diagonal[node],
                                   zeroPath ? nets[ZeroNet].diagonal[node] : Complex{}};
    const std::array<Complex, 3> i = quindar::shuntFaultCurrents(faultType(), c, z, zeroPath, {}, {});
    const Complex a = std::polar(1.0, 2.0 * std::numbers::pi / 3.0);
    const Complex phase[3] = {i[0] + i[1] + i[2], i[2] + a * a * i[0] + a * i[1], i[2] + a * i[0] + a * a * i[1]};
    double ikss = 0.0;
    for (const Complex &p : phase)
        ikss = std::max(ikss, std::abs(p));
    const double toKa = base() / (kSqrt3 * b.kv);
    out.fed = true;
    out.ikss = ikss * toKa;
    const Complex zc = nets[PeakNet].diagonal[node];
    const double fcOverF = EquivalentFrequency(1.0);
    const double rx = zc.imag() > 0.0 ? zc.real() / zc.imag() * fcOverF : 0.0;
    out.kappa = PeakFactor(rx);
    out.ip = out.kappa * std::sqrt(2.0) * out.ikss;
    out.rOverX = z[0].imag() != 0.0 ? z[0].real() / z[0].imag() : 0.0;
    out.skss = kSqrt3 * b.kv * out.ikss;
    out.ib = out.ikss;
    if (faultType() == TkThreePhase) {
        const Network &still = nets[NoMotorNet];
        out.ik = still.reaches(node) ? c / std::abs(still.diagonal[node]) * toKa : 0.0;
    } else {
        out.ik = out.ikss;
    }
    return i[0];
}

void IecRun::solve()
{
    d->requireOpen();
    if (d->busbars.empty())
        refuse(kErrorUnknownBusbar, "no busbar was passed");
    std::vector<int> faulted;
    if (d->setup.LocationOption == TkAtBusbar)
        faulted.push_back(d->busbarOf(d->setup.BusbarSeqno, "the fault location"));
    else
        for (int i = 0; i < static_cast<int>(d->busbars.size()); ++i)
            faulted.push_back(i);
    if (d->setup.FaultResistance != 0.0f || d->setup.FaultReactance != 0.0f || d->setup.EarthResistance != 0.0f
        || d->setup.EarthReactance != 0.0f)
        d->notes.push_back("the fault and earth impedances of the set-up are not used: faults to IEC 60909 are bolted");
    d->placeNetwork();
    const int nodes = static_cast<int>(d->nodeKv.size());
    d->nets[PositiveNet].build(nodes, d->stamps[PositiveNet], false, "positive-sequence");
    d->nets[PeakNet].build(nodes, d->stamps[PeakNet], false, "equivalent-frequency");
    if (d->faultType() == TkThreePhase) {
        d->nets[NoMotorNet].build(nodes, d->stamps[PositiveNet], true, "positive-sequence (without motors)");
    } else {
        d->nets[NegativeNet].build(nodes, d->stamps[NegativeNet], false, "negative-sequence");
        if (d->earthFault())
            d->nets[ZeroNet].build(nodes, d->stamps[ZeroNet], false, "zero-sequence");
    }
    d->outcomes.clear();
    d->outcomes.reserve(faulted.size());
    std::vector<Complex> currents;
    currents.reserve(faulted.size());
    for (int bus : faulted) {
        BusbarOutcome out;
        currents.push_back(d->computeBusbar(bus, out));
        d->outcomes.push_back(out);
    }
    if (d->faultType() == TkThreePhase)
        d->subtractDecays(faulted, currents);
    d->makeRecords();
    d->solved = true;
    d->writeFiles();
}

void IecRun::Parts::makeRecords()
{
    records.clear();
    records.reserve(outcomes.size());
    summaryRecord = {};
    for (const BusbarOutcome &o : outcomes) {
        TTkBusbarResult r{};
        r.Seqno = o.seqno;
        const double values[7] = {o.ikss, o.ip, o.ib, o.ik, o.skss, o.kappa, o.rOverX};
        for (int k = 0; k < 7; ++k) {
            r.RealVal[k] = static_cast<float>(values[k]);
            if (k < 5)
                summaryRecord.RealVal[k] = std::max(summaryRecord.RealVal[k], r.RealVal[k]);
        }
        records.push_back(r);
        if (o.fed)
            ++summaryRecord.IntVal1;
    }
    summaryRecord.RealVal[5] = static_cast<float>(BreakTimeSeconds(setup.BreakTime));
    summaryRecord.RealVal[6] = setup.Frequency;
    nextRecord = 0;
}

void IecRun::Parts::writeFiles()
{
    static const char *types[] = {"", "phase to earth", "phase to phase", "two phases to earth", "three-phase"};
    static const char *kinds[] = {"grid infeed", "generator", "power-station unit", "motor"};
    std::ostringstream text;
    text << "Short-circuit currents to IEC 60909-0\n"
         << "Network: " << RecordText(setup.NetworkName, 40) << "\n"
         << "Data state: " << RecordText(setup.DataStateName, 40) << "\n"
         << "Study: " << RecordText(setup.StudyTitle, 40) << "\n"
         << "Fault: " << types[faultType()] << ", break time " << BreakTimeSeconds(setup.BreakTime) << " s, "
         << FixedNumber(setup.Frequency, 0) << " Hz, base " << FixedNumber(setup.BasePower, 1) << " MVA\n\n"
         << "Sources and their correction factors\n";
    std::ostringstream sourcesCsv;
    sourcesCsv << "element,kind,correction\n";
    for (const Source &s : sources) {
        text << "  " << s.name << " (" << kinds[static_cast<int>(s.kind)] << ")";
        if (s.kind == SourceKind::Generator || s.kind == SourceKind::Unit)
            text << " K = " << FixedNumber(s.correction, 4);
        text << "\n";
        sourcesCsv << '"' << s.name << "\"," << kinds[static_cast<int>(s.kind)] << ','
                   << FixedNumber(s.correction, 6) << "\n";
    }
    if (!transformerFactors.empty()) {
        text << "\nNetwork transformers and their correction factors\n";
        for (const auto &[name, kt] : transformerFactors)
            text << "  " << name << " KT = " << FixedNumber(kt, 4) << "\n";
    }
    // The busbars in columns under their heading; the CSV file carries the same values.
    size_t nameWidth = 6;
    for (const BusbarOutcome &o : outcomes)
        nameWidth = std::max(nameWidth, o.name.size());
    static const char *headings[] = {"Un kV", "c", "I''k kA", "ip kA", "Ib kA", "Ik kA", "S''k MVA", "kappa", "R/X"};
    constexpr size_t columnWidth = 10;
    text << "\n  " << std::string("Busbar") + std::string(nameWidth - 6, ' ');
    for (const char *heading : headings)
        text << std::string(columnWidth - std::string(heading).size(), ' ') << heading;
    text << "\n";
    std::ostringstream busCsv;
    busCsv << "bus,un_kv,c,ikss_ka,ip_ka,ib_ka,ik_ka,skss_mva,kappa,r_x\n";
    for (const BusbarOutcome &o : outcomes) {
        const std::string cells[] = {FixedNumber(o.kv, 3),    FixedNumber(o.c, 2),     FixedNumber(o.ikss, 4),
                                     FixedNumber(o.ip, 4),    FixedNumber(o.ib, 4),    FixedNumber(o.ik, 4),
                                     FixedNumber(o.skss, 3),  FixedNumber(o.kappa, 4), FixedNumber(o.rOverX, 4)};
        text << "  " << o.name << std::string(nameWidth - o.name.size(), ' ');
        busCsv << '"' << o.name << '"';
        for (const std::string &cell : cells) {
            text << std::string(cell.size() < columnWidth ? columnWidth - cell.size() : 1, ' ') << cell;
            busCsv << ',' << cell;
        }
        text << "\n";
        busCsv << "\n";
    }
    if (!notes.empty()) {
        text << "\nNotes\n";
        for (const std::string &n : notes)
            text << "  " << n << "\n";
    }
    try {
        folder.create();
        listing = folder.write("iec60909.lst", text.str());
        busbarCsv = folder.write("busbars.csv", busCsv.str());
        sourceCsv = folder.write("sources.csv", sourcesCsv.str());
    } catch (const std::exception &e) {
        refuse(kErrorFiles, e.what());
    }
}

bool IecRun::hasResults() const
{
    return d->solved && !d->failed;
}

const std::vector<BusbarOutcome> &IecRun::outcomes() const
{
    return d->outcomes;
}

const TTkBusbarResult *IecRun::nextBusbarResult()
{
    if (d->nextRecord >= d->records.size())
        return nullptr;
    return &d->records[d->nextRecord++];
}

const TTkSummaryResult *IecRun::summary() const
{
    return hasResults() ? &d->summaryRecord : nullptr;
}

const std::string &IecRun::listingPath() const { return d->listing; }
const std::string &IecRun::busbarCsvPath() const { return d->busbarCsv; }
const std::string &IecRun::sourceCsvPath() const { return d->sourceCsv; }

} // namespace tessik
