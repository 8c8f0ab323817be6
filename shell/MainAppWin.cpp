/*
 * Runs the program's main window: menus, tool bars, status bar, and the slots that hold the open
 * diagram windows and their networks. Open fills a slot, SetActiveDiagramWindow makes a window the
 * target of the commands, and DiagramWindowClosed empties the slot and releases what no other
 * window needs. Most changes end in UpdateMenuState, which reads rule tables to enable the
 * commands, and commands are found by object name. Two timers drive the paste state, the save
 * queue and queued actions. The constructor builds the commands, LoadWindow later fills in
 * pictures, texts and settings, and CloseSequence takes everything down in order.
 */
#include "shell/MainAppWin.h"

#include "shell/AdditionToolbar.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "shell/CompanionInterfaces.h"
#include "shell/EditNetworkData.h"

#include "components/dataforms/FrmToolbar.h"
#include "components/ToolIcons.h"
#include "components/calvisk/Calvisk.h"
#include "components/FormStatePersist.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/FormRoutines.h"
#include "foundation/dbCheckMessageForm.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/OpenDBFile.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/DBUpdateThread.h"
#include "netdb/NetworkStateHost.h"
#include "netdb/SaveClients.h"
#include "netdb/SaveQueue.h"
#include "netdb/forms/ExplorerHost.h"
#include "netdb/forms/SelectionForm.h"
#include "network/Elements.h"
#include "network/NetUtils.h"
#include "network/Network.h"
#include "network/Text.h"
#include "office/foundation/KavroMonitor.h"
#include "protection/models/core/GraphCursors.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/ShellDiagramWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QPointer>
#include <QTimer>
#include <QLayout>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The static inside the function is built at the first call, so the check can be installed before
// a main window exists. An empty check counts as passed in CheckNetworkLibraryKeys.
TNetworkLibraryCheck &InstalledNetworkLibraryCheck() {
  static TNetworkLibraryCheck check;
  return check;
}

// Kept in the same way as the library check. While it is empty, Open reports that the diagram
// window is not available and creates nothing.
TDiagramWindowFactory &InstalledDiagramWindowFactory() {
  static TDiagramWindowFactory factory;
  return factory;
}

// The main window's menus, in the order of the menu bar, with their sub-menus that the
// enabling rules name.
struct TMainMenu {
  const char *Name;
  const char *Caption;
};
constexpr TMainMenu MainMenus[] = {{"m_1_0", "&File"},     {"m_3_0", "&Edit"},      {"m_4_0", "&View"},
                                   {"m_2_0", "&Database"}, {"m_10_0", "&Library"},  {"m_5_0", "&Calculate"},
                                   {"m_6_0", "&Results"},  {"m_7_0", "&Tools"},     {"m_8_0", "&Window"},
                                   {"m_9_0", "&Help"}};

// The rule of one control in one menu state.
enum class TEnableRule {
  On,
  Off,
  Keep,              // left as it was
  Arg,               // the enable argument
  DatabaseOpen,      // a network database is open
  ResultsShown,      // enable, and the active window shows a study
  StudyDataShown,    // the active window shows a load-flow study
  ResultsOpenable,   // a study other than type 8 is shown
  TableSupported,    // the results table can show the shown study
  NotFinalising,     // the active window is not in Finalise Layout mode
};

// Keys reach the program's windows first as the question whether a shortcut takes them: the menu
// items with those keys are brought up to date before the answer is looked up.
class TMenuKeyWatch : public QObject {
public:
  explicit TMenuKeyWatch(TMainAppWin &main) : QObject(&main), FMain(main) {}

protected:
  // Returns false, so the key event itself goes on to its receiver; the filter only uses the
  // moment before the shortcut lookup.
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::ShortcutOverride)
      FMain.UpdateMenuOfKeys(QKeySequence(static_cast<QKeyEvent *>(event)->keyCombination()));
    return false;
  }

private:
  TMainAppWin &FMain;
};

// The three menu states, and with no active window the fourth column of the normal state.
enum TMenuState { msProtectionResults, msRestricted, msNormalActive, msNormalNoWindow, MenuStateCount };

// The controls of one row share its rules, and Rules is indexed by TMenuState. SBut_OpenTable, for
// example, is on for protection results, off in the restricted state, on with an active window if
// the results table supports its study, and off with no window.
struct TEnableRow {
  std::vector<const char *> Names;
  std::array<TEnableRule, MenuStateCount> Rules;
};

using R = TEnableRule;
// The columns follow TMenuState: protection results, restricted, active window, no window. Names
// are looked up in the main window's actions at each update, and a name without an action is
// passed over.
const std::vector<TEnableRow> &ToolButtonRules() {
  static const std::vector<TEnableRow> rows = {
      {{"Sbut_New"}, {R::On, R::Off, R::DatabaseOpen, R::DatabaseOpen}},
      {{"SBut_Open", "SBut_NetExplorer"}, {R::Keep, R::Off, R::DatabaseOpen, R::DatabaseOpen}},
      {{"SBut_Save"}, {R::Off, R::Off, R::Arg, R::Arg}},
      {{"SBut_SaveAs"}, {R::Off, R::On, R::Arg, R::Arg}},
      {{"SBut_Print", "SBut_ZoomIn", "SBut_ZoomOut", "SBut_Zoom1to1", "SBut_ZoomWindow"},
       {R::On, R::Off, R::Arg, R::Arg}},
      {{"SBut_Paste", "SBut_NetProperties", "SBut_ShowData", "SBut_ClearDataRes", "SBut_ExportAs"},
       {R::Off, R::Off, R::Arg, R::Arg}},
      {{"SBut_Find"}, {R::Keep, R::On, R::Arg, R::Arg}},
      {{"SBut_ShowProtLinks"}, {R::Off, R::Off, R::Arg, R::Arg}},
      {{"SBut_IsolatedAreas", "SBut_VoltageLevelKey"}, {R::On, R::Off, R::Arg, R::Arg}},
      {{"SBut_ElementTbar"}, {R::Off, R::Off, R::On, R::On}},
      {{"SBut_Pan"}, {R::Keep, R::Off, R::Keep, R::Keep}},
      {{"SBut_Loadflow", "SBut_Fault", "SBut_909", "SBut_Injection", "SBut_Impedance", "SBut_Protection",
        "SBut_Transient", "SBut_G54", "SBut_ArcFlash"},
       {R::Off, R::Off, R::Arg, R::Arg}},
      {{"SBut_ShowResults", "SBut_ViewListing"}, {R::On, R::Off, R::ResultsShown, R::Off}},
      {{"SBut_OpenData"}, {R::On, R::Off, R::StudyDataShown, R::Off}},
      {{"SBut_OpenResults"}, {R::On, R::Off, R::ResultsOpenable, R::Off}},
      {{"SBut_OpenTable"}, {R::On, R::Off, R::TableSupported, R::Off}},
      {{"SBut_SelectDataRes"}, {R::On, R::Off, R::Arg, R::Arg}},
      {{"SBut_ProtNewSetGraph", "SBut_ProtOpenSetGraph", "SBut_ProtEditSetting", "SBut_ProtStabilityCheck",
        "SBut_ProtAnalyser", "SBut_ProtStudy", "SBut_ProtSettingReport"},
       {R::Off, R::Off, R::Arg, R::Off}},
      {{"SBut_AddText"}, {R::Off, R::Off, R::On, R::Off}},
      {{"SBut_Share"}, {R::Keep, R::Off, R::On, R::On}},
      {{"puShareUpload"}, {R::Off, R::Keep, R::On, R::Off}},
  };
  return rows;
}

// The same columns as for the buttons, applied to whole menus and to single sub-menus. Keep leaves
// an item as the previous state set it, so its result depends on where the window came from.
const std::vector<TEnableRow> &MenuRules() {
  static const std::vector<TEnableRow> rows = {
      {{"m_2_0"}, {R::Off, R::NotFinalising, R::On, R::On}},
      {{"m_3_0", "m_6_0"}, {R::On, R::Off, R::Arg, R::Arg}},
      {{"m_5_0"}, {R::Off, R::Off, R::Arg, R::Arg}},
      {{"m_4_0"}, {R::Keep, R::Off, R::On, R::On}},
      {{"m_4_2", "m_4_4"}, {R::Off, R::Keep, R::On, R::On}},
      {{"m_7_0"}, {R::Keep, R::Off, R::On, R::On}},
      {{"m_8_0", "m_10_0"}, {R::Keep, R::NotFinalising, R::On, R::On}},
  };
  return rows;
}

// The tool-button bars: the bar number, its panel, its row (0 for the Main bar, always
// shown) and its buttons with their tags. The tag's last two digits give the button's place.
struct TToolButtonDef {
  // The tag does three jobs: its last two digits give the place in the bar, and the whole number
  // is the key of the button's picture in the symbol table and of its hint in the message
  // catalogue.
  const char *Name;
  int Tag;
};
struct TToolBarDef {
  int Number;
  const char *Panel;
  int Row;
  std::vector<TToolButtonDef> Buttons;
};
// The bars of row 1 have to stay ahead of those of row 2, because CreateCommands puts in a single
// break at the first bar of row 2. The numbers are the settings' bar numbers and not positions.
// Bar 2 is missing on purpose of the layout: it is the floating element toolbar, which
// SBut_ElementTbarClick opens.
const std::vector<TToolBarDef> &ToolBarDefs() {
  static const std::vector<TToolBarDef> bars = {
      {0, "Tbar_Main", 1,
       {{"Sbut_New", 1000}, {"SBut_Open", 1001}, {"SBut_Save", 1002}, {"SBut_SaveAs", 1003}, {"SBut_Print", 1004},
        {"SBut_ExportAs", 1005}, {"SBut_Share", 1006}}},
      {7, "Tbar_Edit", 1, {{"SBut_Paste", 1200}, {"SBut_Find", 1201}, {"SBut_NetProperties", 1202}}},
      {4, "Tbar_View", 1,
       {{"SBut_IsolatedAreas", 1300}, {"SBut_ShowProtLinks", 1301}, {"SBut_ShowGrid", 1302}, {"SBut_Snap2Grid", 1303},
        {"SBut_ElementTbar", 1304}, {"SBut_NetExplorer", 1305}, {"SBut_ViewHotSpots", 1306},
        {"SBut_VoltageLevelKey", 1307}, {"SBut_Ruler", 1308}}},
      {5, "Tbar_Zoom", 1,
       {{"SBut_ZoomIn", 1900}, {"SBut_ZoomOut", 1901}, {"SBut_Zoom1to1", 1902}, {"SBut_ZoomWindow", 1903},
        {"SBut_Pan", 1904}}},
      {11, "Tbar_WebAccess", 1, {{"SBut_WebFAQ", 2300}, {"SBut_WebDemos", 2301}, {"SBut_WebDownloads", 2302}}},
      {3, "Tbar_Help", 1,
       {{"SBut_TechMan", 1800}, {"SBut_UserGuide", 1801}, {"SBut_ReleaseNoteViewer", 1802}, {"SBut_Help", 1803}}},
      {1, "Tbar_Calculations", 2,
       {{"SBut_Loadflow", 1400}, {"SBut_Fault", 1401}, {"SBut_909", 1402}, {"SBut_Injection", 1403},
        {"SBut_Impedance", 1404}, {"SBut_Protection", 1405}, {"SBut_Transient", 1406}, {"SBut_G54", 1407},
        {"SBut_ArcFlash", 1408}}},
      {6, "Tbar_Results", 2,
       {{"SBut_ShowData", 2000}, {"SBut_ShowResults", 2001}, {"SBut_ClearDataRes", 2002}, {"SBut_SelectDataRes", 2003},
        {"SBut_ViewListing", 2004}, {"SBut_OpenResults", 2005}, {"SBut_OpenData", 2006}, {"SBut_OpenTable", 2007}}},
      {8, "Tbar_Tools", 2, {{"SBut_UserOptions", 1500}}},
      {10, "Tbar_Protection", 2,
       {{"SBut_ProtNewSetGraph", 2200}, {"SBut_ProtOpenSetGraph", 2201}, {"SBut_ProtEditSetting", 2202},
        {"SBut_ProtStabilityCheck", 2203}, {"SBut_ProtStudy", 2204}, {"SBut_ProtAnalyser", 2205},
        {"SBut_ProtSettingReport", 2206}}},
      {9, "Tbar_Text", 2,
       {{"SBut_Bold", 2100}, {"SBut_Italic", 2101}, {"SBut_StrikeOut", 2102}, {"SBut_Underline", 2103},
        {"SBut_Transparent", 2104}, {"SBut_Rotate", 2105}, {"SBut_AddText", 2106}}},
  };
  return bars;
}

