#include "studies/StudyMain.h"

#include "studies/LoadflowModule.h"
#include "studies/StudySelect.h"

#include "diagram/DataChangeInfo.h"
#include "components/calvisk/Calvisk.h"
#include "diagram/SelectElementPopupMenu.h"
#include "foundation/KavroGlobal.h"
#include "foundation/KavroQuery.h"
#include "platform/base/Folders.h"

#include "components/Collections.h"
#include "components/FormStatePersist.h"
#include "components/viewers/ManualInterface.h"
#include "diagram/NetDiagWin.h"
#include "diagram/NameSearchForm.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "netdb/DBSaveForm.h"
#include "netdb/SaveClients.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "network/forms/NetMemoForm.h"
#include "network/Simulation.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {


// The columns a set-up row carries beside its key, in the order they are compared.
const char *const StudySetupBlobColumns[] = {"DESCRIPTION", "EXTRADATA1", "EXTRADATA2"};
constexpr int StudySetupValueCount = 10;

} // namespace

QList<QByteArray> ListingStatusLines(const QByteArray &AListing) {
  QList<QByteArray> lines = AListing.split('\n');
  for (QByteArray &line : lines)
    if (line.endsWith('\r'))
      line.chop(1);
  // A paragraph: its lines up to the next blank one.
  const auto paragraph = [&lines](qsizetype AFrom) {
    QList<QByteArray> taken;
    for (qsizetype i = AFrom; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i)
      taken << lines[i];
    return taken;
  };
  QList<QByteArray> status = paragraph(0);
  const qsizetype notes = lines.indexOf(QByteArrayLiteral("Notes"));
  if (notes > 0)
    status << paragraph(notes);
  return status;
}

void PutListingStatus(const QString &AListingFile) {
  const std::optional<QByteArray> listing = ReadEngineResultFile(AListingFile);
  if (!listing)
    return;
  for (const QByteArray &line : ListingStatusLines(*listing))
    PutMessage(line.constData());
}

TStudyMainForm::TStudyMainForm(QWidget *AOwner) : QDialog(nullptr), FFreeSpace(VolumeFreeSpace) {
  setObjectName(QStringLiteral("StudyMainForm"));
  // The owner is no parent: while the form is open it disables every other window, and a
  // parent would take the form down with it. The form goes when its owner goes.
  if (AOwner)
    connect(AOwner, &QObject::destroyed, this, &QObject::deleteLater);
  // A study works on the diagram the search would move about in.
  FinishElementSearch();
  Chk_SaveResults = new QCheckBox(QStringLiteral("Save study results"), this);
  Chk_SaveResults->setObjectName(QStringLiteral("Chk_SaveResults"));
  Chk_SelectFromList = new QCheckBox(QStringLiteral("Select elements from list as well as diagram"), this);
  Chk_SelectFromList->setObjectName(QStringLiteral("Chk_SelectFromList"));
  connect(Chk_SaveResults, &QCheckBox::clicked, this, &TStudyMainForm::Chk_SaveResultsClick);
  connect(Chk_SelectFromList, &QCheckBox::clicked, this, &TStudyMainForm::Chk_SelectFromListClick);
  Chk_SelectFromList->setChecked(ProgramSettings.SelectElementsFromList);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  resize(427, 273);
  setAttribute(Qt::WA_DeleteOnClose);
  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->SectionName = QStringLiteral("StudySetup");
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Resize = false;
  FormStatePersist1->Loaded();
}

TStudyMainForm::~TStudyMainForm() {
  if (!FClosed)
    EnableOtherForms();
}

// --- Messages ---

void TStudyMainForm::ShowStudyMessage(int AIndex, int ANumber, const QString &AArg1, const QString &AArg2,
                                      const QString &AExtra) {
  ShowInfoMessage(StudyMessageText(AIndex, ANumber, AArg1, AArg2) + AExtra);
}

