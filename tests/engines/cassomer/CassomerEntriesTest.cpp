// The harmonic impedance engine loaded as the study loads it, by file name from the program
// folder, and driven through its entries in the study's order: summary block, busbar records,
// files and the error codes of bad input.

#include "engines/cassomer/Cassomer.h"
#include "engines/cassomer/ImpedanceRun.h"
#include "engines/common/CalculationEntries.h"
#include "tests/support/EngineLibrary.h"
#include "tests/support/FaultCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

using namespace faultcases;

namespace {

#define CASSOMER_ENTRY(name) lib.bind<decltype(::name)>(#name)

// Busbar 7 (11 kV) behind a source of j0.1 pu, busbar 3 beyond it on a line of 0.02 + j0.05,
// busbar 5 not energised.
std::vector<uint8_t> threeBusbars()
{
    BlockBuilder b(100.0);
    const int bus7 = b.busbar(7, 11.0);
    const int bus3 = b.busbar(3, 11.0);
    const int bus5 = b.busbar(5, 11.0);
    b.contents().nodes[bus5].energised = 0;
    b.contents().busbars[0].name = "MAIN";
    b.contents().busbars[1].name = "FEEDER";
    b.source(1, bus7, {0, 0.1}, {0, 0.1}, {0, 0.1});
    b.line(1, bus7, bus3, {0.02, 0.05}, {0.06, 0.15});
    return b.bytes();
}

TImpedanceSetupRec singlePoint()
{
    TImpedanceSetupRec s;
    std::memset(&s, ' ', sizeof s);
    s.StudyKind = ImpedanceSinglePoint;
    s.InjectionBusbar = 7;
    s.TransferCount = 1;
    for (int t = 0; t < ImpedanceMaxTransfers; ++t)
        s.TransferBusbars[t] = t == 0 ? 3 : 0;
    s.Offset = 0.0f;
    s.HarmonicMin = 1.0f;
    s.HarmonicMax = 50.0f;
    s.HarmonicInterval = 0.1f;
    s.OutputUnits = ImpedancePerUnit;
    s.OutputOption = ImpedanceTransfers;
    s.CalculationMode = 0;
    return s;
}

class CassomerEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib.loaded()) << dlerror();
        char pattern[] = "/tmp/kavro-cassomer-entries-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("KAVRO_WORK_DIR", root_.c_str(), 1);
    }
    void TearDown() override
    {
        int32_t error = 0;
        if (cleanUp)
            cleanUp(&error);
        unsetenv("KAVRO_WORK_DIR");
        std::filesystem::remove_all(root_);
    }
    int32_t passBlock(std::vector<uint8_t> block)
    {
        int32_t mode = TdfBlockInMemory, size = static_cast<int32_t>(block.size()), error = 0;
        uint8_t *data = block.data();
        const char *file = "";
        passTdf(&mode, &data, &file, &size, &error);
        return error;
    }
    // The codes of the study's run: block, set-up, solve.
    std::vector<int32_t> runCodes(const std::vector<uint8_t> &block, const TImpedanceSetupRec &setup)
    {
        int32_t setupError = 0, solveError = 0;
        const int32_t blockError = passBlock(block);
        setupCalculation(&setup, &setupError);
        solveCalculation(&solveError);
        return {blockError, setupError, solveError};
    }
    TImpedanceSummaryBlock *summary(int32_t &error)
    {
        TImpedanceSummaryBlock *block = reinterpret_cast<TImpedanceSummaryBlock *>(1);
        error = 0;
        getSummary(&block, &error);
        return block;
    }

    EngineLibrary lib{"libcassomer.so"};
    decltype(::CalculationCleanUp) *cleanUp = CASSOMER_ENTRY(CalculationCleanUp);
    decltype(::PassTDFBlock) *passTdf = CASSOMER_ENTRY(PassTDFBlock);
    decltype(::SetupCalculation) *setupCalculation = CASSOMER_ENTRY(SetupCalculation);
    decltype(::SolveCalculation) *solveCalculation = CASSOMER_ENTRY(SolveCalculation);
    decltype(::GetSummaryResults) *getSummary = CASSOMER_ENTRY(GetSummaryResults);
    decltype(::GetFileNames) *getFileNames = CASSOMER_ENTRY(GetFileNames);
    decltype(::GetBusbarResult) *getBusbar = CASSOMER_ENTRY(GetBusbarResult);
    std::string root_;
};

TEST_F(CassomerEntries, EveryEntryIsBoundByItsName)
{
    for (const char *name : {"CalculationCleanUp", "PassTDFBlock", "SetupCalculation", "SolveCalculation",
                             "GetSummaryResults", "GetFileNames", "GetBusbarResult"})
        EXPECT_NE(lib.bind<void>(name), nullptr) << name;
    EXPECT_EQ(lib.bind<void>("_ZN8cassomer12ImpedanceRun5solveEv"), nullptr);
}

