/*
 * Builds the rating page of the trip unit form and adapts it to the subclass, thermal-magnetic or
 * magnetic, when the window loads. The grid edits the trip unit's own list of ratings, so values
 * reach the record object without a copying step here. Loading sets the stage limit, then runs the
 * base form, then fills the grid; reading back adds a check on the number of ratings.
 */
#include "libraryforms/records/LibraryMStageTripUnitThermalMagnetic.h"

#include "components/PageControl.h"
#include "protection/models/DynamicGrid.h"
#include "protection/models/core/MsDevice.h"

#include <QLabel>
#include <QVBoxLayout>

TLibraryMStageTripUnitThermalMagneticForm::TLibraryMStageTripUnitThermalMagneticForm(QWidget *owner)
    : TLibraryMStageTripUnitForm(owner) {
  setObjectName(QStringLiteral("LibraryMStageTripUnitThermalMagneticForm"));
  PageControl4->setTabText(0, QStringLiteral("Ratings"));
  auto *page = new QVBoxLayout(Tab_TU1);
  Lab_Rating = NamedLabel(Tab_TU1, "Lab_Rating");
  Lab_Rating->setWordWrap(true);
  Lab_Rating->setStyleSheet(QStringLiteral("color: maroon"));
  Pan_Rating = new QWidget(Tab_TU1);
  Pan_Rating->setObjectName(QStringLiteral("Pan_Rating"));
  RatingGrid = AddValueGrid(Pan_Rating, "RatingGrid", QStringLiteral("(A)"));
  // The grid is given the address of the trip unit's list, so that list has to outlive the grid's
  // use of it.
  RatingGrid->SetSettingList(&TripUnit().Ratings);
  page->addWidget(Lab_Rating);
  page->addWidget(Pan_Rating, 1);
}

bool TLibraryMStageTripUnitThermalMagneticForm::LoadWindow() {
  const bool thermal = SubClass == MsThermalMagneticTripUnit;
  Lab_Rating->setText(QStringLiteral("This list enables you to define the ratings of your ") +
                      (thermal ? QStringLiteral("thermal-magnetic") : QStringLiteral("magnetic")) +
                      QStringLiteral(" trip unit. At least one value must be defined."));
  MaxStages = thermal ? 2 : 1;
  const bool loaded = TLibraryMStageTripUnitForm::LoadWindow();
  if (EditMode == emAdd) {
    RatingGrid->SetEnabled(true);
    // A new record starts with one rating of 1, added before the refresh below so that the grid
    // shows it.
    TripUnit().Ratings.AddValue(1);
  } else {
    RatingGrid->SetEnabled(!ViewMode());
  }
  RatingGrid->RefreshFromColl();
  Loading = false;
  return loaded;
}

bool TLibraryMStageTripUnitThermalMagneticForm::ReadDeviceAttributes() {
  return TLibraryMStageTripUnitForm::ReadDeviceAttributes() &&
         CheckValueCount(TripUnit().Ratings.Count(), QStringLiteral("Number of ratings"), RatingGrid);
}

void TLibraryMStageTripUnitThermalMagneticForm::AddPickupChoices() {
  AddPickupChoice(QStringLiteral("Multiple of Rating"), MsPickupDevice);
}
