// The protection engine's benchmark and case reader.
//   bench_galdric [--size 1000|10000] [--faults N] [--only ours|plain|arcflash]
//                                               generated networks of 1,000 and 10,000 busbars
//                                               (bench_vostrel's), a relay on every branch, a
//                                               fuse on every load, faults at N busbars spread
//                                               over the network (400); --only runs one way
//                                               (for profiling one)
//   bench_galdric --case FILE.json --out OUT.csv  the rows of a grading case (README.md)
//   bench_galdric --arcflash FILE.json --out OUT.csv
//                                               the rows of an arc-flash case (README.md)

#include "arcflash/common/ArcFlashCommonMessages.h"
#include "bench/galdric/ArcFlashCase.h"
#include "bench/galdric/GaldricCase.h"
#include "bench/galdric/GeneratedDevices.h"
#include "bench/vostrel/BenchMachine.h"
#include "bench/vostrel/GeneratedNetwork.h"
#include "bench/vostrel/SolvedBlock.h"
#include "engines/galdric/DeviceRecords.h"
#include "engines/galdric/ProtectionRun.h"
#include "engines/numerics/TdfBlock.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "office/foundation/qvRegistry.h"
#include "platform/base/Folders.h"
#include "tests/support/SourcePaths.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace galdric;
using vostrel::bench::secondsOf;

