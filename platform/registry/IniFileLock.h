#pragma once

#include <QString>
#include <memory>

class QLockFile;

// Held around a read-modify-write of an INI file that other processes change too (on
// this computer or, through a shared folder, on others), so that no change is lost
// between another's read and write. The lock is a file beside it, the file's name +
// ".lock"; a lock left by a process that ended is taken over. Raises EIniFileError
// naming the file when the lock cannot be had within the wait.
class TIniFileLock {
public:
  explicit TIniFileLock(const QString &AIniFileName, int AWaitMs = 10000);
  ~TIniFileLock();
  TIniFileLock(const TIniFileLock &) = delete;
  TIniFileLock &operator=(const TIniFileLock &) = delete;

  // A file is read-only when its mode lets nobody write it. This is the mark itself, not
  // whether this process could write it (an administrator could).
  static bool IsReadOnly(const QString &AFileName);

private:
  std::unique_ptr<QLockFile> FLock;
};
