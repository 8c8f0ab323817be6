// How the engine reads the records: impedance forms, shunt kinds, bus sections and machine
// modes, each checked on the hand-solved two-bus case (tests/data/loadflow/twobus) or on its
// constant-impedance variant, which is linear and solved by hand below.

#include "bench/vostrel/LoadFlowRecords.h"
#include "engines/vostrel/Vostrel.h"
#include "tests/support/LoadFlowCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace vostrel;
using namespace vostrel::recordfixture;

namespace {

// The two-bus case: 11 kV busbars, a 1.0 pu infeed at busbar 1, the line 0.02 + j0.06 pu
// (0.0242 + j0.0726 ohm on the 1.21 ohm base) and a load on busbar 2.
constexpr double kTwoBusV2 = 0.957344498;
constexpr double kTwoBusAngle2 = -2.394643243;

LoadFlowRecords mappingTwoBus()
{
    LoadFlowRecords r;
    r.setup = defaultLoadFlowSetup();
    r.addBusbar(1, 11.0);
    r.addBusbar(2, 11.0);
    r.addInfeed(10, 1, 1.0);
    r.addLine(20, 1, 2, {0.02, 0.06}, 0.0, {0.06, 0.18});
    return r;
}

struct MappingBusbar {
    double vm, angle, pg;
    int32_t flag;
};

// Solves through the entries and returns every busbar's result record.
std::vector<TLfBusbarResult> solvedBusbars(const LoadFlowRecords &records, int32_t expectedStatus = 0)
{
    std::string failed;
    EXPECT_EQ(passRecords(records, failed), 0) << failed;
    int32_t status = 1;
    SolveCalculation(&status);
    EXPECT_EQ(status, expectedStatus);
    std::vector<TLfBusbarResult> out;
    int32_t error = 0;
    for (TLfBusbarResult *r = nullptr;;) {
        GetBusbarResult(&r, &error);
        if (!r || error)
            break;
        out.push_back(*r);
    }
    return out;
}

// Every busbar's voltage, angle, generation and flag.
std::vector<MappingBusbar> mappingSolve(const LoadFlowRecords &records, int32_t expectedStatus = 0)
{
    std::vector<MappingBusbar> out;
    for (const TLfBusbarResult &r : solvedBusbars(records, expectedStatus))
        out.push_back({r.RealVal1, r.RealVal3, r.RealVal7, r.IntVal1});
    return out;
}

using VostrelMapping = loadflowcases::EngineWorkFolder<CalculationCleanUp>;

TEST_F(VostrelMapping, LineImpedanceFormsDescribeTheSameLine)
{
    // Each form gives the two-bus line, and its charging of 0.5 pu: in ohms the 0.5 pu are
    // 0.5 / 1.21 ohm base = 0.41322314 S, 51652.893 µS per km of each of two 4 km circuits.
    struct LineForm {
        const char *what;
        int32_t form;
        double r, x, b;   // per unit length
        double length;
        int32_t circuits;
    } forms[] = {
        {"per unit", 3, 0.02, 0.06, 0.5, 1.0, 1},
        {"per cent, two circuits of twice the length", 4, 2.0, 6.0, 12.5, 2.0, 2},
        {"ohms and microsiemens per km, 4 km, two circuits", 2, 0.0121, 0.0363, 51652.893, 4.0, 2},
        // X = 2 pi 50 L: 0.0726 ohm is 0.231093 mH in all, 0.115546 mH per km over 4 km / 2
        {"ohms, millihenries and microsiemens per km", 1, 0.0121, 0.1155464887, 51652.893, 4.0, 2},
    };
    // Loaded with 80 MW + 40 MVAr and without its charging: the hand-solved two-bus case.
    // Charged and with nothing at busbar 2: the far end's half of the charging, j0.25, is all
    // busbar 2 has, so V2 = 1 / (1 + (0.02 + j0.06) j0.25) = 1 / (0.985 + j0.005).
    struct Use {
        const char *what;
        bool charged;
        double vm, angle;
    } uses[] = {{"loaded", false, kTwoBusV2, kTwoBusAngle2}, {"charged", true, 1.015215347, -0.290839}};
    for (const LineForm &f : forms)
        for (const Use &u : uses) {
            SCOPED_TRACE(std::string(f.what) + ", " + u.what);
            LoadFlowRecords r = mappingTwoBus();
            TLfLineCableData &line = r.lines.front();
            line.LibIntVal1 = f.form;
            line.LibRealVal5 = static_cast<float>(f.r);
            line.LibRealVal6 = static_cast<float>(f.x);
            line.RealVal1 = static_cast<float>(f.length);
            line.IntVal1 = f.circuits;
            if (u.charged)
                line.LibRealVal7 = static_cast<float>(f.b);
            else
                r.addLoad(30, 2, 80.0, 40.0);
            const auto buses = mappingSolve(r);
            ASSERT_EQ(buses.size(), 2u);
            EXPECT_NEAR(buses[1].vm, u.vm, 3e-6);
            EXPECT_NEAR(buses[1].angle, u.angle, 3e-4);
        }
}

TEST_F(VostrelMapping, DynTransformerWithItsImpedanceOnOneWindingAsWorkedByHand)
{
    // 1 MVA, 11/0.433 kV on 11 and 0.4 kV busbars, 1 + j5.92 % all on the HV winding, the LV
    // winding without impedance at -30 degrees (a winding's angle is its lag: HV 0 and LV -30
    // is clock 11, the LV side leading): on 100 MVA z = 1 + j5.92 pu between the star point,
    // at the HV busbar's voltage, and the LV busbar behind t = 1.0825 at +30 degrees.
    // A load admittance y at the LV busbar gives V = t / (1 + z |t|^2 y); unloaded, V = t,
    // where the start carried from the slack already is.
    struct Load {
        const char *what;
        double g, b; // per unit on 100 MVA, B capacitive
        double vm, angle;
        bool atStart;
    } loads[] = {
        {"unloaded", 0.0, 0.0, 1.0825, 30.0, true},
        {"0.8 MW and 0.6 MVAr", 0.008, -0.006, 1.0288810002, 27.3597203359, false},
    };
    for (const Load &l : loads) {
        SCOPED_TRACE(l.what);
        LoadFlowRecords r;
        r.setup = defaultLoadFlowSetup();
        r.setup.ConvTol = 1e-9f;
        r.addBusbar(1, 11.0);
        r.addBusbar(2, 0.4);
        r.addInfeed(10, 1, 1.0);
        TransformerRecords &t = r.addTransformer(20, 1, 2, 1.0, 11.0, 0.433, 0.0, 0.0, 3, 1);
        t.windings[0].LibRealVal4 = t.windings[0].LibRealVal6 = 1.0f;
        t.windings[0].LibRealVal5 = t.windings[0].LibRealVal7 = 5.92f;
        t.windings[1].LibRealVal3 = -30.0f;
        if (l.g != 0.0 || l.b != 0.0)
            r.addAdmittance(30, 2, l.g, l.b);
        const auto buses = mappingSolve(r);
        ASSERT_EQ(buses.size(), 2u);
        EXPECT_NEAR(buses[1].vm, l.vm, 1e-6);
        EXPECT_NEAR(buses[1].angle, l.angle, 1e-4);
        int32_t error = 0;
        TLfSummaryResult *summary = nullptr;
        GetSummaryResults(&summary, &error);
        ASSERT_NE(summary, nullptr);
        if (l.atStart)
            EXPECT_EQ(summary->IntVal1, 0); // no iteration needed
    }
}

TEST_F(VostrelMapping, UnloadedTertiaryWithoutImpedanceShowsTheStarPoint)
{
    // The transformer above with its impedance shared, 0.5 + j2.96 pu on each of HV and LV,
    // and a third winding of no impedance, 3.3 kV at 0 degrees on an unloaded 3.3 kV busbar.
    // It carries no current, so its busbar shows the star point: with the LV load y as above,
    // I = (1 - V_LV / t) / (z_HV + z_LV) and V_star = 1 - z_HV I = 0.974975 pu at -1.28661
    // degrees, the LV busbar as before.
    LoadFlowRecords r;
    r.setup = defaultLoadFlowSetup();
    r.setup.ConvTol = 1e-9f;
    r.addBusbar(1, 11.0);
    r.addBusbar(2, 0.4);
    r.addBusbar(3, 3.3);
    r.addInfeed(10, 1, 1.0);
    TransformerRecords &t = r.addTransformer(20, 1, 2, 1.0, 11.0, 0.433, 1.0, 5.92, 3, 1);
    t.windings[1].LibRealVal3 = -30.0f;
    t.tx.WindingCount = 3;
    TLfWindingData &tertiary = t.windings[2];
    tertiary = t.windings[0];
    tertiary.TypeCode = 43;
    tertiary.Busbar1 = 3;
    tertiary.LibRealVal2 = 3.3f;
    tertiary.LibRealVal4 = tertiary.LibRealVal5 = tertiary.LibRealVal6 = tertiary.LibRealVal7 = 0.0f;
    r.addAdmittance(30, 2, 0.008, -0.006);
    const auto buses = mappingSolve(r);
    ASSERT_EQ(buses.size(), 3u);
    EXPECT_NEAR(buses[1].vm, 1.0288810002, 1e-6);
    EXPECT_NEAR(buses[1].angle, 27.3597203359, 1e-4);
    EXPECT_NEAR(buses[2].vm, 0.9749750318, 1e-6);
    EXPECT_NEAR(buses[2].angle, -1.2866086513, 1e-4);
}

TEST_F(VostrelMapping, APseudoDeltaTertiaryEarthsTheStarOfACoreTypeTransformer)
{
    // An 11 kV grid infeed with a three-phase level only, which feeds no earth fault, and a
    // 1 MVA transformer to a 0.4 kV busbar: whatever earth path a busbar has comes through
    // the transformer. Each winding is 0.5 + j3 % (zero sequence too), 0.5 + j3 pu on
    // 100 MVA; the pseudo tertiary 1 + j10 % is 1 + j10 pu. An earthed star passes zero
    // sequence to the star point, which the pseudo tertiary earths, so its busbar sees
    // Z0 = (0.5 + j3) + (1 + j10) = 1.5 + j13, |Z0| 13.0862523 at 83.418055 degrees. With a
    // real delta beside it the two earth the star point in parallel:
    // (0.5 + j3)(1 + j10) / (1.5 + j13) = 0.3489051 + j2.3094891, so Z0 = 0.8489051 + j5.3094891,
    // |Z0| 5.3769242 at 80.916175 degrees.
    struct Case {
        const char *what;
        std::vector<int32_t> connections; // per winding: 1 YN, 2 Y, 3 D
        int32_t core;
        int32_t indicator;                // 2 per cent on the rating, 5 ohms
        size_t busbar;                    // where the earth fault is looked at
        double z0, angle0;                // 0: no single-phase level there
    } cases[] = {
        {"YNy without core construction", {1, 2}, 0, 2, 0, 0.0, 0.0},
        {"YNy of core construction", {1, 2}, 1, 2, 0, 13.0862523, 83.418055},
        // The pseudo tertiary in ohms on the earthed-star winding's 0.4 kV: 0.0016 + j0.016
        // ohm is 1 + j10 pu on the 0.0016 ohm base; taken at 11 kV it would be near nothing.
        {"Yyn of core construction, in ohms", {2, 1}, 1, 5, 1, 13.0862523, 83.418055},
        {"YNyd of core construction", {1, 2, 3}, 1, 2, 0, 5.3769242, 80.916175},
    };
    const double kv[3] = {11.0, 0.4, 3.3};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoadFlowRecords r;
        r.setup = defaultLoadFlowSetup();
        r.addBusbar(1, 11.0);
        r.addBusbar(2, 0.4);
        r.addBusbar(3, 3.3);
        r.addInfeed(10, 1, 1.0, 250.0, 10.0);
        TransformerRecords &t = r.addTransformer(20, 1, 2, 1.0, 11.0, 0.4, 0.0, 0.0, 1, 1);
        t.tx.WindingCount = static_cast<int32_t>(c.connections.size());
        t.tx.LibIntVal1 = c.indicator;
        t.tx.LibIntVal3 = c.core;
        // Per cent of 1 MVA, or the ohms that are as much on the winding's voltage.
        const auto value = [&](int w, double percent) {
            return static_cast<float>(c.indicator == 5 ? percent / 100.0 * kv[w] * kv[w] : percent);
        };
        const int earthedStar = c.connections[0] == 1 ? 0 : 1;
        t.tx.LibRealVal3 = value(earthedStar, 1.0);
        t.tx.LibRealVal4 = value(earthedStar, 10.0);
        for (int w = 0; w < t.tx.WindingCount; ++w) {
            TLfWindingData &wd = t.windings[w];
            wd.TypeCode = 4 + 36 + w + 1;
            wd.Busbar1 = w + 1;
            wd.InService = 1;
            wd.LibRealVal1 = 1.0f;
            wd.LibRealVal2 = static_cast<float>(kv[w]);
            wd.Connection = c.connections[w];
            wd.LibRealVal4 = wd.LibRealVal6 = value(w, 0.5);
            wd.LibRealVal5 = wd.LibRealVal7 = value(w, 3.0);
        }
        const std::vector<TLfBusbarResult> buses = solvedBusbars(r);
        ASSERT_EQ(buses.size(), 3u);
        const TLfBusbarResult &at = buses[c.busbar];
        EXPECT_GT(at.RealVal10, 0.0f); // a three-phase level in every case
        if (c.z0 == 0.0) {
            EXPECT_EQ(at.RealVal13, 0.0f);
            continue;
        }
        EXPECT_GT(at.RealVal13, 0.0f);
        EXPECT_NEAR(at.RealVal20, c.z0, 1e-5);
        EXPECT_NEAR(at.RealVal21, c.angle0, 1e-4);
    }
}

