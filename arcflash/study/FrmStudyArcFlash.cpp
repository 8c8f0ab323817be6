#include "arcflash/study/FrmStudyArcFlash.h"

#include "arcflash/ArcFlashDiagramWindow.h"
#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/ArcFlashGroundingThreshold.h"
#include "arcflash/FrmArcFlashFault.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/calvisk/CalcWindowRun.h"
#include "components/calvisk/Calvisk.h"
#include "components/qvGrid.h"
#include "components/viewers/PrintRichText.h"
#include "diagram/ElementKindSet.h"
#include "diagram/NetDiagWin.h"
#include "diagram/StudyQueue.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroGlobal.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "platform/base/CodePage.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/studies/coordination/ProtStudy.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "shell/StudyEntryPoints.h"
#include "studies/CalculationModule.h"
#include "studies/ElementStudyContext.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int FormContext = 8032;
constexpr int ParametersContext = 8021;
constexpr int NotesFileMessage = 105;
constexpr int NotesDelayMs = 100;
// The diagram's highlight of a busbar chosen in the wizard while the user picks.
constexpr int SelectedBusbarFlags = 2;
constexpr double NotesMarginCm = 2.5;
const char *const StabilityFailedText = "Stability failed";

QString FormText(int number) { return GetMessageText(TStudyMainForm::StudyMessageType, FormContext, number); }
QString ParamText(int number) { return GetMessageText(TStudyMainForm::StudyMessageType, ParametersContext, number); }
QString Common(int number) { return GetArcFlashCommonMessage(1, number); }

QString OutOfScopeText(const QString &AOpening, const QString &AClosing) {
  return AOpening + QString::number(TFrm_ArcFlashFaultAdd::LowestRatedKV, 'g', 5) +
         QStringLiteral("kV. Unfortunately, this voltage is outside the scope of ") + QStringLiteral("IEEE 1584 and therefore ") +
         AClosing + QStringLiteral("for this Arc Flash Risk Assessment study.");
}

QCheckBox *NewCheckBox(QWidget *parent, const char *name, const QString &text) {
  auto *box = new QCheckBox(text, parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &text) {
  auto *button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

} // namespace

// --- The study form ---

TFrm_StudyArcFlash::TFrm_StudyArcFlash(QWidget *AOwner) : TFrm_StudyMain(AOwner) {
  setObjectName(QStringLiteral("Frm_StudyArcFlash"));
  HelpMessageId = ManualEntry;
  StudyType = ArcFlashStudyType;
  Chk_SelectFromList->hide();
  setWindowTitle(FormText(1));
  BuildPages();
  LoadNotes();
  PageControl1->setCurrentWidget(Tab_FaultList);
  resize(640, 520);
}

TFrm_StudyArcFlash::~TFrm_StudyArcFlash() {
  if (FModule)
    FModule->CleanUp();
  FModule.reset();
  FContext.reset();
  FList.reset();
}

void TFrm_StudyArcFlash::BuildPages() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  BuildFaultListPage();
  BuildParametersPage();
  BuildNotesPage();
  if (auto *frame = qobject_cast<QVBoxLayout *>(layout()))
    frame->insertWidget(1, PageControl1, 1);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TFrm_StudyArcFlash::PageControl1Change);
}

void TFrm_StudyArcFlash::BuildFaultListPage() {
  Tab_FaultList = new QWidget(PageControl1);
  Tab_FaultList->setObjectName(QStringLiteral("Tab_FaultList"));
  PageControl1->addTab(Tab_FaultList, QStringLiteral("Fault List"));
  Lab_NumFaults = new QLabel(FormText(2), Tab_FaultList);
  Lab_NumFaults->setObjectName(QStringLiteral("Lab_NumFaults"));
  Lab_NumFaults_Val = new QLabel(QStringLiteral("0"), Tab_FaultList);
  Lab_NumFaults_Val->setObjectName(QStringLiteral("Lab_NumFaults_Val"));
  Sg_FaultList = new TqvGrid(Tab_FaultList);
  Sg_FaultList->setObjectName(QStringLiteral("Sg_FaultList"));
  Sg_FaultList->SetColCount(5);
  Sg_FaultList->SetEditable(false);
  Sg_FaultList->SetSearchable(false);
  Sg_FaultList->setSelectionBehavior(QAbstractItemView::SelectRows);
  But_Add = NewButton(Tab_FaultList, "But_Add", FormText(4));
  But_Delete = NewButton(Tab_FaultList, "But_Delete", FormText(6));
  But_View = NewButton(Tab_FaultList, "But_View", FormText(7));
  But_Clear = NewButton(Tab_FaultList, "But_Clear", FormText(8));
  auto *count = new QHBoxLayout;
  count->addWidget(Lab_NumFaults);
  count->addWidget(Lab_NumFaults_Val);
  count->addStretch(1);
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {But_Add, But_Delete, But_View, But_Clear})
    buttons->addWidget(b);
  buttons->addStretch(1);
  auto *page = new QVBoxLayout(Tab_FaultList);
  page->addLayout(count);
  page->addWidget(Sg_FaultList, 1);
  page->addLayout(buttons);
  connect(But_Add, &QPushButton::clicked, this, &TFrm_StudyArcFlash::But_AddClick);
  connect(But_Delete, &QPushButton::clicked, this, &TFrm_StudyArcFlash::But_DeleteClick);
  connect(But_View, &QPushButton::clicked, this, &TFrm_StudyArcFlash::But_ViewClick);
  connect(But_Clear, &QPushButton::clicked, this, &TFrm_StudyArcFlash::But_ClearClick);
  connect(Sg_FaultList, &TqvGrid::DeleteKeyUp, this, &TFrm_StudyArcFlash::But_DeleteClick);
  connect(Sg_FaultList, &QTableWidget::cellDoubleClicked, this, [this] { But_ViewClick(); });
}

