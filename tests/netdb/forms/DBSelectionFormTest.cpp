#include "netdb/forms/DBSelectionForm.h"

#include "components/ValidatedEdits.h"
#include "netdb/forms/DBandLibSelectionForm.h"
#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

class DBSelectionFormTest : public NetworkDatabaseTest {
protected:
  // The form in a variant, shown on the fixture's folder.
  std::unique_ptr<TDBSelectionForm> Form(TDBSelectionForm::TVariant variant, bool createFirst = false,
                                         bool otherDatabase = false) {
    auto form = std::make_unique<TDBSelectionForm>();
    form->Variant = variant;
    form->CreateFirst = createFirst;
    form->OtherDatabase = otherDatabase;
    form->show();
    form->FolderSelected(Networks(), false);
    return form;
  }
  QStringList Listed(const TDBSelectionForm &form) const {
    QStringList names;
    for (int i = 0; i < form.Listview->topLevelItemCount(); ++i)
      names << form.Listview->topLevelItem(i)->text(0);
    return names;
  }
  void AddDatabase(const QString &name) {
    const TDatabase db(Networks());
    for (K kind : NetworkTableKinds)
      db.CreateTable(name + "_" + NetworkTableKindCode(kind) + ".DB", NetworkTableSchema(kind));
  }
  std::vector<QString> Shown() const { return Boxes->Texts(); }
};

// OK's checks, in their order, for each variant: the text shown, empty when OK is accepted.
TEST_F(DBSelectionFormTest, TheChecksOfOK) {
  AddNetwork(1, "Feeder");
  AddDatabase("Spare");
  const struct {
    const char *Case;
    TDBSelectionForm::TVariant Variant;
    bool Create;
    bool Other;
    QString Name;
    QString Shown;
  } cases[] = {
      {"a clash without regard to case", TDBSelectionForm::OpenOrNew, true, false, "GRID",
       "Database name already exists in this path"},
      {"no name to create", TDBSelectionForm::OpenOrNew, true, false, "  ", "Please specify the database name."},
      {"a name starting with a digit", TDBSelectionForm::NameNew, true, false, "2Grid",
       "Please ensure the database name does not start with a number."},
      {"the current database as the target", TDBSelectionForm::OpenOrNew, false, true, "Grid",
       "You cannot choose the source Database to be the target Database."},
      {"another database as the target", TDBSelectionForm::OpenOrNew, false, true, "Spare", ""},
      {"the current database opened again", TDBSelectionForm::OpenOrNew, false, false, "Grid", ""},
      {"a new name", TDBSelectionForm::NameNew, true, false, "Feeders", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Case);
    Boxes->Clear();
    const auto form = Form(c.Variant, c.Create, c.Other);
    form->NameEdit->QLineEdit::setText(c.Name);
    form->LoadButtonClick();
    EXPECT_EQ(Shown(), c.Shown.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.Shown});
    EXPECT_EQ(form->result() == QDialog::Accepted, c.Shown.isEmpty());
  }
}

TEST_F(DBSelectionFormTest, ANameStartingWithADigitCannotBeTyped) {
  const auto form = Form(TDBSelectionForm::NameNew, true);
  form->NameEdit->SetText("2Grid");
  EXPECT_EQ(form->NameEdit->text(), "");
  form->NameEdit->SetText("Grid2");
  EXPECT_EQ(form->NameEdit->text(), "Grid2");
}

TEST_F(DBSelectionFormTest, TheDeleteVariantListsOnlyEmptyDatabasesAndRefusesTheCurrentOne) {
  AddNetwork(1, "Feeder");
  AddDatabase("Spare");
  auto form = Form(TDBSelectionForm::DeleteEmpty, false, true);
  EXPECT_EQ(Listed(*form), QStringList{"Spare"});
  EXPECT_EQ(form->LoadButton->text(), "Delete");
  EXPECT_TRUE(form->LoadButton->isEnabled());
  form->NameEdit->setText("Spare");
  form->LoadButtonClick();
  EXPECT_EQ(form->result(), QDialog::Accepted);

  QFile::remove(Networks() + "/Spare_NT.DB");
  form = Form(TDBSelectionForm::DeleteEmpty, false, true);
  EXPECT_EQ(Listed(*form), QStringList());
  EXPECT_FALSE(form->LoadButton->isEnabled());
}

