#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "netdb/DBSaveForm.h"
#include "netdb/DBUpdateThread.h"
#include "netdb/core/NetworkTableSet.h"
#include "netdb/WorkingSet.h"
#include "shell/MainAppWin.h"
#include "tests/support/HeldReadLock.h"
#include "office/foundation/qvRegistry.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ProductKey.h"
#include "tests/support/SavedNetworkTables.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

// The current network database for the life of the object.
class TCurrentDatabase {
public:
  TCurrentDatabase(const QString &name, const QString &folder)
      : FName(ProgramSettings.NetworkDB.Text()), FFolder(ProgramSettings.NetDBPath.Text()) {
    ProgramSettings.NetworkDB = name;
    ProgramSettings.NetDBPath = folder;
  }
  ~TCurrentDatabase() {
    ProgramSettings.NetworkDB = FName;
    ProgramSettings.NetDBPath = FFolder;
  }
  TCurrentDatabase(const TCurrentDatabase &) = delete;
  TCurrentDatabase &operator=(const TCurrentDatabase &) = delete;

private:
  QString FName;
  QString FFolder;
};

} // namespace

class FileCommandsTest : public MainAppWinTest {
protected:
  // The Save As dialog, recording the choice it was opened with and keeping the completion
  // of the save it would start.
  void RecordSaveAsDialog() {
    Main->HandOvers.SaveNetworkAsDialog = [this](TSaveWindow &, int choice, std::function<void(bool)> ended) {
      Choices.push_back(choice);
      Ended = std::move(ended);
      return true;
    };
  }
  // Waits until the save started by a command has ended and its form has gone.
  void WaitForSave() {
    // A safety net for a save that never ends, not a measure of its speed.
    WaitUntil([this] { return Main->findChild<TDBSaveForm *>() == nullptr; }, 120000);
    EXPECT_EQ(Main->findChild<TDBSaveForm *>(), nullptr);
  }

  // The CSV import hands over network 7 without co-ordinates, whose calculator lives while
  // calculating is true.
  void ImportWithoutCoordinates(bool &calculating) {
    Main->HandOvers.CoordCalculatorExists = [&calculating] { return calculating; };
    Main->HandOvers.FreeCoordCalculator = [&calculating] { calculating = false; };
    Main->HandOvers.ShowNetImportCsv = [&calculating](TMainAppWin::TNetworkStateNames &imported) {
      imported = {7, 0, "Imported", "Base"};
      calculating = true;
      return true;
    };
    PrepareNetworkTables(7);
  }

  std::vector<int> Choices;
  std::function<void(bool)> Ended;
};

// Save goes to the Save As dialog with the choice the change flags call for; only a save that
// ended with its rows in place cleans the windows of the saved state.
TEST_F(FileCommandsTest, SaveAsChoiceFollowsTheChangeFlagsAndTheFlagsWaitForTheSave) {
  RecordSaveAsDialog();
  struct {
    const char *Case;
    int Network;
    int Flags;
    bool ReadOnly;
    bool Dependants;
    bool OtherStates;
    int Choice;
  } const cases[] = {
      {"switching changed on a state with a child state", 5, 8, false, true, false, 2},
      {"element data changed on a network with two states", 5, 16, false, false, true, 1},
      {"element data changed on a network never saved", 900001, 16, false, false, false, 1},
      {"graphics changed on a read-only window", 5, 1, true, false, false, 1},
  };
  for (const auto &c : cases) {
    Choices.clear();
    TFakeDiagramWindow *w = OpenState(c.Network, 1);
    w->Flags = c.Flags;
    w->ReadOnly = c.ReadOnly;
    w->Dependants = c.Dependants;
    w->OtherStates = c.OtherStates;
    Main->SetActiveDiagramWindow(w);
    Main->RunCommand("m_1_5");
    EXPECT_EQ(Choices, std::vector<int>{c.Choice}) << c.Case;
    EXPECT_EQ(w->Flags, c.Flags) << c.Case << ": cleared before the save ended";
    w->Close();
  }

  TFakeDiagramWindow *saved = OpenState(5, 1);
  TFakeDiagramWindow *twin = OpenState(5, 1);
  TFakeDiagramWindow *other = OpenState(5, 2);
  for (TFakeDiagramWindow *w : {saved, twin, other})
    w->Flags = 16;
  saved->OtherStates = true;
  Main->SetActiveDiagramWindow(saved);
  Main->RunCommand("m_1_6");
  ASSERT_TRUE(Ended);
  Ended(false);
  EXPECT_EQ(saved->Flags, 16) << "a save that failed in its thread";
  Ended(true);
  EXPECT_EQ(saved->Flags, 0);
  EXPECT_EQ(twin->Flags, 0);
  EXPECT_EQ(other->Flags, 16);
}

