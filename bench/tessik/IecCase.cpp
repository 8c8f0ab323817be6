#include "bench/tessik/IecCase.h"

#include "engines/tessik/IecFactors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>

namespace tessik::bench {

namespace {

[[noreturn]] void refuseCase(const QString &element, const QString &what)
{
    throw std::runtime_error((element + ": " + what).toStdString());
}

// A value the case must give, not negative.
double need(const QJsonObject &o, const char *key, const QString &element)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        refuseCase(element, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    if (v.toDouble() < 0.0)
        refuseCase(element, QStringLiteral("\"%1\" is negative").arg(QLatin1String(key)));
    return v.toDouble();
}

double optional(const QJsonObject &o, const char *key, double otherwise, const QString &element)
{
    return o.value(QLatin1String(key)).isUndefined() || o.value(QLatin1String(key)).isNull() ? otherwise
                                                                                             : need(o, key, element);
}

void setName(char *field, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(field, ' ', TkNameWidth);
    std::memcpy(field, bytes.constData(), std::min<size_t>(bytes.size(), TkNameWidth));
}

int connectionCode(const QString &conn, const QString &element)
{
    static const std::map<QString, int> codes = {{"yn", 1}, {"y", 2}, {"d", 3}, {"z", 4}, {"zn", 5}};
    const auto it = codes.find(conn.toLower());
    if (it == codes.end())
        refuseCase(element, QStringLiteral("connection \"%1\" is not YN, Y, D, Z or ZN").arg(conn));
    return it->second;
}

} // namespace

// The records of one case, owned while the engine reads them.
struct Case::Records {
    int faultType = 4;
    double frequency = 50.0;
    bool earth = false;
    std::map<QString, int32_t> busbarSeq;
    std::map<int32_t, double> busbarKv;
    std::vector<TTkBusbarData> busbars;
    std::vector<TTkLineCableData> lines;
    std::vector<TTkInfiniteGeneratorData> feeders;
    std::vector<TTkSyncMachineData> generators;
    std::vector<TTkIndMachineData> motors;
    std::vector<TTkTxData> transformers;
    std::deque<TTkTxData> unitTransformers;
    std::deque<TTkWindingData> windings;
    std::deque<TTkNeutralEarthData> neutrals;
    IecSupplement extra;

    int32_t busOf(const QJsonValue &id, const QString &element) const
    {
        const auto it = busbarSeq.find(id.toString());
        if (it == busbarSeq.end())
            refuseCase(element, QStringLiteral("busbar \"%1\" is not in the case").arg(id.toString()));
        return it->second;
    }

    void readBusbars(const QJsonArray &list)
    {
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            const QString id = o.value("id").toString();
            const QString element = QStringLiteral("busbar %1").arg(id);
            TTkBusbarData b{};
            b.Seqno = static_cast<int32_t>(busbars.size()) + 1;
            b.TypeCode = 1;
            setName(b.Name, id);
            b.RealVal1 = static_cast<float>(need(o, "un_kv", element));
            if (o.contains("c_max"))
                extra.busbarCmax[b.Seqno] = need(o, "c_max", element);
            busbarSeq[id] = b.Seqno;
            busbarKv[b.Seqno] = b.RealVal1;
            busbars.push_back(b);
        }
    }

    double cmaxOf(int32_t seq) const
    {
        const auto it = extra.busbarCmax.find(seq);
        return it != extra.busbarCmax.end() ? it->second : MaxVoltageFactor(busbarKv.at(seq));
    }

