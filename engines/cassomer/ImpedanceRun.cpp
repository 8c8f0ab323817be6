#include "engines/cassomer/ImpedanceRun.h"

#include "engines/common/RecordText.h"
#include "engines/harmonic/HarmonicNetwork.h"
#include "engines/numerics/RunFolder.h"
#include "engines/numerics/TdfBlock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

namespace cassomer {

namespace {

using harmonic::Complex;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TImpedancePair pairOf(Complex z, double scale)
{
    return {static_cast<float>(std::abs(z) * scale), static_cast<float>(std::arg(z) * 180.0 / std::numbers::pi)};
}

void fillName(char (&field)[ImpedanceNameWidth], const std::string &name)
{
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
}

std::string number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

} // namespace

struct ImpedanceRun::Parts {
    std::optional<vostrel::TdfContents> block;
    std::optional<TImpedanceSetupRec> setup;
    int points = 0;
    bool survey = true;
    std::vector<std::string> notes;

    // Results.
    bool solved = false;
    std::vector<float> harmonics;
    std::vector<TImpedancePair> busbarPairs; // N pairs per reached busbar node
    std::vector<TImpedancePair> zeroPairs;   // a busbar the network does not reach
    std::vector<TImpedanceBusbarResult> busbarRecords;
    size_t nextBusbar = 0;
    std::vector<TImpedancePair> injectionPairs, transferPairs;
    std::vector<TImpedanceCurve> transferCurves;
    TImpedanceSummaryBlock summary{};
    ScanTimings timings;

    vostrel::RunFolder folder{"impedance"};
    std::string listingPath, csvPath;

