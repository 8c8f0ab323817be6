// The main window's View and Edit menus and the buttons that share their commands: what each
// command asks of the active diagram window, the program-wide display settings, and when the
// items are enabled, ticked or shown. The window's own work is done by the diagram layer,
// which installs each operation as a named entry (StudyEntryPoints.h).

#include "shell/MainAppWin.h"

#include "foundation/ProgramSettings.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "shell/CompanionInterfaces.h"
#include "shell/MenuItemDefs.h"
#include "shell/ScaleDiagramForm.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/StudyEntryPoints.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

constexpr TMenuItemDef::TKind ViewSub = TMenuItemDef::SubMenu, ViewSep = TMenuItemDef::Separator;

constexpr TMenuItemDef ViewMenuItems[] = {
    {"m_4_1"},           {"m_4_2", "", ViewSub},   {"m_4_3"},           {"m_4_20"},
    {"m_4_4", "", ViewSub}, {"m_4_41", "m_4_4"},   {"m_4_42", "m_4_4", ViewSub}, {"m_4_421", "m_4_42"},
    {"m_4_422", "m_4_42"}, {"m_4_43", "m_4_4"},    {"m_4_44", "m_4_4"}, {"m_4_14", "", ViewSub},
    {"m_4_141", "m_4_14"}, {"m_4_142", "m_4_14"},  {"m_4_143", "m_4_14"}, {"m_4_9", "", ViewSub},
    {"m_4_91", "m_4_9"},   {"m_4_92", "m_4_9"},    {"m_4_10", "", ViewSub}, {"m_4_101", "m_4_10"},
    {"m_4_102", "m_4_10"}, {"m_4_31", "", ViewSub}, {"m_4_311", "m_4_31"}, {"m_4_312", "m_4_31"},
    {"m_4_32", "", ViewSub}, {"m_4_321", "m_4_32"}, {"m_4_322", "m_4_32"}, {"m_4_33", "", ViewSub},
    {"m_4_331", "m_4_33"}, {"m_4_332", "m_4_33"},  {"m_4_34", "", ViewSub}, {"m_4_341", "m_4_34"},
    {"m_4_342", "m_4_34"}, {"m_4_13"},             {"-", "", ViewSep},  {"m_4_5"},
    {"m_4_6"},             {"m_4_7"},              {"m_4_8"},           {"m_4_36"},
    {"-", "", ViewSep},    {"m_4_11"},             {"m_4_35"},          {"m_4_12"},
    {"-", "", ViewSep},    {"m_4_15"},             {"m_4_16"},          {"m_4_17"},
    {"m_4_18"},            {"m_4_19"},             {"m_4_30"},          {"m_4_40"},
    {"m_4_50"},            {"m_4_60"},             {"m_4_80"},          {"m_4_70"},
    {"m_4_90"}};

constexpr TMenuItemDef EditMenuItems[] = {
    {"m_3_13"},          {"m_3_11"},          {"m_3_12"},          {"m_3_9"},
    {"-", "", ViewSep},  {"m_3_3", "", ViewSub}, {"m_3_31", "m_3_3"}, {"m_3_32", "m_3_3"},
    {"m_3_33", "m_3_3"}, {"m_3_34", "m_3_3"},  {"m_3_6", "", ViewSub}, {"m_3_61", "m_3_6"},
    {"m_3_62", "m_3_6"}, {"m_3_63", "m_3_6"},  {"m_3_64", "m_3_6"},  {"m_3_5", "", ViewSub},
    {"m_3_52", "m_3_5"}, {"m_3_51", "m_3_5"},  {"m_3_53", "m_3_5"},  {"m_3_54", "m_3_5"},
    {"-", "", ViewSep},  {"m_3_10"},           {"m_3_4"},           {"m_3_1"},
    {"m_3_7"}};

// Items that show a tick.
constexpr const char *TickedViewItems[] = {"m_4_3", "m_4_20", "m_4_43", "m_4_44", "m_4_8",
                                           "m_4_36", "m_4_11", "m_4_35", "m_4_12"};

