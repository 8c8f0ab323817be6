#pragma once

#include "arcflash/FrmArcFlashResult.h"

#include <memory>

class TNetDiagStudyWindow;
class TArcFlashFaultColl_Main;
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
  void ConfigureStudyOptions() override;

  TNetDiagWin &DiagramWindow() const { return FWindow; }
  TArcFlashFaultColl_Main &FaultList() const { return *FFaultList; }
  int StudySeq() const { return FStudySeq; }
  // Focuses the selected row's busbar on the diagram.
  void FocusSelectedLocation();

protected:
  QString ProgramFolder() const override;
  void closeEvent(QCloseEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void FormClose();
  QString NetworkRecordText(const QString &AField) const;
  void UpgradeLabelTemplate();
  void StoreUnits(bool AImperial);

  TNetDiagWin &FWindow;
  int FNetworkId = 0;
  int FStateId = 0;
  int FStudySeq = 0;
  QString FNetworkName, FStateName;
  std::unique_ptr<TNetDiagStudyWindow> FStudyWindow;
  std::unique_ptr<TArcFlashFaultColl_Main> FFaultList;
};

// Lets diagram windows show the results window of an arc-flash study.
void InstallArcFlashResultWindows();