void TFrm_StudyArcFlash::BuildParametersPage() {
  Tab_StudyParams = new QWidget(PageControl1);
  Tab_StudyParams->setObjectName(QStringLiteral("Tab_StudyParams"));
  PageControl1->addTab(Tab_StudyParams, QStringLiteral("Study Parameters"));
  Lab_ReacOption = new QLabel(ParamText(24), Tab_StudyParams);
  Lab_ReacOption->setObjectName(QStringLiteral("Lab_ReacOption"));
  Cbo_ReacOption = new QComboBox(Tab_StudyParams);
  Cbo_ReacOption->setObjectName(QStringLiteral("Cbo_ReacOption"));
  Lab_BoundaryEnergy = new QLabel(Common(57), Tab_StudyParams);
  Lab_BoundaryEnergy->setObjectName(QStringLiteral("Lab_BoundaryEnergy"));
  Ed_BoundaryEnergy = new QLineEdit(Tab_StudyParams);
  Ed_BoundaryEnergy->setObjectName(QStringLiteral("Ed_BoundaryEnergy"));
  for (QWidget *w : {static_cast<QWidget *>(Lab_BoundaryEnergy), static_cast<QWidget *>(Ed_BoundaryEnergy)})
    w->setToolTip(Common(58));
  Chk_DisconnectShunts = NewCheckBox(Tab_StudyParams, "Chk_DisconnectShunts", FormText(70));
  Chk_EmployClearanceTime = NewCheckBox(Tab_StudyParams, "Chk_EmployClearanceTime", Common(101));
  Chk_ApplyReacOpToSimpleModel = NewCheckBox(Tab_StudyParams, "Chk_ApplyReacOpToSimpleModel", ParamText(75));
  Chk_IncMotors = NewCheckBox(Tab_StudyParams, "Chk_IncMotors", ParamText(47));
  Cbo_NFPAEdition = new QComboBox(Tab_StudyParams);
  Cbo_NFPAEdition->setObjectName(QStringLiteral("Cbo_NFPAEdition"));

  auto *grounding = new QGroupBox(QStringLiteral("Grounding Thresholds"), Tab_StudyParams);
  auto *explanation = new QLabel(
      QStringLiteral("This list enables you to define the current thresholds that will be employed to determine a fault "
                     "location's grounding status.This will be acheived by comparing the thresholds to the single phase "
                     "to earth fault currents (1I) calculated by Loadflow."),
      grounding);
  explanation->setWordWrap(true);
  auto *rules = new QGridLayout;
  rules->addWidget(new QLabel(QStringLiteral("Rules:"), grounding), 0, 0);
  const std::pair<const char *, const char *> ruleRows[] = {{"Solidly Grounded:", "1I <= Threshold 1"},
                                                            {"Impedance Grounded:", "Threshold 1 < 1I <= Threshold 2"},
                                                            {"Ungrounded:", "1I > Threshold 2"}};
  int row = 1;
  for (const auto &[kind, rule] : ruleRows) {
    rules->addWidget(new QLabel(QLatin1String(kind), grounding), row, 0);
    rules->addWidget(new QLabel(QLatin1String(rule), grounding), row++, 1);
  }
  Pan_GroundingThresholds = new QWidget(grounding);
  Pan_GroundingThresholds->setObjectName(QStringLiteral("Pan_GroundingThresholds"));
  new QVBoxLayout(Pan_GroundingThresholds);
  auto *groundingLayout = new QVBoxLayout(grounding);
  groundingLayout->addWidget(explanation);
  groundingLayout->addLayout(rules);
  groundingLayout->addWidget(Pan_GroundingThresholds, 1);

  auto *form = new QGridLayout(Tab_StudyParams);
  form->addWidget(Lab_ReacOption, 0, 0);
  form->addWidget(Cbo_ReacOption, 0, 1);
  form->addWidget(Lab_BoundaryEnergy, 1, 0);
  form->addWidget(Ed_BoundaryEnergy, 1, 1);
  row = 2;
  for (QCheckBox *box : {Chk_DisconnectShunts, Chk_EmployClearanceTime, Chk_ApplyReacOpToSimpleModel, Chk_IncMotors})
    form->addWidget(box, row++, 0, 1, 2);
  form->addWidget(new QLabel(QStringLiteral("NFPA 70E Edition:"), Tab_StudyParams), row, 0);
  form->addWidget(Cbo_NFPAEdition, row++, 1);
  form->addWidget(grounding, row, 0, 1, 2);
  form->setRowStretch(row, 1);

  connect(Chk_IncMotors, &QCheckBox::clicked, this, &TFrm_StudyArcFlash::Chk_IncMotorsClick);
  connect(Chk_DisconnectShunts, &QCheckBox::clicked, this, &TFrm_StudyArcFlash::Chk_DisconnectShuntsClick);
  connect(Chk_ApplyReacOpToSimpleModel, &QCheckBox::clicked, this, &TFrm_StudyArcFlash::Chk_ApplyReacOpToSimpleModelClick);
  connect(Chk_EmployClearanceTime, &QCheckBox::clicked, this, &TFrm_StudyArcFlash::Chk_EmployClearanceTimeClick);
  connect(Cbo_ReacOption, &QComboBox::activated, this, &TFrm_StudyArcFlash::Cbo_ReacOptionChange);
  connect(Cbo_NFPAEdition, &QComboBox::activated, this, &TFrm_StudyArcFlash::Cbo_NFPAEditionChange);
}