// Buttons that stay down until pressed again.
constexpr const char *ToggleButtons[] = {"SBut_IsolatedAreas", "SBut_ShowProtLinks", "SBut_ShowGrid",
                                         "SBut_Snap2Grid", "SBut_ElementTbar", "SBut_NetExplorer",
                                         "SBut_ViewHotSpots", "SBut_VoltageLevelKey", "SBut_Ruler",
                                         "SBut_ZoomWindow", "SBut_Pan", "SBut_Bold", "SBut_Italic",
                                         "SBut_StrikeOut", "SBut_Underline", "SBut_Transparent"};

// View > Toolbars: the entry of each bar 1 to 11 (index bar - 1).
constexpr const char *ToolbarMenuEntries[] = {"m_4_21", "m_4_22", "m_4_23", "m_4_24", "m_4_25", "m_4_26",
                                              "m_4_27", "m_4_28", "m_4_29", "m_4_220", "m_4_221"};

// The second row is shown when any of its bars is.
constexpr int SecondRowBars[] = {1, 6, 8, 10, 9};

// Windows right and bottom lie one past the last pixel; Qt's lie on it.
TWinRect ToWinRect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

} // namespace

void SetDiagramWindowFactory(TDiagramWindowFactory factory) { InstalledDiagramWindowFactory() = std::move(factory); }
void SetNetworkLibraryCheck(TNetworkLibraryCheck check) { InstalledNetworkLibraryCheck() = std::move(check); }
const TDiagramWindowFactory &DiagramWindowFactory() { return InstalledDiagramWindowFactory(); }

// What the network load asks of the main window.
class TMainAppWin::TStateHost : public TNetworkStateHost {
public:
  explicit TStateHost(TMainAppWin &owner) : FOwner(owner) {}
  // The load shows its progress from its start to its end.
  void ShowProgress(const QString &caption, int steps) override {
    FOwner.StateLoading = true;
    FOwner.BeginProgress(caption, steps);
  }
  void StepProgress() override { FOwner.StepProgress(); }
  void HideProgress() override {
    FOwner.StateLoading = false;
    FOwner.EndProgress();
  }
  TNetworkStateWindow *ActiveDiagramWindow() const override { return FOwner.ActiveWindow(); }
  // A null window, or one that is not a shell diagram window, comes out of the cast as null and so
  // clears the active window.
  void SetActiveDiagramWindow(TNetworkStateWindow *window) override {
    FOwner.SetActiveDiagramWindow(dynamic_cast<TShellDiagramWindow *>(window));
  }
  // The two names arrive in the opposite order to the one the main window's Open takes, so they
  // are swapped in the call.
  TNetworkStateWindow *Open(int networkId, int stateId, const QString &stateName,
                            const QString &networkName) override {
    return FOwner.Open(networkId, stateId, networkName, stateName);
  }
  void UpdateDiagramCaptions() override { FOwner.UpdateDiagramCaptions(); }
  void CloseActiveDiagramWindow() override {
    TShellDiagramWindow *window = FOwner.ActiveWindow();
    if (!window)
      return;
    // The flags go first, so the window is closed with no changes recorded on it.
    window->ClearChangeFlags();
    window->Close();
    FOwner.SetActiveDiagramWindow(nullptr);
  }
  // Until the network data-entry dialog is installed, a new network keeps the data it was
  // made with.
  bool EditNetworkData(int networkId, int stateId, int flag, int pageIndex) override {
    // The handler's answer decides whether the new network is kept as edited; with no handler the
    // answer is true.
    const TEditNetworkDataHandler &edit = EditNetworkDataHandler();
    return !edit || edit(networkId, stateId, flag, pageIndex);
  }
  bool CheckNetworkLibraryKeys(int networkId) override {
    TShellDiagramWindow *window = FOwner.ActiveWindow();
    const TNetworkLibraryCheck &check = InstalledNetworkLibraryCheck();
    // With no check installed, or no active window to check in, the keys pass.
    return !check || !window || check(networkId, *window);
  }
  QString ArcFlashCommonMessage(int group, int number) override { return GetArcFlashCommonMessage(group, number); }

private:
  TMainAppWin &FOwner;
};

// What a save asks of the main window and its database explorer.
class TMainAppWin::TSaveHostImpl : public TSaveHost {
public:
  explicit TSaveHostImpl(TMainAppWin &owner) : FOwner(owner) {}
  int WindowsShowingNetwork(int networkId) const override { return FOwner.WindowsShowingNetwork(networkId); }
  void CloseStudyForms(int, int) override {}
  void ShowProgress(const QString &text, int steps) override { FOwner.BeginProgress(text, steps); }
  void ResetProgress(const QString &text, int maximum) override { FOwner.ResetProgress(text, maximum); }
  void StepProgress() override { FOwner.StepProgress(); }
  void HideProgress() override { FOwner.EndProgress(); }
  // The save passes the names before the target numbers and the state before the network;
  // RenameNetworkState takes network before state throughout. Check each argument by its meaning
  // when changing either signature.
  void RenumberWindows(int sourceNetwork, int sourceState, const QString &newStateName, const QString &newNetworkName,
                       int targetState, int targetNetwork) override {
    FOwner.RenameNetworkState(sourceNetwork, sourceState, targetNetwork, targetState, newNetworkName, newStateName);
  }
  void RefreshExplorer() override { RefreshDatabaseExplorerAfterSave(); }
  int ExplorerMode() const override { return DatabaseExplorerMode(); }
  bool ShowSaveNetworkAsDialog(TSaveWindow &window, int choice, std::function<void(bool saved)> ended) override {
    return FOwner.StartSaveAs(window, choice, std::move(ended));
  }
  bool Closing() const override { return FOwner.Closing(); }
  void CancelClosing() override { FOwner.CancelClosing(); }
  // Goes through closeEvent and so runs CloseSequence again, which resumes with the windows that
  // are still in their slots.
  void CloseMainWindow() override { FOwner.close(); }

private:
  TMainAppWin &FOwner;
};

// The progress of a network's load and its passes on the status bar.
class TMainAppWin::TLoadProgress : public TNetworkProgress {
public:
  // Handed to each network that Open creates. The networks keep a plain pointer to it, which the
  // main window's destructor takes back.
  explicit TLoadProgress(TMainAppWin &owner) : FOwner(owner) {}
  void Start(const QString &caption, int steps) override { FOwner.BeginProgress(caption, steps); }
  void Step() override { FOwner.StepProgress(); }
  void End() override { FOwner.EndProgress(); }

private:
  TMainAppWin &FOwner;
};

TSaveHost &TMainAppWin::SaveHost() { return *FSaveHost; }

// Searches the top-level widgets at each call, so nothing has to be registered or cleared; null
// when no main window exists.
TMainAppWin *MainAppWindow() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *main = dynamic_cast<TMainAppWin *>(w))
      return main;
  return nullptr;
}

// Builds the window without settings or catalogue texts, which LoadWindow adds. The save queue is
// given a reference to the save host, so the host has to be constructed before the queue and live
// as long as it does.
TMainAppWin::TMainAppWin(QWidget *parent)
    : QMainWindow(parent),
      FPasteTimer(new QTimer(this)),
      FActionTimer(new QTimer(this)),
      FStateHost(std::make_unique<TStateHost>(*this)),
      FSaveHost(std::make_unique<TSaveHostImpl>(*this)),
      FLoadProgress(std::make_unique<TLoadProgress>(*this)),
      FSaveQueue(std::make_unique<TSaveQueue>(*FSaveHost)) {
  setObjectName(QStringLiteral("MainAppWin"));
  setWindowTitle(QStringLiteral("KAVRO"));
  setMinimumWidth(800);
  // Twice a second; the timer starts when the window is first shown.
  FPasteTimer->setInterval(500);
  connect(FPasteTimer, &QTimer::timeout, this, [this] { PasteTimerTimer(); });
  FActionTimer->setInterval(100);
  FActionTimer->setSingleShot(true);
  connect(FActionTimer, &QTimer::timeout, this, [this] { ActionTimerTimer(); });
  KeepDialogsClearOfMainWindow();
  KeepModalFormsOnTop();
  CreateCommands();
  // The watch is a child of the main window and is deleted with it, which also takes the filter
  // off the application.
  qApp->installEventFilter(new TMenuKeyWatch(*this));
  // The data forms' tool bars take over the main window's converters, calculator and help.
  SetMainCommands({[](const QString &name) -> QAction * {
                     const TMainAppWin *main = MainAppWindow();
                     return main ? main->Command(name) : nullptr;
                   },
                   [](const QString &name) {
                     if (const TMainAppWin *main = MainAppWindow())
                       main->RunCommand(name);
                   }});
  CreateStatusBar();
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    KavroMonitor().SendRect(QStringLiteral("Desktop"), screen->virtualGeometry(), 2);
  SetActionTimerEnabled(0);
  // Installed for the whole program as a plain pointer to an object this window owns; the
  // destructor withdraws it.
  SetNetworkStateHost(FStateHost.get());
  SetDiagramWindowLister([this] { return ListDiagramWindows(); });
  LoadGraphCursors();
  InstallDatabaseTools();
}

// Takes back the pointers given to code that can outlive the window: the state host, the window
// lister, the text properties and the networks' progress. Each would otherwise point at a deleted
// member.
TMainAppWin::~TMainAppWin() {
  UninstallDatabaseTools();
  // Another host may have been installed since; that one is left in place.
  if (NetworkStateHost() == FStateHost.get())
    SetNetworkStateHost(nullptr);
  SetDiagramWindowLister({});
  if (FKavroProperty)
    SetTextProperties(nullptr);
  for (const std::unique_ptr<TNetwork> &network : NetworkSlots())
    if (network)
      network->SetProgress(nullptr);
  // Covers a window destroyed while an element is still being dragged, when StartAdd's filter is
  // installed.
  qApp->removeEventFilter(this);
}

