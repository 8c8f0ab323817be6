#pragma once

#include "platform/base/Exception.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class TArcFlashFault;
class TArcFlashFaultColl;
class TArcFlashFilterOptions;
class TFlowToolBar;
class TFrm_HTMLViewer;
class TqvTableGrid;
struct TArcFlashListingHeader;
struct TArcFlashListingKeys;
struct TArcFlashLabelSource;
class TMSWordDoc;

KAVRO_EXCEPTION(EFrm_ArcFlashResult, Exception)

// The columns of the results table; the first edition adds the hazard/risk category and the
// prohibited approach, so every column from the category on moves with the edition.
struct TArcFlashResultColumns {
  int Category = -1; // -1: not in the table
  int Boundary = 0;
  int Limited = 0;
  int Restricted = 0;
  int Prohibited = -1;
  int Index = 0;
  int Count = 0;
  static TArcFlashResultColumns ForEdition(int AEdition);
};

// The stored results of one arc-flash study as a table of one row per fault location, and
// the place every output of the study starts from. Where the study comes from (a diagram
// window and its working tables) is left to the class that binds it.
class TFrm_ArcFlashResult : public QMainWindow {
  Q_OBJECT
public:
  ~TFrm_ArcFlashResult() override;

  static constexpr int LocationCol = 0, EquipmentTypeCol = 1, RatedVoltageCol = 2, WorkingDistanceCol = 3,
                       BoltedCol = 4, ArcingCol = 5, ArcingTimeCol = 6, ReducedCol = 7, ReducedTimeCol = 8,
                       EnergyCol = 9, LeeCol = 10;
  // The colours the table paints with (Windows colour values).
  static constexpr int NotClearedColour = 0x0000FF;

  virtual int GetLabelFormat() const { return FLabelFormat; }
  virtual QString GetLabelTemplate() const { return FLabelTemplate; }
  virtual QString GetSoftwareCredit() const = 0;
  virtual QString GetStudyName() const = 0;
  virtual QString GetUserShortName() const = 0;
  virtual QString GetStudyRunDate() const = 0;
  virtual QString GetDataChangedBy() const = 0;
  virtual QString GetDataChangeDate() const = 0;
  virtual void BuildResultsGrid();
  virtual void SetLabelFormat(int AFormat) { FLabelFormat = AFormat; }
  virtual void SetLabelTemplate(const QString &APath) { FLabelTemplate = APath; }
  virtual void ShowHelp() = 0;
  virtual void LoadWindow(QProgressBar *) {}
  // Refills the table by the highlighting options and keeps them with the study.
  virtual void ApplyHighlighting() = 0;
  // Takes the thresholds and colours given as the window's highlighting options and applies
  // them: the table refilled by them and the options kept with the study.
  void ApplyHighlightingOptions(const TArcFlashFilterOptions &AOptions);
  virtual void ConfigureStudyOptions() = 0;

  // Fills every row from the fault list and colours the cells of the rows that exceed a
  // highlighting criterion; the options' exceeded flags follow the fill.
  void FillResultsGrid();
  // The hint of a data cell and of a heading cell of the table.
  void GridHintRequired(int ACol, int ARow, QString &AHint) const;
  void GridHeaderHintRequired(int ACol, int ARow, QString &AHint) const;
  // Shows the hint in the status line, the default text when there is none.
  void DisplayHint(const QString &AHint);

  TArcFlashFaultColl &Faults() const { return *FFaults; }
  TqvTableGrid *Grid() const { return FGrid; }
  const TArcFlashResultColumns &Columns() const { return FColumns; }
  // The markers met while filling: a fault not cleared, a current cleared by several
  // devices, a fuse in its current-limiting region, a clearance time capped.
  bool KeyNotCleared() const { return FKeyFlags[0]; }
  bool KeySeveralDevices() const { return FKeyFlags[1]; }
  bool KeyCurrentLimiting() const { return FKeyFlags[2]; }
  bool KeyTimeCapped() const { return FKeyFlags[3]; }
  const std::array<QString, 4> &KeyTexts() const { return FKeyTexts; }
  bool WordInstalled() const { return FWordInstalled; }
  const QString &StudyName() const { return FStudyName; }
  // The highlighting options the table is filled by; none until the bound class gives them.
  TArcFlashFilterOptions *HighlightingOptions() const { return FOptions; }
  // The selected row's fault; null on a heading or an empty row.
  TArcFlashFault *SelectedRowFault() const;

  // Hazard labels printed or previewed: every location's, or the selected location's at the
  // place of the page the user picks.
  void PrintLabels(bool APreview);
  void PrintLabel(bool APreview);

  // The commands of the tool bar that every study shows the same way.
  void ShowPPETable();
  void But_CloseClick() { hide(); }

