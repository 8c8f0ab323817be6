#include "library/manager/LibSelectionForm.h"

#include "components/FormStatePersist.h"
#include "components/QelShellTreeView.h"
#include "foundation/KavroInfo.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/check/LibSelect.h"
#include "library/core/LibraryTables.h"
#include "netdb/WorkingSet.h"
#include "network/forms/NetMemoForm.h"
#include "platform/base/Exception.h"
#include "platform/base/CodePage.h"
#include "platform/base/Folders.h"
#include "shell/MainAppWin.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int LastFolderLength = 200;
constexpr int NameLengthLimit = 50;
constexpr int PathLengthLimit = 250;
constexpr int DescriptionLength = 40;
constexpr int TreePanelMinimum = 100;
constexpr int TreePanelWidth = 200;

// Where a chosen library, once written to, could be overwritten by the next release.
struct TShippedLibrary {
  const char *Name;
  bool InLibrariesFolder; // else the networks folder
};
constexpr TShippedLibrary ShippedLibraries[] = {
    {"KAVRONetworks", false}, {"Qel_Tutorial", false}, {"Qel_Reference_Library", true}};

QLabel *FolderLabel(QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setObjectName(QStringLiteral("Lab_Folder"));
  label->setStyleSheet(QStringLiteral("color: blue"));
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(1);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

QPushButton *Button(const QString &name, const QString &text, QWidget *parent) {
  auto *button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

// The tree on the left, the list on the right, as both dialogs lay them out.
QSplitter *TreeAndList(QWidget *owner, QWidget *&panel4, QTreeWidget *&list) {
  auto *splitter = new QSplitter(Qt::Horizontal, owner);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->setChildrenCollapsible(false);
  panel4 = new QWidget(splitter);
  panel4->setObjectName(QStringLiteral("Panel4"));
  panel4->setMinimumWidth(TreePanelMinimum);
  auto *treeLayout = new QVBoxLayout(panel4);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  list = new QTreeWidget(splitter);
  list->setObjectName(QStringLiteral("ListView"));
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->header()->setSectionsClickable(false);
  splitter->addWidget(panel4);
  splitter->addWidget(list);
  splitter->setSizes({TreePanelWidth, TreePanelWidth});
  return splitter;
}

void KeepTreeWidth(TFormStatePersist &state, QSplitter *splitter, QWidget *panel4, QWidget *form) {
  state.OnRestoreExtraData = [=](TFormStatePersist &s) {
    const int left = s.ReadValue(QStringLiteral("TreeViewWidth"), TreePanelWidth);
    splitter->setSizes({left, std::max(form->width() - left, TreePanelMinimum)});
  };
  state.OnSaveExtraData = [=](TFormStatePersist &s) { s.WriteValue(QStringLiteral("TreeViewWidth"), panel4->width()); };
}

// The list takes the font of the tree beside it.
void FollowTreeFont(QTreeWidget *list, const QWidget *tree) {
  QFont font = list->font();
  font.setFamily(tree->font().family());
  font.setPointSizeF(tree->font().pointSizeF());
  list->setFont(font);
}

bool DirectoryExists(const QString &folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

// What the two DOS pickers share: the folder above (after an icon when asked), the tree and the
// list, Load (off until something is listed) and Cancel below; the tree's width kept; a double
// click loading what Load would.
template <class TForm> void BuildDosPicker(TForm &form, bool icon, std::function<void()> refresh) {
  form.Lab_Folder = FolderLabel(&form);
  form.Splitter1 = TreeAndList(&form, form.Panel4, form.ListView);
  form.LoadButton = Button(QStringLiteral("LoadButton"), QStringLiteral("Load"), &form);
  form.LoadButton->setDefault(true);
  form.LoadButton->setEnabled(false);
  form.CancelButton = Button(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), &form);
  auto *top = new QHBoxLayout;
  if (icon) {
    auto *image = new QLabel(&form);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(form.style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16));
    top->addWidget(image);
  }
  top->addWidget(form.Lab_Folder, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(form.LoadButton);
  buttons->addWidget(form.CancelButton);
  auto *layout = new QVBoxLayout(&form);
  layout->addLayout(top);
  layout->addWidget(form.Splitter1, 1);
  layout->addLayout(buttons);
  form.Tree = new TKavroShellTreeView(form.Panel4, form.Lab_Folder, true, false,
                                     [refresh = std::move(refresh)](const QString &, bool) { refresh(); });
  form.Panel4->layout()->addWidget(form.Tree);
  FollowTreeFont(form.ListView, form.Tree);
  form.FormStatePersist1 = new TFormStatePersist(&form);
  KeepTreeWidth(*form.FormStatePersist1, form.Splitter1, form.Panel4, &form);
  form.FormStatePersist1->Loaded();
  QObject::connect(form.LoadButton, &QPushButton::clicked, &form, [&form] { form.LoadButtonClick(); });
  QObject::connect(form.CancelButton, &QPushButton::clicked, &form, &QDialog::reject);
  QObject::connect(form.ListView, &QTreeWidget::itemDoubleClicked, &form, [&form] {
    if (form.LoadButton->isEnabled())
      form.LoadButtonClick();
  });
}

} // namespace

QString &LastLibraryFolder() {
  static QString folder;
  return folder;
}

QStringList DosLibrariesInFolder(const QString &folder) {
  const QDir dir(folder);
  const QStringList files = dir.entryList(QDir::Files);
  QStringList prefixes;
  for (const QString &file : files) {
    const QString upper = file.toUpper();
    if (upper.length() != 10 || !upper.endsWith(QLatin1String("LIB.INX")))
      continue;
    const QString prefix = upper.left(3);
    const bool hasData = std::any_of(files.begin(), files.end(), [&](const QString &other) {
      return other.compare(prefix + QLatin1String("LIB.DTA"), Qt::CaseInsensitive) == 0;
    });
    if (hasData && !prefixes.contains(prefix))
      prefixes << prefix;
  }
  prefixes.sort();
  return prefixes;
}

// --- The DOS library dialog ---

TDosLibSelectionForm::TDosLibSelectionForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DosLibSelectionForm"));
  setWindowTitle(QStringLiteral("Import KAVRO for DOS Network"));
  resize(378, 328);
  BuildDosPicker(*this, false, [this] { ListRefresh(); });
  ListView->setColumnCount(1);
  ListView->setHeaderLabels({QStringLiteral("DOS Library")});
}

