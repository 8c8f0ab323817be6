#include "interchange/import/network/NetImpMachines.h"

#include "foundation/ElementTypes.h"
#include "interchange/import/LibImpMachineKeys.h"
#include "interchange/import/LibImpMultiRecord.h"
#include "interchange/import/LibImpSimpleKeys.h"
#include "interchange/import/network/NetImpKinds.h"
#include "interchange/import/network/NetImpTransformers.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

namespace {

const QString RemoteBusVersion = QStringLiteral("3.9.7");
constexpr int GeneratorTypePQ = 3;

// Where a synchronous machine keeps R1 and R2, by its generator type.
struct TSyncReals {
  const char *R1;
  const char *R2;
};
TSyncReals SyncRealsOf(int gType) {
  switch (gType) {
  case 1: return {"REALVAL1", nullptr};
  case 2: return {"REALVAL3", "REALVAL1"};
  case 3: return {"REALVAL3", "REALVAL4"};
  case 4: return {"REALVAL1", "REALVAL2"};
  default: return {nullptr, nullptr};
  }
}

} // namespace

// ---- one-busbar elements

TNetImpElm_1_1_1::TNetImpElm_1_1_1(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_1_1(context, seqNo, fieldCount, typeCode) {
  LinePoints = std::make_unique<TNetImpLinePoints>(context, 1);
}

void TNetImpElm_1_1_1::ReadFields(const TDelimitedString &line) {
  TNetImpElm_1_1::ReadFields(line);
  Busbar1.SetID(line.GetStrField(7));
  ReadKindFields(line);
  LinePoints->Read(line, LineNumber, *this, ExpectedFieldCount - 1);
}

void TNetImpElm_1_1_1::LoadChild(std::unique_ptr<TNetImpElm> &child) { End.LoadChild(child, *this, LineNumber); }

TNetImpElm *TNetImpElm_1_1_1::FindChild(int typeCode, const QString &identifier) {
  return End.FindChild(typeCode, identifier);
}

bool TNetImpElm_1_1_1::IsParentOf(const TNetImpElm_2 &child) const {
  return child.Parent.Typecode() == 6 ? End.Switch.IsParentOfTripUnit(child) : TNetImpElm_1_1::IsParentOf(child);
}

void TNetImpElm_1_1_1::ParentKeys(std::vector<std::pair<int, QString>> &keys) const {
  TNetImpElm_1_1::ParentKeys(keys);
  End.AddParentKeys(keys);
}

void TNetImpElm_1_1_1::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  Busbar1.Resolve(finder);
  End.ResolveBusbars(finder);
}

void TNetImpElm_1_1_1::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  TNetImpElm_1_1::ResolveLibKeys(finder);
  End.ResolveLibKeys(finder);
}

bool TNetImpElm_1_1_1::ValidData() {
  TNetImpElm_1_1::ValidData();
  Busbar1.Check(*this);
  End.ValidateAt(Busbar1.Busbar(), *this);
  return !CheckError;
}

void TNetImpElm_1_1_1::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  TNetImpChain chain(*this);
  End.ChainSwitch(chain);
  ChainOwnChildren(chain);
  End.ChainDevices(chain);
  TNetImpElm_1_1::WriteRecords(data, graphics, netId, stateId);
  End.WriteSwitch(data, graphics, netId, stateId);
  WriteOwnChildren(data, graphics, netId, stateId);
  End.WriteDevices(data, graphics, netId, stateId);
}

// ---- induction machines

TNetImpElm_Ind::TNetImpElm_Ind(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_1_1_1(context, seqNo, fieldCount, typeCode) {}

void TNetImpElm_Ind::ReadKindFields(const TDelimitedString &line) {
  MachType = ReadIntField(line, 8, QStringLiteral("MachType"));
  P = ReadFloatField(line, 9, QStringLiteral("P"));
  LibKey2.SetName(line.GetStrField(10));
}

void TNetImpElm_Ind::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  if (child->Typecode != 50) {
    TNetImpElm_1_1_1::LoadChild(child);
    return;
  }
  child->SeqNo = SeqNo;
  child->Typecode = EmbeddedTypecode(Typecode, EmbeddedCableKind);
  EmbCable.Attach(child, *this);
}

void TNetImpElm_Ind::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  TNetImpElm_1_1_1::ResolveLibKeys(finder);
  LibKey2.Resolve(finder);
  EmbCable.ResolveLibKeys(finder);
}

