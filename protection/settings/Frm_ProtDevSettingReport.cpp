#include "protection/settings/Frm_ProtDevSettingReport.h"

#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "foundation/ElementTypes.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/qvTableGrid.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/settings/Frm_ProtDevSettingReportPrint.h"
#include "protection/settings/Frm_StudyProtDevSettingReport.h"
#include "protection/settings/ProtSettingWord.h"
#include "office/MSWord.h"
#include "protection/settings/core/ProtDevSettingColl.h"
#include "shell/StudyEntryPoints.h"
#include "shell/ShellDiagramWindow.h"

#include <QCoreApplication>
#include <QDate>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

#include <iterator>

namespace {

constexpr const char *ReportTitle = "Protection Setting Report";

// A column of the table: its headings in the three rows, width, cell alignment and whether
// it takes a share of the spare width.
struct TSettingColumn {
  const char *Headings[3];
  int Width;
  int CellFlags;
  bool Stretch;
};
constexpr TSettingColumn SettingColumns[] = {
    {{"Busbar / Switchboard Description", "", ""}, 100, DT_LEFT, true},
    {{"Circuit Description", "", ""}, 100, DT_LEFT, true},
    {{"Device", "Description", ""}, 100, DT_LEFT, true},
    {{"", "Type", ""}, 100, DT_LEFT, true},
    {{"", "Rating", ""}, 50, DT_CENTER, false},
    {{"", "CT Ratio", ""}, 50, DT_CENTER, false},
    {{"", "Setting", "Overcurrent"}, 100, DT_LEFT, true},
    {{"", "", "Earth Fault"}, 75, DT_LEFT, true},
    {{"ID", "", ""}, 0, DT_LEFT, false},
};

// The heading cells that span: (column, row, further columns, further rows, flags).
struct TSettingHeading {
  int Col, Row, CellsX, CellsY, Flags;
};
constexpr int LeftWrapped = DT_LEFT | DT_VCENTER | DT_WORDBREAK;
constexpr int LeftOneLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr int CentredWrapped = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
constexpr int CentredOneLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr TSettingHeading SettingHeadings[] = {
    {0, 0, 0, 2, LeftWrapped},   {1, 0, 0, 2, LeftWrapped},   {2, 0, 5, 0, CentredOneLine},
    {2, 1, 0, 1, LeftOneLine},   {3, 1, 0, 1, LeftOneLine},   {4, 1, 0, 1, CentredWrapped},
    {5, 1, 0, 1, CentredWrapped}, {6, 1, 1, 0, CentredOneLine}, {6, 2, 0, 0, CentredOneLine},
    {7, 2, 0, 0, CentredOneLine}, {8, 0, 0, 2, CentredOneLine},
};

} // namespace

TFrm_ProtDevSettingReport::TFrm_ProtDevSettingReport(QWidget *AOwner) : TFrm_TableGridReport(AOwner) {
  setObjectName(QStringLiteral("Frm_ProtDevSettingReport"));
  setWindowTitle(QLatin1String(ReportTitle));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(760, 420);
  // Exit leaves the diagram's results display, which closes its result windows with this one.
  ToolBar1->addSeparator();
  TBut_Exit = AddToolCommand(QStringLiteral("TBut_Exit"), QStringLiteral("E&xit"),
                             QStringLiteral("Leave the results display and close its windows"), [this] { TBut_ExitClick(); });
}

void TFrm_ProtDevSettingReport::TBut_ExitClick() {
  if (TNetDiagWin *window = DiagramWindow())
    window->ClearDiagramResults(true);
  else
    close();
}

TFrm_ProtDevSettingReport::~TFrm_ProtDevSettingReport() = default;

