#pragma once

#include "libraryforms/records/LibraryForm.h"

#include <memory>

class QTimer;
class THarmonicControls;
class THarmonicControls_CI;
class THarmonicControls_MV;

// The record form of harmonic data keys: the spectrum in a grid with its buttons on the first
// page and its waveform on the second. Each kind makes the spectrum controls of its spectrum.
class TLibraryHarmonicDataForm : public TLibraryForm {
  Q_OBJECT
public:
  explicit TLibraryHarmonicDataForm(QWidget *owner = nullptr);
  ~TLibraryHarmonicDataForm() override;

  bool LoadWindow() override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override;
  // Raises ELibraryValidationError for a value out of range.
  virtual void CheckValues() {}
  virtual void TabSheet2Show() = 0;

  void But_ClearClick();
  void But_ExportClick();
  void But_LoadClick();

  THarmonicControls &Controls() const { return *FControls; }

  QWidget *Pan_Sg;
  QWidget *Panel4;
  QPushButton *But_Clear, *But_Export, *But_Load;
  QWidget *Panel5;
  QWidget *TabSheet2;

protected:
  // Runs a button's work; a failure is shown, never thrown into the event loop.
  void Guarded(const QString &where, const std::function<void()> &work);
  std::unique_ptr<THarmonicControls> FControls;
};

// A current-injection spectrum: magnitudes in amperes or in per cent of the fundamental, a
// group delay that shifts the angles, and the fundamental the waveform is drawn over.
class TLibraryHdCurrentInjectionForm : public TLibraryHarmonicDataForm {
  Q_OBJECT
public:
  explicit TLibraryHdCurrentInjectionForm(QWidget *owner = nullptr);
  ~TLibraryHdCurrentInjectionForm() override;

  bool LoadWindow() override;
  void CheckValues() override;
  void TabSheet2Show() override;

  void RadioGroup_UnitsClick();
  void DBEdit_GroupDelayChange();
  void But_UpdateClick();
  void But_ResetClick();

  QPushButton *But_Reset;
  QGroupBox *GroupBox_GroupDelay;
  QLabel *Label_GroupDelay;
  TDBEdit *DBEdit_GroupDelay;
  QPushButton *But_Update;
  TLibraryRadioGroup RadioGroup_Units;
  QGroupBox *GroupBox_Fundamental;
  QLabel *Label1;
  TDBEdit *DBEd_FundMag;
  QLabel *Lab_FundAng;

private:
  THarmonicControls_CI &ControlsCI() const;
  void SetMagnitudeCaption();
  bool FLoading = false;
};

// A measured voltage-distortion spectrum of the three phases, with each phase's total
// harmonic distortion kept up to date while the grid is edited.
class TLibraryHdMeasuredVoltageForm : public TLibraryHarmonicDataForm {
  Q_OBJECT
public:
  explicit TLibraryHdMeasuredVoltageForm(QWidget *owner = nullptr);
  ~TLibraryHdMeasuredVoltageForm() override;

  bool LoadWindow() override;
  void TabSheet2Show() override;
  void Tim_RefreshTHDTimer();

  QGroupBox *Gb_THD;
  QLabel *Lab_THD1, *Lab_THD2, *Lab_THD3;
  QLabel *Lab_THD1_val, *Lab_THD2_val, *Lab_THD3_val;
  QWidget *Panel6;
  QLabel *Lab_Info;
  QTimer *Tim_RefreshTHD;

private:
  THarmonicControls_MV &ControlsMV() const;
};

std::unique_ptr<TLibraryForm> MakeLibraryHarmonicDataForm(int subClass, QWidget *owner);
