#include "engines/vostrel/FaultLevels.h"

#include "engines/numerics/Admittance.h"
#include "engines/numerics/DisjointSets.h"
#include "engines/numerics/SparseLu.h"

#include <cmath>
#include <numeric>

namespace vostrel {

namespace {

enum class Sequence { Positive, Negative, Zero };

// The zero-sequence part of a transformer winding: a series branch between star points
// earthed on both sides, a shunt to earth behind an earthed star facing a delta, nothing
// otherwise. Its busbar side (from) stands behind the winding's ratio, as in the other
// sequences.
void addTransformerZeroSequence(std::vector<AdmittanceEntry> &entries, int from, int to, const ModelBranch &br,
                                std::vector<char> &earthed)
{
    const bool starFrom = br.earthFrom == WindingEarth::EarthedStar;
    const bool starTo = br.earthTo == WindingEarth::EarthedStar;
    if (starFrom && starTo) {
        ModelBranch through;
        through.z = br.z0 + 3.0 * br.neutralFrom + 3.0 * br.neutralTo;
        through.ratio = br.ratio;
        addBranchAdmittance(entries, from, to, through);
    } else if (starFrom && br.earthTo == WindingEarth::Delta) {
        entries.push_back({from, from, 1.0 / (br.z0 + 3.0 * br.neutralFrom) / (br.ratio * br.ratio)});
        earthed[from] = 1;
    } else if (starTo && br.earthFrom == WindingEarth::Delta) {
        entries.push_back({to, to, 1.0 / (br.z0 + 3.0 * br.neutralTo)});
        earthed[to] = 1;
    }
}

bool joinsInZeroSequence(const ModelBranch &br)
{
    return !br.transformer
           || (br.earthFrom == WindingEarth::EarthedStar && br.earthTo == WindingEarth::EarthedStar);
}

// Buffers the three sequences of an island share: allocated once, since fresh pages cost
// more than the arithmetic on large networks.
struct FaultWorkspace {
    std::vector<int> local;
    std::vector<AdmittanceEntry> entries, kept;
};

// Driving-point impedances of the busbars listed (local numbering), infinite where the
// matrix has no path to earth.
std::vector<Complex> drivingPoints(const PowerModel &model, const std::vector<int> &buses, Sequence sequence,
                                   std::vector<char> &connected, FaultWorkspace &work)
{
    const int n = static_cast<int>(buses.size());
    std::vector<int> &local = work.local;
    local.assign(model.buses.size(), -1);
    for (int i = 0; i < n; ++i)
        local[buses[i]] = i;
    std::vector<AdmittanceEntry> &entries = work.entries;
    entries.clear();
    entries.reserve(4 * model.branches.size() + n);
    std::vector<char> earthed(n, 0);
    // Components of the sequence network, to leave out those with no path to earth.
    DisjointSets components(n);
    for (const ModelBranch &br : model.branches) {
        if (!br.inService || br.from < 0 || br.to < 0 || local[br.from] < 0)
            continue;
        const int f = local[br.from], t = local[br.to];
        // Phase shifts are left out: consistent around every mesh, they change no fault current,
        // and without them each sequence matrix is symmetric.
        ModelBranch series = br;
        series.charging = 0.0;
        series.shift = 0.0;
        if (sequence == Sequence::Zero) {
            if (br.transformer) {
                addTransformerZeroSequence(entries, f, t, br, earthed);
                if (!joinsInZeroSequence(br))
                    continue;
            } else {
                series.z = br.z0;
                series.ratio = 1.0;
                series.shift = 0.0;
                addBranchAdmittance(entries, f, t, series);
            }
        } else {
            addBranchAdmittance(entries, f, t, series);
        }
        components.join(f, t);
    }
    for (int i = 0; i < n; ++i) {
        const ModelBus &bus = model.buses[buses[i]];
        const Complex source = sequence == Sequence::Positive   ? bus.source1
                               : sequence == Sequence::Negative ? bus.source2
                                                                : bus.source0;
        entries.push_back({i, i, source});
        if (source != Complex{})
            earthed[i] = 1;
    }
    std::vector<char> componentEarthed(n, 0);
    for (int i = 0; i < n; ++i)
        if (earthed[i])
            componentEarthed[components.root(i)] = 1;
    connected.assign(n, 0);
    std::vector<int> kept(n, -1);
    int size = 0;
    for (int i = 0; i < n; ++i)
        if (componentEarthed[components.root(i)]) {
            connected[i] = 1;
            kept[i] = size++;
        }
    std::vector<AdmittanceEntry> &keptEntries = work.kept;
    keptEntries.clear();
    keptEntries.reserve(entries.size());
    for (const AdmittanceEntry &e : entries)
        if (kept[e.row] >= 0 && kept[e.column] >= 0)
            keptEntries.push_back({kept[e.row], kept[e.column], e.value});
    std::vector<Complex> values;
    const SparsePattern pattern = assembleAdmittance(size, keptEntries, values);
    std::vector<Complex> z(n, Complex{});
    std::vector<Complex> diagonal = symmetricInverseDiagonal(pattern, values);
    if (diagonal.empty() && size > 0) {
        // A vanishing pivot without pivoting: the LU with pivoting reads the same diagonal.
        ComplexLu lu;
        if (!lu.factorise(pattern, values)) {
            connected.assign(n, 0);
            return z;
        }
        diagonal = lu.inverseDiagonal();
    }
    for (int i = 0; i < n; ++i)
        if (kept[i] >= 0)
            z[i] = diagonal[kept[i]];
    return z;
}

} // namespace

double currentInKiloamperes(double perUnit, double baseMva, double baseKv)
{
    if (baseKv <= 0.0)
        return 0.0;
    return perUnit * baseMva / (std::sqrt(3.0) * baseKv);
}

std::vector<BusFaultLevel> computeFaultLevels(const PowerModel &model)
{
    std::vector<BusFaultLevel> levels(model.buses.size());
    // Busbars by island: the energised ones, grouped by the island the solve gave them.
    std::vector<std::vector<int>> islands;
    for (size_t b = 0; b < model.buses.size(); ++b) {
        const ModelBus &bus = model.buses[b];
        if (!bus.energised || bus.island < 0)
            continue;
        if (static_cast<size_t>(bus.island) >= islands.size())
            islands.resize(bus.island + 1);
        islands[bus.island].push_back(static_cast<int>(b));
    }
    FaultWorkspace work;
    for (const std::vector<int> &buses : islands) {
        if (buses.empty())
            continue;
        std::vector<char> positive, negative, zero;
        const std::vector<Complex> z1 = drivingPoints(model, buses, Sequence::Positive, positive, work);
        const std::vector<Complex> z2 = drivingPoints(model, buses, Sequence::Negative, negative, work);
        const std::vector<Complex> z0 = drivingPoints(model, buses, Sequence::Zero, zero, work);
        for (size_t i = 0; i < buses.size(); ++i) {
            BusFaultLevel &level = levels[buses[i]];
            const double v = model.buses[buses[i]].vm;
            if (!positive[i] || !negative[i])
                continue;
            level.threePhase = true;
            level.z1 = z1[i];
            level.z2 = z2[i];
            level.current3 = v / std::abs(z1[i]);
            if (!zero[i])
                continue;
            level.singlePhase = true;
            level.z0 = z0[i];
            level.current1 = 3.0 * v / std::abs(z1[i] + z2[i] + z0[i]);
        }
    }
    return levels;
}

} // namespace vostrel
