#include "protection/studies/coordination/PostProtectionStabilityFail.h"

#include "components/reports/FrmPrinter.h"
#include "components/reports/KavroReportForm.h"
#include "diagram/MenuCommands.h"
#include "diagram/NetDiagWin.h"
#include "diagram/StudyQueue.h"
#include "foundation/ElementTypes.h"
#include "network/core/ElementRecords.h"
#include "foundation/KavroGlobal.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/MessageBoxes.h"
#include "harmonics/results/HarmonicResults.h"
#include "platform/reports/QuickRep.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/PDSelectionForm.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "protection/studies/grading/PGCurvesOpeners.h"
#include "network/NetUtils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int LoadFlowStudy = 1;
constexpr int ModeStabilityFailure = TNetDiagWin::ModeStabilityPick;
const char *const FailureCaption = "Protection Stability Check Failed";

std::unique_ptr<TPostProtection_StabilityFail> &FailureSlot() {
  static std::unique_ptr<TPostProtection_StabilityFail> failure;
  return failure;
}

QPointer<TFrm_ProtectionStabilityFail> &FailureWindowSlot() {
  static QPointer<TFrm_ProtectionStabilityFail> window;
  return window;
}

QPushButton *FailButton(QWidget *parent, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

// The load-flow column of each element kind's current.
struct TLoadCurrentRule {
  std::initializer_list<int> TypeCodes;
  int AtBusbar1;
  int AtBusbar2;
};
const TLoadCurrentRule LoadCurrentRules[] = {
    {{tcLine, tcCable, tcSeriesElement}, 3, 6},
    {{tcInductionMachine}, 5, 5},
    {{tcSynchronousMachine, tcWindTurbineGenerator}, 4, 4},
    {{tcShunt, tcBusSection}, 3, 3},
    {{41, 42, 43, 44}, 3, 3},
};

} // namespace

int LoadCurrentColumn(int ATypeCode, bool AAtBusbar1) {
  for (const TLoadCurrentRule &rule : LoadCurrentRules)
    for (int tc : rule.TypeCodes)
      if (tc == ATypeCode)
        return AAtBusbar1 ? rule.AtBusbar1 : rule.AtBusbar2;
  return 0;
}

// ---- The failure display ----

TPostProtection_StabilityFail::TPostProtection_StabilityFail(TNetDiagWin *AWindow) : TPostProtection(AWindow) {
  FCurrentStage = 0;
  LoadStageRows(0);
  SetStatusFilter(FailedStatus);
}

// The window may be ending the display from one of its own buttons: it goes once that has
// returned.
TPostProtection_StabilityFail::~TPostProtection_StabilityFail() {
  if (TFrm_ProtectionStabilityFail *window = FailureWindowSlot().data()) {
    FailureWindowSlot() = nullptr;
    window->hide();
    window->deleteLater();
  }
}

TFrm_ProtectionStabilityFail *TPostProtection_StabilityFail::FailureWindow() const { return FailureWindowSlot().data(); }

void TPostProtection_StabilityFail::ShowControlPanel() {
  if (!FailureWindowSlot())
    FailureWindowSlot() = new TFrm_ProtectionStabilityFail(*this);
  FailureWindowSlot()->show();
  FailureWindowSlot()->raise();
}

// A breaker's phase trip unit; a breaker with an earth trip unit alone opens nothing.
void TPostProtection_StabilityFail::ShowBreakerProperty(int32_t ASeqNo) {
  const int flags = Window().GetGraphicFlags(tcSwitch, ASeqNo);
  if (flags < 0 || !(flags & dfFlashElement))
    return;
  for (int32_t unit : TripUnitsOf(ASeqNo)) {
    const TDeviceData &d = DeviceData(unit);
    if (d.ElemInd == 0 && d.Key1Lib > 0 && d.Key1Code > 0) {
      EditDevice(unit);
      return;
    }
  }
}

