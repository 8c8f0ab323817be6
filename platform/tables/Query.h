#pragma once

#include "platform/tables/DataSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TDatabase;
class QDate;
class QDateTime;

// A named parameter of a query (":Name" in the SQL), matched without regard to case.
class TParam {
public:
  const QString &Name() const { return FName; }
  const QVariant &Value() const { return FValue; }
  bool IsNull() const { return !FValue.isValid() || FValue.isNull(); }
  void SetValue(const QVariant &value) { FValue = value; }
  void SetAsInteger(int value) { FValue = value; }
  void SetAsFloat(double value) { FValue = value; }
  void SetAsString(const QString &value) { FValue = value; }
  void SetAsBoolean(bool value) { FValue = value; }
  void SetAsDate(const QDate &value);
  void SetAsDateTime(const QDateTime &value);
  void SetAsBytes(const QByteArray &value) { FValue = value; }
  void Clear() { FValue = QVariant(); }

private:
  friend class TQuery;
  explicit TParam(QString name) : FName(std::move(name)) {}
  QString FName;
  QVariant FValue;
};

// An SQL statement over the table files of a database. The SQL is SQLite's, with two
// conventions that keep the engine's texts easy to carry over:
//  - a table is named by its file name: in double quotes ("ED000012000003.DB",
//    "MyLib_KT") or bare with its extension (kavrouser.db), after FROM, JOIN, INTO,
//    UPDATE or a comma of a FROM list; a double-quoted name ending in ".DB" anywhere.
//    The file is found in the query's database folder without regard to case and
//    attached for the query; a missing file raises EDBEngineError naming it.
//  - values are ":Name" parameters, bound, never written into the text. Any other
//    double-quoted text is an identifier (a field name); an unknown one is an error, so a
//    value written in double quotes can never match every row by naming a field.
// Open reads the whole result into memory and releases the files, so a browsed result
// holds no lock; the fields take the types and widths of the table fields they come from.
// A forward-only query (SetUnidirectional) holds one row at a time instead: Open reads the
// first, Next the one after; its tables stay locked (shared) until the last row has been
// passed or the query closes. It cannot go back or count its rows.
class TQuery : public TDataSet {
public:
  // While a hold lives on this thread, a query opened here keeps its tables' (shared) locks
  // and its read transaction from one opening to the next, until the hold ends: a loop that
  // opens the same few queries for thousands of keys takes the files once. For reading only:
  // whatever is held cannot be written meanwhile, by this program or another.
  class TReadHold {
  public:
    TReadHold();
    ~TReadHold();
    TReadHold(const TReadHold &) = delete;
    TReadHold &operator=(const TReadHold &) = delete;

  private:
    friend class TQuery;
    TReadHold *FOuter;
    std::vector<TQuery *> FHeld;
  };

  explicit TQuery(const TDatabase &database);
  // Database by alias or folder, through the default session, looked up at Prepare.
  explicit TQuery(const QString &databaseName);
  ~TQuery() override;

  // The SQL text; lines are joined with line breaks. Setting it closes and unprepares.
  void SetSQL(const QString &sql);
  void SetSQL(const QStringList &lines);
  void AddSQL(const QString &line);
  QString SQL() const;

  // A table of the query's own connection, made when the query is prepared and gone with
  // it: a lookup list joined to the table files without writing a file anywhere. The name
  // stands in the SQL as a table file does (bare or in double quotes) and is checked as
  // one; the values are bound.
  void AddTempTable(const QString &name, const QStringList &columns, std::vector<std::vector<QVariant>> rows);

  // Forward only, for a single pass over a long result; set while the query is closed.
  void SetUnidirectional(bool value);
  bool Unidirectional() const;

  TParam &ParamByName(const QString &name);
  int ParamCount();
  void Prepare();
  void Unprepare();
  bool Prepared() const;

  void Open() override;
  void Close() override;
  // Runs a statement that returns no rows; returns the number of rows it changed.
  int ExecSQL();

  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;
  int RecordCount() override;
  QString DisplayName() const override;

protected:
  const TSqlValue &CellValue(int field) override;
  void SetCellValue(int field, TSqlValue value) override;
  void StreamRows(const std::function<void(sqlite3_stmt *)> &visit) override;
  // Every value of the current row, read as CellValue reads them; there must be a current row.
  const std::vector<TSqlValue> &CurrentValues();
  // The values of the current row's columns first to first + count - 1 at the end of values.
  // A forward-only query reads those not read yet from its statement without copying them at
  // later steps: columns handed on for some rows only are not copied for every row.
  void AppendCurrentValues(int first, int count, std::vector<TSqlValue> &values);

private:
  bool StepCurrent();
  void EndStepping();
  void ReleaseHold();
  struct TPrivate;
  std::unique_ptr<TPrivate> d;
};
