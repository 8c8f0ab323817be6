#include "bench/orvane/GeneratedTransient.h"

#include "bench/vostrel/BenchMachine.h"
#include "bench/vostrel/GeneratedNetwork.h"
#include "bench/vostrel/SolvedBlock.h"
#include "engines/numerics/TdfBlock.h"
#include "engines/orvane/MachineControllers.h"
#include "engines/orvane/TransientRun.h"
#include "engines/orvane/controllers/SyncMachineControllers.h"
#include "bench/orvane/ModelCase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace orvane::bench {

namespace {

constexpr double kEnd = 5.0, kStep = 0.01, kFaultAt = 1.0, kClearAt = 1.1;

// Every source of the solved block gets a rating above its output, so that its machine has
// one to stand on.
std::vector<uint8_t> ratedBlock(const std::vector<uint8_t> &block)
{
    vostrel::TdfContents c = vostrel::readTdfBlock(block.data(), block.size());
    c.frequency = 50.0;
    for (vostrel::TdfSource &s : c.sources)
        s.ratingMva = std::max(10.0, 1.25 * std::hypot(s.p, s.q));
    return vostrel::writeTdfBlock(c);
}

TTSSyncMachineRec machine(int32_t seqno, bool detailed)
{
    TTSSyncMachineRec r{};
    r.SeqNo = seqno;
    std::memset(r.KeyName, ' ', TsNameWidth);
    r.IntVal6 = detailed ? 2 : 1;
    r.KeyIntVal2 = 1;
    // H, Rs, Xs, Xpotier, X''d, X'd, Xd, T''d, T'd, X''q, X'q, Xq, T''q, T'q, If1.0, If1.2
    const float reals[16] = {4.0f, 0.003f, 0.15f, 0.2f, 0.25f, 0.3f, 1.8f, 0.03f, 8.0f, 0.25f, 0.55f, 1.7f,
                             0.05f, 0.4f, 1.1f, 1.5f};
    std::memcpy(r.KeyReals, reals, sizeof reals);
    return r;
}

TTSEventRec lineEvent(int32_t seqno, double t, int32_t kind)
{
    TTSEventRec e{};
    const int32_t typeCode = 2, threePhase = 4;
    const float time = static_cast<float>(t), position = 50.0f;
    std::memcpy(e.Stored, &seqno, 4);
    std::memcpy(e.Stored + 4, &typeCode, 4);
    std::memcpy(e.Stored + 8, &time, 4);
    std::memcpy(e.Stored + 12, &kind, 4);
    std::memcpy(e.Stored + 16, &threePhase, 4);
    std::memcpy(e.Stored + 20, &position, 4);
    return e;
}

// The example exciter (bench/orvane/README.md) and a droop governor (R 0.05, turbine 0.5 s), as
// model records every machine's record points at.
constexpr const char *kExciter = R"({"key": "EXC", "blocks": [
    {"kind": "InputSignal", "signal": 53}, {"kind": "VariableSetPoint"}, {"kind": "SmallSummer", "inputs": [2, -1]},
    {"kind": "Lag", "inputs": [3], "K": 50, "T": 0.05, "Vmin": -5, "Vmax": 5}, {"kind": "Output", "signal": 2, "inputs": [4]}]})";
constexpr const char *kGovernor = R"({"key": "GOV", "sim_type": 1, "blocks": [
    {"kind": "InputSignal", "signal": 57}, {"kind": "FixedSetPoint", "SetValue": 1.0}, {"kind": "SmallSummer", "inputs": [2, -1]},
    {"kind": "Gain", "inputs": [3], "K": 20}, {"kind": "VariableSetPoint"}, {"kind": "SmallSummer", "inputs": [5, 4]},
    {"kind": "Lag", "inputs": [6], "K": 1, "T": 0.5}, {"kind": "Output", "signal": 1, "inputs": [7]}]})";

