/*
 * Drives the user list form against a configuration database in a temporary folder and checks who
 * may add, edit, delete or only view users, and what reaches the saved list. SetUp stores three
 * users through one list and loads them into a second, List. Open then ties that list and a copy
 * of the signed-in user's record to a new form. The tests select rows, trigger the form's actions
 * and answer the dialogs and message boxes these raise. An answer has to be in place before the
 * action that needs it, because the action does not return until its dialog is done.
 */
#include "shell/Frm_PMT.h"

#include "foundation/Frm_User.h"
#include "tests/support/ConfigTablesFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The old text is cleared first because keyClicks types into what is already there. Typing, unlike
// setText, passes through the edit's own key handling, so its length limits and validators apply.
void Type(QLineEdit *edit, const QString &text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

// The add form filled in for an ordinary user of the name, and confirmed.
void AddUserNamed(QDialog &dialog, const QString &name) {
  Type(Control<QLineEdit>(dialog, "Edit_Name"), name);
  // The level is chosen by its position in the box, so a change in the order of the entries
  // changes the kind of user that is added.
  Control<QComboBox>(dialog, "ComboBox_AccessLevel")->setCurrentIndex(2);
  Type(Control<QLineEdit>(dialog, "Edit_Password"), "pw");
  Type(Control<QLineEdit>(dialog, "Edit_ConfirmPassword"), "pw");
  QTest::mouseClick(Control<QPushButton>(dialog, "But_OK"), Qt::LeftButton);
}

// The configuration database's user list with Kim (a user) and Sam (a second supervisor) saved,
// and the memo of the users signed in elsewhere.
class Frm_PMTTest : public ConfigTablesTest {
protected:
  // Supervisor, Guest and Web are not added here, yet the tests count on finding them in the
  // loaded list.
  void SetUp() override {
    ConfigTablesTest::SetUp();
    CreateConfigTable();
    TUserList list(Folder());
    // Only the first entry names std::pair; it fixes the element type that the two braced entries
    // after it are converted to.
    for (const auto &[name, level] : {std::pair{"Kim", alUser}, {"Sam", alSupervisor}, {"Stu", alStudent}}) {
      TUserRec rec;
      rec.UserName = name;
      rec.FullName = QString(name) + " Full";
      rec.AccessLevel = level;
      rec.SetPassword("pw");
      list.AddUser(rec, {alSupervisor, 0});
    }
    list.Save();
    // A second list read back from the folder makes the tests start from what was stored, not from
    // what the first list still holds in memory.
    List = std::make_unique<TUserList>(Folder());
    List->Load();
  }
  void TearDown() override {
    Form.reset();
    ConfigTablesTest::TearDown();
  }
  // Replaces the whole memo, one quoted line a user: "kim" becomes "PC-kim","kim","12:00". An
  // empty list of names leaves nobody signed in elsewhere.
  void SignedInElsewhere(const QStringList &names) {
    QStringList lines;
    for (const QString &name : names)
      lines << QStringLiteral("\"PC-%1\",\"%1\",\"12:00\"").arg(name);
    ASSERT_TRUE(ConfigTable()->WriteUsersLoggedOn(lines));
  }
  // The form gets the address of User, so the record is kept in the fixture and not in a local
  // variable. Opening again destroys the previous form, and a reference returned earlier must not
  // be used after that. The name has to be in the list.
  TFrm_PMT &Open(const QString &userName) {
    User = List->Items(List->IndexOf(userName));
    Form = std::make_unique<TFrm_PMT>();
    Form->Setup(List.get(), &User);
    Form->show();
    return *Form;
  }
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < Form->ListView_Users->topLevelItemCount(); ++i)
      rows << Form->ListView_Users->topLevelItem(i)->text(0);
    return rows;
  }
  // Makes the row current without a mouse click. A missing name fails the test here, but the
  // assertion leaves only this helper and the caller runs on.
  void Select(const QString &name) {
    const int row = int(Rows().indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    Form->ListView_Users->setCurrentItem(Form->ListView_Users->topLevelItem(row));
  }
  // The name must be among the rows, since the row is not checked here as it is in Select.
  int Image(const QString &name) const {
    return Form->ListView_Users->topLevelItem(int(Rows().indexOf(name)))->data(0, TFrm_PMT::ImageRole).toInt();
  }

  std::unique_ptr<TUserList> List;
  TUserRec User;
  // Declared last and so destroyed first, before the list and the user record it was given
  // pointers to.
  std::unique_ptr<TFrm_PMT> Form;
};

} // namespace

