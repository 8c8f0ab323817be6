/*
 * Tests the way from a library key dialog to its caller: picking a key for an element's table row,
 * picking one by kind, embedding the dialog in a panel, and the calls that can be installed behind
 * its buttons. Two libraries hold one line key each, and a network names them as library one and
 * two. The selection functions run a modal dialog, so its answer has to be arranged before they
 * are called. Installed calls are shared state, which the fixture that uses them clears after each
 * test.
 */
#include "libraryforms/LibKeySelOther.h"
#include "foundation/LibDBTables.h"
#include "foundation/NetLibrary.h"
#include "platform/tables/DBEngineError.h"
#include "tests/support/LibKeySelFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

class LibKeySelEntryTest : public LibKeySelTest {
protected:
  void SetUp() override {
    LibKeySelTest::SetUp();
    AddLibKey(1, 2, "LINE-A", 2, 0);
    AddLibKey(2, 7, "LINE-B", 2, 0);
    TTableSchema element;
    // The field names are built around the slot text, here "2": KEY2CODE, LIBKEY2 and KEY2LIB are
    // the fields that a choice for slot 2 fills.
    element.Fields = {{"ID", TFieldType::ftInteger}, {"KEY2CODE", TFieldType::ftInteger},
                      {"LIBKEY2", TFieldType::ftString, 12}, {"KEY2LIB", TFieldType::ftInteger}};
    element.KeyFieldCount = 1;
    TDatabase(Root()).CreateTable("Element.DB", element);
    Element = std::make_unique<TTable>(TDatabase(Root()), "Element.DB");
    Element->Open();
    // The row is posted with its slot fields null, which lets a later Cancel show whether a choice
    // was stored.
    Element->Append();
    Element->FieldByName("ID").SetAsInteger(1);
    Element->Post();
  }
  void TearDown() override {
    // The table lies in a database under Root(), so it is let go before the base fixture is torn
    // down.
    Element.reset();
    LibKeySelTest::TearDown();
  }
  // Answers the next modal dialog by choosing the grid row of that key name, or closing.
  std::unique_ptr<TTable> Element;
};

TEST_F(LibKeySelEntryTest, ChosenKeyFillsTheSlotWithoutPosting) {
  AddNetwork(4, Folder(1) + "LibA", Folder(2) + "LibB");
  int libraryNo = 0, keyId = 0, keyVersion = 0;
  int32_t code = 0;
  // Must come first, since the next call returns after its modal dialog has been answered.
  ChooseWhenShown("LINE-B");
  ASSERT_TRUE(SelectElementLibraryKey(&LibKeySelClass<TFrm_LibKeySelOther_Line>, TLibraryNames(4), *Element, "2",
                                      libraryNo, keyId, keyVersion, code));
  EXPECT_EQ(libraryNo, 2);
  EXPECT_EQ(keyId, 7);
  EXPECT_EQ(keyVersion, 1);
  EXPECT_EQ(code, TqvLibCode::Make(7, 1));
  // The row is left in edit state; posting or cancelling it is up to the caller.
  EXPECT_EQ(Element->State(), TDataSetState::dsEdit);
  EXPECT_EQ(Element->FieldByName("KEY2CODE").AsInteger(), code);
  EXPECT_EQ(Element->FieldByName("LIBKEY2").AsString(), "LINE-B");
  EXPECT_EQ(Element->FieldByName("KEY2LIB").AsInteger(), 2);
  Element->Cancel();
  EXPECT_TRUE(Element->FieldByName("KEY2CODE").IsNull()); // nothing was posted
}

TEST_F(LibKeySelEntryTest, ClosingStoresNothing) {
  AddNetwork(4, Folder(1) + "LibA", Folder(2) + "LibB");
  TLibKeyRef key;
  ChooseWhenShown(QString());
  EXPECT_FALSE(SelectLibraryKeyOfKind(&LibKeySelClass<TFrm_LibKeySelOther_Line>, TLibraryNames(4), key));
  EXPECT_EQ(key.LibCode, 0);
  EXPECT_EQ(Element->State(), TDataSetState::dsBrowse);
}

