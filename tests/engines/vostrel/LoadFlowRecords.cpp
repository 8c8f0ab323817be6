/*
 * Builds load-flow records in memory, one at a time through the add methods or from a whole
 * MATPOWER case, and runs them through the engine's entries. Each add method starts from a zeroed
 * record, fills the fields the tests need and appends it, so records of one kind reach the engine
 * in the order they were added. solveThroughEntries passes the setup first, then the records, and
 * solves last. fetchBusbarResults takes no records, so it only makes sense after that run.
 */
#include "tests/engines/vostrel/LoadFlowRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vostrel::recordfixture {

namespace {

// The field is padded with spaces and gets no terminating zero; a name longer than LfNameWidth is
// cut. The field must hold at least LfNameWidth bytes.
void setRecordName(char *field, const std::string &name)
{
    std::memset(field, ' ', LfNameWidth);
    std::memcpy(field, name.data(), std::min<size_t>(LfNameWidth, name.size()));
}

} // namespace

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
    s.OlFlag = 100.0f;
    s.BusLV = 0.94f;
    s.BusHV = 1.06f;
    s.ImpedanceDataLevel = 3;
    s.ConvergenceMethod = 1;
    s.SlackVoltageFromPV = 1;
    return s;
}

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

void LoadFlowRecords::addLine(int32_t seqno, int32_t from, int32_t to, double r, double x, double b)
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
    l.LibRealVal5 = static_cast<float>(r);
    l.LibRealVal6 = static_cast<float>(x);
    l.LibRealVal7 = static_cast<float>(b);
    l.LibRealVal8 = static_cast<float>(3 * r);
    l.LibRealVal9 = static_cast<float>(3 * x);
    l.Rating = 1.0f;
    lines.push_back(l);
}

// The reference returned lets a caller adjust the record afterwards, for example to set a phase
// shift or mark a winding as earthed. It stays valid while more transformers are added, because a
// deque does not move its elements when it grows at the end.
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
        // Gives 41 for the first winding and 42 for the second.
        wd.TypeCode = 4 + 36 + w + 1;
        wd.Busbar1 = busbar[w];
        wd.InService = 1;
        wd.LibRealVal1 = static_cast<float>(mva);
        wd.LibRealVal2 = static_cast<float>(kv[w]);
        // Each winding takes half, so 10 per cent reactance becomes 5 and 5. The same halves are
        // written again to LibRealVal6 and LibRealVal7.
        wd.LibRealVal4 = static_cast<float>(rPercent / 2);
        wd.LibRealVal5 = static_cast<float>(xPercent / 2);
        wd.LibRealVal6 = static_cast<float>(rPercent / 2);
        wd.LibRealVal7 = static_cast<float>(xPercent / 2);
        wd.Connection = connection[w];
    }
    return t;
}

void LoadFlowRecords::addInfeed(int32_t seqno, int32_t busbar, double v, double mva3, double xr, double mva1)
{
    TLfInfiniteGeneratorData g{};
    g.Seqno = seqno;
    g.TypeCode = 8;
    g.Busbar1 = busbar;
    g.InService = 1;
    setRecordName(g.Name, "G" + std::to_string(seqno));
    g.RealVal1 = static_cast<float>(v);
    g.RealVal3 = static_cast<float>(mva3);
    g.RealVal4 = static_cast<float>(xr);
    g.RealVal5 = static_cast<float>(mva1);
    infeeds.push_back(g);
}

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

// Relies on addLoad appending at the end: back() is the record just made, and only its kind
// changes, so g and b sit in the fields a load uses for p and q.
void LoadFlowRecords::addAdmittance(int32_t seqno, int32_t busbar, double g, double b)
{
    addLoad(seqno, busbar, g, b);
    shunts.back().Kind = 9;
}

