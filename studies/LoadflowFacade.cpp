#include "studies/LoadflowFacade.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "studies/ElementStudyContext.h"
#include "studies/LoadflowModule.h"

#include <cstring>

namespace {

static_assert(sizeof(TStudyExtParam) == sizeof(TLfExtParam));

template <class TRecord> void PackHead(const TStudyElement &e, TRecord &r) {
  r.Seqno = e.SeqNo;
  r.TypeCode = e.TypeCode;
  LfSetText(r.Name, e.Name);
}

template <class TRecord> void PackOneEnded(const TStudyOneEnded &e, TRecord &r) {
  PackHead(e, r);
  r.Busbar1 = e.Busbar;
  r.InService = e.InService;
}

template <class TRecord> void PackTwoEnded(const TStudyTwoEnded &e, TRecord &r) {
  PackHead(e, r);
  r.Busbar1 = e.Busbar1;
  r.Busbar2 = e.Busbar2;
  r.InService1 = e.InService1;
  r.InService2 = e.InService2;
}

std::unique_ptr<TLfNeutralEarthData> PackEarth(const std::optional<TStudyNeutralEarth> &earth) {
  if (!earth)
    return nullptr;
  return std::make_unique<TLfNeutralEarthData>(TLfNeutralEarthData{earth->SeqNo, earth->ResistanceOhm, earth->ReactanceOhm});
}

std::unique_ptr<TLfLineCableData> PackCable(const std::optional<TStudyLineCable> &cable) {
  if (!cable)
    return nullptr;
  auto r = std::make_unique<TLfLineCableData>();
  PackLineCable(*cable, *r);
  return r;
}

std::unique_ptr<TLfCurveBlock> PackOptionalCurve(const std::optional<TStudyCurve> &curve) {
  return curve ? ::PackCurve(*curve) : nullptr;
}

void PackInductionKey(const TStudyInductionKey &k, TLfPackedInductionMachine &packed) {
  TLfIndMachineData &r = packed.Data;
  LfSetText(r.KeyName, k.KeyName);
  r.LibRealVal1 = k.RatingMva;
  r.LibRealVal2 = k.RatedMw;
  r.LibRealVal3 = k.RatedKv;
  r.LibRealVal4 = k.Value4;
  r.LibIntVal2 = k.ImpedanceUnit;
  float *const more[] = {&r.LibRealVal5, &r.LibRealVal6, &r.LibRealVal7, &r.LibRealVal8,
                         &r.LibRealVal9, &r.LibRealVal10, &r.LibRealVal11};
  for (size_t i = 0; i < 7; ++i)
    *more[i] = k.Impedances[i];
  r.LibIntVal4 = k.CurveKind;
  packed.Curve1 = PackOptionalCurve(k.Curve1);
  packed.Curve2 = PackOptionalCurve(k.Curve2);
  r.Curve1 = packed.Curve1.get();
  r.Curve2 = packed.Curve2.get();
}

std::unique_ptr<TLfPackedModels> PackModels(const std::optional<TStudyModels> &models) {
  if (!models)
    return nullptr;
  auto packed = std::make_unique<TLfPackedModels>();
  packed->Bytes = models->Records;
  packed->List.Count = models->Count;
  packed->List.Records = reinterpret_cast<uint8_t(*)[LfModelRecordSize]>(packed->Bytes.data());
  return packed;
}

std::vector<TLfExtParam> PackParams(const std::vector<TStudyExtParam> &params) {
  std::vector<TLfExtParam> packed(params.size());
  if (!packed.empty())
    std::memcpy(packed.data(), params.data(), packed.size() * sizeof(TLfExtParam));
  return packed;
}

} // namespace

