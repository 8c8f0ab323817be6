#include "studies/FrmStudyMakeBreakAnalysis.h"

#include "components/qvGrid.h"
#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "diagram/NetDiagWinCompanion.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "netdb/WorkingSet.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/CompanionInterfaces.h"
#include "shell/MainAppWin.h"
#include "studies/ElementReaders.h"
#include "studies/FaultStudy.h"
#include "studies/MakeBreakDuty.h"
#include "studies/WexholtSelectedBusbarColl.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int MakeBreakTextContext = 8035;
// The diagram's highlight of a chosen busbar while the user picks.
constexpr int ChosenBusbarFlags = 34;
constexpr int PhaseToEarth = 1, ThreePhase = 4;

QString MakeBreakText(int number) {
  return GetMessageText(TStudyMainForm::StudyMessageType, MakeBreakTextContext, number);
}

QString ListingPath() { return QDir(Folders::UserWorkFolder()).filePath(QLatin1String(MakeBreakListingName)); }

} // namespace

TFrm_StudyMakeBreakAnalysis::TFrm_StudyMakeBreakAnalysis(QWidget *AOwner) : TFrm_StudyMain(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyMakeBreakAnalysis"));
  StudyType = MakeBreakStudyCode;
  setWindowTitle(MakeBreakText(1));
  Chk_SelectFromList->hide();
  BuildBusbarPage();
  resize(561, 446);
}

TFrm_StudyMakeBreakAnalysis::~TFrm_StudyMakeBreakAnalysis() = default;

void TFrm_StudyMakeBreakAnalysis::BuildBusbarPage() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  Tab_Busbars = new QWidget(PageControl1);
  Tab_Busbars->setObjectName(QStringLiteral("Tab_Busbars"));
  Tab_Parameters = new QWidget(PageControl1);
  Tab_Parameters->setObjectName(QStringLiteral("Tab_Parameters"));
  PageControl1->addTab(Tab_Busbars, QStringLiteral("Busbars at which the Make and Break Duty Analysis will be performed"));
  PageControl1->addTab(Tab_Parameters, QStringLiteral("Parameters"));
  PageControl1->setTabVisible(1, false);
  PageControl1->setCurrentIndex(0);

  Gb_FaultList = new QGroupBox(Tab_Busbars);
  Gb_FaultList->setObjectName(QStringLiteral("Gb_FaultList"));
  Sg_BusbarList = new TqvGrid(Gb_FaultList);
  Sg_BusbarList->setObjectName(QStringLiteral("Sg_BusbarList"));
  Sg_BusbarList->SetColCount(5);
  Sg_BusbarList->SetEditable(false);
  Sg_BusbarList->SetSearchable(false);
  Sg_BusbarList->setSelectionBehavior(QAbstractItemView::SelectRows);
  const auto button = [this](QPushButton *&target, const char *name) {
    target = new QPushButton(Gb_FaultList);
    target->setObjectName(QLatin1String(name));
  };
  button(But_AddAll, "But_AddAll");
  button(But_Add, "But_Add");
  button(But_Delete, "But_Delete");
  button(But_Clear, "But_Clear");
  Lab_NumBusbars = new QLabel(QStringLiteral("No. of Busbars:"), Gb_FaultList);
  Lab_NumBusbars->setObjectName(QStringLiteral("Lab_NumBusbars"));
  Lab_NumBusbars_Val = new QLabel(QStringLiteral("0"), Gb_FaultList);
  Lab_NumBusbars_Val->setObjectName(QStringLiteral("Lab_NumBusbars_Val"));
  Lab_NumBusbars_Val->setStyleSheet(QStringLiteral("color: blue"));

  auto *side = new QVBoxLayout;
  for (QPushButton *b : {But_AddAll, But_Add, But_Delete, But_Clear})
    side->addWidget(b);
  side->addStretch(1);
  side->addWidget(Lab_NumBusbars);
  side->addWidget(Lab_NumBusbars_Val);
  auto *listLayout = new QHBoxLayout(Gb_FaultList);
  listLayout->addWidget(Sg_BusbarList, 1);
  listLayout->addLayout(side);
  (new QVBoxLayout(Tab_Busbars))->addWidget(Gb_FaultList);
  // The frame lays out its title box, a stretch and its buttons: the pages take the stretch.
  if (auto *frame = qobject_cast<QVBoxLayout *>(layout()))
    frame->insertWidget(1, PageControl1, 1);

  connect(But_AddAll, &QPushButton::clicked, this, &TFrm_StudyMakeBreakAnalysis::But_AddAllClick);
  connect(But_Add, &QPushButton::clicked, this, &TFrm_StudyMakeBreakAnalysis::But_AddClick);
  connect(But_Delete, &QPushButton::clicked, this, &TFrm_StudyMakeBreakAnalysis::But_DeleteClick);
  connect(But_Clear, &QPushButton::clicked, this, &TFrm_StudyMakeBreakAnalysis::But_ClearClick);
  connect(Sg_BusbarList, &TqvGrid::DeleteKeyUp, this, &TFrm_StudyMakeBreakAnalysis::But_DeleteClick);
}