// Creates the actions in an order that later steps rely on: the menu bar first, then the
// sub-menus, then the entries and buttons that are looked up by name, and last the connections to
// them.
void TMainAppWin::CreateCommands() {
  for (const TMainMenu &m : MainMenus) {
    QMenu *menu = menuBar()->addMenu(QLatin1String(m.Caption));
    // The menu and its action carry the same name, because findChild looks for the QMenu while
    // Command looks for the QAction.
    menu->setObjectName(QLatin1String(m.Name));
    menu->menuAction()->setObjectName(QLatin1String(m.Name));
  }
  CreateViewEditMenus();
  FToolbarPopup = new QMenu(this);
  FToolbarPopup->setObjectName(QStringLiteral("PuMenu_ViewToolbar"));
  // Made by CreateViewEditMenus just before; the loop below uses the result without a test, so
  // that call has to stay ahead of it.
  QMenu *toolbars = findChild<QMenu *>(QStringLiteral("m_4_2"));
  for (int bar = 1; bar <= 11; ++bar) {
    QAction *entry = toolbars->addAction(QLatin1String(ToolbarMenuEntries[bar - 1]));
    entry->setObjectName(QLatin1String(ToolbarMenuEntries[bar - 1]));
    entry->setCheckable(true);
    connect(entry, &QAction::triggered, this, [this, bar] { ToggleToolbar(bar); });
  }
  bool secondRowStarted = false;
  for (const TToolBarDef &def : ToolBarDefs()) {
    if (def.Row == 2 && !secondRowStarted) {
      addToolBarBreak();
      secondRowStarted = true;
    }
    QToolBar *bar = addToolBar(QLatin1String(def.Panel));
    bar->setObjectName(QLatin1String(def.Panel));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setProperty("BarNumber", def.Number);
    // The window shows before the program's pictures are loaded: the buttons carry their own
    // pictures from the first paint, and never their names.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const TToolButtonDef &b : def.Buttons) {
      // The provisional text is the part after the first underscore, "Open" for "SBut_Open". It is
      // not painted, because the bars show icons only.
      auto *action = new QAction(QLatin1String(b.Name).mid(QLatin1String(b.Name).indexOf(QLatin1Char('_')) + 1), this);
      action->setObjectName(QLatin1String(b.Name));
      action->setIcon(MainButtonIcon(action->objectName()));
      // DecorateButtons finds the picture and the hint through this property and skips an action
      // that has none.
      action->setProperty("Tag", b.Tag);
      bar->addAction(action);
    }
  }
  // The result is used without a test, so each name in ToggleButtons has to be a button of
  // ToolBarDefs and this loop has to follow the one that makes them.
  for (const char *name : ToggleButtons)
    Command(QLatin1String(name))->setCheckable(true);
  CreateWindowMenu();
  CreateFileMenus();
  CreateCalculateMenus();
  CreateResultsMenus();
  CreateViewEditCommands();
  CreateToolsLibraryHelpMenus();
  ConnectCommandRuns();
  // These rules are kept by menu name, so that the items of a menu can be brought up to date for
  // that menu alone.
  FMenuRules[QStringLiteral("m_1_0")] = [this] { FileMenuRules(); };
  FMenuRules[QStringLiteral("m_2_0")] = [this] { DatabaseMenuRules(); };
  FMenuRules[QStringLiteral("m_8_0")] = [this] { UpdateWindowMenu(); };
  connect(Command(QStringLiteral("SBut_ElementTbar")), &QAction::triggered, this, [this] { SBut_ElementTbarClick(); });
}

namespace {

constexpr int WindowPlaceholderCount = 19;
const QString StudyMonitorCaption = QStringLiteral("&Study Monitor Window");

} // namespace

// Adds the fixed window commands and then a fixed stock of hidden entries, which UpdateWindowMenu
// fills in. An empty name in the list stands for a separator.
void TMainAppWin::CreateWindowMenu() {
  QMenu *menu = findChild<QMenu *>(QStringLiteral("m_8_0"));
  const std::pair<const char *, std::function<void()>> items[] = {
      {"m_8_1",
       [this] {
         if (FActiveWindow)
           FActiveWindow->Close();
       }},
      {"m_8_2", [this] { CloseAllDiagramWindows(); }},
      {"", {}},
      {"m_8_3", [this] { Cascade(); }},
      {"m_8_4", [this] { TileHorizontally(); }},
      {"m_8_5", [this] { TileVertically(); }},
      {"", {}},
  };
  for (const auto &[name, run] : items) {
    if (!*name) {
      menu->addSeparator();
      continue;
    }
    QAction *item = menu->addAction(QLatin1String(name));
    item->setObjectName(QLatin1String(name));
    connect(item, &QAction::triggered, this, run);
  }
  for (int i = 0; i < WindowPlaceholderCount; ++i) {
    // The first nine are named 1 to 9 and the others A1 to A10: index 8 gives "9", index 9 gives
    // "A1" and index 18 gives "A10". The text is replaced when the entry is used; the object name
    // is what finds it again.
    QAction *placeholder = menu->addAction(i < 9 ? QString::number(i + 1) : QStringLiteral("A%1").arg(i - 8));
    placeholder->setObjectName(QStringLiteral("WindowPlaceholder%1").arg(i + 1));
    placeholder->setVisible(false);
    connect(placeholder, &QAction::triggered, this, [this, placeholder] { WindowMenuExtraWindowClick(placeholder); });
  }
}

// Refills the stock of entries from the present windows: the diagram windows first, then a
// separator, the program's other visible forms, the study monitor and the companion windows.
// Windows beyond the stock are not listed.
void TMainAppWin::UpdateWindowMenu() {
  std::vector<QAction *> placeholders;
  for (int i = 0; i < WindowPlaceholderCount; ++i) {
    QAction *p = Command(QStringLiteral("WindowPlaceholder%1").arg(i + 1));
    // Each entry is stripped of its last use, since one that was a separator or a ticked window
    // may now stand for something else.
    p->setVisible(false);
    p->setSeparator(false);
    p->setCheckable(false);
    p->setData(QVariant());
    placeholders.push_back(p);
  }
  size_t next = 0;
  // Fills the next unused entry and returns false when none is left. An entry without a form keeps
  // a null pointer in its data, and WindowMenuExtraWindowClick then goes by the caption.
  const auto take = [&](const QString &caption, QWidget *form, bool ticked) {
    if (next >= placeholders.size())
      return false;
    QAction *p = placeholders[next++];
    p->setText(caption);
    // Checkable only when ticked, so the other entries show no empty check mark.
    p->setCheckable(ticked);
    p->setChecked(ticked);
    p->setData(QVariant::fromValue(static_cast<QObject *>(form)));
    p->setVisible(true);
    return true;
  };
  const QWidget *active = QApplication::activeWindow();
  std::vector<QWidget *> diagramForms;
  int n = 0;
  // A disabled window, such as one behind a modal dialog, is left out and takes no number, so the
  // numbers shown run without gaps and need not equal the slots.
  for (TShellDiagramWindow *w : FWindows)
    if (w && w->Widget()->isEnabled()) {
      diagramForms.push_back(w->Widget());
      take(QStringLiteral("&%1 %2").arg(++n).arg(w->Caption()), w->Widget(), w->Widget() == active);
    }
  // The separator uses up an entry of the stock as well.
  if (n > 0 && next < placeholders.size()) {
    placeholders[next]->setSeparator(true);
    placeholders[next++]->setVisible(true);
  }
  for (QWidget *form : QApplication::topLevelWidgets()) {
    if (form == this || !form->isVisible() || !form->isEnabled() || form->inherits("QMenu"))
      continue;
    const Qt::WindowType type = form->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
      continue;
    // The diagram windows are already listed above, and an overview belongs to its diagram, so
    // neither gets an entry of its own here.
    bool diagramSide = std::find(diagramForms.begin(), diagramForms.end(), form) != diagramForms.end();
    for (TShellDiagramWindow *w : FWindows)
      diagramSide = diagramSide || (w && form == w->OverviewWidget());
    if (diagramSide || (AdditionToolbar && form == AdditionToolbar))
      continue;
    if (!take(form->windowTitle(), form, form == active))
      break;
  }
  // Starts as 1, so the monitor is listed only when the call sets the status to 0.
  int status = 1;
  CalcWindowStatus(&status);
  if (status == 0)
    take(StudyMonitorCaption, nullptr, false);
  for (const TCompanionWindow &companion : CompanionWindows)
    if (companion.IsShownForActiveWindow && companion.IsShownForActiveWindow())
      take(companion.Caption, nullptr, false);
}

void TMainAppWin::WindowMenuExtraWindowClick(QAction *item) {
  // Entries filled from a form carry it in their data. A minimised form has to be restored first,
  // or activating it would not bring it into view.
  if (auto *form = qobject_cast<QWidget *>(item->data().value<QObject *>())) {
    if (form->isMinimized())
      form->showNormal();
    form->activateWindow();
    form->raise();
    return;
  }
  const QString caption = item->text();
  if (caption.compare(StudyMonitorCaption, Qt::CaseInsensitive) == 0) {
    CalcWindowSetFocus();
    return;
  }
  // Reached by entries without a form. Captions are compared without regard to case, and a
  // companion with no focus function is passed over.
  for (const TCompanionWindow &companion : CompanionWindows)
    if (caption.compare(companion.Caption, Qt::CaseInsensitive) == 0 && companion.Focus)
      companion.Focus();
}

// Gives a snapshot of the filled slots. The redraw function in each entry holds the plain window
// pointer, so the list is for immediate use and not for keeping.
std::vector<TDiagramWindowSlot> TMainAppWin::ListDiagramWindows() const {
  std::vector<TDiagramWindowSlot> listed;
  for (TShellDiagramWindow *w : FWindows)
    if (w)
      listed.push_back({w->NetworkID(), w->DataStateID(), w->ElementHeaders(), [w] { w->Widget()->update(); },
                        w->ShownStudyType(), w->ShownStudySeq(), w->ShownStudyStage()});
  return listed;
}

void TMainAppWin::RedrawDiagramWindows() {
  for (TShellDiagramWindow *w : FWindows)
    if (w)
      w->RefreshDiagram();
}

void TMainAppWin::SetGridVisible(bool visible) {
  ProgramSettings.GridVisible = visible;
  Command(QStringLiteral("SBut_ShowGrid"))->setChecked(visible);
  RedrawDiagramWindows();
}

void TMainAppWin::SetSnapToGrid(bool snap) {
  ProgramSettings.GridEnabled = snap;
  Command(QStringLiteral("SBut_Snap2Grid"))->setChecked(snap);
}

void TMainAppWin::SetHotSpotsShown(bool shown) {
  ProgramSettings.ShowHotSpots = shown;
  Command(QStringLiteral("SBut_ViewHotSpots"))->setChecked(shown);
  RedrawDiagramWindows();
}

void TMainAppWin::SetRulerVisible(bool visible) {
  // The ruler options may not exist yet; the button and the diagrams are brought up to date all
  // the same.
  if (ProgramSettings.RulerOptions)
    ProgramSettings.RulerOptions->Visible = visible;
  Command(QStringLiteral("SBut_Ruler"))->setChecked(visible);
  RedrawDiagramWindows();
}

// Right-clicking a bar or one of its buttons offers the bars, not the button's command.
QMenu *TMainAppWin::createPopupMenu() {
  // The new menu shows the entries but does not own them: they belong to FToolbarPopup, so this
  // menu can be deleted after use without taking them along.
  auto *menu = new QMenu(this);
  for (QAction *entry : FToolbarPopup->actions())
    menu->addAction(entry);
  return menu;
}

int ToolButtonWidth(double dpi) { return ScaleToDpi(23, dpi); }

// The last two digits of the tag are the place in the bar, counted from 0. With a button width of
// 23, tag 1403 gives 23 * 3 + 2 = 71.
int ToolButtonLeft(int tag, double dpi) { return ToolButtonWidth(dpi) * (tag % 100) + 2; }

