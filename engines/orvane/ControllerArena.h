#pragma once
// Storage for the step forms of a run's controllers. Each form takes its numbers from here as it
// is laid out, in the order the controllers are initialised, so that an iteration over the
// controllers of many elements walks one stretch of memory in order rather than a few scattered
// allocations per model. What it hands out stays in place, and is given back only with the
// arena itself.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace orvane {

class ControllerArena {
public:
    // Room for n numbers, 8-byte aligned, not cleared.
    double *take(size_t n)
    {
        if (n > size_ - used_) {
            size_ = std::max(kChunk, n);
            chunks_.push_back(std::make_unique_for_overwrite<double[]>(size_));
            used_ = 0;
        }
        double *room = chunks_.back().get() + used_;
        used_ += n;
        return room;
    }

private:
    static constexpr size_t kChunk = size_t(1) << 16; // numbers: 512 kB
    std::vector<std::unique_ptr<double[]>> chunks_;
    size_t used_ = 0, size_ = 0;
};

} // namespace orvane
