#pragma once

#include "platform/tables/DBEngineError.h"
#include "platform/tables/TableSchema.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TField;
struct TSqlValue;
struct sqlite3_stmt;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// What tables and queries share: a current row, moves through the rows, and the fields
// of the current row by position or by name (without regard to case). Eof and Bof follow
// the engine: Eof turns true when Next finds no further row (the cursor stays on the
// last one), Bof after First or when Prior finds no earlier row; both on an empty set.
class TDataSet {
public:
  virtual ~TDataSet();
  TDataSet(const TDataSet &) = delete;
  TDataSet &operator=(const TDataSet &) = delete;

  virtual void Open() = 0;
  virtual void Close() = 0;
  bool Active() const { return FState != TDataSetState::dsInactive; }
  TDataSetState State() const { return FState; }

  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  bool Eof();
  bool Bof();
  virtual int RecordCount() = 0;
  bool IsEmpty();

  int FieldCount() const { return int(FFields.size()); }
  TField &Fields(int index);
  // Raises EDBEngineError (UnknownName) naming the table when there is no such field.
  TField &FieldByName(const QString &name);
  // A name written in the code: found once per place that names it, not once per row. The
  // name's text decides, by the same rule as the other lookups, wherever it lies.
  TField &FieldByName(const char *name);
  // The fields of a table of names written in the code (a static array that lasts as long
  // as the program), in its order: found by name once while the layout stands, then known
  // again by the table's address. A walk that reads the same fields at every row looks them
  // up once. Raises as FieldByName for a name the dataset lacks.
  template <size_t N> TField *const *FieldsByName(const char *const (&names)[N]) { return FieldsByName(names, N); }
  TField *const *FieldsByName(const char *const *names, size_t count);
  TField *FindField(const QString &name);
  const std::vector<TFieldDef> &FieldDefs() const { return FFieldDefs; }
  // The name used in messages: the table's file name, or "query".
  virtual QString DisplayName() const = 0;

protected:
  TDataSet();
  void SetFieldLayout(std::vector<TFieldDef> defs);
  // The value of a field in the current row (or the edit buffer while editing); a null
  // value when there is no current row.
  virtual const TSqlValue &CellValue(int field) = 0;
  // Writes into the edit buffer; raises when the cursor is not editing.
  virtual void SetCellValue(int field, TSqlValue value) = 0;
  // Brings the cursor up to date before a read (a detail table following its master).
  virtual void Synchronize() {}
  // Steps through every row the dataset shows, in its order, with one statement whose
  // columns are the fields: the straight path for moving many rows.
  virtual void StreamRows(const std::function<void(sqlite3_stmt *)> &visit) = 0;
  [[noreturn]] void Raise(TDBErrorKind kind, const QString &text) const;

  TDataSetState FState = TDataSetState::dsInactive;
  // Counts the field layouts set, so that positions looked up by name can be kept until
  // the next one.
  unsigned FLayoutStamp = 0;
  bool FEof = true;
  bool FBof = true;

private:
  friend class TField;
  friend class TBatchMove;
  std::vector<TFieldDef> FFieldDefs;
  std::vector<std::unique_ptr<TField>> FFields;
  QHash<QString, int> FFieldIndex; // upper-case name -> position
  std::vector<QByteArray> FUpperNames; // by position
  std::vector<QByteArray> FSpelledNames; // by position, as the fields are named
  // The positions of names asked for by address, in open addressing (a power of two long):
  // a walk asks for the same few names of a dataset at every row.
  struct TNamedAt {
    const char *Name = nullptr;
    int Index = -1;
  };
  bool SpellsField(const char *name, size_t index) const;
  void RememberName(const char *name, int index);
  std::vector<TNamedAt> FNamedAt;
  size_t FNamedCount = 0;
  struct TNamedFields {
    const char *const *Names;
    size_t Count;
    std::vector<TField *> Fields;
  };
  std::vector<TNamedFields> FNamedFields; // of the current layout
};
