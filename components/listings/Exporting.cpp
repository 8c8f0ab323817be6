#include "components/listings/Exporting.h"

#include "components/listings/StudyResultsHandOver.h"
#include "components/pictures/qvDialogs.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "platform/base/WholeFile.h"
#include "platform/tables/Field.h"


namespace {

// The file kind the save dialog offers for each listing.
const char *const ListingFileKinds[] = {" Study Results Files (*.csv)|*.csv", " Study Data Files (*.csv)|*.csv",
                                        " Study Device Results Files (*.csv)|*.csv"};

// The chosen file is replaced only once the whole listing is written: a failed write keeps
// what was there.
void SaveListing(const QString &AFileName, const QByteArray &AData) {
  if (QString reason; !WriteWholeFile(AFileName, AData, &reason))
    throw Exception(QStringLiteral("Cannot write the file ") + AFileName + QStringLiteral(": ") + reason);
}

bool ExportListing(const TStudyResultKey &AStudy, int ANumber, QWidget *AParent) {
  if (ANumber < 1 || ANumber > 3)
    throw Exception(QStringLiteral("There is no CSV listing %1").arg(ANumber));
  TTable_SR results(AStudy.NetworkID, AStudy.DataStateID);
  if (!FindStudyResultsRow(results, AStudy))
    return false;
  const int number = AStudy.StudyType == stLoadflow && ANumber == 3 ? 2 : ANumber;
  const QByteArray listing = results.FieldByName(QStringLiteral("CSVLIST_%1").arg(number)).AsBytes();
  if (listing.isEmpty()) {
    ShowInfoMessage(QStringLiteral("No file was produced by this study"));
    return false;
  }
  TqvSaveDialog dialog(AParent);
  dialog.SetDefaultExt(QStringLiteral("csv"));
  dialog.SetFilter(GetMessageText(6, 13000 + AStudy.StudyType, 0) + QLatin1String(ListingFileKinds[number - 1]));
  if (dialog.Execute())
    SaveListing(dialog.FileName(), listing);
  return true;
}

} // namespace

bool ShowExportingForm(const TStudyResultKey &AStudy, int ANumber, QWidget *AParent) {
  try {
    return ExportListing(AStudy, ANumber, AParent);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowExportingForm"), QString(), MessageOf(e));
    return false;
  }
}
