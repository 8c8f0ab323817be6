#include "transient/studies/TransientModule.h"

#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/StudyData.h"
#include "platform/tables/Table.h"
#include "studies/ElementStudyContext.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"
#include "tests/support/CurveBlobs.h"
#include "tests/support/NetworkRowsFixture.h"
#include "tests/support/RecordedStudyMessages.h"
#include "tests/support/RecordingTransientModule.h"
#include "tests/support/SimModelRecords.h"
#include "tests/support/Throws.h"
#include "studies/DynamicReaders.h"
#include "transient/models/SimBlocks.h"
#include "transient/studies/TransientResults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(const char *field, size_t width) { return std::string(field, width); }

// Library type codes of the models: AVR, governor, controlled shunt, mechanical load.
constexpr int AvrType = 12, GovernorType = 13, ShuntModelType = 9, ShuntModelSubclass = 22, MechLoadType = 20;

} // namespace

// A data state of a network whose library holds the keys a test adds, with the shipped message
// catalogue, the block type names, the summary table of its load flow and a transient module on
// the recording engine.
class TransientModuleTest : public NetworkRowsTest {
protected:
  static constexpr int Lib = 1;

  void SetUp() override {
    NetworkRowsTest::SetUp();
    InstallMessageCatalogue();
    LoadSimulationCodeNames();
    CreateLib("RELAYS", NetDBFolder());
    Working().CreateTable(WorkingTableName(TNetworkTableKind::SR, Net, 0), WorkingTableSchema(TNetworkTableKind::SR),
                          true);
    Tables = std::make_unique<TStudyTables>(Net, 0);
    Tables->OpenNetworkLibraries();
    Writer = std::make_unique<TStudyResultWriter>(Sink);
    Study = std::make_unique<TElementStudyContext>(*Tables, Sink, *Writer);
    Module = TCalculationModule::Create<TRecordingTransientModule>(*Study);
    Module->Use(Canned);
  }
  void TearDown() override {
    Module.reset();
    Study.reset();
    Writer.reset();
    Tables.reset();
    FreeSimulationCodeNames();
    FreeMessageTable();
    NetworkRowsTest::TearDown();
  }

  // The data state's load-flow summary row with its result block.
  void LoadFlowRow(const QByteArray &block) {
    TTable t(Working(), WorkingTableName(TNetworkTableKind::SR, Net, 0));
    t.Open();
    t.Append();
    t.FieldByName("NETID").SetAsInteger(Net);
    t.FieldByName("STATEID").SetAsInteger(0);
    t.FieldByName("STUDYTYPE").SetAsInteger(1);
    t.FieldByName("STUDYSEQ").SetAsInteger(0);
    for (const char *key : {"STUDYSTAGE", "RECTYPE", "CONTROL"})
      t.FieldByName(key).SetAsInteger(0);
    t.FieldByName("TDFDATA").SetAsBytes(block);
    t.Post();
  }
  // A key of library 1 at version 1 with its data record 0; returns the key code.
  int32_t Key(int id, const QString &name, int typecode, const TValues &record0 = {}, int subclass = 0) {
    AddKey(NetDBFolder(), "RELAYS", id, name, typecode, subclass, 1);
    AddData(NetDBFolder(), "RELAYS", id, 1, 0, typecode, subclass, record0);
    return (id << 16) | 1;
  }
  // A model key holding the blob, of the current format unless the version says otherwise.
  int32_t Model(int id, int typecode, const QByteArray &blob, int subclass = 0, double version = 13,
                TValues more = {}) {
    more["EXTRADATA1"] = blob;
    more["VERSION"] = version;
    return Key(id, QStringLiteral("M%1").arg(id), typecode, more, subclass);
  }
  // Takes an element row out of the data (deleted).
  void Retire(int tc, int seq) {
    TTable t(Working(), ElementTable());
    t.SetIndexName("TCIndex");
    t.Open();
    ASSERT_TRUE(t.FindKey({tc, seq, 0, 0}));
    t.Edit();
    t.FieldByName("RECTYPE").SetAsInteger(-1);
    t.Post();
  }
  static QByteArray PlainModel() { return ModelBlob(1, Block(23, "K")); }

