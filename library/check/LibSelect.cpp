/*
 * Lets the user choose a key library through a dialog with a folder tree on the left and a list of
 * that folder's libraries on the right. A change of folder reloads the list through the helper.
 * Picking a row copies its name to the read-only edit field, and that field's text decides whether
 * the Select button works. The hidden third column carries the outcome of reading each library
 * from the loading of the list to the check made on Select. SelectLibrary runs the whole through a
 * replaceable function and hands back a name and folder only after acceptance.
 */
#include "library/check/LibSelect.h"

#include "components/FormStatePersist.h"
#include "components/QelShellTreeView.h"
#include "components/qvFileColl.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "netdb/forms/ZipDBForm.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/base/Exception.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int NameColumn = 0;
constexpr int DescriptionColumn = 1;
// Never shown; CheckLibraryUsable reads its "no" or "yes" to learn whether the row's description
// could be read.
constexpr int ErrorsColumn = 2;

const QString UnreadableText = QStringLiteral("INFORMATION: Please send this library to the KAVRO Team: ");

// The library's description, read from its header row, the first row of its key table. A
// library made without its header starts with a key of equipment, whose description is the
// key's: it has none.
QString LibraryDescription(const QString &folder, const QString &name) {
  // Nothing is caught here: a table that cannot be opened or read raises to LoadLibraryList, which
  // turns the error into the row's text.
  TTable keys(TDatabase(folder), name + QLatin1String(KeyTableSuffix));
  keys.SetReadOnly(true);
  keys.Open();
  keys.First();
  // The Eof test comes first, so an empty key table gives an empty description and no field is
  // read from a row that is not there.
  const bool header = !keys.Eof() && keys.FieldByName(QStringLiteral("TYPECODE")).AsInteger() == 0;
  const QString description = header ? keys.FieldByName(QStringLiteral("DESCRIPTION")).AsString() : QString();
  keys.Close();
  return description;
}

// A path that does not exist counts as not marked, so a file yet to be created is judged by its
// folder alone.
bool IsMarkedReadOnly(const QString &path) {
  const QFileInfo info(path);
  return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

} // namespace

bool IsReadOnlyFile(const QString &fileName) {
  return IsMarkedReadOnly(fileName) || IsMarkedReadOnly(QFileInfo(fileName).absolutePath());
}

// With a client width of 300, a name width of 100 stands and the description gets 300 - 100 - 1 =
// 199. A name width of 280 would leave 19, below the minimum of 55, so the name is cut to 244 and
// the description gets exactly 55. NameMaximum is 235 in both cases; it is only reported here, and
// Fit applies it.
TLibSelectColumnWidths FitLibSelectColumns(int clientWidth, int nameWidth) {
  TLibSelectColumnWidths widths;
  widths.Name = nameWidth;
  if (clientWidth - widths.Name - 1 < LibSelectColumnMinimum)
    widths.Name = clientWidth - LibSelectColumnMinimum - 1;
  widths.Description = clientWidth - widths.Name - 1;
  widths.NameMaximum = clientWidth - LibSelectColumnMinimum - 10;
  return widths;
}

// --- The list ---

TLibSelectListViewHelper::TLibSelectListViewHelper(QTreeWidget *listView, QLabel *folderLabel)
    : FListView(listView), FFolderLabel(folderLabel) {
  // The column constants index three columns, so a list of another shape is refused before its
  // header is touched.
  if (!listView || listView->columnCount() != 3)
    throw Exception(QStringLiteral("TLibSelectListViewHelper: AOwner must have 3 columns"));
  QHeaderView *header = listView->header();
  // The widths are computed in Fit; a stretching last section would take space on its own and
  // upset them.
  header->setStretchLastSection(false);
  // Without a minimum of 0 the header would not let the errors section shrink to nothing.
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(NameColumn, QHeaderView::Interactive);
  header->setSectionResizeMode(DescriptionColumn, QHeaderView::Fixed);
  header->setSectionResizeMode(ErrorsColumn, QHeaderView::Fixed);
  header->resizeSection(ErrorsColumn, 0);
  listView->setColumnHidden(ErrorsColumn, true);
  listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport is watched rather than the list itself because its width is the one Fit divides
  // between the columns.
  listView->viewport()->installEventFilter(this);
  // Only a change of the name column calls for a new fit; the description's width follows from it.
  connect(header, &QHeaderView::sectionResized, this, [this](int section) {
    if (section == NameColumn)
      Fit();
  });
  Fit();
}

