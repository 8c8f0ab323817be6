// The run's storage for its controllers' step forms: what it hands out stays in place and apart,
// also where a request does not fit in what is left of the present stretch, and where one is
// larger than a whole stretch.

#include "engines/orvane/ControllerArena.h"

#include <gtest/gtest.h>

#include <cstddef>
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
