#include "diagram/NetDiagWin.h"

#include "diagram/MenuCommands.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "network/NetworkKey.h"
#include "network/Simulation.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"

#include <QAction>
#include <QMenu>
#include <QToolTip>

#include <array>
#include <cmath>

namespace {

// One fixed item of the window's context menu: its name, the submenu it sits in (none: the
// menu itself), and its Tag. A name "-" is a separator; the menu collapses separators that
// have no visible item beside them.
struct TDiagramMenuItemDef {
  const char *Name;
  const char *Parent;
  int Tag;
  bool Submenu;
};

// Tags above 10 name their caption in the catalogue: type 4, context the low 16 bits and
// number the high 16 bits (Zoom In is message 4/2/3, Zoom Out 4/2/1).
constexpr int ZoomInTag = (3 << 16) | 2;
constexpr int ZoomOutTag = (1 << 16) | 2;

constexpr TDiagramMenuItemDef DiagramMenuItems[] = {
    {"ElementID", nullptr, 0, false},
    {"-", nullptr, 0, false},
    {"New5", nullptr, 0, false},
    // In the frame menu's order: adjust, move, cut, copy, delete, picture, print, thickness.
    {"PopupItem1", nullptr, 0, false},
    {"PopupItem8", nullptr, 0, false},
    {"PopupItem7", nullptr, 0, false},
    {"PopupItem2", nullptr, 0, false},
    {"PopupItem3", nullptr, 0, false},
    {"PopupItem4", nullptr, 0, false},
    {"PopupItem5", nullptr, 0, false},
    {"PopupItem6", nullptr, 0, false},
    {"-", nullptr, 0, false},
    {"miSimRes", nullptr, 0, true},
    {"SimRes0", "miSimRes", 0, false},
    {"SimRes1", "miSimRes", 1, false},
    {"SimRes2", "miSimRes", 2, false},
    {"SimRes3", "miSimRes", 3, false},
    {"SimRes4", "miSimRes", 4, false},
    {"miHarmonicProfile", nullptr, 0, false},
    {"miBookmark", nullptr, 0, false},
    {"miGoto", nullptr, 0, true},
    {"miGotoSymbol", "miGoto", 0, false},
    {"miGotoEnd1", "miGoto", 1, false},
    {"miGotoEnd2", "miGoto", 2, false},
    {"miGotoEnd3", "miGoto", 3, false},
    {"miGotoEnd4", "miGoto", 4, false},
    {"miWithstandSymbol", nullptr, 0, false},
    {"miPhasor", nullptr, 0, false},
    {"miPhasorEnds", nullptr, 0, true},
    {"miPhasorEnd1", "miPhasorEnds", 1, false},
    {"miPhasorEnd2", "miPhasorEnds", 2, false},
    {"miPhasorEnd3", "miPhasorEnds", 3, false},
    {"miPhasorEnd4", "miPhasorEnds", 4, false},
    {"miVector", nullptr, 0, true},
    {"miVector1", "miVector", 1, false},
    {"miVector2", "miVector", 2, false},
    {"miVector3", "miVector", 3, false},
    {"miVector4", "miVector", 4, false},
    {"miVector5", "miVector", 5, false},
    {"miVector6", "miVector", 6, false},
    {"miVector7", "miVector", 7, false},
    {"-", nullptr, 0, false},
    {"Cut", nullptr, 0, false},
    {"Copy", nullptr, 0, false},
    {"Paste", nullptr, 0, false},
    {"Delete", nullptr, 0, false},
    {"EditData", nullptr, 0, false},
    {"-", nullptr, 0, false},
    {"miView", nullptr, 0, true},
    {"ProtLinks", "miView", 0, false},
    {"ZoomIn", "miView", ZoomInTag, false},
    {"ZoomOut", "miView", ZoomOutTag, false},
    {"ZoomWindow", "miView", 0, false},
    {"KeyVisible", "miView", 0, false},
    {"miFind", nullptr, 0, true},
    {"FindElement", "miFind", 0, false},
    {"FindFaulted", "miFind", 0, false},
    {"FindSummary", "miFind", 0, false},
    {"FindKey", "miFind", 0, false},
    {"miCalculate", nullptr, 0, true},
    {"CalcLoadflow", "miCalculate", 0, false},
    {"CalcFault", "miCalculate", 0, false},
    {"Calc909", "miCalculate", 0, false},
    {"CalcInjection", "miCalculate", 0, false},
    {"CalcImpedance", "miCalculate", 0, false},
    {"miProtection", "miCalculate", 0, true},
    {"CalcProtStability", "miProtection", 0, false},
    {"CalcProtStudy", "miProtection", 0, false},
    {"CalcFaultSurvey", "miProtection", 0, false},
    {"CalcTransient", "miCalculate", 0, false},
    {"CalcG54", "miCalculate", 0, false},
    {"CalcArcFlash", "miCalculate", 0, false},
    {"miResults", nullptr, 0, true},
    {"ResSelect", "miResults", 0, false},
    {"ResShowData", "miResults", 0, false},
    {"ResShowResults", "miResults", 0, false},
    {"ResOpenResults", "miResults", 0, false},
    {"ResClear", "miResults", 0, false},
    {"ResListing", "miResults", 0, false},
    {"ResTable", "miResults", 0, false},
    {"ResTransientGraph", "miResults", 0, false},
    {"ResVoltageProfile", "miResults", 0, false},
    {"ResDeviceResults", "miResults", 0, false},
    {"ResSettingListing", "miResults", 0, false},
    {"miExportAs", nullptr, 0, true},
    {"ExportAs1", "miExportAs", 1, false},
    {"ExportAs2", "miExportAs", 2, false},
    {"ExportAs3", "miExportAs", 3, false},
    {"ExportAs4", "miExportAs", 4, false},
    {"ExportAs5", "miExportAs", 5, false},
    {"ExportAs6", "miExportAs", 6, false},
    {"ExportAs7", "miExportAs", 7, false},
    {"ExportAs8", "miExportAs", 8, false},
    {"ExportAs9", "miExportAs", 9, false},
    {"miShare", nullptr, 0, true},
    {"ShareUpload", "miShare", 0, false},
    {"ShareManage", "miShare", 0, false},
    {"-", nullptr, 0, false},
    {"KeyMove", nullptr, 0, false},
    {"KeyHide", nullptr, 0, false},
    {"ContinueSelecting", nullptr, 0, false},
    {"FinishSelecting", nullptr, 0, false},
    {"StageFirst", nullptr, 0, false},
    {"StagePrevious", nullptr, 0, false},
    {"StageNext", nullptr, 0, false},
    {"StageLast", nullptr, 0, false},
    {"ProtSelectResults", nullptr, 0, false},
    {"DisconnectedBusbarReport", nullptr, 0, false},
    {"CableWithstandReport", nullptr, 0, false},
    {"CharCurves", nullptr, 0, false},
    {"SequenceOfOperation", nullptr, 0, false},
    {"OpSwitches", nullptr, 0, false},
    {"FaultBox", nullptr, 0, false},
    {"ProtControlPanel", nullptr, 0, false},
    {"FinishStabCheck", nullptr, 0, false},
    {"ShowStabPanel", nullptr, 0, false},
    {"ShowTSForm", nullptr, 0, false},
    {"ShowTSGraph", nullptr, 0, false},
    {"ShowTSMonitor", nullptr, 0, false},
    {"TSSelectResults", nullptr, 0, false},
    {"TSSeparator", nullptr, 0, false},
    {"TSPrint", nullptr, 0, false},
    {"BusFlip", nullptr, 0, false},
    {"BusThickness", nullptr, 0, false},
    {"-", nullptr, 0, false},
    {"Properties", nullptr, 0, false},
    {"Sub3", nullptr, 0, true},
    {"Sub4", nullptr, 0, true},
};

// The formats of Export As, in the order of their items.
const char *const ExportFormats[] = {"csv", "pdf", "svg", "htm", "xml", "bmp", "emf", "jpg", "png"};

// The background's commands that are the main window's own: the item takes the main
// window's caption, picture, check and enabled state, and runs its command.
struct TMainCommandItem {
  const char *Name;
  const char *Command;
  const char *Caption;
};
constexpr TMainCommandItem BackgroundMainCommands[] = {
    {"Paste", "SBut_Paste", "&Paste"},
    {"ZoomWindow", "SBut_ZoomWindow", "Zoom &Window"},
    {"KeyVisible", "SBut_VoltageLevelKey", "&Voltage Level Key"},
    {"FindElement", "SBut_Find", "&Element..."},
    {"CalcLoadflow", "SBut_Loadflow", "&Loadflow"},
    {"CalcFault", "SBut_Fault", "&Fault"},
    {"Calc909", "SBut_909", "IEC &909"},
    {"CalcInjection", "SBut_Injection", "Harmonic &Injection"},
    {"CalcImpedance", "SBut_Impedance", "Harmonic I&mpedance"},
    {"CalcProtStability", "SBut_ProtStabilityCheck", "&Stability"},
    {"CalcProtStudy", "SBut_ProtStudy", "S&tudy"},
    {"CalcFaultSurvey", "SBut_ProtAnalyser", "&Fault Survey"},
    {"CalcTransient", "SBut_Transient", "&Transient Stability"},
    {"CalcG54", "SBut_G54", "&G5/4"},
    {"CalcArcFlash", "SBut_ArcFlash", "&Arc Flash"},
    {"ResSelect", "SBut_SelectDataRes", "&Select Results..."},
    {"ResShowData", "SBut_ShowData", "Show &Data"},
    {"ResShowResults", "SBut_ShowResults", "Show &Results"},
    {"ResOpenResults", "SBut_OpenResults", "Show Results from &Another Study..."},
    {"ResClear", "SBut_ClearDataRes", "&Hide Data / Results"},
    {"ResListing", "SBut_ViewListing", "&View Data / Results Listing"},
    {"ResTable", "SBut_OpenTable", "Results in &Table"},
    {"Properties", "SBut_NetProperties", "&Properties..."},
};

// The background's commands that later parts of the editor carry out, by handler name.
struct TLaterCommandItem {
  const char *Name;
  const char *Caption;
  const char *Command;
};
constexpr TLaterCommandItem BackgroundLaterCommands[] = {
    {"FindFaulted", "&Faulted Element", "FindFaultedElementClick"},
    {"FindSummary", "&Summary Results", "FindSummaryResultsClick"},
    {"PopupItem1", "&Group Switching...", "GroupSwitchingClick"},
    {"PopupItem8", "Pre&view Network Data...", "PreviewNetworkDataClick"},
};

// Study types whose results the window shows.
constexpr int StudyLoadflow = 1;
constexpr int StudyTransient = 4;
constexpr int StudyProtection = 5;

bool MenuHitIsBusbarEnd(const TDiagramItemRef &item) {
  return item.Typecode == tcBusbar && (item.HotspotKind == -1 || item.HotspotKind == -2);
}

// A busbar's name as a menu shows it: an ampersand stays an ampersand.
QString MenuSafeName(const QString &name) {
  QString safe = name;
  return safe.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

void TNetDiagWin::BuildPopupMenu() {
  for (const TDiagramMenuItemDef &def : DiagramMenuItems) {
    QMenu *parent = def.Parent ? FPopupMenu->findChild<QMenu *>(QLatin1String(def.Parent)) : FPopupMenu;
    QAction *action;
    if (def.Submenu) {
      QMenu *sub = parent->addMenu(QString());
      sub->setObjectName(QLatin1String(def.Name));
      action = sub->menuAction();
    } else if (QLatin1String(def.Name) == QLatin1String("-")) {
      parent->addSeparator();
      continue;
    } else {
      action = parent->addAction(QString());
    }
    action->setObjectName(QLatin1String(def.Name));
    action->setProperty("Tag", def.Tag);
  }
  // The submenus' titles: the main window's menu captions where the submenu stands for one.
  const std::pair<const char *, QString> titles[] = {
      {"miSimRes", QStringLiteral("Simulation Results")},
      {"miGoto", QStringLiteral("&Go To")},
      {"miPhasorEnds", QStringLiteral("View &Phasor Diagram")},
      {"miVector", QStringLiteral("View &Vector Diagram")},
      {"miView", GetMessageText(7, 4, 0)},
      {"miFind", GetMessageText(7, 3, 6)},
      {"miCalculate", GetMessageText(7, 5, 0)},
      {"miProtection", GetMessageText(7, 5, 6)},
      {"miResults", GetMessageText(7, 6, 0)},
      {"miExportAs", GetMessageText(7, 1, 16)},
      {"miShare", GetMessageText(7, 1, 17)},
  };
  for (const auto &[name, title] : titles)
    if (QMenu *sub = FPopupMenu->findChild<QMenu *>(QLatin1String(name)))
      sub->setTitle(title);
  for (const char *name : {"Sub3", "Sub4"}) {
    QMenu *sub = FPopupMenu->findChild<QMenu *>(QLatin1String(name));
    for (int k = 1; k <= 8; ++k)
      sub->addAction(QString())->setObjectName(QStringLiteral("%1Item%2").arg(QLatin1String(name)).arg(k));
  }
  ApplyCatalogueCaptions();
}

void TNetDiagWin::ApplyCatalogueCaptions() {
  for (QAction *action : FPopupMenu->findChildren<QAction *>()) {
    const int tag = std::abs(action->property("Tag").toInt());
    if (tag > 10)
      action->setText(GetMessageText(4, tag & 0xFFFF, tag >> 16));
  }
}

QAction *TNetDiagWin::PopupItem(const QString &name) const {
  return FPopupMenu->findChild<QAction *>(name, Qt::FindChildrenRecursively);
}

void TNetDiagWin::ResetPopupMenu() {
  for (QAction *action : FPopupMenu->findChildren<QAction *>()) {
    if (action->isSeparator())
      continue;
    action->setVisible(false);
    action->setChecked(false);
    action->setCheckable(false);
    action->setEnabled(true);
    action->setIcon(QIcon());
    action->disconnect();
  }
}

QAction *TNetDiagWin::ShowPopupItem(const QString &name, const QString &caption, const std::function<void()> &run) {
  QAction *action = PopupItem(name);
  action->setText(caption);
  action->setVisible(true);
  action->setEnabled(bool(run));
  if (run)
    connect(action, &QAction::triggered, this, run);
  return action;
}

// The commands the window carries out itself, by handler name.
std::function<void()> TNetDiagWin::OwnMenuCommand(const QString &command, int tag) {
  using TOwnCommand = void (*)(TNetDiagWin &, int);
  static const std::pair<const char *, TOwnCommand> own[] = {
      {"miGotoEndClick", [](TNetDiagWin &w, int end) { w.miGotoEndClick(end); }},
      {"miGotoSymbolClick", [](TNetDiagWin &w, int) { w.miGotoSymbolClick(); }},
      {"FindFaultedElementClick", [](TNetDiagWin &w, int) { w.FindFaultedElement(); }},
      {"FindSummaryResultsClick", [](TNetDiagWin &w, int) { w.ScrollToSummaryBox(); }},
      {"ToggleElementResultsClick", [](TNetDiagWin &w, int) { w.ToggleElementResultsClick(); }},
      {"ToggleElementIDClick", [](TNetDiagWin &w, int) { w.ToggleElementIDClick(); }},
      {"ToggleElementBookmarkClick", [](TNetDiagWin &w, int) { w.ToggleElementBookmarkClick(); }},
      {"ToggleElementWithstandSymbolClick", [](TNetDiagWin &w, int) { w.ToggleElementWithstandSymbolClick(); }},
      {"ToggleAdditionalSymbolClick", [](TNetDiagWin &w, int) { w.ToggleAdditionalSymbolClick(); }},
      {"SwitchInOutClick", [](TNetDiagWin &w, int) { w.SwitchOnOff(); }},
      {"InsertPointClick", [](TNetDiagWin &w, int) { w.InsertLinePoint(); }},
      {"DeletePointClick", [](TNetDiagWin &w, int) { w.DeleteLinePoint(); }},
      {"ShowLinksClick", [](TNetDiagWin &w, int) { w.ShowLinksClick(); }},
      {"HideLinksClick", [](TNetDiagWin &w, int) { w.HideLinksClick(); }},
      {"NewLinkClick", [](TNetDiagWin &w, int) { w.NewLinkClick(); }},
      {"DeleteLinkClick", [](TNetDiagWin &w, int) { w.DeleteLinkClick(); }},
      {"GroupSwitchingClick", [](TNetDiagWin &w, int) { w.GroupSwitching(); }},
      {"AdjustThicknessClick", [](TNetDiagWin &w, int) { w.BeginBusThickness(); }},
      {"FlipBusbarClick", [](TNetDiagWin &w, int) { w.ConvertBusbar(0); }},
      {"EditTextClick", [](TNetDiagWin &w, int) { w.EditTextClick(); }},
  };
  for (const auto &[name, run] : own)
    if (command == QLatin1String(name))
      return [this, run = run, tag] { run(*this, tag); };
  return {};
}

// An item whose work a later part of the editor does: it calls the hook by the handler's
// name, and stays disabled while no hook is installed; the window's own commands run at once.
QAction *TNetDiagWin::ShowLaterItem(const QString &name, const QString &caption, const QString &command, int tag) {
  std::function<void()> run = OwnMenuCommand(command, tag);
  if (!run && FindMenuCommand(command))
    run = [this, command, tag] {
      if (const TMenuCommandHandler handler = FindMenuCommand(command))
        handler(*this, tag);
    };
  if (!run && DiagramWindowHooks().MenuCommand)
    run = [this, command, tag] {
      if (const auto &hook = DiagramWindowHooks().MenuCommand)
        hook(*this, command, tag);
    };
  return ShowPopupItem(name, caption, run);
}

QAction *TNetDiagWin::ShowMainCommand(const QString &name, const QString &command, const QString &fallbackCaption) {
  QAction *main = FOwner.Command(command);
  QAction *action = PopupItem(name);
  action->setVisible(true);
  if (!main) {
    action->setText(fallbackCaption);
    action->setEnabled(false);
    return action;
  }
  // A button's caption is its hint; the menu reads better with the menu's own words.
  action->setText(fallbackCaption);
  action->setIcon(main->icon());
  action->setCheckable(main->isCheckable());
  action->setChecked(main->isChecked());
  action->setEnabled(main->isEnabled());
  connect(action, &QAction::triggered, main, [main] { main->trigger(); });
  return action;
}

// A submenu shows when any of its items does.
void TNetDiagWin::ShowSubmenusWithItems() {
  for (const TDiagramMenuItemDef &def : DiagramMenuItems) {
    if (!def.Submenu || QLatin1String(def.Name).startsWith(QLatin1String("Sub")))
      continue;
    QMenu *sub = FPopupMenu->findChild<QMenu *>(QLatin1String(def.Name));
    const QList<QAction *> items = sub->actions();
    sub->menuAction()->setVisible(
        std::any_of(items.begin(), items.end(), [](const QAction *a) { return !a->isSeparator() && a->isVisible(); }));
  }
}

void TNetDiagWin::PopupAt(QPoint client) {
  ShowSubmenusWithItems();
  FPopupPoint = mapToGlobal(client);
  FPopupMenu->popup(FPopupPoint);
}

// The element's own menu: the handler's table mapped onto the fixed items, then the window's
// commands on the element. The protection study's menu keeps the header, the properties
// entry and the element items, without the editing commands.
void TNetDiagWin::FillElementPopup(bool studyMenu) {
  TElement *handler = ElementHandler(FHitItem->Typecode);
  const TDrawRecordCollection *drawn = FNetwork->DrawRecords.get();
  const TDrawElementRec *rec = drawn ? drawn->FindElement(FHitItem->Typecode, FHitItem->SeqNo) : nullptr;
  if (!handler || !rec)
    return;
  const TDiagramWindowHooks &hooks = DiagramWindowHooks();
  const TDiagramItemRef hit = *FHitItem;
  TPopupMenuWindow window;
  window.Selection = hit;
  window.Drawn = drawn;
  window.Headers = FHeaders.get();
  window.Links = FProtLinks.get();
  window.ShowsResults = FShownStudyType > 0;
  window.Editable = !IsReadOnly();
  window.DoNothingClick = [] {};
  window.ElemPropertiesClick = [this, hit] {
    if (DiagramWindowHooks().ElementProperties)
      DiagramWindowHooks().ElementProperties(*this, hit);
  };
  window.ToggleElementResultsClick = OwnMenuCommand(QStringLiteral("ToggleElementResultsClick"), 0);
  window.ToggleAdditionalSymbolClick = OwnMenuCommand(QStringLiteral("ToggleAdditionalSymbolClick"), 0);
  window.ToggleElementIDClick = OwnMenuCommand(QStringLiteral("ToggleElementIDClick"), 0);
  {
    // The window's own command where it has one, else the later part's through the hook.
    const auto later = [this, &hooks](const char *command) -> std::function<void()> {
      if (std::function<void()> own = OwnMenuCommand(QLatin1String(command), 0))
        return own;
      if (FindMenuCommand(QLatin1String(command)))
        return [this, command] {
          if (const TMenuCommandHandler handler = FindMenuCommand(QLatin1String(command)))
            handler(*this, 0);
        };
      if (!hooks.MenuCommand)
        return {};
      return [this, command] {
        if (const auto &hook = DiagramWindowHooks().MenuCommand)
          hook(*this, QLatin1String(command), 0);
      };
    };
    window.SwitchInOutClick = later("SwitchInOutClick");
    window.InsertPointClick = later("InsertPointClick");
    window.DeletePointClick = later("DeletePointClick");
    window.ShowLinksClick = later("ShowLinksClick");
    window.HideLinksClick = later("HideLinksClick");
    window.NewLinkClick = later("NewLinkClick");
    window.DeleteLinkClick = later("DeleteLinkClick");
    window.EditTextClick = later("EditTextClick");
    window.AdjustThicknessClick = later("AdjustThicknessClick");
    window.FlipBusbarClick = later("FlipBusbarClick");
  }
  TPopupMenuTable table;
  int count = 0;
  handler->BuildPopupMenu(table, window, count);
  const auto apply = [](QAction *action, const TPopupMenuEntry &entry) {
    if (!action)
      return;
    if (!entry.Caption.isEmpty())
      action->setText(entry.Caption);
    action->setVisible(entry.Visible != 0);
    action->setEnabled(entry.Enabled != 0);
    if (entry.Handler)
      connect(action, &QAction::triggered, action, entry.Handler);
  };
  TPopupMenuEntry header = table[0];
  header.Caption = GetItemMenuCaption();
  apply(PopupItem(QStringLiteral("ElementID")), header);
  const auto applyNamed = [&](int entry, const QString &name) {
    if (!table[size_t(entry)].Caption.isEmpty())
      apply(PopupItem(name), table[size_t(entry)]);
  };
  applyNamed(21, QStringLiteral("Properties"));
  if (QAction *move = PopupItem(QStringLiteral("New5"));
      hit.HotspotKind < 400 && handler->MoveAllowed(*rec, hit.HotspotKind, *drawn))
    ShowPopupItem(move->objectName(), MenuHitIsBusbarEnd(hit) ? QStringLiteral("&Resize") : QStringLiteral("&Move"),
                  [this] { StartMove(); });
  FillElementDependentItems(*rec);
  if (studyMenu)
    return;
  for (int n = FHitItem->Typecode == tcText ? 1 : 2; n <= count && n <= 8; ++n)
    apply(PopupItem(QStringLiteral("PopupItem%1").arg(n)), table[size_t(n)]);
  applyNamed(24, QStringLiteral("Sub3"));
  applyNamed(25, QStringLiteral("Sub4"));
  for (int s = 3; s <= 4; ++s)
    for (int k = 1; k <= 8; ++k)
      applyNamed(8 * s + k + 17, QStringLiteral("Sub%1Item%2").arg(s).arg(k));
  ShowPopupItem(QStringLiteral("Cut"), QStringLiteral("&Cut"), [this] { CutClick(); });
  ShowPopupItem(QStringLiteral("Copy"), QStringLiteral("&Copy"), [this] { CopyClick(); });
  ShowMainCommand(QStringLiteral("Paste"), QStringLiteral("SBut_Paste"), QStringLiteral("&Paste"));
  ShowPopupItem(QStringLiteral("Delete"), QStringLiteral("&Delete"), [this] { DeleteClick(); });
  if (hit.Typecode != tcText)
    ShowPopupItem(QStringLiteral("EditData"), QStringLiteral("&Edit Data..."), [this] { EditDataClick(); });
}

namespace {

// The result row of an element in the shown study, its columns as asked: network, data state,
// type code, sequence number, study type and study sequence.
void OpenShownResultRow(TQuery &query, const QString &columns, const std::array<int, 6> &key) {
  query.SetSQL(QStringList{
      QStringLiteral("SELECT ") + columns,
      QStringLiteral("FROM %1").arg(SqlIdentifier(WorkingTableName(TNetworkTableKind::ER, key[0], key[1]))),
      QStringLiteral("WHERE (NETID=:NetId)"), QStringLiteral("AND (STATEID=:StateId)"),
      QStringLiteral("AND (TYPECODE=:Typecode)"), QStringLiteral("AND (SEQNO=:SeqNo)"),
      QStringLiteral("AND (STUDYTYPE=:StudyType)"), QStringLiteral("AND (STUDYSEQ=:StudySeq)")});
  static const char *const names[] = {"NetId", "StateId", "Typecode", "SeqNo", "StudyType", "StudySeq"};
  for (size_t i = 0; i < key.size(); ++i)
    query.ParamByName(QLatin1String(names[i])).SetAsInteger(key[i]);
  query.Open();
}

} // namespace

// The dynamic models of the element in its results row of the shown load flow or transient
// study, one item each.
void TNetDiagWin::FillSimulationResults(const TDrawElementRec &rec) {
  if (FShownStudyType != StudyLoadflow && FShownStudyType != StudyTransient)
    return;
  try {
    TQuery query(WorkingDBAlias);
    OpenShownResultRow(query, QStringLiteral("VERSION, EXTRADATA"), {NetworkID(), FStateId, rec.Typecode, rec.SeqNo,
                                                                      FShownStudyType, FShownStudySeq});
    if (query.Eof())
      return;
    TSimulationColl models;
    models.LoadFromBlob(query.FieldByName(QStringLiteral("EXTRADATA")).AsBytes(),
                        query.FieldByName(QStringLiteral("VERSION")).AsFloat(), QStringLiteral("EXTRADATA"));
    for (int i = 0; i < models.Count() && i < 5; ++i) {
      const TSimulation &model = *models.GetItem(i);
      ShowLaterItem(QStringLiteral("SimRes%1").arg(i), CastSimType(model.GetSimType()) + QStringLiteral(": ") + model.GetIdentifier(),
                    QStringLiteral("SimResClick"), i);
    }
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.ShowDiagramPopup"), QStringLiteral("Error listing simulation results"),
                         MessageOf(e));
  }
}

// "Harmonic Profile" while harmonic injection or G5/4 results are shown, for an element with
// a result row of the study. A line, cable or series element offers it where the user clicks
// the line itself, for the current of the end nearer the click.
void TNetDiagWin::FillHarmonicProfileItem(const TDrawElementRec &rec) {
  if ((FShownStudyType != stHarmonicInjection && FShownStudyType != stG54) || !FHitItem)
    return;
  int itemCode = rec.Typecode;
  if (rec.Typecode == tcLine || rec.Typecode == tcCable || rec.Typecode == tcSeriesElement) {
    const int kind = FHitItem->HotspotKind;
    const bool onLine = (kind >= 1 && kind <= rec.LineSections + 1) || kind >= SegmentHotspotBase;
    if (!onLine || !rec.PointList)
      return;
    const QPoint at = FView.ToDiagram(mapFromGlobal(FPopupPoint));
    const QPoint first = (*rec.PointList)[0], last = (*rec.PointList)[size_t(rec.LineSections)];
    const bool nearFirst = (at - first).manhattanLength() <= (at - last).manhattanLength();
    itemCode = rec.Typecode * 100 + (nearFirst ? 1 : 2);
  }
  try {
    TQuery query(WorkingDBAlias);
    OpenShownResultRow(query, QStringLiteral("*"), {NetworkID(), FStateId, rec.Typecode, rec.SeqNo, FShownStudyType,
                                                   FShownStudySeq});
    if (!query.Eof())
      ShowLaterItem(QStringLiteral("miHarmonicProfile"), QStringLiteral("Harmonic Profile"),
                    QStringLiteral("HarmonicProfileClick"), itemCode);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetDiagWin.ShowDiagramPopup"), QStringLiteral("Error reading the element's results"),
                         MessageOf(e));
  }
}

