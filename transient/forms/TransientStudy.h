#pragma once

#include "network/StudyData.h"
#include "studies/StudyMain.h"
#include "transient/forms/TransientGraph.h"
#include "transient/forms/TransientSetupRules.h"
#include "transient/studies/TransientStudyHost.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TElementStudyContext;
class TTransientModule;
struct TTSStepValuesRec;

// The plot-parameter row of a transient study (study type 100, the study's number).
struct TTransientPlotParameters {
  int YTicks = 12, XTicks = 10;
  int YTitle = 0;
  int PlotCount = 0;
  bool EventLines = true;
  double YMin = 0, YMax = 1.2;
};

// The transient stability study (study type 4) of one diagram window: its set-up, the events,
// plots, output times and branches chosen on the diagram, the run checks, and the run itself,
// which the graph window steps; then its results stored and its graph shown again.
class TTransientStudyForm : public TStudyMainForm, public TTransientStudyHost, public TTSGraphHost {
  Q_OBJECT
public:
  static constexpr int TransientStudyType = 4;
  static constexpr int PlotRowStudyType = 100;
  enum TFormRunState { frsSetup = 0, frsRunning = 1, frsStoredGraph = 2 };

  explicit TTransientStudyForm(QWidget *owner);
  ~TTransientStudyForm() override;
  // The one form, or nullptr.
  static TTransientStudyForm *Instance();
  // Makes the engine module of a run; tests hand in their own engine.
  static std::function<std::unique_ptr<TTransientModule>(TElementStudyContext &)> &ModuleFactory();

  // --- The base's steps ---
  void InitStudySetupRecord() override;
  void CancelStudy() override;
  bool ConfirmOverwrite() override;
  bool SetupHasChanged() override;
  void LoadStudySetup(int ADataStateId, int AStudySeq) override;
  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;

  void ShowSetup();
  // The lists shown again after the event and plot dialogs changed them.
  void ShowEvents() { ShowLists(); }
  void ShowPlots() { ShowLists(); }
  // The diagram picks: events, plots, branches and the reference machine; each picked element
  // goes through PickedFor (tests call it as the diagram would).
  enum TPickKind { pkEvent, pkPlot, pkBranch, pkReference };
  void StartPick(TPickKind kind);
  uint8_t PickedFor(TPickKind kind, int32_t typeCode, int32_t seqNo);
  // "Add All": every branch of the diagram; the selected row's event or plot edited, viewed or
  // deleted.
  void AddAllBranches();
  void EventCommand(int mode);
  void PlotCommand(int mode);
  // "Add..." on the plots: the fault-current plots are offered while an event makes the fault
  // they read; type code 0 picks elements on the diagram, 100 and 101 open the fault's plots.
  struct TFaultPlotsOffered {
    bool Asymmetrical = false, Symmetrical = false;
  };
  TFaultPlotsOffered FaultPlotsOffered() const;
  void P_Button_AddClick();
  void AddPlotOf(int32_t typeCode);
  // "Defaults..." on the extra parameters.
  void DefaultExtraParameters();
  // The run checks; true when the run may start. The failed check's code is kept.
  bool CheckSetup();
  int LastCheckCode() const { return FLastCheckCode; }
  bool SaveSetup();
  void Button_RunClick();
  // The graph of the stored study; raises with the reason.
  void ReShowGraph(TNetDiagWin &window, int studySeq);
  void CloseWhenDone();

  // The controls' values into the rows.
  void ReadControls();
  TTransientSettings &Settings() { return FSettings; }
  TTransientPlotParameters &PlotParameterRow() { return FPlotParameters; }
  std::vector<float> &OutputTimes() { return FTimes; }
  std::vector<TTransientListedBranch> &Branches() { return FBranches; }
  TTSGraphForm *GraphForm() const { return FGraph; }
  int FormRunState() const { return FRunState; }
  bool EventsChangedFlag() const { return FEventsChanged; }
  void SetEventsChanged() { FEventsChanged = true; }
  // The element's current name, or nothing when it no longer exists.
  std::optional<QString> ElementName(int32_t typeCode, int32_t seqNo);

  // --- TTransientStudyHost ---
  TTransientChangeColl &Events() override { return FEvents; }
  TTransientPlotColl &Plots() override { return FPlots; }
  const THeaderCollection &Headers() const override;
  const TDrawRecordCollection &DrawRecords() const override;
  int NetworkID() const override { return NetworkId; }
  int DataStateID() const override { return DataStateId; }
  bool IsElementDeenergised(int32_t typeCode, int32_t seqNo) override;
  bool NetworkHasSimpleSyncMachines() override;
  TTransientRunState RunState() const override;
  double PauseTime() const override { return FPauseTime; }
  QWidget *FormWidget() override { return this; }

