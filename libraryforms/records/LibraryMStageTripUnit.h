#pragma once

#include "libraryforms/records/LibraryMStageProtDevice.h"

class TMsDevice_TripUnit;
class TPageControl;
class TTuSettingGrid;

// The common base of the trip-unit library forms: the trip unit's device models and a page,
// below the device's groups, on which the kinds keep their value list. Never opened itself.
class TLibraryMStageTripUnitForm : public TLibraryMStageProtDeviceForm {
  Q_OBJECT
public:
  bool LoadWindow() override;

  QWidget *Panel4;
  QWidget *Panel5;
  TPageControl *PageControl4;
  QWidget *Tab_TU1;

protected:
  explicit TLibraryMStageTripUnitForm(QWidget *owner);
  TMsDevice_TripUnit &TripUnit() const;
  // The value list's grid on the kind's panel, headed by the caption.
  TTuSettingGrid *AddValueGrid(QWidget *panel, const char *name, const QString &heading);
  // The value list's check when the device page is left: at least one value.
  bool CheckValueCount(int count, const QString &name, QWidget *grid);
};