// The bus loop must run first, since branches and generators look up the voltage and type it
// stores. They must name buses of the case: the maps' operator[] yields 0 for an unknown number.
LoadFlowRecords matpowerRecords(const bench::MatpowerCase &mpc)
{
    LoadFlowRecords r;
    r.setup = defaultLoadFlowSetup();
    r.setup.BasePower = static_cast<float>(mpc.baseMva);
    std::map<int, double> kv;
    std::map<int, int> type;
    for (const auto &bus : mpc.bus) {
        const int n = static_cast<int>(bus[0]);
        // A bus without a base voltage is taken as 1 kV, so winding voltages derived from it are
        // not zero.
        kv[n] = bus[9] > 0.0 ? bus[9] : 1.0;
        type[n] = static_cast<int>(bus[1]);
        r.addBusbar(n, kv[n]);
        if (bus[2] != 0.0 || bus[3] != 0.0)
            r.addLoad(n, n, bus[2], bus[3]);
        // The case gives shunts in MW and MVAr at 1 pu voltage, so 19 MVAr on a 100 MVA base
        // becomes 0.19. The offset keeps the number apart from the load's: bus 7 can own shunts 7
        // and 100007. This holds while bus numbers stay below 100000.
        if (bus[4] != 0.0 || bus[5] != 0.0)
            r.addAdmittance(100000 + n, n, bus[4] / mpc.baseMva, bus[5] / mpc.baseMva);
    }
    int32_t seqno = 1;
    for (const auto &br : mpc.branch) {
        const int from = static_cast<int>(br[0]), to = static_cast<int>(br[1]);
        // A ratio of 0 marks a line in MATPOWER, but a branch with a phase shift still needs a
        // transformer; it then gets ratio 1 below.
        if (br[8] == 0.0 && br[9] == 0.0) {
            r.addLine(seqno++, from, to, br[2], br[3], br[4]);
            continue;
        }
        // Per cent on a rating of the study's base is per cent on that base; the from winding
        // is rated at the ratio times its busbar's voltage, the impedance halved between the
        // windings, which in series through the star point give the case's branch.
        const double ratio = br[8] == 0.0 ? 1.0 : br[8];
        // With ratio 0.95 between busbars of 100 kV and 20 kV the windings are rated 95 kV and 20
        // kV, and a reactance of 0.1 pu is passed as 10 per cent.
        TransformerRecords &t = r.addTransformer(seqno++, from, to, mpc.baseMva, ratio * kv[from], kv[to],
                                                 br[2] * 100.0, br[3] * 100.0, 1, 1);
        t.windings[0].LibRealVal3 = static_cast<float>(br[9]);
    }
    for (const auto &g : mpc.gen) {
        if (g[7] <= 0.0)
            continue;
        const int bus = static_cast<int>(g[0]);
        // The bus type decides the record: type 3 is the slack and becomes an infeed, type 2 holds
        // voltage and active power, and otherwise active and reactive power are both given.
        if (type[bus] == 3)
            r.addInfeed(seqno++, bus, g[5]);
        else if (type[bus] == 2)
            r.addGenerator(seqno++, bus, 2, g[5], g[1], 0.0);
        else
            r.addGenerator(seqno++, bus, 3, g[5], g[1], g[2]);
    }
    return r;
}

namespace {

// The check is not fatal, so the remaining records are still passed and each failing entry is
// named.
void expectNoEngineError(int32_t error, const char *entry)
{
    EXPECT_EQ(error, 0) << entry;
}

} // namespace

int32_t solveThroughEntries(const LoadFlowRecords &records)
{
    int32_t error = 0;
    SetupCalculation(&records.setup, &error);
    expectNoEngineError(error, "SetupCalculation");
    for (const auto &b : records.busbars) {
        LoadBusbarData(&b, &error);
        expectNoEngineError(error, "LoadBusbarData");
    }
    for (const auto &l : records.lines) {
        LoadLineData(&l, &error);
        expectNoEngineError(error, "LoadLineData");
    }
    for (const auto &t : records.taps) {
        LoadTapData(&t, &error);
        expectNoEngineError(error, "LoadTapData");
    }
    for (const auto &t : records.transformers) {
        // The program's record references its winding records and their neutral earths.
        TLfTxData tx = t.tx;
        // The records are const, so the pointers are set in local copies. They are valid only
        // until the end of this pass of the loop.
        std::array<TLfWindingData, 4> windings = t.windings;
        for (int w = 0; w < tx.WindingCount; ++w) {
            // A winding not marked as earthed passes null. WindingCount must not exceed 4, the
            // size of these arrays.
            windings[w].NeutralEarth = t.earthed[w] ? const_cast<TLfNeutralEarthData *>(&t.neutral[w]) : nullptr;
            tx.Windings[w] = &windings[w];
        }
        LoadTxData(&tx, &error);
        expectNoEngineError(error, "LoadTxData");
    }
    for (const auto &g : records.infeeds) {
        LoadInfiniteGeneratorData(&g, &error);
        expectNoEngineError(error, "LoadInfiniteGeneratorData");
    }
    for (const auto &m : records.machines) {
        LoadSyncMachineData(&m, &error);
        expectNoEngineError(error, "LoadSyncMachineData");
    }
    for (const auto &s : records.shunts) {
        LoadShuntData(&s, &error);
        expectNoEngineError(error, "LoadShuntData");
    }
    for (const auto &s : records.sections) {
        LoadBusSectionData(&s, &error);
        expectNoEngineError(error, "LoadBusSectionData");
    }
    // Starts non-zero, so a 0 returned was written by the solve.
    int32_t status = 1;
    SolveCalculation(&status);
    return status;
}

std::vector<TLfBusbarResult> fetchBusbarResults()
{
    std::vector<TLfBusbarResult> results;
    int32_t error = 0;
    for (;;) {
        // Reset before each call, so an entry that leaves the pointer alone ends the loop. An
        // error ends it too, and the results read so far are returned.
        TLfBusbarResult *r = nullptr;
        GetBusbarResult(&r, &error);
        EXPECT_EQ(error, 0);
        if (!r || error)
            break;
        results.push_back(*r);
    }
    return results;
}

} // namespace vostrel::recordfixture
