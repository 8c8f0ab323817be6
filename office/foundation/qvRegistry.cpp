#include "office/foundation/qvRegistry.h"

#include "platform/base/Folders.h"

namespace {

TRegistryRoot RootOf(TqvRegistryPrimaryKey key) {
  switch (key) {
  case pkRoot: return TRegistryRoot::ClassesRoot;
  case pkCurrentUser: return TRegistryRoot::CurrentUser;
  case pkUsers: return TRegistryRoot::Users;
  case pkLocalMachine: break;
  }
  return TRegistryRoot::LocalMachine;
}

TRegistryAccess AccessOf(TqvRegistryAccess access) {
  switch (access) {
  case raRead: return TRegistryAccess::Read;
  case raWrite: return TRegistryAccess::Write;
  case raAll: break;
  }
  return TRegistryAccess::All;
}

QString DefaultHiveFile(TRegistryRoot root) {
  static const char *const files[] = {"machine.hive", "classes.hive", "user.hive", "users.hive"};
  const QString folder =
      root == TRegistryRoot::CurrentUser ? Folders::UserConfigFolder() : Folders::InstallDataFolder();
  return folder + QStringLiteral("/registry/") + QLatin1String(files[static_cast<int>(root)]);
}

const bool DefaultHivesInUse = (TqvRegistry::UseDefaultHives(), true);

} // namespace

void TqvRegistry::UseDefaultHives() { TRegistry::ConfigureHiveLocator(DefaultHiveFile); }

TqvRegistry::TqvRegistry(TqvRegistryPrimaryKey APrimaryKey, TqvRegistryAccess AAccess)
    : TRegistry(RootOf(APrimaryKey), AccessOf(AAccess)) {}

TqvRegistry::~TqvRegistry() = default;

bool TqvRegistry::KeyExists(const QString &Key) {
  CloseKey();
  return TRegistry::KeyExists(Key);
}

void TqvRegistry::SetCurSubKey(const QString &Key) {
  CloseKey();
  OpenKey(Key, true);
}

const QStringList &TqvRegistry::ValueNames() {
  if (!FValueNames)
    FValueNames = std::make_unique<QStringList>(GetValueNames());
  return *FValueNames;
}

const QStringList &TqvRegistry::SubKeyNames() {
  if (!FSubKeyNames)
    FSubKeyNames = std::make_unique<QStringList>(GetKeyNames());
  return *FSubKeyNames;
}

QString TqvRegistry::ReadString(const QString &AValueName, const QString &ADefault) {
  return ValueExists(AValueName) ? TRegistry::ReadString(AValueName) : ADefault;
}

qint32 TqvRegistry::ReadInteger(const QString &AValueName, qint32 ADefault) {
  return ValueExists(AValueName) ? TRegistry::ReadInteger(AValueName) : ADefault;
}

double TqvRegistry::ReadFloat(const QString &AValueName, double ADefault) {
  return ValueExists(AValueName) ? TRegistry::ReadFloat(AValueName) : ADefault;
}

bool TqvRegistry::ReadBoolean(const QString &AValueName, bool ADefault) {
  return ValueExists(AValueName) ? TRegistry::ReadBool(AValueName) : ADefault;
}

double TqvRegistry::ReadDate(const QString &AValueName, double ADefault) {
  return ValueExists(AValueName) ? TRegistry::ReadDate(AValueName) : ADefault;
}

QByteArray TqvRegistry::ReadBinary(const QString &AValueName) {
  return ValueExists(AValueName) ? TRegistry::ReadBinaryData(AValueName) : QByteArray();
}

void TqvRegistry::WriteBoolean(const QString &AValueName, bool AValue) {
  TRegistry::WriteBool(AValueName, AValue);
}
