// The engine's entries through the library loaded as the study loads it, on the machine on an
// infinite busbar of tests/data/transient: binding, the refusals and their codes, the step that
// never converges, the steps that land on event times, events passed again after a pause, the
// plots' legend and the detailed machine's steady state.

#include "bench/orvane/OrvaneCase.h"
#include "bench/vostrel/BenchMachine.h"
#include "engines/numerics/TdfBlock.h"
#include "engines/orvane/TransientRun.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>

using namespace orvane::bench;
using Complex = std::complex<double>;

namespace {

std::string smibCase(const std::string &machine, const std::string &events)
{
    return R"({"frequency_hz": 50, "end_s": 2.0, "step_s": 0.002, "max_step_s": 0.01, "output_step_s": 0.1,
               "machines": [)" +
           machine + R"(, {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}], "events": [)" + events + "]}";
}

const std::string kClassical = R"({"id": "G", "gen": 1, "model": "classical", "h_s": 5, "xdp_pu": 0.3})";
const std::string kDetailed = R"({"id": "G", "gen": 1, "model": "detailed", "h_s": 4, "ra_pu": 0.003, "xl_pu": 0.15,
    "xp_pu": 0.2, "xd_pu": 1.8, "xdp_pu": 0.3, "xdpp_pu": 0.25, "xq_pu": 1.7, "xqp_pu": 0.55, "xqpp_pu": 0.25,
    "td0p_s": 8, "td0pp_s": 0.03, "tq0p_s": 0.4, "tq0pp_s": 0.05, "ifd10_pu": 1.1, "ifd12_pu": 1.5})";

TTSEventRec busEvent(int32_t bus, float t, int32_t kind)
{
    TTSEventRec e{};
    const int32_t typeCode = 1, threePhase = 4;
    std::memcpy(e.Stored, &bus, 4);
    std::memcpy(e.Stored + 4, &typeCode, 4);
    std::memcpy(e.Stored + 8, &t, 4);
    std::memcpy(e.Stored + 12, &kind, 4);
    std::memcpy(e.Stored + 16, &threePhase, 4);
    return e;
}

// An event of synchronous machine seqno at 1 s.
TTSEventRec machineEvent(int32_t seqno, int32_t kind)
{
    TTSEventRec e = busEvent(seqno, 1.0f, kind);
    const int32_t typeCode = 8;
    std::memcpy(e.Stored + 4, &typeCode, 4);
    return e;
}

TTSPlotRec plot(int32_t typeCode, int32_t seqno, int32_t quantity)
{
    TTSPlotRec p{};
    p.TypeCode = typeCode, p.SeqNo = seqno, p.QuantityCode = quantity;
    p.RangeMax = 1.0f;
    return p;
}

class OrvaneEntries_ : public ::testing::Test {
protected:
    ~OrvaneEntries_() override
    {
        int32_t error = 0;
        e.CalculationCleanUp(&error);
    }
    CaseRecords records(const std::string &machine = kClassical, const std::string &events = "")
    {
        return caseRecords(mpc, parseDynCase(smibCase(machine, events)));
    }
    // One step; its code.
    int32_t step(TTSStepValuesRec *&values, int32_t &finished)
    {
        int32_t error = 0;
        e.GetPlotValues(&finished, &values, &error);
        return error;
    }
    double busbarVoltage(int32_t seqno)
    {
        int32_t error = 0;
        double vm = -1.0;
        TTSBusbarResultRec *r = nullptr;
        for (e.GetBusbarResult(&r, &error); r; e.GetBusbarResult(&r, &error))
            if (r->SeqNo == seqno)
                vm = r->RealVal1;
        EXPECT_EQ(error, 0);
        return vm;
    }
    double machineAngle()
    {
        int32_t error = 0;
        TTSSyncMachineResultRec *r = nullptr;
        e.GetSyncMachineResult(&r, &error);
        EXPECT_NE(r, nullptr);
        const double angle = r ? r->RealVal6 : 0.0;
        while (r)
            e.GetSyncMachineResult(&r, &error);
        return angle;
    }

    vostrel::bench::BenchWorkFolder work{"orvane-entries"};
    vostrel::bench::MatpowerCase mpc =
        vostrel::bench::readMatpowerCase(std::string(sourcepaths::TransientData()) + "/smib.m");
    OrvaneEntries e;
};

