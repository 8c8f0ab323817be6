#pragma once

#include "studies/reports/Frm_TableGridReport.h"

#include <functional>
#include <memory>

class QProgressBar;
class TFrm_ProtFaultSurveyResult;
class TWithstandReportColl;
class TWithstandReportItem;
class TqvTableGridConfig;

// Makes a report's collection: network id, progress bar, data state id.
using TWithstandReportCollClass = std::function<std::unique_ptr<TWithstandReportColl>(int, QProgressBar *, int)>;

// The cable withstand report of a diagram window's study: each cable with its data and, where
// its withstand can be worked out, how much of it the study's fault currents used, with the
// status that gives. The variants read the results of their study.
class TFrm_WithstandReport : public TFrm_TableGridReport {
  Q_OBJECT
public:
  static constexpr int IdCol = 10;
  static constexpr const char *Caption = "Cable Withstand Report";
  static constexpr const char *InsufficientData = "Insufficient data to calculate withstand";

  // Refuses a column count of 10 or less.
  TFrm_WithstandReport(QWidget *AOwner, int AGridColumns, TWithstandReportCollClass ACollClass);
  ~TFrm_WithstandReport() override;

  // Reads the study's results into the characteristics once the items are built.
  virtual void LoadResults() {}
  virtual void AfterFillRow(TWithstandReportItem &, int) {}
  virtual TqvTableGridConfig GetGridConfig() const;
  // Keeps the window; raises without one or without a collection class.
  virtual void LoadWindow(TNetDiagWin *ANetWin);

  void BindToDiagram(TNetDiagWin &ADiagramWindow) override { LoadWindow(&ADiagramWindow); }
  void CreateGrid() override;
  // The first fill loads the cables and the study's results.
  void FillGrid() override;
  void GetSelectedElement(int &ATypeCode, int &ASeqNo) override;
  void AddSpreadsheetHeader(QStringList &ALines) override;
  QString GetSpreadsheetFilename() const override { return QStringLiteral("CableWithstandReport.csv"); }
  QString GetWordTemplateName() const override { return QString(); }

  TWithstandReportColl *Collection() const { return FCollection.get(); }
  // The item of the selected row, by the hidden index column; null for none.
  TWithstandReportItem *SelectedItem() const;
  void Chk_AllElementsClick();

  QCheckBox *Chk_AllElements = nullptr;

protected:
  void FillRows();
  int GridColumns() const { return FGridColumns; }

private:
  void LoadCollection();

  int FGridColumns;
  TWithstandReportCollClass FCollClass;
  std::unique_ptr<TWithstandReportColl> FCollection;
};

// The fault survey's cable withstand report: each cable's worst over the survey's faults, the
// fault that gave it and how long that fault took to clear. While it shows, the survey's
// results window is hidden.
class TFrm_WithstandReportProtAnalyser : public TFrm_WithstandReport {
  Q_OBJECT
public:
  explicit TFrm_WithstandReportProtAnalyser(QWidget *AOwner);

  void LoadResults() override;
  void AfterFillRow(TWithstandReportItem &AItem, int ARow) override;
  TqvTableGridConfig GetGridConfig() const override;
  TTableGridPrintFormClass GetPrintFormClass() const override;
  QString GetWordTemplateName() const override { return QStringLiteral("CableWithstandReport_ProtAnalyser.dotx"); }
  // Refuses a window without a survey results window.
  void LoadWindow(TNetDiagWin *ANetWin) override;
  // Runs the survey window's detailed study of the selected cable's worst fault.
  void TBut_GeneralClick();

  QToolButton *TBut_General = nullptr;

protected:
  void showEvent(QShowEvent *AEvent) override;
  void FormClose() override;

private:
  TFrm_ProtFaultSurveyResult *SurveyWindow() const;
};

// The protection study's cable withstand report: each cable's peak over the study's stages.
class TFrm_WithstandReport_ProtStudy : public TFrm_WithstandReport {
  Q_OBJECT
public:
  // Raises unless a post-protection study exists.
  explicit TFrm_WithstandReport_ProtStudy(QWidget *AOwner);
  ~TFrm_WithstandReport_ProtStudy() override;

  void LoadResults() override;
  void LoadWindow(TNetDiagWin *ANetWin) override;
  void GridDblClick() override;
  TTableGridPrintFormClass GetPrintFormClass() const override;
  QString GetWordTemplateName() const override { return QStringLiteral("CableWithstandReport_ProtStudy.dotx"); }

protected:
  void FormClose() override;
};

// Opens the protection study's report, one at a time.
void ShowProtStudyWithstandReport(TNetDiagWin &AWindow);
