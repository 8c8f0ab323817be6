/*
 * Runs one SQL statement over table files by attaching each file to a private in-memory SQLite
 * connection and rewriting the text to name the attached tables. Prepare builds the connection,
 * the temp tables and the statement, in that order; opening or executing then locks the files,
 * binds the parameters and steps the statement. A normal opening copies the whole result into
 * Rows, while a forward-only one keeps the statement on its current row and copies columns as they
 * are read. All of this state lives in TPrivate, and Unprepare takes it down before the text or
 * the temp tables change.
 */
#include "platform/tables/Query.h"

#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/TableFile.h"
#include "platform/tables/TableLock.h"
#include "platform/tables/TableNames.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

// Defined here because the header only declares QDate and QDateTime, and converting them to a
// QVariant needs the full types.
void TParam::SetAsDate(const QDate &value) { FValue = value; }
void TParam::SetAsDateTime(const QDateTime &value) { FValue = value; }

namespace {

// A table file attached to the query's connection. Shape is read right after attaching and later
// gives the result columns their types and widths.
struct TAttached {
  QString Path;
  QString Display;
  std::string Schema;
  TTableSchema Shape;
};

// Keywords after which a table name follows, and those that end a FROM list.
bool IsTableKeyword(const QString &w) {
  static const QStringList words{"FROM", "JOIN", "INTO", "UPDATE", "TABLE"};
  return words.contains(w, Qt::CaseInsensitive);
}

bool EndsFromList(const QString &w) {
  // Once one of these words is met, a comma no longer announces a table: in FROM A.DB ORDER BY X,
  // Y the Y must stay a field.
  static const QStringList words{"WHERE", "GROUP", "ORDER", "HAVING", "LIMIT", "UNION", "EXCEPT", "INTERSECT",
                                 "ON",    "USING", "SET",   "VALUES", "SELECT", "WINDOW", "DEFAULT"};
  return words.contains(w, Qt::CaseInsensitive);
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

struct TQuery::TPrivate {
  // The values one statement fills a query's own table with, well within the engine's limit
  // of bound values.
  static constexpr size_t MaxTempRowValues = 500;
  // Kept apart from the connection, so the same lists can be made again at each preparation.
  struct TTempTable {
    QString Name;
    QStringList Columns;
    std::vector<std::vector<QVariant>> Rows;
  };
  std::optional<TDatabase> Db;
  std::vector<TTempTable> TempTables;
  QString DatabaseName;
  QStringList Lines;
  std::vector<std::unique_ptr<TParam>> Params; // in order of first use
  std::vector<int> ParamSlots;                 // SQL parameter number -> index in Params
  std::unique_ptr<TSqliteConnection> Conn;
  sqlite3_stmt *Stmt = nullptr;
  std::vector<TAttached> Tables;
  std::vector<std::vector<TSqlValue>> Rows;
  int Pos = -1;
  // Forward only: the current row, the statement while it has rows left and the locks it holds.
  // A column is taken from the statement when first read; from then on each step copies it.
  bool Unidirectional = false;
  std::vector<TSqlValue> Current;
  std::vector<char> Taken;   // the current row's columns copied into Current
  std::vector<char> Learned; // the columns read in this opening, copied at each step
  bool Stepping = false;
  std::vector<TTableLock> HeldLocks;
  // Under a read hold: the hold, the tables' locks and whether the read transaction is open.
  TQuery::TReadHold *Hold = nullptr;
  std::vector<TTableLock> HoldLocks;
  bool InRead = false;
  QString Display = QStringLiteral("query");

  TDatabase Database() const { return Db ? *Db : TSession::Default().Database(DatabaseName); }

  TParam &Param(const QString &name) {
    for (auto &p : Params)
      if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
        return *p;
    Params.push_back(std::unique_ptr<TParam>(new TParam(name)));
    return *Params.back();
  }

  // Param creates a missing parameter first, so the search finds it and -1 does not reach
  // ParamSlots.
  int ParamIndex(const QString &name) {
    Param(name);
    for (size_t i = 0; i < Params.size(); ++i)
      if (Params[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
        return int(i);
    return -1;
  }

  const TTempTable *FindTempTable(const QString &name) const {
    for (const auto &t : TempTables)
      if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
        return &t;
    return nullptr;
  }

  void CreateTempTables() {
    for (const auto &t : TempTables) {
      QStringList columns, marks;
      for (const QString &c : t.Columns) {
        columns << SqlIdentifier(c);
        marks << QStringLiteral("?");
      }
      const QString table = QStringLiteral("temp.") + SqlIdentifier(t.Name);
      Conn->Exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(table, columns.join(QLatin1Char(','))).toStdString());
      // Many rows to a statement, in one transaction for them all: a list of thousands is
      // made at once. A failure closes the connection, which drops them.
      const size_t width = size_t(t.Columns.size());
      // At least one row goes into each statement, however wide. With 3 columns a batch is 500 / 3
      // = 166 rows, or 498 values, so 400 rows go in as 166, 166 and 68; with 600 columns it is
      // one row.
      const size_t batch = std::max<size_t>(1, MaxTempRowValues / std::max<size_t>(width, 1));
      const std::string row = "(" + marks.join(QLatin1Char(',')).toStdString() + ")";
      const auto insertOf = [&](size_t rows) {
        std::string sql = "INSERT INTO " + table.toStdString() + " VALUES " + row;
        for (size_t r = 1; r < rows; ++r)
          sql += "," + row;
        return Conn->Prepare(sql);
      };
      Conn->Begin(TSqliteConnection::TBegin::Deferred);
      std::vector<TSqlValue> values;
      for (size_t first = 0; first < t.Rows.size(); first += batch) {
        const size_t rows = std::min(batch, t.Rows.size() - first);
        values.clear();
        for (size_t r = first; r < first + rows; ++r) {
          // A row shorter than the column list is filled up with nulls, and values beyond it are
          // left out, so the count bound matches the marks in the statement.
          for (size_t c = 0; c < width; ++c)
            values.push_back(c < t.Rows[r].size() ? TSqlValue::FromVariant(t.Rows[r][c]) : TSqlValue());
        }
        sqlite3_stmt *insert = insertOf(rows);
        TSqliteConnection::BindAll(insert, values);
        Conn->Run(insert);
      }
      Conn->CommitWork();
    }
  }

  // Gives the name the rewritten SQL uses for a table, attaching its file on first use. A temp
  // table wins over a file of the same name.
  std::string AttachTable(const QString &name, const TDatabase &db) {
    if (FindTempTable(name))
      return "temp." + SqlIdentifierUtf8(name);
    const QString path = db.TablePath(name);
    const QString display = QFileInfo(path).fileName();
    // A file named twice, as in a self join, is attached once and both mentions share its schema.
    for (const auto &t : Tables)
      if (t.Path == path)
        return t.Schema + ".t";
    // Checked before ATTACH, because SQLite can create a database for a path that does not exist
    // instead of reporting it.
    if (!QFileInfo(path).isFile())
      throw EDBEngineError(TDBErrorKind::Missing, display, QStringLiteral("Table does not exist"));
    // Ten is SQLite's default limit for attached databases; checking here gives an error that
    // names the table.
    if (Tables.size() >= 10)
      throw EDBEngineError(TDBErrorKind::Other, display, QStringLiteral("A query can use at most ten tables"));
    TAttached t;
    t.Path = path;
    t.Display = display;
    // The count of tables so far makes the name unique: s0, s1 and so on. Tables is emptied
    // whenever the connection is replaced, so the numbers start again with it.
    t.Schema = "s" + std::to_string(Tables.size());
    sqlite3_stmt *attach = Conn->Prepare("ATTACH DATABASE ? AS " + t.Schema);
    BindValue(attach, 1, TSqlValue::FromText(path));
    Conn->SetTableName(display);
    Conn->Run(attach);
    t.Shape = ReadSchema(*Conn, t.Schema);
    Conn->Exec("PRAGMA " + t.Schema + (db.IsPrivate() ? ".synchronous=OFF" : ".synchronous=FULL"));
    // Added only after attaching and reading the schema have worked, so each entry in Tables can
    // be used by LockTables and ReadOrigins.
    Tables.push_back(std::move(t));
    return Tables.back().Schema + ".t";
  }

  // Rewrites the SQL: table file names become attached tables, ":Name" parameters
  // numbered ones. Everything else passes unchanged.
  std::string Translate(const QString &sql, const TDatabase &db) {
    // One pass from left to right, with two flags: expectTable means the next name is a table,
    // inFromList means a comma brings another one. SELECT a FROM "X.DB", y.db WHERE a = :K becomes
    // SELECT a FROM s0.t, s1.t WHERE a = ?1.
    std::string out;
    bool expectTable = false;
    bool inFromList = false;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    const auto tableRef = [&](const QString &name) {
      out += AttachTable(name, db);
      expectTable = false;
    };
    while (i < n) {
      const QChar c = sql[i];
      // Space leaves expectTable as it is, so a table name may stand on the line after its
      // keyword.
      if (c.isSpace()) {
        out += ' ';
        ++i;
      } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
        // The comment is dropped but its line break is not, which then becomes a space and keeps
        // the words on both sides apart.
        while (i < n && sql[i] != QLatin1Char('\n'))
          ++i;
      } else if (c == QLatin1Char('\'')) {
        const qsizetype start = i++;
        while (i < n) {
          if (sql[i] == QLatin1Char('\'')) {
            // A doubled quote is part of the literal and does not end it. Literals are copied
            // unchanged, so a colon or a keyword inside one is not translated.
            if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
              i += 2;
              continue;
            }
            break;
          }
          ++i;
        }
        ++i;
        out += sql.mid(start, i - start).toStdString();
        expectTable = false;
      } else if (c == QLatin1Char('"')) {
        QString name;
        ++i;
        while (i < n) {
          if (sql[i] == QLatin1Char('"')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char('"')) {
              name += QLatin1Char('"');
              i += 2;
              continue;
            }
            break;
          }
          name += sql[i++];
        }
        ++i;
        // A name ending in .DB is a table even outside a FROM list, which lets a field be
        // qualified by its file: "X.DB"."Name" becomes s0.t followed by a dot and the quoted
        // field.
        if (expectTable || name.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
          tableRef(name);
        else
          out += SqlIdentifierUtf8(name);
      } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
        qsizetype j = i + 1;
        while (j < n && IsWordChar(sql[j]))
          ++j;
        // Each use of a parameter gets a number of its own, while its value is stored once: two
        // uses of :K give ?1 and ?2, and both slots hold the same index in Params.
        const int index = ParamIndex(sql.mid(i + 1, j - i - 1));
        ParamSlots.push_back(index);
        out += "?" + std::to_string(ParamSlots.size());
        i = j;
        expectTable = false;
      } else if (IsWordChar(c)) {
        qsizetype j = i;
        // Dots belong to the word, so kavrouser.db arrives as one table name and an alias with its
        // field, as in a.Name, passes through in one piece.
        while (j < n && (IsWordChar(sql[j]) || sql[j] == QLatin1Char('.')))
          ++j;
        const QString word = sql.mid(i, j - i);
        i = j;
        if (expectTable) {
          tableRef(word);
          continue;
        }
        if (IsTableKeyword(word)) {
          expectTable = true;
          // Only FROM and JOIN start a list whose commas bring tables. After INTO or UPDATE a
          // comma separates columns, as in INSERT INTO X.DB (A, B).
          inFromList = word.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0 ||
                       word.compare(QLatin1String("JOIN"), Qt::CaseInsensitive) == 0;
        } else if (EndsFromList(word)) {
          inFromList = false;
        }
        out += word.toStdString();
      } else {
        // Any other character cancels the expectation, so in FROM (SELECT the word after the
        // bracket is read as a keyword and not as a table.
        if (c == QLatin1Char(',') && inFromList)
          expectTable = true;
        else
          expectTable = false;
        if (c == QLatin1Char(')') || c == QLatin1Char(';'))
          inFromList = false;
        out += QString(c).toStdString();
        ++i;
      }
    }
    return out;
  }

