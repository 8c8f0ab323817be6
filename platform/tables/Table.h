#pragma once

#include "platform/tables/DBEngineError.h"
#include "platform/tables/DataSet.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TDatabase;
class TSqliteConnection;
struct TSqlValue;
struct TSqlValueView;
struct TRowCopy;
using TFieldAssignment = std::vector<std::pair<int, QVariant>>;

// A cursor on one table file. Rows are visited in the order of the primary key, of a
// named secondary index (SetIndexName, without regard to case) or of a list of fields
// (SetIndexFieldNames, "NETID;STATEID"); a range, a filter text and a master table
// narrow what it sees. The cursor reads the file in windows of rows by seeking from the
// current key, so Next never queries the whole table again and a row written by another
// cursor shows up when the window reaches it. No read lock is held between calls.
//
// Editing follows the engine: Edit/Append/Insert fill a buffer, Post writes it (moving
// the cursor posts first), Cancel drops it. After a post the cursor follows the row to
// its new key; when the row left what the cursor sees (or was deleted) the cursor stands
// on the next row, Eof when there is none.
//
// Cached updates are written into the file inside one transaction of the cursor's own,
// begun at its first change and ended by ApplyUpdates (together with other tables through
// the free ApplyUpdates) or CancelUpdates; others read the file as it was before that, and
// another writer waits for the end (or fails when it waits longer than the session's lock
// timeout). A failed apply leaves every file as it was, lets other users write again and
// keeps the changes pending: the cursor then shows the file as it is, and takes no further
// change until its updates are applied or cancelled.
class TTable : public TDataSet {
public:
  TTable(const TDatabase &database, const QString &tableName);
  // Database by alias or folder, through the default session, looked up at Open.
  TTable(const QString &databaseName, const QString &tableName);
  ~TTable() override;

  TDatabase Database() const;
  const QString &TableName() const;
  QString FilePath() const;
  QString DisplayName() const override;
  bool Exists() const;

  void SetReadOnly(bool value);
  bool ReadOnly() const;
  // Open only when no other cursor has the table open, and keep others out.
  void SetExclusive(bool value);
  bool Exclusive() const;

  void Open() override;
  void Close() override;
  const TTableSchema &Schema() const;

  // Reads only the named fields of each row from the file, besides the key fields and those
  // of the active order; reading any other field of a row read so raises. For a walk that
  // needs a few of many fields. An empty list reads every field, as a table does at first.
  // On an open table the rows around the current one are read again.
  void SetReadFields(const QStringList &fieldNames);
  // Reads each field of the rows only once it is asked for, besides the keys, the active
  // order's fields and those named to SetReadFields: a walk whose callers read some of many
  // fields, not known beforehand, reads those alone. A field first asked for at a row is read
  // from then on, the rows from that one on read again with it.
  void SetReadFieldsOnDemand(bool value);
  // Of the named fields, those the table has: for a walk of tables of several layouts, a
  // field one lacks then fails when read as it would on a cursor reading every field.
  QStringList PresentFields(const QStringList &fieldNames);

  // "" selects the primary key. Changing the order drops a range.
  void SetIndexName(const QString &name);
  const QString &IndexName() const;
  void SetIndexFieldNames(const QString &fieldNames);
  // The fields of the active order, in order.
  QStringList IndexFields() const;

  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;
  int RecordCount() override;
  // Every row the cursor sees, in its order, read in one pass without moving the cursor: its
  // bookmark and the integers of the named fields (0 for a NULL or a field the table lacks).
  void ScanIntegers(const QStringList &fieldNames,
                    const std::function<void(qint64 bookmark, const std::vector<int> &values)> &visit);
  // The same pass giving the values as stored (NULL for a field the table lacks).
  void ScanValues(const QStringList &fieldNames,
                  const std::function<void(qint64 bookmark, const std::vector<TSqlValue> &values)> &visit);
  // The same pass giving the values where the engine holds them, one per name, valid only
  // while the visit lasts: nothing is copied.
  void ScanViews(const QStringList &fieldNames,
                 const std::function<void(qint64 bookmark, const TSqlValueView *values)> &visit);
  // Re-reads the rows around the current one.
  void Refresh();
  qint64 Bookmark();
  void GotoBookmark(qint64 bookmark);

