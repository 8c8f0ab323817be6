#include "library/manager/LibSelectionForm.h"

#include "components/QelShellTreeView.h"
#include "foundation/KavroInfo.h"
#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "platform/base/Folders.h"
#include "tests/support/Controls.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/LibraryFormFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

void Touch(const QString &path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

QStringList Rows(const QTreeWidget &list) {
  QStringList rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    rows << list.topLevelItem(i)->text(0);
  return rows;
}

} // namespace

// Libraries "Lib" (in lib/) and "Other" (in others/) with the installation's catalogue.
class LibSelectionFormTest : public LibraryFormTest {
protected:
  void SetUp() override {
    LibraryFormTest::SetUp();
    LastLibraryFolder().clear();
    CreateLib("Other", OtherFolder());
  }
  void TearDown() override {
    LastLibraryFolder().clear();
    LibraryFormTest::TearDown();
  }
  QString OtherFolder() const { return Root() + "/others/"; }

  // Runs the library dialog through SelectOrCreateLibrary; the handler fills it in and presses
  // OK (the dialog is cancelled when it is still open afterwards).
  bool Run(bool createNew, QString &name, QString &folder, std::function<void(TLibSelectionForm &)> handler) {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (dialog.objectName() == "LibSelectionForm")
        handler(static_cast<TLibSelectionForm &>(dialog));
    });
    return SelectOrCreateLibrary(name, folder, createNew);
  }
  static void Choose(TLibSelectionForm &form, bool createNew) {
    (createNew ? form.NewRadioButton : form.AddRadioButton)->click();
  }
};

TEST_F(LibSelectionFormTest, DosLibrariesNeedBothFilesInAnyCase) {
  const struct {
    QStringList Files;
    QStringList Listed;
  } cases[] = {
      {{"ABCLIB.INX"}, {}},
      {{"abclib.inx", "ABCLIB.DTA"}, {"ABC"}},
      {{"XyZlib.Inx", "xyzLIB.dta", "DEFLIB.DTA"}, {"XYZ"}},
      {{"ABCDLIB.INX", "ABCDLIB.DTA", "ABLIB.INX", "ABLIB.DTA"}, {}},
      {{"QQQLIB.INX", "QQQLIB.DTA", "AAALIB.INX", "AAALIB.DTA"}, {"AAA", "QQQ"}},
  };
  int n = 0;
  for (const auto &c : cases) {
    const QString folder = Root() + "/dos" + QString::number(n++);
    QDir().mkpath(folder);
    for (const QString &file : c.Files)
      Touch(folder + "/" + file);
    EXPECT_EQ(DosLibrariesInFolder(folder), c.Listed) << c.Files.join(",").toStdString();
  }
}

TEST_F(LibSelectionFormTest, DosDialogLoadsOnlyAListedLibrary) {
  QDir().mkpath(Root() + "/dos/lone");
  Touch(Root() + "/dos/lone/ABCLIB.INX");
  Touch(Root() + "/dos/abclib.inx");
  Touch(Root() + "/dos/ABCLIB.DTA");
  TDosLibSelectionForm form;
  form.Tree->SelectFolder(Root() + "/dos/lone");
  EXPECT_TRUE(Rows(*form.ListView).isEmpty());
  EXPECT_FALSE(form.LoadButton->isEnabled());
  form.Tree->SelectFolder(Root() + "/dos");
  EXPECT_EQ(Rows(*form.ListView), QStringList{"ABC"});
  EXPECT_TRUE(form.LoadButton->isEnabled());

  QString folder, prefix;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    auto &dos = static_cast<TDosLibSelectionForm &>(dialog);
    dos.Tree->SelectFolder(Root() + "/dos");
    dos.LoadButton->click();
    EXPECT_TRUE(dos.isVisible()) << "Load without a chosen row keeps the dialog open";
    dos.ListView->setCurrentItem(dos.ListView->topLevelItem(0));
    dos.LoadButton->click();
  });
  ASSERT_TRUE(SelectDosLibrary(folder, prefix));
  EXPECT_EQ(folder, Root() + "/dos");
  EXPECT_EQ(prefix, "ABC");
}

