#include "library/manager/NewNetworkWizard.h"

#include "components/ValidatedEdits.h"
#include "library/manager/LibMan.h"
#include "library/manager/LibSelectionForm.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TableRows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

class NewNetworkWizardTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    ProgramSettings.WorkFolder = WorkDir();
  }
  void TearDown() override {
    ProgramSettings.WorkFolder = QString();
    MainAppWinTest::TearDown();
  }
};

TEST_F(NewNetworkWizardTest, AStudyBaseOfZeroKeepsTheDataStatePage) {
  TFrm_NewNetworkWizard wizard(*Main);
  wizard.show();
  wizard.Ed_NetworkName->SetText("Feeder");
  wizard.But_NextClick();
  ASSERT_EQ(wizard.PCon_Wizard->currentIndex(), TFrm_NewNetworkWizard::wpDataState);
  wizard.Ed_DataStateName->SetText("Base");
  wizard.Ed_StudyBase->SetValue(0);
  wizard.But_NextClick();
  EXPECT_EQ(wizard.PCon_Wizard->currentIndex(), TFrm_NewNetworkWizard::wpDataState);
  EXPECT_EQ(Texts(), QStringList{"Please enter a value greater than zero for Study Base"});
}

TEST_F(NewNetworkWizardTest, TheDatabaseOptionsExplainThemselves) {
  TFrm_NewNetworkWizard wizard(*Main);
  const char *captions[] = {"When should I use the current Database?", "When should I create a new Database?",
                            "When should I use another Database?"};
  for (int option = 2; option >= 0; --option) {
    wizard.Rb_DBOption[option]->setChecked(true);
    EXPECT_EQ(wizard.Lab_DBSelectCaption->text(), captions[option]);
  }
}

// The network row takes the name and the library, the state row the name, the study base and
// frequency and the defaults of a new study.
TEST_F(NewNetworkWizardTest, TheNewNetworksRowsTakeTheWizardsValuesAndTheStudyDefaults) {
  const int net = 900001;
  PrepareNetworkTables(net);
  const TDatabase working(WorkDir());
  for (int rectype : {1, 2})
    AppendTableRow(working, WorkingTableName(TNetworkTableKind::NT, net),
                   {{"NETID", net}, {"STATEID", 0}, {"RECTYPE", rectype}, {"NAME", "New"}, {"BASE", 7.0}});
  WriteWizardNetworkRows(net, {"Feeder", "Base", 250, 60, "/libs/Plant"});
  TTable nt(working, WorkingTableName(TNetworkTableKind::NT, net));
  nt.Open();
  ASSERT_TRUE(nt.FindKey({net, 0, 1}));
  EXPECT_EQ(nt.FieldByName("NAME").AsString(), "Feeder");
  EXPECT_EQ(nt.FieldByName("LIBRARY_1").AsString(), "/libs/Plant");
  EXPECT_EQ(nt.FieldByName("EXVAL4").AsFloat(), 1.0);
  ASSERT_TRUE(nt.FindKey({net, 0, 2}));
  const struct {
    const char *Field;
    double Value;
  } state[] = {{"BASE", 250},     {"FREQ", 60},      {"PMULT", 1.0},   {"QMULT", 1.0},   {"CONVTOL", 0.000005},
               {"OLFLAG", 1.0},   {"RATINGSEL", 2},  {"ITERCOUNT", 25}, {"BUSLV", 0.8},  {"BUSHV", 1.1},
               {"AUTOTAP", 0},    {"EXVAL1", 1},     {"EXVAL2", 1},    {"PSTATE", 0}};
  EXPECT_EQ(nt.FieldByName("NAME").AsString(), "Base");
  for (const auto &s : state)
    EXPECT_DOUBLE_EQ(nt.FieldByName(s.Field).AsFloat(), s.Value) << s.Field;
}

// Without an installed reference library a new library is not offered its keys: the wizard
// goes on to the database page without a question and without an internal error.
TEST_F(NewNetworkWizardTest, ANewLibraryIsOfferedReferenceKeysOnlyWhereTheReferenceLibraryIsInstalled) {
  ASSERT_FALSE(ReferenceLibraryExists());
  TFrm_NewNetworkWizard wizard(*Main);
  wizard.show();
  wizard.Ed_NetworkName->SetText("Feeder");
  wizard.But_NextClick();
  wizard.Ed_DataStateName->SetText("Base");
  wizard.But_NextClick();
  ASSERT_EQ(wizard.PCon_Wizard->currentIndex(), TFrm_NewNetworkWizard::wpLibrary);
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) {
      auto &form = static_cast<TLibSelectionForm &>(dialog);
      form.NameEdit->setText("Plant");
      form.LoadButton->click();
    });
    wizard.But_CreateLibClick();
  }
  ASSERT_TRUE(wizard.CreatesLibrary());
  Boxes.Clear();
  wizard.But_NextClick();
  EXPECT_EQ(wizard.PCon_Wizard->currentIndex(), TFrm_NewNetworkWizard::wpDatabase);
  EXPECT_EQ(Texts(), QStringList());
}

} // namespace
