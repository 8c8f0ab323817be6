// A machine's governor model stepping inside the engine, through its entries: the droop case of
// tests/data/transient/controllers (README.md there) against its hand-derived steady state, the
// block results file it leaves in the run folder, and a model the engine refuses.

#include "bench/orvane/OrvaneCase.h"
#include "bench/vostrel/BenchMachine.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace orvane::bench;

namespace {

std::string controllerFile(const char *name)
{
    return std::string(sourcepaths::TransientData()) + "/controllers/" + name;
}

class MachineControllers : public ::testing::Test {
protected:
    vostrel::bench::BenchWorkFolder work{"orvane-controllers-test"};
};

// One machine alone with its loads, R 0.05 on 100 MVA: losing 20 MW of constant-power load
// (ΔP = -0.2 pu) settles the speed at 1 - R ΔP = 1.01 pu and the mechanical power at 0.5 pu.
TEST_F(MachineControllers, DroopGovernorSettlesAtTheDroopSpeed)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(controllerFile("droop.m"));
    const DynCase dyn = readDynCase(controllerFile("droop.dyn.json"));
    double speed = 0.0, p = 0.0, lastT = -1.0, before = 0.0;
    std::map<std::string, double> blocks; // the governor's block plots at the end
    const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
        if (std::string(r.kind) == "block") {
            EXPECT_STREQ(r.quantity, "output");
            blocks[r.id] = r.value;
        }
        if (std::string(r.kind) != "machine")
            return;
        if (std::string(r.quantity) == "speed_pu") {
            speed = r.value, lastT = r.t;
            if (r.t < 0.99)
                before = std::max(before, std::abs(r.value - 1.0));
        }
        if (std::string(r.quantity) == "p_mw")
            p = r.value;
    });
    ASSERT_EQ(outcome.error, 0);
    EXPECT_NEAR(lastT, 12.0, 1e-6);
    EXPECT_LT(before, 1e-7) << "the governor does not start in steady state";
    EXPECT_NEAR(speed, 1.01, 1e-4);
    EXPECT_NEAR(p, 50.0, 1e-3);
    // Its blocks plotted at each output: the speed, the droop's -0.2, the turbine's 0.5.
    ASSERT_EQ(blocks.size(), 8u);
    EXPECT_NEAR(blocks["G1.governor.1"], 1.01, 1e-4);
    EXPECT_NEAR(blocks["G1.governor.4"], -0.2, 2e-3);
    EXPECT_NEAR(blocks["G1.governor.8"], 0.5, 2e-4);

    // The model's key, the machine's sequence number, ".UFL": one record per block, its
    // sequence number, block code and output.
    ASSERT_EQ(outcome.blockResults.count("DROOP51.UFL"), 1u);
    const std::string &bytes = outcome.blockResults.at("DROOP51.UFL");
    ASSERT_EQ(bytes.size(), 8u * 256u);
    struct Expected {
        int seqNo, bCode;
        double output;
    };
    // Speed 1.01; the error 1 - 1.01 times 20; the load reference at the initial 0.7 pu; the
    // turbine's output at the new load, 0.5 pu.
    const Expected expected[] = {{1, 10, 1.01}, {2, 13, 1.0}, {3, 24, -0.01}, {4, 36, -0.2},
                                 {5, 12, 0.7},  {6, 24, 0.5}, {7, 16, 0.5},   {8, 11, 0.5}};
    for (const Expected &e : expected) {
        SCOPED_TRACE("block " + std::to_string(e.seqNo));
        const char *record = bytes.data() + 256 * (e.seqNo - 1);
        int32_t seqNo = 0, code = 0;
        float output = 0.0f;
        std::memcpy(&seqNo, record, 4);
        std::memcpy(&code, record + 4, 4);
        std::memcpy(&output, record + 12, 4);
        EXPECT_EQ(seqNo, e.seqNo);
        EXPECT_EQ(code, e.bCode);
        EXPECT_NEAR(output, e.output, 2e-4);
    }
}

