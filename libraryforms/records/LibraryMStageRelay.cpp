#include "libraryforms/records/LibraryMStageRelay.h"

#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"

TLibraryMStageRelayForm::TLibraryMStageRelayForm(QWidget *owner)
    : TLibraryMStageProtDeviceForm(std::make_unique<TMsNetDevice_Relay>(), std::make_unique<TMsDevice_Relay>(true),
                                   std::make_unique<TMsDevice_Relay>(true), owner) {
  setObjectName(QStringLiteral("LibraryMStageRelayForm"));
}

bool TLibraryMStageRelayForm::LoadWindow() {
  const bool loaded = TLibraryMStageProtDeviceForm::LoadWindow();
  Loading = false;
  return loaded;
}

void TLibraryMStageRelayForm::AddPickupChoices() { AddPickupChoice(QStringLiteral("Multiple of CT rating"), MsPickupDevice); }
