#include "components/listings/Frm_StudyListing.h"

#include "foundation/KavroDBTables.h"
#include "components/listings/StudyResultsHandOver.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/WindowsInfo.h"
#include "platform/base/CodePage.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"

#include <QTextEdit>

namespace {

struct TStudyListingFile {
  int StudyType;
  const char *FileName; // "%1" stands for the listing number
  const char *Title;
};

const TStudyListingFile StudyListingFiles[] = {
    {8, "G54Listing.lst", "G5/4 Study Listing"},
    {101, "ProtSurveyListing.lst", "Protection Survey Study Listing"},
    {9, "ArcFlashHazardListing%1.lst", "Arc Flash Risk Assessment Study Listing"},
};

} // namespace

TFrm_StudyListing::TFrm_StudyListing(QWidget *AOwner)
    : TFrm_Listing(AOwner), FWindowsInfo(std::make_unique<TWindowsInfo>()) {
  setObjectName(QStringLiteral("Frm_StudyListing"));
}

TFrm_StudyListing::~TFrm_StudyListing() = default;

QString TFrm_StudyListing::GetTemplateFolder() const { return ProductTemplateFolder(); }

QString TFrm_StudyListing::ListingFileName(int AStudyType, int AListingNumber, QString *ATitle) {
  for (const TStudyListingFile &file : StudyListingFiles)
    if (file.StudyType == AStudyType) {
      if (ATitle)
        *ATitle = QLatin1String(file.Title);
      const QString name = QLatin1String(file.FileName);
      return name.contains(QLatin1String("%1")) ? name.arg(AListingNumber) : name;
    }
  return {};
}

bool TFrm_StudyListing::LoadStudyListing(int ANetworkID, int ADataStateID, int AListingNumber, int AStudySeq,
                                         int AStudyType) {
  QString title;
  const QString fileName = ListingFileName(AStudyType, AListingNumber, &title);
  if (fileName.isEmpty())
    return LoadStudyListingFromDatabase(ANetworkID, ADataStateID, AListingNumber, AStudySeq, AStudyType);
  // The engines write their listings into the user's private work folder.
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  return LoadStudyListingFromFile(title, FWindowsInfo->TempFolder() + fileName);
}

bool TFrm_StudyListing::LoadStudyListingFromFile(const QString &ATitle, const QString &AFileName) {
  if (!QFileInfo(AFileName).isFile()) {
    ShowInfoMessage(QStringLiteral("Failed to find ") + ATitle + QLatin1Char('.'));
    return false;
  }
  LoadListing(ATitle, AFileName);
  SetPlainText(true);
  return true;
}

bool TFrm_StudyListing::LoadStudyListingFromDatabase(int ANetworkID, int ADataStateID, int AListingNumber,
                                                     int AStudySeq, int AStudyType) {
  try {
    TTable_SR results(ANetworkID, ADataStateID);
    results.Open();
    if (!results.FindKey({ANetworkID, ADataStateID, AStudyType, AStudySeq})) {
      ShowInfoMessage(QStringLiteral("Failed to find study results record"));
      return false;
    }
    TTable_SS setup(ANetworkID, ADataStateID);
    setup.Open();
    QString caption = QStringLiteral("Listing File");
    if (setup.FindKey({ANetworkID, ADataStateID, AStudyType, AStudySeq, 0})) {
      int count = 0;
      caption = FormatMessageText(5, 8021, 68,
                                  {GetMessageText(6, 13000 + AStudyType, 0), setup.FieldByName(QStringLiteral("STUDY_TITLE")).AsString()},
                                  count);
    }
    const TField &listing = results.FieldByName(QStringLiteral("Listing_%1").arg(AListingNumber));
    if (listing.IsNull()) {
      ShowInfoMessage(QStringLiteral("No listing was produced by this study"));
      return false;
    }
    setWindowTitle(caption);
    RichEdit1->setPlainText(FromWindows1252(listing.AsBytes()));
    RichEdit1->setReadOnly(true);
    SetPlainText(true);
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrm_StudyListing.LoadStudyListingFromDatabase"),
                         QStringLiteral("Failed to open table"), MessageOf(e));
    return false;
  }
}
