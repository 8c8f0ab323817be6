#include "network/UserDefinedFields.h"

#include "components/foundation/NumericRanges.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "network/core/ChangeLog.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <QtEndian>

#include <cstring>
#include <memory>

namespace {

const QString DefinitionsTag = QStringLiteral("TUserDefinedFieldMgr");
const QString ValuesTag = QStringLiteral("UserDefinedFieldValues");
constexpr int32_t BlobVersion = 1;
constexpr int ManagerPageSize = 2;
// The smallest stored value: a field number and the count of an empty text.
constexpr int MinStoredValueSize = 8;

// Offsets within a stored definition.
enum : int {
  ofTypecode = 0,
  ofTabOrder = 4,
  ofMaxChars = 8,
  ofMinValue = 12,
  ofMaxValue = 16,
  ofNumber = 20,
  ofFieldType = 24,
  ofValidation = 25,
  ofCaption = 26,
  ofAllowNegative = 57,
  ofRequired = 58,
  ofSymbol = 59,
  ofUnits = 65,
};

const char *const FieldTypeTexts[] = {"Not Set", "Floating Point Number", "Integer Number", "String"};
const char *const FieldTypeNames[] = {"NotSet", "Float", "Integer", "String"};
const char *const ValidationNames[NumericEditValidationCount] = {
    "None",  "BetweenMinMax", "BetweenOrEquMinMax", "GtMinLtOrEquMax", "GtOrEqMinLtMax",
    "GtMin", "GtEquMin",      "LtMax",              "LtEquMax"};

template <size_t N> QString NameAt(const char *const (&names)[N], int index) {
  return QString::fromLatin1(names[index >= 0 && size_t(index) < N ? index : 0]);
}

template <size_t N> uint8_t IndexOfName(const char *const (&names)[N], const QString &name) {
  for (size_t i = 0; i < N; ++i)
    if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
      return uint8_t(i);
  return 0;
}

bool IsNotSet(float value) { return value == float(UdfNotSet); }

// A text as the user's numbers are written: the locale's decimal separator.
bool ReadNumber(const QString &text, double &value) {
  bool ok = false;
  value = QString(text).replace(DecimalSeparator(), QLatin1Char('.')).toDouble(&ok);
  return ok;
}

void PutI4(uint8_t *item, int offset, int32_t value) { qToLittleEndian(value, item + offset); }
int32_t GetI4(const uint8_t *item, int offset) { return qFromLittleEndian<int32_t>(item + offset); }

void PutF4(uint8_t *item, int offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  qToLittleEndian(bits, item + offset);
}

float GetF4(const uint8_t *item, int offset) {
  const uint32_t bits = qFromLittleEndian<uint32_t>(item + offset);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// A text in a slot of a length byte and up to max characters, cut to fit.
void PutShortString(uint8_t *item, int offset, const QString &text, int max) {
  const QByteArray bytes = ToWindows1252(text).left(max);
  item[offset] = uint8_t(bytes.size());
  std::memcpy(item + offset + 1, bytes.constData(), size_t(bytes.size()));
}

QString GetShortString(const uint8_t *item, int offset, int max) {
  const int length = std::min<int>(item[offset], max);
  return FromWindows1252(reinterpret_cast<const char *>(item + offset + 1), length);
}

const TUserDefinedField &Field(const void *item) { return *static_cast<const TUserDefinedField *>(item); }

} // namespace

// --- TUserDefinedField ---

TUserDefinedField::TUserDefinedField() = default;

void TUserDefinedField::ValidateDefinition() const {
  if (Typecode == 0)
    throw EUserDefinedField(QStringLiteral("Typecode not set."));
  if (TabOrder < 0)
    throw EUserDefinedField(QStringLiteral("TabOrder not set."));
  if (FieldType == ftUdfNotSet)
    throw EUserDefinedField(QStringLiteral("FieldType not set."));
  if (Caption.trimmed().isEmpty())
    throw EUserDefinedField(QStringLiteral("Please define a caption."));
  if (FNumber > MaxUserDefinedFields || FNumber <= 0)
    throw EUserDefinedField(QStringLiteral("Invalid field number: %1").arg(FNumber));
  if (FieldType == ftUdfString) {
    ValidateMaxChars();
  } else {
    ValidateMaximum();
    ValidateMinimum();
  }
}

void TUserDefinedField::ValidateMaxChars() const {
  if (MaxChars == UdfNotSet)
    throw EUserDefinedField(QStringLiteral("Please specify the maximum number of characters."));
  if (MaxChars <= 0)
    throw EUserDefinedField(QStringLiteral("The maximum number of characters should be greater than or equal to 1"));
  if (MaxChars > UdfMaxCharsLimit)
    throw EUserDefinedField(
        QStringLiteral("The maximum number of characters should be less than or equal to %1").arg(UdfMaxCharsLimit));
}

void TUserDefinedField::ValidateMaximum() const {
  if (Validation == nvNone || Validation == nvGtMin || Validation == nvGtEquMin)
    return;
  if (IsNotSet(MaxValue))
    throw EUserDefinedField(QStringLiteral("Please specify the maximum value."));
  if (IsNotSet(MinValue) || Validation == nvLtMax || Validation == nvLtEquMax)
    return;
  if (Validation == nvBetweenOrEquMinMax) {
    if (MaxValue < MinValue)
      throw EUserDefinedField(
          QStringLiteral("Please ensure that the maximum value is greater than or equal to the minimum."));
    return;
  }
  if (MaxValue <= MinValue)
    throw EUserDefinedField(QStringLiteral("Please ensure that the maximum value is greater than the minimum."));
  // No whole number lies strictly between two neighbours.
  if (Validation == nvBetweenMinMax && FieldType == ftUdfInteger && MaxValue - MinValue == 1.0f)
    throw EUserDefinedField(
        QStringLiteral("Please ensure that the difference between the maximum and minimum value is greater than 1."));
}

void TUserDefinedField::ValidateMinimum() const {
  if (Validation >= nvBetweenMinMax && Validation <= nvGtEquMin && IsNotSet(MinValue))
    throw EUserDefinedField(QStringLiteral("Please specify the minimum value."));
}

void TUserDefinedField::ValidateValue() const {
  if (Required && FValue.isEmpty())
    throw EUserDefinedField(Caption + QStringLiteral(": A value is required. Please enter a value."));
  if (FieldType != ftUdfFloat && FieldType != ftUdfInteger)
    return;
  double value = 0;
  if (!ReadNumber(FValue, value))
    return;
  try {
    ValidateRange(Validation, value, MinValue, MaxValue);
  } catch (const EqvNumericEdit &e) {
    throw EUserDefinedField(Caption + QStringLiteral(": ") + e.Message());
  }
}

void TUserDefinedField::SetValueText(const QString &AValue) { FValue = AValue.trimmed(); }

int32_t TUserDefinedField::GetValueAsInteger() {
  if (FValue.isEmpty())
    return UdfNotSet;
  bool ok = false;
  const int32_t value = FValue.toInt(&ok);
  if (ok)
    return value;
  FValue.clear();
  return UdfNotSet;
}

double TUserDefinedField::GetValueAsFloat() {
  double value = 0;
  if (!FValue.isEmpty() && ReadNumber(FValue, value))
    return value;
  FValue.clear();
  return UdfNotSet;
}

void TUserDefinedField::SetValueFromInteger(int32_t AValue) {
  FValue = AValue == UdfNotSet ? QString() : QString::number(AValue);
}

void TUserDefinedField::SetValueFromFloat(double AValue) {
  FValue = AValue == double(UdfNotSet) ? QString() : FloatToGeneral(AValue, 15);
}

QString TUserDefinedField::GetCaptionWithUnits(bool AAddColon) const {
  QString text = Caption;
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon >= 0 && colon == text.size() - 1)
    text.chop(1);
  if (!Units.isEmpty())
    text += QStringLiteral(" (") + Units + QLatin1Char(')');
  if (AAddColon)
    text += QLatin1Char(':');
  return text;
}

