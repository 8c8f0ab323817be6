#include "protection/studies/coordination/Frm_PostProtControl.h"

#include "components/qvUpDown.h"
#include "components/reports/FrmPrinter.h"
#include "components/reports/KavroReportForm.h"
#include "components/reports/qvQRPreviewForm.h"
#include "diagram/NetDiagWin.h"
#include "diagram/StudyQueue.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "platform/reports/QuickRep.h"
#include "shell/MainAppWin.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <numeric>

namespace {

constexpr int PanelContext = 8028;
// The curve selection takes at most this many devices.
constexpr int PDSelectionLimit = 10;

QString PanelText(int number) { return GetMessageText(5, PanelContext, number); }

QPointer<TFrm_PostProtControl> &PanelSlot() {
  static QPointer<TFrm_PostProtControl> panel;
  return panel;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

QLabel *Label(QWidget *parent, const char *name, const QString &caption = {}) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QTableWidget *StatusGrid(QWidget *parent, const char *name, int rows, int columns) {
  auto *grid = new QTableWidget(rows, columns, parent);
  grid->setObjectName(QLatin1String(name));
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setWordWrap(false);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  grid->setColumnWidth(0, 240);
  return grid;
}

void SetCell(QTableWidget *grid, int row, int column, const QString &text) {
  if (!grid->item(row, column))
    grid->setItem(row, column, new QTableWidgetItem());
  grid->item(row, column)->setText(text);
}

// The form state of the device summary's two choices, for the program's run.
struct TDeviceSummaryChoices {
  bool PreSelectDevices = true;
  bool SelectWithstandCurve = true;
};
TDeviceSummaryChoices &DeviceSummaryChoices() {
  static TDeviceSummaryChoices choices;
  return choices;
}

} // namespace

TFrm_PostProtControl *ControlPanel() { return PanelSlot().data(); }

// The panel may be closing from one of its own buttons: it goes once that has returned.
void CloseControlPanel() {
  if (TFrm_PostProtControl *panel = PanelSlot().data()) {
    PanelSlot() = nullptr;
    panel->hide();
    panel->deleteLater();
  }
}

bool &SummaryTableShown() {
  static bool shown = true;
  return shown;
}

void TFrm_PostProtControl::ShowFor(TPostProtectionStudy &) {
  if (!PanelSlot())
    PanelSlot() = new TFrm_PostProtControl();
  PanelSlot()->show();
  PanelSlot()->raise();
}

TFrm_PostProtControl::TFrm_PostProtControl(QWidget *AParent) : QWidget(AParent) {
  if (!PostProtectionStudy())
    throw EFrm_PostProtControl(
        QStringLiteral("Frm_PostProtControl: The PostProtectionStudy object must be assigned."));
  setObjectName(QStringLiteral("Frm_PostProtControl"));
  setWindowTitle(QStringLiteral("Protection Control Panel"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedWidth(PanelWidth);

  auto *layout = new QVBoxLayout(this);
  auto *stages = new QHBoxLayout();
  But_FirstStage = Button(this, "But_FirstStage", PanelText(43));
  But_PreviousStage = Button(this, "But_PreviousStage", PanelText(44));
  But_NextStage = Button(this, "But_NextStage", PanelText(45));
  But_LastStage = Button(this, "But_LastStage", PanelText(46));
  for (QPushButton *b : {But_FirstStage, But_PreviousStage, But_NextStage, But_LastStage})
    stages->addWidget(b);
  layout->addLayout(stages);

  auto *stageLine = new QHBoxLayout();
  stageLine->addWidget(Label(this, "Lab_Stage", QStringLiteral("Stage:")));
  Edit_Stage = new QLineEdit(this);
  Edit_Stage->setObjectName(QStringLiteral("Edit_Stage"));
  // Only digits: an empty edit is the one text that fails the conversion.
  Edit_Stage->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit_Stage));
  stageLine->addWidget(Edit_Stage);
  UpDown_Stage = new TqvUpDown(Qt::Vertical, this);
  UpDown_Stage->setObjectName(QStringLiteral("UpDown_Stage"));
  stageLine->addWidget(UpDown_Stage);
  stageLine->addWidget(Label(this, "Lab_Of", QStringLiteral("of")));
  Lab_StageCount = Label(this, "Lab_StageCount");
  stageLine->addWidget(Lab_StageCount);
  stageLine->addStretch();
  layout->addLayout(stageLine);

  auto *times = new QGridLayout();
  times->addWidget(Label(this, "Lab_DurationCaption", QStringLiteral("Stage Duration:")), 0, 0);
  Lab_Duration = Label(this, "Lab_Duration");
  times->addWidget(Lab_Duration, 0, 1);
  times->addWidget(Label(this, "Lab_FinishCaption", QStringLiteral("Stage Finish Time:")), 1, 0);
  Lab_FinishTime = Label(this, "Lab_FinishTime");
  times->addWidget(Lab_FinishTime, 1, 1);
  Lab_FaultCleared = Label(this, "Lab_FaultCleared", QStringLiteral("Fault Cleared:"));
  Lab_FaultClearedValue = Label(this, "Lab_FaultClearedValue");
  times->addWidget(Lab_FaultCleared, 2, 0);
  times->addWidget(Lab_FaultClearedValue, 2, 1);
  layout->addLayout(times);

  Pan_Summary = new QWidget(this);
  Pan_Summary->setObjectName(QStringLiteral("Pan_Summary"));
  auto *summary = new QVBoxLayout(Pan_Summary);
  summary->setContentsMargins(0, 0, 0, 0);
  Grid_Status = StatusGrid(Pan_Summary, "Grid_Status", 12, 2);
  Grid_Status->setHorizontalHeaderLabels({PanelText(37), PanelText(38)});
  for (int r = 1; r <= 12; ++r)
    SetCell(Grid_Status, r - 1, 0, PanelText(19 + r));
  summary->addWidget(Grid_Status);
  layout->addWidget(Pan_Summary);

  auto *actions = new QGridLayout();
  But_DeviceCharacteristics = Button(this, "But_DeviceCharacteristics", QStringLiteral("Device Characteristics"));
  But_FaultBox = Button(this, "But_FaultBox", PanelText(52));
  But_FaultBox->setCheckable(true);
  But_SequenceOfOperation = Button(this, "But_SequenceOfOperation", QStringLiteral("Sequence of Operation"));
  But_WithstandReport = Button(this, "But_WithstandReport", QStringLiteral("Cable Withstand Report..."));
  But_IsolatedReport = Button(this, "But_IsolatedReport", QStringLiteral("Isolated Element Report"));
  But_ResultsTable = Button(this, "But_ResultsTable", QStringLiteral("Results Table"));
  But_Print = Button(this, "But_Print", QStringLiteral("Print"));
  But_PrintPreview = Button(this, "But_PrintPreview", QStringLiteral("Print Preview"));
  But_SelectPrinter = Button(this, "But_SelectPrinter", QStringLiteral("Select Printer"));
  But_Calculate = Button(this, "But_Calculate", QStringLiteral("Calculate Protection Co-ordination"));
  But_Finish = Button(this, "But_Finish", QStringLiteral("Finish"));
  But_SummaryTable = Button(this, "But_SummaryTable", PanelText(63));
  But_Close = Button(this, "But_Close", QStringLiteral("Close"));
  const QPushButton *order[] = {But_DeviceCharacteristics, But_FaultBox, But_SequenceOfOperation, But_WithstandReport,
                                But_IsolatedReport, But_ResultsTable, But_Print, But_PrintPreview, But_SelectPrinter,
                                But_SummaryTable, But_Calculate, But_Finish, But_Close};
  int at = 0;
  for (const QPushButton *b : order) {
    actions->addWidget(const_cast<QPushButton *>(b), at / 2, at % 2);
    ++at;
  }
  layout->addLayout(actions);

  connect(But_FirstStage, &QPushButton::clicked, this, [this] { StageButtonClick(1); });
  connect(But_PreviousStage, &QPushButton::clicked, this, [this] { StageButtonClick(Study().CurrentStage() - 1); });
  connect(But_NextStage, &QPushButton::clicked, this, [this] { StageButtonClick(Study().CurrentStage() + 1); });
  connect(But_LastStage, &QPushButton::clicked, this, [this] { StageButtonClick(UpDown_Stage->Max()); });
  connect(Edit_Stage, &QLineEdit::editingFinished, this, &TFrm_PostProtControl::Edit_StageExit);
  connect(UpDown_Stage, &TqvUpDown::Click, this, &TFrm_PostProtControl::UpDown_StageClick);
  connect(Grid_Status, &QTableWidget::cellClicked, this, [this](int row, int) { Grid_StatusClick(row + 1); });
  connect(But_DeviceCharacteristics, &QPushButton::clicked, this, &TFrm_PostProtControl::But_DeviceCharacteristicsClick);
  connect(But_FaultBox, &QPushButton::clicked, this, &TFrm_PostProtControl::But_FaultBoxClick);
  connect(But_SequenceOfOperation, &QPushButton::clicked, this, [this] { Run([](auto &s) { s.ShowSequorWindow(); }); });
  connect(But_WithstandReport, &QPushButton::clicked, this, [this] { Run([](auto &s) { s.ShowWithstandReport(); }); });
  connect(But_IsolatedReport, &QPushButton::clicked, this,
          [this] { Run([](auto &s) { s.ShowIsolatedElementReport(); }); });
  connect(But_ResultsTable, &QPushButton::clicked, this,
          [this] { Run([](auto &s) { s.Window().MainWindow().RunCommand(QStringLiteral("m_6_900")); }); });
  connect(But_Print, &QPushButton::clicked, this, [this] { But_PrintClick(false); });
  connect(But_PrintPreview, &QPushButton::clicked, this, [this] { But_PrintClick(true); });
  connect(But_SelectPrinter, &QPushButton::clicked, this, [] { ShowSelectPrinter(); });
  connect(But_Calculate, &QPushButton::clicked, this, &TFrm_PostProtControl::But_CalculateClick);
  connect(But_Finish, &QPushButton::clicked, this, &TFrm_PostProtControl::But_FinishClick);
  connect(But_SummaryTable, &QPushButton::clicked, this, &TFrm_PostProtControl::But_SummaryTableClick);
  connect(But_Close, &QPushButton::clicked, this, &QWidget::close);

  const TPostProtectionStudy &study = Study();
  UpDown_Stage->SetMin(1);
  UpDown_Stage->SetMax(study.StageCount());
  UpDown_Stage->SetPosition(study.CurrentStage());
  Lab_StageCount->setText(QString::number(study.StageCount()));
  const int cleared = study.FaultCleared();
  Lab_FaultCleared->setVisible(cleared != 0);
  Lab_FaultClearedValue->setVisible(cleared != 0);
  Lab_FaultClearedValue->setText(cleared == 1 ? QStringLiteral("YES") : QStringLiteral("NO"));
  Lab_FaultClearedValue->setStyleSheet(cleared == 1 ? QStringLiteral("color: green") : QStringLiteral("color: red"));
  RefreshStage();
  RefreshFaultBoxAction();
}

TFrm_PostProtControl::~TFrm_PostProtControl() {
  if (PanelSlot() == this)
    PanelSlot() = nullptr;
}

TPostProtectionStudy &TFrm_PostProtControl::Study() const {
  TPostProtectionStudy *study = PostProtectionStudy();
  if (!study)
    throw EFrm_PostProtControl(
        QStringLiteral("Frm_PostProtControl: The PostProtectionStudy object must be assigned."));
  return *study;
}

void TFrm_PostProtControl::Run(const std::function<void(TPostProtectionStudy &)> &AWork) {
  try {
    AWork(Study());
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_PostProtControl::RefreshStage() {
  const TPostProtectionStudy *study = PostProtectionStudy();
  if (!study)
    return;
  for (int r = 1; r <= 12; ++r)
    SetCell(Grid_Status, r - 1, 1, QString::number(study->Counts()[size_t(r - 1)]));
  if (study->StatusFilter() >= 0 && study->StatusFilter() < 12)
    Grid_Status->selectRow(study->StatusFilter());
  const int stage = study->CurrentStage();
  Edit_Stage->setText(QString::number(stage));
  Lab_Duration->setText(study->DurationText() + QStringLiteral(" s"));
  Lab_FinishTime->setText(study->FinishTimeText() + QStringLiteral(" s"));
  But_DeviceCharacteristics->setEnabled(stage == 1);
  const bool first = stage <= 1, last = stage >= UpDown_Stage->Max();
  But_FirstStage->setEnabled(!first);
  But_PreviousStage->setEnabled(!first);
  But_NextStage->setEnabled(!last);
  But_LastStage->setEnabled(!last);
}

void TFrm_PostProtControl::RefreshStageNumber() {
  if (const TPostProtectionStudy *study = PostProtectionStudy())
    UpDown_Stage->SetPosition(study->CurrentStage());
  RefreshStage();
}

void TFrm_PostProtControl::RefreshFaultBoxAction() {
  const TPostProtectionStudy *study = PostProtectionStudy();
  const bool shown = study && study->IsFaultBoxShown();
  But_FaultBox->setChecked(shown);
  But_FaultBox->setText(PanelText(shown ? 62 : 52));
}

void TFrm_PostProtControl::OpenStage(int AStage) {
  Run([&](TPostProtectionStudy &s) { s.SetCurrentStage(AStage); });
  RefreshStageNumber();
}

void TFrm_PostProtControl::StageButtonClick(int AStage) { OpenStage(AStage); }

void TFrm_PostProtControl::Edit_StageExit() {
  bool ok = false;
  const int typed = Edit_Stage->text().toInt(&ok);
  if (!ok) {
    ShowErrorMessage(QStringLiteral("'%1' is not a valid integer value").arg(Edit_Stage->text()));
    return;
  }
  const int stage = std::clamp(typed, 1, std::max(1, UpDown_Stage->Max()));
  Edit_Stage->setText(QString::number(stage));
  UpDown_Stage->SetPosition(stage);
  OpenStage(UpDown_Stage->Position());
}

void TFrm_PostProtControl::UpDown_StageClick() { OpenStage(UpDown_Stage->Position()); }

void TFrm_PostProtControl::Grid_StatusClick(int ARow) {
  Run([&](TPostProtectionStudy &s) { s.SetStatusFilter(ARow - 1); });
  RefreshStage();
}

void TFrm_PostProtControl::But_DeviceCharacteristicsClick() {
  Run([this](TPostProtectionStudy &s) { s.ShowDeviceCharacteristics(this); });
}

void TFrm_PostProtControl::But_FaultBoxClick() {
  Run([](TPostProtectionStudy &s) { s.ShowFaultBox(!s.IsFaultBoxShown()); });
  RefreshFaultBoxAction();
}

void TFrm_PostProtControl::But_CalculateClick() {
  Run([](TPostProtectionStudy &s) {
    if (auto *active = dynamic_cast<TNetDiagWin *>(s.Window().MainWindow().ActiveWindow()))
      active->QueueStudyRun(qcPostProtectionRestart, NoQueuedStudy);
  });
}

// The study's destruction closes the panel.
void TFrm_PostProtControl::But_FinishClick() { FreePostProtectionStudy(); }

void TFrm_PostProtControl::But_SummaryTableClick() {
  SummaryTableShown() = !SummaryTableShown();
  ApplySummaryTableFlag();
}

void TFrm_PostProtControl::ApplySummaryTableFlag() {
  const bool shown = SummaryTableShown();
  But_SummaryTable->setText(PanelText(shown ? 63 : 64));
  Pan_Summary->setVisible(shown);
  adjustSize();
}

void TFrm_PostProtControl::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  ApplySummaryTableFlag();
}

// Activating the panel makes its study's window the active diagram window.
bool TFrm_PostProtControl::event(QEvent *event) {
  if (event->type() == QEvent::WindowActivate)
    if (TPostProtectionStudy *study = PostProtectionStudy()) {
      TMainAppWin &main = study->Window().MainWindow();
      if (main.ActiveWindow() != &study->Window())
        main.SetActiveDiagramWindow(&study->Window());
    }
  return QWidget::event(event);
}

void TFrm_PostProtControl::But_PrintClick(bool APreview) {
  Run([&](TPostProtectionStudy &s) {
    TFrm_PostProtPrint report(s);
    SyncReportPrinterIndex(report.Report());
    if (APreview)
      report.Report().Preview();
    else
      report.Report().Print();
  });
}

// ---- The status report ----

TFrm_PostProtPrint::TFrm_PostProtPrint(TPostProtectionStudy &AStudy, QObject *AParent)
    : QObject(AParent), FStudy(AStudy), FReport(std::make_unique<TQuickRep>()) {
  setObjectName(QStringLiteral("ProtectionStatusReport"));
  TNetDiagWin &window = AStudy.Window();
  FReport->ReportTitle = QStringLiteral("Protection Status Report");
  auto *header = new TQRBand(rbPageHeader, 60, FReport.get());
  const QStringList heads{window.NetworkName(), window.DataStateName(), window.LookupStudyTitle()};
  for (int i = 0; i < heads.size(); ++i) {
    auto *label = new TQRLabel(header);
    label->Caption = heads[i];
    label->Geometry = QRectF(0, 16 * i, 500, 14);
  }
  auto *detail = new TQRBand(rbDetail, 16, FReport.get());
  const int columns = 3 + 12;
  for (int c = 0; c < columns; ++c) {
    auto *label = new TQRLabel(detail);
    label->setObjectName(c < 3 ? QStringLiteral("QRLab_Stage%1").arg(c + 1) : QStringLiteral("QRStatus%1").arg(c - 2));
    label->Geometry = QRectF(c * 34.0, 0, 33, 14);
    FLineLabels.push_back(label);
  }
  auto *footer = new TQRBand(rbPageFooter, 20, FReport.get());
  auto *company = new TQRLabel(footer);
  company->Caption = QStringLiteral("Quarnel");
  company->Geometry = QRectF(0, 0, 200, 14);
  FReport->BeforePrint = [this](TQuickRep &, bool &print) { BeforePrint(print); };
  FReport->OnNeedData = [this](QObject *, bool &more) { NeedData(more); };
}

TFrm_PostProtPrint::~TFrm_PostProtPrint() {
  if (FStudy.Printing()) {
    FStudy.SetCurrentStage(FStageShown);
    FStudy.SetPrinting(false);
  }
}

void TFrm_PostProtPrint::BeforePrint(bool &APrint) {
  APrint = true;
  FLinesPrinted = 0;
  FPrinted.clear();
  FStageShown = FStudy.CurrentStage();
  FStudy.SetPrinting(true);
  FStudy.SetCurrentStage(1);
}

void TFrm_PostProtPrint::NeedData(bool &AMoreData) {
  if (FLinesPrinted >= FStudy.StageCount()) {
    FLinesPrinted = 0;
    FStudy.SetCurrentStage(FStageShown);
    FStudy.SetPrinting(false);
    AMoreData = false;
    return;
  }
  QStringList texts{QString::number(FStudy.CurrentStage()), FStudy.DurationText(), FStudy.FinishTimeText()};
  for (int count : FStudy.Counts())
    texts << QString::number(count);
  for (size_t i = 0; i < FLineLabels.size(); ++i)
    FLineLabels[i]->Caption = texts[int(i)];
  FPrinted.push_back(texts);
  if (FStudy.CurrentStage() < FStudy.StageCount())
    FStudy.SetCurrentStage(FStudy.CurrentStage() + 1);
  ++FLinesPrinted;
  AMoreData = true;
}

// ---- The device summary ----

TDeviceSummaryForm::TDeviceSummaryForm(QWidget *AOwner, const TStatusCounts &ACounts, const std::array<bool, 8> &ATicks)
    : QDialog(AOwner), FCounts(ACounts), FTicks(ATicks) {
  setObjectName(QStringLiteral("DeviceSummaryForm"));
  setWindowTitle(PanelText(41));
  auto *layout = new QVBoxLayout(this);
  Grid = StatusGrid(this, "Grid", 8, 3);
  Grid->setHorizontalHeaderLabels({PanelText(37), PanelText(38), QString()});
  for (int status = 0; status < 8; ++status) {
    SetCell(Grid, status, 0, PanelText(20 + status));
    SetCell(Grid, status, 1, QString::number(FCounts[size_t(status)]));
  }
  layout->addWidget(Grid);
  Chk_PreSelect = new QCheckBox(QStringLiteral("Pre-select the protection devices"), this);
  Chk_PreSelect->setObjectName(QStringLiteral("Chk_PreSelect"));
  Chk_PreSelect->setChecked(DeviceSummaryChoices().PreSelectDevices);
  Chk_Withstand = new QCheckBox(QStringLiteral("Select withstand characteristics"), this);
  Chk_Withstand->setObjectName(QStringLiteral("Chk_Withstand"));
  Chk_Withstand->setChecked(DeviceSummaryChoices().SelectWithstandCurve);
  layout->addWidget(Chk_PreSelect);
  layout->addWidget(Chk_Withstand);
  auto *buttons = new QHBoxLayout();
  OKButton = Button(this, "OKButton", GetMessageText(5, 8026, 44));
  CancelButton = Button(this, "CancelButton", GetMessageText(5, 8026, 45));
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(Grid, &QTableWidget::cellClicked, this, &TDeviceSummaryForm::GridClick);
  connect(OKButton, &QPushButton::clicked, this, &TDeviceSummaryForm::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // The last ticked status is the one selected.
  for (int status = 0; status < 8; ++status)
    if (FTicks[size_t(status)])
      Grid->selectRow(status);
  ShowTicks();
  EnableOK();
}

TDeviceSummaryForm::~TDeviceSummaryForm() = default;

void TDeviceSummaryForm::ShowTicks() {
  for (int status = 0; status < 8; ++status)
    SetCell(Grid, status, 2, FTicks[size_t(status)] ? QStringLiteral("\u2713") : QString());
}

void TDeviceSummaryForm::EnableOK() {
  int ticked = 0;
  for (int status = 0; status < 8; ++status)
    if (FTicks[size_t(status)])
      ticked += FCounts[size_t(status)];
  OKButton->setEnabled(ticked > 0);
}

// A status without devices cannot be ticked.
void TDeviceSummaryForm::GridClick(int ARow, int AColumn) {
  if (AColumn == 2 && ARow >= 0 && ARow < 8 && FCounts[size_t(ARow)] >= 1) {
    FTicks[size_t(ARow)] = !FTicks[size_t(ARow)];
    ShowTicks();
  }
  EnableOK();
}

void TDeviceSummaryForm::OKButtonClick() {
  int ticked = 0;
  for (int status = 0; status < 8; ++status)
    if (FTicks[size_t(status)])
      ticked += FCounts[size_t(status)];
  if (ticked > PDSelectionLimit && Chk_PreSelect->isChecked()) {
    int placed = 0;
    const QString limit = QString::number(PDSelectionLimit);
    if (!ConfirmYesNo(FormatMessageText(5, PanelContext, 65, {limit, limit}, placed)))
      return;
  }
  DeviceSummaryChoices() = {Chk_PreSelect->isChecked(), Chk_Withstand->isChecked()};
  accept();
}

bool ShowDeviceSummary(QWidget *AOwner, const TStatusCounts &ACounts, std::array<bool, 8> &ATicks, bool &AWithstand,
                       bool &APreSelect) {
  TDeviceSummaryForm form(AOwner, ACounts, ATicks);
  if (form.exec() != QDialog::Accepted)
    return false;
  ATicks = form.Ticks();
  AWithstand = form.Chk_Withstand->isChecked();
  APreSelect = form.Chk_PreSelect->isChecked();
  return true;
}
