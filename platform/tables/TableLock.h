#pragma once

#include "platform/tables/DBEngineError.h"

#include <QString>

// Marks a table file as open, the way the engine's lock files did: every open cursor
// holds a shared lock, an exclusive cursor (and a restructure or rebuild) an exclusive
// one, so an exclusive open fails while any other cursor, in this or another process,
// has the table open. It is an advisory whole-file lock (flock), separate from the
// byte-range locks SQLite takes for its transactions, so it never blocks a read or write.
// A cursor that takes the lock leaves a holder record beside the table (a hidden file, lines as
// QLockFile writes them: process id, program, host and user), so that a lock refused names
// the user who holds the table.
class TTableLock {
public:
  TTableLock() = default;
  // Raises EDBTableLocked (Locked) naming the table, and its holder when the record says,
  // when the lock is taken elsewhere. An open cursor leaves its holder record (recordHolder);
  // the short locks of a restructure, rename or delete do not.
  TTableLock(const QString &path, bool exclusive, const QString &tableName, bool recordHolder = false);
  ~TTableLock();
  TTableLock(TTableLock &&other) noexcept;
  TTableLock &operator=(TTableLock &&other) noexcept;
  TTableLock(const TTableLock &) = delete;
  TTableLock &operator=(const TTableLock &) = delete;

  // The record's path for a table file, and who it names: "user@host", empty without one.
  static QString HolderRecordPath(const QString &path);
  static QString ReadHolder(const QString &path);

private:
  int FHandle = -1;
};

// A table another cursor holds: the Locked failure, with who holds the table ("user@host")
// when its holder record says.
class EDBTableLocked : public EDBEngineError {
public:
  EDBTableLocked(const QString &tableName, const QString &text, QString holder)
      : EDBEngineError(TDBErrorKind::Locked, tableName, text), FHolder(std::move(holder)) {}
  const QString &Holder() const { return FHolder; }

private:
  QString FHolder;
};
