#include "engines/numerics/SparseLu.h"

#include <amd.h>
#include <klu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vostrel {

struct RealLu::Parts {
    klu_common common{};
    klu_symbolic *symbolic = nullptr;
    klu_numeric *numeric = nullptr;
    SparsePattern pattern;

    ~Parts()
    {
        if (numeric)
            klu_free_numeric(&numeric, &common);
        if (symbolic)
            klu_free_symbolic(&symbolic, &common);
    }
};

RealLu::RealLu() : d(std::make_unique<Parts>())
{
    klu_defaults(&d->common);
    // An island's matrix is one strongly connected block: the block search finds nothing.
    d->common.btf = 0;
}

RealLu::~RealLu() = default;

bool RealLu::analyse(const SparsePattern &pattern, const std::vector<int> *order)
{
    d->pattern = pattern;
    if (d->numeric)
        klu_free_numeric(&d->numeric, &d->common);
    if (d->symbolic)
        klu_free_symbolic(&d->symbolic, &d->common);
    if (pattern.size == 0)
        return true;
    if (order && static_cast<int>(order->size()) == pattern.size) {
        std::vector<int> rows(*order), columns(*order);
        d->symbolic = klu_analyze_given(pattern.size, d->pattern.columnStart.data(), d->pattern.rowIndex.data(),
                                        rows.data(), columns.data(), &d->common);
    } else {
        d->symbolic = klu_analyze(pattern.size, d->pattern.columnStart.data(), d->pattern.rowIndex.data(),
                                  &d->common);
    }
    return d->symbolic != nullptr;
}

bool RealLu::factorise(const std::vector<double> &values)
{
    if (d->pattern.size == 0)
        return true;
    if (!d->symbolic)
        return false;
    auto *ap = d->pattern.columnStart.data();
    auto *ai = d->pattern.rowIndex.data();
    auto *ax = const_cast<double *>(values.data());
    if (d->numeric) {
        // The pivots chosen for the first values stay good while the values move little;
        // a collapsing reciprocal condition asks for fresh pivots.
        if (klu_refactor(ap, ai, ax, d->symbolic, d->numeric, &d->common)
            && klu_rcond(d->symbolic, d->numeric, &d->common) && d->common.rcond > 1e-12)
            return true;
        klu_free_numeric(&d->numeric, &d->common);
    }
    d->numeric = klu_factor(ap, ai, ax, d->symbolic, &d->common);
    return d->numeric != nullptr && d->common.status == KLU_OK;
}

bool RealLu::solve(std::vector<double> &right)
{
    if (d->pattern.size == 0)
        return true;
    if (!d->numeric)
        return false;
    return klu_solve(d->symbolic, d->numeric, d->pattern.size, 1, right.data(), &d->common);
}

namespace {

// target -= left * right, for B x B blocks held row by row; each entry's products taken off in
// turn.
template <int B>
inline void blockUpdate(double *target, const double *left, const double *right)
{
    if constexpr (B == 2) {
        // A row of two at a time.
        using Pair = double __attribute__((vector_size(16)));
        Pair right0, right1, row0, row1;
        __builtin_memcpy(&right0, right, sizeof(Pair));
        __builtin_memcpy(&right1, right + 2, sizeof(Pair));
        __builtin_memcpy(&row0, target, sizeof(Pair));
        __builtin_memcpy(&row1, target + 2, sizeof(Pair));
        row0 -= left[0] * right0;
        row0 -= left[1] * right1;
        row1 -= left[2] * right0;
        row1 -= left[3] * right1;
        __builtin_memcpy(target, &row0, sizeof(Pair));
        __builtin_memcpy(target + 2, &row1, sizeof(Pair));
    } else {
        for (int r = 0; r < B; ++r)
            for (int c = 0; c < B; ++c)
                for (int m = 0; m < B; ++m)
                    target[r * B + c] -= left[r * B + m] * right[m * B + c];
    }
}

} // namespace