QString TUserDefinedField::FieldTypeText() const { return NameAt(FieldTypeTexts, FieldType); }

QString TUserDefinedField::FieldTypeName() const { return NameAt(FieldTypeNames, FieldType); }

void TUserDefinedField::SetFieldTypeName(const QString &AName) { FieldType = IndexOfName(FieldTypeNames, AName); }

QString TUserDefinedField::ValidationName() const { return NameAt(ValidationNames, Validation); }

void TUserDefinedField::SetValidationName(const QString &AName) { Validation = IndexOfName(ValidationNames, AName); }

QString TUserDefinedField::MaxCharsText() const {
  return MaxChars == UdfNotSet ? QString() : QString::number(MaxChars);
}

QString TUserDefinedField::MinValueText() const { return IsNotSet(MinValue) ? QString() : FloatToGeneral5(MinValue); }

QString TUserDefinedField::MaxValueText() const { return IsNotSet(MaxValue) ? QString() : FloatToGeneral5(MaxValue); }

void TUserDefinedField::SetNumber(int32_t ANumber) {
  FNumber = ANumber;
  FFieldName = QStringLiteral("UDF") + QString::number(ANumber);
}

void TUserDefinedField::Assign(const TUserDefinedField &AOther) {
  const QString value = FValue;
  *this = AOther;
  FValue = value;
}