    // S''kQ = √3 UnQ I''kQ with its X/R; for earth faults the single-phase level that gives
    // Z0 = (R0/X0 + j) X0/X1 X1 from the same source voltage c UnQ / √3, the form a stored
    // infeed keeps its zero sequence in.
    void readFeeders(const QJsonArray &list)
    {
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            const QString element = QStringLiteral("feeder %1").arg(o.value("id").toString());
            TTkInfiniteGeneratorData f{};
            f.Seqno = static_cast<int32_t>(feeders.size() + generators.size()) + 1;
            f.TypeCode = 8;
            f.Busbar1 = busOf(o.value("bus"), element);
            f.Connected = 1;
            setName(f.Name, o.value("id").toString());
            f.RealVal1 = 1.0f;
            const double s3 = std::sqrt(3.0) * busbarKv[f.Busbar1] * need(o, "ikss_ka", element);
            const double rx = need(o, "r_x", element);
            f.RealVal2 = static_cast<float>(s3);
            f.RealVal3 = static_cast<float>(rx > 0.0 ? 1.0 / rx : 1e6);
            // A feeder without zero-sequence data is one without an earthed source behind it.
            if (earth && (o.contains("x0_x") || o.contains("r0_x0"))) {
                const double c = cmaxOf(f.Busbar1);
                const double x1 = c / std::sqrt(1.0 + rx * rx), r1 = rx * x1;
                const double x0 = need(o, "x0_x", element) * x1, r0 = need(o, "r0_x0", element) * x0;
                const double rl = 2.0 * r1 + r0, xl = 2.0 * x1 + x0;
                f.RealVal4 = static_cast<float>(3.0 * c * s3 / std::hypot(rl, xl));
                f.RealVal5 = static_cast<float>(rl > 0.0 ? xl / rl : 1e6);
            }
            feeders.push_back(f);
        }
    }

    // A transformer's pairs (per cent on each pair's own rating) as star values in per cent on
    // 100 MVA, the form a key with conversion indicator 4 stores.
    TTkTxData transformerOf(const QJsonObject &o, int32_t seqno, int32_t typeCode, int32_t unitBus)
    {
        const QString element = QStringLiteral("transformer %1").arg(o.value("id").toString());
        const QJsonArray ws = o.value("windings").toArray(), pairs = o.value("pairs").toArray();
        const int n = ws.size();
        if (n < 2 || n > 3 || pairs.size() != (n == 2 ? 1 : 3))
            refuseCase(element, QStringLiteral("%1 windings with %2 pairs (2 and 1, or 3 and 3)").arg(n).arg(pairs.size()));
        double r[3][3]{}, x[3][3]{}, rating[3]{};
        for (const QJsonValue &pv : pairs) {
            const QJsonObject p = pv.toObject();
            const QJsonArray w = p.value("w").toArray();
            const int a = w.at(0).toInt(), b = w.at(1).toInt();
            if (w.size() != 2 || a == b || a < 0 || b < 0 || a >= n || b >= n)
                refuseCase(element, QStringLiteral("a pair names windings that it does not have"));
            const double sr = need(p, "sr_mva", element), uk = need(p, "ukr_pct", element);
            const double ur = need(p, "urr_pct", element);
            if (ur > uk || sr == 0.0)
                refuseCase(element, QStringLiteral("a pair's urr exceeds its ukr, or its rating is 0"));
            r[a][b] = r[b][a] = ur * 100.0 / sr;
            x[a][b] = x[b][a] = std::sqrt(uk * uk - ur * ur) * 100.0 / sr;
            rating[a] = std::max(rating[a], sr);
            rating[b] = std::max(rating[b], sr);
        }
        const double x0x = earth ? need(o, "x0_x", element) : 0.0, r0r = earth ? need(o, "r0_r", element) : 0.0;
        const double neutralX = optional(o, "neutral_x_ohm", 0.0, element);
        TTkTxData t{};
        t.Seqno = seqno;
        t.TypeCode = typeCode;
        setName(t.Name, o.value("id").toString());
        t.IntVal1 = 1;
        t.WindingCount = n;
        t.LibIntVal1 = 4;
        bool neutralPlaced = false;
        for (int i = 0; i < n; ++i) {
            const QJsonObject wo = ws.at(i).toObject();
            TTkWindingData &w = windings.emplace_back();
            w = {};
            w.TypeCode = typeCode - 4 + 40 + i + 1;
            w.Busbar1 = unitBus ? (i == 0 ? unitBus : 0) : busOf(wo.value("bus"), element);
            w.Connected = 1;
            w.LibRealVal1 = static_cast<float>(rating[i]);
            w.LibRealVal2 = static_cast<float>(need(wo, "ur_kv", element));
            w.Connection = connectionCode(wo.value("conn").toString(), element);
            w.LibRealVal3 = static_cast<float>(optional(wo, "shift_deg", 0.0, element));
            const int j = (i + 1) % n, k = (i + 2) % n;
            const double rs = n == 2 ? r[0][1] / 2.0 : (r[i][j] + r[i][k] - r[j][k]) / 2.0;
            const double xs = n == 2 ? x[0][1] / 2.0 : (x[i][j] + x[i][k] - x[j][k]) / 2.0;
            w.LibRealVal4 = static_cast<float>(rs);
            w.LibRealVal5 = static_cast<float>(xs);
            w.LibRealVal6 = static_cast<float>(r0r * rs);
            w.LibRealVal7 = static_cast<float>(x0x * xs);
            if (i == 0 && unitBus)
                w.RealVal1 = static_cast<float>(optional(o, "pt_pct", 0.0, element));
            if (!neutralPlaced && (w.Connection == 1 || w.Connection == 5) && neutralX > 0.0) {
                TTkNeutralEarthData &ne = neutrals.emplace_back();
                ne = {static_cast<int32_t>(neutrals.size()), 0.0f, static_cast<float>(neutralX)};
                w.NeutralEarth = &ne;
                neutralPlaced = true;
            }
            t.Windings[i] = &w;
        }
        return t;
    }

    void readTransformers(const QJsonArray &list)
    {
        for (const QJsonValue &v : list)
            transformers.push_back(transformerOf(v.toObject(), static_cast<int32_t>(transformers.size()) + 1, 4, 0));
    }

    // Sr, Pr = Sr cos φ, Ur; R = RG / (Ur² / Sr) and X''d per unit on the rating.
    void readGenerators(const QJsonArray &list)
    {
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            const QString element = QStringLiteral("generator %1").arg(o.value("id").toString());
            TTkSyncMachineData g{};
            g.Seqno = static_cast<int32_t>(feeders.size() + generators.size()) + 1;
            g.TypeCode = 8;
            g.Busbar1 = busOf(o.value("bus"), element);
            g.Connected = 1;
            setName(g.Name, o.value("id").toString());
            g.IntVal4 = 2;
            g.IntVal2 = 1;
            const double sr = need(o, "sr_mva", element), ur = need(o, "ur_kv", element);
            const double xd = need(o, "xdss_pu", element), cosPhi = need(o, "cos_phi", element);
            const double rg = need(o, "rg_ohm", element) / (ur * ur / sr);
            if (cosPhi > 1.0)
                refuseCase(element, QStringLiteral("\"cos_phi\" is above 1"));
            g.LibRealVal1 = static_cast<float>(sr);
            g.LibRealVal2 = static_cast<float>(sr * cosPhi);
            g.LibRealVal3 = static_cast<float>(ur);
            g.LibRealVal5 = g.StatorR = static_cast<float>(rg);
            g.LibRealVal6 = g.SubtransientX = static_cast<float>(xd);
            const QJsonValue unit = o.value("unit_transformer");
            if (unit.isObject()) {
                const QJsonObject u = unit.toObject();
                unitTransformers.push_back(transformerOf(u, g.Seqno, 2052, g.Busbar1));
                g.Transformer = &unitTransformers.back();
                IecSupplement::Unit values;
                values.onLoadTapChanger = u.value("oltc").toBool(false);
                values.pG = optional(o, "pg_pct", 0.0, element) / 100.0;
                extra.units[g.Seqno] = values;
            }
            generators.push_back(g);
        }
    }

    // SrM = PrM / (η cos φ); |ZM| = 1 / (ILR/IrM) per unit on SrM with its R/X.
    void readMotors(const QJsonArray &list)
    {
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            const QString element = QStringLiteral("motor %1").arg(o.value("id").toString());
            TTkIndMachineData m{};
            m.Seqno = static_cast<int32_t>(motors.size()) + 1;
            m.TypeCode = 7;
            m.Busbar1 = busOf(o.value("bus"), element);
            m.Connected = 1;
            setName(m.Name, o.value("id").toString());
            m.IntVal1 = 1;
            m.IntVal2 = static_cast<int32_t>(optional(o, "count", 1.0, element));
            const double pr = need(o, "pr_mw", element), cosPhi = need(o, "cos_phi", element);
            const double eta = need(o, "eta_pct", element) / 100.0, ilr = need(o, "ilr_ir", element);
            const double rx = need(o, "rm_xm", element);
            if (cosPhi == 0.0 || eta == 0.0 || ilr == 0.0)
                refuseCase(element, QStringLiteral("cos_phi, eta_pct and ilr_ir must be above 0"));
            const double z = 1.0 / ilr, xm = z / std::sqrt(1.0 + rx * rx);
            m.LibRealVal1 = static_cast<float>(pr / (eta * cosPhi));
            m.LibRealVal2 = static_cast<float>(pr);
            m.LibRealVal3 = static_cast<float>(need(o, "ur_kv", element));
            m.LibRealVal4 = 50.0f;
            m.LibIntVal2 = 1;
            m.LibRealVal5 = static_cast<float>(rx * xm);
            m.LibRealVal6 = static_cast<float>(xm);
            extra.motorPolePairs[m.Seqno] = static_cast<int>(optional(o, "pole_pairs", 1.0, element));
            motors.push_back(m);
        }
    }

    // Ohms per kilometre over the route's length, the circuits in parallel.
    void readLines(const QJsonArray &list)
    {
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            const QString element = QStringLiteral("line %1").arg(o.value("id").toString());
            TTkLineCableData l{};
            l.Seqno = static_cast<int32_t>(lines.size()) + 1;
            l.TypeCode = 2;
            l.Busbar1 = busOf(o.value("from"), element);
            l.Busbar2 = busOf(o.value("to"), element);
            l.Connected1 = l.Connected2 = 1;
            setName(l.Name, o.value("id").toString());
            l.IntVal1 = static_cast<int32_t>(optional(o, "parallel", 1.0, element));
            l.RealVal1 = static_cast<float>(need(o, "length_km", element));
            l.LibIntVal1 = 2;
            l.LibRealVal5 = static_cast<float>(need(o, "r_ohm_km", element));
            l.LibRealVal6 = static_cast<float>(need(o, "x_ohm_km", element));
            if (earth) {
                l.LibRealVal8 = static_cast<float>(need(o, "r0_ohm_km", element));
                l.LibRealVal9 = static_cast<float>(need(o, "x0_ohm_km", element));
            }
            lines.push_back(l);
        }
    }
};


