#pragma once

#include "components/foundation/ColourConversions.h"
#include "studies/reports/GridHighlightOptions.h"

class QCheckBox;
class TqvIntegerEdit;
class TzrSelectColourPanel;

// When the survey report highlights a busbar: by its number of resonances.
class THarmonicSurveyHighlightOptions : public TGridHighlightOptions {
public:
  static constexpr bool DefaultEnabled = true;
  static constexpr int DefaultValue = 1;
  static constexpr TColor DefaultColour = 11777023; // light red

  void Assign(const TGridHighlightOptions &ASource) override;
  void LoadFromFormState(TFormStatePersist &AState) override;
  void SaveToFormState(TFormStatePersist &AState) const override;
  void SetDefaults() override;
  bool IsDefault() const override;
  // Whether a busbar with this many resonances is highlighted.
  bool Highlights(int AResonances) const { return NumResonanceEnabled && AResonances > NumResonanceValue; }

  bool NumResonanceEnabled = DefaultEnabled;
  int NumResonanceValue = DefaultValue;
  TColor NumResonanceColour = DefaultColour;
};

class TFrm_HarmonicSurveyReportFilterOptions : public TFrm_GridHighlightingOptions {
  Q_OBJECT
public:
  explicit TFrm_HarmonicSurveyReportFilterOptions(QWidget *AOwner);

  void ControlsToOptions() override;
  void OptionsToControls() override;
  TGridHighlightOptionsClass GetOptionsClass() const override;

  TzrSelectColourPanel *Pan_NumResonance = nullptr;
  QCheckBox *Chk_NumResonance = nullptr;
  TqvIntegerEdit *Ed_NumResonance = nullptr;

private:
  THarmonicSurveyHighlightOptions &SurveyOptions() const;
};
