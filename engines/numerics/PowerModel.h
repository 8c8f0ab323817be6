#pragma once
// The engine's own network model: every quantity in per unit on the study's base power and
// each busbar's base voltage, angles in radians. The record mapping fills it; the solver and
// the fault levels read it and write the solved state back into it.

#include <complex>
#include <limits>
#include <vector>

namespace vostrel {

using Complex = std::complex<double>;

enum class BusKind { Load, Voltage, Slack }; // PQ, PV, reference

// How a transformer winding meets the zero-sequence network.
enum class WindingEarth { EarthedStar, Star, Delta };

struct ModelBus {
    double baseKv = 0.0;          // nominal line voltage, for currents in kA
    BusKind kind = BusKind::Load;
    double vTarget = 1.0;         // held magnitude of a PV or slack busbar
    double angleTarget = 0.0;     // angle of a slack busbar
    Complex generation;           // scheduled injection of the machines (P and, at PQ, Q)
    Complex loadPower;            // consumed, constant power
    Complex loadCurrent;          // consumed at 1 pu, proportional to |V|
    Complex loadImpedance;        // consumed at 1 pu, proportional to |V|^2
    Complex shunt;                // admittance to earth, consumption convention S = |V|^2 conj(y)
    double generationWeight = 0.0; // which PV busbar becomes the slack when an island has none
    // Reactive output the voltage-controlling machines of a PV busbar can give together, per
    // unit; past a limit the busbar holds that output instead of its voltage.
    double qMin = -std::numeric_limits<double>::infinity();
    double qMax = std::numeric_limits<double>::infinity();
    // Sequence admittances of the sources (machines, infeeds) and earthing at the busbar,
    // used by the fault levels only.
    Complex source1, source2, source0;
    // Solved state.
    double vm = 1.0;
    double va = 0.0;
    Complex generationSolved;      // machines' output as solved: slack and PV take up the balance
    int reactiveLimit = 0;         // +1 held at qMax, -1 at qMin: no longer holding its voltage
    bool energised = true;
    int island = -1;
};

struct ModelBranch {
    int from = -1;
    int to = -1;
    bool inService = true;
    Complex z{0.0, 1e-6};        // series impedance
    double charging = 0.0;        // total line charging susceptance, half at each end
    double ratio = 1.0;           // off-nominal turns ratio on the from side: V_from / ratio
    double shift = 0.0;           // phase shift of the from side, radians
    // Zero sequence: a line carries z0 and charging0 between its ends; a transformer is
    // modelled from its winding connections.
    bool transformer = false;
    Complex z0{0.0, 1e-6};
    double charging0 = 0.0;
    WindingEarth earthFrom = WindingEarth::Delta;
    WindingEarth earthTo = WindingEarth::Delta;
    Complex neutralFrom, neutralTo; // earthing impedances of earthed stars
};

// A tap changer that holds a busbar's voltage in a band by stepping a branch's ratio.
struct ModelTapControl {
    int branch = -1;
    int bus = -1;                 // the controlled busbar
    double vLow = 0.0;
    double vHigh = std::numeric_limits<double>::infinity();
    double nominalRatio = 1.0;    // ratio at position 0
    double step = 0.0;            // per-unit change of the ratio per position
    int minPosition = 0;
    int maxPosition = 0;
    int position = 0;
    // The winding's impedances at position 0. Taken on its rated voltage, they are ohms that
    // stay as the tap moves, so behind the tapped ratio they fall with the square of the
    // tapping; taken on the tapped voltage they stay the same per unit.
    bool impedanceOnRating = false;
    Complex z, z0;
};

// Puts a tap control's position onto its branch.
inline void applyTapPosition(const ModelTapControl &tap, ModelBranch &br)
{
    const double tapping = 1.0 + tap.step * tap.position;
    br.ratio = tap.nominalRatio * tapping;
    if (tap.impedanceOnRating) {
        br.z = tap.z / (tapping * tapping);
        br.z0 = tap.z0 / (tapping * tapping);
    }
}

struct PowerModel {
    double baseMva = 100.0;
    std::vector<ModelBus> buses;
    std::vector<ModelBranch> branches;
    std::vector<ModelTapControl> taps;
};

} // namespace vostrel
