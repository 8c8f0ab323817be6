/*
 * Greys every element header, then clears the grey bit of whatever a source can feed. Run makes
 * one TGreyOutRun over the caller's collections: its set-up gathers the open points and sorted
 * branch lists, sources light their busbars, and the spread carries this through closed branches.
 * The last stages light what hangs on a live busbar or a live parent. Their order matters, because
 * the grey bits in the headers are both the result and the state that later stages read.
 */
#include "diagram/GreyOutAnalysis.h"

#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "platform/base/Exception.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using TGreyOutPoint = std::tuple<int32_t, int32_t, int32_t>; // parent type code, parent, busbar
// Machines of these two subtypes act as sources. Those of other subtypes are lit only in
// MachinesAndShunts, when their busbar is already live.
constexpr int32_t GreyOutInfeedSubtype = 10;
constexpr int32_t GreyOutGeneratorSubtype = 2;
// A protection device operated in the shown protection results.
constexpr uint8_t GreyOutOperatedDevice = 16;

// The four winding type codes are taken to be consecutive; ProcessBranch counts on the same when
// it looks for the other windings.
bool GreyOutIsWinding(int32_t tc) { return tc >= tcWinding1 && tc <= tcWinding1 + 3; }

// One run's working state: the open points, the branches sorted by each busbar and the
// visited marks of the busbar headers.
class TGreyOutRun {
public:
  // Both collections are held by reference and must stay unchanged during the run: the branch
  // lists point at the records, and the visited marks go by header index.
  TGreyOutRun(const TDrawRecordCollection &records, THeaderCollection &headers) : FRecords(records), FHeaders(headers) {}

  void Setup(bool protectionResultsShown) {
    FVisited.assign(size_t(FHeaders.Count()), false);
    for (int i = 0; i < FHeaders.Count(); ++i)
      FHeaders.GetItem(i)->DisplayFlags |= dfGreyedOut;
    for (int i = 0; i < FRecords.Count(); ++i) {
      const TDrawElementRec &rec = *FRecords.GetItem(i);
      const TElementHeaderRec *header = FHeaders.FindElement(rec.Typecode, rec.SeqNo);
      if (rec.Typecode == tcSwitch && header && !header->SymbolHidden && (header->SymbolVariant & 1) == 0)
        FOpen.emplace_back(rec.ParentTypecode, rec.ParentSeqNo, rec.Busbar1);
      else if (rec.Typecode == tcProtectionDevice && protectionResultsShown && header && header->Subtype != 0 &&
               (header->DisplayFlags & GreyOutOperatedDevice))
        FOpen.emplace_back(rec.ParentTypecode, rec.ParentSeqNo, rec.Busbar1);
      const int32_t tc = rec.Typecode;
      const bool twoEnded = tc == tcLine || tc == tcCable || tc == tcBusSection || tc == tcSeriesElement;
      // Two-ended branches go into both lists so that they are found from either busbar. A winding
      // is listed by its first busbar only, as its far sides are the other windings with the same
      // SeqNo.
      if (twoEnded || GreyOutIsWinding(tc))
        FByFirst.push_back(&rec);
      if (twoEnded)
        FBySecond.push_back(&rec);
    }
    // EndOpen uses a binary search, so the points must be sorted before the first stage.
    // Duplicates from several open devices at one end do no harm.
    std::sort(FOpen.begin(), FOpen.end());
    std::stable_sort(FByFirst.begin(), FByFirst.end(), [](const TDrawElementRec *a, const TDrawElementRec *b) {
      return std::pair(a->Busbar1, a->Busbar2) < std::pair(b->Busbar1, b->Busbar2);
    });
    std::stable_sort(FBySecond.begin(), FBySecond.end(), [](const TDrawElementRec *a, const TDrawElementRec *b) {
      return std::pair(a->Busbar2, a->Busbar1) < std::pair(b->Busbar2, b->Busbar1);
    });
  }

  void Sources() {
    for (int i = FirstIndexFrom(tcSynchronousMachine); i < FRecords.Count(); ++i) {
      const TDrawElementRec &rec = *FRecords.GetItem(i);
      if (rec.Typecode != tcSynchronousMachine)
        break;
      // A source with an open end lights neither itself nor its busbar.
      if ((rec.Subtype != GreyOutGeneratorSubtype && rec.Subtype != GreyOutInfeedSubtype) || EndOpen(rec, 1))
        continue;
      if (TElementHeaderRec *header = FHeaders.FindElement(rec.Typecode, rec.SeqNo)) {
        Light(header);
        Light(FHeaders.FindElement(tcBusbar, rec.Busbar1));
      }
    }
  }