TLfSetupData PackSetup(const TLoadFlowSettings &settings, const TLoadFlowRunInfo &run) {
  TLfSetupData setup{};
  SetFixedText40(settings.NetworkName, setup.NetworkName);
  setup.TxBaseVoltage = settings.TxBaseVoltage;
  SetFixedText40(settings.DataStateName, setup.DataStateName);
  setup.BasePower = settings.BasePowerMva;
  setup.Frequency = settings.FrequencyHz;
  setup.IterCount = settings.IterationLimit;
  setup.AutoTap = settings.AutoTap;
  setup.PMult = settings.PMultiplier;
  setup.QMult = settings.QMultiplier;
  setup.ConvTol = settings.Tolerance;
  setup.OlFlag = settings.OverloadFlag;
  setup.BusLV = settings.BusLowerLimit;
  setup.BusHV = settings.BusUpperLimit;
  setup.SlackVoltageFromPV = settings.SlackVoltageFromPV;
  setup.ImpedanceDataLevel = run.ImpedanceDataLevel;
  SetFixedText11(run.ChangeDate, setup.ChangeDate);
  SetFixedText12(run.ChangeId, setup.ChangeId);
  SetFixedText12(run.UserId, setup.UserId);
  setup.CalculationMode = run.CalculationMode;
  setup.ConvergenceMethod = run.ConvergenceMethod;
  return setup;
}

std::unique_ptr<TLfCurveBlock> PackCurve(const TStudyCurve &curve) {
  auto block = std::make_unique<TLfCurveBlock>();
  block->Count = curve.Count;
  std::copy(curve.X.begin(), curve.X.end(), block->X);
  std::copy(curve.Y.begin(), curve.Y.end(), block->Y);
  return block;
}

void PackBusbar(const TStudyBusbar &b, TLfBusbarData &r) {
  PackHead(b, r);
  r.RealVal1 = b.Kv;
  r.RealVal2 = b.FrequencyHz;
  r.RealVal3 = b.ThreePhaseRatingMva;
  r.RealVal4 = b.SinglePhaseRatingMva;
}

void PackBusSection(const TStudyBusSection &s, TLfBusSectionData &r) {
  PackHead(s, r);
  r.Busbar1 = s.Busbar1;
  r.Busbar2 = s.Busbar2;
  r.IntVal1 = s.Closed;
  r.RealVal1 = s.ThreePhaseRatingMva;
  r.RealVal2 = s.SinglePhaseRatingMva;
}

