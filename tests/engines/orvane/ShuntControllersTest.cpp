// A controlled shunt's controller stepping inside the engine, through its entries: the shunt
// case of tests/data/transient/controllers (README.md there) against its hand-derived response.

#include "bench/orvane/OrvaneCase.h"
#include "bench/vostrel/BenchMachine.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

using namespace orvane::bench;

namespace {

std::string shuntFile(const char *name) { return std::string(sourcepaths::TransientData()) + "/controllers/" + name; }

class ShuntControllers : public ::testing::Test {
protected:
    vostrel::bench::BenchWorkFolder work{"orvane-shunt-controllers-test"};
};

// Busbar 2 behind x = 0.1 pu from an infinite busbar draws 60 MW (an admittance from the load
// flow's solution) beside its controlled shunt, B = 0.2 pu on 100 MVA, 40 MVA rated: its
// susceptance multiplier starts at 0.5. The load flow's voltage there solves
// |V|^2 = 1 / ((1 - xB)^2 + (xP / |V|^2)^2): 1.0186365 pu, which the controller's external
// parameter (target voltage) holds, so nothing moves before the load is switched off at 1 s.
// Then the integrator (T 0.01 s) on target less terminal voltage trims the susceptance until
// V = 1 / (1 - xB) is the target again: B = (1 - 1 / 1.0186365) / 0.1 = 0.182955 pu, a multiplier
// of 0.457388, and the shunt sends B V^2 = 18.98 MVAr. Linearised about it, dV/dm = 0.04 V^2,
// so the multiplier approaches with a time constant of 0.01 / (0.04 x 1.037620) = 0.2409 s.
TEST_F(ShuntControllers, VoltageControllerTrimsTheSusceptanceByItsBlockEquations)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(shuntFile("shunt.m"));
    const DynCase dyn = readDynCase(shuntFile("shunt.dyn.json"));
    std::map<double, double> multiplier, voltage, error; // by time
    double q = 0.0;
    const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
        const std::string id = r.id;
        if (id == "9/100002/5")
            multiplier[r.t] = r.value;
        if (id == "9/100002/6")
            voltage[r.t] = r.value;
        if (id == "SVC.controller.6")
            error[r.t] = r.value;
        if (std::string(r.kind) == "shunt" && id == "100002" && std::string(r.quantity) == "q_mvar")
            q = r.value;
    });
    ASSERT_EQ(outcome.error, 0);
    ASSERT_GT(multiplier.size(), 80u);
    ASSERT_EQ(voltage.size(), multiplier.size());
    const double target = 1.0186365, final = (1.0 - 1.0 / target) / 0.1 / 0.4, tau = 0.01 / (0.04 * target * target);
    for (const auto &[t, m] : multiplier) {
        if (t < 0.999) {
            EXPECT_NEAR(m, 0.5, 1e-6) << t;
            EXPECT_NEAR(voltage[t], target, 1e-6) << t;
        } else if (t > 1.001 && t < 1.5) {
            // The linearised response, within 2 % of the change.
            EXPECT_NEAR(m, final + (0.5 - final) * std::exp(-(t - 1.0) / tau), 0.02 * (0.5 - final)) << t;
        }
    }
    EXPECT_NEAR(multiplier.rbegin()->first, 4.0, 1e-6);
    EXPECT_NEAR(multiplier.rbegin()->second, final, 1e-5);
    EXPECT_NEAR(voltage.rbegin()->second, target, 1e-6);
    // The shunt sends B V^2 on 100 MVA; the controller's error output (signal 10) is the
    // integrator's input, back at 0.
    EXPECT_NEAR(q, -final * 0.4 * target * target * 100.0, 1e-3);
    EXPECT_NEAR(error.rbegin()->second, 0.0, 1e-6);
    const auto afterEvent = error.lower_bound(1.04);
    ASSERT_NE(afterEvent, error.end());
    EXPECT_NEAR(afterEvent->second, target - voltage[afterEvent->first], 1e-7);
    EXPECT_GT(std::abs(afterEvent->second), 1e-4) << "the error does not follow the voltage";
    // Its block results file: the model's key, the shunt's sequence number, ".UFL".
    ASSERT_EQ(outcome.blockResults.count("SVC1100002.UFL"), 1u);
    float stored = 0.0f;
    std::memcpy(&stored, outcome.blockResults.at("SVC1100002.UFL").data() + 3 * 256 + 12, 4);
    EXPECT_NEAR(stored, final, 1e-5);
}

// A shunt whose controller drives multipliers of a rating it does not have, and a plot of a block
// its model (6 blocks) lacks, are refused by the entries that take them.
TEST_F(ShuntControllers, ARatinglessShuntAndAPlotOfAMissingBlockAreRefused)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(shuntFile("shunt.m"));
    const struct {
        double mva;
        int plot;
        const char *expected;
    } cases[] = {{0.0, 0, "LoadCtrShuntData failed with error 5"}, {40.0, 4007, "LoadPlotParameters failed with error 7"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        DynCase dyn = readDynCase(shuntFile("shunt.dyn.json"));
        dyn.shunts[0].mva = c.mva;
        if (c.plot)
            dyn.plots.push_back({9, 100002, c.plot});
        try {
            runCase(mpc, dyn, [](const CaseRow &) {});
            ADD_FAILURE() << "not refused";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.expected);
        }
    }
}

} // namespace