bool TNetImpElm_Ind::ValidData() {
  TNetImpElm_1_1_1::ValidData();
  CheckIntInRange(MachType, 1, 2, QStringLiteral("Machine type"), QString(), QString());
  CheckRealAtLeast(P, 0, QStringLiteral("Assigned power"), QString());
  if (const auto *key = dynamic_cast<const TLibImpKey_Machine *>(LibKey.Key()))
    CheckKeyVoltageAtBusbar(*this, Busbar1, key->RatedKV(), QStringLiteral("Machine rated voltage"));
  LibKey2.Check(*this);
  EmbCable.ValidData(*this);
  return !CheckError;
}

void TNetImpElm_Ind::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1_1_1::WriteFields(data, graphics);
  SetElementColumn(data, "REALVAL1", P);
  SetElementColumn(data, "INTVAL1", MachType);
  SetElementColumn(data, "INTVAL2", NumCcts);
  LibKey2.WriteFields(data);
}

void TNetImpElm_Ind::ChainOwnChildren(TNetImpChain &chain) { chain.Add(EmbCable.Get()); }

void TNetImpElm_Ind::WriteOwnChildren(TTable &data, TTable &graphics, int netId, int stateId) {
  EmbCable.WriteRecords(data, graphics, netId, stateId);
}

// ---- synchronous machines

TNetImpElm_Sync::TNetImpElm_Sync(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_1_1_1(context, seqNo, fieldCount, typeCode) {
  if (context.VersionAtLeast(RemoteBusVersion))
    ExpectedFieldCount += RemoteBusFieldCount;
}

void TNetImpElm_Sync::ReadKindFields(const TDelimitedString &line) {
  Model = ReadIntField(line, 8, QStringLiteral("Model"));
  MachType = ReadIntField(line, 9, QStringLiteral("MachType"));
  GType = ReadIntField(line, 10, QStringLiteral("gType"));
  R1 = ReadFloatField(line, 11, QStringLiteral("R1"));
  R2 = ReadFloatField(line, 12, QStringLiteral("R2"));
  CtrlRemoteBus = false;
  if (Context.VersionAtLeast(RemoteBusVersion)) {
    CtrlRemoteBus = ReadBooleanField(line, 13, QStringLiteral("CtrlRemoteBus"));
    if (CtrlRemoteBus)
      RemoteBus.SetID(line.GetStrField(14));
  }
}

TNetImpElm_EmbTx *TNetImpElm_Sync::EmbTx() const { return static_cast<TNetImpElm_EmbTx *>(EmbTransformer.Get()); }

void TNetImpElm_Sync::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  switch (child->Typecode) {
  case 17:
    if (SameName(static_cast<TNetImpElm_2 &>(*child).Parent.TypeName(), QStringLiteral("SyncMachine"))) {
      Neutral.Attach(child, *this);
    } else if (TNetImpElm_EmbTx *transformer = EmbTx()) {
      transformer->LoadChild(child);
    } else {
      child->Errors << FormatLineError(child->LineNumber,
                                       QStringLiteral("This neutral's embedded transformer has not been loaded yet."));
      throw ENetImpElm(QStringLiteral("TNetImpElm_Sync.LoadChild: Error adding neutral to embedded transformer."));
    }
    return;
  case 49:
    child->SeqNo = SeqNo;
    child->Typecode = EmbeddedTypecode(Typecode, EmbeddedTransformerKind);
    EmbTransformer.Attach(child, *this);
    return;
  case 50:
    child->SeqNo = SeqNo;
    child->Typecode = EmbeddedTypecode(Typecode, EmbeddedCableKind);
    EmbCable.Attach(child, *this);
    return;
  default: TNetImpElm_1_1_1::LoadChild(child);
  }
}

void TNetImpElm_Sync::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  TNetImpElm_1_1_1::ResolveBusbars(finder);
  RemoteBus.Resolve(finder);
}

void TNetImpElm_Sync::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  TNetImpElm_1_1_1::ResolveLibKeys(finder);
  EmbCable.ResolveLibKeys(finder);
  EmbTransformer.ResolveLibKeys(finder);
}

