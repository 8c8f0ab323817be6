#include "protection/studies/coordination/Frm_ProtFaultSurveyResultPrint.h"

#include "components/foundation/ColourConversions.h"
#include "office/qvTableGrid.h"
#include "platform/reports/QuickRep.h"
#include "protection/studies/coordination/ProtFaultFilterOptions.h"

namespace {

constexpr int PrintedColumns = 13;
// The table's columns without its index.
constexpr TScreenColumn PrintedSurveyColumns[PrintedColumns] = {
    {"Fault Type", "QRLab_FaultType_Val", 75, 0, true},
    {"Fault Location", "QRLab_FaultLocation_Val", 200, 1, true},
    {"Fault Cleared", "QRLab_FaultCleared_Val", 48, 2, false},
    {"Study Duration (s)", "QRLab_StudyDuration_Val", 50, 3, false},
    {"No. of Stages", "QRLab_NoOfStages_Val", 42, 4, false},
    {"Minimum Discrimination Time (s)", "QRLab_MinDiscrim_Val", 72, 5, false},
    {"No. of Saturated CTs", "QRLab_SaturatedCTs_Val", 55, 6, false},
    {"On Zone 1", "QRLab_OnZone1_Val", 65, 7, false},
    {"On Zone 2 or Higher", "QRLab_OnZone2_Val", 65, 8, false},
    {"Not in Fault Path", "QRLab_NotInPath_Val", 65, 9, false},
    {"No. of Failed Directional Relays", "QRLab_FailedDirec_Val", 60, 10, false},
    {"No. of Disconnected Busbars", "QRLab_DisconBusbars_Val", 74, 11, false},
    {"Maximum Cable Withstand", "QRLab_CableWithstand_Val", 55, 12, false},
};
// The page's height holds the header and 23 rows above the footer, 22 under the first page's
// title line.
constexpr double TopBottomMargin = 8;
constexpr double TitleHeight = 16;
constexpr double KeyBoxLeft = 4, KeyBoxWidth = 50, KeyTextLeftColour = 63, KeyTextLeftPlain = 4;

// A dozen columns and more across the page: small type, the headings wrapped in their columns.
void UseSmallType(TFrm_ColumnReportPrint &APrint) {
  for (int k = 0; k < APrint.ColumnCount(); ++k) {
    APrint.Heading(k)->Font.setPointSize(6);
    APrint.Value(k)->Font.setPointSize(7);
  }
}

} // namespace

std::vector<TPrintColumn> ColumnsInProportion(std::span<const TScreenColumn> AColumns, double APageWidth) {
  double total = 0;
  for (const TScreenColumn &c : AColumns)
    total += c.ScreenWidth;
  const double room = APageWidth - double(AColumns.size()) * TFrm_ColumnReportPrint::SeparatorWidth;
  std::vector<TPrintColumn> columns;
  double left = 0;
  for (const TScreenColumn &c : AColumns) {
    const double width = c.ScreenWidth * room / total;
    const Qt::Alignment align = c.Left ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
    columns.push_back({QLatin1String(c.Heading), QLatin1String(c.ValueName), left, width, align, c.GridCol});
    left += width + TFrm_ColumnReportPrint::SeparatorWidth;
  }
  return columns;
}

bool TProtSurveyPrintPages::KeyOnNewPage(int AFaults, int AKeyEntries) {
  if (AKeyEntries <= 0)
    return false;
  return KeySpace - ((AFaults + 1) % RowsPerPage) * RowAllowance < AKeyEntries * KeyEntryAllowance + KeyTitleHeight;
}

bool TProtSurveyPrintPages::KeyFitsAfterRows(int AFaults, int AKeyEntries) {
  const int used = (AFaults + 1) % RowsPerPage;
  if (AKeyEntries <= 0 || used == 0)
    return true;
  return (RowsPerPage - used) * RowHeight >= KeyTitleHeight + AKeyEntries * KeyEntryHeight;
}

