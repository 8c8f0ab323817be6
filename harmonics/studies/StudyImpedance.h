#pragma once

#include "engines/cassomer/CassomerRecords.h"
#include "studies/Frm_StudyMain.h"
#include "studies/model/StudySettings.h"

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TImpedanceEngine;

// The harmonic impedance study (study 6): the network impedance seen from busbars over a range
// of harmonic numbers. A single point study scans one injection busbar and up to six transfer
// busbars; a survey chooses none. Every run also stores each busbar's curve.
class TFrm_StudyImpedance : public TFrm_StudyMain {
  Q_OBJECT
public:
  static constexpr int ManualPage = 22;
  static constexpr int RunSteps = 5;

  explicit TFrm_StudyImpedance(QWidget *AOwner);
  ~TFrm_StudyImpedance() override;

  void InitStudySetupRecord() override;
  void BindCalculationDll() override;
  void LoadSetupToControls() override;
  void RunCalculation() override;
  void StoreSetupData() override;
  void ValidateStudy() override;

  // The busbar choice and the rest of the set-up as the form holds it.
  const TImpedanceSettings &Settings() const { return FSettings; }
  // Makes the busbar the injection busbar; with confirmation a transfer busbar is moved only
  // when the user agrees, and the diagram's marks follow. False when refused.
  bool MakeInjectionBusbar(int ASeqNo, bool AConfirm);
  void ClearInjectionBusbar();
  // Adds the busbar to the transfer busbars or takes it out: true when it is (still) chosen
  // or refused for the maximum, false when taken out or left as the injection busbar.
  bool ToggleTransferBusbar(int ASeqNo, bool AMark);
  // N of the last run.
  int32_t PointCount = 0;

  QGroupBox *GroupBox_InjBus = nullptr;
  QLabel *Label_InjBusbar = nullptr;
  QPushButton *Button_SelInjBusbar = nullptr;
  QGroupBox *GroupBox_TransBus = nullptr;
  QLabel *Label_TransBusbars = nullptr;
  QPushButton *Button_SelTransBusbars = nullptr;
  QGroupBox *RadioGroup_StudyOption = nullptr;
  QGroupBox *GroupBox_Param = nullptr;
  QLabel *Label_HarmOff = nullptr;
  QLabel *Label_HarmMin = nullptr;
  QLabel *Label_HarmMax = nullptr;
  QLabel *Label_HarmInt = nullptr;
  QLineEdit *DBEdit_HarmOff = nullptr;
  QLineEdit *DBEdit_HarmMin = nullptr;
  QLineEdit *DBEdit_HarmMax = nullptr;
  QLineEdit *DBEdit_HarmInt = nullptr;
  QGroupBox *RadioGroup_OutputUnits = nullptr;
  QGroupBox *RadioGroup_OutputOption = nullptr;
  QButtonGroup *StudyOptionItems = nullptr;
  QButtonGroup *OutputUnitsItems = nullptr;
  QButtonGroup *OutputOptionItems = nullptr;

public slots:
  void Button_SelInjBusbarClick();
  void Button_SelTransBusbarsClick();
  void RadioGroup_StudyOptionClick();
  void RadioGroup_OutputUnitsClick();
  void RadioGroup_OutputOptionClick();

private:
  void BuildControls();
  void SetCaptions();
  // Selects the item and runs the group's click handler, as choosing it does.
  void SelectItem(QButtonGroup &AGroup, int AItem);
  // Keeps the transfer busbars still in the data state, packed from the first slot.
  void CheckBusbars();
  bool BusbarExists(int ASeqNo);
  QString BusbarName(int ASeqNo);
  void ShowInjectionBusbar();
  void ShowTransferBusbars();
  void AppendTransferBusbar(int ASeqNo);
  void MarkBusbar(int ASeqNo, int AFlags);
  void MarkChosenBusbars();
  // The number typed into an edit; raises EStudyValidationError naming its label otherwise.
  double EditValue(QLineEdit &AEdit, QLabel &ALabel);
  void WriteOutputToSetup();
  TImpedanceSetupRec BuildSetupRecord();

  TImpedanceSettings FSettings;
  bool FLoading = false;
  std::unique_ptr<TImpedanceEngine> FEngine;
};

// Opens the harmonic impedance study on the diagram window (a new study for NewStudySeq).
void ShowImpedanceStudy(TNetDiagWin &ADiagramWindow, int AStudySeq);
// Installs the "ShowImpedanceStudy" entry, the starter of queued impedance studies and the
// study's result windows.
void InstallImpedanceStudyCommands();
