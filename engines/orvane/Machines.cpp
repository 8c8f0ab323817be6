#include "engines/orvane/Machines.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace orvane {

namespace {

enum State { Delta, Omega, Eqp, Edp, Eqpp, Edpp };

// The rotor's frame: d + jq turned onto the network by delta - 90 degrees.
Complex rotorTurn(double delta) { return std::polar(1.0, delta - std::numbers::pi / 2.0); }

double extraFieldCurrent(const Machine &m, double psi)
{
    return m.satB > 0.0 && psi > m.satA ? m.satB * (psi - m.satA) * (psi - m.satA) : 0.0;
}

// The quadrature-axis transient reactance in use: without a transient time constant on that
// axis (a salient pole) the axis has no transient EMF and x'q is xq.
double xqTransient(const SyncMachineData &d) { return d.tq0p > 0.0 ? d.xqp : d.xq; }

struct StatorCurrents {
    double id, iq, vd, vq;
};

// A magnitude of a per-unit quantity: near 1, so without hypot's guard against overflow.
double magnitude(Complex c) { return std::sqrt(std::norm(c)); }

// The stator's currents on the rotor's axes (turned onto the network by turn) with EMFs eq, ed
// behind reactances xd, xq and a resistance ra.
StatorCurrents statorCurrentsBehind(Complex turn, double eq, double ed, double xd, double xq, double ra, Complex v)
{
    const Complex vdq = v * std::conj(turn);
    const double a = ed - vdq.real(), b = eq - vdq.imag();
    const double det = ra * ra + xq * xd;
    return {(ra * a + xq * b) / det, (ra * b - xd * a) / det, vdq.real(), vdq.imag()};
}


MachineOutput subtransient(const Machine &m, const double *x, Complex v)
{
    const SyncMachineData &d = m.data;
    // A motor starting through its starter: the ratio's voltage, the starter's impedance in
    // series with the stator's, the busbar's current the stator's by the ratio.
    const StarterStage &st = m.induction.starter;
    const Complex vm = st.ratio * v;
    const Complex turn = rotorTurn(x[Delta]);
    const StatorCurrents s = statorCurrentsBehind(turn, x[Eqpp], x[Edpp], d.xdpp + st.series.imag(),
                                                  d.xqpp + st.series.imag(), d.ra + st.series.real(), vm);
    MachineOutput out;
    const Complex i = Complex(s.id, s.iq) * turn;
    out.current = st.ratio * i * m.toSystem;
    out.pe = x[Eqpp] * s.iq + x[Edpp] * s.id + (d.xqpp - d.xdpp) * s.id * s.iq;
    const double airGap = magnitude(vm + st.series * i + Complex(d.ra, d.xp) * i);
    const double xqp = xqTransient(d);
    out.rates[Delta] = m.omega0 * (x[Omega] - 1.0);
    const double pm = mechanicalPower(m, x[Omega]);
    double accelerating = pm - out.pe;
    // A motor at standstill stays until its torque exceeds its load's and the static friction.
    if (m.drivesLoad && x[Omega] <= 0.0 && -out.pe <= std::max(-pm, m.induction.load.stiction))
        accelerating = 0.0;
    out.rates[Omega] = accelerating / (2.0 * d.h);
    out.rates[Eqp] = (m.efd - x[Eqp] - (d.xd - d.xdp) * s.id - extraFieldCurrent(m, airGap)) / d.td0p;
    out.rates[Edp] = d.tq0p > 0.0 ? (-x[Edp] + (d.xq - xqp) * s.iq) / d.tq0p : 0.0;
    out.rates[Eqpp] = (x[Eqp] - x[Eqpp] - (d.xdp - d.xdpp) * s.id) / d.td0pp;
    out.rates[Edpp] = (x[Edp] - x[Edpp] + (xqp - d.xqpp) * s.iq) / d.tq0pp;
    return out;
}

MachineOutput classical(const Machine &m, const double *x, Complex v)
{
    const Complex e = std::polar(m.emf, x[Delta]);
    const Complex i = (e - v) / m.z;
    MachineOutput out;
    out.current = i * m.toSystem;
    out.pe = (e * std::conj(i)).real();
    out.rates[Delta] = m.omega0 * (x[Omega] - 1.0);
    out.rates[Omega] = (m.pm - out.pe) / (2.0 * m.data.h);
    return out;
}

// Linear interpolation in a curve of rising x, held flat beyond its ends.
double interpolate(const std::vector<std::pair<double, double>> &curve, double x)
{
    if (curve.empty())
        return 0.0;
    if (x <= curve.front().first)
        return curve.front().second;
    for (size_t k = 1; k < curve.size(); ++k)
        if (x <= curve[k].first) {
            const auto [x0, y0] = curve[k - 1];
            const auto [x1, y1] = curve[k];
            return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
        }
    return curve.back().second;
}

// Slips closer to 0 than this count as this: the rotor's branch stays finite at synchronous speed.
constexpr double kLeastSlip = 1e-6;

constexpr int kWindTurbineCode = 15;

// The torque a wind turbine's power drives its machine with at a speed; below a tenth of
// synchronous speed as at that tenth (a turbine does not drive a standing rotor without bound).
double turbineTorque(const Machine &m, double speed) { return m.pm / std::max(speed, 0.1); }

MachineOutput induction(const Machine &m, const double *x, Complex v)
{
    const double slip = x[0];
    const InductionCircuit c = inductionCircuit(m.induction, slip);
    // Through its starter: the ratio's voltage less the drop on the series impedance, and the
    // busbar's current the machine's by the ratio.
    const StarterStage &st = m.induction.starter;
    const Complex vm = st.ratio * v / (1.0 + st.series * c.admittance);
    const Complex drawn = vm * c.admittance;
    const Complex rotor = drawn * c.rotorShare;
    const double s = std::abs(slip) < kLeastSlip ? (slip < 0 ? -kLeastSlip : kLeastSlip) : slip;
    MachineOutput out;
    out.current = -st.ratio * drawn * m.toSystem;
    out.pe = std::norm(rotor) * c.rotorR / s; // air-gap power: the torque at synchronous speed
    const MechanicalLoad &load = m.induction.load;
    const double tl = m.typeCode == kWindTurbineCode ? -turbineTorque(m, 1.0 - slip) : loadTorque(load, 1.0 - slip);
    double accelerating = out.pe - tl;
    // At standstill the load and static friction hold the rotor until the torque exceeds them.
    if (slip >= 1.0 && out.pe <= std::max(tl, load.stiction))
        accelerating = 0.0;
    out.rates[0] = -accelerating / (2.0 * m.induction.h);
    return out;
}

void refuse(const Machine &m, const std::string &why)
{
    const char *kind = m.typeCode == kWindTurbineCode        ? "wind turbine generator "
                       : m.model == MachineModel::Induction ? "induction machine "
                                                             : "synchronous machine ";
    throw std::invalid_argument(kind + m.name + " (" + std::to_string(m.seqno) + "): " + why);
}

void checkSubtransientData(const Machine &m)
{
    const SyncMachineData &d = m.data;
    if (d.h <= 0.0)
        refuse(m, "the inertia must be above 0");
    if (d.xdpp <= 0.0 || d.xqpp <= 0.0 || d.xdp < d.xdpp || d.xd < d.xdp || d.xq < d.xqpp)
        refuse(m, "the reactances must keep 0 < x''d <= x'd <= xd and 0 < x''q <= xq");
    if (d.tq0p > 0.0 && (d.xqp < d.xqpp || d.xq < d.xqp))
        refuse(m, "the reactances must keep x''q <= x'q <= xq");
    if (d.td0p <= 0.0 || d.td0pp <= 0.0 || d.tq0pp <= 0.0)
        refuse(m, "the direct-axis time constants and the quadrature-axis subtransient one must be above 0");
}

} // namespace