TEST_F(LibSelectionFormTest, OkRefusesNamesThatCannotBeChosenOrCreated) {
  const struct {
    bool CreateNew;
    QString Name;
    QString Refusal; // empty: accepted
  } cases[] = {
      {true, "  ", "Please specify a name for the new library."},
      {true, "other", "A library with this name already exists"},
      {true, " OTHER ", "A library with this name already exists"},
      {false, "other", ""},
      {true, "1st", "does not start with a number"},
      {true, " 1st", ""},
      {true, "a/b", "can name its files"},
      {true, "a\\b", "can name its files"},
      {true, ".hidden", "can name its files"},
      {true, "say\"x\"", "can name its files"},
      {true, QString("tab\tname"), "can name its files"},
      {true, "Fresh", ""},
  };
  for (const auto &c : cases) {
    Boxes.Clear();
    TLibSelectionForm form(c.CreateNew, OtherFolder());
    form.show();
    EXPECT_EQ(form.Folder(), Root() + "/others");
    ASSERT_EQ(Rows(*form.ListView), QStringList{"Other"});
    if (c.CreateNew)
      form.NameEdit->setText(c.Name);
    else
      EXPECT_EQ(form.NameEdit->text(), "Other") << "the first library is chosen";
    form.LoadButton->click();
    EXPECT_EQ(form.result() == QDialog::Accepted, c.Refusal.isEmpty()) << c.Name.toStdString();
    if (c.Refusal.isEmpty())
      EXPECT_TRUE(Boxes.Texts().empty()) << c.Name.toStdString();
    else {
      ASSERT_EQ(Boxes.Texts().size(), 1u) << c.Name.toStdString();
      EXPECT_TRUE(Boxes.Texts()[0].contains(c.Refusal)) << Boxes.Texts()[0].toStdString();
      EXPECT_TRUE(form.isVisible());
    }
  }
  EXPECT_FALSE(QFileInfo::exists(Root() + "/a")) << "nothing is written before OK";
}

TEST_F(LibSelectionFormTest, CaptionAndControlsFollowTheChoice) {
  TLibSelectionForm select(false, OtherFolder());
  select.show();
  EXPECT_EQ(select.windowTitle(), "Select KAVRO Library");
  EXPECT_FALSE(select.NameEdit->isEnabled());
  EXPECT_TRUE(select.MemoButton->isEnabled());
  Choose(select, true);
  EXPECT_TRUE(select.NameEdit->text().isEmpty()) << "choosing a new library empties the edits";
  EXPECT_FALSE(select.ListView->isEnabled());
  EXPECT_FALSE(select.MemoButton->isEnabled());
  EXPECT_EQ(select.windowTitle(), "Select KAVRO Library") << "later clicks keep the caption";
  Choose(select, false);
  EXPECT_EQ(select.NameEdit->text(), "Other");

  TLibSelectionForm create(true, OtherFolder());
  create.show();
  EXPECT_EQ(create.windowTitle(), "Create KAVRO Library");
  EXPECT_TRUE(create.NameEdit->isEnabled());
  EXPECT_TRUE(create.NameEdit->text().isEmpty());
  EXPECT_EQ(create.NameEdit->maxLength(), 50);
}

TEST_F(LibSelectionFormTest, StartFolderFallsBackToTheProgramFolder) {
  const QString gone = Root() + "/gone/";
  QDir().mkpath(gone);
  LastLibraryFolder() = gone;
  EXPECT_EQ(TLibSelectionForm(false, QString()).StartFolder(), gone);
  QDir(gone).removeRecursively();
  const struct {
    QString Given;
    QString Start;
  } cases[] = {
      {QString(), Folders::ProgramFolder()},
      {Root() + "/missing/", Folders::ProgramFolder()},
      {OtherFolder(), OtherFolder()},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TLibSelectionForm(false, c.Given).StartFolder(), c.Start) << c.Given.toStdString();
}

