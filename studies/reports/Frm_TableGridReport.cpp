#include "studies/reports/Frm_TableGridReport.h"

#include "components/FormStatePersist.h"
#include "components/ToolIcons.h"
#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "office/Frm_qvTableGridPrint.h"
#include "office/qvTableGrid.h"
#include "platform/base/Folders.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int BuildDelayMs = 100;
constexpr const char *MoveWindowValue = "MoveWindow";

QAction *MakeAction(QWidget *AOwner, const char *AName, const char *ACaption, const char *AHint) {
  auto *action = new QAction(QString::fromUtf8(ACaption), AOwner);
  action->setObjectName(QLatin1String(AName));
  action->setToolTip(QString::fromUtf8(AHint));
  action->setStatusTip(QString::fromUtf8(AHint));
  return action;
}

} // namespace

TFrm_TableGridReport::TFrm_TableGridReport(QWidget *AOwner) : QWidget(AOwner, Qt::Window) {
  setObjectName(QStringLiteral("Frm_TableGridReport"));
  setMinimumSize(500, 300);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinMaxButtonsHint);
  BuildControls();
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  Timer1->setInterval(BuildDelayMs);
  connect(Timer1, &QTimer::timeout, this, [this] { RunCommand([this] { Timer1Timer(); }); });
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &AState) {
    Chk_MoveWindow->setChecked(AState.ReadValue(QLatin1String(MoveWindowValue), false));
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &AState) { SaveExtraData(AState); };
}

TFrm_TableGridReport::~TFrm_TableGridReport() = default;

