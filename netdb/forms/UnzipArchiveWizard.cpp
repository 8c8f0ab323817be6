/*
 * Leads the user through three pages: pick a zip archive, pick a folder, then open what was
 * unpacked. ChooseArchive sorts the archive's items into databases, libraries and the rest, and
 * ListFolderContents narrows those lists to the items already present in the target folder. The
 * narrowed lists decide what UnzipArchive asks before it writes, so they must be rebuilt whenever
 * the archive or the folder changes. UnzipArchive leaves its outcome in Proceed and UnzippedOK,
 * from which But_NextClick picks the next page and its texts. Opening a database or library is
 * left to callbacks set on the form.
 */
#include "netdb/forms/UnzipArchiveWizard.h"

#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/OpenDBFile.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/forms/FolderSelect.h"
#include "netdb/Unzipper.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int MessageType = 2;
constexpr int MessageContext = 18003;
// These texts are data as well as display: PlaceContentsGrid and But_OpenDatabaseClick compare the
// grid's second column with them to tell what a row is. Rows must therefore be filled from these
// constants and not from separate literals.
const QString KavroDatabase = QStringLiteral("Kavro Database");
const QString KavroLibrary = QStringLiteral("Kavro Library");
const QString Unknown = QStringLiteral("Unknown");

// The grid starts with no rows and hidden; it is shown once there is something to list. Cells
// cannot be edited, because their text is read back later as the item's name and type.
QTableWidget *ContentsGrid(QWidget *owner, const char *name) {
  auto *grid = new QTableWidget(0, 2, owner);
  grid->setObjectName(QLatin1String(name));
  grid->setHorizontalHeaderLabels({QStringLiteral("Item Name"), QStringLiteral("Item Type")});
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setColumnWidth(0, 420);
  grid->hide();
  return grid;
}

// Appends at the bottom, so rows keep the order of the calls. The grid takes ownership of the
// items and deletes them when their row is removed.
void AddRow(QTableWidget *grid, const QString &name, const QString &type) {
  const int row = grid->rowCount();
  grid->insertRow(row);
  grid->setItem(row, 0, new QTableWidgetItem(name));
  grid->setItem(row, 1, new QTableWidgetItem(type));
}

// The kind word of an item type: "database" or "library".
QString KindWord(bool database) { return database ? QStringLiteral("database") : QStringLiteral("library"); }

} // namespace

QString UnzipMessage(int number, const QStringList &values) {
  int placed = 0;
  return FillPlaceholders(GetMessageText(MessageType, MessageContext, number), values, placed);
}

// The texts are joined before filling because the values run on from the first text into the
// second. Two calls of the single form would each start again at the first value.
QString UnzipMessage(int first, int second, const QStringList &values) {
  int placed = 0;
  return FillPlaceholders(GetMessageText(MessageType, MessageContext, first) + QLatin1Char(' ') +
                              GetMessageText(MessageType, MessageContext, second),
                          values, placed);
}

