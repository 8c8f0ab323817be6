// The reference cases of tests/data/transient through the engine's entries (the benchmark's
// case reader): the equal-area critical clearing time of a machine on an infinite busbar, and
// the WSCC nine-busbar system against the textbook's own method, classical machines behind x'd
// on the network reduced to their internal nodes, integrated apart (README.md there).

#include "bench/orvane/OrvaneCase.h"
#include "bench/vostrel/BenchMachine.h"
#include "engines/vostrel/PowerFlow.h"
#include "tests/support/LoadFlowCases.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <string>
#include <vector>

using namespace orvane::bench;
using Complex = std::complex<double>;

namespace {

constexpr double kPi = std::numbers::pi;

std::string dataFile(const char *name) { return std::string(sourcepaths::TransientData()) + "/" + name; }

// Each machine's rotor angle (degrees) at each time written.
using AngleRows = std::map<double, std::map<std::string, double>>;

AngleRows angles(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn, CaseOutcome *outcome = nullptr)
{
    AngleRows rows;
    const CaseOutcome o = runCase(mpc, dyn, [&](const CaseRow &r) {
        if (std::string(r.quantity) == "angle_deg")
            rows[r.t][r.id] = r.value; // after an event's switching, its values replace those before
    });
    if (outcome)
        *outcome = o;
    return rows;
}

double largestSpread(const AngleRows &rows)
{
    double spread = 0.0;
    for (const auto &[t, byId] : rows) {
        double lo = 1e300, hi = -1e300;
        for (const auto &[id, a] : byId)
            lo = std::min(lo, a), hi = std::max(hi, a);
        spread = std::max(spread, hi - lo);
    }
    return spread;
}

// The sets of plot rows written from a time on, in order (an event's time gives two: before and
// after its switching); a set begins with the first plot's row. The run's code in error.
using PlotRows = std::vector<std::pair<double, std::map<std::string, double>>>;
PlotRows plotRows(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn, int32_t &error, double from = 0.0)
{
    PlotRows rows;
    const std::string first = std::to_string(dyn.plots.at(0).typeCode) + "/" + std::to_string(dyn.plots[0].seqno) + "/" +
                              std::to_string(dyn.plots[0].quantity);
    error = runCase(mpc, dyn, [&](const CaseRow &row) {
                if (std::string(row.kind) != "plot" || row.t < from - 1e-6)
                    return;
                if (row.id == first)
                    rows.emplace_back(row.t, std::map<std::string, double>{});
                rows.back().second[row.id] = row.value;
            }).error;
    return rows;
}

class TransientCases : public ::testing::Test {
protected:
    vostrel::bench::BenchWorkFolder work{"orvane-test"};
};

// --- One machine on an infinite busbar ------------------------------------------------------

constexpr double kSmibH = 5.0, kSmibXdp = 0.3, kSmibLine = 0.2, kSmibP = 0.9, kF = 60.0, kFaultAt = 0.5;

DynCase smibCase(double clearing)
{
    char json[1024];
    std::snprintf(json, sizeof json,
                  R"({"frequency_hz": %g, "end_s": %g, "step_s": 0.001, "max_step_s": 0.005, "output_step_s": 0.005,
                      "machines": [{"id": "G", "gen": 1, "model": "classical", "h_s": %g, "xdp_pu": %g},
                                   {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
                      "events": [{"t_s": %g, "do": "fault", "bus": 1, "type": 4, "r_ohm": 0, "x_ohm": 0},
                                 {"t_s": %.6f, "do": "clear", "bus": 1}]})",
                  kF, kFaultAt + 2.5, kSmibH, kSmibXdp, kFaultAt, kFaultAt + clearing);
    return parseDynCase(json);
}

// The equal-area criterion by hand: the busbar held at 1 pu sends P over the line, the machine's
// EMF stands behind x'd; a bolted terminal fault takes all its power, and clearing it restores
// the same network, so cos(dcr) = (pi - 2 d0) sin(d0) - cos(d0) and the machine, accelerating
// freely, reaches dcr at tcr = sqrt(4 H (dcr - d0) / (w0 Pm)).
double equalAreaClearingTime(double &d0)
{
    const double theta = std::asin(kSmibP * kSmibLine);
    const Complex v = std::polar(1.0, theta);
    const Complex i = (v - 1.0) / Complex(0.0, kSmibLine);
    const Complex e = v + Complex(0.0, kSmibXdp) * i;
    d0 = std::arg(e);
    const double dcr = std::acos((kPi - 2.0 * d0) * std::sin(d0) - std::cos(d0));
    return std::sqrt(4.0 * kSmibH * (dcr - d0) / (2.0 * kPi * kF * kSmibP));
}

TEST_F(TransientCases, MachineOnInfiniteBusbarHoldsJustInsideTheEqualAreaClearingTime)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    double d0 = 0.0;
    const double tcr = equalAreaClearingTime(d0);
    ASSERT_GT(tcr, 0.1);
    const AngleRows before = angles(mpc, smibCase(0.99 * tcr));
    ASSERT_GT(before.size(), 400u);
    EXPECT_NEAR(before.begin()->second.at("G"), d0 * 180.0 / kPi, 1e-4);
    double peak = 0.0;
    for (const auto &[t, byId] : before)
        peak = std::max(peak, byId.at("G"));
    EXPECT_LT(peak, 180.0) << "cleared at 0.99 tcr = " << 0.99 * tcr << " s";
    // After the peak it swings back below its starting angle's mirror.
    EXPECT_LT(before.rbegin()->second.at("G"), peak);
    const AngleRows after = angles(mpc, smibCase(1.01 * tcr));
    double beyond = 0.0;
    for (const auto &[t, byId] : after)
        beyond = std::max(beyond, byId.at("G"));
    EXPECT_GT(beyond, 180.0) << "cleared at 1.01 tcr = " << 1.01 * tcr << " s";
}

// A bolted phase-to-phase fault at the machine's busbar: the negative sequence there is the
// machine's j0.3 beside the line's j0.2 to the (stiff) infinite busbar, j0.12, which the positive
// sequence sees as a shunt at the busbar. The reactance between the EMF and the infinite busbar
// becomes 0.3 + 0.2 + 0.3 x 0.2 / 0.12 = 1.0 from 0.5, so the machine's power at the instant of
// the fault falls to half its 0.9 pu.
TEST_F(TransientCases, PhaseToPhaseFaultHalvesTheMachinesPowerAtOnce)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    const std::string json = R"({"frequency_hz": 60, "end_s": 0.6, "step_s": 0.001, "max_step_s": 0.005, "output_step_s": 0.1,
        "machines": [{"id": "G", "gen": 1, "model": "classical", "h_s": 5, "xdp_pu": 0.3},
                     {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
        "events": [{"t_s": 0.5, "do": "fault", "bus": 1, "type": 2, "r_ohm": 0, "x_ohm": 0}]})";
    std::vector<double> power; // the machine's MW at 0.5 s, before and after the fault
    runCase(mpc, parseDynCase(json), [&](const CaseRow &r) {
        if (r.id == "G" && std::string(r.quantity) == "p_mw" && std::abs(r.t - 0.5) < 1e-6)
            power.push_back(r.value);
    });
    ASSERT_EQ(power.size(), 2u);
    EXPECT_NEAR(power[0], 90.0, 1e-3);
    EXPECT_NEAR(power[1], 45.0, 1e-3);
}

// The fault's plots at the instant of a bolted fault at the machine's busbar, by hand: the
// positive sequence there is the machine's j0.3 beside the line's j0.2 to the infinite busbar,
// j0.12 behind the pre-fault 1 pu, and the negative sequence the same. Three-phase: 1/0.12 pu in
// each phase; phase to phase: I1 = 1/j0.24 = -I2, phase b and c sqrt 3 |I1|, phase a none, the
// positive- and negative-sequence voltages half the pre-fault, the faulted phases' |a^2 V1 + a V2|
// as much. Currents in kA on 100 MVA at 230 kV; the fault level sqrt 3 x 230 kV x the largest.
TEST_F(TransientCases, FaultPlotsGiveTheSequenceNetworksCurrents)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    const double toKa = 100.0 / (std::sqrt(3.0) * 230.0);
    struct Case {
        int type;
        double v1, v2, vPhase, ia, ib, ic;
    };
    const double ll = 1.0 / 0.24, tp = 1.0 / 0.12;
    const Case cases[] = {{4, 0.0, 0.0, 0.0, tp, tp, tp}, {2, 0.5, 0.5, 0.5, 0.0, std::sqrt(3.0) * ll, std::sqrt(3.0) * ll}};
    for (const Case &c : cases) {
        char json[1400];
        std::snprintf(json, sizeof json,
                      R"({"frequency_hz": 60, "end_s": 0.6, "step_s": 0.001, "max_step_s": 0.005, "output_step_s": 0.1,
                          "machines": [{"id": "G", "gen": 1, "model": "classical", "h_s": 5, "xdp_pu": 0.3},
                                       {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
                          "events": [{"t_s": 0.5, "do": "fault", "bus": 1, "type": %d, "r_ohm": 0, "x_ohm": 0}],
                          "plots": [{"type_code": 100, "seqno": 0, "quantity": 0}, {"type_code": 100, "seqno": 0, "quantity": 1},
                                    {"type_code": 100, "seqno": 0, "quantity": 2}, {"type_code": 100, "seqno": 0, "quantity": 3},
                                    {"type_code": 100, "seqno": 0, "quantity": 4}, {"type_code": 100, "seqno": 0, "quantity": 5},
                                    {"type_code": 100, "seqno": 0, "quantity": 6}, {"type_code": 100, "seqno": 0, "quantity": 7},
                                    {"type_code": 100, "seqno": 0, "quantity": 8}, {"type_code": 101, "seqno": 0, "quantity": 0}]})",
                      c.type);
        std::vector<std::map<std::string, double>> at; // the plots at 0.5 s, before and after the fault
        ASSERT_EQ(runCase(mpc, parseDynCase(json), [&](const CaseRow &r) {
                      if (std::string(r.kind) != "plot" || std::abs(r.t - 0.5) > 1e-6)
                          return;
                      if (r.id == "100/0/0")
                          at.emplace_back();
                      at.back()[r.id] = r.value;
                  }).error, 0);
        ASSERT_EQ(at.size(), 2u);
        EXPECT_EQ(at[0].at("101/0/0"), 0.0); // no fault yet
        const auto &v = at[1];
        EXPECT_NEAR(v.at("100/0/0"), c.v1, 1e-4) << c.type;
        EXPECT_NEAR(v.at("100/0/1"), c.v2, 1e-4) << c.type;
        EXPECT_NEAR(v.at("100/0/2"), 0.0, 1e-9) << c.type;
        EXPECT_NEAR(v.at("100/0/3"), c.vPhase, 1e-4) << c.type;
        EXPECT_NEAR(v.at("100/0/5"), c.ia * toKa, 1e-4) << c.type;
        EXPECT_NEAR(v.at("100/0/6"), c.ib * toKa, 1e-4) << c.type;
        EXPECT_NEAR(v.at("100/0/7"), c.ic * toKa, 1e-4) << c.type;
        EXPECT_NEAR(v.at("100/0/8"), 0.0, 1e-9) << c.type;
        const double largest = std::max({c.ia, c.ib, c.ic}) * toKa;
        EXPECT_NEAR(v.at("101/0/0"), largest, 1e-4) << c.type;
        EXPECT_NEAR(v.at("100/0/4"), std::sqrt(3.0) * 230.0 * largest, 0.05) << c.type;
    }
}