TDosLibSelectionForm::~TDosLibSelectionForm() {
  // The tree may report a folder while it goes: it goes while the list is still there.
  delete Tree;
}

void TDosLibSelectionForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TDosLibSelectionForm::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  ListView->header()->resizeSection(0, ListView->viewport()->width());
}

void TDosLibSelectionForm::FormShow() { Tree->SelectFolder(Folders::ProgramFolder()); }

void TDosLibSelectionForm::ListRefresh() {
  ListView->clear();
  for (const QString &prefix : DosLibrariesInFolder(Lab_Folder->text()))
    new QTreeWidgetItem(ListView, {prefix});
  LoadButton->setEnabled(ListView->topLevelItemCount() > 0);
}

void TDosLibSelectionForm::LoadButtonClick() {
  if (ListView->currentItem())
    accept();
}

QString TDosLibSelectionForm::Folder() const { return Lab_Folder->text(); }

QString TDosLibSelectionForm::DosLibName() const {
  return ListView->currentItem() ? ListView->currentItem()->text(0) : QString();
}

bool SelectDosLibrary(QString &folder, QString &dosLibName) {
  TDosLibSelectionForm form;
  if (form.exec() != QDialog::Accepted)
    return false;
  folder = form.Folder();
  dosLibName = form.DosLibName();
  return true;
}

// --- The DOS network dialog ---

namespace {

constexpr int NetworkPanelMinimum = 150;
constexpr int DosSystemRecordSize = 144;

} // namespace

