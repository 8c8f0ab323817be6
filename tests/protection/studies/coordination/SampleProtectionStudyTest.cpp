// The protection study of the shipped sample, run as a user runs it (Protection Coordination >
// Stability and Study, a three-phase fault at SUB-A LV) on the real engine, with relay OC-A's
// operating time against the time worked by hand from its curve
// (tests/data/protection/study).

#include "protection/studies/coordination/ProtStudy.h"

#include "diagram/StudyQueue.h"
#include "network/core/ElementRecords.h"
#include "network/core/HotspotCollection.h"
#include "protection/studies/coordination/PDResultsForm.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/ProtectionDataFile.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "tests/support/HandValues.h"
#include "tests/support/ProtectionHandValues.h"
#include "tests/support/RecordingProtectionEngine.h"
#include "tests/support/ResultsTablePages.h"
#include "tests/support/SampleProtectionStudy.h"
#include "tests/support/SourcePaths.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <map>

class SampleProtectionStudyTest : public SampleProtectionStudyFixture {
protected:
  std::unique_ptr<TTable> Rows(TNetworkTableKind kind) {
    auto table = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(kind, SampleNet, SampleState));
    table->SetReadOnly(true);
    table->Open();
    return table;
  }
  // The result row of a protection device in the first stage of study 1, none when it has none.
  std::unique_ptr<TTable> StageOneRow(int seqNo) {
    auto er = Rows(TNetworkTableKind::ER);
    if (!er->FindKey({SampleNet, SampleState, stProtectionCoordination, 1, 1, tcProtectionDevice, seqNo}))
      return nullptr;
    return er;
  }
  static double Real(TTable &row, int column) {
    return row.FieldByName(QStringLiteral("REALVAL%1").arg(column)).AsFloat();
  }
  // A hand-worked quantity against the study's value, within its relative tolerance.
  static void ExpectHand(const std::map<std::string, std::pair<double, double>> &hand, const char *name,
                         double actual) {
    const auto [expected, tolerance] = hand.at(name);
    EXPECT_NEAR(actual, expected, tolerance * expected) << name;
  }
};

TEST_F(SampleProtectionStudyTest, TheStabilityCheckAlonePassesAndOpensNoForm) {
  ASSERT_NE(RunLoadFlow(), nullptr);
  Boxes.Clear();
  Main->RunCommand(QStringLiteral("m_5_61"));
  Settle();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{QStringLiteral("Your Stability Check was Successful")});
  EXPECT_EQ(CurrentProtStudyForm(), nullptr);
  // The devices were checked at load and their rows stored at study 0, stage 0, not saved.
  auto er = Rows(TNetworkTableKind::ER);
  ASSERT_TRUE(er->FindKey({SampleNet, SampleState, stProtectionCoordination, 0, 0, tcProtectionDevice, OcA}));
  EXPECT_EQ(er->FieldByName("CONTROL").AsInteger(), -1);
  EXPECT_TRUE(TProtectionDataFile(SampleNet, SampleState).IsValid());
}

