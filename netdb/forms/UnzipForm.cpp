/*
 * Unzips an archive through a single dialog and notes one network database found in it. Choosing
 * an archive opens it, proposes its own folder as the target, looks for a database and only then
 * enables the remaining controls. The Unzip button checks the database that would be overwritten,
 * extracts everything and closes the dialog. The caller reads the outcome afterwards from
 * UnzippedOK, HasDatabase, DatabaseName and DatabaseFolder.
 */
#include "netdb/forms/UnzipForm.h"

#include "netdb/forms/FormControls.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/OpenDBFile.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/forms/FolderSelect.h"
#include "netdb/forms/UnzipArchiveWizard.h"
#include "netdb/Unzipper.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

// Builds the controls and connects them to the handlers; the dialog owns them as their parent.
TfrmUnzip::TfrmUnzip(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmUnzip"));
  setWindowTitle(QStringLiteral("Database Unzipper"));
  Ed_ZipFile = ReadOnlyEdit(this, "Ed_ZipFile");
  Ed_Folder = ReadOnlyEdit(this, "Ed_Folder");
  But_SelectZipFile = NamedButton(this, "But_SelectZipFile", "&Select...");
  But_SelectFolder = NamedButton(this, "But_SelectFolder", "&Select...");
  Lab_Folder = new QLabel(QStringLiteral("Unzip to Folder:"), this);
  PBar_File = PercentBar(this, "PBar_File");
  PBar_Archive = PercentBar(this, "PBar_Archive");
  butUnzip = NamedButton(this, "butUnzip", "&Unzip");
  butClose = NamedButton(this, "butClose", "&Close");
  auto *grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Zip Archive:"), this), 0, 0);
  grid->addWidget(Ed_ZipFile, 0, 1);
  grid->addWidget(But_SelectZipFile, 0, 2);
  grid->addWidget(Lab_Folder, 1, 0);
  grid->addWidget(Ed_Folder, 1, 1);
  grid->addWidget(But_SelectFolder, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("File Progress:"), this), 2, 0);
  grid->addWidget(PBar_File, 2, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Archive Progress:"), this), 3, 0);
  grid->addWidget(PBar_Archive, 3, 1, 1, 2);
  grid->setColumnMinimumWidth(1, 320);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butUnzip);
  buttons->addWidget(butClose);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // There is nothing to unzip yet; ChooseArchive enables these once an archive has been opened.
  for (QWidget *w : std::initializer_list<QWidget *>{butUnzip, But_SelectFolder, Ed_Folder, Lab_Folder})
    w->setEnabled(false);
  connect(But_SelectZipFile, &QPushButton::clicked, this, [this] { SBut_ZipFileClick(); });
  connect(But_SelectFolder, &QPushButton::clicked, this, [this] { SBut_FolderClick(); });
  connect(butUnzip, &QPushButton::clicked, this, [this] { butUnzipClick(); });
  connect(butClose, &QPushButton::clicked, this, &QDialog::close);
}

// Defined here because unique_ptr needs the complete TUnzipper to delete it, and the header only
// declares that class.
TfrmUnzip::~TfrmUnzip() = default;

void TfrmUnzip::SBut_ZipFileClick() {
  const QString archive =
      QFileDialog::getOpenFileName(this, QString(), ProgramSettings.NetDBPath.Text(), QStringLiteral("Zip Files (*.zip)"));
  if (!archive.isEmpty())
    ChooseArchive(archive);
}

// Can be called again for another archive; the folder, the bars and the database found are then
// all set anew.
void TfrmUnzip::ChooseArchive(const QString &archive) {
  try {
    // If the constructor throws, the assignment does not happen, so an archive opened earlier
    // stays in use along with its name and folder.
    FUnzipper = std::make_unique<TUnzipper>(archive);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return;
  }
  Ed_ZipFile->setText(archive);
  ChooseFolder(QFileInfo(archive).absolutePath());
  PBar_File->setValue(0);
  PBar_Archive->setValue(0);
  // Reads the items of FUnzipper, so it has to follow the opening of the archive.
  HasDatabase = FindDatabaseInArchive();
  for (QWidget *w : std::initializer_list<QWidget *>{butUnzip, But_SelectFolder, Ed_Folder, Lab_Folder})
    w->setEnabled(true);
}

void TfrmUnzip::SBut_FolderClick() {
  TFolderRequest request;
  request.IntroText = UnzipMessage(3);
  // Starts from the folder now shown, which ChooseArchive has set to the archive's own.
  request.StartFolder = Ed_Folder->text();
  request.AllowNewFolder = true;
  request.AllowRename = true;
  const QString folder = SelectFolder(request);
  if (!folder.isEmpty())
    ChooseFolder(folder);
}

