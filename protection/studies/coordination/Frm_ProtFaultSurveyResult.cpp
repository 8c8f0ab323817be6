#include "protection/studies/coordination/Frm_ProtFaultSurveyResult.h"

#include "diagram/DataChangeInfo.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "diagram/StudyQueue.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroInfo.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "components/FormStatePersist.h"
#include "components/reports/FrmPrinter.h"
#include "components/viewers/FrmHelpMemo.h"
#include "office/MSWord.h"
#include "office/qvTableGrid.h"
#include "platform/base/CodePage.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/core/CableWithstand.h"
#include "protection/studies/coordination/Frm_ProtFaultSummary.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResultOptions.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResultPrint.h"
#include "protection/studies/coordination/Frm_StudyProtFaultSurvey.h"
#include "protection/studies/coordination/Frm_WithstandReport.h"
#include "protection/studies/coordination/PostProtection.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/Frm_ProtFaultFilterOptions.h"
#include "protection/studies/coordination/ProtFaultSurveyRun.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "shell/ShellDiagramWindow.h"
#include "shell/StudyEntryPoints.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <iterator>

namespace {

constexpr int SurveyType = TFrm_StudyProtFaultSurvey::SurveyStudyType;
constexpr const char *WordTableFormatValue = "WordTableFormat";

// The heading formats of the table: left on one line, centred on one line, centred wrapped.
constexpr int LeftOneLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr int CentredOneLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr int CentredWrapped = DT_CENTER | DT_VCENTER | DT_WORDBREAK;

struct TSurveyColumn {
  const char *Heading;
  const char *Second; // the second heading row's text; null when the heading spans both rows
  int Width;
  int HeadingFlags;
};
constexpr TSurveyColumn SurveyColumns[TFrm_ProtFaultSurveyResult::ColumnCount] = {
    {"Fault Type", nullptr, 75, LeftOneLine},
    {"Fault Location", nullptr, 200, LeftOneLine},
    {"Fault Cleared", nullptr, 48, CentredWrapped},
    {"Study Duration (s)", nullptr, 50, CentredWrapped},
    {"No. of Stages", nullptr, 42, CentredWrapped},
    {"Minimum Discrimination Time (s)", nullptr, 72, CentredWrapped},
    {"No. of Saturated CTs", nullptr, 55, CentredWrapped},
    {"No. of Devices that Operated...", "On Zone 1", 65, CentredOneLine},
    {"", "On Zone 2 or Higher", 65, CentredWrapped},
    {"", "Not in Fault Path", 65, CentredWrapped},
    {"No. of Failed Directional Relays", nullptr, 60, CentredWrapped},
    {"No. of Disconnected Busbars", nullptr, 74, CentredWrapped},
    {"Maximum Cable Withstand", nullptr, 55, CentredWrapped},
    {"Index", nullptr, 0, CentredOneLine},
};

QString Real3(double value) { return FormatRealTrimmed(3, value); }
QString YesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The fault's 14 cells as the table and the spreadsheet show them.
QStringList FaultCells(int AIndex, const TProtFault &f) {
  const TProtFaultResults &r = f.Results;
  return {f.Params.GetFaultTypeText(),
          f.GetLocationText(true),
          YesNo(r.FaultCleared != 0),
          Real3(r.StudyDuration),
          QString::number(r.NoOfStages),
          Real3(r.MinDiscriminationTime),
          QString::number(r.NoOfSaturatedCTs),
          QString::number(r.OnZone1),
          QString::number(r.OnZone2OrHigher),
          QString::number(r.NotInFaultPath),
          QString::number(r.NoOfFailedDirectionalRelays),
          QString::number(r.NoOfDisconnectedBusbars),
          WithstandPercentText(r.MaxCableWithstand),
          QString::number(AIndex)};
}

// printf-style formatting of the listing's fixed-width lines.
QString Line(const char *AFormat, auto... AArgs) { return QString::asprintf(AFormat, AArgs...); }
QByteArray C(const QString &AText) { return ToWindows1252(AText); }

// Builds the listing's pages: a page header every PageLines lines.
class TListingPages {
public:
  TListingPages(const TProtSurveyHeader &AHeader) : FHeader(AHeader) {}