TEST_F(VostrelMapping, FixedPowerShuntKindsDrawTheSameLoad)
{
    // 80 MW + 40 MVAr: 89.4427191 MVA at power factor 0.894427191 lagging.
    const double s = 89.4427191, pf = 0.894427191;
    struct ShuntForm {
        int32_t kind;
        double a, b;
        double rowP, rowQ, studyP, studyQ;
    } forms[] = {
        {1, 80, 40, 1, 1, 1, 1},       {2, 80, pf, 1, 1, 1, 1},       {3, s, pf, 1, 1, 1, 1},
        {4, s, 80, 1, 1, 1, 1},        {5, 80e3, 40e3, 1, 1, 1, 1},   {6, 80e3, pf, 1, 1, 1, 1},
        {7, s * 1e3, pf, 1, 1, 1, 1},  {8, s * 1e3, 80e3, 1, 1, 1, 1}, {1, 40, 20, 2, 2, 1, 1},
        {1, 40, 20, 1, 1, 2, 2},       {2, 40, pf, 2, 1, 1, 1},
    };
    for (const ShuntForm &f : forms) {
        SCOPED_TRACE("kind " + std::to_string(f.kind) + " " + std::to_string(f.a));
        LoadFlowRecords r = mappingTwoBus();
        r.setup.PMult = static_cast<float>(f.studyP);
        r.setup.QMult = static_cast<float>(f.studyQ);
        r.addLoad(30, 2, f.a, f.b);
        TLfShuntData &shunt = r.shunts.back();
        shunt.Kind = f.kind;
        shunt.RealVal1 = static_cast<float>(f.rowP);
        shunt.RealVal2 = static_cast<float>(f.rowQ);
        const auto buses = mappingSolve(r);
        ASSERT_EQ(buses.size(), 2u);
        EXPECT_NEAR(buses[1].vm, kTwoBusV2, 2e-5);
    }
}

