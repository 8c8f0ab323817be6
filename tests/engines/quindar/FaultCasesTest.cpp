// The fault engine against the hand-solved reference cases of tests/data/fault.

#include "bench/vostrel/LoadFlowRecords.h"
#include "engines/quindar/FaultRun.h"
#include "engines/vostrel/RecordRun.h"
#include "tests/support/FaultCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

using namespace quindar;
using namespace faultcases;

namespace {

// Each test's run writes its files into a work folder of its own.
class FaultCases : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kavro-fault-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("KAVRO_WORK_DIR", (root_ + "/work").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KAVRO_WORK_DIR");
        std::system(("rm -rf '" + root_ + "'").c_str());
    }
    std::string root_;
};

// A run of the engine on a block and a set-up, solved.
struct SolvedFault {
    std::unique_ptr<FaultRun> run = std::make_unique<FaultRun>();
    std::vector<TQfBusbarResult> busbars;
    std::vector<TQfBranchResult> lines;
    TQfSummaryResult summary{};

    SolvedFault(const std::vector<uint8_t> &block, const TQfSetupData &setup)
    {
        run->passBlock(block.data(), block.size());
        run->setup(setup);
        run->solve();
        summary = *run->summary();
        while (TQfBusbarResult *r = run->nextBusbarResult())
            busbars.push_back(*r);
        while (TQfBranchResult *r = run->nextLineResult())
            lines.push_back(*r);
    }
    const TQfBusbarResult &busbar(int32_t seqno) const
    {
        for (const TQfBusbarResult &b : busbars)
            if (b.Seqno == seqno)
                return b;
        throw std::runtime_error("no busbar " + std::to_string(seqno));
    }
};

// Within 0.5 % of the hand value, or within 1e-6 of a hand zero.
void expectHand(double actual, double expected, const std::string &what)
{
    if (expected == 0.0)
        EXPECT_NEAR(actual, 0.0, 1e-6) << what;
    else
        EXPECT_NEAR(actual, expected, 0.005 * std::abs(expected)) << what;
}

BlockBuilder generatorTerminal()
{
    BlockBuilder b(20.0);
    const int bus = b.busbar(1, 13.8);
    b.source(1, bus, {0, 0.25}, {0, 0.35}, {0, 0.10});
    return b;
}

TEST_F(FaultCases, FaultTypesOneToFourWithFaultImpedanceAtAGeneratorsTerminals)
{
    const std::vector<uint8_t> block = generatorTerminal().bytes();
    for (const ExpectedRow &row : expectedRows("generator-terminal")) {
        const int type = std::stoi(row.label);
        const SolvedFault fault(block, faultSetup(type, 1, 1, 0.0f, {0.19044, 0.9522}, {0.4761, 0.0}));
        const TQfBusbarResult &bus = fault.busbar(1);
        const std::string what = "type " + row.label;
        const float *s = fault.summary.RealVal;
        expectHand(s[4], row.values[0], what + " Ia");
        expectHand(s[6], row.values[1], what + " Ib");
        expectHand(s[8], row.values[2], what + " Ic");
        expectHand(bus.RealVal14, row.values[3], what + " earth current");
        expectHand(bus.RealVal1, row.values[4], what + " Va");
        expectHand(bus.RealVal3, row.values[5], what + " Vb");
        expectHand(bus.RealVal5, row.values[6], what + " Vc");
        // The busbar's fault current is its largest phase current.
        expectHand(bus.RealVal11, *std::max_element(row.values.begin(), row.values.begin() + 3), what + " busbar");
    }
}

// The network of transformer-earthing with the given vector group (windings seen from their
// busbars: the 11 kV side first).
BlockBuilder transformerEarthing(const std::string &hv, const std::string &lv, double shiftDeg = 0.0)
{
    const Complex zs = std::polar(0.4, std::atan(10.0)), zt = std::polar(5.0, std::atan(5.0));
    BlockBuilder b(100.0);
    // Unloaded: the 0.4 kV busbar at 1.0 pu behind the vector group's shift.
    const int bus1 = b.busbar(1, 11.0), bus2 = b.busbar(2, 0.4, 1.0, -shiftDeg);
    b.source(1, bus1, zs, zs, zs);
    b.transformer(5, bus1, bus2, zt, zt, hv, lv, lv == "YN" ? 7 : 0, shiftDeg);
    return b;
}