void TPostProtection_StabilityFail::ShowProtectionDeviceProperty(int32_t ASeqNo) {
  const std::vector<int32_t> failing = MatchingDevicesAt(ASeqNo);
  if (failing.empty())
    return;
  if (failing.size() == 1) {
    EditDevice(failing.front());
    return;
  }
  TPDSelectionTable table;
  const int count = std::min<int>(int(failing.size()), PDSelectionMaxEntries);
  for (int i = 0; i < count; ++i) {
    const TDeviceData &d = DeviceData(failing[size_t(i)]);
    table[size_t(i)] = {false, d.Name.left(PDSelectionNameLength),
                        GetProtDeviceTypeText(d.Subclass).left(PDSelectionClassLength), true};
  }
  if (!ShowPDSelectionForm(table, count, pdmOne, QStringLiteral("Select protection device to edit."),
                           QStringLiteral("Protection Device Selection")))
    return;
  for (int i = 0; i < count; ++i)
    if (table[size_t(i)].Selected) {
      EditDevice(failing[size_t(i)]);
      return;
    }
}

double TPostProtection_StabilityFail::GetLoadCurrent(int32_t ADeviceSeqNo) {
  const TDeviceData &device = DeviceData(ADeviceSeqNo);
  TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, FNetworkId, FStateId));
  ed.SetReadOnly(true);
  ed.SetIndexName(QStringLiteral("TCIndex"));
  ed.Open();
  int32_t typeCode = device.ParentTypeCode, seqNo = device.ParentSeqNo;
  // A trip unit protects what its breaker is fitted to.
  if (IsTripUnitSubclass(device.Subclass)) {
    if (!ed.FindKey({tcSwitch, device.ParentSeqNo, 0, 0}))
      return 0;
    typeCode = ed.FieldByName(QStringLiteral("PARENTTC")).AsInteger();
    seqNo = ed.FieldByName(QStringLiteral("PARENTSEQ")).AsInteger();
  }
  bool atBusbar1 = true;
  if (ed.FindKey({typeCode, seqNo, 0, 0}))
    atBusbar1 = ed.FieldByName(QStringLiteral("BUSBAR1")).AsInteger() == device.Busbar;
  const int column = LoadCurrentColumn(typeCode, atBusbar1);
  if (column == 0)
    return 0;
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, FNetworkId, FStateId));
  er.SetReadOnly(true);
  er.Open();
  if (!er.FindKey({FNetworkId, FStateId, LoadFlowStudy, 0, 0, typeCode, seqNo}))
    return 0;
  const TField &value = er.FieldByName(QStringLiteral("REALVAL%1").arg(column));
  return value.IsNull() ? 0 : value.AsFloat() * 1000.0;
}

void TPostProtection_StabilityFail::EditDevice(int32_t ASeqNo) {
  const double loadCurrent = GetLoadCurrent(ASeqNo);
  OpenDeviceGraph(ASeqNo, [loadCurrent](TpgGraphOpening &opening) { OpenStabilityCheckGraph(opening, loadCurrent); });
}

TPostProtection_StabilityFail *StabilityFailureOf(const TNetDiagWin &AWindow) {
  TPostProtection_StabilityFail *failure = FailureSlot().get();
  return failure && &failure->Window() == &AWindow ? failure : nullptr;
}

void FreeStabilityFailure() {
  std::unique_ptr<TPostProtection_StabilityFail> failure = std::move(FailureSlot());
  failure.reset();
}

void FreeStabilityFailureOf(const TNetDiagWin &AWindow) {
  if (StabilityFailureOf(AWindow))
    FreeStabilityFailure();
}

// ---- The questions ----