int stateCount(MachineModel model)
{
    switch (model) {
    case MachineModel::Classical:
        return 2;
    case MachineModel::Subtransient:
        return 6;
    case MachineModel::Infeed:
    case MachineModel::Converter:
        return 0;
    case MachineModel::Induction:
        return 1;
    }
    return 0;
}

double interpolateCurve(const std::vector<std::pair<double, double>> &curve, double x) { return interpolate(curve, x); }

double loadTorque(const MechanicalLoad &load, double speed) { return load.factor * baseLoadTorque(load, speed); }

double mechanicalPower(const Machine &m, double speed) { return m.drivesLoad ? -loadTorque(m.induction.load, speed) : m.pm; }

double baseLoadTorque(const MechanicalLoad &load, double speed)
{
    switch (load.kind) {
    case 0: {
        const std::vector<std::pair<double, double>> points = {
            {load.points[1], load.points[0]}, {load.points[3], load.points[2]}, {100.0, load.points[4]}};
        return interpolate(points, speed * 100.0);
    }
    case 4:
        return interpolate(load.curve, speed * 100.0);
    case 2:
        return load.scale * speed;
    case 3:
        return load.scale * speed * speed;
    default:
        return load.scale;
    }
}

InductionCircuit inductionCircuit(const InductionData &d, double slip)
{
    double rr, xr;
    if (!d.rotorR.empty()) {
        rr = interpolate(d.rotorR, (1.0 - slip) * 100.0);
        xr = interpolate(d.rotorX, (1.0 - slip) * 100.0);
    } else {
        // Between the running values at synchronous speed and the standstill values.
        const double w = std::clamp(slip, 0.0, 1.0);
        rr = d.rrRunning + (d.rrStandstill - d.rrRunning) * w;
        xr = d.xrRunning + (d.xrStandstill - d.xrRunning) * w;
    }
    const double s = std::abs(slip) < kLeastSlip ? (slip < 0 ? -kLeastSlip : kLeastSlip) : slip;
    rr += d.starter.rotorR;
    const Complex zr(rr / s, xr), zm(0.0, d.xm);
    const Complex z = Complex(d.rs, d.xs) + zm * zr / (zm + zr);
    return {1.0 / z, zm / (zm + zr), rr};
}