TEST_F(SampleProtectionStudyTest, AFaultAtSubALvIsClearedByOcAInTheTimeOfItsCurve) {
  const auto hand = ProtectionHandValues();
  ASSERT_EQ(hand.size(), 8u) << "the hand-worked values are read";
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  // The busbars' first protection results, as the Result Selection window chooses them.
  SelectResultItems({{stProtectionCoordination, tcBusbar, 1}, {stProtectionCoordination, tcBusbar, 2}});
  Boxes.Clear();
  ASSERT_TRUE(RunFaultStudy(QStringLiteral("Three-phase fault at SUB-A LV"))) << BoxTexts(Boxes);
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();

  // Stage 1: OC-A measures TX-A's 11 kV current and operates by its IEC standard-inverse curve.
  auto er = StageOneRow(OcA);
  ASSERT_NE(er, nullptr);
  const auto value = [&](int column) { return Real(*er, column); };
  const double amperes = 1000 * value(2);
  ExpectHand(hand, "hv_current_a", amperes);
  ExpectHand(hand, "psm", value(5));
  ExpectHand(hand, "operating_time_s", value(4));
  // The engine's time is the curve's at the multiple it measured.
  const double psm = amperes / (hand.at("ct_primary_a").first * hand.at("plug_setting").first);
  const double curve = OcACurveTime(hand, psm);
  EXPECT_NEAR(value(4), curve, 0.005 * curve);
  EXPECT_EQ(er->FieldByName("INTVAL2").AsInteger(), 8) << "operates in this stage";
  const double operatingTime = value(4);

  // Each stage's summary row; the breaker OC-A trips is the one operated in stage 1.
  auto sr = Rows(TNetworkTableKind::SR);
  ASSERT_TRUE(sr->FindKey({SampleNet, SampleState, stProtectionCoordination, 1, 1}));
  const QByteArray operated = sr->FieldByName("EXTRADATA1").AsBytes();
  ASSERT_GE(operated.size(), 4 + 16);
  const auto word = [&](int at) { return qFromLittleEndian<qint32>(operated.constData() + at); };
  EXPECT_EQ(word(0), 1);
  EXPECT_EQ(word(4), 4) << "CB-TXA";
  EXPECT_EQ(word(8), tcSwitch);
  EXPECT_EQ(word(12), OcA);
  // The breaker opens its own operating time (100 ms on the sample) after the relay's.
  float opened = 0;
  std::memcpy(&opened, operated.constData() + 16, sizeof opened);
  EXPECT_NEAR(opened, operatingTime + 0.100, 1e-3) << "relay time and CB-TXA's 100 ms";
  EXPECT_EQ(sr->FieldByName("INTVAL1").AsInteger(), 0) << "the fault is cleared";
  EXPECT_FALSE(sr->FindKey({SampleNet, SampleState, stProtectionCoordination, 1, 2})) << "in one stage";
  ASSERT_TRUE(er->FindKey({SampleNet, SampleState, stProtectionCoordination, 1, 1, tcBusbar, SubALv}));
  EXPECT_NEAR(er->FieldByName("REALVAL1").AsFloat(), 0, 1e-3) << "no voltage at the fault";

  // The diagram shows the study's first stage in the protection results mode, with its labels.
  EXPECT_EQ(window->Mode(), TNetDiagWin::ModeProtectionResults);
  EXPECT_EQ(window->ShownStudyType(), stProtectionCoordination);
  const TElementHeaderRec *busbar = window->Headers().FindElement(tcBusbar, SubALv);
  ASSERT_NE(busbar, nullptr);
  ASSERT_TRUE(busbar->ResultTexts[0]);
  EXPECT_EQ(busbar->ResultTexts[0]->size(), 2);

  // OC-A's results of the stage in the relay results window, as the grading window opens it:
  // its four elements, each with the operating time stored.
  TPDResultsRequest request;
  request.NetworkId = SampleNet;
  request.StateId = SampleState;
  request.StudySeq = request.Stage = 1;
  request.SeqNo = OcA;
  request.Subclass = 4;
  request.Decimals = 3;
  auto *shown = qobject_cast<TPDResultsForm *>(ShowPDResultsForm(request));
  ASSERT_NE(shown, nullptr);
  Settle();
  EXPECT_EQ(shown->Values[0][TPDResultsForm::rOpTime]->text(), FormatPDValue("0.###", operatingTime));
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(shown->grab().save(QDir(sourcepaths::RenderDir()).filePath("PDResultsForm_OC-A.png")));
  shown->close();
}

// A three-phase fault at SUB-B LV: fuse FU-B, the 63 A link on TX-B's 11 kV side, carries the
// current worked by hand and melts in the time of its curve, between the two points of the
// key's 63 A curve that bracket it, on log-log axes (tests/data/protection/study).
TEST_F(SampleProtectionStudyTest, AFaultAtSubBLvIsClearedByFuBInTheTimeOfItsCurve) {
  constexpr int FuB = 2, SubBLv = 5;
  const auto hand = ReadHandValues(QString::fromUtf8(sourcepaths::ProtectionData()) + "/study/eastfield_fu_b.csv");
  ASSERT_EQ(hand.size(), 7u) << "the hand-worked values are read";
  ASSERT_NE(RunLoadFlow(), nullptr);
  Boxes.Clear();
  ASSERT_TRUE(RunFaultStudy(QStringLiteral("Three-phase fault at SUB-B LV"), SubBLv)) << BoxTexts(Boxes);
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();

  const auto fuse = StageOneRow(FuB);
  ASSERT_NE(fuse, nullptr);
  const double amperes = 1000 * Real(*fuse, 2), seconds = Real(*fuse, 4);
  ExpectHand(hand, "hv_current_a", amperes);
  ExpectHand(hand, "operating_time_s", seconds);
  const double i1 = hand.at("curve_current_a_1").first, t1 = hand.at("curve_time_s_1").first;
  const double i2 = hand.at("curve_current_a_2").first, t2 = hand.at("curve_time_s_2").first;
  ASSERT_TRUE(amperes > i1 && amperes < i2) << "the current lies between the two points";
  const double curve = t1 * std::pow(amperes / i1, std::log(t2 / t1) / std::log(i2 / i1));
  EXPECT_NEAR(seconds, curve, 0.005 * curve);
  EXPECT_EQ(fuse->FieldByName("INTVAL2").AsInteger(), 8) << "operates in this stage";
}

