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

    // Orders the pattern (or takes the order given, a permutation of the unknowns); false
    // when the pattern is structurally singular.
    bool analyse(const SparsePattern &pattern, const std::vector<int> *order = nullptr);
    // Factorises values laid out as the pattern; after the first, the pivot order of the
    // first is reused unless it has become inaccurate. False when the matrix is singular.
    bool factorise(const std::vector<double> &values);
    // Overwrites right with the solution of A x = right.
    bool solve(std::vector<double> &right);

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

// LU factors of a matrix of B x B blocks whose block pattern is symmetric (a Newton-Raphson
// Jacobian of a network: each busbar's angle and magnitude one block), with the pivot blocks on
// the diagonal in a given order and the pivots within a block taken down its diagonal: the
// factors' pattern is that of the symmetric elimination of the blocks, found once, so that
// every factorisation is arithmetic alone over a fixed layout, and the layout's index work is
// done once per block, not per entry. A pivot that loses most of its value to cancellation, or
// that a pivoting factorisation would pass over (an entry of its column a thousand times
// larger), fails the factorisation; the caller then turns to RealLu, which pivots.
// Values come B * B per entry of the block pattern, each block row by row, laid out in the
// order valueSlots gives once the pattern is analysed; right-hand sides B per block row, in the
// pattern's numbering.
template <int B>
class BlockPivotLu {
public:
    // False when the pattern is not square and symmetric or the order not a permutation.
    bool analyse(const SparsePattern &pattern, const std::vector<int> &order);
    // Per entry of the pattern, the block among the values that holds it: the order in which
    // a factorisation reads them.
    const std::vector<int> &valueSlots() const { return valueSlot_; }
    bool factorise(const std::vector<double> &values);
    // Overwrites right with the solution of A x = right.
    void solve(std::vector<double> &right);

private:
    static constexpr int kArea = B * B;
    int size_ = 0;
    std::vector<int> order_, position_;      // original index of each place, and its inverse
    // The strict lower factor by block columns and the strict upper by block rows share one
    // layout: the pattern is symmetric. Each block row's entries of L, with their columns and
    // slots.
    struct Entry {
        double lower[kArea], upper[kArea];
    };
    std::vector<int> lStart_;
    std::unique_ptr<int[]> lRow_;
    // Every slot is written in its row before any later row reads it: the factor is left
    // unfilled, not cleared first.
    std::unique_ptr<Entry[]> factor_;
    std::vector<int> valueSlot_;
    // Per place, its pairs of blocks (above the diagonal and its mirror) among the values, the
    // place of each pair's row, and whether the pivot block follows them.
    std::vector<int> stepStart_, pairPlace_;
    std::vector<char> hasPivot_;
    std::vector<int> rowStart_, rowColumn_;
    std::unique_ptr<int[]> rowSlot_;
    // Each pivot block's own factors: U on and above its diagonal, L (unit diagonal) below; and
    // the reciprocals of its pivots, which every entry of its column of L and every solve divide by.
    std::vector<double> diagonal_, inverse_, y_, z_, x_, largest_;
};

// The scalar form: one unknown per block.
using StaticPivotLu = BlockPivotLu<1>;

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
    // Overwrites right with the solution of A x = right.
    void solve(std::vector<std::complex<double>> &right) const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

// Whether the processor has vectors of four doubles (AVX2), which kernels built twice use in
// place of pairs: the same operations lane by lane, so the same values.
bool hasWideVectors();

// Width doubles to a vector, and the mask a comparison of two such gives; one plain value for
// a width of 1 (an alias template would lose the vector's size).
template <int Width>
struct LaneVectors {
    typedef double Values __attribute__((vector_size(sizeof(double) * Width)));
    typedef long long Mask __attribute__((vector_size(sizeof(long long) * Width)));
};
template <>
struct LaneVectors<1> {
    typedef double Values;
    typedef long long Mask;
};

// A fill-reducing order of a symmetric pattern (both triangles); empty on failure.
std::vector<int> minimumDegreeOrder(const SparsePattern &pattern);

