#include "protection/studies/coordination/Frm_WithstandReport.h"

#include "components/FormStatePersist.h"
#include "components/foundation/ColourConversions.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "foundation/ElementTypes.h"
#include "office/qvTableGrid.h"
#include "protection/models/core/CableWithstand.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResult.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResultPrint.h"
#include "protection/studies/coordination/PostProtection.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/WithstandReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <iterator>

namespace {

// The heading and cell formats of the table.
constexpr int ReportLeftOneLine = 36, ReportCentredWrapped = 21, ReportCentredOneLine = 37, ReportCellLeft = 0, ReportCellCentred = 1;

struct TReportColumn {
  const char *Heading;
  const char *Hint;
  int HeadingFormat;
  bool Stretch;
  int Width;
  int CellFormat;
};
constexpr TReportColumn BaseColumns[] = {
    {"Identifier", "", ReportLeftOneLine, true, 75, ReportCellLeft},
    {"Busbar1", "", ReportLeftOneLine, true, 75, ReportCellLeft},
    {"Busbar2", "", ReportLeftOneLine, true, 75, ReportCellLeft},
    {"Circuit Rating", "", ReportCentredWrapped, false, 50, ReportCellCentred},
    {"Conductors per Phase", "", ReportCentredWrapped, false, 60, ReportCellCentred},
    {"CSA", "Cross Sectional Area", ReportCentredWrapped, false, 70, ReportCellCentred},
    {"Conductor", "", ReportLeftOneLine, false, 80, ReportCellLeft},
    {"Insulation", "", ReportLeftOneLine, false, 90, ReportCellLeft},
    {"Percentage Withstand", "", ReportCentredWrapped, false, 65, ReportCellCentred},
    {"Status", "", ReportCentredOneLine, false, 55, ReportCellCentred},
    {"No.", "", ReportCentredOneLine, false, 0, ReportCellCentred},
};
constexpr TReportColumn AnalyserColumns[] = {
    {"Fault for Maximum Percentage Withstand", "The fault that caused maximum percentage withstand to occur", ReportLeftOneLine,
     true, 250, ReportCellLeft},
    {"Clearance Time (s)", "The time taken to clear the fault", ReportCentredWrapped, false, 55, ReportCellCentred},
};

void SetColumn(TqvTableGridConfig &config, int col, const TReportColumn &c) {
  config.ColumnInfo(col).Width = c.Width;
  config.ColumnInfo(col).Stretch = c.Stretch;
  config.ColumnInfo(col).FormatFlags = c.CellFormat;
  TqvHeadingCellInfo &heading = config.HeadingCellInfo(col, 0);
  heading.Text = QLatin1String(c.Heading);
  heading.Hint = QLatin1String(c.Hint);
  heading.FormatFlags = c.HeadingFormat;
}

// The legend texts of a cable: rating, cross-section, conductor and insulation.
struct TCableTexts {
  QString Rating, CrossSection, Conductor, Insulation;
};
TCableTexts CableTexts(const TWithstandCurve &curve) {
  std::array<QString, 16> texts;
  int rows = 0;
  curve.DescribeForLegend(texts, rows);
  return {texts[12], texts[13], texts[14], texts[15]};
}

QPointer<TFrm_WithstandReport_ProtStudy> &ProtStudyReport() {
  static QPointer<TFrm_WithstandReport_ProtStudy> report;
  return report;
}

} // namespace

// --- The base window ---

TFrm_WithstandReport::TFrm_WithstandReport(QWidget *AOwner, int AGridColumns, TWithstandReportCollClass ACollClass)
    : TFrm_TableGridReport(AOwner), FGridColumns(AGridColumns), FCollClass(std::move(ACollClass)) {
  if (AGridColumns <= IdCol)
    throw EGridHighlightOptions(QStringLiteral("TFrm_WithstandReport.FormCreate: GridColumns must be greater than 10."));
  setObjectName(QStringLiteral("Frm_WithstandReport"));
  setWindowTitle(QLatin1String(Caption));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Chk_AllElements = new QCheckBox(QStringLiteral("Include cables with insufficient withstand data."), this);
  Chk_AllElements->setObjectName(QStringLiteral("Chk_AllElements"));
  ToolBar1->addSeparator();
  ToolBar1->addWidget(Chk_AllElements);
  connect(Chk_AllElements, &QCheckBox::clicked, this, [this] { Chk_AllElementsClick(); });
  FormStatePersist1->OnRestoreExtraData = [this, restore = FormStatePersist1->OnRestoreExtraData](TFormStatePersist &AState) {
    if (restore)
      restore(AState);
    Chk_AllElements->setChecked(AState.ReadValue(QStringLiteral("AllElements"), false));
  };
  FormStatePersist1->OnSaveExtraData = [this, save = FormStatePersist1->OnSaveExtraData](TFormStatePersist &AState) {
    if (save)
      save(AState);
    AState.WriteValue(QStringLiteral("AllElements"), Chk_AllElements->isChecked());
  };
}