// Results > Results Table after the study: the protection table shows the first stage with each
// value under the heading that names it. SUB-A LV keeps no voltage; TX-A's 11 kV winding carries
// the fault current worked by hand (tests/data/protection/study) in each phase, with no
// residual current in a three-phase fault.
TEST_F(SampleProtectionStudyTest, TheResultsTableShowsTheStageUnderItsHeadings) {
  const auto hand = ProtectionHandValues();
  ASSERT_EQ(hand.size(), 8u) << "the hand-worked values are read";
  ASSERT_NE(RunLoadFlow(), nullptr);
  Boxes.Clear();
  ASSERT_TRUE(RunFaultStudy(QStringLiteral("Table of a fault at SUB-A LV"))) << BoxTexts(Boxes);
  Main->RunCommand(QStringLiteral("m_6_900"));
  Settle();
  for (const QString &text : Boxes.Texts())
    ADD_FAILURE() << "message shown: " << text.toStdString();

  TqvTableGrid *busbars = resultstables::Page("Frm_ProtectionResults", "Busbars");
  ASSERT_NE(busbars, nullptr);
  EXPECT_NEAR(resultstables::Cell(busbars, "SUB-A LV", "V1"), 0, 1e-3);
  EXPECT_NEAR(resultstables::Cell(busbars, "SUB-A LV", "Va"), 0, 1e-3);
  TqvTableGrid *transformers = resultstables::Page("Frm_ProtectionResults", "Transformers");
  ASSERT_NE(transformers, nullptr);
  const auto [amperes, tolerance] = hand.at("hv_current_a");
  const double kiloamperes = amperes / 1000;
  for (const char *heading : {"I1", "Ia", "Ib", "Ic"})
    EXPECT_NEAR(resultstables::Cell(transformers, "TX-A", heading), kiloamperes, std::max(tolerance, 0.005) * kiloamperes)
        << heading;
  EXPECT_NEAR(resultstables::Cell(transformers, "TX-A", "3I0"), 0, 1e-3);
}

TEST_F(SampleProtectionStudyTest, ARerunReplaysTheDataFile) {
  ASSERT_NE(RunLoadFlow(), nullptr);
  Main->RunCommand(QStringLiteral("m_5_61"));
  Settle();
  const QString file = TProtectionDataFile(SampleNet, SampleState).FileName();
  ASSERT_TRUE(QFileInfo::exists(file));
  const QByteArray written = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // Stage-0 rows are written only by a check that runs: none is written on a replay.
  {
    TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
    er.Open();
    ASSERT_TRUE(er.FindKey({SampleNet, SampleState, stProtectionCoordination, 0, 0, tcProtectionDevice, OcA}));
    er.Delete();
  }
  Boxes.Clear();
  Main->RunCommand(QStringLiteral("m_5_61"));
  Settle();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{QStringLiteral("Your Stability Check was Successful")});
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), written);
  auto er = Rows(TNetworkTableKind::ER);
  EXPECT_FALSE(er->FindKey({SampleNet, SampleState, stProtectionCoordination, 0, 0, tcProtectionDevice, OcA}));
}

// The study's opening on the recording engine: what the check's outcome and the load flow's
// absence lead to.
class SampleProtectionOpeningTest : public SampleProtectionStudyTest {
protected:
  void SetUp() override {
    SampleProtectionStudyTest::SetUp();
    Binding = std::make_unique<TRecordingProtectionEngineBinding>(Run);
  }
  void TearDown() override {
    Binding.reset();
    DiagramWindowHooks().QueueStudyRun = nullptr;
    SampleProtectionStudyTest::TearDown();
  }
  std::shared_ptr<TRecordedProtectionRun> Run = std::make_shared<TRecordedProtectionRun>();
  std::unique_ptr<TRecordingProtectionEngineBinding> Binding;
};

