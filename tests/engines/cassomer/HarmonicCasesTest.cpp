// The harmonic impedance engine's core on the reference cases of tests/data/harmonics, read
// through the benchmark's case reader; the closed forms are derived in that folder's README.

#include "bench/cassomer/HarmonicCase.h"
#include "engines/cassomer/ImpedanceRun.h"
#include "engines/harmonic/HarmonicNetwork.h"
#include "engines/numerics/TdfBlock.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace cassomer;
using namespace cassomer::bench;

namespace {

using Complex = std::complex<double>;

std::string casePath(const char *name)
{
    return (std::filesystem::path(sourcepaths::HarmonicsData()) / name).string();
}

// A case, its harmonic data and runs of the engine's core on its block with changed scans.
class HarmonicCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kavro-cassomer-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work_ = pattern;
        setenv("KAVRO_WORK_DIR", work_.c_str(), 1);
    }
    void TearDown() override
    {
        runs_.clear();
        unsetenv("KAVRO_WORK_DIR");
        std::filesystem::remove_all(work_);
    }
    void load(const char *name)
    {
        data_ = readHarmonicData(casePath((std::string(name) + ".harm.json").c_str()));
        block_ = caseBlock(casePath((std::string(name) + ".m").c_str()), data_);
    }
    // The summary of a run with the scan changed by the caller.
    ImpedanceRun &run(const HarmonicScan &scan)
    {
        runs_.push_back(std::make_unique<ImpedanceRun>());
        ImpedanceRun &r = *runs_.back();
        r.passBlock(block_.data(), block_.size());
        r.setup(scanSetup(scan));
        r.solve();
        return r;
    }
    // The busbar record of a bus (per unit).
    static const TImpedancePair *busbarCurve(ImpedanceRun &r, int bus)
    {
        while (const TImpedanceBusbarResult *b = r.nextBusbarResult())
            if (b->Seqno == bus)
                return b->Pairs;
        return nullptr;
    }
    // The harmonic number of the largest (or smallest) magnitude.
    static double extremeAt(const TImpedanceSummaryBlock &s, const TImpedancePair *pairs, bool largest)
    {
        int at = 0;
        for (int i = 1; i < s.PointCount; ++i)
            if (largest ? pairs[i].Magnitude > pairs[at].Magnitude : pairs[i].Magnitude < pairs[at].Magnitude)
                at = i;
        return s.Harmonics[at];
    }
    // The engine's h_i, in double precision from the single-precision set-up.
    static double harmonicAt(const HarmonicScan &scan, int i)
    {
        return static_cast<double>(static_cast<float>(scan.hMin)) + i * static_cast<double>(static_cast<float>(scan.hStep));
    }

    std::string work_;
    HarmonicData data_;
    std::vector<uint8_t> block_;
    std::vector<std::unique_ptr<ImpedanceRun>> runs_;
};

Complex parallelRlc(double h, double r, double xs, double bc)
{
    return 1.0 / (1.0 / r + 1.0 / Complex(0.0, h * xs) + Complex(0.0, h * bc));
}

void expectClose(double actual, double expected, double relative, const std::string &what)
{
    EXPECT_NEAR(actual, expected, relative * std::max(1e-12, std::abs(expected))) << what;
}

TEST_F(HarmonicCase, SourceAndCapacitorResonateAsAParallelRlc)
{
    load("srccap");
    const HarmonicScan scan = data_.scan;
    ImpedanceRun &r = run(scan);
    const TImpedanceSummaryBlock &s = *r.summary();
    ASSERT_EQ(s.PointCount, 491);
    for (int i = 0; i < s.PointCount; ++i) {
        const Complex z = parallelRlc(harmonicAt(scan, i), 10.0, 0.04, 1.0);
        expectClose(s.Injection.Pairs[i].Magnitude, std::abs(z), 1e-5, "h " + std::to_string(s.Harmonics[i]));
        EXPECT_NEAR(s.Injection.Pairs[i].Angle, std::arg(z) * 180.0 / M_PI, 1e-3);
    }
    EXPECT_FLOAT_EQ(extremeAt(s, s.Injection.Pairs, true), 5.0f);
    expectClose(s.HighestImpedance, 10.0, 1e-5, "the peak is R");

    // Bus 2 beyond bus 1 on an uncharged branch: Z_21 = Z_11; bus 3 another island: 0.
    ASSERT_EQ(s.TransferCount, 2);
    for (int i = 0; i < s.PointCount; ++i) {
        EXPECT_FLOAT_EQ(s.Transfers[0].Pairs[i].Magnitude, s.Injection.Pairs[i].Magnitude);
        EXPECT_NEAR(s.Transfers[0].Pairs[i].Angle, s.Injection.Pairs[i].Angle, 1e-3);
        EXPECT_EQ(s.Transfers[1].Pairs[i].Magnitude, 0.0f);
    }
    // Its own driving point adds the branch.
    const TImpedancePair *bus2 = busbarCurve(r, 2);
    ASSERT_NE(bus2, nullptr);
    for (int i : {0, 40, 490}) {
        const double h = harmonicAt(scan, i);
        expectClose(bus2[i].Magnitude, std::abs(parallelRlc(h, 10.0, 0.04, 1.0) + Complex(0.01, 0.05 * h)), 1e-5,
                    "bus 2");
    }
}

