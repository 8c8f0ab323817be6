#pragma once
// One protection run of the engine: the device set loaded once, then fault after fault the
// stages of operation. Each stage works the fault by superposition on the load flow's solved
// state (the shared fault network), with the switches opened so far taken out; the devices'
// element currents go to the operating times, the first device to operate opens its switches
// at the stage's end, and the next stage follows while the fault is still fed. ResultColumns.md
// beside the header says what every result value means.

#include "engines/galdric/DeviceStages.h"
#include "engines/galdric/GaldricRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace galdric {

class ProtectionRun {
public:
  ProtectionRun();
  ~ProtectionRun();

  void passBlock(const uint8_t *block, size_t size);
  bool hasBlock() const;
  // Adds a device built from its record; a device whose element or links the block lacks is
  // refused (when the block is there) naming the device.
  void addDevice(Device device);
  const std::vector<Device> &devices() const;
  void setCables(std::vector<CableWithstand> cables);

  // The devices' load currents against their pick-ups: the number that pick up at load
  // (0 = stable); their results (stage 0) stay until the next set-up.
  int32_t stabilityCheck();

  void setup(const TProtSetupRec &setup);
  void changeImpedance(int32_t seqno, float resistance, float reactance);
  // Places the fault: the faulted element must be in the block.
  void zoneSystem();
  // The arc-flash case of the fault set up, until the next set-up (or CloseFilesAndArrays,
  // RestoreConnectivity): between the set-up and the first stage, a case 0 to 2, a shunt flag
  // 0 or 1 and finite values, else a coded error and the fault runs as before.
  void loadArcFlash(const TArcFlashDataRec &record);
  void performFaultCalculation();
  void calculateOperatingTimes();
  void calculateWithstand();
  // Opens the switches of the devices that operated; true while the fault is still fed.
  bool operateDevicesAndCbs();
  void closeFilesAndArrays();
  void restoreConnectivity();
  bool busbarIsolated(int32_t seqno) const;

  const TSummaryResultRec *summary() const;
  const TStageInfoRec *stageInformation() const;
  TDeviceResultRec *nextDeviceResult(DeviceKind kind);
  TNonIdmtResultRec *nextNonIdmtResult(DeviceKind kind);
  TOperatedCbRec *nextOperatedCb();
  TBusbarResultRec *nextBusbarResult();
  TBranchResultRec *nextBranchResult(int32_t typeCode); // 2 lines, 14 series elements
  TCableResultRec *nextCableResult();
  TTxResultRec *nextTxResult();
  TOnePortResultRec *nextOnePortResult(int32_t typeCode); // 7, 8, 9, 10, 15
  TNeutralEarthResultRec *nextNeutralEarthResult();

  // A listing and a CSV of the device settings.
  void settingTexts(std::string &listing, std::string &csv) const;
  // The stage listing and CSV, the withstand listing and CSV.
  void runTexts(std::array<std::string, 4> &texts) const;
  void note(const std::string &line);

  int stage() const;
  // Off: every stage's network is built and factorised anew (the plain way, for the benchmark).
  void setKeepFactors(bool keep);

private:
  struct Parts;
  std::unique_ptr<Parts> d;
};

} // namespace galdric