TEST_F(FaultCases, VectorGroupShiftPutsAnEarthFaultOnTwoPhasesOfTheOtherSide)
{
    for (const ExpectedRow &row : expectedRows("transformer-earthing", "high-voltage.csv")) {
        SolvedFault fault(transformerEarthing("D", "YN", std::stod(row.label)).bytes(), faultSetup(1, 1, 2));
        TQfTxResult *tx = fault.run->nextTxResult();
        ASSERT_NE(tx, nullptr);
        ASSERT_NE(tx->Windings[0], nullptr);
        const TQfEndValues &hv = tx->Windings[0]->Values;
        const std::string what = "shift " + row.label;
        expectHand(hv.Value[0], row.values[0], what + " Ia");
        expectHand(hv.Value[2], row.values[1], what + " Ib");
        expectHand(hv.Value[4], row.values[2], what + " Ic");
        // The fault itself does not change with the shift.
        expectHand(fault.summary.RealVal[4], 27.412155, what + " fault current");
    }
}

TEST_F(FaultCases, PhaseToEarthBehindTransformersFollowsTheirZeroSequencePath)
{
    const std::map<std::string, std::pair<std::string, std::string>> groups = {
        {"Dyn", {"D", "YN"}}, {"YNyn", {"YN", "YN"}}, {"Yyn", {"Y", "YN"}}};
    for (const ExpectedRow &row : expectedRows("transformer-earthing")) {
        const std::string group = row.label.substr(0, row.label.find('-'));
        const int busbar = std::stoi(row.label.substr(row.label.find('-') + 1));
        const auto &[hv, lv] = groups.at(group);
        SolvedFault fault(transformerEarthing(hv, lv).bytes(), faultSetup(1, 1, busbar));
        expectHand(fault.summary.RealVal[4], row.values[0], row.label + " Ia");
        expectHand(fault.busbar(busbar).RealVal14, row.values[1], row.label + " earth current");
        // Behind a transformer every ampere to earth returns through its earthed neutral.
        std::vector<TQfNeutralEarthResult> neutrals;
        while (TQfNeutralEarthResult *n = fault.run->nextNeutralEarthResult())
            neutrals.push_back(*n);
        if (busbar == 2 && row.values[1] > 0.0) {
            ASSERT_EQ(neutrals.size(), 1u) << row.label;
            EXPECT_EQ(neutrals[0].IntVal1, 7);
            expectHand(neutrals[0].RealVal1, row.values[1], row.label + " neutral current");
        }
    }
}

TEST_F(FaultCases, SurveyOfEveryBusbarGivesEachBusbarsOwnFault)
{
    // One run faults both busbars of the Dyn network in turn, from the diagonals of the
    // inverses: each busbar's row holds the current of a fault there.
    std::map<std::string, double> hand;
    for (const ExpectedRow &row : expectedRows("transformer-earthing"))
        hand[row.label] = row.values[0];
    SolvedFault survey(transformerEarthing("D", "YN").bytes(), faultSetup(1, 0, 0));
    ASSERT_EQ(survey.busbars.size(), 2u);
    expectHand(survey.busbar(1).RealVal11, hand.at("Dyn-1"), "busbar 1");
    expectHand(survey.busbar(2).RealVal11, hand.at("Dyn-2"), "busbar 2");
    EXPECT_EQ(survey.summary.RealVal[18], 2.0f);
    EXPECT_EQ(survey.summary.RealVal[2], 2.0f) << "the largest fault current is at busbar 2";
    expectHand(survey.summary.RealVal[4], hand.at("Dyn-2"), "summary");
    // Branch currents differ from fault to fault: a survey gives none.
    EXPECT_EQ(survey.run->nextTxResult(), nullptr);
    EXPECT_EQ(survey.run->nextSyncMachineResult(), nullptr);
}

