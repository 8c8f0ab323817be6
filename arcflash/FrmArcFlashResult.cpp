#include "arcflash/FrmArcFlashResult.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/ArcFlashHighlighting.h"
#include "arcflash/FrmArcFlashLabelPagePosition.h"
#include "arcflash/FrmArcFlashLabelPrint.h"
#include "arcflash/FrmArcFlashResultFilterOptions.h"
#include "arcflash/FrmArcFlashResultPrint.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/FlowToolBar.h"
#include "components/foundation/ColourConversions.h"
#include "components/reports/FrmPrinter.h"
#include "components/viewers/Frm_HTMLViewer.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "office/MSApp.h"
#include "office/qvTableGrid.h"
#include "office/qvTableGridConfig.h"
#include "shell/StudyEntryPoints.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

QString Common(int AGroup, int ANumber) { return GetArcFlashCommonMessage(AGroup, ANumber); }

// One column of the results table: its place in each edition (-1: not shown), its width and
// its heading. A heading spanning columns names the first row's message; the second row's
// message (0: none) is the column's own.
struct TResultColumnSpec {
  int Edition1, Edition2;
  int Width;
  bool Stretch;
  int Heading1; // common message of heading row 1; 0 for a column under another's heading
  int Spans;    // further columns heading row 1 covers, edition 1 and later
  int SpansLater;
  int Heading2; // common message of heading row 2; 0: heading row 1 covers both rows
};

// Rows of the column table; the incident energy, arc flash boundary and index headings are
// made with their values when the table is filled.
constexpr TResultColumnSpec ResultColumnSpecs[] = {
    {0, 0, 100, true, 10, 0, 0, 0},   {1, 1, 120, true, 12, 0, 0, 0},  {2, 2, 45, false, 16, 0, 0, 0},
    {3, 3, 50, false, 11, 0, 0, 0},   {4, 4, 58, false, 17, 0, 0, 0},  {5, 5, 58, false, 53, 1, 1, 55},
    {6, 6, 55, false, 0, 0, 0, 56},   {7, 7, 58, false, 54, 1, 1, 55}, {8, 8, 55, false, 0, 0, 0, 56},
    {9, 9, 68, false, 22, 0, 0, 0},   {10, 10, 50, false, 51, 0, 0, 0}, {11, -1, 30, false, 23, 0, 0, 0},
    {12, 11, 55, false, 25, 0, 0, 0}, {13, 12, 75, false, 24, 2, 1, 26}, {14, 13, 75, false, 0, 0, 0, 27},
    {15, -1, 75, false, 0, 0, 0, 28}, {16, 14, 0, false, 0, 0, 0, 0},
};

int ColumnOf(const TResultColumnSpec &ASpec, int AEdition) { return AEdition >= 2 ? ASpec.Edition2 : ASpec.Edition1; }

// The markers a result text carries, and the clearance texts of a fault not cleared.
bool HasMark(const QString &AText, QChar AMark) { return AText.contains(AMark); }

} // namespace

TArcFlashResultColumns TArcFlashResultColumns::ForEdition(int AEdition) {
  if (AEdition >= 2)
    return {-1, 11, 12, 13, -1, 14, 15};
  return {11, 12, 13, 14, 15, 16, 17};
}

TFrm_ArcFlashResult::TFrm_ArcFlashResult(QWidget *AOwner) : QMainWindow(AOwner, Qt::Window) {
  setObjectName(QStringLiteral("Frm_ArcFlashResult"));
  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar1 = new TFlowToolBar(central);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  layout->addWidget(ToolBar1);
  BuildToolBar();
  Pnl_TableContainer = new QWidget(central);
  Pnl_TableContainer->setObjectName(QStringLiteral("Pnl_TableContainer"));
  new QVBoxLayout(Pnl_TableContainer);
  Pnl_TableContainer->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Pnl_TableContainer, 1);
  setCentralWidget(central);
  BuildStatusPanel();
  layout->addWidget(Lab_HintText->parentWidget());
  resize(ScaleToScreenDpi(1000), ScaleToScreenDpi(560));
}

TFrm_ArcFlashResult::~TFrm_ArcFlashResult() = default;

QAction *TFrm_ArcFlashResult::NewAction(const char *AName, const QString &ACaption) {
  auto *action = new QAction(ACaption, this);
  action->setObjectName(QLatin1String(AName));
  action->setStatusTip(QString(ACaption).remove(QLatin1Char('&')));
  return action;
}

