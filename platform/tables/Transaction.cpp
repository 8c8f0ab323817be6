#include "platform/tables/Transaction.h"

#include "platform/tables/RowUndo.h"
#include "platform/tables/SqliteConnection.h"
#include "platform/tables/Table.h"

#include <sqlite3.h>
#include <stdexcept>

TTransaction::TTransaction(TTable &table) : TTransaction({&table}) {}

TTransaction::TTransaction(std::initializer_list<TTable *> tables, TLock lock) {
  if (lock == TLock::Exclusive)
    throw std::invalid_argument("A table transaction takes its lock Immediate or Deferred");
  try {
    for (TTable *table : tables) {
      table->StartTransaction(lock == TLock::Deferred);
      FTables.push_back(table);
    }
    KeepPriorRows();
  } catch (...) {
    RollbackAll();
    throw;
  }
}

TTransaction::TTransaction(TSqliteConnection &connection, TLock lock) {
  connection.Begin(static_cast<TSqliteConnection::TBegin>(lock));
  FConnection = &connection;
}

TTransaction::TTransaction(TJoin, std::initializer_list<TTable *> tables) {
  try {
    for (TTable *table : tables) {
      if (table->CachedUpdates())
        continue;
      if (table->InTransaction()) {
        table->StartSavepoint();
        FJoined.push_back(table);
      } else {
        table->StartTransaction(false);
        FTables.push_back(table);
      }
    }
    KeepPriorRows();
  } catch (...) {
    RollbackAll();
    throw;
  }
}

TTransaction::~TTransaction() { RollbackAll(); }

// Before any change: the rows are kept as each change is made. The last file to commit keeps
// none: when its commit fails, its own journal takes its change back, and once it has
// committed nothing after it can fail. The caller names the file of the largest change last.
void TTransaction::KeepPriorRows() {
  if (FTables.size() < 2)
    return;
  for (size_t i = 0; i + 1 < FTables.size(); ++i)
    FUndo.push_back(std::make_unique<TRowUndo>(FTables[i]->Connection()));
}

void TTransaction::Commit() {
  // The savepoints go first: one taken on a transaction this object began itself ends
  // before that transaction commits.
  while (!FJoined.empty()) {
    FJoined.back()->ReleaseSavepoint();
    FJoined.pop_back();
  }
  if (FConnection) {
    FConnection->CommitWork();
    FConnection = nullptr;
  }
  CommitTables();
}

void TTransaction::CommitTables() {
  if (FUndo.empty()) {
    while (!FTables.empty()) {
      FTables.front()->Commit();
      FTables.erase(FTables.begin());
    }
    return;
  }
  // Every row is written before the first file commits, so the kept rows are the whole of
  // each file's change; an image that could not be kept refuses the commit here.
  for (size_t i = 0; i < FTables.size(); ++i) {
    if (FTables[i]->State() != TDataSetState::dsBrowse)
      FTables[i]->Post();
    if (i < FUndo.size())
      FUndo[i]->Seal();
  }
  size_t committed = 0;
  try {
    for (; committed < FTables.size(); ++committed)
      FTables[committed]->Commit();
  } catch (const std::exception &failure) {
    const std::vector<std::unique_ptr<TRowUndo>> undo = std::move(FUndo);
    const std::vector<TTable *> done(FTables.begin(), FTables.begin() + std::ptrdiff_t(committed));
    FTables.erase(FTables.begin(), FTables.begin() + std::ptrdiff_t(committed));
    RollbackAll();
    std::vector<TRowUndo *> putBack;
    for (size_t i = 0; i < committed; ++i)
      putBack.push_back(undo[i].get());
    TRowUndo::PutBackAfter(putBack, failure);
    for (TTable *table : done)
      table->Refresh();
    throw;
  }
  FTables.clear();
  FUndo.clear();
}

void TTransaction::RollbackAll() noexcept {
  // Unchecked: a failing rollback must not hide the error that left the scope.
  for (auto t = FJoined.rbegin(); t != FJoined.rend(); ++t)
    (*t)->RollbackSavepoint();
  FJoined.clear();
  if (FConnection)
    FConnection->RollbackWork();
  FConnection = nullptr;
  for (TTable *table : FTables) {
    try {
      if (table->InTransaction())
        table->Rollback();
    } catch (...) {
    }
  }
  FTables.clear();
  FUndo.clear();
}
