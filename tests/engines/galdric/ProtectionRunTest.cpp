// The protection engine's core on load-flow blocks of small hand-built networks: operating
// times by the curve's formula, stages, stability, withstand, isolation and the codes of a
// wrong call.

#include "engines/common/EngineError.h"
#include "engines/galdric/DeviceRecords.h"
#include "engines/galdric/OperatingTimes.h"
#include "engines/galdric/ProtectionRun.h"
#include "tests/support/ProtectionNetworks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>

using namespace galdric;
using namespace protectionnetworks;

namespace {

class ProtectionRunTest : public ::testing::Test {
protected:
  void pass(const vostrel::TdfContents &contents) {
    const std::vector<uint8_t> block = vostrel::writeTdfBlock(contents);
    run.passBlock(block.data(), block.size());
  }
  void addSi(int32_t seqno, const std::string &name, int32_t tc, int32_t branch, int32_t busbar, float ct, float ps,
             float tm, float breakerMs = 80) {
    TProtLinkRec link;
    run.addDevice(DeviceFromStdRelay(SiRelay(seqno, name, tc, branch, busbar, ct, ps, tm, breakerMs, link)));
  }
  void stage() {
    run.performFaultCalculation();
    run.calculateOperatingTimes();
    run.calculateWithstand();
  }
  // The relay results of the stage by sequence number.
  std::map<int32_t, TDeviceResultRec> relays() {
    std::map<int32_t, TDeviceResultRec> out;
    while (TDeviceResultRec *r = run.nextDeviceResult(DeviceKind::Relay))
      out[r->Seqno] = *r;
    return out;
  }
  static int32_t codeOf(const std::function<void()> &call) {
    try {
      call();
    } catch (const EngineCodedError &e) {
      return e.code();
    }
    return 0;
  }

  ProtectionRun run;
};

TEST_F(ProtectionRunTest, DownstreamStandardInverseRelayClearsInStageOneAtItsFormulaTime) {
  pass(RadialFeeder());
  addSi(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f);
  addSi(2, "R2", 2, 11, 2, 400, 1.0f, 0.1f);
  run.setup(BusbarFault(3));
  run.zoneSystem();
  stage();
  const double amperes = AmperesPerUnit / 1.5;
  const double expected = SiTime(amperes, 400, 0.1);
  const TStageInfoRec &info = *run.stageInformation();
  EXPECT_NEAR(info.Duration, expected + 0.080, 0.01 * expected);
  EXPECT_EQ(info.NotCleared, 0);
  const auto r = relays();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r.at(2).Status, DeviceOperates);
  EXPECT_EQ(r.at(1).Status, DeviceTiming);
  const TDeviceStageRec &l1 = *r.at(2).Stages[0];
  EXPECT_NEAR(l1.Values[0], amperes / 1000.0, 0.001 * amperes / 1000.0); // kA
  EXPECT_NEAR(l1.Values[2], expected, 0.01 * expected);                  // time
  EXPECT_NEAR(l1.Values[3], amperes / 400.0, 0.001 * amperes / 400.0);   // PSM
  EXPECT_EQ(l1.Status, ElementOperates);
  // The upstream relay ran for the stage: its remaining time is its own less the stage's.
  const TDeviceStageRec &up = *r.at(1).Stages[0];
  EXPECT_NEAR(up.Values[5], SiTime(amperes, 400, 0.3) - info.Duration, 0.01);
  TOperatedCbRec *cb = run.nextOperatedCb();
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->SwitchSeqno, 1002);
  EXPECT_EQ(cb->DeviceSeqno, 2);
  EXPECT_FALSE(run.operateDevicesAndCbs());
  // The busbar past the opened breaker is cut off; the others are fed.
  EXPECT_TRUE(run.busbarIsolated(3));
  EXPECT_FALSE(run.busbarIsolated(2));
  EXPECT_FALSE(run.busbarIsolated(1));
}