// A save in place runs in its thread against the network database: refused there, it leaves
// every window of the state with its changes marked; done, it cleans them all.
TEST_F(FileCommandsTest, SaveInPlaceCleansTheWindowsOnlyWhenItsThreadSucceeds) {
  TSavedNetworkTables tables;
  tables.CreateSavedNetworkTables(Root() + "/saved");
  TSession::Default().DeleteAlias(WorkingDBAlias);
  TSession::Default().AddAlias(WorkingDBAlias, tables.WorkingFolder());
  const TCurrentDatabase current("Nets", tables.NetDBFolder() + "/");
  auto *saved = static_cast<TFakeDiagramWindow *>(Main->Open(tables.Net, tables.State, "Net12", "S3"));
  auto *twin = static_cast<TFakeDiagramWindow *>(Main->Open(tables.Net, tables.State, "Net12", "S3"));
  auto *other = static_cast<TFakeDiagramWindow *>(Main->Open(tables.Net, 0, "Net12", "Base"));
  ASSERT_TRUE(saved && twin && other) << Texts().join('|').toStdString();
  for (TFakeDiagramWindow *w : {saved, twin, other})
    w->Flags = 1;
  Main->SetActiveDiagramWindow(saved);
  {
    const TLockTimeout shortWait(100);
    const THeldReadLock reader(tables.Target().TablePath(tables.TargetTable(TNetworkTableKind::ED)));
    Main->RunCommand("m_1_5");
    WaitForSave();
  }
  EXPECT_EQ(saved->Flags, 1);
  EXPECT_EQ(twin->Flags, 1);
  EXPECT_FALSE(Texts().isEmpty()) << "the refused save says why";

  Main->RunCommand("m_1_5");
  WaitForSave();
  EXPECT_EQ(saved->Flags, 0);
  EXPECT_EQ(twin->Flags, 0);
  EXPECT_EQ(other->Flags, 1);
  TSession::Default().DeleteAlias(WorkingDBAlias);
  TSession::Default().AddAlias(WorkingDBAlias, WorkDir());
}

TEST_F(FileCommandsTest, NewInAnExampleDatabaseAsksAndNoCreatesNothing) {
  const TCurrentDatabase current("kavronetworks", Main->ExampleNetworksFolder());
  Boxes.QueueAnswer(mbNo);
  Main->RunCommand("m_1_1");
  ASSERT_EQ(Texts().size(), 1);
  EXPECT_TRUE(Texts().front().startsWith("You are about to create a network in a database provided by the KAVRO Team."));
  EXPECT_EQ(Window(1), nullptr);
}

TEST_F(FileCommandsTest, CopyingTheCurrentDatabaseOntoItselfIsRefused) {
  const TCurrentDatabase current("Nets", Root() + "/dbs/");
  std::vector<int> explorerModes;
  QStringList pairs;
  QString chosen = "NETS";
  Main->HandOvers.ShowDatabaseExplorer = [&](int mode) { explorerModes.push_back(mode); };
  Main->HandOvers.SelectDatabaseDialog = [&](bool other, bool createFirst, QString &folder, QString &name) {
    EXPECT_TRUE(other);
    EXPECT_FALSE(createFirst);
    folder = Root() + "/dbs";
    name = chosen;
    return true;
  };
  Main->HandOvers.ShowDatabaseExplorerPair = [&](int kind, const QString &folder, const QString &name) {
    pairs << QString("%1 %2").arg(kind).arg(QDir(folder).dirName() + "/" + name);
  };
  Main->RunCommand("m_2_3");
  EXPECT_EQ(Texts(), QStringList{"The database you have selected is the same as that you are currently using. Please "
                                 "select a different database."});
  EXPECT_TRUE(pairs.isEmpty());
  chosen = "Other";
  Main->RunCommand("m_2_3");
  EXPECT_EQ(pairs, QStringList{"6 dbs/Other"});
  EXPECT_EQ(explorerModes, (std::vector<int>{5, 5}));
}

