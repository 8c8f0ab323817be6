#include "library/check/LibSelect.h"

#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "platform/tables/Database.h"
#include "tests/support/HeldReadLock.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(FitLibSelectColumns, TheDescriptionKeepsItsLeastWidthAndTakesTheRest) {
  struct TCase {
    int Client, Name;
    TLibSelectColumnWidths Expected;
  };
  const TCase cases[] = {
      {300, 100, {100, 199, 235}},
      // The name column was dragged too wide: it gives way to the description's least width.
      {300, 260, {244, 55, 235}},
      {300, 244, {244, 55, 235}},
  };
  for (const TCase &c : cases) {
    const TLibSelectColumnWidths w = FitLibSelectColumns(c.Client, c.Name);
    EXPECT_EQ(w.Name, c.Expected.Name) << c.Client << " " << c.Name;
    EXPECT_EQ(w.Description, c.Expected.Description) << c.Client << " " << c.Name;
    EXPECT_EQ(w.NameMaximum, c.Expected.NameMaximum) << c.Client << " " << c.Name;
  }
}

class LibSelect : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    TSession::Default().SetLockTimeoutMs(0);
    QDir().mkpath(Folder());
  }
  QString Folder() const { return Root() + "/libs/"; }
  void MakeLibrary(const QString &name, const QString &description) {
    const TDatabase db(Folder());
    db.CreateTable(name + KeyTableSuffix, LibraryKeyTableSchema());
    db.CreateTable(name + DataTableSuffix, LibraryDataTableSchema());
    AppendTableRow(db, name + KeyTableSuffix, {{"KEYID", 1}, {"DESCRIPTION", description}});
  }
  static std::vector<QStringList> Rows(const QTreeWidget &list) {
    std::vector<QStringList> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      rows.push_back({list.topLevelItem(i)->text(0), list.topLevelItem(i)->text(2)});
    return rows;
  }
  TRecordedMessageBoxes Boxes;
};

TEST_F(LibSelect, ListsReadableLibrariesAndMarksTheOnesThatCannotBeRead) {
  MakeLibrary("Main", "Main library");
  MakeLibrary("Held", "Held library");
  // A key table without its data table is no library.
  TDatabase(Folder()).CreateTable(QStringLiteral("Half") + KeyTableSuffix, LibraryKeyTableSchema());
  THeldExclusiveLock held(Folder() + "Held" + KeyTableSuffix);
  QTreeWidget list;
  list.setColumnCount(3);
  QLabel folder(Folder());
  TLibSelectListViewHelper helper(&list, &folder);
  helper.LoadLibraryList(Folder());
  EXPECT_EQ(Rows(list), (std::vector<QStringList>{{"Held", "yes"}, {"Main", "no"}}));
  EXPECT_EQ(list.topLevelItem(1)->text(1), "Main library");
  EXPECT_TRUE(list.topLevelItem(0)->text(1).startsWith("INFORMATION: Please send this library to the KAVRO Team: "));
  // The held library cannot be chosen; the offer to send it is declined.
  list.setCurrentItem(list.topLevelItem(0));
  Boxes.QueueAnswer(mbNo);
  EXPECT_FALSE(helper.CheckLibraryUsable());
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  list.setCurrentItem(list.topLevelItem(1));
  EXPECT_TRUE(helper.CheckLibraryUsable());
}

// The description is the library's header row's: a library whose first row is a key of
// equipment (one made without its header) shows none, never the key's.
TEST_F(LibSelect, ALibraryWithoutItsHeaderRowShowsNoDescription) {
  MakeLibrary("Main", "Main library");
  const TDatabase db(Folder());
  db.CreateTable(QStringLiteral("Keys") + KeyTableSuffix, LibraryKeyTableSchema());
  db.CreateTable(QStringLiteral("Keys") + DataTableSuffix, LibraryDataTableSchema());
  AppendTableRow(db, QStringLiteral("Keys") + KeyTableSuffix,
                 {{"KEYID", 1}, {"TYPECODE", 2}, {"KEYNAME", "OHL100"}, {"DESCRIPTION", "11 kV overhead line"}});
  QTreeWidget list;
  list.setColumnCount(3);
  QLabel folder(Folder());
  TLibSelectListViewHelper helper(&list, &folder);
  helper.LoadLibraryList(Folder());
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "Keys");
  EXPECT_EQ(list.topLevelItem(0)->text(1), "");
  EXPECT_EQ(list.topLevelItem(1)->text(1), "Main library");
}

TEST_F(LibSelect, AListWithoutThreeColumnsIsRefused) {
  QTreeWidget list;
  list.setColumnCount(2);
  QLabel folder;
  EXPECT_THROW(TLibSelectListViewHelper(&list, &folder), Exception);
}

TEST_F(LibSelect, ChangingFolderClearsTheChoiceAndDisablesSelect) {
  MakeLibrary("Main", "Main library");
  TLibSelector selector;
  selector.Lab_Folder->setText(Folder());
  selector.FolderChanged();
  ASSERT_EQ(selector.ListView->topLevelItemCount(), 1);
  selector.ListView->setCurrentItem(selector.ListView->topLevelItem(0));
  EXPECT_EQ(selector.file_edit->text(), "Main");
  EXPECT_TRUE(selector.select_button->isEnabled());
  selector.Lab_Folder->setText(Root());
  selector.FolderChanged();
  EXPECT_EQ(selector.ListView->topLevelItemCount(), 0);
  EXPECT_FALSE(selector.select_button->isEnabled());
  EXPECT_EQ(selector.ChosenFolder(), Root() + "/");
}

} // namespace