TFrm_WithstandReport::~TFrm_WithstandReport() = default;

TqvTableGridConfig TFrm_WithstandReport::GetGridConfig() const {
  TqvTableGridConfig config(FGridColumns, 1, IdCol, clBtnFace);
  for (int col = 0; col < int(std::size(BaseColumns)); ++col)
    SetColumn(config, col, BaseColumns[col]);
  config.HeadingRowInfo(0).Height = 36;
  config.Title.Visible = true;
  config.Title.Text = windowTitle().left(120);
  config.OddRowColour = config.EvenRowColour = clInfoBk;
  return config;
}

void TFrm_WithstandReport::LoadWindow(TNetDiagWin *ANetWin) {
  if (!FCollClass)
    throw EGridHighlightOptions(QStringLiteral("TFrm_WithstandReport.LoadWindow: the withstand report class must be defined."));
  if (!ANetWin)
    throw EGridHighlightOptions(QStringLiteral("TFrm_WithstandReport.LoadWindow: ANetWin must be defined."));
  TFrm_TableGridReport::BindToDiagram(*ANetWin);
}

void TFrm_WithstandReport::CreateGrid() {
  auto *grid = new TqvTableGrid(nullptr, GetGridConfig());
  grid->setObjectName(QStringLiteral("ReportGrid"));
  SetGrid(grid);
  // Taken into a panel that is already shown, the grid shows when told.
  grid->show();
}

void TFrm_WithstandReport::LoadCollection() {
  TNetDiagWin *window = DiagramWindow();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The hourglass goes on every path; the collection puts its progress bar away itself.
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  FCollection = FCollClass(window->NetworkID(), ProgressBar, window->DataStateID());
  FCollection->Load(tcCable);
  LoadResults();
  FCollection->SetIncludeAll(Chk_AllElements->isChecked());
}

void TFrm_WithstandReport::FillGrid() {
  if (!FCollection)
    LoadCollection();
  FillRows();
}

void TFrm_WithstandReport::Chk_AllElementsClick() {
  if (!FCollection)
    return;
  FCollection->SetIncludeAll(Chk_AllElements->isChecked());
  FillRows();
}

void TFrm_WithstandReport::FillRows() {
  TqvTableGrid &grid = *Grid();
  const int count = FCollection->Count();
  grid.SetNumberOfRows(std::max(1, count));
  grid.Clear();
  const bool all = Chk_AllElements->isChecked();
  for (int i = 0; i < count; ++i) {
    TWithstandReportItem &item = *FCollection->GetItem(i);
    if (!all && !item.HasWithstandData())
      continue;
    const int row = grid.FixedRows() + i;
    const TWithstandCurve &curve = item.Curve();
    const auto *cable = dynamic_cast<const TWithstandCurve_Cable *>(&curve);
    const TCableTexts texts = CableTexts(curve);
    grid.SetCellAsString(0, row, curve.Name);
    grid.SetCellAsString(1, row, curve.BusbarName);
    grid.SetCellAsString(2, row, cable ? cable->FarBusbarName : QString());
    grid.SetCellAsString(3, row, texts.Rating);
    grid.SetCellAsInteger(4, row, curve.NumberInParallel);
    grid.SetCellAsString(5, row, texts.CrossSection);
    grid.SetCellAsString(6, row, texts.Conductor);
    grid.SetCellAsString(7, row, texts.Insulation);
    if (item.HasWithstandData()) {
      const QString explanation = WithstandStatusDescription(item.GetStatus());
      grid.SetCellAsString(8, row, WithstandPercentText(item.GetPercentage()));
      grid.SetCellHint(8, row, explanation);
      grid.SetCellAsString(9, row, WithstandStatusName(item.GetStatus()));
      grid.SetCellColour(9, row, WithstandStatusColour(item.GetStatus()));
      grid.SetCellHint(9, row, explanation);
    } else {
      for (int col = 5; col <= 7; ++col)
        if (grid.GetCellAsString(col, row).isEmpty()) {
          grid.SetCellColour(col, row, clInactiveBorder);
          grid.SetCellHint(col, row, QStringLiteral("Data is not available"));
        }
      grid.SetCellAsString(8, row, QString());
      for (int col = 8; col <= 9; ++col) {
        grid.SetCellColour(col, row, clInactiveBorder);
        grid.SetCellHint(col, row, QLatin1String(InsufficientData));
      }
    }
    grid.SetCellAsInteger(IdCol, row, i);
    AfterFillRow(item, row);
  }
}