template <int B>
bool BlockPivotLu<B>::analyse(const SparsePattern &pattern, const std::vector<int> &order)
{
    const int n = pattern.size;
    size_ = n;
    if (static_cast<int>(order.size()) != n)
        return false;
    order_ = order;
    position_.assign(n, -1);
    for (int k = 0; k < n; ++k) {
        if (order[k] < 0 || order[k] >= n || position_[order[k]] >= 0)
            return false;
        position_[order[k]] = k;
    }
    const std::vector<int> &columnStart = pattern.columnStart;
    const std::vector<int> &rowOf = pattern.rowIndex;
    // The mirror of each entry: rows within a column are sorted, so a cursor per column
    // meets the mirrors in order while the columns are walked in order.
    std::vector<int> transpose(rowOf.size(), -1);
    std::vector<int> cursor(columnStart.begin(), columnStart.end() - 1);
    for (int j = 0; j < n; ++j)
        for (int p = columnStart[j]; p < columnStart[j + 1]; ++p) {
            const int i = rowOf[p];
            if (i < j)
                continue;
            int &q = cursor[i];
            while (q < columnStart[i + 1] && rowOf[q] < j)
                ++q;
            if (q == columnStart[i + 1] || rowOf[q] != j)
                return false;
            transpose[p] = q;
            transpose[q] = p;
        }
    if (std::find(transpose.begin(), transpose.end(), -1) != transpose.end())
        return false;
    // Each entry's row by its place in the order.
    std::vector<int> place(rowOf.size());
    for (size_t p = 0; p < rowOf.size(); ++p)
        place[p] = position_[rowOf[p]];
    // The values' layout: place by place, the entries of its column above the diagonal each
    // beside its mirror in its row, then its diagonal, so that a factorisation reads the values
    // in one pass.
    stepStart_.assign(n + 1, 0);
    hasPivot_.assign(n, 0);
    pairPlace_.clear();
    valueSlot_.assign(rowOf.size(), -1);
    int slot = 0;
    for (int k = 0; k < n; ++k) {
        const int kk = order_[k];
        for (int p = columnStart[kk]; p < columnStart[kk + 1]; ++p)
            if (place[p] < k) {
                pairPlace_.push_back(place[p]);
                valueSlot_[p] = slot++;
                valueSlot_[transpose[p]] = slot++;
            }
        stepStart_[k + 1] = static_cast<int>(pairPlace_.size());
        for (int p = columnStart[kk]; p < columnStart[kk + 1]; ++p)
            if (place[p] == k) {
                hasPivot_[k] = 1;
                valueSlot_[p] = slot++;
            }
    }
    // Each row's columns, walked up the elimination tree from its entries (the tree grows
    // as the rows are walked), then sorted: a column's updates come from columns before it,
    // so increasing order is an order of elimination.
    std::vector<int> parent(n, -1), flag(n, -1);
    rowColumn_.clear();
    rowColumn_.reserve(2 * rowOf.size());
    rowStart_.assign(n + 1, 0);
    lStart_.assign(n + 1, 0);
    for (int k = 0; k < n; ++k) {
        flag[k] = k;
        const size_t first = rowColumn_.size();
        const int kk = order_[k];
        for (int p = columnStart[kk]; p < columnStart[kk + 1]; ++p)
            for (int i = place[p]; i < k && flag[i] != k; i = parent[i]) {
                if (parent[i] == -1)
                    parent[i] = k;
                flag[i] = k;
                rowColumn_.push_back(i);
                ++lStart_[i + 1];
            }
        std::sort(rowColumn_.begin() + static_cast<std::ptrdiff_t>(first), rowColumn_.end());
        rowStart_[k + 1] = static_cast<int>(rowColumn_.size());
    }
    for (int k = 0; k < n; ++k)
        lStart_[k + 1] += lStart_[k];
    const int entries = lStart_[n];
    // Column j's slots fill with increasing rows, as the rows are walked.
    // Both are written whole below: left unfilled.
    lRow_.reset(new int[static_cast<size_t>(entries)]);
    rowSlot_.reset(new int[static_cast<size_t>(entries)]);
    std::vector<int> next(lStart_.begin(), lStart_.end() - 1);
    for (int k = 0; k < n; ++k)
        for (int e = rowStart_[k]; e < rowStart_[k + 1]; ++e) {
            const int slot = next[rowColumn_[e]]++;
            lRow_[slot] = k;
            rowSlot_[e] = slot;
        }
    factor_.reset(new Entry[static_cast<size_t>(entries)]);
    diagonal_.assign(static_cast<size_t>(kArea) * n, 0.0);
    y_.assign(static_cast<size_t>(kArea) * n, 0.0);
    z_.assign(static_cast<size_t>(kArea) * n, 0.0);
    x_.assign(static_cast<size_t>(B) * n, 0.0);
    inverse_.assign(static_cast<size_t>(B) * n, 0.0);
    return true;
}