TEST_F(CassomerEntries, ASinglePointStudyGivesItsCurvesAndEveryBusbar)
{
    ASSERT_EQ(runCodes(threeBusbars(), singlePoint()), (std::vector<int32_t>{0, 0, 0}));
    int32_t error = 0;
    const TImpedanceSummaryBlock *s = summary(error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->PointCount, 491);
    EXPECT_EQ(s->TransferCount, 1);
    EXPECT_EQ(s->NotRead, 0);
    EXPECT_EQ(s->SummaryValue, 3); // busbar records
    EXPECT_FLOAT_EQ(s->LowestHarmonic, 1.0f);
    EXPECT_FLOAT_EQ(s->HighestHarmonic, 50.0f);
    EXPECT_EQ(std::string(s->Injection.BusbarName, 12), "MAIN        ");
    EXPECT_EQ(std::string(s->Transfers[0].BusbarName, 12), "FEEDER      ");
    // The source alone behind busbar 7: |Z| = 0.1 h; nothing flows into the open line, so the
    // transfer impedance to busbar 3 is the same.
    for (int i : {0, 40, 490}) {
        EXPECT_NEAR(s->Injection.Pairs[i].Magnitude, 0.1 * s->Harmonics[i], 1e-5);
        EXPECT_NEAR(s->Injection.Pairs[i].Angle, 90.0, 1e-3);
        EXPECT_NEAR(s->Transfers[0].Pairs[i].Magnitude, s->Injection.Pairs[i].Magnitude, 1e-6);
    }
    EXPECT_NEAR(s->LowestImpedance, 0.1, 1e-6);
    EXPECT_NEAR(s->HighestImpedance, 5.0, 1e-5);

    // Every busbar by ascending number; the de-energised one N zero pairs.
    std::vector<int32_t> order;
    for (;;) {
        TImpedanceBusbarResult *r = nullptr;
        getBusbar(&r, &error);
        ASSERT_EQ(error, 0);
        if (!r)
            break;
        order.push_back(r->Seqno);
        if (r->Seqno == 5)
            for (int i = 0; i < s->PointCount; ++i)
                EXPECT_EQ(r->Pairs[i].Magnitude, 0.0f);
        if (r->Seqno == 3)
            EXPECT_NEAR(r->Pairs[0].Magnitude, std::abs(std::complex<double>(0.02, 0.15)), 1e-6);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{3, 5, 7}));

    const char *listing = nullptr, *csv = nullptr;
    getFileNames(&listing, &csv, &error);
    ASSERT_EQ(error, 0);
    for (const char *path : {listing, csv}) {
        EXPECT_EQ(std::string(path).rfind(root_ + "/", 0), 0u) << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    }
}

TEST_F(CassomerEntries, ASurveyHasABlankInjectionCurveOfZeros)
{
    TImpedanceSetupRec setup = singlePoint();
    setup.StudyKind = ImpedanceSurvey;
    setup.OutputOption = ImpedanceDrivingPoints;
    ASSERT_EQ(runCodes(threeBusbars(), setup), (std::vector<int32_t>{0, 0, 0}));
    int32_t error = 0;
    const TImpedanceSummaryBlock *s = summary(error);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->TransferCount, 0);
    EXPECT_EQ(std::string(s->Injection.BusbarName, 12), std::string(12, ' '));
    ASSERT_NE(s->Injection.Pairs, nullptr);
    for (int i = 0; i < s->PointCount; ++i)
        EXPECT_EQ(s->Injection.Pairs[i].Magnitude, 0.0f);
    // Over every busbar the network reaches: busbar 7 at h 1, busbar 3 at h 50.
    EXPECT_NEAR(s->LowestImpedance, 0.1, 1e-6);
    EXPECT_NEAR(s->HighestImpedance, std::abs(std::complex<double>(0.02, 0.15 * 50)), 1e-4);
}