// An archive is built in an explorer pair on a new database and library of one name: the main
// explorer opens to drag from, and the pair's archive window on what the chooser created.
TEST_F(FileCommandsTest, CreateZipArchiveOpensTheArchivePairOnTheChosenDatabase) {
  QStringList calls;
  bool chosen = false;
  Main->HandOvers.CreateDatabaseAndLibrary = [&](QString &name, QString &folder) {
    calls << "chooser";
    name = "Handover";
    folder = Root() + "/archives/";
    return chosen;
  };
  Main->HandOvers.ShowDatabaseExplorer = [&](int mode) { calls << QString("explorer %1").arg(mode); };
  Main->HandOvers.ShowDatabaseExplorerPair = [&](int kind, const QString &folder, const QString &name) {
    calls << QString("pair %1 %2").arg(kind).arg(QDir(folder).dirName() + "/" + name);
  };
  Main->RunCommand("m_1_10");
  EXPECT_EQ(calls, QStringList{"chooser"});
  chosen = true;
  calls.clear();
  Main->RunCommand("m_1_10");
  EXPECT_EQ(calls, (QStringList{"chooser", "explorer 5", "pair 7 archives/Handover"}));
  EXPECT_TRUE(Texts().isEmpty());
}

// An import of a network without co-ordinates leaves it in Finalise Layout until the
// coordinate calculator has finished; a second import waits for that.
TEST_F(FileCommandsTest, CsvImportWithoutCoordinatesEndsInFinaliseLayout) {
  bool calculating = true;
  int imports = 0;
  Main->HandOvers.CoordCalculatorExists = [&] { return calculating; };
  Main->HandOvers.FreeCoordCalculator = [&] { calculating = false; };
  Main->HandOvers.ShowNetImportCsv = [&](TMainAppWin::TNetworkStateNames &imported) {
    ++imports;
    imported = {7, 0, "Imported", "Base"};
    calculating = true;
    return true;
  };
  Main->RunCommand("m_1_32");
  EXPECT_EQ(imports, 0);
  EXPECT_EQ(Texts(), QStringList{"You are part way through importing a network that does not have coordinates.  "
                                 "Please complete that import before starting another."});

  calculating = false;
  PrepareNetworkTables(7);
  PrepareNetworkTables(8);
  Main->RunCommand("m_1_32");
  TFakeDiagramWindow *imported = Window(1);
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(Main->ActiveWindow(), imported);
  EXPECT_EQ(imported->Mode(), TShellDiagramWindow::ModeFinaliseLayout);
  Main->OpenMenuFrame(Main->findChild<QMenu *>("m_1_0"));
  EXPECT_TRUE(Main->Command("m_1_15")->isVisible());
  EXPECT_FALSE(Main->Command("m_1_1")->isEnabled());

  Main->HandOvers.FinishCoordCalculation = [](TNetwork &network, TMainAppWin::TNetworkStateNames &finished) {
    EXPECT_EQ(network.NetId, 7);
    finished = {8, 0, "Arranged", "Base"};
    return true;
  };
  Main->RunCommand("m_1_15");
  EXPECT_FALSE(calculating);
  EXPECT_EQ(imported->Mode(), TShellDiagramWindow::ModeNormal);
  ASSERT_NE(Main->ActiveWindow(), nullptr);
  EXPECT_EQ(Main->ActiveWindow()->NetworkID(), 8);
}

// Closing the layout window of an import without co-ordinates frees its calculator; closing an
// ordinary window leaves a calculator alone.
TEST_F(FileCommandsTest, ClosingTheLayoutWindowFreesTheCalculator) {
  bool calculating = false;
  ImportWithoutCoordinates(calculating);
  Main->RunCommand("m_1_32");
  TFakeDiagramWindow *layout = Window(1);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->Mode(), TShellDiagramWindow::ModeFinaliseLayout);
  layout->SetMode(TShellDiagramWindow::ModeNormal);
  Main->DiagramWindowClosed(1);
  EXPECT_TRUE(calculating);

  calculating = false;
  Main->RunCommand("m_1_32");
  ASSERT_TRUE(calculating);
  layout = Window(1);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->Mode(), TShellDiagramWindow::ModeFinaliseLayout);
  Main->DiagramWindowClosed(1);
  EXPECT_FALSE(calculating);
}

// Saving the layout network under another name ends the layout: the calculator is freed and the
// window stays open on an ordinary network.
TEST_F(FileCommandsTest, SaveAsKeepsTheLayoutNetworkAsAnOrdinaryOne) {
  RecordSaveAsDialog();
  bool calculating = false;
  ImportWithoutCoordinates(calculating);
  Main->RunCommand("m_1_32");
  TFakeDiagramWindow *layout = Window(1);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->Mode(), TShellDiagramWindow::ModeFinaliseLayout);
  Main->RunCommand("m_1_6");
  EXPECT_FALSE(calculating);
  EXPECT_EQ(layout->Mode(), TShellDiagramWindow::ModeNormal);
  EXPECT_EQ(Choices.size(), 1u) << "the Save As dialog was shown";
  EXPECT_EQ(Main->ActiveWindow(), layout);
}

