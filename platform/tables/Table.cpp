#include "platform/tables/Table.h"

#include "platform/tables/ApplyOnce.h"
#include "platform/tables/CachedChangeLog.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/FilterExpression.h"
#include "platform/tables/KeyedRowScan.h"
#include "platform/tables/RowCopyStatement.h"
#include "platform/tables/RowUndo.h"
#include "platform/tables/Session.h"
#include "platform/tables/SqlValue.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/TableFile.h"
#include "platform/tables/TableLock.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"

#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sqlite3.h>

namespace {

// Texts and blobs of a window are copied into a few large blocks instead of one
// allocation per value; every row keeps its window's blocks alive.
class TArena {
public:
  const char *Store(const void *data, size_t n) {
    if (n == 0)
      return "";
    if (n > Room()) {
      // A window of one row (a post, a key search) needs a few hundred bytes; a walk's
      // windows grow, and so do their blocks.
      const size_t size = std::max<size_t>(n, std::min<size_t>(FSize == 0 ? 1024 : 2 * FSize, 64 * 1024));
      FBlocks.push_back(std::unique_ptr<char[]>(new char[size]));
      FUsed = 0;
      FSize = size;
    }
    char *p = FBlocks.back().get() + FUsed;
    std::memcpy(p, data, n);
    FUsed += n;
    return p;
  }

private:
  size_t Room() const { return FBlocks.empty() ? 0 : FSize - FUsed; }
  std::vector<std::unique_ptr<char[]>> FBlocks;
  size_t FUsed = 0;
  size_t FSize = 0;
};

std::vector<std::string> QuotedColumns(const TTableSchema &schema) {
  std::vector<std::string> columns;
  for (const auto &f : schema.Fields)
    columns.push_back(SqlIdentifierUtf8(f.Name));
  return columns;
}

std::string InsertRowSql(const std::string &schemaName, const TTableSchema &schema) {
  const std::vector<std::string> marks(schema.Fields.size(), "?");
  return "INSERT INTO " + schemaName + ".t(" + JoinSql(QuotedColumns(schema), ", ") + ") VALUES(" +
         JoinSql(marks, ", ") + ")";
}

struct TRow {
  std::int64_t RowId = 0;
  std::vector<TSqlValue> Cells;
  std::shared_ptr<TArena> Arena;
  unsigned ReadGeneration = 0; // of the cursor's fields read when the row was read
  // The read set (ReadSetTag) of whose fields alone the row may hold values, 0 when unknown
  // (a row written in place, an edit buffer): a window row of the set it was read with.
  std::uint64_t CleanTag = 0;
};

// A window of one row, moved in rather than copied from a list.
std::vector<TRow> SingleRowWindow(TRow row) {
  std::vector<TRow> rows;
  rows.push_back(std::move(row));
  return rows;
}

// Fills a cell of a window with column i, in place, whatever the cell held: a walk reads
// every column of every row, into cells kept from windows read before.
void ReadWindowValue(sqlite3_stmt *stmt, int i, TArena &arena, TSqlValue &r) {
  const TSqlValueView v = ColumnView(stmt, i);
  r.Kind = v.Kind;
  r.Int = v.Int;
  r.Real = v.Real;
  if (v.Kind == TSqlValue::vkText || v.Kind == TSqlValue::vkBlob)
    r.Bytes = QByteArray::fromRawData(arena.Store(v.Bytes, v.Size), int(v.Size));
  else if (!r.Bytes.isEmpty())
    r.Bytes = QByteArray();
}

// Windows start small, for a cursor that only looks at a row or two, and grow while the
// cursor walks on: to no more rows than stay in the processor's cache while the walk reads
// them (a row of the element table holds some eighty cells), since a window read ahead of
// the walk costs more in memory traffic than the statements fewer, larger windows save.
constexpr int FirstWindow = 16;
constexpr int PositionWindow = 1; // after a post, often followed by a search elsewhere
constexpr int SearchWindow = 1;   // a key search mostly reads the row it found and no other
constexpr int LargestWindow = 256;

// The cell storage of rows no longer shown, kept for the rows the cursors of this thread read
// next: a table walk then reuses memory instead of touching fresh pages row by row. Rows are
// kept by their number of cells, so that walks over a wide and a narrow table side by side
// (the element and the graphics rows of a network) each take back rows of their own width
// instead of cutting down or growing the other's.
// A table still open when the thread ends (one held by a program-wide object that is destroyed
// at exit, after the thread's own objects) finds no store and lets its cells go.
// Each row keeps the read set whose unread cells it leaves empty (TRow::CleanTag): a walk
// taking back the rows it read before need not empty those cells again.
struct TSpareRow {
  std::vector<TSqlValue> Cells;
  std::uint64_t CleanTag = 0;
};
using TSpareRows = std::vector<TSpareRow>;
thread_local bool SpareCellsGone = false;
struct TSpareCellStore {
  std::map<size_t, TSpareRows> ByWidth;
  ~TSpareCellStore() { SpareCellsGone = true; }
};
TSpareRows *SpareCells(size_t width) {
  if (SpareCellsGone)
    return nullptr;
  thread_local TSpareCellStore store;
  return &store.ByWidth[width];
}

// The cells keep their values until a read overwrites them, so a walk neither destroys
// nor constructs a value per cell.
void RecycleCells(std::vector<TSqlValue> cells, std::uint64_t cleanTag) {
  constexpr size_t MostSpareRows = 4 * 1024; // of one width
  TSpareRows *spare = cells.empty() ? nullptr : SpareCells(cells.size());
  if (spare && spare->size() < MostSpareRows)
    spare->push_back({std::move(cells), cleanTag});
}

// A read set's tag, never given twice in the process.
std::uint64_t NewReadSetTag() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Values that outlive the window they were read from (logged changes, a master's key)
// get bytes of their own.
TSqlValue Owned(TSqlValue v) {
  if (v.Kind == TSqlValue::vkText || v.Kind == TSqlValue::vkBlob)
    v.Bytes = QByteArray(v.Bytes.constData(), v.Bytes.size());
  return v;
}

std::vector<TSqlValue> Owned(std::vector<TSqlValue> cells) {
  for (auto &v : cells)
    v = Owned(std::move(v));
  return cells;
}

// A table file's path with its links and dots resolved: how the files of a commit or a copy
// are told apart, whatever path each table was opened by; a file not found keeps its path.
QString CanonicalTablePath(const QString &path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

} // namespace

// Tables whose cached updates are written through one connection with all their files
// attached, in one transaction from the first change of any of them on.
struct TTable::TUpdateShare {
  static void OpenInto(const std::vector<TTable *> &tables);
  static std::shared_ptr<TUpdateShare> Make(std::vector<TTable *> &members, std::vector<std::string> &schemas);
  std::shared_ptr<TSqliteConnection> Conn;
  std::unique_ptr<TRowUndo> Undo; // after Conn: its hooks go before the connection closes
  std::vector<TTable *> Members;
};

struct TTable::TPrivate {
  std::optional<TDatabase> Db;
  QString DatabaseName;
  QString Name;
  QString Path;
  // The open file's canonical path, resolved once for each open (CanonicalPath): a save
  // tells its files apart by it several times over.
  mutable QString Canonical;
  QString CanonicalPath() const {
    if (Canonical.isEmpty())
      Canonical = CanonicalTablePath(Path);
    return Canonical;
  }
  QString Display;
  bool ReadOnly = false;
  bool Exclusive = false;
  TTableSchema Schema;
  TTableLock Lock;
  std::shared_ptr<TSqliteConnection> Conn; // the table's own, or the one it shares its updates through
  std::shared_ptr<TSqliteConnection> OwnConn; // kept while the updates are shared
  std::shared_ptr<TUpdateShare> Share;
  std::string Tbl = "main.t"; // the table in the statements of Conn
  bool Durable = true;
  int LockTimeoutMs = 2000;
  bool Cached = false;
  TCachedChangeLog Changes; // the cached changes since the last apply or cancel
  bool Detached = false; // the changes are in Changes alone: a failed apply rolled them back

  QString IndexName;
  QStringList IndexFieldNames;
  std::vector<int> Order;
  std::vector<bool> NoCase;
  bool Descending = false;

  bool HasRange = false;
  std::vector<TSqlValue> RangeStart, RangeEnd;
  // The leading keys every row of the view holds: the range's common prefix.
  std::vector<TSqlValue> RangeFixed;
  std::vector<int> RangeFixedFields;
  QString FilterText;
  bool FilterOn = false;
  TTable *Master = nullptr;
  std::weak_ptr<int> MasterAlive;
  QStringList MasterFields;
  // The master's positions of MasterFields, for the master's layout MasterLayout.
  std::vector<int> MasterFieldIndex;
  unsigned MasterLayout = 0;
  bool MasterIndexValid = false;
  std::vector<TSqlValue> MasterValues;
  bool MasterSeen = false;
  std::shared_ptr<int> Alive = std::make_shared<int>(0);

  std::string MasterPrefixSql; // the master's part of View, for the NULLs in MasterPrefixNulls
  std::vector<bool> MasterPrefixNulls;
  bool MasterPrefixValid = false;
  std::string View; // WHERE text without the keyword, or empty
  std::vector<TSqlValue> ViewValues;
  std::string SelectFrom; // "SELECT rowid, <every field> FROM t"
  std::string OrderForward, OrderBackward;

  std::vector<TRow> Window;
  int Pos = -1;
  bool MoreBefore = false;
  bool MoreAfter = false;
  int WindowSize = FirstWindow;
  int Count = -1;
  int MasterFetches = 0; // windows read on following the master
  std::string BaseView; // the view without the master's part
  std::vector<TSqlValue> BaseValues;
  std::vector<TRow> Ahead; // detail rows read ahead of the master (FollowAhead)
  size_t AheadPos = 0;
  bool AheadEnd = false;
  bool AheadValid = false;
  int AheadChunk = FirstWindow;
  std::int64_t AheadChanges = -1;
  std::vector<TSqlValue> AheadMaster, AheadLastKeys;
  std::int64_t AheadLastRowId = 0;

  TRow Buffer;
  std::vector<bool> Modified;

  TSqliteConnection &C() {
    if (Share)
      Conn->SetTableName(Display);
    return *Conn;
  }
  // The schema of the table's file in the statements of Conn.
  std::string SchemaName() const { return Tbl.substr(0, Tbl.find('.')); }
  // Whether the table holds changes that only its own connection sees.
  bool HoldsUncommitted() const {
    return !Changes.Empty() || sqlite3_txn_state(Conn->Handle(), SchemaName().c_str()) == SQLITE_TXN_WRITE;
  }
  // Cached updates are written through the cursor's own connection inside one transaction,
  // begun at the first write and ended by the apply or the cancel: others read the file as
  // it was, and writers wait for the commit.
  void BeginCachedWrite() {
    if (!Cached)
      return;
    if (Detached)
      throw EDBEngineError(TDBErrorKind::State, Display,
                           QStringLiteral("Cached updates could not be applied: apply them again or cancel them "
                                          "before further changes"));
    if (!C().InTransaction())
      Conn->Begin(TSqliteConnection::TBegin::Immediate);
  }
  // Gives the file back to other users, keeping the changes for another apply. Tables that
  // share the transaction keep theirs the same way. Changes applied once or discarded are
  // gone with the transaction.
  void DetachCachedWrite() noexcept {
    if (Conn)
      Conn->RollbackWork();
    KeepOrDiscardRolledBack();
    if (Share)
      for (TTable *m : Share->Members) {
        m->d->KeepOrDiscardRolledBack();
        m->d->DropAhead();
        m->d->Count = -1;
      }
  }
  void KeepOrDiscardRolledBack() noexcept {
    if (!Changes.KeepsRows())
      Changes.Clear();
    Detached = !Changes.Empty();
  }
  // The cached changes are kept in the page cache until the apply, so that readers are not
  // shut out of the file by a spill before the commit.
  void SizeCacheForUpdates() {
    if (Cached && !Share)
      Conn->HoldChangedPages();
  }
  // The table's own transaction holds the pages it changes the same way until it ends, so
  // that a large store does not wait on the disk before its commit; its end gives the
  // connection its own size back, and with it the memory.
  int SizeBeforeTransaction = 0;
  void SizeCacheForTransaction() {
    SizeBeforeTransaction = Conn->CacheSize();
    Conn->HoldChangedPages();
  }
  void SizeCacheAfterTransaction() noexcept {
    if (SizeBeforeTransaction != 0 && Conn && !Conn->InTransaction())
      Conn->SetCacheSize(SizeBeforeTransaction);
    SizeBeforeTransaction = 0;
  }
  // Drops this table's changes. A shared transaction is rolled back only when it holds some
  // of them; the other tables' changes then wait in their records for another apply.
  void DropCachedUpdates() noexcept {
    if (Conn && Conn->InTransaction() && (!Share || (!Changes.Empty() && !Detached)))
      DetachCachedWrite();
    Changes.Clear();
    Detached = false;
  }
  // Back to the table's own connection, the changes dropped. A table opened into its share
  // has none yet: it gets one only when it stays open.
  void LeaveShare() {
    DropCachedUpdates();
    if (!Share)
      return;
    Changes.SetKeepRows(true);
    std::erase(Share->Members, Owner);
    Share.reset();
    Conn = std::move(OwnConn);
    Tbl = "main.t";
    if (!Owner->Active())
      return;
    if (!Conn)
      Conn = std::make_shared<TSqliteConnection>(Path, Display, ConnectionOptions());
    StatementsChanged();
  }
  // The table's file found, its path and display name set, and the file locked for the cursor.
  TTableLock FindFile() {
    const TDatabase db = Owner->Database();
    Path = db.TablePath(Name);
    Canonical.clear();
    Display = QFileInfo(Path).fileName();
    if (!QFileInfo(Path).isFile())
      throw EDBEngineError(TDBErrorKind::Missing, Display, QStringLiteral("Table does not exist"));
    Durable = !db.IsPrivate();
    LockTimeoutMs = db.Session().LockTimeoutMs();
    // Scratch copies are this program's alone: no one else needs to learn who holds them.
    return TTableLock(Path, Exclusive, Display, Durable);
  }
  TSqliteConnection::TOptions ConnectionOptions() const {
    TSqliteConnection::TOptions o;
    o.ReadOnly = ReadOnly;
    o.Durable = Durable;
    o.LockTimeoutMs = LockTimeoutMs;
    return o;
  }
  // The table's own connection to its file: one kept idle (IdleConnections) by a cursor of
  // the file closed before with the same options, else a new one; kept idle again when the
  // last of its users lets it go.
  std::shared_ptr<TSqliteConnection> OwnConnection() {
    const TSqliteConnection::TOptions o = ConnectionOptions();
    const std::string key = std::string("table ") + (o.ReadOnly ? "R" : "W") + (o.Durable ? "D" : "S") +
                            std::to_string(o.LockTimeoutMs) + '\n' + CanonicalPath().toStdString();
    std::unique_ptr<TSqliteConnection> conn = IdleConnections::Take(key);
    if (conn)
      conn->SetTableName(Display);
    else
      conn = std::make_unique<TSqliteConnection>(Path, Display, o);
    return std::shared_ptr<TSqliteConnection>(conn.release(), [key](TSqliteConnection *ended) {
      IdleConnections::Keep(key, std::unique_ptr<TSqliteConnection>(ended));
    });
  }

  // The rest of opening, with the schema read and the connection in place.
  void OpenView() {
    try {
      Columns = QuotedColumns(Schema);
      SetOrder();
      StatementsChanged();
      Owner->SetFieldLayout(Schema.Fields);
      SizeCacheForUpdates();
      MasterSeen = false;
      FollowedPlace = {};
      BuildView();
      Owner->FState = TDataSetState::dsBrowse;
      Owner->Synchronize();
      Owner->First();
    } catch (...) {
      Conn.reset();
      Lock = TTableLock();
      Owner->FState = TDataSetState::dsInactive;
      throw;
    }
  }
  // The statements that name the table, made again when it moves to another connection.
  void StatementsChanged() {
    Updates.clear();
    InsertSql = InsertRowSql(Tbl.substr(0, Tbl.size() - 2), Schema);
    InsertStatement = {};
    ReadColumnsChanged();
  }
  // The fields a window reads, and the select that reads them after the row id.
  void ReadColumnsChanged() {
    const size_t n = Schema.Fields.size();
    const bool all = ReadFieldNames.isEmpty() && !OnDemand;
    Reads.assign(n, all);
    // Rows read before may hold fields no longer read. A field read on demand only adds to the
    // set: rows read before it still leave every field not read empty, and keep the tag.
    ReadSetTag = NewReadSetTag();
    // Rows read before hold none of the fields as now read.
    FieldReadSince.assign(n, ++ReadGeneration);
    if (!all) {
      for (const QString &name : ReadFieldNames) {
        const int f = FieldIndexOf(Schema, name);
        if (f < 0)
          throw EDBEngineError(TDBErrorKind::UnknownName, Display, QStringLiteral("Unknown field: ") + name);
        Reads[size_t(f)] = true;
      }
      for (int f = 0; f < Schema.KeyFieldCount; ++f)
        Reads[size_t(f)] = true;
      for (int f : Order)
        Reads[size_t(f)] = true;
    }
    SelectChanged();
  }
  void SelectChanged() {
    const size_t n = Schema.Fields.size();
    ReadsAll = std::find(Reads.begin(), Reads.end(), false) == Reads.end();
    ReadList.clear();
    std::vector<std::string> cols{"rowid"};
    for (size_t f = 0; f < n; ++f)
      if (Reads[f]) {
        ReadList.push_back(int(f));
        cols.push_back(Column(int(f)));
      }
    SelectFrom = "SELECT " + JoinSql(cols, ", ") + " FROM " + Tbl;
    RowByIdStatement = {};
    DropAhead();
  }
  QStringList ReadFieldNames; // empty: every field
  std::vector<char> Reads;    // by field (whole bytes: read at every field of every row)
  std::uint64_t ReadSetTag = 0; // changes whenever a field stops being read
  bool OnDemand = false;      // a field not read yet is read when asked for
  unsigned ReadGeneration = 0;
  std::vector<unsigned> FieldReadSince; // by field: the generation from which rows hold it
  // Whether the row holds the field's value as stored.
  bool HasCell(const TRow &row, size_t field) const {
    return Reads[field] && (!OnDemand || row.ReadGeneration >= FieldReadSince[field]);
  }
  std::vector<int> ReadList;  // the fields read, in the order of the select
  bool ReadsAll = true;
  TTable *Owner = nullptr;
  // Replaces the window, keeping the old rows' storage for the next read.
  void SetWindow(std::vector<TRow> rows) {
    for (auto &r : Window)
      RecycleCells(std::move(r.Cells), r.CleanTag);
    Window = std::move(rows);
    ++WindowStamp;
  }
  const TRow *Current() const { return Pos >= 0 && Pos < int(Window.size()) ? &Window[Pos] : nullptr; }
  // TTable::CellValue where the cursor is not browsing a row that holds the field.
  const TSqlValue &CellAside(TTable &t, int field);
  // Changes whenever the window's rows are replaced or one of them is written in place: a
  // cursor in browse state on the same place of the same window shows the same values.
  unsigned WindowStamp = 0;
  // Where the master stood when a detail last found it showing the values the detail
  // follows; while it stands there a detail compares nothing.
  struct TMasterPlace {
    const TTable *Master = nullptr;
    unsigned WindowStamp = 0;
    int Pos = -1;
    unsigned Layout = 0;
    bool operator==(const TMasterPlace &) const = default;
  };
  TMasterPlace FollowedPlace;
  static TMasterPlace PlaceOf(const TTable &master) {
    if (master.State() != TDataSetState::dsBrowse)
      return {};
    return {&master, master.d->WindowStamp, master.d->Pos, master.FLayoutStamp};
  }

  // The update of the fields an edit changed, made once for each set of fields and kept
  // with its statement: a table is mostly edited in the same few fields row after row. Its
  // text is empty when no field changed.
  struct TFieldUpdate {
    std::vector<bool> Fields;
    std::string Sql;
    TKeptStatement Statement;
  };
  std::vector<TFieldUpdate> Updates;
  size_t LastUpdate = 0;
  TFieldUpdate &UpdateOfModified() {
    if (LastUpdate < Updates.size() && Updates[LastUpdate].Fields == Modified)
      return Updates[LastUpdate];
    for (LastUpdate = 0; LastUpdate < Updates.size(); ++LastUpdate)
      if (Updates[LastUpdate].Fields == Modified)
        return Updates[LastUpdate];
    std::vector<std::string> sets;
    for (size_t i = 0; i < Modified.size(); ++i)
      if (Modified[i])
        sets.push_back(Column(int(i)) + " = ?");
    Updates.push_back({Modified, sets.empty() ? std::string() : "UPDATE " + Tbl + " SET " + JoinSql(sets, ", ") + " WHERE rowid = ?", {}});
    return Updates.back();
  }
  // Prepared when first used, kept for the connection.
  sqlite3_stmt *KeptStatement(TKeptStatement &kept, const std::string &sql) {
    TSqliteConnection &conn = C();
    sqlite3_stmt *stmt = kept.Find(conn, {});
    return stmt ? stmt : kept.Keep(conn, {}, sql);
  }

  // The quoted field names, made once when the table opens.
  std::vector<std::string> Columns;
  std::string InsertSql; // the insert of a whole row into this file's table
  TKeptStatement InsertStatement;

  const std::string &Column(int field) const { return Columns[size_t(field)]; }
  // An assignment's values as the fields store them, converted through the edit buffer as a
  // post converts them, and what an update of a row to them logs.
  struct TStoredAssignment {
    std::vector<std::pair<int, TSqlValue>> Values;
    std::string LoggedTail;
    std::vector<qint64> RowIds; // of the rows a copy writes them into
  };
  TStoredAssignment StoredAssignment(const TFieldAssignment &assignment);
  std::string OrderColumn(size_t i) const {
    std::string c = Column(Order[i]);
    if (NoCase[i])
      c += " COLLATE NOCASE";
    return c;
  }

  const std::string &OrderBy(bool forward) const { return forward ? OrderForward : OrderBackward; }
  std::string MakeOrderBy(bool forward) const {
    const bool desc = Descending != !forward;
    std::vector<std::string> parts;
    for (size_t i = 0; i < Order.size(); ++i)
      parts.push_back(OrderColumn(i) + (desc ? " DESC" : ""));
    parts.push_back(std::string("rowid") + (desc ? " DESC" : ""));
    return JoinSql(parts, ", ");
  }

  // Rows coming after (forward) or before the given key values in the active order;
  // withRowId adds the row id as the last key. NULL sorts lowest, as SQLite sorts it.
  std::string KeyBound(const std::vector<TSqlValue> &keys, std::int64_t rowId, bool withRowId, bool forward,
                       bool inclusive, std::vector<TSqlValue> &binds) const {
    const bool rawGreater = forward != Descending;
    bool anyNull = false;
    for (const auto &k : keys)
      anyNull = anyNull || k.IsNull();
    // A row value comparison is exact only while no NULL takes part: a stored NULL sorts
    // first, which "greater than" leaves out correctly but "less than" would drop too.
    bool rowValue = !anyNull;
    if (!rawGreater)
      for (size_t i = 0; i < keys.size(); ++i)
        rowValue = rowValue && Schema.Fields[Order[i]].Required;
    const char *op = rawGreater ? (inclusive ? ">=" : ">") : (inclusive ? "<=" : "<");
    if (rowValue) {
      // Leading keys the range holds equal take no part in the comparison: SQLite seeks the
      // index by a row value only when it follows the columns the view fixes, and otherwise
      // steps through the range from its start on every read.
      size_t fixed = 0;
      while (HasRange && fixed < keys.size() && fixed < RangeFixed.size() && Order[fixed] == RangeFixedFields[fixed] &&
             keys[fixed] == RangeFixed[fixed])
        ++fixed;
      std::vector<std::string> cols;
      std::vector<std::string> marks;
      for (size_t i = fixed; i < keys.size(); ++i) {
        cols.push_back(OrderColumn(i));
        marks.push_back("?");
        binds.push_back(keys[i]);
      }
      if (withRowId) {
        cols.push_back("rowid");
        marks.push_back("?");
        binds.push_back(TSqlValue::FromInt(rowId));
      }
      if (cols.empty())
        return fixed > 0 && !inclusive ? "0" : "1";
      return "(" + JoinSql(cols, ", ") + ") " + op + " (" + JoinSql(marks, ", ") + ")";
    }
    return NestedBound(keys, 0, rowId, withRowId, rawGreater, inclusive, binds);
  }

  std::string NestedBound(const std::vector<TSqlValue> &keys, size_t i, std::int64_t rowId, bool withRowId,
                          bool rawGreater, bool inclusive, std::vector<TSqlValue> &binds) const {
    if (i == keys.size()) {
      if (!withRowId)
        return inclusive ? "1" : "0";
      binds.push_back(TSqlValue::FromInt(rowId));
      return std::string("rowid ") + (rawGreater ? (inclusive ? ">=" : ">") : (inclusive ? "<=" : "<")) + " ?";
    }
    const std::string c = OrderColumn(i);
    std::string after;
    if (keys[i].IsNull()) {
      after = rawGreater ? c + " IS NOT NULL" : "0";
    } else {
      binds.push_back(keys[i]);
      after = rawGreater ? c + " > ?" : "(" + c + " < ? OR " + Column(Order[i]) + " IS NULL)";
    }
    std::string equal;
    if (keys[i].IsNull()) {
      equal = Column(Order[i]) + " IS NULL";
    } else {
      binds.push_back(keys[i]);
      equal = c + " = ?";
    }
    return "(" + after + " OR (" + equal + " AND " +
           NestedBound(keys, i + 1, rowId, withRowId, rawGreater, inclusive, binds) + "))";
  }

  // Whether the edit in the buffer changed a field the row is ordered or stored by.
  bool KeyChanged() const {
    for (int f : Order)
      if (Modified[size_t(f)])
        return true;
    for (int f = 0; f < Schema.KeyFieldCount; ++f)
      if (Modified[size_t(f)])
        return true;
    return false;
  }

  std::vector<TSqlValue> KeysOf(const TRow &row) const {
    std::vector<TSqlValue> keys;
    for (int f : Order)
      keys.push_back(row.Cells[f]);
    return keys;
  }

  std::string EqualPrefix(const std::vector<TSqlValue> &values, std::vector<TSqlValue> &binds) const {
    std::vector<std::string> parts;
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i].IsNull()) {
        parts.push_back(Column(Order[i]) + " IS NULL");
      } else {
        parts.push_back(OrderColumn(i) + " = ?");
        binds.push_back(values[i]);
      }
    }
    return parts.empty() ? "1" : JoinSql(parts, " AND ");
  }

  std::vector<TRow> Fetch(const std::string &extra, const std::vector<TSqlValue> &extraBinds, bool forward, int limit) {
    return FetchIn(View, ViewValues, extra, extraBinds, forward, limit);
  }

  std::vector<TRow> FetchIn(const std::string &view, const std::vector<TSqlValue> &viewValues, const std::string &extra,
                            const std::vector<TSqlValue> &extraBinds, bool forward, int limit) {
    std::string sql = SelectFrom;
    std::vector<std::string> conds;
    if (!view.empty())
      conds.push_back(view);
    if (!extra.empty())
      conds.push_back(extra);
    if (!conds.empty())
      sql += " WHERE " + JoinSql(conds, " AND ");
    sql += " ORDER BY " + OrderBy(forward) + " LIMIT ?";
    TSqliteConnection &conn = C();
    sqlite3_stmt *stmt = conn.Prepare(sql);
    conn.BindAll(stmt, viewValues);
    conn.BindAll(stmt, extraBinds, int(viewValues.size()) + 1);
    sqlite3_bind_int(stmt, int(viewValues.size() + extraBinds.size()) + 1, limit);
    std::vector<TRow> rows = ReadRows(conn, stmt);
    if (!forward)
      std::reverse(rows.begin(), rows.end());
    return rows;
  }

  // The rows of a bound statement whose columns are the row id and every field.
  std::vector<TRow> ReadRows(TSqliteConnection &conn, sqlite3_stmt *stmt) {
    TStatementReset reset(stmt);
    std::vector<TRow> rows;
    const int n = int(Schema.Fields.size());
    auto arena = std::make_shared<TArena>();
    TSpareRows *spare = SpareCells(size_t(n));
    while (conn.Step(stmt)) {
      TRow row;
      row.RowId = sqlite3_column_int64(stmt, 0);
      row.Arena = arena;
      row.ReadGeneration = ReadGeneration;
      row.CleanTag = ReadSetTag;
      // Fresh cells are all empty; kept ones are when this read set left them.
      bool clean = true;
      if (spare && !spare->empty()) {
        row.Cells = std::move(spare->back().Cells);
        clean = spare->back().CleanTag == ReadSetTag;
        spare->pop_back();
      }
      row.Cells.resize(size_t(n));
      if (ReadsAll) {
        for (int i = 0; i < n; ++i)
          ReadWindowValue(stmt, i + 1, *arena, row.Cells[size_t(i)]);
      } else {
        // Cells kept from rows read before are mostly empty already.
        for (int f = 0; !clean && f < n; ++f)
          if (TSqlValue &cell = row.Cells[size_t(f)]; !Reads[size_t(f)] && (!cell.IsNull() || !cell.Bytes.isEmpty()))
            cell = TSqlValue();
        for (size_t k = 0; k < ReadList.size(); ++k)
          ReadWindowValue(stmt, int(k) + 1, *arena, row.Cells[size_t(ReadList[k])]);
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // The row with the id, when the cursor sees it. One statement kept for the view it was
  // made for: a save or a pass over the elements goes from row to row by id.
  TKeptStatement RowByIdStatement;
  std::vector<TRow> FetchRowById(std::int64_t rowId) {
    TSqliteConnection &conn = C();
    sqlite3_stmt *stmt = RowByIdStatement.Find(conn, View);
    if (!stmt)
      stmt = RowByIdStatement.Keep(conn, View, SelectFrom + " WHERE " + (View.empty() ? "" : View + " AND ") + "rowid = ?");
    conn.BindAll(stmt, ViewValues);
    sqlite3_bind_int64(stmt, int(ViewValues.size()) + 1, rowId);
    return ReadRows(conn, stmt);
  }

  void BuildView() {
    std::vector<std::string> parts;
    std::vector<TSqlValue> values;
    RangeFixed.clear();
    RangeFixedFields.clear();
    if (HasRange) {
      size_t p = 0;
      while (p < RangeStart.size() && p < RangeEnd.size() && RangeStart[p] == RangeEnd[p])
        ++p;
      std::vector<TSqlValue> prefix(RangeStart.begin(), RangeStart.begin() + p);
      parts.push_back(EqualPrefix(prefix, values));
      RangeFixed = prefix;
      RangeFixedFields.assign(Order.begin(), Order.begin() + std::ptrdiff_t(std::min(p, Order.size())));
      if (RangeStart.size() > p || RangeEnd.size() > p) {
        // Bounds past the common prefix: compare the full keys.
        if (RangeStart.size() > p)
          parts.push_back(KeyBound(RangeStart, 0, false, true, true, values));
        if (RangeEnd.size() > p)
          parts.push_back(KeyBound(RangeEnd, 0, false, false, true, values));
      }
    }
    if (FilterOn && !FilterText.trimmed().isEmpty()) {
      TSqlCondition c = TranslateFilter(FilterText, Schema.Fields, Display);
      parts.push_back(c.Sql);
      values.insert(values.end(), c.Values.begin(), c.Values.end());
    }
    std::string base = JoinSql(parts, " AND ");
    if (base != BaseView || values != BaseValues)
      Ahead.clear();
    BaseView = std::move(base);
    BaseValues = std::move(values);
    BuildMasterView();
  }

  // The view of the range and filter, narrowed to the master's current row.
  void BuildMasterView() {
    ViewValues.assign(BaseValues.begin(), BaseValues.end());
    const std::string *masterPart = nullptr;
    if (Master) {
      static const std::string none = "0";
      masterPart = MasterSeen ? &MasterPrefix(ViewValues) : &none;
    }
    // A master walking from row to row keeps the text: only its values are bound anew.
    if (View.empty() || ViewBase != BaseView || ViewMasterPart != (masterPart ? *masterPart : std::string())) {
      ViewBase = BaseView;
      ViewMasterPart = masterPart ? *masterPart : std::string();
      std::vector<std::string> parts;
      if (!BaseView.empty())
        parts.push_back(BaseView);
      if (masterPart)
        parts.push_back(*masterPart);
      View = JoinSql(parts, " AND ");
    }
    Count = -1;
  }
  std::string ViewBase, ViewMasterPart; // what View was made of

  // The master's part of the view. Its text depends only on which master values are NULL,
  // so a master walking from row to row reuses it and binds the new values.
  const std::string &MasterPrefix(std::vector<TSqlValue> &binds) {
    std::vector<bool> nulls;
    for (const TSqlValue &v : MasterValues)
      nulls.push_back(v.IsNull());
    if (!MasterPrefixValid || nulls != MasterPrefixNulls) {
      std::vector<TSqlValue> unused;
      MasterPrefixSql = EqualPrefix(MasterValues, unused);
      MasterPrefixNulls = std::move(nulls);
      MasterPrefixValid = true;
    }
    for (const TSqlValue &v : MasterValues)
      if (!v.IsNull())
        binds.push_back(v);
    return MasterPrefixSql;
  }

  // Following a master that walks forward in the detail's order: the detail rows ahead are
  // read in one ordered pass, in growing chunks, and each master row takes its rows from
  // them, instead of one query per master row. Rows written through this cursor or rolled
  // back drop what was read ahead; rows another cursor writes show up when a chunk reaches
  // them, as they do for Next. False when the link cannot be followed so (a master value
  // that is not an integer, a text or descending order): the caller queries instead.
  bool FollowAhead() {
    if (!MasterSeen || MasterValues.empty() || Descending)
      return DropAhead();
    for (size_t i = 0; i < MasterValues.size(); ++i)
      if (MasterValues[i].Kind != TSqlValue::vkInteger || NoCase[i])
        return DropAhead();
    const std::int64_t changes = sqlite3_total_changes64(C().Handle());
    const bool onward = AheadValid && changes == AheadChanges && ComparePrefix(AheadMaster, MasterValues) < 0;
    if (!onward) {
      std::vector<TSqlValue> binds;
      AheadChunk = FirstWindow;
      ReadAhead(KeyBound(MasterValues, 0, false, true, true, binds), binds);
      AheadChanges = changes;
    }
    std::vector<TRow> shown;
    for (;;) {
      if (AheadPos == Ahead.size()) {
        if (AheadEnd)
          break;
        std::vector<TSqlValue> binds;
        AheadChunk = std::min(AheadChunk * 4, LargestWindow);
        ReadAhead(KeyBound(AheadLastKeys, AheadLastRowId, true, true, false, binds), binds);
        continue;
      }
      const int c = CompareRowToMaster(Ahead[AheadPos]);
      if (c > 0)
        break;
      if (c == 0)
        shown.push_back(std::move(Ahead[AheadPos]));
      ++AheadPos;
    }
    AheadMaster = MasterValues;
    SetWindow(std::move(shown));
    Pos = Window.empty() ? -1 : 0;
    MoreBefore = MoreAfter = false; // the window holds every row of the master's
    return true;
  }

  void ReadAhead(const std::string &bound, const std::vector<TSqlValue> &binds) {
    Ahead = FetchIn(BaseView, BaseValues, bound, binds, true, AheadChunk);
    AheadPos = 0;
    AheadEnd = int(Ahead.size()) < AheadChunk;
    AheadValid = true;
    if (!Ahead.empty()) {
      AheadLastKeys = KeysOf(Ahead.back());
      for (auto &k : AheadLastKeys)
        k = Owned(std::move(k));
      AheadLastRowId = Ahead.back().RowId;
    }
  }

  bool DropAhead() {
    Ahead.clear();
    AheadPos = 0;
    AheadValid = false;
    return false;
  }

  // A key value against an integer of the master's, in the order SQLite sorts them: NULL
  // first, then numbers, then texts and blobs.
  static int CompareKey(const TSqlValue &a, std::int64_t b) {
    switch (a.Kind) {
    case TSqlValue::vkNull: return -1;
    case TSqlValue::vkInteger: return a.Int < b ? -1 : a.Int > b ? 1 : 0;
    case TSqlValue::vkReal: return a.Real < double(b) ? -1 : a.Real > double(b) ? 1 : 0;
    default: return 1;
    }
  }

  static int ComparePrefix(const std::vector<TSqlValue> &keys, const std::vector<TSqlValue> &master) {
    for (size_t i = 0; i < master.size(); ++i)
      if (const int c = CompareKey(keys[i], master[i].Int))
        return c;
    return 0;
  }

  int CompareRowToMaster(const TRow &row) const {
    for (size_t i = 0; i < MasterValues.size(); ++i)
      if (const int c = CompareKey(row.Cells[Order[i]], MasterValues[i].Int))
        return c;
    return 0;
  }

  void SetOrder() {
    Order.clear();
    NoCase.clear();
    Descending = false;
    if (!IndexFieldNames.isEmpty()) {
      for (const QString &name : IndexFieldNames) {
        const int f = FieldIndexOf(Schema, name);
        if (f < 0)
          throw EDBEngineError(TDBErrorKind::UnknownName, Display, QStringLiteral("Unknown index field: ") + name);
        Order.push_back(f);
        NoCase.push_back(false);
      }
    } else if (!IndexName.isEmpty()) {
      const TIndexDef *index = FindIndexDef(Schema, IndexName);
      if (!index)
        throw EDBEngineError(TDBErrorKind::UnknownName, Display, QStringLiteral("Unknown index: ") + IndexName);
      for (const QString &name : index->Fields) {
        Order.push_back(FieldIndexOf(Schema, name));
        NoCase.push_back(index->CaseInsensitive);
      }
      Descending = index->Descending;
    } else {
      for (int i = 0; i < Schema.KeyFieldCount; ++i) {
        Order.push_back(i);
        NoCase.push_back(false);
      }
    }
    OrderForward = MakeOrderBy(true);
    OrderBackward = MakeOrderBy(false);
    MasterPrefixValid = false;
    DropAhead();
    if ((!ReadFieldNames.isEmpty() || OnDemand) && !Columns.empty())
      ReadColumnsChanged();
  }

  void PositionFrom(const std::vector<TSqlValue> &keys, std::int64_t rowId, bool inclusive, bool &eof, bool &bof);

  // Reads a field not read yet at the current row (into the edit buffer in an edit): from
  // then on it is read with the others, and the rows from the current one on are read again.
  void ReadOnDemand(size_t field, bool editing) {
    if (!Reads[field]) {
      Reads[field] = true;
      FieldReadSince[field] = ++ReadGeneration;
      SelectChanged();
    }
    if (editing) {
      std::vector<TRow> rows = FetchRowById(Buffer.RowId);
      if (rows.empty())
        throw EDBEngineError(TDBErrorKind::Missing, Display, QStringLiteral("Record not found"));
      for (size_t i = 0; i < Modified.size(); ++i)
        if (!Modified[i])
          Buffer.Cells[i] = Owned(rows.front().Cells[i]);
      Buffer.ReadGeneration = ReadGeneration;
      return;
    }
    const TRow &current = Window[size_t(Pos)];
    const std::int64_t rowId = current.RowId;
    std::vector<TSqlValue> binds;
    const std::string bound = KeyBound(KeysOf(current), rowId, true, true, true, binds);
    const int limit = std::max(WindowSize, FirstWindow);
    std::vector<TRow> rows = Fetch(bound, binds, true, limit);
    if (rows.empty() || rows.front().RowId != rowId)
      throw EDBEngineError(TDBErrorKind::Missing, Display, QStringLiteral("Record not found"));
    MoreAfter = int(rows.size()) == limit;
    MoreBefore = MoreBefore || Pos > 0;
    SetWindow(std::move(rows));
    Pos = 0;
  }
  // Stands on a row just read from the view: the window is that row, and a step either way
  // reads on from its key.
  void StandOn(std::vector<TRow> rows, bool &eof, bool &bof) {
    WindowSize = int(rows.size());
    MoreBefore = MoreAfter = true;
    SetWindow(std::move(rows));
    Pos = 0;
    eof = bof = false;
  }
  bool RowVisible(std::int64_t rowId);

  bool PrefixMatches(const TRow &row, const std::vector<TSqlValue> &keys) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      const TSqlValue &a = row.Cells[Order[i]];
      const TSqlValue &b = keys[i];
      if (a.IsNull() || b.IsNull()) {
        if (a.IsNull() != b.IsNull())
          return false;
        continue;
      }
      const bool numeric = (a.Kind == TSqlValue::vkInteger || a.Kind == TSqlValue::vkReal) &&
                           (b.Kind == TSqlValue::vkInteger || b.Kind == TSqlValue::vkReal);
      if (numeric) {
        if (a.Kind == TSqlValue::vkInteger && b.Kind == TSqlValue::vkInteger ? a.Int != b.Int
                                                                             : (a.Kind == TSqlValue::vkInteger ? double(a.Int) : a.Real) !=
                                                                                   (b.Kind == TSqlValue::vkInteger ? double(b.Int) : b.Real))
          return false;
      } else if (NoCase[i]) {
        if (QString::fromUtf8(a.Bytes).compare(QString::fromUtf8(b.Bytes), Qt::CaseInsensitive) != 0)
          return false;
      } else if (a.Kind != b.Kind || a.Bytes != b.Bytes) {
        return false;
      }
    }
    return true;
  }

  std::vector<TSqlValue> ToValues(const QVariantList &list, const char *what) const {
    if (list.size() > qsizetype(Order.size()))
      throw EDBEngineError(TDBErrorKind::UnknownName, Display,
                           QStringLiteral("More key values than the index has fields (") + QLatin1String(what) + QLatin1Char(')'));
    std::vector<TSqlValue> values;
    for (qsizetype i = 0; i < list.size(); ++i) {
      TSqlValue v = TSqlValue::FromVariant(list[i]);
      const TFieldType type = Schema.Fields[Order[i]].Type;
      // Keys compare as stored: a boolean or date key is bound in its stored form.
      if (IsTextType(type) && v.Kind != TSqlValue::vkNull && v.Kind != TSqlValue::vkText)
        v = TSqlValue::FromText(list[i].toString());
      bool ok = true;
      if ((type == TFieldType::ftInteger || type == TFieldType::ftSmallint || type == TFieldType::ftAutoInc ||
           type == TFieldType::ftBoolean) && v.Kind == TSqlValue::vkText) {
        const qint64 n = list[i].toString().trimmed().toLongLong(&ok);
        if (ok)
          v = TSqlValue::FromInt(n);
      } else if ((type == TFieldType::ftFloat || type == TFieldType::ftCurrency) && v.Kind == TSqlValue::vkText) {
        const double n = list[i].toString().trimmed().toDouble(&ok);
        if (ok)
          v = TSqlValue::FromReal(n);
      }
      values.push_back(std::move(v));
    }
    return values;
  }
};

