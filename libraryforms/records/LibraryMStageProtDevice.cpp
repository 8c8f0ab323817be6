/*
 * Runs the library window in which a multi-stage protection device is edited: a tree with the
 * device, its stages and their curves on the left, and the pages of the current node on the right.
 * Tree and pages work on one model, FDevice, while FOrgDevice keeps the record as loaded for
 * comparison and FNetDevice works on a clone for the graph. Before the current node changes, the
 * shown page is read into the model and checked, and a failed check refuses the move; afterwards
 * the new node's page is filled. Nodes hold the addresses of model items, so a command that alters
 * a list must call SyncNodes before the nodes are used again.
 */
#include "libraryforms/records/LibraryMStageProtDevice.h"

#include "components/foundation/mtCheck.h"
#include "components/dataforms/DBControls.h"
#include "components/dataforms/FrmToolbar.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "libraryforms/DocListForm.h"
#include "libraryforms/records/LibraryKeyFilters.h"
#include "libraryforms/records/LibraryMStageCurvePage.h"
#include "libraryforms/records/MsSettingEditor.h"
#include "netdb/WorkingSet.h"
#include "network/core/ClipboardFormats.h"
#include "protection/models/Frm_MsControlPanel.h"
#include "protection/models/charts/MsNetGraphDevice.h"
#include "protection/models/charts/qvMPGraphBox.h"
#include "protection/models/core/MsDevice.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/MsNetStage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace {

// The data kept in column 0 of a node: its kind, and the address of its model item stored as an
// integer. The node does not own the item, so the address is good only while the model's list
// holds that item.
constexpr int NodeKindRole = Qt::UserRole;
constexpr int NodeItemRole = Qt::UserRole + 1;
// Limits the device and stage name edits, the labels typed in the tree and the names made by
// UniqueCopyName. The message in TreeView1Edited spells out the number 12, so the two have to
// change together.
constexpr int NameLength = 12;
constexpr int LabelLength = 6;
// One tab for each curve a stage can have. The stage's own tab sits at index 0, so curve n is
// found at tab index n throughout the form.
constexpr int CurveTabs = TMsStage::MaxCurves;

// Both ends belong to the range: 200 to 207 gives eight texts. A last number below the first gives
// an empty list.
QStringList CatalogueTexts(int first, int last) {
  QStringList texts;
  for (int n = first; n <= last; ++n)
    texts << DeviceText(n);
  return texts;
}

// The stage page's label lists and its groups' hints.
const QString TsLabelHint = QStringLiteral(
    "This is the default label that will be used for the time setting of all curves belonging to this stage. "
    "The value can be overriden by individual curves.");

QCheckBox *NamedCheckBox(QWidget *parent, const char *name, const QString &caption) {
  auto *box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QLineEdit *NamedEdit(QWidget *parent, const char *name, int maxLength = 32767) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  return edit;
}

QComboBox *NamedCombo(QWidget *parent, const char *name, bool editable) {
  auto *combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(editable);
  return combo;
}

QWidget *NamedPanel(QWidget *parent, const char *name) {
  auto *panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

// Reads the number in the user's locale first and falls back to the plain form with a decimal
// point. In a locale with a decimal comma, "0,25" is read by the first attempt. Text that neither
// attempt can read comes back as 0, which the greater-than-zero check in SaveStagePage then turns
// down when its box is ticked.
float StageEditValue(const QLineEdit *edit) {
  bool ok = false;
  const double value = QLocale().toDouble(edit->text().trimmed(), &ok);
  return ok ? float(value) : float(edit->text().trimmed().toDouble());
}

QString StageValueText(double value) { return FloatToGeneral5(value); }

// The clipboard's block: the stage index (and the curve index), then the window that copied
// it and the copy's serial, each a 32-bit little-endian integer.
QByteArray ClipboardBlock(const std::vector<int> &values) {
  QByteArray block;
  for (int v : values) {
    char bytes[4];
    // The byte order is fixed here so that ClipboardValues reads back the same numbers on every
    // machine. Three values make a block of 12 bytes.
    qToLittleEndian<qint32>(v, bytes);
    block.append(bytes, 4);
  }
  return block;
}

// Takes whole groups of four bytes and drops what is left over: a block of 10 bytes gives two
// values. The number of values is therefore not assured, and the caller has to test it before
// indexing.
std::vector<int> ClipboardValues(const QByteArray &block) {
  std::vector<int> values;
  for (int at = 0; at + 4 <= block.size(); at += 4)
    values.push_back(qFromLittleEndian<qint32>(block.constData() + at));
  return values;
}

// Counts from 1 within the running process, so 0 is not handed out. Each form takes one number in
// its constructor and writes it into what it copies, to recognise its own clipboard block later.
int NextWindowIdentity() {
  static int identity = 0;
  return ++identity;
}

// Edits a node's label in place, with the form's rules for the edited text.
class TNodeDelegate : public QStyledItemDelegate {
public:
  // The tree is the delegate's parent, which ties their lifetimes together and lets setModelData
  // cast parent() back to the tree.
  TNodeDelegate(TLibraryMStageProtDeviceForm &form, QTreeWidget *tree) : QStyledItemDelegate(tree), FForm(form) {}
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    // Raised for as long as a label editor is open, so that TreeView1KeyUp does not take a Delete
    // key meant for the text as a command to delete the node.
    FForm.NodeEditing = true;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    auto *tree = static_cast<QTreeWidget *>(parent());
    // The cast relies on the default editor for a text value, which is a line edit.
    // TreeView1Edited may change the text it is handed, back to the old label or cut to length,
    // and what it leaves there goes into the node.
    QString text = static_cast<QLineEdit *>(editor)->text();
    FForm.TreeView1Edited(tree->itemFromIndex(index), text);
    model->setData(index, text);
  }
  void destroyEditor(QWidget *editor, const QModelIndex &index) const override {
    // The editor is destroyed after a commit as well as after Escape, so the flag is cleared on
    // both ways out.
    FForm.NodeEditing = false;
    QStyledItemDelegate::destroyEditor(editor, index);
  }

private:
  TLibraryMStageProtDeviceForm &FForm;
};

} // namespace

// --- TTabChangeGuard ---

TTabChangeGuard::TTabChangeGuard(QTabWidget *pages, std::function<bool(int)> changing)
    : QObject(pages), FBar(pages->tabBar()), FChanging(std::move(changing)) {
  // Both objects are watched because the input reaches them separately: clicks, the wheel and the
  // arrow keys go to the bar, while Ctrl+Tab is handled by the tab widget itself. The guard is a
  // child of the page control and goes with it.
  FBar->installEventFilter(this);
  pages->installEventFilter(this);
}

// Finds the tab that a step from the current one would reach, passing over hidden and disabled
// tabs. With tab 0 current, tab 1 hidden and a step of 1 the result is 2. Running off either end
// gives -1, which MayChange treats as no change.
int TTabChangeGuard::Step(int delta) const {
  for (int i = FBar->currentIndex() + delta; i >= 0 && i < FBar->count(); i += delta)
    if (FBar->isTabVisible(i) && FBar->isTabEnabled(i))
      return i;
  return -1;
}

// The callback is asked only about a real change, not about a missing target or the tab already
// shown. Without a callback the change is allowed.
bool TTabChangeGuard::MayChange(int index) const {
  return index < 0 || index == FBar->currentIndex() || !FChanging || FChanging(index);
}

// QTabWidget reports a change only after it has happened, so the guard works out from the input
// event which tab it would lead to and asks beforehand. Returning true swallows the event and the
// tab stays. Changes made by code through setCurrentIndex do not come this way and are not asked
// about.
bool TTabChangeGuard::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::Wheel &&
      type != QEvent::KeyPress)
    return false;
  QTabBar *bar = FBar.data();
  if (!bar)
    return false;
  int target = -1;
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
    if (watched == bar)
      target = bar->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    break;
  case QEvent::Wheel:
    // Turning the wheel up leads to the previous tab and turning it down to the next.
    if (watched == bar)
      target = Step(static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? -1 : 1);
    break;
  default: {
    const auto *key = static_cast<QKeyEvent *>(event);
    // The arrow keys count only when the bar itself receives them, since elsewhere on the page
    // they belong to the control in use. The Ctrl combinations count for the bar and the page
    // control alike. Shift with Tab arrives as Backtab, hence the separate key for stepping back.
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (watched == bar && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right))
      target = Step(key->key() == Qt::Key_Left ? -1 : 1);
    else if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_PageDown))
      target = Step(1);
    else if (ctrl && (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageUp))
      target = Step(-1);
    break;
  }
  }
  // With no target found, target is still -1, MayChange agrees, and the event goes on to its usual
  // handling.
  return !MayChange(target);
}

// --- TMsTreeSelectionModel ---

bool TMsTreeSelectionModel::MayMoveTo(const QModelIndex &index) const {
  // An invalid index means that there will be no current node, which passes unasked, as does the
  // node that is current already. Otherwise OnChanging decides, if one is set.
  return !index.isValid() || index == currentIndex() || !OnChanging || OnChanging(index);
}

void TMsTreeSelectionModel::setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) {
  // Returning before the base class is called keeps the old node current and sends no
  // currentChanged signal, so the form does not notice a refused move.
  if (!MayMoveTo(index))
    return;
  // The base class calls select for the new index before it moves the current one. At that moment
  // the selection still leaves out the current node, and without this flag the override of select
  // would refuse a move that has just been approved.
  FSettingCurrent = true;
  QItemSelectionModel::setCurrentIndex(index, command);
  FSettingCurrent = false;
}

// A click makes the node current first and selects it afterwards: a selection that leaves out
// the current node follows a refused move and is refused with it.
void TMsTreeSelectionModel::select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) {
  // Goes through the range version, so that the rule about refused moves is applied in one place.
  select(QItemSelection(index, index), command);
}

void TMsTreeSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) {
  // Only commands that add to the selection are stopped. Clearing or deselecting passes, and so
  // does everything that setCurrentIndex does itself while its flag is up.
  if (!FSettingCurrent && !selection.isEmpty() && currentIndex().isValid() && !selection.contains(currentIndex()) &&
      (command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle)))
    return;
  QItemSelectionModel::select(selection, command);
}

// --- the form ---

// What Copy put on the clipboard: a copy of the item as it stood, with the labels of the stage
// it came from.
struct TLibraryMStageProtDeviceForm::TClipboardCopy {
  // Raised by each copy and written into the clipboard block. A block from an earlier copy carries
  // a lower number and no longer matches what is kept here.
  int Serial = 0;
  // At most one of Stage and Curve is set, because actCopyExecute resets both before it fills one.
  std::unique_ptr<TMsStage> Stage;
  std::unique_ptr<TMsCurve> Curve;
  // PasteCurve compares the curve's labels with these two to tell a label taken over from the
  // stage from one set on the curve itself.
  QString StageTimeLabel;
  QString StageCurrentLabel;
};

// The form takes ownership of all three devices. The net device must not be null, since the graph
// device is built on a reference to it; for the same reason FNetDevice has to be declared ahead of
// FGraphDevice in the class, as members are initialised in the order of their declaration.
TLibraryMStageProtDeviceForm::TLibraryMStageProtDeviceForm(std::unique_ptr<TMsNetDevice> netDevice,
                                                           std::unique_ptr<TMsDevice> device,
                                                           std::unique_ptr<TMsDevice> orgDevice, QWidget *owner)
    : TLibraryProtectionForm(owner), FNetDevice(std::move(netDevice)), FDevice(std::move(device)),
      FOrgDevice(std::move(orgDevice)), FGraphDevice(std::make_unique<TMsNetGraphDevice>(*FNetDevice)),
      FClipboardCopy(std::make_unique<TClipboardCopy>()), FWindowIdentity(NextWindowIdentity()) {
  setObjectName(QStringLiteral("LibraryMStageProtDeviceForm"));
  FormCreate();
}

