#include "engines/galdric/ProtectionRun.h"

#include "engines/common/EngineError.h"
#include "engines/galdric/ArcingCurrent.h"
#include "engines/galdric/DeviceRecords.h"
#include "engines/galdric/OperatingTimes.h"
#include "engines/numerics/DisjointSets.h"
#include "engines/numerics/FaultNetwork.h"
#include "engines/numerics/TdfBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

namespace galdric {

using quindar::Complex;
using quindar::FaultNetwork;
using quindar::FaultOutcome;
using quindar::FaultSpec;

namespace {

constexpr double Sqrt3 = 1.7320508075688772;
constexpr double RadToDeg = 180.0 / M_PI;
const Complex OperatorA(-0.5, Sqrt3 / 2.0);
// A fault that is never cleared uses this much of a cable's withstand.
constexpr float UnclearedWithstand = 10000.0f;

enum WithstandStatus : int32_t {
  WithstandBelowRating = 1,
  WithstandWithin = 2,
  WithstandWithinSlow = 3,
  WithstandRegion = 4,
  WithstandExceeded = 5,
  WithstandUncleared = 6,
};

std::array<Complex, 3> Phases(const std::array<Complex, 3> &s) {
  return {s[0] + s[1] + s[2], s[2] + OperatorA * OperatorA * s[0] + OperatorA * s[1],
          s[2] + OperatorA * s[0] + OperatorA * OperatorA * s[1]};
}

double Degrees(Complex c) { return std::abs(c) > 0.0 ? std::arg(c) * RadToDeg : 0.0; }

float F(double v) { return std::isfinite(v) ? float(v) : 0.0f; }

bool IsBranchCode(int32_t tc) { return tc == 2 || tc == 3 || tc == 14 || (tc >= 41 && tc <= 44); }
bool IsSourceCode(int32_t tc) { return tc == 7 || tc == 8 || tc == 15; }

// Where a device measures, or where a switch opens: a branch end or a one-port element.
struct Place {
  int branch = -1;
  bool atTo = false;
  int source = -1;
  int load = -1;
  int section = -1;
  bool found() const { return branch >= 0 || source >= 0 || load >= 0 || section >= 0; }
};

// The key of an opened place: 0 a branch at its first end, 4 at its second, 1 a source, 2 a load,
// 3 a bus section.
std::pair<int, int> OpenedKey(const Place &p) {
  if (p.branch >= 0)
    return {p.atTo ? 4 : 0, p.branch};
  if (p.source >= 0)
    return {1, p.source};
  if (p.load >= 0)
    return {2, p.load};
  return {3, p.section};
}

bool isOut(const std::vector<char> &out, int index) { return index < int(out.size()) && out[size_t(index)]; }

template <typename List>
typename List::value_type *HandOut(List &list, size_t &cursor) {
  return cursor < list.size() ? &list[cursor++] : nullptr;
}

} // namespace

struct ProtectionRun::Parts {
  std::optional<vostrel::TdfContents> block;
  // The block's elements by (list, type code, sequence number), in block order: 0 bus sections,
  // 1 branches, 2 sources, 3 loads.
  std::unordered_map<uint64_t, std::vector<int>> elementIndex;
  static uint64_t elementKey(int list, int32_t tc, int32_t seq) {
    return (uint64_t(uint32_t(list)) << 56) ^ (uint64_t(uint32_t(tc) & 0xffffff) << 32) ^ uint64_t(uint32_t(seq));
  }
  const std::vector<int> *indicesOf(int list, int32_t tc, int32_t seq) const {
    const auto at = elementIndex.find(elementKey(list, tc, seq));
    return at == elementIndex.end() ? nullptr : &at->second;
  }
  void indexElements() {
    elementIndex.clear();
    const vostrel::TdfContents &b = *block;
    for (size_t i = 0; i < b.busSections.size(); ++i)
      elementIndex[elementKey(0, 10, b.busSections[i].seqno)].push_back(int(i));
    for (size_t i = 0; i < b.branches.size(); ++i)
      elementIndex[elementKey(1, b.branches[i].typeCode, b.branches[i].seqno)].push_back(int(i));
    for (size_t i = 0; i < b.sources.size(); ++i)
      elementIndex[elementKey(2, b.sources[i].typeCode, b.sources[i].seqno)].push_back(int(i));
    for (size_t i = 0; i < b.loads.size(); ++i)
      elementIndex[elementKey(3, b.loads[i].typeCode, b.loads[i].seqno)].push_back(int(i));
  }
  std::vector<Device> devices;
  std::vector<Place> measures;                 // per device
  std::vector<std::vector<Place>> opens;       // per device, per link
  std::vector<CableWithstand> cables;
  std::set<int32_t> seqnos;
  std::map<int32_t, Complex> impedance;        // machine seqno -> R + jX on its rating
  std::vector<std::string> notes;

  bool isSetUp = false;
  bool placed = false;
  TProtSetupRec setupRec{};
  int stageCounter = 0;
  std::unique_ptr<OperatingTimes> timer;
  std::set<std::pair<int, int>> openedPlaces; // (kind, index): 0 branch, 1 source, 2 load, 3 section
  double finishTime = 0;
  bool fed = true;
  bool runEnded = false;

  // The stage: its network, fault and outcome. The network with nothing opened and no branch
  // cut is factorised once and kept for the first stage of every fault on it.
  vostrel::TdfContents rebuilt;               // the stage's network when it had to be built anew
  const vostrel::TdfContents *stageNet = nullptr;
  std::vector<char> dead;                      // per node of the stage's network: no source reaches it
  std::vector<char> branchOut, shuntOut;       // taken out on the kept factors
  std::shared_ptr<FaultNetwork> network;
  // One intact network for the faults that keep the shunts and one for the arc-flash cases
  // that leave them out, each factorised once.
  struct Intact {
    std::shared_ptr<FaultNetwork> network;
    vostrel::TdfContents contents;
    std::map<int32_t, Complex> impedance;
    int32_t motors = -1;
    int32_t faultType = -1;
  };
  std::array<Intact, 2> intacts;
  // The arc-flash case of the fault, from LoadArcFlashData until the next set-up.
  std::optional<TArcFlashDataRec> arc;
  int shuntsOut() const { return arc && arc->ShuntFlag == 1 ? 1 : 0; }
  Intact &intact() { return intacts[size_t(shuntsOut())]; }
  // Scales the stage's fault to the arc-flash case's current; the fault current, kA.
  void arcFlashCase();
  // The fault's own base: the network last factorised for one of its stages, with the places
  // opened then. Later stages take out only what opened since, so a fault that opens many
  // switches stage after stage is factorised again only when the changes since grow too many.
  std::shared_ptr<FaultNetwork> faultBase;
  vostrel::TdfContents faultBaseContents;
  std::set<std::pair<int, int>> faultBaseOpened;
  bool keepFactors = true;
  bool elementsDone = true;                    // the element results of the stage are made
  void ensureElementResults() {
    if (!elementsDone) {
      elementsDone = true;
      elementResults();
    }
  }
  FaultSpec spec;
  FaultOutcome outcome;
  int faultNode = -1;
  int splitFrom = -1;                          // the faulted branch cut in two, and its second part
  int splitSecond = -1;
  bool calculated = false;
  bool timed = false;
  StagePlan plan;
  std::vector<DeviceCurrents> currents;
  std::vector<char> isolatedAfter;             // per block busbar, at the stage's end
  bool stability = false;                      // the results are those of the stability check

  // Withstand: per cable and phase, the A²s so far and the largest current.
  std::vector<std::array<double, 3>> cableI2t, cablePeak;