TEST_F(Frm_PMTTest, OnlyASupervisorAddsAndDeletes) {
  const struct {
    const char *User;
    bool AddRow;
    bool Delete; // of Kim
  } cases[] = {{"Supervisor", true, true}, {"Kim", false, false}, {"Stu", false, false}};
  for (const auto &c : cases) {
    TFrm_PMT &form = Open(c.User);
    EXPECT_EQ(Rows().contains("Add New User"), c.AddRow) << c.User;
    EXPECT_EQ(form.actAdd->isEnabled(), c.AddRow) << c.User;
    // Nothing can be edited until a user is selected; selecting Kim below enables the action
    // whatever the level of the signed-in user.
    EXPECT_FALSE(form.actEdit->isEnabled());
    Select("Kim");
    EXPECT_TRUE(form.actEdit->isEnabled());
    EXPECT_EQ(form.actDelete->isEnabled(), c.Delete) << c.User;
    // Built-in users are never deleted.
    Select("Web");
    EXPECT_FALSE(form.actDelete->isEnabled()) << c.User;
  }
  // The loop ended with Stu signed in, so the form is opened again for somebody who may delete.
  TFrm_PMT &form = Open("Supervisor");
  EXPECT_EQ(Image("Supervisor"), TFrm_PMT::uiSignedIn);
  EXPECT_EQ(Image("Guest"), TFrm_PMT::uiBuiltIn);
  EXPECT_EQ(Image("Kim"), TFrm_PMT::uiUser);
  Select("Kim");
  MessageBoxes().QueueAnswer(mbYes);
  form.actDelete->trigger();
  EXPECT_FALSE(Rows().contains("Kim"));
  EXPECT_TRUE(form.Changed());
}

TEST_F(Frm_PMTTest, UserSignedInElsewhereCannotBeDeletedAndCountsInTheCaption) {
  // The memo has "kim" in lower case while the list has "Kim", so the match must ignore case. The
  // caption counts three: these two and the supervisor at this form.
  SignedInElsewhere({"kim", "Sam"});
  TFrm_PMT &form = Open("Supervisor");
  EXPECT_TRUE(form.windowTitle().endsWith("[3 users are logged on]")) << form.windowTitle().toStdString();
  EXPECT_EQ(Image("Kim"), TFrm_PMT::uiOtherSignedIn);
  Select("Kim");
  EXPECT_FALSE(form.actDelete->isEnabled());
  SignedInElsewhere({});
  // The form is already open when the memo is emptied, so it has to read it again. Only the
  // supervisor is left, which also checks the singular wording.
  form.RefreshUsers();
  EXPECT_TRUE(form.windowTitle().endsWith("[1 user is logged on]"));
}

