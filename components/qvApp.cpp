#include "components/qvApp.h"

#include "foundation/WindowsInfo.h"

TqvApp::TqvApp() : FWindowsInfo(std::make_unique<TWindowsInfo>()) {}

TqvApp::~TqvApp() = default;

bool TqvApp::IsRunning() const { return TWindowsInfo::ProcessRunning(FAppExeName); }

void TqvApp::Connect(bool AUseRunningInstance) {
  // The writer lives in this process, so no other instance of it can be running to attach
  // to: asking for one ends, as a failed attach does, in a new instance.
  (void)AUseRunningInstance;
  FAppAlreadyRunning = false;
  FConnected = true;
}
