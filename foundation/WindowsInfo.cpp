/*
 * Collects facts about the Linux machine, the desktop session and the current account. The
 * constructor reads the folders, screen resolution, panel, administrator status and system version
 * once and keeps them in fields, so a change made later in the session does not show there. It
 * needs the application object to exist, since the program path and the primary screen come from
 * it. Host name, user name, running processes and network state are instead read afresh on each
 * call. The text-parsing helpers work on their argument alone, apart from the system reads that
 * feed them.
 */
#include "foundation/WindowsInfo.h"

#include "platform/base/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>

#include <array>
#include <cmath>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Indexed by the numeric value of TOperatingSystem, so the order must follow that enumeration:
// value 17 gives "8.1". The repeated "XP" fills two positions and cannot be merged without
// shifting all later texts.
constexpr std::array<const char *, 20> OperatingSystemTexts{
    "Unknown", "95",   "98",          "ME",          "NT",          "2000",         "XP",
    "XP",      "Server 2003", "Server 2003 R2", "Home Server", "Vista", "Server 2008", "Server 2008 R2",
    "7",       "8",    "Server 2012", "8.1",         "Server 2012 R2", "10"};

QString FolderOf(QStandardPaths::StandardLocation location) {
  return AddTrailingBackslash(QStandardPaths::writableLocation(location));
}

// The applications folder of every user: the last of the shared data folders.
QString AllUsersApplicationsFolder() {
  const QStringList all = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
  // The user's own folder comes first in the list, so a single entry means there is no shared one
  // and the result is empty.
  return all.size() > 1 ? AddTrailingBackslash(all.last()) : QString();
}

// The accounts that may administer the machine: root and the members of its admin groups.
bool IsAdministratorAccount() {
  if (geteuid() == 0)
    return true;
  // A size of 0 only asks for the number of groups; the second call fills a buffer of that size.
  const int count = getgroups(0, nullptr);
  if (count <= 0)
    return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  if (getgroups(count, groups.data()) < 0)
    return false;
  for (const char *name : {"sudo", "wheel", "admin"}) {
    // Null for a group this system does not define, hence the test before its id is compared.
    const group *g = getgrnam(name);
    if (g && std::find(groups.begin(), groups.end(), g->gr_gid) != groups.end())
      return true;
  }
  return false;
}

int ScreenDpi() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a screen the resolution falls back to 96, the design resolution that ScaleToDpi starts
  // from.
  return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

// The program file of a process: its executable when we may read it, else the first word
// of its command line.
QString ProcessProgram(const QString &procFolder) {
  // Empty when the link cannot be read, as with processes of other users.
  const QString exe = QFile::symLinkTarget(procFolder + QStringLiteral("/exe"));
  if (!exe.isEmpty())
    return exe;
  QFile cmdline(procFolder + QStringLiteral("/cmdline"));
  if (!cmdline.open(QIODevice::ReadOnly))
    return {};
  const QByteArray args = cmdline.read(4096);
  // The arguments are separated by zero bytes, so "/usr/bin/foo\0-x\0" gives "/usr/bin/foo".
  return QFile::decodeName(args.left(args.indexOf('\0')));
}

} // namespace

QString OperatingSystemText(TOperatingSystem os) {
  // A negative value turns into a huge index here, so the single upper bound check catches it too.
  const auto index = static_cast<size_t>(os);
  return QString::fromLatin1(index < OperatingSystemTexts.size() ? OperatingSystemTexts[index] : "Unknown");
}

