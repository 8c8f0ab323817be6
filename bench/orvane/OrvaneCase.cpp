#include "bench/orvane/OrvaneCase.h"

#include "bench/orvane/ModelCase.h"

#include "engines/common/RecordText.h"
#include "engines/numerics/TdfBlock.h"
#include "engines/orvane/Orvane.h"
#include "engines/vostrel/PowerFlow.h"
#include "tests/support/EngineLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>

namespace orvane::bench {

namespace {

using vostrel::Complex;

[[noreturn]] void refuse(const std::string &entry, const std::string &what)
{
    throw std::runtime_error(entry + ": " + what);
}

void checkKeys(const QJsonObject &o, const std::set<QString> &known, const std::string &entry)
{
    for (const QString &key : o.keys())
        if (!known.count(key))
            refuse(entry, "unknown value \"" + key.toStdString() + "\"");
}

double need(const QJsonObject &o, const char *key, const std::string &entry)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        refuse(entry, std::string("\"") + key + "\" is missing or not a number");
    return v.toDouble();
}

double optional(const QJsonObject &o, const char *key, double otherwise, const std::string &entry)
{
    return o.contains(QLatin1String(key)) ? need(o, key, entry) : otherwise;
}

// A list of [a, b] pairs, at most `most`; none when the key is missing.
std::vector<std::pair<double, double>> pairs(const QJsonObject &o, const char *key, const char *form, int most,
                                             const std::string &entry)
{
    std::vector<std::pair<double, double>> out;
    for (const QJsonValue &point : o.value(QLatin1String(key)).toArray()) {
        const QJsonArray pair = point.toArray();
        if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
            refuse(entry, std::string("\"") + key + "\" takes " + form + " pairs");
        out.emplace_back(pair[0].toDouble(), pair[1].toDouble());
    }
    if (out.size() > static_cast<size_t>(most))
        refuse(entry, std::string("\"") + key + "\" takes at most " + std::to_string(most));
    return out;
}

// The elements a controller senses: "sensed": {"busbar": n, "branch": [type code, seqno],
// "machine": [type code, seqno]}.
void readSensed(const QJsonObject &o, const std::string &named, int &busbar, std::pair<int, int> &branch,
                std::pair<int, int> &machine)
{
    if (!o.contains(QLatin1String("sensed")))
        return;
    const QJsonObject sensed = o.value("sensed").toObject();
    checkKeys(sensed, {"busbar", "branch", "machine"}, named + " sensed");
    busbar = static_cast<int>(optional(sensed, "busbar", 0.0, named));
    auto element = [&](const char *key) -> std::pair<int, int> {
        const QJsonArray pair = sensed.value(QLatin1String(key)).toArray();
        if (!sensed.contains(QLatin1String(key)))
            return {0, 0};
        if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
            refuse(named, std::string("\"sensed\" \"") + key + "\" takes [type code, sequence number]");
        return {pair[0].toInt(), pair[1].toInt()};
    };
    branch = element("branch");
    machine = element("machine");
}

DynShunt readShunt(const QJsonObject &o, const std::string &entry)
{
    DynShunt c;
    c.id = o.value("id").toString().toStdString();
    if (c.id.empty())
        refuse(entry, "\"id\" is missing");
    const std::string named = entry + " (" + c.id + ")";
    checkKeys(o, {"id", "bus", "mva", "model", "params", "sensed"}, named);
    c.bus = static_cast<int>(need(o, "bus", named));
    c.mva = need(o, "mva", named);
    c.model = o.value("model").toString().toStdString();
    if (c.model.empty())
        refuse(named, "\"model\" is missing");
    const QJsonObject params = o.value("params").toObject();
    for (auto it = params.begin(); it != params.end(); ++it) {
        bool number = false;
        const int ordinal = it.key().toInt(&number);
        if (!number || !it.value().isDouble())
            refuse(named, "\"params\" takes block ordinals and their values");
        c.params.emplace_back(ordinal, it.value().toDouble());
    }
    readSensed(o, named, c.sensedBusbar, c.sensedBranch, c.sensedMachine);
    return c;
}

DynMachine readMachine(const QJsonObject &o, const std::string &entry)
{
    static const std::set<QString> classicalKeys = {"id", "gen", "model", "mva", "h_s", "xdp_pu", "xdpp_pu", "ra_pu", "offline",
                                                    "avr", "governor", "sensed"};
    static const std::set<QString> detailedKeys = {"id",     "gen",     "model",    "mva",      "h_s",      "ra_pu",
                                                   "xl_pu",  "xp_pu",   "xd_pu",    "xdp_pu",   "xdpp_pu",  "xq_pu",
                                                   "xqp_pu", "xqpp_pu", "td0p_s",   "td0pp_s",  "tq0p_s",   "tq0pp_s",
                                                   "ifd10_pu", "ifd12_pu", "offline", "avr", "governor", "load", "sensed"};
    static const std::set<QString> infeedKeys = {"id", "gen", "model", "mva", "x_pu"};
    static const std::set<QString> windKeys = {"id",    "gen",   "model", "mva",   "machine", "h_s",   "rs_pu", "xs_pu",
                                               "xm_pu", "rr_pu", "xr_pu", "rr0_pu", "xr0_pu", "wind", "turbine", "params"};
    DynMachine m;
    m.id = o.value("id").toString().toStdString();
    const std::string named = m.id.empty() ? entry : entry + " (" + m.id + ")";
    if (m.id.empty())
        refuse(entry, "\"id\" is missing");
    m.gen = static_cast<int>(need(o, "gen", named));
    m.model = o.value("model").toString().toStdString();
    m.mva = optional(o, "mva", 0.0, named);
    m.offline = o.value("offline").toBool(false);
    m.avr = o.value("avr").toString().toStdString();
    m.governor = o.value("governor").toString().toStdString();
    readSensed(o, named, m.sensedBusbar, m.sensedBranch, m.sensedMachine);
    if (m.model == "classical") {
        checkKeys(o, classicalKeys, named);
        m.h = need(o, "h_s", named);
        m.xdp = need(o, "xdp_pu", named);
        m.xdpp = optional(o, "xdpp_pu", m.xdp, named);
        m.ra = optional(o, "ra_pu", 0.0, named);
    } else if (m.model == "detailed") {
        checkKeys(o, detailedKeys, named);
        m.h = need(o, "h_s", named);
        m.ra = need(o, "ra_pu", named), m.xl = need(o, "xl_pu", named), m.xp = need(o, "xp_pu", named);
        m.xd = need(o, "xd_pu", named), m.xdp = need(o, "xdp_pu", named), m.xdpp = need(o, "xdpp_pu", named);
        m.xq = need(o, "xq_pu", named), m.xqp = need(o, "xqp_pu", named), m.xqpp = need(o, "xqpp_pu", named);
        m.td0p = need(o, "td0p_s", named), m.td0pp = need(o, "td0pp_s", named);
        m.tq0p = need(o, "tq0p_s", named), m.tq0pp = need(o, "tq0pp_s", named);
        m.ifd10 = need(o, "ifd10_pu", named), m.ifd12 = need(o, "ifd12_pu", named);
        m.load = pairs(o, "load", "[speed %, torque pu]", LfCurvePoints, named);
    } else if (m.model == "infeed") {
        checkKeys(o, infeedKeys, named);
        m.x = need(o, "x_pu", named);
    } else if (m.model == "wind") {
        checkKeys(o, windKeys, named);
        const std::string machine = o.value("machine").toString().toStdString();
        if (machine != "induction" && machine != "dfig")
            refuse(named, "\"machine\" is induction or dfig");
        m.mva = need(o, "mva", named);
        m.induction = machine == "induction";
        if (m.induction) {
            m.h = need(o, "h_s", named);
            m.rs = need(o, "rs_pu", named), m.xs = need(o, "xs_pu", named), m.xm = need(o, "xm_pu", named);
            m.rr = need(o, "rr_pu", named), m.xr = need(o, "xr_pu", named);
            m.rr0 = optional(o, "rr0_pu", m.rr, named), m.xr0 = optional(o, "xr0_pu", m.xr, named);
        }
        m.wind = pairs(o, "wind", "[s, m/s]", 1000, named);
        if (m.wind.empty())
            refuse(named, "\"wind\" is missing");
        m.turbine = o.value("turbine").toString().toStdString();
        const QJsonObject params = o.value("params").toObject();
        for (const QString &key : params.keys()) {
            if (!params.value(key).isDouble())
                refuse(named, "\"params\" takes numbers by block");
            m.params.emplace_back(key.toInt(), params.value(key).toDouble());
        }
    } else {
        refuse(named, "model \"" + m.model + "\" is not classical, detailed, infeed or wind");
    }
    return m;
}

DynMotor readMotor(const QJsonObject &o, const std::string &entry)
{
    static const std::set<QString> keys = {"id",    "bus",   "mva",   "h_s",    "rs_pu",  "xs_pu",
                                           "xm_pu", "rr_pu", "xr_pu", "rr0_pu", "xr0_pu", "load"};
    DynMotor m;
    m.id = o.value("id").toString().toStdString();
    if (m.id.empty())
        refuse(entry, "\"id\" is missing");
    const std::string named = entry + " (" + m.id + ")";
    checkKeys(o, keys, named);
    m.bus = static_cast<int>(need(o, "bus", named));
    m.mva = need(o, "mva", named), m.h = need(o, "h_s", named);
    m.rs = need(o, "rs_pu", named), m.xs = need(o, "xs_pu", named), m.xm = need(o, "xm_pu", named);
    m.rr = need(o, "rr_pu", named), m.xr = need(o, "xr_pu", named);
    m.rr0 = need(o, "rr0_pu", named), m.xr0 = need(o, "xr0_pu", named);
    m.load = pairs(o, "load", "[speed %, torque pu]", LfCurvePoints, named);
    return m;
}

DynEvent readEvent(const QJsonObject &o, const std::string &entry)
{
    static const std::map<std::string, std::set<QString>> keys = {
        {"fault", {"t_s", "do", "bus", "type", "r_ohm", "x_ohm"}},
        {"clear", {"t_s", "do", "bus"}},
        {"open", {"t_s", "do", "branch", "gen", "load"}},
        {"close", {"t_s", "do", "branch", "gen", "load"}},
        {"synchronise", {"t_s", "do", "gen", "dv_pu", "dangle_deg"}},
        {"torque", {"t_s", "do", "motor", "type", "p2p_pct", "cycle_s", "increase_pct", "rise_s", "curve", "single_shot"}},
        {"torque_stop", {"t_s", "do", "motor"}},
        {"torque_restart", {"t_s", "do", "motor"}},
        {"set_point", {"t_s", "do", "gen", "kind", "value"}},
        {"wind_start", {"t_s", "do", "gen"}},
        {"wind_stop", {"t_s", "do", "gen"}},
        {"wind_restart", {"t_s", "do", "gen"}},
        {"start", {"t_s", "do", "motor", "gen", "method", "change_over", "stiction_pct", "load_pct", "value", "x_pu", "ratio",
                   "stages", "transition_s", "transition_x_pu", "rotor_ratio", "speed_pct", "steps", "rate_per_s"}},
    };
    DynEvent e;
    e.what = o.value("do").toString().toStdString();
    const auto known = keys.find(e.what);
    if (known == keys.end())
        refuse(entry, "\"do\" \"" + e.what + "\" is not fault, clear, open, close, start, synchronise, set_point, torque, "
                      "torque_stop, torque_restart, wind_start, wind_stop or wind_restart");
    checkKeys(o, known->second, entry);
    e.t = need(o, "t_s", entry);
    if (e.what == "fault" || e.what == "clear")
        e.bus = static_cast<int>(need(o, "bus", entry));
    if (e.what == "fault") {
        e.type = static_cast<int>(need(o, "type", entry));
        e.rOhm = need(o, "r_ohm", entry);
        e.xOhm = need(o, "x_ohm", entry);
    }
    if (e.what.rfind("wind", 0) == 0)
        e.gen = static_cast<int>(need(o, "gen", entry));
    if (e.what == "synchronise" || e.what == "set_point") {
        e.gen = static_cast<int>(need(o, "gen", entry));
        e.dv = optional(o, "dv_pu", 0.0, entry);
        e.dAngle = optional(o, "dangle_deg", 0.0, entry);
        e.kind = e.what == "synchronise" ? 3 : static_cast<int>(need(o, "kind", entry));
        e.value = optional(o, "value", 0.0, entry);
    }
    if (e.what.rfind("torque", 0) == 0) {
        e.motor = o.value("motor").toString().toStdString();
        if (e.motor.empty())
            refuse(entry, "\"motor\" is missing");
        e.variation = static_cast<int>(optional(o, "type", 1, entry));
        e.peakToPeak = optional(o, "p2p_pct", 0.0, entry);
        e.cycle = optional(o, "cycle_s", 0.0, entry);
        e.increase = optional(o, "increase_pct", 0.0, entry);
        e.rise = optional(o, "rise_s", 0.0, entry);
        e.singleShot = o.value("single_shot").toBool(false);
        e.curve = pairs(o, "curve", "[s, % of the torque]", LfCurvePoints, entry);
    }
    if (e.what == "start") {
        e.motor = o.value("motor").toString().toStdString();
        e.gen = static_cast<int>(optional(o, "gen", 0, entry));
        if (e.motor.empty() == (e.gen == 0))
            refuse(entry, "\"start\" takes a \"motor\" or a synchronous motor's \"gen\"");
        e.method = static_cast<int>(optional(o, "method", 1, entry));
        e.changeOver = static_cast<int>(optional(o, "change_over", 1, entry));
        e.stictionPct = optional(o, "stiction_pct", 0.0, entry);
        e.loadPct = optional(o, "load_pct", 0.0, entry);
        e.value = optional(o, "value", 0.0, entry);
        e.x = optional(o, "x_pu", 0.0, entry);
        e.ratio = optional(o, "ratio", 0.0, entry);
        e.transitionS = optional(o, "transition_s", 0.0, entry);
        e.transitionX = optional(o, "transition_x_pu", 0.0, entry);
        e.rotorRatio = optional(o, "rotor_ratio", 0.0, entry);
        e.speedPct = optional(o, "speed_pct", 0.0, entry);
        e.steps = static_cast<int>(optional(o, "steps", 0, entry));
        e.rate = optional(o, "rate_per_s", 0.0, entry);
        e.stages = pairs(o, "stages", "[change-over value, voltage ratio]", 5, entry);
        if (e.method < 1 || e.method > 6)
            refuse(entry, "\"method\" is 1 to 6");
    }
    if (e.what == "open" || e.what == "close") {
        e.branch = static_cast<int>(optional(o, "branch", 0, entry));
        e.gen = static_cast<int>(optional(o, "gen", 0, entry));
        e.load = static_cast<int>(optional(o, "load", 0, entry));
        if ((e.branch > 0) + (e.gen > 0) + (e.load > 0) != 1)
            refuse(entry, "\"" + e.what + "\" takes one branch, gen or load");
    }
    return e;
}

void setText(char *field, size_t width, const std::string &text)
{
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

template <typename T>
void putAt(uint8_t *bytes, int offset, T value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

// A start's fields at their places in the event.
void putStart(TTSEventRec &r, const DynEvent &e)
{
    auto real = [&](int offset, double v) { putAt(r.Stored, offset, static_cast<float>(v)); };
    auto integer = [&](int offset, int v) { putAt(r.Stored, offset, static_cast<int32_t>(v)); };
    integer(16, e.method);
    real(20, e.stictionPct);
    real(24, e.loadPct);
    integer(28, e.changeOver);
    switch (e.method) {
    case 2:
        real(32, e.x);
        integer(36, static_cast<int>(e.stages.size()));
        for (size_t k = 0; k < e.stages.size(); ++k) {
            real(40 + 4 * static_cast<int>(k), e.stages[k].first);
            real(60 + 4 * static_cast<int>(k), e.stages[k].second);
        }
        break;
    case 3:
        real(32, e.x), real(36, e.value), real(40, e.ratio), real(44, e.transitionS), real(48, e.transitionX);
        break;
    case 4:
        real(32, e.value);
        break;
    case 5:
        real(32, e.value), real(36, e.ratio);
        break;
    case 6:
        real(32, e.rotorRatio), real(36, e.speedPct), integer(40, e.rate > 0.0 ? 1 : 0), integer(44, e.steps);
        real(48, e.rate);
        break;
    default:
        break;
    }
}

void check(int32_t error, const char *entry)
{
    if (error)
        throw std::runtime_error(std::string(entry) + " failed with error " + std::to_string(error));
}

// Switch sequence numbers: each branch row's two ends, then each generator's and bus load's.
constexpr int32_t kGenSwitch = 100000, kLoadSwitch = 200000, kShuntSeq = 100000;
constexpr int32_t kControlledShunt = 22;
// Motors are numbered after the generator rows' numbers.
int32_t motorSeq(size_t index) { return 10000 + static_cast<int32_t>(index) + 1; }
int32_t branchSwitch(int row, bool toEnd) { return 2 * row - (toEnd ? 0 : 1); }

double machineMva(const vostrel::bench::MatpowerCase &mpc, const DynMachine &m)
{
    if (m.mva > 0.0)
        return m.mva;
    const auto &row = mpc.gen[m.gen - 1];
    return row.size() > 6 && row[6] > 0.0 ? row[6] : mpc.baseMva;
}

// A wind turbine's induction machine generating p (pu on its rating) at a voltage: its slip, on
// the stable side, and its output (pu), from its running circuit.
std::pair<double, Complex> inductionOutput(const DynMachine &m, double p, double vm)
{
    auto output = [&](double slip) {
        const Complex zr(m.rr / slip, m.xr), zm(0.0, m.xm);
        const Complex z = Complex(m.rs, m.xs) + zm * zr / (zm + zr);
        return -vm * vm * std::conj(1.0 / z); // generated: the opposite of S = |V|^2 conj(1 / Z)
    };
    // The output rises from 0 as the slip falls below 0, up to pull-out.
    double lo = -1e-9, hi = -1e-4;
    while (hi > -1.0 && output(hi * 1.05).real() > output(hi).real())
        hi *= 1.05;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (output(mid).real() < p ? lo : hi) = mid;
    }
    const double slip = 0.5 * (lo + hi);
    return {slip, output(slip)};
}

// The solved case as the load-flow block: one node and busbar per bus (numbered as the case),
// one source per generator row in service (sequence number its row), one branch per branch row
// (sequence number its row), and per bus its loads as one admittance at the solved voltage and
// its fixed shunt as another.
std::vector<uint8_t> caseBlock(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn,
                               const vostrel::PowerModel &model, const std::vector<int> &numbers)
{
    vostrel::TdfContents c;
    c.baseMva = model.baseMva;
    c.frequency = dyn.frequency;
    std::map<int, int> node;
    for (size_t i = 0; i < model.buses.size(); ++i) {
        const vostrel::ModelBus &bus = model.buses[i];
        node[numbers[i]] = static_cast<int>(i);
        c.nodes.push_back({numbers[i], bus.baseKv, bus.energised ? 1 : 0, bus.island, bus.vm, bus.va});
        c.busbars.push_back({numbers[i], static_cast<int32_t>(i), std::to_string(numbers[i])});
        const double v2 = bus.vm * bus.vm;
        const Complex drawn = bus.loadPower + bus.loadCurrent * bus.vm + bus.loadImpedance * v2;
        auto addLoad = [&](int32_t seqno, Complex y, int32_t shuntType, const std::string &model) {
            if (y == Complex{} && shuntType != kControlledShunt)
                return;
            vostrel::TdfLoad l;
            l.typeCode = 9, l.seqno = seqno, l.node = static_cast<int32_t>(i), l.inService = 1;
            l.g = y.real(), l.b = y.imag();
            const Complex s = std::conj(y) * v2;
            l.p = s.real() * c.baseMva, l.q = s.imag() * c.baseMva;
            l.busbar = numbers[i], l.shuntType = shuntType;
            if (model == "power")
                l.pPower = s.real(), l.qPower = s.imag();
            else if (model == "current")
                l.pCurrent = s.real() / bus.vm, l.qCurrent = s.imag() / bus.vm;
            c.loads.push_back(l);
        };
        // Drawn power S = |V|^2 conj(y): the admittance that draws it is conj(S) / |V|^2.
        addLoad(numbers[i], v2 > 0.0 ? std::conj(drawn) / v2 : Complex{}, 1, dyn.loadModel);
        const bool controlled = std::any_of(dyn.shunts.begin(), dyn.shunts.end(),
                                            [&](const DynShunt &c) { return c.bus == numbers[i]; });
        addLoad(kShuntSeq + numbers[i], bus.shunt, controlled ? kControlledShunt : 9, "impedance");
    }
    // The solved output of each bus shared among its generators: P by their dispatch, Q by
    // their ratings.
    // A wind turbine gives its dispatch; the other generators of its bus share the rest.
    std::map<int, double> busP, busMva;
    std::map<int, Complex> windAt;
    std::map<int, const DynMachine *> byRow;
    for (const DynMachine &m : dyn.machines)
        byRow[m.gen] = &m;
    std::map<size_t, Complex> windOutput; // MW, MVAr by gen row index
    for (size_t g = 0; g < mpc.gen.size(); ++g) {
        const DynMachine &m = *byRow.at(static_cast<int>(g) + 1);
        if (mpc.gen[g][7] <= 0.0 || m.model != "wind")
            continue;
        const int bus = static_cast<int>(mpc.gen[g][0]);
        const vostrel::ModelBus &solvedBus = model.buses[node.at(bus)];
        Complex out(mpc.gen[g][1], mpc.gen[g][2]);
        if (m.induction) // its reactive power is its circuit's at the slip that gives its power
            out = inductionOutput(m, out.real() / m.mva, solvedBus.vm).second * m.mva;
        windOutput[g] = out;
        windAt[bus] += out;
    }
    for (size_t g = 0; g < mpc.gen.size(); ++g)
        if (mpc.gen[g][7] > 0.0 && !windOutput.count(g))
            busP[static_cast<int>(mpc.gen[g][0])] += mpc.gen[g][1];
    for (size_t g = 0; g < mpc.gen.size(); ++g)
        if (mpc.gen[g][7] > 0.0 && !windOutput.count(g))
            busMva[static_cast<int>(mpc.gen[g][0])] += machineMva(mpc, *byRow.at(static_cast<int>(g) + 1));
    std::map<int, int> gensAt;
    for (size_t g = 0; g < mpc.gen.size(); ++g)
        if (mpc.gen[g][7] > 0.0 && !windOutput.count(g))
            ++gensAt[static_cast<int>(mpc.gen[g][0])];
    for (size_t g = 0; g < mpc.gen.size(); ++g) {
        const auto &row = mpc.gen[g];
        if (row[7] <= 0.0) {
            // Out of service in the load flow: a machine off line, waiting to be synchronised.
            const auto off = byRow.find(static_cast<int>(g) + 1);
            if (off == byRow.end() || !off->second->offline)
                continue;
            vostrel::TdfSource s;
            s.typeCode = 8, s.seqno = static_cast<int32_t>(g) + 1, s.node = node.at(static_cast<int>(row[0]));
            s.inService = 0, s.busbar = static_cast<int>(row[0]);
            s.ratingMva = machineMva(mpc, *off->second);
            s.x1 = s.x2 = off->second->xdp * c.baseMva / s.ratingMva;
            c.sources.push_back(s);
            continue;
        }
        const int bus = static_cast<int>(row[0]);
        const DynMachine &m = *byRow.at(static_cast<int>(g) + 1);
        const int i = node.at(bus);
        if (m.model == "wind") {
            vostrel::TdfSource s;
            s.typeCode = 15, s.seqno = static_cast<int32_t>(g) + 1, s.node = i, s.inService = 1, s.busbar = bus;
            s.p = windOutput.at(g).real(), s.q = windOutput.at(g).imag();
            s.ratingMva = m.mva;
            if (m.induction) {
                const double circuit[7] = {m.rs, m.xs, m.xm, m.rr0, m.xr0, m.rr, m.xr};
                std::copy(std::begin(circuit), std::end(circuit), std::begin(s.circuit));
                s.slip = inductionOutput(m, s.p / m.mva, model.buses[i].vm).first;
            }
            c.sources.push_back(s);
            continue;
        }
        const Complex solved = model.buses[i].generationSolved * c.baseMva - windAt[bus];
        const double mva = machineMva(mpc, m);
        const double pShare = busP[bus] != 0.0 ? row[1] / busP[bus] : 1.0 / gensAt[bus];
        vostrel::TdfSource s;
        s.typeCode = 8, s.seqno = static_cast<int32_t>(g) + 1, s.node = i, s.inService = 1, s.busbar = bus;
        s.p = solved.real() * pShare;
        s.q = solved.imag() * mva / busMva[bus];
        s.ratingMva = mva;
        const double x = m.model == "infeed" ? m.x : dyn.reactanceOption == 3 ? m.xdpp : m.xdp;
        s.x1 = s.x2 = x * c.baseMva / mva;
        // An infinite busbar: stiff in the negative sequence as in the positive.
        if (m.model == "infeed" && x == 0.0)
            s.x1 = s.x2 = 1e-6;
        s.r1 = s.r2 = m.model == "infeed" ? 0.0 : m.ra * c.baseMva / mva;
        c.sources.push_back(s);
    }
    for (size_t k = 0; k < dyn.motors.size(); ++k) {
        const DynMotor &m = dyn.motors[k];
        if (!node.count(m.bus))
            refuse("motor " + m.id, "bus " + std::to_string(m.bus) + " is not in the case");
        vostrel::TdfSource s;
        s.typeCode = 7, s.seqno = motorSeq(k), s.node = node.at(m.bus), s.inService = 0, s.busbar = m.bus;
        s.ratingMva = m.mva, s.motor = 1, s.slip = 1.0;
        const double circuit[7] = {m.rs, m.xs, m.xm, m.rr0, m.xr0, m.rr, m.xr};
        std::copy(std::begin(circuit), std::end(circuit), std::begin(s.circuit));
        c.sources.push_back(s);
    }
    for (size_t k = 0; k < model.branches.size(); ++k) {
        const vostrel::ModelBranch &br = model.branches[k];
        vostrel::TdfBranch b;
        b.typeCode = 2;
        b.seqno = static_cast<int32_t>(k) + 1;
        b.fromNode = br.from, b.toNode = br.to;
        b.inService = br.inService ? 1 : 0;
        b.r1 = br.z.real(), b.x1 = br.z.imag(), b.b1 = br.charging;
        b.ratio = br.ratio, b.shift = br.shift;
        b.busbarFrom = numbers[br.from], b.busbarTo = numbers[br.to];
        c.branches.push_back(b);
    }
    return vostrel::writeTdfBlock(c);
}

TTSSyncMachineRec machineRecord(const DynMachine &m)
{
    TTSSyncMachineRec r{};
    r.SeqNo = m.gen;
    setText(r.KeyName, TsNameWidth, m.id);
    r.IntVal6 = m.model == "classical" ? 1 : 2;
    r.KeyIntVal2 = 1; // H in MW s/MVA
    const float reals[16] = {float(m.h),    float(m.ra),   float(m.xl),    float(m.xp),    float(m.xdpp), float(m.xdp),
                             float(m.xd),   float(m.td0pp), float(m.td0p), float(m.xqpp), float(m.xqp),  float(m.xq),
                             float(m.tq0pp), float(m.tq0p), float(m.ifd10), float(m.ifd12)};
    std::memcpy(r.KeyReals, reals, sizeof reals);
    return r;
}

TTSEventRec eventRecord(int32_t seqno, int32_t typeCode, double t, int32_t kind, const std::string &name)
{
    TTSEventRec e{};
    putAt(e.Stored, 0, seqno);
    putAt(e.Stored, 4, typeCode);
    putAt(e.Stored, 8, static_cast<float>(t));
    putAt(e.Stored, 12, kind);
    (void)name;
    return e;
}

CaseRecords caseRecordsIn(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn)
{
    CaseRecords b;
    std::map<int, const DynMachine *> byRow;
    for (const DynMachine &m : dyn.machines) {
        if (m.gen < 1 || m.gen > static_cast<int>(mpc.gen.size()))
            refuse("machine " + m.id, "gen " + std::to_string(m.gen) + " is not a row of the case");
        if (!byRow.emplace(m.gen, &m).second)
            refuse("machine " + m.id, "gen " + std::to_string(m.gen) + " has another machine already");
    }
    for (size_t g = 0; g < mpc.gen.size(); ++g)
        if (mpc.gen[g][7] > 0.0 && !byRow.count(static_cast<int>(g) + 1))
            refuse("gen " + std::to_string(g + 1), "a generator in service needs a machines entry");
    for (const DynMachine &m : dyn.machines)
        if ((mpc.gen[m.gen - 1][7] > 0.0) == m.offline)
            refuse("machine " + m.id, m.offline ? "\"offline\" is for a generator out of service in the case"
                                                : "its generator is out of service in the case: mark it \"offline\"");
    vostrel::PowerModel model = vostrel::bench::matpowerModel(mpc, &b.busNumbers);
    vostrel::SolveOptions options;
    options.tolerance = 1e-10;
    options.iterationLimit = 50;
    if (!vostrel::solvePowerFlow(model, options).converged)
        throw std::runtime_error("the case's load flow does not converge");
    b.block = caseBlock(mpc, dyn, model, b.busNumbers);
    // A machine's load as a curve of (speed %, torque pu): the record and its curve kept here.
    b.motorLoads.reserve(dyn.motors.size() + dyn.machines.size());
    b.motorCurves.reserve(dyn.motors.size() + dyn.machines.size());
    auto loadRecord = [&](const std::vector<std::pair<double, double>> &points, const std::string &id) {
        TLfCurveBlock curve{};
        curve.Count = static_cast<int32_t>(points.size());
        for (size_t p = 0; p < points.size(); ++p)
            curve.X[p] = static_cast<float>(points[p].first), curve.Y[p] = static_cast<float>(points[p].second);
        b.motorCurves.push_back(curve);
        TTSMechLoadRec load{};
        setText(load.KeyName, TsNameWidth, id + " load");
        load.Kind = 4;
        load.Curve = &b.motorCurves.back();
        b.motorLoads.push_back(load);
        return &b.motorLoads.back();
    };
    for (const DynMachine &m : dyn.machines) {
        b.machineIds[m.gen] = m.id;
        if (m.model == "infeed")
            continue;
        if (m.model == "wind") {
            TTSWtgRec r{};
            r.SeqNo = m.gen;
            r.WindModel = m.wind.size() > 1 ? 1 : 0;
            std::vector<TLfWindPoint> &points = b.windPoints.emplace_back();
            for (const auto &[t, v] : m.wind)
                points.push_back({static_cast<float>(t), static_cast<float>(v)});
            r.WindCurve = &b.windCurves.emplace_back(TLfWindCurve{static_cast<int32_t>(points.size()), points.data()});
            if (!m.turbine.empty())
                r.Models = &b.modelLists.emplace_back(ReadModelCase(m.turbine).records).list;
            std::vector<TLfExtParam> &params = b.windParams.emplace_back();
            for (const auto &[block, value] : m.params)
                params.push_back({block, static_cast<float>(value)});
            r.ExtParamCount = static_cast<int32_t>(params.size());
            r.ExtParams = params.empty() ? nullptr : params.data();
            r.MachineIntVal3 = m.induction ? 1 : 0; // H in MW s/MVA
            r.MachineRealVal13 = static_cast<float>(m.h);
            b.windTurbines.push_back(r);
            continue;
        }
        TTSSyncMachineRec r = machineRecord(m);
        if (!m.load.empty())
            r.MechLoad = loadRecord(m.load, m.id);
        // Each controller's records, as the study passes a model's list.
        auto models = [&](const std::string &path) -> TLfModelList * {
            if (path.empty())
                return nullptr;
            return &b.modelLists.emplace_back(ReadModelCase(path).records).list;
        };
        r.AvrModels = models(m.avr);
        r.GovernorModels = models(m.governor);
        for (TTSSensedSignalsRec *sensed : {&r.AvrSensed, &r.GovernorSensed}) {
            sensed->Busbar = m.sensedBusbar;
            sensed->BranchTypeCode = m.sensedBranch.first, sensed->BranchSeqNo = m.sensedBranch.second;
            sensed->MachineTypeCode = m.sensedMachine.first, sensed->MachineSeqNo = m.sensedMachine.second;
        }
        b.machines.push_back(r);
    }
    const std::set<int> buses(b.busNumbers.begin(), b.busNumbers.end());
    for (const DynShunt &c : dyn.shunts) {
        if (!buses.count(c.bus))
            refuse("shunt " + c.id, "bus " + std::to_string(c.bus) + " is not in the case");
        TTSCtrlShuntRec r{};
        r.SeqNo = kShuntSeq + c.bus;
        r.Kind = kControlledShunt;
        r.RealVal1 = static_cast<float>(c.mva);
        setText(r.KeyName, TsNameWidth, c.id);
        r.Models = &b.modelLists.emplace_back(ReadModelCase(c.model).records).list;
        r.Sensed.Busbar = c.sensedBusbar;
        r.Sensed.BranchTypeCode = c.sensedBranch.first, r.Sensed.BranchSeqNo = c.sensedBranch.second;
        r.Sensed.MachineTypeCode = c.sensedMachine.first, r.Sensed.MachineSeqNo = c.sensedMachine.second;
        std::vector<TLfExtParam> &params = b.shuntParams.emplace_back();
        for (const auto &[ordinal, value] : c.params)
            params.push_back({ordinal, static_cast<float>(value)});
        r.ExtParamCount = static_cast<int32_t>(params.size());
        r.ExtParams = params.empty() ? nullptr : params.data();
        b.shunts.push_back(r);
    }
    std::map<std::string, int32_t> motorIds;
    for (size_t k = 0; k < dyn.motors.size(); ++k) {
        const DynMotor &m = dyn.motors[k];
        if (!buses.count(m.bus))
            refuse("motor " + m.id, "bus " + std::to_string(m.bus) + " is not in the case");
        TTSIndMachineRec r{};
        r.SeqNo = motorSeq(k);
        setText(r.KeyName, TsNameWidth, m.id);
        r.KeyIntVal2 = 1;
        r.KeyIntVal3 = 1; // H in MW s/MVA
        r.KeyRealVal13 = static_cast<float>(m.h);
        if (!m.load.empty())
            r.MechLoad = loadRecord(m.load, m.id);
        b.motors.push_back(r);
        b.machineIds[r.SeqNo] = m.id;
        motorIds[m.id] = r.SeqNo;
    }
    for (size_t k = 0; k < mpc.branch.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        for (bool toEnd : {false, true}) {
            TTSSwitchRec s{};
            s.SeqNo = branchSwitch(row, toEnd);
            s.ParentSeq = row, s.ParentTC = 2;
            s.Busbar1 = static_cast<int32_t>(mpc.branch[k][toEnd ? 1 : 0]);
            setText(s.Name, TsNameWidth, "br" + std::to_string(row) + (toEnd ? "t" : "f"));
            b.switches.push_back(s);
        }
    }
    for (size_t g = 0; g < mpc.gen.size(); ++g) {
        TTSSwitchRec s{};
        s.SeqNo = kGenSwitch + static_cast<int32_t>(g) + 1;
        s.ParentSeq = static_cast<int32_t>(g) + 1, s.ParentTC = 8, s.Busbar1 = static_cast<int32_t>(mpc.gen[g][0]);
        b.switches.push_back(s);
    }
    for (int bus : buses) {
        TTSSwitchRec s{};
        s.SeqNo = kLoadSwitch + bus, s.ParentSeq = bus, s.ParentTC = 9, s.Busbar1 = bus;
        b.switches.push_back(s);
    }
    b.eventCurves.reserve(dyn.events.size()); // the events point into it
    for (size_t k = 0; k < dyn.events.size(); ++k) {
        const DynEvent &e = dyn.events[k];
        const std::string entry = "event " + std::to_string(k + 1);
        if (e.what == "fault" || e.what == "clear") {
            if (!buses.count(e.bus))
                refuse(entry, "bus " + std::to_string(e.bus) + " is not in the case");
            TTSEventRec r = eventRecord(e.bus, 1, e.t, e.what == "fault" ? 0 : 1, std::to_string(e.bus));
            if (e.what == "fault") {
                putAt(r.Stored, 16, static_cast<int32_t>(e.type));
                putAt(r.Stored, 24, static_cast<float>(e.rOhm));
                putAt(r.Stored, 28, static_cast<float>(e.xOhm));
            }
            b.events.push_back(r);
            continue;
        }
        if (e.what.rfind("wind", 0) == 0) {
            // A wind turbine's wind: its function of time started, stopped (held) or restarted.
            if (e.gen < 1 || e.gen > static_cast<int>(mpc.gen.size()))
                refuse(entry, "gen " + std::to_string(e.gen) + " is not a row of the case");
            const int kind = e.what == "wind_start" ? 2 : e.what == "wind_stop" ? 3 : 4;
            b.events.push_back(eventRecord(e.gen, 15, e.t, kind, ""));
            continue;
        }
        if (e.what == "synchronise" || e.what == "set_point") {
            if (e.gen < 1 || e.gen > static_cast<int>(mpc.gen.size()))
                refuse(entry, "gen " + std::to_string(e.gen) + " is not a row of the case");
            TTSEventRec r = eventRecord(e.gen, 8, e.t, e.kind, "");
            putAt(r.Stored, 16, static_cast<float>(e.what == "synchronise" ? e.dv : e.value));
            putAt(r.Stored, 20, static_cast<float>(e.dAngle));
            b.events.push_back(r);
            continue;
        }
        if (e.what.rfind("torque", 0) == 0) {
            const auto motor = motorIds.find(e.motor);
            if (motor == motorIds.end())
                refuse(entry, "motor \"" + e.motor + "\" is not in \"motors\"");
            const int kind = e.what == "torque" ? 3 : e.what == "torque_stop" ? 4 : 5;
            TTSEventRec r = eventRecord(motor->second, 7, e.t, kind, e.motor);
            putAt(r.Stored, 16, static_cast<int32_t>(e.variation));
            putAt(r.Stored, 20, static_cast<float>(e.peakToPeak));
            putAt(r.Stored, 24, static_cast<float>(e.cycle));
            putAt(r.Stored, 28, static_cast<float>(e.increase));
            putAt(r.Stored, 32, static_cast<float>(e.rise));
            putAt(r.Stored, 36, static_cast<int32_t>(e.singleShot ? 1 : 0));
            if (!e.curve.empty()) {
                TLfCurveBlock curve{};
                curve.Count = static_cast<int32_t>(e.curve.size());
                for (size_t p = 0; p < e.curve.size(); ++p)
                    curve.X[p] = static_cast<float>(e.curve[p].first), curve.Y[p] = static_cast<float>(e.curve[p].second);
                b.eventCurves.push_back(curve);
                r.Curve = &b.eventCurves.back();
            }
            b.events.push_back(r);
            continue;
        }
        if (e.what == "start" && e.gen) {
            if (e.gen > static_cast<int>(mpc.gen.size()))
                refuse(entry, "gen " + std::to_string(e.gen) + " is not a row of the case");
            TTSEventRec r = eventRecord(e.gen, 8, e.t, 2, "");
            putStart(r, e);
            b.events.push_back(r);
            continue;
        }
        if (e.what == "start") {
            const auto motor = motorIds.find(e.motor);
            if (motor == motorIds.end())
                refuse(entry, "motor \"" + e.motor + "\" is not in \"motors\"");
            TTSEventRec r = eventRecord(motor->second, 7, e.t, 2, e.motor);
            putStart(r, e);
            b.events.push_back(r);
            continue;
        }
        const int32_t kind = e.what == "open" ? 1 : 0;
        if (e.branch) {
            if (e.branch > static_cast<int>(mpc.branch.size()))
                refuse(entry, "branch " + std::to_string(e.branch) + " is not a row of the case");
            b.events.push_back(eventRecord(branchSwitch(e.branch, false), 6, e.t, kind, ""));
            b.events.push_back(eventRecord(branchSwitch(e.branch, true), 6, e.t, kind, ""));
        } else if (e.gen) {
            if (e.gen > static_cast<int>(mpc.gen.size()))
                refuse(entry, "gen " + std::to_string(e.gen) + " is not a row of the case");
            b.events.push_back(eventRecord(kGenSwitch + e.gen, 6, e.t, kind, ""));
        } else {
            if (!buses.count(e.load))
                refuse(entry, "load at bus " + std::to_string(e.load) + " is not in the case");
            b.events.push_back(eventRecord(kLoadSwitch + e.load, 6, e.t, kind, ""));
        }
    }
    return b;
}

void setupRecord(const DynCase &dyn, CaseRecords &b)
{
    TTransientSetupRec &s = b.setup;
    s = {};
    std::vector<float> &outputTimes = b.outputTimes;
    const int32_t reference = b.machines.empty() ? 0 : b.machines.front().SeqNo;
    setText(s.NetworkName, sizeof s.NetworkName, "MATPOWER case");
    setText(s.DataStateName, sizeof s.DataStateName, "");
    setText(s.StudyTitle, sizeof s.StudyTitle, "bench_orvane");
    setText(s.UserId, sizeof s.UserId, "");
    setText(s.ChangeId, sizeof s.ChangeId, "");
    setText(s.ChangeDate, sizeof s.ChangeDate, "");
    s.EndTime = static_cast<float>(dyn.end);
    s.InitialStep = static_cast<float>(dyn.step);
    s.MaxStep = static_cast<float>(dyn.maxStep);
    s.ReferenceMachine = reference;
    s.ReactanceOption = dyn.reactanceOption;
    s.ConvergenceTolerance = 1e-8f;
    s.MaxIterations = 10;
    s.OutputOption = 3;
    const long count = std::lround(dyn.end / dyn.outputStep);
    for (long k = 1; k <= count; ++k)
        outputTimes.push_back(static_cast<float>(k * dyn.outputStep));
    s.OutputTimeCount = static_cast<int32_t>(outputTimes.size());
    s.OutputTimes = outputTimes.data();
}

} // namespace

DynCase parseDynCase(const std::string &json, const std::string &source)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    if (!doc.isObject())
        refuse(source, "not a JSON object (" + error.errorString().toStdString() + ")");
    const QJsonObject o = doc.object();
    checkKeys(o, {"frequency_hz", "end_s", "step_s", "max_step_s", "output_step_s", "reactance_option", "load_model",
                  "machines", "motors", "shunts", "events", "plots"},
              source);
    DynCase c;
    c.loadModel = o.value("load_model").toString("impedance").toStdString();
    if (c.loadModel != "impedance" && c.loadModel != "power" && c.loadModel != "current")
        refuse(source, "load_model is impedance, power or current");
    c.frequency = need(o, "frequency_hz", source);
    c.end = need(o, "end_s", source);
    c.step = need(o, "step_s", source);
    c.maxStep = optional(o, "max_step_s", c.step, source);
    c.outputStep = optional(o, "output_step_s", c.step, source);
    c.reactanceOption = static_cast<int>(optional(o, "reactance_option", 2, source));
    if (c.frequency <= 0.0 || c.end <= 0.0 || c.step <= 0.0 || c.outputStep <= 0.0)
        refuse(source, "the frequency, end, step and output step must be above 0");
    if (c.reactanceOption < 1 || c.reactanceOption > 3)
        refuse(source, "reactance_option is 1, 2 or 3");
    const QJsonArray machines = o.value("machines").toArray();
    for (int k = 0; k < machines.size(); ++k)
        c.machines.push_back(readMachine(machines[k].toObject(), "machine " + std::to_string(k + 1)));
    const QJsonArray motors = o.value("motors").toArray();
    for (int k = 0; k < motors.size(); ++k)
        c.motors.push_back(readMotor(motors[k].toObject(), "motor " + std::to_string(k + 1)));
    const QJsonArray shunts = o.value("shunts").toArray();
    for (int k = 0; k < shunts.size(); ++k)
        c.shunts.push_back(readShunt(shunts[k].toObject(), "shunt " + std::to_string(k + 1)));
    const QJsonArray events = o.value("events").toArray();
    for (int k = 0; k < events.size(); ++k)
        c.events.push_back(readEvent(events[k].toObject(), "event " + std::to_string(k + 1)));
    const QJsonArray plots = o.value("plots").toArray();
    for (int k = 0; k < plots.size(); ++k) {
        const QJsonObject p = plots[k].toObject();
        const std::string entry = "plot " + std::to_string(k + 1);
        checkKeys(p, {"type_code", "seqno", "quantity"}, entry);
        c.plots.push_back({static_cast<int>(need(p, "type_code", entry)), static_cast<int>(need(p, "seqno", entry)),
                           static_cast<int>(need(p, "quantity", entry))});
    }
    return c;
}

