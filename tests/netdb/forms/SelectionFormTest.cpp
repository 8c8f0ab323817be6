#include "netdb/forms/SelectionForm.h"

#include "netdb/forms/ExplorerHost.h"
#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/CutControls.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <set>

namespace {

// The main window as the explorer sees it: which networks are open, and what was asked of it.
class TRecordingExplorerHost : public TExplorerHost {
public:
  TRecordingExplorerHost() : FPrevious(SetExplorerHost(this)) {}
  ~TRecordingExplorerHost() override { SetExplorerHost(FPrevious); }
  bool IsNetworkOpen(int networkId) const override { return Open.count(networkId) > 0; }
  bool IsNetworkModified(int networkId) const override { return Modified.count(networkId) > 0; }
  TNetworkStateWindow *ActiveDiagramWindow(TShownStudy &shown) const override {
    shown = Shown;
    return nullptr;
  }
  void BeginProgress(const QString &text, int steps) override { Calls << QStringLiteral("%1 %2").arg(text).arg(steps); }
  void StepProgress() override {}
  void EndProgress() override {}
  bool OpenNetworkDatabase(const QString &, const QString &) override { return true; }
  void SetActionTimerEnabled(int action) override { Calls << QStringLiteral("action %1").arg(action); }
  void SetExplorerButtonDown(bool) override {}
  TSaveHost &SaveHost() override { throw Exception("no saves here"); }
  bool ShowNetworkExport(int, int, const QString &, const QString &) override { return false; }
  QWidget *MainWidget() override { return nullptr; }

