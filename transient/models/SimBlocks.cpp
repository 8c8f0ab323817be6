#include "transient/models/SimBlocks.h"

#include "blox/core/BloxSignal.h"
#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "network/Simulation.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

std::unique_ptr<TBlockTypeNames> Coll_BlockTypeNames;

namespace {

struct TModelKindRow {
  int TypeCode;
  int Subclass; // SimBlocksAnySubclass: any; SimBlocksNonZeroSubclass: any but 0
  int Kind;
};
constexpr int SimBlocksAnySubclass = -1;
constexpr int SimBlocksNonZeroSubclass = -2;
constexpr std::array<TModelKindRow, 6> ModelKindTable{{
    {12, SimBlocksAnySubclass, 0},
    {13, SimBlocksAnySubclass, 1},
    {21, 0, 2},
    {9, 22, 3},
    {20, 1, 4},
    {21, SimBlocksNonZeroSubclass, ModelKindWindTurbine},
}};
constexpr std::array<const char *, 5> ModelKindNames{"AVR", "GOV", "DFIG", "CS", "ML"};

constexpr int SimBlocksCapacity = 500;
constexpr int SimCollectionCapacity = 25;
constexpr int HeaderBlockCountOffset = 32;
constexpr int HeaderMinimumFormat = 4;
constexpr int HeaderKindByteMask = 0x7F;
constexpr int AvrLibraryType = 12;
constexpr double LastModelVersionOfOldText = 8;
constexpr int BlockTypeNamesMessageType = 5;
constexpr int BlockTypeNamesContext = 8200;

constexpr std::array<int32_t, 6> SensedBusbarSignals{69, 70, 71, 94, 95, 77};
constexpr std::array<int32_t, 9> SensedBranchSignals{72, 91, 73, 92, 74, 93, 75, 111, 76};

template <int32_t First, int32_t Last> constexpr std::array<int32_t, Last - First + 1> SignalRange() {
  std::array<int32_t, Last - First + 1> codes{};
  std::iota(codes.begin(), codes.end(), First);
  return codes;
}
constexpr auto SensedMachineSignals = SignalRange<113, 125>();
constexpr auto SyncSwitchSignals = SignalRange<96, 107>();

int32_t RecordCode(const TRecObj &record) { return record.ReadI4(RecObjTypeOffset); }

QString RecordLabel(const TRecObj &record) {
  TRecObj copy = record;
  QString label;
  copy.GetTitle(label);
  return label;
}

QString KeyFieldName(const QString &keyNumber, const char *suffix) {
  return QStringLiteral("KEY") + keyNumber + QLatin1String(suffix);
}

} // namespace

// --- Block type names ---

void TBlockTypeNames::Add(int32_t typeCode, const QString &name) {
  const auto at = std::lower_bound(FEntries.begin(), FEntries.end(), typeCode,
                                   [](const TEntry &e, int32_t code) { return e.TypeCode < code; });
  if (at != FEntries.end() && at->TypeCode == typeCode)
    return;
  FEntries.insert(at, {typeCode, name.left(MaxNameLength)});
}

const QString *TBlockTypeNames::Find(int32_t typeCode) const {
  const auto at = std::lower_bound(FEntries.begin(), FEntries.end(), typeCode,
                                   [](const TEntry &e, int32_t code) { return e.TypeCode < code; });
  return at != FEntries.end() && at->TypeCode == typeCode ? &at->Name : nullptr;
}

void LoadSimulationCodeNames() {
  auto names = std::make_unique<TBlockTypeNames>();
  TQuery query{TDatabase(GetConfigurationFolder())};
  query.SetSQL(QStringList{QStringLiteral("SELECT * FROM messages.db"), QStringLiteral("WHERE (MESSAGE_TYPE=:MsgType)"),
                           QStringLiteral("AND (MESSAGE_CONTEXT=:Context)")});
  query.ParamByName(QStringLiteral("MsgType")).SetAsInteger(BlockTypeNamesMessageType);
  query.ParamByName(QStringLiteral("Context")).SetAsInteger(BlockTypeNamesContext);
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    names->Add(query.FieldByName(QStringLiteral("MESSAGE_ID")).AsInteger(),
               query.FieldByName(QStringLiteral("MESSAGE")).AsString());
  Coll_BlockTypeNames = std::move(names);
}

void FreeSimulationCodeNames() { Coll_BlockTypeNames.reset(); }

// --- Module operations ---

uint8_t BlockKindFromTSCode(int32_t typeCode) {
  const int index = IndexFromTSCode(typeCode);
  return index < 0 ? BlockKindUnknown : BlockKindRows()[size_t(index)].bCode;
}

int ModelKindFromLibraryType(int typeCode, int subclass) {
  for (const TModelKindRow &row : ModelKindTable) {
    const bool subclassMatches = row.Subclass == SimBlocksAnySubclass ||
                                 (row.Subclass == SimBlocksNonZeroSubclass && subclass != 0) ||
                                 row.Subclass == subclass;
    if (row.TypeCode == typeCode && subclassMatches)
      return row.Kind;
  }
  return ModelKindNone;
}