void TUserDefinedField::ToBlobItem(uint8_t *AItem) const {
  std::memset(AItem, 0, UdfItemSize);
  PutI4(AItem, ofTypecode, Typecode);
  PutI4(AItem, ofTabOrder, TabOrder);
  PutI4(AItem, ofMaxChars, MaxChars);
  PutF4(AItem, ofMinValue, MinValue);
  PutF4(AItem, ofMaxValue, MaxValue);
  PutI4(AItem, ofNumber, FNumber);
  AItem[ofFieldType] = FieldType;
  AItem[ofValidation] = Validation;
  PutShortString(AItem, ofCaption, Caption, UdfCaptionMax);
  AItem[ofAllowNegative] = AllowNegative ? 1 : 0;
  AItem[ofRequired] = Required ? 1 : 0;
  PutShortString(AItem, ofSymbol, Symbol, UdfSymbolMax);
  PutShortString(AItem, ofUnits, Units, UdfUnitsMax);
}

void TUserDefinedField::FromBlobItem(const uint8_t *AItem) {
  Typecode = GetI4(AItem, ofTypecode);
  TabOrder = GetI4(AItem, ofTabOrder);
  MaxChars = GetI4(AItem, ofMaxChars);
  MinValue = GetF4(AItem, ofMinValue);
  MaxValue = GetF4(AItem, ofMaxValue);
  SetNumber(GetI4(AItem, ofNumber));
  FieldType = AItem[ofFieldType];
  Validation = AItem[ofValidation];
  Caption = GetShortString(AItem, ofCaption, UdfCaptionMax);
  AllowNegative = AItem[ofAllowNegative] != 0;
  Required = AItem[ofRequired] != 0;
  Symbol = GetShortString(AItem, ofSymbol, UdfSymbolMax);
  Units = GetShortString(AItem, ofUnits, UdfUnitsMax);
}

int CompareFieldOrder(const TUserDefinedField &ALeft, const TUserDefinedField &ARight) {
  if (ALeft.Typecode != ARight.Typecode)
    return ALeft.Typecode < ARight.Typecode ? -1 : 1;
  if (ALeft.TabOrder != ARight.TabOrder)
    return ALeft.TabOrder < ARight.TabOrder ? -1 : 1;
  return 0;
}

// --- TUserDefinedFieldColl ---

TUserDefinedFieldColl::TUserDefinedFieldColl() = default;

TUserDefinedFieldColl::~TUserDefinedFieldColl() = default;

