#include "shell/webservices/VersionCheck.h"

#include "components/qvLabels.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "tests/support/LocalHttpsServer.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebServiceSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

QByteArray VersionAnswer(const char *version) {
  return QByteArray("<?xml version=\"1.0\"?><methodResponse><params><param><value><struct><member><name>VersionNo"
                    "</name><value><string>") +
         version + "</string></value></member></struct></value></param></params></methodResponse>";
}

class VersionCheckTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    ASSERT_TRUE(Server.Listening());
    Settings.Primary = Server.Address();
    Settings.Write();
    // The messages the check shows come from the catalogue of the test's installation.
    FreeMessageTable();
    InstallMessageCatalogue();
    Answer("9.1.0");
  }
  void TearDown() override {
    FreeMessageTable();
    TempEnvTest::TearDown();
  }
  void Answer(const char *version) {
    Server.Answer("POST /web_services/rpcserver.php", {200, VersionAnswer(version)});
  }
  // The schedule as the registry keeps it, last run a number of days ago.
  static void Schedule(bool enabled, int daysAgo) {
    TUpdateCheck schedule;
    schedule.SetEnabled(enabled);
    schedule.SetInterval(7);
    schedule.SetDateLastRun(TUpdateCheck::Today() - daysAgo);
    schedule.Save();
  }
  static double LastRun() { return TUpdateCheck().DateLastRun(); }
  // Runs a check as the program would, on a fresh read of the settings.
  void Check(bool manual, const QStringList &arguments = {"kavro", "/testvn", "9.1.0"}) {
    TKavroInfo info(false);
    CheckForUpdate(info, manual, arguments, [this] { ++DownloadsOpened; });
  }

  TTrustedTestAuthority Trust;
  TLocalHttpsServer Server;
  TWebServiceSettings Settings;
  TRecordedMessageBoxes Boxes;
  int DownloadsOpened = 0;
};

TEST(VersionTextTest, TheTestSwitchNamesTheVersionCompared) {
  const struct {
    QStringList Arguments;
    const char *Expected;
  } cases[] = {
      {{"kavro"}, "7.2.0"},
      {{"kavro", "/TESTVN", "1.0.0"}, "1.0.0"},
      {{"kavro", "-testvn", "2.0.0", "/testvn", "3.0.0"}, "2.0.0"},
      {{"kavro", "x", "/testvn"}, "7.2.0"}, // a switch without a following parameter
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetCurrentVersionText("7.2.0", c.Arguments), c.Expected) << c.Arguments.join(' ').toStdString();
}

TEST_F(VersionCheckTest, TheStartUpCheckFollowsTheSchedule) {
  Schedule(true, 6);
  Check(false);
  EXPECT_TRUE(Server.Requests().empty()) << "six days after the last run with an interval of seven";
  Schedule(true, 7);
  Check(false);
  EXPECT_EQ(Server.Requests().size(), 1u);
  EXPECT_EQ(LastRun(), TUpdateCheck::Today());
  EXPECT_TRUE(Boxes.Requests().empty()) << "an automatic check of an up-to-date program says nothing";

  Schedule(false, 30);
  Check(false);
  EXPECT_EQ(Server.Requests().size(), 1u) << "a disabled schedule never checks at start-up";
  Check(true);
  ASSERT_EQ(Server.Requests().size(), 2u) << "Help checks all the same";
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], GetMessageText(2, 18004, 2));
  EXPECT_FALSE(Boxes.Texts()[0].isEmpty());
}

TEST_F(VersionCheckTest, ANewerVersionShowsTheUpdateWindowAndItsBoxStopsLaterChecks) {
  Schedule(true, 7);
  Server.Answer("POST /web_services/rpcserver.php", {200, VersionAnswer("9.2.1")});
  QString heading, body;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    heading = dialog.findChild<QLabel *>("Lab_V1")->text();
    body = dialog.findChild<QLabel *>("Lab_V2")->text();
    EXPECT_EQ(dialog.windowTitle(), "KAVRO Update Available");
    auto *box = dialog.findChild<QCheckBox *>("Chk_CheckForUpdates");
    EXPECT_TRUE(box->isChecked());
    dialog.grab().save(QString(sourcepaths::RenderDir()) + "/update_window.png");
    box->click();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(dialog.findChild<QLabel *>("Lab_OpenDownloadPage"), &release);
    dialog.accept();
  });
  Check(false, {"kavro", "/TESTVN", "1.0.0"});
  EXPECT_EQ(answerer.Seen, QStringList{"Frm_CheckForUpdate"});
  EXPECT_EQ(heading, "KAVRO 9.2.1 Available");
  EXPECT_TRUE(body.contains("(9.2.1)"));
  EXPECT_EQ(DownloadsOpened, 1);
  EXPECT_FALSE(TUpdateCheck().Enabled());
  // Cleared: the next start checks no more, even when the interval has passed.
  Schedule(false, 30);
  Check(false, {"kavro", "/TESTVN", "1.0.0"});
  EXPECT_EQ(Server.Requests().size(), 1u);
}

TEST_F(VersionCheckTest, AnInvalidVersionIsSaidAndKeepsTheSchedule) {
  Schedule(true, 7);
  Answer("5.1");
  Check(false);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], "Invalid Version No: Version Number must contain three numbers - 5.1");
  EXPECT_EQ(LastRun(), TUpdateCheck::Today() - 7);
}

TEST_F(VersionCheckTest, AFailedCheckComesBackADayLater) {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  Settings.Primary = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  Settings.Write();
  Schedule(true, 7);
  Check(false);
  EXPECT_TRUE(Boxes.Requests().empty()) << "an automatic check fails silently";
  EXPECT_EQ(LastRun(), TUpdateCheck::Today() - 6);
  Check(true);
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(Boxes.Texts()[0], GetMessageText(2, 18004, 3));
  EXPECT_FALSE(Boxes.Texts()[0].isEmpty());
}

} // namespace
