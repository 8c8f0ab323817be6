#include "shell/Startup.h"

#include "components/calvisk/Calvisk.h"
#include "components/plimsor/Plimsor.h"
#include "foundation/AppInstanceControl.h"
#include "foundation/ConfigTable.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/UserList.h"
#include "foundation/Utils.h"
#include "library/shared/DiagramPenColours.h"
#include "library/shared/NetworkInUse.h"
#include "foundation/KavroInfo.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/ElementDraw.h"
#include "network/Elements.h"
#include "shell/Frm_ShowUpdateInfo.h"
#include "shell/MainAppWin.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Folders.h"
#include "platform/registry/IniFile.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "transient/models/SimBlocks.h"

#include <QDir>
#include <QGuiApplication>
#include <QtEndian>
#include <utility>
#include <QFile>

namespace {

const QString ProductName = QStringLiteral("KAVRO");

QString ProductKeyPath(const QString &productName) { return QLatin1String(QelCompanyKey) + productName; }

TStartupSettings ReadStartupSettings() {
  TKavroRegistry reg;
  TStartupSettings s;
  s.ShowGettingStartedTips = reg.ReadInteger(QStringLiteral("ShowGettingStartedTips"), 1);
  s.DebugControl = reg.ReadInteger(QStringLiteral("Debug Control"), 0);
  s.PrintUsingVectors = reg.ReadBoolean(QStringLiteral("Print Using Vectors"), false);
  s.ConvergenceControl = reg.ReadInteger(QStringLiteral("Convergence Control"), 1);
  s.TransientTimerInterval = reg.ReadInteger(QStringLiteral("Transient Timer Interval"), 10);
  if (s.TransientTimerInterval <= 0)
    s.TransientTimerInterval = 10;
  return s;
}

} // namespace

bool RegisterInstallation(const QString &productName) {
  TqvRegistry reg(pkLocalMachine, raAll);
  if (reg.KeyExists(ProductKeyPath(productName)))
    return false;
  const QString data = AddTrailingBackslash(Folders::InstallDataFolder());
  const QString configuration = GetConfigurationFolder();
  const struct {
    const char *Name;
    QString Value;
  } values[] = {
      {"Main Directory", data},
      {"Configuration Directory", configuration},
      {"ConfigDB Directory", configuration},
      {"Network Directory", data + QStringLiteral("Networks")},
      {"Template Directory", data + QStringLiteral("Template")},
      {"User Directory", configuration},
  };
  reg.SetCurSubKey(ProductKeyPath(productName));
  for (const auto &v : values)
    reg.WriteString(QLatin1String(v.Name), v.Value);
  reg.CloseKey();
  return true;
}

void TestRegistryPermission(const QString &productName) {
  TQelAppRegistry reg(productName, true); // a product that is not installed raises its own error
  try {
    reg.WriteInteger(QStringLiteral("Test Permissions"), 1);
    reg.Flush();
  } catch (const std::exception &) {
    throw EPermissions(QStringLiteral(
        "Sorry, but you do not have sufficient permissions to edit the application registry key. Please follow the "
        "instructions provided in the \"Installation && Setup\" section of the user guide to configure the registry "
        "key."));
  }
}

void TestFolderPermission(const QString &productName) {
  QString folder;
  {
    TqvRegistry reg(pkLocalMachine, raRead);
    reg.SetCurSubKey(ProductKeyPath(productName));
    folder = reg.ReadString(QStringLiteral("Main Directory"), {});
  }
  try {
    TIniFile ini(AddTrailingBackslash(folder) + QStringLiteral("TestPermission.ini"));
    ini.WriteInteger(QStringLiteral("Test Permissions"), QStringLiteral("Permission"), 1);
    ini.UpdateFile();
  } catch (const std::exception &) {
    throw EPermissions(QStringLiteral("Sorry, but you do not have sufficient rights to the application system folder (") +
                       folder +
                       QStringLiteral("). Please arrange for your system administrator to provide "
                                      "you with \"Full Control\" of this folder."));
  }
}

