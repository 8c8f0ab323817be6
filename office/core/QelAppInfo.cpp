#include "office/core/QelAppInfo.h"

#include "foundation/QelAppRegistry.h"
#include "office/core/FileVersions.h"

#include <QFileInfo>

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