  // The result columns as the statement names them, with the type and width of the table
  // column each comes from; read once per prepared statement, as they cannot change between
  // runs of it. A computed column (Computed) takes its type from each result's values.
  std::vector<TFieldDef> Origins;
  std::vector<bool> Computed;
  bool OriginsRead = false;

  void ReadOrigins() {
    Origins.clear();
    Computed.clear();
    const int count = sqlite3_column_count(Stmt);
    for (int c = 0; c < count; ++c) {
      TFieldDef f;
      f.Name = QString::fromUtf8(sqlite3_column_name(Stmt, c));
      f.Type = TFieldType::ftMemo;
      // SQLite gives null for both names when the column is an expression. A temp table's column
      // has a schema that is not in Tables, so it counts as computed too.
      const char *schema = sqlite3_column_database_name(Stmt, c);
      const char *origin = sqlite3_column_origin_name(Stmt, c);
      bool known = false;
      if (schema && origin)
        for (const auto &t : Tables)
          if (t.Schema == schema) {
            const int i = FieldIndexOf(t.Shape, QString::fromUtf8(origin));
            if (i >= 0) {
              f.Type = t.Shape.Fields[i].Type;
              f.Width = t.Shape.Fields[i].Width;
              known = true;
            }
          }
      // Two result columns of one name are told apart as the engine did: NAME, NAME_1.
      const QString base = f.Name;
      // The suffix grows until the name is free, without regard to case: a third NAME finds NAME
      // and NAME_1 taken and becomes NAME_2.
      for (int k = 1; std::any_of(Origins.begin(), Origins.end(),
                                  [&f](const TFieldDef &d) { return d.Name.compare(f.Name, Qt::CaseInsensitive) == 0; });
           ++k)
        f.Name = base + QLatin1Char('_') + QString::number(k);
      Origins.push_back(f);
      Computed.push_back(!known);
    }
    OriginsRead = true;
  }

