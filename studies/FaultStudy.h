#pragma once

#include "components/calvisk/CalcWindowRun.h"
#include "diagram/ElementKindSet.h"
#include "studies/StudyMain.h"
#include "studies/model/StudySettings.h"

#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFaultEngine;
struct TQfSetupData;
struct TQfTxResult;

// The fault study (study type 2): the set-up of one fault at a chosen element, or of a fault
// at every busbar in turn, and its run on the fault engine, which works on the network model
// the data state's load flow handed over. The IEC 60909 and protection studies derive from it.
class TFaultStudyForm : public TStudyMainForm {
  Q_OBJECT
public:
  static constexpr int FaultStudyType = 2;
  // The progress steps of a run: the capability check, the engine's loading, passing,
  // set-up and solve, the eleven kinds of results and the summary.
  static constexpr int RunStepCount = 17;

  explicit TFaultStudyForm(QWidget *AOwner);
  ~TFaultStudyForm() override;

  // --- Inherited steps ---
  void InitStudySetupRecord() override;
  void CancelStudy() override;
  void LoadStudySetup(int ADataStateId, int AStudySeq) override;

  // --- Its own steps, which the derived studies override ---
  virtual void LoadSetupToControls();
  virtual void UpdateFaultLocation();
  virtual TElementKindSet GetLocationKinds();
  // The diagram pick of the location: told each pick (type code, sequence number, picked);
  // answers 1 when the pick is over.
  using TLocationPickCallback = std::function<uint8_t(int32_t, int32_t, bool)>;
  virtual TLocationPickCallback GetLocationPickCallback();

  // Starts a new set-up row with its defaults and shows it in the controls.
  void FormShow();
  // The set-up checks before a run; the location only when asked. False after the message.
  bool EntriesValidated(bool ACheckLocation);
  // Whether the library data of every element carries the sequence data the fault type
  // needs; the failures are listed in the calculation window and marked on the diagram.
  bool CheckFaultCapability();
  // The engine part of a run; true when every step succeeded.
  bool RunFaultCalculation();
  // The engine's set-up record of the stored set-up row.
  TQfSetupData BuildFaultSetupRecord();
  void SetFaultLocation(int ATypeCode, int ASeqNo);
  void ClearFaultLocation() { SetFaultLocation(0, 0); }
  // The text of the location: the element's kind and name and where it is connected.
  QString LocationText(int ATypeCode, int ASeqNo);
  // Every shown number field holds a number (a blank one is 0); otherwise the first that does
  // not is named by its label, takes the focus, and the answer is false.
  bool NumbersReadable();

  // Told once the run has ended, with its outcome (tests and the callers that run the study
  // without showing it).
  bool RunSucceeded() const { return FRunSucceeded; }
  // Cleared when the study runs without being shown: no question about the title is asked.
  bool ShowSetup = true;

  QGroupBox *GroupBox_Name = nullptr;
  QLabel *Label_Name = nullptr;
  QLineEdit *DBEdit_Title = nullptr;
  QPushButton *Button_Memo = nullptr;
  QPushButton *Button_Copy = nullptr;
  QGroupBox *GroupBox_FaultParam = nullptr;
  QLabel *Lab_FaultType = nullptr;
  QComboBox *ComboBox_FaultType = nullptr;
  QLabel *Label_Rph = nullptr, *Label_Xph = nullptr, *Label_Rgrnd = nullptr, *Label_Xgrnd = nullptr;
  QLineEdit *DBEdit_Rph = nullptr, *DBEdit_Xph = nullptr, *DBEdit_Rgrnd = nullptr, *DBEdit_Xgrnd = nullptr;
  QGroupBox *GroupBox_StudyParams = nullptr;
  QCheckBox *Chk_MotContrib = nullptr;
  QLabel *Lab_ReacOption = nullptr;
  QComboBox *Cbo_ReacOption = nullptr;
  QCheckBox *Chk_ApplyReacOpToSimpleModel = nullptr;
  QGroupBox *RadioGroup_FaultOption = nullptr;
  QButtonGroup *FaultOptionItems = nullptr;
  QGroupBox *GroupBox_Location = nullptr;
  QLabel *Label_ID_Val = nullptr;
  QLabel *Label_Position = nullptr;
  QLineEdit *DBEdit_FaultPosition = nullptr;
  QPushButton *Button_SelectFault = nullptr;
  QGroupBox *RadioGroup_OutputOption = nullptr;
  QButtonGroup *OutputOptionItems = nullptr;
  QPushButton *Button_Run = nullptr;
  QPushButton *Button_Cancel = nullptr;
  QPushButton *But_Manual = nullptr;

public slots:
  void ComboBox_FaultTypeChange();
  void RadioGroup_FaultOptionClick();
  void RadioGroup_OutputOptionClick();
  void Cbo_ReacOptionChange();
  void Chk_MotContribClick();
  void Chk_ApplyReacOpToSimpleModelClick();
  void Button_MemoClick();
  void Button_CopyClick();
  void Button_CancelClick();
  void Button_SelectFaultClick();
  // Runs the study; the form closes whatever the outcome once the set-up is valid.
  void Button_RunClick();
  void FormClose() override;

protected:
  // The engine part of the run, between the capability check and the commit; true when it
  // succeeded. The derived studies run their own engines here.
  virtual bool RunCalculation() { return RunFaultCalculation(); }
  // The calculation window's caption before the network's name (a message of context 8023).
  virtual int RunCaptionNumber() const { return 4; }
  // Told before the capability check, the calculation window open.
  virtual void RunStarted() {}
  // Whether the set-up names one faulted element (else every busbar in turn).
  virtual bool FaultAtOneElement() const;
  // The stage of the results the diagram shows after a run.
  virtual int ResultStageShown() const { return 0; }
  void SetOutputOptions(int ACount);
  void StepProgress();
  virtual void ShowFaultLocation();
  bool LocateElement(int ATypeCode, int ASeqNo);
  // The set-up row's settings, read through their one reader; one of them written back.
  TFaultSettings Setup() const;
  void SetSetup(int32_t TFaultSettings::*AField, int32_t AValue);
  void SetSetup(double TFaultSettings::*AField, double AValue);
  void SetSetupTitle(const QString &ATitle);
  // Whether the set-up row takes the controls' changes: it is being edited and not loading.
  bool Writable() const;

  bool Loading = false;
  int ProgressPosition = 0;

private:
  void BuildControls();
  void BindEdit(QLineEdit *AEdit, double TFaultSettings::*AField);
  // The motor contribution and reactance choices as the network offers them, from the set-up;
  // a reactance option the network no longer offers is set back to the first.
  void ShowMachineOptions();
  // The stored set-up row the run works on: the edited one posted, or the loaded one found.
  bool StoreSetupForRun();
  // Discards the earlier results, checks, runs and stores, all in one transaction of the
  // result tables; true when it was committed.
  bool RunAndStore();

  bool FRunSucceeded = false;
  // From the calculation window's showing to the end of the run, however the run ends.
  std::optional<TCalcWindowRun> FCalcWindow;
};

// Opens the fault study on the diagram window: with ASetupShown the set-up window for the user
// (loading the stored study unless the number is NewStudySeq); without it the stored study of
// that number runs at once, unseen. True when a run took place and succeeded.
bool ShowFaultStudy(TNetDiagWin &ADiagramWindow, int AStudySeq, bool ASetupShown);
