#pragma once
// Engine records for the load-flow engine's tests: a network as the program would pass it,
// built by hand or from a MATPOWER case, and a run of it through the engine's entries.

#include "bench/vostrel/MatpowerCase.h"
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
    std::deque<TransformerRecords> transformers;
    std::vector<TLfTapData> taps;
    std::vector<TLfInfiniteGeneratorData> infeeds;
    std::vector<TLfSyncMachineData> machines;
    std::vector<TLfShuntData> shunts;
    std::vector<TLfBusSectionData> sections;

    void addBusbar(int32_t seqno, double kv);
    // A line in per unit on the study's base (impedance form 3, length 1, one circuit).
    void addLine(int32_t seqno, int32_t from, int32_t to, double r, double x, double b);
    // A two-winding transformer in per cent on its rating (conversion indicator 2); the
    // impedance split evenly between the windings. Connections as the library codes them.
    TransformerRecords &addTransformer(int32_t seqno, int32_t from, int32_t to, double mva, double kvFrom,
                                       double kvTo, double rPercent, double xPercent, int32_t connectionFrom,
                                       int32_t connectionTo);
    void addInfeed(int32_t seqno, int32_t busbar, double v, double mva3 = 0, double xr = 0, double mva1 = 0);
    void addGenerator(int32_t seqno, int32_t busbar, int32_t mode, double v, double p, double q);
    // A fixed load in MW and MVAr (shunt kind 1).
    void addLoad(int32_t seqno, int32_t busbar, double p, double q);
    // A fixed admittance in per unit on the study's base (shunt kind 9), B capacitive.
    void addAdmittance(int32_t seqno, int32_t busbar, double g, double b);
};

TLfSetupData defaultLoadFlowSetup();

// The case as records: busbars numbered as the case's buses, transformers as two-winding
// records on the study's base, generators as infeeds (slack) or machines, loads and bus
// shunts as shunts.
LoadFlowRecords matpowerRecords(const bench::MatpowerCase &mpc);

// Passes every record through the entries (after SetupCalculation) and solves; returns the
// status. Fails the current test when an entry reports an error.
int32_t solveThroughEntries(const LoadFlowRecords &records);

std::vector<TLfBusbarResult> fetchBusbarResults();

} // namespace vostrel::recordfixture