// The list must still exist here. In TLibSelector it does: the helper is a member and is destroyed
// before the dialog's base class deletes the child widgets.
TLibSelectListViewHelper::~TLibSelectListViewHelper() {
  if (FListView)
    FListView->viewport()->removeEventFilter(this);
}

// The event is watched, not consumed, so the viewport still handles its own resize.
bool TLibSelectListViewHelper::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Resize)
    Fit();
  return QObject::eventFilter(watched, event);
}

void TLibSelectListViewHelper::Fit() {
  // Resizing the name section emits sectionResized, which calls Fit again; the flag ends that
  // inner call at once.
  if (FFitting)
    return;
  FFitting = true;
  QHeaderView *header = FListView->header();
  const TLibSelectColumnWidths widths = FitLibSelectColumns(FListView->viewport()->width(), header->sectionSize(NameColumn));
  // The upper bound is raised to at least the minimum because std::clamp requires its bounds in
  // order. In a viewport narrower than 120 NameMaximum falls below 55, and the name column then
  // gets 55.
  header->resizeSection(NameColumn, std::clamp(widths.Name, LibSelectColumnMinimum,
                                               std::max(widths.NameMaximum, LibSelectColumnMinimum)));
  // Worked out from the section's actual width, not from widths.Description, since the clamp may
  // have narrowed the name. At a client width of 300 a name of 244 is clamped to 235, and the
  // description becomes 64 instead of 55.
  header->resizeSection(DescriptionColumn,
                        std::max(FListView->viewport()->width() - header->sectionSize(NameColumn) - 1, LibSelectColumnMinimum));
  FFitting = false;
}

// Rebuilds the list from the key table files in the folder, one file standing for one library. A
// library that lacks some of its files is logged and left out, while one whose files exist but
// cannot be read stays in the list, marked as faulty.
void TLibSelectListViewHelper::LoadLibraryList(const QString &folder) {
  FListView->clear();
  TqvFileColl files;
  files.Mask = QStringLiteral("*_KT.db");
  files.SetFolder(folder);
  files.Refresh();
  for (int i = 0; i < files.Count(); ++i) {
    const QString fileName = files.GetFile(i)->Name;
    // The suffix is sought in an upper-case copy so that the case of the file's ending does not
    // matter, while the name keeps the case it has on disk. A file named by the suffix alone gives
    // an empty name and is skipped.
    const QString name = fileName.left(fileName.toUpper().indexOf(QLatin1String(KeyTableSuffix)));
    if (name.isEmpty())
      continue;
    if (!LibraryFilesExist(files.Folder() + name)) {
      KavroMonitor().SendString(QStringLiteral("LoadLibraryList: Library (%1%2) lacks some of its files").arg(files.Folder(), name), 0);
      continue;
    }
    auto *row = new QTreeWidgetItem(FListView);
    row->setText(NameColumn, name);
    // Caught for each library separately, so that one unreadable library does not keep the rest
    // from being listed.
    try {
      row->setText(DescriptionColumn, LibraryDescription(files.Folder(), name));
      row->setText(ErrorsColumn, QStringLiteral("no"));
    } catch (const std::exception &e) {
      const QString message = MessageOf(e);
      // A row has room for one line, so just the first line of the message is shown; the monitor
      // gets all of it.
      row->setText(DescriptionColumn, UnreadableText + message.section(QLatin1Char('\n'), 0, 0));
      row->setText(ErrorsColumn, QStringLiteral("yes"));
      KavroMonitor().SendString(QStringLiteral("LoadLibraryList: ") + message, 30);
    }
  }
  FListView->sortItems(NameColumn, Qt::AscendingOrder);
}