DynCase readDynCase(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(path + ": cannot be read");
    DynCase c = parseDynCase(file.readAll().toStdString(), path);
    // A machine's model files are named from the dynamic data's folder.
    const QDir folder = QFileInfo(file).absoluteDir();
    for (DynMachine &m : c.machines)
        for (std::string *model : {&m.avr, &m.governor, &m.turbine})
            if (!model->empty())
                *model = folder.absoluteFilePath(QString::fromStdString(*model)).toStdString();
    for (DynShunt &s : c.shunts)
        s.model = folder.absoluteFilePath(QString::fromStdString(s.model)).toStdString();
    return c;
}

CaseRecords caseRecords(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn)
{
    CaseRecords b = caseRecordsIn(mpc, dyn);
    setupRecord(dyn, b);
    // Each plot's range is the common axis's, 0 to 1: its values come back as they are.
    for (const DynPlot &plot : dyn.plots) {
        TTSPlotRec r{};
        r.SeqNo = plot.seqno, r.TypeCode = plot.typeCode, r.QuantityCode = plot.quantity;
        setText(r.Label, TsPlotLabelWidth, std::to_string(plot.typeCode) + "/" + std::to_string(plot.seqno) + "/" +
                                               std::to_string(plot.quantity));
        r.RangeMin = 0.0f, r.RangeMax = 1.0f;
        b.plots.push_back(r);
    }
    // Then each block of the machines' models (AVR before governor), as block plots, while the
    // run's plots have room.
    // A wind turbine's model by its kind (2 doubly fed, 5 a turbine's).
    for (const DynMachine &m : dyn.machines) {
        const std::pair<const std::string *, int> models[] = {{&m.avr, 0}, {&m.governor, 1}, {&m.turbine, -1}};
        for (const auto &[path, role] : models) {
            if (path->empty())
                continue;
            const ModelCase modelCase = ReadModelCase(*path);
            const int model = role >= 0 ? role : modelCase.simType;
            const char *name = role == 0 ? ".avr." : role == 1 ? ".governor." : ".turbine.";
            for (int ordinal = 1; ordinal <= modelCase.blocks && b.plots.size() < size_t(TsMaxPlots); ++ordinal) {
                TTSPlotRec r{};
                r.SeqNo = m.gen, r.TypeCode = role >= 0 ? 8 : 15, r.QuantityCode = 1000 * (model + 1) + ordinal;
                setText(r.Label, TsPlotLabelWidth, m.id + name + std::to_string(ordinal));
                r.RangeMin = 0.0f, r.RangeMax = 1.0f;
                b.plots.push_back(r);
            }
        }
    }
    for (const DynShunt &c : dyn.shunts) {
        const int blocks = ReadModelCase(c.model).blocks;
        for (int ordinal = 1; ordinal <= blocks && b.plots.size() < size_t(TsMaxPlots); ++ordinal) {
            TTSPlotRec r{};
            r.SeqNo = kShuntSeq + c.bus, r.TypeCode = 9, r.QuantityCode = 4000 + ordinal;
            setText(r.Label, TsPlotLabelWidth, c.id + ".controller." + std::to_string(ordinal));
            r.RangeMin = 0.0f, r.RangeMax = 1.0f;
            b.plots.push_back(r);
        }
    }
    return b;
}

