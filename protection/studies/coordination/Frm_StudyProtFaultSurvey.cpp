#include "protection/studies/coordination/Frm_StudyProtFaultSurvey.h"

#include "components/calvisk/CalcWindowRun.h"
#include "components/calvisk/Calvisk.h"
#include "components/qvGrid.h"
#include "diagram/NetDiagWin.h"
#include "diagram/StudyQueue.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/studies/coordination/Frm_ProtFaultAdd.h"
#include "protection/studies/coordination/Frm_ProtFaultEditView.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/ProtFaultSurveyRun.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "protection/studies/coordination/WithstandReport.h"
#include "studies/CalculationModule.h"
#include "studies/ElementReaders.h"
#include "studies/ElementStudyContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int SurveyTextContext = 8031;
constexpr int TransformerWindingBase = 40;
constexpr int LineOrCable[] = {tcLine, tcCable};

QString SurveyText(int number) { return GetMessageText(TStudyMainForm::StudyMessageType, SurveyTextContext, number); }

QPointer<TFrm_StudyProtFaultSurvey> &CurrentSurveyForm() {
  static QPointer<TFrm_StudyProtFaultSurvey> form;
  return form;
}

bool IsLineOrCable(int typeCode) { return std::ranges::find(LineOrCable, typeCode) != std::end(LineOrCable); }

} // namespace

TFrm_StudyProtFaultSurvey::TFrm_StudyProtFaultSurvey(QWidget *AOwner) : TFrm_StudyMain(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyProtFaultSurvey"));
  StudyType = SurveyStudyType;
  setWindowTitle(SurveyText(9));
  Chk_SelectFromList->hide();
  But_Manual->hide();
  BuildFaultList();
  // Cancel asks a running survey to stop; otherwise it is the frame's.
  disconnect(But_Cancel, &QPushButton::clicked, this, nullptr);
  connect(But_Cancel, &QPushButton::clicked, this, &TFrm_StudyProtFaultSurvey::But_CancelClick);
  resize(520, 420);
}

TFrm_StudyProtFaultSurvey::~TFrm_StudyProtFaultSurvey() { FreeModule(); }

void TFrm_StudyProtFaultSurvey::BuildFaultList() {
  Gb_FaultList = new QGroupBox(this);
  Gb_FaultList->setObjectName(QStringLiteral("Gb_FaultList"));
  Sg_FaultList = new TqvGrid(Gb_FaultList);
  Sg_FaultList->setObjectName(QStringLiteral("Sg_FaultList"));
  Sg_FaultList->SetColCount(3);
  Sg_FaultList->SetEditable(false);
  Sg_FaultList->SetSearchable(false);
  Sg_FaultList->setSelectionBehavior(QAbstractItemView::SelectRows);
  const auto button = [this](QPushButton *&target, const char *name) {
    target = new QPushButton(Gb_FaultList);
    target->setObjectName(QLatin1String(name));
  };
  button(But_Add, "But_Add");
  button(But_Edit, "But_Edit");
  button(But_Delete, "But_Delete");
  button(But_View, "But_View");
  button(But_Clear, "But_Clear");
  Lab_NumFaults = new QLabel(Gb_FaultList);
  Lab_NumFaults->setObjectName(QStringLiteral("Lab_NumFaults"));
  Lab_NumFaults_Val = new QLabel(QStringLiteral("0"), Gb_FaultList);
  Lab_NumFaults_Val->setObjectName(QStringLiteral("Lab_NumFaults_Val"));
  auto *side = new QVBoxLayout;
  for (QPushButton *b : {But_Add, But_Edit, But_Delete, But_View, But_Clear})
    side->addWidget(b);
  side->addStretch(1);
  auto *count = new QHBoxLayout;
  count->addWidget(Lab_NumFaults);
  count->addWidget(Lab_NumFaults_Val);
  count->addStretch(1);
  auto *list = new QVBoxLayout;
  list->addWidget(Sg_FaultList, 1);
  list->addLayout(count);
  auto *listLayout = new QHBoxLayout(Gb_FaultList);
  listLayout->addLayout(list, 1);
  listLayout->addLayout(side);
  if (auto *frame = qobject_cast<QVBoxLayout *>(layout())) {
    frame->insertWidget(1, Gb_FaultList, 1);
    if (QLayoutItem *stretch = frame->itemAt(2); stretch && stretch->spacerItem())
      delete frame->takeAt(2);
  }
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(50);
  Timer1->setSingleShot(true);

  connect(But_Add, &QPushButton::clicked, this, &TFrm_StudyProtFaultSurvey::But_AddClick);
  connect(But_Edit, &QPushButton::clicked, this, &TFrm_StudyProtFaultSurvey::But_EditClick);
  connect(But_View, &QPushButton::clicked, this, &TFrm_StudyProtFaultSurvey::But_ViewClick);
  connect(Sg_FaultList, &QTableWidget::cellDoubleClicked, this, &TFrm_StudyProtFaultSurvey::But_EditClick);
  connect(But_Delete, &QPushButton::clicked, this, &TFrm_StudyProtFaultSurvey::But_DeleteClick);
  connect(But_Clear, &QPushButton::clicked, this, &TFrm_StudyProtFaultSurvey::But_ClearClick);
  connect(Sg_FaultList, &TqvGrid::DeleteKeyUp, this, &TFrm_StudyProtFaultSurvey::But_DeleteClick);
  connect(Timer1, &QTimer::timeout, this, &TFrm_StudyProtFaultSurvey::Timer1Timer);
}

