// The arc-flash study's run on bench_vostrel's generated 1,000-busbar network (a relay on every
// branch, a fuse on every load, as bench_galdric loads them), no display: three cases at each of
// N busbars spread over the network (--faults N, 200), bolted first.
//   ours   the study's cases (records built, the protection module's calls, the stages read and
//          the device marks fetched) through the module on the engine core, the engine's share
//          timed inside the calls it answers;
//   plain  the same cases driven on the engine core directly, as bench_galdric's arc-flash runs.
// The figure the study answers for is its own time per case (ours less the engine's share)
// beside the engine's time per case.

#include "arcflash/study/ArcFlashStudyRun.h"
#include "bench/galdric/GeneratedDevices.h"
#include "bench/vostrel/BenchMachine.h"
#include "bench/vostrel/GeneratedNetwork.h"
#include "bench/vostrel/SolvedBlock.h"
#include "engines/common/EngineError.h"
#include "engines/galdric/ProtectionRun.h"
#include "engines/numerics/TdfBlock.h"
#include "foundation/KavroFolders.h"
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

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using galdric::ProtectionRun;
using vostrel::bench::secondsOf;

namespace {

constexpr int BenchNet = 7;

// The engine core behind the module's entries the arc-flash study calls; the time spent in
// them is the engine's.
class TCoreEngine : public TProtectionEngine {
public:
  explicit TCoreEngine(ProtectionRun &run, double &engineSeconds) : FRun(run), FSeconds(engineSeconds) {}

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
  int32_t CalculateWithstand() override { return 0; }
  int32_t GetSummaryResults(galdric::TSummaryResultRec *&r) override {
    return Timed([&] { r = const_cast<galdric::TSummaryResultRec *>(FRun.summary()); });
  }
  int32_t GetStageInformation(galdric::TStageInfoRec *&r) override {
    return Timed([&] { r = const_cast<galdric::TStageInfoRec *>(FRun.stageInformation()); });
  }
  int32_t GetDeviceResult(int, galdric::TDeviceResultRec *&r) override { return r = nullptr, 0; }
  int32_t GetNonIdmtResult(int, galdric::TNonIdmtResultRec *&r) override {
    return Timed([&] { r = FRun.nextNonIdmtResult(galdric::DeviceKind::Fuse); });
  }
  int32_t GetOperatedCb(galdric::TOperatedCbRec *&r) override { return r = nullptr, 0; }
  int32_t GetBusbarResult(galdric::TBusbarResultRec *&r) override { return r = nullptr, 0; }
  int32_t GetBranchResult(int, galdric::TBranchResultRec *&r) override { return r = nullptr, 0; }
  int32_t GetCableResult(galdric::TCableResultRec *&r) override { return r = nullptr, 0; }
  int32_t GetTxResult(galdric::TTxResultRec *&r) override { return r = nullptr, 0; }
  int32_t GetOnePortResult(int, galdric::TOnePortResultRec *&r) override { return r = nullptr, 0; }
  int32_t GetNeutralEarthResult(galdric::TNeutralEarthResultRec *&r) override { return r = nullptr, 0; }
  int32_t OperateDevicesAndCbs(int32_t &another) override {
    return Timed([&] { another = FRun.operateDevicesAndCbs() ? 1 : 0; });
  }
  int32_t GetFileNames(std::array<QString, 4> &) override { return 0; }
  void CloseFilesAndArrays() override { Timed([&] { FRun.closeFilesAndArrays(); }); }
  void RestoreConnectivity() override { Timed([&] { FRun.restoreConnectivity(); }); }
  bool GetElementIsolated(int32_t, int32_t) override { return false; }
  void CleanUp() override {}

private:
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
  ProtectionRun &FRun;
  double &FSeconds;
};

// The tables the module is made over: empty, in a private folder.
void WriteTables(const QString &folder) {
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  TSession::Default().AddAlias(QString(WorkingDBAlias), folder);
  ProgramSettings.WorkFolder = folder;
  const TDatabase db(folder);
  for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::ER, TNetworkTableKind::SR})
    db.CreateTable(WorkingTableName(kind, BenchNet, 0), WorkingTableSchema(kind), true);
}

