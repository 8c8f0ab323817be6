#include "shell/BloxApp.h"

#include "blox/core/ModelExchangeServer.h"
#include "blox/core/RecObj.h"
#include "components/Collections.h"
#include "network/Simulation.h"
#include "platform/base/Folders.h"
#include "shell/ServerForm.h"
#include "tests/shell/standins/StandInProgram.h"
#include "tests/support/RawExchangePeer.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int LinkWaitMs = 20000;
constexpr int EditedByte = 200;

quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// A model of three records, the first naming its library key; every byte is known.
void MakeModel(TSimulation &simulation, const QString &key) {
  TqvBaseColl records(8, NoMaximumItems);
  for (int r = 0; r < 3; ++r) {
    auto record = std::make_unique<TRecObj>();
    for (int b = 0; b < RecObjSize; ++b)
      record->Data()[b] = uint8_t(r * 7 + b % 50 + 1);
    records.AddItem(std::move(record));
  }
  auto *header = static_cast<TRecObj *>(records.GetItem(0));
  std::memset(header->Data() + RecObjKeyNameOffset, 0, RecObjKeyNameSize + 1);
  std::memcpy(header->Data() + RecObjKeyNameOffset, key.toLatin1().constData(), size_t(key.size()));
  simulation.SetRecords(records);
}

int32_t ModelMode(const TSimulation &simulation) {
  int32_t mode = 0;
  std::memcpy(&mode, simulation.GetItem(0).Data() + RecObjModelModeOffset, sizeof mode);
  return mode;
}

bool Edited(const TSimulation &simulation) {
  for (int i = 0; i < simulation.Count(); ++i)
    if (simulation.GetItem(i).Data()[EditedByte] != 'E')
      return false;
  return simulation.Count() == 3;
}

// The stand-in Blox of the program folder, steered and heard through its environment and log.
class BloxAppTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FLog = Root() + "/standin.log";
    qputenv(StandInLogVariable, FLog.toLocal8Bit());
    qputenv(StandInPortVariable, QByteArray::number(FPort));
    qunsetenv(StandInModeVariable);
  }
  void TearDown() override {
    // A stand-in that refused to close is this test's to end.
    for (const QString &line : LogLines())
      if (line.startsWith("pid "))
        kill(line.mid(4).toInt(), SIGKILL);
    qunsetenv(StandInLogVariable);
    qunsetenv(StandInPortVariable);
    qunsetenv(StandInModeVariable);
    TempEnvTest::TearDown();
  }
  QStringList LogLines() const { return StandInLogLines(FLog); }
  bool WaitForLog(const QString &line) {
    return QTest::qWaitFor([&] { return LogLines().contains(line); }, LinkWaitMs);
  }

  quint16 FPort = FreePort();
  QString FLog;
  TRecordedMessageBoxes FBoxes;
};

TEST_F(BloxAppTest, TheEditorGetsTheModelOnceAndItsEditsLandInTheSimulation) {
  TSimulation simulation;
  MakeModel(simulation, "AVR_KEY_0001");
  TSimulation original;
  original.Assign(simulation);
  TBloxApp link(FPort, StandInFolder());
  link.Start(&simulation, false, 1);
  ASSERT_TRUE(link.Active());
  EXPECT_FALSE(link.ReusedEditor());
  EXPECT_FALSE(link.EditorProcess().Empty());
  EXPECT_EQ(ModelMode(simulation), 1);

  ASSERT_TRUE(QTest::qWaitFor([&] { return Edited(simulation); }, LinkWaitMs)) << LogLines().join('\n').toStdString();
  // Every other byte came back as it went, but the mode the link writes.
  const auto isMode = [](int i, int b) { return i == 0 && b >= RecObjModelModeOffset && b < RecObjModelModeOffset + 4; };
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < RecObjSize; ++b)
      if (b != EditedByte && !isMode(i, b))
        ASSERT_EQ(simulation.GetItem(i).Data()[b], original.GetItem(i).Data()[b]) << "record " << i << " byte " << b;

  // The next poll after the editor ended clears the mode and resets the link.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !link.Active(); }, LinkWaitMs));
  EXPECT_EQ(ModelMode(simulation), 0);
  EXPECT_TRUE(Edited(simulation));
  EXPECT_EQ(link.ServerForm(), nullptr);
  const QStringList log = LogLines();
  EXPECT_EQ(log.filter("received").size(), 1) << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains("started UseSocket 1"));
  EXPECT_TRUE(log.contains("received 3 AVR_KEY_0001"));
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(BloxAppTest, AModelComesBackIntoTheLinkThatServedItAfterAnotherLinkCameAndWent) {
  TSimulation simulation;
  MakeModel(simulation, "GOV_KEY");
  TBloxApp link(FPort, StandInFolder());
  link.Start(&simulation, true, 2);
  {
    // As the library manager does: a link made to ask whether the editor is busy.
    TBloxApp passing(FPort, StandInFolder());
    passing.GetEditorState();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return Edited(simulation); }, LinkWaitMs)) << LogLines().join('\n').toStdString();
  EXPECT_TRUE(LogLines().contains("started UseSocket 2"));
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(BloxAppTest, NoEditorInTheProgramFolderIsSaidAndLeavesTheLinkIdle) {
  TSimulation simulation;
  MakeModel(simulation, "AVR");
  TBloxApp link(FPort, Root());
  link.Start(&simulation, false, 1);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.ServerForm(), nullptr);
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"RunBlox: Unable to execute Blox."});
}