void TFrm_StudyArcFlash::BuildNotesPage() {
  Tab_Notes = new QWidget(PageControl1);
  Tab_Notes->setObjectName(QStringLiteral("Tab_Notes"));
  PageControl1->addTab(Tab_Notes, QStringLiteral("Notes"));
  Re_Notes = new QTextBrowser(Tab_Notes);
  Re_Notes->setObjectName(QStringLiteral("Re_Notes"));
  Re_Notes->setReadOnly(true);
  Re_Notes->setOpenLinks(false);
  But_NotesPrint = NewButton(Tab_Notes, "But_NotesPrint", QStringLiteral("&Print"));
  Chk_ShowNotes = NewCheckBox(Tab_Notes, "Chk_ShowNotes",
                              QStringLiteral("Display these notes in a popup window the next time I use Arc Flash."));
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(Chk_ShowNotes, 1);
  bottom->addWidget(But_NotesPrint);
  auto *page = new QVBoxLayout(Tab_Notes);
  page->addWidget(Re_Notes, 1);
  page->addLayout(bottom);
  Tim_ShowNote = new QTimer(this);
  Tim_ShowNote->setObjectName(QStringLiteral("Tim_ShowNote"));
  Tim_ShowNote->setSingleShot(true);
  Tim_ShowNote->setInterval(NotesDelayMs);
  connect(Tim_ShowNote, &QTimer::timeout, this, &TFrm_StudyArcFlash::Tim_ShowNoteTimer);
  connect(But_NotesPrint, &QPushButton::clicked, this, &TFrm_StudyArcFlash::But_NotesPrintClick);
}

QString TFrm_StudyArcFlash::NotesFileName() {
  return ResolveFileInFolder(QDir(Folders::InstallDataFolder()).filePath(QStringLiteral("ArcFlashInfo")),
                             FormText(NotesFileMessage));
}

void TFrm_StudyArcFlash::LoadNotes() {
  const QString file = NotesFileName();
  QFile notes(file);
  const bool found = !file.isEmpty() && notes.open(QIODevice::ReadOnly);
  if (found)
    Re_Notes->setHtml(QString::fromUtf8(notes.readAll()));
  else
    Re_Notes->setPlainText(QStringLiteral("Could not locate ") + FormText(NotesFileMessage));
  But_NotesPrint->setEnabled(found);
}

bool TFrm_StudyArcFlash::UsCustomary() const { return FList && FList->Imperial(); }

void TFrm_StudyArcFlash::InitStudySetupRecord() {
  TFrm_StudyMain::InitStudySetupRecord();
  TTable &ss = StudySetupTable();
  const std::pair<const char *, int> integers[] = {{"INTVAL1", 1}, {"INTVAL2", 1}, {"INTVAL3", 1},
                                                   {"INTVAL4", 0}, {"INTVAL5", 0}, {"INTVAL6", 3}};
  for (const auto &[column, value] : integers)
    ss.FieldByName(QLatin1String(column)).SetAsInteger(value);
  ss.FieldByName(QStringLiteral("REALVAL1")).SetAsFloat(5.0);
  ss.FieldByName(QStringLiteral("REALVAL2")).SetAsFloat(2.0);
}