constexpr TMenuEntryCommand ViewEntryCommands[] = {
    {"m_4_20", "SBut_VoltageLevelKey", "ToggleVoltageLevelKey", 0, 0, "The voltage-level key"},
    {"m_4_421", "", "SetProtDeviceIDsShown", 1, 0, "Showing protection device identifiers"},
    {"m_4_422", "", "SetProtDeviceIDsShown", 0, 0, "Hiding protection device identifiers"},
    {"m_4_141", "", "SetAllResultLabelsShown", 1, 0, "Showing element results"},
    {"m_4_142", "", "SetAllResultLabelsShown", 0, 0, "Hiding element results"},
    {"m_4_143", "", "ShowResultTree", 0, 0, "The data and results selection"},
    {"m_4_91", "", "SetBusbarIDsShown", 1, 0, "Showing busbar identifiers"},
    {"m_4_92", "", "SetBusbarIDsShown", 0, 0, "Hiding busbar identifiers"},
    {"m_4_101", "", "SetAllDocMarkersShown", 1, 0, "Showing document markers"},
    {"m_4_102", "", "SetAllDocMarkersShown", 0, 0, "Hiding document markers"},
    {"m_4_311", "", "SetAuxiliarySymbolsShown", 1, 8, "Showing AVR and governor symbols"},
    {"m_4_312", "", "SetAuxiliarySymbolsShown", 0, 8, "Hiding AVR and governor symbols"},
    {"m_4_321", "", "SetAuxiliarySymbolsShown", 1, 7, "Showing mechanical load symbols"},
    {"m_4_322", "", "SetAuxiliarySymbolsShown", 0, 7, "Hiding mechanical load symbols"},
    {"m_4_331", "", "SetAuxiliarySymbolsShown", 1, 1, "Showing measured voltage distortion symbols"},
    {"m_4_332", "", "SetAuxiliarySymbolsShown", 0, 1, "Hiding measured voltage distortion symbols"},
    {"m_4_341", "", "SetAllWithstandSymbolsShown", 1, 0, "Showing cable withstand symbols"},
    {"m_4_342", "", "SetAllWithstandSymbolsShown", 0, 0, "Hiding cable withstand symbols"},
    {"m_4_16", "", "ShowStudyResultForm", 8, 0, "The G5/4 form"},
    {"m_4_17", "", "ShowStudyResultForm", 4, 0, "The transient graph"},
    {"m_4_18", "", "ShowStudyResultForm", 6, 0, "The harmonic impedance graph"},
    {"m_4_19", "", "ShowStudyResultForm", 3, 0, "The harmonic waveform"},
    {"m_4_30", "", "ShowStudyResultForm", 101, 0, "The protection analyser"},
    {"m_4_40", "", "ShowStudyResultForm", 9, 0, "The arc-flash report"},
    {"m_4_50", "", "ShowStudyResultForm", 104, 0, "The protection setting"},
    {"m_4_70", "", "ShowProtectionControlPanel", 0, 0, "The protection control panel"},
    {"m_4_90", "", "ShowSequenceOfOperation", 0, 0, "The protection sequence of operation"},
};

constexpr TMenuEntryCommand EditEntryCommands[] = {
    {"m_3_13", "", "DeleteClick", 0, 0, "Deleting from the diagram"},
    {"m_3_11", "", "CutClick", 0, 0, "Cutting from the diagram"},
    {"m_3_12", "", "CopyClick", 0, 0, "Copying from the diagram"},
    {"m_3_31", "", "BeginFrameOnHit", 0, 0, "Selecting a block of the diagram"},
    {"m_3_32", "", "BeginFrameMove", 0, 0, "Moving the diagram"},
    {"m_3_34", "", "CopyDiagramTo", 0, 0, "Copying the diagram"},
    {"m_3_61", "SBut_Find", "ShowNameSearch", 0, 0, "Finding an element by name"},
    {"m_3_62", "", "FindFaultedElement", 0, 0, "Finding the faulted element"},
    {"m_3_63", "", "ScrollToSummaryBox", 0, 0, "Finding the summary results"},
    {"m_3_64", "", "ScrollToVoltageLevelKey", 0, 0, "Finding the voltage-level key"},
    {"m_3_52", "SBut_ProtNewSetGraph", "ShowSelCurveNormal", 0, 0, "The protection device selection"},
    {"m_3_51", "SBut_ProtOpenSetGraph", "ShowProtectionGraphManager", 0, 0, "The protection graph manager"},
    {"m_3_53", "SBut_ProtEditSetting", "ShowSelCurveEditSetting", 0, 0, "The protection setting edit"},
    {"m_3_54", "SBut_ProtSettingReport", "ShowProtSettingForm", 0, 0, "The protection setting report"},
    {"m_3_10", "", "ShowResultTree", 0, 0, "The data and results selection"},
    {"m_3_4", "", "GroupSwitching", 0, 0, "Switching a group in or out"},
    {"m_3_1", "", "ShowBusbarThickness", 0, 0, "Adjusting the busbar thickness"},
    {"m_3_7", "SBut_NetProperties", "NetPropertiesClick", 0, 0, "The network properties"},
};

