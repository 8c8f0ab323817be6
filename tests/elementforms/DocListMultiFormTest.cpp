/*
 * Checks the documents page of an element form: the tabs it shows for a line and its library key,
 * what its actions permit on a key's list, and where added documents end up. The fixture stores
 * one line key at set-up; a test then gives this key a document list where it needs one, adds a
 * line that refers to it, and opens the form. ShowDocuments brings the page to the front and hands
 * back the control that the checks work on. Results are read from that control, from the window's
 * draw record and change flags, and from the stored GR row.
 */
#include "elementforms/DocListMultiForm.h"

#include "diagram/NetDiagWin.h"
#include "elementforms/ElementMain.h"
#include "library/shared/DocList.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "tests/support/ElementKeyFormFixture.h"
#include "tests/support/ImportantDocument.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

constexpr int LineKey = 7;

// What the documents page of a line shows, by the documents of its key.
struct TKeyTabCase {
  const char *Name;
  int32_t KeyCode;   // -1: the line takes the key LineKey
  int KeyDocuments;  // -1: none; else the importance of the key's one document
  QStringList Tabs;
};

} // namespace

// Lines from busbar 1 to itself taking key 7 of the library "Lib"; the window shows them once reopened.
class DocListMultiFormTest : public ElementKeyFormTest {
protected:
  void SetUp() override {
    ElementKeyFormTest::SetUp();
    // 11 kV, 0.1 + j0.3 ohm per unit length, 400 A.
    FLineKey = AddKey(tcLine, 0, LineKey, 1, 1, 0,
                      {{"REALVAL4", 11.0}, {"REALVAL1", 400.0}, {"INTVAL1", 2}, {"INTVAL2", 5}, {"REALVAL5", 0.1},
                       {"REALVAL6", 0.3}});
  }
  void AddLine(int seq, int32_t keyCode) {
    AddElement(tcLine, seq, QString("L%1").arg(seq),
               {{"BUSBAR1", 1}, {"BUSBAR2", 1}, {"INTVAL1", 1}, {"REALVAL1", 1.0}, {"KEY1LIB", 1},
                {"KEY1CODE", keyCode}, {"LIBKEY1", "LINE7"}});
    AddGraphics(tcLine, seq, {100 + 10 * seq, 100}, {{100 + 10 * seq, 100}, {100 + 10 * seq, 300}});
  }
  // The window opened again, so that it draws the rows stored since.
  void Reopen() {
    Window->ClearChangeFlags();
    Window->close();
    // Runs the deletions that closing has posted, as no event loop is running here to do it before
    // the new window opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  static TFrm_DocListMulti *ShowDocuments(TElementMainForm *form) {
    auto *pages = Control<QTabWidget>(form, "PageControl1");
    pages->setCurrentWidget(Control(form, "Tab_Documents"));
    return form->DocumentList();
  }
  // The captions come back in tab order, so one comparison covers their number, their order and
  // their text.
  static QStringList Tabs(TFrm_DocListMulti *documents) {
    QStringList tabs;
    for (int i = 0; i < documents->Pages()->count(); ++i)
      tabs << documents->Pages()->tabText(i);
    return tabs;
  }
  QString Document(const QString &name) {
    const QString file = Root() + "/" + name;
    // Opening for writing creates an empty file, and the temporary QFile closes it again at the
    // end of the statement, so the returned path names an existing file.
    QFile(file).open(QIODevice::WriteOnly);
    return file;
  }

  int32_t FLineKey = 0;
};

