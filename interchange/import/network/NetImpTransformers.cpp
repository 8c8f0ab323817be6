#include "interchange/import/network/NetImpTransformers.h"

#include "foundation/Utils.h"
#include "interchange/import/LibImpMultiRecord.h"
#include "interchange/import/network/NetImpKinds.h"
#include "interchange/import/network/NetImpProtection.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QDate>

namespace {

bool IsWindingTypecode(int typeCode) {
  return typeCode >= 41 && typeCode <= 44;
}

// Earthed star and earthed zig-zag windings need a neutral earth.
bool IsEarthedConnection(int connection) {
  return connection == 1 || connection == 5;
}

} // namespace

// ---- neutral earths

TNetImpElm_Neut::TNetImpElm_Neut(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_2(context, seqNo, fieldCount, typeCode) {}

void TNetImpElm_Neut::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2::ReadFields(line);
  Parent.SetParent(line.GetStrField(2), line.GetStrField(1), *this, {SyncMachineTypecode, 41, 42, 43, 44}, Context.Info);
  Re = ReadFloatField(line, 3, QStringLiteral("Re"));
  Xe = ReadFloatField(line, 4, QStringLiteral("Xe"));
}

bool TNetImpElm_Neut::ValidData() {
  TNetImpElm_2::ValidData();
  CheckRealAtLeast(Re, 0, QStringLiteral("Neutral resistance"), QString());
  CheckRealAtLeast(Xe, 0, QStringLiteral("Neutral reactance"), QString());
  return !CheckError;
}

void TNetImpElm_Neut::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2::WriteFields(data, graphics);
  if (ParentRowTypecode != 0)
    SetElementColumn(data, "PARENTTC", ParentRowTypecode);
  SetElementColumn(data, "REALVAL1", Re);
  SetElementColumn(data, "REALVAL2", Xe);
}

// ---- embedded elements

void TNetImpElm_2_1_2::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2::ReadFields(line);
  LibKey.SetName(line.GetStrField(1));
  NumCcts = ReadIntField(line, 2, QStringLiteral("NumCcts"));
}

bool TNetImpElm_2_1_2::ValidData() {
  TNetImpElm_2::ValidData();
  CheckRealBetween(NumCcts, 0, 1000, QStringLiteral("number of circuits"), QString(), QString());
  LibKey.Check(*this);
  return !CheckError;
}

TNetImpElm_EmbCable::TNetImpElm_EmbCable(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_2_1_2(context, seqNo, fieldCount, typeCode) {
  LibKey.SetTypecode(3);
}

void TNetImpElm_EmbCable::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2_1_2::ReadFields(line);
  Parent.SetParent(line.GetStrField(4), line.GetStrField(3), *this, {7, SyncMachineTypecode, 41, 42, 43, 44},
                   Context.Info);
  Length = ReadFloatField(line, 5, QStringLiteral("Length"));
  RatSel = ReadIntField(line, 6, QStringLiteral("RatSel"));
}

bool TNetImpElm_EmbCable::ValidData() {
  TNetImpElm_2_1_2::ValidData();
  CheckRealGreater(Length, 0, QStringLiteral("Length"), QString());
  CheckIntInRange(RatSel, 1, 3, QStringLiteral("Rating selector"), QString(), QString());
  return !CheckError;
}

void TNetImpElm_EmbCable::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2::WriteFields(data, graphics);
  SetElementColumn(data, "INTVAL1", NumCcts);
  LibKey.WriteFields(data);
  SetElementColumn(data, "REALVAL1", Length);
  SetElementColumn(data, "INTVAL3", RatSel);
}

TNetImpElm_EmbTx::TNetImpElm_EmbTx(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_2_1_2(context, seqNo, fieldCount, typeCode) {
  LibKey.SetTypecode(4);
}

void TNetImpElm_EmbTx::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2_1_2::ReadFields(line);
  Parent.SetParent(line.GetStrField(3), QStringLiteral("SyncMachine"), *this, {SyncMachineTypecode}, Context.Info);
}

void TNetImpElm_EmbTx::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  auto *neutral = dynamic_cast<TNetImpElm_Neut *>(child.get());
  if (!neutral)
    throw ENetImpElm(QStringLiteral("TNetImpElm_EmbTx.LoadChild: child must be a neutral."));
  const bool first = SameName(neutral->Parent.TypeName(), QStringLiteral("EmbTrfWdg1"));
  neutral->ParentRowTypecode = EmbeddedTypecode(SyncMachineTypecode, first ? 41 : 42);
  (first ? Neutral1 : Neutral2).Attach(child, *this);
}

