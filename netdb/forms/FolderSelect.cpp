/*
 * Provides a replaceable folder chooser, the folder-and-list layout shared by the database
 * selection dialogs, and a dialog that picks the name and folder of a zip file. Each is built
 * around a TKavroShellTreeView, which reports a chosen folder through a callback and a refused one
 * through OnFolderRefused; the handlers turn these into enabled or disabled buttons. The two
 * dialogs here select their start folder in showEvent, so StartFolder and the tree's options must
 * be set before exec. ShowZipForm only hands the choices back and zips nothing.
 */
#include "netdb/forms/FolderSelect.h"

#include "components/FormStatePersist.h"
#include "components/QelShellTreeView.h"
#include "netdb/forms/FormControls.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QWidget *TreePanel(QWidget *owner, const char *name) {
  auto *panel = new QWidget(owner);
  panel->setObjectName(QLatin1String(name));
  new QVBoxLayout(panel);
  panel->layout()->setContentsMargins(0, 0, 0, 0);
  return panel;
}

} // namespace

TKavroFolderSelectDialog::TKavroFolderSelectDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KavroFolderSelectDialog"));
  setWindowTitle(QStringLiteral("Browse For Folder"));
  setMinimumSize(375, 375);
  Lab_IntroText = new QLabel(QStringLiteral("Select a directory below."), this);
  Lab_IntroText->setObjectName(QStringLiteral("Lab_IntroText"));
  Lab_IntroText->setWordWrap(true);
  Pan_TreeViewContainer = TreePanel(this, "Pan_TreeViewContainer");
  Lab_SelectedFolder = new QLabel(this);
  Lab_SelectedFolder->setObjectName(QStringLiteral("Lab_SelectedFolder"));
  But_CreateFolder = NamedButton(this, "But_CreateFolder", "Make New Folder");
  But_OK = NamedButton(this, "But_OK", "OK");
  But_Cancel = NamedButton(this, "But_Cancel", "Cancel");
  Tree = new TKavroShellTreeView(Pan_TreeViewContainer, Lab_SelectedFolder, false, false,
                                 [this](const QString &path, bool special) { FolderSelected(path, special); });
  Tree->SetAllowReadOnlyFolders(false);
  Tree->SetPopupMenuEnabled(true);
  // After a refusal both buttons stay off until FolderSelected sees a usable folder.
  Tree->OnFolderRefused = [this](const QString &) {
    But_OK->setEnabled(false);
    But_CreateFolder->setEnabled(false);
  };
  Pan_TreeViewContainer->layout()->addWidget(Tree);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(But_CreateFolder);
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Lab_IntroText);
  layout->addWidget(Pan_TreeViewContainer, 1);
  layout->addWidget(Lab_SelectedFolder);
  layout->addLayout(buttons);
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(But_CreateFolder, &QPushButton::clicked, this, [this] {
    // The new name is joined to the selected folder and that path is selected: "C:\Data" and
    // "Site" lead to "C:\Data\Site".
    TFrm_FolderName name(this, Tree->SelectedPath());
    if (name.exec() == QDialog::Accepted)
      Tree->SelectFolder(AddTrailingBackslash(Tree->SelectedPath()) + name.FolderName());
  });
}

void TKavroFolderSelectDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // An empty StartFolder opens the tree at My Computer.
  Tree->SelectFolder(StartFolder.isEmpty() ? Tree->WindowsFolders().MyComputer().Path : StartFolder);
}

void TKavroFolderSelectDialog::FolderSelected(const QString &path, bool special) {
  const TWindowsFolders &folders = Tree->WindowsFolders();
  // Of the special folders only the desktop and My Documents can be chosen; any other leaves both
  // buttons off.
  const bool usable = !special || folders.IsDesktop(path) || folders.IsMyDocuments(path);
  But_OK->setEnabled(usable);
  But_CreateFolder->setEnabled(usable);
}