TEST_F(HarmonicCase, AnOffsetMovesThePeakDown)
{
    load("srccap");
    HarmonicScan scan = data_.scan;
    scan.offsetPct = 5.0;
    ImpedanceRun &r = run(scan);
    const TImpedanceSummaryBlock &s = *r.summary();
    EXPECT_NEAR(extremeAt(s, s.Injection.Pairs, true), 5.0 / 1.05, 0.05);
    EXPECT_FLOAT_EQ(extremeAt(s, s.Injection.Pairs, true), 4.8f);
    // The curve keeps h: its first harmonic number is still the minimum.
    EXPECT_FLOAT_EQ(s.Harmonics[0], 1.0f);
    expectClose(s.Injection.Pairs[0].Magnitude, std::abs(parallelRlc(1.05, 10.0, 0.04, 1.0)), 1e-5, "h 1 at 1.05");
}

TEST_F(HarmonicCase, OhmsScaleTheSummaryCurvesAndLeaveTheBusbarRecordsPerUnit)
{
    load("srccap");
    HarmonicScan perUnit = data_.scan, ohms = data_.scan;
    perUnit.units = ImpedancePerUnit;
    ohms.units = ImpedanceOhms;
    ImpedanceRun &a = run(perUnit);
    ImpedanceRun &b = run(ohms);
    const TImpedanceSummaryBlock &pu = *a.summary(), &ohm = *b.summary();
    const TImpedancePair *busbarPu = busbarCurve(a, 1), *busbarOhms = busbarCurve(b, 1);
    ASSERT_NE(busbarPu, nullptr);
    ASSERT_NE(busbarOhms, nullptr);
    for (int i = 0; i < pu.PointCount; ++i) {
        expectClose(ohm.Injection.Pairs[i].Magnitude, 1.21 * pu.Injection.Pairs[i].Magnitude, 1e-6, "1.21");
        EXPECT_EQ(busbarOhms[i].Magnitude, busbarPu[i].Magnitude);
    }
    expectClose(ohm.HighestImpedance, 12.1, 1e-5, "12.1 ohms at the peak");

    // 33 kV to 11 kV: the transfer impedance 3.63 times its per-unit value.
    load("mesh3");
    HarmonicScan mesh = data_.scan;
    ImpedanceRun &c = run(mesh);
    mesh.units = ImpedancePerUnit;
    ImpedanceRun &d = run(mesh);
    const TImpedanceSummaryBlock &meshOhms = *c.summary(), &meshPu = *d.summary();
    ASSERT_EQ(meshOhms.TransferCount, 2);
    ASSERT_GT(meshOhms.PointCount, 1);
    for (int i = 0; i < meshOhms.PointCount; ++i) {
        expectClose(meshOhms.Transfers[0].Pairs[i].Magnitude, 3.63 * meshPu.Transfers[0].Pairs[i].Magnitude, 1e-6,
                    "3.63");
        expectClose(meshOhms.Transfers[1].Pairs[i].Magnitude, 1.21 * meshPu.Transfers[1].Pairs[i].Magnitude, 1e-6,
                    "11 to 11 kV");
    }
}