// The fault's peak and direct-current plots, by hand, on smib.m with 0.05 pu of resistance in
// its line. Before the fault the machine's busbar, held at 1 pu, sends 0.9 pu to the infinite
// busbar: its angle theta solves Re(V1 conj((V1 - 1) / z)) = 0.9. At a bolted three-phase fault
// there, the current into it is V1 over the Thevenin impedance, the machine's j0.3 beside the
// line: I_a = V1 / Zth, I_b = a^2 I_a, I_c = a I_a. Struck as the reference angle passes zero,
// each phase's direct current starts at -sqrt 2 Re(I_k) and decays with X/(w R) of Zth; the
// three add up to none; the peak is the largest sqrt 2 |I_k| + |dc_k|.
TEST_F(TransientCases, FaultPeakAndDirectCurrentsFollowTheNetworksTimeConstant)
{
    vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    const double r = 0.05;
    mpc.branch[0][2] = r;
    const Complex zLine(r, 0.2), zMachine(0.0, 0.3);
    double lo = 0.0, hi = kPi / 2.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2.0;
        const Complex v1 = std::polar(1.0, mid);
        (std::real(v1 * std::conj((v1 - 1.0) / zLine)) < 0.9 ? lo : hi) = mid;
    }
    const Complex v1 = std::polar(1.0, lo);
    const Complex zth = zMachine * zLine / (zMachine + zLine);
    const Complex a = std::polar(1.0, 2.0 * kPi / 3.0);
    const Complex ia = v1 / zth, phase[3] = {ia, a * a * ia, a * ia};
    const double toKa = 100.0 / (std::sqrt(3.0) * 230.0), tau = zth.imag() / (2.0 * kPi * 60.0 * zth.real());
    const char *json =
        R"({"frequency_hz": 60, "end_s": 0.6, "step_s": 0.001, "max_step_s": 0.005, "output_step_s": 0.02,
            "machines": [{"id": "G", "gen": 1, "model": "classical", "h_s": 5, "xdp_pu": 0.3},
                         {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
            "events": [{"t_s": 0.5, "do": "fault", "bus": 1, "type": 4, "r_ohm": 0, "x_ohm": 0}],
            "plots": [{"type_code": 100, "seqno": 0, "quantity": 10}, {"type_code": 100, "seqno": 0, "quantity": 11},
                      {"type_code": 100, "seqno": 0, "quantity": 12}, {"type_code": 100, "seqno": 0, "quantity": 13},
                      {"type_code": 100, "seqno": 0, "quantity": 5}]})";
    int32_t error = -1;
    const PlotRows rows = plotRows(mpc, parseDynCase(json), error, 0.5);
    ASSERT_EQ(error, 0);
    ASSERT_GE(rows.size(), 3u);
    // Rows at 0.5 s: before the fault (none) and at its instant.
    ASSERT_NEAR(rows[1].first, 0.5, 1e-9);
    const auto &at = rows[1].second;
    EXPECT_EQ(rows[0].second.at("100/0/11"), 0.0);
    EXPECT_NEAR(at.at("100/0/5"), std::abs(ia) * toKa, 1e-4) << "the Thevenin current itself";
    double peak = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double dc = -std::sqrt(2.0) * phase[k].real();
        EXPECT_NEAR(at.at("100/0/1" + std::to_string(k + 1)), dc * toKa, 1e-4) << "phase " << k;
        peak = std::max(peak, std::sqrt(2.0) * std::abs(phase[k]) + std::abs(dc));
    }
    EXPECT_NEAR(at.at("100/0/11") + at.at("100/0/12") + at.at("100/0/13"), 0.0, 1e-6);
    EXPECT_NEAR(at.at("100/0/10"), peak * toKa, 1e-4);
    // Later rows: each phase's direct current down by exp(-(t - 0.5) / tau).
    for (size_t i = 2; i < rows.size(); ++i) {
        const double decay = std::exp(-(rows[i].first - 0.5) / tau);
        for (int k = 0; k < 3; ++k) {
            const std::string id = "100/0/1" + std::to_string(k + 1);
            EXPECT_NEAR(rows[i].second.at(id), at.at(id) * decay, 1e-4) << id << " at " << rows[i].first;
        }
    }
}

// The symmetrical fault current's decrement and shares at a bolted fault on the terminals of
// an unloaded detailed machine (ra 0) of smib.m, the infinite busbar feeding it too over the
// line's j0.2. By hand: the fault holds the terminal at 0, so the quadrature axis stays
// unexcited and the direct axis follows two linear equations in u = E'q and w = E''q,
//   T'd0 du/dt = 1 - u - (xd - x'd) w / x''d,   T''d0 dw/dt = u - w x'd / x''d,
// from u = w = 1, solved in closed form by the eigenvalues of their 2 x 2 matrix. The
// machine's current is w / x''d, of which w / x''d - u / x'd is subtransient, u / x'd - 1 / xd
// transient and 1 / xd (its field voltage 1 behind xd) steady, to which the infinite busbar
// adds a steady 1 / 0.2 in phase (the machine unloaded stands at angle 0). The shares: the
// machine's w / x''d, the network's 5 pu, no induction machine's. The machine's current also
// stays within 1 % of the textbook's decrement over the first 1.5 s
//   (1/x''d - 1/x'd) exp(-t/T''d) + (1/x'd - 1/xd) exp(-t/T'd) + 1/xd,
// T''d = T''d0 x''d / x'd, T'd = T'd0 x'd / xd.
TEST_F(TransientCases, FaultCurrentDecrementAndSharesFollowTheMachinesFluxes)
{
    vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    mpc.gen[0][1] = 0.0; // unloaded
    const double xd = 1.8, xdp = 0.3, xdpp = 0.2, td0p = 6.0, td0pp = 0.03, fault = 0.1;
    const char *json =
        R"({"frequency_hz": 50, "end_s": 2.1, "step_s": 0.0005, "max_step_s": 0.0005, "output_step_s": 0.01,
            "machines": [{"id": "G", "gen": 1, "model": "detailed", "h_s": 4, "ra_pu": 0, "xl_pu": 0.15,
                          "xp_pu": 0.2, "xd_pu": 1.8, "xdp_pu": 0.3, "xdpp_pu": 0.2, "xq_pu": 1.7, "xqp_pu": 0.55, "xqpp_pu": 0.2,
                          "td0p_s": 6, "td0pp_s": 0.03, "tq0p_s": 0.4, "tq0pp_s": 0.05, "ifd10_pu": 1.0, "ifd12_pu": 1.2},
                         {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
            "events": [{"t_s": 0.1, "do": "fault", "bus": 1, "type": 4, "r_ohm": 0, "x_ohm": 0}],
            "plots": [{"type_code": 101, "seqno": 0, "quantity": 0}, {"type_code": 101, "seqno": 0, "quantity": 1},
                      {"type_code": 101, "seqno": 0, "quantity": 2}, {"type_code": 101, "seqno": 0, "quantity": 3},
                      {"type_code": 101, "seqno": 0, "quantity": 4}, {"type_code": 101, "seqno": 0, "quantity": 5},
                      {"type_code": 101, "seqno": 0, "quantity": 6}]})";
    int32_t error = -1;
    const PlotRows rows = plotRows(mpc, parseDynCase(json), error);
    ASSERT_EQ(error, 0);
    ASSERT_GT(rows.size(), 200u);
    // The two equations' closed form: x(t) = x_end + c1 v1 exp(l1 t) + c2 v2 exp(l2 t).
    const double a00 = -1.0 / td0p, a01 = -(xd - xdp) / (xdpp * td0p), a10 = 1.0 / td0pp, a11 = -xdp / (xdpp * td0pp);
    const double trace = a00 + a11, det = a00 * a11 - a01 * a10, root = std::sqrt(trace * trace / 4.0 - det);
    const double l[2] = {trace / 2.0 + root, trace / 2.0 - root};
    const double v[2][2] = {{-a01, a00 - l[0]}, {-a01, a00 - l[1]}}; // (u, w) of each eigenvector
    const double uEnd = xdp / xd, wEnd = xdpp / xd, du = 1.0 - uEnd, dw = 1.0 - wEnd;
    const double vdet = v[0][0] * v[1][1] - v[1][0] * v[0][1];
    const double c[2] = {(du * v[1][1] - dw * v[1][0]) / vdet, (v[0][0] * dw - v[0][1] * du) / vdet};
    const double toKa = 100.0 / (std::sqrt(3.0) * 230.0), line = 1.0 / 0.2;
    const double tdpp = td0pp * xdpp / xdp, tdp = td0p * xdp / xd;
    int checked = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto &[t, p] = rows[k];
        // Before the fault, and the row before its switching at 0.1 s: no fault, no parts.
        if (t < fault - 1e-9 || (k + 1 < rows.size() && std::abs(rows[k + 1].first - t) < 1e-9)) {
            for (const auto &[id, value] : p)
                EXPECT_EQ(value, 0.0) << id << " at " << t;
            continue;
        }
        const double tau = t - fault;
        double u = uEnd, w = wEnd;
        for (int i = 0; i < 2; ++i) {
            u += c[i] * v[i][0] * std::exp(l[i] * tau);
            w += c[i] * v[i][1] * std::exp(l[i] * tau);
        }
        const double machine = w / xdpp;
        EXPECT_NEAR(p.at("101/0/0"), (machine + line) * toKa, 2e-4) << t;
        EXPECT_NEAR(p.at("101/0/1"), (machine - u / xdp) * toKa, 2e-4) << t;
        EXPECT_NEAR(p.at("101/0/2"), (u / xdp - 1.0 / xd) * toKa, 2e-4) << t;
        EXPECT_NEAR(p.at("101/0/3"), (1.0 / xd + line) * toKa, 2e-4) << t;
        EXPECT_NEAR(p.at("101/0/4"), machine * toKa, 2e-4) << t;
        EXPECT_NEAR(p.at("101/0/5"), 0.0, 1e-9) << t;
        EXPECT_NEAR(p.at("101/0/6"), line * toKa, 2e-4) << t;
        const double textbook = (1.0 / xdpp - 1.0 / xdp) * std::exp(-tau / tdpp) + (1.0 / xdp - 1.0 / xd) * std::exp(-tau / tdp) + 1.0 / xd;
        if (tau <= 1.5)
            EXPECT_NEAR(p.at("101/0/4") / toKa, textbook, 0.01 * textbook) << t;
        ++checked;
    }
    EXPECT_GT(checked, 200);
}

