#pragma once
// Reads a case in MATPOWER's text format (baseMVA, bus, gen and branch matrices), so that
// published test systems can be solved by the engine and compared with other solvers. A
// benchmark and test tool, not a program feature.

#include "engines/vostrel/PowerModel.h"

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
// busNumbers receives the case's bus number of each model busbar.
PowerModel matpowerModel(const MatpowerCase &mpc, std::vector<int> *busNumbers = nullptr);

} // namespace vostrel::bench
