// The results window's study listing and result file.
#include "arcflash/FrmArcFlashResult.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashLabelData.h"
#include "arcflash/ArcFlashListing.h"
#include "components/listings/Frm_StudyListing.h"
#include "components/pictures/OperationCompleteForm.h"
#include "components/pictures/qvDialogs.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "office/qvTableGrid.h"
#include "office/qvTableGridOutputs.h"
#include "platform/base/CodePage.h"
#include "platform/base/Folders.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

constexpr int ArcFlashStudyType = 9;

QString ListingFolder() {
  const QString folder = Folders::UserWorkFolder();
  Folders::EnsurePrivateFolder(folder);
  return folder;
}

void RemoveOutputFile(QString &APath) {
  if (!APath.isEmpty())
    QFile::remove(APath);
  APath.clear();
}

} // namespace

TArcFlashListingHeader TFrm_ArcFlashResult::ListingHeader() const {
  return {QCoreApplication::applicationVersion(), FStudyRunDate, FUserShortName, FDataChangeDate, FDataChangedBy,
          GetNetworkName(), GetDataStateName(), FStudyName};
}

TArcFlashListingKeys TFrm_ArcFlashResult::ListingKeys() const { return {FKeyFlags, FKeyTexts}; }

void TFrm_ArcFlashResult::ProduceListing() {
  RemoveOutputFile(FListingPath);
  QList<TArcFlashListingParameter> general;
  for (const auto &parameter : GetListingParameters())
    general.append({parameter.first, parameter.second});
  const QStringList lines = ArcFlashListing(ListingHeader(), general, *FFaults, ListingKeys());
  FListingPath = WriteNumberedFile(ListingFolder(), QStringLiteral("ArcFlashHazardListing%1.lst"), lines, true,
                                   &FListingNumber);
}

// The previous result file goes first: the window keeps one at a time.
void TFrm_ArcFlashResult::ProduceResultFile() {
  RemoveOutputFile(FResultFilePath);
  const QChar separator = ListSeparator();
  const QStringList table = FGrid ? TableGridAsStringList(*FGrid, QString(separator)) : QStringList();
  const QStringList lines = ArcFlashResultFile(ListingHeader(), *FFaults, table, ListingKeys(), separator);
  try {
    FResultFilePath = WriteNumberedFile(ListingFolder(), QStringLiteral("ArcFlashResults%1.csv"), lines, false);
  } catch (const Exception &) {
    throw EFrm_ArcFlashResult(QStringLiteral("Unable to produce result file.\nPlease ensure it is not currently open."));
  }
}

void TFrm_ArcFlashResult::DeleteListingAndResultFile() {
  RemoveOutputFile(FListingPath);
  RemoveOutputFile(FResultFilePath);
}

void TFrm_ArcFlashResult::OpenResultFile() {
  if (FResultFilePath.isEmpty() || !QFile::exists(FResultFilePath))
    throw EFrm_ArcFlashResult(QStringLiteral("Result file does not exist."));
  try {
    OpenWithAssociatedApp(FResultFilePath);
  } catch (const std::exception &) {
    throw EFrm_ArcFlashResult(QStringLiteral("Unable to open results in spreadsheet."));
  }
}

void TFrm_ArcFlashResult::ViewListings() {
  auto listing = std::make_unique<TFrm_StudyListing>(this);
  listing->setAttribute(Qt::WA_DeleteOnClose);
  if (listing->LoadStudyListing(0, 0, FListingNumber, 0, ArcFlashStudyType))
    listing.release()->show();
}

void TFrm_ArcFlashResult::ExportLabelData() {
  const QStringList lines = ArcFlashLabelDataLines(*FFaults, LabelSource(), ListSeparator());
  TqvSaveDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Specify location and filename for CSV file"));
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFilter(QStringLiteral("Comma Separated Values Files|*.csv"));
  dialog.SetFileName(QStringLiteral("ArcFlashWarningLabelData.csv"));
  if (!dialog.Execute())
    return;
  const QString fileName = dialog.FileName();
  QSaveFile file(fileName);
  bool saved = file.open(QIODevice::WriteOnly);
  for (const QString &line : lines)
    saved = saved && file.write(ToWindows1252(line) + "\r\n") >= 0;
  if (!saved || !file.commit())
    throw EFrm_ArcFlashResult(
        QStringLiteral("Unable to export warning label data.\nPlease ensure a file of the same name is not currently open."));
  ShowExportComplete(fileName);
}
