#include "studies/DynamicReaders.h"

#include "blox/core/RecObj.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "studies/CalculationModule.h"
#include "studies/ElementReaders.h"
#include "studies/ElementStudyContext.h"
#include "transient/models/SimBlocks.h"

#include <cstring>

namespace {

constexpr int ControlledShunt = 22;       // shunt row INTVAL3
constexpr int MachineWithControllers = 2; // machine row INTVAL6
constexpr int MechanicalLoadByCurve = 4;  // load key INTVAL1
constexpr int MechanicalLoadByCoefficients = 0;
constexpr int MachineByCurves = 1;        // machine key INTVAL4
constexpr double LastLegacyModelVersion = 8;
constexpr int ModelHeaderBlockCount = 32; // byte of the header's block count


// Where an element selects what its model senses, and how a missing selection names it.
struct TSensedColumns {
  const char *KeySlot;  // the model's key slot
  const char *Kind;     // the element kind in the texts
  const char *Busbar;
  const char *BranchSeqNo, *BranchTypeCode;
  const char *MachineSeqNo, *MachineTypeCode;
};
constexpr TSensedColumns ShuntSensed{"1", "controlled shunt", "BUSBAR2", "INTVAL5", "INTVAL6", "INTVAL7", "INTVAL8"};
constexpr TSensedColumns AvrSensed{"2", "AVR attached to synchronous machine", "INTVAL8", "INTVAL10", "INTVAL9",
                                   "INTVAL20", "INTVAL19"};
constexpr TSensedColumns GovernorSensed{"3", "governor attached to synchronous machine", "INTVAL11", "INTVAL13",
                                        "INTVAL12", "INTVAL18", "INTVAL17"};

[[noreturn]] void MissingSelection(TDataSet &row, const TSensedColumns &c, const QString &item) {
  throw ECalculationModule(QStringLiteral("Please select the ") + item + QStringLiteral(" for ") +
                           QLatin1String(c.Kind) + QStringLiteral(" with ID ") + LfString(row, "ELEMENT_NAME"));
}

// The model of the key slot, read as blocks for its signal checks.
std::unique_ptr<TSimBlocks> LoadSlotBlocks(TElementStudyContext &study, TDataSet &row, const char *slot) {
  auto blocks = std::make_unique<TSimBlocks>(study.NetworkId());
  blocks->LoadFromLib(LfInt(row, QStringLiteral("KEY%1LIB").arg(QLatin1String(slot))),
                      LfInt(row, QStringLiteral("KEY%1CODE").arg(QLatin1String(slot))));
  return blocks;
}

// The elements the model senses; each kind it uses must be selected on the row.
TStudySensedSignals ReadSensedSignals(TDataSet &row, const TSimBlocks &model, const TSensedColumns &c) {
  TStudySensedSignals s;
  if (model.UsesSensedBusbarSignals()) {
    s.Busbar = LfInt(row, QLatin1String(c.Busbar));
    if (s.Busbar == 0)
      MissingSelection(row, c, QStringLiteral("sensed busbar"));
  }
  if (model.UsesSensedBranchSignals()) {
    s.BranchSeqNo = LfInt(row, QLatin1String(c.BranchSeqNo));
    s.BranchTypeCode = LfInt(row, QLatin1String(c.BranchTypeCode));
    if (s.BranchSeqNo == 0 || s.BranchTypeCode == 0)
      MissingSelection(row, c, QStringLiteral("sensed ") + QStringLiteral("branch"));
  }
  if (model.UsesSensedMachineSignals()) {
    s.MachineSeqNo = LfInt(row, QLatin1String(c.MachineSeqNo));
    s.MachineTypeCode = LfInt(row, QLatin1String(c.MachineTypeCode));
    if (s.MachineSeqNo == 0 || s.MachineTypeCode == 0)
      MissingSelection(row, c, QStringLiteral("sensed ") + QStringLiteral("machine"));
  }
  return s;
}

// The mechanical load of the key slot's data row.
TStudyMechanicalLoad ReadMechanicalLoad(TElementStudyContext &study, TDataSet &row, const char *slot) {
  TStudyMechanicalLoad load;
  TTable &data = LocateRowKey(study, row, load.KeyName, slot);
  load.Value6 = LfFloat(data, "REALVAL6");
  load.Kind = LfInt(data, "INTVAL1");
  if (load.Kind == MechanicalLoadByCoefficients) {
    static const char *const columns[] = {"REALVAL1", "REALVAL4", "REALVAL2", "REALVAL5", "REALVAL3"};
    for (size_t i = 0; i < 5; ++i)
      load.Coefficients[i] = LfFloat(data, QLatin1String(columns[i]));
  } else if (load.Kind == MechanicalLoadByCurve) {
    load.Curve = ReadCurve(data, QStringLiteral("EXTRADATA1"));
  }
  return load;
}

bool SlotHasKey(TDataSet &row, const char *slot) {
  return LfInt(row, QStringLiteral("KEY%1CODE").arg(QLatin1String(slot))) > 0;
}

// An AVR or governor: its stored blocks, its engine model and what it senses.
TStudyController ReadController(TElementStudyContext &study, TDataSet &row, const TSensedColumns &c) {
  TStudyController controller;
  const int slot = QByteArray(c.KeySlot).toInt();
  controller.Blocks = *ReadModelBlocks(study, row, slot);
  if (slot == 3) {
    QString name;
    controller.KeyValue1 = LfFloat(LocateRowKey(study, row, name, c.KeySlot), "REALVAL1");
  }
  controller.Models = ReadModels(study, row, QLatin1String(c.KeySlot));
  const auto blocks = LoadSlotBlocks(study, row, c.KeySlot);
  controller.Sensed = ReadSensedSignals(row, *blocks, c);
  controller.UsesSyncSwitch = blocks->UsesSyncSwitchSignals();
  return controller;
}

[[noreturn]] void UnreadableModel(bool legacy) {
  throw ECalculationModule(legacy ? QStringLiteral("TTransientModule.LoadSimulationBlocks: unable to load legacy simulation")
                                  : QStringLiteral("TTransientModule.LoadSimulationBlocks: unable to load simulation"));
}

} // namespace