  void SetUpEngine() { Module->SetupCalculation(TTransientSetupRec{}); }

  TRecordedStudyMessages Sink;
  std::unique_ptr<TStudyTables> Tables;
  std::unique_ptr<TStudyResultWriter> Writer;
  std::unique_ptr<TElementStudyContext> Study;
  std::unique_ptr<TRecordingTransientModule> Module;
  TTsCannedResults Canned;
};

TEST_F(TransientModuleTest, RunReachesTheEngineInOrderWithEachElementsRecords) {
  LoadFlowRow("block");
  const int32_t shuntModel =
      Model(10, ShuntModelType, ModelBlob(2, Join({Block(100, "V", SensedVoltage), Block(23, "K")})), ShuntModelSubclass);
  Element(9, 1, {{"INTVAL3", 22}, {"REALVAL1", 0.8}, {"BUSBAR2", 5}, {"KEY1LIB", Lib}, {"KEY1CODE", shuntModel}});
  Element(9, 2, {{"INTVAL3", 1}, {"KEY1LIB", Lib}, {"KEY1CODE", shuntModel}});
  Element(9, 3, {{"INTVAL3", 22}, {"RECTYPE", -1}, {"KEY1LIB", Lib}, {"KEY1CODE", shuntModel}});
  const int32_t motor = Key(20, "MOTOR", 7, {{"INTVAL2", 1}, {"INTVAL3", 2}, {"INTVAL4", 0}, {"REALVAL13", 0.5}});
  const int32_t load = Key(21, "FAN", MechLoadType,
                           {{"INTVAL1", 0}, {"REALVAL1", 1.0}, {"REALVAL2", 2.0}, {"REALVAL3", 3.0}, {"REALVAL4", 4.0},
                            {"REALVAL5", 5.0}, {"REALVAL6", 6.0}},
                           1);
  Element(7, 1, {{"KEY1LIB", Lib}, {"KEY1CODE", motor}, {"KEY2LIB", Lib}, {"KEY2CODE", load}});
  const int32_t generator = Key(30, "GEN", 8,
                                {{"INTVAL2", 3}, {"INTVAL3", 4}, {"INTVAL4", 1}, {"REALVAL22", 22.0}, {"REALVAL21", 21.0},
                                 {"EXTRADATA1", MachineCurveBlob(3)}, {"EXTRADATA2", MachineCurveBlob(2, 1)}, {"VERSION", 13.0}});
  const int32_t avr = Model(31, AvrType, ModelBlob(2, Join({Block(23, "K"), Block(25, "L")})));
  const int32_t governor = Model(32, GovernorType, PlainModel(), 0, 13, {{"REALVAL1", 1.25}});
  const TValues controlled{{"KEY1LIB", Lib}, {"KEY1CODE", generator}, {"KEY2LIB", Lib}, {"KEY2CODE", avr},
                           {"KEY3LIB", Lib}, {"KEY3CODE", governor}, {"INTVAL7", 9}};
  TValues withControllers = controlled;
  withControllers["INTVAL6"] = 2;
  TValues plain = controlled;
  plain["INTVAL6"] = 1;
  TValues infeed = controlled;
  infeed["INTVAL4"] = 10;
  Element(8, 1, withControllers);
  Element(8, 2, plain);
  Element(8, 3, infeed);
  Element(15, 1, {{"REALVAL1", 7.5}});
  Element(15, 2, {{"INTVAL1", 1}, {"KEY3LIB", Lib}, {"KEY3CODE", motor}});
  Element(6, 1, {{"PARENTSEQ", 3}, {"PARENTTC", 2}, {"BUSBAR1", 4}});
  TTransientPlotColl plots;
  plots.AddPlot(8, 1, 1, "E8_1", "Angle", -10, 10);
  Canned.Legend.resize(1);
  Canned.Legend[0].Offset = 0.5f;
  Canned.Legend[0].Multiplier = 2.0f;
  Canned.Finished = 1;
  Canned.Listing = "run.lis";
  Canned.Csv = "run.csv";

  SetUpEngine();
  Module->LoadData();
  Module->LoadPlotsAndSetOffsetAndMultiplier(plots, -1, 1);
  Module->Initialise();
  Module->LoadChanges(TTransientChangeColl());
  ASSERT_NE(Module->GetStartingValues(), nullptr);
  const TTSStepValuesRec *step = nullptr;
  bool finished = false;
  EXPECT_EQ(Module->GetPlotValues(step, finished), 0);
  EXPECT_TRUE(finished);
  EXPECT_NE(Module->GetSummaryResults(), nullptr);
  EXPECT_EQ(Module->GetBusbarResult(), nullptr);
  const TTransientFileNames files = Module->GetFileNames();
  Module->CleanUp();

  const std::vector<std::string> expected{
      "PassTDFBlock",        "SetupCalculation",   "InitialiseVariables", "LoadCtrShuntData",    "LoadIndMachineData",
      "LoadSyncMachineData", "LoadSyncMachineData", "LoadWtgData",        "LoadWtgData",         "InitialiseMachines",
      "InitialiseShunts",
      "LoadCbData",          "LoadPlotParameters", "GetLegendInfo",       "InitialiseCalculation", "LoadEvents",
      "GetStartingValues",   "GetPlotValues",      "GetSummaryResults",   "GetBusbarResult",     "GetFileNames",
      "CalculationCleanUp"};
  EXPECT_EQ(Module->Entries(), expected);
  EXPECT_EQ(files.Listing, "run.lis");
  EXPECT_EQ(files.Csv, "run.csv");
  EXPECT_TRUE(Module->Loaded());
  EXPECT_EQ(Sink.Joined(), "");

  const TTsRecordedCall tdf = Module->CallsOf("PassTDFBlock").at(0);
  EXPECT_EQ(std::string(tdf.Record.begin(), tdf.Record.end()), "block");

  const TTsRecordedCall shuntCall = Module->CallsOf("LoadCtrShuntData").at(0);
  const auto shunt = shuntCall.As<TTSCtrlShuntRec>();
  EXPECT_EQ(shunt.SeqNo, 1);
  EXPECT_EQ(shunt.Kind, 22);
  EXPECT_FLOAT_EQ(shunt.RealVal1, 0.8f);
  EXPECT_EQ(Text(shunt.KeyName, 12), "M10         ");
  EXPECT_EQ(shunt.Sensed.Busbar, 5);
  EXPECT_EQ(shunt.Sensed.BranchSeqNo, 0);
  ASSERT_TRUE(shuntCall.Has("models"));
  EXPECT_EQ(shuntCall.Parts.at("models").size() % LfModelRecordSize, 0u);

  const TTsRecordedCall motorCall = Module->CallsOf("LoadIndMachineData").at(0);
  const auto m = motorCall.As<TTSIndMachineRec>();
  EXPECT_EQ(std::make_tuple(m.SeqNo, m.KeyIntVal2, m.KeyIntVal4, m.KeyIntVal3), std::make_tuple(1, 1, 0, 2));
  EXPECT_FLOAT_EQ(m.KeyRealVal13, 0.5f);
  EXPECT_FALSE(motorCall.Has("curve1"));
  const auto fan = motorCall.PartAs<TTSMechLoadRec>("mechload");
  EXPECT_EQ(Text(fan.KeyName, 12), "FAN         ");
  EXPECT_EQ(fan.Kind, 0);
  EXPECT_FLOAT_EQ(fan.RealVal6, 6.0f);
  const float coefficients[] = {1, 4, 2, 5, 3};
  for (int i = 0; i < 5; ++i)
    EXPECT_FLOAT_EQ(fan.Coefficients[i], coefficients[i]) << i;

  const std::vector<TTsRecordedCall> machines = Module->CallsOf("LoadSyncMachineData");
  const auto g = machines.at(0).As<TTSSyncMachineRec>();
  EXPECT_EQ(std::make_tuple(g.SeqNo, g.IntVal6, g.KeyIntVal3, g.KeyIntVal2, g.IntVal7, g.KeyIntVal4),
            std::make_tuple(1, 2, 4, 3, 9, 1));
  EXPECT_FLOAT_EQ(g.KeyReals[0], 22.0f);
  EXPECT_FLOAT_EQ(g.KeyReals[15], 21.0f);
  EXPECT_FLOAT_EQ(g.GovernorRealVal1, 1.25f);
  EXPECT_EQ(machines.at(0).PartAs<TLfCurveBlock>("curve1").Count, 3);
  EXPECT_EQ(machines.at(0).PartAs<TLfCurveBlock>("curve2").Count, 2);
  EXPECT_FALSE(machines.at(0).Has("mechload"));
  const auto avrBlocks = machines.at(0).PartAs<TTSModelBlocksRec>("avr.blocks");
  EXPECT_EQ(Text(avrBlocks.KeyName, 12), "M31         ");
  EXPECT_EQ(avrBlocks.Count, 3);
  EXPECT_EQ(machines.at(0).Parts.at("avr.records").size(), 3u * TsBlockRecordSize);
  EXPECT_EQ(machines.at(0).PartAs<TTSModelBlocksRec>("governor.blocks").Count, 2);
  EXPECT_TRUE(machines.at(0).Has("avr.models"));
  // A machine without controllers passes none, though its keys name them.
  const auto plainMachine = machines.at(1).As<TTSSyncMachineRec>();
  EXPECT_EQ(plainMachine.SeqNo, 2);
  EXPECT_EQ(plainMachine.AvrBlocks, nullptr);
  EXPECT_EQ(plainMachine.AvrModels, nullptr);
  EXPECT_EQ(plainMachine.GovernorBlocks, nullptr);
  EXPECT_EQ(plainMachine.GovernorModels, nullptr);

  const TTsRecordedCall wtg = Module->CallsOf("LoadWtgData").at(0);
  EXPECT_EQ(wtg.As<TTSWtgRec>().WindModel, 0);
  const auto wind = wtg.PartAs<TLfWindPoint>("windcurve");
  EXPECT_EQ(wtg.Parts.at("windcurve").size(), sizeof(TLfWindPoint));
  EXPECT_FLOAT_EQ(wind.X, 0.0f);
  EXPECT_FLOAT_EQ(wind.Y, 7.5f);
  // A doubly fed turbine has no machine's inertia; one with an induction machine its key's.
  EXPECT_EQ(std::make_pair(wtg.As<TTSWtgRec>().MachineIntVal3, wtg.As<TTSWtgRec>().MachineRealVal13), std::make_pair(0, 0.0f));
  const auto inductionWtg = Module->CallsOf("LoadWtgData").at(1).As<TTSWtgRec>();
  EXPECT_EQ(std::make_pair(inductionWtg.MachineIntVal3, inductionWtg.MachineRealVal13), std::make_pair(2, 0.5f));

  const auto sw = Module->CallsOf("LoadCbData").at(0).As<TTSSwitchRec>();
  EXPECT_EQ(std::make_tuple(sw.SeqNo, sw.ParentSeq, sw.ParentTC, sw.Busbar1), std::make_tuple(1, 3, 2, 4));
  EXPECT_EQ(Text(sw.Name, 12), "E6_1        ");

  const TTransientPlotRec plot = *plots.GetItem(0);
  EXPECT_EQ(std::make_pair(plot.Offset, plot.Multiplier), std::make_pair(0.5f, 2.0f));
}