  void Add(const QString &ALine) { FLines << ALine; }
  int Count() const { return int(FLines.size()); }
  bool AtPageEnd() const { return Count() % TFrm_ProtFaultSurveyResult::PageLines == 0; }
  void PageHeader() {
    ++FPage;
    for (int i = 0; i < 5; ++i)
      Add(QString());
    Add(FHeader.TitleLine(QStringLiteral("Protection Analyser")) +
        QStringLiteral("                        Page %1").arg(FPage));
    Add(FHeader.ProducedLine(QStringLiteral("Listing produced on ")));
    Add(QString());
    Add(QStringLiteral("Network Name: ") + FHeader.NetworkName);
    Add(QStringLiteral("Data State Name: ") + FHeader.DataStateName);
    Add(QStringLiteral("Study Name: ") + FHeader.StudyName);
  }
  void FillPage() {
    while (!AtPageEnd())
      Add(QString());
  }
  QStringList Lines() const { return FLines; }

private:
  const TProtSurveyHeader &FHeader;
  QStringList FLines;
  int FPage = 0;
};

const QStringList ResultHeadings = {
    QStringLiteral("| No. Fault Location                         Fault   Study     No.     Minimum   Max.   No. | No. of "
                   "Operated Devices.  | No.     No.       Maximum   |"),
    QStringLiteral("|                                            Cleared Duration  Stages  Discrim.  Stage  Sat.|------"
                   "---------------------| Failed  Discon.   Cable     |"),
    QStringLiteral("|                                                    (s)               Time      Time   CTs | On   "
                   "  | On Zone | Not in | Direc.  Busbars   Withstand |"),
    QStringLiteral("|                                                                      (s)       (s)        | Zone 1"
                   " | 2 or    | Fault  | Relays            (%)       |"),
    QStringLiteral("|                                                                                           |      "
                   "  | Higher  | Path   |                             |")};

void ResultsHeading(TListingPages &APages) {
  APages.Add(QString(151, QLatin1Char('-')));
  for (const QString &line : ResultHeadings)
    APages.Add(line);
  APages.Add(QString(151, QLatin1Char('-')));
}

QString ReactOptionText(int AOption) {
  constexpr int numbers[] = {25, 26, 48};
  return AOption >= 1 && AOption <= 3 ? GetMessageText(5, 8021, numbers[AOption - 1]) : QStringLiteral("Not defined");
}

} // namespace

// --- Header texts ---

QString TProtSurveyHeader::TitleLine(const QString &AReport) const {
  return QStringLiteral("KAVRO %1 by Quarnel. KAVRO Version: %2. Protection Co-ordination Version: %3.")
      .arg(AReport, ProgramVersion, CoordinationVersion);
}

QString TProtSurveyHeader::ProducedLine(const QString &APrefix) const {
  return APrefix + Date + QStringLiteral(" by ") + UserId + QStringLiteral(" from data set up on ") + ChangeDate +
         QStringLiteral(" by ") + ChangeId;
}

TProtSurveyHeader SurveyHeaderOf(TNetDiagWin &AWindow, const QString &AStudyName) {
  TProtSurveyHeader header;
  header.ProgramVersion = QCoreApplication::applicationVersion();
  header.CoordinationVersion = TKavroInfo(true).VersionNumbers().Galdric;
  header.Date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  header.UserId = ProgramSettings.UserName.Text().left(12).trimmed();
  const TDataChangeInfo change(WorkingTableName(TNetworkTableKind::ED, AWindow.NetworkID(), AWindow.DataStateID()));
  header.ChangeDate = change.ChangeDateText();
  header.ChangeId = change.ChangeId().left(12).trimmed();
  header.NetworkName = AWindow.NetworkName().left(40);
  header.DataStateName = AWindow.DataStateName().left(40);
  header.StudyName = AStudyName;
  return header;
}

