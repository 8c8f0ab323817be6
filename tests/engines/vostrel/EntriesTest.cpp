// The engine through its entries: the reference cases passed as the program's records,
// statuses, result records, the result block and the run's files.

#include "engines/numerics/TdfBlock.h"
#include "engines/vostrel/Vostrel.h"
#include "bench/vostrel/LoadFlowRecords.h"
#include "bench/vostrel/MatpowerCase.h"

#include "tests/support/LoadFlowCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vostrel;
using namespace vostrel::recordfixture;

namespace {


LoadFlowRecords entriesCase(const std::string &name)
{
    std::vector<int> numbers;
    const PowerModel model = bench::matpowerModel(bench::readMatpowerCase(loadflowcases::caseFile(name, "case.m")), &numbers);
    return modelRecords(model, numbers);
}

// Passes the records and solves; an entry's error fails the test.
int32_t solveThroughEntries(const LoadFlowRecords &records)
{
    std::string failed;
    EXPECT_EQ(passRecords(records, failed), 0) << failed;
    int32_t status = 1;
    SolveCalculation(&status);
    return status;
}

std::vector<TLfBusbarResult> fetchBusbarResults()
{
    std::vector<TLfBusbarResult> results;
    int32_t error = 0;
    for (;;) {
        TLfBusbarResult *r = nullptr;
        GetBusbarResult(&r, &error);
        EXPECT_EQ(error, 0);
        if (!r || error)
            break;
        results.push_back(*r);
    }
    return results;
}

// The last run's load-flow block, read back.
TdfContents solvedBlock()
{
    int32_t mode = 0, size = 0, error = 0;
    const uint8_t *block = nullptr;
    const char *file = nullptr;
    GetTDFBlock(&mode, &block, &file, &size, &error);
    EXPECT_EQ(error, 0);
    return error ? TdfContents{} : readTdfBlock(block, static_cast<size_t>(size));
}

// The text of the last run's listing.
std::string listingText()
{
    int32_t error = 0;
    const char *listing = nullptr, *results = nullptr, *data = nullptr;
    GetFileNames(&listing, &results, &data, &error);
    EXPECT_EQ(error, 0);
    std::ifstream in(listing ? listing : "");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using VostrelEntries = loadflowcases::EngineWorkFolder<CalculationCleanUp>;

struct EntriesReference {
    const char *name;
    double voltageTolerance;
    double angleTolerance;
};

TEST_F(VostrelEntries, ReferenceCasesPassedAsRecords)
{
    const EntriesReference cases[] = {
        {"ieee14", 0.0015, 0.025}, {"ieee30", 0.001, 0.5}, {"twobus", 2e-6, 2e-4}, {"threebus-tap", 2e-6, 2e-4},
        {"threebus-pv-charging", 2e-6, 2e-4}};
    for (const EntriesReference &c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t method : {1, 0}) { // Newton-Raphson, then fast-decoupled
            SCOPED_TRACE(method == 1 ? "Newton-Raphson" : "fast-decoupled");
            LoadFlowRecords records = entriesCase(c.name);
            records.setup.ConvergenceMethod = method;
            records.setup.IterCount = method == 1 ? 20 : 100;
            ASSERT_EQ(solveThroughEntries(records), 0);
            const auto results = fetchBusbarResults();
            const auto expected = loadflowcases::expectedRows(c.name);
            ASSERT_EQ(results.size(), expected.size());
            for (size_t b = 0; b < expected.size(); ++b) {
                EXPECT_EQ(results[b].Seqno, static_cast<int32_t>(expected[b][0]));
                EXPECT_NEAR(results[b].RealVal1, expected[b][1], c.voltageTolerance);
                EXPECT_NEAR(results[b].RealVal3, expected[b][2], c.angleTolerance);
            }
        }
    }
}

// The published IEEE 30-bus solution with the generator at bus 2 at its upper reactive limit.
// Each voltage-controlling machine is rated so that its rating leaves it, at its power, the
// case's Qmax: sqrt(P^2 + Qmax^2) MVA; bus 2's 40 MW machine gets 64.03 MVA, so 50 MVAr.
TEST_F(VostrelEntries, AMachineAtItsReactiveLimitIsNamedAndItsBusbarLeavesItsSetVoltage)
{
    const bench::MatpowerCase mpc = bench::readMatpowerCase(loadflowcases::caseFile("ieee30-qlimits", "case.m"));
    std::vector<int> numbers;
    LoadFlowRecords records = modelRecords(bench::matpowerModel(mpc, &numbers), numbers);
    for (TLfSyncMachineData &m : records.machines)
        for (const auto &gen : mpc.gen)
            if (m.IntVal4 == 2 && static_cast<int32_t>(gen[0]) == m.Busbar1)
                m.LibRealVal1 = static_cast<float>(std::hypot(gen[1], gen[3]));
    ASSERT_EQ(solveThroughEntries(records), 0);
    const auto results = fetchBusbarResults();
    const auto expected = loadflowcases::expectedRows("ieee30-qlimits");
    ASSERT_EQ(results.size(), expected.size());
    for (size_t b = 0; b < expected.size(); ++b) {
        EXPECT_NEAR(results[b].RealVal1, expected[b][1], 0.001) << "bus " << expected[b][0];
        EXPECT_NEAR(results[b].RealVal3, expected[b][2], 0.5) << "bus " << expected[b][0];
    }
    EXPECT_NEAR(results[1].RealVal8, 50.0, 1e-3); // MVAr generated at bus 2

    const std::string listing = listingText();
    const std::string machineAtBus2 = "\"M" + std::to_string(
        std::find_if(records.machines.begin(), records.machines.end(),
                     [](const TLfSyncMachineData &m) { return m.Busbar1 == 2; })->Seqno) + "\": at its upper reactive limit";
    EXPECT_NE(listing.find(machineAtBus2), std::string::npos) << listing;
    EXPECT_EQ(listing.find("reactive limit", listing.find("reactive limit") + 1), std::string::npos)
        << "only the machine at bus 2 is at a limit:\n" << listing;
}

TEST_F(VostrelEntries, TwoBusResultRecordsCarryTheHandSolvedFlows)
{
    // tests/data/loadflow/twobus: 100 MVA base, 11 kV, load 80 MW + 40 MVAr.
    LoadFlowRecords records = entriesCase("twobus");
    ASSERT_EQ(solveThroughEntries(records), 0);
    const auto buses = fetchBusbarResults();
    ASSERT_EQ(buses.size(), 2u);
    EXPECT_NEAR(buses[1].RealVal2, 0.957344498 * 11.0, 1e-4);        // kV
    EXPECT_NEAR(buses[1].RealVal17, (0.957344498 - 1.0) * 100.0, 1e-3); // deviation, per cent
    EXPECT_NEAR(buses[1].RealVal5, 80.0, 1e-4);                         // load MW
    EXPECT_NEAR(buses[0].RealVal7, 81.7457558, 1e-3);                   // generation MW
    EXPECT_NEAR(buses[0].RealVal8, 45.2372674, 1e-3);                   // generation MVAr

    int32_t error = 0;
    TLfBranchResult *line = nullptr;
    GetLineResult(&line, &error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(line, nullptr);
    const double currentKa = std::sqrt(0.8 * 0.8 + 0.4 * 0.4) / 0.957344498 * 100.0 / (std::sqrt(3.0) * 11.0);
    EXPECT_NEAR(line->RealVal1, 81.7457558, 1e-3); // P in at end 1
    EXPECT_NEAR(line->RealVal4, -80.0, 1e-3);      // P in at end 2
    EXPECT_NEAR(line->RealVal6, currentKa, 1e-5);
    EXPECT_NEAR(line->RealVal15, 1.7457558, 1e-3); // losses
    EXPECT_EQ(line->IntVal1, 1);
    EXPECT_EQ(line->IntVal2, -1);
    TLfBranchResult *none = line;
    GetLineResult(&none, &error);
    EXPECT_EQ(none, nullptr);

    TLfSyncMachineResult *infeed = nullptr;
    GetSyncMachineResult(&infeed, &error);
    ASSERT_NE(infeed, nullptr);
    EXPECT_NEAR(infeed->RealVal1, 81.7457558, 1e-3);
    EXPECT_NEAR(infeed->RealVal2, 45.2372674, 1e-3);
    EXPECT_EQ(infeed->IntVal1, 1); // generation is stated positive, its direction with it
    // and the current it gives with them: lagging its busbar (0 degrees) by atan(Q / P).
    EXPECT_NEAR(infeed->RealVal7, -28.95969, 1e-3);

    TLfSummaryResult *summary = nullptr;
    GetSummaryResults(&summary, &error);
    ASSERT_NE(summary, nullptr);
    EXPECT_NEAR(summary->RealVal11, 80.0, 1e-3); // load
    EXPECT_NEAR(summary->RealVal5, 1.7457558, 1e-3); // losses
    EXPECT_GT(summary->IntVal1, 0);
    EXPECT_EQ(std::string(summary->TextVal1, 12), "B2          "); // lowest voltage, blank-filled
}

TEST_F(VostrelEntries, FaultLevelsBehindADynTransformerAsCalculatedByHand)
{
    // tests/data/loadflow/dyn-fault/README.md: 250 MVA infeed at X/R 10 (zero sequence equal),
    // 1 MVA Dyn 11/0.4 kV transformer of 5 % at X/R 5.
    LoadFlowRecords records;
    records.setup = defaultLoadFlowSetup();
    records.addBusbar(1, 11.0);
    records.addBusbar(2, 0.4);
    records.addInfeed(1, 1, 1.0, 250.0, 10.0, 250.0, 10.0);
    const double z = 5.0;
    records.addTransformer(2, 1, 2, 1.0, 11.0, 0.4, z / std::sqrt(26.0), 5.0 * z / std::sqrt(26.0), 3, 1);
    for (const int32_t level : {3, 2}) {
        SCOPED_TRACE("impedance data level " + std::to_string(level));
        records.setup.ImpedanceDataLevel = level;
        ASSERT_EQ(solveThroughEntries(records), 0);
        const auto buses = fetchBusbarResults();
        ASSERT_EQ(buses.size(), 2u);
        const auto expected = loadflowcases::expectedRows("dyn-fault");
        for (size_t b = 0; b < 2; ++b) {
            EXPECT_NEAR(buses[b].RealVal10, expected[b][2], 1e-5 * expected[b][2]);
            EXPECT_NEAR(buses[b].RealVal11, expected[b][3], 1e-5 * expected[b][3]);
            if (level == 3)
                EXPECT_NEAR(buses[b].RealVal13, expected[b][4], 1e-5 * expected[b][4]);
            else // below level 3 the data cannot give single-phase levels
                EXPECT_EQ(buses[b].RealVal13, -53174468.0f);
        }
        EXPECT_NEAR(buses[1].RealVal9, 18.524582, 1e-4); // three-phase MVA
    }
}

TEST_F(VostrelEntries, TheOverloadFlagIsAFractionOfTheRating)
{
    // 10 MW at unity power factor drawn at 11 kV over a line of 1e-4 + j1e-4 pu: the busbar
    // stays at 1 - 1e-5 pu, the current is 0.1 / 0.99999 pu = 0.5248692 kA (0.5248639 kA per
    // 0.1 pu at 11 kV), and a rating of 0.5248639 / 0.64 kA loads the line to 64.0006 %.
    LoadFlowRecords records;
    records.setup = defaultLoadFlowSetup();
    records.addBusbar(1, 11.0);
    records.addBusbar(2, 11.0);
    records.addInfeed(1, 1, 1.0, 250.0, 10.0, 250.0, 10.0);
    records.addLine(3, 1, 2, Complex(1e-4, 1e-4), 0.0, Complex(1e-4, 1e-4));
    const double currentKa = 0.1 * 100.0 / (std::sqrt(3.0) * 11.0);
    records.lines.back().Rating = static_cast<float>(currentKa / 0.64);
    records.addLoad(4, 2, 10.0, 0.0);
    const struct {
        float flag; // fraction of the rating
        int32_t overloaded;
    } cases[] = {{0.5f, 1}, {1.0f, 0}, {1.2f, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flag);
        records.setup.OlFlag = c.flag;
        ASSERT_EQ(solveThroughEntries(records), 0);
        int32_t error = 0;
        TLfBranchResult *line = nullptr;
        GetLineResult(&line, &error);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->RealVal7, 64.0006, 1e-3); // loading at end 1, per cent
        EXPECT_EQ(line->IntVal3, c.overloaded);
    }
}

TEST_F(VostrelEntries, InductionMotorFeedsTheFaultThroughItsStandstillImpedance)
{
    // An 11 kV busbar with the 250 MVA, X/R 10 infeed and a 10 MVA motor whose stator and
    // standstill rotor impedances add to 0.02 + j0.2 pu on its rating (0.2 + j2 on 100 MVA):
    // Y = 1/Zs + 1/Zm, 2.997518595 pu, 15.732892 kA, X/R 10.
    LoadFlowRecords records;
    records.setup = defaultLoadFlowSetup();
    records.addBusbar(1, 11.0);
    records.addInfeed(1, 1, 1.0, 250.0, 10.0, 250.0, 10.0);
    ASSERT_EQ(solveThroughEntries(records), 0);
    EXPECT_NEAR(fetchBusbarResults().at(0).RealVal10, 13.121597, 1e-4);
    TLfIndMachineData motor{};
    motor.Seqno = 2;
    motor.TypeCode = 7;
    motor.Busbar1 = 1;
    motor.InService = 1;
    motor.IntVal1 = 1;
    motor.IntVal2 = 1;
    motor.RealVal1 = 5.0f;
    motor.LibRealVal1 = 10.0f;
    motor.LibRealVal2 = 9.0f;
    motor.LibRealVal3 = 11.0f;
    motor.LibIntVal2 = 1;
    motor.LibRealVal5 = 0.01f;  // Rs
    motor.LibRealVal6 = 0.1f;   // Xs
    motor.LibRealVal7 = 3.0f;   // Xm
    motor.LibRealVal8 = 0.01f;  // rotor R at standstill
    motor.LibRealVal9 = 0.1f;   // rotor X at standstill
    motor.LibRealVal10 = 0.01f; // rotor R running
    motor.LibRealVal11 = 0.1f;  // rotor X running
    std::string failed;
    ASSERT_EQ(passRecords(records, failed), 0) << failed;
    int32_t error = 0;
    LoadIndMachineData(&motor, &error);
    ASSERT_EQ(error, 0);
    int32_t status = 1;
    SolveCalculation(&status);
    ASSERT_EQ(status, 0);
    const auto buses = fetchBusbarResults();
    EXPECT_NEAR(buses.at(0).RealVal10, 15.732892, 1e-4);
    EXPECT_NEAR(buses.at(0).RealVal11, 10.0, 1e-4);
    EXPECT_NEAR(buses.at(0).RealVal5, 5.0, 1e-3); // the motor's 5 MW
    TLfIndMachineResult *result = nullptr;
    GetIndMachineResult(&result, &error);
    ASSERT_NE(result, nullptr);
    EXPECT_NEAR(result->RealVal2, 5.0, 1e-3);
    EXPECT_GT(result->RealVal1, 0.0f); // slip of a motor
    EXPECT_LT(result->RealVal1, 0.1f);
    EXPECT_GT(result->RealVal3, 0.0f); // it draws reactive power
    // The load-flow block carries its circuit on its rating and its slip for the transient engine.
    const TdfContents contents = solvedBlock();
    const auto source = std::find_if(contents.sources.begin(), contents.sources.end(),
                                     [](const TdfSource &s) { return s.typeCode == 7; });
    ASSERT_NE(source, contents.sources.end());
    EXPECT_EQ(std::vector<double>(std::begin(source->circuit), std::end(source->circuit)),
              std::vector<double>({0.01f, 0.1f, 3.0f, 0.01f, 0.1f, 0.01f, 0.1f}));
    EXPECT_NEAR(source->slip, result->RealVal1, 1e-6);
}

// A wind turbine generator with an induction machine gives its machine's rated power, and the
// load-flow block carries the machine's circuit and its slip, generating, for the transient
// engine.
TEST_F(VostrelEntries, WindTurbinesInductionMachineGoesIntoTheBlockWithItsCircuit)
{
    LoadFlowRecords records;
    records.setup = defaultLoadFlowSetup();
    records.addBusbar(1, 11.0);
    records.addInfeed(1, 1, 1.0, 250.0, 10.0, 250.0, 10.0);
    TLfIndMachineData machine{};
    machine.TypeCode = 7, machine.Busbar1 = 1, machine.InService = 1, machine.IntVal1 = 2, machine.IntVal2 = 1;
    machine.LibRealVal1 = 10.0f, machine.LibRealVal2 = 9.0f, machine.LibRealVal3 = 11.0f, machine.LibIntVal2 = 1;
    const float circuit[7] = {0.01f, 0.1f, 3.0f, 0.02f, 0.12f, 0.01f, 0.1f};
    float *library[7] = {&machine.LibRealVal5, &machine.LibRealVal6, &machine.LibRealVal7, &machine.LibRealVal8,
                         &machine.LibRealVal9, &machine.LibRealVal10, &machine.LibRealVal11};
    for (int k = 0; k < 7; ++k)
        *library[k] = circuit[k];
    TLfWtgData wtg{};
    wtg.Seqno = 3, wtg.TypeCode = 15, wtg.Busbar1 = 1, wtg.InService = 1, wtg.IntVal2 = 1;
    wtg.Rating = 10.0f, wtg.MachineKind = 1, wtg.Machine = &machine;
    std::string failed;
    ASSERT_EQ(passRecords(records, failed), 0) << failed;
    int32_t error = 0;
    LoadWtgData(&wtg, &error);
    ASSERT_EQ(error, 0);
    int32_t status = 1;
    SolveCalculation(&status);
    ASSERT_EQ(status, 0);
    const TdfContents contents = solvedBlock();
    const auto source = std::find_if(contents.sources.begin(), contents.sources.end(),
                                     [](const TdfSource &s) { return s.typeCode == 15; });
    ASSERT_NE(source, contents.sources.end());
    EXPECT_EQ(std::vector<double>(std::begin(source->circuit), std::end(source->circuit)),
              std::vector<double>(std::begin(circuit), std::end(circuit)));
    EXPECT_NEAR(source->p, 9.0, 1e-3);
    EXPECT_LT(source->slip, 0.0); // generating
    EXPECT_GT(source->slip, -0.05);
}

// The three-bus case with a tap changer on the source side of its transformer, holding
// busbar 3 in 0.95 to 1.05 pu by steps of 1.25 % between -20 and +20 %.
LoadFlowRecords threeBusWithTapChanger()
{
    LoadFlowRecords records = entriesCase("threebus-tap");
    TLfTapData tap{};
    tap.Seqno = 50;
    tap.TypeCode = 5;
    tap.ParentSeq = records.transformers.front().tx.Seqno;
    tap.IntVal1 = 1;
    tap.Busbar1 = 1;
    tap.Busbar2 = 3;
    tap.RealVal1 = 1.05f; // high target
    tap.RealVal2 = 0.95f; // low target
    tap.LibRealVal1 = -20.0f;
    tap.LibRealVal2 = 20.0f;
    tap.LibRealVal3 = 1.25f;
    records.taps.push_back(tap);
    return records;
}

TEST_F(VostrelEntries, AutomaticTapsBringTheControlledBusbarIntoBand)
{
    LoadFlowRecords records = threeBusWithTapChanger();
    // AUTOTAP 2 takes the parent study's position: 2.5 % below nominal, ratio 1.05 x 0.975 =
    // 1.02375, which the two-bus biquadratic of the case's README turns into 0.865212224 pu.
    records.taps.front().ParentPosition = -2.5f;
    for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE("AUTOTAP " + std::to_string(mode));
        records.setup.AutoTap = mode;
        ASSERT_EQ(solveThroughEntries(records), 0);
        const auto buses = fetchBusbarResults();
        int32_t error = 0;
        TLfTapResult *result = nullptr;
        GetTapResult(&result, &error);
        ASSERT_NE(result, nullptr);
        if (mode == 0) {
            EXPECT_NEAR(buses[2].RealVal1, 0.836478444, 2e-6);
            EXPECT_EQ(result->RealVal1, 0.0f);
            EXPECT_EQ(result->IntVal3, 2); // not controlling
        } else if (mode == 2) {
            EXPECT_NEAR(buses[2].RealVal1, 0.865212224, 2e-6);
            EXPECT_EQ(result->RealVal1, -2.5f);
            EXPECT_EQ(result->IntVal2, -2 + 17); // position -2 of -16..16
            EXPECT_EQ(result->IntVal3, 2);
        } else {
            EXPECT_GE(buses[2].RealVal1, 0.95f);
            EXPECT_LE(buses[2].RealVal1, 1.05f);
            EXPECT_LT(result->RealVal1, 0.0f); // per cent off nominal
            EXPECT_EQ(result->IntVal2, static_cast<int32_t>(std::lround(result->RealVal1 / 1.25)) + 17);
            EXPECT_EQ(result->IntVal3, 0);
        }
    }
}