void TStudyMainForm::ShowRunResultMessage(bool AFlag) {
  ShowStudyMessage(0, AFlag ? 5 : 6);
}

// --- Tables ---

QString TStudyMainForm::StateTableName(TNetworkTableKind AKind) const {
  return WorkingTableName(AKind, NetworkId, DataStateId);
}

std::unique_ptr<TTable> TStudyMainForm::WorkingTable(const QString &ATableName, bool AReadOnly) {
  auto table = std::make_unique<TTable>(QString(WorkingDBAlias), ATableName);
  table->SetReadOnly(AReadOnly);
  return table;
}

void TStudyMainForm::OpenElementTables() { Tables().OpenElementTables(); }

bool TStudyMainForm::ElementTablesOpen() const { return FTables && FTables->ElementTablesOpen(); }

void TStudyMainForm::CloseTables() {
  if (FTables)
    FTables->Close();
  for (std::unique_ptr<TTable> *table :
       {&FNetworkTable, &FSummaryTabulon, &FElementTabulon, &FStudySetupTable, &FStudySetupSearchTable})
    if (*table)
      (*table)->Close();
}

void TStudyMainForm::SetNetwork(int ANetworkId) {
  NetworkId = ANetworkId;
  FNetworkTable = WorkingTable(WorkingTableName(TNetworkTableKind::NT, NetworkId), true);
  FNetworkTable->Open();
}

bool TStudyMainForm::SetStudyKey(int ANetworkId, int ADataStateId, int AStudyType, int AStudySeq, int AStudyStage) {
  SetNetwork(ANetworkId);
  DataStateId = ADataStateId;
  StudyType = AStudyType;
  StudySeq = AStudySeq;
  StudyStage = AStudyStage;
  return true;
}

void TStudyMainForm::SetFreeSpaceQuery(std::function<TFreeSpace(const QString &)> AQuery) {
  FFreeSpace = std::move(AQuery);
}

void TStudyMainForm::PhaseEnded(const char *APhase) {
  if (RunPhaseEnded)
    RunPhaseEnded(APhase);
}

// --- Set-up rows ---

void TStudyMainForm::StartNewSetupRecord() {
  FStudySetupTable = WorkingTable(StateTableName(TNetworkTableKind::SS), false);
  FStudySetupTable->Open();
  FStudySetupTable->Append();
  StudySeq = NextFreeStudySeq();
}

int TStudyMainForm::NextFreeStudySeq() {
  try {
    TQuery query(WorkingDBAlias);
    query.SetSQL(QStringList{
        QStringLiteral("SELECT MAX(STUDYSEQ) AS LASTSEQ"),
        QStringLiteral("FROM ") + SqlIdentifier(StateTableName(TNetworkTableKind::SS)),
        QStringLiteral("WHERE (NETID = :NetId) AND (STATEID = :StateId) AND (STUDYTYPE = :StudyType) AND "
                       "(STUDYSEQ < :Limit)")});
    query.ParamByName(QStringLiteral("NetId")).SetAsInteger(NetworkId);
    query.ParamByName(QStringLiteral("StateId")).SetAsInteger(DataStateId);
    query.ParamByName(QStringLiteral("StudyType")).SetAsInteger(StudyType);
    query.ParamByName(QStringLiteral("Limit")).SetAsInteger(StudyNumberLimit);
    query.Open();
    return query.Fields(0).AsInteger() + 1;
  } catch (const std::exception &e) {
    ShowStudyMessage(0, 15, {}, {}, MessageOf(e));
    return 0;
  }
}

