// The controller interpreter on the models of tests/data/transient/controllers, against their
// closed-form responses (README.md there), and its refusals naming element, key and block.

#include "bench/orvane/ModelCase.h"
#include "blox/core/BloxSignal.h"
#include "blox/core/RecObj.h"
#include "blox/model/bCurves.h"
#include "blox/model/bFunctions.h"
#include "engines/orvane/OrvaneRecords.h"
#include "engines/orvane/Signals.h"
#include "engines/orvane/controllers/ControllerModel.h"
#include "engines/orvane/controllers/ShuntModelController.h"
#include "engines/orvane/controllers/SyncMachineControllers.h"
#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using orvane::bench::ModelCase;
using orvane::bench::ModelRow;
using orvane::bench::ModelRunOptions;

std::string CasePath(const char *file) { return std::string(sourcepaths::TransientData()) + "/controllers/" + file; }

// The rows of one block, in time order.
std::vector<ModelRow> BlockRows(const std::vector<ModelRow> &rows, int seqNo)
{
    std::vector<ModelRow> out;
    for (const ModelRow &r : rows)
        if (r.seqNo == seqNo)
            out.push_back(r);
    return out;
}

struct ClosedForm {
    const char *file;
    int block;
    std::function<double(double)> expected;
    double tolerance; // absolute
};

TEST(ControllerModel, FollowsTheClosedFormResponses)
{
    const ClosedForm cases[] = {
        // The example exciter: set point 1.05, then 3.5 - e^(-(t-1)/0.05) after the 0.02 pu drop;
        // 2 % of the unit step of the field voltage.
        {"exciter_lag.model.json", 4,
         [](double t) { return t < 1.0 ? 2.5 : 3.5 - std::exp(-(t - 1.0) / 0.05); }, 0.02},
        {"exciter_lag.model.json", 2, [](double) { return 1.05; }, 1e-9},
        // A lag's step: K (1 - e^(-t/T)), K 2 and T 0.2 s; 0.5 % of the step.
        {"lag_step.model.json", 2,
         [](double t) { return t < 0.1 ? 0.0 : 2.0 * (1.0 - std::exp(-(t - 0.1) / 0.2)); }, 0.01},
        // An integrator of T 0.25 s on a ramp and then a constant input: exact.
        {"integrator_ramp.model.json", 2,
         [](double t) {
             if (t <= 0.5)
                 return 1.0;
             if (t <= 1.5)
                 return 1.0 + 2.0 * (t - 0.5) * (t - 0.5);
             return 3.0 + 4.0 * (t - 1.5);
         },
         1e-9},
        // A lag (K 4, T 0.5 s) in unity negative feedback: T / (1 + K) = 0.1 s, K / (1 + K) = 0.8;
        // 0.5 % of the final value.
        {"lag_feedback.model.json", 3,
         [](double t) { return t < 0.1 ? 0.0 : 0.8 * (1.0 - std::exp(-(t - 0.1) / 0.1)); }, 0.004},
        // A PI (K 1, T 1 s, limits ±1) held at its upper limit from 0.5 s leaves it as soon as its
        // input turns at 2.5 s: -(t - 2.5) down to -1; wound up it would stay at 1 until 3.5 s.
        // The instant of the turn carries the derivative part's one-step kick and is not compared.
        {"pi_windup.model.json", 2,
         [](double t) {
             if (t < 0.5 - 1e-9)
                 return 0.0;
             if (t < 2.5 - 1e-9)
                 return 1.0;
             if (t < 2.5 + 1e-9)
                 return std::nan("");
             return std::max(-1.0, -(t - 2.5));
         },
         2e-3},
        // A rate limiter rising at 2 /s and falling at 4 /s: within one step's change (4e-3).
        {"rate_limiter.model.json", 2,
         [](double t) {
             if (t < 0.7)
                 return std::clamp(2.0 * (t - 0.1), 0.0, 1.0);
             return std::clamp(1.0 - 4.0 * (t - 0.7), 0.0, 1.0);
         },
         4.1e-3},
        // A delay of 0.3 s on a ramp from 0.2 s to 1.2 s: exact.
        {"delay_ramp.model.json", 2, [](double t) { return std::clamp(t - 0.5, 0.0, 1.0); }, 1e-9},
        // K w^2 / (s^2 + 2dws + w^2) with K 2, w 10, d 0.5 on a unit step at 0.1 s:
        // K (1 - e^(-dwt) (cos(wd t) + d / sqrt(1 - d^2) sin(wd t))), wd = w sqrt(1 - d^2);
        // 0.5 % of the final value.
        {"second_order.model.json", 2,
         [](double t) {
             if (t < 0.1)
                 return 0.0;
             const double tau = t - 0.1, wd = 10.0 * std::sqrt(0.75);
             return 2.0 * (1.0 - std::exp(-5.0 * tau) * (std::cos(wd * tau) + 0.5 / std::sqrt(0.75) * std::sin(wd * tau)));
         },
         0.01},
    };
    for (const ClosedForm &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " block " + std::to_string(c.block));
        const ModelCase model = orvane::bench::ReadModelCase(CasePath(c.file));
        const std::vector<ModelRow> rows = BlockRows(orvane::bench::RunModelCase(model), c.block);
        ASSERT_GT(rows.size(), 50u);
        EXPECT_NEAR(rows.back().t, model.end, 1e-9);
        for (const ModelRow &r : rows)
            if (const double expected = c.expected(r.t); !std::isnan(expected))
                EXPECT_NEAR(r.value, expected, c.tolerance) << "t = " << r.t;
    }
}

