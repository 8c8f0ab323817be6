// Fault engine benchmark: the load flow solved by the load-flow engine, its block handed to
// the fault engine, and a bolted three-phase fault at every busbar, each stage timed apart.
//   bench_quindar [--data DIR]               case9241pegase and generated networks of 10,000
//                                            and 50,000 busbars (default: the shared data)
//   bench_quindar --case FILE.m --out OUT.csv  bus,vpre_pu,ikss_pu,ikss_ka of every busbar

#include "tests/support/SourcePaths.h"
#include "bench/vostrel/BenchMachine.h"
#include "bench/vostrel/CaseCommand.h"
#include "bench/vostrel/GeneratedNetwork.h"
#include "bench/vostrel/MatpowerCase.h"
#include "bench/vostrel/SolvedBlock.h"
#include "engines/numerics/FaultNetwork.h"
#include "engines/quindar/FaultRun.h"
#include "engines/vostrel/PowerFlow.h"
#include "engines/numerics/TdfBlock.h"
#include "platform/base/StartupPolicy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace vostrel;
using vostrel::bench::machineName;
using vostrel::bench::secondsOf;
using vostrel::bench::SolvedLoadFlow;
using vostrel::bench::solveLoadFlow;

namespace {

// Every generator's subtransient reactance on its own base: a MATPOWER case has no machine data.
constexpr double kMachineReactance = 0.2;

TQfSetupData surveySetup()
{
    TQfSetupData s;
    std::memset(&s, ' ', sizeof s);
    s.LocationOption = QfEveryBusbar;
    s.FaultType = QfThreePhase;
    s.ElementTypeCode = 0;
    s.ElementSeqno = 0;
    s.Position = 0.0f;
    s.FaultResistance = s.FaultReactance = s.EarthResistance = s.EarthReactance = 0.0f;
    s.ReactanceOption = 1;
    s.OutputOption = 2;
    s.RealVal6 = 1.0f;
    s.CalculationMode = 0;
    s.MotorContribution = 1;
    return s;
}

// The survey of every busbar, the fastest of three runs, beside the plain way: a full solve
// per faulted busbar on the same factor (sampled, scaled to every busbar).
void measure(const std::string &name, const PowerModel &model, const std::vector<int> &numbers)
{
    const SolvedLoadFlow lf = solveLoadFlow(model, numbers);
    std::printf("%-22s %7zu busbars %7zu branches\n", name.c_str(), model.buses.size(), model.branches.size());
    std::printf("  load flow: %s in %d iterations, solve %8.2f ms; block written in %.2f ms\n",
                lf.converged ? "converged" : "NOT converged", lf.iterations, lf.solve * 1e3, lf.block * 1e3);
    double bestPass = 1e30, bestTotal = 1e30;
    quindar::FaultTimings best;
    for (int run = 0; run < 3; ++run) {
        quindar::FaultRun fault;
        const double pass = secondsOf([&] { fault.passBlock(lf.tdf.data(), lf.tdf.size()); });
        fault.setup(surveySetup());
        const double solve = secondsOf([&] { fault.solve(); });
        bestPass = std::min(bestPass, pass);
        if (solve < bestTotal) {
            bestTotal = solve;
            best = fault.timings();
        }
    }
    std::printf("  fault engine: block hand-over %.2f ms; sequence networks %.2f ms; factorisation %.2f ms"
                " (the positive sequence: a three-phase fault needs no other);"
                " all-busbar survey %.2f ms; results %.2f ms; files %.2f ms\n",
                bestPass * 1e3, best.network * 1e3, best.factorisation * 1e3, best.faults * 1e3,
                best.results * 1e3, best.files * 1e3);
    std::printf("  survey (factorisations + faults) %.2f ms against the load flow's solve %.2f ms: %s\n",
                (best.factorisation + best.faults) * 1e3, lf.solve * 1e3,
                best.factorisation + best.faults < lf.solve ? "faster" : "NOT faster");

    // The plain way: one fault at a time, each a full solve of the positive-sequence matrix.
    const vostrel::TdfContents contents = vostrel::readTdfBlock(lf.tdf.data(), lf.tdf.size());
    quindar::FaultNetwork net(contents, {});
    net.factorise(quindar::FaultNetwork::sequencesOf(4));
    const size_t sample = std::min<size_t>(contents.busbars.size(), 300);
    const double plain = secondsOf([&] {
        for (size_t i = 0; i < sample; ++i) {
            quindar::FaultSpec spec;
            spec.type = 4;
            spec.node = contents.busbars[i * contents.busbars.size() / sample].node;
            net.solve(spec);
        }
    });
    std::printf("  plain way, a solve per fault: %.3f ms a busbar (%zu sampled), %.2f ms for all %zu\n",
                plain / sample * 1e3, sample, plain / sample * contents.busbars.size() * 1e3,
                contents.busbars.size());
}

// Writes the bolted three-phase fault at every busbar of a case; isolated busbars (type 4)
// get no row, ikss_ka is empty where BASE_KV is 0.
int writeSurvey(const std::string &casePath, const std::string &outPath)
{
    const bench::MatpowerCase mpc = bench::readMatpowerCase(casePath);
    std::vector<int> numbers;
    const PowerModel model = bench::matpowerModel(mpc, &numbers, false, kMachineReactance);
    const SolvedLoadFlow lf = solveLoadFlow(model, numbers);
    if (!lf.converged) {
        std::fprintf(stderr, "%s: the load flow did not converge\n", casePath.c_str());
        return 1;
    }
    quindar::FaultRun fault;
    fault.passBlock(lf.tdf.data(), lf.tdf.size());
    fault.setup(surveySetup());
    fault.solve();
    std::ofstream out(outPath);
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", outPath.c_str());
        return 2;
    }
    out << "bus,vpre_pu,ikss_pu,ikss_ka\n";
    size_t rows = 0;
    for (size_t i = 0; i < mpc.bus.size(); ++i) {
        const TQfBusbarResult *r = fault.nextBusbarResult();
        if (!r)
            break;
        if (static_cast<int>(mpc.bus[i][1]) == 4)
            continue;
        const double ikss = r->RealVal15 > 0.0f ? r->RealVal10 / r->RealVal15 : 0.0;
        char line[128];
        if (mpc.bus[i][9] > 0.0)
            std::snprintf(line, sizeof line, "%d,%.6f,%.6f,%.6f\n", r->Seqno, r->RealVal10, ikss, r->RealVal11);
        else
            std::snprintf(line, sizeof line, "%d,%.6f,%.6f,\n", r->Seqno, r->RealVal10, ikss);
        out << line;
        ++rows;
    }
    std::printf("%s: load flow converged in %d iterations; %zu busbars written to %s\n", casePath.c_str(), lf.iterations, rows, outPath.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Measured as the program runs: the engine works inside it, on its memory policy.
    ApplyStartupPolicy();
    bench::CaseCommand command;
    command.data = sourcepaths::MatpowerData();
    if (!bench::readCaseCommand(argc, argv, "--out", command))
        return 2;
    int result = 0;
    try {
        const vostrel::bench::BenchWorkFolder work("quindar");
        if (command.writesCase()) {
            result = writeSurvey(command.casePath, command.outPath);
        } else {
            std::printf("%s, %u hardware threads; the engines run on one\n", machineName().c_str(),
                        std::thread::hardware_concurrency());
            std::vector<int> numbers;
            const PowerModel pegase = bench::matpowerModel(bench::readMatpowerCase(command.caseIn("case9241pegase.m")),
                                                           &numbers, false, kMachineReactance);
            measure("case9241pegase.m", pegase, numbers);
            for (int size : {10000, 50000})
                measure("generated " + std::to_string(size), bench::generatedNetwork(size), {});
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    }
    return result;
}
