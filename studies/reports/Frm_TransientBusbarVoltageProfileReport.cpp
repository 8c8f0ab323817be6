#include "studies/reports/Frm_TransientBusbarVoltageProfileReport.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "network/core/ElementColl.h"
#include "office/qvTableGrid.h"
#include "shell/MainAppWin.h"
#include "shell/StudyEntryPoints.h"
#include "studies/reports/BusbarReportRows.h"
#include "studies/reports/Frm_ColumnReportPrint.h"
#include "studies/reports/TransientBusbarVoltageProfileHighlightOptions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QScopeGuard>

#include <algorithm>

namespace {

constexpr const char *ReportTitle = "Busbar Voltage Profile Report";

struct TProfileColumn {
  const char *Heading;
  int Width;
  bool Stretch;
  int HeadingFlags;
  int CellFlags;
};
constexpr TProfileColumn ProfileColumns[] = {
    {"Identifier", 50, false, ReportLeftOneLine, DT_LEFT},
    {"Description", 150, true, ReportLeftOneLine, DT_LEFT},
    {"Rated Voltage (kV)", 55, false, ReportCentredWrapped, DT_CENTER},
    {"Loadflow Voltage (kV)", 55, false, ReportCentredWrapped, DT_CENTER},
    {"Transient Voltage (kV)", 55, false, ReportCentredWrapped, DT_CENTER},
    {"Voltage Difference (%)", 55, false, ReportCentredWrapped, DT_CENTER},
    {"SeqNo", 0, false, ReportCentredWrapped, DT_CENTER},
};

// The printed report: portrait, columns 0 to 5, the difference's cell in its colour.
class TFrm_TransientBusbarVoltageProfileReportPrint : public TFrm_ColumnReportPrint {
public:
  TFrm_TransientBusbarVoltageProfileReportPrint()
      : TFrm_ColumnReportPrint(
            QStringLiteral("Frm_TransientBusbarVoltageProfileReportPrint"), false,
            {{QStringLiteral("Identifier"), QStringLiteral("QRLab_ID_Val"), 0, 70, Qt::AlignLeft | Qt::AlignVCenter, 0},
             {QStringLiteral("Description"), QStringLiteral("QRLab_Description_Val"), 72, 165,
              Qt::AlignLeft | Qt::AlignVCenter, 1},
             {QStringLiteral("Rated Voltage (kV)"), QStringLiteral("QRLab_RatedkV_Val"), 239, 68, Qt::AlignCenter, 2},
             {QStringLiteral("Loadflow Voltage (kV)"), QStringLiteral("QRLab_LoadflowkV_Val"), 309, 68, Qt::AlignCenter,
              3},
             {QStringLiteral("Transient Voltage (kV)"), QStringLiteral("QRLab_TransientkV_Val"), 379, 68,
              Qt::AlignCenter, 4},
             {QStringLiteral("Voltage Difference (%)"), QStringLiteral("QRLab_VoltDiff_Val"), 449, 72, Qt::AlignCenter,
              5}}) {}
  void FillRecord() override {
    TFrm_ColumnReportPrint::FillRecord();
    ColourCell(ValueShape(5), Value(5), 5);
  }
};

} // namespace

bool BusVoltInfoBefore(const TBusVoltInfo &A, const TBusVoltInfo &B) {
  if (const int byKv = CompareRatedKv(A.RatedKv, B.RatedKv); byKv != 0)
    return byKv < 0;
  return A.Identifier < B.Identifier;
}

float VoltageDifference(float ALoadflowKv, float ATransientKv) {
  return ALoadflowKv > 0 ? (ATransientKv - ALoadflowKv) / ALoadflowKv * 100 : 0;
}

TFrm_TransientBusbarVoltageProfileReport::TFrm_TransientBusbarVoltageProfileReport(QWidget *AOwner)
    : TFrm_TableGridReport(AOwner) {
  setObjectName(QStringLiteral("Frm_TransientBusbarVoltageProfileReport"));
  setWindowTitle(QLatin1String(ReportTitle));
  resize(760, 460);
  FRows.reserve(100);
  Chk_IncludeBusbarsWithResultsOff = AddIncludeResultsOffBox(*this, [this] { FillGrid(); });
}

