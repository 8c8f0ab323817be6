#include "protection/studies/coordination/ProtectionModule.h"

#include "studies/CalculationModule.h"
#include "tests/support/ProtectionModuleFixture.h"
#include "tests/support/Throws.h"

#include <gtest/gtest.h>


// --- Loading the devices ---

TEST_F(ProtectionModuleTest, DevicesOutOfServiceGiveTheNoDevicesMessage) {
  StdRelay(1, {{"INTVAL2", 0}});
  StdRelay(2, {{"INTVAL2", 0}});
  EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { Module().LoadProtectionData(); }),
            QString("Please note that your network does not contain any protection devices. Therefore, the study "
                       "will not continue."));
  EXPECT_TRUE(Run->Loaded.empty());
}

TEST_F(ProtectionModuleTest, ARowSharingItsNumberWithADeletedRowIsNotLoaded) {
  const int32_t key = StdRelay(5);
  Device(5, 4, key, {{"RECTYPE", -1}});
  Device(6, 4, key);
  Module().LoadProtectionData();
  EXPECT_EQ(LoadedSeqs(), QStringList{"LoadStdRelay 6"});
}

TEST_F(ProtectionModuleTest, EachKindGoesToItsEntryAndAnUnknownKindIsListedAndAskedAbout) {
  const int32_t fuse = Key(80, 11, {{"INTVAL2", 2}});
  CurveRows(80, 11, {40, 63});
  StdRelay(1);
  Device(2, 11, fuse, {{"REALVAL1", 63.0}});
  Device(3, 15, fuse, {{"REALVAL1", 40.0}});
  Device(4, 77, fuse);
  Module().LoadProtectionData();
  EXPECT_EQ(LoadedSeqs(), (QStringList{"LoadStdRelay 1", "LoadNonIdmt11 2", "LoadNonIdmt15 3"}));
  EXPECT_TRUE(Run->Loaded[1].FirstCurve);
  // The unknown kind is not passed silently: the user is asked once whether to go on.
  EXPECT_EQ(Boxes.Requests().size(), 1u);
}

TEST_F(ProtectionModuleTest, NoCurveRowAtTheSettingStopsTheLoad) {
  const int32_t fuse = Key(80, 11, {{"INTVAL2", 2}});
  CurveRows(80, 11, {40, 63});
  Device(2, 11, fuse, {{"REALVAL1", 70.0}});
  EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { Module().LoadProtectionData(); }),
            QString("Error getting Multi-Point curve data"));
}

TEST_F(ProtectionModuleTest, ReactanceOption1ChangesNoMachineAndOption2TheMarkedOnes) {
  StdRelay(1);
  AddKey(NetDBFolder(), "RELAYS", 90, "GEN", tcSynchronousMachine, 0, 1);
  AddData(NetDBFolder(), "RELAYS", 90, 1, 0, tcSynchronousMachine, 0,
          {{"INTVAL3", 4}, {"REALVAL11", 0.01}, {"REALVAL13", 0.2}, {"REALVAL14", 0.3}});
  Element(tcSynchronousMachine, 4, {{"INTVAL6", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", (90 << 16) | 1}});
  LoadAndCheck();
  const struct {
    int Option;
    QStringList Changes;
  } cases[] = {{1, {}}, {2, {"ChangeImpedance 4 0.01 0.3"}}, {3, {"ChangeImpedance 4 0.01 0.2"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Option);
    Run->Calls.clear();
    galdric::TProtSetupRec setup{};
    setup.ReactanceOption = c.Option;
    Module().SetUpCalculation(setup, false);
    EXPECT_EQ(Run->Calls.filter("ChangeImpedance"), c.Changes);
  }
}

TEST_F(ProtectionModuleTest, TheSkipSwitchRunsNoCheckStoresNoRowsAndLeavesTheFileWithoutItsTrailer) {
  StdRelay(1);
  galdric::TDeviceResultRec relay{1, 0, 0, {}};
  Run->Relays = {relay};
  SkipStabilityCheck() = true;
  LoadAndCheck();
  EXPECT_TRUE(Module().StabilityPassed());
  EXPECT_FALSE(Run->Calls.contains("StabilityCheck"));
  EXPECT_EQ(ResultRow(0, 0, tcProtectionDevice, 1), nullptr);
  EXPECT_FALSE(TProtectionDataFile(Net, 0).IsValid());
  FreeModule();
  EXPECT_FALSE(SkipStabilityCheck()) << "the module clears the switch when it is freed";
}

TEST_F(ProtectionModuleTest, AFailedCheckRefusesTheSetUp) {
  StdRelay(1);
  Run->StabilityResult = 1;
  LoadAndCheck();
  EXPECT_FALSE(Module().StabilityPassed());
  EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { Module().SetUpCalculation(galdric::TProtSetupRec{}, false); }),
            QString("TProtectionModule.SetUpCalculation: Stability check failed."));
}

TEST_F(ProtectionModuleTest, AnEngineCodeNamesTheDeviceAndWhatTheEngineDoesNotModel) {
  StdRelay(1);
  const struct {
    int32_t Code;
    const char *Says;
  } cases[] = {{9, "Error loading standard relay with ID: E11_1. Error No.9"},
               {12, "Error loading standard relay with ID: E11_1. Error No.12 (the protection engine does not model "
                    "this device or case yet)"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Code);
    Run->Failing["LoadStdRelay"] = c.Code;
    EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { Module().LoadProtectionData(); }), QLatin1String(c.Says));
    FreeModule();
  }
}

