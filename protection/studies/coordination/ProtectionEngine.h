#pragma once

#include "engines/galdric/GaldricRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TElementStudyContext;

// The protection engine as the protection module calls it: one call per entry point, each
// answering the engine's error code (0 done); the module checks each with its context. Records
// handed out stay the engine's, each readable until the next call of the entry that gave it.
class TProtectionEngine {
public:
  virtual ~TProtectionEngine() = default;

  // Hands the engine the data state's load-flow result block; raises when there is none.
  virtual void PassLoadflowResults() = 0;
  virtual int32_t LoadExtraDll(const char (&path)[200], int32_t networkId, int32_t dataStateId) = 0;
  virtual int32_t LoadStdRelay(const galdric::TStdRelayRec &record) = 0;
  virtual int32_t LoadEquRelay(const galdric::TEquRelayRec &record) = 0;
  virtual int32_t LoadMpRelay(const galdric::TMpRelayRec &record) = 0;
  virtual int32_t LoadMsRelay(const galdric::TMsRelayRec &record) = 0;
  virtual int32_t LoadTripUnit(const galdric::TTripUnitRec &record) = 0;
  // Fuses (11), breakers with an integral relay (12), arc devices (13), breakers with a direct
  // release (14), moulded-case (15) and miniature (16) breakers: each kind its own entry.
  virtual int32_t LoadNonIdmtDevice(int kind, const galdric::TNonIdmtDeviceRec &record) = 0;
  // No error argument: the answer is the entry's return value.
  virtual int32_t LoadArcFlashData(const galdric::TArcFlashDataRec &record) = 0;
  virtual int32_t LoadWithstandCurves() = 0;
  virtual int32_t GetSettingData(QString &listing, QString &csv) = 0;
  virtual int32_t StabilityCheck(int32_t &result) = 0;
  virtual int32_t SetupCalculation(const galdric::TProtSetupRec &setup) = 0;
  virtual int32_t ChangeImpedance(int32_t seqNo, float first, float second) = 0;
  virtual int32_t ZoneSystem() = 0;
  virtual int32_t PerformFaultCalculation() = 0;
  virtual int32_t CalculateOperatingTimes() = 0;
  virtual int32_t CalculateWithstand() = 0;
  virtual int32_t GetSummaryResults(galdric::TSummaryResultRec *&record) = 0;
  virtual int32_t GetStageInformation(galdric::TStageInfoRec *&record) = 0;
  // Relays (4) and trip units (17).
  virtual int32_t GetDeviceResult(int kind, galdric::TDeviceResultRec *&record) = 0;
  // The fuse-type kinds of LoadNonIdmtDevice.
  virtual int32_t GetNonIdmtResult(int kind, galdric::TNonIdmtResultRec *&record) = 0;
  virtual int32_t GetOperatedCb(galdric::TOperatedCbRec *&record) = 0;
  virtual int32_t GetBusbarResult(galdric::TBusbarResultRec *&record) = 0;
  // Lines (2) and series elements (14).
  virtual int32_t GetBranchResult(int typeCode, galdric::TBranchResultRec *&record) = 0;
  virtual int32_t GetCableResult(galdric::TCableResultRec *&record) = 0;
  virtual int32_t GetTxResult(galdric::TTxResultRec *&record) = 0;
  // Induction (7) and synchronous (8) machines, shunts (9), bus sections (10), wind turbines (15).
  virtual int32_t GetOnePortResult(int typeCode, galdric::TOnePortResultRec *&record) = 0;
  virtual int32_t GetNeutralEarthResult(galdric::TNeutralEarthResultRec *&record) = 0;
  virtual int32_t OperateDevicesAndCbs(int32_t &anotherStage) = 0;
  // Listing and CSV list of the first and of the second kind.
  virtual int32_t GetFileNames(std::array<QString, 4> &names) = 0;
  virtual void CloseFilesAndArrays() = 0;
  virtual void RestoreConnectivity() = 0;
  virtual bool GetElementIsolated(int32_t seqNo, int32_t typeCode) = 0;
  // Lets the engine free what it allocated during a run.
  virtual void CleanUp() = 0;
};

// Makes the engine of a protection run: the real one, libgaldric.so from the program folder,
// unless a test binds its own. A missing library or entry raises the loader's failure.
using TProtectionEngineFactory = std::function<std::unique_ptr<TProtectionEngine>(TElementStudyContext &study)>;
// An empty factory gives the real engine back.
void SetProtectionEngineFactory(TProtectionEngineFactory factory);
std::unique_ptr<TProtectionEngine> CreateProtectionEngine(TElementStudyContext &study);
