/*
 * Checks the element rows of one network state against each other and against the network's
 * graphics rows, then marks broken rows deleted and mends broken links. CheckNetworkDatabase
 * drives a fixed order: LoadRecords turns rows into records in a TCheckList, TChecker sets flags
 * on them, FlagForRemoval spreads the flags between parents and children, and RepairRows writes
 * what the flags ask for. Graphics rows without an element and protection devices outside the
 * chains come last, the devices because they need the links as repaired. Both tables cache their
 * writes until one ApplyUpdates at the end, so a failure before it leaves them as they were.
 * Findings are counted in FatalErrors and MinorErrors, which are shared by all these steps.
 */
#include "network/NetworkDatabaseCheck.h"

#include "network/DocumentPassRows.h"

#include "foundation/DbCheckReport.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/ProtCheck.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/Table.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

// Set to zero at the start of CheckNetworkDatabase and raised by the steps after it. A value above
// zero makes the check return false. It is no exact number of faulty rows: some findings add one
// for a whole group, and a failed CheckElementChains adds one more.
int FatalErrors = 0;
// Findings that alone do not fail the check. They are shown only when there is no fatal error and
// bit 2 of debugControl is set.
int MinorErrors = 0;

namespace {

using TKey = std::pair<int, int>; // type code, sequence number

// The records in order of type code, then sequence number, in one array: the element rows
// come in that order, so each record goes on the end, and a record is found by a binary
// search. Records are added only while the rows are read; references to them hold until then.
class TCheckList {
public:
  using TEntry = std::pair<TKey, TdbCheckRec>;
  using iterator = std::vector<TEntry>::iterator;
  using const_iterator = std::vector<TEntry>::const_iterator;

  iterator begin() { return FEntries.begin(); }
  iterator end() { return FEntries.end(); }
  const_iterator begin() const { return FEntries.begin(); }
  const_iterator end() const { return FEntries.end(); }
  std::size_t size() const { return FEntries.size(); }
  bool empty() const { return FEntries.empty(); }

  // A key that is not listed gives end(), because Place then returns size().
  iterator find(const TKey &key) { return begin() + std::ptrdiff_t(Place(key)); }
  const_iterator find(const TKey &key) const { return begin() + std::ptrdiff_t(Place(key)); }
  std::size_t count(const TKey &key) const { return find(key) == end() ? 0 : 1; }
  // The record of a listed key.
  TdbCheckRec &at(const TKey &key) { return const_cast<TdbCheckRec &>(std::as_const(*this).at(key)); }
  // Unlike find, this throws for an unlisted key, so callers use it where the key is known to have
  // come from the list.
  const TdbCheckRec &at(const TKey &key) const {
    const auto found = find(key);
    if (found == end())
      throw std::out_of_range("The check lists no element of that key");
    return found->second;
  }
  // Whether the key comes after every key listed.
  bool Past(const TKey &key) const { return FEntries.empty() || FEntries.back().first < key; }
  // Adds the record of a key not listed yet.
  void Add(const TKey &key, TdbCheckRec r) {
    // A key that is not the last is put before the first greater one, which keeps the array sorted
    // for the binary search. With (1,1) and (2,5) listed, (1,3) goes in at index 1.
    const auto place = Past(key) ? FEntries.end() : std::lower_bound(FEntries.begin(), FEntries.end(), key, KeyBefore);
    FEntries.insert(place, TEntry{key, std::move(r)});
  }

private:
  static bool KeyBefore(const TEntry &entry, const TKey &key) { return entry.first < key; }
  // The index of the key's record, size() when it is not listed.
  std::size_t Place(const TKey &key) const {
    // The search stops at the first entry not before the key, which may be a later key. With (1,1)
    // and (2,5) listed, a search for (1,3) stops at (2,5), so equality has to be tested before the
    // index is returned.
    const auto place = std::lower_bound(FEntries.begin(), FEntries.end(), key, KeyBefore);
    return place != FEntries.end() && place->first == key ? std::size_t(place - FEntries.begin()) : FEntries.size();
  }
  std::vector<TEntry> FEntries;
};

const QString CheckLineBreak = QStringLiteral("\r\n");

// These codes and the five below equal 256 times the owner's type code plus the code of the kind
// itself. In the names of DbCheckElementTypeName 41 is a transformer's winding 1 and 3 a cable,
// and 41 * 256 + 3 is 10499; likewise 8 * 256 + 4 is 2052, the transformer in a generator.
constexpr int CableInWinding[] = {10499, 10755, 11011, 11267};
constexpr int tcCableInMotor = 1795;
constexpr int tcCableInGenerator = 2051;
constexpr int tcTransformerInGenerator = 2052;
constexpr int tcGenWinding1 = 2089;
constexpr int tcGenWinding2 = 2090;

bool IsCableInWinding(int tc) { return std::find(std::begin(CableInWinding), std::end(CableInWinding), tc) != std::end(CableInWinding); }
// Both ends belong to the range.
bool InRange(int tc, int first, int last) { return tc >= first && tc <= last; }

// Passing this test only spares the row the invalid type code finding in LoadRecords. A live row
// whose kind has no rule in ApplyKindRules is still killed there.
bool IsValidTypeCode(int tc) {
  return InRange(tc, 1, 18) || IsWinding(tc) || tc == tcHarmonicData || tc == tcText || tc == tcCableInMotor ||
         tc == tcCableInGenerator || tc == tcTransformerInGenerator || tc == tcGenWinding1 || tc == tcGenWinding2 ||
         IsCableInWinding(tc);
}

// LoadRecords kills an element of these kinds that has no graphics row, whether the element row is
// live or deleted. Tap changers, switches and protection devices (5, 6 and 11) are included here,
// although CheckOrphanGraphics leaves their graphics rows alone in the opposite direction.
bool NeedsGraphicsRow(int tc) { return InRange(tc, 1, 11) || InRange(tc, 14, 16) || IsWinding(tc); }

// Kinds of which a live row and a deleted row of one element may both be present.
bool MayHaveDeletedDuplicate(int tc) {
  // LoadRecords accepts the pair when the deleted row is read first and the live one after it. Two
  // live rows of one key remain a fatal finding for these kinds too.
  return tc == tcTapChanger || tc == tcSwitch || tc == tcProtectionDevice || tc == tcNeutralEarth ||
         tc == tcCableInMotor || tc == tcCableInGenerator || tc == tcTransformerInGenerator || tc == tcGenWinding1 ||
         tc == tcGenWinding2 || IsCableInWinding(tc);
}

// Decides whether CheckElementChains asks IsAllowedChildKind at all. That function answers false
// for a kind it does not know, so a kind without child rules must stay out of this list or each of
// its rows would count as a minor error.
bool HasChildKindTest(int tc) {
  return InRange(tc, 1, 11) || tc == 14 || tc == 15 || tc == 17 || IsWinding(tc) || tc == tcCableInMotor ||
         tc == tcCableInGenerator || tc == tcTransformerInGenerator || IsCableInWinding(tc);
}

void Trace(const QString &line) { KavroMonitor().SendString(line, 0); }

// The catalogue's check messages (type 2) with their values filled in.
void CheckBox(int context, int number, const QString &text1 = {}, const QString &text2 = {},
              const QString &extra = {}) {
  ShowMessageTextArgs(2, context, number, text1, text2, extra);
}

QString Num(int value) { return QString::number(value); }

// The fatal count is raised here, so a caller does not raise it again for the same finding. Code
// that traces a finding by itself has to do its own counting.
void AddDbCheckMessage(const TdbCheckRec &rec, const QString &message) {
  Trace(FormatDbCheckElementLine(rec) + QStringLiteral(": ") + ElementTypeName(rec.TypeCode, 0) + QStringLiteral(": ") +
        message);
  ++FatalErrors;
}

// Traces without counting. Whether a missing parent is a fatal error is left to the caller.
void TraceParentNotFound(const TdbCheckRec &r) {
  Trace(QString::asprintf(" Parent Element Type : %5d Seq.No. : %3d not found for Element  Type : %5d Seq.No : %3d",
                          r.ParentTC, r.ParentSeq, r.TypeCode, r.SeqNo));
}

// Holds the rules and works on the caller's list by reference, so its results are flags on the
// records and the set of orphans; it writes to no table. CheckElementChains is the entry point. No
// records are added while it works, which keeps the pointers from Find and the references from
// at() valid.
class TChecker {
public:
  explicit TChecker(TCheckList &list) : L(list) {}