// Returns a reference to the stored function, so assigning to FolderChooser() replaces the dialog
// for later SelectFolder calls. The default builds a new dialog per request and returns an empty
// string on Cancel.
std::function<QString(const TFolderRequest &)> &FolderChooser() {
  static std::function<QString(const TFolderRequest &)> chooser = [](const TFolderRequest &request) {
    TKavroFolderSelectDialog dialog;
    dialog.Lab_IntroText->setText(request.IntroText);
    dialog.StartFolder = request.StartFolder;
    dialog.But_CreateFolder->setVisible(request.AllowNewFolder);
    dialog.Tree->SetAllowNewFolder(request.AllowNewFolder);
    dialog.Tree->SetAllowRename(request.AllowRename);
    dialog.Tree->SetAllowReadOnlyFolders(request.AllowReadOnlyFolders);
    return dialog.exec() == QDialog::Accepted ? dialog.Tree->SelectedPath() : QString();
  };
  return chooser;
}

QString SelectFolder(const TFolderRequest &request) { return FolderChooser()(request); }

// Makes the form remember the width of its tree. The handlers hold references to the splitter and
// the tree, so both must still exist whenever the state object calls them.
TFormStatePersist *PersistWithTreeWidth(QDialog &form, QSplitter &splitter, QWidget &tree) {
  auto *state = new TFormStatePersist(&form);
  state->OnRestoreExtraData = [&splitter](TFormStatePersist &persist) {
    // Without a saved width this asks for 200 and 300. QSplitter treats the sizes as relative
    // weights when they do not add up to its width.
    splitter.setSizes({persist.ReadValue(QStringLiteral("TreeViewWidth"), 200), 300});
  };
  state->OnSaveExtraData = [&tree](TFormStatePersist &persist) {
    persist.WriteValue(QStringLiteral("TreeViewWidth"), tree.width());
  };
  state->Loaded();
  return state;
}

// Fills an empty form from top to bottom: boxes, folder label, tree beside list, then a button row
// with leftButtons at the left. Cancel is connected here but OK is not, because the callers check
// the input before accepting. The widgets belong to the form; the returned struct only points to
// them.
TFolderBrowser AddFolderBrowser(QDialog &form, std::initializer_list<QWidget *> boxes, const char *listName,
                                const QStringList &headers,
                                std::function<void(const QString &path, bool special)> folderChosen,
                                std::initializer_list<QWidget *> leftButtons) {
  TFolderBrowser browser;
  browser.FolderLabel = new QLabel(&form);
  browser.FolderLabel->setObjectName(QStringLiteral("Lab_Folder"));
  // A folder name can contain characters that look like markup; plain text shows them unchanged.
  browser.FolderLabel->setTextFormat(Qt::PlainText);
  browser.Splitter = new QSplitter(&form);
  browser.Splitter->setObjectName(QStringLiteral("Splitter1"));
  browser.Splitter->setChildrenCollapsible(false);
  browser.Tree = new TKavroShellTreeView(browser.Splitter, browser.FolderLabel, false, true, std::move(folderChosen));
  browser.List = new QTreeWidget(browser.Splitter);
  browser.List->setObjectName(QLatin1String(listName));
  browser.List->setMinimumWidth(150);
  browser.List->setRootIsDecorated(false);
  browser.List->setHeaderLabels(headers);
  // Tree first, list second: PersistWithTreeWidth gives its two sizes in this order.
  browser.Splitter->addWidget(browser.Tree);
  browser.Splitter->addWidget(browser.List);

  browser.Ok = NamedButton(&form, "LoadButton", "OK");
  browser.Ok->setDefault(true);
  browser.Cancel = NamedButton(&form, "CancelButton", "Cancel");
  auto *buttons = new QHBoxLayout;
  for (QWidget *button : leftButtons)
    buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(browser.Ok);
  buttons->addWidget(browser.Cancel);

  auto *layout = new QVBoxLayout(&form);
  for (QWidget *box : boxes)
    layout->addWidget(box);
  layout->addWidget(browser.FolderLabel);
  layout->addWidget(browser.Splitter, 1);
  layout->addLayout(buttons);
  QObject::connect(browser.Cancel, &QPushButton::clicked, &form, &QDialog::reject);
  browser.State = PersistWithTreeWidth(form, *browser.Splitter, *browser.Tree);
  return browser;
}