TTable::TTable(const TDatabase &database, const QString &tableName) : d(std::make_unique<TPrivate>()) {
  d->Owner = this;
  d->Db = database;
  d->Name = tableName;
  d->Display = QFileInfo(tableName).fileName();
  if (QFileInfo(d->Display).suffix().isEmpty())
    d->Display += QStringLiteral(".DB");
}

TTable::TTable(const QString &databaseName, const QString &tableName) : d(std::make_unique<TPrivate>()) {
  d->Owner = this;
  d->DatabaseName = databaseName;
  d->Name = tableName;
  d->Display = QFileInfo(tableName).fileName();
  if (QFileInfo(d->Display).suffix().isEmpty())
    d->Display += QStringLiteral(".DB");
}

TTable::~TTable() {
  d->Alive.reset();
  try {
    Close();
  } catch (...) {
  }
}

TDatabase TTable::Database() const {
  if (d->Db)
    return *d->Db;
  return TSession::Default().Database(d->DatabaseName);
}

const QString &TTable::TableName() const { return d->Name; }
QString TTable::FilePath() const { return d->Path.isEmpty() ? Database().TablePath(d->Name) : d->Path; }
QString TTable::DisplayName() const { return d->Display; }
bool TTable::Exists() const { return Database().TableExists(d->Name); }