BlockBuilder loadedPrefault()
{
    BlockBuilder b(100.0);
    const int bus1 = b.busbar(1, 11.0), bus2 = b.busbar(2, 11.0, 0.95, -3.0);
    const Complex z(0.02, 0.08);
    const Complex v1 = b.voltage(bus1), v2 = b.voltage(bus2);
    const Complex line = (v1 - v2) / z;
    b.source(1, bus1, {0, 0.1}, {0, 0.1}, {0, 0.05}, v1 * std::conj(line));
    b.line(3, bus1, bus2, z, 3.0 * z);
    b.load(4, bus2, line / v2);
    return b;
}

TEST_F(FaultCases, LoadedPrefaultStateChangesTheCurrentsAsSuperpositionSays)
{
    const std::vector<uint8_t> block = loadedPrefault().bytes();
    for (const ExpectedRow &row : expectedRows("loaded-prefault")) {
        const SolvedFault fault(block, faultSetup(std::stoi(row.label), 1, 2));
        expectHand(fault.busbar(2).RealVal11, row.values[0], "type " + row.label + " fault current");
        expectHand(fault.busbar(1).RealVal1, row.values[1], "type " + row.label + " Va at busbar 1");
        EXPECT_NEAR(fault.busbar(2).RealVal10, 0.95, 1e-6) << "the pre-fault voltage is the solved one";
    }
}

// The network of motor-contribution: an infeed, a line, and the motor at busbar 2 drawing all
// the line delivers.
BlockBuilder motorAtTheEndOfALine(const std::string &kind)
{
    BlockBuilder b(100.0);
    const int bus1 = b.busbar(1, 11.0), bus2 = b.busbar(2, 11.0, 0.95, -3.0);
    const Complex z(0.02, 0.08);
    const Complex v1 = b.voltage(bus1), v2 = b.voltage(bus2);
    const Complex line = (v1 - v2) / z;
    b.source(1, bus1, {0, 0.1}, {0, 0.1}, {0, 0.05}, v1 * std::conj(line));
    b.line(3, bus1, bus2, z, 3.0 * z);
    if (kind == "induction")
        b.motor(5, bus2, 7, {0.05, 0.5}, v2 * std::conj(line));
    else
        b.motor(6, bus2, 8, {0.0, 0.4}, v2 * std::conj(line));
    return b;
}

TEST_F(FaultCases, MotorsFeedTheFaultOrDrawTheirPowerAsTheStudyChooses)
{
    for (const ExpectedRow &row : expectedRows("motor-contribution")) {
        const int type = static_cast<int>(row.values[0]);
        const bool feed = row.values[1] != 0.0;
        const SolvedFault fault(motorAtTheEndOfALine(row.label).bytes(), faultSetup(type, 1, 2, 0.0f, {}, {}, feed));
        expectHand(fault.busbar(2).RealVal11, row.values[2],
                   row.label + " type " + std::to_string(type) + (feed ? " feeding" : " drawing"));
    }
}

BlockBuilder openConductorCase()
{
    BlockBuilder b(100.0);
    const int bus1 = b.busbar(1, 11.0), bus2 = b.busbar(2, 11.0, 0.97, -2.0);
    const Complex z(0.02, 0.08), yLoad(0.8, -0.4);
    const Complex v1 = b.voltage(bus1), v2 = b.voltage(bus2);
    const Complex line = (v1 - v2) / z, machine = yLoad * v2 - line;
    b.source(1, bus1, {0, 0.1}, {0, 0.1}, {0, 0.05}, v1 * std::conj(line));
    b.source(2, bus2, {0, 0.2}, {0, 0.2}, {0, 0.1}, v2 * std::conj(machine));
    b.line(3, bus1, bus2, z, 3.0 * z);
    b.load(4, bus2, yLoad);
    return b;
}

TEST_F(FaultCases, OneAndTwoOpenConductorsInALoadedLine)
{
    const std::vector<uint8_t> block = openConductorCase().bytes();
    for (const ExpectedRow &row : expectedRows("open-conductor")) {
        const SolvedFault fault(block, faultSetup(std::stoi(row.label), 2, 3, 0.0f));
        ASSERT_EQ(fault.lines.size(), 1u);
        const TQfEndValues &end = fault.lines[0].End1;
        const std::string what = "type " + row.label;
        expectHand(end.Value[0], row.values[0], what + " Ia");
        expectHand(end.Value[2], row.values[1], what + " Ib");
        expectHand(end.Value[4], row.values[2], what + " Ic");
        expectHand(end.Value[9], row.values[3], what + " residual");
        // The far end carries the same currents: the line has no charging.
        for (int k : {0, 2, 4})
            EXPECT_NEAR(fault.lines[0].End2.Value[k], end.Value[k], 1e-4) << what;
    }
}