// LDL^T factors of a complex symmetric matrix (pattern holding both triangles) in a
// fill-reducing order, pivots on the diagonal: a sequence admittance matrix, factorised once
// and then solved for as many right-hand sides as there are faults.
class SymmetricLdl {
public:
    // False when a pivot vanishes; the caller then turns to ComplexLu, which pivots.
    bool factorise(const SparsePattern &pattern, const std::vector<std::complex<double>> &values);
    // The same in two steps, for many matrices of one pattern (a network at many frequencies):
    // the order and the factor's layout once, then each matrix's values, laid out as the
    // pattern, by arithmetic alone. False when the pattern cannot be ordered, or a pivot
    // vanishes.
    bool analyse(const SparsePattern &pattern);
    bool factorise(const std::vector<std::complex<double>> &values);
    // Overwrites right with the solution of A x = right.
    void solve(std::vector<std::complex<double>> &right) const;
    // The same with the caller's workspace, which many solves in a row reuse.
    void solve(std::vector<std::complex<double>> &right, std::vector<std::complex<double>> &work) const;
    // The rows inverseColumns reads, as places of the factor, with every place their values
    // depend on in the backward sweep (their ancestors in the elimination tree), ascending.
    // Rows that are handed over to a visitor (handedOver) need not outlive their hand-over.
    struct InverseRows {
        std::vector<int> places, sweep;
        std::vector<int> byPlace; // the rows' indexes in places, their places descending
        // The backward sweep in pieces, for a visitor: how many places of the sweep have been
        // formed at the end of each, and how many of the rows (in byPlace).
        std::vector<std::pair<int, int>> pieces;
        // Where the backward sweep keeps each place's values (by place, -1 off the sweep), and
        // how many such slots there are: a place's slot serves another once the places still
        // to be formed read it no more and its row has been handed over (or, not handed over,
        // never). The slots of the places formed last are the first taken again, still in the
        // cache, and the workspace holds only what is alive at once.
        std::vector<int> slot;
        int slotCount = 0;
    };
    InverseRows inverseRows(const std::vector<int> &rows, bool handedOver = false) const;
    // How many columns inverseColumns forms at once (kColumnsAtOnce at most: half of them on
    // a processor without wide vectors), and its workspace, reused from call to call, which
    // holds them: at(rows.places[j], r) = inverse(rows[j], columns[r]).
    static constexpr int kColumnsAtOnce = 16;
    static int columnsAtOnce();
    struct InverseWork {
        int lanes = 1; // the values each part of a place holds
        std::vector<double> values;
        std::vector<int> way; // by place: its index among the ways, -1 off them
        std::vector<int> ways;
        const int *slot = nullptr; // the slots of the rows last swept
        // A row's real parts, its imaginary parts lanes further on.
        const double *row(int place) const { return &values[static_cast<size_t>(slot[place]) * 2 * lanes]; }
        std::complex<double> at(int place, int r) const { return {row(place)[r], row(place)[lanes + r]}; }
    };
    // What inverseColumns hands the rows soon after the backward sweep has formed them, about
    // kHandOver at a time while their values are still in the cache: their indexes in rows.places, in
    // the order formed, to be read through the workspace. A caller that reads every row once
    // saves a second pass over the whole workspace.
    static constexpr int kHandOver = 16;
    struct RowVisitor {
        void (*visit)(void *context, const int *rows, int count);
        void *context;
    };
    // Entries of the inverse: the columns of count (at most kColumnsAtOnce) unit right-hand
    // sides, columns[r] the index of the r-th unit, read at the given rows through the
    // workspace's at or as the visitor is handed them (rows made for hand-over only so: their
    // slots serve others after it). The factor is read once for all of them;
    // the forward sweep passes only over the places on the units' ways to the root and the
    // backward sweep only over the rows' sweep. The values agree with solve's within rounding.
    void inverseColumns(const int *columns, int count, const InverseRows &rows, InverseWork &work,
                        RowVisitor visitor = {}) const;
    // The diagonal of the inverse by Takahashi's recurrence over the pattern of L: the work is
    // of the order of the factorisation's, never a solve per element.
    std::vector<std::complex<double>> inverseDiagonal() const;
    int size() const { return size_; }
    // Where index i stands in the factor's order.
    int placeOf(int i) const { return position_[i]; }

private:
    int size_ = 0;
    bool analysed_ = false;
    SparsePattern pattern_;
    std::vector<int> parent_;           // the elimination tree
    std::vector<int> order_, position_; // original index of each place, and its inverse
    std::vector<int> lp_, li_;          // strict lower factor by columns, rows increasing
    std::vector<std::complex<double>> lx_, d_, dInverse_;
};

// The diagonal of the inverse of a complex symmetric matrix from one SymmetricLdl. Empty when
// a pivot vanishes; the caller then falls back to ComplexLu.
std::vector<std::complex<double>> symmetricInverseDiagonal(const SparsePattern &pattern,
                                                           const std::vector<std::complex<double>> &values);

} // namespace vostrel
