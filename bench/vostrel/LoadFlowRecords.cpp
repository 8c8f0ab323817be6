/*
 * Turns a PowerModel into the records the load-flow engine is fed with, and passes such records to
 * the engine's entries. The add functions each fill one record and append it to its list,
 * narrowing the numbers to float. modelRecords calls them for the busbars and then the branches,
 * and afterwards adjusts the record just appended where the model needs something other than the
 * default, so an adjustment has to come before the next record of that kind. passRecords then
 * sends a finished set through visitRecords, with EntryCaller choosing the entry by the record's
 * type.
 */
#include "bench/vostrel/LoadFlowRecords.h"

#include <cmath>
#include <numbers>

#include <algorithm>
#include <cstring>
#include <map>

namespace vostrel::recordfixture {

namespace {

// A rating far above what any machine of a model gives: its reactive limit never binds.
constexpr double kUnboundedMachineMva = 99999.0;

// Name fields are of fixed width, filled up with blanks and without a terminating zero. A longer
// name is cut at LfNameWidth; an empty one leaves the field all blanks.
void setRecordName(char *field, const std::string &name)
{
    std::memset(field, ' ', LfNameWidth);
    std::memcpy(field, name.data(), std::min<size_t>(LfNameWidth, name.size()));
}

} // namespace

// Fields not named here stay zero from the initialisation. The two names are blanked separately
// because an empty text field is spaces, not zero bytes. modelRecords replaces the base power with
// the model's own.
TLfSetupData defaultLoadFlowSetup()
{
    TLfSetupData s{};
    std::memset(s.NetworkName, ' ', sizeof s.NetworkName);
    std::memset(s.DataStateName, ' ', sizeof s.DataStateName);
    s.BasePower = 100.0f;
    s.Frequency = 50.0f;
    s.IterCount = 20;
    s.AutoTap = 0;
    s.PMult = 1.0f;
    s.QMult = 1.0f;
    s.ConvTol = 1e-7f;
    s.OlFlag = 1.0f; // a fraction of the rating
    s.BusLV = 0.94f;
    s.BusHV = 1.06f;
    s.ImpedanceDataLevel = 3;
    s.ConvergenceMethod = 1;
    s.SlackVoltageFromPV = 1;
    s.TxBaseVoltage = 1; // a new network's choice
    return s;
}

// The sequence number is also the busbar's identity: the other records refer to it in their Busbar
// fields, and busbar 12 is named B12.
void LoadFlowRecords::addBusbar(int32_t seqno, double kv)
{
    TLfBusbarData b{};
    b.Seqno = seqno;
    b.TypeCode = 1;
    setRecordName(b.Name, "B" + std::to_string(seqno));
    b.RealVal1 = static_cast<float>(kv);
    b.RealVal2 = 50.0f;
    busbars.push_back(b);
}

// Impedances and charging are stored as given, without scaling; modelRecords passes the model's
// branch values straight in. The line starts in service at both ends, and a caller with an open
// branch clears both flags afterwards.
void LoadFlowRecords::addLine(int32_t seqno, int32_t from, int32_t to, Complex z, double b, Complex z0)
{
    TLfLineCableData l{};
    l.Seqno = seqno;
    l.TypeCode = 2;
    l.Busbar1 = from;
    l.Busbar2 = to;
    l.InService1 = l.InService2 = 1;
    setRecordName(l.Name, "L" + std::to_string(seqno));
    l.IntVal1 = 1;
    l.RealVal1 = 1.0f;
    l.LibIntVal1 = 3;
    l.LibRealVal5 = static_cast<float>(z.real());
    l.LibRealVal6 = static_cast<float>(z.imag());
    l.LibRealVal7 = static_cast<float>(b);
    l.LibRealVal8 = static_cast<float>(z0.real());
    l.LibRealVal9 = static_cast<float>(z0.imag());
    l.Rating = 1.0f;
    lines.push_back(l);
}

// Takes the whole impedance in per cent on the rating mva and splits it evenly between the two
// windings, so 12 per cent reactance becomes 6 on each. The returned reference is to the entry
// just appended; finish any changes through it before adding another transformer.
TransformerRecords &LoadFlowRecords::addTransformer(int32_t seqno, int32_t from, int32_t to, double mva,
                                                    double kvFrom, double kvTo, double rPercent,
                                                    double xPercent, int32_t connectionFrom, int32_t connectionTo)
{
    TransformerRecords &t = transformers.emplace_back();
    t.tx.Seqno = seqno;
    t.tx.TypeCode = 4;
    setRecordName(t.tx.Name, "T" + std::to_string(seqno));
    setRecordName(t.tx.KeyName, "KEY");
    setRecordName(t.tx.VectorGroup, "");
    t.tx.WindingCount = 2;
    t.tx.LibIntVal1 = 2;
    const int32_t busbar[2] = {from, to};
    const double kv[2] = {kvFrom, kvTo};
    const int32_t connection[2] = {connectionFrom, connectionTo};
    for (int w = 0; w < 2; ++w) {
        TLfWindingData &wd = t.windings[w];
        // Gives 41 for the from winding and 42 for the to winding.
        wd.TypeCode = 4 + 36 + w + 1;
        wd.Busbar1 = busbar[w];
        wd.InService = 1;
        wd.LibRealVal1 = static_cast<float>(mva);
        wd.LibRealVal2 = static_cast<float>(kv[w]);
        wd.LibRealVal4 = static_cast<float>(rPercent / 2);
        wd.LibRealVal5 = static_cast<float>(xPercent / 2);
        // This second pair starts equal to the first. modelRecords overwrites it with the branch's
        // zero-sequence impedance, so the order of these two steps matters.
        wd.LibRealVal6 = static_cast<float>(rPercent / 2);
        wd.LibRealVal7 = static_cast<float>(xPercent / 2);
        wd.Connection = connection[w];
    }
    return t;
}

// The fault level mva3 and its X/R ratio xr are stored unscaled, as are mva1 and xr1. The voltage
// v is per unit: modelRecords passes the slack's target.
void LoadFlowRecords::addInfeed(int32_t seqno, int32_t busbar, double v, double mva3, double xr, double mva1,
                                double xr1)
{
    TLfInfiniteGeneratorData g{};
    g.Seqno = seqno;
    g.TypeCode = 8;
    g.Busbar1 = busbar;
    g.InService = 1;
    setRecordName(g.Name, "G" + std::to_string(seqno));
    g.RealVal1 = static_cast<float>(v);
    g.RealVal2 = static_cast<float>(mva3);
    g.RealVal3 = static_cast<float>(xr);
    g.RealVal4 = static_cast<float>(mva1);
    g.RealVal5 = static_cast<float>(xr1);
    infeeds.push_back(g);
}

// modelRecords uses mode 4 for a slack machine, 2 for one that holds its voltage and 3 for one
// with given active and reactive power. The power figures are on the scale of the base power, not
// per unit. The rating in LibRealVal1 starts at 100 and may be replaced by the caller, which must
// happen before impedances on that rating are worked out.
void LoadFlowRecords::addGenerator(int32_t seqno, int32_t busbar, int32_t mode, double v, double p, double q)
{
    TLfSyncMachineData m{};
    m.Seqno = seqno;
    m.TypeCode = 8;
    m.Busbar1 = busbar;
    m.InService = 1;
    setRecordName(m.Name, "M" + std::to_string(seqno));
    m.IntVal4 = mode;
    m.RealVal1 = static_cast<float>(v);
    m.RealVal3 = static_cast<float>(p);
    m.RealVal4 = static_cast<float>(q);
    m.IntVal1 = 2;
    m.IntVal2 = 1;
    m.LibRealVal1 = 100.0f;
    m.LibRealVal2 = 90.0f;
    m.LibRealVal3 = 1.0f;
    m.BusbarNumber = busbar;
    machines.push_back(m);
}

// The impedance is in per cent, unlike that of addLine, which modelRecords gives per unit. Both
// ends start in service.
void LoadFlowRecords::addSeriesElement(int32_t seqno, int32_t from, int32_t to, double rPercent, double xPercent)
{
    TLfSeriesElementData r{};
    r.Seqno = seqno;
    r.TypeCode = 14;
    r.Busbar1 = from;
    r.Busbar2 = to;
    r.InService1 = r.InService2 = 1;
    setRecordName(r.Name, "R" + std::to_string(seqno));
    r.IntVal2 = 1;
    r.LibIntVal1 = 4;
    r.LibRealVal3 = static_cast<float>(rPercent);
    r.LibRealVal4 = static_cast<float>(xPercent);
    series.push_back(r);
}

// p and q are on the scale of the base power: a load of 0.002 per unit on a base of 100 is passed
// as 0.2.
void LoadFlowRecords::addLoad(int32_t seqno, int32_t busbar, double p, double q)
{
    TLfShuntData s{};
    s.Seqno = seqno;
    s.TypeCode = 9;
    s.Busbar1 = busbar;
    s.InService = 1;
    setRecordName(s.Name, "S" + std::to_string(seqno));
    s.Kind = 1;
    s.IntVal1 = 1;
    s.LibRealVal3 = static_cast<float>(p);
    s.LibRealVal4 = static_cast<float>(q);
    s.RealVal1 = s.RealVal2 = 1.0f;
    shunts.push_back(s);
}

// Shares the load's record and changes only its Kind, so g and b land in the fields that hold p
// and q for a load. modelRecords passes them per unit, without multiplying by the base.
void LoadFlowRecords::addAdmittance(int32_t seqno, int32_t busbar, double g, double b)
{
    addLoad(seqno, busbar, g, b);
    shunts.back().Kind = 9;
}

// busNumbers is either empty, which numbers the busbars from 1 in the model's order, or holds a
// number for each busbar at the same index. The loads, machines, lines and transformers share one
// running sequence number, separate from the busbars' numbers, so the two may coincide.
LoadFlowRecords modelRecords(const PowerModel &model, const std::vector<int> &busNumbers)
{
    constexpr double degree = 180.0 / std::numbers::pi;
    LoadFlowRecords r;
    r.setup = defaultLoadFlowSetup();
    r.setup.BasePower = static_cast<float>(model.baseMva);
    const double base = model.baseMva;
    auto number = [&busNumbers](size_t i) { return busNumbers.empty() ? static_cast<int>(i) + 1 : busNumbers[i]; };
    // A busbar without a base voltage is given 1 kV, so that transformer winding voltages made
    // from it still carry the branch's ratio.
    auto kvOf = [&model](int i) { return model.buses[i].baseKv > 0.0 ? model.buses[i].baseKv : 1.0; };
    int32_t seqno = 1;
    for (size_t i = 0; i < model.buses.size(); ++i) {
        const ModelBus &bus = model.buses[i];
        const int n = number(i);
        r.addBusbar(n, kvOf(static_cast<int>(i)));
        if (bus.loadPower != Complex{})
            r.addLoad(seqno++, n, bus.loadPower.real() * base, bus.loadPower.imag() * base);
        if (bus.shunt != Complex{})
            r.addAdmittance(seqno++, n, bus.shunt.real(), bus.shunt.imag());
        if (bus.kind == BusKind::Slack && bus.angleTarget != 0.0) {
            // An infeed holds angle 0: a slack at another angle is a slack machine.
            r.addGenerator(seqno++, n, 4, bus.vTarget, 0.0, 0.0);
            r.machines.back().RealVal2 = static_cast<float>(bus.angleTarget * degree);
        } else if (bus.kind == BusKind::Slack) {
            // A source admittance becomes the infeed's fault level, its magnitude V on it.
            const double mva3 = std::abs(bus.source1) * base * bus.vTarget;
            // A purely reactive source divides by zero and gives infinity, which the next line
            // replaces with 1e6. With no source at all the ratio and the fault level are both 0. A
            // source of -j10 on base 100 with target 1.03 gives a fault level of 1030.
            const double xr = bus.source1 != Complex{} ? std::abs(bus.source1.imag() / bus.source1.real()) : 0.0;
            r.addInfeed(seqno++, n, bus.vTarget, mva3, std::isfinite(xr) ? xr : 1e6, 0.0);
        } else if (bus.kind == BusKind::Voltage) {
            r.addGenerator(seqno++, n, 2, bus.vTarget, bus.generation.real() * base, 0.0);
            // The model's machines hold their voltage whatever reactive power it takes; the
            // engine bounds a voltage-holding machine by its rating, so the rating must be
            // one that never binds.
            r.machines.back().LibRealVal1 = static_cast<float>(kUnboundedMachineMva);
        } else if (bus.generation != Complex{}) {
            // A load busbar's generation becomes a machine of given power, separate from the load
            // record above, so the two are not netted.
            r.addGenerator(seqno++, n, 3, 1.0, bus.generation.real() * base, bus.generation.imag() * base);
        }
        // The busbar's source admittances become its machine's impedances, per unit on the
        // machine's own rating.
        if (!r.machines.empty() && r.machines.back().Busbar1 == n && bus.source1 != Complex{}) {
            TLfSyncMachineData &m = r.machines.back();
            const double toOwn = m.LibRealVal1 / base;
            const Complex z1 = toOwn / bus.source1;
            // Without a negative-sequence source the positive-sequence impedance serves for both,
            // which also avoids dividing by zero.
            const Complex z2 = bus.source2 != Complex{} ? toOwn / bus.source2 : z1;
            m.LibRealVal5 = static_cast<float>(z1.real());
            m.LibRealVal6 = static_cast<float>(z1.imag());
            m.LibRealVal7 = static_cast<float>(z2.real());
            m.LibRealVal8 = static_cast<float>(z2.imag());
        }
    }
    auto connection = [](WindingEarth e) { return e == WindingEarth::EarthedStar ? 1 : e == WindingEarth::Star ? 2 : 3; };
    for (const ModelBranch &br : model.branches) {
        if (!br.transformer) {
            r.addLine(seqno++, number(br.from), number(br.to), br.z, br.charging, br.z0);
            r.lines.back().InService1 = r.lines.back().InService2 = br.inService ? 1 : 0;
            continue;
        }
        // Per cent on a rating of the study's base is per cent on that base; the from winding
        // is rated at the ratio times its busbar's voltage, the impedance halved between the
        // windings, which in series through the star point give the branch.
        TransformerRecords &t = r.addTransformer(seqno++, number(br.from), number(br.to), base,
                                                 br.ratio * kvOf(br.from), kvOf(br.to), br.z.real() * 100.0,
                                                 br.z.imag() * 100.0, connection(br.earthFrom), connection(br.earthTo));
        // The case's shift is the lead of the from side; a winding's angle is its lag.
        t.windings[0].LibRealVal3 = static_cast<float>(-br.shift * degree);
        // The factor 50 is 100 per cent halved between the windings: a zero-sequence reactance of
        // 0.12 per unit becomes 6 per cent on each.
        for (int w = 0; w < 2; ++w) {
            t.windings[w].InService = br.inService ? 1 : 0;
            t.windings[w].LibRealVal6 = static_cast<float>(br.z0.real() * 50.0);
            t.windings[w].LibRealVal7 = static_cast<float>(br.z0.imag() * 50.0);
        }
        // A transformer record has no charging: the branch's is two admittances, half at the
        // to busbar and half on the to side of the ratio, which the from busbar sees divided
        // by the ratio's square.
        if (br.charging != 0.0 && br.inService) {
            r.addAdmittance(seqno++, number(br.from), 0.0, br.charging / 2.0 / (br.ratio * br.ratio));
            r.addAdmittance(seqno++, number(br.to), 0.0, br.charging / 2.0);
        }
    }
    return r;
}

namespace {

// Each record to its entry.
struct EntryCaller {
    int32_t error = 0;
    const char *entry = "";
    // Notes which entry was called last and answers whether it left the error at zero;
    // visitRecords receives that answer for each record.
    bool done(const char *name)
    {
        entry = name;
        return error == 0;
    }
    bool operator()(const TLfSetupData &r) { SetupCalculation(&r, &error); return done("SetupCalculation"); }
    bool operator()(const TLfBusbarData &r) { LoadBusbarData(&r, &error); return done("LoadBusbarData"); }
    bool operator()(const TLfLineCableData &r) { LoadLineData(&r, &error); return done("LoadLineData"); }
    bool operator()(const TLfSeriesElementData &r) { LoadSeriesElementData(&r, &error); return done("LoadSeriesElementData"); }
    bool operator()(const TLfTapData &r) { LoadTapData(&r, &error); return done("LoadTapData"); }
    bool operator()(const TLfTxData &r) { LoadTxData(&r, &error); return done("LoadTxData"); }
    bool operator()(const TLfInfiniteGeneratorData &r) { LoadInfiniteGeneratorData(&r, &error); return done("LoadInfiniteGeneratorData"); }
    bool operator()(const TLfSyncMachineData &r) { LoadSyncMachineData(&r, &error); return done("LoadSyncMachineData"); }
    bool operator()(const TLfShuntData &r) { LoadShuntData(&r, &error); return done("LoadShuntData"); }
    bool operator()(const TLfBusSectionData &r) { LoadBusSectionData(&r, &error); return done("LoadBusSectionData"); }
};

} // namespace

// Returns the error left by the last entry called, with that entry's name in failedEntry. On
// success the result is 0 and failedEntry is emptied, so a name from an earlier call does not
// linger.
int32_t passRecords(const LoadFlowRecords &records, std::string &failedEntry)
{
    EntryCaller caller;
    visitRecords(records, caller);
    failedEntry = caller.error != 0 ? caller.entry : "";
    return caller.error;
}

} // namespace vostrel::recordfixture