TEST_F(VostrelEntries, TheTransformerVoltageBaseDecidesWhatATappedWindingKeeps)
{
    // The tap of the case above at the parent's -2.5 %: ratio t = 1.05 x 0.975 = 1.02375 on
    // the tapped winding, whose share of the transformer's reactance is j0.05 pu.
    // On the tapped voltage that share stays j0.05 pu behind the tapped ratio: the case's
    // biquadratic with E = 1 / t and Z = 0.05 + j0.2 gives 0.865212224 pu at -7.136854°.
    // On the winding's rating its ohms stay, X = 0.05 x (Vrated / Vtapped)^2 = 0.05 / 0.975^2
    // = j0.0525970 pu behind the tapped ratio: Z = 0.05 + j0.2025970 and the biquadratic
    // V^4 + (2 (RP + XQ) - E^2) V^2 + |Z|^2 |S|^2 = 0, S = 0.6 + j0.3, gives 0.863901629 pu,
    // angle -atan2(XP - RQ, V^2 + RP + XQ) = -7.254376°.
    struct Base {
        const char *what;
        int32_t txBaseVoltage;
        double v3, angle3;
    } bases[] = {
        {"tapped voltage", 1, 0.865212224, -7.136854405},
        {"winding rating", 0, 0.863901629, -7.254375610},
    };
    for (const Base &b : bases) {
        SCOPED_TRACE(b.what);
        LoadFlowRecords records = threeBusWithTapChanger();
        records.setup.AutoTap = 2;
        records.setup.TxBaseVoltage = b.txBaseVoltage;
        records.taps.front().ParentPosition = -2.5f;
        ASSERT_EQ(solveThroughEntries(records), 0);
        const auto buses = fetchBusbarResults();
        ASSERT_EQ(buses.size(), 3u);
        EXPECT_NEAR(buses[2].RealVal1, b.v3, 2e-6);
        EXPECT_NEAR(buses[2].RealVal3, b.angle3, 1e-4);
    }
    // Without a tap moved both bases are the same transformer: the case's own solution.
    for (const int32_t base : {0, 1}) {
        LoadFlowRecords records = threeBusWithTapChanger();
        records.setup.TxBaseVoltage = base;
        ASSERT_EQ(solveThroughEntries(records), 0);
        EXPECT_NEAR(fetchBusbarResults()[2].RealVal1, 0.836478444, 2e-6) << "base " << base;
    }
}