QStringList ProtSurveyListing(const TProtSurveyHeader &AHeader, const TProtFaultColl &AFaults) {
  TListingPages pages(AHeader);
  pages.PageHeader();
  pages.Add(QString());
  pages.Add(QStringLiteral("------------------------"));
  pages.Add(QStringLiteral("GENERAL STUDY PARAMETERS"));
  const QString dashes137(137, QLatin1Char('-'));
  pages.Add(dashes137);
  pages.Add(QStringLiteral("No.  Type                   Location                                Phase R  Phase X  Ground R  "
                           "Ground X  Reactance          Inc. Motor   "));
  pages.Add(QStringLiteral("                                                                    (Ohms)   (Ohms)   (Ohms)    "
                           "(Ohms)    Selection          Contribution "));
  pages.Add(dashes137);
  for (int i = 0; i < AFaults.Count(); ++i) {
    const TProtFault &f = AFaults.GetItem(i);
    const TProtFaultParams &p = f.Params;
    pages.Add(Line("%-3d  %-21s  %-38s  %-7s  %-7s  %-8s  %-8s  %-17s  %-12s", i + 1, C(p.GetFaultTypeText()).constData(),
                   C(f.GetLocationText(true)).constData(), C(FloatToGeneral5(p.Rph)).constData(),
                   C(FloatToGeneral5(p.Xph)).constData(), C(FloatToGeneral5(p.Rgrnd)).constData(),
                   C(FloatToGeneral5(p.Xgrnd)).constData(), C(ReactOptionText(p.ReactOption)).constData(),
                   p.IncludeMotorContribution ? "Yes" : "No"));
    if (pages.AtPageEnd())
      pages.PageHeader();
  }
  pages.Add(dashes137);
  pages.Add(QString());

  // A results section that would start in the last lines of a page starts on the next one.
  if (pages.Count() % TFrm_ProtFaultSurveyResult::PageLines + 12 >= TFrm_ProtFaultSurveyResult::PageLines + 1) {
    pages.FillPage();
    pages.PageHeader();
  }
  pages.Add(QString());
  pages.Add(QStringLiteral("---------------------------"));
  pages.Add(QStringLiteral("PROTECTION ANALYSER RESULTS"));
  ResultsHeading(pages);
  for (int i = 0; i < AFaults.Count(); ++i) {
    const TProtFault &f = AFaults.GetItem(i);
    const TProtFaultResults &r = f.Results;
    pages.Add(Line("| %3d %-38s %-7s %-8s  %-6s  %-8s  %-5s  %-4s  %-6s   %-7s   %-6s   %-6s  %-8s  %-6s    |", i + 1,
                   C(f.GetLocationText(true)).constData(), r.FaultCleared != 0 ? "Yes" : "No",
                   C(Real3(r.StudyDuration)).constData(), C(QString::number(r.NoOfStages)).constData(),
                   C(Real3(r.MinDiscriminationTime)).constData(), C(Real3(r.MaxStageTime)).constData(),
                   C(QString::number(r.NoOfSaturatedCTs)).constData(), C(QString::number(r.OnZone1)).constData(),
                   C(QString::number(r.OnZone2OrHigher)).constData(), C(QString::number(r.NotInFaultPath)).constData(),
                   C(QString::number(r.NoOfFailedDirectionalRelays)).constData(),
                   C(QString::number(r.NoOfDisconnectedBusbars)).constData(),
                   C(WithstandPercentText(r.MaxCableWithstand)).constData()));
    if (pages.AtPageEnd()) {
      pages.PageHeader();
      ResultsHeading(pages);
    }
  }
  pages.Add(QString(151, QLatin1Char('-')));
  pages.FillPage();
  return pages.Lines();
}

