#pragma once

#include <QString>

#include <array>
#include <functional>

class QWidget;
class THitCollection;
class TMsNetDeviceColl;
class TNetDiagWin;
class TPGDeviceColl;
class TTable;
class TWithstandCurveColl;
class TpgCurveFormState;

// What every opening of the grading window hands it: the diagram window and the network and
// data state it shows, the tables, the devices in graph order and the reference voltage.
struct TpgGraphOpening {
  TNetDiagWin *Window = nullptr;
  int NetworkId = 0;
  int StateId = 0;
  TTable *Library1 = nullptr;
  TTable *Library2 = nullptr;
  TTable *ElementTable = nullptr;
  TWithstandCurveColl *Withstand = nullptr;
  TMsNetDeviceColl *MultiStage = nullptr;
  const THitCollection *Chosen = nullptr;
  const TPGDeviceColl *Devices = nullptr;
  double ReferencekV = 0;
  // The protection study stage a post-protection graph shows; its curves' results windows
  // read it.
  int StudySeq = 0;
  int StudyStage = 0;
};

// A new graph from a curve selection (mode 1, or 7 from the setting editor); result 2 when
// the user went back to the selection, whose window state then keeps the graph's.
void OpenGradingWindow(const TpgGraphOpening &opening, int &result, TpgCurveFormState &state, int mode,
                       bool maySelectDevices);
// A stored graph of the data state (mode 1): settings reach the diagram only through the
// question the closing window asks.
void OpenStoredGraph(const TpgGraphOpening &opening, int graphSeq, int &result, TpgCurveFormState &state);
// The devices of a stability check failure (mode 2): the first chosen device, or the first
// multi-stage device, with the load current as the first load line.
void OpenStabilityCheckGraph(const TpgGraphOpening &opening, double loadCurrent);
// The devices referred to a protection study stage's fault current (mode 3); block holds each
// device's current and study status.
void OpenPostProtectionGraph(const TpgGraphOpening &opening, TpgCurveFormState *state, int &result,
                             bool maySelectDevices, const std::array<double, 40> &block, double faultCurrent,
                             const QString &title);

// The relay results window of a device of a protection study stage, which the post-protection
// graph opens; installed by the protection study.
struct TPDResultsRequest {
  QWidget *Owner = nullptr;
  int NetworkId = 0, StateId = 0, StudyType = 5, StudySeq = 0, Stage = 0;
  int TypeCode = 11, SeqNo = 0, Subclass = 0, Decimals = 2;
};
using TShowPDResultsForm = std::function<QWidget *(const TPDResultsRequest &request)>;
void SetPDResultsForm(TShowPDResultsForm show);
// None when no protection study has installed its window.
QWidget *ShowPDResultsForm(const TPDResultsRequest &request);

// The grading window's places in the program: the element forms' graph, the main window's
// new-graph, graph-manager and setting-editor commands, the stored graph of a loaded network,
// and its drawings for copies and PDF pages.
void InstallGradingWindow();