std::vector<TDosNetworkEntry> DosNetworksInFolder(const QString &folder) {
  std::vector<TDosNetworkEntry> networks;
  const QDir dir(folder);
  const QRegularExpression pattern(QStringLiteral("^...SYS\\.SDF$"), QRegularExpression::CaseInsensitiveOption);
  for (const QString &file : dir.entryList(QDir::Files, QDir::Name)) {
    if (!pattern.match(file).hasMatch())
      continue;
    QFile system(dir.filePath(file));
    if (!system.open(QIODevice::ReadOnly) || !system.seek(DosSystemRecordSize))
      continue;
    QByteArray record = system.read(DosSystemRecordSize);
    system.close();
    if (record.size() < DosSystemRecordSize || record.at(4) != 'Z' || record.at(5) != '*')
      continue;
    QByteArray title = record.mid(8, 80);
    title.replace('\0', ' ');
    // The blanks that fill the field out would push the title behind an ellipsis.
    QString text = FromWindows1252(title);
    while (text.endsWith(QLatin1Char(' ')))
      text.chop(1);
    networks.push_back({file.left(3).toUpper(), text});
  }
  return networks;
}

TKAVROSelectionForm::TKAVROSelectionForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KAVROSelectionForm"));
  setWindowTitle(QStringLiteral("Import KAVRO for DOS Network"));
  resize(542, 355);
  BuildDosPicker(*this, true, [this] { ReloadNetworkList(); });
  Panel4->setMinimumWidth(NetworkPanelMinimum);
  ListView->setMinimumWidth(NetworkPanelMinimum);
  ListView->setColumnCount(2);
  ListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Title")});
  ListView->header()->setSectionsClickable(true);
  ListView->viewport()->installEventFilter(this);
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { ListViewColumnClick(column); });
}

TKAVROSelectionForm::~TKAVROSelectionForm() {
  // The tree may report a folder while it goes: it goes while the list is still there.
  delete Tree;
}

void TKAVROSelectionForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TKAVROSelectionForm::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  FormResize();
}

bool TKAVROSelectionForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ListView->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton)
      ListViewMouseUp(mouse->position().toPoint());
  }
  return QDialog::eventFilter(watched, event);
}

void TKAVROSelectionForm::FormShow() { Tree->SelectFolder(Folders::ProgramFolder()); }

void TKAVROSelectionForm::FormResize() {
  ListView->header()->resizeSection(1, std::max(0, ListView->viewport()->width() - ListView->header()->sectionSize(0)));
}

void TKAVROSelectionForm::ReloadNetworkList() {
  ListView->clear();
  FSortList.clear();
  for (const TDosNetworkEntry &network : DosNetworksInFolder(Lab_Folder->text())) {
    new QTreeWidgetItem(ListView, {network.Name, network.Title});
    FSortList.emplace_back(network.Title, network.Name);
  }
  ListView->sortItems(0, Qt::AscendingOrder);
  LoadButton->setEnabled(ListView->topLevelItemCount() > 0);
  std::sort(FSortList.begin(), FSortList.end());
}

void TKAVROSelectionForm::SortList() {
  for (int i = 0; i < ListView->topLevelItemCount() && i < int(FSortList.size()); ++i) {
    ListView->topLevelItem(i)->setText(0, FSortList[size_t(i)].second);
    ListView->topLevelItem(i)->setText(1, FSortList[size_t(i)].first);
  }
}

void TKAVROSelectionForm::ListViewColumnClick(int column) {
  if (column == 0)
    ListView->sortItems(0, Qt::AscendingOrder);
  else
    SortList();
  if (ListView->currentItem())
    ListView->scrollToItem(ListView->currentItem());
  ListView->viewport()->update();
}

// A click anywhere on a row's height picks the row, as a click on its caption would.
void TKAVROSelectionForm::ListViewMouseUp(const QPoint &position) {
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = ListView->topLevelItem(i);
    const QRect rect = ListView->visualItemRect(item);
    if (position.y() >= rect.top() && position.y() <= rect.bottom()) {
      ListView->setCurrentItem(item);
      item->setSelected(true);
      ListView->setFocus();
      return;
    }
  }
}

void TKAVROSelectionForm::LoadButtonClick() {
  if (ListView->currentItem() && ListView->currentItem()->isSelected())
    accept();
  else
    ShowInfoMessage(QStringLiteral("Please highlight the name of the network to load."));
}

QString TKAVROSelectionForm::Folder() const { return Lab_Folder->text(); }

QString TKAVROSelectionForm::NetworkName() const {
  return ListView->currentItem() ? ListView->currentItem()->text(0) : QString();
}