  bool Exists(int tc, int seq) const { return L.count({tc, seq}) > 0; }
  bool BusExists(int busbar) const { return Exists(tcBusbar, busbar); }
  // Returns null when the element is not listed. Deleted elements are listed as well, so a result
  // does not mean the element is live.
  const TdbCheckRec *Find(int tc, int seq) const {
    const auto it = L.find({tc, seq});
    return it == L.end() ? nullptr : &it->second;
  }
  // Traces as a side effect when the parent is missing. A parent of 0, 0 is never found, because
  // LoadRecords lists no element with sequence number 0.
  bool ParentFound(const TdbCheckRec &r) const {
    if (Exists(r.ParentTC, r.ParentSeq))
      return true;
    TraceParentNotFound(r);
    return false;
  }

  bool CheckElementChains(int debugControl);
  // Returns whether the chain below the start element holds together. It also sets InChain and
  // MissingChild on the listed records, with or without report, so a call is needed even where the
  // answer is of no interest.
  bool ChainOK(const TdbCheckRec &start, bool report);
  // Keys of protection devices that no chain walk reached. CheckParents fills the set, and
  // IncludeOrphanProtectionDevices uses it after the repairs.
  std::set<TKey> Orphans;

private:
  void FixSwitchBusbars();
  void ApplyKindRules(TdbCheckRec &r);
  void NoParent(TdbCheckRec &r, int box);
  // Shows the box, traces the row and counts one fatal error. Setting the flag that leads to a
  // repair is left to the caller.
  void Fail(TdbCheckRec &r, int box, const QString &message) {
    CheckBox(5000, box, Num(r.SeqNo));
    AddDbCheckMessage(r, message);
  }
  // The first walk is quiet, so a sound chain leaves no listing in the trace. A broken one is
  // walked a second time to list its elements and errors. The fatal count goes up by one however
  // many errors the chain has.
  void Chain(const TdbCheckRec &r) {
    if (!ChainOK(r, false)) {
      ++FatalErrors;
      ChainOK(r, true);
    }
  }
  bool OwnedCableOK(const TdbCheckRec &r, bool busbar1MayMatchParent) const;
  void CheckParents();
  void CheckMultipleSwitchesAtBusbar();
  TCheckList &L;
};

// A switch or protection device sits on one busbar, held in Busbar1. When Busbar2 is set its value
// replaces Busbar1: 5 and 8 become 8 and 0. This must run before ApplyKindRules, which demands
// Busbar2 == 0 for both kinds and would otherwise mark these elements for removal.
void TChecker::FixSwitchBusbars() {
  bool changed = false;
  for (auto &[key, r] : L)
    if ((r.TypeCode == tcSwitch || r.TypeCode == tcProtectionDevice) && r.Busbar2 != 0) {
      r.Busbar1 = r.Busbar2;
      r.Busbar2 = 0;
      // Tells RepairCheckedRow to write both busbars back to the row, and keeps the switch out of
      // the search for two switches on one busbar.
      r.BusbarFixed = true;
      changed = true;
    }
  // One fatal error stands for all the elements changed here, not one for each.
  if (changed)
    ++FatalErrors;
}

// For kinds that stand on their own: both parts of the parent link must be 0. A link with one part
// set, such as type 0 and sequence number 4, fails as well.
void TChecker::NoParent(TdbCheckRec &r, int box) {
  if (r.ParentTC == 0 && r.ParentSeq == 0)
    return;
  Fail(r, box, QStringLiteral("parent present error."));
  r.ParentPresentError = true;
}

// A cable owned by a machine or a winding: under its owner, with the owner's sequence
// number, and on no busbar of its own (or, where allowed, on the owner's busbar 1).
bool TChecker::OwnedCableOK(const TdbCheckRec &r, bool busbar1MayMatchParent) const {
  // The parent is looked up first, since the later use of Find relies on it being listed. The
  // owner and its cable share one sequence number: a cable in motor 4 must itself have number 4.
  if (!ParentFound(r) || r.SeqNo != r.ParentSeq || r.Busbar2 != 0)
    return false;
  // Without this permission Busbar1 is not looked at here, and the caller judges it, as the rule
  // for the cable in a generator does.
  if (!busbar1MayMatchParent)
    return true;
  // Find cannot return null at this point, because ParentFound has succeeded above.
  return r.Busbar1 == 0 || r.Busbar1 == Find(r.ParentTC, r.ParentSeq)->Busbar1;
}

// Applies the rules of the element's kind and records failures as flags on r, which is the
// caller's working copy. The flags differ in effect: Kill removes the element, KillParent its
// parent, RemoveFromChain becomes Kill in FlagForRemoval, and ParentMissing has the same effect as
// Kill in the repair. Most rules skip deleted elements; the busbar rule and the busbar test of
// windings do not.
void TChecker::ApplyKindRules(TdbCheckRec &r) {
  const int tc = r.TypeCode;
  const bool live = !r.Deleted;
  // Sets the flag on failure and never clears it, so two rules can share one flag, as the two Kill
  // rules of the shunt do. The condition is an argument and is evaluated before the call,
  // including the tracing done by ParentFound.
  const auto busesOr = [&](int box, const char *message, bool ok, bool &flag) {
    if (!ok) {
      Fail(r, box, QString::fromLatin1(message));
      flag = true;
    }
  };
  switch (tc) {
  case tcBusbar:
    NoParent(r, 46);
    busesOr(46, "Busbar parent busbar error", r.Busbar1 == 0 && r.Busbar2 == 0, r.BusbarParentBusbarError);
    return;
  case tcLine:
  case tcCable:
  case tcBusSection:
  case tcSeriesElement: {
    if (!live)
      return;
    const int box = tc == tcLine ? 50 : tc == tcCable ? 51 : tc == tcBusSection ? 58 : 60;
    const char *message = tc == tcLine        ? "Line bus missing. Killing"
                          : tc == tcCable     ? "Cable bus missing. Killing"
                          : tc == tcBusSection ? "Bus section bus missing. Killing"
                                               : "Series element bus missing. Killing";
    NoParent(r, box);
    // These elements join two busbars and both must be listed. One missing end is enough to kill
    // the element.
    busesOr(box, message, BusExists(r.Busbar1) && BusExists(r.Busbar2), r.Kill);
    Chain(r);
    return;
  }
  case tcTransformer:
    if (!live)
      return;
    NoParent(r, 52);
    // A transformer has no busbars itself; its windings hold them. The finding fails the check but
    // sets no flag.
    if (r.Busbar1 != 0 || r.Busbar2 != 0)
      Fail(r, 52, QStringLiteral("Transformer busbar error"));
    Chain(r);
    return;
  case tcTapChanger:
    if (!live)
      return;
    busesOr(53, "Tapchanger parent missing error", ParentFound(r), r.ParentMissing);
    // One existing busbar is enough for a tap changer, unlike the elements that join two.
    busesOr(53, "Tapchanger bus missing error", BusExists(r.Busbar1) || BusExists(r.Busbar2), r.RemoveFromChain);
    return;
  case tcSwitch:
    if (!live)
      return;
    busesOr(54, "Switch parent missing error", ParentFound(r), r.ParentMissing);
    // FixSwitchBusbars has already moved a second busbar into Busbar1, so what is tested here is
    // whether that busbar exists.
    busesOr(54, "Switch bus missing. Killing", BusExists(r.Busbar1) && r.Busbar2 == 0, r.RemoveFromChain);
    return;
  case tcInductionMachine:
  case tcSynchronousMachine: {
    if (!live)
      return;
    const int box = tc == tcInductionMachine ? 55 : 56;
    NoParent(r, box);
    busesOr(box, tc == tcInductionMachine ? "Motor bus missing. Killing" : "Generator bus missing. Killing",
            BusExists(r.Busbar1) && r.Busbar2 == 0, r.Kill);
    Chain(r);
    return;
  }
  case tcShunt:
    if (!live)
      return;
    NoParent(r, 57);
    busesOr(57, "Shunt bus missing. Killing", BusExists(r.Busbar1), r.Kill);
    Chain(r);
    // The second busbar of a shunt is optional: 0 means none, and any other number must be a
    // listed busbar.
    busesOr(57, "Shunt control bus missing. Killing", r.Busbar2 == 0 || BusExists(r.Busbar2), r.Kill);
    return;
  case tcProtectionDevice:
    if (!live)
      return;
    busesOr(59, "Prot device database error. Killing", ParentFound(r) && BusExists(r.Busbar1) && r.Busbar2 == 0,
            r.RemoveFromChain);
    return;
  case tcWindTurbineGenerator:
    if (live)
      Chain(r);
    return;
  case tcNeutralEarth:
    if (!live)
      return;
    busesOr(61, "Neutral earth parent missing error", ParentFound(r), r.ParentMissing);
    busesOr(61, "Neutral earth database error. Killing", r.Busbar1 == 0 && r.Busbar2 == 0, r.RemoveFromChain);
    return;
  case tcCableInMotor:
    if (live)
      busesOr(63, "Cable-In-Motor database error. Killing", OwnedCableOK(r, true), r.Kill);
    return;
  case tcCableInGenerator:
    if (!live)
      return;
    // Busbar1 is left out of this test and judged below, because it has three outcomes. With the
    // generator on busbar 12, a cable with 0 passes, one with 12 is a minor error, and one with 9
    // is killed.
    busesOr(64, "Cable-In-Generator database error. Killing", OwnedCableOK(r, false), r.Kill);
    if (r.Busbar1 != 0 && Exists(r.ParentTC, r.ParentSeq)) {
      if (r.Busbar1 == Find(r.ParentTC, r.ParentSeq)->Busbar1) {
        Trace(FormatDbCheckElementLine(r) + QStringLiteral("Cable-In-Generator has busbar assigned"));
        ++MinorErrors;
      } else
        busesOr(64, "Cable-In-Generator assigned to wrong busbar. Killing", false, r.Kill);
    }
    return;
  case tcTransformerInGenerator:
  case tcGenWinding1:
  case tcGenWinding2: {
    if (!live)
      return;
    // The transformer in a generator and its two windings carry the generator's sequence number
    // all the way down and hold no busbars. A failing winding sets KillParent, so the damage is
    // carried up to its parent by FlagForRemoval.
    const bool ok = ParentFound(r) && r.SeqNo == r.ParentSeq && r.Busbar1 == 0 && r.Busbar2 == 0;
    if (tc == tcTransformerInGenerator)
      busesOr(66, "Transformer-In-Generator database error. Killing", ok, r.Kill);
    else
      busesOr(67, "Transformer_In_Generator-Winding database error. Killing", ok, r.KillParent);
    return;
  }
  default:
    break;
  }
  // Windings are tested by range, since they have no case of their own above. The parent is asked
  // for only when the winding is live, the busbar in either state.
  if (IsWinding(tc)) {
    if (live && !Exists(r.ParentTC, r.ParentSeq)) {
      TraceParentNotFound(r);
      Fail(r, 62, QStringLiteral("Tx winding parent missing error - Orphan"));
      r.ParentMissing = true;
    }
    if (!BusExists(r.Busbar1)) {
      Fail(r, 62, QStringLiteral("Tx bus missing. Killing"));
      // A transformer cannot keep a winding that stands on no busbar, so the parent goes too.
      // FlagForRemoval then takes the other windings along.
      r.KillParent = r.Kill = true;
    } else if (r.Busbar2 != 0) {
      Trace(FormatDbCheckElementLine(r) + QStringLiteral("Transfromer winding second busbar set"));
      ++MinorErrors;
    }
    return;
  }
  // When the owner exists under the same sequence number, just the busbars can be at fault. That
  // counts as minor and the cable stays; otherwise the cable has no proper owner and is killed.
  if (IsCableInWinding(tc)) {
    if (!live || OwnedCableOK(r, true))
      return;
    Trace(FormatDbCheckElementLine(r) + QStringLiteral("Cable-In-Transformer-Winding database error"));
    if (Exists(r.ParentTC, r.ParentSeq) && r.SeqNo == r.ParentSeq) {
      Trace(QStringLiteral("Above treated as minor error"));
      ++MinorErrors;
    } else {
      CheckBox(5000, 68, Num(r.SeqNo));
      r.Kill = true;
      ++FatalErrors;
    }
    return;
  }
  // A deleted row of a kind without rules is left as it is; a live one is killed below.
  if (!live)
    return;
  CheckBox(5000, 69, Num(tc), Num(r.SeqNo));
  AddDbCheckMessage(r, QStringLiteral("Type code database error"));
  r.Kill = true;
}

// Follows the child links from the start element to the link 0, 0 and tests each element on the
// way: its parent must be listed, the parent link must fit the kind of the start element, and the
// busbars must agree. Errors do not stop the walk, except for a child that is not listed, as there
// is nothing to go on from.
bool TChecker::ChainOK(const TdbCheckRec &start, bool report) {
  const auto say = [report](const QString &text) {
    if (report)
      Trace(text);
  };
  if (report)
    Trace(QStringLiteral("Broken chain or busbar mismatch found beneath element :- ") + CheckLineBreak +
          FormatDbCheckElementLine(start));
  int errors = 0;
  const auto error = [&](const QString &text) {
    ++errors;
    say(text);
  };
  // One part above zero is enough to begin. A half-set link such as 6, 0 is then looked up, is not
  // found, and is reported as a missing child.
  if (start.ChildTC > 0 || start.ChildSeq > 0) {
    TKey key{start.ChildTC, start.ChildSeq};
    // The element whose link led to key. It begins as the start element, so that a missing first
    // child is charged to the start.
    TKey previous{start.TypeCode, start.SeqNo};
    // A chain that loops ends when it has taken as many steps as there are records.
    for (std::size_t steps = 0; key != TKey{0, 0} && steps < L.size(); ++steps) {
      const auto found = L.find(key);
      if (found == L.end()) {
        L.at(previous).MissingChild = true;
        error(QStringLiteral("Child not found"));
        break;
      }
      // A copy is enough for the tests. The flags must go to the list's own record, so they are
      // set through at().
      const TdbCheckRec current = found->second;
      // From here on previous is the key of the element under test. The InChain mark at the end of
      // the loop body depends on that.
      previous = key;
      key = {current.ChildTC, current.ChildSeq};
      if (report)
        Trace(FormatDbCheckElementLine(current));
      if (!Exists(current.ParentTC, current.ParentSeq)) {
        TraceParentNotFound(current);
        error(QStringLiteral("Parent not found"));
      }
      bool consistent = false;
      const TdbCheckRec *reference = nullptr;
      const int ptc = current.ParentTC;
      // A protection device owned by a switch sits one level deeper than the other links, so its
      // parent is the switch and not the start element.
      const bool tripUnit = current.TypeCode == tcProtectionDevice && ptc == tcSwitch;
      const bool childOfStart = ptc == start.TypeCode && current.ParentSeq == start.SeqNo;
      // What hangs on a transformer belongs to one of its windings, so the winding is looked up as
      // the reference for the busbar test. For a device on a switch that takes two steps: device
      // 11/5 has parent 6/3, switch 6/3 has parent 42/9, and winding 42/9 is the reference.
      if (start.TypeCode == tcTransformer) {
        if (tripUnit) {
          const TdbCheckRec *sw = Find(ptc, current.ParentSeq);
          if (!sw)
            error(QStringLiteral("Cannot find parent switch of trip unit in winding of transformer"));
          else if (!(reference = Find(sw->ParentTC, sw->ParentSeq)))
            error(QStringLiteral("Cannot find parent winding of switch in winding of transformer"));
          consistent = reference != nullptr;
        } else if (InRange(current.TypeCode, 40, 49)) {
          // Windings are accepted without a reference, as they hold the busbars that the others
          // are compared with.
          consistent = true;
        } else if (!InRange(ptc, 40, 49)) {
          error(QStringLiteral("Transformer child not pointing to a winding"));
        } else if (!(reference = Find(ptc, current.ParentSeq))) {
          error(QStringLiteral("Cannot find parent winding of transformer child"));
        } else
          consistent = true;
      } else if (start.TypeCode == tcSynchronousMachine) {
        if (current.TypeCode == tcNeutralEarth) {
          // A neutral earth with another kind of parent adds no error here. It just stays without
          // InChain, and CheckParents then disowns it.
          consistent = ptc == tcSynchronousMachine || ptc == tcGenWinding1 || ptc == tcGenWinding2;
        } else if (current.TypeCode == tcGenWinding1 || current.TypeCode == tcGenWinding2) {
          // The second winding may follow the first, so a parent of either the transformer or
          // winding 1 is accepted.
          if (ptc != tcTransformerInGenerator && ptc != tcGenWinding1)
            error(QStringLiteral("Generator Transformer child not pointing correctly"));
          else if (!Exists(ptc, current.ParentSeq))
            error(QStringLiteral("Cannot find parent winding of Generator transformer child"));
          else
            consistent = true;
        } else if (tripUnit || childOfStart) {
          consistent = true;
        } else
          error(QStringLiteral("Mismatch1 between parent and the child's indicated parent"));
      } else if (tripUnit || childOfStart) {
        consistent = true;
      } else
        error(QStringLiteral("Mismatch2 between parent and the child's indicated parent"));

      // Deleted elements still count as links of the chain, but their busbars are not compared.
      if (!current.Deleted) {
        const int tc = current.TypeCode;
        if (tc == tcTapChanger || tc == tcSwitch || tc == tcProtectionDevice) {
          if (start.TypeCode == tcTransformer) {
            // Without a reference the missing winding has already been reported above, so no
            // busbar error is added to it.
            if (reference && current.Busbar1 != reference->Busbar1)
              error(QStringLiteral("Busbar mismatch between child and transformer parent winding busbar"));
          } else if (current.Busbar1 != start.Busbar1 && current.Busbar1 != start.Busbar2)
            error(QStringLiteral("Busbar mismatch between child and both parent busbars"));
        } else if (tc == tcCableInMotor || tc == tcCableInGenerator) {
          // The owner is looked up with the cable's own sequence number, because the two must be
          // the same. Busbar 0 needs no owner for comparison.
          const TdbCheckRec *owner = Find(ptc, current.SeqNo);
          if (current.Busbar1 != 0 && (!owner || owner->Busbar1 != current.Busbar1))
            error(CheckLineBreak + QStringLiteral("Busbar mismatch between parent busbar and Cable-In-* busbar"));
        } else if (!(tc == tcNeutralEarth || IsWinding(tc) || tc == tcTransformerInGenerator || tc == tcGenWinding1 ||
                     tc == tcGenWinding2 || IsCableInWinding(tc)))
          error(QStringLiteral("Did not find typecode : %1 in Case statement").arg(tc));
      }
      // Depends on the parent link alone: an element with a busbar mismatch is still in the chain.
      // CheckParents reads this mark once all the walks are done.
      if (consistent)
        L.at(previous).InChain = true;
    }
  }
  if (errors == 0)
    return true;
  // The box appears on the reporting walk only, so the user sees it once for a broken chain. The
  // quiet walk leaves an empty line in the trace ahead of the report.
  if (report)
    CheckBox(5000, 47, Num(start.TypeCode), Num(start.SeqNo));
  else
    Trace(QString());
  return false;
}

// Judges each element by whether a chain reached it, so it must run after the walks of all
// elements. Kinds that start chains must not be reached, and kinds that belong to an owner must
// be. Protection devices that were missed are not killed but collected for reattachment.
void TChecker::CheckParents() {
  int illegal = 0;
  int disowned = 0;
  for (auto &[key, r] : L) {
    const int tc = r.TypeCode;
    const bool owner = InRange(tc, 1, 4) || InRange(tc, 7, 10) || tc == 14 || tc == 15;
    const bool owned = tc == tcTapChanger || tc == tcSwitch || tc == tcNeutralEarth || IsWinding(tc);
    if (owner && r.InChain) {
      Trace(FormatDbCheckElementLine(r) + QStringLiteral(" Illegal owner "));
      ++illegal;
    } else if (owned && !r.InChain) {
      Trace(FormatDbCheckElementLine(r) + QStringLiteral(" Disowned "));
      r.Kill = true;
      ++disowned;
    } else if (tc == tcProtectionDevice && !r.InChain)
      Orphans.insert(key);
  }
  // One fatal error stands for all elements found, and the number of them goes to the box and the
  // trace. The same holds for the disowned ones below.
  if (illegal > 0) {
    CheckBox(5000, 48, Num(illegal));
    Trace(QStringLiteral("%1 Illegally owned elements found").arg(illegal));
    ++FatalErrors;
  }
  if (disowned > 0) {
    CheckBox(5000, 49, Num(disowned));
    Trace(QStringLiteral("%1 Disowned elements found").arg(disowned));
    ++FatalErrors;
  }
}

// Two live switches of one owner on one busbar: one is killed. A switch without a child
// goes first, the newer (higher sequence number) before the older. When both switches have
// children, neither is killed: killing either would take its protection devices with it,
// so both are kept and the finding is traced and counted as a minor error.
void TChecker::CheckMultipleSwitchesAtBusbar() {
  // The switch currently kept at each place, where a place is the owner's type code, the owner's
  // sequence number and the busbar.
  std::map<std::tuple<int, int, int>, TKey> collected;
  const auto hasChild = [](const TdbCheckRec &r) { return r.ChildTC != 0 || r.ChildSeq != 0; };
  for (auto &[key, r] : L) {
    // Elements already leaving the network are no rivals. A switch with a fixed busbar is passed
    // over as well, since its busbar was changed by this check.
    if (r.TypeCode != tcSwitch || r.Deleted || r.Superseded || r.ParentMissing || r.Kill || r.BusbarFixed)
      continue;
    const auto place = std::make_tuple(r.ParentTC, r.ParentSeq, r.Busbar1);
    const auto found = collected.find(place);
    if (found == collected.end()) {
      collected[place] = key;
      continue;
    }
    // The list is in order of sequence number, so the switch met earlier is the older one. With 4,
    // 7 and 9 at one place and a child on 7 alone, 4 is killed when 7 is met, 7 takes its place,
    // and 9 is then killed against 7.
    TdbCheckRec &other = L.at(found->second);
    TdbCheckRec *killed = nullptr;
    if (!hasChild(r))
      killed = &r;
    else if (!hasChild(other) || other.SeqNo > r.SeqNo)
      killed = &other;
    if (!killed) {
      Trace(FormatDbCheckElementLine(other) + QStringLiteral(" Multiple switches at busbar"));
      Trace(FormatDbCheckElementLine(r) + QStringLiteral(" Multiple switches at busbar, both kept"));
      ++MinorErrors;
      // The older switch stays in the map, so a third switch at the place is compared with that
      // one.
      continue;
    }
    const TdbCheckRec &kept = killed == &r ? other : r;
    killed->Kill = true;
    Trace(FormatDbCheckElementLine(kept) + QStringLiteral(" Multiple switches at busbar"));
    Trace(FormatDbCheckElementLine(*killed) + QStringLiteral(" This one being marked for deletion "));
    // The place must name a switch that is still kept, or the next one would be compared with a
    // killed one.
    if (killed == &other)
      found->second = key;
  }
}

// Runs the steps in the order their flags need: busbars are fixed first, then each element gets
// its rules and chain walk, and the two searches that read the finished flags follow. Returns
// false when there is a fatal error, including those LoadRecords counted earlier.
bool TChecker::CheckElementChains(int debugControl) {
  FixSwitchBusbars();
  for (auto &[key, listed] : L) {
    // The rules work on a copy while ChainOK writes its marks to the list, possibly to this same
    // element.
    TdbCheckRec r = listed;
    // A child of the wrong kind raises the minor count and has no other effect; no trace line
    // names the element.
    if (HasChildKindTest(r.TypeCode) && !IsAllowedChildKind(r.TypeCode, r.ChildTC))
      ++MinorErrors;
    ApplyKindRules(r);
    // ChainOK may have marked the listed record during the call above. Without merging both marks,
    // writing the copy back would erase them, and a dead child link would stay unrepaired.
    r.MissingChild = r.MissingChild || listed.MissingChild;
    r.InChain = r.InChain || listed.InChain;
    listed = r;
  }
  CheckParents();
  CheckMultipleSwitchesAtBusbar();
  bool result = true;
  if (FatalErrors > 0) {
    result = false;
    Trace(QStringLiteral(" There were %1 Fatal Errors and %2 errors.").arg(FatalErrors).arg(MinorErrors));
  } else if (MinorErrors > 0 && (debugControl & 2)) {
    CheckBox(5000, 70, Num(MinorErrors));
    Trace(QStringLiteral(" There were %1 errors.").arg(MinorErrors));
  }
  // Catches missing parents for every kind, also for deleted elements and kinds whose rules do not
  // ask. It comes after the result is settled, yet the check can still fail through it, because
  // RepairRows kills these rows and reports that it did.
  for (auto &[key, r] : L)
    if (r.ParentTC != 0 && !Exists(r.ParentTC, r.ParentSeq)) {
      TraceParentNotFound(r);
      r.ParentMissing = true;
    }
  return result;
}

// A graphics row's place and the network, type code and sequence number it belongs to.
struct TGraphicsRowKey {
  qint64 Bookmark;
  // Network, type code and sequence number in this order; CheckOrphanGraphics takes the last two
  // by index.
  std::array<int, 3> Key;
};

// Every graphics row, in the table's order, read in one pass for both the elements' search
// for their graphics rows and the search for graphics rows without an element.
std::vector<TGraphicsRowKey> ReadGraphicsRowKeys(TTable &g) {
  std::vector<TGraphicsRowKey> rows;
  g.ScanIntegers({QStringLiteral("NETID"), QStringLiteral("TYPECODE"), QStringLiteral("SEQNO")},
                 [&rows](qint64 bookmark, const std::vector<int> &v) { rows.push_back({bookmark, {v[0], v[1], v[2]}}); });
  return rows;
}

// The keys of the graphics rows, sorted: an element's graphics row is looked for here instead
// of by reading the graphics rows after each element.
std::vector<std::array<int, 3>> GraphicsKeys(const std::vector<TGraphicsRowKey> &rows) {
  // The result must be sorted, as LoadRecords looks keys up in it with a binary search.
  std::vector<std::array<int, 3>> keys;
  keys.reserve(rows.size());
  for (const TGraphicsRowKey &row : rows)
    keys.push_back(row.Key);
  // The table's own order is mostly the keys' order already.
  if (!std::is_sorted(keys.begin(), keys.end()))
    std::sort(keys.begin(), keys.end());
  return keys;
}

// Each element row as the check's walk found it, in the walk's order, for the repairs that
// follow: whether a shunt's multipliers are missing is read by the same walk.
struct TCheckedRow {
  qint64 Bookmark;
  int TypeCode, SeqNo;
  std::optional<bool> MultiplierMissing; // unknown where the table lacks a multiplier
};

// The element row values the check looks at, by their place in the one pass that reads them.
enum TCheckedValue { cvNetId, cvTypeCode, cvSeqNo, cvParentTC, cvParentSeq, cvChildTC, cvChildSeq, cvBusbar1, cvBusbar2,
                     cvName, cvRecType, cvControl, cvMult1, cvMult2 };

// Every element row's values, read by one pass over the table in the element order. A value
// that is no whole number (or no text, for the name) is read again through its field at its
// row, which fails there, standing on the row, as reading the fields row by row would.
void LoadRecords(TTable &e, const std::vector<TGraphicsRowKey> &graphicsRows, TCheckList &list,
                 std::vector<TCheckedRow> &walked, int &lastTypeCode, TDocPassElementRows *docRows) {
  const std::vector<std::array<int, 3>> graphics = GraphicsKeys(graphicsRows);
  // The order must match TCheckedValue, which is used as an index both here and into the values of
  // the scan: cvName is 9 and ELEMENT_NAME is the tenth name. A new value needs its place in both.
  QStringList names{QStringLiteral("NETID"),     QStringLiteral("TYPECODE"),  QStringLiteral("SEQNO"),
                    QStringLiteral("PARENTTC"),  QStringLiteral("PARENTSEQ"), QStringLiteral("CHILDTC"),
                    QStringLiteral("CHILDSEQ"),  QStringLiteral("BUSBAR1"),   QStringLiteral("BUSBAR2"),
                    QStringLiteral("ELEMENT_NAME"), QStringLiteral("RECTYPE"), QStringLiteral("CONTROL"),
                    QStringLiteral("REALVAL1"),  QStringLiteral("REALVAL2")};
  // The document pass's fields come after the check's own.
  const int docColumns = int(names.size());
  if (docRows)
    names += docRows->Fields();
  // These three are asked for before the scan, so an empty table must have them too, unlike the
  // fields asked for at the first row.
  for (const int field : {cvNetId, cvRecType, cvControl})
    e.FieldByName(names[field]);
  // A table without both multipliers reports none missing; the repairs then read them.
  const bool multipliers = e.FindField(names[cvMult1]) && e.FindField(names[cvMult2]);
  bool firstRow = true;
  e.ScanViews(names, [&](qint64 bookmark, const TSqlValueView *v) {
    // The fields of an empty table are never asked for.
    if (firstRow)
      for (int field = cvTypeCode; field <= cvName; ++field)
        e.FieldByName(names[field]);
    firstRow = false;
    // The check has 14 fields of its own, so the document pass's values begin at index 14.
    if (docRows)
      docRows->Add(v + docColumns);
    // The range is tested before the value is narrowed to int. A number such as 3000000000 does
    // not fit a 32-bit int and takes the way through the field instead of being cut silently.
    const auto integer = [&](int field) {
      std::int64_t value = 0;
      if (IntegerOfValue(v[field], value) && value >= std::numeric_limits<int>::min() &&
          value <= std::numeric_limits<int>::max())
        return int(value);
      e.GotoBookmark(bookmark);
      return e.FieldByName(names[field]).AsInteger();
    };
    TdbCheckRec r;
    r.TypeCode = integer(cvTypeCode);
    r.SeqNo = integer(cvSeqNo);
    r.ParentTC = integer(cvParentTC);
    r.ParentSeq = integer(cvParentSeq);
    r.ChildTC = integer(cvChildTC);
    r.ChildSeq = integer(cvChildSeq);
    r.Busbar1 = integer(cvBusbar1);
    r.Busbar2 = integer(cvBusbar2);
    if (v[cvName].Kind == TSqlValue::vkText || v[cvName].Kind == TSqlValue::vkNull)
      r.Name = TextOfValue(v[cvName]).left(12);
    else {
      e.GotoBookmark(bookmark);
      r.Name = e.FieldByName(names[cvName]).AsString().left(12);
    }
    // Set early so that a failure later in the row is reported by CheckNetworkDatabase with this
    // type code.
    lastTypeCode = r.TypeCode;
    // Every row is noted, also duplicates and rows with sequence number 0 that never reach the
    // list. RepairRows looks each up by key, so two rows of one key share one record.
    walked.push_back({bookmark, r.TypeCode, r.SeqNo, std::nullopt});
    if (r.TypeCode == tcShunt && multipliers)
      walked.back().MultiplierMissing = v[cvMult1].Kind == TSqlValue::vkNull || v[cvMult2].Kind == TSqlValue::vkNull;
    const int recType = integer(cvRecType);
    // Deleted is taken from RECTYPE only when the two fields agree. A row where they contradict
    // each other is killed instead.
    if (!IsControlConsistent(recType, integer(cvControl))) {
      r.Kill = true;
      AddDbCheckMessage(r, QStringLiteral("Error - CONTROL -ve whilst RECTYPE >= 0"));
    } else
      r.Deleted = !IsLiveRecType(recType);
    // The network number is part of the search key, so it is read for the kinds that need a
    // graphics row and for no others.
    if (NeedsGraphicsRow(r.TypeCode) &&
        !std::binary_search(graphics.begin(), graphics.end(), std::array<int, 3>{integer(cvNetId), r.TypeCode, r.SeqNo})) {
      r.Kill = true;
      AddDbCheckMessage(r, QStringLiteral("Graphics record missing"));
    }
    // The record goes into the list all the same, since the repair finds the row to delete through
    // it.
    if (!IsValidTypeCode(r.TypeCode)) {
      CheckBox(4000, 70);
      AddDbCheckMessage(r, QStringLiteral("Invalid typecode found"));
      r.Kill = true;
    }
    // Such a row is reported and then left out of the list. The rest of the check relies on this:
    // 0 in a link means no element, and a lookup of 0, 0 must find nothing.
    if (r.SeqNo == 0) {
      CheckBox(4000, 72, Num(r.TypeCode), Num(0));
      AddDbCheckMessage(r, QStringLiteral("Invalid sequence number found"));
      return;
    }
    const TKey key{r.TypeCode, r.SeqNo};
    // The rows come in the element order: a key past the last listed goes on the end.
    const auto listed = list.Past(key) ? list.end() : list.find(key);
    if (listed == list.end()) {
      list.Add(key, std::move(r));
      return;
    }
    QString finding = QStringLiteral("Duplicate Entry found");
    // The live row adds no record: the deleted row's record stays and is marked Superseded, and it
    // then serves both rows. RepairCheckedRow uses the mark to tell the two rows apart.
    if (MayHaveDeletedDuplicate(r.TypeCode) && !r.Deleted) {
      if (listed->second.Deleted) {
        listed->second.Superseded = true;
        return;
      }
      finding = QStringLiteral("Duplicate non-deleted Entry found");
    }
    CheckBox(4000, 72, Num(r.TypeCode), Num(r.SeqNo));
    AddDbCheckMessage(r, finding);
  });
}

// Turns the single findings into a complete set of Kill flags in three passes whose order matters:
// up to parents, then from RemoveFromChain to Kill, then down to children. The downward pass has
// to be last so that it sees what the other two flagged.
void FlagForRemoval(TCheckList &list) {
  for (auto &[key, r] : list) {
    if (!r.KillParent)
      continue;
    const auto parent = list.find({r.ParentTC, r.ParentSeq});
    if (parent == list.end() || parent->second.Kill)
      continue;
    parent->second.Kill = true;
    Trace(FormatDbCheckElementLine(parent->second) + QStringLiteral(" Flagged for removal"));
    // The windings share the transformer's sequence number. They are flagged here because the
    // downward pass goes in key order and meets a switch (6) before its winding (41 to 44); the
    // winding must already be flagged by then for the switch to follow it.
    if (parent->second.TypeCode == tcTransformer)
      for (int w = tcWinding1; w <= tcWinding4; ++w)
        if (const auto winding = list.find({w, r.ParentSeq}); winding != list.end())
          winding->second.Kill = true;
  }
  for (auto &[key, r] : list)
    if (r.RemoveFromChain && !r.Kill) {
      r.Kill = true;
      Trace(FormatDbCheckElementLine(r) + QStringLiteral(" Flagged for removal from chain"));
    }
  // A single pass in key order. A parent with a lower code passes its flag on within the pass:
  // transformer 4/3 to winding 41/3, and from there to cable 10499/3.
  for (auto &[key, r] : list) {
    if (r.Kill || r.ParentMissing || r.ParentTC == 0)
      continue;
    const auto parent = list.find({r.ParentTC, r.ParentSeq});
    if (parent == list.end()) {
      Trace(QStringLiteral(" Error in dbCheck. Parent missing for Child not being killed : "));
      Trace(FormatDbCheckElementLine(r) + QStringLiteral(" Child"));
    } else if (parent->second.Kill) {
      r.Kill = true;
      Trace(FormatDbCheckElementLine(r) + QStringLiteral(" Child being killed with parent"));
    }
  }
}

void SetInt(TTable &t, const char *name, int value) { t.FieldByName(QString::fromLatin1(name)).SetAsInteger(value); }

// Repairs one row of the check's findings, the cursor standing on it with every field read.
void RepairCheckedRow(TTable &e, const TdbCheckRec &r, int tc, int seq, TProtCheck &relays, int &killed, int &visible) {
  if (tc == tcProtectionDevice && !r.Deleted)
    relays.CheckRelay(e);
  // Formatted only for the rows that are traced, which are few.
  const auto line = [&r] { return FormatDbCheckElementLine(r); };
  // A superseded record stands for a deleted and a live row. Only the row with the deleted RECTYPE
  // is marked then, and the live one goes on to the repairs below.
  if ((r.ParentMissing || r.Kill) &&
      (!r.Superseded || e.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == RecTypeDeleted)) {
    e.Edit();
    // The row is not removed here. It is marked through CONTROL and posted into the cached
    // updates.
    SetInt(e, "CONTROL", ControlDeleted);
    Trace(line() + QStringLiteral(" being killed"));
    ++killed;
    // Rows that were already deleted are marked quietly. The user is told once, at the first live
    // element lost, and the report gets a line for kinds with a code below that of the neutral
    // earth.
    if (!r.Deleted) {
      if (++visible == 1)
        ShowDbErrorsNeedDeletion();
      if (tc < tcNeutralEarth) {
        // An element with a blank name is reported by number, as in "Seq No 12".
        const QString name = r.Name.trimmed().isEmpty() ? QStringLiteral("Seq No %1").arg(seq) : r.Name;
        AddDbCheckReportLine(DbCheckElementTypeName(tc) + PadRightBlanks(name, 12) + QStringLiteral(" being deleted"));
      }
    }
    e.Post();
    // A row marked for deletion gets no further repairs.
    return;
  }
  if (r.BusbarFixed) {
    e.Edit();
    SetInt(e, "BUSBAR1", r.Busbar1);
    SetInt(e, "BUSBAR2", r.Busbar2);
    SetInt(e, "CONTROL", ControlChanged);
    Trace(line() + QStringLiteral(" having busbar problem fixed"));
    e.Post();
  } else if (r.MissingChild) {
    // The link 0, 0 is what the chain walks take as the end. The element becomes the last of its
    // chain, and an orphaned protection device may be attached to it later.
    e.Edit();
    SetInt(e, "CHILDTC", 0);
    SetInt(e, "CHILDSEQ", 0);
    SetInt(e, "CONTROL", ControlChanged);
    Trace(line() + QStringLiteral(" fixing missing child problem"));
    e.Post();
  }
  if (tc == tcShunt) {
    TField &mult1 = e.FieldByName(QStringLiteral("REALVAL1"));
    TField &mult2 = e.FieldByName(QStringLiteral("REALVAL2"));
    // The row is edited only when a multiplier is missing, so sound shunts are not marked as
    // changed. A missing one becomes 1.0, and one that is present keeps its value.
    if (mult1.IsNull() || mult2.IsNull()) {
      e.Edit();
      SetInt(e, "CONTROL", ControlChanged);
      if (mult1.IsNull()) {
        mult1.SetAsFloat(1.0);
        Trace(line() + QStringLiteral(" set Mult1 to default."));
      }
      if (mult2.IsNull()) {
        mult2.SetAsFloat(1.0);
        Trace(line() + QStringLiteral(" set Mult2 to default."));
      }
      e.Post();
    }
  }
}

// Whether RepairCheckedRow may have anything to do on the row: decided from what the
// check's walk read.
bool RowMayNeedRepair(TTable &e, const TdbCheckRec &r, const TCheckedRow &row) {
  const int tc = row.TypeCode;
  // Mirrors the conditions in RepairCheckedRow. A repair added there needs its condition here too,
  // or its rows are never visited.
  if ((tc == tcProtectionDevice && !r.Deleted) || r.ParentMissing || r.Kill || r.BusbarFixed || r.MissingChild)
    return true;
  if (tc != tcShunt)
    return false;
  if (!row.MultiplierMissing) {
    // A table without the multipliers fails here, standing on the row, as a read would.
    e.GotoBookmark(row.Bookmark);
    e.FieldByName(QStringLiteral("REALVAL1"));
    e.FieldByName(QStringLiteral("REALVAL2"));
  }
  // The value is present here: it is unknown only when the table lacks a multiplier, and then one
  // of the field lookups above has failed.
  return *row.MultiplierMissing;
}

// Returns true when rows were marked deleted. The rows to repair are found among those the
// check's walk read and then visited with every field; no repair changes a field of the
// walk's order, so each row is visited once, as a walk repairing on its way would.
bool RepairRows(TTable &e, const TCheckList &list, const std::vector<TCheckedRow> &walked, TProtCheck &relays,
                int &lastTypeCode) {
  // The rows are chosen first and written afterwards, so no write takes place while the choice is
  // being made.
  std::vector<qint64> planned;
  for (const TCheckedRow &row : walked) {
    lastTypeCode = row.TypeCode;
    const auto found = list.find({row.TypeCode, row.SeqNo});
    if (found != list.end() && RowMayNeedRepair(e, found->second, row))
      planned.push_back(row.Bookmark);
  }
  // The repairs set lastTypeCode to the row they are on. Afterwards it goes back to the last row
  // walked, which is what a failure in a later step reports.
  const int walkedLast = lastTypeCode;
  int killed = 0;
  int visible = 0;
  for (const qint64 bookmark : planned) {
    e.GotoBookmark(bookmark);
    const int tc = e.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    const int seq = e.FieldByName(QStringLiteral("SEQNO")).AsInteger();
    lastTypeCode = tc;
    // The lookup needs no test for end(): the row was planned because its key is listed, and the
    // repairs change neither part of the key.
    RepairCheckedRow(e, list.find({tc, seq})->second, tc, seq, relays, killed, visible);
  }
  lastTypeCode = walkedLast;
  // visible counts live elements and decides on the message; killed also counts rows that were
  // deleted before and decides on the result.
  if (visible > 0)
    ShowDbErrorsFixed();
  return killed > 0;
}

// Graphics rows of elements the data state does not hold, among the rows of the graphics
// table read at the start of the check (the check writes no graphics row before this). Rows of
// switches, tap changers and protection devices are never orphans.
void CheckOrphanGraphics(const TCheckList &list, TTable &graphics, const std::vector<TGraphicsRowKey> &graphicsRows) {
  // The numbers name the same kinds as the constants tested in the loop below, so a change to one
  // has to be made in the other.
  graphics.SetFilter(QStringLiteral("(TYPECODE <> 6) AND (TYPECODE <> 5) AND (TYPECODE <> 11)"));
  graphics.SetFiltered(true);
  // Only the keys are read for every row; the whole row only for an orphan.
  std::vector<qint64> found;
  for (const TGraphicsRowKey &row : graphicsRows) {
    const int tc = row.Key[1], seq = row.Key[2];
    if (tc == tcSwitch || tc == tcTapChanger || tc == tcProtectionDevice || list.count({tc, seq}))
      continue;
    Trace(QStringLiteral("Orphan Graphics record found for TypeCode: %1 Seq.No. %2").arg(tc).arg(seq));
    found.push_back(row.Bookmark);
  }
  // The keys of all orphans are collected before the first write, because the writes change
  // RECTYPE and with it the key. Each row is then found again by its old key.
  std::vector<QVariantList> orphans;
  for (const qint64 bookmark : found) {
    graphics.GotoBookmark(bookmark);
    QVariantList key;
    for (const QString &field : graphics.IndexFields())
      key << graphics.FieldByName(field).Value();
    orphans.push_back(key);
  }
  // RECTYPE is part of the key: a row whose deleted twin exists already keeps its RECTYPE
  // and is only marked for removal.
  for (const QVariantList &key : orphans) {
    QVariantList deletedKey = key;
    deletedKey.last() = RecTypeDeleted;
    // A row that is already deleted is its own match, so it is not searched for as a twin. The
    // search may move the cursor, which is why the row is looked up again before the edit.
    const bool twin = key.last().toInt() != RecTypeDeleted && graphics.FindKey(deletedKey);
    if (!graphics.FindKey(key))
      continue;
    graphics.Edit();
    SetInt(graphics, "CONTROL", ControlDeleted);
    if (!twin)
      SetInt(graphics, "RECTYPE", RecTypeDeleted);
    graphics.Post();
  }
}

// Protection devices that no chain reaches are appended to the end of their parent's chain.
// Devices the check has marked deleted are left out, so no chain ever leads to a removed row.
void IncludeOrphanProtectionDevices(const std::set<TKey> &orphans, const TCheckList &list, TTable &e) {
  if (!orphans.empty())
    Trace(QStringLiteral("Including protection devices in chain..."));
  // Devices come in order of sequence number, and each walk starts at the parent anew. Devices 3
  // and 8 of one line are strung together: 3 goes on the end, and the walk for 8 then passes 3 and
  // attaches 8 behind it.
  for (const TKey &key : orphans) {
    const TdbCheckRec &r = list.at(key);
    Trace(QStringLiteral("..SeqNo: %1, ParentTC: %2, ParentSeq: %3").arg(r.SeqNo).arg(r.ParentTC).arg(r.ParentSeq));
    // The search for the parent comes last because it also places the cursor where the walk below
    // begins.
    if (r.Kill || r.ParentMissing || r.Deleted || !e.FindKey({r.ParentTC, r.ParentSeq}))
      continue;
    bool broken = false;
    // Moves the cursor along the chain to its last row. A child that cannot be found, or more
    // steps than there are records, means a broken or looping chain, and the device is then not
    // attached.
    for (std::size_t steps = 0; !broken; ++steps) {
      const int childTC = e.FieldByName(QStringLiteral("CHILDTC")).AsInteger();
      const int childSeq = e.FieldByName(QStringLiteral("CHILDSEQ")).AsInteger();
      if (childTC <= 0 || childSeq <= 0)
        break;
      broken = steps > list.size() || !e.FindKey({childTC, childSeq});
    }
    if (broken)
      continue;
    // The device may be the end of the chain already. Attaching it would make the row its own
    // child.
    if (e.FieldByName(QStringLiteral("TYPECODE")).AsInteger() == tcProtectionDevice &&
        e.FieldByName(QStringLiteral("SEQNO")).AsInteger() == r.SeqNo)
      continue;
    // The cursor stands on the last row of the chain, so this link replaces one that was empty.
    e.Edit();
    SetInt(e, "CHILDTC", tcProtectionDevice);
    SetInt(e, "CHILDSEQ", r.SeqNo);
    SetInt(e, "CONTROL", ControlChanged);
    e.Post();
  }
}

// Restores the relay-check switch however the check ends.
class TRelaySwitch {
public:
  // Changes the global CheckProtRelays for the lifetime of the object. The destructor puts the old
  // value back also when an exception leaves the scope.
  explicit TRelaySwitch(bool on) : FSaved(CheckProtRelays) { CheckProtRelays = on; }
  ~TRelaySwitch() { CheckProtRelays = FSaved; }

private:
  bool FSaved;
};

} // namespace

