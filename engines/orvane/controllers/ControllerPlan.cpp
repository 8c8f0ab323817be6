#include "engines/orvane/controllers/ControllerPlan.h"

#include "blox/model/bMain.h"
#include "engines/orvane/ControllerArena.h"
#include "engines/orvane/controllers/ControllerKinds.h"
#include "platform/base/Exception.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvane {

namespace {

// The kinds the plan steps itself, by registry code.
enum StepKind : uint8_t {
    kByItsClass = 0,
    kInputSignal = 10,
    kOutput = 11,
    kVariableSetPoint = 12,
    kFixedSetPoint = 13,
    kExternalParameter = 14,
    kControlInput = 15,
    kLag = 16,
    kIntegrator = bCodeIntegrator,
    kPID = bCodePID,
    kSmallSummer = bCodeSmallSummer,
    kRateLimiter = 30,
    kGain = 36,
    kSecondOrderFilter = 44,
};

// Each kind's numbers in data_: its parameters in the order of its head record, then the
// trapezoidal constants and states the step keeps.
namespace steplag { enum { Vmin, Vmax, T, K, C1, X1, Size }; }
namespace stepintegrator { enum { Vmin, Vmax, T, C1, X1, Size }; }
namespace steppid { enum { Vmin, Vmax, T, T2, K, C1, X1, DerivativeGain, DerivativeOffset, State, OldState, Size }; }
namespace steprate { enum { Vmin, Vmax, Falling, Rising, Upper, Lower, Size }; }
namespace stepgain { enum { K, Size }; }
namespace stepfixed { enum { Value, Size }; }
namespace stepfilter { enum { K, W, D, Old0, Old1, Now0, Now1, C0, C1, X0, X1, Size }; }

// The numbers a kind keeps beyond its parameters; -1 for a kind the plan does not step.
int Extra(uint8_t kind, size_t parameters)
{
    auto beyond = [&](int size) { return size - int(parameters); };
    switch (kind) {
    case kInputSignal: case kOutput: case kVariableSetPoint: case kSmallSummer: case kExternalParameter:
    case kControlInput:
        return 0;
    case kFixedSetPoint: return beyond(stepfixed::Size);
    case kLag: return beyond(steplag::Size);
    case kIntegrator: return beyond(stepintegrator::Size);
    case kPID: return beyond(steppid::Size);
    case kRateLimiter: return beyond(steprate::Size);
    case kGain: return beyond(stepgain::Size);
    case kSecondOrderFilter: return beyond(stepfilter::Size);
    default: return -1;
    }
}

// The kinds with one input, which must stand in the first slot for the plan to step them.
bool OneInput(uint8_t kind)
{
    return kind != kInputSignal && kind != kVariableSetPoint && kind != kFixedSetPoint && kind != kSmallSummer &&
           kind != kExternalParameter && kind != kControlInput;
}

} // namespace

