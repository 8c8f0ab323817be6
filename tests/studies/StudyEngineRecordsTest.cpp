// The records each engine receives from its study, byte for byte, on the shipped sample and on
// the published load-flow cases written as networks: the study's reading of the rows and its
// packing of the engine's records may change shape, never what the engine is given. The texts
// in tests/data/studyrecords were captured from the studies as they packed the records before
// the typed study network (KAVRO_CAPTURE_RECORDS=1 writes them again); see the README there.
#include "bench/studies/MatpowerNetwork.h"
#include "foundation/ArcFurnaceBlock.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageTable.h"
#include "studies/ElementIEC909.h"
#include "studies/IEC909Study.h"
#include "studies/LoadFlowRun.h"
#include "studies/LoadFlowStudy.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"
#include "netdb/core/NetworkTableSet.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"
#include "tests/support/EngineRecordText.h"
#include "tests/support/LibraryFixture.h"
#include "tests/support/LoadflowFixture.h"
#include "tests/support/RecordedStudyMessages.h"
#include "tests/support/RecordingFaultEngine.h"
#include "tests/support/RecordingIEC909Engine.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace enginerecordtext;

QString RecordsPath(const QString &name) { return QString(sourcepaths::StudyRecordsData()) + '/' + name + ".txt"; }

// Compares the records of a run with the captured ones, line by line, after checking that the
// run gave records and that the capture was read.
void ExpectCaptured(const QString &name, const QStringList &lines) {
  CaptureWhenAsked(RecordsPath(name), lines);
  const QStringList captured = ReadLines(RecordsPath(name));
  ASSERT_FALSE(lines.isEmpty()) << "the run passed no records";
  ASSERT_FALSE(captured.isEmpty()) << "no captured records at " << RecordsPath(name).toStdString();
  EXPECT_EQ(lines.size(), captured.size()) << name.toStdString();
  for (qsizetype i = 0; i < std::min(lines.size(), captured.size()); ++i)
    EXPECT_EQ(lines[i].toStdString(), captured[i].toStdString()) << name.toStdString() << " line " << i + 1;
}

// Binds the recording load-flow engine to every load-flow run while it lives; the module held
// here keeps the engine's library, and with it the records, loaded after the run's module is gone.
class TRecordedLoadflowRuns {
public:
  TRecordedLoadflowRuns() : Module(TCalculationModule::Create<TRecordingLoadflowModule>()) {
    Canned.SolveStatus = 5;
    Module->Use(Canned);
    SetLoadflowEngineFactory([] { return TCalculationModule::Create<TRecordingLoadflowModule>(); });
  }
  ~TRecordedLoadflowRuns() { SetLoadflowEngineFactory({}); }
  TRecordedLoadflowRuns(const TRecordedLoadflowRuns &) = delete;
  TRecordedLoadflowRuns &operator=(const TRecordedLoadflowRuns &) = delete;

  QStringList Lines() const { return LfRecordLines(Module->Calls()); }

  TLfCannedResults Canned;
  std::unique_ptr<TRecordingLoadflowModule> Module;
};

// --- The published load-flow cases ---

constexpr int CaseNet = 31;

class PublishedCaseRecordsTest : public CatalogueLibraryTest, public ::testing::WithParamInterface<const char *> {
protected:
  // The case of the parameter written as a network.
  TMatpowerNetwork WriteCase() {
    const std::string path = std::string(sourcepaths::LoadFlowData()) + "/" + GetParam() + "/case.m";
    return WriteMatpowerNetwork(vostrel::bench::readMatpowerCase(path), WorkingFolder(), NetDBFolder() + "/case",
                                CaseNet);
  }
};

// The load flow's run on a written case with no dialog behind it: the data state's tables and
// libraries, the messages kept, the recording engine answering from the canned results, the
// result writer keyed to the data state's one load flow, and the settings read.
struct TDialogFreeLoadFlow {
  TDialogFreeLoadFlow(const TMatpowerNetwork &network, TLfCannedResults &canned)
      : Engine(TCalculationModule::Create<TRecordingLoadflowModule>()), Tables(network.NetworkId, 0), Writer(Messages),
        Run(Tables, Messages, *Engine, Writer) {
    Engine->Use(canned);
    Tables.OpenNetworkLibraries();
    Writer.Key = {network.NetworkId, 0, TStudyMainForm::LoadFlowStudyType, 0, 0, 1};
    Run.ReadSettings();
  }