// Runs the check and returns true when no fatal error was found and no row was marked deleted.
// Exceptions of the standard kind do not leave the try block: they are shown in a box and give
// false. When docRows is given, it is filled by the same pass over the elements, and is left empty
// if the check wrote rows or failed.
bool CheckNetworkDatabase(int networkId, int stateId, const TDatabase &workingDb, int debugControl,
                          std::optional<TDocPassElementRows> *docRows) {
  FatalErrors = 0;
  MinorErrors = 0;
  // Relay checks are on when they were on before or when the network number is below
  // FirstWorkingId.
  const TRelaySwitch relaySwitch(CheckProtRelays || networkId < FirstWorkingId);
  TTable e(workingDb, WorkingTableName(TNetworkTableKind::ED, networkId, stateId));
  TTable g(workingDb, WorkingTableName(TNetworkTableKind::GR, networkId));
  // A second table object on the same graphics rows: this one is filtered and written to, while g
  // stays read-only and serves the full scan.
  TTable orphanGraphics(workingDb, WorkingTableName(TNetworkTableKind::GR, networkId));
  // Declared outside the try block so that the handler can reach it.
  std::unique_ptr<TProtCheck> relays;
  bool result = false;
  int lastTypeCode = 0;
  try {
    // Holds back all writes until ApplyUpdates, which is what lets a failed check leave the rows
    // unchanged.
    e.SetCachedUpdates(true);
    // LoadRecords relies on this order to add most records at the end of the list.
    e.SetIndexName(QString::fromLatin1(ElementIndexName));
    e.Open();
    g.SetReadOnly(true);
    g.Open();
    orphanGraphics.SetCachedUpdates(true);
    orphanGraphics.Open();

    TCheckList list;
    std::vector<TCheckedRow> walked;
    const std::vector<TGraphicsRowKey> graphicsRows = ReadGraphicsRowKeys(g);
    if (docRows)
      docRows->emplace(e);
    LoadRecords(e, graphicsRows, list, walked, lastTypeCode, docRows ? &**docRows : nullptr);
    TChecker checker(list);
    if (!checker.CheckElementChains(debugControl))
      ++FatalErrors;
    // Taken before the repairs. Repairs that only mend a link or a multiplier do not alter it, but
    // a deletion turns it to false below.
    result = FatalErrors == 0;
    FlagForRemoval(list);
    relays = std::make_unique<TProtCheck>(e);
    if (RepairRows(e, list, walked, *relays, lastTypeCode))
      result = false;
    CheckOrphanGraphics(list, orphanGraphics, graphicsRows);
    // Must follow the repairs: a dead link has to be cleared first, or the walk to the end of the
    // chain would break there.
    IncludeOrphanProtectionDevices(checker.Orphans, list, e);
    // Rows the check writes are read again by whoever needs them.
    if (docRows && e.UpdatesPending())
      docRows->reset();
    // Both tables are handed over in one call, after every step has succeeded.
    ApplyUpdates({&e, &orphanGraphics});
  } catch (const std::exception &ex) {
    QString seq;
    // Reading the row may fail for the same reason as the check did, so it has its own handler and
    // the report below still appears.
    try {
      if (e.Active() && !e.IsEmpty())
        seq = e.FieldByName(QStringLiteral("SEQNO")).AsString();
    } catch (const std::exception &) {
      // The failure is reported below without the row it stopped at.
    }
    if (relays)
      relays->Corrected = false;
    if (docRows)
      docRows->reset();
    result = false;
    CheckBox(4000, 74, Num(lastTypeCode), seq, MessageOf(ex));
    if (IsDbCheckReportOpen())
      AddDbCheckReportLine(QStringLiteral("The check failed; the network database was left unchanged."));
  }
  // The relay check works on e, so it ends before the table is closed.
  relays.reset();
  g.Close();
  orphanGraphics.Close();
  e.Close();
  return result;
}

