#pragma once
// Engine records of a network, as the program would pass them: built by hand or from a model
// (a MATPOWER case, a generated network), for the engine's tests and benchmark.

#include "engines/numerics/PowerModel.h"
#include "engines/vostrel/Vostrel.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vostrel::recordfixture {

struct TransformerRecords {
    TLfTxData tx{};
    std::array<TLfWindingData, 4> windings{};
    std::array<TLfNeutralEarthData, 4> neutral{};
    std::array<bool, 4> earthed{};
};

struct LoadFlowRecords {
    TLfSetupData setup{};
    std::vector<TLfBusbarData> busbars;
    std::vector<TLfLineCableData> lines;
    std::vector<TLfSeriesElementData> series;
    std::deque<TransformerRecords> transformers;
    std::vector<TLfTapData> taps;
    std::vector<TLfInfiniteGeneratorData> infeeds;
    std::vector<TLfSyncMachineData> machines;
    std::vector<TLfShuntData> shunts;
    std::vector<TLfBusSectionData> sections;

    void addBusbar(int32_t seqno, double kv);
    // A line in per unit on the study's base (impedance form 3, length 1, one circuit).
    void addLine(int32_t seqno, int32_t from, int32_t to, Complex z, double b, Complex z0);
    // A series element in per cent on the study's base (units code 4); a negative X is a capacitor.
    void addSeriesElement(int32_t seqno, int32_t from, int32_t to, double rPercent, double xPercent);
    // A two-winding transformer in per cent on its rating (conversion indicator 2), the
    // impedance split evenly between the windings; connections as the library codes them.
    TransformerRecords &addTransformer(int32_t seqno, int32_t from, int32_t to, double mva, double kvFrom,
                                       double kvTo, double rPercent, double xPercent, int32_t connectionFrom,
                                       int32_t connectionTo);
    // A grid infeed in its form's order: voltage (pu), three-phase level (MVA) and X/R,
    // single-phase level (MVA) and X/R.
    void addInfeed(int32_t seqno, int32_t busbar, double v, double mva3 = 0, double xr = 0, double mva1 = 0,
                   double xr1 = 0);
    void addGenerator(int32_t seqno, int32_t busbar, int32_t mode, double v, double p, double q);
    // A fixed load in MW and MVAr (shunt kind 1).
    void addLoad(int32_t seqno, int32_t busbar, double p, double q);
    // A fixed admittance in per unit on the study's base (shunt kind 9), B capacitive.
    void addAdmittance(int32_t seqno, int32_t busbar, double g, double b);
};

TLfSetupData defaultLoadFlowSetup();

// The model as records: busbars numbered by busNumbers (1, 2, ... when empty), branches as
// lines (per unit) or two-winding transformers (ratio in the first winding's voltage, the
// charging as admittances at their busbars), slack busbars as infeeds, PV busbars as mode-2 machines, other generation as mode-3
// machines, loads and shunts as shunts. The PV busbars' machines are rated far above their
// power, so that, as in the model, no reactive limit binds: a model's own limits (qMin,
// qMax) are not carried.
LoadFlowRecords modelRecords(const PowerModel &model, const std::vector<int> &busNumbers = {});

// Calls visit with the set-up record and then every element record in the program's order
// of kinds, a transformer's winding and neutral-earth references filled in; stops when
// visit returns false.
template <typename Visit>
void visitRecords(const LoadFlowRecords &records, Visit &&visit)
{
    if (!visit(records.setup))
        return;
    auto all = [&visit](const auto &list) {
        for (const auto &record : list)
            if (!visit(record))
                return false;
        return true;
    };
    if (!all(records.busbars) || !all(records.lines) || !all(records.series) || !all(records.taps))
        return;
    for (const TransformerRecords &t : records.transformers) {
        TLfTxData tx = t.tx;
        std::array<TLfWindingData, 4> windings = t.windings;
        for (int w = 0; w < tx.WindingCount && w < 4; ++w) {
            windings[w].NeutralEarth = t.earthed[w] ? const_cast<TLfNeutralEarthData *>(&t.neutral[w]) : nullptr;
            tx.Windings[w] = &windings[w];
        }
        if (!visit(static_cast<const TLfTxData &>(tx)))
            return;
    }
    if (!all(records.infeeds) || !all(records.machines) || !all(records.shunts))
        return;
    all(records.sections);
}

// Each record straight to a run of the engine's core (LoadFlowRun), as the entries pass them;
// for measuring the run's stages apart.
template <typename Run>
struct RunFeeder {
    Run &run;
    bool operator()(const TLfSetupData &r) { run.setup(r); return true; }
    bool operator()(const TLfBusbarData &r) { run.addBusbar(r); return true; }
    bool operator()(const TLfLineCableData &r) { run.addLineOrCable(r); return true; }
    bool operator()(const TLfSeriesElementData &r) { run.addSeriesElement(r); return true; }
    bool operator()(const TLfTapData &r) { run.addTap(r); return true; }
    bool operator()(const TLfTxData &r) { run.addTransformer(r); return true; }
    bool operator()(const TLfInfiniteGeneratorData &r) { run.addInfiniteGenerator(r); return true; }
    bool operator()(const TLfSyncMachineData &r) { run.addSyncMachine(r); return true; }
    bool operator()(const TLfShuntData &r) { run.addShunt(r); return true; }
    bool operator()(const TLfBusSectionData &r) { run.addBusSection(r); return true; }
};

// Passes every record to the engine's entries; returns the first non-zero error code and
// the entry that gave it (empty when none).
int32_t passRecords(const LoadFlowRecords &records, std::string &failedEntry);

} // namespace vostrel::recordfixture
