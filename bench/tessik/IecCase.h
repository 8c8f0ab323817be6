#pragma once
// The case reader of the IEC 60909 engine's benchmark and tests: an IEC test network in the
// JSON form of README.md, turned into the element records a stored network would give (ohms,
// per cent, MVA), and run through the engine's core with a fault at every busbar.

#include "engines/tessik/IecRun.h"

#include <string>
#include <vector>

namespace tessik::bench {

// Reads the case and runs it, faulting every busbar or the one of the given sequence number
// (busbars are numbered from 1 in the case's order); throws std::runtime_error naming the element and the value when
// a value the fault type needs is missing or negative. The run's listing is kept in listing
// when one is given.
std::vector<BusbarOutcome> runCase(const std::string &jsonText, int faultType, int breakTime = 1,
                                   int32_t busbarSeqno = 0, std::string *listing = nullptr);
std::vector<BusbarOutcome> runCaseFile(const std::string &path, int faultType, int breakTime = 1);

// bus,un_kv,ikss_ka,ip_ka,ib_ka,ik_ka,skss_mva, one row per busbar; a busbar no source feeds
// has its currents empty.
std::string outcomesCsv(const std::vector<BusbarOutcome> &outcomes);

} // namespace tessik::bench
