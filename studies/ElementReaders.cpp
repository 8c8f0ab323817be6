#include "studies/ElementReaders.h"

#include "blox/core/RecObj.h"
#include "components/Collections.h"
#include "foundation/ArcFurnaceBlock.h"
#include "foundation/ElementTypes.h"
#include "foundation/MachineCable.h"
#include "studies/StudyMessageSink.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/core/MpCurveData.h"
#include "studies/ElementStudyContext.h"
#include "transient/models/SimBlocks.h"
#include "transient/models/SimExtPar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr int TxWindingTypeOffset = 36;  // winding w of a transformer is its type code + 36 + w
constexpr int TxMachinePartByte = 8;     // second byte of the type code of a machine's transformer
constexpr int TxNameplateSubclass = 2;   // two-winding record ...
constexpr int TxNameplateEntered = 1;    // ... entered from nameplate data (library INTVAL4)
constexpr int MachineEmbeddedCable = tcSynchronousMachine * 256 + tcCable;             // 2051
constexpr int MotorEmbeddedCable = tcInductionMachine * 256 + tcCable;                 // 1795
constexpr int MachineEmbeddedTransformer = tcSynchronousMachine * 256 + tcTransformer; // 2052
constexpr int InfiniteGeneratorKind = 10; // machine row INTVAL4
constexpr int ArcFurnaceShunt = 21;
constexpr int DynamicShunt = 22;
constexpr int InductionGeneratorUse = 2;  // machine row INTVAL1
constexpr int ModelRecordSize = 256;      // one fixed record of a dynamic model
constexpr int FurnaceBlockSize = ArcFurnaceBlockSize;

// The catalogue messages of the readers that tell a failure of an embedded element.
constexpr int CableBuildMessage = 6;
constexpr int CableBuildAbortMessage = 10;
constexpr int TransformerBuildMessage = 13;
constexpr int TransformerKeyMessage = 12;
constexpr int WindingMessage = 9;
constexpr int WindingKeyMessage = 11;


// Bit 0: end 1 is in service, bit 1: end 2. A damaged chain of child elements has been
// reported: which switches it hides is not known, so the element is not built on a guess.
int ChainSwitchState(TElementStudyContext &study, TDataSet &row, int ends) {
  bool whole = true;
  const int state = study.SwitchState(row, ends, &whole);
  if (!whole)
    throw EElementLFlowAbort(QString());
  return state;
}

void ReadOneEnded(TElementStudyContext &study, TStudyOneEnded &e, TDataSet &row) {
  ReadHead(e, row);
  e.Busbar = LfInt(row, QStringLiteral("BUSBAR1"));
  e.InService = ChainSwitchState(study, row, 1) & 1;
}

void ReadTwoEnded(TElementStudyContext &study, TStudyTwoEnded &e, TDataSet &row) {
  ReadHead(e, row);
  e.Busbar1 = LfInt(row, QStringLiteral("BUSBAR1"));
  e.Busbar2 = LfInt(row, QStringLiteral("BUSBAR2"));
  const int inService = ChainSwitchState(study, row, 2);
  e.InService1 = inService & 1;
  e.InService2 = (inService >> 1) & 1;
}

} // namespace

void ReadHead(TStudyElement &e, TDataSet &row) {
  e.SeqNo = LfInt(row, QStringLiteral("SEQNO"));
  e.TypeCode = LfInt(row, QStringLiteral("TYPECODE"));
  e.Name = LfString(row, QStringLiteral("ELEMENT_NAME"));
}

// The data row of the element's key slot ("1": KEY1LIB, KEY1CODE), with the key's name.
TTable &LocateRowKey(TElementStudyContext &study, TDataSet &row, QString &keyName, const char *slot) {
  const int library = LfInt(row, QStringLiteral("KEY%1LIB").arg(QLatin1String(slot)));
  TTable &data = study.LocateLibraryKey(library, LfInt(row, QStringLiteral("KEY%1CODE").arg(QLatin1String(slot))));
  keyName = study.KeyName(library);
  return data;
}

namespace {

template <size_t N> void ReadReals(std::array<float, N> &values, TDataSet &row, int first) {
  for (size_t i = 0; i < N; ++i)
    values[i] = LfFloat(row, LfRealColumn(first + int(i)));
}

std::optional<TStudyNeutralEarth> ReadNeutralEarth(TElementStudyContext &study, int parentTypeCode, int parentSeqNo) {
  const auto earth = study.NeutralEarth(parentTypeCode, parentSeqNo, study.NeutralEarthRoutine);
  if (!earth)
    return std::nullopt;
  return TStudyNeutralEarth{earth->SeqNo, earth->Resistance, earth->Reactance};
}

bool WindingHasEarth(int connection) { return connection == 1 || connection == 5; }

// The vector-group letters of a winding connection code (1 to 5).
QString ConnectionLetters(int connection) {
  static const char *const letters[] = {"YN", "Y", "D", "Z", "ZN"};
  return connection >= 1 && connection <= 5 ? QString::fromLatin1(letters[connection - 1]) : QString();
}

struct TNameplateWinding {
  int Connection;
  double Kv;
  double Angle;
};

TNameplateWinding NameplateWinding(TElementStudyContext &study, int library, int32_t keyCode, int w) {
  TTable &data = study.LocateLibraryKey(library, keyCode, w);
  return {LfInt(data, "INTVAL1"), data.FieldByName(QStringLiteral("REALVAL2")).AsFloat(),
          data.FieldByName(QStringLiteral("REALVAL3")).AsFloat()};
}

// The vector group of a two-winding key entered from nameplate data, from its winding records:
// the higher-voltage winding's letters in capitals, the other's in small letters, then the clock
// number of the angle between them (Dyn11).
QString NameplateVectorGroup(TElementStudyContext &study, int library, int32_t keyCode) {
  TNameplateWinding hv = NameplateWinding(study, library, keyCode, 1);
  TNameplateWinding lv = NameplateWinding(study, library, keyCode, 2);
  if (lv.Kv > hv.Kv)
    std::swap(hv, lv);
  int clock = int(std::nearbyint((hv.Angle - lv.Angle) / -30.0));
  if (clock < 0)
    clock += 12;
  return ConnectionLetters(hv.Connection) + ConnectionLetters(lv.Connection).toLower() + QString::number(clock);
}

} // namespace

