#pragma once

#include "engines/galdric/GaldricRecords.h"

#include <QString>

#include <array>
#include <vector>

class TElementColl;
class TStudyResultWriter;
class TTable;

// The summary rows of a protection study, one per stage under the writer's study key: the
// engine's setting listings, each stage's summary, its timing and the breakers it operated, the
// busbars left isolated, and the engine's listings of the whole run.
class TProtectionSummaryRows {
public:
  TProtectionSummaryRows(TTable &summary, TStudyResultWriter &writer);

  // Stage 1's row gets the setting listing and table; 0 when stored, else the number of the
  // message (context 8028) that names the file that could not be read: the row is then left.
  int StoreSettingFiles(const QString &listing, const QString &csv);
  // The stage's row, edited or appended, with the summary's 14 values.
  void StoreSummaryResults(int stage, const galdric::TSummaryResultRec &summary);
  // In the same row: the stage's duration, its finish time and whether the fault is cleared.
  void StoreStageInformation(const galdric::TStageInfoRec &info);
  // In the same row: the count of breakers the stage operated and their records.
  void StoreOperatedCbs(const std::vector<galdric::TOperatedCbRec> &breakers);
  void PostStageRow();
  // The last stage's row gets the busbars the run left isolated.
  void StoreIsolatedBusbars(int lastStage, const TElementColl &busbars);
  // Stage 1's row gets the engine's listings and tables of the run (an empty name clears its
  // field).
  void StoreFileNames(const std::array<QString, 4> &names);

private:
  // Finds the stage's row and edits it, or appends it; its keys are set either way.
  void EditStageRow(int stage);

  TTable &FSummary;
  TStudyResultWriter &FWriter;
};
