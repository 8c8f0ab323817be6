#pragma once

#include <QString>

// What the suite knows of one installed program: its folders, build number and web
// settings from the product's registry settings, and its version from its program file.
// A subclass names the program; its constructor calls Initialise once it is complete, so
// that the first refresh sees the subclass's names. Folders end with "/".
class TQelAppInfo {
public:
  virtual ~TQelAppInfo();
  TQelAppInfo(const TQelAppInfo &) = delete;
  TQelAppInfo &operator=(const TQelAppInfo &) = delete;

  virtual void CreateSystemTable();
  virtual QString GetMainWindowClass() const = 0;
  virtual QString GetProductName() const = 0;
  virtual QString GetExeName() const = 0;
  virtual QString GetRegKeyName() const = 0;
  // Reads the registry settings and the version again; never raises.
  virtual void Refresh();

  QString ProductName() const { return GetProductName(); }
  QString ExeName() const { return GetExeName(); }
  QString RegKeyName() const { return GetRegKeyName(); }
  QString Copyright() const;
  bool ExeFound() const;
  bool Installed() const;

  // The process that runs the program file, or 0.
  qint64 Handle() const;
  bool IsRunning() const { return Handle() != 0; }
  // Starts the program in the installation folder, whether or not it runs already; raises
  // EInOutError when that folder cannot be used. The launcher's own failure is not reported.
  void Start() const;
  // Ends the running program (it is told to terminate, not asked); raises Exception when it
  // cannot be ended. Nothing happens when it does not run.
  void Close() const;

  const QString &BuildNumber() const { return FBuildNumber; }
  const QString &RPCServerName1() const { return FRPCServerName1; }
  const QString &RPCServerName2() const { return FRPCServerName2; }
  bool UseSLL() const { return FUseSSL; }
  const QString &InstallFolder() const { return FInstallFolder; }
  const QString &ManualsFolder() const { return FManualsFolder; }
  const QString &ConfigDBFolder() const { return FConfigDBFolder; }
  const QString &ConfigurationFolder() const { return FConfigurationFolder; }
  const QString &UtilsFolder() const { return FUtilsFolder; }
  const QString &SetupExeDir() const { return FSetupExeDir; }
  const QString &VersionNumber() const { return FVersionNumber; }
  const QString &RegisteredUserName() const { return FRegisteredUserName; }
  const QString &RegisteredCompanyName() const { return FRegisteredCompanyName; }
  const QString &WebUserAgentName() const { return FWebUserAgentName; }

protected:
  explicit TQelAppInfo(bool AIncludeVersionInfo);
  // CreateSystemTable, then Refresh.
  void Initialise();
  bool IncludeVersionInfo = false;

private:
  void ClearAfterFailure();

  QString FBuildNumber;
  QString FRPCServerName1;
  QString FRPCServerName2;
  bool FUseSSL = false;
  QString FInstallFolder;
  QString FManualsFolder;
  QString FConfigDBFolder;
  QString FConfigurationFolder;
  QString FUtilsFolder;
  QString FSetupExeDir;
  QString FVersionNumber;
  QString FRegisteredUserName;
  QString FRegisteredCompanyName;
  QString FWebUserAgentName;
};