TEST_F(TransientModuleTest, SetupWithoutALoadFlowFailsBeforeTheEngineHearsOfIt) {
  EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { SetUpEngine(); }), GetMessageText(5, 8028, 4));
  EXPECT_FALSE(GetMessageText(5, 8028, 4).isEmpty());
  EXPECT_TRUE(Module->Entries().empty());
}

TEST_F(TransientModuleTest, EngineFailuresRaiseWithTheCallsContext) {
  LoadFlowRow("b");
  const struct {
    const char *Entry;
    std::function<void()> Run;
    const char *Text;
  } cases[] = {
      {"SetupCalculation", [&] { SetUpEngine(); }, "Error in SetupCalculation. Error No.7"},
      {"InitialiseVariables", [&] { SetUpEngine(); }, "Error in InitialiseVariables. Error No.7"},
      {"InitialiseMachines", [&] { Module->LoadData(); }, "Error initialising machines.. Error No.7"},
      {"GetSummaryResults", [&] { Module->GetSummaryResults(); }, "Error getting summary results. Error No.7"},
      {"GetFileNames", [&] { Module->GetFileNames(); }, "Error getting filesname. Error No.7"},
  };
  for (const auto &c : cases) {
    Canned.Failures = {{c.Entry, 7}};
    Module->Use(Canned);
    EXPECT_EQ(ThrownMessage<ECalculationModule>(c.Run), QString::fromLatin1(c.Text));
    EXPECT_EQ(Module->LastError(), 7) << c.Entry;
  }
  // The plot values' code is the caller's to read.
  Canned.Failures = {{"GetPlotValues", 4569}};
  Module->Use(Canned);
  const TTSStepValuesRec *step = nullptr;
  bool finished = true;
  EXPECT_EQ(Module->GetPlotValues(step, finished), 4569);
  EXPECT_FALSE(finished);
  // A failure while loading leaves the data unloaded.
  EXPECT_FALSE(Module->Loaded());
}

