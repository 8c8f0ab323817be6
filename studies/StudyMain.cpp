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

constexpr int StudyMessageContexts[] = {8023, 11001, 8021, 8023, 8023, 8023, 8023, 8023};
constexpr int ResultRowVersion = 13;
constexpr int DiscardedMark = -1;

// The columns a set-up row carries beside its key, in the order they are compared.
const char *const StudySetupBlobColumns[] = {"DESCRIPTION", "EXTRADATA1", "EXTRADATA2"};
constexpr int StudySetupValueCount = 10;

int32_t StudyResultInt(const unsigned char *AValue) {
  int32_t value;
  std::memcpy(&value, AValue, sizeof value);
  return value;
}

// An element's result rows within a study: stage, type code and sequence number.
struct TElementResultKey {
  int Stage, TypeCode, SeqNo;
  bool operator==(const TElementResultKey &) const = default;
};
struct TElementResultKeyHash {
  size_t operator()(const TElementResultKey &k) const noexcept {
    return std::hash<uint64_t>()((uint64_t(uint32_t(k.TypeCode)) << 32 | uint32_t(k.SeqNo)) ^
                                 (uint64_t(uint16_t(k.Stage)) << 48));
  }
};

} // namespace

std::optional<QByteArray> ReadEngineResultFile(const QString &name, int pathLimit) {
  const QString folder = QDir::cleanPath(QFileInfo(Folders::UserWorkFolder()).absoluteFilePath());
  const QString path = QDir::cleanPath(QDir::isAbsolutePath(name) ? name : folder + QLatin1Char('/') + name);
  if (name.isEmpty() || (pathLimit >= 0 && path.size() > pathLimit) || !path.startsWith(folder + QLatin1Char('/')))
    return std::nullopt;
  // Every step below the folder is looked at itself, never followed.
  for (int slash = path.indexOf(QLatin1Char('/'), folder.size() + 1); slash > 0;
       slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
    struct stat step {};
    if (lstat(QFile::encodeName(path.left(slash)).constData(), &step) != 0 || !S_ISDIR(step.st_mode))
      return std::nullopt;
  }
  const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  QFile file;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  return file.readAll();
}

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

struct TStudyMainForm::TResultRowPlaces {
  const TTable *Table = nullptr;
  int NetworkId = 0, DataStateId = 0, StudyType = 0, StudySeq = 0;
  // How the discard's changes are held: the table's cached updates, or its transaction.
  bool Cached = false;
  QDate Date;
  // The first row of each element in the table's order once the discard is written.
  std::unordered_map<TElementResultKey, qint64, TElementResultKeyHash> First;
  // Elements that had no row there and were appended since: a second result finds the
  // appended row by a search.
  std::unordered_set<TElementResultKey, TElementResultKeyHash> Appended;
  // The rows whose discard marks wait until the results are stored, while MarksPending:
  // a row a result takes over leaves them and keeps its key.
  bool MarksPending = false;
  std::unordered_set<qint64> Unmarked;
};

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
  const int context = StudyMessageContexts[std::clamp(AIndex, 0, int(std::size(StudyMessageContexts)) - 1)];
  QString text;
  if (!AArg1.isEmpty() || !AArg2.isEmpty()) {
    int count = 0;
    text = FormatMessageText(StudyMessageType, context, ANumber, {AArg1, AArg2}, count);
  } else {
    text = GetMessageText(StudyMessageType, context, ANumber);
  }
  ShowInfoMessage(text + AExtra);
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

void TStudyMainForm::OpenElementTables() {
  const QString name = StateTableName(TNetworkTableKind::ED);
  for (std::unique_ptr<TTable> *table :
       {&FElementDataTable, &FElementLookupTable, &FSubElementTable, &FEmbeddedElementTable}) {
    *table = WorkingTable(name, true);
    (*table)->SetIndexName(QStringLiteral("TCIndex"));
    // Each kind of element reads a few of the many fields of a row.
    (*table)->SetReadFieldsOnDemand(true);
    (*table)->Open();
  }
}

