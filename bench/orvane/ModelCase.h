#pragma once
// One controller model in the JSON form of bench_orvane's --model option, written as the
// model's records and run alone: its sources driven by functions of time, its outputs starting
// where the file says. A benchmark and test tool, not a program feature; README.md beside it
// gives the form.

#include "blox/core/laColls.h"
#include "engines/orvane/OrvaneRecords.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvane::bench {

using TimeFunction = std::vector<std::pair<double, double>>;

struct ModelCase {
    int simType = 0;
    std::string key = "BENCH";
    double step = 0.001, end = 1.0, outputStep = 0.0;
    int blocks = 0;
    TBloxRecCollection records;
    std::map<int, TimeFunction> drive; // by block
    std::map<int, double> initial;     // Output blocks' values at t = 0
};

// A model's records as a study passes them to the engine: one list of 128-byte records that a
// machine's record points at.
struct ModelRecordList {
    std::vector<uint8_t> bytes;
    TLfModelList list{};
    explicit ModelRecordList(const TBloxRecCollection &records);
    ModelRecordList(const ModelRecordList &) = delete;
    ModelRecordList &operator=(const ModelRecordList &) = delete;
};

// Throws std::runtime_error naming the block for an unknown kind or parameter, a missing or
// unknown input, or a file that does not read.
ModelCase ParseModelCase(const std::string &json);
ModelCase ReadModelCase(const std::string &path);

// A piecewise-linear function of time held flat beyond its ends; at a time given twice, the
// later value from then on.
double TimeFunctionValue(const TimeFunction &f, double t);

struct ModelRow {
    double t = 0.0;
    int seqNo = 0;
    double value = 0.0;
};

// How a model case is stepped: by its step form or by its blocks' classes; and every so many
// steps, a step of twice the length tried and refused first.
struct ModelRunOptions {
    bool byClasses = false;
    int refuseEvery = 0;
};

// Runs the model from t = 0 to the end: the outputs of every block at 0 (after initialisation)
// and at each output step. Throws the model's EngineCodedError on a refusal.
std::vector<ModelRow> RunModelCase(const ModelCase &model, const ModelRunOptions &options = {});

} // namespace orvane::bench
