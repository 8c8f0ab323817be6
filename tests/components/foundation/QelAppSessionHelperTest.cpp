#include "components/foundation/QelAppSessionHelper.h"

#include "office/foundation/qvRegistry.h"
#include "platform/tables/Session.h"
#include "tests/support/ProductKey.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Throws.h"

#include <QCoreApplication>
#include <QDir>

namespace {

void InstallSession(const QString &configDbFolder, const QString &password = QString()) {
  TqvRegistry reg(pkLocalMachine, raAll);
  reg.SetCurSubKey(ProductKey);
  reg.WriteString("ConfigDB Directory", configDbFolder);
  reg.WriteInteger("ConfigDB Check Flag", 1);
  if (!password.isNull())
    reg.WriteString(TQelAppSessionHelper::TablePasswordValue, password);
}

} // namespace

class QelAppSessionHelperTest : public TempEnvTest {};

TEST_F(QelAppSessionHelperTest, SessionFoldersComeFromTheProductSettings) {
  const QString configDb = Root() + "/configdb";
  QDir().mkpath(configDb);
  InstallSession(configDb);
  TSession session;
  TQelAppSessionHelper helper(nullptr, &session);
  helper.SetProductName("KAVRO");
  helper.Loaded();

  EXPECT_TRUE(helper.Configured());
  EXPECT_EQ(helper.ConfigFolder(), configDb + "/");
  EXPECT_EQ(session.NetFileDir(), configDb);
  EXPECT_TRUE(session.PrivateDir().startsWith(WorkDir())) << session.PrivateDir();
  EXPECT_TRUE(session.HasPasswordEvent());
}

TEST_F(QelAppSessionHelperTest, TablePasswordIsAnInstallationSetting) {
  const struct {
    const char *Name;
    QString Stored;
    QString Expected;
  } cases[] = {
      {"not set: the suite's own", QString(), "TorqMint"},
      {"set by the installation", "Other", "Other"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    InstallSession(Root(), c.Stored);
    TSession session;
    TQelAppSessionHelper helper(nullptr, &session);
    helper.SetProductName("KAVRO");
    helper.Configure();
    EXPECT_EQ(helper.TablePassword(), c.Expected);
  }
}

TEST_F(QelAppSessionHelperTest, WithoutProductTheProgramFolderIsTheConfigFolder) {
  TSession session;
  TQelAppSessionHelper helper(nullptr, &session);
  helper.Configure();
  EXPECT_EQ(helper.ConfigFolder(), QCoreApplication::applicationDirPath() + "/");
  EXPECT_EQ(helper.TablePassword(), "TorqMint");
}

TEST_F(QelAppSessionHelperTest, MissingProductKeyLeavesTheSessionAlone) {
  TSession session;
  TQelAppSessionHelper helper(nullptr, &session);
  helper.SetProductName("KAVRO");
  EXPECT_THROW(helper.Configure(), Exception);
  EXPECT_FALSE(helper.Configured());
  EXPECT_FALSE(session.HasPasswordEvent());
  EXPECT_EQ(session.NetFileDir(), "");
}

TEST_F(QelAppSessionHelperTest, SecondHelperInOneProgramIsRefused) {
  TSession session;
  TQelAppSessionHelper first(nullptr, &session);
  first.Loaded();
  EXPECT_EQ(TQelAppSessionHelper::Instance(), &first);
  TQelAppSessionHelper second(nullptr, &session);
  EXPECT_EQ(ThrownMessage<EQelAppSessionHelper>([&] { second.Loaded(); }),
            "TQelAppSessionHelper: Only one instance of this component is allowed in an application!");
  EXPECT_EQ(TQelAppSessionHelper::Instance(), &first);
}

TEST_F(QelAppSessionHelperTest, FreedHelperMakesRoomForANewOne) {
  TSession session;
  {
    TQelAppSessionHelper first(nullptr, &session);
    first.Loaded();
  }
  EXPECT_EQ(TQelAppSessionHelper::Instance(), nullptr);
  TQelAppSessionHelper second(nullptr, &session);
  EXPECT_NO_THROW(second.Loaded());
}