template <int B>
bool BlockPivotLu<B>::factorise(const std::vector<double> &values)
{
    constexpr int A = kArea;
    const auto refuse = [this] {
        std::fill(y_.begin(), y_.end(), 0.0);
        std::fill(z_.begin(), z_.end(), 0.0);
        return false;
    };
    // The threshold a pivoting factorisation holds a diagonal pivot to: no entry of its column
    // more than a thousand times it.
    const auto passedOver = [](const double *l) {
        for (int e = 0; e < A; ++e)
            if (!(std::abs(l[e]) <= 1e3))
                return true;
        return false;
    };
    // Up-looking: block row k of L and block column k of U from the rows and columns before
    // them. y holds column k of the matrix above the diagonal as it becomes U's column, z row k
    // left of the diagonal as it becomes L's row (times U's pivot blocks).
    // The largest entry of each row and column together, by place: a block above the diagonal
    // (row i, column k) and its mirror (row k, column i) each reach row and column of both.
    largest_.assign(static_cast<size_t>(B) * size_, 0.0);
    const double *v = values.data();
    for (int k = 0; k < size_; ++k) {
        double *atK = &largest_[static_cast<size_t>(B) * k];
        for (int q = stepStart_[k]; q < stepStart_[k + 1]; ++q, v += 2 * A) {
            double *atI = &largest_[static_cast<size_t>(B) * pairPlace_[q]];
            for (int r = 0; r < B; ++r)
                for (int c = 0; c < B; ++c) {
                    const double above = std::abs(v[r * B + c]), mirror = std::abs(v[A + r * B + c]);
                    atI[r] = std::max(atI[r], above);
                    atK[c] = std::max(atK[c], above);
                    atK[r] = std::max(atK[r], mirror);
                    atI[c] = std::max(atI[c], mirror);
                }
        }
        if (hasPivot_[k]) {
            for (int r = 0; r < B; ++r)
                for (int c = 0; c < B; ++c) {
                    const double a = std::abs(v[r * B + c]);
                    atK[r] = std::max(atK[r], a);
                    atK[c] = std::max(atK[c], a);
                }
            v += A;
        }
    }
    v = values.data();
    double pivot[A], u[A], l[A];
    for (int k = 0; k < size_; ++k) {
        for (int q = stepStart_[k]; q < stepStart_[k + 1]; ++q, v += 2 * A) {
            const int i = pairPlace_[q];
            std::copy(v, v + A, &y_[static_cast<size_t>(A) * i]);
            std::copy(v + A, v + 2 * A, &z_[static_cast<size_t>(A) * i]);
        }
        if (hasPivot_[k]) {
            std::copy(v, v + A, pivot);
            v += A;
        } else {
            std::fill(pivot, pivot + A, 0.0);
        }
        for (int e = rowStart_[k]; e < rowStart_[k + 1]; ++e) {
            const int j = rowColumn_[e];
            const int slot = rowSlot_[e];
            double *yj = &y_[static_cast<size_t>(A) * j];
            double *zj = &z_[static_cast<size_t>(A) * j];
            const double *dj = &diagonal_[static_cast<size_t>(A) * j];
            // U(j, k) = L(j, j)^-1 y(j) and L(k, j) = z(j) U(j, j)^-1.
            for (int c = 0; c < B; ++c)
                for (int r = 0; r < B; ++r) {
                    double sum = yj[r * B + c];
                    for (int m = 0; m < r; ++m)
                        sum -= dj[r * B + m] * u[m * B + c];
                    u[r * B + c] = sum;
                }
            const double *inverse = &inverse_[static_cast<size_t>(B) * j];
            for (int r = 0; r < B; ++r)
                for (int c = 0; c < B; ++c) {
                    double sum = zj[r * B + c];
                    for (int m = 0; m < c; ++m)
                        sum -= l[r * B + m] * dj[m * B + c];
                    l[r * B + c] = sum * inverse[c];
                }
            std::fill(yj, yj + A, 0.0);
            std::fill(zj, zj + A, 0.0);
            if (passedOver(l))
                return refuse();
            // Block column j of L and block row j of U hold, in the slots before k's, the rows
            // between.
            for (int p = lStart_[j]; p < slot; ++p) {
                const int i = lRow_[p];
                double *yi = &y_[static_cast<size_t>(A) * i];
                double *zi = &z_[static_cast<size_t>(A) * i];
                blockUpdate<B>(yi, factor_[p].lower, u);
                blockUpdate<B>(zi, l, factor_[p].upper);
            }
            Entry &f = factor_[slot];
            std::copy(l, l + A, f.lower);
            std::copy(u, u + A, f.upper);
            blockUpdate<B>(pivot, l, u);
        }
        // The pivot block's own factors, pivots down its diagonal. A pivot cancelled to a
        // millionth of its row's and column's entries would carry their rounding into the step:
        // such a matrix needs pivoting.
        for (int m = 0; m < B; ++m) {
            const double d = pivot[m * B + m];
            if (!std::isfinite(d) || !(std::abs(d) > 1e-6 * largest_[static_cast<size_t>(B) * k + m]))
                return refuse();
            inverse_[static_cast<size_t>(B) * k + m] = 1.0 / d;
            for (int r = m + 1; r < B; ++r) {
                const double lower = pivot[r * B + m] / d;
                if (!(std::abs(lower) <= 1e3))
                    return refuse();
                pivot[r * B + m] = lower;
                for (int c = m + 1; c < B; ++c)
                    pivot[r * B + c] -= lower * pivot[m * B + c];
            }
        }
        std::copy(pivot, pivot + A, &diagonal_[static_cast<size_t>(A) * k]);
    }
    return true;
}

template <int B>
void BlockPivotLu<B>::solve(std::vector<double> &right)
{
    constexpr int A = kArea;
    std::vector<double> &x = x_;
    for (int k = 0; k < size_; ++k)
        for (int r = 0; r < B; ++r)
            x[B * k + r] = right[static_cast<size_t>(B) * order_[k] + r];
    for (int j = 0; j < size_; ++j) {
        double *xj = &x[static_cast<size_t>(B) * j];
        const double *dj = &diagonal_[static_cast<size_t>(A) * j];
        for (int r = 1; r < B; ++r)
            for (int m = 0; m < r; ++m)
                xj[r] -= dj[r * B + m] * xj[m];
        for (int p = lStart_[j]; p < lStart_[j + 1]; ++p) {
            double *xi = &x[static_cast<size_t>(B) * lRow_[p]];
            for (int r = 0; r < B; ++r)
                for (int m = 0; m < B; ++m)
                    xi[r] -= factor_[p].lower[r * B + m] * xj[m];
        }
    }
    for (int j = size_ - 1; j >= 0; --j) {
        double *xj = &x[static_cast<size_t>(B) * j];
        const double *dj = &diagonal_[static_cast<size_t>(A) * j];
        double sum[B];
        std::copy(xj, xj + B, sum);
        for (int p = lStart_[j]; p < lStart_[j + 1]; ++p) {
            const double *xi = &x[static_cast<size_t>(B) * lRow_[p]];
            for (int r = 0; r < B; ++r)
                for (int m = 0; m < B; ++m)
                    sum[r] -= factor_[p].upper[r * B + m] * xi[m];
        }
        for (int r = B - 1; r >= 0; --r) {
            for (int c = r + 1; c < B; ++c)
                sum[r] -= dj[r * B + c] * xj[c];
            xj[r] = sum[r] * inverse_[static_cast<size_t>(B) * j + r];
        }
    }
    for (int k = 0; k < size_; ++k)
        for (int r = 0; r < B; ++r)
            right[static_cast<size_t>(B) * order_[k] + r] = x[B * k + r];
}

