/*
 * Runs the health checks of network and library databases from a modal dialog and reports them in
 * a memo. A confirmed click on the check button leads through test_buttonClick to the derived
 * form's RunCheck, which lists the files, calls Backup and goes on only when that succeeds.
 * TableCheck then takes the tables one at a time: copy to the work folder, rebuild the copy, copy
 * it back. The steps share one error count, which decides the closing message. SetDatabase has to
 * be called before the form is shown, because the showEvent overrides read the name from it.
 */
#include "shell/HealthCheck.h"

#include "netdb/forms/FormControls.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/LibDBTables.h"
#include "foundation/MemoPrinting.h"
#include "foundation/NetLibrary.h"
#include "library/core/LibraryTables.h"
#include "library/shared/LibraryKeyUses.h"
#include "foundation/Utils.h"
#include "netdb/KavroZipper.h"
#include "netdb/forms/ZipperView.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "shell/BDEUtil.h"
#include "shell/StudyEntryPoints.h"
#include "foundation/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace {

// Pairs the ending of a table file with the heading its check gets in the memo. The ending is
// appended to a database's full base path, so base "C:\Data\Plant" and "_ED.DB" give
// "C:\Data\Plant_ED.DB".
struct TTableHeading {
  const char *Ending;
  const char *Heading;
};
// The order here is the order in which the tables are checked and reported. The overall progress
// bar advances once per row and its range is set from a literal 8, so a row added or removed here
// needs that number changed in the constructor and in check_libClick.
constexpr TTableHeading NetworkTableHeadings[] = {
    {"_ED.DB", "Element Data Table"},   {"_NT.DB", "Network Data Table"},    {"_TX.DB", "Text Table"},
    {"_GR.DB", "Graphics Table"},       {"_SR.DB", "Summary Results Table"}, {"_SS.DB", "Study Setup Table"},
    {"_ER.DB", "Element Results Table"}, {"_VO.DB", "Viewing Options Table"}};
// Each library takes as many progress steps as there are rows here; check_libClick counts 2 for
// each library.
constexpr TTableHeading LibraryTableHeadings[] = {{"_KT.DB", "Library Key Table"}, {"_LD.DB", "Library Data Table"}};

struct TBackupKind {
  int Files;
  const char *Kind;
};
// The file count has to match exactly: the 8 files of a network with 2 more give 10, and with 4
// more give 12. A count that is not in the table falls through to "unknown database", which
// affects the wording of the backup messages and not the backup itself.
constexpr TBackupKind BackupKinds[] = {{2, "library database"},
                                       {8, "network database"},
                                       {10, "network database (and associated library)"},
                                       {12, "network database (and associated libraries)"}};

const QString CRLF = QStringLiteral("\r\n");

// The private work folder, where working copies of tables go under fixed names.
QString WorkFolder() {
  // The folder is made ready before its path is handed out, so a caller can copy a table into it
  // straight away.
  const QString folder = Folders::UserWorkFolder();
  Folders::EnsurePrivateFolder(folder);
  return folder;
}

} // namespace

// Works from the new size as a percentage of the old. 1000 to 750 bytes gives 75, a change of 25
// and "reduced by 25%"; 1000 to 1200 gives 120, a change of -20 and "increased by 20%". A small
// difference rounds away: 1000 to 998 is a change of 0.2 and is reported as no change.
QString FileSizeChangeLine(qint64 sizeBefore, qint64 sizeAfter) {
  // A size of zero or less would make the division meaningless; the empty string tells TableCheck
  // to leave the line out.
  if (sizeBefore <= 0)
    return QString();
  const float ratio = float(sizeAfter) / float(sizeBefore) * 100.0f;
  const qint64 change = qint64(std::nearbyint(100.0f - ratio));
  if (change == 0)
    return QStringLiteral("The file size has not been changed.");
  if (change < 0)
    return QStringLiteral("The file size has increased by %1%").arg(-change);
  return QStringLiteral("The file size has been reduced by %1%").arg(change);
}