TLibraryMStageProtDeviceForm::~TLibraryMStageProtDeviceForm() {
  // Needs the window identity and FClipboardCopy, so it runs while the members still exist.
  ClearOwnClipboard();
  if (DeviceGraph) {
    // The graph box points at FGraphDevice, a member that is destroyed before the base class
    // deletes the child widgets. Detaching and deleting the box here keeps it from outliving the
    // device it draws.
    DeviceGraph->SetMsNetDevice(nullptr);
    delete DeviceGraph;
  }
}

// Builds the window in an order that later steps rely on: the toolbar first, because the popup
// menu reuses its actions; the stage page before the setting editor, which starts out in its
// panel; and the device pages before the graph box, which goes into Pan_DeviceGraph. The name and
// memo controls of the base class are hidden, as this window has its own.
void TLibraryMStageProtDeviceForm::FormCreate() {
  Pan_Top->hide();
  DBEdit_KeyName->parentWidget()->hide();
  DBMemo_KeyMemo->hide();
  auto *layout = static_cast<QVBoxLayout *>(this->layout());
  BuildToolBar();
  layout->insertWidget(0, ToolBar1);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  Pan_TreeView = NamedPanel(Splitter1, "Pan_TreeView");
  Pan_TreeView->setMinimumWidth(100);
  auto *treeLayout = new QVBoxLayout(Pan_TreeView);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  TreeView1 = new QTreeWidget(Pan_TreeView);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setRootIsDecorated(ProgramSettings.ShowExplorerLines);
  TreeView1->setItemDelegate(new TNodeDelegate(*this, TreeView1));
  TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  treeLayout->addWidget(TreeView1);
  // The view does not delete the selection model it is given in place of its own. The plain one is
  // therefore remembered and deleted after the new one has been installed.
  QItemSelectionModel *plain = TreeView1->selectionModel();
  FSelection = new TMsTreeSelectionModel(TreeView1->model(), TreeView1);
  TreeView1->setSelectionModel(FSelection);
  delete plain;
  // A move made by the code under FTreeUpdating passes without a check of the page. Any other move
  // has to get through TreeView1Changing, which can refuse it.
  FSelection->OnChanging = [this](const QModelIndex &next) {
    return FTreeUpdating || TreeView1Changing(TreeView1->itemFromIndex(next));
  };
  Pan_Pages = NamedPanel(Splitter1, "Pan_Pages");
  auto *pagesLayout = new QVBoxLayout(Pan_Pages);
  pagesLayout->setContentsMargins(0, 0, 0, 0);
  // The page control comes from the base class and moves from its layout into the right panel. It
  // shares that space with PageControl2: the device's pages are in the first, the stage's and
  // curves' pages in the second, and the selected node decides which one is visible.
  layout->removeWidget(PageControl1);
  pagesLayout->addWidget(PageControl1);
  PageControl2 = new TPageControl(Pan_Pages);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  pagesLayout->addWidget(PageControl2);
  Splitter1->addWidget(Pan_TreeView);
  Splitter1->addWidget(Pan_Pages);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({190, 590});
  layout->insertWidget(1, Splitter1, 1);
  BuildDevicePages();
  BuildStagePage();
  // One setting editor serves the stage page and the curve pages. It starts in the stage's panel,
  // and ShowSettingEditor moves it to where it is needed.
  FSettingEditor = new TMsSettingEditor(Pan_StageSetting);
  Pan_StageSetting->layout()->addWidget(FSettingEditor);
  FSettingEditor->OnTypeChosen = [this](int type) { SettingTypeChosen(type); };
  FSettingEditor->NodeSelected = [this] { return SelectedNode() != nullptr; };
  FSettingEditor->ZeroMinimumAllowed = [this] { return EditedSettingIsDefiniteTime(); };
  Tab_Curve1 = NamedPanel(PageControl2, "Tab_Curve1");
  new QVBoxLayout(Tab_Curve1);
  PageControl2->addTab(Tab_Curve1, QStringLiteral("Curve 1"));
  // One curve page serves all the curve tabs, and ShowCurvePage moves it into the tab of the
  // selected curve.
  Pan_Curve = new TMsCurvePage(*this, Tab_Curve1);
  Pan_Curve->setObjectName(QStringLiteral("Pan_Curve"));
  Tab_Curve1->layout()->addWidget(Pan_Curve);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addAction(actAddStage);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(actAddCurve);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(actDelete);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(actMoveUp);
  PopupMenu1->addAction(actMoveDown);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(actCopy);
  PopupMenu1->addAction(actPaste);
  Tim_Focus = new QTimer(this);
  Tim_Focus->setObjectName(QStringLiteral("Tim_Focus"));
  // A single shot after a short wait: Check and ShowSettingError start it so that the focus is set
  // once the event that led to the message has been dealt with.
  Tim_Focus->setInterval(10);
  Tim_Focus->setSingleShot(true);
  connect(Tim_Focus, &QTimer::timeout, this, &TLibraryMStageProtDeviceForm::Tim_FocusTimer);
  // While FTreeUpdating is set the pages do not follow the tree. Code that moves the current node
  // under the flag has to call TreeView1Change itself, as DeleteNode and MoveSelected do.
  connect(FSelection, &QItemSelectionModel::currentChanged, this, [this] {
    if (!FTreeUpdating)
      TreeView1Change();
  });
  connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    if (ViewMode())
      return;
    // SelectedNode gives the current node, and making it current once more also selects it. The
    // highlighted node is then the one on which the menu's commands act.
    TreeView1->setCurrentItem(SelectedNode());
    PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at));
  });
  TreeView1->installEventFilter(this);
  // The device's tabs stay where they are while the settings panel is open.
  new TTabChangeGuard(PageControl1, [this](int) { return PageControl1Changing(); });
  // A click on a tab selects the matching tree node, and the tree then brings up the tab. The
  // answer is false in every case, so the bar does not switch by itself. If the page check refuses
  // the new node, the tab stays as well, and tree and tabs remain in step.
  new TTabChangeGuard(PageControl2, [this](int index) {
    PageControl2Change(index);
    return false;
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TLibraryMStageProtDeviceForm::UpdatePasteAction);
  Loading = true;
  // Keeps the new root from starting the page handling while the window is still being built.
  FTreeUpdating = true;
  // The root stands for the device and has a kind but no item address, so NodeItem gives null for
  // it. Code that wants a stage or curve has to look at the node's kind first. The text given here
  // is replaced once a device is loaded.
  auto *root = new QTreeWidgetItem(TreeView1, {QStringLiteral("MStage")});
  root->setData(0, NodeKindRole, nkDevice);
  root->setFlags(root->flags() | Qt::ItemIsEditable);
  FTreeUpdating = false;
  PageControl1->setCurrentWidget(TabSheet1);
  PageControl2->hide();
  DeviceGraph = TqvMPGraphBox::CreateWithAxes(Pan_DeviceGraph, DeviceText(91), DeviceText(89));
  DeviceGraph->SetMsNetDevice(FGraphDevice.get());
  setFixedSize(790, 580);
}

