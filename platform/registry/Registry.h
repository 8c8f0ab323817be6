#pragma once

#include "platform/base/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

KAVRO_EXCEPTION(ERegistryException, Exception)

class THive;
struct TRegValue;

// The four roots of the store; each is a hive file of its own.
enum class TRegistryRoot { LocalMachine, ClassesRoot, CurrentUser, Users };

// What an object may do with the keys it opens: Read refuses every change; Write and All
// allow everything.
enum class TRegistryAccess { Read, Write, All };

enum class TRegDataType { None, String, Integer, Float, Binary, Date };

// A store of keys and typed values in the manner of a system registry. A key path is a
// list of names separated by backslashes; a path that begins with a backslash starts at
// the root, any other at the open key (or the root when none is open). Key and value
// names are compared without regard to case and keep the case they were created with.
//
// Changes are kept in memory and written to the hive file when the key is closed, the
// root changes, Flush is called or the object is destroyed.
class TRegistry {
public:
  explicit TRegistry(TRegistryRoot root = TRegistryRoot::CurrentUser,
                     TRegistryAccess access = TRegistryAccess::All);
  TRegistry(const TRegistry &) = delete;
  TRegistry &operator=(const TRegistry &) = delete;
  virtual ~TRegistry();

  // Which file holds each root. A file given for a root wins over the locator, which is
  // asked whenever a key is opened (so the answer may follow the environment).
  static void ConfigureHive(TRegistryRoot root, const QString &fileName);
  static void ConfigureHiveLocator(std::function<QString(TRegistryRoot)> locator);
  static QString HiveFileName(TRegistryRoot root);

  TRegistryRoot RootKey() const { return FRoot; }
  void SetRootKey(TRegistryRoot root);
  TRegistryAccess Access() const { return FAccess; }
  void SetAccess(TRegistryAccess access) { FAccess = access; }

  bool OpenKey(const QString &key, bool canCreate);
  bool OpenKeyReadOnly(const QString &key);
  bool CreateKey(const QString &key);
  bool DeleteKey(const QString &key);
  bool KeyExists(const QString &key);
  void CloseKey();
  bool HasCurrentKey() const { return FKeyOpen; }
  // The path of the open key as it was asked for, its names joined by backslashes; empty
  // when none is open.
  QString CurrentPath() const;

  bool ValueExists(const QString &name);
  TRegDataType GetDataType(const QString &name);
  bool DeleteValue(const QString &name);
  QStringList GetValueNames();
  QStringList GetKeyNames();
  bool HasSubKeys();

  // A string that does not exist reads as empty; every other read of a missing value,
  // and any read of a value of another type, raises ERegistryException.
  QString ReadString(const QString &name);
  qint32 ReadInteger(const QString &name);
  bool ReadBool(const QString &name);
  double ReadFloat(const QString &name);
  double ReadDate(const QString &name);
  QByteArray ReadBinaryData(const QString &name);

  void WriteString(const QString &name, const QString &value);
  void WriteInteger(const QString &name, qint32 value);
  void WriteBool(const QString &name, bool value);
  void WriteFloat(const QString &name, double value);
  void WriteDate(const QString &name, double value);
  void WriteBinaryData(const QString &name, const QByteArray &value);

  void Flush();

private:
  THive &Hive();
  QStringList Resolve(const QString &key) const;
  bool MayWrite() const { return FAccess != TRegistryAccess::Read; }
  TRegValue ReadTyped(const QString &name, TRegDataType type);
  void WriteValue(const TRegValue &value);
  void FlushQuietly();

  TRegistryRoot FRoot;
  TRegistryAccess FAccess;
  std::shared_ptr<THive> FHive;
  QStringList FPath;
  bool FKeyOpen = false;
};
