// The main window's Calculate and Results menus: which study each command starts, which items
// each menu offers for the study the active window shows, the pop-up buttons, the stand-alone
// arc-flash calculator and the Excel report workbooks registered for load-flow results.

#include "shell/MainAppWin.h"

#include "components/listings/StudyResultsHandOver.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppProperty.h"
#include "foundation/Utils.h"
#include "office/MSApp.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "shell/CompanionInterfaces.h"
#include "shell/MenuItemDefs.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/StudyEntryPoints.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include <array>
#include <map>
#include <span>

namespace {

constexpr TMenuItemDef::TKind CalcSub = TMenuItemDef::SubMenu, CalcSep = TMenuItemDef::Separator;

// The sequence that asks a study's entry for a new study.
constexpr int NewStudySequence = -12;

constexpr TMenuItemDef CalculateMenuItems[] = {
    {"m_5_1"},          {"m_5_2"},           {"m_5_20", "", CalcSub}, {"m_5_201", "m_5_20"}, {"m_5_202", "m_5_20"},
    {"m_5_3"},          {"m_5_4"},           {"m_5_5"},               {"m_5_6", "", CalcSub}, {"m_5_61", "m_5_6"},
    {"m_5_62", "m_5_6"}, {"m_5_63", "m_5_6"}, {"m_5_7"},              {"m_5_8"},              {"m_5_9"},
    {"m_5_10", "", CalcSub}, {"m_5_101", "m_5_10"}, {"m_5_102", "m_5_10"}};

constexpr TMenuItemDef ResultsMenuItems[] = {
    {"m_6_1"},  {"-", "", CalcSep}, {"m_6_2"}, {"m_6_3"}, {"m_6_4"}, {"m_6_5"}, {"-", "", CalcSep}, {"m_6_6"},
    {"m_6_7"},  {"m_6_9"}, {"m_6_8", "", CalcSub}, {"m_6_81", "m_6_8"}, {"m_6_82", "m_6_8"}, {"m_6_83", "m_6_8"},
    {"m_6_10", "", CalcSub}, {"m_6_101", "m_6_10"}, {"m_6_102", "m_6_10"}, {"m_6_103", "m_6_10"}, {"m_6_900"},
    {"N28", "", CalcSep}, {"m_6_11", "", CalcSub}, {"m_6_12", "", CalcSub}, {"m_6_13", "", CalcSub},
    {"m_6_14", "", CalcSub}, {"m_6_15", "", CalcSub}, {"m_6_16", "", CalcSub}, {"m_6_17", "", CalcSub},
    {"-", "", CalcSep}, {"m_6_20"}, {"m_6_21"}, {"m_6_22"}, {"m_6_23"}, {"m_6_24"}, {"m_6_25"}, {"m_6_26"},
    {"m_6_27"}, {"m_6_28"}};

// The Excel report sub-menus and the study kind (Calc_ID) each lists.
struct TExcelReportMenu {
  const char *Name;
  int CalcId;
};
constexpr TExcelReportMenu ExcelReportMenus[] = {{"m_6_11", 1}, {"m_6_12", 2}, {"m_6_13", 3}, {"m_6_14", 4},
                                                 {"m_6_15", 5}, {"m_6_16", 6}, {"m_6_17", 7}};


// The Calculate commands start their studies with a new study's sequence.
constexpr TMenuEntryCommand StudyCommands[] = {
    {"m_5_1", "SBut_Loadflow", "ShowLoadflowStudy", NewStudySequence, 0, "The load-flow study"},
    {"m_5_2", "", "ShowFaultStudy", NewStudySequence, 1, "The fault study"},
    {"m_5_201", "", "ShowFaultStudy", NewStudySequence, 1, "The fault study"},
    {"m_5_202", "", "ShowMakeBreakStudy", NewStudySequence, 0, "The make-and-break study"},
    {"m_5_3", "SBut_909", "ShowIEC909Study", NewStudySequence, 0, "The IEC 909 study"},
    {"m_5_4", "SBut_Injection", "ShowInjectionStudy", NewStudySequence, 0, "The harmonic injection study"},
    {"m_5_5", "SBut_Impedance", "ShowImpedanceStudy", NewStudySequence, 0, "The harmonic impedance study"},
    {"m_5_61", "SBut_ProtStabilityCheck", "ShowProtectionStudy", NewStudySequence, 1, "The protection stability check"},
    {"m_5_62", "SBut_ProtStudy", "ShowProtectionStudy", NewStudySequence, 0, "The protection coordination study"},
    {"m_5_63", "SBut_ProtAnalyser", "ShowProtFaultSurveyForm", NewStudySequence, 0, "The protection fault survey"},
    {"m_5_7", "SBut_Transient", "ShowTransientStudy", NewStudySequence, 0, "The transient stability study"},
    {"m_5_8", "SBut_G54", "ShowG54Study", NewStudySequence, 0, "The G5/4 assessment"},
    {"m_5_9", "", "ShowArcFlashForm", NewStudySequence, 0, "The arc-flash study"},
    {"m_5_101", "", "ShowArcFlashForm", NewStudySequence, 0, "The arc-flash study"},
};

// The study items that need an active window.
constexpr const char *WindowStudyItems[] = {"m_5_1", "m_5_2", "m_5_3", "m_5_4", "m_5_5",
                                            "m_5_6", "m_5_7", "m_5_8", "m_5_9", "m_5_10"};

constexpr TMenuEntryCommand ResultsEntryCommands[] = {
    {"m_6_1", "SBut_SelectDataRes", "ShowResultTree", 0, 0, "The data and results selection"},
    {"m_6_2", "SBut_ShowData", "ShowElementData", 0, 0, "The element data labels"},
    {"m_6_4", "", "ShowNetworkExplorer", 2, 0, "The network database explorer"},
    {"m_6_6", "SBut_ViewListing", "ShowStudyListingForm", 1, 0, "The study listing"},
    {"m_6_7", "", "ShowStudyListingForm", 2, 0, "The device results listing"},
    {"m_6_9", "", "ShowStudyListingForm", 3, 0, "The setting data listing"},
    {"m_6_81", "", "ShowExportingForm", 2, 0, "The study listing export"},
    {"m_6_82", "", "ShowExportingForm", 1, 0, "The study listing export"},
    {"m_6_83", "", "ShowExportingForm", 3, 0, "The study listing export"},
    {"m_6_20", "", "ShowStudyResultForm", 3, 0, "The harmonic waveform"},
    {"m_6_21", "", "ShowStudyResultForm", 4, 0, "The transient graph"},
    {"m_6_22", "", "ShowStudyResultForm", 6, 0, "The harmonic impedance graph"},
    {"m_6_23", "", "ShowStudyResultForm", 101, 0, "The protection analyser"},
    {"m_6_24", "", "ShowStudyResultForm", 9, 0, "The arc-flash report"},
    {"m_6_25", "", "ShowBusbarVoltageProfileReport", 0, 0, "The transient busbar voltage profile report"},
    {"m_6_26", "", "ShowStudyResultForm", 104, 0, "The protection setting"},
    {"m_6_28", "", "ShowSequenceOfOperation", 0, 0, "The protection sequence of operation"},
};

// Open Data / Results Listing: the CSV listing number each item opens.
constexpr std::pair<const char *, int> OpenListingCommands[] = {{"m_6_101", 2}, {"m_6_102", 1}, {"m_6_103", 3}};

// What the Results menu does with an item for the study the active window shows.
enum class TResultsItemRule { Keep, On, Off, Hidden };
enum TResultsCase { rcNoWindow, rcNoStudy, rcProtection, rcG54, rcOtherStudy, ResultsCaseCount };
struct TResultsItemRow {
  std::vector<const char *> Names;
  std::array<TResultsItemRule, ResultsCaseCount> Rules;
};
const std::vector<TResultsItemRow> &ResultsItemRules() {
  using RR = TResultsItemRule;
  static const std::vector<TResultsItemRow> rows = {
      {{"m_6_2", "m_6_4"}, {RR::Off, RR::On, RR::Off, RR::On, RR::On}},
      {{"m_6_3"}, {RR::Off, RR::Off, RR::On, RR::On, RR::On}},
      {{"m_6_5"}, {RR::Off, RR::On, RR::Hidden, RR::On, RR::On}},
      {{"m_6_6"}, {RR::Off, RR::Off, RR::On, RR::On, RR::On}},
      {{"m_6_7", "m_6_9"}, {RR::Hidden, RR::Hidden, RR::On, RR::Hidden, RR::Hidden}},
      {{"m_6_8", "m_6_10"}, {RR::Off, RR::Off, RR::On, RR::Hidden, RR::On}},
      {{"m_6_900", "m_6_28"}, {RR::Hidden, RR::Hidden, RR::On, RR::Hidden, RR::Hidden}},
      {{"m_6_20", "m_6_21", "m_6_22", "m_6_23", "m_6_24", "m_6_25", "m_6_26", "m_6_27"},
       {RR::Hidden, RR::Hidden, RR::Hidden, RR::Hidden, RR::Hidden}},
  };
  return rows;
}

// The result forms a shown study brings into the Results menu (any study but 5 and 8).
constexpr std::pair<int, const char *> StudyResultItems[] = {{3, "m_6_20"},   {4, "m_6_21"},   {4, "m_6_25"},
                                                             {6, "m_6_22"},   {101, "m_6_23"}, {9, "m_6_24"},
                                                             {104, "m_6_26"}, {103, "m_6_27"}};

TResultsCase ResultsCaseOf(const TShellDiagramWindow *window) {
  if (!window)
    return rcNoWindow;
  switch (window->ShownStudyType()) {
  case 0:
    return rcNoStudy;
  case 5:
    return rcProtection;
  case 8:
    return rcG54;
  default:
    return window->ShownStudyType() > 0 ? rcOtherStudy : rcNoStudy;
  }
}

void ApplyResultsItemRule(QAction *item, TResultsItemRule rule) {
  if (!item || rule == TResultsItemRule::Keep)
    return;
  item->setVisible(rule != TResultsItemRule::Hidden);
  if (rule != TResultsItemRule::Hidden)
    item->setEnabled(rule == TResultsItemRule::On);
}

// The name of the stand-alone arc-flash calculator's program file in its folder.
const QString ArcFlashCalculatorProgram = QStringLiteral("Drevant");

} // namespace

