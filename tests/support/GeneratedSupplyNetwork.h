#pragma once

#include "foundation/ElementTypes.h"
#include "network/core/DiagramCollections.h"

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

// A generated network's drawn records and window headers: busbars joined by lines, cables,
// series elements and bus sections (some open), two- and three-winding transformers, switches
// on branch ends (some open, some removed), protection devices (some operated, of kinds that
// switch or not), sources (grid infeeds and generators) and loads. The same seed gives the same
// network.
struct TGeneratedSupplyNetwork {
  TDrawRecordCollection Records;
  THeaderCollection Headers;

  TGeneratedSupplyNetwork(int elements, uint32_t seed, bool withSources = true) : FSeed(seed) {
    const int busbars = std::max(4, elements / 5);
    for (int b = 1; b <= busbars; ++b)
      Add(tcBusbar, b, 0, 0, 0, 0);
    int next = 1;
    const int branches = elements * 3 / 10;
    for (int i = 1; i <= branches; ++i) {
      static const int32_t kinds[] = {tcLine, tcCable, tcSeriesElement, tcBusSection};
      const int32_t tc = kinds[Next(4)];
      const int32_t b1 = 1 + Next(busbars);
      const int32_t b2 = 1 + (b1 - 1 + 1 + Next(3)) % busbars;
      TElementHeaderRec &h = Add(tc, i, 0, 0, b1, b2);
      if (tc == tcBusSection)
        h.SymbolVariant = Next(6) == 0 ? 0 : 1;
      for (const int32_t end : {b1, b2}) {
        if (Next(3) == 0) {
          TElementHeaderRec &sw = Add(tcSwitch, next++, tc, i, end, 0);
          sw.SymbolVariant = Next(5) == 0 ? 0 : 1;
          sw.SymbolHidden = Next(8) == 0 ? 1 : 0;
        }
        if (Next(6) == 0) {
          TElementHeaderRec &pd = Add(tcProtectionDevice, next++, tc, i, end, 0);
          pd.Subtype = int32_t(Next(3));
          pd.DisplayFlags = Next(3) == 0 ? 16 : 0;
        }
      }
    }
    const int transformers = std::max(1, elements / 20);
    for (int t = 1; t <= transformers; ++t) {
      Add(tcTransformer, t, 0, 0, 0, 0);
      const int windings = 2 + Next(2);
      for (int w = 0; w < windings; ++w) {
        const int32_t b = 1 + Next(busbars);
        Add(tcWinding1 + w, t, tcTransformer, t, b, 0);
        if (Next(4) == 0) {
          TElementHeaderRec &sw = Add(tcSwitch, next++, tcWinding1 + w, t, b, 0);
          sw.SymbolVariant = Next(3) == 0 ? 0 : 1;
        }
      }
      if (Next(2) == 0)
        Add(tcTapChanger, t, tcWinding1, t, 0, 0);
    }
    const int machines = std::max(2, elements / 10);
    for (int m = 1; m <= machines; ++m) {
      const int32_t b = 1 + Next(busbars);
      Add(tcInductionMachine, m, 0, 0, b, 0);
      Add(tcShunt, m, 0, 0, b == busbars ? 1 : b + 1, 0);
      const bool source = withSources && Next(4) == 0;
      const int32_t subtype = source ? (Next(2) == 0 ? 2 : 10) : int32_t(Next(2));
      Add(tcSynchronousMachine, m, 0, 0, 1 + Next(busbars), 0).Subtype = subtype;
      Records.FindElement(tcSynchronousMachine, m)->Subtype = subtype;
    }
  }