// Brings the angle into 0 to 359 and counts the full quarter turns in it, ten keys apart. With tag
// 2105, 90 degrees gives 2115, and -90 becomes 270 and gives 2135. The whole division comes before
// the multiplication, so 100 degrees also gives 2115.
int RotateButtonSymbolKey(int angleDegrees, int rotateTag) {
  return ((angleDegrees % 360 + 360) % 360) / 90 * 10 + rotateTag;
}

// A missing key, picture data that does not load and an error of the table all come back as a null
// image. The callers test for that and keep or choose another icon.
QImage SymbolTablePicture(int key) {
  try {
    TTable &symbols = SymbolTable();
    if (!symbols.FindKey({key, 0, 0}))
      return {};
    QImage image;
    image.loadFromData(symbols.FieldByName(QStringLiteral("Bitmap1")).AsBytes());
    return image;
  } catch (const std::exception &) {
    return {};
  }
}

namespace {

// A catalogue hint "short|long": the short part on the button, the long part in the status bar.
void SetHint(QAction *action, const QString &hint) {
  // "Open|Opens a network" puts "Open" in the tool tip and the rest in the status bar; a hint
  // without a bar serves for both.
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  action->setToolTip(bar < 0 ? hint : hint.left(bar));
  action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

} // namespace

// Gives the buttons their size for the screen's resolution, their pictures and their hints, and
// counts the buttons of each bar. The counts start from zero, so it can run again.
void TMainAppWin::DecorateButtons() {
  const double dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
  const int w = ToolButtonWidth(dpi);
  FToolbarButtonCounts.fill(0);
  TMessageTable &catalogue = EnsureMessageTable();
  const int t = ScaleToDpi(2, dpi);
  for (QToolBar *bar : findChildren<QToolBar *>()) {
    bar->setIconSize(QSize(w - 6, w - 6));
    bar->layout()->setContentsMargins(0, t, 0, t);
    bar->layout()->setSpacing(0);
    const int number = bar->property("BarNumber").toInt();
    for (QAction *action : bar->actions()) {
      const int tag = action->property("Tag").toInt();
      // An action without a Tag property reads as 0 and is left alone.
      if (tag <= 0)
        continue;
      if (QWidget *button = bar->widgetForAction(action))
        button->setFixedSize(w, w);
      const QImage picture = SymbolTablePicture(tag);
      // Only the leftmost 16 pixels are taken, or the whole width of a narrower picture. Without a
      // picture in the table the button gets its built-in icon again.
      if (!picture.isNull())
        action->setIcon(QPixmap::fromImage(picture.copy(0, 0, qMin(16, picture.width()), picture.height())));
      else
        action->setIcon(MainButtonIcon(action->objectName()));
      action->setVisible(true);
      SetHint(action, catalogue.GetSpeedButtonHint(tag));
      if (number >= 0 && number < int(FToolbarButtonCounts.size()))
        ++FToolbarButtonCounts[size_t(number)];
    }
  }
}

// Sets the menu texts from the catalogue and then rebuilds the pop-up menus. The order matters,
// because CopyMenuItem copies the text and icon an item has at that moment.
void TMainAppWin::DecorateMenuItems() {
  TMessageTable &catalogue = EnsureMessageTable();
  for (QAction *action : findChildren<QAction *>()) {
    const QString name = action->objectName();
    // Menu items are told from the other actions by name: they start with "m" and have at least
    // two underscores, as "m_4_21" has. Buttons such as "SBut_Open" and the "puToolbar" copies
    // fall out here.
    if (!name.startsWith(QLatin1Char('m')) || name.count(QLatin1Char('_')) < 2)
      continue;
    action->setText(catalogue.GetMenuItem(name));
    const int tag = action->property("Tag").toInt();
    if (tag >= 1000) {
      const QImage picture = SymbolTablePicture(tag);
      if (!picture.isNull())
        action->setIcon(QPixmap::fromImage(picture.scaledToWidth(16)));
    }
  }
  // The bars' pop-up menu holds copies of the View > Toolbars entries.
  FToolbarPopup->clear();
  for (int bar = 1; bar <= 11; ++bar)
    CopyMenuItem(*FToolbarPopup, QStringLiteral("puToolbar%1").arg(bar), QLatin1String(ToolbarMenuEntries[bar - 1]))
        ->setCheckable(true);
  CreateCalculationPopups();
  CreateFilePopups();
}

// A copy keeps its own enabled state afterwards; clicked, it runs its item's command even
// while the item, set when its menu last opened, is disabled.
QAction *TMainAppWin::CopyMenuItem(QMenu &popup, const QString &target, const QString &source) {
  // The source item has to exist, since it is used without a test. The connection below keeps its
  // name and not its pointer, so the item is looked up afresh at each click.
  const QAction *from = Command(source);
  QAction *copy = popup.addAction(from->icon(), from->text());
  copy->setObjectName(target);
  copy->setEnabled(from->isEnabled());
  copy->setVisible(from->isVisible());
  connect(copy, &QAction::triggered, this, [this, source] { RunItemCommand(source); });
  return copy;
}

// Runs the registered command if there is one. Otherwise it emits the item's signal directly,
// because QAction's own trigger does nothing while the item is disabled, and a pop-up copy has to
// work even then.
void TMainAppWin::RunItemCommand(const QString &name) {
  if (const auto run = FCommandRuns.find(name); run != FCommandRuns.end())
    run->second();
  else if (QAction *item = Command(name))
    emit item->triggered(item->isChecked());
}

// Bars 1 to 11 are stored at indexes 0 to 10. Bar 0, the main bar, has no setting and gives false
// here; ArrangeToolbars shows it by its own test.
bool TMainAppWin::ToolbarVisible(int bar) const {
  return bar >= 1 && bar <= 11 && ProgramSettings.ToolbarVisible[size_t(bar - 1)];
}

void TMainAppWin::ToggleToolbar(int bar) {
  // Bar 2 is a window of its own, so switching it means opening or closing that window, and its
  // setting is changed there.
  if (bar == 2) {
    SBut_ElementTbarClick();
    return;
  }
  if (bar < 1 || bar > 11)
    return;
  ProgramSettings.ToolbarVisible[size_t(bar - 1)] = !ProgramSettings.ToolbarVisible[size_t(bar - 1)];
  ArrangeToolbars();
}

int TMainAppWin::ToolbarRowHeight() const {
  const QToolBar *main = findChild<QToolBar *>(QStringLiteral("Tbar_Main"));
  return main ? main->sizeHint().height() : 0;
}

// Brings the ticks, the bars and the window height into line with the settings. The main window's
// height is fixed, so a second row of bars makes the window taller by one row and the diagram
// windows move by the same amount.
void TMainAppWin::ArrangeToolbars() {
  for (int bar = 1; bar <= 11; ++bar) {
    const bool on = ToolbarVisible(bar);
    Command(QLatin1String(ToolbarMenuEntries[bar - 1]))->setChecked(on);
    // The copies do not exist until DecorateMenuItems has run, hence the test.
    if (QAction *copy = Command(QStringLiteral("puToolbar%1").arg(bar)))
      copy->setChecked(on);
  }
  bool secondRow = false;
  for (const TToolBarDef &def : ToolBarDefs()) {
    QToolBar *bar = findChild<QToolBar *>(QLatin1String(def.Panel));
    bar->setVisible(def.Number == 0 || ToolbarVisible(def.Number));
  }
  for (int bar : SecondRowBars)
    secondRow = secondRow || ToolbarVisible(bar);
  // FBaseHeight already holds the menu bar, the first row and the status bar. LoadWindow has to
  // measure it before the first call.
  const int height = FBaseHeight + (secondRow ? ToolbarRowHeight() : 0);
  const int old = this->height();
  if (height != old) {
    // The height is held by equal minimum and maximum; both have to be opened before resize can
    // take effect, and they are closed again below.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    resize(width(), height);
    // The diagram windows sit below the main window. With a row of 30 pixels appearing they move
    // down 30, and when it goes they move back up.
    for (TShellDiagramWindow *w : FWindows)
      if (w)
        w->Widget()->move(w->Widget()->pos() + QPoint(0, height - old));
  }
  setMinimumHeight(height);
  setMaximumHeight(height);
}

// A null state means that no text is selected: the style buttons are disabled and keep the look
// they had. Otherwise they follow the text's style and angle.
void TMainAppWin::UpdateTextBar(const TTextBarState *text) {
  const char *const styleButtons[] = {"SBut_Bold", "SBut_Italic", "SBut_StrikeOut", "SBut_Underline",
                                      "SBut_Transparent", "SBut_Rotate"};
  for (const char *name : styleButtons)
    Command(QLatin1String(name))->setEnabled(text != nullptr);
  if (!text)
    return;
  const QImage rotation = SymbolTablePicture(RotateButtonSymbolKey(text->AngleDegrees, 2105));
  if (!rotation.isNull())
    Command(QStringLiteral("SBut_Rotate"))->setIcon(QPixmap::fromImage(rotation));
  // Style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strike-out. Bit 16 works the other
  // way round, as the Transparent button is down when it is clear. A style of 5 therefore sets
  // Bold, Underline and Transparent down.
  const std::pair<const char *, bool> downs[] = {{"SBut_Bold", (text->Style & 1) != 0},
                                                  {"SBut_Italic", (text->Style & 2) != 0},
                                                  {"SBut_StrikeOut", (text->Style & 8) != 0},
                                                  {"SBut_Underline", (text->Style & 4) != 0},
                                                  {"SBut_Transparent", (text->Style & 16) == 0}};
  for (const auto &[name, down] : downs)
    Command(QLatin1String(name))->setChecked(down);
}

void TMainAppWin::CreateStatusBar() {
  FStatusText = new QLabel(this);
  FStatusText->setObjectName(QStringLiteral("Panel2"));
  FStatusText->setMinimumWidth(362);
  FProgressLabel = new QLabel(this);
  FProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  FProgressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FProgressBar = new QProgressBar(this);
  FProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
  FProgressBar->setRange(0, 100);
  statusBar()->addWidget(FStatusText);
  statusBar()->addPermanentWidget(FProgressLabel);
  statusBar()->addPermanentWidget(FProgressBar);
  // The label and the bar take room on the status bar only between BeginProgress and EndProgress.
  FProgressLabel->hide();
  FProgressBar->hide();
}

namespace {
// The first action of a name among an object's descendants, in the order findChildren lists
// them (each child before its own children): the walk ends there, and looks at an object's
// class only when its name fits.
QAction *FirstActionNamed(const QObject &parent, const QString &name) {
  for (QObject *child : parent.children()) {
    if (name.isNull() || child->objectName() == name)
      if (auto *action = qobject_cast<QAction *>(child))
        return action;
    if (QAction *action = FirstActionNamed(*child, name))
      return action;
  }
  return nullptr;
}

// The actions among an object's descendants by their names, each name with the first of it
// in the order FirstActionNamed walks; nameless ones are left out.
void AddActionsByName(const QObject &parent, QHash<QString, QAction *> &actions) {
  for (QObject *child : parent.children()) {
    if (auto *action = qobject_cast<QAction *>(child))
      if (const QString name = action->objectName(); !name.isEmpty())
        if (QAction *&first = actions[name]; !first)
          first = action;
    AddActionsByName(*child, actions);
  }
}
} // namespace

// Walks the window's object tree at each call and gives null when the name is not found. For
// looking up many names, Commands collects them in one walk.
QAction *TMainAppWin::Command(const QString &name) const { return FirstActionNamed(*this, name); }

QHash<QString, QAction *> TMainAppWin::Commands() const {
  QHash<QString, QAction *> commands;
  AddActionsByName(*this, commands);
  return commands;
}

// Goes through trigger, so a disabled command does not run; RunItemCommand is the way past that.
void TMainAppWin::RunCommand(const QString &name) const {
  if (QAction *action = Command(name))
    action->trigger();
}

// Shows a state in a new diagram window, loading its network only when no slot holds it yet. Both
// slots and the factory are checked before anything is created, so those refusals leave the
// program as it was. Slots count from 1 and the arrays from 0, hence the - 1 throughout. Null
// means that no window was opened, and the user has been told why or the window reported its own
// failure to be created.
TShellDiagramWindow *TMainAppWin::Open(int networkId, int stateId, const QString &networkName,
                                       const QString &stateName) {
  try {
    int networkSlot = 0;
    const bool networkOpen = IsNetworkOpen(networkId, networkSlot);
    int windowSlot = 0;
    if (!FindFreeWindowSlot(windowSlot)) {
      ShowErrorNumber(4);
      return nullptr;
    }
    // With every network slot taken the state cannot be shown; the other windows and their
    // edits stay as they are.
    if (!networkOpen && !FindFreeNetworkSlot(networkSlot)) {
      ShowErrorText(QStringLiteral("network array full"));
      return nullptr;
    }
    if (!DiagramWindowFactory()) {
      ShowErrorText(QStringLiteral("The diagram window is not available in this version."));
      return nullptr;
    }
    // The names are set before the window is made, because diagram texts expand them.
    if (FKavroProperty)
      FKavroProperty->SetNetworkNames(networkName, stateName);
    auto &networks = NetworkSlots();
    if (!networkOpen) {
      networks[networkSlot - 1] = std::make_unique<TNetwork>(networkSlot, networkId);
      networks[networkSlot - 1]->NetworkName = networkName.left(40);
      networks[networkSlot - 1]->SetProgress(FLoadProgress.get());
    }
    TNetwork &network = *networks[networkSlot - 1];
    TShellDiagramWindow *window = DiagramWindowFactory()(*this, windowSlot, network, stateId);
    // Entered in its slot before its success is known, so that a close or a look through the slots
    // during the steps below finds it.
    FWindows[windowSlot - 1] = window;
    // A window that could not be set up is closed, and the slot is emptied whatever the close did
    // with it.
    if (!window->CreatedOK()) {
      window->Close();
      FWindows[windowSlot - 1] = nullptr;
      return nullptr;
    }
    KeepDiagramsClearOfElementBar();
    window->CreateOverview();
    ShareMenuKeys(*window->Widget());
    window->SetDataStateName(stateName.left(40));
    UpdateDiagramCaptions();
    window->Show();
    window->GiveFocus();
    // Lets the new window be drawn before the report below is raised over it.
    QCoreApplication::processEvents();
    // The report of the state's database check comes to the front over the new window.
    if (TdbCheckMessageForm *report = DbCheckMessageForm()) {
      report->show();
      report->raise();
      report->activateWindow();
    }
    return window;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TMainAppWin.Open"), QString(), MessageOf(e));
    return nullptr;
  }
}

// The menus' keys work in the diagram windows as in the main window: the user works in the
// diagram and zooms, copies or finds there.
void TMainAppWin::ShareMenuKeys(QWidget &window) const {
  // The same action objects are added, not copies, so a command disabled in the main window is
  // disabled in the diagram window too.
  for (QAction *action : findChildren<QAction *>())
    if (!action->shortcut().isEmpty())
      window.addAction(action);
}

// The slot is written only when the answer is true and then counts from 1. Open relies on that:
// when the network is not open, it has the same variable filled by FindFreeNetworkSlot.
bool TMainAppWin::IsNetworkOpen(int networkId, int &slot) const {
  const auto &networks = NetworkSlots();
  for (int i = 0; i < SlotCount; ++i)
    if (networks[i] && networks[i]->NetId == networkId) {
      slot = i + 1;
      return true;
    }
  return false;
}

bool TMainAppWin::FindFreeNetworkSlot(int &slot) const {
  const auto &networks = NetworkSlots();
  for (int i = 0; i < SlotCount; ++i)
    if (!networks[i]) {
      slot = i + 1;
      return true;
    }
  return false;
}

// Takes the lowest empty slot, so a new window gets the number, and with it the cascade place, of
// one that was closed.
bool TMainAppWin::FindFreeWindowSlot(int &slot) const {
  for (int i = 0; i < SlotCount; ++i)
    if (!FWindows[i]) {
      slot = i + 1;
      return true;
    }
  return false;
}

int TMainAppWin::WindowsShowingNetwork(int networkId) const {
  int count = 0;
  for (const TShellDiagramWindow *w : FWindows)
    count += (w && w->NetworkID() == networkId) ? 1 : 0;
  return count;
}

bool TMainAppWin::IsNetworkShown(int networkId) const { return WindowsShowingNetwork(networkId) > 0; }

bool TMainAppWin::IsNetworkModified(int networkId) const {
  for (const TShellDiagramWindow *w : FWindows)
    if (w && w->NetworkID() == networkId && w->ChangeFlags() != 0)
      return true;
  return false;
}

// Gives null for an empty slot and for a number outside 1 to SlotCount, so callers need one test
// only.
TShellDiagramWindow *TMainAppWin::GetDiagramWindow(int slot) const {
  return slot >= 1 && slot <= SlotCount ? FWindows[slot - 1] : nullptr;
}

// Removes a window from its slot and releases what was held for it. A second call for the same
// slot finds it empty and returns.
void TMainAppWin::DiagramWindowClosed(int slot) {
  TShellDiagramWindow *window = GetDiagramWindow(slot);
  if (!window)
    return;
  // Closing the layout of an import without coordinates ends that import.
  if (window->Mode() == TShellDiagramWindow::ModeFinaliseLayout && HandOvers.FreeCoordCalculator)
    HandOvers.FreeCoordCalculator();
  // Read while the window is still in its slot, because the steps below work from these values
  // after it has left.
  TNetwork *network = window->Network();
  const int networkId = window->NetworkID();
  const int stateId = window->DataStateID();
  ReleaseCompanionWindows(*window);
  // Has to come before the test of IsNetworkShown, which counts the windows in the slots; with
  // this one still there its network would never be closed.
  FWindows[slot - 1] = nullptr;
  if (window == FActiveWindow)
    FActiveWindow = nullptr;
  bool networkClosed = false;
  if (network && !IsNetworkShown(networkId)) {
    // The local pointer is not used again after this call, since closing may end with
    // NetworkClosed freeing the network.
    network->FormClose();
    networkClosed = true;
  }
  if (CanDiscardWorkingState(networkId, stateId, slot))
    DiscardNetworkState(networkId, stateId, networkClosed);
  SetActiveDiagramWindow(nullptr);
  // A window closed by the user forgets its place. While the program is closing the rectangles
  // stay, so that they still describe the windows that were open.
  if (!FClosing) {
    MainWindowState.DiagramRects[slot - 1] = {};
    MainWindowState.OverviewRects[slot - 1] = {};
  }
  // Another window of the same state may now need a lower number in its caption, or none.
  UpdateDiagramCaptions();
  UpdateMenuState(false);
  RefreshDatabaseExplorer();
}

void TMainAppWin::NetworkClosed(int slot) {
  if (slot >= 1 && slot <= SlotCount)
    NetworkSlots()[slot - 1].reset();
}

// A working state can go only when no save is running and no other window shows the same network
// and state. The closing window's slot is passed in so that it does not count itself.
bool TMainAppWin::CanDiscardWorkingState(int networkId, int stateId, int ignoreSlot) const {
  if (SaveRunningCount.load() > 0)
    return false;
  for (int i = 0; i < SlotCount; ++i)
    if (i + 1 != ignoreSlot && FWindows[i] && FWindows[i]->NetworkID() == networkId &&
        FWindows[i]->DataStateID() == stateId)
      return false;
  return true;
}

// Both numbers have to match, so windows on other states of the same network are left alone. Each
// name is cut to 40 characters, the limit Open uses as well.
void TMainAppWin::RenameNetworkState(int oldNetworkId, int oldStateId, int newNetworkId, int newStateId,
                                     const QString &networkName, const QString &stateName) {
  // A save in place gives no names: the windows keep theirs.
  for (TShellDiagramWindow *w : FWindows)
    if (w && w->NetworkID() == oldNetworkId && w->DataStateID() == oldStateId)
      w->RenameState(newNetworkId, newStateId, (networkName.isEmpty() ? w->NetworkName() : networkName).left(40),
                     (stateName.isEmpty() ? w->DataStateName() : stateName).left(40));
  UpdateDiagramCaptions();
}

// Builds the captions from plain values, one for each slot, empty for an empty slot. Windows on
// the same network and state are numbered in slot order: state Base of network Plant in slots 1
// and 3 gives "Plant: Base (1)" and "Plant: Base (2)", and alone it has no number.
QStringList DiagramCaptions(const std::array<const TCaptionInput *, TMainAppWin::SlotCount> &entries) {
  QStringList captions;
  // The entry i may be empty and is tested; k has been tested by the loop before this is called.
  const auto samePair = [&](int i, int k) {
    return entries[i] && entries[i]->NetworkId == entries[k]->NetworkId && entries[i]->StateId == entries[k]->StateId;
  };
  for (int k = 0; k < TMainAppWin::SlotCount; ++k) {
    if (!entries[k]) {
      captions << QString();
      continue;
    }
    const TCaptionInput &w = *entries[k];
    QString text = w.NetworkName.trimmed() + QStringLiteral(": ") + w.StateName.trimmed();
    int before = 0;
    for (int i = 0; i < k; ++i)
      before += samePair(i, k) ? 1 : 0;
    // Needed for the first of several windows only: it has none before it, but has to show (1)
    // when another follows.
    bool after = false;
    for (int i = k + 1; i < TMainAppWin::SlotCount; ++i)
      after = after || samePair(i, k);
    if (before > 0)
      text += QStringLiteral(" (%1)").arg(before + 1);
    else if (after)
      text += QStringLiteral(" (1)");
    // Study type 1 shows only its type name; higher types add the study's title.
    if (w.StudyType >= 1) {
      text += QStringLiteral(": ") + StudyTypeName(w.StudyType);
      if (w.StudyType > 1)
        text += QStringLiteral(" Study: ") + w.StudyTitle;
    }
    if (w.ReadOnly)
      text += QStringLiteral(" (** Read Only **)");
    captions << text;
  }
  return captions;
}

void TMainAppWin::UpdateDiagramCaptions() {
  std::array<TCaptionInput, SlotCount> inputs;
  // The pointers refer to the array above, and null marks an empty slot. Both live until the
  // captions have been built.
  std::array<const TCaptionInput *, SlotCount> entries{};
  for (int i = 0; i < SlotCount; ++i) {
    const TShellDiagramWindow *w = FWindows[i];
    if (!w)
      continue;
    inputs[i] = {w->NetworkID(), w->DataStateID(), w->NetworkName(), w->DataStateName(), w->ShownStudyType(),
                 w->StudyTitle(), w->IsReadOnly()};
    entries[i] = &inputs[i];
  }
  const QStringList captions = DiagramCaptions(entries);
  for (int i = 0; i < SlotCount; ++i)
    if (FWindows[i])
      FWindows[i]->SetCaption(captions[i]);
}

// Makes a window the target of the commands, or clears it with null. The shown names, the menu
// state and the toggle buttons follow the new window, and its companion windows are told last.
void TMainAppWin::SetActiveDiagramWindow(TShellDiagramWindow *window) {
  FActiveWindow = window;
  if (!window) {
    UpdateMenuState(false);
    return;
  }
  // Null until LoadWindow has run.
  if (FKavroProperty) {
    FKavroProperty->SetNetworkNames(window->NetworkName(), window->DataStateName());
    FKavroProperty->SetStudyNames(window->StudyTitle(), window->ShownStudyType());
  }
  UpdateMenuState(true);
  Command(QStringLiteral("SBut_IsolatedAreas"))->setChecked(window->IsolatedAreasGreyed());
  Command(QStringLiteral("SBut_VoltageLevelKey"))->setChecked(window->VoltageLevelKeyShown());
  // The buttons of the element toolbar come up when the user turns to a window, but not during a
  // drag, when PrepareForAdding gives the window the focus itself.
  if (TAdditionToolbar *toolbar = TAdditionToolbar::Open(); toolbar && !FAdding)
    toolbar->ReleaseButtons();
  if (TCompanionDiagramWindow *companion = window->CompanionWindow())
    for (TExternalWindowInterface *binding : CompanionWindowBindings())
      try {
        binding->WindowActivated(companion);
      } catch (const std::exception &e) {
        ShowErrorMessage(MessageOf(e));
      }
}

namespace {

// The facts the rules ask about, gathered once for each update so that all rows are judged on the
// same state.
struct TMenuContext {
  bool Enable;
  bool DatabaseOpen;
  int StudyType;
  bool Finalising;
  bool TableSupports;
};

void ApplyRule(QAction *action, TEnableRule rule, const TMenuContext &c) {
  // A name in the rule tables need not have an action at the time.
  if (!action)
    return;
  switch (rule) {
  case R::Keep:
    return;
  case R::On:
    action->setEnabled(true);
    return;
  case R::Off:
    action->setEnabled(false);
    return;
  case R::Arg:
    action->setEnabled(c.Enable);
    return;
  case R::DatabaseOpen:
    action->setEnabled(c.DatabaseOpen);
    return;
  // Needs both the argument and a shown study, whereas the next two rules look at the study type
  // alone.
  case R::ResultsShown:
    action->setEnabled(c.Enable && c.StudyType > 0);
    return;
  case R::StudyDataShown:
    action->setEnabled(c.StudyType == 1);
    return;
  case R::ResultsOpenable:
    action->setEnabled(c.StudyType > 0 && c.StudyType != 8);
    return;
  case R::TableSupported:
    action->setEnabled(c.TableSupports);
    return;
  case R::NotFinalising:
    action->setEnabled(!c.Finalising);
    return;
  }
}

} // namespace

// Picks one of four states and applies that column of both rule tables. The argument feeds the
// rules that depend on it and, when false, also means that the diagram window is no longer active.
void TMainAppWin::UpdateMenuState(bool enable) {
  TShellDiagramWindow *w = FActiveWindow;
  const int studyType = w ? w->ShownStudyType() : 0;
  const bool finalising = w && w->Mode() == TShellDiagramWindow::ModeFinaliseLayout;
  TMenuState state = w ? msNormalActive : msNormalNoWindow;
  // Tested first, so a window showing study type 5 is treated as protection results even when its
  // network has database errors.
  if (w && studyType == 5)
    state = msProtectionResults;
  else if (w && ((w->Network() && w->Network()->DatabaseErrors) || finalising))
    state = msRestricted;
  const TMenuContext context{enable, IsNetworkDatabaseOpen(), studyType, finalising,
                             ResultsTableSupportsActiveWindow()};
  Command(QStringLiteral("m_2_0"))->setEnabled(true);
  // One walk of the object tree serves all the names below, where a call of Command for each would
  // walk it anew.
  const QHash<QString, QAction *> commands = Commands();
  for (const auto *rules : {&ToolButtonRules(), &MenuRules()})
    for (const TEnableRow &row : *rules)
      for (const char *name : row.Names)
        ApplyRule(commands.value(QLatin1String(name)), row.Rules[state], context);
  // Only the two normal states let go of the window here. In the other two it stays active even
  // when the argument is false.
  if ((state == msNormalActive || state == msNormalNoWindow) && !enable)
    FActiveWindow = nullptr;
  if (TAdditionToolbar *toolbar = TAdditionToolbar::Open()) {
    // The restricted state closes the element toolbar altogether; protection results only disable
    // it.
    if (state == msRestricted)
      toolbar->close();
    else
      toolbar->setEnabled(state != msProtectionResults);
  }
  UpdateZoomWindowCheck();
  UpdatePanCheck();
}

void TMainAppWin::UpdatePanCheck() {
  Command(QStringLiteral("SBut_Pan"))->setChecked(FActiveWindow && FActiveWindow->PanToolOn());
}

// Opens the element toolbar, or closes it when it is open, so a caller that wants it open has to
// test first, as LoadWindow does.
void TMainAppWin::SBut_ElementTbarClick() {
  if (TAdditionToolbar *toolbar = TAdditionToolbar::Open()) {
    toolbar->close();
    return;
  }
  Command(QStringLiteral("SBut_ElementTbar"))->setChecked(true);
  auto *toolbar = new TAdditionToolbar(*this);
  AdditionToolbar = toolbar;
  TFormStatePersist::CreateAtRunTime(toolbar);
  // Never placed before, the tall bar goes to the screen's left edge just below the main
  // window: whole on the screen, its caption in reach and the menus clear, where centring it
  // on the main window's short bar at the top of the screen would push its caption off it.
  if (!toolbar->testAttribute(Qt::WA_Moved))
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // Placed just under the main window, or higher where it would run off the bottom, but not
      // above the top of the area. With an area of 1040 rows from 0, the main window ending at row
      // 139 and a bar 950 high, it goes to min(140, 1040 - 950) = 90.
      toolbar->move(area.left(), std::max(area.top(), std::min(frameGeometry().bottom() + 1,
                                                               area.bottom() + 1 - toolbar->frameGeometry().height())));
    }
  toolbar->show();
  KeepDiagramsClearOfElementBar();
  // Once more when the window manager has framed and placed the bar, which may be a little
  // beside where it was asked to go.
  constexpr int FramedMs = 500;
  QTimer::singleShot(FramedMs, this, [this] { KeepDiagramsClearOfElementBar(); });
  // Index 1 is bar 2, the element toolbar.
  ProgramSettings.ToolbarVisible[1] = true;
  ArrangeToolbars();
  // The pan tool is switched off in all diagram windows, and the button is then brought into line.
  for (TShellDiagramWindow *w : FWindows)
    if (w)
      w->SetPanTool(false);
  UpdatePanCheck();
}

