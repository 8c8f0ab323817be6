#include "engines/orvane/controllers/SyncMachineControllers.h"

#include "blox/core/laColls.h"
#include "engines/orvane/ControllerArena.h"
#include "engines/orvane/controllers/ControllerModel.h"
#include "engines/orvane/controllers/SignalReadings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

namespace {

// The own machine's quantity a signal gives.
double MachineValue(MachineQuantity q, const MachineSignals &s)
{
    switch (q) {
    case MachineQuantity::Terminal: return s.terminal;
    case MachineQuantity::TerminalAngle: return s.terminalAngle;
    case MachineQuantity::Current: return s.current;
    case MachineQuantity::CurrentAngle: return s.currentAngle;
    case MachineQuantity::P: return s.p;
    case MachineQuantity::Q: return s.q;
    case MachineQuantity::Speed: return s.speed;
    case MachineQuantity::RotorAngle: return s.rotorAngle;
    case MachineQuantity::Mechanical: return s.pm;
    case MachineQuantity::FieldVoltage: return s.efd;
    case MachineQuantity::BusFrequency: return s.busFrequency;
    case MachineQuantity::None: break;
    }
    return 0.0;
}

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

// An input signal block's value: from the own machine, or from a sensed element.
double ReadingValue(const SignalReading &r, const MachineSignals &s, const NetworkQuantities &network)
{
    if (r.isSensed())
        return r.sensedValue(network);
    const double v = MachineValue(r.meaning->machine, s);
    return r.meaning->degrees ? v * DegreesPerRadian : v;
}

constexpr int OutputMechanicalPower = 1;
constexpr int OutputFieldVoltage = 2;

enum Role { Avr, Governor };

constexpr int kAvrOff = 4, kAvrOn = 5, kAvrManual = 6, kAvrSetPoint = 7, kGovernorOff = 11, kGovernorOn = 12,
              kGovernorSpeedSetPoint = 13, kGovernorPowerSetPoint = 14;

class SyncMachineControllers : public MachineController {
public:
    explicit SyncMachineControllers(double ratingMva) : ratingMva_(ratingMva) {}

    void add(std::unique_ptr<ControllerModel> model, Role role, const TTSSensedSignalsRec &sensed)
    {
        Model m{std::move(model), role, false, {}, {}};
        for (const ControllerModel::SignalBlock &b : m.model->signalBlocks()) {
            if (b.kind == 10) {
                m.readings.push_back(reading(*m.model, b, sensed));
                const MachineQuantity q = m.readings.back().meaning->machine;
                readsAngles_ = readsAngles_ || q == MachineQuantity::TerminalAngle || q == MachineQuantity::Current ||
                               q == MachineQuantity::CurrentAngle || q == MachineQuantity::BusFrequency;
                readsCurrent_ = readsCurrent_ || q == MachineQuantity::Current || q == MachineQuantity::CurrentAngle ||
                                q == MachineQuantity::P || q == MachineQuantity::Q;
            }
            if (b.kind == 11) {
                if (b.signal != OutputMechanicalPower && b.signal != OutputFieldVoltage)
                    throw m.model->error(b.seqNo, "this engine drives no output signal " + std::to_string(b.signal) +
                                                      " of a synchronous machine");
                m.outputs.push_back(b);
            }
            if (b.kind == 14 || b.kind == 15)
                throw m.model->error(b.seqNo, "a synchronous machine's record passes no value for this block");
        }
        models_.push_back(std::move(m));
    }
    bool empty() const { return models_.empty(); }
    bool readsAngles() const override { return readsAngles_; }
    bool readsCurrent() const override { return readsCurrent_; }