// The simulation results, document marker, GoTo and withstand items of an element.
void TNetDiagWin::FillElementDependentItems(const TDrawElementRec &rec) {
  if (rec.Typecode == tcText)
    return;
  FillSimulationResults(rec);
  FillHarmonicProfileItem(rec);
  const TElementHeaderRec *header = FHeaders->FindElement(rec.Typecode, rec.SeqNo);
  if (rec.DocListState > 0 && header)
    ShowLaterItem(QStringLiteral("miBookmark"),
                  header->DocMarkerShown ? QStringLiteral("Hide &Document Marker") : QStringLiteral("Show &Document Marker"),
                  QStringLiteral("ToggleElementBookmarkClick"));
  FillGotoItems(rec);
  FillPhasorItems(rec);
  if (rec.Withstand && header)
    ShowLaterItem(QStringLiteral("miWithstandSymbol"),
                  header->WithstandSymbolShown ? QStringLiteral("Hide Withstand Symbol")
                                               : QStringLiteral("Show Withstand Symbol"),
                  QStringLiteral("ToggleElementWithstandSymbolClick"));
}

// One item per end of a branch, or the transformer's symbol and one item per winding, each
// naming the busbar at that end.
void TNetDiagWin::FillGotoItems(const TDrawElementRec &rec) {
  const TDrawRecordCollection &drawn = *FNetwork->DrawRecords;
  const auto busbarName = [&](int32_t seqNo) {
    const TDrawElementRec *bar = seqNo > 0 ? drawn.FindElement(tcBusbar, seqNo) : nullptr;
    return bar ? MenuSafeName(bar->Name) : QString();
  };
  const auto endItem = [&](int end, const QString &word, int32_t busbar) {
    ShowLaterItem(QStringLiteral("miGotoEnd%1").arg(end),
                  QStringLiteral("%1 %2 (Busbar: %3)").arg(word).arg(end).arg(busbarName(busbar)),
                  QStringLiteral("miGotoEndClick"), end);
  };
  const int32_t tc = rec.Typecode;
  if (tc == tcLine || tc == tcCable || tc == tcSeriesElement) {
    endItem(1, QStringLiteral("Connection"), rec.Busbar1);
    endItem(2, QStringLiteral("Connection"), rec.Busbar2);
    return;
  }
  if (tc != tcTransformer && !IsWinding(tc))
    return;
  const int32_t transformer = tc == tcTransformer ? rec.SeqNo : rec.ParentSeqNo;
  ShowLaterItem(QStringLiteral("miGotoSymbol"), QStringLiteral("Transformer"), QStringLiteral("miGotoSymbolClick"));
  for (int end = 1; end <= 4; ++end)
    if (const TDrawElementRec *winding = drawn.FindElement(tcWinding1 + end - 1, transformer))
      endItem(end, QStringLiteral("Winding"), winding->Busbar1);
}

