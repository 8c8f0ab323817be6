#include "netdb/core/NetworkTableSet.h"
#include "netdb/WorkingSet.h"
#include "shell/Startup.h"
#include "components/calvisk/Calvisk.h"
#include "foundation/AppInstanceControl.h"
#include "foundation/ConfigTable.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "shell/Frm_ShowUpdateInfo.h"
#include "shell/MainAppWin.h"
#include "tests/support/ProductKey.h"
#include "tests/support/SecondCopy.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"
#include "transient/models/SimBlocks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Touch(const QString &path) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
}

QString ReadText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void WriteText(const QString &path, const QByteArray &text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
}

const QString InstanceName = QStringLiteral("KAVRO_StartupTest_%1").arg(QCoreApplication::applicationPid());

} // namespace

class StartupTest : public TempEnvTest {
protected:
  // Both stages with the main window, a network database "Grid" current, and the user's
  // "Load Last Network" as given.
  TStartupStage2Report StartWithGridDatabase(TMainAppWin &main, bool loadLastNetwork) {
    const TStartupReport stage1 = StartupStage1();
    TqvAppInstanceControl control;
    control.MappingName = InstanceName;
    TStartupStage2Report stage2 = StartupStage2(control);
    CreateNetworkDatabase(Root() + "/networks", "Grid");
    ProgramSettings.NetworkDB = "Grid";
    ProgramSettings.NetDBPath = Root() + "/networks";
    ProgramSettings.LoadLastNetwork = loadLastNetwork;
    StartupStage2Windows(main, stage1, stage2);
    return stage2;
  }

  void SetUp() override {
    TempEnvTest::SetUp();
    FSavedDatabase = {ProgramSettings.NetworkDB.Text(), ProgramSettings.NetworkDBFile.Text()};
  }
  void TearDown() override {
    FreeConfigTable();
    FreeMessageTable();
    SetFatalErrorFlag(false);
    TSession::Default().DeleteAlias(QString(ConfigDBAlias));
    // The start-up loaded the user's settings (the wizards chosen, among them); the tests
    // that follow start without them.
    ProgramSettings = TProgramSettings();
    ProgramSettings.NetworkDB = FSavedDatabase.first;
    ProgramSettings.NetworkDBFile = FSavedDatabase.second;
    TempEnvTest::TearDown();
  }

private:
  std::pair<QString, QString> FSavedDatabase;
};

TEST_F(StartupTest, StageOneOnAFreshInstallation) {
  const TStartupReport report = StartupStage1();
  EXPECT_FALSE(report.Steps.isEmpty());

  TqvRegistry machine(pkLocalMachine, raRead);
  machine.SetCurSubKey(ProductKey);
  EXPECT_EQ(machine.ReadString("Main Directory", ""), DataDir() + "/");
  EXPECT_EQ(machine.ReadInteger("Test Permissions", 0), 1);
  EXPECT_EQ(machine.ReadInteger("ConfigDB Check Flag", 0), 2); // no configuration database yet
  EXPECT_EQ(ReadText(DataDir() + "/TestPermission.ini"), "[Test Permissions]\nPermission=1\n");

  TqvRegistry trace(pkCurrentUser, raRead);
  trace.SetCurSubKey("SOFTWARE\\Qel Technology Ltd\\APPMONITOR");
  EXPECT_TRUE(trace.ValueExists("kavro"));

  EXPECT_EQ(report.Settings.ShowGettingStartedTips, 1);
  EXPECT_EQ(report.Settings.TransientTimerInterval, 10);
  EXPECT_TRUE(QDir(ProgramSettings.WorkFolder).exists());
  EXPECT_EQ(ProgramSettings.GridXSpace, 20);
}

TEST_F(StartupTest, StartupValuesFromTheProductKey) {
  RegisterInstallation("KAVRO");
  {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteInteger("Transient Timer Interval", -3);
    reg.WriteInteger("Debug Control", 5);
    reg.WriteBoolean("Print Using Vectors", true);
  }
  const TStartupSettings s = StartupStage1().Settings;
  EXPECT_EQ(s.TransientTimerInterval, 10);
  EXPECT_EQ(s.DebugControl, 5);
  EXPECT_TRUE(s.PrintUsingVectors);
  const struct {
    int Value;
    bool Hints, MinorErrors, Crosses;
  } switches[] = {{0, false, false, false}, {6, false, true, true}, {1, true, false, false}, {7, true, true, true}};
  for (const auto &c : switches) {
    TStartupSettings d;
    d.DebugControl = c.Value;
    EXPECT_EQ(d.HintSequenceNumbers(), c.Hints) << c.Value;
    EXPECT_EQ(d.CountMinorErrors(), c.MinorErrors) << c.Value;
    EXPECT_EQ(d.DrawSelectionCrosses(), c.Crosses) << c.Value;
  }
  EXPECT_EQ(s.ConvergenceControl, 1);
}