void TFrm_StudyMakeBreakAnalysis::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  TFrm_StudyMain::BindToDiagram(ADiagramWindow);
  FSelection = std::make_unique<TWexholtSelectedBusbarColl>(NetworkId, DataStateId);
  const std::pair<QPushButton *, int> buttons[] = {{But_Add, 2}, {But_AddAll, 3}, {But_Delete, 4}, {But_Clear, 5}};
  for (const auto &[button, number] : buttons) {
    button->setText(MakeBreakText(number));
    button->setToolTip(MakeBreakText(number + 6));
  }
  const int headings[] = {6, 7, 12, 13, 14};
  for (int col = 0; col < 5; ++col)
    Sg_BusbarList->SetCellText(col, 0, MakeBreakText(headings[col]));
  Sg_BusbarList->setColumnWidth(0, 80);
  for (int col = 2; col < 5; ++col)
    Sg_BusbarList->setColumnWidth(col, 50);
  // The second column takes the rest of the grid's width, now and as the form is resized.
  Sg_BusbarList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ShowBusbarList();
}

void TFrm_StudyMakeBreakAnalysis::ShowBusbarList() {
  const int count = FSelection ? FSelection->Count() : 0;
  Sg_BusbarList->SetRowCount(std::max(2, count + 1));
  Sg_BusbarList->ClearRow(1);
  for (int i = 0; i < count; ++i) {
    const TWexholtSelectedBusbar &item = FSelection->Items(i);
    Sg_BusbarList->SetCellText(0, i + 1, item.Name);
    Sg_BusbarList->SetCellText(1, i + 1, item.SecondName);
    Sg_BusbarList->SetCellFloat(2, i + 1, item.RealVal1);
    Sg_BusbarList->SetCellFloat(3, i + 1, item.RealVal3);
    Sg_BusbarList->SetCellFloat(4, i + 1, item.RealVal4);
  }
  for (QPushButton *button : {But_Run, But_Delete, But_Clear})
    button->setEnabled(count > 0);
  Lab_NumBusbars_Val->setText(QString::number(count));
}

void TFrm_StudyMakeBreakAnalysis::But_AddAllClick() {
  FSelection->Clear();
  int busbars = 0;
  int32_t firstFree = 0;
  if (TNetDiagWin *window = DiagramWindow())
    window->CountElementsOfType(tcBusbar, busbars, firstFree);
  StartProgress(std::max(1, busbars));
  TTable &rows = ElementLookupTable();
  rows.SetRange({tcBusbar}, {tcBusbar});
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (rows.FieldByName(QStringLiteral("RECTYPE")).AsInteger() < 0)
      continue;
    FSelection->AddBusbar(rows.FieldByName(QStringLiteral("SEQNO")).AsInteger());
    PBar->setValue(PBar->value() + 1);
  }
  rows.CancelRange();
  ShowBusbarList();
  PBar->hide();
}

void TFrm_StudyMakeBreakAnalysis::MarkChosenBusbars(int AFlags) {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  for (int i = 0; i < FSelection->Count(); ++i)
    window->SetElementResults(tcBusbar, FSelection->Items(i).SeqNo, nullptr, AFlags);
}

