#include "engines/numerics/TdfBlock.h"

#include <bit>
#include <cstring>

namespace vostrel {

namespace {

static_assert(std::endian::native == std::endian::little, "the block is written as the machine holds it");

class TdfWriter {
public:
    void i32(int32_t v) { put(&v, sizeof v); }
    void u32(uint32_t v) { put(&v, sizeof v); }
    void f64(double v) { put(&v, sizeof v); }
    void text(const std::string &v) { put(v.data(), v.size()); }
    std::vector<uint8_t> bytes;

private:
    void put(const void *p, size_t n)
    {
        const size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, p, n);
    }
};

class TdfReader {
public:
    TdfReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    int32_t i32() { int32_t v; get(&v, sizeof v); return v; }
    uint32_t u32() { uint32_t v; get(&v, sizeof v); return v; }
    double f64() { double v; get(&v, sizeof v); return v; }
    // A blank-filled text of n characters, its trailing blanks dropped.
    std::string text(size_t n)
    {
        std::string v(n, ' ');
        get(v.data(), n);
        v.erase(v.find_last_not_of(' ') + 1);
        return v;
    }
    size_t left() const { return size_ - at_; }

private:
    void get(void *p, size_t n)
    {
        if (left() < n)
            throw TdfError("load-flow block: truncated");
        std::memcpy(p, data_ + at_, n);
        at_ += n;
    }
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

constexpr size_t kNodeBytes = 4 * 3 + 8 * 3;
constexpr size_t kBranchBytes = 4 * 5 + 8 * 8 + 4 * 2 + 8 * 4 + 4 + 8 * 4; // the first version's
constexpr size_t kSourceBytes = 4 * 4 + 8 * 8;
constexpr size_t kBranchAddedBytes = 4;
constexpr size_t kSourceAddedBytes = 8 + 4 * 2;
constexpr size_t kBusbarBytes = 4 * 2;
constexpr size_t kBusSectionBytes = 4 * 4;
constexpr size_t kLoadBytes = 4 * 4 + 8 * 4;

// A count read from the block must fit in what is left of it.
uint32_t tdfCount(TdfReader &in, size_t entryBytes, const char *what)
{
    const uint32_t n = in.u32();
    if (entryBytes != 0 && n > in.left() / entryBytes)
        throw TdfError(std::string("load-flow block: more ") + what + " than the block holds");
    return n;
}

void checkNode(int32_t node, size_t nodes)
{
    if (node < 0 || static_cast<size_t>(node) >= nodes)
        throw TdfError("load-flow block: a reference to a node that does not exist");
}

} // namespace

std::vector<uint8_t> writeTdfBlock(const TdfContents &c)
{
    TdfWriter out;
    out.bytes.reserve(4 * 2 + 8 * 2 + 4 + 4 * 6 + c.nodes.size() * kNodeBytes
                      + c.branches.size() * (kBranchBytes + kBranchAddedBytes)
                      + c.sources.size() * (kSourceBytes + kSourceAddedBytes) + c.loads.size() * kLoadBytes
                      + c.busbars.size() * (kBusbarBytes + kTdfBusbarNameWidth)
                      + c.busSections.size() * kBusSectionBytes
                      + 4 * (2 * c.branches.size() + c.sources.size() + c.loads.size())
                      + 8 * c.branches.size() + 4 * c.loads.size() + 8 * 8 * c.sources.size()
                      + 6 * 8 * c.loads.size());
    out.u32(kTdfMagic);
    out.u32(kTdfVersion);
    out.f64(c.baseMva);
    out.f64(c.frequency);
    out.i32(c.status);
    out.u32(static_cast<uint32_t>(c.nodes.size()));
    for (const TdfNode &n : c.nodes) {
        out.i32(n.busbar);
        out.f64(n.kv);
        out.i32(n.energised);
        out.i32(n.island);
        out.f64(n.vm);
        out.f64(n.va);
    }
    out.u32(static_cast<uint32_t>(c.branches.size()));
    for (const TdfBranch &b : c.branches) {
        for (int32_t v : {b.typeCode, b.seqno, b.fromNode, b.toNode, b.inService})
            out.i32(v);
        for (double v : {b.r1, b.x1, b.b1, b.r0, b.x0, b.b0, b.ratio, b.shift})
            out.f64(v);
        out.i32(b.earthFrom);
        out.i32(b.earthTo);
        for (double v : {b.neutralFromR, b.neutralFromX, b.neutralToR, b.neutralToX})
            out.f64(v);
        out.i32(b.tapPosition);
        for (double v : {b.pFrom, b.qFrom, b.pTo, b.qTo})
            out.f64(v);
        out.i32(b.neutralEarth);
    }
    out.u32(static_cast<uint32_t>(c.sources.size()));
    for (const TdfSource &s : c.sources) {
        for (int32_t v : {s.typeCode, s.seqno, s.node, s.inService})
            out.i32(v);
        for (double v : {s.r1, s.x1, s.r2, s.x2, s.r0, s.x0, s.p, s.q, s.ratingMva})
            out.f64(v);
        out.i32(s.neutralEarth);
        out.i32(s.motor);
    }
    out.u32(static_cast<uint32_t>(c.loads.size()));
    for (const TdfLoad &l : c.loads) {
        for (int32_t v : {l.typeCode, l.seqno, l.node, l.inService})
            out.i32(v);
        for (double v : {l.p, l.q, l.g, l.b})
            out.f64(v);
    }
    out.u32(static_cast<uint32_t>(c.busbars.size()));
    for (const TdfBusbar &b : c.busbars) {
        out.i32(b.seqno);
        out.i32(b.node);
    }
    out.u32(static_cast<uint32_t>(c.busSections.size()));
    for (const TdfBusSection &s : c.busSections)
        for (int32_t v : {s.seqno, s.busbar1, s.busbar2, s.closed})
            out.i32(v);
    for (const TdfBusbar &b : c.busbars) {
        std::string name = b.name.substr(0, kTdfBusbarNameWidth);
        name.resize(kTdfBusbarNameWidth, ' ');
        out.text(name);
    }
    for (const TdfBranch &b : c.branches) {
        out.i32(b.busbarFrom);
        out.i32(b.busbarTo);
    }
    for (const TdfSource &s : c.sources)
        out.i32(s.busbar);
    for (const TdfLoad &l : c.loads)
        out.i32(l.busbar);
    for (const TdfBranch &b : c.branches)
        out.f64(b.xc);
    for (const TdfLoad &l : c.loads)
        out.i32(l.shuntType);
    for (const TdfSource &s : c.sources) {
        for (double v : s.circuit)
            out.f64(v);
        out.f64(s.slip);
    }
    for (const TdfLoad &l : c.loads)
        for (double v : {l.pPower, l.qPower, l.pCurrent, l.qCurrent, l.pImpedance, l.qImpedance})
            out.f64(v);
    return std::move(out.bytes);
}

TdfContents readTdfBlock(const uint8_t *data, size_t size)
{
    if (!data)
        throw TdfError("load-flow block: no data");
    TdfReader in(data, size);
    if (in.u32() != kTdfMagic)
        throw TdfError("load-flow block: not a load-flow block");
    const uint32_t version = in.u32();
    if (version < kTdfFirstVersion || version > kTdfVersion)
        throw TdfError("load-flow block: version " + std::to_string(version) + " is not known");
    TdfContents c;
    c.version = version;
    c.baseMva = in.f64();
    c.frequency = in.f64();
    c.status = in.i32();
    c.nodes.resize(tdfCount(in, kNodeBytes, "nodes"));
    for (TdfNode &n : c.nodes) {
        n.busbar = in.i32();
        n.kv = in.f64();
        n.energised = in.i32();
        n.island = in.i32();
        n.vm = in.f64();
        n.va = in.f64();
    }
    const bool first = version == kTdfFirstVersion;
    c.branches.resize(tdfCount(in, kBranchBytes + (first ? 0 : kBranchAddedBytes), "branches"));
    for (TdfBranch &b : c.branches) {
        for (int32_t *v : {&b.typeCode, &b.seqno, &b.fromNode, &b.toNode, &b.inService})
            *v = in.i32();
        for (double *v : {&b.r1, &b.x1, &b.b1, &b.r0, &b.x0, &b.b0, &b.ratio, &b.shift})
            *v = in.f64();
        b.earthFrom = in.i32();
        b.earthTo = in.i32();
        for (double *v : {&b.neutralFromR, &b.neutralFromX, &b.neutralToR, &b.neutralToX})
            *v = in.f64();
        b.tapPosition = in.i32();
        for (double *v : {&b.pFrom, &b.qFrom, &b.pTo, &b.qTo})
            *v = in.f64();
        if (!first)
            b.neutralEarth = in.i32();
        checkNode(b.fromNode, c.nodes.size());
        checkNode(b.toNode, c.nodes.size());
    }
    c.sources.resize(tdfCount(in, kSourceBytes + (first ? 0 : kSourceAddedBytes), "sources"));
    for (TdfSource &s : c.sources) {
        for (int32_t *v : {&s.typeCode, &s.seqno, &s.node, &s.inService})
            *v = in.i32();
        for (double *v : {&s.r1, &s.x1, &s.r2, &s.x2, &s.r0, &s.x0, &s.p, &s.q})
            *v = in.f64();
        if (!first) {
            s.ratingMva = in.f64();
            s.neutralEarth = in.i32();
            s.motor = in.i32();
        }
        checkNode(s.node, c.nodes.size());
    }
    c.loads.resize(tdfCount(in, kLoadBytes, "loads"));
    for (TdfLoad &l : c.loads) {
        for (int32_t *v : {&l.typeCode, &l.seqno, &l.node, &l.inService})
            *v = in.i32();
        for (double *v : {&l.p, &l.q, &l.g, &l.b})
            *v = in.f64();
        checkNode(l.node, c.nodes.size());
    }
    if (first) {
        for (size_t i = 0; i < c.nodes.size(); ++i)
            if (c.nodes[i].busbar != 0)
                c.busbars.push_back({c.nodes[i].busbar, static_cast<int32_t>(i), {}});
    } else {
        c.busbars.resize(tdfCount(in, kBusbarBytes, "busbars"));
        for (TdfBusbar &b : c.busbars) {
            b.seqno = in.i32();
            b.node = in.i32();
            checkNode(b.node, c.nodes.size());
        }
        c.busSections.resize(tdfCount(in, kBusSectionBytes, "bus sections"));
        for (TdfBusSection &s : c.busSections)
            for (int32_t *v : {&s.seqno, &s.busbar1, &s.busbar2, &s.closed})
                *v = in.i32();
        if (version >= 3) {
            for (TdfBusbar &b : c.busbars)
                b.name = in.text(kTdfBusbarNameWidth);
            for (TdfBranch &b : c.branches) {
                b.busbarFrom = in.i32();
                b.busbarTo = in.i32();
            }
            for (TdfSource &s : c.sources)
                s.busbar = in.i32();
            for (TdfLoad &l : c.loads)
                l.busbar = in.i32();
        }
        if (version >= 4) {
            for (TdfBranch &b : c.branches)
                b.xc = in.f64();
            for (TdfLoad &l : c.loads)
                l.shuntType = in.i32();
        }
        if (version >= 5)
            for (TdfSource &s : c.sources) {
                for (double &v : s.circuit)
                    v = in.f64();
                s.slip = in.f64();
            }
        if (version >= 6)
            for (TdfLoad &l : c.loads)
                for (double *v : {&l.pPower, &l.qPower, &l.pCurrent, &l.qCurrent, &l.pImpedance, &l.qImpedance})
                    *v = in.f64();
    }
    if (in.left() != 0)
        throw TdfError("load-flow block: bytes after the last section");
    return c;
}

} // namespace vostrel
