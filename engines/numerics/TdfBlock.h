#pragma once
// The load-flow result block (the TDF block): what the fault, protection, transient and
// harmonic engines need to rebuild the network and its solved state. Its byte layout is
// documented in TdfBlock.md; every number is little-endian. The reader is shared by every
// engine that receives the block.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vostrel {

inline constexpr uint32_t kTdfMagic = 0x46445456; // "VTDF" in file order
inline constexpr uint32_t kTdfVersion = 6;
// The first version, without the busbars, bus sections, ratings and neutral earths, the
// second, without the busbars' names, and the third, without the loads' shunt types and the
// series elements' capacitive parts, the fourth, without the induction machines' circuits, and
// the fifth, without the loads' kinds, are still read: blocks stored by earlier load flows stay
// usable.
inline constexpr uint32_t kTdfFirstVersion = 1;
inline constexpr size_t kTdfBusbarNameWidth = 12;

// A node of the network: a busbar (or busbars joined by closed bus sections), or a point
// inside an element such as a transformer's star point.
struct TdfNode {
    int32_t busbar = 0;       // sequence number of the busbar, 0 for an internal point
    double kv = 0.0;          // nominal voltage, 0 for an internal point
    int32_t energised = 0;
    int32_t island = -1;
    double vm = 0.0;          // solved voltage, per unit
    double va = 0.0;          // solved angle, radians
};

// A series element between two nodes in the π-model of the solve, per unit on the base power.
struct TdfBranch {
    int32_t typeCode = 0;     // 2 line, 3 cable, 14 series element, 41..44 transformer winding
    int32_t seqno = 0;
    int32_t fromNode = 0;
    int32_t toNode = 0;
    int32_t inService = 0;
    double r1 = 0.0, x1 = 0.0, b1 = 0.0;
    double r0 = 0.0, x0 = 0.0, b0 = 0.0;
    double ratio = 1.0;       // off-nominal ratio on the from side
    double shift = 0.0;       // phase shift of the from side, radians
    int32_t earthFrom = 0;    // winding connection seen in zero sequence: 0 earthed star,
    int32_t earthTo = 0;      // 1 star, 2 delta (lines: 0 and 0)
    double neutralFromR = 0.0, neutralFromX = 0.0, neutralToR = 0.0, neutralToX = 0.0;
    int32_t tapPosition = 0;  // solved tap position of a tapped winding, else 0
    double pFrom = 0.0, qFrom = 0.0, pTo = 0.0, qTo = 0.0; // solved flows into the branch, MW and MVAr
    int32_t neutralEarth = 0; // sequence number of a winding's neutral earth, 0 for none
    int32_t busbarFrom = 0, busbarTo = 0; // the busbars its ends meet, 0 inside an element or unknown
    // The capacitive part of X1 (X1 = inductive part - xc), per unit, 0 for none: apart, so that
    // each part can follow the frequency its own way.
    double xc = 0.0;
};

// A source of fault current and of power: machines, infeeds, wind turbines.
struct TdfSource {
    int32_t typeCode = 0;
    int32_t seqno = 0;
    int32_t node = 0;
    int32_t inService = 0;
    double r1 = 0.0, x1 = 0.0, r2 = 0.0, x2 = 0.0, r0 = 0.0, x0 = 0.0; // per unit, 0 when absent
    double p = 0.0, q = 0.0;  // solved output, MW and MVAr
    double ratingMva = 0.0;   // all machines in parallel, 0 when not known
    int32_t neutralEarth = 0; // sequence number of the machine's neutral earth, 0 for none
    int32_t motor = 0;        // 1 for a motor, which draws its power
    int32_t busbar = 0;       // the busbar it stands on, 0 behind an element or unknown
    // An induction machine's equivalent circuit, per unit on its rating: Rs, Xs, Xm, the rotor's
    // R and X at standstill, the rotor's R and X running; a wind turbine's induction machine's
    // too; all 0 for other sources and blocks before version 5. Its slip as solved.
    double circuit[7] = {0, 0, 0, 0, 0, 0, 0};
    double slip = 0.0;
};

// A load or shunt: what it draws at its solved voltage and its admittance equivalent.
struct TdfLoad {
    int32_t typeCode = 0;
    int32_t seqno = 0;
    int32_t node = 0;
    int32_t inService = 0;
    double p = 0.0, q = 0.0;  // MW and MVAr drawn
    double g = 0.0, b = 0.0;  // admittance drawing the same at the solved voltage, per unit
    int32_t busbar = 0;       // the busbar it stands on, 0 when unknown
    int32_t shuntType = 0;    // the shunt's type (1 to 22), 0 when unknown
    // What it draws at 1 pu by kind, per unit: its constant power, its part proportional to the
    // voltage (constant current) and to its square (constant impedance); all 0 when unknown
    // (blocks before version 6), and the admittance above stands for it.
    double pPower = 0.0, qPower = 0.0, pCurrent = 0.0, qCurrent = 0.0, pImpedance = 0.0, qImpedance = 0.0;
};

// Each busbar and the node it stands on: busbars joined by closed bus sections share one.
struct TdfBusbar {
    int32_t seqno = 0;
    int32_t node = 0;
    std::string name;         // its name, at most kTdfBusbarNameWidth characters; empty when unknown
};

struct TdfBusSection {
    int32_t seqno = 0;
    int32_t busbar1 = 0;      // busbar sequence numbers
    int32_t busbar2 = 0;
    int32_t closed = 0;
};

struct TdfContents {
    uint32_t version = kTdfVersion; // the version the block was read from
    double baseMva = 100.0;
    double frequency = 50.0;
    int32_t status = 0;       // the solve status
    std::vector<TdfNode> nodes;
    std::vector<TdfBranch> branches;
    std::vector<TdfSource> sources;
    std::vector<TdfLoad> loads;
    std::vector<TdfBusbar> busbars;
    std::vector<TdfBusSection> busSections;
};

class TdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<uint8_t> writeTdfBlock(const TdfContents &contents);
// Writes the current version. Reads it and the first; refuses (TdfError) a block of another
// magic or version, one shorter than its counts say, and a node reference outside the nodes.
// A first-version block gets its busbars from the nodes' busbar numbers.
TdfContents readTdfBlock(const uint8_t *data, size_t size);

} // namespace vostrel