void TMainAppWin::CreateCalculateMenus() {
  MakeAndBreakEnabled = HasCommandLineSwitch(QStringLiteral("makeandbreak"));
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_5_0")), CalculateMenuItems, std::size(CalculateMenuItems));
  AddEntryCommands(StudyCommands, std::size(StudyCommands));
  FCommandRuns[QStringLiteral("m_5_102")] = [this] { RunArcFlashCalculator(); };
  FCommandRuns[QStringLiteral("SBut_Fault")] = [this] {
    if (IsMakeAndBreakEnabled())
      PopUpBelowButton(QStringLiteral("SBut_Fault"), findChild<QMenu *>(QStringLiteral("PuMenu_FaultCalcs")));
    else
      FCommandRuns[QStringLiteral("m_5_2")]();
  };
  FCommandRuns[QStringLiteral("SBut_Protection")] = [this] {
    PopUpBelowButton(QStringLiteral("SBut_Protection"), findChild<QMenu *>(QStringLiteral("PuMenu_ProtCalcs")));
  };
  FCommandRuns[QStringLiteral("SBut_ArcFlash")] = [this] {
    if (IsArcFlashCalculatorInstalled())
      PopUpBelowButton(QStringLiteral("SBut_ArcFlash"), findChild<QMenu *>(QStringLiteral("PuMenu_ArcFlashCalcs")));
    else
      FCommandRuns[QStringLiteral("m_5_9")]();
  };
  for (const char *name : {"PuMenu_FaultCalcs", "PuMenu_ProtCalcs", "PuMenu_ArcFlashCalcs"})
    (new QMenu(this))->setObjectName(QLatin1String(name));
  FMenuRules[QStringLiteral("m_5_0")] = [this] { CalculateMenuRules(); };
}