// Builds the pages once and keeps the controls for the later methods. Lab_File-style paths are
// filled in only when the user has chosen something, so the path labels start empty.
TFrm_UnzipArchiveWizard::TFrm_UnzipArchiveWizard(QWidget *parent) : TFrm_KavroWizardForm(parent) {
  setObjectName(QStringLiteral("Frm_UnzipArchiveWizard"));
  setWindowTitle(QStringLiteral("Unzip Archive Wizard"));
  Lab_Step1->setText(QStringLiteral("  Step 1: Select Zip Archive File to Unzip"));
  Lab_NavStep1->setText(QStringLiteral("Step 1: Select Zip Archive File to Unzip"));
  Lab_WelcomeTitle->setText(QStringLiteral("Welcome to the KAVRO Unzip Archive Wizard"));
  Lab_WelcomeDescription->setText(QStringLiteral(
      "Using this wizard you will be able to unzip a zip archive, such as one of a KAVRO database with its libraries, "
      "into a folder, and then open what it contained."));

  Grp_ZipFile = new QGroupBox(QStringLiteral("Zip Archive"), Tab_Welcome);
  Lab_ZipFile = new QLabel(Grp_ZipFile);
  Lab_ZipFile->setObjectName(QStringLiteral("Lab_ZipFile"));
  // A path is arbitrary text; without this, Qt could take one that looks like markup for rich
  // text.
  Lab_ZipFile->setTextFormat(Qt::PlainText);
  But_SelectZipFile = new QPushButton(QStringLiteral("Select File..."), Grp_ZipFile);
  But_SelectZipFile->setObjectName(QStringLiteral("But_SelectZipFile"));
  Lab_ZipFileContentsCaption = new QLabel(QStringLiteral("File Contents:"), Grp_ZipFile);
  Lab_ZipFileContentsCaption->setObjectName(QStringLiteral("Lab_ZipFileContentsCaption"));
  Lab_ZipFileContentsCaption->hide();
  Grid_ZipContents = ContentsGrid(Grp_ZipFile, "Grid_ZipContents");
  auto *zipRow = new QHBoxLayout;
  zipRow->addWidget(Lab_ZipFile, 1);
  zipRow->addWidget(But_SelectZipFile);
  auto *zipLayout = new QVBoxLayout(Grp_ZipFile);
  zipLayout->addLayout(zipRow);
  zipLayout->addWidget(Lab_ZipFileContentsCaption);
  zipLayout->addWidget(Grid_ZipContents, 1);
  // The cast relies on the base form laying out Tab_Welcome with a QVBoxLayout, since a plain
  // QLayout has no insertWidget. The stretch of 1 lets the group take the spare height.
  static_cast<QVBoxLayout *>(Tab_Welcome->layout())->insertWidget(3, Grp_ZipFile, 1);

  // Steps count from 1 but the pages of PCon_Wizard from 0, so step 2 is page 1 in ShowPage,
  // UpdateButtons and But_NextClick.
  Tab_FolderSelection = AddStep(2, QStringLiteral("  Step 2: Select Target Folder"),
                                QStringLiteral("Step 2: Select Target Folder"));
  Tab_FolderSelection->setObjectName(QStringLiteral("Tab_FolderSelection"));
  Grp_TargetFolder = new QGroupBox(QStringLiteral("Target Folder"), Tab_FolderSelection);
  Lab_TargetFolder = new QLabel(Grp_TargetFolder);
  Lab_TargetFolder->setObjectName(QStringLiteral("Lab_TargetFolder"));
  Lab_TargetFolder->setTextFormat(Qt::PlainText);
  But_SelectTargetFolder = new QPushButton(QStringLiteral("Select Folder..."), Grp_TargetFolder);
  But_SelectTargetFolder->setObjectName(QStringLiteral("But_SelectTargetFolder"));
  Lab_FolderContentsCaption = new QLabel(
      QStringLiteral("This table lists items in the selected folder that will be overwritten if the zip archive "
                     "contents are unzipped to this folder."),
      Grp_TargetFolder);
  Lab_FolderContentsCaption->setObjectName(QStringLiteral("Lab_FolderContentsCaption"));
  Lab_FolderContentsCaption->setWordWrap(true);
  Lab_FolderContentsCaption->hide();
  Grid_FolderContents = ContentsGrid(Grp_TargetFolder, "Grid_FolderContents");
  PBar_Archive = new QProgressBar(Tab_FolderSelection);
  PBar_Archive->setObjectName(QStringLiteral("PBar_Archive"));
  PBar_Archive->setRange(0, 100);
  PBar_Archive->setValue(0);
  auto *folderRow = new QHBoxLayout;
  folderRow->addWidget(Lab_TargetFolder, 1);
  folderRow->addWidget(But_SelectTargetFolder);
  auto *folderLayout = new QVBoxLayout(Grp_TargetFolder);
  folderLayout->addLayout(folderRow);
  folderLayout->addWidget(Lab_FolderContentsCaption);
  folderLayout->addWidget(Grid_FolderContents, 1);
  auto *folderPage = new QVBoxLayout(Tab_FolderSelection);
  folderPage->addWidget(Grp_TargetFolder, 1);
  folderPage->addWidget(PBar_Archive);

  Tab_PostUnzip = AddStep(3, QStringLiteral("  Step 3: Open Folder / Unzipped Kavro Database / Unzipped Kavro Library"),
                          QStringLiteral("Step 3: Open Folder / Unzipped Kavro Database / Unzipped Kavro Library"));
  Tab_PostUnzip->setObjectName(QStringLiteral("Tab_PostUnzip"));
  // The step's labels are found by object name; findChild gives null if no label has that name.
  Lab_Step3 = Pan_Header->findChild<QLabel *>(QStringLiteral("Lab_Step3"));
  Lab_NavStep3 = Pan_WizardRoadmap->findChild<QLabel *>(QStringLiteral("Lab_NavStep3"));
  Lab_UnzipResult = new QLabel(Tab_PostUnzip);
  Lab_UnzipResult->setObjectName(QStringLiteral("Lab_UnzipResult"));
  QFont bold = Lab_UnzipResult->font();
  bold.setBold(true);
  Lab_UnzipResult->setFont(bold);
  Lab_UnzipResultExplanation = new QLabel(Tab_PostUnzip);
  Lab_UnzipResultExplanation->setObjectName(QStringLiteral("Lab_UnzipResultExplanation"));
  Lab_UnzipResultExplanation->setWordWrap(true);
  But_OpenFolder = new QPushButton(QStringLiteral("Open Folder"), Tab_PostUnzip);
  But_OpenFolder->setObjectName(QStringLiteral("But_OpenFolder"));
  Pan_OpenDbOrLib = new QWidget(Tab_PostUnzip);
  Pan_OpenDbOrLib->setObjectName(QStringLiteral("Pan_OpenDbOrLib"));
  // A layout constructed with a widget installs itself on it, which is why layout() can be used on
  // the next line. PlaceContentsGrid later adds the contents grid to this same layout, below the
  // button.
  new QVBoxLayout(Pan_OpenDbOrLib);
  Pan_OpenDbOrLib->layout()->setContentsMargins(0, 0, 0, 0);
  But_OpenDatabase = new QPushButton(QStringLiteral("Open Selected Database/Library"), Pan_OpenDbOrLib);
  But_OpenDatabase->setObjectName(QStringLiteral("But_OpenDatabase"));
  Pan_OpenDbOrLib->layout()->addWidget(But_OpenDatabase);
  // Stays hidden until But_NextClick finds that the unzip succeeded and that there is a database
  // or library to open.
  Pan_OpenDbOrLib->hide();
  Chk_ShowClassic = new QCheckBox(
      QStringLiteral("Don't show me this wizard again. I would like to revert back to classic view next time."),
      Tab_PostUnzip);
  Chk_ShowClassic->setObjectName(QStringLiteral("Chk_ShowClassic"));
  auto *postPage = new QVBoxLayout(Tab_PostUnzip);
  postPage->addWidget(Lab_UnzipResult);
  postPage->addWidget(Lab_UnzipResultExplanation);
  postPage->addWidget(But_OpenFolder, 0, Qt::AlignLeft);
  postPage->addWidget(Pan_OpenDbOrLib, 1);
  postPage->addStretch();
  postPage->addWidget(Chk_ShowClassic);

  connect(But_SelectZipFile, &QPushButton::clicked, this, [this] { But_SelectZipFileClick(); });
  connect(But_SelectTargetFolder, &QPushButton::clicked, this, [this] { But_SelectTargetFolderClick(); });
  connect(But_OpenFolder, &QPushButton::clicked, this, [this] { But_OpenFolderClick(); });
  connect(But_OpenDatabase, &QPushButton::clicked, this, [this] { But_OpenDatabaseClick(); });
  connect(Chk_ShowClassic, &QCheckBox::clicked, this, [this](bool on) {
    if (on)
      ShowInfoMessage(UnzipMessage(1));
  });
  // The first file dialog starts in the network database folder; ChooseArchive then moves the
  // starting point to the folder of the last accepted archive.
  FOpenFolder = ProgramSettings.NetDBPath.Text();
  UpdateButtons();
}

