// The engine's load flow and fault levels against published solutions and hand-solved cases
// (tests/data/loadflow, each folder's README gives the source and the tolerance).

#include "bench/vostrel/MatpowerCase.h"
#include "engines/vostrel/FaultLevels.h"
#include "engines/vostrel/PowerFlow.h"

#include "tests/support/LoadFlowCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <map>
#include <string>
#include <vector>

using namespace vostrel;

namespace {

// The model keeps angles in radians and the reference tables in degrees: divide by this for
// degrees, multiply for radians.
constexpr double kDegree = std::numbers::pi / 180.0;


// Reactive limits are off unless asked for, so generators hold their voltage whatever reactive
// power that takes. The null argument drops the list of case bus numbers; callers address buses by
// index.
PowerModel caseModel(const std::string &name, bool reactiveLimits = false)
{
    return bench::matpowerModel(bench::readMatpowerCase(loadflowcases::caseFile(name, "case.m")), nullptr,
                                reactiveLimits);
}

// The tolerance lies below the 1e-8 to which the hand-solved powers are compared, so what is left
// of the mismatch does not decide those tests. The fast-decoupled method converges linearly and
// therefore gets 100 iterations where Newton-Raphson gets 20.
SolveOptions tightOptions(SolveMethod method = SolveMethod::NewtonRaphson)
{
    SolveOptions options;
    options.method = method;
    options.tolerance = 1e-9;
    options.iterationLimit = method == SolveMethod::NewtonRaphson ? 20 : 100;
    return options;
}

// Voltage tolerance is in per unit. The small networks are held to 1e-6, the IEEE cases to about
// 0.001.
struct ReferenceCase {
    const char *name;
    double voltageTolerance;
    double angleTolerance; // degrees
};

class PowerFlowReference : public ::testing::TestWithParam<ReferenceCase> {};

// Rows and buses are paired by position; the bus number in column 0 only labels the trace. Column
// 1 is the voltage in per unit and column 2 the angle in degrees.
TEST_P(PowerFlowReference, SolvedVoltagesAgreeWithTheReference)
{
    const ReferenceCase c = GetParam();
    PowerModel model = caseModel(c.name);
    const SolveReport report = solvePowerFlow(model, tightOptions());
    ASSERT_TRUE(report.converged);
    const auto expected = loadflowcases::expectedRows(c.name);
    // Fatal, because the loop below indexes the model's buses by the row count.
    ASSERT_EQ(expected.size(), model.buses.size());
    for (size_t b = 0; b < expected.size(); ++b) {
        SCOPED_TRACE("bus " + std::to_string(static_cast<int>(expected[b][0])));
        EXPECT_NEAR(model.buses[b].vm, expected[b][1], c.voltageTolerance);
        EXPECT_NEAR(model.buses[b].va / kDegree, expected[b][2], c.angleTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerFlowReference,
                         ::testing::Values(ReferenceCase{"ieee14", 0.0015, 0.025},
                                         ReferenceCase{"ieee30", 0.001, 0.5},
                                         ReferenceCase{"twobus", 1e-6, 1e-5},
                                         ReferenceCase{"threebus-tap", 1e-6, 1e-5},
                                         ReferenceCase{"threebus-pv-charging", 1e-6, 1e-5}),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             // GoogleTest allows no hyphen in a test name, so threebus-tap becomes
                             // threebustap. Names must still differ once the hyphens are gone.
                             std::erase(name, '-');
                             return name;
                         });

// The published IEEE 30-bus solution has the generator at bus 2 at its upper reactive limit
// and the busbar below its set point: the load flow must find that by itself.
TEST(PowerFlow, AGeneratorPastItsReactiveLimitHoldsTheLimitInsteadOfItsVoltage)
{
    const auto expected = loadflowcases::expectedRows("ieee30-qlimits");
    // Both methods must find the same limited solution. The model is built anew in each pass
    // because solving writes its results into it.
    for (const SolveMethod method : {SolveMethod::NewtonRaphson, SolveMethod::FastDecoupled}) {
        SCOPED_TRACE(method == SolveMethod::NewtonRaphson ? "Newton-Raphson" : "fast-decoupled");
        PowerModel model = caseModel("ieee30-qlimits", true);
        const SolveReport report = solvePowerFlow(model, tightOptions(method));
        ASSERT_TRUE(report.converged);
        // The report lists model indices, which count from 0, so 1 is the case's bus 2.
        EXPECT_EQ(report.reactiveLimited, std::vector<int>{1});
        const ModelBus &bus2 = model.buses[1];
        EXPECT_EQ(bus2.reactiveLimit, 1);
        // 50 MVAr generated at the busbar, its own 12.7 MVAr load apart.
        EXPECT_NEAR((bus2.generationSolved.imag()) * 100.0, 50.0, 1e-6);
        ASSERT_EQ(expected.size(), model.buses.size());
        for (size_t b = 0; b < expected.size(); ++b) {
            SCOPED_TRACE("bus " + std::to_string(static_cast<int>(expected[b][0])));
            EXPECT_NEAR(model.buses[b].vm, expected[b][1], 0.001);
            EXPECT_NEAR(model.buses[b].va / kDegree, expected[b][2], 0.5);
        }
    }
    // Without its limit the generator holds 1.045 pu, away from the published 1.043 pu.
    PowerModel unlimited = caseModel("ieee30-qlimits");
    const SolveReport report = solvePowerFlow(unlimited, tightOptions());
    ASSERT_TRUE(report.converged);
    EXPECT_TRUE(report.reactiveLimited.empty());
    EXPECT_NEAR(unlimited.buses[1].vm, 1.045, 1e-9);
    // On the 100 MVA base 0.5 pu is the 50 MVAr limit. Needing more than that to hold 1.045 pu
    // shows that the limit in the first part really binds.
    EXPECT_GT(unlimited.buses[1].generationSolved.imag(), 0.5);
}

TEST(PowerFlow, FastDecoupledReachesTheNewtonSolution)
{
    for (const char *name : {"ieee14", "ieee30", "threebus-tap"}) {
        SCOPED_TRACE(name);
        PowerModel newton = caseModel(name);
        // Copied before either solve, so both methods start from the same unsolved state.
        PowerModel decoupled = newton;
        ASSERT_TRUE(solvePowerFlow(newton, tightOptions()).converged);
        const SolveReport report = solvePowerFlow(decoupled, tightOptions(SolveMethod::FastDecoupled));
        ASSERT_TRUE(report.converged);
        for (size_t b = 0; b < newton.buses.size(); ++b) {
            EXPECT_NEAR(decoupled.buses[b].vm, newton.buses[b].vm, 1e-7);
            EXPECT_NEAR(decoupled.buses[b].va, newton.buses[b].va, 1e-7);
        }
    }
}

// PEGASE's 9,241-busbar European grid: loops closed through hundreds of tapped transformers
// and phase shifters. From the engine's own start it must converge, with every machine's
// busbar at its set point and every busbar within the band the grid is run in.
TEST(PowerFlow, MeshedGridWithTappedTransformersConverges)
{
    const bench::MatpowerCase mpc = bench::readMatpowerCase(loadflowcases::caseFile("pegase9241", "case.m"));
    // Filled by matpowerModel in model order: numbers[i] is the case's number for model.buses[i],
    // which is needed to find the set points below.
    std::vector<int> numbers;
    PowerModel model = bench::matpowerModel(mpc, &numbers);
    SolveReport report = solvePowerFlow(model, tightOptions());
    ASSERT_TRUE(report.converged) << report.iterations << " iterations, mismatch " << report.mismatch;
    std::map<int, double> setPoint; // case bus number -> Vg of its machines in service
    // Where several machines in service share a bus, the last one's set point is kept.
    for (const auto &gen : mpc.gen)
        if (gen[7] > 0)
            setPoint[static_cast<int>(gen[0])] = gen[5];
    for (size_t i = 0; i < model.buses.size(); ++i) {
        const ModelBus &bus = model.buses[i];
        // The power flow equations can also have low-voltage solutions with a tiny mismatch, so
        // convergence alone would not prove that the operating point was found.
        EXPECT_GT(bus.vm, 0.8) << "bus " << numbers[i];
        EXPECT_LT(bus.vm, 1.2) << "bus " << numbers[i];
        // A load bus has no voltage to hold and is left out. The count comes first because
        // operator[] would insert a set point of 0 for a bus without a machine.
        if (bus.kind != BusKind::Load && setPoint.count(numbers[i]))
            EXPECT_NEAR(bus.vm, setPoint[numbers[i]], 1e-6) << "bus " << numbers[i];
    }
}

// Without load, shunts or charging no current flows: every busbar stands at the slack's
// voltage divided by the ratios and turned by the phase shifts on its way, whichever way it
// takes round a loop whose windings agree, and the start carried from the slack is already
// the solution.
TEST(PowerFlow, AnUnloadedNetworkWhoseLoopsAgreeNeedsNoIteration)
{
    struct Branch {
        int from, to;
        double ratio, shiftDeg;
    };
    // The first case gives 1.02 / 1.05 = 0.971429 pu at -30 degrees. In the second, buses 1, 2 and
    // 3 form the ring, so each can be reached either way round and both ways must give 1.02 / 0.95
    // = 1.073684 pu.
    const struct {
        const char *what;
        std::vector<Branch> branches;
        int buses;
        double vm, vaDeg; // at every busbar past the windings: 1.02 / ratio at -shift
    } cases[] = {
        {"like transformers in parallel", {{0, 1, 1.05, 30.0}, {0, 1, 1.05, 30.0}}, 2, 1.02 / 1.05, -30.0},
        {"a cable ring behind a tapped transformer",
         {{0, 1, 0.95, 0.0}, {1, 2, 1.0, 0.0}, {2, 3, 1.0, 0.0}, {3, 1, 1.0, 0.0}},
         4,
         1.02 / 0.95,
         0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PowerModel model;
        // Only bus 0 is set up below; the others keep the defaults of ModelBus and so carry no
        // load.
        model.buses.resize(c.buses);
        model.buses[0].kind = BusKind::Slack;
        model.buses[0].vTarget = 1.02;
        for (const Branch &b : c.branches) {
            ModelBranch br;
            br.from = b.from;
            br.to = b.to;
            br.z = Complex(0.01, 0.1);
            br.ratio = b.ratio;
            br.shift = b.shiftDeg * kDegree;
            // The ring's cables, with ratio 1 and no shift, stay plain lines; only a branch that
            // changes voltage or angle is marked as a transformer.
            br.transformer = b.ratio != 1.0 || b.shiftDeg != 0.0;
            model.branches.push_back(br);
        }
        const SolveReport report = solvePowerFlow(model, tightOptions());
        ASSERT_TRUE(report.converged);
        // Zero iterations means the start was accepted as it stood. The 1e-12 below is tighter
        // than the solver's 1e-9 tolerance, so the start has to be exact and not merely close
        // enough.
        EXPECT_EQ(report.iterations, 0);
        // Starts at 1 because bus 0 is the slack, which stands at 1.02 and not at the expected
        // value.
        for (int b = 1; b < c.buses; ++b) {
            EXPECT_NEAR(model.buses[b].vm, c.vm, 1e-12) << "bus " << b;
            EXPECT_NEAR(model.buses[b].va / kDegree, c.vaDeg, 1e-9) << "bus " << b;
        }
    }
}

TEST(PowerFlow, SourceSuppliesLoadAndLossesOfTheHandSolvedCase)
{
    PowerModel model = caseModel("twobus");
    ASSERT_TRUE(solvePowerFlow(model, tightOptions()).converged);
    // Hand values from tests/data/loadflow/twobus/README.md.
    EXPECT_NEAR(model.buses[0].generationSolved.real(), 0.817457558, 1e-8);
    EXPECT_NEAR(model.buses[0].generationSolved.imag(), 0.452372674, 1e-8);
    // Power counts as positive into the branch at both ends, so the receiving end is negative. The
    // two ends add up to the loss: 0.817457558 - 0.8 = 0.017457558 pu active. With a single
    // branch, the sending end equals the slack's generation.
    const BranchFlow flow = branchFlow(model, model.branches[0]);
    EXPECT_NEAR(flow.powerFrom.real(), 0.817457558, 1e-8);
    EXPECT_NEAR(flow.powerTo.real(), -0.8, 1e-8);
    EXPECT_NEAR(flow.powerTo.imag(), -0.4, 1e-8);
    // Current is apparent power over voltage: 0.894427 / 0.957344 = 0.93428 pu.
    EXPECT_NEAR(flow.currentTo, std::sqrt(0.8 * 0.8 + 0.4 * 0.4) / 0.957344498, 1e-8);
}

TEST(PowerFlow, AutomaticTapsBringTheControlledVoltageIntoBand)
{
    PowerModel model = caseModel("threebus-tap");
    ModelTapControl tap;
    tap.branch = 0;
    tap.bus = 2;
    tap.vLow = 0.95;
    tap.vHigh = 1.05;
    // Each position moves the ratio by 1.25 per cent of nominal: position -4 gives 1.05 * 0.95 =
    // 0.9975. The end positions of 16 either way allow 0.84 to 1.26.
    tap.nominalRatio = 1.05;
    tap.step = 0.0125;
    tap.minPosition = -16;
    tap.maxPosition = 16;
    model.taps.push_back(tap);

    // The same network with the tap left where it is. It must fall below the band, or the
    // automatic run would have nothing to correct.
    PowerModel held = model;
    SolveOptions options = tightOptions();
    ASSERT_TRUE(solvePowerFlow(held, options).converged);
    EXPECT_LT(held.buses[2].vm, 0.95);

    options.taps = TapMode::Automatic;
    const SolveReport report = solvePowerFlow(model, options);
    ASSERT_TRUE(report.converged);
    EXPECT_TRUE(report.tapsInBand);
    EXPECT_GE(model.buses[2].vm, 0.95);
    EXPECT_LE(model.buses[2].vm, 1.05);
    EXPECT_LT(model.taps[0].position, 0); // a lower ratio on the source side raises the load side
    // The solver has to write the new ratio back to the branch, in step with the position it
    // reports.
    EXPECT_DOUBLE_EQ(model.branches[0].ratio, 1.05 * (1.0 + 0.0125 * model.taps[0].position));
}

// Three islands: one with a slack, one whose only source is a PV machine, one with none.
PowerModel threeIslands()
{
    PowerModel model;
    // Buses are numbered in the order they are added, and IslandsAreSolvedApart uses those
    // indices: 0 and 1 form the first island, 2 to 4 the second, 5 and 6 the third.
    auto addBus = [&model](BusKind kind, Complex load, double vTarget, double weight) {
        ModelBus bus;
        bus.kind = kind;
        bus.loadPower = load;
        bus.vTarget = vTarget;
        bus.generationWeight = weight;
        model.buses.push_back(bus);
    };
    auto addLine = [&model](int from, int to) {
        ModelBranch br;
        br.from = from;
        br.to = to;
        br.z = {0.01, 0.05};
        model.branches.push_back(br);
    };
    addBus(BusKind::Slack, {}, 1.0, 0.0);
    addBus(BusKind::Load, {0.2, 0.1}, 1.0, 0.0);
    addBus(BusKind::Voltage, {}, 1.02, 0.5);
    // The weight of 0.9 against bus 2's 0.5 decides which machine is promoted to slack.
    addBus(BusKind::Voltage, {}, 1.03, 0.9);
    addBus(BusKind::Load, {0.3, 0.1}, 1.0, 0.0);
    addBus(BusKind::Load, {0.1, 0.0}, 1.0, 0.0);
    addBus(BusKind::Load, {0.1, 0.0}, 1.0, 0.0);
    addLine(0, 1);
    addLine(2, 3);
    addLine(3, 4);
    addLine(5, 6);
    return model;
}

TEST(PowerFlow, IslandsAreSolvedApart)
{
    for (const bool keepTarget : {true, false}) {
        SCOPED_TRACE(keepTarget ? "promoted slack keeps its target" : "promoted slack at 1 pu");
        PowerModel model = threeIslands();
        SolveOptions options = tightOptions();
        options.promotedSlackKeepsTarget = keepTarget;
        const SolveReport report = solvePowerFlow(model, options);
        ASSERT_EQ(report.islands.size(), 3u);
        // An island without a source does not count against convergence as long as another one is
        // energised and solved.
        EXPECT_TRUE(report.converged);
        // -1 stands for no promotion; this island has its own slack.
        EXPECT_EQ(report.islands[0].promotedBus, -1);
        // The PV machine of the larger output becomes the slack.
        EXPECT_EQ(report.islands[1].promotedBus, 3);
        EXPECT_EQ(model.buses[3].kind, BusKind::Slack);
        EXPECT_NEAR(model.buses[3].vm, keepTarget ? 1.03 : 1.0, 1e-12);
        EXPECT_NEAR(model.buses[2].vm, 1.02, 1e-12);
        // Bus 2 has a weight but no scheduled power, so it only holds its voltage. Bus 3 must
        // therefore supply the whole 0.3 pu load and the losses.
        EXPECT_NEAR(model.buses[2].generationSolved.real(), 0.0, 1e-9);
        EXPECT_GT(model.buses[3].generationSolved.real(), 0.3); // load and losses
        EXPECT_FALSE(report.islands[2].energised);
        for (int b : {5, 6}) {
            EXPECT_FALSE(model.buses[b].energised);
            EXPECT_EQ(model.buses[b].vm, 0.0);
        }
    }
}

TEST(PowerFlow, IterationLimitLeavesANonConvergedResultAndNoSourceNothingEnergised)
{
    PowerModel model = caseModel("ieee14");
    SolveOptions options = tightOptions();
    // One step cannot bring this case to 1e-9, so the solve stops at its limit and must report the
    // mismatch and the bus where it is worst.
    options.iterationLimit = 1;
    const SolveReport limited = solvePowerFlow(model, options);
    EXPECT_FALSE(limited.converged);
    EXPECT_TRUE(limited.anyEnergised);
    EXPECT_EQ(limited.iterations, 1);
    EXPECT_GT(limited.mismatch, options.tolerance);
    EXPECT_GE(limited.worstBus, 0);

    PowerModel dead = caseModel("twobus");
    // Takes away the only source. Unlike a network with one dead island among live ones, a network
    // with nothing energised does not count as converged.
    dead.buses[0].kind = BusKind::Load;
    const SolveReport none = solvePowerFlow(dead, options);
    EXPECT_FALSE(none.anyEnergised);
    EXPECT_FALSE(none.converged);
}

// Bus 1 becomes an island of its own without a source, while the slack's island still solves. A
// branch out of service must carry exactly zero current.
TEST(PowerFlow, OutOfServiceBranchSplitsTheNetwork)
{
    PowerModel model = caseModel("twobus");
    model.branches[0].inService = false;
    const SolveReport report = solvePowerFlow(model, tightOptions());
    EXPECT_TRUE(report.converged);
    EXPECT_EQ(report.islands.size(), 2u);
    EXPECT_FALSE(model.buses[1].energised);
    EXPECT_EQ(branchFlow(model, model.branches[0]).currentFrom, 0.0);
}

// The network of tests/data/loadflow/dyn-fault/README.md.
PowerModel dynTransformerNetwork(bool infeedEarthed)
{
    PowerModel model;
    // A fault level of 250 MVA on a 100 MVA base is 100 / 250 = 0.4 pu; the arctangent of 10 sets
    // the angle for an X/R of 10.
    const Complex zs = std::polar(100.0 / 250.0, std::atan(10.0));
    // 5 per cent on a 1 MVA rating is 0.05 * 100 / 1 = 5 pu on the 100 MVA base, with an X/R of 5.
    const Complex zt = std::polar(0.05 * 100.0 / 1.0, std::atan(5.0));
    ModelBus infeed;
    infeed.kind = BusKind::Slack;
    infeed.baseKv = 11.0;
    // The source is entered as an admittance for each sequence. The zero-sequence one is set only
    // for an earthed infeed, which is the sole difference between the two networks this function
    // builds.
    infeed.source1 = infeed.source2 = 1.0 / zs;
    if (infeedEarthed)
        infeed.source0 = 1.0 / zs;
    ModelBus lowVoltage;
    lowVoltage.baseKv = 0.4;
    model.buses = {infeed, lowVoltage};
    ModelBranch tx;
    tx.from = 0;
    tx.to = 1;
    tx.z = tx.z0 = zt;
    tx.transformer = true;
    tx.earthFrom = WindingEarth::Delta;
    tx.earthTo = WindingEarth::EarthedStar;
    model.branches = {tx};
    return model;
}

TEST(FaultLevels, BehindADynTransformerAsCalculatedByHand)
{
    PowerModel model = dynTransformerNetwork(true);
    // Both fault tests solve the load flow before asking for fault levels, so the busbars carry
    // solved voltages; keep that order.
    ASSERT_TRUE(solvePowerFlow(model, tightOptions()).converged);
    const std::vector<BusFaultLevel> levels = computeFaultLevels(model);
    // The columns are bus number from 1, base voltage in kV, three-phase kA, X/R and single-phase
    // kA. Tolerances are relative, one part in a million. At bus 1 the three-phase current is 1 /
    // 0.4 = 2.5 pu, which times the base current of 5.249 kA at 11 kV gives about 13.12 kA.
    for (const auto &row : loadflowcases::expectedRows("dyn-fault")) {
        const int b = static_cast<int>(row[0]) - 1;
        SCOPED_TRACE("bus " + std::to_string(b + 1));
        const BusFaultLevel &level = levels[b];
        ASSERT_TRUE(level.threePhase);
        ASSERT_TRUE(level.singlePhase);
        EXPECT_NEAR(currentInKiloamperes(level.current3, model.baseMva, row[1]), row[2], 1e-6 * row[2]);
        EXPECT_NEAR(level.z1.imag() / level.z1.real(), row[3], 1e-6 * row[3]);
        EXPECT_NEAR(currentInKiloamperes(level.current1, model.baseMva, row[1]), row[4], 1e-6 * row[4]);
    }
}

TEST(FaultLevels, NoEarthPathGivesNoLineToEarthLevel)
{
    // An unearthed infeed: the 11 kV side has no zero-sequence path, the delta winding
    // giving it none; the earthed star still gives the 0.4 kV side one.
    PowerModel model = dynTransformerNetwork(false);
    ASSERT_TRUE(solvePowerFlow(model, tightOptions()).converged);
    const std::vector<BusFaultLevel> levels = computeFaultLevels(model);
    EXPECT_TRUE(levels[0].threePhase);
    EXPECT_FALSE(levels[0].singlePhase);
    EXPECT_TRUE(levels[1].singlePhase);
    // The delta keeps the infeed out of the zero-sequence path, so the current is 3 / |2 zs + 3
    // zt| = 3 / 15.796 = 0.18992 pu. Times the base current of 144.338 kA at 0.4 kV that gives
    // 27.412 kA.
    EXPECT_NEAR(currentInKiloamperes(levels[1].current1, model.baseMva, 0.4), 27.412155, 1e-4);

    // Without any source the busbars have no fault level at all.
    model.buses[0].source1 = model.buses[0].source2 = {};
    // The load flow is not run again: the busbars keep their solved voltages, and removing the
    // source admittances alone must take away the levels.
    for (const BusFaultLevel &level : computeFaultLevels(model))
        EXPECT_FALSE(level.threePhase);
}

} // namespace
