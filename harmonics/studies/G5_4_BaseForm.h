#pragma once

#include "harmonics/studies/G54Assessment.h"
#include "harmonics/studies/G5_4_Global.h"
#include "platform/base/Exception.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolBar;
class TG54ResultTable;
class TInjectionControl;
class TFrm_HelpMemo;
class TMSWordDoc;
class TFrm_G5_4_Print;
class TNetDiagWin;

KAVRO_EXCEPTION(EG5_4_BaseForm, Exception)

// The frame of the three G5/4 results windows of a diagram window: toolbar, title and PCC,
// a page per table, messages and the bottom panel; the study's PCC details, the limit tables,
// the listing "G54Listing.lst" and the result file "G54Results.csv". The window steps the
// diagram's harmonic order through its control and closes with the diagram's results display.
class TG5_4_BaseForm : public QWidget {
  Q_OBJECT
public:
  static constexpr const char *G54Version = "3.9.7";
  static constexpr const char *ListingFile = "G54Listing.lst";
  static constexpr const char *ResultFile = "G54Results.csv";

  // The owner must be a diagram window (EG5_4_BaseForm otherwise); its shown study is the one
  // assessed.
  explicit TG5_4_BaseForm(QWidget *AOwner);
  ~TG5_4_BaseForm() override;

  // Reads and shows the study; failures are reported and the window keeps what it loaded.
  virtual void LoadWindow();
  virtual void HarmonicChanged();
  virtual void AssessResults() = 0;
  virtual void LoadPCCDetails();
  virtual void LoadTotalRating();
  virtual void ShowResultValues() = 0;
  // Prints or previews the table of the page shown.
  virtual void PrintPage(bool APreview) = 0;
  virtual void WriteListing();
  virtual void WriteResultFile() = 0;
  // The stage's tables into its Word template, after the common bookmarks.
  virtual void FillWordDocument(TMSWordDoc &document);
  // The stage's Word template in the installation's template folder; empty: no publication.
  virtual QString WordTemplateName() const { return {}; }
  // Publishes the results in a document of the stage's template, written to the user's work
  // folder and opened; the bar shows the rows written. Returns the document's path, empty when
  // nothing was written.
  virtual QString actPublishInWordExecute();
  static QString WordTemplateFolder();

  TInjectionControl *Control() const { return FControl.get(); }
  const QStringList &Listing() const { return FListing->Lines(); }
  // The work folder's listing and result file.
  static QString ListingPath();
  static QString ResultPath();

  QToolBar *TBar_G5_4 = nullptr;
  QAction *TBut_First = nullptr, *TBut_Previous = nullptr, *TBut_Next = nullptr, *TBut_Last = nullptr;
  QAction *TBut_ViewListings = nullptr, *TBut_ExportResults = nullptr, *Tbut_Word = nullptr;
  QAction *TBut_Print = nullptr, *actPrintPreview = nullptr, *actSelectPrinter = nullptr, *TBut_Exit_G5_4 = nullptr;
  // The main window's G5/4 button: a new study's set-up.
  QAction *Tbut_G54Study = nullptr;
  QLabel *Lab_HarmonicOrder = nullptr;
  QWidget *Pnl_StageHeader = nullptr;
  QLabel *Lab_Title = nullptr;
  // The help picture beside the title, and the notes window it shows.
  QLabel *Img_Help = nullptr;
  TFrm_HelpMemo *HelpWindow = nullptr;
  QLabel *Lab_PCCLocation = nullptr;
  QWidget *Pnl_TableContainer = nullptr;
  QTabWidget *PCtrl_TableContainer = nullptr;
  QWidget *Pnl_Messages = nullptr;
  QLabel *Lab_CurrAssessVoltage = nullptr;
  QLabel *Lab_MeasVoltage = nullptr;
  QLabel *Lab_VoltAssessVoltage = nullptr;
  QWidget *Pnl_Controls = nullptr;
  QPushButton *But_Close = nullptr;
  QPushButton *But_ToggleResults = nullptr;
  QProgressBar *PBar = nullptr;

public slots:
  void TBut_ViewListingsClick();
  void TBut_ExportResultsClick();
  void TBut_Exit_G5_4Click();
  void But_ToggleResultsClick();
  void Tbut_WordClick();
  void Img_HelpClick();
  void TBut_PrintClick();
  void actPrintPreviewExecute();
  void actSelectPrinterExecute();

protected:
  // The title and caption "G5/4 Stage n Results".
  void SetStageTitle(int stage);
  // The last steps of loading: listing, result file, and the diagram on the second harmonic
  // (every step refreshing labels and rows).
  void FinishLoading();
  // A page of the page control with a layout for its box.
  QWidget *AddPage(const QString &caption);
  // Puts a message label on a page in place of its table.
  void ShowMessageOnPage(QLabel &label, QWidget &page, const QString &text);
  // Fills the table's limit column from limit table n at the box's voltage; table 7 only at
  // the voltages its limits are for.
  void LoadLimitTable(int tableId, TG54ResultTable &table, float kv);
  // "THD" or the order's row; -1 when none.
  static int FindOrderRow(const TG54ResultTable &table, double order);
  QString LoadPCCConnectionKind();
  QStringList HeaderLines(std::optional<int> page) const;
  void AddListingPageHeader();
  // Adds a line; a full page starts a new one, with the section head given when there is one.
  void AddListingLine(const QString &line, const QStringList &sectionHead = {});
  void WriteStudyParameters(int stage, const QString &connectionName, const TAdditionalMVDDataArray *busbars,
                            const QString &keyDescription, const QString &keySource, const QString &keyName,
                            double faultLevel, float pccKV);
  int PadListingPage();
  // The section of the study's non-linear loads with their ratings.
  void WriteSources();
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void SaveListing();
  void SaveResultFile(const QStringList &lines);
  // The PCC busbar's three-phase fault level of the load flow; 0 without one.
  float LoadPCCFaultLevel();
  void ReportLoadError(const QString &routine, const std::exception &e);

  TNetDiagWin &FWindow;
  int FNetworkId = 0, FStateId = 0, FStudySeq = 0;
  QString FStudyTitle;
  int FPccTypeCode = 0, FPccSeqNo = 0, FPccBusbar = 0;
  QString FPccConnectionName, FPccBusbarName, FPccKindText;
  double FTotalRating = 0;
  QString FVersionText;
  std::unique_ptr<TInjectionControl> FControl;
  std::unique_ptr<TG54Listing> FListing;

  QString FNetworkName, FDataStateName;
  // Made on the first print.
  TFrm_G5_4_Print &PrintForm();

private:
  void BuildControls();
  QString FUserId, FChangeUser, FChangeDate;
  TFrm_G5_4_Print *FPrintForm = nullptr;
};