TEST_F(BloxAppTest, StartWithoutASimulationIsRefused) {
  TBloxApp link(FPort, StandInFolder());
  EXPECT_THROW(link.Start(nullptr, false, 1), EBloxApp);
  EXPECT_THROW(link.SaveSimulation(), EBloxApp);
}

TEST_F(BloxAppTest, StoppingAnEditorThatKeepsItsWorkAsksItToCloseAndLeavesItRunning) {
  qputenv(StandInModeVariable, "keep");
  TSimulation simulation;
  MakeModel(simulation, "AVR");
  TBloxApp link(FPort, StandInFolder());
  link.Start(&simulation, false, 1);
  const TProcessSlot editor = link.EditorProcess();
  {
    QFile file(FLog);
    file.open(QIODevice::Append);
    file.write("pid " + QByteArray::number(editor.Pid) + '\n');
  }
  ASSERT_TRUE(WaitForLog("received 3 AVR"));
  // Blox has the model: it is busy, and a caller that wants to go on is told so.
  EXPECT_EQ(link.GetEditorState(), StillActive);
  EXPECT_TRUE(TBloxApp::IsEditorBusy());
  EXPECT_TRUE(link.WarnIfEditorRunning("Please close Blox before closing this form."));
  EXPECT_EQ(FBoxes.Texts().back(), "You are currently accessing a Blox simulation. Please close Blox before closing this form.");
  EXPECT_TRUE(WaitForLog("activate"));

  link.StopEditor();
  EXPECT_FALSE(link.Active());
  ASSERT_TRUE(WaitForLog("close"));
  QTest::qWait(300);
  EXPECT_TRUE(ProgramStillRunning(editor));
  EXPECT_FALSE(LogLines().contains("ended"));

  // The next link uses the Blox that runs: no second one is started, and the running one
  // greets the new link's server with the token the link handed it.
  TBloxApp next(FPort, StandInFolder());
  next.Start(&simulation, false, 1);
  EXPECT_TRUE(next.ReusedEditor());
  EXPECT_TRUE(next.EditorProcess().Empty());
  ASSERT_TRUE(WaitForLog("token"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return LogLines().filter("received 3 AVR").size() == 2; }, LinkWaitMs));
  EXPECT_EQ(LogLines().filter("started").size(), 1);
}

// Kavro's end of the exchange, with a peer that greets with the token and sends what it is told.
class ServerFormTest : public ::testing::Test {
protected:
  TServerForm &Form(const TBloxRecCollection &records = {}) {
    FForm = std::make_unique<TServerForm>("tok", FPort, records);
    FForm->OnModelReceived = [this] { ++FStored; };
    return *FForm;
  }
  std::unique_ptr<TRawPeer> Greeted(const QString &greeting = ClientReadyLine + " tok") {
    auto peer = std::make_unique<TRawPeer>(FPort);
    peer->Send(RawLine(greeting));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FForm->State() == ssWaitingForCommand; }, RawExchangeWaitMs));
    return peer;
  }

  quint16 FPort = FreePort();
  std::unique_ptr<TServerForm> FForm;
  int FStored = 0;
  TRecordedMessageBoxes FBoxes;
};