QAction *TFrm_ArcFlashResult::AddCommand(const char *AName, const QString &ACaption, const QString &AHint) {
  QAction *action = NewAction(AName, ACaption);
  if (!AHint.isEmpty())
    action->setStatusTip(AHint);
  ToolBar1->addAction(action);
  return action;
}

// A tool button whose menu of commands drops below it (a null command is a separator).
QMenu *TFrm_ArcFlashResult::AddPopupCommand(const char *AName, const QString &ACaption, const QList<QAction *> &AItems) {
  QAction *action = AddCommand(AName, ACaption);
  auto *menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PopupMenu_") + QString::fromLatin1(AName).mid(5));
  for (QAction *item : AItems) {
    if (item)
      menu->addAction(item);
    else
      menu->addSeparator();
  }
  connect(action, &QAction::triggered, this, [this, action, menu] {
    QWidget *button = ToolBar1->widgetForAction(action);
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
  });
  return menu;
}

// The printed and published outputs, shared by the tool bar's menus and the table's own.
void TFrm_ArcFlashResult::BuildOutputActions() {
  actPrintTable = NewAction("actPrintTable", QStringLiteral("&Print Report"));
  actPrintPreviewTable = NewAction("actPrintPreviewTable", QStringLiteral("Print Preview Report"));
  actPrintLabels = NewAction("actPrintLabels", QStringLiteral("Print Warning Labels for All Locations"));
  actPrintPreviewLabels = NewAction("actPrintPreviewLabels", QStringLiteral("Print Preview Warning Labels for All Locations"));
  actPrintLabel = NewAction("actPrintLabel", QStringLiteral("Print Warning Label for Selected Location"));
  actPrintPreviewLabel = NewAction("actPrintPreviewLabel", QStringLiteral("Print Preview Warning Label for Selected Location"));
  actPublishTabulonInWord = NewAction("actPublishTabulonInWord", QStringLiteral("&Publish Report in Word"));
  actPublishWarningLabelsInWord =
      NewAction("actPublishWarningLabelsInWord", QStringLiteral("Publish Warning Labels for All Locations in Word"));
  actPublishWarningLabelInWord =
      NewAction("actPublishWarningLabelInWord", QStringLiteral("Publish Warning Label for Selected Location in Word"));
  actPublishAllLabelFields =
      NewAction("actPublishAllLabelFields", QStringLiteral("Publish All Label Fields for Selected Location in Word"));
  actPublishAllLabelFields->setVisible(false);
  const std::pair<QAction *, bool> labels[] = {
      {actPrintLabels, false}, {actPrintPreviewLabels, true}, {actPrintLabel, false}, {actPrintPreviewLabel, true}};
  for (const auto &[action, preview] : labels) {
    const bool all = action == actPrintLabels || action == actPrintPreviewLabels;
    const bool shown = preview;
    connect(action, &QAction::triggered, this, [this, all, shown] {
      // A command's failure ends it with its message, the window stays as it was.
      try {
        all ? PrintLabels(shown) : PrintLabel(shown);
      } catch (const std::exception &e) {
        ShowErrorMessage(MessageOf(e));
      }
    });
  }
  connect(actPrintTable, &QAction::triggered, this, [this] { RunCommand([this] { PrintArcFlashResults(*this, false); }); });
  connect(actPrintPreviewTable, &QAction::triggered, this,
          [this] { RunCommand([this] { PrintArcFlashResults(*this, true); }); });
  connect(actPublishTabulonInWord, &QAction::triggered, this, [this] { RunCommand([this] { PublishReportInWord(); }); });
  connect(actPublishWarningLabelsInWord, &QAction::triggered, this,
          [this] { RunCommand([this] { PublishLabelsInWord(); }); });
  connect(actPublishWarningLabelInWord, &QAction::triggered, this, [this] {
    RunCommand([this] {
      const TArcFlashFault *fault = SelectedRowFault();
      if (!fault)
        return;
      const int position = AskArcFlashLabelPosition(this);
      if (position != TFrm_ArcFlashLabelPagePosition::Cancelled)
        PublishLabelsInWord(fault, position);
    });
  });
  connect(actPublishAllLabelFields, &QAction::triggered, this, [this] {
    RunCommand([this] {
      if (const TArcFlashFault *fault = SelectedRowFault())
        PublishAllLabelFields(*fault);
    });
  });
}