// The machine's dynamic model of a key slot; none without one.
std::optional<TStudyModels> ReadModels(TElementStudyContext &study, TDataSet &row, const QString &key) {
  const std::unique_ptr<TqvBaseColl> records = SimulationAsCollection(study.Libraries(), row, key);
  if (!records || records->Count() == 0)
    return std::nullopt;
  TStudyModels models;
  models.Count = records->Count();
  models.Records.resize(size_t(records->Count()) * ModelRecordSize);
  for (int i = 0; i < records->Count(); ++i)
    std::memcpy(models.Records.data() + size_t(i) * ModelRecordSize,
                static_cast<const TRecObj *>(records->GetItem(i))->Data(), ModelRecordSize);
  return models;
}

// The external parameters of a key slot as (block ordinal, value) entries.
std::vector<TStudyExtParam> ReadParams(TElementStudyContext &study, TDataSet &row, int key) {
  TSimExtPar params;
  params.Load(key, row, study.NetworkId());
  const QByteArray pairs = params.AsArray();
  std::vector<TStudyExtParam> entries(size_t(pairs.size()) / sizeof(TStudyExtParam));
  if (!entries.empty()) // an empty vector's data() may be null, which memcpy must never see
    std::memcpy(entries.data(), pairs.constData(), entries.size() * sizeof(TStudyExtParam));
  return entries;
}

namespace {

// The transformer embedded in a machine, at its row of the embedded-element table; none, after
// the transformer's message, when it cannot be read (with StrictParts the machine is refused).
std::optional<TStudyTransformer> ReadEmbeddedTransformer(TElementStudyContext &study, TDataSet &row) {
  const int seqNo = LfInt(row, "SEQNO");
  const int typeCode = LfInt(row, "TYPECODE");
  try {
    return ReadTransformer(study, row);
  } catch (const EElementLFlowAbort &) {
    if (study.StrictParts)
      throw;
  } catch (const EElementKeyMissing &e) {
    study.ShowMessage(study.StrictParts ? TransformerKeyMessage : TransformerBuildMessage, {QString::number(seqNo)},
                      MessageOf(e));
  } catch (const std::exception &e) {
    study.ShowMessage(TransformerBuildMessage, {QString::number(seqNo)}, MessageOf(e));
  }
  if (study.StrictParts)
    throw EElementLFlowAbort(QString());
  if (study.FocusElement)
    study.FocusElement(typeCode, seqNo);
  return std::nullopt;
}

} // namespace

// The wind of a turbine: its wind model's curve, or a constant wind when it has no model.
void ReadWindModel(TElementStudyContext &study, TDataSet &row, TStudyWindTurbine &t) {
  const int32_t keyCode = LfInt(row, "KEY1CODE");
  if (keyCode < 1) {
    t.WindCurve = {{0.0f, LfFloat(row, "REALVAL1")}};
    t.WindModel = 0;
    return;
  }
  TTable *model = nullptr;
  try {
    model = &study.LocateLibraryKey(LfInt(row, "KEY1LIB"), keyCode);
  } catch (const EElementLFlow &) {
    throw EElementLFlow(QStringLiteral("Unable to locate library key for the wind model."));
  }
  const auto curve = TMPCurveData::CreateFromDataSet(*model, QStringLiteral("EXTRADATA1"));
  for (const TMpPoint &p : curve->Points())
    t.WindCurve.push_back({float(p.X), float(p.Y)});
  t.WindModel = LfInt(*model, "INTVAL1");
}

bool IsInfeedRow(TDataSet &row) { return LfInt(row, "INTVAL4") == InfiniteGeneratorKind; }

TLoadFlowSettings ReadLoadFlowSettings(int networkId, int dataStateId) {
  constexpr int networkRecType = 1, dataStateRecType = 2;
  TTable nt(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, networkId));
  nt.SetReadOnly(true);
  nt.Open();
  const auto real = [&](const char *column) { return float(nt.FieldByName(QLatin1String(column)).AsFloat()); };
  const auto integer = [&](const char *column) { return nt.FieldByName(QLatin1String(column)).AsInteger(); };
  TLoadFlowSettings s;
  if (!nt.FindKey({networkId, 0, networkRecType}))
    throw EStudySettingsMissing(QStringLiteral("The network's record is missing."));
  s.NetworkName = nt.FieldByName(QStringLiteral("NAME")).AsString();
  s.TxBaseVoltage = integer("EXVAL4");
  if (!nt.FindKey({networkId, dataStateId, dataStateRecType}))
    throw EStudySettingsMissing(QStringLiteral("The data state's record is missing."));
  s.DataStateName = nt.FieldByName(QStringLiteral("NAME")).AsString();
  s.BasePowerMva = real("BASE");
  s.FrequencyHz = real("FREQ");
  s.IterationLimit = integer("ITERCOUNT");
  s.AutoTap = integer("AUTOTAP");
  s.PMultiplier = real("PMULT");
  s.QMultiplier = real("QMULT");
  s.Tolerance = real("CONVTOL");
  s.OverloadFlag = real("OLFLAG");
  s.BusLowerLimit = real("BUSLV");
  s.BusUpperLimit = real("BUSHV");
  s.SlackVoltageFromPV = integer("EXVAL1");
  s.RatingSelection = std::max(1, integer("RATINGSEL"));
  return s;
}