bool IsControlledShuntRow(TDataSet &row) { return LfInt(row, "INTVAL3") == ControlledShunt; }

TStudyDynamicShunt ReadControlledShunt(TElementStudyContext &study, TDataSet &row) {
  TStudyDynamicShunt s;
  ReadHead(s, row);
  s.Value1 = LfFloat(row, "REALVAL1");
  LocateRowKey(study, row, s.KeyName);
  s.Models = ReadModels(study, row, QStringLiteral("1"));
  s.Sensed = ReadSensedSignals(row, *LoadSlotBlocks(study, row, ShuntSensed.KeySlot), ShuntSensed);
  s.Params = ReadParams(study, row, 1);
  return s;
}

TStudyDynamicInductionMachine ReadDynamicInductionMachine(TElementStudyContext &study, TDataSet &row) {
  TStudyDynamicInductionMachine m;
  ReadHead(m, row);
  QString keyName;
  TTable &data = LocateRowKey(study, row, keyName);
  m.Key = ReadInductionKey(data);
  m.Key.KeyName = keyName;
  m.Inertia = LfFloat(data, "REALVAL13");
  if (SlotHasKey(row, "2"))
    m.Load = ReadMechanicalLoad(study, row, "2");
  return m;
}

TStudyDynamicSyncMachine ReadDynamicSyncMachine(TElementStudyContext &study, TDataSet &row) {
  TStudyDynamicSyncMachine m;
  ReadHead(m, row);
  m.ControlModel = LfInt(row, "INTVAL6");
  m.ControlledBusbar = LfInt(row, "INTVAL7");
  TTable &data = LocateRowKey(study, row, m.KeyName);
  m.KeyModel = LfInt(data, "INTVAL3");
  m.KeyUnits = LfInt(data, "INTVAL2");
  static constexpr int dynamics[] = {22, 11, 12, 19, 13, 14, 15, 24, 23, 16, 17, 18, 26, 25, 20, 21};
  for (size_t i = 0; i < 16; ++i)
    m.KeyDynamics[i] = LfFloat(data, LfRealColumn(dynamics[i]));
  m.CurveKind = LfInt(data, "INTVAL4");
  if (m.CurveKind == MachineByCurves) {
    m.Curve1 = ReadCurve(data, QStringLiteral("EXTRADATA1"));
    m.Curve2 = ReadCurve(data, QStringLiteral("EXTRADATA2"));
  }
  if (SlotHasKey(row, "4"))
    m.Load = ReadMechanicalLoad(study, row, "4");
  if (m.ControlModel != MachineWithControllers)
    return m;
  if (SlotHasKey(row, AvrSensed.KeySlot))
    m.Avr = ReadController(study, row, AvrSensed);
  if (SlotHasKey(row, GovernorSensed.KeySlot))
    m.Governor = ReadController(study, row, GovernorSensed);
  if ((m.Avr && m.Avr->UsesSyncSwitch) || (m.Governor && m.Governor->UsesSyncSwitch)) {
    m.SyncBusSection = LfInt(row, "INTVAL14");
    m.SyncValue = LfInt(row, "INTVAL15");
    if (m.SyncBusSection == 0 || m.SyncValue == 0)
      throw ECalculationModule(QStringLiteral("The AVR or Governor associated with the synchronous machine with ID ") +
                               m.Name + QStringLiteral(" includes a synchronising capability. Please select the") +
                               QStringLiteral(" synchronising bus section"));
  }
  return m;
}