bool TStudyMainForm::ElementTablesOpen() const { return FElementDataTable && FElementDataTable->Active(); }

void TStudyMainForm::CloseTables() {
  for (std::unique_ptr<TTable> *table :
       {&FElementDataTable, &FNetworkTable, &FElementLookupTable, &FSubElementTable, &FEmbeddedElementTable,
        &FSummaryTabulon, &FElementTabulon, &FStudySetupTable, &FStudySetupSearchTable})
    if (*table)
      (*table)->Close();
}

void TStudyMainForm::SetNetwork(int ANetworkId) {
  NetworkId = ANetworkId;
  FLibraryNames = std::make_unique<TLibraryNames>(NetworkId);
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

// --- Result rows ---

void TStudyMainForm::SetElementResultKeys(TTable &ATable, int ATypecode, int ASeqNo) {
  const std::pair<const char *, int> values[] = {
      {"NETID", NetworkId}, {"STATEID", DataStateId}, {"STUDYTYPE", StudyType}, {"STUDYSEQ", StudySeq},
      {"STUDYSTAGE", StudyStage}, {"TYPECODE", ATypecode}, {"SEQNO", ASeqNo}, {"PHASE", 0},
      {"RECTYPE", 0}, {"CONTROL", ControlValue}};
  for (const auto &[name, value] : values)
    ATable.FieldByName(QLatin1String(name)).SetAsInteger(value);
  ATable.FieldByName(QStringLiteral("RECDATE")).SetAsDate(ResultRowDate(ATable));
  ATable.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
}

QDate TStudyMainForm::ResultRowDate(const TTable &ATable) const {
  // The current date reads the time zone each time: thousands of rows take the run's once.
  if (FResultRowPlaces && FResultRowPlaces->Table == &ATable)
    return FResultRowPlaces->Date;
  return QDate::currentDate();
}

void TStudyMainForm::SetSummaryResultKeys() {
  TTable &sr = SummaryTabulon();
  const std::pair<const char *, int> values[] = {
      {"NETID", NetworkId}, {"STATEID", DataStateId}, {"STUDYTYPE", StudyType}, {"STUDYSEQ", StudySeq},
      {"STUDYSTAGE", StudyStage}, {"RECTYPE", 0}, {"CONTROL", ControlValue}, {"STATUSCODE", StatusCode}};
  for (const auto &[name, value] : values)
    sr.FieldByName(QLatin1String(name)).SetAsInteger(value);
  sr.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
  sr.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ConfigVersion);
}

void TStudyMainForm::ReportCleanUpCode(int32_t ACode) {
  if (ACode != 0)
    ShowInfoMessage(QStringLiteral("CalculationCleanUp return code: ") + QString::number(ACode));
}

void TStudyMainForm::EditSummaryRow() {
  TTable &sr = SummaryTabulon();
  if (sr.FindKey({NetworkId, DataStateId, StudyType, StudySeq, StudyStage}))
    sr.Edit();
  else
    sr.Append();
  SetSummaryResultKeys();
}

bool TStudyMainForm::StoreElementRow(TTable &ATable, int ATypecode, int ASeqNo,
                                     const std::function<void()> &AWriteValues) {
  try {
    if (ATable.State() == TDataSetState::dsBrowse) {
      if (FindElementResultRow(ATable, ATypecode, ASeqNo)) {
        ATable.Edit();
      } else {
        ATable.Append();
        SetElementResultKeys(ATable, ATypecode, ASeqNo);
      }
    }
    ATable.FieldByName(QStringLiteral("VERSION")).SetAsInteger(ResultRowVersion);
    ATable.FieldByName(QStringLiteral("CONTROL")).SetAsInteger(ControlValue);
    ATable.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
    AWriteValues();
    return true;
  } catch (const std::exception &e) {
    ShowStudyMessage(0, 8, {}, {}, MessageOf(e));
    return false;
  }
}