bool RunsHeadless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

TStartupReport StartupStage1() {
  TStartupReport report;
  report.SplashResult = ShowSplashScreen();
  const QString programFolder = AddTrailingBackslash(Folders::ProgramFolder());
  report.Steps << QStringLiteral("program folder %1").arg(programFolder);
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  if (RegisterInstallation(ProductName))
    report.Steps << QStringLiteral("registered the installation in %1").arg(Folders::InstallDataFolder());
  TestRegistryPermission(ProductName);
  report.Steps << QStringLiteral("product registry key is writable");
  TestFolderPermission(ProductName);
  report.Steps << QStringLiteral("main folder is writable");
  KavroMonitor().CreateRegistryEntries();
  report.Steps << QStringLiteral("trace levels registered (this program's level %1)").arg(KavroMonitor().MessageLevelThreshold());
  LoadRegistryOptions();
  report.Steps << QStringLiteral("settings loaded: configuration folder %1, configuration database folder %2")
                      .arg(ProgramSettings.ConfigurationFolder.Text(), ProgramSettings.ConfigDBFolder.Text());
  report.Settings = ReadStartupSettings();
  // The options dialog changes the running value; shut-down writes what it then is.
  ElementDrawState().PrintUsingVectors = report.Settings.PrintUsingVectors;
  report.Steps << QStringLiteral("start-up values: tips %1, debug control %2, convergence control %3, transient timer %4 ms")
                      .arg(report.Settings.ShowGettingStartedTips)
                      .arg(report.Settings.DebugControl)
                      .arg(report.Settings.ConvergenceControl)
                      .arg(report.Settings.TransientTimerInterval);
  return report;
}

QString ShippedDataFolder() { return QDir::cleanPath(Folders::ProgramFolder() + QStringLiteral("/../data")); }

namespace {

// Where each shipped folder goes in the installation data folder.
struct TShippedFolder {
  const char *Shipped;
  const char *Installed;
};
constexpr TShippedFolder ShippedFolders[] = {
    {"Configuration", "Configuration"},
    {"Configuration/WithstandInfo", "Configuration/WithstandInfo"},
    {"Configuration/Blox", "Configuration/Blox"},
    {"ArcFlashInfo", "ArcFlashInfo"},
    {"templates", "Template"},
    {"templates/Tabulon", "Template/Tabulon"},
    {"templates/Tabulon/Loadflow", "Template/Tabulon/Loadflow"},
    {"templates/Tabulon/Fault", "Template/Tabulon/Fault"},
    {"templates/Tabulon/IEC909", "Template/Tabulon/IEC909"},
    {"templates/Tabulon/Transient", "Template/Tabulon/Transient"},
    {"templates/Tabulon/Protection", "Template/Tabulon/Protection"},
    {"Networks", "Networks"},
    {"Manuals", "Manuals"},
    // The files of the installation folder itself (the about boxes' logo).
    {"Main", ""}};

// Copied under a temporary name and renamed, so a stopped copy never leaves half a table.
void CopyShippedFile(const QString &source, const QString &target) {
  const QString part = target + QStringLiteral(".part");
  QFile::remove(part);
  if (!QFile::copy(source, part) || !QFile::rename(part, target)) {
    QFile::remove(part);
    throw EStartup(QStringLiteral("Cannot install %1 into %2").arg(source, QFileInfo(target).absolutePath()));
  }
}

} // namespace

