#include "studies/Iec60909Facade.h"

#include "foundation/ElementTypes.h"
#include "studies/ElementStudyContext.h"
#include "studies/IEC909Module.h"

#include <algorithm>

namespace {

constexpr int DynamicMachineModel = 2;
constexpr int RotorByCurves = 1;

template <class TRecord> void PackHead(const TStudyElement &e, TRecord &r) {
  r.Seqno = e.SeqNo;
  r.TypeCode = e.TypeCode;
  LfSetText(r.Name, e.Name);
}

template <class TRecord> void PackOneEnded(const TStudyOneEnded &e, TRecord &r) {
  PackHead(e, r);
  r.Busbar1 = e.Busbar;
  r.Connected = e.InService;
}

template <class TRecord> void PackTwoEnded(const TStudyTwoEnded &e, TRecord &r) {
  PackHead(e, r);
  r.Busbar1 = e.Busbar1;
  r.Busbar2 = e.Busbar2;
  r.Connected1 = e.InService1;
  r.Connected2 = e.InService2;
}

std::unique_ptr<TTkNeutralEarthData> PackEarth(const std::optional<TStudyNeutralEarth> &earth) {
  if (!earth)
    return nullptr;
  return std::make_unique<TTkNeutralEarthData>(TTkNeutralEarthData{earth->SeqNo, earth->ResistanceOhm, earth->ReactanceOhm});
}

std::unique_ptr<TTkLineCableData> PackCable(const std::optional<TStudyLineCable> &cable) {
  if (!cable)
    return nullptr;
  auto r = std::make_unique<TTkLineCableData>();
  PackIecLineCable(*cable, *r);
  return r;
}

std::unique_ptr<TIecWindingRecord> PackWinding(const TStudyWinding &w) {
  auto packed = std::make_unique<TIecWindingRecord>();
  TTkWindingData &r = packed->Data;
  r.TypeCode = w.TypeCode;
  r.Busbar1 = w.Busbar;
  r.Connected = w.InService;
  r.RealVal1 = w.RowValue1;
  r.LibRealVal1 = w.RatingMva;
  r.LibRealVal2 = w.RatedKv;
  r.Connection = w.Connection;
  r.LibRealVal3 = w.PhaseAngleDeg;
  r.LibRealVal4 = w.R;
  r.LibRealVal5 = w.X;
  r.LibRealVal6 = w.R0;
  r.LibRealVal7 = w.X0;
  packed->Earth = PackEarth(w.Earth);
  packed->Cable = PackCable(w.Cable);
  r.NeutralEarth = packed->Earth.get();
  r.Cable = packed->Cable.get();
  return packed;
}

} // namespace

void PackIecBusbar(const TStudyBusbar &b, TTkBusbarData &r) {
  PackHead(b, r);
  r.RealVal1 = b.Kv;
  r.RealVal2 = b.FrequencyHz;
  r.RealVal3 = b.ThreePhaseRatingMva;
  r.RealVal4 = b.SinglePhaseRatingMva;
}

void PackIecBusSection(const TStudyBusSection &s, TTkBusSectionData &r) {
  PackHead(s, r);
  r.Busbar1 = s.Busbar1;
  r.Busbar2 = s.Busbar2;
  r.IntVal1 = s.Closed;
  r.RealVal1 = s.ThreePhaseRatingMva;
  r.RealVal2 = s.SinglePhaseRatingMva;
}

