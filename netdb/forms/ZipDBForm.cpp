/*
 * Zips a database or library by copying its tables into a private scratch folder and archiving the
 * copies. But_ActionClick makes the folder, copies the main tables and passes on to RunZip, which
 * adds the libraries a network uses, saves the archive and offers to mail it. Libraries from
 * different folders end up side by side, so equal names are numbered, and SetLibraryFileNames then
 * writes the new names into the copied network table. That order matters: the names are known only
 * after the libraries are copied, and the table must be changed before the archive is saved.
 */
#include "netdb/forms/ZipDBForm.h"

#include "components/reports/FrmMail.h"
#include "netdb/ArchiveFiles.h"
#include "netdb/forms/FormControls.h"
#include "foundation/KavroGlobal.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetLibrary.h"
#include "foundation/Utils.h"
#include "netdb/KavroZipper.h"
#include "netdb/forms/ZipperView.h"
#include "netdb/Unzipper.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QCheckBox>
#include <QDialogButtonBox>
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

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString LineBreak = QStringLiteral("\r\n");
// Separates the two halves of a combined string: library path and network name in AddLibraries,
// old and new base path in LibraryRenames.
const QString Delim = QStringLiteral("&delim;");

// These are the two tables AddLibraries requires of a library, and the ones whose names
// CopyAndAddFiles records.
bool IsLibraryTable(const QString &fileName) {
  const QString ending = ItemEnding(fileName);
  return ending == QLatin1String("_KT.DB") || ending == QLatin1String("_LD.DB");
}

// The base path of a table file: its path without the ending.
QString BasePath(const QString &path) { return path.left(path.size() - ItemEnding(path).size()); }

} // namespace

// Runs the form modally and returns when it closes; the form and its scratch folder are gone by
// then.
void ShowZipDBForm(const QString &kind, const QString &folder, const QString &name, QWidget *parent) {
  TZipDBForm form(parent);
  form.SetDatabaseKind(kind);
  form.SetDatabaseFolder(folder);
  form.SetDatabaseName(name);
  form.exec();
}

// Modal, and shown after the archive is saved. The path can be selected with the mouse so that it
// can be copied.
void ShowZipComplete(const QString &kindWord, const QString &archive) {
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("Frm_ZipDBComplete"));
  dialog.setWindowTitle(QStringLiteral("Zip Operation Complete"));
  auto *text = new QLabel(QStringLiteral("Your ") + kindWord +
                              QStringLiteral(" Database has been zipped and placed in the following zip archive..."),
                          &dialog);
  text->setWordWrap(true);
  auto *path = new QLabel(archive, &dialog);
  path->setTextFormat(Qt::PlainText);
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto *open = NamedButton(&dialog, "But_OpenFolder", "&Open Folder");
  auto *close = NamedButton(&dialog, "But_Close", "&Close");
  // The lambda holds its own copy of the path and does not depend on the reference passed in.
  QObject::connect(open, &QPushButton::clicked, &dialog, [archive] { ShowInExplorer(archive, true); });
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(open);
  buttons->addWidget(close);
  auto *layout = new QVBoxLayout(&dialog);
  layout->addWidget(text);
  layout->addWidget(path);
  layout->addLayout(buttons);
  dialog.exec();
}