TFrm_TransientBusbarVoltageProfileReport::~TFrm_TransientBusbarVoltageProfileReport() = default;

TqvTableGridConfig TFrm_TransientBusbarVoltageProfileReport::GridConfig() {
  TqvTableGridConfig config(int(std::size(ProfileColumns)), 1, IdCol, clBtnFace);
  for (int col = 0; col < int(std::size(ProfileColumns)); ++col) {
    const TProfileColumn &c = ProfileColumns[col];
    config.ColumnInfo(col).Width = c.Width;
    config.ColumnInfo(col).Stretch = c.Stretch;
    config.ColumnInfo(col).FormatFlags = c.CellFlags;
    config.HeadingCellInfo(col, 0).Text = QLatin1String(c.Heading);
    config.HeadingCellInfo(col, 0).FormatFlags = c.HeadingFlags;
  }
  config.HeadingCellInfo(5, 0).Hint =
      QStringLiteral("Difference between Transient and Loadflow voltages as a percentage of the Loadflow voltage");
  config.HeadingRowInfo(0).Height = 45;
  config.Title.Visible = true;
  config.Title.Text = QLatin1String(ReportTitle);
  config.EvenRowColour = clWindow;
  config.OddRowColour = clInfoBk;
  return config;
}

void TFrm_TransientBusbarVoltageProfileReport::CreateGrid() {
  auto *grid = new TqvTableGrid(nullptr, GridConfig());
  grid->setObjectName(QStringLiteral("ReportGrid"));
  SetGrid(grid);
}

void TFrm_TransientBusbarVoltageProfileReport::ReadRows() {
  TNetDiagWin &window = *DiagramWindow();
  const TSeqNoList &busbars = window.BuildBusbarSeqNoList();
  ProgressBar->setRange(0, std::max(1, busbars.Count()));
  ProgressBar->setValue(0);
  ProgressBar->show();
  const auto hideBar = qScopeGuard([this] { ProgressBar->hide(); });
  FRows.clear();
  const std::map<int, TBusbarData> data = ReadBusbarData(window);
  const std::map<int, float> transient =
      ReadBusbarResultValue2(window, window.ShownStudyType(), window.ShownStudySeq(), window.ShownStudyStage());
  const std::map<int, float> loadflow = ReadBusbarResultValue2(window, stLoadflow, 0, 0);
  const bool includeHidden = Chk_IncludeBusbarsWithResultsOff->isChecked();
  for (int i = 0; i < busbars.Count(); ++i) {
    const int seq = busbars.GetItem(i);
    ProgressBar->setValue(i + 1);
    if (!includeHidden && BusbarResultsHidden(window, seq))
      continue;
    const auto lf = loadflow.find(seq);
    const auto tr = transient.find(seq);
    if (lf == loadflow.end() || tr == transient.end())
      continue;
    const auto ed = data.find(seq);
    TBusVoltInfo row;
    if (ed != data.end()) {
      row.Identifier = ed->second.Name;
      row.Description = ed->second.Description;
      row.RatedKv = ed->second.RatedKv;
    }
    row.SeqNo = seq;
    row.LoadflowKv = lf->second;
    row.TransientKv = tr->second;
    row.Difference = VoltageDifference(row.LoadflowKv, row.TransientKv);
    FRows.push_back(row);
  }
  std::stable_sort(FRows.begin(), FRows.end(), BusVoltInfoBefore);
}

void TFrm_TransientBusbarVoltageProfileReport::FillGrid() {
  if (!DiagramWindow() || !Grid())
    return;
  Grid()->hide();
  ReadRows();
  FillFromRows();
}