void TLibraryMStageProtDeviceForm::BuildToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto action = [this](const char *name, const QString &caption, const QString &hint, QKeySequence key) {
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    // The shortcuts work wherever the focus is in the window. An empty key sequence, as given for
    // Delete, means no shortcut; TreeView1KeyUp handles that key for the tree.
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    ToolBar1->addAction(a);
    return a;
  };
  actAddStage = action("actAddStage", QStringLiteral("Add &Stage"), QStringLiteral("Add Stage"), QKeySequence(Qt::CTRL | Qt::Key_S));
  actAddCurve = action("actAddCurve", QStringLiteral("&Add Curve"), QStringLiteral("Add a Curve to a Stage"),
                       QKeySequence(Qt::CTRL | Qt::Key_U));
  actDelete = action("actDelete", QStringLiteral("&Delete"), QStringLiteral("Delete"), QKeySequence());
  ToolBar1->addSeparator();
  actMoveUp = action("actMoveUp", QStringLiteral("Move &Up"), QStringLiteral("Move Stage Up"), QKeySequence(Qt::CTRL | Qt::Key_Up));
  actMoveDown = action("actMoveDown", QStringLiteral("Move Dow&n"), QStringLiteral("Move Stage Down"),
                       QKeySequence(Qt::CTRL | Qt::Key_Down));
  ToolBar1->addSeparator();
  actCopy = action("actCopy", QStringLiteral("&Copy"), QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
  actPaste = action("actPaste", QStringLiteral("&Paste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
  ToolBar1->addSeparator();
  const auto button = [this](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(style()->standardIcon(icon));
    ToolBar1->addWidget(b);
    return b;
  };
  Tbut_Print = button("Tbut_Print", QStringLiteral("Print"), QStyle::SP_FileDialogDetailedView);
  TBut_PrintPreview = button("TBut_PrintPreview", QStringLiteral("Print Preview"), QStyle::SP_FileDialogContentsView);
  TBut_SelectPrinter = button("TBut_SelectPrinter", QStringLiteral("Select Printer"), QStyle::SP_ComputerIcon);
  ToolBar1->addSeparator();
  TBut_pdf = button("TBut_pdf", QStringLiteral("Save as PDF"), QStyle::SP_DialogSaveButton);
  ToolBar1->addSeparator();
  TBut_Manual = button("TBut_Manual", QStringLiteral("View Manual Entry"), QStyle::SP_DialogHelpButton);
  // The key report of this kind comes with the library's report windows.
  for (QToolButton *b : {Tbut_Print, TBut_PrintPreview, TBut_pdf})
    b->setEnabled(false);
  connect(TBut_SelectPrinter, &QToolButton::clicked, this, [this] { Toolbar->SBut_SelectPrinterClick(); });
  connect(TBut_Manual, &QToolButton::clicked, this, [this] { Toolbar->SBut_ManualClick(); });
  connect(actAddStage, &QAction::triggered, this, &TLibraryMStageProtDeviceForm::actAddStageExecute);
  connect(actAddCurve, &QAction::triggered, this, &TLibraryMStageProtDeviceForm::actAddCurveExecute);
  connect(actDelete, &QAction::triggered, this, &TLibraryMStageProtDeviceForm::actDeleteExecute);
  connect(actMoveUp, &QAction::triggered, this, &TLibraryMStageProtDeviceForm::actMoveUpExecute);
  connect(actMoveDown, &QAction::triggered, this, &TLibraryMStageProtDeviceForm::actMoveDownExecute);
  connect(actCopy, &QAction::triggered, this, &TLibraryMStageProtDeviceForm::actCopyExecute);
  connect(actPaste, &QAction::triggered, this, &TLibraryMStageProtDeviceForm::actPasteExecute);
  // These need a stage or curve to act on and stay off until the page of such a node is shown.
  // Adding a stage needs no selection and is switched by CanAddStage instead.
  for (QAction *a : {actAddCurve, actDelete, actMoveUp, actMoveDown, actCopy, actPaste})
    a->setEnabled(false);
}

void TLibraryMStageProtDeviceForm::BuildDevicePages() {
  Pan_DeviceAttributes = NamedPanel(TabSheet1, "Pan_DeviceAttributes");
  auto *page = new QVBoxLayout(TabSheet1);
  page->addWidget(Pan_DeviceAttributes);
  auto *column = new QVBoxLayout(Pan_DeviceAttributes);
  column->setContentsMargins(0, 0, 0, 0);
  Gb_1 = NamedGroupBox(Pan_DeviceAttributes, "Gb_1");
  auto *keyGrid = new QGridLayout(Gb_1);
  Lab_KeyName = NamedLabel(Gb_1, "Lab_KeyName");
  Ed_KeyName = NamedEdit(Gb_1, "Ed_KeyName", NameLength);
  Lab_KeyDesc = NamedLabel(Gb_1, "Lab_KeyDesc");
  Ed_KeyDesc = NamedEdit(Gb_1, "Ed_KeyDesc", 80);
  AddLabelledRows(keyGrid, {{Lab_KeyName, Ed_KeyName}, {Lab_KeyDesc, Ed_KeyDesc}});
  Gb_Manufacturer = NamedGroupBox(Pan_DeviceAttributes, "Gb_Manufacturer");
  auto *manufacturerGrid = new QGridLayout(Gb_Manufacturer);
  Lab_Manufacturer = NamedLabel(Gb_Manufacturer, "Lab_Manufacturer");
  Cbo_Manufacturer = NamedCombo(Gb_Manufacturer, "Cbo_Manufacturer", true);
  Cbo_Manufacturer->lineEdit()->setMaxLength(24);
  AddLabelledRows(manufacturerGrid, {{Lab_Manufacturer, Cbo_Manufacturer}});
  GroupBox3 = NamedGroupBox(Pan_DeviceAttributes, "GroupBox3");
  auto *flags = new QGridLayout(GroupBox3);
  Chk_Phase = NamedCheckBox(GroupBox3, "Chk_Phase", QString());
  Chk_Earth = NamedCheckBox(GroupBox3, "Chk_Earth", QString());
  Chk_InterlockStages = NamedCheckBox(GroupBox3, "Chk_InterlockStages", QStringLiteral("Stages are Interlocked"));
  Chk_InterlockingCanChange =
      NamedCheckBox(GroupBox3, "Chk_InterlockingCanChange", QStringLiteral("Interlocking can be changed"));
  flags->addWidget(Chk_Phase, 0, 0);
  flags->addWidget(Chk_Earth, 0, 1);
  flags->addWidget(Chk_InterlockStages, 1, 0);
  flags->addWidget(Chk_InterlockingCanChange, 1, 1);
  column->addWidget(Gb_1);
  column->addWidget(Gb_Manufacturer);
  column->addWidget(GroupBox3);
  // The stretch keeps the groups at the top and has to stay the last entry, because AddDeviceGroup
  // inserts just ahead of it.
  column->addStretch();
  TabSheet2 = NamedPanel(PageControl1, "TabSheet2");
  // Placed right after the attributes. ReadDeviceAttributes goes back to index 0 when its check
  // fails, so the attributes page has to remain the first tab.
  PageControl1->insertTab(PageControl1->indexOf(TabSheet1) + 1, TabSheet2, QString());
  auto *graphPage = new QVBoxLayout(TabSheet2);
  Pan_DeviceGraph = NamedPanel(TabSheet2, "Pan_DeviceGraph");
  Gb_DeviceGraph = NamedGroupBox(TabSheet2, "Gb_DeviceGraph");
  auto *graphButtons = new QHBoxLayout(Gb_DeviceGraph);
  Chk_ShowAllCurves = NamedCheckBox(Gb_DeviceGraph, "Chk_ShowAllCurves", QStringLiteral("Show All Curves"));
  But_EditSettings = NamedButton(Gb_DeviceGraph, "But_EditSettings");
  But_EditSettings->setText(QStringLiteral("Edit Default Settings..."));
  graphButtons->addWidget(Chk_ShowAllCurves);
  graphButtons->addStretch();
  graphButtons->addWidget(But_EditSettings);
  graphPage->addWidget(Pan_DeviceGraph, 1);
  graphPage->addWidget(Gb_DeviceGraph);
  Memo1 = new QPlainTextEdit(Tab_Memo);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Tab_Memo->layout()->addWidget(Memo1);
  // textEdited reports typing only, so filling the edit from the code does not come back as a
  // change by the user.
  connect(Ed_KeyName, &QLineEdit::textEdited, this, &TLibraryMStageProtDeviceForm::Ed_KeyNameChange);
  connect(Ed_KeyName, &QLineEdit::editingFinished, this, &TLibraryMStageProtDeviceForm::Ed_KeyNameExit);
  // Unlike the edits, the memo also reports text that the code puts in, so loading a record sends
  // the memo through SetMemo as well.
  connect(Memo1, &QPlainTextEdit::textChanged, this, &TLibraryMStageProtDeviceForm::Memo1Change);
  connect(Chk_ShowAllCurves, &QCheckBox::clicked, this, &TLibraryMStageProtDeviceForm::Chk_ShowAllCurvesClick);
  connect(But_EditSettings, &QPushButton::clicked, this, &TLibraryMStageProtDeviceForm::But_EditSettingsClick);
}

// The last entry of the column is the stretch, so a group goes in at count minus one. With three
// groups and the stretch the count is 4, and the new group takes position 3, below the others.
void TLibraryMStageProtDeviceForm::AddDeviceGroup(QWidget *group) {
  auto *column = static_cast<QVBoxLayout *>(Pan_DeviceAttributes->layout());
  column->insertWidget(column->count() - 1, group);
}

// Makes a sunken line as a child of GroupBox3. The caller still has to put it into a layout.
QFrame *TLibraryMStageProtDeviceForm::NewBevel(const char *name) {
  auto *bevel = new QFrame(GroupBox3);
  bevel->setObjectName(QString::fromLatin1(name));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

void TLibraryMStageProtDeviceForm::BuildStagePage() {
  // Has to be the first page added to PageControl2: index 0 means the stage, and the curve tabs
  // count from 1.
  Tab_Stage = NamedPanel(PageControl2, "Tab_Stage");
  PageControl2->addTab(Tab_Stage, QString());
  auto *page = new QVBoxLayout(Tab_Stage);
  Pan_StageName = NamedPanel(Tab_Stage, "Pan_StageName");
  auto *names = new QGridLayout(Pan_StageName);
  names->setContentsMargins(0, 0, 0, 0);
  Gb_StageName = NamedGroupBox(Pan_StageName, "Gb_StageName");
  Lab_StageName = NamedLabel(Gb_StageName, "Lab_StageName");
  Lab_StageName->setText(QStringLiteral("Name:"));
  Ed_StageName = NamedEdit(Gb_StageName, "Ed_StageName", NameLength);
  AddLabelledRows(new QGridLayout(Gb_StageName), {{Lab_StageName, Ed_StageName}});
  Gb_TsLabel = NamedGroupBox(Pan_StageName, "Gb_TsLabel");
  Lab_TsLabel = NamedLabel(Gb_TsLabel, "Lab_TsLabel");
  Lab_TsLabel->setText(QStringLiteral("Default Time Setting Label:"));
  Cbo_TsLabel = NamedCombo(Gb_TsLabel, "Cbo_TsLabel", true);
  Cbo_TsLabel->lineEdit()->setMaxLength(LabelLength);
  AddLabelledRows(new QGridLayout(Gb_TsLabel), {{Lab_TsLabel, Cbo_TsLabel}});
  for (QWidget *w : std::initializer_list<QWidget *>{Gb_TsLabel, Lab_TsLabel, Cbo_TsLabel})
    w->setToolTip(TsLabelHint);
  Chk_IsPickupMultiplier =
      NamedCheckBox(Pan_StageName, "Chk_IsPickupMultiplier", QStringLiteral("This stage acts as a pickup multiplier"));
  names->addWidget(Gb_StageName, 0, 0);
  names->addWidget(Gb_TsLabel, 0, 1);
  names->addWidget(Chk_IsPickupMultiplier, 1, 0, 1, 2);
  Pan_StageSetting = NamedPanel(Tab_Stage, "Pan_StageSetting");
  (new QVBoxLayout(Pan_StageSetting))->setContentsMargins(0, 0, 0, 0);
  Gb_DefaultCurve = NamedGroupBox(Tab_Stage, "Gb_DefaultCurve");
  auto *grid = new QGridLayout(Gb_DefaultCurve);
  Lab_DefaultCurve = NamedLabel(Gb_DefaultCurve, "Lab_DefaultCurve");
  Lab_DefaultCurve->setText(QStringLiteral("Default Curve:"));
  // Not editable, so that the chosen index can serve directly as the index of the default curve.
  Cbo_DefaultCurve = NamedCombo(Gb_DefaultCurve, "Cbo_DefaultCurve", false);
  Lab_StagePickup = NamedLabel(Gb_DefaultCurve, "Lab_StagePickup");
  Lab_StagePickup->setText(QStringLiteral("Current Pick-up:"));
  Cbo_StagePickup = NamedCombo(Gb_DefaultCurve, "Cbo_StagePickup", false);
  Chk_CanBeDisabled = NamedCheckBox(Gb_DefaultCurve, "Chk_CanBeDisabled", QStringLiteral("This stage can be disabled."));
  Chk_MinOperatingTime =
      NamedCheckBox(Gb_DefaultCurve, "Chk_MinOperatingTime", QStringLiteral("This stage has a minimum operating time."));
  Lab_MinOperatingTime = NamedLabel(Gb_DefaultCurve, "Lab_MinOperatingTime");
  Lab_MinOperatingTime->setText(QStringLiteral("Minimum Operating Time (s):"));
  Ed_MinOperatingTime = NamedEdit(Gb_DefaultCurve, "Ed_MinOperatingTime");
  Chk_CurrentLimited = NamedCheckBox(Gb_DefaultCurve, "Chk_CurrentLimited", QStringLiteral("This stage is current limited."));
  Lab_CurrentLimit = NamedLabel(Gb_DefaultCurve, "Lab_CurrentLimit");
  Lab_CurrentLimit->setText(QStringLiteral("Current Limit (multiple of CT/sensor rating):"));
  Ed_CurrentLimit = NamedEdit(Gb_DefaultCurve, "Ed_CurrentLimit");
  InstallFloatKeyFilter(Ed_MinOperatingTime, false);
  InstallFloatKeyFilter(Ed_CurrentLimit, false);
  grid->addWidget(Lab_DefaultCurve, 0, 0);
  grid->addWidget(Cbo_DefaultCurve, 0, 1);
  grid->addWidget(Lab_StagePickup, 1, 0);
  grid->addWidget(Cbo_StagePickup, 1, 1);
  grid->addWidget(Chk_CanBeDisabled, 2, 0, 1, 2);
  grid->addWidget(Chk_MinOperatingTime, 3, 0, 1, 2);
  grid->addWidget(Lab_MinOperatingTime, 4, 0);
  grid->addWidget(Ed_MinOperatingTime, 4, 1);
  grid->addWidget(Chk_CurrentLimited, 5, 0, 1, 2);
  grid->addWidget(Lab_CurrentLimit, 6, 0);
  grid->addWidget(Ed_CurrentLimit, 6, 1);
  page->addWidget(Pan_StageName);
  page->addWidget(Pan_StageSetting);
  page->addWidget(Gb_DefaultCurve);
  page->addStretch();
  // This edit and the three boxes below use signals that are sent for user input only.
  // ShowStagePage can fill them without starting these handlers.
  connect(Ed_StageName, &QLineEdit::textEdited, this, &TLibraryMStageProtDeviceForm::Ed_StageNameChange);
  connect(Chk_IsPickupMultiplier, &QCheckBox::clicked, this, &TLibraryMStageProtDeviceForm::Chk_IsPickupMultiplierClick);
  connect(Chk_MinOperatingTime, &QCheckBox::clicked, this, &TLibraryMStageProtDeviceForm::Chk_MinOperatingTimeClick);
  connect(Chk_CurrentLimited, &QCheckBox::clicked, this, &TLibraryMStageProtDeviceForm::Chk_CurrentLimitedClick);
}

// --- loading ---

bool TLibraryMStageProtDeviceForm::LoadWindow() {
  Loading = true;
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), QStringLiteral("Device Attributes"));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet2), QStringLiteral("Graph"));
  PageControl2->setTabText(PageControl2->indexOf(Tab_Stage), QStringLiteral("Stage Attributes"));
  Lab_Manufacturer->setText(QStringLiteral("Manufacturer:"));
  Chk_Phase->setText(DeviceText(33));
  Chk_Earth->setText(DeviceText(34));
  // The tab of curve 1 was made with the form. The others follow here in order, so that tab index
  // n belongs to curve n, and stay hidden until ShowItemPages shows as many as the stage has
  // curves.
  for (int n = 2; n <= CurveTabs; ++n) {
    QWidget *tab = NamedPanel(PageControl2, QStringLiteral("Tab_Curve%1").arg(n).toLatin1().constData());
    new QVBoxLayout(tab);
    PageControl2->addTab(tab, QStringLiteral("Curve %1").arg(n));
    PageControl2->setTabVisible(n, false);
  }
  // The second list is also the one that the stage's time label combo receives, so both places
  // offer the same time labels.
  FSettingEditor->SetLabelLists(CatalogueTexts(200, 207), CatalogueTexts(220, 227));
  Cbo_TsLabel->addItems(CatalogueTexts(220, 227));
  Pan_Curve->LoadCaptions();
  if (!TLibraryProtectionForm::LoadWindow())
    return false;
  SetupManufacturerCombo(Cbo_Manufacturer);
  // In view mode nothing may be typed, renamed or changed through the context menu.
  // CopyToNewDataRecord is still called, because it loads the devices and builds the tree; in this
  // mode it leaves out the copying done by the base class.
  if (ViewMode()) {
    FSettingEditor->SetReadOnly(true);
    Pan_Curve->SetViewOnly();
    for (QWidget *w : std::initializer_list<QWidget *>{Ed_MinOperatingTime, Ed_CurrentLimit, Ed_KeyName, Ed_KeyDesc,
                                                       Ed_StageName, Memo1})
      w->setEnabled(false);
    But_EditSettings->setEnabled(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setContextMenuPolicy(Qt::NoContextMenu);
    if (!CopyToNewDataRecord())
      return false;
  }
  ShowDeviceAttributes();
  return true;
}

