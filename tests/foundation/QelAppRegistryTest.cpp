#include "foundation/QelAppRegistry.h"
#include "tests/support/ProductKey.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QDate>
#include <QDir>
#include <QVariant>

#include <functional>

namespace {

// Writes values into the machine product key, as the installer would.
void Install(const std::vector<std::pair<QString, QVariant>> &values = {}) {
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey(ProductKey);
  for (const auto &[name, value] : values) {
    if (value.typeId() == QMetaType::Int)
      reg.WriteInteger(name, value.toInt());
    else
      reg.WriteString(name, value.toString());
  }
}

} // namespace

class QelAppRegistryTest : public TempEnvTest {};

TEST_F(QelAppRegistryTest, MissingProductKeyIsReported) {
  const QString thrown = ThrownMessage<Exception>([&] { TKavroRegistry reg; });
  EXPECT_EQ(thrown, "TQelAppRegistry.Create: KAVRO does not appear to be correctly installed on this machine.");
}

TEST_F(QelAppRegistryTest, EmptyProductKeyGivesEveryDefault) {
  Install();
  TKavroRegistry reg;
  const struct {
    const char *Name;
    QVariant Got, Expected;
  } cases[] = {
      {"InstallFolder", reg.InstallFolder(), ""},
      {"ConfigurationFolder", reg.ConfigurationFolder(), ""},
      {"ConfigDBFolder", reg.ConfigDBFolder(), ""},
      {"WebUserAgentName", reg.WebUserAgentName(), ""},
      {"RPCServerName1", reg.RPCServerName1(), TQelAppRegistry::DefaultRPCServerName1},
      {"RPCServerName2", reg.RPCServerName2(), TQelAppRegistry::DefaultRPCServerName2},
      {"RPCTimeoutInterval", reg.RPCTimeoutInterval(), 10000},
      {"UseSSL", reg.UseSSL(), true},
      {"SetupExeDir", reg.SetupExeDir(), ""},
      {"ManualsFolder", reg.ManualsFolder(), "Manuals/"},
      {"UtilsFolder", reg.UtilsFolder(), "Utils/"},
      {"BuildNumber", reg.BuildNumber(), ""},
      {"LastUserName", reg.LastUserName(), ""},
      {"NetDB_Dir", reg.NetDB_Dir(), ""},
      {"Template_Dir", reg.Template_Dir(), ""},
      {"User_Dir", reg.User_Dir(), ""},
      {"ShareDiagramDomainName", reg.ShareDiagramDomainName(), TKavroRegistry::DefaultShareServerName},
      {"ShareTimeoutRetryCount", reg.ShareTimeoutRetryCount(), 4},
      {"IncXsdInXmlExport", reg.IncXsdInXmlExport(), false},
      {"ShowMemoryUse", reg.ShowMemoryUse(), false},
      {"ProtDefReacOpt", reg.ProtDefReacOpt(), 2},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.Got.toString(), c.Expected.toString()) << c.Name;
  EXPECT_TRUE(reg.Work_Dir().endsWith("/WORK"));
  EXPECT_TRUE(QDir(reg.Work_Dir()).exists());
  EXPECT_TRUE(reg.Work_Dir().startsWith(WorkDir()));
}

TEST_F(QelAppRegistryTest, StoredValuesAreTreatedAndClamped) {
  using Read = std::function<QVariant(TKavroRegistry &)>;
  const Read retry = [](TKavroRegistry &r) { return r.ShareTimeoutRetryCount(); };
  const Read reactance = [](TKavroRegistry &r) { return r.ProtDefReacOpt(); };
  const Read timeout = [](TKavroRegistry &r) { return r.RPCTimeoutInterval(); };
  const Read install = [](TKavroRegistry &r) { return r.InstallFolder(); };
  const Read manuals = [](TKavroRegistry &r) { return r.ManualsFolder(); };
  const Read netdb = [](TKavroRegistry &r) { return r.NetDB_Dir(); };
  const struct {
    const char *Value;
    QVariant Stored;
    Read Get;
    QVariant Expected;
  } cases[] = {
      {"Share Timeout Retry Count", 0, retry, 4},
      {"Share Timeout Retry Count", 11, retry, 4},
      {"Share Timeout Retry Count", 10, retry, 10},
      {"Share Timeout Retry Count", 1, retry, 1},
      {"Prot Default Reactance Option", 3, reactance, 3},
      {"Prot Default Reactance Option", 4, reactance, 2},
      {"Prot Default Reactance Option", 0, reactance, 2},
      {"RPC Timeout Interval", -5, timeout, 10000},
      {"RPC Timeout Interval", 0, timeout, 10000},
      {"RPC Timeout Interval", 250, timeout, 250},
      {"Main Directory", "/opt/kavro", install, "/opt/kavro/"},
      {"Main Directory", "/opt/kavro/", install, "/opt/kavro/"},
      {"Main Directory", "/opt/kavro", manuals, "/opt/kavro/Manuals/"},
      {"Network Directory", "/nets", netdb, "/nets"},
  };
  for (const auto &c : cases) {
    Install({{c.Value, c.Stored}});
    TKavroRegistry reg;
    EXPECT_EQ(c.Get(reg).toString(), c.Expected.toString()) << c.Value << " = " << c.Stored.toString();
  }
}

