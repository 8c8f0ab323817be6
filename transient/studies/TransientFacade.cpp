#include "transient/studies/TransientFacade.h"

#include "network/StudyData.h"
#include "studies/ElementStudyContext.h"
#include "studies/StudyMessageSink.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int BlockWords = 32;
constexpr int32_t UnsetValue = -70707;
constexpr int SyncMachineDefaultReactance = 2;
constexpr int OutputAtListedTimes[] = {3, 5};

// An induction machine's torque variation by a time-variant function.
constexpr int32_t IndMachineTypeCode = 7;
constexpr int32_t TorqueVariationKind = 3;
constexpr int32_t VariationByFunction = 4;
constexpr int EventTypeCodeOffset = 4;
constexpr int EventKindOffset = 12;
constexpr int EventVariationOffset = 16;
constexpr int EventCurveKeyOffset = 44;
constexpr int EventCurveLibraryOffset = 48;

int32_t Word(const uint8_t *record, int n) {
  int32_t value;
  std::memcpy(&value, record + (n - 1) * 4, sizeof value);
  return value;
}

std::vector<int32_t> Run(int first, int last) {
  std::vector<int32_t> values;
  for (int v = first; v <= last; ++v)
    values.push_back(v);
  return values;
}

std::vector<int32_t> Joined(std::initializer_list<std::vector<int32_t>> parts) {
  std::vector<int32_t> all;
  for (const auto &p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Where words 4 on of a block go, by block type; words 1 to 3 and 32 always stay.
struct TBloxWordOrder {
  std::vector<int32_t> Types;
  std::vector<int32_t> Targets;  // the target of word 4, 5, ...
  bool Identity = false;         // every word stays
};

const std::vector<TBloxWordOrder> &BloxWordOrders() {
  static const std::vector<TBloxWordOrder> orders = {
      {{1, 3}, {7, 6, 5, 4}},
      {{2, 6}, {8, 7, 5, 6, 4}},
      {{4, 5}, {6, 5, 4}},
      {{7, 8, 12, 13, 23, 101, 999}, {4}},
      {{9, 19, 20, 21, 22}, {4, 5}},
      {{10, 11}, Run(4, 12)},
      {{14}, {5, 4, 6, 7, 8, 9}},
      {{15}, Run(4, 14)},
      {{16}, Run(4, 17)},
      {{17, 18}, {4, 5, 6}},
      {{24, 26, 32}, {4, 5, 6, 7}},
      {{25}, {4, 5, 6, 8, 9, 7}},
      {{27, 28, 29, 100, 102, 103, 104}, {}},
      {Joined({{30, 31}, Run(33, 44), {200, 201, 202, 210, 220, 997, 998}}), {}, true},
  };
  return orders;
}

const TBloxWordOrder *FindWordOrder(int32_t type) {
  for (const TBloxWordOrder &order : BloxWordOrders())
    if (std::find(order.Types.begin(), order.Types.end(), type) != order.Types.end())
      return &order;
  return nullptr;
}

void PackSensed(const TStudySensedSignals &s, TTSSensedSignalsRec &r) {
  r.Busbar = s.Busbar;
  r.BranchSeqNo = s.BranchSeqNo;
  r.BranchTypeCode = s.BranchTypeCode;
  r.MachineSeqNo = s.MachineSeqNo;
  r.MachineTypeCode = s.MachineTypeCode;
}

std::unique_ptr<TTsPackedMechLoad> PackMechLoad(const std::optional<TStudyMechanicalLoad> &load) {
  if (!load)
    return nullptr;
  auto packed = std::make_unique<TTsPackedMechLoad>();
  TTSMechLoadRec &r = packed->Data;
  LfSetText(r.KeyName, load->KeyName);
  r.RealVal6 = load->Value6;
  r.Kind = load->Kind;
  for (size_t i = 0; i < load->Coefficients.size(); ++i)
    r.Coefficients[i] = load->Coefficients[i];
  packed->Curve = PackOptionalCurve(load->Curve);
  r.Curve = packed->Curve.get();
  return packed;
}

TTsPackedController PackController(const std::optional<TStudyController> &c, TStudyMessageSink &sink) {
  TTsPackedController packed;
  if (!c)
    return packed;
  packed.Blocks = PackModelBlocks(c->Blocks, sink);
  packed.Models = PackModels(c->Models);
  return packed;
}

} // namespace

std::unique_ptr<TTsPackedSetup> PackTransientSetup(const TTransientSettings &s, const TTransientRunInfo &run) {
  auto packed = std::make_unique<TTsPackedSetup>();
  TTransientSetupRec &r = packed->Data;
  LfSetText(r.NetworkName, run.NetworkName);
  LfSetText(r.DataStateName, run.DataStateName);
  LfSetText(r.StudyTitle, s.StudyTitle);
  LfSetText(r.UserId, run.UserId);
  LfSetText(r.ChangeId, run.ChangeId);
  LfSetText(r.ChangeDate, run.ChangeDate);
  r.CalculationMode = run.CalculationMode;
  r.RunState = 0;
  r.EndTime = s.EndTime;
  r.InitialStep = s.InitialStep;
  r.IntVal1 = s.IntVal1;
  r.MaxStep = s.MaxStep;
  r.ReferenceMachine = s.ReferenceMachine;
  r.ReactanceOption = s.ReactanceOption < 1 ? SyncMachineDefaultReactance : s.ReactanceOption;
  r.IndMachineVoltageThreshold = s.IndMachineVoltageThreshold;
  r.ConvergenceTolerance = s.ConvergenceTolerance;
  r.MaxIterations = s.MaxIterations;
  r.OutputOption = s.OutputOption;
  r.PrintSteps = s.PrintSteps;
  if (std::find(std::begin(OutputAtListedTimes), std::end(OutputAtListedTimes), s.OutputOption) !=
      std::end(OutputAtListedTimes)) {
    const size_t count = std::min(size_t(std::max(s.OutputTimeCount, 0)), s.OutputTimes.size());
    packed->Times.assign(s.OutputTimes.begin(), s.OutputTimes.begin() + std::ptrdiff_t(count));
  }
  r.OutputTimeCount = int32_t(packed->Times.size());
  r.OutputTimes = packed->Times.empty() ? nullptr : packed->Times.data();
  r.WriteInputData = s.WriteInputData;
  r.WriteBusbarVoltages = s.WriteBusbarVoltages;
  r.WriteBranchFlows = s.WriteBranchFlows;
  if (s.WriteBranchFlows == 1)
    for (const TTransientBranch &b : s.Branches)
      packed->Branches.push_back({b.SeqNo, b.TypeCode});
  r.BranchCount = int32_t(packed->Branches.size());
  r.Branches = packed->Branches.empty() ? nullptr : packed->Branches.data();
  return packed;
}

void ReOrderBloxRecord(uint8_t *record, TStudyMessageSink &sink) {
  const int32_t type = Word(record, 2);
  const TBloxWordOrder *order = FindWordOrder(type);
  if (!order) {
    sink.AdviseIssue(QStringLiteral("ReOrderBloxRecord"), QString(),
                     QStringLiteral("Unrecognised block type: ") + QString::number(type));
    return;
  }
  // The target word of each source word, 1-based; 0 drops the word.
  std::array<int, BlockWords + 1> target{};
  for (int n : {1, 2, 3, BlockWords})
    target[size_t(n)] = n;
  for (size_t i = 0; i < order->Targets.size(); ++i)
    target[4 + i] = order->Targets[i];
  if (order->Identity)
    for (int n = 1; n <= BlockWords; ++n)
      target[size_t(n)] = n;
  // Words 33 on are the engine's no more: cleared with the words no source word reaches.
  std::array<uint8_t, TStudyModelBlocks::RecordSize> scratch{};
  for (int n = 1; n <= BlockWords; ++n) {
    if (target[size_t(n)] == 0)
      continue;
    int32_t value = Word(record, n);
    if (value == UnsetValue)
      value = 0;
    std::memcpy(scratch.data() + (target[size_t(n)] - 1) * 4, &value, sizeof value);
  }
  std::memcpy(record, scratch.data(), scratch.size());
}

std::unique_ptr<TTsPackedBlocks> PackModelBlocks(const TStudyModelBlocks &blocks, TStudyMessageSink &sink) {
  auto packed = std::make_unique<TTsPackedBlocks>();
  TTSModelBlocksRec &r = packed->Data;
  LfSetText(r.KeyName, blocks.KeyName);
  r.Count = blocks.Count;
  if (blocks.Legacy) {
    packed->Bytes = blocks.Records;
  } else {
    packed->Bytes.reserve(size_t(blocks.Count) * TsBlockRecordSize);
    std::array<uint8_t, TStudyModelBlocks::RecordSize> record;
    for (int k = 0; k < blocks.Count; ++k) {
      std::memcpy(record.data(), blocks.Records.data() + size_t(k) * record.size(), record.size());
      // The first record is the model's header, which keeps its order.
      if (k > 0)
        ReOrderBloxRecord(record.data(), sink);
      packed->Bytes.insert(packed->Bytes.end(), record.begin(), record.begin() + TsBlockRecordSize);
    }
  }
  r.Records = packed->Bytes.empty() ? nullptr : reinterpret_cast<uint8_t(*)[TsBlockRecordSize]>(packed->Bytes.data());
  return packed;
}

std::unique_ptr<TTsPackedShunt> PackControlledShunt(const TStudyDynamicShunt &s) {
  auto packed = std::make_unique<TTsPackedShunt>();
  TTSCtrlShuntRec &r = packed->Data;
  r.SeqNo = s.SeqNo;
  r.Kind = 22;
  r.RealVal1 = s.Value1;
  LfSetText(r.KeyName, s.KeyName);
  packed->Models = PackModels(s.Models);
  r.Models = packed->Models ? &packed->Models->List : nullptr;
  PackSensed(s.Sensed, r.Sensed);
  packed->Params = PackParams(s.Params);
  r.ExtParamCount = int32_t(packed->Params.size());
  r.ExtParams = packed->Params.empty() ? nullptr : packed->Params.data();
  return packed;
}

std::unique_ptr<TTsPackedIndMachine> PackDynamicInductionMachine(const TStudyDynamicInductionMachine &m) {
  auto packed = std::make_unique<TTsPackedIndMachine>();
  TTSIndMachineRec &r = packed->Data;
  r.SeqNo = m.SeqNo;
  LfSetText(r.KeyName, m.Key.KeyName);
  r.KeyIntVal2 = m.Key.ImpedanceUnit;
  r.KeyIntVal4 = m.Key.CurveKind;
  packed->Curve1 = PackOptionalCurve(m.Key.Curve1);
  packed->Curve2 = PackOptionalCurve(m.Key.Curve2);
  r.Curve1 = packed->Curve1.get();
  r.Curve2 = packed->Curve2.get();
  r.KeyIntVal3 = m.Key.InertiaUnit;
  r.KeyRealVal13 = m.Inertia;
  packed->Load = PackMechLoad(m.Load);
  r.MechLoad = packed->Load ? &packed->Load->Data : nullptr;
  return packed;
}

std::unique_ptr<TTsPackedSyncMachine> PackDynamicSyncMachine(const TStudyDynamicSyncMachine &m, TStudyMessageSink &sink) {
  auto packed = std::make_unique<TTsPackedSyncMachine>();
  TTSSyncMachineRec &r = packed->Data;
  r.SeqNo = m.SeqNo;
  LfSetText(r.KeyName, m.KeyName);
  r.IntVal6 = m.ControlModel;
  r.KeyIntVal3 = m.KeyModel;
  r.KeyIntVal2 = m.KeyUnits;
  for (size_t i = 0; i < m.KeyDynamics.size(); ++i)
    r.KeyReals[i] = m.KeyDynamics[i];
  r.IntVal7 = m.ControlledBusbar;
  packed->Avr = PackController(m.Avr, sink);
  if (m.Avr) {
    r.AvrBlocks = &packed->Avr.Blocks->Data;
    r.AvrModels = packed->Avr.Models ? &packed->Avr.Models->List : nullptr;
    PackSensed(m.Avr->Sensed, r.AvrSensed);
  }
  packed->Governor = PackController(m.Governor, sink);
  if (m.Governor) {
    r.GovernorBlocks = &packed->Governor.Blocks->Data;
    r.GovernorModels = packed->Governor.Models ? &packed->Governor.Models->List : nullptr;
    PackSensed(m.Governor->Sensed, r.GovernorSensed);
    r.GovernorRealVal1 = m.Governor->KeyValue1;
  }
  r.SyncBusSection = m.SyncBusSection;
  r.IntVal15 = m.SyncValue;
  r.KeyIntVal4 = m.CurveKind;
  packed->Curve1 = PackOptionalCurve(m.Curve1);
  packed->Curve2 = PackOptionalCurve(m.Curve2);
  r.Curve1 = packed->Curve1.get();
  r.Curve2 = packed->Curve2.get();
  packed->Load = PackMechLoad(m.Load);
  r.MechLoad = packed->Load ? &packed->Load->Data : nullptr;
  return packed;
}

std::unique_ptr<TTsPackedWindTurbine> PackDynamicWindTurbine(const TStudyDynamicWindTurbine &t) {
  auto packed = std::make_unique<TTsPackedWindTurbine>();
  TTSWtgRec &r = packed->Data;
  r.SeqNo = t.SeqNo;
  r.WindModel = t.WindModel;
  packed->Wind = LoadWindModelCurve(t.WindCurve);
  r.WindCurve = &packed->Wind->Curve;
  packed->Models = PackModels(t.Models);
  r.Models = packed->Models ? &packed->Models->List : nullptr;
  packed->Params = PackParams(t.Params);
  r.ExtParamCount = int32_t(packed->Params.size());
  r.ExtParams = packed->Params.empty() ? nullptr : packed->Params.data();
  r.MachineIntVal3 = t.MachineInertiaUnit;
  r.MachineRealVal13 = t.MachineInertia;
  return packed;
}

void PackSwitch(const TStudySwitch &s, TTSSwitchRec &r) {
  r.SeqNo = s.SeqNo;
  r.ParentSeq = s.ParentSeqNo;
  r.ParentTC = s.ParentTypeCode;
  r.Busbar1 = s.Busbar;
  LfSetText(r.Name, s.Name);
}

std::unique_ptr<TTsPackedPlots> PackPlots(const TTransientPlotColl &plots, float yMin, float yMax) {
  auto packed = std::make_unique<TTsPackedPlots>();
  packed->Plots.resize(size_t(plots.Count()), TTSPlotRec{});
  for (int i = 0; i < plots.Count(); ++i) {
    const TTransientPlotRec item = *plots.GetItem(i);
    TTSPlotRec &p = packed->Plots[size_t(i)];
    p.SeqNo = item.SeqNo;
    p.TypeCode = item.TypeCode;
    p.QuantityCode = item.QuantityCode;
    LfSetText(p.Label, item.QuantityName);
    p.RangeMax = item.RangeMax;
    p.RangeMin = item.RangeMin;
  }
  TTSPlotListRec &r = packed->Data;
  r.Count = plots.Count();
  r.YMin = yMin;
  r.YMax = yMax;
  r.Plots = packed->Plots.empty() ? nullptr : packed->Plots.data();
  return packed;
}

std::optional<TTsEventCurveKey> EventCurveKey(const uint8_t *event) {
  if (Word(event, EventTypeCodeOffset / 4 + 1) != IndMachineTypeCode ||
      Word(event, EventKindOffset / 4 + 1) != TorqueVariationKind ||
      Word(event, EventVariationOffset / 4 + 1) != VariationByFunction)
    return std::nullopt;
  return TTsEventCurveKey{Word(event, EventCurveLibraryOffset / 4 + 1), Word(event, EventCurveKeyOffset / 4 + 1)};
}

std::unique_ptr<TTsPackedEvents> PackEvents(const TTransientChangeColl &events,
                                            const std::function<TStudyCurve(const TTsEventCurveKey &)> &curveOf) {
  auto packed = std::make_unique<TTsPackedEvents>();
  packed->Events.resize(size_t(events.Count()), TTSEventRec{});
  for (int i = 0; i < events.Count(); ++i) {
    const TTransientChangeRec item = *events.GetItem(i);
    TTSEventRec &e = packed->Events[size_t(i)];
    std::memcpy(e.Stored, item.Data(), TsEventBytes);
    if (const auto key = EventCurveKey(item.Data())) {
      packed->Curves.push_back(PackCurve(curveOf(*key)));
      e.Curve = packed->Curves.back().get();
    }
  }
  packed->Data.Count = events.Count();
  packed->Data.Events = packed->Events.empty() ? nullptr : packed->Events.data();
  return packed;
}
