#pragma once

#include "studies/reports/Frm_TableGridReport.h"

#include <vector>

class TqvTableGridConfig;

// One row of the busbar voltage profile report.
struct TBusVoltInfo {
  QString Identifier;
  QString Description;
  int SeqNo = 0;
  float RatedKv = 0;
  float LoadflowKv = 0;
  float TransientKv = 0;
  float Difference = 0; // percent of the load-flow voltage
};

// Rated voltage from the highest (equal as the program counts equality), then identifier
// compared with case.
bool BusVoltInfoBefore(const TBusVoltInfo &A, const TBusVoltInfo &B);
// (transient - load flow) / load flow in percent; 0 for a load-flow voltage not above 0.
float VoltageDifference(float ALoadflowKv, float ATransientKv);

// The busbar voltages at the end of the shown transient stability study beside the load
// flow's, with their difference highlighted outside two thresholds.
class TFrm_TransientBusbarVoltageProfileReport : public TFrm_TableGridReport {
  Q_OBJECT
public:
  static constexpr int IdCol = 6;

  explicit TFrm_TransientBusbarVoltageProfileReport(QWidget *AOwner);
  ~TFrm_TransientBusbarVoltageProfileReport() override;

  void AddSpreadsheetHeader(QStringList &ALines) override;
  void LoadFilterOptions(TFrm_GridHighlightingOptions &ADialog) override;
  void CreateGrid() override;
  void FillGrid() override;
  void GetSelectedElement(int &ATypeCode, int &ASeqNo) override;
  TGridHighlightingOptionsFormClass GetHighlightOptionsFormClass() const override;
  TGridHighlightOptionsClass GetHighlightOptionsClass() const override;
  TTableGridPrintFormClass GetPrintFormClass() const override;
  QString GetSpreadsheetFilename() const override { return QStringLiteral("TransientBusbarVoltageProfileReport.csv"); }
  QString GetWordTemplateName() const override { return QStringLiteral("TransientBusbarVoltageProfileReport.dotx"); }

  static TqvTableGridConfig GridConfig();
  const std::vector<TBusVoltInfo> &Rows() const { return FRows; }
  // Fills the table from the rows read, colouring the differences by the options.
  void FillFromRows();

  QCheckBox *Chk_IncludeBusbarsWithResultsOff = nullptr;

protected:
  void showEvent(QShowEvent *AEvent) override;
  void FormClose() override;

private:
  void ReadRows();

  std::vector<TBusVoltInfo> FRows;
};

// Shows the report of the window's shown transient study modally and frees it.
void ShowTransientBusbarVoltageProfileReport(TNetDiagWin &AWindow);
// Installs the report's entry for the diagram windows.
void InstallBusbarVoltageProfileReport();