// Defined here, where TUnzipper is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
TFrm_UnzipArchiveWizard::~TFrm_UnzipArchiveWizard() = default;

// The base form sets its buttons first so that the changes below win. On the last page Back is
// disabled, as the files are already written and PlaceContentsGrid has taken the grid off the
// first page.
void TFrm_UnzipArchiveWizard::UpdateButtons() {
  TFrm_KavroWizardForm::UpdateButtons();
  const int page = PCon_Wizard->currentIndex();
  if (page == 1)
    But_Next->setText(QStringLiteral("&Unzip"));
  if (page == 2) {
    But_Next->setText(QStringLiteral("&Close"));
    But_Back->setEnabled(false);
  }
}

// The page index is set first because UpdateButtons reads it back from PCon_Wizard.
void TFrm_UnzipArchiveWizard::ShowPage(int page) {
  PCon_Wizard->setCurrentIndex(page);
  PlaceContentsGrid(page == 2);
  UpdateButtons();
}

// One grid serves two pages: it lists the archive on the first and offers the items to open on the
// last. Adding it to a layout takes it out of the one it was in and gives it the new parent, so
// nothing has to be copied.
void TFrm_UnzipArchiveWizard::PlaceContentsGrid(bool onOpenPanel) {
  if (onOpenPanel) {
    Pan_OpenDbOrLib->layout()->addWidget(Grid_ZipContents);
    Grid_ZipContents->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_ZipContents->setSelectionMode(QAbstractItemView::SingleSelection);
    const int last = Grid_ZipContents->rowCount() - 1;
    // The summary row of unrecognised files cannot be opened. ListArchiveContents adds it last, so
    // checking the last row is enough: with the rows "Plant" and "[ 7 files ]", last is 1, that
    // row goes, and row 0 is selected.
    if (last >= 0 && Grid_ZipContents->item(last, 1)->text() == Unknown)
      Grid_ZipContents->removeRow(last);
    if (Grid_ZipContents->rowCount() > 0)
      Grid_ZipContents->selectRow(0);
  } else {
    static_cast<QVBoxLayout *>(Grp_ZipFile->layout())->addWidget(Grid_ZipContents, 1);
  }
}

