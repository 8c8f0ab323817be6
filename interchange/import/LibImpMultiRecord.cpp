#include "interchange/import/LibImpMultiRecord.h"

#include "components/Collections.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/shared/ManufacturerList.h"
#include "library/shared/TwoWdgTransformerLibData.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

constexpr int MrLastRecNumber = 32767;
const QString MrNone = QString();

TField &MrColumn(TDataSet &row, const QString &name) { return row.FieldByName(name); }
QString MrRealVal(int n) { return QStringLiteral("REALVAL%1").arg(n); }
QString MrIntVal(int n) { return QStringLiteral("INTVAL%1").arg(n); }
double MrReal(TDataSet &row, int n) { return MrColumn(row, MrRealVal(n)).AsFloat(); }
int MrInteger(TDataSet &row, int n) { return MrColumn(row, MrIntVal(n)).AsInteger(); }
int MrInteger(TDataSet &row, const char *name) { return MrColumn(row, QString::fromLatin1(name)).AsInteger(); }

} // namespace

const TManufacturerList &CachedManufacturers(int typeCode, int subclass) {
  static std::map<std::tuple<QString, int, int>, std::unique_ptr<TManufacturerList>> lists;
  auto &list = lists[{GetConfigurationFolder(), typeCode, subclass}];
  if (!list) {
    auto loaded = std::make_unique<TManufacturerList>();
    if (typeCode > 0)
      loaded->Load(typeCode, subclass);
    list = std::move(loaded);
  }
  return *list;
}

QString FieldsFrom(const TDelimitedString &line, int first) {
  QStringList fields;
  for (int i = first; i < line.Count(); ++i)
    fields << DoubleQuoteStr(line.GetStrField(i));
  return fields.join(line.Delimiter());
}

// Child records.

TLibImpChild::TLibImpChild(TLibImpKey_MR *owner) : FOwner(owner) {
  if (!owner)
    throw ELibImp_(QStringLiteral("TLibImpChild: a child record needs its key."));
}

// Multi-record keys.

TLibImpKey_MR::~TLibImpKey_MR() = default;

TLibImpChild *TLibImpKey_MR::FindChild(double value) const {
  for (const auto &child : FChildren)
    if (FloatsEqual(child->SortValue(), value, 0))
      return child.get();
  return nullptr;
}

void TLibImpKey_MR::AddChild(std::unique_ptr<TLibImpChild> child) {
  const double value = child->SortValue();
  const auto at = std::upper_bound(FChildren.begin(), FChildren.end(), value,
                                   [](double v, const std::unique_ptr<TLibImpChild> &c) { return v < c->SortValue(); });
  FChildren.insert(at, std::move(child));
}

bool TLibImpKey_MR::CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) {
  bool differs = TLibImpKey::CompareWithExisting(keyRow, dataRow);
  differs |= CompareData(keyRow, dataRow);
  return differs;
}

void TLibImpKey_MR::WriteToLibrary(TTable &keyTable, TTable &dataTable, const TLibraryWriter &writer) {
  if (Saved)
    return;
  TLibImpKey::WriteToLibrary(keyTable, dataTable, writer);
  WriteChildren(dataTable, writer);
}

// Every row of the version goes, record 0 too: a key written over another kind's rows keeps
// none of their values, and one of fewer children none of the old children.
void TLibImpKey_MR::LocateOrAppendRows(TTable &keyTable, TTable &dataTable) {
  if (CameWithKeyID()) {
    DeleteRowsFrom(dataTable, 0);
    keyTable.SetIndexName(QString());
    if (keyTable.FindKey({KeyID()}))
      keyTable.Edit();
    else
      keyTable.Append();
  } else {
    keyTable.Append();
  }
  dataTable.Append();
}

void TLibImpKey_MR::WriteChildren(TTable &dataTable, const TLibraryWriter &writer) {
  int recNumber = 0;
  for (const auto &child : FChildren) {
    dataTable.Append();
    WriteDataRowHeader(dataTable, ++recNumber, writer);
    child->WriteDataColumns(dataTable);
    dataTable.Post();
  }
}

void TLibImpKey_MR::DeleteRowsFrom(TTable &dataTable, int first) const {
  // The range is on the primary key. A change of index reads the table's first rows again, a
  // cost for every key of a large import: only a table ordered otherwise is put back.
  if (!dataTable.IndexName().isEmpty())
    dataTable.SetIndexName(QString());
  dataTable.SetRange({KeyID(), KeyVersion(), first}, {KeyID(), KeyVersion(), MrLastRecNumber});
  for (dataTable.First(); !dataTable.Eof();)
    dataTable.Delete();
  dataTable.CancelRange();
}