void TFrm_ArcFlashResult::BuildToolBar() {
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  BuildOutputActions();
  actViewSummary = AddCommand("actViewSummary", QStringLiteral("&View Detail for Selected Location"));
  connect(actViewSummary, &QAction::triggered, this, [this] { NotAvailable(QStringLiteral("The detail window of a fault location")); });
  connect(AddCommand("TBut_HighlightingOptions", QStringLiteral("Highlighting Options...")), &QAction::triggered, this,
          [this] { RunCommand([this] { ShowArcFlashHighlightingOptions(*this); }); });
  ToolBar1->addSeparator();
  connect(AddCommand("actShowPPETable", QStringLiteral("Show PPE Table")), &QAction::triggered, this,
          [this] { ShowPPETable(); });
  ToolBar1->addSeparator();
  connect(AddCommand("actViewListings", QStringLiteral("&ViewListings")), &QAction::triggered, this,
          [this] { RunCommand([this] { ViewListings(); }); });
  connect(AddCommand("actExportResults", QStringLiteral("&ExportResults"), QStringLiteral("Open Report in Spreadsheet")),
          &QAction::triggered, this, [this] { RunCommand([this] { OpenResultFile(); }); });
  connect(AddCommand("actExportAllLabelData", QStringLiteral("Export Label Data")), &QAction::triggered, this,
          [this] { RunCommand([this] { ExportLabelData(); }); });
  AddPopupCommand("TBut_PublishInWord", QStringLiteral("Publish in Word"),
                  {actPublishTabulonInWord, nullptr, actPublishWarningLabelsInWord, actPublishWarningLabelInWord,
                   actPublishAllLabelFields});
  connect(AddCommand("TBut_SaveAs", QStringLiteral("Save Results Table as...")), &QAction::triggered, this, [this] {
    if (FGrid)
      FGrid->ShowSaveAsMenu(ToolBar1->widgetForAction(findChild<QAction *>(QStringLiteral("TBut_SaveAs"))));
  });
  ToolBar1->addSeparator();
  connect(AddCommand("actConfigureOptions", QStringLiteral("Configure Study Options")), &QAction::triggered, this,
          [this] { ConfigureStudyOptions(); });
  ToolBar1->addSeparator();
  AddPopupCommand("TBut_Print", QStringLiteral("Print"), {actPrintTable, nullptr, actPrintLabels, actPrintLabel});
  AddPopupCommand("TBut_PrintPreview", QStringLiteral("Print Preview"),
                  {actPrintPreviewTable, nullptr, actPrintPreviewLabels, actPrintPreviewLabel});
  connect(AddCommand("TBut_SelectPrinter", QStringLiteral("Select Printer")), &QAction::triggered, this,
          [] { ShowSelectPrinter(); });
  ToolBar1->addSeparator();
  TBut_Help = AddCommand("TBut_Help", QStringLiteral("Help"));
  connect(TBut_Help, &QAction::triggered, this, [this] { ShowHelp(); });
  ToolBar1->addSeparator();
  actExit = AddCommand("actExit", QStringLiteral("E&xit"), QStringLiteral("Exit Arc Flash Hazard Calculation Mode"));
  actExportToDrevant = new QAction(QStringLiteral("Export study data to Drevant"), this);
  actExportToDrevant->setObjectName(QStringLiteral("actExportToDrevant"));
  connect(actExportToDrevant, &QAction::triggered, this,
          [this] { NotAvailable(QStringLiteral("The export to the arc-flash calculator")); });
  Tbut_ArcFlashStudy = new QAction(QStringLiteral("Arc Flash"), this);
  Tbut_ArcFlashStudy->setObjectName(QStringLiteral("Tbut_ArcFlashStudy"));
}