  std::unique_ptr<TRecordingLoadflowModule> Engine;
  TRecordedStudyMessages Messages;
  TStudyTables Tables;
  TStudyResultWriter Writer;
  TLoadFlowRun Run;
};

TEST_P(PublishedCaseRecordsTest, TheLoadFlowEngineReceivesTheCapturedRecords) {
  const TMatpowerNetwork network = WriteCase();
  TRecordedLoadflowRuns runs;
  // The recording engine solves nothing: the run stops after the solve, as its status says.
  EXPECT_THROW(RunMatpowerLoadFlow(network), std::runtime_error);
  ExpectCaptured(QStringLiteral("loadflow-") + GetParam(), runs.Lines());
}

// The load flow's run reads the network and passes it with no dialog behind it: the engine
// receives the records the dialog's run gave.
TEST_P(PublishedCaseRecordsTest, ARunWithoutADialogPassesTheCapturedRecords) {
  const TMatpowerNetwork network = WriteCase();
  TLfCannedResults canned;
  TDialogFreeLoadFlow flow(network, canned);
  flow.Run.Info = ProgramRunInfo();
  flow.Run.Info.ImpedanceDataLevel = LoadFlowImpedanceDataLevel(flow.Tables);
  ASSERT_TRUE(flow.Run.Pass()) << flow.Messages.Joined();
  EXPECT_TRUE(flow.Messages.Texts.isEmpty()) << flow.Messages.Joined();
  EXPECT_EQ(flow.Run.Network().Busbars.size(), network.BusNumbers.size());
  ExpectCaptured(QStringLiteral("loadflow-") + GetParam(), LfRecordLines(flow.Engine->Calls()));
}

// The run stores what the engine hands back through the result writer, with no dialog: each
// element's row and the summary keyed to the data state's one load flow.
TEST_P(PublishedCaseRecordsTest, ARunWithoutADialogStoresTheEnginesResults) {
  const TMatpowerNetwork network = WriteCase();
  TLfBusbarResult busbar{};
  busbar.Seqno = 1;
  busbar.RealVal1 = 1.25f;
  TLfSummaryResult summary{};
  TLfCannedResults canned;
  canned.Results["GetBusbarResult"] = {&busbar};
  canned.Results["GetSummaryResults"] = {&summary};
  TDialogFreeLoadFlow flow(network, canned);
  TLoadFlowRun &run = flow.Run;
  const TRecordedStudyMessages &messages = flow.Messages;
  ASSERT_TRUE(run.Pass()) << messages.Joined();
  const int32_t status = run.Solve();
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, network.NetworkId, 0));
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, network.NetworkId, 0));
  sr.Open();
  er.Open();
  TTransaction results({&sr, &er});
  ASSERT_TRUE(run.StoreElementResults(er)) << messages.Joined();
  ASSERT_TRUE(run.StoreSummary(sr, status)) << messages.Joined();
  results.Commit();
  ASSERT_TRUE(er.FindKey({network.NetworkId, 0, 1, 0, 0, 1, 1, 0, 0}));
  EXPECT_FLOAT_EQ(float(er.FieldByName(QStringLiteral("REALVAL1")).AsFloat()), 1.25f);
  ASSERT_TRUE(sr.FindKey({network.NetworkId, 0, 1, 0, 0}));
  EXPECT_EQ(sr.FieldByName(QStringLiteral("STATUSCODE")).AsInteger(), status);
}