QStringList InstallShippedData(const QString &AShippedFolder) {
  QStringList copied;
  for (const TShippedFolder &f : ShippedFolders) {
    const QDir shipped(AShippedFolder + QLatin1Char('/') + QLatin1String(f.Shipped));
    if (!shipped.exists())
      continue;
    const QString folder = QLatin1String(f.Installed);
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    const QString installed = Folders::InstallDataFolder() + QLatin1Char('/') + prefix;
    EnsureFolderExists(installed);
    for (const QString &name : shipped.entryList(QDir::Files)) {
      const QString target = installed + name;
      if (QFileInfo::exists(target))
        continue;
      CopyShippedFile(shipped.filePath(name), target);
      copied << prefix + name;
    }
  }
  // The health checks back databases up into it before they touch a table.
  EnsureFolderExists(Folders::InstallDataFolder() + QStringLiteral("/Backup"));
  return copied;
}

QString DefaultLogonUserName(const QStringList &AUserNames) {
  const QString last = TKavroRegistry().LastUserName();
  for (const QString &name : AUserNames)
    if (!last.isEmpty() && name.compare(last, Qt::CaseInsensitive) == 0)
      return name;
  return QStringLiteral("Supervisor");
}

TStartupStage2Report StartupStage2(TqvAppInstanceControl &AInstanceControl) {
  TStartupStage2Report report;
  AInstanceControl.Loaded();
  if (AInstanceControl.Enabled && !AInstanceControl.Registered()) {
    report.HandedOver = true;
    report.Steps << QStringLiteral("another copy is running: handed over to it");
    return report;
  }
  // What an earlier run left goes only once this copy is the one that runs: the work folder
  // of a copy still running holds its open networks.
  const int removed = ClearWorkFolder(ProgramSettings.WorkFolder);
  report.Steps << QStringLiteral("work folder %1 cleared of %2 table file(s)").arg(ProgramSettings.WorkFolder.Text()).arg(removed);
  const QStringList installed = InstallShippedData(ShippedDataFolder());
  report.Steps << (installed.isEmpty() ? QStringLiteral("installation data complete")
                                       : QStringLiteral("installed %1").arg(installed.join(QStringLiteral(", "))));
  TSession::Default().AddAlias(QString(ConfigDBAlias), ProgramSettings.ConfigDBFolder);
  CreateConfigTable();
  // Rows the program writes carry the data version of the configuration it opened.
  SetCurrentDataVersion(ConfigVersion);
  report.Steps << QStringLiteral("configuration tables open: version %1, single-user mode %2, calculation mode %3")
                      .arg(ConfigVersion)
                      .arg(SingleUserMode)
                      .arg(CalculationMode);
  if (!EnsureMessageTable().Opened())
    throw EStartup(QStringLiteral("The message catalogue of %1 cannot be opened.").arg(GetConfigurationFolder()));
  report.Steps << QStringLiteral("message catalogue open");
  LoadSimulationCodeNames();
  report.Steps << QStringLiteral("block type names loaded: %1").arg(Coll_BlockTypeNames->Count());
  TUserList users;
  report.SkippedUsers = users.Load();
  QStringList names;
  for (int i = 0; i < users.Count(); ++i)
    names << users.Items(i).UserName;
  report.Steps << QStringLiteral("user list loaded: %1").arg(names.join(QStringLiteral(", ")));
  for (const QString &skipped : report.SkippedUsers)
    report.Steps << QStringLiteral("user %1 is given twice in the user list: the second is skipped").arg(skipped);
  ProgramSettings.UserName = DefaultLogonUserName(names);
  ConfigTable()->LoadUserSettings();
  ResetDiagramColours();
  report.Steps << QStringLiteral("user %1 logged on with profile %2").arg(ProgramSettings.UserName.Text()).arg(ProgramSettings.ProfileNumber);
  return report;
}