TEST_F(SampleProtectionOpeningTest, AFailedCheckReportsTheCheckAloneOrTheStudy) {
  ASSERT_NE(RunLoadFlow(), nullptr);
  Run->StabilityResult = 1;
  std::vector<int> reported;
  SetStabilityFailureReport([&](TNetDiagWin &, int code) { reported.push_back(code); });
  Main->RunCommand(QStringLiteral("m_5_61"));
  Settle();
  Main->RunCommand(QStringLiteral("m_5_62"));
  Settle();
  EXPECT_EQ(reported, (std::vector<int>{TProtStudyForm::StabilityCheckCode, stProtectionCoordination}));
  EXPECT_EQ(CurrentProtStudyForm(), nullptr);
}

TEST_F(SampleProtectionOpeningTest, TheCheckAloneWithoutALoadFlowQueuesItselfBehindOne) {
  TNetDiagWin *window = StartWithSample();
  ASSERT_NE(window, nullptr);
  std::vector<std::pair<int, int>> queued;
  DiagramWindowHooks().QueueStudyRun = [&](TNetDiagWin &, int code, int param) { queued.emplace_back(code, param); };
  Main->RunCommand(QStringLiteral("m_5_61"));
  Main->RunCommand(QStringLiteral("m_5_62"));
  Settle();
  EXPECT_EQ(queued, (std::vector<std::pair<int, int>>{{stLoadflow, TProtStudyForm::StabilityCheckCode},
                                                      {stLoadflow, stProtectionCoordination}}));
  EXPECT_TRUE(Run->Calls.isEmpty());
}

TEST_F(SampleProtectionOpeningTest, AFailedRunKeepsTheResultsOfTheRunBefore) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  galdric::TDeviceStageRec block{8, {0.8f, 8, 0.33f, 8, 100, 0}, 0};
  Run->Relays = {galdric::TDeviceResultRec{OcA, 1, 8, {&block, nullptr, nullptr, nullptr}}};
  ASSERT_TRUE(RunFaultStudy(QStringLiteral("Kept"))) << BoxTexts(Boxes);
  auto er = Rows(TNetworkTableKind::ER);
  ASSERT_TRUE(er->FindKey({SampleNet, SampleState, stProtectionCoordination, 1, 1, tcProtectionDevice, OcA}));
  EXPECT_FLOAT_EQ(er->FieldByName("REALVAL4").AsFloat(), 0.33f);
  er.reset();

  // The same study again, its engine now failing at the busbars after the relays.
  Run->Failing["GetBusbarResult"] = 4;
  block.Values[2] = 0.5f;
  Boxes.Clear();
  ShowProtectionStudy(*window, 1, false);
  Settle();
  TProtStudyForm *form = CurrentProtStudyForm();
  ASSERT_NE(form, nullptr);
  form->Button_Run->click();
  Settle();
  EXPECT_FALSE(Boxes.Texts().empty()) << "the failure is told";
  er = Rows(TNetworkTableKind::ER);
  ASSERT_TRUE(er->FindKey({SampleNet, SampleState, stProtectionCoordination, 1, 1, tcProtectionDevice, OcA}));
  EXPECT_FLOAT_EQ(er->FieldByName("REALVAL4").AsFloat(), 0.33f);
  EXPECT_EQ(er->FieldByName("RECTYPE").AsInteger(), 0);
  auto sr = Rows(TNetworkTableKind::SR);
  EXPECT_TRUE(sr->FindKey({SampleNet, SampleState, stProtectionCoordination, 1, 1}));
}

TEST_F(SampleProtectionOpeningTest, AFaultOfTheSurveyOpensItsOwnStudyLockedWithoutTheCheck) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  TProtFault fault(tcBusbar, SubALv, [](int, int) { return TFaultElementInfo{true, "SUB-A LV", "Busbar"}; });
  fault.Params.SetFaultType(4);
  fault.Params.SetReactOption(1);
  ASSERT_TRUE(ShowProtectionStudyForFault(*window, 77, fault));
  TProtStudyForm *form = CurrentProtStudyForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->DBEdit_Title->text(), FaultStudyTitle(fault, 0));
  EXPECT_EQ(form->ComboBox_FaultType->currentIndex(), 3);
  EXPECT_FALSE(form->ComboBox_FaultType->isEnabled());
  EXPECT_FALSE(form->Button_SelectFault->isEnabled());
  EXPECT_EQ(WaitingFaultSurveySeq(), 77);
  EXPECT_FALSE(Run->Calls.contains("StabilityCheck"));
  form->Button_Run->click();
  Settle();
  EXPECT_FALSE(SkipStabilityCheck()) << "cleared with the module";
  // The same fault again finds the study it stored.
  ASSERT_TRUE(ShowProtectionStudyForFault(*window, 77, fault));
  form = CurrentProtStudyForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->LoadedStudySeq, 1);
}