template class BlockPivotLu<1>;
template class BlockPivotLu<2>;

// A triangular factor in compressed columns, for solves with one unit vector.
struct TriangularFactor {
    std::vector<int> start;
    std::vector<int> rows;
    std::vector<std::complex<double>> values;
};

namespace {

// Solves T x = e_k for a lower-triangular T, touching only the entries reachable from k.
// The reach is found by depth-first search and processed in topological order.
void solveLowerWithUnitVector(const TriangularFactor &t, int k, std::vector<std::complex<double>> &x,
                              std::vector<int> &reach, std::vector<int> &stack,
                              std::vector<int> &cursor, std::vector<char> &seen)
{
    reach.clear();
    stack.clear();
    stack.push_back(k);
    seen[k] = 1;
    cursor[k] = t.start[k];
    while (!stack.empty()) {
        const int j = stack.back();
        bool descended = false;
        while (cursor[j] < t.start[j + 1]) {
            const int i = t.rows[cursor[j]++];
            if (i > j && !seen[i]) {
                seen[i] = 1;
                cursor[i] = t.start[i];
                stack.push_back(i);
                descended = true;
                break;
            }
        }
        if (!descended) {
            stack.pop_back();
            reach.push_back(j);
        }
    }
    // reach holds a postorder; its reverse is topological.
    x[k] = 1.0;
    for (auto it = reach.rbegin(); it != reach.rend(); ++it) {
        const int j = *it;
        std::complex<double> diagonal = 1.0;
        for (int p = t.start[j]; p < t.start[j + 1]; ++p)
            if (t.rows[p] == j)
                diagonal = t.values[p];
        x[j] /= diagonal;
        for (int p = t.start[j]; p < t.start[j + 1]; ++p)
            if (t.rows[p] > j)
                x[t.rows[p]] -= t.values[p] * x[j];
    }
    for (int j : reach)
        seen[j] = 0;
}

} // namespace

struct ComplexLu::Parts {
    int size = 0;
    TriangularFactor lower;
    TriangularFactor upperTransposed;
    std::vector<int> rowOf;    // position in the factor of each original row
    std::vector<int> columnOf; // position in the factor of each original column
};

ComplexLu::ComplexLu() : d(std::make_unique<Parts>()) {}

ComplexLu::~ComplexLu() = default;

bool ComplexLu::factorise(const SparsePattern &pattern, const std::vector<std::complex<double>> &values)
{
    const int n = pattern.size;
    d->size = n;
    if (n == 0)
        return true;
    klu_common common;
    klu_defaults(&common);
    // One block and no row scaling, so that A(P,Q) = L U exactly and the inverse's diagonal
    // reads straight from the two factors.
    common.btf = 0;
    common.scale = 0;
    auto ap = pattern.columnStart;
    auto ai = pattern.rowIndex;
    std::vector<double> ax(2 * values.size());
    for (size_t p = 0; p < values.size(); ++p) {
        ax[2 * p] = values[p].real();
        ax[2 * p + 1] = values[p].imag();
    }
    klu_symbolic *symbolic = klu_analyze(n, ap.data(), ai.data(), &common);
    if (!symbolic)
        return false;
    klu_numeric *numeric = klu_z_factor(ap.data(), ai.data(), ax.data(), symbolic, &common);
    if (!numeric || common.status != KLU_OK) {
        if (numeric)
            klu_z_free_numeric(&numeric, &common);
        klu_free_symbolic(&symbolic, &common);
        return false;
    }
    const int lnz = numeric->lnz;
    const int unz = numeric->unz;
    std::vector<int> lp(n + 1), li(lnz), up(n + 1), ui(unz), fp(n + 1), fi(numeric->nzoff + 1);
    std::vector<double> lx(lnz), lz(lnz), ux(unz), uz(unz), fx(numeric->nzoff + 1), fz(numeric->nzoff + 1);
    std::vector<int> p(n), q(n), r(n + 1);
    std::vector<double> rs(n);
    const bool extracted = klu_z_extract(numeric, symbolic, lp.data(), li.data(), lx.data(), lz.data(),
                                         up.data(), ui.data(), ux.data(), uz.data(), fp.data(), fi.data(),
                                         fx.data(), fz.data(), p.data(), q.data(), rs.data(), r.data(),
                                         &common);
    klu_z_free_numeric(&numeric, &common);
    klu_free_symbolic(&symbolic, &common);
    if (!extracted)
        return false;

    d->lower.start = lp;
    d->lower.rows = li;
    d->lower.values.resize(lnz);
    for (int k = 0; k < lnz; ++k)
        d->lower.values[k] = {lx[k], lz[k]};

    // U transposed, so that U^T y = e_k is a lower solve as well.
    auto &ut = d->upperTransposed;
    ut.start.assign(n + 1, 0);
    for (int k = 0; k < unz; ++k)
        ++ut.start[ui[k] + 1];
    for (int j = 0; j < n; ++j)
        ut.start[j + 1] += ut.start[j];
    ut.rows.resize(unz);
    ut.values.resize(unz);
    std::vector<int> next(ut.start.begin(), ut.start.end() - 1);
    for (int j = 0; j < n; ++j)
        for (int k = up[j]; k < up[j + 1]; ++k) {
            const int slot = next[ui[k]]++;
            ut.rows[slot] = j;
            ut.values[slot] = {ux[k], uz[k]};
        }

    d->rowOf.resize(n);
    d->columnOf.resize(n);
    for (int k = 0; k < n; ++k) {
        d->rowOf[p[k]] = k;
        d->columnOf[q[k]] = k;
    }
    return true;
}

