#pragma once

#include "foundation/ImpObj.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDataSet;
class TDelimitedString;
class TLibImport;
class TTable;
struct TLibraryWriter;

KAVRO_EXCEPTION(ELibImpKey, Exception)

class TLibImpKey;
// Finds an imported key by type code and name (TLibImport::FindKey); nullptr when none.
using TLibImpKeyFinder = std::function<TLibImpKey *(int typeCode, const QString &name)>;

// One key record of a library import file: what every key has (name, id and version,
// description, memo, documents), the common fields of its record, their checks, the
// comparison with a key of the library, and the key row and main data row it writes. Each
// kind adds the reading, checks, comparison and data columns of its own values.
class TLibImpKey : public TImpObj {
public:
  static constexpr int CommonFieldCount = 9;
  static constexpr int MaxKeyNameLength = 12;
  static constexpr int MaxDescriptionLength = 80;
  static constexpr double RowVersion = 13.0;

  explicit TLibImpKey(const QString &keyName);
  ~TLibImpKey() override;

  // The importer's only entry for reading a key record; true when read without error.
  bool LoadFromLine(const TDelimitedString &line, int lineNumber);
  // A child record the importer hands to its parent; a kind without records of its own
  // refuses every one with a line error.
  virtual bool LoadChildRecord(const QString &keyword, const TDelimitedString &line, int lineNumber);
  virtual void ResolveReferences(const TLibImpKeyFinder &finder, TLibImport &importer);
  // A key naming other keys of the file is validated after them, its references resolved to
  // the ids they were given.
  virtual bool RefersToOtherKeys() const { return false; }
  virtual bool Validate();
  // True when the key differs from the library's current rows; fills Differences.
  virtual bool CompareWithExisting(TDataSet &keyRow, TDataSet &dataRow);
  // Writes the key row and the main data row, once. The rows are located and edited when the
  // key came with a key id, else appended.
  virtual void WriteToLibrary(TTable &keyTable, TTable &dataTable, const TLibraryWriter &writer);

  // The packed key code of the library (id in the high 16 bits, version in the low 16).
  int32_t GetKeyCode() const;
  void SetKeyID(int id);
  void SetKeyIDAndVersion(int id, int version);
  void SetNewKeyName(const QString &name) { FNameToWrite = name; }

  const QString &KeyName() const { return FName; }
  const QString &UpperName() const { return FUpperName; }
  const QString &NameToWrite() const { return FNameToWrite; }
  int KeyID() const { return FKeyID; }
  int KeyVersion() const { return FKeyVersion; }
  bool CameWithKeyID() const { return FCameWithKeyID; }
  int Subclass() const { return FSubclass; }
  const QStringList &MemoLines() const { return FMemoLines; }
  const QString &DocumentNames() const { return FDocumentNames; }
  const QStringList &Differences() const { return FDifferences; }
  const QDate &StartDate() const { return FStartDate; }
  const QString &StartId() const { return FStartId; }
  bool ToBeWritten = true;
  // The importer's ImportFileVersion, for the kinds whose fields follow the file's version.
  QString ImportFileVersion;

protected:
  virtual void ReadFields(const TDelimitedString &line) = 0;
  virtual void WriteLibraryRecord(TTable &dataRow) = 0;
  // Leaves the key row and the main data row to be written: located and edited, or appended.
  virtual void LocateOrAppendRows(TTable &keyTable, TTable &dataTable);
  void WriteKeyRow(TTable &keyRow, const TLibraryWriter &writer);
  void WriteDataRowHeader(TTable &dataRow, int recNumber, const TLibraryWriter &writer);

  bool AddDifference(const QString &name, const QString &newValue, const QString &oldValue);
  bool CompareInt(const QString &name, int fileValue, int libraryValue);
  bool CompareFloat(const QString &name, double libraryValue, double fileValue);
  bool CompareText(const QString &name, const QString &fileText, const QString &libraryText);

  // A real field that may hold "Qel_none" (case ignored), read as 0.
  double ReadFloatOrNone(const TDelimitedString &line, int index, const QString &fieldName);
  // An integer field that may hold "Qel_none", read as 0.
  int ReadIntOrNone(const TDelimitedString &line, int index, const QString &fieldName);

  int FSubclass = 0;
  QStringList FDifferences;

private:
  QString FName;
  QString FUpperName;
  QString FNameToWrite;
  int FKeyID = 0;
  int FKeyVersion = 1;
  bool FCameWithKeyID = false;
  QStringList FMemoLines;
  QString FDocumentNames;
  QDate FStartDate;
  QString FStartId;
};

// The key kind of a record keyword: its type code and how its object is made.
struct TLibImpKeyKind {
  int TypeCode = 0;
  std::function<std::unique_ptr<TLibImpKey>(const QString &keyName)> Create;
};
// A child record keyword: its level (1 to 3) and the type code of its parent key.
struct TLibImpChildKind {
  int Level = 0;
  int ParentTypeCode = 0;
};
// The keywords of key and child records, compared without regard to case. The kinds of the
// lines, cables, series elements, tap changers, shunts, harmonic sources, curves and machines
// are there from the start; other kinds add theirs.
void RegisterLibImpKeyKind(const QString &keyword, TLibImpKeyKind kind);
void RegisterLibImpChildKind(const QString &keyword, TLibImpChildKind kind);
const TLibImpKeyKind *FindLibImpKeyKind(const QString &keyword);
const TLibImpChildKind *FindLibImpChildKind(const QString &keyword);
// The key object of a keyword, nullptr for one that is no key record.
std::unique_ptr<TLibImpKey> CreateLibKeyObject(const QString &keyword, const QString &keyName);