OrvaneEntries::OrvaneEntries() {}

void OrvaneEntries::loadCase(const CaseRecords &b, int32_t &error)
{
    OrvaneEntries &e = *this;
    int32_t mode = 1, size = static_cast<int32_t>(b.block.size());
    uint8_t *block = const_cast<uint8_t *>(b.block.data());
    const char *noFile = "";
    e.PassTDFBlock(&mode, &block, &noFile, &size, &error);
    check(error, "PassTDFBlock");
    e.SetupCalculation(&b.setup, &error);
    check(error, "SetupCalculation");
    e.InitialiseVariables(&error);
    check(error, "InitialiseVariables");
    for (const TTSCtrlShuntRec &c : b.shunts) {
        e.LoadCtrShuntData(&c, &error);
        check(error, "LoadCtrShuntData");
    }
    for (const TTSIndMachineRec &m : b.motors) {
        e.LoadIndMachineData(&m, &error);
        check(error, "LoadIndMachineData");
    }
    for (const TTSSyncMachineRec &m : b.machines) {
        e.LoadSyncMachineData(&m, &error);
        check(error, "LoadSyncMachineData");
    }
    for (const TTSWtgRec &w : b.windTurbines) {
        e.LoadWtgData(&w, &error);
        check(error, "LoadWtgData");
    }
    e.InitialiseMachines(&error);
    check(error, "InitialiseMachines");
    e.InitialiseShunts(&error);
    check(error, "InitialiseShunts");
    for (const TTSSwitchRec &s : b.switches) {
        e.LoadCbData(&s, &error);
        check(error, "LoadCbData");
    }
    const TTSPlotListRec plots{static_cast<int32_t>(b.plots.size()), 0.0f, 1.0f,
                               b.plots.empty() ? nullptr : const_cast<TTSPlotRec *>(b.plots.data())};
    e.LoadPlotParameters(&plots, &error);
    check(error, "LoadPlotParameters");
    TTSLegendRec *legend = nullptr;
    e.GetLegendInfo(&legend, &error);
    check(error, "GetLegendInfo");
    e.InitialiseCalculation(&error);
    check(error, "InitialiseCalculation");
    const TTSEventListRec events{static_cast<int32_t>(b.events.size()),
                                 b.events.empty() ? nullptr : const_cast<TTSEventRec *>(b.events.data())};
    e.LoadEvents(&events, &error);
    check(error, "LoadEvents");
}