// Commands that act only in some modes of the window: Paste, move and bus thickness in mode 0,
// the name search in modes 0 and 9 (the protection results).
struct TModeGuard {
  const char *Item;
  const char *Button;
  bool InResults;
};
constexpr TModeGuard ModeGuards[] = {
    {"m_3_9", "SBut_Paste", false}, {"m_3_32", "", false}, {"m_3_1", "", false}, {"m_3_61", "SBut_Find", true}};
constexpr int ModeProtectionResults = 9;

// The result forms of the View menu that a shown study brings in.
constexpr std::pair<int, const char *> ViewResultItems[] = {{3, "m_4_15"},   {3, "m_4_19"},  {8, "m_4_16"},
                                                            {4, "m_4_17"},   {6, "m_4_18"},  {101, "m_4_30"},
                                                            {9, "m_4_40"},   {104, "m_4_50"}, {103, "m_4_80"}};

} // namespace

void TMainAppWin::EnableItems(std::initializer_list<const char *> names, bool enabled) const {
  for (const char *name : names)
    if (QAction *a = Command(QLatin1String(name)))
      a->setEnabled(enabled);
}

void TMainAppWin::ShowItems(std::initializer_list<const char *> names, bool shown) const {
  for (const char *name : names)
    if (QAction *a = Command(QLatin1String(name)))
      a->setVisible(shown);
}

bool TMainAppWin::ItemEnabled(const char *name) const {
  const QAction *a = Command(QLatin1String(name));
  return a && a->isEnabled();
}

