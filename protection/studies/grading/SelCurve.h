#pragma once

#include "platform/base/Exception.h"
#include "protection/studies/grading/PGCurvesOpeners.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class THitCollection;
class TMsNetDeviceColl;
class TNetDiagWin;
class TPGDeviceColl;
class TTable;
class TWithstandCurveColl;
class TpgCurveFormState;

// A listed element whose row has gone; the message asks the user to call support.
class ESelProtDeviceError : public Exception {
public:
  explicit ESelProtDeviceError(const QString &text);
};

// One entry of the selection: the element and the voltage of its busbar.
struct TSelCurveEntry {
  int32_t TypeCode = 0;
  int32_t SeqNo = 0;
  float Voltage = 0;
};

// What a selection hands the graph: the devices in graph order, the multi-stage device
// instances, the single-stage devices and the network's two library data tables.
struct TSelCurveGraph {
  TPGDeviceColl *Devices = nullptr;
  TMsNetDeviceColl *Instances = nullptr;
  THitCollection *Hits = nullptr;
  TTable *Library1 = nullptr;
  TTable *Library2 = nullptr;
};

// The selection window that every grading graph starts from: up to ten protection devices and
// cable withstand characteristics picked on the diagram. Only one exists at a time.
class TSelCurveForm : public QDialog {
  Q_OBJECT
public:
  static constexpr int MaxEntries = 10;
  enum : int { ModeNew = 1, ModePostProtection = 2, ModeStored = 3, ModeEditSetting = 4 };

  explicit TSelCurveForm(QWidget *owner);
  ~TSelCurveForm() override;

  virtual void Bind(TNetDiagWin &window);
  virtual void RefreshList();
  // Opens the graph; 1 when the selection is finished, 2 when the user came back from the graph.
  virtual int BuildGraph(TSelCurveGraph &graph) = 0;
  virtual bool AcceptPick(int32_t typeCode, int32_t seqNo);
  virtual void PickEnded();
  void ShowGraph();

  // The Add button: the diagram picks cables, switches and protection devices.
  void StartPicking();
  // The diagram's pick callback: 0 to go on picking, 1 when picking ends.
  uint8_t PickCallback(int32_t code, int32_t seqNo, bool isPick);
  void RemoveClick();
  void MoveUpClick();
  void MoveDownClick();
  bool HasRoom();
  void ToggleCable(int32_t seqNo);
  void ToggleProtectionDevice(int32_t seqNo);
  void ToggleBreaker(int32_t seqNo);
  void MarkItem(int32_t typeCode, int32_t seqNo, int flags);
  void MarkAllItems(int flags, bool redraw);
  bool IsListed(int32_t typeCode, int32_t seqNo) const;

  const std::vector<TSelCurveEntry> &Entries() const { return FList; }
  int Mode() const { return FMode; }
  TNetDiagWin *DiagramWindow() const;
  QTableWidget *Grid() const { return FGrid; }
  int CurrentRow() const;
  void SetCurrentRow(int row);

protected:
  void done(int result) override;
  void closeEvent(QCloseEvent *event) override;
  void LoadCollections(TSelCurveGraph &graph);
  // The grading window's opening on this selection's network, tables and devices.
  TpgGraphOpening Opening(const TSelCurveGraph &graph);
  void AddEntry(int32_t typeCode, int32_t seqNo);
  TTable &ElementTable() const { return *FElementTable; }
  TWithstandCurveColl &Withstand() const { return *FWithstand; }
  TpgCurveFormState &CurveFormState() const { return *FState; }
  int NetworkId() const { return FNetworkId; }
  int StateId() const { return FStateId; }
  void SetModeValue(int mode) { FMode = mode; }
  QPushButton *But_ShowGraph;

private:
  void MarkCables();
  void UnmarkCables();
  void FormClose();
  bool LocateElement(int32_t typeCode, int32_t seqNo) const;
  float BusbarVoltage();

  class TOtherFormsDisabled;
  std::unique_ptr<TOtherFormsDisabled> FFormsDisabled;
  // The diagram window may close first: the form then leaves it alone.
  QPointer<TNetDiagWin> FDiagram;
  std::vector<TSelCurveEntry> FList;
  std::vector<std::pair<int32_t, int32_t>> FMarkedCables;
  int FMode = ModeNew;
  std::unique_ptr<TpgCurveFormState> FState;
  int FNetworkId = 0, FStateId = 0;
  std::unique_ptr<TWithstandCurveColl> FWithstand;
  std::unique_ptr<TTable> FElementTable;
  bool FFaultBoxHidden = false;
  bool FClosed = false;
  QTableWidget *FGrid;
  QPushButton *But_Add, *But_Remove, *But_MoveUp, *But_MoveDown, *But_Cancel;
};

// The window of the selection; none while no selection is open.
QPointer<TSelCurveForm> &SelCurveForm();

// The selection of a new graph: the grading window opens in its own mode (1).
class TFrm_SelCurveNormal : public TSelCurveForm {
  Q_OBJECT
public:
  explicit TFrm_SelCurveNormal(QWidget *owner);
  void Bind(TNetDiagWin &window) override;
  int BuildGraph(TSelCurveGraph &graph) override;
  // The first entry's voltage when every entry and characteristic has it; otherwise asked.
  double GetReferenceVoltage();
  int GradingMode() const { return FGradingMode; }

protected:
  void SetGradingMode(int mode) { FGradingMode = mode; }

private:
  int FGradingMode = 1;
};

// Which trip unit of a breaker with both is meant.
class TFrm_SelectTripUnit : public QDialog {
  Q_OBJECT
public:
  TFrm_SelectTripUnit(QWidget *owner, bool phaseListed, bool earthListed);
  bool PhaseChosen() const;
  QRadioButton *PhaseItem() const { return FPhase; }
  QRadioButton *EarthItem() const { return FEarth; }

private:
  QRadioButton *FPhase, *FEarth;
};

// The chosen trip unit's device sequence number, or -1 on cancel.
int ShowSelectTripUnit(QWidget *owner, int32_t phaseSeqNo, int32_t earthSeqNo,
                       const std::function<bool(int32_t seqNo)> &isListed);

// Starts the selection of a new graph on the diagram window.
void ShowSelCurveNormal(TNetDiagWin &window);
