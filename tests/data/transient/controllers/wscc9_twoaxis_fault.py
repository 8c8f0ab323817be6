#!/usr/bin/env python3
"""The expected swings of wscc9_twoaxis_fault.dyn.json, integrated apart from the engine.

The nine-busbar system of ../../loadflow/wscc9/case.m with the two-axis machine data of
wscc9_dc1.dyn.json (no exciters): its own Gauss-Seidel load flow, loads as the admittances drawing
their power at the solved voltage, each machine a subtransient EMF E''d + jE''q behind x''
(saliency x''d = x''q, so no iteration is needed; the two-axis form behind x'd, x'q, run with
"twoaxis", needs one and gives the same loss of step) on the rotor's axes, q at the rotor angle:

    Vd = E''d + x''q Iq,  Vq = E''q - x''d Id
    T'd0 dE'q/dt = Efd - E'q - (xd - x'd) Id      T'q0 dE'd/dt = -E'd + (xq - x'q) Iq
    T''d0 dE''q/dt = E'q - E''q - (x'd - x''d) Id  T''q0 dE''d/dt = E'd - E''d + (x'q - x''q) Iq
    2H dw/dt = Pm - Pe,  d delta/dt = w0 (w - 1)

(a machine without T'q0 has no E'd and x'q = xq). The network is solved for the machines'
Norton currents at every evaluation; Heun's method with 0.25 ms steps, landing on the clearing
time and on each written time. A bolted three-phase fault at busbar 8 from 1 s, cleared at
1.0833 s by opening branch 8 (busbars 8 to 9). Writes t_s,d21_deg,d31_deg (rotor angles less
machine 1's) every 0.05 s from 1.0 to 1.6 s on stdout.
"""
import cmath
import math
import sys

LOADS = {5: complex(0.9, 0.3), 7: complex(1.0, 0.35), 9: complex(1.25, 0.5)}
BRANCHES = [(1, 4, 0, 0.0576, 0), (4, 5, 0.017, 0.092, 0.158), (5, 6, 0.039, 0.17, 0.358),
            (3, 6, 0, 0.0586, 0), (6, 7, 0.0119, 0.1008, 0.209), (7, 8, 0.0085, 0.072, 0.149),
            (8, 2, 0, 0.0625, 0), (8, 9, 0.032, 0.161, 0.306), (9, 4, 0.01, 0.085, 0.176)]
N = 9
H = [23.64, 6.4, 3.01]
XD, XDP, XQ, XQP = [0.146, 0.8958, 1.3125], [0.0608, 0.1198, 0.1813], [0.0969, 0.8645, 1.2578], [0.0969, 0.1969, 0.25]
TD0P, TQ0P = [8.96, 6.0, 5.89], [0.0, 0.535, 0.6]
XPP, TD0PP, TQ0PP = [0.05, 0.1, 0.15], 0.03, 0.05
W0 = 2 * math.pi * 60
TWO_AXIS = len(sys.argv) > 1 and sys.argv[1] == "twoaxis"


def ybus(open_branch=None):
    y = [[0j] * N for _ in range(N)]
    for k, (f, t, r, x, b) in enumerate(BRANCHES):
        if k == open_branch:
            continue
        s, f, t = 1 / complex(r, x), f - 1, t - 1
        y[f][f] += s + 0.5j * b
        y[t][t] += s + 0.5j * b
        y[f][t] -= s
        y[t][f] -= s
    return y


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] for i in range(n)]


def load_flow():
    y, v = ybus(), [1 + 0j] * N
    v[0], v[1], v[2] = 1.04, 1.025, 1.025
    pg = {1: 1.63, 2: 0.85}
    for _ in range(5000):
        for i in range(1, N):
            rest = sum(y[i][k] * v[k] for k in range(N) if k != i)
            if i in pg:
                s = complex(pg[i], -(v[i].conjugate() * (rest + y[i][i] * v[i])).imag)
            else:
                s = -LOADS.get(i + 1, 0)
            v[i] = (s.conjugate() / v[i].conjugate() - rest) / y[i][i]
            if i in pg:
                v[i] *= 1.025 / abs(v[i])
    return y, v


def turn(delta):
    return cmath.exp(1j * (delta - math.pi / 2))


