#include "protection/studies/coordination/ProtStudy.h"

#include "components/calvisk/CalcWindowRun.h"
#include "components/calvisk/Calvisk.h"
#include "diagram/NetDiagWin.h"
#include "diagram/StudyQueue.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "network/core/ElementColl.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/studies/coordination/Frm_ProtFaultSurveyResult.h"
#include "protection/studies/coordination/PDResultsForm.h"
#include "protection/studies/coordination/ProtFaultColl.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "protection/studies/coordination/ProtectionResultRows.h"
#include "shell/StudyEntryPoints.h"
#include "studies/CalculationModule.h"
#include "studies/ElementReaders.h"
#include "studies/ElementStudyContext.h"
#include "studies/FaultFacade.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace {

constexpr int ProtTextContext = 8028;
constexpr int NewStudy = -12;
constexpr int ModeNormal = 0;
constexpr int SurveyResultsCode = 101;
constexpr int StudyTitleWidth = 80;

QString ProtText(int number) { return GetMessageText(TStudyMainForm::StudyMessageType, ProtTextContext, number); }

void PutCalcWindowLine(const QString &text) { PutMessage(ToWindows1252(text).constData()); }

QPointer<TProtStudyForm> &CurrentForm() {
  static QPointer<TProtStudyForm> form;
  return form;
}

TStabilityFailureReport &StabilityFailureReport() {
  static TStabilityFailureReport report;
  return report;
}

// A text for a LIKE pattern matched literally: its own wildcards and the escape character escaped.
QString LikeLiteral(const QString &text) {
  QString escaped;
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
      escaped += QLatin1Char('\\');
    escaped += c;
  }
  return escaped;
}

} // namespace

int &WaitingFaultSurveySeq() {
  static int seq = -1;
  return seq;
}

TProtStudyForm *CurrentProtStudyForm() { return CurrentForm().data(); }

TPostProtectionHooks &PostProtectionHooks() {
  static TPostProtectionHooks hooks;
  return hooks;
}

bool ConfirmClearPostProtection(TNetDiagWin &) {
  const TPostProtectionHooks &hooks = PostProtectionHooks();
  if (!hooks.Shown || !hooks.Shown())
    return true;
  if (!ConfirmYesNo(QStringLiteral("Another single-line is already displaying protection results. In order to run "
                                   "another protection study you will need to clear those results. Would you like to "
                                   "do that now?")))
    return false;
  if (hooks.Clear)
    hooks.Clear();
  return true;
}

void SetStabilityFailureReport(TStabilityFailureReport report) { StabilityFailureReport() = std::move(report); }

void ShowStabilityFailure(TNetDiagWin &ADiagram, int AStudyCode) {
  if (const TStabilityFailureReport &report = StabilityFailureReport())
    report(ADiagram, AStudyCode);
  else
    ShowInfoMessage(ProtText(2));
}

TStudyProtectionModule LoadCheckedProtectionModule(TStudyMainForm &AForm) {
  TStudyProtectionModule loaded;
  loaded.Context = std::make_unique<TElementStudyContext>(AForm.Tables(), AForm, AForm.ResultWriter());
  TNetDiagWin *window = AForm.DiagramWindow();
  loaded.Module = std::make_unique<TProtectionModule>(*loaded.Context, AForm.ElementTabulon(), AForm.ResultWriter(),
                                                      window ? &window->ProtLinks() : nullptr);
  loaded.Module->LoadProtectionData();
  loaded.Module->CheckStability();
  return loaded;
}

// --- The form ---

TProtStudyForm::TProtStudyForm(QWidget *AOwner) : TFaultStudyForm(AOwner) {
  setObjectName(QStringLiteral("ProtStudyForm"));
  StudyType = ProtectionStudyType;
  setWindowTitle(ProtText(11));
  RadioGroup_FaultOption->hide();
  RadioGroup_ProtTabOption = new QGroupBox(ProtText(8), this);
  RadioGroup_ProtTabOption->setObjectName(QStringLiteral("RadioGroup_ProtTabOption"));
  ProtTabOptionItems = new QButtonGroup(RadioGroup_ProtTabOption);
  auto *items = new QGridLayout(RadioGroup_ProtTabOption);
  for (int item = 0; item < 2; ++item) {
    auto *button = new QRadioButton(ProtText(9 + item), RadioGroup_ProtTabOption);
    button->setObjectName(QStringLiteral("RadioGroup_ProtTabOption_Item%1").arg(item));
    ProtTabOptionItems->addButton(button, item);
    items->addWidget(button, 0, item);
  }
  static_cast<QGridLayout *>(layout())->addWidget(RadioGroup_ProtTabOption, 2, 0);
  connect(ProtTabOptionItems, &QButtonGroup::idClicked, this, &TProtStudyForm::RadioGroup_ProtTabOptionClick);
}