TEST_F(TransientModuleTest, PlotsInitialisingAndEventsWaitForTheData) {
  TTransientPlotColl plots;
  const struct {
    std::function<void()> Run;
    const char *Text;
  } cases[] = {
      {[&] { Module->LoadPlotsAndSetOffsetAndMultiplier(plots, 0, 1); },
       "TTransientModule.LoadPlotsAndSetOffsetAndMultiplier: load data first"},
      {[&] { Module->Initialise(); }, "TTransientModule.Initialise: load data first"},
      {[&] { Module->LoadChanges(TTransientChangeColl()); }, "TTransientModule.LoadChanges: load data first"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ThrownMessage<ECalculationModule>(c.Run), QString::fromLatin1(c.Text));
  EXPECT_TRUE(Module->Entries().empty());
}

TEST_F(TransientModuleTest, MissingSelectionsStopLoadingAtTheElement) {
  const int32_t branchModel = Model(10, ShuntModelType, ModelBlob(1, Block(100, "I", BranchCurrent)), ShuntModelSubclass);
  const int32_t syncAvr = Model(11, AvrType, ModelBlob(1, Block(100, "S", SyncSwitchClosed)));
  const int32_t generator = Key(30, "GEN", 8);
  const struct {
    int TypeCode;
    TValues Row;
    const char *Text;
  } cases[] = {
      {9, {{"INTVAL3", 22}, {"INTVAL5", 0}, {"INTVAL6", 2}, {"KEY1LIB", Lib}, {"KEY1CODE", branchModel}},
       "Please select the sensed branch for controlled shunt with ID E9_%1"},
      {9, {{"INTVAL3", 22}, {"INTVAL5", 4}, {"INTVAL6", 0}, {"KEY1LIB", Lib}, {"KEY1CODE", branchModel}},
       "Please select the sensed branch for controlled shunt with ID E9_%1"},
      {8,
       {{"INTVAL6", 2}, {"INTVAL14", 3}, {"INTVAL15", 0}, {"KEY1LIB", Lib}, {"KEY1CODE", generator}, {"KEY2LIB", Lib},
        {"KEY2CODE", syncAvr}},
       "The AVR or Governor associated with the synchronous machine with ID E8_%1 includes a synchronising "
       "capability. Please select the synchronising bus section"},
  };
  int seqNo = 0;
  for (const auto &c : cases) {
    if (seqNo > 0)
      Retire(cases[seqNo - 1].TypeCode, seqNo);
    Element(c.TypeCode, ++seqNo, c.Row);
    Module->Use(Canned);
    EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { Module->LoadData(); }),
              QString::fromLatin1(c.Text).arg(seqNo));
    EXPECT_FALSE(Module->Loaded());
    EXPECT_TRUE(Module->Entries().empty());
  }
}

