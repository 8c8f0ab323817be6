#include "studies/Frm_StudyMain.h"

#include "diagram/DataChangeInfo.h"
#include "diagram/NetDiagWin.h"
#include "components/calvisk/CalcWindowRun.h"
#include "components/calvisk/Calvisk.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/qvDllLoader.h"
#include "netdb/WorkingSet.h"
#include "platform/base/CodePage.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// One clean-up entry serves the whole family: only one study runs at a time.
TCalculationCleanUp StudyFrameCleanUpEntry = nullptr;

constexpr int StudyFrameCaptionContext = 8021;
constexpr int StudyCaptionContextBase = 13000; // type 6: the study's name, context + study type

// Reports a failure of the run sequence as the user is to see it; called inside a handler.
void ReportStudyRunFailure() {
  try {
    throw;
  } catch (const EStudyAbort &) {
  } catch (const EStudyValidationError &e) {
    ShowInfoMessage(e.Message());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrm_StudyMain.But_RunClick"), QString(), MessageOf(e));
  }
}

} // namespace

EStudyValidationError::EStudyValidationError(const QString &AMessage, QWidget *AControl) : Exception(AMessage) {
  if (AControl)
    AControl->setFocus();
}

TFrm_StudyMain::TFrm_StudyMain(QWidget *AOwner) : TStudyMainForm(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyMain"));
  BuildControls();
}

TFrm_StudyMain::~TFrm_StudyMain() = default;

TCalculationCleanUp TFrm_StudyMain::CleanUpEntry() { return StudyFrameCleanUpEntry; }

void TFrm_StudyMain::BuildControls() {
  Gb_Study = new QGroupBox(this);
  Gb_Study->setObjectName(QStringLiteral("Gb_Study"));
  Lab_StudyName = new QLabel(GetMessageText(StudyMessageType, StudyFrameCaptionContext, 10), Gb_Study);
  Lab_StudyName->setObjectName(QStringLiteral("Lab_StudyName"));
  DBEd_StudyTitle = new QLineEdit(Gb_Study);
  DBEd_StudyTitle->setObjectName(QStringLiteral("DBEd_StudyTitle"));
  DBEd_StudyTitle->setMaxLength(80);
  Lab_StudyName->setBuddy(DBEd_StudyTitle);
  But_StudyMemo = new QPushButton(GetMessageText(StudyMessageType, StudyFrameCaptionContext, 11), Gb_Study);
  But_StudyMemo->setObjectName(QStringLiteral("But_StudyMemo"));
  But_CopyStudy = new QPushButton(GetMessageText(StudyMessageType, StudyFrameCaptionContext, 12), Gb_Study);
  But_CopyStudy->setObjectName(QStringLiteral("But_CopyStudy"));
  auto *studyLayout = new QVBoxLayout(Gb_Study);
  auto *titleRow = new QHBoxLayout;
  titleRow->addWidget(Lab_StudyName);
  titleRow->addWidget(DBEd_StudyTitle, 1);
  titleRow->addWidget(But_StudyMemo);
  titleRow->addWidget(But_CopyStudy);
  studyLayout->addLayout(titleRow);
  PlaceCommonCheckBoxes(*Gb_Study);

  auto *panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFixedHeight(41);
  PBar = new QProgressBar(panel1);
  PBar->setObjectName(QStringLiteral("PBar"));
  PBar->setRange(0, 100);
  PBar->hide();
  But_Run = new QPushButton(GetMessageText(StudyMessageType, StudyFrameCaptionContext, 30), panel1);
  But_Run->setObjectName(QStringLiteral("But_Run"));
  // Return runs the study, wherever the focus stands but on another button.
  But_Run->setDefault(true);
  But_Cancel = new QPushButton(GetMessageText(StudyMessageType, StudyFrameCaptionContext, 31), panel1);
  But_Cancel->setObjectName(QStringLiteral("But_Cancel"));
  But_Manual = new QPushButton(QStringLiteral("&Manual"), panel1);
  But_Manual->setObjectName(QStringLiteral("But_Manual"));
  But_Manual->setToolTip(QStringLiteral("View Manual Entry"));
  auto *buttons = new QHBoxLayout(panel1);
  // The progress bar ends 12 pixels left of Run.
  buttons->addWidget(PBar, 1);
  buttons->addSpacing(12);
  buttons->addWidget(But_Run);
  buttons->addWidget(But_Cancel);
  buttons->addWidget(But_Manual);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Gb_Study);
  layout->addStretch(1);
  layout->addWidget(panel1);

  connect(But_StudyMemo, &QPushButton::clicked, this, &TFrm_StudyMain::But_StudyMemoClick);
  connect(But_CopyStudy, &QPushButton::clicked, this, &TFrm_StudyMain::But_CopyStudyClick);
  connect(But_Run, &QPushButton::clicked, this, &TFrm_StudyMain::But_RunClick);
  connect(But_Cancel, &QPushButton::clicked, this, &TFrm_StudyMain::But_CancelClick);
  connect(But_Manual, &QPushButton::clicked, this, &TFrm_StudyMain::ShowManual);
  connect(DBEd_StudyTitle, &QLineEdit::textEdited, this, &TFrm_StudyMain::StudyTitleEdited);
  StudyFrameCleanUpEntry = nullptr;
  resize(392, 310);
}

void TFrm_StudyMain::StudyTitleEdited(const QString &AText) {
  TTable &ss = StudySetupTable();
  if (ss.State() == TDataSetState::dsEdit || ss.State() == TDataSetState::dsInsert)
    ss.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(AText);
}

