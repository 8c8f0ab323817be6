#include "studies/reports/TransientBusbarVoltageProfileHighlightOptions.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"
#include "foundation/MessageBoxes.h"

#include <QCheckBox>
#include <QGroupBox>

void TTransientBusbarVoltageProfileHighlightOptions::Assign(const TGridHighlightOptions &ASource) {
  const auto *source = dynamic_cast<const TTransientBusbarVoltageProfileHighlightOptions *>(&ASource);
  if (!source)
    throw EGridHighlightOptions(QStringLiteral("TTransientBusbarVoltageProfileHighlightOptions.Assign: Source must be "
                                               "TTransientBusbarVoltageProfileHighlightOptions."));
  *this = *source;
}

void TTransientBusbarVoltageProfileHighlightOptions::LoadFromFormState(TFormStatePersist &AState) {
  LowThresholdEnabled = AState.ReadValue(QStringLiteral("LowThresholdEnabled"), true);
  LowThresholdValue = float(AState.ReadValue(QStringLiteral("LowThresholdValue"), double(DefaultLow)));
  LowThresholdColour = AState.ReadValue(QStringLiteral("LowThresholdColour"), int(DefaultLowColour));
  HighThresholdEnabled = AState.ReadValue(QStringLiteral("HighThresholdEnabled"), true);
  HighThresholdValue = float(AState.ReadValue(QStringLiteral("HighThresholdValue"), double(DefaultHigh)));
  HighThresholdColour = AState.ReadValue(QStringLiteral("HighThresholdColour"), int(DefaultHighColour));
}

void TTransientBusbarVoltageProfileHighlightOptions::SaveToFormState(TFormStatePersist &AState) const {
  AState.WriteValue(QStringLiteral("LowThresholdEnabled"), LowThresholdEnabled);
  AState.WriteValue(QStringLiteral("LowThresholdValue"), double(LowThresholdValue));
  AState.WriteValue(QStringLiteral("LowThresholdColour"), int(LowThresholdColour));
  AState.WriteValue(QStringLiteral("HighThresholdEnabled"), HighThresholdEnabled);
  AState.WriteValue(QStringLiteral("HighThresholdValue"), double(HighThresholdValue));
  AState.WriteValue(QStringLiteral("HighThresholdColour"), int(HighThresholdColour));
}

void TTransientBusbarVoltageProfileHighlightOptions::SetDefaults() {
  *this = TTransientBusbarVoltageProfileHighlightOptions();
}

bool TTransientBusbarVoltageProfileHighlightOptions::IsDefault() const {
  const TTransientBusbarVoltageProfileHighlightOptions d;
  return LowThresholdEnabled == d.LowThresholdEnabled && LowThresholdValue == d.LowThresholdValue &&
         LowThresholdColour == d.LowThresholdColour && HighThresholdEnabled == d.HighThresholdEnabled &&
         HighThresholdValue == d.HighThresholdValue && HighThresholdColour == d.HighThresholdColour;
}

std::optional<TColor> TTransientBusbarVoltageProfileHighlightOptions::ColourOf(float ADifference) const {
  if (LowThresholdEnabled && ADifference < LowThresholdValue)
    return LowThresholdColour;
  if (HighThresholdEnabled && ADifference > HighThresholdValue)
    return HighThresholdColour;
  return std::nullopt;
}

TFrm_TransientBusbarVoltageProfileReportFilterOptions::TFrm_TransientBusbarVoltageProfileReportFilterOptions(
    QWidget *AOwner)
    : TFrm_GridHighlightingOptions(AOwner) {
  setObjectName(QStringLiteral("Frm_TransientBusbarVoltageProfileReportFilterOptions"));
  setWindowTitle(QStringLiteral("Highlight Busbars WHERE..."));
  const auto edit = [this](TqvFloatEdit *&AEdit, const char *AName) {
    AEdit = new TqvFloatEdit(Gb_Criteria);
    AEdit->setObjectName(QLatin1String(AName));
    AEdit->SetAllowNegative(true);
    return AEdit;
  };
  AddCriterion(Pan_LowThreshold, "Pan_LowThreshold", Chk_LowThreshold, "Chk_LowThreshold",
               QStringLiteral("Voltage Difference is less than:"), edit(Ed_LowThreshold, "Ed_LowThreshold"),
               QStringLiteral("(%)"));
  AddCriterion(Pan_HighThreshold, "Pan_HighThreshold", Chk_HighThreshold, "Chk_HighThreshold",
               QStringLiteral("Voltage Difference is greater than:"), edit(Ed_HighThreshold, "Ed_HighThreshold"),
               QStringLiteral("(%)"));
  CreateOptions();
}

TTransientBusbarVoltageProfileHighlightOptions &
TFrm_TransientBusbarVoltageProfileReportFilterOptions::ProfileOptions() const {
  return static_cast<TTransientBusbarVoltageProfileHighlightOptions &>(Options());
}

void TFrm_TransientBusbarVoltageProfileReportFilterOptions::ControlsToOptions() {
  TTransientBusbarVoltageProfileHighlightOptions &o = ProfileOptions();
  o.LowThresholdEnabled = Chk_LowThreshold->isChecked();
  o.LowThresholdValue = float(Ed_LowThreshold->Value());
  o.LowThresholdColour = Pan_LowThreshold->Colour();
  o.HighThresholdEnabled = Chk_HighThreshold->isChecked();
  o.HighThresholdValue = float(Ed_HighThreshold->Value());
  o.HighThresholdColour = Pan_HighThreshold->Colour();
}

void TFrm_TransientBusbarVoltageProfileReportFilterOptions::OptionsToControls() {
  const TTransientBusbarVoltageProfileHighlightOptions &o = ProfileOptions();
  Chk_LowThreshold->setChecked(o.LowThresholdEnabled);
  Ed_LowThreshold->SetValue(o.LowThresholdValue);
  Pan_LowThreshold->SetColour(o.LowThresholdColour);
  Chk_HighThreshold->setChecked(o.HighThresholdEnabled);
  Ed_HighThreshold->SetValue(o.HighThresholdValue);
  Pan_HighThreshold->SetColour(o.HighThresholdColour);
}

TGridHighlightOptionsClass TFrm_TransientBusbarVoltageProfileReportFilterOptions::GetOptionsClass() const {
  return [] { return std::make_unique<TTransientBusbarVoltageProfileHighlightOptions>(); };
}

bool TFrm_TransientBusbarVoltageProfileReportFilterOptions::ValidateOptions() {
  const TTransientBusbarVoltageProfileHighlightOptions &o = ProfileOptions();
  if (o.HighThresholdValue >= o.LowThresholdValue)
    return true;
  ShowErrorMessage(QStringLiteral("Please ensure that the field \"Voltage Difference is less than\" is less than the "
                                  "field \"Voltage Difference is greater than\""));
  Ed_LowThreshold->setFocus();
  return false;
}