  // --- TTSGraphHost ---
  bool ShowsStoredResults() const override { return FRunState == frsStoredGraph; }
  QString StudyTitle() const override;
  double EndTime() const override { return FSettings.EndTime; }
  TPlotParameters PlotParameters() const override;
  QString ElementTypeText(int32_t typeCode, int32_t seqNo) override;
  TNetDiagWin *DiagramWindow() const override { return TStudyMainForm::DiagramWindow(); }
  TTSStepRec StartingStep() override;
  int32_t NextStep(TTSStepRec &step, bool &finished) override;
  bool PassChangedEvents() override;
  void SaveResults(bool final, const std::vector<TTSStepRec> *steps, const TTSPlotScales &scales,
                   int32_t statusCode) override;
  void ShowPaused(double time) override;
  void HidePauseControls() override;
  void BringSetupForward() override;
  void CloseAfterRun(bool resultsChanged) override;

  QLineEdit *DBEdit_Title = nullptr;
  QTabWidget *Pages = nullptr;
  QLineEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr, *DBEdit3 = nullptr;  // end, initial step, maximum step
  QLabel *Label_RefGen = nullptr;
  QPushButton *Button_RefGen = nullptr;
  QTableWidget *ChangesGrid = nullptr, *PlotsGrid = nullptr, *TimesGrid = nullptr, *BranchGrid = nullptr;
  QPushButton *C_Button_Add = nullptr, *C_Button_Edit = nullptr, *C_Button_Delete = nullptr, *C_Button_View = nullptr;
  QPushButton *P_Button_Add = nullptr, *P_Button_Edit = nullptr, *P_Button_Delete = nullptr, *P_Button_View = nullptr;
  QPushButton *But_BranchAdd = nullptr, *But_BranchAddAll = nullptr, *But_BranchRemove = nullptr;
  QLineEdit *DBEdit5 = nullptr, *DBEdit6 = nullptr, *DBEdit7 = nullptr, *DBEdit8 = nullptr;
  QComboBox *LabelComboBox = nullptr;
  QCheckBox *Chk_EventLine = nullptr;
  QButtonGroup *OutputGroup = nullptr;
  QLineEdit *DBEdit_PrintSteps = nullptr;
  QCheckBox *Chk_OutputToLst = nullptr, *CheckBox_BBVolts = nullptr, *CheckBox_InputData = nullptr,
            *CheckBox_BranchFlows = nullptr;
  QLineEdit *Ed_TrapConvTol = nullptr, *Ed_TrapNumIts = nullptr, *Ed_ImTermVoltThresh = nullptr;
  QGroupBox *Gb_ReacOption = nullptr;
  QLabel *Lab_ReacOption = nullptr;
  QComboBox *Cbo_ReacOption = nullptr;
  QPushButton *But_DefaultExtraParams = nullptr;
  QCheckBox *Chk_ShowSimpleSyncMachineMsg = nullptr;
  QPushButton *Button_Run = nullptr, *Button_Cancel = nullptr;
  QLabel *Lab_Pause = nullptr;
  QPushButton *But_Resume = nullptr, *But_Stop = nullptr, *But_ShowGraph = nullptr;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void BuildControls();
  void ShowLists();
  void ShowReferenceMachine();
  void OutputOptionChanged();
  bool CreateTransientModule();
  void RunStudy();
  void FreeTransientModule();
  void StoreElementResults();
  void ReadPlotRow(TTable &row);
  void WritePlotRow(TTable &row);
  bool LocatePlotRow(TTable &table, int stateId, int studySeq);
  // The stored plot items read with their elements' current names; VERSION 1 to 9 drops the
  // machines' quantity codes from 100 on.
  void LoadPlotItems(TTable &row);
  void LoadEventItems();
  TTSStepRec StepOf(const TTSStepValuesRec &values) const;
  bool ElementExists(int32_t typeCode, int32_t seqNo);

  TTransientSettings FSettings;
  TTransientPlotParameters FPlotParameters;
  TTransientChangeColl FEvents;
  TTransientPlotColl FPlots;
  std::vector<float> FTimes;
  std::vector<TTransientListedBranch> FBranches;
  std::unique_ptr<TTable> FPlotTable;
  std::unique_ptr<TElementStudyContext> FStudy;
  std::unique_ptr<TTransientModule> FModule;
  QPointer<TTSGraphForm> FGraph;
  int FRunState = frsSetup;
  double FPauseTime = 0;
  bool FEventsChanged = false;
  bool FLoading = false;
  bool FCalcWindowShown = false;
  int FLastCheckCode = -1;
  QByteArray FStoredEvents;
};

// Opens the set-up of a new study (NewStudySeq) or of the stored one.
void ShowTransientStudy(TNetDiagWin &window, int studySeq);
// Shows the stored study's graph; nullptr after the advise-issue box.
TTSGraphForm *ShowTSGraph(TNetDiagWin &window, int studySeq);
// Installs the study's entry, starter, result form, menu commands and graph drawing.
void InstallTransientStudy();
