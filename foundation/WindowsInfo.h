#pragma once

#include "foundation/Utils.h"

#include <QString>

// The operating systems the descriptions know by name. Linux is none of them: it is
// osUnknown, and the descriptions name the distribution instead.
enum TOperatingSystem {
  osUnknown,
  os95,
  os98,
  osME,
  osNT4,
  os2000,
  osXP,
  osXP64,
  osServer2003,
  osServer2003R2,
  osHomeServer,
  osVista,
  osServer2008,
  osServer2008R2,
  os7,
  os8,
  osServer2012,
  os8_1,
  osServer2012_R2,
  os10,
};
// The text of an operating system in descriptions ("Unknown", "95", ..., "10").
QString OperatingSystemText(TOperatingSystem os);

// The facts about the machine and the session that the suite needs, gathered once when the
// object is made. Folders end with "/" (except AppTempFolder); a folder the system does not
// have is empty. The user's temporary folder is the user's private work folder.
class TWindowsInfo {
public:
  TWindowsInfo();

  const QString &AppTempFolder() const { return FAppTempFolder; }
  TOperatingSystem OperatingSystem() const { return FOperatingSystem; }
  bool UserIsAdministrator() const { return FUserIsAdministrator; }
  const QString &Desktop() const { return FDesktop; }
  const QString &ProgramFilesFolder() const { return FProgramFilesFolder; }
  const QString &UserProgramsFolder() const { return FUserProgramsFolder; }
  int AppliedDPI() const { return FAppliedDPI; }
  const QString &AllUsersProgramsFolder() const { return FAllUsersProgramsFolder; }
  const QString &SystemFolder() const { return FSystemFolder; }
  const QString &FontsFolder() const { return FFontsFolder; }
  const QString &TempFolder() const { return FTempFolder; }
  const QString &WindowsFolder() const { return FWindowsFolder; }
  const QString &MyDocumentsFolder() const { return FMyDocumentsFolder; }
  const QString &MyPicturesFolder() const { return FMyPicturesFolder; }
  const QString &ProductID() const { return FProductID; }
  const QString &PlatformID() const { return FPlatformID; }
  const QString &VersionNumber() const { return FVersionNumber; }
  bool NTFamily() const { return FNTFamily; }
  const QString &InternetExplorerVersion() const { return FInternetExplorerVersion; }
  int InternetExplorerMajorVersion() const { return MajorVersionOf(FInternetExplorerVersion); }
  bool ThemesActive() const { return FThemesActive; }
  const TTaskbarInfo &TaskBarInfo() const { return FTaskBarInfo; }
  bool X64BitOS() const { return FX64BitOS; }
  int MajorVersionNumber() const { return FMajorVersionNumber; }
  int MinorVersionNumber() const { return FMinorVersionNumber; }
  QString ComputerName() const { return GetComputerName(); }
  QString UserName() const { return GetUserName(); }

  static QString GetComputerName();
  static QString GetUserName();
  // True when a running process's program file has this name (letter case ignored), or
  // else this full path.
  static bool ProcessRunning(const QString &AExeName);
  // True when the machine has a default route to the outside.
  static bool HasInternetConnection();

  // The work folder name of a program file: "{Tool}" for "Tool.exe"; a program without
  // ".exe" keeps its whole file name ("{kavro}").
  static QString AppTempFolderName(const QString &programFileName);
  // The number before the first "." of a version text; -2 without a "."; -1 when it is not
  // a number.
  static int MajorVersionOf(const QString &version);
  // True when a routing table in the form of /proc/net/route holds a default route.
  static bool HasDefaultRoute(const QString &routeTable);

private:
  QString FAppTempFolder;
  TOperatingSystem FOperatingSystem = osUnknown;
  bool FUserIsAdministrator = false;
  QString FDesktop;
  QString FProgramFilesFolder;
  QString FUserProgramsFolder;
  int FAppliedDPI = 96;
  QString FAllUsersProgramsFolder;
  QString FSystemFolder;
  QString FFontsFolder;
  QString FTempFolder;
  QString FWindowsFolder;
  QString FMyDocumentsFolder;
  QString FMyPicturesFolder;
  QString FProductID;
  QString FPlatformID;
  QString FVersionNumber;
  bool FNTFamily = false;
  QString FInternetExplorerVersion;
  bool FThemesActive = false;
  TTaskbarInfo FTaskBarInfo;
  bool FX64BitOS = false;
  int FMajorVersionNumber = 0;
  int FMinorVersionNumber = 0;
};
