#include "library/shared/NetworkInUse.h"

#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/WindowsInfo.h"
#include "platform/base/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QtEndian>

#include <cstring>

namespace {

constexpr char RegisterMagic[4] = {'K', 'N', 'U', 'R'};
constexpr quint32 RegisterLayoutVersion = 1;
constexpr int RegisterNameLength = 30;
constexpr int FirstUnsavedNetworkId = 900000;
constexpr int RegisterLockWaitMs = 3000;
constexpr qint64 MsecsPerDay = 86400000;
// Day 0 of the stored time stamps.
const QDateTime &RegisterEpoch() {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  return epoch;
}

struct TNetworkUseIdentity {
  QString UserName;
  QString ComputerName;
};
TNetworkUseIdentity NetworkUseIdentityOverride;

TNetworkUseIdentity ThisNetworkUser() {
  TNetworkUseIdentity who = NetworkUseIdentityOverride;
  if (who.UserName.isEmpty())
    who.UserName = TWindowsInfo::GetUserName();
  if (who.ComputerName.isEmpty())
    who.ComputerName = TWindowsInfo::GetComputerName();
  return {who.UserName.left(RegisterNameLength), who.ComputerName.left(RegisterNameLength)};
}

bool IsThisNetworkUser(const TNetworkUseEntry &e, const TNetworkUseIdentity &who) {
  return e.UserName.compare(who.UserName, Qt::CaseInsensitive) == 0 &&
         e.ComputerName.compare(who.ComputerName, Qt::CaseInsensitive) == 0;
}

// Raised when the register cannot be written at all (read-only folder or file).
KAVRO_EXCEPTION(ENetworkUseWrite, Exception)

template <class T> void PutRegisterValue(QByteArray &out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian(value, bytes);
  out.append(bytes, sizeof(T));
}

void PutRegisterName(QByteArray &out, const QString &name) {
  QByteArray utf8 = name.left(RegisterNameLength).toUtf8();
  out.append(char(quint8(utf8.size())));
  out.append(utf8);
}

class TRegisterReader {
public:
  explicit TRegisterReader(QByteArray bytes) : FBytes(std::move(bytes)) {}
  template <class T> T Take() {
    Need(sizeof(T));
    const T value = qFromLittleEndian<T>(FBytes.constData() + FPos);
    FPos += sizeof(T);
    return value;
  }
  QString TakeName() {
    const int length = Take<quint8>();
    Need(length);
    const QString name = QString::fromUtf8(FBytes.constData() + FPos, length);
    FPos += length;
    if (name.length() > RegisterNameLength)
      throw Exception(QStringLiteral("The network in-use register holds a name longer than %1 characters.")
                          .arg(RegisterNameLength));
    return name;
  }
  qsizetype Left() const { return FBytes.size() - FPos; }

private:
  void Need(qsizetype count) const {
    if (Left() < count)
      throw Exception(QStringLiteral("The network in-use register is cut short."));
  }
  QByteArray FBytes;
  qsizetype FPos = 0;
};

// The register with its lock held for the time of one change.
class THeldNetworkUseFile {
public:
  THeldNetworkUseFile() : FPath(NetworkUseFileName()), FLock(FPath + QStringLiteral(".lock")) {
    FLock.setStaleLockTime(30000);
    if (!FLock.tryLock(RegisterLockWaitMs)) {
      if (FLock.error() == QLockFile::LockFailedError)
        throw EFileLockError(QStringLiteral("File already locked"));
      throw ENetworkUseWrite(QStringLiteral("The network in-use register cannot be written."));
    }
  }
  std::vector<TNetworkUseEntry> Load() {
    QFile file(FPath);
    if (!file.exists()) {
      Save({});
      return {};
    }
    if (!file.open(QIODevice::ReadOnly))
      throw EFileLockError(QStringLiteral("File already locked"));
    return LoadNetworkUseEntries(file.readAll());
  }
  void Save(const std::vector<TNetworkUseEntry> &entries) {
    if (!WriteWholeFile(FPath, SaveNetworkUseEntries(entries)))
      throw ENetworkUseWrite(QStringLiteral("The network in-use register cannot be written."));
  }

private:
  QString FPath;
  QLockFile FLock;
};

} // namespace

void SetNetworkUseIdentity(const QString &userName, const QString &computerName) {
  NetworkUseIdentityOverride = {userName, computerName};
}

QString NetworkUseFileName() { return ProgramSettings.NetworkDBFile.Text() + QStringLiteral(".NET"); }