TEST_F(QelAppRegistryTest, WrongTypeIsARegistryError) {
  Install({{"Share Timeout Retry Count", "four"}});
  EXPECT_THROW(TKavroRegistry(), ERegistryException);
}

TEST_F(QelAppRegistryTest, ConfigDBCheckFlagIsRemembered) {
  const QString configFolder = Root() + "/config-files";
  const QString dbFolder = Root() + "/configdb";
  Install({{"Configuration Directory", configFolder}, {"ConfigDB Directory", dbFolder}});
  {
    TQelAppRegistry checked("KAVRO", true); // the folder is missing
    EXPECT_EQ(checked.ConfigDBFolder(), configFolder + "/");
  }
  EXPECT_EQ(TKavroRegistry().ConfigDBFolder(), configFolder + "/"); // later readers too
  QDir().mkpath(dbFolder);
  EXPECT_EQ(TKavroRegistry().ConfigDBFolder(), configFolder + "/"); // until a check finds it
  EXPECT_EQ(TQelAppRegistry("KAVRO", true).ConfigDBFolder(), dbFolder + "/");
  EXPECT_EQ(TKavroRegistry().ConfigDBFolder(), dbFolder + "/");
  TqvRegistry reg(pkLocalMachine, raRead);
  reg.SetCurSubKey(ProductKey);
  EXPECT_EQ(reg.ReadInteger("ConfigDB Check Flag", 0), 1);
}

TEST_F(QelAppRegistryTest, LastUserNameOfTheUserFirst) {
  Install({{"LastUserName", "machine"}});
  {
    TKavroRegistry reg;
    EXPECT_EQ(reg.LastUserName(), "machine");
    reg.SetLastUserName("alice");
    reg.Save();
  }
  EXPECT_EQ(TKavroRegistry().LastUserName(), "alice");
  TqvRegistry user(pkCurrentUser, raRead);
  user.SetCurSubKey(ProductKey);
  EXPECT_EQ(user.ReadString("LastUserName", ""), "alice");
}

TEST_F(QelAppRegistryTest, UserRegistryCreatesItsKey) {
  {
    TUserRegistry reg(ProductKey + "\\Grid");
    reg.WriteInteger("X Space", 10);
  }
  TqvRegistry check(pkCurrentUser, raRead);
  EXPECT_TRUE(check.KeyExists(ProductKey + "\\Grid"));
}

class UpdateCheckTest : public TempEnvTest {};

TEST_F(UpdateCheckTest, FirstUseWritesTheDefaults) {
  Install();
  {
    TUpdateCheck check;
    EXPECT_TRUE(check.Enabled());
    EXPECT_EQ(check.Interval(), 7);
    EXPECT_EQ(check.DateLastRun(), 0);
    EXPECT_EQ(check.NextCheckDate(), TUpdateCheck::Today());
    EXPECT_EQ(check.GetDateLastRunText(), "");
  }
  TqvRegistry reg(pkLocalMachine, raRead);
  reg.SetCurSubKey(ProductKey + "\\UpdateCheck");
  EXPECT_TRUE(reg.ReadBoolean("Enabled", false));
  EXPECT_EQ(reg.ReadInteger("Interval", 0), 7);
  EXPECT_EQ(reg.ReadDate("DateLastRun", -1), 0);
}

TEST_F(UpdateCheckTest, IntervalAndDateRules) {
  const double today = TUpdateCheck::Today();
  const struct {
    qint32 Interval;
    double LastRun;
    qint32 ExpectedInterval;
    double ExpectedLastRun, ExpectedNext;
  } cases[] = {
      {90, today - 3, 7, today - 3, today + 4},
      {0, today - 3, 7, today - 3, today + 4},
      {60, today - 3, 60, today - 3, today + 57},
      {1, today + 10, 1, today, today + 1},  // a future date becomes today
      {14, -2, 14, today, today + 14},       // so does a negative one
      {14, today + 0.5, 14, today, today + 14},
  };
  for (const auto &c : cases) {
    Install();
    {
      TqvRegistry reg(pkLocalMachine, raAll);
      reg.SetCurSubKey(ProductKey + "\\UpdateCheck");
      reg.WriteBoolean("Enabled", false);
      reg.WriteInteger("Interval", c.Interval);
      reg.WriteDate("DateLastRun", c.LastRun);
    }
    TUpdateCheck check;
    EXPECT_FALSE(check.Enabled());
    EXPECT_EQ(check.Interval(), c.ExpectedInterval) << c.Interval;
    EXPECT_EQ(check.DateLastRun(), c.ExpectedLastRun) << c.LastRun - today;
    EXPECT_EQ(check.NextCheckDate(), c.ExpectedNext) << c.Interval << " " << c.LastRun - today;
  }
}

TEST_F(UpdateCheckTest, SavedScheduleIsReadBack) {
  Install();
  const double lastRun = QDate(2026, 1, 15).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
  {
    TUpdateCheck check;
    check.SetEnabled(false);
    check.SetInterval(30);
    check.SetDateLastRun(lastRun);
    check.Save();
  }
  TUpdateCheck again;
  EXPECT_FALSE(again.Enabled());
  EXPECT_EQ(again.Interval(), 30);
  EXPECT_EQ(again.DateLastRun(), lastRun);
  EXPECT_EQ(again.NextCheckDate(), lastRun + 30);
  EXPECT_EQ(again.GetDateLastRunText(), QLocale().toString(QDate(2026, 1, 15), QLocale::ShortFormat));
}
