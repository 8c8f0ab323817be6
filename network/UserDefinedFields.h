#pragma once

#include "components/Collections.h"
#include "platform/base/Exception.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QByteArray;
class TDataSet;
class TTable;

KAVRO_EXCEPTION(EUserDefinedField, Exception)

// A limit, a maximum number of characters or a value that is not set, as an integer or as a
// 32-bit float.
constexpr int32_t UdfNotSet = -301293;
constexpr int MaxUserDefinedFields = 10;
// Size of one stored definition.
constexpr int UdfItemSize = 72;
constexpr int UdfCaptionMax = 30;
constexpr int UdfSymbolMax = 5;
constexpr int UdfUnitsMax = 4;
constexpr int UdfMaxCharsLimit = 150;

enum TUdfFieldType : uint8_t { ftUdfNotSet, ftUdfFloat, ftUdfInteger, ftUdfString };

// One extra data field that a network defines for an element kind, with the value an
// element holds for it. Validation rules are the range checks of the numeric edits.
class TUserDefinedField {
public:
  TUserDefinedField();

  // Raises EUserDefinedField with the first check that fails.
  void ValidateDefinition() const;
  void ValidateMaxChars() const;
  void ValidateMaximum() const;
  void ValidateMinimum() const;
  // Checks the current value: required, and numbers against the rule and limits.
  void ValidateValue() const;

  const QString &GetValueText() const { return FValue; }
  void SetValueText(const QString &AValue);
  // UdfNotSet for an empty value; a text that is not a number is cleared and reads as UdfNotSet.
  int32_t GetValueAsInteger();
  double GetValueAsFloat();
  void SetValueFromInteger(int32_t AValue);
  void SetValueFromFloat(double AValue);

  QString GetCaptionWithUnits(bool AAddColon) const;
  QString FieldTypeText() const;
  QString FieldTypeName() const;
  void SetFieldTypeName(const QString &AName);
  QString ValidationName() const;
  void SetValidationName(const QString &AName);
  QString MaxCharsText() const;
  QString MinValueText() const;
  QString MaxValueText() const;

  int32_t Number() const { return FNumber; }
  // Sets the number and the field name that goes with it.
  void SetNumber(int32_t ANumber);
  const QString &FieldName() const { return FFieldName; }
  // Copies the definition and the number, not the value.
  void Assign(const TUserDefinedField &AOther);
  // The 72-byte stored item; texts longer than their slots are cut.
  void ToBlobItem(uint8_t *AItem) const;
  void FromBlobItem(const uint8_t *AItem);

  int32_t Typecode = 0;
  int32_t TabOrder = -1;
  int32_t MaxChars = UdfNotSet;
  float MinValue = float(UdfNotSet);
  float MaxValue = float(UdfNotSet);
  uint8_t FieldType = ftUdfNotSet;
  uint8_t Validation = 0;
  QString Caption;
  bool AllowNegative = false;
  bool Required = false;
  QString Symbol;
  QString Units;

private:
  int32_t FNumber = 0;
  QString FFieldName;
  QString FValue;
};

// Orders definitions by type code, then tab order.
int CompareFieldOrder(const TUserDefinedField &ALeft, const TUserDefinedField &ARight);

// The definitions of one element kind in tab order, with the values of one element. The list
// keeps the fields given to it; the manager's list of one kind only refers to its definitions.
class TUserDefinedFieldColl {
public:
  TUserDefinedFieldColl();
  ~TUserDefinedFieldColl();
  TUserDefinedFieldColl(const TUserDefinedFieldColl &) = delete;
  TUserDefinedFieldColl &operator=(const TUserDefinedFieldColl &) = delete;

  int Count() const { return int(FItems.size()); }
  // Null for an index outside the list.
  TUserDefinedField *GetItem(int AIndex) const;
  int Typecode() const { return FTypecode; }
  void SetTypecode(int ATypecode) { FTypecode = ATypecode; }
  bool HasValues() const { return FHasValues; }
  void Clear();
  // Puts the field at its place and keeps it.
  void Add(std::unique_ptr<TUserDefinedField> AField);
  // Puts a field at its place that its owner keeps.
  void AddReference(TUserDefinedField &AField);
  // Holds copies of its own of the other list's fields.
  void Assign(const TUserDefinedFieldColl &AOther);