bool TStudyMainForm::FindElementResultRow(TTable &ATable, int ATypecode, int ASeqNo) {
  TResultRowPlaces *places = FResultRowPlaces.get();
  // The places hold while the discard's changes do and the study is the one discarded.
  if (places && (places->Table != &ATable || places->NetworkId != NetworkId || places->DataStateId != DataStateId ||
                 places->StudyType != StudyType || places->StudySeq != StudySeq ||
                 !(places->Cached ? ATable.CachedUpdates() : ATable.InTransaction()))) {
    // Earlier results left unmarked would stand beside these as current.
    if (places->MarksPending)
      throw Exception(QStringLiteral("The earlier results of the study were not all discarded before new ones were "
                                     "stored."));
    FResultRowPlaces.reset();
    places = nullptr;
  }
  const auto search = [&] {
    const bool found = ATable.FindKey({NetworkId, DataStateId, StudyType, StudySeq, StudyStage, ATypecode, ASeqNo});
    if (found && places)
      places->Unmarked.erase(ATable.Bookmark());
    return found;
  };
  if (!places)
    return search();
  const TElementResultKey key{StudyStage, ATypecode, ASeqNo};
  const auto found = places->First.find(key);
  if (found == places->First.end()) {
    if (!places->Appended.insert(key).second)
      return search();
    return false;
  }
  // A row gone since, or its number taken by another, is found by the search after all.
  try {
    ATable.GotoBookmark(found->second);
  } catch (const EDBEngineError &) {
    return search();
  }
  const int expected[] = {NetworkId, DataStateId, StudyType, StudySeq, StudyStage, ATypecode, ASeqNo};
  for (int i = 0; i < 7; ++i)
    if (ATable.Fields(i).AsInteger() != expected[i])
      return search();
  places->Unmarked.erase(found->second);
  return true;
}

bool TStudyMainForm::StoreElementResult(TTable &ATable, const void *AResult, int ATypecode, int ASeqNo,
                                        std::span<const TLfResultSlot> ASlots) {
  return StoreElementRow(ATable, ATypecode, ASeqNo, [&] { StoreResultSlots(ATable, AResult, ASlots); });
}

bool TStudyMainForm::StoreElementResult(TTable &ATable, const void *AResult, int ATypecode, int ASeqNo,
                                        std::span<const TResultDescriptor> ADescriptors) {
  return StoreElementRow(ATable, ATypecode, ASeqNo, [&] {
    TSimulationColl models;
    const auto *record = static_cast<const unsigned char *>(AResult);
    size_t offset = 0;
    for (const TResultDescriptor &d : ADescriptors) {
      if (d.Kind == rkModels) {
        offset = (offset + alignof(const TqvBaseColl *) - 1) / alignof(const TqvBaseColl *) * alignof(const TqvBaseColl *);
        const TqvBaseColl *records;
        std::memcpy(&records, record + offset, sizeof records);
        models.AddFromRecords(records);
        offset += sizeof records;
        continue;
      }
      const int32_t value = StudyResultInt(record + offset);
      offset += sizeof value;
      switch (d.Kind) {
      case rkInteger:
        ATable.FieldByName(ResultValueColumn("INTVAL", d.Column)).SetAsInteger(value);
        break;
      case rkFloat: {
        float real;
        std::memcpy(&real, &value, sizeof real);
        ATable.FieldByName(ResultValueColumn("REALVAL", d.Column)).SetAsFloat(real);
        break;
      }
      case rkSeqNo:
        ATable.FieldByName(QStringLiteral("SEQNO")).SetAsInteger(value);
        break;
      case rkConnection:
        ATable.FieldByName(QStringLiteral("CONNECTION")).SetAsInteger(value);
        break;
      case rkConnectionFlag:
        if (value == 1) {
          TField &connection = ATable.FieldByName(QStringLiteral("CONNECTION"));
          connection.SetAsInteger(connection.AsInteger() | 2);
        }
        break;
      default:
        break;
      }
    }
    models.Save(ATable.FieldByName(QStringLiteral("EXTRADATA")));
  });
}

