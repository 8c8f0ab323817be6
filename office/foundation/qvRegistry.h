#pragma once

#include "platform/registry/Registry.h"

#include <QString>
#include <QStringList>

#include <memory>

// The root chosen: pkRoot the classes root, pkCurrentUser the current user, pkUsers all
// users, pkLocalMachine (and anything else) the local machine.
enum TqvRegistryPrimaryKey { pkLocalMachine, pkRoot, pkCurrentUser, pkUsers };
enum TqvRegistryAccess { raRead, raWrite, raAll };

// The registry as the suite uses it: a root and an access level chosen by enumeration,
// typed reads that give the caller's default when the value is absent, and the value and
// subkey names of the current key kept once asked for.
//
// The machine-scope hive is "registry/machine.hive" in the installation data folder (as
// are the classes root and all users), the user-scope hive "registry/user.hive" in the
// user's settings folder.
class TqvRegistry : public TRegistry {
public:
  TqvRegistry(TqvRegistryPrimaryKey APrimaryKey, TqvRegistryAccess AAccess);
  ~TqvRegistry() override;

  // Closes the open key first; the path is taken from the root.
  bool KeyExists(const QString &Key);

  QString CurSubKey() const { return CurrentPath(); }
  // Closes the open key and opens the path, creating it when missing. When the key can be
  // neither opened nor created no key is open afterwards: reads give their defaults and
  // writes raise ERegistryException.
  void SetCurSubKey(const QString &Key);

  // Filled from the current key at the first call and kept as they are from then on.
  const QStringList &ValueNames();
  const QStringList &SubKeyNames();

  using TRegistry::ReadBinaryData;
  using TRegistry::ReadDate;
  using TRegistry::ReadFloat;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  // A value of another type raises ERegistryException; an absent one gives the default.
  QString ReadString(const QString &AValueName, const QString &ADefault);
  qint32 ReadInteger(const QString &AValueName, qint32 ADefault);
  double ReadFloat(const QString &AValueName, double ADefault);
  bool ReadBoolean(const QString &AValueName, bool ADefault);
  double ReadDate(const QString &AValueName, double ADefault);
  // The bytes of a binary value; empty when the value is absent.
  QByteArray ReadBinary(const QString &AValueName);

  void WriteBoolean(const QString &AValueName, bool AValue);
  void WriteBinary(const QString &AValueName, const QByteArray &AValue) { WriteBinaryData(AValueName, AValue); }

  // Points the registry roots at their hive files in the folders of Folders.h. Done when
  // the library is loaded; the files follow the folders' environment at each open.
  static void UseDefaultHives();

private:
  std::unique_ptr<QStringList> FValueNames;
  std::unique_ptr<QStringList> FSubKeyNames;
};
