#include "shell/ToolLauncher.h"

#include "foundation/KavroGlobal.h"
#include "foundation/MessageTable.h"
#include "foundation/QelAppProperty.h"
#include "platform/base/Folders.h"
#include "tests/shell/standins/StandInProgram.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedShell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

constexpr int ToolWaitMs = 20000;
// The stand-in tool is installed as the three-winding transformer calculator.
constexpr int StandInToolCode = 73;

// Starts tools in a work folder of its own (so their channels are the test's own) and hears
// the stand-in tool through its log.
class ToolLauncherTest : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    FLog = Root() + "/tool.log";
    qputenv(StandInLogVariable, FLog.toLocal8Bit());
    qunsetenv(StandInModeVariable);
  }
  void TearDown() override {
    for (TProcessSlot &slot : FStarted) {
      EndStartedProgram(slot);
      if (ProgramStillRunning(slot))
        kill(pid_t(slot.Pid), SIGKILL);
    }
    qunsetenv(StandInLogVariable);
    qunsetenv(StandInModeVariable);
    CatalogueTest::TearDown();
  }
  QStringList LogLines() const { return StandInLogLines(FLog); }
  bool WaitForLog(const QString &line, int count = 1) {
    return QTest::qWaitFor([&] { return LogLines().filter(line).size() >= count; }, ToolWaitMs);
  }
  void Launch(TProcessSlot &slot) {
    LaunchSuiteTool(StandInToolCode, slot, {}, StandInFolder());
    if (!slot.Empty())
      FStarted.push_back(slot);
  }

  QString FLog;
  std::vector<TProcessSlot> FStarted;
  TRecordedMessageBoxes FBoxes;
};

TEST_F(ToolLauncherTest, ARunningToolIsActivatedAndAnEndedOneStartedAgainInItsSlot) {
  TProcessSlot slot;
  Launch(slot);
  ASSERT_FALSE(slot.Empty());
  const qint64 first = slot.Pid;
  ASSERT_TRUE(WaitForLog(QStringLiteral("started ratiomat %1 []").arg(first)));

  Launch(slot);
  EXPECT_EQ(slot.Pid, first);
  ASSERT_TRUE(WaitForLog("activate"));
  EXPECT_EQ(LogLines().filter("started").size(), 1);

  EndStartedProgram(slot);
  ASSERT_TRUE(WaitForLog("close"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ProgramStillRunning(slot); }, ToolWaitMs));
  Launch(slot);
  ASSERT_FALSE(slot.Empty());
  EXPECT_NE(slot.Pid, first);
  EXPECT_TRUE(WaitForLog("started ratiomat", 2));
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(ToolLauncherTest, AToolWithUnsavedWorkIsAskedToCloseAndNeverEnded) {
  qputenv(StandInModeVariable, "keep");
  TProcessSlot slot;
  Launch(slot);
  ASSERT_TRUE(WaitForLog("started ratiomat"));
  EndStartedProgram(slot);
  ASSERT_TRUE(WaitForLog("close"));
  QTest::qWait(300);
  EXPECT_TRUE(ProgramStillRunning(slot));
}

TEST_F(ToolLauncherTest, TheCatalogueDoesNotChooseTheProgram) {
  // An installation's catalogue that names another program for the tool.
  WriteCatalogue("7\t7\t730\t/bin/touch\n7\t7\t731\tTouched\n7\t7\t732\tTouched\n");
  TProcessSlot slot;
  Launch(slot);
  EXPECT_TRUE(WaitForLog("started ratiomat"));
}

TEST_F(ToolLauncherTest, ToolsWithoutAProgramAreSaidToBeMissing) {
  struct Case {
    int Code;
    QString Folder;
    QString Box;
  } cases[] = {
      {72, QString(), "This tool is not part of this installation."},
      {99, QString(), "This tool is not part of this installation."},
      {76, Root(), "This tool is not installed:\r\n\r\n" + Root() + "/notara"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Code);
    FBoxes.Clear();
    TProcessSlot slot;
    LaunchSuiteTool(c.Code, slot, {}, c.Folder);
    EXPECT_TRUE(slot.Empty());
    EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{c.Box});
  }
}