// The ending separator lets item and database names be appended directly to the text of Ed_Folder.
void TfrmUnzip::ChooseFolder(const QString &folder) { Ed_Folder->setText(AddTrailingBackslash(folder)); }

// Gathers the endings of the items and reports a database only if each ending in
// NetworkDatabaseEndings occurs. The first item ending in "_NT.DB" supplies the name.
bool TfrmUnzip::FindDatabaseInArchive() {
  std::set<QString> endings;
  QString first;
  for (const QString &item : FUnzipper->ItemNames()) {
    endings.insert(ItemEnding(item));
    // The ending has 6 characters: "Plant_NT.DB" has 11, so the first 5 are kept, giving "Plant".
    if (first.isEmpty() && ItemEnding(item) == QLatin1String("_NT.DB"))
      first = item.left(item.size() - 6);
  }
  const QStringList &network = NetworkDatabaseEndings();
  const bool complete = std::all_of(network.begin(), network.end(), [&](const QString &e) { return endings.count(e); });
  // An incomplete set leaves the name empty, so no name from an earlier archive remains.
  DatabaseName = complete ? first : QString();
  return complete;
}

// Returns true when the unzip may go on, the opposite sense to the wizard's CheckOverwrite. With
// no database in the archive there is nothing to ask.
bool TfrmUnzip::CheckTargetDatabase(const QString &folder) {
  if (!HasDatabase)
    return true;
  QString text = QStringLiteral("Your zip archive contains an Kavro database called ") + DatabaseName;
  const QString current = AddTrailingBackslash(ProgramSettings.NetDBPath.Text()) + ProgramSettings.NetworkDB.Text();
  // Cleaned paths are compared so that a different spelling of the separators does not matter. The
  // database in use takes the separate question at the end, without a count of its users.
  if (QDir::cleanPath(folder + DatabaseName) != QDir::cleanPath(current)) {
    const TOpenDBFile users = TOpenDBFile::CreateDumbMode(folder, QStringLiteral("Network"), DatabaseName);
    if (users.GetUserCount() > 0) {
      text += QStringLiteral(". The selected folder (") + folder + QStringLiteral(") also contains a database called ") +
              DatabaseName + QStringLiteral(" and this database is opened by a copy of Kavro.") +
              QStringLiteral(" Therefore, you will not be able to unzip the database.") +
              QStringLiteral(" Would you like to view the user list?");
      // Viewing the users does not change the result: a database that is open elsewhere is not
      // overwritten.
      if (ConfirmYesNo(text))
        users.ShowUserList();
      return false;
    }
    // Nobody has it open, but a table of that name is there, so the user decides. Without such a
    // file the unzip goes on unasked.
    if (QFileInfo::exists(folder + DatabaseName + QStringLiteral("_NT.DB")))
      return ConfirmYesNo(text + QStringLiteral(". The selected folder (") + folder +
                          QStringLiteral(") also contains a database called ") + DatabaseName +
                          QStringLiteral(". Do you wish to overwrite this database?"));
    return true;
  }
  if (!ConfirmYesNo(text + QStringLiteral(". The database you are currently using is contained in ") +
                    QStringLiteral("the folder you have selected (") + folder + QStringLiteral(") and is also called ") +
                    DatabaseName + QStringLiteral(". Would you like to overwrite the database you are using?")))
    return false;
  // Called only after the user agreed, and before the caller starts to overwrite the files.
  if (CloseDatabaseExplorer)
    CloseDatabaseExplorer();
  return true;
}

void TfrmUnzip::butUnzipClick() {
  // The method is public and can be called without the button, so an archive is not certain to be
  // open.
  if (!FUnzipper)
    return;
  const QString target = Ed_Folder->text();
  if (target.isEmpty()) {
    ShowInfoMessage(UnzipMessage(5));
    return;
  }
  DatabaseFolder = target + LibraryPathPart(DatabaseName);
  DatabaseName = LibraryFilePart(DatabaseName);
  if (!CheckTargetDatabase(DatabaseFolder))
    return;
  const TWaitCursor wait;
  // Cleared before the attempt, so an exception leaves it false for the caller.
  UnzippedOK = false;
  try {
    // Extraction starts from the chosen folder and not from DatabaseFolder, which already includes
    // the folder part of the database's item name.
    UnzippedOK = FUnzipper->ExtractAll(
        target,
        [this](int percent) {
          // The callback brings one percentage, which drives the archive bar; the file bar simply
          // shows full from the first report on.
          PBar_File->setValue(100);
          PBar_Archive->setValue(percent);
        },
        [](const QString &item, const QString &error) { ShowInfoMessage(item + QStringLiteral(": ") + error); });
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
  // Without a database the caller still gets the folder the files went to.
  if (!HasDatabase)
    DatabaseFolder = target;
  // The dialog closes after a failed extraction too; UnzippedOK tells the two cases apart.
  close();
}
