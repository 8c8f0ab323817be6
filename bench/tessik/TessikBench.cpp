// The IEC 60909 engine's benchmark and case reader.
//   bench_tessik --case FILE.json --out OUT.csv [--fault 1..4]
// writes one row per busbar of a case in the form of README.md, a fault at every busbar in
// turn. Without arguments it times the all-busbar survey on generated meshed networks beside
// the plain way, a run of its own (network built and factorised) for each busbar.

#include "bench/tessik/IecCase.h"
#include "bench/vostrel/BenchMachine.h"
#include "platform/base/StartupPolicy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace tessik::bench;

namespace {

// A meshed 110 kV network of `ring` busbars: a ring with a chord from every third busbar to the
// seventh after it, one grid infeed, a power-station unit at every tenth busbar, and at every
// 25th a three-winding transformer to a 20 kV and a 10 kV busbar with a motor group on the
// latter.
std::string generatedCase(int ring)
{
    std::ostringstream buses, lines, gens, txs, motors;
    auto sep = [](std::ostringstream &s) { return s.tellp() > 0 ? "," : ""; };
    for (int i = 0; i < ring; ++i) {
        buses << sep(buses) << "{\"id\":\"N" << i << "\",\"un_kv\":110}";
        lines << sep(lines) << "{\"id\":\"L" << i << "\",\"from\":\"N" << i << "\",\"to\":\"N" << (i + 1) % ring
              << "\",\"length_km\":" << 5 + i % 11 << ",\"r_ohm_km\":0.12,\"x_ohm_km\":0.39,\"r0_ohm_km\":0.32,\"x0_ohm_km\":1.26}";
        if (i % 3 == 0)
            lines << ",{\"id\":\"C" << i << "\",\"from\":\"N" << i << "\",\"to\":\"N" << (i + 7) % ring
                  << "\",\"length_km\":12,\"r_ohm_km\":0.12,\"x_ohm_km\":0.39,\"r0_ohm_km\":0.32,\"x0_ohm_km\":1.26}";
        if (i % 10 == 5)
            gens << sep(gens) << "{\"id\":\"G" << i << "\",\"bus\":\"N" << i
                 << "\",\"sr_mva\":100,\"ur_kv\":10.5,\"xdss_pu\":0.16,\"rg_ohm\":0.005,\"cos_phi\":0.85,"
                    "\"unit_transformer\":{\"id\":\"UT" << i << "\",\"windings\":[{\"ur_kv\":115,\"conn\":\"YN\"},"
                    "{\"ur_kv\":10.5,\"conn\":\"d\"}],\"pairs\":[{\"w\":[0,1],\"sr_mva\":100,\"ukr_pct\":12,"
                    "\"urr_pct\":0.5}],\"oltc\":true,\"x0_x\":0.95,\"r0_r\":1}}";
        if (i % 25 == 12) {
            buses << ",{\"id\":\"M" << i << "\",\"un_kv\":20},{\"id\":\"K" << i << "\",\"un_kv\":10}";
            txs << sep(txs) << "{\"id\":\"T" << i << "\",\"windings\":[{\"bus\":\"N" << i
                << "\",\"ur_kv\":110,\"conn\":\"YN\"},{\"bus\":\"M" << i << "\",\"ur_kv\":21,\"conn\":\"yn\"},"
                   "{\"bus\":\"K" << i << "\",\"ur_kv\":10.5,\"conn\":\"d\"}],\"pairs\":["
                   "{\"w\":[0,1],\"sr_mva\":63,\"ukr_pct\":12,\"urr_pct\":0.4},"
                   "{\"w\":[0,2],\"sr_mva\":20,\"ukr_pct\":18,\"urr_pct\":0.5},"
                   "{\"w\":[1,2],\"sr_mva\":20,\"ukr_pct\":6,\"urr_pct\":0.5}],\"x0_x\":0.9,\"r0_r\":1}";
            motors << sep(motors) << "{\"id\":\"MG" << i << "\",\"bus\":\"K" << i
                   << "\",\"pr_mw\":1.5,\"ur_kv\":10,\"cos_phi\":0.86,\"eta_pct\":96,\"ilr_ir\":5.5,"
                      "\"pole_pairs\":2,\"count\":3,\"rm_xm\":0.1}";
        }
    }
    return "{\"frequency_hz\":50,\"buses\":[" + buses.str() + "],\"feeders\":[{\"id\":\"Q\",\"bus\":\"N0\","
           "\"ikss_ka\":30,\"r_x\":0.1,\"x0_x\":2,\"r0_x0\":0.2}],\"generators\":[" + gens.str()
           + "],\"transformers\":[" + txs.str() + "],\"lines\":[" + lines.str() + "],\"motors\":[" + motors.str() + "]}";
}

int timeGenerated()
{
    std::printf("machine: %s\n", vostrel::bench::machineName().c_str());
    std::printf("%8s %6s %14s %14s %22s %12s\n", "busbars", "fault", "survey s", "per busbar ms", "plain way s (a run each)",
                "case read s");
    for (int ring : {800, 1600, 8000}) {
        const std::string json = generatedCase(ring);
        for (int fault : {4, 1}) {
            // Both ways start from the element records, as a study passes them; reading the
            // generated text into them is timed on its own.
            std::unique_ptr<Case> read;
            const double reading = vostrel::bench::secondsOf([&] { read = std::make_unique<Case>(json, fault); });
            size_t busbars = 0;
            // The best of a few runs: a single run of a few milliseconds measures the machine's
            // other work and the first touch of the memory as much as the survey.
            double survey = 0;
            for (int repeat = 0; repeat < 5; ++repeat) {
                const double once = vostrel::bench::secondsOf([&] { busbars = read->run().size(); });
                survey = repeat == 0 ? once : std::min(survey, once);
            }
            // The plain way on a sample of busbars, scaled to all of them.
            const int sample = 20;
            const double plain = vostrel::bench::secondsOf([&] {
                for (int k = 0; k < sample; ++k)
                    read->run(1, 1 + static_cast<int32_t>(k * busbars / sample));
            }) * static_cast<double>(busbars) / sample;
            std::printf("%8zu %6d %14.3f %14.4f %22.1f %12.3f\n", busbars, fault, survey, survey * 1e3 / busbars, plain,
                        reading);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Measured as the program runs: the engine works inside it, on its memory policy.
    ApplyStartupPolicy();
    std::string casePath, outPath;
    int fault = 4;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--case") && more)
            casePath = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && more)
            outPath = argv[++i];
        else if (!std::strcmp(argv[i], "--fault") && more)
            fault = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--case FILE.json --out OUT.csv [--fault 1..4]]\n", argv[0]);
            return 2;
        }
    }
    if (casePath.empty() != outPath.empty() || fault < 1 || fault > 4) {
        std::fprintf(stderr, "--case and --out go together; --fault is 1 to 4\n");
        return 2;
    }
    if (casePath.empty())
        return timeGenerated();
    try {
        const std::string csv = outcomesCsv(runCaseFile(casePath, fault));
        std::ofstream out(outPath, std::ios::binary);
        out << csv;
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
