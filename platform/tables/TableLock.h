#pragma once

#include <QString>

// Marks a table file as open, the way the engine's lock files did: every open cursor
// holds a shared lock, an exclusive cursor (and a restructure or rebuild) an exclusive
// one, so an exclusive open fails while any other cursor, in this or another process,
// has the table open. It is an advisory whole-file lock (flock), separate from the
// byte-range locks SQLite takes for its transactions, so it never blocks a read or write.
class TTableLock {
public:
  TTableLock() = default;
  // Raises EDBEngineError (Locked) naming the table when the lock is taken elsewhere.
  TTableLock(const QString &path, bool exclusive, const QString &tableName);
  ~TTableLock();
  TTableLock(TTableLock &&other) noexcept;
  TTableLock &operator=(TTableLock &&other) noexcept;
  TTableLock(const TTableLock &) = delete;
  TTableLock &operator=(const TTableLock &) = delete;

private:
  int FHandle = -1;
};
