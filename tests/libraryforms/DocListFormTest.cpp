#include "libraryforms/DocListForm.h"

#include "foundation/ElementTypes.h"
#include "foundation/QelAppRegistry.h"
#include "library/shared/DocList.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/InstalledProgram.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

QByteArray DocListInt32(qint32 v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
  return b;
}

// A DocList blob as another installation may have written it, executables included.
QByteArray DocListBlob(const QStringList &names) {
  QByteArray blob = DocListInt32(qint32(names.size()));
  for (const QString &name : names) {
    const QByteArray bytes = name.toLocal8Bit();
    blob += DocListInt32(qint32(bytes.size() + 1)) + bytes + QByteArray(1, '\0') + DocListInt32(0);
  }
  return blob;
}

} // namespace

TEST(DocSizeText, WholeKilobytesWithThousandsSeparators) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  const struct {
    qint64 Bytes;
    const char *Text;
  } cases[] = {{0, "0KB"}, {1, "1KB"}, {500, "1KB"}, {1023, "1KB"}, {1536000, "1,500KB"}};
  for (const auto &c : cases)
    EXPECT_EQ(DocSizeText(c.Bytes), QLatin1String(c.Text)) << c.Bytes;
  QLocale::setDefault(saved);
}

// A graphics row holding a document list, and a page over it.
class DocListFormTest : public TempEnvTest {
protected:
  void SetUp() override {
    TempEnvTest::SetUp();
    MarkInstalledWithoutDocumentFolders();
    TDatabase(Root()).CreateTable(WorkingTableName(TNetworkTableKind::GR, 1), WorkingTableSchema(TNetworkTableKind::GR));
    row = std::make_unique<TTable>(Root(), WorkingTableName(TNetworkTableKind::GR, 1));
    row->Open();
    SetDocumentOpener([this](const QString &file) { opened << file; });
  }
  void TearDown() override {
    page.reset();
    row.reset();
    SetDocumentOpener({});
    TempEnvTest::TearDown();
  }
  QString WriteFile(const QString &name, const QByteArray &content = "%PDF-1.4\n") {
    const QString path = Root() + "/docs/" + name;
    QDir().mkpath(Root() + "/docs");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
  }
  void Row(const QByteArray &docList) {
    row->Append();
    for (int i = 0; i < row->Schema().KeyFieldCount; ++i)
      row->Fields(i).SetAsInteger(0);
    row->FieldByName("DocList").SetAsBytes(docList);
    row->Post();
    row->First();
  }
  TFrm_DocList &Page(bool readOnly = false) {
    page = std::make_unique<TFrm_DocList>(&tab, readOnly, *row);
    return *page;
  }
  void Select(int index) {
    TLv_DocList *list = page->ListView();
    list->setCurrentItem(list->topLevelItem(index));
    list->topLevelItem(index)->setSelected(true);
  }
  bool Enabled(const char *action) const { return page->Action(action)->isEnabled(); }

  QWidget tab;
  std::unique_ptr<TTable> row;
  std::unique_ptr<TFrm_DocList> page;
  QStringList opened;
  TRecordedMessageBoxes Boxes;
};

TEST_F(DocListFormTest, MissingFileShownAsNotFoundAndNotOpened) {
  const QString missing = Root() + "/docs/gone.pdf";
  Row(DocListBlob({missing}));
  Page();
  Select(0);
  const QTreeWidgetItem *item = page->ListView()->topLevelItem(0);
  EXPECT_EQ(item->text(TLv_DocList::colDisplayName), missing);
  EXPECT_EQ(item->text(TLv_DocList::colType), "FILE NOT FOUND");
  EXPECT_EQ(item->text(TLv_DocList::colSize), "?????");
  EXPECT_EQ(item->text(TLv_DocList::colDate), "?????");
  EXPECT_FALSE(Enabled("actOpen"));
  EXPECT_FALSE(Enabled("actImportanceHi"));
  EXPECT_TRUE(Enabled("actRemove"));
}

TEST_F(DocListFormTest, ReadOnlyPageViewsAndOpensOnly) {
  Row(DocListBlob({WriteFile("sheet.pdf")}));
  Page(true);
  Select(0);
  for (const char *action : {"actAdd", "actRemove", "actClear", "actImportanceHi"})
    EXPECT_FALSE(Enabled(action)) << action;
  for (const char *action : {"actOpen", "actList", "actDetails"})
    EXPECT_TRUE(Enabled(action)) << action;
  Boxes.QueueAnswer(mbYes);
  page->actOpenExecute();
  EXPECT_EQ(opened, QStringList{Root() + "/docs/sheet.pdf"});
}

TEST_F(DocListFormTest, ProgramsListedByOthersAreNeverOpened) {
  const QString script = WriteFile("setup.sh", "#!/bin/sh\necho hi\n");
  QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
  const QString entry = WriteFile("viewer.desktop", "[Desktop Entry]\nExec=sh\n");
  Row(DocListBlob({script, entry}));
  Page();
  for (int i = 0; i < 2; ++i) {
    Select(i);
    Boxes.QueueAnswer(mbYes);
    page->actOpenExecute();
  }
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(Boxes.Requests().size(), 2u);
  for (const TMessageRequest &box : Boxes.Requests())
    EXPECT_EQ(box.Kind, TMessageKind::Error);
}

TEST_F(DocListFormTest, SavesOnlyAChangedList) {
  const QByteArray stored = DocListBlob({WriteFile("sheet.pdf")});
  Row(stored);
  Page();
  page->SaveToRecord(*row);
  EXPECT_EQ(row->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(row->FieldByName("DocList").AsBytes(), stored);
  Select(0);
  Boxes.QueueAnswer(mbYes);
  page->actRemoveExecute();
  EXPECT_TRUE(page->IsModified());
  page->SaveToRecord(*row);
  row->Post();
  EXPECT_EQ(row->FieldByName("DocList").AsBytes(), DocListInt32(0)) << "an empty list keeps its count";
  EXPECT_FALSE(page->IsModified());
}

TEST_F(DocListFormTest, AddedDocumentsAndImportanceMarkTheListModified) {
  Row(QByteArray());
  Page();
  int notices = 0;
  page->ListView()->OnModified = [&notices] { ++notices; };
  EXPECT_EQ(page->ListView()->AddFiles({WriteFile("b.pdf", QByteArray(2048, 'x')), WriteFile("a.pdf")}), 2);
  EXPECT_EQ(page->ListView()->topLevelItem(0)->text(TLv_DocList::colDisplayName), "a.pdf") << "sorted by name";
  Select(1);
  page->actImportanceHiExecute();
  EXPECT_TRUE(page->Action("actImportanceHi")->isChecked());
  EXPECT_EQ(page->ListView()->Docs().GetImportanceLevel(), 2);
  EXPECT_EQ(notices, 2);
}
