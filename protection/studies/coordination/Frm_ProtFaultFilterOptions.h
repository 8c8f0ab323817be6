#pragma once

#include "protection/studies/coordination/ProtFaultFilterOptions.h"

#include <array>

class TqvFloatEdit;
class TqvIntegerEdit;

// The highlighting dialog of the survey's results window: a row per criterion.
class TFrm_ProtFaultFilterOptions : public TFrm_GridHighlightingOptions {
  Q_OBJECT
public:
  explicit TFrm_ProtFaultFilterOptions(QWidget *AOwner);

  void ControlsToOptions() override;
  void OptionsToControls() override;
  TGridHighlightOptionsClass GetOptionsClass() const override;

  std::array<TzrSelectColourPanel *, TProtFaultFilterOptions::CriteriaCount> Pan_Colour{};
  std::array<QCheckBox *, TProtFaultFilterOptions::CriteriaCount> Chk_Criterion{};
  TqvFloatEdit *Ed_StudyDuration = nullptr;
  TqvFloatEdit *Ed_Discrimination = nullptr;
  TqvIntegerEdit *Ed_DisconnectedBusbars = nullptr;
  TqvIntegerEdit *Ed_CableWithstand = nullptr;

private:
  TProtFaultFilterOptions &FaultOptions() const;
};