TEST_F(ProtectionModuleTest, ALongNetworkFolderIsRefusedByName) {
  StdRelay(1);
  ProgramSettings.NetDBPath = QString(220, QLatin1Char('n'));
  EXPECT_THROW(Module().LoadProtectionData(), ECalculationModule);
  EXPECT_FALSE(Run->Calls.contains("LoadExtraDll"));
}

// --- The result rows ---

namespace {

galdric::TDeviceStageRec DeviceStage(int status) {
  galdric::TDeviceStageRec s{};
  s.Status = status;
  for (int i = 0; i < 6; ++i)
    s.Values[i] = float(10 * status + i + 1);
  s.CtSaturated = 1;
  return s;
}

bool IsNull(TTable &row, int column) { return row.FieldByName(QStringLiteral("REALVAL%1").arg(column)).IsNull(); }
double Real(TTable &row, int column) { return row.FieldByName(QStringLiteral("REALVAL%1").arg(column)).AsFloat(); }

} // namespace

class ProtectionResultRowsTest : public ProtectionModuleTest {
protected:
  // Runs one stage of a fault at the element given and stores it as study 1.
  void RunStage(int faultedTc = 0, int faultedSeq = 0) {
    LoadAndCheck();
    galdric::TProtSetupRec setup{};
    setup.ReactanceOption = 1;
    setup.FaultedTypeCode = faultedTc;
    setup.FaultedSeqno = faultedSeq;
    Module().SetUpCalculation(setup, false);
    Module().RunStage();
    Module().StoreStageResults(1, 1);
  }
};

TEST_F(ProtectionResultRowsTest, ARelayWritesTheColumnsOfTheBlocksItHasOnly) {
  StdRelay(1);
  galdric::TDeviceStageRec first = DeviceStage(1), third = DeviceStage(3);
  Run->Relays = {galdric::TDeviceResultRec{1, 7, 2, {&first, nullptr, &third, nullptr}}};
  RunStage();
  auto row = ResultRow(1, Stage1, tcProtectionDevice, 1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->FieldByName("INTVAL1").AsInteger(), 7);
  EXPECT_EQ(row->FieldByName("INTVAL2").AsInteger(), 2);
  for (int block : {1, 3}) {
    const int k = 8 * block - 8;
    EXPECT_EQ(Real(*row, k + 1), block) << "status";
    for (int i = 0; i < 6; ++i)
      EXPECT_FLOAT_EQ(Real(*row, k + 2 + i), 10 * block + i + 1);
    EXPECT_EQ(Real(*row, k + 8), 1) << "saturation flag";
  }
  for (int column = 9; column <= 16; ++column)
    EXPECT_TRUE(IsNull(*row, column)) << column;
  for (int column = 25; column <= 32; ++column)
    EXPECT_TRUE(IsNull(*row, column)) << column;
}