int &RememberedSurveyRow() {
  static int row = -1;
  return row;
}

// --- The window ---

TFrm_ProtFaultSurveyResult::TFrm_ProtFaultSurveyResult(QWidget *AOwner) : TFrm_TableGridReport(AOwner) {
  setObjectName(QStringLiteral("Frm_ProtFaultSurveyResult"));
  setWindowTitle(QLatin1String(Caption));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(900, 420);
  Tim_BringToFront = new QTimer(this);
  Tim_BringToFront->setObjectName(QStringLiteral("Tim_BringToFront"));
  Tim_BringToFront->setSingleShot(true);
  Tim_BringToFront->setInterval(100);
  connect(Tim_BringToFront, &QTimer::timeout, this, [this] {
    raise();
    activateWindow();
  });
  // A command's button goes before the given one, or at the end of the tool bar.
  const auto action = [this](QAction *&AAction, const char *AName, const char *ACaption, const char *AHint,
                             QAction *ABefore = nullptr) {
    AAction = new QAction(QString::fromUtf8(ACaption), this);
    AAction->setObjectName(QLatin1String(AName));
    AAction->setToolTip(QString::fromUtf8(AHint));
    AddToolCommand(AAction, QStringLiteral("TBut_") + QLatin1String(AName).mid(3), ABefore);
  };
  const QList<QAction *> tools = ToolBar1->actions();
  // The withstand report follows the table's own outputs, before the printing.
  qsizetype saveAs = 0;
  while (saveAs < tools.size() && ToolBar1->widgetForAction(tools[saveAs]) != TBut_SaveAs)
    ++saveAs;
  action(actViewSummary, "actViewSummary", "&View Summary", "View Summary", tools.value(0));
  action(actViewListings, "actViewListings", "&ViewListings", "View Listings", TBut_Spacer3);
  action(actCableWithstandReport, "actCableWithstandReport", "Cable &Withstand Report", "Cable Withstand Report",
         tools.value(saveAs + 1));
  action(actConfigureOptions, "actConfigureOptions", "Configure Study Options", "Configure Study Options");
  action(actHelp, "actHelp", "Help", "Help");
  ToolBar1->addSeparator();
  action(actRunCalc, "actRunCalc", "Detailed &Study", "Perform detailed Protection Study");
  action(actExit, "actExit", "E&xit", "Exit Protection Analyser Calculation Mode");
  TBut_HighlightOptions->setText(QStringLiteral("Highlighting Options..."));
  actHighlightOptions->setText(QStringLiteral("Highlighting Options..."));
  actOpenInSpreadsheet->setText(QStringLiteral("Open Table in Spreadsheet"));
  actPublishInWord->setText(QStringLiteral("&Publish in Word"));
  actPrint->setText(QStringLiteral("&Print Results Table"));
  actPrintPreview->setText(QStringLiteral("Print Pre&view Results Table"));
  connect(actViewSummary, &QAction::triggered, this, [this] { actViewSummaryExecute(); });
  connect(actViewListings, &QAction::triggered, this, [this] { actViewListingsExecute(); });
  connect(actConfigureOptions, &QAction::triggered, this, [this] { actConfigureOptionsExecute(); });
  connect(actHelp, &QAction::triggered, this, [this] { TBut_HelpClick(); });
  connect(actRunCalc, &QAction::triggered, this, [this] { actRunCalcExecute(); });
  connect(actCableWithstandReport, &QAction::triggered, this, [this] { actCableWithstandReportExecute(); });
  connect(actExit, &QAction::triggered, this, [this] { actExitExecute(); });
  // The Word table format is kept with the window's other settings.
  FormStatePersist1->OnRestoreExtraData = [this, restore = FormStatePersist1->OnRestoreExtraData](TFormStatePersist &AState) {
    if (restore)
      restore(AState);
    FWordTableFormat = ValidProtSurveyWordFormat(AState.ReadValue(QLatin1String(WordTableFormatValue), int(wfAsk)));
  };
  FormStatePersist1->OnSaveExtraData = [this, save = FormStatePersist1->OnSaveExtraData](TFormStatePersist &AState) {
    if (save)
      save(AState);
    AState.WriteValue(QLatin1String(WordTableFormatValue), FWordTableFormat);
  };
  Chk_MoveWindow->setText(QStringLiteral("Move this window aside to reveal fault location on diagram"));
  But_Close->setText(QStringLiteral("C&lose"));
  disconnect(But_Close, &QPushButton::clicked, this, nullptr);
  connect(But_Close, &QPushButton::clicked, this, &QWidget::hide);
}

