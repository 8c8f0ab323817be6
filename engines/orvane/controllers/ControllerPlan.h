#pragma once
// A controller model's step form: its blocks in level order as a flat list of operations over
// one array of outputs, each kind's parameters, trapezoidal constants and states side by side in
// one array of numbers. It is laid out from the model's records (each block's kind, its head
// record's parameters and its sources) once the blocks are initialised, and takes over from the
// blocks for stepping, so that a step walks a few contiguous arrays and calls nothing. A block
// of a kind it does not know is stepped by its own class, its values passed in and out.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TbMain;

namespace orvane {

class ControllerArena;

class ControllerPlan {
public:
    // A block as the plan reads it: its class (for its initial values and for the kinds the plan
    // steps through it), its kind's parameters from its head record in the order of the kind's
    // table of fields (empty when the plan does not step the kind itself).
    struct Block {
        TbMain *block = nullptr;
        std::vector<double> parameters;
        bool flat = false; // the plan steps the kind itself
    };
    // A step's failure: the block (its sequence number) and why.
    struct Failure {
        int seqNo = 0;
        std::string why;
    };

    ControllerPlan() = default;
    ControllerPlan(const ControllerPlan &) = delete;
    ControllerPlan &operator=(const ControllerPlan &) = delete;
    // Lays out the blocks, given in level order; seqNo's index is by sequence number. The
    // numbers a step walks lie together, in the run's arena when one is given (the plans of many
    // models then side by side, and models of the same operations step through one copy of
    // them), else with the operations in the plan's own allocation.
    void build(std::span<const Block> levelOrder, int blockCount, ControllerArena *arena = nullptr);
    // Takes every block's values from its class, as they stand after initialisation.
    void load();

    bool empty() const { return count_ == 0; }
    // The source's or set point's value from now on.
    void setValue(int seqNo, double value);
    void setPrevious(int seqNo, double value);
    double value(int seqNo) const { return y_[index_[size_t(seqNo)]]; }
    // Where a block's output stands at the iterate, for a source set or an output read at every
    // iteration without a look-up; null for a block stepped by its class. Valid until the plan
    // is built again.
    double *slot(int seqNo);
    double previous(int seqNo) const { return yPrev_[index_[size_t(seqNo)]]; }

    void beginStep(double t, double h, double maxStep);
    // Every block at the step's end time; returns the largest change of an output. Throws
    // Failure for an output that is not a number or a class that fails.
    double iterate(double time);
    void accept(double h, double hNext, double t);
    void reject(double t);
    // A step was accepted since the last began: the outputs hold their predictions for the
    // next, the values reached are the previous ones.
    bool stepped() const { return stepped_; }

private:
    struct Op {
        uint8_t kind = 0;     // the kind's registry code; 0 stepped by its class
        uint8_t inputs = 0;   // connected inputs
        uint8_t sign = 0;     // bit k: input k subtracted (summers)
        uint8_t spare = 0;    // no padding: the run shares equal operations between models
        uint32_t data = 0;    // the kind's numbers in data_, or the class's place in classes_
        uint32_t in[3] = {0, 0, 0}; // the sources' places in y_
    };
    // A block stepped by its class: its connected input slots and their sources' places.
    struct ByClass {
        std::vector<std::pair<int, uint32_t>> links;
    };

    void fromClass(size_t k);

    std::unique_ptr<double[]> own_; // the stretch below, without an arena
    std::vector<ByClass> classes_;
    std::vector<uint32_t> index_; // by sequence number: the place in level order
    std::vector<TbMain *> blocks_; // by place
    bool stepped_ = false;
    // Last, next to the numbers that follow the plan in the arena, what an iteration reads: the
    // operations in level order (in the run's arena, shared with the models laid out before it
    // whose operations are the same); in one stretch of memory each block's output at the
    // iterate, the kinds' numbers, then each block's output at the step's start.
    const Op *ops_ = nullptr;
    size_t count_ = 0;
    double *y_ = nullptr, *data_ = nullptr;
    double *yPrev_ = nullptr;
};

} // namespace orvane