  // The grey bits a plain breadth-first search from the sources gives: busbars joined through
  // closed branches, then every element by what it hangs on.
  std::set<std::pair<int32_t, int32_t>> DeenergisedByPlainSearch(bool protectionResultsShown) const {
    std::set<std::tuple<int32_t, int32_t, int32_t>> open;
    for (int i = 0; i < Records.Count(); ++i) {
      const TDrawElementRec &r = *Records.GetItem(i);
      const TElementHeaderRec &h = *Headers.FindElement(r.Typecode, r.SeqNo);
      if ((r.Typecode == tcSwitch && !h.SymbolHidden && h.SymbolVariant % 2 == 0) ||
          (r.Typecode == tcProtectionDevice && protectionResultsShown && h.Subtype != 0 && (h.DisplayFlags & 16)))
        open.emplace(r.ParentTypecode, r.ParentSeqNo, r.Busbar1);
    }
    const auto isOpen = [&](const TDrawElementRec &r, int end) {
      return open.count({r.Typecode, r.SeqNo, end == 1 ? r.Busbar1 : r.Busbar2}) > 0;
    };
    std::vector<std::vector<int32_t>> edges(size_t(Records.Count()) + 1);
    const auto join = [&](int32_t a, int32_t b) {
      edges[size_t(a)].push_back(b);
      edges[size_t(b)].push_back(a);
    };
    std::vector<int32_t> queue;
    std::set<int32_t> live;
    for (int i = 0; i < Records.Count(); ++i) {
      const TDrawElementRec &r = *Records.GetItem(i);
      const TElementHeaderRec &h = *Headers.FindElement(r.Typecode, r.SeqNo);
      const bool closed = !isOpen(r, 1) && !isOpen(r, 2);
      if ((r.Typecode == tcLine || r.Typecode == tcCable || r.Typecode == tcSeriesElement) && closed)
        join(r.Busbar1, r.Busbar2);
      if (r.Typecode == tcBusSection && closed && h.SymbolVariant == 1)
        join(r.Busbar1, r.Busbar2);
      if (r.Typecode >= tcWinding1 && r.Typecode <= tcWinding1 + 3 && closed)
        for (int32_t w = tcWinding1; w <= tcWinding1 + 3; ++w)
          if (const TDrawElementRec *o = Records.FindElement(w, r.SeqNo); o && w != r.Typecode && !isOpen(*o, 1))
            edges[size_t(r.Busbar1)].push_back(o->Busbar1);
      if (IsSource(r) && !isOpen(r, 1) && live.insert(r.Busbar1).second)
        queue.push_back(r.Busbar1);
    }
    while (!queue.empty()) {
      const int32_t b = queue.back();
      queue.pop_back();
      for (const int32_t n : edges[size_t(b)])
        if (live.insert(n).second)
          queue.push_back(n);
    }
    const auto liveAt = [&](const TDrawElementRec &r, int end) {
      return live.count(end == 1 ? r.Busbar1 : r.Busbar2) > 0 && !isOpen(r, end);
    };
    std::set<std::pair<int32_t, int32_t>> energised;
    for (int i = 0; i < Records.Count(); ++i) {
      const TDrawElementRec &r = *Records.GetItem(i);
      const TElementHeaderRec &h = *Headers.FindElement(r.Typecode, r.SeqNo);
      bool on = false;
      switch (r.Typecode) {
      case tcBusbar:
        on = live.count(r.SeqNo) > 0;
        break;
      case tcLine:
      case tcCable:
      case tcSeriesElement:
        on = liveAt(r, 1) || liveAt(r, 2);
        break;
      case tcBusSection:
        on = !isOpen(r, 1) && !isOpen(r, 2) && (live.count(r.Busbar1) || live.count(r.Busbar2));
        break;
      case tcInductionMachine:
      case tcSynchronousMachine:
      case tcShunt:
      case tcWindTurbineGenerator:
        on = (IsSource(r) && !isOpen(r, 1)) || liveAt(r, 1);
        break;
      default:
        if (r.Typecode >= tcWinding1 && r.Typecode <= tcWinding1 + 3)
          for (int32_t w = tcWinding1; w <= tcWinding1 + 3; ++w)
            if (const TDrawElementRec *o = Records.FindElement(w, r.SeqNo))
              on = on || (live.count(o->Busbar1) && !isOpen(*o, 1) && !isOpen(*o, 2));
        break;
      }
      (void)h;
      if (on)
        energised.emplace(r.Typecode, r.SeqNo);
    }
    // Attached elements follow their parent, which sorts before them.
    for (int i = 0; i < Records.Count(); ++i) {
      const TDrawElementRec &r = *Records.GetItem(i);
      const int32_t tc = r.Typecode;
      if ((tc == tcTapChanger || tc == tcSwitch || tc == tcProtectionDevice || tc == tcNeutralEarth) &&
          energised.count({r.ParentTypecode, r.ParentSeqNo}) && !isOpen(r, 1))
        energised.emplace(tc, r.SeqNo);
    }
    std::set<std::pair<int32_t, int32_t>> grey;
    for (int i = 0; i < Records.Count(); ++i) {
      const TDrawElementRec &r = *Records.GetItem(i);
      if (!energised.count({r.Typecode, r.SeqNo}))
        grey.emplace(r.Typecode, r.SeqNo);
    }
    return grey;
  }

  std::set<std::pair<int32_t, int32_t>> GreyHeaders() const {
    std::set<std::pair<int32_t, int32_t>> grey;
    for (int i = 0; i < Headers.Count(); ++i)
      if (Headers.GetItem(i)->DisplayFlags & dfGreyedOut)
        grey.emplace(Headers.GetItem(i)->Typecode, Headers.GetItem(i)->SeqNo);
    return grey;
  }

private:
  static bool IsSource(const TDrawElementRec &r) {
    return r.Typecode == tcSynchronousMachine && (r.Subtype == 2 || r.Subtype == 10);
  }
  uint32_t Next(uint32_t range) {
    FSeed = FSeed * 1664525u + 1013904223u;
    return (FSeed >> 8) % range;
  }
  TElementHeaderRec &Add(int32_t tc, int32_t seq, int32_t parentTc, int32_t parent, int32_t b1, int32_t b2) {
    auto rec = std::make_unique<TDrawElementRec>();
    rec->Typecode = tc;
    rec->SeqNo = seq;
    rec->ParentTypecode = parentTc;
    rec->ParentSeqNo = parent;
    rec->Busbar1 = b1;
    rec->Busbar2 = b2;
    Records.Insert(std::move(rec));
    auto header = std::make_unique<TElementHeaderRec>();
    header->Typecode = tc;
    header->SeqNo = seq;
    return *Headers.Insert(std::move(header));
  }
  uint32_t FSeed;
};
