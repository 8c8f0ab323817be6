#pragma once

#include "arcflash/FrmArcFlashResult.h"

#include <memory>

class TNetDiagStudyWindow;
class TArcFlashFaultColl_Main;
class TArcFlashFault_Main;
class TArcFlashFilterOptions_Main;
class TNetDiagWin;
class TTable;

// The arc-flash results window of a diagram window: the study shown there, read from the
// working database's set-up and summary-result rows.
class TFrm_ArcFlashResult_Main : public TFrm_ArcFlashResult {
  Q_OBJECT
public:
  // AOwner must be a diagram window (Exception otherwise).
  explicit TFrm_ArcFlashResult_Main(QWidget *AOwner);
  ~TFrm_ArcFlashResult_Main() override;

  QString GetSoftwareCredit() const override;
  QString GetStudyName() const override;
  QString GetUserShortName() const override;
  QString GetStudyRunDate() const override;
  QString GetDataChangedBy() const override;
  QString GetDataChangeDate() const override;
  void BuildResultsGrid() override;
  void ShowHelp() override;
  // Loads the study; a study without its set-up or summary-result row leaves the window empty.
  void LoadWindow(QProgressBar *AProgressBar) override;
  void ApplyHighlighting() override;
  void ConfigureStudyOptions() override;

  TNetDiagWin &DiagramWindow() const { return FWindow; }
  TArcFlashFaultColl_Main &FaultList() const { return *FFaultList; }
  int StudySeq() const { return FStudySeq; }
  // Focuses the selected row's busbar on the diagram.
  void FocusSelectedLocation();
  // The selected row's fault; null on a heading or an empty row.
  TArcFlashFault_Main *SelectedFault() const;
  // The detail window of the selected row's location.
  void ViewSelectedLocation();
  // Writes the study's exchange file for the arc-flash calculator into a file the user chooses.
  void ExportToCalculator();
  TArcFlashFilterOptions_Main &FilterOptions() const { return *FFilterOptions; }
  // The listing through the diagram window, which keeps its listing form.
  void ViewListings() override;
  QString GetNetworkName() const override { return FNetworkName; }
  QString GetDataStateName() const override { return FStateName; }

protected:
  QString ProgramFolder() const override;
  QString TemplatesFolder() const override;
  QList<std::pair<QString, QString>> GetListingParameters() const override;
  void closeEvent(QCloseEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void FormClose();
  QString NetworkRecordText(const QString &AField) const;
  void UpgradeLabelTemplate();
  void StoreUnits(bool AImperial);
  // The options kept in the study's set-up row, when the row is there.
  void StoreHighlighting(TTable &ASetup);
  // The listing and result file of the table as it is filled now.
  void ProduceOutputs();

  TNetDiagWin &FWindow;
  int FNetworkId = 0;
  int FStateId = 0;
  int FStudySeq = 0;
  QString FNetworkName, FStateName;
  std::unique_ptr<TNetDiagStudyWindow> FStudyWindow;
  std::unique_ptr<TArcFlashFaultColl_Main> FFaultList;
  std::unique_ptr<TArcFlashFilterOptions_Main> FFilterOptions;
};

// Lets diagram windows show the results window of an arc-flash study.
void InstallArcFlashResultWindows();
