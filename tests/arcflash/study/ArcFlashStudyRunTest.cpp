#include "arcflash/study/ArcFlashStudyRun.h"

#include "foundation/KavroGlobal.h"
#include "studies/CalculationModule.h"
#include "tests/support/ProtectionModuleFixture.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>

namespace {

QString Text(const char *field, int width) { return QString::fromLatin1(field, width).trimmed(); }

galdric::TStageInfoRec Stage(int32_t stage, float duration, float finish, int32_t notCleared) {
  return {stage, duration, finish, notCleared, 0};
}

galdric::TSummaryResultRec Summary(float kA) {
  galdric::TSummaryResultRec s{};
  s.Values[0] = kA;
  return s;
}

// The arc-flash cases on the recording protection engine, the devices loaded and checked.
class ArcFlashStudyRunTest : public ProtectionModuleTest {
protected:
  void SetUp() override {
    ProtectionModuleTest::SetUp();
    StdRelay(1);
    LoadAndCheck();
    Settings.Base.ReactanceOption = 2;
    Settings.Base.MotorContribution = 1;
    SetFixedText40(QStringLiteral("Eastfield"), Settings.Base.NetworkName);
    Settings.DisconnectShunts = true;
  }
  TArcFlashCaseResult RunCase(TArcFlashCase arcCase = afcArcing) {
    return RunArcFlashCase(Module(), Settings, Location, arcCase, Settings.DisconnectShunts);
  }
  TArcFlashRunSettings Settings;
  TArcFlashCaseLocation Location{4, QStringLiteral("SUB-A LV"), 2, 0.4, 32};
};

} // namespace

// K by the equipment type (open configurations 0 and 1), the case, and the shunts left in for
// the bolted case only.
TEST_F(ArcFlashStudyRunTest, TheRecordsOfACase) {
  const struct {
    int Type;
    float K;
  } constants[] = {{0, -0.153f}, {1, -0.153f}, {2, -0.097f}, {3, -0.097f}, {4, -0.097f}};
  for (const auto &c : constants)
    EXPECT_FLOAT_EQ(ArcingCurrentConstant(c.Type), c.K) << c.Type;
  const struct {
    TArcFlashCase Case;
    bool Shunts;
    int32_t Flag;
  } flags[] = {{afcBolted, true, 0}, {afcArcing, true, 1}, {afcReducedArcing, true, 1}, {afcArcing, false, 0}};
  for (const auto &f : flags) {
    const galdric::TArcFlashDataRec r = ArcFlashDataRecord(Location, f.Case, f.Shunts);
    EXPECT_EQ(r.Case, f.Case);
    EXPECT_EQ(r.ShuntFlag, f.Flag) << "case " << f.Case << " shunts " << f.Shunts;
    EXPECT_FLOAT_EQ(r.K, -0.097f);
    EXPECT_FLOAT_EQ(r.RatedKv, 0.4f);
    EXPECT_FLOAT_EQ(r.GapMm, 32);
  }
  const galdric::TProtSetupRec s = ArcFlashSetupRecord(Settings, Location);
  EXPECT_EQ(Text(s.StudyTitle, 80), "3ph Fault at busbar with ID SUB-A LV");
  EXPECT_EQ(Text(s.NetworkName, 40), "Eastfield");
  EXPECT_EQ(s.FaultType, 4);
  EXPECT_EQ(s.FaultedTypeCode, 1);
  EXPECT_EQ(s.FaultedSeqno, 4);
  EXPECT_EQ(s.FaultPosition, 0);
  EXPECT_EQ(s.ReactanceOption, 2);
  EXPECT_EQ(s.OutputOption, 1);
  EXPECT_EQ(s.ProtectionTableOption, 1);
  EXPECT_EQ(s.MotorContribution, 1);
}