TFrm_ProtFaultSurveyResult::~TFrm_ProtFaultSurveyResult() = default;

TFrm_WithstandReportProtAnalyser *TFrm_ProtFaultSurveyResult::WithstandReport() const { return FWithstandReport.data(); }

TProtFaultFilterOptions *TFrm_ProtFaultSurveyResult::FaultOptions() const {
  return FHasOptions ? dynamic_cast<TProtFaultFilterOptions *>(HighlightOptions()) : nullptr;
}

void TFrm_ProtFaultSurveyResult::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  TFrm_TableGridReport::BindToDiagram(ADiagramWindow);
  const int net = ADiagramWindow.NetworkID(), state = ADiagramWindow.DataStateID();
  const int seq = ADiagramWindow.ShownStudySeq();
  // Every fault of the study is shown with its results, energised or not.
  FFaults = std::make_unique<TProtFaultColl>(MakeFaultElementLookup(net, state), nullptr);
  FSetup = std::make_unique<TTable>(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, net, state));
  TTable summary(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, net, state));
  if (!FSetup->Exists() || !summary.Exists())
    return;
  FSetup->Open();
  summary.SetReadOnly(true);
  summary.Open();
  if (!FSetup->FindKey({net, state, SurveyType, seq}) || !summary.FindKey({net, state, SurveyType, seq, 0}))
    return;
  FFaults->Load(*FSetup, &summary);
  FHasOptions = true;
  try {
    FaultOptions()->LoadFromBlob(FSetup->FieldByName(QStringLiteral("EXTRADATA2")).AsBytes());
  } catch (const EGridHighlightOptions &) {
    // Damaged criteria: the defaults stand, and the next fill writes them over the damage.
  }
}

TqvTableGridConfig TFrm_ProtFaultSurveyResult::GridConfig() {
  TqvTableGridConfig config(ColumnCount, HeadingRows, IdCol, clBtnFace);
  config.HeadingRowInfo(0).Height = 24;
  config.HeadingRowInfo(1).Height = 32;
  for (int col = 0; col < ColumnCount; ++col) {
    const TSurveyColumn &c = SurveyColumns[col];
    TqvColumnInfo &info = config.ColumnInfo(col);
    info.Width = c.Width;
    info.Stretch = col <= 1;
    info.FormatFlags = col <= 1 ? DT_LEFT : DT_CENTER;
    TqvHeadingCellInfo &first = config.HeadingCellInfo(col, 0);
    first.Text = QLatin1String(c.Heading);
    first.FormatFlags = c.HeadingFlags;
    if (c.Second) {
      TqvHeadingCellInfo &second = config.HeadingCellInfo(col, 1);
      second.Text = QLatin1String(c.Second);
      second.FormatFlags = c.HeadingFlags;
    } else {
      first.CellsY = 1;
    }
  }
  // "No. of Devices that Operated..." spans its three columns.
  config.HeadingCellInfo(7, 0).CellsX = 2;
  config.HeadingCellInfo(7, 0).FormatFlags = CentredOneLine;
  config.Title.Visible = true;
  config.Title.Text = QLatin1String(Caption);
  config.OddRowColour = config.EvenRowColour = clInfoBk;
  return config;
}