void TFrm_TransientBusbarVoltageProfileReport::FillFromRows() {
  TqvTableGrid &grid = *Grid();
  grid.SetNumberOfRows(int(FRows.size()));
  const auto *options = dynamic_cast<const TTransientBusbarVoltageProfileHighlightOptions *>(HighlightOptions());
  for (size_t i = 0; i < FRows.size(); ++i) {
    const TBusVoltInfo &r = FRows[i];
    const int row = grid.FixedRows() + int(i);
    grid.SetCellAsString(0, row, r.Identifier);
    grid.SetCellAsString(1, row, r.Description);
    grid.SetCellAsFloat(2, row, r.RatedKv);
    grid.SetCellAsFloat(3, row, r.LoadflowKv);
    grid.SetCellAsFloat(4, row, r.TransientKv);
    grid.SetCellAsFloat(5, row, r.Difference);
    grid.SetCellAsInteger(IdCol, row, r.SeqNo);
    grid.ClearCell(5, row);
    grid.SetCellAsFloat(5, row, r.Difference);
    if (const std::optional<TColor> colour = options ? options->ColourOf(r.Difference) : std::nullopt)
      grid.SetCellColour(5, row, *colour);
  }
  grid.show();
}

void TFrm_TransientBusbarVoltageProfileReport::LoadFilterOptions(TFrm_GridHighlightingOptions &ADialog) {
  TFrm_TableGridReport::LoadFilterOptions(ADialog);
  if (Grid())
    FillFromRows();
}

void TFrm_TransientBusbarVoltageProfileReport::GetSelectedElement(int &ATypeCode, int &ASeqNo) {
  GetSelectedBusbar(*this, ATypeCode, ASeqNo);
}

void TFrm_TransientBusbarVoltageProfileReport::AddSpreadsheetHeader(QStringList &ALines) {
  ALines << StudyReportHeader(
      DiagramWindow(),
      QStringLiteral("KAVRO Transient Busbar Voltage Profile Report by Quarnel. KAVRO Version: %1. "
                     "Transient Stability Version: %2."),
      &TVersionNumbers::Zarvent);
}

TGridHighlightingOptionsFormClass TFrm_TransientBusbarVoltageProfileReport::GetHighlightOptionsFormClass() const {
  return [](QWidget *AOwner) -> TFrm_GridHighlightingOptions * {
    return new TFrm_TransientBusbarVoltageProfileReportFilterOptions(AOwner);
  };
}

TGridHighlightOptionsClass TFrm_TransientBusbarVoltageProfileReport::GetHighlightOptionsClass() const {
  return [] { return std::make_unique<TTransientBusbarVoltageProfileHighlightOptions>(); };
}

TTableGridPrintFormClass TFrm_TransientBusbarVoltageProfileReport::GetPrintFormClass() const {
  return [] { return std::make_unique<TFrm_TransientBusbarVoltageProfileReportPrint>(); };
}

// The report stands in for the study's result window while it shows, with the overview
// beside it to find the busbars by.
void TFrm_TransientBusbarVoltageProfileReport::showEvent(QShowEvent *AEvent) {
  TFrm_TableGridReport::showEvent(AEvent);
  if (TNetDiagWin *window = DiagramWindow()) {
    if (QWidget *results = FindResultForm(*window, window->ShownStudyType()))
      results->hide();
    if (QWidget *overview = window->OverviewWidget())
      overview->show();
  }
}

void TFrm_TransientBusbarVoltageProfileReport::FormClose() {
  TFrm_TableGridReport::FormClose();
  if (TNetDiagWin *window = DiagramWindow()) {
    if (QWidget *results = FindResultForm(*window, window->ShownStudyType()))
      results->show();
    if (QWidget *overview = window->OverviewOpen() ? window->OverviewWidget() : nullptr)
      overview->hide();
  }
}

void ShowTransientBusbarVoltageProfileReport(TNetDiagWin &AWindow) {
  TFrm_TransientBusbarVoltageProfileReport report(nullptr);
  try {
    report.BindToDiagram(AWindow);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return;
  }
  report.ShowModal();
}

void InstallBusbarVoltageProfileReport() {
  SetStudyEntryPoint(QStringLiteral("ShowTransientBusbarVoltageProfileReport"),
                     [](TShellDiagramWindow &window, int, int) {
                       if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
                         ShowTransientBusbarVoltageProfileReport(*diagram);
                     });
}