TqvTableGridConfig TFrm_ProtDevSettingReport::GridConfig() {
  TqvTableGridConfig config(int(std::size(SettingColumns)), HeadingRows, IdCol, clBtnFace);
  for (int col = 0; col < int(std::size(SettingColumns)); ++col) {
    const TSettingColumn &column = SettingColumns[col];
    config.ColumnInfo(col).Width = column.Width;
    config.ColumnInfo(col).FormatFlags = column.CellFlags;
    config.ColumnInfo(col).Stretch = column.Stretch;
    for (int row = 0; row < HeadingRows; ++row)
      config.HeadingCellInfo(col, row).Text = QLatin1String(column.Headings[row]);
  }
  for (const TSettingHeading &h : SettingHeadings) {
    TqvHeadingCellInfo &cell = config.HeadingCellInfo(h.Col, h.Row);
    cell.CellsX = h.CellsX;
    cell.CellsY = h.CellsY;
    cell.FormatFlags = h.Flags;
  }
  config.Title.Visible = true;
  config.Title.Text = QLatin1String(ReportTitle);
  // The first, third, ... data rows in the window's colour, the others in the hint colour.
  config.EvenRowColour = clWindow;
  config.OddRowColour = clInfoBk;
  return config;
}

QString TFrm_ProtDevSettingReport::GetStudyName() const {
  return DiagramWindow() ? DiagramWindow()->StudyTitle() : QString();
}

void TFrm_ProtDevSettingReport::CreateGrid() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  FDevices = std::make_unique<TProtDevSettingColl>(window->NetworkID(), window->ShownStudySeq(), window->DataStateID());
  auto *grid = new TqvTableGrid(nullptr, GridConfig());
  grid->setObjectName(QStringLiteral("ReportGrid"));
  grid->hide();
  SetGrid(grid);
}

void TFrm_ProtDevSettingReport::ShowProgress(int APosition, int ACount) {
  if (APosition < 0) {
    ProgressBar->hide();
    return;
  }
  if (APosition == 0) {
    ProgressBar->setRange(0, std::max(1, ACount));
    ProgressBar->show();
  }
  ProgressBar->setValue(APosition);
}

void TFrm_ProtDevSettingReport::FillGrid() {
  if (!FDevices)
    return;
  FDevices->LoadForReport([this](int APosition, int ACount) { ShowProgress(APosition, ACount); });
  TqvTableGrid &grid = *Grid();
  grid.show();
  grid.SetNumberOfRows(FDevices->Count());
  for (int i = 0; i < FDevices->Count(); ++i)
    FillRow(grid.FixedRows() + i, i, *FDevices->GetItem(i));
  FPrintForm = std::make_unique<TFrm_ProtDevSettingReportPrint>();
  TNetDiagWin *window = DiagramWindow();
  FPrintForm->Prepare(*FDevices, DatabaseFullName(), GetStudyName(), window ? window->DataStateName() : QString(),
                      window ? window->NetworkName() : QString());
}

QString TFrm_ProtDevSettingReport::DatabaseFullName() {
  return ProgramSettings.NetDBPath.Text() + ProgramSettings.NetworkDB.Text();
}

void TFrm_ProtDevSettingReport::PublishInWord() {
  TNetDiagWin *window = DiagramWindow();
  const TProtSettingSheetNames names{DatabaseFullName(), window ? window->NetworkName() : QString(),
                                     window ? window->DataStateName() : QString(), GetStudyName()};
  TMSWord word;
  const QString path = PublishProtSettingSheets(word, *FDevices, TemplateFolder(), names,
                                                [this](int APosition, int ACount) { ShowProgress(APosition, ACount); });
  // The writer hands the saved sheets over to be opened as it closes; without them nothing.
  if (path.isEmpty())
    word.Quit();
  ProgressBar->hide();
}

void TFrm_ProtDevSettingReport::SetupGridActions() {
  if (FPrintForm) {
    Grid()->SetPrintProc([this] { FPrintForm->Print(); });
    Grid()->SetPrintPreviewProc([this] { FPrintForm->Preview(); });
    Grid()->SetSendToWordProc([this] { PublishInWord(); });
  }
  TFrm_TableGridReport::SetupGridActions();
}