// Busbar 1 (33 kV) behind j0.2 pu; a transformer of j0.1 pu, its 33 kV side 30° ahead, to
// busbar 2 (11 kV). A current into busbar 2 flows through the transformer into the source:
// in the turned frame the transfer impedance is the source's j0.2 h; in the block's frame it
// turns by the shift between the busbars, +30° from busbar 2 to busbar 1 and -30° back. The
// driving points do not turn.
TEST_F(CassomerEntries, TransferImpedancesTurnThroughPhaseShifts)
{
    BlockBuilder b(100.0);
    const int hv = b.busbar(1, 33.0);
    const int lv = b.busbar(2, 11.0, 1.0, -30.0);
    b.source(1, hv, {0, 0.2}, {0, 0.2}, {0, 0.2});
    b.transformer(1, hv, lv, {0, 0.1}, {0, 0.1}, "D", "YN", 0, 30.0);
    struct Case {
        int32_t injection, transfer;
        double injectionZ, angle;
    } cases[] = {{2, 1, 0.3, 120.0}, {1, 2, 0.2, 60.0}};
    for (const Case &c : cases) {
        TImpedanceSetupRec setup = singlePoint();
        setup.InjectionBusbar = c.injection;
        setup.TransferBusbars[0] = c.transfer;
        setup.HarmonicMax = 5.0f;
        setup.HarmonicInterval = 1.0f;
        ASSERT_EQ(runCodes(b.bytes(), setup), (std::vector<int32_t>{0, 0, 0})) << c.injection;
        int32_t error = 0;
        const TImpedanceSummaryBlock *s = summary(error);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->PointCount, 5);
        for (int i = 0; i < s->PointCount; ++i) {
            const double h = i + 1.0;
            EXPECT_NEAR(s->Injection.Pairs[i].Magnitude, c.injectionZ * h, 1e-5) << c.injection;
            EXPECT_NEAR(s->Injection.Pairs[i].Angle, 90.0, 1e-3);
            EXPECT_NEAR(s->Transfers[0].Pairs[i].Magnitude, 0.2 * h, 1e-5) << c.injection;
            EXPECT_NEAR(s->Transfers[0].Pairs[i].Angle, c.angle, 1e-3) << c.injection;
        }
        cleanUp(&error);
    }
}

// A version 3 block: the current one without its version 4 and 5 fields.
std::vector<uint8_t> versionThree(std::vector<uint8_t> block)
{
    const vostrel::TdfContents c = vostrel::readTdfBlock(block.data(), block.size());
    block.resize(block.size() - 8 * c.branches.size() - 4 * c.loads.size() - 8 * 8 * c.sources.size() -
                 6 * 8 * c.loads.size());
    block[4] = 3;
    return block;
}

TEST_F(CassomerEntries, BadInputIsRefusedWithItsCodeAndLeavesNoResult)
{
    using namespace cassomer;
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &, TImpedanceSetupRec &)> change;
        std::vector<int32_t> codes; // block, set-up, solve
    };
    const Case cases[] = {
        {"an older block", [](auto &b, auto &) { b = versionThree(b); }, {kErrorOldBlock, 0, kErrorNotSetUp}},
        {"an unknown block version", [](auto &b, auto &) { b[4] = 9; }, {kErrorBadBlock, 0, kErrorNotSetUp}},
        {"a missing injection busbar", [](auto &, auto &s) { s.InjectionBusbar = 99; }, {0, kErrorNoBusbar, kErrorNoBusbar}},
        {"a missing transfer busbar", [](auto &, auto &s) { s.TransferBusbars[0] = 98; }, {0, kErrorNoBusbar, kErrorNoBusbar}},
        {"a de-energised injection busbar", [](auto &, auto &s) { s.InjectionBusbar = 5; }, {0, kErrorDeEnergised, kErrorDeEnergised}},
        {"minimum 0", [](auto &, auto &s) { s.HarmonicMin = 0.0f; }, {0, kErrorMinimum, kErrorNotSetUp}},
        {"maximum at the minimum", [](auto &, auto &s) { s.HarmonicMax = 1.0f; }, {0, kErrorMaximum, kErrorNotSetUp}},
        {"interval 0", [](auto &, auto &s) { s.HarmonicInterval = 0.0f; }, {0, kErrorInterval, kErrorNotSetUp}},
        {"4001 points", [](auto &, auto &s) { s.HarmonicMax = 401.0f; }, {0, kErrorTooManyPoints, kErrorNotSetUp}},
        {"units 3", [](auto &, auto &s) { s.OutputUnits = 3; }, {0, kErrorUnits, kErrorNotSetUp}},
        {"option 0", [](auto &, auto &s) { s.OutputOption = 0; }, {0, kErrorOption, kErrorNotSetUp}},
        {"7 transfer busbars", [](auto &, auto &s) { s.TransferCount = 7; }, {0, kErrorTransferCount, kErrorNotSetUp}},
        {"study kind 2", [](auto &, auto &s) { s.StudyKind = 2; }, {0, kErrorStudyKind, kErrorNotSetUp}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> block = threeBusbars();
        TImpedanceSetupRec setup = singlePoint();
        c.change(block, setup);
        EXPECT_EQ(runCodes(block, setup), c.codes) << c.what;
        int32_t error = 0;
        EXPECT_EQ(summary(error), nullptr) << c.what;
        EXPECT_NE(error, 0) << c.what;
        cleanUp(&error);
    }
    // 4000 points pass.
    TImpedanceSetupRec setup = singlePoint();
    setup.HarmonicMax = 400.9f;
    EXPECT_EQ(runCodes(threeBusbars(), setup), (std::vector<int32_t>{0, 0, 0}));
    int32_t error = 0;
    ASSERT_NE(summary(error), nullptr);
    EXPECT_EQ(summary(error)->PointCount, 4000);
}

} // namespace