// The plain way: the same exciter and governor written out, one Tustin lag each per machine.
class DirectControllers : public MachineController {
public:
    void initialise(const MachineSignals &s, NetworkQuantities &) override
    {
        efd_ = s.efd, pm_ = s.pm;
        vref_ = s.terminal + efd_ / kExciterK;
        pref_ = pm_;
        lagIn_ = kExciterK * (vref_ - s.terminal);
        govIn_ = pref_;
    }
    bool readsAngles() const override { return false; }
    bool readsCurrent() const override { return false; }
    void beginStep(double, double h, double) override
    {
        a_ = h / (h + 2 * kExciterT);
        b_ = h / (h + 2 * kTurbineT);
        efdStart_ = efd_, pmStart_ = pm_, lagInStart_ = lagIn_, govInStart_ = govIn_;
    }
    double iterate(const MachineSignals &s, double, double &efd, double &pm) override
    {
        lagIn_ = kExciterK * (vref_ - s.terminal);
        govIn_ = pref_ + kDroopGain * (1.0 - s.speed);
        const double newEfd = std::clamp((1 - 2 * a_) * efdStart_ + a_ * (lagIn_ + lagInStart_), -5.0, 5.0);
        const double newPm = (1 - 2 * b_) * pmStart_ + b_ * (govIn_ + govInStart_);
        const double change = std::max(std::abs(newEfd - efd_), std::abs(newPm - pm_));
        efd = efd_ = newEfd, pm = pm_ = newPm;
        return change;
    }
    void accept(double, double, double) override {}
    void reject(double) override { efd_ = efdStart_, pm_ = pmStart_, lagIn_ = lagInStart_, govIn_ = govInStart_; }
    bool takesEvent(int) const override { return false; }
    void event(int, double, const MachineSignals &) override {}
    std::optional<double> blockOutput(int, int) const override { return std::nullopt; }
    std::vector<std::pair<std::string, std::string>> resultFiles(int) const override { return {}; }

private:
    static constexpr double kExciterK = 50.0, kExciterT = 0.05, kTurbineT = 0.5, kDroopGain = 20.0;
    double efd_ = 0, pm_ = 0, vref_ = 0, pref_ = 0, lagIn_ = 0, govIn_ = 0;
    double a_ = 0, b_ = 0, efdStart_ = 0, pmStart_ = 0, lagInStart_ = 0, govInStart_ = 0;
};

enum class Controllers { Held, Blocks, Classes, Direct };

struct Measured {
    double initialise = 0.0, stepping = 0.0, machines = 0.0;
    RunTimings timings;
    double reached = 0.0;
};

Measured run(const std::vector<uint8_t> &block, bool detailed, bool plain, Controllers controllers = Controllers::Held,
             bool faultParts = false)
{
    static const ModelRecordList exciter(ParseModelCase(kExciter).records), governor(ParseModelCase(kGovernor).records);
    switch (controllers) {
    case Controllers::Held: SetMachineControllerFactory({}); break;
    case Controllers::Blocks: SetMachineControllerFactory(MakeSyncMachineControllers); break;
    case Controllers::Classes: SetMachineControllerFactory(MakeSyncMachineControllersByClasses); break;
    case Controllers::Direct:
        SetMachineControllerFactory([](const TTSSyncMachineRec &, const std::string &, double) {
            return std::make_unique<DirectControllers>();
        });
        break;
    }
    const vostrel::TdfContents c = vostrel::readTdfBlock(block.data(), block.size());
    const auto line = std::find_if(c.branches.begin(), c.branches.end(), [](const vostrel::TdfBranch &b) {
        return b.typeCode == 2 && b.inService && b.busbarFrom && b.busbarTo;
    });
    if (line == c.branches.end())
        throw std::runtime_error("the generated network has no line to fault");
    Measured m;
    TransientRun r;
    r.setFreshFactorEveryIteration(plain);
    m.initialise = vostrel::bench::secondsOf([&] {
        r.passBlock(block.data(), block.size());
        TTransientSetupRec s{};
        s.EndTime = kEnd, s.InitialStep = kStep, s.MaxStep = kStep, s.ReactanceOption = 2;
        s.ConvergenceTolerance = 1e-6f, s.MaxIterations = 10;
        r.setup(s);
        r.initialiseVariables();
        m.machines = vostrel::bench::secondsOf([&] {
            for (const vostrel::TdfSource &src : c.sources)
                if (src.inService && src.typeCode == 8) {
                    TTSSyncMachineRec record = machine(src.seqno, detailed);
                    record.AvrModels = const_cast<TLfModelList *>(&exciter.list);
                    record.GovernorModels = const_cast<TLfModelList *>(&governor.list);
                    r.loadSyncMachine(record);
                }
        });
        r.initialiseMachines();
        r.initialiseShunts();
        // The symmetrical fault current's decrement and shares (101: 1 to 6), or no plots.
        TTSPlotRec parts[6]{};
        for (int q = 0; q < 6; ++q)
            parts[q].TypeCode = 101, parts[q].QuantityCode = q + 1, parts[q].RangeMax = 24.0f;
        const TTSPlotListRec plots{faultParts ? 6 : 0, 0.0f, 1.0f, faultParts ? parts : nullptr};
        r.loadPlots(plots);
        r.initialiseCalculation();
        TTSEventRec events[2] = {lineEvent(line->seqno, kFaultAt, 0), lineEvent(line->seqno, kClearAt, 1)};
        const TTSEventListRec list{2, events};
        r.loadEvents(list);
    });
    m.stepping = vostrel::bench::secondsOf([&] {
        int32_t finished = 0;
        while (!finished)
            r.nextStep(finished);
    });
    m.timings = r.timings();
    m.reached = r.time();
    SetMachineControllerFactory({});
    return m;
}