TEST_F(ProtectionRunTest, RingFaultTakesTwoStages) {
  pass(Ring());
  // The direct path to busbar 2 carries two thirds of the fault current, the way round one third.
  addSi(1, "RA", 2, 10, 1, 400, 1.0f, 0.1f);
  addSi(2, "RB", 2, 11, 3, 400, 1.0f, 0.1f);
  run.setup(BusbarFault(2));
  run.zoneSystem();
  stage();
  const double fault = AmperesPerUnit / (0.5 + 1.0 / (1.0 / 0.5 + 1.0 / 1.0));
  const double t1 = SiTime(fault * 2 / 3, 400, 0.1);
  EXPECT_NEAR(run.stageInformation()->Duration, t1 + 0.08, 0.01 * t1);
  EXPECT_EQ(run.stageInformation()->NotCleared, 1);
  EXPECT_EQ(relays().at(1).Status, DeviceOperates);
  ASSERT_TRUE(run.operateDevicesAndCbs());
  stage();
  // Alone on the fault, RB carries all of it through j1.0 + j0.5: its part run carries over.
  const double first = t1 + 0.08;
  const double fraction = first / SiTime(fault / 3, 400, 0.1);
  const double t2 = (1 - fraction) * SiTime(AmperesPerUnit / 1.5, 400, 0.1);
  EXPECT_NEAR(run.stageInformation()->Duration, t2 + 0.08, 0.01 * (t2 + 0.08));
  EXPECT_NEAR(run.stageInformation()->FinishTime, first + t2 + 0.08, 0.01 * (first + t2));
  EXPECT_EQ(run.stageInformation()->NotCleared, 0);
  EXPECT_EQ(relays().at(2).Status, DeviceOperates);
  EXPECT_FALSE(run.operateDevicesAndCbs());
  // Both branches into busbar 2 are open; busbar 3 is still fed through branch 12.
  EXPECT_TRUE(run.busbarIsolated(2));
  EXPECT_FALSE(run.busbarIsolated(3));
}

// A later stage takes its opened branches out on the kept factors; building and factorising
// the stage's network anew must give the same currents.
// The ring's fault takes two stages; forty parallel lines into a faulted busbar, each with a
// relay a little slower than the one before, open one a stage: after more openings than the
// kept factors take, the fault's network is factorised anew and its later stages update that.
TEST(ProtectionRunFactors, UpdatedFactorsAgreeWithANewFactorisation) {
  constexpr int Lines = 40;
  vostrel::TdfContents parallel = Ring();
  parallel.branches.clear();
  for (int k = 0; k < Lines; ++k) {
    vostrel::TdfBranch line = Branch(2, 100 + k, 0, 1);
    line.x1 *= Lines;
    line.x0 *= Lines;
    parallel.branches.push_back(line);
  }
  struct Case {
    const char *Name;
    vostrel::TdfContents Network;
    int32_t FaultedBusbar, FaultType;
    float Ct;
    size_t Stages;
  } cases[] = {{"ring", Ring(), 2, 1, 400, 2}, {"forty parallel lines", parallel, 2, 4, 40, Lines}};
  for (const Case &c : cases) {
    std::array<std::vector<double>, 2> seen;
    std::array<size_t, 2> stages{};
    for (int way = 0; way < 2; ++way) {
      ProtectionRun run;
      run.setKeepFactors(way == 0);
      const std::vector<uint8_t> block = vostrel::writeTdfBlock(c.Network);
      run.passBlock(block.data(), block.size());
      std::vector<TProtLinkRec> links(c.Network.branches.size());
      for (size_t k = 0; k < c.Network.branches.size(); ++k) {
        const vostrel::TdfBranch &br = c.Network.branches[k];
        run.addDevice(DeviceFromStdRelay(SiRelay(int32_t(k + 1), "R" + std::to_string(k + 1), 2, br.seqno,
                                                 br.busbarFrom, c.Ct, 1.0f, 0.1f + 0.002f * float(k), 80, links[k])));
      }
      run.setup(BusbarFault(c.FaultedBusbar, c.FaultType));
      run.zoneSystem();
      bool another = true;
      while (another) {
        run.performFaultCalculation();
        run.calculateOperatingTimes();
        while (TDeviceResultRec *r = run.nextDeviceResult(DeviceKind::Relay))
          for (int e = 0; e < 3; ++e)
            seen[size_t(way)].push_back(r->Stages[e]->Values[0]);
        seen[size_t(way)].push_back(run.stageInformation()->Duration);
        another = run.operateDevicesAndCbs();
        ++stages[size_t(way)];
      }
    }
    EXPECT_EQ(stages[0], c.Stages) << c.Name;
    ASSERT_EQ(seen[0].size(), seen[1].size()) << c.Name;
    for (size_t i = 0; i < seen[0].size(); ++i)
      EXPECT_NEAR(seen[0][i], seen[1][i], 1e-6 * std::max(1.0, double(std::fabs(seen[1][i])))) << c.Name << ": value "
                                                                                                 << i;
  }
}