void TFrm_ProtDevSettingReport::FillRow(int ARow, int AIndex, const TProtDevSettingInfo &ADevice) {
  TqvTableGrid &grid = *Grid();
  grid.SetCellAsString(0, ARow, ADevice.Busbar->GetCaption());
  grid.SetCellAsString(1, ARow, ADevice.GetCircuitCaption());
  grid.SetCellAsString(2, ARow, ADevice.GetCaption());
  grid.SetCellAsString(3, ARow, ADevice.GetLibraryText());
  const auto *settings = dynamic_cast<const TProtDevSettingInfo_OCEF *>(&ADevice);
  // A relay has no rating of its own; a fuse, MCCB or MCB no CT or settings.
  if (ADevice.IsRelay())
    grid.SetCellColour(4, ARow, clInactiveBorder);
  else
    grid.SetCellAsString(4, ARow, ADevice.RatingText);
  if (settings) {
    grid.SetCellAsString(5, ARow, settings->CTRatio);
    const auto setting = [&](int ACol, bool APresent, const QString &AText) {
      if (APresent)
        grid.SetCellAsString(ACol, ARow, AText);
      else
        grid.SetCellColour(ACol, ARow, clInactiveBorder);
    };
    setting(6, settings->OverCurrentPresent, settings->OverCurrentLine);
    setting(7, settings->EarthFaultPresent, settings->EarthFaultLine);
  } else {
    for (int col = 5; col <= 7; ++col)
      grid.SetCellColour(col, ARow, clInactiveBorder);
  }
  grid.SetCellAsInteger(IdCol, ARow, AIndex);
}

void TFrm_ProtDevSettingReport::GetSelectedElement(int &ATypeCode, int &ASeqNo) {
  TFrm_TableGridReport::GetSelectedElement(ATypeCode, ASeqNo);
  if (!Grid() || !FDevices || Grid()->NumberOfRows() == 0)
    return;
  if (const TProtDevSettingInfo *device = FDevices->GetItem(Grid()->SelectedID())) {
    ATypeCode = device->TypeCode;
    ASeqNo = device->SeqNo;
  }
}

QString TFrm_ProtDevSettingReport::NetworkRecordText(const QString &AField) const {
  if (!DiagramWindow())
    return {};
  TTable network(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, DiagramWindow()->NetworkID()));
  if (!network.Exists())
    return {};
  network.SetReadOnly(true);
  network.Open();
  return network.Locate(QStringLiteral("RECTYPE"), {1}) ? network.FieldByName(AField).AsString() : QString();
}

void TFrm_ProtDevSettingReport::AddSpreadsheetHeader(QStringList &ALines) {
  ALines << QStringLiteral("KAVRO Protection Setting Report by Quarnel. KAVRO Version: %1.")
                .arg(QCoreApplication::applicationVersion());
  ALines << QStringLiteral("Produced on ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                QStringLiteral(" by ") + ProgramSettings.UserName.Text().left(12).trimmed() +
                QStringLiteral(" from data set up on ") + NetworkRecordText(QStringLiteral("RECDATE")) +
                QStringLiteral(" by ") + NetworkRecordText(QStringLiteral("CHANGE_ID")).left(12).trimmed();
  ALines << QString();
  ALines << QStringLiteral("Network Name: ") + (DiagramWindow() ? DiagramWindow()->NetworkName() : QString());
  ALines << QStringLiteral("Data State Name: ") + (DiagramWindow() ? DiagramWindow()->DataStateName() : QString());
}

void InstallProtSettingReport() {
  SetStudyEntryPoint(QStringLiteral("ShowProtSettingForm"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowProtSettingForm(*diagram, studySeq > 0 ? studySeq : NewStudySeq);
  });
  RegisterResultForm(TFrm_StudyProtDevSettingReport::SettingReportStudyType, [](TNetDiagWin &window) -> QWidget * {
    auto form = std::make_unique<TFrm_ProtDevSettingReport>(&window);
    form->BindToDiagram(window);
    return form.release();
  });
}