bool SelectDosNetwork(QString &folder, QString &networkName) {
  TKAVROSelectionForm form;
  if (MainAppWindow())
    MainAppWindow()->CentreOnMainMonitor(&form);
  if (form.exec() != QDialog::Accepted)
    return false;
  folder = form.Folder();
  networkName = form.NetworkName();
  return true;
}

// --- The library dialog ---

TLibSelectionForm::TLibSelectionForm(bool createNew, const QString &startFolder, QWidget *parent)
    : QDialog(parent), FCreateNew(createNew) {
  setObjectName(QStringLiteral("LibSelectionForm"));
  resize(584, 457);
  setMinimumSize(520, 330);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  AddRadioButton = new QRadioButton(QStringLiteral("Select Existing Library"), Panel1);
  AddRadioButton->setObjectName(QStringLiteral("AddRadioButton"));
  AddRadioButton->setChecked(true);
  NewRadioButton = new QRadioButton(QStringLiteral("Create New Library"), Panel1);
  NewRadioButton->setObjectName(QStringLiteral("NewRadioButton"));
  auto *choices = new QHBoxLayout(Panel1);
  choices->setContentsMargins(0, 0, 0, 0);
  choices->addWidget(AddRadioButton);
  choices->addWidget(NewRadioButton);
  choices->addStretch();
  Lab_Folder = FolderLabel(this);
  Splitter1 = TreeAndList(this, Panel4, ListView);
  ListView->setColumnCount(3);
  ListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Errors")});
  NameEdit = new QLineEdit(this);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  DescEdit = new QLineEdit(this);
  DescEdit->setObjectName(QStringLiteral("DescEdit"));
  DescEdit->setMaxLength(DescriptionLength);
  auto *edits = new QGridLayout;
  edits->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
  edits->addWidget(NameEdit, 0, 1);
  edits->addWidget(new QLabel(QStringLiteral("Description:"), this), 1, 0);
  edits->addWidget(DescEdit, 1, 1);
  MemoButton = Button(QStringLiteral("MemoButton"), QStringLiteral("Show &Memo"), this);
  LoadButton = Button(QStringLiteral("LoadButton"), QStringLiteral("OK"), this);
  LoadButton->setDefault(true);
  CancelButton = Button(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), this);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(MemoButton);
  buttons->addStretch();
  buttons->addWidget(LoadButton);
  buttons->addWidget(CancelButton);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Lab_Folder);
  layout->addWidget(Splitter1, 1);
  layout->addWidget(Panel1);
  layout->addLayout(edits);
  layout->addLayout(buttons);
  Tree = new TKavroShellTreeView(Panel4, Lab_Folder, false, true,
                                 [this](const QString &, bool special) { FolderChanged(special); });
  Tree->SetPopupMenuEnabled(true);
  Tree->OnFolderRefused = [this](const QString &) { FolderRefused(); };
  Panel4->layout()->addWidget(Tree);
  FollowTreeFont(ListView, Tree);
  FormStatePersist1 = new TFormStatePersist(this);
  KeepTreeWidth(*FormStatePersist1, Splitter1, Panel4, this);
  const auto restoreTree = FormStatePersist1->OnRestoreExtraData;
  FormStatePersist1->OnRestoreExtraData = [this, restoreTree](TFormStatePersist &s) {
    restoreTree(s);
    ListView->header()->resizeSection(0, s.ReadValue(QStringLiteral("LVCol0Width"), 100));
  };
  const auto saveTree = FormStatePersist1->OnSaveExtraData;
  FormStatePersist1->OnSaveExtraData = [this, saveTree](TFormStatePersist &s) {
    saveTree(s);
    s.WriteValue(QStringLiteral("LVCol0Width"), ListView->header()->sectionSize(0));
  };
  FormStatePersist1->Loaded();
  if (DirectoryExists(startFolder))
    FStartFolder = startFolder;
  else if (startFolder.isEmpty() && DirectoryExists(RemoveTrailingBackslash(LastLibraryFolder())))
    FStartFolder = LastLibraryFolder();
  else
    FStartFolder = Folders::ProgramFolder();
  connect(AddRadioButton, &QRadioButton::clicked, this, [this] { RadioButtonClick(); });
  connect(NewRadioButton, &QRadioButton::clicked, this, [this] { RadioButtonClick(); });
  connect(ListView, &QTreeWidget::currentItemChanged, this, [this] { ListViewSelectItem(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (LoadButton->isEnabled())
      LoadButtonClick();
  });
  connect(MemoButton, &QPushButton::clicked, this, [this] { MemoButtonClick(); });
  connect(LoadButton, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

TLibSelectionForm::~TLibSelectionForm() {
  // The tree may report a folder while it goes: it goes while the list and its helper are
  // still there.
  FBusy = true;
  delete Tree;
}

void TLibSelectionForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TLibSelectionForm::FormShow() {
  FHelper = std::make_unique<TLibSelectListViewHelper>(ListView, Lab_Folder);
  NewRadioButton->setEnabled(true);
  NewRadioButton->setChecked(FCreateNew);
  AddRadioButton->setChecked(!FCreateNew);
  RadioButtonClick();
  Tree->SelectFolder(FStartFolder);
  setWindowTitle(NewRadioButton->isChecked() ? QStringLiteral("Create KAVRO Library")
                                             : QStringLiteral("Select KAVRO Library"));
}

bool TLibSelectionForm::CreateNew() const { return NewRadioButton->isChecked(); }
QString TLibSelectionForm::LibraryName() const { return NameEdit->text(); }
QString TLibSelectionForm::Folder() const { return Lab_Folder->text(); }
QString TLibSelectionForm::Description() const { return DescEdit->text(); }

void TLibSelectionForm::ShowRow(const QTreeWidgetItem *row) {
  NameEdit->setText(row ? row->text(0) : QString());
  DescEdit->setText(row ? row->text(1) : QString());
}

void TLibSelectionForm::ListRefresh() {
  if (!FHelper)
    return;
  FBusy = true;
  FHelper->LoadLibraryList(Lab_Folder->text());
  if (AddRadioButton->isChecked()) {
    QTreeWidgetItem *first = ListView->topLevelItem(0);
    ListView->setCurrentItem(first);
    ShowRow(first);
  }
  FBusy = false;
  const int pathLength = int(AddTrailingBackslash(Lab_Folder->text()).length());
  NameEdit->setMaxLength(std::max(1, std::min(NameLengthLimit, PathLengthLimit - pathLength)));
  UpdateButtons();
}

void TLibSelectionForm::UpdateButtons() {
  const bool rows = ListView->topLevelItemCount() > 0;
  LoadButton->setEnabled(FFolderUsable && (rows || NewRadioButton->isChecked()));
  MemoButton->setEnabled(rows && AddRadioButton->isChecked() && ListView->currentItem());
}

void TLibSelectionForm::FolderChanged(bool special) {
  FFolderUsable = !special;
  ListRefresh();
}

void TLibSelectionForm::FolderRefused() {
  FFolderUsable = false;
  ListRefresh();
}

void TLibSelectionForm::RadioButtonClick() {
  const bool createNew = NewRadioButton->isChecked();
  NameEdit->setEnabled(createNew);
  DescEdit->setEnabled(createNew);
  ListView->setEnabled(!createNew);
  // A new library is written into its folder, so the folder must take it; a folder that cannot
  // makes the tree go back to its default one.
  const QString before = Lab_Folder->text();
  Tree->SetAllowReadOnlyFolders(!createNew);
  if (FHelper && Lab_Folder->text() != before)
    FolderChanged(false);
  if (createNew) {
    NameEdit->clear();
    DescEdit->clear();
    NameEdit->setFocus();
  } else
    ShowRow(ListView->currentItem());
  UpdateButtons();
}

void TLibSelectionForm::ListViewSelectItem() {
  if (!FBusy && AddRadioButton->isChecked())
    ShowRow(ListView->currentItem());
  UpdateButtons();
}

void TLibSelectionForm::MemoButtonClick() {
  const QTreeWidgetItem *row = ListView->currentItem();
  if (!row || !FHelper->CheckLibraryUsable())
    return;
  try {
    TTable keys(TDatabase(Folder()), row->text(0) + QLatin1String(KeyTableSuffix));
    keys.SetReadOnly(true);
    keys.Open();
    keys.First();
    int count = 0;
    ShowNetMemoForm(FormatMessageText(5, 8001, 96, {row->text(0)}, count), QStringLiteral("KEYMEMO"), keys, true);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TLibSelectionForm.MemoButtonClick"), QStringLiteral("Error showing the library memo"),
                         MessageOf(e));
  }
}

void TLibSelectionForm::LoadButtonClick() {
  const QString name = NameEdit->text();
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    if (NameEdit->isEnabled()) {
      ShowInfoMessage(QStringLiteral("Please specify a name for the new library."));
      NameEdit->setFocus();
    } else
      ShowInfoMessage(QStringLiteral("Please select an existing library."));
    return;
  }
  if (NewRadioButton->isChecked()) {
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
      if (ListView->topLevelItem(i)->text(0).trimmed().compare(trimmed, Qt::CaseInsensitive) == 0) {
        ShowInfoMessage(QStringLiteral("You have chosen to create a new library called \"") + trimmed +
                        QStringLiteral("\". A library with this name already exists in the folder you have "
                                       "selected. This means that KAVRO cannot create another library with "
                                       "this name. Please provide a different name or select a different "
                                       "folder or select the existing library."));
        return;
      }
  }
  if (name.front().isDigit()) {
    ShowInfoMessage(QStringLiteral("Please ensure the library name does not start with a number."));
    NameEdit->setFocus();
    return;
  }
  // The name becomes the name of the library's table files.
  if (NewRadioButton->isChecked() && !IsPlainLibraryName(name)) {
    ShowInfoMessage(QStringLiteral("Please give the library a name that can name its files: no \"/\", \"\\\", "
                                   "double quote or control character, and no full stop at its start."));
    NameEdit->setFocus();
    return;
  }
  if (AddRadioButton->isChecked() && !FHelper->CheckLibraryUsable())
    return;
  FBusy = true;
  accept();
}

