// Factors laid out once for a symmetric pattern, against solutions worked by hand.

#include "engines/vostrel/SparseLu.h"

#include <gtest/gtest.h>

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
        for (double scale : {1.0, 2.0}) {
            std::vector<double> scaled = values;
            for (double &v : scaled)
                v *= scale;
            ASSERT_TRUE(lu.factorise(scaled));
            std::vector<double> right = b;
            lu.solve(right);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(right[i], x[i] / scale, 1e-12) << "order from " << order[0] << ", scale " << scale;
        }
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
            EXPECT_EQ(lu.factorise(values), c.factorised);
    }
}

} // namespace