def start(y, v):
    machines = []
    for g in range(3):
        i = (v[g] * sum(y[g][k] * v[k] for k in range(N)).conjugate() / v[g]).conjugate()
        xqt = XQP[g] if TQ0P[g] > 0 else XQ[g]
        delta = cmath.phase(v[g] + 1j * XQ[g] * i)
        idq, vdq = i / turn(delta), v[g] / turn(delta)
        m = {"d": delta, "w": 1.0, "xqt": xqt, "Pm": vdq.real * idq.real + vdq.imag * idq.imag,
             "Edp": (XQ[g] - xqt) * idq.imag, "Eqp": vdq.imag + XDP[g] * idq.real,
             "Edpp": vdq.real - XPP[g] * idq.imag, "Eqpp": vdq.imag + XPP[g] * idq.real}
        m["efd"] = m["Eqp"] + (XD[g] - XDP[g]) * idq.real
        machines.append(m)
    return machines


def emf(m, g):
    """The EMF on the axes and its reactances (d, q) the stator sees."""
    if TWO_AXIS:
        return m["Edp"], m["Eqp"], XDP[g], m["xqt"]
    return m["Edpp"], m["Eqpp"], XPP[g], XPP[g]


def currents(machines, yl, fault, open_branch):
    y = ybus(open_branch)
    for b, a in yl.items():
        y[b - 1][b - 1] += a
    if fault:
        y[7][7] += 1e7
    for g in range(3):
        y[g][g] += 1 / (1j * emf(machines[g], g)[2])
    iq = [0.0] * 3
    for _ in range(50):
        inject = [0j] * N
        for g, m in enumerate(machines):
            ed, eq, xd, xq = emf(m, g)
            inject[g] = complex(ed + (xq - xd) * iq[g], eq) * turn(m["d"]) / (1j * xd)
        v = solve(y, inject)
        out = []
        for g, m in enumerate(machines):
            ed, eq, xd, xq = emf(m, g)
            vdq = v[g] / turn(m["d"])
            out.append(((eq - vdq.imag) / xd, (vdq.real - ed) / xq, vdq))
        done = max(abs(o[1] - q) for o, q in zip(out, iq)) < 1e-13
        iq = [o[1] for o in out]
        if done:
            return out
    raise RuntimeError("the saliency's iteration does not converge")


KEYS = ["d", "w", "Eqp", "Edp", "Eqpp", "Edpp"]


def rates(machines, yl, fault, open_branch):
    result = []
    for g, (m, (i_d, i_q, vdq)) in enumerate(zip(machines, currents(machines, yl, fault, open_branch))):
        xqt = m["xqt"]
        r = {"d": W0 * (m["w"] - 1), "w": (m["Pm"] - vdq.real * i_d - vdq.imag * i_q) / (2 * H[g]),
             "Eqp": (m["efd"] - m["Eqp"] - (XD[g] - XDP[g]) * i_d) / TD0P[g],
             "Edp": (-m["Edp"] + (XQ[g] - xqt) * i_q) / TQ0P[g] if TQ0P[g] > 0 else 0.0,
             "Eqpp": 0.0 if TWO_AXIS else (m["Eqp"] - m["Eqpp"] - (XDP[g] - XPP[g]) * i_d) / TD0PP,
             "Edpp": 0.0 if TWO_AXIS else (m["Edp"] - m["Edpp"] + (xqt - XPP[g]) * i_q) / TQ0PP}
        result.append(r)
    return result


def heun(machines, h, *network):
    k1 = rates(machines, *network)
    mid = [{**m, **{k: m[k] + h * r[k] for k in KEYS}} for m, r in zip(machines, k1)]
    k2 = rates(mid, *network)
    return [{**m, **{k: m[k] + h / 2 * (a[k] + b[k]) for k in KEYS}} for m, a, b in zip(machines, k1, k2)]


def main():
    y, v = load_flow()
    yl = {b: s.conjugate() / abs(v[b - 1]) ** 2 for b, s in LOADS.items()}
    machines = start(y, v)
    clear, h, t = 0.0833, 0.00025, 0.0
    print("t_s,d21_deg,d31_deg")
    for k in range(13):
        written = 0.05 * k
        while t < written - 1e-12:
            fault = t < clear - 1e-12
            end = min(t + h, clear if fault else written, written)
            machines = heun(machines, end - t, yl, fault, None if fault else 7)
            t = end
        d = [m["d"] for m in machines]
        print(f"{1.0 + written:.2f},{math.degrees(d[1] - d[0]):.4f},{math.degrees(d[2] - d[0]):.4f}")


if __name__ == "__main__":
    main()
