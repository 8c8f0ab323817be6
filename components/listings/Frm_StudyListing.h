#pragma once

#include "components/listings/Frm_Listing.h"

#include <memory>

class TWindowsInfo;

// The listing of one study: from the listing file the engine left in the user's work
// folder (G5/4, protection survey and arc flash studies), else from the study's summary
// results row.
class TFrm_StudyListing : public TFrm_Listing {
  Q_OBJECT
public:
  explicit TFrm_StudyListing(QWidget *AOwner = nullptr);
  ~TFrm_StudyListing() override;

  // The caller shows the form when the result is true.
  bool LoadStudyListing(int ANetworkID, int ADataStateID, int AListingNumber, int AStudySeq, int AStudyType);
  bool LoadStudyListingFromFile(const QString &ATitle, const QString &AFileName);
  bool LoadStudyListingFromDatabase(int ANetworkID, int ADataStateID, int AListingNumber, int AStudySeq,
                                    int AStudyType);
  // The listing file of the study types that write one (empty for the others), and its title.
  static QString ListingFileName(int AStudyType, int AListingNumber, QString *ATitle = nullptr);

protected:
  QString GetPageHeaderText() const override { return QStringLiteral("KAVRO"); }
  QString GetTemplateFolder() const override;

private:
  std::unique_ptr<TWindowsInfo> FWindowsInfo;
};