void TTable::SetReadOnly(bool value) {
  if (Active())
    Raise(TDBErrorKind::State, QStringLiteral("Cannot change the read-only setting of an open table"));
  d->ReadOnly = value;
}
bool TTable::ReadOnly() const { return d->ReadOnly; }

void TTable::SetExclusive(bool value) {
  if (Active())
    Raise(TDBErrorKind::State, QStringLiteral("Cannot change the exclusive setting of an open table"));
  d->Exclusive = value;
}
bool TTable::Exclusive() const { return d->Exclusive; }

const TTableSchema &TTable::Schema() const { return d->Schema; }
TSqliteConnection &TTable::Connection() { return *d->Conn; }


void TTable::Open() {
  if (Active())
    return;
  TTableLock lock = d->FindFile();
  const auto conn = d->OwnConnection();
  // A detail reads its master's file as it follows it.
  const TReadTogether read(*conn, !d->Master);
  d->Schema = ReadSchema(*conn);
  d->Conn = conn;
  d->Lock = std::move(lock);
  d->OpenView();
}

void TTable::Close() {
  if (!Active())
    return;
  FState = TDataSetState::dsInactive;
  d->SetWindow({});
  d->DropAhead();
  d->Pos = -1;
  d->LeaveShare();
  d->Conn.reset(); // closing rolls back updates still cached
  d->Lock = TTableLock();
  d->HasRange = false;
  d->Count = -1;
  FEof = FBof = true;
}

