#pragma once
// Sparse LU factors of the solver's matrices. The pattern is analysed once; the numeric
// factorisation is repeated with the same pivot order while it stays accurate.

#include <complex>
#include <memory>
#include <vector>

namespace vostrel {

// A matrix in compressed columns: column j holds rows rowIndex[columnStart[j] ..
// columnStart[j+1]) in increasing order.
struct SparsePattern {
    int size = 0;
    std::vector<int> columnStart;
    std::vector<int> rowIndex;
};

class RealLu {
public:
    RealLu();
    ~RealLu();
    RealLu(const RealLu &) = delete;
    RealLu &operator=(const RealLu &) = delete;

    // Orders the pattern; false when the pattern is structurally singular.
    bool analyse(const SparsePattern &pattern);
    // Factorises values laid out as the pattern; after the first, the pivot order of the
    // first is reused unless it has become inaccurate. False when the matrix is singular.
    bool factorise(const std::vector<double> &values);
    // Overwrites right with the solution of A x = right.
    bool solve(std::vector<double> &right);

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

// The complex factor of a sequence admittance matrix, for the driving-point impedances.
class ComplexLu {
public:
    ComplexLu();
    ~ComplexLu();
    ComplexLu(const ComplexLu &) = delete;
    ComplexLu &operator=(const ComplexLu &) = delete;

    bool factorise(const SparsePattern &pattern, const std::vector<std::complex<double>> &values);
    // The diagonal of the inverse, each from one sparse solve of L with a unit vector and one
    // of U transposed: never a full solve per element.
    std::vector<std::complex<double>> inverseDiagonal() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace vostrel
