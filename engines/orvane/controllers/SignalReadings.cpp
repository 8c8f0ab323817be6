#include "engines/orvane/controllers/SignalReadings.h"

#include <cctype>
#include <cmath>
#include <numbers>

namespace orvane {

namespace signalreadings {

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

const char *SensedName(SignalSource source)
{
    switch (source) {
    case SignalSource::SensedBusbar: return "sensed busbar";
    case SignalSource::SensedBranch: return "sensed branch";
    default: return "sensed machine";
    }
}

} // namespace signalreadings

using signalreadings::DegreesPerRadian;
using signalreadings::SensedName;

double SignalReading::sensedValue(const NetworkQuantities &network) const
{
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

SignalReading ReadSignal(const ControllerModel &model, const ControllerModel::SignalBlock &b,
                         const TTSSensedSignalsRec &sensed, const char *owner)
{
    SignalReading r;
    r.seqNo = b.seqNo;
    r.meaning = FindSignal(SignalCategory::Input, b.signal);
    if (!r.meaning)
        throw model.error(b.seqNo, "the input signal " + std::to_string(b.signal) + " is not a signal of the table");
    const std::string what = "the input signal " + std::to_string(b.signal) + " (" + r.meaning->quantity + ")";
    switch (r.meaning->source) {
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
        return r;
    }
    const char *element = SensedName(r.meaning->source);
    if (r.elementSeqNo == 0 || r.typeCode == 0)
        throw model.error(b.seqNo, what + " reads the " + element + ", which " + owner + " does not name");
    const std::optional<SensedReading> sensedReading = SensedSignalReading(b.signal, r.typeCode);
    if (!sensedReading)
        throw model.error(b.seqNo, "this engine gives no value for " + what + " of the " + element + " (type " +
                                       std::to_string(r.typeCode) + ")");
    r.sensed = *sensedReading;
    return r;
}

void PlaceSignal(const ControllerModel &model, SignalReading &r, NetworkQuantities &network)
{
    if (!r.isSensed())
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

double TerminalSignalValue(int signal, const TerminalSignals &s, const TerminalBases &b)
{
    const std::complex<double> power = s.v * std::conj(s.i);
    const double currentAngle = std::abs(s.i) > 0.0 ? std::arg(s.i) : 0.0;
    const double ratingPu = b.ratingMva / b.baseMva;
    switch (signal) {
    case 79: return std::abs(s.v);
    case 80: return s.v.real();
    case 81: return s.v.imag();
    case 78: return s.frequency;
    case 83: return power.real() * b.baseMva;
    case 88: return power.real() / ratingPu;
    case 84: return power.imag() * b.baseMva;
    case 89: return power.imag() / ratingPu;
    case 85: return b.kv > 0.0 ? std::abs(s.i) * b.baseMva / (std::sqrt(3.0) * b.kv) : 0.0;
    case 90: return std::abs(s.i) / ratingPu;
    case 86: return currentAngle;
    case 112: return currentAngle * DegreesPerRadian;
    case 87: return std::abs(s.i) > 0.0 ? std::cos(std::arg(s.v) - currentAngle) : 1.0;
    default: return 0.0;
    }
}

TBloxRecCollection ModelRecords(const TLfModelList &list)
{
    TBloxRecCollection records;
    records.Reserve(list.Count);
    for (int k = 0; k < list.Count; ++k)
        records.AddBytes(reinterpret_cast<const char *>(list.Records[k]));
    return records;
}

} // namespace orvane
