#include "netdb/forms/DBForm.h"

#include "foundation/MessageBoxes.h"
#include "foundation/OpenDBFile.h"
#include "foundation/Utils.h"
#include "netdb/forms/FolderSelect.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

TDatabaseChoosers &DatabaseChoosers() {
  static TDatabaseChoosers choosers;
  return choosers;
}

namespace {

QStringList SuffixesOf(std::initializer_list<const char *> tables) {
  QStringList suffixes;
  for (const char *table : tables)
    suffixes << QStringLiteral("_%1.DB").arg(QLatin1String(table));
  return suffixes;
}

} // namespace

TDBForm::TDBForm(TOperation operation, QWidget *parent) : QDialog(parent), FOperation(operation) {
  Lab_File = new QLabel(QStringLiteral("Network/Library Database:"), this);
  Lab_File->setObjectName(QStringLiteral("Lab_File"));
  Ed_File = new QLineEdit(this);
  Ed_File->setObjectName(QStringLiteral("Ed_File"));
  Ed_File->setReadOnly(true);
  But_Sel_File = new QPushButton(QStringLiteral("Select..."), this);
  But_Sel_File->setObjectName(QStringLiteral("But_Sel_File"));
  But_Action = new QPushButton(this);
  But_Action->setObjectName(QStringLiteral("But_Action"));
  But_Close = new QPushButton(QStringLiteral("Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  connect(But_Sel_File, &QPushButton::clicked, this, [this] { But_Sel_FileClick(); });
  connect(But_Close, &QPushButton::clicked, this, &QDialog::close);
}

void TDBForm::SetDatabaseKind(const QString &kind) {
  FKind = kind;
  if (kind == QLatin1String("Network"))
    FSuffixes = SuffixesOf({"NT", "GR", "TX", "ED", "SS", "SR", "ER", "VO"});
  else if (kind == QLatin1String("Library"))
    FSuffixes = SuffixesOf({"KT", "LD"});
  else
    FSuffixes.clear();
}

void TDBForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TDBForm::FormShow() {
  if (FKind != QLatin1String("Network") && FKind != QLatin1String("Library"))
    throw EDBForm(QStringLiteral("Invalid NetOrLib property"));
  Lab_File->setText(FKind + QStringLiteral(" Database:"));
  Ed_File->clear();
  But_Action->setEnabled(false);
  static const char *const verbs[] = {"Copy ", "Rename ", "Move ", "Zip "};
  setWindowTitle(QLatin1String(verbs[FOperation]) + FKind + QStringLiteral(" Database"));
  // Choosing another database needs its chooser.
  const TDatabaseChoosers &choosers = DatabaseChoosers();
  But_Sel_File->setEnabled(FKind == QLatin1String("Network") ? bool(choosers.SelectNetworkDatabase)
                                                             : bool(choosers.SelectLibrary));
}

void TDBForm::SetDatabase(const QString &folder, const QString &name) {
  FFolder = AddTrailingBackslash(folder);
  FDatabaseName = name;
}

void TDBForm::But_Sel_FileClick() {
  const TDatabaseChoosers &choosers = DatabaseChoosers();
  const bool network = FKind == QLatin1String("Network");
  if (network ? !choosers.SelectNetworkDatabase : !choosers.SelectLibrary)
    return;
  QString folder = FFolder, name = FDatabaseName;
  const bool chosen = network ? choosers.SelectNetworkDatabase(folder, name)
                              : choosers.SelectLibrary(AllowUnusableLibrary(), folder, name);
  if (!chosen)
    return;
  const QString oldFolder = FFolder, oldName = FDatabaseName;
  SetDatabase(folder, name);
  if (!CollectDatabaseFiles()) {
    SetDatabase(oldFolder, oldName);
    return;
  }
  if (!Ed_File->text().isEmpty())
    DatabaseChosen();
}

bool TDBForm::CollectDatabaseFiles() {
  if (FDatabaseName.trimmed().isEmpty())
    return true;
  if (FOperation == opRename || FOperation == opMove) {
    const TOpenDBFile users = TOpenDBFile::CreateDumbMode(FFolder, FKind, FDatabaseName);
    if (users.GetUserCount() > 0) {
      if (ConfirmYesNo(QStringLiteral("This database is in use by a copy of KAVRO, you will not be able to perform "
                                      "this operation. Would you like to view the current users?")))
        users.ShowUserList();
      return false;
    }
  }
  Ed_File->setText(FDatabaseName);
  FFiles.clear();
  QStringList files;
  for (const QString &suffix : FSuffixes) {
    const QString file = FFolder + FDatabaseName + suffix;
    if (!QFileInfo::exists(file))
      throw EDBForm(QStringLiteral("File: ") + FDatabaseName + suffix + QStringLiteral(" does not exist"));
    files << file;
  }
  FFiles = files;
  return true;
}

void TDBForm::SetNewFolder(const QString &folder) { FNewFolder = AddTrailingBackslash(folder); }

bool TDBForm::ChooseDestinationFolder() {
  TFolderRequest request;
  request.IntroText = QStringLiteral("Select folder for ") + FKind + QStringLiteral(" Database.");
  request.StartFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  request.AllowNewFolder = true;
  const QString folder = SelectFolder(request);
  if (folder.isEmpty())
    return false;
  SetNewFolder(folder);
  But_Action->setEnabled(true);
  return true;
}

// Table files hold any name the file system takes: the limit is that of the newest table
// level, a path of at most 250 characters and a name of at most 50.
int TDBForm::GetNewNameLimit() const { return std::min<int>(250 - int(FFolder.size()), 50); }
