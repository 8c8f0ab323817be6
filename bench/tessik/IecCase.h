#pragma once
// The case reader of the IEC 60909 engine's benchmark and tests: an IEC test network in the
// JSON form of README.md, turned into the element records a stored network would give (ohms,
// per cent, MVA), and run through the engine's core with a fault at every busbar.

#include "engines/tessik/IecRun.h"

#include <memory>
#include <string>
#include <vector>

namespace tessik::bench {

// A case read into its element records once, to be run as often as wanted; throws
// std::runtime_error naming the element and the value when a value the fault type needs is
// missing or negative.
class Case {
public:
    Case(const std::string &jsonText, int faultType);
    ~Case();
    Case(const Case &) = delete;
    Case &operator=(const Case &) = delete;

    // Runs the engine's core on the records, faulting every busbar or the one of the given
    // sequence number (busbars are numbered from 1 in the case's order). The run's listing is
    // kept in listing when one is given.
    std::vector<BusbarOutcome> run(int breakTime = 1, int32_t busbarSeqno = 0, std::string *listing = nullptr) const;

private:
    struct Records;
    std::unique_ptr<Records> d;
};

// Reads the case and runs it once, as Case and its run.
std::vector<BusbarOutcome> runCase(const std::string &jsonText, int faultType, int breakTime = 1,
                                   int32_t busbarSeqno = 0, std::string *listing = nullptr);
std::vector<BusbarOutcome> runCaseFile(const std::string &path, int faultType, int breakTime = 1);

// bus,un_kv,ikss_ka,ip_ka,ib_ka,ik_ka,skss_mva, one row per busbar; a busbar no source feeds
// has its currents empty.
std::string outcomesCsv(const std::vector<BusbarOutcome> &outcomes);

} // namespace tessik::bench