TEST_F(LibKeySelEntryTest, KindWithoutKeysIsReportedAndNothingStored) {
  AddNetwork(4, Folder(1) + "LibA", Folder(2) + "LibB");
  int libraryNo = 0, keyId = 0, keyVersion = 0;
  int32_t code = 0;
  // No answer is arranged because the message takes the place of the dialog: the libraries hold
  // line keys and none for governors.
  EXPECT_FALSE(SelectElementLibraryKey(&LibKeySelClass<TFrm_LibKeySelOther_Governor>, TLibraryNames(4), *Element,
                                       "2", libraryNo, keyId, keyVersion, code));
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts().front().startsWith("The network libraries do not contain any library keys of type: "));
  EXPECT_EQ(Element->State(), TDataSetState::dsBrowse);
}

TEST_F(LibKeySelEntryTest, KeyOfKindComesFromEitherLibrary) {
  AddNetwork(4, Folder(1) + "LibA", Folder(2) + "LibB");
  TLibKeyRef key;
  ChooseWhenShown("LINE-A");
  ASSERT_TRUE(SelectLibraryKeyOfKind(&LibKeySelClass<TFrm_LibKeySelOther_Line>, TLibraryNames(4), key));
  EXPECT_EQ(key.LibraryNo, 1);
  EXPECT_EQ(key.KeyName, "LINE-A");
  EXPECT_EQ(key.KeyId(), 2);
}

TEST_F(LibKeySelEntryTest, ButtonsOfTheLibraryManagerWaitForItsCalls) {
  auto form = LoadedForm<TFrm_LibKeySelOther_Line>();
  for (const char *name : {"TBut_CreateKey", "TBut_CopyKey", "TBut_ViewData"})
    EXPECT_FALSE(form->findChild<QWidget *>(name)->isEnabled()) << name;
}

TEST_F(LibKeySelEntryTest, LibraryNamesThatAreNotPlainTableNamesAreRefused) {
  TFrm_LibKeySelOther_Line form;
  // The names hold a parent path, a quote, a separator and a leading dot. SetLibrary itself
  // throws, so LoadKeys is not needed to find out.
  for (const char *name : {"../LibA", "Lib\"A", "Lib/A", ".hidden"})
    EXPECT_THROW(form.SetLibrary(1, name, Folder(1)), EDBEngineError) << name;
}

TEST_F(LibKeySelEntryTest, MissingLibraryRaisesTheEngineError) {
  TFrm_LibKeySelOther_Line form;
  // A well-formed name is accepted without looking for the library; the missing table shows up in
  // LoadKeys.
  form.SetLibrary(1, "NoSuchLib", Folder(1));
  EXPECT_THROW(form.LoadKeys(), EDBEngineError);
}

TEST_F(LibKeySelEntryTest, EmbeddedDialogHidesItsButtonsAndFillsThePanel) {
  QWidget panel;
  panel.resize(400, 300);
  // The dialog is a child of the panel, so Qt deletes it with the panel and the test must not.
  TFrm_LibKeySel *form =
      EmbedLibraryKeySelection(&LibKeySelClass<TFrm_LibKeySelOther_Line>, panel, Folder(1), 0, "LibA");
  EXPECT_EQ(form->parentWidget(), &panel);
  EXPECT_EQ(form->geometry(), QRect(0, 0, 400, 300));
  EXPECT_TRUE(form->findChild<QWidget *>("Panel1")->isHidden());
  EXPECT_TRUE(form->findChild<QWidget *>("ToolBar1")->isHidden());
  EXPECT_EQ(Column(*form), QStringList({"LINE-A"}));
}

// The library manager and the wizard install their calls; the dialogs then offer them.
class LibKeySelCallsTest : public LibKeySelEntryTest {
protected:
  void TearDown() override {
    // The calls outlive the fixture and their lambdas refer to locals of the test body, so they
    // must be cleared before another test can reach them.
    SetLibraryKeyCalls({});
    LibKeySelEntryTest::TearDown();
  }
};