void TLibImpKey_MR::WriteManufacturerAfterModel(TTable &dataTable, const TManufacturerList &list,
                                                const QString &name) const {
  // The row was appended afresh (LocateOrAppendRows): without a name there is nothing to store.
  if (name.trimmed().isEmpty())
    return;
  if (!dataTable.FindKey({KeyID(), KeyVersion(), 0}))
    throw ELibImpKey(QStringLiteral("The main data row of key %1 was not written.").arg(KeyName()));
  dataTable.Edit();
  list.SetRecordFromName(dataTable, name);
  dataTable.Post();
}

std::unique_ptr<TSecondCursor> TLibImpKey_MR::StoredChildRows(TDataSet &keyRow, TDataSet &dataRow) {
  auto cursor = std::make_unique<TSecondCursor>(dynamic_cast<TTable &>(dataRow), "import child rows");
  const int keyId = MrInteger(keyRow, "KEYID");
  const int version = MrInteger(keyRow, "CURRENT_VERSION");
  (*cursor)->SetIndexName(QString());
  (*cursor)->SetRange({keyId, version, 1}, {keyId, version, MrLastRecNumber});
  (*cursor)->First();
  return cursor;
}

bool TLibImpKey_MR::LoadSortedList(TqvSortedColl &list, const QString &caption, const QString &text, int lineNumber) {
  if (list.Count() > 0) {
    Errors.append(FormatLineError(lineNumber, caption + QStringLiteral(" list is already defined.")));
    return false;
  }
  try {
    list.LoadFromDelimitedString(text);
  } catch (const Exception &e) {
    Errors.append(FormatLineError(lineNumber, e.Message()));
    return false;
  }
  return true;
}

// Transformers.

TLibImpKey_Tx::TLibImpKey_Tx(const QString &keyName) : TLibImpKey_MR(keyName) { Typecode = 4; }

bool TLibImpKey_Tx::ValidateBase() {
  TLibImpKey::Validate();
  CheckRealAtLeast(FQ, 0, QStringLiteral("Exponential winding constant"), MrNone);
  CheckRealAtLeast(FE, 0, QStringLiteral("Eddy current loss at fundamental"), MrNone);
  return !CheckError;
}

void TLibImpKey_Tx::CheckCoreConstruction(int type1, int type2) {
  if ((type1 == WdgY && type2 == WdgYN) || (type1 == WdgYN && type2 == WdgY))
    CheckIntInRange(FCoreConstInd, 0, 1, QStringLiteral("Core construction indicator"), MrNone, MrNone);
  else if (FCoreConstInd != 0)
    AddError(QStringLiteral("Core construction indicator (FCoreConstInd) incorrect: %1 specified:  The only value "
                            "allowed for this winding configuration is 0.")
                 .arg(FCoreConstInd),
             CheckError);
  if (FCoreConstInd != 1)
    return;
  const QString r = QStringLiteral("Zero sequence resistance of pseudo tertiary");
  const QString x = QStringLiteral("Zero sequence reactance of pseudo tertiary");
  CheckRealAtLeast(FCoreTertR, 0, r, MrNone);
  CheckRealAtLeast(FCoreTertX, 0, x, MrNone);
  CheckRealGreater(double(FCoreTertR) + FCoreTertX, 0, QStringLiteral("The sum of ") + r + QStringLiteral(" and ") + x,
                   MrNone);
}

bool TLibImpKey_Tx::CompareBase(TDataSet &row) {
  bool differs = CompareFloat(QStringLiteral("Exponential winding constant"), MrReal(row, 1), FQ);
  differs |= CompareFloat(QStringLiteral("Eddy current loss at fundamental"), MrReal(row, 2), FE);
  return differs;
}

TLibImpKey_TxClassic::TLibImpKey_TxClassic(const QString &keyName) : TLibImpKey_Tx(keyName) {
  ExpectedFieldCount = 16;
  FChildren.reserve(25);
}