TEST_F(StartupTest, MainFolderThatCannotBeWritten) {
  Touch(Root() + "/plain-file");
  const QString folder = Root() + "/plain-file/inside";
  RegisterInstallation("KAVRO");
  {
    TqvRegistry reg(pkLocalMachine, raAll);
    reg.SetCurSubKey(ProductKey);
    reg.WriteString("Main Directory", folder);
  }
  EXPECT_EQ(ThrownMessage<EPermissions>([&] { TestFolderPermission("KAVRO"); }),
            "Sorry, but you do not have sufficient rights to the application system folder (" + folder +
                "). Please arrange for your system administrator to provide you with \"Full Control\" "
                "of this folder.");
}

namespace {

// Refuses, while it lives, every write that would make a file longer, to the super-user as
// well: file permissions do not bind the super-user, and the tests run as it.
class TFileWritesRefused {
public:
  TFileWritesRefused() {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    FSignal = signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, FSaved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~TFileWritesRefused() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    signal(SIGXFSZ, FSignal);
  }
  TFileWritesRefused(const TFileWritesRefused &) = delete;
  TFileWritesRefused &operator=(const TFileWritesRefused &) = delete;

private:
  rlimit FSaved{};
  sighandler_t FSignal = SIG_DFL;
};

} // namespace

TEST_F(StartupTest, ProductKeyThatCannotBeWritten) {
  RegisterInstallation("KAVRO");
  TFileWritesRefused refused;
  EXPECT_THROW(TestRegistryPermission("KAVRO"), EPermissions);
}

TEST_F(StartupTest, ProductNotInstalledIsNotAPermissionError) {
  try {
    TestRegistryPermission("KAVRO");
    FAIL() << "no error";
  } catch (const EPermissions &) {
    FAIL() << "reported as a permission error";
  } catch (const Exception &e) {
    EXPECT_TRUE(e.Message().contains("does not appear to be correctly installed"));
  }
}