// --- Synchronising and the governor's power set point ----------------------------------------

// smib.m with the machine's generator out of service: its busbar, joined to the infinite busbar
// by the line alone, stands at 1 pu and angle 0.
vostrel::bench::MatpowerCase offlineSmib()
{
    vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    mpc.gen[0][7] = 0.0; // status
    mpc.bus[0][1] = 1.0; // a load busbar
    return mpc;
}

// Synchronised with its EMF 0.1 pu above the busbar's voltage and 10 degrees ahead, the
// classical machine (x'd 0.3) sees the infinite busbar behind x = 0.5: at once it sends
// P = 1.1 sin 10 deg / 0.5 and, at its terminal V = 1 + j0.2 I with I = (1.1 at 10 deg - 1) / j0.5,
// the Q of V conj(I). Unloaded and undamped, it then swings to 10 degrees behind the busbar's
// angle and back.
TEST_F(TransientCases, SynchronisingSendsWhatTheAngleAndVoltageDifferencesSay)
{
    const std::string json = R"({"frequency_hz": 50, "end_s": 3.0, "step_s": 0.001, "max_step_s": 0.002, "output_step_s": 0.01,
        "machines": [{"id": "G", "gen": 1, "model": "classical", "h_s": 5, "xdp_pu": 0.3, "offline": true},
                     {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
        "events": [{"t_s": 0.5, "do": "synchronise", "gen": 1, "dv_pu": 0.1, "dangle_deg": 10}]})";
    std::vector<std::map<std::string, double>> at; // the machine's rows at 0.5 s, before and after
    double lowest = 1e9, highest = -1e9;
    const CaseOutcome outcome = runCase(offlineSmib(), parseDynCase(json), [&](const CaseRow &r) {
        if (r.id != "G")
            return;
        if (std::abs(r.t - 0.5) < 1e-6) {
            if (std::string(r.quantity) == "angle_deg")
                at.emplace_back();
            at.back()[r.quantity] = r.value;
        }
        if (r.t > 0.5 && std::string(r.quantity) == "angle_deg")
            lowest = std::min(lowest, r.value), highest = std::max(highest, r.value);
    });
    ASSERT_EQ(outcome.error, 0);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0].at("p_mw"), 0.0, 1e-9); // off line
    const Complex e = std::polar(1.1, 10.0 * kPi / 180.0), i = (e - 1.0) / Complex(0.0, 0.5);
    const Complex s = (1.0 + Complex(0.0, 0.2) * i) * std::conj(i) * 100.0;
    EXPECT_NEAR(at[1].at("p_mw"), 100.0 * 1.1 * std::sin(10.0 * kPi / 180.0) / 0.5, 1e-3);
    EXPECT_NEAR(at[1].at("p_mw"), s.real(), 1e-3);
    EXPECT_NEAR(at[1].at("q_mvar"), s.imag(), 1e-3);
    EXPECT_NEAR(at[1].at("angle_deg"), 10.0, 1e-4);
    EXPECT_NEAR(highest, 10.0, 0.05);
    EXPECT_NEAR(lowest, -10.0, 0.05);
}

// The governor's power set point raised from 90 to 100 MW at 0.5 s: the undamped classical
// machine swings from d0 to the angle where the areas balance,
// Pm (dmax - d0) + Pmax (cos dmax - cos d0) = 0 with Pmax = E' / 0.5; the detailed machine, its
// damper windings damping the swing, settles with its air-gap power at the set point.
TEST_F(TransientCases, PowerSetPointStepSwingsAsTheAreasSayAndSettlesThere)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    double d0 = 0.0;
    equalAreaClearingTime(d0);
    const double theta = std::asin(kSmibP * kSmibLine);
    const Complex v = std::polar(1.0, theta), i = (v - 1.0) / Complex(0.0, kSmibLine);
    const double pmax = std::abs(v + Complex(0.0, kSmibXdp) * i) / (kSmibXdp + kSmibLine), pm = 1.0;
    double lo = d0 + 1e-6, hi = kPi - std::asin(pm / pmax);
    auto area = [&](double d) { return pm * (d - d0) + pmax * (std::cos(d) - std::cos(d0)); };
    ASSERT_GT(area(lo), 0.0);
    ASSERT_LT(area(hi), 0.0);
    for (int k = 0; k < 100; ++k)
        (area(0.5 * (lo + hi)) > 0.0 ? lo : hi) = 0.5 * (lo + hi);
    const double dmax = 0.5 * (lo + hi) * 180.0 / kPi;

    char json[1024];
    std::snprintf(json, sizeof json,
                  R"({"frequency_hz": %g, "end_s": 3.0, "step_s": 0.001, "max_step_s": 0.002, "output_step_s": 0.01,
                      "machines": [{"id": "G", "gen": 1, "model": "classical", "h_s": %g, "xdp_pu": %g},
                                   {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
                      "events": [{"t_s": 0.5, "do": "set_point", "gen": 1, "kind": 14, "value": 100}]})",
                  kF, kSmibH, kSmibXdp);
    double highest = -1e9;
    ASSERT_EQ(runCase(mpc, parseDynCase(json), [&](const CaseRow &r) {
                  if (r.id == "G" && std::string(r.quantity) == "angle_deg")
                      highest = std::max(highest, r.value);
              }).error, 0);
    EXPECT_NEAR(highest, dmax, 0.05);

    const std::string detailed = R"({"frequency_hz": 50, "end_s": 15.0, "step_s": 0.002, "max_step_s": 0.01, "output_step_s": 0.5,
        "machines": [{"id": "G", "gen": 1, "model": "detailed", "h_s": 4, "ra_pu": 0.003, "xl_pu": 0.15,
                      "xp_pu": 0.2, "xd_pu": 1.8, "xdp_pu": 0.3, "xdpp_pu": 0.25, "xq_pu": 1.7, "xqp_pu": 0.55, "xqpp_pu": 0.25,
                      "td0p_s": 8, "td0pp_s": 0.03, "tq0p_s": 0.4, "tq0pp_s": 0.05, "ifd10_pu": 1.0, "ifd12_pu": 1.2},
                     {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
        "events": [{"t_s": 0.5, "do": "set_point", "gen": 1, "kind": 14, "value": 100}],
        "plots": [{"type_code": 8, "seqno": 1, "quantity": 7}, {"type_code": 8, "seqno": 1, "quantity": 5}]})";
    std::map<double, std::map<std::string, double>> plots;
    ASSERT_EQ(runCase(mpc, parseDynCase(detailed), [&](const CaseRow &r) {
                  if (std::string(r.kind) == "plot")
                      plots[r.t][r.id] = r.value;
              }).error, 0);
    ASSERT_GT(plots.size(), 20u);
    // At the start the air-gap power is the mechanical: 0.9 pu sent plus the stator's loss.
    EXPECT_NEAR(plots.begin()->second.at("8/1/7"), plots.begin()->second.at("8/1/5"), 1e-6);
    EXPECT_GT(plots.begin()->second.at("8/1/7"), 0.9);
    EXPECT_NEAR(plots.rbegin()->second.at("8/1/5"), 1.0, 1e-6);      // the mechanical power follows the set point
    EXPECT_NEAR(plots.rbegin()->second.at("8/1/7"), 1.0, 1e-3);      // and the air-gap power settles on it
}

// --- Direct-on-line start ----------------------------------------------------------------------

// A 2 MVA motor on the infinite busbar of smib.m, its rotor between its running values at
// synchronous speed and its standstill values, driving a load whose torque rises linearly
// from 0.2 pu at standstill to 0.8 pu at synchronous speed.
struct HandMotor {
    double rs = 0.01, xs = 0.1, xm = 3.0, rr = 0.01, xr = 0.08, rr0 = 0.03, xr0 = 0.12, h = 0.5;
    Complex impedance(double s) const
    {
        const double w = std::clamp(s, 0.0, 1.0);
        const Complex zr((rr + (rr0 - rr) * w) / s, xr + (xr0 - xr) * w), zm(0.0, xm);
        return Complex(rs, xs) + zm * zr / (zm + zr);
    }
    double torque(double s) const
    {
        const double w = std::clamp(s, 0.0, 1.0);
        const Complex zr((rr + (rr0 - rr) * w) / s, xr + (xr0 - xr) * w), zm(0.0, xm);
        const Complex ir = (1.0 / impedance(s)) * zm / (zm + zr);
        return std::norm(ir) * (rr + (rr0 - rr) * w) / s;
    }
    static double load(double speed) { return 0.2 + 0.6 * speed; }
};