MachineOutput evaluateMachine(const Machine &m, const double *states, Complex terminal)
{
    if (!m.connected)
        return {};
    switch (m.model) {
    case MachineModel::Classical:
        return classical(m, states, terminal);
    case MachineModel::Subtransient:
        return subtransient(m, states, terminal);
    case MachineModel::Infeed: {
        MachineOutput out;
        out.current = (m.infeedEmf - terminal) / m.z;
        return out;
    }
    case MachineModel::Induction:
        return induction(m, states, terminal);
    case MachineModel::Converter: {
        MachineOutput out;
        out.current = Complex(m.realMultiplier, -m.reactiveMultiplier) * m.toSystem * terminal;
        out.pe = m.realMultiplier * std::norm(terminal);
        return out;
    }
    }
    return {};
}

Complex standstillImpedance(const Machine &m)
{
    if (m.model == MachineModel::Induction)
        return 1.0 / inductionCircuit(m.induction, 1.0).admittance;
    // The direct axis's operational reactance at the line's frequency (slip 1).
    const SyncMachineData &d = m.data;
    const Complex p(0.0, m.omega0);
    const Complex x = d.xdpp + (d.xdp - d.xdpp) / (1.0 + p * d.td0pp) + (d.xd - d.xdp) / ((1.0 + p * d.td0p) * (1.0 + p * d.td0pp));
    return d.ra + Complex(0.0, 1.0) * x;
}

Complex currentBehind(const Machine &m, const double *x, Complex terminal, EmfLevel level)
{
    if (!m.connected)
        return {};
    if (m.model != MachineModel::Subtransient || level == EmfLevel::Subtransient)
        return evaluateMachine(m, x, terminal).current;
    const SyncMachineData &d = m.data;
    // Through a starting motor's starter, as the model itself.
    const StarterStage &st = m.induction.starter;
    const double ra = d.ra + st.series.real(), xs = st.series.imag();
    const Complex vm = st.ratio * terminal;
    const Complex turn = rotorTurn(x[Delta]);
    const StatorCurrents s = level == EmfLevel::Transient
                                 ? statorCurrentsBehind(turn, x[Eqp], x[Edp], d.xdp + xs, xqTransient(d) + xs, ra, vm)
                                 : statorCurrentsBehind(turn, m.efd, 0.0, d.xd + xs, d.xq + xs, ra, vm);
    return st.ratio * Complex(s.id, s.iq) * turn * m.toSystem;
}

void saturationFromFieldCurrents(double ifd10, double ifd12, double &a, double &b)
{
    a = b = 0.0;
    const double extra10 = ifd10 - 1.0, extra12 = ifd12 - 1.2;
    if (ifd10 <= 0.0 && ifd12 <= 0.0)
        return; // not given: unsaturated
    // The currents come as single-precision reals: 1.2 is 1.2 only to about 1e-7.
    constexpr double kOnTheLine = 1e-6;
    if (extra10 <= kOnTheLine && extra12 <= kOnTheLine)
        return;
    if (extra10 <= kOnTheLine || extra12 <= extra10)
        throw std::invalid_argument("the field currents at 1.0 and 1.2 pu must both lie above the air-gap line, "
                                    "the second further (" +
                                    std::to_string(ifd10) + ", " + std::to_string(ifd12) + ")");
    const double s = std::sqrt(extra12 / extra10);
    a = (1.2 - s) / (1.0 - s);
    b = extra10 / ((1.0 - a) * (1.0 - a));
}

