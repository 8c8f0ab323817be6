// The engine's entry points. Each keeps every exception inside and reports it as an error
// code; the message goes into the run's listing. A failed entry leaves no results behind:
// the study ends the run at the first non-zero code.

#include "engines/cassomer/Cassomer.h"
#include "engines/cassomer/ImpedanceRun.h"
#include "engines/common/CalculationEntries.h"

#include <memory>
#include <string>

using namespace cassomer;

namespace {

// One run at a time: the program binds one impedance module. The study passes the block before
// the set-up, so whichever comes first starts the run.
std::unique_ptr<ImpedanceRun> gCassomerRun;

template <typename Work>
void guardedEntry(int32_t *error, Work work)
{
    GuardEntry(error, kErrorInternal, [](const char *message) {
        if (gCassomerRun)
            gCassomerRun->note(message);
    }, work);
}

ImpedanceRun &startedRun()
{
    if (!gCassomerRun)
        gCassomerRun = std::make_unique<ImpedanceRun>();
    return *gCassomerRun;
}

ImpedanceRun &currentRun()
{
    if (!gCassomerRun)
        throw EngineError(kErrorNotSetUp, "neither SetupCalculation nor PassTDFBlock was called");
    return *gCassomerRun;
}

} // namespace

void CalculationCleanUp(int32_t *error)
{
    guardedEntry(error, [] { gCassomerRun.reset(); });
}

void PassTDFBlock(int32_t *mode, uint8_t **block, const char **fileName, int32_t *size, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!mode || !block || !fileName || !size)
            throw EngineError(kErrorNullArgument, "PassTDFBlock: an argument is missing");
        ImpedanceRun &run = startedRun();
        // Only in memory: a block is never read from a file another user could have placed.
        if (*mode != TdfBlockInMemory)
            throw EngineError(kErrorBadMode, "PassTDFBlock: mode " + std::to_string(*mode) + " is not 1 (in memory)");
        if (!*block || *size <= 0)
            throw EngineError(kErrorBadBlock, "PassTDFBlock: the block is empty");
        run.passBlock(*block, static_cast<size_t>(*size));
    });
}

void SetupCalculation(const TImpedanceSetupRec *setup, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!setup)
            throw EngineError(kErrorNullArgument, "no set-up record");
        startedRun().setup(*setup);
    });
}

void SolveCalculation(int32_t *error)
{
    guardedEntry(error, [] { currentRun().solve(); });
}

void GetSummaryResults(TImpedanceSummaryBlock **block, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!block)
            throw EngineError(kErrorNullArgument, "no block pointer");
        *block = nullptr;
        *block = currentRun().summary();
    });
}

void GetFileNames(const char **listing, const char **csv, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!listing || !csv)
            throw EngineError(kErrorNullArgument, "GetFileNames: an argument is missing");
        ImpedanceRun &run = currentRun();
        if (!run.hasResults())
            throw EngineError(kErrorNoResults, "GetFileNames: there are no results");
        *listing = run.listingPath().c_str();
        *csv = run.csvPath().c_str();
    });
}

void GetBusbarResult(TImpedanceBusbarResult **record, int32_t *error)
{
    guardedEntry(error, [&] {
        if (!record)
            throw EngineError(kErrorNullArgument, "no record pointer");
        *record = nullptr;
        *record = currentRun().nextBusbarResult();
    });
}