void ControllerPlan::build(std::span<const Block> levelOrder, int blockCount, ControllerArena *arena)
{
    std::vector<Op> ops;
    std::vector<double> data;
    classes_.clear();
    blocks_.clear();
    index_.assign(size_t(blockCount) + 1, 0);
    for (size_t k = 0; k < levelOrder.size(); ++k) {
        index_[size_t(levelOrder[k].block->SeqNo)] = uint32_t(k);
        blocks_.push_back(levelOrder[k].block);
    }
    for (const Block &b : levelOrder) {
        Op op;
        ByClass byClass;
        for (int k = 1; k <= MaxBlockInputs; ++k) {
            const int source = b.block->Inputs[size_t(k)].SourceSeqNo;
            if (source != NoSourceBlock)
                byClass.links.emplace_back(source < 0 ? -k : k, index_[size_t(std::abs(source))]);
        }
        const uint8_t kind = b.block->bCode;
        int extra = b.flat && byClass.links.size() <= 3 ? Extra(kind, b.parameters.size()) : -1;
        if (OneInput(kind) && (byClass.links.size() != 1 || byClass.links[0].first != 1))
            extra = -1;
        op.inputs = uint8_t(std::min<size_t>(byClass.links.size(), 3));
        for (size_t i = 0; i < op.inputs; ++i) {
            op.in[i] = byClass.links[i].second;
            if (byClass.links[i].first < 0)
                op.sign |= uint8_t(1u << i);
        }
        for (auto &link : byClass.links)
            link.first = std::abs(link.first);
        if (extra < 0) {
            op.kind = kByItsClass;
            op.data = uint32_t(classes_.size());
            classes_.push_back(std::move(byClass));
        } else {
            op.kind = kind;
            op.data = uint32_t(data.size());
            data.insert(data.end(), b.parameters.begin(), b.parameters.end());
            data.resize(data.size() + size_t(extra), 0.0);
        }
        ops.push_back(op);
    }
    count_ = ops.size();
    const size_t opNumbers = arena ? 0 : ControllerArena::numbersFor(count_ * sizeof(Op));
    const size_t numbers = opNumbers + 2 * count_ + data.size();
    own_.reset();
    double *room = arena ? arena->take(numbers) : (own_ = std::make_unique<double[]>(numbers)).get();
    ops_ = arena ? arena->share(ops).data()
                 : std::uninitialized_copy(ops.begin(), ops.end(), reinterpret_cast<Op *>(room)) - count_;
    y_ = room + opNumbers;
    data_ = y_ + count_;
    yPrev_ = data_ + data.size();
    std::fill(y_, data_, 0.0);
    std::copy(data.begin(), data.end(), data_);
    std::fill(yPrev_, yPrev_ + count_, 0.0);
}

void ControllerPlan::fromClass(size_t k)
{
    const TBInput &out = blocks_[k]->Inputs[0];
    y_[k] = out.Value;
    yPrev_[k] = out.PrevValue;
}

void ControllerPlan::load()
{
    for (size_t k = 0; k < count_; ++k) {
        fromClass(k);
        double *d = data_ + ops_[k].data;
        // The states start from the steady output.
        switch (ops_[k].kind) {
        case kPID:
            d[steppid::State] = d[steppid::OldState] = y_[k];
            break;
        case kSecondOrderFilter:
            d[stepfilter::Old0] = d[stepfilter::Now0] = y_[k];
            d[stepfilter::Old1] = d[stepfilter::Now1] = 0.0;
            break;
        default:
            break;
        }
    }
}

void ControllerPlan::setValue(int seqNo, double value)
{
    const uint32_t k = index_[size_t(seqNo)];
    y_[k] = value;
    if (ops_[k].kind == kByItsClass)
        blocks_[k]->Inputs[0].Value = value;
}

double *ControllerPlan::slot(int seqNo)
{
    const uint32_t k = index_[size_t(seqNo)];
    return ops_[k].kind == kByItsClass ? nullptr : &y_[k];
}

void ControllerPlan::setPrevious(int seqNo, double value)
{
    const uint32_t k = index_[size_t(seqNo)];
    yPrev_[k] = value;
    if (ops_[k].kind == kByItsClass)
        blocks_[k]->Inputs[0].PrevValue = value;
}

