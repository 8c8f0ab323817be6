// The diagram window's operations as the main window's menus and buttons reach them: the
// answers its View and Edit menus read, and the operations its commands run by name.

#include "diagram/NetDiagWin.h"

#include "components/listings/Exporting.h"
#include "components/listings/StudyResultsHandOver.h"
#include "diagram/DiagramExport.h"
#include "diagram/FrameOps.h"
#include "diagram/Frm_BusbarThickness.h"
#include "diagram/NameSearchForm.h"
#include "diagram/GroupSwitchForm.h"
#include "diagram/NetworkPrintingForm.h"
#include "foundation/MessageBoxes.h"
#include "network/core/ElementColl.h"
#include "shell/MainAppWin.h"
#include "shell/StudyEntryPoints.h"

#include <QWidget>

int TNetDiagWin::CountElementsOfType(int typeCode) const {
  int count = 0;
  int32_t firstFree = 0;
  CountElementsOfType(typeCode, count, firstFree);
  return count;
}

bool TNetDiagWin::SummaryBoxShown() const { return FSummaryPanel && !FSummaryPanel->isHidden(); }

bool TNetDiagWin::HasPostProtectionStudy() {
  TDiagramWindowHooks::TProtectionStudyState state;
  const auto &running = DiagramWindowHooks().RunningProtectionStudy;
  return running && running(*this, state);
}

void TNetDiagWin::NetPropertiesClick() {
  const auto &edit = DiagramWindowHooks().EditNetworkProperties;
  if (!edit) {
    ShowNotAvailableYet(QStringLiteral("The network properties dialog"));
    return;
  }
  edit(*this);
  FOwner.UpdateDiagramCaptions();
}

namespace {

void InstallNetDiagWinEntry(const char *name, std::function<void(TNetDiagWin &, int argument, int option)> run) {
  SetStudyEntryPoint(QLatin1String(name), [run = std::move(run)](TShellDiagramWindow &window, int argument, int option) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      run(*diagram, argument, option);
  });
}

} // namespace