void TFrm_TableGridReport::BuildControls() {
  actPrint = MakeAction(this, "actPrint", "&Print List", "Print Table");
  actPrintPreview = MakeAction(this, "actPrintPreview", "Print Pre&view List", "Print Preview Table");
  actSelectPrinter = MakeAction(this, "actSelectPrinter", "&Select Printer", "Select Printer");
  actPublishInWord = MakeAction(this, "actPublishInWord", "Publish in &Word", "Publish Table in Microsoft Word");
  actOpenInSpreadsheet = MakeAction(this, "actOpenInSpreadsheet", "Open in Spreadsheet", "Open Table in Spreadsheet");
  actFind = MakeAction(this, "actFind", "&Find", "Find highlighted busbar in the single-line diagram");
  actHighlightOptions = MakeAction(this, "actHighlightOptions", "Highlight Options", "Define the Highlighting Options");
  actPrint->setIcon(ToolIcon(QStringLiteral("document-print")));
  actPrintPreview->setIcon(ToolIcon(QStringLiteral("printer")));
  actFind->setIcon(ToolIcon(QStringLiteral("edit-find")));
  for (QAction *a : {actPrint, actPrintPreview, actSelectPrinter, actPublishInWord, actOpenInSpreadsheet})
    a->setEnabled(false);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setFixedHeight(30);
  // A command with an icon shows the icon, one without its caption.
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  actSaveAs = MakeAction(this, "actSaveAs", "Save AS...", "Save Table as...");
  TBut_HighlightOptions = AddToolCommand(actHighlightOptions, QStringLiteral("TBut_HighlightOptions"));
  TBut_Spacer3 = ToolBar1->addSeparator();
  TBut_Spacer3->setObjectName(QStringLiteral("TBut_Spacer3"));
  TBut_OpenInSpreadsheet = AddToolCommand(actOpenInSpreadsheet, QStringLiteral("TBut_OpenInSpreadsheet"));
  TBut_PublishInWord = AddToolCommand(actPublishInWord, QStringLiteral("TBut_PublishInWord"));
  TBut_SaveAs = AddToolCommand(actSaveAs, QStringLiteral("TBut_SaveAs"));
  TBut_SaveAs->setText(actSaveAs->text()); // a button's caption from its action loses the dots
  ToolBar1->addSeparator();
  TBut_Print = AddToolCommand(actPrint, QStringLiteral("TBut_Print"));
  TBut_PrintPreview = AddToolCommand(actPrintPreview, QStringLiteral("TBut_PrintPreview"));
  TBut_SelectPrinter = AddToolCommand(actSelectPrinter, QStringLiteral("TBut_SelectPrinter"));
  ToolBar1->addSeparator();
  TBut_Find = AddToolCommand(actFind, QStringLiteral("TBut_Find"));
  TBut_Find->setToolTip(QStringLiteral("Find highlighted item in the single-line diagram"));

  Panel3 = new QWidget(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  new QVBoxLayout(Panel3);
  Panel3->layout()->setContentsMargins(0, 0, 0, 0);
  auto *client = new QHBoxLayout;
  client->setContentsMargins(6, 0, 5, 0);
  client->addWidget(Panel3, 1);

  Chk_MoveWindow = new QCheckBox(QStringLiteral("Move this window aside to reveal selected item on diagram."), this);
  Chk_MoveWindow->setObjectName(QStringLiteral("Chk_MoveWindow"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->hide();
  But_Close = new QPushButton(QStringLiteral("&Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(Chk_MoveWindow);
  bottom->addWidget(ProgressBar, 1);
  bottom->addStretch(0);
  bottom->addWidget(But_Close);

  auto *frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 4);
  frame->addWidget(ToolBar1);
  frame->addLayout(client, 1);
  frame->addLayout(bottom);

  connect(But_Close, &QPushButton::clicked, this, &QWidget::close);
  connect(actFind, &QAction::triggered, this, [this] { RunCommand([this] { actFindExecute(); }); });
  connect(actHighlightOptions, &QAction::triggered, this, [this] { RunCommand([this] { actHighlightOptionsExecute(); }); });
}

QToolButton *TFrm_TableGridReport::AddToolCommand(QAction *AAction, const QString &AName, QAction *ABefore) {
  ToolBar1->insertAction(ABefore, AAction);
  auto *button = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(AAction));
  button->setObjectName(AName);
  button->setAutoRaise(true);
  return button;
}

QToolButton *TFrm_TableGridReport::AddToolCommand(const QString &AName, const QString &ACaption, const QString &AHint,
                                                  const std::function<void()> &AClick, QAction *ABefore) {
  auto *action = new QAction(ACaption, this);
  action->setObjectName(QStringLiteral("act") + AName.mid(AName.indexOf(QLatin1Char('_')) + 1));
  action->setToolTip(AHint);
  if (AClick)
    connect(action, &QAction::triggered, this, AClick);
  return AddToolCommand(action, AName, ABefore);
}

void TFrm_TableGridReport::FormCreate() {
  if (!FHighlightOptions)
    FHighlightOptions = CreateFilterOptions(GetHighlightOptionsClass());
  FormStatePersist1->Loaded();
}

QString TFrm_TableGridReport::TemplateFolder() { return Folders::InstallDataFolder() + QStringLiteral("/Template/"); }

QString TFrm_TableGridReport::GetStudyTypeName() const {
  return FDiagramWindow ? StudyTypeName(FDiagramWindow->ShownStudyType()) : QString();
}

QString TFrm_TableGridReport::GetStudyName() const { return FDiagramWindow ? FDiagramWindow->StudyTitle() : QString(); }

void TFrm_TableGridReport::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  FormCreate();
  FDiagramWindow = &ADiagramWindow;
  const bool dialog = bool(GetHighlightOptionsFormClass());
  // The button on the tool bar is the action's own: it shows as the action does.
  actHighlightOptions->setVisible(dialog);
  TBut_Spacer3->setVisible(dialog);
  Timer1->start();
  if (FHighlightOptions)
    FHighlightOptions->LoadFromFormState(*FormStatePersist1);
}

void TFrm_TableGridReport::SetGrid(TqvTableGrid *AGrid, QWidget *APanel) {
  QWidget *panel = APanel ? APanel : Panel3;
  FGrid = AGrid;
  AGrid->setParent(panel);
  panel->layout()->addWidget(AGrid);
}

void TFrm_TableGridReport::Timer1Timer() {
  Timer1->stop();
  CreateGrid();
  if (!FGrid)
    throw EGridHighlightOptions(QStringLiteral("The report made no table."));
  BindGrid();
  FillGrid();
  SetupGridActions();
  // The grid shares the spare width among its columns for the window's final size.
  FGrid->ResizeColumns();
}

void TFrm_TableGridReport::BindGrid() {
  FGrid->ProgressBar = ProgressBar;
  FGrid->AddSpreadsheetHeader = [this](QStringList &ALines) { AddSpreadsheetHeader(ALines); };
  FGrid->SpreadsheetFilename = GetSpreadsheetFilename();
  if (const QString name = GetWordTemplateName(); !name.isEmpty()) {
    FGrid->SetWordTemplate(TemplateFolder() + name);
    FGrid->SetSendToWordProc([grid = FGrid] { grid->SendToWord(); });
  }
  FGrid->PrepareWordDocument = [this](TMSWordDoc &ADocument) { PrepareWordDocument(ADocument); };
  if (GetPrintFormClass()) {
    FGrid->SetPrintProc([this] { PrintThroughForm(false); });
    FGrid->SetPrintPreviewProc([this] { PrintThroughForm(true); });
  }
  if (FDiagramWindow)
    FGrid->LoadNetworkAndStudyInfo(FDiagramWindow->NetworkName(), FDiagramWindow->DataStateName(), GetStudyTypeName(),
                                   GetStudyName());
  FGrid->OnClick = [this] { GridClick(); };
  FGrid->OnDblClick = [this] { GridDblClick(); };
}

void TFrm_TableGridReport::PrintThroughForm(bool APreview) {
  FPrintForm = GetPrintFormClass()();
  FPrintForm->LoadReport(FGrid);
  if (APreview)
    FPrintForm->Preview();
  else
    FPrintForm->Print();
}

void TFrm_TableGridReport::SetupGridActions() {
  FGrid->ProgressBar = ProgressBar;
  const auto bind = [this](QAction *AAction, const TNotifyEvent &AProc) {
    AAction->disconnect(this);
    AAction->setEnabled(bool(AProc));
    if (AProc)
      connect(AAction, &QAction::triggered, this, [this, AProc] { RunCommand(AProc); });
  };
  bind(actPrint, FGrid->PrintProc());
  bind(actPrintPreview, FGrid->PrintPreviewProc());
  actSelectPrinter->disconnect(this);
  actSelectPrinter->setEnabled(bool(FGrid->PrintProc()));
  connect(actSelectPrinter, &QAction::triggered, this, [this] { RunCommand([this] { FGrid->SelectPrinter(); }); });
  bind(actPublishInWord, FGrid->SendToWordProc());
  QAction *spreadsheet = FGrid->MiOpenInSpreadsheet();
  bind(actOpenInSpreadsheet, spreadsheet && spreadsheet->isEnabled() ? TNotifyEvent([this] { FGrid->OpenInSpreadsheetViewer(); })
                                                                   : TNotifyEvent());
  actSaveAs->disconnect(this);
  // From the bar's overflow menu the file kinds drop down at the cursor.
  connect(actSaveAs, &QAction::triggered, this,
          [this] { FGrid->ShowSaveAsMenu(TBut_SaveAs->isVisible() ? TBut_SaveAs : nullptr); });
}

void TFrm_TableGridReport::GetSelectedElement(int &ATypeCode, int &ASeqNo) {
  ATypeCode = -1;
  ASeqNo = -1;
}

void TFrm_TableGridReport::actFindExecute() {
  int typeCode = -1, seqNo = -1;
  GetSelectedElement(typeCode, seqNo);
  if (typeCode < 1 || seqNo < 1 || !FDiagramWindow)
    return;
  FDiagramWindow->FocusElement(typeCode, seqNo, Chk_MoveWindow->isChecked() ? this : nullptr, true, true);
}

void TFrm_TableGridReport::LoadFilterOptions(TFrm_GridHighlightingOptions &ADialog) {
  if (FHighlightOptions)
    FHighlightOptions->Assign(ADialog.Options());
}

void TFrm_TableGridReport::actHighlightOptionsExecute() {
  const TGridHighlightingOptionsFormClass formClass = GetHighlightOptionsFormClass();
  if (!formClass || !FHighlightOptions)
    return;
  std::unique_ptr<TFrm_GridHighlightingOptions> dialog(formClass(this));
  dialog->Assign(*FHighlightOptions, [this](TFrm_GridHighlightingOptions &ADialog) { LoadFilterOptions(ADialog); });
  dialog->exec();
}

void TFrm_TableGridReport::SaveExtraData(TFormStatePersist &AState) {
  AState.WriteValue(QLatin1String(MoveWindowValue), Chk_MoveWindow->isChecked());
  if (FHighlightOptions)
    FHighlightOptions->SaveToFormState(AState);
}

void TFrm_TableGridReport::RunCommand(const std::function<void()> &ACommand) {
  try {
    ACommand();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrm_TableGridReport::closeEvent(QCloseEvent *AEvent) {
  FormClose();
  QWidget::closeEvent(AEvent);
}

void TFrm_TableGridReport::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  FModalLoop = &loop;
  show();
  if (isVisible())
    loop.exec();
  FModalLoop = nullptr;
}

void TFrm_TableGridReport::hideEvent(QHideEvent *AEvent) {
  QWidget::hideEvent(AEvent);
  if (FModalLoop)
    FModalLoop->quit();
}

void TFrm_TableGridReport::FormClose() {
  if (FDiagramWindow)
    FDiagramWindow->ClearFocusedElement();
}
