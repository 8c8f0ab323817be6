#pragma once

#include "libraryforms/records/LibraryMStageTripUnit.h"

class QLabel;

// The library record form of thermal-magnetic trip units (at most two stages) and magnetic
// trip units (one stage): stages pick up from the unit's rating, whose values the form lists.
class TLibraryMStageTripUnitThermalMagneticForm : public TLibraryMStageTripUnitForm {
  Q_OBJECT
public:
  explicit TLibraryMStageTripUnitThermalMagneticForm(QWidget *owner = nullptr);
  bool LoadWindow() override;
  bool ReadDeviceAttributes() override;
  void AddPickupChoices() override;

  QLabel *Lab_Rating;
  QWidget *Pan_Rating;
  TTuSettingGrid *RatingGrid;
};