    void initialise(const MachineSignals &s, NetworkQuantities &network) override
    {
        network_ = &network;
        for (Model &m : models_) {
            for (SignalReading &r : m.readings)
                PlaceSignal(*m.model, r, network);
            initialise(m, s);
        }
        layOut();
    }
    void beginStep(double t, double h, double maxStep) override
    {
        for (const Running &m : running_)
            m.plan->beginStep(t, h, maxStep);
    }
    double iterate(const MachineSignals &s, double time, double &efd, double &pm) override
    {
        double largest = 0.0;
        size_t r = 0, o = 0;
        for (const Running &m : running_) {
            for (; r < m.readingsEnd; ++r) {
                const RunningReading &x = readings_[r];
                const double v = x.sensed ? x.sensed->sensedValue(*network_)
                                          : MachineValue(x.quantity, s) * (x.degrees ? DegreesPerRadian : 1.0);
                if (x.slot)
                    *x.slot = v;
                else
                    m.model->setSource(x.seqNo, v);
            }
            try {
                largest = std::max(largest, m.plan->iterate(time));
            } catch (const ControllerPlan::Failure &f) {
                throw m.model->error(f.seqNo, f.why);
            }
            for (; o < m.outputsEnd; ++o) {
                const RunningOutput &x = outputs_[o];
                (x.fieldVoltage ? efd : pm) = x.slot ? *x.slot : m.model->output(x.seqNo);
            }
        }
        return largest;
    }
    bool predict(double &efd, double &pm) const override
    {
        if (std::any_of(outputs_.begin(), outputs_.end(), [](const RunningOutput &x) { return !x.slot; }))
            return false;
        for (const RunningOutput &x : outputs_)
            (x.fieldVoltage ? efd : pm) = *x.slot;
        return true;
    }
    void accept(double h, double hNext, double t) override
    {
        for (const Running &m : running_) {
            try {
                m.plan->accept(h, hNext, t);
            } catch (const ControllerPlan::Failure &f) {
                throw m.model->error(f.seqNo, f.why);
            }
        }
    }
    void reject(double t) override
    {
        for (const Running &m : running_)
            m.plan->reject(t);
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
                    initialise(m, s);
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
        layOut();
    }
    std::optional<double> blockOutput(int model, int ordinal) const override
    {
        for (const Model &m : models_)
            if (m.role == (model == 0 ? Avr : Governor) && (model == 0 || model == 1) && ordinal >= 1 &&
                ordinal <= m.model->blockCount())
                return m.model->output(ordinal);
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> resultFiles(int seqNo) const override
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const Model &model : models_)
            files.emplace_back(model.model->resultsFileName(seqNo), model.model->resultsFile());
        return files;
    }

private:
    struct Model {
        std::unique_ptr<ControllerModel> model;
        Role role;
        bool held; // off or under manual control: its output stays where it is
        std::vector<SignalReading> readings;
        std::vector<ControllerModel::SignalBlock> outputs;
    };

    // An input signal's reading: refused when the run does not give it, or when it reads a
    // sensed element the record does not name.
    static SignalReading reading(const ControllerModel &model, const ControllerModel::SignalBlock &b,
                                 const TTSSensedSignalsRec &sensed)
    {
        SignalReading r = ReadSignal(model, b, sensed, "the machine's record");
        if (r.isSensed())
            return r;
        const std::string what = "the input signal " + std::to_string(b.signal) + " (" + r.meaning->quantity + ")";
        const SignalSource source = r.meaning->source;
        if (source != SignalSource::Machine && source != SignalSource::MachineBusbar)
            throw model.error(b.seqNo, "this engine gives no value for " + what + " to a synchronous machine's model");
        if (r.meaning->machine == MachineQuantity::None)
            throw model.error(b.seqNo, "this engine gives no value for " + what);
        return r;
    }

    void initialise(Model &m, const MachineSignals &s)
    {
        ControllerModel &model = *m.model;
        for (const SignalReading &r : m.readings)
            model.setSource(r.seqNo, ReadingValue(r, s, *network_));
        for (const ControllerModel::SignalBlock &b : m.outputs)
            model.setInitialOutput(b.seqNo, b.signal == OutputFieldVoltage ? s.efd : s.pm);
        model.initialise(network_->arena());
    }