// The droop governor reading the speed as the sensed machine's (the machine itself) or as the
// frequency of the sensed busbar (the machine's own): in steady state either is the machine's
// speed, so the case settles at 1 - R ΔP = 1.01 as with the machine's own speed signal.
TEST_F(MachineControllers, SensedSignalsFeedTheGovernor)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(controllerFile("droop.m"));
    const struct {
        const char *file;
        int busbar;
        std::pair<int, int> machine;
    } cases[] = {{"droop_sensed_governor.model.json", 0, {8, 1}}, {"droop_busbar_governor.model.json", 1, {0, 0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        DynCase dyn = readDynCase(controllerFile("droop.dyn.json"));
        dyn.machines[0].governor = controllerFile(c.file);
        dyn.machines[0].sensedBusbar = c.busbar;
        dyn.machines[0].sensedMachine = c.machine;
        double speed = 0.0, before = 0.0;
        const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
            if (std::string(r.kind) == "machine" && std::string(r.quantity) == "speed_pu") {
                speed = r.value;
                if (r.t < 0.99)
                    before = std::max(before, std::abs(r.value - 1.0));
            }
        });
        ASSERT_EQ(outcome.error, 0);
        EXPECT_LT(before, 1e-7) << "the governor does not start in steady state";
        EXPECT_NEAR(speed, 1.01, 1e-4);
    }
}

// The governor's events on the droop case, each against its hand value (README.md there).
TEST_F(MachineControllers, GovernorEventsActAsDocumented)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(controllerFile("droop.m"));
    auto event = [](double t, int kind, double value) {
        DynEvent e;
        e.t = t, e.what = "set_point", e.gen = 1, e.kind = kind, e.value = value;
        return e;
    };
    DynEvent loadLoss;
    loadLoss.t = 1.0, loadLoss.what = "open", loadLoss.load = 3;
    struct Case {
        const char *what;
        std::vector<DynEvent> events;
        double speed;  // at the end
        double output; // the governor's Output block at the end (pu)
    };
    const Case cases[] = {
        // The load reference lowered to 60 MW: 0.6 + 20 (1 - speed) = 0.7 gives 0.995.
        {"a power set point", {event(1.0, 14, 60.0)}, 0.995, 0.7},
        // The governor's variable set point in pu: as above.
        {"a speed set point", {event(1.0, 13, 0.6)}, 0.995, 0.7},
        // Off before the load loss: the mechanical power stays at 0.7 and the speed runs away.
        {"the governor off", {event(0.5, 11, 0.0), loadLoss}, -1.0, 0.7},
        // Off, then on again at the same state: nothing moves.
        {"off and on before anything changes", {event(0.5, 11, 0.0), event(0.7, 12, 0.0), loadLoss}, 1.01, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DynCase dyn = readDynCase(controllerFile("droop.dyn.json"));
        dyn.events = c.events;
        double speed = 0.0, at11 = 0.0;
        const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
            if (std::string(r.kind) == "machine" && std::string(r.quantity) == "speed_pu") {
                speed = r.value;
                if (std::abs(r.t - 11.0) < 1e-6)
                    at11 = r.value;
            }
        });
        ASSERT_EQ(outcome.error, 0);
        if (c.speed > 0.0)
            EXPECT_NEAR(speed, c.speed, 1e-4);
        else
            EXPECT_GT(speed, at11 + 0.005) << "the speed keeps rising with the governor off";
        ASSERT_EQ(outcome.blockResults.count("DROOP51.UFL"), 1u);
        float output = 0.0f;
        std::memcpy(&output, outcome.blockResults.at("DROOP51.UFL").data() + 7 * 256 + 12, 4);
        EXPECT_NEAR(output, c.output, 2e-4);
    }
}

// A detailed machine with the example exciter (a lag K 50 on set point less terminal voltage)
// and the droop governor: steady before the load loss, and in every steady state the lag's
// input is efd / K, so terminal voltage + efd / 50 stays at its initial value.
TEST_F(MachineControllers, ExciterHoldsItsSteadyStateRelation)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(controllerFile("droop.m"));
    const DynCase dyn = readDynCase(controllerFile("avr.dyn.json"));
    std::map<double, std::pair<double, double>> rows; // t -> (efd, terminal voltage)
    const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
        if (std::string(r.kind) != "plot")
            return;
        (r.id == "8/1/6" ? rows[r.t].first : rows[r.t].second) = r.value;
    });
    ASSERT_EQ(outcome.error, 0);
    ASSERT_GT(rows.size(), 100u);
    const auto [efd0, v0] = rows.begin()->second;
    for (const auto &[t, row] : rows)
        if (t < 0.999) {
            EXPECT_NEAR(row.first, efd0, 1e-6) << t;
            EXPECT_NEAR(row.second, v0, 1e-6) << t;
        }
    const auto [efd, v] = rows.rbegin()->second;
    EXPECT_NEAR(rows.rbegin()->first, 6.0, 1e-6);
    EXPECT_GT(std::abs(efd - efd0), 0.1) << "the exciter does not act";
    EXPECT_NEAR(v + efd / 50.0, v0 + efd0 / 50.0, 1e-4);
    EXPECT_EQ(outcome.blockResults.count("EXC501.UFL"), 1u);
}

