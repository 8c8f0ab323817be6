#pragma once

#include "components/foundation/Frm_Fade.h"
#include "components/qvFileColl.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <memory>

class QAction;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMenu;
class TKavroInfo;

// The shell's special folders that have a Linux counterpart: the file system's root as
// My Computer, the user's documents and desktop. The others (Network, Printers, Control
// Panel, Recycle Bin) have no folder here and are not offered.
class TWindowsFolders {
public:
  struct TItem {
    QString Path; // with its trailing separator
    QString DisplayName;
  };
  TWindowsFolders();

  const std::vector<TItem> &Items() const { return FItems; }
  const TItem &MyComputer() const { return FItems[0]; }
  const TItem &MyDocuments() const { return FItems[1]; }
  const TItem &Desktop() const { return FItems[2]; }

  bool IsSpecialFolder(const QString &AText) const;
  bool IsDesktop(const QString &AText) const { return Names(Desktop(), AText); }
  bool IsMyComputer(const QString &AText) const { return Names(MyComputer(), AText); }
  bool IsMyDocuments(const QString &AText) const { return Names(MyDocuments(), AText); }
  bool IsBrowsableFolder(const QString &AText) const;
  static bool IsDriveRoot(const QString &APath);
  QString PathToDisplayName(const QString &APath) const;
  QString DisplayNameToPath(const QString &AName) const;

private:
  static bool Names(const TItem &AItem, const QString &AText);
  std::vector<TItem> FItems;
};

// The hints that say why a folder was refused.
TFrm_Fade *MakeSystemFolderHint(QWidget *AHost);
TFrm_Fade *MakeReadOnlyFolderHint(QWidget *AHost);
TFrm_Fade *MakeApostropheFolderHint(QWidget *AHost);

// Asks for the name of a new folder, or the new name of a folder.
class TFrm_FolderName : public QDialog {
  Q_OBJECT
public:
  // With AOldName the dialog renames: it shows the old name and pre-fills the new one.
  TFrm_FolderName(QWidget *AParent, const QString &APath, const QString &AOldName = QString());
  QString FolderName() const;

public slots:
  void But_OKClick();

private:
  QString FPath;
  QLineEdit *Edit_Name;
};

// A folder tree that refuses folders the suite must not use: the installation's own and
// its non-selectable folders, folders with an apostrophe in their path, read-only folders
// (unless allowed) and, when asked, paths too long for the database engine. The chosen
// folder shows in a label beside the tree.
class TQelShellTreeView : public QTreeView {
  Q_OBJECT
public:
  using TFolderChanged = std::function<void(const QString &APath, bool ASpecial)>;

  // Raises an Exception for a missing owner or label.
  static TQelShellTreeView *CreateAtRunTime(QWidget *AOwner, QLabel *ALab_Folder, bool AnyFolder,
                                            bool ACheckNameLength, TFolderChanged AFolderChanged);
  TQelShellTreeView(QWidget *AOwner, QLabel *ALab_Folder, bool AnyFolder, bool ACheckNameLength,
                    TFolderChanged AFolderChanged);
  ~TQelShellTreeView() override;

  bool AllowReadOnlyFolders() const { return FAllowReadOnlyFolders; }
  void SetAllowReadOnlyFolders(bool AValue);
  void SetPopupMenuEnabled(bool AValue) { FPopupMenuEnabled = AValue; }
  void SetAllowNewFolder(bool AValue);
  void SetAllowRename(bool AValue);
  // Called after a refused selection instead of the return to the previous folder.
  std::function<void(const QString &APath)> OnFolderRefused;

  // Selects the folder in the tree; the choosing rules run as for a person's choice.
  virtual void SelectFolder(const QString &APath);
  // The path of the selected folder; empty without one.
  QString SelectedPath() const;

  static bool IsFolderWritable(const QString &AFolder);
  // The refusal tests; each shows its hint when it refuses.
  bool RefuseApostropheFolder(const QString &APath);
  bool IsNonSelectableFolder(const QString &APath);
  void LoadNonSelectableFolders();
  // False for ".zip" and ".cab" files.
  static bool HideArchiveFiles(const QString &AFileName);

  const TWindowsFolders &WindowsFolders() const { return FWindowsFolders; }
  QMenu *PopupMenu() const { return FPopupMenu; }
  // Sets the menu's items for the selected folder, as when it opens.
  void UpdatePopupMenu();
  TFrm_Fade *OpenHint() const { return FHint; }

protected:
  virtual void FolderAccepted(const QString &APath);
  virtual QString GetDefaultFolder() const;
  virtual bool CanRename(const QString &APath) const;
  virtual bool GetAutoExpand() const { return false; }
  virtual bool GetShowLines() const { return false; }
  // Refreshes the appearance once the subclass is complete.
  void ApplyViewSettings();

  void contextMenuEvent(QContextMenuEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
  void showEvent(QShowEvent *event) override;

private:
  // Scrolls the chosen folder into view once the view has its size.
  void ShowCurrentLater();
  // Scrolls the chosen folder's whole name into view, as far as the view is wide enough.
  void ShowCurrent();
  void FolderChosen(const QString &APath);
  bool Refused(const QString &APath);
  void ShowHint(TFrm_Fade *AHint);
  void ExpandClick();
  void NewFolderClick();
  void RenameClick();
  QModelIndex IndexOfPath(const QString &APath) const;

  QLabel *FLab_Folder;
  TFolderChanged FFolderChanged;
  TWindowsFolders FWindowsFolders;
  QFileSystemModel *FModel;
  QStringList FInstallFolders;
  QStringList FNonSelectableFolders;
  QMenu *FPopupMenu;
  QAction *FExpandItem;
  QAction *FNewFolderItem;
  QAction *FRenameItem;
  QAction *FPropertiesItem;
  QPointer<TFrm_Fade> FHint;
  bool FAnyFolder;
  bool FCheckNameLength;
  // The folder chosen by the program is kept in view until the user moves about the tree.
  bool FKeepCurrentInView = false;
  bool FAllowReadOnlyFolders = true;
  bool FPopupMenuEnabled = false;
  bool FChoosing = false;
};

// The product's tree: starts in the networks folder, keeps the networks and libraries
// folders from being renamed, and marks folders that hold a network database or a library.
class TKavroShellTreeView : public TQelShellTreeView {
  Q_OBJECT
public:
  TKavroShellTreeView(QWidget *AOwner, QLabel *ALab_Folder, bool AnyFolder, bool ACheckNameLength,
                      TFolderChanged AFolderChanged);
  ~TKavroShellTreeView() override;
  void SelectFolder(const QString &APath) override;

protected:
  void FolderAccepted(const QString &APath) override;
  QString GetDefaultFolder() const override;
  bool CanRename(const QString &APath) const override;
  bool GetAutoExpand() const override;
  bool GetShowLines() const override;

private:
  std::unique_ptr<TqvFileColl> FFileColl;
  std::unique_ptr<TKavroInfo> FKavroInfo;
};

bool HasFileOfKind(TqvFileColl &AFileColl, const QString &AKind);
bool FolderHasLibrary(TqvFileColl &AFileColl);
bool FolderHasNetworkDatabase(TqvFileColl &AFileColl);