void TMainAppWin::CreateViewEditMenus() {
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_4_0")), ViewMenuItems, std::size(ViewMenuItems));
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_3_0")), EditMenuItems, std::size(EditMenuItems));
  for (const char *name : TickedViewItems)
    Command(QLatin1String(name))->setCheckable(true);
  Command(QStringLiteral("m_4_11"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  Command(QStringLiteral("m_4_13"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  const std::pair<const char *, QKeySequence> editKeys[] = {
      {"m_3_13", QKeySequence(Qt::Key_Delete)},    {"m_3_11", QKeySequence(Qt::CTRL | Qt::Key_X)},
      {"m_3_12", QKeySequence(Qt::CTRL | Qt::Key_C)}, {"m_3_9", QKeySequence(Qt::CTRL | Qt::Key_V)},
      {"m_3_31", QKeySequence(Qt::CTRL | Qt::Key_A)}, {"m_3_32", QKeySequence(Qt::CTRL | Qt::Key_M)},
      {"m_3_61", QKeySequence(Qt::CTRL | Qt::Key_F)}};
  for (const auto &[name, keys] : editKeys)
    Command(QLatin1String(name))->setShortcut(keys);
}

void TMainAppWin::CreateViewEditCommands() {
  AddEntryCommands(ViewEntryCommands, std::size(ViewEntryCommands));
  AddEntryCommands(EditEntryCommands, std::size(EditEntryCommands));
  // Paste is the window's own: it reads the clipboard it answers the paste timer about.
  FCommandRuns[QStringLiteral("m_3_9")] = [this] {
    if (FActiveWindow)
      FActiveWindow->PasteFromClipboard();
  };
  for (const TModeGuard &guard : ModeGuards) {
    const QString item = QLatin1String(guard.Item);
    const std::function<void()> run = FCommandRuns[item];
    const bool inResults = guard.InResults;
    const auto guarded = [this, run, inResults] {
      const int mode = FActiveWindow ? FActiveWindow->Mode() : -1;
      if (mode == TShellDiagramWindow::ModeNormal || (inResults && mode == ModeProtectionResults))
        run();
    };
    FCommandRuns[item] = guarded;
    if (*guard.Button)
      FCommandRuns[QLatin1String(guard.Button)] = guarded;
  }
  CreateViewCommands();
  CreateTextBarCommands();
  FMenuRules[QStringLiteral("m_4_0")] = [this] { ViewMenuRules(); };
  FMenuRules[QStringLiteral("m_3_0")] = [this] { EditMenuRules(); };
  const std::pair<const char *, std::function<void()>> subMenuRules[] = {
      {"m_4_2", [this] { EnableItems({"m_4_22"}, true); }},
      {"m_4_4", [this] { ProtectionLinksMenuRules(); }},
      {"m_3_3",
       [this] {
         EnableItems({"m_3_31", "m_3_32", "m_3_33", "m_3_34"}, FActiveWindow != nullptr);
       }},
      {"m_3_6", [this] { FindMenuRules(); }},
      {"m_3_5", [this] { EnableItems({"m_3_53"}, true); }},
  };
  for (const auto &[name, rules] : subMenuRules)
    connect(findChild<QMenu *>(QLatin1String(name)), &QMenu::aboutToShow, this, rules);
}

// The View commands that do more than hand the window to an entry.
void TMainAppWin::CreateViewCommands() {
  const auto onWindow = [this](std::function<void(TShellDiagramWindow &)> run) {
    return [this, run = std::move(run)] {
      if (FActiveWindow)
        run(*FActiveWindow);
    };
  };
  // The zoom commands: the menu items give the window the focus, the buttons do not.
  const std::tuple<const char *, const char *, QKeySequence, std::function<void(TShellDiagramWindow &)>> zooms[] = {
      {"m_4_5", "SBut_Zoom1to1", {}, [](TShellDiagramWindow &w) { w.Zoom1to1Click(); }},
      {"m_4_6", "SBut_ZoomIn", QKeySequence(Qt::CTRL | Qt::Key_Equal),
       [](TShellDiagramWindow &w) { w.SetZoom(w.Zoom() * 1.25); }},
      {"m_4_7", "SBut_ZoomOut", QKeySequence(Qt::CTRL | Qt::Key_Minus),
       [](TShellDiagramWindow &w) { w.SetZoom(w.Zoom() / 1.25); }},
      {"m_4_36", "SBut_Pan", {}, [](TShellDiagramWindow &w) { w.SetPanTool(!w.PanToolOn()); }},
  };
  for (const auto &[item, button, keys, run] : zooms) {
    Command(QLatin1String(item))->setShortcut(keys);
    const auto act = [this, run = run](bool focus) {
      if (!FActiveWindow)
        return;
      run(*FActiveWindow);
      if (focus)
        FActiveWindow->GiveFocus();
      UpdateMenuState(true);
    };
    FCommandRuns[QLatin1String(item)] = [act] { act(true); };
    FCommandRuns[QLatin1String(button)] = [act] { act(false); };
  }
  const auto explorer = [this] { NetworkExplorerClick(); };
  const auto protectionLinks = [this] {
    if (FActiveWindow)
      RunStudyEntryPoint(QStringLiteral("SetProtectionLinksShown"), *FActiveWindow,
                         FActiveWindow->ProtectionLinksShown() ? 0 : 1, 0, QStringLiteral("Showing protection links"));
  };
  const auto zoomWindow = [this] {
    if (!FActiveWindow)
      return;
    RunStudyEntryPoint(QStringLiteral("TogZoomClick"), *FActiveWindow, 0, 0, QStringLiteral("The overview window"));
    UpdateZoomWindowCheck();
  };
  // A menu item that ticks itself hands its new tick to its button, which holds the setting.
  const auto tickButton = [this](const char *item, const char *button) {
    Command(QLatin1String(button))->setChecked(Command(QLatin1String(item))->isChecked());
  };
  const auto grid = [this] { SetGridVisible(Command(QStringLiteral("SBut_ShowGrid"))->isChecked()); };
  const auto ruler = [this] { SetRulerVisible(Command(QStringLiteral("SBut_Ruler"))->isChecked()); };
  const auto isolated = onWindow([](TShellDiagramWindow &w) { w.ToggleIsolatedAreas(); });
  FCommandRuns[QStringLiteral("m_3_33")] = [this] { ScaleDiagramClick(FActiveWindow); };
  const std::pair<std::vector<const char *>, std::function<void()>> commands[] = {
      {{"m_4_1", "SBut_NetExplorer"}, explorer},
      {{"m_4_3", "SBut_IsolatedAreas"}, isolated},
      {{"m_4_41", "SBut_ShowProtLinks"}, protectionLinks},
      {{"m_4_43"}, [this] { SetNetworkSwitch(&TViewingOptions::ProtTextLines, Command(QStringLiteral("m_4_43"))); }},
      {{"m_4_44"}, [this] { SetNetworkSwitch(&TViewingOptions::ProtMarker, Command(QStringLiteral("m_4_44"))); }},
      {{"m_4_13"}, onWindow([](TShellDiagramWindow &w) { w.RefreshDiagram(); })},
      {{"m_4_8", "SBut_ZoomWindow"}, zoomWindow},
      {{"SBut_ShowGrid"}, grid},
      {{"m_4_11"},
       [tickButton, grid] {
         tickButton("m_4_11", "SBut_ShowGrid");
         grid();
       }},
      {{"SBut_Snap2Grid"}, [this] { SetSnapToGrid(Command(QStringLiteral("SBut_Snap2Grid"))->isChecked()); }},
      {{"SBut_Ruler"}, ruler},
      {{"m_4_35"},
       [tickButton, ruler] {
         tickButton("m_4_35", "SBut_Ruler");
         ruler();
       }},
      {{"m_4_12", "SBut_ViewHotSpots"}, [this] { SetHotSpotsShown(!ProgramSettings.ShowHotSpots); }},
      {{"m_4_15"},
       [this] {
         if (FActiveWindow)
           RunStudyEntryPoint(QStringLiteral("ShowStudyResultForm"), *FActiveWindow, FActiveWindow->ShownStudyType(),
                              0, QStringLiteral("The trackbar"));
       }},
      {{"m_4_60"}, [this] { ShowCompanionForActiveWindow(FTabulonBinding.get(), QStringLiteral("The results table")); }},
      {{"m_4_80"},
       [this] {
         ShowCompanionForActiveWindow(FWexholtBinding.get(), QStringLiteral("The make-and-break analyser"));
       }},
  };
  for (const auto &[names, run] : commands)
    for (const char *name : names)
      FCommandRuns[QLatin1String(name)] = run;
}

void TMainAppWin::SetNetworkSwitch(bool TViewingOptions::*option, QAction *item) {
  if (!FActiveWindow || !FActiveWindow->Network() || !FActiveWindow->Network()->ViewingOptions)
    return;
  // The item has ticked itself: its new tick is the opposite of the one it showed.
  FActiveWindow->Network()->ViewingOptions.get()->*option = item->isChecked();
  FActiveWindow->RefreshDiagram();
}

void TMainAppWin::UpdateZoomWindowCheck() {
  Command(QStringLiteral("SBut_ZoomWindow"))->setChecked(FActiveWindow && FActiveWindow->OverviewOpen());
}

void TMainAppWin::ViewMenuRules() {
  TShellDiagramWindow *w = FActiveWindow;
  const bool active = w != nullptr;
  EnableItems({"m_4_1"}, IsNetworkDatabaseOpen());
  EnableItems({"m_4_3"}, active);
  Command(QStringLiteral("m_4_3"))->setChecked(active && w->IsolatedAreasGreyed());
  const bool protectionResults = active && w->ShownStudyType() == 5 && w->Mode() == ModeProtectionResults;
  if (protectionResults) {
    EnableItems({"m_4_4"}, false);
    ShowItems({"m_4_70", "m_4_90"}, w->HasPostProtectionStudy());
  } else {
    EnableItems({"m_4_4"}, active && w->CountElementsOfType(11) > 0);
    ShowItems({"m_4_70", "m_4_90"}, false);
  }
  for (const auto &[item, button] : {std::pair{"m_4_5", "SBut_Zoom1to1"}, {"m_4_6", "SBut_ZoomIn"},
                                     {"m_4_7", "SBut_ZoomOut"}, {"m_4_36", "SBut_Pan"}})
    EnableItems({item}, ItemEnabled(button));
  EnableItems({"m_4_8", "m_4_9", "m_4_10", "m_4_20", "m_4_31", "m_4_32", "m_4_11", "m_4_12", "m_4_13", "m_4_14"},
              active);
  const std::pair<const char *, bool> ticks[] = {
      {"m_4_20", Command(QStringLiteral("SBut_VoltageLevelKey"))->isChecked()},
      {"m_4_11", ProgramSettings.GridVisible},
      {"m_4_12", ProgramSettings.ShowHotSpots},
      {"m_4_35", ProgramSettings.RulerOptions && ProgramSettings.RulerOptions->Visible},
      {"m_4_36", Command(QStringLiteral("SBut_Pan"))->isChecked()},
      {"m_4_8", Command(QStringLiteral("SBut_ZoomWindow"))->isChecked()}};
  for (const auto &[name, ticked] : ticks)
    Command(QLatin1String(name))->setChecked(ticked);
  ShowItems({"m_4_15", "m_4_16", "m_4_17", "m_4_18", "m_4_19", "m_4_30", "m_4_40", "m_4_50", "m_4_60", "m_4_80"},
            false);
  if (!active)
    return;
  for (const auto &[studyType, item] : ViewResultItems)
    if (studyType == w->ShownStudyType())
      ShowItems({item}, true);
  ShowItems({"m_4_60"}, ItemEnabled("SBut_OpenTable"));
  Command(QStringLiteral("m_4_18"))->setText(ImpedanceGraphCaption());
}

void TMainAppWin::ProtectionLinksMenuRules() {
  const TViewingOptions *options = FActiveWindow && FActiveWindow->Network() ? FActiveWindow->Network()->ViewingOptions.get()
                                                                             : nullptr;
  const std::pair<const char *, bool> switches[] = {{"m_4_43", options && options->ProtTextLines},
                                                    {"m_4_44", options && options->ProtMarker}};
  for (const auto &[name, on] : switches) {
    Command(QLatin1String(name))->setEnabled(options != nullptr);
    Command(QLatin1String(name))->setChecked(on);
  }
}

void TMainAppWin::EditMenuRules() {
  TShellDiagramWindow *w = FActiveWindow;
  const char *const windowItems[] = {"m_3_1", "m_3_3", "m_3_4", "m_3_5", "m_3_6", "m_3_11"};
  if (!w) {
    for (const char *name : windowItems)
      EnableItems({name}, false);
  } else {
    EnableItems({"m_3_6"}, true);
    const bool protection = w->ShownStudyType() == 5;
    const bool normal = w->Mode() == TShellDiagramWindow::ModeNormal;
    EnableItems({"m_3_3", "m_3_4", "m_3_5"}, !protection);
    EnableItems({"m_3_1"}, !protection && normal);
    EnableItems({"m_3_11"}, !protection && ((normal && w->HasSelectedItem()) || w->HasFramedBlock()));
  }
  EnableItems({"m_3_7"}, ItemEnabled("m_3_3"));
  EnableItems({"m_3_12", "m_3_13"}, ItemEnabled("m_3_11"));
  EnableItems({"m_3_9"}, ItemEnabled("SBut_Paste"));
}

void TMainAppWin::FindMenuRules() {
  TShellDiagramWindow *w = FActiveWindow;
  EnableItems({"m_3_61"}, w != nullptr);
  EnableItems({"m_3_63"}, w && w->SummaryBoxShown());
  EnableItems({"m_3_64"}, w && w->VoltageLevelKeyShown());
  EnableItems({"m_3_62"}, w && w->HasFaultedElement());
}

namespace {

// The text bar's style buttons and the bit each sets; Transparent sets the opaque background
// when it comes up.
struct TTextStyleButton {
  const char *Name;
  int Bit;
  bool SetWhenDown;
};
constexpr TTextStyleButton TextStyleButtons[] = {{"SBut_Bold", 1, true},      {"SBut_Italic", 2, true},
                                                 {"SBut_StrikeOut", 8, true}, {"SBut_Underline", 4, true},
                                                 {"SBut_Transparent", 16, false}};
constexpr int TextTypeCode = 128;

} // namespace

// The text bar acts on the text selected in the active window. Add Text starts adding a text
// while it is held down, as the element-addition toolbar's buttons do.
void TMainAppWin::CreateTextBarCommands() {
  for (const TTextStyleButton &b : TextStyleButtons) {
    const QString name = QLatin1String(b.Name);
    const int bit = b.Bit;
    const bool setWhenDown = b.SetWhenDown;
    FCommandRuns[name] = [this, name, bit, setWhenDown] {
      if (FActiveWindow)
        RunStudyEntryPoint(QStringLiteral("SetTextStyleBit"), *FActiveWindow, bit,
                           Command(name)->isChecked() == setWhenDown ? 1 : 0, QStringLiteral("Styling a text"));
    };
  }
  FCommandRuns[QStringLiteral("SBut_Rotate")] = [this] {
    if (FActiveWindow)
      RunStudyEntryPoint(QStringLiteral("RotateText"), *FActiveWindow, 0, 0, QStringLiteral("Turning a text"));
  };
  QAction *addText = Command(QStringLiteral("SBut_AddText"));
  for (QToolBar *bar : findChildren<QToolBar *>())
    if (auto *button = qobject_cast<QAbstractButton *>(bar->widgetForAction(addText))) {
      // A button reacts only to the left mouse button.
      connect(button, &QAbstractButton::pressed, this, [this] { StartAdd(TextTypeCode, 0); });
      connect(button, &QAbstractButton::released, this, [this] {
        if (Adding())
          FinishAdd();
      });
    }
}