  // Results.
  bool hasResults = false;
  TSummaryResultRec summaryRec{};
  TStageInfoRec stageRec{};
  // Kept from stage to stage with their room: the blocks' room is reserved before a stage's
  // records point into it.
  std::array<std::vector<TDeviceResultRec>, DeviceKindCount> deviceResults;
  std::array<std::vector<TNonIdmtResultRec>, DeviceKindCount> nonIdmtResults;
  std::vector<TDeviceStageRec> deviceStages;
  std::vector<TNonIdmtStageRec> nonIdmtStages;
  std::array<size_t, DeviceKindCount> deviceCursor{}, nonIdmtCursor{};
  std::deque<TOperatedCbRec> operatedCbs;
  std::deque<TBusbarResultRec> busbarResults;
  std::map<int32_t, std::deque<TBranchResultRec>> branchResults;
  std::deque<TCableResultRec> cableResults;
  std::deque<TTxResultRec> txResults;
  std::deque<TWindingResultRec> windingResults;
  std::deque<TTxFaultRec> txFaults;
  std::map<int32_t, std::deque<TOnePortResultRec>> onePortResults;
  std::deque<TNeutralEarthResultRec> neutralResults;
  std::map<int32_t, size_t> branchCursor, onePortCursor;
  size_t operatedCursor = 0, busbarCursor = 0, cableCursor = 0, txCursor = 0, neutralCursor = 0;
  std::vector<std::string> stageLines;         // the run's listing, stage by stage
  std::vector<std::string> csvLines;

  const vostrel::TdfContents &contents() const { return *stageNet; }
  // Dead nodes and busbars with the places opened, and whether the fault is still fed.
  struct Reach {
    std::vector<char> deadNode, deadBusbar;
    bool faultFed = false;
  };
  Reach reach(const std::set<std::pair<int, int>> &opened);
  // The last reach of a network whose nodes did not change, by its opened places: a stage's end
  // is the next stage's start, and every fault's first stage starts from nothing opened.
  Reach lastReach;
  std::set<std::pair<int, int>> lastReachOpened;
  bool lastReachValid = false;
  bool cutFault() const {
    return setupRec.FaultedTypeCode != 1 && setupRec.FaultPosition > 0 && setupRec.FaultPosition < 100;
  }

  const vostrel::TdfContents &requireBlock() const {
    if (!block)
      throw EngineCodedError(kErrorNotSetUp, "no load-flow block has been passed (PassTDFBlock)");
    return *block;
  }

