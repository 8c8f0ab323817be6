#pragma once

#include "harmonics/studies/StudyInjection.h"
#include "studies/model/StudySettings.h"

#include <memory>

class QComboBox;
class TBusbarRatedKV;
class TElementRating;
class TG54AssessBusbarColl;

// The G5/4 assessment's set-up: the injection study's sources and run (as study 8), with the
// point of common coupling, the assessment stage, the measured background distortion at the
// PCC, the rated current of each source and, for stage 3, the further busbars to assess.
class TFrm_StudyG54 : public TFrm_StudyMainInjection {
  Q_OBJECT
public:
  static constexpr int ManualPage = 23;
  static constexpr int RatingColumn = 7;

  explicit TFrm_StudyG54(QWidget *AOwner);
  ~TFrm_StudyG54() override;

  void InitStudySetupRecord() override;
  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;
  void LoadSetupToControls() override;
  void StoreSetupData() override;
  void ValidateStudy() override;
  void RefreshSourceGrid() override;
  TInjectionSetupRec BuildSetupRecord() override;

  TG54Settings Settings();
  // Makes the element (type code as picked, an end code for a branch) the PCC; a PCC whose
  // busbar's voltage does not suit the stage is refused with its message and the PCC is none.
  void SelectPCC(int ATypeCode, int ASeqNo);
  // The busbar of a PCC connection: BUSBAR2 for the second end of a branch, else BUSBAR1.
  int PCCBusbar() const { return FPccBusbar; }
  double TotalRating() const { return FTotalRating; }
  TG54AssessBusbarColl &AssessmentBusbars() const { return *FBusbars; }
  // A listed busbar is taken off the list; another is added with the key the user gives.
  void ToggleAssessmentBusbar(int ASeqNo);
  // Replaces the list with the busbars named by the file's lines, all with one key asked for.
  void ImportAssessmentBusbars(const QString &AFileName);

  QGroupBox *Gb_PCC = nullptr;
  QLabel *Lab_PCCText = nullptr;
  QLabel *Lab_ConnectionVal = nullptr;
  QLabel *Lab_BusbarVal = nullptr;
  QLabel *Lab_RatingKVVal = nullptr;
  QLabel *Lab_FaultLevelVal = nullptr;
  QPushButton *But_SelectPCC = nullptr;
  QGroupBox *Gb_Stage = nullptr;
  QComboBox *Cbo_Stage = nullptr;
  QGroupBox *Gb_MeasVoltDest = nullptr;
  QLabel *Lab_MeasVoltDist = nullptr;
  QLabel *Lab_LibKey = nullptr;
  QLabel *Lab_LibSource = nullptr;
  QLabel *Lab_LibDesc = nullptr;
  QLabel *Lab_LibKey_val = nullptr;
  QLabel *Lab_LibSource_val = nullptr;
  QLabel *Lab_LibDesc_val = nullptr;
  QPushButton *But_LibSelect = nullptr;
  QPushButton *But_LibView = nullptr;
  QLabel *Lab_TotalRating = nullptr;
  QLabel *Lab_TotalRating_val = nullptr;
  QWidget *Tab_AddData = nullptr;
  TqvGrid *Sg_MV = nullptr;
  QPushButton *But_AddMV = nullptr;
  QPushButton *But_EditMV = nullptr;
  QPushButton *But_DeleteMV = nullptr;
  QPushButton *But_ViewMV = nullptr;
  QPushButton *But_ImportMV = nullptr;
  QPushButton *But_DeleteAllMV = nullptr;
  QWidget *Tab_ExtraParameters = nullptr;
  QPushButton *But_Stage3Details = nullptr;

public slots:
  void But_SelectPCCClick();
  void Cbo_StageChange(int AIndex);
  void But_LibSelectClick();
  void But_LibViewClick();
  void But_AddMVClick();
  void But_EditMVClick();
  void But_DeleteMVClick();
  void But_ViewMVClick();
  void But_ImportMVClick();
  void But_DeleteAllMVClick();
  void But_Stage3DetailsClick();

private:
  void BuildControls();
  void SetCaptions();
  void WriteSetting(int32_t TG54Settings::*AField, int32_t AValue);
  void ShowAssessmentLevel();
  void ShowPCCDetails();
  void ClearPCC();
  void CheckPCCVoltage();
  void AssignPCCMeasuredVoltageKey();
  void ShowMeasuredVoltageKey();
  void ShowAssessmentBusbars();
  // The busbar's own measured voltage distortion key (library, code); code 0 without one.
  std::pair<int32_t, int32_t> BusbarOwnKey(int ASeqNo);
  float BusbarFaultLevel(int ASeqNo);
  int SelectedBusbarIndex() const;

  std::unique_ptr<TBusbarRatedKV> FRatedKV;
  std::unique_ptr<TElementRating> FRating;
  std::unique_ptr<TG54AssessBusbarColl> FBusbars;
  int FPccBusbar = TG54Settings::NoElement;
  double FTotalRating = 0;
  int FShownStage = -1;
};

// Opens the G5/4 assessment on the diagram window (a new study for NewStudySeq).
void ShowG54Study(TNetDiagWin &ADiagramWindow, int AStudySeq);
// Installs the "ShowG54Study" entry and the starter of queued G5/4 studies.
void InstallG54StudyCommands();