  std::set<int> Open, Modified;
  TShownStudy Shown;
  QStringList Calls;

private:
  TExplorerHost *FPrevious;
};

class SelectionFormTest : public NetworkDatabaseTest {
protected:
  void SetUp() override {
    NetworkDatabaseTest::SetUp();
    ProgramSettings.NetworkDBFile = Networks() + "/Grid";
    AddNetwork(1, "Grid A");
    AddState(1, 0, 0, "Base");
    AddState(1, 1, 0, "Winter");
    AddNetwork(2, "Grid B");
    AddState(2, 0, 0, "Base");
    AddStored(K::SS, {{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", 2}, {"STUDYSEQ", 1}, {"STUDY_TITLE", "Fault"}});
    AddStored(K::SR, {{"NETID", 1}, {"STATEID", 1}, {"STUDYTYPE", 2}, {"STUDYSEQ", 1}, {"STATUSCODE", 0}});
  }
  void TearDown() override {
    CloseDatabaseExplorers();
    ProgramSettings.NetworkDBFile = QString();
    ExplorerTarget() = TExplorerNodeRec();
    NetworkDatabaseTest::TearDown();
  }
  TSelectionForm *Explorer(int mode) {
    ShowDatabaseExplorer(mode);
    return MainExplorer();
  }
  TExplorerItem *Item(TSelectionForm &form, const QString &text) {
    for (TExplorerItem *item : form.Items())
      if (item->text(0) == text)
        return item;
    return nullptr;
  }
  void Rename(TSelectionForm &form, const QString &node, const QString &typed) {
    TExplorerItem *item = Item(form, node);
    ASSERT_TRUE(item);
    form.TreeView->setCurrentItem(item);
    form.RenameButtonClick();
    form.TreeViewEdited(item, typed);
  }
  TRecordingExplorerHost Host;
};

TEST_F(SelectionFormTest, TheExplorerSelectsTheLastOpenedStateAndOffersWhatItsNodesAllow) {
  ExplorerTarget() = {1, 1, 0, 0, 0, 0};
  TSelectionForm *form = Explorer(1);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->windowTitle(), "Exploring Database: Grid");
  ASSERT_TRUE(form->Selected());
  EXPECT_EQ(form->Selected()->text(0), "Winter");
  const struct {
    const char *Node;
    bool Open, Rename, Memo;
  } cases[] = {{"Grid A", true, true, true}, {"Winter", true, true, true}, {"Fault", true, true, true}};
  for (const auto &c : cases) {
    form->TreeView->setCurrentItem(Item(*form, c.Node));
    EXPECT_EQ(form->LoadButton->isEnabled(), c.Open) << c.Node;
    EXPECT_EQ(form->RenameButton->isEnabled(), c.Rename) << c.Node;
    EXPECT_EQ(form->MemoButton->isEnabled(), c.Memo) << c.Node;
  }
  form->TreeView->setCurrentItem(Item(*form, "Fault Studies:"));
  EXPECT_FALSE(form->LoadButton->isEnabled());
  EXPECT_FALSE(form->MemoButton->isEnabled());
}

TEST_F(SelectionFormTest, TheSaveModesNameEditsAreAsHighAsTheirText) {
  TSelectionForm *form = Explorer(1);
  ASSERT_TRUE(form);
  for (int mode : {3, 8}) {
    form->SetMode({1, 1, 0, 0}, mode);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(CutControls(*form->DSGroupBox), QStringList()) << mode;
  }
}

TEST_F(SelectionFormTest, AnEmptyDatabaseDisablesTheTreeAndHidesTheButtons) {
  for (K kind : NetworkTableKinds)
    TDatabase(Networks()).CreateTable(NetworkDatabaseTableName(kind), NetworkTableSchema(kind), true);
  TSelectionForm *form = Explorer(1);
  EXPECT_FALSE(form->TreeView->isEnabled());
  for (QPushButton *b : {form->LoadButton, form->MemoButton, form->RenameButton, form->ZipButton})
    EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
}

TEST_F(SelectionFormTest, RenamingInPlace) {
  const QString long41 = QString(41, 'n');
  const struct {
    const char *Case;
    QString Node, Typed;
    std::vector<TMessageButton> Answers;
    QString Shown; // the text that starts the first box
    QString NodeAfter;
  } cases[] = {
      {"quotes stripped, blanks trimmed", "Grid A", "  'North' \"Grid\"  ", {}, "", "North Grid"},
      {"41 characters cut on Yes", "Grid A", long41, {mbYes}, "The maximum number of characters for this item is 40.",
       QString(40, 'n')},
      {"41 characters kept on No", "Grid A", long41, {mbNo}, "The maximum number of characters", "Grid A"},
      {"blanks refused", "Winter", "   ", {}, "Please specify a name", "Winter"},
      {"a taken network name", "Grid A", "grid b", {}, "A network with this name already exists.", "Grid A"},
      {"a taken state name", "Winter", "BASE", {}, "A data state with this name already exists.", "Winter"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Case);
    Boxes->Clear();
    for (TMessageButton answer : c.Answers)
      Boxes->QueueAnswer(answer);
    TSelectionForm *form = Explorer(1);
    Rename(*form, c.Node, c.Typed);
    const std::vector<QString> shown = Boxes->Texts();
    EXPECT_EQ(shown.empty() ? QString() : shown[0].left(c.Shown.size()), c.Shown);
    EXPECT_TRUE(Item(*form, c.NodeAfter));
    // What is stored is what the tree shows.
    form->RefreshTree();
    EXPECT_TRUE(Item(*form, c.NodeAfter));
    RenameExplorerNode(Networks(), "Grid", {1, 0, 0, 0, 0, nkNetwork}, "Grid A");
  }
}

// Rename opens an editor on the node as the user sees it: Escape keeps the name, Enter stores
// what was typed; either way the node is no longer editable.
TEST_F(SelectionFormTest, RenameOpensAnEditorOnTheNode) {
  TSelectionForm *form = Explorer(1);
  const struct {
    Qt::Key Key;
    const char *NodeAfter;
  } cases[] = {{Qt::Key_Escape, "Grid A"}, {Qt::Key_Return, "North"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.NodeAfter);
    form->TreeView->setCurrentItem(Item(*form, "Grid A"));
    form->RenameButtonClick();
    QLineEdit *editor = nullptr;
    for (QLineEdit *edit : form->TreeView->findChildren<QLineEdit *>())
      if (edit->isVisible())
        editor = edit;
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "Grid A");
    editor->setText("North");
    QTest::keyClick(editor, c.Key);
    // The view takes the typed text and closes the editor from its event loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(Item(*form, c.NodeAfter));
    EXPECT_FALSE(Item(*form, c.NodeAfter)->flags() & Qt::ItemIsEditable);
  }
  TExplorerTreeSource source;
  source.Folder = Networks();
  source.DatabaseName = "Grid";
  source.WithStudies = false;
  QStringList stored;
  for (const auto &network : BuildExplorerTree(source))
    stored << network->Text;
  EXPECT_EQ(stored, (QStringList{"Grid B", "North"}));
}

TEST_F(SelectionFormTest, AnOpenNetworkCannotBeRenamed) {
  Host.Open.insert(1);
  TSelectionForm *form = Explorer(1);
  form->TreeView->setCurrentItem(Item(*form, "Grid A"));
  form->RenameButtonClick();
  EXPECT_TRUE(Shown(2, 2000, 116));
  EXPECT_FALSE(form->Selected()->flags() & Qt::ItemIsEditable);
}

TEST_F(SelectionFormTest, ARefreshExpandsTheNodesThatWereExpanded) {
  TSelectionForm *form = Explorer(1);
  form->TreeView->collapseAll();
  Item(*form, "Grid A")->setExpanded(true);
  Item(*form, "Base")->setExpanded(true);
  AddNetwork(3, "Grid C");
  RefreshDatabaseExplorer();
  QStringList expanded;
  for (TExplorerItem *item : form->Items())
    if (item->isExpanded())
      expanded << item->text(0);
  EXPECT_EQ(expanded, (QStringList{"Grid A", "Base"}));
  EXPECT_TRUE(Item(*form, "Grid C"));
}

TEST_F(SelectionFormTest, ResultsOfAnotherStudyForAStateWithoutAnyShowNothing) {
  Host.Shown = {2, 0, 0, 0};
  ShowDatabaseExplorer(2);
  EXPECT_EQ(MainExplorer(), nullptr);
  EXPECT_TRUE(Shown(2, 2000, 112));
}

TEST_F(SelectionFormTest, ResultsOfAnotherStudyOfferOnlyTheState) {
  Host.Shown = {1, 1, 2, 1};
  TSelectionForm *form = Explorer(2);
  ASSERT_TRUE(form);
  QStringList texts;
  for (TExplorerItem *item : form->Items())
    texts << item->text(0);
  EXPECT_EQ(texts, (QStringList{"Grid A", "Winter", "Fault Studies:", "Fault"}));
  EXPECT_EQ(form->Selected()->text(0), "Fault");
  EXPECT_TRUE(form->LoadButton->isEnabled());
}

TEST_F(SelectionFormTest, TheZipButtonQueuesTheZipOfTheDatabase) {
  Explorer(1)->ZipButtonClick();
  EXPECT_EQ(Host.Calls, QStringList{"action 1"});
}

// The delete mode's questions by node, and what is left.
TEST_F(SelectionFormTest, DeletingAsksByTheKindOfNode) {
  const struct {
    const char *Case;
    QString Node;
    std::vector<TMessageButton> Answers;
    int Questions;
    QStringList Left; // networks and states left
  } cases[] = {
      // One after another on the same database.
      {"another state", "Winter", {mbYes}, 1, {"Grid A", "Base", "Grid B", "Base"}},
      {"the first state is the network: No at the second question keeps it", "Base", {mbYes, mbNo}, 2,
       {"Grid A", "Base", "Grid B", "Base"}},
      {"the first state is the network", "Base", {mbYes, mbYes}, 2, {"Grid B", "Base"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Case);
    Boxes->Clear();
    for (TMessageButton answer : c.Answers)
      Boxes->QueueAnswer(answer);
    ShowDatabaseExplorer(0);
    TSelectionForm *form = MainExplorer();
    form->SetMode({}, 4);
    form->TreeViewChange(nullptr);
    form->TreeView->setCurrentItem(Item(*form, c.Node));
    form->TreeView->setCurrentItem(Item(*form, c.Node));
    form->DeleteSelected();
    EXPECT_EQ(int(Boxes->Texts().size()), c.Questions);
    QStringList left;
    TExplorerTreeSource source;
    source.Folder = Networks();
    source.DatabaseName = "Grid";
    source.WithStudies = false;
    ForEachExplorerNode(BuildExplorerTree(source), [&left](TExplorerNode &node) { left << node.Text; });
    EXPECT_EQ(left, c.Left);
  }
}

TEST_F(SelectionFormTest, AnOpenNetworkIsNotDeleted) {
  Host.Open.insert(1);
  ShowDatabaseExplorer(0);
  TSelectionForm *form = MainExplorer();
  form->SetMode({}, 4);
  form->TreeView->setCurrentItem(Item(*form, "Winter"));
  form->TreeView->setCurrentItem(Item(*form, "Winter"));
  form->DeleteSelected();
  EXPECT_EQ(Boxes->Texts().size(), 1u);
  EXPECT_TRUE(Shown(2, 2000, 110));
}

} // namespace