namespace {

// A setting of a study's settings and the set-up row's column that holds it.
template <class TSettings, class T> struct TSettingColumn {
  T TSettings::*Field;
  const char *Column;
};

// The set-up row's column of each fault or IEC 60909 setting: the one place they are named.
constexpr TSettingColumn<TFaultSettings, int32_t> FaultIntegerColumns[] = {
    {&TFaultSettings::FaultType, "INTVAL1"},         {&TFaultSettings::ElementTypeCode, "INTVAL2"},
    {&TFaultSettings::ElementSeqNo, "INTVAL3"},      {&TFaultSettings::OutputOption, "INTVAL4"},
    {&TFaultSettings::ReactanceOption, "INTVAL5"},   {&TFaultSettings::LocationOption, "INTVAL6"},
    {&TFaultSettings::MotorContribution, "INTVAL7"}, {&TFaultSettings::ReactanceOptionOnSimpleModels, "INTVAL10"},
    {&TFaultSettings::Option8, "INTVAL8"},           {&TFaultSettings::ProtectionTableOption, "INTVAL9"}};
constexpr TSettingColumn<TFaultSettings, double> FaultRealColumns[] = {
    {&TFaultSettings::PositionPercent, "REALVAL1"},    {&TFaultSettings::FaultResistanceOhm, "REALVAL2"},
    {&TFaultSettings::FaultReactanceOhm, "REALVAL3"},  {&TFaultSettings::EarthResistanceOhm, "REALVAL4"},
    {&TFaultSettings::EarthReactanceOhm, "REALVAL5"},  {&TFaultSettings::Option6, "REALVAL6"}};

template <class TSettings, class T, size_t N>
TField &SettingField(TDataSet &setupRow, const TSettingColumn<TSettings, T> (&columns)[N], T TSettings::*field) {
  for (const auto &c : columns)
    if (c.Field == field)
      return setupRow.FieldByName(QLatin1String(c.Column));
  throw Exception(QStringLiteral("The set-up row holds no column of that setting."));
}

} // namespace

TFaultSettings ReadFaultSettings(TDataSet &setupRow) {
  TFaultSettings s;
  for (const auto &c : FaultIntegerColumns)
    s.*c.Field = setupRow.FieldByName(QLatin1String(c.Column)).AsInteger();
  for (const auto &c : FaultRealColumns)
    s.*c.Field = setupRow.FieldByName(QLatin1String(c.Column)).AsFloat();
  return s;
}

void WriteFaultSettings(const TFaultSettings &settings, TDataSet &setupRow) {
  for (const auto &c : FaultIntegerColumns)
    setupRow.FieldByName(QLatin1String(c.Column)).SetAsInteger(settings.*c.Field);
  for (const auto &c : FaultRealColumns)
    setupRow.FieldByName(QLatin1String(c.Column)).SetAsFloat(settings.*c.Field);
}

void WriteFaultSetting(TDataSet &setupRow, int32_t TFaultSettings::*field, int32_t value) {
  SettingField(setupRow, FaultIntegerColumns, field).SetAsInteger(value);
}

void WriteFaultSetting(TDataSet &setupRow, double TFaultSettings::*field, double value) {
  SettingField(setupRow, FaultRealColumns, field).SetAsFloat(value);
}

namespace {

// The set-up row's columns of a harmonic impedance study: the one place they are named.
constexpr TSettingColumn<TImpedanceSettings, double> ImpedanceRealColumns[] = {
    {&TImpedanceSettings::HarmonicMin, "REALVAL1"}, {&TImpedanceSettings::HarmonicMax, "REALVAL2"},
    {&TImpedanceSettings::HarmonicInterval, "REALVAL3"}, {&TImpedanceSettings::OffsetPercent, "REALVAL4"}};
constexpr TSettingColumn<TImpedanceSettings, int32_t> ImpedanceChoiceColumns[] = {
    {&TImpedanceSettings::TransferCount, "INTVAL1"}, {&TImpedanceSettings::InjectionBusbar, "INTVAL2"}};
constexpr TSettingColumn<TImpedanceSettings, int32_t> ImpedanceOutputColumns[] = {
    {&TImpedanceSettings::OutputUnits, "INTVAL9"}, {&TImpedanceSettings::OutputOption, "INTVAL10"}};
constexpr const char *ImpedanceKindColumn = "REALVAL5";
constexpr int ImpedanceFirstSlotColumn = 3; // INTVAL3 to INTVAL8

TField &ImpedanceSlotField(TDataSet &setupRow, int slot) {
  return setupRow.FieldByName(QStringLiteral("INTVAL%1").arg(ImpedanceFirstSlotColumn + slot));
}

template <class T, size_t N>
void WriteSettingColumns(TDataSet &setupRow, const TImpedanceSettings &s,
                         const TSettingColumn<TImpedanceSettings, T> (&columns)[N]) {
  for (const auto &c : columns)
    if constexpr (std::is_integral_v<T>)
      setupRow.FieldByName(QLatin1String(c.Column)).SetAsInteger(s.*c.Field);
    else
      setupRow.FieldByName(QLatin1String(c.Column)).SetAsFloat(s.*c.Field);
}

} // namespace

