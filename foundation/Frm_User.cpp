#include "foundation/Frm_User.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The access levels in the order the list shows them.
constexpr quint8 ListedLevels[] = {alSupervisor, alOperator, alUser, alStudent};

const QString NameInUse = QStringLiteral("The name you have provided already exists. Please enter another.");

QLineEdit *MakeEdit(QWidget *parent, const char *name, int maxLength) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(maxLength);
  return edit;
}

void MakePasswordEdit(QLineEdit *edit) {
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

// The list offers four levels; any other stored level is shown as "User".
quint8 ShownAccessLevel(quint8 ALevel) {
  return ALevel == alSupervisor || ALevel == alOperator || ALevel == alStudent ? ALevel : alUser;
}

} // namespace

EFrm_User::EFrm_User(const QString &AMessage, QWidget *AFocusControl) : Exception(AMessage) {
  if (AFocusControl)
    AFocusControl->setFocus();
}

// ---- TFrm_User ----------------------------------------------------------------------

TFrm_User::TFrm_User(QWidget *AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("Frm_User"));
  setWindowTitle(QStringLiteral("Add New User"));
  setModal(true);
  Edit_Name = MakeEdit(this, "Edit_Name", TUserRec::UserNameLength);
  ComboBox_AccessLevel = new QComboBox(this);
  ComboBox_AccessLevel->setObjectName(QStringLiteral("ComboBox_AccessLevel"));
  for (const quint8 level : ListedLevels)
    ComboBox_AccessLevel->addItem(AccessLevelName(level), level);
  ComboBox_AccessLevel->setCurrentIndex(-1);
  Edit_FullName = MakeEdit(this, "Edit_FullName", TUserRec::FullNameLength);
  Edit_Phone = MakeEdit(this, "Edit_Phone", TUserRec::TelephoneLength);
  Edit_Fax = MakeEdit(this, "Edit_Fax", TUserRec::FaxLength);
  // Phone and fax numbers take digits and blanks only.
  const QRegularExpression digitsAndBlanks(QStringLiteral("[0-9 ]*"));
  Edit_Phone->setValidator(new QRegularExpressionValidator(digitsAndBlanks, Edit_Phone));
  Edit_Fax->setValidator(new QRegularExpressionValidator(digitsAndBlanks, Edit_Fax));
  Edit_Email = MakeEdit(this, "Edit_Email", TUserRec::EMailLength);
  Edit_Password = MakeEdit(this, "Edit_Password", TUserRec::PasswordLength);
  Edit_ConfirmPassword = MakeEdit(this, "Edit_ConfirmPassword", TUserRec::PasswordLength);
  MakePasswordEdit(Edit_Password);
  MakePasswordEdit(Edit_ConfirmPassword);
  Label_Password = new QLabel(QStringLiteral("Password:"), this);
  Label_Password->setObjectName(QStringLiteral("Label_Password"));
  Label_Password->setBuddy(Edit_Password);
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("&Name:"), Edit_Name);
  form->addRow(QStringLiteral("&Access Level:"), ComboBox_AccessLevel);
  form->addRow(QStringLiteral("&Full Name:"), Edit_FullName);
  form->addRow(QStringLiteral("&Phone:"), Edit_Phone);
  form->addRow(QStringLiteral("Fa&x:"), Edit_Fax);
  form->addRow(QStringLiteral("&E-mail:"), Edit_Email);
  form->addRow(Label_Password, Edit_Password);
  form->addRow(QStringLiteral("&Confirm Password:"), Edit_ConfirmPassword);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(But_OK, &QPushButton::clicked, this, &TFrm_User::But_OKClick);
  connect(But_Cancel, &QPushButton::clicked, this, &TFrm_User::But_CancelClick);
}

void TFrm_User::SetUserList(TUserList *AList, const TActingUser &AActor) {
  FList = AList;
  FActor = AActor;
}

void TFrm_User::But_OKClick() {
  try {
    ConfirmChanges();
  } catch (const Exception &e) {
    // Failed checks of the dialog and refusals of the user list alike leave it open.
    ShowErrorMessage(e.Message());
  }
}

void TFrm_User::But_CancelClick() { reject(); }

void TFrm_User::TrimFields() {
  for (QLineEdit *edit : {Edit_Name, Edit_FullName, Edit_Phone, Edit_Fax, Edit_Email, Edit_Password,
                          Edit_ConfirmPassword})
    edit->setText(edit->text().trimmed());
}

void TFrm_User::CheckNameLevelAndEmail() {
  if (Edit_Name->text().isEmpty())
    throw EFrm_User(QStringLiteral("Please specify a name"), Edit_Name);
  if (ComboBox_AccessLevel->currentIndex() < 0)
    throw EFrm_User(QStringLiteral("Please specify Access Level"), ComboBox_AccessLevel);
  if (!IsValidEmailAddress(Edit_Email->text()))
    throw EFrm_User(QStringLiteral("Invalid Email Address"), Edit_Email);
}

void TFrm_User::CheckPasswords() {
  if (Edit_Password->text().isEmpty())
    throw EFrm_User(QStringLiteral("Please specify Password"), Edit_Password);
  if (Edit_Password->text() != Edit_ConfirmPassword->text())
    throw EFrm_User(QStringLiteral("The passwords do not match. Please enter them again."), Edit_Password);
}

