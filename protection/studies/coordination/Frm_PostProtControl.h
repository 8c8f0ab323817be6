#pragma once

#include "platform/base/Exception.h"
#include "protection/studies/coordination/PostProtection.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TQRLabel;
class TQuickRep;
class TqvUpDown;

KAVRO_EXCEPTION(EFrm_PostProtControl, Exception)

// The protection control panel: a small tool window on top of the diagram that steps the
// post-protection study through its stages, chooses the highlighted status and opens the
// study's reports and graphs. Closing it leaves the study running.
class TFrm_PostProtControl : public QWidget {
  Q_OBJECT
public:
  static constexpr int PanelWidth = 420;

  // Shows the panel of the study, made when there is none.
  static void ShowFor(TPostProtectionStudy &AStudy);
  // Raises EFrm_PostProtControl without a post-protection study.
  explicit TFrm_PostProtControl(QWidget *AParent = nullptr);
  ~TFrm_PostProtControl() override;

  void RefreshStage();
  // The up-down follows the study's stage, and the panel with it.
  void RefreshStageNumber();
  void RefreshFaultBoxAction();
  // Shows or hides the summary table (the status grid) by the program-wide flag.
  void ApplySummaryTableFlag();

  QPushButton *But_FirstStage, *But_PreviousStage, *But_NextStage, *But_LastStage;
  QLineEdit *Edit_Stage;
  TqvUpDown *UpDown_Stage;
  QLabel *Lab_StageCount, *Lab_Duration, *Lab_FinishTime, *Lab_FaultCleared, *Lab_FaultClearedValue;
  QTableWidget *Grid_Status;
  QWidget *Pan_Summary;
  QPushButton *But_DeviceCharacteristics, *But_FaultBox, *But_SequenceOfOperation, *But_WithstandReport,
      *But_IsolatedReport, *But_ResultsTable, *But_Print, *But_PrintPreview, *But_SelectPrinter, *But_Calculate,
      *But_Finish, *But_SummaryTable, *But_Close;

public slots:
  void StageButtonClick(int AStage);
  void Edit_StageExit();
  void UpDown_StageClick();
  void Grid_StatusClick(int ARow);
  void But_DeviceCharacteristicsClick();
  void But_FaultBoxClick();
  void But_CalculateClick();
  void But_FinishClick();
  void But_SummaryTableClick();
  void But_PrintClick(bool APreview);

protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;

private:
  TPostProtectionStudy &Study() const;
  // A command of the panel; a failure is shown and leaves the stage as it was.
  void Run(const std::function<void(TPostProtectionStudy &)> &AWork);
  void OpenStage(int AStage);
};

// The panel while it exists.
TFrm_PostProtControl *ControlPanel();
void CloseControlPanel();
// Whether the panel shows its summary table; kept for the program's run.
bool &SummaryTableShown();

// The protection status report: one line per stage with its duration, finish time and counters,
// made by stepping the study through every stage without redrawing the diagram, then back to
// the stage shown before.
class TFrm_PostProtPrint : public QObject {
  Q_OBJECT
public:
  explicit TFrm_PostProtPrint(TPostProtectionStudy &AStudy, QObject *AParent = nullptr);
  ~TFrm_PostProtPrint() override;
  TQuickRep &Report() const { return *FReport; }
  // The lines the last generation printed, each the texts of its labels.
  const std::vector<QStringList> &PrintedLines() const { return FPrinted; }

private:
  void BeforePrint(bool &APrint);
  void NeedData(bool &AMoreData);

  TPostProtectionStudy &FStudy;
  std::unique_ptr<TQuickRep> FReport;
  std::vector<TQRLabel *> FLineLabels;
  std::vector<QStringList> FPrinted;
  int FLinesPrinted = 0;
  int FStageShown = 1;
};

// Which statuses to graph: the eight statuses 0 to 7 with their counters; a status without
// devices cannot be ticked.
class TDeviceSummaryForm : public QDialog {
  Q_OBJECT
public:
  TDeviceSummaryForm(QWidget *AOwner, const TStatusCounts &ACounts, const std::array<bool, 8> &ATicks);
  ~TDeviceSummaryForm() override;

  const std::array<bool, 8> &Ticks() const { return FTicks; }
  QTableWidget *Grid;
  QCheckBox *Chk_PreSelect, *Chk_Withstand;
  QPushButton *OKButton, *CancelButton;

public slots:
  void GridClick(int ARow, int AColumn);
  void OKButtonClick();

private:
  void ShowTicks();
  void EnableOK();

  TStatusCounts FCounts;
  std::array<bool, 8> FTicks;
};

// True on OK, with the ticks and the two choices.
bool ShowDeviceSummary(QWidget *AOwner, const TStatusCounts &ACounts, std::array<bool, 8> &ATicks, bool &AWithstand,
                       bool &APreSelect);
