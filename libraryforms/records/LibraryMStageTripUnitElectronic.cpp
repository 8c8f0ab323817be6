/*
 * Lets an electronic trip unit carry a list of base current multipliers with a default and a
 * label. The grid works on the list inside the device model, while the default and label travel
 * through their own controls and reach the list in ReadDeviceAttributes. Chk_BCMActive governs the
 * whole group: clearing it empties the list and moves the stages off the multiplier, and
 * AddPickupChoices offers that pick-up only while it is ticked.
 */
#include "libraryforms/records/LibraryMStageTripUnitElectronic.h"

#include "components/PageControl.h"
#include "components/ValidatedEdits.h"
#include "components/foundation/mtCheck.h"
#include "protection/models/DynamicGrid.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int MostLabelCharacters = 6;

} // namespace

TLibraryMStageTripUnitElectronicForm::TLibraryMStageTripUnitElectronicForm(QWidget *owner)
    : TLibraryMStageTripUnitForm(owner) {
  setObjectName(QStringLiteral("LibraryMStageTripUnitElectronicForm"));
  PageControl4->setTabText(0, QStringLiteral("Base Current Multipliers"));
  auto *page = new QGridLayout(Tab_TU1);
  Label11 = NamedLabel(Tab_TU1, "Label11");
  Label11->setText(QStringLiteral("If your device includes a base current multiplier setting range then you may use "
                                  "these controls to provide the settings, label and default value."));
  Label11->setWordWrap(true);
  Label11->setStyleSheet(QStringLiteral("color: maroon"));
  Chk_BCMActive = new QCheckBox(QStringLiteral("Device includes base current multipliers"), Tab_TU1);
  Chk_BCMActive->setObjectName(QStringLiteral("Chk_BCMActive"));
  Pan_BCM = new QWidget(Tab_TU1);
  Pan_BCM->setObjectName(QStringLiteral("Pan_BCM"));
  BCMGrid = AddValueGrid(Pan_BCM, "BCMGrid", QStringLiteral("Per Unit"));
  // The grid is given the address of the model's own list, so the device object must stay the same
  // one while the form is in use.
  BCMGrid->SetSettingList(&TripUnit().BaseCurrentMultipliers);
  Lab_BCMDefaultValue = NamedLabel(Tab_TU1, "Lab_BCMDefaultValue");
  Lab_BCMDefaultValue->setText(QStringLiteral("Default:"));
  Ed_BCMDefaultValue = new TqvFloatEdit(Tab_TU1);
  Ed_BCMDefaultValue->setObjectName(QStringLiteral("Ed_BCMDefaultValue"));
  Lab_BCMLabel = NamedLabel(Tab_TU1, "Lab_BCMLabel");
  Lab_BCMLabel->setText(QStringLiteral("Label:"));
  Cbo_BCMLabel = new QComboBox(Tab_TU1);
  Cbo_BCMLabel->setObjectName(QStringLiteral("Cbo_BCMLabel"));
  Cbo_BCMLabel->setEditable(true);
  Cbo_BCMLabel->setInsertPolicy(QComboBox::NoInsert);
  Cbo_BCMLabel->addItems({QStringLiteral("Ib"), QStringLiteral("In"), QStringLiteral("Io")});
  // The line edit exists only once the combo box is editable, so setEditable has to come first.
  // The limit also cuts text set by code: a label of 8 characters shows its first 6.
  Cbo_BCMLabel->lineEdit()->setMaxLength(MostLabelCharacters);
  page->addWidget(Label11, 0, 0, 1, 3);
  page->addWidget(Chk_BCMActive, 1, 0, 1, 3);
  // The grid panel spans rows 2 to 4 and only row 4 stretches, which keeps the default and the
  // label at the top beside it.
  page->addWidget(Pan_BCM, 2, 0, 3, 1);
  page->addWidget(Lab_BCMDefaultValue, 2, 1);
  page->addWidget(Ed_BCMDefaultValue, 2, 2);
  page->addWidget(Lab_BCMLabel, 3, 1);
  page->addWidget(Cbo_BCMLabel, 3, 2);
  page->setRowStretch(4, 1);
  connect(Chk_BCMActive, &QCheckBox::clicked, this, &TLibraryMStageTripUnitElectronicForm::Chk_BCMActiveClick);
}

bool TLibraryMStageTripUnitElectronicForm::LoadWindow() {
  const bool loaded = TLibraryMStageTripUnitForm::LoadWindow();
  if (EditMode == emAdd) {
    SwitchMultipliersOff();
  } else {
    BCMGrid->SetEnabled(!ViewMode());
    Ed_BCMDefaultValue->setEnabled(!ViewMode());
    BCMGrid->RefreshFromColl();
    ShowMultiplierDefaultAndLabel();
    // The tick is derived from the list: a device with values opens with the box ticked. The
    // handler is then called directly, as setChecked does not emit clicked.
    Chk_BCMActive->setChecked(TripUnit().BaseCurrentMultipliers.HasValues());
    Chk_BCMActiveClick();
  }
  Loading = false;
  return loaded;
}

