// The engine's entry points. Each keeps every exception inside and reports it as an error
// code; the message goes into the run's listing. A failed entry leaves no results behind:
// the study ends the run at the first non-zero code.

#include "engines/common/CalculationEntries.h"
#include "engines/quindar/FaultRun.h"
#include "engines/quindar/Quindar.h"

#include <memory>

using namespace quindar;

namespace {

// One run at a time: the program binds one fault module. The study passes the block before
// the set-up, so whichever comes first starts the run.
std::unique_ptr<FaultRun> gQuindarRun;

template <typename Work>
void guardedEntry(int32_t *error, Work work)
{
    GuardEntry(error, kErrorInternal, [](const char *message) {
        if (gQuindarRun)
            gQuindarRun->note(message);
    }, work);
}

FaultRun &startedRun()
{
    if (!gQuindarRun)
        gQuindarRun = std::make_unique<FaultRun>();
    return *gQuindarRun;
}

FaultRun &currentRun()
{
    if (!gQuindarRun)
        throw EngineError(kErrorNotSetUp, "neither SetupCalculation nor PassTDFBlock was called");
    return *gQuindarRun;
}

template <typename Result, typename Next>
void nextResult(Result **record, int32_t *error, Next next)
{
    guardedEntry(error, [&] {
        if (!record)
            throw EngineError(kErrorNullArgument, "no record pointer");
        *record = nullptr;
        FaultRun &run = currentRun();
        if (!run.hasResults())
            throw EngineError(kErrorNoResults, "there are no results");
        *record = next(run);
    });
}

} // namespace

void CalculationCleanUp(int32_t *error)
{
    guardedEntry(error, [] { gQuindarRun.reset(); });
}

void SetupCalculation(const TQfSetupData *setup, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!setup)
            throw EngineError(kErrorNullArgument, "no set-up record");
        startedRun().setup(*setup);
    });
}

void PassTDFBlock(int32_t *mode, uint8_t **block, const char **fileName, int32_t *size, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!mode || !block || !fileName || !size)
            throw EngineError(kErrorNullArgument, "PassTDFBlock: an argument is missing");
        FaultRun &run = startedRun();
        // Only in memory: a block is never read from a file another user could have placed.
        if (*mode != TdfBlockInMemory)
            throw EngineError(kErrorBadMode, "PassTDFBlock: mode " + std::to_string(*mode) + " is not 1 (in memory)");
        if (!*block || *size <= 0)
            throw EngineError(kErrorBadBlock, "PassTDFBlock: the block is empty");
        run.passBlock(*block, static_cast<size_t>(*size));
    });
}

void ChangeImpedance(const int32_t *seqno, const float *resistance, const float *reactance, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!seqno || !resistance || !reactance)
            throw EngineError(kErrorNullArgument, "ChangeImpedance: an argument is missing");
        currentRun().changeImpedance(*seqno, *resistance, *reactance);
    });
}

void SolveCalculation(int32_t *error)
{
    guardedEntry(error, [] { currentRun().solve(); });
}

void GetFileNames(const char **listing, const char **csv, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!listing || !csv)
            throw EngineError(kErrorNullArgument, "GetFileNames: an argument is missing");
        FaultRun &run = currentRun();
        if (!run.hasResults())
            throw EngineError(kErrorNoResults, "GetFileNames: there are no results");
        *listing = run.listingPath().c_str();
        *csv = run.csvPath().c_str();
    });
}

void GetSummaryResults(TQfSummaryResult **record, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!record)
            throw EngineError(kErrorNullArgument, "no record pointer");
        *record = nullptr;
        const TQfSummaryResult *summary = currentRun().summary();
        if (!summary)
            throw EngineError(kErrorNoResults, "there is no summary");
        *record = const_cast<TQfSummaryResult *>(summary);
    });
}

void GetBusbarResult(TQfBusbarResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextBusbarResult(); }); }
void GetLineResult(TQfBranchResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextLineResult(); }); }
void GetCableResult(TQfBranchResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextCableResult(); }); }
void GetSeriesElementResult(TQfBranchResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextSeriesElementResult(); }); }
void GetTxResult(TQfTxResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextTxResult(); }); }
void GetIndMachineResult(TQfOnePortResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextIndMachineResult(); }); }
void GetSyncMachineResult(TQfOnePortResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextSyncMachineResult(); }); }
void GetShuntResult(TQfOnePortResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextShuntResult(); }); }
void GetBusSectionResult(TQfBranchResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextBusSectionResult(); }); }
void GetNeutralEarthResult(TQfNeutralEarthResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextNeutralEarthResult(); }); }
void GetWtgResult(TQfOnePortResult **r, int32_t *e) { nextResult(r, e, [](FaultRun &run) { return run.nextWtgResult(); }); }
