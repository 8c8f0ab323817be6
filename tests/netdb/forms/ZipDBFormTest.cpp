#include "netdb/forms/ZipDBForm.h"

#include "foundation/NetLibrary.h"
#include "netdb/forms/FolderSelect.h"
#include "netdb/Unzipper.h"
#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ZipArchives.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

class ZipDBFormTest : public NetworkDatabaseTest {
protected:
  QString Archive() const { return Networks() + "/Grid.zip"; }

  // Zips the database "Grid" as the Zip button does; the modal dialogs it opens are answered.
  void Zip() {
    TZipDBForm form;
    form.SetDatabaseKind("Network");
    form.SetDatabaseFolder(Networks());
    form.SetDatabaseName("Grid");
    form.show();
    TModalDialogAnswerer answerer;
    form.But_ActionClick();
    Dialogs = answerer.Seen;
    Renames = form.LibraryRenames;
  }
  std::vector<QString> SortedItems() const {
    std::vector<QString> items = ZipItemNames(Archive());
    std::sort(items.begin(), items.end());
    return items;
  }
  // The libraries the archived networks name, by network id.
  std::vector<QString> ArchivedLibraries() {
    const QString out = Root() + "/unzipped";
    TUnzipper(Archive()).ExtractAll(out, nullptr, nullptr);
    return Rows(TDatabase(out), "Grid_NT.DB", {"NETID", "LIBRARY_1", "LIBRARY_2"});
  }
  QStringList Dialogs;
  QStringList Renames;
};

const std::vector<QString> DatabaseTables{"Grid_ED.DB", "Grid_ER.DB", "Grid_GR.DB", "Grid_NT.DB",
                                          "Grid_SR.DB", "Grid_SS.DB", "Grid_TX.DB", "Grid_VO.DB"};

std::vector<QString> With(std::vector<QString> items, std::initializer_list<const char *> more) {
  for (const char *item : more)
    items.push_back(item);
  std::sort(items.begin(), items.end());
  return items;
}

TEST_F(ZipDBFormTest, TwoLibrariesOfOneNameTakeNumberedNamesAndTheNetworksPointAtThem) {
  AddLibrary(Root() + "/libsA/N");
  AddLibrary(Root() + "/libsB/N");
  AddNetworkUsing(1, "Feeder A", Root() + "/libsA/N");
  AddNetworkUsing(2, "Feeder B", Root() + "/libsB/N", Root() + "/libsA/N");
  Zip();
  EXPECT_EQ(SortedItems(), With(DatabaseTables, {"N_01_KT.DB", "N_01_LD.DB", "N_KT.DB", "N_LD.DB"}));
  EXPECT_EQ(ArchivedLibraries(),
            (std::vector<QString>{"1|___overwritten-path___/N|", "2|___overwritten-path___/N_01|___overwritten-path___/N"}));
  ASSERT_EQ(Renames.size(), 1);
  EXPECT_TRUE(Renames[0].startsWith(Root() + "/libsB/N&delim;")) << Renames[0].toStdString();
  EXPECT_EQ(Dialogs, QStringList{"Frm_ZipDBComplete"});
  // The scratch folder is gone with the run, and so is the log of a good archive.
  EXPECT_FALSE(QFile::exists(Networks() + "/Grid.log"));
  EXPECT_EQ(QDir(Root() + "/work").entryList({"WORK_*"}, QDir::Dirs), QStringList());
}

TEST_F(ZipDBFormTest, ABareLibraryNameLiesInTheDatabaseFolder) {
  AddLibrary(Networks() + "/Local");
  AddNetworkUsing(1, "Feeder", "Local");
  Zip();
  EXPECT_EQ(SortedItems(), With(DatabaseTables, {"Local_KT.DB", "Local_LD.DB"}));
  EXPECT_EQ(ArchivedLibraries(), std::vector<QString>{"1|___overwritten-path___/Local|"});
}

TEST_F(ZipDBFormTest, ADatabaseWithoutLibrariesIsItsEightTables) {
  AddNetworkUsing(1, "Feeder", "");
  Zip();
  EXPECT_EQ(SortedItems(), DatabaseTables);
  EXPECT_EQ(ArchivedLibraries(), std::vector<QString>{"1||"});
}