// Gives a new device its starting values and one stage, to which AddStage adds one curve.
// CanDeleteNode keeps that minimum from then on. An exception is reported and turned into false.
bool TLibraryMStageProtDeviceForm::StartNewRec() {
  if (!TLibraryProtectionForm::StartNewRec())
    return false;
  try {
    Device().LoadFromLibrary(KeyTable(), DataTable(), 1, NewKeyId);
    Device().DeviceName = QStringLiteral("MultiStage1");
    Device().Description.clear();
    Device().Memo.clear();
    // The first call yields a function that may be empty, so it is tested before it is called for
    // the manufacturer's name.
    if (ManagerSelectedManufacturer())
      Device().Manufacturer = ManagerSelectedManufacturer()();
    Memo1->setPlainText(Device().GetMemo());
    RootNode()->setText(0, Device().DeviceName);
    AddStage();
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryMStageProtDeviceForm.StartNewRec"), QString(), MessageOf(e));
    return false;
  }
}

// Loads the same record twice: OrgDevice stays as it was read, for comparison and for the original
// key, and Device is the one the window edits. In view mode the base class's copying is left out.
bool TLibraryMStageProtDeviceForm::CopyToNewDataRecord() {
  try {
    const int keyId = DataTable().FieldByName(QStringLiteral("KEYID")).AsInteger();
    const int keyVersion = DataTable().FieldByName(QStringLiteral("KEYVERSION")).AsInteger();
    OrgDevice().LoadFromLibrary(KeyTable(), DataTable(), keyVersion, keyId);
    Device().LoadFromLibrary(KeyTable(), DataTable(), keyVersion, keyId);
    Memo1->setPlainText(Device().GetMemo());
    if (!ViewMode() && !TLibraryProtectionForm::CopyToNewDataRecord())
      return false;
    // Only the edited device gets the new key. OrgDevice keeps its own, which OKBtnClick hands
    // back when nothing has changed. A duplicate starts again at version 1.
    Device().KeyId = NewKeyId;
    Device().KeyVersion = EditMode == emDuplicate ? 1 : KeyVersion();
    BuildTree();
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibraryMStageProtDeviceForm.CopyToNewDataRecord"), QString(), MessageOf(e));
    return false;
  }
}

void TLibraryMStageProtDeviceForm::BuildTree() {
  RootNode()->setText(0, Device().DeviceName);
  SyncNodes(RootNode());
  RootNode()->setExpanded(true);
}

bool TLibraryMStageProtDeviceForm::RecordHasChanged() {
  QStringList differences;
  // Only the yes or no counts here; the list of differences is dropped.
  return Device().ListDifferences(OrgDevice(), differences);
}

void TLibraryMStageProtDeviceForm::showEvent(QShowEvent *event) {
  TLibraryProtectionForm::showEvent(event);
  FormShow();
}

// Runs each time the window is shown. The captions and help texts are taken over from the hidden
// controls of the base class.
void TLibraryMStageProtDeviceForm::FormShow() {
  TreeView1->setFocus();
  Lab_KeyName->setText(Label_KeyName->text());
  Lab_KeyDesc->setText(Label_KeyDesc->text());
  Ed_KeyName->setWhatsThis(DBEdit_KeyName->whatsThis());
  Ed_KeyDesc->setWhatsThis(DBEdit_KeyDesc->whatsThis());
  SelectNode(RootNode());
  // If the root was current already, selecting it sends no change signal and no page is refreshed.
  // The graph is therefore drawn here explicitly.
  RefreshDeviceGraph();
}

// --- the tree ---

QTreeWidgetItem *TLibraryMStageProtDeviceForm::RootNode() const { return TreeView1->topLevelItem(0); }

// The current item of the tree, which is not quite the same as a highlighted one. It is null when
// the tree has no current item.
QTreeWidgetItem *TLibraryMStageProtDeviceForm::SelectedNode() const { return TreeView1->currentItem(); }

TMsNodeKind TLibraryMStageProtDeviceForm::NodeKind(const QTreeWidgetItem *node) {
  return TMsNodeKind(node->data(0, NodeKindRole).toInt());
}

// The address was stored from a TMsBase pointer and has to be turned back into exactly that type.
// Callers cast it to TMsStage or TMsCurve afterwards, according to the kind of the node.
TMsBase *TLibraryMStageProtDeviceForm::NodeItem(const QTreeWidgetItem *node) {
  return reinterpret_cast<TMsBase *>(node->data(0, NodeItemRole).value<quintptr>());
}

// On a curve's node this gives the stage the curve belongs to. It is null for the device and when
// no node is current.
TMsStage *TLibraryMStageProtDeviceForm::SelectedStage() const {
  const QTreeWidgetItem *node = SelectedNode();
  if (!node || NodeKind(node) == nkDevice)
    return nullptr;
  return static_cast<TMsStage *>(NodeItem(NodeKind(node) == nkStage ? node : node->parent()));
}

TMsCurve *TLibraryMStageProtDeviceForm::SelectedCurve() const {
  const QTreeWidgetItem *node = SelectedNode();
  return node && NodeKind(node) == nkCurve ? static_cast<TMsCurve *>(NodeItem(node)) : nullptr;
}

// Compares addresses, so the stage is found only after SyncNodes has bound a node to it; before
// that the result is null.
QTreeWidgetItem *TLibraryMStageProtDeviceForm::StageNode(const TMsStage *stage) const {
  for (int i = 0; i < RootNode()->childCount(); ++i)
    if (NodeItem(RootNode()->child(i)) == stage)
      return RootNode()->child(i);
  return nullptr;
}

// The move goes through the page check like a click, so the node may be refused. The result tells
// whether it really became current.
bool TLibraryMStageProtDeviceForm::SelectNode(QTreeWidgetItem *node) {
  TreeView1->setCurrentItem(node);
  return SelectedNode() == node;
}

// Changes the label alone. The model receives the name when the page is saved.
void TLibraryMStageProtDeviceForm::RenameSelectedNode(const QString &text) {
  if (QTreeWidgetItem *node = SelectedNode())
    node->setText(0, text);
}