void TFrm_StudyArcFlash::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  TFrm_StudyMain::BindToDiagram(ADiagramWindow);
  OpenElementTables();
  {
    TCalcWindowRun calcWindow;
    FStudyWindow = std::make_unique<TNetDiagStudyWindow>(ADiagramWindow);
    FList = std::make_unique<TArcFlashFaultColl_Main>(FStudyWindow.get(), NewArcFlashThresholds(ADiagramWindow));
    const TNetwork *network = ADiagramWindow.Network();
    FList->SetDisplayUnits(network && network->ViewingOptions && network->ViewingOptions->ArcFlashUnits == 1);
    Lab_BoundaryEnergy->setText(Common(UsCustomary() ? 90 : 57));
    NetworkTable().FindKey({NetworkId, 0, 1});
    FormCaption(ToWindows1252(windowTitle() + QStringLiteral(": ") +
                              NetworkTable().FieldByName(QStringLiteral("NAME")).AsString())
                    .constData());
    LoadModule();
  }
  const int headings[] = {-9, 10, 11, 12, 13};
  for (int col = 0; col < 5; ++col)
    Sg_FaultList->SetCellText(col, 0, headings[col] < 0 ? FormText(-headings[col]) : Common(headings[col]));
  const QFontMetrics metrics(Sg_FaultList->font());
  Sg_FaultList->setColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("999")) + 4);
  const int extra[] = {0, 30, 4, 45};
  for (int col = 1; col < 4; ++col)
    Sg_FaultList->setColumnWidth(col, metrics.horizontalAdvance(Common(headings[col])) + extra[col]);
  Sg_FaultList->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
  GroundingGrid = new TArcFlashGroundingThresholdGrid(Pan_GroundingThresholds);
  GroundingGrid->setObjectName(QStringLiteral("GroundingGrid"));
  Pan_GroundingThresholds->layout()->addWidget(GroundingGrid);
  GroundingGrid->SetThresholds(&FList->GroundingThresholds());
  LoadSetupToControls();
  Chk_ShowNotes->setChecked(ProgramSettings.ShowArcFlashNotes);
  if (ProgramSettings.ShowArcFlashNotes && !NotesFileName().isEmpty())
    Tim_ShowNote->start();
}

void TFrm_StudyArcFlash::LoadModule() {
  TStudyProtectionModule loaded = LoadCheckedProtectionModule(*this);
  FContext = std::move(loaded.Context);
  FModule = std::move(loaded.Module);
  if (!FModule->StabilityPassed())
    throw EArcFlashStabilityFailed(QLatin1String(StabilityFailedText));
}

void TFrm_StudyArcFlash::FillEditionCombo() {
  FLoading = true;
  Cbo_NFPAEdition->clear();
  for (int edition = 1; edition <= 3; ++edition)
    Cbo_NFPAEdition->addItem(GetArcFlashCommonMessage(9, edition));
  Cbo_NFPAEdition->setCurrentIndex(std::clamp(FList->Edition(), 1, 3) - 1);
  FLoading = false;
}

void TFrm_StudyArcFlash::LoadSetupToControls() {
  TFrm_StudyMain::LoadSetupToControls();
  if (!FList)
    return;
  FLoading = true;
  QApplication::processEvents();
  TTable &ss = StudySetupTable();
  FList->LoadFromSetup(ss, nullptr, nullptr, PBar);
  PBar->hide();
  if (GroundingGrid)
    GroundingGrid->SetThresholds(&FList->GroundingThresholds());
  Chk_DisconnectShunts->setChecked(FList->DisconnectShunts());
  Chk_EmployClearanceTime->setChecked(FList->EmployMaxClearanceTime());
  const TArcFlashEnergy &energy = FList->BoundaryEnergy();
  Ed_BoundaryEnergy->setText(QString::number(UsCustomary() ? energy.Calories : energy.Joules, 'g', 6));
  FillEditionCombo();
  FLoading = true;
  SetupMotorContribution(*Chk_IncMotors, ss.FieldByName(QStringLiteral("INTVAL2")).AsInteger() == 1);
  FList->SetIncludeMotors(Chk_IncMotors->isChecked());
  FList->SetReactanceOption(SetupReactanceOption(*Cbo_ReacOption, *Lab_ReacOption, *Chk_ApplyReacOpToSimpleModel,
                                                 ss.FieldByName(QStringLiteral("INTVAL1")).AsInteger(),
                                                 ss.FieldByName(QStringLiteral("INTVAL5")).AsInteger() == 1));
  FList->SetApplyReactanceOptionToSimpleModel(Chk_ApplyReacOpToSimpleModel->isChecked());
  FLoading = false;
  RefreshFaultGrid();
}

void TFrm_StudyArcFlash::LoadStudySetup(int ADataStateId, int AStudySeq) {
  TFrm_StudyMain::LoadStudySetup(ADataStateId, AStudySeq);
  if (AStudySeq > 0)
    CheckEdition();
}

void TFrm_StudyArcFlash::CheckEdition() {
  if (FList->Edition() != 3) {
    if (ConfirmYesNo(Common(171)))
      FList->SetEdition(3);
    else if (FList->Edition() == 0)
      FList->SetEdition(1);
  }
  FillEditionCombo();
}