TZipForm::TZipForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ZipForm"));
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Panel5 = TreePanel(this, "Panel5");
  Lab_Folder = new QLabel(this);
  Lab_Folder->setObjectName(QStringLiteral("Lab_Folder"));
  Lab_Folder->setTextFormat(Qt::PlainText);
  DeleteData = new QCheckBox(this);
  DeleteData->setObjectName(QStringLiteral("DeleteData"));
  OKButton = NamedButton(this, "OKButton", "OK");
  CancelButton = NamedButton(this, "CancelButton", "Cancel");
  Tree = new TKavroShellTreeView(Panel5, Lab_Folder, false, false,
                                 [this](const QString &path, bool special) { FolderSelected(path, special); });
  Tree->SetAllowReadOnlyFolders(false);
  // FFolderUsable has to be cleared too, or the next change of Edit1 would let UpdateOK enable the
  // button again.
  Tree->OnFolderRefused = [this](const QString &) {
    FFolderUsable = false;
    for (QWidget *w : std::initializer_list<QWidget *>{OKButton, Label1, Edit1, DeleteData})
      w->setEnabled(false);
  };
  Panel5->layout()->addWidget(Tree);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(DeleteData);
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Panel5, 1);
  layout->addWidget(Lab_Folder);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  // Qt emits clicked for a user's click but not for setChecked, so ShowZipForm resets DeleteChoice
  // separately.
  connect(DeleteData, &QCheckBox::clicked, this, [this] { DeleteChoice = DeleteData->isChecked(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TZipForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Tree->SelectFolder(StartFolder);
}

// Special folders are all refused here, unlike in the folder dialog. FFolderUsable is set before
// UpdateOK, which combines it with the file name.
void TZipForm::FolderSelected(const QString &path, bool special) {
  FFolderUsable = !special && !path.isEmpty();
  for (QWidget *w : std::initializer_list<QWidget *>{Label1, Edit1, DeleteData})
    w->setEnabled(FFolderUsable);
  UpdateOK();
}

void TZipForm::Edit1Change() { UpdateOK(); }

void TZipForm::UpdateOK() { OKButton->setEnabled(FFolderUsable && !Edit1->text().trimmed().isEmpty()); }

// Joins the folder shown in the label to the typed name with its last ending replaced:
// "Site.2.dat" becomes "Site.2.zip" and "Site" becomes "Site.zip". A directory typed in Edit1 is
// dropped.
QString TZipForm::Target() const {
  const QFileInfo name(Edit1->text().trimmed());
  return AddTrailingBackslash(Lab_Folder->text()) + name.completeBaseName() + QStringLiteral(".zip");
}

// Answering No keeps the form open for another name; Yes only accepts, and the existing file is
// not touched here.
void TZipForm::OKButtonClick() {
  const QString target = Target();
  if (QFileInfo::exists(target) &&
      !ConfirmYesNo(QStringLiteral("The file ") + target + QStringLiteral(" already exists.") +
                    QStringLiteral("\r\n\r\n") + QStringLiteral("Would you like to replace the existing file?")))
    return;
  accept();
}

// fileName and folder go in as suggestions and come back as the form's text, with no trimming or
// ending added. On Cancel they and deleteChoice keep their values.
bool ShowZipForm(const QString &caption, bool showDelete, bool &deleteChoice, QString &fileName, QString &folder) {
  TZipForm form;
  form.setWindowTitle(caption);
  form.DeleteData->setVisible(showDelete);
  form.DeleteData->setText(QStringLiteral("Delete dataset after zipping:"));
  form.DeleteData->setChecked(false);
  form.DeleteChoice = false;
  form.Label1->setText(QStringLiteral("File Name (*.zip):"));
  form.Edit1->setText(fileName);
  form.StartFolder = folder;
  if (form.exec() != QDialog::Accepted)
    return false;
  deleteChoice = form.DeleteChoice;
  folder = form.Lab_Folder->text();
  fileName = form.Edit1->text();
  return true;
}