// Builds the fixed columns that the trace lines share: type and number of the element, its parent,
// its child and the two busbars, then the name in 12 places. "Del " and the four blanks have the
// same width, so text added after them lines up. The widths are minimums, and a sequence number
// above 999 shifts the rest of the line.
QString FormatDbCheckElementLine(const TdbCheckRec &r) {
  return QString::asprintf("%5d %3d %3d %3d%5d %3d %3d %3d ", r.TypeCode, r.SeqNo, r.ParentTC, r.ParentSeq, r.ChildTC,
                           r.ChildSeq, r.Busbar1, r.Busbar2) +
         PadRightBlanks(r.Name, 12) + (r.Kill ? QStringLiteral("Del ") : QStringLiteral("    "));
}

// Gives a name padded to 30 characters, so that the element names following it in the report line
// up. The longest entries have 29 characters. An unknown code gives a row of question marks
// instead of an error.
QString DbCheckElementTypeName(int typeCode) {
  static const std::map<int, const char *> names = {
      {1, "Busbar"}, {2, "Line"}, {3, "Cable"}, {4, "Transformer"}, {5, "Tap Changer"}, {6, "Switch"},
      {7, "Induction Motor"}, {8, "Generator"}, {9, "Shunt"}, {10, "Bus section"}, {11, "Protection Device"},
      {14, "Series Element"}, {15, "Wind Turbine Generator"}, {17, "Neutral earth"}, {41, "Xfrmer Winding 1"},
      {42, "Xfrmer Winding 2"}, {43, "Xfrmer Winding 3"}, {44, "Xfrmer Winding 4"}, {1795, "Cable in Motor"},
      {2051, "Cable in Generator"}, {2052, "Xfrmer in Generator"}, {2089, "Xfrmer Winding 1 in Generator"},
      {2090, "Xfrmer Winding 2 in Generator"}, {10499, "Cable in Xfrmer Winding 1"},
      {10755, "Cable in Xfrmer Winding 2"}, {11011, "Cable in Xfrmer Winding 3"}, {11267, "Cable in Xfrmer Winding 4"}};
  const auto it = names.find(typeCode);
  if (it == names.end())
    return QString(34, QLatin1Char('?'));
  return QString::fromLatin1(it->second).leftJustified(30, QLatin1Char(' '));
}

