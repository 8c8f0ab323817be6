// Factors laid out once for a symmetric pattern, entry by entry and in blocks, against
// solutions worked by hand.

#include "engines/numerics/SparseLu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace vostrel;

namespace {

// A dense matrix to compressed columns; every nonzero and the diagonal kept.
SparsePattern staticTestPattern(const std::vector<std::vector<double>> &dense, std::vector<double> &values)
{
    SparsePattern p;
    p.size = static_cast<int>(dense.size());
    p.columnStart.push_back(0);
    for (int c = 0; c < p.size; ++c) {
        for (int r = 0; r < p.size; ++r)
            if (dense[r][c] != 0.0 || r == c) {
                p.rowIndex.push_back(r);
                values.push_back(dense[r][c]);
            }
        p.columnStart.push_back(static_cast<int>(p.rowIndex.size()));
    }
    return p;
}

// Values in the pattern's order laid out as the factors read them.
template <int B>
std::vector<double> laidOut(const BlockPivotLu<B> &lu, const std::vector<double> &values)
{
    std::vector<double> out(values.size());
    const std::vector<int> &where = lu.valueSlots();
    for (size_t p = 0; p < where.size(); ++p)
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(B * B * p), B * B,
                    out.begin() + static_cast<std::ptrdiff_t>(B * B) * where[p]);
    return out;
}

// Factorises the values, then their double in the same layout, solving A x = b each time: the
// second solution is the first halved.
template <int B>
void expectSolvedTwice(BlockPivotLu<B> &lu, const std::vector<double> &values, const std::vector<double> &b,
                       const std::vector<double> &x, int firstInOrder)
{
    for (double scale : {1.0, 2.0}) {
        std::vector<double> scaled = values;
        for (double &v : scaled)
            v *= scale;
        ASSERT_TRUE(lu.factorise(laidOut(lu, scaled)));
        std::vector<double> right = b;
        lu.solve(right);
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(right[i], x[i] / scale, 1e-12) << "order from " << firstInOrder << ", scale " << scale;
    }
}

// A ring of four with unequal values across the diagonal, which fills in when eliminated:
// A x = b for x = (1, -2, 3, 0.5) and b = (3, -5, 15.5, 13.5), by hand. Refilled with 2A,
// the same layout gives x / 2.
TEST(StaticPivotLu, SolvesARingInAnyOrderAndAfterRefilling)
{
    const std::vector<std::vector<double>> dense = {
        {4, 1, 0, 2}, {-1, 5, 2, 0}, {0, 1, 6, -1}, {1, 0, 3, 7}};
    const std::vector<double> b = {3, -5, 15.5, 13.5};
    const std::vector<double> x = {1, -2, 3, 0.5};
    for (const std::vector<int> &order : {std::vector<int>{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}}) {
        std::vector<double> values;
        const SparsePattern pattern = staticTestPattern(dense, values);
        StaticPivotLu lu;
        ASSERT_TRUE(lu.analyse(pattern, order));
        expectSolvedTwice(lu, values, b, x, order[0]);
    }
}

// A pivot that vanishes, cancels to a billionth of its entries, or would make an entry of
// its column ten thousand times itself (1e-4 against 1: a pivoting factorisation takes the 1)
// is refused, and the caller then pivots; a pattern that is not symmetric cannot be laid out.
TEST(StaticPivotLu, RefusesVanishingPivotsAndUnsymmetricPatterns)
{
    const struct {
        std::vector<std::vector<double>> dense;
        bool laidOut, factorised;
    } cases[] = {
        {{{0, 1}, {1, 0}}, true, false},
        {{{1, 1}, {1, 1 + 1e-9}}, true, false},
        {{{1e-4, 1}, {1, 1}}, true, false},
        {{{1e-2, 1}, {1, 1}}, true, true},
        {{{1, 1}, {1, 2}}, true, true},
        {{{1, 1}, {0, 1}}, false, false},
    };
    for (const auto &c : cases) {
        std::vector<double> values;
        const SparsePattern pattern = staticTestPattern(c.dense, values);
        StaticPivotLu lu;
        ASSERT_EQ(lu.analyse(pattern, {0, 1}), c.laidOut);
        if (c.laidOut)
            EXPECT_EQ(lu.factorise(laidOut(lu, values)), c.factorised);
    }
}


