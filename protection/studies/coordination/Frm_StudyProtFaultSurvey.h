#pragma once

#include "studies/Frm_StudyMain.h"
#include "studies/StudyTables.h"

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QTimer;
class TElementStudyContext;
class TProtFaultColl;
class TProtFaultParams;
class TProtectionModule;
class TqvGrid;
class TWithstandReportColl_ProtAnalyser;

// A check that failed as the survey bound to its diagram, with the code the caller acts on.
class EProtFaultSurveyCheck : public EStudyMainForm {
public:
  EProtFaultSurveyCheck(const QString &AMessage, int ACode) : EStudyMainForm(AMessage), Code(ACode) {}
  int Code;
};

// The set-up of the protection fault survey (study 101): a list of faults, each run on the one
// set of protection devices loaded at binding, stage by stage until cleared; each fault's
// figures and every cable's worst withstand stored.
class TFrm_StudyProtFaultSurvey : public TFrm_StudyMain {
  Q_OBJECT
public:
  static constexpr int SurveyStudyType = 101;
  // The kinds of element a fault can be placed at, in the order the wizard offers them.
  static constexpr int FaultKinds[] = {1, 2, 3, 4, 7, 8, 9, 14, 15};
  // "All Fault Types" in the wizard's fault-type list.
  static constexpr int AllFaultTypes = 0;

  explicit TFrm_StudyProtFaultSurvey(QWidget *AOwner);
  ~TFrm_StudyProtFaultSurvey() override;

  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;
  // The module loaded the engine at binding.
  void BindCalculationDll() override {}
  void LoadSetupToControls() override;
  void ValidateStudy() override;
  void StoreSetupData() override;
  void RunCalculation() override;

  // The elements of the kinds, each transformer by its windings (41 to 40 + windings).
  std::vector<std::pair<int, int>> ElementsOfKinds(const std::vector<int> &AKinds);
  // Adds a fault of the type (AllFaultTypes: one of each) at each energised element, the
  // position kept for lines and cables only; a fault listed already keeps its parameters.
  void AddFaults(const std::vector<std::pair<int, int>> &AElements, int AFaultType, const TProtFaultParams &AParams);
  void RefreshList();
  TProtFaultColl &Faults() const { return *FFaults; }
  TWithstandReportColl_ProtAnalyser *Withstand() const { return FWithstand.get(); }
  bool Running() const { return FRunning; }

  QGroupBox *Gb_FaultList = nullptr;
  TqvGrid *Sg_FaultList = nullptr;
  QPushButton *But_Add = nullptr;
  QPushButton *But_Edit = nullptr;
  QPushButton *But_Delete = nullptr;
  QPushButton *But_View = nullptr;
  QPushButton *But_Clear = nullptr;
  QLabel *Lab_NumFaults = nullptr;
  QLabel *Lab_NumFaults_Val = nullptr;
  QTimer *Timer1 = nullptr;

public slots:
  void But_AddClick();
  void But_EditClick();
  void But_ViewClick();
  void But_DeleteClick();
  void But_ClearClick();
  // While the survey runs Cancel asks it to stop after the current fault.
  void But_CancelClick();
  void Timer1Timer();

  // The module's clean-up, then the frame's.
  void FormClose() override;

private:
  void BuildFaultList();
  void SetCaptions();
  void LoadProtectionDevices(TNetDiagWin &ADiagramWindow);
  void FreeModule();
  void EnableWhileRunning(bool ARunning);
  int SelectedFault() const;
  // Opens the selected fault's form, editable or view-only.
  void ShowFault(bool AViewOnly);

  std::unique_ptr<TProtFaultColl> FFaults;
  std::unique_ptr<TWithstandReportColl_ProtAnalyser> FWithstand;
  std::unique_ptr<TElementStudyContext> FContext;
  std::unique_ptr<TProtectionModule> FModule;
  bool FRunning = false;
  bool FStopRequested = false;
};

// The entry of study code 101: the form bound to the window, the stored study loaded unless the
// number is NewStudySeq. A failed stability check hands the window to the stability-failure
// report for 101; an engine error is told; the form closes on any failure.
void ShowProtFaultSurveyForm(TNetDiagWin &ADiagramWindow, int AStudySeq);
// The survey form open now, if any.
TFrm_StudyProtFaultSurvey *CurrentProtFaultSurveyForm();