TEST_F(StartupTest, DamagedUserSettingsStopTheStartAndAreKept) {
  const QString hive = ConfigDir() + "/registry/user.hive";
  QDir().mkpath(ConfigDir() + "/registry");
  {
    QFile f(hive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#registry-hive 1\n[SOFTWARE]\n\"Cut");
  }
  const QString thrown = ThrownMessage<Exception>([&] { StartupStage1(); });
  EXPECT_TRUE(thrown.contains(hive)) << thrown;
  EXPECT_EQ(ReadText(hive), "#registry-hive 1\n[SOFTWARE]\n\"Cut");
}

TEST_F(StartupTest, InstallingCopiesOnlyWhatIsMissing) {
  const QString shipped = Root() + "/shipped";
  WriteText(shipped + "/Configuration/kavrosys.db", "new system table");
  WriteText(shipped + "/Configuration/KAVROSYM.DB", "symbols");
  WriteText(shipped + "/templates/KT.DB", "key template");
  WriteText(shipped + "/Networks/Sample_NT.DB", "sample networks");
  WriteText(shipped + "/Main/Kavro.gif", "logo");
  WriteText(DataDir() + "/Configuration/kavrosys.db", "the user's own");
  QStringList copied = InstallShippedData(shipped);
  copied.sort();
  EXPECT_EQ(copied, QStringList({"Configuration/KAVROSYM.DB", "Kavro.gif", "Networks/Sample_NT.DB", "Template/KT.DB"}));
  EXPECT_EQ(ReadText(DataDir() + "/Kavro.gif"), "logo");
  EXPECT_EQ(ReadText(DataDir() + "/Configuration/kavrosys.db"), "the user's own");
  EXPECT_EQ(ReadText(DataDir() + "/Template/KT.DB"), "key template");
  EXPECT_TRUE(InstallShippedData(shipped).isEmpty());
}

TEST_F(StartupTest, StageTwoOpensTheTablesAndLoadsTheProfile) {
  TRecordedMessageBoxes boxes;
  StartupStage1();
  TqvAppInstanceControl control;
  control.MappingName = InstanceName;
  const TStartupStage2Report report = StartupStage2(control);
  EXPECT_FALSE(report.HandedOver);
  EXPECT_TRUE(report.SkippedUsers.isEmpty());
  EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().Text;
  for (const char *table : {"kavrosys.db", "kavrouser.db", "messages.db"})
    EXPECT_TRUE(QFileInfo::exists(DataDir() + "/Configuration/" + table)) << table;
  ASSERT_NE(ConfigTable(), nullptr);
  EXPECT_FLOAT_EQ(ConfigVersion, 13.0f);
  EXPECT_DOUBLE_EQ(CurrentDataVersion(), 13.0) << "new library keys and saved rows take it";
  EXPECT_TRUE(EnsureMessageTable().Opened());
  EXPECT_EQ(GetMessageText(2, 18001, 4), "Unable to read the users logged on:");
  EXPECT_EQ(ProgramSettings.UserName.Text(), "Supervisor");
  EXPECT_EQ(ProgramSettings.ProfileNumber, 1);
  EXPECT_TRUE(report.Steps.join('\n').contains("user list loaded: Guest, Supervisor, Web"));
  // Every block kind of the dynamic models has its name in the shipped catalogue.
  EXPECT_TRUE(report.Steps.join('\n').contains("block type names loaded: 58"));
  ASSERT_TRUE(Coll_BlockTypeNames);
  EXPECT_EQ(*Coll_BlockTypeNames->Find(104), "ExternalParameter");

  // The profile goes back into its own row and comes out again.
  ProgramSettings.Company = "Round Trip Ltd";
  ProgramSettings.PrintTitle = "Title block";
  ConfigTable()->SaveUserProfile();
  ProgramSettings.Company = "";
  ProgramSettings.PrintTitle = "";
  ConfigTable()->LoadUserSettings();
  EXPECT_EQ(ProgramSettings.Company.Text(), "Round Trip Ltd");
  EXPECT_EQ(ProgramSettings.PrintTitle.Text(), "Title block");
  TTable users(TDatabase(DataDir() + "/Configuration"), "kavrouser.db");
  users.Open();
  EXPECT_EQ(users.RecordCount(), 1);
}

TEST_F(StartupTest, FatalErrorOfTheConfigurationTablesStopsStageTwo) {
  TRecordedMessageBoxes boxes;
  StartupStage1();
  // An older configuration database already installed is kept, and refused.
  const TDatabase configuration(DataDir() + "/Configuration");
  QDir().mkpath(configuration.Folder());
  configuration.CreateTable("kavrosys.db", SystemTableSchema());
  {
    TTable table(configuration, "kavrosys.db");
    table.Open();
    table.Append();
    table.FieldByName("Version").SetAsFloat(12);
    table.Post();
  }
  TqvAppInstanceControl control;
  control.MappingName = InstanceName;
  EXPECT_THROW(StartupStage2(control), EConfigTable);
  EXPECT_TRUE(FatalErrorOccurred());
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_TRUE(boxes.Requests()[0].Text.startsWith("Fatal Error: Version numbers do not match (V1: 13, V2: 12)."));
  EXPECT_EQ(ConfigTable(), nullptr);
}

// The second copy of the program, given the name of the first copy.
KAVRO_SECOND_COPY(StartupSecondCopy, firstName) {
  TRecordedMessageBoxes boxes;
  StartupStage1();
  TqvAppInstanceControl control;
  control.MappingName = firstName;
  if (!StartupStage2(control).HandedOver)
    return SecondCopyFailure("the second copy did not hand over");
  if (ConfigTable())
    return SecondCopyFailure("the second copy opened the configuration database");
  return QCoreApplication::exec();
}

// The second copy leaves the first its work folder: the tables of the networks it has open.
TEST_F(StartupTest, SecondCopyHandsOverToTheFirstAndEnds) {
  TRecordedMessageBoxes boxes;
  StartupStage1();
  TqvAppInstanceControl first;
  first.MappingName = InstanceName;
  ASSERT_FALSE(StartupStage2(first).HandedOver);
  const QString openTable = QDir(ProgramSettings.WorkFolder).filePath("NT000001.DB");
  {
    QFile table(openTable);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("the first copy's network");
  }
  int activations = 0;
  QObject::connect(&first, &TqvAppInstanceControl::ActivationRequested, [&] { ++activations; });

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  second.setProcessEnvironment(env);
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(QCoreApplication::applicationFilePath(), SecondCopyArguments("StartupSecondCopy", InstanceName));
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 10000));
  EXPECT_TRUE(first.Registered());
  EXPECT_TRUE(QFileInfo::exists(openTable)) << "the second copy cleared the first copy's work folder";
}