TEST_F(LibKeySelCallsTest, CreatedKeyIsTakenFromLibraryOne) {
  QString askedLibrary;
  // The three calls are creating, viewing and the wizard, in that order; an empty one leaves its
  // button disabled.
  SetLibraryKeyCalls({[&askedLibrary](int typeCode, int subclass, const QString &name, const QString &,
                                      TLibKeyCreated &key) {
                        askedLibrary = QStringLiteral("%1/%2/%3").arg(name).arg(typeCode).arg(subclass);
                        key = {40, 3, TqvLibCode::Make(40, 3), "NEW-LINE"};
                        return true;
                      },
                      {}, {}});
  auto form = LoadedForm<TFrm_LibKeySelOther_Line>();
  ASSERT_TRUE(form->findChild<QWidget *>("TBut_CreateKey")->isEnabled());
  EXPECT_FALSE(form->findChild<QWidget *>("TBut_ViewData")->isEnabled());
  form->TBut_CreateKeyClick();
  EXPECT_EQ(askedLibrary, "LibA/2/0");
  EXPECT_EQ(form->result(), QDialog::Accepted);
  // Neither library holds a key 40, so the reference is made from the call's answer and not read
  // from the list.
  EXPECT_EQ(form->SelectedKey().LibraryNo, 1);
  EXPECT_EQ(form->SelectedKey().KeyId(), 40);
  EXPECT_EQ(form->SelectedKey().KeyVersion(), 3);
  EXPECT_EQ(form->SelectedKey().KeyName, "NEW-LINE");
}

TEST_F(LibKeySelCallsTest, KindWithoutKeysTakesTheWizardsKey) {
  AddNetwork(4, Folder(1) + "LibA", Folder(2) + "LibB");
  TLibKeySelClass passedClass = nullptr;
  SetLibraryKeyCalls({{}, {},
                      [&passedClass](TLibKeySelClass formClass, const QString &, const QString &, int, int,
                                     TLibKeyCreated &key) {
                        passedClass = formClass;
                        key = {9, 1, TqvLibCode::Make(9, 1), "GOV-1"};
                        return true;
                      }});
  int libraryNo = 0, keyId = 0, keyVersion = 0;
  int32_t code = 0;
  ASSERT_TRUE(SelectElementLibraryKey(&LibKeySelClass<TFrm_LibKeySelOther_Governor>, TLibraryNames(4), *Element,
                                      "2", libraryNo, keyId, keyVersion, code));
  EXPECT_EQ(passedClass, &LibKeySelClass<TFrm_LibKeySelOther_Governor>);
  // The message still appears although the wizard supplies a key, which is stored as one of
  // library 1.
  EXPECT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_EQ(libraryNo, 1);
  EXPECT_EQ(keyId, 9);
  EXPECT_EQ(Element->FieldByName("LIBKEY2").AsString(), "GOV-1");
  EXPECT_EQ(Element->FieldByName("KEY2LIB").AsInteger(), 1);
}

TEST_F(LibKeySelCallsTest, ViewDataShowsTheHighlightedKeysLibraryRows) {
  int viewed = 0;
  SetLibraryKeyCalls({{},
                      [&viewed](int typeCode, int subclass, TLibDBTables &tables) {
                        EXPECT_EQ(typeCode, 2);
                        EXPECT_EQ(subclass, 0);
                        // The tables have to stand on the highlighted key, here one of library 2,
                        // when the call receives them.
                        EXPECT_EQ(tables.KeyTable().FieldByName("KEYNAME").AsString(), "LINE-B");
                        ++viewed;
                      },
                      {}});
  auto form = LoadedForm<TFrm_LibKeySelOther_Line>();
  // With no row selected the click gives the message and no call; the count of 1 at the end covers
  // both clicks.
  form->TBut_ViewDataClick();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Please select a library key from the list"});
  SelectRow(*form, int(Column(*form).indexOf("LINE-B")));
  form->TBut_ViewDataClick();
  EXPECT_EQ(viewed, 1);
}
