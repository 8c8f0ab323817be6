// Load-flow engine benchmark: solves the published MATPOWER cases and generated networks of
// 10,000 and 50,000 busbars, printing each stage's time apart.
//   bench_vostrel [--data DIR]                   every case in DIR (default: the shared data)
//   bench_vostrel --case FILE --solution OUT.csv solved voltages of one case, for comparison
//                                                with other solvers

#include "tests/support/SourcePaths.h"
#include "bench/vostrel/BenchMachine.h"
#include "bench/vostrel/CaseCommand.h"
#include "bench/vostrel/GeneratedNetwork.h"
#include "bench/vostrel/LeanNewton.h"
#include "bench/vostrel/LoadFlowRecords.h"
#include "bench/vostrel/MatpowerCase.h"
#include "engines/vostrel/FaultLevels.h"
#include "engines/vostrel/PowerFlow.h"
#include "engines/vostrel/RecordRun.h"
#include "platform/base/StartupPolicy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

using namespace vostrel;

namespace {

using bench::machineName;
using bench::secondsOf;

// The whole run as the program drives it: records passed, model built, solved, fault levels,
// result records, result block and files; the fastest of three runs. Its busbars' voltages
// are set beside the model's own solution (solved): the records must describe the same network.
void measureRun(const PowerModel &flat, const PowerModel &solved)
{
    const recordfixture::LoadFlowRecords records = recordfixture::modelRecords(flat);
    double bestTotal = 1e30, bestPassing = 0.0;
    RunTimings best;
    int32_t status = 0;
    double dv = 0.0, da = 0.0;
    for (int run = 0; run < 3; ++run) {
        LoadFlowRun engine;
        recordfixture::RunFeeder<LoadFlowRun> feeder{engine};
        const double passing = secondsOf([&] { recordfixture::visitRecords(records, feeder); });
        const double solving = secondsOf([&] { status = engine.solve(); });
        if (passing + solving < bestTotal) {
            bestTotal = passing + solving;
            bestPassing = passing;
            best = engine.timings();
        }
        // The busbars are the run's first nodes, in the records' order.
        for (size_t b = 0; b < solved.buses.size(); ++b) {
            dv = std::max(dv, std::abs(engine.model().buses[b].vm - solved.buses[b].vm));
            da = std::max(da, std::abs(engine.model().buses[b].va - solved.buses[b].va));
        }
    }
    std::printf("  through the records (status %d): %8.2f ms = records %.2f + model %.2f + matrix build %.2f"
                " + factorisations %.2f + rest of the iterations %.2f + fault levels %.2f + results %.2f"
                " + result block %.2f + files %.2f\n",
                status, bestTotal * 1e3, bestPassing * 1e3, best.model * 1e3, best.solver.assembly * 1e3,
                best.solver.factorisation * 1e3,
                (best.solve - best.solver.assembly - best.solver.factorisation) * 1e3, best.faults * 1e3,
                best.results * 1e3, best.tdf * 1e3, best.files * 1e3);
    std::printf("    busbar voltages agree with the Newton-Raphson above within %.1e pu, %.1e rad\n", dv, da);
}

// Solves a model, repeating the solve from a flat start to take the fastest, and prints the
// stages in milliseconds. With lean, each run also solves it the plain way, in turns with ours
// so that both meet the same load of the machine.
void measure(const std::string &name, const std::function<PowerModel()> &load, double published, bool lean)
{
    PowerModel model;
    const double loading = secondsOf([&] { model = load(); });
    const PowerModel flat = model;
    SolveOptions options;
    options.tolerance = 1e-8;
    SolveReport best;
    double solve = 1e30, plain = 1e30;
    bench::LeanSolution plainSolution;
    for (int run = 0; run < 5; ++run) {
        model = flat;
        SolveReport report;
        const double t = secondsOf([&] { report = solvePowerFlow(model, options); });
        if (t < solve) {
            solve = t;
            best = report;
        }
        if (lean)
            plain = std::min(plain, secondsOf([&] { plainSolution = bench::leanNewton(flat, options.tolerance, 20); }));
    }
    std::vector<BusFaultLevel> levels;
    const double faults = secondsOf([&] { levels = computeFaultLevels(model); });
    PowerModel fdModel = flat;
    SolveOptions fd = options;
    fd.method = SolveMethod::FastDecoupled;
    fd.iterationLimit = 100;
    SolveReport fdReport;
    const double fdSolve = secondsOf([&] { fdReport = solvePowerFlow(fdModel, fd); });
    std::printf("%-22s %7zu busbars %7zu branches  loading %8.2f ms\n", name.c_str(), model.buses.size(),
                model.branches.size(), loading * 1e3);
    std::printf("  Newton-Raphson: %s in %d iterations, mismatch %.1e pu\n",
                best.converged ? "converged" : "NOT converged", best.iterations, best.mismatch);
    std::printf("    solve %8.2f ms = matrix build %.2f ms + analysis and factorisations %.2f ms"
                " + mismatches, Jacobian values and solves %.2f ms\n",
                solve * 1e3, best.timings.assembly * 1e3, best.timings.factorisation * 1e3,
                (solve - best.timings.assembly - best.timings.factorisation) * 1e3);
    if (lean) {
        double dv = 0.0, da = 0.0;
        for (size_t b = 0; b < model.buses.size(); ++b) {
            dv = std::max(dv, std::abs(model.buses[b].vm - plainSolution.vm[b]));
            da = std::max(da, std::abs(model.buses[b].va - plainSolution.va[b]));
        }
        std::printf("    the plain way, same run: a lean KLU Newton-Raphson (analysed once, then refactorised)"
                    " %s in %d iterations, %8.2f ms; ours / plain %.2f; voltages agree within %.1e pu, %.1e rad\n",
                    plainSolution.converged ? "converged" : "NOT converged", plainSolution.iterations,
                    plain * 1e3, solve / plain, dv, da);
    }
    if (published > 0.0)
        std::printf("    published: about %.0f ms for the solve of a KLU Newton-Raphson on a desktop\n",
                    published);
    std::printf("  fast-decoupled: %s in %d iterations, %8.2f ms\n",
                fdReport.converged ? "converged" : "NOT converged", fdReport.iterations, fdSolve * 1e3);
    std::printf("  fault levels at every busbar (three sequence factorisations): %8.2f ms\n", faults * 1e3);
    measureRun(flat, model);
}

int writeSolution(const std::string &casePath, const std::string &outPath)
{
    const bench::CaseSolution solution = bench::solveMatpowerCase(bench::readMatpowerCase(casePath));
    std::ofstream out(outPath);
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", outPath.c_str());
        return 2;
    }
    bench::writeSolutionCsv(solution.buses, out);
    std::printf("%s: %s in %d iterations; %zu busbars written to %s\n", casePath.c_str(),
                solution.converged ? "converged" : "NOT converged", solution.iterations, solution.buses.size(),
                outPath.c_str());
    return solution.converged ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Measured as the program runs: the engine works inside it, on its memory policy.
    ApplyStartupPolicy();
    bench::CaseCommand command;
    command.data = sourcepaths::MatpowerData();
    if (!bench::readCaseCommand(argc, argv, "--solution", command))
        return 2;
    try {
        if (command.writesCase())
            return writeSolution(command.casePath, command.outPath);
        std::printf("%s, %u hardware threads; the engine runs on one\n", machineName().c_str(),
                    std::thread::hardware_concurrency());
        const struct {
            const char *file;
            double published;
        } cases[] = {{"case14.m", 0}, {"case30.m", 0}, {"case118.m", 0}, {"case9241pegase.m", 30}};
        for (const auto &c : cases) {
            const std::string path = command.caseIn(c.file);
            measure(c.file, [&path] { return bench::matpowerModel(bench::readMatpowerCase(path)); }, c.published,
                    true);
        }
        for (int size : {10000, 50000})
            measure("generated " + std::to_string(size), [size] { return bench::generatedNetwork(size); }, 0, false);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
