#include "engines/orvane/controllers/ShuntModelController.h"

#include "engines/orvane/controllers/ControllerModel.h"
#include "engines/orvane/controllers/SignalReadings.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace orvane {

namespace shuntmodel {

constexpr int kExternalParameter = 14, kControlInput = 15, kOutput = 11, kInputSignal = 10;
constexpr int OutputConductance = 5, OutputSusceptance = 6, OutputRealError = 9, OutputReactiveError = 10;

class ShuntModelController : public ShuntController {
public:
    ShuntModelController(std::unique_ptr<ControllerModel> model, const TTSCtrlShuntRec &r, const TerminalBases &bases)
        : model_(std::move(model)), bases_(bases)
    {
        std::map<int, double> parameters;
        if (r.ExtParamCount < 0 || (r.ExtParamCount > 0 && !r.ExtParams))
            throw model_->error(0, "the record's external parameters are missing");
        for (int k = 0; k < r.ExtParamCount; ++k)
            parameters[r.ExtParams[k].Number] = r.ExtParams[k].Value;
        for (const ControllerModel::SignalBlock &b : model_->signalBlocks()) {
            switch (b.kind) {
            case kInputSignal: {
                SignalReading reading = ReadSignal(*model_, b, r.Sensed, "the shunt's record");
                if (!reading.isSensed() && reading.meaning->source != SignalSource::Terminal)
                    throw model_->error(b.seqNo, "this engine gives no value for the input signal " +
                                                     std::to_string(b.signal) + " (" + reading.meaning->quantity +
                                                     ") to a controlled shunt's model");
                readings_.push_back(reading);
                break;
            }
            case kOutput:
                if (b.signal != OutputConductance && b.signal != OutputSusceptance && b.signal != OutputRealError &&
                    b.signal != OutputReactiveError)
                    throw model_->error(b.seqNo, "this engine drives no output signal " + std::to_string(b.signal) +
                                                     " of a controlled shunt");
                outputs_.push_back(b);
                break;
            case kExternalParameter: case kControlInput: {
                // A block the element gives no value keeps the value a new parameter has: 0.
                const auto given = parameters.find(b.seqNo);
                values_.emplace_back(b.seqNo, given == parameters.end() ? 0.0 : given->second);
                if (given != parameters.end())
                    parameters.erase(given);
                break;
            }
            default:
                break;
            }
        }
        if (!parameters.empty())
            throw model_->error(parameters.begin()->first, "the record gives an external parameter's value for a block "
                                                           "that is no external parameter or control input");
    }

    void initialise(const TerminalSignals &s, const ShuntMultipliers &initial, NetworkQuantities &network) override
    {
        network_ = &network;
        for (SignalReading &r : readings_)
            PlaceSignal(*model_, r, network);
        setSources(s);
        for (const auto &[seqNo, value] : values_)
            model_->setSource(seqNo, value);
        for (const ControllerModel::SignalBlock &b : outputs_)
            if (b.signal == OutputConductance || b.signal == OutputSusceptance)
                model_->setInitialOutput(b.seqNo, b.signal == OutputConductance ? initial.g : initial.b);
        model_->initialise(network.arena());
    }
    void beginStep(double t, double h, double maxStep) override { model_->beginStep(t, h, maxStep); }
    double iterate(const TerminalSignals &s, double time, ShuntMultipliers &out) override
    {
        setSources(s);
        const double change = model_->iterate(time);
        for (const ControllerModel::SignalBlock &b : outputs_) {
            if (b.signal == OutputConductance)
                out.g = model_->output(b.seqNo);
            else if (b.signal == OutputSusceptance)
                out.b = model_->output(b.seqNo);
        }
        return change;
    }
    void accept(double h, double hNext, double t) override { model_->accept(h, hNext, t); }
    void reject(double t) override { model_->reject(t); }
    std::optional<double> blockOutput(int ordinal) const override
    {
        if (ordinal < 1 || ordinal > model_->blockCount())
            return std::nullopt;
        return model_->output(ordinal);
    }
    std::vector<std::pair<std::string, std::string>> resultFiles(int seqNo) const override
    {
        return {{model_->resultsFileName(seqNo), model_->resultsFile()}};
    }

private:
    void setSources(const TerminalSignals &s)
    {
        for (const SignalReading &r : readings_)
            model_->setSource(r.seqNo, r.isSensed() ? r.sensedValue(*network_) : TerminalSignalValue(r.meaning->number, s, bases_));
    }

    std::unique_ptr<ControllerModel> model_;
    TerminalBases bases_;
    NetworkQuantities *network_ = nullptr;
    std::vector<SignalReading> readings_;
    std::vector<ControllerModel::SignalBlock> outputs_;
    std::vector<std::pair<int, double>> values_; // external parameters and control inputs
};

} // namespace shuntmodel

std::unique_ptr<ShuntController> MakeShuntModelController(const TTSCtrlShuntRec &r, const std::string &shunt,
                                                           const TerminalBases &bases)
{
    if (!r.Models)
        return nullptr;
    if (r.Models->Count <= 0)
        throw EngineCodedError(kErrorController, shunt + " controller: a legacy model without its record list cannot run");
    return std::make_unique<shuntmodel::ShuntModelController>(
        std::make_unique<ControllerModel>(shunt + " controller", ModelRecords(*r.Models)), r, bases);
}

} // namespace orvane
