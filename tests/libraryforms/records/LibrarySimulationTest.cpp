#include "libraryforms/records/LibrarySimulation.h"

#include "blox/BloxStart.h"
#include "blox/DiagramWindow.h"
#include "blox/MainForm.h"
#include "blox/Client.h"
#include "blox/core/RecObj.h"
#include "blox/core/laColls.h"
#include "blox/model/Diagram.h"
#include "tests/support/BloxOptionsScope.h"
#include "tests/support/BloxLoopEdits.h"
#include "tests/support/BloxTestKinds.h"
#include "tests/support/SourcePaths.h"
#include "components/Collections.h"
#include "foundation/BlobRoutines.h"
#include "libraryforms/records/LibraryRecordForms.h"
#include "network/Simulation.h"
#include "shell/BloxApp.h"
#include "tests/shell/standins/StandInProgram.h"
#include "transient/models/SimBlocks.h"
#include "tests/support/RecordFormFixture.h"

#include <QTcpServer>
#include <QtEndian>

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <set>

namespace {

constexpr int LinkWaitMs = 20000;
qint32 I4(const QByteArray &bytes, int offset) { return qFromLittleEndian<qint32>(bytes.constData() + offset); }
qint32 I4(const TRecObj &record, int offset) { return record.ReadI4(offset); }

// n records of the size, record r filled with r + fill and its link (bytes 124-127 of a model
// record) set to r + 2.
QByteArray DosRecords(int n, int size, char fill, bool links) {
  QByteArray bytes;
  for (int r = 0; r < n; ++r) {
    QByteArray record(size, char(fill + r));
    if (links)
      qToLittleEndian<qint32>(r + 2, record.data() + 124);
    bytes += record;
  }
  return bytes;
}

quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

} // namespace

TEST(DosModelRecordsTest, ModelRecordsThenTheSignalHeaderThenTheSignalsAreLinkedInOrder) {
  const std::unique_ptr<TqvBaseColl> records = DosModelRecords(DosRecords(2, 128, 10, true), 2, DosRecords(2, 96, 50, false), 2);
  ASSERT_EQ(records->Count(), 5);
  const auto record = [&](int i) -> const TRecObj & { return *static_cast<const TRecObj *>(records->GetItem(i)); };
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(record(r).Data()), 124), QByteArray(124, char(10 + r)));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(record(r).Data()) + 128, 124), QByteArray(124, '\0'));
  }
  EXPECT_EQ(I4(record(0), 252), 2) << "the first record's own link, copied";
  EXPECT_EQ(I4(record(1), 252), 3) << "from the last model record on: the next record's position";
  const TRecObj &header = record(2);
  EXPECT_EQ(I4(header, 0), -1);
  EXPECT_EQ(I4(header, 8), 2);
  EXPECT_EQ(header.Data()[12], 96);
  EXPECT_EQ(header.Data()[16], 1);
  EXPECT_EQ(std::memcmp(header.Data() + 248, "GDF\0", 4), 0);
  EXPECT_EQ(I4(header, 252), 4);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(record(3 + s).Data()), 96), QByteArray(96, char(50 + s)));
    EXPECT_EQ(std::memcmp(record(3 + s).Data() + 248, "GDF\0", 4), 0);
  }
  EXPECT_EQ(I4(record(3), 252), 5);
  EXPECT_EQ(I4(record(4), 252), 0) << "the last record is followed by none";
}