TEST_F(LibSelectionFormTest, NewLibraryNeedsAFolderThatCanBeWritten) {
  QDir().mkpath(Root() + "/locked");
  Touch(Root() + "/locked/chk.tmp"); // the writing probe's own file: the probe fails there
  TLibSelectionForm create(true, Root() + "/locked");
  create.Panel1->hide();
  create.show();
  EXPECT_EQ(create.Folder(), Root() + "/locked");
  EXPECT_FALSE(create.LoadButton->isEnabled());
  create.Tree->SelectFolder(OtherFolder());
  EXPECT_TRUE(create.LoadButton->isEnabled());

  TLibSelectionForm select(false, Root() + "/locked");
  select.show();
  select.Tree->SelectFolder(Root() + "/locked");
  EXPECT_EQ(select.Folder(), Root() + "/locked") << "an existing library may be read from such a folder";
}

TEST_F(LibSelectionFormTest, CreatedLibraryCanBeChosenAgain) {
  QString name, folder = OtherFolder();
  ASSERT_TRUE(Run(false, name, folder, [](TLibSelectionForm &form) {
    Choose(form, true);
    form.NameEdit->setText("Made");
    form.DescEdit->setText("Made here");
    form.LoadButton->click();
  }));
  EXPECT_EQ(name, "Made");
  EXPECT_EQ(folder, Root() + "/others");
  EXPECT_EQ(LastLibraryFolder(), Root() + "/others");
  ASSERT_TRUE(LibraryFilesExist(OtherFolder() + "Made"));

  name.clear();
  folder.clear();
  ASSERT_TRUE(Run(false, name, folder, [](TLibSelectionForm &form) {
    EXPECT_EQ(Rows(*form.ListView), (QStringList{"Made", "Other"}));
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(1), "Made here");
    form.LoadButton->click();
  }));
  EXPECT_EQ(name, "Made") << "the last folder is the start, its first library the choice";
}

TEST_F(LibSelectionFormTest, FailedCreationAnswersFalse) {
  ProgramSettings.TemplateFolder = Root() + "/no-templates/";
  QString name, folder = OtherFolder();
  EXPECT_FALSE(Run(true, name, folder, [](TLibSelectionForm &form) {
    form.NameEdit->setText("Broken");
    form.LoadButton->click();
  }));
  EXPECT_FALSE(LibraryFilesExist(OtherFolder() + "Broken"));
  ASSERT_FALSE(Boxes.Texts().empty());
  EXPECT_TRUE(Boxes.Texts()[0].contains("copying template files")) << Boxes.Texts()[0].toStdString();
}

TEST_F(LibSelectionFormTest, SelectNewLibraryCreatesNothing) {
  QString name, folder = OtherFolder(), description;
  bool isNew = false;
  TModalDialogAnswerer answerer([](QDialog &dialog) {
    auto &form = static_cast<TLibSelectionForm &>(dialog);
    EXPECT_FALSE(form.Panel1->isVisible());
    form.NameEdit->setText("Later");
    form.DescEdit->setText("for the wizard");
    form.LoadButton->click();
  });
  ASSERT_TRUE(SelectNewLibrary(name, folder, description, isNew));
  EXPECT_EQ(name, "Later");
  EXPECT_EQ(description, "for the wizard");
  EXPECT_TRUE(isNew);
  EXPECT_FALSE(LibraryFilesExist(OtherFolder() + "Later"));
}

TEST_F(LibSelectionFormTest, ShippedLibrariesAreNamedOnlyInTheirOwnFolder) {
  MarkProgramInstalledIn(Folders::ProgramFolder() + "/");
  const TKavroInfo info(false);
  ASSERT_FALSE(info.NetworksFolder().isEmpty());
  const QString networks = info.NetworksFolder(), libraries = info.LibrariesFolder();
  const struct {
    const char *Name;
    QString Folder;
    bool Warned;
  } cases[] = {
      {"KAVRONetworks", networks, true},      {"kavronetworks", networks.toLower(), true},
      {"Qel_Tutorial", networks, true},       {"Qel_Reference_Library", libraries, true},
      {"Qel_Reference_Library", networks, false}, {"KAVRONetworks", libraries, false},
      {"KAVRONetworks", OtherFolder(), false},    {"Mine", networks, false},
  };
  for (const auto &c : cases) {
    Boxes.Clear();
    WarnIfShippedLibrary(c.Name, c.Folder);
    EXPECT_EQ(Boxes.Texts().size(), c.Warned ? 1u : 0u) << c.Name << " in " << c.Folder.toStdString();
  }
}
