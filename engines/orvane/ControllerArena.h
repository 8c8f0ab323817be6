#pragma once
// Storage for the step forms of a run's controllers. Each form takes its numbers from here as it
// is laid out, in the order the controllers are initialised, so that an iteration over the
// controllers of many elements walks one stretch of memory in order rather than a few scattered
// allocations per model. What it hands out stays in place, and is given back only with the
// arena itself.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_set>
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
    // An object made in the arena; its owner ends it with its destructor alone, before the
    // arena goes.
    template <typename T>
    T *make()
    {
        static_assert(alignof(T) <= alignof(double));
        return new (take(numbersFor(sizeof(T)))) T();
    }
    // A copy of records that need no destructor, in the arena.
    template <typename T>
    std::span<T> copy(const std::vector<T> &records)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                      alignof(T) <= alignof(double));
        if (records.empty())
            return {};
        T *room = reinterpret_cast<T *>(take(numbersFor(records.size() * sizeof(T))));
        return {std::uninitialized_copy(records.begin(), records.end(), room) - records.size(), records.size()};
    }
    // The same for records that are only read once copied: an earlier copy of the same bytes
    // serves again (the controllers of many elements of one model then step through one copy of
    // its operations, which stays in the cache). T must have no padding.
    template <typename T>
    std::span<const T> share(const std::vector<T> &records)
    {
        static_assert(std::has_unique_object_representations_v<T>);
        const std::string_view bytes(reinterpret_cast<const char *>(records.data()), records.size() * sizeof(T));
        if (records.empty())
            return {};
        if (const auto found = shared_.find(bytes); found != shared_.end())
            return {reinterpret_cast<const T *>(found->data()), records.size()};
        const std::span<T> made = copy(records);
        shared_.emplace(reinterpret_cast<const char *>(made.data()), bytes.size());
        return made;
    }
    static size_t numbersFor(size_t bytes) { return (bytes + sizeof(double) - 1) / sizeof(double); }

private:
    static constexpr size_t kChunk = size_t(1) << 16; // numbers: 512 kB
    std::vector<std::unique_ptr<double[]>> chunks_;
    size_t used_ = 0, size_ = 0;
    std::unordered_set<std::string_view> shared_; // the bytes of the shared copies, in the chunks
};

} // namespace orvane