void SetModelNameInRecord(const QString &name, TRecObj &header) {
  const QByteArray bytes = ToWindows1252(name.left(RecObjKeyNameSize));
  uint8_t *field = header.Data() + RecObjKeyNameOffset;
  std::memset(field, 0, RecObjKeyNameSize);
  std::memcpy(field, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), RecObjKeyNameSize)));
  header.Data()[SimTypeOffset] = 0;
}

void SetModelKindInRecord(int typeCode, int subclass, TRecObj &header) {
  header.WriteI4(SimTypeOffset, ModelKindFromLibraryType(typeCode, subclass) & HeaderKindByteMask);
}

// --- TBlock ---

TBlock::TBlock(const TRecObj &definition, int ordinal, const TRecObj &endRecord)
    : FDefinition(std::make_unique<TRecObj>(definition)), FOrdinal(ordinal) {
  if (!Coll_BlockTypeNames)
    throw ESimBlocks(QStringLiteral("TBlock.Create: Coll_BlockTypeNames must be assigned."));
  FTypeCode = RecordCode(definition);
  FLabel = RecordLabel(endRecord);
  FKind = BlockKindFromTSCode(FTypeCode);
  const QString *name = Coll_BlockTypeNames->Find(FTypeCode);
  FTypeName = name ? *name : QStringLiteral("Block Type Not Found: %1").arg(FTypeCode);
  FCaption = FTypeName + QStringLiteral(": ") + FLabel;
}

TBlock::~TBlock() = default;

int32_t TBlock::Word(int n) const { return FDefinition->ReadI4(n * 4); }

// --- TSimBlocks ---

TSimBlocks::TSimBlocks(int networkId)
    : TqvBaseColl(SimBlocksCapacity, NoMaximumItems), FLibraries(std::make_unique<TNetLibrary>(networkId)) {
  SetDescription(QStringLiteral("Simulation blocks"));
  FLibraries->Open();
}

TSimBlocks::~TSimBlocks() { FLibraries->CloseLibraries(); }

void TSimBlocks::LoadFromLib(int libNum, int32_t keyCode) {
  Clear();
  if (keyCode == 0)
    return;
  if (libNum != 1 && libNum != 2)
    throw ESimBlocks(QStringLiteral("TSimBlocks.LoadFromLib: Invalid ALibNum: %1. Must be 1 or 2.").arg(libNum));
  TLibDBTables *library = FLibraries->GetDBTable(libNum);
  if (!library)
    throw ESimBlocks(QStringLiteral("TSimBlocks.LoadFromLib: 2. Library 2 is not defined."));
  TTable &data = library->DataTable();
  FModelKind = data.FindKey({TqvLibCode::GetKeyId(keyCode), TqvLibCode::GetKeyVersion(keyCode)})
                   ? ModelKindFromLibraryType(data.FieldByName(QStringLiteral("TYPECODE")).AsInteger(),
                                              data.FieldByName(QStringLiteral("SUBCLASS")).AsInteger())
                   : ModelKindNone;
  if (FModelKind < int(ModelKindNames.size()))
    FModelKindName = QString::fromLatin1(ModelKindNames[size_t(FModelKind)]);
  if (FModelKind == ModelKindNone)
    return;

  TSimulation model;
  int offset = 0;
  model.Load(QStringLiteral("EXTRADATA1"), data, offset);
  const int expected = model.GetHeaderInt(HeaderBlockCountOffset);
  const bool newerModel = data.FieldByName(QStringLiteral("VERSION")).AsFloat() > LastModelVersionOfOldText;
  int read = 0;
  for (int i = 1; i < model.Count(); ++i) {
    const TRecObj &definition = model.GetItem(i);
    if (RecordCode(definition) == RecObjConnectionType)
      continue;
    int end = i + 1;
    for (; RecordCode(model.GetItem(end)) != RecObjEndType; ++end) {
      if (RecordCode(model.GetItem(end)) == RecObjBodyType)
        continue;
      if (newerModel)
        throw ESimBlocks(QStringLiteral("TSimBlocks.LoadFromLib: Invalid block. Body data or position data expected."));
      throw ESimBlocks(QStringLiteral("The structure for simulations has been modified and an inconsistency has been "
                                      "detected in your %1. Please edit the %1 using the library facilities to "
                                      "address the inconsistency.")
                           .arg(FModelKindName));
    }
    AddItem(std::make_unique<TBlock>(definition, ++read, model.GetItem(end)));
    i = end;
  }
  if (read != expected)
    throw ESimBlocks(QStringLiteral("TSimBlocks.LoadFromLib: No.Blocks Conflict: No.Specified (%1): No.Read (%2).")
                         .arg(expected)
                         .arg(read));
}

