// Transient engine benchmark and case reader.
//   bench_orvane --case FILE.m --dyn FILE.json [--out OUT.csv]
//       the case through the engine's entries; t_s,kind,id,quantity,value rows (stdout
//       without --out)
//   bench_orvane --model FILE.json [--out OUT.csv]
//       one controller model alone; t_s,kind,id,quantity,value rows of its blocks' outputs
//   bench_orvane [--busbars N]...
//       generated networks (1,000 and 10,000 busbars by default) with classical and detailed
//       machines, a line fault cleared after 0.1 s, 5 s in steps of 10 ms: the phases' times,
//       Newton iterations per step and simulated seconds per wall second, beside the plain way
//       (a fresh Jacobian factor at every iteration)

#include "bench/orvane/OrvaneCase.h"
#include "bench/orvane/GeneratedTransient.h"
#include "bench/orvane/ModelCase.h"
#include "bench/vostrel/BenchMachine.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s --case FILE.m --dyn FILE.json [--out OUT.csv] | --model FILE.json [--out OUT.csv] | [--busbars N]...\n", program);
    return 2;
}

int runCaseCommand(const std::string &casePath, const std::string &dynPath, const std::string &outPath)
{
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(casePath);
    const orvane::bench::DynCase dyn = orvane::bench::readDynCase(dynPath);
    vostrel::bench::BenchWorkFolder work("orvane");
    orvane::bench::CaseOutcome outcome;
    if (outPath.empty()) {
        orvane::bench::writeCaseCsv(mpc, dyn, std::cout, &outcome);
    } else {
        std::ofstream out(outPath);
        if (!out)
            throw std::runtime_error(outPath + ": cannot be written");
        orvane::bench::writeCaseCsv(mpc, dyn, out, &outcome);
    }
    if (outcome.error) {
        std::fprintf(stderr, "the run stopped at %.6f s with error %d\n", outcome.timeReached, outcome.error);
        return 1;
    }
    return 0;
}

int runModelCommand(const std::string &modelPath, const std::string &outPath)
{
    const orvane::bench::ModelCase model = orvane::bench::ReadModelCase(modelPath);
    const std::vector<orvane::bench::ModelRow> rows = orvane::bench::RunModelCase(model);
    std::ofstream file;
    if (!outPath.empty()) {
        file.open(outPath);
        if (!file)
            throw std::runtime_error(outPath + ": cannot be written");
    }
    std::ostream &out = outPath.empty() ? std::cout : file;
    out << "t_s,kind,id,quantity,value\n";
    char line[128];
    for (const orvane::bench::ModelRow &r : rows) {
        std::snprintf(line, sizeof line, "%.6f,block,%d,output,%.10g\n", r.t, r.seqNo, r.value);
        out << line;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string casePath, dynPath, outPath, modelPath;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--case") && more)
            casePath = argv[++i];
        else if (!std::strcmp(argv[i], "--dyn") && more)
            dynPath = argv[++i];
        else if (!std::strcmp(argv[i], "--model") && more)
            modelPath = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && more)
            outPath = argv[++i];
        else if (!std::strcmp(argv[i], "--busbars") && more)
            sizes.push_back(std::atoi(argv[++i]));
        else
            return usage(argv[0]);
    }
    try {
        if (!modelPath.empty()) {
            if (!casePath.empty() || !dynPath.empty() || !sizes.empty())
                return usage(argv[0]);
            return runModelCommand(modelPath, outPath);
        }
        if (!casePath.empty() || !dynPath.empty()) {
            if (casePath.empty() || dynPath.empty() || !sizes.empty())
                return usage(argv[0]);
            return runCaseCommand(casePath, dynPath, outPath);
        }
        if (!outPath.empty())
            return usage(argv[0]);
        if (sizes.empty())
            sizes = {1000, 10000};
        std::printf("machine: %s, %u hardware threads\n", vostrel::bench::machineName().c_str(),
                    std::thread::hardware_concurrency());
        vostrel::bench::BenchWorkFolder work("orvane");
        for (int busbars : sizes)
            orvane::bench::measureGenerated(busbars);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
