#include "libraryforms/LibKeySelCable.h"
#include "libraryforms/LibKeySelMachine.h"
#include "tests/support/LibKeySelFixture.h"
#include "tests/support/RecordedTrace.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>

class LibKeySelCableTest : public LibKeySelTest {
protected:
  void SetUp() override {
    LibKeySelTest::SetUp();
    AddLibKey(1, 2, "C-ACME", 3, 0,
              {{"REALVAL30", Acme}, {"REALVAL4", 11.0}, {"REALVAL11", 95.0}, {"REALVAL12", 1}, {"REALVAL15", 3},
               {"REALVAL13", 1}, {"REALVAL18", 2}, {"REALVAL14", 1}, {"REALVAL1", 0.25}, {"REALVAL2", 0.3},
               {"REALVAL3", 1.2344}});
    AddLibKey(1, 3, "C-NONE", 3, 0, {{"REALVAL13", 9}, {"REALVAL11", 50.0}, {"REALVAL12", 99}});
    AddLibKey(1, 4, "C-TYPED", 3, 0, {{"REALVAL30", UnlistedManufacturer}});
    AddLibKey(1, 5, "C-OTHER", 3, 0, {{"REALVAL30", 999}});
    AddLibKey(1, 6, "LINE", 2, 0, {{"REALVAL30", Acme}});
    AddLibKey(2, 2, "C-BOLT", 3, 0, {{"REALVAL30", Bolt}});
  }
  static QStringList Listed(TFrm_LibKeySel &form, QTreeWidgetItem *node) {
    Tree(form).setCurrentItem(node);
    return Column(form);
  }
};

TEST_F(LibKeySelCableTest, TreeHoldsLibrariesAndTheManufacturersTheirKeysName) {
  auto form = LoadedForm<TFrm_LibKeySelCable>();
  EXPECT_EQ(Nodes(*form), QStringList({"LibA", "  <Miscellaneous>", "  Acme", "LibB", "  Bolt"}));
  // Library 1's keys are listed at first.
  EXPECT_EQ(Column(*form), QStringList({"C-ACME", "C-NONE", "C-OTHER", "C-TYPED"}));
}

TEST_F(LibKeySelCableTest, ChoosingANodeListsItsLibraryAndManufacturer) {
  auto form = LoadedForm<TFrm_LibKeySelCable>();
  struct Case {
    const char *library;
    const char *child;
    QStringList keys;
  } cases[] = {
      {"LibA", "Acme", {"C-ACME"}},
      {"LibA", "<Miscellaneous>", {"C-NONE", "C-TYPED"}},
      {"LibB", "Bolt", {"C-BOLT"}},
      {"LibA", "", {"C-ACME", "C-NONE", "C-OTHER", "C-TYPED"}},
      {"LibB", "", {"C-BOLT"}},
  };
  for (const Case &c : cases) {
    QTreeWidgetItem *node = Node(*form, c.library, c.child);
    ASSERT_TRUE(node) << c.library << "/" << c.child;
    EXPECT_EQ(Listed(*form, node), c.keys) << c.library << "/" << c.child;
    EXPECT_EQ(form->CurrentLibrary(), QString(c.library) == "LibA" ? 1 : 2);
  }
}

TEST_F(LibKeySelCableTest, RowsShowConstructionFromTheLookupListsAndValues) {
  auto form = LoadedForm<TFrm_LibKeySelCable>();
  EXPECT_EQ(Captions(*form),
            QStringList({"Key Name", "Description", "Rated Voltage (kV)", "CSA", "Cores", "Conductor", "Insulation",
                         "Armour", "Library", "Rating in Air (kA)", "Rating in Ground (kA)", "Rating in Duct (kA)"}));
  const QAbstractItemModel &grid = *Grid(*form).model();
  QStringList acme, none;
  for (int c = 0; c < grid.columnCount(); ++c) {
    acme << grid.index(0, c).data().toString();
    none << grid.index(1, c).data().toString();
  }
  EXPECT_EQ(acme, QStringList({"C-ACME", "C-ACME desc", "11", "95 mm2", "3", "Copper", "PVC", "SWA", "LibA", "0.25",
                               "0.3", "1.234"}));
  // Ids the catalogue does not hold leave the texts empty.
  EXPECT_EQ(none.mid(3, 5), QStringList({"50 ", "0", "", "", ""}));
}