void TLibImpKey_TxClassic::ReadFields(const TDelimitedString &line) {
  FConvInd = ReadIntField(line, 9, QStringLiteral("ConvInd"));
  FNumWindings = ReadIntField(line, 10, QStringLiteral("NumWinding"));
  FSubclass = FNumWindings;
  FQ = float(ReadFloatField(line, 11, QStringLiteral("q")));
  FE = float(ReadFloatField(line, 12, QStringLiteral("e")));
  if (FNumWindings != 2)
    return;
  FCoreConstInd = ReadIntOrNone(line, 13, QStringLiteral("CoreConstInd"));
  FCoreTertR = float(ReadFloatOrNone(line, 14, QStringLiteral("CoreTertR")));
  FCoreTertX = float(ReadFloatOrNone(line, 15, QStringLiteral("CoreTertX")));
}

bool TLibImpKey_TxClassic::LoadChildRecord(const QString &, const TDelimitedString &line, int lineNumber) {
  Errors.clear();
  auto winding = std::make_unique<TLibImpChild_Wdg>(this);
  const bool read = winding->ReadFields(line, lineNumber, Errors);
  if (FindChild(winding->WindingNum)) {
    AddError(QStringLiteral("Duplicate winding number (%1).").arg(winding->WindingNum), FieldError);
    return false;
  }
  AddChild(std::move(winding));
  FieldError = !read;
  return read;
}

bool TLibImpKey_TxClassic::Validate() {
  ValidateBase();
  CheckIntInRange(FConvInd, 1, 5, QStringLiteral("Conversion indicator"), MrNone, MrNone);
  CheckIntInRange(FNumWindings, 2, 4, QStringLiteral("Number of windings"), MrNone, MrNone);
  if (ChildCount() != FNumWindings)
    AddError(QStringLiteral("Incorrect number of windings (NumWinding): %1 specified: %2 found.")
                 .arg(FNumWindings)
                 .arg(ChildCount()),
             CheckError);
  for (int k = 1; k <= ChildCount(); ++k) {
    auto &winding = static_cast<TLibImpChild_Wdg &>(Child(k - 1));
    if (winding.WindingNum != k)
      AddError(QStringLiteral("Winding number (%1) is missing.").arg(k), CheckError);
    winding.Validate(Errors, CheckError);
  }
  if (ChildCount() == 2)
    CheckCoreConstruction(GetWinding(1).WType, GetWinding(2).WType);
  return !CheckError;
}

void TLibImpKey_TxClassic::WriteLibraryRecord(TTable &row) {
  MrColumn(row, MrRealVal(1)).SetAsFloat(FQ);
  MrColumn(row, MrRealVal(2)).SetAsFloat(FE);
  MrColumn(row, MrIntVal(1)).SetAsInteger(FConvInd);
  MrColumn(row, MrIntVal(3)).Clear();
  MrColumn(row, MrRealVal(3)).Clear();
  MrColumn(row, MrRealVal(4)).Clear();
  if (ChildCount() != 2)
    return;
  MrColumn(row, MrIntVal(3)).SetAsInteger(FCoreConstInd);
  if (FCoreConstInd != 1)
    return;
  MrColumn(row, MrRealVal(3)).SetAsFloat(FCoreTertR);
  MrColumn(row, MrRealVal(4)).SetAsFloat(FCoreTertX);
}

bool TLibImpKey_TxClassic::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = CompareBase(row);
  differs |= CompareInt(QStringLiteral("Conversion indicator"), FConvInd, MrInteger(row, 1));
  // Not in the comparison of the rows below: a key of fewer windings matches a longer one's
  // first windings.
  differs |= CompareInt(QStringLiteral("Number of windings"), FNumWindings, MrInteger(row, "SUBCLASS"));
  if (ChildCount() == 2) {
    differs |= CompareInt(QStringLiteral("Core construction indicator"), FCoreConstInd, MrInteger(row, 3));
    if (FCoreConstInd == 1) {
      differs |= CompareFloat(QStringLiteral("Zero sequence resistance of pseudo tertiary"), MrReal(row, 3), FCoreTertR);
      differs |= CompareFloat(QStringLiteral("Zero sequence reactance of pseudo tertiary"), MrReal(row, 4), FCoreTertX);
    }
  }
  const auto stored = StoredChildRows(keyRow, row);
  TTable &rows = **stored;
  const int count = rows.RecordCount();
  if (MrInteger(row, "SUBCLASS") != count)
    throw ELibImpKey(QStringLiteral("TLibImpKey_Tx.CompareData: Unable to locate windings for transformer key: ") +
                     KeyName());
  int k = 0;
  for (rows.First(); !rows.Eof() && k < ChildCount(); rows.Next())
    differs |= Child(k++).CompareWithRow(rows, FDifferences);
  return differs;
}