void TStudyMainForm::InitStudySetupRecord() {
  TTable &ss = StudySetupTable();
  ss.FieldByName(QStringLiteral("NETID")).SetAsInteger(NetworkId);
  ss.FieldByName(QStringLiteral("STATEID")).SetAsInteger(DataStateId);
  ss.FieldByName(QStringLiteral("STUDYTYPE")).SetAsInteger(StudyType);
  ss.FieldByName(QStringLiteral("STUDYSEQ")).SetAsInteger(StudySeq);
  ss.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
  ss.FieldByName(QStringLiteral("STUDY_ID")).SetAsString(CurrentUserId());
  ss.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
  ss.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  ss.FieldByName(QStringLiteral("SAVERESULTS")).SetAsBoolean(ProgramSettings.SaveStudyResults);
  SetSaveResults(ProgramSettings.SaveStudyResults);
}

bool TStudyMainForm::SetupRecordsEqual(TDataSet &A, TDataSet &B) {
  if (A.FieldByName(QStringLiteral("STUDY_TITLE")).AsString() != B.FieldByName(QStringLiteral("STUDY_TITLE")).AsString())
    return false;
  const TField &saveA = A.FieldByName(QStringLiteral("SAVERESULTS"));
  const bool saveB = B.FieldByName(QStringLiteral("SAVERESULTS")).AsBoolean();
  // A stored row without the option was written when results were always saved.
  if (saveA.IsNull() ? !saveB : saveA.AsBoolean() != saveB)
    return false;
  for (int n = 1; n <= StudySetupValueCount; ++n) {
    if (A.FieldByName(ResultValueColumn("REALVAL", n)).AsFloat() != B.FieldByName(ResultValueColumn("REALVAL", n)).AsFloat())
      return false;
    if (A.FieldByName(ResultValueColumn("INTVAL", n)).AsInteger() != B.FieldByName(ResultValueColumn("INTVAL", n)).AsInteger())
      return false;
  }
  for (const char *column : StudySetupBlobColumns)
    if (BlobsDiffer(A.FieldByName(QLatin1String(column)).AsBytes(), B.FieldByName(QLatin1String(column)).AsBytes()))
      return false;
  return true;
}

namespace {
// The set-up columns a stored study takes from another set-up row.
void CopyStudySetupValues(TDataSet &ASource, TDataSet &ATarget) {
  ATarget.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(ASource.FieldByName(QStringLiteral("STUDY_TITLE")).AsString());
  const TField &save = ASource.FieldByName(QStringLiteral("SAVERESULTS"));
  ATarget.FieldByName(QStringLiteral("SAVERESULTS")).SetAsBoolean(save.IsNull() || save.AsBoolean());
  for (int n = 1; n <= StudySetupValueCount; ++n) {
    const QString real = ResultValueColumn("REALVAL", n);
    const QString integer = ResultValueColumn("INTVAL", n);
    ATarget.FieldByName(real).SetValue(ASource.FieldByName(real).Value());
    ATarget.FieldByName(integer).SetValue(ASource.FieldByName(integer).Value());
  }
  for (const char *column : StudySetupBlobColumns)
    ATarget.FieldByName(QLatin1String(column)).SetAsBytes(ASource.FieldByName(QLatin1String(column)).AsBytes());
}
} // namespace

bool TStudyMainForm::CopySetupRecord(TDataSet &ASource, TDataSet &ATarget) {
  try {
    CopyStudySetupValues(ASource, ATarget);
    return true;
  } catch (const std::exception &e) {
    ShowStudyMessage(0, 16, {}, {}, MessageOf(e));
    return false;
  }
}

bool TStudyMainForm::LocateStoredSetup(int AStateId, int AStudySeq) {
  FStudySetupSearchTable = WorkingTable(StateTableName(TNetworkTableKind::SS), false);
  FStudySetupSearchTable->Open();
  return FStudySetupSearchTable->FindKey({NetworkId, AStateId, StudyType, AStudySeq, 0});
}

bool TStudyMainForm::SaveSetupRecord(TTable &ASource, TTable &ATarget, int AStudyType) {
  if (!ATarget.FindKey({NetworkId, DataStateId, AStudyType, LoadedStudySeq}))
    return false;
  ATarget.Edit();
  CopyStudySetupValues(ASource, ATarget);
  ATarget.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(1);
  ATarget.Post();
  ASource.Cancel();
  return true;
}