void TNetImpElm_EmbTx::CheckNeutral(int winding, const TNetImpElm *neutral) {
  const auto *key = dynamic_cast<const TLibImpKey_Tx *>(LibKey.Key());
  if (!key || key->NumWindings() < winding)
    return;
  const QString head = QStringLiteral("Winding %1 of embedded transformer ").arg(winding);
  const bool earthed = IsEarthedConnection(key->GetWindingType(winding));
  if (earthed && !neutral)
    AddError(head + QStringLiteral("is either grounded star or grounded zig-zag ") +
                 QStringLiteral("and it must have a neutral associated with it"),
             CheckError);
  else if (!earthed && neutral)
    AddError(head + QStringLiteral("is either delta, ungrounded zig-zag or ungrounded star ") +
                 QStringLiteral("and it has a neutral associated with it"),
             CheckError);
}

bool TNetImpElm_EmbTx::ValidData() {
  TNetImpElm_2_1_2::ValidData();
  if (const auto *key = dynamic_cast<const TLibImpKey_Tx *>(LibKey.Key())) {
    CheckIntEqual(key->NumWindings(), 2, QStringLiteral("Number of windings in library key"), QString());
    CheckNeutral(1, Neutral1.Get());
    CheckNeutral(2, Neutral2.Get());
  }
  Neutral1.ValidData(*this);
  Neutral2.ValidData(*this);
  return !CheckError;
}

TNetImpElm *TNetImpElm_EmbTx::ChainChildren() {
  TNetImpElm *first = Neutral1.Get();
  TNetImpElm *second = Neutral2.Get();
  if (first && second)
    first->ChildLink = second;
  return second ? second : first ? first : this;
}

void TNetImpElm_EmbTx::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2::WriteFields(data, graphics);
  SetElementColumn(data, "CHILDTC", EmbeddedTypecode(SyncMachineTypecode, 41));
  SetElementColumn(data, "CHILDSEQ", SeqNo);
  SetElementColumn(data, "INTVAL1", NumCcts);
  SetElementColumn(data, "INTVAL2", 2);
  LibKey.WriteFields(data);
}

// Three data rows: the transformer and its two windings, the second winding linking on to its
// first neutral or, without one, to what follows the transformer in the machine's chain.
void TNetImpElm_EmbTx::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  Errors.clear();
  const int winding1 = EmbeddedTypecode(SyncMachineTypecode, 41);
  const int winding2 = EmbeddedTypecode(SyncMachineTypecode, 42);
  const auto row = [&](int typeCode, int childTypecode, const TNetImpElm *child) {
    data.Append();
    WriteCommonColumns(data, netId);
    SetElementColumn(data, "STATEID", stateId);
    SetElementColumn(data, "TYPECODE", typeCode);
    SetElementColumn(data, "PARENTTC", Typecode);
    SetElementColumn(data, "PARENTSEQ", SeqNo);
    if (child) {
      SetElementColumn(data, "CHILDTC", childTypecode ? childTypecode : child->Typecode);
      SetElementColumn(data, "CHILDSEQ", child->SeqNo);
    }
    data.Post();
  };
  data.Append();
  WriteCommonColumns(data, netId);
  SetElementColumn(data, "STATEID", stateId);
  WriteFields(data, graphics);
  data.Post();
  row(winding1, winding2, this);
  TNetImpElm *next = Neutral1.Get() ? Neutral1.Get() : Neutral2.Get() ? Neutral2.Get() : ChildLink;
  row(winding2, 0, next);
  Neutral1.WriteRecords(data, graphics, netId, stateId);
  Neutral2.WriteRecords(data, graphics, netId, stateId);
}

// ---- tap changers

TNetImpElm_Tap::TNetImpElm_Tap(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_2_1(context, seqNo, fieldCount, typeCode) {
  CoordFieldIndex = 3;
}

void TNetImpElm_Tap::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2::ReadFields(line);
  ID.SetID(line.GetStrField(1), Typecode, *this, SeqNo, Context.Info);
  Description = line.GetStrField(2);
  LibKey.SetName(line.GetStrField(5));
  Parent.SetParent(line.GetStrField(7), line.GetStrField(6), *this, {41, 42, 43, 44}, Context.Info);
  Busbar2.SetID(line.GetStrField(8));
  HiTargetV = ReadFloatField(line, 9, QStringLiteral("HiTargetV"));
  LoTargetV = ReadFloatField(line, 10, QStringLiteral("LoTargetV"));
  CompInd = ReadIntField(line, 11, QStringLiteral("CompInd"));
  const auto factor = [&](int field, const char *name) {
    return SameName(line.GetStrField(field), NoneFieldText) ? 0.0 : ReadFloatField(line, field, QLatin1String(name));
  };
  CompR = factor(12, "CompR");
  CompX = factor(13, "CompX");
}

