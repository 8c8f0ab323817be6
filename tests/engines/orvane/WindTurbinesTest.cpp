// Wind turbine generators through the engine's entries (the benchmark's case reader), on an
// infinite busbar (tests/data/transient/wind.m), their models driven by a step of the wind from
// 10 to 13 m/s at 1 s (the wind's function started at 0.5 s and stopped, held, at 3 s before it
// falls back): the hand's own integration of the turbine's rotor and the converter's lag
// (README.md there).

#include "bench/orvane/OrvaneCase.h"
#include "bench/vostrel/BenchMachine.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string>

using namespace orvane::bench;
using Complex = std::complex<double>;

// Apart from the other tests of the program, which are built with this one.
namespace windturbines {

std::string windFile(const char *name) { return std::string(sourcepaths::TransientData()) + "/" + name; }

// The wind-speed converter's curve 3 (the maker's table) at 10 and 13 m/s.
constexpr double kPower10 = 0.4855, kPower13 = 0.907;
constexpr double kMva = 2.0, kH = 3.0, kP0 = 1.0; // the turbine's rating, inertia and dispatch (MW)
constexpr double kRs = 0.01, kXs = 0.1, kXm = 3.0, kRr = 0.01, kXr = 0.1;

// The turbine on wind.m with its model ("" none); params: the model's external parameters.
DynCase windCase(const char *machine, const char *model, double step, const char *params = "")
{
    char json[2048];
    std::snprintf(json, sizeof json,
                  R"({"frequency_hz": 50, "end_s": 6.0, "step_s": %g, "max_step_s": %g, "output_step_s": 0.01,
                      "machines": [{"id": "GRID", "gen": 1, "model": "infeed", "x_pu": 0},
                                   {"id": "W", "gen": 2, "model": "wind", "machine": "%s", "mva": %g, %s
                                    "wind": [[0, 10], [0.5, 10], [0.5, 13], [3, 13], [3, 10]],
                                    "turbine": "%s" %s}],
                      "events": [{"t_s": 0.5, "do": "wind_start", "gen": 2}, {"t_s": 3.0, "do": "wind_stop", "gen": 2}],
                      "plots": [{"type_code": 15, "seqno": 2, "quantity": 0}]})",
                  step, step, machine, kMva,
                  std::string(machine) == "induction"
                      ? R"("h_s": 3, "rs_pu": 0.01, "xs_pu": 0.1, "xm_pu": 3, "rr_pu": 0.01, "xr_pu": 0.1,)"
                      : "",
                  *model ? windFile(model).c_str() : "", params);
    return parseDynCase(json);
}

// The turbine's rows by time: its speed (plotted) and its power (MW).
struct TurbineRow {
    double speed = 0.0, p = 0.0, q = 0.0;
    std::map<std::string, double> blocks; // its model's blocks, plotted ("W.turbine.5")
};
std::map<double, TurbineRow> turbineRows(const DynCase &dyn)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(windFile("wind.m"));
    std::map<double, TurbineRow> rows;
    const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
        if (std::string(r.kind) == "plot")
            rows[r.t].speed = r.value;
        if (std::string(r.kind) == "block")
            rows[r.t].blocks[r.id] = r.value;
        if (r.id == "W" && std::string(r.quantity) == "p_mw")
            rows[r.t].p = r.value;
        if (r.id == "W" && std::string(r.quantity) == "q_mvar")
            rows[r.t].q = r.value;
    });
    EXPECT_EQ(outcome.error, 0);
    return rows;
}