bool TNetImpElm_Sync::ValidData() {
  TNetImpElm_1_1_1::ValidData();
  CheckIntInRange(Model, 1, 2, QStringLiteral("Machine model"), QString(), QString());
  CheckIntInRange(MachType, 1, 2, QStringLiteral("Machine type"), QString(), QString());
  CheckIntInRange(GType, 1, 4, QStringLiteral("Type of generator"), QString(), QString());
  if (GType == 1 || GType == 4)
    CheckRealInRange(R1, 0, 10, QStringLiteral("Voltage magnitude"), QString(), QString());
  if (GType == 4)
    CheckRealInRange(R2, -360, 360, QStringLiteral("Voltage angle"), QString(), QString());
  if (CtrlRemoteBus) {
    if (GType == GeneratorTypePQ)
      AddError(QStringLiteral("CtrlRemoteBus must be false for PQ machines"), CheckError);
    else
      RemoteBus.Check(*this);
  }
  Neutral.ValidData(*this);
  EmbCable.ValidData(*this);
  EmbTransformer.ValidData(*this);
  const auto *key = dynamic_cast<const TLibImpKey_Machine *>(LibKey.Key());
  if (!key)
    return !CheckError;
  if (const TNetImpElm_EmbTx *transformer = EmbTx()) {
    const auto *txKey = dynamic_cast<const TLibImpKey_Tx *>(transformer->LibKey.Key());
    if (txKey && txKey->NumWindings() >= 2) {
      CheckRealAtLeast(key->RatedKV(), txKey->GetWindingRatedKV(2), QStringLiteral("Machine rated voltage"),
                       QStringLiteral("rated voltage of embedded transformer winding 2"));
      if (Busbar1.Busbar())
        CheckRealAtLeast(txKey->GetWindingRatedKV(1), BusbarRatedKV(Busbar1),
                         QStringLiteral("rated voltage of embedded transformer winding 1"),
                         QStringLiteral("Busbar nominal voltage"));
    }
  } else {
    CheckKeyVoltageAtBusbar(*this, Busbar1, key->RatedKV(), QStringLiteral("Machine rated voltage"));
  }
  return !CheckError;
}

void TNetImpElm_Sync::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1_1_1::WriteFields(data, graphics);
  const TSyncReals reals = SyncRealsOf(GType);
  if (reals.R1)
    SetElementColumn(data, reals.R1, R1);
  if (reals.R2)
    SetElementColumn(data, reals.R2, R2);
  SetElementColumn(data, "INTVAL1", MachType);
  SetElementColumn(data, "INTVAL2", NumCcts);
  SetElementColumn(data, "INTVAL4", GType);
  SetElementColumn(data, "INTVAL6", Model);
  SetElementColumn(data, "INTVAL16", CtrlRemoteBus ? 1 : 0);
  if (CtrlRemoteBus && RemoteBus.Busbar())
    SetElementColumn(data, "INTVAL7", RemoteBus.Busbar()->SeqNo);
}

void TNetImpElm_Sync::ChainOwnChildren(TNetImpChain &chain) {
  chain.Add(Neutral.Get());
  chain.Add(EmbCable.Get());
  if (TNetImpElm_EmbTx *transformer = EmbTx()) {
    chain.Add(transformer);
    chain.Last = transformer->ChainChildren();
  }
}

void TNetImpElm_Sync::WriteOwnChildren(TTable &data, TTable &graphics, int netId, int stateId) {
  Neutral.WriteRecords(data, graphics, netId, stateId);
  EmbCable.WriteRecords(data, graphics, netId, stateId);
  EmbTransformer.WriteRecords(data, graphics, netId, stateId);
}

// ---- shunts

void TNetImpElm_Shunt::ReadKindFields(const TDelimitedString &line) {
  R1 = ReadFloatField(line, 8, QStringLiteral("R1"));
  R2 = ReadFloatField(line, 9, QStringLiteral("R2"));
}

bool TNetImpElm_Shunt::ValidData() {
  TNetImpElm_1_1_1::ValidData();
  if (const auto *key = dynamic_cast<const TLibImpKey_Shunt *>(LibKey.Key())) {
    CheckKeyVoltageAtBusbar(*this, Busbar1, key->RatedKV(), QStringLiteral("Shunt rated voltage"));
    if (key->Subclass() >= 14 && key->Subclass() <= 18)
      CheckRealGreater(R1, 0, QStringLiteral("R1, the R/X multiplier"), QString());
  }
  return !CheckError;
}