TEST(DosModelRecordsTest, CountsTheBlobsCannotHoldAreRefused) {
  const struct {
    const char *What;
    int Models, Signals;
    int ModelBytes, SignalBytes;
    int Records; // -1: refused
  } cases[] = {
      {"no model records: an empty model", 0, 3, 0, 0, 0},
      {"a negative model count: an empty model", -1, 0, 0, 0, 0},
      {"no signals: the header alone after the model", 1, 0, 128, 0, 2},
      {"a model count beyond the blob", 3, 0, 2 * 128, 0, -1},
      {"a signal count beyond the blob", 1, 2, 128, 96 + 95, -1},
      {"a negative signal count", 1, -1, 128, 0, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const QByteArray models(c.ModelBytes, 'm'), signalRecords(c.SignalBytes, 's');
    if (c.Records < 0)
      EXPECT_THROW(DosModelRecords(models, c.Models, signalRecords, c.Signals), EBlobRoutines);
    else
      EXPECT_EQ(DosModelRecords(models, c.Models, signalRecords, c.Signals)->Count(), c.Records);
  }
}

class LibrarySimulationTest : public RecordFormTest {
protected:
  void SetUp() override {
    RecordFormTest::SetUp();
    FLog = Root() + "/standin.log";
    qputenv(StandInLogVariable, FLog.toLocal8Bit());
    qputenv(StandInPortVariable, QByteArray::number(FPort));
    qunsetenv(StandInModeVariable);
  }
  void TearDown() override {
    for (const qint64 pid : FStarted)
      kill(pid_t(pid), SIGKILL);
    qunsetenv(StandInLogVariable);
    qunsetenv(StandInPortVariable);
    qunsetenv(StandInModeVariable);
    RecordFormTest::TearDown();
  }
  template <class TForm = TLibrarySimulationForm>
  std::unique_ptr<TForm> Open(int typeCode, int subClass, int mode, int keyId = 0) {
    auto form = Load<TForm>(typeCode, subClass, mode, keyId);
    form->UseBloxApp(std::make_unique<TBloxApp>(FPort, StandInFolder()));
    return form;
  }
  // Presses the Blox button; true once Blox has the model.
  bool StartBlox(TLibrarySimulationForm &form) {
    Click(form, "But_Blox");
    if (!form.BloxApp().EditorProcess().Empty())
      FStarted.push_back(form.BloxApp().EditorProcess().Pid);
    return QTest::qWaitFor([&] { return StandInLogLines(FLog).filter("received").size() > 0; }, LinkWaitMs);
  }
  // An AVR key of the VERSION whose model is the blob, with the counts and signals.
  void AddAvr(double version, const QByteArray &model, int models = 0, int signalCount = 0,
              const QByteArray &signalRecords = QByteArray()) {
    AddKey(LibFolder(), "Lib", 2, "AVR", 12, 0, 1, "Exciter");
    AddData(LibFolder(), "Lib", 2, 1, 0, 12, 0,
            {{"VERSION", version}, {"INTVAL1", models}, {"INTVAL2", 2}, {"INTVAL3", signalCount},
             {"EXTRADATA1", model}, {"EXTRADATA2", signalRecords}});
  }
  // A model of three 256-byte records as the store holds it: the header counts them.
  static QByteArray StoredModel() {
    QByteArray blob(3 * 256, '\0');
    for (int i = 0; i < blob.size(); ++i)
      blob[i] = char(1 + i % 97);
    qToLittleEndian<qint32>(3, blob.data() + 92);
    return blob;
  }

  quint16 FPort = FreePort();
  QString FLog;
  std::vector<qint64> FStarted;
};

TEST_F(LibrarySimulationTest, AConvertedDosKeyIsStoredInTheCurrentLayoutWithoutItsDosCounts) {
  AddAvr(8, DosRecords(2, 128, 10, true), 2, 1, DosRecords(1, 96, 50, false));
  {
    auto form = Open(12, 0, TLibraryForm::emEdit, 2);
    ASSERT_TRUE(Loaded);
    ASSERT_EQ(form->Simulation().Count(), 4) << "two model records, the signal header and the signal";
    ASSERT_TRUE(Accept(*form, {}));
  }
  EXPECT_EQ(DataValue(2, 2, "VERSION").toDouble(), 13.0);
  for (const char *column : {"INTVAL1", "INTVAL2", "INTVAL3"})
    EXPECT_EQ(DataValue(2, 2, column).toInt(), 0) << column;
  EXPECT_TRUE(DataValue(2, 2, "EXTRADATA2").toByteArray().isEmpty());
  const QByteArray stored = DataValue(2, 2, "EXTRADATA1").toByteArray();
  ASSERT_EQ(stored.size(), 4 * 256);
  EXPECT_EQ(I4(stored, 92), 4) << "the header counts the records";
  EXPECT_EQ(stored.mid(256, 124), QByteArray(124, char(11)));
  EXPECT_EQ(stored.mid(3 * 256, 96), QByteArray(96, char(50)));

  auto reopened = Open(12, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  EXPECT_EQ(reopened->Simulation().Count(), 4);
  EXPECT_FALSE(reopened->RecordHasChanged()) << "read back as it was stored";
}

TEST_F(LibrarySimulationTest, DosCountsBeyondTheBlobsAreRefusedAndNothingIsWritten) {
  const struct {
    const char *What;
    int Models, Signals;
  } cases[] = {{"INTVAL1 beyond EXTRADATA1", 3, 0}, {"INTVAL3 beyond EXTRADATA2", 2, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    QDir(LibFolder()).removeRecursively();
    CreateLib("Lib", LibFolder());
    AddAvr(8, DosRecords(2, 128, 10, true), c.Models, c.Signals, DosRecords(1, 96, 50, false));
    Boxes.Clear();
    auto form = std::make_unique<TLibrarySimulationForm>();
    Libraries.push_back(OpenLibrary(2));
    form->SetLibrary(Libraries.back().get());
    form->TypeCode = 12;
    form->EditMode = TLibraryForm::emEdit;
    form->LibCode = TqvLibCode::Make(2, 2);
    EXPECT_FALSE(form->LoadWindow());
    EXPECT_TRUE(OnlyMessage().contains("Damaged blob"));
    EXPECT_EQ(StoredRows("LD"), 1);
  }
}

TEST_F(LibrarySimulationTest, ANewModelGoesToBloxWithItsHeaderAndComesBackToBeStored) {
  InstallLibraryRecordForms();
  EXPECT_NE(dynamic_cast<TLibraryGovernorForm *>(CreateLibraryForm(13, 0).get()), nullptr);
  for (const auto &[typeCode, subClass] : {std::pair{12, 0}, {9, 22}, {20, 1}, {21, 0}})
    EXPECT_NE(dynamic_cast<TLibrarySimulationForm *>(CreateLibraryForm(typeCode, subClass).get()), nullptr);

  const QString description = "Static exciter, 32 characters ok"; // exactly 32
  ASSERT_EQ(description.size(), 32);
  int keyId = 0;
  {
    auto form = Open<TLibraryGovernorForm>(13, 0, TLibraryForm::emAdd);
    ASSERT_TRUE(Loaded);
    keyId = NextKeyId;
    EXPECT_FALSE(Accept(*form, {{"DBEdit_KeyName", "IEEEG1"}, {"DBEdit_KeyDesc", description}}));
    EXPECT_EQ(OnlyMessage(), "The simulation must contain at least one block.");
    EXPECT_EQ(form->But_Blox->text(), "Start Blox");
    ASSERT_TRUE(StartBlox(*form)) << StandInLogLines(FLog).join('\n').toStdString();
    EXPECT_EQ(form->But_Blox->text(), "Show Blox");
    EXPECT_TRUE(StandInLogLines(FLog).contains("received 1 IEEEG1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->BloxApp().Active(); }, LinkWaitMs)) << "Blox has ended";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->But_Blox->text() == "Start Blox"; }, LinkWaitMs));
    ASSERT_EQ(form->Simulation().Count(), 1);
    EXPECT_EQ(form->Simulation().GetItem(0).Data()[200], 'E') << "Blox's edit came back";
    ASSERT_TRUE(Accept(*form, {{"DBEd_Rating", "45"}})) << OnlyMessage().toStdString();
  }
  const QByteArray stored = DataValue(keyId, 1, "EXTRADATA1").toByteArray();
  ASSERT_EQ(stored.size(), 256);
  EXPECT_EQ(stored.left(32), QByteArray("Static exciter, 32 character...\0", 32));
  EXPECT_EQ(I4(stored, 48), 4);
  EXPECT_EQ(I4(stored, 52), 1);
  EXPECT_EQ(stored.mid(56, 24), "This is a simulation----");
  EXPECT_EQ(I4(stored, 92), 1);
  EXPECT_EQ(stored.mid(96, 12), QByteArray("IEEEG1\0\0\0\0\0\0", 12));
  EXPECT_EQ(uint8_t(stored[108]), uint8_t(ModelKindFromLibraryType(13, 0))) << "a governor's model kind";
  EXPECT_EQ(DataValue(keyId, 1, "REALVAL1").toDouble(), 45.0);

  auto reopened = Open<TLibraryGovernorForm>(13, 0, TLibraryForm::emEdit, keyId);
  ASSERT_TRUE(Loaded);
  ASSERT_EQ(reopened->Simulation().Count(), 1);
  EXPECT_EQ(reopened->Simulation().GetItem(0).Data()[200], 'E');
}

TEST_F(LibrarySimulationTest, AShorterDescriptionIsCopiedWhole) {
  AddAvr(13, StoredModel());
  auto form = Open(12, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  Type(*form, "DBEdit_KeyDesc", QString(31, 'd'));
  ASSERT_TRUE(StartBlox(*form));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->BloxApp().Active(); }, LinkWaitMs));
  ASSERT_TRUE(Accept(*form, {}));
  const QByteArray stored = DataValue(2, 2, "EXTRADATA1").toByteArray();
  ASSERT_EQ(stored.size(), 3 * 256);
  EXPECT_EQ(stored.left(32), QByteArray(31, 'd') + '\0');
  EXPECT_EQ(stored.mid(48, 8), StoredModel().mid(48, 8)) << "a model with records keeps its marks";
  EXPECT_EQ(stored.mid(96, 4), QByteArray("AVR\0", 4));
}

TEST_F(LibrarySimulationTest, NothingIsSavedOrClosedWhileBloxWorksOnTheModel) {
  qputenv(StandInModeVariable, "keep");
  AddAvr(13, StoredModel());
  auto form = Open(12, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  ASSERT_TRUE(StartBlox(*form));
  Boxes.Clear();
  Click(*form, "OKBtn");
  EXPECT_FALSE(form->Saved());
  EXPECT_EQ(OnlyMessage(), "You are currently accessing a Blox simulation. Please close Blox before saving the simulation.");
  form->reject();
  EXPECT_EQ(OnlyMessage(), "You are currently accessing a Blox simulation. Please close Blox before closing this form.");
  EXPECT_EQ(KeyValue(2, "CURRENT_VERSION").toInt(), 1);
  EXPECT_EQ(StoredRows("LD"), 1);
}

TEST_F(LibrarySimulationTest, BloxStartsOnlyForAKeyNameOfItsOwn) {
  AddAvr(13, StoredModel());
  const struct {
    const char *Name;
    QString Message;
  } cases[] = {
      {"  ", "Please provide a library key name."},
      {"avr", "A library key with this name (avr) already exists. Please define a unique name."},
  };
  auto form = Open(12, 0, TLibraryForm::emAdd);
  ASSERT_TRUE(Loaded);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Type(*form, "DBEdit_KeyName", c.Name);
    Click(*form, "But_Blox");
    EXPECT_EQ(OnlyMessage(), c.Message);
    EXPECT_FALSE(form->BloxApp().Active());
    EXPECT_EQ(form->focusWidget(), form->DBEdit_KeyName);
  }
  EXPECT_TRUE(StandInLogLines(FLog).isEmpty()) << "no Blox was started";
}

namespace {

int32_t ModelModeOf(const TSimulation &simulation) { return simulation.GetItem(0).ReadI4(RecObjModelModeOffset); }

// The loop model of tests/data/blox as a key's model blob, with the tests' own block kinds.
QByteArray LoopModelBlob() {
  TDiagram diagram;
  EXPECT_TRUE(diagram.ReadTextFile(QString(sourcepaths::BloxData()) + "/loop.txt"));
  EXPECT_TRUE(diagram.WriteDataToBloxCollection());
  QByteArray blob;
  for (int i = 0; i < BloxRecCollection()->Count(); ++i)
    blob += QByteArray(reinterpret_cast<const char *>(BloxRecCollection()->Item(i).Data()), RecObjSize);
  // As the store holds it, the header counts the records.
  qToLittleEndian<qint32>(BloxRecCollection()->Count(), blob.data() + 92);
  return blob;
}

} // namespace

// The real Blox edits a key's model for the form: it runs in this process, so the test drags
// its block as the user does; the program Kavro starts only hands the test the link's token.
TEST_F(LibrarySimulationTest, BloxEditsTheModelAndSendsBackOnlyWhatWasMoved) {
  TScopedBlockKinds kinds{{bInputSignal, 0}, {bOutput, 1}, {bGain, 1}};
  TBloxOptionsScope options;
  CreateOrClearBloxRecCollection();
  const QByteArray blob = LoopModelBlob();
  ASSERT_EQ(blob.size() % RecObjSize, 0);
  AddAvr(13, blob);
  const QString folder = Root() + "/blox-program", tokenFile = Root() + "/token";
  QDir().mkpath(folder);
  {
    QFile script(folder + "/blox");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\necho \"$%1\" > '%2'\nexec sleep 120\n").arg(ModelExchangeTokenVariable, tokenFile).toUtf8());
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
  }
  auto form = Load<TLibrarySimulationForm>(12, 0, TLibraryForm::emEdit, 2);
  ASSERT_TRUE(Loaded);
  form->UseBloxApp(std::make_unique<TBloxApp>(FPort, folder));
  Click(*form, "But_Blox");
  // The model as it goes to Blox, its Mode set by the link.
  TSimulation original;
  original.Assign(form->Simulation());
  ASSERT_FALSE(form->BloxApp().EditorProcess().Empty());
  FStarted.push_back(form->BloxApp().EditorProcess().Pid);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(tokenFile).size() > 1; }, LinkWaitMs));
  QFile token(tokenFile);
  ASSERT_TRUE(token.open(QIODevice::ReadOnly));
  qputenv(ModelExchangeTokenVariable, token.readAll().trimmed());

  TBloxStart start;
  ASSERT_TRUE(BloxStartUp(start, false));
  const auto kavro = TfrmMainForm::KavroRunning();
  TfrmMainForm::KavroRunning() = [] { return true; };
  auto blox = std::make_unique<TfrmMainForm>(QStringList{"UseSocket", QString::number(BloxEditCode)}, FPort);
  blox->resize(900, 600);
  blox->show();
  blox->Timer1Timer();
  qunsetenv(ModelExchangeTokenVariable);
  ASSERT_TRUE(QTest::qWaitFor([&] { return blox->ActiveWindow() && blox->ActiveWindow()->Diagram()->Blocks.Count() == 4; },
                              LinkWaitMs));
  TfrmDiagramWindow &window = *blox->ActiveWindow();
  EXPECT_TRUE(window.Saved());
  EXPECT_EQ(window.windowTitle(), "AVR : AVR : Exciter") << "the key's own name and description";

  // The gain, 10 to the right, by a drag with snapping off.
  blox->ToggleSnap();
  QWidget *view = window.viewport();
  QTest::mouseMove(view, QPoint(170, 110));
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(170, 110));
  QTest::mouseMove(view, QPoint(180, 110));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(180, 110));
  ASSERT_EQ(window.Diagram()->Blocks.Find(2)->X, 160);
  EXPECT_FALSE(window.Saved());
  blox->FileSave();
  EXPECT_TRUE(window.Saved());
  // What may differ, found in the model as it went: the first record's Mode (the link's, which
  // Blox leaves to the host), the gain's end record (the second block's) and the two
  // connections that meet the gain.
  std::set<int> allowed;
  int ends = 0, connections = 0, gainEnd = -1;
  for (int i = 0; i < original.Count(); ++i) {
    const int32_t type = original.GetItem(i).ReadI4(RecObjTypeOffset);
    if (type == RecObjEndType && ++ends == 2)
      allowed.insert(gainEnd = i);
    if (type == RecObjConnectionType && ++connections <= 2)
      allowed.insert(i);
  }
  ASSERT_EQ(allowed.size(), 3u);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return form->Simulation().Count() > gainEnd &&
           std::memcmp(form->Simulation().GetItem(gainEnd).Data(), original.GetItem(gainEnd).Data(), RecObjSize) != 0;
  }, LinkWaitMs)) << "the saved model is back with the form";
  ASSERT_EQ(form->Simulation().Count(), original.Count());
  for (int i = 0; i < original.Count(); ++i)
    for (int b = 0; b < RecObjSize; ++b) {
      const bool mode = i == 0 && b >= RecObjModelModeOffset && b < RecObjModelModeOffset + 4;
      if (form->Simulation().GetItem(i).Data()[b] != original.GetItem(i).Data()[b] && !mode)
        EXPECT_TRUE(allowed.count(i)) << "record " << i << " byte " << b;
    }
  EXPECT_EQ(ModelModeOf(form->Simulation()), 0);
  EXPECT_EQ(ModelModeOf(original), 1);
  // Read back, the model is the one that went, with the gain and its connections' ends moved
  // by hand.
  const auto linesOf = [](const TSimulation &simulation) {
    TBloxRecCollection records;
    for (int i = 0; i < simulation.Count(); ++i)
      records.Add(simulation.GetItem(i));
    // Read for editing, as the link hands it to Blox.
    records.Item(0).WriteI4(RecObjModelModeOffset, ModelModeEdit);
    TDiagram diagram;
    diagram.ReadFromCollection(records);
    return diagram.TextLines();
  };
  QStringList expected = linesOf(original);
  ASSERT_EQ(expected.size(), 8);
  ASSERT_EQ(MoveLoopGainBy10(expected), 3);
  EXPECT_EQ(linesOf(form->Simulation()), expected);

  // Closing the saved model ends Blox and the link.
  EXPECT_TRUE(blox->close());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !blox->isVisible(); }));
  TfrmMainForm::KavroRunning() = kavro;
  EXPECT_TRUE(Boxes.Requests().empty()) << OnlyMessage().toStdString();
}