  // Key search on the leading fields of the active order (fewer values than the order
  // has fields: a partial key). False leaves the cursor where it was.
  bool FindKey(const QVariantList &values);
  // The first row at or after the key; Eof when there is none.
  void FindNearest(const QVariantList &values);
  // The first row, in the active order, whose fields equal the values.
  bool Locate(const QString &fieldNames, const QVariantList &values, bool caseInsensitive = false);
  // Rows whose leading order fields lie between the two keys (both included).
  void SetRange(const QVariantList &startValues, const QVariantList &endValues);
  void CancelRange();
  void SetFilter(const QString &filterText);
  const QString &Filter() const;
  void SetFiltered(bool value);
  bool Filtered() const;
  // The cursor shows only the rows whose leading order fields equal the master's
  // current masterFields ("NETID;TYPECODE;SEQNO") and follows the master as it moves.
  // The master must outlive the link or be unlinked (nullptr).
  void SetMasterSource(TTable *master, const QString &masterFields);
  TTable *MasterSource() const;
  QString MasterFields() const;

  void Append();
  void Insert();
  void Edit();
  // Fills the edit buffer with the source's current row, field by field in order (the two
  // must have as many fields): values are taken as stored where the fields are alike, and
  // converted as SetValue converts them where not.
  void CopyFieldsFrom(TTable &source);
  void Post();
  void Cancel();
  void Delete();
  // Deletes the rows of the bookmarks (those already gone are passed over) in one
  // transaction, and stands on the first row. Not on a table with cached updates.
  void DeleteBookmarks(const std::vector<qint64> &bookmarks);
  // Writes the same values into the rows of the bookmarks (those already gone are passed over)
  // in one statement over the list, logging each row's change with cached updates as a post
  // does: the rows of many elements written at once. The cursor stays where it was.
  void WriteBookmarks(const std::vector<qint64> &bookmarks, const TFieldAssignment &assignment);
  // Writes into the rows of many keys each its own values of the named fields in one
  // savepoint: the rows of many elements written at once, none of them held in memory beside
  // the others. A few rows are written by a statement each; a large part of the table's, by
  // one pass over it. fill(i, row) gives row i of count: the values of the fields named, then
  // those of every field of the primary key, as the fields store them; it may be asked for a
  // row more than once and gives the same row each time. Returns, row by row, whether the
  // table had the row of its key (a key given twice takes its last values); a failure leaves
  // every row as it was. Not on a table with cached updates; the cursor stays where it was.
  std::vector<char> WriteKeyedRows(const QStringList &fieldNames, size_t count,
                                   const std::function<void(size_t, std::vector<TSqlValue> &)> &fill);
  void EmptyTable();

  // A transaction on this table's file alone: the posts until Commit are written
  // together (and flushed to disk once), Rollback undoes them. Other cursors on the
  // file wait for the commit before they write. A deferred transaction takes the write
  // lock at its first post, so one that may write nothing keeps no other writer out.
  void StartTransaction(bool deferred = false);
  void Commit();
  void Rollback();
  bool InTransaction() const;
  // Work inside the transaction the table's connection holds already, as one part of it:
  // released, the work waits for that transaction's commit; rolled back, it is undone and
  // the rest of the transaction is kept.
  void StartSavepoint();
  void ReleaseSavepoint();
  void RollbackSavepoint() noexcept;

  void SetCachedUpdates(bool value);
  // Begins now the transaction cached updates are written through, rather than at the first
  // write: the reads before that write then see the same state and lock the file once.
  void BeginCachedWrites();
  bool CachedUpdates() const;
  bool UpdatesPending() const;
  void ApplyUpdates();
  void CancelUpdates();

  void AddIndex(const TIndexDef &index);
  void DeleteIndex(const QString &name);

protected:
  const TSqlValue &CellValue(int field) override;
  void SetCellValue(int field, TSqlValue value) override;
  void Synchronize() override;
  void StreamRows(const std::function<void(sqlite3_stmt *)> &visit) override;

private:
  void Step(bool forward);
  // One ordered pass over the rows the cursor sees, the statement's columns being the row id
  // and the named fields (NULL for a field the table lacks).
  void ScanColumns(const QStringList &fieldNames, const std::function<void(sqlite3_stmt *)> &visit);
  // The rows the cursor sees, in its order, from the named table (this file's, attached to
  // another connection): the text from " FROM" on, its parameters in binds.
  std::string ViewSql(const std::string &table, std::vector<TSqlValue> &binds);
  friend class TBatchMove;
  friend class TTransaction;
  friend void ApplyUpdates(const std::vector<TTable *> &tables);
  friend void ApplyUpdates(const std::vector<TTable *> &record, const std::vector<TTable *> &copy);
  friend void ShareCachedUpdates(const std::vector<TTable *> &tables);
  friend void CopyRows(TTable &source, TTable &destination, const std::vector<TRowCopy> &rows,
                       const std::vector<TFieldAssignment> &assignments, bool writeSource);
  friend bool ReadAlongside(TTable &destination, TTable &source);
  struct TApplySet; // the tables of one apply and the transaction that writes them
  struct TUpdateShare;
  TSqliteConnection &Connection();
  struct TPrivate;
  std::unique_ptr<TPrivate> d;
};