namespace {

void WriteDiscardMarks(TTable &ATable, const std::vector<qint64> &ARows) {
  ATable.WriteBookmarks(ARows, {{ATable.FieldByName(QStringLiteral("RECTYPE")).Index(), DiscardedMark},
                                {ATable.FieldByName(QStringLiteral("CONTROL")).Index(), DiscardedMark}});
}

} // namespace

void TStudyMainForm::DiscardStudyResults(TTable &ATable, bool AMarkWhenStored) {
  FResultRowPlaces.reset();
  ATable.SetRange({NetworkId, DataStateId, StudyType, StudySeq}, {NetworkId, DataStateId, StudyType, StudySeq});
  const int keyFields = ATable.Schema().KeyFieldCount;
  QStringList columns;
  for (int i = 0; i < keyFields; ++i)
    columns << ATable.Fields(i).FieldName();
  const bool recTypeEndsKey = columns.last().compare(QLatin1String("RECTYPE"), Qt::CaseInsensitive) == 0;
  // The results that follow find their rows without a search where the rows are known now and
  // the discard stays uncommitted until they are stored: a table in the order of its key that
  // begins with the study key, stage, type code and sequence number.
  const bool placesKept = recTypeEndsKey && keyFields >= 8 && ATable.IndexFields() == columns &&
                          (ATable.CachedUpdates() || ATable.InTransaction());
  columns << QStringLiteral("RECTYPE") << QStringLiteral("CONTROL");
  // The marks change the key, so the rows are gathered in one read and the whole discard is
  // worked out before any row is written: the rows that give way first, then every mark in one
  // statement. The discarded row of each key (its RECTYPE left out) is known by its bookmark.
  struct TScannedRow {
    qint64 Bookmark;
    std::vector<int> Key; // the key without its RECTYPE
  };
  std::vector<TScannedRow> scanned;
  std::vector<size_t> rows;
  std::map<std::vector<int>, qint64> discardedRows;
  ATable.ScanIntegers(columns, [&](qint64 bookmark, const std::vector<int> &values) {
    const int recType = values[size_t(keyFields)];
    const int control = values[size_t(keyFields) + 1];
    std::vector<int> key(values.begin(), values.begin() + keyFields - 1);
    if (recType != DiscardedMark || control != DiscardedMark)
      rows.push_back(scanned.size());
    if (recTypeEndsKey && recType == DiscardedMark)
      discardedRows[key] = bookmark;
    scanned.push_back({bookmark, std::move(key)});
  });
  std::set<qint64> deleted;
  std::vector<qint64> marked;
  for (const size_t i : rows) {
    const qint64 row = scanned[i].Bookmark;
    if (deleted.count(row))
      continue;
    if (recTypeEndsKey) {
      // Two records of one element (say RECTYPE 0 and 1) discarded in an earlier run leave
      // one discarded row behind; it gives way to this one rather than block the discard.
      qint64 &discarded = discardedRows.try_emplace(scanned[i].Key, row).first->second;
      if (discarded != row)
        deleted.insert(discarded);
      discarded = row;
    }
    marked.push_back(row);
  }
  for (const qint64 row : deleted) {
    ATable.GotoBookmark(row);
    ATable.Delete();
  }
  std::erase_if(marked, [&](qint64 row) { return deleted.count(row) > 0; });
  // Every key left holds one row, so a row that keeps its key while the others are marked
  // meets no other of its key.
  const bool marksPending = placesKept && AMarkWhenStored;
  if (!marksPending)
    WriteDiscardMarks(ATable, marked);
  else if (ATable.CachedUpdates())
    // The rows the results find are read in the transaction the marks would have begun.
    ATable.BeginCachedWrites();
  ATable.CancelRange();
  if (!placesKept)
    return;
  auto places = std::make_unique<TResultRowPlaces>();
  places->Table = &ATable;
  places->NetworkId = NetworkId;
  places->DataStateId = DataStateId;
  places->StudyType = StudyType;
  places->StudySeq = StudySeq;
  places->Cached = ATable.CachedUpdates();
  places->Date = QDate::currentDate();
  // Every row of the study left is marked now, so the first of an element's rows is the first
  // in the order of the fields between its sequence number and RECTYPE: the first left in the
  // order read.
  places->First.reserve(scanned.size());
  for (const TScannedRow &row : scanned)
    if (!deleted.count(row.Bookmark))
      places->First.try_emplace(TElementResultKey{row.Key[4], row.Key[5], row.Key[6]}, row.Bookmark);
  places->MarksPending = marksPending;
  if (marksPending)
    places->Unmarked.insert(marked.begin(), marked.end());
  FResultRowPlaces = std::move(places);
}

