#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TTable_SR;
class TWorkbook;
class TWorksheet;

// The study result a graph window shows.
struct TStudyResultKey {
  int NetworkID = 0;
  int DataStateID = 0;
  int StudyType = 0;
  int StudySeq = 0;
  int StudyStage = 0;
};

// Opens the data state's working summary-results table on the study's row; false, after
// saying so, when there is none.
bool FindStudyResultsRow(TTable_SR &AResults, const TStudyResultKey &AStudy);

// The product's templates (Word templates, Excel reports) in the installation data
// folder, with a trailing separator.
QString ProductTemplateFolder();

// The file CSV listing 1, 2 or 3 of a study is written to: "StudyResults.csv",
// "StudyData.csv", "StudyDeviceResults.csv"; empty for any other number.
QString StudyCsvFileName(int AListingNumber);

// Writes the study's CSV listings (numbers 1 to 3) into the user's private work folder and
// gives their paths in the order asked; a listing the study did not produce is written empty.
// False, after saying why, when the study has no record.
bool WriteStudyCsvFiles(const TStudyResultKey &AStudy, const std::vector<int> &AListingNumbers, QStringList &APaths);

// Writes the study's CSV listing into the user's private work folder and opens it with
// its associated program; false, after saying why, when there is nothing to open.
bool OpenCsvFile(const TStudyResultKey &AStudy, int AListingNumber);

// Whether an Excel report may run: the writer's version against the one the report needs,
// then the report's macros, which only a run that went well before lets pass without asking.
void CheckExcelReportRequirements(bool AReportRanBefore, int ARequiredMajorVersion, bool &AGoAhead,
                                  bool &AAskAfterRun);

// Writes the report workbook for the template AWorkbookName of the product's template
// folder: the template's sheets, the hand-over line on a sheet "KavroCom" and each study
// CSV file of the work folder on a sheet of its own; the hand-over line also goes to
// "KavroCom.csv". The workbook is opened; AReportRanOk takes the answer to "Did the report
// run correctly?" when AAskAfterRun holds.
void RunExcelReport(const QString &AWorkbookName, const QString &AHandOverText, bool AAskAfterRun,
                    bool &AReportRanOk);

// Writes the file of that name in the user's private work folder: a new file renamed over the
// old one, so a link placed under the name is replaced, never followed. Answers its path.
QString WriteHandOverCsv(const QString &AFileName, const QByteArray &ACsv);
// A graph's data handed to a report workbook: the CSV written by WriteHandOverCsv, then the
// template's sheets (when the template folder holds it), the CSV on a sheet named after the file
// and what ABuild adds (charts on that sheet), saved beside it and opened.
void RunGraphExcelReport(const QString &AWorkbookName, const QString &ACsvFileName, const QByteArray &ACsv,
                         const std::function<void(TWorkbook &, TWorksheet &)> &ABuild, bool AAskAfterRun,
                         bool &AReportRanOk);
// What a report of its own hands its workbook in place of the study CSV files: the files of
// the work folder to put on sheets of their own, and what it adds to the workbook (charts
// over those sheets) before it is saved.
struct TExcelReportFiles {
  QStringList CsvFileNames;
  std::function<void(TWorkbook &)> Finish;
};
void RunExcelReport(const QString &AWorkbookName, const QString &AHandOverText, bool AAskAfterRun, bool &AReportRanOk,
                    const TExcelReportFiles &AFiles);