// Clears the pointer, the button and the setting together, so that the other methods stop seeing
// the bar. CloseSequence puts the setting back when the program itself closed the bar.
void TMainAppWin::AdditionToolbarClosed() {
  AdditionToolbar = nullptr;
  Command(QStringLiteral("SBut_ElementTbar"))->setChecked(false);
  ProgramSettings.ToolbarVisible[1] = false;
  ArrangeToolbars();
}

// Stops at the first window with changes, so the message appears once at most; with report false
// it only answers.
bool TMainAppWin::AnyUnsavedChanges(bool report) {
  for (const TShellDiagramWindow *w : FWindows)
    if (w && w->ChangeFlags() != 0) {
      if (report)
        ShowInfoMessage(GetMessageText(2, 8001, 1));
      return true;
    }
  return false;
}

// The slots are a fixed array, so a window that empties its slot while closing does not disturb
// the loop. A window that stays open does not stop the others from being closed.
void TMainAppWin::CloseAllDiagramWindows() {
  for (TShellDiagramWindow *w : FWindows)
    if (w)
      w->Close();
}

// Holds one action only: a new one replaces the one waiting and starts its 100 ms again, and 0
// cancels.
void TMainAppWin::SetActionTimerEnabled(int action) {
  FQueuedAction = action;
  if (action != 0)
    FActionTimer->start();
  else
    FActionTimer->stop();
}