bool TProtSurveyPrintPages::ShortHeaderAfterRows(int AFaults, bool AKeyOnNewPage) {
  return (AFaults + 1) % RowsPerPage == 0 || AKeyOnNewPage;
}

TFrm_ProtFaultSurveyResultPrint::TFrm_ProtFaultSurveyResultPrint()
    : TFrm_ColumnReportPrint(QStringLiteral("Frm_ProtFaultSurveyResultPrint"), true,
                             ColumnsInProportion(PrintedSurveyColumns, LandscapeWidth)) {
  QuickRep->Margins = QMarginsF(36, TopBottomMargin, 36, TopBottomMargin);
  FTitle = new TQRBand(rbTitle, TitleHeight, QuickRep);
  FTitleLabel = new TQRLabel(FTitle);
  FTitleLabel->setObjectName(QStringLiteral("QRLab_TitleLine"));
  FTitleLabel->Geometry = QRectF(0, 0, PageWidth(), TitleHeight);
  FTitleLabel->Font.setPointSize(8);

  // The headings stand under the network, data state and study, in the header's lower part.
  Header()->Height = TProtSurveyPrintPages::HeaderHeight;
  const double top = TProtSurveyPrintPages::ShortHeaderHeight;
  const double height = TProtSurveyPrintPages::HeaderHeight - TProtSurveyPrintPages::ShortHeaderHeight - 2;
  UseSmallType(*this);
  for (int k = 0; k < ColumnCount(); ++k) {
    Heading(k)->Geometry.moveTop(top);
    Heading(k)->Geometry.setHeight(height);
    HeadingSeparator(k)->Geometry.moveTop(top);
    HeadingSeparator(k)->Geometry.setHeight(height);
  }
  // "No. of Devices that Operated..." over its three columns' own headings.
  const QRectF first = Heading(7)->Geometry, last = Heading(9)->Geometry;
  for (int k = 7; k <= 9; ++k) {
    Heading(k)->Geometry.setTop(first.top() + first.height() / 2);
    if (k > 7)
      HeadingSeparator(k)->Geometry.setTop(first.top() + first.height() / 2);
  }
  FSpanning = new TQRLabel(Header());
  FSpanning->setObjectName(QStringLiteral("QRLab_DevicesOperated"));
  FSpanning->Geometry = QRectF(first.left(), first.top(), last.right() - first.left(), first.height() / 2);
  FSpanning->Caption = QStringLiteral("No. of Devices that Operated...");
  FSpanning->Font.setBold(true);
  FSpanning->Font.setPointSize(7);
  FSpanning->Alignment = Qt::AlignCenter;
  Header()->BeforePrint = [this](TQRBand &ABand, bool &) {
    const bool shortHeader = FRowsDone && TProtSurveyPrintPages::ShortHeaderAfterRows(RecordCount - FirstRecord, FKeyForced);
    ABand.Height = shortHeader ? TProtSurveyPrintPages::ShortHeaderHeight : TProtSurveyPrintPages::HeaderHeight;
    SetHeadingsVisible(!shortHeader);
  };
  BuildKey();
  // The rows are done once no record follows: the pages after them are the key's.
  const auto needData = QuickRep->OnNeedData;
  QuickRep->OnNeedData = [this, needData](QObject *ASender, bool &AMoreData) {
    needData(ASender, AMoreData);
    if (!AMoreData)
      FRowsDone = true;
  };
}

TFrm_ProtFaultSurveyResultPrint::~TFrm_ProtFaultSurveyResultPrint() = default;

