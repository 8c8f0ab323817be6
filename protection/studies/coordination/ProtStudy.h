#pragma once

#include "engines/galdric/GaldricRecords.h"
#include "studies/FaultStudy.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QGroupBox;
class TElementStudyContext;
class TNetDiagWin;
class TProtFault;
class TProtectionModule;

// The protection study (study type 5): the fault study's set-up of one fault at a chosen element,
// run by the protection engine stage by stage until the fault is cleared, each stage's results
// stored. The form loads the network's protection devices and checks their stability under load
// when it opens; the same opening can run the stability check alone (code 102).
class TProtStudyForm : public TFaultStudyForm {
  Q_OBJECT
public:
  static constexpr int ProtectionStudyType = 5;
  static constexpr int StabilityCheckCode = 102;
  // The out code of a load whose stability check failed.
  static constexpr int StabilityFailedCode = 170162;
  // Beyond this many stages a run is stopped: an engine that always reports another stage.
  static constexpr int StageLimit = 1000;

  explicit TProtStudyForm(QWidget *AOwner);
  ~TProtStudyForm() override;

  void InitStudySetupRecord() override;
  void CancelStudy() override;
  void LoadStudySetup(int ADataStateId, int AStudySeq) override;
  void ShowFaultLocation() override;
  TLocationPickCallback GetLocationPickCallback() override;
  // A stability check alone queues its own code behind the load flow, a study the study's.
  bool CheckLoadflowAvailable() override;

  // A new set-up with the protection table option shown.
  void FormShow();
  // Loads the devices and checks their stability, in the calculation window; false with the
  // reason shown (code StabilityFailedCode for a failed check).
  bool LoadDataAndStabilityCheckOK(int &ACode);
  // Ends the engine's part: its clean-up, with the run's file names stored when asked, and the
  // module freed.
  void FinishRun(bool AStoreFileNames);
  bool ModuleLoaded() const { return FModule != nullptr; }

  bool StabilityOnly = false;
  QGroupBox *RadioGroup_ProtTabOption = nullptr;
  QButtonGroup *ProtTabOptionItems = nullptr;

public slots:
  void RadioGroup_ProtTabOptionClick();

protected:
  bool RunCalculation() override { return RunProtectionCalculation(); }
  bool FaultAtOneElement() const override { return true; }
  int ResultStageShown() const override { return 1; }

private:
  bool RunProtectionCalculation();
  void RunStages();
  galdric::TProtSetupRec BuildProtectionSetupRecord();
  void ShowProtTabOption();
  // The study's summary rows of an earlier run go with the discarded results.
  void DiscardSummaryRows();

  std::unique_ptr<TElementStudyContext> FContext;
  std::unique_ptr<TProtectionModule> FModule;
  bool FShowingOption = false;
};

// The protection module of a study form's diagram window over the form's element tables, with
// the network's devices loaded and their stability checked (StabilityPassed says how it went).
struct TStudyProtectionModule {
  std::unique_ptr<TElementStudyContext> Context;
  std::unique_ptr<TProtectionModule> Module;
};
TStudyProtectionModule LoadCheckedProtectionModule(TStudyMainForm &AForm);

// The study sequence of the fault survey a protection study was opened from, -1 for none.
int &WaitingFaultSurveySeq();
// The protection study form open now, if any.
TProtStudyForm *CurrentProtStudyForm();

// The post-protection display of protection results, as it tells the protection study whether
// it is showing and lets it go.
struct TPostProtectionHooks {
  std::function<bool()> Shown;
  std::function<void()> Clear;
};
TPostProtectionHooks &PostProtectionHooks();
// True when no protection results are shown, or the user agreed to clear them (and they are).
bool ConfirmClearPostProtection(TNetDiagWin &ADiagram);
// The report of a failed stability check for the check alone (102) or a study (5); until it is
// installed the failure is told in words.
using TStabilityFailureReport = std::function<void(TNetDiagWin &, int studyCode)>;
void SetStabilityFailureReport(TStabilityFailureReport report);
void ShowStabilityFailure(TNetDiagWin &ADiagram, int AStudyCode);

// The entry of the Protection Coordination menu's Stability and Study: a new study (-12) or a
// stored one, or the stability check alone.
void ShowProtectionStudy(TNetDiagWin &ADiagram, int AStudySeq, bool AStabilityOnly);
// Opens the form on the diagram; the form when it stays open for the user.
TProtStudyForm *OpenProtectionStudy(TNetDiagWin &ADiagram, int AStudySeq, bool AStabilityOnly);
// The protection study of a fault of the fault survey: the stored study of the same fault when
// there is one, else a new one titled after the fault; its settings locked. True when the form
// opened.
bool ShowProtectionStudyForFault(TNetDiagWin &ADiagram, int ASurveySeq, const TProtFault &AFault);

// The title of a new study of the fault: its type and location, with "_" and the suffix when
// above 0.
QString FaultStudyTitle(const TProtFault &AFault, int ASuffix);
// The stored protection study of the data state with the fault's element and parameters and a
// title that starts with the fault's title, or -1; in that case ASuffix is the first suffix whose
// title no study of the data state has.
int FindMatchingStudy(int ANetworkId, int AStateId, const TProtFault &AFault, int &ASuffix);

// Installs the menu entry, the queued starters of 5 and 102, the relay results window and the
// fault survey's entry, starter and windows.
void InstallProtectionStudyCommands();