TEST_F(TransientModuleTest, TorqueEventsByATimeVariantFunctionCarryTheirCurve) {
  LoadFlowRow("b");
  const int32_t function = Key(40, "TVF", 22, {{"EXTRADATA1", MachineCurveBlob(4)}, {"VERSION", 13.0}});
  const auto event = [&](int typeCode, int kind, int variation, float time) {
    TTransientChangeRec e;
    e.SetTypeCode(typeCode);
    e.SetKind(kind);
    e.SetTime(time);
    e.WriteI4(16, variation);
    e.WriteI4(44, function);
    e.WriteI4(48, Lib);
    return e;
  };
  TTransientChangeColl events;
  events.Add(event(7, 3, 4, 0.1f));
  events.Add(event(7, 3, 3, 0.2f));
  events.Add(event(8, 3, 4, 0.3f));
  SetUpEngine();
  Module->LoadData();
  Module->LoadChanges(events);
  const TTsRecordedCall call = Module->CallsOf("LoadEvents").at(0);
  EXPECT_EQ(call.As<TTSEventListRec>().Count, 3);
  ASSERT_TRUE(call.Has("event1.curve"));
  EXPECT_EQ(call.PartAs<TLfCurveBlock>("event1.curve").Count, 4);
  EXPECT_FALSE(call.Has("event2.curve"));
  EXPECT_FALSE(call.Has("event3.curve"));
  // The engine reads the stored bytes as they stand.
  const std::vector<uint8_t> &stored = call.Parts.at("event2");
  ASSERT_EQ(stored.size(), size_t(TsEventBytes));
  EXPECT_EQ(std::memcmp(stored.data(), events.GetItem(1)->Data(), TsEventBytes), 0);
}