TEST_F(DBSelectionFormTest, DeletingTheDatabaseInUseIsRefused) {
  // An empty current database: its name is listed, and refused.
  auto form = Form(TDBSelectionForm::DeleteEmpty, false, true);
  ASSERT_EQ(Listed(*form), QStringList{"Grid"});
  form->LoadButtonClick();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].startsWith("You are attempting to delete the database that you are currently using."));
  EXPECT_NE(form->result(), QDialog::Accepted);
}

TEST_F(DBSelectionFormTest, OpeningClearsTheWorkingTablesAndPickingACopyTargetDoesNot) {
  AddDatabase("Spare");
  const QString workingTable = Working() + "/NT000001.DB";
  for (bool other : {true, false}) {
    QFile(workingTable).open(QIODevice::WriteOnly);
    const auto form = Form(TDBSelectionForm::OpenOrNew, false, other);
    form->NameEdit->setText("Spare");
    form->LoadButtonClick();
    EXPECT_EQ(QFile::exists(workingTable), other) << other;
  }
}

TEST_F(DBSelectionFormTest, ThePickOfAnExistingDatabaseStartsOnTheCurrentOne) {
  AddDatabase("Alpha");
  const auto form = Form(TDBSelectionForm::PickExisting);
  EXPECT_FALSE(form->Gb_DbSel->isVisible());
  EXPECT_EQ(form->windowTitle(), "Select Database");
  EXPECT_EQ(Listed(*form), (QStringList{"Alpha", "Grid"}));
  EXPECT_EQ(form->NameEdit->text(), "Grid");
  EXPECT_EQ(form->NameEdit->maxLength(), std::min(50, 250 - int(Networks().size()) - 1));
}

TEST_F(DBSelectionFormTest, CreatingThroughTheDialogMakesTheDatabaseAndAMissingTemplateMakesNothing) {
  const auto answer = [this](const QString &name) {
    return [this, name](QDialog &dialog) {
      auto &form = static_cast<TDBSelectionForm &>(dialog);
      form.FolderSelected(Networks(), false);
      form.NameEdit->setText(name);
      form.LoadButtonClick();
    };
  };
  QString name, folder;
  {
    TModalDialogAnswerer answerer(answer("Feeders"));
    EXPECT_TRUE(SelectDatabaseDialog(true, name, folder, true));
  }
  EXPECT_EQ(name, "Feeders");
  EXPECT_EQ(folder, Networks() + "/");
  EXPECT_TRUE(QFile::exists(Networks() + "/Feeders_VO.DB"));

  QFile::remove(Templates() + "/NT.DB");
  {
    TModalDialogAnswerer answerer(answer("Others"));
    EXPECT_FALSE(SelectDatabaseDialog(true, name, folder, true));
  }
  EXPECT_EQ(QDir(Networks()).entryList({"Others*"}), QStringList());
  EXPECT_EQ(Shown().back(), "Error code 0 copying template files");
}

TEST_F(DBSelectionFormTest, TheArchiveChooserRefusesTheNameOfALibraryInAnyCase) {
  AddLibrary(Networks() + "/Spare");
  TDBandLibSelectionForm form;
  form.show();
  form.FolderSelected(Networks(), true);
  form.NameEdit->setText("spare");
  form.LoadButtonClick();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "You have chosen to create a network database and library called \"spare\". A network "
                        "database or library with this name already exists in the folder you have selected. Please "
                        "provide a different name or select a different folder.");
  EXPECT_NE(form.result(), QDialog::Accepted);
  form.NameEdit->setText("Archive");
  form.LoadButtonClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(DBSelectionFormTest, CancellingTheArchiveChooserMakesNothing) {
  const QStringList before = QDir(Networks()).entryList(QDir::Files);
  QString name, folder;
  {
    TModalDialogAnswerer answerer;
    EXPECT_FALSE(CreateDatabaseAndLibrary(name, folder));
  }
  EXPECT_EQ(QDir(Networks()).entryList(QDir::Files), before);
}

} // namespace