  std::vector<TFieldDef> ResultFields() {
    if (!OriginsRead)
      ReadOrigins();
    // A copy, so that the types worked out from this result do not stay in Origins for the next
    // opening.
    std::vector<TFieldDef> defs = Origins;
    for (size_t c = 0; c < defs.size(); ++c) {
      if (!Computed[c])
        continue;
      // The highest Kind found in the rows decides, so the order of the Kind values matters here.
      // Where Rows is empty or holds only nulls the column is a memo; a forward-only opening does
      // not fill Rows.
      int kind = TSqlValue::vkNull;
      for (const auto &row : Rows)
        kind = std::max<int>(kind, row[c].Kind);
      defs[c].Type = kind == TSqlValue::vkInteger ? TFieldType::ftInteger
                     : kind == TSqlValue::vkReal  ? TFieldType::ftFloat
                     : kind == TSqlValue::vkBlob  ? TFieldType::ftBlob
                                                   : TFieldType::ftMemo;
    }
    return defs;
  }

  void Bind() {
    // SQLite refuses to bind to a statement that has been stepped and not reset. Its parameters
    // count from 1 and ParamSlots from 0, hence the slot + 1 below.
    sqlite3_reset(Stmt);
    sqlite3_clear_bindings(Stmt);
    for (size_t slot = 0; slot < ParamSlots.size(); ++slot) {
      const TParam &p = *Params[ParamSlots[slot]];
      BindValue(Stmt, int(slot) + 1, TSqlValue::FromVariant(p.Value()));
    }
  }