TEST_F(TransientModuleTest, ControllerBlocksAreTheHeadRecordsWhereverBodyRecordsPutThem) {
  // Blocks of head and end record each take 512 bytes after the 256-byte header; a table
  // block's body records push the blocks after it further on.
  const QByteArray plain = ModelBlob(3, Join({Block(23, "A"), Block(7, "B"), Block(25, "C")}));
  const QByteArray table =
      ModelBlob(3, Join({Block(23, "A"), {Head(16), Body(), Body(), End("T")}, Block(25, "C")}));
  const struct {
    QByteArray Blob;
    std::vector<int> Offsets;
  } cases[] = {
      {plain, {0, 256, 768, 1280}},
      {table, {0, 256, 768, 1792}},
  };
  int id = 50;
  for (const auto &c : cases) {
    const int32_t code = Model(++id, AvrType, c.Blob);
    Element(8, id, {{"KEY2LIB", Lib}, {"KEY2CODE", code}});
    TTable &row = Study->ElementDataTable();
    ASSERT_TRUE(row.FindKey({8, id}));
    const std::optional<TStudyModelBlocks> blocks = ReadModelBlocks(*Study, row, 2);
    ASSERT_TRUE(blocks.has_value());
    EXPECT_FALSE(blocks->Legacy);
    EXPECT_EQ(blocks->KeyName, QStringLiteral("M%1").arg(id));
    ASSERT_EQ(blocks->Count, int(c.Offsets.size()));
    ASSERT_EQ(blocks->Records.size(), c.Offsets.size() * TStudyModelBlocks::RecordSize);
    for (size_t k = 0; k < c.Offsets.size(); ++k)
      EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(blocks->Records.data()) + k * 256, 256),
                c.Blob.mid(c.Offsets[k], 256))
          << k;
  }
}

TEST_F(TransientModuleTest, StoredModelsThatCannotBeReadAreRefused) {
  const QByteArray twoRecords(256, '\x11');
  const struct {
    QByteArray Blob;
    double Version;
    int Records;  // a legacy row's INTVAL1
    const char *Text;  // empty: the model's own refusal
  } cases[] = {
      {QByteArray(100, '\0'), 9, 0, "TTransientModule.LoadSimulationBlocks: unable to load simulation"},
      {twoRecords, 8, 3, "TTransientModule.LoadSimulationBlocks: unable to load legacy simulation"},
      // The header announces a block more than the blob holds.
      {ModelBlob(2, Block(23, "A")), 9, 0, ""},
  };
  int id = 60;
  for (const auto &c : cases) {
    const int32_t code = Model(++id, AvrType, c.Blob, 0, c.Version, {{"INTVAL1", c.Records}});
    Element(8, id, {{"KEY2LIB", Lib}, {"KEY2CODE", code}});
    TTable &row = Study->ElementDataTable();
    ASSERT_TRUE(row.FindKey({8, id}));
    const QString text = ExceptionText([&] { ReadModelBlocks(*Study, row, 2); });
    if (*c.Text)
      EXPECT_EQ(text, QString::fromLatin1(c.Text));
    else
      EXPECT_FALSE(text.isEmpty());
  }
  // A legacy model's records as stored, as many as its row says.
  const int32_t legacy = Model(70, AvrType, twoRecords, 0, 8, {{"INTVAL1", 2}});
  Element(8, 70, {{"KEY2LIB", Lib}, {"KEY2CODE", legacy}});
  TTable &row = Study->ElementDataTable();
  ASSERT_TRUE(row.FindKey({8, 70}));
  const auto blocks = ReadModelBlocks(*Study, row, 2);
  ASSERT_TRUE(blocks.has_value());
  EXPECT_TRUE(blocks->Legacy);
  EXPECT_EQ(blocks->Count, 2);
  EXPECT_EQ(blocks->Records.size(), 256u);
}