void TLibImpKey_TxClassic::CheckWindingNumber(int n) const {
  if (n < 1 || n > FNumWindings || n > ChildCount())
    throw ELibImpKey(QStringLiteral("TLibImpKey_Tx.CheckWindingNumber: WdgNum (%1) invalid.").arg(n));
}

const TLibImpChild_Wdg &TLibImpKey_TxClassic::GetWinding(int n) const {
  CheckWindingNumber(n);
  return static_cast<const TLibImpChild_Wdg &>(Child(n - 1));
}

double TLibImpKey_TxClassic::GetWindingRatedKV(int winding) const { return GetWinding(winding).KV; }

int TLibImpKey_TxClassic::GetWindingType(int winding) const { return GetWinding(winding).WType; }

// Windings.

TLibImpChild_Wdg::TLibImpChild_Wdg(TLibImpKey_MR *owner) : TLibImpChild(owner) {
  if (!dynamic_cast<TLibImpKey_Tx *>(owner))
    throw ELibImp_(QStringLiteral("TLibImpChild_Wdg: Invalid owner: ") + owner->KeyName());
}

bool TLibImpChild_Wdg::ReadFields(const TDelimitedString &line, int lineNumber, QStringList &messages) {
  LineNumber = lineNumber;
  bool failed = false;
  if (line.Count() < FieldCount) {
    AddError(QStringLiteral("Not enough fields for a transformer winding record."), messages, failed);
    return false;
  }
  WindingNum = ReadIntField(line, 2, failed, messages, QStringLiteral("WindingNum"));
  KV = float(ReadFloatField(line, 3, failed, messages, QStringLiteral("kV")));
  MVA = float(ReadFloatField(line, 4, failed, messages, QStringLiteral("MVA")));
  WType = ReadIntField(line, 5, failed, messages, QStringLiteral("wType"));
  Angle = float(ReadFloatField(line, 6, failed, messages, QStringLiteral("Angle")));
  R = float(ReadFloatField(line, 7, failed, messages, QStringLiteral("R")));
  X = float(ReadFloatField(line, 8, failed, messages, QStringLiteral("X")));
  R0 = float(ReadFloatField(line, 9, failed, messages, QStringLiteral("R0")));
  X0 = float(ReadFloatField(line, 10, failed, messages, QStringLiteral("X0")));
  MessagePrefix = QStringLiteral("Winding ") + line.GetStrField(2) + QStringLiteral(": ");
  return !failed;
}

namespace {

bool AngleIsOneOf(double angle, std::initializer_list<double> allowed) {
  const double magnitude = std::abs(angle);
  return std::any_of(allowed.begin(), allowed.end(), [magnitude](double a) { return FloatsEqual(magnitude, a, 0); });
}

} // namespace

void TLibImpChild_Wdg::Validate(QStringList &messages, bool &failed) {
  const QString &p = MessagePrefix;
  if (WindingNum < 1 || WindingNum > 4)
    AddError(QStringLiteral("Winding number (WindingNum) must be set to 1, 2, 3 or 4 "), messages, failed);
  if (!(KV > 0))
    AddError(p + QStringLiteral("Rated kV <= 0."), messages, failed);
  if (!(MVA > 0))
    AddError(p + QStringLiteral("Rated MVA <= 0."), messages, failed);
  if (WType < 1 || WType > 5)
    AddError(p + QStringLiteral("type (wType) must be between 1 and 5"), messages, failed);
  if (WType == WdgYN || WType == WdgY) {
    if (!AngleIsOneOf(Angle, {0, 7.5, 30, 90, 180}))
      AddError(p + QStringLiteral("angle must be set to one of the following values: 0, ±7.5°, ±30°, ±90°, ±180°."),
               messages, failed);
  } else if (WType == WdgZ || WType == WdgZN) {
    if (Angle > 180)
      AddError(p + QStringLiteral("angle > 180°."), messages, failed);
    else if (Angle < -180)
      AddError(p + QStringLiteral("angle < -180°."), messages, failed);
  } else if (!AngleIsOneOf(Angle, {0, 30, 90, 180})) {
    AddError(p + QStringLiteral("angle must be set to one of the following values: 0, ±30°, ±90°, ±180°."), messages,
             failed);
  }
  if (R < 0)
    AddError(p + QStringLiteral("Positive sequence resistance (R) < 0."), messages, failed);
  if (R0 < 0)
    AddError(p + QStringLiteral("Zero sequence resistance (R0) < 0."), messages, failed);
  if (static_cast<const TLibImpKey_Tx &>(Owner()).NumWindings() != 2)
    return;
  if (X < 0)
    AddError(p + QStringLiteral("Positive sequence reactance (X) < 0."), messages, failed);
  if (X0 < 0)
    AddError(p + QStringLiteral("Zero sequence reactance (X0) < 0."), messages, failed);
}