// Tells whether the child link of one kind may lead to another kind, where 0 stands for no child.
// The windings are fixed in order: 4 must lead to 41 and 41 to 42, while 42 may end the chain or
// go on to 43. A transformer with fewer than two windings therefore fails.
bool IsAllowedChildKind(int typeCode, int childTypeCode) {
  const auto in = [childTypeCode](std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), childTypeCode) != codes.end();
  };
  const bool cableInWinding = IsCableInWinding(childTypeCode);
  // Tested ahead of the switch, so winding 4 and the cables in windings have no case below. No
  // further winding may follow them.
  if (IsCableInWinding(typeCode) || typeCode == tcWinding4)
    return in({0, 5, 6, 11, 17}) || cableInWinding;
  switch (typeCode) {
  case 1: return in({0});
  case 2: case 3: case 9: case 14: case 15: case tcCableInMotor: return in({0, 6, 11});
  case 4: return in({41});
  case 5: return in({0, 6, 11, 17}) || cableInWinding;
  case 6: case 11: return in({0, 5, 6, 11, 17, 1795, 2052}) || cableInWinding;
  case 7: return in({0, 6, 11, 1795});
  case 8: return in({0, 6, 11, 17, 2051, 2052});
  case 10: return in({0, 11});
  case 17: return in({0, 5, 6, 11, 17, 2052}) || cableInWinding;
  case 41: return in({42});
  case 42: return in({0, 5, 6, 11, 17, 43}) || cableInWinding;
  case 43: return in({0, 5, 6, 11, 17, 44}) || cableInWinding;
  case 2051: return in({0, 6, 11, 17, 2052});
  // The transformer in a generator has the same fixed order: 2052 leads to 2089 and that to 2090,
  // after which the generator's other parts may follow.
  case 2052: return in({2089});
  case 2089: return in({2090});
  case 2090: return in({0, 6, 11, 17, 2051});
  // A kind without a rule allows nothing, not even 0, so callers first ask whether the kind is
  // tested at all.
  default: return false;
  }
}