QByteArray SaveNetworkUseEntries(const std::vector<TNetworkUseEntry> &entries) {
  QByteArray out(RegisterMagic, sizeof(RegisterMagic));
  PutRegisterValue<quint32>(out, RegisterLayoutVersion);
  PutRegisterValue<quint32>(out, quint32(entries.size()));
  for (const TNetworkUseEntry &e : entries) {
    PutRegisterValue<qint32>(out, e.NetworkId);
    PutRegisterValue<double>(out, double(RegisterEpoch().msecsTo(e.TimeStamp)) / MsecsPerDay);
    PutRegisterName(out, e.UserName);
    PutRegisterName(out, e.ComputerName);
  }
  return out;
}

std::vector<TNetworkUseEntry> LoadNetworkUseEntries(const QByteArray &bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.constData(), RegisterMagic, sizeof(RegisterMagic)) != 0)
    throw Exception(QStringLiteral("The file is not a network in-use register."));
  TRegisterReader in(bytes.mid(sizeof(RegisterMagic)));
  if (in.Take<quint32>() != RegisterLayoutVersion)
    throw Exception(QStringLiteral("The network in-use register was written by another version of the program."));
  const quint32 count = in.Take<quint32>();
  // The smallest entry has 14 bytes: a count beyond what is left is damage, not a size.
  if (count > quint64(in.Left()) / 14)
    throw Exception(QStringLiteral("The network in-use register is cut short."));
  std::vector<TNetworkUseEntry> entries(count);
  for (TNetworkUseEntry &e : entries) {
    e.NetworkId = in.Take<qint32>();
    e.TimeStamp = RegisterEpoch().addMSecs(qint64(in.Take<double>() * MsecsPerDay));
    e.UserName = in.TakeName();
    e.ComputerName = in.TakeName();
  }
  return entries;
}

bool RegisterNetworkInUse(int networkId) {
  if (networkId >= FirstUnsavedNetworkId)
    return false;
  const TNetworkUseIdentity who = ThisNetworkUser();
  try {
    THeldNetworkUseFile file;
    std::vector<TNetworkUseEntry> entries = file.Load();
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [networkId](const TNetworkUseEntry &e) { return e.NetworkId == networkId; });
    if (first == entries.end()) {
      entries.push_back({networkId, QDateTime::currentDateTimeUtc(), who.UserName, who.ComputerName});
      file.Save(entries);
      return false;
    }
    if (IsThisNetworkUser(*first, who))
      return false;
    ShowMessageTextArgs(2, 3000, 36, first->UserName, QString(), QString());
  } catch (const EFileLockError &) {
    ShowMessageTextArgs(2, 3000, 44, QStringLiteral("appears to be locked by another application"),
                        QStringLiteral("close the application responsible or try again later"), QString());
  } catch (const ENetworkUseWrite &) {
    ShowMessageTextArgs(2, 3000, 44, QStringLiteral("is not writable"),
                        QStringLiteral("ensure that the file called ") + NetworkUseFileName() +
                            QStringLiteral(" is writeable"),
                        QString());
  } catch (const Exception &e) {
    ShowMessageTextArgs(2, 3000, 37, QString(), QString(), e.Message());
  }
  return true;
}

void UnregisterNetworkInUse(int networkId) {
  const TNetworkUseIdentity who = ThisNetworkUser();
  try {
    THeldNetworkUseFile file;
    std::vector<TNetworkUseEntry> entries = file.Load();
    std::erase_if(entries,
                  [&](const TNetworkUseEntry &e) { return e.NetworkId == networkId && IsThisNetworkUser(e, who); });
    file.Save(entries);
  } catch (const Exception &) {
    // The register is advisory: a stale entry is purged later.
  }
}

void PurgeNetworkUseEntries() {
  if (!QFileInfo::exists(NetworkUseFileName()))
    return;
  const TNetworkUseIdentity who = ThisNetworkUser();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  try {
    THeldNetworkUseFile file;
    std::vector<TNetworkUseEntry> entries;
    try {
      entries = file.Load();
    } catch (const EFileLockError &) {
      throw;
    } catch (const Exception &) {
      // A damaged register would refuse every later registration; it starts afresh.
    }
    std::erase_if(entries, [&](const TNetworkUseEntry &e) {
      return IsThisNetworkUser(e, who) || e.TimeStamp.msecsTo(now) > MsecsPerDay;
    });
    file.Save(entries);
  } catch (const Exception &) {
  }
}
