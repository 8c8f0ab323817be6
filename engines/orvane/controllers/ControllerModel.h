#pragma once
// One controller model of a transient run (an AVR, a governor, a shunt's or a wind turbine's
// controller) read from its record list into blocks and evaluated: initialised to the steady
// state its element starts in, then stepped by the trapezoidal rule with the network. Every
// failure is an EngineCodedError whose text names the element, the model's key and the block.

#include "engines/common/EngineError.h"
#include "engines/orvane/controllers/ControllerPlan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBInput;
class TBloxRecCollection;
class TbMain;
struct TTSModelBlocksRec;

namespace orvane {

// The code of every failure of a controller model: at its reading, its initialisation or a step.
inline constexpr int32_t kErrorController = 15;

// A block's value at the time reached, for plots and the block results file.
struct ControllerBlockValue {
    int seqNo = 0;
    std::string kind;
    double value = 0.0;
};

// Ends a model's step form: one made in the run's arena by its destructor alone.
struct ControllerPlanRelease {
    bool inArena = false;
    void operator()(ControllerPlan *plan) const;
};

class ControllerModel {
public:
    // Reads the model's records: the header, then each block's head record, its body records
    // (74747) and its end record (22222); connection records (30303) are skipped. The blocks
    // take their sequence numbers in order. A legacy model, a block kind this engine does not
    // evaluate and any message a kind raises while it reads are refused. element names the
    // element in messages ("synchronous machine 3 AVR").
    ControllerModel(std::string element, const TBloxRecCollection &records);
    ~ControllerModel();
    ControllerModel(const ControllerModel &) = delete;
    ControllerModel &operator=(const ControllerModel &) = delete;

    const std::string &key() const { return key_; }
    int simType() const { return simType_; }
    const std::string &element() const { return element_; }

    // The engine's 128-byte block records must agree with the list: their count, and each
    // one's TS code (bytes 4-7) with the block of its place.
    void checkBlockRecords(const TTSModelBlocksRec &blocks) const;

    // The signal blocks by kind: (sequence number, signal number).
    struct SignalBlock {
        int seqNo = 0;
        int signal = 0;
        int kind = 0; // 10 input signal, 11 output, 14 external parameter, 15 control input
    };
    const std::vector<SignalBlock> &signalBlocks() const { return signals_; }

    // A source block's value (an input signal, an external parameter, a control input) for the
    // present time: at initialisation and at each iteration of a step.
    void setSource(int seqNo, double value);
    // An Output block's value at t = 0, from its element's initial state.
    void setInitialOutput(int seqNo, double value);
    // Every block's values cleared, as before a first initialisation: a model taken up again.
    void reset();
    // Each VariableSetPoint block's value, from now on.
    void setSetPoints(double value);
    // Resolves every block from the known sources and outputs: levels, forward and backward
    // passes until nothing changes, then checks that no block is unresolved and that each is in
    // steady state within its tolerance, and sets the kinds' states. The step form is laid out
    // in the run's arena when one is given.
    void initialise(ControllerArena *arena = nullptr);

    // Every block stepped by its kind's class, as the block editor evaluates it, instead of the
    // step form: the plain way, beside which the step form is measured and checked. Takes
    // effect at the next initialisation.
    void stepByClasses(bool byClasses) { byClasses_ = byClasses; }

    // A step of h from time t: called once per step before its iterations; maxStep is the
    // longest step the run may take.
    void beginStep(double t, double h, double maxStep);
    // One evaluation of every block in level order at the step's end time; returns the largest
    // change of an output (bError) since the last one.
    double iterate(double time);
    // The step is taken: the values at its end become the old ones, extrapolated to hNext.
    void accept(double h, double hNext, double t);
    // The step is refused: each block returns to its value at the step's start.
    void reject(double t);

    // A block's output at the time reached (an Output block's: its input's).
    double output(int seqNo) const;
    // Where a source's value is set, or an output read, at each iteration of a step without a
    // look-up: null before initialisation and for a block stepped by its class (then setSource
    // and output serve). Valid until the next initialisation.
    double *stepSlot(int seqNo) { return initialised_ && block(seqNo) ? plan_->slot(seqNo) : nullptr; }
    // The step form itself, for a caller that steps many models in turn: its beginStep,
    // iterate, accept and reject are the model's (a Failure to be turned into error()), its
    // arrays laid out at the model's initialisation. Null before it.
    ControllerPlan *stepForm() { return initialised_ ? plan_.get() : nullptr; }
    // The block results file: one 256-byte record per block in sequence order, its sequence
    // number, block code, a reserved 0 and its output (R4; -3030.3 without a value).
    std::string resultsFile() const;
    // Its name: the model's key, kept to letters, digits, '_' and '-' (it names a file of the
    // run's folder), the element's sequence number and ".UFL".
    std::string resultsFileName(int seqNo) const;
    // Every block's output, in sequence order.
    std::vector<ControllerBlockValue> values() const;
    int blockCount() const;

    // The error naming this model and one of its blocks (0: none).
    EngineCodedError error(int seqNo, const std::string &why) const;

private:
    TbMain *block(int seqNo) const;
    bool transfer(TbMain &b);
    void assignLevels();

    std::string element_;
    std::string key_;
    int simType_ = 0;
    struct Blocks;
    std::unique_ptr<Blocks> blocks_;
    std::vector<TbMain *> order_; // level order
    std::vector<TbMain *> bySeq_; // by sequence number
    // Each block's parameters from its head record, by sequence number, for the step form.
    std::vector<ControllerPlan::Block> planned_;
    // The step form, laid out at each initialisation (made then, so that models initialised
    // one after another keep theirs side by side).
    std::unique_ptr<ControllerPlan, ControllerPlanRelease> plan_;
    bool initialised_ = false;
    bool byClasses_ = false;
    std::vector<SignalBlock> signals_;
    std::vector<int32_t> tsCodes_;
};

} // namespace orvane
