#include "foundation/Frm_User.h"
#include "tests/support/ConfigTablesFixture.h"
#include "tests/support/Controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const TActingUser SupervisorActing{alSupervisor, 0};

struct TAddFields {
  QString Name;
  int Level; // index in the list, -1 none chosen
  QString Email;
  QString Password;
  QString Confirm;
};

void Type(QLineEdit *edit, const QString &text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

void Fill(TFrm_User &form, const TAddFields &f) {
  Type(Control<QLineEdit>(form, "Edit_Name"), f.Name);
  Control<QComboBox>(form, "ComboBox_AccessLevel")->setCurrentIndex(f.Level);
  Type(Control<QLineEdit>(form, "Edit_FullName"), "  Full Name  ");
  Type(Control<QLineEdit>(form, "Edit_Email"), f.Email);
  Type(Control<QLineEdit>(form, "Edit_Password"), f.Password);
  Type(Control<QLineEdit>(form, "Edit_ConfirmPassword"), f.Confirm);
}

void ClickOK(QDialog &form) { QTest::mouseClick(Control<QPushButton>(form, "But_OK"), Qt::LeftButton); }

} // namespace

class Frm_UserTest : public ConfigTablesTest {};

TEST_F(Frm_UserTest, AddDialogRefusesIncompleteInputAndStaysOpen) {
  const struct {
    TAddFields Fields;
    const char *Box;
  } cases[] = {
      {{"   ", 2, "", "pw", "pw"}, "Please specify a name"},
      {{"Nia", -1, "", "pw", "pw"}, "Please specify Access Level"},
      {{"Nia", 2, "nia@b.co", "pw", "pw"}, "Invalid Email Address"},
      {{"Nia", 2, "nia-at-example.com", "pw", "pw"}, "Invalid Email Address"},
      {{"Nia", 2, "", "", ""}, "Please specify Password"},
      {{"Nia", 2, "", "pw", "pW"}, "The passwords do not match. Please enter them again."},
      {{"GUEST", 2, "", "pw", "pw"}, "The name you have provided already exists. Please enter another."},
  };
  TUserList list(Folder());
  for (const auto &c : cases) {
    TFrm_User form;
    form.SetUserList(&list, SupervisorActing);
    Fill(form, c.Fields);
    const size_t boxes = Boxes().size();
    ClickOK(form);
    ASSERT_EQ(Boxes().size(), boxes + 1) << c.Box;
    EXPECT_EQ(Boxes().back().Text, c.Box);
    EXPECT_EQ(Boxes().back().Kind, TMessageKind::Error);
    EXPECT_NE(form.result(), QDialog::Accepted) << c.Box;
    EXPECT_EQ(list.Count(), 3);
  }
}

TEST_F(Frm_UserTest, AddDialogAddsTheUserWithAHashedPassword) {
  TUserList list(Folder());
  TFrm_User form;
  EXPECT_EQ(form.windowTitle(), "Add New User");
  form.SetUserList(&list, SupervisorActing);
  Fill(form, {" Nia ", 2, "", "secret", "secret"}); // "User"
  // Phone and fax take digits and blanks only.
  QTest::keyClicks(Control<QLineEdit>(form, "Edit_Phone"), "01a2 3b");
  QTest::keyClicks(Control<QLineEdit>(form, "Edit_Fax"), "x9");
  EXPECT_EQ(Control<QLineEdit>(form, "Edit_Phone")->text(), "012 3");
  EXPECT_EQ(Control<QLineEdit>(form, "Edit_Fax")->text(), "9");
  ClickOK(form);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const TUserRec *nia = list.FindByName("Nia");
  ASSERT_NE(nia, nullptr);
  EXPECT_EQ(nia->AccessLevel, alUser);
  EXPECT_EQ(nia->FullName, "Full Name");
  EXPECT_EQ(nia->Telephone, "012 3");
  EXPECT_NE(nia->Password, "secret");
  EXPECT_TRUE(nia->CheckPassword("secret"));
  EXPECT_EQ(list.LastIndex(), list.IndexOf("Nia"));
}

TEST_F(Frm_UserTest, AddDialogOfANonSupervisorIsRefusedByTheList) {
  TUserList list(Folder());
  TFrm_User form;
  form.SetUserList(&list, {alOperator, 1});
  Fill(form, {"Oz", 3, "", "pw", "pw"});
  ClickOK(form);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().Text, "Only a supervisor may add users.");
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_FALSE(list.Exists("Oz"));
}

TEST_F(Frm_UserTest, ViewingIsReadOnly) {
  TUserList list(Folder());
  TFrm_EditUser form;
  form.Setup(&list, list.IndexOf("Web"), SupervisorActing, true);
  EXPECT_EQ(form.windowTitle(), "View User Details");
  EXPECT_EQ(Control<QLabel>(form, "Label_Password")->text(), "New Password:");
  EXPECT_TRUE(Control<QPushButton>(form, "But_OK")->isHidden());
  EXPECT_EQ(Control<QPushButton>(form, "But_Cancel")->text(), "&Close");
  EXPECT_FALSE(Control<QComboBox>(form, "ComboBox_AccessLevel")->isEnabled());
  EXPECT_EQ(Control<QComboBox>(form, "ComboBox_AccessLevel")->currentText(), "Operator");
  for (const char *name : {"Edit_Name", "Edit_FullName", "Edit_Phone", "Edit_Fax", "Edit_Email", "Edit_Password"})
    EXPECT_TRUE(Control<QLineEdit>(form, name)->isReadOnly()) << name;
  EXPECT_EQ(Control<QLineEdit>(form, "Edit_Name")->text(), "Web");
}