bool TStudyMainForm::SetupHasChanged() {
  if (LoadedStudySeq <= 0 || LoadedStateId != DataStateId)
    return true;
  const bool found = LocateStoredSetup(DataStateId, LoadedStudySeq);
  const bool changed = !found || !SetupRecordsEqual(StudySetupSearchTable(), StudySetupTable());
  StudySetupSearchTable().Close();
  return changed;
}

bool TStudyMainForm::ConfirmOverwrite() {
  if (LoadedStudySeq <= 0 || LoadedStateId != DataStateId) {
    StudySetupTable().Post();
    return true;
  }
  if (!ConfirmYesNo(QStringLiteral("Study setup has changed.\r\nWould you like to overwrite the existing study?"))) {
    StudySetupTable().Post();
    return true;
  }
  FStudySetupSearchTable = WorkingTable(StateTableName(TNetworkTableKind::SS), false);
  FStudySetupSearchTable->Open();
  const bool saved = SaveSetupRecord(StudySetupTable(), StudySetupSearchTable(), StudyType);
  StudySetupSearchTable().Close();
  if (!saved)
    return false;
  StudySeq = LoadedStudySeq;
  StudySetupTable().Refresh();
  return StudySetupTable().FindKey({NetworkId, DataStateId, StudyType, StudySeq});
}

bool TStudyMainForm::CheckTitleUnique() {
  const bool loaded = LoadedStudySeq > 0;
  TQuery query(WorkingDBAlias);
  // The title is a bound value: written into the text it could name a column or end the
  // string, and match rows it should not.
  query.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("  STUDY_TITLE"), QStringLiteral("FROM"),
                           SqlIdentifier(StateTableName(TNetworkTableKind::SS)), QStringLiteral("WHERE"),
                           QStringLiteral("  (STATEID=:StateId) AND"), QStringLiteral("  (STUDYTYPE=:StudyType) AND"),
                           QStringLiteral("  (STUDYSEQ<>:StudySeq) AND"), QStringLiteral("  (RECTYPE=0) AND"),
                           QStringLiteral("  (UPPER(STUDY_TITLE)=UPPER(:Title))")});
  query.ParamByName(QStringLiteral("StateId")).SetAsInteger(loaded ? LoadedStateId : DataStateId);
  query.ParamByName(QStringLiteral("StudyType")).SetAsInteger(StudyType);
  query.ParamByName(QStringLiteral("StudySeq")).SetAsInteger(loaded ? LoadedStudySeq : StudySeq);
  query.ParamByName(QStringLiteral("Title"))
      .SetAsString(StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).AsString());
  query.Open();
  if (query.IsEmpty())
    return false;
  return ConfirmYesNo(QStringLiteral("The study name has been used by another study. Would you like to change it?"));
}

void TStudyMainForm::CopyStudy() {
  int stateId = DataStateId;
  int studySeq = 0;
  if (ShowStudySelection(this, NetworkId, StudyType, stateId, studySeq))
    LoadStudySetup(stateId, studySeq);
}

void TStudyMainForm::EditStudyMemo() {
  ShowNetMemoForm(QStringLiteral("Memo for study: ") +
                      StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).AsString(),
                  QStringLiteral("DESCRIPTION"), StudySetupTable(), false);
}

// --- Messages, tables and the result writer ---

void TStudyMainForm::Tell(const QString &AText) { ShowInfoMessage(AText); }

void TStudyMainForm::Fail(const QString &AText) { ShowErrorMessage(AText); }

void TStudyMainForm::AdviseIssue(const QString &ARoutine, const QString &AText, const QString &ADetail) {
  ShowAdviseIssueError(ARoutine, AText, ADetail);
}