void TSimBlocks::LoadFromNet(int typeCode, int seqNo, int keyNumber, int stateId, int networkId) {
  TQuery query{WorkingDBAlias};
  query.SetSQL(QStringList{QStringLiteral("SELECT * FROM ") +
                               SqlIdentifier(WorkingTableName(TNetworkTableKind::ED, networkId, stateId)),
                           QStringLiteral("WHERE (TYPECODE=:TypeCode)"), QStringLiteral("AND (SEQNO=:SeqNo)")});
  query.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(typeCode);
  query.ParamByName(QStringLiteral("SeqNo")).SetAsInteger(seqNo);
  query.Open();
  if (query.Eof())
    throw EqvBaseColl(QStringLiteral("TSimBlocks.LoadFromNet: Unable to locate net record."));
  const QString n = QString::number(keyNumber);
  LoadFromLib(query.FieldByName(KeyFieldName(n, "LIB")).AsInteger(), query.FieldByName(KeyFieldName(n, "CODE")).AsInteger());
}

bool TSimBlocks::HasBlockWithSignal(uint8_t blockKind, int32_t signal, int word) const {
  for (int i = 0; i < Count(); ++i) {
    const TBlock &block = *GetBlock(i);
    if (block.Kind() == blockKind && block.Word(word) == signal)
      return true;
  }
  return false;
}

bool TSimBlocks::HasAnyBlockWithSignal(uint8_t blockKind, TSignalCodes codes, int word) const {
  return std::any_of(codes.begin(), codes.end(),
                     [&](int32_t code) { return HasBlockWithSignal(blockKind, code, word); });
}

bool TSimBlocks::HasAnyInputSignal(TSignalCodes codes) const {
  return HasAnyBlockWithSignal(BlockKindInputSignal, codes, 2);
}

bool TSimBlocks::UsesSensedBusbarSignals() const { return HasAnyInputSignal(SensedBusbarSignals); }

bool TSimBlocks::UsesSensedBranchSignals() const { return HasAnyInputSignal(SensedBranchSignals); }

bool TSimBlocks::UsesSensedMachineSignals() const { return HasAnyInputSignal(SensedMachineSignals); }

bool TSimBlocks::UsesSyncSwitchSignals() const { return HasAnyInputSignal(SyncSwitchSignals); }

void TSimBlocks::CheckRequiredInputs(TSignalCodes codes) const {
  CheckRequiredSignals(BlockKindInputSignal, codes, 2);
}

void TSimBlocks::CheckRequiredOutputs(TSignalCodes codes) const {
  CheckRequiredSignals(BlockKindOutput, codes, 3);
}

void TSimBlocks::CheckRequiredSignals(uint8_t blockKind, TSignalCodes codes, int word) const {
  const bool allPresent = std::all_of(codes.begin(), codes.end(),
                                      [&](int32_t code) { return HasBlockWithSignal(blockKind, code, word); });
  if (allPresent)
    return;
  const bool inputs = blockKind == BlockKindInputSignal;
  QStringList names;
  for (int32_t code : codes)
    names << SignalDescription(inputs ? scInputSignal : scOutputSignal, code);
  throw EqvBaseColl(QStringLiteral("Your simulation does not contain one or all of the required %1s [%2]")
                        .arg(inputs ? QStringLiteral("input") : QStringLiteral("output"), names.join(QStringLiteral(", "))));
}

// --- The engine copy ---

std::unique_ptr<TqvBaseColl> SimulationAsCollection(TNetLibrary &libraries, TDataSet &elementRow,
                                                    const QString &keyNumber) {
  const int32_t keyCode = elementRow.FieldByName(KeyFieldName(keyNumber, "CODE")).AsInteger();
  if (keyCode <= 0)
    return nullptr;
  const int libNum = elementRow.FieldByName(KeyFieldName(keyNumber, "LIB")).AsInteger();
  libraries.CheckLibrary(libNum, QStringLiteral("SimulationAsCollection"));
  TLibDBTables *library = libraries.GetDBTable(libNum);
  if (!library ||
      !library->LocateKeyRecord(TqvLibCode::GetKeyId(keyCode), TqvLibCode::GetKeyVersion(keyCode), 0))
    throw ESimBlocks(QStringLiteral("SimulationAsCollection: Unable to locate LD entry"));
  TTable &data = library->DataTable();
  TSimulation model;
  int offset = 0;
  model.Load(QStringLiteral("EXTRADATA1"), data, offset);
  if (model.GetHeaderInt(SimHeaderInt1Offset) < HeaderMinimumFormat || model.GetHeaderInt(SimHeaderInt2Offset) <= 0)
    return nullptr;
  model.SetLinkMode(1);
  auto records = std::make_unique<TqvBaseColl>(SimCollectionCapacity, NoMaximumItems);
  model.CopyTo(*records);
  TRecObj &header = *static_cast<TRecObj *>(records->GetItem(0));
  if (header.Data()[SimTypeOffset] == 0) {
    SetModelNameInRecord(library->KeyTable().FieldByName(QStringLiteral("KEYNAME")).AsString(), header);
    const int typeCode = data.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    if (typeCode != AvrLibraryType)
      SetModelKindInRecord(typeCode, data.FieldByName(QStringLiteral("SUBCLASS")).AsInteger(), header);
  }
  return records;
}
