#include "interchange/import/forms/ImportForm.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "library/core/LibraryKeys.h"
#include "library/core/LibraryTables.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TImportSeparatorsScope::TImportSeparatorsScope()
    : FListSeparator(::ListSeparator()), FDecimalSeparator(::DecimalSeparator()), FLocale(QLocale()) {}

TImportSeparatorsScope::~TImportSeparatorsScope() {
  SetListSeparator(FListSeparator);
  QLocale::setDefault(FLocale);
}

void SetDecimalSeparator(QChar ASeparator) {
  if (::DecimalSeparator() == ASeparator)
    return;
  QLocale::setDefault(ASeparator == QLatin1Char(',') ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
}

TFrm_Import::TFrm_Import(QWidget *AParent, const QString &AName) : TFrm_ImportConvert(AParent, AName) {
  FBut_OK->setText(QStringLiteral("&Import"));
  FLab_Selection->setText(QStringLiteral("Destination Library:"));
  FBut_Settings = new QPushButton(QStringLiteral("&Settings..."), FPanel1);
  FBut_Settings->setObjectName(QStringLiteral("But_Settings"));
  FBut_Settings->setAutoDefault(false);
  // Beside Print, away from the buttons that run or close.
  static_cast<QHBoxLayout *>(FPanel1->layout())->insertWidget(1, FBut_Settings);
  connect(FBut_Selection, &QPushButton::clicked, this, [this] { But_SelectionClick(); });
  connect(FBut_Settings, &QPushButton::clicked, this, [this] { But_SettingsClick(); });
}

TFrm_Import::~TFrm_Import() = default;

std::function<bool(QString &, QString &)> &TFrm_Import::SelectOrCreateLibrary() {
  static std::function<bool(QString &, QString &)> select;
  return select;
}

void TFrm_Import::But_SelectionClick() {
  // The chooser starts where the last choice was made, or else beside the input file.
  QString name = FLibName;
  QString folder = FLibFolder;
  if (folder.isEmpty() && !FEd_InFile->text().trimmed().isEmpty())
    folder = QFileInfo(FEd_InFile->text().trimmed()).absolutePath();
  if (SelectOrCreateLibrary() && SelectOrCreateLibrary()(name, folder)) {
    if (CheckLibraryWritable(name, folder)) {
      FLibName = name;
      FLibFolder = folder;
      FEd_Selection->setText(AddTrailingBackslash(folder) + name);
      AddKeyTableFields(TDatabase(folder), name + QString::fromLatin1(KeyTableSuffix));
    } else {
      ShowInfoMessage(QStringLiteral("The library you have selected cannot be modified. Please select another."));
    }
  }
  UpdateOK();
}

bool TFrm_Import::CheckLibraryWritable(const QString &ALibName, const QString &AFolder) {
  const QFileInfo folder(AFolder);
  if (!folder.isDir() || !folder.isWritable())
    return false;
  for (const char *suffix : {KeyTableSuffix, DataTableSuffix}) {
    const QString tableName = ALibName + QString::fromLatin1(suffix);
    const QFileInfo file(AddTrailingBackslash(AFolder) + tableName);
    if (!file.isFile() || !file.isWritable())
      return false;
    // Another writer holds the table while its transaction lasts.
    try {
      TTable table(TDatabase(AFolder), tableName);
      table.Open();
      table.StartTransaction();
      table.Rollback();
    } catch (const Exception &) {
      return false;
    }
  }
  return true;
}

void TFrm_Import::But_SettingsClick() {
  QChar list = ::ListSeparator();
  QChar decimal = ::DecimalSeparator();
  if (!EditCsvSettings(list, decimal, this))
    return;
  SetListSeparator(list);
  SetDecimalSeparator(decimal);
}