// The classic unzip form: an archive without a database is reported where it went; one with
// a database is opened when the user agrees, and the explorer shows it.
TEST_F(FileCommandsTest, UnzippedArchiveIsReportedOrOpened) {
  CreateNetworkDatabase(Root() + "/unzipped", "Zipped");
  TMainAppWin::TUnzipOutcome outcome{true, false, "Zipped", Root() + "/unzipped"};
  Main->HandOvers.ShowUnzipForm = [&](TMainAppWin::TUnzipOutcome &o) { o = outcome; };
  std::vector<int> explorerModes;
  Main->HandOvers.ShowDatabaseExplorer = [&](int mode) { explorerModes.push_back(mode); };
  Main->RunCommand("m_1_14");
  EXPECT_EQ(Texts(), QStringList{"Your zip archive did not contain an KAVRO database and has been extracted to...\r\n\r\n" +
                                 Root() + "/unzipped"});
  EXPECT_FALSE(Main->IsNetworkDatabaseOpen());

  outcome.HasDatabase = true;
  Boxes.QueueAnswer(mbYes);
  Main->RunCommand("m_1_14");
  EXPECT_EQ(Texts().last(), "Would you like to open the database?");
  EXPECT_TRUE(Main->IsNetworkDatabaseOpen());
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), "Zipped");
  EXPECT_EQ(explorerModes, std::vector<int>{1});
  TSession::Default().DeleteAlias(QString(NetworkDBAlias));
}

// Export As and Share pop up copies of their menu items; a copy runs its item's command.
// Without an active window Export As runs Export, when that is enabled.
TEST_F(FileCommandsTest, ExportAndShareButtonsOfferCopiesOfTheirItems) {
  const std::pair<const char *, QStringList> popups[] = {
      {"PuMenu_Export",
       {"puExpBMP", "puExpCSV", "puExpEMF", "puExpJPG", "puExpPDF", "puExpPNG", "puExpSVG", "puExpHTM", "puExpXML",
        "puExpJSON", "puExpDXF"}},
      {"PuMenu_Share", {"puShareUpload", "puShareManage", "puShareManual"}},
  };
  for (const auto &[popup, names] : popups) {
    QStringList shown;
    for (const QAction *copy : Main->findChild<QMenu *>(popup)->actions())
      shown << copy->objectName();
    EXPECT_EQ(shown, names) << popup;
  }
  EXPECT_EQ(Main->Command("puExpPNG")->text(), Main->Command("m_1_169")->text());
  // A program started without the switch "dxfExport" hides the DXF export, item and copy.
  EXPECT_FALSE(Main->Command("m_1_1611")->isVisible());
  EXPECT_FALSE(Main->Command("puExpDXF")->isVisible());
  EXPECT_TRUE(Main->Command("puExpJSON")->isVisible());

  TRecordedDiagramEntries entries{"ExportPng"};
  TFakeDiagramWindow *w = OpenState(5, 1);
  Main->SetActiveDiagramWindow(w);
  Main->Command("m_1_169")->setEnabled(false);
  Main->Command("puExpPNG")->trigger();
  EXPECT_EQ(entries.Calls, QStringList{"ExportPng 0 0"});

  std::vector<int> explorerModes;
  Main->HandOvers.ShowDatabaseExplorer = [&](int mode) { explorerModes.push_back(mode); };
  Main->SetActiveDiagramWindow(nullptr);
  Main->Command("SBut_ExportAs")->setEnabled(true);
  Main->Command("m_1_12")->setEnabled(false);
  Main->RunCommand("SBut_ExportAs");
  Main->Command("m_1_12")->setEnabled(true);
  Main->RunCommand("SBut_ExportAs");
  EXPECT_EQ(explorerModes, std::vector<int>{9});
}

// Problem Report opens the report on the active window's network state, with the installation's
// support provider, which the report finds in the catalogue.
TEST_F(FileCommandsTest, ProblemReportIsAboutTheActiveWindowsNetworkState) {
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey(ProductKey);
  reg.WriteInteger("Support Provider", -3);
  TFakeDiagramWindow *window = OpenState(4, 2, "Feeder", "Winter");
  ASSERT_TRUE(window);
  Main->SetActiveDiagramWindow(window);
  QStringList shown;
  {
    TModalDialogAnswerer answerer([&shown](QDialog &dialog) {
      const auto text = [&dialog](const char *name) { return dialog.findChild<QLabel *>(name)->text(); };
      shown << dialog.objectName() << text("NetName") << text("DStateName")
            << dialog.findChild<QLineEdit *>("DealerNameEdit")->text();
    });
    Main->RunCommand("m_1_11");
  }
  EXPECT_EQ(shown, (QStringList{"ProblemReportForm", "Feeder", "Winter", GetMessageText(9, 1, 0)}));
}
