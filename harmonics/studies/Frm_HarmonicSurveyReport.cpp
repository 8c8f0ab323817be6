#include "harmonics/studies/Frm_HarmonicSurveyReport.h"

#include "components/FormStatePersist.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/FormRoutines.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "harmonics/results/HarmImpedanceBlob.h"
#include "harmonics/studies/BusHarmImpedanceColl.h"
#include "harmonics/studies/Frm_HarmonicSurveyReportPrint.h"
#include "harmonics/studies/HarmonicGraphLegend.h"
#include "harmonics/studies/HarmonicGraphs.h"
#include "harmonics/studies/HarmonicSurveyHighlightOptions.h"
#include "harmonics/studies/zrHarmonicGraphBox.h"
#include "network/core/SpecialLineDraw.h"
#include "office/MSWord.h"
#include "office/qvTableGrid.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"
#include "studies/StudyTables.h"
#include "studies/reports/BusbarReportRows.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int TextContext = 8024;
constexpr int HeadingRowHeight = 22;
constexpr int CentredWrapped = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
constexpr int LeftWrapped = DT_LEFT | DT_VCENTER | DT_WORDBREAK;
constexpr const char *GridWidthValue = "GridWidth";
constexpr int DefaultGridWidth = 325;

// A heading cell of the table: (column, row, text, further columns, further rows, flags).
struct TSurveyHeading {
  int Col, Row;
  const char *Text;
  int CellsX, CellsY, Flags;
};
// Column 2's first heading is the impedance heading, set when the table is made.
constexpr TSurveyHeading SurveyHeadings[] = {
    {0, 0, "Busbar", 1, 0, CentredWrapped},
    {0, 1, "Identifier", 0, 0, LeftWrapped},
    {1, 1, "Rated kV", 0, 0, CentredWrapped},
    {2, 0, "", 1, 0, CentredWrapped},
    {2, 1, "Min.", 0, 0, CentredWrapped},
    {3, 1, "Max.", 0, 0, CentredWrapped},
    {4, 0, "No. of Resonances", 0, 1, CentredWrapped},
    {5, 0, "SeqNo", 0, 1, CentredWrapped},
};
constexpr int SurveyWidths[] = {0, 55, 65, 65, 70, 0};

const QString DisconnectedHint =
    QStringLiteral("Driving point impedance was not calculated for this busbar as it is disconnected.");

} // namespace