TEST_F(Frm_PMTTest, WhoMayChangeWhomAndWhoOnlyViews) {
  const struct {
    const char *User;
    const char *Selected;
    QStringList SignedIn;
    bool ViewOnly;
    bool NameLocked;
  } cases[] = {
      {"Sam", "Supervisor", {}, true, true},      // another supervisor views "Supervisor"
      {"Supervisor", "Supervisor", {}, false, true},
      {"Stu", "Stu", {}, true, false},            // a student views even himself
      {"Kim", "Kim", {}, false, true},            // a user edits his own details only
      {"Supervisor", "Kim", {"Kim"}, true, false}, // signed in elsewhere: only he edits himself
      {"Supervisor", "Guest", {}, true, false},
  };
  for (const auto &c : cases) {
    // Written for each case before the form opens, so that Kim's entry in the fifth case does not
    // carry over into the sixth.
    SignedInElsewhere(c.SignedIn);
    TFrm_PMT &form = Open(c.User);
    Select(c.Selected);
    bool viewOnly = false, nameEnabled = false;
    // Runs while the trigger below is still inside the modal dialog, and carries what it saw out
    // through the two flags. A name edit that is either disabled or read-only counts as locked.
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      viewOnly = dialog.windowTitle() == "View User Details";
      nameEnabled = Control<QLineEdit>(dialog, "Edit_Name")->isEnabled() &&
                    !Control<QLineEdit>(dialog, "Edit_Name")->isReadOnly();
    });
    form.actEdit->trigger();
    EXPECT_EQ(viewOnly, c.ViewOnly) << c.User << " on " << c.Selected;
    // In a view-only dialog the lock on the name is not compared, so NameLocked has no effect in
    // those rows. For Kim on himself it is: the dialog must be editable with the name locked.
    if (!c.ViewOnly)
      EXPECT_EQ(nameEnabled, !c.NameLocked) << c.User << " on " << c.Selected;
  }
}

TEST_F(Frm_PMTTest, AddAndAnUnchangedEditStillAskAtClosing) {
  TFrm_PMT &form = Open("Supervisor");
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) { AddUserNamed(dialog, "Nia"); });
    form.actAdd->trigger();
  }
  ASSERT_TRUE(Rows().contains("Nia"));
  // The added user becomes the current row, so the edit that follows opens Nia without a call to
  // Select.
  EXPECT_EQ(form.ListView_Users->currentItem()->text(0), "Nia");
  {
    TModalDialogAnswerer answerer(
        [](QDialog &dialog) { QTest::mouseClick(Control<QPushButton>(dialog, "But_OK"), Qt::LeftButton); });
    form.actEdit->trigger();
  }
  EXPECT_TRUE(form.Changed());
  MessageBoxes().QueueAnswer(mbYes);
  form.close();
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().Text, "Would you like to save the changes you have made?");
  // A fresh list shows what Yes wrote to the folder; the form's own list would hold Nia even if
  // nothing had been saved.
  TUserList saved(Folder());
  saved.Load();
  EXPECT_TRUE(saved.Exists("Nia"));
}

TEST_F(Frm_PMTTest, NoAtClosingKeepsWhatWasSavedMeanwhile) {
  TFrm_PMT &form = Open("Supervisor");
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) { AddUserNamed(dialog, "Ann"); });
    form.actAdd->trigger();
  }
  // Ann is saved here and Bob is added afterwards, so answering No has to go back to this save and
  // not to the list as it was when the form opened.
  form.actSave->trigger();
  {
    TModalDialogAnswerer answerer([](QDialog &dialog) { AddUserNamed(dialog, "Bob"); });
    form.actAdd->trigger();
  }
  MessageBoxes().QueueAnswer(mbNo);
  form.close();
  EXPECT_TRUE(List->Exists("Ann"));
  EXPECT_FALSE(List->Exists("Bob"));
  // The options dialog's OK writes the list back.
  List->Save();
  // Bob must be gone from the list in memory as well as from the folder, or the save above would
  // have brought him back.
  TUserList saved(Folder());
  saved.Load();
  EXPECT_TRUE(saved.Exists("Ann"));
  EXPECT_FALSE(saved.Exists("Bob"));
}

TEST_F(Frm_PMTTest, SetupNeedsListAndUser) {
  TFrm_PMT form;
  TUserRec user;
  EXPECT_THROW(form.Setup(nullptr, &user), EFrm_PMT);
  EXPECT_THROW(form.Setup(List.get(), nullptr), EFrm_PMT);
  // The two refused calls leave the form usable: the same object then accepts a complete setup.
  form.Setup(List.get(), &user);
  form.SetViewStyle(TFrm_PMT::vsIcon);
  EXPECT_TRUE(form.ListView_Users->isHeaderHidden());
  form.SetViewStyle(TFrm_PMT::vsReport);
  EXPECT_FALSE(form.ListView_Users->isHeaderHidden());
}