TStudyDynamicWindTurbine ReadDynamicWindTurbine(TElementStudyContext &study, TDataSet &row) {
  TStudyDynamicWindTurbine t;
  ReadHead(t, row);
  TStudyWindTurbine wind;
  ReadWindModel(study, row, wind);
  t.WindModel = wind.WindModel;
  t.WindCurve = std::move(wind.WindCurve);
  t.Models = ReadModels(study, row, QStringLiteral("2"));
  t.Params = ReadParams(study, row, 2);
  if (LfInt(row, "INTVAL1") == 1) {
    QString machineKey;
    TTable &machine = LocateRowKey(study, row, machineKey, "3");
    t.MachineInertiaUnit = LfInt(machine, "INTVAL3");
    t.MachineInertia = LfFloat(machine, "REALVAL13");
  }
  return t;
}

TStudySwitch ReadSwitch(TElementStudyContext &, TDataSet &row) {
  TStudySwitch s;
  ReadHead(s, row);
  s.ParentSeqNo = LfInt(row, "PARENTSEQ");
  s.ParentTypeCode = LfInt(row, "PARENTTC");
  s.Busbar = LfInt(row, "BUSBAR1");
  return s;
}

std::optional<TStudyModelBlocks> ReadModelBlocks(TElementStudyContext &study, TDataSet &row, int n) {
  const QByteArray slot = QByteArray::number(n);
  if (!SlotHasKey(row, slot.constData()))
    return std::nullopt;
  TStudyModelBlocks blocks;
  TTable &data = LocateRowKey(study, row, blocks.KeyName, slot.constData());
  const TField &blob = data.FieldByName(QStringLiteral("EXTRADATA1"));
  const qint64 stored = blob.BlobSize();
  blocks.Legacy = data.FieldByName(QStringLiteral("VERSION")).AsFloat() <= LastLegacyModelVersion;
  if (blocks.Legacy) {
    // A legacy model's records lie one after another, as many as the data row says.
    blocks.Count = LfInt(data, "INTVAL1");
    const qint64 wanted = qint64(blocks.Count) * TStudyModelBlocks::LegacyRecordSize;
    if (blocks.Count < 0 || wanted > stored)
      UnreadableModel(true);
    const QByteArray bytes = blob.ReadBlob(0, wanted);
    if (bytes.size() != wanted)
      UnreadableModel(true);
    blocks.Records.assign(bytes.cbegin(), bytes.cend());
    return blocks;
  }
  const QByteArray header = blob.ReadBlob(0, TStudyModelBlocks::RecordSize);
  if (header.size() != TStudyModelBlocks::RecordSize)
    UnreadableModel(false);
  // The blocks' head records, wherever body and connection records put them; a model short of
  // its header's count is refused there.
  const auto model = std::make_unique<TSimBlocks>(study.NetworkId());
  model->LoadFromLib(LfInt(row, QStringLiteral("KEY%1LIB").arg(n)), LfInt(row, QStringLiteral("KEY%1CODE").arg(n)));
  int32_t announced = 0;
  std::memcpy(&announced, header.constData() + ModelHeaderBlockCount, sizeof announced);
  if (model->Count() != announced)
    UnreadableModel(false);
  blocks.Count = announced + 1;
  blocks.Records.assign(header.cbegin(), header.cend());
  for (int k = 0; k < model->Count(); ++k) {
    const uint8_t *head = model->GetBlock(k)->Definition().Data();
    blocks.Records.insert(blocks.Records.end(), head, head + TStudyModelBlocks::RecordSize);
  }
  return blocks;
}

