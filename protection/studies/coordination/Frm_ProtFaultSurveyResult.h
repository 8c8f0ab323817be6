#pragma once

#include "studies/reports/Frm_TableGridReport.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QMenu;
class QTimer;
class TFrm_WithstandReportProtAnalyser;
class TProtFault;
class TProtFaultColl;
class TProtFaultFilterOptions;
class TTable;
class TqvTableGridConfig;

// The texts at the head of the survey's listing and spreadsheet file.
struct TProtSurveyHeader {
  QString ProgramVersion, CoordinationVersion;
  QString Date, UserId, ChangeDate, ChangeId;
  QString NetworkName, DataStateName, StudyName;

  // "KAVRO <report> by ..." with the versions.
  QString TitleLine(const QString &AReport) const;
  // The prefix, then the date and user, and the data state's last change and its user.
  QString ProducedLine(const QString &APrefix) const;
};
// The header texts of a diagram window's study now.
TProtSurveyHeader SurveyHeaderOf(TNetDiagWin &AWindow, const QString &AStudyName);

// The survey's text listing: its parameters and results sections on pages of PageLines lines,
// each page under its header.
QStringList ProtSurveyListing(const TProtSurveyHeader &AHeader, const TProtFaultColl &AFaults);

// The results of a protection fault survey (study 101): a row per fault with its figures, the
// cells of the criteria it meets highlighted; the fault's summary, its element on the diagram,
// a detailed protection study of it and the survey's cable withstand report.
class TFrm_ProtFaultSurveyResult : public TFrm_TableGridReport {
  Q_OBJECT
public:
  static constexpr int ColumnCount = 14;
  static constexpr int HeadingRows = 2;
  static constexpr int IdCol = 13;
  static constexpr int PageLines = 63;
  static constexpr const char *Caption = "Protection Analyser Results";

  explicit TFrm_ProtFaultSurveyResult(QWidget *AOwner);
  ~TFrm_ProtFaultSurveyResult() override;

  // Reads the study's faults with their results and its criteria; a study without its set-up
  // or summary row shows no rows and highlights nothing.
  void BindToDiagram(TNetDiagWin &ADiagramWindow) override;
  void CreateGrid() override;
  void FillGrid() override;
  void GetSelectedElement(int &ATypeCode, int &ASeqNo) override;
  void GridDblClick() override { actViewSummaryExecute(); }
  void LoadFilterOptions(TFrm_GridHighlightingOptions &ADialog) override;
  void AddSpreadsheetHeader(QStringList &ALines) override;
  TGridHighlightingOptionsFormClass GetHighlightOptionsFormClass() const override;
  TGridHighlightOptionsClass GetHighlightOptionsClass() const override;
  QString GetSpreadsheetFilename() const override { return QStringLiteral("ProtSurveyResults.csv"); }
  QString GetWordTemplateName() const override;
  TTableGridPrintFormClass GetPrintFormClass() const override;
  // Publish in Word chooses its template by the Word table format first.
  void SetupGridActions() override;
  // The product's bookmark and the key of the active criteria in the document's second table;
  // with no criterion active the key is deleted.
  void PrepareWordDocument(TMSWordDoc &ADocument) override;

  static TqvTableGridConfig GridConfig();
  TProtSurveyHeader Header() const;
  // The fault of the selected row, found by the row's index column; null for none.
  TProtFault *SelectedFault() const;
  TProtFaultColl *Faults() const { return FFaults.get(); }
  TProtFaultFilterOptions *FaultOptions() const;
  TFrm_WithstandReportProtAnalyser *WithstandReport() const;
  // The listing written to the working folder when the window was built.
  QString ListingPath() const;

  // Starts the protection study of the selected fault; the window closes when it starts.
  void actRunCalcExecute();
  // The selected fault's summary, modally; its Run Study runs the detailed study.
  void actViewSummaryExecute();
  void actViewListingsExecute();
  void actConfigureOptionsExecute();
  void actCableWithstandReportExecute();
  void actExitExecute();
  void TBut_HelpClick();
  // Publishes the table from the template of the Word table format, asking first for format 2;
  // false when the question was cancelled.
  bool PublishInWord();

  // The Word table format (TProtSurveyWordFormat), kept in the form state.
  int WordTableFormat() const { return FWordTableFormat; }
  void SetWordTableFormat(int AFormat);

  QAction *actViewSummary = nullptr;
  QAction *actViewListings = nullptr;
  QAction *actConfigureOptions = nullptr;
  QAction *actHelp = nullptr;
  QAction *actRunCalc = nullptr;
  QAction *actCableWithstandReport = nullptr;
  QAction *actExit = nullptr;
  // Brings the window in front once its first fill is done, over the diagram that repainted
  // behind it.
  QTimer *Tim_BringToFront = nullptr;
  // The table's pop-up menu: Detailed Study, View Summary, Print.
  QMenu *PopupMenu1 = nullptr;

protected:
  // The title bar's close only hides the window; the diagram shows it again.
  void closeEvent(QCloseEvent *AEvent) override;
  void FormClose() override;

private:
  void FillRow(int ARow, int AIndex, const TProtFault &AFault);
  void StoreCriteria();
  void WriteListing();

  std::unique_ptr<TProtFaultColl> FFaults;
  std::unique_ptr<TTable> FSetup;
  bool FHasOptions = false;
  QPointer<TFrm_WithstandReportProtAnalyser> FWithstandReport; // a window of the diagram
  int FWordTableFormat = 2;
};

// The row of the grid the window selects again when it is made after a detailed study.
int &RememberedSurveyRow();

// Registers the survey's entry, its queued starter and its results window with the diagram
// windows, and the protection study's cable withstand report.
void InstallProtFaultSurvey();