void PackLineCable(const TStudyLineCable &l, TLfLineCableData &r) {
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

void PackSeriesElement(const TStudySeriesElement &s, TLfSeriesElementData &r) {
  PackTwoEnded(s, r);
  r.IntVal2 = s.Circuits;
  LfSetText(r.KeyName, s.Key.KeyName);
  r.LibRealVal1 = s.Key.RatingMva;
  r.LibRealVal2 = s.Key.RatedKv;
  r.LibIntVal1 = s.Key.UnitsCode;
  r.LibRealVal3 = s.Key.R;
  r.LibRealVal4 = s.Key.X;
  r.LibSubclass = s.Key.Subclass;
}

void PackTapChanger(const TStudyTapChanger &t, TLfTapData &r) {
  PackHead(t, r);
  r.ParentSeq = t.TransformerSeqNo;
  r.IntVal1 = t.Winding;
  r.Busbar2 = t.Busbar2;
  r.Busbar1 = t.Busbar1;
  r.RealVal2 = t.LowerVoltage;
  r.RealVal1 = t.UpperVoltage;
  r.IntVal3 = t.Control;
  r.RealVal3 = t.Setting3;
  r.RealVal4 = t.Setting4;
  r.LibRealVal1 = t.MinPercent;
  r.LibRealVal2 = t.MaxPercent;
  r.LibRealVal3 = t.StepPercent;
  r.LibRealVal4Rounded = t.Positions;
  r.ParentPosition = t.ParentPosition;
  r.ParentIntVal2 = t.ParentResult;
}

void PackInfeed(const TStudyInfeed &i, TLfInfiniteGeneratorData &r) {
  PackOneEnded(i, r);
  float *const reals[] = {&r.RealVal1, &r.RealVal2, &r.RealVal3, &r.RealVal4, &r.RealVal5};
  for (size_t n = 0; n < 5; ++n)
    *reals[n] = i.Values[n];
}

std::unique_ptr<TLfPackedTransformer> PackTransformer(const TStudyTransformer &t) {
  auto packed = std::make_unique<TLfPackedTransformer>();
  TLfTxData &r = packed->Data;
  PackHead(t, r);
  r.IntVal1 = t.RowKind;
  r.WindingCount = t.WindingCount;
  LfSetText(r.KeyName, t.KeyName);
  r.Nameplate = t.Nameplate;
  r.LibIntVal1 = t.ConversionIndicator;
  r.LibIntVal3 = t.EarthingKind;
  r.LibRealVal3 = t.EarthingR;
  r.LibRealVal4 = t.EarthingX;
  LfSetText(r.VectorGroup, t.VectorGroup);
  for (size_t w = 0; w < t.Windings.size(); ++w) {
    if (!t.Windings[w])
      continue;
    const TStudyWinding &winding = *t.Windings[w];
    auto &slot = packed->Windings[w];
    slot = std::make_unique<TLfPackedWinding>();
    r.Windings[w] = &slot->Data;
    TLfWindingData &d = slot->Data;
    d.TypeCode = winding.TypeCode;
    d.Busbar1 = winding.Busbar;
    d.InService = winding.InService;
    d.RealVal1 = winding.RowValue1;
    d.LibRealVal1 = winding.RatingMva;
    d.LibRealVal2 = winding.RatedKv;
    d.Connection = winding.Connection;
    d.LibRealVal3 = winding.PhaseAngleDeg;
    d.LibRealVal4 = winding.R;
    d.LibRealVal5 = winding.X;
    d.LibRealVal6 = winding.R0;
    d.LibRealVal7 = winding.X0;
    slot->Earth = PackEarth(winding.Earth);
    d.NeutralEarth = slot->Earth.get();
    slot->Cable = PackCable(winding.Cable);
    d.Cable = slot->Cable.get();
  }
  return packed;
}

std::unique_ptr<TLfPackedInductionMachine> PackInductionMachine(const TStudyInductionMachine &m) {
  auto packed = std::make_unique<TLfPackedInductionMachine>();
  TLfIndMachineData &r = packed->Data;
  PackOneEnded(m, r);
  r.IntVal2 = m.Count;
  r.IntVal1 = m.Use;
  r.RealVal1 = m.PowerMw;
  PackInductionKey(m.Key, *packed);
  packed->Cable = PackCable(m.Cable);
  r.Cable = packed->Cable.get();
  return packed;
}

std::unique_ptr<TLfPackedSyncMachine> PackSyncMachine(const TStudySynchronousMachine &m) {
  auto packed = std::make_unique<TLfPackedSyncMachine>();
  TLfSyncMachineData &r = packed->Data;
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
  float *const more[] = {&r.LibRealVal5, &r.LibRealVal6, &r.LibRealVal7, &r.LibRealVal8, &r.LibRealVal9, &r.LibRealVal10};
  for (size_t i = 0; i < 6; ++i)
    *more[i] = m.Impedances[i];
  r.BusbarNumber = m.ControlledBusbar;
  packed->Earth = PackEarth(m.Earth);
  r.NeutralEarth = packed->Earth.get();
  packed->Cable = PackCable(m.Cable);
  r.Cable = packed->Cable.get();
  if (m.Transformer) {
    packed->Transformer = PackTransformer(*m.Transformer);
    r.Transformer = &packed->Transformer->Data;
  }
  return packed;
}

std::unique_ptr<TLfPackedShunt> PackShunt(const TStudyShunt &s) {
  auto packed = std::make_unique<TLfPackedShunt>();
  TLfShuntData &r = packed->Data;
  PackOneEnded(s, r);
  r.Kind = s.Kind;
  r.IntVal1 = s.Circuits;
  LfSetText(r.KeyName, s.KeyName);
  r.Value1 = s.Value1;
  float *const reals[] = {&r.LibRealVal2, &r.LibRealVal3, &r.LibRealVal4, &r.LibRealVal5, &r.LibRealVal6};
  for (size_t i = 0; i < 5; ++i)
    *reals[i] = s.KeyValues[i];
  r.RealVal1 = s.RowValue1;
  r.RealVal2 = s.RowValue2;
  if (!s.FurnaceBlock.empty()) {
    static_assert(LfFurnaceBlockSize > 0);
    packed->Block = s.FurnaceBlock;
    packed->Block.resize(LfFurnaceBlockSize, 0);
    r.FurnaceBlock = packed->Block.data();
    return packed;
  }
  r.ControlBusbar = s.ControlBusbar;
  r.IntVal5 = s.Controls[0];
  r.IntVal6 = s.Controls[1];
  r.IntVal7 = s.Controls[2];
  r.IntVal8 = s.Controls[3];
  packed->Models = PackModels(s.Models);
  r.Models = packed->Models ? &packed->Models->List : nullptr;
  packed->Params = PackParams(s.Params);
  r.ExtParamCount = int32_t(packed->Params.size());
  r.ExtParams = packed->Params.empty() ? nullptr : packed->Params.data();
  return packed;
}

std::unique_ptr<TLfPackedWindTurbine> PackWindTurbine(const TStudyWindTurbine &t) {
  auto packed = std::make_unique<TLfPackedWindTurbine>();
  TLfWtgData &r = packed->Data;
  PackOneEnded(t, r);
  r.IntVal2 = t.Count;
  for (const auto &point : t.WindCurve)
    packed->WindPoints.push_back({point[0], point[1]});
  r.WindModel = t.WindModel;
  packed->WindCurve.Count = int32_t(packed->WindPoints.size());
  packed->WindCurve.Points = packed->WindPoints.data();
  r.WindCurve = &packed->WindCurve;
  r.MachineKind = t.MachineKind;
  LfSetText(r.MachineKeyName, t.MachineKeyName);
  if (t.Machine) {
    packed->Machine = PackInductionMachine(*t.Machine);
    r.Machine = &packed->Machine->Data;
  }
  r.Rating = t.RatingMva;
  LfSetText(r.LibKey2, t.LibKey2);
  packed->Models = PackModels(t.Models);
  r.Models = packed->Models ? &packed->Models->List : nullptr;
  packed->Params = PackParams(t.Params);
  r.ExtParamCount = int32_t(packed->Params.size());
  r.ExtParams = packed->Params.empty() ? nullptr : packed->Params.data();
  r.IntVal5 = t.Controls[0];
  r.IntVal6 = t.Controls[1];
  r.IntVal7 = t.Controls[2];
  return packed;
}

// --- Passing --------------------------------------------------------------------------------

void TLoadflowFacade::Pass(const TStudyBusbar &b) {
  const auto r = std::make_unique<TLfBusbarData>();
  PackBusbar(b, *r);
  FModule.LoadBusbarData(*r);
}

void TLoadflowFacade::Pass(const TStudyBusSection &s) {
  const auto r = std::make_unique<TLfBusSectionData>();
  PackBusSection(s, *r);
  FModule.LoadBusSectionData(*r);
}

void TLoadflowFacade::Pass(const TStudyLineCable &l) {
  const auto r = std::make_unique<TLfLineCableData>();
  PackLineCable(l, *r);
  if (l.TypeCode == tcLine)
    FModule.LoadLineData(*r);
  else if (l.TypeCode == tcCable)
    FModule.LoadCableData(*r);
}

void TLoadflowFacade::Pass(const TStudySeriesElement &s) {
  const auto r = std::make_unique<TLfSeriesElementData>();
  PackSeriesElement(s, *r);
  FModule.LoadSeriesElementData(*r);
}

void TLoadflowFacade::Pass(const TStudyTapChanger &t) {
  const auto r = std::make_unique<TLfTapData>();
  PackTapChanger(t, *r);
  FModule.LoadTapData(*r);
}

void TLoadflowFacade::Pass(const TStudyTransformer &t) { FModule.LoadTxData(PackTransformer(t)->Data); }

void TLoadflowFacade::Pass(const TStudyInductionMachine &m) { FModule.LoadIndMachineData(PackInductionMachine(m)->Data); }

void TLoadflowFacade::Pass(const TStudyNetwork::TMachine &m) {
  if (m.Infeed) {
    const auto r = std::make_unique<TLfInfiniteGeneratorData>();
    PackInfeed(*m.Infeed, *r);
    FModule.LoadInfiniteGeneratorData(*r);
  } else if (m.Machine) {
    FModule.LoadSyncMachineData(PackSyncMachine(*m.Machine)->Data);
  }
}

void TLoadflowFacade::Pass(const TStudyShunt &s) { FModule.LoadShuntData(PackShunt(s)->Data); }

void TLoadflowFacade::Pass(const TStudyWindTurbine &t) { FModule.LoadWtgData(PackWindTurbine(t)->Data); }
