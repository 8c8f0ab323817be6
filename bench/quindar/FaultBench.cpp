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

namespace {

// Every generator's subtransient reactance on its own base: a MATPOWER case has no machine data.
constexpr double kMachineReactance = 0.2;

struct SolvedLoadFlow {
    bool converged = false;
    int iterations = 0;
    double solve = 0.0;  // the load flow's solve (Newton-Raphson from a flat start)
    double block = 0.0;  // writing the solved state as the load-flow block
    std::vector<uint8_t> tdf;
};

// The solved model as the load-flow block the fault engine receives: each busbar its own node,
// lines and transformers as single branches (ratio and phase shift on the from side), the
// machines of a busbar one source behind its subtransient reactance, and every load and
// shunt one admittance drawing its solved power at its solved voltage.
std::vector<uint8_t> solvedBlock(const PowerModel &model, const std::vector<int> &numbers)
{
    TdfContents c;
    c.baseMva = model.baseMva;
    const double base = model.baseMva;
    for (size_t i = 0; i < model.buses.size(); ++i) {
        const ModelBus &bus = model.buses[i];
        const int32_t number = numbers.empty() ? static_cast<int32_t>(i) + 1 : numbers[i];
        const int32_t node = static_cast<int32_t>(i);
        c.nodes.push_back({number, bus.baseKv, bus.energised ? 1 : 0, bus.island, bus.vm, bus.va});
        c.busbars.push_back({number, node, {}});
        if (bus.source1 != Complex{} || bus.generationSolved != Complex{}) {
            TdfSource s;
            s.typeCode = 8;
            s.seqno = number;
            s.node = node;
            s.inService = 1;
            const Complex z1 = bus.source1 != Complex{} ? 1.0 / bus.source1 : Complex{};
            const Complex z2 = bus.source2 != Complex{} ? 1.0 / bus.source2 : z1;
            s.r1 = z1.real(), s.x1 = z1.imag(), s.r2 = z2.real(), s.x2 = z2.imag();
            s.p = bus.generationSolved.real() * base;
            s.q = bus.generationSolved.imag() * base;
            c.sources.push_back(s);
        }
        const double v2 = bus.vm * bus.vm;
        const Complex drawn = bus.loadPower + bus.loadCurrent * bus.vm + bus.loadImpedance * v2;
        const Complex y = (v2 > 0.0 ? std::conj(drawn) / v2 : Complex{}) + bus.shunt;
        if (y != Complex{}) {
            TdfLoad l;
            l.typeCode = 9;
            l.seqno = number;
            l.node = node;
            l.inService = 1;
            l.g = y.real();
            l.b = y.imag();
            l.p = (std::conj(y) * v2).real() * base;
            l.q = (std::conj(y) * v2).imag() * base;
            c.loads.push_back(l);
        }
    }
    for (size_t i = 0; i < model.branches.size(); ++i) {
        const ModelBranch &br = model.branches[i];
        TdfBranch b;
        b.typeCode = br.transformer ? 41 : 2;
        b.seqno = static_cast<int32_t>(i) + 1;
        b.fromNode = br.from;
        b.toNode = br.to;
        b.inService = br.inService ? 1 : 0;
        b.r1 = br.z.real(), b.x1 = br.z.imag(), b.b1 = br.charging;
        b.r0 = br.z0.real(), b.x0 = br.z0.imag(), b.b0 = br.charging0;
        b.ratio = br.ratio;
        b.shift = br.shift;
        b.earthFrom = b.earthTo = 2;
        c.branches.push_back(b);
    }
    return writeTdfBlock(c);
}

// The load flow by the load-flow engine's solver, converged to 1e-9 pu for the fault study.
SolvedLoadFlow solveLoadFlow(PowerModel model, const std::vector<int> &numbers)
{
    SolveOptions options;
    options.tolerance = 1e-9;
    options.iterationLimit = 50;
    SolvedLoadFlow solved;
    SolveReport report;
    solved.solve = secondsOf([&] { report = solvePowerFlow(model, options); });
    solved.converged = report.converged;
    solved.iterations = report.iterations;
    solved.block = secondsOf([&] { solved.tdf = solvedBlock(model, numbers); });
    return solved;
}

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
    // A work folder of the benchmark's own for the engine's listing and CSV.
    char work[] = "/tmp/kavro-bench-quindar-XXXXXX";
    if (!mkdtemp(work)) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }
    setenv("KAVRO_WORK_DIR", work, 1);
    int result = 0;
    try {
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
    rmdir(work);
    return result;
}