TEST_F(DocListMultiFormTest, AKeyGetsATabOnlyWhenItHasDocuments) {
  const TKeyTabCase cases[] = {
      {"no key, no documents", 0, -1, {"Element"}},
      {"a key with an empty list", -1, -1, {"Element"}},
      {"a key of code 0 in library 1", 0, 0, {"Element"}},
      {"a key with a document", -1, 0, {"Element", "Transmission Line Library Key"}},
  };
  int seq = 10;
  for (const TKeyTabCase &c : cases) {
    // A negative KeyDocuments stores the blob of an empty list. The key is rewritten in each
    // round, so in the case of code 0 the key does hold a document, which must not show up for a
    // line that does not refer to that key.
    SetKeyDocuments(LineKey, c.KeyDocuments < 0 ? TDocList().SaveToBlob()
                                                : DocumentListBlob(Root(), quint8(c.KeyDocuments)));
    AddLine(++seq, c.KeyCode < 0 ? FLineKey : c.KeyCode);
    TElementMainForm *form = OpenForm(tcLine, 0, seq, TElementMainForm::ModeView);
    ASSERT_NE(form, nullptr) << c.Name;
    TFrm_DocListMulti *documents = ShowDocuments(form);
    EXPECT_EQ(Tabs(documents), c.Tabs) << c.Name;
    // Shown again, the page lists each key once.
    Control<QTabWidget>(form, "PageControl1")->setCurrentIndex(0);
    // The second call makes the page current again after another page was in front; a page that
    // only appended tabs would now list the key twice.
    ShowDocuments(form);
    EXPECT_EQ(Tabs(documents), c.Tabs) << c.Name << ", shown twice";
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(DocListMultiFormTest, AKeysListIsReadOnlyAndOpensItsDocument) {
  SetKeyDocuments(LineKey, DocumentListBlob(Root(), 0));
  AddLine(11, FLineKey);
  TElementMainForm *form = OpenForm(tcLine, 0, 11, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  TFrm_DocListMulti *documents = ShowDocuments(form);
  ASSERT_EQ(documents->KeyTabCount(), 1);
  EXPECT_TRUE(documents->Action("actAdd")->isEnabled()) << "the element's own list is edited";
  // Tab 0 is the element's own list, so the list of key 0 sits at index 1 and its page is named
  // Tab_DocList1.
  documents->Pages()->setCurrentIndex(1);
  EXPECT_EQ(documents->Pages()->currentWidget()->objectName(), "Tab_DocList1");
  TLv_DocList *keys = documents->KeyListView(0);
  EXPECT_FALSE(keys->Editable());
  // An item is made current first, so that a disabled actRemove comes from the list being
  // read-only and not from an empty selection.
  keys->setCurrentItem(keys->topLevelItem(0));
  for (const char *action : {"actAdd", "actRemove", "actClear", "actImportanceHi"})
    EXPECT_FALSE(documents->Action(action)->isEnabled()) << action;
  EXPECT_TRUE(documents->Action("actOpen")->isEnabled());
  QStringList opened;
  SetDocumentOpener([&opened](const QString &file) { opened << file; });
  Boxes.QueueAnswer(mbYes);
  documents->Action("actOpen")->trigger();
  // The opener holds a reference to the local list, so it is replaced before the test ends.
  SetDocumentOpener({});
  EXPECT_EQ(opened, QStringList{Root() + "/manual.pdf"});
  documents->Action("actDetails")->trigger();
  EXPECT_TRUE(keys->Details());
  documents->Action("actList")->trigger();
  EXPECT_FALSE(keys->Details()) << "the view style goes to every list";
  EXPECT_FALSE(documents->ListView()->Details());
}

TEST_F(DocListMultiFormTest, AKeysImportantDocumentMakesTheElementsStateHighest) {
  SetKeyDocuments(LineKey, ImportantDocumentListBlob(Root()));
  AddLine(11, FLineKey);
  // The key's documents and the line are stored before the window opens again, because the draw
  // record checked below belongs to the new window.
  Reopen();
  ASSERT_NE(Window->Network()->DrawRecords->FindElement(tcLine, 11), nullptr);
  TElementMainForm *form = OpenForm(tcLine, 0, 11, TElementMainForm::ModeEdit);
  ASSERT_NE(form, nullptr);
  TFrm_DocListMulti *documents = ShowDocuments(form);
  ASSERT_EQ(documents->ListView()->AddFiles({Document("drawing.pdf")}), 1);
  EXPECT_EQ(documents->ListView()->Docs().GetImportanceLevel(), 1) << "the line's own document is not important";
  Click(form, "Button_Accept");
  ASSERT_TRUE(Boxes.Texts().empty()) << qPrintable(Boxes.Texts()[0]);
  // The line's own list gives 1 and the key's important document gives 2; the state must be the
  // higher one, both in this record and in the GR row read below.
  const TDrawElementRec *rec = Window->Network()->DrawRecords->FindElement(tcLine, 11);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->DocListState, 2);
  TTable gr(Folder(), WorkingTableName(TNetworkTableKind::GR, Net));
  gr.Open();
  ASSERT_TRUE(gr.Locate("NETID;TYPECODE;SEQNO", {Net, tcLine, 11}));
  EXPECT_EQ(gr.FieldByName("DocListState").AsInteger(), 2);
}

// Cancelling the documents takes back only the unsaved-edits flag they set: a diagram edit
// made before (an element moved) stays to be saved.
TEST_F(DocListMultiFormTest, CancelledDocumentsLeaveTheFlagAsItWasBefore) {
  AddLine(11, FLineKey);
  for (const int before : {0, ChangeFlagGraphics}) {
    Window->SetChangeFlag(before);
    TElementMainForm *form = OpenForm(tcLine, 0, 11, TElementMainForm::ModeEdit);
    ASSERT_NE(form, nullptr);
    TFrm_DocListMulti *documents = ShowDocuments(form);
    ASSERT_EQ(documents->ListView()->AddFiles({Document("drawing.pdf")}), 1);
    // The flag is set as soon as a file is added, before any Accept, which is why Cancel has
    // something to take back.
    EXPECT_EQ(Window->ChangeFlags() & ChangeFlagGraphics, ChangeFlagGraphics) << before;
    Click(form, "Button_Cancel");
    // With before = 0 the flag must be clear again; with ChangeFlagGraphics it must still be set.
    // The mask leaves the other change flags out of the comparison.
    EXPECT_EQ(Window->ChangeFlags() & ChangeFlagGraphics, before) << before;
    EXPECT_EQ(documents->ListView()->Docs().Count(), 0) << "the list as saved";
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