void TMainAppWin::CreateResultsMenus() {
  AddMenuItems(*this, findChild<QMenu *>(QStringLiteral("m_6_0")), ResultsMenuItems, std::size(ResultsMenuItems));
  AddEntryCommands(ResultsEntryCommands, std::size(ResultsEntryCommands));
  const auto showResults = [this] {
    if (FActiveWindow && FActiveWindow->ShownStudyType() >= 1)
      FActiveWindow->ShowResults(FActiveWindow->ShownStudyType(), FActiveWindow->ShownStudySeq(),
                                 FActiveWindow->ShownStudyStage());
  };
  const auto hideResults = [this] {
    if (!FActiveWindow)
      return;
    FActiveWindow->ClearDiagramResults();
    ReleaseCompanionWindows(*FActiveWindow);
  };
  const auto table = [this] {
    ShowCompanionForActiveWindow(FTabulonBinding.get(), QStringLiteral("The results table"));
  };
  for (const auto &[names, run] :
       {std::pair<std::vector<const char *>, std::function<void()>>{{"m_6_3", "SBut_ShowResults"}, showResults},
        {{"m_6_5", "SBut_ClearDataRes"}, hideResults},
        {{"m_6_900", "SBut_OpenTable"}, table},
        {{"m_6_27"},
         [this] {
           ShowCompanionForActiveWindow(FWexholtBinding.get(), QStringLiteral("The make-and-break analyser"));
         }}})
    for (const char *name : names)
      FCommandRuns[QLatin1String(name)] = run;
  for (const auto &[item, number] : OpenListingCommands) {
    const int listing = number;
    FCommandRuns[QLatin1String(item)] = [this, listing] {
      if (FActiveWindow)
        OpenCsvFile({FActiveWindow->NetworkID(), FActiveWindow->DataStateID(), FActiveWindow->ShownStudyType(),
                     FActiveWindow->ShownStudySeq(), FActiveWindow->ShownStudyStage()},
                    listing);
    };
  }
  // A protection study's data are its settings.
  FCommandRuns[QStringLiteral("SBut_OpenData")] = [this] {
    const bool protection = FActiveWindow && FActiveWindow->ShownStudyType() == stProtectionCoordination;
    FCommandRuns[protection ? QStringLiteral("m_6_103") : QStringLiteral("m_6_101")]();
  };
  FCommandRuns[QStringLiteral("SBut_OpenResults")] = FCommandRuns[QStringLiteral("m_6_102")];
  FMenuRules[QStringLiteral("m_6_0")] = [this] { ResultsMenuRules(); };
  connect(findChild<QMenu *>(QStringLiteral("m_6_8")), &QMenu::aboutToShow, this, [this] { ExportListingMenuRules(); });
  connect(findChild<QMenu *>(QStringLiteral("m_6_10")), &QMenu::aboutToShow, this, [this] { OpenListingMenuRules(); });
}