TEST_F(ProtectionRunTest, AnOpenedBusSectionPartsItsBusbars) {
  // Busbars 2 and 3 stand on one node, joined by the closed bus section 50.
  vostrel::TdfContents c = RadialFeeder();
  c.branches.pop_back();
  c.busbars[2].node = 1;
  c.busSections.push_back({50, 2, 3, 1});
  pass(c);
  TProtLinkRec link;
  TStdRelayRec relay = SiRelay(1, "R1", 2, 10, 1, 400, 1.0f, 0.1f, 80, link);
  link.Seqno = 50;
  link.TypeCode = 10;
  link.ParentSeq = 50;
  link.ParentTc = 10;
  link.Busbar1 = 2;
  run.addDevice(DeviceFromStdRelay(relay));
  run.setup(BusbarFault(3));
  run.zoneSystem();
  stage();
  const double amperes = AmperesPerUnit / 1.0;
  EXPECT_NEAR(run.stageInformation()->Duration, SiTime(amperes, 400, 0.1) + 0.08, 0.01);
  // The section opens: busbar 3, and the fault with it, are cut off; busbar 2 stays fed.
  EXPECT_EQ(run.stageInformation()->NotCleared, 0);
  EXPECT_FALSE(run.operateDevicesAndCbs());
  EXPECT_TRUE(run.busbarIsolated(3));
  EXPECT_FALSE(run.busbarIsolated(2));
}

TEST_F(ProtectionRunTest, LoadOverAPickupFailsTheStabilityCheck) {
  // 0.1 pu of load is 524.9 A: over R1's 400 A pick-up, under R2's 600 A.
  pass(RadialFeeder(0.1));
  addSi(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f);
  addSi(2, "R2", 2, 11, 2, 400, 1.5f, 0.1f);
  EXPECT_EQ(run.stabilityCheck(), 1);
  const auto r = relays();
  EXPECT_EQ(r.at(1).Status, DeviceUnstable);
  EXPECT_EQ(r.at(2).Status, DeviceStable);
  EXPECT_NEAR(r.at(1).Stages[0]->Values[0], 0.1 * AmperesPerUnit / 1000.0, 1e-4);
}