void TNetDiagWin::FillBackgroundPopup() {
  ShowPopupItem(QStringLiteral("ElementID"), QStringLiteral("Network"), [this] { NetPropertiesClick(); });
  for (const TMainCommandItem &item : BackgroundMainCommands)
    ShowMainCommand(QLatin1String(item.Name), QLatin1String(item.Command), QLatin1String(item.Caption));
  // The window's own command: the main window's button acts on the active window only.
  QAction *zoomWindow = PopupItem(QStringLiteral("ZoomWindow"));
  zoomWindow->disconnect();
  connect(zoomWindow, &QAction::triggered, this, [this] { TogZoomClick(); });
  zoomWindow->setEnabled(true);
  zoomWindow->setCheckable(true);
  zoomWindow->setChecked(OverviewOpen());
  for (const TLaterCommandItem &item : BackgroundLaterCommands)
    ShowLaterItem(QLatin1String(item.Name), QLatin1String(item.Caption), QLatin1String(item.Command));
  QAction *links = ShowPopupItem(QStringLiteral("ProtLinks"), QStringLiteral("Protection &Links"), [this] { ToggleLinks(); });
  links->setCheckable(true);
  links->setChecked(FProtLinksShown);
  for (const char *name : {"ZoomIn", "ZoomOut"}) {
    QAction *zoom = PopupItem(QLatin1String(name));
    zoom->setVisible(true);
    connect(zoom, &QAction::triggered, this,
            [this, in = QLatin1String(name) == QLatin1String("ZoomIn")] { in ? ZoomInClick() : ZoomOutClick(); });
  }
  ShowPopupItem(QStringLiteral("FindKey"), QStringLiteral("&Voltage Level Key"),
                [this] { FindVoltageLevelKey(); })
      ->setEnabled(VoltageLevelKeyShown());
  const int study = FShownStudyType;
  if (study == StudyTransient) {
    ShowLaterItem(QStringLiteral("ResTransientGraph"), QStringLiteral("Transient &Graph..."), QStringLiteral("TransientGraphClick"));
    ShowLaterItem(QStringLiteral("ResVoltageProfile"), QStringLiteral("Transient Busbar &Voltage Profile Report..."),
                  QStringLiteral("TransientVoltageProfileClick"));
  } else if (study == StudyProtection) {
    ShowLaterItem(QStringLiteral("ResDeviceResults"), QStringLiteral("Protection &Device Results..."),
                  QStringLiteral("ProtDeviceResultsClick"));
    ShowLaterItem(QStringLiteral("ResSettingListing"), QStringLiteral("&Setting Data Listing..."),
                  QStringLiteral("ProtSettingListingClick"));
  }
  if (FMode != ModeSelect)
    return;
  for (int i = 0; i < int(std::size(ExportFormats)); ++i)
    ShowLaterItem(QStringLiteral("ExportAs%1").arg(i + 1), QLatin1String(ExportFormats[i]), QStringLiteral("ExportAsClick"),
                  i + 1);
  ShowLaterItem(QStringLiteral("ShareUpload"), QStringLiteral("&Upload..."), QStringLiteral("ShareUploadClick"));
  ShowLaterItem(QStringLiteral("ShareManage"), QStringLiteral("&Manage..."), QStringLiteral("ShareManageClick"));
}