// Items and buttons run their command directly: a button may be enabled while the menu
// item, set when the menu last opened, is not.
void TMainAppWin::ConnectCommandRuns() {
  const QHash<QString, QAction *> commands = Commands();
  for (const auto &[name, run] : FCommandRuns)
    if (QAction *action = commands.value(name))
      connect(action, &QAction::triggered, this, [this, name = name] { FCommandRuns[name](); });
}

// The pop-up menus of the study buttons hold copies of the menu items with their captions;
// the protection one also the protection device characteristics of the Edit menu.
void TMainAppWin::CreateCalculationPopups() {
  const std::pair<const char *, std::vector<std::pair<const char *, const char *>>> popups[] = {
      {"PuMenu_FaultCalcs", {{"puFaultCalc1", "m_5_201"}, {"puFaultCalc2", "m_5_202"}}},
      {"PuMenu_ProtCalcs", {{"puProtCalc1", "m_5_61"}, {"puProtCalc2", "m_5_62"}, {"puProtCalc3", "m_5_63"}}},
      {"PuMenu_ArcFlashCalcs", {{"puArcFlashCalc1", "m_5_101"}, {"puArcFlashCalc2", "m_5_102"}}},
  };
  for (const auto &[popup, copies] : popups) {
    QMenu *menu = findChild<QMenu *>(QLatin1String(popup));
    menu->clear();
    for (const auto &[target, source] : copies)
      CopyMenuItem(*menu, QLatin1String(target), QLatin1String(source));
  }
  QMenu *characteristics = findChild<QMenu *>(QStringLiteral("PuMenu_ProtCalcs"))->addMenu(Command(QStringLiteral("m_3_5"))->text());
  characteristics->menuAction()->setObjectName(QStringLiteral("puProtChar"));
  for (const auto &[target, source] : {std::pair{"puProtChar1", "m_3_51"}, {"puProtChar2", "m_3_52"},
                                       {"puProtChar3", "m_3_53"}, {"puProtChar4", "m_3_54"}})
    CopyMenuItem(*characteristics, QLatin1String(target), QLatin1String(source));
}