void TFrm_StudyProtFaultSurvey::SetCaptions() {
  const std::pair<QAbstractButton *, int> buttons[] = {{But_Run, 25}, {But_Add, 1},    {But_Edit, 2},
                                                       {But_Delete, 3}, {But_View, 4}, {But_Clear, 5}};
  for (const auto &[button, number] : buttons)
    button->setText(SurveyText(number));
  Lab_NumFaults->setText(SurveyText(20));
  for (int col = 0; col < 3; ++col)
    Sg_FaultList->SetCellText(col, 0, SurveyText(6 + col));
  Sg_FaultList->setColumnWidth(0, 30);
  Sg_FaultList->setColumnWidth(1, 150);
  Sg_FaultList->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

void TFrm_StudyProtFaultSurvey::LoadProtectionDevices(TNetDiagWin &ADiagramWindow) {
  TCalcWindowRun calcWindow;
  FormCaption(ToWindows1252(windowTitle() + QStringLiteral(": ") + ADiagramWindow.NetworkName()).constData());
  Tables().OpenElementTables();
  FContext = std::make_unique<TElementStudyContext>(Tables(), *this, ResultWriter());
  FModule = std::make_unique<TProtectionModule>(*FContext, ElementTabulon(), ResultWriter(), &ADiagramWindow.ProtLinks());
  FModule->LoadProtectionData();
  FModule->CheckStability();
  if (!FModule->StabilityPassed())
    throw EProtFaultSurveyCheck(GetMessageText(StudyMessageType, 8028, 2), TProtStudyForm::StabilityFailedCode);
}

void TFrm_StudyProtFaultSurvey::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  // The frame shows the stored set-up as it binds: the list is there to take it.
  FFaults = std::make_unique<TProtFaultColl>(
      MakeFaultElementLookup(ADiagramWindow.NetworkID(), ADiagramWindow.DataStateID()),
      [window = QPointer<TNetDiagWin>(&ADiagramWindow)](int typeCode, int seqNo) {
        return !window || window->IsElementEnergised(typeCode, seqNo);
      });
  TFrm_StudyMain::BindToDiagram(ADiagramWindow);
  LoadProtectionDevices(ADiagramWindow);
  FWithstand = std::make_unique<TWithstandReportColl_ProtAnalyser>(NetworkId, PBar, DataStateId);
  SetCaptions();
  RefreshList();
  Timer1->start();
}

void TFrm_StudyProtFaultSurvey::Timer1Timer() {
  Timer1->stop();
  if (FWithstand && FWithstand->Count() == 0)
    FWithstand->Load(tcCable);
}

void TFrm_StudyProtFaultSurvey::FreeModule() {
  if (FModule) {
    FModule->CleanUp();
    FModule.reset();
  }
  FContext.reset();
}