namespace {

// The network database a fresh installation starts with: the shipped sample, installed with
// the data; without it an empty one of the user's own.
const QString SampleNetworkDatabaseName = QStringLiteral("Sample");
const QString FirstNetworkDatabaseName = QStringLiteral("MyNetworks");

void ChooseFirstNetworkDatabase(TMainAppWin &AMainWindow, TStartupStage2Report &AReport) {
  const QString sampleFolder = AddTrailingBackslash(Folders::InstallDataFolder()) + QStringLiteral("Networks/");
  if (QFileInfo::exists(sampleFolder + SampleNetworkDatabaseName + QStringLiteral("_NT.DB"))) {
    ProgramSettings.NetworkDB = SampleNetworkDatabaseName;
    ProgramSettings.NetDBPath = sampleFolder;
    AReport.Steps << QStringLiteral("network database %1 of the installation chosen").arg(SampleNetworkDatabaseName);
    return;
  }
  // The user's empty database goes in their projects folder, else beside the installation data.
  QString folder = AMainWindow.GetKavroInfo().UserProjectFolder();
  if (folder.isEmpty())
    folder = sampleFolder;
  try {
    if (!QFileInfo::exists(folder + FirstNetworkDatabaseName + QStringLiteral("_NT.DB")))
      CreateNetworkDatabase(folder, FirstNetworkDatabaseName);
    ProgramSettings.NetworkDB = FirstNetworkDatabaseName;
    ProgramSettings.NetDBPath = folder;
    AReport.Steps << QStringLiteral("network database %1 made in %2").arg(FirstNetworkDatabaseName, folder);
  } catch (const std::exception &e) {
    AReport.Steps << QStringLiteral("no network database could be made in %1: %2").arg(folder, MessageOf(e));
  }
}

// The first network of the current database (lowest id) in its first data state; 0 when the
// database holds none.
std::pair<int, int> FirstStoredNetworkState() {
  TTable headers(CurrentNetworkDatabase(), NetworkDatabaseTableName(TNetworkTableKind::NT));
  headers.SetReadOnly(true);
  headers.Open();
  int networkId = 0;
  for (headers.First(); !headers.Eof(); headers.Next()) {
    const int net = headers.FieldByName(QStringLiteral("NETID")).AsInteger();
    const int recType = headers.FieldByName(QStringLiteral("RECTYPE")).AsInteger();
    if (networkId == 0 && recType == 1)
      networkId = net;
    if (networkId != 0 && net == networkId && recType == 2)
      return {networkId, headers.FieldByName(QStringLiteral("STATEID")).AsInteger()};
  }
  return {0, 0};
}

// At the first start nothing is reopened: the first network is opened, so that the program
// starts with a diagram to work on.
int OpenFirstNetworkState(TStartupStage2Report &AReport) {
  try {
    const auto [networkId, stateId] = FirstStoredNetworkState();
    if (networkId == 0 || !OpenNetworkState(networkId, stateId, 0, nullptr, 0, 0))
      return 0;
    AReport.Steps << QStringLiteral("opened network %1 state %2").arg(networkId).arg(stateId);
    return 1;
  } catch (const std::exception &e) {
    AReport.Steps << QStringLiteral("the first network could not be opened: %1").arg(MessageOf(e));
    return 0;
  }
}

// Where the calculation window's four integers sit in the profile's window positions.
constexpr int CalcWindowPositionOffset = 656;

} // namespace

void SaveCalcWindowPosition() {
  qint32 place[4] = {0, 0, 0, 0};
  GetWindowPosition(&place[0], &place[1], &place[2], &place[3]);
  QByteArray &positions = ProgramSettings.WindowPositions;
  if (positions.size() >= CalcWindowPositionOffset + 16)
    for (int i = 0; i < 4; ++i)
      qToLittleEndian<qint32>(place[i], positions.data() + CalcWindowPositionOffset + 4 * i);
  CloseCalcWindow();
}

void RestoreCalcWindowPosition() {
  const QByteArray &positions = ProgramSettings.WindowPositions;
  if (positions.size() < CalcWindowPositionOffset + 16)
    return;
  qint32 place[4];
  for (int i = 0; i < 4; ++i)
    place[i] = qFromLittleEndian<qint32>(positions.constData() + CalcWindowPositionOffset + 4 * i);
  // A profile that never held the window keeps its default place.
  if (place[2] > 0 && place[3] > 0)
    SetWindowPosition(place[0], place[1], place[2], place[3]);
}

