#pragma once
// The packing the engines' element records share. The load-flow and IEC 60909 engines name the
// fields of their element records alike where they hold the same values, save that a load-flow record says an end is in service where an
// IEC 60909 record says it is connected; each facade packs those records here, into a record
// made by value initialisation, and the rest of its records itself.

#include "studies/ElementStudyContext.h"
#include "studies/model/StudyNetwork.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace studyrecords {

template <class TRecord> void PackHead(const TStudyElement &e, TRecord &r) {
  r.Seqno = e.SeqNo;
  r.TypeCode = e.TypeCode;
  LfSetText(r.Name, e.Name);
}

template <class TRecord> void PackOneEnded(const TStudyOneEnded &e, TRecord &r) {
  PackHead(e, r);
  r.Busbar1 = e.Busbar;
  if constexpr (requires { r.InService; })
    r.InService = e.InService;
  else
    r.Connected = e.InService;
}

template <class TRecord> void PackTwoEnded(const TStudyTwoEnded &e, TRecord &r) {
  PackHead(e, r);
  r.Busbar1 = e.Busbar1;
  r.Busbar2 = e.Busbar2;
  if constexpr (requires { r.InService1; }) {
    r.InService1 = e.InService1;
    r.InService2 = e.InService2;
  } else {
    r.Connected1 = e.InService1;
    r.Connected2 = e.InService2;
  }
}

template <class TRecord> void PackBusbar(const TStudyBusbar &b, TRecord &r) {
  PackHead(b, r);
  r.RealVal1 = b.Kv;
  r.RealVal2 = b.FrequencyHz;
  r.RealVal3 = b.ThreePhaseRatingMva;
  r.RealVal4 = b.SinglePhaseRatingMva;
}

template <class TRecord> void PackBusSection(const TStudyBusSection &s, TRecord &r) {
  PackHead(s, r);
  r.Busbar1 = s.Busbar1;
  r.Busbar2 = s.Busbar2;
  r.IntVal1 = s.Closed;
  r.RealVal1 = s.ThreePhaseRatingMva;
  r.RealVal2 = s.SinglePhaseRatingMva;
}

template <class TRecord> void PackLineCable(const TStudyLineCable &l, TRecord &r) {
  PackTwoEnded(l, r);
  r.IntVal1 = l.Circuits;
  r.RealVal1 = l.Length;
  LfSetText(r.KeyName, l.Key.KeyName);
  r.LibRealVal4 = l.Key.RatedKv;
  r.Rating = l.Key.RatingKa;
  r.LibIntVal1 = l.Key.ImpedanceForm;
  r.LibRealVal5 = l.Key.R;
  r.LibRealVal6 = l.Key.X;
  r.LibRealVal7 = l.Key.B;
  r.LibRealVal8 = l.Key.R0;
  r.LibRealVal9 = l.Key.X0;
  r.LibRealVal10 = l.Key.B0;
}

// The key's subclass goes only to a record that has a field for it.
template <class TRecord> void PackSeriesElement(const TStudySeriesElement &s, TRecord &r) {
  PackTwoEnded(s, r);
  r.IntVal2 = s.Circuits;
  LfSetText(r.KeyName, s.Key.KeyName);
  r.LibRealVal1 = s.Key.RatingMva;
  r.LibRealVal2 = s.Key.RatedKv;
  r.LibIntVal1 = s.Key.UnitsCode;
  r.LibRealVal3 = s.Key.R;
  r.LibRealVal4 = s.Key.X;
  if constexpr (requires { r.LibSubclass; })
    r.LibSubclass = s.Key.Subclass;
}

template <class TRecord> void PackInfeed(const TStudyInfeed &i, TRecord &r) {
  PackOneEnded(i, r);
  r.RealVal1 = i.Values[0];
  r.RealVal2 = i.Values[1];
  r.RealVal3 = i.Values[2];
  r.RealVal4 = i.Values[3];
  r.RealVal5 = i.Values[4];
}

template <class TRecord> std::unique_ptr<TRecord> PackEarth(const std::optional<TStudyNeutralEarth> &earth) {
  if (!earth)
    return nullptr;
  return std::make_unique<TRecord>(TRecord{earth->SeqNo, earth->ResistanceOhm, earth->ReactanceOhm});
}

template <class TRecord> std::unique_ptr<TRecord> PackCable(const std::optional<TStudyLineCable> &cable) {
  if (!cable)
    return nullptr;
  auto r = std::make_unique<TRecord>();
  PackLineCable(*cable, *r);
  return r;
}

