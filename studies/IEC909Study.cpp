/*
 * Puts the IEC 60909 short-circuit study on the shared fault-study form and runs it on the engine.
 * Set-up choices go into the stored set-up row, and a run reads that row rather than the controls.
 * RunIEC909Calculation drives the run: it creates the engine and a TIec60909Run over it, gives
 * over the set-up record, passes the elements, solves, then stores busbar results and summary. The
 * run object holds a reference to the engine, so it is created after the engine and freed before
 * it. ShowIEC909Study opens the form and applies the new-study defaults before any stored study is
 * loaded.
 */
#include "studies/IEC909Study.h"

#include "diagram/NetDiagWin.h"
#include "components/calvisk/Calvisk.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "netdb/WorkingSet.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "studies/ElementIEC909.h"
#include "studies/Iec60909Run.h"
#include "studies/ElementReaders.h"
#include "studies/FaultFacade.h"
#include "studies/Frm_StudyMain.h"
#include "studies/IEC909Module.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>

#include <cstring>

namespace {

constexpr int IecTextContext = 8021;
constexpr int IecManualPage = 18;
constexpr int IecBreakTimeCount = 4;
constexpr int IecDataStateRecType = 2;

QString IecText(int number) { return GetMessageText(TStudyMainForm::StudyMessageType, IecTextContext, number); }

void IecRunFailed(const QString &routine, const QString &message) { ShowAdviseIssueError(routine, QString(), message); }

} // namespace

TIEC909StudyForm::TIEC909StudyForm(QWidget *AOwner) : TFaultStudyForm(AOwner) {
  setObjectName(QStringLiteral("IEC909StudyForm"));
  HelpMessageId = IecManualPage;
  StudyType = IEC909StudyType;
  setWindowTitle(IecText(67));
  HideMachineOptions();
  // Loading makes LoadSetupToControls return at once, so a half-built form is never filled from
  // the set-up row. The previous value is put back below rather than a plain false, so an outer
  // load still in progress keeps its flag.
  const bool loading = std::exchange(Loading, true);
  Lab_BrkTime = new QLabel(IecText(42), GroupBox_StudyParams);
  Lab_BrkTime->setObjectName(QStringLiteral("Lab_BrkTime"));
  ComboBox_BrkTime = new QComboBox(GroupBox_StudyParams);
  ComboBox_BrkTime->setObjectName(QStringLiteral("ComboBox_BrkTime"));
  // Texts 43 to 46 become items 0 to 3, in the order of the stored break times 1 to 4.
  for (int number = 43; number < 43 + IecBreakTimeCount; ++number)
    ComboBox_BrkTime->addItem(IecText(number));
  ComboBox_BrkTime->setCurrentIndex(0);
  Lab_BrkTime->setBuddy(ComboBox_BrkTime);
  // The cast is unchecked: the parameter group box must carry a grid layout by now, with row 3 for
  // these two widgets.
  auto *params = static_cast<QGridLayout *>(GroupBox_StudyParams->layout());
  params->addWidget(Lab_BrkTime, 3, 0);
  params->addWidget(ComboBox_BrkTime, 3, 1);
  SetOutputOptions(2);
  Loading = loading;
  // The activated signal comes from the user's choice alone, so setting the index in code, as
  // LoadSetupToControls does, writes nothing back to the set-up row.
  connect(ComboBox_BrkTime, &QComboBox::activated, this, &TIEC909StudyForm::ComboBox_BrkTimeChange);
}

// Defined here because the header only forward-declares the engine and run classes, and their
// unique_ptr members need the complete types to delete them.
TIEC909StudyForm::~TIEC909StudyForm() = default;

void TIEC909StudyForm::HideMachineOptions() {
  for (QWidget *option : std::initializer_list<QWidget *>{Lab_ReacOption, Cbo_ReacOption, Chk_MotContrib,
                                                          Chk_ApplyReacOpToSimpleModel})
    option->hide();
}

