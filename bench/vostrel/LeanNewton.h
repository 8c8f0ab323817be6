#pragma once
// The plain way the engine's Newton-Raphson is measured against: the textbook polar method on
// KLU as a lean solver writes it. The Jacobian is assembled in compressed columns from the
// admittance matrix at every iteration; KLU orders and analyses it once, factorises it with
// partial pivoting the first time and refactorises it with those pivots after. One island, a
// slack and no reactive limits: the published cases it is run on.

#include "engines/numerics/PowerModel.h"

#include <vector>

namespace vostrel::bench {

struct LeanSolution {
    bool converged = false;
    int iterations = 0;
    std::vector<double> vm, va; // per busbar of the model
};

// From the model's start (held magnitudes at their targets), to the largest power mismatch
// below tolerance per unit.
LeanSolution leanNewton(const PowerModel &model, double tolerance, int iterationLimit);

} // namespace vostrel::bench
