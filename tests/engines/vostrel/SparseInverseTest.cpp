// The diagonal and columns of a sparse inverse, by both factorisations, against inverses worked
// by hand.

#include "engines/numerics/SparseLu.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using namespace vostrel;

namespace {

using InverseComplex = std::complex<double>;

// A dense matrix to compressed columns, every entry of the given mask kept (zeros included).
SparsePattern inverseTestPattern(const std::vector<std::vector<InverseComplex>> &dense,
                                 std::vector<InverseComplex> &values)
{
    SparsePattern p;
    p.size = static_cast<int>(dense.size());
    p.columnStart.push_back(0);
    for (int c = 0; c < p.size; ++c) {
        for (int r = 0; r < p.size; ++r)
            if (dense[r][c] != InverseComplex{} || r == c) {
                p.rowIndex.push_back(r);
                values.push_back(dense[r][c]);
            }
        p.columnStart.push_back(static_cast<int>(p.rowIndex.size()));
    }
    return p;
}

// The symmetric factors of [[4,1,0],[1,3,1],[0,1,2]] times scale.
bool factoriseHandMatrix(InverseComplex scale, SymmetricLdl &factors)
{
    std::vector<InverseComplex> values;
    const SparsePattern pattern = inverseTestPattern({{4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {0.0, 1.0, 2.0}}, values);
    for (InverseComplex &v : values)
        v *= scale;
    return factors.factorise(pattern, values);
}

TEST(SparseInverse, DiagonalOfTheInverseAsWorkedByHand)
{
    // [[4,1,0],[1,3,1],[0,1,2]]: determinant 18, cofactors 5, 8, 11 on the diagonal.
    const InverseComplex j(0.0, 1.0);
    struct Case {
        InverseComplex scale;
    } cases[] = {{1.0}, {j}, {InverseComplex(3.0, -4.0)}};
    for (const Case &c : cases) {
        std::vector<std::vector<InverseComplex>> dense = {{4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {0.0, 1.0, 2.0}};
        for (auto &row : dense)
            for (auto &v : row)
                v *= c.scale;
        std::vector<InverseComplex> values;
        const SparsePattern pattern = inverseTestPattern(dense, values);
        const std::vector<InverseComplex> expected = {5.0 / 18.0 / c.scale, 8.0 / 18.0 / c.scale, 11.0 / 18.0 / c.scale};
        const std::vector<InverseComplex> symmetric = symmetricInverseDiagonal(pattern, values);
        ComplexLu lu;
        ASSERT_TRUE(lu.factorise(pattern, values));
        const std::vector<InverseComplex> pivoted = lu.inverseDiagonal();
        ASSERT_EQ(symmetric.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_LT(std::abs(symmetric[i] - expected[i]), 1e-12);
            EXPECT_LT(std::abs(pivoted[i] - expected[i]), 1e-12);
        }
    }
}

TEST(SparseInverse, SolvesWithTheSymmetricFactorsAsWorkedByHand)
{
    // [[4,1,0],[1,3,1],[0,1,2]] times (1, 2, 3) is (6, 10, 8); its inverse's first column is
    // the cofactors (5, -2, 1) over 18.
    const InverseComplex scale(3.0, -4.0);
    SymmetricLdl factors;
    ASSERT_TRUE(factoriseHandMatrix(scale, factors));
    struct Case {
        std::vector<InverseComplex> right, expected;
    } cases[] = {{{6.0, 10.0, 8.0}, {1.0, 2.0, 3.0}}, {{1.0, 0.0, 0.0}, {5.0 / 18.0, -2.0 / 18.0, 1.0 / 18.0}}};
    for (Case &c : cases) {
        for (InverseComplex &v : c.right)
            v *= scale;
        factors.solve(c.right);
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(std::abs(c.right[i] - c.expected[i]), 1e-12) << i;
    }
}

TEST(SparseInverse, ColumnsOfTheInverseReadAtChosenRowsAsWorkedByHand)
{
    // [[4,1,0],[1,3,1],[0,1,2]] has the inverse [[5,-2,1],[-2,8,-4],[1,-4,11]] / 18 (its
    // cofactors over the determinant 18), scaled here by 1 / (3 - 4j).
    const double inverse[3][3] = {{5.0, -2.0, 1.0}, {-2.0, 8.0, -4.0}, {1.0, -4.0, 11.0}};
    const InverseComplex scale(3.0, -4.0);
    SymmetricLdl factors;
    ASSERT_TRUE(factoriseHandMatrix(scale, factors));
    // A block of columns, one column alone, and rows of which the sweep needs only some places.
    struct Case {
        std::vector<int> columns, rows;
    } cases[] = {{{0, 1, 2}, {0, 1, 2}}, {{2, 0}, {1}}, {{1}, {2, 0}}, {{0}, {0}}};
    SymmetricLdl::InverseWork work;
    for (const Case &c : cases) {
        const SymmetricLdl::InverseRows rows = factors.inverseRows(c.rows);
        factors.inverseColumns(c.columns.data(), static_cast<int>(c.columns.size()), rows, work);
        for (size_t j = 0; j < c.rows.size(); ++j)
            for (size_t r = 0; r < c.columns.size(); ++r)
                EXPECT_LT(std::abs(work.at(rows.places[j], static_cast<int>(r))
                                   - inverse[c.rows[j]][c.columns[r]] / 18.0 / scale),
                          1e-12)
                    << "row " << c.rows[j] << " column " << c.columns[r];
    }
}

// Six copies of [[4,1,0],[1,3,1],[0,1,2]] on the diagonal, times 1 / (3 - 4j), factorised: the
// inverse is six copies of the hand inverse, whose entry for rows i and j is handInverse.
constexpr int kCopies = 6, kCopiesSize = 3 * kCopies;

bool factoriseSixCopies(SymmetricLdl &factors)
{
    const double hand[3][3] = {{4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {0.0, 1.0, 2.0}};
    std::vector<std::vector<InverseComplex>> dense(kCopiesSize, std::vector<InverseComplex>(kCopiesSize));
    for (int c = 0; c < kCopies; ++c)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                dense[3 * c + i][3 * c + j] = hand[i][j] * InverseComplex(3.0, -4.0);
    std::vector<InverseComplex> values;
    const SparsePattern pattern = inverseTestPattern(dense, values);
    return factors.factorise(pattern, values);
}

InverseComplex handInverse(int i, int j)
{
    const double inverse[3][3] = {{5.0, -2.0, 1.0}, {-2.0, 8.0, -4.0}, {1.0, -4.0, 11.0}};
    return i / 3 == j / 3 ? inverse[i % 3][j % 3] / 18.0 / InverseComplex(3.0, -4.0) : InverseComplex{};
}

TEST(SparseInverse, AFullBlockOfColumnsAsWorkedByHand)
{
    // Blocks of up to kColumnsAtOnce columns, more than the processor's vectors hold at once,
    // every row read.
    SymmetricLdl factors;
    ASSERT_TRUE(factoriseSixCopies(factors));
    constexpr int n = kCopiesSize;
    std::vector<int> rows(n);
    for (int i = 0; i < n; ++i)
        rows[i] = i;
    const SymmetricLdl::InverseRows sweep = factors.inverseRows(rows);
    SymmetricLdl::InverseWork work;
    for (const int count : {SymmetricLdl::kColumnsAtOnce, SymmetricLdl::kColumnsAtOnce / 2 + 1, 2}) {
        // The last columns first, so that a block mixes the copies.
        std::vector<int> columns;
        for (int r = 0; r < count; ++r)
            columns.push_back(n - 1 - r);
        factors.inverseColumns(columns.data(), count, sweep, work);
        for (int i = 0; i < n; ++i)
            for (int r = 0; r < count; ++r)
                EXPECT_LT(std::abs(work.at(sweep.places[i], r) - handInverse(i, columns[r])), 1e-12)
                    << count << " columns: row " << i << " column " << columns[r];
    }
}

TEST(SparseInverse, EveryRowIsHandedOverOnceAsItIsFormed)
{
    // Every row and two of them twice (two rows at one place), more rows than one hand-over
    // holds: each row is handed over once, its values final when it is, the places descending;
    // whether or not the rows' slots serve others once handed over.
    SymmetricLdl factors;
    ASSERT_TRUE(factoriseSixCopies(factors));
    std::vector<int> rows;
    for (int i = 0; i < kCopiesSize; ++i)
        rows.push_back(i);
    rows.push_back(4);
    rows.push_back(11);
    ASSERT_GT(static_cast<int>(rows.size()), SymmetricLdl::kHandOver);
    for (const bool handedOver : {false, true}) {
        const SymmetricLdl::InverseRows sweep = factors.inverseRows(rows, handedOver);
        if (handedOver)
            EXPECT_LT(sweep.slotCount, kCopiesSize);
        struct Seen {
            const std::vector<int> *rows;
            const SymmetricLdl::InverseRows *sweep;
            const SymmetricLdl::InverseWork *work;
            std::vector<int> columns, handed;
            int lastPlace = 0, calls = 0;
            bool descending = true;
            double worst = 0.0;
        } seen{&rows, &sweep, nullptr, {}, {}};
        SymmetricLdl::InverseWork work;
        seen.work = &work;
        const auto visit = [](void *context, const int *formed, int count) {
            Seen &s = *static_cast<Seen *>(context);
            ++s.calls;
            for (int k = 0; k < count; ++k) {
                const int row = formed[k], place = s.sweep->places[row];
                s.descending = s.descending && place <= s.lastPlace;
                s.lastPlace = place;
                ++s.handed[row];
                for (size_t r = 0; r < s.columns.size(); ++r)
                    s.worst = std::max(s.worst, std::abs(s.work->at(place, static_cast<int>(r))
                                                         - handInverse((*s.rows)[row], s.columns[r])));
            }
        };
        // A full block, a block of two and one column alone.
        for (const std::vector<int> &columns : std::vector<std::vector<int>>{{17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2},
                                                                             {0, 9},
                                                                             {13}}) {
            seen.columns = columns;
            seen.handed.assign(rows.size(), 0);
            seen.lastPlace = kCopiesSize;
            seen.calls = 0;
            seen.descending = true;
            seen.worst = 0.0;
            factors.inverseColumns(columns.data(), static_cast<int>(columns.size()), sweep, work, {visit, &seen});
            EXPECT_EQ(seen.handed, std::vector<int>(rows.size(), 1)) << columns.size() << " columns";
            EXPECT_GE(seen.calls, 2) << columns.size() << " columns";
            EXPECT_TRUE(seen.descending) << columns.size() << " columns";
            EXPECT_LT(seen.worst, 1e-12) << columns.size() << " columns";
        }
    }
}

TEST(SparseInverse, VanishingPivotLeavesItToThePivotingFactor)
{
    // [[0,1],[1,1]] has the inverse [[-1,1],[1,0]]; without pivoting its first pivot is 0.
    std::vector<InverseComplex> values;
    const SparsePattern pattern = inverseTestPattern({{0.0, 1.0}, {1.0, 1.0}}, values);
    EXPECT_TRUE(symmetricInverseDiagonal(pattern, values).empty());
    ComplexLu lu;
    ASSERT_TRUE(lu.factorise(pattern, values));
    const std::vector<InverseComplex> diagonal = lu.inverseDiagonal();
    EXPECT_LT(std::abs(diagonal[0] - InverseComplex(-1.0)), 1e-12);
    EXPECT_LT(std::abs(diagonal[1]), 1e-12);
    // Its solve: [[0,1],[1,1]] x = (2, 5) gives x = (3, 2).
    std::vector<InverseComplex> right = {2.0, 5.0};
    lu.solve(right);
    EXPECT_LT(std::abs(right[0] - InverseComplex(3.0)), 1e-12);
    EXPECT_LT(std::abs(right[1] - InverseComplex(2.0)), 1e-12);
}

TEST(SparseInverse, OneOrderServesMatricesOfOnePattern)
{
    // The hand matrix at several scales on one analysis, each as its own full factorisation
    // gives it; a pivot vanishing at one scale leaves the next to factorise.
    std::vector<InverseComplex> values;
    const SparsePattern pattern = inverseTestPattern({{4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {0.0, 1.0, 2.0}}, values);
    SymmetricLdl factors;
    ASSERT_TRUE(factors.analyse(pattern));
    for (const InverseComplex scale : {InverseComplex(1.0), InverseComplex(0.0, 1.0), InverseComplex(0.0),
                                       InverseComplex(3.0, -4.0)}) {
        std::vector<InverseComplex> scaled = values;
        for (InverseComplex &v : scaled)
            v *= scale;
        if (scale == InverseComplex(0.0)) {
            EXPECT_FALSE(factors.factorise(scaled));
            continue;
        }
        ASSERT_TRUE(factors.factorise(scaled));
        const std::vector<InverseComplex> diagonal = factors.inverseDiagonal();
        const double cofactors[3] = {5.0, 8.0, 11.0};
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(std::abs(diagonal[i] - cofactors[i] / 18.0 / scale), 1e-12) << i;
    }
    EXPECT_FALSE(factors.factorise(std::vector<InverseComplex>(values.size() + 1, 1.0))); // not its pattern
}

} // namespace