void TFrm_ProtFaultSurveyResultPrint::BuildKey() {
  FKeyTitle = new TQRBand(rbSummary, TProtSurveyPrintPages::KeyTitleHeight, QuickRep);
  FKeyTitleLabel = new TQRLabel(FKeyTitle);
  FKeyTitleLabel->setObjectName(QStringLiteral("QRLab_Key"));
  FKeyTitleLabel->Geometry = QRectF(KeyTextLeftPlain, 9, 300, 18);
  FKeyTitleLabel->Font.setBold(true);
  for (int k = 0; k < KeyEntries; ++k) {
    const int criterion = TProtFaultFilterOptions::KeyOrder[size_t(k)];
    auto *band = new TQRBand(rbSummary, TProtSurveyPrintPages::KeyEntryHeight, QuickRep);
    band->setObjectName(QStringLiteral("QRBand_Key%1").arg(criterion));
    auto *box = new TQRShape(band);
    box->Geometry = QRectF(KeyBoxLeft, 3, KeyBoxWidth, 14);
    auto *label = new TQRLabel(band);
    label->Geometry = QRectF(KeyTextLeftColour, 2, PageWidth() - KeyTextLeftColour, 16);
    FKeyBands[size_t(criterion)] = band;
    FKeyBoxes[size_t(criterion)] = box;
    FKeyLabels[size_t(criterion)] = label;
  }
}

void TFrm_ProtFaultSurveyResultPrint::SetHeadingsVisible(bool AVisible) {
  for (int k = 0; k < ColumnCount(); ++k) {
    Heading(k)->Enabled = AVisible;
    HeadingSeparator(k)->Enabled = AVisible;
  }
  FSpanning->Enabled = AVisible;
}

void TFrm_ProtFaultSurveyResultPrint::Prepare(bool AColour, const TProtFaultFilterOptions *AOptions,
                                              const QString &ATitleLine) {
  FColour = AColour;
  FOptions = AOptions;
  FTitleLabel->Caption = ATitleLine;
}

int TFrm_ProtFaultSurveyResultPrint::ActiveKeyEntries() const {
  int count = 0;
  for (int c = 0; c < KeyEntries; ++c)
    count += FOptions && FOptions->Active(c) ? 1 : 0;
  return count;
}

void TFrm_ProtFaultSurveyResultPrint::LoadReport(QWidget *AGrid) {
  TFrm_ColumnReportPrint::LoadReport(AGrid);
  const int entries = ActiveKeyEntries();
  FKeyTitle->Enabled = entries > 0;
  FKeyTitleLabel->Caption = FColour ? QStringLiteral("KEY") : QStringLiteral("KEY FOR ITEMS IN BOLD");
  for (int c = 0; c < KeyEntries; ++c) {
    const bool active = FOptions && FOptions->Active(c);
    FKeyBands[size_t(c)]->Enabled = active;
    if (!active)
      continue;
    FKeyLabels[size_t(c)]->Caption = FOptions->KeyText(c, true);
    FKeyLabels[size_t(c)]->Geometry.moveLeft(FColour ? KeyTextLeftColour : KeyTextLeftPlain);
    FKeyBoxes[size_t(c)]->Enabled = FColour;
    FKeyBoxes[size_t(c)]->Brush = QBrush(ColourToQColor(FOptions->Colours[size_t(c)]));
  }
}

void TFrm_ProtFaultSurveyResultPrint::ResetRecords() {
  TFrm_ColumnReportPrint::ResetRecords();
  FRowsDone = false;
  FKeyForced = TProtSurveyPrintPages::KeyOnNewPage(RecordCount - FirstRecord, ActiveKeyEntries()) ||
               !TProtSurveyPrintPages::KeyFitsAfterRows(RecordCount - FirstRecord, ActiveKeyEntries());
  FKeyTitle->ForceNewPage = FKeyForced;
}

