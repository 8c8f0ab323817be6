#include "engines/vostrel/PowerFlow.h"

#include "engines/numerics/Admittance.h"
#include "engines/numerics/DisjointSets.h"
#include "engines/numerics/SparseLu.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <utility>

namespace vostrel {

namespace {

// Adds the seconds since it was made to a total when it goes.
class PowerFlowStopwatch {
public:
    explicit PowerFlowStopwatch(double &total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~PowerFlowStopwatch()
    {
        total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    double &total_;
    std::chrono::steady_clock::time_point start_;
};

// One island's equations: its admittance matrix in local numbering and the index of each
// busbar's angle and magnitude among the unknowns.
struct IslandEquations {
    std::vector<int> global;
    SparsePattern y;
    std::vector<Complex> yValues;
    std::vector<BusKind> kind;
    std::vector<int> angleIndex;     // -1 for a slack
    std::vector<int> magnitudeIndex; // -1 unless PQ
    int angles = 0;
    int magnitudes = 0;
    std::vector<double> vm, va;
    std::vector<Complex> fixedInjection; // generation less constant-power load
    std::vector<Complex> currentLoad;    // load proportional to |V|
    std::vector<Complex> voltage, current;
};

void islandVoltages(IslandEquations &eq)
{
    const int n = static_cast<int>(eq.global.size());
    for (int i = 0; i < n; ++i)
        eq.voltage[i] = std::polar(eq.vm[i], eq.va[i]);
    std::fill(eq.current.begin(), eq.current.end(), Complex{});
    // In real arithmetic: a product of complex numbers would test each for infinities.
    for (int k = 0; k < n; ++k) {
        const double vRe = eq.voltage[k].real(), vIm = eq.voltage[k].imag();
        for (int p = eq.y.columnStart[k]; p < eq.y.columnStart[k + 1]; ++p) {
            const double yRe = eq.yValues[p].real(), yIm = eq.yValues[p].imag();
            eq.current[eq.y.rowIndex[p]] += Complex{yRe * vRe - yIm * vIm, yRe * vIm + yIm * vRe};
        }
    }
}

// Power mismatch at every busbar; fills the residual of the unknowns' equations and returns
// the largest absolute mismatch among them.
double islandMismatch(IslandEquations &eq, std::vector<double> &residual, int &worst)
{
    islandVoltages(eq);
    const int n = static_cast<int>(eq.global.size());
    residual.assign(eq.angles + eq.magnitudes, 0.0);
    double largest = 0.0;
    worst = -1;
    for (int i = 0; i < n; ++i) {
        const Complex mis = eq.voltage[i] * std::conj(eq.current[i]) - eq.fixedInjection[i]
                            + eq.currentLoad[i] * eq.vm[i];
        if (eq.angleIndex[i] >= 0) {
            residual[eq.angleIndex[i]] = mis.real();
            if (!(std::abs(mis.real()) <= largest)) {
                largest = std::abs(mis.real());
                worst = eq.global[i];
            }
        }
        if (eq.magnitudeIndex[i] >= 0) {
            residual[eq.angles + eq.magnitudeIndex[i]] = mis.imag();
            if (!(std::abs(mis.imag()) <= largest)) {
                largest = std::abs(mis.imag());
                worst = eq.global[i];
            }
        }
    }
    return largest;
}

// The Jacobian's pattern follows the admittance matrix: each entry (i, k) gives up to four
// entries, dP/dtheta, dP/dV, dQ/dtheta, dQ/dV. Their positions are found once.
struct JacobianLayout {
    SparsePattern pattern;
    std::vector<int> dpDa, dpDv, dqDa, dqDv; // per admittance entry, -1 when absent
    std::vector<int> diagonal;               // admittance entry of each busbar's diagonal
};

JacobianLayout layJacobian(const IslandEquations &eq)
{
    JacobianLayout j;
    const int n = static_cast<int>(eq.global.size());
    const int size = eq.angles + eq.magnitudes;
    const size_t nnz = eq.yValues.size();
    j.dpDa.assign(nnz, -1);
    j.dpDv.assign(nnz, -1);
    j.dqDa.assign(nnz, -1);
    j.dqDv.assign(nnz, -1);
    j.diagonal.assign(n, -1);
    // Columns in unknown order: the angles of the busbars in order, then the magnitudes.
    std::vector<int> columnBus(size, -1);
    for (int k = 0; k < n; ++k) {
        if (eq.angleIndex[k] >= 0)
            columnBus[eq.angleIndex[k]] = k;
        if (eq.magnitudeIndex[k] >= 0)
            columnBus[eq.angles + eq.magnitudeIndex[k]] = k;
    }
    j.pattern.size = size;
    j.pattern.columnStart.assign(size + 1, 0);
    j.pattern.rowIndex.reserve(nnz * 4);
    for (int c = 0; c < size; ++c) {
        const int k = columnBus[c];
        const bool angleColumn = c < eq.angles;
        // Angle rows (the lower indices) first, then magnitude rows, each in busbar order,
        // which keeps every column sorted.
        for (int p = eq.y.columnStart[k]; p < eq.y.columnStart[k + 1]; ++p) {
            const int i = eq.y.rowIndex[p];
            if (i == k)
                j.diagonal[k] = p;
            if (eq.angleIndex[i] < 0)
                continue;
            (angleColumn ? j.dpDa : j.dpDv)[p] = static_cast<int>(j.pattern.rowIndex.size());
            j.pattern.rowIndex.push_back(eq.angleIndex[i]);
        }
        for (int p = eq.y.columnStart[k]; p < eq.y.columnStart[k + 1]; ++p) {
            const int i = eq.y.rowIndex[p];
            if (eq.magnitudeIndex[i] < 0)
                continue;
            (angleColumn ? j.dqDa : j.dqDv)[p] = static_cast<int>(j.pattern.rowIndex.size());
            j.pattern.rowIndex.push_back(eq.angles + eq.magnitudeIndex[i]);
        }
        j.pattern.columnStart[c + 1] = static_cast<int>(j.pattern.rowIndex.size());
    }
    return j;
}

// Each admittance entry's derivatives of the power injected at its row busbar with respect to
// the angle and the magnitude of its column busbar (P in the real parts, Q in the imaginary).
template <class Take>
void forEachDerivative(const IslandEquations &eq, Take take)
{
    const int n = static_cast<int>(eq.global.size());
    // With t = V_i conj(Y_ik V_k): dS_i/dtheta_k = -j t and dS_i/d|V_k| = t / |V_k|, and at the
    // diagonal the busbar's own current adds j V_i conj(I_i) and conj(I_i) V_i / |V_i|. Written
    // out in real arithmetic: the products of complex numbers would each test for infinities.
    for (int k = 0; k < n; ++k) {
        const double vkRe = eq.voltage[k].real(), vkIm = eq.voltage[k].imag();
        const double perMagnitude = 1.0 / eq.vm[k];
        for (int p = eq.y.columnStart[k]; p < eq.y.columnStart[k + 1]; ++p) {
            const int i = eq.y.rowIndex[p];
            const double viRe = eq.voltage[i].real(), viIm = eq.voltage[i].imag();
            const double yRe = eq.yValues[p].real(), yIm = eq.yValues[p].imag();
            // conj(Y V_k)
            const double aRe = yRe * vkRe - yIm * vkIm, aIm = -(yRe * vkIm + yIm * vkRe);
            const double tRe = viRe * aRe - viIm * aIm, tIm = viRe * aIm + viIm * aRe;
            Complex dAngle{tIm, -tRe};
            Complex dMagnitude{tRe * perMagnitude, tIm * perMagnitude};
            if (i == k) {
                const double iRe = eq.current[i].real(), iIm = -eq.current[i].imag(); // conj(I_i)
                const double sRe = viRe * iRe - viIm * iIm, sIm = viRe * iIm + viIm * iRe;
                dAngle += Complex{-sIm, sRe};
                dMagnitude += Complex{sRe * perMagnitude, sIm * perMagnitude} + eq.currentLoad[i];
            }
            take(p, i, k, dAngle, dMagnitude);
        }
    }
}

void fillJacobian(const IslandEquations &eq, const JacobianLayout &j, std::vector<double> &values)
{
    values.assign(j.pattern.rowIndex.size(), 0.0);
    forEachDerivative(eq, [&](int p, int, int, Complex dAngle, Complex dMagnitude) {
        if (j.dpDa[p] >= 0)
            values[j.dpDa[p]] = dAngle.real();
        if (j.dpDv[p] >= 0)
            values[j.dpDv[p]] = dMagnitude.real();
        if (j.dqDa[p] >= 0)
            values[j.dqDa[p]] = dAngle.imag();
        if (j.dqDv[p] >= 0)
            values[j.dqDv[p]] = dMagnitude.imag();
    });
}

// The Jacobian in blocks of two by two, one per admittance entry between busbars other than
// the slack, which are numbered as their angles: (dP/dtheta, dP/dV; dQ/dtheta, dQ/dV). A busbar
// holding its voltage has no magnitude among the unknowns: its block row and column hold zeros
// there and a one on the diagonal, so that the held magnitude takes a step of zero.
struct BlockLayout {
    SparsePattern pattern;
    std::vector<int> entry;     // per admittance entry, its block among the values, -1 at the slack
    std::vector<int> magnitude; // per block row, the index of its magnitude among the unknowns, -1 when held
};

BlockLayout layBlockJacobian(const IslandEquations &eq)
{
    BlockLayout b;
    const int n = static_cast<int>(eq.global.size());
    b.entry.assign(eq.yValues.size(), -1);
    b.magnitude.assign(eq.angles, -1);
    b.pattern.size = eq.angles;
    b.pattern.columnStart.assign(1, 0);
    b.pattern.columnStart.reserve(eq.angles + 1);
    b.pattern.rowIndex.reserve(eq.yValues.size());
    // The angles are numbered in busbar order, so the columns come in order and keep their rows sorted.
    for (int k = 0; k < n; ++k) {
        if (eq.angleIndex[k] < 0)
            continue;
        if (eq.magnitudeIndex[k] >= 0)
            b.magnitude[eq.angleIndex[k]] = eq.angles + eq.magnitudeIndex[k];
        for (int p = eq.y.columnStart[k]; p < eq.y.columnStart[k + 1]; ++p) {
            const int i = eq.y.rowIndex[p];
            if (eq.angleIndex[i] < 0)
                continue;
            b.entry[p] = static_cast<int>(b.pattern.rowIndex.size());
            b.pattern.rowIndex.push_back(eq.angleIndex[i]);
        }
        b.pattern.columnStart.push_back(static_cast<int>(b.pattern.rowIndex.size()));
    }
    return b;
}

void fillBlockJacobian(const IslandEquations &eq, const BlockLayout &b, std::vector<double> &values)
{
    // Every block is written whole.
    values.resize(4 * b.pattern.rowIndex.size());
    forEachDerivative(eq, [&](int p, int i, int k, Complex dAngle, Complex dMagnitude) {
        const int e = b.entry[p];
        if (e < 0)
            return;
        const bool rowQ = eq.magnitudeIndex[i] >= 0, columnV = eq.magnitudeIndex[k] >= 0;
        double *block = &values[4 * static_cast<size_t>(e)];
        block[0] = dAngle.real();
        block[1] = columnV ? dMagnitude.real() : 0.0;
        block[2] = rowQ ? dAngle.imag() : 0.0;
        block[3] = rowQ && columnV ? dMagnitude.imag() : i == k ? 1.0 : 0.0;
    });
}

bool finiteState(const IslandEquations &eq)
{
    for (size_t i = 0; i < eq.vm.size(); ++i)
        if (!std::isfinite(eq.vm[i]) || !std::isfinite(eq.va[i]))
            return false;
    return true;
}

// The mismatch at the present voltages; true when it meets the tolerance.
bool startIsland(IslandEquations &eq, const SolveOptions &options, IslandReport &report, std::vector<double> &residual)
{
    int worst = -1;
    report.mismatch = islandMismatch(eq, residual, worst);
    report.worstBus = worst;
    report.converged = report.mismatch < options.tolerance;
    return report.converged;
}

void solveNewton(IslandEquations &eq, const SolveOptions &options, IslandReport &report, SolveTimings &timings)
{
    std::vector<double> residual;
    if (startIsland(eq, options, report, residual))
        return;
    BlockLayout blocks;
    {
        PowerFlowStopwatch watch(timings.assembly);
        blocks = layBlockJacobian(eq);
    }
    // The Jacobian's diagonal blocks hold its pivots in all but odd networks: factors laid out
    // once serve every iteration, and a pivoting factorisation of the Jacobian entry by entry
    // takes over for good if one fails.
    BlockPivotLu<2> fixedLu;
    RealLu lu;
    JacobianLayout layout;
    bool pivoting = false;
    std::vector<int> busOrder;
    // Lays the Jacobian entry by entry, each busbar's angle and magnitude kept together in the
    // busbars' order; false when it is singular.
    const auto turnToPivoting = [&] {
        pivoting = true;
        layout = layJacobian(eq);
        std::vector<int> order;
        order.reserve(layout.pattern.size);
        for (int b : busOrder) {
            order.push_back(b);
            if (blocks.magnitude[b] >= 0)
                order.push_back(blocks.magnitude[b]);
        }
        return lu.analyse(layout.pattern, &order);
    };
    {
        PowerFlowStopwatch watch(timings.factorisation);
        busOrder = minimumDegreeOrder(blocks.pattern);
        if (fixedLu.analyse(blocks.pattern, busOrder)) {
            // Each admittance entry's block is written where the factorisation reads it.
            const std::vector<int> &where = fixedLu.valueSlots();
            for (int &e : blocks.entry)
                if (e >= 0)
                    e = where[e];
        } else if (!turnToPivoting()) {
            report.singular = true;
            return;
        }
    }
    PowerFlowStopwatch loop(timings.iterations);
    std::vector<double> values, right;
    const int n = static_cast<int>(eq.global.size());
    // Solves with the factors in hand, the residual in the unknowns' order, the blocks' right-hand
    // side two per busbar.
    const auto solve = [&] {
        if (pivoting)
            return lu.solve(residual);
        right.resize(2 * static_cast<size_t>(eq.angles));
        for (int a = 0; a < eq.angles; ++a) {
            right[2 * a] = residual[a];
            right[2 * a + 1] = blocks.magnitude[a] >= 0 ? residual[blocks.magnitude[a]] : 0.0;
        }
        fixedLu.solve(right);
        for (int a = 0; a < eq.angles; ++a) {
            residual[a] = right[2 * a];
            if (blocks.magnitude[a] >= 0)
                residual[blocks.magnitude[a]] = right[2 * a + 1];
        }
        return true;
    };
    // One Newton step from the present voltages; false when the Jacobian is singular. Without
    // refactorising, the step solves with the factors of the step before (a chord step).
    auto step = [&](bool refactorise) {
        bool factorised = !refactorise;
        if (refactorise && !pivoting) {
            fillBlockJacobian(eq, blocks, values);
            PowerFlowStopwatch watch(timings.factorisation);
            factorised = fixedLu.factorise(values);
            if (!factorised && !turnToPivoting())
                return false;
        }
        if (refactorise && pivoting) {
            fillJacobian(eq, layout, values);
            PowerFlowStopwatch watch(timings.factorisation);
            factorised = lu.factorise(values);
        }
        if (!factorised || !solve())
            return false;
        ++report.iterations;
        for (int i = 0; i < n; ++i) {
            if (eq.angleIndex[i] >= 0)
                eq.va[i] -= residual[eq.angleIndex[i]];
            if (eq.magnitudeIndex[i] >= 0)
                eq.vm[i] -= residual[eq.angles + eq.magnitudeIndex[i]];
        }
        return true;
    };
    while (report.iterations < options.iterationLimit) {
        if (!step(true)) {
            report.singular = true;
            return;
        }
        if (!finiteState(eq))
            return;
        if (startIsland(eq, options, report, residual)) {
            // The tolerance bounds the power mismatch, which behind a weak low-voltage feeder
            // still leaves an error in its voltage many times larger; one more step with the last
            // factors takes it down by as much as the step before did, at the cost of one solve.
            // Should it fail, the converged state stands.
            const std::vector<double> vm = eq.vm, va = eq.va;
            const IslandReport converged = report;
            if (!step(false) || !finiteState(eq) || !startIsland(eq, options, report, residual)) {
                eq.vm = vm;
                eq.va = va;
                report = converged;
                islandVoltages(eq);
            }
            return;
        }
    }
}

// -Im of an admittance matrix restricted to a subset of busbars (index >= 0).
SparsePattern susceptancePattern(const SparsePattern &y, const std::vector<Complex> &values,
                                 const std::vector<int> &index, int size, std::vector<double> &out)
{
    SparsePattern b;
    b.size = size;
    b.columnStart.assign(size + 1, 0);
    std::vector<int> columnBus(size);
    for (int k = 0; k < y.size; ++k)
        if (index[k] >= 0)
            columnBus[index[k]] = k;
    out.clear();
    for (int c = 0; c < size; ++c) {
        const int k = columnBus[c];
        for (int p = y.columnStart[k]; p < y.columnStart[k + 1]; ++p) {
            const int i = y.rowIndex[p];
            if (index[i] < 0)
                continue;
            b.rowIndex.push_back(index[i]);
            out.push_back(-values[p].imag());
        }
        b.columnStart[c + 1] = static_cast<int>(b.rowIndex.size());
    }
    return b;
}

// One half-iteration of the fast-decoupled method over the unknowns of one kind (index,
// placed from offset among the residuals); true when the solve is over.
bool decoupledHalf(IslandEquations &eq, const std::vector<int> &index, int offset, int count,
                   std::vector<double> &state, RealLu &lu, std::vector<double> &residual, std::vector<double> &step,
                   const SolveOptions &options, IslandReport &report)
{
    const int n = static_cast<int>(eq.global.size());
    step.assign(count, 0.0);
    for (int i = 0; i < n; ++i)
        if (index[i] >= 0)
            step[index[i]] = residual[offset + index[i]] / eq.vm[i];
    lu.solve(step);
    for (int i = 0; i < n; ++i)
        if (index[i] >= 0)
            state[i] -= step[index[i]];
    return startIsland(eq, options, report, residual) || !finiteState(eq);
}

// Fast-decoupled load flow, XB form: B' from the branch reactances alone, B'' from the full
// susceptances without phase shifts. Each half-iteration solves with a factor made once.
void solveFastDecoupled(const PowerModel &model, IslandEquations &eq, const SolveOptions &options,
                        IslandReport &report, SolveTimings &timings)
{
    std::vector<double> residual;
    if (startIsland(eq, options, report, residual))
        return;
    const int n = static_cast<int>(eq.global.size());
    std::vector<int> local(model.buses.size(), -1);
    for (int i = 0; i < n; ++i)
        local[eq.global[i]] = i;

    std::vector<AdmittanceEntry> reactances, susceptances;
    for (const ModelBranch &br : model.branches) {
        if (!br.inService || local[br.from] < 0 || local[br.to] < 0)
            continue;
        const int f = local[br.from], t = local[br.to];
        const double b = 1.0 / br.z.imag();
        reactances.push_back({f, f, Complex(0.0, -b)});
        reactances.push_back({t, t, Complex(0.0, -b)});
        reactances.push_back({f, t, Complex(0.0, b)});
        reactances.push_back({t, f, Complex(0.0, b)});
        ModelBranch unshifted = br;
        unshifted.shift = 0.0;
        addBranchAdmittance(susceptances, f, t, unshifted);
    }
    for (int i = 0; i < n; ++i) {
        const ModelBus &bus = model.buses[eq.global[i]];
        susceptances.push_back({i, i, bus.shunt + std::conj(bus.loadImpedance)});
        reactances.push_back({i, i, Complex{}});
    }
    std::vector<Complex> bpValues, bppValues;
    const SparsePattern bpY = assembleAdmittance(n, reactances, bpValues);
    const SparsePattern bppY = assembleAdmittance(n, susceptances, bppValues);
    std::vector<double> bp, bpp;
    const SparsePattern bpPattern = susceptancePattern(bpY, bpValues, eq.angleIndex, eq.angles, bp);
    const SparsePattern bppPattern = susceptancePattern(bppY, bppValues, eq.magnitudeIndex, eq.magnitudes, bpp);
    RealLu bpLu, bppLu;
    bool factorised;
    {
        PowerFlowStopwatch watch(timings.factorisation);
        factorised = bpLu.analyse(bpPattern) && bpLu.factorise(bp) && bppLu.analyse(bppPattern)
                     && bppLu.factorise(bpp);
    }
    if (!factorised) {
        report.singular = true;
        return;
    }
    PowerFlowStopwatch loop(timings.iterations);
    std::vector<double> step;
    while (report.iterations < options.iterationLimit) {
        ++report.iterations;
        // P-theta half, then Q-V half: mismatches scaled by |V| as the decoupled equations
        // have them.
        if (decoupledHalf(eq, eq.angleIndex, 0, eq.angles, eq.va, bpLu, residual, step, options, report)
            || decoupledHalf(eq, eq.magnitudeIndex, eq.angles, eq.magnitudes, eq.vm, bppLu, residual, step, options,
                             report))
            return;
    }
}

// Busbars joined by in-service branches, each island in increasing busbar order.
std::vector<std::vector<int>> findIslands(const PowerModel &model)
{
    const int n = static_cast<int>(model.buses.size());
    DisjointSets sets(n);
    for (const ModelBranch &br : model.branches)
        if (br.inService && br.from >= 0 && br.to >= 0)
            sets.join(br.from, br.to);
    std::vector<int> islandOfRoot(n, -1);
    std::vector<std::vector<int>> islands;
    for (int i = 0; i < n; ++i) {
        const int r = sets.root(i);
        if (islandOfRoot[r] < 0) {
            islandOfRoot[r] = static_cast<int>(islands.size());
            islands.emplace_back();
        }
        islands[islandOfRoot[r]].push_back(i);
    }
    return islands;
}

// The island's unknowns; makes a PV busbar the slack when the island has none. False when
// the island has no source at all.
bool classifyIsland(PowerModel &model, const std::vector<int> &buses, const SolveOptions &options,
                    IslandReport &report)
{
    bool slack = false;
    int best = -1;
    for (int b : buses) {
        const ModelBus &bus = model.buses[b];
        if (bus.kind == BusKind::Slack)
            slack = true;
        else if (bus.kind == BusKind::Voltage
                 && (best < 0 || bus.generationWeight > model.buses[best].generationWeight))
            best = b;
    }
    if (slack)
        return true;
    if (best < 0)
        return false;
    ModelBus &promoted = model.buses[best];
    promoted.kind = BusKind::Slack;
    if (!options.promotedSlackKeepsTarget)
        promoted.vTarget = 1.0;
    promoted.angleTarget = 0.0;
    report.promotedBus = best;
    return true;
}

IslandEquations buildEquations(const PowerModel &model, const std::vector<int> &buses)
{
    IslandEquations eq;
    eq.global = buses;
    const int n = static_cast<int>(buses.size());
    std::vector<int> local(model.buses.size(), -1);
    for (int i = 0; i < n; ++i)
        local[buses[i]] = i;
    std::vector<AdmittanceEntry> entries;
    entries.reserve(n + 4 * model.branches.size());
    for (const ModelBranch &br : model.branches)
        if (br.inService && br.from >= 0 && br.to >= 0 && local[br.from] >= 0)
            addBranchAdmittance(entries, local[br.from], local[br.to], br);
    eq.kind.resize(n);
    eq.angleIndex.assign(n, -1);
    eq.magnitudeIndex.assign(n, -1);
    eq.vm.resize(n);
    eq.va.resize(n);
    eq.fixedInjection.resize(n);
    eq.currentLoad.resize(n);
    eq.voltage.resize(n);
    eq.current.resize(n);
    for (int i = 0; i < n; ++i) {
        const ModelBus &bus = model.buses[buses[i]];
        entries.push_back({i, i, bus.shunt + std::conj(bus.loadImpedance)});
        eq.kind[i] = bus.kind;
        if (bus.kind != BusKind::Slack)
            eq.angleIndex[i] = eq.angles++;
        eq.fixedInjection[i] = bus.generation - bus.loadPower;
        eq.currentLoad[i] = bus.loadCurrent;
        // Held busbars start at their held values; the others carry the previous solution
        // (or the start carried from the slack).
        eq.vm[i] = bus.kind == BusKind::Load ? (bus.vm > 0.0 ? bus.vm : 1.0) : bus.vTarget;
        eq.va[i] = bus.kind == BusKind::Slack ? bus.angleTarget : bus.va;
    }
    for (int i = 0; i < n; ++i)
        if (eq.kind[i] == BusKind::Load)
            eq.magnitudeIndex[i] = eq.magnitudes++;
    eq.y = assembleAdmittance(n, entries, eq.yValues);
    return eq;
}

void storeIsland(PowerModel &model, IslandEquations &eq)
{
    islandVoltages(eq);
    for (size_t i = 0; i < eq.global.size(); ++i) {
        ModelBus &bus = model.buses[eq.global[i]];
        bus.vm = eq.vm[i];
        bus.va = eq.va[i];
        bus.energised = true;
        bus.generationSolved = eq.voltage[i] * std::conj(eq.current[i]) + busLoad(bus);
    }
}

void deenergise(PowerModel &model, const std::vector<int> &buses)
{
    for (int b : buses) {
        ModelBus &bus = model.buses[b];
        bus.vm = 0.0;
        bus.va = 0.0;
        bus.energised = false;
        bus.generationSolved = {};
    }
}

// The in-service branches at each busbar, in branch order, each with the busbar at its other
// end: one array for the whole network, which the walks over it read in order.
struct BusLink {
    int branch, other;
};
struct BranchesAtBuses {
    std::vector<int> start;
    std::vector<BusLink> links;
    std::span<const BusLink> operator[](int bus) const
    {
        return {links.data() + start[bus], links.data() + start[bus + 1]};
    }
    bool empty() const { return start.empty(); }
};

BranchesAtBuses branchesAtBuses(const PowerModel &model)
{
    BranchesAtBuses adjacency;
    const auto joins = [](const ModelBranch &br) {
        return br.inService && br.from >= 0 && br.to >= 0 && br.from != br.to;
    };
    adjacency.start.assign(model.buses.size() + 1, 0);
    for (const ModelBranch &br : model.branches)
        if (joins(br)) {
            ++adjacency.start[br.from + 1];
            ++adjacency.start[br.to + 1];
        }
    for (size_t b = 0; b < model.buses.size(); ++b)
        adjacency.start[b + 1] += adjacency.start[b];
    adjacency.links.resize(adjacency.start.back());
    std::vector<int> next(adjacency.start.begin(), adjacency.start.end() - 1);
    for (size_t b = 0; b < model.branches.size(); ++b) {
        const ModelBranch &br = model.branches[b];
        if (joins(br)) {
            adjacency.links[next[br.from]++] = {static_cast<int>(b), br.to};
            adjacency.links[next[br.to]++] = {static_cast<int>(b), br.from};
        }
    }
    return adjacency;
}

// The branches along which the start carries the voltage magnitude: those of the radial
// paths and of the loops that agree, where the unloaded network has one magnitude at each
// busbar that the carried one already is. Around a loop the ratios carried along one path need
// not agree with those along another (a grid's transformers are tapped each for its own place),
// and a loop with machines holding their busbars' voltages has its magnitudes set by them, not
// by a path from the slack: magnitudes carried round such loops can keep Newton-Raphson from
// converging. The loops a branch lies on are those of its biconnected block; a block agrees
// when the ratios' product round each of its loops is one (a radial branch, cables in a ring,
// like transformers in parallel) and at most one of its busbars is held.
std::vector<char> carryingBranches(const PowerModel &model, const BranchesAtBuses &adjacency)
{
    const int n = static_cast<int>(model.buses.size());
    // Each branch's ends and the logarithm of its ratio, side by side for the walks below.
    struct Ends {
        int from, to;
        double logRatio;
    };
    std::vector<Ends> ends(model.branches.size());
    for (size_t b = 0; b < model.branches.size(); ++b) {
        const ModelBranch &br = model.branches[b];
        ends[b] = {br.from, br.to, br.ratio == 1.0 ? 0.0 : std::log(br.ratio)};
    }
    // The logarithm of the magnitude each busbar has when the ratios are carried along a tree
    // from the first busbar of its island: V_to = V_from / ratio.
    std::vector<double> level(n, 0.0);
    std::vector<char> reached(n, 0);
    std::vector<int> queue;
    for (int root = 0; root < n; ++root) {
        if (reached[root])
            continue;
        reached[root] = 1;
        queue.assign(1, root);
        for (size_t q = 0; q < queue.size(); ++q)
            for (const BusLink &link : adjacency[queue[q]]) {
                const int next = link.other;
                if (reached[next])
                    continue;
                reached[next] = 1;
                const Ends &br = ends[link.branch];
                level[next] = br.from == queue[q] ? level[queue[q]] - br.logRatio : level[queue[q]] + br.logRatio;
                queue.push_back(next);
            }
    }
    const auto agrees = [&](int index) {
        const Ends &br = ends[index];
        return std::abs(level[br.from] - br.logRatio - level[br.to]) < 1e-9;
    };
    // The blocks, by a depth-first walk kept on a stack of its own (a long feeder would be
    // too deep a recursion): a block's branches leave the branch stack when the walk returns
    // through the busbar that cuts it off.
    std::vector<char> carries(model.branches.size(), 1);
    std::vector<int> found(n, -1), low(n, 0), branchStack;
    struct Visit {
        int bus, via;
        size_t next;
    };
    std::vector<Visit> walk;
    int time = 0;
    for (int root = 0; root < n; ++root) {
        if (found[root] >= 0)
            continue;
        found[root] = low[root] = time++;
        walk.push_back({root, -1, 0});
        while (!walk.empty()) {
            Visit &v = walk.back();
            if (v.next < adjacency[v.bus].size()) {
                const BusLink link = adjacency[v.bus][v.next++];
                const int index = link.branch;
                if (index == v.via)
                    continue;
                const int w = link.other;
                if (found[w] < 0) {
                    branchStack.push_back(index);
                    found[w] = low[w] = time++;
                    walk.push_back({w, index, 0});
                } else if (found[w] < found[v.bus]) {
                    branchStack.push_back(index);
                    low[v.bus] = std::min(low[v.bus], found[w]);
                }
                continue;
            }
            const Visit done = v;
            walk.pop_back();
            if (walk.empty())
                break;
            const int parent = walk.back().bus;
            low[parent] = std::min(low[parent], low[done.bus]);
            if (low[done.bus] < found[parent])
                continue;
            const auto first = std::find(branchStack.rbegin(), branchStack.rend(), done.via).base() - 1;
            bool agreeing = std::all_of(first, branchStack.end(), agrees);
            if (agreeing && branchStack.end() - first > 1) {
                std::vector<int> held;
                for (auto it = first; it != branchStack.end() && held.size() < 2; ++it)
                    for (int end : {model.branches[*it].from, model.branches[*it].to})
                        if (model.buses[end].kind != BusKind::Load
                            && std::find(held.begin(), held.end(), end) == held.end())
                            held.push_back(end);
                agreeing = held.size() < 2;
            }
            for (auto it = first; it != branchStack.end(); ++it)
                carries[*it] = agreeing;
            branchStack.erase(first, branchStack.end());
        }
    }
    return carries;
}

// The start of an island's solve: every busbar at its sources' voltage carried along the
// branches from the slack, so that a winding's off-nominal ratio and phase shift are already
// in it (a Dyn11 board starts 30 degrees ahead of its primary, not at 0) and the iterations
// only have to find the drops. Lines carry the magnitude unchanged. Where a branch does not
// carry the magnitude (carries), the busbar beyond starts at 1 pu, the phase shift carried.
void startFromSlack(PowerModel &model, const std::vector<int> &buses, const BranchesAtBuses &adjacency,
                    const std::vector<char> &carries)
{
    std::vector<int> queue;
    for (int b : buses) {
        ModelBus &bus = model.buses[b];
        bus.vm = -1.0; // not reached yet
        if (bus.kind == BusKind::Slack) {
            bus.vm = bus.vTarget;
            bus.va = bus.angleTarget;
            queue.push_back(b);
        }
    }
    for (size_t q = 0; q < queue.size(); ++q) {
        const int at = queue[q];
        for (const BusLink &link : adjacency[at]) {
            const int index = link.branch, next = link.other;
            ModelBus &bus = model.buses[next];
            if (bus.vm >= 0.0)
                continue;
            const ModelBranch &br = model.branches[index];
            // The ratio and shift stand on the from side: V_to = V_from / (ratio at shift).
            const ModelBus &known = model.buses[at];
            const bool forward = br.from == at;
            const double carried = !carries[index] ? 1.0 : forward ? known.vm / br.ratio : known.vm * br.ratio;
            bus.vm = bus.kind == BusKind::Load ? carried : bus.vTarget;
            bus.va = forward ? known.va - br.shift : known.va + br.shift;
            queue.push_back(next);
        }
    }
    for (int b : buses)
        if (model.buses[b].vm < 0.0) {
            model.buses[b].vm = 1.0;
            model.buses[b].va = 0.0;
        }
}

// One pass over the islands; returns the largest iteration count.
int solveIslands(PowerModel &model, const SolveOptions &options, SolveReport &report)
{
    int iterations = 0;
    for (IslandReport &island : report.islands) {
        if (!island.energised)
            continue;
        island.converged = false;
        island.iterations = 0;
        island.singular = false;
        IslandEquations eq;
        {
            PowerFlowStopwatch watch(report.timings.assembly);
            eq = buildEquations(model, island.buses);
        }
        if (options.method == SolveMethod::FastDecoupled)
            solveFastDecoupled(model, eq, options, island, report.timings);
        else
            solveNewton(eq, options, island, report.timings);
        storeIsland(model, eq);
        iterations = std::max(iterations, island.iterations);
    }
    return iterations;
}

// Whether a tap's controlled busbar lies on the to side of its branch: the end from which it
// is reached in fewer branches, the branch itself left out. The search is bounded, since a
// controlled busbar is near its transformer; one not found counts as on the to side.
bool controlledFromToSide(const PowerModel &model, const BranchesAtBuses &adjacency,
                          const ModelTapControl &tap)
{
    const ModelBranch &br = model.branches[tap.branch];
    if (tap.bus == br.to)
        return true;
    if (tap.bus == br.from)
        return false;
    constexpr size_t kSearchLimit = 512;
    auto distance = [&](int start) {
        std::vector<std::pair<int, int>> queue{{start, 0}};
        std::vector<int> seen{start};
        for (size_t q = 0; q < queue.size() && queue.size() < kSearchLimit; ++q) {
            const auto [bus, depth] = queue[q];
            if (bus == tap.bus)
                return depth;
            for (const BusLink &link : adjacency[bus]) {
                if (link.branch == tap.branch)
                    continue;
                const int next = link.other;
                if (std::find(seen.begin(), seen.end(), next) == seen.end()) {
                    seen.push_back(next);
                    queue.push_back({next, depth + 1});
                }
            }
        }
        return std::numeric_limits<int>::max();
    };
    return distance(br.to) <= distance(br.from);
}

// Steps the controlled taps whose busbar left its band; true when any moved.
bool stepTaps(PowerModel &model, SolveReport &report)
{
    BranchesAtBuses adjacency;
    bool moved = false;
    report.tapsInBand = true;
    for (ModelTapControl &tap : model.taps) {
        if (tap.branch < 0 || tap.bus < 0 || tap.step <= 0.0)
            continue;
        ModelBranch &br = model.branches[tap.branch];
        const ModelBus &bus = model.buses[tap.bus];
        if (!br.inService || !bus.energised)
            continue;
        const double v = bus.vm;
        if (v >= tap.vLow && v <= tap.vHigh)
            continue;
        const double aim = std::isfinite(tap.vHigh) ? 0.5 * (tap.vLow + tap.vHigh) : tap.vLow;
        // The ratio sits on the from side: a larger ratio lowers the to side.
        if (adjacency.empty())
            adjacency = branchesAtBuses(model);
        const double sign = controlledFromToSide(model, adjacency, tap) ? -1.0 : 1.0;
        int steps = static_cast<int>(std::lround((aim - v) / (tap.step * v)));
        if (steps == 0)
            steps = v < tap.vLow ? 1 : -1;
        const int position = std::clamp(tap.position + static_cast<int>(sign) * steps, tap.minPosition,
                                        tap.maxPosition);
        if (position == tap.position) {
            report.tapsInBand = false;
            continue;
        }
        tap.position = position;
        applyTapPosition(tap, br);
        moved = true;
    }
    return moved;
}

// PV busbars of converged islands whose machines went past a reactive limit hold that limit
// as PQ busbars from then on (a busbar never returns to holding its voltage, so the loop
// ends); true when any did.
bool holdReactiveLimits(PowerModel &model, SolveReport &report)
{
    bool changed = false;
    for (size_t b = 0; b < model.buses.size(); ++b) {
        ModelBus &bus = model.buses[b];
        if (bus.kind != BusKind::Voltage || !bus.energised || !report.islands[bus.island].converged)
            continue;
        // Fixed machines at the busbar give their own Q, held in its generation.
        const double q = bus.generationSolved.imag() - bus.generation.imag();
        if (q <= bus.qMax && q >= bus.qMin)
            continue;
        bus.reactiveLimit = q > bus.qMax ? 1 : -1;
        bus.kind = BusKind::Load;
        bus.generation += Complex(0.0, q > bus.qMax ? bus.qMax : bus.qMin);
        report.reactiveLimited.push_back(static_cast<int>(b));
        changed = true;
    }
    return changed;
}

} // namespace

Complex busLoad(const ModelBus &bus)
{
    return bus.loadPower + bus.loadCurrent * bus.vm + bus.loadImpedance * bus.vm * bus.vm;
}

BranchFlow branchFlow(const PowerModel &model, const ModelBranch &branch)
{
    BranchFlow flow;
    if (!branch.inService || branch.from < 0 || branch.to < 0)
        return flow;
    const ModelBus &f = model.buses[branch.from];
    const ModelBus &t = model.buses[branch.to];
    const Complex vf = std::polar(f.vm, f.va), vt = std::polar(t.vm, t.va);
    const BranchAdmittance y = branchAdmittance(branch);
    const Complex iFrom = y.ff * vf + y.ft * vt;
    const Complex iTo = y.tf * vf + y.tt * vt;
    flow.powerFrom = vf * std::conj(iFrom);
    flow.powerTo = vt * std::conj(iTo);
    flow.currentFrom = std::abs(iFrom);
    flow.currentTo = std::abs(iTo);
    return flow;
}

SolveReport solvePowerFlow(PowerModel &model, const SolveOptions &options)
{
    SolveReport report;
    for (std::vector<int> &buses : findIslands(model)) {
        IslandReport island;
        island.buses = std::move(buses);
        island.energised = classifyIsland(model, island.buses, options, island);
        for (int b : island.buses)
            model.buses[b].island = static_cast<int>(report.islands.size());
        if (!island.energised)
            deenergise(model, island.buses);
        report.anyEnergised = report.anyEnergised || island.energised;
        report.islands.push_back(std::move(island));
    }
    if (!report.anyEnergised)
        return report;
    const BranchesAtBuses adjacency = branchesAtBuses(model);
    const std::vector<char> carries = carryingBranches(model, adjacency);
    for (const IslandReport &island : report.islands)
        if (island.energised)
            startFromSlack(model, island.buses, adjacency, carries);
    report.iterations = solveIslands(model, options, report);
    auto allConverged = [&report] {
        return std::all_of(report.islands.begin(), report.islands.end(),
                           [](const IslandReport &i) { return !i.energised || i.converged; });
    };
    // Reactive limits first: a tap is stepped against the voltages the machines can hold.
    while (allConverged()) {
        if (holdReactiveLimits(model, report)) {
            report.iterations += solveIslands(model, options, report);
        } else if (options.taps == TapMode::Automatic && report.tapRounds < options.tapRounds
                   && stepTaps(model, report)) {
            ++report.tapRounds;
            report.iterations += solveIslands(model, options, report);
        } else {
            break;
        }
    }
    if (options.taps == TapMode::Automatic && report.tapRounds == options.tapRounds)
        report.tapsInBand = false;
    report.converged = true;
    for (const IslandReport &island : report.islands) {
        if (!island.energised)
            continue;
        report.converged = report.converged && island.converged;
        if (island.mismatch >= report.mismatch) {
            report.mismatch = island.mismatch;
            report.worstBus = island.worstBus;
        }
    }
    return report;
}

} // namespace vostrel