// The induction machine by its circuit at 1 pu: the air-gap torque (negative generating) and
// the power it sends into the network at a slip.
struct Circuit {
    Complex drawn(double s) const
    {
        const Complex zr(kRr / s, kXr), zm(0.0, kXm);
        return 1.0 / (Complex(kRs, kXs) + zm * zr / (zm + zr));
    }
    double torque(double s) const
    {
        const Complex zr(kRr / s, kXr), zm(0.0, kXm);
        const Complex rotor = drawn(s) * zm / (zm + zr);
        return std::norm(rotor) * kRr / s;
    }
    double output(double s) const { return -drawn(s).real(); }
    // The slip (below 0, before pull-out) where a function of it, falling with it, meets a value.
    template <typename F>
    static double slipWhere(F f, double value)
    {
        double lo = -1e-9, hi = -0.05;
        for (int k = 0; k < 200; ++k) {
            const double mid = 0.5 * (lo + hi);
            (f(mid) < value ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
};

// A turbine model (wind to mechanical power by the converter's curve, its set point taking the
// initial power) drives the induction machine: the mechanical power steps by the curve's
// difference at 1 s and the rotor swings by 2H dw/dt = Pm / w + Te(1 - w) to the slip where the
// machine's torque meets the turbine's. The hand integrates that equation by Runge-Kutta.
TEST(WindTurbines, TurbineModelSwingsTheInductionMachinesRotorByItsInertia)
{
    const Circuit c;
    ASSERT_GT(c.output(-0.05), kP0 / kMva); // the dispatch lies before pull-out
    const double s0 = Circuit::slipWhere([&](double s) { return c.output(s); }, kP0 / kMva);
    const double pm0 = -c.torque(s0) * (1.0 - s0);
    const double pm1 = pm0 + kPower13 - kPower10;
    auto rate = [&](double t, double w) { return ((t > 1.0 ? pm1 : pm0) / w + c.torque(1.0 - w)) / (2.0 * kH); };
    std::map<long, double> hand; // hundredths of a second -> speed
    double w = 1.0 - s0;
    const double h = 1e-4;
    for (long k = 0; k <= 60000; ++k) {
        const double t = k * h;
        if (k % 100 == 0)
            hand[k / 100] = w;
        const double k1 = rate(t, w), k2 = rate(t + h / 2, w + h / 2 * k1), k3 = rate(t + h / 2, w + h / 2 * k2),
                     k4 = rate(t + h, w + h * k3);
        w += h / 6.0 * (k1 + 2 * k2 + 2 * k3 + k4);
    }
    const double s1 = Circuit::slipWhere([&](double s) { return -c.torque(s) * (1.0 - s); }, pm1);
    ASSERT_GT(hand.at(600), 1.0 - s1 - 1e-6); // settled by 6 s

    const std::map<double, TurbineRow> rows = turbineRows(windCase("induction", "wind_turbine.model.json", 0.001));
    ASSERT_GT(rows.size(), 600u);
    double largest = 0.0;
    for (const auto &[t, row] : rows)
        largest = std::max(largest, std::abs(row.speed - hand.at(std::lround(t * 100))));
    EXPECT_LT(largest, 1e-4);
    EXPECT_NEAR(rows.begin()->second.p, kP0, 1e-6);
    EXPECT_NEAR(rows.rbegin()->second.speed, 1.0 - s1, 1e-6);
    EXPECT_NEAR(rows.rbegin()->second.p, c.output(s1) * kMva, 1e-5);
}

// A doubly fed generator's model: the converter's real multiplier follows the curve's step
// through the turbine's lag of 0.5 s, its reactive one is the external parameter passed with the
// record (0.1, as the load flow's 0.2 MVAr on 2 MVA); on the infinite busbar the turbine gives
// each multiplier times its rating.
TEST(WindTurbines, ConverterModelGivesItsMultipliersPowerThroughTheTurbinesLag)
{
    const std::map<double, TurbineRow> rows =
        turbineRows(windCase("dfig", "wind_dfig.model.json", 0.001, R"(, "params": {"7": 0.1})"));
    ASSERT_GT(rows.size(), 600u);
    const double x0 = kP0 / kMva, step = kPower13 - kPower10;
    for (const auto &[t, row] : rows) {
        const double x = t <= 1.0 ? x0 : x0 + step * (1.0 - std::exp(-(t - 1.0) / 0.5));
        EXPECT_NEAR(row.p, x * kMva, 2e-3) << t;
        EXPECT_NEAR(row.q, 0.2, 1e-6) << t;
        EXPECT_EQ(row.speed, 1.0) << t;
    }
    // The model's blocks plotted: the wind, its power by the curve, the set point that took the
    // initial power, the lag and the external parameter.
    const std::map<std::string, double> &end = rows.rbegin()->second.blocks;
    ASSERT_EQ(end.size(), 8u);
    EXPECT_NEAR(end.at("W.turbine.1"), 13.0, 1e-6);
    EXPECT_NEAR(end.at("W.turbine.2"), kPower13, 1e-6);
    EXPECT_NEAR(end.at("W.turbine.3"), x0 - kPower10, 1e-6);
    EXPECT_NEAR(end.at("W.turbine.5"), x0 + step * (1.0 - std::exp(-5.0 / 0.5)), 1e-4);
    EXPECT_NEAR(end.at("W.turbine.7"), 0.1, 1e-6);
}

// A model whose outputs drive what the turbine does not have, or whose parameter the record
// passes no value for, is refused when it is passed (code 15); the wind's events of a turbine
// without a model, when they are (code 8).
TEST(WindTurbines, ModelsTheTurbineCannotRunAreRefused)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(windFile("wind.m"));
    const struct {
        const char *machine, *model, *params, *refusal;
    } rows[] = {{"induction", "wind_dfig.model.json", R"(, "params": {"7": 0.1})", "LoadWtgData failed with error 15"},
                {"dfig", "wind_turbine.model.json", "", "LoadWtgData failed with error 15"},
                {"dfig", "wind_dfig.model.json", "", "LoadWtgData failed with error 15"},
                {"dfig", "", "", "LoadEvents failed with error 8"}};
    for (const auto &row : rows) {
        try {
            runCase(mpc, windCase(row.machine, row.model, 0.01, row.params), [](const CaseRow &) {});
            ADD_FAILURE() << row.machine << " ran " << row.model;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(row.refusal), std::string::npos) << e.what();
        }
    }
}

} // namespace windturbines