void TFrm_StudyArcFlash::RefreshFaultGrid() {
  const int count = FList ? FList->Count() : 0;
  Sg_FaultList->SetRowCount(std::max(2, count + 1));
  Sg_FaultList->ClearRow(1);
  for (int k = 0; k < count; ++k) {
    const TArcFlashFault &f = FList->GetItem(k);
    const QString cells[] = {QString::number(k + 1), f.BusbarID(), f.DisplayWorkingDistance().TextUnit,
                             f.EquipmentTypeLVText(), f.GroundingText()};
    for (int col = 0; col < 5; ++col)
      Sg_FaultList->SetCellText(col, k + 1, cells[col]);
  }
  Lab_NumFaults_Val->setText(QString::number(count));
  for (QPushButton *b : {But_Run, But_Delete, But_Clear, But_View})
    b->setEnabled(count > 0);
}

void TFrm_StudyArcFlash::But_AddClick() {
  auto *wizard = new TFrm_ArcFlashFaultAdd(*this, *FList);
  wizard->setAttribute(Qt::WA_DeleteOnClose);
  setEnabled(false);
  connect(wizard, &QObject::destroyed, this, [this] {
    setEnabled(true);
    RefreshFaultGrid();
  });
  wizard->show();
}

void TFrm_StudyArcFlash::But_DeleteClick() {
  const int row = Sg_FaultList->Row();
  if (!FList || row < 1 || row > FList->Count())
    return;
  FList->Delete(row - 1);
  RefreshFaultGrid();
}

void TFrm_StudyArcFlash::But_ViewClick() {
  const int row = Sg_FaultList->Row();
  if (!FList || row < 1 || row > FList->Count())
    return;
  ShowArcFlashFaultView(this, FList->GetItem(row - 1));
}

void TFrm_StudyArcFlash::But_ClearClick() {
  FList->Clear();
  RefreshFaultGrid();
}

void TFrm_StudyArcFlash::Chk_IncMotorsClick() {
  if (!FLoading)
    FList->SetIncludeMotors(Chk_IncMotors->isChecked());
}

void TFrm_StudyArcFlash::Chk_DisconnectShuntsClick() {
  if (!FLoading)
    FList->SetDisconnectShunts(Chk_DisconnectShunts->isChecked());
}

void TFrm_StudyArcFlash::Chk_ApplyReacOpToSimpleModelClick() {
  if (!FLoading)
    FList->SetApplyReactanceOptionToSimpleModel(Chk_ApplyReacOpToSimpleModel->isChecked());
}

void TFrm_StudyArcFlash::Chk_EmployClearanceTimeClick() {
  if (!FLoading)
    FList->SetEmployMaxClearanceTime(Chk_EmployClearanceTime->isChecked());
}

void TFrm_StudyArcFlash::Cbo_ReacOptionChange() {
  if (!FLoading)
    FList->SetReactanceOption(Cbo_ReacOption->currentIndex() + 1);
}

void TFrm_StudyArcFlash::Cbo_NFPAEditionChange() {
  if (FLoading)
    return;
  if (Cbo_NFPAEdition->currentIndex() != 2)
    ShowInfoMessage(Common(170));
  FList->SetEdition(Cbo_NFPAEdition->currentIndex() + 1);
}

void TFrm_StudyArcFlash::PageControl1Change(int) {
  if (PageControl1->currentWidget() != Tab_FaultList || !FList)
    return;
  FList->RefreshGrounding();
  RefreshFaultGrid();
}

void TFrm_StudyArcFlash::But_NotesPrintClick() {
  PrintRichText(*Re_Notes, QStringLiteral("KAVRO Arc Flash Notes"),
                {NotesMarginCm, NotesMarginCm, NotesMarginCm, NotesMarginCm}, this);
}

void TFrm_StudyArcFlash::Tim_ShowNoteTimer() {
  Tim_ShowNote->stop();
  const bool again = ShowRtfNotes(NotesFileName(), QStringLiteral("Arc Flash Notes"), this);
  Chk_ShowNotes->setChecked(again);
  ProgramSettings.ShowArcFlashNotes = again;
}

void TFrm_StudyArcFlash::StoreSetupData() {
  TTable &ss = StudySetupTable();
  if (ss.State() == TDataSetState::dsBrowse)
    ss.Edit();
  FList->SaveToSetup(ss);
}

void TFrm_StudyArcFlash::ValidateStudy() {
  bool ok = false;
  const double energy = Ed_BoundaryEnergy->text().trimmed().toDouble(&ok);
  if (UsCustomary())
    FList->SetBoundaryEnergyCal(ok ? energy : 0);
  else
    FList->SetBoundaryEnergyJoules(ok ? energy : 0);
  TFrm_StudyMain::ValidateStudy();
  if (FList->Count() == 0) {
    PageControl1->setCurrentWidget(Tab_FaultList);
    throw EStudyValidationError(QStringLiteral("Please select at least one fault."), Sg_FaultList);
  }
  if (!(FList->BoundaryEnergy().Joules > 0)) {
    PageControl1->setCurrentWidget(Tab_StudyParams);
    throw EStudyValidationError(QStringLiteral("Please ensure that the boundary energy is greater than 0."),
                                Ed_BoundaryEnergy);
  }
}

