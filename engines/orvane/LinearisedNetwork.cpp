#include "engines/orvane/LinearisedNetwork.h"

#include <algorithm>

namespace orvane {

void LinearisedNetwork::reset(int nodes)
{
    nodes_ = nodes;
    entries_.clear();
}

void LinearisedNetwork::addAdmittance(int row, int column, std::complex<double> y)
{
    // Rows Re I, Im I; columns Vr, Vi.
    entries_.emplace_back(2 * column, 2 * row, y.real());
    entries_.emplace_back(2 * column + 1, 2 * row, -y.imag());
    entries_.emplace_back(2 * column, 2 * row + 1, y.imag());
    entries_.emplace_back(2 * column + 1, 2 * row + 1, y.real());
}

void LinearisedNetwork::addSourceSlope(int node, const double (&slope)[2][2])
{
    // The network's balance Y V = I(V): the source's slope moves to the left as -slope.
    for (int a = 0; a < 2; ++a)
        for (int c = 0; c < 2; ++c)
            entries_.emplace_back(2 * node + c, 2 * node + a, -slope[a][c]);
}

bool LinearisedNetwork::factorise()
{
    std::sort(entries_.begin(), entries_.end(),
              [](const auto &a, const auto &b) { return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b)); });
    vostrel::SparsePattern pattern;
    pattern.size = 2 * nodes_;
    pattern.columnStart.assign(pattern.size + 1, 0);
    values_.clear();
    for (size_t k = 0; k < entries_.size(); ++k) {
        const auto [column, row, value] = entries_[k];
        if (k > 0 && std::get<0>(entries_[k - 1]) == column && std::get<1>(entries_[k - 1]) == row) {
            values_.back() += value;
            continue;
        }
        ++pattern.columnStart[column + 1];
        pattern.rowIndex.push_back(row);
        values_.push_back(value);
    }
    for (int c = 0; c < pattern.size; ++c)
        pattern.columnStart[c + 1] += pattern.columnStart[c];
    if (!lu_ || pattern.size != pattern_.size || pattern.columnStart != pattern_.columnStart || pattern.rowIndex != pattern_.rowIndex) {
        pattern_ = std::move(pattern);
        lu_ = std::make_unique<vostrel::RealLu>();
        if (!lu_->analyse(pattern_)) {
            lu_.reset();
            return false;
        }
    }
    if (!lu_->factorise(values_)) {
        lu_.reset(); // analysed afresh next time
        return false;
    }
    return true;
}

std::vector<std::complex<double>> LinearisedNetwork::voltages(const std::vector<std::pair<int, std::complex<double>>> &currents)
{
    std::vector<double> right(2 * nodes_, 0.0);
    for (const auto &[node, i] : currents) {
        right[2 * node] += i.real();
        right[2 * node + 1] += i.imag();
    }
    std::vector<std::complex<double>> v(nodes_);
    if (!lu_ || !lu_->solve(right))
        return v;
    for (int k = 0; k < nodes_; ++k)
        v[k] = {right[2 * k], right[2 * k + 1]};
    return v;
}

} // namespace orvane
