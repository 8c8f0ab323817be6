#pragma once
// One run of the transient stability engine: the load-flow block, the set-up, the machines,
// switches, plots and events, the integration step by step, and the results handed back at the
// time reached. The entries are thin wrappers over it; ResultColumns.md beside the header says
// what every value of the records means.

#include "engines/common/EngineError.h"
#include "engines/orvane/OrvaneRecords.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

// Error codes of the entries.
inline constexpr int32_t kErrorNullArgument = 1;
inline constexpr int32_t kErrorOutOfOrder = 2;    // an entry called before the one it needs
inline constexpr int32_t kErrorBadSetup = 3;      // an end time, step or tolerance out of range
inline constexpr int32_t kErrorBadBlock = 4;      // no load-flow block, or one that cannot be read
inline constexpr int32_t kErrorMachineData = 5;   // a machine whose data give no model
inline constexpr int32_t kErrorInternal = 6;
inline constexpr int32_t kErrorNoElement = 7;     // a record or event naming no element of the block
inline constexpr int32_t kErrorUnsupported = 8;   // an event or plot this engine does not model
inline constexpr int32_t kErrorFiles = 9;
inline constexpr int32_t kErrorSingular = 10;     // the network's matrix cannot be factorised
inline constexpr int32_t kErrorBadEvent = 11;     // an event time below 0
inline constexpr int32_t kErrorNotUsed = 12;      // PassTransientTDFBlock
inline constexpr int32_t kErrorFailedBefore = 13; // GetPlotValues after a failed step: the run stays where it stopped
inline constexpr int32_t kErrorEventFields = 14;  // an event's fields outside their ranges
// The step was halved kMaxStepReductions times in a row and still did not converge.
inline constexpr int32_t kErrorStepReductions = 4569;
inline constexpr int kMaxStepReductions = 12;

using EngineError = ::EngineCodedError;

// Where a run spent its time, in seconds, and how hard the Newton iterations worked.
struct RunTimings {
    double initialise = 0.0;    // network, machines and their initial states
    double factorisation = 0.0; // Jacobians and their factors
    double iterations = 0.0;    // residuals and solves
    double output = 0.0;        // plot values
    long steps = 0;
    long newtonIterations = 0;
    long factorisations = 0;
    long reductions = 0;
};

// The values the benchmark and the tests read at the time reached, beside the result records.
struct MachineState {
    int seqno = 0;
    double angleDeg = 0.0; // rotor angle in the frame at nominal frequency, unwrapped
    double speedPu = 0.0;
    double pMw = 0.0, qMvar = 0.0;
};

class TransientRun {
public:
    TransientRun();
    ~TransientRun();

    void passBlock(const uint8_t *block, size_t size);
    void setup(const TTransientSetupRec &setup);
    void initialiseVariables();
    void loadSyncMachine(const TTSSyncMachineRec &record);
    void loadIndMachine(const TTSIndMachineRec &record);
    void loadCtrlShunt(const TTSCtrlShuntRec &record);
    void loadWtg(const TTSWtgRec &record);
    void initialiseMachines();
    void initialiseShunts();
    void loadSwitch(const TTSSwitchRec &record);
    void loadPlots(const TTSPlotListRec &record);
    TTSLegendRec *legend();
    void initialiseCalculation();
    void loadEvents(const TTSEventListRec &record);
    TTSStepValuesRec *startingValues();
    // One accepted step, or the switching at an event's time (a step of length 0).
    TTSStepValuesRec *nextStep(int32_t &finished);

    TTSSummaryResultRec *summary();
    TTSBusbarResultRec *nextBusbarResult();
    TTSSyncMachineResultRec *nextSyncMachineResult();
    TTSIndMachineResultRec *nextIndMachineResult();
    TTSBranchResultRec *nextLineResult();
    TTSBranchResultRec *nextCableResult();
    TTSBranchResultRec *nextSeriesElementResult();
    TTSTxResultRec *nextTxResult();
    TTSShuntResultRec *nextShuntResult();
    TTSBusSectionResultRec *nextBusSectionResult();
    TTSWtgResultRec *nextWtgResult();
    void files(const char **listing, const char **csv);

    // The state at the time reached.
    double time() const;
    int machineCount() const;
    MachineState machineState(int index) const;
    // A busbar's voltage (pu) and angle (degrees; 0 at a bolted fault); false for an unknown one.
    bool busbarVoltage(int seqno, double &vm, double &vaDeg) const;

    // The plain way the benchmark measures against: a fresh factor at every Newton iteration.
    void setFreshFactorEveryIteration(bool fresh);

    void note(const std::string &line);
    // Remembers a failure: the getters still answer, and the summary marks it.
    void failed(int32_t code);
    const RunTimings &timings() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace orvane