TStudyCurve ReadTimeVariantCurve(TElementStudyContext &study, int library, int32_t keyCode) {
  return ReadCurve(study.LocateLibraryKey(library, keyCode), QStringLiteral("EXTRADATA1"));
}

TTransientSettings ReadTransientSettings(TDataSet &row) {
  TTransientSettings s;
  s.StudyTitle = LfString(row, "STUDY_TITLE");
  s.EndTime = LfFloat(row, "REALVAL2");
  s.InitialStep = LfFloat(row, "REALVAL1");
  s.IntVal1 = LfInt(row, "INTVAL1");
  s.MaxStep = LfFloat(row, "REALVAL3");
  s.ReferenceMachine = LfInt(row, "INTVAL8");
  s.ReactanceOption = LfInt(row, "REALVAL4");
  s.IndMachineVoltageThreshold = LfFloat(row, "REALVAL5");
  s.ConvergenceTolerance = LfFloat(row, "REALVAL6");
  s.MaxIterations = LfInt(row, "REALVAL7");
  s.OutputOption = LfInt(row, "INTVAL3");
  s.PrintSteps = LfInt(row, "INTVAL9");
  s.OutputTimeCount = LfInt(row, "INTVAL10");
  s.WriteInputData = LfInt(row, "INTVAL2");
  s.WriteBusbarVoltages = LfInt(row, "INTVAL4");
  s.WriteBranchFlows = LfInt(row, "INTVAL5");
  return s;
}

void WriteTransientSettings(TDataSet &row, const TTransientSettings &s) {
  const std::pair<const char *, double> reals[] = {{"REALVAL1", s.InitialStep},
                                                   {"REALVAL2", s.EndTime},
                                                   {"REALVAL3", s.MaxStep},
                                                   {"REALVAL4", double(s.ReactanceOption)},
                                                   {"REALVAL5", s.IndMachineVoltageThreshold},
                                                   {"REALVAL6", s.ConvergenceTolerance},
                                                   {"REALVAL7", double(s.MaxIterations)}};
  for (const auto &[column, value] : reals)
    row.FieldByName(QLatin1String(column)).SetAsFloat(value);
  const std::pair<const char *, int32_t> integers[] = {
      {"INTVAL1", s.IntVal1},           {"INTVAL2", s.WriteInputData},      {"INTVAL3", s.OutputOption},
      {"INTVAL4", s.WriteBusbarVoltages}, {"INTVAL5", s.WriteBranchFlows}, {"INTVAL8", s.ReferenceMachine},
      {"INTVAL9", s.PrintSteps},        {"INTVAL10", s.OutputTimeCount},
      {"INTVAL6", s.WriteBranchFlows == 1 ? int32_t(s.Branches.size()) : 0}};
  for (const auto &[column, value] : integers)
    row.FieldByName(QLatin1String(column)).SetAsInteger(value);
}