// A block pattern from its blocks (row, column, entries row by row), in compressed columns.
SparsePattern blockTestPattern(int size, std::vector<std::pair<std::pair<int, int>, std::vector<double>>> blocks,
                               std::vector<double> &values)
{
    std::sort(blocks.begin(), blocks.end(), [](const auto &a, const auto &b) {
        return std::pair(a.first.second, a.first.first) < std::pair(b.first.second, b.first.first);
    });
    SparsePattern p;
    p.size = size;
    p.columnStart.assign(size + 1, 0);
    for (const auto &[at, block] : blocks) {
        p.rowIndex.push_back(at.first);
        ++p.columnStart[at.second + 1];
        values.insert(values.end(), block.begin(), block.end());
    }
    for (int c = 0; c < size; ++c)
        p.columnStart[c + 1] += p.columnStart[c];
    return p;
}

// A ring of four busbars with two unknowns each, D = (4 1; -1 5) on the diagonal and
// N = (1 0; 0 -1) between neighbours, which fills in when eliminated: for x = (1, -2 | 3, 0.5 |
// 0, 1 | -1, 2), b_i = D x_i + N (x_i-1 + x_i+1) = (4, -13.5 | 13.5, 0.5 | 3, 2.5 | -1, 12), by
// hand. Refilled with 2A, the same layout gives x / 2.
TEST(BlockPivotLu, SolvesARingOfBlocksInAnyOrderAndAfterRefilling)
{
    const std::vector<double> d = {4, 1, -1, 5}, neighbour = {1, 0, 0, -1};
    const std::vector<double> b = {4, -13.5, 13.5, 0.5, 3, 2.5, -1, 12};
    const std::vector<double> x = {1, -2, 3, 0.5, 0, 1, -1, 2};
    for (const std::vector<int> &order : {std::vector<int>{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}}) {
        std::vector<double> values;
        const SparsePattern pattern = blockTestPattern(4,
                                                       {{{0, 0}, d}, {{1, 1}, d}, {{2, 2}, d}, {{3, 3}, d},
                                                        {{0, 1}, neighbour}, {{1, 0}, neighbour},
                                                        {{1, 2}, neighbour}, {{2, 1}, neighbour},
                                                        {{2, 3}, neighbour}, {{3, 2}, neighbour},
                                                        {{3, 0}, neighbour}, {{0, 3}, neighbour}},
                                                       values);
        BlockPivotLu<2> lu;
        ASSERT_TRUE(lu.analyse(pattern, order));
        expectSolvedTwice(lu, values, b, x, order[0]);
    }
}

// Within a pivot block the pivots are held to the same thresholds as one by one: a vanishing
// first pivot, a second cancelled to a billionth, or an entry below the first ten thousand
// times it are refused; the block after a good first block is reached through its factors.
TEST(BlockPivotLu, RefusesPivotsWithinABlockAsOneByOne)
{
    const struct {
        std::vector<double> first, second;
        bool factorised;
    } cases[] = {
        {{0, 1, 1, 0}, {1, 0, 0, 1}, false},
        {{1, 1, 1, 1 + 1e-9}, {1, 0, 0, 1}, false},
        {{1e-4, 1, 1, 1}, {1, 0, 0, 1}, false},
        {{1e-2, 1, 1, 1}, {1, 0, 0, 1}, true},
        {{1, 0, 0, 1}, {1, 1, 1, 1 + 1e-9}, false},
        {{1, 0, 0, 1}, {1, 1, 1, 2}, true},
    };
    for (const auto &c : cases) {
        std::vector<double> values;
        const SparsePattern pattern = blockTestPattern(2, {{{0, 0}, c.first}, {{1, 1}, c.second},
                                                          {{0, 1}, {0, 0, 0, 0}}, {{1, 0}, {0, 0, 0, 0}}},
                                                       values);
        BlockPivotLu<2> lu;
        ASSERT_TRUE(lu.analyse(pattern, {0, 1}));
        EXPECT_EQ(lu.factorise(laidOut(lu, values)), c.factorised) << c.first[0] << " " << c.second[3];
    }
}

} // namespace
