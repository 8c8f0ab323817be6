#include "foundation/QelAppRegistry.h"

#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {

// A value outside [low, high] becomes the fallback.
qint32 InRangeOr(qint32 value, qint32 low, qint32 high, qint32 fallback) {
  return value < low || value > high ? fallback : value;
}

const QDate DayZero(1899, 12, 30);

} // namespace

// ---- TQelAppRegistry ----------------------------------------------------------------

TQelAppRegistry::TQelAppRegistry(const QString &ARegKeyName, bool ACheckConfigDBExists)
    : TqvRegistry(pkLocalMachine, raAll), FRegKeyPath(QLatin1String(QelCompanyKey) + ARegKeyName) {
  if (!KeyExists(FRegKeyPath))
    throw Exception(QStringLiteral("TQelAppRegistry.Create: ") + ARegKeyName +
                    QStringLiteral(" does not appear to be correctly installed on this machine."));
  SetCurSubKey(FRegKeyPath);
  FInstallFolder = AddTrailingBackslash(ReadString(QStringLiteral("Main Directory"), {}));
  FConfigurationFolder = AddTrailingBackslash(ReadString(QStringLiteral("Configuration Directory"), {}));
  ReadConfigDBFolder(ACheckConfigDBExists);
  FWebUserAgentName = ReadString(QStringLiteral("Web User Agent Name"), {});
  FRPCServerName1 = ReadString(QStringLiteral("RPC Server Name"), QLatin1String(DefaultRPCServerName1));
  FRPCServerName2 = ReadString(QStringLiteral("RPC Server Name 2"), QLatin1String(DefaultRPCServerName2));
  FRPCTimeoutInterval = ReadInteger(QStringLiteral("RPC Timeout Interval"), 10000);
  if (FRPCTimeoutInterval <= 0)
    FRPCTimeoutInterval = 10000;
  FUseSSL = ReadBoolean(QStringLiteral("RegData5"), true);
  FSetupExeDir = AddTrailingBackslash(ReadString(QStringLiteral("SetupExeDir"), {}));
  FBuildNumber = ReadString(QStringLiteral("BuildNumber"), {});
  FRegisteredUserName = ReadString(QStringLiteral("Registered User"), {});
  FRegisteredCompanyName = ReadString(QStringLiteral("Registered Company"), {});
  FManualsFolder = FInstallFolder + QStringLiteral("Manuals/");
  FUtilsFolder = FInstallFolder + QStringLiteral("Utils/");

  FUserReg = std::make_unique<TqvRegistry>(pkCurrentUser, raAll);
  FUserReg->SetCurSubKey(FRegKeyPath);
  FLastUserName = FUserReg->ReadString(QStringLiteral("LastUserName"), {});
  if (FLastUserName.isEmpty())
    FLastUserName = ReadString(QStringLiteral("LastUserName"), {});
}

TQelAppRegistry::~TQelAppRegistry() = default;

void TQelAppRegistry::ReadConfigDBFolder(bool ACheckConfigDBExists) {
  FConfigDBFolder = AddTrailingBackslash(ReadString(QStringLiteral("ConfigDB Directory"), {}));
  bool useConfigurationFolder;
  if (ACheckConfigDBExists) {
    const bool found = !FConfigDBFolder.isEmpty() && QFileInfo(FConfigDBFolder).isDir();
    WriteInteger(QStringLiteral("ConfigDB Check Flag"), found ? 1 : 2);
    useConfigurationFolder = !found;
  } else {
    useConfigurationFolder = ReadInteger(QStringLiteral("ConfigDB Check Flag"), 2) == 2;
  }
  if (useConfigurationFolder)
    FConfigDBFolder = FConfigurationFolder;
}

void TQelAppRegistry::Save() { FUserReg->WriteString(QStringLiteral("LastUserName"), FLastUserName); }

// ---- TKavroRegistry -----------------------------------------------------------------

TKavroRegistry::TKavroRegistry() : TQelAppRegistry(QLatin1String(ProductKeyName), false) {
  FNetDB_Dir = ReadString(QStringLiteral("Network Directory"), {});
  FTemplate_Dir = ReadString(QStringLiteral("Template Directory"), {});
  FUser_Dir = ReadString(QStringLiteral("User Directory"), {});
  FShareDiagramDomainName = ReadString(QStringLiteral("Share Server Name"), QLatin1String(DefaultShareServerName));
  FShareTimeoutRetryCount = InRangeOr(ReadInteger(QStringLiteral("Share Timeout Retry Count"), 4), 1, 10, 4);
  FIncXsdInXmlExport = ReadBoolean(QStringLiteral("Include XSD in XML Export"), false);
  FShowMemoryUse = ReadBoolean(QStringLiteral("Show Memory Use"), false);
  FProtDefReacOpt = InRangeOr(ReadInteger(QStringLiteral("Prot Default Reactance Option"), 2), 1, 3, 2);
  FWork_Dir = TWindowsInfo().AppTempFolder() + QStringLiteral("/WORK");
  QDir().mkpath(FWork_Dir);
}

// ---- TUserRegistry ------------------------------------------------------------------

TUserRegistry::TUserRegistry(const QString &keyPath) : TqvRegistry(pkCurrentUser, raAll) {
  SetCurSubKey(keyPath);
  if (!HasCurrentKey())
    throw ERegistryException(QStringLiteral("Cannot open or create the registry key %1").arg(keyPath));
}

// ---- TUpdateCheck -------------------------------------------------------------------

double TUpdateCheck::Today() { return static_cast<double>(DayZero.daysTo(QDate::currentDate())); }

TUpdateCheck::TUpdateCheck() : FRegistry(std::make_unique<TKavroRegistry>()) {
  const QString subKey = FRegistry->RegKeyPath() + QStringLiteral("\\UpdateCheck");
  if (FRegistry->KeyExists(subKey)) {
    FRegistry->SetCurSubKey(subKey);
    FEnabled = FRegistry->ReadBoolean(QStringLiteral("Enabled"), true);
    SetInterval(FRegistry->ReadInteger(QStringLiteral("Interval"), 7));
    SetDateLastRun(FRegistry->ReadDate(QStringLiteral("DateLastRun"), 0));
    return;
  }
  FEnabled = true;
  SetInterval(7);
  SetDateLastRun(0);
  FRegistry->SetCurSubKey(subKey);
  Save();
}

TUpdateCheck::~TUpdateCheck() = default;

void TUpdateCheck::SetInterval(qint32 days) {
  FInterval = InRangeOr(days, 1, 60, 7);
  UpdateNextCheckDate();
}

void TUpdateCheck::SetDateLastRun(double date) {
  const double today = Today();
  FDateLastRun = date < 0 || date > today ? today : date;
  UpdateNextCheckDate();
}

void TUpdateCheck::UpdateNextCheckDate() {
  FNextCheckDate = FDateLastRun > 0 && FInterval > 0 ? FDateLastRun + FInterval : Today();
}

QString TUpdateCheck::GetDateLastRunText() const {
  if (FDateLastRun == 0)
    return {};
  return QLocale().toString(DayZero.addDays(static_cast<qint64>(std::floor(FDateLastRun))), QLocale::ShortFormat);
}

void TUpdateCheck::Save() {
  FRegistry->WriteBoolean(QStringLiteral("Enabled"), FEnabled);
  FRegistry->WriteInteger(QStringLiteral("Interval"), FInterval);
  FRegistry->WriteDate(QStringLiteral("DateLastRun"), FDateLastRun);
  FRegistry->Flush();
}