// The hand motor's case on smib.m: started at 0.1 s with the start's own fields (JSON), rows
// every output step.
DynCase motorCase(const HandMotor &m, double end, const std::string &start, double outputStep = 0.01)
{
    char json[1600];
    std::snprintf(json, sizeof json,
                  R"({"frequency_hz": 50, "end_s": %g, "step_s": 0.0005, "max_step_s": 0.002, "output_step_s": %g,
                      "machines": [{"id": "G", "gen": 1, "model": "classical", "h_s": 5, "xdp_pu": 0.3},
                                   {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0}],
                      "motors": [{"id": "M", "bus": 2, "mva": 2, "h_s": %g, "rs_pu": %g, "xs_pu": %g, "xm_pu": %g,
                                  "rr_pu": %g, "xr_pu": %g, "rr0_pu": %g, "xr0_pu": %g,
                                  "load": [[0, 0.2], [100, 0.8]]}],
                      "events": [{"t_s": 0.1, "do": "start", "motor": "M" %s}]})",
                  end, outputStep, m.h, m.rs, m.xs, m.xm, m.rr, m.xr, m.rr0, m.xr0, start.c_str());
    return parseDynCase(json);
}

TEST_F(TransientCases, DirectOnLineStartRunsUpAsItsTorquesSay)
{
    const HandMotor m;
    // The slip where the motor's torque meets the load's, on the stable side of pull-out.
    double lo = 1e-6, hi = 0.2;
    ASSERT_GT(m.torque(hi), HandMotor::load(1.0 - hi));
    for (int k = 0; k < 100; ++k) {
        const double mid = 0.5 * (lo + hi);
        (m.torque(mid) > HandMotor::load(1.0 - mid) ? hi : lo) = mid;
    }
    const double finalSlip = 0.5 * (lo + hi);
    // The run-up to twice the final slip: t = integral of 2H dw / (Te - Tl), Simpson's rule.
    const double target = 1.0 - 2.0 * finalSlip;
    const int n = 20000;
    double runUp = 0.0;
    for (int k = 0; k <= n; ++k) {
        const double w = target * k / n;
        const double f = 2.0 * m.h / (m.torque(1.0 - w) - HandMotor::load(w));
        runUp += f * (k == 0 || k == n ? 1.0 : k % 2 ? 4.0 : 2.0);
    }
    runUp *= target / n / 3.0;
    ASSERT_GT(runUp, 0.1);

    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    std::map<double, std::map<std::string, double>> motor; // t -> quantity -> value
    double standstill = -1.0;
    const CaseOutcome outcome = runCase(mpc, motorCase(m, 0.1 + 2.0 * runUp + 1.0, "", 0.001), [&](const CaseRow &r) {
        if (r.id != "M")
            return;
        // The second set of rows at the start's time is the motor switched on.
        if (std::abs(r.t - 0.1) < 1e-6 && std::string(r.quantity) == "i_pu" && motor[r.t].count("i_pu"))
            standstill = r.value;
        motor[r.t][r.quantity] = r.value;
    });
    ASSERT_EQ(outcome.error, 0);
    ASSERT_GT(motor.size(), 1000u);
    EXPECT_NEAR(motor.begin()->second.at("speed_pu"), 0.0, 1e-12); // off until it starts
    EXPECT_NEAR(standstill, 1.0 / std::abs(m.impedance(1.0)), 1e-4);
    double reached = -1.0;
    for (const auto &[t, q] : motor)
        if (reached < 0.0 && q.at("speed_pu") >= target)
            reached = t - 0.1;
    EXPECT_NEAR(reached, runUp, 0.01 * runUp + 0.002);
    EXPECT_NEAR(1.0 - motor.rbegin()->second.at("speed_pu"), finalSlip, 0.001 * finalSlip);
}

// Each starter through its stages on the infinite busbar (1 pu), by hand: a stage of voltage
// ratio k with an impedance zs in series on the motor's side, its rotor's resistance raised by
// dR, draws k^2 / |Z(s, dR) + zs| from the busbar at slip s. At every switching (the start
// and each change-over) the current before is the stage's and after is the next's at the same
// speed; each change-over comes at its time or at the first step past its speed or below its
// current, and after the last the motor runs on line. A star-delta start draws a third of the
// direct-on-line current.
TEST_F(TransientCases, StartersSwitchTheirStagesAsTheirCircuitsSay)
{
    const HandMotor m;
    const double rLocked = m.impedance(1.0).real();
    struct Stage {
        double k = 1.0;
        Complex zs;
        double dR = 0.0;
        int until = 0; // 1 time after the start (s), 2 speed (%), 3 current (pu)
        double value = 0.0;
    };
    struct Case {
        const char *what;
        std::string start;
        std::vector<Stage> stages; // then on line
    };
    const double third = 1.0 / std::sqrt(3.0);
    const Case cases[] = {
        {"star-delta by time", R"(, "method": 4, "change_over": 1, "value": 0.3)", {{third, {}, 0.0, 1, 0.3}}},
        {"auto-transformer stages by speed",
         R"(, "method": 2, "change_over": 2, "x_pu": 0.02, "stages": [[10, 0.8], [20, 0.9]])",
         {{0.8, Complex(0, 0.02), 0.0, 2, 10}, {0.9, Complex(0, 0.02), 0.0, 2, 20}}},
        {"Korndorfer by speed, then its transition", R"(, "method": 3, "change_over": 2, "x_pu": 0.02, "value": 10, "ratio": 0.8,
             "transition_s": 0.2, "transition_x_pu": 0.15)",
         {{0.8, Complex(0, 0.02), 0.0, 2, 10}, {1.0, Complex(0, 0.15), 0.0, 0, 0.2}}},
        {"primary resistance by current", R"(, "method": 5, "change_over": 3, "value": 2.5, "ratio": 2)",
         {{1.0, Complex(2.0 * rLocked, 0), 0.0, 3, 2.5}}},
        {"rotor resistance in two steps", R"(, "method": 6, "rotor_ratio": 4, "speed_pct": 80, "steps": 2)",
         {{1.0, {}, 4 * m.rr0, 2, 40}, {1.0, {}, 2 * m.rr0, 2, 80}}},
    };
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    auto handCurrent = [&](const Stage &st, double speed) {
        const double s = 1.0 - speed, w = std::clamp(s, 0.0, 1.0);
        const Complex zr((m.rr + (m.rr0 - m.rr) * w + st.dR) / s, m.xr + (m.xr0 - m.xr) * w), zm(0.0, m.xm);
        return st.k * st.k / std::abs(Complex(m.rs, m.xs) + zm * zr / (zm + zr) + st.zs);
    };
    for (const Case &c : cases) {
        struct Row {
            double t, speed, i;
        };
        std::vector<Row> rows; // in the order written
        const CaseOutcome outcome = runCase(mpc, motorCase(m, 6.0, c.start), [&](const CaseRow &r) {
            if (r.id != "M")
                return;
            if (std::string(r.quantity) == "speed_pu")
                rows.push_back({r.t, r.value, 0.0});
            else if (std::string(r.quantity) == "i_pu")
                rows.back().i = r.value;
        });
        ASSERT_EQ(outcome.error, 0) << c.what;
        // The switchings: two sets of rows at one time.
        std::vector<size_t> switched;
        for (size_t k = 1; k < rows.size(); ++k)
            if (rows[k].t == rows[k - 1].t && rows[k].t >= 0.1 - 1e-9)
                switched.push_back(k);
        std::string when;
        for (size_t k : switched)
            when += " " + std::to_string(rows[k].t);
        ASSERT_EQ(switched.size(), c.stages.size() + 1) << c.what << ": switched at" << when;
        std::vector<Stage> sequence = {Stage{0.0}};
        sequence.insert(sequence.end(), c.stages.begin(), c.stages.end());
        sequence.push_back(Stage{});
        for (size_t j = 0; j < switched.size(); ++j) {
            const Row &before = rows[switched[j] - 1], &after = rows[switched[j]];
            EXPECT_NEAR(before.speed, after.speed, 1e-9) << c.what;
            if (j > 0)
                EXPECT_NEAR(before.i, handCurrent(sequence[j], before.speed), 1e-4) << c.what << ", switching " << j;
            EXPECT_NEAR(after.i, handCurrent(sequence[j + 1], after.speed), 1e-4) << c.what << ", switching " << j;
            if (j == 0)
                continue;
            const Stage &ended = sequence[j];
            const Row &last = rows[switched[j] - 2]; // the row before the step that reached it
            switch (ended.until) {
            case 0: EXPECT_NEAR(after.t - rows[switched[j - 1]].t, ended.value, 1e-6) << c.what; break;
            case 1: EXPECT_NEAR(after.t, 0.1 + ended.value, 1e-6) << c.what; break;
            case 2:
                EXPECT_GE(100.0 * after.speed, ended.value) << c.what;
                EXPECT_LT(100.0 * last.speed, ended.value) << c.what;
                break;
            default:
                EXPECT_LE(before.i, ended.value) << c.what;
                EXPECT_GT(last.i, ended.value) << c.what;
            }
        }
        if (c.stages.size() == 1 && c.stages[0].k == third) {
            // At standstill: a third of the direct-on-line current.
            EXPECT_NEAR(rows[switched[0]].i, 1.0 / (3.0 * std::abs(m.impedance(1.0))), 1e-4);
        }
        EXPECT_GT(rows.back().speed, 0.9) << c.what; // it ran up
    }
}