// Next means something different on each page: go on, unzip, or close. A page that lacks its
// entry, or an unzip the user declines, leaves the wizard where it is.
void TFrm_UnzipArchiveWizard::But_NextClick() {
  const int page = PCon_Wizard->currentIndex();
  if (page == 0) {
    if (CheckEntryGiven(FArchive, UnzipMessage(4)))
      ShowPage(1);
    return;
  }
  if (page == 1) {
    if (!CheckEntryGiven(TargetFolder, UnzipMessage(5)))
      return;
    UnzipArchive();
    ProgramSettings.UseUnzipArchiveWizard = !Chk_ShowClassic->isChecked();
    // Proceed is false when a question was declined and nothing was extracted, so the user can
    // choose another folder. A failed extraction keeps Proceed true and goes on to the last page
    // with the failure texts.
    if (!Proceed)
      return;
    // An archive of unrecognised files alone can be unzipped, but it leaves nothing to open except
    // the folder.
    const bool opened = !DatabasesInArchive.isEmpty() || !LibrariesInArchive.isEmpty();
    Pan_OpenDbOrLib->setVisible(UnzippedOK && opened);
    Lab_UnzipResult->setText(UnzipMessage(UnzippedOK ? 6 : 8));
    Lab_UnzipResultExplanation->setText(UnzipMessage(UnzippedOK ? 7 : 9));
    PBar_Archive->setValue(0);
    ShowPage(2);
    return;
  }
  accept();
}

void TFrm_UnzipArchiveWizard::But_SelectZipFileClick() {
  const QString archive = QFileDialog::getOpenFileName(this, QStringLiteral("Select Zip Archive File"), FOpenFolder,
                                                       QStringLiteral("Zip Archive Files (*.zip)"));
  // The dialog returns an empty string when it is cancelled, and the earlier choice then stands.
  if (!archive.isEmpty())
    ChooseArchive(archive);
}

// The archive is opened into a local first and the members change only after it is accepted. A
// refused archive thus leaves the previous one, its lists and its label in place.
void TFrm_UnzipArchiveWizard::ChooseArchive(const QString &archive) {
  std::unique_ptr<TUnzipper> unzipper;
  try {
    unzipper = std::make_unique<TUnzipper>(archive);
  } catch (const std::exception &) {
    // An unreadable archive is refused as an empty one is.
  }
  if (!unzipper || unzipper->ItemCount() == 0) {
    if (ConfirmYesNo(UnzipMessage(2)))
      ShowInExplorer(archive, true);
    return;
  }
  FArchive = archive;
  Lab_ZipFile->setText(archive);
  // Has to come before ListArchiveContents, which reads the item names from FUnzipper.
  FUnzipper = std::move(unzipper);
  FItemCount = FUnzipper->ItemCount();
  PBar_Archive->setValue(0);
  ListArchiveContents();
  FOpenFolder = QFileInfo(archive).absolutePath();
  // The target folder may have been chosen for an earlier archive; its overwrite lists depend on
  // the new archive's items and are worked out again.
  if (!TargetFolder.isEmpty())
    ListFolderContents();
}