void ComplexLu::solve(std::vector<std::complex<double>> &right) const
{
    // A = P^T L U Q^T: the rows into the factor's order, L forward, U backward (by its rows,
    // the columns of its transpose), the unknowns back into the original order.
    using C = std::complex<double>;
    const int n = d->size;
    std::vector<C> w(n);
    for (int i = 0; i < n; ++i)
        w[d->rowOf[i]] = right[i];
    const TriangularFactor &l = d->lower;
    for (int j = 0; j < n; ++j) {
        for (int p = l.start[j]; p < l.start[j + 1]; ++p)
            if (l.rows[p] == j)
                w[j] /= l.values[p];
        for (int p = l.start[j]; p < l.start[j + 1]; ++p)
            if (l.rows[p] > j)
                w[l.rows[p]] -= l.values[p] * w[j];
    }
    const TriangularFactor &u = d->upperTransposed;
    for (int c = n - 1; c >= 0; --c) {
        C diagonal = 1.0;
        for (int p = u.start[c]; p < u.start[c + 1]; ++p) {
            if (u.rows[p] > c)
                w[c] -= u.values[p] * w[u.rows[p]];
            else if (u.rows[p] == c)
                diagonal = u.values[p];
        }
        w[c] /= diagonal;
    }
    for (int i = 0; i < n; ++i)
        right[i] = w[d->columnOf[i]];
}

std::vector<std::complex<double>> ComplexLu::inverseDiagonal() const
{
    // A = P^T L U Q^T, so (A^-1)_ii = e_q^T U^-1 L^-1 e_p with p, q the factor positions
    // of row and column i: the dot product of two sparse unit-vector solves.
    const int n = d->size;
    std::vector<std::complex<double>> diagonal(n);
    std::vector<std::complex<double>> a(n), b(n);
    std::vector<int> reachA, reachB, stack, cursor(n);
    std::vector<char> seen(n, 0);
    for (int i = 0; i < n; ++i) {
        solveLowerWithUnitVector(d->lower, d->rowOf[i], a, reachA, stack, cursor, seen);
        solveLowerWithUnitVector(d->upperTransposed, d->columnOf[i], b, reachB, stack, cursor, seen);
        std::complex<double> sum = 0.0;
        for (int k : reachB)
            sum += b[k] * a[k];
        diagonal[i] = sum;
        for (int k : reachA)
            a[k] = 0.0;
        for (int k : reachB)
            b[k] = 0.0;
    }
    return diagonal;
}

bool hasWideVectors()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

std::vector<int> minimumDegreeOrder(const SparsePattern &pattern)
{
    std::vector<int> order(pattern.size);
    double control[AMD_CONTROL], info[AMD_INFO];
    amd_defaults(control);
    if (pattern.size == 0
        || amd_order(pattern.size, pattern.columnStart.data(), pattern.rowIndex.data(), order.data(), control, info)
               < AMD_OK)
        return {};
    return order;
}

bool SymmetricLdl::factorise(const SparsePattern &pattern, const std::vector<std::complex<double>> &values)
{
    return analyse(pattern) && factorise(values);
}

bool SymmetricLdl::analyse(const SparsePattern &pattern)
{
    const int n = pattern.size;
    size_ = n;
    pattern_ = pattern;
    lp_.assign(n + 1, 0);
    li_.clear();
    lx_.clear();
    d_.assign(n, 0.0);
    parent_.assign(n, -1);
    analysed_ = n == 0;
    if (n == 0)
        return true;
    const std::vector<int> perm = minimumDegreeOrder(pattern);
    if (perm.empty())
        return false;
    order_ = perm;
    std::vector<int> &inverse = position_;
    inverse.assign(n, 0);
    for (int k = 0; k < n; ++k)
        inverse[perm[k]] = k;

    // Elimination tree and column counts of L (up-looking, upper triangle of the permuted matrix).
    const auto &ap = pattern.columnStart;
    const auto &ai = pattern.rowIndex;
    std::vector<int> &parent = parent_;
    std::vector<int> count(n), flag(n);
    for (int k = 0; k < n; ++k) {
        flag[k] = k;
        const int kk = perm[k];
        for (int p = ap[kk]; p < ap[kk + 1]; ++p)
            for (int i = inverse[ai[p]]; i < k && flag[i] != k; i = parent[i]) {
                if (parent[i] == -1)
                    parent[i] = k;
                ++count[i];
                flag[i] = k;
            }
    }
    for (int k = 0; k < n; ++k)
        lp_[k + 1] = lp_[k] + count[k];
    li_.assign(lp_[n], 0);
    lx_.assign(lp_[n], 0.0);
    analysed_ = true;
    return true;
}

