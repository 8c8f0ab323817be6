// The sample network database through the database explorer as a user works with it: a state
// opened from the explorer in a diagram window, the diagram saved as a new data state, the
// network dragged into a second database.

#include "diagram/NetDiagWin.h"
#include "foundation/ProgramSettings.h"
#include "netdb/DBSaveForm.h"
#include "netdb/forms/DBSelectionForm.h"
#include "netdb/forms/SelectionForm.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/MainAppWin.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class SampleDatabaseExplorerTest : public SampleProgramTest {
protected:
  void TearDown() override {
    CloseDatabaseExplorers();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SampleProgramTest::TearDown();
  }
  static TExplorerItem *Item(const TSelectionForm &form, const QString &text) {
    for (TExplorerItem *item : form.Items())
      if (item->text(0) == text)
        return item;
    return nullptr;
  }
  static QStringList Texts(const TSelectionForm &form) {
    QStringList texts;
    for (TExplorerItem *item : form.Items())
      texts << item->text(0);
    return texts;
  }
  // The rows of a table of a database, each as the fields' texts joined by "|".
  static QStringList Rows(const QString &folder, const QString &table, const QStringList &fields) {
    TTable rows(TDatabase(folder), table);
    rows.SetReadOnly(true);
    rows.Open();
    QStringList texts;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      QStringList values;
      for (const QString &field : fields)
        values << rows.FieldByName(field).AsString();
      texts << values.join('|');
    }
    return texts;
  }
  QString SampleFolder() const { return ProgramSettings.NetDBPath.Text(); }
  void WaitForSaves() {
    // A safety net for a save that never ends, not a measure of its speed.
    WaitUntil([this] { return Main->findChild<TDBSaveForm *>() == nullptr; }, 120000);
  }
};

TEST_F(SampleDatabaseExplorerTest, TheExplorerOpensAStateInADiagramWindow) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *first = StartWithSample();
  ASSERT_TRUE(first);
  first->ClearChangeFlags();
  first->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Main->ActiveWindow(), nullptr);

  Main->RunCommand("m_1_2");
  TSelectionForm *explorer = MainExplorer();
  ASSERT_TRUE(explorer);
  EXPECT_EQ(explorer->Mode(), 1);
  TExplorerItem *state = Item(*explorer, "Normal running");
  ASSERT_TRUE(state);
  explorer->TreeView->setCurrentItem(state);
  explorer->LoadButtonClick();

  TShellDiagramWindow *window = Main->ActiveWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->NetworkName(), "Eastfield");
  EXPECT_EQ(window->DataStateName(), "Normal running");
  EXPECT_TRUE(window->Network()->Loaded);
  EXPECT_FALSE(window->Network()->DatabaseErrors);
  for (const QString &text : boxes.Texts())
    ADD_FAILURE() << text.toStdString();
}

// Save As with a new data state: the state is stored under the network with the state it came
// from as its parent, and the window shows the new state.
TEST_F(SampleDatabaseExplorerTest, SaveAsStoresANewDataState) {
  TRecordedMessageBoxes boxes;
  TNetDiagWin *window = StartWithSample();
  ASSERT_TRUE(window);
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      if (auto *form = dynamic_cast<TSelectionForm *>(&dialog)) {
        EXPECT_EQ(form->Mode(), 3);
        EXPECT_TRUE(form->DSRadioButton->isChecked());
        form->DSEdit->setText("Winter peak");
        form->LoadButtonClick();
      }
    });
    Main->RunCommand("m_1_6");
  }
  WaitForSaves();
  EXPECT_EQ(Rows(SampleFolder(), "Sample_NT.DB", {"NETID", "STATEID", "RECTYPE", "PSTATE", "NAME"}),
            (QStringList{"1|0|1|0|Eastfield", "1|0|2|0|Normal running", "1|1|2|0|Winter peak"}));
  EXPECT_EQ(window->DataStateID(), 1);
  EXPECT_EQ(window->DataStateName(), "Winter peak");
  EXPECT_EQ(window->ChangeFlags(), 0);
  // The explorer shows the new state under the state it descends from.
  Main->RunCommand("m_1_2");
  ASSERT_TRUE(MainExplorer());
  TExplorerItem *saved = Item(*MainExplorer(), "Winter peak");
  ASSERT_TRUE(saved && saved->parent());
  EXPECT_EQ(saved->parent()->text(0), "Normal running");
  for (const QString &text : boxes.Texts())
    ADD_FAILURE() << text.toStdString();
}

// Copy Database to Database opens the explorer pair on a second database; the sample network
// dragged into it arrives there with all its rows.
TEST_F(SampleDatabaseExplorerTest, ANetworkDraggedToASecondDatabaseIsCopiedThere) {
  TRecordedMessageBoxes boxes;
  ASSERT_TRUE(StartWithSample());
  const QString other = Root() + "/other/";
  QDir().mkpath(other);
  ASSERT_TRUE(CreateDatabaseFromTemplates("Other", other, false));
  {
    TModalDialogAnswerer answerer([&other](QDialog &dialog) {
      if (auto *form = dynamic_cast<TDBSelectionForm *>(&dialog)) {
        form->FolderSelected(other, false);
        form->NameEdit->QLineEdit::setText("Other");
        form->LoadButtonClick();
      }
    });
    Main->RunCommand("m_2_3");
  }
  TSelectionForm *main = MainExplorer();
  TSelectionForm *second = SecondExplorer();
  ASSERT_TRUE(main && second);
  EXPECT_EQ(second->Mode(), 6);
  EXPECT_TRUE(Texts(*second).isEmpty());
  TExplorerItem *network = Item(*main, "Eastfield");
  ASSERT_TRUE(network);
  main->TreeView->setCurrentItem(network);
  boxes.QueueAnswer(mbYes);
  second->TreeViewDragDrop(*main, network->Rec);

  EXPECT_EQ(Texts(*second).mid(0, 2), (QStringList{"Eastfield", "Normal running"}));
  EXPECT_EQ(Rows(other, "Other_NT.DB", {"NETID", "STATEID", "RECTYPE", "NAME"}),
            (QStringList{"1|0|1|Eastfield", "1|0|2|Normal running"}));
  for (const char *table : {"ED", "GR", "TX"}) {
    const QString name = QString("_%1.DB").arg(table);
    EXPECT_EQ(Rows(other, "Other" + name, {"NETID"}).size(), Rows(SampleFolder(), "Sample" + name, {"NETID"}).size())
        << table;
  }
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], "Copy the network \"Eastfield\" from \"" + main->windowTitle() + "\" to \"Other\"?");
}

} // namespace