void TTable::SetReadFields(const QStringList &fieldNames) {
  if (Active() && State() != TDataSetState::dsBrowse)
    Post();
  const QStringList before = d->ReadFieldNames;
  d->ReadFieldNames = fieldNames;
  if (!Active())
    return;
  try {
    d->ReadColumnsChanged();
  } catch (...) {
    d->ReadFieldNames = before;
    d->ReadColumnsChanged();
    throw;
  }
  Refresh();
}

void TTable::SetReadFieldsOnDemand(bool value) {
  if (Active() && State() != TDataSetState::dsBrowse)
    Post();
  if (d->OnDemand == value)
    return;
  d->OnDemand = value;
  if (!Active())
    return;
  d->ReadColumnsChanged();
  Refresh();
}

QStringList TTable::PresentFields(const QStringList &fieldNames) {
  QStringList present;
  for (const QString &name : fieldNames)
    if (FindField(name))
      present << name;
  return present;
}

void TTable::SetIndexName(const QString &name) {
  d->IndexName = name;
  d->IndexFieldNames.clear();
  d->HasRange = false;
  if (Active()) {
    d->SetOrder();
    d->BuildView();
    First();
  }
}

const QString &TTable::IndexName() const { return d->IndexName; }

void TTable::SetIndexFieldNames(const QString &fieldNames) {
  d->IndexFieldNames = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString &f : d->IndexFieldNames)
    f = f.trimmed();
  d->IndexName.clear();
  d->HasRange = false;
  if (Active()) {
    d->SetOrder();
    d->BuildView();
    First();
  }
}

QStringList TTable::IndexFields() const {
  QStringList names;
  for (int f : d->Order)
    names << d->Schema.Fields[f].Name;
  return names;
}

void TTable::Synchronize() {
  if (!d->Master || !Active())
    return;
  TTable *master = d->MasterAlive.expired() ? nullptr : d->Master;
  bool seen = false;
  if (master && master->Active()) {
    master->Synchronize();
    const TTable::TPrivate::TMasterPlace place = TPrivate::PlaceOf(*master);
    if (place.Master && place == d->FollowedPlace)
      return;
    seen = master->d->Current() || master->State() == TDataSetState::dsEdit;
  }
  d->FollowedPlace = {};
  if (seen && (!d->MasterIndexValid || d->MasterLayout != master->FLayoutStamp)) {
    // Looked up by name once for each layout of the master: a detail is synchronized at
    // every read of one of its fields.
    d->MasterFieldIndex.clear();
    for (const QString &name : d->MasterFields)
      d->MasterFieldIndex.push_back(master->FieldByName(name).Index());
    d->MasterLayout = master->FLayoutStamp;
    d->MasterIndexValid = true;
  }
  const auto masterValue = [&](int i) -> const TSqlValue & {
    return master->CellValue(d->MasterFieldIndex[size_t(i)]);
  };
  // Most calls find the master where it was: compared in place, nothing copied.
  bool same = seen == d->MasterSeen;
  if (same && seen) {
    same = d->MasterValues.size() == size_t(d->MasterFields.size());
    for (int i = 0; same && i < int(d->MasterValues.size()); ++i)
      same = masterValue(i) == d->MasterValues[size_t(i)];
  }
  if (same) {
    if (master && master->Active())
      d->FollowedPlace = TPrivate::PlaceOf(*master);
    return;
  }
  std::vector<TSqlValue> values;
  if (seen)
    for (int i = 0; i < int(d->MasterFields.size()); ++i)
      values.push_back(Owned(masterValue(i)));
  if (State() != TDataSetState::dsBrowse)
    Cancel();
  d->MasterSeen = seen;
  d->MasterValues = std::move(values);
  d->BuildMasterView();
  d->WindowSize = FirstWindow;
  ++d->MasterFetches;
  FBof = true;
  if (d->FollowAhead()) {
    FEof = d->Window.empty();
  } else {
    d->SetWindow(d->Fetch({}, {}, true, d->WindowSize));
    d->Pos = d->Window.empty() ? -1 : 0;
    d->MoreBefore = false;
    d->MoreAfter = int(d->Window.size()) == d->WindowSize;
    FEof = d->Window.empty();
  }
  if (master && master->Active())
    d->FollowedPlace = TPrivate::PlaceOf(*master);
}

namespace {

void RequireActive(const TTable &t, const TDataSet &ds) {
  if (!ds.Active())
    throw EDBEngineError(TDBErrorKind::State, t.DisplayName(), QStringLiteral("Table is not open"));
}

} // namespace

void TTable::First() {
  RequireActive(*this, *this);
  const int masterFetches = d->MasterFetches;
  Synchronize();
  // Following the master has just read the first rows: they are read once.
  if (d->MasterFetches != masterFetches)
    return;
  if (State() != TDataSetState::dsBrowse)
    Post();
  d->WindowSize = FirstWindow;
  d->SetWindow(d->Fetch({}, {}, true, d->WindowSize));
  d->Pos = d->Window.empty() ? -1 : 0;
  d->MoreBefore = false;
  d->MoreAfter = int(d->Window.size()) == d->WindowSize;
  FBof = true;
  FEof = d->Window.empty();
}

void TTable::Last() {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    Post();
  d->WindowSize = FirstWindow;
  d->SetWindow(d->Fetch({}, {}, false, d->WindowSize));
  d->Pos = int(d->Window.size()) - 1;
  d->MoreAfter = false;
  d->MoreBefore = int(d->Window.size()) == d->WindowSize;
  FEof = true;
  FBof = d->Window.empty();
}

void TTable::Next() { Step(true); }

void TTable::Prior() { Step(false); }

// One row on in either direction: within the window when it can, else the next window is
// read from the key of the row at the window's edge, growing the window as the walk goes on.
void TTable::Step(bool forward) {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    Post();
  bool &edge = forward ? FEof : FBof;
  if (d->Window.empty()) {
    edge = true;
    return;
  }
  // A step past an end stays on the row it stood on: with rows, the table is at that end only
  // and does not read as empty.
  bool &otherEdge = forward ? FBof : FEof;
  if (forward ? d->Pos + 1 < int(d->Window.size()) : d->Pos > 0) {
    d->Pos += forward ? 1 : -1;
    FEof = FBof = false;
    return;
  }
  bool &more = forward ? d->MoreAfter : d->MoreBefore;
  if (!more) {
    edge = true;
    otherEdge = false;
    return;
  }
  d->WindowSize = std::min(d->WindowSize * 4, LargestWindow);
  const TRow &from = d->Window[d->Pos];
  std::vector<TSqlValue> binds;
  const std::string bound = d->KeyBound(d->KeysOf(from), from.RowId, true, forward, false, binds);
  std::vector<TRow> rows = d->Fetch(bound, binds, forward, d->WindowSize);
  if (rows.empty()) {
    more = false;
    edge = true;
    otherEdge = false;
    return;
  }
  more = int(rows.size()) == d->WindowSize;
  (forward ? d->MoreBefore : d->MoreAfter) = true;
  d->SetWindow(std::move(rows));
  d->Pos = forward ? 0 : int(d->Window.size()) - 1;
  FEof = FBof = false;
}

int TTable::RecordCount() {
  RequireActive(*this, *this);
  Synchronize();
  if (d->Count < 0) {
    std::string sql = "SELECT count(*) FROM " + d->Tbl;
    if (!d->View.empty())
      sql += " WHERE " + d->View;
    TSqliteConnection &conn = d->C();
    sqlite3_stmt *stmt = conn.Prepare(sql);
    conn.BindAll(stmt, d->ViewValues);
    TStatementReset reset(stmt);
    d->Count = conn.Step(stmt) ? sqlite3_column_int(stmt, 0) : 0;
  }
  return d->Count;
}

// Places the cursor on the first row at or after (inclusive) / after the key, or on the
// last row with Eof set when there is none.
void TTable::TPrivate::PositionFrom(const std::vector<TSqlValue> &keys, std::int64_t rowId, bool inclusive,
                                    bool &eof, bool &bof) {
  std::vector<TSqlValue> binds;
  const std::string bound = KeyBound(keys, rowId, true, true, inclusive, binds);
  WindowSize = PositionWindow;
  std::vector<TRow> rows = Fetch(bound, binds, true, WindowSize);
  if (!rows.empty()) {
    MoreAfter = int(rows.size()) == WindowSize;
    MoreBefore = true;
    SetWindow(std::move(rows));
    Pos = 0;
    eof = bof = false;
    return;
  }
  SetWindow(Fetch({}, {}, false, WindowSize));
  Pos = int(Window.size()) - 1;
  MoreAfter = false;
  MoreBefore = int(Window.size()) == WindowSize;
  eof = true;
  bof = Window.empty();
}

void TTable::Refresh() {
  RequireActive(*this, *this);
  if (State() != TDataSetState::dsBrowse)
    Post();
  d->Count = -1;
  const TRow *cur = d->Current();
  if (!cur) {
    First();
    return;
  }
  const TRow row = *cur;
  d->PositionFrom(d->KeysOf(row), row.RowId, true, FEof, FBof);
}

qint64 TTable::Bookmark() {
  RequireActive(*this, *this);
  Synchronize();
  const TRow *cur = d->Current();
  return cur ? cur->RowId : 0;
}

void TTable::GotoBookmark(qint64 bookmark) {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    Post();
  std::vector<TRow> rows = d->FetchRowById(bookmark);
  if (rows.empty())
    Raise(TDBErrorKind::Missing, QStringLiteral("Record not found"));
  d->StandOn(std::move(rows), FEof, FBof);
}

bool TTable::FindKey(const QVariantList &values) {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    Post();
  if (d->Order.empty())
    Raise(TDBErrorKind::State, QStringLiteral("Table has no index to search"));
  // One read: the rows from the first at or after the key; the first must match it.
  const std::vector<TSqlValue> keys = d->ToValues(values, "FindKey");
  std::vector<TSqlValue> binds;
  const std::string cond = d->KeyBound(keys, 0, false, true, true, binds);
  std::vector<TRow> rows = d->Fetch(cond, binds, true, SearchWindow);
  if (rows.empty() || !d->PrefixMatches(rows[0], keys))
    return false;
  d->WindowSize = SearchWindow;
  d->MoreAfter = int(rows.size()) == SearchWindow;
  d->MoreBefore = true;
  d->SetWindow(std::move(rows));
  d->Pos = 0;
  FEof = FBof = false;
  return true;
}

void TTable::FindNearest(const QVariantList &values) {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    Post();
  std::vector<TSqlValue> keys = d->ToValues(values, "FindNearest");
  std::vector<TSqlValue> binds;
  const std::string cond = d->KeyBound(keys, 0, false, true, true, binds);
  std::vector<TRow> rows = d->Fetch(cond, binds, true, 1);
  if (rows.empty()) {
    Last();
    FEof = true;
    return;
  }
  d->StandOn(std::move(rows), FEof, FBof);
}

bool TTable::Locate(const QString &fieldNames, const QVariantList &values, bool caseInsensitive) {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    Post();
  const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  if (names.size() != values.size())
    Raise(TDBErrorKind::UnknownName, QStringLiteral("Locate needs one value per field"));
  std::vector<std::string> parts;
  std::vector<TSqlValue> binds;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const int f = FieldIndexOf(d->Schema, names[i].trimmed());
    if (f < 0)
      Raise(TDBErrorKind::UnknownName, QStringLiteral("Field not found: ") + names[i]);
    TSqlValue v = TSqlValue::FromVariant(values[i]);
    if (v.IsNull()) {
      parts.push_back(d->Column(f) + " IS NULL");
      continue;
    }
    parts.push_back(d->Column(f) + ((caseInsensitive && IsTextType(d->Schema.Fields[f].Type)) ? " COLLATE NOCASE = ?" : " = ?"));
    binds.push_back(std::move(v));
  }
  std::vector<TRow> rows = d->Fetch(JoinSql(parts, " AND "), binds, true, 1);
  if (rows.empty())
    return false;
  d->StandOn(std::move(rows), FEof, FBof);
  return true;
}

void TTable::SetRange(const QVariantList &startValues, const QVariantList &endValues) {
  RequireActive(*this, *this);
  if (State() != TDataSetState::dsBrowse)
    Post();
  d->RangeStart = d->ToValues(startValues, "SetRange");
  d->RangeEnd = d->ToValues(endValues, "SetRange");
  d->HasRange = true;
  d->BuildView();
  First();
}

void TTable::CancelRange() {
  d->HasRange = false;
  if (Active()) {
    d->BuildView();
    First();
  }
}

void TTable::SetFilter(const QString &filterText) {
  if (Active() && d->FilterOn)
    TranslateFilter(filterText, d->Schema.Fields, d->Display); // refuse a bad text before it is kept
  d->FilterText = filterText;
  if (Active() && d->FilterOn) {
    d->BuildView();
    First();
  }
}

const QString &TTable::Filter() const { return d->FilterText; }

void TTable::SetFiltered(bool value) {
  if (Active() && value)
    TranslateFilter(d->FilterText, d->Schema.Fields, d->Display);
  d->FilterOn = value;
  if (Active()) {
    d->BuildView();
    First();
  }
}

bool TTable::Filtered() const { return d->FilterOn; }

void TTable::SetMasterSource(TTable *master, const QString &masterFields) {
  if (master == this)
    Raise(TDBErrorKind::State, QStringLiteral("A table cannot be its own master"));
  d->Master = master;
  d->MasterAlive = master ? std::weak_ptr<int>(master->d->Alive) : std::weak_ptr<int>();
  d->MasterFields = masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString &f : d->MasterFields)
    f = f.trimmed();
  d->MasterIndexValid = false;
  d->MasterSeen = false;
  d->MasterValues.clear();
  d->FollowedPlace = {};
  if (Active()) {
    if (master && d->MasterFields.size() > qsizetype(d->Order.size()))
      Raise(TDBErrorKind::UnknownName, QStringLiteral("More master fields than the detail's index has fields"));
    d->BuildView();
    Synchronize();
    First();
  }
}

TTable *TTable::MasterSource() const { return d->Master; }

QString TTable::MasterFields() const { return d->MasterFields.join(QLatin1Char(';')); }