// Judges by what LoadLibraryList recorded and does not open the library again. The answer is false
// for an unreadable library whether or not the user agrees to send it.
bool TLibSelectListViewHelper::CheckLibraryUsable() {
  const QTreeWidgetItem *row = FListView->currentItem();
  if (!row || row->text(ErrorsColumn).compare(QStringLiteral("no"), Qt::CaseInsensitive) == 0)
    return true;
  if (ConfirmYesNo(QStringLiteral("We have detected that the library you have selected may not be useable and therefore "
                                  "cannot be selected.\r\n\r\nWould you like to send the library to the KAVRO team to "
                                  "investigate further?")))
    SendLibraryToMaker();
  return false;
}

void TLibSelectListViewHelper::SendLibraryToMaker() {
  const QTreeWidgetItem *row = FListView->currentItem();
  if (!row)
    return;
  TZipDBForm form(FListView->window());
  form.SetDatabaseKind(QStringLiteral("Library"));
  // The folder comes from the label, which has to name the same folder the list was loaded from.
  form.SetDatabaseFolder(AddTrailingBackslash(FFolderLabel->text()));
  form.SetDatabaseName(row->text(NameColumn));
  form.Chk_EmailZipArchive->setChecked(true);
  form.Chk_SendToQel->setChecked(true);
  form.exec();
}

// --- The selector ---

