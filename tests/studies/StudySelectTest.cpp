#include "studies/StudySelect.h"

#include "tests/support/StudyFormFixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

// Studies of type 2 in states 3 ("Base", current) and 4 ("Summer"), one in state 5 whose name
// the network database lacks, another type's and an internal survey's.
class StudySelectTest : public StudyFormTest {
protected:
  void SetUp() override {
    StudyFormTest::SetUp();
    TTable names(TDatabase(LibraryFolder()), QStringLiteral("Nets_NT.DB"));
    names.Open();
    for (const auto &[state, name] : {std::pair{State, "Base"}, std::pair{State + 1, "Summer"}}) {
      names.Append();
      names.FieldByName("NETID").SetAsInteger(Net);
      names.FieldByName("STATEID").SetAsInteger(state);
      names.FieldByName("RECTYPE").SetAsInteger(2);
      names.FieldByName("NAME").SetAsString(name);
      names.Post();
    }
    AddSetup(State, 2, "Winter");
    AddSetup(State, 1, "Autumn", {{"DESCRIPTION", "Autumn memo"}});
    AddSetup(State, 30000, "Survey");
    AddSetup(State, 3, "Other type", {}, 1);
    AddSetup(State + 1, 1, "Hot day");
    AddSetup(State + 2, 1, "Unnamed");
  }

  // The list as title/state name, italic items marked by a star.
  static QStringList Listed(const TStudySelectForm &form) {
    QStringList items;
    for (int i = 0; i < form.Listview1->topLevelItemCount(); ++i) {
      const QTreeWidgetItem *item = form.Listview1->topLevelItem(i);
      items << item->text(0) + "/" + item->text(1) + (item->font(0).italic() ? "*" : "");
    }
    return items;
  }
};

TEST_F(StudySelectTest, OneDataStateOrAllAreListedByStateThenTitle) {
  TStudySelectForm form(nullptr, Net, State, 2);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Fault Study Selection");
  EXPECT_FALSE(form.Chk_ShowAllStudies->isChecked());
  EXPECT_EQ(Listed(form), (QStringList{"Autumn/Base", "Winter/Base"}));
  EXPECT_EQ(form.Listview1->columnWidth(1), 0);
  EXPECT_EQ(form.Listview1->currentItem(), form.Listview1->topLevelItem(0));

  form.Chk_ShowAllStudies->click();
  EXPECT_EQ(Listed(form), (QStringList{"Autumn/Base", "Winter/Base", "Hot day/Summer*", "Unnamed/*"}));
  EXPECT_EQ(form.Listview1->columnWidth(1), 100);
  EXPECT_EQ(form.Listview1->topLevelItem(2)->foreground(0).color(), QColor(192, 192, 192));
  EXPECT_NE(form.Listview1->topLevelItem(0)->foreground(0).color(), QColor(192, 192, 192));

  form.Listview1->setCurrentItem(form.Listview1->topLevelItem(2));
  form.Button_Ok->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.SelectedStateId(), State + 1);
  EXPECT_EQ(form.SelectedStudySeq(), 1);
}

TEST_F(StudySelectTest, OkWithoutASelectionOnlyAsksForOne) {
  TStudySelectForm empty(nullptr, Net, State, 9);
  empty.show();
  EXPECT_EQ(empty.Listview1->topLevelItemCount(), 0);
  EXPECT_FALSE(empty.Button_Ok->isEnabled());
  EXPECT_FALSE(empty.Button_Memo->isEnabled());
  empty.Listview1DblClick();
  EXPECT_TRUE(Boxes.Texts().empty());
  empty.Button_OkClick();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please select an item in the list"});
  EXPECT_TRUE(empty.isVisible());

  TStudySelectForm form(nullptr, Net, State, 2);
  form.show();
  form.Listview1->clearSelection();
  Boxes.Clear();
  form.Button_OkClick();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please select an item in the list"});
  EXPECT_TRUE(form.isVisible());
}

TEST_F(StudySelectTest, AWiderStudyColumnShrinksTheStateColumnAndIsRemembered) {
  {
    TStudySelectForm form(nullptr, Net, State, 2);
    form.show();
    form.Chk_ShowAllStudies->click();
    const int client = form.Listview1->viewport()->width();
    form.Listview1->header()->resizeSection(0, client - 60);
    EXPECT_EQ(form.Listview1->columnWidth(1), 60);
    EXPECT_EQ(form.DataStateColWidth(), 60);
    form.close();
  }
  TStudySelectForm again(nullptr, Net, State, 2);
  again.show();
  EXPECT_TRUE(again.Chk_ShowAllStudies->isChecked());
  EXPECT_EQ(again.Listview1->columnWidth(1), 60);
}

TEST_F(StudySelectTest, CopyingAStudyLoadsTheSetupChosenInTheDialog) {
  AddLoadFlow(0);
  TRecordingStudyForm *study = OpenStudyForm();
  QTimer::singleShot(0, [] {
    auto *dialog = qobject_cast<TStudySelectForm *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->Chk_ShowAllStudies->click();
    dialog->Listview1->setCurrentItem(dialog->Listview1->topLevelItem(2));
    dialog->Button_Ok->click();
  });
  study->But_CopyStudy->click();
  EXPECT_EQ(study->LoadedStateId, State + 1);
  EXPECT_EQ(study->LoadedStudySeq, 1);
  EXPECT_EQ(study->DBEd_StudyTitle->text(), "Hot day");
}