TProtStudyForm::~TProtStudyForm() {
  FModule.reset();
  FContext.reset();
}

void TProtStudyForm::InitStudySetupRecord() {
  TFaultStudyForm::InitStudySetupRecord();
  SetSetup(&TFaultSettings::LocationOption, 0);
  SetSetup(&TFaultSettings::Option8, 1);
  SetSetup(&TFaultSettings::ProtectionTableOption, 2);
  const int preferred = ProgramSettings.ProtDefaultReactanceOption;
  TNetDiagWin *window = DiagramWindow();
  SetSetup(&TFaultSettings::ReactanceOption,
           preferred != 1 && preferred >= 1 && preferred <= 3 && window && window->NetworkHasMachineType4() ? preferred : 1);
}

void TProtStudyForm::FormShow() {
  TFaultStudyForm::FormShow();
  RadioGroup_FaultOption->hide();
  ShowProtTabOption();
}

void TProtStudyForm::ShowProtTabOption() {
  FShowingOption = true;
  if (QAbstractButton *item = ProtTabOptionItems->button(Setup().ProtectionTableOption - 1))
    item->setChecked(true);
  FShowingOption = false;
}

void TProtStudyForm::RadioGroup_ProtTabOptionClick() {
  if (!FShowingOption && Writable())
    SetSetup(&TFaultSettings::ProtectionTableOption, ProtTabOptionItems->checkedId() + 1);
}

void TProtStudyForm::LoadStudySetup(int ADataStateId, int AStudySeq) {
  TFaultStudyForm::LoadStudySetup(ADataStateId, AStudySeq);
  ShowProtTabOption();
}

void TProtStudyForm::ShowFaultLocation() { TFaultStudyForm::ShowFaultLocation(); }

TFaultStudyForm::TLocationPickCallback TProtStudyForm::GetLocationPickCallback() {
  return [form = QPointer<TProtStudyForm>(this)](int32_t typeCode, int32_t seqNo, bool picked) -> uint8_t {
    if (!form)
      return 1;
    if (picked) {
      form->SetSetup(&TFaultSettings::ElementTypeCode, typeCode);
      form->SetSetup(&TFaultSettings::ElementSeqNo, seqNo);
    }
    form->ShowFaultLocation();
    return form->EndDiagramSelection() ? 1 : 0;
  };
}

bool TProtStudyForm::CheckLoadflowAvailable() {
  if (LoadFlowRowFound() && SummaryTabulon().FieldByName(QStringLiteral("STATUSCODE")).AsInteger() == 0)
    return true;
  if (TNetDiagWin *window = DiagramWindow())
    window->QueueStudyRun(LoadFlowStudyType, StabilityOnly ? StabilityCheckCode : StudyType);
  return false;
}

void TProtStudyForm::CancelStudy() {
  TFaultStudyForm::CancelStudy();
  FinishRun(false);
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  if (WaitingFaultSurveySeq() < 0)
    window->SetMode(ModeNormal);
  else
    window->ShowResults(SurveyResultsCode, WaitingFaultSurveySeq(), 0);
}

bool TProtStudyForm::LoadDataAndStabilityCheckOK(int &ACode) {
  ACode = 0;
  TCalcWindowRun calcWindow;
  NetworkTable().FindKey({NetworkId, 0, 1});
  FormCaption(ToWindows1252(ProtText(12) + QLatin1Char(' ') + NetworkTable().FieldByName(QStringLiteral("NAME")).AsString())
                  .constData());
  bool passed = false;
  try {
    OpenElementTables();
    TStudyProtectionModule loaded = LoadCheckedProtectionModule(*this);
    FContext = std::move(loaded.Context);
    FModule = std::move(loaded.Module);
    TNetDiagWin *window = DiagramWindow();
    passed = FModule->StabilityPassed();
    if (!passed) {
      PutCalcWindowLine(ProtText(2));
      if (window)
        window->SetChangeFlag(2);
      SummaryTabulon().Close();
      ElementTabulon().Close();
      ACode = StabilityFailedCode;
    }
  } catch (const EStudyAbort &) {
    passed = false;
  } catch (const ECalculationModule &e) {
    ShowInfoMessage(e.Message());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TProtStudyForm.LoadDataAndStabilityCheckOK"), QString(), MessageOf(e));
  }
  Tables().Close();
  return passed;
}

