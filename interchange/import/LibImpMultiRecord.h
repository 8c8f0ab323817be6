#pragma once

#include "interchange/import/LibImpCurves.h"
#include "interchange/import/LibImpKey.h"

#include <memory>
#include <vector>

class TLibImpKey_MR;
class TSecondCursor;
class TTwoWdgTransformerLibData;
class TqvSortedColl;

class TManufacturerList;

// The manufacturer catalogue of a kind, read once for the import's run: keys by the thousand
// would read the catalogue table as often.
const TManufacturerList &CachedManufacturers(int typeCode, int subclass);

// The fields of a line from the first on, as the text of a line of their own.
QString FieldsFrom(const TDelimitedString &line, int first);

// A child record of a multi-record key (a winding, a rating curve): read from its own line,
// checked, written as one data row of the key and compared with a stored row.
class TLibImpChild : public TLibImp_ {
public:
  // An owner is required: ELibImp_ without one.
  explicit TLibImpChild(TLibImpKey_MR *owner);
  // True when the record was read without error; errors go to messages.
  virtual bool ReadFields(const TDelimitedString &line, int lineNumber, QStringList &messages) = 0;
  // The child's own columns of its data row (the header is the key's).
  virtual void WriteDataColumns(TTable &row) const = 0;
  // True when the row differs; difference lines go to differences.
  virtual bool CompareWithRow(TDataSet &row, QStringList &differences) const = 0;
  // The value the key keeps its children sorted by (winding number, rating).
  virtual double SortValue() const = 0;

  QString MessagePrefix;

protected:
  TLibImpKey_MR &Owner() const { return *FOwner; }

private:
  TLibImpKey_MR *FOwner;
};

// A key stored as its main data row (record 0) and one data row per child record (1, 2, ...).
// Writing over a stored version first removes the version's rows above record 0, so a key
// with fewer children leaves none of the old ones behind.
class TLibImpKey_MR : public TLibImpKey {
public:
  using TLibImpKey::TLibImpKey;
  ~TLibImpKey_MR() override;
  bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow) override;
  void WriteToLibrary(TTable &keyTable, TTable &dataTable, const TLibraryWriter &writer) override;

  int ChildCount() const { return int(FChildren.size()); }
  TLibImpChild &Child(int index) const { return *FChildren[size_t(index)]; }
  // The first child whose sort value equals the value (FloatsEqual, tolerance 0), tried
  // against every child.
  TLibImpChild *FindChild(double value) const;

protected:
  virtual bool CompareData(TDataSet &keyRow, TDataSet &dataRow) = 0;
  // The rows after record 0: the children in order, as records 1, 2, ...
  virtual void WriteChildren(TTable &dataTable, const TLibraryWriter &writer);
  // Keeps the children sorted by their sort value; a later equal value goes after.
  void AddChild(std::unique_ptr<TLibImpChild> child);
  // Fills an empty list from a record's text (its count at the list's own field); errors are
  // the record's.
  bool LoadSortedList(TqvSortedColl &list, const QString &caption, const QString &text, int lineNumber);
  // Removes the version's rows when the key came with its id, and leaves the key row located
  // (or appended) and a new data row appended, both to be written.
  void LocateOrAppendRows(TTable &keyTable, TTable &dataTable) override;
  // A cursor on the stored rows of the key row's current version above record 0, in record
  // order, narrowed by bound key values.
  static std::unique_ptr<TSecondCursor> StoredChildRows(TDataSet &keyRow, TDataSet &dataRow);
  // Removes the version's rows from record number first on, by bound key values.
  void DeleteRowsFrom(TTable &dataTable, int first) const;
  // Stores the manufacturer into the main data row a device model has written.
  void WriteManufacturerAfterModel(TTable &dataTable, const TManufacturerList &list, const QString &name) const;
  // Runs a child reader with the key's line number and read-error flag those of the record.
  template <typename Read> bool ReadAsRecord(int lineNumber, Read read);

  std::vector<std::unique_ptr<TLibImpChild>> FChildren;
};