TEST_F(VostrelMapping, ImpedanceAndAdmittanceShuntsAsWorkedByHand)
{
    // A load of z = 1 + j0.5 pu behind the line: V2 = z / (z + 0.02 + j0.06) =
    // 0.9608280525 pu at -2.2025981618 degrees; the source gives 75.33234860 MW.
    struct ShuntForm {
        const char *what;
        int32_t kind;
        double a, b;
    } forms[] = {
        {"impedance, per unit on the study's base", 14, 1.0, 0.5},
        {"impedance, ohms on the 1.21 ohm base", 18, 1.21, 0.605},
        {"impedance, per cent on a 50 MVA rating", 17, 50.0, 25.0},
        {"admittance, per unit on the study's base (B inductive)", 9, 0.8, -0.4},
        {"admittance, siemens", 13, 0.6611570248, -0.3305785124},
    };
    for (const ShuntForm &f : forms) {
        SCOPED_TRACE(f.what);
        LoadFlowRecords r = mappingTwoBus();
        r.addLoad(30, 2, f.a, f.b);
        r.shunts.back().Kind = f.kind;
        r.shunts.back().Value1 = 50.0f; // rating, MVA
        const auto buses = mappingSolve(r);
        ASSERT_EQ(buses.size(), 2u);
        EXPECT_NEAR(buses[1].vm, 0.9608280525, 3e-6);
        EXPECT_NEAR(buses[1].angle, -2.2025981618, 3e-4);
        EXPECT_NEAR(buses[0].pg, 75.33234860, 1e-3);
    }
}