void ControllerPlan::beginStep(double t, double h, double maxStep)
{
    stepped_ = false;
    for (size_t k = 0; k < count_; ++k) {
        const Op &op = ops_[k];
        double *d = data_ + op.data;
        const double uPrev = yPrev_[op.in[0]];
        switch (op.kind) {
        case kLag: {
            const double a = h / (h + 2 * d[steplag::T]);
            d[steplag::X1] = a * d[steplag::K];
            d[steplag::C1] = (1 - 2 * a) * yPrev_[k] + d[steplag::X1] * uPrev;
            break;
        }
        case kIntegrator:
            d[stepintegrator::X1] = h / (2 * d[stepintegrator::T]);
            d[stepintegrator::C1] = d[stepintegrator::X1] * uPrev + yPrev_[k];
            break;
        case kPID: {
            const double c = d[steppid::K] * h / (2 * d[steppid::T]);
            d[steppid::X1] = c;
            d[steppid::C1] = c * uPrev + d[steppid::OldState];
            d[steppid::DerivativeGain] = d[steppid::K] * d[steppid::T2] / h;
            d[steppid::DerivativeOffset] = -d[steppid::DerivativeGain] * uPrev;
            break;
        }
        case kRateLimiter:
            d[steprate::Upper] = std::min(d[steprate::Vmax], yPrev_[k] + h * d[steprate::Rising]);
            d[steprate::Lower] = std::max(d[steprate::Vmin], yPrev_[k] + h * d[steprate::Falling]);
            break;
        case kSecondOrderFilter: {
            // x' = A x + B u with A = [0 1; -w^2 -2dw], B = [0; K w^2]: (I - hA/2) x1 = (I + hA/2)
            // x0 + hB (u0 + u1) / 2, solved once per step for x1 = C + X u1.
            const double w2 = d[stepfilter::W] * d[stepfilter::W], a = 2 * d[stepfilter::D] * d[stepfilter::W], g = h / 2;
            // M = I - g A = [1, -g; g w2, 1 + g a], its inverse by the determinant.
            const double det = 1 + g * a + g * g * w2;
            const double m00 = (1 + g * a) / det, m01 = g / det, m10 = -g * w2 / det, m11 = 1 / det;
            // r = (I + g A) x0 + g B u0.
            const double r0 = d[stepfilter::Old0] + g * d[stepfilter::Old1];
            const double r1 = -g * w2 * d[stepfilter::Old0] + (1 - g * a) * d[stepfilter::Old1] + g * d[stepfilter::K] * w2 * uPrev;
            d[stepfilter::C0] = m00 * r0 + m01 * r1;
            d[stepfilter::C1] = m10 * r0 + m11 * r1;
            const double b1 = g * d[stepfilter::K] * w2;
            d[stepfilter::X0] = m01 * b1;
            d[stepfilter::X1] = m11 * b1;
            break;
        }
        case kByItsClass: {
            TbMain *b = blocks_[k];
            for (const auto &[slot, source] : classes_[op.data].links)
                b->Inputs[size_t(slot)].PrevValue = yPrev_[source];
            b->SetTrapConstants(t, h, 0.0, maxStep);
            break;
        }
        default:
            break;
        }
    }
}

