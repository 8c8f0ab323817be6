#include "arcflash/FrmArcFlashResult_Main.h"

#include "arcflash/ArcFlashCalcExportImport.h"
#include "arcflash/ArcFlashDiagramWindow.h"
#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/FrmArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/ArcFlashGroundingThreshold.h"
#include "arcflash/ArcFlashHighlighting.h"
#include "arcflash/FrmArcFlashLabelOptions.h"
#include "arcflash/FrmArcFlashResultFilterOptions.h"
#include "arcflash/ResultsLoad_ArcFlash.h"
#include "arcflash/common/ArcFlashRoutines.h"
#include "components/FlowToolBar.h"
#include "components/FormStatePersist.h"
#include "diagram/NetDiagWin.h"
#include "diagram/ResultForms.h"
#include "foundation/ElementTypes.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "office/qvTableGrid.h"
#include "platform/base/Folders.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "shell/MainAppWin.h"

#include <QAction>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProgressBar>

namespace {

TNetDiagWin &OwnerWindow(QWidget *AOwner) {
  auto *window = dynamic_cast<TNetDiagWin *>(AOwner);
  if (!window)
    throw Exception(QStringLiteral("TFrm_ArcFlashResult_Main.Create: AOwner must be TNetDiagWin"));
  return *window;
}

// The first edition's label templates and the ones the later editions take in their place.
struct TTemplateUpgrade {
  int Format;
  const char *Earlier;
  const char *Later;
};
constexpr TTemplateUpgrade TemplateUpgrades[] = {
    {0, "ArcFlashHazardLabels_European.dotx", "ArcFlashHazardLabels_European_2015.dotx"},
    {1, "ArcFlashHazardLabels_American.dotx", "ArcFlashHazardLabels_American_2015.dotx"},
};

bool SamePath(const QString &A, const QString &B) {
  return QFileInfo(A).absoluteFilePath() == QFileInfo(B).absoluteFilePath();
}

// A row of the network and data state's working table found by its leading key fields.
bool LocateStudyRow(TTable &ATable, const QVariantList &AKey) {
  return ATable.Locate(QStringLiteral("NETID;STATEID;STUDYTYPE;STUDYSEQ"), AKey);
}

} // namespace

TFrm_ArcFlashResult_Main::TFrm_ArcFlashResult_Main(QWidget *AOwner)
    : TFrm_ArcFlashResult(&OwnerWindow(AOwner)), FWindow(OwnerWindow(AOwner)) {
  setAttribute(Qt::WA_DeleteOnClose);
  FNetworkId = FWindow.NetworkID();
  FNetworkName = FWindow.NetworkName();
  FStateId = FWindow.DataStateID();
  FStateName = FWindow.DataStateName();
  FStudySeq = FWindow.ShownStudySeq();
  FStudyWindow = std::make_unique<TArcFlashDiagramWindow>(FWindow);
  FFaultList = std::make_unique<TArcFlashFaultColl_Main>(FStudyWindow.get(), NewArcFlashThresholds(FWindow));
  SetFaults(*FFaultList);
  FFilterOptions = std::make_unique<TArcFlashFilterOptions_Main>();
  SetHighlightingOptions(*FFilterOptions);
  SetLabelFormat(ProgramSettings.ArcFlashLabelFormat);
  CreateBase();

  // The calculator export follows the save command; a new study run stands before Exit.
  const QList<QAction *> buttons = ToolBar1->actions();
  const qsizetype saveAs = buttons.indexOf(findChild<QAction *>(QStringLiteral("TBut_SaveAs")));
  ToolBar1->insertAction(buttons.value(saveAs + 1), actExportToDrevant);
  ToolBar1->insertAction(actExit, Tbut_ArcFlashStudy);
  ToolBar1->insertSeparator(actExit);
  if (auto *mainButton = FWindow.MainWindow().findChild<QAction *>(QStringLiteral("SBut_ArcFlash")))
    Tbut_ArcFlashStudy->setStatusTip(mainButton->statusTip());
  connect(Tbut_ArcFlashStudy, &QAction::triggered, this, [this] { FWindow.QueueStudyRun(stArcFlash, -12); });
  connect(actExit, &QAction::triggered, this, [this] { FWindow.ClearDiagramResults(true); });
  for (QAction *action : {actViewSummary, actExportToDrevant})
    disconnect(action, &QAction::triggered, this, nullptr);
  connect(actViewSummary, &QAction::triggered, this, &TFrm_ArcFlashResult_Main::ViewSelectedLocation);
  connect(actExportToDrevant, &QAction::triggered, this, &TFrm_ArcFlashResult_Main::ExportToCalculator);

  auto *persist = new TFormStatePersist(this);
  persist->OnRestoreExtraData = [this](TFormStatePersist &p) {
    Chk_MoveResultsWindowAside->setChecked(p.ReadValue(QStringLiteral("MoveResultsWindowAside"), false));
  };
  persist->OnSaveExtraData = [this](TFormStatePersist &p) {
    p.WriteValue(QStringLiteral("MoveResultsWindowAside"), Chk_MoveResultsWindowAside->isChecked());
  };
  persist->Loaded();
}

