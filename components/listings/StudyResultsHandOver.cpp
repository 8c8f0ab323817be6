#include "components/listings/StudyResultsHandOver.h"

#include "foundation/KavroDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/XlApp.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/base/Folders.h"
#include "platform/officefiles/Workbook.h"
#include "platform/tables/Field.h"

#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace {

const char *const StudyCsvFileNames[] = {"StudyResults.csv", "StudyData.csv", "StudyDeviceResults.csv"};

// The user's private work folder, made when missing, with its trailing separator.
QString HandOverWorkFolder() {
  const QString folder = Folders::UserWorkFolder();
  Folders::EnsurePrivateFolder(folder);
  return folder + QLatin1Char('/');
}

// Replaces the file as a whole: written under a new name of its own, then renamed over the
// old one, so a link placed under the name is replaced, never written through.
void WriteHandOverFile(const QString &APath, const QByteArray &AData) {
  QTemporaryFile file(APath + QStringLiteral(".XXXXXX"));
  const bool written = file.open() && file.write(AData) == AData.size() && file.flush();
  file.close();
  if (!written || ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(APath).constData()) != 0)
    throw Exception(QStringLiteral("Cannot write the file ") + APath);
  file.setAutoRemove(false);
}

// A sheet takes the file's name as the spreadsheet program does on opening it: at most 31
// characters, the longest name a sheet may have.
constexpr int SheetNameLimit = 31;

void AddCsvSheet(TWorkbook &ABook, const QString &AName, const QByteArray &ACsv) {
  TWorksheet &sheet = ABook.AddSheet(AName.left(SheetNameLimit));
  TDelimitedString line;
  int row = 0;
  for (const QString &text : FromWindows1252(ACsv).split(QLatin1Char('\n'))) {
    ++row;
    line.SetText(text.endsWith(QLatin1Char('\r')) ? text.chopped(1) : text);
    for (int column = 0; column < line.Count(); ++column) {
      const QString value = line.GetStrField(column);
      bool number = false;
      const double parsed = value.toDouble(&number);
      TWorkbookCell &cell = sheet.Cell(row, column + 1);
      cell.Kind = number ? TWorkbookCell::ckNumber : (value.isEmpty() ? TWorkbookCell::ckEmpty : TWorkbookCell::ckText);
      cell.Number = parsed;
      cell.Text = number ? QString() : value;
    }
  }
}

// The template's own sheets when it can be read (an open-format workbook), else none.
std::unique_ptr<TWorkbook> ReportTemplateSheets(const QString &APath) {
  try {
    return TWorkbook::Read(APath);
  } catch (const Exception &) {
    return std::make_unique<TWorkbook>();
  }
}

} // namespace

QString ProductTemplateFolder() { return Folders::InstallDataFolder() + QStringLiteral("/Template/"); }

QString StudyCsvFileName(int AListingNumber) {
  if (AListingNumber < 1 || AListingNumber > 3)
    return {};
  return QLatin1String(StudyCsvFileNames[AListingNumber - 1]);
}

bool FindStudyResultsRow(TTable_SR &AResults, const TStudyResultKey &AStudy) {
  AResults.Open();
  if (AResults.FindKey({AStudy.NetworkID, AStudy.DataStateID, AStudy.StudyType, AStudy.StudySeq, AStudy.StudyStage}))
    return true;
  ShowInfoMessage(QStringLiteral("Failed to find study record"));
  return false;
}

namespace {

QString WriteStudyCsvFile(TTable_SR &AResults, int AListingNumber) {
  const QString fileName = StudyCsvFileName(AListingNumber);
  if (fileName.isEmpty())
    throw Exception(QStringLiteral("There is no CSV listing %1").arg(AListingNumber));
  const QString path = HandOverWorkFolder() + fileName;
  WriteHandOverFile(path, AResults.FieldByName(QStringLiteral("CSVLIST_%1").arg(AListingNumber)).AsBytes());
  return path;
}

} // namespace

bool WriteStudyCsvFiles(const TStudyResultKey &AStudy, const std::vector<int> &AListingNumbers, QStringList &APaths) {
  TTable_SR results(AStudy.NetworkID, AStudy.DataStateID);
  if (!FindStudyResultsRow(results, AStudy))
    return false;
  APaths.clear();
  for (const int number : AListingNumbers)
    APaths << WriteStudyCsvFile(results, number);
  return true;
}

bool OpenCsvFile(const TStudyResultKey &AStudy, int AListingNumber) {
  try {
    if (StudyCsvFileName(AListingNumber).isEmpty())
      throw Exception(QStringLiteral("There is no CSV listing %1").arg(AListingNumber));
    TTable_SR results(AStudy.NetworkID, AStudy.DataStateID);
    if (!FindStudyResultsRow(results, AStudy))
      return false;
    if (results.FieldByName(QStringLiteral("CSVLIST_%1").arg(AListingNumber)).IsNull()) {
      ShowInfoMessage(QStringLiteral("No file was produced by this study"));
      return false;
    }
    OpenWithAssociatedApp(WriteStudyCsvFile(results, AListingNumber));
    return true;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("OpenCsvFile"), QString(), MessageOf(e));
    return false;
  }
}