void TFrm_ProtFaultSurveyResult::CreateGrid() {
  auto *grid = new TqvTableGrid(nullptr, GridConfig());
  grid->setObjectName(QStringLiteral("ResultsGrid"));
  grid->AddMenuSeparator();
  grid->AddMenuItem(actRunCalc);
  grid->AddMenuItem(actViewSummary);
  PopupMenu1 = grid->OptionsMenu();
  SetGrid(grid);
  // Taken into a panel that is already shown, the grid shows when told.
  grid->show();
}

void TFrm_ProtFaultSurveyResult::FillRow(int ARow, int AIndex, const TProtFault &AFault) {
  TqvTableGrid &grid = *Grid();
  const QStringList cells = FaultCells(AIndex, AFault);
  for (int col = 0; col < ColumnCount; ++col)
    grid.SetCellAsString(col, ARow, cells[col]);
  const TProtFaultFilterOptions *options = FaultOptions();
  if (!options || !options->AnyMet(AFault.Results))
    return;
  for (int c = 0; c < TProtFaultFilterOptions::CriteriaCount; ++c)
    grid.SetCellColour(TProtFaultFilterOptions::Cell(c), ARow,
                       options->Met(c, AFault.Results) ? options->Colours[size_t(c)] : TColor(-1));
}

void TFrm_ProtFaultSurveyResult::FillGrid() {
  TqvTableGrid &grid = *Grid();
  if (!FHasOptions) {
    grid.SetNumberOfRows(0);
    return;
  }
  const bool first = grid.NumberOfRows() != FFaults->Count() || !QFile::exists(ListingPath());
  grid.SetNumberOfRows(FFaults->Count());
  grid.Clear();
  for (int i = 0; i < FFaults->Count(); ++i)
    FillRow(grid.FixedRows() + i, i, FFaults->GetItem(i));
  StoreCriteria();
  if (first) {
    WriteListing();
    Tim_BringToFront->start();
  }
  if (WaitingFaultSurveySeq() != -1) {
    if (RememberedSurveyRow() >= grid.FixedRows())
      grid.SelectRow(RememberedSurveyRow());
    WaitingFaultSurveySeq() = -1;
  }
}

void TFrm_ProtFaultSurveyResult::StoreCriteria() {
  if (!FSetup || !FSetup->Active() || !FaultOptions())
    return;
  FSetup->Edit();
  FSetup->FieldByName(QStringLiteral("EXTRADATA2")).SetAsBytes(FaultOptions()->SaveToBlob());
  FSetup->FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  FSetup->Post();
}

QString TFrm_ProtFaultSurveyResult::ListingPath() const {
  return QDir(Folders::UserWorkFolder()).filePath(QStringLiteral("ProtSurveyListing.lst"));
}

TProtSurveyHeader TFrm_ProtFaultSurveyResult::Header() const {
  return DiagramWindow() ? SurveyHeaderOf(*DiagramWindow(), GetStudyName()) : TProtSurveyHeader{};
}