void TMainAppWin::PopUpBelowButton(const QString &button, QMenu *menu) {
  QAction *action = Command(button);
  for (QToolBar *bar : findChildren<QToolBar *>())
    if (QWidget *widget = bar->widgetForAction(action); widget && widget->isVisible()) {
      menu->popup(widget->mapToGlobal(QPoint(0, widget->height())));
      return;
    }
  menu->popup(QCursor::pos());
}

void TMainAppWin::AddEntryCommands(const TMenuEntryCommand *commands, std::size_t count) {
  for (const TMenuEntryCommand &c : std::span(commands, count)) {
    FCommandRuns[QLatin1String(c.Item)] = [this, &c] { RunEntryCommand(c); };
    if (*c.Button)
      FCommandRuns[QLatin1String(c.Button)] = FCommandRuns[QLatin1String(c.Item)];
  }
}

void TMainAppWin::RunEntryCommand(const TMenuEntryCommand &command) {
  if (!FActiveWindow)
    return;
  const QString entry = QLatin1String(command.Entry);
  RunStudyEntryPoint(entry, *FActiveWindow, command.Argument, command.Option, QLatin1String(command.What));
  // The load flow may have left the window's commands for its own form.
  if (entry == QLatin1String("ShowLoadflowStudy"))
    UpdateMenuState(true);
}

bool TMainAppWin::IsArcFlashCalculatorInstalled() {
  if (FArcFlashCalculatorFolder.isEmpty())
    FArcFlashCalculatorFolder = GetArcFlashCalculatorFolder();
  return FArcFlashCalculatorFolder != QLatin1String(ArcFlashCalculatorNotInstalled) &&
         QFileInfo(FArcFlashCalculatorFolder).isDir();
}

// The calculator is a program of its own folder: a name that leads elsewhere, or a file that
// is no program, is refused rather than run.
void TMainAppWin::RunArcFlashCalculator() {
  if (!IsArcFlashCalculatorInstalled()) {
    ShowInfoMessage(QStringLiteral("The stand-alone arc-flash calculator is not installed on this computer."));
    return;
  }
  const QString program = ResolveFileInFolder(FArcFlashCalculatorFolder, ArcFlashCalculatorProgram);
  if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
    ShowInfoMessage(QStringLiteral("The application does not exist: ") +
                    DoubleQuoteStr(FArcFlashCalculatorFolder + ArcFlashCalculatorProgram) + QLatin1Char('.'));
    return;
  }
  if (!ShellService().StartProgram(program, {}, QFileInfo(program).absolutePath()))
    ShowInfoMessage(QStringLiteral("Sorry. Unable to start application ") + DoubleQuoteStr(program) +
                    QLatin1Char('.'));
}

void TMainAppWin::CalculateMenuRules() {
  const bool installed = IsArcFlashCalculatorInstalled();
  const bool makeAndBreak = IsMakeAndBreakEnabled();
  const std::pair<const char *, bool> shown[] = {
      {"m_5_10", installed}, {"m_5_9", !installed}, {"m_5_20", makeAndBreak}, {"m_5_2", !makeAndBreak}};
  for (const auto &[name, visible] : shown)
    Command(QLatin1String(name))->setVisible(visible);
  if (!FActiveWindow)
    for (const char *name : WindowStudyItems)
      Command(QLatin1String(name))->setEnabled(false);
}

