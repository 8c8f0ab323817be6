#pragma once
// Reads a case in MATPOWER's text format (baseMVA, bus, gen and branch matrices), so that
// published test systems can be solved by the engine and compared with other solvers. A
// benchmark and test tool, not a program feature.

#include "engines/numerics/PowerModel.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace vostrel::bench {

struct MatpowerCase {
    double baseMva = 100.0;
    std::vector<std::vector<double>> bus, gen, branch;
};

// Throws std::runtime_error naming the file and the matrix when it cannot be read.
MatpowerCase readMatpowerCase(const std::string &path);

// The engine's model of the case: busbars in the case's order, voltages from a flat start.
// busNumbers receives the case's bus number of each model busbar. The generators' reactive
// limits (Qmax, Qmin) bound their PV busbars only when asked for: the published solutions
// of most cases leave them out.
// With machineReactance above 0 every in-service generator also gets that subtransient
// reactance (R = 0) on its own base (mBase, or the case's base where mBase is 0): a case
// carries no machine data, and a fault study needs some; machines at one bus in parallel.
// machineImpedances, when given, holds R + jX on its own base per generator row; a row it does
// not reach, or one of 0, takes machineReactance.
PowerModel matpowerModel(const MatpowerCase &mpc, std::vector<int> *busNumbers = nullptr,
                         bool reactiveLimits = false, double machineReactance = 0.0,
                         const std::vector<Complex> *machineImpedances = nullptr);

// One busbar's solved voltage: its case bus number, magnitude (pu) and angle (degrees).
struct SolvedBus {
    int bus = 0;
    double vm = 0.0;
    double vaDeg = 0.0;
};

struct CaseSolution {
    bool converged = false;
    int iterations = 0;
    std::vector<SolvedBus> buses; // in the case's order
};

// The engine's own solution of the case: its model of the case, Newton-Raphson from a flat
// start to a mismatch of 1e-8 pu.
CaseSolution solveMatpowerCase(const MatpowerCase &mpc);

// "bus,vm_pu,va_deg", then one row per busbar.
void writeSolutionCsv(const std::vector<SolvedBus> &buses, std::ostream &out);

} // namespace vostrel::bench