TEST_F(Frm_UserTest, UserEditsHisOwnDetailsButNotHisLevel) {
  TUserList list(Folder());
  TUserRec pat;
  pat.UserName = "Pat";
  pat.AccessLevel = alStudent;
  pat.SetPassword("old");
  list.AddUser(pat, SupervisorActing);
  list.SetChanged(false);
  const int index = list.IndexOf("Pat");
  const qint32 id = list.Items(index).ID;

  TFrm_EditUser unchanged;
  unchanged.Setup(&list, index, {alStudent, id}, false);
  EXPECT_FALSE(Control<QComboBox>(unchanged, "ComboBox_AccessLevel")->isEnabled());
  EXPECT_FALSE(Control<QLineEdit>(unchanged, "Edit_Name")->isEnabled());
  EXPECT_EQ(Control<QComboBox>(unchanged, "ComboBox_AccessLevel")->currentText(), "Student");
  Type(Control<QLineEdit>(unchanged, "Edit_Password"), "old"); // the same password is no change
  ClickOK(unchanged);
  EXPECT_EQ(unchanged.result(), QDialog::Accepted);
  EXPECT_FALSE(list.Changed());

  TFrm_EditUser mismatch;
  mismatch.Setup(&list, index, {alStudent, id}, false);
  Type(Control<QLineEdit>(mismatch, "Edit_Password"), "new");
  Type(Control<QLineEdit>(mismatch, "Edit_ConfirmPassword"), "neW");
  ClickOK(mismatch);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().Text, "The passwords do not match. Please enter them again.");
  EXPECT_NE(mismatch.result(), QDialog::Accepted);

  TFrm_EditUser form;
  form.Setup(&list, index, {alStudent, id}, false);
  Type(Control<QLineEdit>(form, "Edit_FullName"), "Pat Example");
  ClickOK(form);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(list.Changed());
  const TUserRec *now = list.FindByName("Pat");
  EXPECT_EQ(now->FullName, "Pat Example");
  EXPECT_EQ(now->ID, id);
  EXPECT_TRUE(now->CheckPassword("old")); // no new password given
}

TEST_F(Frm_UserTest, SupervisorChangesAnotherUsersNameAndLevel) {
  TUserList list(Folder());
  const int guest = list.IndexOf("Guest");
  TFrm_EditUser taken;
  taken.Setup(&list, guest, SupervisorActing, false);
  EXPECT_TRUE(Control<QComboBox>(taken, "ComboBox_AccessLevel")->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(taken, "Edit_Name")->isEnabled());
  Type(Control<QLineEdit>(taken, "Edit_Name"), "web");
  ClickOK(taken);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().Text, "The name you have provided already exists. Please enter another.");

  TFrm_EditUser form;
  form.Setup(&list, guest, SupervisorActing, false);
  Type(Control<QLineEdit>(form, "Edit_Name"), "Visitor");
  Control<QComboBox>(form, "ComboBox_AccessLevel")->setCurrentText("Student");
  Type(Control<QLineEdit>(form, "Edit_Password"), "v1sit");
  Type(Control<QLineEdit>(form, "Edit_ConfirmPassword"), "v1sit");
  ClickOK(form);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(list.Exists("Guest"));
  const TUserRec *visitor = list.FindByName("Visitor");
  ASSERT_NE(visitor, nullptr);
  EXPECT_EQ(visitor->AccessLevel, alStudent);
  EXPECT_TRUE(visitor->CheckPassword("v1sit"));
}

TEST_F(Frm_UserTest, ALevelTheListDoesNotOfferIsKeptWhenOtherDetailsChange) {
  TUserList list(Folder());
  TUserRec kim;
  kim.UserName = "Kim";
  kim.AccessLevel = 5; // read from a stored list; shown as "User"
  kim.SetPassword("pw");
  list.AddUser(kim, SupervisorActing);
  const int index = list.IndexOf("Kim");
  const qint32 id = list.Items(index).ID;
  const struct {
    const char *Who;
    TActingUser Actor;
  } editors[] = {{"himself", {5, id}}, {"a supervisor", SupervisorActing}};
  for (const auto &e : editors) {
    TFrm_EditUser form;
    form.Setup(&list, list.IndexOf("Kim"), e.Actor, false);
    EXPECT_EQ(Control<QComboBox>(form, "ComboBox_AccessLevel")->currentText(), "User") << e.Who;
    Type(Control<QLineEdit>(form, "Edit_Phone"), e.Actor.AccessLevel == 5 ? "0123" : "0456");
    ClickOK(form);
    EXPECT_TRUE(Boxes().empty()) << e.Who << ": " << (Boxes().empty() ? QString() : Boxes().back().Text);
    EXPECT_EQ(form.result(), QDialog::Accepted) << e.Who;
    EXPECT_EQ(list.FindByName("Kim")->AccessLevel, 5) << e.Who;
  }
  EXPECT_EQ(list.FindByName("Kim")->Telephone, "0456");

  // A level picked in the list is stored as picked.
  TFrm_EditUser form;
  form.Setup(&list, list.IndexOf("Kim"), SupervisorActing, false);
  Control<QComboBox>(form, "ComboBox_AccessLevel")->setCurrentText("Operator");
  ClickOK(form);
  EXPECT_EQ(list.FindByName("Kim")->AccessLevel, alOperator);
}