TEST_F(MachineControllers, AModelReadingASignalTheEngineDoesNotGiveIsRefused)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(controllerFile("droop.m"));
    DynCase dyn = readDynCase(controllerFile("droop.dyn.json"));
    dyn.machines[0].governor = controllerFile("branch_power_governor.model.json");
    try {
        runCase(mpc, dyn, [](const CaseRow &) {});
        ADD_FAILURE() << "not refused";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "LoadSyncMachineData failed with error 15");
    }
}

// A block plot names a block of the machine's models: the governor has 8, the AVR none.
TEST_F(MachineControllers, APlotOfABlockTheModelsLackIsRefused)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(controllerFile("droop.m"));
    for (int code : {2009, 1001}) {
        SCOPED_TRACE(code);
        DynCase dyn = readDynCase(controllerFile("droop.dyn.json"));
        dyn.plots.push_back({8, 1, code});
        try {
            runCase(mpc, dyn, [](const CaseRow &) {});
            ADD_FAILURE() << "not refused";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "LoadPlotParameters failed with error 7");
        }
    }
}

// The textbook nine-busbar system (MATPOWER's case9) with its machines' two-axis data on 100 MVA
// and an IEEE type DC1 exciter on each (KA 20, TA 0.2 s, KE 1, TE 0.314 s, KF 0.063, TF 0.35 s,
// unsaturated), losing branch 8 (busbars 8 to 9) at 1 s: README.md there.
TEST_F(MachineControllers, NineBusbarDc1ExcitersStartOnThePublishedFieldVoltages)
{
    const vostrel::bench::MatpowerCase mpc =
        vostrel::bench::readMatpowerCase(std::string(sourcepaths::LoadFlowData()) + "/wscc9/case.m");
    const DynCase dyn = readDynCase(controllerFile("wscc9_dc1.dyn.json"));
    std::map<double, std::map<std::string, double>> rows; // t -> plot or block -> value
    std::map<std::string, double> angle0;
    const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
        if (std::string(r.kind) == "plot" || std::string(r.kind) == "block")
            rows[r.t][r.id] = r.value;
        if (r.t == 0.0 && std::string(r.kind) == "machine" && std::string(r.quantity) == "angle_deg")
            angle0[r.id] = r.value;
    });
    ASSERT_EQ(outcome.error, 0);
    ASSERT_GT(rows.size(), 700u);
    EXPECT_NEAR(rows.rbegin()->first, 40.0, 1e-6);
    // The published initial state: rotor angles 3.58, 61.1 and 54.1 degrees, field voltages
    // 1.082, 1.790 and 1.403 pu; by hand from the load flow, E = V + j xq I gives the angle and
    // efd = |E| + (xd - xq) Id.
    const double published[3] = {1.082, 1.790, 1.403}, angles[3] = {3.58, 61.10, 54.14};
    const auto &start = rows.begin()->second;
    for (int g = 0; g < 3; ++g) {
        const std::string id = "8/" + std::to_string(g + 1);
        SCOPED_TRACE(id);
        EXPECT_NEAR(start.at(id + "/6"), published[g], 1.1e-3);
        EXPECT_NEAR(angle0.at("G" + std::to_string(g + 1)), angles[g], 0.05);
        const double setPoint = start.at(id + "/8") + start.at(id + "/6") / 20.0;
        double moved = 0.0;
        for (const auto &[t, at] : rows) {
            if (t < 0.999) {
                EXPECT_NEAR(at.at(id + "/6"), start.at(id + "/6"), 1e-6) << t;
                EXPECT_NEAR(at.at(id + "/8"), start.at(id + "/8"), 1e-6) << t;
            }
            moved = std::max(moved, std::abs(at.at(id + "/6") - start.at(id + "/6")));
        }
        EXPECT_GT(moved, 0.1) << "the exciter does not act";
        // Settled: the rate feedback back at 0 and VR = KE efd, so the regulator's input
        // Vref - Vt is KE efd / KA: Vt + efd / 20 is the set point again.
        const auto &end = rows.rbegin()->second;
        EXPECT_NEAR(end.at(id + "/8") + end.at(id + "/6") / 20.0, setPoint, 1e-4);
    }
    // The first machine's regulator (block 4) at KE efd, its set point (block 2) where it began.
    const auto &end = rows.rbegin()->second;
    EXPECT_NEAR(end.at("G1.avr.4"), end.at("8/1/6"), 1e-4);
    EXPECT_NEAR(end.at("G1.avr.2"), start.at("8/1/8") + start.at("8/1/6") / 20.0, 1e-6);
}

} // namespace