TEST_F(TransientModuleTest, AnEngineThatGivesNoLegendForThePlotsIsRefused) {
  LoadFlowRow("b");
  SetUpEngine();
  Module->LoadData();
  TTransientPlotColl plots;
  plots.AddPlot(1, 1, 1, "B1", "Voltage", 0, 2);
  EXPECT_EQ(ThrownMessage<ECalculationModule>([&] { Module->LoadPlotsAndSetOffsetAndMultiplier(plots, 0, 1); }),
            QStringLiteral("Error getting the legend information"));
  // Without plots there is nothing to map.
  TTransientPlotColl none;
  Module->LoadPlotsAndSetOffsetAndMultiplier(none, 0, 1);
}

TEST_F(TransientModuleTest, SettingsAreReadFromTheSetupRow) {
  const QString name = WorkingTableName(TNetworkTableKind::SS, Net, 0);
  Working().CreateTable(name, WorkingTableSchema(TNetworkTableKind::SS), true);
  TTable row(Working(), name);
  row.Open();
  row.Append();
  const std::pair<const char *, QVariant> values[] = {
      {"NETID", Net},         {"STATEID", 0},         {"STUDYTYPE", 6},       {"STUDYSEQ", 1},
      {"RECTYPE", 0},         {"STUDY_TITLE", "Trip"}, {"REALVAL1", 0.01},    {"REALVAL2", 5.0},
      {"REALVAL3", 0.05},     {"REALVAL4", 3.0},      {"REALVAL5", 0.7},      {"REALVAL6", 0.001},
      {"REALVAL7", 20.0},     {"INTVAL1", 0},         {"INTVAL2", 1},         {"INTVAL3", 3},
      {"INTVAL4", 1},         {"INTVAL5", 0},         {"INTVAL8", 12},        {"INTVAL9", 50},
      {"INTVAL10", 4}};
  for (const auto &[column, value] : values)
    row.FieldByName(column).SetValue(value);
  row.Post();
  const TTransientSettings s = ReadTransientSettings(row);
  EXPECT_EQ(s.StudyTitle, "Trip");
  EXPECT_EQ(std::make_tuple(s.InitialStep, s.EndTime, s.MaxStep, s.IndMachineVoltageThreshold, s.ConvergenceTolerance),
            std::make_tuple(0.01f, 5.0f, 0.05f, 0.7f, 0.001f));
  EXPECT_EQ(std::make_tuple(s.ReactanceOption, s.MaxIterations, s.ReferenceMachine, s.OutputOption, s.PrintSteps,
                            s.OutputTimeCount),
            std::make_tuple(3, 20, 12, 3, 50, 4));
  EXPECT_EQ(std::make_tuple(s.WriteInputData, s.WriteBusbarVoltages, s.WriteBranchFlows), std::make_tuple(1, 1, 0));
}

