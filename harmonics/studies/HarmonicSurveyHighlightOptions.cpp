#include "harmonics/studies/HarmonicSurveyHighlightOptions.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"

#include <QCheckBox>
#include <QGroupBox>

void THarmonicSurveyHighlightOptions::Assign(const TGridHighlightOptions &ASource) {
  const auto *source = dynamic_cast<const THarmonicSurveyHighlightOptions *>(&ASource);
  if (!source)
    throw EGridHighlightOptions(
        QStringLiteral("THarmonicSurveyHighlightOptions.Assign: Source must be THarmonicSurveyHighlightOptions."));
  *this = *source;
}

void THarmonicSurveyHighlightOptions::LoadFromFormState(TFormStatePersist &AState) {
  NumResonanceEnabled = AState.ReadValue(QStringLiteral("NumResonanceEnabled"), DefaultEnabled);
  NumResonanceValue = AState.ReadValue(QStringLiteral("NumResonanceValue"), DefaultValue);
  NumResonanceColour = AState.ReadValue(QStringLiteral("NumResonanceColour"), int(DefaultColour));
}

void THarmonicSurveyHighlightOptions::SaveToFormState(TFormStatePersist &AState) const {
  AState.WriteValue(QStringLiteral("NumResonanceEnabled"), NumResonanceEnabled);
  AState.WriteValue(QStringLiteral("NumResonanceValue"), NumResonanceValue);
  AState.WriteValue(QStringLiteral("NumResonanceColour"), int(NumResonanceColour));
}

void THarmonicSurveyHighlightOptions::SetDefaults() { *this = THarmonicSurveyHighlightOptions(); }

bool THarmonicSurveyHighlightOptions::IsDefault() const {
  return NumResonanceEnabled == DefaultEnabled && NumResonanceValue == DefaultValue &&
         NumResonanceColour == DefaultColour;
}

TFrm_HarmonicSurveyReportFilterOptions::TFrm_HarmonicSurveyReportFilterOptions(QWidget *AOwner)
    : TFrm_GridHighlightingOptions(AOwner) {
  setObjectName(QStringLiteral("Frm_HarmonicSurveyReportFilterOptions"));
  setWindowTitle(QStringLiteral("Highlight Busbars WHERE..."));
  Ed_NumResonance = new TqvIntegerEdit(Gb_Criteria);
  Ed_NumResonance->setObjectName(QStringLiteral("Ed_NumResonance"));
  AddCriterion(Pan_NumResonance, "Pan_NumResonance", Chk_NumResonance, "Chk_NumResonance",
               QStringLiteral("No. of Resonances is greater than:"), Ed_NumResonance);
  CreateOptions();
}

THarmonicSurveyHighlightOptions &TFrm_HarmonicSurveyReportFilterOptions::SurveyOptions() const {
  return static_cast<THarmonicSurveyHighlightOptions &>(Options());
}

void TFrm_HarmonicSurveyReportFilterOptions::ControlsToOptions() {
  THarmonicSurveyHighlightOptions &options = SurveyOptions();
  options.NumResonanceEnabled = Chk_NumResonance->isChecked();
  options.NumResonanceValue = Ed_NumResonance->Value();
  options.NumResonanceColour = Pan_NumResonance->Colour();
}

void TFrm_HarmonicSurveyReportFilterOptions::OptionsToControls() {
  const THarmonicSurveyHighlightOptions &options = SurveyOptions();
  Chk_NumResonance->setChecked(options.NumResonanceEnabled);
  Ed_NumResonance->SetValue(options.NumResonanceValue);
  Pan_NumResonance->SetColour(options.NumResonanceColour);
}

TGridHighlightOptionsClass TFrm_HarmonicSurveyReportFilterOptions::GetOptionsClass() const {
  return [] { return std::make_unique<THarmonicSurveyHighlightOptions>(); };
}