  // Each device's turn of its node's sequence quantities, worked out once for a network: the
  // kept factors serve stage after stage.
  std::vector<Complex> deviceTurn;              // 0 until worked out
  std::shared_ptr<const FaultNetwork> turnsOf;
  void keepTurnsOf(const std::shared_ptr<FaultNetwork> &net) {
    if (turnsOf != net || deviceTurn.size() != devices.size()) {
      turnsOf = net;
      deviceTurn.assign(devices.size(), Complex{});
    }
  }
  Place placeOf(int32_t tc, int32_t seq, int32_t busbar) const;
  Place measuringPlace(const Device &device) const;
  std::vector<Place> switchPlaces(const Device &device) const;
  void clearResults();
  vostrel::TdfContents stageContents(const std::set<std::pair<int, int>> &opened);
  std::vector<char> fedNodes(const vostrel::TdfContents &c) const;
  std::array<Complex, 3> placeCurrents(const FaultNetwork &net, const FaultOutcome &out, const FaultSpec &fault,
                                       const Place &p, int &node, Complex &turn) const;
  // What each device's elements measure, kept beside the devices so that a stage's pass over
  // them reads one array (-1: no element).
  std::vector<std::array<int8_t, MaxElements>> quantities;
  DeviceCurrents elementCurrents(size_t device, const std::array<Complex, 3> &seq, double kv) const;
  void deviceResultsOf(const StagePlan &plan, const std::vector<DeviceCurrents> &amps);
  void elementResults();
  void summaryResults();
};

// --- places ---

Place ProtectionRun::Parts::placeOf(int32_t tc, int32_t seq, int32_t busbar) const {
  const vostrel::TdfContents &b = *block;
  Place p;
  if (tc == 10) {
    if (const std::vector<int> *at = indicesOf(0, 10, seq))
      p.section = at->back();
    return p;
  }
  if (IsBranchCode(tc) || tc == 4) {
    // A transformer is found by any of its windings, the first in the block's order.
    std::vector<int> candidates;
    for (int32_t code = tc == 4 ? 41 : tc; code <= (tc == 4 ? 44 : tc); ++code)
      if (const std::vector<int> *at = indicesOf(1, code, seq))
        candidates.insert(candidates.end(), at->begin(), at->end());
    std::sort(candidates.begin(), candidates.end());
    for (int i : candidates) {
      const vostrel::TdfBranch &br = b.branches[size_t(i)];
      if (busbar == 0 || br.busbarFrom == busbar) {
        p.branch = i;
        p.atTo = false;
        return p;
      }
      if (tc != 4 && br.busbarTo == busbar) {
        p.branch = i;
        p.atTo = true;
        return p;
      }
    }
    return p;
  }
  if (IsSourceCode(tc)) {
    if (const std::vector<int> *at = indicesOf(2, tc, seq))
      p.source = at->back();
  } else if (tc == 9) {
    if (const std::vector<int> *at = indicesOf(3, tc, seq))
      p.load = at->back();
  }
  return p;
}

Place ProtectionRun::Parts::measuringPlace(const Device &device) const {
  const Place p = placeOf(device.ParentTc, device.ParentSeq, device.Busbar);
  if (!p.found() || p.section >= 0)
    throw EngineCodedError(kErrorNoElement, "device " + device.Name + ": its element (type code " +
                                                std::to_string(device.ParentTc) + ", sequence number " +
                                                std::to_string(device.ParentSeq) + ") at busbar " +
                                                std::to_string(device.Busbar) + " is not in the network");
  return p;
}

std::vector<Place> ProtectionRun::Parts::switchPlaces(const Device &device) const {
  std::vector<Place> places;
  for (const SwitchLink &link : device.Links) {
    const Place p = placeOf(link.ParentTc, link.ParentSeq, link.Busbar);
    if (!p.found())
      throw EngineCodedError(kErrorNoElement, "device " + device.Name + ": the element its switch " +
                                                  std::to_string(link.Seqno) + " opens (type code " +
                                                  std::to_string(link.ParentTc) + ", sequence number " +
                                                  std::to_string(link.ParentSeq) + ") is not in the network");
    places.push_back(p);
  }
  return places;
}

// --- the stage's network ---

std::vector<char> ProtectionRun::Parts::fedNodes(const vostrel::TdfContents &c) const {
  const int n = int(c.nodes.size());
  vostrel::DisjointSets sets(n);
  for (const vostrel::TdfBranch &br : c.branches)
    if (br.inService)
      sets.join(br.fromNode, br.toNode);
  std::vector<char> fedRoot(n, 0);
  for (const vostrel::TdfSource &s : c.sources)
    if (s.inService && (s.r1 != 0 || s.x1 != 0) && s.motor == 0 && c.nodes[s.node].energised)
      fedRoot[sets.root(s.node)] = 1;
  std::vector<char> fed(n, 0);
  for (int i = 0; i < n; ++i)
    fed[i] = fedRoot[sets.root(i)];
  return fed;
}

vostrel::TdfContents ProtectionRun::Parts::stageContents(const std::set<std::pair<int, int>> &opened) {
  vostrel::TdfContents c = *block;
  for (auto &[seqno, z] : impedance)
    for (vostrel::TdfSource &s : c.sources)
      if (s.typeCode == 8 && s.seqno == seqno) {
        // Per unit on the machine's rating, on the block's base.
        const Complex onBase = z * (c.baseMva / s.ratingMva);
        s.r1 = onBase.real();
        s.x1 = onBase.imag();
      }
  // An arc-flash case that disconnects the shunts leaves them out of its networks.
  if (shuntsOut())
    for (vostrel::TdfLoad &l : c.loads)
      if (l.typeCode == 9)
        l.inService = 0;
  splitFrom = splitSecond = -1;
  faultNode = -1;
  const int32_t tc = setupRec.FaultedTypeCode;
  if (tc == 2 || tc == 3 || tc == 14) {
    const Place p = placeOf(tc, setupRec.FaultedSeqno, 0);
    if (p.branch >= 0) {
      const double share = setupRec.FaultPosition / 100.0;
      vostrel::TdfBranch &first = c.branches[size_t(p.branch)];
      if (share <= 0.0) {
        faultNode = first.fromNode;
      } else if (share >= 1.0) {
        faultNode = first.toNode;
      } else {
        // The fault point cuts the branch in two; its voltage before the fault lies between
        // its ends'.
        vostrel::TdfNode point = c.nodes[size_t(first.fromNode)];
        const vostrel::TdfNode &to = c.nodes[size_t(first.toNode)];
        const Complex v = std::polar(point.vm, point.va) +
                          share * (std::polar(to.vm, to.va) - std::polar(point.vm, point.va));
        point.busbar = 0;
        point.vm = std::abs(v);
        point.va = std::arg(v);
        c.nodes.push_back(point);
        faultNode = int(c.nodes.size()) - 1;
        vostrel::TdfBranch second = first;
        for (double vostrel::TdfBranch::*field : {&vostrel::TdfBranch::r1, &vostrel::TdfBranch::x1,
                                                  &vostrel::TdfBranch::b1, &vostrel::TdfBranch::r0,
                                                  &vostrel::TdfBranch::x0, &vostrel::TdfBranch::b0}) {
          second.*field = first.*field * (1.0 - share);
          first.*field = first.*field * share;
        }
        first.toNode = faultNode;
        first.busbarTo = 0;
        second.fromNode = faultNode;
        second.busbarFrom = 0;
        splitFrom = p.branch;
        c.branches.push_back(second);
        splitSecond = int(c.branches.size()) - 1;
      }
    }
  }
  for (const auto &[kind, index] : opened) {
    if (kind == 0 || kind == 4) {
      // A switch at the second end of a cut branch opens its second part.
      const bool far = kind == 4 && index == splitFrom;
      c.branches[size_t(far ? splitSecond : index)].inService = 0;
    } else if (kind == 1) {
      c.sources[size_t(index)].inService = 0;
    } else if (kind == 2) {
      c.loads[size_t(index)].inService = 0;
    }
  }
  // Opened bus sections part the busbars they joined: the busbars on the far side of each
  // move to a node of their own, with every element that stands on them.
  for (const auto &[kind, index] : opened) {
    if (kind != 3)
      continue;
    vostrel::TdfBusSection &section = c.busSections[size_t(index)];
    section.closed = 0;
    std::map<int32_t, int> busbarIndex;
    for (size_t i = 0; i < c.busbars.size(); ++i)
      busbarIndex[c.busbars[i].seqno] = int(i);
    if (!busbarIndex.count(section.busbar1) || !busbarIndex.count(section.busbar2))
      continue;
    vostrel::DisjointSets sets(int(c.busbars.size()));
    for (const vostrel::TdfBusSection &s : c.busSections)
      if (s.closed && busbarIndex.count(s.busbar1) && busbarIndex.count(s.busbar2))
        sets.join(busbarIndex[s.busbar1], busbarIndex[s.busbar2]);
    const int side1 = sets.root(busbarIndex[section.busbar1]);
    const int side2 = sets.root(busbarIndex[section.busbar2]);
    if (side1 == side2)
      continue;
    const int oldNode = c.busbars[size_t(busbarIndex[section.busbar2])].node;
    c.nodes.push_back(c.nodes[size_t(oldNode)]);
    const int newNode = int(c.nodes.size()) - 1;
    std::set<int32_t> moved;
    for (size_t i = 0; i < c.busbars.size(); ++i)
      if (sets.root(int(i)) == side2) {
        c.busbars[i].node = newNode;
        moved.insert(c.busbars[i].seqno);
      }
    for (vostrel::TdfBranch &br : c.branches) {
      if (br.fromNode == oldNode && moved.count(br.busbarFrom))
        br.fromNode = newNode;
      if (br.toNode == oldNode && moved.count(br.busbarTo))
        br.toNode = newNode;
    }
    for (vostrel::TdfSource &s : c.sources)
      if (s.node == oldNode && moved.count(s.busbar))
        s.node = newNode;
    for (vostrel::TdfLoad &l : c.loads)
      if (l.node == oldNode && moved.count(l.busbar))
        l.node = newNode;
  }
  // A faulted busbar is placed once the sections have parted the busbars.
  if (tc == 1)
    for (const vostrel::TdfBusbar &bb : c.busbars)
      if (bb.seqno == setupRec.FaultedSeqno)
        faultNode = bb.node;
  const std::vector<char> fed = fedNodes(c);
  for (size_t i = 0; i < c.nodes.size(); ++i)
    if (!fed[i])
      c.nodes[i].energised = 0;
  return c;
}

std::array<Complex, 3> ProtectionRun::Parts::placeCurrents(const FaultNetwork &net, const FaultOutcome &out,
                                                           const FaultSpec &fault, const Place &p, int &node,
                                                           Complex &turn) const {
  std::array<Complex, 3> i{};
  node = -1;
  if (p.branch >= 0) {
    int branch = p.branch;
    if (branch == splitFrom && p.atTo)
      branch = splitSecond;
    const quindar::FaultBranch &br = net.branches[size_t(branch)];
    node = p.atTo ? br.to : br.from;
    if (!isOut(branchOut, branch))
      i = net.branchEndCurrents(out, branch, p.atTo, fault);
  } else if (p.source >= 0 || p.load >= 0) {
    const int shunt = p.source >= 0 ? p.source : int(contents().sources.size()) + p.load;
    node = net.shunts[size_t(shunt)].node;
    if (!isOut(shuntOut, shunt))
      i = net.shuntCurrents(out, shunt, fault);
  }
  if (node >= 0) {
    // The node's turn once: the negative sequence turns back the other way, the zero not at all.
    if (turn == Complex{})
      turn = net.unturned(node, quindar::Positive, 1.0);
    i[quindar::Positive] *= turn;
    i[quindar::Negative] *= std::conj(turn);
  }
  return i;
}

DeviceCurrents ProtectionRun::Parts::elementCurrents(size_t device, const std::array<Complex, 3> &seq,
                                                     double kv) const {
  DeviceCurrents amps{};
  if (!(kv > 0))
    return amps;
  const double perUnit = contents().baseMva / (Sqrt3 * kv) * 1000.0;
  const std::array<Complex, 3> ph = Phases(seq);
  const std::array<int8_t, MaxElements> &q = quantities[device];
  for (size_t e = 0; e < MaxElements && q[e] >= 0; ++e) {
    // The magnitudes without std::abs's guard against overflow: per-unit currents are far from it.
    switch (Quantity(q[e])) {
    case Quantity::PhaseA:
      amps[e] = std::sqrt(std::norm(ph[0])) * perUnit;
      break;
    case Quantity::PhaseB:
      amps[e] = std::sqrt(std::norm(ph[1])) * perUnit;
      break;
    case Quantity::PhaseC:
      amps[e] = std::sqrt(std::norm(ph[2])) * perUnit;
      break;
    case Quantity::Residual:
      amps[e] = 3.0 * std::sqrt(std::norm(seq[2])) * perUnit;
      break;
    }
  }
  return amps;
}

ProtectionRun::Parts::Reach ProtectionRun::Parts::reach(const std::set<std::pair<int, int>> &opened) {
  Reach r;
  bool sections = false;
  for (const auto &[kind, index] : opened)
    sections = sections || kind == 3;
  if (sections || cutFault()) {
    // The nodes themselves change: the network is built anew.
    const vostrel::TdfContents c = stageContents(opened);
    for (const vostrel::TdfNode &node : c.nodes)
      r.deadNode.push_back(node.energised ? 0 : 1);
    for (const vostrel::TdfBusbar &bb : c.busbars)
      r.deadBusbar.push_back(r.deadNode[size_t(bb.node)]);
    r.faultFed = faultNode >= 0 && !r.deadNode[size_t(faultNode)];
    return r;
  }
  const vostrel::TdfContents &b = *block;
  const int n = int(b.nodes.size());
  if (lastReachValid && lastReachOpened == opened) {
    r = lastReach;
    r.faultFed = faultNode >= 0 && faultNode < n && !r.deadNode[size_t(faultNode)];
    return r;
  }
  std::vector<char> branchOpen(b.branches.size(), 0), sourceOpen(b.sources.size(), 0);
  for (const auto &[kind, index] : opened) {
    if (kind == 0 || kind == 4)
      branchOpen[size_t(index)] = 1;
    else if (kind == 1)
      sourceOpen[size_t(index)] = 1;
  }
  vostrel::DisjointSets sets(n);
  for (size_t i = 0; i < b.branches.size(); ++i)
    if (b.branches[i].inService && !branchOpen[i])
      sets.join(b.branches[i].fromNode, b.branches[i].toNode);
  std::vector<char> fedRoot(size_t(n), 0);
  for (size_t i = 0; i < b.sources.size(); ++i) {
    const vostrel::TdfSource &s = b.sources[i];
    if (s.inService && !sourceOpen[i] && (s.r1 != 0 || s.x1 != 0) && s.motor == 0 && b.nodes[size_t(s.node)].energised)
      fedRoot[size_t(sets.root(s.node))] = 1;
  }
  r.deadNode.resize(size_t(n));
  for (int i = 0; i < n; ++i)
    r.deadNode[size_t(i)] = b.nodes[size_t(i)].energised && fedRoot[size_t(sets.root(i))] ? 0 : 1;
  for (const vostrel::TdfBusbar &bb : b.busbars)
    r.deadBusbar.push_back(r.deadNode[size_t(bb.node)]);
  r.faultFed = faultNode >= 0 && faultNode < n && !r.deadNode[size_t(faultNode)];
  lastReach = r;
  lastReachOpened = opened;
  lastReachValid = true;
  return r;
}

// --- results ---

void ProtectionRun::Parts::clearResults() {
  hasResults = false;
  elementsDone = true;
  summaryRec = {};
  stageRec = {};
  for (auto &list : deviceResults)
    list.clear();
  for (auto &list : nonIdmtResults)
    list.clear();
  deviceStages.clear();
  nonIdmtStages.clear();
  deviceCursor.fill(0);
  nonIdmtCursor.fill(0);
  operatedCbs.clear();
  busbarResults.clear();
  branchResults.clear();
  cableResults.clear();
  txResults.clear();
  windingResults.clear();
  txFaults.clear();
  onePortResults.clear();
  neutralResults.clear();
  branchCursor.clear();
  onePortCursor.clear();
  operatedCursor = busbarCursor = cableCursor = txCursor = neutralCursor = 0;
}

void ProtectionRun::Parts::deviceResultsOf(const StagePlan &stagePlan, const std::vector<DeviceCurrents> &amps) {
  deviceStages.reserve(devices.size() * MaxRelayBlocks);
  nonIdmtStages.reserve(devices.size() * 3);
  for (size_t d = 0; d < devices.size(); ++d) {
    const Device &device = devices[d];
    const DeviceOutcome &out = stagePlan.Devices[d];
    const bool relayLike = device.Kind == DeviceKind::Relay || device.Kind == DeviceKind::TripUnit;
    int32_t status = out.Status;
    if (stability)
      status = out.Status == DeviceNotInFaultPath ? DeviceStable : DeviceUnstable;
    const size_t blocks = std::min<size_t>(device.Elements.size(), relayLike ? 4 : 3);
    float values[4][6]{};
    int32_t statuses[4]{};
    for (size_t e = 0; e < blocks; ++e) {
      const ElementOutcome &eo = out.Elements[e];
      const bool timing = eo.Time < NoOperationTime;
      statuses[e] = eo.Status;
      values[e][0] = F(amps[d][e] / 1000.0);
      values[e][1] = F(device.RatingA > 0 ? amps[d][e] / device.RatingA : 0.0);
      values[e][2] = F(timing ? eo.Time : 0.0);
      values[e][3] = F(eo.Multiple);
      values[e][4] = F(timing ? 100.0 * eo.FractionAfter : 0.0);
      values[e][5] = F(timing ? eo.RemainingAfter : 0.0);
    }
    const size_t kind = size_t(device.Kind);
    if (relayLike) {
      TDeviceResultRec r{};
      r.Seqno = device.Seqno;
      r.ResultCode = int32_t(blocks);
      r.Status = status;
      for (size_t e = 0; e < blocks; ++e) {
        TDeviceStageRec &s = deviceStages.emplace_back();
        s.Status = statuses[e];
        for (int k = 0; k < 6; ++k)
          s.Values[k] = values[e][k];
        s.CtSaturated = 0;
        r.Stages[e] = &s;
      }
      deviceResults[kind].push_back(r);
    } else {
      TNonIdmtResultRec r{};
      r.Seqno = device.Seqno;
      r.ResultCode = int32_t(blocks);
      r.Status = status;
      for (size_t e = 0; e < blocks; ++e) {
        TNonIdmtStageRec &s = nonIdmtStages.emplace_back();
        s.Status = statuses[e];
        for (int k = 0; k < 6; ++k)
          s.Values[k] = values[e][k];
        r.Stages[e] = &s;
      }
      nonIdmtResults[kind].push_back(r);
    }
  }
}

namespace {

// The fourteen values of a branch end or one-port element: phase currents (kA) and angles,
// sequence currents, 3I0 (kA), phase voltages (pu) and the power into it (MW).
using Values14 = std::array<float, 14>;

// Into a record's packed field, value by value (a packed field binds to no reference).
#define GALDRIC_PUT(field, values)                                                                                    \
  do {                                                                                                                \
    const Values14 put_ = (values);                                                                                   \
    for (size_t k_ = 0; k_ < put_.size(); ++k_)                                                                       \
      (field)[k_] = put_[k_];                                                                                         \
  } while (false)

Values14 EndValues(const std::array<Complex, 3> &i, const std::array<Complex, 3> &u, double baseMva, double kv) {
  Values14 v{};
  const std::array<Complex, 3> ip = Phases(i), vp = Phases(u);
  const double ka = kv > 0 ? baseMva / (Sqrt3 * kv) : 0.0;
  for (int ph = 0; ph < 3; ++ph) {
    v[2 * ph] = F(std::abs(ip[size_t(ph)]) * ka);
    v[2 * ph + 1] = F(Degrees(ip[size_t(ph)]));
  }
  v[6] = F(std::abs(i[0]) * ka);
  v[7] = F(std::abs(i[1]) * ka);
  v[8] = F(std::abs(i[2]) * ka);
  v[9] = F(3.0 * std::abs(i[2]) * ka);
  for (int ph = 0; ph < 3; ++ph)
    v[10 + ph] = F(std::abs(vp[size_t(ph)]));
  v[13] = F((u[0] * std::conj(i[0]) + u[1] * std::conj(i[1]) + u[2] * std::conj(i[2])).real() * baseMva);
  return v;
}

} // namespace

void ProtectionRun::Parts::elementResults() {
  const FaultNetwork &net = *network;
  auto voltages = [&](int node) {
    std::array<Complex, 3> v;
    for (int s = 0; s < 3; ++s)
      v[size_t(s)] = node >= 0 && node < int(outcome.v[size_t(s)].size())
                         ? net.unturned(node, s, outcome.v[size_t(s)][size_t(node)])
                         : Complex{};
    return v;
  };
  const std::array<Complex, 3> faultCurrents = {net.unturned(faultNode, 0, outcome.current[0]),
                                                net.unturned(faultNode, 1, outcome.current[1]),
                                                net.unturned(faultNode, 2, outcome.current[2])};
  for (size_t b = 0; b < contents().busbars.size(); ++b) {
    const vostrel::TdfBusbar &bb = contents().busbars[b];
    TBusbarResultRec r{};
    r.Seqno = bb.seqno;
    const std::array<Complex, 3> v = voltages(bb.node), vp = Phases(v);
    for (int ph = 0; ph < 3; ++ph) {
      r.Values[2 * ph] = F(std::abs(vp[size_t(ph)]));
      r.Values[2 * ph + 1] = F(Degrees(vp[size_t(ph)]));
    }
    r.Values[6] = F(std::abs(v[0]));
    r.Values[7] = F(std::abs(v[1]));
    r.Values[8] = F(std::abs(v[2]));
    r.Values[9] = F(std::abs(net.preFault(bb.node)));
    const double kv = contents().nodes[size_t(bb.node)].kv;
    if (bb.node == faultNode && kv > 0) {
      const std::array<Complex, 3> ip = Phases(faultCurrents);
      double largest = 0;
      for (const Complex &c : ip)
        largest = std::max(largest, std::abs(c));
      r.Values[10] = F(largest * contents().baseMva / (Sqrt3 * kv));
      r.Values[12] = F(3.0 * std::abs(faultCurrents[2]) * contents().baseMva / (Sqrt3 * kv));
    }
    r.Values[11] = dead[size_t(bb.node)] ? 1.0f : 0.0f;
    r.Values[13] = isolatedAfter.size() > b && isolatedAfter[b] ? 1.0f : 0.0f;
    busbarResults.push_back(r);
  }
  std::map<int32_t, std::array<TWindingResultRec *, 4>> windings;
  for (size_t i = 0; i < block->branches.size(); ++i) {
    const vostrel::TdfBranch &br = contents().branches[i];
    // A cut branch reports its first part at end 1 and its second at end 2.
    const int second = int(i) == splitFrom ? splitSecond : int(i);
    const quindar::FaultBranch &fb1 = net.branches[i], &fb2 = net.branches[size_t(second)];
    const bool out = isOut(branchOut, int(i));
    const std::array<Complex, 3> i1 = out ? std::array<Complex, 3>{} : net.branchEndCurrents(outcome, int(i), false, spec);
    const std::array<Complex, 3> i2 = out ? std::array<Complex, 3>{} : net.branchEndCurrents(outcome, second, true, spec);
    const bool live1 = fb1.live && !out && !dead[size_t(fb1.from)];
    const bool live2 = fb2.live && !out && !dead[size_t(fb2.to)];
    std::array<Complex, 3> c1, c2;
    for (int s = 0; s < 3; ++s) {
      c1[size_t(s)] = net.unturned(fb1.from, s, i1[size_t(s)]);
      c2[size_t(s)] = net.unturned(fb2.to, s, i2[size_t(s)]);
    }
    if (br.typeCode >= 41 && br.typeCode <= 44) {
      TWindingResultRec &w = windingResults.emplace_back();
      w = {};
      GALDRIC_PUT(w.Values, EndValues(c1, voltages(fb1.from), contents().baseMva, contents().nodes[size_t(fb1.from)].kv));
      w.Connected = live1 ? 1 : 0;
      windings[br.seqno][size_t(br.typeCode - 41)] = &w;
      continue;
    }
    TBranchResultRec r{};
    r.Seqno = br.seqno;
    GALDRIC_PUT(r.End1.Values, EndValues(c1, voltages(fb1.from), contents().baseMva, contents().nodes[size_t(fb1.from)].kv));
    GALDRIC_PUT(r.End2.Values, EndValues(c2, voltages(fb2.to), contents().baseMva, contents().nodes[size_t(fb2.to)].kv));
    r.End1.Connected = live1 ? 1 : 0;
    r.End2.Connected = live2 ? 1 : 0;
    if (br.typeCode == 3) {
      TCableResultRec cable{};
      cable.Branch = r;
      cableResults.push_back(cable);
    } else {
      branchResults[br.typeCode].push_back(r);
    }
  }
  for (auto &[seqno, set] : windings) {
    TTxResultRec r{};
    r.Seqno = seqno;
    for (size_t w = 0; w < 4; ++w)
      r.Windings[w] = set[w];
    txResults.push_back(r);
  }
  for (size_t s = 0; s < net.shunts.size(); ++s) {
    const bool source = s < contents().sources.size();
    const int32_t tc = source ? contents().sources[s].typeCode : contents().loads[s - contents().sources.size()].typeCode;
    const int32_t seqno = source ? contents().sources[s].seqno : contents().loads[s - contents().sources.size()].seqno;
    const int node = net.shunts[s].node;
    std::array<Complex, 3> i{};
    if (!isOut(shuntOut, int(s)))
      i = net.shuntCurrents(outcome, int(s), spec);
    for (int q = 0; q < 3; ++q)
      i[size_t(q)] = net.unturned(node, q, i[size_t(q)]);
    TOnePortResultRec r{};
    r.Seqno = seqno;
    GALDRIC_PUT(r.Values, EndValues(i, voltages(node), contents().baseMva, contents().nodes[size_t(node)].kv));
    r.Connected = net.shunts[s].live && !isOut(shuntOut, int(s)) && !dead[size_t(node)] ? 1 : 0;
    onePortResults[tc].push_back(r);
  }
  for (const vostrel::TdfBusSection &section : contents().busSections) {
    TOnePortResultRec r{};
    r.Seqno = section.seqno;
    r.Connected = section.closed ? 1 : 0;
    onePortResults[10].push_back(r);
  }
}

void ProtectionRun::Parts::arcFlashCase() {
  if (!arc || arc->Case == ArcBolted || faultNode < 0)
    return;
  const FaultNetwork &net = *network;
  std::array<Complex, 3> seq;
  for (int s = 0; s < 3; ++s)
    seq[size_t(s)] = net.unturned(faultNode, s, outcome.current[size_t(s)]);
  double largest = 0;
  for (const Complex &c : Phases(seq))
    largest = std::max(largest, std::abs(c));
  const double kv = contents().nodes[size_t(faultNode)].kv;
  if (!(kv > 0) || !(largest > 0))
    return;
  // The bolted current of this stage's network, then the case's: a fault impedance that limits
  // the current so scales every change the fault makes, the load flow's state staying beneath.
  const double bolted = largest * contents().baseMva / (Sqrt3 * kv);
  const double factor = ArcFlashCaseCurrent(arc->Case, arc->K, arc->RatedKv, arc->GapMm, bolted) / bolted;
  for (int s = 0; s < 3; ++s) {
    outcome.current[size_t(s)] *= factor;
    std::vector<Complex> &v = outcome.v[size_t(s)];
    for (size_t i = 0; i < v.size(); ++i) {
      if (i < dead.size() && dead[i])
        continue;
      const Complex before = s == quindar::Positive ? net.preFault(int(i)) : Complex{};
      v[i] = before - (before - v[i]) * factor;
    }
  }
}

void ProtectionRun::Parts::summaryResults() {
  const FaultNetwork &net = *network;
  Values14 v{};
  // v[0], the stage's fault current, is set below with the phase currents.
  v[1] = float(setupRec.FaultType);
  v[2] = float(setupRec.FaultedTypeCode);
  v[3] = float(setupRec.FaultedSeqno);
  const double kv = faultNode >= 0 ? contents().nodes[size_t(faultNode)].kv : 0.0;
  v[4] = F(faultNode >= 0 ? std::abs(net.preFault(faultNode)) : 0.0);
  std::array<Complex, 3> seq;
  for (int s = 0; s < 3; ++s)
    seq[size_t(s)] = net.unturned(faultNode, s, outcome.current[size_t(s)]);
  const std::array<Complex, 3> ip = Phases(seq);
  const double ka = kv > 0 ? contents().baseMva / (Sqrt3 * kv) : 0.0;
  double largest = 0;
  for (int ph = 0; ph < 3; ++ph) {
    v[6 + 2 * ph] = F(std::abs(ip[size_t(ph)]) * ka);
    v[7 + 2 * ph] = F(Degrees(ip[size_t(ph)]));
    largest = std::max(largest, std::abs(ip[size_t(ph)]));
  }
  v[0] = F(largest * ka);
  v[5] = F(largest * contents().baseMva);
  v[12] = F(3.0 * std::abs(seq[2]) * ka);
  v[13] = F(Degrees(seq[2]));
  GALDRIC_PUT(summaryRec.Values, v);
}

// --- the run ---

ProtectionRun::ProtectionRun() : d(std::make_unique<Parts>()) {}

ProtectionRun::~ProtectionRun() = default;

void ProtectionRun::note(const std::string &line) { d->notes.push_back(line); }

int ProtectionRun::stage() const { return d->stageCounter; }

void ProtectionRun::setKeepFactors(bool keep) { d->keepFactors = keep; }

void ProtectionRun::passBlock(const uint8_t *data, size_t size) {
  try {
    d->block = vostrel::readTdfBlock(data, size);
  } catch (const vostrel::TdfError &e) {
    throw EngineCodedError(kErrorBadBlock, std::string("the load-flow block: ") + e.what());
  }
  d->intacts = {};
  d->lastReachValid = false;
  d->indexElements();
  if (d->block->version < 3)
    throw EngineCodedError(kErrorBadBlock, "the load-flow block is of version " + std::to_string(d->block->version) +
                                               ": the devices need its elements' busbars (version 3)");
  d->measures.clear();
  d->opens.clear();
  for (const Device &device : d->devices) {
    d->measures.push_back(d->measuringPlace(device));
    d->opens.push_back(d->switchPlaces(device));
  }
}

bool ProtectionRun::hasBlock() const { return d->block.has_value(); }

void ProtectionRun::addDevice(Device device) {
  if (d->seqnos.count(device.Seqno))
    throw EngineCodedError(kErrorBadRecord, "device " + device.Name + ": sequence number " +
                                                  std::to_string(device.Seqno) + " is loaded already");
  if (d->block) {
    Place measures = d->measuringPlace(device);
    std::vector<Place> opens = d->switchPlaces(device);
    d->measures.push_back(measures);
    d->opens.push_back(std::move(opens));
  }
  d->seqnos.insert(device.Seqno);
  std::array<int8_t, MaxElements> q;
  q.fill(-1);
  for (size_t e = 0; e < device.Elements.size() && e < MaxElements; ++e)
    q[e] = int8_t(device.Elements[e].Measures);
  d->quantities.push_back(q);
  d->devices.push_back(std::move(device));
  d->timer.reset();
}

const std::vector<Device> &ProtectionRun::devices() const { return d->devices; }

void ProtectionRun::setCables(std::vector<CableWithstand> cables) { d->cables = std::move(cables); }

int32_t ProtectionRun::stabilityCheck() {
  const vostrel::TdfContents &block = d->requireBlock();
  d->clearResults();
  d->rebuilt = block;
  d->stageNet = &d->rebuilt;
  d->dead.assign(block.nodes.size(), 0);
  d->branchOut.clear();
  d->shuntOut.clear();
  d->network = std::make_shared<FaultNetwork>(d->rebuilt, quindar::NetworkOptions{});
  // The solved state itself: the pre-fault voltages, no change.
  d->outcome = FaultOutcome{};
  for (int s = 0; s < 3; ++s)
    d->outcome.v[size_t(s)].assign(size_t(d->network->nodeCount()), Complex{});
  for (int n = 0; n < d->network->nodeCount(); ++n)
    d->outcome.v[0][size_t(n)] = d->network->preFault(n);
  d->spec = FaultSpec{};
  d->spec.node = -1;
  d->splitFrom = d->splitSecond = -1;
  OperatingTimes timer(d->devices);
  std::vector<DeviceCurrents> amps(d->devices.size());
  d->keepTurnsOf(d->network);
  for (size_t i = 0; i < d->devices.size(); ++i) {
    int node = -1;
    const std::array<Complex, 3> seq =
        d->placeCurrents(*d->network, d->outcome, d->spec, d->measures[i], node, d->deviceTurn[i]);
    amps[i] = d->elementCurrents(i, seq, node >= 0 ? d->contents().nodes[size_t(node)].kv : 0.0);
  }
  const StagePlan plan = timer.plan(amps);
  int32_t failing = 0;
  for (const DeviceOutcome &out : plan.Devices)
    failing += out.Status == DeviceNotInFaultPath ? 0 : 1;
  d->stability = true;
  d->deviceResultsOf(plan, amps);
  d->stability = false;
  d->hasResults = true;
  return failing;
}

void ProtectionRun::setup(const TProtSetupRec &setup) {
  d->requireBlock();
  if (setup.FaultType < 1 || setup.FaultType > 4)
    throw EngineCodedError(kErrorFaultType, "fault type " + std::to_string(setup.FaultType) +
                                                " is not one this engine runs (1 to 4: shunt faults)");
  if (!std::isfinite(setup.FaultPosition) || setup.FaultPosition < 0 || setup.FaultPosition > 100)
    throw EngineCodedError(kErrorBadSetup, "the fault position must lie from 0 to 100 per cent");
  for (float v : {setup.Rph, setup.Xph, setup.Rgrnd, setup.Xgrnd})
    if (!std::isfinite(v))
      throw EngineCodedError(kErrorBadSetup, "the fault impedances must be finite");
  d->setupRec = setup;
  d->isSetUp = true;
  d->placed = false;
  d->stageCounter = 0;
  d->finishTime = 0;
  d->fed = true;
  d->runEnded = false;
  d->openedPlaces.clear();
  d->faultBase.reset();
  d->faultBaseOpened.clear();
  d->calculated = d->timed = false;
  d->arc.reset();
  d->impedance.clear();
  d->clearResults();
  if (!d->timer)
    d->timer = std::make_unique<OperatingTimes>(d->devices);
  d->timer->reset();
  d->cableI2t.assign(d->cables.size(), {0, 0, 0});
  d->cablePeak.assign(d->cables.size(), {0, 0, 0});
  d->stageLines.clear();
  d->csvLines.clear();
}

void ProtectionRun::changeImpedance(int32_t seqno, float resistance, float reactance) {
  const vostrel::TdfContents &block = d->requireBlock();
  if (!d->isSetUp)
    throw EngineCodedError(kErrorNotSetUp, "ChangeImpedance before SetupCalculation");
  if (!std::isfinite(resistance) || !std::isfinite(reactance) || !(reactance > 0) || resistance < 0)
    throw EngineCodedError(kErrorBadSetup, "machine " + std::to_string(seqno) + ": R " + std::to_string(resistance) +
                                               " and X " + std::to_string(reactance) + " are not an impedance");
  for (const vostrel::TdfSource &s : block.sources)
    if (s.typeCode == 8 && s.seqno == seqno) {
      if (!(s.ratingMva > 0))
        throw EngineCodedError(kErrorBadBlock, "machine " + std::to_string(seqno) + " has no rating in the block");
      d->impedance[seqno] = Complex(resistance, reactance);
      return;
    }
  throw EngineCodedError(kErrorNoElement, "machine " + std::to_string(seqno) + " is not in the network");
}

void ProtectionRun::zoneSystem() {
  d->requireBlock();
  if (!d->isSetUp)
    throw EngineCodedError(kErrorNotSetUp, "ZoneSystem before SetupCalculation");
  const int32_t tc = d->setupRec.FaultedTypeCode;
  bool found = false;
  if (tc == 1) {
    for (const vostrel::TdfBusbar &bb : d->block->busbars)
      found = found || bb.seqno == d->setupRec.FaultedSeqno;
  } else if (tc == 2 || tc == 3 || tc == 14) {
    found = d->placeOf(tc, d->setupRec.FaultedSeqno, 0).branch >= 0;
  }
  if (!found)
    throw EngineCodedError(kErrorNoElement, "the faulted element (type code " + std::to_string(tc) +
                                                ", sequence number " + std::to_string(d->setupRec.FaultedSeqno) +
                                                ") is not a busbar, line, cable or series element of the network");
  d->placed = true;
}

void ProtectionRun::loadArcFlash(const TArcFlashDataRec &record) {
  d->requireBlock();
  if (!d->isSetUp || d->stageCounter != 0)
    throw EngineCodedError(kErrorOrder, "LoadArcFlashData is taken between SetupCalculation and the first stage");
  const TArcFlashDataRec r = record;
  if (r.Case < ArcBolted || r.Case > ArcReduced)
    throw EngineCodedError(kErrorArcFlash, "arc-flash case " + std::to_string(r.Case) + " is not 0, 1 or 2");
  if (r.ShuntFlag != 0 && r.ShuntFlag != 1)
    throw EngineCodedError(kErrorArcFlash, "the arc-flash shunt flag " + std::to_string(r.ShuntFlag) + " is not 0 or 1");
  if (!std::isfinite(r.K) || !std::isfinite(r.RatedKv) || !std::isfinite(r.GapMm))
    throw EngineCodedError(kErrorArcFlash, "the arc-flash record's K, rated kV and gap must be numbers");
  d->arc = r;
}

void ProtectionRun::performFaultCalculation() {
  if (!d->isSetUp || !d->placed)
    throw EngineCodedError(kErrorNotSetUp, "PerformFaultCalculation before SetupCalculation and ZoneSystem");
  if (d->runEnded)
    throw EngineCodedError(kErrorOrder, "the fault's last stage has been run");
  d->clearResults();
  d->calculated = d->timed = false;
  ++d->stageCounter;
  const bool cut = d->cutFault();
  bool sections = false;
  for (const auto &[kind, index] : d->openedPlaces)
    sections = sections || kind == 3;
  Parts::Intact &intact = d->intact();
  const bool kept = d->keepFactors && !cut && !sections && intact.network && intact.impedance == d->impedance &&
                    intact.motors == d->setupRec.MotorContribution && intact.faultType == d->setupRec.FaultType;
  bool solved = false;
  d->branchOut.clear();
  d->shuntOut.clear();
  if (kept) {
    // The kept factors: the fault's base when every place opened for it is still open, else
    // the intact network's; what opened since is taken out by the compensation method.
    const bool rebased = d->faultBase && std::includes(d->openedPlaces.begin(), d->openedPlaces.end(),
                                                       d->faultBaseOpened.begin(), d->faultBaseOpened.end());
    d->network = rebased ? d->faultBase : intact.network;
    d->stageNet = rebased ? &d->faultBaseContents : &intact.contents;
    d->splitFrom = d->splitSecond = -1;
    d->faultNode = -1;
    if (d->setupRec.FaultedTypeCode == 1) {
      for (const vostrel::TdfBusbar &bb : d->stageNet->busbars)
        if (bb.seqno == d->setupRec.FaultedSeqno)
          d->faultNode = bb.node;
    } else {
      const Place p = d->placeOf(d->setupRec.FaultedTypeCode, d->setupRec.FaultedSeqno, 0);
      const vostrel::TdfBranch &br = d->stageNet->branches[size_t(p.branch)];
      d->faultNode = d->setupRec.FaultPosition >= 100 ? br.toNode : br.fromNode;
    }
    d->dead = d->reach(d->openedPlaces).deadNode;
    std::vector<int> branches, shunts;
    d->branchOut.assign(d->stageNet->branches.size(), 0);
    d->shuntOut.assign(d->stageNet->sources.size() + d->stageNet->loads.size(), 0);
    for (const auto &place : d->openedPlaces) {
      const auto &[kind, index] = place;
      const bool change = !rebased || !d->faultBaseOpened.count(place);
      if (kind == 0 || kind == 4) {
        if (change)
          branches.push_back(index);
        d->branchOut[size_t(index)] = 1;
      } else {
        const int shunt = kind == 1 ? index : int(d->stageNet->sources.size()) + index;
        if (change)
          shunts.push_back(shunt);
        d->shuntOut[size_t(shunt)] = 1;
      }
    }
    d->spec = FaultSpec{};
    d->spec.type = d->setupRec.FaultType;
    d->spec.node = d->faultNode;
    d->spec.zFault = d->network->perUnit(d->faultNode, Complex(d->setupRec.Rph, d->setupRec.Xph));
    d->spec.zEarth = d->network->perUnit(d->faultNode, Complex(d->setupRec.Rgrnd, d->setupRec.Xgrnd));
    if (branches.empty() && shunts.empty() && !d->dead[size_t(d->faultNode)]) {
      d->outcome = d->network->solve(d->spec);
      solved = true;
    } else {
      solved = d->network->solveChanged(d->spec, branches, shunts, d->dead, d->outcome);
    }
    if (!solved) {
      d->branchOut.clear();
      d->shuntOut.clear();
    }
  }
  if (!solved) {
    d->rebuilt = d->stageContents(d->openedPlaces);
    d->stageNet = &d->rebuilt;
    d->dead.assign(d->rebuilt.nodes.size(), 0);
    for (size_t i = 0; i < d->rebuilt.nodes.size(); ++i)
      d->dead[i] = d->rebuilt.nodes[i].energised ? 0 : 1;
    d->network = std::make_shared<FaultNetwork>(d->rebuilt, quindar::NetworkOptions{d->setupRec.MotorContribution != 0});
    // The fault's own solve needs the negative sequence even where its currents have none.
    if (!d->network->factorise({true, true, FaultNetwork::sequencesOf(d->setupRec.FaultType)[2]}))
      throw EngineCodedError(kErrorSingular, "the network's matrices are singular at stage " +
                                                 std::to_string(d->stageCounter));
    if (d->openedPlaces.empty() && !cut) {
      intact.network = d->network;
      intact.contents = d->rebuilt;
      intact.impedance = d->impedance;
      intact.motors = d->setupRec.MotorContribution;
      intact.faultType = d->setupRec.FaultType;
      d->stageNet = &intact.contents;
    } else if (d->keepFactors && !cut && !sections && intact.network) {
      d->faultBase = d->network;
      d->faultBaseContents = std::move(d->rebuilt);
      d->faultBaseOpened = d->openedPlaces;
      d->stageNet = &d->faultBaseContents;
    }
  }
  if (!solved) {
    d->spec = FaultSpec{};
    d->spec.type = d->setupRec.FaultType;
    d->spec.node = d->faultNode;
    d->spec.zFault = d->network->perUnit(d->faultNode, Complex(d->setupRec.Rph, d->setupRec.Xph));
    d->spec.zEarth = d->network->perUnit(d->faultNode, Complex(d->setupRec.Rgrnd, d->setupRec.Xgrnd));
    d->outcome = d->network->solve(d->spec);
  }
  d->arcFlashCase();
  d->currents.assign(d->devices.size(), DeviceCurrents{});
  d->keepTurnsOf(d->network);
  for (size_t i = 0; i < d->devices.size(); ++i) {
    int node = -1;
    const std::array<Complex, 3> seq =
        d->placeCurrents(*d->network, d->outcome, d->spec, d->measures[i], node, d->deviceTurn[i]);
    d->currents[i] = d->elementCurrents(i, seq, node >= 0 ? d->contents().nodes[size_t(node)].kv : 0.0);
  }
  d->calculated = true;
}

void ProtectionRun::calculateOperatingTimes() {
  if (!d->calculated)
    throw EngineCodedError(kErrorOrder, "CalculateOperatingTimes before PerformFaultCalculation");
  d->timer->plan(d->currents, d->plan);
  // The network at the stage's end: is the fault still fed, which busbars are cut off?
  std::set<std::pair<int, int>> after = d->openedPlaces;
  for (int dev : d->plan.Opening)
    for (const Place &p : d->opens[size_t(dev)])
      after.insert(OpenedKey(p));
  const Parts::Reach end = d->reach(after);
  d->fed = end.faultFed;
  d->isolatedAfter = end.deadBusbar;
  int32_t isolated = 0;
  for (char cut : d->isolatedAfter)
    isolated += cut;
  const bool ends = d->plan.Duration < NoOperationTime;
  d->stageRec = {};
  d->stageRec.Stage = d->stageCounter;
  d->stageRec.Duration = ends ? float(d->plan.Duration) : 0.0f;
  d->stageRec.FinishTime = float(d->finishTime + (ends ? d->plan.Duration : 0.0));
  d->stageRec.NotCleared = ends && !d->fed ? 0 : 1;
  d->stageRec.DisconnectedBusbars = isolated;
  d->deviceResultsOf(d->plan, d->currents);
  d->elementsDone = false;
  d->summaryResults();
  for (int dev : d->plan.Opening)
    for (const SwitchLink &link : d->devices[size_t(dev)].Links)
      if (link.TypeCode != ProtectionDeviceTypeCode)
        d->operatedCbs.push_back({link.Seqno, link.TypeCode, d->devices[size_t(dev)].Seqno,
                                  float(d->finishTime + link.BreakerSeconds +
                                        d->plan.Devices[size_t(dev)].TripIn)});
  char line[200];
  std::snprintf(line, sizeof line, "Stage %d: duration %.4f s, finish %.4f s, %s, %d busbars disconnected",
                d->stageCounter, double(d->stageRec.Duration), double(d->stageRec.FinishTime),
                d->stageRec.NotCleared ? "fault not cleared" : "fault cleared", isolated);
  d->stageLines.push_back(line);
  for (int dev : d->plan.Opening) {
    std::snprintf(line, sizeof line, "  %s operates: trip %.4f s, open %.4f s", d->devices[size_t(dev)].Name.c_str(),
                  d->plan.Devices[size_t(dev)].TripIn, d->plan.Devices[size_t(dev)].OpenIn);
    d->stageLines.push_back(line);
  }
  for (size_t i = 0; i < d->devices.size(); ++i) {
    const DeviceOutcome &out = d->plan.Devices[i];
    if (out.Status == DeviceNotInFaultPath)
      continue;
    std::snprintf(line, sizeof line, "%d,%s,%d,%.6g,%.6g", d->stageCounter, d->devices[i].Name.c_str(), out.Status,
                  out.TripIn < NoOperationTime ? out.TripIn : -1.0, out.OpenIn < NoOperationTime ? out.OpenIn : -1.0);
    d->csvLines.push_back(line);
  }
  d->timed = true;
  d->hasResults = true;
}

void ProtectionRun::calculateWithstand() {
  if (!d->timed)
    throw EngineCodedError(kErrorNoResults, "CalculateWithstand before the stage's operating times");
  if (d->cables.empty())
    return;
  d->ensureElementResults();
  const bool ends = d->plan.Duration < NoOperationTime;
  const double duration = ends ? d->plan.Duration : 0.0;
  const double clearing = d->finishTime + duration;
  for (TCableResultRec &r : d->cableResults) {
    size_t c = 0;
    while (c < d->cables.size() && d->cables[c].Seqno != r.Branch.Seqno)
      ++c;
    if (c == d->cables.size())
      continue;
    const CableWithstand &cable = d->cables[c];
    for (size_t ph = 0; ph < 3; ++ph) {
      const double amps = 1000.0 * std::max(r.Branch.End1.Values[2 * ph], r.Branch.End2.Values[2 * ph]);
      d->cableI2t[c][ph] += amps * amps * duration;
      d->cablePeak[c][ph] = std::max(d->cablePeak[c][ph], amps);
      const double peak = d->cablePeak[c][ph];
      const double used = cable.I2t > 0 ? 100.0 * d->cableI2t[c][ph] / cable.I2t : 0.0;
      int32_t status;
      if (peak <= cable.RatingA)
        status = WithstandBelowRating;
      else if (!ends)
        status = WithstandUncleared;
      else if (used > 100.0)
        status = WithstandExceeded;
      else if (peak < cable.CurrentAt10s())
        status = clearing > 10.0 ? WithstandWithinSlow : WithstandWithin;
      else
        status = WithstandRegion;
      r.WithstandStatus[ph] = status;
      r.WithstandUsed[ph] = status == WithstandUncleared ? UnclearedWithstand : F(used);
    }
  }
}

bool ProtectionRun::operateDevicesAndCbs() {
  if (!d->timed)
    throw EngineCodedError(kErrorOrder, "OperateDevicesAndCbs before the stage's operating times");
  d->timer->advance(d->plan);
  const bool ends = d->plan.Duration < NoOperationTime;
  if (ends)
    d->finishTime += d->plan.Duration;
  for (int dev : d->plan.Opening)
    for (const Place &p : d->opens[size_t(dev)])
      d->openedPlaces.insert(OpenedKey(p));
  d->timed = false;
  d->calculated = false;
  const bool another = d->plan.operates() && d->fed;
  d->runEnded = !another;
  return another;
}

void ProtectionRun::closeFilesAndArrays() {
  d->arc.reset();
  d->clearResults();
  d->calculated = d->timed = false;
  d->network.reset();
  d->faultBase.reset();
  d->faultBaseOpened.clear();
}

void ProtectionRun::restoreConnectivity() {
  d->arc.reset();
  d->openedPlaces.clear();
  d->runEnded = false;
  if (d->timer)
    d->timer->reset();
}

bool ProtectionRun::busbarIsolated(int32_t seqno) const {
  if (!d->block)
    return false;
  // Every stage's network keeps the block's busbars in their order.
  const vostrel::TdfContents &c = *d->block;
  for (size_t b = 0; b < c.busbars.size(); ++b)
    if (c.busbars[b].seqno == seqno)
      return b < d->isolatedAfter.size() ? d->isolatedAfter[b] != 0
                                         : d->block->nodes[size_t(d->block->busbars[b].node)].energised == 0;
  return false;
}

const TSummaryResultRec *ProtectionRun::summary() const {
  if (!d->timed && !d->hasResults)
    throw EngineCodedError(kErrorNoResults, "there is no stage to report: run PerformFaultCalculation and "
                                            "CalculateOperatingTimes first");
  return &d->summaryRec;
}

const TStageInfoRec *ProtectionRun::stageInformation() const {
  if (!d->timed)
    throw EngineCodedError(kErrorNoResults, "there is no stage to report: run PerformFaultCalculation and "
                                            "CalculateOperatingTimes first");
  return &d->stageRec;
}

namespace {

void RequireResults(bool has) {
  if (!has)
    throw EngineCodedError(kErrorNoResults, "there are no results: run a stage (or the stability check) first");
}

} // namespace

TDeviceResultRec *ProtectionRun::nextDeviceResult(DeviceKind kind) {
  RequireResults(d->hasResults);
  return HandOut(d->deviceResults[size_t(kind)], d->deviceCursor[size_t(kind)]);
}

TNonIdmtResultRec *ProtectionRun::nextNonIdmtResult(DeviceKind kind) {
  RequireResults(d->hasResults);
  return HandOut(d->nonIdmtResults[size_t(kind)], d->nonIdmtCursor[size_t(kind)]);
}

TOperatedCbRec *ProtectionRun::nextOperatedCb() {
  RequireResults(d->hasResults);
  return HandOut(d->operatedCbs, d->operatedCursor);
}

TBusbarResultRec *ProtectionRun::nextBusbarResult() {
  RequireResults(d->hasResults);
  d->ensureElementResults();
  return HandOut(d->busbarResults, d->busbarCursor);
}

TBranchResultRec *ProtectionRun::nextBranchResult(int32_t typeCode) {
  RequireResults(d->hasResults);
  d->ensureElementResults();
  return HandOut(d->branchResults[typeCode], d->branchCursor[typeCode]);
}

TCableResultRec *ProtectionRun::nextCableResult() {
  RequireResults(d->hasResults);
  d->ensureElementResults();
  return HandOut(d->cableResults, d->cableCursor);
}

TTxResultRec *ProtectionRun::nextTxResult() {
  RequireResults(d->hasResults);
  d->ensureElementResults();
  return HandOut(d->txResults, d->txCursor);
}

TOnePortResultRec *ProtectionRun::nextOnePortResult(int32_t typeCode) {
  RequireResults(d->hasResults);
  d->ensureElementResults();
  return HandOut(d->onePortResults[typeCode], d->onePortCursor[typeCode]);
}

TNeutralEarthResultRec *ProtectionRun::nextNeutralEarthResult() {
  RequireResults(d->hasResults);
  d->ensureElementResults();
  return HandOut(d->neutralResults, d->neutralCursor);
}

void ProtectionRun::settingTexts(std::string &listingText, std::string &csvText) const {
  std::ostringstream listing, csv;
  listing << "Protection device settings\n\n";
  csv << "device,seqno,element,stage,pickup_a,time_multiplier\n";
  for (const Device &device : d->devices) {
    listing << device.Name << " (sequence number " << device.Seqno << "), rating " << device.RatingA << " A\n";
    for (size_t e = 0; e < device.Elements.size(); ++e)
      for (size_t s = 0; s < device.Elements[e].Stages.size(); ++s) {
        const StageCurve &c = device.Elements[e].Stages[s];
        listing << "  element " << e + 1 << " stage " << s + 1 << ": pick-up " << c.PickupA << " A, setting "
                << c.TimeMultiplier << "\n";
        csv << device.Name << ',' << device.Seqno << ',' << e + 1 << ',' << s + 1 << ',' << c.PickupA << ','
            << c.TimeMultiplier << '\n';
      }
  }
  listingText = listing.str();
  csvText = csv.str();
}

void ProtectionRun::runTexts(std::array<std::string, 4> &texts) const {
  std::ostringstream l1, c1, l2, c2;
  l1 << "Protection run\n\n";
  for (const std::string &line : d->stageLines)
    l1 << line << '\n';
  for (const std::string &line : d->notes)
    l1 << "Note: " << line << '\n';
  c1 << "stage,device,status,trip_s,open_s\n";
  for (const std::string &line : d->csvLines)
    c1 << line << '\n';
  l2 << "Cable withstand\n\n";
  c2 << "cable,phase,i2t_a2s,peak_a\n";
  for (size_t c = 0; c < d->cables.size() && c < d->cableI2t.size(); ++c)
    for (size_t ph = 0; ph < 3; ++ph) {
      l2 << "cable " << d->cables[c].Seqno << " L" << ph + 1 << ": " << d->cableI2t[c][ph] << " A2s of "
         << d->cables[c].I2t << '\n';
      c2 << d->cables[c].Seqno << ',' << ph + 1 << ',' << d->cableI2t[c][ph] << ',' << d->cablePeak[c][ph] << '\n';
    }
  texts = {l1.str(), c1.str(), l2.str(), c2.str()};
}

} // namespace galdric
