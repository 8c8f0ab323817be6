// Harmonic impedance engine benchmark and case reader.
//   bench_cassomer                         generated networks of 1,000 and 10,000 busbars, a
//                                          capacitor at every tenth, a 491-point survey; each
//                                          stage timed beside the plain way
//   bench_cassomer --case FILE.m [--harm FILE.json] --out OUT.csv
//                                          kind,from_bus,to_bus,h,z_pu,z_ohm,angle_deg
// bench/cassomer/README.md says what the rows and the harmonic data hold.

#include "bench/cassomer/HarmonicCase.h"
#include "bench/vostrel/BenchMachine.h"
#include "bench/vostrel/GeneratedNetwork.h"
#include "bench/vostrel/SolvedBlock.h"
#include "engines/cassomer/ImpedanceRun.h"
#include "engines/harmonic/HarmonicNetwork.h"
#include "engines/numerics/TdfBlock.h"
#include "platform/base/StartupPolicy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

using vostrel::bench::machineName;
using vostrel::bench::secondsOf;

namespace {

constexpr int kEveryTenth = 10;
constexpr double kCapacitorPu = 0.05; // 5 MVAr at 1 pu on a base of 100 MVA

TImpedanceSetupRec surveySetup()
{
    TImpedanceSetupRec s;
    std::memset(&s, ' ', sizeof s);
    s.StudyKind = ImpedanceSurvey;
    s.InjectionBusbar = 0;
    s.TransferCount = 0;
    for (int t = 0; t < ImpedanceMaxTransfers; ++t)
        s.TransferBusbars[t] = 0;
    s.Offset = 0.0f;
    s.HarmonicMin = 1.0f;
    s.HarmonicMax = 50.0f;
    s.HarmonicInterval = 0.1f;
    s.OutputUnits = ImpedancePerUnit;
    s.OutputOption = ImpedanceDrivingPoints;
    s.CalculationMode = 0;
    return s;
}

// The survey, the fastest of three runs, beside the plain way: a full solve per busbar at every
// point on the same factor (sampled busbars at sampled points, scaled to all of them).
void measure(int size)
{
    vostrel::PowerModel model = vostrel::bench::generatedNetwork(size);
    for (size_t b = 0; b < model.buses.size(); b += kEveryTenth)
        model.buses[b].shunt += vostrel::Complex(0.0, kCapacitorPu);
    const vostrel::bench::SolvedLoadFlow lf = vostrel::bench::solveLoadFlow(model, {});
    std::printf("generated %-6d %7zu busbars %7zu branches, a capacitor at every %dth busbar\n", size,
                model.buses.size(), model.branches.size(), kEveryTenth);
    std::printf("  load flow: %s in %d iterations, solve %.2f ms; block written in %.2f ms\n",
                lf.converged ? "converged" : "NOT converged", lf.iterations, lf.solve * 1e3, lf.block * 1e3);
    double bestPass = 1e30, bestSolve = 1e30;
    cassomer::ScanTimings best;
    int points = 0;
    size_t records = 0;
    for (int run = 0; run < 3; ++run) {
        cassomer::ImpedanceRun engine;
        const double pass = secondsOf([&] { engine.passBlock(lf.tdf.data(), lf.tdf.size()); });
        engine.setup(surveySetup());
        const double solve = secondsOf([&] { engine.solve(); });
        bestPass = std::min(bestPass, pass);
        if (solve < bestSolve) {
            bestSolve = solve;
            best = engine.timings();
            points = engine.summary()->PointCount;
            records = static_cast<size_t>(engine.summary()->SummaryValue);
        }
    }
    std::printf("  engine: block hand-over %.2f ms; network and its order %.2f ms; %d factorisations %.2f ms;"
                " driving points %.2f ms; curves and summary %.2f ms; listing and CSV %.2f ms\n",
                bestPass * 1e3, best.network * 1e3, points, best.factorisation * 1e3, best.impedances * 1e3,
                best.results * 1e3, best.files * 1e3);
    const double goal = size <= 1000 ? 1.0 : 10.0;
    std::printf("  survey %.3f s against a goal of %.0f s: %s; busbar curves %.1f MB (%zu busbars x %d points"
                " x 8 bytes)\n",
                bestSolve, goal, bestSolve < goal ? "met" : "NOT met", records * points * 8.0 / 1e6, records, points);

    // The plain way: at each point the same factor, then one solve per busbar for its own
    // driving point.
    const vostrel::TdfContents contents = vostrel::readTdfBlock(lf.tdf.data(), lf.tdf.size());
    harmonic::HarmonicNetwork net(contents);
    const size_t sample = std::min<size_t>(contents.busbars.size(), 200);
    const int samplePoints = 3;
    double plain = 0.0;
    for (int p = 0; p < samplePoints; ++p) {
        net.factorise(1.0 + p * 20.0);
        plain += secondsOf([&] {
            for (size_t i = 0; i < sample; ++i) {
                const int node = contents.busbars[i * contents.busbars.size() / sample].node;
                const harmonic::Complex z = net.transferFrom(node)[node];
                (void)z;
            }
        });
    }
    const double perSolve = plain / (sample * samplePoints);
    std::printf("  plain way, a solve per busbar and point: %.3f ms a solve (%zu busbars at %d points sampled),"
                " %.2f s for all %zu busbars at %d points, beside the survey's driving points %.2f s\n",
                perSolve * 1e3, sample, samplePoints, perSolve * contents.busbars.size() * points,
                contents.busbars.size(), points, best.impedances);
}

int writeCase(const std::string &casePath, const std::string &harmPath, const std::string &outPath)
{
    const cassomer::bench::HarmonicData data =
        harmPath.empty() ? cassomer::bench::HarmonicData{} : cassomer::bench::readHarmonicData(harmPath);
    const cassomer::bench::CaseScan scan = cassomer::bench::scanCase(casePath, data);
    std::ofstream out(outPath);
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", outPath.c_str());
        return 2;
    }
    cassomer::bench::writeScanCsv(scan, out);
    std::printf("%s: %d points, %zu rows written to %s\n", casePath.c_str(), scan.points, scan.rows.size(),
                outPath.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Measured as the program runs: the engine works inside it, on its memory policy.
    ApplyStartupPolicy();
    std::string casePath, harmPath, outPath;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--case") && more)
            casePath = argv[++i];
        else if (!std::strcmp(argv[i], "--harm") && more)
            harmPath = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && more)
            outPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s | --case FILE.m [--harm FILE.json] --out OUT.csv\n", argv[0]);
            return 2;
        }
    }
    if (casePath.empty() != outPath.empty() || (!harmPath.empty() && casePath.empty())) {
        std::fprintf(stderr, "--case and --out go together; --harm needs --case\n");
        return 2;
    }
    int result = 0;
    try {
        const vostrel::bench::BenchWorkFolder work("cassomer");
        if (!casePath.empty()) {
            result = writeCase(casePath, harmPath, outPath);
        } else {
            std::printf("%s, %u hardware threads; the engine runs on one\n", machineName().c_str(),
                        std::thread::hardware_concurrency());
            for (int size : {1000, 10000})
                measure(size);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    }
    return result;
}