TEST_F(TransientModuleTest, ResultsGoIntoTheirRowsWithTransformerWindingsAsRowsOfTheirOwn) {
  const QString erName = WorkingTableName(TNetworkTableKind::ER, Net, 0);
  Working().CreateTable(erName, WorkingTableSchema(TNetworkTableKind::ER), true);
  Writer->Key = {Net, 0, 6, 1, 0, 1};
  TTSWindingResultRec winding1{}, winding2{};
  winding1.RealVal1 = 1.5f;
  winding1.Connection = 1;
  winding2.RealVal8 = 2.5f;
  winding2.IntVal2 = 7;
  TTSTxResultRec tx{};
  tx.SeqNo = 4;
  tx.Windings[0] = &winding1;
  tx.Windings[1] = &winding2;
  TTSBranchResultRec line{};
  line.SeqNo = 2;
  line.RealVal20 = 20.0f;
  line.Connection = 1;
  line.Connection2 = 1;
  line.IntVal3 = 3;
  TTSWtgResultRec wtg{};
  wtg.SeqNo = 6;
  wtg.RealVal8 = 8.0f;
  wtg.IntVal1 = 1;
  wtg.Connection = 1;
  Canned.Results["GetTxResult"] = {&tx};
  Canned.Results["GetLineResult"] = {&line};
  Canned.Results["GetWtgResult"] = {&wtg};
  Module->Use(Canned);
  TTable er(Working(), erName);
  er.Open();
  ASSERT_TRUE(StoreTransientElementResults(*Study, *Module, er));

  const auto value = [&](int tc, int seq, const char *column) {
    for (er.First(); !er.Eof(); er.Next())
      if (er.FieldByName("TYPECODE").AsInteger() == tc && er.FieldByName("SEQNO").AsInteger() == seq)
        return er.FieldByName(column).AsFloat();
    ADD_FAILURE() << "no row " << tc << ", " << seq;
    return -1.0;
  };
  EXPECT_EQ(er.RecordCount(), 4);
  EXPECT_EQ(value(41, 4, "REALVAL1"), 1.5);
  EXPECT_EQ(value(41, 4, "CONNECTION"), 1);
  EXPECT_EQ(value(42, 4, "REALVAL8"), 2.5);
  EXPECT_EQ(value(42, 4, "INTVAL2"), 7);
  EXPECT_EQ(value(2, 2, "REALVAL20"), 20.0);
  EXPECT_EQ(value(2, 2, "INTVAL3"), 3);
  // The second connection sets bit value 2 beside the first.
  EXPECT_EQ(value(2, 2, "CONNECTION"), 3);
  EXPECT_EQ(value(15, 6, "REALVAL8"), 8.0);
  EXPECT_EQ(value(15, 6, "INTVAL1"), 1);
  EXPECT_EQ(value(15, 6, "CONNECTION"), 1);
  const std::vector<std::string> getters{"GetBusbarResult",     "GetLineResult",        "GetLineResult",
                                         "GetCableResult",      "GetSeriesElementResult", "GetTxResult",
                                         "GetTxResult",         "GetIndMachineResult",  "GetSyncMachineResult",
                                         "GetShuntResult",      "GetWtgResult",         "GetWtgResult",
                                         "GetBusSectionResult"};
  EXPECT_EQ(Module->Entries(), getters);
}

TEST_F(TransientModuleTest, SummaryValuesGoIntoTheirColumns) {
  LoadFlowRow("b");
  TTSSummaryResultRec summary{};
  summary.RealVal20 = 4.75f;
  summary.IntVal2 = 2;
  summary.IntVal1 = 1;
  summary.IntVal4 = 4;
  summary.RealVal19 = 19.0f;
  summary.RealVal1 = 1.0f;
  summary.RealVal15 = 15.0f;
  TTable sr(Working(), WorkingTableName(TNetworkTableKind::SR, Net, 0));
  sr.Open();
  sr.First();
  sr.Edit();
  StoreTransientSummary(sr, summary);
  sr.Post();
  const std::pair<const char *, double> expected[] = {{"REALVAL20", 4.75}, {"INTVAL2", 2},     {"INTVAL1", 1},
                                                      {"INTVAL4", 4},      {"REALVAL19", 19},  {"REALVAL1", 1},
                                                      {"REALVAL15", 15},   {"REALVAL14", 0}};
  for (const auto &[column, v] : expected)
    EXPECT_EQ(sr.FieldByName(column).AsFloat(), v) << column;
}
