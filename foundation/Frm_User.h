#pragma once

#include "foundation/UserList.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// A check of a user dialog that failed; making it puts the keyboard focus on the control
// to correct.
class EFrm_User : public Exception {
public:
  EFrm_User(const QString &AMessage, QWidget *AFocusControl = nullptr);
};

// "Add New User": adds a user to a list handed to it before it is shown.
class TFrm_User : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_User(QWidget *AParent = nullptr);

  // The list to add to and who adds.
  void SetUserList(TUserList *AList, const TActingUser &AActor);

  QLabel *Label_Password;
  QLineEdit *Edit_Name;
  QComboBox *ComboBox_AccessLevel;
  QLineEdit *Edit_FullName;
  QLineEdit *Edit_Phone;
  QLineEdit *Edit_Fax;
  QLineEdit *Edit_Email;
  QLineEdit *Edit_Password;
  QLineEdit *Edit_ConfirmPassword;
  QPushButton *But_OK;
  QPushButton *But_Cancel;

public slots:
  void But_OKClick();
  void But_CancelClick();

protected:
  // The work of OK; a failed check raises EFrm_User.
  virtual void ConfirmChanges();
  void TrimFields();
  // Name given, access level chosen, e-mail valid.
  void CheckNameLevelAndEmail();
  // A password given and confirmed.
  void CheckPasswords();
  quint8 SelectedAccessLevel() const;
  void SelectAccessLevel(quint8 ALevel);
  // The selected level, or the stored one when the list still shows what it was set up with:
  // a level the list does not offer is kept until the user picks another.
  quint8 AccessLevelToStore(quint8 AStored) const;
  TUserRec RecordFromFields() const;

  TUserList *FList = nullptr;
  TActingUser FActor;
};

// "Edit User Details": one user of a list for editing or, read-only, for viewing.
class TFrm_EditUser : public TFrm_User {
  Q_OBJECT
public:
  explicit TFrm_EditUser(QWidget *AParent = nullptr);

  // Fills the fields from the user at AIndex of the list. With the name and level locked
  // only the other details can change.
  void Setup(TUserList *AList, int AIndex, const TActingUser &AActor, bool AReadOnly, bool ALockNameAndLevel = false);
  // Whether OK applied changes to the user.
  bool Changed() const { return FChanged; }

protected:
  void ConfirmChanges() override;

private:
  bool Unchanged(const TUserRec &AUser) const;
  int FIndex = -1;
  bool FChanged = false;
};

// Shows the details of a user of the configuration database read-only, when there is one.
void ShowUserDetails(const QString &AName);
