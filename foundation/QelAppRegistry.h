#pragma once

#include "office/foundation/qvRegistry.h"

#include <QString>

#include <memory>

// The company key under which every product of the maker has its key.
inline constexpr const char *QelCompanyKey = "SOFTWARE\\Qel Technology Ltd\\";

// The maker's common values of an installed product, read from the product's key of the
// local machine; the per-user copy of the key holds the last user's name. Folders end
// with "/".
class TQelAppRegistry : public TqvRegistry {
public:
  // Raises Exception when the product key does not exist. With ACheckConfigDBExists the
  // existence of the configuration database folder is recorded in "ConfigDB Check Flag".
  TQelAppRegistry(const QString &ARegKeyName, bool ACheckConfigDBExists);
  ~TQelAppRegistry() override;

  // Writes "LastUserName" into the current user's key.
  void Save();

  const QString &RegKeyPath() const { return FRegKeyPath; }
  TqvRegistry &UserReg() { return *FUserReg; }
  const QString &InstallFolder() const { return FInstallFolder; }
  const QString &ConfigurationFolder() const { return FConfigurationFolder; }
  const QString &ConfigDBFolder() const { return FConfigDBFolder; }
  const QString &WebUserAgentName() const { return FWebUserAgentName; }
  const QString &RPCServerName1() const { return FRPCServerName1; }
  const QString &RPCServerName2() const { return FRPCServerName2; }
  qint32 RPCTimeoutInterval() const { return FRPCTimeoutInterval; }
  bool UseSSL() const { return FUseSSL; }
  const QString &SetupExeDir() const { return FSetupExeDir; }
  const QString &ManualsFolder() const { return FManualsFolder; }
  const QString &UtilsFolder() const { return FUtilsFolder; }
  const QString &BuildNumber() const { return FBuildNumber; }
  const QString &LastUserName() const { return FLastUserName; }
  void SetLastUserName(const QString &name) { FLastUserName = name; }
  const QString &RegisteredUserName() const { return FRegisteredUserName; }
  const QString &RegisteredCompanyName() const { return FRegisteredCompanyName; }

  static constexpr const char *DefaultRPCServerName1 = "rpc1.qel-technology.example";
  static constexpr const char *DefaultRPCServerName2 = "rpc2.qel-technology.example";

private:
  void ReadConfigDBFolder(bool ACheckConfigDBExists);

  QString FRegKeyPath;
  std::unique_ptr<TqvRegistry> FUserReg;
  QString FInstallFolder;
  QString FConfigurationFolder;
  QString FConfigDBFolder;
  QString FWebUserAgentName;
  QString FRPCServerName1;
  QString FRPCServerName2;
  qint32 FRPCTimeoutInterval = 10000;
  bool FUseSSL = true;
  QString FSetupExeDir;
  QString FManualsFolder;
  QString FUtilsFolder;
  QString FBuildNumber;
  QString FLastUserName;
  QString FRegisteredUserName;
  QString FRegisteredCompanyName;
};

// The main program's product key "KAVRO" with its database folders, diagram-sharing
// service and product switches.
class TKavroRegistry : public TQelAppRegistry {
public:
  TKavroRegistry();

  const QString &NetDB_Dir() const { return FNetDB_Dir; }
  const QString &Template_Dir() const { return FTemplate_Dir; }
  const QString &User_Dir() const { return FUser_Dir; }
  // The program's own work folder with "/WORK" appended (no trailing "/"); made when missing.
  const QString &Work_Dir() const { return FWork_Dir; }
  const QString &ShareDiagramDomainName() const { return FShareDiagramDomainName; }
  qint32 ShareTimeoutRetryCount() const { return FShareTimeoutRetryCount; }
  bool IncXsdInXmlExport() const { return FIncXsdInXmlExport; }
  bool ShowMemoryUse() const { return FShowMemoryUse; }
  qint32 ProtDefReacOpt() const { return FProtDefReacOpt; }

  static constexpr const char *ProductKeyName = "KAVRO";
  static constexpr const char *DefaultShareServerName = "share.qel-technology.example";

private:
  QString FNetDB_Dir;
  QString FTemplate_Dir;
  QString FUser_Dir;
  QString FWork_Dir;
  QString FShareDiagramDomainName;
  qint32 FShareTimeoutRetryCount = 4;
  bool FIncXsdInXmlExport = false;
  bool FShowMemoryUse = false;
  qint32 FProtDefReacOpt = 2;
};

// A key of the current user, made current and created when missing; raises
// ERegistryException when it can be neither opened nor created.
class TUserRegistry : public TqvRegistry {
public:
  explicit TUserRegistry(const QString &keyPath);
};

// The schedule of the check for new versions, kept in the "UpdateCheck" subkey of the
// product key. Dates are day counts since 30 December 1899 (0 = never).
class TUpdateCheck {
public:
  TUpdateCheck();
  ~TUpdateCheck();

  TKavroRegistry &Registry() { return *FRegistry; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  qint32 Interval() const { return FInterval; }
  void SetInterval(qint32 days);
  double DateLastRun() const { return FDateLastRun; }
  void SetDateLastRun(double date);
  double NextCheckDate() const { return FNextCheckDate; }
  void UpdateNextCheckDate();
  QString GetDateLastRunText() const;
  void Save();

  // Today at midnight as a day count.
  static double Today();

private:
  std::unique_ptr<TKavroRegistry> FRegistry;
  bool FEnabled = true;
  qint32 FInterval = 0;
  double FDateLastRun = 0;
  double FNextCheckDate = 0;
};