TStudyTables &TStudyMainForm::Tables() {
  if (!FTables)
    FTables = std::make_unique<TStudyTables>(NetworkId, DataStateId);
  else
    FTables->SetKey(NetworkId, DataStateId);
  return *FTables;
}

TStudyResultWriter &TStudyMainForm::ResultWriter() {
  if (!FResultWriter)
    FResultWriter = std::make_unique<TStudyResultWriter>(*this);
  FResultWriter->Key = {NetworkId, DataStateId, StudyType, StudySeq, StudyStage, ControlValue};
  return *FResultWriter;
}

// --- Result rows ---

void TStudyMainForm::SetElementResultKeys(TTable &ATable, int ATypecode, int ASeqNo) {
  ResultWriter().SetElementResultKeys(ATable, ATypecode, ASeqNo);
}

void TStudyMainForm::SetSummaryResultKeys() { ResultWriter().SetSummaryResultKeys(SummaryTabulon(), StatusCode); }

void TStudyMainForm::EditSummaryRow() { ResultWriter().EditSummaryRow(SummaryTabulon(), StatusCode); }

bool TStudyMainForm::StoreElementResult(TTable &ATable, const void *AResult, int ATypecode, int ASeqNo,
                                        std::span<const TResultDescriptor> ADescriptors) {
  return ResultWriter().StoreElementResult(ATable, AResult, ATypecode, ASeqNo, ADescriptors);
}

bool TStudyMainForm::StoreElementResult(TTable &ATable, const void *AResult, int ATypecode, int ASeqNo,
                                        std::span<const TLfResultSlot> ASlots) {
  return ResultWriter().StoreElementResult(ATable, AResult, ATypecode, ASeqNo, ASlots);
}

void TStudyMainForm::DiscardStudyResults(TTable &ATable, bool AMarkWhenStored) {
  ResultWriter().DiscardStudyResults(ATable, AMarkWhenStored);
}

void TStudyMainForm::MarkUnstoredResultsDiscarded(TTable &ATable) { ResultWriter().MarkUnstoredResultsDiscarded(ATable); }

bool TStudyMainForm::StoreRunResults(const std::function<bool()> &AStore) {
  TTransaction results({&SummaryTabulon(), &ElementTabulon()});
  DiscardStudyResults(ElementTabulon(), true);
  if (!AStore())
    return false;
  MarkUnstoredResultsDiscarded(ElementTabulon());
  results.Commit();
  return true;
}

void TStudyMainForm::ReportCleanUpCode(int32_t ACode) {
  if (ACode != 0)
    ShowInfoMessage(QStringLiteral("CalculationCleanUp return code: ") + QString::number(ACode));
}

void TStudyMainForm::LoadResultFileIntoField(const QString &AFileName, const QString &AFieldName) {
  LoadResultFile(SummaryTabulon(), AFileName, AFieldName);
}

bool TStudyMainForm::CheckDiskSpace() {
  try {
    const TDatabase working = TSession::Default().Database(QString(WorkingDBAlias));
    const QFileInfo ed(working.TablePath(StateTableName(TNetworkTableKind::ED)));
    if (!ed.isFile()) {
      QApplication::beep();
      ShowStudyMessage(0, 22);
      return false;
    }
    const qint64 needed = ed.size() * qint64(8);
    const TFreeSpace free = FFreeSpace(working.Folder());
    if (free.Bytes < 0)
      throw Exception(QStringLiteral("The free space of ") + working.Folder() + QStringLiteral(" cannot be read."));
    if (needed < free.Bytes)
      return true;
    ShowStudyMessage(0, 21, QString::number(needed - free.Bytes));
    return false;
  } catch (const std::exception &e) {
    ShowStudyMessage(0, 23, {}, {}, QLatin1Char(' ') + MessageOf(e));
    return false;
  }
}