TLibSelector::TLibSelector(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LibSelector"));
  setWindowTitle(QStringLiteral("Select KAVRO Library"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setMinimumHeight(250);
  resize(483, 282);
  Pan_Top = new QWidget(this);
  Pan_Top->setObjectName(QStringLiteral("Pan_Top"));
  Pan_Top->setFixedHeight(23);
  Lab_Folder = new QLabel(Pan_Top);
  Lab_Folder->setObjectName(QStringLiteral("Lab_Folder"));
  Lab_Folder->setStyleSheet(QStringLiteral("color: blue"));
  auto *topLayout = new QHBoxLayout(Pan_Top);
  topLayout->setContentsMargins(6, 0, 6, 0);
  topLayout->addWidget(Lab_Folder);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  Pan_Left = new QWidget(Splitter1);
  Pan_Left->setObjectName(QStringLiteral("Pan_Left"));
  Pan_Left->setMinimumWidth(150);
  Panel2 = new QWidget(Pan_Left);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto *treeLayout = new QVBoxLayout(Panel2);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  Label1 = new QLabel(QStringLiteral("Selected Library:"), Pan_Left);
  Label1->setObjectName(QStringLiteral("Label1"));
  auto *leftLayout = new QVBoxLayout(Pan_Left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(Panel2, 1);
  leftLayout->addWidget(Label1);
  Pan_Right = new QWidget(Splitter1);
  Pan_Right->setObjectName(QStringLiteral("Pan_Right"));
  Pan_Right->setMinimumWidth(150);
  ListView = new QTreeWidget(Pan_Right);
  ListView->setObjectName(QStringLiteral("ListView"));
  ListView->setColumnCount(3);
  ListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Errors")});
  ListView->setRootIsDecorated(false);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  file_edit = new QLineEdit(Pan_Right);
  file_edit->setObjectName(QStringLiteral("file_edit"));
  file_edit->setReadOnly(true);
  file_edit->setPlaceholderText(QStringLiteral("*_LD.DB"));
  auto *rightLayout = new QVBoxLayout(Pan_Right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(ListView, 1);
  rightLayout->addWidget(file_edit);
  Splitter1->addWidget(Pan_Left);
  Splitter1->addWidget(Pan_Right);
  Splitter1->setSizes({204, 279});
  select_button = new QPushButton(QStringLiteral("&Select"), this);
  select_button->setObjectName(QStringLiteral("select_button"));
  // Disabled until file_editChange sees a name in the edit field.
  select_button->setEnabled(false);
  close_button = new QPushButton(QStringLiteral("&Close"), this);
  close_button->setObjectName(QStringLiteral("close_button"));
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(select_button);
  bottom->addWidget(close_button);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Pan_Top);
  layout->addWidget(Splitter1, 1);
  layout->addLayout(bottom);
  // The callback's arguments are dropped and FolderChanged reads the label instead, so the label
  // must already hold the new folder when the callback runs.
  Tree = new TKavroShellTreeView(Panel2, Lab_Folder, true, false, [this](const QString &, bool) { FolderChanged(); });
  treeLayout->addWidget(Tree);
  FHelper = std::make_unique<TLibSelectListViewHelper>(ListView, Lab_Folder);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &state) {
    const int left = state.ReadValue(QStringLiteral("TreeViewWidth"), 204);
    // The right pane gets what the left leaves, but at least 150. At the initial width of 483 and
    // the default of 204 that is 279, the same split as set above.
    Splitter1->setSizes({left, std::max(width() - left, 150)});
    // A changed width passes through the helper's sectionResized connection, so a stored width too
    // large for the present list is cut back by Fit.
    ListView->header()->resizeSection(0, state.ReadValue(QStringLiteral("LVCol0Width"), 100));
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &state) {
    state.WriteValue(QStringLiteral("TreeViewWidth"), Pan_Left->width());
    state.WriteValue(QStringLiteral("LVCol0Width"), ListView->header()->sectionSize(0));
  };
  FormStatePersist1->Loaded();
  connect(ListView, &QTreeWidget::currentItemChanged, this, [this] { ListViewSelectItem(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });
  connect(file_edit, &QLineEdit::textChanged, this, [this] { file_editChange(); });
  connect(select_button, &QPushButton::clicked, this, [this] { select_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
}

TLibSelector::~TLibSelector() = default;

void TLibSelector::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TLibSelector::FormShow() {
  const QString start = ProgramSettings.NetDBPath.Text();
  // With no path set, the tree is left on the folder it already has.
  if (!start.isEmpty())
    Tree->SelectFolder(start);
}

// Emptying the edit field after the load drops the name chosen in the former folder and, through
// file_editChange, disables Select until a row of the new folder is picked.
void TLibSelector::FolderChanged() {
  FHelper->LoadLibraryList(Lab_Folder->text());
  file_edit->clear();
}

void TLibSelector::ListViewSelectItem() {
  if (const QTreeWidgetItem *row = ListView->currentItem())
    file_edit->setText(row->text(0));
}

void TLibSelector::file_editChange() { select_button->setEnabled(!file_edit->text().isEmpty()); }

void TLibSelector::ListViewDblClick() {
  // A double click obeys the same condition as the button and cannot accept an empty name.
  if (select_button->isEnabled())
    select_buttonClick();
}

void TLibSelector::select_buttonClick() {
  // AcceptUnusable is tested first, so a caller that takes unreadable libraries does not trigger
  // the offer to send one. When the check fails, the dialog stays open for another choice.
  if (AcceptUnusable || FHelper->CheckLibraryUsable())
    accept();
}

QString TLibSelector::ChosenName() const { return file_edit->text(); }

QString TLibSelector::ChosenFolder() const { return AddTrailingBackslash(Lab_Folder->text()); }

// Returns a reference to one function kept for the life of the program, so assigning to it changes
// what later SelectLibrary calls run.
std::function<bool(QString &, QString &, bool)> &LibraryChooser() {
  static std::function<bool(QString &, QString &, bool)> chooser = [](QString &name, QString &folder, bool acceptUnusable) {
    TLibSelector selector;
    selector.AcceptUnusable = acceptUnusable;
    if (selector.exec() != QDialog::Accepted)
      return false;
    name = selector.ChosenName();
    folder = selector.ChosenFolder();
    return true;
  };
  return chooser;
}

bool SelectLibrary(QString &name, QString &folder, bool acceptUnusable) {
  // An emptied chooser counts as a cancelled choice; calling an empty std::function would throw.
  return LibraryChooser() && LibraryChooser()(name, folder, acceptUnusable);
}