// The step form walks the blocks' records in flat arrays; the kinds' classes step the same models
// as the block editor does. Both agree to the last bit on every case, with refused steps
// between: a summer closing a loop, limits reached, a set point, a delay stepped by its class.
TEST(ControllerModel, StepFormAgreesWithTheKindsClasses)
{
    const char *files[] = {"exciter_lag.model.json", "lag_step.model.json",   "integrator_ramp.model.json",
                           "lag_feedback.model.json", "pi_windup.model.json", "rate_limiter.model.json",
                           "delay_ramp.model.json",  "second_order.model.json", "droop_governor.model.json"};
    for (const char *file : files) {
        SCOPED_TRACE(file);
        ModelCase model = orvane::bench::ReadModelCase(CasePath(file));
        if (model.drive.empty()) { // the governor of a machine: its speed falls 1 % at 0.2 s
            model.drive[1] = {{0.0, 1.0}, {0.2, 1.0}, {0.2, 0.99}, {1.0, 0.99}};
            model.initial[8] = 0.5;
        }
        const std::vector<ModelRow> flat = orvane::bench::RunModelCase(model, {false, 7});
        const std::vector<ModelRow> byClasses = orvane::bench::RunModelCase(model, {true, 7});
        ASSERT_GT(flat.size(), 50u);
        ASSERT_EQ(flat.size(), byClasses.size());
        for (size_t k = 0; k < flat.size(); ++k)
            ASSERT_EQ(flat[k].value, byClasses[k].value) << "t = " << flat[k].t << ", block " << flat[k].seqNo;
    }
}

// A model written by the reader, its records then changed to show a refusal.
struct Refusal {
    const char *what;
    const char *blocks;
    std::function<void(TBloxRecCollection &)> change;
    const char *expected; // in the message, after the element and key
};

