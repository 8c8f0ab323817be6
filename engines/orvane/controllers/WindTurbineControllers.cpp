#include "engines/orvane/controllers/WindTurbineControllers.h"

#include "blox/core/laColls.h"
#include "engines/orvane/Machines.h"
#include "engines/orvane/Signals.h"
#include "engines/orvane/controllers/ControllerModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace orvane {

// Apart from the other controllers' files, which are built with this one.
namespace windturbine {

constexpr int OutputMechanicalPower = 1, OutputRealMultiplier = 5, OutputReactiveMultiplier = 6,
              OutputRealError = 9, OutputReactiveError = 10;
constexpr int WindSpeedSignal = 68, ShaftSpeedSignal = 67;
constexpr int WindStart = 2, WindStop = 3, WindRestart = 4;
constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

// An input signal's value from the turbine's own quantities: its wind, its shaft and its
// terminal (per unit on its rating; MW and MVAr by the rating).
double TurbineValue(int signal, const MachineSignals &s, double wind, double ratingMva)
{
    switch (signal) {
    case WindSpeedSignal: return wind;
    case ShaftSpeedSignal: return s.speed;
    case 79: return s.terminal;
    case 80: return s.terminal * std::cos(s.terminalAngle);
    case 81: return s.terminal * std::sin(s.terminalAngle);
    case 78: return s.busFrequency;
    case 83: return s.p * ratingMva;
    case 88: return s.p;
    case 84: return s.q * ratingMva;
    case 89: return s.q;
    case 90: return s.current;
    case 86: return s.currentAngle;
    case 112: return s.currentAngle * DegreesPerRadian;
    case 87: return std::hypot(s.p, s.q) > 0.0 ? s.p / std::hypot(s.p, s.q) : 1.0;
    default: return 0.0;
    }
}

bool TurbineGives(int signal)
{
    static constexpr int given[] = {WindSpeedSignal, ShaftSpeedSignal, 79, 80, 81, 78, 83, 88, 84, 89, 90, 86, 112, 87};
    return std::find(std::begin(given), std::end(given), signal) != std::end(given);
}

class WindTurbineController : public MachineController {
public:
    WindTurbineController(std::unique_ptr<ControllerModel> model, std::vector<std::pair<double, double>> wind,
                          double ratingMva, bool inductionMachine, const TTSWtgRec &r)
        : model_(std::move(model)), wind_(std::move(wind)), heldWind_(wind_.empty() ? 0.0 : wind_.front().second),
          ratingMva_(ratingMva)
    {
        ControllerModel &m = *model_;
        for (const ControllerModel::SignalBlock &b : m.signalBlocks()) {
            if (b.kind == 10) {
                if (!TurbineGives(b.signal)) {
                    const SignalMeaning *meaning = FindSignal(SignalCategory::Input, b.signal);
                    throw m.error(b.seqNo, "this engine gives no value for the input signal " + std::to_string(b.signal) +
                                               (meaning ? std::string(" (") + meaning->quantity + ")" : std::string()) +
                                               " to a wind turbine's model");
                }
                readsAngles_ = readsAngles_ || b.signal == 80 || b.signal == 81 || b.signal == 78 || b.signal == 90 ||
                               b.signal == 86 || b.signal == 112;
                inputs_.push_back(b);
            } else if (b.kind == 11) {
                const bool turbine = b.signal == OutputMechanicalPower;
                const bool converter = b.signal == OutputRealMultiplier || b.signal == OutputReactiveMultiplier;
                if (turbine && !inductionMachine)
                    throw m.error(b.seqNo, "the mechanical power (output 1) drives a turbine's induction machine, and "
                                           "this wind turbine generator is doubly fed");
                if (converter && inductionMachine)
                    throw m.error(b.seqNo, "the converter's multipliers (outputs 5 and 6) drive a doubly fed generator, "
                                           "and this wind turbine generator has an induction machine");
                if (!turbine && !converter && b.signal != OutputRealError && b.signal != OutputReactiveError)
                    throw m.error(b.seqNo, "this engine drives no output signal " + std::to_string(b.signal) +
                                               " of a wind turbine generator");
                outputs_.push_back(b);
            } else if (b.kind == 14) {
                // An external parameter's value comes with the record, by the block's ordinal.
                const TLfExtParam *begin = r.ExtParams, *end = r.ExtParams ? r.ExtParams + std::max(0, r.ExtParamCount) : nullptr;
                const TLfExtParam *p = std::find_if(begin, end, [&](const TLfExtParam &e) { return e.Number == b.seqNo; });
                if (p == end)
                    throw m.error(b.seqNo, "the wind turbine generator's record passes no value for this parameter");
                parameters_.emplace_back(b.seqNo, p->Value);
            } else if (b.kind == 15) {
                throw m.error(b.seqNo, "a wind turbine generator's record passes no control input");
            }
        }
    }

    bool readsAngles() const override { return readsAngles_; }