    void checkSetup(const TImpedanceSetupRec &s);
    void checkBusbars() const;
    const vostrel::TdfBusbar *busbar(int32_t seqno) const;
    std::string busbarName(int32_t seqno) const;
    void clearResults();
    void run();
    void writeFiles(const std::vector<const vostrel::TdfBusbar *> &ordered, const std::vector<int> &slotOf);
};

const vostrel::TdfBusbar *ImpedanceRun::Parts::busbar(int32_t seqno) const
{
    for (const vostrel::TdfBusbar &b : block->busbars)
        if (b.seqno == seqno)
            return &b;
    return nullptr;
}

std::string ImpedanceRun::Parts::busbarName(int32_t seqno) const
{
    const vostrel::TdfBusbar *b = busbar(seqno);
    return b && !b->name.empty() ? b->name : "busbar " + std::to_string(seqno);
}

void ImpedanceRun::Parts::checkSetup(const TImpedanceSetupRec &s)
{
    if (s.StudyKind != ImpedanceSinglePoint && s.StudyKind != ImpedanceSurvey)
        throw EngineError(kErrorStudyKind, "study kind " + std::to_string(s.StudyKind) + " is not 0 or 1");
    const double minimum = s.HarmonicMin, maximum = s.HarmonicMax, interval = s.HarmonicInterval;
    if (!(minimum > 0.0) || !std::isfinite(minimum))
        throw EngineError(kErrorMinimum, "the minimum harmonic number " + number(minimum) + " is not above 0");
    if (!(maximum > minimum) || !std::isfinite(maximum))
        throw EngineError(kErrorMaximum, "the maximum harmonic number " + number(maximum) + " is not above the minimum");
    if (!(interval > 0.0) || !std::isfinite(interval))
        throw EngineError(kErrorInterval, "the harmonic interval " + number(interval) + " is not above 0");
    const long long n = harmonic::harmonicPointCount(minimum, maximum, interval);
    if (n < 1 || n > ImpedanceMaxPoints)
        throw EngineError(kErrorTooManyPoints, "the range gives " + std::to_string(n) + " points, more than "
                                                   + std::to_string(ImpedanceMaxPoints));
    if (!std::isfinite(s.Offset) || s.Offset <= -100.0f)
        throw EngineError(kErrorOffset, "the harmonic offset " + number(s.Offset) + " % is not above -100 %");
    if (s.OutputUnits != ImpedancePerUnit && s.OutputUnits != ImpedanceOhms)
        throw EngineError(kErrorUnits, "output units " + std::to_string(s.OutputUnits) + " are not 1 or 2");
    if (s.OutputOption != ImpedanceDrivingPoints && s.OutputOption != ImpedanceTransfers)
        throw EngineError(kErrorOption, "output option " + std::to_string(s.OutputOption) + " is not 1 or 2");
    if (s.TransferCount < 0 || s.TransferCount > ImpedanceMaxTransfers)
        throw EngineError(kErrorTransferCount, std::to_string(s.TransferCount) + " transfer busbars: at most "
                                                   + std::to_string(ImpedanceMaxTransfers));
    points = static_cast<int>(n);
    survey = s.StudyKind == ImpedanceSurvey || s.InjectionBusbar == 0;
}

// The busbars the set-up names must stand in the block; the injection busbar must be energised.
void ImpedanceRun::Parts::checkBusbars() const
{
    if (!block || !setup || survey)
        return;
    const TImpedanceSetupRec &s = *setup;
    const vostrel::TdfBusbar *injection = busbar(s.InjectionBusbar);
    if (!injection)
        throw EngineError(kErrorNoBusbar, "the injection busbar " + std::to_string(s.InjectionBusbar)
                                              + " is not in the load-flow block");
    if (block->nodes[injection->node].energised == 0)
        throw EngineError(kErrorDeEnergised, "the injection busbar " + busbarName(s.InjectionBusbar)
                                                 + " is not energised");
    for (int t = 0; t < s.TransferCount; ++t)
        if (!busbar(s.TransferBusbars[t]))
            throw EngineError(kErrorNoBusbar, "the transfer busbar " + std::to_string(s.TransferBusbars[t])
                                                  + " is not in the load-flow block");
}

void ImpedanceRun::Parts::clearResults()
{
    solved = false;
    folder.remove();
    listingPath.clear();
    csvPath.clear();
    harmonics.clear();
    busbarPairs.clear();
    zeroPairs.clear();
    busbarRecords.clear();
    nextBusbar = 0;
    injectionPairs.clear();
    transferPairs.clear();
    transferCurves.clear();
    summary = {};
    timings = {};
}

void ImpedanceRun::Parts::run()
{
    clearResults();
    notes.clear(); // the listing names what this solve found
    const TImpedanceSetupRec &s = *setup;
    const vostrel::TdfContents &c = *block;
    const int n = points;
    const double factor = 1.0 + static_cast<double>(s.Offset) / 100.0;
    const bool ohms = s.OutputUnits == ImpedanceOhms;
    const double base = c.baseMva > 0.0 ? c.baseMva : 100.0;

    auto start = std::chrono::steady_clock::now();
    harmonic::HarmonicNetwork net(c);
    for (const std::string &line : net.notes)
        notes.push_back(line);
    timings.network = secondsSince(start);

    // Every busbar by ascending number; one curve per node the network reaches.
    std::vector<const vostrel::TdfBusbar *> ordered;
    for (const vostrel::TdfBusbar &b : c.busbars)
        ordered.push_back(&b);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const vostrel::TdfBusbar *a, const vostrel::TdfBusbar *b) { return a->seqno < b->seqno; });
    std::vector<int> slotOf(c.nodes.size(), -1), slotNodes;
    for (const vostrel::TdfBusbar *b : ordered)
        if (net.reaches(b->node) && slotOf[b->node] < 0) {
            slotOf[b->node] = static_cast<int>(slotNodes.size());
            slotNodes.push_back(b->node);
        }
    busbarPairs.resize(slotNodes.size() * static_cast<size_t>(n));
    zeroPairs.assign(n, TImpedancePair{0.0f, 0.0f});

    // The summary curves: the injection busbar's driving point, and per transfer busbar its
    // driving point (option 1) or the transfer impedance from the injection busbar (option 2).
    const int transfers = survey ? 0 : s.TransferCount;
    const int injectionNode = survey ? -1 : busbar(s.InjectionBusbar)->node;
    std::vector<int> transferNodes(transfers);
    std::vector<double> transferScale(transfers, 1.0);
    for (int t = 0; t < transfers; ++t) {
        transferNodes[t] = busbar(s.TransferBusbars[t])->node;
        const double kvK = c.nodes[transferNodes[t]].kv;
        const double kvJ = s.OutputOption == ImpedanceTransfers ? c.nodes[injectionNode].kv : kvK;
        transferScale[t] = ohms ? kvJ * kvK / base : 1.0;
    }
    const double injectionScale =
        ohms && injectionNode >= 0 ? c.nodes[injectionNode].kv * c.nodes[injectionNode].kv / base : 1.0;
    injectionPairs.assign(n, TImpedancePair{0.0f, 0.0f});
    transferPairs.assign(static_cast<size_t>(transfers) * n, TImpedancePair{0.0f, 0.0f});
    harmonics.resize(n);

    int pivotedPoints = 0;
    for (int i = 0; i < n; ++i) {
        const double h = static_cast<double>(s.HarmonicMin) + i * static_cast<double>(s.HarmonicInterval);
        harmonics[i] = static_cast<float>(h);
        auto at = std::chrono::steady_clock::now();
        const bool factorised = net.factorise(h * factor);
        timings.factorisation += secondsSince(at);
        if (!factorised)
            throw EngineError(kErrorSingular, "the network is singular at harmonic " + number(h));
        pivotedPoints += net.pivoted() ? 1 : 0;
        at = std::chrono::steady_clock::now();
        const std::vector<Complex> z = net.drivingPoints();
        std::vector<Complex> column;
        if (injectionNode >= 0 && s.OutputOption == ImpedanceTransfers && transfers > 0)
            column = net.transferFrom(injectionNode);
        timings.impedances += secondsSince(at);
        at = std::chrono::steady_clock::now();
        for (size_t k = 0; k < slotNodes.size(); ++k) {
            const Complex zk = z[slotNodes[k]];
            if (!std::isfinite(zk.real()) || !std::isfinite(zk.imag()))
                throw EngineError(kErrorSingular, "the network is singular at harmonic " + number(h));
            busbarPairs[k * n + i] = pairOf(zk, 1.0);
        }
        if (injectionNode >= 0)
            injectionPairs[i] = pairOf(z[injectionNode], injectionScale);
        for (int t = 0; t < transfers; ++t) {
            const Complex zt = s.OutputOption == ImpedanceTransfers ? column[transferNodes[t]] : z[transferNodes[t]];
            transferPairs[static_cast<size_t>(t) * n + i] = pairOf(zt, transferScale[t]);
        }
        timings.results += secondsSince(at);
    }
    if (pivotedPoints > 0)
        notes.push_back(std::to_string(pivotedPoints) + " point(s) factorised with row pivoting: a pivot vanished");

    start = std::chrono::steady_clock::now();
    busbarRecords.reserve(ordered.size());
    for (const vostrel::TdfBusbar *b : ordered) {
        const int slot = slotOf[b->node];
        busbarRecords.push_back({b->seqno, slot >= 0 ? &busbarPairs[static_cast<size_t>(slot) * n] : zeroPairs.data()});
    }
    transferCurves.resize(transfers);
    for (int t = 0; t < transfers; ++t) {
        fillName(transferCurves[t].BusbarName, busbar(s.TransferBusbars[t])->name);
        transferCurves[t].Pairs = &transferPairs[static_cast<size_t>(t) * n];
    }
    // Lowest and highest impedance: over the summary curves, or in a survey over every busbar
    // the network reaches, in the output units.
    float lowest = 0.0f, highest = 0.0f;
    bool any = false;
    auto widen = [&](const TImpedancePair *pairs, double scale) {
        for (int i = 0; i < n; ++i) {
            const float m = static_cast<float>(pairs[i].Magnitude * scale);
            lowest = any ? std::min(lowest, m) : m;
            highest = any ? std::max(highest, m) : m;
            any = true;
        }
    };
    if (survey) {
        for (size_t k = 0; k < slotNodes.size(); ++k) {
            const double kv = c.nodes[slotNodes[k]].kv;
            widen(&busbarPairs[k * n], ohms ? kv * kv / base : 1.0);
        }
    } else {
        widen(injectionPairs.data(), 1.0);
        for (int t = 0; t < transfers; ++t)
            widen(transferCurves[t].Pairs, 1.0);
    }
    summary.PointCount = n;
    summary.NotRead = 0;
    summary.TransferCount = transfers;
    summary.LowestHarmonic = *std::min_element(harmonics.begin(), harmonics.end());
    summary.HighestHarmonic = *std::max_element(harmonics.begin(), harmonics.end());
    summary.LowestImpedance = lowest;
    summary.HighestImpedance = highest;
    summary.SummaryValue = static_cast<int32_t>(busbarRecords.size());
    fillName(summary.Injection.BusbarName, survey ? std::string() : busbar(s.InjectionBusbar)->name);
    summary.Injection.Pairs = injectionPairs.data();
    summary.Harmonics = harmonics.data();
    summary.Transfers = transferCurves.empty() ? nullptr : transferCurves.data();
    timings.results += secondsSince(start);

    start = std::chrono::steady_clock::now();
    writeFiles(ordered, slotOf);
    timings.files = secondsSince(start);
    solved = true;
}

