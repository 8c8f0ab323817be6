// The protection fault survey's run on bench_vostrel's generated 1,000-busbar network (a relay on
// every branch, a fuse on every load, as bench_galdric loads them; every cable given a withstand
// characteristic), no display: all four fault types at every busbar (--busbars N takes N
// busbars spread over the network instead).
//   ours   the survey's run: each fault's set-up record made from the fault list, its stages run
//          through the protection module on the engine core and every device, stage and cable
//          result read and counted as the survey counts them; the engine's share timed inside
//          the calls it answers;
//   plain  the same set-up records driven through the engine core's own entries, stage after
//          stage: without reading a result, and reading every result record the survey reads.
// Then the listing of the survey's results is written, as its results window writes it.

#include "bench/protection/CoreProtectionEngine.h"
#include "foundation/KavroFolders.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResult.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/ProtFaultSurveyRun.h"

#include <QCoreApplication>

#include <cstdio>

using vostrel::bench::secondsOf;

namespace {

constexpr int BusbarCode = 1, CableCode = 3;

// The faults: each of the four types at each chosen busbar.
void AddFaults(TProtFaultColl &faults, const vostrel::TdfContents &contents, int busbars) {
  const int count = std::min<int>(busbars, int(contents.busbars.size()));
  for (int k = 0; k < count; ++k) {
    const vostrel::TdfBusbar &bb = contents.busbars[size_t(k) * contents.busbars.size() / size_t(count)];
    for (int type = 1; type <= 4; ++type)
      faults.AddFault(BusbarCode, bb.seqno, type, 1, 0, 0, 0, 0, 0, true, false);
  }
}

// A 240 mm² copper XLPE cable on every cable branch: 460 A, k = 143.
void SetCables(galdric::ProtectionRun &run, const vostrel::TdfContents &contents) {
  std::vector<galdric::CableWithstand> cables;
  for (const vostrel::TdfBranch &branch : contents.branches)
    if (branch.typeCode == CableCode)
      cables.push_back({branch.seqno, 460, (143.0 * 240) * (143.0 * 240)});
  run.setCables(std::move(cables));
}

// Every result record the survey reads of a stage, handed out by the core; their number.
size_t ReadStage(galdric::ProtectionRun &run) {
  size_t records = run.stageInformation() ? 1 : 0;
  for (galdric::DeviceKind kind : {galdric::DeviceKind::Relay, galdric::DeviceKind::TripUnit})
    while (run.nextDeviceResult(kind))
      ++records;
  for (galdric::DeviceKind kind : {galdric::DeviceKind::Fuse, galdric::DeviceKind::Mccb, galdric::DeviceKind::CbWithIntRelay,
                                   galdric::DeviceKind::CbWithDirectRelease, galdric::DeviceKind::Arc,
                                   galdric::DeviceKind::Mcb})
    while (run.nextNonIdmtResult(kind))
      ++records;
  return records;
}

// The plain way: the engine core's entries alone, stage after stage, the results read or not.
double Plain(galdric::ProtectionRun &run, const std::vector<galdric::TProtSetupRec> &setups, bool readResults,
             size_t &records) {
  return secondsOf([&] {
    for (const galdric::TProtSetupRec &setup : setups) {
      run.setup(setup);
      run.zoneSystem();
      for (bool another = true; another;) {
        run.performFaultCalculation();
        run.calculateOperatingTimes();
        if (readResults)
          records += ReadStage(run);
        run.calculateWithstand();
        another = run.operateDevicesAndCbs();
      }
      if (readResults)
        while (run.nextCableResult())
          ++records;
      run.closeFilesAndArrays();
      run.restoreConnectivity();
    }
  });
}

} // namespace

int main(int argc, char **argv) {
  Folders::SetNames(KavroFolderNames());
  QCoreApplication app(argc, argv);
  const int busbars = BenchOption(argc, argv, "--busbars", 1000);
  TCoreProtectionBench bench(1000);
  if (!bench.Ready())
    return 1;
  const vostrel::TdfContents &contents = bench.Contents();
  SetCables(bench.Run(), contents);
  TProtFaultColl faults(
      [](int typeCode, int seqNo) {
        return TFaultElementInfo{true, QStringLiteral("BB%1").arg(seqNo), typeCode == BusbarCode ? QStringLiteral("Busbars") : QString()};
      },
      nullptr);
  AddFaults(faults, contents, busbars);
  const double count = faults.Count();
  std::vector<galdric::TProtSetupRec> setups(size_t(faults.Count()));
  for (int i = 0; i < faults.Count(); ++i)
    PackSurveyFault(faults.GetItem(i), setups[size_t(i)]);

  TProtFaultSurveyRun survey(bench.Module(), faults, nullptr);
  const double ours = secondsOf([&] { survey.Run(); });
  const double engine = bench.EngineSeconds;
  size_t records = 0;
  const double plain = Plain(bench.Run(), setups, false, records);
  const double plainRead = Plain(bench.Run(), setups, true, records);
  int cleared = 0, stages = 0;
  for (int i = 0; i < faults.Count(); ++i) {
    cleared += faults.GetItem(i).Results.FaultCleared != 0 ? 1 : 0;
    stages += faults.GetItem(i).Results.NoOfStages;
  }
  size_t cables = 0, elements = contents.busbars.size() + contents.branches.size() + contents.loads.size() +
                              contents.sources.size() + bench.Run().devices().size();
  for (const vostrel::TdfBranch &branch : contents.branches)
    cables += branch.typeCode == CableCode ? 1 : 0;
  QStringList listing;
  const double listingSeconds = secondsOf([&] { listing = ProtSurveyListing(TProtSurveyHeader{}, faults); });

  std::printf("generated 1000: %zu elements (%zu busbars, %zu branches of which %zu cables, %zu devices); "
              "%.0f faults, %d cleared, %d stages\n",
              elements, contents.busbars.size(), contents.branches.size(), cables, bench.Run().devices().size(), count,
              cleared, stages);
  std::printf("  ours:  %.3f ms a fault, of which the engine %.3f ms and the survey's own %.4f ms (%.2f %% of the "
              "engine's)\n",
              1000 * ours / count, 1000 * engine / count, 1000 * (ours - engine) / count, 100 * (ours - engine) / engine);
  std::printf("  plain: %.3f ms a fault on the engine core's entries alone; %.3f ms reading the same results "
              "(%.0f records a fault)\n",
              1000 * plain / count, 1000 * plainRead / count, double(records) / count);
  std::printf("  listing: %lld lines in %.1f ms\n", static_cast<long long>(listing.size()), 1000 * listingSeconds);
  return 0;
}