TEST_F(VostrelMapping, ClosedBusSectionJoinsBusbarsAndOpenOneSplitsThem)
{
    for (const int32_t closed : {1, 0}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        LoadFlowRecords r = mappingTwoBus();
        r.addBusbar(3, 11.0);
        r.addLoad(30, 3, 80.0, 40.0);
        TLfBusSectionData section{};
        section.Seqno = 40;
        section.TypeCode = 10;
        section.Busbar1 = 2;
        section.Busbar2 = 3;
        section.IntVal1 = closed;
        r.sections.push_back(section);
        const auto buses = mappingSolve(r);
        ASSERT_EQ(buses.size(), 3u);
        int32_t error = 0;
        TLfBusSectionResult *result = nullptr;
        GetBusSectionResult(&result, &error);
        ASSERT_NE(result, nullptr);
        if (closed) {
            EXPECT_NEAR(buses[1].vm, kTwoBusV2, 3e-6);
            EXPECT_NEAR(buses[2].vm, kTwoBusV2, 3e-6);
            EXPECT_NEAR(result->RealVal1, 80.0, 1e-3);
            EXPECT_NEAR(result->RealVal2, 40.0, 1e-3);
            EXPECT_EQ(result->IntVal1, 1);
        } else {
            EXPECT_NEAR(buses[1].vm, 1.0, 1e-6);
            EXPECT_EQ(buses[2].vm, 0.0);
            EXPECT_EQ(buses[2].flag, 3); // de-energised
            EXPECT_EQ(result->RealVal1, 0.0f);
        }
    }
}

