#pragma once

#include <array>
#include <functional>

class QWidget;
class TNetDiagWin;
class TTable;
class THitCollection;

// What the forms of single-stage protection devices hand the protection grading graph when the
// engineer picks a device's settings on it: the window of the network and data state, the mode
// (5 views, 0 edits), the settings block (its first reals are the device's settings, read back
// when the graph closes with OK), the busbar voltage, the data tables of the network's two
// libraries (library 2 none when there is one), the element table and the devices to show.
struct TDeviceSettingsRequest {
  TNetDiagWin *Window = nullptr;
  int NetId = 0;
  int StateId = 0;
  int Mode = 0;
  std::array<double, 40> Settings{};
  double BusbarVoltage = 0;
  TTable *Library2Data = nullptr;
  TTable *Library1Data = nullptr;
  TTable *ElementTable = nullptr;
  THitCollection *Hits = nullptr;
};

// The grading graph opened for the devices; true when it closed with OK. The grading window
// installs it.
using TDeviceSettingsOnGraph = std::function<bool(TDeviceSettingsRequest &request)>;
void SetDeviceSettingsOnGraph(TDeviceSettingsOnGraph graph);
// Opens the graph; without one installed the user is told that it is not available and the
// answer is false.
bool EditDeviceSettingsOnGraph(TDeviceSettingsRequest &request);