// The whole start with the main window, then its close: the networks of the reopen list are
// opened in slot order, and the shut-down writes the profile the next start reads.
TEST_F(StartupTest, MainWindowStartsReopensInSlotOrderAndShutsDownIntoTheProfile) {
  TRecordedMessageBoxes boxes;
  MainWindowState = {};
  MainWindowState.LastOpenNetworks[2] = {31, 1, 0, 0};
  MainWindowState.LastOpenNetworks[6] = {71, 2, 1, 4};
  TSession::Default().SetPrivateDir(Root());
  TMainAppWin main;
  TStartupStage2Report stage2 = StartWithGridDatabase(main, true);
  EXPECT_TRUE(stage2.DatabaseConnected);
  const QStringList reopened = stage2.Steps.filter("reopened network");
  EXPECT_EQ(reopened, QStringList({"reopened network 31 state 1", "reopened network 71 state 2"}));
  EXPECT_TRUE(main.CanClose());
  EXPECT_EQ(main.QueuedAction(), 2) << "the newer-version check waits for the message loop";

  SetWindowPosition(11, 22, 333, 244);
  main.OnShutDown = [] { ShutDown(true, true); };
  EXPECT_TRUE(main.close());
  EXPECT_EQ(TKavroRegistry().ReadBoolean("Print Using Vectors", false), true);

  // No diagram window was open at the close: the next start reopens nothing.
  MainWindowState.LastOpenNetworks[2] = {31, 1, 0, 0};
  SetWindowPosition(0, 0, 100, 100);
  ConfigTable()->LoadUserSettings();
  EXPECT_EQ(MainWindowState.LastOpenNetworks[2].NetID, 0);
  RestoreCalcWindowPosition();
  int left = 0, top = 0, width = 0, height = 0;
  GetWindowPosition(&left, &top, &width, &height);
  EXPECT_EQ(QRect(left, top, width, height), QRect(11, 22, 333, 244));
  TSession::Default().DeleteAlias(QString(WorkingDBAlias));
  TSession::Default().DeleteAlias(QString(NetworkDBAlias));
}

TEST_F(StartupTest, LoadLastNetworkOffReopensNothing) {
  TRecordedMessageBoxes boxes;
  MainWindowState.LastOpenNetworks[2] = {31, 1, 0, 0};
  TMainAppWin main;
  const TStartupStage2Report stage2 = StartWithGridDatabase(main, false);
  EXPECT_TRUE(stage2.Steps.filter("reopened network").isEmpty());
  EXPECT_TRUE(stage2.Steps.join('\n').contains("0 network(s) reopened"));
  MainWindowState = {};
}