TEST_F(LibKeySelCableTest, ReadOnlyLibraryListsAndItsFolderIsLeftAsItWas) {
  const auto snapshot = [this] {
    QStringList files;
    for (const QFileInfo &f : QDir(Folder(1)).entryInfoList(QDir::Files | QDir::Hidden))
      files << f.fileName() + QString::number(f.size()) + f.lastModified().toString(Qt::ISODateWithMs);
    return files;
  };
  const QStringList before = snapshot();
  for (const QFileInfo &f : QDir(Folder(1)).entryInfoList(QDir::Files))
    QFile::setPermissions(f.filePath(), QFile::ReadOwner | QFile::ReadGroup);
  QFile::setPermissions(Folder(1), QFile::ReadOwner | QFile::ExeOwner);
  auto form = LoadedForm<TFrm_LibKeySelCable>(false);
  QFile::setPermissions(Folder(1), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(Column(*form).size(), 4);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(LibKeySelCableTest, OneLibraryShowsOneNode) {
  auto form = LoadedForm<TFrm_LibKeySelCable>(false);
  EXPECT_EQ(Tree(*form).topLevelItemCount(), 1);
  EXPECT_FALSE(form->HasKeys(2));
}

TEST_F(LibKeySelCableTest, LibraryOneWithoutKeysSelectsLibraryTwo) {
  auto form = std::make_unique<TFrm_LibKeySelMachine_Induction>();
  AddLibKey(2, 10, "MOTOR", 7, 1);
  AddLibKey(2, 11, "GEN", 7, 2);
  AddLibKey(2, 12, "SYNC", 8, 2);
  form->SetLibrary(1, "LibA", Folder(1));
  form->SetLibrary(2, "LibB", Folder(2));
  ASSERT_TRUE(form->LoadKeys());
  EXPECT_EQ(Nodes(*form), QStringList({"LibB"}));
  EXPECT_EQ(Tree(*form).currentItem(), Tree(*form).topLevelItem(0));
  EXPECT_EQ(form->CurrentLibrary(), 2);
  EXPECT_EQ(Column(*form), QStringList({"GEN", "MOTOR"})); // motors and generators alike
}

TEST_F(LibKeySelCableTest, MissingBitmapIsTracedAndTheDialogStillOpens) {
  TRecordedTrace trace;
  auto form = LoadedForm<TFrm_LibKeySelCable>();
  EXPECT_TRUE(trace.Contains("NoSuchLogo.bmp"));
  EXPECT_EQ(Nodes(*form).size(), 5);
}

TEST_F(LibKeySelCableTest, ChooserKeepsKeyNameAndOneDataColumn) {
  auto form = LoadedForm<TFrm_LibKeySelCable>();
  ASSERT_TRUE(form->BuildColumnMenu());
  QList<QAction *> items = form->ColumnMenu().actions();
  ASSERT_EQ(items.size(), 12);
  EXPECT_FALSE(items[0]->isEnabled());
  // Hide everything but Key Name and Description.
  for (int i = 2; i < 12; ++i) {
    ASSERT_TRUE(form->BuildColumnMenu());
    form->ColumnMenu().actions()[i]->trigger();
  }
  EXPECT_EQ(Captions(*form), QStringList({"Key Name", "Description"}));
  ASSERT_TRUE(form->BuildColumnMenu());
  items = form->ColumnMenu().actions();
  EXPECT_FALSE(items[1]->isEnabled());
  EXPECT_TRUE(items[2]->isEnabled());
  // Rows follow the columns shown.
  EXPECT_EQ(Column(*form, 1).first(), "C-ACME desc");
}

TEST_F(LibKeySelCableTest, HidingAndShowingAColumnKeepsEachColumnsWidth) {
  auto form = LoadedForm<TFrm_LibKeySelCable>();
  QHeaderView &header = *Grid(*form).header();
  header.resizeSection(3, 77); // CSA
  const auto toggle = [&form](int item) {
    ASSERT_TRUE(form->BuildColumnMenu());
    form->ColumnMenu().actions()[item]->trigger();
  };
  toggle(4); // hide Cores
  EXPECT_EQ(Captions(*form)[4], "Conductor");
  EXPECT_EQ(header.sectionSize(3), 77);
  toggle(4); // show Cores again
  EXPECT_EQ(Captions(*form)[4], "Cores");
  EXPECT_EQ(header.sectionSize(4), 45);
  EXPECT_EQ(header.sectionSize(3), 77);
}

TEST_F(LibKeySelCableTest, SortingByLibraryThenChoosingANodeReloads) {
  auto form = LoadedForm<TFrm_LibKeySelCable>();
  ClickHeader(*form, 8);
  EXPECT_EQ(form->SortField(), 8);
  EXPECT_EQ(Listed(*form, Node(*form, "LibB", "Bolt")), QStringList({"C-BOLT"}));
  ClickHeader(*form, 2); // by rated voltage, ascending now
  Tree(*form).setCurrentItem(Node(*form, "LibA"));
  EXPECT_EQ(Column(*form).last(), "C-ACME");
  // Description is a column of the key table and of every lookup table joined to it.
  ClickHeader(*form, 1);
  Tree(*form).setCurrentItem(Node(*form, "LibA", "Acme"));
  EXPECT_EQ(Column(*form), QStringList({"C-ACME"}));
}

TEST_F(LibKeySelCableTest, MachineRowsShowRatedVoltageAndFrequency) {
  AddLibKey(1, 10, "MOTOR", 7, 1, {{"REALVAL3", 0.4}, {"REALVAL4", 50.0}});
  auto form = LoadedForm<TFrm_LibKeySelMachine_Induction>();
  EXPECT_EQ(Captions(*form), QStringList({"Key Name", "Description", "Rated Voltage (kV)", "Rated Frequency (Hz)"}));
  EXPECT_EQ(Column(*form, 2), QStringList({"0.4"}));
  EXPECT_EQ(Column(*form, 3), QStringList({"50"}));
  ASSERT_TRUE(form->BuildColumnMenu());
  EXPECT_EQ(form->ColumnMenu().actions()[0]->text(), "KeyName");
}