TFrm_ArcFlashResult_Main::~TFrm_ArcFlashResult_Main() = default;

QString TFrm_ArcFlashResult_Main::GetSoftwareCredit() const {
  return QStringLiteral("Produced on ") + QStringLiteral("KAVRO") + QStringLiteral(" software from");
}

QString TFrm_ArcFlashResult_Main::GetStudyName() const { return FWindow.StudyTitle(); }

QString TFrm_ArcFlashResult_Main::GetUserShortName() const { return ProgramSettings.UserName.Text().left(12).trimmed(); }

QString TFrm_ArcFlashResult_Main::GetStudyRunDate() const {
  TTable results(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, FNetworkId, FStateId));
  if (!results.Exists())
    return {};
  results.SetReadOnly(true);
  results.Open();
  if (!LocateStudyRow(results, {FNetworkId, FStateId, stArcFlash, FStudySeq}))
    return {};
  return results.FieldByName(QStringLiteral("RECDATE")).AsString();
}

QString TFrm_ArcFlashResult_Main::GetDataChangedBy() const {
  return NetworkRecordText(QStringLiteral("CHANGE_ID")).left(12).trimmed();
}

QString TFrm_ArcFlashResult_Main::GetDataChangeDate() const { return NetworkRecordText(QStringLiteral("RECDATE")); }

// A field of the network's own record in its network table; empty without one.
QString TFrm_ArcFlashResult_Main::NetworkRecordText(const QString &AField) const {
  TTable network(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, FNetworkId));
  if (!network.Exists())
    return {};
  network.SetReadOnly(true);
  network.Open();
  return network.Locate(QStringLiteral("RECTYPE"), {1}) ? network.FieldByName(AField).AsString() : QString();
}

QString TFrm_ArcFlashResult_Main::ProgramFolder() const { return Folders::InstallDataFolder(); }

QString TFrm_ArcFlashResult_Main::TemplatesFolder() const { return ProgramSettings.TemplateFolder.Text(); }

void TFrm_ArcFlashResult_Main::ShowHelp() { ShowEditionPage(6, QStringLiteral("Arc Flash Help")); }

void TFrm_ArcFlashResult_Main::BuildResultsGrid() {
  TFrm_ArcFlashResult::BuildResultsGrid();
  Grid()->OnClick = [this] { FocusSelectedLocation(); };
  Grid()->viewport()->installEventFilter(this);
}

bool TFrm_ArcFlashResult_Main::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (Grid() && AWatched == Grid()->viewport() && AEvent->type() == QEvent::MouseButtonDblClick) {
    actViewSummary->trigger();
    return true;
  }
  return TFrm_ArcFlashResult::eventFilter(AWatched, AEvent);
}

TArcFlashFault_Main *TFrm_ArcFlashResult_Main::SelectedFault() const {
  return static_cast<TArcFlashFault_Main *>(SelectedRowFault());
}

void TFrm_ArcFlashResult_Main::FocusSelectedLocation() {
  if (const TArcFlashFault_Main *fault = SelectedFault())
    FWindow.FocusElement(tcBusbar, fault->SeqNo(), Chk_MoveResultsWindowAside->isChecked() ? this : nullptr, true, true);
}

