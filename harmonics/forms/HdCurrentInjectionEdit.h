#pragma once

#include "harmonics/forms/HarmonicDataEdit.h"

class QButtonGroup;
class THarmonicControls_CI;
class TqvFloatEdit;

// The dialog of one harmonic current-injection source: its key of current-injection data,
// and the scaling factor (a spectrum in amperes) or the fundamental current (a spectrum in
// percent of it) that the source applies.
class TFrm_HdCurrentInjectionEdit : public TFrm_HarmonicDataEdit {
  Q_OBJECT
public:
  explicit TFrm_HdCurrentInjectionEdit(QWidget *owner = nullptr);

  void Setup(int mode, int networkId, int32_t keyCode, int libraryNo) override;
  void ShowKey() override;
  void Rg_AClick();

  // The spectrum kind of the shown key: 0 in amperes, otherwise in percent.
  int SpectrumKind() const { return FSpectrumKind; }

  QGroupBox *Gb_A, *Gb_Scaling, *Rg_A;
  QLabel *Label_A, *Label_Scaling;
  TqvFloatEdit *Ed_A, *Ed_Scaling;
  QButtonGroup *Rg_AItems;
  QWidget *TabSheet3;

protected:
  bool EntriesComplete() override;

private:
  THarmonicControls_CI &ControlsCI() const;
  int FSpectrumKind = 0;
};

// The values of an injection source that its dialog edits.
struct TInjectionSourceValues {
  int32_t KeyCode = 0;
  int LibraryNo = 0;
  double ScalingFactor = 1;
  double FundamentalCurrent = 0;
  bool UseLoadFlowCurrent = false;
};

// Shows the source's dialog in the mode (view, add or edit) on the network's libraries; true
// with the values taken over when the user pressed OK, false with them untouched otherwise.
bool EditInjectionSource(int mode, int networkId, TInjectionSourceValues &values);