// A rotor resistance cut continuously: 4 times the rotor's standstill resistance added at the
// start, losing a fifth of it each second, the rest cut at 60 % speed. Between the output times
// the motor draws what the hand motor draws with that much added (the resistance is held
// through each step of at most 2 ms: within 0.1 %).
TEST_F(TransientCases, RotorResistanceCutContinuouslyFollowsItsRate)
{
    const HandMotor m;
    std::vector<std::array<double, 3>> rows; // t, speed, current
    const CaseOutcome outcome =
        runCase(vostrel::bench::readMatpowerCase(dataFile("smib.m")),
                motorCase(m, 5.0, R"(, "method": 6, "rotor_ratio": 4, "speed_pct": 60, "rate_per_s": 0.2)"), [&](const CaseRow &r) {
                    if (r.id != "M")
                        return;
                    if (std::string(r.quantity) == "speed_pu")
                        rows.push_back({r.t, r.value, 0.0});
                    else if (std::string(r.quantity) == "i_pu")
                        rows.back()[2] = r.value;
                });
    ASSERT_EQ(outcome.error, 0);
    int checked = 0;
    bool onLine = false;
    for (size_t k = 1; k < rows.size(); ++k) {
        const auto [t, speed, i] = rows[k];
        if (t < 0.1 + 1e-6 || rows[k - 1][0] == t) {
            onLine = onLine || (rows[k - 1][0] == t && t > 0.1 + 1e-6);
            continue;
        }
        const double s = 1.0 - speed, w = std::clamp(s, 0.0, 1.0);
        const double added = onLine ? 0.0 : 4.0 * m.rr0 * std::max(0.0, 1.0 - 0.2 * (t - 0.1));
        const Complex zr((m.rr + (m.rr0 - m.rr) * w + added) / s, m.xr + (m.xr0 - m.xr) * w), zm(0.0, m.xm);
        const double hand = 1.0 / std::abs(Complex(m.rs, m.xs) + zm * zr / (zm + zr));
        EXPECT_NEAR(i, hand, 1e-3 * hand) << t;
        // On line from the step that reached 60 %.
        EXPECT_TRUE(onLine ? speed >= 0.6 : speed < 0.61) << t;
        ++checked;
    }
    EXPECT_GT(checked, 300);
    EXPECT_TRUE(onLine);
}

// The slip, on the stable side of pull-out, where the hand motor's torque meets its load's
// times a factor.
double settledSlip(const HandMotor &m, double factor)
{
    double lo = 1e-6, hi = 0.2;
    for (int k = 0; k < 100; ++k) {
        const double mid = 0.5 * (lo + hi);
        (m.torque(mid) > factor * HandMotor::load(1.0 - mid) ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

// Run up on line, then the load's torque varied: raised 25 % by a step at 3 s, the motor settles
// where its torque meets 1.25 times the load's; stopped at 6 s, back where it met the load's.
// A time-variant function of 90 % held from 9 s (single shot) settles it where it meets 0.9
// times the load's.
TEST_F(TransientCases, TorqueVariationsSettleWhereTheTorquesMeet)
{
    const HandMotor m;
    DynCase dyn = motorCase(m, 12.0, "");
    const DynCase variations = parseDynCase(R"({"frequency_hz": 50, "end_s": 1, "step_s": 0.1, "events": [
        {"t_s": 3, "do": "torque", "motor": "M", "type": 2, "increase_pct": 25},
        {"t_s": 6, "do": "torque_stop", "motor": "M"},
        {"t_s": 9, "do": "torque", "motor": "M", "type": 4, "curve": [[0, 100], [0.5, 90], [1, 90]], "single_shot": true}]})");
    dyn.events.insert(dyn.events.end(), variations.events.begin(), variations.events.end());
    std::map<double, double> speed;
    const CaseOutcome outcome = runCase(vostrel::bench::readMatpowerCase(dataFile("smib.m")), dyn, [&](const CaseRow &r) {
        if (r.id == "M" && std::string(r.quantity) == "speed_pu")
            speed[r.t] = r.value;
    });
    ASSERT_EQ(outcome.error, 0);
    ASSERT_GT(speed.size(), 1000u);
    auto slipAt = [&](double t) { return 1.0 - speed.lower_bound(t - 1e-6)->second; };
    const double onLoad = settledSlip(m, 1.0), raised = settledSlip(m, 1.25), lowered = settledSlip(m, 0.9);
    ASSERT_GT(raised, 1.2 * onLoad);
    EXPECT_NEAR(slipAt(3.0), onLoad, 0.002 * onLoad);
    EXPECT_NEAR(slipAt(6.0), raised, 0.002 * raised);
    EXPECT_NEAR(slipAt(9.0), onLoad, 0.002 * onLoad);
    EXPECT_NEAR(slipAt(12.0), lowered, 0.002 * lowered);
}

// The motor's plots through a direct-on-line start, against the hand motor at the speed each
// reports: its air-gap torque |Ir|^2 Rr/s, the load's 0.2 + 0.6 speed, the accelerating torque
// their difference, the power drawn the air-gap power and the stator's loss |I|^2 Rs (on its
// 2 MVA), the current in kA on 230 kV, the power factor angle atan(Q/P); the busbar's voltage
// held at 1 pu by the infinite busbar.
TEST_F(TransientCases, MotorPlotsFollowItsCircuitThroughTheStart)
{
    const HandMotor m;
    DynCase dyn = motorCase(m, 4.0, "");
    dyn.plots = {{7, 10001, 0}, {7, 10001, 1}, {7, 10001, 2}, {7, 10001, 3}, {7, 10001, 4},
                 {7, 10001, 8}, {7, 10001, 9}, {7, 10001, 10}, {7, 10001, 11}, {1, 2, 0}};
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    std::map<double, std::map<std::string, double>> plots; // t -> label -> value (after switching)
    const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
        if (std::string(r.kind) == "plot")
            plots[r.t][r.id] = r.value;
    });
    ASSERT_EQ(outcome.error, 0);
    int checked = 0;
    for (const auto &[t, v] : plots) {
        ASSERT_EQ(v.size(), 10u) << t;
        const double speed = v.at("7/10001/0"), i = v.at("7/10001/4");
        if (t < 0.1 - 1e-9) {
            EXPECT_EQ(i, 0.0); // off until it starts
            continue;
        }
        const double slip = 1.0 - speed;
        EXPECT_NEAR(v.at("7/10001/1"), m.torque(slip), 1e-4) << t;
        EXPECT_NEAR(v.at("7/10001/2"), HandMotor::load(speed), 1e-5) << t;
        EXPECT_NEAR(v.at("7/10001/3"), v.at("7/10001/1") - v.at("7/10001/2"), 1e-5) << t;
        EXPECT_NEAR(i, 1.0 / std::abs(m.impedance(slip)), 1e-4) << t;
        const double p = v.at("7/10001/8"), q = v.at("7/10001/9");
        EXPECT_NEAR(p, 2.0 * (m.torque(slip) + i * i * m.rs), 1e-3) << t;
        EXPECT_NEAR(v.at("7/10001/10"), std::atan2(q, p) * 180.0 / kPi, 1e-3) << t;
        EXPECT_NEAR(v.at("7/10001/11"), i * 2.0 / (std::sqrt(3.0) * 230.0), 1e-6) << t;
        EXPECT_NEAR(v.at("1/2/0"), 1.0, 1e-5) << t;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    EXPECT_GT(plots.rbegin()->second.at("7/10001/0"), 0.9); // it ran up
}

// The shares of a fault through 0.1 pu at the machine's busbar of smib.m, the hand motor run up
// at the infinite busbar, at the fault's instant (the states still the pre-fault ones), by hand:
// the busbar's voltage V1 = (E'/j0.3 + 1/j0.2) / (1/j0.3 + 1/j0.2 + 1/j0.1) with the classical
// machine's E' at d0 (as for the equal-area case; the infinite busbar keeps the motor from it),
// the total V1/j0.1, the machine's share (E' - V1)/j0.3. The motor's share is what it draws,
// 1/Z(s) on 2 MVA, which the infinite busbar supplies beside the line's (1 - V1)/j0.2: with the
// sources taken out of the network, the motor's and the infeed's currents reach the fault only
// over the line. The classical machine and the infeed have no decrement: all is steady state.
TEST_F(TransientCases, FaultSharesFollowTheSourcesThroughTheNetwork)
{
    const HandMotor m;
    const double fault = 3.0;
    DynCase dyn = motorCase(m, fault + 0.05, "");
    DynEvent e;
    e.t = fault, e.what = "fault", e.bus = 1, e.type = 4, e.xOhm = 0.1 * 230.0 * 230.0 / 100.0;
    dyn.events.push_back(e);
    for (int q = 0; q < 7; ++q)
        dyn.plots.push_back({101, 0, q});
    dyn.plots.push_back({7, 10001, 0});
    int32_t error = -1;
    const PlotRows rows = plotRows(vostrel::bench::readMatpowerCase(dataFile("smib.m")), dyn, error, fault);
    ASSERT_EQ(error, 0);
    // At the fault's time: before the fault, and at its instant.
    ASSERT_GE(rows.size(), 2u);
    ASSERT_NEAR(rows[1].first, fault, 1e-6);
    const auto &p = rows[1].second;
    double d0 = 0.0;
    equalAreaClearingTime(d0);
    const double theta = std::asin(kSmibP * kSmibLine);
    const Complex v = std::polar(1.0, theta), i = (v - 1.0) / Complex(0.0, kSmibLine);
    const Complex emf = v + Complex(0.0, kSmibXdp) * i, j(0.0, 1.0);
    const Complex v1 = (emf / (j * 0.3) + 1.0 / (j * 0.2)) / (1.0 / (j * 0.3) + 1.0 / (j * 0.2) + 1.0 / (j * 0.1));
    const Complex motor = 1.0 / m.impedance(1.0 - p.at("7/10001/0")) * (2.0 / 100.0);
    const double toKa = 100.0 / (std::sqrt(3.0) * 230.0);
    EXPECT_GT(p.at("7/10001/0"), 0.9); // the motor runs
    EXPECT_NEAR(p.at("101/0/0"), std::abs(v1 / (j * 0.1)) * toKa, 1e-4);
    EXPECT_NEAR(p.at("101/0/1"), 0.0, 1e-5);
    EXPECT_NEAR(p.at("101/0/2"), 0.0, 1e-5);
    EXPECT_NEAR(p.at("101/0/3"), p.at("101/0/0"), 1e-5);
    EXPECT_NEAR(p.at("101/0/4"), std::abs((emf - v1) / (j * 0.3)) * toKa, 1e-4);
    EXPECT_NEAR(p.at("101/0/5"), std::abs(motor) * toKa, 1e-5);
    EXPECT_NEAR(p.at("101/0/6"), std::abs((1.0 - v1) / (j * 0.2) + motor) * toKa, 1e-4);
}

