#include "engines/orvane/controllers/SyncMachineControllers.h"

#include "blox/core/laColls.h"
#include "engines/orvane/controllers/ControllerModel.h"

#include "engines/orvane/Signals.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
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

const char *SensedName(SignalSource source)
{
    switch (source) {
    case SignalSource::SensedBusbar: return "sensed busbar";
    case SignalSource::SensedBranch: return "sensed branch";
    default: return "sensed machine";
    }
}

// An input signal block's value: from the own machine, or from a sensed element's quantities
// at their places in the network.
struct Reading {
    int seqNo = 0;
    const SignalMeaning *meaning = nullptr;
    SensedReading sensed;
    int typeCode = 0, elementSeqNo = 0; // the sensed element
    int first = -1, second = -1;         // its quantities' places

    double value(const MachineSignals &s, const NetworkQuantities &network) const
    {
        if (first < 0) {
            const double v = MachineValue(meaning->machine, s);
            return meaning->degrees ? v * DegreesPerRadian : v;
        }
        const double a = network.value(first);
        switch (sensed.conversion) {
        case SignalConversion::AsIs: return a;
        case SignalConversion::DegreesToRadians: return a / DegreesPerRadian;
        case SignalConversion::HertzToPu: return a / network.nominalHz();
        case SignalConversion::OverBaseMva: return a / network.baseMva();
        case SignalConversion::RealPart: return a * std::cos(network.value(second) / DegreesPerRadian);
        case SignalConversion::ImaginaryPart: return a * std::sin(network.value(second) / DegreesPerRadian);
        case SignalConversion::CosineOfDegrees: return std::cos(a / DegreesPerRadian);
        case SignalConversion::CurrentPu: return a * std::sqrt(3.0) * network.value(second) / network.baseMva();
        }
        return a;
    }
};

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

    void initialise(const MachineSignals &s, NetworkQuantities &network) override
    {
        network_ = &network;
        for (Model &m : models_) {
            for (Reading &r : m.readings)
                place(*m.model, r, network);
            initialise(m, s);
        }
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
            for (const Reading &r : held.readings)
                m->setSource(r.seqNo, r.value(s, *network_));
            largest = std::max(largest, m->iterate(time));
            for (const ControllerModel::SignalBlock &b : held.outputs)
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
        std::vector<Reading> readings;
        std::vector<ControllerModel::SignalBlock> outputs;
    };

    // An input signal's reading: refused when the run does not give it, or when it reads a
    // sensed element the record does not name.
    static Reading reading(const ControllerModel &model, const ControllerModel::SignalBlock &b,
                           const TTSSensedSignalsRec &sensed)
    {
        Reading r;
        r.seqNo = b.seqNo;
        r.meaning = FindSignal(SignalCategory::Input, b.signal);
        if (!r.meaning)
            throw model.error(b.seqNo, "the input signal " + std::to_string(b.signal) + " is not a signal of the table");
        const std::string what = "the input signal " + std::to_string(b.signal) + " (" + r.meaning->quantity + ")";
        switch (r.meaning->source) {
        case SignalSource::Machine: case SignalSource::MachineBusbar:
            if (r.meaning->machine == MachineQuantity::None)
                throw model.error(b.seqNo, "this engine gives no value for " + what);
            return r;
        case SignalSource::SensedBusbar:
            r.typeCode = 1, r.elementSeqNo = sensed.Busbar;
            break;
        case SignalSource::SensedBranch:
            r.typeCode = sensed.BranchTypeCode, r.elementSeqNo = sensed.BranchSeqNo;
            break;
        case SignalSource::SensedMachine:
            r.typeCode = sensed.MachineTypeCode, r.elementSeqNo = sensed.MachineSeqNo;
            break;
        default:
            throw model.error(b.seqNo, "this engine gives no value for " + what + " to a synchronous machine's model");
        }
        const char *element = SensedName(r.meaning->source);
        if (r.elementSeqNo == 0 || r.typeCode == 0)
            throw model.error(b.seqNo, what + " reads the " + element + ", which the machine's record does not name");
        const std::optional<SensedReading> sensedReading = SensedSignalReading(b.signal, r.typeCode);
        if (!sensedReading)
            throw model.error(b.seqNo, "this engine gives no value for " + what + " of the " + element + " (type " +
                                           std::to_string(r.typeCode) + ")");
        r.sensed = *sensedReading;
        return r;
    }

    // A sensed signal's quantities found in the network.
    static void place(const ControllerModel &model, Reading &r, NetworkQuantities &network)
    {
        if (!r.elementSeqNo)
            return;
        const PlotElement element = QuantityGroupOf(r.typeCode)->element;
        r.first = network.find(r.typeCode, r.elementSeqNo, {element, r.sensed.first, 1});
        if (r.sensed.second != Quantity::NotComputed)
            r.second = network.find(r.typeCode, r.elementSeqNo, {element, r.sensed.second, 1});
        if (r.first < 0 || (r.sensed.second != Quantity::NotComputed && r.second < 0))
            throw model.error(r.seqNo, std::string("the ") + SensedName(r.meaning->source) + " " +
                                           std::to_string(r.elementSeqNo) + " (type " + std::to_string(r.typeCode) +
                                           ") is not in the network");
    }

    void initialise(Model &m, const MachineSignals &s)
    {
        ControllerModel &model = *m.model;
        for (const Reading &r : m.readings)
            model.setSource(r.seqNo, r.value(s, *network_));
        for (const ControllerModel::SignalBlock &b : m.outputs)
            model.setInitialOutput(b.seqNo, b.signal == OutputFieldVoltage ? s.efd : s.pm);
        model.initialise();
    }

    NetworkQuantities *network_ = nullptr;
    bool readsAngles_ = false;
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
        auto model = std::make_unique<ControllerModel>(machine + " " + which, Records(*list));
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