bool SymmetricLdl::factorise(const std::vector<std::complex<double>> &values)
{
    using C = std::complex<double>;
    const int n = size_;
    if (!analysed_ || values.size() != pattern_.rowIndex.size())
        return false;
    if (n == 0)
        return true;
    const std::vector<int> &perm = order_, &inverse = position_, &parent = parent_, &lp = lp_;
    const auto &ap = pattern_.columnStart;
    const auto &ai = pattern_.rowIndex;
    std::vector<int> &li = li_;
    std::vector<C> &lx = lx_, &d = d_;
    std::vector<int> count(n, 0), flag(n);
    std::vector<C> y(n);
    std::vector<int> stackPattern(n);

    // Numeric LDL^T, row by row; L's columns fill with increasing rows.
    for (int k = 0; k < n; ++k) {
        y[k] = 0.0;
        int top = n;
        flag[k] = k;
        const int kk = perm[k];
        for (int p = ap[kk]; p < ap[kk + 1]; ++p) {
            int i = inverse[ai[p]];
            if (i > k)
                continue;
            y[i] += values[p];
            int len = 0;
            for (; flag[i] != k; i = parent[i]) {
                stackPattern[len++] = i;
                flag[i] = k;
            }
            while (len > 0)
                stackPattern[--top] = stackPattern[--len];
        }
        d[k] = y[k];
        y[k] = 0.0;
        for (; top < n; ++top) {
            const int i = stackPattern[top];
            const C yi = y[i];
            y[i] = 0.0;
            const int end = lp[i] + count[i];
            for (int p = lp[i]; p < end; ++p)
                y[li[p]] -= lx[p] * yi;
            const C lki = yi / d[i];
            d[k] -= lki * yi;
            li[end] = k;
            lx[end] = lki;
            ++count[i];
        }
        if (std::abs(d[k]) == 0.0 || !std::isfinite(std::abs(d[k])))
            return false;
    }
    dInverse_.resize(n);
    for (int k = 0; k < n; ++k)
        dInverse_[k] = 1.0 / d[k];
    return true;
}

void SymmetricLdl::solve(std::vector<std::complex<double>> &right) const
{
    std::vector<std::complex<double>> work;
    solve(right, work);
}

void SymmetricLdl::solve(std::vector<std::complex<double>> &right, std::vector<std::complex<double>> &y) const
{
    const int n = size_;
    y.resize(n);
    for (int k = 0; k < n; ++k)
        y[k] = right[order_[k]];
    for (int i = 0; i < n; ++i)
        for (int p = lp_[i]; p < lp_[i + 1]; ++p)
            y[li_[p]] -= lx_[p] * y[i];
    for (int i = 0; i < n; ++i)
        y[i] /= d_[i];
    for (int i = n - 1; i >= 0; --i)
        for (int p = lp_[i]; p < lp_[i + 1]; ++p)
            y[i] -= lx_[p] * y[li_[p]];
    for (int k = 0; k < n; ++k)
        right[order_[k]] = y[k];
}

namespace {

// A column's parent in the elimination tree of L is its first row.
int parentOf(const int *lp, const int *li, int i)
{
    return lp[i] < lp[i + 1] ? li[lp[i]] : -1;
}

} // namespace

SymmetricLdl::InverseRows SymmetricLdl::inverseRows(const std::vector<int> &rows, bool handedOver) const
{
    InverseRows r;
    std::vector<char> marked(static_cast<size_t>(size_), 0);
    for (const int row : rows) {
        r.places.push_back(position_[row]);
        for (int i = r.places.back(); i >= 0 && !marked[i]; i = parentOf(lp_.data(), li_.data(), i)) {
            marked[i] = 1;
            r.sweep.push_back(i);
        }
    }
    std::sort(r.sweep.begin(), r.sweep.end());
    r.byPlace.resize(r.places.size());
    for (size_t j = 0; j < r.places.size(); ++j)
        r.byPlace[j] = static_cast<int>(j);
    std::stable_sort(r.byPlace.begin(), r.byPlace.end(), [&r](int a, int b) { return r.places[a] > r.places[b]; });
    // The backward sweep's pieces: each ends where kHandOver rows have been formed since the
    // last, or with the sweep.
    int formed = 0, since = 0;
    for (size_t done = 0; done < r.sweep.size(); ++done) {
        const int i = r.sweep[r.sweep.size() - 1 - done];
        for (; formed < static_cast<int>(r.byPlace.size()) && r.places[r.byPlace[formed]] == i; ++formed)
            ++since;
        if (since >= kHandOver || done + 1 == r.sweep.size()) {
            r.pieces.emplace_back(static_cast<int>(done + 1), formed);
            since = 0;
        }
    }
    // Each place's slot, in the order the backward sweep forms the places (d counts them): a
    // place is released after the last place formed that reads it, a row kept after its
    // piece's hand-over or to the end.
    const int m = static_cast<int>(r.sweep.size());
    std::vector<int> formedAt(static_cast<size_t>(size_), -1), releasedAfter(static_cast<size_t>(m));
    for (int d = 0; d < m; ++d) {
        formedAt[r.sweep[m - 1 - d]] = d;
        releasedAfter[d] = d;
    }
    for (int d = 0; d < m; ++d) {
        const int i = r.sweep[m - 1 - d];
        for (int p = lp_[i]; p < lp_[i + 1]; ++p)
            releasedAfter[formedAt[li_[p]]] = std::max(releasedAfter[formedAt[li_[p]]], d);
    }
    size_t piece = 0;
    for (int k = 0; k < static_cast<int>(r.byPlace.size()); ++k) {
        while (k >= r.pieces[piece].second)
            ++piece;
        const int d = formedAt[r.places[r.byPlace[k]]];
        releasedAfter[d] = std::max(releasedAfter[d], handedOver ? r.pieces[piece].first - 1 : m);
    }
    std::vector<int> releaseStart(static_cast<size_t>(m) + 1, 0), released(static_cast<size_t>(m));
    for (int d = 0; d < m; ++d)
        if (releasedAfter[d] < m)
            ++releaseStart[releasedAfter[d] + 1];
    for (int d = 0; d < m; ++d)
        releaseStart[d + 1] += releaseStart[d];
    {
        std::vector<int> next(releaseStart.begin(), releaseStart.end() - 1);
        for (int d = 0; d < m; ++d)
            if (releasedAfter[d] < m)
                released[next[releasedAfter[d]]++] = d;
    }
    r.slot.assign(static_cast<size_t>(size_), -1);
    std::vector<int> free;
    for (int d = 0; d < m; ++d) {
        const int i = r.sweep[m - 1 - d];
        if (free.empty()) {
            r.slot[i] = r.slotCount++;
        } else {
            r.slot[i] = free.back();
            free.pop_back();
        }
        for (int k = releaseStart[d]; k < releaseStart[d + 1]; ++k)
            free.push_back(r.slot[r.sweep[m - 1 - released[k]]]);
    }
    return r;
}