void print(const char *way, const Measured &m)
{
    const RunTimings &t = m.timings;
    std::printf("    %-7s initialise %8.3f s  stepping %8.3f s (factors %8.3f s, iterations %8.3f s)  "
                "%ld steps, %.2f Newton iterations per step, %ld factorisations, %ld reductions, "
                "%.2f simulated s per wall s\n",
                way, m.initialise, m.stepping, t.factorisation, t.iterations, t.steps,
                t.steps ? double(t.newtonIterations) / t.steps : 0.0, t.factorisations, t.reductions,
                m.stepping > 0.0 ? m.reached / m.stepping : 0.0);
}

} // namespace

void measureGenerated(int busbars)
{
    vostrel::PowerModel model = vostrel::bench::generatedNetwork(busbars);
    const std::vector<int> numbers;
    const vostrel::bench::SolvedLoadFlow lf = vostrel::bench::solveLoadFlow(model, numbers);
    if (!lf.converged)
        throw std::runtime_error("the generated network's load flow does not converge");
    const std::vector<uint8_t> block = ratedBlock(lf.tdf);
    const vostrel::TdfContents c = vostrel::readTdfBlock(block.data(), block.size());
    std::printf("generated network of %d busbars: %zu machines, %zu branches; load flow %.3f s\n", busbars,
                c.sources.size(), c.branches.size(), lf.solve);
    for (bool detailed : {false, true}) {
        std::printf("  %s machines, %.0f s in steps of %.0f ms, line fault at %.1f s cleared at %.1f s\n",
                    detailed ? "detailed" : "classical", kEnd, kStep * 1000, kFaultAt, kClearAt);
        print("ours", run(block, detailed, false));
        print("plain", run(block, detailed, true));
        print("parts", run(block, detailed, false, Controllers::Held, true));
    }
    // Every detailed machine with the example exciter and a droop governor: as block models in
    // their step form and stepped by the kinds' classes, held at their initial outputs, and
    // written out directly.
    std::printf("  detailed machines with an exciter and a droop governor each\n");
    const Measured held = run(block, true, false, Controllers::Held);
    const Measured blocks = run(block, true, false, Controllers::Blocks);
    const Measured classes = run(block, true, false, Controllers::Classes);
    const Measured direct = run(block, true, false, Controllers::Direct);
    print("held", held);
    print("blocks", blocks);
    print("classes", classes);
    print("direct", direct);
    auto perStep = [&](const Measured &m) {
        return 1e6 * (m.stepping - held.stepping) / std::max<long>(1, m.timings.steps);
    };
    std::printf("    models read %.3f s for %zu machines (held: %.3f s); controllers per step: blocks %.1f us, "
                "classes %.1f us, direct %.1f us over the held run's %.1f us (blocks %.0f %% of the step, classes "
                "%.0f %%)\n",
                blocks.machines, c.sources.size(), held.machines, perStep(blocks), perStep(classes), perStep(direct),
                1e6 * held.stepping / std::max<long>(1, held.timings.steps),
                100.0 * (blocks.stepping - held.stepping) / std::max(blocks.stepping, 1e-12),
                100.0 * (classes.stepping - held.stepping) / std::max(classes.stepping, 1e-12));
}

} // namespace orvane::bench