TEST_F(VostrelEntries, StatusesAndTheirResults)
{
    // The iteration limit: a diagnostic status with results.
    LoadFlowRecords records = entriesCase("ieee14");
    records.setup.IterCount = 1;
    EXPECT_EQ(solveThroughEntries(records), 21001);
    EXPECT_EQ(fetchBusbarResults().size(), 14u);

    // No source anywhere: a failure without results.
    LoadFlowRecords dead = entriesCase("twobus");
    dead.infeeds.clear();
    EXPECT_EQ(solveThroughEntries(dead), 22001);
    int32_t error = 0;
    TLfBusbarResult *bus = nullptr;
    GetBusbarResult(&bus, &error);
    EXPECT_NE(error, 0);
    EXPECT_EQ(bus, nullptr);

    // An element on a busbar that was never passed: refused with the element named.
    LoadFlowRecords broken = entriesCase("twobus");
    broken.lines.front().Busbar2 = 99;
    EXPECT_EQ(solveThroughEntries(broken), 22003);
    const std::string listing = listingText();
    EXPECT_NE(listing.find("\": busbar 99 was not passed"), std::string::npos) << listing;
    const char *listingPath = nullptr, *results = nullptr, *data = nullptr;
    GetFileNames(&listingPath, &results, &data, &error);
    EXPECT_STREQ(results, "");
}

