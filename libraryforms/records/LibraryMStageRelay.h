#pragma once

#include "libraryforms/records/LibraryMStageProtDevice.h"

// The library record form of multi-stage relays: stages pick up from the relay's CT rating.
class TLibraryMStageRelayForm : public TLibraryMStageProtDeviceForm {
  Q_OBJECT
public:
  explicit TLibraryMStageRelayForm(QWidget *owner = nullptr);
  bool LoadWindow() override;
  void AddPickupChoices() override;
};