void TFrm_StudyMakeBreakAnalysis::But_AddClick() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return;
  MarkChosenBusbars(ChosenBusbarFlags);
  window->StartElementPick(
      this,
      [form = QPointer<TFrm_StudyMakeBreakAnalysis>(this)](int32_t code, int32_t seqNo, bool picked) -> uint8_t {
        return form ? form->BusbarPicked(code, seqNo, picked) : 1;
      },
      false, false, MakeKindSet({tcBusbar}));
}

uint8_t TFrm_StudyMakeBreakAnalysis::BusbarPicked(int32_t, int32_t ASeqNo, bool APicked) {
  TNetDiagWin *window = DiagramWindow();
  if (APicked) {
    if (FSelection->Remove(ASeqNo)) {
      if (window)
        window->SetElementResults(tcBusbar, ASeqNo, nullptr, 0);
    } else {
      FSelection->AddBusbar(ASeqNo);
      if (window && FSelection->Contains(ASeqNo))
        window->SetElementResults(tcBusbar, ASeqNo, nullptr, ChosenBusbarFlags);
    }
    return 0;
  }
  MarkChosenBusbars(0);
  ShowBusbarList();
  return EndDiagramSelection() ? 1 : 0;
}

void TFrm_StudyMakeBreakAnalysis::But_DeleteClick() {
  const int row = Sg_BusbarList->Row();
  if (row < 1 || row > FSelection->Count())
    return;
  FSelection->Delete(row - 1);
  ShowBusbarList();
}

void TFrm_StudyMakeBreakAnalysis::But_ClearClick() {
  FSelection->Clear();
  ShowBusbarList();
}

void TFrm_StudyMakeBreakAnalysis::ValidateStudy() {
  TFrm_StudyMain::ValidateStudy();
  if (FSelection->Count() == 0)
    throw EStudyValidationError(QStringLiteral("Please select at least one busbar."), Sg_BusbarList);
}

void TFrm_StudyMakeBreakAnalysis::StoreSetupData() {
  TTable &ss = StudySetupTable();
  if (ss.State() == TDataSetState::dsBrowse)
    ss.Edit();
  FSelection->SaveToField(ss);
}

void TFrm_StudyMakeBreakAnalysis::LoadStudySetup(int ADataStateId, int AStudySeq) {
  TFrm_StudyMain::LoadStudySetup(ADataStateId, AStudySeq);
  FSelection->Clear();
  FSelection->LoadFromStudy(AStudySeq);
  ShowBusbarList();
}

bool TFrm_StudyMakeBreakAnalysis::RunSurvey(int AStudySeq, int AFaultType, const char *ATitle) {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    return false;
  {
    TTable ss(QString(WorkingDBAlias), StateTableName(TNetworkTableKind::SS));
    ss.Open();
    if (ss.FindKey({NetworkId, DataStateId, stFault, AStudySeq, 0})) {
      ss.Edit();
    } else {
      ss.Append();
      const std::pair<const char *, int> key[] = {
          {"NETID", NetworkId}, {"STATEID", DataStateId}, {"STUDYTYPE", stFault}, {"STUDYSEQ", AStudySeq}, {"RECTYPE", 0}};
      for (const auto &[column, value] : key)
        ss.FieldByName(QLatin1String(column)).SetAsInteger(value);
    }
    const bool dynamicMachines = window->NetworkHasMachineType4();
    ss.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
    const std::pair<int32_t TFaultSettings::*, int32_t> settings[] = {
        {&TFaultSettings::FaultType, AFaultType},
        {&TFaultSettings::ElementTypeCode, 0},
        {&TFaultSettings::ElementSeqNo, 0},
        {&TFaultSettings::LocationOption, 2},
        {&TFaultSettings::ReactanceOption, dynamicMachines ? 2 : 1},
        {&TFaultSettings::ReactanceOptionOnSimpleModels, dynamicMachines && window->NetworkHasMachineType4Selected() ? 1 : 0},
        {&TFaultSettings::OutputOption, 1},
        {&TFaultSettings::MotorContribution, 0}};
    for (const auto &[field, value] : settings)
      WriteFaultSetting(ss, field, value);
    ss.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
    ss.FieldByName(QStringLiteral("STUDY_ID")).SetAsString(CurrentUserId());
    ss.FieldByName(QStringLiteral("SAVERESULTS")).SetAsBoolean(GetSaveResults());
    ss.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(QLatin1String(ATitle));
    ss.Post();
  }
  return ShowFaultStudy(*window, AStudySeq, false);
}

