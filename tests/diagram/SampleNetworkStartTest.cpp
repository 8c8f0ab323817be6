#include "diagram/NetDiagWin.h"

#include "foundation/AppInstanceControl.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/WorkingSet.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "office/core/KavroMonitor.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "shell/Startup.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>

#include <map>

namespace {

// A fresh installation started with the data the build wrote: the program starts in the
// shipped sample network database and shows its first network.
class SampleNetworkStartTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    // What the database check traces says why it complained.
    KavroMonitor().SetSink([this](const QString &line, int) { Traced << line; });
  }
  void TearDown() override {
    KavroMonitor().SetSink(nullptr);
    if (Main)
      for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
        if (TShellDiagramWindow *w = Main->GetDiagramWindow(slot)) {
          static_cast<TNetDiagWin *>(w)->ClearChangeFlags();
          w->Close();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Main.reset();
    for (auto &network : NetworkSlots())
      network.reset();
    SetDiagramWindowFactory(nullptr);
    FreeElements();
    FreeConfigTable();
    FreeMessageTable();
    MainWindowState = {};
    for (const char *alias : {"ConfigDB", "WorkingDB", "NetworkDB"})
      TSession::Default().DeleteAlias(alias);
    TempEnvTest::TearDown();
  }

  std::unique_ptr<TMainAppWin> Main;
  QStringList Traced;
};

// The element rows of a working table by type code.
std::map<int, int> RowsByTypecode(const QString &tableName) {
  TTable rows(WorkingDatabase(), tableName);
  rows.Open();
  std::map<int, int> counts;
  for (rows.First(); !rows.Eof(); rows.Next())
    ++counts[rows.FieldByName("TYPECODE").AsInteger()];
  return counts;
}

} // namespace

TEST_F(SampleNetworkStartTest, FirstStartOpensTheSampleInADiagramWindow) {
  TRecordedMessageBoxes boxes;
  const TStartupReport stage1 = StartupStage1();
  TqvAppInstanceControl control;
  control.MappingName = QStringLiteral("KAVRO_SampleNetworkStartTest_%1").arg(QCoreApplication::applicationPid());
  TStartupStage2Report stage2 = StartupStage2(control);
  ASSERT_TRUE(ProgramSettings.NetworkDB.Text().isEmpty());
  InstallDiagramWindows();
  Main = std::make_unique<TMainAppWin>();
  StartupStage2Windows(*Main, stage1, stage2);
  const QString steps = stage2.Steps.join('\n');
  for (const auto &box : boxes.Requests())
    ADD_FAILURE() << box.Text.toStdString() << "\n" << Traced.join('\n').toStdString();
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), "Sample");
  EXPECT_TRUE(steps.contains("opened network 1 state 0")) << steps.toStdString();

  TShellDiagramWindow *window = Main->ActiveWindow();
  ASSERT_NE(window, nullptr);
  TNetwork *network = window->Network();
  ASSERT_NE(network, nullptr);
  EXPECT_TRUE(network->Loaded);
  EXPECT_FALSE(network->DatabaseErrors);
  EXPECT_EQ(network->NetworkName, "Eastfield");

  // The text source's element rows all reach the working table, and every one of a kind that
  // has a handler is drawn: today its busbars, line, cables and bus section.
  const std::map<int, int> stored{{tcBusbar, 6},     {tcLine, 1},
                                  {tcCable, 2},      {tcTransformer, 2},
                                  {tcSwitch, 1},     {tcSynchronousMachine, 1},
                                  {tcShunt, 2},      {tcBusSection, 1},
                                  {tcProtectionDevice, 2}, {tcWinding1, 2},
                                  {tcWinding2, 2}};
  EXPECT_EQ(RowsByTypecode(WorkingTableName(TNetworkTableKind::ED, 1, 0)), stored);
  std::map<int, int> handled;
  for (const auto &[typecode, count] : stored)
    if (ElementHandler(typecode))
      handled[typecode] = count;
  std::map<int, int> drawn;
  network->DrawRecords->Walk([&](TDrawElementRec &rec) { ++drawn[rec.Typecode]; }, true);
  EXPECT_EQ(drawn, handled);
  for (int typecode : {tcBusbar, tcLine, tcCable, tcBusSection})
    EXPECT_EQ(drawn[typecode], stored.at(typecode)) << typecode;
}