TUserDefinedField *TUserDefinedFieldColl::GetItem(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)] : nullptr;
}

void TUserDefinedFieldColl::Clear() {
  FItems.clear();
  FOwned.clear();
}

void TUserDefinedFieldColl::Place(TUserDefinedField *AField) {
  const auto place = std::upper_bound(FItems.begin(), FItems.end(), AField,
                                      [](const TUserDefinedField *a, const TUserDefinedField *b) {
                                        return CompareFieldOrder(*a, *b) < 0;
                                      });
  FItems.insert(place, AField);
}

void TUserDefinedFieldColl::Add(std::unique_ptr<TUserDefinedField> AField) {
  FOwned.reserve(FOwned.size() + 1);
  Place(AField.get());
  FOwned.push_back(std::move(AField));
}

void TUserDefinedFieldColl::AddReference(TUserDefinedField &AField) { Place(&AField); }

void TUserDefinedFieldColl::Assign(const TUserDefinedFieldColl &AOther) {
  if (&AOther == this)
    return;
  Clear();
  FTypecode = AOther.FTypecode;
  for (const TUserDefinedField *field : AOther.FItems)
    Add(std::make_unique<TUserDefinedField>(*field));
}

TUserDefinedField *TUserDefinedFieldColl::FindByCaption(const QString &ACaption) const {
  for (TUserDefinedField *field : FItems)
    if (field->Caption.compare(ACaption, Qt::CaseInsensitive) == 0)
      return field;
  return nullptr;
}

void TUserDefinedFieldColl::SetValueByCaption(const QString &ACaption, const QString &AValue) {
  if (TUserDefinedField *field = FindByCaption(ACaption))
    field->SetValueText(AValue);
}

void TUserDefinedFieldColl::LoadValues(TDataSet &ARow) {
  LoadValuesFromBlob(ARow.FieldByName(QStringLiteral("UDFVALUES")).AsBytes());
}

void TUserDefinedFieldColl::LoadValuesFromBlob(const QByteArray &ABlob) {
  for (TUserDefinedField *field : FItems)
    field->SetValueText(QString());
  FHasValues = false;
  int32_t version = 0;
  int offset = 0;
  if (!ReadBlobTag(ABlob, ValuesTag, version, offset))
    return;
  int32_t count = 0;
  offset += ReadIntegerFromBlob(ABlob, count, offset);
  CheckBlobCount(ABlob, count, MinStoredValueSize, offset, QStringLiteral("TUserDefinedFieldColl.LoadValues"));
  for (int32_t k = 0; k < count; ++k) {
    int32_t number = 0;
    QString text;
    offset += ReadIntegerFromBlob(ABlob, number, offset);
    offset += ReadStringFromBlob(ABlob, text, offset);
    for (TUserDefinedField *field : FItems)
      if (field->Number() == number)
        field->SetValueText(text);
    FHasValues = FHasValues || !text.isEmpty();
  }
}

QByteArray TUserDefinedFieldColl::SaveValuesToBlob() const {
  QByteArray blob;
  int offset = 0;
  WriteBlobTag(blob, ValuesTag, BlobVersion, offset);
  offset += WriteIntegerToBlob(blob, Count(), offset);
  for (const TUserDefinedField *field : FItems) {
    offset += WriteIntegerToBlob(blob, field->Number(), offset);
    offset += WriteStringToBlob(blob, field->GetValueText(), offset);
  }
  return blob;
}

void TUserDefinedFieldColl::SaveValues(TTable &ARow) const {
  if (ARow.State() == TDataSetState::dsBrowse)
    ARow.Edit();
  ARow.FieldByName(QStringLiteral("UDFVALUES")).SetAsBytes(SaveValuesToBlob());
}

// --- TUserDefinedFieldMgr ---

TUserDefinedFieldMgr::TUserDefinedFieldMgr() : TqvSortedColl(ManagerPageSize) {
  SetItemSize(UdfItemSize);
  SetDescription(QStringLiteral("User Defined Field"));
}