// --- Synchronous motor start --------------------------------------------------------------------

// The synchronous motor of the two tests below: on its 2 MVA, its rotor alike on both axes.
struct HandSyncMotor {
    double x2 = 0.15, x1 = 0.25, x0 = 1.0, t2 = 0.05, t1 = 1.0, h = 0.5, w0 = 2.0 * kPi * 50.0;
    // Each axis's operational reactance X(p) at p = j w.
    Complex reactance(double w) const
    {
        const Complex p(0.0, w);
        return x2 + (x1 - x2) / (1.0 + p * t2) + (x0 - x1) / ((1.0 + p * t1) * (1.0 + p * t2));
    }
    // The asynchronous torque at slip s (1 pu at the terminal).
    double torque(double s) const { return (1.0 / reactance(s * w0)).imag(); }
    static double load(double speed) { return 0.1 + 0.3 * speed; }
};

// smib.m with the motor out of service at its infinite busbar (gen row 3), started at 0.1 s with
// the start's own fields (JSON); its rows every millisecond.
DynCase syncMotorCase(vostrel::bench::MatpowerCase &mpc, const HandSyncMotor &m, double end, const std::string &start)
{
    mpc = vostrel::bench::readMatpowerCase(dataFile("smib.m"));
    mpc.gen.push_back({2, 0, 0, 300, -300, 1, 2, 0, 0, 0});
    char json[2000];
    std::snprintf(json, sizeof json,
                  R"({"frequency_hz": 50, "end_s": %g, "step_s": 0.0005, "max_step_s": 0.0005, "output_step_s": 0.001,
                      "machines": [{"id": "G", "gen": 1, "model": "classical", "h_s": 5, "xdp_pu": 0.3},
                                   {"id": "BUS", "gen": 2, "model": "infeed", "x_pu": 0},
                                   {"id": "SM", "gen": 3, "model": "detailed", "offline": true, "h_s": %g, "ra_pu": 0,
                                    "xl_pu": 0.1, "xp_pu": 0.12, "xd_pu": %g, "xdp_pu": %g, "xdpp_pu": %g,
                                    "xq_pu": %g, "xqp_pu": %g, "xqpp_pu": %g, "td0p_s": %g, "td0pp_s": %g, "tq0p_s": %g,
                                    "tq0pp_s": %g, "ifd10_pu": 1.0, "ifd12_pu": 1.2, "load": [[0, 0.1], [100, 0.4]]}],
                      "events": [{"t_s": 0.1, "do": "start", "gen": 3 %s}]})",
                  end, m.h, m.x0, m.x1, m.x2, m.x0, m.x1, m.x2, m.t1, m.t2, m.t1, m.t2, start.c_str());
    return parseDynCase(json);
}

// The motor's rows (t -> quantity -> value, after any switching), and the second set of its
// rows at the start's instant, the motor switched on.
struct SyncMotorRows {
    std::map<double, std::map<std::string, double>> at;
    std::map<std::string, double> switchedOn;
    int32_t error = -1;
};

SyncMotorRows syncMotorRows(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn)
{
    SyncMotorRows rows;
    rows.error = runCase(mpc, dyn, [&](const CaseRow &r) {
                     if (r.id != "SM")
                         return;
                     if (std::abs(r.t - 0.1) < 1e-6 && rows.at[r.t].count(r.quantity))
                         rows.switchedOn[r.quantity] = r.value;
                     rows.at[r.t][r.quantity] = r.value;
                 }).error;
    return rows;
}

// A 2 MVA synchronous motor at the infinite busbar of smib.m (1 pu), its rotor alike on both
// axes (ra 0; x'' 0.15, x' 0.25, x 1.0 pu; T''0 0.05 s, T'0 1 s; H 0.5 s), its field shorted,
// started direct on line at 0.1 s driving a load of 0.1 + 0.3 speed. By hand: with no flux in
// its rotor it draws 1 / x'' at once; on its damper and field windings it is then an induction
// motor whose torque at slip s is Im(1 / X(j s w0)), X(p) = x'' + (x' - x'') / (1 + p T''0) +
// (x - x') / ((1 + p T'0)(1 + p T''0)) each axis's operational reactance, so it runs up to 95 %
// in the integral of 2H dw / (T - Tl); there its field (1 pu) is applied, and it pulls into step
// and settles at synchronous speed drawing the load's 0.4 pu, at the angle where
// sin d = 0.4 x / (E V), generating Q = (E V cos d - V^2) / x.
TEST_F(TransientCases, SynchronousMotorStartsOnItsDampersAndPullsIntoStep)
{
    const HandSyncMotor m;
    const double target = 0.95, start = 0.1;
    const int n = 20000;
    double runUp = 0.0;
    for (int k = 0; k <= n; ++k) {
        const double w = target * k / n;
        ASSERT_GT(m.torque(1.0 - w), HandSyncMotor::load(w)) << w;
        runUp += 2.0 * m.h / (m.torque(1.0 - w) - HandSyncMotor::load(w)) * (k == 0 || k == n ? 1.0 : k % 2 ? 4.0 : 2.0);
    }
    runUp *= target / n / 3.0;
    ASSERT_GT(runUp, 1.0);

    vostrel::bench::MatpowerCase mpc;
    const DynCase dyn = syncMotorCase(mpc, m, start + runUp + 10.0, "");
    const SyncMotorRows rows = syncMotorRows(mpc, dyn);
    const auto &motor = rows.at;
    ASSERT_EQ(rows.error, 0);
    ASSERT_GT(motor.size(), 3000u);
    EXPECT_NEAR(motor.begin()->second.at("p_mw"), 0.0, 1e-9); // off line until it starts
    ASSERT_EQ(rows.switchedOn.size(), 4u);
    EXPECT_NEAR(rows.switchedOn.at("speed_pu"), 0.0, 1e-12);
    EXPECT_NEAR(std::hypot(rows.switchedOn.at("p_mw"), rows.switchedOn.at("q_mvar")) / 2.0, 1.0 / m.x2, 1e-3);
    double reached = -1.0;
    for (const auto &[t, q] : motor)
        if (reached < 0.0 && q.at("speed_pu") >= target)
            reached = t - start;
    EXPECT_NEAR(reached, runUp, 0.02 * runUp);
    const auto &end = motor.rbegin()->second;
    const double delta = std::asin(0.4 * m.x0);
    EXPECT_NEAR(end.at("speed_pu"), 1.0, 1e-5);
    EXPECT_NEAR(end.at("p_mw"), -0.4 * 2.0, 1e-3);
    EXPECT_NEAR(end.at("q_mvar"), (std::cos(delta) - 1.0) / m.x0 * 2.0, 1e-3);
}

// The motor's starters at the instant of the start, by hand: without flux in its rotor the motor
// is x'' behind its starter, so a stage of voltage ratio k with zs in series on the motor's side
// draws k^2 / |j x'' + zs| from the 1 pu busbar (star-delta k = 1/sqrt 3; an auto-transformer
// stage 0.6 with its j0.1; a primary resistance of 2 x the motor's resistance at standstill,
// Re(j X(j w0))). A start by rotor resistance is refused with code 8.
TEST_F(TransientCases, SynchronousMotorStartersDrawAtOnceWhatTheirCircuitsSay)
{
    const HandSyncMotor m;
    const double standstillR = (Complex(0.0, 1.0) * m.reactance(m.w0)).real();
    ASSERT_GT(standstillR, 0.0);
    struct Case {
        const char *start;
        double k;
        Complex zs;
    };
    const Case cases[] = {
        {"", 1.0, {}},
        {R"(, "method": 4, "change_over": 1, "value": 1.0)", 1.0 / std::sqrt(3.0), {}},
        {R"(, "method": 2, "change_over": 1, "x_pu": 0.1, "stages": [[1.0, 0.6]])", 0.6, {0.0, 0.1}},
        {R"(, "method": 5, "change_over": 1, "value": 1.0, "ratio": 2)", 1.0, {2.0 * standstillR, 0.0}},
    };
    for (const Case &c : cases) {
        vostrel::bench::MatpowerCase mpc;
        const SyncMotorRows rows = syncMotorRows(mpc, syncMotorCase(mpc, m, 0.15, c.start));
        ASSERT_EQ(rows.error, 0) << c.start;
        ASSERT_EQ(rows.switchedOn.size(), 4u) << c.start;
        const double drawn = std::hypot(rows.switchedOn.at("p_mw"), rows.switchedOn.at("q_mvar")) / 2.0;
        EXPECT_NEAR(drawn, c.k * c.k / std::abs(Complex(0.0, m.x2) + c.zs), 1e-3) << c.start;
    }
    vostrel::bench::MatpowerCase mpc;
    const DynCase rotor = syncMotorCase(mpc, m, 0.15, R"(, "method": 6, "rotor_ratio": 1, "speed_pct": 50, "steps": 1)");
    try {
        syncMotorRows(mpc, rotor);
        ADD_FAILURE() << "a start by rotor resistance ran";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("LoadEvents failed with error 8"), std::string::npos) << e.what();
    }
}

// --- WSCC nine-busbar system -----------------------------------------------------------------

// A dense complex matrix, enough for the reduced network of a few machines.
using Matrix = std::vector<std::vector<Complex>>;

