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
#include "bench/protection/CoreProtectionEngine.h"
#include "engines/galdric/ProtectionRun.h"
#include "engines/numerics/TdfBlock.h"
#include "foundation/KavroFolders.h"
#include "protection/studies/coordination/ProtectionModule.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

using galdric::ProtectionRun;
using vostrel::bench::secondsOf;

namespace {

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
  const int faults = BenchOption(argc, argv, "--faults", 200);
  TCoreProtectionBench bench(1000);
  if (!bench.Ready())
    return 1;
  const vostrel::TdfContents &contents = bench.Contents();
  ProtectionRun &run = bench.Run();
  TProtectionModule &module = bench.Module();
  const std::vector<TArcFlashCaseLocation> locations = Locations(contents, faults);
  const double cases = 3.0 * double(locations.size());
  const double &engine = bench.EngineSeconds;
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
  return 0;
}