QString BackupDatabaseKind(int fileCount) {
  for (const TBackupKind &kind : BackupKinds)
    if (kind.Files == fileCount)
      return QLatin1String(kind.Kind);
  return QStringLiteral("unknown database");
}

TFrm_HealthCheck::TFrm_HealthCheck(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Health Check"));
  setMinimumSize(400, 300);
  // Stays an empty widget here. The derived constructors give it its layout and their own
  // controls, which is why they can run after the rest of the form has been laid out.
  FTop = new QWidget(this);
  memo_box = new QPlainTextEdit(this);
  memo_box->setObjectName(QStringLiteral("memo_box"));
  memo_box->setReadOnly(true);
  memo_box->setLineWrapMode(QPlainTextEdit::NoWrap);
  Pb_Table = new QProgressBar(this);
  Pb_Table->setObjectName(QStringLiteral("Pb_Table"));
  Pb_Table->setRange(0, 100);
  Pb_Table->setValue(0);
  print_button = NamedButton(this, "print_button", "&Print");
  test_button = NamedButton(this, "test_button", "&Check");
  close_button = NamedButton(this, "close_button", "C&lose");
  // There is nothing to print before the first run. The button comes on when test_buttonClick
  // enables the three buttons together at the end of a run.
  print_button->setEnabled(false);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(print_button);
  buttons->addStretch();
  buttons->addWidget(test_button);
  buttons->addWidget(close_button);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FTop);
  layout->addWidget(new QLabel(QStringLiteral("Messages:"), this));
  layout->addWidget(memo_box, 1);
  layout->addWidget(new QLabel(QStringLiteral("Table Progress:"), this));
  layout->addWidget(Pb_Table);
  layout->addLayout(buttons);

  connect(print_button, &QPushButton::clicked, this, [this] { print_buttonClick(); });
  connect(test_button, &QPushButton::clicked, this, [this] { test_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, &QDialog::close);
  // The utility reports its progress on Pb_Table, so the bar has to exist before it is made.
  FUtil = std::make_unique<TBDEUtil>(Pb_Table);
}

// Defaulted here and not in the header, because the header only forward-declares TBDEUtil and a
// unique_ptr needs the complete type to delete it.
TFrm_HealthCheck::~TFrm_HealthCheck() = default;

// The folder is stored with its trailing backslash, so the rest of the code can form a base path
// by plain concatenation of folder and name.
void TFrm_HealthCheck::SetDatabase(const QString &name, const QString &folder) {
  FDatabaseName = name;
  FDatabaseFolder = AddTrailingBackslash(folder);
}

void TFrm_HealthCheck::AddLine(const QString &text) { memo_box->appendPlainText(text); }

void TFrm_HealthCheck::print_buttonClick() { PrintMemoLines(memo_box); }

// The frame around a run: ask, lock the buttons, clear the results of the previous run, call the
// derived RunCheck and sum up from the error count. An exception from RunCheck skips the closing
// message.
void TFrm_HealthCheck::test_buttonClick() {
  if (!ConfirmYesNo(QStringLiteral("Warning. This procedure may take a long time. Do you wish to continue?")))
    return;
  const auto enable = [this](bool on) {
    for (QPushButton *b : {print_button, close_button, test_button})
      b->setEnabled(on);
  };
  // The buttons come back however the run ends; an error then goes on to the caller.
  struct TReenable {
    std::function<void()> Run;
    ~TReenable() { Run(); }
  } reenable{[&] { enable(true); }};
  const TWaitCursor wait;
  // TableCheck processes pending events while it works, so with the buttons left on a click could
  // start a second check or close the form in the middle of the first.
  enable(false);
  memo_box->clear();
  FErrorCount = 0;
  RunCheck();
  ShowInfoMessage(FErrorCount != 0 ? QStringLiteral("One or more errors occurred performing the health check. Please "
                                                    "review the memo for further information.")
                                   : QStringLiteral("The health check was completed successfully."));
}