namespace {

// The factor as the column sweeps read it.
struct SweepFactor {
    int size;
    const int *position, *lp, *li;
    const std::complex<double> *lx, *dInverse;
    int parent(int i) const { return parentOf(lp, li, i); }
};

template <int Lanes, int Width>
[[gnu::always_inline]] inline void sweepColumns(const SweepFactor &f, const int *columns, int count,
                                                const SymmetricLdl::InverseRows &rows, SymmetricLdl::InverseWork &work,
                                                SymmetricLdl::RowVisitor visitor)
{
    // Each place holds the real parts of its values, then their imaginary parts. The products
    // are written out as the complex type forms them (real a c - b d, imaginary a d + b c).
    constexpr int w = Lanes;
    work.lanes = w;
    work.slot = rows.slot.data();
    std::vector<double> &y = work.values;
    std::vector<int> &way = work.way;
    way.resize(static_cast<size_t>(f.size), -1);
    // The places on the units' ways to the root, the only ones the forward sweep makes other
    // than zero; ascending. The forward sweep keeps them beyond the backward sweep's slots, in
    // their order.
    std::vector<int> &ways = work.ways;
    ways.clear();
    int lowest = f.size;
    for (int r = 0; r < count; ++r) {
        lowest = std::min(lowest, f.position[columns[r]]);
        for (int i = f.position[columns[r]]; i >= 0 && way[i] < 0; i = f.parent(i))
            way[i] = 0;
    }
    for (int i = lowest; i < f.size; ++i)
        if (way[i] >= 0) {
            way[i] = static_cast<int>(ways.size());
            ways.push_back(i);
        }
    const size_t kept = static_cast<size_t>(rows.slotCount);
    // Grown, never shrunk: growing zeroes what it adds.
    if (y.size() < (kept + ways.size()) * 2 * w)
        y.resize((kept + ways.size()) * 2 * w);
    const int *slot = rows.slot.data();
    const auto row = [&y, slot](int place) { return &y[static_cast<size_t>(slot[place]) * 2 * w]; };
    const auto ahead = [&y, &way, kept](int place) { return &y[(kept + static_cast<size_t>(way[place])) * 2 * w]; };
    for (const int i : ways)
        std::fill_n(ahead(i), 2 * w, 0.0);
    for (int r = 0; r < count; ++r)
        ahead(f.position[columns[r]])[r] = 1.0;
    // A place's real parts and imaginary parts each a few vectors of the lanes, which the
    // compiler keeps in registers while the place is formed.
    using Lane = typename LaneVectors<Width>::Values;
    constexpr int width = Width, parts = w / width;
    const auto load = [](Lane (&v)[parts], const double *at) {
#pragma GCC unroll 8
        for (int q = 0; q < parts; ++q)
            std::memcpy(&v[q], at + q * width, sizeof(Lane));
    };
    const auto store = [](double *at, const Lane (&v)[parts]) {
#pragma GCC unroll 8
        for (int q = 0; q < parts; ++q)
            std::memcpy(at + q * width, &v[q], sizeof(Lane));
    };
    for (const int i : ways) {
        Lane re[parts], im[parts];
        load(re, ahead(i));
        load(im, ahead(i) + w);
        for (int p = f.lp[i]; p < f.lp[i + 1]; ++p) {
            const double lr = f.lx[p].real(), li = f.lx[p].imag();
            double *to = ahead(f.li[p]);
            Lane toRe[parts], toIm[parts];
            load(toRe, to);
            load(toIm, to + w);
#pragma GCC unroll 8
            for (int q = 0; q < parts; ++q) {
                toRe[q] -= lr * re[q] - li * im[q];
                toIm[q] -= lr * im[q] + li * re[q];
            }
            store(to, toRe);
            store(to + w, toIm);
        }
        const double dr = f.dInverse[i].real(), di = f.dInverse[i].imag();
        Lane toRe[parts], toIm[parts];
#pragma GCC unroll 8
        for (int q = 0; q < parts; ++q) {
            toRe[q] = re[q] * dr - im[q] * di;
            toIm[q] = re[q] * di + im[q] * dr;
        }
        store(ahead(i), toRe);
        store(ahead(i) + w, toIm);
    }
    // Backward: a place off the ways starts from zero.
    const auto form = [&](int i) __attribute__((always_inline)) {
        Lane re[parts] = {}, im[parts] = {};
        if (way[i] >= 0) {
            load(re, ahead(i));
            load(im, ahead(i) + w);
        }
        for (int p = f.lp[i]; p < f.lp[i + 1]; ++p) {
            const double lr = f.lx[p].real(), li = f.lx[p].imag();
            const double *from = row(f.li[p]);
            Lane fromRe[parts], fromIm[parts];
            load(fromRe, from);
            load(fromIm, from + w);
#pragma GCC unroll 8
            for (int q = 0; q < parts; ++q) {
                re[q] -= lr * fromRe[q] - li * fromIm[q];
                im[q] -= lr * fromIm[q] + li * fromRe[q];
            }
        }
        store(row(i), re);
        store(row(i) + w, im);
    };
    const size_t last = rows.sweep.size();
    if (!visitor.visit) {
        for (size_t done = 0; done < last; ++done)
            form(rows.sweep[last - 1 - done]);
    } else {
        // A piece of the sweep at a time, its rows handed over at its end.
        size_t done = 0;
        int formed = 0;
        for (const auto &[placesDone, rowsFormed] : rows.pieces) {
            for (; done < static_cast<size_t>(placesDone); ++done)
                form(rows.sweep[last - 1 - done]);
            visitor.visit(visitor.context, rows.byPlace.data() + formed, rowsFormed - formed);
            formed = rowsFormed;
        }
    }
    for (const int i : ways)
        way[i] = -1;
}

template <int Lanes>
void sweepColumnsNarrow(const SweepFactor &f, const int *columns, int count, const SymmetricLdl::InverseRows &rows,
                        SymmetricLdl::InverseWork &work, SymmetricLdl::RowVisitor visitor)
{
    sweepColumns<Lanes, 2>(f, columns, count, rows, work, visitor);
}

// Four lanes to a vector where two are the rule. No fused multiply-add: each lane's products
// and sums are rounded as they are in the narrower form, so the values are the same.
__attribute__((target("avx2"))) void sweepColumnsWide(const SweepFactor &f, const int *columns, int count,
                                                      const SymmetricLdl::InverseRows &rows,
                                                      SymmetricLdl::InverseWork &work, SymmetricLdl::RowVisitor visitor)
{
    sweepColumns<SymmetricLdl::kColumnsAtOnce, 4>(f, columns, count, rows, work, visitor);
}

} // namespace