void TIEC909StudyForm::FormShow() {
  TFaultStudyForm::FormShow();
  // Repeated after the base class's FormShow so that the machine options end up hidden whatever it
  // did to them.
  HideMachineOptions();
  ComboBox_FaultType->setCurrentIndex(0);
  OutputOptionItems->button(1)->setChecked(true);
  FaultOptionItems->button(1)->setChecked(true);
  ComboBox_BrkTime->setCurrentIndex(0);
  // The handlers are called directly so that the form follows the two options just set in code,
  // without a click from the user.
  RadioGroup_OutputOptionClick();
  RadioGroup_FaultOptionClick();
}

void TIEC909StudyForm::LoadSetupToControls() {
  if (Loading)
    return;
  TFaultStudyForm::LoadSetupToControls();
  const int breakTime = int(Setup().Option6);
  // Option6 counts from 1 and the list from 0: a stored 3 selects item 2. A value outside 1 to 4,
  // such as 0 or 7, shows the first break time, and the stored value stays as it is.
  ComboBox_BrkTime->setCurrentIndex(breakTime >= 1 && breakTime <= IecBreakTimeCount ? breakTime - 1 : 0);
}

void TIEC909StudyForm::ComboBox_BrkTimeChange() {
  // On a study that is not writable the choice changes the list alone. Otherwise item 2 is stored
  // as 3, the reverse of LoadSetupToControls.
  if (Writable())
    SetSetup(&TFaultSettings::Option6, ComboBox_BrkTime->currentIndex() + 1);
}

TElementKindSet TIEC909StudyForm::GetLocationKinds() { return MakeKindSet({tcBusbar}); }

TFaultStudyForm::TLocationPickCallback TIEC909StudyForm::GetLocationPickCallback() {
  // The guarded pointer turns null when the form is destroyed, so a pick that arrives later
  // answers 1 without touching the form.
  return [form = QPointer<TIEC909StudyForm>(this)](int32_t typeCode, int32_t seqNo, bool picked) -> uint8_t {
    if (!form)
      return 1;
    if (picked)
      form->SetFaultLocation(typeCode, seqNo);
    else
      form->UpdateFaultLocation();
    return form->EndDiagramSelection() ? 1 : 0;
  };
}

// --- The run ---

void TIEC909StudyForm::WarnWindTurbines() {
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + SqlIdentifier(StateTableName(TNetworkTableKind::ED)),
                           QStringLiteral("WHERE (TYPECODE=%1)").arg(tcWindTurbineGenerator),
                           QStringLiteral("AND (RECTYPE=0)")});
  query.Open();
  if (!query.IsEmpty())
    ShowInfoMessage(QStringLiteral("Your network contains one or more wind turbine generators.Please note that these "
                                   "elements will not be included in our IEC909 calculation."));
}

TTkSetupData TIEC909StudyForm::BuildIEC909SetupRecord() {
  TTkSetupData setup{};
  GetNetworkName(setup.NetworkName);
  GetDataStateName(setup.DataStateName);
  char title[80];
  GetStudyTitle(title);
  std::memcpy(setup.StudyTitle, title, sizeof setup.StudyTitle);
  GetDataChangeDate(setup.ChangeDate);
  GetUserId(setup.UserId);
  TTable &network = NetworkTable();
  // BASE and FREQ come from the row this search lands on. Without that row there is no base power
  // or frequency to give the engine, so the record is abandoned by a throw, which
  // SetupIEC909Calculation turns into a message.
  if (!network.FindKey({NetworkId, DataStateId, IecDataStateRecType}))
    throw EStudyMainForm(QStringLiteral("The data state's record is missing."));
  setup.BasePower = float(network.FieldByName(QStringLiteral("BASE")).AsFloat());
  setup.Frequency = float(network.FieldByName(QStringLiteral("FREQ")).AsFloat());
  PackIec60909Settings(ReadFaultSettings(StudySetupTable()), setup);
  setup.WindowHandle = 0; // the engine opens no window of its own
  return setup;
}

bool TIEC909StudyForm::LoadStudyDLL() {
  try {
    // The engine is stored in its member before the run is built: should the run's construction
    // raise, RunIEC909Calculation still finds the engine and cleans it up.
    FEngine = CreateIEC909Engine();
    FRun = std::make_unique<TIec60909Run>(Tables(), *this, *FEngine, ResultWriter());
    FRun->RowWalked = [this] { StepElementCounter(); };
    FRun->ListingStored = [](const QString &listing) { PutListingStatus(listing); };
    return true;
  } catch (const std::exception &e) {
    IecRunFailed(QStringLiteral("TIEC909StudyForm.LoadStudyDLL"), MessageOf(e));
    return false;
  }
}