void TNetImpElm_Tap::ResolveBusbars(const TNetImpBusbarFinder &finder) { Busbar2.Resolve(finder); }

bool TNetImpElm_Tap::ValidData() {
  TNetImpElm_2::ValidData();
  CheckMaxLength(Description, TNetImpElm_1::MaxDescriptionLength, QStringLiteral("Element description"));
  CheckIntInRange(CompInd, 0, 3, QStringLiteral("Compounding selector"), QString(), QString());
  CheckRealGreater(LoTargetV, 0, QStringLiteral("Lower target voltage"), QString());
  CheckRealGreater(HiTargetV, LoTargetV, QStringLiteral("Higher target voltage"), QStringLiteral("Lower target voltage"));
  if (CompInd != 0) {
    CheckRealGreater(CompR, 0, QStringLiteral("Resistive compounding factor"), QString());
    CheckRealGreater(CompX, 0, QStringLiteral("Reactive compounding factor"), QString());
  }
  ID.ValidData(*this);
  Busbar2.Check(*this);
  LibKey.Check(*this);
  return !CheckError;
}

void TNetImpElm_Tap::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2::WriteFields(data, graphics);
  if (const auto *winding = dynamic_cast<const TNetImpElm_Wdg *>(Parent.Parent())) {
    if (!winding->LinePoints->Points().empty()) {
      SetElementColumn(graphics, "XCOORD", winding->LinePoints->Points().front().x());
      SetElementColumn(graphics, "YCOORD", winding->LinePoints->Points().front().y());
    }
    SetElementColumn(data, "INTVAL1", winding->GetWindingNumber());
    if (const TNetImpElm_1 *busbar = winding->Busbar1.Busbar())
      SetElementColumn(data, "BUSBAR1", busbar->SeqNo);
  }
  SetElementColumn(data, "DESCRIPTION", Description);
  SetElementColumn(data, "REALVAL1", HiTargetV);
  SetElementColumn(data, "REALVAL2", LoTargetV);
  if (CompInd != 0) {
    SetElementColumn(data, "REALVAL3", CompR);
    SetElementColumn(data, "REALVAL4", CompX);
  }
  SetElementColumn(data, "INTVAL3", CompInd);
  Busbar2.WriteField(data);
  SetElementColumn(data, "ELEMENT_NAME", ID.ID());
  LibKey.WriteFields(data);
}

// ---- windings

TNetImpElm_Wdg::TNetImpElm_Wdg(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_2_1(context, seqNo, fieldCount, typeCode),
      LinePoints(std::make_unique<TNetImpLinePoints>(context, 50)) {
  CoordFieldIndex = 1;
}

TNetImpElm_Wdg::~TNetImpElm_Wdg() = default;

void TNetImpElm_Wdg::ReadFields(const TDelimitedString &line) {
  TNetImpElm_2::ReadFields(line);
  Parent.SetParent(line.GetStrField(3), QStringLiteral("Transformer"), *this, {4}, Context.Info);
  Busbar1.SetID(line.GetStrField(4));
  TapPos = ReadFloatField(line, 5, QStringLiteral("TapPos"));
  LinePoints->Read(line, LineNumber, *this, 6);
}

void TNetImpElm_Wdg::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  switch (child->Typecode) {
  case 5: Tap.Attach(child, *this); return;
  case 17: Neutral.Attach(child, *this); return;
  case 50:
    child->SeqNo = SeqNo;
    child->Typecode = EmbeddedTypecode(Typecode, EmbeddedCableKind);
    EmbCable.Attach(child, *this);
    return;
  default: End.LoadChild(child, *this, LineNumber);
  }
}

TNetImpElm *TNetImpElm_Wdg::FindChild(int typeCode, const QString &identifier) {
  if (typeCode == 5)
    return Tap.Get() && SameName(Tap.Get()->GetID(), identifier) ? Tap.Get() : nullptr;
  return End.FindChild(typeCode, identifier);
}

void TNetImpElm_Wdg::ResolveBusbars(const TNetImpBusbarFinder &finder) {
  Busbar1.Resolve(finder);
  Tap.ResolveBusbars(finder);
  End.ResolveBusbars(finder);
}

void TNetImpElm_Wdg::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  EmbCable.ResolveLibKeys(finder);
  Tap.ResolveLibKeys(finder);
  End.ResolveLibKeys(finder);
}

