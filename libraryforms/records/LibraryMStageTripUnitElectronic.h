#pragma once

#include "libraryforms/records/LibraryMStageTripUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class TqvFloatEdit;

// The library record form of electronic trip units: stages pick up from the sensor rating or,
// where the unit has them, from a base current multiplier, whose values, default and label
// the form lists.
class TLibraryMStageTripUnitElectronicForm : public TLibraryMStageTripUnitForm {
  Q_OBJECT
public:
  explicit TLibraryMStageTripUnitElectronicForm(QWidget *owner = nullptr);
  bool LoadWindow() override;
  bool ReadDeviceAttributes() override;
  void ApplyPanelSettings() override;
  void AddPickupChoices() override;
  void Chk_BCMActiveClick();

  QLabel *Label11;
  QCheckBox *Chk_BCMActive;
  QWidget *Pan_BCM;
  TTuSettingGrid *BCMGrid;
  QLabel *Lab_BCMDefaultValue, *Lab_BCMLabel;
  TqvFloatEdit *Ed_BCMDefaultValue;
  QComboBox *Cbo_BCMLabel;

private:
  // The multiplier controls disabled and the list back to the single value 1 labelled "Io".
  void SwitchMultipliersOff();
  void ShowMultiplierDefaultAndLabel();
};
