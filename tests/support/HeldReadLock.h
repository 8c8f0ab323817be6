#pragma once

#include "platform/tables/Session.h"

#include <QString>
#include <sqlite3.h>

// Another program in the middle of reading a table file: while it reads, no transaction can
// commit a change to that file.
class THeldReadLock {
public:
  explicit THeldReadLock(const QString &path) {
    sqlite3_open_v2(path.toUtf8().constData(), &FDb, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(FDb, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
  }
  ~THeldReadLock() {
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(FDb);
  }
  THeldReadLock(const THeldReadLock &) = delete;
  THeldReadLock &operator=(const THeldReadLock &) = delete;

private:
  sqlite3 *FDb = nullptr;
};

// How long the program's connections wait for a lock, for the life of the object.
class TLockTimeout {
public:
  explicit TLockTimeout(int ms) : FOld(TSession::Default().LockTimeoutMs()) { TSession::Default().SetLockTimeoutMs(ms); }
  ~TLockTimeout() { TSession::Default().SetLockTimeoutMs(FOld); }
  TLockTimeout(const TLockTimeout &) = delete;
  TLockTimeout &operator=(const TLockTimeout &) = delete;

private:
  int FOld;
};

// Another program holding a table file for itself: while it holds it, no one else can read it.
class THeldExclusiveLock {
public:
  explicit THeldExclusiveLock(const QString &path) {
    sqlite3_open_v2(path.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(FDb, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
  }
  ~THeldExclusiveLock() {
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(FDb);
  }
  THeldExclusiveLock(const THeldExclusiveLock &) = delete;
  THeldExclusiveLock &operator=(const THeldExclusiveLock &) = delete;

private:
  sqlite3 *FDb = nullptr;
};