TEST_F(VostrelMapping, MachineModes)
{
    // A machine giving exactly the load: no flow, busbar 2 at the infeed's 1.0 pu.
    {
        LoadFlowRecords r = mappingTwoBus();
        r.addLoad(30, 2, 80.0, 40.0);
        r.addGenerator(31, 2, 3, 1.0, 80.0, 40.0);
        const auto buses = mappingSolve(r);
        EXPECT_NEAR(buses[1].vm, 1.0, 1e-6);
        EXPECT_NEAR(buses[0].pg, 0.0, 1e-4);
    }
    // A PV machine holds its busbar at its set point and gives its power.
    {
        LoadFlowRecords r = mappingTwoBus();
        r.addLoad(30, 2, 80.0, 40.0);
        r.addGenerator(31, 2, 2, 1.01, 30.0, 0.0);
        const auto buses = mappingSolve(r);
        EXPECT_NEAR(buses[1].vm, 1.01, 1e-6);
        EXPECT_NEAR(buses[1].pg, 30.0, 1e-3);
    }
    // Without an infeed a PV machine becomes the slack; EXVAL1 decides whether it keeps its
    // 1.02 pu (busbar 2 then at the two-bus value for 1.02 pu, 0.9782926017) or holds 1 pu.
    for (const int32_t keep : {1, 0}) {
        SCOPED_TRACE(keep ? "keeps its voltage" : "holds 1 pu");
        LoadFlowRecords r = mappingTwoBus();
        r.infeeds.clear();
        r.setup.SlackVoltageFromPV = keep;
        r.addLoad(30, 2, 80.0, 40.0);
        r.addGenerator(31, 1, 2, 1.02, 0.0, 0.0);
        const auto buses = mappingSolve(r);
        EXPECT_NEAR(buses[0].vm, keep ? 1.02 : 1.0, 1e-6);
        EXPECT_NEAR(buses[1].vm, keep ? 0.9782926017 : kTwoBusV2, 3e-6);
    }
    // A motor behind its embedded cable (the two-bus line, as a cable record) draws the
    // two-bus load at the cable's far end: its terminals at the two-bus voltage.
    {
        LoadFlowRecords r = mappingTwoBus();
        r.lines.clear();
        TLfLineCableData cable{};
        cable.TypeCode = 2051;
        cable.IntVal1 = 1;
        cable.RealVal1 = 1.0f;
        cable.LibIntVal1 = 3;
        cable.LibRealVal5 = 0.02f;
        cable.LibRealVal6 = 0.06f;
        r.addGenerator(31, 1, 3, 1.0, 80.0, 40.0);
        r.machines.back().IntVal1 = 1; // a motor
        r.machines.back().Cable = &cable;
        const auto buses = mappingSolve(r);
        EXPECT_NEAR(buses[0].vm, 1.0, 1e-9);
        int32_t error = 0;
        TLfSyncMachineResult *motor = nullptr;
        for (TLfSyncMachineResult *m = nullptr;;) {
            GetSyncMachineResult(&m, &error);
            if (!m)
                break;
            if (m->Seqno == 31)
                motor = m;
        }
        ASSERT_NE(motor, nullptr);
        EXPECT_NEAR(motor->RealVal3, kTwoBusV2 * 11.0, 3e-5); // terminal kV
        EXPECT_NEAR(motor->RealVal1, -80.0, 1e-3);
    }
    // A mode outside 1 to 4 is refused with the element named.
    {
        LoadFlowRecords r = mappingTwoBus();
        r.addGenerator(31, 2, 7, 1.0, 0.0, 0.0);
        mappingSolve(r, 22003);
    }
}