Matrix solveMany(Matrix a, Matrix b)
{
    const size_t n = a.size(), m = b[0].size();
    for (size_t c = 0; c < n; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c]))
                p = r;
        std::swap(a[c], a[p]);
        std::swap(b[c], b[p]);
        for (size_t r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const Complex f = a[r][c] / a[c][c];
            for (size_t k = c; k < n; ++k)
                a[r][k] -= f * a[c][k];
            for (size_t k = 0; k < m; ++k)
                b[r][k] -= f * b[c][k];
        }
    }
    for (size_t r = 0; r < n; ++r)
        for (size_t k = 0; k < m; ++k)
            b[r][k] /= a[r][r];
    return b;
}

// The textbook's method: the network with the loads as admittances and the machines' x'd
// reduced to the EMFs' internal nodes, and the swing equations of the classical machines
// integrated by fourth-order Runge-Kutta in steps of 0.1 ms.
class ReducedNetwork {
public:
    ReducedNetwork(const vostrel::bench::MatpowerCase &mpc, const std::vector<double> &h,
                   const std::vector<double> &xdp)
        : mpc_(mpc), h_(h), xdp_(xdp)
    {
        vostrel::PowerModel model = vostrel::bench::matpowerModel(mpc, &numbers_);
        vostrel::SolveOptions options;
        options.tolerance = 1e-12;
        options.iterationLimit = 50;
        EXPECT_TRUE(vostrel::solvePowerFlow(model, options).converged);
        const double base = mpc.baseMva;
        for (size_t b = 0; b < model.buses.size(); ++b) {
            const vostrel::ModelBus &bus = model.buses[b];
            const Complex v = std::polar(bus.vm, bus.va);
            v_.push_back(v);
            load_.push_back(std::conj(bus.loadPower) / (bus.vm * bus.vm) + bus.shunt);
            (void)base;
        }
        for (size_t g = 0; g < mpc.gen.size(); ++g) {
            const size_t b = busIndex(static_cast<int>(mpc.gen[g][0]));
            const Complex s = model.buses[b].generationSolved;
            const Complex i = std::conj(s / v_[b]);
            const Complex e = v_[b] + Complex(0.0, xdp_[g]) * i;
            emf_.push_back(std::abs(e));
            delta0_.push_back(std::arg(e));
            pm_.push_back((e * std::conj(i)).real());
        }
    }

    size_t busIndex(int number) const
    {
        return static_cast<size_t>(std::find(numbers_.begin(), numbers_.end(), number) - numbers_.begin());
    }

    // The admittance seen between the internal nodes, with one busbar bolted to earth (-1 none)
    // and one branch row removed with its charging (0 none).
    Matrix reduced(int boltedBus, int removedBranch) const
    {
        const size_t n = numbers_.size(), g = mpc_.gen.size();
        Matrix y(n, std::vector<Complex>(n));
        for (size_t k = 0; k < mpc_.branch.size(); ++k) {
            const auto &row = mpc_.branch[k];
            if (static_cast<int>(k) + 1 == removedBranch || row[10] <= 0.0)
                continue;
            const size_t f = busIndex(static_cast<int>(row[0])), t = busIndex(static_cast<int>(row[1]));
            const Complex ys = 1.0 / Complex(row[2], row[3]), half(0.0, row[4] / 2.0);
            const double a = row[8] == 0.0 ? 1.0 : row[8];
            y[f][f] += (ys + half) / (a * a);
            y[t][t] += ys + half;
            y[f][t] -= ys / a;
            y[t][f] -= ys / a;
        }
        for (size_t b = 0; b < n; ++b)
            y[b][b] += load_[b];
        Matrix ygn(g, std::vector<Complex>(n)), yng(n, std::vector<Complex>(g));
        Matrix red(g, std::vector<Complex>(g));
        for (size_t m = 0; m < g; ++m) {
            const size_t b = busIndex(static_cast<int>(mpc_.gen[m][0]));
            const Complex ym = 1.0 / Complex(0.0, xdp_[m]);
            red[m][m] = ym;
            y[b][b] += ym;
            ygn[m][b] = -ym;
            yng[b][m] = -ym;
        }
        if (boltedBus >= 0) {
            // A bolted busbar is held at 0: its row and column leave the network.
            const size_t f = busIndex(boltedBus);
            for (size_t k = 0; k < n; ++k)
                y[f][k] = y[k][f] = 0.0;
            y[f][f] = 1.0;
            for (size_t m = 0; m < g; ++m)
                ygn[m][f] = yng[f][m] = 0.0;
        }
        const Matrix x = solveMany(y, yng);
        for (size_t a = 0; a < g; ++a)
            for (size_t b = 0; b < g; ++b)
                for (size_t k = 0; k < n; ++k)
                    red[a][b] -= ygn[a][k] * x[k][b];
        return red;
    }

    // Rotor angles (radians) every output step to the end: fault at tf on a busbar, cleared
    // at tc by removing a branch.
    std::map<double, std::vector<double>> swing(int bus, int branch, double tf, double tc, double end,
                                                double output) const
    {
        const Matrix pre = reduced(-1, 0), during = reduced(bus, 0), post = reduced(-1, branch);
        const size_t g = emf_.size();
        const double w0 = 2.0 * kPi * kF, dt = 1e-4;
        std::vector<double> x(2 * g);
        for (size_t m = 0; m < g; ++m)
            x[m] = delta0_[m], x[g + m] = 1.0;
        auto rates = [&](const std::vector<double> &s, const Matrix &y) {
            std::vector<double> r(2 * g);
            std::vector<Complex> e(g);
            for (size_t m = 0; m < g; ++m)
                e[m] = std::polar(emf_[m], s[m]);
            for (size_t m = 0; m < g; ++m) {
                Complex i;
                for (size_t k = 0; k < g; ++k)
                    i += y[m][k] * e[k];
                r[m] = w0 * (s[g + m] - 1.0);
                r[g + m] = (pm_[m] - (e[m] * std::conj(i)).real()) / (2.0 * h_[m]);
            }
            return r;
        };
        std::map<double, std::vector<double>> out;
        const long steps = std::lround(end / dt), every = std::lround(output / dt);
        for (long k = 0; k <= steps; ++k) {
            const double t = k * dt;
            if (k % every == 0)
                out[std::round(t / output) * output] = std::vector<double>(x.begin(), x.begin() + g);
            const Matrix &y = t < tf - 1e-9 ? pre : t < tc - 1e-9 ? during : post;
            auto axpy = [&](const std::vector<double> &r, double a) {
                std::vector<double> s = x;
                for (size_t j = 0; j < s.size(); ++j)
                    s[j] += a * r[j];
                return s;
            };
            const auto k1 = rates(x, y), k2 = rates(axpy(k1, dt / 2), y), k3 = rates(axpy(k2, dt / 2), y),
                       k4 = rates(axpy(k3, dt), y);
            for (size_t j = 0; j < x.size(); ++j)
                x[j] += dt / 6.0 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
        }
        return out;
    }

    double largestSpreadDeg(int bus, int branch, double tf, double tc, double end) const
    {
        double spread = 0.0;
        for (const auto &[t, d] : swing(bus, branch, tf, tc, end, 0.01))
            spread = std::max(spread, (*std::max_element(d.begin(), d.end()) - *std::min_element(d.begin(), d.end())) *
                                          180.0 / kPi);
        return spread;
    }

private:
    const vostrel::bench::MatpowerCase &mpc_;
    std::vector<double> h_, xdp_;
    std::vector<int> numbers_;
    std::vector<Complex> v_, load_;
    std::vector<double> emf_, delta0_, pm_;
};

// The textbook's machines: H and x'd on 100 MVA.
const std::vector<double> kWsccH = {23.64, 6.4, 3.01}, kWsccXdp = {0.0608, 0.1198, 0.1813};
constexpr int kFaultBus = 8, kOpenedBranch = 8;

DynCase wsccCase(double clearing, double end)
{
    DynCase dyn = readDynCase(dataFile("wscc9.dyn.json"));
    dyn.end = end;
    for (DynEvent &e : dyn.events)
        if (e.what != "fault")
            e.t = 1.0 + clearing;
    return dyn;
}

TEST_F(TransientCases, WsccNineBusbarSwingsFollowTheReducedNetwork)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(std::string(sourcepaths::LoadFlowData()) + "/wscc9/case.m");
    const DynCase dyn = readDynCase(dataFile("wscc9.dyn.json"));
    ASSERT_EQ(dyn.events.size(), 3u);
    const double clearing = dyn.events[1].t - dyn.events[0].t;
    CaseOutcome outcome;
    const AngleRows ours = angles(mpc, dyn, &outcome);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_NEAR(outcome.timeReached, dyn.end, 1e-6);
    const ReducedNetwork textbook(mpc, kWsccH, kWsccXdp);
    const auto reference = textbook.swing(kFaultBus, kOpenedBranch, 1.0, 1.0 + clearing, dyn.end, 0.01);
    int compared = 0;
    double worst = 0.0;
    for (const auto &[t, d] : reference) {
        const auto row = ours.lower_bound(t - 1e-6);
        ASSERT_NE(row, ours.end()) << t;
        ASSERT_NEAR(row->first, t, 1e-6);
        const double d21 = row->second.at("G2") - row->second.at("G1"), d31 = row->second.at("G3") - row->second.at("G1");
        worst = std::max({worst, std::abs(d21 - (d[1] - d[0]) * 180.0 / kPi), std::abs(d31 - (d[2] - d[0]) * 180.0 / kPi)});
        ++compared;
    }
    EXPECT_EQ(compared, 301);
    EXPECT_LT(worst, 0.3) << "degrees, largest difference of d21 and d31 over 3 s";
}

