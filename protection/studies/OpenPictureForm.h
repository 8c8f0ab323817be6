#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QFileInfo;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QStatusBar;
class QToolButton;
class TKavroShellTreeView;
class TqvImagePanel;

// An open dialog for pictures: a folder tree, the folder's pictures and a live preview of
// the one selected.
class TFrm_OpenPicture : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_OpenPicture(QWidget *owner = nullptr);
  ~TFrm_OpenPicture() override;

  void SetCaption(const QString &text) { setWindowTitle(text); }
  void SetMultiSelect(bool value);
  // Shows the dialog with the folder, when it exists, as the tree's root; true on Open, with
  // the full path of each selected file in the list's order.
  bool Execute(const QString &folder);
  void SetRootFolder(const QString &folder);
  QString GetRootFolder() const { return FRootFolder; }
  const QStringList &Files() const { return FFiles; }
  // Folders, and files whose whole extension is a picture's; never an archive.
  static bool AcceptPictureFile(const QFileInfo &info);
  // The folder the list shows.
  QString ListFolder() const;
  void SetListFolder(const QString &folder);
  // The names the list shows, in its order.
  QStringList ListedNames() const;

  QComboBox *Cbo_Folder;
  QAction *actUpOneLevel, *actViewLargeIcons, *actViewSmallIcons, *actViewList, *actViewDetails;
  QToolButton *But_UpOneLevel, *But_LargeIcons, *But_SmallIcons, *But_List, *But_Report;
  QStatusBar *StatusBar1;
  QLabel *Lab_Status;
  QWidget *Pan_Left;
  TKavroShellTreeView *ShellTree = nullptr;
  QListView *Lv_Shell;
  QLineEdit *Ed_FileName;
  QComboBox *Cbo_FileType;
  QPushButton *But_Open, *But_Cancel;
  QSplitter *Splitter1;
  QWidget *Pan_Right;
  TqvImagePanel *ImagePanel = nullptr;

public slots:
  void FormCreate();
  void FormShow();
  void Lv_ShellChange();
  void Lv_ShellDblClick(const QModelIndex &index);
  void actUpOneLevelExecute();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void SetViewStyle(QAction *action);
  QFileInfo InfoAt(const QModelIndex &index) const;

  QFileSystemModel *FModel;
  QSortFilterProxyModel *FFilter;
  QStringList FFiles;
  QString FRootFolder;
};