TEST_F(OrvaneEntries_, EveryEntryIsBoundAndNothingElseLeavesTheLibrary)
{
    // The fixture binds all thirty by name; the run's own classes stay inside.
    EngineLibrary lib{"liborvane.so"};
    ASSERT_TRUE(lib.loaded());
    EXPECT_EQ(lib.bind<void>("_ZN6orvane12TransientRun8nextStepERi"), nullptr);
    int32_t error = 0;
    e.PassTransientTDFBlock(nullptr, nullptr, nullptr, nullptr, &error);
    EXPECT_EQ(error, orvane::kErrorNotUsed);
}

TEST_F(OrvaneEntries_, RefusalsLeaveTheirDocumentedCodes)
{
    struct Case {
        const char *what;
        void (*spoil)(CaseRecords &);
        int32_t code;
    };
    const Case cases[] = {
        {"end time 0", [](CaseRecords &r) { r.setup.EndTime = 0.0f; }, orvane::kErrorBadSetup},
        {"negative step", [](CaseRecords &r) { r.setup.InitialStep = -0.01f; }, orvane::kErrorBadSetup},
        {"event on no busbar", [](CaseRecords &r) { r.events = {busEvent(99, 1.0f, 0)}; }, orvane::kErrorNoElement},
        {"event before the start", [](CaseRecords &r) { r.events = {busEvent(1, -0.5f, 0)}; }, orvane::kErrorBadEvent},
        {"fault type 5",
         [](CaseRecords &r) {
             r.events = {busEvent(1, 1.0f, 0)};
             const int32_t openConductor = 5;
             std::memcpy(r.events[0].Stored + 16, &openConductor, 4);
         },
         orvane::kErrorUnsupported},
        {"AVR voltage set point", [](CaseRecords &r) { r.events = {machineEvent(1, 7)}; }, orvane::kErrorUnsupported},
        {"start of a classical synchronous machine", [](CaseRecords &r) { r.events = {machineEvent(1, 2)}; }, orvane::kErrorUnsupported},
        {"synchronising no machine", [](CaseRecords &r) { r.events = {machineEvent(7, 3)}; }, orvane::kErrorNoElement},
        {"bus section not in the network",
         [](CaseRecords &r) {
             r.events = {busEvent(5, 1.0f, 1)};
             const int32_t busSection = 10;
             std::memcpy(r.events[0].Stored + 4, &busSection, 4);
         },
         orvane::kErrorNoElement},
        {"plot of a branch not in the network", [](CaseRecords &r) { r.plots = {plot(2, 99, 0)}; }, orvane::kErrorNoElement},
        {"plot past a branch's list", [](CaseRecords &r) { r.plots = {plot(2, 1, 12)}; }, orvane::kErrorUnsupported},
        {"plot past the symmetrical fault's list", [](CaseRecords &r) { r.plots = {plot(101, 0, 7)}; },
         orvane::kErrorUnsupported},
        {"eleven plots", [](CaseRecords &r) { r.plots.assign(11, plot(1, 1, 0)); }, orvane::kErrorBadSetup},
    };
    for (const Case &c : cases) {
        CaseRecords r = records();
        c.spoil(r);
        int32_t error = 0;
        EXPECT_THROW(e.loadCase(r, error), std::runtime_error) << c.what;
        EXPECT_EQ(error, c.code) << c.what;
    }
    int32_t error = 0;
    e.CalculationCleanUp(&error);
    e.InitialiseMachines(&error);
    EXPECT_EQ(error, orvane::kErrorOutOfOrder);
}

