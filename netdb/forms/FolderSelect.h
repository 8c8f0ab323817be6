#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QWidget;
class TFormStatePersist;
class TKavroShellTreeView;

// The folder selection dialog every part of the program uses: a tree of folders that refuses
// folders the suite must not use, the chosen folder shown below it.
class TKavroFolderSelectDialog : public QDialog {
public:
  explicit TKavroFolderSelectDialog(QWidget *parent = nullptr);

  QLabel *Lab_IntroText;
  QWidget *Pan_TreeViewContainer;
  QLabel *Lab_SelectedFolder;
  QPushButton *But_CreateFolder;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
  TKavroShellTreeView *Tree;
  QString StartFolder;

  // OK is offered for an ordinary folder, the desktop and the documents folder.
  void FolderSelected(const QString &path, bool special);

protected:
  void showEvent(QShowEvent *event) override;
};

struct TFolderRequest {
  QString IntroText;
  QString StartFolder;
  bool AllowNewFolder = false;
  bool AllowRename = false;
  bool AllowReadOnlyFolders = false;
};
// Shows the folder selection dialog; the chosen folder, empty when cancelled.
QString SelectFolder(const TFolderRequest &request);
// What SelectFolder runs: the dialog, unless a test put a chooser of its own in its place.
std::function<QString(const TFolderRequest &)> &FolderChooser();

// The form-state component of a form with a folder tree beside a list: the form's size and
// place, and the tree's width as the extra value "TreeViewWidth".
TFormStatePersist *PersistWithTreeWidth(QDialog &form, QSplitter &splitter, QWidget &tree);

// Asks for the folder and file name of an archive, and whether to delete what was zipped.
class TZipForm : public QDialog {
public:
  explicit TZipForm(QWidget *parent = nullptr);

  QLabel *Label1;
  QLineEdit *Edit1;
  QWidget *Panel5;
  QLabel *Lab_Folder;
  QCheckBox *DeleteData;
  QPushButton *OKButton;
  QPushButton *CancelButton;
  TKavroShellTreeView *Tree;
  QString StartFolder;
  bool DeleteChoice = false;

  // The archive the form would confirm: the folder and the name with the extension ".zip".
  QString Target() const;
  void FolderSelected(const QString &path, bool special);
  void Edit1Change();
  void OKButtonClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void UpdateOK();
  bool FFolderUsable = false;
};

// The zip form; true when the user confirmed, with the choice, folder and name given back.
bool ShowZipForm(const QString &caption, bool showDelete, bool &deleteChoice, QString &fileName, QString &folder);
