// The Database menu's commands that close the network windows to work on the database, on the
// sample: once the command has ended the networks they closed are open again, whole and in
// view, as long as the same database is still the current one.

#include "diagram/NetDiagWin.h"
#include "foundation/ProgramSettings.h"
#include "netdb/forms/DBSelectionForm.h"
#include "netdb/forms/ZipDBForm.h"
#include "network/Elements.h"
#include "network/Network.h"
#include "shell/HealthCheck.h"
#include "shell/MainAppWin.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

#include <set>
#include <tuple>

namespace {

// What a diagram window shows of its network: every drawn record by kind, number and name.
using TDrawn = std::set<std::tuple<int, int, QString>>;
TDrawn Drawn(TShellDiagramWindow &window) {
  TDrawn drawn;
  window.Network()->DrawRecords->Walk([&](TDrawElementRec &rec) { drawn.insert({rec.Typecode, rec.SeqNo, rec.Name}); },
                                      true);
  return drawn;
}

struct TCommandCase {
  const char *Name;
  const char *Command;
  // Answers the command's dialogs; given the sample's folder and another database's.
  std::function<void(QDialog &, const QString &sample, const QString &other)> Answer;
  bool SampleStays; // the sample database is still the current one afterwards
};

void ChooseDatabase(QDialog &dialog, const QString &folder, const QString &name) {
  if (auto *database = dynamic_cast<TDBSelectionForm *>(&dialog)) {
    database->FolderSelected(folder, false);
    database->NameEdit->QLineEdit::setText(name);
    database->LoadButtonClick();
  }
}

const TCommandCase CommandCases[] = {
    {"health check", "m_2_7",
     [](QDialog &dialog, const QString &, const QString &) {
       if (auto *check = dynamic_cast<TFrm_HealthCheckNet *>(&dialog))
         check->test_button->click();
     },
     true},
    {"zip", "m_2_6",
     [](QDialog &dialog, const QString &, const QString &) {
       if (auto *zip = dynamic_cast<TZipDBForm *>(&dialog))
         zip->But_Action->click();
     },
     true},
    {"open database, the same", "m_2_2",
     [](QDialog &dialog, const QString &sample, const QString &) { ChooseDatabase(dialog, sample, "Sample"); }, true},
    {"open database, cancelled", "m_2_2", [](QDialog &, const QString &, const QString &) {}, true},
    {"open database, another", "m_2_2",
     [](QDialog &dialog, const QString &, const QString &other) { ChooseDatabase(dialog, other, "Other"); }, false},
};

class SampleDatabaseCommandsTest : public SampleProgramTest, public ::testing::WithParamInterface<TCommandCase> {};

TEST_P(SampleDatabaseCommandsTest, TheNetworksClosedForTheCommandComeBackWholeAndInView) {
  const TCommandCase &c = GetParam();
  TRecordedMessageBoxes boxes;
  TNetDiagWin *started = StartWithSample();
  ASSERT_NE(started, nullptr);
  const QString sample = ProgramSettings.NetDBPath.Text();
  const QString other = Root() + "/other/";
  QDir().mkpath(other);
  ASSERT_TRUE(CreateDatabaseFromTemplates("Other", other, false));
  const TDrawn before = Drawn(*started);
  ASSERT_FALSE(before.empty());

  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) { c.Answer(dialog, sample, other); });
    Main->RunCommand(c.Command);
  }
  // Closed diagram windows go when the event loop next deletes what was left to it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  for (const QString &box : boxes.Texts())
    EXPECT_FALSE(box.startsWith("Please advise")) << box.toStdString();

  std::vector<TShellDiagramWindow *> open;
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
    if (TShellDiagramWindow *w = Main->GetDiagramWindow(slot))
      open.push_back(w);
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), c.SampleStays ? "Sample" : "Other");
  if (!c.SampleStays) {
    EXPECT_TRUE(open.empty()) << "a network of the database left behind is open";
    return;
  }
  ASSERT_EQ(open.size(), 1u);
  auto &window = static_cast<TNetDiagWin &>(*open.front());
  EXPECT_EQ(Main->ActiveWindow(), &window);
  EXPECT_EQ(window.NetworkID(), 1);
  EXPECT_EQ(window.DataStateID(), 0);
  EXPECT_EQ(window.NetworkName(), "Eastfield");
  EXPECT_EQ(window.DataStateName(), "Normal running");
  ASSERT_NE(window.Network(), nullptr);
  EXPECT_TRUE(window.Network()->Loaded);
  EXPECT_FALSE(window.Network()->DatabaseErrors);
  EXPECT_EQ(Drawn(window), before);
  EXPECT_TRUE(window.Widget()->isVisible());
  EXPECT_FALSE(window.Widget()->isMinimized());
  EXPECT_TRUE(window.OverviewOpen());
  EXPECT_EQ(window.ChangeFlags(), 0) << "reopening is no change";
}

// The database checked, then opened again at once: the check's window and the network
// windows it closed and brought back are gone before the database list is read.
TEST_F(SampleProgramTest, HealthCheckThenOpenDatabaseBringsTheNetworkBackOnce) {
  TRecordedMessageBoxes boxes;
  ASSERT_NE(StartWithSample(), nullptr);
  const QString sample = ProgramSettings.NetDBPath.Text();
  for (const char *command : {"m_2_7", "m_2_2"}) {
    SCOPED_TRACE(command);
    {
      TModalDialogAnswerer answerer([&](QDialog &dialog) {
        if (auto *check = dynamic_cast<TFrm_HealthCheckNet *>(&dialog))
          check->test_button->click();
        ChooseDatabase(dialog, sample, "Sample");
      });
      Main->RunCommand(command);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  for (const QString &box : boxes.Texts())
    EXPECT_FALSE(box.startsWith("Please advise")) << box.toStdString();
  int open = 0;
  for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
    if (TShellDiagramWindow *w = Main->GetDiagramWindow(slot)) {
      ++open;
      EXPECT_EQ(static_cast<TNetDiagWin &>(*w).NetworkName(), "Eastfield");
    }
  EXPECT_EQ(open, 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, SampleDatabaseCommandsTest, ::testing::ValuesIn(CommandCases),
                         [](const ::testing::TestParamInfo<TCommandCase> &info) {
                           QString name = QString::fromLatin1(info.param.Name);
                           name.replace(QRegularExpression("[^A-Za-z]+"), "_");
                           return name.toStdString();
                         });

} // namespace
