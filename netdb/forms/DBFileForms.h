#pragma once

#include "netdb/forms/DBForm.h"

class TqvDbNameEdit;

// Moves a database's files into another folder. Nothing moves when a file of the same name
// is there already; a move that fails part way moves back what it moved.
class TMoveDBForm : public TDBForm {
public:
  explicit TMoveDBForm(QWidget *parent = nullptr);
  QLabel *Lab_NewLoc;
  QLineEdit *Ed_NewLoc;
  QPushButton *But_Bro_Loc;
  void FormShow() override;
  bool AllowUnusableLibrary() const override { return true; }
  void But_Bro_LocClick();
  void But_ActionClick();

protected:
  void DatabaseChosen() override;
};

// Renames a database's files; a clash or a failure part way renames back what it renamed.
class TRenameDBForm : public TDBForm {
public:
  explicit TRenameDBForm(QWidget *parent = nullptr);
  QLabel *Lab_NewName;
  TqvDbNameEdit *Ed_NewName;
  void FormShow() override;
  void Ed_NewNameChange();
  void But_ActionClick();

protected:
  void DatabaseChosen() override;
};

// Copies a database's files into another folder, under a new name when one is given. A
// database of the target name there is refused before anything is copied; a copy that fails
// part way removes its copies.
class TCopyDBForm : public TDBForm {
public:
  explicit TCopyDBForm(QWidget *parent = nullptr);
  QLabel *Lab_Loc;
  QLineEdit *Ed_Loc;
  QPushButton *But_Bro_Loc;
  QLabel *Lab_NewName;
  TqvDbNameEdit *Ed_NewName;
  void FormShow() override;
  void But_Bro_LocClick();
  void But_ActionClick();

protected:
  void DatabaseChosen() override;
};

// The move (0), rename (1) or copy (2) form of a kind of database ("Network" or "Library"),
// shown modally.
void ShowDatabaseFileForm(int operation, const QString &kind, QWidget *parent);