TFrm_KavroOkCancelWarningMsg::TFrm_KavroOkCancelWarningMsg(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_KavroOkCancelWarningMsg"));
  auto *layout = new QVBoxLayout(this);
  auto *message = new QHBoxLayout();
  auto *icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  icon->setAlignment(Qt::AlignVCenter);
  message->addWidget(icon);
  auto *texts = new QVBoxLayout();
  Lab_Title = new QLabel(this);
  Lab_Title->setObjectName(QStringLiteral("Lab_Title"));
  QFont bold = Lab_Title->font();
  bold.setBold(true);
  Lab_Title->setFont(bold);
  Lab_Message = new QLabel(this);
  Lab_Message->setObjectName(QStringLiteral("Lab_Message"));
  Lab_Message->setWordWrap(true);
  texts->addWidget(Lab_Title);
  texts->addWidget(Lab_Message);
  message->addLayout(texts, 1);
  layout->addLayout(message);
  auto *buttons = new QHBoxLayout();
  But_OK = FailButton(this, "But_OK", QStringLiteral("&OK"));
  But_Cancel = FailButton(this, "But_Cancel", QStringLiteral("&Cancel"));
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Cancel);
  layout->addLayout(buttons);
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedWidth(420);
}

TFrm_ProtectionStabilityFailMsg1::TFrm_ProtectionStabilityFailMsg1(QWidget *AOwner)
    : TFrm_KavroOkCancelWarningMsg(AOwner) {
  setObjectName(QStringLiteral("Frm_ProtectionStabilityFailMsg1"));
  setWindowTitle(QLatin1String(FailureCaption));
  Lab_Title->setText(QLatin1String(FailureCaption));
  Lab_Message->setText(QStringLiteral(
      "Do you want to Proceed and view the devices that have operated under normal loading conditions?"));
  But_OK->setText(QStringLiteral("&Proceed"));
  But_Cancel->setText(QStringLiteral("&Ignore"));
  But_OK->setDefault(true);
  But_OK->setFocus();
}

TFrm_ProtectionStabilityFailMsg2::TFrm_ProtectionStabilityFailMsg2(QWidget *AOwner)
    : TFrm_ProtectionStabilityFailMsg1(AOwner) {
  setObjectName(QStringLiteral("Frm_ProtectionStabilityFailMsg2"));
  Lab_Message->setText(QStringLiteral(
      "Please note that ignoring this warning is not recommended. Are you sure you want to continue with your study?"));
  But_OK->setText(QStringLiteral("&Yes"));
  But_Cancel->setText(QStringLiteral("&No"));
  But_OK->setDefault(false);
  But_Cancel->setDefault(true);
  But_Cancel->setFocus();
}

// ---- The failure window ----

