#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

class TRowUndo;
class TSqliteConnection;
class TTable;

// A transaction that lasts as long as the object: Commit writes the work, and leaving the
// scope without it (a return, an exception) rolls the work back. It covers
//  - one table's file, through its cursor;
//  - several tables, each file in its own transaction, all or nothing: the files commit in
//    the order given, each but the last keeping its rows as they were (name the file of the
//    largest change last), and a commit that fails part way puts the files committed before
//    it back (a process killed between two commits leaves
//    the first committed: work on durable files that must survive that as a whole is one
//    transaction over the attached files);
//  - a connection with the table files attached to it: one transaction, all or nothing
//    over every attached file (rollback journals make the commit atomic).
class [[nodiscard]] TTransaction {
public:
  // Deferred takes the write lock at the first write; Immediate at once, so that what is
  // read inside is not made stale by another writer before the commit; Exclusive keeps
  // readers out as well until the commit.
  enum class TLock { Deferred, Immediate, Exclusive };
  explicit TTransaction(TTable &table);
  // Tables take their locks Immediate or Deferred.
  explicit TTransaction(std::initializer_list<TTable *> tables, TLock lock = TLock::Immediate);
  explicit TTransaction(TSqliteConnection &connection, TLock lock);
  // Work on tables that may be inside their caller's transaction already: such a table
  // takes a savepoint of that transaction, which Commit releases for the caller's commit
  // and leaving the scope undoes; a table with cached updates writes into its cache, which
  // the caller's apply or cancel decides; any other table takes a transaction of its own.
  struct TJoin {};
  static constexpr TJoin Join{};
  TTransaction(TJoin, std::initializer_list<TTable *> tables);
  explicit TTransaction(TSqliteConnection &connection, bool immediate = false)
      : TTransaction(connection, immediate ? TLock::Immediate : TLock::Deferred) {}
  ~TTransaction();
  TTransaction(const TTransaction &) = delete;
  TTransaction &operator=(const TTransaction &) = delete;

  void Commit();

private:
  void KeepPriorRows();
  void CommitTables();
  void RollbackAll() noexcept;
  std::vector<TTable *> FTables; // those whose transaction is still open
  // One for each of FTables but the last where several commit, in the same order: what puts
  // a committed file back when a later one fails.
  std::vector<std::unique_ptr<TRowUndo>> FUndo;
  std::vector<TTable *> FJoined; // those whose savepoint is still open, in the order taken
  TSqliteConnection *FConnection = nullptr;
};