void TFrm_ArcFlashResult::BuildStatusPanel() {
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Pnl_Status"));
  auto *rows = new QVBoxLayout(panel);
  rows->setContentsMargins(6, 2, 6, 2);
  Lab_HintText = new QLabel(panel);
  Lab_HintText->setObjectName(QStringLiteral("Lab_HintText"));
  Lab_HintText->setWordWrap(true);
  rows->addWidget(Lab_HintText);
  auto *bottom = new QHBoxLayout;
  PBar = new QProgressBar(panel);
  PBar->setObjectName(QStringLiteral("PBar"));
  PBar->setVisible(false);
  Lab_ProgressText = new QLabel(panel);
  Lab_ProgressText->setObjectName(QStringLiteral("Lab_ProgressText"));
  Chk_MoveResultsWindowAside =
      new QCheckBox(QStringLiteral("Move this window aside to reveal fault location on diagram"), panel);
  Chk_MoveResultsWindowAside->setObjectName(QStringLiteral("Chk_MoveResultsWindowAside"));
  But_Close = new QPushButton(QStringLiteral("C&lose"), panel);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  connect(But_Close, &QPushButton::clicked, this, [this] { But_CloseClick(); });
  bottom->addWidget(PBar, 1);
  bottom->addWidget(Lab_ProgressText);
  bottom->addStretch();
  bottom->addWidget(Chk_MoveResultsWindowAside);
  bottom->addWidget(But_Close);
  rows->addLayout(bottom);
}

void TFrm_ArcFlashResult::CreateBase() {
  FStudyName = GetStudyName();
  FUserShortName = GetUserShortName();
  FStudyRunDate = GetStudyRunDate();
  FDataChangedBy = GetDataChangedBy();
  FDataChangeDate = GetDataChangeDate();
  FWordInstalled = WordIsInstalled();
  for (QAction *action : {actPublishTabulonInWord, actPublishWarningLabelsInWord, actPublishWarningLabelInWord})
    action->setEnabled(FWordInstalled);
  FHTMLViewer = std::make_unique<TFrm_HTMLViewer>(this);
  FDefaultStatusText = Common(1, 122);
  DisplayHint(QString());
  setWindowTitle(QStringLiteral("Arc Flash Risk Assessment Report"));
}

void TFrm_ArcFlashResult::NotAvailable(const QString &AWhat) { ShowNotAvailableYet(AWhat); }