void TFrm_StudyMain::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  TStudyMainForm::BindToDiagram(ADiagramWindow);
  Tables().OpenLookupTable();
  StartNewSetupRecord();
  InitStudySetupRecord();
  LoadSetupToControls();
  if (!OpenResultTables() || !CheckLoadflowAvailable())
    throw EStudyMainForm(GetMessageText(StudyMessageType, 8023, 2));
  OpenNetworkLibraries();
}

void TFrm_StudyMain::LoadStudySetup(int ADataStateId, int AStudySeq) {
  const bool found = LocateStoredSetup(ADataStateId, AStudySeq);
  if (found) {
    LoadedStudySeq = AStudySeq;
    LoadedStateId = ADataStateId;
    if (CopySetupRecord(StudySetupSearchTable(), StudySetupTable()))
      LoadSetupToControls();
  }
  StudySetupSearchTable().Close();
}

void TFrm_StudyMain::LoadSetupToControls() {
  SetSaveResults(StudySetupTable().FieldByName(QStringLiteral("SAVERESULTS")).AsBoolean());
  DBEd_StudyTitle->setText(StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).AsString());
}

void TFrm_StudyMain::ValidateStudy() {
  if (StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).AsString().trimmed().isEmpty())
    throw EStudyValidationError(GetMessageText(StudyMessageType, 8023, 1), DBEd_StudyTitle);
  if (CheckTitleUnique()) {
    DBEd_StudyTitle->setFocus();
    throw EStudyAbort(QStringLiteral("The study title is to be changed."));
  }
}

void TFrm_StudyMain::BindCalculationDll() {
  EngineLoader = std::make_unique<TqvDllLoader>(EngineFileName);
  StudyFrameCleanUpEntry = BindEngineEntry<TCalculationCleanUp>(CalculationCleanUpName);
}

void *TFrm_StudyMain::EngineProcAddress(const char *AName) const {
  if (!EngineLoader)
    throw EStudyMainForm(QStringLiteral("No engine is loaded to bind ") + QLatin1String(AName));
  return EngineLoader->ProcAddress(QLatin1String(AName));
}

void TFrm_StudyMain::But_StudyMemoClick() { EditStudyMemo(); }

void TFrm_StudyMain::But_CopyStudyClick() { CopyStudy(); }

void TFrm_StudyMain::But_CancelClick() {
  close();
  CancelStudy();
}

void TFrm_StudyMain::StoreSetupAndOpenTables() {
  ValidateStudy();
  StoreSetupData();
  if (SetupHasChanged()) {
    if (!ConfirmOverwrite())
      throw EStudyAbort(QStringLiteral("The set-up was not stored."));
    return;
  }
  StudySeq = LoadedStudySeq;
  StudySetupTable().Cancel();
  if (!StudySetupTable().FindKey({NetworkId, DataStateId, StudyType, StudySeq}))
    throw EStudyAbort(QStringLiteral("The stored set-up is missing."));
}

void TFrm_StudyMain::But_RunClick() {
  ProgressPosition = 0;
  try {
    StoreSetupAndOpenTables();
  } catch (...) {
    ReportStudyRunFailure();
    return;
  }
  try {
    RunEngine();
  } catch (...) {
    ReportStudyRunFailure();
  }
  close();
}

void TFrm_StudyMain::RunEngine() {
  PrepareCalculation();
  // The earlier results go and the new ones come in one transaction: a run that fails
  // anywhere leaves the earlier results as they were.
  bool engineRun = false;
  // Held past the engine's clean-up, on every path.
  std::optional<TCalcWindowRun> calcWindow;
  try {
    StoreRunResults([&] {
      But_Run->setEnabled(false);
      ElementLookupTable().Close();
      OpenElementTables();
      if (ShowsCalculationWindow()) {
        calcWindow.emplace();
        const QString caption = GetMessageText(6, StudyCaptionContextBase + StudyType, 0) +
                                QStringLiteral(" Study on Network: ") +
                                NetworkTable().FieldByName(QStringLiteral("NAME")).AsString();
        FormCaption(ToWindows1252(caption).constData());
        ShowProgressBar(&ProgressStepCount, "Loading data");
      }
      engineRun = true;
      BindCalculationDll();
      RunCalculation();
      return true;
    });
    MarkDiagramResultsChanged(true);
    DiagramWindow()->ShowResults(StudyType, StudySeq, 0);
  } catch (...) {
    if (engineRun)
      EndEngineRun();
    throw;
  }
  EndEngineRun();
}

void TFrm_StudyMain::EndEngineRun() {
  if (StudyFrameCleanUpEntry) {
    int32_t code = 0;
    StudyFrameCleanUpEntry(&code);
    ReportCleanUpCode(code);
  }
  StudyFrameCleanUpEntry = nullptr;
  EngineLoader.reset();
}

void TFrm_StudyMain::StepProgress() {
  ++ProgressPosition;
  MoveProgressBar(&ProgressPosition);
}

void TFrm_StudyMain::StartProgress(int AMaximum) {
  PBar->setRange(0, AMaximum);
  PBar->setValue(0);
  PBar->show();
}

void ShowStudyForm(TNetDiagWin &ADiagramWindow, int AStudySeq, TFrm_StudyMain *AForm) {
  try {
    AForm->BindToDiagram(ADiagramWindow);
    AForm->show();
    if (AStudySeq != NewStudySeq)
      AForm->LoadStudySetup(ADiagramWindow.DataStateID(), AStudySeq);
  } catch (const EStudyMainForm &) {
    AForm->close();
  } catch (const EStudyAbort &) {
    AForm->close();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowStudyForm"), QString(), MessageOf(e));
    AForm->close();
  }
}