// A machine's step-up transformer (winding 1 at the busbar, winding 2 at the machine) carries
// the machine's output as the same transformer drawn to a busbar of the machine's own: the
// network's voltages and the machine's output are those of the drawn one, as fixed output
// and holding its terminals at 1.02 pu.
TEST_F(VostrelMapping, AMachineBehindItsStepUpTransformerIsTheOneDrawnBehindIt)
{
    for (const int32_t mode : {3, 2}) {
        SCOPED_TRACE(mode == 3 ? "fixed P and Q" : "holding its voltage");
        LoadFlowRecords drawn = mappingTwoBus();
        drawn.addLoad(30, 2, 80.0, 40.0);
        drawn.addBusbar(3, 3.3);
        drawn.addTransformer(50, 2, 3, 30.0, 11.5, 3.3, 0.6, 9.0, 3, 1);
        drawn.addGenerator(31, 3, mode, 1.02, 25.0, 6.0);
        const auto expected = mappingSolve(drawn);

        LoadFlowRecords embedded = mappingTwoBus();
        embedded.addLoad(30, 2, 80.0, 40.0);
        LoadFlowRecords scratch;
        TransformerRecords &stepUp = scratch.addTransformer(50, 2, 2, 30.0, 11.5, 3.3, 0.6, 9.0, 3, 1);
        stepUp.tx.TypeCode = 2052;
        for (int w = 0; w < 2; ++w)
            stepUp.tx.Windings[w] = &stepUp.windings[w];
        embedded.addGenerator(31, 2, mode, 1.02, 25.0, 6.0);
        embedded.machines.back().Transformer = &stepUp.tx;
        const auto buses = mappingSolve(embedded);

        ASSERT_EQ(buses.size(), 2u);
        for (size_t b = 0; b < 2; ++b) {
            EXPECT_NEAR(buses[b].vm, expected[b].vm, 1e-7) << "busbar " << b + 1;
            EXPECT_NEAR(buses[b].angle, expected[b].angle, 1e-5) << "busbar " << b + 1;
        }
        EXPECT_NEAR(buses[1].pg, expected[2].pg, 1e-4); // the machine's output, shown at its busbar
        // The infeed's output carries the transformer's losses as the drawn one's does.
        EXPECT_NEAR(buses[0].pg, expected[0].pg, 1e-4);
    }
}

} // namespace
