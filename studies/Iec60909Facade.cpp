/*
 * Translates the typed study elements into the engine's flat records and hands each to the
 * matching load entry, returning the engine's code unchanged. Kinds without sub-records are packed
 * into a local record, while transformers and machines are packed into owning wrappers whose Data
 * points at the parts they hold. Those pointers are valid only as long as the wrapper, which
 * therefore has to outlive the engine call.
 */
#include "studies/Iec60909Facade.h"

#include "foundation/ElementTypes.h"
#include "studies/ElementStudyContext.h"
#include "studies/IEC909Module.h"
#include "studies/StudyRecordPacking.h"

#include <algorithm>

namespace {

constexpr int DynamicMachineModel = 2;
constexpr int RotorByCurves = 1;

using studyrecords::PackOneEnded;

std::unique_ptr<TTkNeutralEarthData> PackEarth(const std::optional<TStudyNeutralEarth> &earth) {
  return studyrecords::PackEarth<TTkNeutralEarthData>(earth);
}

std::unique_ptr<TTkLineCableData> PackCable(const std::optional<TStudyLineCable> &cable) {
  return studyrecords::PackCable<TTkLineCableData>(cable);
}

// A shunt as stored (ReadShuntData): the key's six values and the row's first.
void PackShunt(const TStudyShunt &s, TTkShuntData &r) {
  PackOneEnded(s, r);
  r.Kind = s.Kind;
  r.IntVal1 = s.Circuits;
  LfSetText(r.KeyName, s.KeyName);
  // Value1 takes slot 0 and the key values follow, so KeyValues[0] lands in LibRealVal[1]. The
  // copy has no bound of its own: the array must have room for one value more than KeyValues
  // holds.
  r.LibRealVal[0] = s.Value1;
  std::copy(s.KeyValues.begin(), s.KeyValues.end(), r.LibRealVal + 1);
  r.RealVal1 = s.RowValue1;
}

} // namespace

std::unique_ptr<TIecTxRecord> PackIecTransformer(const TStudyTransformer &t) {
  return studyrecords::PackTransformer<TIecTxRecord>(t);
}

std::unique_ptr<TIecIndMachineRecord> PackIecInductionMachine(const TStudyInductionMachine &m) {
  auto packed = std::make_unique<TIecIndMachineRecord>();
  TTkIndMachineData &r = packed->Data;
  const TStudyInductionKey &k = m.Key;
  studyrecords::PackInductionRatings(m, r);
  r.LibRealVal5 = k.Impedances[0];
  r.LibRealVal6 = k.Impedances[1];
  r.LibRealVal7 = k.Impedances[2];
  r.LibRealVal8 = k.Impedances[3];
  r.LibRealVal9 = k.Impedances[4];
  // Both curves must be there, or the key's own impedances stay. With Impedances[3] = 0.02,
  // Impedances[4] = 0.15 and curves starting at 0.03 and 0.12, LibRealVal8 is 0.03, LibRealVal9 is
  // 0.12 and LibRealVal9Stored keeps 0.15. Each curve needs at least one point.
  if (k.CurveKind == RotorByCurves && k.Curve1 && k.Curve2) {
    r.LibRealVal8 = k.Curve1->Y[0];
    r.LibRealVal9 = k.Curve2->Y[0];
  }
  r.LibIntVal3 = k.InertiaUnit;
  r.LibRealVal9Stored = k.Impedances[4];
  packed->Cable = PackCable(m.Cable);
  // A borrowed pointer: the wrapper keeps the ownership, and moving its unique_ptr leaves the
  // address valid.
  r.Cable = packed->Cable.get();
  return packed;
}

std::unique_ptr<TIecSyncMachineRecord> PackIecSyncMachine(const TStudySynchronousMachine &m) {
  auto packed = std::make_unique<TIecSyncMachineRecord>();
  TTkSyncMachineData &r = packed->Data;
  studyrecords::PackSyncMachineValues(m, r);
  const bool dynamic = m.KeyModel == DynamicMachineModel;
  // The positive-sequence pair is stored resistance first, so index 1 is the reactance and index 0
  // the resistance.
  r.SubtransientX = dynamic ? m.SubtransientX : m.Impedances[1];
  r.StatorR = dynamic ? m.StatorR : m.Impedances[0];
  if (m.EarthChoice == 0)
    packed->Earth = PackEarth(m.Earth);
  packed->Cable = PackCable(m.Cable);
  if (m.Transformer)
    packed->Transformer = PackIecTransformer(*m.Transformer);
  // The links are set once the owners are filled; a part that was not packed goes to the engine as
  // null. The transformer link has to point at the engine record inside the wrapper, not at the
  // wrapper.
  r.NeutralEarth = packed->Earth.get();
  r.Cable = packed->Cable.get();
  r.Transformer = packed->Transformer ? &packed->Transformer->Data : nullptr;
  return packed;
}

int32_t TIec60909Facade::Pass(const TStudyBusbar &b) {
  TTkBusbarData r{};
  studyrecords::PackBusbar(b, r);
  return FEngine.LoadBusbarData(r);
}

int32_t TIec60909Facade::Pass(const TStudyBusSection &s) {
  TTkBusSectionData r{};
  studyrecords::PackBusSection(s, r);
  return FEngine.LoadBusSectionData(r);
}

int32_t TIec60909Facade::Pass(const TStudyLineCable &l) {
  TTkLineCableData r{};
  studyrecords::PackLineCable(l, r);
  // Any type code other than tcLine goes to the cable entry.
  return l.TypeCode == tcLine ? FEngine.LoadLineData(r) : FEngine.LoadCableData(r);
}

int32_t TIec60909Facade::Pass(const TStudySeriesElement &s) {
  TTkSeriesElementData r{};
  studyrecords::PackSeriesElement(s, r);
  return FEngine.LoadSeriesElementData(r);
}

// The temporary wrapper lives until the end of the full expression, so its windings stay valid
// throughout the engine call.
int32_t TIec60909Facade::Pass(const TStudyTransformer &t) { return FEngine.LoadTxData(PackIecTransformer(t)->Data); }

int32_t TIec60909Facade::Pass(const TStudyInductionMachine &m) {
  return FEngine.LoadIndMachineData(PackIecInductionMachine(m)->Data);
}

int32_t TIec60909Facade::Pass(const TStudyNetwork::TMachine &m) {
  // An infeed takes precedence. Without one, Machine must be set, as it is dereferenced unchecked.
  if (m.Infeed) {
    TTkInfiniteGeneratorData r{};
    studyrecords::PackInfeed(*m.Infeed, r);
    return FEngine.LoadInfiniteGeneratorData(r);
  }
  return FEngine.LoadSyncMachineData(PackIecSyncMachine(*m.Machine)->Data);
}

int32_t TIec60909Facade::Pass(const TStudyShunt &s) {
  TTkShuntData r{};
  PackShunt(s, r);
  return FEngine.LoadShuntData(r);
}
