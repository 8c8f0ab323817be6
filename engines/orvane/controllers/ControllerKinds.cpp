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
constexpr uint8_t SecondOrderFilterCode = 44;

constexpr KindField SignalFields[] = {{"signal", 8, Integer, NoSignal}};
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
    {"InputSignal", 10, SignalFields}, {"Output", 11, OutputFields},
    {"VariableSetPoint", 12, {}},           {"FixedSetPoint", 13, FixedSetPointFields},
    {"ExternalParameter", 14, SignalFields}, {"ControlInput", 15, SignalFields},
    {"Lag", 16, LagFields},                 {"Integrator", bCodeIntegrator, IntegratorFields},
    {"PID", bCodePID, PidFields},           {"Delay", 22, DelayFields},
    {"SmallSummer", bCodeSmallSummer, SummerFields}, {"RateLimiter", 30, RateLimiterFields},
    {"Gain", 36, GainFields},               {"SecondOrderFilter", SecondOrderFilterCode, FilterFields},
};

// The storage of a kind the engine evaluates with a class of its own: its fields read from and
// written to the head record by its row of the table, the parameters kept by name order.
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

std::unique_ptr<TbMain> CreateEvaluatedBlock(int32_t tsCode, TRecObj &record, int seqNo, uint8_t simType)
{
    const int index = FindIndexOfTSCode(tsCode);
    const EvaluatedKind *kind = index < 0 ? nullptr : FindEvaluatedKind(BlockKindRows()[size_t(index)].bCode);
    if (!kind || kind->bCode != SecondOrderFilterCode)
        return CreateBlockFromBloxRecord(tsCode, record, seqNo, simType, nullptr);
    const TBlockKindRow &row = BlockKindRows()[size_t(index)];
    auto block = std::make_unique<TbSecondOrderFilter>(*kind, row.bCode, nullptr, row.Width, row.Height);
    block->SeqNo = seqNo;
    block->ReadBodyRecord(record);
    block->SetSimType(simType);
    return block;
}

} // namespace orvane::controllers
