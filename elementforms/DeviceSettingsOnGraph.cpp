#include "elementforms/DeviceSettingsOnGraph.h"

#include "foundation/MessageBoxes.h"

#include <utility>

namespace {

TDeviceSettingsOnGraph &DeviceSettingsOnGraphSlot() {
  static TDeviceSettingsOnGraph graph;
  return graph;
}

} // namespace

void SetDeviceSettingsOnGraph(TDeviceSettingsOnGraph graph) { DeviceSettingsOnGraphSlot() = std::move(graph); }

bool EditDeviceSettingsOnGraph(TDeviceSettingsRequest &request) {
  if (!DeviceSettingsOnGraphSlot()) {
    ShowInfoMessage(QStringLiteral("Setting a device on the protection grading graph is not available in this "
                                   "version of KAVRO."));
    return false;
  }
  return DeviceSettingsOnGraphSlot()(request);
}