quint8 TFrm_User::SelectedAccessLevel() const {
  return static_cast<quint8>(ComboBox_AccessLevel->currentData().toUInt());
}

void TFrm_User::SelectAccessLevel(quint8 ALevel) {
  ComboBox_AccessLevel->setCurrentIndex(ComboBox_AccessLevel->findData(ShownAccessLevel(ALevel)));
}

quint8 TFrm_User::AccessLevelToStore(quint8 AStored) const {
  const quint8 selected = SelectedAccessLevel();
  return selected == ShownAccessLevel(AStored) ? AStored : selected;
}

TUserRec TFrm_User::RecordFromFields() const {
  TUserRec rec;
  rec.UserName = Edit_Name->text();
  rec.FullName = Edit_FullName->text();
  rec.AccessLevel = SelectedAccessLevel();
  rec.Telephone = Edit_Phone->text();
  rec.Fax = Edit_Fax->text();
  rec.EMail = Edit_Email->text();
  return rec;
}

void TFrm_User::ConfirmChanges() {
  if (!FList)
    throw EFrm_User(QStringLiteral("No user list was given to the dialog."));
  TrimFields();
  CheckNameLevelAndEmail();
  CheckPasswords();
  if (FList->Exists(Edit_Name->text()))
    throw EFrm_User(NameInUse, Edit_Name);
  TUserRec rec = RecordFromFields();
  rec.SetPassword(Edit_Password->text());
  FList->AddUser(rec, FActor);
  accept();
}

// ---- TFrm_EditUser ------------------------------------------------------------------

TFrm_EditUser::TFrm_EditUser(QWidget *AParent) : TFrm_User(AParent) {
  setObjectName(QStringLiteral("Frm_EditUser"));
  setWindowTitle(QStringLiteral("Edit User Details"));
  Label_Password->setText(QStringLiteral("New Password:"));
}

void TFrm_EditUser::Setup(TUserList *AList, int AIndex, const TActingUser &AActor, bool AReadOnly,
                          bool ALockNameAndLevel) {
  SetUserList(AList, AActor);
  FIndex = AIndex;
  FChanged = false;
  const TUserRec &user = AList->Items(AIndex);
  Edit_Name->setText(user.UserName);
  Edit_FullName->setText(user.FullName);
  Edit_Phone->setText(user.Telephone);
  Edit_Fax->setText(user.Fax);
  Edit_Email->setText(user.EMail);
  Edit_Password->clear();
  Edit_ConfirmPassword->clear();
  SelectAccessLevel(user.AccessLevel);
  if (AReadOnly) {
    for (QLineEdit *edit : {Edit_Name, Edit_FullName, Edit_Phone, Edit_Fax, Edit_Email, Edit_Password,
                            Edit_ConfirmPassword})
      edit->setReadOnly(true);
    ComboBox_AccessLevel->setEnabled(false);
    But_OK->hide();
    But_Cancel->setText(QStringLiteral("&Close"));
    setWindowTitle(QStringLiteral("View User Details"));
    return;
  }
  const bool mayChangeLevel = AActor.AccessLevel == alSupervisor && AActor.ID != user.ID && !ALockNameAndLevel;
  ComboBox_AccessLevel->setEnabled(mayChangeLevel);
  Edit_Name->setEnabled(mayChangeLevel);
}

bool TFrm_EditUser::Unchanged(const TUserRec &AUser) const {
  const QString password = Edit_Password->text();
  return Edit_Name->text() == AUser.UserName && Edit_FullName->text() == AUser.FullName &&
         Edit_Phone->text() == AUser.Telephone && Edit_Fax->text() == AUser.Fax && Edit_Email->text() == AUser.EMail &&
         AccessLevelToStore(AUser.AccessLevel) == AUser.AccessLevel &&
         (password.isEmpty() || AUser.CheckPassword(password));
}

void TFrm_EditUser::ConfirmChanges() {
  if (!FList)
    throw EFrm_User(QStringLiteral("No user list was given to the dialog."));
  const TUserRec user = FList->Items(FIndex);
  TrimFields();
  if (Unchanged(user)) {
    accept();
    return;
  }
  CheckNameLevelAndEmail();
  const int other = FList->IndexOf(Edit_Name->text());
  if (other >= 0 && FList->Items(other).ID != user.ID)
    throw EFrm_User(NameInUse, Edit_Name);
  const bool newPassword = !Edit_Password->text().isEmpty();
  if (newPassword)
    CheckPasswords();
  TUserRec rec = RecordFromFields();
  rec.ID = user.ID;
  rec.AccessLevel = AccessLevelToStore(user.AccessLevel);
  if (newPassword)
    rec.SetPassword(Edit_Password->text());
  else {
    rec.Password = user.Password;
    rec.DefaultPassword = user.DefaultPassword;
  }
  FIndex = FList->UpdateUser(FIndex, rec, FActor);
  FChanged = true;
  accept();
}

void ShowUserDetails(const QString &AName) {
  TUserList users;
  users.Load();
  const int index = users.IndexOf(AName);
  if (index < 0)
    return;
  TFrm_EditUser form;
  form.Setup(&users, index, TActingUser{}, true);
  form.exec();
}