// Archives the files under the database name and a time stamp and reports through the zipper's
// message callbacks. An unknown backup folder, a zipper error and a plain false from ZipFiles all
// end at the same place, where one error is counted; the callers then leave the tables alone.
bool TFrm_HealthCheck::Backup(const QStringList &files) {
  const TWaitCursor wait;
  AddLine(QStringLiteral("--------------------------"));
  AddLine(QStringLiteral("*     BACKUP STARTED     *"));
  AddLine(QStringLiteral("--------------------------"));
  try {
    const QString backupFolder = TKavroInfo(false).BackupFolder();
    if (backupFolder.isEmpty())
      throw Exception(QStringLiteral("No backup folder is known."));
    FArchiveName = backupFolder + FDatabaseName + MakeTimeStampSuffix() + QStringLiteral(".zip");
    FBackupFileCount = int(files.size());
    const QString kind = BackupDatabaseKind(FBackupFileCount);
    TKavroZipper zipper(FArchiveName, true, ZipperViewOf(Pb_Table, memo_box), false);
    // The callbacks hold their own copy of the kind text, so they do not depend on the local
    // variable.
    zipper.OnFailureMessageRequired = [kind](QString &message) {
      message = QStringLiteral("Prior to the health check, the ") + kind + QStringLiteral(" could not be backed up.") +
                CRLF + QStringLiteral("Therefore the health check process ") + QStringLiteral("has not commenced.") +
                CRLF + CRLF;
    };
    // This message also carries the banner that opens the health check part of the memo, which is
    // why the RunCheck methods go straight on to the database name after a successful backup.
    zipper.OnSuccessMessageRequired = [this, kind](QString &message) {
      message = QStringLiteral("Prior to the health check, the ") + kind +
                QStringLiteral(" was successfully backed up to: ") + CRLF + FArchiveName + CRLF + CRLF +
                QStringLiteral("--------------------------------") + CRLF +
                QStringLiteral("*     HEALTH CHECK STARTED     *") + CRLF +
                QStringLiteral("--------------------------------");
    };
    if (zipper.ZipFiles(files))
      return true;
  } catch (const EKavroZipper &) {
    // The zipper has written its error into the memo.
  } catch (const std::exception &e) {
    AddLine(MessageOf(e));
  }
  ++FErrorCount;
  return false;
}

// Checks one table without working on the original: size, snapshot, rebuild of the snapshot,
// exchange, size again. The flag rebuilt carries the outcome through the steps, and a table that
// fails at whichever step adds one error. An exception from a copy becomes a memo line, so the
// next table still gets its turn.
void TFrm_HealthCheck::TableCheck(const QString &tableFile, const QString &heading) {
  // Lets the memo and the progress bars repaint, since the whole check runs in the user interface
  // thread.
  QCoreApplication::processEvents();
  AddLine(heading);
  // Has to be read before the exchange, which replaces the file under the same name.
  const qint64 sizeBefore = GetFileSizeByName(tableFile);
  AddLine(QStringLiteral("Filesize before Health Check = %1 bytes").arg(sizeBefore));
  const QFileInfo table(tableFile);
  const TDatabase tableFolder(table.absolutePath());
  const TDatabase work(WorkFolder());
  // The copy has a fixed name per table, such as "~$kavro_Plant_ED.DB" for "Plant_ED.DB", so a
  // copy left behind by an earlier run is reused and does not pile up.
  const QString copyName = QStringLiteral("~$kavro_") + table.fileName();
  QString message;
  bool rebuilt = false;
  if (!table.exists() || !table.isWritable()) {
    // The utility names the missing or read-only table.
    rebuilt = FUtil->VerifyAndRebuild(tableFile, message);
  } else {
    try {
      // A consistent snapshot, taken while writers are held off.
      tableFolder.CopyTable(table.fileName(), work, copyName, true);
      // The rebuild is given the path of the copy, so a rebuild that breaks off leaves the
      // database's own table as it was.
      rebuilt = FUtil->VerifyAndRebuild(work.TablePath(copyName), message);
    } catch (const std::exception &e) {
      message = QStringLiteral("Unable to make a working copy of the table: ") + MessageOf(e);
    }
  }
  AddLine(message);
  if (rebuilt) {
    try {
      // The rebuilt copy takes the table's name only while no one has the table open.
      work.CopyTable(copyName, tableFolder, table.fileName(), true);
    } catch (const std::exception &e) {
      // Withdrawing the flag sends the table into the error branch below and keeps the size after
      // the check out of the memo.
      rebuilt = false;
      AddLine(QStringLiteral("The checked table could not be put back and has been left as it was: ") + MessageOf(e));
    }
  }
  if (rebuilt) {
    const qint64 sizeAfter = GetFileSizeByName(tableFile);
    AddLine(QStringLiteral("Filesize after Health Check = %1 bytes").arg(sizeAfter));
    const QString change = FileSizeChangeLine(sizeBefore, sizeAfter);
    if (!change.isEmpty())
      AddLine(change);
  } else {
    ++FErrorCount;
  }
  try {
    // Runs after success and failure alike, so the work folder does not keep a copy of the user's
    // data longer than needed.
    work.DeleteTable(copyName);
  } catch (const std::exception &) {
    // The next check of the table overwrites the copy.
  }
  AddLine(QString());
  QCoreApplication::processEvents();
}

