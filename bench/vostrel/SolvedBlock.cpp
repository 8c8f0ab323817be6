#include "bench/vostrel/SolvedBlock.h"

#include "bench/vostrel/BenchMachine.h"
#include "engines/numerics/TdfBlock.h"
#include "engines/vostrel/PowerFlow.h"

#include <string>

namespace vostrel::bench {

namespace {

constexpr int32_t kConstantPowerLoad = 1;
constexpr int32_t kFixedAdmittance = 9;

} // namespace

std::vector<uint8_t> solvedBlock(const PowerModel &model, const std::vector<int> &numbers)
{
    TdfContents c;
    c.baseMva = model.baseMva;
    const double base = model.baseMva;
    auto addLoad = [&](int32_t number, int32_t node, Complex y, double v2, int32_t shuntType) {
        if (y == Complex{})
            return;
        TdfLoad l;
        l.typeCode = 9;
        l.seqno = number;
        l.node = node;
        l.inService = 1;
        l.g = y.real();
        l.b = y.imag();
        l.p = (std::conj(y) * v2).real() * base;
        l.q = (std::conj(y) * v2).imag() * base;
        l.busbar = number;
        l.shuntType = shuntType;
        c.loads.push_back(l);
    };
    for (size_t i = 0; i < model.buses.size(); ++i) {
        const ModelBus &bus = model.buses[i];
        const int32_t number = numbers.empty() ? static_cast<int32_t>(i) + 1 : numbers[i];
        const int32_t node = static_cast<int32_t>(i);
        c.nodes.push_back({number, bus.baseKv, bus.energised ? 1 : 0, bus.island, bus.vm, bus.va});
        c.busbars.push_back({number, node, std::to_string(number)});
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
            s.busbar = number;
            c.sources.push_back(s);
        }
        const double v2 = bus.vm * bus.vm;
        const Complex drawn = bus.loadPower + bus.loadCurrent * bus.vm + bus.loadImpedance * v2;
        addLoad(number, node, v2 > 0.0 ? std::conj(drawn) / v2 : Complex{}, v2, kConstantPowerLoad);
        addLoad(number, node, bus.shunt, v2, kFixedAdmittance);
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
        b.busbarFrom = c.nodes[br.from].busbar;
        b.busbarTo = c.nodes[br.to].busbar;
        c.branches.push_back(b);
    }
    return writeTdfBlock(c);
}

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

} // namespace vostrel::bench