INSTANTIATE_TEST_SUITE_P(PublishedCases, PublishedCaseRecordsTest,
                         ::testing::Values("twobus", "threebus-tap", "threebus-pv-charging", "ieee14", "ieee30",
                                           "eastfield"),
                         [](const auto &info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// --- Every kind the IEC 60909 engine takes ---

// One element of each kind the IEC 60909 engine takes, with the parts each can carry (winding
// earths and cables, a motor's curves and cable, a machine's earth, cable and step-up
// transformer), every stored value its own, read and passed by the study's adapters. A second
// synchronous machine has a neutral earth its row does not take; an arc furnace's key carries
// the furnace data mark; a controlled shunt, with a control busbar that is not there, is passed
// over.
class IecElementRecordsTest : public LoadflowTest {
protected:
  // A key whose record 0 holds the values given and, where not given, REALVALn = base + n / 8.
  int32_t ValuedKey(int id, const char *name, int typecode, TValues values, double base) {
    for (int n = 1; n <= 14; ++n)
      values.insert({QStringLiteral("REALVAL%1").arg(n), base + n / 8.0});
    return Key(id, name, typecode, values);
  }
  // A transformer key of two windings (YN, D) whose record w holds REALVALn = base + 10 w + n / 8.
  int32_t TransformerKey(int id, const char *name, double base) {
    const int32_t key = ValuedKey(id, name, tcTransformer, {{"INTVAL1", 2}, {"INTVAL3", 1}}, base);
    for (int w = 1; w <= 2; ++w) {
      TValues values{{"INTVAL1", w == 1 ? 1 : 3}};
      for (int n = 1; n <= 7; ++n)
        values[QStringLiteral("REALVAL%1").arg(n)] = base + 10 * w + n / 8.0;
      KeyRecord(id, w, tcTransformer, values);
    }
    return key;
  }
  void Windings(int transformerTc, int seq) {
    for (int w = 1; w <= 2; ++w)
      Element(transformerTc + 36 + w, seq, {{"BUSBAR1", w}, {"REALVAL1", 2.5 * w}}, false);
  }
  void Write() {
    for (const int seq : {1, 2})
      Element(tcBusbar, seq, {{"REALVAL1", 10.0 * seq}, {"REALVAL2", 50.0}, {"REALVAL3", 250.5 + seq}, {"REALVAL4", 120.25 + seq}});
    const int32_t lineKey = ValuedKey(31, "LINEKEY", tcLine, {{"INTVAL1", 2}}, 100);
    const int32_t cableKey = ValuedKey(32, "CABLEKEY", tcCable, {{"INTVAL1", 1}}, 200);
    Element(tcLine, 1, {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL1", 2}, {"REALVAL1", 3.5}, {"KEY1LIB", Lib}, {"KEY1CODE", lineKey}});
    Element(tcCable, 1, {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL1", 3}, {"INTVAL3", 2}, {"REALVAL1", 0.75},
                         {"KEY1LIB", Lib}, {"KEY1CODE", cableKey}});
    Element(tcSeriesElement, 1, {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL2", 2}, {"KEY1LIB", Lib},
                                 {"KEY1CODE", ValuedKey(33, "SERIESKEY", tcSeriesElement, {{"INTVAL1", 3}}, 300)}});
    Element(tcTransformer, 1, {{"INTVAL1", 1}, {"INTVAL2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", TransformerKey(34, "TXKEY", 400)}});
    Windings(tcTransformer, 1);
    Element(tcNeutralEarth, 1, {{"PARENTTC", 41}, {"PARENTSEQ", 1}, {"REALVAL1", 4.5}, {"REALVAL2", 6.5}}, false);
    Element(41 * 256 + tcCable, 1, {{"INTVAL1", 1}, {"REALVAL1", 0.125}, {"KEY1LIB", Lib}, {"KEY1CODE", cableKey}}, false);

    const int32_t motorKey = ValuedKey(35, "MOTORKEY", tcInductionMachine,
                                       {{"INTVAL2", 1}, {"INTVAL3", 2}, {"INTVAL4", 1}, {"EXTRADATA1", MachineCurveBlob(3, 0.75)},
                                        {"EXTRADATA2", MachineCurveBlob(4, 1.25)}},
                                       500);
    Element(tcInductionMachine, 1, {{"BUSBAR1", 2}, {"INTVAL1", 1}, {"INTVAL2", 4}, {"REALVAL1", 0.9}, {"KEY1LIB", Lib},
                                    {"KEY1CODE", motorKey}, {"VERSION", 13.0}});
    Element(IndMachineCableTypeCode, 1, {{"INTVAL1", 1}, {"REALVAL1", 0.25}, {"KEY1LIB", Lib}, {"KEY1CODE", cableKey}}, false);
    Element(tcInductionMachine, 2, {{"BUSBAR1", 1}, {"INTVAL1", 1}, {"INTVAL2", 1}, {"KEY1LIB", Lib},
                                    {"KEY1CODE", ValuedKey(36, "PLAINMOTOR", tcInductionMachine, {{"INTVAL2", 2}, {"INTVAL3", 3}}, 600)}});

    const int32_t dynamicKey = ValuedKey(37, "DYNGEN", tcSynchronousMachine, {{"INTVAL5", 2}}, 700);
    Element(tcSynchronousMachine, 1, {{"BUSBAR1", 1}, {"INTVAL1", 2}, {"INTVAL2", 2}, {"INTVAL4", 3}, {"REALVAL1", 1.02},
                                      {"REALVAL2", 5.5}, {"REALVAL3", 80.5}, {"REALVAL4", 20.25}, {"KEY1LIB", Lib},
                                      {"KEY1CODE", dynamicKey}});
    Element(tcNeutralEarth, 2, {{"PARENTTC", tcSynchronousMachine}, {"PARENTSEQ", 1}, {"REALVAL1", 1.5}, {"REALVAL2", 2.5}}, false);
    Element(SyncMachineCableTypeCode, 1, {{"INTVAL1", 1}, {"REALVAL1", 0.5}, {"KEY1LIB", Lib}, {"KEY1CODE", cableKey}}, false);
    Element(SyncMachineTxTypeCode, 1, {{"INTVAL1", 1}, {"INTVAL2", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", TransformerKey(38, "UNITTX", 800)}},
            false);
    Windings(SyncMachineTxTypeCode, 1);
    Element(tcSynchronousMachine, 2, {{"BUSBAR1", 2}, {"INTVAL1", 1}, {"INTVAL2", 1}, {"INTVAL4", 1}, {"INTVAL5", 1},
                                      {"KEY1LIB", Lib}, {"KEY1CODE", ValuedKey(39, "SIMPLEGEN", tcSynchronousMachine, {{"INTVAL5", 1}}, 900)}});
    Element(tcNeutralEarth, 3, {{"PARENTTC", tcSynchronousMachine}, {"PARENTSEQ", 2}, {"REALVAL1", 3.5}}, false);
    Element(tcSynchronousMachine, 3, {{"BUSBAR1", 1}, {"INTVAL4", GridInfeedVariant}, {"REALVAL1", 1.05}, {"REALVAL2", 1500.5},
                                      {"REALVAL3", 12.5}, {"REALVAL4", 900.5}, {"REALVAL5", 9.5}});

    Element(tcShunt, 1, {{"BUSBAR1", 2}, {"INTVAL1", 2}, {"INTVAL3", 4}, {"REALVAL1", 0.8}, {"KEY1LIB", Lib},
                         {"KEY1CODE", ValuedKey(40, "SHUNTKEY", tcShunt, {}, 1000)}});
    Element(tcShunt, 2, {{"BUSBAR1", 1}, {"INTVAL1", 1}, {"INTVAL3", 21}, {"REALVAL1", 0.6}, {"REALVAL2", 0.4}, {"KEY1LIB", Lib},
                         {"KEY1CODE", ValuedKey(41, "FURNACE", tcShunt, {{"INTVAL1", ArcFurnaceDataMarker}}, 1100)}});
    Element(tcShunt, 3, {{"BUSBAR1", 1}, {"BUSBAR2", 99}, {"INTVAL1", 1}, {"INTVAL3", 22}, {"REALVAL1", 0.3}, {"KEY1LIB", Lib},
                         {"KEY1CODE", ValuedKey(42, "CONTROLLED", tcShunt, {}, 1200)}});
    Element(tcBusSection, 1, {{"BUSBAR1", 1}, {"BUSBAR2", 2}, {"INTVAL1", 1}, {"REALVAL1", 350.5}, {"REALVAL2", 175.25}});
  }
};

TEST_F(IecElementRecordsTest, EveryKindPassesTheCapturedRecords) {
  Write();
  const auto run = std::make_shared<TRecordedIEC909Run>();
  TRecordingIEC909Engine engine{run};
  TIEC909StudyContext context(engine, StudyForm->Tables(), *StudyForm, StudyForm->ResultWriter());
  const std::pair<int, int> elements[] = {
      {tcBusbar, 1},  {tcBusbar, 2},           {tcLine, 1},           {tcCable, 1},
      {tcSeriesElement, 1}, {tcTransformer, 1}, {tcInductionMachine, 1}, {tcInductionMachine, 2},
      {tcSynchronousMachine, 1}, {tcSynchronousMachine, 2}, {tcSynchronousMachine, 3}, {tcShunt, 1},
      {tcShunt, 2},   {tcShunt, 3},            {tcBusSection, 1}};
  for (const auto &[tc, seq] : elements) {
    const auto adapter = CreateElementIEC909(tc, context);
    const bool passed = adapter->LoadElementData(Row(tc, seq)) && adapter->PassElementData();
    const std::vector<QString> told = Boxes.Texts();
    ASSERT_TRUE(passed) << tc << "," << seq << " " << QStringList(told.begin(), told.end()).join('|').toStdString();
  }
  ExpectCaptured(QStringLiteral("elements-iec60909"), IecRecordLines(*run).mid(1));
}

// --- The shipped sample ---

class SampleRecordsTest : public SampleLoadFlowTest {
protected:
  TFaultStudyForm *OpenStudy(const char *command) {
    Main->RunCommand(QLatin1String(command));
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFaultStudyForm *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
  // A three-phase fault at every busbar in turn, as the user sets it up.
  void RunSurvey(TFaultStudyForm &form, const char *title) {
    form.DBEdit_Title->setText(QLatin1String(title));
    emit form.DBEdit_Title->textEdited(form.DBEdit_Title->text());
    form.ComboBox_FaultType->setCurrentIndex(3);
    emit form.ComboBox_FaultType->activated(3);
    if (QAbstractButton *survey = form.FaultOptionItems->button(1))
      survey->click();
    form.Button_Run->click();
    Settle();
  }
};

TEST_F(SampleRecordsTest, EachEngineReceivesTheCapturedRecords) {
  ASSERT_NE(RunLoadFlow(), nullptr);

  {
    TRecordingFaultEngineBinding fault;
    TFaultStudyForm *form = OpenStudy("m_5_2");
    ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
    RunSurvey(*form, "Recorded fault survey");
    QStringList lines{QStringLiteral("SetupCalculation ") +
                      Hex(std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(&fault.Run->Setup),
                                               reinterpret_cast<const uint8_t *>(&fault.Run->Setup) +
                                                   sizeof fault.Run->Setup))};
    for (const QString &call : fault.Run->Calls) {
      if (call == QLatin1String("SolveCalculation"))
        break;
      lines << call;
    }
    ExpectCaptured(QStringLiteral("sample-fault"), fault.Run->Calls.isEmpty() ? QStringList() : lines);
  }
  {
    TRecordingIEC909EngineBinding iec;
    TFaultStudyForm *form = OpenStudy("m_5_3");
    ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
    RunSurvey(*form, "Recorded IEC survey");
    ExpectCaptured(QStringLiteral("sample-iec60909"), iec.Run->Records.empty() ? QStringList() : IecRecordLines(*iec.Run));
  }
  {
    TRecordedLoadflowRuns runs;
    Main->RunCommand(QStringLiteral("m_5_1"));
    TLoadFlowForm *form = TLoadFlowForm::Instance();
    ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
    form->But_RunClick();
    Settle();
    ExpectCaptured(QStringLiteral("sample-loadflow"), runs.Lines());
  }
}

} // namespace
