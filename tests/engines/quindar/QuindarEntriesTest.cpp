// The fault engine loaded as the study loads it, by file name from the program folder, and
// driven through its entries in the study's order: results, files, error codes, clean-up.

#include "engines/quindar/Quindar.h"
#include "tests/support/EngineLibrary.h"
#include "tests/support/FaultCases.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace faultcases;

namespace {

// The one token gives both the pointer type, taken from the declaration in Quindar.h, and the
// string looked up in the library, so the two cannot drift apart. It expands to a use of lib, so
// it works only where a member or variable of that name is in scope.
#define QUINDAR_ENTRY(name) lib.bind<decltype(::name)>(#name)

class QuindarEntries : public ::testing::Test {
protected:
    // A failed ASSERT returns from here at once; gtest then skips the test's body but still calls
    // TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(lib.loaded()) << dlerror();
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kavro-quindar-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        work_ = root_ + "/work";
        setenv("KAVRO_WORK_DIR", work_.c_str(), 1);
    }
    void TearDown() override
    {
        int32_t error = 0;
        // TearDown also runs when the library did not load, and then there may be no entry to
        // call. After a test that has cleaned up itself this is a second call, whose code is
        // ignored.
        if (cleanUp)
            cleanUp(&error);
        unsetenv("KAVRO_WORK_DIR");
        std::filesystem::remove_all(root_);
    }

    // The entry takes its arguments by address, so each needs a variable here. The block is a copy
    // because the entry wants a pointer to mutable bytes; that copy dies on return, so later
    // entries must not depend on this pointer.
    int32_t passBlock(std::vector<uint8_t> block, int32_t mode = 1)
    {
        int32_t size = static_cast<int32_t>(block.size()), error = 0;
        uint8_t *data = block.data();
        const char *file = "";
        passTdf(&mode, &data, &file, &size, &error);
        return error;
    }
    int32_t setupRun(const TQfSetupData &setup)
    {
        int32_t error = 0;
        setupCalculation(&setup, &error);
        return error;
    }
    int32_t solveRun()
    {
        int32_t error = 0;
        solveCalculation(&error);
        return error;
    }
    // The codes of the study's run up to the solve: block, set-up, solve.
    std::vector<int32_t> runCodes(const std::vector<uint8_t> &block, const TQfSetupData &setup)
    {
        // A braced list is evaluated from left to right, which fixes the order of the three calls.
        // A refusal does not stop the sequence: set-up and solve are still called, and their codes
        // show how the engine answers after it.
        return {passBlock(block), setupRun(setup), solveRun()};
    }
    // For the moments when no record is due: it expects nil and hands back the code, which tells
    // the end of the results (0) from a run without a solution (4) and from no run at all (2).
    int32_t busbarCode()
    {
        TQfBusbarResult *record = nullptr;
        int32_t error = 0;
        getBusbar(&record, &error);
        EXPECT_EQ(record, nullptr);
        return error;
    }

    // Members are initialised in the order of their declaration, so lib must stay above the
    // pointers that are bound through it.
    EngineLibrary lib{"libquindar.so"};
    decltype(::CalculationCleanUp) *cleanUp = QUINDAR_ENTRY(CalculationCleanUp);
    decltype(::SetupCalculation) *setupCalculation = QUINDAR_ENTRY(SetupCalculation);
    decltype(::PassTDFBlock) *passTdf = QUINDAR_ENTRY(PassTDFBlock);
    decltype(::ChangeImpedance) *changeImpedance = QUINDAR_ENTRY(ChangeImpedance);
    decltype(::SolveCalculation) *solveCalculation = QUINDAR_ENTRY(SolveCalculation);
    decltype(::GetFileNames) *getFileNames = QUINDAR_ENTRY(GetFileNames);
    decltype(::GetSummaryResults) *getSummary = QUINDAR_ENTRY(GetSummaryResults);
    decltype(::GetBusbarResult) *getBusbar = QUINDAR_ENTRY(GetBusbarResult);
    decltype(::GetTxResult) *getTx = QUINDAR_ENTRY(GetTxResult);
    decltype(::GetSyncMachineResult) *getSyncMachine = QUINDAR_ENTRY(GetSyncMachineResult);
    std::string root_, work_;
};

TEST_F(QuindarEntries, EveryEntryIsBoundByItsName)
{
    const char *names[] = {"CalculationCleanUp", "SetupCalculation", "PassTDFBlock", "ChangeImpedance",
                           "SolveCalculation", "GetFileNames", "GetSummaryResults", "GetBusbarResult",
                           "GetLineResult", "GetCableResult", "GetSeriesElementResult", "GetTxResult",
                           "GetIndMachineResult", "GetSyncMachineResult", "GetShuntResult", "GetBusSectionResult",
                           "GetNeutralEarthResult", "GetWtgResult"};
    for (const char *name : names)
        EXPECT_NE(lib.bind<void>(name), nullptr) << name;
    // Only the entries leave the library: its own classes stay inside.
    EXPECT_EQ(lib.bind<void>("_ZN7quindar8FaultRun5solveEv"), nullptr);
}