// The file row, the action button and Close come from TDBForm; this constructor adds the archive
// controls and lays out both sets.
TZipDBForm::TZipDBForm(QWidget *parent) : TDBForm(opZip, parent) {
  setObjectName(QStringLiteral("ZipDBForm"));
  setWindowTitle(QStringLiteral("Zip Database"));
  But_Action->setText(QStringLiteral("Zip"));
  Lab_ZipArchive = new QLabel(QStringLiteral("Zip Archive:"), this);
  Lab_ZipArchive->setObjectName(QStringLiteral("Lab_ZipArchive"));
  Ed_ZipArchive = new QLineEdit(this);
  Ed_ZipArchive->setObjectName(QStringLiteral("Ed_ZipArchive"));
  Ed_ZipArchive->setReadOnly(true);
  But_SelectZipArchive = NamedButton(this, "But_SelectZipArchive", "&Select...");
  cb_Inc_Lib = new QCheckBox(QStringLiteral("Include Libraries"), this);
  cb_Inc_Lib->setObjectName(QStringLiteral("cb_Inc_Lib"));
  cb_Inc_Lib->setChecked(true);
  Chk_EmailZipArchive = new QCheckBox(QStringLiteral("E-mail Zip Archive..."), this);
  Chk_EmailZipArchive->setObjectName(QStringLiteral("Chk_EmailZipArchive"));
  Chk_SendToQel = new QCheckBox(QStringLiteral("..Send to the Kavro Team"), this);
  Chk_SendToQel->setObjectName(QStringLiteral("Chk_SendToQel"));
  // Has meaning only together with mailing, so UpdateControls enables it when the e-mail box is
  // ticked.
  Chk_SendToQel->setEnabled(false);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);

  auto *grid = new QGridLayout;
  grid->addWidget(Lab_File, 0, 0);
  grid->addWidget(Ed_File, 0, 1);
  grid->addWidget(But_Sel_File, 0, 2);
  grid->addWidget(Lab_ZipArchive, 1, 0);
  grid->addWidget(Ed_ZipArchive, 1, 1);
  grid->addWidget(But_SelectZipArchive, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(1, 320);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_Action);
  buttons->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(cb_Inc_Lib);
  layout->addWidget(Chk_EmailZipArchive);
  layout->addWidget(Chk_SendToQel);
  layout->addWidget(ProgressBar);
  layout->addLayout(buttons);

  connect(But_SelectZipArchive, &QPushButton::clicked, this, [this] { But_SelectZipArchiveClick(); });
  // toggled also fires when code changes the box, so UpdateControls can call itself through
  // setChecked(false). The inner call finds the box already clear, no signal follows, and it ends
  // there.
  connect(Chk_EmailZipArchive, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  // Qt does not support exceptions leaving a slot, so errors raised outside RunZip's own handling
  // are shown here.
  connect(But_Action, &QPushButton::clicked, this, [this] {
    try {
      But_ActionClick();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  });
}

// Covers a form destroyed while a scratch folder still exists; after a normal run the path is
// empty and nothing happens.
TZipDBForm::~TZipDBForm() { DeleteTempFolder(); }

// SetDatabase takes folder and name together, so each of these two setters passes the other value
// on unchanged and they can be called in either order.
void TZipDBForm::SetDatabaseFolder(const QString &folder) { SetDatabase(folder, DatabaseName()); }

void TZipDBForm::SetDatabaseName(const QString &name) { SetDatabase(DatabaseFolder(), name); }

// Puts the archive beside the database: the name "Plant" gives "Plant.zip" in its folder. The
// folder has to end in a separator, as none is added here.
QString TZipDBForm::DefaultArchive() const { return DatabaseFolder() + DatabaseName() + QStringLiteral(".zip"); }

void TZipDBForm::ChooseArchive(const QString &archive) {
  Ed_ZipArchive->setText(archive);
  // Records that the name was picked and is not the default, which But_ActionClick checks before
  // it asks about replacing a file.
  ArchiveChosen = true;
}

// The base form goes first, and the title is then set from the kind. The libraries box is hidden
// for a library, as AddLibraries runs only for a network.
void TZipDBForm::FormShow() {
  TDBForm::FormShow();
  setWindowTitle(QStringLiteral("Zip ") + Kind() + QStringLiteral(" Database"));
  const bool library = Kind() == QLatin1String("Library");
  cb_Inc_Lib->setVisible(!library);
  // A library whose folder does not exist gets neither a proposed archive nor a list of files.
  if (!library || QFileInfo(DatabaseFolder()).isDir()) {
    Ed_File->setText(DatabaseName());
    if (!DatabaseName().isEmpty())
      Ed_ZipArchive->setText(DefaultArchive());
    if (library)
      CollectDatabaseFiles();
  }
  UpdateControls();
}

// The default archive follows the newly selected database. ArchiveChosen is reset with it, so an
// existing file of that name brings the question again.
void TZipDBForm::But_Sel_FileClick() {
  TDBForm::But_Sel_FileClick();
  UpdateControls();
  if (!DatabaseName().isEmpty()) {
    Ed_ZipArchive->setText(DefaultArchive());
    ArchiveChosen = false;
  }
}

void TZipDBForm::But_SelectZipArchiveClick() {
  const QString chosen = QFileDialog::getSaveFileName(this, QString(), Ed_ZipArchive->text(),
                                                      QStringLiteral("Zip Archives (*.zip)"));
  if (chosen.isEmpty())
    return;
  // A name typed without a suffix gets one: "Plant" becomes "Plant.zip". A name that has a suffix
  // is kept.
  ChooseArchive(QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".zip") : chosen);
}