void TFrm_StudyProtFaultSurvey::FormClose() {
  FreeModule();
  TFrm_StudyMain::FormClose();
}

void TFrm_StudyProtFaultSurvey::LoadSetupToControls() {
  TFrm_StudyMain::LoadSetupToControls();
  if (!FFaults)
    return;
  FFaults->Load(StudySetupTable(), nullptr);
  RefreshList();
}

void TFrm_StudyProtFaultSurvey::RefreshList() {
  const int count = FFaults ? FFaults->Count() : 0;
  Sg_FaultList->SetRowCount(std::max(2, count + 1));
  Sg_FaultList->ClearRow(1);
  for (int i = 0; i < count; ++i) {
    const TProtFault &fault = FFaults->GetItem(i);
    Sg_FaultList->SetCellText(0, i + 1, QString::number(i + 1));
    Sg_FaultList->SetCellText(1, i + 1, fault.Params.GetFaultTypeText());
    Sg_FaultList->SetCellText(2, i + 1, fault.GetLocationText(true));
  }
  for (QPushButton *button : {But_Run, But_Delete, But_Clear, But_Edit, But_View})
    button->setEnabled(count > 0);
  Lab_NumFaults_Val->setText(QString::number(count));
}

std::vector<std::pair<int, int>> TFrm_StudyProtFaultSurvey::ElementsOfKinds(const std::vector<int> &AKinds) {
  std::vector<std::pair<int, int>> elements;
  if (AKinds.empty())
    return elements;
  QStringList codes;
  for (int kind : AKinds)
    codes << QString::number(kind);
  TQuery rows{QString(WorkingDBAlias)};
  // The codes are the program's own numbers, never the user's text.
  rows.SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + SqlIdentifier(StateTableName(TNetworkTableKind::ED)),
                          QStringLiteral("WHERE ( TYPECODE IN (") + codes.join(QLatin1Char(',')) + QStringLiteral(") )"),
                          QStringLiteral("AND ( RECTYPE = 0 )")});
  rows.Open();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const int typeCode = rows.FieldByName(QStringLiteral("TYPECODE")).AsInteger();
    const int seqNo = rows.FieldByName(QStringLiteral("SEQNO")).AsInteger();
    if (typeCode == tcTransformer) {
      for (int w = 1; w <= ReadTransformerWindingCount(rows); ++w)
        elements.emplace_back(TransformerWindingBase + w, seqNo);
    } else {
      elements.emplace_back(typeCode, seqNo);
    }
  }
  return elements;
}

void TFrm_StudyProtFaultSurvey::AddFaults(const std::vector<std::pair<int, int>> &AElements, int AFaultType,
                                          const TProtFaultParams &AParams) {
  TNetDiagWin *window = DiagramWindow();
  const std::vector<int> types = AFaultType == AllFaultTypes ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{AFaultType};
  for (const auto &[typeCode, seqNo] : AElements) {
    if (window && window->IsElementDeenergised(typeCode, seqNo))
      continue;
    const float position = IsLineOrCable(typeCode) ? AParams.Position : 0;
    for (int type : types)
      FFaults->AddFault(typeCode, seqNo, type, AParams.ReactOption, position, AParams.Rph, AParams.Xph, AParams.Rgrnd,
                        AParams.Xgrnd, AParams.IncludeMotorContribution, AParams.ApplyToSimpleModel);
  }
  RefreshList();
}

int TFrm_StudyProtFaultSurvey::SelectedFault() const {
  const int row = Sg_FaultList->Row();
  return row >= 1 && row <= FFaults->Count() ? row - 1 : -1;
}

void TFrm_StudyProtFaultSurvey::But_AddClick() {
  auto *add = new TFrm_ProtFaultAdd(*this);
  add->show();
}

void TFrm_StudyProtFaultSurvey::ShowFault(bool AViewOnly) {
  if (const int index = SelectedFault(); index >= 0)
    (new TFrm_ProtFaultEditView(*this, FFaults->GetItem(index), AViewOnly))->show();
}

