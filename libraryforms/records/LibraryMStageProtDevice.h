#pragma once

#include "libraryforms/records/LibraryProtectionDevices.h"

#include <QByteArray>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTabBar>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMsBase;
class TMsCurve;
class TMsCurvePage;
class TMsDevice;
class TMsNetDevice;
class TMsNetGraphDevice;
class TMsSetting;
class TMsSettingEditor;
class TMsStage;
class TqvMPGraphBox;

// Asks before a page control's current tab moves by mouse, key or wheel: a refused move
// leaves the tab where it was. Qt moves the tab first and tells afterwards, too late to keep
// a page whose entries fail their check.
class TTabChangeGuard : public QObject {
  Q_OBJECT
public:
  // Asked with the index about to become current; false keeps the current tab.
  TTabChangeGuard(QTabWidget *pages, std::function<bool(int index)> changing);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The tab a step from the current one reaches, over hidden and disabled tabs; -1 for none.
  int Step(int delta) const;
  bool MayChange(int index) const;
  // The tab bar, taken once: the tab widget tells of its own going through the bar's events,
  // when it is no longer a tab widget to ask.
  QPointer<QTabBar> FBar;
  std::function<bool(int)> FChanging;
};

// The selection of the device tree: asks before the current node moves, so the page of the
// node being left can be checked and kept when its entries fail.
class TMsTreeSelectionModel : public QItemSelectionModel {
  Q_OBJECT
public:
  using QItemSelectionModel::QItemSelectionModel;
  // Asked with the node about to become current; false keeps the selection.
  std::function<bool(const QModelIndex &next)> OnChanging;

  void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
  void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
  void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;

private:
  bool MayMoveTo(const QModelIndex &index) const;
  bool FSettingCurrent = false;
};

// What a node of the device tree stands for.
enum TMsNodeKind { nkDevice = 0, nkStage = 1, nkCurve = 2 };

// The library record form of multi-stage protection devices (relays and trip units): a tree
// of the device, its stages and their curves beside the pages that edit the node chosen. The
// form edits a device model in memory and on Accept the model writes the key and every row of
// the new version; the form writes no column itself. It is the base of the relay and
// trip-unit forms, which create the model objects of their kind and give the pick-up choices
// of their kind.
class TLibraryMStageProtDeviceForm : public TLibraryProtectionForm {
  Q_OBJECT
public:
  // The subclass form creates the device instance that draws the characteristic, the working
  // device and the device as the key stood (both of the subclass's device class).
  TLibraryMStageProtDeviceForm(std::unique_ptr<TMsNetDevice> netDevice, std::unique_ptr<TMsDevice> device,
                               std::unique_ptr<TMsDevice> orgDevice, QWidget *owner = nullptr);
  ~TLibraryMStageProtDeviceForm() override;

  // The slots of the library form.
  bool StartNewRec() override;
  bool CopyToNewDataRecord() override;
  bool RecordHasChanged() override;
  bool ValidateRecord() override { return EntriesValidated(); }
  bool LoadWindow() override;
  void OKBtnClick() override;

  // The check of the page now shown, as when the selection leaves its node.
  bool EntriesValidated();

  // The form's own slots, overridden by the relay and trip-unit forms.
  virtual void AddPickupChoices() = 0;
  virtual void ApplyPanelSettings();
  virtual void ShowDeviceAttributes();
  virtual bool ReadDeviceAttributes();

  TMsDevice &Device() const { return *FDevice; }
  TMsDevice &OrgDevice() const { return *FOrgDevice; }
  TMsNetDevice &NetDevice() const { return *FNetDevice; }
  bool ViewMode() const { return EditMode == emView; }

  // --- the tree ---
  QTreeWidgetItem *RootNode() const;
  QTreeWidgetItem *SelectedNode() const;
  static TMsNodeKind NodeKind(const QTreeWidgetItem *node);
  static TMsBase *NodeItem(const QTreeWidgetItem *node);
  // The stage of the selected node (the node's own, or the parent's of a curve); none for the root.
  TMsStage *SelectedStage() const;
  TMsCurve *SelectedCurve() const;
  QTreeWidgetItem *StageNode(const TMsStage *stage) const;
  // Selects the node through the tree, so the page being left is checked as by a click.
  bool SelectNode(QTreeWidgetItem *node);
  // The label of the selected node follows a name being typed.
  void RenameSelectedNode(const QString &text);