  TUserDefinedField *FindByCaption(const QString &ACaption) const;
  void SetValueByCaption(const QString &ACaption, const QString &AValue);

  // Reads the element row's UDFVALUES.
  void LoadValues(TDataSet &ARow);
  // Writes UDFVALUES of the row, putting it into edit mode first; the caller posts.
  void SaveValues(TTable &ARow) const;
  // A blob without its tag holds no values; a count the blob cannot hold raises EBlobRoutines.
  void LoadValuesFromBlob(const QByteArray &ABlob);
  QByteArray SaveValuesToBlob() const;

private:
  void Place(TUserDefinedField *AField);

  std::vector<TUserDefinedField *> FItems;
  std::vector<std::unique_ptr<TUserDefinedField>> FOwned;
  int FTypecode = 0;
  bool FHasValues = false;
};

// The definitions of a network, kept in its network record (UserDefinedFields), ordered by
// type code and tab order, with the list of the element kind last asked for.
class TUserDefinedFieldMgr : public TqvSortedColl {
public:
  TUserDefinedFieldMgr();
  ~TUserDefinedFieldMgr() override;

  TUserDefinedField *GetField(int AIndex) const;
  // These keep the list of the current kind in step.
  void Clear();
  void DeleteItem(int AIndex);
  // Numbers a definition without one, validates it and adds a copy.
  void AddField(TUserDefinedField &ADefinition);
  void AssignFreeNumber(TUserDefinedField &ADefinition) const;
  void ValidateField(const TUserDefinedField &ADefinition) const;
  void CheckTabOrderUnique(const TUserDefinedField &ADefinition) const;
  void CheckCaptionUnique(const TUserDefinedField &ADefinition) const;

  // Shared: it changes with the next call for another kind, and the caller must not free it.
  TUserDefinedFieldColl &GetFieldsOfType(int ATypecode);
  void RefreshTypeFields();
  int NextTabOrder(int ATypecode) const;
  TUserDefinedField *FindByTabOrder(int ATypecode, int ATabOrder) const;
  bool HasCaption(int ATypecode, const QString &ACaption) const;

  void DeleteType(int ATypecode);
  // Later fields of the group move up one place.
  void DeleteField(int ATypecode, int ATabOrder);
  void MoveUp(int ATypecode, int ATabOrder);
  void MoveDown(int ATypecode, int ATabOrder);
  void AssignFrom(const TUserDefinedFieldMgr &AOther);

  // Reads the network record (RECTYPE 1) of the named NT table in the working database.
  void Load(const QString &ANtTableName);
  // The same from a table in the database of the alias or folder given.
  void Load(const QString &ANtTableName, const QString &ADatabaseName);
  // Definitions that no longer validate are dropped; a blob without the tag holds none.
  void LoadFromNetworkBlob(const QByteArray &ABlob);
  QByteArray SaveToNetworkBlob() const;
  void Save(int ANetId);
  // Writes the definitions into the network record (NETID, 0, 1) of an open NT table.
  void SaveToTable(TTable &ATable, int ANetId);

protected:
  int CompareItems(const void *ALeft, const void *ARight) const override;
  void CompareItem(int AIndex, const void *AOtherItem, QStringList &ALines) const override;
  void LoadItem(const QByteArray &ABlob, int APosition) override;
  void SaveItem(int AIndex, QByteArray &ABlob, int APosition) const override;
  void AddItemFromText(int AFirstFieldIndex, const TDelimitedString &ALine) override;
  QString ItemToText(int AIndex) const override;

private:
  int IndexOf(int ATypecode, int ATabOrder) const;
  void ExchangeTabOrders(int AIndex, int AOtherIndex);

  TUserDefinedFieldColl FTypeFields;
};

// The group of user-defined fields of a result-selection kind.
int MapSubElementTypeCode(int ACode);