void InstallDiagramWindowCommands() {
  InstallDiagramExportCommands();
  InstallNetDiagWinEntry("ShowElementData", [](TNetDiagWin &w, int, int) { w.ShowElementData(); });
  InstallNetDiagWinEntry("ShowStudyListingForm", [](TNetDiagWin &w, int listing, int) { w.ShowStudyListingForm(listing); });
  InstallNetDiagWinEntry("ShowExportingForm", [](TNetDiagWin &w, int listing, int) {
    ShowExportingForm({w.NetworkID(), w.DataStateID(), w.ShownStudyType(), w.ShownStudySeq(), w.ShownStudyStage()},
                      listing, &w);
  });
  InstallNetDiagWinEntry("ShowBusbarVoltageProfileReport", [](TNetDiagWin &w, int, int) { w.ShowBusbarVoltageProfileReport(); });
  InstallNetDiagWinEntry("BeginFrameOnHit", [](TNetDiagWin &w, int, int) { w.SelectWholeDiagram(); });
  InstallNetDiagWinEntry("BeginFrameMove", [](TNetDiagWin &w, int, int) { w.BeginFrameMove(); });
  InstallNetDiagWinEntry("SetAllResultLabelsShown", [](TNetDiagWin &w, int show, int) { w.SetAllResultLabelsShown(show != 0); });
  InstallNetDiagWinEntry("SetProtectionLinksShown", [](TNetDiagWin &w, int show, int) { w.SetProtectionLinksShown(show != 0); });
  InstallNetDiagWinEntry("SetProtDeviceIDsShown", [](TNetDiagWin &w, int show, int) { w.SetProtDeviceIDsShown(show != 0); });
  InstallNetDiagWinEntry("SetBusbarIDsShown", [](TNetDiagWin &w, int show, int) { w.SetBusbarIDsShown(show != 0); });
  InstallNetDiagWinEntry("SetAllDocMarkersShown", [](TNetDiagWin &w, int show, int) { w.SetAllDocMarkersShown(show != 0); });
  InstallNetDiagWinEntry("SetAllWithstandSymbolsShown",
                         [](TNetDiagWin &w, int show, int) { w.SetAllWithstandSymbolsShown(show != 0); });
  InstallNetDiagWinEntry("SetAuxiliarySymbolsShown",
                         [](TNetDiagWin &w, int show, int typeCode) { w.SetAuxiliarySymbolsShown(show != 0, typeCode); });
  InstallNetDiagWinEntry("ToggleVoltageLevelKey", [](TNetDiagWin &w, int, int) { w.ToggleVoltageLevelKey(); });
  InstallNetDiagWinEntry("SetTextStyleBit", [](TNetDiagWin &w, int bit, int set) { w.SetTextStyleBit(bit, set != 0); });
  InstallNetDiagWinEntry("RotateText", [](TNetDiagWin &w, int, int) { w.RotateText(); });
  InstallNetDiagWinEntry("CopyClick", [](TNetDiagWin &w, int, int) { w.RunEditCommand(TNetDiagWin::TEditCommand::Copy); });
  InstallNetDiagWinEntry("CutClick", [](TNetDiagWin &w, int, int) { w.RunEditCommand(TNetDiagWin::TEditCommand::Cut); });
  InstallNetDiagWinEntry("DeleteClick",
                         [](TNetDiagWin &w, int, int) { w.RunEditCommand(TNetDiagWin::TEditCommand::Delete); });
  InstallNetDiagWinEntry("NetPropertiesClick", [](TNetDiagWin &w, int, int) { w.NetPropertiesClick(); });
  InstallNetDiagWinEntry("GroupSwitching", [](TNetDiagWin &w, int, int) { w.GroupSwitching(); });
  // The group switching form reports whether it switched anything.
  DiagramWindowHooks().GroupSwitchForm = [](TNetDiagWin &window) { return ShowGroupSwitching(window) != 0; };
  // The Edit menu's thickness goes to every busbar of the network; the frame's to those inside it.
  InstallNetDiagWinEntry("ShowBusbarThickness", [](TNetDiagWin &w, int, int) {
    const TSeqNoList &list = w.BuildBusbarSeqNoList();
    std::vector<int32_t> busbars;
    for (int i = 0; i < list.Count(); ++i)
      busbars.push_back(list.GetItem(i));
    if (ShowBusbarThickness(w, busbars) == mbOK)
      w.RefreshDiagram();
  });
  FrameOpsHooks().BusbarThickness = [](TNetDiagWin &w, const std::vector<int32_t> &busbars) {
    return ShowBusbarThicknessFrameOp(w, busbars);
  };
  InstallNetDiagWinEntry("PrintWholeDiagram", [](TNetDiagWin &w, int, int) { PrintWholeDiagram(w); });
  FrameOpsHooks().PrintArea = [](TNetDiagWin &w, const QRect &area) { PrintDiagramArea(w, area); };
  InstallNetDiagWinEntry("TogZoomClick", [](TNetDiagWin &w, int, int) { w.TogZoomClick(); });
  // A search that cannot be prepared says why and is gone; the next Find starts afresh.
  InstallNetDiagWinEntry("ShowNameSearch", [](TNetDiagWin &w, int, int) {
    try {
      ShowNameSearch(w);
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  });
  InstallNetDiagWinEntry("FindFaultedElement", [](TNetDiagWin &w, int, int) { w.FindFaultedElement(); });
  InstallNetDiagWinEntry("ScrollToSummaryBox", [](TNetDiagWin &w, int, int) { w.ScrollToSummaryBox(); });
  InstallNetDiagWinEntry("ScrollToVoltageLevelKey", [](TNetDiagWin &w, int, int) { w.ScrollToVoltageLevelKey(); });
  // The study's own result form comes up with the results it belongs to.
  InstallNetDiagWinEntry("ShowStudyResultForm", [](TNetDiagWin &w, int studyType, int) {
    w.SetShowResultForms(true);
    w.ShowSummaryResults(studyType, w.ShownStudySeq(), w.ShownStudyStage());
  });
}