  void Spread() {
    const int first = FHeaders.IndexOfFirstTypeCode(tcBusbar);
    if (first < 0)
      return;
    // Each round visits the live busbars in header order. A busbar lit further down is handled in
    // the same round, one further up waits for the next: if busbar 1 lights 0 and 2, then 2
    // follows at once and 0 in round two. Every round marks at least one busbar and no mark is
    // cleared, so the loop ends.
    for (;;) {
      int start = -1;
      for (int i = first; i < FHeaders.Count() && FHeaders.GetItem(i)->Typecode == tcBusbar; ++i)
        if (LiveUnvisited(i)) {
          start = i;
          break;
        }
      if (start < 0)
        return;
      for (int i = start; i < FHeaders.Count() && FHeaders.GetItem(i)->Typecode == tcBusbar; ++i)
        if (LiveUnvisited(i)) {
          ProcessBusbar(FHeaders.GetItem(i)->SeqNo);
          FVisited[size_t(i)] = true;
        }
    }
  }

  // Lines, cables or series elements still grey are live when a live busbar feeds a closed end.
  void LiveEnds(int32_t tc) {
    for (int i = FirstIndexFrom(tc); i < FRecords.Count(); ++i) {
      const TDrawElementRec &rec = *FRecords.GetItem(i);
      if (rec.Typecode != tc)
        break;
      TElementHeaderRec *header = FHeaders.FindElement(tc, rec.SeqNo);
      if (!header || !(header->DisplayFlags & dfGreyedOut))
        continue;
      // This catches branches that ProcessBranch passes over for an open end. A line closed at a
      // live busbar and open at the other end is energised, but feeds nothing beyond it.
      if ((BusbarLive(rec.Busbar1) && !EndOpen(rec, 1)) || (BusbarLive(rec.Busbar2) && !EndOpen(rec, 2)))
        Light(header);
    }
  }

  void MachinesAndShunts() {
    // The scan runs to the end of the records because the four kinds need not be adjacent, so
    // tcInductionMachine must not have a higher type code than the other three.
    for (int i = FirstIndexFrom(tcInductionMachine); i < FRecords.Count(); ++i) {
      const TDrawElementRec &rec = *FRecords.GetItem(i);
      const int32_t tc = rec.Typecode;
      if (tc != tcInductionMachine && tc != tcSynchronousMachine && tc != tcShunt && tc != tcWindTurbineGenerator)
        continue;
      if (BusbarLive(rec.Busbar1) && !EndOpen(rec, 1))
        Light(FHeaders.FindElement(tc, rec.SeqNo));
    }
  }

