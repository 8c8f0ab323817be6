#pragma once
// Admittance matrices assembled from the branch π-models.

#include "engines/numerics/DisjointSets.h"
#include "engines/numerics/PowerModel.h"
#include "engines/numerics/SparseLu.h"

#include <vector>

namespace vostrel {

struct AdmittanceEntry {
    int row;
    int column;
    Complex value;
};

// The four terms of a branch: current into each end from the voltages of both ends.
struct BranchAdmittance {
    Complex ff, ft, tf, tt;
};

BranchAdmittance branchAdmittance(const ModelBranch &branch);
void addBranchAdmittance(std::vector<AdmittanceEntry> &entries, int from, int to, const ModelBranch &branch);

// Sums the entries into compressed columns with sorted rows; every listed position, zero or
// not, keeps its place in the pattern.
SparsePattern assembleAdmittance(int size, std::vector<AdmittanceEntry> &entries, std::vector<Complex> &values);

// A sequence network keeps only the nodes whose group (joined by `groups`) reaches earth
// somewhere, and of those the ones `live` marks (every one when nil): without an earth a group's
// matrix is singular. Gives each kept node its place, in node order (-1 for the rest), keeps
// the entries between kept nodes renumbered to their places, and returns the count kept.
int placeEarthedGroups(DisjointSets &groups, const std::vector<char> &earthed, const std::vector<char> *live,
                       std::vector<int> &place, std::vector<AdmittanceEntry> &entries);

} // namespace vostrel