BlockBuilder linePosition(bool inserted)
{
    BlockBuilder b(100.0);
    const int bus1 = b.busbar(1, 33.0), bus2 = b.busbar(2, 33.0);
    b.source(1, bus1, {0.01, 0.1}, {0.01, 0.1}, {0, 0.05});
    const Complex z1(0.05, 0.25), z0(0.15, 0.75);
    if (inserted) {
        const int bus3 = b.busbar(3, 33.0);
        b.line(3, bus1, bus3, 0.3 * z1, 0.3 * z0);
        b.line(4, bus3, bus2, 0.7 * z1, 0.7 * z0);
    } else {
        b.line(3, bus1, bus2, z1, z0);
    }
    return b;
}

// Compares the fault 30 % along line 3 with the fault on busbar 3 inserted there; busbars
// 1 and 2 and the line's outer ends must agree.
void expectSameFault(const SolvedFault &along, const SolvedFault &atBusbar)
{
    for (int k : {4, 6, 8})
        EXPECT_NEAR(along.summary.RealVal[k], atBusbar.summary.RealVal[k],
                    std::max(1e-6, 1e-5 * atBusbar.summary.RealVal[k])) << "summary value " << k;
    for (int busbar : {1, 2}) {
        const float *a = &along.busbar(busbar).RealVal1, *b = &atBusbar.busbar(busbar).RealVal1;
        for (int k = 0; k < 10; ++k)
            // An angle is compared only where there is a voltage to have one.
            if (!(k < 6 && k % 2 == 1 && std::abs(b[k - 1]) < 1e-4))
                EXPECT_NEAR(a[k], b[k], 1e-5 * std::max(1.0f, std::abs(b[k]))) << "busbar " << busbar << " value " << k;
    }
    ASSERT_EQ(along.lines.size(), 1u);
    ASSERT_EQ(atBusbar.lines.size(), 2u);
    auto expectEnd = [](const TQfEndValues &a, const TQfEndValues &b, const char *end) {
        for (int k = 0; k < 14; ++k) {
            // An angle is compared only where its current flows.
            const bool angle = k < 6 && k % 2 == 1;
            if (angle && std::abs(b.Value[k - 1]) < 1e-3)
                continue;
            EXPECT_NEAR(a.Value[k], b.Value[k], 1e-4 * std::max(1.0f, std::abs(b.Value[k]))) << end << " value " << k;
        }
    };
    expectEnd(along.lines[0].End1, atBusbar.lines[0].End1, "first end");
    expectEnd(along.lines[0].End2, atBusbar.lines[1].End2, "second end");
}

TEST_F(FaultCases, FaultAlongALineEqualsTheSameFaultOnAnInsertedBusbar)
{
    for (const ExpectedRow &row : expectedRows("line-position")) {
        const int type = std::stoi(row.label);
        const SolvedFault along(linePosition(false).bytes(), faultSetup(type, 2, 3, 30.0f));
        const SolvedFault atBusbar(linePosition(true).bytes(), faultSetup(type, 1, 3));
        expectHand(along.summary.RealVal[4], row.values[0], "type " + row.label + " along the line");
        expectHand(atBusbar.summary.RealVal[4], row.values[0], "type " + row.label + " on the busbar");
        expectSameFault(along, atBusbar);
    }
}

