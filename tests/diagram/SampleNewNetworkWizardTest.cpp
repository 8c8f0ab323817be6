// The new-network wizard finished on the sample installation with each of its database
// choices: the current database keeps the open windows; a new database and another existing
// one close them first, become current and show their explorer.

#include "components/ValidatedEdits.h"
#include "foundation/ProgramSettings.h"
#include "library/manager/LibSelectionForm.h"
#include "library/manager/NewNetworkWizard.h"
#include "netdb/WorkingSet.h"
#include "netdb/forms/DBSelectionForm.h"
#include "netdb/forms/SelectionForm.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// Walks the wizard through its pages: network "Westgate", data state "Base", the library it
// offers and the database choice; the summary is its last page.
void FinishWizard(TFrm_NewNetworkWizard &wizard, int option) {
  wizard.Ed_NetworkName->SetText("Westgate");
  wizard.But_NextClick();
  wizard.Ed_DataStateName->SetText("Base");
  wizard.But_NextClick();
  wizard.But_SelectLibClick();
  wizard.But_NextClick();
  wizard.Rb_DBOption[option]->setChecked(true);
  wizard.But_NextClick();
  ASSERT_EQ(wizard.PCon_Wizard->currentIndex(), TFrm_NewNetworkWizard::wpSummary);
  wizard.But_NextClick();
}

struct TWizardCase {
  int Option;
  const char *Database; // current afterwards
  bool KeepsSample;     // the sample's window stays open
};

class SampleNewNetworkWizardTest : public SampleProgramTest, public ::testing::WithParamInterface<TWizardCase> {
protected:
  void TearDown() override {
    CloseDatabaseExplorers();
    SampleProgramTest::TearDown();
  }
  QStringList OpenWindows() const {
    QStringList shown;
    for (int slot = 1; slot <= TMainAppWin::SlotCount; ++slot)
      if (TShellDiagramWindow *w = Main->GetDiagramWindow(slot))
        shown << w->NetworkName() + "/" + w->DataStateName();
    return shown;
  }
};

TEST_P(SampleNewNetworkWizardTest, FinishMakesTheNetworkInTheChosenDatabase) {
  const TWizardCase c = GetParam();
  TRecordedMessageBoxes boxes;
  ASSERT_TRUE(StartWithSample());
  const QString sampleFolder = ProgramSettings.NetDBPath.Text();
  const QString other = Root() + "/other/";
  QDir().mkpath(other);
  ASSERT_TRUE(CreateDatabaseFromTemplates("Other", other, false));
  const QString fresh = Root() + "/fresh/";
  QDir().mkpath(fresh);
  ProgramSettings.UseNewNetworkWizard = true;
  Main->HandOvers.ShowNewNetworkWizard = [this] { ShowNewNetworkWizard(*Main); };

  QStringList seen;
  {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      seen << dialog.objectName();
      if (auto *wizard = dynamic_cast<TFrm_NewNetworkWizard *>(&dialog)) {
        FinishWizard(*wizard, c.Option);
      } else if (auto *library = dynamic_cast<TLibSelectionForm *>(&dialog)) {
        // It starts on the library of the database's first network.
        EXPECT_EQ(library->NameEdit->text(), "SampleLib");
        library->LoadButton->click();
      } else if (auto *database = dynamic_cast<TDBSelectionForm *>(&dialog)) {
        database->FolderSelected(c.Option == 1 ? fresh : other, false);
        database->NameEdit->QLineEdit::setText(c.Option == 1 ? "Fresh" : "Other");
        database->LoadButtonClick();
      }
    });
    Main->RunCommand("m_1_1");
  }
  // Closed diagram windows go when the event loop next deletes what was left to it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(seen.value(0), "Frm_NewNetworkWizard");
  EXPECT_EQ(ProgramSettings.NetworkDB.Text(), c.Database);
  const QStringList expected = c.KeepsSample ? QStringList{"Eastfield/Normal running", "Westgate/Base"}
                                             : QStringList{"Westgate/Base"};
  EXPECT_EQ(OpenWindows(), expected);
  TShellDiagramWindow *window = Main->ActiveWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->NetworkName(), "Westgate");

  // The new network's working rows: its library, and the state's study base.
  TTable nt(TDatabase(WorkingFolder()), WorkingTableName(TNetworkTableKind::NT, window->NetworkID()));
  nt.SetReadOnly(true);
  nt.Open();
  ASSERT_TRUE(nt.FindKey({window->NetworkID(), 0, 1}));
  EXPECT_EQ(nt.FieldByName("LIBRARY_1").AsString(), sampleFolder + "SampleLib");
  ASSERT_TRUE(nt.FindKey({window->NetworkID(), 0, 2}));
  EXPECT_EQ(nt.FieldByName("BASE").AsFloat(), 100.0);

  if (c.Option == 1)
    EXPECT_TRUE(QFileInfo::exists(fresh + "Fresh_NT.DB"));
  // Another database becomes current with its explorer shown.
  TSelectionForm *explorer = MainExplorer();
  EXPECT_EQ(explorer != nullptr && explorer->isVisible(), c.Option != 0);
  if (explorer && c.Option != 0)
    EXPECT_EQ(explorer->DatabaseName(), c.Database);
}

INSTANTIATE_TEST_SUITE_P(Options, SampleNewNetworkWizardTest,
                         ::testing::Values(TWizardCase{0, "Sample", true}, TWizardCase{1, "Fresh", false},
                                           TWizardCase{2, "Other", false}));

} // namespace

namespace {

using SampleNewNetworkSaveKeyTest = SampleProgramTest;

// File > New opened with no network window shows Save disabled; the wizard's network then takes
// Ctrl+S in its diagram window as File > Save takes it: the new network is saved under a name.
TEST_F(SampleNewNetworkSaveKeyTest, CtrlSInTheNewNetworksWindowSavesItAsFileSaveDoes) {
  TRecordedMessageBoxes boxes;
  ASSERT_TRUE(StartWithSample());
  ProgramSettings.UseNewNetworkWizard = true;
  Main->HandOvers.ShowNewNetworkWizard = [this] { ShowNewNetworkWizard(*Main); };
  Main->RunCommand("m_1_4"); // File > Close
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Main->ActiveWindow(), nullptr);
  auto *file = Main->findChild<QMenu *>("m_1_0");
  Main->OpenMenuFrame(file);
  EXPECT_FALSE(Main->Command("m_1_5")->isEnabled()) << "nothing to save without a network window";
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      if (auto *wizard = dynamic_cast<TFrm_NewNetworkWizard *>(&dialog)) {
        FinishWizard(*wizard, 0);
      } else if (auto *library = dynamic_cast<TLibSelectionForm *>(&dialog)) {
        library->LoadButton->click();
      }
    });
    Main->RunCommand("m_1_1");
  }
  TShellDiagramWindow *window = Main->ActiveWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->NetworkName(), "Westgate");
  // Not in the database yet: the network is unsaved until it is saved under a name.
  EXPECT_NE(window->ChangeFlags(), 0);

  QWidget *diagram = window->Widget();
  diagram->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(diagram));
  TModalDialogAnswerer answerer;
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : diagram, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(answerer.Seen, QStringList{"SelectionForm"}) << "Ctrl+S in the diagram window";
}

} // namespace