void TLibImpChild_Wdg::WriteDataColumns(TTable &row) const {
  const float values[] = {MVA, KV, Angle, R, X, R0, X0};
  for (int n = 1; n <= 7; ++n)
    MrColumn(row, MrRealVal(n)).SetAsFloat(values[n - 1]);
  MrColumn(row, MrIntVal(1)).SetAsInteger(WType);
  const bool positive = double(R) + X > 0;
  const bool zero = double(R0) + X0 > 0;
  MrColumn(row, MrIntVal(2)).SetAsInteger(positive && zero ? 3 : positive ? 2 : 1);
}

bool TLibImpChild_Wdg::CompareWithRow(TDataSet &row, QStringList &differences) const {
  const std::pair<const char *, float> values[] = {{"Rated MVA", MVA},
                                                   {"Rated kV", KV},
                                                   {"Angle", Angle},
                                                   {"Positive sequence resistance", R},
                                                   {"Positive sequence reactance", X},
                                                   {"Zero sequence resistance", R0},
                                                   {"Zero sequence reactance", X0}};
  bool differs = false;
  int n = 0;
  for (const auto &value : values)
    differs |= CompareFloat(MessagePrefix + QString::fromLatin1(value.first), differences, MrReal(row, ++n), value.second);
  differs |= CompareInt(MessagePrefix + QStringLiteral("Type"), differences, MrInteger(row, 1), WType);
  return differs;
}

// Nameplate transformers.

TLibImpKey_TxNameplate::TLibImpKey_TxNameplate(const QString &keyName) : TLibImpKey_Tx(keyName) {
  ExpectedFieldCount = 29;
  FNumWindings = 2;
  FSubclass = 2;
}

TLibImpKey_TxNameplate::~TLibImpKey_TxNameplate() = default;

void TLibImpKey_TxNameplate::ReadFields(const TDelimitedString &line) {
  FQ = float(ReadFloatField(line, 9, QStringLiteral("q")));
  FE = float(ReadFloatField(line, 10, QStringLiteral("e")));
  FCoreConstInd = ReadIntField(line, 11, QStringLiteral("CoreConstInd"));
  FCoreTertR = float(ReadFloatField(line, 12, QStringLiteral("CoreTertR")));
  FCoreTertX = float(ReadFloatField(line, 13, QStringLiteral("CoreTertX")));
  FTypeHV = ReadIntField(line, 14, QStringLiteral("wTypeHV"));
  FTypeLV = ReadIntField(line, 15, QStringLiteral("wTypeLV"));
  FPhaseShift = ReadIntField(line, 16, QStringLiteral("PhaseShift"));
  FRatUnits = ReadIntField(line, 17, QStringLiteral("RatUnits"));
  FApparent = ReadFloatField(line, 18, QStringLiteral("ApparentRat"));
  FVoltHV = ReadFloatField(line, 19, QStringLiteral("VoltageRatHV"));
  FVoltLV = ReadFloatField(line, 20, QStringLiteral("VoltageRatLV"));
  FZ1Method = ReadIntField(line, 21, QStringLiteral("Z1EntryMethod"));
  FZ1 = ReadFloatField(line, 22, QStringLiteral("Z1"));
  FXR1 = ReadFloatField(line, 23, QStringLiteral("XR1"));
  FZ0Method = ReadIntField(line, 24, QStringLiteral("Z0EntryMethod"));
  FZ0 = ReadFloatField(line, 25, QStringLiteral("Z0"));
  FXR0 = ReadFloatField(line, 26, QStringLiteral("XR0"));
  FPk = ReadFloatFieldOrDefault(line, 27, TransformerBlank, QStringLiteral("Pk"));
  FP0 = ReadFloatFieldOrDefault(line, 28, TransformerBlank, QStringLiteral("P0"));
}