void TMainAppWin::ResultsMenuRules() {
  UpdateExcelReportMenus();
  const TResultsCase rule = ResultsCaseOf(FActiveWindow);
  for (const TResultsItemRow &row : ResultsItemRules())
    for (const char *name : row.Names)
      ApplyResultsItemRule(Command(QLatin1String(name)), row.Rules[rule]);
  const auto caption = [this](const char *name, int number) {
    Command(QLatin1String(name))->setText(GetMessageText(7, 6, number));
  };
  if (rule == rcProtection) {
    caption("m_6_81", 800);
    caption("m_6_6", 600);
  } else if (rule == rcOtherStudy) {
    caption("m_6_81", 81);
    caption("m_6_6", 6);
    const int type = FActiveWindow->ShownStudyType();
    for (const auto &[studyType, item] : StudyResultItems)
      if (studyType == type)
        Command(QLatin1String(item))->setVisible(true);
    Command(QStringLiteral("m_6_900"))->setVisible(ResultsTableSupportsActiveWindow());
    if (type == 6)
      Command(QStringLiteral("m_6_22"))->setText(ImpedanceGraphCaption());
  }
  Command(QStringLiteral("m_6_101"))->setText(Command(QStringLiteral("m_6_81"))->text());
}

QString TMainAppWin::ImpedanceGraphCaption() const {
  const QString survey = FActiveWindow ? FActiveWindow->HarmonicSurveyReportCaption() : QString();
  return survey.isEmpty() ? QStringLiteral("Harmonic Impedance Graph") : survey;
}

void TMainAppWin::ExportListingMenuRules() {
  const int type = FActiveWindow ? FActiveWindow->ShownStudyType() : 0;
  Command(QStringLiteral("m_6_81"))->setVisible(type == 1 || type == 5);
  Command(QStringLiteral("m_6_82"))->setVisible(true);
  Command(QStringLiteral("m_6_83"))->setVisible(type == 5);
}

void TMainAppWin::OpenListingMenuRules() {
  const int type = FActiveWindow ? FActiveWindow->ShownStudyType() : 0;
  QAction *data = Command(QStringLiteral("m_6_101"));
  QAction *settings = Command(QStringLiteral("m_6_103"));
  data->setVisible(type == 1 || type == 5);
  Command(QStringLiteral("m_6_102"))->setVisible(true);
  settings->setVisible(type == 5);
  data->setIcon(type == 1 ? settings->icon() : QIcon());
}

void TMainAppWin::FillExcelReportMenus() {
  KavroMonitor().StartSection(QStringLiteral("TMainAppWin.FillExcelReportMenus"));
  for (const TExcelReportMenu &m : ExcelReportMenus) {
    QMenu *menu = findChild<QMenu *>(QLatin1String(m.Name));
    menu->clear();
    menu->menuAction()->setEnabled(false);
  }
  const QString folder = ProgramSettings.TemplateFolder.Text();
  try {
    // An installation without report workbooks has no register: every sub-menu stays empty.
    if (folder.isEmpty() || !TDatabase(folder).TableExists(QStringLiteral("tblExcelTemplate"))) {
      KavroMonitor().EndSection();
      return;
    }
    TQuery query{TDatabase(folder)};
    query.SetSQL(QStringList{QStringLiteral("SELECT ID, Description"), QStringLiteral("FROM tblExcelTemplate"),
                             QStringLiteral("WHERE (Calc_ID=:CalcNumber)"), QStringLiteral("ORDER BY Description")});
    for (const TExcelReportMenu &m : ExcelReportMenus) {
      QMenu *menu = findChild<QMenu *>(QLatin1String(m.Name));
      query.Close();
      query.ParamByName(QStringLiteral("CalcNumber")).SetAsInteger(m.CalcId);
      query.Open();
      menu->menuAction()->setEnabled(!query.IsEmpty());
      for (query.First(); !query.Eof(); query.Next()) {
        QAction *entry = menu->addAction(query.FieldByName(QStringLiteral("Description")).AsString());
        entry->setObjectName(QStringLiteral("ExcelReport"));
        entry->setData(query.FieldByName(QStringLiteral("ID")).AsInteger());
        connect(entry, &QAction::triggered, this, [this, entry] { OpenExcelReport(entry); });
      }
    }
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("The Excel report register could not be read: ") + MessageOf(e));
  }
  KavroMonitor().EndSection();
}