// Without a database name there is nothing to zip, so all the controls that depend on it are
// disabled. A disabled box could still be ticked and would be acted on, so both boxes are cleared
// as well.
void TZipDBForm::UpdateControls() {
  const bool named = !DatabaseName().isEmpty();
  for (QWidget *w : std::initializer_list<QWidget *>{But_Action, But_SelectZipArchive, Ed_ZipArchive, Lab_ZipArchive,
                                                     cb_Inc_Lib, Chk_EmailZipArchive})
    w->setEnabled(named);
  if (!named)
    Chk_EmailZipArchive->setChecked(false);
  Chk_SendToQel->setEnabled(Chk_EmailZipArchive->isChecked());
  if (!Chk_EmailZipArchive->isChecked())
    Chk_SendToQel->setChecked(false);
}

// Tries the time-stamped name first, then the same name with "_1", "_2" and so on until one can be
// created. TempFolder is set only on success, so DeleteTempFolder cannot remove a folder that was
// there before.
void TZipDBForm::MakeTempFolder() {
  const QString work = Folders::UserWorkFolder();
  Folders::EnsurePrivateFolder(work);
  const QString stem = work + QStringLiteral("/WORK_") + MakeTimeStampSuffix();
  // The folder is ours only when this run made it.
  for (int n = 0;; ++n) {
    const QString candidate = n == 0 ? stem : stem + QStringLiteral("_%1").arg(n);
    // mkdir creates the folder or fails in a single step, leaving no gap between a check and the
    // creation. Mode 0700 keeps the copied tables readable by the owner alone.
    if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0) {
      TempFolder = candidate + QLatin1Char('/');
      return;
    }
    // Only a name already taken is worth another try; for other errors, such as a full disk, the
    // loop would never end.
    if (errno != EEXIST)
      throw EDBForm(QStringLiteral("Unable to create the folder ") + candidate);
  }
}

// Clearing the path makes a second call do nothing, which matters because both the end of a run
// and the destructor call this.
void TZipDBForm::DeleteTempFolder() {
  if (TempFolder.isEmpty())
    return;
  QDir(TempFolder).removeRecursively();
  TempFolder.clear();
}

void TZipDBForm::But_ActionClick() {
  const QString archive = Ed_ZipArchive->text();
  // For an existing file the question comes while the default name is in use; a name set through
  // ChooseArchive goes ahead without it.
  if (QFileInfo::exists(archive) && !ArchiveChosen &&
      !ConfirmYesNo(archive + QStringLiteral(" already exists.") + LineBreak + QStringLiteral("Do you want to replace it?")))
    return;
  // Whatever happens, the scratch folder goes and Close comes back.
  struct TFinally {
    // Runs on each way out from here on, exceptions included. It is declared before the zipper and
    // so destroyed after it, which keeps the scratch files in place for as long as the zipper
    // exists.
    TZipDBForm &Form;
    ~TFinally() {
      Form.DeleteTempFolder();
      Form.But_Close->setEnabled(true);
    }
  } finally{*this};
  TKavroZipper zipper(archive, true, ZipperViewOf(ProgressBar, nullptr), true);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  // Prevents a second run or a change of file while this one is working.
  for (QWidget *w : std::initializer_list<QWidget *>{But_Sel_File, But_SelectZipArchive, But_Action, But_Close})
    w->setEnabled(false);
  const TWaitCursor wait;
  // These collect results during one run; leftovers from an earlier, cancelled run would otherwise
  // be reported or looked up again.
  FailedCopies.clear();
  LibraryRenames.clear();
  Libraries.clear();
  FArchivedLibraryNames.clear();
  MakeTempFolder();
  // A library's files were usually collected when the form was shown; a network's are collected
  // here if the list is still empty.
  if (Files().isEmpty())
    CollectDatabaseFiles();
  // The main tables go first, so the copy of the network table is there when SetLibraryFileNames
  // opens it.
  CopyAndAddFiles(zipper, Files());
  RunZip(zipper);
}

