// The engine's entry points. Each keeps every exception inside and reports it as an error
// code; the message goes into the run's listing.

#include "engines/vostrel/RecordRun.h"
#include "engines/vostrel/Vostrel.h"

#include <memory>

using namespace vostrel;

namespace {

// One run at a time: the program binds one load-flow module.
std::unique_ptr<LoadFlowRun> gVostrelRun;
const char kVostrelNoFile[] = "";

template <typename Work>
void guardedEntry(int32_t *error, Work work)
{
    GuardEntry(error, kErrorInternal, [](const char *message) {
        if (gVostrelRun)
            gVostrelRun->note(message);
    }, work);
}

LoadFlowRun &currentRun()
{
    if (!gVostrelRun)
        throw EngineError(kErrorNotSetUp, "SetupCalculation was not called");
    return *gVostrelRun;
}

template <typename Record, typename Add>
void loadRecord(const Record *record, int32_t *error, Add add)
{
    guardedEntry(error, [&] {
        if (!record)
            throw EngineError(kErrorNullArgument, "no record");
        add(currentRun(), *record);
    });
}

template <typename Result, typename Next>
void nextResult(Result **record, int32_t *error, Next next)
{
    guardedEntry(error, [&] {
        if (!record)
            throw EngineError(kErrorNullArgument, "no record pointer");
        *record = nullptr;
        LoadFlowRun &run = currentRun();
        if (!run.hasResults())
            throw EngineError(kErrorNoResults, "there are no results");
        *record = next(run);
    });
}

} // namespace

void CalculationCleanUp(int32_t *error)
{
    guardedEntry(error, [] { gVostrelRun.reset(); });
}

void SetupCalculation(const TLfSetupData *setup, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!setup)
            throw EngineError(kErrorNullArgument, "no set-up record");
        gVostrelRun = std::make_unique<LoadFlowRun>();
        gVostrelRun->setup(*setup);
    });
}

void LoadBusbarData(const TLfBusbarData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addBusbar(x); }); }
void LoadLineData(const TLfLineCableData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addLineOrCable(x); }); }
void LoadCableData(const TLfLineCableData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addLineOrCable(x); }); }
void LoadSeriesElementData(const TLfSeriesElementData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addSeriesElement(x); }); }
void LoadTapData(const TLfTapData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addTap(x); }); }
void LoadTxData(const TLfTxData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addTransformer(x); }); }
void LoadIndMachineData(const TLfIndMachineData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addInductionMachine(x); }); }
void LoadInfiniteGeneratorData(const TLfInfiniteGeneratorData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addInfiniteGenerator(x); }); }
void LoadSyncMachineData(const TLfSyncMachineData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addSyncMachine(x); }); }
void LoadShuntData(const TLfShuntData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addShunt(x); }); }
void LoadWtgData(const TLfWtgData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addWindTurbine(x); }); }
void LoadBusSectionData(const TLfBusSectionData *r, int32_t *e) { loadRecord(r, e, [](LoadFlowRun &run, const auto &x) { run.addBusSection(x); }); }

void SolveCalculation(int32_t *status)
{
    if (!status)
        return;
    if (!gVostrelRun) {
        *status = kStatusNotSetUp;
        return;
    }
    try {
        *status = gVostrelRun->solve();
    } catch (const std::exception &e) {
        gVostrelRun->note(e.what());
        *status = kStatusInternal;
    } catch (...) {
        *status = kStatusInternal;
    }
}

void GetTDFBlock(int32_t *mode, const uint8_t **block, const char **fileName, int32_t *size, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!mode || !block || !fileName || !size)
            throw EngineError(kErrorNullArgument, "GetTDFBlock: an argument is missing");
        LoadFlowRun &run = currentRun();
        if (!run.hasResults())
            throw EngineError(kErrorNoResults, "GetTDFBlock: there are no results");
        // Always in memory: the block is never left in a shared folder for another to read.
        *mode = 1;
        *block = run.tdfBlock().data();
        *fileName = kVostrelNoFile;
        *size = static_cast<int32_t>(run.tdfBlock().size());
    });
}

void GetFileNames(const char **listing, const char **resultsExport, const char **dataExport, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!listing || !resultsExport || !dataExport)
            throw EngineError(kErrorNullArgument, "GetFileNames: an argument is missing");
        LoadFlowRun &run = currentRun();
        *listing = run.listingPath().c_str();
        *resultsExport = run.resultsExportPath().c_str();
        *dataExport = run.dataExportPath().c_str();
    });
}

void GetSummaryResults(TLfSummaryResult **record, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!record)
            throw EngineError(kErrorNullArgument, "no record pointer");
        const TLfSummaryResult *summary = currentRun().summary();
        if (!summary)
            throw EngineError(kErrorNoResults, "there is no summary");
        *record = const_cast<TLfSummaryResult *>(summary);
    });
}

void GetBusbarResult(TLfBusbarResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextBusbarResult(); }); }
void GetLineResult(TLfBranchResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextLineResult(); }); }
void GetCableResult(TLfBranchResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextCableResult(); }); }
void GetSeriesElementResult(TLfBranchResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextSeriesElementResult(); }); }
void GetTapResult(TLfTapResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextTapResult(); }); }
void GetTxResult(TLfTxResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextTxResult(); }); }
void GetIndMachineResult(TLfIndMachineResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextIndMachineResult(); }); }
void GetSyncMachineResult(TLfSyncMachineResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextSyncMachineResult(); }); }
void GetShuntResult(TLfShuntResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextShuntResult(); }); }
void GetWtgResult(TLfWtgResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextWtgResult(); }); }
void GetBusSectionResult(TLfBusSectionResult **r, int32_t *e) { nextResult(r, e, [](LoadFlowRun &run) { return run.nextBusSectionResult(); }); }