galdric::TProtSetupRec TProtStudyForm::BuildProtectionSetupRecord() {
  galdric::TProtSetupRec setup{};
  FillSetupRecordTexts(setup);
  setup.CalculationMode = CalculationMode;
  PackProtectionSettings(ReadFaultSettings(StudySetupTable()), setup);
  return setup;
}

void TProtStudyForm::DiscardSummaryRows() {
  TTable &sr = SummaryTabulon();
  sr.SetRange({NetworkId, DataStateId, StudyType, StudySeq}, {NetworkId, DataStateId, StudyType, StudySeq});
  for (sr.First(); !sr.Eof();)
    sr.Delete();
  sr.CancelRange();
}

void TProtStudyForm::RunStages() {
  TProtectionModule &module = *FModule;
  TProtectionSummaryRows rows(SummaryTabulon(), ResultWriter());
  const int steps = 6;
  int position = 0;
  ShowProgressBar(&steps, "Performing study");
  module.LoadWithstandCurves();
  module.SetUpCalculation(BuildProtectionSetupRecord(), Chk_ApplyReacOpToSimpleModel->isChecked());
  QString listing, csv;
  module.GetSettingData(listing, csv);
  if (const int missing = rows.StoreSettingFiles(listing, csv)) {
    QApplication::beep();
    ShowInfoMessage(ProtText(missing));
  }
  bool another = true;
  while (another) {
    if (module.Stage() >= StageLimit)
      throw ECalculationModule(QStringLiteral("The protection engine reported a further stage after %1 stages.")
                                   .arg(StageLimit));
    HideProgressBar();
    ShowProgressBar(&steps, "Performing study");
    position = 0;
    module.RunStage();
    const auto step = [&] { MoveProgressBar(&++position); };
    rows.StoreSummaryResults(module.Stage(), *module.GetSummaryResults());
    rows.StoreStageInformation(*module.GetStageInformation());
    step();
    module.CalculateWithstand();
    step();
    module.StoreStageResults(StudySeq, ControlValue);
    step();
    std::vector<galdric::TOperatedCbRec> operated;
    while (const galdric::TOperatedCbRec *cb = module.GetOperatedCb())
      operated.push_back(*cb);
    rows.StoreOperatedCbs(operated);
    step();
    another = module.OperateDevicesAndCbs();
    rows.PostStageRow();
    step();
  }
  TElementColl isolated(16);
  module.GetIsolatedBusbars(isolated);
  rows.StoreIsolatedBusbars(module.Stage(), isolated);
}

bool TProtStudyForm::RunProtectionCalculation() {
  bool done = false;
  try {
    if (!FModule)
      throw ECalculationModule(QStringLiteral("The protection devices are not loaded."));
    ResultWriter().Key.StudyType = StudyType;
    ResultWriter().Key.StudySeq = StudySeq;
    ResultWriter().Key.Control = ControlValue;
    DiscardSummaryRows();
    RunStages();
    done = true;
  } catch (const std::exception &e) {
    if (SummaryTabulon().State() != TDataSetState::dsBrowse)
      SummaryTabulon().Cancel();
    ShowAdviseIssueError(QStringLiteral("TProtStudyForm.RunProtectionCalculation"), QString(), MessageOf(e));
  }
  try {
    FinishRun(done);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TProtStudyForm.FinishRun"), QString(), MessageOf(e));
    done = false;
  }
  return done;
}

void TProtStudyForm::FinishRun(bool AStoreFileNames) {
  const unsigned char enabled = 1;
  EnableCloseButton(&enabled);
  if (!FModule)
    return;
  FModule->CleanUp();
  if (AStoreFileNames) {
    TProtectionSummaryRows rows(SummaryTabulon(), ResultWriter());
    rows.StoreFileNames(FModule->GetFileNames());
  }
  FModule.reset();
  FContext.reset();
}

// --- The entries ---