// Ends in one of three ways: the form closes after Save, whether that succeeded or not; a cancel
// resets the bar and leaves the form open; another error is shown with the archive's name, also
// leaving it open.
void TZipDBForm::RunZip(TKavroZipper &zipper) {
  const QString archive = zipper.ZipFileName();
  try {
    if (Kind() == QLatin1String("Network") && cb_Inc_Lib->isChecked())
      AddLibraries(zipper);
    // CopyAndAddFiles set the maximum to a number of files, so the range is put back before
    // saving.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    // A table left out of the archive fails it, with its line in the log.
    zipper.FailedFiles = FailedCopies;
    if (zipper.Save()) {
      // The recipient is left empty for the user to fill in, unless the box for the Kavro Team is
      // ticked.
      if (Chk_EmailZipArchive->isChecked())
        ShowMailForm(QStringLiteral("Send Zip Archive"),
                     Chk_SendToQel->isChecked() ? QLatin1String(SupportEmailAddress) : QString(),
                     QStringLiteral("Kavro Zip Archive"),
                     QStringLiteral("Please see the attached zip archive containing my database."), archive, false, this);
      ShowZipComplete(Kind(), archive);
    } else if (ConfirmYesNo(QStringLiteral(
                   "The Zip operation was unsuccessful as one or more errors were encountered. It still may be possible "
                   "to zip the database, but you will need to close and restart Kavro before trying again. A log file "
                   "has been created. Would you like to send it to the Kavro Team?"))) {
      ShowMailForm(QStringLiteral("Send Zip Error Log to the Kavro Team"), QLatin1String(SupportEmailAddress),
                   QStringLiteral("Kavro Zip Error Log"),
                   QStringLiteral("Please see the attached error log created whilst zipping a database."),
                   zipper.GetLogFileName(), false, this);
    }
    accept();
  } catch (const TCancelled &) {
    ProgressBar->setValue(0);
  } catch (const std::exception &) {
    ShowInfoMessage(QStringLiteral("Zip operation unsuccessful on: ") + archive);
  }
}

// First groups the entries by library, so that one used by several networks is copied or asked
// about once. Then it copies each library found and asks about each one missing.
void TZipDBForm::AddLibraries(TKavroZipper &zipper) {
  QStringList entries;
  GetLibrariesUsedByDatabase(DatabaseFolder(), DatabaseName(), entries, true);
  for (const QString &entry : entries) {
    // An entry is a library path, optionally followed by the delimiter and a network name. In
    // "/libs/Main&delim;Plant" the delimiter is at 10 and 7 characters long, so the path is
    // "/libs/Main" and the network starts at 17. Without a delimiter the index is -1, for which
    // left() returns the whole string.
    const qsizetype at = entry.indexOf(Delim, 0, Qt::CaseInsensitive);
    const QString path = ExistingLibraryBase(entry.left(at));
    // Indexing creates the entry even when no network is named, so the library is still handled
    // below.
    QStringList &networks = Libraries[path];
    if (at >= 0)
      networks << entry.mid(at + Delim.size());
  }
  for (const auto &[path, networks] : Libraries) {
    // Both tables have to exist for the library to count as found.
    if (QFileInfo::exists(path + QStringLiteral("_KT.DB")) && QFileInfo::exists(path + QStringLiteral("_LD.DB"))) {
      QStringList files;
      ListLibraryFiles(files, path);
      CopyAndAddFiles(zipper, files);
      continue;
    }
    // OverwrittenPathFolder is what SetLibraryFileNames writes in place of a real folder, so it
    // would tell the user nothing; the bare name is shown instead.
    const QString shown = LibraryPathPart(path) == OverwrittenPathFolder ? LibraryFilePart(path) : path;
    // Yes leaves this library out and goes on with the next; No throws to RunZip, which abandons
    // the whole zip without saving.
    if (!ConfirmYesNo(QStringLiteral("Unable to locate the following library: ") + shown + LineBreak +
                      QStringLiteral("This library is linked to the following network(s): ") +
                      DoubleAmpersands(networks.join(QStringLiteral(", "))) + LineBreak +
                      QStringLiteral("Do you want to continue with the zip operation?")))
      throw TCancelled{};
  }
  // Needs the archive names of all the libraries, so it runs after the loop.
  SetLibraryFileNames();
}

