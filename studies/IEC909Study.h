#pragma once

#include "studies/FaultStudy.h"

#include <memory>

class QComboBox;
class QLabel;
class TIEC909Engine;
class TIec60909Run;
struct TTkSetupData;

// The short-circuit study to IEC 60909 (study type 7): the fault study's set-up with a break
// time in place of the machine options, faults at busbars only, and its run on the IEC 60909
// engine, to which every element of the data state is passed as a record of its own.
class TIEC909StudyForm : public TFaultStudyForm {
  Q_OBJECT
public:
  static constexpr int IEC909StudyType = 7;

  explicit TIEC909StudyForm(QWidget *AOwner);
  ~TIEC909StudyForm() override;

  // A new set-up: the first fault type, summary and busbars, a survey of every busbar, the
  // first break time.
  void FormShow();
  void LoadSetupToControls() override;
  TElementKindSet GetLocationKinds() override;
  TLocationPickCallback GetLocationPickCallback() override;

  // The engine's set-up record of the stored set-up row.
  TTkSetupData BuildIEC909SetupRecord();
  // The engine part of a run: the engine loaded and set up, every element passed, the solve,
  // the busbar results and the summary read; the engine is cleaned up and unloaded in every
  // case. True when every step succeeded.
  bool RunIEC909Calculation();
  // Tells the user once that wind turbine generators are left out, when the data state holds any.
  void WarnWindTurbines();

  QLabel *Lab_BrkTime = nullptr;
  QComboBox *ComboBox_BrkTime = nullptr;

public slots:
  void ComboBox_BrkTimeChange();

protected:
  bool RunCalculation() override { return RunIEC909Calculation(); }
  int RunCaptionNumber() const override { return 19; }
  void RunStarted() override { WarnWindTurbines(); }

private:
  // The break time stands in for the fault study's machine options.
  void HideMachineOptions();
  bool LoadStudyDLL();
  bool SetupIEC909Calculation();
  // The live and deleted rows of the kinds passed, shown as the progress bar's length.
  void CountElements();
  bool ReadIEC909Results();
  void StepElementCounter();

  std::unique_ptr<TIEC909Engine> FEngine;
  std::unique_ptr<TIec60909Run> FRun;
  int FElementCounter = 0;
};

// Opens the IEC 60909 study on the diagram window, loading the stored study unless the number
// is NewStudySeq; the form shows for the user. Returns the form, or nullptr when the study's
// tables could not be opened.
TIEC909StudyForm *ShowIEC909Study(TNetDiagWin &ADiagramWindow, int AStudySeq);