namespace {

struct Figures {
  int count = 0, stages = 0, uncleared = 0;
  double setup = 0, fault = 0, times = 0, withstand = 0, operate = 0, longest = 0;
  double total() const { return setup + fault + times + withstand + operate; }
};

// Faults at busbars spread evenly over the network, every stage of each. With arcFlash each
// busbar runs the arc-flash study's three cases in its order (bolted, arcing, reduced arcing;
// the last two without the shunts), each a run of its own.
Figures RunFaults(ProtectionRun &run, const vostrel::TdfContents &contents, int faults, bool arcFlash = false) {
  Figures f;
  const int busbars = std::min<int>(faults, int(contents.busbars.size()));
  const int cases = arcFlash ? 3 : 1;
  f.count = busbars * cases;
  for (int k = 0; k < f.count; ++k) {
    const vostrel::TdfBusbar &bb = contents.busbars[size_t(k / cases) * contents.busbars.size() / size_t(busbars)];
    TProtSetupRec s{};
    s.FaultType = 4;
    s.FaultedTypeCode = 1;
    s.FaultedSeqno = bb.seqno;
    s.ReactanceOption = 1;
    s.MotorContribution = 1;
    const int32_t arcCase = k % cases;
    const auto start = std::chrono::steady_clock::now();
    f.setup += secondsOf([&] {
      run.setup(s);
      if (arcFlash)
        run.loadArcFlash({-0.097f, float(contents.nodes[size_t(bb.node)].kv), 32.0f, arcCase, arcCase > 0 ? 1 : 0});
      run.zoneSystem();
    });
    bool another = true;
    while (another) {
      f.fault += secondsOf([&] { run.performFaultCalculation(); });
      f.times += secondsOf([&] { run.calculateOperatingTimes(); });
      // The device results, as the fault survey fetches them each stage.
      f.times += secondsOf([&] {
        for (DeviceKind kind : {DeviceKind::Relay, DeviceKind::Fuse})
          while (kind == DeviceKind::Relay ? static_cast<void *>(run.nextDeviceResult(kind))
                                           : static_cast<void *>(run.nextNonIdmtResult(kind))) {
          }
      });
      f.withstand += secondsOf([&] { run.calculateWithstand(); });
      if (run.stageInformation()->NotCleared && run.stageInformation()->Duration == 0)
        ++f.uncleared;
      f.operate += secondsOf([&] { another = run.operateDevicesAndCbs(); });
      ++f.stages;
    }
    run.closeFilesAndArrays();
    run.restoreConnectivity();
    f.longest = std::max(f.longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return f;
}

void Print(const char *way, const Figures &f) {
  std::printf("  %s: %d runs, %.1f runs/s, %.2f stages a run, %.2f ms a run (longest %.2f ms), %d never "
              "cleared\n",
              way, f.count, f.count / f.total(), double(f.stages) / f.count, 1000 * f.total() / f.count,
              1000 * f.longest, f.uncleared);
  std::printf("    per stage: fault calculation %.3f ms, operating times and device results %.3f ms, withstand %.3f ms, "
              "operating %.3f ms; set-up %.3f ms a run\n",
              1000 * f.fault / f.stages, 1000 * f.times / f.stages, 1000 * f.withstand / f.stages,
              1000 * f.operate / f.stages, 1000 * f.setup / f.count);
}

void Measure(int size, int faults, const std::string &only) {
  const vostrel::bench::SolvedLoadFlow lf = vostrel::bench::solveLoadFlow(vostrel::bench::generatedNetwork(size), {});
  if (!lf.converged)
    throw std::runtime_error("the generated network's load flow did not converge");
  const vostrel::TdfContents contents = vostrel::readTdfBlock(lf.tdf.data(), lf.tdf.size());
  ProtectionRun run;
  const double load = secondsOf([&] {
    run.passBlock(lf.tdf.data(), lf.tdf.size());
    LoadDevices(run, contents);
  });
  int32_t unstable = 0;
  const double stability = secondsOf([&] { unstable = run.stabilityCheck(); });
  std::printf("generated %d: %zu busbars, %zu branches, %zu devices; load flow %.3f s; devices loaded %.3f s; "
              "stability check %.4f s (%d pick up at load)\n",
              size, contents.busbars.size(), contents.branches.size(), run.devices().size(), lf.solve, load,
              stability, unstable);
  if (only != "plain" && only != "arcflash")
    Print("ours (a stage updates the kept factors)", RunFaults(run, contents, faults));
  if (only == "arcflash" || only.empty())
    Print("arc-flash runs, three a busbar (ours)", RunFaults(run, contents, faults, true));
  run.setKeepFactors(false);
  if (only != "ours" && only != "arcflash")
    Print("plain (each stage factorised anew)", RunFaults(run, contents, faults));
  if (only == "arcflash" || only.empty())
    Print("arc-flash runs, three a busbar (plain)", RunFaults(run, contents, faults, true));
}

// The rows into the file and onto the output.
int WriteRows(const std::string &csv, const std::string &outPath) {
  std::ofstream out(outPath);
  out << csv;
  if (!out)
    throw std::runtime_error(outPath + ": cannot be written");
  std::fputs(csv.c_str(), stdout);
  return 0;
}

int RunCase(const std::string &casePath, const std::string &outPath) {
  return WriteRows(bench::GradingCsv(bench::RunGradingFile(casePath)), outPath);
}

// The arc-flash model names its equipment, categories and boundaries from the installation's
// message tables: the shipped ones, written into folders of this run's own.
int RunArcFlash(int argc, char **argv, const std::string &casePath, const std::string &outPath) {
  QTemporaryDir folders;
  if (!folders.isValid())
    throw std::runtime_error("cannot make the run's folders");
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (folders.path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (folders.path() + "/config").toLocal8Bit());
  Folders::SetNames(names);
  QCoreApplication application(argc, argv);
  EnsureFolderExists(GetConfigurationFolder());
  {
    TqvRegistry machine(pkLocalMachine, raAll);
    machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
    machine.WriteString("Configuration Directory", GetConfigurationFolder());
  }
  WriteArcFlashCommonMessages(sourcepaths::ArcFlashMessagesTxt(), GetConfigurationFolder() + ArcFlashCommonMessagesTableName);
  WriteMessageCatalogue(sourcepaths::MessagesTxt(), GetConfigurationFolder() + MessagesTableName);
  return WriteRows(bench::ArcFlashCsv(bench::RunArcFlashFile(casePath)), outPath);
}

} // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string casePath, outPath, only, arcPath;
  int faults = 400, size = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--case") == 0)
      casePath = argv[i + 1];
    else if (std::strcmp(argv[i], "--out") == 0)
      outPath = argv[i + 1];
    else if (std::strcmp(argv[i], "--faults") == 0)
      faults = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--arcflash") == 0)
      arcPath = argv[i + 1];
    else if (std::strcmp(argv[i], "--only") == 0)
      only = argv[i + 1];
    else if (std::strcmp(argv[i], "--size") == 0)
      size = std::max(10, std::atoi(argv[i + 1]));
  }
  try {
    if (!arcPath.empty()) {
      if (outPath.empty()) {
        std::fprintf(stderr, "usage: bench_galdric --arcflash FILE.json --out OUT.csv\n");
        return 2;
      }
      return RunArcFlash(argc, argv, arcPath, outPath);
    }
    if (!casePath.empty() || !outPath.empty()) {
      if (casePath.empty() || outPath.empty()) {
        std::fprintf(stderr, "usage: bench_galdric --case FILE.json --out OUT.csv\n");
        return 2;
      }
      return RunCase(casePath, outPath);
    }
    const vostrel::bench::BenchWorkFolder work("galdric");
    std::printf("%s, %u hardware threads; the engine runs on one\n", vostrel::bench::machineName().c_str(),
                std::thread::hardware_concurrency());
    for (int busbars : {1000, 10000})
      if (size == 0 || size == busbars)
        Measure(busbars, faults, only);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_galdric: %s\n", e.what());
    return 1;
  }
  return 0;
}