    // What the steps of the running models read and write, laid out together once they are
    // initialised (and again when one is held or taken up again): the step forms and the
    // places of the sources and outputs in them, apart from the models' records, so that an
    // iteration over many machines walks little memory.
    struct Running {
        ControllerPlan *plan;
        ControllerModel *model;
        size_t readingsEnd, outputsEnd; // in readings_ and outputs_
    };
    struct RunningReading {
        double *slot; // null: set through the model
        const SignalReading *sensed; // null: the machine's own quantity
        MachineQuantity quantity;
        bool degrees;
        int seqNo;
    };
    struct RunningOutput {
        const double *slot; // null: read through the model
        bool fieldVoltage;
        int seqNo;
    };
    void layOut()
    {
        std::vector<Running> running;
        std::vector<RunningReading> readings;
        std::vector<RunningOutput> outputs;
        for (Model &m : models_) {
            if (m.held)
                continue;
            ControllerModel &model = *m.model;
            for (const SignalReading &r : m.readings)
                readings.push_back({model.stepSlot(r.seqNo), r.isSensed() ? &r : nullptr, r.meaning->machine,
                                    r.meaning->degrees, r.seqNo});
            for (const ControllerModel::SignalBlock &b : m.outputs)
                outputs.push_back({model.stepSlot(b.seqNo), b.signal == OutputFieldVoltage, b.seqNo});
            running.push_back({model.stepForm(), &model, readings.size(), outputs.size()});
        }
        // In the run's arena, right after the models' step forms.
        ControllerArena *arena = network_ ? network_->arena() : nullptr;
        running_ = place(arena, std::move(running), ownRunning_);
        readings_ = place(arena, std::move(readings), ownReadings_);
        outputs_ = place(arena, std::move(outputs), ownOutputs_);
    }
    template <typename T>
    static std::span<T> place(ControllerArena *arena, std::vector<T> &&records, std::vector<T> &own)
    {
        own.clear();
        if (arena)
            return arena->copy(records);
        own = std::move(records);
        return own;
    }
    // What an iteration reads of the object, together at its start.
    std::span<Running> running_;
    std::span<RunningReading> readings_;
    std::span<RunningOutput> outputs_;
    NetworkQuantities *network_ = nullptr;
    std::vector<Running> ownRunning_; // without an arena
    std::vector<RunningReading> ownReadings_;
    std::vector<RunningOutput> ownOutputs_;

    bool readsAngles_ = false, readsCurrent_ = false;
    double ratingMva_;
    std::vector<Model> models_;
};

} // namespace

namespace {

std::unique_ptr<MachineController> MakeControllers(const TTSSyncMachineRec &r, const std::string &machine,
                                                   double ratingMva, bool byClasses)
{
    auto set = std::make_unique<SyncMachineControllers>(ratingMva);
    auto read = [&](const TLfModelList *list, const TTSModelBlocksRec *blocks, const char *which, Role role,
                    const TTSSensedSignalsRec &sensed) {
        if (!list && !blocks)
            return;
        if (!list || list->Count <= 0)
            throw EngineCodedError(kErrorController, machine + " " + which +
                                                         ": a legacy model without its record list cannot run");
        auto model = std::make_unique<ControllerModel>(machine + " " + which, ModelRecords(*list));
        if (blocks)
            model->checkBlockRecords(*blocks);
        model->stepByClasses(byClasses);
        set->add(std::move(model), role, sensed);
    };
    read(r.AvrModels, r.AvrBlocks, "AVR", Avr, r.AvrSensed);
    read(r.GovernorModels, r.GovernorBlocks, "governor", Governor, r.GovernorSensed);
    if (set->empty())
        return nullptr;
    return set;
}

} // namespace

std::unique_ptr<MachineController> MakeSyncMachineControllers(const TTSSyncMachineRec &r, const std::string &machine,
                                                               double ratingMva)
{
    return MakeControllers(r, machine, ratingMva, false);
}

std::unique_ptr<MachineController> MakeSyncMachineControllersByClasses(const TTSSyncMachineRec &r,
                                                                        const std::string &machine, double ratingMva)
{
    return MakeControllers(r, machine, ratingMva, true);
}

} // namespace orvane