// The generator-terminal case of tests/data/fault, its machine rated 20 MVA.
std::vector<uint8_t> generatorBlock(int32_t status = 0)
{
    BlockBuilder b(20.0);
    const int bus = b.busbar(1, 13.8);
    b.source(1, bus, {0, 0.25}, {0, 0.35}, {0, 0.10}, {}, 8, 20.0);
    // The status must be set before bytes() builds the block. The default 0 is accepted as a
    // solved load flow; the refusal test passes another value and expects code 12.
    b.contents().status = status;
    return b.bytes();
}

TEST_F(QuindarEntries, StudysRunGivesResultsAndFilesInAPrivateFolderUntilCleanUp)
{
    // Three phases bolted at the terminals: 1/0.25 pu of 0.8367395 kA.
    ASSERT_EQ(runCodes(generatorBlock(), faultSetup(4, 1, 1)), std::vector<int32_t>({0, 0, 0}));
    TQfBusbarResult *bus = nullptr;
    int32_t error = 0;
    getBusbar(&bus, &error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->Seqno, 1);
    // The current base is 20 MVA / (sqrt(3) x 13.8 kV) = 0.8367395 kA, so 4 pu is 3.346958 kA.
    EXPECT_NEAR(bus->RealVal11, 4.0 * 0.8367395, 1e-5);
    EXPECT_EQ(busbarCode(), 0) << "no more busbars: nil and code 0";
    TQfOnePortResult *machine = nullptr;
    getSyncMachine(&machine, &error);
    ASSERT_NE(machine, nullptr);
    // The machine is the only source, so its phase current equals the whole fault current.
    EXPECT_NEAR(machine->Values.Value[0], 4.0 * 0.8367395, 1e-5);
    EXPECT_EQ(machine->IntVal1, 1);
    TQfTxResult *tx = nullptr;
    getTx(&tx, &error);
    EXPECT_EQ(tx, nullptr) << "a network without transformers has no transformer record";
    EXPECT_EQ(error, 0);
    TQfSummaryResult *summary = nullptr;
    getSummary(&summary, &error);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->RealVal[0], 4.0f);
    EXPECT_EQ(summary->RealVal[18], 1.0f);

    const char *listing = nullptr, *csv = nullptr;
    getFileNames(&listing, &csv, &error);
    ASSERT_EQ(error, 0);
    // The path object keeps its own copy of the name, so the folder can still be checked after the
    // clean-up without going back to the engine's string.
    const std::filesystem::path folder = std::filesystem::path(listing).parent_path();
    EXPECT_EQ(folder.parent_path(), std::filesystem::path(work_));
    EXPECT_EQ(std::filesystem::path(csv).parent_path(), folder);
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions: full access for the owner,
    // none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(listing));
    EXPECT_TRUE(std::filesystem::exists(csv));
    cleanUp(&error);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(busbarCode(), 2) << "after the clean-up there is no run";
}