Case::Case(const std::string &jsonText, int faultType) : d(std::make_unique<Records>())
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(jsonText), &error);
    if (!doc.isObject())
        throw std::runtime_error("the case is not a JSON object: " + error.errorString().toStdString());
    const QJsonObject c = doc.object();
    d->faultType = faultType;
    d->earth = faultType == TkPhaseToEarth || faultType == TkTwoPhasesToEarth;
    d->frequency = c.value("frequency_hz").toDouble(50.0);
    d->readBusbars(c.value("buses").toArray());
    d->readFeeders(c.value("feeders").toArray());
    d->readGenerators(c.value("generators").toArray());
    d->readTransformers(c.value("transformers").toArray());
    d->readLines(c.value("lines").toArray());
    d->readMotors(c.value("motors").toArray());
}

Case::~Case() = default;

std::vector<BusbarOutcome> Case::run(int breakTime, int32_t busbarSeqno, std::string *listing) const
{
    TTkSetupData setup{};
    std::memset(&setup, ' ', sizeof setup);
    setup.BasePower = 100.0f;
    setup.Frequency = static_cast<float>(d->frequency);
    setup.BusbarSeqno = busbarSeqno;
    setup.FaultType = d->faultType;
    setup.OutputOption = 2;
    setup.LocationOption = busbarSeqno > 0 ? TkAtBusbar : TkEveryBusbar;
    setup.FaultResistance = setup.FaultReactance = setup.EarthResistance = setup.EarthReactance = 0.0f;
    setup.BreakTime = breakTime;
    setup.WindowHandle = 0;
    IecRun run;
    run.setup(setup);
    run.supplement(d->extra);
    for (const auto &r : d->busbars)
        run.addBusbar(r);
    for (const auto &r : d->lines)
        run.addLineOrCable(r);
    for (const auto &r : d->transformers)
        run.addTransformer(r);
    for (const auto &r : d->motors)
        run.addInductionMachine(r);
    for (const auto &r : d->feeders)
        run.addInfiniteGenerator(r);
    for (const auto &r : d->generators)
        run.addSyncMachine(r);
    run.solve();
    if (listing) {
        QFile file(QString::fromStdString(run.listingPath()));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the listing " + run.listingPath());
        *listing = file.readAll().toStdString();
    }
    return run.outcomes();
}

std::vector<BusbarOutcome> runCase(const std::string &jsonText, int faultType, int breakTime, int32_t busbarSeqno,
                                   std::string *listing)
{
    return Case(jsonText, faultType).run(breakTime, busbarSeqno, listing);
}

std::vector<BusbarOutcome> runCaseFile(const std::string &path, int faultType, int breakTime)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path);
    return runCase(file.readAll().toStdString(), faultType, breakTime);
}

std::string outcomesCsv(const std::vector<BusbarOutcome> &outcomes)
{
    std::string text = "bus,un_kv,ikss_ka,ip_ka,ib_ka,ik_ka,skss_mva\n";
    char row[256];
    for (const BusbarOutcome &o : outcomes) {
        if (o.fed)
            std::snprintf(row, sizeof row, "%s,%g,%.4f,%.4f,%.4f,%.4f,%.3f\n", o.name.c_str(), o.kv, o.ikss, o.ip, o.ib,
                          o.ik, o.skss);
        else
            std::snprintf(row, sizeof row, "%s,%g,,,,,\n", o.name.c_str(), o.kv);
        text += row;
    }
    return text;
}

} // namespace tessik::bench