TWithstandReportItem *TFrm_WithstandReport::SelectedItem() const {
  if (!FCollection || FCollection->Count() == 0 || !Grid())
    return nullptr;
  const int index = Grid()->SelectedID();
  return index >= 0 && index < FCollection->Count() ? FCollection->GetItem(index) : nullptr;
}

void TFrm_WithstandReport::GetSelectedElement(int &ATypeCode, int &ASeqNo) {
  TFrm_TableGridReport::GetSelectedElement(ATypeCode, ASeqNo);
  if (const TWithstandReportItem *item = SelectedItem()) {
    ATypeCode = item->Curve().Typecode;
    ASeqNo = item->Curve().SeqNo;
  }
}

void TFrm_WithstandReport::AddSpreadsheetHeader(QStringList &ALines) {
  if (!DiagramWindow())
    return;
  TProtSurveyHeader header = SurveyHeaderOf(*DiagramWindow(), GetStudyName());
  header.NetworkName = header.NetworkName.left(54);
  header.DataStateName = header.DataStateName.left(57);
  ALines << header.TitleLine(QStringLiteral("Cable Withstand Report")) << header.ProducedLine(QStringLiteral("Produced on "))
         << QString() << QStringLiteral("Network Name: ") + header.NetworkName
         << QStringLiteral("Data State Name: ") + header.DataStateName << QStringLiteral("Study Name: ") + header.StudyName;
}

// --- The fault survey's report ---

TFrm_WithstandReportProtAnalyser::TFrm_WithstandReportProtAnalyser(QWidget *AOwner)
    : TFrm_WithstandReport(AOwner, 13, [](int net, QProgressBar *bar, int state) -> std::unique_ptr<TWithstandReportColl> {
        return std::make_unique<TWithstandReportColl_ProtAnalyser>(net, bar, state);
      }) {
  setObjectName(QStringLiteral("Frm_WithstandReportProtAnalyser"));
  TBut_General = AddToolCommand(QStringLiteral("TBut_General"), QStringLiteral("Detailed &Study"), QString(),
                                [this] { TBut_GeneralClick(); }, ToolBar1->actions().value(0));
}

TTableGridPrintFormClass TFrm_WithstandReportProtAnalyser::GetPrintFormClass() const {
  return [] { return std::make_unique<TFrm_WithstandReport_ProtAnalyserPrint>(); };
}

TqvTableGridConfig TFrm_WithstandReportProtAnalyser::GetGridConfig() const {
  TqvTableGridConfig config = TFrm_WithstandReport::GetGridConfig();
  config.HeadingCellInfo(8, 0).Text = QStringLiteral("Maximum Percentage Withstand");
  config.HeadingCellInfo(8, 0).FormatFlags = ReportCentredWrapped;
  SetColumn(config, 11, AnalyserColumns[0]);
  SetColumn(config, 12, AnalyserColumns[1]);
  config.HeadingRowInfo(0).Height = 42;
  return config;
}

TFrm_ProtFaultSurveyResult *TFrm_WithstandReportProtAnalyser::SurveyWindow() const {
  return DiagramWindow() ? qobject_cast<TFrm_ProtFaultSurveyResult *>(
                               FindResultForm(*DiagramWindow(), TWithstandReportColl_ProtAnalyser::SurveyStudyType))
                         : nullptr;
}

void TFrm_WithstandReportProtAnalyser::LoadWindow(TNetDiagWin *ANetWin) {
  if (!ANetWin || !qobject_cast<TFrm_ProtFaultSurveyResult *>(
                      FindResultForm(*ANetWin, TWithstandReportColl_ProtAnalyser::SurveyStudyType)))
    throw EGridHighlightOptions(
        QStringLiteral("TFrm_WithstandReportProtAnalyser.LoadWindow: Protection Analyser Form must be assigned"));
  TFrm_WithstandReport::LoadWindow(ANetWin);
  if (TFrm_ProtFaultSurveyResult *survey = SurveyWindow())
    TBut_General->setToolTip(survey->actRunCalc->toolTip());
}

void TFrm_WithstandReportProtAnalyser::LoadResults() {
  LoadAnalyserWithstandResults(*Collection(), DiagramWindow()->ShownStudySeq());
}

