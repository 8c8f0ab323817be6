// The engine's entry points. Each keeps every exception inside and reports it as an error
// code; the message goes into the run's listing. After a failure the run stays where it
// stopped: the getters, the summary and the files still answer at the time reached, so that
// the study can keep them for diagnosis.

#include "engines/common/CalculationEntries.h"
#include "engines/orvane/Orvane.h"
#include "engines/orvane/TransientRun.h"
#include "engines/orvane/controllers/ShuntModelController.h"
#include "engines/orvane/controllers/SyncMachineControllers.h"
#include "engines/orvane/controllers/WindTurbineControllers.h"

#include <memory>

using namespace orvane;

namespace {

// One run at a time: the program binds one transient module. The load-flow block comes first
// and starts the run.
std::unique_ptr<TransientRun> gOrvaneRun;

// The machines' AVR and governor models and the controlled shunts' controllers run in the block
// models' interpreter.
const bool gControllersInstalled = (SetMachineControllerFactory(MakeSyncMachineControllers),
                                    SetShuntControllerFactory(MakeShuntModelController), true);
// And the wind turbine generators' turbine and converter models.
const bool gWtgControllersInstalled = (SetWtgControllerFactory(MakeWindTurbineController), true);

template <typename Work>
void guardedEntry(int32_t *error, Work work)
{
    GuardEntry(error, kErrorInternal, [](const char *message) {
        if (gOrvaneRun)
            gOrvaneRun->note(message);
    }, work);
    if (error && *error && gOrvaneRun)
        gOrvaneRun->failed(*error);
}

TransientRun &currentRun()
{
    if (!gOrvaneRun)
        throw EngineError(kErrorOutOfOrder, "PassTDFBlock was not called");
    return *gOrvaneRun;
}

template <typename T>
const T &required(const T *p)
{
    if (!p)
        throw EngineError(kErrorNullArgument, "an argument is nil");
    return *p;
}

template <typename T>
T &out(T *p)
{
    if (!p)
        throw EngineError(kErrorNullArgument, "an argument is nil");
    return *p;
}

} // namespace

void CalculationCleanUp(int32_t *error)
{
    guardedEntry(error, [] { gOrvaneRun.reset(); });
}

void PassTDFBlock(int32_t *mode, uint8_t **block, const char **, int32_t *size, int32_t *error)
{
    guardedEntry(error, [&] {
        if (required(mode) != TdfBlockInMemory || !block || !size || required(size) < 0)
            throw EngineError(kErrorBadBlock, "the load-flow block must be passed in memory");
        auto run = std::make_unique<TransientRun>();
        run->passBlock(*block, static_cast<size_t>(*size));
        gOrvaneRun = std::move(run);
    });
}

void SetupCalculation(const TTransientSetupRec *setup, int32_t *error)
{
    guardedEntry(error, [&] { currentRun().setup(required(setup)); });
}

void InitialiseVariables(int32_t *error)
{
    guardedEntry(error, [&] { currentRun().initialiseVariables(); });
}

void LoadCtrShuntData(const TTSCtrlShuntRec *record, int32_t *error)
{
    guardedEntry(error, [&] { currentRun().loadCtrlShunt(required(record)); });
}

void InitialiseShunts(int32_t *error)
{
    guardedEntry(error, [&] { currentRun().initialiseShunts(); });
}

void LoadIndMachineData(const TTSIndMachineRec *record, int32_t *error)
{
    guardedEntry(error, [&] { currentRun().loadIndMachine(required(record)); });
}

void LoadSyncMachineData(const TTSSyncMachineRec *record, int32_t *error)
{
    guardedEntry(error, [&] { currentRun().loadSyncMachine(required(record)); });
}

void LoadWtgData(const TTSWtgRec *record, int32_t *error)
{
    guardedEntry(error, [&] { currentRun().loadWtg(required(record)); });
}

void InitialiseMachines(int32_t *error)
{
    guardedEntry(error, [&] { currentRun().initialiseMachines(); });
}

void LoadCbData(const TTSSwitchRec *record, int32_t *error)
{
    guardedEntry(error, [&] { currentRun().loadSwitch(required(record)); });
}

void LoadPlotParameters(const TTSPlotListRec *record, int32_t *error)
{
    guardedEntry(error, [&] { currentRun().loadPlots(required(record)); });
}

void GetLegendInfo(TTSLegendRec **legend, int32_t *error)
{
    guardedEntry(error, [&] { out(legend) = currentRun().legend(); });
}

void GetStartingValues(TTSStepValuesRec **values, int32_t *error)
{
    guardedEntry(error, [&] { out(values) = currentRun().startingValues(); });
}

void PassTransientTDFBlock(int32_t *, uint8_t **, const char **, int32_t *, int32_t *error)
{
    guardedEntry(error, [] { throw EngineError(kErrorNotUsed, "PassTransientTDFBlock is not used: PassTDFBlock passes the block"); });
}

void InitialiseCalculation(int32_t *error)
{
    guardedEntry(error, [&] { currentRun().initialiseCalculation(); });
}

void LoadEvents(const TTSEventListRec *record, int32_t *error)
{
    guardedEntry(error, [&] { currentRun().loadEvents(required(record)); });
}

void GetPlotValues(int32_t *finished, TTSStepValuesRec **values, int32_t *error)
{
    guardedEntry(error, [&] {
        int32_t &done = out(finished);
        TTSStepValuesRec *&v = out(values);
        done = 0;
        v = currentRun().nextStep(done);
    });
}

void GetSummaryResults(TTSSummaryResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().summary(); });
}

void GetBusbarResult(TTSBusbarResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextBusbarResult(); });
}

void GetLineResult(TTSBranchResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextLineResult(); });
}

void GetCableResult(TTSBranchResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextCableResult(); });
}

void GetTxResult(TTSTxResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextTxResult(); });
}

void GetWtgResult(TTSWtgResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextWtgResult(); });
}

void GetShuntResult(TTSShuntResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextShuntResult(); });
}

void GetSeriesElementResult(TTSBranchResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextSeriesElementResult(); });
}

void GetIndMachineResult(TTSIndMachineResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextIndMachineResult(); });
}

void GetSyncMachineResult(TTSSyncMachineResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextSyncMachineResult(); });
}

void GetBusSectionResult(TTSBusSectionResultRec **record, int32_t *error)
{
    guardedEntry(error, [&] { out(record) = currentRun().nextBusSectionResult(); });
}

void GetFileNames(const char **listing, const char **csv, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!listing || !csv)
            throw EngineError(kErrorNullArgument, "an argument is nil");
        currentRun().files(listing, csv);
    });
}