// A table whose local copy fails is not left out of a good-looking archive: the run fails,
// no archive stays and the log names the table.
TEST_F(ZipDBFormTest, AFailedLocalCopyFailsTheRun) {
  AddLibrary(Root() + "/libs/Bad");
  QFile damaged(Root() + "/libs/Bad_LD.DB");
  damaged.open(QIODevice::WriteOnly | QIODevice::Truncate);
  damaged.write("not a table at all");
  damaged.close();
  AddNetworkUsing(1, "Feeder", Root() + "/libs/Bad");
  Boxes->QueueAnswer(mbNo); // no mail of the log
  Zip();
  EXPECT_FALSE(QFile::exists(Archive()));
  QFile log(Networks() + "/Grid.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString(log.readAll()).contains("Unable to zip table: Local copy failed: " + Root() + "/libs/Bad_LD.DB"));
  ASSERT_FALSE(Boxes->Texts().empty());
  EXPECT_TRUE(Boxes->Texts().back().startsWith("The Zip operation was unsuccessful"));
  EXPECT_EQ(Dialogs, QStringList());
}

TEST_F(ZipDBFormTest, AMissingLibraryAsksAndNoCancelsWithoutArchive) {
  AddNetworkUsing(1, "Feeder & Co", Root() + "/libs/Gone");
  Boxes->QueueAnswer(mbNo);
  Zip();
  EXPECT_FALSE(QFile::exists(Archive()));
  ASSERT_EQ(Boxes->Texts().size(), 1u);
  // The library list gives names in upper case; the folders that exist are shown as they are.
  EXPECT_EQ(Boxes->Texts()[0], "Unable to locate the following library: " + Root() + "/LIBS/GONE" +
                                   "\r\nThis library is linked to the following network(s): FEEDER && CO\r\nDo you want "
                                   "to continue with the zip operation?");
}

TEST_F(ZipDBFormTest, AnExistingArchiveIsKeptWhenTheUserSaysNo) {
  QFile old(Archive());
  old.open(QIODevice::WriteOnly);
  old.write("old archive");
  old.close();
  Boxes->QueueAnswer(mbNo);
  Zip();
  EXPECT_EQ(Boxes->Texts(), std::vector<QString>{Archive() + " already exists.\r\nDo you want to replace it?"});
  QFile kept(Archive());
  kept.open(QIODevice::ReadOnly);
  EXPECT_EQ(kept.readAll(), "old archive");
}

TEST_F(ZipDBFormTest, SendingToTheTeamNeedsTheMailBox) {
  TZipDBForm form;
  form.SetDatabaseKind("Network");
  form.SetDatabaseFolder(Networks());
  form.SetDatabaseName("Grid");
  form.show();
  EXPECT_EQ(form.Ed_ZipArchive->text(), Networks() + "/Grid.zip");
  EXPECT_EQ(form.windowTitle(), "Zip Network Database");
  EXPECT_FALSE(form.Chk_SendToQel->isEnabled());
  form.Chk_EmailZipArchive->setChecked(true);
  EXPECT_TRUE(form.Chk_SendToQel->isEnabled());
  form.Chk_SendToQel->setChecked(true);
  form.Chk_EmailZipArchive->setChecked(false);
  EXPECT_FALSE(form.Chk_SendToQel->isEnabled());
  EXPECT_FALSE(form.Chk_SendToQel->isChecked());
}

class ZipFormTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    Form.StartFolder = Root();
    Form.show();
  }
  TRecordedMessageBoxes Boxes;
  TZipForm Form;
};

TEST_F(ZipFormTest, TheNameAndFolderDecideWhetherOKIsOffered) {
  struct Case {
    const char *Name;
    const char *FileName;
    bool Special;
    bool OK;
    bool NameEditable;
  };
  const Case cases[] = {
      {"a name in a folder", "plant", false, true, true},
      {"a blank name", "   ", false, false, true},
      {"a special folder", "plant", true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Form.FolderSelected(c.Special ? QString("/") : Root(), c.Special);
    Form.Edit1->setText(c.FileName);
    EXPECT_EQ(Form.OKButton->isEnabled(), c.OK);
    EXPECT_EQ(Form.Edit1->isEnabled(), c.NameEditable);
    EXPECT_EQ(Form.DeleteData->isEnabled(), c.NameEditable);
  }
}

TEST_F(ZipFormTest, ANameWithAnotherExtensionIsConfirmedAsAZipArchive) {
  Form.Lab_Folder->setText(Root());
  Form.Edit1->setText("plant.txt");
  EXPECT_EQ(Form.Target(), Root() + "/plant.zip");
  QFile existing(Root() + "/plant.zip");
  existing.open(QIODevice::WriteOnly);
  existing.close();
  Boxes.QueueAnswer(mbNo);
  Form.OKButtonClick();
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"The file " + Root() +
                                                "/plant.zip already exists.\r\n\r\nWould you like to replace the "
                                                "existing file?"});
  Boxes.QueueAnswer(mbYes);
  Form.OKButtonClick();
  EXPECT_EQ(Form.result(), QDialog::Accepted);
}

} // namespace
