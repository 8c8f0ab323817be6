#pragma once
// One run of the harmonic impedance engine: the load-flow block, the set-up, the scan over the
// harmonic points and the summary block, busbar curves, listing and CSV handed back. The entries
// are thin wrappers over it; ResultColumns.md beside Cassomer.h says what every value means.

#include "engines/cassomer/Cassomer.h"
#include "engines/common/EngineError.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cassomer {

// Error codes of the entries.
inline constexpr int32_t kErrorNullArgument = 1;
inline constexpr int32_t kErrorNotSetUp = 2;
inline constexpr int32_t kErrorNoResults = 3;
inline constexpr int32_t kErrorFiles = 4;
inline constexpr int32_t kErrorInternal = 5;
inline constexpr int32_t kErrorBadMode = 6;
inline constexpr int32_t kErrorBadBlock = 7;
inline constexpr int32_t kErrorOldBlock = 8;
inline constexpr int32_t kErrorMinimum = 10;
inline constexpr int32_t kErrorMaximum = 11;
inline constexpr int32_t kErrorInterval = 12;
inline constexpr int32_t kErrorTooManyPoints = 13;
inline constexpr int32_t kErrorUnits = 14;
inline constexpr int32_t kErrorOption = 15;
inline constexpr int32_t kErrorTransferCount = 16;
inline constexpr int32_t kErrorNoBusbar = 17;
inline constexpr int32_t kErrorDeEnergised = 18;
inline constexpr int32_t kErrorSingular = 19;
inline constexpr int32_t kErrorStudyKind = 20;
inline constexpr int32_t kErrorOffset = 21;

using EngineError = ::EngineCodedError;

// Where a solve spent its time, in seconds.
struct ScanTimings {
    double network = 0.0;       // the network and its pattern, ordered once
    double factorisation = 0.0; // every point's numeric factorisation
    double impedances = 0.0;    // driving points and the injection column
    double results = 0.0;       // curves, summary
    double files = 0.0;         // listing and CSV
};

class ImpedanceRun {
public:
    ImpedanceRun();
    ~ImpedanceRun();

    void passBlock(const uint8_t *block, size_t size);
    void setup(const TImpedanceSetupRec &setup);
    void solve();
    bool hasResults() const;

    TImpedanceSummaryBlock *summary();
    TImpedanceBusbarResult *nextBusbarResult();
    const std::string &listingPath() const;
    const std::string &csvPath() const;

    void note(const std::string &line);
    const ScanTimings &timings() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace cassomer
