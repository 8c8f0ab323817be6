#pragma once
// One run of the fault engine: the set-up, the load-flow block, the machines' impedance
// changes, the solve and the result records, summary, listing and CSV handed back. The
// entries are thin wrappers over it; ResultColumns.md beside the header says what every
// value of the records means.

#include "engines/common/EngineError.h"
#include "engines/quindar/QuindarRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quindar {

// Error codes of the entries.
inline constexpr int32_t kErrorNullArgument = 1;
inline constexpr int32_t kErrorNotSetUp = 2;
inline constexpr int32_t kErrorBadSetup = 3;
inline constexpr int32_t kErrorNoResults = 4;
inline constexpr int32_t kErrorFiles = 5;
inline constexpr int32_t kErrorInternal = 6;
inline constexpr int32_t kErrorBadMode = 7;
inline constexpr int32_t kErrorBadBlock = 8;
inline constexpr int32_t kErrorNoElement = 9;
inline constexpr int32_t kErrorBadPosition = 10;
inline constexpr int32_t kErrorNoFaultCurrent = 11;
inline constexpr int32_t kErrorNotConverged = 12;

// A value the network cannot give, in a result slot.
inline constexpr float kNoValue = -53174468.0f;

using EngineError = ::EngineCodedError;

// Where a solve spent its time, in seconds.
struct FaultTimings {
    double network = 0.0;       // sequence networks from the block
    double factorisation = 0.0; // the three sequence matrices
    double faults = 0.0;        // the fault or the survey
    double results = 0.0;       // result records and summary
    double files = 0.0;         // listing and CSV
};

class FaultRun {
public:
    FaultRun();
    ~FaultRun();

    void setup(const TQfSetupData &setup);
    void passBlock(const uint8_t *block, size_t size);
    void changeImpedance(int32_t seqno, float resistance, float reactance);
    void solve();
    bool hasResults() const;

    const TQfSummaryResult *summary() const;
    TQfBusbarResult *nextBusbarResult();
    TQfBranchResult *nextLineResult();
    TQfBranchResult *nextCableResult();
    TQfBranchResult *nextSeriesElementResult();
    TQfBranchResult *nextBusSectionResult();
    TQfTxResult *nextTxResult();
    TQfOnePortResult *nextIndMachineResult();
    TQfOnePortResult *nextSyncMachineResult();
    TQfOnePortResult *nextShuntResult();
    TQfOnePortResult *nextWtgResult();
    TQfNeutralEarthResult *nextNeutralEarthResult();

    // The listing and CSV, in the run's private folder.
    const std::string &listingPath() const;
    const std::string &csvPath() const;

    void note(const std::string &line);
    const FaultTimings &timings() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace quindar