void initialiseMachine(Machine &m, Complex terminal, Complex outputMva, double *x)
{
    const Complex s = outputMva / m.ratingMva;
    const Complex i = std::abs(terminal) > 0.0 ? std::conj(s / terminal) : Complex{};
    switch (m.model) {
    case MachineModel::Infeed:
        m.infeedEmf = terminal + m.z * i * (1.0 / m.toSystem);
        return;
    case MachineModel::Induction: {
        if (m.induction.h <= 0.0)
            refuse(m, "the inertia must be above 0");
        if (m.induction.xm <= 0.0 || (m.induction.rotorR.empty() && m.induction.rrRunning <= 0.0))
            refuse(m, "the magnetising reactance and the rotor's resistance must be above 0");
        x[0] = m.slip0;
        const InductionCircuit c = inductionCircuit(m.induction, m.slip0);
        const Complex rotor = terminal * c.admittance * c.rotorShare;
        // Signed as the slip: a generator's (below synchronous speed's slip 0) is negative.
        const double slip = std::abs(m.slip0) < kLeastSlip ? (m.slip0 < 0 ? -kLeastSlip : kLeastSlip) : m.slip0;
        const double te = m.connected ? std::norm(rotor) * c.rotorR / slip : 0.0;
        const double speed = 1.0 - m.slip0;
        MechanicalLoad &load = m.induction.load;
        if (m.typeCode == kWindTurbineCode)
            m.pm = -te * std::max(speed, 0.1); // the turbine's power that holds the rotor steady
        else if (load.scale == 0.0 && load.kind >= 1 && load.kind <= 3)
            load.scale = load.kind == 2 ? te / speed : load.kind == 3 ? te / (speed * speed) : te;
        return;
    }
    case MachineModel::Converter: {
        if (!m.connected)
            return;
        const double v2 = std::norm(terminal);
        if (v2 <= 0.0)
            refuse(m, "its terminal has no voltage in the load flow");
        m.realMultiplier = s.real() / v2;
        m.reactiveMultiplier = s.imag() / v2;
        return;
    }
    case MachineModel::Classical: {
        if (m.data.h <= 0.0)
            refuse(m, "the inertia must be above 0");
        if (std::abs(m.z) <= 0.0)
            refuse(m, "the reactance of the classical model must be above 0");
        const Complex e = terminal + m.z * i;
        m.emf = std::abs(e);
        x[Delta] = std::arg(e);
        x[Omega] = 1.0;
        m.pm = (e * std::conj(i)).real();
        return;
    }
    case MachineModel::Subtransient: {
        checkSubtransientData(m);
        const SyncMachineData &d = m.data;
        try {
            saturationFromFieldCurrents(d.ifd10, d.ifd12, m.satA, m.satB);
        } catch (const std::invalid_argument &e) {
            refuse(m, e.what());
        }
        const double delta = std::arg(terminal + Complex(d.ra, d.xq) * i);
        const Complex turn = rotorTurn(delta);
        const Complex idq = i * std::conj(turn), vdq = terminal * std::conj(turn);
        const double id = idq.real(), iq = idq.imag(), vd = vdq.real(), vq = vdq.imag();
        x[Delta] = delta;
        x[Omega] = 1.0;
        x[Edp] = d.tq0p > 0.0 ? (d.xq - d.xqp) * iq : 0.0;
        x[Edpp] = vd + d.ra * id - d.xqpp * iq;
        x[Eqpp] = vq + d.ra * iq + d.xdpp * id;
        x[Eqp] = x[Eqpp] + (d.xdp - d.xdpp) * id;
        m.efd = x[Eqp] + (d.xd - d.xdp) * id + extraFieldCurrent(m, magnitude(terminal + Complex(d.ra, d.xp) * i));
        m.pm = x[Eqpp] * iq + x[Edpp] * id + (d.xqpp - d.xdpp) * id * iq;
        return;
    }
    }
}

} // namespace orvane