// Copies each file to the scratch folder and hands the successful copies to the zipper. The list
// is taken by value because it is reordered here.
void TZipDBForm::CopyAndAddFiles(TKavroZipper &zipper, QStringList files) {
  // Moves files with a suffix other than "db" to the front and keeps the order within both groups:
  // "Plant_NT.DB", "Plant_NT.MB" becomes "Plant_NT.MB", "Plant_NT.DB".
  std::stable_partition(files.begin(), files.end(),
                        [](const QString &f) { return QFileInfo(f).suffix().compare("db", Qt::CaseInsensitive) != 0; });
  ProgressBar->setMaximum(int(files.size()));
  const TDatabase scratch(TempFolder);
  QStringList copied;
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QFileInfo source(files[i]);
    QString name = source.fileName();
    // The number goes in front of the ending so that the table is still recognised by it. In
    // "Main_KT.DB" the ending starts at 10 - 6 = 4, so a second table of that name becomes
    // "Main_01_KT.DB". Each try starts from the source name, so the third is "Main_02_KT.DB".
    const qsizetype endingAt = name.size() - ItemEnding(name).size();
    for (int n = 1; QFileInfo::exists(TempFolder + name); ++n)
      name = source.fileName().insert(endingAt, QStringLiteral("_%1").arg(n, 2, 10, QLatin1Char('0')));
    try {
      // A table that cannot be copied is noted in FailedCopies and the loop goes on; RunZip passes
      // those notes to the zipper.
      TDatabase(source.absolutePath()).CopyTable(source.fileName(), scratch, name, false);
      copied << TempFolder + name;
      if (IsLibraryTable(name)) {
        const QString oldBase = BasePath(source.absoluteFilePath());
        // Keyed by the upper-case source path, so that SetLibraryFileNames finds it whatever the
        // case of the stored name. For "/libs/Main_KT.DB" copied as "Main_01_KT.DB" the key is
        // "/LIBS/MAIN" and the value "Main_01".
        FArchivedLibraryNames[oldBase.toUpper()] = LibraryFilePart(BasePath(name));
        const QString pair = oldBase + Delim + BasePath(TempFolder + name);
        // Both tables of a library give the same pair, so it is added once, and only if the name
        // had to change.
        if (name != source.fileName() && !LibraryRenames.contains(pair, Qt::CaseInsensitive))
          LibraryRenames << pair;
      }
    } catch (const std::exception &) {
      FailedCopies << QStringLiteral("Unable to zip table: Local copy failed: ") + files[i];
    }
    ProgressBar->setValue(int(i));
  }
  if (!copied.isEmpty())
    zipper.AddFiles(copied);
}

// Rewrites the library references in the scratch copy, so the user's own database stays unchanged.
void TZipDBForm::SetLibraryFileNames() {
  const TDatabase scratch(TempFolder);
  const QString networkTable = DatabaseName() + QStringLiteral("_NT.DB");
  // The network table is missing here if its copy failed, and then there is nothing to rewrite.
  if (!scratch.TableExists(networkTable))
    return;
  try {
    TTable table(scratch, networkTable);
    table.SetFilter(QStringLiteral("RECTYPE = 1"));
    table.SetFiltered(true);
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
      table.Edit();
      for (const char *column : {"Library_1", "Library_2"}) {
        TField &field = table.FieldByName(QLatin1String(column));
        QString value = field.AsString();
        if (value.isEmpty())
          continue;
        // A name without a folder means a library beside the database, so the database folder is
        // put in front to match the full paths used as keys. With the folder "/nets/" the value
        // "Main" becomes "/nets/Main" and is looked up as "/NETS/MAIN".
        if (LibraryPathPart(value).isEmpty())
          value = DatabaseFolder() + value;
        // The name the library's tables have in the archive, renamed or not.
        const auto archived = FArchivedLibraryNames.find(QDir::cleanPath(value).toUpper());
        // A library that was not archived, such as a missing one the user chose to go on without,
        // keeps its own file name under the replacement folder.
        field.SetAsString(OverwrittenPathFolder +
                          (archived != FArchivedLibraryNames.end() ? archived->second : LibraryFilePart(value)));
      }
      table.Post();
    }
    table.Close();
  } catch (const std::exception &) {
    // The error stops here, so RunZip still goes on to save the archive after the message.
    ShowInfoMessage(QStringLiteral("Error Setting Library Filenames"));
  }
}