// The busbars the cases are run at, spread evenly over the network; 0.4 kV switchgear with a
// 32 mm gap, so every case has its arcing currents.
std::vector<TArcFlashCaseLocation> Locations(const vostrel::TdfContents &contents, int faults) {
  std::vector<TArcFlashCaseLocation> locations;
  const int busbars = std::min<int>(faults, int(contents.busbars.size()));
  for (int k = 0; k < busbars; ++k) {
    const vostrel::TdfBusbar &bb = contents.busbars[size_t(k) * contents.busbars.size() / size_t(busbars)];
    locations.push_back({bb.seqno, QStringLiteral("BB%1").arg(bb.seqno), 2,
                         contents.nodes[size_t(bb.node)].kv, 32});
  }
  return locations;
}

TArcFlashRunSettings Settings() {
  TArcFlashRunSettings settings;
  settings.Base.ReactanceOption = 1;
  settings.Base.MotorContribution = 1;
  settings.DisconnectShunts = true;
  return settings;
}

// The plain way: the same records straight to the engine core.
double Plain(ProtectionRun &run, const std::vector<TArcFlashCaseLocation> &locations) {
  const TArcFlashRunSettings settings = Settings();
  return secondsOf([&] {
    for (const TArcFlashCaseLocation &location : locations)
      for (TArcFlashCase arcCase : {afcBolted, afcArcing, afcReducedArcing}) {
        run.setup(ArcFlashSetupRecord(settings, location));
        run.loadArcFlash(ArcFlashDataRecord(location, arcCase, settings.DisconnectShunts));
        run.zoneSystem();
        for (bool another = true; another;) {
          run.performFaultCalculation();
          run.calculateOperatingTimes();
          another = run.operateDevicesAndCbs();
        }
        run.closeFilesAndArrays();
        run.restoreConnectivity();
      }
  });
}

} // namespace

int main(int argc, char **argv) {
  Folders::SetNames(KavroFolderNames());
  QCoreApplication app(argc, argv);
  int faults = 200;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--faults") == 0)
      faults = std::atoi(argv[i + 1]);
  std::printf("%s, %u hardware threads; the engine runs on one\n", vostrel::bench::machineName().c_str(),
              std::thread::hardware_concurrency());
  QTemporaryDir folder;
  WriteTables(folder.path());
  const vostrel::bench::SolvedLoadFlow lf = vostrel::bench::solveLoadFlow(vostrel::bench::generatedNetwork(1000), {});
  if (!lf.converged) {
    std::fprintf(stderr, "the generated network's load flow did not converge\n");
    return 1;
  }
  const vostrel::TdfContents contents = vostrel::readTdfBlock(lf.tdf.data(), lf.tdf.size());
  ProtectionRun run;
  run.passBlock(lf.tdf.data(), lf.tdf.size());
  LoadDevices(run, contents);
  const std::vector<TArcFlashCaseLocation> locations = Locations(contents, faults);
  const double cases = 3.0 * double(locations.size());

  double engine = 0;
  SetProtectionEngineFactory(
      [&](TElementStudyContext &) { return std::make_unique<TCoreEngine>(run, engine); });
  TRecordedStudyMessages messages;
  TStudyTables tables(BenchNet, 0);
  TStudyResultWriter writer(messages);
  TElementStudyContext context(tables, messages, writer);
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, BenchNet, 0));
  er.Open();
  TProtLinkColl links;
  TProtectionModule module(context, er, writer, &links);
  SkipStabilityCheck() = true;
  module.CheckStability();
  int cleared = 0;
  const double ours = secondsOf([&] {
    RunArcFlashCases(module, Settings(), locations,
                     [&](size_t, TArcFlashCase, const TArcFlashCaseResult &r) { cleared += r.Cleared ? 1 : 0; });
  });
  const double plain = Plain(run, locations);
  std::printf("generated 1000: %zu busbars, %zu devices; %zu locations, %.0f cases (%d cleared)\n",
              contents.busbars.size(), run.devices().size(), locations.size(), cases, cleared);
  std::printf("  ours:  %.3f ms a case, of which the engine %.3f ms and the study's own %.4f ms (%.2f %% of the engine's)\n",
              1000 * ours / cases, 1000 * engine / cases, 1000 * (ours - engine) / cases, 100 * (ours - engine) / engine);
  std::printf("  plain: %.3f ms a case on the engine core directly\n", 1000 * plain / cases);
  SetProtectionEngineFactory({});
  return 0;
}
