#include "engines/numerics/Admittance.h"

#include <algorithm>

namespace vostrel {

BranchAdmittance branchAdmittance(const ModelBranch &branch)
{
    const Complex series = 1.0 / branch.z;
    const Complex halfCharging{0.0, branch.charging / 2.0};
    const Complex tap = std::polar(branch.ratio, branch.shift);
    BranchAdmittance y;
    y.tt = series + halfCharging;
    y.ff = y.tt / (branch.ratio * branch.ratio);
    y.ft = -series / std::conj(tap);
    y.tf = -series / tap;
    return y;
}

void addBranchAdmittance(std::vector<AdmittanceEntry> &entries, int from, int to, const ModelBranch &branch)
{
    const BranchAdmittance y = branchAdmittance(branch);
    entries.push_back({from, from, y.ff});
    entries.push_back({from, to, y.ft});
    entries.push_back({to, from, y.tf});
    entries.push_back({to, to, y.tt});
}

namespace {

// The entries in column order, then row order within a column: placed by column in one pass
// and each column's few sorted by row, where one sort of every entry took most of the matrix
// build.
void sortByColumnAndRow(int size, std::vector<AdmittanceEntry> &entries)
{
    std::vector<int> start(size + 1, 0);
    for (const AdmittanceEntry &entry : entries)
        ++start[entry.column + 1];
    for (int c = 0; c < size; ++c)
        start[c + 1] += start[c];
    std::vector<AdmittanceEntry> sorted(entries.size());
    std::vector<int> next(start.begin(), start.end() - 1);
    for (const AdmittanceEntry &entry : entries)
        sorted[next[entry.column]++] = entry;
    for (int c = 0; c < size; ++c)
        std::sort(sorted.begin() + start[c], sorted.begin() + start[c + 1],
                  [](const AdmittanceEntry &a, const AdmittanceEntry &b) { return a.row < b.row; });
    entries = std::move(sorted);
}

} // namespace

SparsePattern assembleAdmittance(int size, std::vector<AdmittanceEntry> &entries, std::vector<Complex> &values)
{
    sortByColumnAndRow(size, entries);
    SparsePattern pattern;
    pattern.size = size;
    pattern.columnStart.assign(size + 1, 0);
    pattern.rowIndex.clear();
    values.clear();
    for (size_t e = 0; e < entries.size(); ++e) {
        const AdmittanceEntry &entry = entries[e];
        if (e > 0 && entries[e - 1].row == entry.row && entries[e - 1].column == entry.column) {
            values.back() += entry.value;
            continue;
        }
        pattern.rowIndex.push_back(entry.row);
        values.push_back(entry.value);
        ++pattern.columnStart[entry.column + 1];
    }
    for (int c = 0; c < size; ++c)
        pattern.columnStart[c + 1] += pattern.columnStart[c];
    return pattern;
}

int placeEarthedGroups(DisjointSets &groups, const std::vector<char> &earthed, const std::vector<char> *live,
                       std::vector<int> &place, std::vector<AdmittanceEntry> &entries)
{
    const int n = static_cast<int>(earthed.size());
    std::vector<char> groupEarthed(n, 0);
    for (int i = 0; i < n; ++i)
        if (earthed[i])
            groupEarthed[groups.root(i)] = 1;
    place.assign(n, -1);
    int size = 0;
    for (int i = 0; i < n; ++i)
        if ((!live || (*live)[i]) && groupEarthed[groups.root(i)])
            place[i] = size++;
    size_t kept = 0;
    for (const AdmittanceEntry &e : entries)
        if (place[e.row] >= 0 && place[e.column] >= 0)
            entries[kept++] = {place[e.row], place[e.column], e.value};
    entries.resize(kept);
    return size;
}

} // namespace vostrel