void TTable::ScanColumns(const QStringList &fieldNames, const std::function<void(sqlite3_stmt *)> &visit) {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    Post();
  std::vector<std::string> cols{"rowid"};
  for (const QString &name : fieldNames) {
    const int f = FieldIndexOf(d->Schema, name);
    cols.push_back(f < 0 ? std::string("NULL") : d->Column(f));
  }
  std::string sql = "SELECT " + JoinSql(cols, ", ") + " FROM " + d->Tbl;
  if (!d->View.empty())
    sql += " WHERE " + d->View;
  sql += " ORDER BY " + d->OrderBy(true);
  TSqliteConnection &conn = d->C();
  sqlite3_stmt *stmt = conn.Prepare(sql);
  conn.BindAll(stmt, d->ViewValues);
  TStatementReset reset(stmt);
  while (conn.Step(stmt))
    visit(stmt);
}

void TTable::ScanIntegers(const QStringList &fieldNames,
                          const std::function<void(qint64 bookmark, const std::vector<int> &values)> &visit) {
  std::vector<int> values(size_t(fieldNames.size()));
  ScanColumns(fieldNames, [&](sqlite3_stmt *stmt) {
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = sqlite3_column_int(stmt, int(i) + 1);
    visit(sqlite3_column_int64(stmt, 0), values);
  });
}

void TTable::ScanValues(const QStringList &fieldNames,
                        const std::function<void(qint64 bookmark, const std::vector<TSqlValue> &values)> &visit) {
  std::vector<TSqlValue> values(size_t(fieldNames.size()));
  ScanViews(fieldNames, [&](qint64 bookmark, const TSqlValueView *views) {
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = CopyOf(views[i]);
    visit(bookmark, values);
  });
}

void TTable::ScanViews(const QStringList &fieldNames,
                       const std::function<void(qint64 bookmark, const TSqlValueView *values)> &visit) {
  std::vector<TSqlValueView> views(size_t(fieldNames.size()));
  ScanColumns(fieldNames, [&](sqlite3_stmt *stmt) {
    ColumnViews(stmt, 1, views.data(), views.size());
    visit(sqlite3_column_int64(stmt, 0), views.data());
  });
}

std::string TTable::ViewSql(const std::string &table, std::vector<TSqlValue> &binds) {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    Post();
  binds = d->ViewValues;
  return " FROM " + table + " WHERE " + (d->View.empty() ? std::string("1") : d->View) + " ORDER BY " + d->OrderBy(true);
}

void TTable::StreamRows(const std::function<void(sqlite3_stmt *)> &visit) {
  std::vector<TSqlValue> binds;
  const std::string from = ViewSql(d->Tbl, binds);
  std::vector<std::string> cols;
  for (size_t i = 0; i < d->Schema.Fields.size(); ++i)
    cols.push_back(d->Column(int(i)));
  TSqliteConnection &conn = d->C();
  sqlite3_stmt *stmt = conn.Prepare("SELECT " + JoinSql(cols, ", ") + from);
  conn.BindAll(stmt, binds);
  TStatementReset reset(stmt);
  while (conn.Step(stmt))
    visit(stmt);
}

const TSqlValue &TTable::CellValue(int field) {
  // Mostly the cursor browses a row that holds the field: its value where it lies. Only a
  // detail has a master to follow.
  if (!d->Master && State() == TDataSetState::dsBrowse)
    if (const TRow *cur = d->Current(); cur && (d->ReadsAll || d->HasCell(*cur, size_t(field))))
      return cur->Cells[size_t(field)];
  return d->CellAside(*this, field);
}

// Kept out of CellValue, which most reads leave at once.
[[gnu::noinline]] const TSqlValue &TTable::TPrivate::CellAside(TTable &t, int field) {
  if (Master)
    t.Synchronize();
  const size_t f = size_t(field);
  if (t.State() == TDataSetState::dsBrowse)
    if (const TRow *cur = Current(); cur && (ReadsAll || HasCell(*cur, f)))
      return cur->Cells[f];
  if (!ReadsAll && t.Active() && t.State() != TDataSetState::dsInsert &&
      !(t.State() == TDataSetState::dsEdit && Modified[f])) {
    if (!OnDemand) {
      if (!Reads[f])
        t.Raise(TDBErrorKind::State, QStringLiteral("Field not read by this cursor: ") + Schema.Fields[f].Name);
    } else if (t.State() == TDataSetState::dsEdit) {
      if (!HasCell(Buffer, f))
        ReadOnDemand(f, true);
    } else if (const TRow *cur = Current(); cur && !HasCell(*cur, f)) {
      ReadOnDemand(f, false);
    }
  }
  if (t.State() == TDataSetState::dsEdit || t.State() == TDataSetState::dsInsert)
    return Buffer.Cells[size_t(field)];
  const TRow *cur = Current();
  return cur ? cur->Cells[size_t(field)] : NullSqlValue;
}

void TTable::SetCellValue(int field, TSqlValue value) {
  if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert)
    Raise(TDBErrorKind::State, QStringLiteral("Table is not in edit or insert mode"));
  // An edit writes only the fields it changes: a field given the value it has is left out
  // of the update, and a key given its own value does not move the row.
  if (State() == TDataSetState::dsEdit && !d->Modified[field] && (d->ReadsAll || d->HasCell(d->Buffer, size_t(field))) &&
      d->Buffer.Cells[field] == value)
    return;
  d->Buffer.Cells[field] = std::move(value);
  d->Modified[field] = true;
}

void TTable::Append() {
  RequireActive(*this, *this);
  Synchronize();
  if (d->ReadOnly)
    Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  if (State() != TDataSetState::dsBrowse)
    Post();
  d->Buffer = TRow();
  d->Buffer.Cells.assign(d->Schema.Fields.size(), TSqlValue());
  d->Modified.assign(d->Schema.Fields.size(), false);
  // A detail row starts with its link to the master filled in.
  if (d->Master && d->MasterSeen)
    for (size_t i = 0; i < d->MasterValues.size(); ++i) {
      d->Buffer.Cells[d->Order[i]] = d->MasterValues[i];
      d->Modified[d->Order[i]] = true;
    }
  FState = TDataSetState::dsInsert;
}

void TTable::Insert() { Append(); }

void TTable::CopyFieldsFrom(TTable &source) {
  RequireActive(*this, *this);
  RequireActive(source, source);
  if (source.FieldCount() != FieldCount())
    Raise(TDBErrorKind::Other, QStringLiteral("The table has %1 fields where %2 has %3")
                                   .arg(FieldCount())
                                   .arg(source.DisplayName())
                                   .arg(source.FieldCount()));
  for (int i = 0; i < FieldCount(); ++i) {
    const TFieldDef &to = d->Schema.Fields[size_t(i)];
    const TFieldDef &from = source.d->Schema.Fields[size_t(i)];
    if (to.Type == from.Type && to.Width == from.Width)
      SetCellValue(i, Owned(source.CellValue(i)));
    else
      Fields(i).SetValue(source.Fields(i).Value());
  }
}

void TTable::Edit() {
  RequireActive(*this, *this);
  Synchronize();
  if (State() != TDataSetState::dsBrowse)
    return;
  if (d->ReadOnly)
    Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  const TRow *cur = d->Current();
  if (!cur) {
    Append();
    return;
  }
  d->Buffer = *cur;
  d->Buffer.CleanTag = 0; // an edit may fill any field
  d->Modified.assign(d->Schema.Fields.size(), false);
  FState = TDataSetState::dsEdit;
}

void TTable::Cancel() {
  if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)
    FState = TDataSetState::dsBrowse;
}

namespace {

void AssignFields(TTable &table, const TFieldAssignment &assignment) {
  for (const auto &[field, value] : assignment)
    table.Fields(field).SetValue(value);
}

std::int64_t InsertRow(TSqliteConnection &conn, sqlite3_stmt *stmt, const std::vector<TSqlValue> &cells) {
  // Every parameter starts as NULL and only the values the row has are bound: a row of a wide
  // table leaves most of its fields empty. The cells outlive the step, so they are bound where
  // they lie rather than copied.
  sqlite3_clear_bindings(stmt);
  for (size_t i = 0; i < cells.size(); ++i)
    if (!cells[i].IsNull())
      BindView(stmt, int(i) + 1, ViewOf(cells[i]));
  conn.Run(stmt);
  return sqlite3_last_insert_rowid(conn.Handle());
}

} // namespace

bool TTable::TPrivate::RowVisible(std::int64_t rowId) {
  std::string sql = "SELECT 1 FROM " + Tbl + " WHERE rowid = ?";
  if (!View.empty())
    sql += " AND " + View;
  TSqliteConnection &conn = C();
  sqlite3_stmt *stmt = conn.Prepare(sql);
  sqlite3_bind_int64(stmt, 1, rowId);
  conn.BindAll(stmt, ViewValues, 2);
  TStatementReset reset(stmt);
  return conn.Step(stmt);
}

void TTable::Post() {
  RequireActive(*this, *this);
  if (State() == TDataSetState::dsBrowse)
    return;
  const bool inserting = State() == TDataSetState::dsInsert;
  for (size_t i = 0; i < d->Schema.Fields.size(); ++i) {
    const TFieldDef &f = d->Schema.Fields[i];
    if (f.Type == TFieldType::ftAutoInc && d->Buffer.Cells[i].IsNull()) {
      sqlite3_stmt *stmt = d->C().Prepare("SELECT coalesce(max(" + d->Column(int(i)) + "), 0) + 1 FROM " + d->Tbl);
      TStatementReset reset(stmt);
      d->C().Step(stmt);
      d->Buffer.Cells[i] = TSqlValue::FromInt(sqlite3_column_int64(stmt, 0));
      d->Modified[i] = true;
    }
    if (f.Required && d->Buffer.Cells[i].IsNull())
      Raise(TDBErrorKind::Required, QStringLiteral("Field value required: ") + f.Name);
  }
  TSqliteConnection &conn = d->C();
  // Where the row stood before an edit, in case the edit moves it out of view.
  std::optional<std::vector<TSqlValue>> beforeKeys;
  std::int64_t beforeRowId = 0;
  if (inserting) {
    d->BeginCachedWrite();
    d->Buffer.RowId = InsertRow(conn, d->KeptStatement(d->InsertStatement, d->InsertSql), d->Buffer.Cells);
    if (d->Cached)
      d->Changes.AddInsert(d->Buffer.RowId, d->Buffer.Cells);
  } else {
    const TRow &before = *d->Current();
    beforeKeys = Owned(d->KeysOf(before));
    beforeRowId = before.RowId;
    TTable::TPrivate::TFieldUpdate &update = d->UpdateOfModified();
    if (!update.Sql.empty()) {
      d->BeginCachedWrite();
      sqlite3_stmt *stmt = d->KeptStatement(update.Statement, update.Sql);
      int parameter = 0;
      for (size_t i = 0; i < d->Modified.size(); ++i)
        if (d->Modified[i])
          BindValue(stmt, ++parameter, d->Buffer.Cells[i]);
      sqlite3_bind_int64(stmt, parameter + 1, d->Buffer.RowId);
      conn.Run(stmt);
      if (d->Cached)
        d->Changes.AddUpdate(beforeRowId, before.Cells, d->Schema.KeyFieldCount,
                             TCachedChangeLog::UpdateTail(d->Modified, d->Buffer.Cells));
    }
  }
  FState = TDataSetState::dsBrowse;
  d->Count = -1;
  if (!inserting && d->View.empty() && !d->KeyChanged()) {
    // The row keeps its place: the window takes its new values and the cursor stays on it.
    d->Window[size_t(d->Pos)].Cells.swap(d->Buffer.Cells); // the buffer is refilled at the next edit
    d->Window[size_t(d->Pos)].CleanTag = 0;
    ++d->WindowStamp;
    FEof = FBof = false;
    return;
  }
  const std::int64_t written = d->Buffer.RowId;
  // Without a range, filter or master every row is in view. The cursor stands on the row
  // written, with the values it wrote, as it does after an edit that keeps the row's place.
  if (d->View.empty() || d->RowVisible(written))
    d->StandOn(SingleRowWindow(std::move(d->Buffer)), FEof, FBof);
  else if (beforeKeys)
    d->PositionFrom(*beforeKeys, beforeRowId, false, FEof, FBof);
  else
    d->PositionFrom(d->KeysOf(d->Buffer), written, false, FEof, FBof);
}