// Actions 1 to 3 have a place for a handler; other numbers are ignored here and when the timer
// fires.
void TMainAppWin::SetQueuedActionHandler(int action, TQueuedActionHandler handler) {
  if (action >= 1 && action <= 3)
    FActionHandlers[action] = std::move(handler);
}

void TMainAppWin::ActionTimerTimer() {
  FActionTimer->stop();
  const int action = FQueuedAction;
  // Cleared before the handler runs, so that the handler can queue the next action without having
  // it wiped out afterwards.
  FQueuedAction = 0;
  // Action 3 works on the active window and is dropped if that has gone while it was waiting.
  if (action == 3 && !FActiveWindow)
    return;
  if (action >= 1 && action <= 3 && FActionHandlers[action])
    FActionHandlers[action](*this);
  if (action == 3)
    UpdateDiagramCaptions();
}

// Polls what may change without telling the main window: the clipboard, the grid settings and the
// scroll and pan state of the active diagram.
void TMainAppWin::PasteTimerTimer() {
  const bool paste = FActiveWindow && FActiveWindow->Mode() == TShellDiagramWindow::ModeNormal &&
                     FActiveWindow->ClipboardHasDiagramData();
  Command(QStringLiteral("SBut_Paste"))->setEnabled(paste);
  Command(QStringLiteral("SBut_ShowGrid"))->setChecked(ProgramSettings.GridVisible);
  Command(QStringLiteral("SBut_Snap2Grid"))->setChecked(ProgramSettings.GridEnabled);
  Command(QStringLiteral("SBut_Pan"))->setEnabled(FActiveWindow && FActiveWindow->ShowsScrollBar());
  Command(QStringLiteral("SBut_Pan"))->setChecked(FActiveWindow && FActiveWindow->PanToolOn());
  // The save queue advances on this timer, so queued saves wait while the timer is stopped;
  // CloseSequence starts it again wherever it breaks off.
  FSaveQueue->ProcessSaveQueue();
}

// Sets the number of steps and shows an empty bar. The count from an earlier run is dropped, so
// progress runs do not nest: a second one takes over the bar.
void TMainAppWin::BeginProgress(const QString &text, int steps) {
  FProgressTotal = steps;
  FProgressDone = 0;
  FProgressBar->setRange(0, 100);
  FProgressBar->setValue(0);
  FProgressLabel->setText(text);
  FProgressLabel->show();
  FProgressBar->show();
}

void TMainAppWin::StepProgress() {
  ++FProgressDone;
  if (FProgressTotal <= 0)
    return;
  // Scales the steps to the bar: 3 of 8 steps on a range of 100 gives 37. The product is formed in
  // 64 bits so that large step counts do not overflow, and the position only moves forward and
  // stops at the maximum.
  const qint64 position = qint64(FProgressBar->maximum()) * FProgressDone / FProgressTotal;
  if (position > FProgressBar->value())
    FProgressBar->setValue(int(qMin<qint64>(position, FProgressBar->maximum())));
}

// Starts a new count on a bar that is already in use. An empty text keeps the present label, and
// nothing is shown that was hidden.
void TMainAppWin::ResetProgress(const QString &text, int maximum) {
  if (!text.isEmpty())
    FProgressLabel->setText(text);
  FProgressTotal = maximum;
  FProgressDone = 0;
  FProgressBar->setValue(0);
}

void TMainAppWin::EndProgress() {
  FProgressBar->hide();
  FProgressLabel->hide();
  // Painted at once, so the finished bar does not stay on the screen while the caller goes on
  // working.
  repaint();
}