TArcFlashRunSettings TFrm_StudyArcFlash::RunSettings() {
  TArcFlashRunSettings settings;
  FillSetupRecordTexts(settings.Base);
  settings.Base.CalculationMode = CalculationMode;
  settings.Base.ReactanceOption = FList->ReactanceOption();
  settings.Base.MotorContribution = FList->IncludeMotors() ? 1 : 0;
  settings.ApplyToSimpleModel = FList->ApplyReactanceOptionToSimpleModel();
  settings.DisconnectShunts = FList->DisconnectShunts();
  return settings;
}

void TFrm_StudyArcFlash::RunCalculation() {
  ProgramSettings.ShowArcFlashNotes = Chk_ShowNotes->isChecked();
  if (!FModule)
    throw ECalculationModule(QStringLiteral("The protection devices are not loaded."));
  FList->RefreshGrounding();
  // Closing the form mid-run would pull the tables from under the run: its buttons wait.
  for (QPushButton *b : {But_Cancel, But_Add, But_Delete, But_Clear, But_View})
    b->setEnabled(false);
  raise();
  StartProgress(FList->Count());
  RunArcFlashFaults(*FModule, RunSettings(), *FList, [this] {
    StepProgress();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  EditSummaryRow();
  FList->SaveResults(SummaryTabulon());
  SummaryTabulon().Post();
}

// --- Adding faults ---

TFrm_ArcFlashFaultAdd::TFrm_ArcFlashFaultAdd(TFrm_StudyArcFlash &AStudyForm, TArcFlashFaultColl_Main &AList)
    : QDialog(nullptr, Qt::Window), FStudyForm(AStudyForm), FList(AList) {
  setObjectName(QStringLiteral("Frm_ArcFlashFaultAdd"));
  // Not the study form's child: the form is disabled while the wizard is open. It goes with the
  // form.
  connect(&AStudyForm, &QObject::destroyed, this, &QObject::deleteLater);
  setWindowTitle(QStringLiteral("Add Fault"));
  Pages = new QStackedWidget(this);
  auto *application = new QGroupBox(QStringLiteral("Fault Application"), Pages);
  application->setObjectName(QStringLiteral("Tab_FaultApplication"));
  RadioGroup_Application = new QButtonGroup(application);
  auto *choices = new QVBoxLayout(application);
  const char *texts[] = {"Apply the fault to every busbar in the network",
                         "Apply the fault to busbars selected from the diagram"};
  for (int k = 0; k < 2; ++k) {
    auto *radio = new QRadioButton(QLatin1String(texts[k]), application);
    radio->setObjectName(QStringLiteral("RadioGroup_Application_Item%1").arg(k));
    RadioGroup_Application->addButton(radio, k);
    choices->addWidget(radio);
  }
  RadioGroup_Application->button(0)->setChecked(true);
  choices->addStretch(1);
  auto *select = new QGroupBox(QStringLiteral("Select Busbars"), Pages);
  select->setObjectName(QStringLiteral("Tab_SelectBusbars"));
  Sg_Selected = new TqvGrid(select);
  Sg_Selected->setObjectName(QStringLiteral("Sg_Selected"));
  Sg_Selected->SetColCount(2);
  Sg_Selected->SetEditable(false);
  Sg_Selected->SetCellText(0, 0, QStringLiteral("No."));
  Sg_Selected->SetCellText(1, 0, QStringLiteral("Busbar ID"));
  Sg_Selected->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  But_SelectFromDiagram = NewButton(select, "But_SelectFromDiagram", QStringLiteral("Select Busbars from the Diagram..."));
  auto *selectLayout = new QVBoxLayout(select);
  selectLayout->addWidget(new QLabel(QStringLiteral("Busbars that you have selected to apply the fault to..."), select));
  selectLayout->addWidget(Sg_Selected, 1);
  selectLayout->addWidget(But_SelectFromDiagram);
  Pages->addWidget(application);
  Pages->addWidget(select);
  But_Back = NewButton(this, "But_Back", QStringLiteral("< &Back"));
  But_OK = NewButton(this, "But_OK", QStringLiteral("&Finish"));
  But_Cancel = NewButton(this, "But_Cancel", QStringLiteral("&Cancel"));
  But_Back->setEnabled(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton *b : {But_Back, But_OK, But_Cancel})
    buttons->addWidget(b);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Pages, 1);
  layout->addLayout(buttons);
  connect(RadioGroup_Application, &QButtonGroup::idClicked, this, &TFrm_ArcFlashFaultAdd::RadioGroup_ApplicationClick);
  connect(But_OK, &QPushButton::clicked, this, &TFrm_ArcFlashFaultAdd::But_OKClick);
  connect(But_Back, &QPushButton::clicked, this, &TFrm_ArcFlashFaultAdd::But_BackClick);
  connect(But_Cancel, &QPushButton::clicked, this, &QDialog::close);
  connect(But_SelectFromDiagram, &QPushButton::clicked, this, &TFrm_ArcFlashFaultAdd::But_SelectFromDiagramClick);
  connect(Sg_Selected, &TqvGrid::DeleteKeyUp, this, &TFrm_ArcFlashFaultAdd::RemoveCurrentSelection);
  RefreshSelectionGrid();
  resize(420, 320);
}

TFrm_ArcFlashFaultAdd::~TFrm_ArcFlashFaultAdd() = default;

void TFrm_ArcFlashFaultAdd::RadioGroup_ApplicationClick() {
  But_OK->setText(RadioGroup_Application->checkedId() == 0 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
}

void TFrm_ArcFlashFaultAdd::But_BackClick() {
  Pages->setCurrentIndex(0);
  But_Back->setEnabled(false);
  RadioGroup_ApplicationClick();
}

QString TFrm_ArcFlashFaultAdd::ElementTableName() const {
  return SqlIdentifier(WorkingTableName(TNetworkTableKind::ED, FStudyForm.NetworkId, FStudyForm.DataStateId));
}

void TFrm_ArcFlashFaultAdd::AddAllBusbars() {
  TQuery below(WorkingDBAlias);
  below.SetSQL(QStringList{QStringLiteral("SELECT SEQNO FROM ") + ElementTableName(),
                           QStringLiteral("WHERE (TYPECODE=:TypeCode)"), QStringLiteral("AND (CONTROL>-1)"),
                           QStringLiteral("AND (REALVAL1<:LowestKV)")});
  below.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(tcBusbar);
  below.ParamByName(QStringLiteral("LowestKV")).SetAsFloat(LowestRatedKV);
  below.Open();
  if (!below.IsEmpty())
    ShowInfoMessage(OutOfScopeText(QStringLiteral("Your network contains busbars whose rated voltage is less than "),
                                   QStringLiteral("these busbars have not been added ")));
  below.Close();
  TQuery busbars(WorkingDBAlias);
  busbars.SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + ElementTableName(),
                             QStringLiteral("WHERE (TYPECODE=:TypeCode)"), QStringLiteral("AND (CONTROL>-1)")});
  busbars.ParamByName(QStringLiteral("TypeCode")).SetAsInteger(tcBusbar);
  busbars.Open();
  std::vector<int32_t> seqNos;
  for (busbars.First(); !busbars.Eof(); busbars.Next())
    seqNos.push_back(busbars.FieldByName(QStringLiteral("SEQNO")).AsInteger());
  busbars.Close();
  FStudyForm.StartProgress(int(seqNos.size()));
  std::vector<int32_t> energised;
  TNetDiagWin *window = FStudyForm.DiagramWindow();
  for (int32_t seqNo : seqNos) {
    if (!window || !window->IsElementDeenergised(tcBusbar, seqNo))
      energised.push_back(seqNo);
    FStudyForm.StepProgress();
  }
  FList.AddBusbars(energised);
  FStudyForm.PBar->hide();
}