TEST_F(QuindarEntries, ChangedMachineImpedanceFeedsTheFault)
{
    ASSERT_EQ(passBlock(generatorBlock()), 0);
    ASSERT_EQ(setupRun(faultSetup(4, 1, 1)), 0);
    // X'd = 0.5 on the machine's 20 MVA: a bolted three-phase fault draws 1/0.5 pu.
    const int32_t seqno = 1;
    const float r = 0.0f, x = 0.5f;
    int32_t error = 0;
    // The change comes after the block, which holds the machine, and before the solve that is to
    // use it. Doubling 0.25 pu to 0.5 pu halves the current, from 3.346958 to 1.673479 kA.
    changeImpedance(&seqno, &r, &x, &error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(solveRun(), 0);
    TQfSummaryResult *summary = nullptr;
    getSummary(&summary, &error);
    ASSERT_NE(summary, nullptr);
    EXPECT_NEAR(summary->RealVal[4], 2.0 * 0.8367395, 1e-5);
    const int32_t missing = 9;
    changeImpedance(&missing, &r, &x, &error);
    // Code 9 is the answer to an element that does not exist, as for busbar 99 in the refusal
    // test; that the missing number is also 9 is a coincidence.
    EXPECT_EQ(error, 9);
}

TEST_F(QuindarEntries, RefusedInputGivesItsCodeAndNoResult)
{
    std::vector<uint8_t> unknownVersion = generatorBlock();
    // Only the version byte differs from a block that is accepted, so the refusal can have no
    // other cause.
    unknownVersion[4] = vostrel::kTdfVersion + 1;
    struct Case {
        const char *what;
        std::vector<uint8_t> block;
        TQfSetupData setup;
        // A missing busbar or machine passes the set-up and is refused by the solve with 9. A
        // solve after a refused block or set-up gives 2.
        std::vector<int32_t> codes; // block, set-up, solve
    } cases[] = {
        {"block of an unknown version", unknownVersion, faultSetup(4, 1, 1), {8, 0, 2}},
        {"load flow not converged", generatorBlock(21001), faultSetup(4, 1, 1), {12, 0, 2}},
        {"busbar that does not exist", generatorBlock(), faultSetup(4, 1, 99), {0, 0, 9}},
        {"machine that does not exist", generatorBlock(), faultSetup(1, 8, 99), {0, 0, 9}},
        {"fault type 7", generatorBlock(), faultSetup(7, 1, 1), {0, 3, 2}},
        {"open conductor at a busbar", generatorBlock(), faultSetup(5, 1, 1), {0, 0, 3}},
        {"open conductor at every busbar", generatorBlock(), faultSetup(6, 0, 0), {0, 3, 2}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runCodes(c.block, c.setup), c.codes) << c.what;
        EXPECT_EQ(busbarCode(), 4) << c.what;
        int32_t error = 0;
        // Ends this case's run, so that the next one starts without its block or set-up.
        cleanUp(&error);
    }
    EXPECT_EQ(passBlock(generatorBlock(), 2), 7) << "a block in a file is never read";
}

TEST_F(QuindarEntries, FaultPositionOutsideTheLineIsRefused)
{
    BlockBuilder b(100.0);
    const int bus1 = b.busbar(1, 33.0), bus2 = b.busbar(2, 33.0);
    b.source(1, bus1, {0, 0.1}, {0, 0.1}, {0, 0.05});
    b.line(3, bus1, bus2, {0.05, 0.25}, {0.15, 0.75});
    struct Case {
        float position;
        int32_t code;
    } cases[] = {{-0.01f, 10}, {100.5f, 10}, {0.0f, 0}, {100.0f, 0}, {30.0f, 0}};
    for (const Case &c : cases) {
        // The last code is the solve's, where the position is judged.
        EXPECT_EQ(runCodes(b.bytes(), faultSetup(4, 2, 3, c.position)).back(), c.code) << c.position;
        TQfBusbarResult *record = nullptr;
        int32_t error = 0;
        getBusbar(&record, &error);
        EXPECT_EQ(error, c.code == 0 ? 0 : 4) << c.position;
        EXPECT_EQ(record != nullptr, c.code == 0) << c.position;
        cleanUp(&error);
    }
}

TEST_F(QuindarEntries, FaultAtAWindingFillsTheInternalRecord)
{
    // The Dyn transformer of transformer-earthing, faulted phase to earth at its 0.4 kV
    // winding's terminal: the current of a fault on busbar 2, 27.412155 kA.
    const Complex zs = std::polar(0.4, std::atan(10.0)), zt = std::polar(5.0, std::atan(5.0));
    BlockBuilder b(100.0);
    const int bus1 = b.busbar(1, 11.0), bus2 = b.busbar(2, 0.4);
    b.source(1, bus1, zs, zs, zs);
    b.transformer(5, bus1, bus2, zt, zt, "D", "YN", 7);
    ASSERT_EQ(runCodes(b.bytes(), faultSetup(1, 42, 5)), std::vector<int32_t>({0, 0, 0}));
    TQfTxResult *tx = nullptr;
    int32_t error = 0;
    getTx(&tx, &error);
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx->Seqno, 5);
    ASSERT_NE(tx->Windings[0], nullptr);
    ASSERT_NE(tx->Windings[1], nullptr);
    // A transformer of two windings leaves the other two pointers nil, so a reader has to test
    // each before using it.
    EXPECT_EQ(tx->Windings[2], nullptr);
    EXPECT_EQ(tx->Windings[3], nullptr);
    ASSERT_NE(tx->Internal, nullptr);
    EXPECT_NEAR(tx->Internal->Values.Value[0], 27.412155, 27.412155 * 0.005);
    // The 0.4 kV winding carries the whole earth current up from its busbar's side, the
    // 11 kV winding the positive and negative sequence only.
    EXPECT_NEAR(tx->Windings[1]->Values.Value[9], 27.412155, 27.412155 * 0.005);
    // The hand value is zero, so the tolerance is absolute; a share of zero would allow no
    // rounding at all.
    EXPECT_NEAR(tx->Windings[0]->Values.Value[9], 0.0, 1e-6);
    getTx(&tx, &error);
    EXPECT_EQ(tx, nullptr);
}

} // namespace
