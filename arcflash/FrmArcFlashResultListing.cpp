// The results window's study listing and result file.
#include "arcflash/FrmArcFlashResult.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashListing.h"
#include "components/listings/Frm_StudyListing.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"
#include "office/qvTableGrid.h"
#include "office/qvTableGridOutputs.h"
#include "platform/base/Folders.h"

#include <QCoreApplication>
#include <QFile>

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