void TFrm_ArcFlashFaultAdd::AddIfEnergised(int32_t ASeqNo) {
  TNetDiagWin *window = FStudyForm.DiagramWindow();
  if (!window || !window->IsElementDeenergised(tcBusbar, ASeqNo))
    FList.AddBusbar(ASeqNo);
}

void TFrm_ArcFlashFaultAdd::But_OKClick() {
  if (Pages->currentIndex() == 0 && RadioGroup_Application->checkedId() == 1) {
    Pages->setCurrentIndex(1);
    But_OK->setText(QStringLiteral("&Finish"));
    But_Back->setEnabled(true);
    return;
  }
  if (Pages->currentIndex() == 0)
    AddAllBusbars();
  else
    for (int32_t seqNo : FSelection)
      AddIfEnergised(seqNo);
  FStudyForm.RefreshFaultGrid();
  close();
}

void TFrm_ArcFlashFaultAdd::MarkSelection(int AFlags) {
  if (TNetDiagWin *window = FStudyForm.DiagramWindow())
    for (int32_t seqNo : FSelection)
      window->SetElementResults(tcBusbar, seqNo, nullptr, AFlags);
}

void TFrm_ArcFlashFaultAdd::But_SelectFromDiagramClick() {
  TNetDiagWin *window = FStudyForm.DiagramWindow();
  if (!window)
    return;
  MarkSelection(SelectedBusbarFlags);
  window->StartFlashing();
  setEnabled(false);
  window->StartElementPick(
      this,
      [wizard = QPointer<TFrm_ArcFlashFaultAdd>(this)](int32_t code, int32_t seqNo, bool picked) -> uint8_t {
        return wizard ? wizard->BusbarPicked(code, seqNo, picked) : 1;
      },
      false, false, MakeKindSet({tcBusbar}));
}