// A shunt without a key has no shunt type: 0 stands for its type and category.
void TNetImpElm_Shunt::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1_1_1::WriteFields(data, graphics);
  const auto *key = dynamic_cast<const TLibImpKey_Shunt *>(LibKey.Key());
  SetElementColumn(data, "REALVAL1", R1);
  SetElementColumn(data, "REALVAL2", R2);
  SetElementColumn(data, "INTVAL1", NumCcts);
  SetElementColumn(data, "INTVAL2", key ? ShuntCategoryFromPowers(key->Subclass(), key->ValP1(), key->ValP2()) : 0);
  SetElementColumn(data, "INTVAL3", key ? key->Subclass() : 0);
}

// ---- grid infeeds

TNetImpElm_Grid::TNetImpElm_Grid(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_1(context, seqNo, fieldCount, typeCode) {
  LinePoints = std::make_unique<TNetImpLinePoints>(context, 1);
}

void TNetImpElm_Grid::ReadFields(const TDelimitedString &line) {
  TNetImpElm_1::ReadFields(line);
  Busbar1.SetID(line.GetStrField(5));
  Vpu = ReadFloatField(line, 6, QStringLiteral("Vpu"));
  TphMVA = ReadFloatField(line, 7, QStringLiteral("TphMVA"));
  TphX2R = ReadFloatField(line, 8, QStringLiteral("TphX2R"));
  SphMVA = ReadFloatField(line, 9, QStringLiteral("SphMVA"));
  SphX2R = ReadFloatField(line, 10, QStringLiteral("SphX2R"));
  LinePoints->Read(line, LineNumber, *this, 11);
}

void TNetImpElm_Grid::LoadChild(std::unique_ptr<TNetImpElm> &child) { End.LoadChild(child, *this, LineNumber); }

TNetImpElm *TNetImpElm_Grid::FindChild(int typeCode, const QString &identifier) {
  return End.FindChild(typeCode, identifier);
}

bool TNetImpElm_Grid::IsParentOf(const TNetImpElm_2 &child) const {
  return child.Parent.Typecode() == 6 ? End.Switch.IsParentOfTripUnit(child) : TNetImpElm_1::IsParentOf(child);
}

void TNetImpElm_Grid::ParentKeys(std::vector<std::pair<int, QString>> &keys) const {
  TNetImpElm_1::ParentKeys(keys);
  End.AddParentKeys(keys);
}

void TNetImpElm_Grid::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  Busbar1.Resolve(finder);
  End.ResolveBusbars(finder);
}

void TNetImpElm_Grid::ResolveLibKeys(const TNetImpKeyFinder &finder) { End.ResolveLibKeys(finder); }

bool TNetImpElm_Grid::ValidData() {
  TNetImpElm_1::ValidData();
  CheckRealBetween(Vpu, 0, 2, QStringLiteral("Target voltage"), QString(), QString());
  CheckRealAtLeast(TphMVA, 0, QStringLiteral("Three phase fault infeed"), QString());
  CheckRealBetween(SphMVA, 0, 1.5 * TphMVA, QStringLiteral("Single phase fault infeed"), QString(),
                   QStringLiteral("1.5 * Three phase fault infeed"));
  CheckRealGreater(TphX2R, 0, QStringLiteral("Three phase X2R ratio"), QString());
  CheckRealGreater(SphX2R, 0, QStringLiteral("Single phase X2R ratio"), QString());
  Busbar1.Check(*this);
  End.ValidateAt(Busbar1.Busbar(), *this);
  return !CheckError;
}

void TNetImpElm_Grid::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1::WriteFields(data, graphics);
  const std::pair<const char *, QVariant> values[] = {{"REALVAL1", Vpu},    {"REALVAL2", TphMVA}, {"REALVAL3", TphX2R},
                                                      {"REALVAL4", SphMVA}, {"REALVAL5", SphX2R}, {"INTVAL1", 2},
                                                      {"INTVAL2", 1},       {"INTVAL4", 10}};
  for (const auto &[column, value] : values)
    SetElementColumn(data, column, value);
}

void TNetImpElm_Grid::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  TNetImpChain chain(*this);
  End.ChainSwitch(chain);
  End.ChainDevices(chain);
  TNetImpElm_1::WriteRecords(data, graphics, netId, stateId);
  End.WriteSwitch(data, graphics, netId, stateId);
  End.WriteDevices(data, graphics, netId, stateId);
}
