#pragma once
// The fault engine's reference cases of tests/data/fault: each case's network and solved
// state as a load-flow block, written from the values its README gives, and the rows of its
// expected.csv.

#include "tests/support/SourcePaths.h"
#include "engines/quindar/QuindarRecords.h"
#include "engines/numerics/TdfBlock.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace faultcases {

using Complex = std::complex<double>;

inline std::string caseFile(const std::string &name, const std::string &file)
{
    return std::string(sourcepaths::FaultData()) + "/" + name + "/" + file;
}

// One expected row: its first cell (a label) and the numbers after it.
struct ExpectedRow {
    std::string label;
    std::vector<double> values;
};

// A file that is missing or holds no row is refused, so a test that loops over the rows cannot
// pass on none.
inline std::vector<ExpectedRow> expectedRows(const std::string &name, const std::string &file = "expected.csv")
{
    const std::string path = caseFile(name, file);
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be opened");
    std::vector<ExpectedRow> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream cells(line);
        ExpectedRow row;
        std::getline(cells, row.label, ',');
        std::string cell;
        while (std::getline(cells, cell, ','))
            row.values.push_back(std::stod(cell));
        rows.push_back(row);
    }
    if (rows.empty())
        throw std::runtime_error(path + ": no expected row");
    return rows;
}

// A block under construction: busbars, lines, two-winding transformers, sources and loads.
class BlockBuilder {
public:
    explicit BlockBuilder(double baseMva) { c_.baseMva = baseMva; }

    // A busbar on its own node with its solved voltage (magnitude pu, angle degrees).
    int busbar(int32_t seqno, double kv, double vm = 1.0, double vaDeg = 0.0)
    {
        const int node = static_cast<int>(c_.nodes.size());
        c_.nodes.push_back({seqno, kv, 1, 0, vm, vaDeg * M_PI / 180.0});
        c_.busbars.push_back({seqno, node, {}});
        return node;
    }

    int internalNode()
    {
        c_.nodes.push_back({0, 0.0, 1, 0, 1.0, 0.0});
        return static_cast<int>(c_.nodes.size()) - 1;
    }

    // A line (type code 2) in per unit, without charging unless given.
    void line(int32_t seqno, int from, int to, Complex z1, Complex z0, double b1 = 0.0, int32_t typeCode = 2)
    {
        vostrel::TdfBranch b;
        b.typeCode = typeCode;
        b.seqno = seqno;
        b.fromNode = from;
        b.toNode = to;
        b.inService = 1;
        b.r1 = z1.real();
        b.x1 = z1.imag();
        b.b1 = b1;
        b.r0 = z0.real();
        b.x0 = z0.imag();
        c_.branches.push_back(b);
    }

    // A two-winding transformer as the load flow hands it over: a star of two windings, the
    // impedance halved between them. Connections as the block codes them for each winding
    // seen from its busbar: "YN" earthed star, "Y" star, "D" delta. The neutral earth given
    // is the second winding's; the phase shift the first winding's.
    void transformer(int32_t seqno, int from, int to, Complex z, Complex z0, const std::string &hv,
                     const std::string &lv, int32_t neutralSeqno = 0, double shiftDeg = 0.0)
    {
        // The star point stands behind the first winding's shift, as a solved state has it.
        const int star = internalNode();
        c_.nodes[star].va = c_.nodes[from].va - shiftDeg * M_PI / 180.0;
        int index = 0;
        for (const auto &[node, connection] : {std::pair{from, hv}, std::pair{to, lv}}) {
            vostrel::TdfBranch b;
            b.typeCode = 41 + index;
            b.seqno = seqno;
            b.fromNode = node;
            b.toNode = star;
            b.inService = 1;
            b.r1 = z.real() / 2;
            b.x1 = z.imag() / 2;
            b.r0 = z0.real() / 2;
            b.x0 = z0.imag() / 2;
            b.shift = index == 0 ? shiftDeg * M_PI / 180.0 : 0.0;
            if (connection == "YN") {
                b.earthFrom = b.earthTo = 0;
                b.neutralEarth = index == 1 ? neutralSeqno : 0;
            } else if (connection == "D") {
                b.earthFrom = 2;
                b.earthTo = 0;
            } else {
                b.earthFrom = b.earthTo = 1;
            }
            c_.branches.push_back(b);
            ++index;
        }
    }

    // A source (type code 8) with its sequence impedances (per unit) and solved output.
    void source(int32_t seqno, int node, Complex z1, Complex z2, Complex z0, Complex generated = {},
                int32_t typeCode = 8, double ratingMva = 0.0)
    {
        vostrel::TdfSource s;
        s.typeCode = typeCode;
        s.seqno = seqno;
        s.node = node;
        s.inService = 1;
        s.r1 = z1.real();
        s.x1 = z1.imag();
        s.r2 = z2.real();
        s.x2 = z2.imag();
        s.r0 = z0.real();
        s.x0 = z0.imag();
        s.p = generated.real() * c_.baseMva;
        s.q = generated.imag() * c_.baseMva;
        s.ratingMva = ratingMva;
        c_.sources.push_back(s);
    }

    // A motor, unearthed, with its impedance in positive and negative sequence and the power it
    // drew before the fault: an induction motor (type code 7) or a synchronous machine (type
    // code 8) marked as a motor.
    void motor(int32_t seqno, int node, int32_t typeCode, Complex z, Complex drawn)
    {
        source(seqno, node, z, z, {}, -drawn, typeCode);
        c_.sources.back().motor = 1;
    }

    // A load (type code 9) as the admittance that draws its power at the solved voltage.
    void load(int32_t seqno, int node, Complex y)
    {
        vostrel::TdfLoad l;
        l.typeCode = 9;
        l.seqno = seqno;
        l.node = node;
        l.inService = 1;
        l.g = y.real();
        l.b = y.imag();
        const vostrel::TdfNode &n = c_.nodes[node];
        const Complex drawn = std::conj(y) * n.vm * n.vm;
        l.p = drawn.real() * c_.baseMva;
        l.q = drawn.imag() * c_.baseMva;
        c_.loads.push_back(l);
    }

    Complex voltage(int node) const { return std::polar(c_.nodes[node].vm, c_.nodes[node].va); }
    vostrel::TdfContents &contents() { return c_; }
    std::vector<uint8_t> bytes() const { return vostrel::writeTdfBlock(c_); }

private:
    vostrel::TdfContents c_;
};

// A set-up record for a fault at one element (or, with type code 0, at every busbar); the
// impedances in ohms.
inline TQfSetupData faultSetup(int32_t faultType, int32_t typeCode, int32_t seqno, float position = 0.0f,
                               Complex zFault = {}, Complex zEarth = {}, bool motorsFeed = true)
{
    TQfSetupData s;
    std::memset(&s, ' ', sizeof s);
    s.LocationOption = typeCode == 0 ? QfEveryBusbar : QfAtElement;
    s.FaultType = faultType;
    s.ElementTypeCode = typeCode;
    s.ElementSeqno = seqno;
    s.Position = position;
    s.FaultResistance = static_cast<float>(zFault.real());
    s.FaultReactance = static_cast<float>(zFault.imag());
    s.EarthResistance = static_cast<float>(zEarth.real());
    s.EarthReactance = static_cast<float>(zEarth.imag());
    s.ReactanceOption = 1;
    s.OutputOption = 3;
    s.RealVal6 = 1.0f;
    s.CalculationMode = 0;
    s.MotorContribution = motorsFeed ? 1 : 0;
    return s;
}

} // namespace faultcases