TEST_F(ProtectionResultRowsTest, AFuseNeverWritesTheSaturationColumns) {
  StdRelay(1);
  galdric::TNonIdmtStageRec phases[3];
  for (int i = 0; i < 3; ++i)
    phases[i] = galdric::TNonIdmtStageRec{i + 1, {1, 2, 3, 4, 5, 6}};
  Run->Fuses = {galdric::TNonIdmtResultRec{1, 0, 1, {&phases[0], &phases[1], &phases[2]}}};
  RunStage();
  auto row = ResultRow(1, Stage1, tcProtectionDevice, 1);
  ASSERT_NE(row, nullptr);
  for (int column : {8, 16, 24})
    EXPECT_TRUE(IsNull(*row, column)) << column;
  for (int column : {1, 7, 9, 15, 17, 23})
    EXPECT_FALSE(IsNull(*row, column)) << column;
}

TEST_F(ProtectionResultRowsTest, ATwoWindingTransformerWritesItsTwoWindingRowsOnly) {
  StdRelay(1);
  Element(tcTransformer, 3, {{"INTVAL2", 2}});
  galdric::TWindingResultRec windings[4] = {};
  for (int i = 0; i < 4; ++i) {
    windings[i].Values[0] = float(i + 1);
    windings[i].Connected = 1;
  }
  galdric::TTxFaultRec fault{{9, 9, 9}};
  Run->Transformers = {galdric::TTxResultRec{3, {&windings[0], &windings[1], &windings[2], &windings[3]}, &fault}};
  RunStage(42, 3);
  for (int tc : {41, 42}) {
    auto row = ResultRow(1, Stage1, tc, 3);
    ASSERT_NE(row, nullptr) << tc;
    EXPECT_EQ(Real(*row, 1), tc - 40);
    EXPECT_EQ(row->FieldByName("CONNECTION").AsInteger(), 1);
    // The faulted winding also holds the fault's values.
    EXPECT_EQ(IsNull(*row, 15), tc != 42) << tc;
  }
  EXPECT_EQ(ResultRow(1, Stage1, 43, 3), nullptr);
  EXPECT_EQ(ResultRow(1, Stage1, 44, 3), nullptr);
}

TEST_F(ProtectionResultRowsTest, ABranchWithEnd2OpenIsConnectedAsItsEnd1Is) {
  StdRelay(1);
  galdric::TBranchResultRec connected{}, open{};
  connected.Seqno = 1;
  connected.End1.Connected = 1;
  open.Seqno = 2;
  open.End1.Connected = 0;
  Run->Lines = {connected, open};
  RunStage();
  for (const auto &[seq, connection] : {std::pair{1, 1}, std::pair{2, 0}}) {
    auto row = ResultRow(1, Stage1, tcLine, seq);
    ASSERT_NE(row, nullptr) << seq;
    EXPECT_EQ(row->FieldByName("CONNECTION").AsInteger(), connection) << seq;
  }
  EXPECT_EQ(TProtectionModule::ConnectionFlags(1, 1), 3);
  EXPECT_EQ(TProtectionModule::ConnectionFlags(0, 5), 2);
}

TEST_F(ProtectionResultRowsTest, TheStabilityCheckStoresItsDevicesAtStudy0Stage0UnsavedAndCompletesTheFile) {
  StdRelay(1);
  galdric::TDeviceStageRec first = DeviceStage(1);
  Run->Relays = {galdric::TDeviceResultRec{1, 0, 3, {&first, nullptr, nullptr, nullptr}}};
  LoadAndCheck();
  auto row = ResultRow(0, 0, tcProtectionDevice, 1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->FieldByName("CONTROL").AsInteger(), -1);
  EXPECT_EQ(row->FieldByName("INTVAL2").AsInteger(), 3);
  EXPECT_TRUE(TProtectionDataFile(Net, 0).IsValid());
}

TEST_F(ProtectionResultRowsTest, AFailingGetEntryStopsWithItsContext) {
  StdRelay(1);
  Run->Failing["GetBusbarResult"] = 4;
  EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { RunStage(); }),
            QString("GetBusbarResult. Error No.4"));
}