void TFrm_ProtFaultSurveyResult::WriteListing() {
  QFile file(ListingPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  for (const QString &line : ProtSurveyListing(Header(), *FFaults))
    file.write(ToWindows1252(line) + "\r\n");
}

void TFrm_ProtFaultSurveyResult::AddSpreadsheetHeader(QStringList &ALines) {
  const TProtSurveyHeader header = Header();
  ALines << header.TitleLine(QStringLiteral("Protection Analyser")) + QString(31, QLatin1Char(' '))
         << header.ProducedLine(QStringLiteral("Listing produced on ")) << QString()
         << QStringLiteral("Network Name: ") + header.NetworkName
         << QStringLiteral("Data State Name: ") + header.DataStateName
         << QStringLiteral("Study Name: ") + header.StudyName << QString();
}

TProtFault *TFrm_ProtFaultSurveyResult::SelectedFault() const {
  if (!Grid() || !FFaults || Grid()->NumberOfRows() == 0)
    return nullptr;
  const int index = Grid()->SelectedID();
  return index >= 0 && index < FFaults->Count() ? &FFaults->GetItem(index) : nullptr;
}

void TFrm_ProtFaultSurveyResult::GetSelectedElement(int &ATypeCode, int &ASeqNo) {
  TFrm_TableGridReport::GetSelectedElement(ATypeCode, ASeqNo);
  if (const TProtFault *fault = SelectedFault()) {
    ATypeCode = fault->TypeCode;
    ASeqNo = fault->SeqNo;
  }
}

void TFrm_ProtFaultSurveyResult::LoadFilterOptions(TFrm_GridHighlightingOptions &ADialog) {
  TFrm_TableGridReport::LoadFilterOptions(ADialog);
  FillGrid();
}

void TFrm_ProtFaultSurveyResult::PrepareWordDocument(TMSWordDoc &ADocument) {
  ADocument.FillBookmark(QStringLiteral("ProductName"), QStringLiteral("KAVRO"), false);
  // The key's order, not the colours'.
  using O = TProtFaultFilterOptions;
  std::vector<int> active;
  if (const O *options = FaultOptions())
    for (int c : O::KeyOrder)
      if (options->Active(c))
        active.push_back(c);
  if (ADocument.Tables().Count() < 2)
    return;
  if (active.empty()) {
    ADocument.Tables().Delete(2);
    return;
  }
  constexpr int FirstKeyRow = 3;
  TMSWordTable &key = *ADocument.Tables().Items(2);
  if (active.size() > 1)
    key.InsertRows(FirstKeyRow, int(active.size()) - 1);
  key.FormatTopBorder(FirstKeyRow, 7, 4, 0);
  for (size_t i = 0; i < active.size(); ++i) {
    const int row = FirstKeyRow + int(i);
    key.SetCellColour(row, 1, FaultOptions()->Colours[size_t(active[i])]);
    key.SetCellValue(row, 2, FaultOptions()->KeyText(active[i], false));
  }
}

TGridHighlightingOptionsFormClass TFrm_ProtFaultSurveyResult::GetHighlightOptionsFormClass() const {
  return [](QWidget *AOwner) -> TFrm_GridHighlightingOptions * { return new TFrm_ProtFaultFilterOptions(AOwner); };
}

TGridHighlightOptionsClass TFrm_ProtFaultSurveyResult::GetHighlightOptionsClass() const {
  return [] { return std::make_unique<TProtFaultFilterOptions>(); };
}

void TFrm_ProtFaultSurveyResult::actRunCalcExecute() {
  TNetDiagWin *window = DiagramWindow();
  const TProtFault *fault = SelectedFault();
  if (!window || !fault)
    return;
  const int row = Grid()->SelectedRow();
  if (ShowProtectionStudyForFault(*window, window->ShownStudySeq(), *fault)) {
    RememberedSurveyRow() = row;
    close();
  }
}

void TFrm_ProtFaultSurveyResult::actViewSummaryExecute() {
  TProtFault *fault = SelectedFault();
  if (!fault)
    return;
  TFrm_ProtFaultSummary summary(*this, *fault);
  summary.exec();
  if (summary.RunStudyChosen())
    actRunCalcExecute();
}

void TFrm_ProtFaultSurveyResult::actViewListingsExecute() {
  if (TNetDiagWin *window = DiagramWindow())
    window->ShowStudyListingForm(1);
}

void TFrm_ProtFaultSurveyResult::SetWordTableFormat(int AFormat) {
  FWordTableFormat = ValidProtSurveyWordFormat(AFormat);
  FormStatePersist1->WriteValue(QLatin1String(WordTableFormatValue), FWordTableFormat);
}

void TFrm_ProtFaultSurveyResult::actConfigureOptionsExecute() {
  TFrm_ProtFaultSurveyResultOptions options(this, FWordTableFormat);
  if (options.exec() == QDialog::Accepted)
    SetWordTableFormat(options.Format());
}

void TFrm_ProtFaultSurveyResult::TBut_HelpClick() {
  TFrm_HelpMemo help(this);
  help.setObjectName(QStringLiteral("Frm_ProtFaultSurveyHelp"));
  help.Prepare(QStringLiteral("Protection Analyser Help"), QStringLiteral("General Notes"), true, 400, 160);
  help.Re_Info()->append(QStringLiteral("The table gives an overview of each fault applied to the system."));
  help.Re_Info()->append(QStringLiteral(
      "A table row can be double-clicked to show the Protection Fault Summary window which gives information about "
      "fault parameters and results. From this window, the \"Run Study\" button can be clicked to run a detailed "
      "protection study based on the selected fault."));
  help.exec();
}

QString TFrm_ProtFaultSurveyResult::GetWordTemplateName() const {
  return ProtSurveyWordTemplate(FWordTableFormat == wfAsk ? wfStandard : FWordTableFormat);
}

void TFrm_ProtFaultSurveyResult::SetupGridActions() {
  if (Grid()->SendToWordProc())
    Grid()->SetSendToWordProc([this] { PublishInWord(); });
  TFrm_TableGridReport::SetupGridActions();
}

bool TFrm_ProtFaultSurveyResult::PublishInWord() {
  int format = FWordTableFormat;
  if (format == wfAsk) {
    TFrm_ProtFaultSurveyResultPublishInWord ask(this);
    if (ask.exec() != QDialog::Accepted)
      return false;
    format = ask.TemplateIndex();
    if (ask.UseNextTime())
      SetWordTableFormat(format);
  }
  Grid()->SetWordTemplate(TemplateFolder() + ProtSurveyWordTemplate(format));
  Grid()->SendToWord();
  return true;
}

TTableGridPrintFormClass TFrm_ProtFaultSurveyResult::GetPrintFormClass() const {
  return [this]() -> std::unique_ptr<TFrm_qvTableGridPrint> {
    auto print = std::make_unique<TFrm_ProtFaultSurveyResultPrint>();
    print->Prepare(PrinterSupportsColour(), FaultOptions(), Header().TitleLine(QStringLiteral("Protection Analyser")));
    return print;
  };
}

void TFrm_ProtFaultSurveyResult::actCableWithstandReportExecute() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  if (!FWithstandReport) {
    auto report = std::make_unique<TFrm_WithstandReportProtAnalyser>(window);
    report->LoadWindow(window);
    FWithstandReport = report.release();
  }
  FWithstandReport->show();
  FWithstandReport->raise();
}