TImpedanceSettings ReadImpedanceSettings(TDataSet &setupRow) {
  TImpedanceSettings s;
  for (const auto &c : ImpedanceRealColumns)
    s.*c.Field = setupRow.FieldByName(QLatin1String(c.Column)).AsFloat();
  for (const auto *columns : {&ImpedanceChoiceColumns, &ImpedanceOutputColumns})
    for (const auto &c : *columns)
      s.*c.Field = setupRow.FieldByName(QLatin1String(c.Column)).AsInteger();
  s.StudyKind = int32_t(std::nearbyint(setupRow.FieldByName(QLatin1String(ImpedanceKindColumn)).AsFloat()));
  for (int slot = 0; slot < TImpedanceSettings::MaxTransfers; ++slot)
    s.TransferBusbars[size_t(slot)] = ImpedanceSlotField(setupRow, slot).AsInteger();
  return s;
}

void WriteImpedanceSettings(const TImpedanceSettings &settings, TDataSet &setupRow) {
  WriteSettingColumns(setupRow, settings, ImpedanceRealColumns);
  WriteSettingColumns(setupRow, settings, ImpedanceChoiceColumns);
  WriteSettingColumns(setupRow, settings, ImpedanceOutputColumns);
  setupRow.FieldByName(QLatin1String(ImpedanceKindColumn)).SetAsFloat(settings.StudyKind);
  for (int slot = 0; slot < TImpedanceSettings::MaxTransfers; ++slot)
    ImpedanceSlotField(setupRow, slot).SetAsInteger(settings.TransferBusbars[size_t(slot)]);
}

void WriteImpedanceOutput(TDataSet &setupRow, int32_t units, int32_t option) {
  TImpedanceSettings s;
  s.OutputUnits = units;
  s.OutputOption = option;
  WriteSettingColumns(setupRow, s, ImpedanceOutputColumns);
}

namespace {

// The set-up row's columns of a harmonic injection study: the one place they are named.
constexpr TSettingColumn<TInjectionSettings, double> InjectionRealColumns[] = {
    {&TInjectionSettings::VoltageThreshold, "REALVAL1"},
    {&TInjectionSettings::CurrentThreshold, "REALVAL2"},
    {&TInjectionSettings::OffsetPercent, "REALVAL3"}};
constexpr TSettingColumn<TInjectionSettings, int32_t> InjectionIntegerColumns[] = {
    {&TInjectionSettings::OutputOption, "INTVAL1"},
    {&TInjectionSettings::SourceCount, "INTVAL2"},
    {&TInjectionSettings::Tripind, "INTVAL3"},
    {&TInjectionSettings::TifWeighting, "INTVAL4"}};

} // namespace

TInjectionSettings ReadInjectionSettings(TDataSet &setupRow) {
  TInjectionSettings s;
  for (const auto &c : InjectionRealColumns)
    s.*c.Field = setupRow.FieldByName(QLatin1String(c.Column)).AsFloat();
  for (const auto &c : InjectionIntegerColumns)
    s.*c.Field = setupRow.FieldByName(QLatin1String(c.Column)).AsInteger();
  return s;
}

void WriteInjectionSettings(const TInjectionSettings &settings, TDataSet &setupRow) {
  for (const auto &c : InjectionRealColumns)
    setupRow.FieldByName(QLatin1String(c.Column)).SetAsFloat(settings.*c.Field);
  for (const auto &c : InjectionIntegerColumns)
    setupRow.FieldByName(QLatin1String(c.Column)).SetAsInteger(settings.*c.Field);
}

void WriteInjectionSetting(TDataSet &setupRow, int32_t TInjectionSettings::*field, int32_t value) {
  SettingField(setupRow, InjectionIntegerColumns, field).SetAsInteger(value);
}

namespace {

// The set-up row's columns of a G5/4 assessment besides the injection study's.
constexpr TSettingColumn<TG54Settings, int32_t> G54IntegerColumns[] = {
    {&TG54Settings::StageIndex, "INTVAL5"}, {&TG54Settings::PccSeqNo, "INTVAL6"},  {&TG54Settings::PccTypeCode, "INTVAL7"},
    {&TG54Settings::KeyLibrary, "INTVAL8"}, {&TG54Settings::KeyCode, "INTVAL9"},   {&TG54Settings::PccBusbar, "INTVAL10"}};
constexpr const char *G54TotalRatingColumn = "REALVAL4";

constexpr int ShuntTypeOwnPower = 22;

} // namespace

TG54Settings ReadG54Settings(TDataSet &setupRow) {
  TG54Settings s;
  for (const auto &c : G54IntegerColumns)
    s.*c.Field = setupRow.FieldByName(QLatin1String(c.Column)).AsInteger();
  s.TotalRating = setupRow.FieldByName(QLatin1String(G54TotalRatingColumn)).AsFloat();
  return s;
}

void WriteG54Settings(const TG54Settings &settings, TDataSet &setupRow) {
  for (const auto &c : G54IntegerColumns)
    setupRow.FieldByName(QLatin1String(c.Column)).SetAsInteger(settings.*c.Field);
  setupRow.FieldByName(QLatin1String(G54TotalRatingColumn)).SetAsFloat(settings.TotalRating);
}

void WriteG54Setting(TDataSet &setupRow, int32_t TG54Settings::*field, int32_t value) {
  SettingField(setupRow, G54IntegerColumns, field).SetAsInteger(value);
}