void PackIecLineCable(const TStudyLineCable &l, TTkLineCableData &r) {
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

void PackIecSeriesElement(const TStudySeriesElement &s, TTkSeriesElementData &r) {
  PackTwoEnded(s, r);
  r.IntVal2 = s.Circuits;
  LfSetText(r.KeyName, s.Key.KeyName);
  r.LibRealVal1 = s.Key.RatingMva;
  r.LibRealVal2 = s.Key.RatedKv;
  r.LibIntVal1 = s.Key.UnitsCode;
  r.LibRealVal3 = s.Key.R;
  r.LibRealVal4 = s.Key.X;
}

void PackIecInfeed(const TStudyInfeed &i, TTkInfiniteGeneratorData &r) {
  PackOneEnded(i, r);
  r.RealVal1 = i.Values[0];
  r.RealVal2 = i.Values[1];
  r.RealVal3 = i.Values[2];
  r.RealVal4 = i.Values[3];
  r.RealVal5 = i.Values[4];
}

void PackIecShunt(const TStudyShunt &s, TTkShuntData &r) {
  PackOneEnded(s, r);
  r.Kind = s.Kind;
  r.IntVal1 = s.Circuits;
  LfSetText(r.KeyName, s.KeyName);
  r.LibRealVal[0] = s.Value1;
  std::copy(s.KeyValues.begin(), s.KeyValues.end(), r.LibRealVal + 1);
  r.RealVal1 = s.RowValue1;
}

std::unique_ptr<TIecTxRecord> PackIecTransformer(const TStudyTransformer &t) {
  auto packed = std::make_unique<TIecTxRecord>();
  TTkTxData &r = packed->Data;
  PackHead(t, r);
  r.IntVal1 = t.RowKind;
  LfSetText(r.KeyName, t.KeyName);
  r.WindingCount = t.WindingCount;
  r.LibIntVal1 = t.ConversionIndicator;
  r.LibIntVal3 = t.EarthingKind;
  r.LibRealVal3 = t.EarthingR;
  r.LibRealVal4 = t.EarthingX;
  for (size_t w = 0; w < t.Windings.size(); ++w) {
    if (!t.Windings[w])
      continue;
    packed->Windings[w] = PackWinding(*t.Windings[w]);
    r.Windings[w] = &packed->Windings[w]->Data;
  }
  return packed;
}

std::unique_ptr<TIecIndMachineRecord> PackIecInductionMachine(const TStudyInductionMachine &m) {
  auto packed = std::make_unique<TIecIndMachineRecord>();
  TTkIndMachineData &r = packed->Data;
  const TStudyInductionKey &k = m.Key;
  PackOneEnded(m, r);
  r.IntVal2 = m.Count;
  r.IntVal1 = m.Use;
  r.RealVal1 = m.PowerMw;
  LfSetText(r.KeyName, k.KeyName);
  r.LibRealVal1 = k.RatingMva;
  r.LibRealVal2 = k.RatedMw;
  r.LibRealVal3 = k.RatedKv;
  r.LibRealVal4 = k.Value4;
  r.LibIntVal2 = k.ImpedanceUnit;
  r.LibRealVal5 = k.Impedances[0];
  r.LibRealVal6 = k.Impedances[1];
  r.LibRealVal7 = k.Impedances[2];
  r.LibRealVal8 = k.Impedances[3];
  r.LibRealVal9 = k.Impedances[4];
  if (k.CurveKind == RotorByCurves && k.Curve1 && k.Curve2) {
    r.LibRealVal8 = k.Curve1->Y[0];
    r.LibRealVal9 = k.Curve2->Y[0];
  }
  r.LibIntVal3 = k.InertiaUnit;
  r.LibRealVal9Stored = k.Impedances[4];
  packed->Cable = PackCable(m.Cable);
  r.Cable = packed->Cable.get();
  return packed;
}

std::unique_ptr<TIecSyncMachineRecord> PackIecSyncMachine(const TStudySynchronousMachine &m) {
  auto packed = std::make_unique<TIecSyncMachineRecord>();
  TTkSyncMachineData &r = packed->Data;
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
  const bool dynamic = m.KeyModel == DynamicMachineModel;
  r.SubtransientX = dynamic ? m.SubtransientX : m.Impedances[1];
  r.StatorR = dynamic ? m.StatorR : m.Impedances[0];
  if (m.EarthChoice == 0)
    packed->Earth = PackEarth(m.Earth);
  packed->Cable = PackCable(m.Cable);
  if (m.Transformer)
    packed->Transformer = PackIecTransformer(*m.Transformer);
  r.NeutralEarth = packed->Earth.get();
  r.Cable = packed->Cable.get();
  r.Transformer = packed->Transformer ? &packed->Transformer->Data : nullptr;
  return packed;
}

int32_t TIec60909Facade::Pass(const TStudyBusbar &b) {
  TTkBusbarData r{};
  PackIecBusbar(b, r);
  return FEngine.LoadBusbarData(r);
}

int32_t TIec60909Facade::Pass(const TStudyBusSection &s) {
  TTkBusSectionData r{};
  PackIecBusSection(s, r);
  return FEngine.LoadBusSectionData(r);
}

int32_t TIec60909Facade::Pass(const TStudyLineCable &l) {
  TTkLineCableData r{};
  PackIecLineCable(l, r);
  return l.TypeCode == tcLine ? FEngine.LoadLineData(r) : FEngine.LoadCableData(r);
}

int32_t TIec60909Facade::Pass(const TStudySeriesElement &s) {
  TTkSeriesElementData r{};
  PackIecSeriesElement(s, r);
  return FEngine.LoadSeriesElementData(r);
}

int32_t TIec60909Facade::Pass(const TStudyTransformer &t) { return FEngine.LoadTxData(PackIecTransformer(t)->Data); }

int32_t TIec60909Facade::Pass(const TStudyInductionMachine &m) {
  return FEngine.LoadIndMachineData(PackIecInductionMachine(m)->Data);
}

int32_t TIec60909Facade::Pass(const TStudyNetwork::TMachine &m) {
  if (m.Infeed) {
    TTkInfiniteGeneratorData r{};
    PackIecInfeed(*m.Infeed, r);
    return FEngine.LoadInfiniteGeneratorData(r);
  }
  return FEngine.LoadSyncMachineData(PackIecSyncMachine(*m.Machine)->Data);
}

int32_t TIec60909Facade::Pass(const TStudyShunt &s) {
  TTkShuntData r{};
  PackIecShunt(s, r);
  return FEngine.LoadShuntData(r);
}
