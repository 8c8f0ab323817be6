#pragma once

#include "netdb/ExplorerTree.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TFormStatePersist;
class TNetworkStateWindow;
class TSaveWindow;
class TSelectionForm;
class TZipArchiveLibManager;

// A node of the explorer's tree: the item owns the record of what it stands for.
class TExplorerItem : public QTreeWidgetItem {
public:
  explicit TExplorerItem(const TExplorerNodeRec &rec) : Rec(rec) {}
  TExplorerNodeRec Rec;
};

// The explorer's tree: drags networks between the two windows of a pair, in a format of its
// own that only the other window of the pair accepts.
class TExplorerTreeWidget : public QTreeWidget {
public:
  explicit TExplorerTreeWidget(TSelectionForm &form);
  static constexpr const char *NetworkMimeType = "application/x-kavro-explorer-network";

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  bool AcceptsDragFrom(const QObject *source) const;
  TSelectionForm &FForm;
  QPoint FPressAt;
};

// The network database explorer: every network of a database, its data states by descent
// and the studies stored for each state. One form serves several commands, each in a mode:
//   1 explorer, 2 results of another study, 3 save as, 4 delete from the database,
//   5 and 6 the windows of a copy pair, 7 the archive window of an archive pair,
//   8 save into another database, 9 export.
class TSelectionForm : public QDialog {
public:
  explicit TSelectionForm(QWidget *parent = nullptr);
  ~TSelectionForm() override;

  int Mode() const { return FMode; }
  const QString &DatabaseName() const { return FDatabaseName; }
  // With its trailing separator.
  const QString &DatabaseFolder() const { return FDatabaseFolder; }
  void SetDatabase(const QString &name, const QString &folder);
  const TExplorerNodeRec &Target() const { return FTarget; }

  // Stores the mode, builds the tree and prepares the buttons; false when the form is not to
  // be shown (results asked for a state without any).
  bool SetMode(const TExplorerNodeRec &target, int mode);
  void BuildTree();
  void RefreshTree();
  void RememberExpandedNodes();
  void RestoreExpandedNodes();
  bool Building() const { return FBuilding; }

  QWidget *Panel1;
  QLabel *HeaderLabel;
  QGroupBox *DSGroupBox;
  QRadioButton *DSRadioButton;
  QRadioButton *NetRadioButton;
  QLabel *NameLabel;
  QLineEdit *NameEdit;
  QLabel *DSLabel;
  QLineEdit *DSEdit;
  TExplorerTreeWidget *TreeView;
  QPushButton *LoadButton;
  QPushButton *MemoButton;
  QPushButton *RenameButton;
  QPushButton *HideButton;
  QPushButton *ZipButton;
  QMenu *PopupMenu1;
  QAction *puOpen;
  QAction *puRename;
  QAction *puExpand;

  TExplorerItem *Selected() const;
  // The items in tree order.
  std::vector<TExplorerItem *> Items() const;

  void TreeViewChange(TExplorerItem *item);
  bool TreeViewChanging(TExplorerItem *item) const;
  void LoadButtonClick();
  void MemoButtonClick();
  void RenameButtonClick();
  // Whether the node may be edited; tells the user why not.
  bool TreeViewEditing(TExplorerItem *item);
  // The text typed in place for the item.
  void TreeViewEdited(TExplorerItem *item, const QString &typed);
  void HideButtonClick();
  void ZipButtonClick();
  void NetRadioButtonClick();
  void DSRadioButtonClick();
  void PopupMenu1Popup();
  void puExpandClick();
  void DeleteSelected();
  bool DragStartedHere = false;
  // Copies the network of a node of this window's tree into the other window's database.
  void TreeViewDragDrop(TSelectionForm &source, const TExplorerNodeRec &network);

  // The save modes: the window whose network is saved, and what runs when the save has ended.
  TSaveWindow *SaveWindow = nullptr;
  std::function<void(bool saved)> SaveEnded;
  // The results mode: the diagram window whose results are changed.
  TNetworkStateWindow *ResultsWindow = nullptr;
  // Keeping the set-ups of deleted studies is asked each time.
  bool DeleteSetupToo = true;
  // The archive window's manager of the archive's library, into which copied networks take the
  // library keys they use; none in other windows.
  TZipArchiveLibManager *ArchiveLibManager() const { return FArchiveLibManager.get(); }
  void PrepareArchiveLibrary();
  // Whether the form builds its tree from the working copies of open states.
  bool UsesWorkingCopies() const { return FMode <= 5 || FMode == 9; }

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  friend class TExplorerTreeWidget;
  void ExplorerSetup();
  void ResultsSetup();
  bool SaveSetup();
  void DeleteSetup();
  void ExportSetup();
  void SelectTarget(const TExplorerNodeRec &target);
  void LayoutButtons();
  void SaveAction();
  void ExportAction();
  void OpenAction();
  void MarkForDelete(TExplorerItem *item);
  void SetSubtreeIcons(QTreeWidgetItem *item, bool marked);
  bool AskDelete(TExplorerItem *item, bool &keepSetup);
  bool CheckSaveNames();
  // The style's icons, looked up once for each build of the tree.
  struct TIcons {
    QIcon Network, DataState, Group, LoadFlow, Study, Trash;
  };
  // The style's icons, looked up once and again after the style changes.
  void LookUpIcons();
  const QIcon &IconOf(const TExplorerNodeRec &rec) const;
  QList<QTreeWidgetItem *> MakeItems(const TExplorerForest &nodes) const;
  TIcons FIcons;
  int FMode = 0;
  TExplorerNodeRec FTarget;
  QString FDatabaseName;
  QString FDatabaseFolder;
  bool FBuilding = false;
  std::vector<TExplorerNodeRec> FExpanded;
  TExplorerItem *FPreviousDeleteNode = nullptr;
  bool FFirstDeleteChange = true;
  QString FEditedOldText;
  std::unique_ptr<TZipArchiveLibManager> FArchiveLibManager;
  TFormStatePersist *FormStatePersist1;
};

// The program-wide node the explorer selects when it opens: network, data state, study type
// and sequence.
TExplorerNodeRec &ExplorerTarget();
// The main explorer (modes 1 to 5 and 9) and the second explorer of a pair or of the save
// into another database; null when not open.
TSelectionForm *MainExplorer();
TSelectionForm *SecondExplorer();

// Opens the main explorer in mode 1, 2, 4, 5 or 9 (modes 4 and 9 modally).
void ShowDatabaseExplorer(int mode);
// Rebuilds the main explorer's tree, keeping its expanded nodes.
void RefreshDatabaseExplorer();
void RefreshDatabaseExplorerAfterSave();
// The mode of the main explorer; 0 when none is open.
int DatabaseExplorerMode();
// Closes both explorers.
void CloseDatabaseExplorers();
// The Save As dialog of the window's network state with a choice preselected (0 and 2 a new
// data state, 1 only a new network); true when a save was started, whose end runs ended.
bool ShowSaveNetworkAsDialog(TSaveWindow &window, int networkId, int stateId, int choice,
                             std::function<void(bool saved)> ended);
// The save of the window's network as a new network of another database.
bool ShowSaveToAnotherDatabaseDialog(TSaveWindow &window, int networkId, int stateId, const QString &folder,
                                     const QString &name, std::function<void(bool saved)> ended);
// Opens the second explorer beside the main one on another database: kind 6 copies networks
// between the two, kind 7 builds an archive.
void ShowDatabaseExplorerPair(int kind, const QString &name, const QString &folder);