TStudySourceRating ReadSourceRating(TDataSet &row) {
  TStudySourceRating s;
  s.TypeCode = LfInt(row, "TYPECODE");
  s.SeqNo = LfInt(row, "SEQNO");
  s.Busbar = LfInt(row, "BUSBAR1");
  s.KeyLibrary = LfInt(row, "KEY1LIB");
  s.KeyCode = LfInt(row, "KEY1CODE");
  s.Element1 = row.FieldByName(QStringLiteral("REALVAL1")).AsFloat();
  s.Element2 = row.FieldByName(QStringLiteral("REALVAL2")).AsFloat();
  if (s.TypeCode == tcShunt) {
    s.Count = LfInt(row, "INTVAL1");
    s.ShuntType = LfInt(row, "INTVAL3");
  } else {
    s.GridInfeed = s.TypeCode == tcSynchronousMachine && IsInfeedRow(row);
    s.Count = s.GridInfeed ? 1 : LfInt(row, "INTVAL2");
  }
  return s;
}

bool RatingNeedsKey(const TStudySourceRating &source) {
  if (source.TypeCode == tcShunt)
    return source.ShuntType != ShuntTypeOwnPower;
  return source.TypeCode == tcInductionMachine || (source.TypeCode == tcSynchronousMachine && !source.GridInfeed);
}

void ReadSourceRatingKey(TDataSet &keyRow, TStudySourceRating &source) {
  double *const values[] = {&source.Key1, &source.Key2, &source.Key3, &source.Key4};
  for (int i = 0; i < 4; ++i)
    *values[i] = keyRow.FieldByName(QStringLiteral("REALVAL%1").arg(i + 1)).AsFloat();
}

float ReadBusbarRatedKV(TDataSet &busbarRow) { return LfFloat(busbarRow, "REALVAL1"); }

int ReadTransformerWindingCount(TDataSet &transformerRow) { return LfInt(transformerRow, "INTVAL2"); }

std::pair<int32_t, int32_t> ReadBusbarDistortionKey(TDataSet &busbarRow) {
  return {LfInt(busbarRow, "KEY1LIB"), LfInt(busbarRow, "KEY1CODE")};
}

float ReadBusbarFaultLevel(TDataSet &loadFlowRow) { return LfFloat(loadFlowRow, "REALVAL9"); }

float ReadBusbarDistortionTHD(TDataSet &injectionRow) { return LfFloat(injectionRow, "REALVAL1"); }

TStudyTransformerFactorK ReadTransformerFactorK(TElementStudyContext &study, TDataSet &row) {
  TStudyTransformerFactorK t;
  t.SeqNo = LfInt(row, "SEQNO");
  t.WindingCount = LfInt(row, "INTVAL2");
  QString keyName;
  TTable &key = LocateRowKey(study, row, keyName);
  t.Q = LfFloat(key, "REALVAL1");
  t.E = LfFloat(key, "REALVAL2");
  t.CoreConstruction = LfInt(key, "INTVAL3");
  return t;
}

std::optional<TMachineFaultImpedance> ReadMachineFaultImpedance(TDataSet &machineRow, TDataSet &keyRow, bool transient,
                                                                bool simpleModelsToo) {
  constexpr int fullKey = 4, detailedModel = 2;
  if (LfInt(keyRow, "INTVAL3") != fullKey)
    return std::nullopt;
  if (LfInt(machineRow, "INTVAL6") != detailedModel && !simpleModelsToo)
    return std::nullopt;
  return TMachineFaultImpedance{float(keyRow.FieldByName(QStringLiteral("REALVAL11")).AsFloat()),
                                float(keyRow.FieldByName(transient ? QStringLiteral("REALVAL14") : QStringLiteral("REALVAL13")).AsFloat())};
}

int ReadImpedanceDataLevel(TDataSet &row, int typeCode, const std::function<int(int, const char *)> &keyValue,
                           int notJudged) {
  if (typeCode == tcTransformer) {
    int level = notJudged;
    const int windings = LfInt(row, "INTVAL2");
    for (int winding = 1; winding <= windings; ++winding)
      level = std::min(level, keyValue(winding, "INTVAL2"));
    return level;
  }
  if (typeCode == tcSynchronousMachine)
    return LfInt(row, "INTVAL1") == 2 && !IsInfeedRow(row) ? keyValue(0, "INTVAL3") : notJudged;
  return keyValue(0, "INTVAL2");
}

TStudyBusbar ReadBusbar(TElementStudyContext &, TDataSet &row) {
  TStudyBusbar b;
  ReadHead(b, row);
  b.Kv = LfFloat(row, BusbarRatedKvColumn);
  b.FrequencyHz = LfFloat(row, "REALVAL2");
  b.ThreePhaseRatingMva = LfFloat(row, "REALVAL3");
  b.SinglePhaseRatingMva = LfFloat(row, "REALVAL4");
  return b;
}

TStudyBusSection ReadBusSection(TElementStudyContext &, TDataSet &row) {
  TStudyBusSection s;
  ReadHead(s, row);
  s.Busbar1 = LfInt(row, "BUSBAR1");
  s.Busbar2 = LfInt(row, "BUSBAR2");
  s.Closed = LfInt(row, "INTVAL1");
  s.ThreePhaseRatingMva = LfFloat(row, "REALVAL1");
  s.SinglePhaseRatingMva = LfFloat(row, "REALVAL2");
  return s;
}