// tests/data/fault/off-nominal-ratio: the network as the program's records (connections as
// the library codes them: 3 delta, 1 earthed star), solved by the load flow.
vostrel::LoadFlowRun &solvedOffNominalRatio(vostrel::LoadFlowRun &run, int32_t hvConnection, bool earthedInfeed)
{
    using namespace vostrel::recordfixture;
    LoadFlowRecords records;
    records.setup = defaultLoadFlowSetup();
    records.setup.ConvTol = 1e-10f;
    records.addBusbar(1, 11.0);
    records.addBusbar(2, 0.4);
    records.addInfeed(1, 1, 1.0, 250.0, 10.0, earthedInfeed ? 250.0 : 0.0, 10.0);
    records.addTransformer(3, 1, 2, 1.0, 11.55, 0.415, 5.0 / std::sqrt(26.0), 25.0 / std::sqrt(26.0), hvConnection, 1);
    RunFeeder<vostrel::LoadFlowRun> feeder{run};
    visitRecords(records, feeder);
    EXPECT_EQ(run.solve(), 0);
    return run;
}

TEST_F(FaultCases, EarthFaultsBehindAnOffNominalRatioInTheFaultEngineAndTheLoadFlowsLevels)
{
    const std::vector<ExpectedRow> rows = expectedRows("off-nominal-ratio");
    ASSERT_EQ(rows.size(), 5u);
    const auto expectKa = [](double actual, double expected, const char *what) {
        EXPECT_NEAR(actual, expected, expected == 0.0 ? 1e-6 : 1e-5 * expected) << what;
    };
    for (const ExpectedRow &row : rows) {
        SCOPED_TRACE(row.label);
        vostrel::LoadFlowRun run;
        solvedOffNominalRatio(run, row.label.starts_with("Dyn") ? 3 : 1, row.label.find("unearthed") == std::string::npos);
        const int32_t busbar = static_cast<int32_t>(row.values.at(0));
        const double expected = row.values.at(1);
        std::optional<float> level;
        while (const TLfBusbarResult *r = run.nextBusbarResult())
            if (r->Seqno == busbar)
                level = r->RealVal13;
        ASSERT_TRUE(level.has_value());
        expectKa(*level, expected, "the load flow's single-phase level");
        const SolvedFault fault(run.tdfBlock(), faultSetup(1, 1, busbar));
        expectKa(fault.summary.RealVal[4], expected, "the fault engine's Ia");
        // The listing names the busbars as the load flow's records do, and, the network having
        // no motors, says nothing of what motors do.
        std::ifstream in(fault.run->listingPath());
        const std::string listing{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(listing.find("\nB2     "), std::string::npos) << listing;
        EXPECT_EQ(listing.find("Motors"), std::string::npos) << listing;
    }
}

// The off-nominal-ratio network's Dyn transformer with its 0.415 kV neutral earthed through
// 5 mOhm: an earth fault at busbar 2 returns all its current through the resistor, whose
// voltage is that current times its ohms (kA x ohm = kV), whatever base the per-unit values
// are on.
TEST_F(FaultCases, ANeutralEarthBehindAnOffNominalRatioDropsItsCurrentTimesItsOhms)
{
    using namespace vostrel::recordfixture;
    LoadFlowRecords records;
    records.setup = defaultLoadFlowSetup();
    records.addBusbar(1, 11.0);
    records.addBusbar(2, 0.4);
    records.addInfeed(1, 1, 1.0, 250.0, 10.0, 250.0, 10.0);
    TransformerRecords &t =
        records.addTransformer(3, 1, 2, 1.0, 11.55, 0.415, 5.0 / std::sqrt(26.0), 25.0 / std::sqrt(26.0), 3, 1);
    t.earthed[1] = true;
    t.neutral[1].Seqno = 7;
    t.neutral[1].RealVal1 = 0.005f;
    vostrel::LoadFlowRun run;
    RunFeeder<vostrel::LoadFlowRun> feeder{run};
    visitRecords(records, feeder);
    ASSERT_EQ(run.solve(), 0);
    const SolvedFault fault(run.tdfBlock(), faultSetup(1, 1, 2));
    const TQfNeutralEarthResult *neutral = fault.run->nextNeutralEarthResult();
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(neutral->IntVal1, 7);
    EXPECT_NEAR(neutral->RealVal1, fault.summary.RealVal[4], 1e-5 * neutral->RealVal1); // all of Ia
    EXPECT_NEAR(neutral->RealVal3, neutral->RealVal1 * 0.005, 1e-5 * neutral->RealVal3);
}

// Two 11 kV busbars joined by a closed bus section, each with an infeed at X/R 10: 250 MVA on
// busbar 1 (Z = 0.4 pu on 100 MVA), 100 MVA on busbar 2 (Z = 1 pu), no load, 1.0 pu before
// the fault. A three-phase fault on one busbar takes the other's infeed through the section:
// 1 / 1 pu = 5.248639 kA for a fault on busbar 1, 1 / 0.4 pu = 13.121597 kA on busbar 2
// (5.248639 kA per unit at 11 kV), at both ends of the section.
TEST_F(FaultCases, AClosedBusSectionCarriesWhatItsSecondBusbarTakes)
{
    using namespace vostrel::recordfixture;
    LoadFlowRecords records;
    records.setup = defaultLoadFlowSetup();
    records.addBusbar(1, 11.0);
    records.addBusbar(2, 11.0);
    records.addInfeed(1, 1, 1.0, 250.0, 10.0, 250.0, 10.0);
    records.addInfeed(2, 2, 1.0, 100.0, 10.0, 100.0, 10.0);
    TLfBusSectionData section{};
    section.Seqno = 5;
    section.TypeCode = 10;
    section.Busbar1 = 1;
    section.Busbar2 = 2;
    section.IntVal1 = 1;
    records.sections.push_back(section);
    const struct {
        int32_t faulted;
        double ka;
    } cases[] = {{1, 5.248639}, {2, 13.121597}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.faulted);
        vostrel::LoadFlowRun run;
        RunFeeder<vostrel::LoadFlowRun> feeder{run};
        visitRecords(records, feeder);
        ASSERT_EQ(run.solve(), 0);
        const SolvedFault fault(run.tdfBlock(), faultSetup(4, 1, c.faulted));
        const TQfBranchResult *r = fault.run->nextBusSectionResult();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Seqno, 5);
        for (int phase = 0; phase < 3; ++phase) {
            EXPECT_NEAR(r->End1.Value[2 * phase], c.ka, 1e-5 * c.ka) << "phase " << phase;
            EXPECT_NEAR(r->End2.Value[2 * phase], c.ka, 1e-5 * c.ka) << "phase " << phase;
        }
    }
}