TEST_F(ProtectionRunTest, CablePastItsWithstandIsRedAndAFaultNeverClearedUsesTenThousand) {
  pass(RadialFeeder(0.0, 3));
  run.setCables({{11, 200.0, 1.0e6}});
  addSi(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f);
  run.setup(BusbarFault(3));
  run.zoneSystem();
  stage();
  TCableResultRec *cable = run.nextCableResult();
  ASSERT_NE(cable, nullptr);
  const double amperes = AmperesPerUnit / 1.5;
  const double seconds = SiTime(amperes, 400, 0.3) + 0.08;
  EXPECT_NEAR(cable->WithstandUsed[0], 100.0 * amperes * amperes * seconds / 1.0e6, 1.0);
  EXPECT_EQ(cable->WithstandStatus[0], 5); // Red

  ProtectionRun never;
  const std::vector<uint8_t> block = vostrel::writeTdfBlock(RadialFeeder(0.0, 3));
  never.passBlock(block.data(), block.size());
  never.setCables({{11, 200.0, 1.0e6}});
  TProtLinkRec link;
  // A plug setting above the fault current: nothing picks up.
  never.addDevice(DeviceFromStdRelay(SiRelay(1, "R1", 2, 10, 1, 400, 10.0f, 0.3f, 80, link)));
  never.setup(BusbarFault(3));
  never.zoneSystem();
  never.performFaultCalculation();
  never.calculateOperatingTimes();
  never.calculateWithstand();
  EXPECT_EQ(never.stageInformation()->NotCleared, 1);
  TCableResultRec *uncleared = never.nextCableResult();
  ASSERT_NE(uncleared, nullptr);
  EXPECT_EQ(uncleared->WithstandUsed[0], 10000.0f);
  EXPECT_EQ(uncleared->WithstandStatus[0], 6);
  EXPECT_FALSE(never.operateDevicesAndCbs());
}

TEST_F(ProtectionRunTest, WrongCallsGiveTheirCodes) {
  pass(RadialFeeder());
  TProtLinkRec link;
  TStdRelayRec wrongKind = SiRelay(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f, 80, link);
  wrongKind.Head.TypeCode = 5;
  EXPECT_EQ(codeOf([&] { run.addDevice(DeviceFromStdRelay(wrongKind)); }), kErrorUnknownKind);
  TStdRelayRec noElement = SiRelay(1, "R1", 2, 99, 1, 400, 1.0f, 0.3f, 80, link);
  EXPECT_EQ(codeOf([&] { run.addDevice(DeviceFromStdRelay(noElement)); }), kErrorNoElement);
  addSi(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f);
  run.setup(BusbarFault(42));
  EXPECT_EQ(codeOf([&] { run.zoneSystem(); }), kErrorNoElement);
  run.setup(BusbarFault(3));
  EXPECT_EQ(codeOf([&] { run.nextDeviceResult(DeviceKind::Relay); }), kErrorNoResults);
  EXPECT_EQ(codeOf([&] { run.stageInformation(); }), kErrorNoResults);
  EXPECT_EQ(codeOf([&] { run.performFaultCalculation(); }), kErrorNotSetUp); // no zone yet
}

TEST(DeviceRecordsTest, CraftedRecordsAreRefusedNamingTheDevice) {
  TProtLinkRec link;
  struct Case {
    const char *what;
    std::function<void(TStdRelayRec &)> spoil;
  } cases[] = {
      {"a link count without its links", [](TStdRelayRec &r) { r.Head.Links = nullptr; }},
      {"a negative link count", [](TStdRelayRec &r) { r.Head.LinkCount = -1; }},
      {"a time multiplier that is not finite", [](TStdRelayRec &r) { r.RealVal6 = NAN; }},
      {"a CT rating of 0", [](TStdRelayRec &r) { r.Head.RealVal2 = 0; }},
      {"five elements", [](TStdRelayRec &r) { r.Head.StageFlags = 1 | 2 | 4 | 8 | 64; r.RealVal7 = 1; r.RealVal8 = 1; r.LibRealVal4 = 1; r.LibRealVal5 = 1; }},
  };
  for (const Case &c : cases) {
    TStdRelayRec r = SiRelay(7, "RX", 2, 10, 1, 400, 1.0f, 0.3f, 80, link);
    c.spoil(r);
    try {
      DeviceFromStdRelay(r);
      ADD_FAILURE() << c.what << " was taken";
    } catch (const EngineCodedError &e) {
      EXPECT_EQ(e.code(), kErrorBadRecord) << c.what;
      EXPECT_NE(std::string(e.what()).find("RX"), std::string::npos) << c.what;
    }
  }
  TNonIdmtDeviceRec fuse{};
  fuse.TypeCode = 11;
  Fixed(fuse.ElementName, NameWidth, "F1");
  fuse.Setting = 100;
  TMpCurveRec curve{};
  curve.Count = 51;
  fuse.Curve = &curve;
  EXPECT_THROW(DeviceFromNonIdmt(fuse, DeviceKind::Fuse), EngineCodedError);
  curve.Count = 2;
  curve.X[0] = 300;
  curve.X[1] = 200;
  curve.Y[0] = curve.Y[1] = 1;
  EXPECT_THROW(DeviceFromNonIdmt(fuse, DeviceKind::Fuse), EngineCodedError) << "falling currents";
}