TWindowsInfo::TWindowsInfo() {
  // The user's private work folder stands for the per-user temporary folder: a folder in
  // the shared temporary folder could be made in advance by anyone.
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  FTempFolder = AddTrailingBackslash(Folders::UserWorkFolder());
  // Builds on FTempFolder, which must be set first. The result ends in "}", without a trailing
  // separator.
  FAppTempFolder = FTempFolder + AppTempFolderName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  EnsureFolderExists(FAppTempFolder);

  FDesktop = FolderOf(QStandardPaths::DesktopLocation);
  FMyPicturesFolder = FolderOf(QStandardPaths::PicturesLocation);
  FMyDocumentsFolder = FolderOf(QStandardPaths::DocumentsLocation);
  FFontsFolder = FolderOf(QStandardPaths::FontsLocation);
  FUserProgramsFolder = FolderOf(QStandardPaths::ApplicationsLocation);
  FAllUsersProgramsFolder = AllUsersApplicationsFolder();
  FProgramFilesFolder = QStringLiteral("/opt/");
  FAppliedDPI = ScreenDpi();
  FInternetExplorerVersion = QStringLiteral("0.0");
  ReadTaskbarInfo(FTaskBarInfo);
  FUserIsAdministrator = IsAdministratorAccount();

  // Kernel "6.8.0-45-generic" gives 6 and 8; when the pattern does not match, the captures are
  // empty and both numbers become 0.
  const QRegularExpressionMatch version =
      QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(QSysInfo::kernelVersion());
  FMajorVersionNumber = version.captured(1).toInt();
  FMinorVersionNumber = version.captured(2).toInt();
  FVersionNumber = QStringLiteral(" Version %1.%2 (%3)")
                       .arg(FMajorVersionNumber)
                       .arg(FMinorVersionNumber)
                       .arg((QStringLiteral("Build ") + QSysInfo::kernelVersion()).trimmed());
  FX64BitOS = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
  FPlatformID =
      (QSysInfo::prettyProductName() + QLatin1Char(' ') + (FX64BitOS ? QStringLiteral("(64-bit)") : QString()))
          .trimmed();
  FProductID = QStringLiteral("ERROR");
  // Qt draws every control in the style of the desktop.
  FThemesActive = true;
}

QString TWindowsInfo::GetComputerName() { return QSysInfo::machineHostName().trimmed(); }

QString TWindowsInfo::GetUserName() {
  // Looks up the effective user, and falls back to the environment only when the account has no
  // entry.
  if (const passwd *pw = getpwuid(geteuid()))
    return QString::fromLocal8Bit(pw->pw_name).trimmed();
  return qEnvironmentVariable("USER").trimmed();
}

// Matches either the bare file name or the full path, ignoring case. A script appears under its
// interpreter's name. A process that ends during the scan yields an empty program and is skipped.
bool TWindowsInfo::ProcessRunning(const QString &AExeName) {
  static const QRegularExpression Pid(QStringLiteral("^\\d+$"));
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString &pid : pids) {
    if (!Pid.match(pid).hasMatch())
      continue;
    const QString program = ProcessProgram(QStringLiteral("/proc/") + pid);
    if (program.isEmpty())
      continue;
    if (QFileInfo(program).fileName().compare(AExeName, Qt::CaseInsensitive) == 0 ||
        program.compare(AExeName, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

// Sends nothing over the network: an IPv4 default route that is up counts as a connection, whether
// or not a remote host answers.
bool TWindowsInfo::HasInternetConnection() {
  QFile routes(QStringLiteral("/proc/net/route"));
  if (!routes.open(QIODevice::ReadOnly | QIODevice::Text))
    return false;
  return HasDefaultRoute(QString::fromLatin1(routes.readAll()));
}

QString TWindowsInfo::AppTempFolderName(const QString &programFileName) {
  // Cuts at the first ".exe", matched in lower case only: "Viewer.exe" gives "{Viewer}", and a
  // name without it is kept whole.
  const qsizetype exe = programFileName.indexOf(QLatin1String(".exe"));
  return QLatin1Char('{') + (exe >= 0 ? programFileName.left(exe) : programFileName) + QLatin1Char('}');
}

// "11.0.9" gives 11; -2 means there is no dot, -1 that the part before it is not a number, as in
// "x.1".
int TWindowsInfo::MajorVersionOf(const QString &version) {
  const qsizetype dot = version.indexOf(QLatin1Char('.'));
  if (dot < 0)
    return -2;
  bool ok = false;
  const int major = version.left(dot).toInt(&ok);
  return ok ? major : -1;
}

bool TWindowsInfo::HasDefaultRoute(const QString &routeTable) {
  // Columns: interface, destination, gateway, flags, ...; the first line holds the headings.
  const QStringList lines = routeTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList columns = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (columns.size() < 4)
      continue;
    bool ok = false;
    const uint flags = columns[3].toUInt(&ok, 16);
    constexpr uint RouteUp = 0x1;
    if (ok && columns[1] == QLatin1String("00000000") && (flags & RouteUp))
      return true;
  }
  return false;
}