bool TStudyMainForm::LoadFlowRowFound() {
  return SummaryTabulon().FindKey({NetworkId, DataStateId, LoadFlowStudyType, 0});
}

bool TStudyMainForm::OpenResultTables() {
  if (FSummaryTabulon && FSummaryTabulon->Active() && FElementTabulon && FElementTabulon->Active())
    return true;
  try {
    FSummaryTabulon = WorkingTable(StateTableName(TNetworkTableKind::SR), false);
    FElementTabulon = WorkingTable(StateTableName(TNetworkTableKind::ER), false);
    if (!CheckDiskSpace())
      return false;
    SummaryTabulon().Open();
    ElementTabulon().Open();
    return true;
  } catch (const std::exception &e) {
    ShowStudyMessage(0, 11, {}, {}, MessageOf(e));
    return false;
  }
}

bool TStudyMainForm::CheckLoadflowAvailable() {
  if (LoadFlowRowFound() && SummaryTabulon().FieldByName(QStringLiteral("STATUSCODE")).AsInteger() == 0)
    return true;
  if (FDiagramWindow)
    FDiagramWindow->QueueStudyRun(LoadFlowStudyType, StudyType);
  return false;
}

// --- Controls and the diagram ---

bool TStudyMainForm::GetSaveResults() const { return Chk_SaveResults->isChecked(); }

void TStudyMainForm::SetSaveResults(bool AValue) {
  Chk_SaveResults->setChecked(AValue);
  Chk_SaveResultsClick();
}

void TStudyMainForm::Chk_SaveResultsClick() {
  if (!FStudySetupTable || (FStudySetupTable->State() != TDataSetState::dsEdit &&
                            FStudySetupTable->State() != TDataSetState::dsInsert))
    return;
  const bool save = Chk_SaveResults->isChecked();
  FStudySetupTable->FieldByName(QStringLiteral("SAVERESULTS")).SetAsBoolean(save);
  ControlValue = save ? 1 : -1;
}

void TStudyMainForm::Chk_SelectFromListClick() {
  ProgramSettings.SelectElementsFromList = Chk_SelectFromList->isChecked();
}

void TStudyMainForm::PlaceCommonCheckBoxes(QGroupBox &AGroupBox) {
  // A group box laid out takes the boxes as its last rows; one without a layout takes them
  // at its bottom right corner, one below the other.
  if (auto *layout = qobject_cast<QBoxLayout *>(AGroupBox.layout())) {
    layout->addWidget(Chk_SaveResults, 0, Qt::AlignRight);
    layout->addWidget(Chk_SelectFromList, 0, Qt::AlignRight);
    return;
  }
  Chk_SaveResults->setParent(&AGroupBox);
  Chk_SelectFromList->setParent(&AGroupBox);
  Chk_SaveResults->adjustSize();
  Chk_SelectFromList->adjustSize();
  Chk_SaveResults->move(AGroupBox.width() - Chk_SaveResults->width() - 12,
                        AGroupBox.height() - 2 * Chk_SaveResults->height() - 4);
  Chk_SelectFromList->move(AGroupBox.width() - Chk_SelectFromList->width() - 12,
                           Chk_SaveResults->y() + Chk_SaveResults->height());
  Chk_SaveResults->show();
  Chk_SelectFromList->show();
}