double ControllerPlan::iterate(double time)
{
    double largest = 0.0;
    for (size_t k = 0; k < count_; ++k) {
        const Op &op = ops_[k];
        double *d = data_ + op.data;
        const double u = y_[op.in[0]];
        const double old = y_[k];
        double v = old;
        bool source = false;
        switch (op.kind) {
        case kInputSignal: case kVariableSetPoint: case kExternalParameter: case kControlInput:
            source = true;
            break;
        case kFixedSetPoint:
            v = d[stepfixed::Value];
            source = true;
            break;
        case kOutput:
            v = u;
            break;
        case kLag:
            v = d[steplag::C1] + d[steplag::X1] * u;
            v = v > d[steplag::Vmax] ? d[steplag::Vmax] : v < d[steplag::Vmin] ? d[steplag::Vmin] : v;
            break;
        case kIntegrator:
            v = d[stepintegrator::C1] + d[stepintegrator::X1] * u;
            v = v > d[stepintegrator::Vmax] ? d[stepintegrator::Vmax] : v < d[stepintegrator::Vmin] ? d[stepintegrator::Vmin] : v;
            break;
        case kPID:
            d[steppid::State] = std::clamp(d[steppid::X1] * u + d[steppid::C1], d[steppid::Vmin], d[steppid::Vmax]);
            v = std::clamp(d[steppid::State] + d[steppid::DerivativeGain] * u + d[steppid::DerivativeOffset] + u * d[steppid::K],
                           d[steppid::Vmin], d[steppid::Vmax]);
            break;
        case kSmallSummer:
            v = 0.0;
            for (int i = 0; i < op.inputs; ++i)
                v += (op.sign >> i & 1 ? -1 : 1) * y_[op.in[i]];
            break;
        case kRateLimiter:
            v = u > d[steprate::Upper] ? d[steprate::Upper] : u >= d[steprate::Lower] ? u : d[steprate::Lower];
            break;
        case kGain:
            v = d[stepgain::K] * u;
            break;
        case kSecondOrderFilter:
            d[stepfilter::Now0] = d[stepfilter::C0] + d[stepfilter::X0] * u;
            d[stepfilter::Now1] = d[stepfilter::C1] + d[stepfilter::X1] * u;
            v = d[stepfilter::Now0];
            break;
        default: {
            TbMain *b = blocks_[k];
            for (const auto &[slot, source] : classes_[op.data].links) {
                TBInput &in = b->Inputs[size_t(slot)];
                in.Value = y_[source];
                in.Known = true;
            }
            double change = 0.0;
            try {
                bool changed = false;
                b->CalculateOutputUsingTrapEquation(changed, time);
                change = b->ReportError();
            } catch (const std::exception &e) {
                throw Failure{b->SeqNo, MessageOf(e).toStdString() + " at " + controllers::MessageNumber(time) + " s"};
            }
            v = y_[k] = b->Inputs[0].Value;
            if (!std::isfinite(v))
                throw Failure{b->SeqNo, "its output is not a number at " + controllers::MessageNumber(time) + " s"};
            largest = std::max(largest, change);
            continue;
        }
        }
        if (!std::isfinite(v))
            throw Failure{blocks_[k]->SeqNo, "its output is not a number at " + controllers::MessageNumber(time) + " s"};
        y_[k] = v;
        if (!source)
            largest = std::max(largest, std::abs(v - old));
    }
    return largest;
}

void ControllerPlan::accept(double h, double hNext, double t)
{
    // The blocks take the times in single precision.
    const float A = float(h), B = float(hNext), C = float(t);
    const double r = A > 1E-6 ? double(B) / A : 1;
    stepped_ = true;
    for (size_t k = 0; k < count_; ++k) {
        const Op &op = ops_[k];
        double *d = data_ + op.data;
        switch (op.kind) {
        case kVariableSetPoint: case kFixedSetPoint: case kExternalParameter: case kControlInput: case kRateLimiter:
            // Held, not extrapolated.
            yPrev_[k] = y_[k];
            continue;
        case kPID:
            d[steppid::OldState] = d[steppid::State];
            break;
        case kSecondOrderFilter:
            d[stepfilter::Old0] = d[stepfilter::Now0];
            d[stepfilter::Old1] = d[stepfilter::Now1];
            break;
        case kByItsClass:
            try {
                blocks_[k]->BlockStoreOldStates(A, B, C);
            } catch (const std::exception &e) {
                throw Failure{blocks_[k]->SeqNo, MessageOf(e).toStdString() + " at " + controllers::MessageNumber(t) + " s"};
            }
            fromClass(k);
            continue;
        default:
            break;
        }
        // The output extrapolated to the next step's end: the prediction its first iteration
        // starts from.
        const double old = y_[k];
        y_[k] = old + (old - yPrev_[k]) * r;
        yPrev_[k] = old;
    }
}

void ControllerPlan::reject(double t)
{
    stepped_ = false;
    for (size_t k = 0; k < count_; ++k) {
        const Op &op = ops_[k];
        double *d = data_ + op.data;
        switch (op.kind) {
        case kFixedSetPoint:
            continue;
        case kPID:
            d[steppid::State] = d[steppid::OldState];
            break;
        case kSecondOrderFilter:
            d[stepfilter::Now0] = d[stepfilter::Old0];
            d[stepfilter::Now1] = d[stepfilter::Old1];
            break;
        case kByItsClass:
            blocks_[k]->StepBack(float(t));
            fromClass(k);
            continue;
        default:
            break;
        }
        y_[k] = yPrev_[k];
    }
}

} // namespace orvane
