#include "engines/orvane/controllers/SyncMachineControllers.h"

#include "blox/core/laColls.h"
#include "engines/orvane/controllers/ControllerModel.h"

#include <cctype>
#include <optional>
#include <vector>

namespace orvane {

namespace {

// The machine quantities a synchronous machine's models may read, by input signal number.
std::optional<double> MachineSignal(int signal, const MachineSignals &s)
{
    switch (signal) {
    case 53: return s.terminal;
    case 55: case 119: return s.p;
    case 56: case 121: return s.q;
    case 57: case 113: return s.speed;
    case 59: return s.pm;
    case 61: return s.efd;
    default: return std::nullopt;
    }
}

constexpr int OutputMechanicalPower = 1;
constexpr int OutputFieldVoltage = 2;

class SyncMachineControllers : public MachineController {
public:
    void add(std::unique_ptr<ControllerModel> model)
    {
        for (const ControllerModel::SignalBlock &b : model->signalBlocks()) {
            if (b.kind == 10 && !MachineSignal(b.signal, MachineSignals{}))
                throw model->error(b.seqNo, "this engine gives no value for the input signal " + std::to_string(b.signal));
            if (b.kind == 11 && b.signal != OutputMechanicalPower && b.signal != OutputFieldVoltage)
                throw model->error(b.seqNo, "this engine drives no output signal " + std::to_string(b.signal) +
                                                " of a synchronous machine");
            if (b.kind == 14 || b.kind == 15)
                throw model->error(b.seqNo, "a synchronous machine's record passes no value for this block");
        }
        models_.push_back(std::move(model));
    }
    bool empty() const { return models_.empty(); }

    void initialise(const MachineSignals &s) override
    {
        for (auto &m : models_) {
            for (const ControllerModel::SignalBlock &b : m->signalBlocks()) {
                if (b.kind == 10)
                    m->setSource(b.seqNo, *MachineSignal(b.signal, s));
                else if (b.kind == 11)
                    m->setInitialOutput(b.seqNo, b.signal == OutputFieldVoltage ? s.efd : s.pm);
            }
            m->initialise();
        }
    }
    void beginStep(double t, double h, double maxStep) override
    {
        for (auto &m : models_)
            m->beginStep(t, h, maxStep);
    }
    double iterate(const MachineSignals &s, double time, double &efd, double &pm) override
    {
        double largest = 0.0;
        for (auto &m : models_) {
            for (const ControllerModel::SignalBlock &b : m->signalBlocks())
                if (b.kind == 10)
                    m->setSource(b.seqNo, *MachineSignal(b.signal, s));
            largest = std::max(largest, m->iterate(time));
            for (const ControllerModel::SignalBlock &b : m->signalBlocks())
                if (b.kind == 11)
                    (b.signal == OutputFieldVoltage ? efd : pm) = m->output(b.seqNo);
        }
        return largest;
    }
    void accept(double h, double hNext, double t) override
    {
        for (auto &m : models_)
            m->accept(h, hNext, t);
    }
    void reject(double t) override
    {
        for (auto &m : models_)
            m->reject(t);
    }
    std::vector<std::pair<std::string, std::string>> resultFiles(int seqNo) const override
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto &m : models_) {
            // The key names a file of the run's folder: nothing in it may lead elsewhere.
            std::string name = m->key();
            for (char &c : name)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                    c = '_';
            files.emplace_back(name + std::to_string(seqNo) + ".UFL", m->resultsFile());
        }
        return files;
    }

private:
    std::vector<std::unique_ptr<ControllerModel>> models_;
};

TBloxRecCollection Records(const TLfModelList &list)
{
    TBloxRecCollection records;
    for (int k = 0; k < list.Count; ++k)
        records.AddBytes(reinterpret_cast<const char *>(list.Records[k]));
    return records;
}

} // namespace

std::unique_ptr<MachineController> MakeSyncMachineControllers(const TTSSyncMachineRec &r, const std::string &machine)
{
    auto set = std::make_unique<SyncMachineControllers>();
    auto read = [&](const TLfModelList *list, const TTSModelBlocksRec *blocks, const char *which) {
        if (!list && !blocks)
            return;
        if (!list || list->Count <= 0)
            throw EngineCodedError(kErrorController, machine + " " + which +
                                                         ": a legacy model without its record list cannot run");
        auto model = std::make_unique<ControllerModel>(machine + " " + which, Records(*list));
        if (blocks)
            model->checkBlockRecords(*blocks);
        set->add(std::move(model));
    };
    read(r.AvrModels, r.AvrBlocks, "AVR");
    read(r.GovernorModels, r.GovernorBlocks, "governor");
    if (set->empty())
        return nullptr;
    return set;
}

} // namespace orvane