  // Locks are taken in the order the SQL first names the files, and belong to the caller, who
  // decides how long they last.
  std::vector<TTableLock> LockTables() const {
    std::vector<TTableLock> locks;
    for (const auto &t : Tables)
      locks.emplace_back(t.Path, false, t.Display);
    return locks;
  }
};

TQuery::TQuery(const TDatabase &database) : d(std::make_unique<TPrivate>()) { d->Db = database; }

TQuery::TQuery(const QString &databaseName) : d(std::make_unique<TPrivate>()) { d->DatabaseName = databaseName; }

// Unprepare also takes the query out of its read hold, which would otherwise keep a pointer to a
// destroyed query.
TQuery::~TQuery() { Unprepare(); }

void TQuery::SetSQL(const QString &sql) { SetSQL(QStringList{sql}); }

void TQuery::SetSQL(const QStringList &lines) {
  Unprepare();
  d->Lines = lines;
}

void TQuery::AddSQL(const QString &line) {
  Unprepare();
  d->Lines << line;
}

QString TQuery::SQL() const { return d->Lines.join(QLatin1Char('\n')); }

// The temp tables are made during Prepare, so a new one needs the query prepared again.
void TQuery::AddTempTable(const QString &name, const QStringList &columns, std::vector<std::vector<QVariant>> rows) {
  Unprepare();
  CheckedTableName(name);
  d->TempTables.push_back({name, columns, std::move(rows)});
}

