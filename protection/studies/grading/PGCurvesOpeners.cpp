#include "protection/studies/grading/PGCurvesOpeners.h"

#include "components/reports/GraphSaveAs.h"
#include "diagram/NetDiagWin.h"
#include "elementforms/DeviceSettingsOnGraph.h"
#include "foundation/ElementTypes.h"
#include "network/core/HitCollection.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"
#include "protection/studies/PGCurveFormState.h"
#include "protection/studies/grading/CurveManager.h"
#include "protection/studies/grading/PGCurves.h"
#include "protection/studies/grading/SelCurve.h"
#include "shell/StudyEntryPoints.h"

namespace {

TShowPDResultsForm &PDResultsFormSlot() {
  static TShowPDResultsForm slot;
  return slot;
}

// Creates the window and loads it; none when loading failed (the window said why).
std::unique_ptr<TPGCurvesForm> LoadedWindow(const TpgGraphOpening &opening, int mode) {
  auto form = std::make_unique<TPGCurvesForm>(opening.Window);
  form->SetDiagramWindow(opening.Window);
  if (!form->LoadWindow(opening.ElementTable, opening.Library1, opening.NetworkId, opening.StateId, mode,
                        opening.Library2))
    return nullptr;
  return form;
}

const TPGDeviceColl &DevicesOf(const TpgGraphOpening &opening) {
  static const TPGDeviceColl none;
  return opening.Devices ? *opening.Devices : none;
}

} // namespace

void OpenGradingWindow(const TpgGraphOpening &opening, int &result, TpgCurveFormState &state, int mode,
                       bool maySelectDevices) {
  result = 1;
  auto form = LoadedWindow(opening, mode);
  if (!form)
    return;
  form->SetMaySelectDevices(maySelectDevices);
  if (!form->Init({}, DevicesOf(opening), opening.Withstand, opening.MultiStage, opening.Chosen, opening.ReferencekV))
    return;
  if (state.Held)
    form->RestoreState(state);
  if (form->exec() == pgCloseRetry) {
    form->SaveState(state);
    result = 2;
  }
}

void OpenStoredGraph(const TpgGraphOpening &opening, int graphSeq, int &result, TpgCurveFormState &state) {
  result = 1;
  auto form = LoadedWindow(opening, 1);
  if (!form)
    return;
  form->SetMaySelectDevices(true);
  if (!form->LoadStoredGraph(graphSeq, DevicesOf(opening), opening.Withstand, opening.MultiStage, opening.Chosen))
    return;
  if (state.Held)
    form->RestoreState(state);
  if (form->exec() == pgCloseRetry) {
    form->SaveState(state);
    result = 2;
  }
}

void OpenStabilityCheckGraph(const TpgGraphOpening &opening, double loadCurrent) {
  auto form = LoadedWindow(opening, 2);
  if (!form)
    return;
  TPGDeviceColl devices;
  THitCollection chosen(1);
  if (opening.Chosen && opening.Chosen->Count() > 0) {
    devices.AddDevice(pgdkSingleStage, tcProtectionDevice, opening.Chosen->GetItem(0)->SeqNo);
    chosen.AddKey(*opening.Chosen->GetItem(0));
  } else if (opening.MultiStage && opening.MultiStage->Count() > 0)
    devices.AddDevice(pgdkMultiStage, tcProtectionDevice, opening.MultiStage->GetDevice(0)->SeqNo);
  form->LoadLines()[0] = loadCurrent;
  if (!form->Init({}, devices, opening.Withstand, opening.MultiStage, &chosen, opening.ReferencekV))
    return;
  if (form->exec() == pgCloseOK)
    form->ApplySettingsToDiagram();
}

void OpenPostProtectionGraph(const TpgGraphOpening &opening, TpgCurveFormState *state, int &result,
                             bool maySelectDevices, const std::array<double, 40> &block, double faultCurrent,
                             const QString &title) {
  result = 1;
  auto form = LoadedWindow(opening, 3);
  if (!form)
    return;
  form->SetMaySelectDevices(maySelectDevices);
  form->SetResultsStudy(opening.StudySeq, opening.StudyStage);
  form->SetGraphName(title);
  form->FaultLines()[0] = faultCurrent;
  if (!form->Init(block, DevicesOf(opening), opening.Withstand, opening.MultiStage, opening.Chosen,
                  opening.ReferencekV))
    return;
  if (state && state->Held)
    form->RestoreState(*state);
  form->FaultLines()[0] = faultCurrent;
  form->ReferToFaultCurrent(faultCurrent);
  if (form->exec() == pgCloseRetry && state) {
    form->SaveState(*state);
    result = 2;
  }
}

void SetPDResultsForm(TShowPDResultsForm show) { PDResultsFormSlot() = std::move(show); }

QWidget *ShowPDResultsForm(const TPDResultsRequest &request) {
  return PDResultsFormSlot() ? PDResultsFormSlot()(request) : nullptr;
}

// The element forms' Change: one single-stage device, edited (mode 0) or viewed (mode 5); on OK
// the settings go back to the form.
static bool EditOnGraph(TDeviceSettingsRequest &request) {
  if (!request.Hits || request.Hits->Count() == 0)
    return false;
  TpgGraphOpening opening;
  opening.Window = request.Window;
  opening.NetworkId = request.NetId;
  opening.StateId = request.StateId;
  opening.Library1 = request.Library1Data;
  opening.Library2 = request.Library2Data;
  opening.ElementTable = request.ElementTable;
  auto form = LoadedWindow(opening, request.Mode == 0 ? 0 : 5);
  if (!form)
    return false;
  TPGDeviceColl devices;
  devices.AddDevice(pgdkSingleStage, tcProtectionDevice, request.Hits->GetItem(0)->SeqNo);
  if (!form->Init(request.Settings, devices, nullptr, nullptr, request.Hits, request.BusbarVoltage))
    return false;
  if (form->exec() != pgCloseOK)
    return false;
  request.Settings = form->Settings();
  return true;
}

void InstallGradingWindow() {
  SetDeviceSettingsOnGraph(EditOnGraph);
  const auto onDiagram = [](void (*run)(TNetDiagWin &, int)) {
    return [run](TShellDiagramWindow &window, int argument, int) {
      if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
        run(*diagram, argument);
    };
  };
  SetStudyEntryPoint(QStringLiteral("ShowSelCurveNormal"),
                     onDiagram([](TNetDiagWin &window, int) { ShowSelCurveNormal(window); }));
  SetStudyEntryPoint(QStringLiteral("ShowProtectionGraphManager"),
                     onDiagram([](TNetDiagWin &window, int) { ShowProtectionGraphManager(window); }));
  SetStudyEntryPoint(QStringLiteral("ShowSelCurveEditSetting"),
                     onDiagram([](TNetDiagWin &window, int) { ShowSelCurveEditSetting(window); }));
  SetStudyEntryPoint(QStringLiteral("LoadProtectionGraph"),
                     onDiagram([](TNetDiagWin &window, int graph) { LoadProtectionGraph(window, graph); }));
  RegisterGraphDrawing(
      gwProtectionGrading, QStringLiteral("TPGCurvesForm"),
      [](QWidget &form, QPainter &canvas, bool monochrome, double scale, const QRect &rect) {
        static_cast<TPGCurvesForm &>(form).PrintGraph(canvas, monochrome, scale, rect);
      },
      [](QWidget &form, QPainter &canvas, bool monochrome, double scale, const QRect &rect) {
        static_cast<TPGCurvesForm &>(form).PrintLegend(canvas, false, monochrome, scale, rect);
      });
}