void TFrm_UnzipArchiveWizard::But_SelectTargetFolderClick() {
  TFolderRequest request;
  request.IntroText = UnzipMessage(3);
  // Starts from the folder already chosen or, the first time, from the one that holds the archive.
  request.StartFolder = TargetFolder.isEmpty() ? QFileInfo(FArchive).absolutePath() : TargetFolder;
  request.AllowNewFolder = true;
  request.AllowRename = true;
  request.AllowReadOnlyFolders = false;
  const QString folder = SelectFolder(request);
  if (!folder.isEmpty())
    ChooseTargetFolder(folder);
}

void TFrm_UnzipArchiveWizard::ChooseTargetFolder(const QString &folder) {
  // Item names are appended straight to TargetFolder, so it must end in a separator.
  TargetFolder = AddTrailingBackslash(folder);
  Lab_TargetFolder->setText(TargetFolder);
  ListFolderContents();
}

// Fills the three archive lists that ListFolderContents and UnzipArchive work from. Databases and
// libraries get a row each, in that order, and the remaining files share one.
void TFrm_UnzipArchiveWizard::ListArchiveContents() {
  Lab_ZipFileContentsCaption->show();
  Grid_ZipContents->show();
  // Clears the rows of an earlier archive, which would otherwise stay above the new ones.
  Grid_ZipContents->setRowCount(0);
  const TArchiveContents contents = RecogniseArchiveContents(FUnzipper->ItemNames());
  DatabasesInArchive = contents.Databases;
  LibrariesInArchive = contents.Libraries;
  UnknownItems = contents.UnknownItems;
  for (const QString &name : DatabasesInArchive)
    AddRow(Grid_ZipContents, name, KavroDatabase);
  for (const QString &name : LibrariesInArchive)
    AddRow(Grid_ZipContents, name, KavroLibrary);
  // With 7 unrecognised files the row reads "[ 7 files ]"; with none there is no such row.
  if (contents.UnknownCount > 0)
    AddRow(Grid_ZipContents, QStringLiteral("[ %1 files ]").arg(contents.UnknownCount), Unknown);
}

// Looks on disk for each item of the archive and keeps those that exist. The result is as old as
// the last choice of archive or folder; UnzipArchive uses it without looking again.
void TFrm_UnzipArchiveWizard::ListFolderContents() {
  Lab_FolderContentsCaption->show();
  Grid_FolderContents->show();
  Grid_FolderContents->setRowCount(0);
  // Tests one file for each name: database "Plant" counts as present when "Plant_NT.DB" is in the
  // target folder. The list is cleared first because this runs again for each new choice.
  const auto collect = [this](const QStringList &names, const QString &ending, QStringList &inFolder,
                              const QString &type) {
    inFolder.clear();
    for (const QString &name : names)
      if (QFileInfo::exists(TargetFolder + name + ending))
        inFolder << name;
    inFolder.sort();
    for (const QString &name : inFolder)
      AddRow(Grid_FolderContents, name, type);
  };
  collect(DatabasesInArchive, QStringLiteral("_NT.DB"), DatabasesInFolder, KavroDatabase);
  collect(LibrariesInArchive, QStringLiteral("_KT.DB"), LibrariesInFolder, KavroLibrary);
  // Unrecognised items carry their full file name, so no ending is added.
  collect(UnknownItems, QString(), UnknownInFolder, Unknown);
}

// Three outcomes: the database in use may be overwritten if the user agrees, an item that others
// have open is refused, and one without users passes with no question.
bool TFrm_UnzipArchiveWizard::CheckOverwrite(const QString &name, const QString &folder, bool database) {
  const QString kind = KindWord(database);
  const QString current = AddTrailingBackslash(ProgramSettings.NetDBPath.Text()) + ProgramSettings.NetworkDB.Text();
  // Both paths are cleaned so that doubled separators or "." parts do not hide that they are the
  // same database.
  if (database && QDir::cleanPath(folder + name) == QDir::cleanPath(current)) {
    if (!ConfirmYesNo(UnzipMessage(11, 12, {kind, name, kind, folder, name, kind})))
      return true;
    // The explorer shows the database about to be replaced, so it is closed before extraction
    // begins.
    if (CloseDatabaseExplorer)
      CloseDatabaseExplorer();
    return false;
  }
  const TOpenDBFile users =
      TOpenDBFile::CreateDumbMode(folder, database ? QStringLiteral("Network") : QStringLiteral("Library"), name);
  if (users.GetUserCount() == 0)
    return false;
  // The answer only decides whether the user list is shown; the overwrite is refused either way.
  if (ConfirmYesNo(UnzipMessage(11, 13, {kind, name, folder, kind, name, kind, kind})))
    users.ShowUserList();
  return true;
}

