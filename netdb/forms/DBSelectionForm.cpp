/*
 * Runs the dialog for opening, creating, picking, naming or deleting a network database, and acts
 * on the result. RunSelection sets the options on a fresh form, shows it and reads back name and
 * folder. Inside the form, a folder chosen in the tree goes through SetFolder, which stores
 * FFolder and rebuilds the list; the selected row or the user fills NameEdit, from which the name
 * is taken in both modes. FClosing mutes the list's change signal while the form itself alters the
 * list.
 */
#include "netdb/forms/DBSelectionForm.h"

#include "components/QelShellTreeView.h"
#include "components/ValidatedEdits.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/NetworkDatabaseFiles.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/forms/ExplorerHost.h"
#include "netdb/forms/FolderSelect.h"
#include "netdb/forms/FormControls.h"
#include "netdb/forms/SelectionForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *WrappedLabel(QWidget *owner, const char *name, const QString &text) {
  auto *label = new QLabel(text, owner);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  return label;
}

QString ProjectsFolder() { return TKavroInfo(false).UserProjectFolder(); }

// Compares cleaned text, so "C:/Data/" equals "C:/Data"; FFolder ends in a separator and the
// stored setting may not.
bool SameFolder(const QString &a, const QString &b) {
  return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

TDBSelectionForm::TDBSelectionForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DBSelectionForm"));
  setMinimumSize(520, 420);
  Gb_DbSel = new QGroupBox(this);
  Gb_DbSel->setObjectName(QStringLiteral("Gb_DbSel"));
  SelRadioButton = new QRadioButton(QStringLiteral("Select Existing Database"), Gb_DbSel);
  SelRadioButton->setObjectName(QStringLiteral("SelRadioButton"));
  NewRadioButton = new QRadioButton(QStringLiteral("Create New Database"), Gb_DbSel);
  NewRadioButton->setObjectName(QStringLiteral("NewRadioButton"));
  auto *choice = new QHBoxLayout(Gb_DbSel);
  choice->addWidget(SelRadioButton);
  choice->addWidget(NewRadioButton);

  Gb_DbName = new QGroupBox(this);
  Gb_DbName->setObjectName(QStringLiteral("Gb_DbName"));
  Label1 = new QLabel(QStringLiteral("Database Name:"), Gb_DbName);
  Label1->setObjectName(QStringLiteral("Label1"));
  NameEdit = new TqvDbNameEdit(Gb_DbName);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  auto *nameRow = new QHBoxLayout(Gb_DbName);
  nameRow->addWidget(Label1);
  nameRow->addWidget(NameEdit, 1);

  Gb_DeleteMsg = new QGroupBox(this);
  Gb_DeleteMsg->setObjectName(QStringLiteral("Gb_DeleteMsg"));
  auto *deleteTexts = new QVBoxLayout(Gb_DeleteMsg);
  deleteTexts->addWidget(
      WrappedLabel(Gb_DeleteMsg, "Lab_Delete1", QStringLiteral("Use the controls below to select and delete a database.")));
  deleteTexts->addWidget(WrappedLabel(
      Gb_DeleteMsg, "Lab_Delete2",
      QStringLiteral("Please note that only databases that are empty (i.e. do not contain any networks) can be deleted "
                     "and therefore, the list on the right hand side of this form only displays empty databases.")));
  deleteTexts->addWidget(WrappedLabel(
      Gb_DeleteMsg, "Lab_Delete3",
      QStringLiteral("To create an empty database, you must delete all of the networks it contains. This is achieved "
                     "using the \"Delete Network / Study\" option available in the Database menu.")));
  Gb_DeleteMsg->hide();

  But_NewFolder = NamedButton(this, "But_NewFolder", "New Folder");
  // The folder callback ends in SetFolder, which uses Listview and LoadButton. Those are set from
  // the returned struct, so no folder may be selected before the assignments below; FormShow makes
  // the first selection.
  const TFolderBrowser browser = AddFolderBrowser(
      *this, {Gb_DbSel, Gb_DbName, Gb_DeleteMsg}, "Listview", {QStringLiteral("Existing Databases")},
      [this](const QString &path, bool special) { FolderSelected(path, special); }, {But_NewFolder});
  Lab_Folder = browser.FolderLabel;
  Splitter1 = browser.Splitter;
  Tree = browser.Tree;
  Listview = browser.List;
  LoadButton = browser.Ok;
  CancelButton = browser.Cancel;
  FormStatePersist1 = browser.State;
  Tree->setMinimumWidth(150);
  // A refused folder counts as none: FFolder is emptied and OK disabled, so the previous folder
  // cannot be accepted.
  Tree->OnFolderRefused = [this](const QString &) { SetFolder(QString(), false); };
  Listview->header()->setStretchLastSection(true);

  // Qt emits clicked for a user's click but not for setChecked, which is why FormShow calls
  // SelRadioButtonClick itself.
  connect(SelRadioButton, &QRadioButton::clicked, this, [this] { SelRadioButtonClick(); });
  connect(NewRadioButton, &QRadioButton::clicked, this, [this] { SelRadioButtonClick(); });
  connect(Listview, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { ListviewChanging(item); });
  connect(Listview, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (LoadButton->isEnabled())
      LoadButtonClick();
  });
  connect(LoadButton, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
  connect(But_NewFolder, &QPushButton::clicked, this, [this] {
    TFrm_FolderName name(this, Tree->SelectedPath());
    if (name.exec() == QDialog::Accepted)
      Tree->SelectFolder(AddTrailingBackslash(Tree->SelectedPath()) + name.FolderName());
  });
}

