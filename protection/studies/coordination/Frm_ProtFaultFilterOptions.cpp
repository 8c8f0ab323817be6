#include "protection/studies/coordination/Frm_ProtFaultFilterOptions.h"

#include "components/ValidatedEdits.h"
#include "components/foundation/qvPanels.h"

#include <QCheckBox>

TFrm_ProtFaultFilterOptions::TFrm_ProtFaultFilterOptions(QWidget *AOwner) : TFrm_GridHighlightingOptions(AOwner) {
  setObjectName(QStringLiteral("Frm_ProtFaultFilterOptions"));
  setWindowTitle(QStringLiteral("Highlight Faults WHERE..."));
  const auto floatEdit = [this](TqvFloatEdit *&AEdit, const char *AName) {
    AEdit = new TqvFloatEdit(Gb_Criteria);
    AEdit->setObjectName(QLatin1String(AName));
    AEdit->SetDecimalPlaces(3);
    return AEdit;
  };
  const auto integerEdit = [this](TqvIntegerEdit *&AEdit, const char *AName) {
    AEdit = new TqvIntegerEdit(Gb_Criteria);
    AEdit->setObjectName(QLatin1String(AName));
    return AEdit;
  };
  struct TRow {
    const char *Caption;
    QWidget *Edit;
    const char *Unit;
  };
  const TRow rows[TProtFaultFilterOptions::CriteriaCount] = {
      {"Fault was not cleared", nullptr, ""},
      {"Saturated CTs", nullptr, ""},
      {"Directional relays failed", nullptr, ""},
      {"Devices operated in zone 2 or higher", nullptr, ""},
      {"Devices operated but were not in fault path", nullptr, ""},
      {"Study duration exceeds:", floatEdit(Ed_StudyDuration, "Ed_StudyDuration"), "s"},
      {"Minimum discrimination time is less than:", floatEdit(Ed_Discrimination, "Ed_Discrimination"), "s"},
      {"No. of disconnected busbars exceeds:", integerEdit(Ed_DisconnectedBusbars, "Ed_DisconnectedBusbars"), ""},
      {"Cable withstand exceeds:", integerEdit(Ed_CableWithstand, "Ed_CableWithstand"), "%"}};
  for (int i = 0; i < TProtFaultFilterOptions::CriteriaCount; ++i) {
    const QByteArray panel = "Pan_Colour" + QByteArray::number(i);
    const QByteArray check = "Chk_Criterion" + QByteArray::number(i);
    AddCriterion(Pan_Colour[size_t(i)], panel.constData(), Chk_Criterion[size_t(i)], check.constData(),
                 QString::fromLatin1(rows[i].Caption), rows[i].Edit, QString::fromLatin1(rows[i].Unit));
  }
  CreateOptions();
}

TProtFaultFilterOptions &TFrm_ProtFaultFilterOptions::FaultOptions() const {
  return static_cast<TProtFaultFilterOptions &>(Options());
}

void TFrm_ProtFaultFilterOptions::ControlsToOptions() {
  TProtFaultFilterOptions &o = FaultOptions();
  bool *flags[] = {&o.NotCleared, &o.SaturatedCTs, &o.FailedDirectional, &o.Zone2OrHigher, &o.NotInFaultPath};
  for (int i = 0; i < 5; ++i)
    *flags[i] = Chk_Criterion[size_t(i)]->isChecked();
  const auto limit = [&](int i, auto value) {
    return Chk_Criterion[size_t(i)]->isChecked() ? value : decltype(value)(TProtFaultFilterOptions::Unset);
  };
  o.StudyDurationLimit = limit(TProtFaultFilterOptions::cStudyDuration, float(Ed_StudyDuration->Value()));
  o.DiscriminationLimit = limit(TProtFaultFilterOptions::cDiscrimination, float(Ed_Discrimination->Value()));
  o.DisconnectedBusbarsLimit = limit(TProtFaultFilterOptions::cDisconnectedBusbars, int32_t(Ed_DisconnectedBusbars->Value()));
  o.CableWithstandLimit = limit(TProtFaultFilterOptions::cCableWithstand, int32_t(Ed_CableWithstand->Value()));
  for (int i = 0; i < TProtFaultFilterOptions::CriteriaCount; ++i)
    o.Colours[size_t(i)] = Pan_Colour[size_t(i)]->Colour();
}

void TFrm_ProtFaultFilterOptions::OptionsToControls() {
  const TProtFaultFilterOptions &o = FaultOptions();
  const TProtFaultFilterOptions defaults;
  for (int i = 0; i < TProtFaultFilterOptions::CriteriaCount; ++i) {
    Chk_Criterion[size_t(i)]->setChecked(o.Active(i));
    Pan_Colour[size_t(i)]->SetColour(o.Colours[size_t(i)]);
  }
  // An unset threshold shows the default, ready to be ticked again.
  Ed_StudyDuration->SetValue(o.Active(TProtFaultFilterOptions::cStudyDuration) ? o.StudyDurationLimit : defaults.StudyDurationLimit);
  Ed_Discrimination->SetValue(o.Active(TProtFaultFilterOptions::cDiscrimination) ? o.DiscriminationLimit
                                                                                  : defaults.DiscriminationLimit);
  Ed_DisconnectedBusbars->SetValue(o.Active(TProtFaultFilterOptions::cDisconnectedBusbars) ? o.DisconnectedBusbarsLimit
                                                                                          : defaults.DisconnectedBusbarsLimit);
  Ed_CableWithstand->SetValue(o.Active(TProtFaultFilterOptions::cCableWithstand) ? o.CableWithstandLimit
                                                                                : defaults.CableWithstandLimit);
}

TGridHighlightOptionsClass TFrm_ProtFaultFilterOptions::GetOptionsClass() const {
  return [] { return std::make_unique<TProtFaultFilterOptions>(); };
}