// Prepares first, because the parameters are found by translating the SQL. The reference lasts
// until the next preparation, which builds new TParam objects and copies the values over by name.
TParam &TQuery::ParamByName(const QString &name) {
  if (!Prepared())
    Prepare();
  for (auto &p : d->Params)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
      return *p;
  throw EDBEngineError(TDBErrorKind::UnknownName, d->Display, QStringLiteral("Parameter not found: ") + name);
}

int TQuery::ParamCount() {
  if (!Prepared())
    Prepare();
  return int(d->Params.size());
}

bool TQuery::Prepared() const { return d->Stmt != nullptr; }

void TQuery::Prepare() {
  if (Prepared())
    return;
  const TDatabase db = d->Database();
  TSqliteConnection::TOptions o;
  o.Durable = false;
  o.LockTimeoutMs = db.Session().LockTimeoutMs();
  // The main database is only in memory; the table files are attached to it by Translate.
  d->Conn = std::make_unique<TSqliteConnection>(QStringLiteral(":memory:"), d->Display, o, true);
  // Values given earlier survive a new SQL text when the parameter keeps its name.
  std::vector<std::unique_ptr<TParam>> old = std::move(d->Params);
  d->Params.clear();
  // Translate numbers parameters by the size of ParamSlots, so slots left from an earlier text
  // would make the first one start too high.
  d->ParamSlots.clear();
  d->Tables.clear();
  try {
    // Temp tables must exist and files must be attached before sqlite3_prepare_v2, which looks up
    // each table and column. Translate does the attaching as it rewrites.
    d->CreateTempTables();
    const std::string sql = d->Translate(SQL(), db);
    QStringList names;
    for (const auto &t : d->Tables)
      names << t.Display;
    d->Display = names.isEmpty() ? QStringLiteral("query") : names.join(QStringLiteral(", "));
    // AttachTable set the name of one file at a time; from here on errors name all the tables of
    // the query.
    d->Conn->SetTableName(d->Display);
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(d->Conn->Handle(), sql.c_str(), int(sql.size()), &d->Stmt, &tail);
    if (rc != SQLITE_OK)
      d->Conn->Fail(rc);
    // Stmt stays null when the text holds no statement. After the first statement only spaces and
    // semicolons may follow: SELECT 1; ; passes, SELECT 1; SELECT 2 raises.
    if (!d->Stmt || QString::fromUtf8(tail).trimmed().remove(QLatin1Char(';')).size() > 0)
      throw EDBEngineError(TDBErrorKind::BadExpression, d->Display, QStringLiteral("A query holds exactly one statement"));
  } catch (...) {
    // Drops the half-built connection, so Prepared stays false and the next Prepare starts from
    // the beginning.
    Unprepare();
    throw;
  }
  for (auto &p : d->Params)
    for (const auto &o2 : old)
      if (o2->Name().compare(p->Name(), Qt::CaseInsensitive) == 0)
        p->SetValue(o2->Value());
}