    void initialise(const MachineSignals &s, NetworkQuantities &network) override
    {
        ControllerModel &m = *model_;
        setSources(s, 0.0);
        for (const ControllerModel::SignalBlock &b : outputs_) {
            // The error outputs start at none: the model starts in steady state.
            const double value = b.signal == OutputMechanicalPower  ? s.pm
                                 : b.signal == OutputRealMultiplier ? s.realMultiplier
                                 : b.signal == OutputReactiveMultiplier ? s.reactiveMultiplier
                                                                        : 0.0;
            m.setInitialOutput(b.seqNo, value);
        }
        m.initialise(network.arena());
        double pm = s.pm;
        real_ = s.realMultiplier, reactive_ = s.reactiveMultiplier;
        drive(pm, real_, reactive_);
    }
    void beginStep(double t, double h, double maxStep) override { model_->beginStep(t, h, maxStep); }
    double iterate(const MachineSignals &s, double time, double &, double &pm) override
    {
        setSources(s, time);
        const double largest = model_->iterate(time);
        drive(pm, real_, reactive_);
        return largest;
    }
    void converter(double &real, double &reactive) const override
    {
        real = real_;
        reactive = reactive_;
    }
    void accept(double h, double hNext, double t) override { model_->accept(h, hNext, t); }
    void reject(double t) override { model_->reject(t); }
    // Its wind's events at their time: 2 starts the wind-speed function (its time counted from
    // the event), 3 stops it (the wind holds its speed), 4 restarts it from its beginning.
    bool takesEvent(int kind) const override { return kind >= WindStart && kind <= WindRestart; }
    void event(int kind, double time, const MachineSignals &) override
    {
        if (kind == WindStop) {
            heldWind_ = wind(time);
            windFrom_.reset();
        } else if (kind == WindStart || kind == WindRestart) {
            windFrom_ = time;
        }
    }
    // Its model's blocks by the model's kind (2 a doubly fed generator's, 5 a turbine's).
    std::optional<double> blockOutput(int model, int ordinal) const override
    {
        if (model != (model_->simType() & 0x7F) || ordinal < 1 || ordinal > model_->blockCount())
            return std::nullopt;
        return model_->output(ordinal);
    }
    std::vector<std::pair<std::string, std::string>> resultFiles(int seqNo) const override
    {
        return {{model_->resultsFileName(seqNo), model_->resultsFile()}};
    }

private:
    // Before its function starts the wind is the function's first speed (the load flow's).
    double wind(double time) const { return windFrom_ ? interpolateCurve(wind_, time - *windFrom_) : heldWind_; }
    void setSources(const MachineSignals &s, double time)
    {
        const double wind = this->wind(time);
        for (const ControllerModel::SignalBlock &b : inputs_)
            model_->setSource(b.seqNo, TurbineValue(b.signal, s, wind, ratingMva_));
        for (const auto &[seqNo, value] : parameters_)
            model_->setSource(seqNo, value);
    }
    // The outputs' values into what they drive; what no output drives keeps its value.
    void drive(double &pm, double &real, double &reactive)
    {
        for (const ControllerModel::SignalBlock &b : outputs_) {
            const double v = model_->output(b.seqNo);
            if (b.signal == OutputMechanicalPower)
                pm = v;
            else if (b.signal == OutputRealMultiplier)
                real = v;
            else if (b.signal == OutputReactiveMultiplier)
                reactive = v;
        }
        real_ = real, reactive_ = reactive;
    }

    std::unique_ptr<ControllerModel> model_;
    std::vector<std::pair<double, double>> wind_; // (s, m/s)
    std::optional<double> windFrom_;              // when its function started, while it runs
    double heldWind_ = 0.0;
    double ratingMva_;
    bool readsAngles_ = false;
    std::vector<ControllerModel::SignalBlock> inputs_, outputs_;
    std::vector<std::pair<int, double>> parameters_; // external parameters: block, value
    double real_ = 0.0, reactive_ = 0.0;
};

} // namespace windturbine

std::unique_ptr<MachineController> MakeWindTurbineController(const TTSWtgRec &r, const std::string &turbine,
                                                             double ratingMva, bool inductionMachine)
{
    if (!r.Models)
        return nullptr;
    if (r.Models->Count <= 0)
        throw EngineCodedError(kErrorController, turbine + ": a legacy model without its record list cannot run");
    TBloxRecCollection records;
    for (int k = 0; k < r.Models->Count; ++k)
        records.AddBytes(reinterpret_cast<const char *>(r.Models->Records[k]));
    auto model = std::make_unique<ControllerModel>(turbine, records);
    // A constant wind is one point; the function of time is held beyond its ends.
    std::vector<std::pair<double, double>> wind;
    if (r.WindCurve && r.WindCurve->Points)
        for (int k = 0; k < r.WindCurve->Count; ++k)
            wind.emplace_back(r.WindCurve->Points[k].X, r.WindCurve->Points[k].Y);
    return std::make_unique<windturbine::WindTurbineController>(std::move(model), std::move(wind), ratingMva, inductionMachine, r);
}

} // namespace orvane