void TLibSelectionForm::CancelButtonClick() {
  FBusy = true;
  reject();
}

namespace {

void RememberLibraryFolder(const QString &folder) { LastLibraryFolder() = folder.left(LastFolderLength); }

} // namespace

bool SelectOrCreateLibrary(QString &name, QString &folder, bool createNew) {
  TLibSelectionForm form(createNew, folder);
  if (form.exec() != QDialog::Accepted)
    return false;
  name = form.LibraryName();
  folder = form.Folder();
  RememberLibraryFolder(folder);
  if (!form.CreateNew())
    return true;
  try {
    CreateLibraryDatabase(name, AddTrailingBackslash(folder), form.Description(), CurrentDataVersion());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("SelectOrCreateLibrary"), QStringLiteral("Error creating the library ") + name,
                         MessageOf(e));
    return false;
  }
  // The creation says why it could not copy the templates; a library not there is no choice.
  return LibraryFilesExist(AddTrailingBackslash(folder) + name);
}

bool SelectNewLibrary(QString &name, QString &folder, QString &description, bool &newLibrary) {
  TLibSelectionForm form(true, folder);
  form.Panel1->hide();
  if (form.exec() != QDialog::Accepted)
    return false;
  name = form.LibraryName();
  folder = form.Folder();
  description = form.Description();
  newLibrary = form.CreateNew();
  RememberLibraryFolder(folder);
  return true;
}

void WarnIfShippedLibrary(const QString &name, const QString &folder) {
  const TKavroInfo info(false);
  const QString chosen = AddTrailingBackslash(folder);
  for (const TShippedLibrary &shipped : ShippedLibraries) {
    const QString shippedFolder = AddTrailingBackslash(shipped.InLibrariesFolder ? info.LibrariesFolder() : info.NetworksFolder());
    if (name.compare(QLatin1String(shipped.Name), Qt::CaseInsensitive) == 0 && !shippedFolder.isEmpty() &&
        chosen.compare(shippedFolder, Qt::CaseInsensitive) == 0) {
      ShowInfoMessage(QStringLiteral("The library you selected is part of the KAVRO installation. It is advisable to "
                                     "select another library as this library may be overwritten in a subsequent "
                                     "release of KAVRO."));
      return;
    }
  }
}
