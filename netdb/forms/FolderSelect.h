#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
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

// The lower part of a database chooser: the chosen folder's label, the folder tree beside a
// list of what the folder holds, and a row of buttons ending in OK (the default) and Cancel
// (which rejects). It is laid out below the form's own boxes, with the buttons given at the
// row's left, and the tree's width is kept with the form's state. The tree tells each folder
// chosen (special: one the suite does not store in) to folderChosen.
struct TFolderBrowser {
  QLabel *FolderLabel = nullptr;
  QSplitter *Splitter = nullptr;
  TKavroShellTreeView *Tree = nullptr;
  QTreeWidget *List = nullptr;
  QPushButton *Ok = nullptr;
  QPushButton *Cancel = nullptr;
  TFormStatePersist *State = nullptr;
};
TFolderBrowser AddFolderBrowser(QDialog &form, std::initializer_list<QWidget *> boxes, const char *listName,
                                const QStringList &headers,
                                std::function<void(const QString &path, bool special)> folderChosen,
                                std::initializer_list<QWidget *> leftButtons = {});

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