TProtStudyForm *OpenProtectionStudy(TNetDiagWin &ADiagram, int AStudySeq, bool AStabilityOnly) {
  auto *form = new TProtStudyForm(&ADiagram);
  form->StabilityOnly = AStabilityOnly;
  CurrentForm() = form;
  int code = 0;
  bool loaded = false;
  try {
    form->BindToDiagram(ADiagram);
    if (!form->OpenResultTables() || !form->CheckLoadflowAvailable()) {
      form->close();
      return nullptr;
    }
    loaded = form->LoadDataAndStabilityCheckOK(code);
    if (loaded && !AStabilityOnly) {
      form->FormShow();
      form->show();
      if (AStudySeq != NewStudy)
        form->LoadStudySetup(ADiagram.DataStateID(), AStudySeq);
      return form;
    }
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    loaded = false;
  }
  form->FinishRun(false);
  form->close();
  if (loaded) {
    ShowInfoMessage(QStringLiteral("Your Stability Check was Successful"));
    ADiagram.GiveFocus();
  } else if (code == TProtStudyForm::StabilityFailedCode) {
    ShowStabilityFailure(ADiagram, AStabilityOnly ? TProtStudyForm::StabilityCheckCode : stProtectionCoordination);
  }
  return nullptr;
}

void ShowProtectionStudy(TNetDiagWin &ADiagram, int AStudySeq, bool AStabilityOnly) {
  if (!ConfirmClearPostProtection(ADiagram))
    return;
  WaitingFaultSurveySeq() = -1;
  OpenProtectionStudy(ADiagram, AStudySeq, AStabilityOnly);
}

QString FaultStudyTitle(const TProtFault &AFault, int ASuffix) {
  const QString title = AFault.Params.GetFaultTypeText() + QStringLiteral(" fault at ") + AFault.GetLocationText(true);
  const QString suffix = ASuffix > 0 ? QLatin1Char('_') + QString::number(ASuffix) : QString();
  // A title is stored in 80 characters: the suffix is kept whole, so that numbered titles differ.
  return title.left(StudyTitleWidth - suffix.size()) + suffix;
}

int FindMatchingStudy(int ANetworkId, int AStateId, const TProtFault &AFault, int &ASuffix) {
  const QString table = SqlIdentifier(WorkingTableName(TNetworkTableKind::SS, ANetworkId, AStateId));
  const TProtFaultParams &p = AFault.Params;
  TQuery match(WorkingDBAlias);
  match.SetSQL(QStringList{
      QStringLiteral("SELECT"), QStringLiteral("  STUDYSEQ"), QStringLiteral("FROM"), table, QStringLiteral("WHERE"),
      QStringLiteral("  (RECTYPE=0) AND"), QStringLiteral("  (STATEID=:StateId) AND"), QStringLiteral("  (STUDYTYPE=:StudyType) AND"),
      QStringLiteral("  (UPPER(STUDY_TITLE) LIKE :TitlePattern ESCAPE '\\') AND"), QStringLiteral("  (INTVAL7=:IncMot) AND"),
      QStringLiteral("  (INTVAL10=:ApplyReacOpt) AND"), QStringLiteral("  (INTVAL5=:ReacOpt) AND"),
      QStringLiteral("  (INTVAL1=:FaultType) AND"), QStringLiteral("  (REALVAL2=:Rph) AND"), QStringLiteral("  (REALVAL3=:Xph) AND"),
      QStringLiteral("  (REALVAL4=:Rgrnd) AND"), QStringLiteral("  (REALVAL5=:Xgrnd) AND"), QStringLiteral("  (INTVAL2=:TypeCode) AND"),
      QStringLiteral("  (INTVAL3=:SeqNo) AND"), QStringLiteral("  (REALVAL1=:FaultPos)")});
  match.ParamByName(QStringLiteral("StateId")).SetAsInteger(AStateId);
  match.ParamByName(QStringLiteral("StudyType")).SetAsInteger(stProtectionCoordination);
  match.ParamByName(QStringLiteral("TitlePattern")).SetAsString(LikeLiteral(FaultStudyTitle(AFault, 0).toUpper()) + QLatin1Char('%'));
  match.ParamByName(QStringLiteral("IncMot")).SetAsInteger(p.IncludeMotorContribution ? 1 : 0);
  match.ParamByName(QStringLiteral("ApplyReacOpt")).SetAsInteger(p.ApplyToSimpleModel ? 1 : 0);
  match.ParamByName(QStringLiteral("ReacOpt")).SetAsInteger(p.ReactOption);
  match.ParamByName(QStringLiteral("FaultType")).SetAsInteger(p.FaultType);
  match.ParamByName(QStringLiteral("Rph")).SetAsFloat(p.Rph);
  match.ParamByName(QStringLiteral("Xph")).SetAsFloat(p.Xph);
  match.ParamByName(QStringLiteral("Rgrnd")).SetAsFloat(p.Rgrnd);
  match.ParamByName(QStringLiteral("Xgrnd")).SetAsFloat(p.Xgrnd);
  match.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(AFault.TypeCode);
  match.ParamByName(QStringLiteral("SeqNo")).SetAsInteger(AFault.SeqNo);
  match.ParamByName(QStringLiteral("FaultPos")).SetAsFloat(p.Position);
  match.Open();
  if (!match.IsEmpty())
    return match.FieldByName(QStringLiteral("STUDYSEQ")).AsInteger();
  // Past the suffixes the titles are usually numbered with, the next free one is taken: a taken
  // title is never given to a second study.
  TQuery taken(WorkingDBAlias);
  taken.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("  STUDYSEQ"), QStringLiteral("FROM"), table,
                           QStringLiteral("WHERE"), QStringLiteral("  (RECTYPE=0) AND"), QStringLiteral("  (STATEID=:StateId) AND"),
                           QStringLiteral("  (STUDYTYPE=:StudyType) AND"), QStringLiteral("  (UPPER(STUDY_TITLE)=:StudyTitle)")});
  for (;; ++ASuffix) {
    taken.Close();
    taken.ParamByName(QStringLiteral("StateId")).SetAsInteger(AStateId);
    taken.ParamByName(QStringLiteral("StudyType")).SetAsInteger(stProtectionCoordination);
    taken.ParamByName(QStringLiteral("StudyTitle")).SetAsString(FaultStudyTitle(AFault, ASuffix).toUpper());
    taken.Open();
    if (taken.IsEmpty())
      return -1;
  }
}