TFrm_ProtectionStabilityFail::TFrm_ProtectionStabilityFail(TPostProtection_StabilityFail &AFailure)
    : FFailure(AFailure) {
  setObjectName(QStringLiteral("Frm_ProtectionStabilityFail"));
  setWindowTitle(QLatin1String(FailureCaption));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  auto *layout = new QVBoxLayout(this);
  auto *tools = new QHBoxLayout();
  But_Edit = FailButton(this, "But_Edit", QStringLiteral("Edit..."));
  But_Locate = FailButton(this, "But_Locate", QStringLiteral("Locate"));
  But_PrintList = FailButton(this, "But_PrintList", QStringLiteral("Print List"));
  But_PrintPreview = FailButton(this, "But_PrintPreview", QStringLiteral("Print Preview"));
  But_SelectPrinter = FailButton(this, "But_SelectPrinter", QStringLiteral("Select Printer"));
  But_Finish = FailButton(this, "But_Finish", QStringLiteral("Finish"));
  for (QPushButton *b : {But_Edit, But_Locate, But_PrintList, But_PrintPreview, But_SelectPrinter, But_Finish})
    tools->addWidget(b);
  layout->addLayout(tools);
  Grid = new QTableWidget(0, ColumnCount, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setHorizontalHeaderLabels({"Device ID", "Parent ID", "Parent Type", "Busbar ID"});
  Grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  layout->addWidget(Grid);
  auto *buttons = new QHBoxLayout();
  But_Close = FailButton(this, "But_Close", QStringLiteral("Close"));
  But_ProtectionStudy = FailButton(this, "But_ProtectionStudy", QStringLiteral("Protection Study"));
  But_StabilityCheck = FailButton(this, "But_StabilityCheck", QStringLiteral("Stability Check"));
  But_ProtectionAnalyser = FailButton(this, "But_ProtectionAnalyser", QStringLiteral("Protection Analyser"));
  But_ArcFlash = FailButton(this, "But_ArcFlash", QStringLiteral("Arc Flash"));
  for (QPushButton *b : {But_ProtectionStudy, But_StabilityCheck, But_ProtectionAnalyser, But_ArcFlash, But_Close})
    buttons->addWidget(b);
  layout->addLayout(buttons);

  connect(But_Locate, &QPushButton::clicked, this, &TFrm_ProtectionStabilityFail::LocateClick);
  connect(But_Edit, &QPushButton::clicked, this, &TFrm_ProtectionStabilityFail::EditClick);
  connect(Grid, &QTableWidget::cellDoubleClicked, this, &TFrm_ProtectionStabilityFail::EditClick);
  connect(But_PrintList, &QPushButton::clicked, this, [this] { PrintClick(false); });
  connect(But_PrintPreview, &QPushButton::clicked, this, [this] { PrintClick(true); });
  connect(But_SelectPrinter, &QPushButton::clicked, this, [] { ShowSelectPrinter(); });
  connect(But_Finish, &QPushButton::clicked, this, &TFrm_ProtectionStabilityFail::FinishClick);
  connect(But_Close, &QPushButton::clicked, this, &QWidget::close);
  const std::pair<QPushButton *, int> studies[] = {{But_ProtectionStudy, 5},
                                                   {But_StabilityCheck, TProtStudyForm::StabilityCheckCode},
                                                   {But_ProtectionAnalyser, 101},
                                                   {But_ArcFlash, 9}};
  for (const auto &[button, code] : studies)
    connect(button, &QPushButton::clicked, this, [this, code = code] { QueueStudyClick(code); });
  FillList();
}

TFrm_ProtectionStabilityFail::~TFrm_ProtectionStabilityFail() {
  if (FailureWindowSlot() == this)
    FailureWindowSlot() = nullptr;
}

void TFrm_ProtectionStabilityFail::FillList() {
  FDevices.clear();
  for (const TDeviceStageRow &row : FFailure.StageRows())
    if (row.MatchesFilter(TPostProtection_StabilityFail::FailedStatus) && FFailure.HasDeviceData(row.SeqNo))
      FDevices.push_back(row.SeqNo);
  TElementName names(FFailure.Window().NetworkID(), FFailure.Window().DataStateID());
  Grid->setRowCount(int(FDevices.size()));
  for (int r = 0; r < int(FDevices.size()); ++r) {
    const TDeviceData &d = FFailure.DeviceData(FDevices[size_t(r)]);
    // A winding's name is its transformer's.
    const bool winding = d.ParentTypeCode >= 41 && d.ParentTypeCode <= 44;
    const QString cells[ColumnCount] = {d.Name, names.GetName(winding ? tcTransformer : d.ParentTypeCode, d.ParentSeqNo),
                                        ElementTypeName(d.ParentTypeCode, 0), names.GetName(tcBusbar, d.Busbar)};
    for (int c = 0; c < ColumnCount; ++c)
      Grid->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  if (!FDevices.empty()) {
    Grid->selectRow(0);
    LocateClick();
  }
}

int32_t TFrm_ProtectionStabilityFail::SelectedDevice() const {
  const int row = Grid->currentRow();
  return row >= 0 && row < int(FDevices.size()) ? FDevices[size_t(row)] : 0;
}

void TFrm_ProtectionStabilityFail::LocateClick() {
  if (const int32_t seq = SelectedDevice())
    FFailure.Window().FocusElement(tcProtectionDevice, seq, this, true, true);
}

void TFrm_ProtectionStabilityFail::EditClick() {
  const int32_t seq = SelectedDevice();
  if (!seq)
    return;
  LocateClick();
  try {
    FFailure.EditDevice(seq);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_ProtectionStabilityFail::PrintClick(bool APreview) {
  TQuickRep report;
  report.ReportTitle = QStringLiteral("Protection Devices that Failed Stability Check");
  auto *header = new TQRBand(rbPageHeader, 48, &report);
  const QStringList heads{report.ReportTitle, FFailure.Window().NetworkName(), FFailure.Window().DataStateName()};
  for (int i = 0; i < heads.size(); ++i) {
    auto *label = new TQRLabel(header);
    label->Caption = heads[i];
    label->Geometry = QRectF(0, 16 * i, 500, 14);
  }
  auto *detail = new TQRBand(rbDetail, 16, &report);
  std::vector<TQRLabel *> cells;
  for (int c = 0; c < ColumnCount; ++c) {
    cells.push_back(new TQRLabel(detail));
    cells.back()->Geometry = QRectF(c * 130.0, 0, 125, 14);
  }
  auto *footer = new TQRBand(rbPageFooter, 20, &report);
  (new TQRLabel(footer))->Caption = QStringLiteral("Quarnel");
  // The first line repeats the headings.
  int line = 0;
  report.OnNeedData = [&](QObject *, bool &more) {
    more = line <= Grid->rowCount();
    if (!more)
      return;
    for (int c = 0; c < ColumnCount; ++c)
      cells[size_t(c)]->Caption = line == 0 ? Grid->horizontalHeaderItem(c)->text()
                                             : Grid->item(line - 1, c) ? Grid->item(line - 1, c)->text() : QString();
    ++line;
  };
  SyncReportPrinterIndex(report);
  APreview ? report.Preview() : report.Print();
}

void TFrm_ProtectionStabilityFail::QueueStudyClick(int AStudyCode) {
  FFailure.Window().QueueStudyRun(AStudyCode, NoQueuedStudy);
  FreeStabilityFailure();
}

// The failure's destruction closes this window before the diagram is restored.
void TFrm_ProtectionStabilityFail::FinishClick() { FreeStabilityFailure(); }

// ---- The report of a failed check ----

void ShowStabilityFailureWindow(TNetDiagWin &AWindow, int AStudyCode) {
  if (AStudyCode != TProtStudyForm::StabilityCheckCode) {
    TFrm_ProtectionStabilityFailMsg1 ask(&AWindow);
    if (ask.exec() != QDialog::Accepted) {
      TFrm_ProtectionStabilityFailMsg2 warn(&AWindow);
      if (warn.exec() == QDialog::Accepted) {
        SkipStabilityCheck() = true;
        AWindow.QueueStudyRun(AStudyCode, NoQueuedStudy);
        return;
      }
    }
  }
  // The display the window shows goes first, so that its clearing cannot take the new one.
  AWindow.ClearDiagramResults(true);
  FreeStabilityFailure();
  try {
    FailureSlot() = std::make_unique<TPostProtection_StabilityFail>(&AWindow);
    FailureSlot()->ShowControlPanel();
    AWindow.SetMode(ModeStabilityFailure);
    AWindow.ShowResults(TProtStudyForm::ProtectionStudyType, 0, 0);
    // The labels loaded with the display wrote every element's highlight whole.
    FailureSlot()->ShowDevicesWithStatus();
    AWindow.SetPromptText(QLatin1String(FailureCaption));
    AWindow.GiveFocus();
  } catch (const std::exception &) {
    FreeStabilityFailure();
  }
}

void InstallStabilityFailure() {
  SetStabilityFailureReport(&ShowStabilityFailureWindow);
  const auto command = [](const char *name, void (*run)(TPostProtection_StabilityFail &)) {
    RegisterMenuCommand(QLatin1String(name), [run](TNetDiagWin &window, int) {
      if (TPostProtection_StabilityFail *failure = StabilityFailureOf(window))
        run(*failure);
    });
  };
  command("FinishPDPostStabCheckClick", [](TPostProtection_StabilityFail &) { FreeStabilityFailure(); });
  command("ShowStabilityPanelClick", [](TPostProtection_StabilityFail &f) { f.ShowControlPanel(); });
}