  bool CanAddStage() const;
  bool CanAddCurve() const;
  void AddStage();
  // Adds a curve to the stage of the node; the new node is selected when asked.
  TMsCurve *AddCurve(QTreeWidgetItem *stageNode, bool select);

  // --- checks ---
  // Runs a value test of TmtCheck; when it fails, shows the page (index of the page control)
  // and the test's text, and focuses the control a moment later. False on failure.
  bool Check(const std::function<void()> &test, QWidget *control, QTabWidget *pages, int pageIndex);
  // A setting's own error read from the setting grid: shown with the item's page made active
  // and the grid focused.
  void ShowSettingError(const QString &text, int pageIndex);

  // --- the setting editor ---
  // Moves the group into the host, with its caption, shows the setting and enables it.
  void ShowSettingEditor(QWidget *host, const QString &caption, bool enabled, TMsSetting &setting);
  void EnableSettingEditor(bool enabled);
  // The setting takes what the group shows; raises EMsSetting when the grid holds values the
  // setting cannot take.
  void ReadSettingEditor(TMsSetting &setting);
  TMsSettingEditor &SettingEditor() const { return *FSettingEditor; }

  // --- the stage and curve pages ---
  void ShowStagePage();
  bool SaveStagePage();
  void ShowCurvePage();
  bool SaveCurvePage();
  TMsCurvePage &CurvePage() const { return *Pan_Curve; }

  // Handlers of the window.
  void FormShow();
  void TreeView1Change();
  bool TreeView1Changing(QTreeWidgetItem *next);
  void TreeView1Edited(QTreeWidgetItem *node, QString &text);
  void TreeView1KeyUp(int key);
  void PageControl1Change();
  bool PageControl1Changing();
  void PageControl2Change(int index);
  void Ed_KeyNameChange();
  void Ed_KeyNameExit();
  void Memo1Change();
  void Chk_ShowAllCurvesClick();
  void But_EditSettingsClick();
  void SettingsPanelClosed();
  void Tim_FocusTimer();
  // Stage page.
  void Ed_StageNameChange();
  void Chk_IsPickupMultiplierClick();
  void Chk_MinOperatingTimeClick();
  void Chk_CurrentLimitedClick();
  // Commands.
  void actAddStageExecute();
  void actAddCurveExecute();
  void actDeleteExecute();
  void actMoveUpExecute();
  void actMoveDownExecute();
  void actCopyExecute();
  void actPasteExecute();
  // Paste is offered by what the clipboard holds and the node selected.
  void UpdatePasteAction();

  // The most stages the device may have.
  int MaxStages = 10;
  QWidget *FocusControl = nullptr;
  bool NodeEditing = false;

