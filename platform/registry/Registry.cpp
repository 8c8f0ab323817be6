/*
 * Gives access to keys and values by path, on top of a THive that is fetched on first use for the
 * chosen root. OpenKey settles the current path, and the value methods then work on that path.
 * Changes go to the hive as TRegChange records and reach the disk on Flush, which closing an open
 * key and destroying the object also call. Typed reads pass through ReadTyped and typed writes
 * through WriteValue, where the checks are made.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/Hive.h"

#include <QDebug>

#include <array>
#include <mutex>

namespace {

// Process-wide settings; Mutex guards both the file names and the locator. Files is indexed by the
// numeric value of TRegistryRoot.
struct THiveConfig {
  std::mutex Mutex;
  std::array<QString, 4> Files;
  std::function<QString(TRegistryRoot)> Locator;
};

// A local static is built on the first call, once even with several threads, so it is ready for
// callers that run during static initialisation.
THiveConfig &Config() {
  static THiveConfig config;
  return config;
}

const char *RootName(TRegistryRoot root) {
  static const char *const names[] = {"local machine", "classes root", "current user", "users"};
  return names[static_cast<int>(root)];
}

// The names must stay in the order of the TRegDataType values, since the value is the index.
QString TypeName(TRegDataType type) {
  static const char *const names[] = {"none", "string", "integer", "float", "binary", "date"};
  return QString::fromLatin1(names[static_cast<int>(type)]);
}

TRegValue NewValue(const QString &name, TRegDataType type) {
  TRegValue v;
  v.Name = name;
  v.Type = type;
  return v;
}

} // namespace

// An object that already holds its hive keeps it; the new name counts from the next look-up. An
// empty name hands the root back to the locator.
void TRegistry::ConfigureHive(TRegistryRoot root, const QString &fileName) {
  std::lock_guard lock(Config().Mutex);
  Config().Files[static_cast<size_t>(root)] = fileName;
}

void TRegistry::ConfigureHiveLocator(std::function<QString(TRegistryRoot)> locator) {
  std::lock_guard lock(Config().Mutex);
  Config().Locator = std::move(locator);
}

QString TRegistry::HiveFileName(TRegistryRoot root) {
  std::function<QString(TRegistryRoot)> locator;
  {
    std::lock_guard lock(Config().Mutex);
    const QString &file = Config().Files[static_cast<size_t>(root)];
    if (!file.isEmpty())
      return file;
    // Copied so that it runs after the mutex is released. A locator that called ConfigureHive
    // while the lock was held would deadlock, as std::mutex is not recursive.
    locator = Config().Locator;
  }
  const QString file = locator ? locator(root) : QString();
  if (file.isEmpty())
    throw ERegistryException(
        QStringLiteral("No registry file is configured for the %1 root").arg(QLatin1String(RootName(root))));
  return file;
}

TRegistry::TRegistry(TRegistryRoot root, TRegistryAccess access) : FRoot(root), FAccess(access) {}

TRegistry::~TRegistry() { FlushQuietly(); }

// Used by the destructor, which must not let an exception out; the failure is logged instead.
void TRegistry::FlushQuietly() {
  try {
    Flush();
  } catch (const Exception &e) {
    qWarning().noquote() << e.Message();
  }
}

void TRegistry::Flush() {
  if (FHive)
    FHive->Flush();
}

THive &TRegistry::Hive() {
  // Looked up late, so an object can be constructed before its root has a file. If the look-up
  // raises, FHive stays empty and the next call tries again.
  if (!FHive)
    FHive = THive::ForFile(HiveFileName(FRoot));
  return *FHive;
}

void TRegistry::SetRootKey(TRegistryRoot root) {
  // Must come before the hive is dropped, because closing an open key flushes the changes to the
  // old root's hive.
  CloseKey();
  FRoot = root;
  FHive.reset();
}

// A leading backslash starts from the root, anything else from the open key. With A\B open, C
// gives A\B\C and \C gives C. Empty parts are skipped, so doubled or trailing backslashes do no
// harm.
QStringList TRegistry::Resolve(const QString &key) const {
  QStringList path = key.startsWith(QLatin1Char('\\')) || !FKeyOpen ? QStringList() : FPath;
  for (const QString &part : key.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
    path << part;
  return path;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate) {
  const QStringList path = Resolve(key);
  THive &hive = Hive();
  hive.Refresh();
  if (!hive.KeyExists(path)) {
    if (!canCreate || !MayWrite())
      return false;
    hive.Apply({TRegChange::CreateKey, path, {}});
  }
  // The old key is closed only once the new one is known to exist, so a failed open leaves it
  // current. The path was resolved earlier because closing clears FPath, on which a relative key
  // depends.
  CloseKey();
  FPath = path;
  FKeyOpen = true;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key) {
  // The access stays Read after this call, even when the key is not found.
  FAccess = TRegistryAccess::Read;
  return OpenKey(key, false);
}

// Does not open the key, and returns true without checking whether it was already there. An empty
// path means the root itself and is refused.
bool TRegistry::CreateKey(const QString &key) {
  const QStringList path = Resolve(key);
  if (!MayWrite() || path.isEmpty())
    return false;
  Hive().Refresh();
  Hive().Apply({TRegChange::CreateKey, path, {}});
  return true;
}

bool TRegistry::DeleteKey(const QString &key) {
  const QStringList path = Resolve(key);
  THive &hive = Hive();
  hive.Refresh();
  // The empty path is refused so that the root cannot be deleted.
  if (!MayWrite() || path.isEmpty() || !hive.KeyExists(path))
    return false;
  hive.Apply({TRegChange::DeleteKey, path, {}});
  return true;
}

bool TRegistry::KeyExists(const QString &key) {
  const QStringList path = Resolve(key);
  Hive().Refresh();
  return Hive().KeyExists(path);
}

void TRegistry::CloseKey() {
  if (!FKeyOpen)
    return;
  // The state is cleared before the flush, so the key counts as closed even if the flush raises.
  FKeyOpen = false;
  FPath.clear();
  Flush();
}

QString TRegistry::CurrentPath() const { return FPath.join(QLatin1Char('\\')); }

bool TRegistry::ValueExists(const QString &name) {
  return FKeyOpen && Hive().Value(FPath, name).has_value();
}

TRegDataType TRegistry::GetDataType(const QString &name) {
  if (!FKeyOpen)
    return TRegDataType::None;
  const std::optional<TRegValue> v = Hive().Value(FPath, name);
  return v ? v->Type : TRegDataType::None;
}

bool TRegistry::DeleteValue(const QString &name) {
  if (!MayWrite() || !ValueExists(name))
    return false;
  TRegChange change{TRegChange::DeleteValue, FPath, {}};
  change.Value.Name = name;
  Hive().Apply(change);
  return true;
}

QStringList TRegistry::GetValueNames() { return FKeyOpen ? Hive().ValueNames(FPath) : QStringList(); }

QStringList TRegistry::GetKeyNames() {
  // With no key open this lists the keys at the root, whereas GetValueNames gives an empty list.
  return Hive().SubKeyNames(FKeyOpen ? FPath : QStringList());
}

bool TRegistry::HasSubKeys() { return !GetKeyNames().isEmpty(); }

TRegValue TRegistry::ReadTyped(const QString &name, TRegDataType type) {
  const std::optional<TRegValue> v = FKeyOpen ? Hive().Value(FPath, name) : std::nullopt;
  if (!v)
    throw ERegistryException(QStringLiteral("The registry value '%1' does not exist in key '%2'")
                                 .arg(name, CurrentPath()));
  // Each type fills its own field of TRegValue, so without this check reading a string as an
  // integer would quietly give 0.
  if (v->Type != type)
    throw ERegistryException(QStringLiteral("Invalid data type for '%1': %2 stored, %3 read")
                                 .arg(name, TypeName(v->Type), TypeName(type)));
  return *v;
}

// A missing value, or no open key, gives an empty string here, while the other typed reads raise.
// A value of another type still raises.
QString TRegistry::ReadString(const QString &name) {
  if (!ValueExists(name))
    return {};
  return ReadTyped(name, TRegDataType::String).Text;
}

qint32 TRegistry::ReadInteger(const QString &name) { return ReadTyped(name, TRegDataType::Integer).Int; }
bool TRegistry::ReadBool(const QString &name) { return ReadInteger(name) != 0; }
double TRegistry::ReadFloat(const QString &name) { return ReadTyped(name, TRegDataType::Float).Real; }
// Dates share the Real field with floats but keep their own type, so a value written by WriteFloat
// raises here.
double TRegistry::ReadDate(const QString &name) { return ReadTyped(name, TRegDataType::Date).Real; }
QByteArray TRegistry::ReadBinaryData(const QString &name) {
  return ReadTyped(name, TRegDataType::Binary).Bytes;
}

void TRegistry::WriteValue(const TRegValue &value) {
  if (!FKeyOpen)
    throw ERegistryException(
        QStringLiteral("Failed to set data for '%1': no registry key is open").arg(value.Name));
  if (!MayWrite())
    throw ERegistryException(
        QStringLiteral("Failed to set data for '%1': the key '%2' is open for reading only")
            .arg(value.Name, CurrentPath()));
  // Changes the tree in memory; the file follows at the next flush.
  Hive().Apply({TRegChange::SetValue, FPath, value});
}

void TRegistry::WriteString(const QString &name, const QString &value) {
  TRegValue v = NewValue(name, TRegDataType::String);
  v.Text = value;
  WriteValue(v);
}

void TRegistry::WriteInteger(const QString &name, qint32 value) {
  TRegValue v = NewValue(name, TRegDataType::Integer);
  v.Int = value;
  WriteValue(v);
}

// Stored as an Integer, 1 or 0, so ReadInteger can read it too and GetDataType reports Integer.
void TRegistry::WriteBool(const QString &name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteFloat(const QString &name, double value) {
  TRegValue v = NewValue(name, TRegDataType::Float);
  v.Real = value;
  WriteValue(v);
}

void TRegistry::WriteDate(const QString &name, double value) {
  TRegValue v = NewValue(name, TRegDataType::Date);
  v.Real = value;
  WriteValue(v);
}

void TRegistry::WriteBinaryData(const QString &name, const QByteArray &value) {
  TRegValue v = NewValue(name, TRegDataType::Binary);
  v.Bytes = value;
  WriteValue(v);
}
