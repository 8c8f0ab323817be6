#include "netdb/forms/ArchiveZip.h"

#include "netdb/forms/FolderSelect.h"
#include "tests/netdb/NetworkDatabaseFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ZipArchives.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// The archive database "Grid" with its library "Grid" beside it, as the archive explorer
// builds them; its networks name the library in upper case, as a copy gives it.
class ArchiveZipTest : public NetworkDatabaseTest {
protected:
  void SetUp() override {
    NetworkDatabaseTest::SetUp();
    AddLibrary(Networks() + "/Grid");
    AddNetworkUsing(1, "Feeder", (Networks() + "/Grid").toUpper());
    AddNetworkUsing(2, "Board", (Networks() + "/Grid").toUpper());
  }
  // Runs the zip action, the zip form answered with the name and the delete choice given.
  TArchiveZipOutcome Zip(const QString &name, bool deleteFiles) {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto *form = dynamic_cast<TZipForm *>(&dialog);
      if (!form)
        return;
      Shown << form->windowTitle() + ": " + form->Edit1->text() + (form->DeleteData->isChecked() ? " delete" : " keep") +
                   (form->DeleteData->isVisible() ? " offered" : "");
      form->FolderSelected(Networks(), false);
      form->Edit1->setText(name);
      if (deleteFiles)
        form->DeleteData->click();
      form->OKButton->click();
    });
    QProgressBar bar;
    const TArchiveZipOutcome outcome =
        ZipArchiveDatabase(Networks() + "/", "Grid", &bar, [&] { Shown << "tables released"; },
                           [&] { Shown << "window hidden"; });
    Dialogs = answerer.Seen;
    return outcome;
  }
  std::vector<QString> SortedItems(const QString &archive) const {
    std::vector<QString> items = ZipItemNames(archive);
    std::sort(items.begin(), items.end());
    return items;
  }
  QStringList Shown;
  QStringList Dialogs;
};

const std::vector<QString> ArchiveTables{"Grid_ED.DB", "Grid_ER.DB", "Grid_GR.DB", "Grid_KT.DB", "Grid_LD.DB",
                                         "Grid_NT.DB", "Grid_SR.DB", "Grid_SS.DB", "Grid_TX.DB", "Grid_VO.DB"};

TEST_F(ArchiveZipTest, TheArchiveHoldsTheDatabaseAndItsLibraryOnceAndStaysUnlessDeleted) {
  struct Case {
    const char *Name;
    bool Delete;
    TArchiveZipOutcome Outcome;
    QStringList Shown;
  } cases[] = {
      {"Handover.txt", false, TArchiveZipOutcome::Zipped,
       {"tables released", "Zip Archive: Grid keep offered"}},
      {"Handover2", true, TArchiveZipOutcome::ZippedAndDeleted,
       {"tables released", "Zip Archive: Grid keep offered", "window hidden"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Shown.clear();
    EXPECT_EQ(Zip(c.Name, c.Delete), c.Outcome);
    const QString archive = Networks() + "/" + QFileInfo(c.Name).completeBaseName() + ".zip";
    EXPECT_EQ(SortedItems(archive), ArchiveTables);
    EXPECT_EQ(Shown, c.Shown);
    EXPECT_EQ(Dialogs, (QStringList{"ZipForm", "Frm_ZipDBComplete"}));
    for (const QString &table : ArchiveTables)
      EXPECT_EQ(QFile::exists(Networks() + "/" + table), !c.Delete) << table.toStdString();
  }
}

// The archive database is the only copy of what was gathered into it: when its archive
// cannot be written, nothing of it is deleted and no completion is shown.
TEST_F(ArchiveZipTest, AnArchiveThatCannotBeWrittenDeletesNothing) {
  AddNetworkUsing(3, "Spur", Root() + "/libs/Gone");
  AddLibrary(Root() + "/libs/Gone");
  QFile::remove(Root() + "/libs/Gone_LD.DB");
  EXPECT_EQ(Zip("Handover", true), TArchiveZipOutcome::Failed);
  EXPECT_FALSE(QFile::exists(Networks() + "/Handover.zip"));
  for (const QString &table : ArchiveTables)
    EXPECT_TRUE(QFile::exists(Networks() + "/" + table)) << table.toStdString();
  EXPECT_FALSE(Dialogs.contains("Frm_ZipDBComplete"));
  ASSERT_FALSE(Boxes->Texts().empty());
  EXPECT_EQ(Boxes->Texts().back(), "Zip operation unsuccessful on: " + Networks() + "/Handover.zip");
}

TEST_F(ArchiveZipTest, CancellingTheZipFormWritesNothing) {
  TModalDialogAnswerer answerer;
  QProgressBar bar;
  EXPECT_EQ(ZipArchiveDatabase(Networks() + "/", "Grid", &bar, nullptr, nullptr), TArchiveZipOutcome::Cancelled);
  EXPECT_EQ(answerer.Seen, QStringList{"ZipForm"});
  EXPECT_TRUE(QDir(Networks()).entryList({"*.zip"}).isEmpty());
}

} // namespace