// The order matters: the hold's transaction is committed while the connection still exists, and
// the statement is finalized before the connection goes, since SQLite does not fully close one
// that still has statements.
void TQuery::Unprepare() {
  Close();
  ReleaseHold();
  if (d->Stmt)
    sqlite3_finalize(d->Stmt);
  d->Stmt = nullptr;
  d->Conn.reset();
  d->Tables.clear();
  d->OriginsRead = false;
}

namespace {
// The innermost hold of this thread. Holds nest through FOuter like a stack, so they must end in
// reverse order and on the thread that made them.
thread_local TQuery::TReadHold *CurrentReadHold = nullptr;
}

TQuery::TReadHold::TReadHold() : FOuter(CurrentReadHold) { CurrentReadHold = this; }

TQuery::TReadHold::~TReadHold() {
  CurrentReadHold = FOuter;
  // Moved into a local list because ReleaseHold erases the query from FHeld, which would disturb a
  // loop running over it.
  const std::vector<TQuery *> held = std::move(FHeld);
  for (TQuery *query : held)
    query->ReleaseHold();
}

void TQuery::ReleaseHold() {
  if (!d->Hold)
    return;
  auto &held = d->Hold->FHeld;
  held.erase(std::remove(held.begin(), held.end(), this), held.end());
  d->Hold = nullptr;
  // InRead is false when locking or Begin failed after the query joined the hold; there is then no
  // transaction to end. The locks are let go only after the commit.
  if (d->InRead && d->Conn) {
    try {
      d->Conn->CommitWork();
    } catch (...) {
      // A read transaction has nothing to keep: closing the connection ends it anyway.
    }
  }
  d->InRead = false;
  d->HoldLocks.clear();
}

void TQuery::SetUnidirectional(bool value) {
  if (Active())
    Raise(TDBErrorKind::Other, QStringLiteral("A query's direction is set while it is closed"));
  d->Unidirectional = value;
}

bool TQuery::Unidirectional() const { return d->Unidirectional; }

// The forward-only query's next row into the current one; false at the end, which leaves the
// last row current and gives up the statement and the locks.
bool TQuery::StepCurrent() {
  if (!d->Stepping)
    return false;
  bool row = false;
  try {
    row = d->Conn->Step(d->Stmt);
  } catch (...) {
    // Without this a failed step would leave the tables locked until the query is closed.
    EndStepping();
    throw;
  }
  if (!row) {
    EndStepping();
    return false;
  }
  // The columns read so far are copied now, for the row stays readable past the end; the rest
  // only when read, while the statement is on the row.
  const size_t count = size_t(sqlite3_column_count(d->Stmt));
  d->Current.resize(count);
  d->Learned.resize(count, 0);
  // Current still holds the previous row, so each column counts as unread again. If only column 0
  // of three was read on the first row, Learned is 1, 0, 0: the next step copies column 0 at once
  // and leaves the other two to CellValue.
  d->Taken.assign(count, 0);
  for (size_t c = 0; c < count; ++c)
    if (d->Learned[c]) {
      d->Current[c] = ColumnValue(d->Stmt, int(c));
      d->Taken[c] = 1;
    }
  return true;
}

// May be called again at no cost. With Stepping false, the readers know that the statement no
// longer stands on a row.
void TQuery::EndStepping() {
  if (d->Stepping && d->Stmt)
    sqlite3_reset(d->Stmt);
  d->Stepping = false;
  d->HeldLocks.clear();
}