void CheckExcelReportRequirements(bool AReportRanBefore, int ARequiredMajorVersion, bool &AGoAhead,
                                  bool &AAskAfterRun) {
  TXlApp excel;
  excel.SetShowOnDestroy(false);
  const QString tryAnyway = QStringLiteral("\n\nWould you like to try and run the report anyway?");
  if (excel.MajorVersionNumber() < ARequiredMajorVersion) {
    AGoAhead = ConfirmYesNo(QStringLiteral("The Excel report you have selected requires Excel ") +
                            OfficeVersionName(ARequiredMajorVersion) +
                            QStringLiteral(" or newer and we are not certain that it will work with your version (") +
                            OfficeVersionName(excel.MajorVersionNumber()) + QLatin1Char(')') + tryAnyway);
    AAskAfterRun = AGoAhead;
    return;
  }
  if (AReportRanBefore || (excel.VBAInstalled() && excel.VBAEnabled())) {
    AGoAhead = true;
    AAskAfterRun = false;
    return;
  }
  AGoAhead = ConfirmYesNo(QStringLiteral("The Excel report you have selected includes macros and requires that VBA be "
                                         "installed and enabled. We are unable to detect whether VBA is installed or "
                                         "enabled.") +
                          tryAnyway);
  AAskAfterRun = AGoAhead;
}

namespace {

// Saves the report workbook beside the hand-over files and opens it; false when it could not.
bool SaveAndOpenReport(TWorkbook &ABook, const QString &AWorkbookName) {
  const QString report = HandOverWorkFolder() + QFileInfo(AWorkbookName).completeBaseName() + QStringLiteral(".xlsx");
  try {
    ABook.Save(report);
    return ShellService().OpenUrl(QUrl::fromLocalFile(report));
  } catch (const Exception &) {
    return false;
  }
}

} // namespace

void RunExcelReport(const QString &AWorkbookName, const QString &AHandOverText, bool AAskAfterRun,
                    bool &AReportRanOk) {
  TExcelReportFiles files;
  for (const char *csv : StudyCsvFileNames)
    files.CsvFileNames << QLatin1String(csv);
  RunExcelReport(AWorkbookName, AHandOverText, AAskAfterRun, AReportRanOk, files);
}

void RunExcelReport(const QString &AWorkbookName, const QString &AHandOverText, bool AAskAfterRun, bool &AReportRanOk,
                    const TExcelReportFiles &AFiles) {
  if (AWorkbookName.isEmpty())
    return;
  const QString workbook = ProductTemplateFolder() + AWorkbookName;
  if (!QFileInfo::exists(workbook)) {
    ShowInfoMessage(QStringLiteral("The file does not exist: ") + DoubleQuoteStr(workbook) + QLatin1Char('.'));
    return;
  }
  bool started = false;
  {
    TWaitCursor wait;
    const QString work = HandOverWorkFolder();
    const QByteArray handOver = ToWindows1252(AHandOverText) + "\r\n";
    WriteHandOverFile(work + QStringLiteral("KavroCom.csv"), handOver);
    std::unique_ptr<TWorkbook> book = ReportTemplateSheets(workbook);
    AddCsvSheet(*book, QStringLiteral("KavroCom"), handOver);
    for (const QString &csv : AFiles.CsvFileNames) {
      QFile file(work + csv);
      if (file.open(QIODevice::ReadOnly))
        AddCsvSheet(*book, QFileInfo(file).completeBaseName(), file.readAll());
    }
    if (AFiles.Finish)
      AFiles.Finish(*book);
    started = SaveAndOpenReport(*book, AWorkbookName);
  }
  if (!started) {
    ShowInfoMessage(QStringLiteral("Sorry. Unable to start Excel with ") + DoubleQuoteStr(workbook) + QLatin1Char('.'));
    return;
  }
  if (AAskAfterRun)
    AReportRanOk = ConfirmYesNo(QStringLiteral("Did the report run correctly?"));
}

QString WriteHandOverCsv(const QString &AFileName, const QByteArray &ACsv) {
  const QString path = HandOverWorkFolder() + QFileInfo(AFileName).fileName();
  WriteHandOverFile(path, ACsv);
  return path;
}

void RunGraphExcelReport(const QString &AWorkbookName, const QString &ACsvFileName, const QByteArray &ACsv,
                         const std::function<void(TWorkbook &, TWorksheet &)> &ABuild, bool AAskAfterRun,
                         bool &AReportRanOk) {
  bool started = false;
  {
    TWaitCursor wait;
    WriteHandOverCsv(ACsvFileName, ACsv);
    const QString workbook = ProductTemplateFolder() + AWorkbookName;
    std::unique_ptr<TWorkbook> book =
        QFileInfo::exists(workbook) ? ReportTemplateSheets(workbook) : std::make_unique<TWorkbook>();
    const QString sheetName = QFileInfo(ACsvFileName).completeBaseName();
    AddCsvSheet(*book, sheetName, ACsv);
    if (ABuild)
      ABuild(*book, book->Sheet(book->SheetIndex(sheetName)));
    started = SaveAndOpenReport(*book, AWorkbookName);
  }
  if (!started) {
    ShowInfoMessage(QStringLiteral("Sorry. Unable to start Excel with ") + DoubleQuoteStr(AWorkbookName) + QLatin1Char('.'));
    return;
  }
  if (AAskAfterRun)
    AReportRanOk = ConfirmYesNo(QStringLiteral("Did the report run correctly?"));
}