  // The study listing and the delimited result file, written into the private work folder
  // each time the table is filled anew and deleted when the window closes.
  void ProduceListing();
  void ProduceResultFile();
  void DeleteListingAndResultFile();
  int ListingNumber() const { return FListingNumber; }
  const QString &ListingPath() const { return FListingPath; }
  const QString &ResultFilePath() const { return FResultFilePath; }
  // Opens the result file with the program the desktop associates with it.
  void OpenResultFile();
  virtual void ViewListings();
  // The network and data state the study was run on, for the listing and reports.
  virtual QString GetNetworkName() const { return {}; }
  virtual QString GetDataStateName() const { return {}; }
  // Every location's label fields into a delimited file the user names.
  void ExportLabelData();
  // The documents in Word, left to the user; each answers the file written (empty when the
  // template was missing): the report; the labels of every location, or of one at the
  // place of the page given (0 to 3); every label field of one location.
  QString PublishReportInWord();
  QString PublishLabelsInWord(const TArcFlashFault *AFault = nullptr, int APosition = 0);
  QString PublishAllLabelFields(const TArcFlashFault &AFault);
  void FillLabelBookmarks(TMSWordDoc &ADocument, const TArcFlashFault &AFault) const;
  TArcFlashLabelSource LabelSource() const;

protected:
  explicit TFrm_ArcFlashResult(QWidget *AOwner);
  // The bound class owns the fault list and hands it over before CreateBase, which it calls
  // once it can answer the study texts.
  void SetFaults(TArcFlashFaultColl &AFaults) { FFaults = &AFaults; }
  void SetHighlightingOptions(TArcFlashFilterOptions &AOptions) { FOptions = &AOptions; }
  void CreateBase();
  // A command whose output comes with a later part of the program says so.
  void NotAvailable(const QString &AWhat);
  // A user command: its failure ends it with its message, the window stays as it was.
  void RunCommand(const std::function<void()> &ACommand);
  // Shows an HTML file of the program folder, named by the arc-flash common message of the
  // group for the study's edition.
  void ShowEditionPage(int AGroup, const QString &ATitle);
  virtual QString ProgramFolder() const = 0;
  // Where the label templates and the label symbol pictures are installed.
  virtual QString TemplatesFolder() const = 0;
  // The general study parameters of the listing.
  virtual QList<std::pair<QString, QString>> GetListingParameters() const { return {}; }
  bool event(QEvent *AEvent) override;

  TFlowToolBar *ToolBar1 = nullptr;
  QWidget *Pnl_TableContainer = nullptr;
  QProgressBar *PBar = nullptr;
  QLabel *Lab_ProgressText = nullptr;
  QLabel *Lab_HintText = nullptr;
  QCheckBox *Chk_MoveResultsWindowAside = nullptr;
  QPushButton *But_Close = nullptr;
  QAction *actViewSummary = nullptr;
  QAction *actExit = nullptr;
  QAction *actExportToDrevant = nullptr;
  QAction *Tbut_ArcFlashStudy = nullptr;
  QAction *TBut_Help = nullptr;
  QAction *actPrintTable = nullptr;
  QAction *actPrintPreviewTable = nullptr;
  QAction *actPrintLabels = nullptr;
  QAction *actPrintPreviewLabels = nullptr;
  QAction *actPrintLabel = nullptr;
  QAction *actPrintPreviewLabel = nullptr;
  QAction *actPublishTabulonInWord = nullptr;
  QAction *actPublishWarningLabelsInWord = nullptr;
  QAction *actPublishWarningLabelInWord = nullptr;
  QAction *actPublishAllLabelFields = nullptr;

private:
  QAction *AddCommand(const char *AName, const QString &ACaption, const QString &AHint = QString());
  // A command that is not on the tool bar itself: an item of a pop-up menu.
  QAction *NewAction(const char *AName, const QString &ACaption);
  QMenu *AddPopupCommand(const char *AName, const QString &ACaption, const QList<QAction *> &AItems);
  void BuildToolBar();
  void BuildOutputActions();
  void HookTableMenus();
  void HighlightRow(int ARow, const TArcFlashFault &AFault);
  void BuildStatusPanel();
  void FillRow(int AIndex, const TArcFlashFault &AFault);
  void SetGridHeadings();
  QString EnergyUnit() const;
  TArcFlashListingHeader ListingHeader() const;
  TArcFlashListingKeys ListingKeys() const;

  TArcFlashFaultColl *FFaults = nullptr;
  TArcFlashFilterOptions *FOptions = nullptr;
  TqvTableGrid *FGrid = nullptr;
  TArcFlashResultColumns FColumns;
  int FLabelFormat = 0;
  QString FLabelTemplate;
  QString FStudyName, FUserShortName, FStudyRunDate, FDataChangedBy, FDataChangeDate;
  bool FWordInstalled = false;
  std::array<bool, 4> FKeyFlags{};
  std::array<QString, 4> FKeyTexts;
  QString FDefaultStatusText;
  std::unique_ptr<TFrm_HTMLViewer> FHTMLViewer;
  int FListingNumber = 0;
  QString FListingPath, FResultFilePath;
};