void TQuery::Open() {
  if (Active())
    return;
  Prepare();
  if (d->Unidirectional) {
    d->HeldLocks = d->LockTables();
    d->Bind();
    // What was read in an earlier opening does not count: the first step of this one copies no
    // column until it is asked for.
    d->Current.clear();
    d->Learned.clear();
    d->Stepping = true;
    // Stepped before FState is set, so an error in the first row leaves the query closed.
    const bool any = StepCurrent();
    SetFieldLayout(d->ResultFields());
    FState = TDataSetState::dsBrowse;
    d->Pos = any ? 0 : -1;
    FBof = true;
    FEof = !any;
    return;
  }
  // Used without a hold only: the locks go when Open returns or throws, by which time the rows are
  // in memory. A query already in a hold takes neither locks nor a transaction again.
  std::vector<TTableLock> locks;
  if (CurrentReadHold && !d->Hold) {
    // Joined first, so that locks taken before a failure are let go with the hold.
    d->Hold = CurrentReadHold;
    d->Hold->FHeld.push_back(this);
    d->HoldLocks = d->LockTables();
    // A deferred transaction begins to read at the first step and outlives the statement's reset,
    // so later openings under the same hold read the same state of the files.
    d->Conn->Begin(TSqliteConnection::TBegin::Deferred);
    d->InRead = true;
  } else if (!d->Hold) {
    locks = d->LockTables();
  }
  d->Bind();
  d->Rows.clear();
  {
    TStatementReset reset(d->Stmt);
    const int count = sqlite3_column_count(d->Stmt);
    while (d->Conn->Step(d->Stmt)) {
      std::vector<TSqlValue> row;
      row.reserve(count);
      for (int c = 0; c < count; ++c)
        row.push_back(ColumnValue(d->Stmt, c));
      d->Rows.push_back(std::move(row));
    }
  }
  // Set after the rows are read, because a computed column takes its type from their values.
  SetFieldLayout(d->ResultFields());
  FState = TDataSetState::dsBrowse;
  First();
}

// The statement stays prepared, and locks kept under a read hold stay too, so opening again costs
// only binding and running.
void TQuery::Close() {
  if (!Active())
    return;
  FState = TDataSetState::dsInactive;
  EndStepping();
  d->Current.clear();
  d->Rows.clear();
  d->Pos = -1;
  FEof = FBof = true;
}

int TQuery::ExecSQL() {
  Close();
  // A change is never left inside a held read transaction.
  ReleaseHold();
  Prepare();
  const auto locks = d->LockTables();
  d->Bind();
  TStatementReset reset(d->Stmt);
  // Rows a statement may return are dropped; it has finished only when Step returns false.
  while (d->Conn->Step(d->Stmt)) {
  }
  return sqlite3_changes(d->Conn->Handle());
}

void TQuery::First() {
  if (d->Unidirectional) {
    // On the first row or an empty result there is nothing to go back over, so loops that begin
    // with First also work forward only.
    if (d->Pos > 0)
      Raise(TDBErrorKind::Other, QStringLiteral("A forward-only query cannot go back"));
    return;
  }
  d->Pos = d->Rows.empty() ? -1 : 0;
  FBof = true;
  FEof = d->Rows.empty();
}

void TQuery::Last() {
  if (d->Unidirectional)
    Raise(TDBErrorKind::Other, QStringLiteral("A forward-only query cannot go to its last row"));
  // An empty result gives 0 - 1 = -1, the mark for no current row.
  d->Pos = int(d->Rows.size()) - 1;
  FEof = true;
  FBof = d->Rows.empty();
}

// A step past either end leaves the cursor on the row it stood on: a result with rows is then
// at one end only, so that it does not read as empty.
void TQuery::Next() {
  if (d->Unidirectional) {
    if (!FEof && StepCurrent()) {
      ++d->Pos;
      FBof = false;
    } else {
      FEof = true;
      // FBof and FEof are both true only for an empty result. With a single row, Next finds no
      // other, Pos stays 0, FEof becomes true and FBof false.
      FBof = d->Pos < 0;
    }
    return;
  }
  if (d->Pos + 1 < int(d->Rows.size())) {
    ++d->Pos;
    FEof = FBof = false;
  } else {
    FEof = true;
    FBof = d->Rows.empty();
  }
}

void TQuery::Prior() {
  if (d->Unidirectional)
    Raise(TDBErrorKind::Other, QStringLiteral("A forward-only query cannot go back"));
  if (d->Pos > 0) {
    --d->Pos;
    FEof = FBof = false;
  } else {
    FBof = true;
    FEof = d->Rows.empty();
  }
}