// Asks every question before the first file is written, so a refusal leaves the folder as it was.
// UnzippedOK starts false and stays so if extraction throws.
void TFrm_UnzipArchiveWizard::UnzipArchive() {
  UnzippedOK = false;
  Proceed = true;
  // An item name may carry a folder inside the archive; that part moves to the folder argument and
  // CheckOverwrite gets the bare name. Once Proceed is false the remaining items are skipped
  // without further questions.
  for (const QString &name : DatabasesInFolder)
    if (Proceed && CheckOverwrite(LibraryFilePart(name), TargetFolder + LibraryPathPart(name), true))
      Proceed = false;
  for (const QString &name : LibrariesInFolder)
    if (Proceed && CheckOverwrite(LibraryFilePart(name), TargetFolder + LibraryPathPart(name), false))
      Proceed = false;
  // Asked once for all unrecognised files together, and only if at least one would be overwritten.
  if (Proceed && !UnknownInFolder.isEmpty())
    Proceed = ConfirmYesNo(UnzipMessage(10, {QStringLiteral("\r\n")}));
  if (!Proceed)
    return;
  // Lives to the end of the method, so it covers the extraction but not the questions above.
  const TWaitCursor wait;
  try {
    // Progress arrives as a percentage that fits the bar's range of 0 to 100. Each item that fails
    // is named in a message of its own.
    UnzippedOK = FUnzipper->ExtractAll(
        TargetFolder, [this](int percent) { PBar_Archive->setValue(percent); },
        [](const QString &item, const QString &error) { ShowInfoMessage(item + QStringLiteral(": ") + error); });
    // The folder gets the icon only after a full success, and only if a database or library was
    // among the items.
    if (UnzippedOK && (!DatabasesInArchive.isEmpty() || !LibrariesInArchive.isEmpty()))
      MakeFolderHaveKavroIcon(TargetFolder);
  } catch (const EUnzipper &e) {
    ShowErrorMessage(e.Message());
  } catch (const std::exception &e) {
    // Anything other than an unzipper error is unexpected here and is reported with the name of
    // this method.
    ShowAdviseIssueError(QStringLiteral("TFrm_UnzipArchiveWizard.UnzipArchive"), QString(), MessageOf(e));
  }
}

void TFrm_UnzipArchiveWizard::But_OpenFolderClick() { ShowInExplorer(TargetFolder, false); }

// Acts on the selected row, whose two columns give the name and the kind. The item's own folder
// part is joined to the target folder to find where it was unpacked.
void TFrm_UnzipArchiveWizard::But_OpenDatabaseClick() {
  const int row = Grid_ZipContents->currentRow();
  // With no current row the index is -1, and item() would return null.
  if (row < 0)
    return;
  const QString item = Grid_ZipContents->item(row, 0)->text();
  const QString type = Grid_ZipContents->item(row, 1)->text();
  const QString folder = TargetFolder + LibraryPathPart(item);
  const QString name = LibraryFilePart(item);
  if (type == KavroDatabase) {
    // The wizard stays open if no callback is set or the database was not made current.
    // OpenDatabase takes the name first, while OpenLibraryKeys takes the folder first; both are
    // strings, so a swap would compile.
    if (OpenDatabase && OpenDatabase(name, folder)) {
      accept();
      if (ShowDatabaseExplorer)
        ShowDatabaseExplorer();
    }
  } else if (type == KavroLibrary) {
    // The library's table may have been moved or deleted since the unzip; the user is told and the
    // wizard stays open for another choice.
    if (!QFileInfo::exists(folder + name + QStringLiteral("_KT.DB"))) {
      ShowInfoMessage(UnzipMessage(14, {folder + name}));
      return;
    }
    accept();
    if (OpenLibraryKeys)
      OpenLibraryKeys(folder, name);
  }
}