TDBSelectionForm::~TDBSelectionForm() = default;

QString TDBSelectionForm::DatabaseName() const { return NameEdit->text().trimmed(); }

void TDBSelectionForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

// The radio buttons are set first, even where Gb_DbSel is hidden, because the rest of the method,
// SelRadioButtonClick and RefreshDatabaseList read the mode from them.
void TDBSelectionForm::FormShow() {
  switch (Variant) {
  case OpenOrNew:
    setWindowTitle(CreateFirst ? QStringLiteral("New Database") : QStringLiteral("Open Database"));
    (CreateFirst ? NewRadioButton : SelRadioButton)->setChecked(true);
    break;
  case DeleteEmpty:
    SelRadioButton->setChecked(true);
    setWindowTitle(QStringLiteral("Delete Database"));
    LoadButton->setText(QStringLiteral("Delete"));
    Gb_DbName->hide();
    Gb_DeleteMsg->show();
    break;
  case PickExisting:
    SelRadioButton->setChecked(true);
    setWindowTitle(QStringLiteral("Select Database"));
    break;
  case NameNew:
    NewRadioButton->setChecked(true);
    setWindowTitle(QStringLiteral("Specify New Database Name"));
    break;
  }
  Gb_DbSel->setVisible(Variant == OpenOrNew);
  QString start;
  if (NewRadioButton->isChecked()) {
    start = ProjectsFolder();
    NameEdit->clear();
    NameEdit->setFocus();
  } else {
    start = QFileInfo(ProgramSettings.NetDBPath.Text()).isDir() ? ProgramSettings.NetDBPath.Text() : ProjectsFolder();
  }
  Tree->SetPopupMenuEnabled(Variant != DeleteEmpty);
  SelRadioButtonClick();
  // Comes last: choosing a folder refills the list according to the radio buttons, and
  // SelRadioButtonClick must already have told the tree whether read-only folders are allowed.
  Tree->SelectFolder(start);
}

// An empty path stands for no folder; any other gets the trailing separator IsCurrentDatabase
// counts on. The buttons are set after the refresh, because in DeleteEmpty RefreshDatabaseList
// turns LoadButton on for a non-empty list, whatever usable says.
void TDBSelectionForm::SetFolder(const QString &path, bool usable) {
  FFolder = path.isEmpty() ? QString() : AddTrailingBackslash(path);
  RefreshDatabaseList();
  LoadButton->setEnabled(usable);
  But_NewFolder->setEnabled(usable);
  if (Variant == DeleteEmpty)
    LoadButton->setEnabled(usable && Listview->topLevelItemCount() > 0);
}

