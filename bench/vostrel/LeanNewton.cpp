/*
 * Solves a load flow by Newton-Raphson in polar coordinates, with KLU doing the linear algebra.
 * The admittance matrix is assembled once and its pattern fixes that of the Jacobian, so the
 * Jacobian's structure is laid out and analysed before the loop and only its values are rewritten
 * inside it. Each round computes the currents, then the power mismatches, tests them, and solves
 * for a correction to the angles and magnitudes. The model is only read; the voltages are kept in
 * the result.
 */
#include "bench/vostrel/LeanNewton.h"

#include "engines/numerics/Admittance.h"

#include <klu.h>

#include <algorithm>
#include <cmath>

namespace vostrel::bench {

LeanSolution leanNewton(const PowerModel &model, double tolerance, int iterationLimit)
{
    const int n = static_cast<int>(model.buses.size());
    std::vector<AdmittanceEntry> entries;
    for (const ModelBranch &br : model.branches)
        if (br.inService && br.from >= 0 && br.to >= 0)
            addBranchAdmittance(entries, br.from, br.to, br);
    // Each busbar gets a diagonal entry even when its shunt is zero, because the Jacobian's
    // own-busbar terms are added where the pattern's row equals its column.
    for (int i = 0; i < n; ++i)
        entries.push_back({i, i, model.buses[i].shunt + std::conj(model.buses[i].loadImpedance)});
    std::vector<Complex> y;
    const SparsePattern pattern = assembleAdmittance(n, entries, y);

    // Unknowns: the angles of every busbar but the slack, then the magnitudes of the PQ busbars.
    LeanSolution s;
    // -1 marks a quantity that is held and so has no unknown. A slack, a voltage-holding and a
    // load busbar, in that order, get angles -1, 0, 1 and magnitudes -1, -1, 2: three unknowns.
    std::vector<int> angle(n, -1), magnitude(n, -1);
    int angles = 0, magnitudes = 0;
    for (int i = 0; i < n; ++i)
        if (model.buses[i].kind != BusKind::Slack)
            angle[i] = angles++;
    for (int i = 0; i < n; ++i)
        if (model.buses[i].kind == BusKind::Load)
            magnitude[i] = angles + magnitudes++;
    const int size = angles + magnitudes;
    std::vector<Complex> scheduled(n);
    s.vm.resize(n);
    s.va.resize(n);
    for (int i = 0; i < n; ++i) {
        const ModelBus &bus = model.buses[i];
        scheduled[i] = bus.generation - bus.loadPower;
        s.vm[i] = bus.kind == BusKind::Load ? bus.vm : bus.vTarget;
        s.va[i] = bus.kind == BusKind::Slack ? bus.angleTarget : bus.va;
    }

    // The Jacobian's columns in the unknowns' order, each with its rows in increasing order.
    std::vector<int> jp(1, 0), ji;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < n; ++k) {
            if ((pass == 0 ? angle[k] : magnitude[k]) < 0)
                continue;
            // Active-power rows are all numbered below the reactive ones, so walking the column
            // once for each kind keeps the rows in order.
            for (int rows = 0; rows < 2; ++rows)
                for (int p = pattern.columnStart[k]; p < pattern.columnStart[k + 1]; ++p) {
                    const int i = pattern.rowIndex[p];
                    const int row = rows == 0 ? angle[i] : magnitude[i];
                    if (row >= 0)
                        ji.push_back(row);
                }
            jp.push_back(static_cast<int>(ji.size()));
        }
    std::vector<double> jx(ji.size()), f(size);
    std::vector<Complex> v(n), current(n);
    klu_common common;
    klu_defaults(&common);
    klu_symbolic *symbolic = klu_analyze(size, jp.data(), ji.data(), &common);
    klu_numeric *numeric = nullptr;
    for (;;) {
        for (int i = 0; i < n; ++i)
            v[i] = std::polar(s.vm[i], s.va[i]);
        std::fill(current.begin(), current.end(), Complex{});
        for (int k = 0; k < n; ++k)
            for (int p = pattern.columnStart[k]; p < pattern.columnStart[k + 1]; ++p)
                current[pattern.rowIndex[p]] += y[p] * v[k];
        double largest = 0.0;
        for (int i = 0; i < n; ++i) {
            const Complex mismatch = v[i] * std::conj(current[i]) - scheduled[i];
            if (angle[i] >= 0) {
                f[angle[i]] = mismatch.real();
                largest = std::max(largest, std::abs(mismatch.real()));
            }
            if (magnitude[i] >= 0) {
                f[magnitude[i]] = mismatch.imag();
                largest = std::max(largest, std::abs(mismatch.imag()));
            }
        }
        // Tested before the limit, so the voltages after the last permitted correction are still
        // judged.
        if (largest < tolerance) {
            s.converged = true;
            break;
        }
        if (s.iterations == iterationLimit || !symbolic)
            break;
        // dS/dtheta and dS/d|V| column by column, written in the order of the pattern.
        size_t at = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < n; ++k) {
                if ((pass == 0 ? angle[k] : magnitude[k]) < 0)
                    continue;
                // The derivative of the voltage by its own magnitude: a phasor of length one at
                // the same angle.
                const Complex unit = v[k] / s.vm[k];
                for (int rows = 0; rows < 2; ++rows)
                    for (int p = pattern.columnStart[k]; p < pattern.columnStart[k + 1]; ++p) {
                        const int i = pattern.rowIndex[p];
                        if ((rows == 0 ? angle[i] : magnitude[i]) < 0)
                            continue;
                        Complex d = pass == 0 ? -Complex(0, 1) * v[i] * std::conj(y[p] * v[k])
                                              : v[i] * std::conj(y[p] * unit);
                        // A busbar's power is its voltage times its conjugate current, so its own
                        // voltage acts a second time, through the first factor.
                        if (i == k)
                            d += pass == 0 ? Complex(0, 1) * v[i] * std::conj(current[i])
                                           : std::conj(current[i]) * unit;
                        jx[at++] = rows == 0 ? d.real() : d.imag();
                    }
            }
        // A failed factorisation or solve leaves the loop with converged still false and the
        // voltages of the last completed correction.
        if (!numeric)
            numeric = klu_factor(jp.data(), ji.data(), jx.data(), symbolic, &common);
        else if (!klu_refactor(jp.data(), ji.data(), jx.data(), symbolic, numeric, &common))
            break;
        if (!numeric || !klu_solve(symbolic, numeric, size, 1, f.data(), &common))
            break;
        ++s.iterations;
        // The solve has overwritten f with the correction. It is subtracted because the mismatch
        // is calculated power minus scheduled power.
        for (int i = 0; i < n; ++i) {
            if (angle[i] >= 0)
                s.va[i] -= f[angle[i]];
            if (magnitude[i] >= 0)
                s.vm[i] -= f[magnitude[i]];
        }
    }
    // Still null when the start already met the tolerance and nothing was factorised.
    if (numeric)
        klu_free_numeric(&numeric, &common);
    if (symbolic)
        klu_free_symbolic(&symbolic, &common);
    return s;
}

} // namespace vostrel::bench
