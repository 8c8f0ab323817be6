#pragma once
// Groups of elements joined pairwise: islands of busbars, busbars joined by bus sections,
// components of a sequence network.

#include <algorithm>
#include <numeric>
#include <vector>

namespace vostrel {

class DisjointSets {
public:
    explicit DisjointSets(int size) : parent_(size) { std::iota(parent_.begin(), parent_.end(), 0); }

    int root(int i)
    {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }

    // Joins the groups of a and b; the smaller root stays, so roots are the first members.
    void join(int a, int b)
    {
        a = root(a);
        b = root(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<int> parent_;
};

} // namespace vostrel