TEST_F(VostrelEntries, NoStateThatIsNoSolutionPassesAsSolved)
{
    // The two-bus case's line with a load admittance y at busbar 2: V2 = 1 / (1 + z y). With
    // y = 25 pu, V2 = 1 / (1.5 + j1.5) = 0.4714 pu: the mismatch meets the tolerance, but no
    // network runs there.
    struct Case {
        const char *what;
        void (*change)(LoadFlowRecords &);
        int32_t status;
        const char *listed;
        bool results;
    } cases[] = {
        {"a collapsed state", [](LoadFlowRecords &r) { r.addAdmittance(30, 2, 25.0, 0.0); }, 21003,
         "\"B2\" at 0.471405 pu lies outside 0.5 to 1.5 pu", true},
        {"a load that is no number",
         [](LoadFlowRecords &r) { r.addLoad(30, 2, std::numeric_limits<double>::infinity(), 0.0); }, 22004,
         "is not a finite number", false},
        {"no study base", [](LoadFlowRecords &r) { r.setup.BasePower = 0.0f; }, 22003,
         "The study base MVA must be greater than zero.", false},
        {"no study frequency", [](LoadFlowRecords &r) { r.setup.Frequency = 0.0f; }, 22003,
         "A study frequency must be greater than zero.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoadFlowRecords records = entriesCase("twobus");
        records.shunts.clear();
        c.change(records);
        EXPECT_EQ(solveThroughEntries(records), c.status);
        const std::string listing = listingText();
        EXPECT_NE(listing.find(c.listed), std::string::npos) << listing;
        int32_t error = 0;
        TLfBusbarResult *bus = nullptr;
        GetBusbarResult(&bus, &error);
        EXPECT_EQ(bus != nullptr, c.results);
    }
}

TEST_F(VostrelEntries, EntriesRefuseWhatTheyCannotUse)
{
    int32_t error = 0;
    CalculationCleanUp(&error);
    const TLfBusbarData busbar{};
    LoadBusbarData(&busbar, &error);
    EXPECT_EQ(error, 2); // before SetupCalculation
    SetupCalculation(nullptr, &error);
    EXPECT_EQ(error, 1);
    const TLfSetupData setup = defaultLoadFlowSetup();
    SetupCalculation(&setup, &error);
    EXPECT_EQ(error, 0);
    LoadBusbarData(&busbar, &error); // rated voltage 0
    EXPECT_EQ(error, 3);
    TLfTxData tx{};
    tx.WindingCount = 2; // windings missing
    LoadTxData(&tx, &error);
    EXPECT_EQ(error, 3);
    int32_t status = 1;
    SolveCalculation(&status);
    EXPECT_NE(status, 1);
    EXPECT_EQ(status, 22002);
    int32_t mode = 0, size = 0;
    const uint8_t *block = nullptr;
    const char *file = nullptr;
    GetTDFBlock(&mode, &block, &file, &size, &error);
    EXPECT_EQ(error, 4);
}

TEST_F(VostrelEntries, ResultBlockRebuildsTheSolvedNetwork)
{
    LoadFlowRecords records = entriesCase("threebus-tap");
    ASSERT_EQ(solveThroughEntries(records), 0);
    const auto buses = fetchBusbarResults();
    int32_t mode = 0, size = 0, error = 0;
    const uint8_t *block = nullptr;
    const char *file = nullptr;
    GetTDFBlock(&mode, &block, &file, &size, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(mode, 1);
    EXPECT_STREQ(file, "");
    const TdfContents contents = readTdfBlock(block, static_cast<size_t>(size));
    EXPECT_EQ(contents.baseMva, 100.0);
    int found = 0;
    for (const TdfNode &n : contents.nodes)
        for (const TLfBusbarResult &b : buses)
            if (n.busbar == b.Seqno) {
                ++found;
                EXPECT_NEAR(n.vm, b.RealVal1, 1e-6);
            }
    EXPECT_EQ(found, 3);
    // The line and the transformer's two windings, with the transformer's ratio.
    ASSERT_EQ(contents.branches.size(), 3u);
    EXPECT_EQ(contents.branches[0].typeCode, 2);
    EXPECT_EQ(contents.branches[1].typeCode, 41);
    EXPECT_NEAR(contents.branches[1].ratio, 1.05, 1e-6);
    EXPECT_EQ(contents.sources.size(), 1u);
    EXPECT_EQ(contents.loads.size(), 1u);
    EXPECT_NEAR(contents.loads[0].p, 60.0, 1e-4);
    EXPECT_EQ(contents.loads[0].shuntType, 1); // the shunt's kind: a fixed load
    EXPECT_EQ(contents.branches[0].xc, 0.0);
}

// A series capacitor's reactance is its capacitive part in the block, apart from any inductive
// part, so that the harmonic engines can let each follow the frequency its own way; a fixed
// admittance keeps its shunt kind.
TEST_F(VostrelEntries, ResultBlockKeepsSeriesCapacitorsAndShuntKinds)
{
    LoadFlowRecords records = entriesCase("threebus-tap");
    records.addSeriesElement(70, 2, 3, 0.0, -5.0);
    records.addSeriesElement(71, 2, 3, 1.0, 20.0);
    records.addAdmittance(72, 3, 0.0, 0.1);
    ASSERT_EQ(solveThroughEntries(records), 0);
    int32_t mode = 0, size = 0, error = 0;
    const uint8_t *block = nullptr;
    const char *file = nullptr;
    GetTDFBlock(&mode, &block, &file, &size, &error);
    ASSERT_EQ(error, 0);
    const TdfContents contents = readTdfBlock(block, static_cast<size_t>(size));
    int seen = 0;
    for (const TdfBranch &b : contents.branches) {
        if (b.typeCode != 14)
            continue;
        ++seen;
        if (b.seqno == 70) {
            EXPECT_NEAR(b.x1, -0.05, 1e-7);
            EXPECT_NEAR(b.xc, 0.05, 1e-7);
        } else {
            EXPECT_NEAR(b.x1, 0.2, 1e-7);
            EXPECT_EQ(b.xc, 0.0);
        }
    }
    EXPECT_EQ(seen, 2);
    ASSERT_EQ(contents.loads.size(), 2u);
    EXPECT_EQ(contents.loads[1].seqno, 72);
    EXPECT_EQ(contents.loads[1].shuntType, 9);
    // By kind: the fixed load all constant power, the admittance all constant impedance, and
    // each draws by its kinds at the solved voltage what it draws.
    const TdfLoad &fixed = contents.loads[0], &admittance = contents.loads[1];
    EXPECT_GT(fixed.pPower, 0.0);
    EXPECT_EQ(std::vector<double>({fixed.pCurrent, fixed.qCurrent, fixed.pImpedance, fixed.qImpedance}),
              std::vector<double>(4, 0.0));
    EXPECT_EQ(std::vector<double>({admittance.pPower, admittance.qPower, admittance.pCurrent, admittance.qCurrent}),
              std::vector<double>(4, 0.0));
    EXPECT_LT(admittance.qImpedance, 0.0); // capacitive: it gives reactive power
    for (const TdfLoad &l : contents.loads) {
        const double v = contents.nodes[l.node].vm;
        EXPECT_NEAR((l.pPower + l.pCurrent * v + l.pImpedance * v * v) * contents.baseMva, l.p, 1e-6) << l.seqno;
        EXPECT_NEAR((l.qPower + l.qCurrent * v + l.qImpedance * v * v) * contents.baseMva, l.q, 1e-6) << l.seqno;
    }
}

TEST(TdfBlock, RoundTripsFieldByFieldAndRefusesDamage)
{
    TdfContents c;
    c.baseMva = 50.0;
    c.frequency = 60.0;
    c.status = 21001;
    c.nodes = {{7, 11.0, 1, 0, 1.01, -0.1}, {0, 0.0, 0, 2, 0.0, 0.0}};
    TdfBranch br;
    br.typeCode = 42;
    br.seqno = 9;
    br.fromNode = 0;
    br.toNode = 1;
    br.inService = 1;
    br.r1 = 0.1, br.x1 = 0.2, br.b1 = 0.3, br.r0 = 0.4, br.x0 = 0.5, br.b0 = 0.6;
    br.ratio = 1.025, br.shift = 0.5;
    br.earthFrom = 2, br.earthTo = 0;
    br.neutralFromR = 1, br.neutralFromX = 2, br.neutralToR = 3, br.neutralToX = 4;
    br.tapPosition = -3;
    br.pFrom = 5, br.qFrom = 6, br.pTo = 7, br.qTo = 8;
    br.neutralEarth = 31;
    br.busbarFrom = 7;
    br.xc = 0.25;
    c.branches = {br};
    c.sources = {{8, 3, 1, 1, 0.01, 0.2, 0.02, 0.3, 0.03, 0.4, 12.5, -3.5, 40.0, 32, 1, 8, {1, 2, 3, 4, 5, 6, 7}, 0.02}};
    c.busbars = {{7, 0, "SUB-A LV"}, {8, 0, "A NAME LONGER THAN ITS FIELD"}};
    c.busSections = {{5, 7, 8, 1}};
    c.loads = {{9, 4, 0, 0, 1.5, 0.5, 0.015, -0.005, 7, 19, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}};
    const std::vector<uint8_t> bytes = writeTdfBlock(c);
    const TdfContents back = readTdfBlock(bytes.data(), bytes.size());
    EXPECT_EQ(back.baseMva, c.baseMva);
    EXPECT_EQ(back.frequency, c.frequency);
    EXPECT_EQ(back.status, c.status);
    ASSERT_EQ(back.nodes.size(), 2u);
    EXPECT_EQ(back.nodes[0].busbar, 7);
    EXPECT_EQ(back.nodes[0].kv, 11.0);
    EXPECT_EQ(back.nodes[0].energised, 1);
    EXPECT_EQ(back.nodes[1].island, 2);
    EXPECT_EQ(back.nodes[0].vm, 1.01);
    EXPECT_EQ(back.nodes[0].va, -0.1);
    ASSERT_EQ(back.branches.size(), 1u);
    const TdfBranch &b = back.branches[0];
    EXPECT_EQ(std::vector<int32_t>({b.typeCode, b.seqno, b.fromNode, b.toNode, b.inService, b.earthFrom, b.earthTo, b.tapPosition}),
              std::vector<int32_t>({42, 9, 0, 1, 1, 2, 0, -3}));
    EXPECT_EQ(std::vector<double>({b.r1, b.x1, b.b1, b.r0, b.x0, b.b0, b.ratio, b.shift, b.neutralFromR, b.neutralFromX,
                                   b.neutralToR, b.neutralToX, b.pFrom, b.qFrom, b.pTo, b.qTo}),
              std::vector<double>({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 1.025, 0.5, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(back.sources.size(), 1u);
    const TdfSource &s = back.sources[0];
    EXPECT_EQ(std::vector<double>({s.r1, s.x1, s.r2, s.x2, s.r0, s.x0, s.p, s.q}),
              std::vector<double>({0.01, 0.2, 0.02, 0.3, 0.03, 0.4, 12.5, -3.5}));
    EXPECT_EQ(std::vector<int32_t>({s.typeCode, s.seqno, s.node, s.inService, s.neutralEarth, s.motor}),
              std::vector<int32_t>({8, 3, 1, 1, 32, 1}));
    EXPECT_EQ(s.ratingMva, 40.0);
    EXPECT_EQ(std::vector<double>(std::begin(s.circuit), std::end(s.circuit)), std::vector<double>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s.slip, 0.02);
    EXPECT_EQ(b.neutralEarth, 31);
    ASSERT_EQ(back.busbars.size(), 2u);
    EXPECT_EQ(back.busbars[1].seqno, 8);
    EXPECT_EQ(back.busbars[1].node, 0);
    EXPECT_EQ(back.busbars[0].name, "SUB-A LV");
    EXPECT_EQ(back.busbars[1].name, "A NAME LONGE"); // its first twelve characters
    EXPECT_EQ(std::vector<int32_t>({b.busbarFrom, b.busbarTo, s.busbar, back.loads.at(0).busbar}),
              std::vector<int32_t>({7, 0, 8, 7}));
    ASSERT_EQ(back.busSections.size(), 1u);
    EXPECT_EQ(std::vector<int32_t>({back.busSections[0].seqno, back.busSections[0].busbar1,
                                    back.busSections[0].busbar2, back.busSections[0].closed}),
              std::vector<int32_t>({5, 7, 8, 1}));
    ASSERT_EQ(back.loads.size(), 1u);
    EXPECT_EQ(std::vector<double>({back.loads[0].p, back.loads[0].q, back.loads[0].g, back.loads[0].b}),
              std::vector<double>({1.5, 0.5, 0.015, -0.005}));
    EXPECT_EQ(back.loads[0].inService, 0);
    EXPECT_EQ(back.loads[0].shuntType, 19);
    const TdfLoad &l = back.loads[0];
    EXPECT_EQ(std::vector<double>({l.pPower, l.qPower, l.pCurrent, l.qCurrent, l.pImpedance, l.qImpedance}),
              std::vector<double>({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
    EXPECT_EQ(b.xc, 0.25);
    EXPECT_EQ(back.version, kTdfVersion);

    // Every shorter block is refused, not read past its end.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_THROW(readTdfBlock(bytes.data(), cut), TdfError) << cut;
    std::vector<uint8_t> damaged = bytes;
    for (uint8_t version : {0u, kTdfVersion + 1}) {
        damaged[4] = version;
        EXPECT_THROW(readTdfBlock(damaged.data(), damaged.size()), TdfError) << int(version);
    }
    damaged = bytes;
    damaged[28] = 0xff; // node count far beyond the block (after magic, version, two reals, status)
    EXPECT_THROW(readTdfBlock(damaged.data(), damaged.size()), TdfError);
    damaged = bytes;
    damaged.push_back(0);
    EXPECT_THROW(readTdfBlock(damaged.data(), damaged.size()), TdfError);
}

// A block stored by an earlier load flow (the first version) is still read: its busbars are
// the nodes' busbar numbers.
TEST(TdfBlock, ReadsTheFirstVersion)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const auto &v) {
        const auto *p = reinterpret_cast<const uint8_t *>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    };
    put(kTdfMagic);
    put(uint32_t{1});
    put(100.0);
    put(50.0);
    put(int32_t{0});
    put(uint32_t{2});
    for (int32_t busbar : {12, 0}) {
        put(busbar);
        put(11.0);
        put(int32_t{1});
        put(int32_t{0});
        put(1.0);
        put(0.0);
    }
    for (int section = 0; section < 3; ++section)
        put(uint32_t{0});
    const TdfContents c = readTdfBlock(bytes.data(), bytes.size());
    ASSERT_EQ(c.busbars.size(), 1u);
    EXPECT_EQ(c.busbars[0].seqno, 12);
    EXPECT_EQ(c.busbars[0].node, 0);
    EXPECT_TRUE(c.busSections.empty());
}

TEST_F(VostrelEntries, FilesOnlyInAPrivateFolderOfTheRun)
{
    LoadFlowRecords records = entriesCase("twobus");
    ASSERT_EQ(solveThroughEntries(records), 0);
    const char *listing = nullptr, *results = nullptr, *data = nullptr;
    int32_t error = 0;
    GetFileNames(&listing, &results, &data, &error);
    ASSERT_EQ(error, 0);
    const std::string listingPath = listing;
    const std::string folder = listingPath.substr(0, listingPath.rfind('/'));
    EXPECT_EQ(folder.rfind(work_ + "/", 0), 0u) << folder;
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char *path : {listing, results, data}) {
        std::ifstream in(path);
        EXPECT_TRUE(in.good()) << path;
        EXPECT_EQ(std::string(path).rfind(folder + "/", 0), 0u);
    }
    std::ifstream in(listingPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("B2"), std::string::npos);
    CalculationCleanUp(&error);
    EXPECT_NE(stat(folder.c_str(), &st), 0); // gone with the run

    // A work folder open to other users is not written into; the results still come.
    ASSERT_EQ(chmod(work_.c_str(), 0777), 0);
    ASSERT_EQ(solveThroughEntries(records), 0);
    GetFileNames(&listing, &results, &data, &error);
    EXPECT_STREQ(listing, "");
    EXPECT_EQ(fetchBusbarResults().size(), 2u);
}

} // namespace