// The key's box a quarter of the window in from the top-left corner.
void TNetDiagWin::FindVoltageLevelKey() {
  if (!VoltageLevelKeyShown())
    return;
  const TNetworkKey &key = *FNetwork->VoltageLevelKey;
  const QSize client = ClientSize();
  SetScrollOrigin({key.GetLeft() - int(std::nearbyint((client.width() / 4) / FView.Zoom)),
                   key.GetTop() - int(std::nearbyint((client.height() / 4) / FView.Zoom))});
}

void TNetDiagWin::FillKeyPopup() {
  ShowPopupItem(QStringLiteral("KeyMove"), QStringLiteral("&Move"), [this] { StartMove(); });
  ShowPopupItem(QStringLiteral("KeyHide"), QStringLiteral("&Hide"), [this] {
    FNetwork->VoltageLevelKey->SetVisible(false);
    SetChangeFlag(FChangeFlags | ChangeFlagGraphics);
    PaintAndShow();
  });
}

void TNetDiagWin::FillPickPopup() {
  ShowPopupItem(QStringLiteral("ContinueSelecting"), QStringLiteral("&Continue Selecting Elements"), [] {});
  ShowPopupItem(QStringLiteral("FinishSelecting"), QStringLiteral("&Finish Selecting Elements"), [this] {
    SetMode(ModePickCancelled);
    PickClick();
  });
}