TFrm_HealthCheckNet::TFrm_HealthCheckNet(QWidget *parent) : TFrm_HealthCheck(parent) {
  setObjectName(QStringLiteral("Frm_HealthCheckNet"));
  setWindowTitle(QStringLiteral("Network Database Health Check"));
  database_name = new QLabel(FTop);
  database_name->setObjectName(QStringLiteral("database_name"));
  database_name->setTextFormat(Qt::PlainText);
  check_lib = new QCheckBox(QStringLiteral("Check &Libraries"), FTop);
  check_lib->setObjectName(QStringLiteral("check_lib"));
  Pb_Overall = new QProgressBar(FTop);
  Pb_Overall->setObjectName(QStringLiteral("Pb_Overall"));
  // One step for each network table; ticking the libraries widens the range.
  Pb_Overall->setRange(0, 8);
  Pb_Overall->setValue(0);
  auto *nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("Database Name:"), FTop));
  nameRow->addWidget(database_name, 1);
  nameRow->addWidget(check_lib);
  auto *layout = new QVBoxLayout(FTop);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(nameRow);
  layout->addWidget(new QLabel(QStringLiteral("Overall Progress:"), FTop));
  layout->addWidget(Pb_Overall);
  connect(check_lib, &QCheckBox::clicked, this, [this] { check_libClick(); });
}

void TFrm_HealthCheckNet::showEvent(QShowEvent *event) {
  TFrm_HealthCheck::showEvent(event);
  // The name is filled in at show time because ShowHealthCheck sets the database after the
  // constructor has run.
  database_name->setText(DatabaseName());
}