TFrm_HarmonicSurveyReport::TFrm_HarmonicSurveyReport(QWidget *AOwner)
    : TFrm_TableGridReport(AOwner), FLineDraw(std::make_unique<TSpecialLineDraw>()) {
  setObjectName(QStringLiteral("Frm_HarmonicSurveyReport"));
  setWindowTitle(QStringLiteral("Harmonic Survey Report"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(900, 520);
  BuildControls();
}

TFrm_HarmonicSurveyReport::~TFrm_HarmonicSurveyReport() = default;

void TFrm_HarmonicSurveyReport::BuildControls() {
  ToolBar1->addSeparator();
  const auto button = [this](QToolButton *&AButton, const char *AName, const char *AText, const QString &AHint) {
    AButton = AddToolCommand(QLatin1String(AName), QLatin1String(AText), AHint, {});
  };
  button(TBut_ExportZ, "TBut_ExportZ", "Export Z", QStringLiteral("Export Driving Point Impedances to csv file"));
  ToolBar1->addSeparator();
  button(Tbut_ImpedanceStudy, "Tbut_ImpedanceStudy", "Impedance Study", QString());
  ToolBar1->addSeparator();
  button(TBut_Exit, "TBut_Exit", "E&xit", QStringLiteral("Exit Harmonic Impedance Mode"));

  PuMenu_ExportImpedance = MakeImpedanceExportMenu(this, miImpedanceAngle, miImpedanceMagnitude);

  kdSplitter1 = new QSplitter(Qt::Horizontal, Panel3);
  kdSplitter1->setObjectName(QStringLiteral("kdSplitter1"));
  kdSplitter1->setChildrenCollapsible(false);
  Pan_Grid = new QWidget(kdSplitter1);
  Pan_Grid->setObjectName(QStringLiteral("Pan_Grid"));
  Pan_Grid->setMinimumWidth(180);
  (new QVBoxLayout(Pan_Grid))->setContentsMargins(0, 0, 0, 0);
  Pan_Graph = new QWidget(kdSplitter1);
  Pan_Graph->setObjectName(QStringLiteral("Pan_Graph"));
  Pan_Graph->setMinimumWidth(200);
  Pan_Graph->setAutoFillBackground(true);
  QPalette palette = Pan_Graph->palette();
  palette.setColor(QPalette::Window, ColourToQColor(ProgramSettings.GraphBgColour));
  Pan_Graph->setPalette(palette);
  (new QVBoxLayout(Pan_Graph))->setContentsMargins(0, 0, 0, 0);
  kdSplitter1->addWidget(Pan_Grid);
  kdSplitter1->addWidget(Pan_Graph);
  kdSplitter1->setStretchFactor(1, 1);
  Panel3->layout()->addWidget(kdSplitter1);
  Pan_Grid->resize(DefaultGridWidth, Pan_Grid->height());
  kdSplitter1->setSizes({DefaultGridWidth, width() - DefaultGridWidth});

  FGraphBox = std::make_unique<TzrHarmonicGraphBox>(Pan_Graph);
  FGraphBox->SetBackgroundColour(ProgramSettings.GraphBgColour);
  FGraphBox->LegendRoutine = [this](QPainter &ACanvas, int AOneColumn, int, bool ABlackAndWhite, double AScale,
                                    const QRect &ARect) {
    PrintLegend(ACanvas, AOneColumn != 0, ARect, AScale, ABlackAndWhite);
  };

  // The grid's width is kept with the report's settings.
  const auto restore = FormStatePersist1->OnRestoreExtraData;
  FormStatePersist1->OnRestoreExtraData = [this, restore](TFormStatePersist &AState) {
    if (restore)
      restore(AState);
    const int gridWidth = std::max(180, AState.ReadValue(QLatin1String(GridWidthValue), DefaultGridWidth));
    kdSplitter1->setSizes({gridWidth, std::max(200, width() - gridWidth)});
  };
  const auto save = FormStatePersist1->OnSaveExtraData;
  FormStatePersist1->OnSaveExtraData = [this, save](TFormStatePersist &AState) {
    if (save)
      save(AState);
    AState.WriteValue(QLatin1String(GridWidthValue), Pan_Grid->width());
  };

  connect(TBut_ExportZ->defaultAction(), &QAction::triggered, this,
          [this] { PopupMenuBelowControl(*PuMenu_ExportImpedance, *TBut_ExportZ); });
  connect(miImpedanceAngle, &QAction::triggered, this, [this] {
    if (FBusbars)
      FBusbars->ExportAngles(ProgressBar);
  });
  connect(miImpedanceMagnitude, &QAction::triggered, this, [this] {
    if (FBusbars)
      FBusbars->ExportMagnitudes(ProgressBar);
  });
  connect(TBut_Exit->defaultAction(), &QAction::triggered, this, &TFrm_HarmonicSurveyReport::TBut_ExitClick);
  disconnect(But_Close, &QPushButton::clicked, this, &QWidget::close);
  connect(But_Close, &QPushButton::clicked, this, &QWidget::hide);
}

void TFrm_HarmonicSurveyReport::TBut_ExitClick() {
  if (TNetDiagWin *window = DiagramWindow())
    window->ClearDiagramResults(true);
  else
    close();
}

void TFrm_HarmonicSurveyReport::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  TQuery query{QString(WorkingDBAlias)};
  query.SetSQL({QStringLiteral("SELECT EXTRADATA1, INTVAL1, REALVAL1, REALVAL2 FROM ") +
                    SqlIdentifier(ADiagramWindow.GetSRTableName()),
                QStringLiteral("WHERE (RECTYPE=0) AND (NETID=:NID) AND (STATEID=:SID) AND (STUDYTYPE=:STYPE) AND "
                               "(STUDYSEQ=:SSEQ)")});
  query.ParamByName(QStringLiteral("NID")).SetAsInteger(ADiagramWindow.NetworkID());
  query.ParamByName(QStringLiteral("SID")).SetAsInteger(ADiagramWindow.DataStateID());
  query.ParamByName(QStringLiteral("STYPE")).SetAsInteger(stHarmonicImpedance);
  query.ParamByName(QStringLiteral("SSEQ")).SetAsInteger(ADiagramWindow.ShownStudySeq());
  query.Open();
  if (query.RecordCount() != 1)
    throw EGridHighlightOptions(
        QStringLiteral("TFrm_HarmonicSurveyReport.LoadWindow: Unable to locate harmonic survey record."));
  query.First();
  FN = std::clamp(query.FieldByName(QStringLiteral("INTVAL1")).AsInteger(), 0, ImpedanceMaxPoints);
  FHarmonicMin = float(query.FieldByName(QStringLiteral("REALVAL1")).AsFloat());
  FHarmonicMax = float(query.FieldByName(QStringLiteral("REALVAL2")).AsFloat());
  FHarmonics.assign(size_t(FN), 0.0f);
  int offset = 0;
  ReadSinglesFromBlob(query.FieldByName(QStringLiteral("EXTRADATA1")).AsBytes(), FN, FHarmonics.data(), offset);
  if (QAction *study = ADiagramWindow.MainWindow().Command(QStringLiteral("SBut_Impedance"))) {
    Tbut_ImpedanceStudy->defaultAction()->setToolTip(study->toolTip());
    connect(Tbut_ImpedanceStudy->defaultAction(), &QAction::triggered, study, &QAction::trigger, Qt::UniqueConnection);
  }
  TFrm_TableGridReport::BindToDiagram(ADiagramWindow);
}

TqvTableGridConfig TFrm_HarmonicSurveyReport::GridConfig(int AIdentifierWidth, const QString &AImpedanceHeading) {
  TqvTableGridConfig config(int(std::size(SurveyWidths)), HeadingRows, IdCol, clBtnFace);
  for (int col = 0; col < int(std::size(SurveyWidths)); ++col) {
    TqvColumnInfo &column = config.ColumnInfo(col);
    column.Width = col == 0 ? AIdentifierWidth : SurveyWidths[col];
    column.FormatFlags = col == 0 ? DT_LEFT : DT_CENTER;
    column.Stretch = false;
  }
  for (int row = 0; row < HeadingRows; ++row)
    config.HeadingRowInfo(row).Height = HeadingRowHeight;
  for (const TSurveyHeading &h : SurveyHeadings) {
    TqvHeadingCellInfo &cell = config.HeadingCellInfo(h.Col, h.Row);
    cell.Text = h.Col == 2 && h.Row == 0 ? AImpedanceHeading : QLatin1String(h.Text);
    cell.CellsX = h.CellsX;
    cell.CellsY = h.CellsY;
    cell.FormatFlags = h.Flags;
  }
  config.Title.Visible = false;
  config.Title.Text = QStringLiteral("Harmonic Survey Report");
  config.EvenRowColour = clWindow;
  config.OddRowColour = clInfoBk;
  return config;
}

void TFrm_HarmonicSurveyReport::CreateGrid() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  auto busbars = std::make_unique<TBusHarmImpedanceColl>(FN);
  busbars->Load(window->NetworkID(), window->DataStateID(), window->ShownStudySeq(), ProgressBar);
  FBusbars = std::move(busbars);
  FImpedanceHeading = GetMessageText(5, TextContext, FBusbars->ConvertToOhms() ? 20 : 18);
  const QFontMetrics metrics(font());
  int widest = metrics.horizontalAdvance(QStringLiteral("Identifier"));
  for (int i = 0; i < FBusbars->Count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(FBusbars->GetItem(i)->ElementName));
  auto *grid = new TqvTableGrid(nullptr, GridConfig(widest + 12, FImpedanceHeading));
  grid->setObjectName(QStringLiteral("ReportGrid"));
  SetGrid(grid, Pan_Grid);
  FGraphBox->SetupGraph(window->NetworkID(), window->DataStateID(), 1, FN, FHarmonics.data(),
                        window->LookupStudyTitle(), FImpedanceHeading);
}

