// The main window's File and Database menus: what each command checks before it hands over,
// the current network database, and the frame every main-window menu runs when it opens.

#include "shell/MainAppWin.h"

#include "foundation/ConfigTable.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/OpenDBFile.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "foundation/Utils.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/DBSaveForm.h"
#include "netdb/DBUpdateThread.h"
#include "netdb/SaveQueue.h"
#include "netdb/forms/UnzipArchiveWizard.h"
#include "netdb/forms/UnzipForm.h"
#include "netdb/forms/ZipDBForm.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Session.h"
#include "shell/CompanionInterfaces.h"
#include "shell/DatabaseProperties.h"
#include "shell/HealthCheck.h"
#include "shell/MenuItemDefs.h"
#include "shell/ProblemReportForm.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/StudyEntryPoints.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>

#include <algorithm>
#include <span>

#include "components/foundation/qvHistoryList.h"

namespace {

constexpr TMenuItemDef::TKind FileSep = TMenuItemDef::Separator, FileSub = TMenuItemDef::SubMenu;

// The File menu's items in their order.
constexpr TMenuItemDef FileMenuItems[] = {
    {"m_1_1"},   {"m_1_2"},   {"m_1_4"},   {"-", "", FileSep},   {"m_1_5"},  {"m_1_6"},
    {"m_1_7"},   {"-", "", FileSep},   {"m_1_8"},   {"m_1_9", "", FileSub},  {"m_1_91", "m_1_9"}, {"m_1_92", "m_1_9"},
    {"m_1_17", "", FileSub}, {"m_1_171", "m_1_17"}, {"m_1_172", "m_1_17"}, {"m_1_173", "m_1_17"}, {"m_1_16", "", FileSub},
    {"m_1_166", "m_1_16"}, {"m_1_161", "m_1_16"}, {"m_1_167", "m_1_16"}, {"m_1_168", "m_1_16"},
    {"m_1_162", "m_1_16"}, {"m_1_169", "m_1_16"}, {"m_1_163", "m_1_16"}, {"m_1_164", "m_1_16"},
    {"m_1_165", "m_1_16"}, {"m_1_170", "m_1_16"}, {"m_1_1611", "m_1_16"}, {"m_1_12"}, {"m_1_3", "", FileSub},
    {"m_1_32", "m_1_3"}, {"m_1_31", "m_1_3"}, {"m_1_15"}, {"m_1_18"},  {"-", "", FileSep}, {"m_1_10"},
    {"m_1_14"},  {"m_1_11"},  {"-", "", FileSep},   {"m_1_13"}};

constexpr TMenuItemDef DatabaseMenuItems[] = {
    {"m_2_1"}, {"m_2_2"}, {"m_2_3"}, {"m_2_4"},  {"m_2_5"}, {"m_2_9"},
    {"m_2_10"}, {"m_2_11"}, {"-", "", FileSep},    {"m_2_6"},  {"m_2_7"}, {"m_2_8"}, {"-", "", FileSep}};

// Export As hands the active window to the diagram's export of each kind; Print > Network to
// its printing of the whole diagram, Print > Network Data to the network data report.
constexpr TMenuEntryCommand FileEntryCommands[] = {
    {"m_1_166", "", "ExportBmp", 0, 0, "Exporting the diagram as a bitmap"},
    {"m_1_161", "", "ExportCsv", 0, 0, "Exporting the network as comma-separated data"},
    {"m_1_167", "", "ExportEmf", 0, 0, "Exporting the diagram as a metafile"},
    {"m_1_168", "", "ExportJpg", 0, 0, "Exporting the diagram as a JPEG picture"},
    {"m_1_162", "", "ExportPdf", 0, 0, "Exporting the diagram as a PDF document"},
    {"m_1_169", "", "ExportPng", 0, 0, "Exporting the diagram as a PNG picture"},
    {"m_1_163", "", "ExportSvg", 0, 0, "Exporting the network as SVG"},
    {"m_1_164", "", "ExportHtm", 0, 0, "Exporting the network as a web table"},
    {"m_1_165", "", "ExportXml", 0, 0, "Exporting the network as XML"},
    {"m_1_170", "", "ExportJson", 0, 0, "Exporting the network as JSON"},
    {"m_1_1611", "", "ExportDxf", 0, 0, "Exporting the network as DXF"},
    {"m_1_91", "", "PrintWholeDiagram", 0, 0, "Printing the diagram"},
    {"m_1_92", "", "ShowNetworkPrintSelection", 0, 0, "Printing the network data"},
    {"m_1_171", "", "ShareUpload", 0, 0, "Sharing the diagram"},
};

// The pop-up menus of the Export As and Share buttons: copies of the menu items.
struct TPopupCopy {
  const char *Target;
  const char *Source;
};
constexpr TPopupCopy ExportPopupCopies[] = {
    {"puExpBMP", "m_1_166"}, {"puExpCSV", "m_1_161"}, {"puExpEMF", "m_1_167"}, {"puExpJPG", "m_1_168"},
    {"puExpPDF", "m_1_162"}, {"puExpPNG", "m_1_169"}, {"puExpSVG", "m_1_163"}, {"puExpHTM", "m_1_164"},
    {"puExpXML", "m_1_165"}, {"puExpJSON", "m_1_170"}, {"puExpDXF", "m_1_1611"}};
constexpr TPopupCopy SharePopupCopies[] = {
    {"puShareUpload", "m_1_171"}, {"puShareManage", "m_1_172"}, {"puShareManual", "m_1_173"}};

QString WithTrailingSlash(const QString &folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The unzip wizard opens what it unzipped through the main window.
void ShowUnzipArchiveWizard(TMainAppWin &main) {
  TFrm_UnzipArchiveWizard wizard(&main);
  wizard.OpenDatabase = [&main](const QString &name, const QString &folder) {
    return main.OpenNetworkDatabase(name, folder);
  };
  wizard.ShowDatabaseExplorer = [&main] { main.ShowExplorer(1); };
  wizard.OpenLibraryKeys = [](const QString &, const QString &) {
    ShowNotAvailableYet(QStringLiteral("The library key management"));
  };
  wizard.exec();
}

// The saved network states the diagram windows show, in their slots.
std::vector<TLastOpenNetwork> ShownNetworkStates(const TMainAppWin &main) {
  std::vector<TLastOpenNetwork> shown;
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
    if (const TShellDiagramWindow *w = main.GetDiagramWindow(slot))
      if (w->NetworkID() < TMainAppWin::FirstUnsavedId && w->DataStateID() < TMainAppWin::FirstUnsavedId)
        shown.push_back({w->NetworkID(), w->DataStateID(), w->ShownStudyType(), w->ShownStudySeq()});
  return shown;
}

// A command that has to close every diagram window to work on the database: the networks
// come back once it has ended, as long as the same database is still the current one.
void WithDiagramWindowsClosed(TMainAppWin &main, const std::function<void()> &command) {
  const std::vector<TLastOpenNetwork> shown = ShownNetworkStates(main);
  const QString database = ProgramSettings.NetworkDBFile.Text();
  main.CloseAllDiagramWindows();
  command();
  if (!main.IsNetworkDatabaseOpen() || ProgramSettings.NetworkDBFile.Text().compare(database, Qt::CaseInsensitive) != 0)
    return;
  for (const TLastOpenNetwork &n : shown)
    OpenNetworkState(n.NetID, n.StateID, n.StudyType, nullptr, 0, n.StudyNumber);
}

// Database > Zip Database, Health Check and Properties, on the current network database.
void ZipDatabase(TMainAppWin &main) {
  if (main.AnyUnsavedChanges(true))
    return;
  WithDiagramWindowsClosed(main, [&main] {
    ShowZipDBForm(QStringLiteral("Network"), ProgramSettings.NetDBPath.Text(), ProgramSettings.NetworkDB.Text(), &main);
  });
}

void HealthCheckDatabase(TMainAppWin &main) {
  if (main.AnyUnsavedChanges(true))
    return;
  WithDiagramWindowsClosed(main, [&main] {
    ShowHealthCheck(THealthCheckKind::Network, ProgramSettings.NetworkDB.Text(), ProgramSettings.NetDBPath.Text(), &main);
  });
}

void ShowDatabaseProperties(TMainAppWin &main) {
  TForm_DatabaseProperties form(&main);
  form.SetTracker(main.NetworkDBTracker());
  main.CentreOnMainMonitor(&form);
  form.exec();
}

} // namespace

void TMainAppWin::CreateFileMenus() {
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_1_0")), FileMenuItems, std::size(FileMenuItems));
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_2_0")), DatabaseMenuItems, std::size(DatabaseMenuItems));
  AddEntryCommands(FileEntryCommands, std::size(FileEntryCommands));
  const std::pair<const char *, QKeySequence> fileKeys[] = {
      {"m_1_1", QKeySequence(Qt::CTRL | Qt::Key_N)},  {"m_1_2", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"m_1_5", QKeySequence(Qt::CTRL | Qt::Key_S)},  {"m_1_91", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"m_1_12", QKeySequence(Qt::CTRL | Qt::Key_E)}};
  for (const auto &[name, keys] : fileKeys)
    Command(QLatin1String(name))->setShortcut(keys);
  for (const char *name : {"PuMenu_Export", "PuMenu_Share"})
    (new QMenu(this))->setObjectName(QLatin1String(name));
  FCommandRuns[QStringLiteral("SBut_ExportAs")] = [this] {
    if (FActiveWindow)
      PopUpBelowButton(QStringLiteral("SBut_ExportAs"), findChild<QMenu *>(QStringLiteral("PuMenu_Export")));
    else if (ItemEnabled("m_1_12"))
      ShowExplorer(9);
  };
  FCommandRuns[QStringLiteral("SBut_Share")] = [this] {
    PopUpBelowButton(QStringLiteral("SBut_Share"), findChild<QMenu *>(QStringLiteral("PuMenu_Share")));
  };
  const auto explorer = [this](int mode) { return [this, mode] { ShowExplorer(mode); }; };
  const auto selectDatabase = [this](bool createFirst) {
    return [this, createFirst] {
      if (AnyUnsavedChanges(true))
        return;
      WithDiagramWindowsClosed(*this, [this, createFirst] {
        QString folder, name;
        if (HandOvers.SelectDatabaseDialog)
          HandOvers.SelectDatabaseDialog(false, createFirst, folder, name);
        else
          ShowNotAvailableYet(QStringLiteral("The database selection"));
      });
    };
  };
  const std::pair<const char *, std::function<void()>> commands[] = {
      {"m_1_1", [this] { NewClick(); }},
      {"m_1_2", explorer(1)},
      {"m_1_12", explorer(9)},
      {"m_2_4", explorer(4)},
      {"m_2_1", selectDatabase(true)},
      {"m_2_2", selectDatabase(false)},
      {"m_2_3", [this] { CopyDatabaseToDatabaseClick(); }},
      {"m_1_10", [this] { CreateZipArchiveClick(); }},
      {"m_1_7", [this] { SaveToAnotherDatabaseClick(); }},
      {"m_1_11",
       [this] {
         if (TShellDiagramWindow *window = FActiveWindow)
           ShowProblemReport(*window, window->NetworkID(), window->DataStateID(), window->ShownStudyStage(),
                             window->ShownStudySeq(), window->ShownStudyType(), SupportProviderNumber());
       }},
      {"m_2_5", [this] { DeleteDatabaseClick(); }},
      {"m_2_9", [this] { HandOvers.ShowDatabaseFileForm(0, QStringLiteral("Network")); }},
      {"m_2_10", [this] { HandOvers.ShowDatabaseFileForm(1, QStringLiteral("Network")); }},
      {"m_2_11", [this] { HandOvers.ShowDatabaseFileForm(2, QStringLiteral("Network")); }},
      {"m_1_32", [this] { ImportCsvClick(); }},
      {"m_1_31",
       [this] {
         if (!ConfirmExampleDatabase(ProgramSettings.NetworkDB.Text(), ProgramSettings.NetDBPath.Text()))
           return;
         if (HandOvers.ImportDosNetwork)
           HandOvers.ImportDosNetwork();
         else
           ShowNotAvailableYet(QStringLiteral("The import of DOS networks"));
       }},
      {"m_1_15", [this] { FinaliseLayoutClick(); }},
      {"m_1_14", [this] { UnzipArchiveClick(); }},
      {"m_1_4",
       [this] {
         if (FActiveWindow) {
           FActiveWindow->Close();
           SetActiveDiagramWindow(nullptr);
         }
       }},
      {"m_1_5", [this] { SBut_SaveClick(); }},
      {"m_1_6", [this] { m_1_6Click(); }},
      {"m_1_8",
       [this] {
         QPrinter printer;
         QPageSetupDialog(&printer, this).exec();
       }},
      {"m_1_18", [this] { m_1_18Click(); }},
      {"m_2_6", [this] { ZipDatabase(*this); }},
      {"m_2_7", [this] { HealthCheckDatabase(*this); }},
      {"m_2_8", [this] { ShowDatabaseProperties(*this); }},
      {"m_1_13", [this] { close(); }},
      {"m_1_172",
       [this] {
         OpenWithWebBrowserTool(QStringLiteral("https://") + GetKavroInfo().ShareDiagramDomainName() +
                                QStringLiteral("/diagrams") + QStringLiteral("/manage"));
       }},
      {"m_1_173", [this] { RunCommand(QStringLiteral("m_9_54")); }},
  };
  QStringList handled;
  for (const auto &[name, run] : commands) {
    connect(Command(QLatin1String(name)), &QAction::triggered, this, run);
    handled << QLatin1String(name);
  }
  // Every other command of the two menus hands over to a dialog still to come.
  for (const auto *items : {FileMenuItems, DatabaseMenuItems}) {
    const size_t count = items == FileMenuItems ? std::size(FileMenuItems) : std::size(DatabaseMenuItems);
    for (size_t i = 0; i < count; ++i) {
      const QString name = QLatin1String(items[i].Name);
      QAction *action = Command(name);
      if (items[i].Kind != TMenuItemDef::Item || !action || handled.contains(name) || FCommandRuns.count(name))
        continue;
      connect(action, &QAction::triggered, this, [action] { ShowNotAvailableYet(action->text().remove(QLatin1Char('&'))); });
    }
  }
  for (const auto &[button, item] : {std::pair{"Sbut_New", "m_1_1"}, {"SBut_Open", "m_1_2"}, {"SBut_Save", "m_1_5"},
                                     {"SBut_SaveAs", "m_1_6"}})
    connect(Command(QLatin1String(button)), &QAction::triggered, Command(QLatin1String(item)), &QAction::trigger);
  FCommandRuns[QStringLiteral("SBut_Print")] = FCommandRuns[QStringLiteral("m_1_91")];
  SetQueuedActionHandler(1, [](TMainAppWin &main) { main.RunCommand(QStringLiteral("m_2_6")); });
  HandOvers.ShowUnzipArchiveWizard = [this] { ShowUnzipArchiveWizard(*this); };
  HandOvers.ShowUnzipForm = [this](TUnzipOutcome &outcome) {
    TfrmUnzip form(this);
    form.exec();
    outcome = {form.UnzippedOK, form.HasDatabase, form.DatabaseName, form.DatabaseFolder};
  };

  FDBHistoryList = new TqvHistoryList(this);
  FDBHistoryList->SetParentMenuItem(findChild<QMenu *>(QStringLiteral("m_2_0")));
  FDBHistoryList->SetRegKeyName(QStringLiteral("SOFTWARE\\Qel Technology Ltd\\KAVRO\\DbList"));
  FDBHistoryList->SetOnClick([this](QAction *item) { SelectDatabaseClick(item); });
  FDBHistoryList->Loaded();

  for (QMenu *menu : menuBar()->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { OpenMenuFrame(menu); });
}

void TMainAppWin::OpenMenuFrame(QMenu *menu) {
  KavroMonitor().StartSection(menu->objectName() + QStringLiteral("Click"));
  UpdateMenuItems(*menu);
  KavroMonitor().EndSection();
}

void TMainAppWin::UpdateMenuOfKeys(const QKeySequence &keys) {
  for (QMenu *menu : menuBar()->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
    const QList<QAction *> items = menu->actions();
    if (std::any_of(items.begin(), items.end(), [&keys](const QAction *item) {
          return !item->shortcut().isEmpty() && item->shortcut().matches(keys) == QKeySequence::ExactMatch;
        }))
      UpdateMenuItems(*menu);
  }
}

void TMainAppWin::UpdateMenuItems(QMenu &menu) {
  for (QAction *item : menu.actions())
    item->setEnabled(true);
  const auto rules = FMenuRules.find(menu.objectName());
  if (rules != FMenuRules.end())
    rules->second();
  if (StateLoading || (FActiveWindow && FActiveWindow->LoadingResults()))
    for (QAction *item : menu.actions())
      item->setEnabled(false);
}

void TMainAppWin::FileMenuRules() {
  const auto set = [this](std::initializer_list<const char *> names, bool enabled) {
    for (const char *name : names)
      if (QAction *a = Command(QLatin1String(name)))
        a->setEnabled(enabled);
  };
  const auto show = [this](std::initializer_list<const char *> names, bool shown) {
    for (const char *name : names)
      if (QAction *a = Command(QLatin1String(name)))
        a->setVisible(shown);
  };
  const bool active = FActiveWindow != nullptr;
  const bool finalising = active && FActiveWindow->Mode() == TShellDiagramWindow::ModeFinaliseLayout;
  const bool protection = active && FActiveWindow->ShownStudyType() == 5;
  const bool databaseOpen = IsNetworkDatabaseOpen();
  if (finalising) {
    set({"m_1_1", "m_1_2", "m_1_3", "m_1_6", "m_1_7", "m_1_92", "m_1_10", "m_1_11", "m_1_12", "m_1_16", "m_1_17"}, false);
    set({"m_1_4", "m_1_5", "m_1_9", "m_1_91", "m_1_14"}, true);
    show({"m_1_15"}, true);
  } else {
    set({"m_1_4", "m_1_9"}, active);
    set({"m_1_92"}, true);
    show({"m_1_12"}, !active);
    show({"m_1_16"}, active);
    if (!protection) {
      set({"m_1_1", "m_1_2", "m_1_3", "m_1_10", "m_1_12"}, databaseOpen);
      set({"m_1_6"}, active);
      set({"m_1_16", "m_1_17"}, true);
      set({"m_1_161", "m_1_165", "m_1_170"}, databaseOpen);
    } else {
      set({"m_1_1", "m_1_2", "m_1_3", "m_1_10", "m_1_12", "m_1_16", "m_1_17"}, false);
    }
    const bool save = Command(QStringLiteral("m_1_6"))->isEnabled() && active && !FActiveWindow->Network()->DatabaseErrors;
    set({"m_1_5", "m_1_7", "m_1_11"}, save);
    set({"m_1_14"}, true);
    show({"m_1_15"}, false);
  }
  set({"m_1_8", "m_1_13"}, true);
  if (QAction *upload = Command(QStringLiteral("m_1_171")))
    upload->setEnabled(Command(QStringLiteral("puShareUpload")) ? Command(QStringLiteral("puShareUpload"))->isEnabled()
                                                                 : active);
}

void TMainAppWin::DatabaseMenuRules() {
  for (const char *name : {"m_2_3", "m_2_4", "m_2_5", "m_2_7"})
    Command(QLatin1String(name))->setEnabled(IsNetworkDatabaseOpen());
}

bool TMainAppWin::OpenNetworkDatabase(const QString &name, const QString &folder) {
  const QString target = WithTrailingSlash(folder);
  if (!QFileInfo::exists(target + name + QStringLiteral("_NT.DB"))) {
    ShowInfoMessage(QStringLiteral("The database, ") + QString(target + name).replace(QLatin1Char('&'), QStringLiteral("&&")) +
                    QStringLiteral(", could not be found. Please use the Database|Open dialog to locate it, or, to "
                                   "open another database."));
    return false;
  }
  // What is current now comes back whole when the new database cannot be opened.
  const QString oldName = ProgramSettings.NetworkDB.Text();
  const QString oldFolder = ProgramSettings.NetDBPath.Text();
  const QString oldPath = ProgramSettings.NetworkDBFile.Text();
  const bool wasOpen = FNetworkDatabaseOpen;
  const auto connect = [](const QString &databaseFolder) {
    TSession::Default().DeleteAlias(QString(NetworkDBAlias));
    if (!databaseFolder.isEmpty())
      TSession::Default().AddAlias(QString(NetworkDBAlias), databaseFolder);
  };
  const auto restore = [&] {
    if (FNetworkDBTracker) {
      FNetworkDBTracker->RegisterClose(target, name);
      if (wasOpen)
        try {
          FNetworkDBTracker->RegisterOpen(oldFolder, oldName);
        } catch (const std::exception &) {
        }
    }
    ProgramSettings.NetworkDB = oldName;
    ProgramSettings.NetDBPath = oldFolder;
    ProgramSettings.NetworkDBFile = oldPath;
    connect(oldFolder);
    FNetworkDatabaseOpen = wasOpen;
  };
  if (FNetworkDBTracker) {
    if (wasOpen)
      FNetworkDBTracker->RegisterClose(oldFolder, oldName);
    try {
      FNetworkDBTracker->RegisterOpen(target, name);
    } catch (const std::exception &) {
      ShowInfoMessage(QStringLiteral("An error occurred whilst connecting to your database (") + target + name +
                      QStringLiteral("). To open a database you require \"Full Control\" of the folder "
                                     "the database is contained in (") +
                      target +
                      QStringLiteral(") and that folder should not be marked as \"Read-only\". Please use the "
                                     "Database|Open dialog to try and open it again, or, to open another database."));
      restore();
      return false;
    }
  }
  ProgramSettings.NetworkDB = name.left(50);
  ProgramSettings.NetDBPath = target.left(200);
  ProgramSettings.NetworkDBFile = (target + name).left(200);
  connect(target);
  FNetworkDatabaseOpen = true;
  if (UpgradeNetworkDatabaseTables && !UpgradeNetworkDatabaseTables(name, target)) {
    restore();
    return false;
  }
  if (FDBHistoryList)
    FDBHistoryList->AddEntry(target + name);
  if (FKavroProperty)
    FKavroProperty->SetDatabaseName(name);
  return true;
}

bool TMainAppWin::ConfirmExampleDatabase(const QString &name, const QString &folder) {
  const bool example = name.compare(QStringLiteral("KAVRONetworks"), Qt::CaseInsensitive) == 0 ||
                       name.compare(QStringLiteral("Qel_Tutorial"), Qt::CaseInsensitive) == 0;
  if (!example || QDir::cleanPath(folder).compare(QDir::cleanPath(ExampleNetworksFolder()), Qt::CaseInsensitive) != 0)
    return true;
  return ConfirmYesNo(QStringLiteral(
      "You are about to create a network in a database provided by the KAVRO Team.  The purpose of this database is "
      "to provide example networks only.\r\n\r\nPlease note that this database may be overwritten by a future update "
      "and that it will be deleted when KAVRO is uninstalled.  Therefore, if you use this database your data could be "
      "inadvertantly deleted.\r\n\r\nWe strongly recommend that you do not create networks in this database and that "
      "a new database be employed.  Details on how to create a database are given in the manual.\r\n\r\nAre you sure "
      "you want to create the network in this database?"));
}

QString TMainAppWin::ExampleNetworksFolder() { return GetKavroInfo().InstallFolder() + QStringLiteral("Networks/"); }

void TMainAppWin::NewClick() {
  if (AnyUnsavedChanges(true))
    return;
  if (ProgramSettings.UseNewNetworkWizard) {
    if (HandOvers.ShowNewNetworkWizard)
      HandOvers.ShowNewNetworkWizard();
    else
      ShowNotAvailableYet(QStringLiteral("The new-network wizard"));
    return;
  }
  if (ConfirmExampleDatabase(ProgramSettings.NetworkDB.Text(), ProgramSettings.NetDBPath.Text()))
    OpenNetworkState(0, 0, 0, nullptr, 0, 0);
}

int TMainAppWin::SaveChoice(TShellDiagramWindow &window) {
  if (window.IsReadOnly())
    return 1;
  const int flags = window.ChangeFlags();
  return flags >= 16 ? 1 : flags >= 8 ? 2 : 0;
}

void TMainAppWin::SBut_SaveClick() {
  TShellDiagramWindow *window = FActiveWindow;
  if (!window)
    return;
  const TSaveQueue::TSaveChoice choice = TSaveQueue::ChooseSave(*window);
  if (window->IsReadOnly() || !choice.InPlace)
    m_1_6Click();
  else
    SaveInPlace();
}

void TMainAppWin::ClearChangeFlagsOfState(int networkId, int stateId) {
  for (TShellDiagramWindow *w : FWindows)
    if (w)
      SetChangeFlagOfView(*w, networkId, stateId, 0);
}

namespace {

// What a save that has ended does to the windows: the window that was saved may have closed
// meanwhile, and a save as a new network or state has given it the ids it was saved under.
std::function<void(bool)> ClearFlagsWhenSaved(TMainAppWin &main, TShellDiagramWindow &window) {
  const int slot = window.WindowIndex();
  TShellDiagramWindow *saved = &window;
  return [&main, slot, saved](bool ok) {
    if (ok && main.GetDiagramWindow(slot) == saved)
      main.ClearChangeFlagsOfState(saved->NetworkID(), saved->DataStateID());
  };
}

} // namespace

// The flags are cleared only once the rows are in place: a save that fails in its thread
// leaves every window with its changes marked.
void TMainAppWin::SaveInPlace() {
  TShellDiagramWindow *window = FActiveWindow;
  if (!window || SaveRunningCount.load() > 0)
    return;
  if (!window->SaveDiagramGraphics())
    return;
  auto *form = new TDBSaveForm(SaveHost(), this);
  const auto ended = ClearFlagsWhenSaved(*this, *window);
  QObject::connect(form, &TDBSaveForm::SaveEnded, this, [form, ended](bool saved) {
    ended(saved);
    form->deleteLater();
  });
  if (!form->SaveAs(window, window->NetworkID(), QString(), QString(), 3, window->DataStateID()))
    form->deleteLater();
}

void TMainAppWin::m_1_6Click() {
  TShellDiagramWindow *window = FActiveWindow;
  if (!window)
    return;
  if (window->Mode() == TShellDiagramWindow::ModeFinaliseLayout) {
    if (HandOvers.FreeCoordCalculator)
      HandOvers.FreeCoordCalculator();
    window->SetMode(TShellDiagramWindow::ModeNormal);
  }
  if (!window->SaveDiagramGraphics())
    return;
  StartSaveAs(*window, SaveChoice(*window), ClearFlagsWhenSaved(*this, *window));
}

bool TMainAppWin::StartSaveAs(TSaveWindow &window, int choice, std::function<void(bool saved)> ended) {
  if (!HandOvers.SaveNetworkAsDialog) {
    ShowNotAvailableYet(QStringLiteral("Saving a network under a new name"));
    return false;
  }
  return HandOvers.SaveNetworkAsDialog(window, choice, std::move(ended));
}

void TMainAppWin::ShowExplorer(int mode) {
  if (HandOvers.ShowDatabaseExplorer)
    HandOvers.ShowDatabaseExplorer(mode);
  else
    ShowNotAvailableYet(QStringLiteral("The network database explorer"));
}

namespace {

bool SameDatabase(const QString &folderA, const QString &nameA, const QString &folderB, const QString &nameB) {
  return nameA.compare(nameB, Qt::CaseInsensitive) == 0 &&
         QDir::cleanPath(folderA).compare(QDir::cleanPath(folderB), Qt::CaseInsensitive) == 0;
}

} // namespace

void TMainAppWin::CopyDatabaseToDatabaseClick() {
  ShowExplorer(5);
  if (!HandOvers.SelectDatabaseDialog) {
    ShowNotAvailableYet(QStringLiteral("The database selection"));
    return;
  }
  QString folder, name;
  if (!HandOvers.SelectDatabaseDialog(true, false, folder, name))
    return;
  if (SameDatabase(folder, name, ProgramSettings.NetDBPath.Text(), ProgramSettings.NetworkDB.Text())) {
    ShowInfoMessage(QStringLiteral("The database you have selected is the same as that you are currently using. "
                                   "Please select a different database."));
    return;
  }
  if (HandOvers.ShowDatabaseExplorerPair)
    HandOvers.ShowDatabaseExplorerPair(6, folder, name);
  else
    ShowNotAvailableYet(QStringLiteral("Copying between databases"));
}

// An archive is built in an explorer pair: networks are dragged from the current database into
// a new database with its library, which the pair's action then zips.
void TMainAppWin::CreateZipArchiveClick() {
  if (AnyUnsavedChanges(true))
    return;
  if (!HandOvers.CreateDatabaseAndLibrary) {
    ShowNotAvailableYet(QStringLiteral("The archive database chooser"));
    return;
  }
  QString name, folder;
  if (!HandOvers.CreateDatabaseAndLibrary(name, folder))
    return;
  ShowExplorer(5);
  if (HandOvers.ShowDatabaseExplorerPair)
    HandOvers.ShowDatabaseExplorerPair(7, folder, name);
  else
    ShowNotAvailableYet(QStringLiteral("Building an archive"));
}

void TMainAppWin::ImportCsvClick() {
  if (!ConfirmExampleDatabase(ProgramSettings.NetworkDB.Text(), ProgramSettings.NetDBPath.Text()))
    return;
  const auto calculating = [this] { return HandOvers.CoordCalculatorExists && HandOvers.CoordCalculatorExists(); };
  if (calculating()) {
    ShowInfoMessage(QStringLiteral("You are part way through importing a network that does not have coordinates.  "
                                   "Please complete that import before starting another."));
    return;
  }
  if (!HandOvers.ShowNetImportCsv) {
    ShowNotAvailableYet(QStringLiteral("The import of CSV networks"));
    return;
  }
  TNetworkStateNames imported;
  if (!HandOvers.ShowNetImportCsv(imported))
    return;
  TShellDiagramWindow *window = Open(imported.NetworkId, imported.StateId, imported.NetworkName, imported.StateName);
  SetActiveDiagramWindow(window);
  if (window && calculating()) {
    window->SetMode(TShellDiagramWindow::ModeFinaliseLayout);
    UpdateMenuState(false);
  }
  UpdateDiagramCaptions();
}

void TMainAppWin::FinaliseLayoutClick() {
  TShellDiagramWindow *window = FActiveWindow;
  if (!window || !window->Network() || !HandOvers.FinishCoordCalculation)
    return;
  TNetworkStateNames finished;
  if (!HandOvers.FinishCoordCalculation(*window->Network(), finished))
    return;
  if (HandOvers.FreeCoordCalculator)
    HandOvers.FreeCoordCalculator();
  window->SetMode(TShellDiagramWindow::ModeNormal);
  SetActiveDiagramWindow(Open(finished.NetworkId, finished.StateId, finished.NetworkName, finished.StateName));
  UpdateDiagramCaptions();
}

void TMainAppWin::UnzipArchiveClick() {
  if (AnyUnsavedChanges(true))
    return;
  CloseAllDiagramWindows();
  if (ProgramSettings.UseUnzipArchiveWizard) {
    if (HandOvers.ShowUnzipArchiveWizard)
      HandOvers.ShowUnzipArchiveWizard();
    else
      ShowNotAvailableYet(QStringLiteral("The unzip archive wizard"));
    return;
  }
  if (!HandOvers.ShowUnzipForm) {
    ShowNotAvailableYet(QStringLiteral("The database unzipper"));
    return;
  }
  TUnzipOutcome outcome;
  HandOvers.ShowUnzipForm(outcome);
  if (!outcome.UnzippedOK)
    return;
  if (!outcome.HasDatabase) {
    ShowInfoMessage(QStringLiteral("Your zip archive did not contain an KAVRO database and has been extracted to...\r\n\r\n") +
                    outcome.DatabaseFolder);
    return;
  }
  if (ConfirmYesNo(QStringLiteral("Would you like to open the database?")) &&
      OpenNetworkDatabase(outcome.DatabaseName, outcome.DatabaseFolder))
    ShowExplorer(1);
}

void TMainAppWin::SelectDatabaseClick(QAction *item) {
  if (AnyUnsavedChanges(true))
    return;
  CloseAllDiagramWindows();
  const QFileInfo path(FDBHistoryList->GetEntry(item->data().toInt()));
  if (OpenNetworkDatabase(path.fileName(), path.absolutePath()))
    ShowExplorer(1);
}

void TMainAppWin::m_1_18Click() {
  if (AnyUnsavedChanges(true))
    return;
  try {
    FTallyonBinding->Run(FActiveWindow ? FActiveWindow->NetworkID() : 0);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TMainAppWin::CreateFilePopups() {
  // The DXF export is offered only to a program started with the switch "dxfExport"; the
  // Export As button's copy follows the menu item.
  if (QAction *dxf = Command(QStringLiteral("m_1_1611")))
    dxf->setVisible(HasCommandLineSwitch(QStringLiteral("dxfExport")));
  for (const auto &[popup, copies] : {std::pair{"PuMenu_Export", std::span<const TPopupCopy>(ExportPopupCopies)},
                                      std::pair{"PuMenu_Share", std::span<const TPopupCopy>(SharePopupCopies)}}) {
    QMenu *menu = findChild<QMenu *>(QLatin1String(popup));
    menu->clear();
    for (const TPopupCopy &copy : copies)
      CopyMenuItem(*menu, QLatin1String(copy.Target), QLatin1String(copy.Source));
  }
}
