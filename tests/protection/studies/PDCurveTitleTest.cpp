#include "protection/studies/PDCurveTitle.h"

#include "tests/support/Controls.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/WorkingTablesFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Two stored graphs of the data state, one deleted, and a load-flow study of the same title.
class PDCurveTitleTest : public WorkingTablesTest {
protected:
  void SetUp() override {
    WorkingTablesTest::SetUp();
    const QString ss = WorkingTableName(TNetworkTableKind::SS, Net, State);
    AddRow(ss, {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 99}, {"STUDYSEQ", 1}, {"CONTROL", 0},
                {"STUDY_TITLE", "Feeder A"}});
    AddRow(ss, {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 99}, {"STUDYSEQ", 2}, {"CONTROL", -1},
                {"STUDY_TITLE", "Old Graph"}});
    AddRow(ss, {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 1}, {"STUDYSEQ", 3}, {"CONTROL", 0},
                {"STUDY_TITLE", "Load Flow"}});
  }
  TRecordedMessageBoxes Boxes;
};

} // namespace

TEST_F(PDCurveTitleTest, ANameOfAStoredGraphIsRefusedWhateverItsCaseAndBlanks) {
  TCurveTitleForm form;
  form.ListExistingTitles(Net, State);
  auto *list = Control<QListWidget>(form, "ListView1");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "Feeder A");

  auto *edit = Control<QLineEdit>(form, "Edit1");
  auto *ok = Control<QPushButton>(form, "OKButton");
  edit->setText("   ");
  EXPECT_FALSE(ok->isEnabled());
  const std::pair<const char *, bool> cases[] = {
      {"feeder a", false}, {"  FEEDER A ", false}, {"Old Graph", true}, {"Load Flow", true}, {"Feeder B", true}};
  for (const auto &[name, accepted] : cases) {
    SCOPED_TRACE(name);
    Boxes.Clear();
    form.setResult(0);
    edit->setText(name);
    ok->click();
    EXPECT_EQ(form.result() == QDialog::Accepted, accepted);
    EXPECT_EQ(Boxes.Texts().empty(), accepted);
    if (!accepted)
      EXPECT_EQ(Boxes.Texts()[0], "Please specify a unique protection graph title.");
  }
}

TEST_F(PDCurveTitleTest, TheNameComesBackAsTyped) {
  TModalDialogAnswerer answerer([](QDialog &dialog) {
    Control<QLineEdit>(dialog, "Edit1")->setText(" Feeder B ");
    Control<QPushButton>(dialog, "OKButton")->click();
  });
  QString name;
  ASSERT_TRUE(AskGraphTitle(Net, State, name));
  EXPECT_EQ(name, " Feeder B ");
}