void TMainAppWin::SetStatusText(const QString &text) {
  QString shown = text;
  FStatusText->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

// Remembers what is being added and puts a filter on the whole application, because the button
// that was pressed keeps the mouse during the drag and the diagram windows would not see it move.
void TMainAppWin::StartAdd(int typeCode, int variant) {
  KavroMonitor().StartSection(QStringLiteral("TMainAppWin.StartAdd"));
  FAddType = typeCode;
  FAddVariant = variant;
  FAdding = true;
  qApp->installEventFilter(this);
  KavroMonitor().EndSection();
}

// Undoes StartAdd. It is harmless to call when no add is running, since removing a filter that is
// not installed does nothing.
void TMainAppWin::FinishAdd() {
  KavroMonitor().StartSection(QStringLiteral("TMainAppWin.FinishAdd"));
  FAddType = 0;
  FAddVariant = 0;
  FAdding = false;
  qApp->removeEventFilter(this);
  KavroMonitor().EndSection();
}

// Goes from the widget under the cursor to its window and compares that with the slots. Over the
// desktop or another program there is no widget, and the result is null.
TShellDiagramWindow *TMainAppWin::DiagramWindowAt(const QPoint &globalPos) const {
  QWidget *under = QApplication::widgetAt(globalPos);
  QWidget *top = under ? under->window() : nullptr;
  for (TShellDiagramWindow *w : FWindows)
    if (w && top && w->Widget() == top)
      return w;
  return nullptr;
}

void TMainAppWin::PrepareForAdding(TShellDiagramWindow *window) {
  // Called for each mouse move of the drag, so a window already in add mode is left as it is.
  if (window->Mode() == TShellDiagramWindow::ModeAdding)
    return;
  // Only one window may follow the drag; the one the cursor came from has to give it up before the
  // next takes over.
  for (TShellDiagramWindow *other : FWindows)
    if (other && other != window && other->Mode() == TShellDiagramWindow::ModeAdding)
      other->LeaveAddMode();
  window->GiveFocus();
  if (QWidget *overview = window->OverviewWidget())
    overview->update();
  window->EnterAddMode(FAddType, FAddVariant);
}

// While an element is dragged from the element-addition toolbar, the diagram window under the
// cursor follows the drag, whichever window holds the mouse.
bool TMainAppWin::eventFilter(QObject *watched, QEvent *event) {
  if (!FAdding)
    return QMainWindow::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  // Everything but moves, keys and button releases passes untouched, so the program goes on
  // painting and running its timers during the drag.
  if (type != QEvent::MouseMove && type != QEvent::KeyPress && type != QEvent::MouseButtonRelease)
    return QMainWindow::eventFilter(watched, event);
  // Qt sends mouse and key events to the window object before the widget, and the filter sees
  // both. Handling widgets only keeps each event from being used twice.
  if (!watched->isWidgetType())
    return false;
  const QPoint globalPos = QCursor::pos();
  TShellDiagramWindow *window = DiagramWindowAt(globalPos);
  // Off the diagram windows the drag goes on, but no window shows it; coming back over one enters
  // add mode again.
  if (type == QEvent::MouseMove && !window) {
    for (TShellDiagramWindow *w : FWindows)
      if (w && w->Mode() == TShellDiagramWindow::ModeAdding)
        w->LeaveAddMode();
    return false;
  }
  if (window)
    PrepareForAdding(window);
  const QPoint clientPos = window ? window->Widget()->mapFromGlobal(globalPos) : QPoint();
  switch (type) {
  // The window cannot be null here, as a move without one has returned above.
  case QEvent::MouseMove:
    window->AddModeMouseMove(clientPos);
    return true;
  case QEvent::KeyPress:
    if (!window)
      return false;
    window->AddModeKey(static_cast<QKeyEvent *>(event)->key(), static_cast<QKeyEvent *>(event)->text());
    return true;
  default: {
    // The release ends the drag at once, before the element is placed, so events that arrive while
    // its data form is open are no longer taken for the drag.
    FAdding = false;
    qApp->removeEventFilter(this);
    // The drop is handled once the release has reached the pressed button of the bar: placing
    // the element opens its data form, which runs pending events, and the bar that holds the
    // mouse may go meanwhile.
    const QPointer<QWidget> target = window ? window->Widget() : nullptr;
    QTimer::singleShot(0, this, [this, window, target, clientPos] {
      // The window may have closed since the release. The guarded widget and the search of the
      // slots are both tested before the plain window pointer is used.
      if (target && std::find(FWindows.begin(), FWindows.end(), window) != FWindows.end())
        window->PlaceNewElement(clientPos);
      if (TAdditionToolbar *toolbar = TAdditionToolbar::Open())
        toolbar->ReleaseButtons();
    });
    // The release has to reach the button that was pressed, or the button would stay down.
    return false;
  }
  }
}

TKavroInfo &TMainAppWin::GetKavroInfo() {
  // Made at the first request and kept for the life of the window.
  if (!FKavroInfo)
    FKavroInfo = std::make_unique<TKavroInfo>(true);
  return *FKavroInfo;
}

TWindowsInfo &TMainAppWin::GetWindowsInfo() {
  if (!FWindowsInfo)
    FWindowsInfo = std::make_unique<TWindowsInfo>();
  return *FWindowsInfo;
}

namespace {

void TrackLibrary(TOpenDBFile *tracker, const QString &fileName, bool open) {
  // The tracker exists only between LoadWindow and CloseSequence; outside that time, or with no
  // file name, there is nothing to record.
  if (!tracker || fileName.isEmpty())
    return;
  const QFileInfo file(fileName);
  if (open)
    tracker->RegisterOpen(file.absolutePath(), file.fileName());
  else
    tracker->RegisterClose(file.absolutePath(), file.fileName());
}

} // namespace

void TMainAppWin::CloseDatabaseConnection(const QString &fileName) {
  TrackLibrary(FLibraryDBTracker.get(), fileName, false);
}

void TMainAppWin::OpenDatabaseConnection(const QString &fileName) {
  TrackLibrary(FLibraryDBTracker.get(), fileName, true);
}

void TMainAppWin::CloseNetworkLibraries() {
  for (TShellDiagramWindow *w : FWindows)
    if (w)
      w->CloseNetworkLibraries();
}

// The commands keep acting on the active diagram window while the user turns to the main
// window, a dialog or any other form of the program: only another diagram window taking the
// focus changes it. The floating windows stay while the user works in another program, where
// the window system keeps them with the program's windows; they go only with the minimised
// main window.
void TMainAppWin::ShowFloatingForms(bool show) {
  // The active window hides its own floating forms; with no active window only the element toolbar
  // is left to hide.
  if (!show) {
    if (FActiveWindow)
      FActiveWindow->HideFloatingForms();
    else if (AdditionToolbar)
      AdditionToolbar->hide();
    return;
  }
  // The overview of a minimised diagram stays hidden until that diagram is restored.
  if (FActiveWindow)
    if (QWidget *overview = FActiveWindow->OverviewWidget(); overview && !FActiveWindow->Widget()->isMinimized())
      overview->show();
  if (AdditionToolbar)
    AdditionToolbar->show();
}

void TMainAppWin::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange)
    ShowFloatingForms(!isMinimized());
}

// Moves the left edge of a diagram window to just beyond the bar and leaves the right edge where
// it is. A window 800 wide at 0 with a bar over columns 0 to 99 becomes 700 wide at 100. With a
// bar over columns 0 to 699 only 100 would be left, less than the smallest width, so the window is
// returned unchanged.
QRect ClearOfElementBar(const QRect &diagram, const QRect &bar) {
  // Less than this of a diagram window's width left beside the bar is no window to work in.
  constexpr int SmallestWidth = 200;
  // Also leaves the window alone when the bar does not touch it or lies to the right of its
  // middle, where cutting from the left would take away most of the window.
  if (!bar.isValid() || !diagram.intersects(bar) || bar.center().x() > diagram.center().x())
    return diagram;
  QRect r = diagram;
  r.setLeft(bar.right() + 1);
  return r.width() < SmallestWidth ? diagram : r;
}

// The bar's frame is known only once the window manager has framed it: until then its sides are
// taken to be as wide as the main window's.
void TMainAppWin::KeepDiagramsClearOfElementBar() {
  if (!AdditionToolbar || !AdditionToolbar->isVisible())
    return;
  QRect bar = AdditionToolbar->frameGeometry();
  if (bar == AdditionToolbar->geometry())
    bar.adjust(geometry().left() - frameGeometry().left(), 0, frameGeometry().right() - geometry().right(), 0);
  for (TShellDiagramWindow *w : FWindows) {
    if (!w || w->Widget()->isMinimized() || w->Widget()->isMaximized())
      continue;
    QWidget *window = w->Widget();
    const QRect frame = window->frameGeometry();
    const int cut = ClearOfElementBar(frame, bar).left() - frame.left();
    // The cut is measured on the frame but applied to the inner geometry, which works because both
    // have their left edges moved by the same amount.
    if (cut > 0)
      window->setGeometry(window->geometry().adjusted(cut, 0, 0, 0));
  }
}

// The wheel and the keys scroll and steer the active diagram window wherever they start.
void TMainAppWin::wheelEvent(QWheelEvent *event) {
  if (FActiveWindow)
    QCoreApplication::sendEvent(FActiveWindow->Widget(), event);
  else
    QMainWindow::wheelEvent(event);
}

void TMainAppWin::keyPressEvent(QKeyEvent *event) {
  if (FActiveWindow)
    QCoreApplication::sendEvent(FActiveWindow->Widget(), event);
  else
    QMainWindow::keyPressEvent(event);
}

void TMainAppWin::CentreOnMainMonitor(QWidget *form) const {
  const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!form || !screen)
    return;
  const QRect area = screen->availableGeometry();
  form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

// Slots count from 1, and each one starts 16 further right and 24 further down while the right and
// bottom edges stay. For a main window of 1000 by 150 at the origin and a screen 1080 high, slot 3
// gets left 32, top 198, width 968 and height 858.
QRect CascadePlacement(const QRect &mainWindow, int slot, int screenHeight) {
  const int left = mainWindow.left() + 16 * (slot - 1);
  const int top = mainWindow.top() + mainWindow.height() + 24 * (slot - 1);
  const int right = mainWindow.left() + mainWindow.width();
  const int bottom = screenHeight - 24;
  return QRect(left, top, right - left, bottom - top);
}

// Shares the space under the main window among count windows, of which there must be at least one.
// For a main window of 1000 by 150 at the origin and a screen 1080 high the space is 906: three
// windows in rows are 302 high at 150, 452 and 754, and side by side they are 333 wide at 0, 333
// and 666.
QRect TilePlacement(const QRect &mainWindow, int index, int count, int screenHeight, bool horizontally) {
  const int top = mainWindow.top() + mainWindow.height();
  const int space = screenHeight - mainWindow.height() - 24;
  if (horizontally) {
    const int height = space / count;
    return QRect(mainWindow.left(), top + index * height, mainWindow.width(), height);
  }
  const int width = mainWindow.width() / count;
  return QRect(mainWindow.left() + index * width, top, width, space);
}

// Catches a form that has nearly left the desktop, with less than 50 pixels to be seen, and puts
// it back at the edge. One lost below the main monitor goes right under the main window. The last
// step then moves the form wholly onto the work area as far as it fits.
QRect KeepOnDesktop(const QRect &form, const QRect &desktop, const QRect &workArea, const QRect &mainWindow,
                    bool onMainMonitor) {
  QRect r = form;
  const int desktopRight = desktop.left() + desktop.width();
  const int desktopBottom = desktop.top() + desktop.height();
  if (r.left() > desktopRight - 50)
    r.moveLeft(workArea.left() + workArea.width() - 50);
  else if (r.left() + r.width() < desktop.left() + 50)
    r.moveLeft(desktop.left() - r.width() + 50);
  if (r.top() > desktopBottom - 50)
    r.moveTop(onMainMonitor ? mainWindow.top() + mainWindow.height() : workArea.top() + workArea.height() - 50);
  else if (r.top() < desktop.top())
    r.moveTop(desktop.top());
  return KeepWholeOnWorkArea(r, workArea);
}