// Rebuilds the list from nothing at each click, so unticking empties it. The bar's maximum follows
// the list: three libraries give 8 + 2 * 3 = 14 steps.
void TFrm_HealthCheckNet::check_libClick() {
  FLibraries.clear();
  if (check_lib->isChecked()) {
    try {
      BuildLibraryList();
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  }
  Pb_Overall->setMaximum(8 + 2 * int(FLibraries.size()));
}

// Collects the libraries named in the two library columns of the network table. The query removes
// equal pairs only, and the same library can still turn up in both columns or in different pairs,
// so each path is looked up before it is added.
void TFrm_HealthCheckNet::BuildLibraryList() {
  const TDatabase database(DatabaseFolder());
  TQuery query(database);
  query.SetSQL(QStringList{QStringLiteral("SELECT DISTINCT LIBRARY_1, LIBRARY_2"),
                           QStringLiteral("FROM ") + SqlIdentifier(database, DatabaseName() + QStringLiteral("_NT")),
                           QStringLiteral("WHERE rectype = :RecType")});
  query.ParamByName(QStringLiteral("RecType")).SetAsInteger(1);
  query.Open();
  for (query.First(); !query.Eof(); query.Next())
    for (const char *column : {"LIBRARY_1", "LIBRARY_2"}) {
      const QString value = WithoutMarkerFolder(query.FieldByName(QLatin1String(column)).AsString(), DatabaseFolder());
      if (value.isEmpty())
        continue;
      // A stored full path stands as it is; a bare name lies in the database folder.
      const QString path = QFileInfo(value).isAbsolute() ? value : DatabaseFolder() + value;
      if (!FLibraries.contains(path))
        FLibraries << path;
    }
  query.Close();
  // Gives the libraries the same order in the backup list and in the report, whatever order the
  // query returned.
  FLibraries.sort();
}

void TFrm_HealthCheckNet::RunCheck() {
  Pb_Overall->setValue(0);
  QStringList files;
  // The network's files and those of the ticked libraries go into one list, so a single archive
  // holds the state of them all before the first table is touched.
  ListNetworkDatabaseFiles(files, DatabaseFolder() + DatabaseName());
  if (check_lib->isChecked())
    for (const QString &library : FLibraries) {
      QStringList libraryFiles;
      ListLibraryFiles(libraryFiles, library);
      files += libraryFiles;
    }
  if (!Backup(files))
    return;
  AddLine(QStringLiteral("Network Database Name = ") + DatabaseName() + QStringLiteral(" {") + DatabaseFolder() +
          QStringLiteral("}"));
  AddLine(QString());
  for (const TTableHeading &table : NetworkTableHeadings) {
    TableCheck(DatabaseFolder() + DatabaseName() + QLatin1String(table.Ending), QLatin1String(table.Heading));
    Pb_Overall->setValue(Pb_Overall->value() + 1);
  }
  if (check_lib->isChecked())
    for (const QString &library : FLibraries) {
      AddLine(QStringLiteral("Library Database Name = ") + LibraryFilePart(library) + QStringLiteral(" (") +
              LibraryPathPart(library) + QStringLiteral(")"));
      AddLine(QString());
      for (const TTableHeading &table : LibraryTableHeadings) {
        TableCheck(library + QLatin1String(table.Ending), QLatin1String(table.Heading));
        Pb_Overall->setValue(Pb_Overall->value() + 1);
      }
      // Comes after the library's own tables have been checked, so the keys are read from the
      // tables as the check left them.
      CheckKeysInUse(library);
    }
  Pb_Overall->setValue(Pb_Overall->maximum());
}

// Reads the status of each key in the library into a map, then looks up each key the networks use.
// A key that is not in the map is reported as removed, one that is there without the live status
// as deleted. A failure to read counts as an error and lets the check go on with the next library.
void TFrm_HealthCheckNet::CheckKeysInUse(const QString &library) {
  AddLine(QStringLiteral("Library Keys Used by the Networks"));
  try {
    std::map<int, int> statusOfKey;
    {
      // The inner block ends the table object's life before the key uses are read.
      TTable keys(TDatabase(LibraryPathPart(library)), LibraryFilePart(library) + QLatin1String(KeyTableSuffix));
      keys.SetReadOnly(true);
      keys.Open();
      for (keys.First(); !keys.Eof(); keys.Next())
        statusOfKey[keys.FieldByName(QStringLiteral("KEYID")).AsInteger()] =
            keys.FieldByName(QStringLiteral("KEYSTATUS")).AsInteger();
    }
    int lost = 0;
    for (const TLibraryKeyUse &use : LibraryKeyUses(DatabaseName(), DatabaseFolder(), library)) {
      const auto key = statusOfKey.find(use.KeyId);
      if (key != statusOfKey.end() && key->second == KeyStatusLive)
        continue;
      AddLine(QStringLiteral("Network \"%1\", element %2: its library key %3 has been %4.")
                  .arg(use.NetworkName, use.ElementName, use.KeyName,
                       key == statusOfKey.end() ? QStringLiteral("removed") : QStringLiteral("deleted")));
      ++lost;
    }
    if (lost == 0) {
      AddLine(QStringLiteral("Every library key the networks use is in the library."));
    } else {
      AddLine(QStringLiteral("%1 element(s) use library keys that are no longer in the library: choose other keys "
                             "for them.")
                  .arg(lost));
      // One error for the library, however many elements were listed above.
      CountError();
    }
  } catch (const std::exception &e) {
    AddLine(QStringLiteral("The library keys used by the networks could not be checked: ") + MessageOf(e));
    CountError();
  }
  AddLine(QString());
}

TFrm_HealthCheckLib::TFrm_HealthCheckLib(QWidget *parent) : TFrm_HealthCheck(parent) {
  setObjectName(QStringLiteral("Frm_HealthCheckLib"));
  setWindowTitle(QStringLiteral("Library Database Health Check"));
  lib_name_edit_box = new QLineEdit(FTop);
  lib_name_edit_box->setObjectName(QStringLiteral("lib_name_edit_box"));
  // The path can come only from SetDatabase or the browse button, not from typing.
  lib_name_edit_box->setReadOnly(true);
  But_Browse = NamedButton(FTop, "But_Browse", "...");
  auto *layout = new QHBoxLayout(FTop);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Select Library:"), FTop));
  layout->addWidget(lib_name_edit_box, 1);
  layout->addWidget(But_Browse);
  connect(But_Browse, &QPushButton::clicked, this, [this] { But_BrowseClick(); });
}

// Returned by reference so that the selector can be installed by assignment. The static inside the
// function is built at the first call, whichever caller comes first.
std::function<bool(QString &folder, QString &name)> &TFrm_HealthCheckLib::SelectLibrary() {
  static std::function<bool(QString &, QString &)> select;
  return select;
}

void TFrm_HealthCheckLib::showEvent(QShowEvent *event) {
  TFrm_HealthCheck::showEvent(event);
  lib_name_edit_box->setText(DatabaseName().isEmpty() ? QString() : DatabaseFolder() + DatabaseName());
}

void TFrm_HealthCheckLib::But_BrowseClick() {
  if (!SelectLibrary()) {
    ShowNotAvailableYet(QStringLiteral("The library selection"));
    return;
  }
  QString folder, name;
  if (SelectLibrary()(folder, name)) {
    SetDatabase(name, folder);
    lib_name_edit_box->setText(AddTrailingBackslash(folder) + name);
  } else {
    // Leaving the selector without a choice drops the earlier choice too; the empty box then makes
    // the check button ask for a library.
    SetDatabase(QString(), QString());
    lib_name_edit_box->clear();
  }
}

void TFrm_HealthCheckLib::test_buttonClick() {
  if (lib_name_edit_box->text().isEmpty()) {
    ShowInfoMessage(QStringLiteral("Please select a library to health check."));
    return;
  }
  TFrm_HealthCheck::test_buttonClick();
}

// The backup takes its path from the stored folder and name and the table checks take theirs from
// the edit box. The two agree because showEvent and But_BrowseClick set the box from the same
// values; code that changes one has to change the other.
void TFrm_HealthCheckLib::RunCheck() {
  QStringList files;
  ListLibraryFiles(files, DatabaseFolder() + DatabaseName());
  if (!Backup(files))
    return;
  AddLine(QStringLiteral("Library Database Name = ") + DatabaseName() + QStringLiteral(" {") + DatabaseFolder() +
          QStringLiteral("}"));
  AddLine(QString());
  for (const TTableHeading &table : LibraryTableHeadings)
    TableCheck(lib_name_edit_box->text() + QLatin1String(table.Ending), QLatin1String(table.Heading));
}

void ShowHealthCheck(THealthCheckKind kind, const QString &name, const QString &folder, QWidget *parent) {
  std::unique_ptr<TFrm_HealthCheck> form;
  if (kind == THealthCheckKind::Network)
    form = std::make_unique<TFrm_HealthCheckNet>(parent);
  else
    form = std::make_unique<TFrm_HealthCheckLib>(parent);
  // Must come before exec, which shows the form. The form is deleted when exec has returned and
  // the function ends.
  form->SetDatabase(name, folder);
  form->exec();
}