TEST(UpdateInformation, CaptionIsCutBeforeTheBuild) {
  const struct {
    const char *Version, *Build, *Caption;
  } cases[] = {
      {"1.0.0", "", "KAVRO Update 1.0.0"},
      {"1.0.0", "412", "KAVRO Update 1.0.0 build 412"},
      {"10.11.12.13.14", "77", "KAVRO Update 10.11.12.1 build 77"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TFrm_ShowUpdateInfo::UpdateCaption(c.Version, c.Build), c.Caption);
}

TEST_F(StartupTest, UpdateInformationFollowsItsRegistryValue) {
  RegisterInstallation("KAVRO");
  {
    TFrm_ShowUpdateInfo form({});
    EXPECT_FALSE(form.Chk_ShowAgain->isChecked()) << "shown only when asked for";
    EXPECT_FALSE(form.But_Movie->isEnabled());
    form.Chk_ShowAgain->setChecked(true);
    form.But_Close->click();
  }
  TFrm_ShowUpdateInfo again({});
  EXPECT_TRUE(again.Chk_ShowAgain->isChecked());
  int releaseNotes = 0;
  TFrm_ShowUpdateInfo withCommands({[&] { ++releaseNotes; }, {}});
  withCommands.But_ReleaseNote->click();
  withCommands.But_Email->click(); // no command: nothing happens
  EXPECT_EQ(releaseNotes, 1);
}

// What a program that did not end had written, and where its threads stand (when gdb is
// there to ask), before it is killed.
static std::string StuckProgramReport(QProcess &process) {
  QString report = "\nstandard output:\n" + QString::fromUtf8(process.readAllStandardOutput()) +
                   "\nerror output:\n" + QString::fromUtf8(process.readAllStandardError());
  const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
  if (!gdb.isEmpty() && process.processId() > 0) {
    QProcess trace;
    trace.start(gdb, {"-p", QString::number(process.processId()), "-batch", "-ex", "thread apply all bt"});
    if (trace.waitForFinished(30000))
      report += "\nthreads:\n" + QString::fromUtf8(trace.readAllStandardOutput());
  }
  process.kill();
  process.waitForFinished(5000);
  return report.toStdString();
}

// The program itself, without a display, on a fresh installation: it starts, makes and opens the
// user's first network database, reports each step and shuts down cleanly; a second start
// finds what the first one left.
TEST_F(StartupTest, ProgramStartsAndShutsDownWithoutADisplay) {
  const QString program = QCoreApplication::applicationDirPath() + "/kavro";
  ASSERT_TRUE(QFileInfo::exists(program));
  // The first start opens the shipped sample's first network; the second reopens it.
  const struct {
    const char *Run;
    const char *Opened;
  } runs[] = {{"first", "Kavro: opened network 1 state 0"}, {"second", "Kavro: reopened network 1 state 0"}};
  for (const auto &[run, opened] : runs) {
    QProcess kavro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", Root() + "/home");
    kavro.setProcessEnvironment(env);
    kavro.start(program, {});
    ASSERT_TRUE(kavro.waitForFinished(60000)) << run << StuckProgramReport(kavro);
    const QString out = QString::fromUtf8(kavro.readAllStandardOutput());
    EXPECT_EQ(kavro.exitStatus(), QProcess::NormalExit) << run;
    EXPECT_EQ(kavro.exitCode(), 0) << run << QString::fromUtf8(kavro.readAllStandardError()).toStdString();
    EXPECT_TRUE(out.contains("Kavro: main window loaded")) << run << out.toStdString();
    EXPECT_TRUE(out.contains("Networks/Sample open, 1 network(s)")) << run << out.toStdString();
    EXPECT_TRUE(out.contains(opened)) << run << out.toStdString();
    EXPECT_TRUE(out.endsWith("Kavro: shut down\n")) << run << out.toStdString();
  }
}

// The companion libraries are part of the installation: the program, copied into a folder of
// its own where one library is missing or lacks an entry, ends its start with the loader's text
// naming the file, after the steps before the main window and before anything of it runs.
TEST_F(StartupTest, ProgramWithoutACompanionLibraryEndsNamingIt) {
  const QString build = QCoreApplication::applicationDirPath();
  const QString installed = Root() + "/installed";
  const QString bin = installed + "/bin";
  const struct {
    QString Library;
    QString StandIn; // empty: the library is missing
    QString Reason;
  } cases[] = {
      {"libtabulon.so", "", "Cannot locate Dll (" + bin + "/libtabulon.so)"},
      {"libwexholt.so", "libtallyon.so", bin + "/libwexholt.so: Error locating routine (CleanUp)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Library.toStdString());
    QDir(installed).removeRecursively();
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::link(QDir::cleanPath(build + "/../data"), installed + "/data"));
    // The copied program finds its libraries beside itself.
    ASSERT_TRUE(QFile::copy(build + "/kavro", bin + "/kavro"));
    for (const QString &name : QDir(build).entryList(QDir::Files))
      if (name != "kavro" && name != c.Library)
        ASSERT_TRUE(QFile::link(build + "/" + name, bin + "/" + name)) << name.toStdString();
    if (!c.StandIn.isEmpty())
      ASSERT_TRUE(QFile::link(build + "/" + c.StandIn, bin + "/" + c.Library));

    QProcess kavro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", Root() + "/home");
    kavro.setProcessEnvironment(env);
    kavro.start(bin + "/kavro", {});
    ASSERT_TRUE(kavro.waitForFinished(60000)) << StuckProgramReport(kavro);
    const QString out = QString::fromUtf8(kavro.readAllStandardOutput());
    const QString err = QString::fromUtf8(kavro.readAllStandardError());
    EXPECT_EQ(kavro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kavro.exitCode(), 1);
    EXPECT_TRUE(err.contains("Kavro: " + c.Reason + "\n")) << err.toStdString();
    EXPECT_TRUE(out.contains("Kavro: program folder " + bin + "/")) << out.toStdString();
    EXPECT_TRUE(out.contains("Kavro: element handlers created")) << out.toStdString();
    for (const char *never : {"main window loaded", "network database", "shut down"})
      EXPECT_FALSE(out.contains(never)) << never << "\n" << out.toStdString();
  }
}