void ImpedanceRun::Parts::writeFiles(const std::vector<const vostrel::TdfBusbar *> &ordered,
                                     const std::vector<int> &slotOf)
{
    const TImpedanceSetupRec &s = *setup;
    const vostrel::TdfContents &c = *block;
    const int n = points;
    const bool ohms = s.OutputUnits == ImpedanceOhms;
    const char *unit = ohms ? "ohm" : "pu";
    std::string listing = "Harmonic impedance\n";
    listing += "Network: " + RecordText(s.NetworkName, sizeof s.NetworkName) + "\n";
    listing += "Data state: " + RecordText(s.DataStateName, sizeof s.DataStateName) + "\n";
    listing += "Study: " + RecordText(s.StudyTitle, sizeof s.StudyTitle) + "\n";
    listing += "Base " + FixedNumber(c.baseMva, 1) + " MVA, fundamental " + FixedNumber(c.frequency, 1) + " Hz\n";
    listing += "Harmonics " + number(s.HarmonicMin) + " to " + number(s.HarmonicMax) + " in steps of "
               + number(s.HarmonicInterval) + ": " + std::to_string(n) + " points; offset " + number(s.Offset)
               + " % (the network is seen at h x " + number(1.0 + s.Offset / 100.0) + " times the fundamental)\n";
    if (survey) {
        listing += "Impedance survey of every busbar\n";
    } else {
        listing += "Injection busbar: " + busbarName(s.InjectionBusbar) + "\n";
        for (int t = 0; t < summary.TransferCount; ++t)
            listing += std::string(s.OutputOption == ImpedanceTransfers ? "Transfer impedance to: " : "Driving point of: ")
                       + busbarName(s.TransferBusbars[t]) + "\n";
    }
    listing += std::string("Summary curves in ") + (ohms ? "ohms" : "per unit")
               + "; busbar curves in per unit of the base power and each busbar's nominal voltage\n";
    listing += "Lowest impedance " + number(summary.LowestImpedance) + " " + unit + ", highest "
               + number(summary.HighestImpedance) + " " + unit + "\n";
    auto peak = [&](const std::string &name, const TImpedancePair *pairs) {
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (pairs[i].Magnitude > pairs[best].Magnitude)
                best = i;
        listing += "  " + name + ": largest " + number(pairs[best].Magnitude) + " " + unit + " at harmonic "
                   + number(harmonics[best]) + "\n";
    };
    if (!survey) {
        peak(busbarName(s.InjectionBusbar), summary.Injection.Pairs);
        for (int t = 0; t < summary.TransferCount; ++t)
            peak(busbarName(s.TransferBusbars[t]), summary.Transfers[t].Pairs);
    }
    for (const vostrel::TdfBusbar *b : ordered)
        if (slotOf[b->node] < 0) {
            listing += "Busbar " + busbarName(b->seqno) + " is not connected: its curve is zero\n";
        }
    for (const std::string &line : notes)
        listing += line + "\n";

    // The CSV. A single point study: one row per point, the harmonic number then magnitude and
    // angle of each summary curve, columns named by busbar number. A survey: one row per
    // busbar, its largest and smallest magnitude and where they stand. In the output units.
    std::string csv;
    char cell[96];
    if (survey) {
        csv = "busbar,kv,z_max,h_at_max,z_min,h_at_min\n";
        csv.reserve(csv.size() + busbarRecords.size() * 64);
        for (size_t r = 0; r < busbarRecords.size(); ++r) {
            const double kv = c.nodes[ordered[r]->node].kv;
            const double scale = ohms ? kv * kv / c.baseMva : 1.0;
            const TImpedancePair *pairs = busbarRecords[r].Pairs;
            int high = 0, low = 0;
            for (int i = 1; i < n; ++i) {
                if (pairs[i].Magnitude > pairs[high].Magnitude)
                    high = i;
                if (pairs[i].Magnitude < pairs[low].Magnitude)
                    low = i;
            }
            std::snprintf(cell, sizeof cell, "%d,%.6g,%.6g,%.6g,%.6g,%.6g\n", busbarRecords[r].Seqno, kv,
                          pairs[high].Magnitude * scale, harmonics[high], pairs[low].Magnitude * scale, harmonics[low]);
            csv += cell;
        }
    } else {
        const TImpedancePair *columns[1 + ImpedanceMaxTransfers];
        size_t count = 0;
        csv = "harmonic";
        columns[count++] = summary.Injection.Pairs;
        csv += ",z_" + std::to_string(s.InjectionBusbar) + ",angle_" + std::to_string(s.InjectionBusbar);
        for (int t = 0; t < summary.TransferCount; ++t) {
            columns[count++] = summary.Transfers[t].Pairs;
            const std::string id = s.OutputOption == ImpedanceTransfers
                                       ? std::to_string(s.InjectionBusbar) + "_" + std::to_string(s.TransferBusbars[t])
                                       : std::to_string(s.TransferBusbars[t]);
            csv += ",z_" + id + ",angle_" + id;
        }
        csv += "\n";
        for (int i = 0; i < n; ++i) {
            csv += number(harmonics[i]);
            for (size_t k = 0; k < count; ++k) {
                std::snprintf(cell, sizeof cell, ",%.6g,%.3f", columns[k][i].Magnitude, columns[k][i].Angle);
                csv += cell;
            }
            csv += "\n";
        }
    }
    try {
        listingPath = folder.write("impedance.lst", listing);
        csvPath = folder.write("impedance.csv", csv);
    } catch (const std::exception &e) {
        throw EngineError(kErrorFiles, e.what());
    }
}