TEST_F(OrvaneEntries_, StepThatNeverConvergesStopsWithItsCodeAndKeepsTheStateReached)
{
    CaseRecords r = records(kClassical, "");
    // No Newton step ever gets below this.
    r.setup.ConvergenceTolerance = 1e-30f;
    int32_t error = 0;
    e.loadCase(r, error);
    TTSStepValuesRec *values = nullptr;
    int32_t finished = 0;
    EXPECT_EQ(step(values, finished), orvane::kErrorStepReductions);
    TTSSummaryResultRec *summary = nullptr;
    e.GetSummaryResults(&summary, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(summary->RealVal20, 0.0f);
    EXPECT_EQ(summary->IntVal2, orvane::kErrorStepReductions);
    EXPECT_NEAR(busbarVoltage(1), 1.0, 1e-9);
    const char *listing = nullptr, *csv = nullptr;
    e.GetFileNames(&listing, &csv, &error);
    ASSERT_EQ(error, 0);
    std::stringstream text;
    text << std::ifstream(listing).rdbuf();
    EXPECT_NE(text.str().find("stopped by error 4569"), std::string::npos) << text.str();
    struct stat folder {};
    ASSERT_EQ(stat(std::filesystem::path(listing).parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(step(values, finished), orvane::kErrorFailedBefore);
}

TEST_F(OrvaneEntries_, StepsLandOnEventTimesAndEventsPassedAfterAPauseReplaceThoseToCome)
{
    CaseRecords r = records(kClassical, R"({"t_s": 1.0, "do": "fault", "bus": 1, "type": 4, "r_ohm": 0, "x_ohm": 0},
                                           {"t_s": 1.2, "do": "clear", "bus": 1})");
    int32_t error = 0;
    e.loadCase(r, error);
    TTSStepValuesRec *values = nullptr;
    int32_t finished = 0;
    while (step(values, finished) == 0 && values->Time < 0.5f) {
    }
    ASSERT_GE(values->Time, 0.5f);
    // Paused: the clearance moves to 1.05 s.
    const TTSEventRec later[2] = {busEvent(1, 1.0f, 0), busEvent(1, 1.05f, 1)};
    const TTSEventListRec list{2, const_cast<TTSEventRec *>(later)};
    e.LoadEvents(&list, &error);
    ASSERT_EQ(error, 0);
    std::vector<std::pair<float, int32_t>> switched;
    float before = -1.0f;
    bool landed = false;
    double faulted = -1.0;
    while (!finished) {
        ASSERT_EQ(step(values, finished), 0);
        if (values->EventMarker > 0) {
            switched.emplace_back(float(values->Time), int32_t(values->EventMarker));
            EXPECT_EQ(values->StepLength, 0.0f);
            EXPECT_EQ(values->Time, before);
        }
        landed = landed || values->Time == 1.0f;
        if (values->Time > 1.0f && values->Time < 1.05f)
            faulted = std::max(faulted, busbarVoltage(1));
        before = values->Time;
    }
    EXPECT_TRUE(landed);
    EXPECT_GE(faulted, 0.0);
    EXPECT_LT(faulted, 1e-4);
    ASSERT_EQ(switched.size(), 2u);
    EXPECT_EQ(switched[0].first, 1.0f);
    EXPECT_EQ(switched[1].first, 1.05f);
    EXPECT_NEAR(busbarVoltage(1), 1.0, 0.2);
    EXPECT_EQ(values->Time, 2.0f);
}

// A busbar 3 joined to the infinite busbar 2 by a closed bus section, which the load flow left
// as one node, with a 0.5 pu admittance of its own: 50 MW at 1 pu. The section opened at 0.5 s
// leaves busbar 3 dead and its load drawing nothing, the infinite busbar and the machine
// untouched; closed again at 1.0 s, the load draws its 50 MW again.
TEST_F(OrvaneEntries_, BusSectionsOpenAndCloseBetweenTheirBusbars)
{
    CaseRecords r = records(kClassical, "");
    vostrel::TdfContents c = vostrel::readTdfBlock(r.block.data(), r.block.size());
    const int32_t node2 = c.busbars[1].node;
    c.busbars.push_back({3, node2, "3"});
    vostrel::TdfLoad load;
    load.typeCode = 9, load.seqno = 77, load.node = node2, load.inService = 1, load.busbar = 3;
    load.g = 0.5, load.p = 50.0;
    c.loads.push_back(load);
    c.busSections.push_back({5, 2, 3, 1});
    r.block = vostrel::writeTdfBlock(c);
    auto sectionEvent = [](float t, int32_t kind) {
        TTSEventRec e = busEvent(5, t, kind);
        const int32_t typeCode = 10;
        std::memcpy(e.Stored + 4, &typeCode, 4);
        return e;
    };
    r.events = {sectionEvent(0.5f, 1), sectionEvent(1.0f, 0)};
    int32_t error = 0;
    e.loadCase(r, error);
    const double angle0 = machineAngle();
    struct State {
        double p, v3, v2;
        int32_t connection;
    };
    auto state = [&]() {
        State st{-1.0, -1.0, -1.0, -1};
        TTSShuntResultRec *shunt = nullptr;
        for (e.GetShuntResult(&shunt, &error); shunt; e.GetShuntResult(&shunt, &error))
            if (shunt->SeqNo == 77)
                st.p = shunt->RealVal1;
        TTSBusSectionResultRec *section = nullptr;
        for (e.GetBusSectionResult(&section, &error); section; e.GetBusSectionResult(&section, &error))
            st.connection = section->Connection;
        st.v3 = busbarVoltage(3), st.v2 = busbarVoltage(2);
        return st;
    };
    std::map<float, State> last; // the state at each time, after any switching
    TTSStepValuesRec *values = nullptr;
    int32_t finished = 0;
    last[0.0f] = state();
    while (!finished) {
        ASSERT_EQ(step(values, finished), 0);
        last[values->Time] = state();
    }
    ASSERT_GT(last.size(), 100u);
    for (const auto &[t, st] : last) {
        const bool open = t >= 0.5f && t < 1.0f;
        EXPECT_NEAR(st.p, open ? 0.0 : 50.0, 1e-3) << t;
        EXPECT_NEAR(st.v3, open ? 0.0 : 1.0, 1e-5) << t;
        EXPECT_NEAR(st.v2, 1.0, 1e-5) << t;
        EXPECT_EQ(st.connection, open ? 0 : 1) << t;
    }
    EXPECT_NEAR(machineAngle(), angle0, 1e-3); // the infinite busbar stiff to a millionth
}

// The line of the machine on the infinite busbar replaced by a transformer of two windings of
// j0.1 each to its star point: the same j0.2 between the busbars. By hand, at the load flow's
// state (busbar 1 at 1 pu and angle asin(0.9 x 0.2), busbar 2 at 1 pu and 0): winding 1 takes
// the machine's 90 MW from busbar 1 and winding 2 gives it to busbar 2, each carrying
// |(V1 - V2) / j0.2| on 230 kV; the transformer has no third or fourth winding.
TEST_F(OrvaneEntries_, TransformerWindingsCarryTheirBusbarsFlows)
{
    CaseRecords r = records(kClassical, "");
    vostrel::TdfContents c = vostrel::readTdfBlock(r.block.data(), r.block.size());
    ASSERT_EQ(c.branches.size(), 1u);
    const Complex v1 = std::polar(c.nodes[0].vm, c.nodes[0].va), v2 = std::polar(c.nodes[1].vm, c.nodes[1].va);
    const Complex star = 0.5 * (v1 + v2);
    c.nodes.push_back({0, 0.0, 1, 0, std::abs(star), std::arg(star)});
    vostrel::TdfBranch w1 = c.branches[0], w2 = c.branches[0];
    w1.typeCode = 41, w1.seqno = 3, w1.fromNode = 0, w1.toNode = 2, w1.x1 = 0.1, w1.busbarFrom = 1, w1.busbarTo = 0;
    w2.typeCode = 42, w2.seqno = 3, w2.fromNode = 1, w2.toNode = 2, w2.x1 = 0.1, w2.busbarFrom = 2, w2.busbarTo = 0;
    c.branches = {w1, w2};
    r.block = vostrel::writeTdfBlock(c);
    int32_t error = 0;
    e.loadCase(r, error);
    TTSStepValuesRec *values = nullptr;
    int32_t finished = 0;
    for (int k = 0; k < 5; ++k)
        ASSERT_EQ(step(values, finished), 0);
    const double theta = std::asin(0.9 * 0.2), ka = std::abs((std::polar(1.0, theta) - 1.0) / 0.2) * 100.0 / (std::sqrt(3.0) * 230.0);
    TTSTxResultRec *tx = nullptr;
    e.GetTxResult(&tx, &error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx->SeqNo, 3);
    ASSERT_NE(tx->Windings[0], nullptr);
    ASSERT_NE(tx->Windings[1], nullptr);
    EXPECT_EQ(tx->Windings[2], nullptr);
    EXPECT_EQ(tx->Windings[3], nullptr);
    EXPECT_NEAR(tx->Windings[0]->RealVal1, 90.0, 1e-3);
    EXPECT_NEAR(tx->Windings[1]->RealVal1, -90.0, 1e-3);
    EXPECT_NEAR(tx->Windings[0]->RealVal4, ka, 1e-5);
    EXPECT_NEAR(tx->Windings[1]->RealVal4, ka, 1e-5);
    EXPECT_NEAR(tx->Windings[0]->RealVal6, 1.0, 1e-6);
    EXPECT_NEAR(tx->Windings[0]->RealVal8, theta * 180.0 / std::numbers::pi, 1e-4);
    EXPECT_EQ(tx->Windings[0]->Connection, 1);
    e.GetTxResult(&tx, &error);
    EXPECT_EQ(tx, nullptr); // one transformer
}

// The files follow the output option: equal intervals with the listing (2) write the CSV's
// rows and the listing's results at the start and at each of the print steps' times, the
// busbars' voltages and the listed line's flows (the machine's 90 MW, by hand) among them, and
// the machines and events when asked; no output (1) leaves the CSV its heading alone and the
// listing without results.
TEST_F(OrvaneEntries_, FilesFollowTheOutputOption)
{
    const std::string busEvents = R"({"t_s": 1.0, "do": "fault", "bus": 1, "type": 4, "r_ohm": 0, "x_ohm": 50},
                                     {"t_s": 1.1, "do": "clear", "bus": 1})";
    auto files = [&](int option) {
        CaseRecords r = records(kClassical, busEvents);
        const TTSBranchRec line{1, 2};
        r.setup.OutputOption = option;
        r.setup.PrintSteps = 4;
        r.setup.WriteInputData = r.setup.WriteBusbarVoltages = r.setup.WriteBranchFlows = 1;
        r.setup.BranchCount = 1;
        r.setup.Branches = const_cast<TTSBranchRec *>(&line);
        r.plots = {plot(1, 1, 0)};
        int32_t error = 0;
        e.loadCase(r, error);
        TTSStepValuesRec *values = nullptr;
        int32_t finished = 0;
        e.GetStartingValues(&values, &error);
        while (!finished && step(values, finished) == 0) {
        }
        const char *listing = nullptr, *csv = nullptr;
        e.GetFileNames(&listing, &csv, &error);
        EXPECT_EQ(error, 0);
        std::stringstream l, c;
        l << std::ifstream(listing).rdbuf();
        c << std::ifstream(csv).rdbuf();
        e.CalculationCleanUp(&error);
        return std::pair<std::string, std::string>(l.str(), c.str());
    };
    const auto [listing, csv] = files(2);
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u) << csv; // the heading, then 0, 0.5, 1, 1.5 and 2 s
    for (size_t k = 1; k < rows.size(); ++k)
        EXPECT_EQ(std::stod(rows[k].substr(0, rows[k].find(','))), 0.5 * (k - 1)) << rows[k];
    for (const char *time : {"Time 0.00000 s", "Time 0.50000 s", "Time 1.00000 s", "Time 1.50000 s", "Time 2.00000 s"})
        EXPECT_NE(listing.find(time), std::string::npos) << time;
    EXPECT_EQ(listing.find("Time 0.10000 s"), std::string::npos);
    const size_t first = listing.find("Time 0.00000 s");
    const size_t flows = listing.find("2/1", first);
    ASSERT_NE(flows, std::string::npos) << listing;
    EXPECT_EQ(std::stod(listing.substr(flows + 3)), 90.0);
    EXPECT_NE(listing.find("Machines"), std::string::npos);
    EXPECT_NE(listing.find("Events"), std::string::npos);

    const auto [quiet, heading] = files(1);
    EXPECT_EQ(std::count(heading.begin(), heading.end(), '\n'), 1) << heading;
    EXPECT_EQ(quiet.find("Time 0.00000 s"), std::string::npos);
}

// A wind turbine generator on the infinite busbar 2 giving 10 MW and 2 MVAr in the load flow,
// on a 12 MVA rating: it holds that output as an admittance, so its result and plots give
// 10 MW and 2 MVAr while the busbar stays at 1 pu, its current |S| / 12 pu on its rating, and
// its plotted electrical torque 10 / 12 pu against the mechanical torque's opposite.
TEST_F(OrvaneEntries_, WindTurbineHoldsItsLoadFlowOutput)
{
    CaseRecords r = records(kClassical, "");
    vostrel::TdfContents c = vostrel::readTdfBlock(r.block.data(), r.block.size());
    vostrel::TdfSource wtg;
    wtg.typeCode = 15, wtg.seqno = 4, wtg.node = c.busbars[1].node, wtg.inService = 1, wtg.busbar = 2;
    wtg.p = 10.0, wtg.q = 2.0, wtg.ratingMva = 12.0;
    c.sources.push_back(wtg);
    r.block = vostrel::writeTdfBlock(c);
    r.plots = {plot(15, 4, 1), plot(15, 4, 2), plot(15, 4, 3), plot(15, 4, 4)};
    int32_t error = 0;
    e.loadCase(r, error);
    TTSStepValuesRec *values = nullptr;
    int32_t finished = 0;
    for (int k = 0; k < 5; ++k)
        ASSERT_EQ(step(values, finished), 0);
    TTSWtgResultRec *result = nullptr;
    e.GetWtgResult(&result, &error);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->SeqNo, 4);
    EXPECT_NEAR(result->RealVal1, 10.0, 1e-4);
    EXPECT_NEAR(result->RealVal2, 2.0, 1e-4);
    EXPECT_NEAR(result->RealVal3, 1.0, 1e-5);
    EXPECT_NEAR(result->RealVal5, std::hypot(10.0, 2.0) / 12.0, 1e-5);
    EXPECT_EQ(result->Connection, 1);
    // The plots' legend maps the range 0 to 1 onto the axis 0 to 1: values as they are.
    EXPECT_NEAR(values->Values[0], 10.0 / 12.0, 1e-5);
    EXPECT_NEAR(values->Values[1], -10.0 / 12.0, 1e-5);
    EXPECT_NEAR(values->Values[2], 10.0, 1e-4);
    EXPECT_NEAR(values->Values[3], 2.0, 1e-4);
    e.GetWtgResult(&result, &error);
    EXPECT_EQ(result, nullptr);
}

