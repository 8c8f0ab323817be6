#pragma once
// The network of a transient run linearised about its present point: its admittances, and the
// sources at its nodes as currents that vary with their terminals' voltages. It answers what
// voltage given currents fed in at the nodes give at a node: the transfer from each source to
// a fault, and the fault's current with the machines behind other reactances than their own.

#include "engines/numerics/SparseLu.h"

#include <complex>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace orvane {

// A source's current as a function of its terminal voltage: constant + slope [Vr, Vi] (rows Re I,
// Im I). A machine with unequal reactances on its axes turns the voltage unevenly, hence the real
// 2 x 2 slope.
struct AffineCurrent {
    std::complex<double> constant;
    double slope[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
};

// The affine law of a current that is affine in its voltage, from its values at 0, 1 and j.
template <typename Current>
AffineCurrent affineCurrentOf(Current current)
{
    AffineCurrent a;
    a.constant = current(std::complex<double>(0.0, 0.0));
    const std::complex<double> re = current(std::complex<double>(1.0, 0.0)) - a.constant;
    const std::complex<double> im = current(std::complex<double>(0.0, 1.0)) - a.constant;
    a.slope[0][0] = re.real(), a.slope[1][0] = re.imag();
    a.slope[0][1] = im.real(), a.slope[1][1] = im.imag();
    return a;
}

// One network at a time: reset, filled, factorised, solved. A matrix of the same pattern as the
// one before (the same network, other values) keeps its analysis.
class LinearisedNetwork {
public:
    // Starts a new matrix of that many nodes, all 0.
    void reset(int nodes);
    // The current into the network at row from the voltage at column: y V.
    void addAdmittance(int row, int column, std::complex<double> y);
    // A source at a node feeding slope [Vr, Vi] more as its voltage rises.
    void addSourceSlope(int node, const double (&slope)[2][2]);
    // False when the matrix cannot be factorised.
    bool factorise();
    // The voltages (one per node) that the currents (node, current) fed into the network give.
    std::vector<std::complex<double>> voltages(const std::vector<std::pair<int, std::complex<double>>> &currents);

private:
    int nodes_ = 0;
    std::vector<std::tuple<int, int, double>> entries_; // (column, row, value) of the real form
    vostrel::SparsePattern pattern_;                     // the pattern analysed
    std::vector<double> values_;
    std::unique_ptr<vostrel::RealLu> lu_;
};

} // namespace orvane