void TMainAppWin::UpdateExcelReportMenus() {
  const QString loadflowReports = QLatin1String(ExcelReportMenus[0].Name);
  Command(QStringLiteral("N28"))->setVisible(false);
  for (const TExcelReportMenu &m : ExcelReportMenus)
    Command(QLatin1String(m.Name))->setVisible(false);
  if (!FActiveWindow || FActiveWindow->ShownStudyType() != 1)
    return;
  Command(QStringLiteral("N28"))->setVisible(true);
  QAction *reports = Command(loadflowReports);
  reports->setVisible(true);
  // A register without load-flow workbooks leaves nothing to choose, whatever writes them.
  reports->setEnabled(ExcelIsInstalled() && !findChild<QMenu *>(loadflowReports)->actions().isEmpty());
}

void TMainAppWin::OpenExcelReport(QAction *entry) {
  if (!entry || !FActiveWindow)
    return;
  bool goAhead = false;
  bool askAfterRun = false;
  CheckExcelReportRequirements(ExcelReportState, 11, goAhead, askAfterRun);
  if (!goAhead)
    return;
  try {
    const QString folder = AddTrailingBackslash(ProgramSettings.TemplateFolder.Text());
    TQuery reportRow{TDatabase(folder)};
    reportRow.SetSQL(QStringList{QStringLiteral("SELECT Filename"), QStringLiteral("FROM tblExcelTemplate"),
                                 QStringLiteral("WHERE (ID=:FileID)")});
    reportRow.ParamByName(QStringLiteral("FileID")).SetAsInteger(entry->data().toInt());
    reportRow.Open();
    const QString fileName = reportRow.IsEmpty() ? QString() : reportRow.FieldByName(QStringLiteral("Filename")).AsString();
    // The workbook is named by a row anyone with the template folder can edit: only a file
    // of that folder is run.
    if (ResolveFileInFolder(ProductTemplateFolder(), fileName).isEmpty()) {
      ShowErrorMessage(QStringLiteral("The Excel report workbook ") + DoubleQuoteStr(fileName) +
                       QStringLiteral(" is not a file of the template folder."));
      return;
    }
    QStringList csv;
    if (!WriteStudyCsvFiles({FActiveWindow->NetworkID(), FActiveWindow->DataStateID(), FActiveWindow->ShownStudyType(),
                             FActiveWindow->ShownStudySeq(), FActiveWindow->ShownStudyStage()},
                            {1, 2}, csv))
      return;
    RunExcelReport(fileName, QStringLiteral("Loadflow, ") + csv[0] + QLatin1Char(',') + csv[1], askAfterRun,
                   ExcelReportState);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TMainAppWin::ShowCompanionForActiveWindow(TExternalWindowInterface *binding, const QString &what) {
  if (!FActiveWindow)
    return;
  TCompanionDiagramWindow *companion = FActiveWindow->CompanionWindow();
  if (!binding || !companion) {
    ShowNotAvailableYet(what);
    return;
  }
  try {
    binding->ShowForWindow(*companion);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

bool TMainAppWin::ResultsTableSupportsActiveWindow() {
  if (!FActiveWindow || FActiveWindow->ShownStudyType() <= 0)
    return false;
  if (ResultsTableSupports)
    return ResultsTableSupports(FActiveWindow->ShownStudyType());
  TCompanionDiagramWindow *companion = FActiveWindow->CompanionWindow();
  if (!FTabulonBinding || !companion)
    return false;
  try {
    return FTabulonBinding->IsStudySupported(*companion);
  } catch (const std::exception &) {
    return false;
  }
}

// Each binding's failure is shown and the others still hear of the window.
void TMainAppWin::ForEachCompanionBinding(TShellDiagramWindow &window,
                                          void (TExternalWindowInterface::*tell)(TCompanionDiagramWindow &)) {
  TCompanionDiagramWindow *companion = window.CompanionWindow();
  if (!companion)
    return;
  for (TExternalWindowInterface *binding : CompanionWindowBindings())
    try {
      (binding->*tell)(*companion);
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
}

void TMainAppWin::ReleaseCompanionWindows(TShellDiagramWindow &window) {
  ForEachCompanionBinding(window, &TExternalWindowInterface::ReleaseWindow);
}

void TMainAppWin::ReloadCompanionWindows(TShellDiagramWindow &window) {
  ForEachCompanionBinding(window, &TExternalWindowInterface::ReloadWindow);
}

void TMainAppWin::ClearStudyNames() {
  if (!FKavroProperty)
    return;
  FKavroProperty->SetValue(QStringLiteral("StudyName"), QString());
  FKavroProperty->SetValue(QStringLiteral("StudyType"), QString());
}

std::vector<TExternalWindowInterface *> TMainAppWin::CompanionWindowBindings() const {
  std::vector<TExternalWindowInterface *> bound;
  for (TExternalWindowInterface *binding : {static_cast<TExternalWindowInterface *>(FTabulonBinding.get()),
                                            static_cast<TExternalWindowInterface *>(FSequorBinding.get()),
                                            static_cast<TExternalWindowInterface *>(FWexholtBinding.get())})
    if (binding)
      bound.push_back(binding);
  return bound;
}

// All four libraries are part of the installation: one that is missing, or lacks an entry,
// raises the loader's exception, which ends the start-up before anything else is loaded.
void TMainAppWin::BindCompanionWindows() {
  FTabulonBinding = CreateDllInterface<TTabulonInterface>();
  FSequorBinding = CreateDllInterface<TSequorInterface>();
  FWexholtBinding = CreateDllInterface<TWexholtAnalysisInterface>();
  FTallyonBinding = CreateDllInterface<TTallyonInterface>();
  using TBindingOf = TExternalWindowInterface *(*)(const TMainAppWin &);
  const auto entry = [this](const char *caption, TBindingOf bindingOf) {
    return TCompanionWindow{QLatin1String(caption),
                            [this, bindingOf] {
                              TExternalWindowInterface *binding = bindingOf(*this);
                              return binding && FActiveWindow &&
                                     binding->IsShownForWindow(FActiveWindow->CompanionWindow());
                            },
                            [this, bindingOf] {
                              if (TExternalWindowInterface *binding = bindingOf(*this))
                                try {
                                  binding->FocusCompanionWindow();
                                } catch (const std::exception &e) {
                                  ShowErrorMessage(MessageOf(e));
                                }
                            }};
  };
  CompanionWindows = {
      entry("Results &Table", [](const TMainAppWin &main) -> TExternalWindowInterface * { return main.TabulonBinding(); }),
      entry("Protection Sequence of &Operation",
            [](const TMainAppWin &main) -> TExternalWindowInterface * { return main.SequorBinding(); }),
      entry("&Make and Break Analyser Report",
            [](const TMainAppWin &main) -> TExternalWindowInterface * { return main.WexholtBinding(); })};
}

void TMainAppWin::ReplaceCompanionWindowBindings(std::unique_ptr<TTabulonInterface> tabulon,
                                                 std::unique_ptr<TWexholtAnalysisInterface> wexholt) {
  FTabulonBinding = std::move(tabulon);
  FWexholtBinding = std::move(wexholt);
}

void TMainAppWin::ReplaceSequorBinding(std::unique_ptr<TSequorInterface> sequor) {
  FSequorBinding = std::move(sequor);
}

void TMainAppWin::ReplaceKeyUsageReport(std::unique_ptr<TTallyonInterface> report) {
  FTallyonBinding = std::move(report);
}