ImpedanceRun::ImpedanceRun() : d(std::make_unique<Parts>()) {}

ImpedanceRun::~ImpedanceRun() = default;

void ImpedanceRun::passBlock(const uint8_t *bytes, size_t size)
{
    d->clearResults();
    d->block.reset();
    vostrel::TdfContents contents;
    try {
        contents = vostrel::readTdfBlock(bytes, size);
    } catch (const vostrel::TdfError &e) {
        throw EngineError(kErrorBadBlock, e.what());
    }
    if (contents.version < 4) {
        std::string lacks = contents.version < 3 ? "the busbars' names, " : "";
        throw EngineError(kErrorOldBlock, "the load-flow block is of version " + std::to_string(contents.version)
                                              + ": it lacks " + lacks
                                              + "the shunts' types and the series elements' capacitive parts;"
                                                " solve the load flow again");
    }
    d->block = std::move(contents);
    d->checkBusbars();
}

void ImpedanceRun::setup(const TImpedanceSetupRec &setup)
{
    d->clearResults();
    d->setup.reset();
    d->checkSetup(setup);
    d->setup = setup;
    d->checkBusbars();
}

void ImpedanceRun::solve()
{
    if (!d->block || !d->setup)
        throw EngineError(kErrorNotSetUp, d->block ? "SetupCalculation was not called" : "PassTDFBlock was not called");
    d->checkBusbars();
    d->run();
}

bool ImpedanceRun::hasResults() const
{
    return d->solved;
}

TImpedanceSummaryBlock *ImpedanceRun::summary()
{
    if (!d->solved)
        throw EngineError(kErrorNoResults, "there are no results");
    return &d->summary;
}

TImpedanceBusbarResult *ImpedanceRun::nextBusbarResult()
{
    if (!d->solved)
        throw EngineError(kErrorNoResults, "there are no results");
    return d->nextBusbar < d->busbarRecords.size() ? &d->busbarRecords[d->nextBusbar++] : nullptr;
}

const std::string &ImpedanceRun::listingPath() const
{
    return d->listingPath;
}

const std::string &ImpedanceRun::csvPath() const
{
    return d->csvPath;
}

void ImpedanceRun::note(const std::string &line)
{
    d->notes.push_back(line);
}

const ScanTimings &ImpedanceRun::timings() const
{
    return d->timings;
}

} // namespace cassomer