bool TIEC909StudyForm::SetupIEC909Calculation() {
  try {
    const TTkSetupData setup = BuildIEC909SetupRecord();
    // The rating selection has to be set before FRun->Setup, which copies it into the element
    // context. A stored 0 or negative number becomes 1.
    if (TTable &network = NetworkTable(); network.FindKey({NetworkId, DataStateId, IecDataStateRecType}))
      FRun->RatingSelection = std::max(1, network.FieldByName(QStringLiteral("RATINGSEL")).AsInteger());
    FRun->Setup(setup);
    return true;
  } catch (const std::exception &e) {
    ShowStudyMessage(1, 39, {}, {}, MessageOf(e));
    return false;
  }
}

void TIEC909StudyForm::CountElements() {
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT COUNT(TypeCode) AS ElemCount"),
                           QStringLiteral("FROM ") + SqlIdentifier(StateTableName(TNetworkTableKind::ED)),
                           QStringLiteral("WHERE (TypeCode IN (1,2,3,4,7,8,9,10,14))"), QStringLiteral("  AND (RecType=0)")});
  query.Open();
  const int count = query.FieldByName(QStringLiteral("ElemCount")).AsInteger();
  // The bar gets its length before Pass starts, since RowWalked then moves it by one for each row
  // walked.
  ShowProgressBar(&count, "Loading data...");
  FElementCounter = 0;
}

void TIEC909StudyForm::StepElementCounter() {
  ++FElementCounter;
  MoveProgressBar(&FElementCounter);
}

bool TIEC909StudyForm::ReadIEC909Results() {
  // At this point the counter still holds the rows walked by Pass; it is handed over before it
  // starts again from 0 for the results.
  ShowProgressBar(&FElementCounter, "Reading results");
  FElementCounter = 0;
  FRun->ResultRead = [this] { StepElementCounter(); };
  // A failure here arrives as an exception, which RunIEC909Calculation catches, so the return
  // value is true whenever the call comes back.
  FRun->StoreResults(ElementTabulon());
  return true;
}

bool TIEC909StudyForm::RunIEC909Calculation() {
  // The steps sit in a lambda so that an early return or an exception from any of them still
  // reaches the clean-up below.
  const auto run = [&]() -> bool {
    if (!LoadStudyDLL())
      return false;
    StepProgress();
    if (!SetupIEC909Calculation())
      return false;
    CountElements();
    PhaseEnded("loading");
    if (!FRun->Pass())
      return false;
    PhaseEnded("passing");
    if (FRun->Solve() != 0)
      return false;
    PhaseEnded("solve");
    ReadIEC909Results();
    PhaseEnded("storing");
    if (!FRun->StoreSummary(SummaryTabulon(), StatusCode))
      return false;
    PhaseEnded("summary");
    return true;
  };
  bool done = false;
  try {
    done = run();
  } catch (const std::exception &e) {
    IecRunFailed(QStringLiteral("TIEC909StudyForm.RunIEC909Calculation"), MessageOf(e));
  }
  // The run goes first because it refers to the engine. The engine may be null here, when creating
  // it failed, and then there is nothing to clean up. CleanUp also ends the life of the engine's
  // result records, so both results must have been stored before this point.
  FRun.reset();
  if (FEngine) {
    ReportCleanUpCode(FEngine->CleanUp());
    FEngine.reset();
  }
  return done;
}

// --- The entry ---

TIEC909StudyForm *ShowIEC909Study(TNetDiagWin &ADiagramWindow, int AStudySeq) {
  auto *form = new TIEC909StudyForm(&ADiagramWindow);
  try {
    form->BindToDiagram(ADiagramWindow);
    if (!form->OpenResultTables()) {
      form->close();
      return nullptr;
    }
    form->FormShow();
    form->show();
    // Loaded after FormShow, whose defaults would otherwise overwrite the stored choices. A new
    // study keeps those defaults.
    if (AStudySeq != NewStudySeq)
      form->LoadStudySetup(ADiagramWindow.DataStateID(), AStudySeq);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    form->close();
    return nullptr;
  }
  return form;
}
