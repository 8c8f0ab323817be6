#pragma once

// The protection engine core behind the protection module's engine entries, for the benchmarks
// that run a study in-process: the devices are loaded into the core beforehand, so the load
// entries do nothing, and the time spent in the entries that do work is the engine's.

#include "bench/galdric/GeneratedDevices.h"
#include "bench/vostrel/BenchMachine.h"
#include "bench/vostrel/GeneratedNetwork.h"
#include "bench/vostrel/SolvedBlock.h"
#include "engines/common/EngineError.h"
#include "engines/galdric/ProtectionRun.h"
#include "engines/numerics/TdfBlock.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/DiagramCollections.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "protection/studies/coordination/ProtectionEngine.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "studies/ElementStudyContext.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"
#include "tests/support/RecordedStudyMessages.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

class TCoreProtectionEngine : public TProtectionEngine {
public:
  TCoreProtectionEngine(galdric::ProtectionRun &run, double &engineSeconds) : FRun(run), FSeconds(engineSeconds) {}

  void PassLoadflowResults() override {}
  int32_t LoadExtraDll(const char (&)[200], int32_t, int32_t) override { return 0; }
  int32_t LoadStdRelay(const galdric::TStdRelayRec &) override { return 0; }
  int32_t LoadEquRelay(const galdric::TEquRelayRec &) override { return 0; }
  int32_t LoadMpRelay(const galdric::TMpRelayRec &) override { return 0; }
  int32_t LoadMsRelay(const galdric::TMsRelayRec &) override { return 0; }
  int32_t LoadTripUnit(const galdric::TTripUnitRec &) override { return 0; }
  int32_t LoadNonIdmtDevice(int, const galdric::TNonIdmtDeviceRec &) override { return 0; }
  int32_t LoadArcFlashData(const galdric::TArcFlashDataRec &r) override { return Timed([&] { FRun.loadArcFlash(r); }); }
  int32_t LoadWithstandCurves() override { return 0; }
  int32_t GetSettingData(QString &, QString &) override { return 0; }
  int32_t StabilityCheck(int32_t &result) override { return result = 0; }
  int32_t SetupCalculation(const galdric::TProtSetupRec &s) override { return Timed([&] { FRun.setup(s); }); }
  int32_t ChangeImpedance(int32_t, float, float) override { return 0; }
  int32_t ZoneSystem() override { return Timed([&] { FRun.zoneSystem(); }); }
  int32_t PerformFaultCalculation() override { return Timed([&] { FRun.performFaultCalculation(); }); }
  int32_t CalculateOperatingTimes() override { return Timed([&] { FRun.calculateOperatingTimes(); }); }
  int32_t CalculateWithstand() override { return Timed([&] { FRun.calculateWithstand(); }); }
  int32_t GetSummaryResults(galdric::TSummaryResultRec *&r) override {
    return Timed([&] { r = const_cast<galdric::TSummaryResultRec *>(FRun.summary()); });
  }
  int32_t GetStageInformation(galdric::TStageInfoRec *&r) override {
    return Timed([&] { r = const_cast<galdric::TStageInfoRec *>(FRun.stageInformation()); });
  }
  // The module's device kinds: 4 relays and 17 trip units; 11 to 16 the devices without an
  // inverse curve.
  int32_t GetDeviceResult(int kind, galdric::TDeviceResultRec *&r) override {
    const galdric::DeviceKind device = kind == 17 ? galdric::DeviceKind::TripUnit : galdric::DeviceKind::Relay;
    return Timed([&] { r = FRun.nextDeviceResult(device); });
  }
  int32_t GetNonIdmtResult(int kind, galdric::TNonIdmtResultRec *&r) override {
    return Timed([&] { r = FRun.nextNonIdmtResult(NonIdmtKind(kind)); });
  }
  int32_t GetOperatedCb(galdric::TOperatedCbRec *&r) override { return Timed([&] { r = FRun.nextOperatedCb(); }); }
  int32_t GetBusbarResult(galdric::TBusbarResultRec *&r) override { return Timed([&] { r = FRun.nextBusbarResult(); }); }
  int32_t GetBranchResult(int typeCode, galdric::TBranchResultRec *&r) override {
    return Timed([&] { r = FRun.nextBranchResult(typeCode); });
  }
  int32_t GetCableResult(galdric::TCableResultRec *&r) override { return Timed([&] { r = FRun.nextCableResult(); }); }
  int32_t GetTxResult(galdric::TTxResultRec *&r) override { return Timed([&] { r = FRun.nextTxResult(); }); }
  int32_t GetOnePortResult(int typeCode, galdric::TOnePortResultRec *&r) override {
    return Timed([&] { r = FRun.nextOnePortResult(typeCode); });
  }
  int32_t GetNeutralEarthResult(galdric::TNeutralEarthResultRec *&r) override {
    return Timed([&] { r = FRun.nextNeutralEarthResult(); });
  }
  int32_t OperateDevicesAndCbs(int32_t &another) override {
    return Timed([&] { another = FRun.operateDevicesAndCbs() ? 1 : 0; });
  }
  int32_t GetFileNames(std::array<QString, 4> &) override { return 0; }
  void CloseFilesAndArrays() override { Timed([&] { FRun.closeFilesAndArrays(); }); }
  void RestoreConnectivity() override { Timed([&] { FRun.restoreConnectivity(); }); }
  bool GetElementIsolated(int32_t, int32_t) override { return false; }
  void CleanUp() override {}

private:
  static galdric::DeviceKind NonIdmtKind(int kind) {
    switch (kind) {
    case 12: return galdric::DeviceKind::CbWithIntRelay;
    case 13: return galdric::DeviceKind::Arc;
    case 14: return galdric::DeviceKind::CbWithDirectRelease;
    case 15: return galdric::DeviceKind::Mccb;
    case 16: return galdric::DeviceKind::Mcb;
    default: return galdric::DeviceKind::Fuse;
    }
  }
  template <class F> int32_t Timed(F &&work) {
    const auto start = std::chrono::steady_clock::now();
    int32_t code = 0;
    try {
      work();
    } catch (const EngineCodedError &e) {
      code = e.code();
    }
    FSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return code;
  }
  galdric::ProtectionRun &FRun;
  double &FSeconds;
};