void TFrm_ArcFlashResult::RunCommand(const std::function<void()> &ACommand) {
  try {
    ACommand();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

bool TFrm_ArcFlashResult::event(QEvent *AEvent) {
  if (AEvent->type() == QEvent::StatusTip) {
    DisplayHint(static_cast<QStatusTipEvent *>(AEvent)->tip());
    return true;
  }
  return QMainWindow::event(AEvent);
}

void TFrm_ArcFlashResult::DisplayHint(const QString &AHint) {
  Lab_HintText->setText(AHint.isEmpty() ? FDefaultStatusText : AHint);
}

QString TFrm_ArcFlashResult::EnergyUnit() const { return Common(1, FFaults->Imperial() ? 15 : 14); }

void TFrm_ArcFlashResult::BuildResultsGrid() {
  const int edition = FFaults->Edition();
  FColumns = TArcFlashResultColumns::ForEdition(edition);
  TqvTableGridConfig config(FColumns.Count, 2, FColumns.Index, clBtnFace);
  config.Title.Visible = true;
  config.Title.Text = windowTitle();
  config.OddRowColour = config.EvenRowColour = clInfoBk;
  config.HeadingRowInfo(0).Height = 34;
  config.HeadingRowInfo(1).Height = 42;
  for (const TResultColumnSpec &spec : ResultColumnSpecs) {
    const int col = ColumnOf(spec, edition);
    if (col < 0)
      continue;
    const bool textColumn = col == LocationCol || col == EquipmentTypeCol;
    TqvColumnInfo &info = config.ColumnInfo(col);
    info.Width = spec.Width;
    info.Stretch = spec.Stretch;
    info.FormatFlags = textColumn ? DT_LEFT : DT_CENTER;
    const int wrapped = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
    if (spec.Heading1 != 0 || spec.Heading2 == 0) {
      TqvHeadingCellInfo &top = config.HeadingCellInfo(col, 0);
      top.Text = col == FColumns.Index ? QStringLiteral("Index") : Common(1, spec.Heading1);
      top.FormatFlags = textColumn ? DT_LEFT | DT_VCENTER | DT_SINGLELINE : wrapped;
      top.CellsX = edition >= 2 ? spec.SpansLater : spec.Spans;
      top.CellsY = spec.Heading2 == 0 ? 1 : 0;
    }
    if (spec.Heading2 != 0) {
      TqvHeadingCellInfo &second = config.HeadingCellInfo(col, 1);
      second.Text = Common(1, spec.Heading2);
      second.FormatFlags = wrapped;
    }
  }
  config.HeadingCellInfo(LeeCol, 0).Hint = FillArcFlashMessage(Common(1, 62), {QStringLiteral("Has "), QStringLiteral("been "), QStringLiteral("?")});
  if (FColumns.Category >= 0)
    config.HeadingCellInfo(FColumns.Category, 0).Hint = Common(1, 38);
  delete FGrid;
  FGrid = new TqvTableGrid(Pnl_TableContainer, config);
  FGrid->setObjectName(QStringLiteral("Grid"));
  Pnl_TableContainer->layout()->addWidget(FGrid);
  FGrid->OnHintRequired = [this](int c, int r, QString &hint) { GridHintRequired(c, r, hint); };
  FGrid->OnHeaderHintRequired = [this](int c, int r, QString &hint) { GridHeaderHintRequired(c, r, hint); };
  FGrid->ProgressBar = PBar;
  HookTableMenus();
}

// The table's own Print, Print Preview and Send to Word items open the window's commands.
void TFrm_ArcFlashResult::HookTableMenus() {
  const std::pair<QAction *, QList<QAction *>> menus[] = {
      {FGrid->MiPrint(), {actPrintTable, actPrintLabels, actPrintLabel}},
      {FGrid->MiPrintPreview(), {actPrintPreviewTable, actPrintPreviewLabels, actPrintPreviewLabel}},
      {FGrid->MiSendToWord(), {actPublishTabulonInWord, actPublishWarningLabelsInWord, actPublishWarningLabelInWord}}};
  for (const auto &[item, actions] : menus)
    for (QAction *action : actions)
      FGrid->AddSubMenuItem(item, action);
  FGrid->MiSendToWord()->setText(QStringLiteral("Publish...in &Word"));
  FGrid->AddMenuSeparator();
  FGrid->AddMenuItem(actViewSummary);
}

void TFrm_ArcFlashResult::SetGridHeadings() {
  FGrid->SetHeaderCellText(FillArcFlashMessage(Common(1, 22), {EnergyUnit()}), EnergyCol, 0);
  FGrid->SetHeaderCellText(Common(1, 25) + QStringLiteral(" (at ") + FFaults->DisplayBoundaryEnergy().TextUnit +
                               QLatin1Char(')'),
                           FColumns.Boundary, 0);
}

void TFrm_ArcFlashResult::FillResultsGrid() {
  if (!FGrid)
    return;
  FGrid->SetNumberOfRows(std::max(1, FFaults->Count()));
  for (int r = FGrid->FixedRows(); r < FGrid->RowCount(); ++r)
    FGrid->ClearRow(r);
  SetGridHeadings();
  if (FOptions) {
    for (int k = 0; k < TArcFlashFilterOptions::FilterCount; ++k)
      FOptions->SetExceeded(k, false);
    FOptions->SetSI(!FFaults->Imperial());
  }
  FKeyFlags = {false, false, false, FFaults->AnyTimeCapped()};
  FKeyTexts = {QStringLiteral("FNC   Fault Not Cleared"), QStringLiteral("*   ") + GetMessageText(5, 8032, 60),
               QStringLiteral("#   ") + GetMessageText(5, 8032, 61),
               QStringLiteral("^   ") + FillArcFlashMessage(Common(1, 102), {FFaults->MaxClearanceTimeText()})};
  for (int i = 0; i < FFaults->Count(); ++i) {
    FillRow(i, FFaults->GetItem(i));
    if (FOptions)
      HighlightRow(FGrid->FixedRows() + i, FFaults->GetItem(i));
  }
}

void TFrm_ArcFlashResult::ApplyHighlightingOptions(const TArcFlashFilterOptions &AOptions) {
  if (!FOptions)
    return;
  if (&AOptions != FOptions)
    FOptions->Assign(AOptions);
  ApplyHighlighting();
}

// The cells of a row that exceeds any criterion: "FNC" in red, a cell whose criterion is
// exceeded in the criterion's colour, the others of them in the row colour. A row exceeding
// nothing keeps the row colour throughout.
void TFrm_ArcFlashResult::HighlightRow(int ARow, const TArcFlashFault &AFault) {
  const std::array<bool, 8> exceeded = ArcFlashExceededCriteria(AFault, *FOptions, FFaults->Edition());
  bool any = false;
  for (int k = 0; k < TArcFlashFilterOptions::FilterCount; ++k)
    if (exceeded[size_t(k)]) {
      FOptions->SetExceeded(k, true);
      any = true;
    }
  if (!any)
    return;
  const std::pair<int, int> cells[] = {{BoltedCol, 0},
                                       {ArcingCol, 1},
                                       {ArcingTimeCol, -1},
                                       {ReducedTimeCol, -1},
                                       {EnergyCol, 2},
                                       {FColumns.Category, 3},
                                       {FColumns.Boundary, 4},
                                       {FColumns.Limited, 5},
                                       {FColumns.Restricted, 6},
                                       {FColumns.Prohibited, 7}};
  for (const auto &[col, criterion] : cells) {
    if (col < 0)
      continue;
    TColor colour = clInfoBk;
    if (FGrid->GetCellAsString(col, ARow) == QLatin1String("FNC"))
      colour = NotClearedColour;
    else if (criterion >= 0 && exceeded[size_t(criterion)])
      colour = FOptions->Colour(criterion);
    FGrid->SetCellColour(col, ARow, colour);
  }
}

void TFrm_ArcFlashResult::FillRow(int AIndex, const TArcFlashFault &AFault) {
  const int row = FGrid->FixedRows() + AIndex;
  const auto set = [&](int col, const QString &text) { FGrid->SetCellAsString(col, row, text); };
  set(LocationCol, QString(AFault.BusbarID()).replace(QStringLiteral("&&"), QStringLiteral("&")));
  set(EquipmentTypeCol, AFault.EquipmentTypeText());
  set(RatedVoltageCol, AFault.RatedKVText());
  set(WorkingDistanceCol, AFault.DisplayWorkingDistance().TextUnit);
  set(BoltedCol, AFault.BoltedResult().FaultCurrentText);
  set(ArcingCol, AFault.ArcingResult().FaultCurrentText);
  set(ArcingTimeCol, AFault.ArcingResult().ClearanceTimeUsedText);
  set(ReducedCol, AFault.ReducedArcingResult().FaultCurrentText);
  set(ReducedTimeCol, AFault.ReducedArcingResult().ClearanceTimeUsedText);
  set(EnergyCol, AFault.DisplayIncidentEnergy().Text);
  set(LeeCol, AFault.LeeMethodText());
  set(FColumns.Boundary, AFault.DisplayArcFlashBoundary().TextUnit);
  set(FColumns.Limited, AFault.DisplayLimited().TextUnit);
  set(FColumns.Restricted, AFault.DisplayRestricted().TextUnit);
  if (FColumns.Prohibited >= 0)
    set(FColumns.Prohibited, AFault.DisplayProhibited().TextUnit);
  if (FColumns.Category >= 0)
    set(FColumns.Category, QString(AFault.Category()));
  FGrid->SetCellAsInteger(FColumns.Index, row, AIndex);
  if (AFault.DisplayIncidentEnergy().Text == QLatin1String("FNC"))
    FKeyFlags[0] = true;
  for (const auto *result : {&AFault.BoltedResult(), &AFault.ArcingResult(), &AFault.ReducedArcingResult()}) {
    FKeyFlags[1] = FKeyFlags[1] || HasMark(result->FaultCurrentText, QLatin1Char('*'));
    FKeyFlags[2] = FKeyFlags[2] || HasMark(result->FaultCurrentText, QLatin1Char('#'));
  }
}

void TFrm_ArcFlashResult::GridHintRequired(int ACol, int ARow, QString &AHint) const {
  const QString text = FGrid->GetCellAsString(ACol, ARow);
  if (text.isEmpty())
    return;
  const bool lee = FGrid->GetCellAsString(LeeCol, ARow) == QLatin1String("Yes");
  const QString notApplicable = QStringLiteral("Not Applicable - ");
  if (text.contains(QLatin1String("N/A"))) {
    if (ACol == ArcingCol || ACol == ArcingTimeCol)
      AHint = notApplicable + Common(1, 63);
    else if (ACol == ReducedCol || ACol == ReducedTimeCol)
      AHint = notApplicable + Common(1, FGrid->GetCellAsFloat(RatedVoltageCol, ARow) >= 1 ? 64 : 63);
    else if (ACol == LeeCol)
      AHint = notApplicable + Common(1, 65);
    else
      AHint = QStringLiteral("Not Applicable");
    return;
  }
  if (text.contains(QLatin1String("FNC"))) {
    AHint = QStringLiteral("Fault Not Cleared");
    return;
  }
  if (ACol == FColumns.Category && text.contains(QLatin1Char('X'))) {
    AHint = Common(1, 45);
    return;
  }
  const int index = FGrid->GetCellAsInteger(FColumns.Index, ARow);
  if (ACol == EnergyCol && index >= 0 && index < FFaults->Count()) {
    const TArcFlashFault &fault = FFaults->GetItem(index);
    AHint = Common(1, lee ? 87 : fault.FullArcingGoverns() ? 88 : 89) + QStringLiteral(" at a ") + Common(1, 11) +
            QStringLiteral(" of ") + fault.DisplayWorkingDistance().TextUnit;
    return;
  }
  if (ACol == LeeCol) {
    if (lee)
      AHint = FillArcFlashMessage(Common(1, 62), {QString(), QStringLiteral("was "), QString()});
    return;
  }
  if (ACol == FColumns.Boundary) {
    AHint = Common(1, lee ? 87 : 91);
    return;
  }
  QStringList marks;
  if (text.contains(QLatin1Char('*')))
    marks << QStringLiteral("* ") + GetMessageText(5, 8032, 66);
  if (text.contains(QLatin1Char('#')))
    marks << QStringLiteral("# ") + GetMessageText(5, 8032, 67);
  if (text.contains(QLatin1Char('^')))
    marks << QStringLiteral("^ ") + FillArcFlashMessage(Common(1, 102), {FFaults->MaxClearanceTimeText()});
  if (!marks.isEmpty())
    AHint = marks.join(QLatin1Char('\n')) + QStringLiteral("\n(") + Common(1, 68) + QLatin1Char(')');
}

void TFrm_ArcFlashResult::GridHeaderHintRequired(int ACol, int, QString &AHint) const {
  if (ACol == FColumns.Boundary)
    AHint = FillArcFlashMessage(Common(1, 92), {FFaults->DisplayBoundaryEnergy().TextUnit});
}

void TFrm_ArcFlashResult::ShowEditionPage(int AGroup, const QString &ATitle) {
  const int edition = FFaults->Edition() == 0 ? 3 : FFaults->Edition();
  FHTMLViewer->setWindowTitle(ATitle);
  FHTMLViewer->Navigate(AddTrailingBackslash(ProgramFolder()) + Common(AGroup, edition));
  FHTMLViewer->show();
  FHTMLViewer->raise();
}

TArcFlashFault *TFrm_ArcFlashResult::SelectedRowFault() const {
  if (!FGrid)
    return nullptr;
  const int row = FGrid->SelectedRow();
  if (row < FGrid->FixedRows() || FGrid->GetCellAsString(FColumns.Index, row).isEmpty())
    return nullptr;
  const int index = FGrid->GetCellAsInteger(FColumns.Index, row);
  if (index < 0 || index >= FFaults->Count())
    return nullptr;
  return &FFaults->GetItem(index);
}

void TFrm_ArcFlashResult::PrintLabels(bool APreview) {
  std::unique_ptr<TFrm_ArcFlashLabelPrint> form = NewArcFlashLabelPrint(GetLabelFormat(), FFaults->Edition());
  form->PrepareAllLabels(*FFaults, GetSoftwareCredit(), FStudyName + QStringLiteral("_Labels"), FStudyRunDate,
                         TemplatesFolder());
  if (APreview)
    form->Preview();
  else
    form->Print();
}

void TFrm_ArcFlashResult::PrintLabel(bool APreview) {
  TArcFlashFault *fault = SelectedRowFault();
  if (!fault)
    return;
  // Asked over the detail window when the command comes from there.
  QWidget *modal = QApplication::activeModalWidget();
  const int position = AskArcFlashLabelPosition(modal ? modal : this);
  if (position == TFrm_ArcFlashLabelPagePosition::Cancelled)
    return;
  std::unique_ptr<TFrm_ArcFlashLabelPrint> form = NewArcFlashLabelPrint(GetLabelFormat(), FFaults->Edition());
  form->PrepareSingleLabel(*fault, position, FStudyName + QStringLiteral("_Label"), GetSoftwareCredit(), FStudyRunDate,
                           TemplatesFolder());
  if (APreview)
    form->Preview();
  else
    form->Print();
}

void TFrm_ArcFlashResult::ShowPPETable() { ShowEditionPage(5, QStringLiteral("Arc Flash PPE Table")); }