// The background of a running protection study: its stage commands (also on the second
// submenu), its reports and displays, and finishing it in the properties item.
bool TNetDiagWin::FillProtectionStudyPopup() {
  TDiagramWindowHooks::TProtectionStudyState study;
  const auto &running = DiagramWindowHooks().RunningProtectionStudy;
  if (!running || !running(*this, study))
    return false;
  const auto caption = [](int number) { return GetMessageText(5, 8028, number); };
  struct TStageItem {
    const char *Name;
    int Message;
    const char *Command;
    bool Enabled;
  };
  const bool first = study.Stage <= 1, last = study.Stage >= study.LastStage;
  const TStageItem stages[] = {{"StageFirst", 43, "FirstStageClick", !first},
                               {"StagePrevious", 44, "PreviousStageClick", !first},
                               {"StageNext", 45, "NextStageClick", !last},
                               {"StageLast", 46, "LastStageClick", !last}};
  for (int i = 0; i < 4; ++i) {
    const TStageItem &s = stages[i];
    for (const QString &name : {QString::fromLatin1(s.Name), QStringLiteral("Sub4Item%1").arg(i + 1)}) {
      QAction *item = ShowLaterItem(name, caption(s.Message), QLatin1String(s.Command));
      item->setEnabled(item->isEnabled() && s.Enabled);
    }
  }
  // The submenu's title is its own here: an element's menu may have left another one on it.
  QAction *stagesMenu = PopupItem(QStringLiteral("Sub4"));
  stagesMenu->setText(QStringLiteral("&Stages"));
  stagesMenu->setVisible(true);
  ShowMainCommand(QStringLiteral("ProtSelectResults"), QStringLiteral("SBut_SelectDataRes"), caption(47));
  ShowLaterItem(QStringLiteral("DisconnectedBusbarReport"), QStringLiteral("Disconnected Busbar Report..."),
                QStringLiteral("DisconnectedBusbarReportClick"));
  ShowLaterItem(QStringLiteral("CableWithstandReport"), QStringLiteral("Cable Withstand Report..."),
                QStringLiteral("CableWithstandReportClick"));
  QAction *curves = ShowLaterItem(QStringLiteral("CharCurves"), caption(48), QStringLiteral("CharCurveClick"));
  curves->setEnabled(curves->isEnabled() && first);
  ShowLaterItem(QStringLiteral("SequenceOfOperation"), QStringLiteral("Sequence of Operation..."),
                QStringLiteral("SequenceOfOperationClick"));
  QAction *switches = ShowLaterItem(QStringLiteral("OpSwitches"), caption(51), QStringLiteral("OpSwitchesClick"));
  switches->setCheckable(true);
  switches->setChecked(study.OperatedSwitchesShown);
  ShowLaterItem(QStringLiteral("FaultBox"), caption(study.FaultBoxShown ? 62 : 52), QStringLiteral("FaultBoxClick"));
  ShowLaterItem(QStringLiteral("ProtControlPanel"), caption(49), QStringLiteral("ProtControlPanelClick"));
  ShowLaterItem(QStringLiteral("Properties"), caption(53), QStringLiteral("FinishPostPStudyClick"));
  return true;
}