// Lets open tables with cached updates and no change yet write them through one connection
// with all their files attached (at most eleven), in one transaction begun at the first change
// of any of them: an apply of every one of them that has changes then commits that
// transaction instead of writing the changes again. The first change locks every file of the
// set against other writers. Cancelling one table's updates, or closing it, while others of
// the set have some, leaves theirs to an apply that writes them again. Closing the table or
// ending its cached updates takes it out of the set. A set of several files fewer than two
// of which are flushed to disk (scratch copies) keeps, from the first change on, each changed
// row as it was: SQLite commits such files one after another, and a commit failing part way
// is undone.
void ShareCachedUpdates(const std::vector<TTable *> &tables);
// Applies the cached updates of several tables in one transaction over all their files:
// either every change is written or none (the error names the table that failed).
void ApplyUpdates(const std::vector<TTable *> &tables);
// Applies the updates of tables that record a change and of tables that keep a copy
// following it (a network database and its working copy). In one transaction when their
// files fit in one and the two sides do not each share their updates in a transaction of
// their own (ShareCachedUpdates). Otherwise each side commits in a transaction of its own,
// both written and locked before either commits: the record first, whose commit decides,
// then the copy. A failure up to the record's commit leaves every file of both sides as it
// was and the updates pending; the one exception is a commit the disk took but reported as
// failed, which the caller finds out by reading the record again (its commit is whole or
// not there at all). When the copy then cannot follow, ECopyBehind is raised: the record
// holds the changes and is settled, the copy's updates stay pending (applied alone, they
// catch up) and its files are as they were, or, when a second failure kept them from being
// put back, partly written, which the error says.
void ApplyUpdates(const std::vector<TTable *> &record, const std::vector<TTable *> &copy);
class ECopyBehind : public EDBEngineError {
public:
  using EDBEngineError::EDBEngineError;
};

// One row of a bulk copy: the source row by bookmark, and the assignment (fields by position
// with their values, converted as TField::SetValue converts them) its copy takes; -1 for none.
struct TRowCopy {
  qint64 Bookmark = 0;
  int Assignment = -1;
};
// Appends to the destination a copy of each named row of the source (each named once), in the
// order given, with the fields of the row's assignment taking their values; with writeSource
// the source row takes them too. Both tables are left as the cursor sequence would leave them
// (the source row edited and posted, a row appended, filled from it and posted, cached updates
// logged), but where the two tables store their fields alike each row passes from one file to
// the other without going through the cursors' buffers, and the source rows of one assignment
// are written by one statement bound to its values once, beside the appends when the two
// tables write through connections of their own. The source's range, filter and master do not limit the rows
// named. Rows go in chunks of some thousands: a row missing, or without a required value,
// stops the copy before its chunk is written; a failing write leaves what was written before
// it, in the source possibly rows of its chunk past it, so a copy that must be whole or not at
// all runs in a transaction or with cached updates, as a save does.
void CopyRows(TTable &source, TTable &destination, const std::vector<TRowCopy> &rows,
              const std::vector<TFieldAssignment> &assignments, bool writeSource);
// Lets the destination's connection read the source's file beside its own until the end of the
// transaction it holds or begins next, so that a copy of rows from the source (CopyRows, not
// writing the source) passes them by one statement instead of row by row, at half the cost.
// A destination whose cached updates keep every change to write again copies row by row all
// the same. A connection reads at most eleven files in one transaction, and a file it has read
// stays with it to the end of the transaction: the caller picks the tables worth it. Past
// those, one source more that its own connection reads in a transaction, whose file has no
// more pages than the rows it shows, is read from a copy of its file as that transaction sees
// it, taken now, before the destination's transaction begins. False, nothing changed, when there is no room for the file, or while the source
// holds changes of its own that its connection has not committed (which only that connection
// sees).
bool ReadAlongside(TTable &destination, TTable &source);