// A program of a few lines that stands for one that fails at once, in the test's folder.
void WriteFailingProgram(const QString &file, const QString &complaint) {
  QFile script(file);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\necho \"%1\" >&2\nexit 3\n").arg(complaint).toUtf8());
  script.close();
  script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

// The program folder holds the tools themselves, not the stand-ins: each starts from the Tools
// menu's code, answers on its channel with its window's caption, and closes when asked.
TEST_F(ToolLauncherTest, TheProgramFolderHoldsTheToolsThemselves) {
  struct Case {
    int Code;
    QString Program;
    QString Caption;
  } cases[] = {
      {73, "ratiomat", "3 Winding Transformer Calculator"},
      {76, "notara", "Notara - New Document"},
      {78, "motorfit", "Induction Machine Data Modeller"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Program.toStdString());
    TProcessSlot slot;
    LaunchSuiteTool(c.Code, slot, {});
    ASSERT_FALSE(slot.Empty());
    FStarted.push_back(slot);
    EXPECT_EQ(slot.WindowClass, c.Program);
    QString window;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !(window = FindWindowByClassOrTitle(c.Program, {})).isEmpty(); }, ToolWaitMs));
    EXPECT_EQ(GetWindowCaption(window), c.Caption);
    EndStartedProgram(slot);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ProgramStillRunning(slot); }, ToolWaitMs));
  }
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(ToolLauncherTest, AToolThatEndsBeforeItsWindowOpensIsSaidToHaveFailed) {
  WriteFailingProgram(Root() + "/ratiomat", "cannot open display");
  TProcessSlot slot;
  LaunchSuiteTool(StandInToolCode, slot, {}, Root());
  ASSERT_FALSE(slot.Empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !FBoxes.Texts().empty(); }, ToolWaitMs));
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"This tool ended before its window opened:\r\n\r\n" + Root() + "/ratiomat"});
}

// The unit converter is installed: the Tools menu's code starts it from the program folder, it
// answers on its channel with its caption, and closes when asked.
TEST_F(ToolLauncherTest, TheUnitConverterStartsAndAnswersOnItsChannel) {
  constexpr int UnitConverterCode = 75;
  TProcessSlot slot;
  LaunchSuiteTool(UnitConverterCode, slot, {});
  ASSERT_FALSE(slot.Empty());
  FStarted.push_back(slot);
  EXPECT_EQ(slot.WindowClass, "mensor");
  QString window;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !(window = FindWindowByClassOrTitle("mensor", {})).isEmpty(); }, ToolWaitMs));
  EXPECT_EQ(GetWindowCaption(window), "Mensor");
  EndStartedProgram(slot);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ProgramStillRunning(slot); }, ToolWaitMs));
  EXPECT_TRUE(FBoxes.Texts().empty());
}

TEST_F(ToolLauncherTest, TheDesktopOpenersFailureIsSaid) {
  WriteFailingProgram(Root() + "/xdg-open", "xdg-open: no method available for opening it");
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", Root().toLocal8Bit() + ":" + path);
  TProcessSlot slot;
  LaunchSuiteTool(BrowserToolCode, slot, {});
  const bool said = QTest::qWaitFor([&] { return !FBoxes.Texts().empty(); }, ToolWaitMs);
  qputenv("PATH", path);
  ASSERT_TRUE(said);
  EXPECT_EQ(FBoxes.Texts(), std::vector<QString>{"Sorry. The desktop could not open \"" + QLatin1String(MakerWebAddress) +
                                                 "\".\r\n\r\nxdg-open: no method available for opening it"});
}

