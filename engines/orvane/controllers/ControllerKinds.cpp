#include "engines/orvane/controllers/ControllerKinds.h"

#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/bMain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace orvane::controllers {

namespace {

using enum FieldType;

constexpr double NoLimit = 999.9;

constexpr KindField InputSignalFields[] = {{"signal", 8, Integer, NoSignal}};
constexpr KindField OutputFields[] = {{"input1", 8, Source, NoSourceBlock}, {"signal", 12, Integer, NoSignal}};
constexpr KindField FixedSetPointFields[] = {{"SetValue", 8, Real, 0.0}};
constexpr KindField LagFields[] = {{"input1", 8, Source, NoSourceBlock},
                                   {"Vmin", 12, Real, -NoLimit},
                                   {"Vmax", 16, Real, NoLimit},
                                   {"T", 20, Real, 0.001},
                                   {"K", 24, Real, 0.001}};
constexpr KindField IntegratorFields[] = {{"input1", 8, Source, NoSourceBlock},
                                          {"Vmin", 12, Real, -NoLimit},
                                          {"Vmax", 16, Real, NoLimit},
                                          {"T", 20, Real, 0.001}};
constexpr KindField SummerFields[] = {{"input1", 8, Source, NoSourceBlock},  {"input2", 12, Source, NoSourceBlock},
                                      {"input3", 16, Source, NoSourceBlock}, {"marker", 20, Integer, SummerMarker},
                                      {"sector1", 24, Integer, 1},           {"sector2", 28, Integer, 2},
                                      {"sector3", 32, Integer, OutputSectorCode}, {"sector4", 36, Integer, 3}};
constexpr KindField GainFields[] = {{"input1", 8, Source, NoSourceBlock}, {"K", 12, Real, 0.0}};
constexpr KindField PidFields[] = {{"input1", 8, Source, NoSourceBlock}, {"Vmin", 12, Real, -NoLimit},
                                   {"Vmax", 16, Real, NoLimit},          {"T", 20, Real, 0.001},
                                   {"T2", 24, Real, 0.001},              {"K", 28, Real, 1.0}};
constexpr KindField DelayFields[] = {{"input1", 8, Source, NoSourceBlock}, {"Param", 12, Real, 0.0}};
constexpr KindField RateLimiterFields[] = {{"input1", 8, Source, NoSourceBlock}, {"Vmin", 12, Real, -NoLimit},
                                           {"Vmax", 16, Real, NoLimit},          {"FallingRate", 20, Real, -1.0},
                                           {"RisingRate", 24, Real, 1.0}};
constexpr KindField FilterFields[] = {{"input1", 8, Source, NoSourceBlock}, {"K", 12, Real, 1.0},
                                      {"w", 16, Real, 10.0}, {"d", 20, Real, 0.05}};

constexpr EvaluatedKind Kinds[] = {
    {"InputSignal", 10, InputSignalFields}, {"Output", 11, OutputFields},
    {"VariableSetPoint", 12, {}},           {"FixedSetPoint", 13, FixedSetPointFields},
    {"Lag", 16, LagFields},                 {"Integrator", bCodeIntegrator, IntegratorFields},
    {"PID", bCodePID, PidFields},           {"Delay", 22, DelayFields},
    {"SmallSummer", bCodeSmallSummer, SummerFields}, {"RateLimiter", 30, RateLimiterFields},
    {"Gain", 36, GainFields},               {"SecondOrderFilter", 44, FilterFields},
};

// A limit is set when its magnitude is not 999.9, to a relative 0.0005 per cent.
bool LimitIsSet(double x) { return std::abs(std::abs(x) - NoLimit) > 5e-6 * NoLimit; }

// The storage every kind here shares: its fields read from and written to the head record by
// its row of the table, the parameters kept by name order.
class TbTabled : public TbMain {
public:
    TbTabled(const EvaluatedKind &AKind, uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
        : TbMain(AbCode, AOwner, AWidth, AHeight), FKind(AKind)
    {
        for (const KindField &f : FKind.fields)
            if (f.type == Source)
                ++MaxInputs;
            else
                FValues.push_back(f.defaultValue);
    }

    void ReadBodyRecord(TRecObj &ARec) override
    {
        std::vector<int32_t> sources;
        ReadKindFields(FKind, ARec, sources, FValues);
        for (size_t k = 0; k < sources.size(); ++k) {
            Inputs[k + 1].SourceSeqNo = sources[k];
            if (sources[k] != NoSourceBlock)
                SetNoInputs(noInputs() + 1);
        }
    }

    void WriteBodyRecords(TRecObj &ARec) override
    {
        TbMain::WriteBodyRecords(ARec);
        int input = 0;
        size_t value = 0;
        for (const KindField &f : FKind.fields) {
            if (f.type == Real)
                ARec.AddR4(FValues[value++]);
            else if (f.type == Integer)
                ARec.AddI4(static_cast<int32_t>(FValues[value++]));
            else
                ARec.AddI4(Inputs[size_t(++input)].SourceSeqNo);
        }
    }

    // The base's steps without their monitor traces, which no monitor reads while the engine
    // runs and which would cost a text per block and iteration.
    void SetTrapConstants(double, double, double, double) override {}
    void CalculateOutputUsingTrapEquation(bool &AChanged, double) override
    {
        AChanged = false;
        OldOutput = Inputs[0].Value;
        Inputs[0].Value = OutputValueFromInputs();
        bError = std::abs(Inputs[0].Value - OldOutput);
    }

    // Inputs enter the first free slot.
    bool AssignConnection(int ASourceSeqNo) override
    {
        for (int i = 1; i <= MaxInputs; ++i)
            if (Inputs[size_t(i)].SourceSeqNo == NoSourceBlock) {
                Inputs[size_t(i)].SourceSeqNo = ASourceSeqNo;
                SetNoInputs(noInputs() + 1);
                return true;
            }
        return false;
    }

protected:
    // The parameter by its place among the kind's non-source fields.
    double P(size_t AIndex) const { return FValues[AIndex]; }
    double u() const { return Inputs[1].Value; }
    double uPrev() const { return Inputs[1].PrevValue; }
    double &y() { return Inputs[0].Value; }

private:
    const EvaluatedKind &FKind;
    std::vector<double> FValues;
};

// Sources: their output is set by the evaluator, they start the evaluation order and have no
// step error.
class TbSource : public TbTabled {
public:
    using TbTabled::TbTabled;
    double OutputValueFromInputs() override { return Inputs[0].Value; }
    bool InputOrOutputUnresolved() override { return !Inputs[0].Known; }
    bool SetLevel(bool, int, const TBlockColl &) override
    {
        if (Level != 0)
            return false;
        Level = 1;
        return true;
    }
    double ReportError() override { return 0; }
};

class TbInputSignal : public TbSource {
public:
    using TbSource::TbSource;
};

class TbVariableSetPoint : public TbSource {
public:
    using TbSource::TbSource;
    // A set point is held, not extrapolated.
    void ExtrapolateOutput(double) override
    {
        OldOutput = Inputs[0].Value;
        Inputs[0].TraceValue = Inputs[0].Value;
    }
    void BlockStoreOldStates(float, float, float) override { Inputs[0].PrevValue = Inputs[0].Value; }
    void ClearValues() override
    {
        Inputs[0].Known = false;
        Inputs[0].Value = 0;
    }
};

class TbFixedSetPoint : public TbSource {
public:
    using TbSource::TbSource;
    void ReadBodyRecord(TRecObj &ARec) override
    {
        TbSource::ReadBodyRecord(ARec);
        ClearValues();
    }
    double OutputValueFromInputs() override { return P(0); }
    bool HasInputs() override { return true; }
    bool CanAndHaveSetUnknownInputValue() override { return false; }
    void ClearValues() override
    {
        TbSource::ClearValues();
        SetOutput(P(0));
        Inputs[0].TraceValue = P(0);
    }
    void StepBack(float) override {}
    void BlockStoreOldStates(float, float, float) override { Inputs[0].PrevValue = Inputs[0].Value; }
};

class TbOutput : public TbTabled {
public:
    TbOutput(const EvaluatedKind &AKind, uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
        : TbTabled(AKind, AbCode, AOwner, AWidth, AHeight)
    {
        OutputsAllowed = 0;
    }
    double OutputValueFromInputs() override { return Inputs[1].Value; }
    bool InputOrOutputUnresolved() override { return !Inputs[0].Known; }
};

// The limited one-input kinds: limits by their stored values (±999.9 when not set).
class TbLimited : public TbTabled {
public:
    using TbTabled::TbTabled;
    double LowerLimit() override { return P(0); }
    double UpperLimit() override { return P(1); }
    double ApplyLimits(double x)
    {
        double r = x;
        if (LimitIsSet(P(1)))
            r = std::min(P(1), r);
        if (LimitIsSet(P(0)))
            r = std::max(P(0), r);
        Limited = r != x;
        return r;
    }
    // The trapezoidal step of a first-order kind: y = trapC1 + trapX1 u, held within the limits.
    void CalculateOutputUsingTrapEquation(bool &AChanged, double) override
    {
        OldOutput = y();
        double v = FTrapC1 + FTrapX1 * u();
        AChanged = false;
        if (v > UpperLimit()) {
            v = UpperLimit();
            AChanged = true;
        } else if (v < LowerLimit()) {
            v = LowerLimit();
            AChanged = true;
        }
        y() = v;
        bError = std::abs(y() - OldOutput);
    }

protected:
    double FTrapC1 = 0, FTrapX1 = 0;
};

class TbLag : public TbLimited {
public:
    using TbLimited::TbLimited;
    double T() const { return P(2); }
    double K() const { return P(3); }
    double OutputValueFromInputs() override { return ApplyLimits(u() * K()); }
    double UnlimitedOutputValue() override { return u() * K(); }
    bool CanAndHaveSetUnknownInputValue() override
    {
        if (!Inputs[0].Known || Inputs[1].Known)
            return false;
        if (ApplyLimits(y()) != y())
            throw EBloxBlock(QStringLiteral("Output greater than limits for block %1 in CanAndHaveSetUnknownInputValue")
                                 .arg(SeqNo));
        if (K() == 0)
            throw EBloxBlock(QStringLiteral("The gain of block %1 is 0, so its input cannot follow from its output")
                                 .arg(SeqNo));
        Inputs[1].Value = y() / K();
        Inputs[1].Known = true;
        return true;
    }
    double OutputMismatch() override
    {
        const double free = UnlimitedOutputValue();
        if ((Inputs[0].Value == P(1) && free > P(1)) || (Inputs[0].Value == P(0) && free < P(0)))
            return 0;
        return Inputs[0].Value - free;
    }
    void SetTrapConstants(double, double AStep, double, double) override
    {
        const double a = AStep / (AStep + 2 * T());
        FTrapX1 = a * K();
        FTrapC1 = (1 - 2 * a) * Inputs[0].PrevValue + FTrapX1 * uPrev();
    }
};

// The kinds with an integral part: at rest only with a zero input, whatever their output.
class TbIntegrating : public TbLimited {
public:
    using TbLimited::TbLimited;
    // Without an input the output is -999.
    bool HasInputs() override
    {
        if (Inputs[1].SourceSeqNo == NoSourceBlock) {
            Inputs[0].Value = -999;
            Inputs[0].Known = true;
            OutputFixed();
        }
        return false;
    }
    bool CanAndHaveSetUnknownInputValue() override
    {
        if (Inputs[1].Known)
            return false;
        Inputs[1].Value = 0;
        Inputs[1].Known = true;
        return true;
    }
    bool CanSetInputValueAnyway(int, double &AValue, bool &, const TBlockColl &) override
    {
        AValue = 0;
        return true;
    }
    double OutputMismatch() override { return u(); }

protected:
    virtual void OutputFixed() {}
};

class TbIntegrator : public TbIntegrating {
public:
    using TbIntegrating::TbIntegrating;
    double T() const { return P(2); }
    void SetTrapConstants(double, double AStep, double, double) override
    {
        FTrapX1 = AStep / (2 * T());
        FTrapC1 = FTrapX1 * uPrev() + Inputs[0].PrevValue;
    }
};

class TbSmallSummer : public TbTabled {
public:
    TbSmallSummer(const EvaluatedKind &AKind, uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
        : TbTabled(AKind, AbCode, AOwner, 30, 30)
    {
    }
    double OutputValueFromInputs() override
    {
        if (!AllInputsResolved())
            throw EBloxBlock(QStringLiteral("One or more inputs undefined for SmallSummer : %1 in OutputValueFromInputs")
                                 .arg(SeqNo));
        int known = 0;
        const double sum = SignedSum(known);
        if (known < 2)
            throw EBloxBlock(QStringLiteral("Less than two input defined for SmallSummer : %1 in OutputValueFromInputs")
                                 .arg(SeqNo));
        return sum;
    }
    bool CanAndHaveSetUnknownInputValue() override
    {
        if (AllInputsResolved() || !Inputs[0].Known)
            return false;
        int known = 0, unknown = 0;
        const double s = SignedSum(known);
        for (int i = 1; i <= MaxBlockInputs; ++i)
            if (Inputs[size_t(i)].SourceSeqNo != NoSourceBlock && !Inputs[size_t(i)].Known)
                unknown = unknown ? -1 : i;
        if (unknown <= 0)
            return false;
        TBInput &k = Inputs[size_t(unknown)];
        k.Value = (k.SourceSeqNo < 0 ? -1 : 1) * (Inputs[0].Value - s);
        k.Known = true;
        return true;
    }

    // In a step every input is known: the signed sum alone.
    void CalculateOutputUsingTrapEquation(bool &AChanged, double) override
    {
        AChanged = false;
        OldOutput = Inputs[0].Value;
        int known = 0;
        Inputs[0].Value = SignedSum(known);
        bError = std::abs(Inputs[0].Value - OldOutput);
    }

private:
    double SignedSum(int &AKnown) const
    {
        double sum = 0;
        for (int i = 1; i <= MaxInputs; ++i) {
            const TBInput &in = Inputs[size_t(i)];
            if (in.SourceSeqNo == NoSourceBlock || !in.Known)
                continue;
            sum += (in.SourceSeqNo < 0 ? -1 : 1) * in.Value;
            ++AKnown;
        }
        return sum;
    }
};

class TbGain : public TbTabled {
public:
    using TbTabled::TbTabled;
    double OutputValueFromInputs() override { return P(0) * u(); }
    bool CanAndHaveSetUnknownInputValue() override
    {
        if (!Inputs[0].Known || Inputs[1].Known || P(0) == 0)
            return false;
        Inputs[1].Value = y() / P(0);
        Inputs[1].Known = true;
        return true;
    }
};

// K (1 + 1/(sT) + s T2): the integral part trapezoidal and held within the limits, so that the
// output leaves a limit as soon as the input turns; the derivative part a backward difference.
class TbPID : public TbIntegrating {
public:
    using TbIntegrating::TbIntegrating;
    double T() const { return P(2); }
    double T2() const { return P(3); }
    double K() const { return P(4); }
    void InitialiseStates() override { FState = FOldState = y(); }
    void SetTrapConstants(double, double AStep, double, double) override
    {
        const double c = K() * AStep / (2 * T());
        FTrapX1 = c;
        FTrapC1 = c * uPrev() + FOldState;
        FDerivativeGain = K() * T2() / AStep;
        FDerivativeOffset = -FDerivativeGain * uPrev();
    }
    void CalculateOutputUsingTrapEquation(bool &AChanged, double) override
    {
        AChanged = false;
        OldOutput = y();
        FState = Clamp(FTrapX1 * u() + FTrapC1, AChanged);
        y() = Clamp(FState + FDerivativeGain * u() + FDerivativeOffset + u() * K(), AChanged);
        bError = std::abs(y() - OldOutput);
    }
    void BlockStoreOldStates(float A, float B, float C) override
    {
        FOldState = FState;
        TbLimited::BlockStoreOldStates(A, B, C);
    }
    void StepBack(float ATime) override
    {
        FState = FOldState;
        TbLimited::StepBack(ATime);
    }

protected:
    void OutputFixed() override { FState = std::clamp(Inputs[0].Value, LowerLimit(), UpperLimit()); }

private:
    double Clamp(double v, bool &AChanged)
    {
        if (v > UpperLimit() || v < LowerLimit())
            AChanged = true;
        return std::clamp(v, LowerLimit(), UpperLimit());
    }
    double FState = 0, FOldState = 0, FDerivativeGain = 0, FDerivativeOffset = 0;
};

// A pure delay: its input's samples kept as far back as the delay and the margin reach, the
// output interpolated in them.
class TbDelay : public TbTabled {
public:
    using TbTabled::TbTabled;
    double Delay() const { return P(0); }
    double OutputValueFromInputs() override { return u(); }
    bool CanAndHaveSetUnknownInputValue() override
    {
        if (!Inputs[0].Known || Inputs[1].Known)
            return false;
        Inputs[1].Value = y();
        Inputs[1].Known = true;
        return true;
    }
    // The past is taken as constant.
    void InitialiseStates() override
    {
        FHistory.clear();
        FHead = 0;
        FHistory.push_back({-100.0, u()});
        FHistory.push_back({0.0, u()});
    }
    void SetTrapConstants(double, double, double, double AMargin) override { FMargin = AMargin; }
    void ExtrapolateOutput(double) override {}
    void CalculateOutputUsingTrapEquation(bool &, double ATime) override
    {
        OldOutput = y();
        if (Samples() < 2)
            throw EBloxBlock(QStringLiteral("Too few storage elements in ubDelay.CalculateOutputUsingTrapEquation"));
        // A step repeated overwrites its sample.
        if (FHistory.back().first >= ATime)
            FHistory.back() = {ATime, u()};
        else
            FHistory.push_back({ATime, u()});
        const double tau = ATime - Delay();
        size_t k = FHead;
        while (k < FHistory.size() && FHistory[k].first <= tau)
            ++k;
        if (k == FHead)
            throw EBloxBlock(QStringLiteral("Serious logic error in ubDelay.CalculateOutputUsingTrapEquation"));
        if (k == FHistory.size())
            k = FHistory.size() - 1; // beyond the last sample: extrapolated from the last two
        const auto &[t0, v0] = FHistory[k - 1];
        const auto &[t1, v1] = FHistory[k];
        y() = v0 + (tau - t0) * (v1 - v0) / (t1 - t0);
        bError = std::abs(y() - OldOutput);
    }
    // A refused step's samples go with it.
    void StepBack(float ATime) override
    {
        while (Samples() > 2 && FHistory.back().first > ATime)
            FHistory.pop_back();
        TbTabled::StepBack(ATime);
    }
    void BlockStoreOldStates(float A, float B, float C) override
    {
        if (Samples() < 2)
            throw EBloxBlock(QStringLiteral("Too few storage elements in ubDelay.SetTrapConstants"));
        while (Samples() > 2 && FHistory[FHead + 1].first < C - Delay() - FMargin)
            ++FHead;
        // The dropped samples' room is taken back now and then, so that the history keeps its
        // capacity and a step allocates nothing.
        if (FHead > 64 && FHead * 2 > FHistory.size()) {
            FHistory.erase(FHistory.begin(), FHistory.begin() + std::ptrdiff_t(FHead));
            FHead = 0;
        }
        Inputs[0].PrevValue = Inputs[0].Value;
    }

private:
    size_t Samples() const { return FHistory.size() - FHead; }
    std::vector<std::pair<double, double>> FHistory;
    size_t FHead = 0;
    double FMargin = 0;
};

// Limits on the output's value and on its rate of change.
class TbRateLimiter : public TbLimited {
public:
    using TbLimited::TbLimited;
    double Falling() const { return P(2); }
    double Rising() const { return P(3); }
    double OutputValueFromInputs() override { return ApplyLimits(u()); }
    double UnlimitedOutputValue() override { return u(); }
    double OutputMismatch() override
    {
        if ((y() == P(1) && u() > P(1)) || (y() == P(0) && u() < P(0)))
            return 0;
        return y() - u();
    }
    bool CanAndHaveSetUnknownInputValue() override
    {
        if (!Inputs[0].Known || y() >= P(1) || y() <= P(0) || Inputs[1].Known)
            return false;
        Inputs[1].Value = y();
        Inputs[1].Known = true;
        return true;
    }
    void SetTrapConstants(double, double AStep, double, double) override
    {
        FUpper = std::min(P(1), Inputs[0].PrevValue + AStep * Rising());
        FLower = std::max(P(0), Inputs[0].PrevValue + AStep * Falling());
    }
    void CalculateOutputUsingTrapEquation(bool &AChanged, double) override
    {
        OldOutput = y();
        const double x = u();
        AChanged = x > FUpper || x < FLower;
        y() = x > FUpper ? FUpper : x >= FLower ? x : FLower;
        bError = std::abs(y() - OldOutput);
    }
    void ExtrapolateOutput(double) override {}
    void BlockStoreOldStates(float, float, float) override { Inputs[0].PrevValue = Inputs[0].Value; }

private:
    double FUpper = 0, FLower = 0;
};

// K w^2 / (s^2 + 2 d w s + w^2) by the trapezoidal rule on its two states, the output and its
// rate of change.
class TbSecondOrderFilter : public TbTabled {
public:
    using TbTabled::TbTabled;
    double K() const { return P(0); }
    double W() const { return P(1); }
    double D() const { return P(2); }
    double OutputValueFromInputs() override { return K() * u(); }
    double OutputMismatch() override { return y() - K() * u(); }
    bool CanAndHaveSetUnknownInputValue() override
    {
        if (!Inputs[0].Known || Inputs[1].Known || K() == 0)
            return false;
        Inputs[1].Value = y() / K();
        Inputs[1].Known = true;
        return true;
    }
    void InitialiseStates() override
    {
        FOld = {y(), 0.0};
        FNow = FOld;
    }
    // x' = A x + B u with A = [0 1; -w^2 -2dw], B = [0; K w^2]: (I - hA/2) x1 = (I + hA/2) x0
    // + hB (u0 + u1) / 2, solved once per step for x1 = C + X u1.
    void SetTrapConstants(double, double AStep, double, double) override
    {
        const double w2 = W() * W(), a = 2 * D() * W(), g = AStep / 2;
        // M = I - g A = [1, -g; g w2, 1 + g a], its inverse by the determinant.
        const double det = 1 + g * a + g * g * w2;
        const double m00 = (1 + g * a) / det, m01 = g / det, m10 = -g * w2 / det, m11 = 1 / det;
        // r = (I + g A) x0 + g B u0.
        const double r0 = FOld[0] + g * FOld[1];
        const double r1 = -g * w2 * FOld[0] + (1 - g * a) * FOld[1] + g * K() * w2 * uPrev();
        FC = {m00 * r0 + m01 * r1, m10 * r0 + m11 * r1};
        const double b1 = g * K() * w2;
        FX = {m01 * b1, m11 * b1};
    }
    void CalculateOutputUsingTrapEquation(bool &AChanged, double) override
    {
        AChanged = false;
        OldOutput = y();
        FNow = {FC[0] + FX[0] * u(), FC[1] + FX[1] * u()};
        y() = FNow[0];
        bError = std::abs(y() - OldOutput);
    }
    void BlockStoreOldStates(float A, float B, float C) override
    {
        FOld = FNow;
        TbTabled::BlockStoreOldStates(A, B, C);
    }
    void StepBack(float ATime) override
    {
        FNow = FOld;
        TbTabled::StepBack(ATime);
    }

private:
    std::array<double, 2> FOld{}, FNow{}, FC{}, FX{};
};

template <class T> TBlockConstructor Maker(const EvaluatedKind &AKind)
{
    const EvaluatedKind *kind = &AKind;
    return [kind](uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight) -> std::unique_ptr<TbMain> {
        return std::make_unique<T>(*kind, AbCode, AOwner, AWidth, AHeight);
    };
}

TBlockConstructor MakerOf(const EvaluatedKind &AKind)
{
    switch (AKind.bCode) {
    case 10: return Maker<TbInputSignal>(AKind);
    case 11: return Maker<TbOutput>(AKind);
    case 12: return Maker<TbVariableSetPoint>(AKind);
    case 13: return Maker<TbFixedSetPoint>(AKind);
    case 16: return Maker<TbLag>(AKind);
    case bCodeIntegrator: return Maker<TbIntegrator>(AKind);
    case bCodePID: return Maker<TbPID>(AKind);
    case 22: return Maker<TbDelay>(AKind);
    case bCodeSmallSummer: return Maker<TbSmallSummer>(AKind);
    case 30: return Maker<TbRateLimiter>(AKind);
    case 36: return Maker<TbGain>(AKind);
    case 44: return Maker<TbSecondOrderFilter>(AKind);
    default: return {};
    }
}

} // namespace

std::span<const EvaluatedKind> EvaluatedKinds() { return Kinds; }

std::string MessageNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

void ReadKindFields(const EvaluatedKind &kind, TRecObj &record, std::vector<int32_t> &sources,
                    std::vector<double> &values)
{
    record.ResetCursor();
    QString tag;
    int32_t type = 0;
    record.GetBase(tag, type);
    sources.clear();
    values.clear();
    for (const KindField &f : kind.fields) {
        if (f.type == FieldType::Real) {
            double v = 0;
            record.GetR4(v);
            values.push_back(v);
            continue;
        }
        int32_t v = 0;
        record.GetI4(v);
        if (f.type == FieldType::Integer)
            values.push_back(v);
        else
            sources.push_back(v);
    }
}

const EvaluatedKind *FindEvaluatedKind(std::string_view name)
{
    for (const EvaluatedKind &k : Kinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

const EvaluatedKind *FindEvaluatedKind(uint8_t bCode)
{
    for (const EvaluatedKind &k : Kinds)
        if (bCode == k.bCode)
            return &k;
    return nullptr;
}

namespace {

// The kinds registered here are withdrawn when this code unloads (the engine library is closed
// before the program's registry goes), so that the registry never keeps a constructor whose
// code is gone.
struct Registration {
    std::vector<uint8_t> codes;
    ~Registration()
    {
        for (uint8_t code : codes)
            RegisterBlockKind(code, {});
    }
};

} // namespace

void RegisterEvaluatedKinds()
{
    // The registry first, so that it outlives the registration.
    (void)BlockKindRegistered(Kinds[0].bCode);
    static Registration registration;
    for (const EvaluatedKind &k : Kinds)
        if (!BlockKindRegistered(k.bCode)) {
            RegisterBlockKind(k.bCode, MakerOf(k));
            registration.codes.push_back(k.bCode);
        }
}

} // namespace orvane::controllers