// N locations make 3N runs in list order, the bolted case first, each set up anew and closed.
TEST_F(ArcFlashStudyRunTest, EveryLocationRunsThreeCasesBoltedFirst) {
  Run->StageInfo = Stage(1, 0.2f, 0.2f, 0);
  Run->Stages = 1;
  const std::vector<TArcFlashCaseLocation> locations = {{1, "A", 0, 11, 153}, {2, "B", 2, 0.4, 32}};
  std::vector<std::pair<size_t, TArcFlashCase>> results;
  int steps = 0;
  Run->Calls.clear();
  RunArcFlashCases(
      Module(), Settings, locations,
      [&](size_t index, TArcFlashCase arcCase, const TArcFlashCaseResult &) { results.push_back({index, arcCase}); },
      [&] { ++steps; });
  ASSERT_EQ(Run->Setups.size(), 6u);
  ASSERT_EQ(Run->ArcFlashRecords.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(Run->Setups[k].FaultedSeqno, locations[k / 3].SeqNo) << k;
    EXPECT_EQ(Run->ArcFlashRecords[k].Case, int32_t(k % 3)) << k;
    EXPECT_EQ(results[k], (std::pair<size_t, TArcFlashCase>{k / 3, TArcFlashCase(k % 3)})) << k;
  }
  EXPECT_FLOAT_EQ(Run->ArcFlashRecords[0].K, -0.153f);
  EXPECT_FLOAT_EQ(Run->ArcFlashRecords[3].K, -0.097f);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(Run->Calls.count("CloseFilesAndArrays"), 6);
  EXPECT_EQ(Run->Calls.count("RestoreConnectivity"), 6);
}

// The time reached, or the last stage's own start when its devices operated; the current of the
// first stage; "*" when it changed while devices operated; a fault still fed when nothing more
// operates is not cleared.
TEST_F(ArcFlashStudyRunTest, TimesCurrentsAndMarksFromTheStages) {
  const struct {
    const char *What;
    int Stages; // OperateDevicesAndCbs reports another stage while fewer have run
    std::vector<galdric::TStageInfoRec> Infos;
    std::vector<float> Currents;
    bool Cleared, Changed;
    double Time, Current;
  } cases[] = {
      {"cleared in the first stage", 1, {Stage(1, 0.25f, 0.25f, 0)}, {12}, true, false, 0.25, 12},
      {"nothing operates: not cleared", 1, {Stage(1, 0, 0, 1)}, {12}, false, false, 0, 12},
      {"cleared where devices still operate: that stage's start", 3, {Stage(1, 0.3f, 0.3f, 1), Stage(2, 0.2f, 0.5f, 0)},
       {12, 9}, true, true, 0.3, 12},
      {"cleared after a stage that operated", 2, {Stage(1, 0.3f, 0.3f, 1), Stage(2, 0.2f, 0.5f, 0)}, {12, 9}, true, false,
       0.5, 12},
  };
  for (const auto &c : cases) {
    Run->Stages = c.Stages;
    Run->StageInfos = c.Infos;
    Run->StageSummaries.clear();
    for (float kA : c.Currents)
      Run->StageSummaries.push_back(Summary(kA));
    const TArcFlashCaseResult r = RunCase();
    EXPECT_EQ(r.Cleared, c.Cleared) << c.What;
    EXPECT_EQ(r.CurrentChanged, c.Changed) << c.What;
    EXPECT_NEAR(r.Time, c.Time, 1e-6) << c.What;
    EXPECT_DOUBLE_EQ(r.Current, c.Current) << c.What;
    EXPECT_FALSE(r.DeviceMark) << c.What;
  }
}

// A fuse result of kind 5 to 7 with bit 1 or 4 in a sub-record's flags marks "#"; other kinds
// and flags do not.
TEST_F(ArcFlashStudyRunTest, TheDeviceMarkComesFromFuseResults) {
  Run->Stages = 2;
  Run->StageInfos = {Stage(1, 0.1f, 0.1f, 1), Stage(2, 0.1f, 0.2f, 0)};
  galdric::TNonIdmtStageRec limiting{4, {}}, plain{2, {}};
  const struct {
    int32_t Kind;
    galdric::TNonIdmtStageRec *Sub;
    bool Mark;
  } cases[] = {{5, &limiting, true}, {7, &limiting, true}, {6, &plain, false}, {3, &limiting, false}};
  for (const auto &c : cases) {
    Run->Fuses = {galdric::TNonIdmtResultRec{11, c.Kind, 8, {nullptr, c.Sub, nullptr}}};
    EXPECT_EQ(RunCase().DeviceMark, c.Mark) << "kind " << c.Kind << " flags " << c.Sub->Status;
  }
}

// The engine refusing the arc-flash record would run the case as a bolted fault: the run ends.
TEST_F(ArcFlashStudyRunTest, ARefusedArcFlashRecordEndsTheRun) {
  Run->Failing["LoadArcFlashData"] = 18;
  EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { RunCase(); }), QString("LoadArcFlashData. Error No.18"));
  EXPECT_FALSE(Run->Calls.contains("PerformFaultCalculation"));
}