TEST_F(HarmonicCase, TransferImpedancesAreReciprocal)
{
    load("mesh3");
    HarmonicScan from2 = data_.scan, from3 = data_.scan;
    from2.units = from3.units = ImpedancePerUnit;
    from2.injectionBus = 2;
    from2.transferBuses = {3};
    from3.injectionBus = 3;
    from3.transferBuses = {2};
    ImpedanceRun &a = run(from2);
    ImpedanceRun &b = run(from3);
    const TImpedanceSummaryBlock &z32 = *a.summary(), &z23 = *b.summary();
    ASSERT_GT(z32.PointCount, 1);
    for (int i = 0; i < z32.PointCount; ++i) {
        expectClose(z32.Transfers[0].Pairs[i].Magnitude, z23.Transfers[0].Pairs[i].Magnitude, 1e-5, "reciprocal");
        EXPECT_NEAR(z32.Transfers[0].Pairs[i].Angle, z23.Transfers[0].Pairs[i].Angle, 1e-3);
        EXPECT_GT(z32.Transfers[0].Pairs[i].Magnitude, 0.0f);
    }
}

TEST_F(HarmonicCase, ACapacitorBehindAReactorHasItsMinimumAtTheirSeriesResonance)
{
    load("reactor");
    ImpedanceRun &r = run(data_.scan);
    const TImpedanceSummaryBlock &s = *r.summary();
    const TImpedancePair *bus1 = busbarCurve(r, 1);
    ASSERT_NE(bus1, nullptr);
    EXPECT_FLOAT_EQ(extremeAt(s, bus1, false), 10.0f); // √(X_C / X_L)
    EXPECT_FLOAT_EQ(extremeAt(s, bus1, true), 4.5f);   // √(1 / 0.05) = 4.472
    EXPECT_NEAR(bus1[90].Magnitude, 0.001, 1e-5);
}

TEST_F(HarmonicCase, AnOpenLinePeaksAtItsQuarterWave)
{
    load("openline");
    ImpedanceRun &r = run(data_.scan);
    const TImpedanceSummaryBlock &s = *r.summary();
    const TImpedancePair *bus2 = busbarCurve(r, 2);
    ASSERT_NE(bus2, nullptr);
    const double peak = extremeAt(s, bus2, true);
    EXPECT_NEAR(peak, M_PI / (2.0 * M_PI / 20.0), 0.05); // 10, not the lumped π's 9.003
    EXPECT_GT(std::abs(peak - 9.003), 0.5);
}

// The reader's rows: every bus's driving point at every point, the transfer rows with option 2.
TEST_F(HarmonicCase, TheReaderWritesEveryRow)
{
    const HarmonicData data = readHarmonicData(casePath("mesh3.harm.json"));
    const CaseScan scan = scanCase(casePath("mesh3.m"), data);
    ASSERT_EQ(scan.points, 49);
    size_t dp = 0, tr = 0;
    for (const ScanRow &row : scan.rows) {
        (row.kind == "dp" ? dp : tr) += 1;
        EXPECT_TRUE(row.hasOhms);
        if (row.kind == "tr" && row.toBus == 1 && row.h == 1.0)
            expectClose(row.zOhm, row.zPu * 3.63, 1e-6, "ohms from per unit");
    }
    EXPECT_EQ(dp, 3u * 49u);
    EXPECT_EQ(tr, 2u * 49u);
}

TEST(HarmonicData, UnknownFieldsAndBusesAreRefusedByName)
{
    struct Case {
        const char *json;
        const char *named;
    };
    const Case cases[] = {
        {R"({"scan": {"h_mn": 1}})", "h_mn"},
        {R"({"machine": []})", "machine"},
        {R"({"machines": [{"gen": 1, "xd": 0.2}]})", "xd"},
    };
    for (const Case &c : cases) {
        try {
            parseHarmonicData(c.json, "case");
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    // The injection engine's sections are passed over; missing scan fields take the defaults.
    const HarmonicData d = parseHarmonicData(R"({"injection": {"tif": 2}, "sources": [], "scan": {"units": 2}})", "case");
    EXPECT_EQ(d.scan.hMin, 1.0);
    EXPECT_EQ(d.scan.hMax, 50.0);
    EXPECT_EQ(d.scan.hStep, 0.1);
    EXPECT_EQ(d.scan.option, ImpedanceTransfers);
    EXPECT_EQ(d.scan.units, ImpedanceOhms);
    EXPECT_EQ(d.scan.injectionBus, 0);

    HarmonicData unknownBus;
    unknownBus.scan.injectionBus = 2;
    unknownBus.scan.transferBuses = {9};
    try {
        caseBlock(casePath("reactor.m"), unknownBus);
        ADD_FAILURE() << "bus 9 accepted";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("transfer bus 9"), std::string::npos) << e.what();
    }
}

} // namespace