// The 11 kV feeder's bolted fault at busbar 3, 3499.1 A, in the three arc-flash cases: from 1 kV
// lg Ia = 0.00402 + 0.983 lg Ibf gives Ia = 3457.2 A; case 2 0.85 Ia. The downstream relay
// clears each at its formula time at that current plus its breaker's 80 ms; a set-up without
// the record runs the bolted fault again.
TEST_F(ProtectionRunTest, ArcFlashCasesRunAtTheirArcingCurrents) {
  pass(RadialFeeder());
  addSi(2, "R2", 2, 11, 2, 400, 1.0f, 0.1f);
  const double bolted = AmperesPerUnit / 1.5;
  const double arcing = 1000 * std::pow(10.0, 0.00402 + 0.983 * std::log10(bolted / 1000));
  struct Case {
    int32_t ArcCase; // -1: no record
    double Amperes;
  } cases[] = {{0, bolted}, {1, arcing}, {2, 0.85 * arcing}, {-1, bolted}};
  for (const Case &c : cases) {
    run.setup(BusbarFault(3));
    if (c.ArcCase >= 0)
      run.loadArcFlash({-0.097f, 11.0f, 153.0f, c.ArcCase, 0});
    run.zoneSystem();
    stage();
    EXPECT_NEAR(run.summary()->Values[0], c.Amperes / 1000, 1e-4 * c.Amperes / 1000) << "case " << c.ArcCase;
    const double clears = SiTime(c.Amperes, 400, 0.1) + 0.08;
    EXPECT_NEAR(run.stageInformation()->Duration, clears, 0.01 * clears) << "case " << c.ArcCase;
    EXPECT_EQ(run.stageInformation()->NotCleared, 0) << "case " << c.ArcCase;
    EXPECT_FALSE(run.operateDevicesAndCbs()) << "case " << c.ArcCase;
    run.closeFilesAndArrays();
    run.restoreConnectivity();
  }
}

// The arc-flash study's loop over the feeder's three busbars: three runs each, bolted first, each
// set up anew and closed with CloseFilesAndArrays and RestoreConnectivity; every run's stage 1
// reports its case's current, worked from that busbar's bolted one (busbar n: 1/(0.5 n) pu).
TEST_F(ProtectionRunTest, ArcFlashStudyOrderRunsThreeCasesABusbar) {
  pass(RadialFeeder());
  addSi(1, "R1", 2, 10, 1, 400, 1.0f, 0.3f);
  addSi(2, "R2", 2, 11, 2, 400, 1.0f, 0.1f);
  std::vector<std::pair<int32_t, double>> runs;
  for (int32_t busbar = 1; busbar <= 3; ++busbar)
    for (int32_t arcCase = 0; arcCase <= 2; ++arcCase) {
      run.setup(BusbarFault(busbar));
      run.loadArcFlash({-0.097f, 11.0f, 153.0f, arcCase, arcCase > 0 ? 1 : 0});
      run.zoneSystem();
      bool another = true;
      for (int stageNo = 1; another; ++stageNo) {
        stage();
        if (stageNo == 1)
          runs.push_back({busbar, double(run.summary()->Values[0])});
        another = run.operateDevicesAndCbs();
      }
      run.closeFilesAndArrays();
      run.restoreConnectivity();
    }
  ASSERT_EQ(runs.size(), 9u);
  for (size_t i = 0; i < runs.size(); ++i) {
    const double bolted = AmperesPerUnit / (0.5 * runs[i].first) / 1000;
    const double arcing = std::pow(10.0, 0.00402 + 0.983 * std::log10(bolted));
    const double expected[3] = {bolted, arcing, 0.85 * arcing};
    EXPECT_NEAR(runs[i].second, expected[i % 3], 1e-4 * expected[i % 3]) << "run " << i + 1;
  }
}

