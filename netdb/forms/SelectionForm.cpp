/*
 * Lets the user work on a network database shown as a tree: open, rename, delete, export, save,
 * zip, read memos, or copy networks to a second window. One form class serves all of these, and
 * FMode decides what its buttons, menu and selection do. The functions at the end create or reuse
 * a form, keep it in MainRef or SecondRef, call SetDatabase, then SetMode, which builds the tree,
 * sets up the controls and applies the selection. From there control comes from the user through
 * LoadButtonClick, TreeViewChange and the drag events. ExplorerTarget carries the last chosen
 * network and state from one window to the next.
 */
#include "netdb/forms/SelectionForm.h"

#include "components/FormStatePersist.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/DBSaveForm.h"
#include "netdb/DBUpdateThread.h"
#include "netdb/NetworkDBCopy.h"
#include "netdb/NetworkDatabaseFiles.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/SaveClients.h"
#include "netdb/WorkingSet.h"
#include "netdb/ZipArchiveLibManager.h"
#include "netdb/forms/ArchiveZip.h"
#include "netdb/forms/DBSelectionForm.h"
#include "netdb/forms/ExplorerHost.h"
#include "netdb/forms/FormControls.h"
#include "network/forms/NetMemoForm.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Texts are found by type, context and number. The helpers below fix the first two, so callers
// give just the number: Caption(20) reads type 5, context 2000, number 20.
constexpr int MessageTypeBox = 2, MessageTypeCaption = 5, ExplorerContext = 2000;

QString Caption(int number) { return GetMessageText(MessageTypeCaption, ExplorerContext, number); }
void Tell(int number) { ShowInfoMessage(GetMessageText(MessageTypeBox, ExplorerContext, number)); }
void BeepAndTell(int number) { BeepAndShowMessage(MessageTypeBox, ExplorerContext, number); }
void TellWith(int number, const QString &detail) {
  ShowMessageTextArgs(MessageTypeBox, ExplorerContext, number, detail, QString(), QString());
}

// The form is deleted when it closes. A QPointer becomes null at that moment, so a test of MainRef
// or SecondRef never sees a dead form.
QPointer<TSelectionForm> &MainRef() {
  static QPointer<TSelectionForm> form;
  return form;
}
QPointer<TSelectionForm> &SecondRef() {
  static QPointer<TSelectionForm> form;
  return form;
}
// Set while both windows of a pair are being closed together.
bool &PairClosing() {
  // closeEvent reads this in modes 5 to 7. While it is false, closing one window is refused and
  // turned into closing both; while it is true, each window closes for real.
  static bool closing = false;
  return closing;
}

// Null without a host, in which case the form is made with no parent.
QWidget *MainWidget() {
  TExplorerHost *host = ExplorerHost();
  return host ? host->MainWidget() : nullptr;
}

// Without a host a network counts as not open, so renaming and deleting are not held back.
bool IsNetworkOpen(int networkId) {
  TExplorerHost *host = ExplorerHost();
  return host && host->IsNetworkOpen(networkId);
}

// Sizes are given for 96 dots per inch. 27 pixels on a 144 dpi screen become 27 * 144 / 96 = 40.5,
// which LayoutButtons cuts to 40.
double Scaled(int pixels, const QWidget *widget) { return pixels * widget->logicalDpiY() / 96.0; }

// Kinds 6 and 7 are drawn by the explorer: the text in a band, the rest of the row in the
// kind's colour, so that a study whose results are missing stands out.
class TExplorerItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    // MakeItems stored the kind under UserRole, since a delegate sees the model index and not the
    // item. Kinds other than the two special ones take the normal painting.
    const int kind = index.data(Qt::UserRole).toInt();
    if (kind != nkStudyNotSaved && kind != nkStudyInvalid) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QColor colour = kind == nkStudyNotSaved ? QColor(223, 187, 222) : QColor(192, 192, 192);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QString text = index.data(Qt::DisplayRole).toString();
    // The icon is centred in the row's height: a 16 pixel icon in a 20 pixel row starts 2 pixels
    // down.
    const QRect iconRect(option.rect.left(), option.rect.top() + (option.rect.height() - option.decorationSize.height()) / 2,
                         option.decorationSize.width(), option.decorationSize.height());
    // QRect::right() is the last pixel inside the rectangle. An icon 16 wide at 0 ends at 15, so
    // the band begins at 18 and two pixels stay free between them.
    const int bandLeft = iconRect.right() + 3;
    // The 8 extra pixels are the margins: the text is drawn 2 pixels in from the left, which
    // leaves 6 behind it.
    const int bandWidth = option.fontMetrics.horizontalAdvance(text) + 8;
    const QRect band(bandLeft, option.rect.top(), bandWidth, option.rect.height());
    // The view paints its other rows with the same painter, so the pen set here must be undone by
    // restore before returning.
    painter->save();
    icon.paint(painter, iconRect);
    const bool selected = option.state & QStyle::State_Selected;
    // Selection changes the band alone. The rest of the row keeps the kind's colour, so the study
    // can still be told apart while it is selected.
    painter->fillRect(band, selected ? option.palette.highlight() : QBrush(colour));
    // Both right edges are inclusive. With the band ending at 99 and the row at 299, the fill
    // starts at 100 and is 299 - 99 = 200 wide, meeting the band without a gap or an overlap.
    painter->fillRect(QRect(band.right() + 1, option.rect.top(), option.rect.right() - band.right(), option.rect.height()),
                      colour);
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    painter->drawText(band.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
  }
};

// Null for kinds that need no explanation; MakeItems then sets no tooltip.
QString HintOf(int kind) {
  const QString rerun = QStringLiteral("\nStudy setup is still available if you wish to rerun the study.");
  if (kind == nkStudyNotSaved)
    return QStringLiteral("Results were not saved.") + rerun;
  if (kind == nkStudyInvalid)
    return QStringLiteral("Results are no longer valid.") + rerun;
  return QString();
}

// Each study type has a context of its own in the message table: type 3 is looked up in context
// 13003. BuildTree hands this function to the tree builder.
QString StudyTypeName(int type) { return GetMessageText(6, 13000 + type, 0); }

// Whether a library of the network is missing, which keeps it out of an archive.
bool NetworkLibraryMissing(const QString &folder, const QString &databaseName, int networkId) {
  TTable nt(TDatabase(folder), databaseName + QStringLiteral("_NT.DB"));
  nt.SetReadOnly(true);
  nt.Open();
  // The network's own row has state 0 and kind 1. A network without such a row is reported as not
  // missing a library, so the copy is not refused on that ground.
  if (!nt.FindKey({networkId, 0, 1}))
    return false;
  const QString library1 = nt.FieldByName(QStringLiteral("LIBRARY_1")).AsString();
  const QString library2 = nt.FieldByName(QStringLiteral("LIBRARY_2")).AsString().trimmed();
  const QFileInfo first(library1);
  // A first library stored without a folder is looked for beside the database. "/libs/LIB" is
  // checked as "/libs/LIB_KT.DB", while plain "LIB" is checked in the database folder. The second
  // library is optional, and an empty name passes.
  const QString firstFolder = library1.contains(QLatin1Char('/')) ? first.path() : RemoveTrailingBackslash(folder);
  const auto exists = [](const QString &base) { return QFileInfo::exists(base + QStringLiteral("_KT.DB")); };
  return !exists(firstFolder + QLatin1Char('/') + first.fileName()) || (!library2.isEmpty() && !exists(library2));
}

} // namespace

// Shared by all explorer windows. OpenAction and ShowDatabaseExplorer write it; the pair functions
// and a finished drop read it, so a newly built tree is given the network last worked on.
TExplorerNodeRec &ExplorerTarget() {
  static TExplorerNodeRec target;
  return target;
}
TSelectionForm *MainExplorer() { return MainRef(); }
TSelectionForm *SecondExplorer() { return SecondRef(); }
// 0 stands for no main explorer.
int DatabaseExplorerMode() { return MainRef() ? MainRef()->Mode() : 0; }