void TFrm_ArcFlashResult_Main::ViewSelectedLocation() {
  if (TArcFlashFault_Main *fault = SelectedFault())
    ShowArcFlashFaultSummary(this, *fault, FNetworkName, GetStudyName(), FStateName);
}

void TFrm_ArcFlashResult_Main::ExportToCalculator() {
  TArcFlashCalcExportImport exporter;
  exporter.SourceFileName = ProgramSettings.NetworkDB.Text();
  exporter.SourceFolder = ProgramSettings.NetDBPath.Text();
  exporter.ProductText = QStringLiteral("KAVRO");
  exporter.VersionText = QCoreApplication::applicationVersion();
  exporter.StudyName = GetStudyName();
  exporter.StudyDescription = QStringLiteral("Study originally from << network: ") + FNetworkName +
                              QStringLiteral(" >> << data state: ") + FStateName + QStringLiteral(" >>");
  TTable setup(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  if (setup.Exists()) {
    setup.SetReadOnly(true);
    setup.Open();
    if (LocateStudyRow(setup, {FNetworkId, FStateId, stArcFlash, FStudySeq})) {
      const TField &date = setup.FieldByName(QStringLiteral("RECDATE"));
      if (!date.IsNull())
        exporter.SetupDate = date.AsDateTime();
      exporter.SetupBy = exporter.RunBy = setup.FieldByName(QStringLiteral("STUDY_ID")).AsString();
    }
  }
  TTable results(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, FNetworkId, FStateId));
  if (results.Exists()) {
    results.SetReadOnly(true);
    results.Open();
    if (LocateStudyRow(results, {FNetworkId, FStateId, stArcFlash, FStudySeq}) &&
        !results.FieldByName(QStringLiteral("RECDATE")).IsNull())
      exporter.RunDate = results.FieldByName(QStringLiteral("RECDATE")).AsDateTime();
  }
  exporter.Export(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), *FFaultList, *FFilterOptions);
}

// A study whose set-up or summary-result row is missing leaves the window empty and writes
// nothing; the user is told.
void TFrm_ArcFlashResult_Main::LoadWindow(QProgressBar *AProgressBar) {
  TTable setup(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  TTable results(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, FNetworkId, FStateId));
  const QVariantList key{FNetworkId, FStateId, stArcFlash, FStudySeq};
  const auto found = [&key](TTable &table) {
    if (!table.Exists())
      return false;
    table.Open();
    return LocateStudyRow(table, key);
  };
  if (!found(setup) || !found(results)) {
    ShowInfoMessage(QStringLiteral("The stored results of this arc flash study were not found. Run the study again to "
                                   "see its results."));
    return;
  }
  FFaultList->LoadFromSetup(setup, &results, Lab_ProgressText, AProgressBar);
  const TNetwork *network = FWindow.Network();
  FFaultList->SetDisplayUnits(network && network->ViewingOptions && network->ViewingOptions->ArcFlashUnits == 1);
  if (FFaultList->Edition() >= 2)
    UpgradeLabelTemplate();
  SetLabelTemplate(ProgramSettings.ArcFlashLabelTemplate.Text());
  BuildResultsGrid();
  // The stored thresholds with the user's colours, applied as the highlighting form applies
  // them: the table filled once by them and the options kept with the study.
  LocateStudyRow(setup, key);
  FFilterOptions->Load(setup);
  setup.Close();
  TFrm_ArcFlashResultFilterOptions(this).Apply();
  ProduceOutputs();
}

void TFrm_ArcFlashResult_Main::ApplyHighlighting() {
  if (!FFilterOptions)
    return;
  FillResultsGrid();
  TTable setup(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, FNetworkId, FStateId));
  if (!setup.Exists())
    return;
  setup.Open();
  StoreHighlighting(setup);
}

void TFrm_ArcFlashResult_Main::StoreHighlighting(TTable &ASetup) {
  if (LocateStudyRow(ASetup, {FNetworkId, FStateId, stArcFlash, FStudySeq}))
    FFilterOptions->Save(ASetup);
}

