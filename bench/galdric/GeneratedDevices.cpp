#include "bench/galdric/GeneratedDevices.h"

#include "engines/galdric/DeviceRecords.h"
#include "engines/galdric/ProtectionRun.h"
#include "engines/numerics/TdfBlock.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>

namespace {

void Fixed(char *field, int width, const std::string &text) {
  std::memset(field, ' ', size_t(width));
  std::memcpy(field, text.data(), std::min(text.size(), size_t(width)));
}

} // namespace

void LoadDevices(galdric::ProtectionRun &run, const vostrel::TdfContents &c) {
  int32_t seqno = 0;
  for (const vostrel::TdfBranch &br : c.branches) {
    if (!br.inService || br.busbarFrom == 0)
      continue;
    // The load current at the first end, from the solved voltages through the branch's pi model.
    const vostrel::TdfNode &node = c.nodes[size_t(br.fromNode)], &far = c.nodes[size_t(br.toNode)];
    const std::complex<double> vf = std::polar(node.vm, node.va - br.shift), vt = std::polar(far.vm, far.va);
    const std::complex<double> z(br.r1, br.x1);
    const double perUnit = std::abs(z) > 0 ? std::abs((vf / br.ratio - vt) / z / br.ratio) + std::abs(br.b1 / 2 * vf) : 0;
    const double amps = perUnit * c.baseMva / (std::sqrt(3.0) * node.kv) * 1000;
    galdric::TStdRelayRec r{};
    galdric::TProtLinkRec link{};
    r.Head.Seqno = ++seqno;
    r.Head.TypeCode = galdric::ProtectionDeviceTypeCode;
    r.Head.ParentTc = br.typeCode >= 41 ? 4 : br.typeCode;
    r.Head.ParentSeq = br.seqno;
    r.Head.Busbar1 = br.busbarFrom;
    link.Seqno = seqno;
    link.TypeCode = 6;
    link.ParentTc = r.Head.ParentTc;
    link.ParentSeq = br.seqno;
    link.Busbar1 = br.busbarFrom;
    link.RealVal3 = 80;
    r.Head.LinkCount = 1;
    r.Head.Links = &link;
    Fixed(r.Head.ElementName, galdric::NameWidth, "R" + std::to_string(seqno));
    r.Head.RealVal2 = float(std::max(50.0, 1.5 * amps));
    r.Head.StageFlags = 1 | 4 | 2;
    r.RealVal5 = 1.0f;
    r.RealVal6 = 0.1f;
    r.LibRealVal2 = 0.14f;
    r.LibRealVal3 = 0.02f;
    r.LibRealVal7 = 1.01f;
    r.LibRealVal6 = 20.0f;
    run.addDevice(galdric::DeviceFromStdRelay(r));
  }
  for (const vostrel::TdfLoad &l : c.loads) {
    if (!l.inService || l.busbar == 0 || l.typeCode != 9)
      continue;
    const vostrel::TdfNode &node = c.nodes[size_t(l.node)];
    const double amps = std::hypot(l.p, l.q) / (std::sqrt(3.0) * node.kv * std::max(node.vm, 0.5)) * 1000;
    const double rating = std::max(10.0, 2 * amps);
    galdric::TMpCurveRec curve{};
    curve.Count = 3;
    const float x[3] = {float(3 * rating), float(10 * rating), float(30 * rating)}, y[3] = {100, 1, 0.01f};
    for (int i = 0; i < 3; ++i) {
      curve.X[i] = x[i];
      curve.Y[i] = y[i];
    }
    galdric::TNonIdmtDeviceRec f{};
    f.Seqno = ++seqno;
    f.TypeCode = galdric::ProtectionDeviceTypeCode;
    f.ParentTc = 9;
    f.ParentSeq = l.seqno;
    f.Busbar1 = l.busbar;
    Fixed(f.ElementName, galdric::NameWidth, "F" + std::to_string(seqno));
    f.Setting = float(rating);
    f.Curve = &curve;
    run.addDevice(galdric::DeviceFromNonIdmt(f, galdric::DeviceKind::Fuse));
  }
}

