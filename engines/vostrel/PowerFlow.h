#pragma once
// The load flow over the engine's model: islands found and solved apart, polar
// Newton-Raphson or fast-decoupled, an outer loop for the machines' reactive limits and tap
// changers.

#include "engines/numerics/PowerModel.h"

#include <string>
#include <vector>

namespace vostrel {

enum class SolveMethod { FastDecoupled = 1, NewtonRaphson = 2 };

enum class TapMode { Hold = 0, Automatic = 1, Given = 2 };

struct SolveOptions {
    SolveMethod method = SolveMethod::NewtonRaphson;
    int iterationLimit = 20;
    double tolerance = 1e-4;            // largest power mismatch, per unit
    bool promotedSlackKeepsTarget = true; // otherwise a promoted slack holds 1 pu
    TapMode taps = TapMode::Hold;
    int tapRounds = 20;
};

struct IslandReport {
    std::vector<int> buses;
    bool energised = false;             // false: no source, every busbar dead
    bool converged = false;
    int iterations = 0;
    double mismatch = 0.0;              // largest at the end, per unit
    int worstBus = -1;                  // busbar of that mismatch
    int promotedBus = -1;               // PV busbar made the slack, -1 when none
    bool singular = false;              // the Jacobian could not be factorised
};

// Where a solve spent its time, in seconds, summed over islands and tap rounds.
struct SolveTimings {
    double assembly = 0.0;       // admittance matrices and the Jacobian's layout
    double factorisation = 0.0;  // symbolic analysis and numeric factorisations
    double iterations = 0.0;     // the whole iteration loops, factorisations included
};

struct SolveReport {
    SolveTimings timings;
    std::vector<IslandReport> islands;
    bool converged = false;             // every energised island converged
    bool anyEnergised = false;
    int iterations = 0;                 // the most an island took, summed over tap rounds
    int tapRounds = 0;
    bool tapsInBand = true;             // every controlled voltage ended in its band
    std::vector<int> reactiveLimited;   // PV busbars turned PQ at a reactive limit, in turn
    double mismatch = 0.0;
    int worstBus = -1;
};

SolveReport solvePowerFlow(PowerModel &model, const SolveOptions &options);

// Flows at both ends of a branch from the solved voltages, in per unit: power into the
// branch at each end and the current magnitude at each end.
struct BranchFlow {
    Complex powerFrom, powerTo;
    double currentFrom = 0.0, currentTo = 0.0;
};
BranchFlow branchFlow(const PowerModel &model, const ModelBranch &branch);

// The load a busbar draws at its solved voltage.
Complex busLoad(const ModelBus &bus);

} // namespace vostrel
