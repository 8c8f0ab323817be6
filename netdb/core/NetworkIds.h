#pragma once

#include <functional>

// Networks and data states saved in a network database carry ids below 900000; ids from
// 900000 upward exist only in the working database (a new network, one split off from a
// saved one, a new data state) and are replaced by saved ids when the work is saved.
inline constexpr int FirstSavedId = 1;
inline constexpr int LastSavedId = 899999;
inline constexpr int FirstWorkingId = 900000;
// Ids are written with six digits in the working table names.
inline constexpr int LastWorkingId = 999999;
// The base data state of every network; the root of its data-state chain.
inline constexpr int BaseStateId = 0;

inline constexpr bool IsWorkingId(int id) { return id >= FirstWorkingId && id <= LastWorkingId; }
inline constexpr bool IsSavedNetworkId(int id) { return id >= FirstSavedId && id <= LastSavedId; }

// The first working id from 900000 upward that `inUse` does not claim (for a network: no
// working NT table of that id; for a data state: no working ED table of the network and
// that state). Raises ENetworkTableSet when every six-digit id is taken.
int FirstFreeWorkingId(const std::function<bool(int)> &inUse);