void TNetDiagWin::FillStabilityPopup() {
  ShowLaterItem(QStringLiteral("FinishStabCheck"), QStringLiteral("&Finish Protection Stability Check"),
                QStringLiteral("FinishPDPostStabCheckClick"));
  ShowLaterItem(QStringLiteral("ShowStabPanel"), QStringLiteral("&Show Protection Stability Control Panel"),
                QStringLiteral("ShowStabilityPanelClick"));
}

void TNetDiagWin::FillTransientPopup() {
  const auto &formEnabled = DiagramWindowHooks().TransientStudyFormEnabled;
  if (formEnabled && formEnabled(*this))
    ShowLaterItem(QStringLiteral("ShowTSForm"), QStringLiteral("Show Study Set-up"), QStringLiteral("ShowTSFormClick"));
  ShowLaterItem(QStringLiteral("ShowTSGraph"), QStringLiteral("Show Study Graph"), QStringLiteral("ShowTSGraphClick"));
  ShowLaterItem(QStringLiteral("ShowTSMonitor"), QStringLiteral("Show Monitor Window"),
                QStringLiteral("ShowTSMonitorClick"));
  ShowMainCommand(QStringLiteral("TSSelectResults"), QStringLiteral("SBut_SelectDataRes"),
                  QStringLiteral("Select Results..."));
  ShowPopupItem(QStringLiteral("TSSeparator"), QStringLiteral("-"), {});
  ShowMainCommand(QStringLiteral("TSPrint"), QStringLiteral("SBut_Print"), QStringLiteral("Print Diagram..."));
}