TEST(ControllerModel, RefusesNamingElementKeyAndBlock)
{
    const Refusal cases[] = {
        {"a legacy model", R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Lag", "inputs": [1]}])",
         [](TBloxRecCollection &r) { r.Item(0).WriteI4(48, 3); }, "legacy model"},
        {"a FunctionA block", R"([{"kind": "InputSignal", "signal": 53}, {"kind": "FunctionA"}])", nullptr,
         "block 2 (FunctionA): this engine does not evaluate"},
        {"a formula block", R"([{"kind": "InputSignal", "signal": 53}, {"kind": "UnidirectionalFormula"}])", nullptr,
         "block 2 (UnidirectionalFormula): this engine does not evaluate"},
        // A block's logic error in a step ends the run naming the block and the time.
        {"a delay reaching before its history", R"([{"kind": "InputSignal", "signal": 53},
             {"kind": "Delay", "inputs": [1], "Param": 200}])",
         nullptr, "block 2 (Delay): Exception raised in CalculateOutputUsingTrapEquation for Delay : Serious logic error "
                  "in ubDelay.CalculateOutputUsingTrapEquation at 0.001 s"},
        {"an integrator with a steady non-zero input",
         R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Integrator", "inputs": [1], "T": 1},
             {"kind": "Output", "signal": 2, "inputs": [2]}])",
         nullptr, "block 2 (Integrator): it does not start in steady state"},
        {"a lag whose output lies beyond its limits",
         R"([{"kind": "VariableSetPoint"}, {"kind": "Lag", "inputs": [1], "K": 1, "T": 1, "Vmin": -1, "Vmax": 1},
             {"kind": "Output", "signal": 2, "inputs": [2]}])",
         nullptr, "block 2 (Lag): Output greater than limits"},
        {"a lag whose step divides by zero",
         R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Lag", "inputs": [1], "K": 1, "T": -0.0005}])", nullptr,
         "block 2 (Lag): its output is not a number at 0.001 s"},
        {"an input from a block the model lacks",
         R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Lag", "inputs": [1]}])",
         [](TBloxRecCollection &r) { r.Item(3).WriteI4(8, 9); }, "block 2 (Lag): input 1 comes from block 9"},
        {"a block's end record missing", R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Lag", "inputs": [1]}])",
         [](TBloxRecCollection &r) { r.Item(4).WriteI4(RecObjTypeOffset, RecObjConnectionType); },
         "block 2 (Lag): its end record is missing"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.what);
        ModelCase model = orvane::bench::ParseModelCase(
            std::string(R"({"key": "AVR7", "end_s": 0.01, "drive": {"1": [[0, 0.3]]}, "blocks": )") + c.blocks + "}");
        if (model.records.Count() == 7)
            model.initial[3] = 2.5;
        if (c.change)
            c.change(model.records);
        try {
            orvane::bench::RunModelCase(model);
            ADD_FAILURE() << "not refused";
        } catch (const EngineCodedError &e) {
            EXPECT_EQ(e.code(), orvane::kErrorController);
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("the model, model AVR7", 0), 0u) << text;
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        }
    }
}

// An IEEEType3 block divides by its Thevenin voltage: one that falls to 0 at 1.2 s ends the run
// there naming the block, where the division would otherwise pass an infinite value on. Until
// then it gives sqrt(1 - K CD / VThev) = sqrt(1 - 2 x 0.25 / 1) by hand. Its record is written
// by its class from the reader's "fields" (field 12 of its text line: K).
TEST(ControllerModel, ZeroTheveninVoltageEndsTheRunNamingTheBlock)
{
    const ModelCase model = orvane::bench::ParseModelCase(R"({"key": "EXC3", "end_s": 1.5, "step_s": 0.01,
        "drive": {"1": [[0, 1], [1.2, 1], [1.2, 0]], "2": [[0, 0.25]]},
        "blocks": [{"kind": "InputSignal", "signal": 53}, {"kind": "InputSignal", "signal": 56},
                   {"kind": "IEEEType3", "inputs": [1, 2], "fields": {"12": 2}},
                   {"kind": "Output", "signal": 2, "inputs": [3]}]})");
    std::vector<ModelRow> rows;
    try {
        orvane::bench::RunModelCase(model);
        ADD_FAILURE() << "not refused";
    } catch (const EngineCodedError &e) {
        EXPECT_EQ(e.code(), orvane::kErrorController);
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("the model, model EXC3, block 3 (IEEEType3): ", 0), 0u) << text;
        EXPECT_NE(text.find("VThev = 0"), std::string::npos) << text;
        EXPECT_NE(text.find("at 1.2 s"), std::string::npos) << text;
    }
    ModelCase before = model;
    before.end = 1.1;
    rows = BlockRows(orvane::bench::RunModelCase(before), 4);
    ASSERT_GT(rows.size(), 100u);
    for (const ModelRow &r : rows)
        EXPECT_NEAR(r.value, std::sqrt(0.5), 1e-12) << r.t;
}

