#pragma once

#include "studies/reports/Frm_ColumnReportPrint.h"
#include "studies/reports/Frm_TableGridReport.h"

#include <memory>
#include <utility>
#include <vector>

class TMSWordTable;
class TUserDefinedFieldColl;
class TqvTableGridConfig;

// One row of the isolated busbar report.
struct TIsolatedBusbarRow {
  QString UpperName; // at most 12 characters
  int SeqNo = 0;
  float RatedKv = 0;
};
// Voltage from the highest (equal as the program counts equality), then name without
// regard to case, then sequence number.
bool IsolatedBusbarRowBefore(const TIsolatedBusbarRow &A, const TIsolatedBusbarRow &B);

// The Word table of the report: its ten field columns from column 4 cut or copied to the
// fields' number, each heading its caption, the non-text ones centred.
void FitIsolatedBusbarWordTable(TMSWordTable &ATable, const TUserDefinedFieldColl &AFields);

// Where the printed report's field columns stand: each column's separator left, its label's
// left and width, the boundary's width and how far every column moves right to centre them.
struct TIsolatedFieldLayout {
  std::vector<int> SeparatorLefts, LabelLefts, Widths;
  int BoundaryWidth = 0;
  int Shift = 0;
};
// N fields (at most 10), which of them are text; the outer box's width, the first field
// shape's left and the shapes' width. A text column takes 52 and its share of the free width,
// at most 156; a numeric one 52.
TIsolatedFieldLayout LayoutIsolatedFieldColumns(const std::vector<bool> &AText, int AOuterWidth, int AFirstLeft,
                                                int AShapeWidth);

// The busbars a protection study's sequence of operation left isolated, with their
// description, rated voltage and user-defined fields.
class TFrm_IsolatedBusbarReport : public TFrm_TableGridReport {
  Q_OBJECT
public:
  using TElementKeys = std::vector<std::pair<int, int>>; // type code, sequence number

  explicit TFrm_IsolatedBusbarReport(QWidget *AOwner);
  ~TFrm_IsolatedBusbarReport() override;

  // Binds the report to the window, keeping the busbars of the isolated elements and the
  // network's busbar fields.
  void Bind(TNetDiagWin &AWindow, const TElementKeys &AIsolated);
  // The fields the report shows, in place of the network's (a network keeps at most ten).
  void SetFields(const TUserDefinedFieldColl &AFields);

  void AddSpreadsheetHeader(QStringList &ALines) override;
  void CreateGrid() override;
  void FillGrid() override;
  void GetSelectedElement(int &ATypeCode, int &ASeqNo) override;
  void PrepareWordDocument(TMSWordDoc &ADocument) override;
  TTableGridPrintFormClass GetPrintFormClass() const override;
  QString GetSpreadsheetFilename() const override { return QStringLiteral("IsolatedBusbarReport.csv"); }
  QString GetWordTemplateName() const override { return QStringLiteral("IsolatedBusbarReport.dotx"); }

  const std::vector<TIsolatedBusbarRow> &Rows() const { return FRows; }
  const TUserDefinedFieldColl &Fields() const { return *FFields; }

  QCheckBox *Chk_IncludeBusbarsWithResultsOff = nullptr;

private:
  std::vector<int> FBusbars;
  std::vector<TIsolatedBusbarRow> FRows;
  std::unique_ptr<TUserDefinedFieldColl> FFields;
};

// The printed isolated busbar report, landscape: identifier, description, rated voltage and
// up to ten field columns laid out to the fields the table has.
class TFrm_IsolatedBusbarReportPrint : public TFrm_ColumnReportPrint {
  Q_OBJECT
public:
  static constexpr int FieldColumns = 10;
  static constexpr int FixedColumns = 3;

  TFrm_IsolatedBusbarReportPrint();
  void LoadReport(QWidget *AGrid) override;
  void FillRecord() override;

  int FieldCount() const { return FFieldCount; }

private:
  int FFieldCount = 0;
};

// Shows the report modally for the window and the isolated elements, and frees it.
void ShowIsolatedBusbarReport(TNetDiagWin &AWindow, const TFrm_IsolatedBusbarReport::TElementKeys &AIsolated);