TStudyLineCable ReadLineCable(TElementStudyContext &study, TDataSet &row) {
  TStudyLineCable l;
  ReadTwoEnded(study, l, row);
  l.Circuits = LfInt(row, "INTVAL1");
  l.Length = LfFloat(row, "REALVAL1");
  TTable &lib = LocateRowKey(study, row, l.Key.KeyName);
  l.Key.RatedKv = LfFloat(lib, "REALVAL4");
  const int selection = l.TypeCode == tcLine ? study.RatingSel : LfInt(row, "INTVAL3");
  l.Key.RatingKa = LfFloat(lib, RatingColumn(selection));
  l.Key.ImpedanceForm = LfInt(lib, "INTVAL1");
  float *const values[] = {&l.Key.R, &l.Key.X, &l.Key.B, &l.Key.R0, &l.Key.X0, &l.Key.B0};
  for (int i = 0; i < 6; ++i)
    *values[i] = LfFloat(lib, LfRealColumn(5 + i));
  return l;
}

std::optional<TStudyLineCable> ReadEmbeddedCable(TElementStudyContext &study, TDataSet &cableRow) {
  const QStringList args{QString::number(LfInt(cableRow, "TYPECODE")), QString::number(LfInt(cableRow, "SEQNO"))};
  try {
    return ReadLineCable(study, cableRow);
  } catch (const EElementLFlowAbort &) {
    // A damaged chain has been told where it was found.
    if (study.StrictParts)
      throw;
    study.ShowMessage(CableBuildAbortMessage, args);
  } catch (const EElementKeyMissing &e) {
    study.ShowMessage(study.StrictParts ? CableBuildAbortMessage : CableBuildMessage, args, MessageOf(e));
  } catch (const std::exception &e) {
    study.ShowMessage(CableBuildMessage, args, MessageOf(e));
  }
  if (study.StrictParts)
    throw EElementLFlowAbort(QString());
  return std::nullopt;
}

TStudySeriesElement ReadSeriesElement(TElementStudyContext &study, TDataSet &row) {
  TStudySeriesElement s;
  ReadTwoEnded(study, s, row);
  s.Circuits = LfInt(row, "INTVAL2");
  TTable &lib = LocateRowKey(study, row, s.Key.KeyName);
  s.Key.RatingMva = LfFloat(lib, "REALVAL1");
  s.Key.RatedKv = LfFloat(lib, "REALVAL2");
  s.Key.UnitsCode = LfInt(lib, "INTVAL1");
  s.Key.R = LfFloat(lib, "REALVAL3");
  s.Key.X = LfFloat(lib, "REALVAL4");
  s.Key.Subclass = LfInt(lib, "SUBCLASS");
  return s;
}

TStudyTapChanger ReadTapChanger(TElementStudyContext &study, TDataSet &row) {
  TStudyTapChanger t;
  ReadHead(t, row);
  t.TransformerSeqNo = LfInt(row, "PARENTSEQ");
  t.Winding = LfInt(row, "INTVAL1");
  t.Busbar2 = LfInt(row, "BUSBAR2");
  t.Busbar1 = LfInt(row, "BUSBAR1");
  t.LowerVoltage = LfFloat(row, "REALVAL2");
  t.UpperVoltage = LfFloat(row, "REALVAL1");
  t.Control = LfInt(row, "INTVAL3");
  t.Setting3 = LfFloat(row, "REALVAL3");
  t.Setting4 = LfFloat(row, "REALVAL4");
  TTable &lib = study.LocateLibraryKey(LfInt(row, "KEY1LIB"), LfInt(row, "KEY1CODE"));
  t.MinPercent = LfFloat(lib, "REALVAL1");
  t.MaxPercent = LfFloat(lib, "REALVAL2");
  t.StepPercent = LfFloat(lib, "REALVAL3");
  // Halves go to the even neighbour, as the library's positions always have.
  t.Positions = int32_t(std::nearbyint(lib.FieldByName(QStringLiteral("REALVAL4")).AsFloat()));
  if (study.AutoTapMode == 2)
    GetParentTapPosition(study, t.SeqNo, t.ParentPosition, t.ParentResult);
  return t;
}

TStudyTransformer ReadTransformer(TElementStudyContext &study, TDataSet &row) {
  TStudyTransformer t;
  ReadHead(t, row);
  t.RowKind = LfInt(row, "INTVAL1");
  t.WindingCount = LfInt(row, "INTVAL2");
  TTable &lib = LocateRowKey(study, row, t.KeyName);
  t.Nameplate = LfInt(lib, "SUBCLASS") == TxNameplateSubclass && LfInt(lib, "INTVAL4") == TxNameplateEntered;
  t.ConversionIndicator = LfInt(lib, "INTVAL1");
  t.EarthingKind = LfInt(lib, "INTVAL3");
  t.EarthingR = LfFloat(lib, "REALVAL3");
  t.EarthingX = LfFloat(lib, "REALVAL4");
  if (t.Nameplate)
    t.VectorGroup = NameplateVectorGroup(study, LfInt(row, "KEY1LIB"), LfInt(row, "KEY1CODE"));
  for (int w = 1; w <= std::min(t.WindingCount, 4); ++w)
    ReadWinding(study, row, t, w);
  return t;
}