void SymmetricLdl::inverseColumns(const int *columns, int count, const InverseRows &rows, InverseWork &work,
                                  RowVisitor visitor) const
{
    const SweepFactor f{size_, position_.data(), lp_.data(), li_.data(), lx_.data(), dInverse_.data()};
    // One column alone (a fault at one busbar) is one solve; more take the lanes of a block,
    // in the widest vectors the processor has.
    static const bool wide = hasWideVectors();
    if (count == 1)
        sweepColumns<1, 1>(f, columns, count, rows, work, visitor);
    else if (wide)
        sweepColumnsWide(f, columns, count, rows, work, visitor);
    else if (count <= kColumnsAtOnce / 2)
        sweepColumnsNarrow<kColumnsAtOnce / 2>(f, columns, count, rows, work, visitor);
    else
        sweepColumnsNarrow<kColumnsAtOnce>(f, columns, count, rows, work, visitor);
}

int SymmetricLdl::columnsAtOnce()
{
    static const int columns = hasWideVectors() ? kColumnsAtOnce : kColumnsAtOnce / 2;
    return columns;
}

std::vector<std::complex<double>> SymmetricLdl::inverseDiagonal() const
{
    using C = std::complex<double>;
    const int n = size_;
    const std::vector<int> &lp = lp_, &li = li_;
    const std::vector<C> &lx = lx_, &d = d_;
    // Takahashi: Z = (L D L^T)^-1 on the pattern of L, last column first. The rows of column j
    // form a clique of the filled graph, so every Z(r_a, r_b) it needs is stored in column
    // min(r_a, r_b), found by walking that column's sorted rows.
    std::vector<C> zx(lp[n]), zd(n), acc;
    for (int j = n - 1; j >= 0; --j) {
        const int begin = lp[j], end = lp[j + 1], m = end - begin;
        acc.assign(m, 0.0);
        for (int b = 0; b < m; ++b) {
            const int k = li[begin + b];
            const C lb = lx[begin + b];
            acc[b] -= lb * zd[k];
            int q = lp[k];
            for (int a = b + 1; a < m; ++a) {
                const int row = li[begin + a];
                while (li[q] != row)
                    ++q;
                const C z = zx[q];
                acc[a] -= lb * z;
                acc[b] -= lx[begin + a] * z;
            }
        }
        C diagonal = 1.0 / d[j];
        for (int a = 0; a < m; ++a) {
            zx[begin + a] = acc[a];
            diagonal -= lx[begin + a] * acc[a];
        }
        zd[j] = diagonal;
    }
    std::vector<C> result(n);
    for (int i = 0; i < n; ++i)
        result[i] = zd[position_[i]];
    return result;
}

std::vector<std::complex<double>> symmetricInverseDiagonal(const SparsePattern &pattern,
                                                           const std::vector<std::complex<double>> &values)
{
    SymmetricLdl factors;
    if (pattern.size == 0 || !factors.factorise(pattern, values))
        return {};
    return factors.inverseDiagonal();
}

} // namespace vostrel