int TQuery::RecordCount() {
  if (d->Unidirectional)
    Raise(TDBErrorKind::Other, QStringLiteral("A forward-only query cannot count its rows"));
  return int(d->Rows.size());
}

QString TQuery::DisplayName() const { return d->Display; }

// Forward only, the reference points into Current, whose values the next step may replace;
// otherwise it points into Rows and lasts until they are cleared.
const TSqlValue &TQuery::CellValue(int field) {
  if (d->Unidirectional) {
    if (d->Pos < 0 || field < 0 || field >= int(d->Current.size()))
      return NullSqlValue;
    const size_t f = size_t(field);
    if (!d->Taken[f]) {
      // Past the end only the columns read on the way are left.
      if (!d->Stepping)
        Raise(TDBErrorKind::State,
              QStringLiteral("Field not read before the end of a forward-only query: ") + FieldDefs()[f].Name);
      d->Current[f] = ColumnValue(d->Stmt, field);
      d->Taken[f] = 1;
      // Marks the column for copying at each later step, so that its value in the last row is
      // still there when the statement has ended.
      d->Learned[f] = 1;
    }
    return d->Current[f];
  }
  if (d->Pos < 0 || d->Pos >= int(d->Rows.size()))
    return NullSqlValue;
  return d->Rows[d->Pos][field];
}

void TQuery::AppendCurrentValues(int first, int count, std::vector<TSqlValue> &values) {
  if (d->Pos < 0 || (!d->Unidirectional && d->Pos >= int(d->Rows.size())))
    Raise(TDBErrorKind::State, QStringLiteral("The query has no current row"));
  const size_t width = d->Unidirectional ? d->Current.size() : d->Rows[size_t(d->Pos)].size();
  // Checked before anything is appended, so values is unchanged on this error. With first 2, count
  // 3 and a row of 4, 2 + 3 = 5 is too many and the error names columns 2 to 4.
  if (first < 0 || count < 0 || size_t(first) + size_t(count) > width)
    Raise(TDBErrorKind::Other, QStringLiteral("Columns %1 to %2 of a row of %3").arg(first).arg(first + count - 1).arg(width));
  for (size_t f = size_t(first); f < size_t(first) + size_t(count); ++f) {
    if (!d->Unidirectional || d->Taken[f]) {
      values.push_back(d->Unidirectional ? d->Current[f] : d->Rows[size_t(d->Pos)][f]);
      continue;
    }
    if (!d->Stepping)
      Raise(TDBErrorKind::State,
            QStringLiteral("Field not read before the end of a forward-only query: ") + FieldDefs()[f].Name);
    // Neither Taken nor Learned is set, so the value is not copied at later steps and cannot be
    // read again once the statement has ended.
    values.push_back(ColumnValue(d->Stmt, int(f)));
  }
}

const std::vector<TSqlValue> &TQuery::CurrentValues() {
  if (!d->Unidirectional)
    return d->Rows.at(size_t(d->Pos));
  if (d->Pos < 0)
    Raise(TDBErrorKind::State, QStringLiteral("The query has no current row"));
  // Reading through CellValue marks every column as learned, so from then on each step copies the
  // whole row. AppendCurrentValues avoids that when only some rows are wanted.
  for (size_t f = 0; f < d->Current.size(); ++f)
    if (!d->Taken[f])
      CellValue(int(f));
  return d->Current;
}

// Runs the statement from its start without touching Rows or Pos. The statement stands on a row
// only during the call to visit, which must take what it needs there; the locks last for the whole
// pass.
void TQuery::StreamRows(const std::function<void(sqlite3_stmt *)> &visit) {
  Prepare();
  const auto locks = d->LockTables();
  d->Bind();
  TStatementReset reset(d->Stmt);
  while (d->Conn->Step(d->Stmt))
    visit(d->Stmt);
}

void TQuery::SetCellValue(int, TSqlValue) {
  Raise(TDBErrorKind::ReadOnly, QStringLiteral("A query result cannot be edited"));
}