TEST_F(ServerFormTest, ModelsFromTheEditorAreStoredOnlyWhenWhole) {
  const QString key12 = "ABCDEFGHIJKL";
  struct Case {
    const char *Name;
    QString Opening;
    std::vector<QByteArray> Frames;
    QString Answer;     // the server's last line to the peer; empty: none, and it still waits
                        // for an opening line
    int Stored;         // whole models stored
    int RecordsHeld;    // records of the model received
    QString Box;        // the box shown, if any
  } cases[] = {
      {"no records", "Number of records = ,0," + key12, {}, ReceivedAllOfModelLine, 0, 0, ""},
      {"empty count", "Number of records = ,," + key12, {}, ReceivedAllOfModelLine, 0, 0, ""},
      {"twelve-character key", "Number of records = ,2," + key12, {RawFrame(1, "1"), RawFrame(2, "2")},
       SenderModelSavedLine, 1, 2, ""},
      {"thirteen-character key", "Number of records = ,1," + key12 + "M", {}, SenderProblemsLine, 0, 0,
       "Invalid library key name in ProcessFirstRecord: \"ABCDEFGHIJKLM\""},
      {"no key", "Number of records = ,1,", {}, SenderProblemsLine, 0, 0,
       "Invalid library key name in ProcessFirstRecord: \"\""},
      // Not an opening line at all: Kavro goes on waiting for one.
      {"colon heading", "Number of records :,1,AVR", {}, "", 0, 0, ""},
      {"block 5 for 4", "Number of records = ,5,AVR",
       {RawFrame(1, "1"), RawFrame(2, "2"), RawFrame(3, "3"), RawFrame(5, "5")}, ReadProblemLine, 0, 0,
       "Record number mismatch in ReceiveModeReeciveMessage : 4 <> 5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    FStored = 0;
    FBoxes.Clear();
    FForm.reset();
    FPort = FreePort();
    TServerForm &form = Form();
    auto peer = Greeted();
    peer->Send(RawLine(c.Opening));
    for (size_t i = 0; i < c.Frames.size(); ++i) {
      ASSERT_TRUE(peer->WaitFor(ReadyToReceiveRecordLine + QString::number(i + 1)));
      peer->Send(c.Frames[i]);
    }
    if (c.Answer.isEmpty()) {
      QTest::qWait(200);
      EXPECT_TRUE(peer->Received().isEmpty());
      EXPECT_EQ(form.State(), ssWaitingForCommand);
    } else {
      ASSERT_TRUE(peer->WaitFor(c.Answer)) << peer->Received().toStdString();
    }
    EXPECT_EQ(FStored, c.Stored);
    if (c.Stored)
      EXPECT_EQ(form.Records().Count(), c.RecordsHeld);
    if (c.Box.isEmpty())
      EXPECT_TRUE(FBoxes.Texts().empty());
    else
      EXPECT_EQ(FBoxes.Texts().front(), c.Box);
  }
}

TEST_F(ServerFormTest, AGreetingInsideOtherTextCounts) {
  Form();
  auto peer = Greeted("Blox 1.0: " + ClientReadyLine + " tok");
  EXPECT_EQ(FForm->State(), ssWaitingForCommand);
}

TEST_F(ServerFormTest, ASecondClientIsClosedMidTransferAndTheModelStillArrivesWhole) {
  TServerForm &form = Form();
  auto peer = Greeted();
  peer->Send(RawLine("Number of records = ,2,AVR"));
  ASSERT_TRUE(peer->WaitFor(ReadyToReceiveRecordLine + "1"));
  peer->Send(RawFrame(1, "1"));
  ASSERT_TRUE(peer->WaitFor(ReadyToReceiveRecordLine + "2"));
  TRawPeer intruder(FPort);
  intruder.Send(RawLine(ClientReadyLine + " tok"));
  EXPECT_TRUE(intruder.WaitForClose());
  peer->Send(RawFrame(2, "2"));
  ASSERT_TRUE(peer->WaitFor(SenderModelSavedLine));
  EXPECT_EQ(FStored, 1);
  EXPECT_EQ(form.Records().Count(), 2);
}

TEST_F(ServerFormTest, APortInUseIsListenedOnOnceItIsFree) {
  auto holder = std::make_unique<QTcpServer>();
  ASSERT_TRUE(holder->listen(QHostAddress::LocalHost, FPort));
  TServerForm &form = Form();
  EXPECT_FALSE(form.Listening());
  holder.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Listening(); }, RawExchangeWaitMs));
  Greeted();
}

} // namespace