void TFrm_HarmonicSurveyReport::FillGrid() {
  if (!FBusbars || !Grid())
    return;
  const int count = FBusbars->Count();
  ProgressBar->setRange(0, std::max(1, count));
  ProgressBar->setValue(0);
  ProgressBar->show();
  Grid()->SetNumberOfRows(count);
  for (int i = 0; i < count; ++i) {
    FillRow(Grid()->FixedRows() + i, i);
    ProgressBar->setValue(i + 1);
  }
  ProgressBar->hide();
  GridClick();
}

void TFrm_HarmonicSurveyReport::FillRow(int ARow, int AIndex) {
  TqvTableGrid &grid = *Grid();
  const TBusHarmImpedance &busbar = *FBusbars->GetItem(AIndex);
  grid.SetCellAsString(0, ARow, busbar.ElementName);
  grid.SetCellAsFloat(1, ARow, busbar.RatedKv);
  // The row may have held another busbar before a refill: its own cells are set afresh.
  for (int col = 2; col <= IdCol; ++col)
    grid.ClearCell(col, ARow);
  if (busbar.MinMagnitude <= 0 || busbar.MaxMagnitude <= 0) {
    for (int col = 2; col <= IdCol; ++col) {
      grid.SetCellColour(col, ARow, DisconnectedColour);
      grid.SetCellHint(col, ARow, DisconnectedHint);
    }
    return;
  }
  grid.SetCellAsFloat(2, ARow, busbar.MinMagnitude);
  grid.SetCellAsFloat(3, ARow, busbar.MaxMagnitude);
  grid.SetCellAsInteger(4, ARow, busbar.Resonances.Count());
  grid.SetCellAsInteger(IdCol, ARow, busbar.SeqNo);
  const auto *options = dynamic_cast<const THarmonicSurveyHighlightOptions *>(HighlightOptions());
  if (options && options->Highlights(busbar.Resonances.Count()))
    grid.SetCellColour(4, ARow, options->NumResonanceColour);
}

