#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TFormStatePersist;
class TKavroShellTreeView;
class TqvDbNameEdit;

// The dialog in which the user picks a network database in a folder or names a new one: to
// open or create the current database, to pick another one, to pick any existing one, to
// name a new one, or to delete an empty one.
class TDBSelectionForm : public QDialog {
public:
  enum TVariant { OpenOrNew = 0, DeleteEmpty = 1, PickExisting = 2, NameNew = 3 };

  explicit TDBSelectionForm(QWidget *parent = nullptr);
  ~TDBSelectionForm() override;

  TVariant Variant = OpenOrNew;
  // OpenOrNew only: start with "Create New Database" chosen.
  bool CreateFirst = false;
  // The database chosen must be another than the current one, and the working folder is
  // kept.
  bool OtherDatabase = false;

  QGroupBox *Gb_DbSel;
  QRadioButton *SelRadioButton;
  QRadioButton *NewRadioButton;
  QGroupBox *Gb_DbName;
  QLabel *Label1;
  TqvDbNameEdit *NameEdit;
  QGroupBox *Gb_DeleteMsg;
  QLabel *Lab_Folder;
  TKavroShellTreeView *Tree;
  QTreeWidget *Listview;
  QSplitter *Splitter1;
  QPushButton *But_NewFolder;
  QPushButton *LoadButton;
  QPushButton *CancelButton;

  // The folder shown, with its trailing separator, and the name chosen (trimmed).
  const QString &Folder() const { return FFolder; }
  QString DatabaseName() const;

  void FormShow();
  void FolderSelected(const QString &path, bool special);
  void RefreshDatabaseList();
  void SelRadioButtonClick();
  void ListviewChanging(QTreeWidgetItem *item);
  void LoadButtonClick();

  // Makes a network database from the templates (with a library of the same name when
  // asked); false, having told the user and removed what it made, when it could not.
  static bool CreateDB(const QString &name, const QString &folder, bool withLibrary);
  // Deletes the working tables from the working folder.
  static void ClearWorkingDir();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void SetFolder(const QString &path, bool usable);
  bool IsCurrentDatabase(const QString &name) const;
  QString FFolder;
  bool FClosing = false;
  TFormStatePersist *FormStatePersist1;
};

// The database selection dialog, open or new: with "Create New Database" the database is
// made; unless otherDatabase, the chosen one is made current and the explorer shown. False
// on Cancel (which closes the explorer) or when the database could not be made.
bool SelectDatabaseDialog(bool otherDatabase, QString &name, QString &folder, bool createFirst);
// Picks an existing database; true with its name and folder.
bool SelectExistingDatabaseDialog(QString &name, QString &folder);
// Names a new database and its folder without making it.
bool SpecifyNewDatabaseDialog(QString &name, QString &folder);
// Deletes an empty database the user picks.
void DeleteEmptyDatabaseDialog();
// Makes a network database (and its library when asked) from the templates.
bool CreateDatabaseFromTemplates(const QString &name, const QString &folder, bool withLibrary);
