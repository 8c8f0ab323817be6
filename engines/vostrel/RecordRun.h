#pragma once
// One load-flow run of the engine: the records passed in, the model built from them, the
// solve, and the result records, summary, result block and files handed back. The entries
// are thin wrappers over it; the record meanings it applies are written down in
// ResultColumns.md beside the shared header.

#include "engines/common/EngineError.h"
#include "engines/vostrel/FaultLevels.h"
#include "engines/vostrel/PowerFlow.h"
#include "engines/numerics/TdfBlock.h"
#include "engines/vostrel/Vostrel.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vostrel {

// Solve statuses. 0: every energised island converged. 21001 to 21044: stopped or failed
// with results for diagnosis. 22001 and above: failed without results.
inline constexpr int32_t kStatusSolved = 0;
inline constexpr int32_t kStatusIterationLimit = 21001;
inline constexpr int32_t kStatusSingular = 21002;
// Converged, but an energised busbar lies outside the voltages a network can run at: a
// collapsed or runaway state that meets the tolerance is no solution.
inline constexpr int32_t kStatusSuspect = 21003;
inline constexpr int32_t kStatusNoSource = 22001;
inline constexpr int32_t kStatusNoBusbars = 22002;
inline constexpr int32_t kStatusBadData = 22003;
inline constexpr int32_t kStatusDiverged = 22004;
inline constexpr int32_t kStatusNotSetUp = 22005;
inline constexpr int32_t kStatusInternal = 22006;

// Error codes of the entries.
inline constexpr int32_t kErrorNullArgument = 1;
inline constexpr int32_t kErrorNotSetUp = 2;
inline constexpr int32_t kErrorBadRecord = 3;
inline constexpr int32_t kErrorNoResults = 4;
inline constexpr int32_t kErrorFiles = 5;
inline constexpr int32_t kErrorInternal = 6;
inline constexpr int32_t kErrorBadMode = 7;

// A value the data cannot give, in a result slot.
inline constexpr float kNoValue = -53174468.0f;

using EngineError = ::EngineCodedError;

// Where a run's solve spent its time, in seconds.
struct RunTimings {
    double model = 0.0;   // records to the model
    double solve = 0.0;   // the load flow (its stages in solver)
    double faults = 0.0;  // fault levels at every busbar
    double results = 0.0; // result records and summary
    double tdf = 0.0;     // the result block
    double files = 0.0;   // listing and exports
    SolveTimings solver;
};

class LoadFlowRun {
public:
    LoadFlowRun();
    ~LoadFlowRun();

    void setup(const TLfSetupData &setup);
    void addBusbar(const TLfBusbarData &r);
    void addLineOrCable(const TLfLineCableData &r);
    void addSeriesElement(const TLfSeriesElementData &r);
    void addTap(const TLfTapData &r);
    void addTransformer(const TLfTxData &r);
    void addInductionMachine(const TLfIndMachineData &r);
    void addInfiniteGenerator(const TLfInfiniteGeneratorData &r);
    void addSyncMachine(const TLfSyncMachineData &r);
    void addShunt(const TLfShuntData &r);
    void addWindTurbine(const TLfWtgData &r);
    void addBusSection(const TLfBusSectionData &r);

    // Builds the model, solves and prepares every result; returns the solve status. Results
    // exist for statuses 0 and 21001 to 21044.
    int32_t solve();
    bool hasResults() const;

    const TLfSummaryResult *summary() const;
    TLfBusbarResult *nextBusbarResult();
    TLfBranchResult *nextLineResult();
    TLfBranchResult *nextCableResult();
    TLfBranchResult *nextSeriesElementResult();
    TLfTapResult *nextTapResult();
    TLfTxResult *nextTxResult();
    TLfIndMachineResult *nextIndMachineResult();
    TLfSyncMachineResult *nextSyncMachineResult();
    TLfShuntResult *nextShuntResult();
    TLfWtgResult *nextWtgResult();
    TLfBusSectionResult *nextBusSectionResult();

    const std::vector<uint8_t> &tdfBlock() const;
    // The listing and the two exports, written into the run's private folder.
    const std::string &listingPath() const;
    const std::string &resultsExportPath() const;
    const std::string &dataExportPath() const;

    // A line for the listing: an element or value the engine refused or doubted.
    void note(const std::string &line);

    // The model after a solve, and the time its stages took.
    const PowerModel &model() const;
    const RunTimings &timings() const;

private:
    int32_t solveWithResults();

    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace vostrel