void TFrm_HarmonicSurveyReport::GetSelectedElement(int &ATypeCode, int &ASeqNo) {
  GetSelectedBusbar(*this, ATypeCode, ASeqNo);
}

void TFrm_HarmonicSurveyReport::GridClick() {
  actFindExecute();
  if (!FBusbars || !Grid())
    return;
  FGraphBox->ClearCurves();
  if (const TBusHarmImpedance *busbar = FBusbars->GetItem(Grid()->Row() - Grid()->FixedRows()))
    FGraphBox->AddImpedance(busbar->ElementName, busbar->Pairs.data());
  FGraphBox->FinishCurves();
}

void TFrm_HarmonicSurveyReport::LoadFilterOptions(TFrm_GridHighlightingOptions &ADialog) {
  TFrm_TableGridReport::LoadFilterOptions(ADialog);
  FillGrid();
}

void TFrm_HarmonicSurveyReport::PrepareWordDocument(TMSWordDoc &ADocument) {
  if (ADocument.Tables().Count() >= 1)
    ADocument.Tables().Items(1)->InsertText(1, 3, FImpedanceHeading);
}

TGridHighlightingOptionsFormClass TFrm_HarmonicSurveyReport::GetHighlightOptionsFormClass() const {
  return [](QWidget *AOwner) -> TFrm_GridHighlightingOptions * {
    return new TFrm_HarmonicSurveyReportFilterOptions(AOwner);
  };
}

TGridHighlightOptionsClass TFrm_HarmonicSurveyReport::GetHighlightOptionsClass() const {
  return [] { return std::make_unique<THarmonicSurveyHighlightOptions>(); };
}

TTableGridPrintFormClass TFrm_HarmonicSurveyReport::GetPrintFormClass() const {
  return [] { return std::make_unique<TFrm_HarmonicSurveyReportPrint>(); };
}

void TFrm_HarmonicSurveyReport::PrintLegend(QPainter &ACanvas, bool AOneColumn, const QRect &ARect, double AScale,
                                            bool ABlackAndWhite) {
  const ThgGraph *curve = FGraphBox->GetCurve(1);
  if (!curve || curve->Pairs.empty())
    return;
  THarmonicLegendPainter legend(ACanvas, ARect, AOneColumn, AScale, ABlackAndWhite, *FLineDraw);
  const int y = ARect.top() + legend.L;
  legend.Text(legend.X, y, QStringLiteral("Driving Point Impedance Busbar"));
  legend.SampleLine(y + legend.L + legend.Hh / 2, legend.X + legend.M, ARect.left() + legend.M, curve->Colour(),
                    GraphRound(2 * AScale));
  legend.Text(legend.ValueX(), y + legend.L, curve->Name);
  legend.SecondBlock(y + 2 * legend.L, y);
  const int row = Grid() ? Grid()->Row() : 0;
  legend.Line(QStringLiteral("Minimum Harmonic Number:"), FormatRealTrimmed(3, FHarmonicMin));
  legend.Line(QStringLiteral("Maximum Harmonic Number:"), FormatRealTrimmed(3, FHarmonicMax));
  legend.Line(QStringLiteral("Minimum ") + FImpedanceHeading + QLatin1Char(':'),
              Grid() ? Grid()->GetCellAsString(2, row) : QString());
  legend.Line(QStringLiteral("Maximum ") + FImpedanceHeading + QLatin1Char(':'),
              Grid() ? Grid()->GetCellAsString(3, row) : QString());
}

// The close box only hides the report; the diagram window's close at the end of the results
// display frees it.
void TFrm_HarmonicSurveyReport::closeEvent(QCloseEvent *AEvent) {
  if (AEvent->spontaneous()) {
    AEvent->ignore();
    hide();
    return;
  }
  TFrm_TableGridReport::closeEvent(AEvent);
}

TFrm_HarmonicSurveyReport *ShowHarmonicSurveyReport(TNetDiagWin &AWindow) {
  auto report = std::make_unique<TFrm_HarmonicSurveyReport>(&AWindow);
  try {
    report->BindToDiagram(AWindow);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return nullptr;
  }
  report->show();
  return report.release();
}