// A form that is not a handful of pixels on the edge of the screen but whole on it, as far as it
// fits: its title bar and its left edge in reach.
QRect KeepWholeOnWorkArea(const QRect &form, const QRect &workArea) {
  QRect r = form;
  // The right and bottom edges are corrected first, so that the left and top win when the form is
  // too large. A form 2000 wide at 100 on an area of columns 0 to 1919 is first moved to -80 and
  // then to 0.
  if (r.right() > workArea.right())
    r.moveRight(workArea.right());
  if (r.bottom() > workArea.bottom())
    r.moveBottom(workArea.bottom());
  if (r.left() < workArea.left())
    r.moveLeft(workArea.left());
  if (r.top() < workArea.top())
    r.moveTop(workArea.top());
  return r;
}

// The widths of the frame's four sides, all zero while the window has no frame. Placements are
// worked out for whole frames, but setGeometry takes the inside, so the callers subtract these.
QMargins TMainAppWin::WindowFrameMargins() const {
  const QRect frame = frameGeometry();
  const QRect inside = geometry();
  return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
          frame.bottom() - inside.bottom()};
}

QRect TMainAppWin::DefaultPlacement(int slot) const {
  const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Falls back to a height of 768 when no screen is known.
  return CascadePlacement(frameGeometry(), slot, screen ? screen->geometry().height() : 768);
}

void TMainAppWin::Cascade() {
  // The main window moves first because the placements below are measured from its frame.
  move(0, 0);
  for (int i = 0; i < SlotCount; ++i) {
    TShellDiagramWindow *w = FWindows[i];
    if (!w || w->Widget()->isMinimized())
      continue;
    w->Widget()->hide();
    // The remembered places are dropped, so the cascade is not undone by an older arrangement.
    MainWindowState.DiagramRects[i] = {};
    MainWindowState.OverviewRects[i] = {};
    w->Widget()->setGeometry(DefaultPlacement(i + 1).marginsRemoved(WindowFrameMargins()));
    // Follows setGeometry, because the overview is placed anew for a diagram that has moved.
    w->RepositionOverview();
    w->Widget()->show();
  }
}

namespace {

void TileWindows(TMainAppWin &main, const std::array<TShellDiagramWindow *, TMainAppWin::SlotCount> &windows,
                 bool horizontally) {
  main.move(0, 0);
  // Keeps each window's slot beside it: the tiles are numbered without gaps, while the remembered
  // rectangles are stored by slot. With slots 1 and 4 shown there are two tiles, stored at indexes
  // 0 and 3.
  std::vector<std::pair<int, TShellDiagramWindow *>> shown;
  for (int i = 0; i < TMainAppWin::SlotCount; ++i)
    if (windows[i] && !windows[i]->Widget()->isMinimized())
      shown.emplace_back(i, windows[i]);
  const QScreen *screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
  const int screenHeight = screen ? screen->geometry().height() : 768;
  for (std::size_t n = 0; n < shown.size(); ++n) {
    const auto [slot, w] = shown[n];
    const QRect place = TilePlacement(main.frameGeometry(), int(n), int(shown.size()), screenHeight, horizontally)
                            .marginsRemoved(main.WindowFrameMargins());
    MainWindowState.DiagramRects[slot] = ToWinRect(place);
    MainWindowState.OverviewRects[slot] = {};
    w->Widget()->hide();
    w->Widget()->setGeometry(place);
    w->RepositionOverview();
    w->Widget()->show();
  }
}

} // namespace

void TMainAppWin::TileHorizontally() { TileWindows(*this, FWindows, true); }
void TMainAppWin::TileVertically() { TileWindows(*this, FWindows, false); }

// Carries the diagram windows and their overviews along by the distance the main window has moved,
// keeping them on the desktop.
void TMainAppWin::moveEvent(QMoveEvent *event) {
  QMainWindow::moveEvent(event);
  const QPoint now = pos();
  const QPoint offset = now - FLastPosition;
  const bool known = FPositionKnown;
  const bool resized = size() != FLastSize;
  // Stored before the early returns, so that a move that is not passed on does not add to the next
  // one.
  FLastPosition = now;
  FLastSize = size();
  FPositionKnown = true;
  // Only the user's moves take the diagram windows along: maximising, restoring and the
  // window manager's first placement change the size or the state too.
  if (!known || offset.isNull() || resized || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QScreen *screen = this->screen();
  if (!screen)
    return;
  const QRect desktop = screen->virtualGeometry();
  for (TShellDiagramWindow *w : FWindows) {
    if (!w)
      continue;
    // Either may be absent, and each is judged on its own, as the overview may lie on another
    // monitor than its diagram.
    for (QWidget *form : {w->Widget(), w->OverviewWidget()}) {
      if (!form)
        continue;
      const bool onMain = form->screen() == screen;
      const QRect target = KeepOnDesktop(form->frameGeometry().translated(offset), desktop,
                                         form->screen() ? form->screen()->availableGeometry() : desktop,
                                         frameGeometry(), onMain);
      // QWidget's move places the corner of the frame, which matches the target, worked out from
      // frameGeometry.
      form->move(target.topLeft());
    }
  }
}

// A maximised diagram window takes the left edge and width of the main window and keeps its own
// top and height.
void TMainAppWin::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  for (TShellDiagramWindow *w : FWindows)
    if (w && w->Widget()->isMaximized())
      w->Widget()->setGeometry(x(), w->Widget()->y(), width(), w->Widget()->height());
}

void TMainAppWin::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  FPasteTimer->start();
}

// Completes the window once the program's settings have been read: place, user properties,
// trackers, pictures, texts and bars. Until it ends CloseSequence refuses to close.
void TMainAppWin::LoadWindow() {
  FCanClose = false;
  KavroMonitor().StartSection(QStringLiteral("MainAppWin.LoadWindow"));
  // Restores the permission to close and ends the monitor's section even if a step below throws.
  struct TCloseGuard {
    TMainAppWin &Owner;
    ~TCloseGuard() {
      Owner.FCanClose = true;
      KavroMonitor().EndSection();
    }
  } guard{*this};
  setWindowTitle(QStringLiteral("KAVRO - %1").arg(ProgramSettings.UserName.Text()));
  // The window comes back where the user left it. Never placed before, it opens at the top of
  // the screen, the diagram windows' room below it, not centred on whatever window is active
  // at the first start.
  TFormStatePersist::CreateAtRunTime(this);
  if (!testAttribute(Qt::WA_Moved))
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
      move(screen->availableGeometry().topLeft());
  FKavroProperty = std::make_unique<TKavroProperty>();
  FKavroProperty->SetUserFromProfile(ProgramSettings);
  // Diagram texts expand the properties of the network, state and study shown.
  SetTextProperties(FKavroProperty.get());
  const QString computer = TWindowsInfo::GetComputerName();
  const QString windowsUser = TWindowsInfo::GetUserName();
  // From here on OpenDatabaseConnection and CloseDatabaseConnection record libraries; before this
  // they do nothing.
  FLibraryDBTracker = std::make_unique<TOpenDBFile>(windowsUser, QStringLiteral("Library"), computer,
                                                    ProgramSettings.UserName.Text());
  FNetworkDBTracker = std::make_unique<TOpenDBFile>(windowsUser, QStringLiteral("Network"), computer,
                                                    ProgramSettings.UserName.Text());
  BindCompanionWindows();
  DecorateButtons();
  DecorateMenuItems();
  UpdateDocumentButtons();
  FillExcelReportMenus();
  Command(QStringLiteral("SBut_ShowGrid"))->setChecked(ProgramSettings.GridVisible);
  Command(QStringLiteral("SBut_Snap2Grid"))->setChecked(ProgramSettings.GridEnabled);
  UpdateTextBar(nullptr);
  // Measured after the buttons have their final size, because the height of the first row comes
  // from them, and before ArrangeToolbars, which builds on it.
  FBaseHeight = menuBar()->sizeHint().height() + ToolbarRowHeight() + statusBar()->sizeHint().height();
  ArrangeToolbars();
  // The call below toggles, so an element toolbar that is already open must not reach it.
  if (ToolbarVisible(2) && !TAdditionToolbar::Open())
    SBut_ElementTbarClick();
  UpdateMenuState(false);
}

// Closes the diagram windows one by one and then releases trackers and started programs. It
// returns false when the window has to stay open, and it can be entered again: a window waiting in
// the save queue ends this round, and the queue's close begins the next with the slots that are
// left.
bool TMainAppWin::CloseSequence() {
  if (!FCanClose)
    return false;
  // The timer drives the save queue, so it is stopped while the windows close. Each way out that
  // keeps the window open starts it again.
  FPasteTimer->stop();
  if (SaveRunningCount.load() > 0 || !FSaveQueue->IsEmpty()) {
    QApplication::beep();
    ShowInfoMessage(GetMessageText(2, 4000, 11));
    FPasteTimer->start();
    return false;
  }
  // A window saved at closing has gone when the save queue closes the main window again: its
  // entry stays as the first round wrote it.
  if (!FClosing)
    MainWindowState.LastOpenNetworks = {};
  // Tells DiagramWindowClosed to keep the remembered rectangles, and the save queue through its
  // host that the program is closing.
  FClosing = true;
  for (int i = 0; i < SlotCount; ++i) {
    TShellDiagramWindow *w = FWindows[i];
    if (!w)
      continue;
    // Only networks and states with permanent numbers are remembered; numbers from FirstUnsavedId
    // up belong to work that was not saved and could not be opened again.
    if (w->NetworkID() < FirstUnsavedId && w->DataStateID() < FirstUnsavedId)
      MainWindowState.LastOpenNetworks[i] = {w->NetworkID(), w->DataStateID(), w->ShownStudyType(),
                                             w->ShownStudySeq()};
    w->Close();
    // A window that is still in its slot refused, or waits in the save queue, which closes
    // the main window again once it is empty.
    if (FWindows[i]) {
      // An empty queue means that the window refused, so the closing is called off. With a save
      // still waiting the flag stays set for the next round.
      if (FSaveQueue->IsEmpty())
        FClosing = false;
      FPasteTimer->start();
      return false;
    }
  }
  if (TAdditionToolbar *toolbar = TAdditionToolbar::Open()) {
    toolbar->close();
    // Closing the bar may have recorded it as hidden. It was open when the program closed, so the
    // setting is put back and LoadWindow opens it next time.
    ProgramSettings.ToolbarVisible[1] = true;
  }
  FLibraryDBTracker.reset();
  // The database is recorded as closed only if it was open, and before the tracker itself is
  // released.
  if (FNetworkDBTracker && FNetworkDatabaseOpen) {
    const QFileInfo database(QDir::cleanPath(ProgramSettings.NetDBPath.Text()));
    FNetworkDBTracker->RegisterClose(database.absolutePath(), database.fileName());
  }
  FNetworkDBTracker.reset();
  for (TProcessSlot &slot : ProcessSlots)
    EndStartedProgram(slot);
  if (OnShutDown)
    OnShutDown();
  return true;
}

// Ignoring the event keeps the window open; the user can go on working, or the save queue closes
// it later.
void TMainAppWin::closeEvent(QCloseEvent *event) {
  if (CloseSequence())
    event->accept();
  else
    event->ignore();
}
