#pragma once
// Fault levels at every busbar from the solved state: the driving-point impedances of the
// three sequence networks, read from one factorisation of each sequence admittance matrix.

#include "engines/numerics/PowerModel.h"

#include <vector>

namespace vostrel {

struct BusFaultLevel {
    bool threePhase = false;     // a source feeds the busbar's island
    bool singlePhase = false;    // the busbar also has an earth path in zero sequence
    Complex z1, z2, z0;          // driving-point impedances, per unit
    double current3 = 0.0;       // fault currents, per unit of the base current
    double current1 = 0.0;
};

// The prefault voltage is the solved magnitude; sources are the busbars' source admittances,
// lines their series impedances (charging, shunts and loads left out), transformers their
// series impedance and, in zero sequence, their winding connections and earthing.
std::vector<BusFaultLevel> computeFaultLevels(const PowerModel &model);

// Per-unit current to kA at a busbar's nominal voltage.
double currentInKiloamperes(double perUnit, double baseMva, double baseKv);

} // namespace vostrel
