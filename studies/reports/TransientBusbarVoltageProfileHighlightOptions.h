#pragma once

#include "components/foundation/ColourConversions.h"
#include "studies/reports/GridHighlightOptions.h"

#include <optional>

class QCheckBox;
class TqvFloatEdit;
class TzrSelectColourPanel;

// When the busbar voltage profile report highlights a busbar's voltage difference: below the
// low threshold or above the high one (percent of the load-flow voltage).
class TTransientBusbarVoltageProfileHighlightOptions : public TGridHighlightOptions {
public:
  static constexpr float DefaultLow = -10, DefaultHigh = 5;
  static constexpr TColor DefaultLowColour = 11777023;  // light red
  static constexpr TColor DefaultHighColour = 16761281; // light blue

  void Assign(const TGridHighlightOptions &ASource) override;
  void LoadFromFormState(TFormStatePersist &AState) override;
  void SaveToFormState(TFormStatePersist &AState) const override;
  void SetDefaults() override;
  bool IsDefault() const override;
  // The colour of a difference; none when it is not highlighted.
  std::optional<TColor> ColourOf(float ADifference) const;

  bool LowThresholdEnabled = true;
  float LowThresholdValue = DefaultLow;
  TColor LowThresholdColour = DefaultLowColour;
  bool HighThresholdEnabled = true;
  float HighThresholdValue = DefaultHigh;
  TColor HighThresholdColour = DefaultHighColour;
};

class TFrm_TransientBusbarVoltageProfileReportFilterOptions : public TFrm_GridHighlightingOptions {
  Q_OBJECT
public:
  explicit TFrm_TransientBusbarVoltageProfileReportFilterOptions(QWidget *AOwner);

  void ControlsToOptions() override;
  void OptionsToControls() override;
  TGridHighlightOptionsClass GetOptionsClass() const override;
  // The high threshold must be at least the low one; otherwise says so and focuses the low.
  bool ValidateOptions() override;

  TzrSelectColourPanel *Pan_LowThreshold = nullptr;
  QCheckBox *Chk_LowThreshold = nullptr;
  TqvFloatEdit *Ed_LowThreshold = nullptr;
  TzrSelectColourPanel *Pan_HighThreshold = nullptr;
  QCheckBox *Chk_HighThreshold = nullptr;
  TqvFloatEdit *Ed_HighThreshold = nullptr;

private:
  TTransientBusbarVoltageProfileHighlightOptions &ProfileOptions() const;
};