TEST_F(OrvaneEntries_, LegendMapsEachPlotsRangeOntoTheAxis)
{
    CaseRecords r = records();
    int32_t error = 0;
    e.loadCase(r, error);
    TTSPlotRec plots[2]{};
    plots[0].SeqNo = 1, plots[0].TypeCode = 1, plots[0].QuantityCode = 0, plots[0].RangeMin = 0.0f, plots[0].RangeMax = 1.2f;
    plots[1].SeqNo = 1, plots[1].TypeCode = 8, plots[1].QuantityCode = 2, plots[1].RangeMin = 0.9f, plots[1].RangeMax = 1.1f;
    TTSPlotListRec list{2, 0.0f, 1.0f, plots};
    e.LoadPlotParameters(&list, &error);
    ASSERT_EQ(error, 0);
    TTSLegendRec *legend = nullptr;
    e.GetLegendInfo(&legend, &error);
    ASSERT_NE(legend, nullptr);
    EXPECT_FLOAT_EQ(legend[0].Multiplier, 1.2f);
    EXPECT_FLOAT_EQ(legend[0].Offset, 0.0f);
    EXPECT_FLOAT_EQ(legend[1].Multiplier, 0.2f);
    EXPECT_FLOAT_EQ(legend[1].Offset, 0.9f);
    e.InitialiseCalculation(&error);
    TTSStepValuesRec *values = nullptr;
    e.GetStartingValues(&values, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(values->Time, -1.0f);
    EXPECT_NEAR(values->Values[0], 1.0 / 1.2, 1e-6); // the busbar at 1 pu
    EXPECT_NEAR(values->Values[1], 0.5, 1e-5);       // the machine at synchronous speed
    plots[1].QuantityCode = 13;
    e.LoadPlotParameters(&list, &error);
    EXPECT_EQ(error, orvane::kErrorUnsupported);
}

TEST_F(OrvaneEntries_, DetailedMachineWithSaturationStaysAtItsOperatingPoint)
{
    CaseRecords r = records(kDetailed, "");
    int32_t error = 0;
    e.loadCase(r, error);
    const double start = machineAngle();
    TTSStepValuesRec *values = nullptr;
    int32_t finished = 0;
    while (!finished)
        ASSERT_EQ(step(values, finished), 0);
    EXPECT_NEAR(machineAngle(), start, 1e-5);
    EXPECT_NEAR(busbarVoltage(1), 1.0, 1e-7);
}

TEST_F(OrvaneEntries_, DetailedMachineRidesThroughAShortFault)
{
    CaseRecords r = records(kDetailed, R"({"t_s": 0.5, "do": "fault", "bus": 1, "type": 4, "r_ohm": 0, "x_ohm": 0},
                                          {"t_s": 0.6, "do": "clear", "bus": 1})");
    int32_t error = 0;
    e.loadCase(r, error);
    const double start = machineAngle();
    TTSStepValuesRec *values = nullptr;
    int32_t finished = 0;
    double peak = start;
    while (!finished) {
        ASSERT_EQ(step(values, finished), 0);
        peak = std::max(peak, machineAngle());
    }
    // The rotor swings forward and stays in step.
    EXPECT_GT(peak, start + 5.0);
    EXPECT_LT(peak, 150.0);
}

} // namespace