// A study of a later edition publishes with the later templates of the shipped formats.
void TFrm_ArcFlashResult_Main::UpgradeLabelTemplate() {
  const QString folder = AddTrailingBackslash(ProgramSettings.TemplateFolder.Text());
  for (const TTemplateUpgrade &u : TemplateUpgrades)
    if (ProgramSettings.ArcFlashLabelFormat == u.Format &&
        SamePath(ProgramSettings.ArcFlashLabelTemplate.Text(), folder + QLatin1String(u.Earlier)))
      ProgramSettings.ArcFlashLabelTemplate = folder + QLatin1String(u.Later);
}

void TFrm_ArcFlashResult_Main::ConfigureStudyOptions() {
  TNetwork *network = FWindow.Network();
  TArcFlashLabelChoices choices{ProgramSettings.ArcFlashLabelFormat, ProgramSettings.ArcFlashLabelTemplate.Text(),
                                network && network->ViewingOptions ? network->ViewingOptions->ArcFlashUnits : 0};
  const int edition = FFaultList->Edition();
  if (!EditArcFlashLabelOptions(this, edition, edition, choices))
    return;
  ProgramSettings.ArcFlashLabelFormat = quint8(choices.Format);
  SetLabelFormat(choices.Format);
  ProgramSettings.ArcFlashLabelTemplate = choices.Template;
  SetLabelTemplate(ProgramSettings.ArcFlashLabelTemplate.Text());
  const bool imperial = choices.Units == 1;
  if (imperial != FFaultList->Imperial()) {
    FFaultList->SetDisplayUnits(imperial);
    StoreUnits(imperial);
    FWindow.SetChangeFlag(FWindow.ChangeFlags() | 2);
  }
  FillResultsGrid();
  ProduceOutputs();
}

void TFrm_ArcFlashResult_Main::ProduceOutputs() {
  RunCommand([this] {
    ProduceListing();
    setProperty(ResultFormListingNumber, ListingNumber());
    ProduceResultFile();
  });
}

QList<std::pair<QString, QString>> TFrm_ArcFlashResult_Main::GetListingParameters() const {
  const auto label = [](int number) { return GetMessageText(5, 8021, number).remove(QLatin1Char('&')); };
  const auto yesNo = [](bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); };
  constexpr int reactanceTexts[] = {25, 26, 48};
  const int option = FFaultList->ReactanceOption();
  return {{label(24), option >= 1 && option <= 3 ? label(reactanceTexts[option - 1]) : QStringLiteral("Not defined")},
          {label(47), yesNo(FFaultList->IncludeMotors())},
          {GetMessageText(5, 8032, 70).remove(QLatin1Char('&')), yesNo(FFaultList->DisconnectShunts())}};
}

void TFrm_ArcFlashResult_Main::ViewListings() { FWindow.ShowStudyListingForm(ListingNumber()); }

void TFrm_ArcFlashResult_Main::StoreUnits(bool AImperial) {
  TNetwork *network = FWindow.Network();
  if (!network || !network->ViewingOptions)
    return;
  network->ViewingOptions->ArcFlashUnits = AImperial ? 1 : 0;
  network->SaveViewingOptions();
}

// Closed by the window manager or Close, the window only hides and keeps its results; the
// diagram window closes it when it leaves the results display.
void TFrm_ArcFlashResult_Main::closeEvent(QCloseEvent *AEvent) {
  if (AEvent->spontaneous()) {
    AEvent->ignore();
    hide();
    return;
  }
  FormClose();
  TFrm_ArcFlashResult::closeEvent(AEvent);
}

void TFrm_ArcFlashResult_Main::FormClose() {
  FWindow.ClearFocusedElement();
  DeleteListingAndResultFile();
}

void InstallArcFlashResultWindows() {
  InstallArcFlashResultsLoad();
  RegisterResultForm(stArcFlash, [](TNetDiagWin &window) -> QWidget * {
    auto form = std::make_unique<TFrm_ArcFlashResult_Main>(&window);
    form->LoadWindow(window.MainWindow().findChild<QProgressBar *>(QStringLiteral("ProgressBar1")));
    return form.release();
  });
}