void TFrm_ProtFaultSurveyResult::actExitExecute() {
  if (TNetDiagWin *window = DiagramWindow())
    window->ClearDiagramResults(true);
  else
    close();
}

void TFrm_ProtFaultSurveyResult::closeEvent(QCloseEvent *AEvent) {
  if (AEvent->spontaneous()) {
    hide();
    AEvent->ignore();
    return;
  }
  TFrm_TableGridReport::closeEvent(AEvent);
}

void TFrm_ProtFaultSurveyResult::FormClose() {
  if (FWithstandReport)
    FWithstandReport->close();
  TFrm_TableGridReport::FormClose();
}

void InstallProtFaultSurvey() {
  SetStudyEntryPoint(QStringLiteral("ShowProtFaultSurveyForm"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowProtFaultSurveyForm(*diagram, studySeq);
  });
  RegisterStudyStarter(SurveyType, [](TNetDiagWin &window, int studySeq) { ShowProtFaultSurveyForm(window, studySeq); });
  RegisterResultForm(SurveyType, [](TNetDiagWin &window) -> QWidget * {
    auto form = std::make_unique<TFrm_ProtFaultSurveyResult>(&window);
    form->BindToDiagram(window);
    return form.release();
  });
  SetWithstandReportOpener([](TPostProtectionStudy &study) { ShowProtStudyWithstandReport(study.Window()); });
}