// A winding's record with the neutral-earth and cable records it references, which the packed
// winding (Data, Earth, Cable) owns.
template <class TPacked> std::unique_ptr<TPacked> PackWinding(const TStudyWinding &winding) {
  auto packed = std::make_unique<TPacked>();
  auto &d = packed->Data;
  d.TypeCode = winding.TypeCode;
  d.Busbar1 = winding.Busbar;
  if constexpr (requires { d.InService; })
    d.InService = winding.InService;
  else
    d.Connected = winding.InService;
  d.RealVal1 = winding.RowValue1;
  d.LibRealVal1 = winding.RatingMva;
  d.LibRealVal2 = winding.RatedKv;
  d.Connection = winding.Connection;
  d.LibRealVal3 = winding.PhaseAngleDeg;
  d.LibRealVal4 = winding.R;
  d.LibRealVal5 = winding.X;
  d.LibRealVal6 = winding.R0;
  d.LibRealVal7 = winding.X0;
  packed->Earth = PackEarth<std::remove_pointer_t<decltype(d.NeutralEarth)>>(winding.Earth);
  d.NeutralEarth = packed->Earth.get();
  packed->Cable = PackCable<std::remove_pointer_t<decltype(d.Cable)>>(winding.Cable);
  d.Cable = packed->Cable.get();
  return packed;
}

// A transformer's record with its windings' records, which the packed transformer (Data,
// Windings) owns; a load-flow record also takes the key's nameplate flag and vector group.
template <class TPacked> std::unique_ptr<TPacked> PackTransformer(const TStudyTransformer &t) {
  using TPackedWinding = typename decltype(TPacked::Windings)::value_type::element_type;
  auto packed = std::make_unique<TPacked>();
  auto &r = packed->Data;
  PackHead(t, r);
  r.IntVal1 = t.RowKind;
  r.WindingCount = t.WindingCount;
  LfSetText(r.KeyName, t.KeyName);
  r.LibIntVal1 = t.ConversionIndicator;
  r.LibIntVal3 = t.EarthingKind;
  r.LibRealVal3 = t.EarthingR;
  r.LibRealVal4 = t.EarthingX;
  if constexpr (requires { r.Nameplate; }) {
    r.Nameplate = t.Nameplate;
    LfSetText(r.VectorGroup, t.VectorGroup);
  }
  for (size_t w = 0; w < t.Windings.size(); ++w) {
    if (!t.Windings[w])
      continue;
    packed->Windings[w] = PackWinding<TPackedWinding>(*t.Windings[w]);
    r.Windings[w] = &packed->Windings[w]->Data;
  }
  return packed;
}

// An induction machine's row values, its key's name and ratings; the impedances and what
// follows them each engine takes in its own way.
template <class TRecord> void PackInductionRatings(const TStudyInductionMachine &m, TRecord &r) {
  PackOneEnded(m, r);
  r.IntVal2 = m.Count;
  r.IntVal1 = m.Use;
  r.RealVal1 = m.PowerMw;
  LfSetText(r.KeyName, m.Key.KeyName);
  r.LibRealVal1 = m.Key.RatingMva;
  r.LibRealVal2 = m.Key.RatedMw;
  r.LibRealVal3 = m.Key.RatedKv;
  r.LibRealVal4 = m.Key.Value4;
  r.LibIntVal2 = m.Key.ImpedanceUnit;
}

// A synchronous machine's row values, its key's name, ratings and sequence impedances; the
// references and what else each engine takes are its own.
template <class TRecord> void PackSyncMachineValues(const TStudySynchronousMachine &m, TRecord &r) {
  PackOneEnded(m, r);
  r.IntVal4 = m.Mode;
  r.RealVal1 = m.VoltagePu;
  r.RealVal2 = m.AngleDeg;
  r.IntVal1 = m.Use;
  r.RealVal3 = m.PowerMw;
  r.RealVal4 = m.PowerMvar;
  r.IntVal2 = m.Count;
  LfSetText(r.KeyName, m.KeyName);
  r.LibRealVal1 = m.RatingMva;
  r.LibRealVal2 = m.RatedMw;
  r.LibRealVal3 = m.RatedKv;
  r.LibRealVal5 = m.Impedances[0];
  r.LibRealVal6 = m.Impedances[1];
  r.LibRealVal7 = m.Impedances[2];
  r.LibRealVal8 = m.Impedances[3];
  r.LibRealVal9 = m.Impedances[4];
  r.LibRealVal10 = m.Impedances[5];
}

} // namespace studyrecords