int TNetImpElm_Wdg::Connection() const {
  return TxKey && TxKey->NumWindings() >= GetWindingNumber() ? TxKey->GetWindingType(GetWindingNumber()) : 0;
}

bool TNetImpElm_Wdg::ValidData() {
  TNetImpElm_2::ValidData();
  CheckRealBetween(TapPos, -100, 100, QStringLiteral("Tap position"), QString(), QString());
  const int number = GetWindingNumber();
  if (TxKey && TxKey->NumWindings() < number) {
    AddError(QStringLiteral("Library key used by parent transformer does not support this winding number (%1)").arg(number),
             CheckError);
  } else if (TxKey) {
    const double rated = TxKey->GetWindingRatedKV(number);
    if (Busbar1.Busbar())
      CheckRealInRange(BusbarRatedKV(Busbar1), 0.8 * rated, 1.2 * rated, QStringLiteral("Busbar nominal voltage"),
                       FloatToGeneral5(0.8) + QStringLiteral(" * Winding rated voltage"),
                       FloatToGeneral5(1.2) + QStringLiteral(" * Winding rated voltage"));
    if (IsEarthedConnection(Connection()) && !Neutral.Get())
      AddError(QStringLiteral("The winding is either grounded star or grounded zig-zag and it does not have a neutral "
                              "associated with it."),
               CheckError);
  }
  Neutral.ValidData(*this);
  EmbCable.ValidData(*this);
  Tap.ValidData(*this);
  End.ValidateAt(Busbar1.Busbar(), *this);
  Busbar1.Check(*this);
  return !CheckError;
}

void TNetImpElm_Wdg::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_2::WriteFields(data, graphics);
  SetElementColumn(data, "REALVAL1", TapPos);
  SetElementColumn(data, "INTVAL1", Connection());
  Busbar1.WriteField(data);
  LinePoints->WriteData(graphics);
}

TNetImpElm *TNetImpElm_Wdg::ChainChildren() {
  TNetImpChain chain(*this);
  chain.Add(Neutral.Get());
  chain.Add(EmbCable.Get());
  chain.Add(Tap.Get());
  End.ChainSwitch(chain);
  End.ChainDevices(chain);
  return chain.Last;
}

void TNetImpElm_Wdg::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  TNetImpElm_2_1::WriteRecords(data, graphics, netId, stateId);
  Neutral.WriteRecords(data, graphics, netId, stateId);
  EmbCable.WriteRecords(data, graphics, netId, stateId);
  Tap.WriteRecords(data, graphics, netId, stateId);
  End.WriteSwitch(data, graphics, netId, stateId);
  End.WriteDevices(data, graphics, netId, stateId);
}

// ---- transformers

TNetImpElm_Tx::TNetImpElm_Tx(TNetImpContext &context, int seqNo, int fieldCount, int typeCode)
    : TNetImpElm_1_1(context, seqNo, fieldCount, typeCode) {}

void TNetImpElm_Tx::ReadFields(const TDelimitedString &line) {
  TNetImpElm_1_1::ReadFields(line);
  NumWinding = ReadIntField(line, 7, QStringLiteral("NumWinding"));
  Orientation = ReadIntField(line, 8, QStringLiteral("Orientation"));
}

TNetImpElm_Wdg *TNetImpElm_Tx::Winding(int index) const {
  return static_cast<TNetImpElm_Wdg *>(Windings.GetItem(index));
}

void TNetImpElm_Tx::LoadChild(std::unique_ptr<TNetImpElm> &child) {
  if (IsWindingTypecode(child->Typecode)) {
    child->SeqNo = SeqNo;
    try {
      Windings.Add(child, *this, LineNumber);
    } catch (const ENetImpChildColl &) {
      throw ENetImpElm(QStringLiteral("Errors adding Winding."));
    }
    return;
  }
  try {
    auto *c = dynamic_cast<TNetImpElm_2 *>(child.get());
    if (dynamic_cast<TNetImpElm_TripUnit *>(child.get())) {
      for (int i = 0; i < Windings.Count(); ++i)
        if (Winding(i)->End.Switch.IsParentOfTripUnit(*c)) {
          Winding(i)->End.Switch.LoadChild(child);
          return;
        }
      throw ENetImpElm(QStringLiteral("No winding of the transformer holds the trip unit's circuit breaker."));
    }
    const int number = c ? c->Parent.Typecode() - 40 : 0;
    for (int i = 0; i < Windings.Count(); ++i)
      if (Winding(i)->GetWindingNumber() == number) {
        Winding(i)->LoadChild(child);
        return;
      }
    throw ENetImpElm(QStringLiteral("The transformer has no winding %1.").arg(number));
  } catch (const Exception &e) {
    if (child)
      child->Errors << FormatLineError(child->LineNumber, e.Message());
    throw ENetImpElm(QStringLiteral("LoadChild Error"));
  }
}