  // Controls, by their names.
  QToolBar *ToolBar1;
  QAction *actAddStage, *actAddCurve, *actDelete, *actMoveUp, *actMoveDown, *actCopy, *actPaste;
  QToolButton *Tbut_Print, *TBut_PrintPreview, *TBut_SelectPrinter, *TBut_pdf, *TBut_Manual;
  QMenu *PopupMenu1;
  QSplitter *Splitter1;
  QWidget *Pan_TreeView;
  QTreeWidget *TreeView1;
  QWidget *Pan_Pages;
  // PageControl1 (the base's) holds the device pages; TabSheet1 "Device Attributes".
  QGroupBox *Gb_1;
  QLabel *Lab_KeyName, *Lab_KeyDesc, *Lab_Manufacturer;
  QLineEdit *Ed_KeyName, *Ed_KeyDesc;
  QGroupBox *Gb_Manufacturer;
  QComboBox *Cbo_Manufacturer;
  QGroupBox *GroupBox3;
  QCheckBox *Chk_Phase, *Chk_Earth, *Chk_InterlockStages, *Chk_InterlockingCanChange;
  // The column of the device page the relay and trip-unit forms add their groups to.
  QWidget *Pan_DeviceAttributes;
  QWidget *TabSheet2;
  QWidget *Pan_DeviceGraph;
  QGroupBox *Gb_DeviceGraph;
  QCheckBox *Chk_ShowAllCurves;
  QPushButton *But_EditSettings;
  QPlainTextEdit *Memo1;
  TPageControl *PageControl2;
  QWidget *Tab_Stage;
  QWidget *Tab_Curve1;
  // The stage page.
  QWidget *Pan_StageName;
  QGroupBox *Gb_StageName, *Gb_TsLabel;
  QLabel *Lab_StageName, *Lab_TsLabel;
  QLineEdit *Ed_StageName;
  QComboBox *Cbo_TsLabel;
  QCheckBox *Chk_IsPickupMultiplier;
  QWidget *Pan_StageSetting;
  QGroupBox *Gb_DefaultCurve;
  QLabel *Lab_DefaultCurve, *Lab_StagePickup, *Lab_MinOperatingTime, *Lab_CurrentLimit;
  QComboBox *Cbo_DefaultCurve, *Cbo_StagePickup;
  QCheckBox *Chk_CanBeDisabled, *Chk_MinOperatingTime, *Chk_CurrentLimited;
  QLineEdit *Ed_MinOperatingTime, *Ed_CurrentLimit;
  // The curve page, moved onto the tab of the curve shown.
  TMsCurvePage *Pan_Curve;
  TqvMPGraphBox *DeviceGraph = nullptr;
  QTimer *Tim_Focus;

protected:
  // The pick-up list of the stage page is being built: adds an entry of a text and a pick-up.
  void AddPickupChoice(const QString &text, int pickup);
  // Adds a group of the kind's own to the device page, below the form's groups.
  void AddDeviceGroup(QWidget *group);
  // A sunken line in GroupBox3 that separates the kind's values from the element flags and
  // from each other; the caller places it.
  QFrame *NewBevel(const char *name);
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct TClipboardCopy;
  struct TClipboardContent {
    bool Own = false;   // the clipboard holds this window's data
    bool Stage = false; // ... the stage copied last, kept as it stood
    bool Curve = false; // ... the curve copied last, kept as it stood
  };
  void FormCreate();
  void BuildDevicePages();
  void BuildStagePage();
  void BuildToolBar();
  QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, TMsNodeKind kind, TMsBase *item);
  void BuildTree();
  // The children of the node follow the list of the model, in number order.
  void SyncNodes(QTreeWidgetItem *parent);
  bool CheckShownPage();
  bool CheckNode(const QTreeWidgetItem *node);
  void ShowDevicePages();
  void ShowItemPages(QTreeWidgetItem *node);
  void FillPickupList(const TMsStage &stage);
  bool CanStageBeDisabled(const TMsStage &stage) const;
  // The setting the setting editor shows: the stage's default current setting, or the curve's
  // time setting while its time-setting page is shown and its current setting otherwise.
  TMsSetting *EditedSetting() const;
  bool EditedSettingIsDefiniteTime() const;
  void SettingTypeChosen(int type);
  void EnableStageControls();
  void PassChangesToCurves(TMsStage &stage);
  void EnableMoveActions(int number, int count);
  void DeleteNode(QTreeWidgetItem *node);
  void DeleteStage(TMsStage *stage);
  void DeleteCurve(TMsStage *stage, TMsCurve *curve);
  bool CanDeleteNode(const QTreeWidgetItem *node) const;
  void MoveSelected(bool up);
  void RefreshDeviceGraph();
  void PasteStage();
  void PasteCurve();
  void ClearOwnClipboard();
  TClipboardContent ClipboardContent() const;
  bool SaveDevice();

  std::unique_ptr<TMsNetDevice> FNetDevice;
  std::unique_ptr<TMsDevice> FDevice;
  std::unique_ptr<TMsDevice> FOrgDevice;
  std::unique_ptr<TMsNetGraphDevice> FGraphDevice;
  std::unique_ptr<TMsSetting> StageSettingCopy;
  QString StageTimeLabelCopy;
  TMsSettingEditor *FSettingEditor;
  TMsTreeSelectionModel *FSelection;
  std::unique_ptr<TClipboardCopy> FClipboardCopy;
  // Tells this window's clipboard data from another window's.
  int FWindowIdentity;
  bool FPanelOpen = false;
  // The tree is being rebuilt by the form: its selection moves without a check.
  bool FTreeUpdating = false;
};

// A unique name of a copy among names: the source's name cut to leave room for "_" + k, the
// first k from 1 that no other item has (case ignored); at most 12 characters.
QString UniqueCopyName(const QString &source, const std::function<bool(const QString &)> &taken);