void StartupStage2Windows(TMainAppWin &AMainWindow, const TStartupReport &AStage1, TStartupStage2Report &AReport) {
  if (AStage1.Settings.ShowGettingStartedTips == 1 && !RunsHeadless()) {
    ShowGettingStartedTips();
    QCoreApplication::processEvents();
  }
  AReport.DatabaseConnected = ConnectDatabaseComponents();
  if (!AReport.DatabaseConnected) {
    AReport.Steps << QStringLiteral("the databases cannot be connected");
    return;
  }
  InitElements();
  AReport.Steps << QStringLiteral("element handlers created");
  AMainWindow.LoadWindow();
  AReport.Steps << QStringLiteral("main window loaded");
  QCoreApplication::processEvents();
  // A fresh installation has no current network database yet: it starts in the shipped
  // sample, and opens the sample's first network once the database is open.
  const bool firstStart = ProgramSettings.NetworkDB.Text().isEmpty();
  if (firstStart)
    ChooseFirstNetworkDatabase(AMainWindow, AReport);
  const bool databaseOpen = !ProgramSettings.NetworkDB.Text().isEmpty() &&
                            AMainWindow.OpenNetworkDatabase(ProgramSettings.NetworkDB, ProgramSettings.NetDBPath);
  if (!databaseOpen) {
    AMainWindow.UpdateMenuState(false);
    AReport.Steps << QStringLiteral("no network database open");
  } else {
    PurgeNetworkUseEntries();
    int opened = 0;
    if (ProgramSettings.LoadLastNetwork)
      for (const TLastOpenNetwork &entry : MainWindowState.LastOpenNetworks)
        if (entry.NetID > 0) {
          OpenNetworkState(entry.NetID, entry.StateID, entry.StudyType, nullptr, 0, entry.StudyNumber);
          ++opened;
          AReport.Steps << QStringLiteral("reopened network %1 state %2").arg(entry.NetID).arg(entry.StateID);
        }
    if (opened == 0 && firstStart)
      opened = OpenFirstNetworkState(AReport);
    if (opened == 0)
      AMainWindow.UpdateMenuState(false);
    AReport.Steps << QStringLiteral("network database %1 open, %2 network(s) reopened").arg(ProgramSettings.NetworkDBFile.Text()).arg(opened);
  }
  RestoreCalcWindowPosition();
  if (AStage1.SplashResult == 0)
    CloseSplashScreen();
  if (!RunsHeadless())
    ShowUpdateInformation({[&AMainWindow] { AMainWindow.RunCommand(QStringLiteral("m_9_7")); },
                           [&AMainWindow] { AMainWindow.RunCommand(QStringLiteral("m_9_63")); }});
  AMainWindow.SetActionTimerEnabled(2);
}

void ShutDown(bool ADatabaseConnected, bool APrintUsingVectors) {
  {
    TKavroRegistry reg;
    reg.WriteInteger(QStringLiteral("ArcFlash Label Format"), ProgramSettings.ArcFlashLabelFormat);
    reg.WriteString(QStringLiteral("ArcFlash Label Template"), ProgramSettings.ArcFlashLabelTemplate.Text());
    reg.WriteBool(QStringLiteral("Print Using Vectors"), APrintUsingVectors);
  }
  if (!ADatabaseConnected)
    return;
  SaveCalcWindowPosition();
  SaveRegistryOptions();
  if (TConfigTable *config = ConfigTable()) {
    config->SaveUserProfile();
    config->SaveModes();
  }
  FreeElements();
  FreeSimulationCodeNames();
  PurgeNetworkUseEntries();
  ClearWorkFolder(ProgramSettings.WorkFolder);
}