bool TLibImpKey_TxNameplate::Validate() {
  ValidateBase();
  CheckIntInRange(FTypeHV, 1, 5, QStringLiteral("HV winding connection"), MrNone, MrNone);
  CheckIntInRange(FTypeLV, 1, 5, QStringLiteral("LV winding connection"), MrNone, MrNone);
  try {
    TTwoWdgTransformerLibData().CheckConnectionPair(FTypeHV, FTypeLV);
  } catch (const ETwoWdgTransformerLibData &e) {
    AddError(e.Message(), CheckError);
  }
  CheckCoreConstruction(FTypeHV, FTypeLV);
  CheckIntInRange(FPhaseShift, 0, 11, QStringLiteral("Phase shift"), MrNone, MrNone);
  CheckIntInRange(FRatUnits, 1, 2, QStringLiteral("Rating units"), MrNone, MrNone);
  CheckRealGreater(FApparent, 0, QStringLiteral("Apparent power rating"), MrNone);
  CheckRealGreater(FVoltHV, 0, QStringLiteral("HV voltage rating"), MrNone);
  CheckRealGreater(FVoltLV, 0, QStringLiteral("LV voltage rating"), MrNone);
  CheckRealAtMost(FVoltLV, FVoltHV, QStringLiteral("LV voltage rating"), QStringLiteral("HV voltage rating"));
  CheckIntInRange(FZ1Method, 0, 3, QStringLiteral("Positive/negative sequence impedance entry method"), MrNone, MrNone);
  CheckRealGreater(FZ1, 0, QStringLiteral("Positive/negative sequence impedance"), MrNone);
  CheckRealAtLeast(FXR1, 0, QStringLiteral("Positive/negative sequence X to R ratio"), MrNone);
  CheckIntInRange(FZ0Method, 0, 2, QStringLiteral("Zero sequence impedance entry method"), MrNone, MrNone);
  CheckRealGreater(FZ0, 0, QStringLiteral("Zero sequence impedance"), MrNone);
  CheckRealAtLeast(FXR0, 0, QStringLiteral("Zero sequence X to R ratio"), MrNone);
  CheckRealBetween(HvToLvImpedanceRatio, 0, 1, QStringLiteral("HV to LV impedance ratio"), MrNone, MrNone);
  CheckRealGreater(FPk, 0, QStringLiteral("Load losses (W)"), MrNone);
  if (FP0 > TransformerBlank)
    CheckRealAtLeast(FP0, 0, QStringLiteral("No load losses (W)"), MrNone);
  return !CheckError;
}

std::unique_ptr<TTwoWdgTransformerLibData> TLibImpKey_TxNameplate::MakeData() const {
  auto data = std::make_unique<TTwoWdgTransformerLibData>();
  data->SetNameplateEntry(true);
  data->SetKeyName(NameToWrite());
  data->SetDescription(Description);
  data->SetConversionIndicator(2);
  data->SetSequenceData(3);
  data->SetHVWindingConnection(FTypeHV);
  data->SetLVWindingConnection(FTypeLV);
  data->SetPhaseShift(FPhaseShift);
  data->SetRatingUnits(FRatUnits);
  if (FRatUnits == 1) {
    data->SetPowerRatingMVA(FApparent);
    data->SetHVVoltageRatingKV(FVoltHV);
    data->SetLVVoltageRatingKV(FVoltLV);
  } else {
    data->SetPowerRatingKVA(FApparent);
    data->SetHVVoltageRatingV(FVoltHV);
    data->SetLVVoltageRatingV(FVoltLV);
  }
  data->SetPosSeqImpedanceEntryMethod(FZ1Method);
  data->SetPosSeqImpedance(FZ1);
  data->SetPosSeqXToRRatio(FXR1);
  data->SetZeroSeqImpedanceEntryMethod(FZ0Method);
  data->SetZeroSeqImpedance(FZ0);
  data->SetZeroSeqXToRRatio(FXR0);
  data->SetZRatioHVtoLV(HvToLvImpedanceRatio);
  data->SetLoadLoss(FPk);
  data->SetNoLoadLoss(FP0);
  data->SetFactorKExponent(FQ);
  data->SetFactorKEddyLossRatio(FE);
  data->SetCoreConstruction(FCoreConstInd);
  data->SetPseudoResistance(FCoreTertR);
  data->SetPseudoReactance(FCoreTertX);
  data->CalculateImpedances();
  return data;
}

