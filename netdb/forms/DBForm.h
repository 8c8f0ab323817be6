#pragma once

#include "platform/base/Exception.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

KAVRO_EXCEPTION(EDBForm, Exception)

// The choosers the database file-operation forms select with: the database selection dialog
// (its plain selection variant) and the library selector. The parts that build them install
// them; until then a form's Select button is disabled.
struct TDatabaseChoosers {
  std::function<bool(QString &folder, QString &name)> SelectNetworkDatabase;
  // allowUnusable: a library marked as possibly unusable may be chosen.
  std::function<bool(bool allowUnusable, QString &folder, QString &name)> SelectLibrary;
};
TDatabaseChoosers &DatabaseChoosers();

// The base of the forms that act on a whole network database or library as a set of table
// files: its kind and the endings of its files, the chosen database's name, folder and files.
class TDBForm : public QDialog {
public:
  enum TOperation { opCopy = 0, opRename = 1, opMove = 2, opZip = 3 };

  explicit TDBForm(TOperation operation, QWidget *parent = nullptr);

  // "Network" or "Library"; any other kind leaves no endings and is refused when shown.
  void SetDatabaseKind(const QString &kind);
  const QString &Kind() const { return FKind; }
  TOperation Operation() const { return FOperation; }
  const QStringList &Suffixes() const { return FSuffixes; }
  const QStringList &Files() const { return FFiles; }
  const QString &DatabaseName() const { return FDatabaseName; }
  // With its trailing separator.
  const QString &DatabaseFolder() const { return FFolder; }

  QLabel *Lab_File;
  QLineEdit *Ed_File;
  QPushButton *But_Sel_File;
  QPushButton *But_Action;
  QPushButton *But_Close;

  virtual void FormShow();
  virtual void But_Sel_FileClick();
  virtual bool AllowUnusableLibrary() const { return false; }
  // Fills the file list of the chosen database; raises EDBForm naming the first missing file.
  // A database that another running copy of the program has open is refused for a rename or
  // a move, after offering its users: false, the file list unchanged.
  bool CollectDatabaseFiles();
  // The folder the database goes to, chosen by the user (new folders allowed); false when
  // cancelled.
  bool ChooseDestinationFolder();
  // With its trailing separator.
  const QString &NewFolder() const { return FNewFolder; }
  void SetNewFolder(const QString &folder);
  // The longest new name of the database in its folder.
  int GetNewNameLimit() const;

protected:
  void showEvent(QShowEvent *event) override;
  // The step after a database was chosen.
  virtual void DatabaseChosen() {}
  void SetDatabase(const QString &folder, const QString &name);
  void ClearFiles() { FFiles.clear(); }

private:
  TOperation FOperation;
  QString FKind;
  QStringList FSuffixes;
  QStringList FFiles;
  QString FDatabaseName;
  QString FFolder;
  QString FNewFolder;
};