TUserDefinedFieldMgr::~TUserDefinedFieldMgr() = default;

TUserDefinedField *TUserDefinedFieldMgr::GetField(int AIndex) const {
  return static_cast<TUserDefinedField *>(ItemAt(AIndex));
}

void TUserDefinedFieldMgr::Clear() {
  TqvSortedColl::Clear();
  RefreshTypeFields();
}

void TUserDefinedFieldMgr::DeleteItem(int AIndex) {
  TqvSortedColl::DeleteItem(AIndex);
  RefreshTypeFields();
}

int TUserDefinedFieldMgr::CompareItems(const void *ALeft, const void *ARight) const {
  return CompareFieldOrder(Field(ALeft), Field(ARight));
}

void TUserDefinedFieldMgr::AssignFreeNumber(TUserDefinedField &ADefinition) const {
  for (int number = 1; number <= MaxUserDefinedFields; ++number) {
    bool used = false;
    for (int i = 0; i < Count() && !used; ++i)
      used = GetField(i)->Typecode == ADefinition.Typecode && GetField(i)->Number() == number;
    if (!used) {
      ADefinition.SetNumber(number);
      return;
    }
  }
}

void TUserDefinedFieldMgr::AddField(TUserDefinedField &ADefinition) {
  if (ADefinition.Number() == 0)
    AssignFreeNumber(ADefinition);
  ValidateField(ADefinition);
  Insert(std::make_unique<TUserDefinedField>(ADefinition));
  RefreshTypeFields();
}

void TUserDefinedFieldMgr::ValidateField(const TUserDefinedField &ADefinition) const {
  ADefinition.ValidateDefinition();
  CheckTabOrderUnique(ADefinition);
  CheckCaptionUnique(ADefinition);
}

void TUserDefinedFieldMgr::CheckTabOrderUnique(const TUserDefinedField &ADefinition) const {
  if (IndexOf(ADefinition.Typecode, ADefinition.TabOrder) >= 0)
    throw EUserDefinedField(QStringLiteral("The taborder [%1] is being used by another field in the group [%2]. "
                                           "Duplicates are not allowed.")
                                .arg(ADefinition.TabOrder)
                                .arg(ADefinition.Typecode));
}

void TUserDefinedFieldMgr::CheckCaptionUnique(const TUserDefinedField &ADefinition) const {
  for (int i = 0; i < Count(); ++i) {
    const TUserDefinedField &held = *GetField(i);
    if (held.Typecode == ADefinition.Typecode && held.TabOrder != ADefinition.TabOrder &&
        held.Caption.compare(ADefinition.Caption, Qt::CaseInsensitive) == 0)
      throw EUserDefinedField(QStringLiteral("The caption [%1] is being used by another field in the group [%2]. "
                                             "Duplicates are not allowed.")
                                  .arg(ADefinition.Caption)
                                  .arg(ADefinition.Typecode));
  }
}

TUserDefinedFieldColl &TUserDefinedFieldMgr::GetFieldsOfType(int ATypecode) {
  if (ATypecode != FTypeFields.Typecode()) {
    FTypeFields.SetTypecode(ATypecode);
    RefreshTypeFields();
  }
  return FTypeFields;
}

void TUserDefinedFieldMgr::RefreshTypeFields() {
  FTypeFields.Clear();
  for (int i = 0; i < Count(); ++i)
    if (GetField(i)->Typecode == FTypeFields.Typecode())
      FTypeFields.AddReference(*GetField(i));
}

int TUserDefinedFieldMgr::IndexOf(int ATypecode, int ATabOrder) const {
  TUserDefinedField key;
  key.Typecode = ATypecode;
  key.TabOrder = ATabOrder;
  int index = 0;
  return Search(&key, index) ? index : -1;
}

int TUserDefinedFieldMgr::NextTabOrder(int ATypecode) const {
  int next = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetField(i)->Typecode == ATypecode)
      next = GetField(i)->TabOrder + 1;
  return next;
}

