#include "engines/orvane/controllers/SyncMachineControllers.h"

#include "blox/core/laColls.h"
#include "engines/orvane/controllers/ControllerModel.h"

#include <algorithm>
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

enum Role { Avr, Governor };

constexpr int kAvrOff = 4, kAvrOn = 5, kAvrManual = 6, kAvrSetPoint = 7, kGovernorOff = 11, kGovernorOn = 12,
              kGovernorSpeedSetPoint = 13, kGovernorPowerSetPoint = 14;

class SyncMachineControllers : public MachineController {
public:
    explicit SyncMachineControllers(double ratingMva) : ratingMva_(ratingMva) {}

    void add(std::unique_ptr<ControllerModel> model, Role role)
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
        models_.push_back({std::move(model), role, false});
    }
    bool empty() const { return models_.empty(); }

    void initialise(const MachineSignals &s) override
    {
        for (Model &m : models_)
            initialise(*m.model, s);
    }
    void beginStep(double t, double h, double maxStep) override
    {
        for (Model &m : models_)
            if (!m.held)
                m.model->beginStep(t, h, maxStep);
    }
    double iterate(const MachineSignals &s, double time, double &efd, double &pm) override
    {
        double largest = 0.0;
        for (Model &held : models_) {
            if (held.held)
                continue;
            ControllerModel *m = held.model.get();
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
        for (Model &m : models_)
            if (!m.held)
                m.model->accept(h, hNext, t);
    }
    void reject(double t) override
    {
        for (Model &m : models_)
            if (!m.held)
                m.model->reject(t);
    }
    bool takesEvent(int kind) const override
    {
        const bool avr = kind == kAvrOff || kind == kAvrOn || kind == kAvrManual || kind == kAvrSetPoint;
        const bool governor = kind >= kGovernorOff && kind <= kGovernorPowerSetPoint;
        return std::any_of(models_.begin(), models_.end(),
                           [&](const Model &m) { return m.role == (avr ? Avr : Governor) && (avr || governor); });
    }
    void event(int kind, double value, const MachineSignals &s) override
    {
        const Role role = kind < kGovernorOff ? Avr : Governor;
        for (Model &m : models_) {
            if (m.role != role)
                continue;
            switch (kind) {
            case kAvrOff: case kAvrManual: case kGovernorOff:
                m.held = true;
                break;
            case kAvrOn: case kGovernorOn:
                // Taken up again without a jump: settled on the machine's present state.
                if (m.held) {
                    m.model->reset();
                    initialise(*m.model, s);
                    m.held = false;
                }
                break;
            case kAvrSetPoint: case kGovernorSpeedSetPoint:
                m.model->setSetPoints(value);
                break;
            case kGovernorPowerSetPoint:
                m.model->setSetPoints(value / ratingMva_);
                break;
            default:
                break;
            }
        }
    }
    std::vector<std::pair<std::string, std::string>> resultFiles(int seqNo) const override
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const Model &model : models_) {
            const ControllerModel *m = model.model.get();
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
    struct Model {
        std::unique_ptr<ControllerModel> model;
        Role role;
        bool held; // off or under manual control: its output stays where it is
    };

    static void initialise(ControllerModel &m, const MachineSignals &s)
    {
        for (const ControllerModel::SignalBlock &b : m.signalBlocks()) {
            if (b.kind == 10)
                m.setSource(b.seqNo, *MachineSignal(b.signal, s));
            else if (b.kind == 11)
                m.setInitialOutput(b.seqNo, b.signal == OutputFieldVoltage ? s.efd : s.pm);
        }
        m.initialise();
    }

    double ratingMva_;
    std::vector<Model> models_;
};

TBloxRecCollection Records(const TLfModelList &list)
{
    TBloxRecCollection records;
    for (int k = 0; k < list.Count; ++k)
        records.AddBytes(reinterpret_cast<const char *>(list.Records[k]));
    return records;
}

} // namespace

std::unique_ptr<MachineController> MakeSyncMachineControllers(const TTSSyncMachineRec &r, const std::string &machine,
                                                               double ratingMva)
{
    auto set = std::make_unique<SyncMachineControllers>(ratingMva);
    auto read = [&](const TLfModelList *list, const TTSModelBlocksRec *blocks, const char *which, Role role) {
        if (!list && !blocks)
            return;
        if (!list || list->Count <= 0)
            throw EngineCodedError(kErrorController, machine + " " + which +
                                                         ": a legacy model without its record list cannot run");
        auto model = std::make_unique<ControllerModel>(machine + " " + which, Records(*list));
        if (blocks)
            model->checkBlockRecords(*blocks);
        set->add(std::move(model), role);
    };
    read(r.AvrModels, r.AvrBlocks, "AVR", Avr);
    read(r.GovernorModels, r.GovernorBlocks, "governor", Governor);
    if (set->empty())
        return nullptr;
    return set;
}

} // namespace orvane