void ReadWinding(TElementStudyContext &study, TDataSet &row, TStudyTransformer &tx, int w) {
  auto &slot = tx.Windings[size_t(w - 1)];
  slot.emplace();
  TStudyWinding &r = *slot;
  const int windingTypeCode = tx.TypeCode + TxWindingTypeOffset + w;
  TTable &windings = study.SubElementTable();
  const QStringList args{QString::number(w), QString::number(tx.SeqNo)};
  if (!study.LocateSubElement(windings, windingTypeCode, tx.SeqNo)) {
    if (study.StrictParts)
      study.ShowMessage(WindingKeyMessage, args);
    else
      study.Messages().Tell(QStringLiteral("Error locating winding %1 of transformer with ID %2 and sequence number %3")
                                .arg(w)
                                .arg(LfString(row, "ELEMENT_NAME"))
                                .arg(tx.SeqNo));
    throw EElementLFlowAbort(QString());
  }
  try {
    r.TypeCode = windingTypeCode;
    r.Busbar = LfInt(windings, "BUSBAR1");
    r.InService = ChainSwitchState(study, windings, 1) & 1;
    r.RowValue1 = LfFloat(windings, "REALVAL1");
    TTable *data = nullptr;
    try {
      data = &study.LocateLibraryKey(LfInt(row, "KEY1LIB"), LfInt(row, "KEY1CODE"), w);
    } catch (const EElementLFlow &) {
      study.ShowMessage(WindingKeyMessage, args);
      throw EElementLFlowAbort(QString());
    }
    r.RatingMva = LfFloat(*data, "REALVAL1");
    r.RatedKv = LfFloat(*data, "REALVAL2");
    r.Connection = LfInt(*data, "INTVAL1");
    float *const values[] = {&r.PhaseAngleDeg, &r.R, &r.X, &r.R0, &r.X0};
    for (int i = 0; i < 5; ++i)
      *values[i] = LfFloat(*data, LfRealColumn(3 + i));
    if (WindingHasEarth(r.Connection))
      r.Earth = ReadNeutralEarth(study, windingTypeCode, tx.SeqNo);
    const int cableTypeCode = (40 + w) * 256 + tcCable;
    if (((tx.TypeCode >> 8) & 0xff) != TxMachinePartByte && study.LocateSubElement(windings, cableTypeCode, tx.SeqNo))
      r.Cable = ReadEmbeddedCable(study, windings);
  } catch (const EElementLFlowAbort &) {
    throw;
  } catch (const std::exception &e) {
    study.ShowMessage(WindingMessage, args, MessageOf(e));
    throw EElementLFlowAbort(QString());
  }
}

TStudyCurve ReadCurve(TDataSet &row, const QString &field) {
  const std::unique_ptr<TMpCompactBlock> points = TMPCurveData::CreateFromDataSet(row, field)->AsMpData();
  TStudyCurve curve;
  static_assert(sizeof(curve.X) == sizeof(points->X));
  curve.Count = points->Count;
  std::copy(std::begin(points->X), std::end(points->X), curve.X.begin());
  std::copy(std::begin(points->Y), std::end(points->Y), curve.Y.begin());
  return curve;
}

TStudyInductionKey ReadInductionKey(TDataSet &library) {
  TStudyInductionKey k;
  k.RatingMva = LfFloat(library, "REALVAL1");
  k.RatedMw = LfFloat(library, "REALVAL2");
  k.RatedKv = LfFloat(library, "REALVAL3");
  k.Value4 = LfFloat(library, "REALVAL4");
  k.ImpedanceUnit = LfInt(library, "INTVAL2");
  ReadReals(k.Impedances, library, 5);
  k.InertiaUnit = LfInt(library, "INTVAL3");
  k.CurveKind = LfInt(library, "INTVAL4");
  if (k.CurveKind == 1) {
    k.Curve1 = ReadCurve(library, QStringLiteral("EXTRADATA1"));
    k.Curve2 = ReadCurve(library, QStringLiteral("EXTRADATA2"));
  }
  return k;
}

TStudyInductionMachine ReadInductionMachine(TElementStudyContext &study, TDataSet &row) {
  TStudyInductionMachine m;
  ReadOneEnded(study, m, row);
  m.Count = LfInt(row, "INTVAL2");
  m.Use = LfInt(row, "INTVAL1");
  m.PowerMw = LfFloat(row, "REALVAL1");
  QString keyName;
  TTable &lib = LocateRowKey(study, row, keyName);
  m.Key = ReadInductionKey(lib);
  m.Key.KeyName = keyName;
  // Older generators' rows may hold the cable under the synchronous machine's code.
  TTable &sub = study.SubElementTable();
  const bool hasOwn = study.LocateSubElement(sub, MotorEmbeddedCable, m.SeqNo);
  const int cableCode = InductionMachineCableTypecode(m.Use == InductionGeneratorUse,
                                                      row.FieldByName(QStringLiteral("VERSION")).AsFloat(), hasOwn,
                                                      !hasOwn && study.LocateSubElement(sub, MachineEmbeddedCable, m.SeqNo));
  if (study.LocateSubElement(sub, cableCode, m.SeqNo)) {
    m.Cable = ReadEmbeddedCable(study, sub);
    if (m.Cable)
      m.Cable->TypeCode = MotorEmbeddedCable;
  }
  return m;
}