TEST(ControllerModel, ReaderRefusesNamingTheBlock)
{
    const struct {
        const char *blocks, *expected;
    } cases[] = {
        {R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Lagg", "inputs": [1]}])", "block 2 (Lagg): no block kind"},
        {R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Lag"}])", "block 2 (Lag): its input is missing"},
        {R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Lag", "inputs": [1], "Tau": 1}])",
         "block 2 (Lag): no parameter Tau"},
        {R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Lag", "inputs": [4]}])",
         "block 2 (Lag): input from block 4"},
        // A kind without a field table takes its text line's fields by number, after its inputs.
        {R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Thevenin", "inputs": [1, 1], "fields": {"11": 2}}])",
         "block 2 (Thevenin): no field 11 of the kind's text line takes a number"},
        {R"([{"kind": "InputSignal", "signal": 53}, {"kind": "Thevenin", "inputs": [1, 1, 1]}])",
         "block 2 (Thevenin): 3 inputs given, the kind takes 2"},
    };
    for (const auto &c : cases) {
        try {
            orvane::bench::ParseModelCase(std::string(R"({"blocks": )") + c.blocks + "}");
            ADD_FAILURE() << c.expected << ": not refused";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(ControllerModel, BlockRecordsMustAgreeWithTheList)
{
    const ModelCase model = orvane::bench::ReadModelCase(CasePath("exciter_lag.model.json"));
    orvane::ControllerModel controller("synchronous machine 1 AVR", model.records);
    uint8_t records[5][TsBlockRecordSize] = {};
    const int32_t codes[5] = {100, 102, 9, 1, 101};
    for (int k = 0; k < 5; ++k)
        std::memcpy(records[k] + 4, &codes[k], 4);
    TTSModelBlocksRec blocks{};
    blocks.Count = 5;
    blocks.Records = records;
    EXPECT_NO_THROW(controller.checkBlockRecords(blocks));
    blocks.Count = 4;
    EXPECT_THROW(controller.checkBlockRecords(blocks), EngineCodedError);
    blocks.Count = 5;
    const int32_t lead = 2;
    std::memcpy(records[3] + 4, &lead, 4);
    try {
        controller.checkBlockRecords(blocks);
        ADD_FAILURE() << "not refused";
    } catch (const EngineCodedError &e) {
        EXPECT_NE(std::string(e.what()).find("synchronous machine 1 AVR, model BENCH, block 4 (Lag)"), std::string::npos)
            << e.what();
    }
}

// A machine's model reading a signal the run cannot give it is refused when the machine is
// loaded, naming the machine, the model's key and the block: a sensed element its record does
// not name, a quantity the engine does not compute, a signal of another element's models.
TEST(ControllerModel, SignalsTheMachineCannotGiveAreRefused)
{
    const struct {
        int signal;
        TTSSensedSignalsRec sensed;
        const char *expected;
    } cases[] = {
        {72, {}, "block 1 (InputSignal): the input signal 72 (real power) reads the sensed branch, which the machine's "
                 "record does not name"},
        {69, {0, 2, 2, 0, 0}, "reads the sensed busbar, which the machine's record does not name"},
        {113, {3, 0, 0, 0, 0}, "reads the sensed machine, which the machine's record does not name"},
        {114, {0, 0, 0, 1, 8}, "this engine gives no value for the input signal 114 (terminal current magnitude) of the "
                               "sensed machine (type 8)"},
        {51, {}, "this engine gives no value for the input signal 51 (direct-axis current)"},
        {96, {}, "the input signal 96 (machine side voltage magnitude) to a synchronous machine's model"},
        // A number outside the table: the input block itself refuses it as it is read.
        {300, {}, "Input signal incorrect. Please edit and select from list."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        const ModelCase model = orvane::bench::ParseModelCase(
            R"({"key": "GOV", "sim_type": 1, "blocks": [{"kind": "InputSignal", "signal": )" + std::to_string(c.signal) +
            R"(}, {"kind": "Lag", "inputs": [1]}, {"kind": "Output", "signal": 1, "inputs": [2]}]})");
        const orvane::bench::ModelRecordList list(model.records);
        TTSSyncMachineRec record{};
        record.SeqNo = 1;
        record.GovernorModels = const_cast<TLfModelList *>(&list.list);
        record.GovernorSensed = c.sensed;
        try {
            orvane::MakeSyncMachineControllers(record, "synchronous machine 1 (G1)", 100.0);
            ADD_FAILURE() << "not refused";
        } catch (const EngineCodedError &e) {
            EXPECT_EQ(e.code(), orvane::kErrorController);
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("synchronous machine 1 (G1) governor, model GOV, block 1 (InputSignal)", 0), 0u) << text;
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        }
    }
}

// A controlled shunt's model is refused, naming the shunt, its model and the block, where it reads
// a signal its shunt cannot give, drives an output a shunt does not have, or where the record's
// external parameters name a block that takes none.
TEST(ControllerModel, ShuntModelsTheShuntCannotRunAreRefused)
{
    const struct {
        const char *blocks; // the model's blocks before its Output of the susceptance multiplier
        int output;         // that Output's signal
        TLfExtParam parameter;
        const char *expected;
    } cases[] = {
        {R"({"kind": "InputSignal", "signal": 57})", 6, {0, 0.0f},
         "block 1 (InputSignal): this engine gives no value for the input signal 57 (speed) to a controlled shunt's model"},
        {R"({"kind": "InputSignal", "signal": 73})", 6, {0, 0.0f},
         "block 1 (InputSignal): the input signal 73 (reactive power) reads the sensed branch, which the shunt's record "
         "does not name"},
        {R"({"kind": "InputSignal", "signal": 79})", 2, {0, 0.0f},
         "block 2 (Output): this engine drives no output signal 2 of a controlled shunt"},
        {R"({"kind": "ExternalParameter", "signal": 3})", 6, {2, 1.0f},
         "block 2 (Output): the record gives an external parameter's value for a block that is no external parameter "
         "or control input"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const ModelCase model = orvane::bench::ParseModelCase(
            std::string(R"({"key": "SVC", "sim_type": 3, "blocks": [)") + c.blocks +
            R"(, {"kind": "Output", "inputs": [1], "signal": )" + std::to_string(c.output) + "}]}");
        const orvane::bench::ModelRecordList list(model.records);
        TTSCtrlShuntRec record{};
        record.SeqNo = 5;
        record.Kind = 22;
        record.RealVal1 = 40.0f;
        record.Models = const_cast<TLfModelList *>(&list.list);
        TLfExtParam parameter = c.parameter;
        if (parameter.Number != 0)
            record.ExtParamCount = 1, record.ExtParams = &parameter;
        try {
            orvane::MakeShuntModelController(record, "controlled shunt 5 (SVC)", {100.0, 40.0, 33.0});
            ADD_FAILURE() << "not refused";
        } catch (const EngineCodedError &e) {
            EXPECT_EQ(e.code(), orvane::kErrorController);
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("controlled shunt 5 (SVC) controller, model SVC, block ", 0), 0u) << text;
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        }
    }
}

// The engine's dictionary gives every entry of the model editor's signal table, one each, and
// the own machine's quantities only to the signals its models are offered.
TEST(ControllerModel, SignalDictionaryCoversTheSignalTable)
{
    const TBloxSignal *lists[] = {&InputSignals(), &OutputSignals(), &TargetSignals(), &ControlInputSignals()};
    size_t entries = 0;
    for (uint8_t category = 0; category < 4; ++category) {
        const TBloxSignal &list = *lists[category];
        for (int k = 0; k < list.Count(); ++k) {
            const TBloxSignalEntry &e = list.GetItem(k);
            SCOPED_TRACE(std::to_string(category) + "/" + std::to_string(e.Number));
            const orvane::SignalMeaning *m = orvane::FindSignal(orvane::SignalCategory(category), e.Number);
            ASSERT_NE(m, nullptr);
            if (m->machine != orvane::MachineQuantity::None && category == 0)
                EXPECT_TRUE(SignalOffered(e, 0) || SignalOffered(e, 1));
            ++entries;
        }
    }
    EXPECT_EQ(entries, orvane::SignalDictionary().size());
}

} // namespace

// The kinds the step form does not know are stepped by their classes: a Thevenin magnitude of
// two signals and, off the time block, K t + C through a piecewise-linear curve. By hand:
// sqrt(3^2 + 4^2) = 5 until the first signal steps to 6 at 1 s, then sqrt(6^2 + 4^2) = sqrt(52);
// 2t + 1 lies on the curve's default segment from (1, 1) to (100, 1.1): 1 + 0.1 (2t) / 99.
TEST(ControllerModel, StepsTheKindsWithoutAStepFormByTheirClasses)
{
    ModelCase model = orvane::bench::ParseModelCase(R"({"key": "AVR8", "end_s": 2, "step_s": 0.01, "output_step_s": 0.05,
        "drive": {"1": [[0, 3], [1, 3], [1, 6], [2, 6]], "2": [[0, 4]]}, "initial": {"7": 5},
        "blocks": [{"kind": "InputSignal", "signal": 53}, {"kind": "InputSignal", "signal": 53}, {"kind": "Thevenin"},
                   {"kind": "Time0"}, {"kind": "Function6"}, {"kind": "FourPieceLinear"},
                   {"kind": "Output", "signal": 2, "inputs": [3]}]})");
    // The heads of blocks 3, 5 and 6 as their classes write them, with their sources.
    const auto head = [&](int seqNo, TbMain &block) {
        block.WriteBodyRecords(model.records.Item(2 * seqNo - 1));
    };
    TbThevenin thevenin(53, nullptr, 175, 36);
    thevenin.Param = thevenin.K2 = 1;
    thevenin.Inputs[1].SourceSeqNo = 1;
    thevenin.Inputs[2].SourceSeqNo = 2;
    head(3, thevenin);
    TbFunction6 line(55, nullptr, 125, 30);
    line.K = 2;
    line.C = 1;
    line.Inputs[1].SourceSeqNo = 4;
    head(5, line);
    TbFourPieceLinear curve(32, nullptr, 86, 80);
    curve.Inputs[1].SourceSeqNo = 5;
    head(6, curve);
    for (const ModelRunOptions options : {ModelRunOptions{false, 0}, ModelRunOptions{false, 7}}) {
        const std::vector<ModelRow> rows = orvane::bench::RunModelCase(model, options);
        const std::vector<ModelRow> magnitude = BlockRows(rows, 3), curved = BlockRows(rows, 6);
        ASSERT_GT(magnitude.size(), 30u);
        ASSERT_EQ(curved.size(), magnitude.size());
        for (const ModelRow &r : magnitude)
            if (std::abs(r.t - 1.0) > 1e-9)
                EXPECT_NEAR(r.value, r.t < 1.0 ? 5.0 : std::sqrt(52.0), 1e-12) << "t = " << r.t;
        for (const ModelRow &r : curved)
            EXPECT_NEAR(r.value, 1 + 0.1 * 2 * r.t / 99, 1e-12) << "t = " << r.t;
    }
}