bool TFrm_ArcFlashFaultAdd::BusbarPicked(int32_t, int32_t ASeqNo, bool APicked) {
  TNetDiagWin *window = FStudyForm.DiagramWindow();
  if (APicked) {
    const auto found = std::find(FSelection.begin(), FSelection.end(), ASeqNo);
    if (found != FSelection.end()) {
      FSelection.erase(found);
      if (window)
        window->SetElementResults(tcBusbar, ASeqNo, nullptr, 0);
      return false;
    }
    TArcFlashBusbarRow row;
    if (FList.ReadBusbarRow(ASeqNo, row) && row.RatedKV < LowestRatedKV &&
        !FloatsEqual(row.RatedKV, LowestRatedKV, 0)) {
      ShowInfoMessage(OutOfScopeText(QStringLiteral("The rated voltage of the busbar you have selected is less than "),
                                     QStringLiteral("the busbar has not been added ")));
      return false;
    }
    FSelection.push_back(ASeqNo);
    if (window)
      window->SetElementResults(tcBusbar, ASeqNo, nullptr, SelectedBusbarFlags);
    return false;
  }
  MarkSelection(0);
  if (window)
    window->StopFlashing();
  FStudyForm.EndDiagramSelection();
  RefreshSelectionGrid();
  setEnabled(true);
  return true;
}

void TFrm_ArcFlashFaultAdd::RemoveCurrentSelection() {
  const int row = Sg_Selected->Row();
  if (row < 1 || row > int(FSelection.size()))
    return;
  FSelection.erase(FSelection.begin() + (row - 1));
  RefreshSelectionGrid();
}

void TFrm_ArcFlashFaultAdd::RefreshSelectionGrid() {
  Sg_Selected->SetRowCount(std::max<int>(2, int(FSelection.size()) + 1));
  Sg_Selected->ClearRow(1);
  for (size_t k = 0; k < FSelection.size(); ++k) {
    TArcFlashBusbarRow row;
    FList.ReadBusbarRow(FSelection[k], row);
    Sg_Selected->SetCellText(0, int(k) + 1, QString::number(k + 1));
    Sg_Selected->SetCellText(1, int(k) + 1, row.Name);
  }
}

// --- The entries ---

void ShowArcFlashForm(TNetDiagWin &ADiagramWindow, int AStudySeq) {
  auto *form = new TFrm_StudyArcFlash(&ADiagramWindow);
  try {
    form->BindToDiagram(ADiagramWindow);
    form->show();
    if (AStudySeq != NewStudySeq)
      form->LoadStudySetup(ADiagramWindow.DataStateID(), AStudySeq);
  } catch (const EArcFlashStabilityFailed &) {
    form->close();
    ShowStabilityFailure(ADiagramWindow, TFrm_StudyArcFlash::ArcFlashStudyType);
  } catch (const ECalculationModule &e) {
    ShowInfoMessage(e.Message());
    form->close();
  } catch (const EStudyMainForm &) {
    form->close();
  } catch (const EStudyAbort &) {
    form->close();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("ShowArcFlashForm"), QString(), MessageOf(e));
    form->close();
  }
}

bool ShowRtfNotes(const QString &AFileName, const QString &ACaption, QWidget *AOwner) {
  QDialog viewer(AOwner);
  viewer.setObjectName(QStringLiteral("Frm_RtfViewer"));
  viewer.setWindowTitle(ACaption);
  auto *text = new QTextBrowser(&viewer);
  text->setObjectName(QStringLiteral("Re_Text"));
  text->setOpenLinks(false);
  QFile file(AFileName);
  const bool found = !AFileName.isEmpty() && file.open(QIODevice::ReadOnly);
  if (found)
    text->setHtml(QString::fromUtf8(file.readAll()));
  auto *hide = NewCheckBox(&viewer, "Chk_DontShow", QStringLiteral("Don't show me this popup next time."));
  auto *print = NewButton(&viewer, "But_Print", QStringLiteral("&Print"));
  auto *close = NewButton(&viewer, "But_Close", QStringLiteral("&Close"));
  print->setEnabled(found);
  QObject::connect(print, &QPushButton::clicked, &viewer, [&viewer, text, ACaption] {
    PrintRichText(*text, ACaption, {NotesMarginCm, NotesMarginCm, NotesMarginCm, NotesMarginCm}, &viewer);
  });
  QObject::connect(close, &QPushButton::clicked, &viewer, &QDialog::accept);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(hide, 1);
  buttons->addWidget(print);
  buttons->addWidget(close);
  auto *layout = new QVBoxLayout(&viewer);
  layout->addWidget(text, 1);
  layout->addLayout(buttons);
  viewer.resize(560, 420);
  viewer.exec();
  return !hide->isChecked();
}

void InstallArcFlashStudy() {
  SetStudyEntryPoint(QStringLiteral("ShowArcFlashForm"), [](TShellDiagramWindow &window, int studySeq, int) {
    if (auto *diagram = dynamic_cast<TNetDiagWin *>(&window))
      ShowArcFlashForm(*diagram, studySeq);
  });
  RegisterStudyStarter(stArcFlash, [](TNetDiagWin &window, int studySeq) { ShowArcFlashForm(window, studySeq); });
}