namespace {

// Busbar 1 behind a source of j0.25 pu with a capacitor of B pu (shunt type 9), and, when
// given, busbar 2 beyond a branch of j0.25 pu with a resistive shunt of G = 1 pu.
vostrel::TdfContents tunedBusbars(double b, bool second)
{
    vostrel::TdfContents c;
    c.nodes.push_back({1, 11.0, 1, 0, 1.0, 0.0});
    c.busbars.push_back({1, 0, "TUNED"});
    vostrel::TdfSource s;
    s.typeCode = 8, s.seqno = 1, s.node = 0, s.inService = 1, s.x1 = s.x2 = 0.25;
    c.sources.push_back(s);
    vostrel::TdfLoad capacitor;
    capacitor.typeCode = 9, capacitor.seqno = 1, capacitor.node = 0, capacitor.inService = 1, capacitor.b = b;
    capacitor.shuntType = 9;
    c.loads.push_back(capacitor);
    if (second) {
        c.nodes.push_back({2, 11.0, 1, 0, 1.0, 0.0});
        c.busbars.push_back({2, 1, "BEYOND"});
        vostrel::TdfBranch br;
        br.typeCode = 2, br.seqno = 1, br.fromNode = 0, br.toNode = 1, br.inService = 1, br.x1 = 0.25;
        c.branches.push_back(br);
        vostrel::TdfLoad resistor = capacitor;
        resistor.seqno = 2, resistor.node = 1, resistor.b = 0.0, resistor.g = 1.0;
        c.loads.push_back(resistor);
    }
    return c;
}

// At h = 2 the source (-j4/h) and the capacitor (j B h) of busbar 1 cancel. Alone, the matrix
// is singular there: refused naming h. With busbar 2 beyond, Y = [[-2j + 4j - 2j, 2j],
// [2j, 1 - 2j]] at B = 2: its first pivot is 0 while its determinant is -(2j)² = 4, so
// Z_11 = (1 - 2j)/4, Z_22 = 0 and Z_21 = -2j/4, whichever factor works it.
TEST(HarmonicNetwork, AVanishingPivotIsWorkedAndASingularPointRefused)
{
    harmonic::HarmonicNetwork net(tunedBusbars(2.0, true));
    ASSERT_TRUE(net.factorise(2.0));
    const std::vector<Complex> z = net.drivingPoints();
    EXPECT_LT(std::abs(z[0] - Complex(0.25, -0.5)), 1e-12);
    EXPECT_LT(std::abs(z[1]), 1e-12);
    EXPECT_LT(std::abs(net.transferFrom(0)[1] - Complex(0.0, -0.5)), 1e-12);
    // The same order serves another frequency.
    ASSERT_TRUE(net.factorise(1.0));
    const Complex y11(0.0, -4.0 + 2.0 - 4.0), y12(0.0, 4.0), y22(1.0, -4.0);
    EXPECT_LT(std::abs(net.drivingPoints()[0] - y22 / (y11 * y22 - y12 * y12)), 1e-12);

    harmonic::HarmonicNetwork alone(tunedBusbars(1.0, false));
    EXPECT_FALSE(alone.factorise(2.0));
    EXPECT_TRUE(alone.factorise(3.0));

    const std::vector<uint8_t> block = vostrel::writeTdfBlock(tunedBusbars(1.0, false));
    ImpedanceRun run;
    run.passBlock(block.data(), block.size());
    HarmonicScan scan;
    scan.hMin = 1.0, scan.hMax = 3.0, scan.hStep = 1.0, scan.injectionBus = 1;
    run.setup(scanSetup(scan));
    try {
        run.solve();
        ADD_FAILURE() << "a singular point solved";
    } catch (const EngineCodedError &e) {
        EXPECT_EQ(e.code(), kErrorSingular);
        EXPECT_NE(std::string(e.what()).find("harmonic 2"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(run.hasResults());
}

} // namespace