bool TNetImpElm_Tx::IsParentOf(const TNetImpElm_2 &child) const {
  const int parentType = child.Parent.Typecode();
  if (parentType == 4 || IsWindingTypecode(parentType))
    return SameName(child.Parent.ID(), ID.ID());
  if (parentType == 6)
    for (int i = 0; i < Windings.Count(); ++i)
      if (Winding(i)->End.Switch.IsParentOfTripUnit(child))
        return true;
  return false;
}

void TNetImpElm_Tx::ParentKeys(std::vector<std::pair<int, QString>> &keys) const {
  TNetImpElm_1_1::ParentKeys(keys);
  for (int typeCode = 41; typeCode <= 44; ++typeCode)
    keys.emplace_back(typeCode, ID.ID().toUpper());
  for (int i = 0; i < Windings.Count(); ++i)
    Winding(i)->End.AddParentKeys(keys);
}

TNetImpElm *TNetImpElm_Tx::FindChild(int typeCode, const QString &identifier) {
  for (int i = 0; i < Windings.Count(); ++i)
    if (TNetImpElm *found = Winding(i)->FindChild(typeCode, identifier))
      return found;
  return nullptr;
}

void TNetImpElm_Tx::ResolveBusbars(const TNetImpBusbarFinder &finder) { Windings.ResolveBusbars(finder); }

void TNetImpElm_Tx::ResolveLibKeys(const TNetImpKeyFinder &finder) {
  TNetImpElm_1_1::ResolveLibKeys(finder);
  auto *key = dynamic_cast<TLibImpKey_Tx *>(LibKey.Key());
  for (int i = 0; i < Windings.Count(); ++i) {
    Winding(i)->TxKey = key;
    Winding(i)->ResolveLibKeys(finder);
  }
}

bool TNetImpElm_Tx::ValidData() {
  TNetImpElm_1_1::ValidData();
  CheckIntInRange(NumWinding, 2, 4, QStringLiteral("Number of windings"), QString(), QString());
  CheckIntInRange(Orientation, 0, 3, QStringLiteral("Transformer orientation"), QString(), QString());
  CheckIntEqual(Windings.Count(), NumWinding, QStringLiteral("Number of windings found in data file"),
                QStringLiteral("Specified number of windings"));
  if (const auto *key = dynamic_cast<const TLibImpKey_Tx *>(LibKey.Key()))
    CheckIntEqual(key->NumWindings(), NumWinding, QStringLiteral("Number of windings in library key"),
                  QStringLiteral("Specified number of windings"));
  for (int i = 0; i < Windings.Count(); ++i)
    if (Winding(i)->GetWindingNumber() != i + 1)
      AddError(QStringLiteral("Winding number (%1) is missing.").arg(i + 1), CheckError);
  Windings.ValidData(*this);
  return !CheckError;
}

bool TNetImpElm_Tx::ValidGraphics() {
  BeginNetImpCheck(*this);
  for (int i = 0; i < Windings.Count(); ++i)
    Winding(i)->LinePoints->Validate(*this);
  return !CheckError;
}

void TNetImpElm_Tx::WriteFields(TTable &data, TTable &graphics) {
  TNetImpElm_1_1::WriteFields(data, graphics);
  SetElementColumn(graphics, "ORIENTATION", Orientation);
  SetElementColumn(graphics, "XCOORD", PositionX);
  SetElementColumn(graphics, "YCOORD", PositionY);
  SetElementColumn(data, "INTVAL1", NumCcts);
  SetElementColumn(data, "INTVAL2", NumWinding);
  const auto *key = dynamic_cast<const TLibImpKey_Tx *>(LibKey.Key());
  SetElementColumn(data, "INTVAL3", key ? key->CoreConstInd() : 0);
}

void TNetImpElm_Tx::WriteRecords(TTable &data, TTable &graphics, int netId, int stateId) {
  TNetImpChain chain(*this);
  for (int i = 0; i < Windings.Count(); ++i) {
    chain.Add(Winding(i));
    chain.Last = Winding(i)->ChainChildren();
  }
  TNetImpElm_1_1::WriteRecords(data, graphics, netId, stateId);
  Windings.WriteRecords(data, graphics, netId, stateId);
}