// The same on a loaded network whose state the load-flow engine solved, each model from its
// own solution.
std::vector<uint8_t> solvedLinePosition(bool inserted)
{
    using namespace vostrel::recordfixture;
    LoadFlowRecords records;
    records.setup = defaultLoadFlowSetup();
    records.setup.ConvTol = 1e-10f;
    for (int32_t busbar : {1, 2})
        records.addBusbar(busbar, 33.0);
    records.addInfeed(10, 1, 1.0, 1000.0, 10.0, 800.0, 8.0);
    const Complex z1(0.05, 0.25), z0(0.15, 0.75);
    if (inserted) {
        records.addBusbar(3, 33.0);
        records.addLine(3, 1, 3, 0.3 * z1, 0.0, 0.3 * z0);
        records.addLine(4, 3, 2, 0.7 * z1, 0.0, 0.7 * z0);
    } else {
        records.addLine(3, 1, 2, z1, 0.0, z0);
    }
    records.addLoad(20, 2, 40.0, 15.0);
    vostrel::LoadFlowRun run;
    RunFeeder<vostrel::LoadFlowRun> feeder{run};
    visitRecords(records, feeder);
    EXPECT_EQ(run.solve(), 0);
    return run.tdfBlock();
}

TEST_F(FaultCases, FaultAlongALoadedLineEqualsTheSameFaultOnAnInsertedBusbar)
{
    for (int type : {1, 2, 3, 4, 5, 6}) {
        const bool open = type >= 5;
        // An open conductor at 30 % breaks the line's second section at its start: on the
        // inserted busbar's model, the second line at its first end.
        const SolvedFault along(solvedLinePosition(false), faultSetup(type, 2, 3, 30.0f));
        const SolvedFault atBusbar(solvedLinePosition(true), open ? faultSetup(type, 2, 4) : faultSetup(type, 1, 3));
        SCOPED_TRACE("type " + std::to_string(type));
        expectSameFault(along, atBusbar);
    }
}

} // namespace