bool ShowProtectionStudyForFault(TNetDiagWin &ADiagram, int ASurveySeq, const TProtFault &AFault) {
  if (!ConfirmClearPostProtection(ADiagram))
    return false;
  SkipStabilityCheck() = true;
  WaitingFaultSurveySeq() = ASurveySeq;
  TProtStudyForm *form = OpenProtectionStudy(ADiagram, NewStudy, false);
  if (!form) {
    SkipStabilityCheck() = false;
    return false;
  }
  form->ShowSetup = false;
  form->Chk_SelectFromList->hide();
  int suffix = 0;
  const int found = FindMatchingStudy(ADiagram.NetworkID(), ADiagram.DataStateID(), AFault, suffix);
  if (found >= 0) {
    form->LoadStudySetup(ADiagram.DataStateID(), found);
  } else {
    const TProtFaultParams &p = AFault.Params;
    TDataSet &setup = form->StudySetupTable();
    setup.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(FaultStudyTitle(AFault, suffix));
    TFaultSettings s = ReadFaultSettings(setup);
    s.MotorContribution = p.IncludeMotorContribution ? 1 : 0;
    s.ReactanceOptionOnSimpleModels = p.ApplyToSimpleModel ? 1 : 0;
    s.ReactanceOption = p.ReactOption;
    s.FaultType = p.FaultType;
    s.FaultResistanceOhm = p.Rph;
    s.FaultReactanceOhm = p.Xph;
    s.EarthResistanceOhm = p.Rgrnd;
    s.EarthReactanceOhm = p.Xgrnd;
    s.ElementTypeCode = AFault.TypeCode;
    s.ElementSeqNo = AFault.SeqNo;
    s.PositionPercent = p.Position;
    WriteFaultSettings(s, setup);
    form->LoadSetupToControls();
    form->ComboBox_FaultTypeChange();
  }
  form->ShowFaultLocation();
  for (QWidget *locked : std::initializer_list<QWidget *>{
           form->Button_Copy, form->Button_SelectFault, form->DBEdit_Title, form->Chk_MotContrib,
           form->Chk_ApplyReacOpToSimpleModel, form->Cbo_ReacOption, form->ComboBox_FaultType, form->DBEdit_Rph,
           form->DBEdit_Xph, form->DBEdit_Rgrnd, form->DBEdit_Xgrnd, form->DBEdit_FaultPosition})
    locked->setEnabled(false);
  return true;
}

void InstallProtectionStudyCommands() {
  SetStudyEntryPoint(QStringLiteral("ShowProtectionStudy"), [](TShellDiagramWindow &window, int studySeq, int option) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowProtectionStudy(*diagram, studySeq, option == 1);
  });
  RegisterStudyStarter(stProtectionCoordination,
                       [](TNetDiagWin &window, int studySeq) { ShowProtectionStudy(window, studySeq, false); });
  RegisterStudyStarter(stProtectionStability,
                       [](TNetDiagWin &window, int) { ShowProtectionStudy(window, NewStudy, true); });
  InstallPDResultsForm();
  InstallProtFaultSurvey();
}