// The new node is put at the end of its parent's children, which is the position SyncNodes
// expects. In view mode its label cannot be edited.
QTreeWidgetItem *TLibraryMStageProtDeviceForm::AddNode(QTreeWidgetItem *parent, TMsNodeKind kind, TMsBase *item) {
  auto *node = new QTreeWidgetItem(parent, {item->Name});
  node->setData(0, NodeKindRole, kind);
  node->setData(0, NodeItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
  node->setIcon(0, style()->standardIcon(kind == nkStage ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
  if (!ViewMode())
    node->setFlags(node->flags() | Qt::ItemIsEditable);
  return node;
}

// The nodes are bound to the items by position: after the model's list has changed, each
// node takes the item of its position, nodes are added or removed at the end, and a node
// keeps its label when it still stands for the same item (the label may hold a name being
// typed).
void TLibraryMStageProtDeviceForm::SyncNodes(QTreeWidgetItem *parent) {
  const bool device = NodeKind(parent) == nkDevice;
  const TMsBaseColl &list = device ? Device().Stages() : static_cast<TMsStage *>(NodeItem(parent))->Curves();
  // What is open is remembered by item, since a node may stand for another item afterwards. A
  // stage that has moved thus keeps its curves open or closed.
  std::map<const TMsBase *, bool> expanded;
  for (int i = 0; i < parent->childCount(); ++i)
    expanded[NodeItem(parent->child(i))] = parent->child(i)->isExpanded();
  // The earlier value is put back at the end, because the method calls itself for the stages and
  // may run inside a caller that has set the flag. Without the flag, deleting a current node would
  // set off the page handling halfway through.
  const bool updating = FTreeUpdating;
  FTreeUpdating = true;
  // Surplus nodes go from the end whichever item was removed. When the first of three stages is
  // deleted, the third node disappears, and the first two take over the former second and third
  // stage.
  while (parent->childCount() > list.Count())
    delete parent->child(parent->childCount() - 1);
  for (int i = 0; i < list.Count(); ++i) {
    TMsBase *item = list.GetItem(i);
    QTreeWidgetItem *node = i < parent->childCount() ? parent->child(i) : AddNode(parent, device ? nkStage : nkCurve, item);
    if (NodeItem(node) != item) {
      node->setData(0, NodeItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
      node->setText(0, item->Name);
    }
    // A stage's node may have been bound to another stage just now, so the curves below it are
    // brought into line as well. A stage not seen before opens according to the program's setting.
    if (device) {
      SyncNodes(node);
      node->setExpanded(expanded.count(item) ? expanded[item] : ProgramSettings.AutoExpandExplorer);
    }
  }
  FTreeUpdating = updating;
}

// More than a check: it reads the controls into the model and then tests the values. The save
// methods work on the selected stage or curve, so the node passed in has to be the current one. No
// node counts as passed.
bool TLibraryMStageProtDeviceForm::CheckNode(const QTreeWidgetItem *node) {
  if (!node)
    return true;
  switch (NodeKind(node)) {
  case nkDevice:
    return ReadDeviceAttributes();
  case nkStage:
    return SaveStagePage();
  default:
    return SaveCurvePage();
  }
}

bool TLibraryMStageProtDeviceForm::CheckShownPage() { return CheckNode(SelectedNode()); }

bool TLibraryMStageProtDeviceForm::EntriesValidated() { return CheckShownPage(); }

bool TLibraryMStageProtDeviceForm::TreeView1Changing(QTreeWidgetItem *next) {
  if (next == SelectedNode())
    return true;
  // The tree has not moved yet, so the page checked here is that of the node being left.
  return CheckShownPage();
}

// Fills the page for the node that has become current and sets the commands for it. When the tree
// was moved under FTreeUpdating this has to be called by hand.
void TLibraryMStageProtDeviceForm::TreeView1Change() {
  QTreeWidgetItem *node = SelectedNode();
  actAddStage->setEnabled(CanAddStage());
  if (!node)
    return;
  if (NodeKind(node) == nkDevice)
    ShowDevicePages();
  else
    ShowItemPages(node);
  UpdatePasteAction();
}

void TLibraryMStageProtDeviceForm::ShowDevicePages() {
  PageControl2->hide();
  PageControl1->show();
  for (QAction *a : {actAddCurve, actDelete, actMoveUp, actMoveDown, actCopy})
    a->setEnabled(false);
  ShowDeviceAttributes();
  RefreshDeviceGraph();
}

void TLibraryMStageProtDeviceForm::ShowItemPages(QTreeWidgetItem *node) {
  PageControl1->hide();
  PageControl2->show();
  const int curves = SelectedStage()->Curves().Count();
  // A stage with two curves shows the tabs at index 1 and 2. Tab 0, the stage itself, is not
  // touched by the loop.
  for (int n = 1; n <= CurveTabs; ++n)
    PageControl2->setTabVisible(n, n <= curves);
  if (NodeKind(node) == nkCurve)
    ShowCurvePage();
  else
    ShowStagePage();
  actCopy->setEnabled(!ViewMode());
  actAddCurve->setEnabled(CanAddCurve());
}

// Turns a tab index into a tree node: 0 is the stage, and index n is its child n - 1. The node is
// only requested here, as the page check may still refuse it.
void TLibraryMStageProtDeviceForm::PageControl2Change(int index) {
  QTreeWidgetItem *node = SelectedNode();
  if (!node || NodeKind(node) == nkDevice)
    return;
  QTreeWidgetItem *stageNode = NodeKind(node) == nkStage ? node : node->parent();
  if (index == 0)
    SelectNode(stageNode);
  else if (index <= stageNode->childCount())
    SelectNode(stageNode->child(index - 1));
}

bool TLibraryMStageProtDeviceForm::PageControl1Changing() { return !FPanelOpen; }

void TLibraryMStageProtDeviceForm::PageControl1Change() {
  if (Loading || SelectedNode() != RootNode())
    return;
  // The graph is built from the device, so what stands in the controls has to be read into it
  // first.
  ReadDeviceAttributes();
  RefreshDeviceGraph();
}

void TLibraryMStageProtDeviceForm::RefreshDeviceGraph() {
  // A hidden page is not redrawn while the window is open; ShowDevicePages does that when the page
  // comes back. Before the window is visible every page counts as hidden, so the test applies only
  // once it is shown.
  if (!PageControl1->isVisible() && isVisible())
    return;
  try {
    // The graph gets a clone, so changes made in the settings panel do not reach the edited device
    // until ApplyPanelSettings carries them over.
    NetDevice().SetupFromLibraryDevice(Device().Clone());
    DeviceGraph->Refresh();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

bool TLibraryMStageProtDeviceForm::eventFilter(QObject *watched, QEvent *event) {
  // The key is looked at but not consumed, and the base class still receives the event.
  if (watched == TreeView1 && event->type() == QEvent::KeyRelease)
    TreeView1KeyUp(static_cast<QKeyEvent *>(event)->key());
  return TLibraryProtectionForm::eventFilter(watched, event);
}

void TLibraryMStageProtDeviceForm::TreeView1KeyUp(int key) {
  if (key != Qt::Key_Delete || ViewMode() || NodeEditing)
    return;
  QTreeWidgetItem *node = SelectedNode();
  if (node && node != RootNode() && CanDeleteNode(node))
    DeleteNode(node);
}

// Tests a label typed in the tree and corrects it through the text parameter. An empty or
// duplicate name brings back the old label, and one that is too long is cut. The model is not
// touched here; the name goes into the page's edit and is stored when that page is saved.
void TLibraryMStageProtDeviceForm::TreeView1Edited(QTreeWidgetItem *node, QString &text) {
  const QString old = node->text(0);
  QString name = text.trimmed();
  if (name.isEmpty()) {
    ShowInfoMessage(QStringLiteral("A name must be specified. The old value will be used."));
    text = old;
    return;
  }
  if (name.size() > NameLength) {
    ShowInfoMessage(QStringLiteral("The name must not contain more than 12 characters. The first 12 will be used."));
    // "Over-current stage" becomes "Over-current", its first 12 characters. The second trim
    // removes a blank that the cut may leave at the end.
    name = name.left(NameLength).trimmed();
  }
  // Compared with the labels of the siblings, without regard to case, because a label may hold a
  // typed name that the model does not have yet. The device's node has no parent and no siblings
  // to clash with.
  if (QTreeWidgetItem *parent = node->parent())
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i) != node && parent->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
        ShowInfoMessage(QStringLiteral("Incorrect name. Duplicate names are not allowed."));
        text = old;
        return;
      }
  text = name;
  // Indexed by the kind of the node, so the order device, stage, curve has to match the values of
  // TMsNodeKind.
  QLineEdit *edits[] = {Ed_KeyName, Ed_StageName, Pan_Curve->CurveNameEdit()};
  edits[NodeKind(node)]->setText(name);
}

// --- checks ---

bool TLibraryMStageProtDeviceForm::Check(const std::function<void()> &test, QWidget *control, QTabWidget *pages,
                                         int pageIndex) {
  // The test reports a failure by throwing EmtCheckFailed. The page with the control is then
  // brought up before the message appears, and the control receives the focus through the timer.
  // Other exceptions pass through to the caller. Without a page control no tab is switched.
  try {
    test();
    return true;
  } catch (const EmtCheckFailed &e) {
    if (pages)
      pages->setCurrentIndex(pageIndex);
    ShowInfoMessage(e.Message());
    FocusControl = control;
    Tim_Focus->start();
    return false;
  }
}

// Used for an entry in the setting editor that cannot be read. The message has the same course as
// in Check, with the focus going to the editor's grid.
void TLibraryMStageProtDeviceForm::ShowSettingError(const QString &text, int pageIndex) {
  PageControl2->setCurrentIndex(pageIndex);
  ShowInfoMessage(text);
  FocusControl = FSettingEditor->Sg_Setting;
  Tim_Focus->start();
}

void TLibraryMStageProtDeviceForm::Tim_FocusTimer() {
  Tim_Focus->stop();
  if (FocusControl)
    FocusControl->setFocus();
}

// --- device attributes ---

void TLibraryMStageProtDeviceForm::ShowDeviceAttributes() {
  // The former value is restored instead of false, because LoadWindow also calls this while its
  // own loading is still under way.
  const bool loading = Loading;
  Loading = true;
  Ed_KeyName->setText(Device().DeviceName);
  Ed_KeyDesc->setText(Device().Description);
  Cbo_Manufacturer->setCurrentText(Device().Manufacturer);
  RootNode()->setText(0, Device().DeviceName);
  Chk_Phase->setChecked(Device().PhaseElement);
  Chk_Earth->setChecked(Device().EarthElement);
  Chk_InterlockStages->setChecked(Device().InterlockedStages);
  Chk_InterlockingCanChange->setChecked(Device().InterlockingCanBeChanged);
  Loading = loading;
}

// The values go into the device before the test, so they stay there even when it fails. The false
// result keeps the user on the page, and the next read overwrites them. At least one of the phase
// and earth boxes has to be ticked.
bool TLibraryMStageProtDeviceForm::ReadDeviceAttributes() {
  Device().DeviceName = Ed_KeyName->text();
  Device().Description = Ed_KeyDesc->text();
  Device().Manufacturer = Cbo_Manufacturer->currentText();
  Device().PhaseElement = Chk_Phase->isChecked();
  Device().EarthElement = Chk_Earth->isChecked();
  Device().InterlockedStages = Chk_InterlockStages->isChecked();
  Device().InterlockingCanBeChanged = Chk_InterlockingCanChange->isChecked();
  return Check(
      [this] {
        TmtCheck::MustBeTrue(Chk_Phase->isChecked() || Chk_Earth->isChecked(), QStringLiteral("Element selection"),
                             QStringLiteral("A phase and/or earth element must be selected"));
      },
      Chk_Phase, PageControl1, 0);
}

void TLibraryMStageProtDeviceForm::Ed_KeyNameChange() {
  if (!Loading)
    RenameSelectedNode(Ed_KeyName->text());
}

void TLibraryMStageProtDeviceForm::Ed_KeyNameExit() {
  // Blanks at the ends are removed when the edit is left rather than during typing, and the root's
  // label then takes the trimmed name.
  Ed_KeyName->setText(Ed_KeyName->text().trimmed());
  RootNode()->setText(0, Ed_KeyName->text());
}

void TLibraryMStageProtDeviceForm::Memo1Change() { Device().SetMemo(Memo1->toPlainText()); }

void TLibraryMStageProtDeviceForm::Chk_ShowAllCurvesClick() {
  NetDevice().SetShowAllCurves(Chk_ShowAllCurves->isChecked());
  DeviceGraph->Refresh();
}

// The settings panel takes the place of the tree. Until it closes, the tree, the toolbar, the OK
// and Cancel buttons and the tab change are all out of reach, so the device's stages still match
// those of the net device by position when the settings are brought back.
void TLibraryMStageProtDeviceForm::But_EditSettingsClick() {
  FPanelOpen = true;
  for (QWidget *w : std::initializer_list<QWidget *>{TreeView1, OKBtn, CancelBtn})
    w->hide();
  Chk_ShowAllCurves->setEnabled(false);
  But_EditSettings->setEnabled(false);
  ToolBar1->setEnabled(false);
  ShowSettingsPanel(NetDevice(), Pan_TreeView, false, [this] { SettingsPanelClosed(); }, [this] { DeviceGraph->Refresh(); });
}

void TLibraryMStageProtDeviceForm::SettingsPanelClosed() {
  // Applied while the window is still locked, and only if something was changed in the panel.
  if (NetDevice().SettingsChanged())
    ApplyPanelSettings();
  for (QWidget *w : std::initializer_list<QWidget *>{TreeView1, CancelBtn, OKBtn})
    w->show();
  Chk_ShowAllCurves->setEnabled(true);
  But_EditSettings->setEnabled(true);
  ToolBar1->setEnabled(true);
  FPanelOpen = false;
}

void TLibraryMStageProtDeviceForm::ApplyPanelSettings() {
  // Stages are paired by position, and the loop ends with the shorter of the two lists.
  for (int i = 0; i < Device().Stages().Count() && i < NetDevice().StageCount(); ++i) {
    TMsStage *stage = Device().GetStage(i);
    const TMsNetStage *netStage = NetDevice().GetStage(i);
    if (netStage->Cs() != stage->Setting().DefaultValue()) {
      // The curves come before the stage because the test asks which of them still equal the
      // stage's setting. If the stage changed first, the curves that follow it would all differ
      // from it and be left behind. A curve with a setting of its own keeps it.
      for (int c = 0; c < stage->Curves().Count(); ++c)
        if (!stage->GetCurve(c)->CurrentSetting().HasDifferences(stage->Setting()))
          stage->GetCurve(c)->CurrentSetting().SetDefaultValue(netStage->Cs());
      stage->Setting().SetDefaultValue(netStage->Cs());
    }
    // Without a valid curve the rest of the step is left out for this stage; the new current
    // setting above has been applied all the same.
    if (!stage->IsValidCurveIndex(netStage->CurveIndex()))
      continue;
    stage->DefaultCurve = netStage->CurveIndex();
    TMsCurve *curve = stage->GetCurve(stage->DefaultCurve);
    // The time setting belongs to the curve chosen in the panel, so the stage's other curves keep
    // theirs.
    curve->TimeSetting().SetDefaultValue(netStage->Ts());
    // The cast holds only for this type of curve, so the type has to be tested first.
    if (curve->GetCurveType() == ctDTGradient)
      static_cast<TCurve_DTGradient &>(curve->Curve()).SetGradientOnByDefault(netStage->GetGradientOn());
  }
  Chk_ShowAllCurves->setChecked(NetDevice().ShowAllCurves());
  // The panel's interlocking is taken over only if the device allows it to be changed.
  if (Device().InterlockingCanBeChanged) {
    Device().InterlockedStages = NetDevice().StagesInterlocked;
    Chk_InterlockStages->setChecked(NetDevice().StagesInterlocked);
  }
}

// --- the stage page ---

void TLibraryMStageProtDeviceForm::ShowSettingEditor(QWidget *host, const QString &caption, bool enabled,
                                                     TMsSetting &setting) {
  // Adding the editor to another layout moves it there, parent included. Nothing is moved when it
  // is already in place.
  if (FSettingEditor->parentWidget() != host)
    host->layout()->addWidget(FSettingEditor);
  FSettingEditor->setTitle(caption);
  FSettingEditor->setToolTip(host == Pan_StageSetting ? DeviceText(268) : QString());
  FSettingEditor->ShowSetting(setting);
  FSettingEditor->show();
  EnableSettingEditor(enabled);
}

void TLibraryMStageProtDeviceForm::EnableSettingEditor(bool enabled) { FSettingEditor->EnableEditor(enabled && !ViewMode()); }

void TLibraryMStageProtDeviceForm::ReadSettingEditor(TMsSetting &setting) { FSettingEditor->ReadInto(setting); }

// On a curve the answer depends on which of its two settings the curve page is showing. On a stage
// it is the stage's own current setting, and for the device it is null.
TMsSetting *TLibraryMStageProtDeviceForm::EditedSetting() const {
  if (TMsCurve *curve = SelectedCurve())
    return Pan_Curve->TimeSettingShown() ? &curve->TimeSetting() : &curve->CurrentSetting();
  TMsStage *stage = SelectedStage();
  return stage ? &stage->Setting() : nullptr;
}

// True only for the time setting of a definite-time curve. The setting editor asks this to decide
// whether a minimum of zero may be entered.
bool TLibraryMStageProtDeviceForm::EditedSettingIsDefiniteTime() const {
  TMsCurve *curve = SelectedCurve();
  return curve && Pan_Curve->TimeSettingShown() && curve->GetCurveType() == ctDefiniteTime;
}

void TLibraryMStageProtDeviceForm::SettingTypeChosen(int type) {
  TMsSetting *setting = EditedSetting();
  if (!setting)
    return;
  // Value and type are read before the change. The setting is looked up again after it, so nothing
  // further down depends on the old object still being there.
  const float oldDefault = setting->DefaultValue();
  const bool fromFixed = setting->SettingType() == mstFixed;
  if (TMsCurve *curve = SelectedCurve()) {
    if (Pan_Curve->TimeSettingShown())
      curve->SetSettingType(type);
    else
      curve->SetCurrentSettingType(type);
  } else
    SelectedStage()->SetSettingType(type);
  // A fixed setting is its default alone, and a setting made from one starts at that value
  // where its values allow.
  setting = EditedSetting();
  // Changing a fixed setting of 5 into a range keeps 5 as the default if the new setting accepts
  // it; otherwise the new setting keeps the default it came with. Between two types that are not
  // fixed the old default is not carried over.
  if (type == mstFixed || (fromFixed && setting->IsValidValue(oldDefault)))
    setting->SetDefaultValue(oldDefault);
  FSettingEditor->ShowSetting(*setting);
}

void TLibraryMStageProtDeviceForm::ShowStagePage() {
  TMsStage &stage = *SelectedStage();
  // The setting and label as they stand before editing. PassChangesToCurves compares with these
  // copies to see what has changed and which curves were following the stage.
  StageSettingCopy = CreateMsSetting(stage.GetSettingType(), MsCurrentQuantity);
  StageSettingCopy->Assign(stage.Setting());
  StageTimeLabelCopy = stage.TimeSettingLabel;
  ShowSettingEditor(Pan_StageSetting, QStringLiteral("Default Current Settings"), true, stage.Setting());
  Cbo_DefaultCurve->clear();
  // Filled in the order of the curves, so the index in the list is the index of the curve.
  for (int c = 0; c < stage.Curves().Count(); ++c)
    Cbo_DefaultCurve->addItem(stage.GetCurve(c)->Name);
  FillPickupList(stage);
  Chk_IsPickupMultiplier->setChecked(stage.IsPickupMultiplier());
  // A stage can be marked as a multiplier only while it has exactly one curve; CanAddCurve in turn
  // keeps a multiplier from getting a second.
  Chk_IsPickupMultiplier->setEnabled(stage.Curves().Count() == 1 && !ViewMode());
  Ed_StageName->setText(stage.Name);
  Cbo_TsLabel->setCurrentText(stage.TimeSettingLabel);
  FSettingEditor->Cbo_SetLabel->setCurrentText(stage.CurrentSettingLabel());
  Cbo_DefaultCurve->setCurrentIndex(stage.DefaultCurve);
  int pickup = 0;
  // The entries are matched by the pick-up value stored with them, because their positions depend
  // on which stages are on offer. A value that is not in the list selects entry 0, the fixed
  // pick-up.
  for (int i = 0; i < Cbo_StagePickup->count(); ++i)
    if (Cbo_StagePickup->itemData(i).toInt() == stage.PickupSource) {
      pickup = i;
      break;
    }
  Cbo_StagePickup->setCurrentIndex(pickup);
  Chk_CanBeDisabled->setChecked(stage.CanBeDisabled && CanStageBeDisabled(stage));
  Ed_MinOperatingTime->setText(StageValueText(stage.MinOperatingTime()));
  Ed_CurrentLimit->setText(StageValueText(stage.CurrentLimit()));
  Chk_MinOperatingTime->setChecked(stage.HasMinOperatingTime());
  Chk_CurrentLimited->setChecked(stage.HasCurrentLimit());
  // Comes after the boxes have been set, since it reads them to decide what may be edited.
  EnableStageControls();
  EnableMoveActions(stage.Number(), Device().Stages().Count());
  PageControl2->setCurrentWidget(Tab_Stage);
  actDelete->setEnabled(!ViewMode() && Device().Stages().Count() > 1);
}

// A stage can be disabled unless it is the device's only stage or another stage picks up from it.
bool TLibraryMStageProtDeviceForm::CanStageBeDisabled(const TMsStage &stage) const {
  if (Device().Stages().Count() == 1)
    return false;
  for (int i = 0; i < Device().Stages().Count(); ++i)
    if (Device().GetStage(i)->PickupSource == stage.Number())
      return false;
  return true;
}

// Each entry carries the value for PickupSource as its data: one of the fixed choices, or the
// number of another stage.
void TLibraryMStageProtDeviceForm::FillPickupList(const TMsStage &stage) {
  Cbo_StagePickup->clear();
  AddPickupChoice(QStringLiteral("Fixed (Setting in Amperes)"), MsPickupFixed);
  AddPickupChoices();
  for (int i = 0; i < Device().Stages().Count(); ++i) {
    const TMsStage *other = Device().GetStage(i);
    // Left out are the stage itself, stages with a fixed pick-up and stages that already pick up
    // from this one. If stage 2 picks up from stage 1, it is not offered on the page of stage 1,
    // so the two cannot refer to each other.
    if (other == &stage || other->PickupSource == MsPickupFixed || other->PickupSource == stage.Number())
      continue;
    AddPickupChoice(QStringLiteral("Multiple of ") + other->CurrentSettingLabel(), other->Number());
  }
}

void TLibraryMStageProtDeviceForm::AddPickupChoice(const QString &text, int pickup) {
  Cbo_StagePickup->addItem(text, pickup);
}

// The stage page's controls follow its check boxes and the mode.
void TLibraryMStageProtDeviceForm::EnableStageControls() {
  const TMsStage *stage = SelectedStage();
  const bool edit = !ViewMode();
  const bool multiplier = Chk_IsPickupMultiplier->isChecked();
  const bool minTime = Chk_MinOperatingTime->isChecked();
  const bool limited = Chk_CurrentLimited->isChecked();
  for (QWidget *w : std::initializer_list<QWidget *>{Lab_TsLabel, Cbo_TsLabel, Lab_DefaultCurve, Cbo_DefaultCurve,
                                                     Chk_MinOperatingTime})
    w->setEnabled(edit && !multiplier);
  Chk_CanBeDisabled->setEnabled(edit && !multiplier && stage && CanStageBeDisabled(*stage));
  Ed_MinOperatingTime->setEnabled(edit && !multiplier && minTime);
  Lab_MinOperatingTime->setEnabled(Ed_MinOperatingTime->isEnabled());
  // The limits depend on each other: the current limit can be ticked only with a minimum operating
  // time, and its value entered only when both boxes are ticked. A pickup multiplier switches off
  // all of them.
  Chk_CurrentLimited->setEnabled(edit && !multiplier && minTime);
  Ed_CurrentLimit->setEnabled(edit && !multiplier && minTime && limited);
  Lab_CurrentLimit->setEnabled(Ed_CurrentLimit->isEnabled());
  actAddCurve->setEnabled(CanAddCurve() && !multiplier);
}

void TLibraryMStageProtDeviceForm::Ed_StageNameChange() { RenameSelectedNode(Ed_StageName->text()); }

void TLibraryMStageProtDeviceForm::Chk_IsPickupMultiplierClick() {
  if (Chk_IsPickupMultiplier->isChecked())
    Chk_CanBeDisabled->setChecked(false);
  EnableStageControls();
}

void TLibraryMStageProtDeviceForm::Chk_MinOperatingTimeClick() {
  // Without a minimum operating time there can be no current limit, so that box and both values
  // are reset along with it.
  if (!Chk_MinOperatingTime->isChecked()) {
    Ed_MinOperatingTime->setText(StageValueText(0));
    Chk_CurrentLimited->setChecked(false);
    Ed_CurrentLimit->setText(StageValueText(0));
  }
  EnableStageControls();
}

void TLibraryMStageProtDeviceForm::Chk_CurrentLimitedClick() {
  if (!Chk_CurrentLimited->isChecked())
    Ed_CurrentLimit->setText(StageValueText(0));
  EnableStageControls();
}

// Stores the page in the stage and then tests it. Most entries go into the model at once, and a
// failed test returns false, which keeps the page open for correction. The two limits are written
// after all tests have passed, and the curves are adjusted last.
bool TLibraryMStageProtDeviceForm::SaveStagePage() {
  TMsStage &stage = *SelectedStage();
  stage.Name = Ed_StageName->text().trimmed();
  stage.TimeSettingLabel = Cbo_TsLabel->currentText().trimmed();
  stage.DefaultCurve = Cbo_DefaultCurve->currentIndex();
  stage.PickupSource = Cbo_StagePickup->currentData().toInt();
  stage.SetCurrentSettingLabel(FSettingEditor->Cbo_SetLabel->currentText().trimmed());
  stage.CanBeDisabled = Chk_CanBeDisabled->isChecked();
  stage.SetHasCurrentLimit(stage.HasCurrentLimit() && Chk_CurrentLimited->isChecked());
  stage.SetHasMinOperatingTime(stage.HasMinOperatingTime() && Chk_MinOperatingTime->isChecked());
  // The editor throws when its entries do not make a usable setting. The message then appears with
  // the stage's tab in front, and none of the later tests run.
  try {
    ReadSettingEditor(stage.Setting());
    stage.SetCurrentSettingLabel(stage.CurrentSettingLabel());
  } catch (const EMsSetting &e) {
    ShowSettingError(e.Message(), 0);
    return false;
  }
  const TMsSetting &setting = stage.Setting();
  // Kept in local variables for now, so that an unacceptable time or limit does not get into the
  // stage.
  const float minTime = StageEditValue(Ed_MinOperatingTime);
  const float limit = StageEditValue(Ed_CurrentLimit);
  const QString defaultName = DeviceText(263);
  QTreeWidgetItem *node = StageNode(&stage);
  const auto page = [this](const std::function<void()> &test, QWidget *control) {
    return Check(test, control, PageControl2, 0);
  };
  // The tests are joined so that the first failure ends the chain. The user sees one message at a
  // time, with the focus on the control it is about.
  const bool passed =
      page([&] { TmtCheck::MustBeTrue(!stage.Name.isEmpty(), QStringLiteral("Stage name"), QStringLiteral("It must be specified")); },
           Ed_StageName) &&
      page(
          [&] {
            bool taken = false;
            // Compares with the labels in the tree, without regard to case. If the stage has no
            // node the loop does not run and the name counts as free.
            for (int i = 0; node && i < RootNode()->childCount(); ++i)
              taken |= RootNode()->child(i) != node &&
                       RootNode()->child(i)->text(0).compare(stage.Name, Qt::CaseInsensitive) == 0;
            TmtCheck::MustBeFalse(taken, QStringLiteral("Stage name"), QStringLiteral("It must be unique"));
          },
          Ed_StageName) &&
      page(
          [&] {
            TmtCheck::MustBeTrue(!stage.TimeSettingLabel.isEmpty(), QStringLiteral("Default Time Setting Label"),
                                 QStringLiteral("It must be specified"));
          },
          Cbo_TsLabel) &&
      page(
          [&] {
            TmtCheck::MustBeBetweenFloat(setting.DefaultValue(), setting.Minimum(), setting.Maximum(), defaultName,
                                         DeviceText(260), DeviceText(261), QString());
          },
          FSettingEditor->Ed_Default) &&
      page(
          [&] {
            TmtCheck::MustBeTrue(setting.IsValidValue(setting.DefaultValue()), defaultName,
                                 QStringLiteral("Must fall on a valid setting increment"));
          },
          FSettingEditor->Ed_Default) &&
      page(
          [&] {
            TmtCheck::MustBeTrue(!stage.CurrentSettingLabel().isEmpty(), QStringLiteral("Default Current Setting Label"),
                                 QStringLiteral("It must be specified"));
          },
          FSettingEditor->Cbo_SetLabel) &&
      page(
          [&] {
            // The index counts from 0: with two curves, 0 and 1 are accepted. A combo without a
            // selection gives -1 and fails.
            TmtCheck::MustBeBetweenInt(stage.DefaultCurve, 0, stage.Curves().Count() - 1, QStringLiteral("Default curve"),
                                       QString(), QString(), QString());
          },
          Cbo_DefaultCurve) &&
      page(
          [&] {
            TmtCheck::MustBeBetweenInt(stage.PickupSource, MsPickupBaseCurrentMultiplier, Device().Stages().Count(),
                                       QStringLiteral("Current pick-up"), QString(), QString(), QString());
          },
          Cbo_StagePickup) &&
      page(
          [&] {
            TmtCheck::MustNotEqualInt(stage.PickupSource, stage.Number(), QStringLiteral("Current pick-up"),
                                      QStringLiteral("itself"), QString());
          },
          Cbo_StagePickup) &&
      (!Chk_MinOperatingTime->isChecked() ||
       page([&] { TmtCheck::MustBeGreaterFloat(minTime, 0, QStringLiteral("Minimum operating time"), QString(), QString()); },
            Ed_MinOperatingTime)) &&
      (!Chk_CurrentLimited->isChecked() ||
       page(
           [&] {
             // With current settings that go up to 10, a limit of 10 is refused and 10.5 is
             // accepted.
             TmtCheck::MustBeGreaterFloat(limit, setting.Maximum(), QStringLiteral("Current limit"),
                                          QStringLiteral("the maximum current setting"), QString());
           },
           Ed_CurrentLimit));
  if (!passed)
    return false;
  // The order matters: the current limit is stored only if the stage has a minimum operating time,
  // which is what this line has just settled.
  stage.SetMinOperatingTime(Chk_MinOperatingTime->isChecked() ? minTime : 0);
  stage.SetCurrentLimit(stage.HasMinOperatingTime() && Chk_CurrentLimited->isChecked() ? limit : 0);
  stage.SetIsPickupMultiplier(Chk_IsPickupMultiplier->isChecked());
  PassChangesToCurves(stage);
  return true;
}

// The stage's defaults reach the curves that followed them.
void TLibraryMStageProtDeviceForm::PassChangesToCurves(TMsStage &stage) {
  const bool labelChanged = stage.TimeSettingLabel != StageTimeLabelCopy;
  const bool settingChanged = StageSettingCopy && stage.Setting().HasDifferences(*StageSettingCopy);
  for (int c = 0; c < stage.Curves().Count(); ++c) {
    TMsCurve *curve = stage.GetCurve(c);
    // A curve follows the stage if its label still equals the stage's earlier one. When the
    // default goes from "TD" to "TMS", a curve labelled "TD" changes with it, and one labelled "K"
    // stays as it is.
    if (labelChanged && curve->TimeSetting().SettingLabel() == StageTimeLabelCopy)
      curve->TimeSetting().SetSettingLabel(stage.TimeSettingLabel);
    // The comparison is with the stage's setting from before the edit. The curve gets the new type
    // first, so that its setting is of the right kind when the values are assigned.
    if (settingChanged && !curve->CurrentSetting().HasDifferences(*StageSettingCopy)) {
      curve->SetCurrentSettingType(stage.GetSettingType());
      curve->CurrentSetting().Assign(stage.Setting());
    }
  }
  // The page may stay open and be saved again, so the copies are brought up to date. With the old
  // ones, a second change would no longer recognise the curves that followed the first.
  StageTimeLabelCopy = stage.TimeSettingLabel;
  StageSettingCopy = CreateMsSetting(stage.GetSettingType(), MsCurrentQuantity);
  StageSettingCopy->Assign(stage.Setting());
}

void TLibraryMStageProtDeviceForm::ShowCurvePage() {
  TMsCurve &curve = *SelectedCurve();
  // The number of the curve, counted from 1, is also the index of its tab. Adding the shared page
  // to this tab's layout takes it out of the tab it was in.
  QWidget *tab = PageControl2->widget(curve.Number());
  if (Pan_Curve->parentWidget() != tab)
    tab->layout()->addWidget(Pan_Curve);
  PageControl2->setCurrentIndex(curve.Number());
  Pan_Curve->ShowCurve(*SelectedStage(), curve);
  EnableMoveActions(curve.Number(), SelectedStage()->Curves().Count());
  actDelete->setEnabled(!ViewMode() && SelectedStage()->Curves().Count() > 1);
}

bool TLibraryMStageProtDeviceForm::SaveCurvePage() { return Pan_Curve->SaveCurve(*SelectedStage(), *SelectedCurve()); }

// Numbers run from 1 to the count: the first item cannot go up, the last cannot go down, and a
// single one cannot move at all.
void TLibraryMStageProtDeviceForm::EnableMoveActions(int number, int count) {
  actMoveUp->setEnabled(!ViewMode() && number != 1);
  actMoveDown->setEnabled(!ViewMode() && number != count);
}

// --- commands ---

bool TLibraryMStageProtDeviceForm::CanAddStage() const {
  return !ViewMode() && Device().Stages().Count() < MaxStages;
}

bool TLibraryMStageProtDeviceForm::CanAddCurve() const {
  const TMsStage *stage = SelectedStage();
  return !ViewMode() && stage && stage->Curves().Count() < TMsStage::MaxCurves && !stage->IsPickupMultiplier();
}

void TLibraryMStageProtDeviceForm::actAddStageExecute() {
  // The page in view is saved first, so that nothing typed is lost when the new stage is selected.
  if (CanAddStage() && CheckShownPage())
    AddStage();
}

void TLibraryMStageProtDeviceForm::AddStage() {
  auto *stage = static_cast<TMsStage *>(Device().Stages().AddNew());
  // Gives the new stage its node, without which StageNode would not find it and AddCurve would
  // have no parent to work on.
  SyncNodes(RootNode());
  QTreeWidgetItem *node = StageNode(stage);
  // The curve is added without being selected, because the new stage's own page is to be shown.
  // That page is filled only by SelectNode below, when the stage already has its curve and its
  // default index.
  AddCurve(node, false);
  stage->DefaultCurve = 0;
  if (Device().Stages().Count() == 1)
    RootNode()->setExpanded(true);
  SelectNode(node);
  actAddStage->setEnabled(CanAddStage());
}

void TLibraryMStageProtDeviceForm::actAddCurveExecute() {
  QTreeWidgetItem *node = SelectedNode();
  if (!CanAddCurve() || !CheckShownPage())
    return;
  AddCurve(NodeKind(node) == nkStage ? node : node->parent(), true);
}

TMsCurve *TLibraryMStageProtDeviceForm::AddCurve(QTreeWidgetItem *stageNode, bool select) {
  auto *stage = static_cast<TMsStage *>(NodeItem(stageNode));
  auto *curve = static_cast<TMsCurve *>(stage->Curves().AddNew());
  // A further curve starts with the time setting of the stage's first curve, type before values.
  // The label is then set to the stage's default and the current setting copied from the stage, so
  // the new curve follows later changes of either one.
  if (stage->Curves().Count() > 1) {
    curve->SetSettingType(stage->GetCurve(0)->GetSettingType());
    curve->TimeSetting().Assign(stage->GetCurve(0)->TimeSetting());
  }
  curve->TimeSetting().SetSettingLabel(stage->TimeSettingLabel);
  curve->SetCurrentSettingType(stage->GetSettingType());
  curve->CurrentSetting().Assign(stage->Setting());
  SyncNodes(stageNode);
  if (stage->Curves().Count() == 1)
    stageNode->setExpanded(true);
  // The new curve is the last in the list, and its node was added at the end as well.
  if (select)
    SelectNode(stageNode->child(stageNode->childCount() - 1));
  actAddCurve->setEnabled(CanAddCurve());
  return curve;
}

// A device keeps at least one stage and a stage at least one curve. The device's node itself
// cannot be deleted.
bool TLibraryMStageProtDeviceForm::CanDeleteNode(const QTreeWidgetItem *node) const {
  if (ViewMode() || !node || NodeKind(node) == nkDevice)
    return false;
  if (NodeKind(node) == nkStage)
    return Device().Stages().Count() > 1;
  return static_cast<TMsStage *>(NodeItem(node->parent()))->Curves().Count() > 1;
}

void TLibraryMStageProtDeviceForm::actDeleteExecute() {
  if (CanDeleteNode(SelectedNode()))
    DeleteNode(SelectedNode());
}

// The node goes with its item; the selection moves to the node above it without a check of
// the page it leaves, whose item is gone.
void TLibraryMStageProtDeviceForm::DeleteNode(QTreeWidgetItem *node) {
  QTreeWidgetItem *parent = node->parent();
  const int index = parent->indexOfChild(node);
  // The parent is made current before the item goes, with the flag set, so that the page of the
  // doomed item is neither saved nor checked. The node still holds its item's address until
  // SyncNodes runs, which is why the item is deleted in between.
  FTreeUpdating = true;
  TreeView1->setCurrentItem(parent);
  FTreeUpdating = false;
  if (NodeKind(node) == nkStage)
    DeleteStage(static_cast<TMsStage *>(NodeItem(node)));
  else
    DeleteCurve(static_cast<TMsStage *>(NodeItem(parent)), static_cast<TMsCurve *>(NodeItem(node)));
  SyncNodes(parent);
  // Takes the node that has moved into the gap, or the last one if the end was deleted. With
  // position 2 of three removed, two nodes remain and position 1 becomes current.
  QTreeWidgetItem *next = parent->child(std::min(index, parent->childCount() - 1));
  FTreeUpdating = true;
  TreeView1->setCurrentItem(next ? next : parent);
  FTreeUpdating = false;
  // The move was made under the flag, so the page has to be brought up here.
  TreeView1Change();
}

void TLibraryMStageProtDeviceForm::DeleteStage(TMsStage *stage) {
  // Read first, as the stage no longer exists after the next line.
  const int number = stage->Number();
  Device().Stages().DeleteNumber(number);
  for (int i = 0; i < Device().Stages().Count(); ++i) {
    TMsStage *other = Device().GetStage(i);
    // Pick-up sources refer to stages by number and have to follow the renumbering. When stage 2
    // of four is deleted, a source of 2 becomes the device's pick-up, 3 becomes 2 and 4 becomes 3,
    // while 1 stays.
    if (other->PickupSource == number)
      other->PickupSource = MsPickupDevice;
    else if (other->PickupSource > number)
      --other->PickupSource;
  }
}

void TLibraryMStageProtDeviceForm::DeleteCurve(TMsStage *stage, TMsCurve *curve) {
  const int index = curve->Number() - 1;
  const int count = stage->Curves().Count();
  stage->Curves().DeleteNumber(curve->Number());
  // Keeps the default index on a curve that exists. With three curves and the last as default,
  // index 2, deleting that curve gives 1. Deleting the first curve also gives 1, which is still
  // the same curve. If the default is deleted from the middle, the index stays and the next curve
  // becomes the default. An empty stage has -1.
  if (count == 1)
    stage->DefaultCurve = -1;
  else if (index == stage->DefaultCurve && index == count - 1)
    stage->DefaultCurve = count - 2;
  else if (index < stage->DefaultCurve)
    --stage->DefaultCurve;
}

void TLibraryMStageProtDeviceForm::actMoveUpExecute() { MoveSelected(true); }

void TLibraryMStageProtDeviceForm::actMoveDownExecute() { MoveSelected(false); }

void TLibraryMStageProtDeviceForm::MoveSelected(bool up) {
  QTreeWidgetItem *node = SelectedNode();
  // The page is saved before anything moves, while the node and the item still belong together.
  if (ViewMode() || !node || NodeKind(node) == nkDevice || !CheckShownPage())
    return;
  TMsBase *item = NodeItem(node);
  const int number = item->Number();
  const int other = up ? number - 1 : number + 1;
  QTreeWidgetItem *parent = node->parent();
  if (other < 1 || other > parent->childCount())
    return;
  if (NodeKind(node) == nkStage) {
    Device().Stages().MoveNumber(number, up);
    for (int i = 0; i < Device().Stages().Count(); ++i) {
      TMsStage *stage = Device().GetStage(i);
      // References to the two numbers are exchanged. Moving stage 3 up turns a source of 3 into 2
      // and a source of 2 into 3. The else keeps a source that has just been changed from being
      // changed back.
      if (stage->PickupSource == number)
        stage->PickupSource = other;
      else if (stage->PickupSource == other)
        stage->PickupSource = number;
    }
  } else {
    auto *stage = static_cast<TMsStage *>(NodeItem(parent));
    stage->Curves().MoveNumber(number, up);
    // DefaultCurve counts from 0 and the curve numbers from 1, hence the subtraction. The default
    // stays with the same curve, wherever that curve goes.
    if (stage->DefaultCurve == number - 1)
      stage->DefaultCurve = other - 1;
    else if (stage->DefaultCurve == other - 1)
      stage->DefaultCurve = number - 1;
  }
  SyncNodes(parent);
  // After SyncNodes the current node stands for the neighbouring item while the page still shows
  // the moved one. A checked move would save the page into the wrong item, so the flag is set and
  // the page filled afterwards.
  FTreeUpdating = true;
  TreeView1->setCurrentItem(parent->child(other - 1));
  FTreeUpdating = false;
  TreeView1Change();
}

// --- the clipboard ---

void TLibraryMStageProtDeviceForm::actCopyExecute() {
  TMsStage *stage = SelectedStage();
  if (ViewMode() || !stage)
    return;
  TClipboardCopy &copy = *FClipboardCopy;
  // The clipboard itself receives only numbers that point to this copy; the stage or curve is kept
  // in the form. The new serial makes any earlier block out of date.
  copy.Serial += 1;
  copy.Stage.reset();
  copy.Curve.reset();
  copy.StageTimeLabel = stage->TimeSettingLabel;
  copy.StageCurrentLabel = stage->CurrentSettingLabel();
  auto data = std::make_unique<QMimeData>();
  if (TMsCurve *curve = SelectedCurve()) {
    copy.Curve = std::make_unique<TMsCurve>(curve->Number());
    copy.Curve->Assign(*curve);
    data->setData(QString::fromLatin1(CF_KAVRO_MSCURVE),
                  ClipboardBlock({stage->Number() - 1, curve->Number() - 1, FWindowIdentity, copy.Serial}));
    data->setText(QStringLiteral("KAVRO MS-Curve"));
  } else {
    copy.Stage = std::make_unique<TMsStage>(stage->Number());
    copy.Stage->Assign(*stage);
    data->setData(QString::fromLatin1(CF_KAVRO_MSSTAGE),
                  ClipboardBlock({stage->Number() - 1, FWindowIdentity, copy.Serial}));
    data->setText(QStringLiteral("KAVRO MS-Stage"));
  }
  // The clipboard takes ownership of the data, so the pointer is released to it.
  QApplication::clipboard()->setMimeData(data.release());
  UpdatePasteAction();
}

// What the clipboard holds of this window's copy: the format and whether its window and serial
// match the copy kept.
TLibraryMStageProtDeviceForm::TClipboardContent TLibraryMStageProtDeviceForm::ClipboardContent() const {
  const QMimeData *data = QApplication::clipboard()->mimeData();
  if (!data)
    return {};
  for (const char *format : {CF_KAVRO_MSSTAGE, CF_KAVRO_MSCURVE}) {
    const QString name = QString::fromLatin1(format);
    if (!data->hasFormat(name))
      continue;
    const std::vector<int> values = ClipboardValues(data->data(name));
    const bool stage = format == CF_KAVRO_MSSTAGE;
    // A stage's block has one index ahead of the window and serial, a curve's has two, which makes
    // three or four values. The window therefore stands at position 1 or 2, and the serial follows
    // it.
    const size_t indices = stage ? 1 : 2;
    TClipboardContent content;
    // The size is tested first, so that a block of another length is not read past its end. Own
    // says only that this window made the block; Stage and Curve also need the current serial and
    // a kept item of that kind.
    content.Own = values.size() == indices + 2 && values[indices] == FWindowIdentity;
    content.Stage = content.Own && stage && values[indices + 1] == FClipboardCopy->Serial && FClipboardCopy->Stage;
    content.Curve = content.Own && !stage && values[indices + 1] == FClipboardCopy->Serial && FClipboardCopy->Curve;
    return content;
  }
  return {};
}

// A stage can be pasted while the device has room for one; a curve also needs a selected stage
// that accepts another. Runs when the clipboard changes and when another node is shown, since
// either may alter the answer.
void TLibraryMStageProtDeviceForm::UpdatePasteAction() {
  const TClipboardContent content = ClipboardContent();
  actPaste->setEnabled(!ViewMode() && ((content.Stage && CanAddStage()) || (content.Curve && CanAddCurve())));
}

void TLibraryMStageProtDeviceForm::actPasteExecute() {
  UpdatePasteAction();
  if (!actPaste->isEnabled() || !CheckShownPage())
    return;
  // Read once more, because the page check in between can show a message, and the clipboard may
  // change while that is open.
  const TClipboardContent content = ClipboardContent();
  if (content.Stage && CanAddStage())
    PasteStage();
  else if (content.Curve && CanAddCurve())
    PasteCurve();
}

void TLibraryMStageProtDeviceForm::PasteStage() {
  auto *stage = static_cast<TMsStage *>(Device().Stages().AddNew());
  stage->Assign(*FClipboardCopy->Stage);
  // Set after Assign, so that the pasted stage has the number of its new place at the end and not
  // that of its source.
  stage->SetNumber(Device().Stages().Count());
  // The new stage is in the list already and carries the source's name, so it must not count as a
  // holder of that name itself.
  stage->Name = UniqueCopyName(FClipboardCopy->Stage->Name, [&](const QString &name) {
    const TMsBase *holder = Device().Stages().FindByName(name);
    return holder && holder != stage;
  });
  SyncNodes(RootNode());
  SelectNode(StageNode(stage));
  actAddStage->setEnabled(CanAddStage());
}

void TLibraryMStageProtDeviceForm::PasteCurve() {
  TMsStage *stage = SelectedStage();
  const TClipboardCopy &copy = *FClipboardCopy;
  auto *curve = static_cast<TMsCurve *>(stage->Curves().AddNew());
  curve->Assign(*copy.Curve);
  curve->SetNumber(stage->Curves().Count());
  curve->Name = UniqueCopyName(copy.Curve->Name, [&](const QString &name) {
    const TMsBase *holder = stage->Curves().FindByName(name);
    return holder && holder != curve;
  });
  // A label equal to that of the source stage was the default there and is exchanged for the
  // default of the stage pasted into. A label that differs was set on the curve and stays. The
  // current setting's label is treated in the same way.
  if (curve->TimeSetting().SettingLabel().compare(copy.StageTimeLabel, Qt::CaseInsensitive) == 0)
    curve->TimeSetting().SetSettingLabel(stage->TimeSettingLabel);
  if (curve->CurrentSetting().SettingLabel().compare(copy.StageCurrentLabel, Qt::CaseInsensitive) == 0)
    curve->CurrentSetting().SetSettingLabel(stage->CurrentSettingLabel());
  QTreeWidgetItem *stageNode = StageNode(stage);
  SyncNodes(stageNode);
  SelectNode(stageNode->child(stageNode->childCount() - 1));
  actAddCurve->setEnabled(CanAddCurve());
}

// The clipboard is emptied when the window goes, but only of this window's own copy.
void TLibraryMStageProtDeviceForm::ClearOwnClipboard() {
  // Own is enough here: a block from an earlier copy of this window is removed too, while anything
  // from elsewhere stays.
  if (ClipboardContent().Own)
    QApplication::clipboard()->clear();
}

// --- Accept ---

void TLibraryMStageProtDeviceForm::OKBtnClick() {
  if (ViewMode() || !RestorePendingEntries(QStringLiteral("TLibraryMStageProtDeviceForm.OKBtnClick")) ||
      !CheckShownPage())
    return;
  const bool docsModified = DocListPage && DocListPage->IsModified();
  // Nothing to write: the pending row is dropped and the caller gets the key and name of the
  // original record. It still counts as saved, so the window closes as accepted.
  if (EditMode == emEdit && !RecordHasChanged() && !docsModified) {
    CancelPendingRow(DataTable());
    LibCode = TqvLibCode::Make(OrgDevice().KeyId, OrgDevice().KeyVersion);
    KeyName = OrgDevice().DeviceName.left(NameLength);
    SetSaved(true);
    accept();
    return;
  }
  const QString name = Ed_KeyName->text().trimmed();
  if (name.isEmpty() || NameTaken(name)) {
    ShowInfoMessage(name.isEmpty() ? GetMessageText(5, 8001, 93)
                                   : QStringLiteral("A library with this name (") + name +
                                         QStringLiteral(") already exists: Please define a unique name."));
    // The name edit is on the device's first page, so the node and the tab are brought up before
    // the focus is set.
    SelectNode(RootNode());
    PageControl1->setCurrentWidget(TabSheet1);
    Ed_KeyName->setFocus();
    return;
  }
  // The window is marked as saved and closed only if the write succeeded; otherwise it stays open
  // with the entries.
  if (!RunSave(QStringLiteral("TLibraryMStageProtDeviceForm.OKBtnClick"), [this] { return SaveDevice(); }))
    return;
  SetSaved(true);
  accept();
}

bool TLibraryMStageProtDeviceForm::SaveDevice() {
  TTable &keys = KeyTable();
  TTable &data = DataTable();
  const QDate today = QDate::currentDate();
  const QString user = CurrentUserId().left(NameLength);
  const bool edit = EditMode == emEdit;
  TLibraryWriter writer;
  writer.UserName = user;
  writer.Today = today;
  // Only a table that is merely being browsed is put into edit mode; in any other state the call
  // is left out.
  if (keys.State() == TDataSetState::dsBrowse)
    keys.Edit();
  if (DocListPage)
    DocListPage->SaveToRecord(keys);
  // An edited record keeps its original start user and date. A new or duplicated one starts with
  // the present user and today.
  Device().WriteToLibKeyTable(edit ? OrgDevice().StartId : user, keys, edit ? OrgDevice().StartDate : today, writer);
  Device().WriteToLibDataTable(data, writer);
  KeyName = Device().DeviceName.left(NameLength);
  LibCode = TqvLibCode::Make(Device().KeyId, Device().KeyVersion);
  // Sends the changes on after the key row and the data row have both been written, so that one is
  // not applied without the other being ready.
  Library().ApplyUpdates();
  return true;
}

// Gives back the source name if it is free, and otherwise tries _1, _2 and so on. The source is
// shortened to make room for the suffix: "Overcurrent1" has 12 characters, so its first copy is
// "Overcurren_1". Each attempt starts from the source again, so the suffixes do not pile up.
QString UniqueCopyName(const QString &source, const std::function<bool(const QString &)> &taken) {
  QString name = source;
  for (int k = 1; taken(name); ++k) {
    const QString suffix = QStringLiteral("_") + QString::number(k);
    name = source.left(NameLength - int(suffix.size())) + suffix;
  }
  return name;
}