void TFrm_ProtFaultSurveyResultPrint::FillRecord() {
  TFrm_ColumnReportPrint::FillRecord();
  TqvTableGrid *grid = Grid();
  for (int k = 0; k < ColumnCount(); ++k) {
    TQRShape *cell = ValueShape(k);
    TQRLabel *value = Value(k);
    const int col = GridColumns[size_t(k)];
    const bool highlighted = grid && grid->CellColourDefined(col, CurrentRecord);
    const TColor colour = highlighted ? grid->GetCellColour(col, CurrentRecord) : clWindow;
    // Without colour a highlighted cell's text stands out in bold; the rows' own colours do not.
    const bool marked = highlighted && colour != clInfoBk && colour != clWindow;
    cell->Enabled = FColour && marked;
    if (cell->Enabled)
      cell->Brush = QBrush(ColourToQColor(colour));
    value->Color = cell->Enabled ? ColourToQColor(ContrastingTextColour(colour)) : QColor(Qt::black);
    value->Font.setBold(!FColour && marked);
  }
}

// --- The cable withstand reports ---

namespace {

// Columns 0 to 9 of the table; the study's report heads column 8 as its own table does.
constexpr TScreenColumn PrintedWithstandColumns[] = {
    {"Identifier", "QRLab_Identifier_Val", 75, 0, true},
    {"Busbar1", "QRLab_Busbar1_Val", 75, 1, true},
    {"Busbar2", "QRLab_Busbar2_Val", 75, 2, true},
    {"Circuit Rating", "QRLab_CircuitRating_Val", 50, 3, false},
    {"Conductors per Phase", "QRLab_CondPerPhase_Val", 60, 4, false},
    {"CSA", "QRLab_CSA_Val", 70, 5, false},
    {"Conductor", "QRLab_Conductor_Val", 80, 6, true},
    {"Insulation", "QRLab_Insulation_Val", 90, 7, true},
    {"Percentage Withstand", "QRLab_Withstand_Val", 65, 8, false},
    {"Status", "QRLab_Status_Val", 55, 9, false},
};
constexpr TScreenColumn PrintedAnalyserColumns[] = {
    PrintedWithstandColumns[0], PrintedWithstandColumns[1], PrintedWithstandColumns[2], PrintedWithstandColumns[3], PrintedWithstandColumns[4],
    PrintedWithstandColumns[5], PrintedWithstandColumns[6], PrintedWithstandColumns[7],
    {"Maximum Percentage Withstand", "QRLab_Withstand_Val", 65, 8, false},
    PrintedWithstandColumns[9],
    {"Fault for Maximum Percentage Withstand", "QRLab_Fault_Val", 250, 11, true},
    {"Clearance Time (s)", "QRLab_ClearanceTime_Val", 55, 12, false},
};

// Each printed column of a grid column from 5 on takes the cell's colour.
void ColourWithstandCells(TFrm_ColumnReportPrint &APrint) {
  for (int k = 0; k < APrint.ColumnCount(); ++k)
    if (APrint.GridColumns[size_t(k)] >= 5)
      APrint.ColourCell(APrint.ValueShape(k), APrint.Value(k), APrint.GridColumns[size_t(k)]);
}

} // namespace

TFrm_WithstandReport_ProtAnalyserPrint::TFrm_WithstandReport_ProtAnalyserPrint()
    : TFrm_ColumnReportPrint(QStringLiteral("Frm_WithstandReport_ProtAnalyserPrint"), true,
                             ColumnsInProportion(PrintedAnalyserColumns, LandscapeWidth)) {
  UseSmallType(*this);
}

void TFrm_WithstandReport_ProtAnalyserPrint::FillRecord() {
  TFrm_ColumnReportPrint::FillRecord();
  ColourWithstandCells(*this);
}

TFrm_WithstandReport_ProtStudyPrint::TFrm_WithstandReport_ProtStudyPrint()
    : TFrm_ColumnReportPrint(QStringLiteral("Frm_WithstandReport_ProtStudyPrint"), true,
                             ColumnsInProportion(PrintedWithstandColumns, LandscapeWidth)) {
  UseSmallType(*this);
}

void TFrm_WithstandReport_ProtStudyPrint::FillRecord() {
  TFrm_ColumnReportPrint::FillRecord();
  ColourWithstandCells(*this);
}