template <typename Read> bool TLibImpKey_MR::ReadAsRecord(int lineNumber, Read read) {
  Errors.clear();
  const int keyLine = LineNumber;
  LineNumber = lineNumber;
  FieldError = false;
  bool ok = false;
  try {
    ok = read() && !FieldError;
  } catch (...) {
    LineNumber = keyLine;
    throw;
  }
  LineNumber = keyLine;
  FieldError = !ok;
  return ok;
}

// Transformers (type code 4).
class TLibImpKey_Tx : public TLibImpKey_MR {
public:
  explicit TLibImpKey_Tx(const QString &keyName);
  int NumWindings() const { return FNumWindings; }
  int CoreConstInd() const { return FCoreConstInd; }
  virtual double GetWindingRatedKV(int winding) const = 0;
  virtual int GetWindingType(int winding) const = 0;

protected:
  bool ValidateBase();
  void CheckCoreConstruction(int type1, int type2);
  bool CompareBase(TDataSet &dataRow);

  float FQ = 0;
  float FE = 0;
  int FCoreConstInd = 0;
  float FCoreTertR = 0;
  float FCoreTertX = 0;
  int FNumWindings = 0;
  int FConvInd = 0;
};

class TLibImpChild_Wdg;

// "Transformer": 2 to 4 windings, each a "Winding" record.
class TLibImpKey_TxClassic : public TLibImpKey_Tx {
public:
  explicit TLibImpKey_TxClassic(const QString &keyName);
  bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber) override;
  bool Validate() override;
  double GetWindingRatedKV(int winding) const override;
  int GetWindingType(int winding) const override;
  void CheckWindingNumber(int n) const;
  const TLibImpChild_Wdg &GetWinding(int n) const;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;
};

class TLibImpChild_Wdg : public TLibImpChild {
public:
  static constexpr int FieldCount = 11;
  explicit TLibImpChild_Wdg(TLibImpKey_MR *owner);
  bool ReadFields(const TDelimitedString &line, int lineNumber, QStringList &messages) override;
  void Validate(QStringList &messages, bool &failed) override;
  void WriteDataColumns(TTable &row) const override;
  bool CompareWithRow(TDataSet &row, QStringList &differences) const override;
  double SortValue() const override { return WindingNum; }

  int WindingNum = 0;
  float KV = 0, MVA = 0;
  int WType = 0;
  float Angle = 0, R = 0, X = 0, R0 = 0, X0 = 0;
};

// "TransformerNameplate": a two-winding transformer given by its nameplate.
class TLibImpKey_TxNameplate : public TLibImpKey_Tx {
public:
  static constexpr double HvToLvImpedanceRatio = 0.5;
  explicit TLibImpKey_TxNameplate(const QString &keyName);
  ~TLibImpKey_TxNameplate() override;
  bool Validate() override;
  double GetWindingRatedKV(int winding) const override;
  int GetWindingType(int winding) const override;

protected:
  void ReadFields(const TDelimitedString &line) override;
  void WriteLibraryRecord(TTable &dataRow) override;
  void WriteChildren(TTable &dataTable, const TLibraryWriter &writer) override;
  bool CompareData(TDataSet &keyRow, TDataSet &dataRow) override;

private:
  std::unique_ptr<TTwoWdgTransformerLibData> MakeData() const;
  int FTypeHV = 0, FTypeLV = 0, FPhaseShift = 0, FRatUnits = 0;
  double FApparent = 0, FVoltHV = 0, FVoltLV = 0;
  int FZ1Method = 0, FZ0Method = 0;
  double FZ1 = 0, FXR1 = 0, FZ0 = 0, FXR0 = 0;
  double FPk = -99999, FP0 = -99999;
  std::unique_ptr<TTwoWdgTransformerLibData> FWritten;
};