void TStudyMainForm::ShowManual() {
  try {
    TManualInterface(QLatin1String(TKavroRegistry::ProductKeyName)).ShowManualPage(HelpMessageId);
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TStudyMainForm::MarkDiagramResultsChanged(bool AFlag) {
  if (!AFlag || !FDiagramWindow)
    return;
  try {
    FDiagramWindow->SetChangeFlag(FDiagramWindow->ChangeFlags() | ChangeFlagStudies);
  } catch (const std::exception &e) {
    ShowStudyMessage(0, 7, {}, {}, MessageOf(e));
  }
}

void TStudyMainForm::SetupMotorContribution(QCheckBox &ACheckBox, bool AStoredOn) {
  int machines = 0;
  int32_t firstFree = 0;
  if (FDiagramWindow)
    FDiagramWindow->CountElementsOfType(tcInductionMachine, machines, firstFree);
  ACheckBox.setEnabled(machines > 0);
  ACheckBox.setChecked(machines > 0 && AStoredOn);
}

bool TStudyMainForm::CreateEmptyStudyTable(TNetworkTableKind AKind) {
  try {
    TSession::Default()
        .Database(QString(WorkingDBAlias))
        .CreateTableFromTemplate(WorkingTableName(AKind, NetworkId, DataStateId),
                                 TemplateFolder() + NetworkTemplateFileName(AKind), false);
    return true;
  } catch (const std::exception &e) {
    ShowStudyMessage(0, 10, NetworkTableKindCode(AKind), {}, MessageOf(e));
    return false;
  }
}

void TStudyMainForm::PrepareNeutralQuery() { Tables().NeutralQuery(); }

TQuery &TStudyMainForm::Qry_Neut() { return Tables().NeutralQuery(); }

void TStudyMainForm::OpenNetworkLibraries() { Tables().OpenNetworkLibraries(); }

void TStudyMainForm::FreeNetworkLibraries() {
  if (FTables)
    FTables->FreeNetworkLibraries();
}

TTable &TStudyMainForm::LocateLibraryKey(int ALibrary, int AKeyCode, int ARecNumber) {
  return Tables().LocateLibraryKey(ALibrary, AKeyCode, ARecNumber);
}

int TStudyMainForm::ElementKeyValue(int ARecNumber, const char *AColumn, int ANotFound) {
  return Tables().ElementKeyValue(ARecNumber, AColumn, ANotFound);
}

bool TStudyMainForm::LocateKeyRecord(int ALibrary, int AKeyId, int AKeyVersion, int ARecNumber) {
  return Tables().LocateKeyRecord(ALibrary, AKeyId, AKeyVersion, ARecNumber);
}

TNetDiagWin *TStudyMainForm::DiagramWindow() const { return FDiagramWindow.data(); }

void TStudyMainForm::BindToDiagram(TNetDiagWin &ADiagramWindow) {
  FDiagramWindow = &ADiagramWindow;
  SetNetwork(ADiagramWindow.NetworkID());
  DataStateId = ADiagramWindow.DataStateID();
  LoadedStudySeq = 0;
  LoadedStateId = 0;
  ADiagramWindow.ClearDiagramResults(
      !RerunsShownStudy(ADiagramWindow.ShownStudyType(), ADiagramWindow.ShownStudySeq()));
  ADiagramWindow.CloseResultForm();
  DisableOtherForms();
  PrepareNeutralQuery();
  FElementQuery.reset();
}

bool TStudyMainForm::RerunsShownStudy(int, int) const { return false; }

void TStudyMainForm::DisableOtherForms() {
  for (QWidget *form : QApplication::topLevelWidgets())
    if (form != this && form->isEnabled()) {
      form->setEnabled(false);
      FDisabledForms.emplace_back(form);
    }
}

void TStudyMainForm::EnableOtherForms() {
  for (const QPointer<QWidget> &form : FDisabledForms)
    if (form)
      form->setEnabled(true);
  FDisabledForms.clear();
}

void TStudyMainForm::CancelStudy() {
  if (FStudySetupTable && FStudySetupTable->Active())
    FStudySetupTable->Cancel();
  EnableOtherForms();
  if (FDiagramWindow)
    FDiagramWindow->GiveFocus();
}

void TStudyMainForm::FormClose() {
  if (FClosed)
    return;
  FClosed = true;
  FElementQuery.reset();
  FreeNetworkLibraries();
  CloseTables();
  EnableOtherForms();
  if (FDiagramWindow)
    FDiagramWindow->GiveFocus();
}

void TStudyMainForm::closeEvent(QCloseEvent *event) {
  // The window's own close command drops the set-up edits first.
  if (event->spontaneous())
    CancelStudy();
  FormClose();
  event->accept();
}

void TStudyMainForm::reject() {
  CancelStudy();
  close();
}

QString TStudyMainForm::NetworkRowName(int AStateId, int ARecType) const {
  if (!NetworkTable().FindKey({NetworkId, AStateId, ARecType}))
    throw EStudyAbort(QStringLiteral("The network row is missing."));
  return NetworkTable().FieldByName(QStringLiteral("NAME")).AsString();
}

void TStudyMainForm::GetNetworkName(char (&AField)[40]) { SetFixedText40(NetworkRowName(0, 1), AField); }

void TStudyMainForm::GetDataStateName(char (&AField)[40]) {
  SetFixedText40(NetworkRowName(DataStateId, 2), AField);
}

void TStudyMainForm::GetUserId(char (&AField)[12]) { SetFixedText12(CurrentUserId(), AField); }

void TStudyMainForm::GetDataChangeUser(char (&AField)[12]) {
  const TDataChangeInfo *info = DiagramWindow() ? DiagramWindow()->DataChangeInfo() : nullptr;
  SetFixedText12(info ? info->ChangeIdField() : QString(), AField);
}

void TStudyMainForm::GetDataChangeDate(char (&AField)[11]) {
  const TDataChangeInfo *info = DiagramWindow() ? DiagramWindow()->DataChangeInfo() : nullptr;
  SetFixedText11(info ? info->ChangeDateField() : QString(), AField);
}

void TStudyMainForm::GetStudyTitle(char (&AField)[80]) {
  SetFixedText80(StudySetupTable().FieldByName(QStringLiteral("STUDY_TITLE")).AsString(), AField);
}

int TStudyMainForm::SetupReactanceOption(QComboBox &ACombo, QLabel &ALabel, QCheckBox &ACheckBox, int AStoredOption,
                                         bool AStoredOnSimpleModels) {
  constexpr int reactanceContext = 8021;
  int option = AStoredOption;
  ACombo.clear();
  ACombo.addItem(GetMessageText(StudyMessageType, reactanceContext, 25));
  TNetDiagWin *window = DiagramWindow();
  const bool dynamicMachines = window && window->NetworkHasMachineType4();
  if (dynamicMachines) {
    ACombo.addItem(GetMessageText(StudyMessageType, reactanceContext, 26));
    ACombo.addItem(GetMessageText(StudyMessageType, reactanceContext, 48));
  } else if (option > 1) {
    option = 1;
    ShowStudyMessage(2, 38);
  }
  ACombo.setCurrentIndex(std::clamp(option - 1, 0, ACombo.count() - 1));
  ACombo.setEnabled(ACombo.count() > 1);
  ALabel.setEnabled(ACombo.isEnabled());
  const bool marked = ACombo.isEnabled() && window && window->NetworkHasMachineType4Selected();
  ACheckBox.setEnabled(marked);
  ACheckBox.setChecked(marked && AStoredOnSimpleModels);
  return option;
}

bool TStudyMainForm::EndDiagramSelection() {
  if (TNetDiagWin *window = DiagramWindow()) {
    window->StopFlashing();
    window->setEnabled(false);
  }
  return true;
}

TQuery_ED &TStudyMainForm::ElementQuery() {
  if (!FElementQuery) {
    FElementQuery = std::make_unique<TQuery_ED>(NetworkId, DataStateId, false);
    FElementQuery->SetPrefixAmpersandInElementName(false);
  }
  return *FElementQuery;
}

TSelectElementPopupMenu &TStudyMainForm::ElementPopupMenu() {
  if (!FElementPopupMenu)
    FElementPopupMenu = std::make_unique<TSelectElementPopupMenu>(this, DiagramWindow());
  return *FElementPopupMenu;
}