void TFrm_StudyProtFaultSurvey::But_EditClick() { ShowFault(false); }

void TFrm_StudyProtFaultSurvey::But_ViewClick() { ShowFault(true); }

void TFrm_StudyProtFaultSurvey::But_DeleteClick() {
  if (const int index = SelectedFault(); index >= 0) {
    FFaults->Delete(index);
    RefreshList();
  }
}

void TFrm_StudyProtFaultSurvey::But_ClearClick() {
  FFaults->Clear();
  RefreshList();
}

void TFrm_StudyProtFaultSurvey::But_CancelClick() {
  if (FRunning) {
    FStopRequested = true;
    return;
  }
  TFrm_StudyMain::But_CancelClick();
}

void TFrm_StudyProtFaultSurvey::ValidateStudy() {
  TFrm_StudyMain::ValidateStudy();
  if (FFaults->Count() == 0)
    throw EStudyValidationError(QStringLiteral("Please add at least one fault."), Sg_FaultList);
}

void TFrm_StudyProtFaultSurvey::StoreSetupData() {
  TTable &ss = StudySetupTable();
  if (ss.State() == TDataSetState::dsBrowse)
    ss.Edit();
  FFaults->SaveToSetup(ss);
}

void TFrm_StudyProtFaultSurvey::EnableWhileRunning(bool ARunning) {
  FRunning = ARunning;
  for (QWidget *control : std::initializer_list<QWidget *>{Gb_Study, Gb_FaultList, But_Run})
    control->setEnabled(!ARunning);
  But_Cancel->setEnabled(true);
}

void TFrm_StudyProtFaultSurvey::RunCalculation() {
  if (!FModule)
    throw ECalculationModule(QStringLiteral("The protection devices are not loaded."));
  if (FWithstand && FWithstand->Count() == 0)
    FWithstand->Load(tcCable);
  FStopRequested = false;
  EnableWhileRunning(true);
  struct TRestore {
    TFrm_StudyProtFaultSurvey &Form;
    ~TRestore() { Form.EnableWhileRunning(false); }
  } restore{*this};
  raise();
  StartProgress(FFaults->Count());

  TProtFaultSurveyRun run(*FModule, *FFaults, FWithstand.get());
  FillSetupRecordTexts(run.SetupTexts);
  run.SetupTexts.CalculationMode = CalculationMode;
  run.StepProgress = [this] { PBar->setValue(PBar->value() + 1); };
  run.StopRequested = [this] {
    QApplication::processEvents();
    return FStopRequested;
  };
  run.Run();

  EditSummaryRow();
  FFaults->SaveResults(SummaryTabulon());
  if (FWithstand)
    FWithstand->SaveResults(ElementTabulon(), ResultWriter());
  SummaryTabulon().Post();
  PBar->hide();
}

TFrm_StudyProtFaultSurvey *CurrentProtFaultSurveyForm() { return CurrentSurveyForm().data(); }

void ShowProtFaultSurveyForm(TNetDiagWin &ADiagramWindow, int AStudySeq) {
  // One survey at a time: the engine serves one module.
  if (TFrm_StudyProtFaultSurvey *open = CurrentSurveyForm()) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto *form = new TFrm_StudyProtFaultSurvey(&ADiagramWindow);
  CurrentSurveyForm() = form;
  try {
    form->BindToDiagram(ADiagramWindow);
    form->show();
    if (AStudySeq != NewStudySeq)
      form->LoadStudySetup(ADiagramWindow.DataStateID(), AStudySeq);
  } catch (const EProtFaultSurveyCheck &e) {
    form->close();
    if (e.Code == TProtStudyForm::StabilityFailedCode)
      ShowStabilityFailure(ADiagramWindow, TFrm_StudyProtFaultSurvey::SurveyStudyType);
    else
      ShowInfoMessage(e.Message());
  } catch (const ECalculationModule &e) {
    ShowInfoMessage(e.Message());
    form->close();
  } catch (const EStudyAbort &e) {
      form->close();
  } catch (const EStudyMainForm &e) {
      form->close();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowProtFaultSurveyForm"), QString(), MessageOf(e));
    form->close();
  }
}