// The benchmarks' protection study set-up: the generated network solved by the load-flow core,
// its devices (a relay on every branch, a fuse on every load) loaded into the protection core,
// and the protection module over empty tables of the network in a private folder, its stability
// check passed, on the core. The engine's time inside the module's calls adds up in
// EngineSeconds.
class TCoreProtectionBench {
public:
  static constexpr int Network = 7;

  // Tells the machine first, and a load flow that did not converge.
  explicit TCoreProtectionBench(int ABusbars) {
    std::printf("%s, %u hardware threads; the engine runs on one\n", vostrel::bench::machineName().c_str(),
                std::thread::hardware_concurrency());
    Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
    TSession::Default().AddAlias(QString(WorkingDBAlias), FFolder.path());
    ProgramSettings.WorkFolder = FFolder.path();
    const TDatabase db(FFolder.path());
    for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::ER, TNetworkTableKind::SR})
      db.CreateTable(WorkingTableName(kind, Network, 0), WorkingTableSchema(kind), true);
    const vostrel::bench::SolvedLoadFlow lf =
        vostrel::bench::solveLoadFlow(vostrel::bench::generatedNetwork(ABusbars), {});
    if (!lf.converged) {
      std::fprintf(stderr, "the generated network's load flow did not converge\n");
      return;
    }
    FContents = vostrel::readTdfBlock(lf.tdf.data(), lf.tdf.size());
    FRun.passBlock(lf.tdf.data(), lf.tdf.size());
    LoadDevices(FRun, FContents);
    SetProtectionEngineFactory(
        [this](TElementStudyContext &) { return std::make_unique<TCoreProtectionEngine>(FRun, EngineSeconds); });
    FTables = std::make_unique<TStudyTables>(Network, 0);
    FWriter = std::make_unique<TStudyResultWriter>(FMessages);
    FContext = std::make_unique<TElementStudyContext>(*FTables, FMessages, *FWriter);
    FEr = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, Network, 0));
    FEr->Open();
    FModule = std::make_unique<TProtectionModule>(*FContext, *FEr, *FWriter, &FLinks);
    SkipStabilityCheck() = true;
    FModule->CheckStability();
  }
  ~TCoreProtectionBench() {
    FModule.reset();
    SetProtectionEngineFactory({});
  }

  // False when the generated network's load flow did not converge.
  bool Ready() const { return bool(FModule); }
  const vostrel::TdfContents &Contents() const { return FContents; }
  galdric::ProtectionRun &Run() { return FRun; }
  TProtectionModule &Module() { return *FModule; }

  double EngineSeconds = 0;

private:
  QTemporaryDir FFolder;
  vostrel::TdfContents FContents;
  galdric::ProtectionRun FRun;
  TRecordedStudyMessages FMessages;
  std::unique_ptr<TStudyTables> FTables;
  std::unique_ptr<TStudyResultWriter> FWriter;
  std::unique_ptr<TElementStudyContext> FContext;
  std::unique_ptr<TTable> FEr;
  TProtLinkColl FLinks;
  std::unique_ptr<TProtectionModule> FModule;
};

// A whole-number option ("--name N") of a benchmark's command line, or the default.
inline int BenchOption(int argc, char **argv, const char *name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0)
      return std::atoi(argv[i + 1]);
  return fallback;
}
