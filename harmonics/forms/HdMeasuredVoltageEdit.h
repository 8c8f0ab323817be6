#pragma once

#include "harmonics/forms/HarmonicDataEdit.h"

class QWidget;
class THarmonicControls_MV;

// The dialog of a busbar's measured voltage distortion: its key of measured-voltage data with
// the three phases' spectra and their waveforms.
class TFrm_HdMeasuredVoltageEdit : public TFrm_HarmonicDataEdit {
  Q_OBJECT
public:
  explicit TFrm_HdMeasuredVoltageEdit(QWidget *owner = nullptr);

  void Setup(int mode, int networkId, int32_t keyCode, int libraryNo) override;
  void ShowKey() override;
  // Hides the key selection: the busbar's own key is the one shown.
  void FixKey();

  QLabel *Lab_MVD = nullptr;
  QWidget *Pan_Graph = nullptr;

private:
  THarmonicControls_MV &ControlsMV() const;
};

// Shows the dialog in the mode (view, add or edit) on the network's libraries; with the key
// fixed it cannot be changed, and in add mode the given key is shown at once. True, with the
// dialog's library and key code, when the user pressed OK.
bool EditMeasuredVoltageKey(int mode, int networkId, bool keyFixed, int &libraryNo, int32_t &keyCode);
