#pragma once

#include "components/calvisk/CalcWindowRun.h"
#include "engines/vostrel/Vostrel.h"
#include "studies/LoadflowFacade.h"
#include "studies/StudyMain.h"

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class TqvFloatEdit;
class TqvIntegerEdit;
class TLoadFlowRun;
class TLoadflowModule;

// Makes the engine module of a load-flow run; the real engine unless a test binds its own.
using TLoadflowEngineFactory = std::function<std::unique_ptr<TLoadflowModule>()>;
// An empty factory gives the real engine back.
void SetLoadflowEngineFactory(TLoadflowEngineFactory AFactory);

// The load-flow study. Its settings live in the data state's row of the network table rather
// than in a study set-up row, and every load flow of a data state is study 1, number 0, stage 0,
// so a new run replaces the last. At most one exists at a time.
class TLoadFlowForm : public TStudyMainForm {
  Q_OBJECT
public:
  // The reason a load flow asked for by the user rather than by another study.
  static constexpr int UserReason = -12;

  explicit TLoadFlowForm(QWidget *AOwner);
  ~TLoadFlowForm() override;

  // The open load-flow form; null when there is none.
  static TLoadFlowForm *Instance();

  // Loads the controls from the data state's network-table row (the study number is unused:
  // a data state has one load flow).
  void LoadStudySetup(int ADataStateId, int AStudySeq) override;
  // A run replaces the data state's one load flow: a shown load flow's result windows stay.
  bool RerunsShownStudy(int AShownType, int AShownSeq) const override;
  // Checks the bus voltage limits and writes the settings into the data state's row; false,
  // with nothing written, when the limits are refused or the row is missing.
  bool SaveSettings();
  // The engine's set-up record of the data state's saved settings; the element tables and the
  // network's libraries must be open.
  TLfSetupData BuildSetupRecord();
  // The data state's saved settings, read once for a run (the rating selection and taps kept).
  TLoadFlowSettings ReadRunSettings();
  // The run's part of the set-up: the program's, the impedance data level and the last change.
  TLoadFlowRunInfo BuildRunInfo();
  // Writes the data state's one load-flow set-up row (study 0), making the working set-up table
  // first when it is missing; raises EStudyMainForm when the row cannot be written and
  // EStudyAbort, after its message, when the table cannot be made.
  bool ConfirmOverwrite() override;
  // The data state's study set-up table, made from its template when missing, open to write.
  TTable &OpenSetupForWriting();
  // The lowest impedance data level of the data state's live lines, cables, transformer
  // windings and library-modelled synchronous machines; 3 when none is lower, 0 when the
  // libraries cannot be read. When the run needs single-phase fault levels, each element below
  // 3 is named in the calculation window.
  int ImpedanceDataLevel();
  // Whether the run's results need single-phase fault levels: a study asked for the load flow
  // (the fault studies start from one), or the diagram shows a busbar's single-phase item.
  bool SinglePhaseLevelsNeeded();
  // Writes the data state's load-flow summary row from the solved engine: its result block,
  // listing and export files and summary values. False, after saying where, when it cannot.
  bool FillSummaryRecord();

  QWidget *Pan_LoadflowReason = nullptr;
  QLabel *Lab_LoadflowReason = nullptr;
  QCheckBox *Chk_UsePVvoltForSlack = nullptr;
  QGroupBox *AutoTapGroupBox = nullptr;
  QRadioButton *Radio_On = nullptr;
  QRadioButton *Radio_Off = nullptr;
  QRadioButton *Radio_Study = nullptr;
  QGroupBox *GroupBox1 = nullptr;
  QLabel *Lab_PMult = nullptr, *Lab_QMult = nullptr, *Lab_ConvTol = nullptr, *Lab_OverloadFlag = nullptr,
         *Lab_ItCount = nullptr, *Lab_BusLoLim = nullptr, *Lab_BusHiLim = nullptr;
  TqvFloatEdit *Ed_PMult = nullptr, *Ed_QMult = nullptr, *Ed_ConvTol = nullptr, *Ed_OverloadFlag = nullptr,
               *Ed_BusLoLim = nullptr, *Ed_BusUpLim = nullptr;
  TqvIntegerEdit *Ed_ItCount = nullptr;
  QCheckBox *Chk_DisplaySetupPanel = nullptr;
  QGroupBox *LineRatingRadioGroup = nullptr;
  QButtonGroup *LineRatingItems = nullptr;
  QPushButton *But_Run = nullptr;
  QPushButton *But_Cancel = nullptr;
  QPushButton *But_Manual = nullptr;

  int ElementCount = 0;
  std::unique_ptr<TLoadflowModule> EngineModule;
  // The study code that needed this load flow, or UserReason.
  int LoadflowReason = UserReason;
  // The AUTOTAP of the run.
  int AutoTapMode = 0;
  // Creates the working data set of a data state when the parent's tables are not loaded.
  std::function<bool(int networkId, int stateId)> LoadWorkingDataSet;

public slots:
  void But_RunClick();
  void But_CancelClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void BuildControls();
  int LineRatingIndex() const;
  // Opens the tables and the engine and passes every live element; false when an element
  // failed, after its message.
  bool PassStudyData();
  int CountElements();
  // The set-up row, the earlier element results discarded, the new ones and the summary, all
  // kept or none; false, after the message, when they are not.
  bool StoreStudyResults();
  void ShowOrQueueResults();
  // The clean-up every run ends with, however it ends.
  void EndRun();
  // The engine's status lines (iterations, convergence, warnings) in the calculation window.
  void ShowRunStatus();
  // A run that failed after its settings were saved leaves the stored load flow standing for
  // settings it was not made with: no dependent study may take it as solved.
  void MarkStoredLoadflowOutOfDate();

  std::unique_ptr<TLoadFlowRun> FRun;
  // From the calculation window's showing to the end of the run.
  std::optional<TCalcWindowRun> FCalcWindow;
  int FRatingSel = 1;
  bool FReasonShown = false;
};

// Sets the automatic-tap and line-rating choices of a form holding components named
// "Radio_Off", "Radio_On", "Radio_Study", "AutoTapGroupBox" and "LineRatingRadioGroup" (the
// load-flow form and the network's data-entry dialog) for the taps and lines of the data state;
// does nothing unless all five are there. The parent state's working tables are loaded through
// ALoadWorkingDataSet when they are not in the working folder.
void SetupAutoTapOptions(QWidget &AForm, int ANetworkId, int ADataStateId,
                         const std::function<bool(int networkId, int stateId)> &ALoadWorkingDataSet = {});

// The load flow of the window's data state for the reason given: the settings window, or the
// run at once when the data state asks for no window. Nothing when a load-flow form is open.
void ShowLoadflowStudy(TNetDiagWin &ADiagramWindow, int AReason);