void TLibImpKey_TxNameplate::WriteLibraryRecord(TTable &row) {
  FWritten = MakeData();
  FWritten->WriteMainRecord(row);
}

// The two winding rows through the importer's own data table, in the same apply as the rest.
// Each also carries the key's sequence data, as the library form writes it: the studies judge a
// transformer's impedance data by its windings' rows.
void TLibImpKey_TxNameplate::WriteChildren(TTable &dataTable, const TLibraryWriter &writer) {
  for (int recNumber = 1; recNumber <= 2; ++recNumber) {
    dataTable.Append();
    WriteDataRowHeader(dataTable, recNumber, writer);
    FWritten->WriteWindingRecord(recNumber, dataTable);
    dataTable.FieldByName(QStringLiteral("INTVAL2")).SetAsInteger(FWritten->SequenceData());
    dataTable.Post();
  }
  FWritten.reset();
}

bool TLibImpKey_TxNameplate::CompareData(TDataSet &keyRow, TDataSet &row) {
  bool differs = CompareBase(row);
  auto &table = dynamic_cast<TTable &>(row);
  const std::unique_ptr<TTwoWdgTransformerLibData> stored = LoadTwoWdgTransformerLibData(keyRow, table, table.TableName());
  if (!stored) {
    FDifferences.append(QStringLiteral("The library's key was not entered from nameplate data."));
    return true;
  }
  const TTwoWdgTransformerLibData &s = *stored;
  const bool mva = FRatUnits == 1;
  differs |= CompareInt(QStringLiteral("HV winding connection"), FTypeHV, s.HVConnection());
  differs |= CompareInt(QStringLiteral("LV winding connection"), FTypeLV, s.LVConnection());
  differs |= CompareInt(QStringLiteral("Phase shift"), FPhaseShift, s.PhaseShift());
  differs |= CompareInt(QStringLiteral("Rating units"), FRatUnits, s.RatingUnits());
  differs |= CompareFloat(QStringLiteral("Apparent power rating"), mva ? s.PowerRatingMVA() : s.PowerRatingKVA(), FApparent);
  differs |= CompareFloat(QStringLiteral("HV voltage rating"), mva ? s.HVVoltageKV() : s.HVVoltageV(), FVoltHV);
  differs |= CompareFloat(QStringLiteral("LV voltage rating"), mva ? s.LVVoltageKV() : s.LVVoltageV(), FVoltLV);
  differs |= CompareInt(QStringLiteral("Positive/negative sequence impedance entry method"), FZ1Method,
                        s.PosSeqEntryMethod());
  differs |= CompareFloat(QStringLiteral("Positive/negative sequence impedance"), s.PosSeqZ(), FZ1);
  differs |= CompareFloat(QStringLiteral("Positive/negative sequence X to R ratio"), s.PosSeqXToR(), FXR1);
  differs |= CompareInt(QStringLiteral("Zero sequence impedance entry method"), FZ0Method, s.ZeroSeqEntryMethod());
  differs |= CompareFloat(QStringLiteral("Zero sequence impedance"), s.ZeroSeqZ(), FZ0);
  differs |= CompareFloat(QStringLiteral("Zero sequence X to R ratio"), s.ZeroSeqXToR(), FXR0);
  differs |= CompareFloat(QStringLiteral("HV to LV impedance ratio"), s.GetZRatioHVtoLV(), HvToLvImpedanceRatio);
  differs |= CompareFloat(QStringLiteral("Load losses (W)"), s.LoadLoss(), FPk);
  differs |= CompareFloat(QStringLiteral("No load losses (W)"), s.NoLoadLoss(), FP0);
  differs |= CompareInt(QStringLiteral("Core construction indicator"), FCoreConstInd, MrInteger(row, 3));
  if (FCoreConstInd == 1) {
    differs |= CompareFloat(QStringLiteral("Zero sequence resistance of pseudo tertiary"), s.PseudoR(), FCoreTertR);
    differs |= CompareFloat(QStringLiteral("Zero sequence reactance of pseudo tertiary"), s.PseudoX(), FCoreTertX);
  }
  return differs;
}

double TLibImpKey_TxNameplate::GetWindingRatedKV(int winding) const {
  const double volts = winding == 1 ? FVoltHV : FVoltLV;
  return FRatUnits == 1 ? volts : volts / 1000;
}

int TLibImpKey_TxNameplate::GetWindingType(int winding) const { return winding == 1 ? FTypeHV : FTypeLV; }