CaseOutcome runCase(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn,
                    const std::function<void(const CaseRow &)> &row)
{
    const CaseRecords b = caseRecords(mpc, dyn);
    OrvaneEntries e;
    int32_t error = 0;
    struct CleanUp {
        OrvaneEntries &e;
        ~CleanUp()
        {
            int32_t code = 0;
            e.CalculationCleanUp(&code);
        }
    } cleanUp{e};
    e.loadCase(b, error);
    TTSStepValuesRec *values = nullptr;
    e.GetStartingValues(&values, &error);
    check(error, "GetStartingValues");

    std::function<void(const CaseRow &)> sink = row;
    auto writeRows = [&](double t) {
        for (size_t k = 0; k < b.plots.size(); ++k) {
            const bool block = (b.plots[k].TypeCode == 8 || b.plots[k].TypeCode == 9 || b.plots[k].TypeCode == 15) &&
                               b.plots[k].QuantityCode > 1000;
            sink({t, block ? "block" : "plot", RecordText(b.plots[k].Label, TsPlotLabelWidth), block ? "output" : "value",
                  values->Values[k]});
        }
        TTSSyncMachineResultRec *m = nullptr;
        for (e.GetSyncMachineResult(&m, &error); m && !error; e.GetSyncMachineResult(&m, &error)) {
            const std::string &id = b.machineIds.at(m->SeqNo);
            sink({t, "machine", id, "angle_deg", m->RealVal6});
            sink({t, "machine", id, "speed_pu", m->RealVal4});
            sink({t, "machine", id, "p_mw", m->RealVal1});
            sink({t, "machine", id, "q_mvar", m->RealVal2});
        }
        check(error, "GetSyncMachineResult");
        TTSIndMachineResultRec *motor = nullptr;
        for (e.GetIndMachineResult(&motor, &error); motor && !error; e.GetIndMachineResult(&motor, &error)) {
            const std::string &id = b.machineIds.at(motor->SeqNo);
            sink({t, "machine", id, "speed_pu", motor->RealVal4});
            sink({t, "machine", id, "p_mw", -motor->RealVal1});
            sink({t, "machine", id, "q_mvar", -motor->RealVal2});
            sink({t, "machine", id, "i_pu", motor->RealVal7});
        }
        check(error, "GetIndMachineResult");
        TTSWtgResultRec *wtg = nullptr;
        for (e.GetWtgResult(&wtg, &error); wtg && !error; e.GetWtgResult(&wtg, &error)) {
            const std::string &id = b.machineIds.at(wtg->SeqNo);
            sink({t, "machine", id, "p_mw", wtg->RealVal1});
            sink({t, "machine", id, "q_mvar", wtg->RealVal2});
        }
        check(error, "GetWtgResult");
        TTSBranchResultRec *line = nullptr;
        for (e.GetLineResult(&line, &error); line && !error; e.GetLineResult(&line, &error)) {
            const std::string id = std::to_string(line->SeqNo);
            sink({t, "branch", id, "p_from_mw", line->RealVal1});
            sink({t, "branch", id, "q_from_mvar", line->RealVal2});
            sink({t, "branch", id, "p_to_mw", line->RealVal9});
            sink({t, "branch", id, "q_to_mvar", line->RealVal10});
        }
        check(error, "GetLineResult");
        TTSShuntResultRec *shunt = nullptr;
        for (e.GetShuntResult(&shunt, &error); shunt && !error; e.GetShuntResult(&shunt, &error)) {
            const std::string id = std::to_string(shunt->SeqNo);
            sink({t, "shunt", id, "p_mw", shunt->RealVal1});
            sink({t, "shunt", id, "q_mvar", shunt->RealVal2});
        }
        check(error, "GetShuntResult");
        TTSBusbarResultRec *bus = nullptr;
        for (e.GetBusbarResult(&bus, &error); bus && !error; e.GetBusbarResult(&bus, &error)) {
            sink({t, "bus", std::to_string(bus->SeqNo), "vm_pu", bus->RealVal1});
            sink({t, "bus", std::to_string(bus->SeqNo), "va_deg", bus->RealVal3});
        }
        check(error, "GetBusbarResult");
    };
    std::set<float> eventTimes;
    for (const DynEvent &ev : dyn.events)
        eventTimes.insert(static_cast<float>(ev.t));
    const std::set<float> outputs(b.outputTimes.begin(), b.outputTimes.end());
    writeRows(0.0);
    CaseOutcome outcome;
    int32_t finished = 0;
    // Each step's rows wait until the next: a switching (a step of length 0) writes the rows of
    // the step before it too, where the step was not written already.
    std::vector<CaseRow> before;
    bool beforeWritten = true;
    while (!finished) {
        e.GetPlotValues(&finished, &values, &error);
        if (error) {
            outcome.error = error;
            break;
        }
        std::vector<CaseRow> now;
        std::function<void(const CaseRow &)> keep = [&](const CaseRow &r) { now.push_back(r); };
        std::swap(sink, keep);
        writeRows(values->Time);
        std::swap(sink, keep);
        const bool switching = values->StepLength == 0.0f;
        if (switching && !beforeWritten)
            for (const CaseRow &r : before)
                row(r);
        // Each output time, each event's time, and each switching.
        beforeWritten = switching || outputs.count(values->Time) || eventTimes.count(values->Time);
        if (beforeWritten)
            for (const CaseRow &r : now)
                row(r);
        before = std::move(now);
        ++outcome.steps;
    }
    TTSSummaryResultRec *summary = nullptr;
    e.GetSummaryResults(&summary, &error);
    check(error, "GetSummaryResults");
    outcome.timeReached = summary->RealVal20;
    const char *listing = nullptr, *csv = nullptr;
    e.GetFileNames(&listing, &csv, &error);
    check(error, "GetFileNames");
    outcome.listing = listing;
    // The block results files beside it, read before the run's folder goes with the run.
    const QDir folder = QFileInfo(QString::fromUtf8(listing)).absoluteDir();
    for (const QString &name : folder.entryList({QStringLiteral("*.UFL")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            outcome.blockResults[name.toStdString()] = file.readAll().toStdString();
    }
    return outcome;
}

void writeCaseCsv(const vostrel::bench::MatpowerCase &mpc, const DynCase &dyn, std::ostream &out,
                  CaseOutcome *outcome)
{
    out << "t_s,kind,id,quantity,value\n";
    char line[160];
    const CaseOutcome o = runCase(mpc, dyn, [&](const CaseRow &r) {
        std::snprintf(line, sizeof line, "%.6f,%s,%s,%s,%.8g\n", r.t, r.kind, r.id.c_str(), r.quantity, r.value);
        out << line;
    });
    if (outcome)
        *outcome = o;
}

} // namespace orvane::bench
