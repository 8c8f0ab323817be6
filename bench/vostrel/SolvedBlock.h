#pragma once
// A case's load flow solved by the load-flow engine's solver and written as the load-flow block
// the engines that start from a solved load flow receive: the fault and harmonic benchmarks'
// one way from a MATPOWER case to an engine's input.

#include "engines/numerics/PowerModel.h"

#include <cstdint>
#include <vector>

namespace vostrel::bench {

struct SolvedLoadFlow {
    bool converged = false;
    int iterations = 0;
    double solve = 0.0;  // the load flow's solve (Newton-Raphson from a flat start)
    double block = 0.0;  // writing the solved state as the load-flow block
    std::vector<uint8_t> tdf;
};

// The solved model as the load-flow block: each busbar its own node, named by its number
// (numbers, or its place from 1 when empty), lines and transformers as single branches (ratio
// and phase shift on the from side), the machines of a busbar one source behind their
// sequence impedances, every busbar's loads one admittance drawing their solved power at the
// solved voltage (shunt type 1, constant power) and its fixed shunt (Gs, Bs) another (shunt
// type 9, an admittance).
std::vector<uint8_t> solvedBlock(const PowerModel &model, const std::vector<int> &numbers);

// The load flow by the load-flow engine's solver, converged to 1e-9 pu, and its block.
SolvedLoadFlow solveLoadFlow(PowerModel model, const std::vector<int> &numbers);

} // namespace vostrel::bench