void TDBSelectionForm::FolderSelected(const QString &path, bool special) { SetFolder(special ? QString() : path, !special); }

// In create mode no row is selected and NameEdit's text is left alone, so a name being typed
// survives a change of folder.
void TDBSelectionForm::RefreshDatabaseList() {
  const TWaitCursor wait;
  // Clearing the list and selecting a row can emit currentItemChanged; with the flag set,
  // ListviewChanging ignores it.
  FClosing = true;
  Listview->clear();
  QStringList names;
  try {
    names = NetworkDatabaseNames(FFolder, Variant == DeleteEmpty);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  for (const QString &name : names)
    new QTreeWidgetItem(Listview, {name});
  if (SelRadioButton->isChecked()) {
    QTreeWidgetItem *selected = nullptr;
    // In the current database's folder its own row is preselected, by exact name and case.
    // Elsewhere, or when it is not listed, the first row is taken; an empty list gives null, which
    // empties NameEdit.
    if (SameFolder(FFolder, ProgramSettings.NetDBPath.Text())) {
      const auto found = Listview->findItems(ProgramSettings.NetworkDB.Text(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
      selected = found.isEmpty() ? nullptr : found.first();
    }
    if (!selected)
      selected = Listview->topLevelItem(0);
    Listview->setCurrentItem(selected);
    NameEdit->setText(selected ? selected->text(0) : QString());
  }
  FClosing = false;
  if (Variant == DeleteEmpty)
    LoadButton->setEnabled(Listview->topLevelItemCount() > 0);
  // The name gets what the folder leaves of 250 characters, at most 50 and at least 1. A folder of
  // 30 characters gives min(220, 50) = 50, one of 210 gives 40, one of 260 gives -10, raised to 1.
  NameEdit->setMaxLength(std::max(1, std::min<int>(250 - int(FFolder.size()), 50)));
}

// Switches between typing a new name and taking one from the list. In create mode the list is
// disabled but stays filled, because LoadButtonClick scans it for a clash. Read-only folders are
// allowed only for existing databases.
void TDBSelectionForm::SelRadioButtonClick() {
  const bool create = NewRadioButton->isChecked();
  NameEdit->setEnabled(create);
  if (create) {
    NameEdit->clear();
    NameEdit->setFocus();
  } else {
    (LoadButton->isEnabled() ? LoadButton : CancelButton)->setFocus();
    if (QTreeWidgetItem *item = Listview->currentItem())
      NameEdit->setText(item->text(0));
  }
  But_NewFolder->setVisible(NameEdit->isEnabled());
  Listview->setEnabled(!create);
  Tree->SetAllowReadOnlyFolders(!create);
}

void TDBSelectionForm::ListviewChanging(QTreeWidgetItem *item) {
  if (!FClosing && item)
    NameEdit->setText(item->text(0));
}

bool TDBSelectionForm::IsCurrentDatabase(const QString &name) const {
  return name == ProgramSettings.NetworkDB.Text() && FFolder == AddTrailingBackslash(ProgramSettings.NetDBPath.Text());
}

// Each refusal leaves the dialog open. An empty name is explained only in create mode; otherwise
// it means that no row is selected.
void TDBSelectionForm::LoadButtonClick() {
  const QString name = DatabaseName();
  const bool create = NewRadioButton->isChecked();
  if (name.isEmpty()) {
    if (create) {
      ShowInfoMessage(QStringLiteral("Please specify the database name."));
      NameEdit->setFocus();
    }
    return;
  }
  if (name.front().isDigit()) {
    ShowInfoMessage(QStringLiteral("Please ensure the database name does not start with a number."));
    return;
  }
  // Case is ignored, so typing "SITE" clashes with a listed "Site". An existing database is
  // naturally in the list, hence the test on create.
  bool clash = false;
  if (create)
    for (int i = 0; i < Listview->topLevelItemCount(); ++i)
      clash = clash || Listview->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0;
  // The current database is barred from deletion, and from being chosen as an existing one when
  // OtherDatabase is set. Plain opening and PickExisting, which runs with OtherDatabase false, may
  // choose it.
  const bool current = ((!create && OtherDatabase) || Variant == DeleteEmpty) && IsCurrentDatabase(name);
  if (Variant == DeleteEmpty) {
    if (current) {
      ShowInfoMessage(QStringLiteral("You are attempting to delete the database that you are currently using. You will "
                                     "need to close this database before you can delete it. Use \"New\" or \"Open\" "
                                     "from the \"Database\" menu."));
      return;
    }
    accept();
    return;
  }
  if (clash) {
    ShowInfoMessage(QStringLiteral("Database name already exists in this path"));
    NameEdit->setFocus();
    return;
  }
  if (current) {
    ShowInfoMessage(QStringLiteral("You cannot choose the source Database to be the target Database."));
    return;
  }
  FClosing = true;
  // Only this combination replaces the current database, so the other cases keep the working
  // tables. The clearing comes before SelectDatabaseDialog creates or opens anything.
  if (Variant == OpenOrNew && !OtherDatabase)
    ClearWorkingDir();
  accept();
}

bool TDBSelectionForm::CreateDB(const QString &name, const QString &folder, bool withLibrary) {
  return CreateNetworkDatabaseFromTemplates(name, folder, withLibrary);
}

void TDBSelectionForm::ClearWorkingDir() { ClearWorkingFolder(); }

namespace {

QWidget *DialogParent() {
  TExplorerHost *host = ExplorerHost();
  return host ? host->MainWidget() : nullptr;
}

// Shows the form in a variant; true on OK with the name and the folder chosen.
bool RunSelection(TDBSelectionForm::TVariant variant, bool createFirst, bool otherDatabase, QString &name,
                  QString &folder, bool *created = nullptr) {
  TDBSelectionForm form(DialogParent());
  // The options go in before exec because FormShow reads them as the form appears. On Cancel the
  // caller's name and folder stay unchanged.
  form.Variant = variant;
  form.CreateFirst = createFirst;
  form.OtherDatabase = otherDatabase;
  if (form.exec() != QDialog::Accepted)
    return false;
  name = form.DatabaseName();
  folder = form.Folder();
  if (created)
    *created = form.NewRadioButton->isChecked();
  return true;
}

} // namespace

// After OK a new database is made first; then, unless otherDatabase is set, the host makes the
// choice current, and the explorer appears only if that succeeds.
bool SelectDatabaseDialog(bool otherDatabase, QString &name, QString &folder, bool createFirst) {
  bool create = false;
  if (!RunSelection(TDBSelectionForm::OpenOrNew, createFirst, otherDatabase, name, folder, &create)) {
    CloseDatabaseExplorers();
    return false;
  }
  if (create && !TDBSelectionForm::CreateDB(name, folder, false))
    return false;
  if (otherDatabase)
    return true;
  TExplorerHost *host = ExplorerHost();
  if (host && host->OpenNetworkDatabase(name, folder))
    ShowDatabaseExplorer(1);
  return true;
}

bool SelectExistingDatabaseDialog(QString &name, QString &folder) {
  return RunSelection(TDBSelectionForm::PickExisting, false, false, name, folder);
}

bool SpecifyNewDatabaseDialog(QString &name, QString &folder) {
  return RunSelection(TDBSelectionForm::NameNew, true, false, name, folder);
}

// The form deletes nothing; it refuses the current database, and the files are removed here after
// OK.
void DeleteEmptyDatabaseDialog() {
  QString name, folder;
  if (RunSelection(TDBSelectionForm::DeleteEmpty, false, true, name, folder))
    DeleteNetworkDatabaseFiles(folder, name);
}

bool CreateDatabaseFromTemplates(const QString &name, const QString &folder, bool withLibrary) {
  return TDBSelectionForm::CreateDB(name, folder, withLibrary);
}
