/*
 * Translates typed study elements into the engine's flat records and hands them to the module.
 * Pack functions copy values into a zeroed record and, for kinds with attachments, return an
 * object owning both the record and what its raw pointers refer to. The Pass overloads keep that
 * object alive just for the engine call. Layouts shared with other engines come from the
 * studyrecords templates, while fields peculiar to the load flow are set here.
 */
#include "studies/LoadflowFacade.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "studies/ElementStudyContext.h"
#include "studies/LoadflowModule.h"
#include "studies/StudyRecordPacking.h"

#include <cstring>

namespace {

using studyrecords::PackHead;
using studyrecords::PackOneEnded;

std::unique_ptr<TLfNeutralEarthData> PackEarth(const std::optional<TStudyNeutralEarth> &earth) {
  return studyrecords::PackEarth<TLfNeutralEarthData>(earth);
}

std::unique_ptr<TLfLineCableData> PackCable(const std::optional<TStudyLineCable> &cable) {
  return studyrecords::PackCable<TLfLineCableData>(cable);
}

// The key's seven impedances and, for a key given by curves, its curves.
void PackInductionImpedances(const TStudyInductionKey &k, TLfPackedInductionMachine &packed) {
  TLfIndMachineData &r = packed.Data;
  // The record has separate members instead of an array, so this table gives them an index:
  // Impedances[0] goes to LibRealVal5 and Impedances[6] to LibRealVal11. Its order is the mapping.
  float *const more[] = {&r.LibRealVal5, &r.LibRealVal6, &r.LibRealVal7, &r.LibRealVal8,
                         &r.LibRealVal9, &r.LibRealVal10, &r.LibRealVal11};
  for (size_t i = 0; i < 7; ++i)
    *more[i] = k.Impedances[i];
  r.LibIntVal4 = k.CurveKind;
  packed.Curve1 = PackOptionalCurve(k.Curve1);
  packed.Curve2 = PackOptionalCurve(k.Curve2);
  // The record borrows what packed owns, so the pointers are taken after the owners are set. An
  // empty owner gives a null pointer.
  r.Curve1 = packed.Curve1.get();
  r.Curve2 = packed.Curve2.get();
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
  // From here the values describe the run, not the saved settings.
  setup.ImpedanceDataLevel = run.ImpedanceDataLevel;
  SetFixedText11(run.ChangeDate, setup.ChangeDate);
  SetFixedText12(run.ChangeId, setup.ChangeId);
  SetFixedText12(run.UserId, setup.UserId);
  setup.CalculationMode = run.CalculationMode;
  setup.ConvergenceMethod = run.ConvergenceMethod;
  return setup;
}

void PackBusbar(const TStudyBusbar &b, TLfBusbarData &r) { studyrecords::PackBusbar(b, r); }

void PackBusSection(const TStudyBusSection &s, TLfBusSectionData &r) { studyrecords::PackBusSection(s, r); }

void PackLineCable(const TStudyLineCable &l, TLfLineCableData &r) { studyrecords::PackLineCable(l, r); }

void PackSeriesElement(const TStudySeriesElement &s, TLfSeriesElementData &r) { studyrecords::PackSeriesElement(s, r); }

// The numbered fields do not follow the order of the assignments: an upper voltage of 132 and a
// lower one of 33 end up in RealVal1 and RealVal2. Setting3 and Setting4 keep their numbers, and
// the percentages fill LibRealVal1 to LibRealVal3 as minimum, maximum and step.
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

void PackInfeed(const TStudyInfeed &i, TLfInfiniteGeneratorData &r) { studyrecords::PackInfeed(i, r); }

std::unique_ptr<TLfPackedTransformer> PackTransformer(const TStudyTransformer &t) {
  return studyrecords::PackTransformer<TLfPackedTransformer>(t);
}

// Returned on the heap because Data points into its sibling members: moving the unique_ptr leaves
// those addresses as they are.
std::unique_ptr<TLfPackedInductionMachine> PackInductionMachine(const TStudyInductionMachine &m) {
  auto packed = std::make_unique<TLfPackedInductionMachine>();
  TLfIndMachineData &r = packed->Data;
  studyrecords::PackInductionRatings(m, r);
  PackInductionImpedances(m.Key, *packed);
  packed->Cable = PackCable(m.Cable);
  r.Cable = packed->Cable.get();
  return packed;
}

std::unique_ptr<TLfPackedSyncMachine> PackSyncMachine(const TStudySynchronousMachine &m) {
  auto packed = std::make_unique<TLfPackedSyncMachine>();
  TLfSyncMachineData &r = packed->Data;
  studyrecords::PackSyncMachineValues(m, r);
  r.BusbarNumber = m.ControlledBusbar;
  packed->Earth = PackEarth(m.Earth);
  r.NeutralEarth = packed->Earth.get();
  packed->Cable = PackCable(m.Cable);
  r.Cable = packed->Cable.get();
  // Without a unit transformer the record keeps the null pointer from its value initialisation.
  // With one, the pointer leads to the Data inside the nested packed transformer, whose windings
  // stay owned there.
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
  // Shifted by two: KeyValues[0] goes to LibRealVal2 and KeyValues[4] to LibRealVal6.
  float *const reals[] = {&r.LibRealVal2, &r.LibRealVal3, &r.LibRealVal4, &r.LibRealVal5, &r.LibRealVal6};
  for (size_t i = 0; i < 5; ++i)
    *reals[i] = s.KeyValues[i];
  r.RealVal1 = s.RowValue1;
  r.RealVal2 = s.RowValue2;
  // A furnace shunt ends here: its block replaces the control busbar, controls, models and
  // parameters, which stay zero or null in the record.
  if (!s.FurnaceBlock.empty()) {
    static_assert(LfFurnaceBlockSize > 0);
    packed->Block = s.FurnaceBlock;
    // Shorter blocks are padded with zeros and longer ones cut, so the engine gets a fixed size.
    // The resize may move the storage, so data() has to be taken after it.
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
  // The pointer is null exactly when the count is 0; data() on an empty vector need not be null,
  // hence the explicit choice.
  r.ExtParams = packed->Params.empty() ? nullptr : packed->Params.data();
  return packed;
}

std::unique_ptr<TLfPackedWindTurbine> PackWindTurbine(const TStudyWindTurbine &t) {
  auto packed = std::make_unique<TLfPackedWindTurbine>();
  TLfWtgData &r = packed->Data;
  PackOneEnded(t, r);
  r.IntVal2 = t.Count;
  r.WindModel = t.WindModel;
  packed->Wind = LoadWindModelCurve(t.WindCurve);
  r.WindCurve = &packed->Wind->Curve;
  r.MachineKind = t.MachineKind;
  LfSetText(r.MachineKeyName, t.MachineKeyName);
  // The kind and key name above are set even when there is no machine record; r.Machine then stays
  // null.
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
  // The record is freed when Pass returns, so an address kept beyond the engine call would dangle.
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
  // A type code other than these two makes no engine call.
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

// The temporary returned by PackTransformer lives to the end of the full expression, so the
// windings its Data points at outlast the engine call. Splitting this into a reference to Data and
// a later call would leave the reference dangling. The other one-line overloads rely on the same
// rule.
void TLoadflowFacade::Pass(const TStudyTransformer &t) { FModule.LoadTxData(PackTransformer(t)->Data); }

void TLoadflowFacade::Pass(const TStudyInductionMachine &m) { FModule.LoadIndMachineData(PackInductionMachine(m)->Data); }

void TLoadflowFacade::Pass(const TStudyNetwork::TMachine &m) {
  // An infeed takes precedence over a machine when both are present; with neither, nothing is
  // passed.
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
