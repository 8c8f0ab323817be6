#pragma once

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One typed value of a key.
struct TRegValue {
  QString Name;
  TRegDataType Type = TRegDataType::None;
  QString Text;     // String
  qint32 Int = 0;   // Integer
  double Real = 0;  // Float and Date
  QByteArray Bytes; // Binary
};

// A key of the tree in memory. Names keep the case they were created with; look-ups
// ignore case.
struct TRegKeyNode {
  QString Name;
  std::vector<TRegValue> Values;
  std::vector<std::unique_ptr<TRegKeyNode>> SubKeys;

  TRegKeyNode *FindSubKey(const QString &name) const;
  TRegKeyNode *SubKey(const QString &name); // found or added
  TRegValue *FindValue(const QString &name);
};

// A change to a hive, kept until it is written so that it can be laid over what another
// process wrote to the same file in the meantime.
struct TRegChange {
  enum Kind { SetValue, DeleteValue, CreateKey, DeleteKey };
  Kind What = SetValue;
  QStringList Path;
  TRegValue Value; // SetValue: the value; DeleteValue: its Name
};

// The text form of a hive file: a header line, one "[path]" line per key followed by its
// values as `"name"=type:value`, and an end line, so a cut-off file is seen as damaged.
namespace HiveFormat {
QByteArray Write(const TRegKeyNode &root);
// Raises ERegistryException naming the file and line when the text is not a whole hive.
std::unique_ptr<TRegKeyNode> Read(const QByteArray &text, const QString &fileName);
} // namespace HiveFormat

// One hive file and its tree in memory, shared by every registry object of the process
// that uses the file. Changes are applied at once in memory and written on Flush by
// writing a new file beside the old one and renaming it over; a file that cannot be read
// as a hive is reported and never written over.
class THive {
public:
  explicit THive(QString fileName);
  const QString &FileName() const { return FFileName; }

  // Reloads the tree when the file changed on disk since it was read.
  void Refresh();
  void Apply(const TRegChange &change);
  void Flush();

  bool KeyExists(const QStringList &path);
  std::optional<TRegValue> Value(const QStringList &path, const QString &name);
  QStringList ValueNames(const QStringList &path);
  QStringList SubKeyNames(const QStringList &path);

  // The hive of a file, created on first use and kept for the life of the process.
  static std::shared_ptr<THive> ForFile(const QString &fileName);

private:
  struct TStamp {
    bool Exists = false;
    qint64 Size = 0;
    qint64 MTimeNs = 0;
    quint64 Inode = 0;
    bool operator==(const TStamp &) const = default;
  };
  TStamp CurrentStamp() const;
  void ReloadLocked(const TStamp &stamp);
  void EnsureLoadedLocked();
  void WriteFileLocked();
  const TRegKeyNode *FindLocked(const QStringList &path) const;

  QString FFileName;
  std::mutex FMutex;
  std::unique_ptr<TRegKeyNode> FRoot;
  std::optional<TStamp> FDiskStamp; // empty until the file has been read whole
  std::vector<TRegChange> FPending;
};
