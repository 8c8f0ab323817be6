// The run's storage for its controllers' step forms: what it hands out stays in place and apart,
// also where a request does not fit in what is left of the present stretch, and where one is
// larger than a whole stretch.

#include "engines/orvane/ControllerArena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

using orvane::ControllerArena;

TEST(ControllerArena, RoomsStayApartAndInPlaceAcrossStretches)
{
    ControllerArena arena;
    // Sizes that leave a stretch of 65536 numbers with too little room for the next request, one
    // larger than a stretch, and small ones after it.
    const std::vector<size_t> sizes = {40000, 25000, 600, 70000, 3, 1, 65536, 17};
    std::vector<std::pair<double *, size_t>> rooms;
    for (size_t k = 0; k < sizes.size(); ++k) {
        double *room = arena.take(sizes[k]);
        ASSERT_NE(room, nullptr);
        for (size_t i = 0; i < sizes[k]; ++i)
            room[i] = double(k) + 1e-6 * double(i % 1000);
        rooms.emplace_back(room, sizes[k]);
    }
    // Each room still holds what was written into it: none overlaps another.
    ASSERT_EQ(rooms.size(), sizes.size());
    for (size_t k = 0; k < rooms.size(); ++k)
        for (size_t i = 0; i < rooms[k].second; ++i)
            ASSERT_EQ(rooms[k].first[i], double(k) + 1e-6 * double(i % 1000)) << "room " << k << " at " << i;
    // Rooms taken one after another within a stretch lie side by side.
    EXPECT_EQ(rooms[1].first, rooms[0].first + sizes[0]);
    EXPECT_EQ(rooms[5].first, rooms[4].first + sizes[4]);
}

// Records shared through the arena: equal ones are one copy, unequal ones (also one that is the
// start of another) are copies of their own, and each reads back as it was given, also after the
// vectors they came from are gone.
TEST(ControllerArena, EqualRecordsShareOneCopy)
{
    struct Record {
        uint8_t kind, inputs, sign, spare;
        uint32_t data;
        uint32_t in[3];
    };
    ControllerArena arena;
    const std::vector<std::vector<Record>> given = {
        {{16, 1, 0, 0, 0, {2, 0, 0}}, {11, 1, 0, 0, 6, {3, 0, 0}}},
        {{16, 1, 0, 0, 0, {2, 0, 0}}, {11, 1, 0, 0, 6, {3, 0, 0}}},
        {{16, 1, 0, 0, 0, {2, 0, 0}}, {11, 1, 0, 0, 7, {3, 0, 0}}},
        {{16, 1, 0, 0, 0, {2, 0, 0}}},
        {},
    };
    std::vector<std::span<const Record>> shared;
    for (const std::vector<Record> &records : given) {
        std::vector<Record> passing = records;
        shared.push_back(arena.share(passing));
        arena.take(5); // numbers of a plan between its operations and the next's
    }
    ASSERT_EQ(shared.size(), given.size());
    EXPECT_EQ(shared[0].data(), shared[1].data());
    EXPECT_NE(shared[0].data(), shared[2].data());
    EXPECT_NE(shared[0].data(), shared[3].data());
    EXPECT_TRUE(shared[4].empty());
    for (size_t k = 0; k < given.size(); ++k) {
        ASSERT_EQ(shared[k].size(), given[k].size()) << k;
        for (size_t i = 0; i < given[k].size(); ++i)
            EXPECT_EQ(std::memcmp(&shared[k][i], &given[k][i], sizeof(Record)), 0) << k << " " << i;
    }
}
