#pragma once

#include "diagram/NetDiagWin.h"
#include "foundation/AppInstanceControl.h"
#include "foundation/ConfigTable.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Session.h"
#include "shell/MainAppWin.h"
#include "shell/Startup.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/DiagramFontsReadOnce.h"
#include "tests/support/ProgramVersionsReadOnce.h"
#include "tests/support/ToolIconsReadOnce.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <memory>
#include <utility>

// The program as on a fresh installation, started in-process with the data the build wrote: it
// takes the shipped sample network database and shows its first network. Every diagram window
// is closed without questions and the program's settings are put back to a fresh start's.
class SampleProgramTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    FSavedDatabase = {ProgramSettings.NetworkDB.Text(), ProgramSettings.NetworkDBFile.Text()};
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
    EndProgram();
    ProgramSettings.NetworkDB = FSavedDatabase.first;
    ProgramSettings.NetworkDBFile = FSavedDatabase.second;
    TempEnvTest::TearDown();
  }

  // Quits as the user does, by closing the main window: its closing sequence closes the diagram
  // windows, keeps the networks left open and shuts down as the program does. The program's
  // files stay for the next start; what it held in memory goes, as at the end of a process.
  bool Quit() {
    Main->OnShutDown = [this] { ShutDown(DatabaseConnected, false); };
    const bool closed = Main->close();
    if (closed)
      EndProgram();
    return closed;
  }

  // Starts the program; the window that shows the sample network.
  TNetDiagWin *StartWithSample() {
    const TStartupReport stage1 = StartupStage1();
    TqvAppInstanceControl control;
    control.MappingName = QStringLiteral("KAVRO_SampleProgramTest_%1").arg(QCoreApplication::applicationPid());
    TStartupStage2Report stage2 = StartupStage2(control);
    NoDatabaseBeforeWindows = ProgramSettings.NetworkDB.Text().isEmpty();
    InstallDiagramWindows();
    Main = std::make_unique<TMainAppWin>();
    StartupStage2Windows(*Main, stage1, stage2);
    Steps = stage2.Steps.join('\n');
    DatabaseConnected = stage2.DatabaseConnected;
    return static_cast<TNetDiagWin *>(Main->ActiveWindow());
  }

  std::unique_ptr<TMainAppWin> Main;
  QStringList Traced;
  QString Steps;
  bool NoDatabaseBeforeWindows = false;
  bool DatabaseConnected = false;

private:
  // What the program held in memory, let go; the start-up loaded the user's settings and chose
  // the network database, so the settings go back to a fresh start's.
  void EndProgram() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Main.reset();
    for (auto &network : NetworkSlots())
      network.reset();
    SetDiagramWindowFactory(nullptr);
    FreeElements();
    FreeConfigTable();
    FreeMessageTable();
    MainWindowState = {};
    for (const QString &alias : QStringList{QString(ConfigDBAlias), QString(WorkingDBAlias), QString(NetworkDBAlias)})
      TSession::Default().DeleteAlias(alias);
    ProgramSettings = TProgramSettings();
  }

  std::pair<QString, QString> FSavedDatabase;
};