void TNetDiagWin::FillBusbarArrangementPopup() {
  ShowLaterItem(QStringLiteral("BusFlip"), QStringLiteral("&Flip"), QStringLiteral("FlipBusbarClick"));
  ShowLaterItem(QStringLiteral("BusThickness"), QStringLiteral("Adjust &Thickness"),
                QStringLiteral("AdjustThicknessClick"));
}

void TNetDiagWin::ShowDiagramPopup(QPoint client) {
  ResetPopupMenu();
  FPopupPoint = mapToGlobal(client);
  HitTest(client);
  if (FHitItem && FHitItem->Typecode == tcVoltageLevelKey) {
    FillKeyPopup();
    PopupAt(client);
    return;
  }
  ClearSelectedElement();
  SelectElement(false);
  if (IsReadOnly())
    return;
  FHitItem ? FillElementPopup(false) : FillBackgroundPopup();
  PopupAt(client);
}

void TNetDiagWin::ShowModePopup(QPoint client) {
  ResetPopupMenu();
  switch (FMode) {
  case ModePick:
    FillPickPopup();
    break;
  case ModeProtectionResults: {
    HitTest(client);
    if (FHitItem && FHitItem->Typecode == tcVoltageLevelKey) {
      FillKeyPopup();
      break;
    }
    TDiagramWindowHooks::TProtectionStudyState study;
    const auto &running = DiagramWindowHooks().RunningProtectionStudy;
    if (!running || !running(*this, study))
      return;
    if (FHitItem)
      FillElementPopup(true);
    else
      FillProtectionStudyPopup();
    break;
  }
  case ModeStabilityPick:
    FillStabilityPopup();
    break;
  case ModeTransient:
    FillTransientPopup();
    break;
  case ModeBusbarArrangement:
    HitTest(client);
    if (!FHitItem || FHitItem->Typecode != tcBusbar)
      return;
    FillBusbarArrangementPopup();
    break;
  default:
    return;
  }
  PopupAt(client);
}