void TFrm_WithstandReportProtAnalyser::AfterFillRow(TWithstandReportItem &AItem, int ARow) {
  TqvTableGrid &grid = *Grid();
  const auto &item = static_cast<TWithstandReportItem_ProtAnalyser &>(AItem);
  TFrm_ProtFaultSurveyResult *survey = SurveyWindow();
  const int index = item.GetFaultIndex();
  const bool reached = item.HasWithstandData() && item.GetStatus() > 1 && survey && survey->Faults() &&
                       index >= 0 && index < survey->Faults()->Count();
  if (!reached) {
    for (int col : {11, 12}) {
      grid.SetCellAsString(col, ARow, QString());
      grid.SetCellColour(col, ARow, clInactiveBorder);
      grid.SetCellHint(col, ARow, QLatin1String(InsufficientData));
    }
    return;
  }
  const TProtFault &fault = survey->Faults()->GetItem(index);
  const QString explanation = WithstandStatusDescription(item.GetStatus());
  grid.SetCellAsString(11, ARow, fault.Params.GetFaultTypeText() + QStringLiteral(" at ") + fault.GetLocationText(true));
  grid.SetCellAsString(12, ARow, QString::number(fault.Results.StudyDuration, 'f', 3));
  grid.SetCellHint(11, ARow, explanation);
  grid.SetCellHint(12, ARow, explanation);
  constexpr int UnclearedStatus = 6;
  if ((item.GetStatus() & 127) == UnclearedStatus) {
    grid.SetCellColour(12, ARow, WithstandStatusColour(UnclearedStatus));
    grid.SetCellAsString(12, ARow, WithstandStatusName(UnclearedStatus));
  }
}

void TFrm_WithstandReportProtAnalyser::TBut_GeneralClick() {
  const auto *item = static_cast<TWithstandReportItem_ProtAnalyser *>(SelectedItem());
  TFrm_ProtFaultSurveyResult *survey = SurveyWindow();
  if (!item || !item->HasWithstandData() || !survey || !survey->Grid())
    return;
  survey->Grid()->SetSelectedID(item->GetFaultIndex());
  survey->actRunCalcExecute();
}

void TFrm_WithstandReportProtAnalyser::showEvent(QShowEvent *AEvent) {
  TFrm_WithstandReport::showEvent(AEvent);
  if (TFrm_ProtFaultSurveyResult *survey = SurveyWindow())
    survey->hide();
}

void TFrm_WithstandReportProtAnalyser::FormClose() {
  TFrm_WithstandReport::FormClose();
  if (TFrm_ProtFaultSurveyResult *survey = SurveyWindow())
    survey->show();
}

// --- The protection study's report ---

TFrm_WithstandReport_ProtStudy::TFrm_WithstandReport_ProtStudy(QWidget *AOwner)
    : TFrm_WithstandReport(AOwner, 11, [](int net, QProgressBar *bar, int state) -> std::unique_ptr<TWithstandReportColl> {
        return std::make_unique<TWithstandReportColl_ProtStudy>(net, bar, state);
      }) {
  if (!PostProtectionStudy())
    throw EGridHighlightOptions(
        QStringLiteral("Frm_PostProtectionWithstandReport: The PostProtectionStudy object must be assigned."));
  setObjectName(QStringLiteral("Frm_WithstandReport_ProtStudy"));
  setAttribute(Qt::WA_DeleteOnClose);
}

TFrm_WithstandReport_ProtStudy::~TFrm_WithstandReport_ProtStudy() = default;

TTableGridPrintFormClass TFrm_WithstandReport_ProtStudy::GetPrintFormClass() const {
  return [] { return std::make_unique<TFrm_WithstandReport_ProtStudyPrint>(); };
}

void TFrm_WithstandReport_ProtStudy::LoadWindow(TNetDiagWin *ANetWin) {
  TFrm_WithstandReport::LoadWindow(ANetWin);
  if (TPostProtectionStudy *study = PostProtectionStudy()) {
    study->HideControlPanel();
    study->ClearStatusMarks();
  }
}

void TFrm_WithstandReport_ProtStudy::LoadResults() {
  TPostProtectionStudy *study = PostProtectionStudy();
  if (!study)
    return;
  TWithstandCurveColl &curves = Collection()->Characteristics();
  for (int i = 0; i < curves.Count(); ++i)
    curves.GetItem(i)->LoadPeakResults(study->GetStudySeq(), study->StageCount());
}

void TFrm_WithstandReport_ProtStudy::GridDblClick() {
  int typeCode = -1, seqNo = -1;
  GetSelectedElement(typeCode, seqNo);
  if (typeCode > 0 && DiagramWindow())
    if (TPostProtectionStudy *study = PostProtectionStudy())
      study->ShowElementProperty(typeCode, seqNo);
}

void TFrm_WithstandReport_ProtStudy::FormClose() {
  TFrm_WithstandReport::FormClose();
  if (TPostProtectionStudy *study = PostProtectionStudy()) {
    study->ShowControlPanel();
    study->MarkHighlight(true);
  }
}

void ShowProtStudyWithstandReport(TNetDiagWin &AWindow) {
  QPointer<TFrm_WithstandReport_ProtStudy> &report = ProtStudyReport();
  if (!report) {
    auto made = std::make_unique<TFrm_WithstandReport_ProtStudy>(&AWindow);
    made->LoadWindow(&AWindow);
    report = made.release();
  }
  report->show();
  report->raise();
}
