#pragma once
// One short-circuit calculation to IEC 60909-0: the records of a data state as the study passes
// them, the three sequence networks built from them with the impedance correction factors, and
// the currents at a busbar or at every busbar in turn from one factorisation of each network.
// Loads and line capacitances are left out; faults are bolted, fed by the equivalent voltage
// source c Un / √3 at the fault.

#include "engines/common/EngineError.h"
#include "engines/tessik/TessikRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessik {

using EngineError = EngineCodedError;

// The error codes of the entries (ResultColumns.md).
inline constexpr int32_t kErrorNullArgument = 1;
inline constexpr int32_t kErrorNotSetUp = 2;
inline constexpr int32_t kErrorBadSetup = 3;
inline constexpr int32_t kErrorNoResults = 4;
inline constexpr int32_t kErrorFiles = 5;
inline constexpr int32_t kErrorInternal = 6;
inline constexpr int32_t kErrorBadRecord = 7;
inline constexpr int32_t kErrorUnknownBusbar = 8;
inline constexpr int32_t kErrorMissingValue = 9;
inline constexpr int32_t kErrorEarlierFailure = 10;
inline constexpr int32_t kErrorSingular = 11;

// Values of the method that the element records do not carry. A study leaves the defaults;
// the benchmark's case reader fills them from its case.
struct IecSupplement {
    struct Unit {
        // A machine's step-up transformer has fixed taps alone (its windings carry a fixed tap
        // position, and a tap changer sits only on a network transformer's winding), so a unit
        // is taken without an on-load tap changer: KSO. True gives KS.
        bool onLoadTapChanger = false;
        double pG = 0.0;  // the generator's voltage range, a fraction
    };
    std::map<int32_t, double> busbarCmax;   // by busbar sequence number; else IEC 60909-0 Table 1
    std::map<int32_t, Unit> units;          // by synchronous machine sequence number
    std::map<int32_t, int> motorPolePairs;  // by induction machine sequence number; else 1
};

// What a busbar's fault gave, in kA, MVA and plain ratios; fed is false where no source
// reaches the busbar (every value 0).
struct BusbarOutcome {
    int32_t seqno = 0;
    std::string name;
    double kv = 0.0;
    bool fed = false;
    double ikss = 0.0, ip = 0.0, ib = 0.0, ik = 0.0, skss = 0.0, kappa = 0.0, rOverX = 0.0;
    double c = 0.0; // the voltage factor cmax of the busbar's voltage
};

class IecRun {
public:
    IecRun();
    ~IecRun();
    IecRun(const IecRun &) = delete;
    IecRun &operator=(const IecRun &) = delete;

    void setup(const TTkSetupData &setup);
    void addBusbar(const TTkBusbarData &r);
    void addLineOrCable(const TTkLineCableData &r);
    void addSeriesElement(const TTkSeriesElementData &r);
    void addTransformer(const TTkTxData &r);
    void addInductionMachine(const TTkIndMachineData &r);
    void addInfiniteGenerator(const TTkInfiniteGeneratorData &r);
    void addSyncMachine(const TTkSyncMachineData &r);
    void addShunt(const TTkShuntData &r);
    void addBusSection(const TTkBusSectionData &r);
    void supplement(const IecSupplement &values);

    // An entry failed: the run gives no results from here on.
    void markFailed(int32_t code);
    void solve();
    void note(const std::string &line);

    bool hasResults() const;
    const std::vector<BusbarOutcome> &outcomes() const;
    // The next busbar record, nil when all have been handed out.
    const TTkBusbarResult *nextBusbarResult();
    const TTkSummaryResult *summary() const;
    const std::string &listingPath() const;
    const std::string &busbarCsvPath() const;
    const std::string &sourceCsvPath() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace tessik