namespace {

// What a label or symbol hot spot says it is attached to, in front of the element.
struct TAttachmentText {
  int32_t Kind;
  const char *Text;
};
constexpr TAttachmentText DescriptionAttachments[] = {
    {hkDocumentMarker, "Document(s) are attached to "},
    {hkAvrSymbol, "AVR is attached to "},
    {hkGovernorSymbol, "Governor is attached to "},
    {hkMechanicalLoadSymbol, "Mechanical load is attached to "},
    {hkMechanicalLoadSymbol + 1, "Measured voltage distortion is attached to "},
    {hkWithstandSymbol, "A current withstand characteristic is associated with "},
};
constexpr int32_t hkShuntTrip = 305;
constexpr int32_t hkIntegralTripUnit = 306;

} // namespace

QString TNetDiagWin::GetItemDescription(bool withAttachment) const {
  if (!FHitItem)
    return FPromptText;
  const TDiagramItemRef &hit = *FHitItem;
  if (hit.Typecode == tcVoltageLevelKey)
    return QStringLiteral("Voltage level key");
  QString text;
  int32_t namedTypecode = hit.Typecode, namedSeqNo = hit.SeqNo;
  if (hit.Typecode == tcSwitch && hit.Subtype != 0) {
    text = ElementTypeName(tcSwitch, hit.Subtype) + QStringLiteral(": ");
    if (withAttachment && hit.HotspotKind == hkShuntTrip)
      text.prepend(QStringLiteral("Shunt trip attached to "));
    else if (withAttachment && hit.HotspotKind == hkIntegralTripUnit)
      text.prepend(QStringLiteral("Integral trip unit attached to "));
  } else if (hit.Typecode == tcSwitch) {
    text = QStringLiteral("Switch: ");
  } else if (IsWinding(hit.Typecode)) {
    // The spelling is the program's own.
    text = QStringLiteral("Winding %1 of Tranformer: ").arg(hit.Typecode - 40);
    const TDrawElementRec *winding = FNetwork->DrawRecords->FindElement(hit.Typecode, hit.SeqNo);
    namedTypecode = tcTransformer;
    namedSeqNo = winding ? winding->ParentSeqNo : hit.SeqNo;
  } else {
    text = ElementTypeName(hit.Typecode, hit.Subtype) + QStringLiteral(": ");
  }
  if (hit.Typecode != tcText) {
    const TDrawElementRec *rec =
        FNetwork->DrawRecords ? FNetwork->DrawRecords->FindElement(namedTypecode, namedSeqNo) : nullptr;
    if (!rec)
      return FPromptText;
    text += rec->Name;
    if (withAttachment)
      for (const TAttachmentText &a : DescriptionAttachments)
        if (a.Kind == hit.HotspotKind)
          text.prepend(QLatin1String(a.Text));
  }
  if (FDebugControl & 1)
    text += QStringLiteral(" (%1)").arg(hit.SeqNo);
  return text;
}

QString TNetDiagWin::GetItemMenuCaption() const { return MenuSafeName(GetItemDescription(false)); }

void TNetDiagWin::SetPromptText(const QString &text) {
  FPromptText = text;
  ShowStatus(text);
}

// The hint of the item under the cursor; a text has none.
void TNetDiagWin::ShowItemHint() {
  if (FHitItem && FHitItem->Typecode != tcText) {
    setToolTip(GetItemDescription(true));
    return;
  }
  setToolTip(QString());
  QToolTip::hideText();
}