TUserDefinedField *TUserDefinedFieldMgr::FindByTabOrder(int ATypecode, int ATabOrder) const {
  const int index = IndexOf(ATypecode, ATabOrder);
  return index < 0 ? nullptr : GetField(index);
}

bool TUserDefinedFieldMgr::HasCaption(int ATypecode, const QString &ACaption) const {
  for (int i = 0; i < Count(); ++i)
    if (GetField(i)->Typecode == ATypecode && GetField(i)->Caption.compare(ACaption, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void TUserDefinedFieldMgr::DeleteType(int ATypecode) {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetField(i)->Typecode == ATypecode)
      DeleteItem(i);
  RefreshTypeFields();
}

void TUserDefinedFieldMgr::DeleteField(int ATypecode, int ATabOrder) {
  const int index = IndexOf(ATypecode, ATabOrder);
  if (index < 0)
    return;
  DeleteItem(index);
  // Closing the gap keeps the order, so the fields can be changed where they stand.
  for (int i = index; i < Count() && GetField(i)->Typecode == ATypecode; ++i)
    --GetField(i)->TabOrder;
  RefreshTypeFields();
}

void TUserDefinedFieldMgr::ExchangeTabOrders(int AIndex, int AOtherIndex) {
  auto first = std::make_unique<TUserDefinedField>(*GetField(AIndex));
  auto second = std::make_unique<TUserDefinedField>(*GetField(AOtherIndex));
  std::swap(first->TabOrder, second->TabOrder);
  DeleteItem(std::max(AIndex, AOtherIndex));
  DeleteItem(std::min(AIndex, AOtherIndex));
  Insert(std::move(first));
  Insert(std::move(second));
  RefreshTypeFields();
}

void TUserDefinedFieldMgr::MoveUp(int ATypecode, int ATabOrder) {
  const int index = IndexOf(ATypecode, ATabOrder);
  if (index > 0 && GetField(index - 1)->Typecode == ATypecode)
    ExchangeTabOrders(index, index - 1);
}

void TUserDefinedFieldMgr::MoveDown(int ATypecode, int ATabOrder) {
  const int index = IndexOf(ATypecode, ATabOrder);
  if (index >= 0 && index + 1 < Count() && GetField(index + 1)->Typecode == ATypecode)
    ExchangeTabOrders(index, index + 1);
}

void TUserDefinedFieldMgr::AssignFrom(const TUserDefinedFieldMgr &AOther) {
  if (&AOther == this)
    return;
  Clear();
  for (int i = 0; i < AOther.Count(); ++i)
    Insert(std::make_unique<TUserDefinedField>(*AOther.GetField(i)));
  FTypeFields.SetTypecode(AOther.FTypeFields.Typecode());
  RefreshTypeFields();
}

void TUserDefinedFieldMgr::LoadItem(const QByteArray &ABlob, int APosition) {
  uint8_t item[UdfItemSize];
  if (ReadBlobBytes(ABlob, item, UdfItemSize, APosition) < UdfItemSize)
    return;
  TUserDefinedField definition;
  definition.FromBlobItem(item);
  try {
    AddField(definition);
  } catch (const EUserDefinedField &) {
    // A stored definition that no longer validates is dropped, as the editor would refuse it.
  }
}

void TUserDefinedFieldMgr::SaveItem(int AIndex, QByteArray &ABlob, int APosition) const {
  uint8_t item[UdfItemSize];
  GetField(AIndex)->ToBlobItem(item);
  if (WriteBlobBytes(ABlob, item, UdfItemSize, APosition) < UdfItemSize)
    throw EUserDefinedField(
        QStringLiteral("TUserDefinedFieldMgr.SaveItem: Error writing item (%1) to blob").arg(AIndex));
}

void TUserDefinedFieldMgr::AddItemFromText(int, const TDelimitedString &) {}

QString TUserDefinedFieldMgr::ItemToText(int) const { return {}; }

void TUserDefinedFieldMgr::CompareItem(int AIndex, const void *AOtherItem, QStringList &ALines) const {
  const TUserDefinedField &a = *GetField(AIndex);
  const TUserDefinedField &b = Field(AOtherItem);
  const QString suffix = QStringLiteral(" for user-defined field no.") + QString::number(AIndex);
  LogIntegerChange(a.Typecode, b.Typecode, QStringLiteral("Typecode") + suffix, ALines);
  LogIntegerChange(a.TabOrder, b.TabOrder, QStringLiteral("TabOrder") + suffix, ALines);
  LogStringChange(a.Caption, b.Caption, QStringLiteral("Caption") + suffix, ALines);
  LogIntegerChange(a.MaxChars, b.MaxChars, QStringLiteral("MaxChars") + suffix, ALines);
  LogFloatChange(QStringLiteral("MinValue") + suffix, ALines, a.MinValue, b.MinValue);
  LogFloatChange(QStringLiteral("MaxValue") + suffix, ALines, a.MaxValue, b.MaxValue);
  LogBooleanChange(a.AllowNegative, b.AllowNegative, QStringLiteral("AllowNegative") + suffix, ALines);
  LogIntegerChange(a.FieldType, b.FieldType, QStringLiteral("FieldType") + suffix, ALines);
  LogIntegerChange(a.Validation, b.Validation, QStringLiteral("Validation") + suffix, ALines);
  LogStringChange(a.Symbol, b.Symbol, QStringLiteral("Symbol") + suffix, ALines);
  LogStringChange(a.Units, b.Units, QStringLiteral("Units") + suffix, ALines);
  LogBooleanChange(a.Required, b.Required, QStringLiteral("Required") + suffix, ALines);
}

void TUserDefinedFieldMgr::LoadFromNetworkBlob(const QByteArray &ABlob) {
  Clear();
  int32_t version = 0;
  int offset = 0;
  if (ReadBlobTag(ABlob, DefinitionsTag, version, offset))
    LoadFromBlob(ABlob, offset);
  RefreshTypeFields();
}

QByteArray TUserDefinedFieldMgr::SaveToNetworkBlob() const {
  QByteArray blob;
  int offset = 0;
  WriteBlobTag(blob, DefinitionsTag, BlobVersion, offset);
  TqvSortedColl::Save(blob, offset);
  return blob;
}

void TUserDefinedFieldMgr::Load(const QString &ANtTableName) { Load(ANtTableName, WorkingDBAlias); }

void TUserDefinedFieldMgr::Load(const QString &ANtTableName, const QString &ADatabaseName) {
  Clear();
  TQuery query(ADatabaseName);
  query.SetSQL(QStringList{QStringLiteral("SELECT * FROM %1").arg(SqlIdentifier(ANtTableName)), QStringLiteral("WHERE RECTYPE=1")});
  query.Open();
  if (!query.IsEmpty())
    LoadFromNetworkBlob(query.FieldByName(QStringLiteral("UserDefinedFields")).AsBytes());
}

void TUserDefinedFieldMgr::Save(int ANetId) {
  TTable table(WorkingDBAlias, WorkingTableName(TNetworkTableKind::NT, ANetId));
  table.Open();
  SaveToTable(table, ANetId);
}

void TUserDefinedFieldMgr::SaveToTable(TTable &ATable, int ANetId) {
  if (!ATable.FindKey({ANetId, 0, 1}))
    throw EUserDefinedField(QStringLiteral("TUserDefinedFieldMgr.SaveToTable: Unable to locate NT record."));
  ATable.Edit();
  ATable.FieldByName(QStringLiteral("UserDefinedFields")).SetAsBytes(SaveToNetworkBlob());
  ATable.Post();
}

int MapSubElementTypeCode(int ACode) {
  switch (ACode) {
  case 141:
    return 6;
  case 142:
    return 22;
  case 143:
    return 4;
  default:
    return ACode;
  }
}