void TTable::Delete() {
  RequireActive(*this, *this);
  Synchronize();
  if (State() == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  Cancel();
  if (d->ReadOnly)
    Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  const TRow *cur = d->Current();
  if (!cur)
    Raise(TDBErrorKind::State, QStringLiteral("Cannot delete from an empty table"));
  const TRow row = *cur;
  d->BeginCachedWrite();
  TSqliteConnection &conn = d->C();
  sqlite3_stmt *stmt = conn.Prepare("DELETE FROM " + d->Tbl + " WHERE rowid = ?");
  sqlite3_bind_int64(stmt, 1, row.RowId);
  conn.Run(stmt);
  if (d->Cached)
    d->Changes.AddDelete(row.RowId, row.Cells, d->Schema.KeyFieldCount);
  d->Count = -1;
  d->PositionFrom(d->KeysOf(row), row.RowId, false, FEof, FBof);
}

void TTable::DeleteBookmarks(const std::vector<qint64> &bookmarks) {
  RequireActive(*this, *this);
  if (d->ReadOnly)
    Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  if (d->Cached)
    Raise(TDBErrorKind::State, QStringLiteral("Cannot delete rows by bookmark from a table with cached updates"));
  Cancel();
  TSqliteConnection &conn = d->C();
  sqlite3_stmt *stmt = conn.Prepare("DELETE FROM " + d->Tbl + " WHERE rowid = ?");
  conn.InSavepoint("deletebookmarks", [&] {
    for (const qint64 bookmark : bookmarks) {
      sqlite3_bind_int64(stmt, 1, bookmark);
      conn.Run(stmt);
    }
  });
  d->Count = -1;
  First();
}

TTable::TPrivate::TStoredAssignment TTable::TPrivate::StoredAssignment(const TFieldAssignment &assignment) {
  TStoredAssignment stored;
  Owner->Append();
  AssignFields(*Owner, assignment);
  std::vector<bool> modified(Schema.Fields.size(), false);
  std::vector<TSqlValueView> written(Schema.Fields.size());
  for (const auto &[field, value] : assignment) {
    stored.Values.emplace_back(field, Owned(Buffer.Cells[size_t(field)]));
    modified[size_t(field)] = true;
  }
  Owner->Cancel();
  for (const auto &[field, value] : stored.Values)
    written[size_t(field)] = ViewOf(value);
  stored.LoggedTail = TCachedChangeLog::UpdateTail(modified, written);
  return stored;
}

void TTable::WriteBookmarks(const std::vector<qint64> &bookmarks, const TFieldAssignment &assignment) {
  RequireActive(*this, *this);
  if (d->ReadOnly)
    Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  if (State() != TDataSetState::dsBrowse)
    Post();
  if (bookmarks.empty() || assignment.empty())
    return;
  const TPrivate::TStoredAssignment stored = d->StoredAssignment(assignment);
  std::string ids = "[";
  for (const qint64 bookmark : bookmarks)
    ids += std::to_string(bookmark) + ',';
  ids.back() = ']';
  const std::string rows = " WHERE rowid IN (SELECT value FROM json_each(?))";
  d->BeginCachedWrite();
  TSqliteConnection &conn = d->C();
  if (d->Cached) {
    const int keyCount = d->Schema.KeyFieldCount;
    std::vector<std::string> keys;
    for (int k = 0; k < keyCount; ++k)
      keys.push_back(d->Column(k));
    sqlite3_stmt *select = conn.Prepare("SELECT rowid" + (keys.empty() ? std::string() : ", " + JoinSql(keys, ", ")) +
                                        " FROM " + d->Tbl + rows);
    TStatementReset reset(select);
    sqlite3_bind_text(select, 1, ids.data(), int(ids.size()), SQLITE_STATIC);
    auto before = std::vector<TSqlValue>(size_t(keyCount));
    while (conn.Step(select)) {
      for (int k = 0; k < keyCount; ++k)
        before[size_t(k)] = ColumnValue(select, k + 1);
      d->Changes.AddUpdate(sqlite3_column_int64(select, 0), before, keyCount, stored.LoggedTail);
    }
  }
  std::vector<std::string> sets;
  for (const auto &value : stored.Values)
    sets.push_back(d->Column(value.first) + " = ?");
  sqlite3_stmt *update = conn.Prepare("UPDATE " + d->Tbl + " SET " + JoinSql(sets, ", ") + rows);
  int parameter = 0;
  for (const auto &value : stored.Values)
    BindValue(update, ++parameter, value.second);
  sqlite3_bind_text(update, parameter + 1, ids.data(), int(ids.size()), SQLITE_STATIC);
  conn.Run(update);
  d->DropAhead();
  d->Count = -1;
  Refresh();
}

namespace {

// Below so many rows a statement per row costs less than a pass over the table.
constexpr size_t KeyedScanLeast = 64;

// Whether the rows written are enough of the table's for one pass over it to cost less than a
// seek for each: a quarter of its rows or more, counted by the highest row id.
bool WorthOnePass(TSqliteConnection &conn, const std::string &table, size_t count) {
  sqlite3_stmt *highest = conn.Prepare("SELECT max(rowid) FROM " + table);
  TStatementReset reset(highest);
  return conn.Step(highest) && sqlite3_column_int64(highest, 0) <= std::int64_t(count) * 4;
}

} // namespace

std::vector<char> TTable::WriteKeyedRows(const QStringList &fieldNames, size_t count,
                                         const std::function<void(size_t, std::vector<TSqlValue> &)> &fill) {
  RequireActive(*this, *this);
  if (d->ReadOnly)
    Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  if (d->Cached)
    Raise(TDBErrorKind::State, QStringLiteral("Cannot write rows by key into a table with cached updates"));
  if (State() != TDataSetState::dsBrowse)
    Post();
  std::vector<char> written(count, 0);
  if (count == 0 || fieldNames.isEmpty())
    return written;
  const size_t keyCount = size_t(d->Schema.KeyFieldCount);
  std::vector<std::string> columns, keys;
  for (const QString &name : fieldNames)
    columns.push_back(d->Column(FieldByName(name).Index()));
  for (size_t k = 0; k < keyCount; ++k)
    keys.push_back(d->Column(int(k)));
  TSqliteConnection &conn = d->C();
  // Many rows of the table: one pass over it writes them, where a statement per row would
  // seek each.
  std::optional<TKeyedRowScan> scan;
  if (count >= KeyedScanLeast && WorthOnePass(conn, d->Tbl, count)) {
    scan.emplace(TableName(), count, columns.size(), keyCount, fill);
    if (!scan->Usable())
      scan.reset();
  }
  if (scan) {
    const std::string sql = TKeyedRowScan::Statement(d->Tbl, columns, keys);
    conn.InSavepoint("writekeyedrows", [&] { written = scan->Run(conn, sql); });
  } else {
    const size_t width = columns.size() + keyCount;
    for (std::string &column : columns)
      column += " = ?";
    for (std::string &key : keys)
      key += " = ?";
    sqlite3_stmt *update =
        conn.Prepare("UPDATE " + d->Tbl + " SET " + JoinSql(columns, ", ") + " WHERE " + JoinSql(keys, " AND "));
    std::vector<TSqlValue> row;
    conn.InSavepoint("writekeyedrows", [&] {
      for (size_t i = 0; i < count; ++i) {
        row.clear();
        fill(i, row);
        if (row.size() != width)
          Raise(TDBErrorKind::State, KeyedRowWidthError);
        // The row's values stay where they are until the statement has run.
        for (size_t v = 0; v < width; ++v)
          BindView(update, int(v) + 1, ViewOf(row[v]));
        conn.Run(update);
        written[i] = sqlite3_changes(conn.Handle()) > 0;
      }
    });
  }
  d->DropAhead();
  Refresh();
  return written;
}

void TTable::EmptyTable() {
  RequireActive(*this, *this);
  if (d->ReadOnly)
    Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  if (d->Cached)
    Raise(TDBErrorKind::State, QStringLiteral("Cannot empty a table with cached updates"));
  Cancel();
  d->C().Exec("DELETE FROM " + d->Tbl);
  d->Count = -1;
  First();
}

void TTable::SetCachedUpdates(bool value) {
  if (value == d->Cached)
    return;
  if (Active() && State() != TDataSetState::dsBrowse)
    Post();
  d->LeaveShare();
  d->Cached = value;
  d->DropAhead();
  if (!Active())
    return;
  d->SizeCacheForUpdates();
  d->Count = -1;
  First();
}

bool TTable::CachedUpdates() const { return d->Cached; }

void TTable::BeginCachedWrites() {
  RequireActive(*this, *this);
  if (!d->Cached)
    Raise(TDBErrorKind::State, QStringLiteral("Only a table with cached updates begins their transaction"));
  d->BeginCachedWrite();
}

void TTable::StartTransaction(bool deferred) {
  RequireActive(*this, *this);
  if (d->Cached)
    Raise(TDBErrorKind::State, QStringLiteral("A table with cached updates applies them in its own transaction"));
  if (d->Conn->InTransaction())
    Raise(TDBErrorKind::State, QStringLiteral("A transaction is already active"));
  d->SizeCacheForTransaction();
  try {
    d->Conn->Begin(deferred ? TSqliteConnection::TBegin::Deferred : TSqliteConnection::TBegin::Immediate);
  } catch (...) {
    d->SizeCacheAfterTransaction();
    throw;
  }
}

void TTable::Commit() {
  RequireActive(*this, *this);
  if (State() != TDataSetState::dsBrowse)
    Post();
  if (InTransaction())
    d->Conn->CommitWork();
  d->SizeCacheAfterTransaction();
}

void TTable::Rollback() {
  RequireActive(*this, *this);
  Cancel();
  d->DropAhead();
  if (InTransaction())
    d->Conn->RollbackWork();
  d->SizeCacheAfterTransaction();
  d->Count = -1;
  Refresh();
}

namespace {
constexpr const char *JoinedWork = "kavro_joined";
}

void TTable::StartSavepoint() {
  RequireActive(*this, *this);
  if (!InTransaction())
    Raise(TDBErrorKind::State, QStringLiteral("A savepoint is taken inside a transaction"));
  d->Conn->OpenSavepoint(JoinedWork);
}

void TTable::ReleaseSavepoint() {
  if (State() != TDataSetState::dsBrowse)
    Post();
  d->Conn->ReleaseSavepoint(JoinedWork);
}

void TTable::RollbackSavepoint() noexcept {
  try {
    Cancel();
    d->DropAhead();
  } catch (...) {
  }
  d->Conn->RollbackToSavepoint(JoinedWork);
  d->Count = -1;
  try {
    Refresh();
  } catch (...) {
    // The file is as it was; the cursor shows it at its next move.
  }
}

// The transaction that holds cached updates is the apply's, not one begun by the caller.
bool TTable::InTransaction() const { return Active() && !d->Cached && d->Conn->InTransaction(); }
bool TTable::UpdatesPending() const { return !d->Changes.Empty(); }

void TTable::ApplyUpdates() { ::ApplyUpdates({this}); }

void TTable::CancelUpdates() {
  RequireActive(*this, *this);
  if (!d->Cached)
    return;
  Cancel();
  d->DropCachedUpdates();
  d->DropAhead();
  d->Count = -1;
  if (d->Share)
    for (TTable *m : d->Share->Members)
      if (m != this && m->d->Detached)
        m->Refresh();
  First();
}

void TTable::AddIndex(const TIndexDef &index) {
  RequireActive(*this, *this);
  if (d->Cached)
    Raise(TDBErrorKind::State, QStringLiteral("Cannot change indexes while updates are cached"));
  if (State() != TDataSetState::dsBrowse)
    Post();
  TSqliteConnection &conn = *d->Conn;
  conn.InSavepoint("addindex", [&] { WriteIndex(conn, index); });
  d->Schema = ReadSchema(conn);
  d->SetOrder();
}

void TTable::DeleteIndex(const QString &name) {
  RequireActive(*this, *this);
  if (d->Cached)
    Raise(TDBErrorKind::State, QStringLiteral("Cannot change indexes while updates are cached"));
  TSqliteConnection &conn = *d->Conn;
  conn.InSavepoint("dropindex", [&] { DropIndex(conn, name); });
  d->Schema = ReadSchema(conn);
  if (d->IndexName.compare(name, Qt::CaseInsensitive) == 0) {
    d->IndexName.clear();
    d->HasRange = false;
    d->SetOrder();
    d->BuildView();
    First();
  }
}

namespace {

// SQLite attaches at most ten files to the main one.
constexpr size_t FilesPerApply = 11;

// Writes one table's cached changes into the schema of the apply's connection that holds its
// file. A row the cursor found in the file is looked for by its row id and the primary key it
// had, so that a row another user changed or deleted since fails the apply instead of being
// overwritten; rows the cursor inserted itself are followed to the row ids they get here.
void ReplayCachedChanges(TSqliteConnection &conn, const std::string &schemaName, const TTableSchema &schema,
                         const TCachedChangeLog &changes) {
  const std::vector<std::string> columns = QuotedColumns(schema);
  std::string keyCheck;
  for (int i = 0; i < schema.KeyFieldCount; ++i)
    keyCheck += " AND " + columns[size_t(i)] + " IS ?";
  const std::string table = schemaName + ".t";
  sqlite3_stmt *const insert = conn.Prepare(InsertRowSql(schemaName, schema));
  sqlite3_stmt *const deleteOwn = conn.Prepare("DELETE FROM " + table + " WHERE rowid = ?");
  sqlite3_stmt *const deleteFound = conn.Prepare("DELETE FROM " + table + " WHERE rowid = ?" + keyCheck);
  std::map<std::pair<std::vector<bool>, bool>, sqlite3_stmt *> updates;
  const auto updateOf = [&](const std::vector<bool> &modified, bool own) {
    auto it = updates.find({modified, own});
    if (it == updates.end()) {
      std::vector<std::string> sets;
      for (size_t i = 0; i < modified.size(); ++i)
        if (modified[i])
          sets.push_back(columns[i] + " = ?");
      const std::string sql =
          "UPDATE " + table + " SET " + JoinSql(sets, ", ") + " WHERE rowid = ?" + (own ? "" : keyCheck);
      it = updates.emplace(std::make_pair(modified, own), conn.Prepare(sql)).first;
    }
    return it->second;
  };
  const auto changedOneRow = [&conn](sqlite3_stmt *stmt) {
    conn.Run(stmt);
    if (sqlite3_changes(conn.Handle()) != 1)
      throw EDBEngineError(TDBErrorKind::Conflict, conn.TableName(),
                           QStringLiteral("A row was changed or deleted by another user"));
  };
  std::map<std::int64_t, std::int64_t> inserted; // row id in the cursor's transaction -> here
  changes.ForEach([&](const TCachedChangeLog::TEntry &c) {
    const auto it = inserted.find(c.RowId);
    const bool own = it != inserted.end();
    const std::int64_t rowId = own ? it->second : c.RowId;
    switch (c.Kind) {
    case TCachedChangeLog::Insert:
      TCachedChangeLog::BindValues(insert, 1, c.Values, c.ValueCount);
      conn.Run(insert);
      inserted[c.RowId] = sqlite3_last_insert_rowid(conn.Handle());
      break;
    case TCachedChangeLog::Update: {
      sqlite3_stmt *stmt = updateOf(c.Modified, own);
      TCachedChangeLog::BindValues(stmt, 1, c.Values, c.ValueCount);
      sqlite3_bind_int64(stmt, c.ValueCount + 1, rowId);
      if (!own)
        TCachedChangeLog::BindValues(stmt, c.ValueCount + 2, c.Keys, c.KeyCount);
      changedOneRow(stmt);
      break;
    }
    case TCachedChangeLog::Delete: {
      sqlite3_stmt *stmt = own ? deleteOwn : deleteFound;
      sqlite3_bind_int64(stmt, 1, rowId);
      if (!own)
        TCachedChangeLog::BindValues(stmt, 2, c.Keys, c.KeyCount);
      changedOneRow(stmt);
      if (own)
        inserted.erase(it);
      break;
    }
    }
  });
}

// The table whose file another program holds. A lock error of a transaction over several
// files does not say which one it met, so each is tried once the apply has let go of them.
QString HeldTableName(const std::vector<TTable *> &tables) {
  for (TTable *t : tables)
    if (TSqliteConnection::FileHeld(t->FilePath()))
      return t->DisplayName();
  return QString();
}

} // namespace

// The tables of one apply. Their changes are written in one transaction over every file that
// has some: a connection of the apply's own with the files attached, into which each cursor's
// changes are written again after its own transaction has given way. Changes that are alone in
// the transaction of a connection (a single table's own, or one its tables share) are
// committed as they stand. A failed apply rolls everything back, so that other users can
// write again, and keeps every change for another apply or a cancel.
struct TTable::TApplySet {
  std::vector<TTable *> Tables;
  std::vector<TTable *> Pending;  // those with changes to write
  std::shared_ptr<TSqliteConnection> InPlace; // whose transaction holds the changes as they stand
  std::unique_ptr<TSqliteConnection> Conn;
  std::unique_ptr<TRowUndo> OwnUndo; // after Conn: its hooks go before the connection closes
  std::unique_ptr<TTransaction> Tx;  // after Conn: rolled back before the connection closes
  TRowUndo *Undo = nullptr;          // what undoes the commit, where it must be undoable
  bool Begun = false;                // writing has begun: leaving unfinished rolls it back

  explicit TApplySet(const std::vector<TTable *> &tables) {
    for (TTable *t : tables) {
      if (!t->Active() || !t->d->Cached)
        throw EDBEngineError(TDBErrorKind::State, t->DisplayName(),
                             QStringLiteral("Table has no cached updates to apply"));
      if (t->State() != TDataSetState::dsBrowse)
        t->Post();
      Tables.push_back(t);
      if (!t->d->Changes.Empty())
        Pending.push_back(t);
    }
  }
  TApplySet(const TApplySet &) = delete;
  TApplySet &operator=(const TApplySet &) = delete;
  ~TApplySet() {
    if (Begun)
      Abandon();
  }

  size_t Files() const {
    std::set<QString> files;
    for (TTable *t : Pending)
      files.insert(t->d->CanonicalPath());
    return files.size();
  }

  // Whether one commit of a connection writes the tables' files all or nothing. SQLite ties
  // the commits of attached files together through a journal of its own only where at least
  // two of them are flushed to disk; files that are not (the private folder's scratch copies)
  // are otherwise committed one after another, and a failure part way leaves the first ones
  // committed. Such commits keep the rows as they were, to be put back after a failure.
  static bool CommitsAtomically(const std::vector<TTable *> &tables) {
    std::set<QString> files, durable;
    for (TTable *t : tables) {
      files.insert(t->d->CanonicalPath());
      if (t->d->Durable)
        durable.insert(t->d->CanonicalPath());
    }
    return files.size() <= 1 || durable.size() >= 2;
  }

  // Whether every change is in the transaction of one connection, and nothing else is.
  bool CommitsInPlace() const {
    if (Pending.empty())
      return false;
    const TSqliteConnection *conn = Pending.front()->d->Conn.get();
    for (TTable *t : Pending)
      if (t->d->Detached || t->d->Conn.get() != conn)
        return false;
    if (const auto &share = Pending.front()->d->Share)
      for (TTable *m : share->Members)
        if (!m->d->Changes.Empty() && std::find(Pending.begin(), Pending.end(), m) == Pending.end())
          return false;
    return true;
  }

  bool SharedInPlace() const { return CommitsInPlace() && Pending.front()->d->Share; }

  // A connection on the first table's file with the others' attached; schemas receives the
  // schema name of each table's file. The tables are ordered durable first: the main file is
  // one kept durably where there is one, since a commit over several files records them in a
  // journal flushed as the main file is.
  // A connection kept idle (IdleConnections) serves when it was made for the same files,
  // taken alike: idleKey, when given, receives the key it is kept under.
  static std::unique_ptr<TSqliteConnection> Attached(std::vector<TTable *> &tables, std::vector<std::string> &schemas,
                                                     std::string *idleKey = nullptr) {
    std::stable_partition(tables.begin(), tables.end(), [](TTable *t) { return t->d->Durable; });
    TTable *const first = tables.front();
    TSqliteConnection::TOptions o;
    o.Durable = first->d->Durable;
    o.LockTimeoutMs = first->d->LockTimeoutMs;
    std::unique_ptr<TSqliteConnection> conn;
    if (idleKey) {
      *idleKey = std::to_string(o.LockTimeoutMs);
      for (TTable *t : tables)
        *idleKey += (t->d->Durable ? "\nD" : "\nS") + t->d->CanonicalPath().toStdString();
      conn = IdleConnections::Take(*idleKey);
    }
    const bool fresh = !conn;
    if (fresh)
      conn = std::make_unique<TSqliteConnection>(first->d->Path, first->DisplayName(), o);
    std::map<QString, std::string> schemaOf;
    schemas.clear();
    for (TTable *t : tables) {
      const QString canonical = t->d->CanonicalPath();
      auto it = schemaOf.find(canonical);
      if (it == schemaOf.end()) {
        const std::string name = schemaOf.empty() ? std::string("main") : "a" + std::to_string(schemaOf.size());
        conn->SetTableName(t->DisplayName());
        if (fresh && name != "main") {
          sqlite3_stmt *attach = conn->Prepare("ATTACH DATABASE ? AS " + name);
          BindValue(attach, 1, TSqlValue::FromText(t->d->Path));
          conn->Run(attach);
          conn->Exec("PRAGMA " + name + (t->d->Durable ? ".synchronous=FULL" : ".synchronous=OFF"));
        }
        if (fresh) // a kept connection was set up so when it was made
          conn->HoldChangedPages(name);
        it = schemaOf.emplace(canonical, name).first;
      }
      schemas.push_back(it->second);
    }
    conn->SetTableName(first->DisplayName());
    return conn;
  }

  // Writes every change, ready to commit. Locked for its commit, the files are kept from
  // other readers as well, so that only a failing disk can stop the commit. A write over
  // files SQLite does not commit together keeps the rows as they were, so that a commit
  // failing part way can be undone (PutBackAfter): changes that their shared connection has
  // kept so from the first change commit as they stand, any others are written again through
  // a connection that keeps them.
  void Write(bool lockForCommit) {
    if (Pending.empty())
      return;
    Begun = true;
    const bool undoable = !CommitsAtomically(Pending);
    const auto &share = Pending.front()->d->Share;
    if (CommitsInPlace() && (!undoable || (share && share->Undo))) {
      InPlace = Pending.front()->d->Conn;
      if (undoable)
        Undo = share->Undo.get();
      if (lockForCommit)
        if (const int rc = sqlite3_db_cacheflush(InPlace->Handle()); rc != SQLITE_OK)
          InPlace->Fail(rc);
      return;
    }
    for (TTable *t : Pending)
      if (!t->d->Changes.KeepsRows())
        throw EDBEngineError(TDBErrorKind::State, t->DisplayName(),
                             QStringLiteral("Updates applied once are committed only as they were written, with "
                                            "every table that shares them"));
    if (Files() > FilesPerApply)
      throw EDBEngineError(TDBErrorKind::Other, Pending.front()->DisplayName(),
                           QStringLiteral("At most %1 table files can be applied in one transaction").arg(FilesPerApply));
    std::vector<std::string> schemaOfTable;
    Conn = Attached(Pending, schemaOfTable);
    // The cursors' own transactions give way to the apply's, and their pages' memory serves
    // the apply's pages.
    for (TTable *t : Pending) {
      t->d->DetachCachedWrite();
      sqlite3_db_release_memory(t->d->Conn->Handle());
    }
    if (undoable)
      Undo = (OwnUndo = std::make_unique<TRowUndo>(*Conn)).get();
    Tx = std::make_unique<TTransaction>(*Conn, lockForCommit ? TTransaction::TLock::Exclusive
                                                             : TTransaction::TLock::Immediate);
    for (size_t i = 0; i < Pending.size(); ++i) {
      Conn->SetTableName(Pending[i]->DisplayName());
      ReplayCachedChanges(*Conn, schemaOfTable[i], Pending[i]->d->Schema, Pending[i]->d->Changes);
    }
    Conn->SetTableName(Pending.front()->DisplayName());
  }

  void Commit() {
    CommitFiles();
    Settle();
  }

  // The commit itself: the files hold the changes, the cursors do not know it yet. A commit
  // that fails part way through its files is undone, so that it fails whole.
  void CommitFiles() {
    if (Undo)
      Undo->Seal();
    try {
      if (InPlace)
        InPlace->CommitWork();
      else if (Tx)
        Tx->Commit();
    } catch (const std::exception &e) {
      // A file another user holds refuses its commit before any file is committed.
      const auto *engine = dynamic_cast<const EDBEngineError *>(&e);
      if (!Undo || (engine && engine->Kind() == TDBErrorKind::Locked))
        throw;
      TSqliteConnection &conn = InPlace ? *InPlace : *Conn;
      conn.RollbackWork();
      PutBackAfter(e);
      throw;
    }
  }

  // Puts the files of a committed undoable write back as they were after the failure; the
  // changes stay for another apply once the set is abandoned.
  void PutBackAfter(const std::exception &failure) {
    if (Undo)
      TRowUndo::PutBackAfter({Undo}, failure);
  }

  // The cursors follow the committed files, their changes written.
  void Settle() {
    Tx.reset();
    OwnUndo.reset();
    Conn.reset();
    InPlace.reset();
    Undo = nullptr;
    Begun = false;
    for (TTable *t : Pending) {
      t->d->Changes.Clear();
      t->d->Detached = false;
    }
    Pending.clear();
    for (TTable *t : Tables) {
      t->d->DropAhead();
      t->d->Count = -1;
      const TReadTogether read(*t->d->Conn, !t->d->Master);
      t->Refresh();
    }
  }

  // Rolls back whatever was written and gives every file back, keeping the changes.
  void Abandon() noexcept {
    Tx.reset();
    OwnUndo.reset();
    Conn.reset();
    InPlace.reset();
    Undo = nullptr;
    Begun = false;
    for (TTable *t : Pending) {
      t->d->DetachCachedWrite();
      try {
        t->d->DropAhead();
        t->d->Count = -1;
        const TReadTogether read(*t->d->Conn, !t->d->Master);
        t->Refresh();
      } catch (...) {
        // The changes are kept whatever the cursor can show of the file.
      }
    }
  }

  // Runs the work of an apply over the sets; a failure abandons them all and names the table
  // whose file another program held, when that was the cause.
  static void Guarded(const std::vector<TApplySet *> &sets, const std::function<void()> &work) {
    try {
      work();
    } catch (const EDBEngineError &e) {
      std::vector<TTable *> pending;
      for (TApplySet *s : sets) {
        s->Abandon();
        pending.insert(pending.end(), s->Pending.begin(), s->Pending.end());
      }
      if (e.Kind() == TDBErrorKind::Locked)
        if (const QString held = HeldTableName(pending); !held.isEmpty())
          throw EDBEngineError(e.Kind(), held, QStringLiteral("Table is locked by another user"));
      throw;
    } catch (...) {
      for (TApplySet *s : sets)
        s->Abandon();
      throw;
    }
  }
};

void ApplyUpdates(const std::vector<TTable *> &tables) {
  TTable::TApplySet all(tables);
  TTable::TApplySet::Guarded({&all}, [&] {
    all.Write(false);
    all.Commit();
  });
}

void ApplyUpdates(const std::vector<TTable *> &record, const std::vector<TTable *> &copy) {
  std::vector<TTable *> both = record;
  both.insert(both.end(), copy.begin(), copy.end());
  {
    TTable::TApplySet all(both);
    // Sides that each hold their changes in a transaction of their own are committed as
    // they stand rather than written again into one.
    const bool sidesInPlace = TTable::TApplySet(record).SharedInPlace() && TTable::TApplySet(copy).SharedInPlace();
    if (all.CommitsInPlace() || (!sidesInPlace && all.Files() <= FilesPerApply)) {
      TTable::TApplySet::Guarded({&all}, [&] {
        all.Write(false);
        all.Commit();
      });
      return;
    }
  }
  // Two commits, one for each side. Both sides are written and locked first, so that only a
  // failing disk can stop either commit. The record commits first and decides: what it holds
  // is what others read and what a later load shows. The copy, files of this program alone,
  // then follows; should it fail, the record is not put back, since others may have read it
  // already, and the copy's updates wait to be applied again.
  TTable::TApplySet leader(record);
  TTable::TApplySet follower(copy);
  TTable::TApplySet::Guarded({&follower, &leader}, [&] {
    follower.Write(true);
    leader.Write(true);
    leader.CommitFiles();
  });
  leader.Settle();
  try {
    TTable::TApplySet::Guarded({&follower}, [&] { follower.CommitFiles(); });
  } catch (const std::exception &e) {
    throw ECopyBehind(TDBErrorKind::Other, copy.empty() ? QString() : copy.front()->DisplayName(),
                      QStringLiteral("The changes were written, but the copy that follows them could not take them: ") +
                          QString::fromUtf8(e.what()));
  }
  follower.Settle();
}

namespace {
// Set while ShareCachedUpdatesApplyOnce makes its set.
thread_local bool SharingApplyOnce = false;
} // namespace

void ShareCachedUpdatesApplyOnce(const std::vector<TTable *> &tables) {
  struct TSharing {
    TSharing() { SharingApplyOnce = true; }
    ~TSharing() { SharingApplyOnce = false; }
  } sharing;
  ShareCachedUpdates(tables);
}

// The share of the members: their files attached to one connection, with an undo of its own
// where one commit cannot write them all; refused over the files one transaction can hold.
std::shared_ptr<TTable::TUpdateShare> TTable::TUpdateShare::Make(std::vector<TTable *> &members,
                                                                 std::vector<std::string> &schemas) {
  std::set<QString> files;
  for (TTable *t : members)
    files.insert(t->d->CanonicalPath());
  if (files.size() > FilesPerApply)
    throw EDBEngineError(TDBErrorKind::Other, members.front()->DisplayName(),
                         QStringLiteral("At most %1 table files can share their updates").arg(FilesPerApply));
  auto share = std::make_shared<TUpdateShare>();
  std::string idleKey;
  std::unique_ptr<TSqliteConnection> conn = TApplySet::Attached(members, schemas, &idleKey);
  // Kept idle once the share ends, for the next share of the same files.
  share->Conn = std::shared_ptr<TSqliteConnection>(conn.release(), [idleKey](TSqliteConnection *ended) {
    IdleConnections::Keep(idleKey, std::unique_ptr<TSqliteConnection>(ended));
  });
  if (!TApplySet::CommitsAtomically(members))
    share->Undo = std::make_unique<TRowUndo>(*share->Conn);
  return share;
}

// Closed tables, each with cached updates, opened straight into one set of shared updates:
// as Open and then sharing would leave them, without a connection of each table's own (one
// is opened when a table leaves the set and stays open). When one cannot be opened, none is.
void TTable::TUpdateShare::OpenInto(const std::vector<TTable *> &tables) {
  std::vector<TTable *> members;
  for (TTable *t : tables) {
    if (!t->d->Cached || t->d->ReadOnly)
      throw EDBEngineError(TDBErrorKind::State, t->DisplayName(),
                           QStringLiteral("Only tables with cached updates can share them"));
    if (std::find(members.begin(), members.end(), t) == members.end())
      members.push_back(t);
  }
  const auto undo = [&members]() noexcept {
    for (TTable *t : members) {
      t->Close();
      t->d->Share.reset();
      t->d->Conn.reset();
      t->d->Lock = TTableLock();
    }
  };
  try {
    for (TTable *t : members)
      t->d->Lock = t->d->FindFile();
    std::vector<std::string> schemas;
    auto share = Make(members, schemas);
    for (size_t i = 0; i < members.size(); ++i) {
      TTable::TPrivate &d = *members[i]->d;
      d.Changes.SetKeepRows(!SharingApplyOnce);
      d.Conn = share->Conn;
      d.Share = share;
      d.Tbl = schemas[i] + ".t";
    }
    share->Members = members;
    // Each table's schema and first rows are read under one lock of its file.
    for (size_t i = 0; i < members.size(); ++i) {
      const TReadTogether read(*share->Conn, !members[i]->d->Master);
      members[i]->d->Schema = ReadSchema(*share->Conn, schemas[i]);
      members[i]->d->OpenView();
    }
  } catch (...) {
    undo();
    throw;
  }
}

// Besides open tables: closed ones, all of them, open into the set; a set already shared as
// given stays as it is.
void ShareCachedUpdates(const std::vector<TTable *> &tables) {
  if (tables.empty())
    return;
  if (const auto &share = tables.front()->d->Share;
      share && std::all_of(tables.begin(), tables.end(), [&](TTable *t) { return t->d->Share == share; }) &&
      std::all_of(share->Members.begin(), share->Members.end(), [&](TTable *m) {
        return std::find(tables.begin(), tables.end(), m) != tables.end();
      }))
    return;
  // Tables not yet open open into the set.
  if (std::none_of(tables.begin(), tables.end(), [](TTable *t) { return t->Active(); }))
    return TTable::TUpdateShare::OpenInto(tables);
  for (TTable *t : tables) {
    if (!t->Active() || !t->d->Cached || t->d->ReadOnly)
      throw EDBEngineError(TDBErrorKind::State, t->DisplayName(),
                           QStringLiteral("Only open tables with cached updates can share them"));
    if (t->d->Share || !t->d->Changes.Empty() || t->d->Conn->InTransaction())
      throw EDBEngineError(TDBErrorKind::State, t->DisplayName(),
                           QStringLiteral("Updates can be shared only before the first change"));
    if (t->State() != TDataSetState::dsBrowse)
      t->Post();
  }
  std::vector<TTable *> members;
  for (TTable *t : tables)
    if (std::find(members.begin(), members.end(), t) == members.end())
      members.push_back(t);
  std::vector<std::string> schemas;
  auto share = TTable::TUpdateShare::Make(members, schemas);
  share->Members = members;
  for (size_t i = 0; i < members.size(); ++i) {
    TTable::TPrivate &d = *members[i]->d;
    d.Changes.SetKeepRows(!SharingApplyOnce);
    sqlite3_db_release_memory(d.Conn->Handle());
    d.OwnConn = std::move(d.Conn);
    d.Conn = share->Conn;
    d.Share = share;
    d.Tbl = schemas[i] + ".t";
    d.StatementsChanged();
    d.Count = -1;
  }
}

namespace {

// Whether every field of the two tables is stored alike, so that a value passes from one
// file to the other as it is.
bool FieldsStoredAlike(const TTableSchema &a, const TTableSchema &b) {
  if (a.Fields.size() != b.Fields.size())
    return false;
  for (size_t i = 0; i < a.Fields.size(); ++i)
    if (a.Fields[i].Type != b.Fields[i].Type || a.Fields[i].Width != b.Fields[i].Width ||
        a.Fields[i].Type == TFieldType::ftAutoInc)
      return false;
  return true;
}

} // namespace

namespace {

// A source read outside a transaction would take and drop its file's shared lock, and look
// whether the file changed, for every row it gives: a copy reads its rows in one transaction,
// the connection's own where it has one, else one held until the copy ends.
struct TReadHold {
  TSqliteConnection *Conn = nullptr;
  void Hold(TSqliteConnection &conn) {
    if (conn.InTransaction())
      return;
    conn.Begin(TSqliteConnection::TBegin::Deferred);
    Conn = &conn;
  }
  ~TReadHold() {
    if (Conn)
      Conn->RollbackWork();
  }
};

} // namespace

bool ReadAlongside(TTable &destination, TTable &source) {
  RequireActive(source, source);
  RequireActive(destination, destination);
  TTable::TPrivate &from = *source.d;
  TTable::TPrivate &to = *destination.d;
  if (from.Conn == to.Conn)
    return true;
  if (from.HoldsUncommitted())
    return false;
  // Past the files it attaches, the connection may read a copy of the source's file: worth it
  // where the file has no more pages than the rows the source shows, which a copy row by row
  // reads one at a time.
  const auto fewPages = [&] {
    sqlite3_stmt *pageSize = from.Conn->Prepare("PRAGMA main.page_size");
    TStatementReset reset(pageSize);
    return from.Conn->Step(pageSize) && sqlite3_column_int64(pageSize, 0) > 0 &&
           QFileInfo(from.CanonicalPath()).size() / sqlite3_column_int64(pageSize, 0) <= source.RecordCount();
  };
  return !to.Conn->AttachForReading(from.CanonicalPath(), from.Conn.get(), fewPages).empty();
}

void CopyRows(TTable &source, TTable &destination, const std::vector<TRowCopy> &rows,
              const std::vector<TFieldAssignment> &assignments, bool writeSource) {
  RequireActive(source, source);
  RequireActive(destination, destination);
  if (&source == &destination)
    throw EDBEngineError(TDBErrorKind::State, destination.DisplayName(),
                         QStringLiteral("A table cannot be copied into itself"));
  for (TTable *t : {&source, &destination}) {
    t->Synchronize();
    if (t->State() != TDataSetState::dsBrowse)
      t->Post();
  }
  const auto assignmentOf = [&](const TRowCopy &row) -> const TFieldAssignment * {
    return row.Assignment < 0 ? nullptr : &assignments.at(size_t(row.Assignment));
  };
  TTable::TPrivate &from = *source.d;
  TTable::TPrivate &to = *destination.d;
  const auto refreshBoth = [&] {
    for (TTable *t : {&source, &destination}) {
      t->d->DropAhead();
      t->d->Count = -1;
      t->Refresh();
    }
  };
  if (!FieldsStoredAlike(from.Schema, to.Schema)) {
    for (const TRowCopy &row : rows) {
      source.GotoBookmark(row.Bookmark);
      const TFieldAssignment *assignment = assignmentOf(row);
      if (writeSource && assignment) {
        source.Edit();
        AssignFields(source, *assignment);
      }
      destination.Append();
      destination.CopyFieldsFrom(source);
      if (!writeSource && assignment)
        AssignFields(destination, *assignment);
      destination.Post();
      source.Post();
    }
    return;
  }
  if (to.ReadOnly)
    destination.Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  if (writeSource && from.ReadOnly)
    source.Raise(TDBErrorKind::ReadOnly, QStringLiteral("Table is read only"));
  if (rows.empty())
    return;
  // A copy that leaves its source as it is passes its rows by one statement where the
  // destination need not log each row: written whole, or nothing written when a row is missing
  // or refused. The statement reads the source's file where the destination's connection reads
  // it (as the source's own connection reads it, with no change it has not committed), and
  // otherwise has the source's own connection read each row for it.
  const std::string readSchema = from.Conn == to.Conn ? from.SchemaName()
                                   : from.HoldsUncommitted() ? std::string()
                                                             : to.Conn->ReadingSchema(from.CanonicalPath());
  if (!writeSource && (!to.Cached || !to.Changes.KeepsRows())) {
    std::vector<TTable::TPrivate::TStoredAssignment> stored;
    for (const TFieldAssignment &assignment : assignments)
      stored.push_back(to.StoredAssignment(assignment));
    std::vector<const TStoredValues *> values;
    for (const auto &assignment : stored)
      values.push_back(&assignment.Values);
    std::vector<std::string> columns;
    for (size_t f = 0; f < to.Schema.Fields.size(); ++f)
      columns.push_back(to.Column(int(f)));
    to.BeginCachedWrite();
    TSqliteConnection &conn = to.C();
    TSqliteConnection &sourceConn = from.C();
    // The source's own connection reads its rows in one transaction, so that they hold still
    // through the statement.
    TReadHold readHold;
    sqlite3_stmt *sourceRow = nullptr;
    if (readSchema.empty()) {
      readHold.Hold(sourceConn);
      std::vector<std::string> sourceColumns;
      for (size_t f = 0; f < from.Schema.Fields.size(); ++f)
        sourceColumns.push_back(from.Column(int(f)));
      sourceRow = sourceConn.Prepare("SELECT " + JoinSql(sourceColumns, ", ") + " FROM " + from.Tbl + " WHERE rowid = ?");
    }
    bool copied = false;
    conn.InSavepoint("copyrows", [&] {
      size_t written = 0;
      copied = sourceRow ? InsertRowCopies(conn, to.Tbl, sourceRow, columns, rows, values, written)
                         : InsertRowCopies(conn, to.Tbl, readSchema + ".t", columns, rows, values, written);
      if (copied && written != rows.size())
        source.Raise(TDBErrorKind::Missing, QStringLiteral("Record not found"));
    });
    if (copied) {
      if (to.Cached)
        to.Changes.CountInserts(rows.size());
      refreshBoth();
      return;
    }
  }
  const size_t fieldCount = from.Schema.Fields.size();
  const size_t keyCount = size_t(from.Schema.KeyFieldCount);
  // Each assignment's values as the fields store them, what an update of a source row to
  // them logs, and the source rows of the chunk being copied that take them. The update is
  // bound to the values once and run for each row by its id: a single statement over the
  // rows, reading their ids from a list, spends more on building an index of the list than
  // the statements it saves.
  std::vector<TTable::TPrivate::TStoredAssignment> stored;
  for (const TFieldAssignment &assignment : assignments)
    stored.push_back(to.StoredAssignment(assignment));
  std::vector<int> required;
  for (size_t f = 0; f < fieldCount; ++f)
    if (to.Schema.Fields[f].Required)
      required.push_back(int(f));
  TSqliteConnection &sourceConn = from.C();
  std::vector<std::string> columns;
  for (size_t f = 0; f < fieldCount; ++f)
    columns.push_back(from.Column(int(f)));
  sqlite3_stmt *const select = sourceConn.Prepare("SELECT " + JoinSql(columns, ", ") + " FROM " + from.Tbl + " WHERE rowid = ?");
  std::vector<sqlite3_stmt *> updates(stored.size(), nullptr);
  if (writeSource) {
    from.BeginCachedWrite();
    for (size_t a = 0; a < stored.size(); ++a) {
      std::vector<std::string> sets;
      for (const auto &value : stored[a].Values)
        sets.push_back(from.Column(value.first) + " = ?");
      if (!sets.empty())
        updates[a] = sourceConn.Prepare("UPDATE " + from.Tbl + " SET " + JoinSql(sets, ", ") + " WHERE rowid = ?");
    }
  }
  // Where the source's connection keeps its rows as they were, the rows read here are those
  // images: the engine need not read each row again as it is changed.
  TRowUndo *const sourceUndo = writeSource ? sourceConn.RowUndo() : nullptr;
  const size_t sourceDot = from.Tbl.find('.');
  const std::string sourceSchema = from.Tbl.substr(0, sourceDot), sourceTable = from.Tbl.substr(sourceDot + 1);
  to.BeginCachedWrite();
  TSqliteConnection &destinationConn = to.C();
  sqlite3_stmt *const insert = to.KeptStatement(to.InsertStatement, to.InsertSql);
  std::vector<char> boundNull(fieldCount, 0); // by parameter, as the last row bound it
  // The source's rows are written by one thread while their copies are appended by another,
  // when the two tables write through connections of their own and the chunk has rows enough
  // to pay for starting a thread (about as much as writing thirty rows).
  constexpr size_t ParallelSourceRows = 64;
  const bool separateConnections = &sourceConn != &destinationConn;
  const auto writeSourceRows = [&] {
    for (size_t a = 0; a < stored.size(); ++a) {
      sqlite3_stmt *update = updates[a];
      int parameter = 0;
      for (const auto &value : stored[a].Values)
        BindValue(update, ++parameter, value.second);
      for (const qint64 rowId : stored[a].RowIds) {
        sqlite3_bind_int64(update, parameter + 1, rowId);
        sourceConn.Run(update);
      }
    }
  };
  TReadHold readHold;
  if (!writeSource)
    readHold.Hold(sourceConn);
  // Rows go in chunks, read into memory of their own, so that a large copy holds only a
  // chunk's values at a time: a chunk of a table of many fields has fewer rows, its cells
  // staying in memory the processor keeps at hand.
  constexpr size_t MostChunkRows = 4096, ChunkCells = 64 * 1024;
  const size_t ChunkRows = std::clamp<size_t>(ChunkCells / fieldCount, 256, MostChunkRows);
  std::vector<TSqlValueView> chunk;
  std::vector<const TRowCopy *> edited; // of the chunk, with the keys they had
  std::vector<TSqlValue> editedKeys;
  try {
    for (size_t first = 0; first < rows.size(); first += ChunkRows) {
      const size_t count = std::min(ChunkRows, rows.size() - first);
      TArena bytes;
      chunk.resize(count * fieldCount);
      edited.clear();
      editedKeys.clear();
      for (TTable::TPrivate::TStoredAssignment &a : stored)
        a.RowIds.clear();
      for (size_t r = 0; r < count; ++r) {
        const TRowCopy &row = rows[first + r];
        TStatementReset selectReset(select);
        sqlite3_bind_int64(select, 1, row.Bookmark);
        if (!sourceConn.Step(select))
          source.Raise(TDBErrorKind::Missing, QStringLiteral("Record not found"));
        TSqlValueView *cells = chunk.data() + r * fieldCount;
        ColumnViews(select, 0, cells, fieldCount);
        for (size_t f = 0; f < fieldCount; ++f)
          if (cells[f].Kind == TSqlValue::vkText || cells[f].Kind == TSqlValue::vkBlob)
            cells[f].Bytes = bytes.Store(cells[f].Bytes, cells[f].Size);
        if (row.Assignment >= 0) {
          TTable::TPrivate::TStoredAssignment &assignment = stored.at(size_t(row.Assignment));
          if (writeSource && updates[size_t(row.Assignment)]) {
            if (sourceUndo)
              sourceUndo->KeepBefore(sourceSchema, sourceTable, row.Bookmark,
                                     std::span<const TSqlValueView>(cells, fieldCount));
            edited.push_back(&row);
            if (from.Cached)
              for (size_t k = 0; k < keyCount; ++k)
                editedKeys.push_back(ColumnValue(select, int(k)));
            assignment.RowIds.push_back(row.Bookmark);
          }
          for (const auto &[field, value] : assignment.Values)
            cells[size_t(field)] = ViewOf(value);
        }
        for (int f : required)
          if (cells[size_t(f)].Kind == TSqlValue::vkNull)
            destination.Raise(TDBErrorKind::Required, QStringLiteral("Field value required: ") + to.Schema.Fields[size_t(f)].Name);
      }
      std::future<void> sourceWritten;
      if (separateConnections && edited.size() >= ParallelSourceRows)
        sourceWritten = std::async(std::launch::async, writeSourceRows);
      else if (!edited.empty())
        writeSourceRows();
      for (size_t r = 0; r < count; ++r) {
        const TSqlValueView *cells = chunk.data() + r * fieldCount;
        for (size_t f = 0; f < fieldCount; ++f) {
          // A parameter keeps its value from one row to the next: a NULL after a NULL, the
          // common case of the many fields a row leaves empty, is left bound.
          const bool null = cells[f].Kind == TSqlValue::vkNull;
          if (!null || !boundNull[f])
            BindView(insert, int(f) + 1, cells[f]);
          boundNull[f] = null;
        }
        destinationConn.Run(insert);
        if (to.Cached)
          to.Changes.AddInsert(sqlite3_last_insert_rowid(destinationConn.Handle()), std::span<const TSqlValueView>(cells, fieldCount));
      }
      sqlite3_reset(insert);
      if (sourceWritten.valid())
        sourceWritten.get();
      if (from.Cached)
        for (size_t i = 0; i < edited.size(); ++i)
          from.Changes.AddUpdate(edited[i]->Bookmark, std::span<const TSqlValue>(editedKeys.data() + i * keyCount, keyCount),
                                 int(keyCount), stored[size_t(edited[i]->Assignment)].LoggedTail);
    }
  } catch (...) {
    sqlite3_reset(insert);
    try {
      refreshBoth();
    } catch (...) {
      // The first failure is the one to tell.
    }
    throw;
  }
  refreshBoth();
}