  void AttachedElements() {
    for (int i = FirstIndexFrom(tcTransformer); i < FRecords.Count(); ++i) {
      const TDrawElementRec &rec = *FRecords.GetItem(i);
      const int32_t tc = rec.Typecode;
      if (tc != tcTapChanger && tc != tcSwitch && tc != tcProtectionDevice && tc != tcNeutralEarth)
        continue;
      const TElementHeaderRec *parent = FHeaders.FindElement(rec.ParentTypecode, rec.ParentSeqNo);
      // The parent's grey bit must be settled by now, which is why this stage runs last. A
      // switch's own state is not tested, so an open switch on a live parent is lit too.
      if (parent && !(parent->DisplayFlags & dfGreyedOut) && !EndOpen(rec, 1))
        Light(FHeaders.FindElement(tc, rec.SeqNo));
    }
  }

private:
  static void Light(TElementHeaderRec *header) {
    if (header)
      header->DisplayFlags &= uint8_t(~dfGreyedOut);
  }
  bool LiveUnvisited(int index) const {
    return !(FHeaders.GetItem(index)->DisplayFlags & dfGreyedOut) && !FVisited[size_t(index)];
  }
  bool BusbarLive(int32_t seqNo) const {
    const TElementHeaderRec *header = FHeaders.FindElement(tcBusbar, seqNo);
    return header && !(header->DisplayFlags & dfGreyedOut);
  }
  bool EndOpen(const TDrawElementRec &rec, int end) const {
    // The end is looked up by its busbar, so a branch with both ends on one busbar has them open
    // or closed together.
    return std::binary_search(FOpen.begin(), FOpen.end(),
                              TGreyOutPoint{rec.Typecode, rec.SeqNo, end == 1 ? rec.Busbar1 : rec.Busbar2});
  }
  // The first record of the type code or, without one, of the next type code.
  int FirstIndexFrom(int32_t tc) const {
    // Relies on records in ascending order of type code. With codes 1, 1, 3, 3, asking for 2 gives
    // index 2 and asking for 4 gives the count, so callers must check the type code they land on.
    int lo = 0, hi = FRecords.Count();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (FRecords.GetItem(mid)->Typecode < tc)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  // A branch between two live busbars is processed once from each side; clearing the grey bit
  // twice changes nothing.
  void ProcessBusbar(int32_t busbar) {
    const auto byFirst = std::lower_bound(FByFirst.begin(), FByFirst.end(), busbar,
                                          [](const TDrawElementRec *r, int32_t b) { return r->Busbar1 < b; });
    for (auto it = byFirst; it != FByFirst.end() && (*it)->Busbar1 == busbar; ++it)
      ProcessBranch(**it);
    const auto bySecond = std::lower_bound(FBySecond.begin(), FBySecond.end(), busbar,
                                           [](const TDrawElementRec *r, int32_t b) { return r->Busbar2 < b; });
    for (auto it = bySecond; it != FBySecond.end() && (*it)->Busbar2 == busbar; ++it)
      ProcessBranch(**it);
  }

  void ProcessBranch(const TDrawElementRec &q) {
    if (EndOpen(q, 1) || EndOpen(q, 2))
      return;
    TElementHeaderRec *header = FHeaders.FindElement(q.Typecode, q.SeqNo);
    Light(header);
    if (q.Typecode == tcBusSection) {
      // A bus section on a live busbar is lit in either case, but passes the supply on only when
      // its SymbolVariant is exactly 1.
      if (header && header->SymbolVariant == 1) {
        Light(FHeaders.FindElement(tcBusbar, q.Busbar1));
        Light(FHeaders.FindElement(tcBusbar, q.Busbar2));
      }
    } else if (GreyOutIsWinding(q.Typecode)) {
      // One live winding energises the others of the same SeqNo. If winding 2 is closed at busbar
      // 7 and winding 3 is open at busbar 9, both windings are lit but only busbar 7 is.
      for (int32_t w = tcWinding1; w < tcWinding1 + 4; ++w) {
        if (w == q.Typecode)
          continue;
        const TDrawElementRec *other = FRecords.FindElement(w, q.SeqNo);
        if (!other)
          continue;
        Light(FHeaders.FindElement(w, q.SeqNo));
        if (!EndOpen(*other, 1))
          Light(FHeaders.FindElement(tcBusbar, other->Busbar1));
      }
    } else {
      // One of the two is live already; lighting both saves finding out from which side the branch
      // was reached.
      Light(FHeaders.FindElement(tcBusbar, q.Busbar1));
      Light(FHeaders.FindElement(tcBusbar, q.Busbar2));
    }
  }

  const TDrawRecordCollection &FRecords;
  THeaderCollection &FHeaders;
  std::vector<TGreyOutPoint> FOpen;
  std::vector<const TDrawElementRec *> FByFirst;
  std::vector<const TDrawElementRec *> FBySecond;
  std::vector<bool> FVisited;
};

} // namespace

bool TGreyOutAnalysis::Run(const TDrawRecordCollection &records, THeaderCollection &headers,
                           bool protectionResultsShown) {
  TGreyOutRun run(records, headers);
  const auto step = [&](int n) {
    if (Progress)
      Progress(n);
  };
  try {
    // A failure here ends the run before anything is lit, since the stages below need complete
    // lists of open points and branches.
    run.Setup(protectionResultsShown);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TGreyOutAnalysis.SetupAnalysis"), QStringLiteral("Analysing network"),
                         MessageOf(e));
    return false;
  }
  step(1);
  run.Sources();
  step(2);
  run.Spread();
  step(3);
  run.LiveEnds(tcLine);
  step(4);
  run.LiveEnds(tcCable);
  step(5);
  run.LiveEnds(tcSeriesElement);
  step(6);
  run.MachinesAndShunts();
  step(7);
  run.AttachedElements();
  return true;
}

void TGreyOutAnalysis::ClearGreyOut(THeaderCollection &headers) {
  // Clears the grey bit alone; the other display flags, such as highlighting, stay as they are.
  for (int i = 0; i < headers.Count(); ++i)
    headers.GetItem(i)->DisplayFlags &= uint8_t(~dfGreyedOut);
}