void TLibraryMStageTripUnitElectronicForm::ShowMultiplierDefaultAndLabel() {
  const TTuBaseCurrentMultiplierColl &list = TripUnit().BaseCurrentMultipliers;
  Ed_BCMDefaultValue->SetValue(list.DefaultValue);
  Cbo_BCMLabel->setEditText(list.Label);
}

void TLibraryMStageTripUnitElectronicForm::SwitchMultipliersOff() {
  for (QWidget *control :
       std::initializer_list<QWidget *>{Ed_BCMDefaultValue, Cbo_BCMLabel, Lab_BCMDefaultValue, Lab_BCMLabel})
    control->setEnabled(false);
  BCMGrid->SetEnabled(false);
  // The list is reset before the grid and the fields are refreshed, because both take their
  // contents from it.
  TripUnit().BaseCurrentMultipliers.Reset();
  BCMGrid->RefreshFromColl();
  ShowMultiplierDefaultAndLabel();
  // Emits no clicked signal, so Chk_BCMActiveClick is not entered again from here.
  Chk_BCMActive->setChecked(false);
}

void TLibraryMStageTripUnitElectronicForm::Chk_BCMActiveClick() {
  if (!Chk_BCMActive->isChecked()) {
    SwitchMultipliersOff();
    // Stages that picked up from the multiplier fall back to the sensor rating, as the multiplier
    // is no longer among the choices; stages with another source are left alone. Ticking the box
    // again restores neither the sources nor the values.
    for (int i = 0; i < Device().Stages().Count(); ++i)
      if (Device().GetStage(i)->PickupSource == MsPickupBaseCurrentMultiplier)
        Device().GetStage(i)->PickupSource = MsPickupDevice;
    return;
  }
  const bool editable = !ViewMode();
  BCMGrid->SetEnabled(editable);
  Ed_BCMDefaultValue->setEnabled(editable);
  Cbo_BCMLabel->setEnabled(editable);
  // The captions are enabled even in view mode; only the fields and the grid follow editable.
  Lab_BCMDefaultValue->setEnabled(true);
  Lab_BCMLabel->setEnabled(true);
}

bool TLibraryMStageTripUnitElectronicForm::ReadDeviceAttributes() {
  if (!TLibraryMStageTripUnitForm::ReadDeviceAttributes())
    return false;
  TTuBaseCurrentMultiplierColl &list = TripUnit().BaseCurrentMultipliers;
  list.Label = Cbo_BCMLabel->currentText();
  list.DefaultValue = float(Ed_BCMDefaultValue->Value());
  return CheckValueCount(list.Count(), QStringLiteral("Number of base current multipliers"), BCMGrid) &&
         Check(
             [&] {
               // The default has to be one of the listed values: with 0.5, 0.8 and 1.0 in the
               // list, 0.9 is refused. The checks are chained, so the first failure ends them and
               // only one message is shown.
               TmtCheck::MustBeTrue(list.ContainsValue(list.DefaultValue),
                                    QStringLiteral("Base current multiplier default value"), QString());
             },
             Ed_BCMDefaultValue, PageControl1, 0) &&
         Check(
             [&] {
               TmtCheck::MustBeTrue(!list.Label.isEmpty(), QStringLiteral("Base current multiplier label"), QString());
             },
             Cbo_BCMLabel, PageControl1, 0);
}

void TLibraryMStageTripUnitElectronicForm::ApplyPanelSettings() {
  TLibraryMStageTripUnitForm::ApplyPanelSettings();
  // Without a chosen multiplier the default stays as it was. Only the field changes here; the list
  // takes the value when ReadDeviceAttributes next runs.
  if (const TMsNetBCM *chosen = static_cast<TMsNetDevice_TripUnit &>(NetDevice()).BCM())
    Ed_BCMDefaultValue->SetValue(chosen->Value);
}

void TLibraryMStageTripUnitElectronicForm::AddPickupChoices() {
  // Tick and label are read from the controls, not the model, so the entry follows what is on
  // screen: the label In gives "Multiple of In".
  if (Chk_BCMActive->isChecked())
    AddPickupChoice(QStringLiteral("Multiple of ") + Cbo_BCMLabel->currentText(), MsPickupBaseCurrentMultiplier);
  AddPickupChoice(QStringLiteral("Multiple of Sensor Rating"), MsPickupDevice);
}