// The same fault with the machines' two-axis data and their subtransient circuits
// (controllers/wscc9_twoaxis_fault.dyn.json, no exciters): the swings against an integration of
// the model's equations apart from the engine (controllers/wscc9_twoaxis_fault.py, its rows in
// the .expected.csv beside it). The q-axis transient EMFs of machines 2 and 3 decay in the fault
// and the system loses step, as the apart integration does.
TEST_F(TransientCases, WsccNineBusbarTwoAxisMachinesSwingAsTheirEquationsIntegratedApart)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(std::string(sourcepaths::LoadFlowData()) + "/wscc9/case.m");
    const DynCase dyn = readDynCase(dataFile("controllers/wscc9_twoaxis_fault.dyn.json"));
    const std::vector<std::vector<double>> expected =
        loadflowcases::numberRows(dataFile("controllers/wscc9_twoaxis_fault.expected.csv"));
    ASSERT_EQ(expected.size(), 13u);
    CaseOutcome outcome;
    const AngleRows ours = angles(mpc, dyn, &outcome);
    EXPECT_EQ(outcome.error, 0);
    double worst = 0.0;
    for (const std::vector<double> &row : expected) {
        ASSERT_EQ(row.size(), 3u);
        const auto at = ours.lower_bound(row[0] - 1e-6);
        ASSERT_NE(at, ours.end()) << row[0];
        ASSERT_NEAR(at->first, row[0], 1e-6);
        const double d21 = at->second.at("G2") - at->second.at("G1"), d31 = at->second.at("G3") - at->second.at("G1");
        worst = std::max({worst, std::abs(d21 - row[1]), std::abs(d31 - row[2])});
    }
    EXPECT_LT(worst, 0.2) << "degrees, largest difference of d21 and d31";
    const std::vector<double> &last = expected.back();
    EXPECT_GT(last[1], 180.0) << "the apart integration no longer loses step";
}

// Kirchhoff at every busbar, from the result records alone: what the machines there send out
// equals what leaves on the branches' ends at the busbar plus what its shunts draw, for active
// and reactive power, before the fault, during it (a line's flows into bus 8 held at 0 V all
// vanish but their charging), after its clearing and at the end; and each branch's losses are
// the power into both its ends.
TEST_F(TransientCases, BranchFlowsBalanceEveryBusbar)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(std::string(sourcepaths::LoadFlowData()) + "/wscc9/case.m");
    DynCase dyn = readDynCase(dataFile("wscc9.dyn.json"));
    // Branch 8's sending and receiving active power and power factor angles, bus 5's load.
    dyn.plots = {{2, 8, 2}, {2, 8, 8}, {2, 8, 5}, {2, 8, 11}, {9, 5, 2}};
    std::map<std::string, int> genBus;
    for (const DynMachine &m : dyn.machines)
        genBus[m.id] = static_cast<int>(mpc.gen[m.gen - 1][0]);
    // Rows at a time: kind -> id -> quantity -> value (the later set at an event's time).
    std::map<double, std::map<std::string, std::map<std::string, std::map<std::string, double>>>> rows;
    runCase(mpc, dyn, [&](const CaseRow &r) { rows[r.t][r.kind][r.id][r.quantity] = r.value; });
    int checked = 0;
    for (const double t : {0.0, 1.05, 1.2, 3.0}) {
        const auto found = rows.lower_bound(t - 1e-6);
        ASSERT_NE(found, rows.end());
        ASSERT_NEAR(found->first, t, 1e-6);
        auto &at = found->second;
        ASSERT_EQ(at["branch"].size(), mpc.branch.size()) << t;
        std::map<int, std::complex<double>> balance; // sent out minus leaving, per bus
        for (const auto &[id, q] : at["machine"])
            balance[genBus.at(id)] += std::complex<double>(q.at("p_mw"), q.at("q_mvar"));
        for (const auto &[id, q] : at["shunt"]) {
            const int seqno = std::stoi(id);
            balance[seqno % 100000] -= std::complex<double>(q.at("p_mw"), q.at("q_mvar"));
        }
        for (size_t k = 0; k < mpc.branch.size(); ++k) {
            const auto &q = at["branch"].at(std::to_string(k + 1));
            const int from = static_cast<int>(mpc.branch[k][0]), to = static_cast<int>(mpc.branch[k][1]);
            balance[from] -= std::complex<double>(q.at("p_from_mw"), q.at("q_from_mvar"));
            balance[to] -= std::complex<double>(q.at("p_to_mw"), q.at("q_to_mvar"));
        }
        ASSERT_EQ(balance.size(), 9u);
        const auto &line = at["branch"].at("8");
        const auto &plot = at["plot"];
        EXPECT_NEAR(plot.at("2/8/2").at("value"), line.at("p_from_mw"), 1e-3);
        EXPECT_NEAR(plot.at("2/8/8").at("value"), line.at("p_to_mw"), 1e-3);
        if (std::abs(line.at("p_from_mw")) > 1.0)
            EXPECT_NEAR(plot.at("2/8/5").at("value"), std::atan2(line.at("q_from_mvar"), line.at("p_from_mw")) * 180.0 / kPi, 1e-2);
        EXPECT_NEAR(plot.at("2/8/11").at("value"), std::atan2(line.at("q_to_mvar"), line.at("p_to_mw")) * 180.0 / kPi, 1e-2);
        EXPECT_NEAR(plot.at("9/5/2").at("value"), at["shunt"].at("5").at("p_mw"), 1e-3);
        for (const auto &[bus, mismatch] : balance) {
            // Bus 8 is held at 0 V through the fault: only then does the fault take its part.
            if (t == 1.05 && bus == kFaultBus)
                continue;
            EXPECT_NEAR(mismatch.real(), 0.0, 0.01) << "bus " << bus << " at " << t << " s";
            EXPECT_NEAR(mismatch.imag(), 0.0, 0.01) << "bus " << bus << " at " << t << " s";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 35);
    // During the bolted fault, no active power reaches bus 8 along its lines.
    const auto &during = rows.lower_bound(1.05 - 1e-6)->second.at("branch");
    EXPECT_NEAR(during.at("8").at("p_from_mw"), 0.0, 1e-3); // branch 8: bus 8 to bus 9
    EXPECT_GT(std::abs(during.at("8").at("p_to_mw")), 1.0); // the resistance at bus 9's end burns power
}

// The WSCC loads as constant power and as constant current through a bolted fault at bus 7 (a
// load bus) cleared after 0.1 s without switching: each draws the case's Pd while its voltage
// stays at or above 0.7 pu (constant current: Pd V / V0, V0 the solved voltage); below, the
// admittance it has at 0.7 pu: P(0.7) V^2 / 0.49.
TEST_F(TransientCases, LoadKindsDrawAsTheirVoltagesSay)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(std::string(sourcepaths::LoadFlowData()) + "/wscc9/case.m");
    std::map<int, double> pd; // the case's loads, MW, by bus
    for (const auto &bus : mpc.bus)
        if (bus[2] != 0.0)
            pd[static_cast<int>(bus[0])] = bus[2];
    ASSERT_EQ(pd.size(), 3u);
    for (const char *model : {"power", "current"}) {
        DynCase dyn = readDynCase(dataFile("wscc9.dyn.json"));
        dyn.loadModel = model;
        dyn.end = 2.0;
        dyn.events = parseDynCase(R"({"frequency_hz": 60, "end_s": 1, "step_s": 0.1, "events": [
            {"t_s": 1.0, "do": "fault", "bus": 7, "type": 4, "r_ohm": 0, "x_ohm": 0},
            {"t_s": 1.1, "do": "clear", "bus": 7}]})").events;
        std::map<double, std::map<int, std::pair<double, double>>> rows; // t -> bus -> (V, P drawn)
        const CaseOutcome outcome = runCase(mpc, dyn, [&](const CaseRow &r) {
            if (std::string(r.kind) == "bus" && std::string(r.quantity) == "vm_pu")
                rows[r.t][std::stoi(r.id)].first = r.value;
            if (std::string(r.kind) == "shunt" && std::string(r.quantity) == "p_mw")
                rows[r.t][std::stoi(r.id)].second = r.value;
        });
        ASSERT_EQ(outcome.error, 0) << model;
        ASSERT_GT(rows.size(), 150u) << model;
        const bool power = std::string(model) == "power";
        int below = 0, dipped = 0;
        for (const auto &[t, byBus] : rows)
            for (const auto &[bus, load] : pd) {
                const double v = byBus.at(bus).first, v0 = rows.begin()->second.at(bus).first, p = byBus.at(bus).second;
                const double at07 = power ? load : load * 0.7 / v0;
                const double hand = v >= 0.7 ? (power ? load : load * v / v0) : at07 * v * v / 0.49;
                EXPECT_NEAR(p, hand, 1e-3 * load) << model << ", bus " << bus << " at " << t << " s, " << v << " pu";
                below += v < 0.7;
                dipped += v >= 0.7 && std::abs(v - v0) > 0.05;
            }
        EXPECT_GT(below, 5) << model;
        EXPECT_GT(dipped, 5) << model;
    }
}

// The clearing time at which the angles' spread first passes 180 degrees within 3 s of the fault,
// by bisection to a quarter of a millisecond.
template <typename Unstable>
double criticalClearing(Unstable unstable, double lo, double hi)
{
    while (hi - lo > 0.00025) {
        const double mid = 0.5 * (lo + hi);
        (unstable(mid) ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST_F(TransientCases, WsccNineBusbarCriticalClearingTimeWithinAMillisecond)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(std::string(sourcepaths::LoadFlowData()) + "/wscc9/case.m");
    const ReducedNetwork textbook(mpc, kWsccH, kWsccXdp);
    const double reference = criticalClearing(
        [&](double tc) { return textbook.largestSpreadDeg(kFaultBus, kOpenedBranch, 1.0, 1.0 + tc, 4.0) > 180.0; }, 0.05,
        0.5);
    ASSERT_GT(reference, 0.06);
    ASSERT_LT(reference, 0.49);
    const double ours =
        criticalClearing([&](double tc) { return largestSpread(angles(mpc, wsccCase(tc, 4.0))) > 180.0; }, 0.05, 0.5);
    EXPECT_NEAR(ours, reference, 0.001);
}

} // namespace
