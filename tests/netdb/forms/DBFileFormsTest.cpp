#include "netdb/forms/DBFileForms.h"

#include "components/ValidatedEdits.h"
#include "netdb/forms/FolderSelect.h"
#include "tests/netdb/NetworkDatabaseFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

class DBFileFormsTest : public NetworkDatabaseTest {
protected:
  void SetUp() override {
    NetworkDatabaseTest::SetUp();
    QDir().mkpath(Target());
    DatabaseChoosers().SelectNetworkDatabase = [this](QString &folder, QString &name) {
      folder = Networks();
      name = Chosen;
      return true;
    };
    FolderChooser() = [this](const TFolderRequest &) { return Target(); };
  }
  void TearDown() override {
    DatabaseChoosers().SelectNetworkDatabase = nullptr;
    FolderChooser() = nullptr;
    NetworkDatabaseTest::TearDown();
  }
  QString Target() const { return Root() + "/target"; }
  QStringList FilesIn(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
  template <class TForm> std::unique_ptr<TForm> Form() {
    auto form = std::make_unique<TForm>();
    form->SetDatabaseKind("Network");
    form->show();
    form->But_Sel_FileClick();
    return form;
  }
  // Someone else's copy of the program has the database open.
  void OpenElsewhere(const QString &name) {
    QFile ini(Networks() + "/" + name + "_N.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[OTHERPC]\nWindows User=someone\nUses Count=1\n");
  }
  QString Chosen = "Grid";
};

TEST_F(DBFileFormsTest, ARenameClashingAtTheThirdFileLeavesTheDatabaseAsItWas) {
  const QStringList before = FilesIn(Networks());
  QFile(Networks() + "/Feeders_TX.DB").open(QIODevice::WriteOnly);
  const auto form = Form<TRenameDBForm>();
  form->Ed_NewName->setText("Feeders");
  form->But_ActionClick();
  EXPECT_EQ(Boxes->Texts(), (std::vector<QString>{"Unable to Rename: file named: Feeders_TX.DB already exists",
                                                  "Unable to complete Rename operation: Database restored to original state"}));
  EXPECT_EQ(FilesIn(Networks()).filter("Grid_"), before);
  EXPECT_EQ(FilesIn(Networks()).filter("Feeders_"), QStringList{"Feeders_TX.DB"});
  EXPECT_EQ(form->Ed_NewName->text(), "");
}

TEST_F(DBFileFormsTest, ARenameMovesEveryFile) {
  const auto form = Form<TRenameDBForm>();
  form->Ed_NewName->setText("Feeders");
  form->But_ActionClick();
  EXPECT_EQ(Boxes->Texts(), std::vector<QString>{"Network Database successfully renamed to \"Feeders\""});
  EXPECT_EQ(FilesIn(Networks()).filter("Feeders_").size(), 8);
  EXPECT_TRUE(FilesIn(Networks()).filter("Grid_").isEmpty());
}

// The limit keeps a path of a table within 250 characters and a name within 50.
TEST_F(DBFileFormsTest, TheNewNameLimit) {
  const struct {
    int FolderLength;
    int Limit;
  } cases[] = {{210, 40}, {150, 50}, {240, 10}};
  for (const auto &c : cases) {
    TRenameDBForm form;
    form.SetDatabaseKind("Network");
    const QString folder = Root() + "/" + QString(c.FolderLength - Root().size() - 2, 'f');
    QDir().mkpath(folder);
    DatabaseChoosers().SelectNetworkDatabase = [&](QString &f, QString &n) {
      f = folder;
      n = "Grid";
      return true;
    };
    for (const QString &file : FilesIn(Networks()))
      QFile::copy(Networks() + "/" + file, folder + "/" + file);
    form.show();
    form.But_Sel_FileClick();
    EXPECT_EQ(form.Ed_NewName->maxLength(), c.Limit) << c.FolderLength;
  }
}

TEST_F(DBFileFormsTest, CopyingOntoADatabaseOfTheSameNameIsRefusedBeforeAnythingIsCopied) {
  QFile(Target() + "/grid_nt.db").open(QIODevice::WriteOnly);
  const auto form = Form<TCopyDBForm>();
  form->But_Bro_LocClick();
  form->But_ActionClick();
  EXPECT_EQ(Boxes->Texts(), std::vector<QString>{"A database with the same name already exists in the folder you have "
                                                 "selected. Please provide a different name."});
  EXPECT_EQ(FilesIn(Target()), QStringList{"grid_nt.db"});
}

TEST_F(DBFileFormsTest, ACopyFailingPartWayRemovesItsCopies) {
  QFile(Target() + "/Copy_SS.DB").open(QIODevice::WriteOnly);
  const auto form = Form<TCopyDBForm>();
  form->But_Bro_LocClick();
  form->Ed_NewName->setText("Copy");
  form->But_ActionClick();
  ASSERT_EQ(Boxes->Texts().size(), 1u);
  EXPECT_TRUE(Boxes->Texts()[0].startsWith("Unable to copy Network Database: "));
  EXPECT_EQ(FilesIn(Target()), QStringList{"Copy_SS.DB"});
}

TEST_F(DBFileFormsTest, ACopyUnderANewName) {
  const auto form = Form<TCopyDBForm>();
  form->But_Bro_LocClick();
  form->Ed_NewName->setText("Copy");
  form->But_ActionClick();
  EXPECT_EQ(FilesIn(Target()).filter("Copy_").size(), 8);
  EXPECT_EQ(FilesIn(Networks()).filter("Grid_").size(), 8);
}

TEST_F(DBFileFormsTest, AMoveOntoAnExistingFileMovesNothing) {
  QFile(Target() + "/Grid_ER.DB").open(QIODevice::WriteOnly);
  const QStringList before = FilesIn(Networks());
  const auto form = Form<TMoveDBForm>();
  form->But_Bro_LocClick();
  form->But_ActionClick();
  EXPECT_EQ(FilesIn(Networks()), before);
  EXPECT_EQ(FilesIn(Target()), QStringList{"Grid_ER.DB"});
  ASSERT_EQ(Boxes->Texts().size(), 1u);
  EXPECT_TRUE(Boxes->Texts()[0].startsWith("Unable to move Network Database"));
}

TEST_F(DBFileFormsTest, AMoveTakesEveryFile) {
  const auto form = Form<TMoveDBForm>();
  form->But_Bro_LocClick();
  form->But_ActionClick();
  EXPECT_EQ(FilesIn(Target()).size(), 8);
  EXPECT_TRUE(FilesIn(Networks()).filter(".DB").isEmpty());
}

// A database in use is refused for a move or a rename, after its users were offered; the
// copy does not ask.
TEST_F(DBFileFormsTest, ADatabaseInUseIsNotMovedAndThePreviousChoiceStays) {
  for (K kind : NetworkTableKinds)
    TDatabase(Networks()).CreateTable("Busy_" + NetworkTableKindCode(kind) + ".DB", NetworkTableSchema(kind));
  OpenElsewhere("Busy");
  const auto form = Form<TMoveDBForm>();
  Chosen = "Busy";
  Boxes->QueueAnswer(mbNo);
  form->But_Sel_FileClick();
  EXPECT_EQ(Boxes->Texts(), std::vector<QString>{"This database is in use by a copy of KAVRO, you will not be able to "
                                                 "perform this operation. Would you like to view the current users?"});
  EXPECT_EQ(form->Ed_File->text(), "Grid");
  EXPECT_EQ(form->DatabaseName(), "Grid");
  Boxes->Clear();
  const auto copy = Form<TCopyDBForm>();
  EXPECT_TRUE(Boxes->Texts().empty());
  EXPECT_EQ(copy->Ed_File->text(), "Busy");
}

} // namespace