// ---------------------------------------------------------------------------------------------
// The tree widget

TExplorerTreeWidget::TExplorerTreeWidget(TSelectionForm &form) : QTreeWidget(&form), FForm(form) {
  setObjectName(QStringLiteral("TreeView"));
  setHeaderHidden(true);
  setAcceptDrops(true);
  // No click or key starts an edit by itself. Editing begins in RenameButtonClick, which first
  // checks that the item may be renamed.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new TExplorerItemDelegate(this));
  setMouseTracking(true);
}

// True just for a drag that comes from the tree of the pair's other window. A drag inside the same
// tree, one from another program (whose source is null) and one while a window of the pair is
// absent are all refused.
bool TExplorerTreeWidget::AcceptsDragFrom(const QObject *source) const {
  TSelectionForm *main = MainExplorer(), *second = SecondExplorer();
  if (!main || !second || source == this)
    return false;
  const QObject *other = &FForm == main ? second->TreeView : &FForm == second ? main->TreeView : nullptr;
  return other && source == other;
}

void TExplorerTreeWidget::mousePressEvent(QMouseEvent *event) {
  // Kept for mouseMoveEvent: the drag concerns the item where the button went down, not the one
  // the mouse has reached by then.
  FPressAt = event->pos();
  QTreeWidget::mousePressEvent(event);
  // The popup menu acts on the current item, so a right press has to make the item under the mouse
  // current before the menu opens.
  if (event->button() == Qt::RightButton)
    if (QTreeWidgetItem *item = itemAt(event->pos()))
      setCurrentItem(item);
}

// A drag starts on a network of the main window of a pair or of the other window of a copy.
void TExplorerTreeWidget::mouseMoveEvent(QMouseEvent *event) {
  auto *item = static_cast<TExplorerItem *>(itemAt(FPressAt));
  const int mode = FForm.Mode();
  // The distance test keeps a click with a slightly moving hand from becoming a drag.
  if ((event->buttons() & Qt::LeftButton) && item && item->Rec.Kind == nkNetwork && (mode == 5 || mode == 6) &&
      (event->pos() - FPressAt).manhattanLength() >= QApplication::startDragDistance()) {
    // The drop reads the network from the source form's selection and not from the dragged data,
    // so the pressed item must be current before the drag starts.
    setCurrentItem(item);
    FForm.DragStartedHere = true;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(NetworkMimeType), QByteArray::number(item->Rec.NetId));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
    return;
  }
  QTreeWidget::mouseMoveEvent(event);
}