void TStudyMainForm::MarkUnstoredResultsDiscarded(TTable &ATable) {
  TResultRowPlaces *places = FResultRowPlaces.get();
  if (!places || !places->MarksPending)
    return;
  if (places->Table != &ATable || !(places->Cached ? ATable.CachedUpdates() : ATable.InTransaction()))
    throw Exception(QStringLiteral("The earlier results of the study could not be discarded: their changes were "
                                   "given up."));
  std::vector<qint64> rows(places->Unmarked.begin(), places->Unmarked.end());
  std::sort(rows.begin(), rows.end());
  WriteDiscardMarks(ATable, rows);
  places->Unmarked.clear();
  places->MarksPending = false;
}

void TStudyMainForm::LoadResultFileIntoField(const QString &AFileName, const QString &AFieldName) {
  TField &field = SummaryTabulon().FieldByName(AFieldName);
  const QFileInfo info(QDir(Folders::UserWorkFolder()), AFileName);
  if (AFileName.isEmpty() || (!info.exists() && !info.isSymLink())) {
    field.Clear();
    return;
  }
  const std::optional<QByteArray> content = ReadEngineResultFile(AFileName);
  if (!content)
    throw Exception(QStringLiteral("The result file ") + AFileName +
                    QStringLiteral(" is refused: a study reads only regular files its engine wrote in the user's "
                                   "work folder."));
  field.SetAsBytes(*content);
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

void TStudyMainForm::SetupMotorContribution(QCheckBox &ACheckBox, const QString &AColumn) {
  int machines = 0;
  int32_t firstFree = 0;
  if (FDiagramWindow)
    FDiagramWindow->CountElementsOfType(tcInductionMachine, machines, firstFree);
  ACheckBox.setEnabled(machines > 0);
  ACheckBox.setChecked(machines > 0 && StudySetupTable().FieldByName(AColumn).AsInteger() == 1);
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

void TStudyMainForm::PrepareNeutralQuery() {
  FQry_Neut = std::make_unique<TQuery>(QString(WorkingDBAlias));
  FQry_Neut->SetSQL(QStringList{QStringLiteral("SELECT * FROM ") + SqlIdentifier(StateTableName(TNetworkTableKind::ED)),
                                QStringLiteral("WHERE (PARENTTC=:PTc)"), QStringLiteral("AND (PARENTSEQ=:PSeq)"),
                                QStringLiteral("AND (TYPECODE=") + QString::number(tcNeutralEarth) + QLatin1Char(')'),
                                QStringLiteral("ORDER BY STATEID DESC, RECTYPE DESC")});
  FQry_Neut->Prepare();
}

TQuery &TStudyMainForm::Qry_Neut() {
  if (!FQry_Neut)
    PrepareNeutralQuery();
  return *FQry_Neut;
}

void TStudyMainForm::OpenNetworkLibraries() {
  for (int i = 1; i <= FLibraryNames->Count(); ++i) {
    auto library = std::make_unique<TLibDBTables>();
    if (!library->OpenLibraryTables(FLibraryNames->GetFileName(i), FLibraryNames->GetPath(i), false, true, false,
                                    false))
      throw EStudyAbort(QStringLiteral("The library ") + FLibraryNames->GetFullName(i) +
                        QStringLiteral(" could not be opened."));
    FLibraryTables[i - 1] = std::move(library);
  }
}

void TStudyMainForm::FreeNetworkLibraries() {
  for (std::unique_ptr<TLibDBTables> &library : FLibraryTables)
    library.reset();
}

TTable &TStudyMainForm::LocateLibraryKey(int ALibrary, int AKeyCode, int ARecNumber) {
  const int keyId = (AKeyCode >> 16) & 0xFFFF;
  const int keyVersion = AKeyCode & 0xFFFF;
  if (!LocateKeyRecord(ALibrary, keyId, keyVersion, ARecNumber))
    throw EStudyMainForm(QStringLiteral("TStudyMainForm.LocateLibraryKey: Unable to locate record (%1,%2)")
                             .arg(keyId)
                             .arg(keyVersion));
  return LibraryTables(ALibrary)->DataTable();
}

int TStudyMainForm::ElementKeyValue(int ARecNumber, const char *AColumn, int ANotFound) {
  const int keyCode = ElementLookupTable().FieldByName(QStringLiteral("KEY1CODE")).AsInteger();
  const int library = ElementLookupTable().FieldByName(QStringLiteral("KEY1LIB")).AsInteger();
  if (!LocateKeyRecord(library, (keyCode >> 16) & 0xFFFF, keyCode & 0xFFFF, ARecNumber))
    return ANotFound;
  return LibraryTables(library)->DataTable().FieldByName(QLatin1String(AColumn)).AsInteger();
}

bool TStudyMainForm::LocateKeyRecord(int ALibrary, int AKeyId, int AKeyVersion, int ARecNumber) {
  TLibDBTables *library = LibraryTables(ALibrary);
  if (!library)
    return false;
  TTable &keys = library->KeyTable();
  TTable &data = library->DataTable();
  const auto standsOn = [](TTable &table, std::initializer_list<std::pair<const char *, int>> values) {
    if (!table.Active() || table.State() != TDataSetState::dsBrowse || table.Eof())
      return false;
    for (const auto &[column, value] : values)
      if (table.FieldByName(QLatin1String(column)).AsInteger() != value)
        return false;
    return true;
  };
  if (standsOn(keys, {{"KEYID", AKeyId}}) &&
      standsOn(data, {{"KEYID", AKeyId}, {"KEYVERSION", AKeyVersion}, {"RECNUMBER", ARecNumber}}))
    return true;
  return library->LocateKeyRecord(AKeyId, AKeyVersion, ARecNumber);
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
  FQry_Neut.reset();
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

void TStudyMainForm::SetupReactanceOption(QComboBox &ACombo, QLabel &ALabel, const QString &ACheckColumn,
                                          const QString &AOptionColumn, QCheckBox &ACheckBox) {
  constexpr int reactanceContext = 8021;
  TTable &ss = StudySetupTable();
  const bool editing = ss.State() == TDataSetState::dsEdit || ss.State() == TDataSetState::dsInsert;
  ACombo.clear();
  ACombo.addItem(GetMessageText(StudyMessageType, reactanceContext, 25));
  TNetDiagWin *window = DiagramWindow();
  const bool dynamicMachines = window && window->NetworkHasMachineType4();
  if (dynamicMachines) {
    ACombo.addItem(GetMessageText(StudyMessageType, reactanceContext, 26));
    ACombo.addItem(GetMessageText(StudyMessageType, reactanceContext, 48));
  } else if (ss.FieldByName(AOptionColumn).AsInteger() > 1) {
    if (editing)
      ss.FieldByName(AOptionColumn).SetAsInteger(1);
    ShowStudyMessage(2, 38);
  }
  ACombo.setCurrentIndex(std::clamp(ss.FieldByName(AOptionColumn).AsInteger() - 1, 0, ACombo.count() - 1));
  ACombo.setEnabled(ACombo.count() > 1);
  ALabel.setEnabled(ACombo.isEnabled());
  const bool marked = ACombo.isEnabled() && window && window->NetworkHasMachineType4Selected();
  ACheckBox.setEnabled(marked);
  const TField &check = ss.FieldByName(ACheckColumn);
  ACheckBox.setChecked(marked && !check.IsNull() && check.AsInteger() == 1);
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