TStudyNetwork::TMachine ReadSynchronousMachine(TElementStudyContext &study, TDataSet &row) {
  TStudyNetwork::TMachine machine;
  if (IsInfeedRow(row)) {
    TStudyInfeed &i = machine.Infeed.emplace();
    ReadOneEnded(study, i, row);
    ReadReals(i.Values, row, 1);
    return machine;
  }
  TStudySynchronousMachine &m = machine.Machine.emplace();
  ReadOneEnded(study, m, row);
  m.Mode = LfInt(row, "INTVAL4");
  m.VoltagePu = LfFloat(row, "REALVAL1");
  m.AngleDeg = LfFloat(row, "REALVAL2");
  m.Use = LfInt(row, "INTVAL1");
  m.PowerMw = LfFloat(row, "REALVAL3");
  m.PowerMvar = LfFloat(row, "REALVAL4");
  m.Count = LfInt(row, "INTVAL2");
  TTable &lib = LocateRowKey(study, row, m.KeyName);
  m.RatingMva = LfFloat(lib, "REALVAL1");
  m.RatedMw = LfFloat(lib, "REALVAL2");
  m.RatedKv = LfFloat(lib, "REALVAL3");
  ReadReals(m.Impedances, lib, 5);
  m.KeyModel = LfInt(lib, "INTVAL5");
  m.StatorR = LfFloat(lib, "REALVAL11");
  m.SubtransientX = LfFloat(lib, "REALVAL13");
  m.EarthChoice = LfInt(row, "INTVAL5");
  m.ControlledBusbar = LfInt(row, "INTVAL16") == 1 ? LfInt(row, "INTVAL7") : m.Busbar;
  m.Earth = ReadNeutralEarth(study, m.TypeCode, m.SeqNo);
  TTable &sub = study.SubElementTable();
  if (study.LocateSubElement(sub, MachineEmbeddedCable, m.SeqNo))
    m.Cable = ReadEmbeddedCable(study, sub);
  TTable &embedded = study.EmbeddedElementTable();
  if (study.LocateSubElement(embedded, MachineEmbeddedTransformer, m.SeqNo))
    m.Transformer = ReadEmbeddedTransformer(study, embedded);
  return machine;
}

namespace {

// A shunt's connection, key and values as stored; the key's data row.
TTable &ReadStoredShunt(TElementStudyContext &study, TDataSet &row, TStudyShunt &s) {
  ReadOneEnded(study, s, row);
  s.Kind = LfInt(row, "INTVAL3");
  s.Circuits = LfInt(row, "INTVAL1");
  TTable &lib = LocateRowKey(study, row, s.KeyName);
  s.Value1 = LfFloat(lib, "REALVAL1");
  ReadReals(s.KeyValues, lib, 2);
  s.RowValue1 = LfFloat(row, "REALVAL1");
  s.RowValue2 = LfFloat(row, "REALVAL2");
  return lib;
}

} // namespace

TStudyShunt ReadShuntData(TElementStudyContext &study, TDataSet &row) {
  TStudyShunt s;
  ReadStoredShunt(study, row, s);
  return s;
}

TStudyShunt ReadShunt(TElementStudyContext &study, TDataSet &row) {
  TStudyShunt s;
  TTable &lib = ReadStoredShunt(study, row, s);
  if (s.Kind == ArcFurnaceShunt) {
    // The furnace block is read byte for byte; a shorter blob leaves the rest zero.
    s.FurnaceBlock.assign(FurnaceBlockSize, 0);
    const QByteArray stored = lib.FieldByName(QStringLiteral("EXTRADATA1")).ReadBlob(0, FurnaceBlockSize);
    std::memcpy(s.FurnaceBlock.data(), stored.constData(), size_t(stored.size()));
    if (LfInt(lib, "INTVAL1") == ArcFurnaceDataMarker) {
      s.KeyValues[1] = LfFloat(row, "REALVAL1");
      s.RowValue1 = 1.0f;
    }
  } else if (s.Kind == DynamicShunt) {
    s.Value1 = LfFloat(row, "REALVAL1");
    s.ControlBusbar = LfInt(row, "BUSBAR2");
    if (s.ControlBusbar > 0 && !study.ElementLookupTable().FindKey({tcBusbar, s.ControlBusbar}))
      throw EElementLFlow(QStringLiteral(" with identifier ") + LfString(row, "ELEMENT_NAME") +
                          QStringLiteral(": please select a control busbar."));
    for (int i = 0; i < 4; ++i)
      s.Controls[size_t(i)] = LfInt(row, QStringLiteral("INTVAL%1").arg(5 + i));
    s.Models = ReadModels(study, row, QStringLiteral("1"));
    s.Params = ReadParams(study, row, 1);
  }
  return s;
}

TStudyWindTurbine ReadWindTurbine(TElementStudyContext &study, TDataSet &row) {
  TStudyWindTurbine t;
  ReadOneEnded(study, t, row);
  t.Count = LfInt(row, "INTVAL2");
  ReadWindModel(study, row, t);
  t.MachineKind = LfInt(row, "INTVAL1");
  if (t.MachineKind == 1) {
    TTable &lib = LocateRowKey(study, row, t.MachineKeyName, "3");
    TStudyInductionMachine &m = t.Machine.emplace();
    m.TypeCode = tcInductionMachine;
    m.Busbar = t.Busbar;
    m.InService = t.InService;
    m.Name = t.Name;
    m.Count = LfInt(row, "INTVAL2");
    m.Use = 2;
    m.Key = ReadInductionKey(lib);
    m.Key.KeyName = t.MachineKeyName;
    t.RatingMva = m.Key.RatingMva;
  } else if (t.MachineKind == 0) {
    t.RatingMva = LfFloat(row, "REALVAL2");
  } else {
    throw EElementLFlow(QStringLiteral("Invalid type of machine."));
  }
  t.LibKey2 = LfString(row, "LIBKEY2");
  t.Models = ReadModels(study, row, QStringLiteral("2"));
  t.Params = ReadParams(study, row, 2);
  for (int i = 0; i < 3; ++i)
    t.Controls[size_t(i)] = LfInt(row, QStringLiteral("INTVAL%1").arg(5 + i));
  return t;
}