// A shunt at busbar 3 (0.5 - j0.5 pu) lies in the bolted fault's path at busbar 2: a case that
// disconnects the shunts has the current of the same network without it.
TEST_F(ProtectionRunTest, AnArcFlashCaseWithoutShuntsHasTheShuntFreeNetworksCurrent) {
  vostrel::TdfContents withLoad = RadialFeeder(0.2);
  withLoad.loads[0].g = 0.5;
  withLoad.loads[0].b = -0.5;
  vostrel::TdfContents withoutLoad = withLoad;
  withoutLoad.loads.clear();
  const auto caseCurrent = [&](const vostrel::TdfContents &network, int32_t shuntFlag) {
    ProtectionRun one;
    const std::vector<uint8_t> block = vostrel::writeTdfBlock(network);
    one.passBlock(block.data(), block.size());
    TProtLinkRec link;
    one.addDevice(DeviceFromStdRelay(SiRelay(1, "R1", 2, 10, 1, 4000, 1.0f, 0.1f, 80, link)));
    one.setup(BusbarFault(2));
    one.loadArcFlash({-0.097f, 11.0f, 153.0f, ArcFull, shuntFlag});
    one.zoneSystem();
    one.performFaultCalculation();
    one.calculateOperatingTimes();
    return double(one.summary()->Values[0]);
  };
  const double shuntFree = caseCurrent(withoutLoad, 0);
  EXPECT_NEAR(caseCurrent(withLoad, 1), shuntFree, 1e-6 * shuntFree);
  EXPECT_GT(std::fabs(caseCurrent(withLoad, 0) - shuntFree), 0.01 * shuntFree) << "the shunt counts when kept";
}

TEST_F(ProtectionRunTest, ArcFlashRecordsTheEngineCannotUseGiveCodes) {
  pass(RadialFeeder());
  addSi(2, "R2", 2, 11, 2, 400, 1.0f, 0.1f);
  EXPECT_EQ(codeOf([&] { run.loadArcFlash({-0.097f, 11.0f, 153.0f, 1, 0}); }), kErrorOrder) << "before a set-up";
  run.setup(BusbarFault(3));
  run.zoneSystem();
  struct Case {
    const char *What;
    TArcFlashDataRec Record;
  } cases[] = {{"case 3", {-0.097f, 11.0f, 153.0f, 3, 0}},
               {"shunt flag 2", {-0.097f, 11.0f, 153.0f, 1, 2}},
               {"a gap not a number", {-0.097f, 0.48f, std::nanf(""), 1, 0}},
               {"K not finite", {INFINITY, 0.48f, 25.0f, 1, 0}}};
  for (const Case &c : cases)
    EXPECT_EQ(codeOf([&] { run.loadArcFlash(c.Record); }), kErrorArcFlash) << c.What;
  stage();
  EXPECT_NEAR(run.summary()->Values[0], AmperesPerUnit / 1.5 / 1000, 1e-3) << "refused records leave it bolted";
  EXPECT_EQ(codeOf([&] { run.loadArcFlash({-0.097f, 11.0f, 153.0f, 1, 0}); }), kErrorOrder) << "after a stage";
}

} // namespace