TEST_F(ToolLauncherTest, TheBrowserEntryOpensTheMakersSiteInTheDesktopsBrowser) {
  TRecordedShell shell;
  TProcessSlot slot;
  LaunchSuiteTool(BrowserToolCode, slot, {});
  EXPECT_EQ(shell.Opened, QStringList{QLatin1String(MakerWebAddress)});
  EXPECT_TRUE(slot.Empty());
}

TEST(ToolWindows, NothingIsFoundWithoutAClassOrAProgramListening) {
  EXPECT_EQ(FindWindowByClassOrTitle({}, {}), QString());
  EXPECT_EQ(FindWindowByClassOrTitle({}, "Some Title"), QString());
  EXPECT_EQ(FindWindowByClassOrTitle("no-such-tool-here", {}), QString());
  EXPECT_EQ(GetWindowCaption({}), QString());
  EXPECT_FALSE(AskWindowToClose("no-such-tool-here"));
}

TEST(PropertyChooser, ThePlaceholderIsAddedAfterATextWithABlank) {
  struct Case {
    QString Text;
    QString Result;
  } cases[] = {
      {"", "[NetworkName]"},
      {"   ", "[NetworkName]"},
      {"Network:", "Network: [NetworkName]"},
      {" Study ", " Study  [NetworkName]"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AddPropertyPlaceholder(c.Text, "NetworkName"), c.Result) << c.Text.toStdString();
}

TEST(PropertyChooser, IsPlacedBesideItsButtonAndKeptOnTheDesktop) {
  const QRect desktop(0, 0, 1000, 800);
  const QSize form(300, 200);
  struct Case {
    const char *Name;
    QPoint Button;
    QRect Expected;
  } cases[] = {
      {"middle", {100, 300}, QRect(100, 200, 300, 200)},
      {"right edge", {900, 300}, QRect(700, 200, 300, 200)},
      {"bottom edge", {100, 750}, QRect(100, 600, 300, 200)},
      {"top edge", {100, 50}, QRect(100, 0, 300, 200)},
      {"left of the desktop", {-50, 300}, QRect(0, 200, 300, 200)},
      {"bottom right corner", {990, 790}, QRect(700, 600, 300, 200)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PropertyChooserPlacement(c.Button, form, desktop), c.Expected) << c.Name;
}

// Answers the chooser once it is shown: picks the row of the property, or cancels.
void AnswerChooser(const QString &property) {
  QTimer::singleShot(0, [property] {
    auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Select a Property");
    if (property.isEmpty()) {
      form->findChild<QPushButton *>("But_Cancel")->click();
      return;
    }
    auto *grid = form->findChild<QTableWidget *>("Grid");
    for (int row = 0; row < grid->rowCount(); ++row)
      if (grid->item(row, 0)->text() == property) {
        grid->selectRow(row);
        emit grid->cellDoubleClicked(row, 0);
        return;
      }
    form->reject();
  });
}

class PropertyChooserForm : public TempEnvTest {};

TEST_F(PropertyChooserForm, OffersTheListedPropertiesAndCancelLeavesTheText) {
  MarkProgramInstalledIn(Root());
  TQelAppProperty properties(QStringLiteral("KAVRO"));
  properties.AddProperty("Hidden", "Not offered", false, "h");
  properties.AddProperty("ZoneName", "The zone's name", true, "Zone A");
  QPushButton button("Property...");
  button.show();
  AnswerChooser("ZoneName");
  EXPECT_EQ(InsertAppPropertyIntoText("Title", &button, properties), "Title [ZoneName]");
  AnswerChooser("ZoneName");
  EXPECT_EQ(InsertAppPropertyIntoText("  ", &button, properties), "[ZoneName]");
  AnswerChooser("Hidden");
  EXPECT_EQ(InsertAppPropertyIntoText("Title", &button, properties), "Title");
  AnswerChooser({});
  EXPECT_EQ(InsertAppPropertyIntoText("Title", &button, properties), "Title");
}

} // namespace
