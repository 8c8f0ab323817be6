/*
 * Asks for a folder and one new name, then creates a network database and a library under that
 * name. Each folder chosen in the tree passes through FolderSelected, which stores FFolder and has
 * RefreshList show the databases and libraries already there; LoadButtonClick compares the typed
 * name with that list. CreateDatabaseAndLibrary runs the dialog and starts the creation only after
 * OK, so the form itself writes nothing.
 */
#include "netdb/forms/DBandLibSelectionForm.h"

#include "components/QelShellTreeView.h"
#include "components/ValidatedEdits.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/forms/DBSelectionForm.h"
#include "netdb/forms/ExplorerHost.h"
#include "netdb/forms/FolderSelect.h"
#include "netdb/forms/FormControls.h"
#include "platform/tables/Database.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TDBandLibSelectionForm::TDBandLibSelectionForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DBandLibSelectionForm"));
  setWindowTitle(QStringLiteral("Database Name"));
  setMinimumSize(520, 400);
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  Label2 = new QLabel(QStringLiteral("Name for the Network Database and Library:"), GroupBox1);
  Label2->setObjectName(QStringLiteral("Label2"));
  NameEdit = new TqvDbNameEdit(GroupBox1);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  auto *nameRow = new QHBoxLayout(GroupBox1);
  nameRow->addWidget(Label2);
  nameRow->addWidget(NameEdit, 1);
  // The browser reports whether a folder is special, while FolderSelected expects whether it is
  // usable, hence the negation.
  const TFolderBrowser browser =
      AddFolderBrowser(*this, {GroupBox1}, "ListView", {QStringLiteral("Name"), QStringLiteral("Type")},
                       [this](const QString &path, bool special) { FolderSelected(path, !special); });
  Lab_Folder = browser.FolderLabel;
  Splitter1 = browser.Splitter;
  Tree = browser.Tree;
  ListView = browser.List;
  LoadButton = browser.Ok;
  CancelButton = browser.Cancel;
  FormStatePersist1 = browser.State;
  Tree->SetAllowReadOnlyFolders(false);
  Tree->SetAllowNewFolder(true);
  Tree->SetPopupMenuEnabled(true);
  Tree->OnFolderRefused = [this](const QString &) { FolderSelected(QString(), false); };
  LoadButton->setEnabled(false);
  connect(LoadButton, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
}

TDBandLibSelectionForm::~TDBandLibSelectionForm() = default;

QString TDBandLibSelectionForm::DatabaseName() const { return NameEdit->text().trimmed(); }

void TDBandLibSelectionForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TDBandLibSelectionForm::FormShow() {
  NameEdit->clear();
  NameEdit->setFocus();
  Tree->SelectFolder(ProgramSettings.NetDBPath.Text());
}

// The enabling loop has to follow RefreshList, which always turns LoadButton on; the other way
// round, OK would be enabled for a refused folder.
void TDBandLibSelectionForm::FolderSelected(const QString &path, bool usable) {
  FFolder = usable && !path.isEmpty() ? AddTrailingBackslash(path) : QString();
  RefreshList();
  // The element type is spelled out because the three pointers differ in type, so a bare braced
  // list could not be deduced.
  for (QWidget *w : std::initializer_list<QWidget *>{LoadButton, Label2, NameEdit})
    w->setEnabled(usable);
}

void TDBandLibSelectionForm::RefreshList() {
  ListView->clear();
  if (!FFolder.isEmpty() && QFileInfo(FFolder).isDir()) {
    const TDatabase db(FFolder);
    // Cutting off the ending gives the name: "Site_NT.DB" has 10 characters and the ending 6, so
    // left(4) yields "Site". If "Site_KT.DB" exists too, Site is listed twice, once per type.
    for (const auto &[ending, type] : {std::pair{QStringLiteral("_NT.DB"), QStringLiteral("Database")},
                                       std::pair{QStringLiteral("_KT.DB"), QStringLiteral("Library")}})
      for (const QString &file : db.TableNames(QLatin1Char('*') + ending))
        new QTreeWidgetItem(ListView, {file.left(file.size() - ending.size()), type});
  }
  LoadButton->setEnabled(true);
  // The name gets what the folder leaves of 250 characters, from 1 to 50: after a folder of 220
  // characters, 30 remain.
  NameEdit->setMaxLength(std::max(1, std::min<int>(250 - int(FFolder.size()), 50)));
}

void TDBandLibSelectionForm::LoadButtonClick() {
  const QString name = DatabaseName();
  if (name.isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please enter a name for the network database and library."));
    NameEdit->setFocus();
    return;
  }
  // Rows of both types count and case is ignored, because one name serves for both: an existing
  // library "site" blocks "Site" as well.
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (ListView->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
      ShowInfoMessage(QStringLiteral("You have chosen to create a network database and library called ") +
                      DoubleQuoteStr(name) +
                      QStringLiteral(". A network database or library with this name already exists in the folder "
                                     "you have selected. Please provide a different name or select a different "
                                     "folder."));
      NameEdit->setFocus();
      return;
    }
  accept();
}

bool CreateDatabaseAndLibrary(QString &name, QString &folder) {
  TExplorerHost *host = ExplorerHost();
  TDBandLibSelectionForm form(host ? host->MainWidget() : nullptr);
  if (form.exec() != QDialog::Accepted)
    return false;
  // Lets pending events, such as repaints after the dialog closes, run before the creation starts.
  QApplication::processEvents();
  name = form.DatabaseName();
  folder = form.Folder();
  return CreateDatabaseFromTemplates(name, folder, true);
}