void TExplorerTreeWidget::dragEnterEvent(QDragEnterEvent *event) {
  // The data holds just a network number, which does not say which database it belongs to. The
  // source tree is therefore checked as well as the format.
  if (event->mimeData()->hasFormat(QLatin1String(NetworkMimeType)) && AcceptsDragFrom(event->source()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TExplorerTreeWidget::dragMoveEvent(QDragMoveEvent *event) {
  if (event->mimeData()->hasFormat(QLatin1String(NetworkMimeType)) && AcceptsDragFrom(event->source()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TExplorerTreeWidget::dropEvent(QDropEvent *event) {
  // The cast gives null when the drag does not come from an explorer tree, and the drop is then
  // refused.
  auto *sourceTree = dynamic_cast<TExplorerTreeWidget *>(event->source());
  if (!sourceTree || !AcceptsDragFrom(sourceTree)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  TSelectionForm &source = sourceTree->FForm;
  // The receiving form does the copying; the source form supplies the database and the selected
  // network.
  if (TExplorerItem *network = source.Selected())
    FForm.TreeViewDragDrop(source, network->Rec);
  source.DragStartedHere = false;
  FForm.DragStartedHere = false;
}

void TExplorerTreeWidget::keyReleaseEvent(QKeyEvent *event) {
  QTreeWidget::keyReleaseEvent(event);
  // In the delete mode the Delete key does what the button does, and it obeys the button's enabled
  // state.
  if (FForm.Mode() == 4 && event->key() == Qt::Key_Delete && FForm.LoadButton->isEnabled())
    FForm.LoadButtonClick();
}

void TExplorerTreeWidget::contextMenuEvent(QContextMenuEvent *event) {
  // The menu starts disabled and is enabled by the setups of modes 1, 2 and 4, so the other setups
  // offer none. PopupMenu1Popup must run before exec, as it fits the menu's entries to the
  // selected item.
  if (!itemAt(event->pos()) || !FForm.PopupMenu1->isEnabled())
    return;
  FForm.PopupMenu1Popup();
  FForm.PopupMenu1->exec(event->globalPos());
}

// ---------------------------------------------------------------------------------------------
// The form

TSelectionForm::TSelectionForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SelectionForm"));
  setWindowTitle(QStringLiteral("Network database"));
  // Closing deletes the form. Code that may run past a close must hold the form by QPointer, as
  // OpenAction and the save dialogs do.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(420, 360);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  HeaderLabel = new QLabel(Panel1);
  HeaderLabel->setObjectName(QStringLiteral("HeaderLabel"));
  DSGroupBox = new QGroupBox(Panel1);
  DSGroupBox->setObjectName(QStringLiteral("DSGroupBox"));
  DSRadioButton = new QRadioButton(DSGroupBox);
  DSRadioButton->setObjectName(QStringLiteral("DSRadioButton"));
  NetRadioButton = new QRadioButton(DSGroupBox);
  NetRadioButton->setObjectName(QStringLiteral("NetRadioButton"));
  NameLabel = new QLabel(DSGroupBox);
  NameLabel->setObjectName(QStringLiteral("NameLabel"));
  NameEdit = new QLineEdit(DSGroupBox);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  DSLabel = new QLabel(DSGroupBox);
  DSLabel->setObjectName(QStringLiteral("DSLabel"));
  DSEdit = new QLineEdit(DSGroupBox);
  DSEdit->setObjectName(QStringLiteral("DSEdit"));
  // Names never hold quotes.
  for (QLineEdit *edit : {NameEdit, DSEdit}) {
    // The same limit of 40 that CheckSaveNames and SaveAction cut the names to. The validator
    // stops quotes being typed or pasted, but text put in with setText does not pass through it.
    edit->setMaxLength(40);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^'\"]*")), edit));
  }
  auto *choice = new QGridLayout(DSGroupBox);
  choice->addWidget(DSRadioButton, 0, 0);
  choice->addWidget(NetRadioButton, 0, 1);
  choice->addWidget(NameLabel, 1, 0);
  choice->addWidget(NameEdit, 1, 1);
  choice->addWidget(DSLabel, 2, 0);
  choice->addWidget(DSEdit, 2, 1);
  auto *header = new QVBoxLayout(Panel1);
  header->setContentsMargins(4, 2, 4, 2);
  header->addWidget(HeaderLabel);
  header->addWidget(DSGroupBox);
  // SaveSetup shows this box again; the save modes are where a new network or data state is named.
  DSGroupBox->hide();

  TreeView = new TExplorerTreeWidget(*this);
  LoadButton = NamedButton(this, "LoadButton", "Open");
  MemoButton = NamedButton(this, "MemoButton", "Memo");
  RenameButton = NamedButton(this, "RenameButton", "Rename");
  HideButton = NamedButton(this, "HideButton", "Close");
  ZipButton = NamedButton(this, "ZipButton", "Zip");
  ZipButton->setToolTip(QStringLiteral("Zip the entire Database."));
  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {LoadButton, MemoButton, RenameButton, HideButton})
    buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(ZipButton);
  buttons->setSpacing(4);
  auto *body = new QHBoxLayout;
  body->addWidget(TreeView, 1);
  body->addLayout(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addLayout(body, 1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  puOpen = PopupMenu1->addAction(QStringLiteral("&Open"));
  puOpen->setObjectName(QStringLiteral("puOpen"));
  puExpand = PopupMenu1->addAction(QStringLiteral("Expand"));
  puExpand->setObjectName(QStringLiteral("puExpand"));
  puRename = PopupMenu1->addAction(QStringLiteral("Rename"));
  puRename->setObjectName(QStringLiteral("puRename"));
  PopupMenu1->setEnabled(false);

  // The cast holds because MakeItems fills the tree with TExplorerItem objects. The item is null
  // when the selection is cleared, which TreeViewChange ignores.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
    TreeViewChange(static_cast<TExplorerItem *>(item));
  });
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] {
    // A double click stands for the button and so follows it: in the main window of a pair the
    // button is hidden and a double click opens nothing.
    if (LoadButton->isEnabled() && LoadButton->isVisible())
      LoadButtonClick();
  });
  connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
    // itemChanged also fires for new icons and flags. A kept old text marks that a rename is under
    // way, so the trash icons of the delete mode are not taken for a typed name.
    if (!FBuilding && !FEditedOldText.isNull())
      TreeViewEdited(static_cast<TExplorerItem *>(item), item->text(0));
  });
  // An edit left with Escape, or with the text as it was, changes nothing: the item is no
  // longer editable.
  connect(TreeView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    // An accepted edit is committed before its editor closes. TreeViewEdited has then already
    // cleared the old text, and there is nothing left to do here.
    if (FEditedOldText.isNull())
      return;
    // Cleared before the flags change, since that change fires itemChanged and would otherwise be
    // handled as the end of a rename.
    FEditedOldText = QString();
    if (TExplorerItem *item = Selected())
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  });
  connect(LoadButton, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
  connect(MemoButton, &QPushButton::clicked, this, [this] { MemoButtonClick(); });
  connect(RenameButton, &QPushButton::clicked, this, [this] { RenameButtonClick(); });
  connect(HideButton, &QPushButton::clicked, this, [this] { HideButtonClick(); });
  connect(ZipButton, &QPushButton::clicked, this, [this] { ZipButtonClick(); });
  connect(NetRadioButton, &QRadioButton::clicked, this, [this] { NetRadioButtonClick(); });
  connect(DSRadioButton, &QRadioButton::clicked, this, [this] { DSRadioButtonClick(); });
  connect(puOpen, &QAction::triggered, this, [this] { LoadButtonClick(); });
  connect(puRename, &QAction::triggered, this, [this] { RenameButtonClick(); });
  connect(puExpand, &QAction::triggered, this, [this] { puExpandClick(); });

  TreeView->setItemsExpandable(true);
  TreeView->setRootIsDecorated(true);
  TreeView->setAnimated(false);
  TreeView->setExpandsOnDoubleClick(ProgramSettings.AutoExpandExplorer);
  TreeView->setIndentation(ProgramSettings.ShowExplorerLines ? 20 : 16);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->Loaded();
}

TSelectionForm::~TSelectionForm() {
  // The comparison matters: a newer form may already have taken the place, and the old one must
  // not clear it when it is finally deleted.
  if (MainRef() == this)
    MainRef() = nullptr;
  if (SecondRef() == this)
    SecondRef() = nullptr;
}

// Must come before SetMode, as BuildTree reads both values.
void TSelectionForm::SetDatabase(const QString &name, const QString &folder) {
  FDatabaseName = name;
  FDatabaseFolder = AddTrailingBackslash(folder);
}

TExplorerItem *TSelectionForm::Selected() const { return static_cast<TExplorerItem *>(TreeView->currentItem()); }

// Parents come before their children, an order SelectTarget relies on. The pointers are good until
// the next BuildTree, which deletes the items.
std::vector<TExplorerItem *> TSelectionForm::Items() const {
  std::vector<TExplorerItem *> items;
  for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
    items.push_back(static_cast<TExplorerItem *>(*it));
  return items;
}

void TSelectionForm::LookUpIcons() {
  // A filled network icon shows that the whole set was looked up. IconOf reads the set without
  // checking, so this must run before items are made.
  if (!FIcons.Network.isNull())
    return;
  const auto standard = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
  FIcons = {standard(QStyle::SP_DriveNetIcon), standard(QStyle::SP_DirIcon), standard(QStyle::SP_DirClosedIcon),
            standard(QStyle::SP_FileDialogDetailedView), standard(QStyle::SP_FileIcon),
            standard(QStyle::SP_TrashIcon)};
}

void TSelectionForm::changeEvent(QEvent *event) {
  // The icons belong to the old style. Emptying the set makes the next BuildTree fetch those of
  // the new one.
  if (event->type() == QEvent::StyleChange)
    FIcons = {};
  QDialog::changeEvent(event);
}

const QIcon &TSelectionForm::IconOf(const TExplorerNodeRec &rec) const {
  switch (rec.Kind) {
  case nkNetwork:
    return FIcons.Network;
  case nkDataState:
    return FIcons.DataState;
  case nkGraphGroup:
  case nkReportGroup:
  case nkStudyGroup:
    return FIcons.Group;
  default:
    // Studies of all kinds end up here, with the load flow having an icon of its own.
    return rec.StudyType == StudyTypeLoadFlow ? FIcons.LoadFlow : FIcons.Study;
  }
}

// The items are made apart from the widget, whose model would otherwise be told of each one.
QList<QTreeWidgetItem *> TSelectionForm::MakeItems(const TExplorerForest &nodes) const {
  // Builds each level and calls itself for the one below. The top-level items have no owner until
  // BuildTree adds them to the tree; children are owned by their parent item at once.
  QList<QTreeWidgetItem *> items;
  items.reserve(qsizetype(nodes.size()));
  for (const auto &node : nodes) {
    auto *item = new TExplorerItem(node->Rec);
    items.append(item);
    item->setText(0, node->Text);
    item->setIcon(0, IconOf(node->Rec));
    item->setData(0, Qt::UserRole, int(node->Rec.Kind));
    const QString hint = HintOf(node->Rec.Kind);
    if (!hint.isEmpty())
      item->setToolTip(0, hint);
    item->addChildren(MakeItems(node->Children));
  }
  return items;
}

void TSelectionForm::BuildTree() {
  const TWaitCursor wait;
  // While this is set, TreeViewChange and the rename handler ignore the signals that clearing and
  // filling the tree give off.
  FBuilding = true;
  // This points to an item that clear() is about to delete, so it is dropped first.
  FPreviousDeleteNode = nullptr;
  TreeView->setUpdatesEnabled(false);
  TreeView->clear();
  try {
    TExplorerTreeSource source;
    source.Folder = FDatabaseFolder;
    source.DatabaseName = FDatabaseName;
    source.WorkingFolder = UsesWorkingCopies() ? WorkingFolder() : QString();
    // The results mode is limited to the state on show, and the export mode leaves studies out,
    // because it offers networks and data states alone.
    source.OnlyTargetState = FMode == 2;
    source.WithStudies = FMode != 9;
    source.TargetNetId = FTarget.NetId;
    source.TargetStateId = FTarget.StateId;
    source.StudyTypeName = &StudyTypeName;
    LookUpIcons();
    TreeView->addTopLevelItems(MakeItems(BuildExplorerTree(source)));
  } catch (const std::exception &e) {
    // A failed read leaves the tree empty after the message. Control still reaches the lines
    // below, so painting and signals work again.
    TellWith(100, MessageOf(e));
  }
  TreeView->setUpdatesEnabled(true);
  FBuilding = false;
}

// Keeps copies of the node records, since the items themselves do not outlive a rebuild. A node
// expanded under a collapsed parent is not kept; its direct parent is the one that is checked.
void TSelectionForm::RememberExpandedNodes() {
  FExpanded.clear();
  for (TExplorerItem *item : Items())
    if (item->isExpanded() && (!item->parent() || item->parent()->isExpanded()))
      FExpanded.push_back(item->Rec);
}

// Finds each node again by SameNode. Nodes that are not in the list are collapsed, and remembered
// nodes that no longer exist are passed over.
void TSelectionForm::RestoreExpandedNodes() {
  for (TExplorerItem *item : Items()) {
    const bool expanded = std::any_of(FExpanded.begin(), FExpanded.end(),
                                      [item](const TExplorerNodeRec &rec) { return rec.SameNode(item->Rec); });
    item->setExpanded(expanded);
  }
}

// The order is fixed: the expanded nodes must be read before BuildTree deletes the items, and can
// be applied only to the new ones.
void TSelectionForm::RefreshTree() {
  RememberExpandedNodes();
  BuildTree();
  RestoreExpandedNodes();
}

void TSelectionForm::SelectTarget(const TExplorerNodeRec &target) {
  for (TExplorerItem *item : Items()) {
    // Nodes of the target's network are expanded on the way down until the match is found.
    if (item->Rec.NetId == target.NetId)
      item->setExpanded(true);
    // The network node is left out because its own numbers could match as well. With {12, 3, 0, 0}
    // the result is data state 3 of network 12; a filled study type and number select that study.
    // Without a match the selection stays as it was.
    if (item->Rec.Kind > nkNetwork && item->Rec.NetId == target.NetId && item->Rec.StateId == target.StateId &&
        item->Rec.StudyType == target.StudyType && item->Rec.StudySeq == target.StudySeq) {
      TreeView->setCurrentItem(item);
      return;
    }
  }
}

bool TSelectionForm::SetMode(const TExplorerNodeRec &target, int mode) {
  FMode = mode;
  FTarget = target;
  BuildTree();
  TreeView->collapseAll();
  // BuildTree has just switched this off. It is set again so that selecting the target does not
  // reach TreeViewChange while the controls are half set up; the change is applied once, by hand,
  // further down.
  FBuilding = true;
  bool shown = true;
  switch (mode) {
  case 1:
    ExplorerSetup();
    break;
  case 2: {
    ResultsSetup();
    const std::vector<TExplorerItem *> items = Items();
    // The results mode needs at least one study with saved results. Without one the user is told
    // and false is returned, on which ShowDatabaseExplorer closes the form.
    shown = std::any_of(items.begin(), items.end(), [](TExplorerItem *i) { return i->Rec.Kind == nkStudy; });
    break;
  }
  case 3:
  case 8:
    shown = SaveSetup();
    break;
  case 4:
    DeleteSetup();
    break;
  case 9:
    ExportSetup();
    break;
  default:
    break;
  }
  FBuilding = false;
  if (!shown && mode == 2) {
    BeepAndTell(112);
    return false;
  }
  if (TExplorerItem *item = Selected())
    TreeViewChange(item);
  // Has to follow the setup, which decides whether the name box is shown and so how high the panel
  // must be.
  LayoutButtons();
  return shown;
}

void TSelectionForm::ExplorerSetup() {
  // The study part of the target is left out, so the data state is selected. ResultsSetup passes
  // the whole target and selects the study itself.
  SelectTarget({FTarget.NetId, FTarget.StateId, 0, 0});
  LoadButton->setText(Caption(20));
  HeaderLabel->setText(QStringLiteral("  ") + Caption(100));
  DSGroupBox->hide();
  PopupMenu1->setEnabled(true);
  // With an empty database there is nothing to act on: the tree is disabled and the four buttons
  // are hidden.
  const bool any = TreeView->topLevelItemCount() > 0;
  TreeView->setEnabled(any);
  for (QPushButton *b : {LoadButton, MemoButton, RenameButton, ZipButton})
    b->setVisible(any);
}

void TSelectionForm::ResultsSetup() {
  SelectTarget(FTarget);
  LoadButton->setText(Caption(25));
  HeaderLabel->setText(QStringLiteral("  ") + Caption(101));
  DSGroupBox->hide();
  PopupMenu1->setEnabled(true);
  RenameButton->hide();
  ZipButton->hide();
}

void TSelectionForm::ExportSetup() {
  SelectTarget(FTarget);
  LoadButton->setText(QStringLiteral("&Export"));
  HeaderLabel->setText(QStringLiteral("  Select a network or data state to export"));
  const bool any = TreeView->topLevelItemCount() > 0;
  TreeView->setEnabled(any);
  LoadButton->setEnabled(any);
  MemoButton->hide();
  RenameButton->hide();
  ZipButton->hide();
  setWindowTitle(QStringLiteral("Export Network or Data State from Database: ") + FDatabaseName);
}

// The header panel is as high as what it shows: the heading, and in the save modes the choice
// of a new network or data state with the two names, each edit as high as its text needs.
void TSelectionForm::LayoutButtons() {
  Panel1->setFixedHeight(std::max(int(Scaled(27, this)), Panel1->sizeHint().height()));
}

void TSelectionForm::TreeViewChange(TExplorerItem *item) {
  if (!item || FBuilding)
    return;
  const TExplorerNodeRec &rec = item->Rec;
  // These study types and the study groups have no memo to show, so the button is off for them.
  const bool plainStudy = rec.StudyType == StudyTypeLoadFlow || rec.StudyType == StudyTypeExplorerGraph ||
                          rec.StudyType == StudyTypeSettingReport || rec.Kind == nkStudyGroup;
  MemoButton->setEnabled(!plainStudy);
  const bool openable = rec.Kind == nkNetwork || rec.Kind == nkDataState || rec.IsStudy();
  switch (FMode) {
  case 1: {
    LoadButton->setEnabled(openable);
    // A load flow study can be opened but not renamed: its name is that of its type.
    // PopupMenu1Popup applies the same rule to the menu.
    const bool renamable = openable && !(rec.IsStudy() && rec.StudyType == StudyTypeLoadFlow);
    RenameButton->setEnabled(renamable);
    break;
  }
  case 2:
    // Just studies of kind nkStudy in the network on show can be opened here; those not saved or
    // no longer valid have no results to display.
    LoadButton->setEnabled(rec.Kind == nkStudy && rec.NetId == FTarget.NetId);
    break;
  case 4:
    MarkForDelete(item);
    break;
  default:
    break;
  }
}

bool TSelectionForm::TreeViewChanging(TExplorerItem *item) const {
  return !(FMode == 5 || FMode == 6) || !item || !item->parent();
}

// ---------------------------------------------------------------------------------------------
// Opening, the memo and renaming

void TSelectionForm::LoadButtonClick() {
  switch (FMode) {
  case 1:
  case 2:
    OpenAction();
    break;
  case 3:
  case 8:
    SaveAction();
    break;
  case 4:
    DeleteSelected();
    break;
  case 6: {
    QString name, folder;
    if (!SelectDatabaseDialog(true, name, folder, false))
      return;
    // This form is the second one of the pair. ShowDatabaseExplorerPair finds it in SecondRef,
    // gives it the new database and shows it again; cancelling the choice leaves it untouched.
    hide();
    ShowDatabaseExplorerPair(6, name, folder);
    break;
  }
  case 7:
    ZipButtonClick();
    break;
  case 9:
    ExportAction();
    break;
  default:
    break;
  }
}

void TSelectionForm::OpenAction() {
  TExplorerItem *item = Selected();
  if (!item) {
    BeepAndTell(113);
    return;
  }
  // A copy, because the item may be gone if the tree is rebuilt while the network opens.
  const TExplorerNodeRec rec = item->Rec;
  const TWaitCursor wait;
  // Disabled during the opening, so that a second click cannot start another one.
  LoadButton->setEnabled(false);
  ExplorerTarget().NetId = rec.NetId;
  ExplorerTarget().StateId = rec.StateId;
  const bool study = rec.IsStudy();
  // Opening can close this form, which deletes it. After the call no member may be used until the
  // pointer has been checked.
  QPointer<TSelectionForm> self(this);
  OpenNetworkState(rec.NetId, rec.StateId, study ? rec.StudyType : 0, FMode == 2 ? ResultsWindow : nullptr, FMode,
                   study ? rec.StudySeq : 0);
  if (!self)
    return;
  LoadButton->setEnabled(true);
  if (FMode == 2)
    close();
}

void TSelectionForm::ExportAction() {
  TExplorerItem *item = Selected();
  if (!item) {
    ShowInfoMessage(QStringLiteral("Please select a network."));
    return;
  }
  TExplorerHost *host = ExplorerHost();
  // The export is refused for a network with unsaved changes, and the user is asked to save it
  // first.
  if (host && host->IsNetworkModified(item->Rec.NetId)) {
    ShowInfoMessage(QStringLiteral("The network you have selected is open and has been modified.\r\nPlease save it "
                                   "before continuing."));
    return;
  }
  // The form closes once the export was carried through. If it was not, it stays open for another
  // choice.
  if (host && host->ShowNetworkExport(item->Rec.NetId, item->Rec.StateId, FDatabaseName, FDatabaseFolder))
    close();
}

void TSelectionForm::MemoButtonClick() {
  TExplorerItem *item = Selected();
  if (!item) {
    BeepAndTell(113);
    return;
  }
  const TExplorerNodeRec &rec = item->Rec;
  if (rec.IsGroup())
    return;
  const bool study = rec.IsStudy();
  // Studies have their memo in the "_SS" table, found by network, state, study type and number.
  // Networks and data states have theirs in "_NT", found by network, state and kind, where the
  // network's own row has state 0.
  TTable table(TDatabase(FDatabaseFolder), FDatabaseName + (study ? QStringLiteral("_SS.DB") : QStringLiteral("_NT.DB")));
  table.SetReadOnly(true);
  table.Open();
  const bool found = study ? table.FindKey({rec.NetId, rec.StateId, rec.StudyType, rec.StudySeq})
                           : table.FindKey({rec.NetId, rec.Kind == nkNetwork ? 0 : rec.StateId, int(rec.Kind)});
  if (!found)
    return;
  int count = 0;
  const int number = study ? 52 : rec.Kind == nkNetwork ? 51 : 50;
  const QString caption = FormatMessageText(MessageTypeCaption, ExplorerContext, number, {item->text(0)}, count);
  ShowNetMemoForm(caption, QStringLiteral("DESCRIPTION"), table, true);
}

void TSelectionForm::RenameButtonClick() {
  TExplorerItem *item = Selected();
  if (!item || !RenameButton->isEnabled() || !TreeViewEditing(item))
    return;
  // Making the item editable is itself a change of the item: the old text is kept only after
  // it, so that the change is not taken for the end of the edit.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // From here on the itemChanged handler takes a change of the item for the end of the edit.
  FEditedOldText = item->text(0);
  TreeView->editItem(item, 0);
}

bool TSelectionForm::TreeViewEditing(TExplorerItem *item) {
  // The name of an open network, or of anything in it, cannot be changed until the network is
  // closed.
  if (IsNetworkOpen(item->Rec.NetId)) {
    Tell(116);
    return false;
  }
  return RenameButton->isEnabled();
}

void TSelectionForm::TreeViewEdited(TExplorerItem *item, const QString &typed) {
  const QString old = FEditedOldText.isNull() ? item->text(0) : FEditedOldText;
  // The old text is cleared before the flags are set, because that fires itemChanged again and
  // would bring control back here.
  FEditedOldText = QString();
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  const auto putBack = [&] {
    // The block silences the tree widget's own signals. Its model still reports the change, so the
    // restored text is painted.
    const QSignalBlocker block(TreeView);
    item->setText(0, old);
  };
  QString text = typed.trimmed();
  text.remove(QLatin1Char('"'));
  text.remove(QLatin1Char('\''));
  const int limit = item->Rec.IsStudy() ? 80 : 40;
  if (text.size() > limit) {
    const QString n = QString::number(limit);
    if (!ConfirmYesNo(QStringLiteral("The maximum number of characters for this item is ") + n +
                      QStringLiteral(".\r\n\r\nWould you like the name you have entered to be truncated to ") + n +
                      QStringLiteral(" characters?"))) {
      putBack();
      return;
    }
    // Trimmed again after the cut: if the 40th character is a blank, a 39 character name remains.
    text = text.left(limit).trimmed();
  }
  if (text.isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please specify a name"));
    putBack();
    return;
  }
  try {
    // The database is changed first and the item last. A taken name or an error puts the old text
    // back, so the tree does not show a name that was not stored.
    if (RenameExplorerNode(FDatabaseFolder, FDatabaseName, item->Rec, text) == TExplorerRename::NameTaken) {
      ShowInfoMessage(item->Rec.Kind == nkNetwork ? QStringLiteral("A network with this name already exists.")
                                                  : QStringLiteral("A data state with this name already exists."));
      putBack();
      return;
    }
  } catch (const std::exception &e) {
    putBack();
    ShowErrorMessage(MessageOf(e));
    return;
  }
  const QSignalBlocker block(TreeView);
  // Set again because the stored name can differ from what was typed: quotes and outer blanks are
  // gone, and it may have been cut.
  item->setText(0, text);
}

void TSelectionForm::puExpandClick() {
  TExplorerItem *item = Selected();
  if (!item)
    return;
  // The selected node decides for its whole subtree. If it is expanded, all below it is collapsed
  // too, whatever the state of the single nodes.
  const bool expand = !item->isExpanded();
  std::function<void(QTreeWidgetItem *)> apply = [&](QTreeWidgetItem *node) {
    node->setExpanded(expand);
    for (int i = 0; i < node->childCount(); ++i)
      apply(node->child(i));
  };
  apply(item);
}

void TSelectionForm::PopupMenu1Popup() {
  TExplorerItem *item = Selected();
  // Hidden first and shown again where they apply, since the same menu object serves each opening.
  puRename->setVisible(false);
  puExpand->setVisible(false);
  if (!item)
    return;
  const TExplorerNodeRec &rec = item->Rec;
  if (FMode == 4) {
    puOpen->setText(QStringLiteral("&Delete"));
    puOpen->setVisible(true);
    puExpand->setVisible(rec.Kind == nkNetwork);
  } else {
    puOpen->setText(QStringLiteral("&Open"));
    puOpen->setVisible(!rec.IsGroup());
    puExpand->setVisible(rec.Kind == nkNetwork);
    puRename->setVisible(FMode == 1 && !rec.IsGroup() && !(rec.IsStudy() && rec.StudyType == StudyTypeLoadFlow));
  }
  puExpand->setText(item->isExpanded() ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

void TSelectionForm::PrepareArchiveLibrary() {
  if (!FArchiveLibManager)
    FArchiveLibManager = std::make_unique<TZipArchiveLibManager>();
  FArchiveLibManager->Prepare(FDatabaseName, FDatabaseFolder);
}

void TSelectionForm::ZipButtonClick() {
  if (FMode == 7) {
    // The archive library's tables are closed while its files are zipped.
    const auto outcome = ZipArchiveDatabase(
        FDatabaseFolder, FDatabaseName, nullptr, [this] { FArchiveLibManager.reset(); }, [this] { hide(); });
    // Unless the archive was deleted, the library manager is prepared again, as the first callback
    // has destroyed it and later drops need it.
    if (outcome == TArchiveZipOutcome::ZippedAndDeleted)
      close();
    else
      PrepareArchiveLibrary();
    return;
  }
  if (TExplorerHost *host = ExplorerHost())
    host->SetActionTimerEnabled(1);
}

void TSelectionForm::HideButtonClick() {
  // The save dialogs return the result of exec to their caller, which must learn that no save was
  // begun.
  if (FMode == 3 || FMode == 8)
    setResult(QDialog::Rejected);
  close();
}

// ---------------------------------------------------------------------------------------------
// The save modes

void TSelectionForm::NetRadioButtonClick() { NameEdit->setEnabled(NetRadioButton->isChecked()); }
void TSelectionForm::DSRadioButtonClick() { NameEdit->setEnabled(NetRadioButton->isChecked()); }

namespace {

// The working name rows of a network: its own row and that of the state.
struct TWorkingNames {
  QString Network;
  QString State;
};

TWorkingNames ReadWorkingNames(int networkId, int stateId) {
  TWorkingNames names;
  TTable nt(WorkingDatabase(), WorkingTableName(TNetworkTableKind::NT, networkId));
  nt.SetReadOnly(true);
  nt.Open();
  // A name whose row is not found stays empty. The network's row has state 0 and kind 1, the
  // state's row has its own number and kind 2.
  if (nt.FindKey({networkId, 0, 1}))
    names.Network = nt.FieldByName(QStringLiteral("NAME")).AsString();
  if (nt.FindKey({networkId, stateId, 2}))
    names.State = nt.FieldByName(QStringLiteral("NAME")).AsString();
  return names;
}

void WriteWorkingNames(int networkId, int stateId, const QString &network, const QString &state) {
  TTable nt(WorkingDatabase(), WorkingTableName(TNetworkTableKind::NT, networkId));
  nt.Open();
  // Both names are committed together. A row that does not exist is skipped, not created.
  TTransaction names(nt);
  if (nt.FindKey({networkId, 0, 1})) {
    nt.Edit();
    nt.FieldByName(QStringLiteral("NAME")).SetAsString(network);
    nt.Post();
  }
  if (nt.FindKey({networkId, stateId, 2})) {
    nt.Edit();
    nt.FieldByName(QStringLiteral("NAME")).SetAsString(state);
    nt.Post();
  }
  names.Commit();
}

} // namespace

bool TSelectionForm::SaveSetup() {
  DSGroupBox->show();
  DSGroupBox->setTitle(Caption(1));
  DSRadioButton->setText(Caption(2));
  NetRadioButton->setText(Caption(3));
  NameLabel->setText(Caption(7));
  DSLabel->setText(Caption(8));
  LoadButton->show();
  for (QPushButton *b : {MemoButton, RenameButton, ZipButton})
    b->hide();
  try {
    const TWorkingNames working = ReadWorkingNames(FTarget.NetId, FTarget.StateId);
    // For numbers from 900000 up the names come from the working tables and the tree is not
    // searched. Network 12 with state 3 takes both names from the tree; with state 900001 it takes
    // the working names.
    if (FTarget.NetId >= 900000 || FTarget.StateId >= 900000) {
      NameEdit->setText(working.Network);
      DSEdit->setText(working.State);
    } else {
      SelectTarget({FTarget.NetId, FTarget.StateId, 0, 0});
      if (TExplorerItem *item = Selected()) {
        DSEdit->setText(item->text(0));
        QString network;
        // The selected item is the data state, so the network's name is taken from the top-level
        // node with the same network number.
        for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
          if (static_cast<TExplorerItem *>(TreeView->topLevelItem(i))->Rec.NetId == FTarget.NetId)
            network = TreeView->topLevelItem(i)->text(0);
        NameEdit->setText(network);
      } else {
        NameEdit->setText(working.Network);
        DSEdit->setText(working.State);
      }
    }
  } catch (const std::exception &e) {
    TellWith(106, MessageOf(e));
  }
  LoadButton->setText(Caption(26));
  HideButton->setText(Caption(27));
  // A failed read was reported above, but the dialog is still offered and the names can be typed
  // in.
  return true;
}

bool TSelectionForm::CheckSaveNames() {
  // Trimmed and cut exactly as in SaveAction, so that the names tested are the names saved.
  const QString network = NameEdit->text().trimmed().left(40);
  const QString state = DSEdit->text().trimmed().left(40);
  if (network.isEmpty()) {
    BeepAndTell(101);
    return false;
  }
  if (state.isEmpty()) {
    BeepAndTell(102);
    return false;
  }
  try {
    // Which name must be new depends on the choice: a new network needs an unused network name, a
    // new data state one that is unused within its network.
    if (NetRadioButton->isChecked() && NetworkNameExists(-1, network, FDatabaseFolder, FDatabaseName)) {
      BeepAndTell(103);
      return false;
    }
    if (!NetRadioButton->isChecked() && DataStateNameExists(FTarget.NetId, -1, state, FDatabaseFolder, FDatabaseName)) {
      BeepAndTell(104);
      return false;
    }
  } catch (const std::exception &e) {
    MessageBeep();
    TellWith(105, MessageOf(e));
    // If the check itself fails, nothing is known about the names, so the save is refused.
    return false;
  }
  return true;
}

void TSelectionForm::SaveAction() {
  // A save begun earlier may still be running after its dialog has closed; a second one is not
  // started beside it.
  if (SaveRunningCount.load() > 0) {
    BeepAndTell(39);
    return;
  }
  if (!CheckSaveNames())
    return;
  TExplorerHost *host = ExplorerHost();
  if (!host || !SaveWindow)
    return;
  const QString network = NameEdit->text().trimmed().left(40);
  const QString state = DSEdit->text().trimmed().left(40);
  try {
    // Saving into the current database has its names put into the working tables first.
    // SaveToDatabase is given them as arguments and leaves the working tables' names as they are.
    if (FMode == 3)
      WriteWorkingNames(FTarget.NetId, FTarget.StateId, network, state);
    auto *form = new TDBSaveForm(host->SaveHost(), host->MainWidget());
    // Copied into the handler because this form can be deleted before the save ends.
    const auto ended = SaveEnded;
    QObject::connect(form, &TDBSaveForm::SaveEnded, form, [form, ended](bool saved) {
      if (ended)
        ended(saved);
      // deleteLater, since the form is still in the middle of sending its own signal.
      form->deleteLater();
    });
    const bool started =
        FMode == 3 ? form->SaveAs(SaveWindow, FTarget.NetId, state, network, NetRadioButton->isChecked() ? 1 : 2,
                                  FTarget.StateId)
                   : form->SaveToDatabase(SaveWindow, FTarget.NetId, FDatabaseFolder, FDatabaseName, state, network,
                                          FTarget.StateId);
    if (!started)
      form->deleteLater();
    // Accepted means that the save has started, not that it succeeded. The outcome comes later
    // through the SaveEnded callback.
    setResult(started ? QDialog::Accepted : QDialog::Rejected);
    done(started ? QDialog::Accepted : QDialog::Rejected);
  } catch (const std::exception &e) {
    TellWith(106, MessageOf(e));
  }
}

// ---------------------------------------------------------------------------------------------
// The delete mode

void TSelectionForm::DeleteSetup() {
  LoadButton->setText(Caption(28));
  HeaderLabel->setText(QStringLiteral("  ") + Caption(102));
  HeaderLabel->setStyleSheet(QStringLiteral("color: red"));
  const bool any = TreeView->topLevelItemCount() > 0;
  TreeView->setEnabled(any);
  LoadButton->setEnabled(any);
  MemoButton->setEnabled(any);
  PopupMenu1->setEnabled(true);
  FPreviousDeleteNode = nullptr;
  FFirstDeleteChange = true;
  setWindowTitle(QStringLiteral("Delete Network / Studies from Database: ") + FDatabaseName);
  RenameButton->hide();
  ZipButton->hide();
}

void TSelectionForm::SetSubtreeIcons(QTreeWidgetItem *item, bool marked) {
  auto *node = static_cast<TExplorerItem *>(item);
  // Taking the mark off gives each node the icon of its own kind again, which is why the subtree
  // is walked and not filled with one icon.
  node->setIcon(0, marked ? FIcons.Trash : IconOf(node->Rec));
  for (int i = 0; i < item->childCount(); ++i)
    SetSubtreeIcons(item->child(i), marked);
}

void TSelectionForm::MarkForDelete(TExplorerItem *item) {
  if (FFirstDeleteChange) {
    // The selection the tree makes by itself on showing marks nothing.
    FFirstDeleteChange = false;
    const QSignalBlocker block(TreeView);
    TreeView->setCurrentItem(nullptr);
    FPreviousDeleteNode = nullptr;
    return;
  }
  // The old mark goes first. Moving from a network to one of its states clears the whole network
  // and then marks the state; the other way round, clearing the network would wipe out the new
  // mark.
  if (FPreviousDeleteNode)
    SetSubtreeIcons(FPreviousDeleteNode, false);
  SetSubtreeIcons(item, true);
  FPreviousDeleteNode = item;
}

// Asks what the kind of node calls for; false when nothing is to be deleted.
bool TSelectionForm::AskDelete(TExplorerItem *item, bool &keepSetup) {
  const TExplorerNodeRec &rec = item->Rec;
  keepSetup = false;
  // Losing a whole network takes two confirmations. The second is asked after a yes to the first.
  const auto networkQuestions = [] {
    return ConfirmYesNo(QStringLiteral("Deleting this node will delete the entire network.\r\n\r\nAre you sure you want "
                                       "to continue?")) &&
           ConfirmYesNo(QStringLiteral("The delete operation cannot be undone.\r\n\r\nAre you sure you want to "
                                       "continue and delete the entire network?"));
  };
  const auto keepQuestion = [&keepSetup] {
    const TMessageButton answer = MessageDialog(
        TMessageKind::Confirmation,
        QStringLiteral("You are about to delete one or more calculation studies.\r\nWould you like to keep the study "
                       "setup information for these studies?"),
        mbYes | mbNo | mbCancel, mbNo, QStringLiteral("KAVRO"));
    // Yes deletes the results and keeps the setup, No deletes both, and anything else cancels the
    // deletion.
    keepSetup = answer == mbYes;
    return answer == mbYes || answer == mbNo;
  };
  switch (rec.Kind) {
  case nkNetwork:
    return networkQuestions();
  case nkDataState:
    // State 0 is the network's first state and cannot go without the network, so the network's
    // questions are asked.
    return rec.StateId == 0 ? networkQuestions() : ConfirmYesNo(GetMessageText(MessageTypeBox, ExplorerContext, 108));
  case nkStudyGroup:
    return keepQuestion();
  case nkGraphGroup:
  case nkReportGroup:
    return ConfirmYesNo(GetMessageText(MessageTypeBox, ExplorerContext, 108));
  case nkStudyNotSaved:
    return ConfirmYesNo(QStringLiteral("You are about to delete a calculation study.\r\nResults were not saved for this "
                                       "study.\r\nDo you wish to continue and delete the study setup information?"));
  default:
    // A load flow study with nothing below it gets a plain confirmation; the other studies
    // reaching this point also ask about keeping the setup.
    if (rec.StudyType == StudyTypeLoadFlow && item->childCount() == 0)
      return ConfirmYesNo(GetMessageText(MessageTypeBox, ExplorerContext, 108));
    return keepQuestion();
  }
}

namespace {

// The node of the tree the item stands for, with its subtree, as the delete walks it.
std::unique_ptr<TExplorerNode> NodeOf(QTreeWidgetItem *item) {
  // The copy frees the deletion from the tree widget. Parent is a plain pointer into a node on the
  // heap, which stays put when its unique_ptr is moved.
  auto node = std::make_unique<TExplorerNode>();
  node->Rec = static_cast<TExplorerItem *>(item)->Rec;
  node->Text = item->text(0);
  for (int i = 0; i < item->childCount(); ++i) {
    node->Children.push_back(NodeOf(item->child(i)));
    node->Children.back()->Parent = node.get();
  }
  return node;
}

} // namespace

void TSelectionForm::DeleteSelected() {
  TExplorerItem *item = Selected();
  if (!item) {
    ShowInfoMessage(QStringLiteral("Please select an item to delete."));
    return;
  }
  if (IsNetworkOpen(item->Rec.NetId)) {
    Tell(110);
    return;
  }
  DeleteSetupToo = true;
  bool keepSetup = false;
  if (!AskDelete(item, keepSetup))
    return;
  DeleteSetupToo = !keepSetup;
  // The first state of a network is the network.
  QTreeWidgetItem *subtree = item;
  // Choosing state 0 of a network therefore climbs to the top-level node, and the whole network is
  // handed to the deletion.
  if (item->Rec.Kind == nkDataState && item->Rec.StateId == 0)
    while (subtree->parent())
      subtree = subtree->parent();
  RememberExpandedNodes();
  TExplorerHost *host = ExplorerHost();
  if (host)
    host->BeginProgress(QStringLiteral("Deleting..."), 8);
  {
    const TWaitCursor wait;
    try {
      DeleteExplorerSubtree(
          FDatabaseFolder, FDatabaseName, *NodeOf(subtree), !DeleteSetupToo,
          [host](const QString &text, int steps) {
            if (host) {
              // Each stage of the deletion brings its own text and number of steps, so the running
              // progress is ended before the next begins. The last one is ended after the
              // deletion, also when it failed.
              host->EndProgress();
              host->BeginProgress(text, steps);
            }
          },
          [host] {
            if (host)
              host->StepProgress();
          });
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("Delete Network / Study"), QString(), MessageOf(e));
    }
  }
  if (host)
    host->EndProgress();
  const auto expanded = FExpanded;
  // Done after a failure as well, so the tree shows what the database now holds. SetMode collapses
  // the new tree, so the expanded nodes are put back after it.
  SetMode(FTarget, 4);
  FExpanded = expanded;
  RestoreExpandedNodes();
}

// ---------------------------------------------------------------------------------------------
// Pairs

void TSelectionForm::TreeViewDragDrop(TSelectionForm &source, const TExplorerNodeRec &network) {
  TSelectionForm *main = MainExplorer();
  TSelectionForm *second = SecondExplorer();
  if (!main || !second)
    return;
  TExplorerItem *item = source.Selected();
  const QString text = item ? item->text(0) : QString();
  // Only a copy into an archive is checked: the archive takes the libraries along, so a missing
  // one stops the copy before the user is asked.
  if (&source == main && second->Mode() == 7 &&
      NetworkLibraryMissing(main->DatabaseFolder(), main->DatabaseName(), network.NetId)) {
    ShowInfoMessage(QStringLiteral("KAVRO is unable to copy this network to your archive as one of its libraries is "
                                   "missing. If you open this network, facilities will be provided to enable you to "
                                   "locate the library or to select another."));
    return;
  }
  int count = 0;
  const QString question = FormatMessageText(MessageTypeBox, ExplorerContext, 109,
                                             {text, source.windowTitle(), windowTitle()}, count);
  if (!ConfirmYesNo(question))
    return;
  try {
    const TWaitCursor wait;
    TNetworkDBCopyBetween copy;
    copy.CopyNetwork(source.DatabaseName(), source.DatabaseFolder(), ArchiveLibManager(), network.NetId, FDatabaseFolder,
                     FDatabaseName);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetworkDBCopyBetween.CopyNetwork"), QString(), MessageOf(e));
  }
  activateWindow();
  // This form received the network, so its tree is rebuilt, after a failed copy too.
  SetMode(ExplorerTarget(), FMode);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TSelectionForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if ((FMode == 1 || FMode == 2) && TreeView->isEnabled())
    TreeView->setFocus();
  if (FMode == 3 || FMode == 8)
    (DSRadioButton->isEnabled() ? DSRadioButton : NetRadioButton)->setFocus();
}

void TSelectionForm::closeEvent(QCloseEvent *event) {
  // The windows of a pair close together. The timer lets this event finish first;
  // CloseDatabaseExplorers then sets PairClosing, and the next close passes this test.
  if (FMode >= 5 && FMode <= 7 && !PairClosing()) {
    event->ignore();
    QTimer::singleShot(0, [] { CloseDatabaseExplorers(); });
    return;
  }
  // The windows of a pair do not store their size, as ShowDatabaseExplorerPair may have halved it
  // to fit them side by side.
  if (FMode < 5 || FMode > 7)
    FormStatePersist1->Save();
  // Mode 8 is left out here although it stores its size: that form lives in SecondRef and must not
  // release the explorer button of the main window.
  if (FMode < 5 || FMode > 8) {
    if (MainRef() == this)
      MainRef() = nullptr;
    if (TExplorerHost *host = ExplorerHost())
      host->SetExplorerButtonDown(false);
  }
  QDialog::closeEvent(event);
}

namespace {

TSelectionForm *NewMainExplorer() {
  if (TSelectionForm *old = MainRef()) {
    old->close();
    // The deletion that follows a close is deferred, so the reference would still hold the old
    // form without this line.
    MainRef() = nullptr;
    QApplication::processEvents();
  }
  auto *form = new TSelectionForm(MainWidget());
  MainRef() = form;
  return form;
}

QString CurrentDatabaseFolder() { return AddTrailingBackslash(ProgramSettings.NetDBPath.Text()); }
QString CurrentDatabaseName() { return QFileInfo(ProgramSettings.NetworkDBFile.Text()).fileName(); }

} // namespace

void ShowDatabaseExplorer(int mode) {
  TSelectionForm *form = NewMainExplorer();
  // The file name from the database setting is used, or the database's plain name when that is
  // empty.
  form->SetDatabase(CurrentDatabaseName().isEmpty() ? ProgramSettings.NetworkDB.Text() : CurrentDatabaseName(),
                    CurrentDatabaseFolder());
  form->MemoButton->setText(Caption(22));
  if (mode == 5) {
    form->HideButton->setText(Caption(29));
    form->LoadButton->hide();
    form->RenameButton->hide();
  }
  form->setWindowTitle(mode == 1 || mode == 2 || mode == 9 ? QStringLiteral("Exploring Database: ") + form->DatabaseName()
                                                            : form->DatabaseName());
  TExplorerHost *host = ExplorerHost();
  TExplorerNodeRec &target = ExplorerTarget();
  if (mode == 1 && host)
    host->SetExplorerButtonDown(true);
  if (mode == 2 && host) {
    TExplorerHost::TShownStudy shown;
    form->ResultsWindow = host->ActiveDiagramWindow(shown);
    // The results mode starts from the study in the active diagram window, which is also the
    // window OpenAction passes on for the results.
    target = {shown.NetworkId, shown.StateId, shown.StudyType, shown.StudySeq, 0, 0};
  }
  if (mode == 9) {
    // Cleared so that, without an active diagram, the export does not start from a network chosen
    // earlier.
    target = TExplorerNodeRec();
    TExplorerHost::TShownStudy shown;
    if (host && host->ActiveDiagramWindow(shown)) {
      target.NetId = shown.NetworkId;
      target.StateId = shown.StateId;
    }
  }
  if (!form->SetMode(target, mode)) {
    form->close();
    return;
  }
  // Deleting and exporting hold up the rest of the program until they are done; the other modes
  // stay open beside it.
  if (mode == 4 || mode == 9)
    form->exec();
  else
    form->show();
}

void RefreshDatabaseExplorer() {
  if (TSelectionForm *form = MainRef())
    form->RefreshTree();
}

void RefreshDatabaseExplorerAfterSave() {
  // Skipped when the database folder cannot be found, which leaves the tree as it was.
  if (MainRef() && QFileInfo(ProgramSettings.NetDBPath.Text()).isDir())
    MainRef()->RefreshTree();
}

void CloseDatabaseExplorers() {
  // Must be set before the first close, or closeEvent would refuse it and schedule this function
  // again.
  PairClosing() = true;
  if (TSelectionForm *main = MainRef())
    main->close();
  if (TSelectionForm *second = SecondRef())
    second->close();
  MainRef() = nullptr;
  SecondRef() = nullptr;
  PairClosing() = false;
}

bool ShowSaveNetworkAsDialog(TSaveWindow &window, int networkId, int stateId, int choice,
                             std::function<void(bool saved)> ended) {
  TSelectionForm *form = MainRef();
  if (!form) {
    form = new TSelectionForm(MainWidget());
    MainRef() = form;
  }
  // An open explorer is reused for saving. It has to be hidden first because a visible window does
  // not become modal until it is shown again.
  form->hide();
  form->SetDatabase(CurrentDatabaseName().isEmpty() ? ProgramSettings.NetworkDB.Text() : CurrentDatabaseName(),
                    CurrentDatabaseFolder());
  form->SaveWindow = &window;
  form->SaveEnded = std::move(ended);
  form->setWindowTitle(QStringLiteral("Save to Current Database: ") + form->DatabaseName());
  // With choice 1 a new network is the one way to save, so the data state button is disabled and
  // the other one checked.
  form->DSRadioButton->setEnabled(choice != 1);
  (choice == 1 ? form->NetRadioButton : form->DSRadioButton)->setChecked(true);
  form->NameEdit->setEnabled(form->NetRadioButton->isChecked());
  form->SetMode({networkId, stateId, 0, 0, 0, 0}, 3);
  // exec deletes a dialog that has delete on close set before it returns. The guard is then null,
  // and the form must not be touched without it.
  QPointer<TSelectionForm> guard(form);
  const bool saved = form->exec() == QDialog::Accepted;
  if (guard)
    guard->close();
  return saved;
}

bool ShowSaveToAnotherDatabaseDialog(TSaveWindow &window, int networkId, int stateId, const QString &folder,
                                     const QString &name, std::function<void(bool saved)> ended) {
  auto *form = new TSelectionForm(MainWidget());
  // Kept apart from MainRef, so an open explorer stays as it is while the network is saved
  // elsewhere.
  SecondRef() = form;
  form->SetDatabase(name, folder);
  form->SaveWindow = &window;
  form->SaveEnded = std::move(ended);
  form->setWindowTitle(QStringLiteral("Save Network to Database ") + name);
  // The target's states belong to this database, so in another one the network can be saved just
  // as a new network.
  form->DSRadioButton->setEnabled(false);
  form->NetRadioButton->setChecked(true);
  form->NameEdit->setEnabled(true);
  form->SetMode({networkId, stateId, 0, 0, 0, 0}, 8);
  QPointer<TSelectionForm> guard(form);
  const bool saved = form->exec() == QDialog::Accepted;
  if (guard)
    guard->close();
  SecondRef() = nullptr;
  return saved;
}

void ShowDatabaseExplorerPair(int kind, const QString &name, const QString &folder) {
  // The tables are brought up to date before a window reads them. If that fails, the pair is not
  // shown.
  if (!UpgradeNetworkDatabaseTables(name, folder))
    return;
  TSelectionForm *second = SecondRef();
  if (!second) {
    second = new TSelectionForm(MainWidget());
    SecondRef() = second;
  }
  PairClosing() = false;
  TSelectionForm *main = MainRef();
  for (TSelectionForm *form : {main, second})
    if (form)
      form->HeaderLabel->setText(QStringLiteral("  ") + Caption(103));
  second->SetDatabase(name, folder);
  if (const QScreen *screen = QGuiApplication::primaryScreen(); screen && main) {
    const QRect area = screen->availableGeometry();
    // Windows too wide for half the screen are both set to half: on a screen 1920 wide, a second
    // window of 1000 gives 960 for each.
    if (area.width() / 2 < second->width()) {
      main->resize(area.width() / 2, main->height());
      second->resize(area.width() / 2, second->height());
    }
    QRect frame = main->frameGeometry();
    // Measured after the resize. With frames ignored, a main window at 400 and 960 wide ends at
    // 1359; 1359 + 960 - 1919 = 400 too many, so it moves to 0 and the second window starts at
    // 960.
    const int overflow = frame.right() + second->frameGeometry().width() - area.right();
    if (overflow > 0)
      main->move(std::max(0, main->x() - overflow), main->y());
    second->move(main->frameGeometry().right() + 1, main->y());
  }
  second->setWindowTitle(name);
  // For an archive this button zips it, as LoadButtonClick passes mode 7 on to ZipButtonClick.
  second->LoadButton->show();
  if (kind == 6) {
    second->LoadButton->setText(QStringLiteral("&Change..."));
    second->LoadButton->setToolTip(QStringLiteral("Change Database"));
  } else {
    second->LoadButton->setText(Caption(31));
  }
  second->RenameButton->hide();
  second->MemoButton->hide();
  second->ZipButton->hide();
  second->HideButton->setText(Caption(29));
  if (!second->SetMode(ExplorerTarget(), kind))
    return;
  if (kind == 7) {
    try {
      // The archive's libraries must be ready before the window is shown, since networks can be
      // dropped on it from then on. If this fails, the window stays hidden.
      second->PrepareArchiveLibrary();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
      return;
    }
  }
  second->show();
}