void TFrm_StudyMakeBreakAnalysis::PrepareCalculation() {
  // The analysis reads the surveys; a survey that failed has said so, and the run stops
  // rather than analyse results of another run.
  if (!RunSurvey(MakeBreakSurvey1ph, PhaseToEarth, "1ph Fault Survey for Wexholt Analyser") ||
      !RunSurvey(MakeBreakSurvey3ph, ThreePhase, "3ph Fault Survey for Wexholt Analyser"))
    throw EStudyAbort(QStringLiteral("A fault survey failed."));
}

void TFrm_StudyMakeBreakAnalysis::RunCalculation() {
  TNetDiagWin *window = DiagramWindow();
  if (!window)
    throw EStudyAbort(QStringLiteral("The diagram window has gone."));
  // A listing left by an earlier analysis must never pass for this one's.
  if (QFile::exists(ListingPath()) && !QFile::remove(ListingPath()))
    throw Exception(QStringLiteral("The earlier make and break listing ") + ListingPath() +
                    QStringLiteral(" cannot be removed."));
  TWexholtAnalysisInterface *analyser = window->MainWindow().WexholtBinding();
  auto *companion = dynamic_cast<TNetDiagWinCompanion *>(window->CompanionWindow());
  if (!analyser || !companion)
    throw Exception(QStringLiteral("The make and break analyser is not available."));
  // Set up afresh for this study's number, so that the analyser calculates for this run
  // rather than show the last.
  companion->SetStudySeqForSetUp(StudySeq);
  const auto restore = qScopeGuard([companion] { companion->SetStudySeqForSetUp(0); });
  analyser->ReleaseWindow(*companion);
  analyser->ShowForWindow(*companion);
  if (!QFile::exists(ListingPath()))
    throw Exception(QStringLiteral("The make and break analyser wrote no listing."));
  StoreBusbarDuties();
  TTable &sr = SummaryTabulon();
  EditSummaryRow();
  LoadResultFileIntoField(ListingPath(), QStringLiteral("LISTING_1"));
  sr.Post();
}

void TFrm_StudyMakeBreakAnalysis::StoreBusbarDuties() {
  std::vector<int> busbars;
  for (int i = 0; i < FSelection->Count(); ++i)
    busbars.push_back(FSelection->Items(i).SeqNo);
  const TResultDescriptor descriptors[] = {{rkFloat, 1}, {rkFloat, 2}, {rkFloat, 3}, {rkFloat, 4},
                                           {rkFloat, 5}, {rkFloat, 6}, {rkInteger, 1}};
  for (const TBusbarDuty &duty : AnalyseMakeBreakDuties(NetworkId, DataStateId, busbars)) {
    if (!duty.Surveyed)
      continue;
    // The worst breaking duty against the lowest rating of the busbar's breakers.
    struct {
      float Peak, BreakDuty, MakingRating, BreakingRating, Ik3ph, Ik1ph;
      int32_t OverDuty;
    } record{float(duty.PeakKa), 0, 0, 0, float(duty.Ik3phKa), float(duty.Ik1phKa), duty.OverDutyCount()};
    bool first = true;
    for (const TBreakerDuty &breaker : duty.Breakers) {
      record.BreakDuty = std::max(record.BreakDuty, float(std::max(breaker.BreakDuty3phKa, breaker.BreakDuty1phKa)));
      record.MakingRating = first ? float(breaker.MakingRatingKa) : std::min(record.MakingRating, float(breaker.MakingRatingKa));
      record.BreakingRating =
          first ? float(breaker.BreakingRating3phKa) : std::min(record.BreakingRating, float(breaker.BreakingRating3phKa));
      first = false;
    }
    if (!StoreElementResult(ElementTabulon(), &record, tcBusbar, duty.SeqNo, descriptors))
      throw EStudyAbort(QStringLiteral("A busbar's duty could not be stored."));
    ElementTabulon().Post();
  }
}

void ShowMakeBreakStudy(TNetDiagWin &ADiagramWindow, int AStudySeq) {
  auto *form = new TFrm_StudyMakeBreakAnalysis(&ADiagramWindow);
  ShowStudyForm(ADiagramWindow, AStudySeq, form);
}
