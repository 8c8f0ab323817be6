#include "office/foundation/QelAppInfo.h"

#include "foundation/QelAppRegistry.h"
#include "office/foundation/FileVersions.h"

#include "foundation/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

TQelAppInfo::TQelAppInfo(bool AIncludeVersionInfo) : IncludeVersionInfo(AIncludeVersionInfo) {}

TQelAppInfo::~TQelAppInfo() = default;

void TQelAppInfo::Initialise() {
  CreateSystemTable();
  Refresh();
}

void TQelAppInfo::CreateSystemTable() {}

void TQelAppInfo::Refresh() {
  try {
    TQelAppRegistry reg(GetRegKeyName(), false);
    FBuildNumber = reg.BuildNumber();
    FInstallFolder = reg.InstallFolder();
    FConfigDBFolder = reg.ConfigDBFolder();
    FConfigurationFolder = reg.ConfigurationFolder();
    FRPCServerName1 = reg.RPCServerName1();
    FRPCServerName2 = reg.RPCServerName2();
    FUseSSL = reg.UseSSL();
    FSetupExeDir = reg.SetupExeDir();
    FUtilsFolder = reg.UtilsFolder();
    FManualsFolder = reg.ManualsFolder();
    FRegisteredUserName = reg.RegisteredUserName();
    FRegisteredCompanyName = reg.RegisteredCompanyName();
    FWebUserAgentName = reg.WebUserAgentName();
    FVersionNumber = IncludeVersionInfo ? GetFileVersion(GetExeName()).left(10) : QString();
  } catch (const std::exception &) {
    ClearAfterFailure();
  }
}

// The build number, the secure-connection flag and the user-agent name keep what they held.
void TQelAppInfo::ClearAfterFailure() {
  for (QString *s : {&FInstallFolder, &FManualsFolder, &FConfigDBFolder, &FConfigurationFolder, &FUtilsFolder,
                     &FSetupExeDir, &FRPCServerName1, &FRPCServerName2, &FRegisteredUserName,
                     &FRegisteredCompanyName, &FVersionNumber})
    s->clear();
}

QString TQelAppInfo::Copyright() const { return GetFileCopyright(GetExeName()); }

bool TQelAppInfo::ExeFound() const { return QFileInfo(GetExeName()).isFile(); }

bool TQelAppInfo::Installed() const { return !FInstallFolder.isEmpty() && ExeFound(); }

qint64 TQelAppInfo::Handle() const {
  const QString exe = QFileInfo(GetExeName()).canonicalFilePath();
  if (exe.isEmpty())
    return 0;
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString &entry : pids) {
    bool isPid = false;
    const qint64 pid = entry.toLongLong(&isPid);
    if (isPid && QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")) == exe)
      return pid;
  }
  return 0;
}

void TQelAppInfo::Start() const {
  const QString folder = InstallFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    throw EInOutError(QStringLiteral("Cannot change to the folder '%1'").arg(folder));
  ShellService().StartProgram(GetExeName(), {}, folder);
}

void TQelAppInfo::Close() const {
  const qint64 pid = Handle();
  if (pid == 0)
    return;
  if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
    const QString product = GetProductName();
    throw Exception(QStringLiteral("Unable to close ") + product + QStringLiteral(". Please close ") + product +
                    QStringLiteral(" manually."));
  }
}
