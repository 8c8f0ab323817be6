/*
 * Adds the relay's own values to the multi-stage device form: direction with polarising voltage,
 * number of measuring elements and rating. The constructor hands relay models to the base and puts
 * the extra controls below those already in GroupBox3. ShowDeviceAttributes copies the model into
 * the controls and ReadDeviceAttributes copies them back and checks them, each after the base has
 * done its own part. Chk_DirecClick keeps the voltage field in step with the directional box, for
 * a click and for a freshly shown device alike.
 */
#include "libraryforms/records/LibraryMStageRelay.h"

#include "components/ValidatedEdits.h"
#include "components/foundation/mtCheck.h"
#include "components/dataforms/FrmToolbar.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace {

constexpr int RelayManualPage = 14;
// Limits of the polarising voltage, checked only while the relay is directional.
constexpr float LeastPolarisingVoltage = 0.0001f;
constexpr float MostPolarisingVoltage = 100;

} // namespace

TLibraryMStageRelayForm::TLibraryMStageRelayForm(QWidget *owner)
    : TLibraryMStageProtDeviceForm(std::make_unique<TMsNetDevice_Relay>(), std::make_unique<TMsDevice_Relay>(true),
                                   std::make_unique<TMsDevice_Relay>(true), owner) {
  setObjectName(QStringLiteral("LibraryMStageRelayForm"));
  // The cast relies on the base having given GroupBox3 a grid layout; another layout type here
  // would be undefined behaviour.
  auto *grid = static_cast<QGridLayout *>(GroupBox3->layout());
  Chk_Direc = new QCheckBox(GroupBox3);
  Chk_Direc->setObjectName(QStringLiteral("Chk_Direc"));
  Lab_VoltPolar = NamedLabel(GroupBox3, "Lab_VoltPolar");
  Lab_VoltPolar->setEnabled(false);
  Ed_VoltPolar = new TqvFloatEdit(GroupBox3);
  Ed_VoltPolar->setObjectName(QStringLiteral("Ed_VoltPolar"));
  Lab_NumElms = NamedLabel(GroupBox3, "Lab_NumElms");
  Ed_NumElms = new TqvIntegerEdit(GroupBox3);
  Ed_NumElms->setObjectName(QStringLiteral("Ed_NumElms"));
  Lab_Rating = NamedLabel(GroupBox3, "Lab_Rating");
  Ed_Rating = new TqvFloatEdit(GroupBox3);
  Ed_Rating->setObjectName(QStringLiteral("Ed_Rating"));
  Bevel1 = NewBevel("Bevel1");
  Bevel2 = NewBevel("Bevel2");
  Bevel3 = NewBevel("Bevel3");
  // Rows continue below the base's own. A label leaves row unchanged so that its field shares the
  // line: starting at 4, the voltage pair lands in row 6, the elements in 8 and the rating in 10.
  int row = grid->rowCount();
  grid->addWidget(Bevel1, row++, 0, 1, 2);
  grid->addWidget(Chk_Direc, row++, 0, 1, 2);
  grid->addWidget(Lab_VoltPolar, row, 0);
  grid->addWidget(Ed_VoltPolar, row++, 1);
  grid->addWidget(Bevel2, row++, 0, 1, 2);
  grid->addWidget(Lab_NumElms, row, 0);
  grid->addWidget(Ed_NumElms, row++, 1);
  grid->addWidget(Bevel3, row++, 0, 1, 2);
  grid->addWidget(Lab_Rating, row, 0);
  grid->addWidget(Ed_Rating, row, 1);
  connect(Chk_Direc, &QCheckBox::clicked, this, &TLibraryMStageRelayForm::Chk_DirecClick);
}

// The cast holds because the constructor passes a TMsDevice_Relay as the working device.
TMsDevice_Relay &TLibraryMStageRelayForm::Relay() const { return static_cast<TMsDevice_Relay &>(Device()); }

bool TLibraryMStageRelayForm::LoadWindow() {
  const bool loaded = TLibraryMStageProtDeviceForm::LoadWindow();
  Toolbar->SetManualPage(RelayManualPage);
  Chk_Direc->setText(DeviceText(35));
  SetContextLabel(Lab_VoltPolar, ProtectionDeviceContext, 37, {Ed_VoltPolar});
  SetContextLabel(Lab_NumElms, ProtectionDeviceContext, 36, {Ed_NumElms});
  SetContextLabel(Lab_Rating, ProtectionDeviceContext, 20, {Ed_Rating});
  // Ed_VoltPolar is left out here because Chk_DirecClick already takes the view mode into account.
  if (ViewMode()) {
    Ed_NumElms->setEnabled(false);
    Ed_Rating->setEnabled(false);
  }
  Loading = false;
  return loaded;
}

void TLibraryMStageRelayForm::AddPickupChoices() { AddPickupChoice(QStringLiteral("Multiple of CT rating"), MsPickupDevice); }

void TLibraryMStageRelayForm::ShowDeviceAttributes() {
  TLibraryMStageProtDeviceForm::ShowDeviceAttributes();
  Chk_Direc->setChecked(Relay().Directional);
  Ed_VoltPolar->SetValue(Relay().PolarisationVoltage);
  Ed_NumElms->SetValue(Relay().NumberOfElements);
  Ed_Rating->SetValue(Relay().DeviceRating);
  // setChecked does not emit clicked, so the voltage field has to be brought in step by hand.
  Chk_DirecClick();
}

void TLibraryMStageRelayForm::Chk_DirecClick() {
  const bool directional = Chk_Direc->isChecked();
  Ed_VoltPolar->setEnabled(directional && !ViewMode());
  Lab_VoltPolar->setEnabled(directional);
}

// The earth flag counts only beside a phase element; with neither flag set the limit is still 1.
int TLibraryMStageRelayForm::MostElements(bool phase, bool earth) {
  if (phase)
    return earth ? 4 : 3;
  return 1;
}

bool TLibraryMStageRelayForm::ReadDeviceAttributes() {
  if (!TLibraryMStageProtDeviceForm::ReadDeviceAttributes())
    return false;
  TMsDevice_Relay &relay = Relay();
  // The values go into the model before they are checked, so a refused page leaves them there; the
  // false result is what tells the caller to stay.
  relay.Directional = Chk_Direc->isChecked();
  relay.PolarisationVoltage = float(Ed_VoltPolar->Value());
  relay.NumberOfElements = Ed_NumElms->Value();
  relay.DeviceRating = float(Ed_Rating->Value());
  if (relay.Directional && !Check(
                               [&] {
                                 TmtCheck::MustBeBetweenFloat(relay.PolarisationVoltage, LeastPolarisingVoltage,
                                                              MostPolarisingVoltage, DeviceText(264), {}, {}, {});
                               },
                               Ed_VoltPolar, PageControl1, 0))
    return false;
  // The limit follows the element flags in the model, so it is worked out after the base has read
  // its part. With a phase element only, 3 elements pass and 4 are refused.
  const int most = MostElements(relay.PhaseElement, relay.EarthElement);
  return Check([&] { TmtCheck::MustBeBetweenInt(relay.NumberOfElements, 1, most, DeviceText(265), {}, {}, {}); },
               Ed_NumElms, PageControl1, 0);
}
