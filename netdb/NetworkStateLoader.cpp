/*
 * Brings a data state of a network from the network database into working tables named by network
 * and state id, and opens it in a diagram window. It also makes working sets that no database
 * holds yet: a new network, or a state copied as a network or as a child state. Work is cut into
 * steps that return a result, run in order by RunSteps, and Told shows the user the failure.
 * Prepare has to come before the load steps, because it sets the ids and the flags by which they
 * decide what is already present, and makes the element table they fill.
 */
#include "netdb/NetworkStateLoader.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/ProgramSettings.h"
#include "foundation/StepRunner.h"
#include "foundation/Utils.h"
#include "netdb/NetworkStateHost.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/DataStateChain.h"
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/BatchMove.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using K = TNetworkTableKind;

// A flag and not a count: constructing a loader sets it and destroying one clears it, whatever
// other loaders exist at that moment.
bool GLoadFlag = false;

// The index field lists the working tables are opened with, as the rows are matched by them.
const QString NetworkRowsOrder = QStringLiteral("NetID;StateID;RecType");
// Graphics rows carry no state id in their order, as the graphics are shared by the data states of
// a network.
const QString GraphicsOrder = QStringLiteral("NetID;Typecode;Seqno;Phase;RecType");
const QString TextOrder = QStringLiteral("NetID;Seqno;StateID;RecType;StudyType;StudySeq;StudyStage");
const QString ElementDataOrder = QStringLiteral("NetID;StateID;Typecode;Seqno;Phase;RecType");
const QString SetupOrder = QStringLiteral("NetID;StateID;StudyType;StudySeq;RecType");
const QString SummaryOrder = QStringLiteral("NetID;StateID;StudyType;StudySeq;StudyStage;RecType");
const QString ElementResultsOrder =
    QStringLiteral("NetID;StateID;StudyType;StudySeq;StudyStage;TypeCode;Seqno;Phase;RecType");
// The viewing options are matched by their whole key: the table layer replaces rows only
// through a unique order.
const QString ViewingOrder = QStringLiteral("NetID;RecType");

const QString RerunQuestion = QStringLiteral("Would you like to re-run this study?");
const QString ResultsNotSaved = QStringLiteral("The results were not saved for this study.");
const QString ResultsInvalid = QStringLiteral("The results for this study are invalid.");

// The load's messages: those of the catalogue's context 2000 of type 2.
constexpr TMessageRef LoadMessage(int number) { return {2, 2000, number}; }

TStepFailure LoadFailure(int step, int number, QStringList args = {}, QString text = {}) {
  return {step, LoadMessage(number), std::move(args), std::move(text)};
}

// A move that failed, told by message 5 naming the table the rows were going to.
Result<int> MoveRows(TDataSet &source, TTable &target) {
  // Append-update replaces a target row with the same key and appends the others. Rows are matched
  // through the target's current order, so the target has to be opened with the order meant for
  // its kind.
  try {
    TBatchMove move(source, target, TBatchMode::batAppendUpdate);
    return move.Execute();
  } catch (const std::exception &e) {
    return LoadFailure(0, 5, {target.TableName()}, MessageOf(e));
  }
}

// Every row of the source moved, however many there are.
Result<void> MoveAllRows(TDataSet &source, TTable &target) {
  // The count is dropped on purpose: a source without rows is a success here, unlike in
  // LoadNetworkRows, which insists on one row.
  if (const Result<int> moved = MoveRows(source, target); !moved)
    return moved.Failure();
  return {};
}

// Rows stored in the network database merged into a working table; a failed move is told
// by the step's own message after a beep.
Result<void> MergeStoredRows(TDataSet &source, TTable &target, int failedStep, int message) {
  const Result<int> moved = MoveRows(source, target);
  if (moved)
    return {};
  // The exception's text is kept, but message 5 from MoveRows gives way to the message of the
  // calling step.
  TStepFailure failure = LoadFailure(failedStep, message, {}, moved.Failure().Text);
  failure.Beep = true;
  return failure;
}

// The error code a failed copy of a table file reports, as the block copy numbers them:
// 1 the source cannot be opened, 2 the target cannot be made, 3 the source cannot be read.
int CopyErrorCode(const EDBEngineError &e) {
  // Kinds other than missing and damaged are put down to the target, so a target that cannot be
  // written gives 2.
  switch (e.Kind()) {
  case TDBErrorKind::Missing:
    return 1;
  case TDBErrorKind::Damaged:
    return 3;
  default:
    return 2;
  }
}

// A cursor on a working table in the order its rows are matched by, kept to itself.
std::unique_ptr<TTable> OpenWorkingTable(const QString &name, const QString &order) {
  auto table = std::make_unique<TTable>(WorkingDatabase(), name);
  // Exclusive use and the order are set before the table is opened, so that they hold from the
  // first access.
  table->SetExclusive(true);
  table->SetIndexFieldNames(order);
  table->Open();
  return table;
}

// A cursor on a table of the current network database, narrowed to a key range.
std::unique_ptr<TTable> OpenNetworkTable(K kind, const QVariantList &key) {
  // The key may hold just the leading fields of the table's order: network 7 alone gives the rows
  // of that network in every state, and 7 with state 2 narrows them to that state. An empty key
  // leaves the whole table open, for callers that look up rows themselves.
  auto table = std::make_unique<TTable>(CurrentNetworkDatabase(), NetworkDatabaseTableName(kind));
  table->SetReadOnly(true);
  table->Open();
  if (!key.isEmpty())
    table->SetRange(key, key);
  return table;
}

} // namespace

bool LoadFlag() {
  return GLoadFlag;
}

TNetworkStateLoader::TNetworkStateLoader() {
  GLoadFlag = true;
}

TNetworkStateLoader::~TNetworkStateLoader() {
  GLoadFlag = false;
}

void TNetworkStateLoader::ShowProgress(const QString &caption, int steps) {
  // Without an installed host the three progress methods do nothing, so a load also runs where
  // there are no windows.
  if (TNetworkStateHost *host = NetworkStateHost())
    host->ShowProgress(caption, steps);
}

void TNetworkStateLoader::StepProgress() {
  if (TNetworkStateHost *host = NetworkStateHost())
    host->StepProgress();
}

void TNetworkStateLoader::HideProgress() {
  if (TNetworkStateHost *host = NetworkStateHost())
    host->HideProgress();
}

// Turns a step's outcome into the bool the public methods return, showing a failure on the way. A
// caller must not show the same failure again.
bool TNetworkStateLoader::Told(const Result<void> &outcome) {
  if (outcome)
    return true;
  // Step 0 means that the failure has no step number to report, so the number remembered earlier
  // is kept.
  if (outcome.Failure().Step != 0)
    FFailedStep = outcome.Failure().Step;
  ShowStepFailure(outcome.Failure());
  return false;
}

// The numbers and their texts are set together, because CopyTemplate names tables by the texts
// while the load steps name the same tables by the numbers.
void TNetworkStateLoader::SetIds(int networkId, int stateId) {
  FNetworkId = networkId;
  FStateId = stateId;
  FNetworkText = WorkingTableId(networkId);
  FStateText = WorkingTableId(stateId);
}

// Replaces the working table by a fresh copy of the template. The inner handlers tell the stages
// apart: message 28 for a table that cannot be deleted, message 2 with the copy error code for one
// that cannot be made, and message 3 for whatever else goes wrong. A missing template, for
// example, is told by message 2 with code 1.
Result<void> TNetworkStateLoader::CopyTemplate(K kind, const QString &networkText, const QString &stateText, int step) {
  const QString code = NetworkTableKindCode(kind);
  try {
    const TDatabase working = WorkingDatabase();
    const QString target = WorkingTableName(kind, networkText, stateText);
    try {
      working.DeleteTable(target);
    } catch (const EDBEngineError &) {
      return LoadFailure(step, 28, {code});
    }
    try {
      working.CreateTableFromTemplate(target, TemplateFolder() + NetworkTemplateFileName(kind), false);
    } catch (const EDBEngineError &e) {
      return LoadFailure(step, 2, {code, QString::number(CopyErrorCode(e))}, MessageOf(e));
    }
    // A template marked read-only must not make its working copy read-only.
    const QString path = working.TablePath(target);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner);
    return {};
  } catch (const std::exception &e) {
    return LoadFailure(step, 3, {code}, MessageOf(e));
  }
}

Result<void> TNetworkStateLoader::DeleteWorkingTable(K kind, int networkId, int stateId) {
  try {
    WorkingDatabase().DeleteTable(WorkingTableName(kind, networkId, stateId));
    return {};
  } catch (const std::exception &e) {
    // A table is one file here: its step is the first of the deletion's file steps.
    return LoadFailure(0, 4, {NetworkTableKindCode(kind), QString::number(StepDeleteFileFirst)}, MessageOf(e));
  }
}

// Copies the table under another name and leaves the ids inside its rows as they were. A caller
// that needs other ids has to re-key the copy afterwards, as CopyAsNewNetwork does.
Result<void> TNetworkStateLoader::CopyWorkingTable(K kind, int fromNetwork, int fromState, int toNetwork, int toState) {
  const QString code = NetworkTableKindCode(kind);
  try {
    const TDatabase working = WorkingDatabase();
    try {
      working.CopyTable(WorkingTableName(kind, fromNetwork, fromState), working,
                        WorkingTableName(kind, toNetwork, toState), true);
    } catch (const EDBEngineError &e) {
      return LoadFailure(0, 30, {code, QString::number(CopyErrorCode(e))}, MessageOf(e));
    }
    return {};
  } catch (const std::exception &e) {
    return LoadFailure(0, 31, {code}, MessageOf(e));
  }
}

// Finds out how much of what is asked for already lies in the working folder. The answers build on
// each other: State is true only with Network, and Results only with State, so a caller that sees
// State need not test Network.
TLoadedState FindLoadedState(const TDatabase &working, int networkId, int stateId, int studyType, int studySeq,
                             int studyStage) {
  TLoadedState loaded;
  bool stateRowFound = false;
  const QString networkTable = WorkingTableName(K::NT, networkId, stateId);
  if (working.TableExists(networkTable)) {
    TTable rows(working, networkTable);
    rows.SetIndexFieldNames(NetworkRowsOrder);
    rows.Open();
    // The network's own row is filed under the base state, whichever state is being looked for.
    loaded.Network = rows.FindKey({networkId, BaseStateId, RecTypeNetwork});
    stateRowFound = rows.FindKey({networkId, stateId, RecTypeDataState});
  }
  // A state's row in the NT table is not enough. The NT table is shared by the network's states,
  // so the element table of this state must exist as well.
  loaded.State = loaded.Network && working.TableExists(WorkingTableName(K::ED, networkId, stateId)) && stateRowFound;
  const QString summaryTable = WorkingTableName(K::SR, networkId, stateId);
  if (loaded.State && studyType > 0 && working.TableExists(summaryTable)) {
    TTable summary(working, summaryTable);
    summary.SetIndexFieldNames(SummaryOrder);
    summary.Open();
    // The key names one stage of one run, so summaries of the same run at another stage do not
    // count as loaded.
    loaded.Results = summary.FindKey({networkId, stateId, studyType, studySeq, studyStage});
  }
  return loaded;
}

bool TNetworkStateLoader::Prepare(int networkId, int stateId, int createMode, int studyStage, int studySeq,
                          int studyType) {
  SetIds(networkId, stateId);
  FStudyType = studyType;
  FStudySeq = studySeq;
  FStudyStage = studyStage;
  // Cleared first, so that a preparation that fails does not leave the answers of an earlier load
  // behind.
  FNetworkLoaded = FStateLoaded = FResultsLoaded = false;
  return Told(RunSteps({{0, [&] { return PrepareElementTable(createMode); }, LoadMessage(1)}}));
}

Result<void> TNetworkStateLoader::PrepareElementTable(int createMode) {
  const TLoadedState loaded =
      FindLoadedState(WorkingDatabase(), FNetworkId, FStateId, FStudyType, FStudySeq, FStudyStage);
  FNetworkLoaded = loaded.Network;
  FStateLoaded = loaded.State;
  FResultsLoaded = loaded.Results;
  // A create mode other than 1 just takes stock, and a state already loaded keeps its element
  // table with whatever has been changed in it.
  if (createMode != 1 || FStateLoaded)
    return {};
  if (Result<void> copied = CopyTemplate(K::ED, FNetworkText, FStateText, StepPrepareElementTable); !copied)
    return copied;
  // The table layer replaces rows only through a unique order, so the element index is made unique
  // while the table is still fresh from the template. Reopening by the index name afterwards makes
  // an index that cannot be used fail here and not in the middle of the load.
  TTable elements(WorkingDatabase(), WorkingTableName(K::ED, FNetworkId, FStateId));
  elements.SetExclusive(true);
  elements.SetIndexFieldNames(ElementDataOrder);
  elements.Open();
  MakeElementIndexUnique(elements);
  elements.Close();
  elements.SetIndexName(QString::fromLatin1(ElementIndexName));
  elements.Open();
  elements.Close();
  return {};
}

// Zero for both ids asks for a new network; its id is handed back through networkId, and the study
// arguments play no part. Otherwise the state is prepared and the eight kinds of table are loaded
// in turn.
bool TNetworkStateLoader::LoadNetworkState(int &networkId, int stateId, int studyStage, int studySeq, int studyType) {
  if (networkId == 0 && stateId == 0) {
    if (!CreateNewNetwork())
      return false;
    networkId = FNetworkId;
    return true;
  }
  if (!Prepare(networkId, stateId, 1, studyStage, studySeq, studyType))
    return false;
  // The steps read the flags that Prepare has set and do not refresh them, so a table made by one
  // step does not make a later step believe that the network was loaded before.
  const std::vector<TStep> steps = {
      {0, [this] { return LoadNetworkRows(); }, LoadMessage(6)},
      {0, [this] { return LoadGraphics(); }, LoadMessage(7)},
      {0, [this] { return LoadText(); }, LoadMessage(9)},
      {0, [this] { return LoadElementData(); }, LoadMessage(8)},
      {0, [this] { return LoadStudySetups(); }, LoadMessage(10)},
      {0, [this] { return LoadViewingOptions(); }, LoadMessage(11)},
      {0, [this] { return LoadStudyResults(); }, LoadMessage(12)},
      {0, [this] { return LoadElementResults(); }, LoadMessage(13)}};
  ShowProgress(QStringLiteral("Creating working data set"), int(steps.size()));
  const Result<void> loaded = RunSteps(steps, [this] { StepProgress(); });
  // Taken down before a failure is told, so that the progress does not stay in the status bar
  // behind the message.
  HideProgress();
  return Told(loaded);
}

// The common course of a load step: keep the table if allowed, else start from the template and
// let fill add the stored rows. The name is built from the ids and the template copy from
// stateText, and both must lead to the same table, so stateText is empty for the kinds shared by
// the network.
Result<void> TNetworkStateLoader::LoadKind(K kind, bool keepWhenPresent, const QString &stateText, int templateStep,
                                           const std::function<Result<void>(const QString &name)> &fill) {
  const QString name = WorkingTableName(kind, FNetworkId, FStateId);
  // When keepWhenPresent is false, a table left over from earlier is replaced, since the network
  // it belonged to does not count as loaded.
  if (keepWhenPresent && WorkingDatabase().TableExists(name))
    return {};
  if (Result<void> copied = CopyTemplate(kind, FNetworkText, stateText, templateStep); !copied)
    return copied;
  return fill(name);
}

// Three cases arise. With nothing loaded, the table is made and gets the network's row and the
// state's. With network 7 loaded but its state 3 not, the existing table stays and gains just the
// row of state 3. With both loaded, nothing is done.
Result<void> TNetworkStateLoader::LoadNetworkRows() {
  if (!FNetworkLoaded)
    if (Result<void> copied = CopyTemplate(K::NT, FNetworkText, {}, StepNetworkTemplate); !copied)
      return copied;
  if (FNetworkLoaded && FStateLoaded)
    return {};
  const auto working = OpenWorkingTable(WorkingTableName(K::NT, FNetworkId, FStateId), NetworkRowsOrder);
  // The network's row and the data state's: exactly one of each.
  const auto moveOne = [&](const QVariantList &key, TStepFailure missing) -> Result<void> {
    // The key is complete, so a count other than 1 means that the network database has no such
    // row.
    const auto source = OpenNetworkTable(K::NT, key);
    const Result<int> moved = MoveRows(*source, *working);
    if (!moved)
      return moved.Failure();
    if (moved.Value() != 1)
      return missing;
    return {};
  };
  if (!FNetworkLoaded)
    if (Result<void> moved = moveOne({FNetworkId, BaseStateId, RecTypeNetwork}, TStepFailure{StepNetworkRow}); !moved)
      return moved;
  if (!FStateLoaded) {
    // Prepared in advance, as moveOne returns it unchanged when the row is missing; a move that
    // fails is told by message 5 instead.
    TStepFailure missing = LoadFailure(StepStateRow, 40);
    missing.Beep = true;
    if (Result<void> moved = moveOne({FNetworkId, FStateId, RecTypeDataState}, missing); !moved)
      return moved;
  }
  return {};
}

Result<void> TNetworkStateLoader::LoadGraphics() {
  // Kept whenever the network is loaded, since another of its states may be open on the same
  // graphics and have changed them.
  return LoadKind(K::GR, FNetworkLoaded, {}, StepGraphicsTemplate, [this](const QString &name) {
    const auto working = OpenWorkingTable(name, GraphicsOrder);
    const auto source = OpenNetworkTable(K::GR, {FNetworkId});
    // The network is not drawn from part of its graphics.
    return MoveAllRows(*source, *working);
  });
}

Result<void> TNetworkStateLoader::LoadText() {
  return LoadKind(K::TX, FNetworkLoaded, {}, StepTextTemplate, [this](const QString &name) {
    const auto working = OpenWorkingTable(name, TextOrder);
    const auto source = OpenNetworkTable(K::TX, {FNetworkId});
    return MergeStoredRows(*source, *working, StepTextRows, 42);
  });
}

// A data state stores its element rows as a step on top of its parent, so the working table is put
// together from the whole chain of states. Prepare has already made the empty table when the state
// was not loaded.
Result<void> TNetworkStateLoader::LoadElementData() {
  const QString name = WorkingTableName(K::ED, FNetworkId, FStateId);
  if (FStateLoaded && WorkingDatabase().TableExists(name))
    return {};
  std::vector<int> chain;
  {
    const auto headers = OpenNetworkTable(K::NT, {});
    const int networkId = FNetworkId;
    // Follows the parents through PSTATE. If state 5 has parent 3 and state 3 has parent 0, the
    // lookup answers 3 for 5 and 0 for 3; a state without a row gives no parent.
    chain = DataStateChain(FStateId, [&](int state) -> std::optional<int> {
      if (!headers->FindKey({networkId, state, RecTypeDataState}))
        return std::nullopt;
      return headers->FieldByName(QStringLiteral("PSTATE")).AsInteger();
    });
  }
  const auto working = OpenWorkingTable(name, ElementDataOrder);
  // Opened without a range, because the states of the chain lie in separate parts of the table.
  const auto source = OpenNetworkTable(K::ED, {});
  MergeDataStateChain(*source, *working, FNetworkId, chain);
  return {};
}

Result<void> TNetworkStateLoader::LoadStudySetups() {
  // The table belongs to one state, so its being there is reason enough to keep it, whether or not
  // the network counts as loaded.
  return LoadKind(K::SS, true, FStateText, StepSetupTemplate, [this](const QString &name) {
    // The set-ups of every data state of the network.
    const auto source = OpenNetworkTable(K::SS, {FNetworkId});
    const auto working = OpenWorkingTable(name, SetupOrder);
    return MergeStoredRows(*source, *working, StepSetupRows, 43);
  });
}

Result<void> TNetworkStateLoader::LoadViewingOptions() {
  return LoadKind(K::VO, FNetworkLoaded, {}, StepViewingTemplate, [this](const QString &name) -> Result<void> {
    const auto source = OpenNetworkTable(K::VO, {FNetworkId});
    // The table holds the network's options only: its stored row, or else the template's
    // default row taken over by the network. A row of another id left beside them would
    // take the network's key when the state is copied as a new network.
    if (source->IsEmpty()) {
      // No cursor on the working table is open here; the exclusive one is opened further down, for
      // the case with stored options.
      ExecWorkingStatement(QStringLiteral("UPDATE %1 SET NETID = :NetID"), name,
                           {{QStringLiteral("NetID"), FNetworkId}});
      return {};
    }
    const auto working = OpenWorkingTable(name, ViewingOrder);
    // Removes the template's default row, which would otherwise stay beside the stored one if its
    // key differs.
    working->EmptyTable();
    return MergeStoredRows(*source, *working, StepViewingRows, 44);
  });
}

// A first load fetches the stored summaries of every study of the state, even when no study is
// asked for. Later calls come back here just for a study whose summary is still missing.
Result<void> TNetworkStateLoader::LoadStudyResults() {
  if ((FStudyType == StudyTypeNone && FStateLoaded) || FResultsLoaded)
    return {};
  const QString name = WorkingTableName(K::SR, FNetworkId, FStateId);
  // The table may exist while the wanted summary is not in it, and then it is added to and not
  // replaced.
  if (!WorkingDatabase().TableExists(name))
    if (Result<void> copied = CopyTemplate(K::SR, FNetworkText, FStateText, StepSummaryTemplate); !copied)
      return copied;
  const auto working = OpenWorkingTable(name, SummaryOrder);
  const auto source = OpenNetworkTable(K::SR, {FNetworkId, FStateId});
  // Rows already in the working table may hold results of this session: they stay, and
  // a stored row of the same key is left out.
  TBatchMove move(*source, *working, TBatchMode::batAppend);
  move.Execute();
  return {};
}

// When the table is new it first gets the state's load-flow rows; a study type of 2 or more then
// adds the rows of its run. With the table present and type 0, nothing is read. With the table
// present and type 3, run 2, stage 1, just the rows of that stage are merged in.
Result<void> TNetworkStateLoader::LoadElementResults() {
  const QString name = WorkingTableName(K::ER, FNetworkId, FStateId);
  const bool present = WorkingDatabase().TableExists(name);
  if (present && FStudyType < 2)
    return {};
  if (!present)
    if (Result<void> copied = CopyTemplate(K::ER, FNetworkText, FStateText, StepElementResultsTemplate); !copied)
      return copied;
  const auto working = OpenWorkingTable(name, ElementResultsOrder);
  if (!present)
    if (Result<void> moved = MoveAllRows(*OpenNetworkTable(K::ER, {FNetworkId, FStateId, StudyTypeLoadFlow}), *working);
        !moved)
      return moved;
  if (FStudyType < 2)
    return {};
  QVariantList run{FNetworkId, FStateId, FStudyType, FStudySeq};
  // Leaving the stage out of the key widens the range to every stage of the run.
  if (FStudyType != StudyTypeAllStages)
    run << FStudyStage;
  return MoveAllRows(*OpenNetworkTable(K::ER, run), *working);
}

void TNetworkStateLoader::GetNames(QString &networkName, QString &stateName) {
  networkName.clear();
  stateName.clear();
  TTable rows(WorkingDatabase(), WorkingTableName(K::NT, FNetworkId, FStateId));
  rows.SetIndexFieldNames(NetworkRowsOrder);
  rows.Open();
  // The network's name comes from the first row in key order, the state's from a lookup by its
  // full key. A row that is not found leaves its name empty.
  rows.First();
  if (!rows.IsEmpty())
    networkName = rows.FieldByName(QStringLiteral("NAME")).AsString();
  if (rows.FindKey({FNetworkId, FStateId, RecTypeDataState}))
    stateName = rows.FieldByName(QStringLiteral("NAME")).AsString();
}

// Without withNetwork, the tables shared by the network's states stay, as other states may still
// be using them.
bool TNetworkStateLoader::DiscardWorkingTables(int networkId, int stateId, bool withNetwork) {
  // Each table that cannot go is told, and the others still go.
  bool discarded = true;
  for (K kind : NetworkTableKinds)
    if (withNetwork || IsStateKeyedKind(kind))
      discarded = Told(DeleteWorkingTable(kind, networkId, stateId)) && discarded;
  // Runs even when a table could not be deleted, and has no part in the result.
  DeleteProtectionDataFile(networkId, stateId);
  return discarded;
}

namespace {

struct TStoredRun {
  bool SummaryPresent = false;
  bool Valid = false;
};

// A run without a summary row comes back as valid but not present, which lets the caller tell
// results that were not saved from results marked bad by a status code other than 0.
TStoredRun ReadSummary(int networkId, int stateId, int studyType, int studySeq) {
  TQuery query(WorkingDatabase());
  // A table name cannot be bound as a parameter, so it is quoted into the statement, while the ids
  // are bound.
  query.SetSQL(QStringLiteral("SELECT STATUSCODE FROM %1 WHERE NETID = :NetID AND STATEID = :StateID "
                              "AND STUDYTYPE = :StudyType AND STUDYSEQ = :StudySeq")
                   .arg(SqlIdentifier(WorkingTableName(K::SR, networkId, stateId))));
  query.ParamByName(QStringLiteral("NetID")).SetAsInteger(networkId);
  query.ParamByName(QStringLiteral("StateID")).SetAsInteger(stateId);
  query.ParamByName(QStringLiteral("StudyType")).SetAsInteger(studyType);
  query.ParamByName(QStringLiteral("StudySeq")).SetAsInteger(studySeq);
  query.Open();
  if (query.IsEmpty())
    return {false, true};
  return {true, query.FieldByName(QStringLiteral("STATUSCODE")).AsInteger() == 0};
}

struct TRunSetup {
  bool Found = false;
  bool SaveResultsFalse = false;
  int ArcFlashOption = 0; // INTVAL6
};

TRunSetup ReadRunSetup(int networkId, int stateId, int studyType, int studySeq) {
  TQuery query(WorkingDatabase());
  query.SetSQL(QStringLiteral("SELECT SAVERESULTS, INTVAL6 FROM %1 WHERE NETID = :NetID AND STATEID = :StateID "
                              "AND STUDYTYPE = :StudyType AND STUDYSEQ = :StudySeq")
                   .arg(SqlIdentifier(WorkingTableName(K::SS, networkId, stateId))));
  query.ParamByName(QStringLiteral("NetID")).SetAsInteger(networkId);
  query.ParamByName(QStringLiteral("StateID")).SetAsInteger(stateId);
  query.ParamByName(QStringLiteral("StudyType")).SetAsInteger(studyType);
  query.ParamByName(QStringLiteral("StudySeq")).SetAsInteger(studySeq);
  query.Open();
  if (query.IsEmpty())
    return {};
  const TField &saved = query.FieldByName(QStringLiteral("SAVERESULTS"));
  // Only an explicit false counts as not saved. Tables that gained the SAVERESULTS column later
  // have null there, and their results are still shown.
  return {true, !saved.IsNull() && !saved.AsBoolean(), query.FieldByName(QStringLiteral("INTVAL6")).AsInteger()};
}

// An empty text means that the user has already agreed, so no question is asked. The run is queued
// on the active window and is dropped when there is none.
void OfferStudyRerun(TNetworkStateHost &host, const QString &text, int studyType, int studySeq) {
  if (!text.isEmpty() && !ConfirmYesNo(text + QStringLiteral("\n\n") + RerunQuestion))
    return;
  if (TNetworkStateWindow *window = host.ActiveDiagramWindow())
    window->QueueStudyRun(studyType, studySeq);
}

// A stored run of a study other than load flow and the protection graph.
void ShowStoredRun(TNetworkStateHost &host, TNetworkStateWindow &window, const TStoredRun &summary, int networkId,
                   int stateId, int studyType, int studySeq) {
  // The tests go from the strongest reason to the weakest: a bad status offers a re-run before the
  // set-up is read, and a run without a set-up row shows nothing at all, since there is nothing to
  // run again.
  if (!summary.Valid) {
    OfferStudyRerun(host, ResultsInvalid, studyType, studySeq);
    return;
  }
  const TRunSetup setup = ReadRunSetup(networkId, stateId, studyType, studySeq);
  if (!setup.Found)
    return;
  if (setup.SaveResultsFalse || !summary.SummaryPresent) {
    OfferStudyRerun(host, ResultsNotSaved, studyType, studySeq);
    return;
  }
  // The question is asked last in the condition, so it appears just for arc-flash runs whose
  // option is not 3. A yes leads to the re-run without a second question.
  if (studyType == StudyTypeArcFlash && setup.ArcFlashOption != 3 &&
      ConfirmYesNo(host.ArcFlashCommonMessage(1, 172))) {
    OfferStudyRerun(host, {}, studyType, studySeq);
    return;
  }
  window.ShowResults(studyType, studySeq, studyType == StudyTypeAllStages ? 1 : 0);
}

void ShowStoredStudy(TNetworkStateHost &host, TNetworkStateWindow &window, int networkId, int stateId,
                     int studyType, int studySeq) {
  const TStoredRun summary = ReadSummary(networkId, stateId, studyType, studySeq);
  // Load flow needs a status that is not bad, and a missing summary passes that test. The
  // protection graph is opened without regard to the summary.
  if (studyType == StudyTypeLoadFlow) {
    if (summary.Valid)
      window.ShowResults(StudyTypeLoadFlow, studySeq, 0);
  } else if (studyType == StudyTypeProtectionGraph) {
    window.LoadProtectionGraph(studySeq);
  } else {
    ShowStoredRun(host, window, summary, networkId, stateId, studyType, studySeq);
  }
}

} // namespace

// Loads the state and then shows it. False means that the load failed; a window that could not be
// opened, was closed again or could not show its study still gives true, as the working tables are
// there.
bool OpenNetworkState(int networkId, int stateId, int studyType, TNetworkStateWindow *window, int mode,
                      int studySeq) {
  // Lives until the function returns, so LoadFlag stays true while the windows and dialogs below
  // are at work.
  TNetworkStateLoader loader;
  // A new network gets its id here: the call writes it into networkId, which the lines below go on
  // using.
  if (!loader.LoadNetworkState(networkId, stateId, 0, studySeq, studyType))
    return false;
  QString networkName, stateName;
  loader.GetNames(networkName, stateName);
  TNetworkStateHost *host = NetworkStateHost();
  if (!host)
    return true;
  // Mode 2 loads into the window the caller gives; other modes open a new one.
  if (mode == 2)
    host->SetActiveDiagramWindow(window);
  else
    host->SetActiveDiagramWindow(host->Open(networkId, stateId, stateName, networkName));
  if (!host->ActiveDiagramWindow())
    return true;
  // An id above LastSavedId belongs to a network not yet saved, so its data are asked for first,
  // and cancelling that dialog closes the window. Saved networks have their library keys checked
  // instead.
  if (networkId > LastSavedId) {
    if (host->EditNetworkData(networkId, stateId, 1, 6))
      host->UpdateDiagramCaptions();
    else
      host->CloseActiveDiagramWindow();
  } else if (!host->CheckNetworkLibraryKeys(networkId)) {
    host->CloseActiveDiagramWindow();
  }
  // Asked for again, because either branch above may have closed the window.
  TNetworkStateWindow *active = host->ActiveDiagramWindow();
  if (!active)
    return true;
  // Stored results describe the stored network, so they are shown only while the diagram carries
  // no changes.
  if (studyType > 0 && active->ChangeFlags() == 0) {
    try {
      // A failure here is told but does not undo the load: the diagram stays open without results.
      ShowStoredStudy(*host, *active, networkId, stateId, studyType, studySeq);
    } catch (const std::exception &e) {
      ShowAdviseIssueError(QStringLiteral("OpenNetworkState"), QStringLiteral("showing the stored study"),
                           MessageOf(e));
    }
  }
  // Showing the study may have brought up other windows, so the one opened here is made active
  // again.
  host->SetActiveDiagramWindow(active);
  if (mode == 2)
    active->GiveFocus();
  return true;
}

void DiscardNetworkState(int networkId, int stateId, bool withNetwork) {
  TNetworkStateLoader loader;
  // The loader tells the user of each table it could not delete, so the result is not needed here.
  loader.DiscardWorkingTables(networkId, stateId, withNetwork);
}

void ClearWorkingFolder() {
  QStringList kept;
  // What could not be removed is collected in the list and told in a single message.
  ClearWorkFolder(WorkingFolder(), &kept);
  if (!kept.isEmpty())
    ShowMessageTextArgs(2, 3000, 40, {}, {}, QStringLiteral("Cannot delete ") + kept.join(QStringLiteral(", ")));
}

bool ConnectDatabaseComponents() {
  TKavroMonitor &monitor = KavroMonitor();
  monitor.StartSection(QStringLiteral("ConnectDatabaseComponents"));
  TSession &session = TSession::Default();
  bool connected = false;
  try {
    // Aliases left from an earlier call are dropped first, so that calling again after a change of
    // settings picks up the new folders.
    for (const QString &alias : {QString(WorkingDBAlias), QString(NetworkDBAlias), QString(ConfigDBAlias)})
      session.DeleteAlias(alias);
    // Tested before any alias is added, so an invalid configuration folder leaves none of the
    // three defined.
    if (!QFileInfo(ProgramSettings.ConfigDBFolder.Text()).isDir()) {
      ShowFatalErrorAndTerminate(
          QStringLiteral("Path to the configuration database is invalid, please contact your Kavro support service"));
    } else {
      session.AddAlias(QString(NetworkDBAlias), ProgramSettings.NetDBPath);
      // The working folder is made when missing, before the alias points to it.
      EnsureFolderExists(ProgramSettings.WorkFolder);
      session.AddAlias(WorkingDBAlias, ProgramSettings.WorkFolder);
      session.AddAlias(QString(ConfigDBAlias), ProgramSettings.ConfigurationFolder);
      connected = true;
    }
  } catch (const std::exception &e) {
    ShowFatalErrorAndTerminate(QStringLiteral("Error connecting to database : ") + MessageOf(e) +
                               QStringLiteral(". Kavro cannot continue"));
  }
  monitor.EndSection();
  return connected;
}

// The working sets that exist in no network database: a new empty network, a state copied
// as a new network, a state copied as a new child data state.

namespace {

// The row version the result selection writes with its blob.
constexpr double ResultSelectionVersion = 13;

// Used twice for a new network, for its own row and for that of its base state. Both have the same
// ids and differ in the record type.
void AppendNewNetworkRow(TTable &rows, int networkId, int recType) {
  rows.Append();
  rows.FieldByName(QStringLiteral("NETID")).SetAsInteger(networkId);
  rows.FieldByName(QStringLiteral("STATEID")).SetAsInteger(BaseStateId);
  rows.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(recType);
  rows.FieldByName(QStringLiteral("START_ID")).SetAsString(CurrentUserId());
  rows.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(CurrentUserId());
  rows.FieldByName(QStringLiteral("VERSION")).SetAsFloat(CurrentDataVersion());
  rows.Post();
}

// Does for a new network what PrepareElementTable does for a loaded one, as creation does not pass
// through Prepare.
void MakeElementTableIndex(int networkId, int stateId) {
  TTable elements(WorkingDatabase(), WorkingTableName(K::ED, networkId, stateId));
  elements.SetExclusive(true);
  elements.SetIndexFieldNames(ElementDataOrder);
  elements.Open();
  MakeElementIndexUnique(elements);
  elements.Close();
}

void AddNewViewingOptions(int networkId) {
  TTable options(WorkingDatabase(), WorkingTableName(K::VO, networkId, BaseStateId));
  options.SetExclusive(true);
  options.Open();
  options.First();
  // The template may come with a default row or without one; either way the table ends up with the
  // row of this network and no second one is added.
  if (options.IsEmpty())
    options.Append();
  else
    options.Edit();
  options.FieldByName(QStringLiteral("NETID")).SetAsInteger(networkId);
  options.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(RecTypeLive);
  options.FieldByName(QStringLiteral("CHANGE_ID")).SetAsString(CurrentUserId());
  options.FieldByName(QStringLiteral("VERSION")).SetAsFloat(CurrentDataVersion());
  // A new network starts with no result items chosen, stored as the result selection
  // stores an empty one: the item count less one (-1) as a little-endian int32, in the
  // layout of row version 13.
  options.FieldByName(QStringLiteral("RES_SELECTION")).SetAsBytes(QByteArray("\xff\xff\xff\xff", 4));
  // Replaces the data version set above, so that the posted row carries the version that goes with
  // the layout of its blob.
  options.FieldByName(QStringLiteral("VERSION")).SetAsFloat(ResultSelectionVersion);
  options.FieldByName(QStringLiteral("RECDATE")).SetAsDate(QDate::currentDate());
  options.Post();
}

} // namespace

int FirstFreeWorkingNetworkId(const TDatabase &working) {
  // A network id counts as used when its NT table exists. That table is shared by the network's
  // states, so state 0 serves for the name.
  return FirstFreeWorkingId([&](int id) { return working.TableExists(WorkingTableName(K::NT, id, 0)); });
}

int FirstFreeWorkingStateId(const TDatabase &working, int networkId) {
  // The NT table cannot tell the states apart, so the element table, which each state has for
  // itself, is tested.
  return FirstFreeWorkingId(
      [&](int id) { return working.TableExists(WorkingTableName(K::ED, networkId, id)); });
}

// Builds the list without running anything. The steps read the ids through this when they run,
// after the first of them has chosen the network id, so that one has to stay in front.
std::vector<TStep> TNetworkStateLoader::NewNetworkSteps() {
  struct TTemplateStep {
    K Kind;
    int Code;
  };
  // The step code tells which template failed: GR, second in the list, reports
  // StepNewNetworkTemplate + 1. SR and ER report the same codes as in a normal load.
  static constexpr TTemplateStep Templates[] = {
      {K::NT, StepNewNetworkTemplate},     {K::GR, StepNewNetworkTemplate + 1},
      {K::TX, StepNewNetworkTemplate + 2}, {K::ED, StepNewNetworkTemplate + 3},
      {K::VO, StepNewNetworkTemplate + 4}, {K::SS, StepNewNetworkTemplate + 5},
      {K::SR, StepSummaryTemplate},        {K::ER, StepElementResultsTemplate}};
  std::vector<TStep> steps;
  steps.push_back(RaisingStep(0, [this] { SetIds(FirstFreeWorkingNetworkId(WorkingDatabase()), BaseStateId); }));
  for (const TTemplateStep &t : Templates) {
    steps.push_back({t.Code, [this, t] {
                       return CopyTemplate(t.Kind, FNetworkText, IsStateKeyedKind(t.Kind) ? FStateText : QString(),
                                           t.Code);
                     }});
  }
  // The open NT table is handed from step to step. Each step holds a share of the pointer, because
  // this function has returned by the time they run.
  auto rows = std::make_shared<std::unique_ptr<TTable>>();
  // A failed new network leaves no working table of its id behind.
  steps[1].CleanUp = [this, rows] {
    // The exclusive cursor is closed before the tables are deleted, as an open NT table would
    // stand in the way of its own deletion.
    rows->reset();
    DiscardWorkingTables(FNetworkId, FStateId, true);
  };
  steps.push_back(RaisingStep(StepNewNetworkOpen, [this, rows] {
    *rows = std::make_unique<TTable>(WorkingDatabase(), WorkingTableName(K::NT, FNetworkId, FStateId));
    (*rows)->SetExclusive(true);
    (*rows)->Open();
  }));
  steps.push_back(
      RaisingStep(StepNewNetworkRow, [this, rows] { AppendNewNetworkRow(**rows, FNetworkId, RecTypeNetwork); }));
  steps.push_back(RaisingStep(StepNewStateRow, [this, rows] {
    AppendNewNetworkRow(**rows, FNetworkId, RecTypeDataState);
    // Closed once both rows are in, so that the exclusive hold on the NT table does not outlast
    // the steps that need it.
    rows->reset();
  }));
  steps.push_back(RaisingStep(StepNewStateRow, [this] { MakeElementTableIndex(FNetworkId, FStateId); }));
  steps.push_back(RaisingStep(StepNewStateRow, [this] { AddNewViewingOptions(FNetworkId); }));
  return steps;
}

// Runs the steps and, on failure, shows two messages: first the failure itself, then message 14
// with the step number. The first goes out directly and not through Told, since the step number is
// recorded here even when it is 0.
bool TNetworkStateLoader::CreateNewNetwork() {
  FFailedStep = 0;
  const Result<void> made = RunSteps(NewNetworkSteps());
  if (made)
    return true;
  // A step with a message of its own (a template copy) tells what failed; the new
  // network's message tells at which step, with the error text when no other message has.
  const TStepFailure &failure = made.Failure();
  FFailedStep = failure.Step;
  ShowStepFailure(failure);
  ShowMessageTextArgs(2, 2000, 14, QString::number(failure.Step), {},
                      failure.Message.Number == 0 ? failure.Text : QString());
  return false;
}

// Each table is re-keyed with one statement, so a row never meets its own new key. A
// failure is told by the stage it was reached at: the network rows, the graphics, then
// the viewing options and the tables after them.
std::vector<TStep> TNetworkStateLoader::NewNetworkRekeySteps(int newId, int stateId, bool keepElementResults) {
  const auto table = [newId](K kind) { return WorkingTableName(kind, newId, BaseStateId); };
  const auto exec = [](const QString &sql, const QString &name, std::vector<std::pair<QString, int>> parameters) {
    ExecWorkingStatement(sql, name, parameters);
  };
  const std::vector<std::pair<QString, int>> newIdOnly = {{QStringLiteral("NewID"), newId}};
  const std::vector<std::pair<QString, int>> ofState = {{QStringLiteral("State"), stateId}};
  return {
      RaisingStep(0,
                  [=] {
                    // The other states' rows have to go before the ids are changed. Copying state
                    // 5 of a network that also has state 3 deletes the row of 3, then gives the
                    // network's row and that of 5 state 0. In the opposite order both states would
                    // be 0 and row 5 would be deleted too.
                    exec(QStringLiteral("DELETE FROM %1 WHERE RECTYPE = 2 AND STATEID <> :State"), table(K::NT),
                         ofState);
                    exec(QStringLiteral("UPDATE %1 SET NETID = :NewID, STATEID = 0, PSTATE = 0"), table(K::NT),
                         newIdOnly);
                  },
                  LoadMessage(32)),
      RaisingStep(0, [=] { exec(QStringLiteral("UPDATE %1 SET NETID = :NewID"), table(K::GR), newIdOnly); },
                  LoadMessage(33)),
      RaisingStep(0,
                  [=] {
                    exec(QStringLiteral("UPDATE %1 SET NETID = :NewID"), table(K::VO), newIdOnly);
                    // Text of the network as a whole survives, as does that of the copied state;
                    // text of other states and the rows of type 3 are left out. This again comes
                    // before the state ids become 0.
                    exec(QStringLiteral(
                             "DELETE FROM %1 WHERE (RECTYPE = 2 AND STATEID <> :State) OR RECTYPE = 3"),
                         table(K::TX), ofState);
                    exec(QStringLiteral("UPDATE %1 SET NETID = :NewID, STATEID = 0"), table(K::TX), newIdOnly);
                    // The element rows keep the state ids of the copied state's chain.
                    exec(QStringLiteral("UPDATE %1 SET NETID = :NewID"), table(K::ED), newIdOnly);
                    // The table holds the set-ups of every state, so without this deletion set-ups
                    // of two states could end up with the same key once both have state 0.
                    exec(QStringLiteral("DELETE FROM %1 WHERE STATEID <> :State"), table(K::SS), ofState);
                    exec(QStringLiteral("UPDATE %1 SET NETID = :NewID, STATEID = 0"), table(K::SS), newIdOnly);
                    // Element results are either re-keyed or dropped as a whole; the summaries
                    // below are re-keyed in both cases.
                    if (keepElementResults)
                      exec(QStringLiteral("UPDATE %1 SET NETID = :NewID, STATEID = 0"), table(K::ER), newIdOnly);
                    else
                      exec(QStringLiteral("DELETE FROM %1"), table(K::ER), {});
                    exec(QStringLiteral("UPDATE %1 SET NETID = :NewID, STATEID = 0"), table(K::SR), newIdOnly);
                  },
                  LoadMessage(35)),
  };
}

// Copies the eight working tables of the state under a free network id and re-keys them as a
// network with one base state. The caller's ids change only on success, and the steps rely on
// that, since they read the source ids by reference.
bool TNetworkStateLoader::CopyAsNewNetwork(int &networkId, int &stateId, bool keepElementResults) {
  int newId = 0;
  std::vector<TStep> steps = {
      RaisingStep(0, [&] { newId = FirstFreeWorkingNetworkId(WorkingDatabase()); }, LoadMessage(32))};
  for (K kind : {K::NT, K::GR, K::ED, K::TX, K::VO, K::SS, K::SR, K::ER})
    steps.push_back({0, [&, kind] { return CopyWorkingTable(kind, networkId, stateId, newId, BaseStateId); }});
  // The re-key steps are built inside the step and not beforehand, because newId is still 0 while
  // this list is being put together.
  steps.push_back({0, [&] { return RunSteps(NewNetworkRekeySteps(newId, stateId, keepElementResults)); }});
  if (!Told(RunSteps(steps)))
    return false;
  networkId = newId;
  stateId = BaseStateId;
  return true;
}

namespace {

// A copy of the state's row of the working NT table as the row of the new state, whose
// parent it is; false when the network has no row for the state.
bool AppendChildStateRow(int networkId, int stateId, int newState) {
  TTable rows(WorkingDatabase(), WorkingTableName(K::NT, networkId, stateId));
  rows.SetIndexFieldNames(NetworkRowsOrder);
  rows.Open();
  if (!rows.FindKey({networkId, stateId, RecTypeDataState}))
    return false;
  // Read out before Append, which moves the cursor to the new, empty row.
  std::vector<QVariant> values;
  for (int i = 0; i < rows.FieldCount(); ++i)
    values.push_back(rows.Fields(i).Value());
  rows.Append();
  for (int i = 0; i < rows.FieldCount(); ++i)
    rows.Fields(i).SetValue(values[size_t(i)]);
  // Overwrites two of the copied fields: state 5 copied as state 8 gives a row with STATEID 8 and
  // PSTATE 5. The name and record type stay those of the parent.
  rows.FieldByName(QStringLiteral("STATEID")).SetAsInteger(newState);
  rows.FieldByName(QStringLiteral("PSTATE")).SetAsInteger(stateId);
  rows.Post();
  return true;
}

} // namespace

// Makes a child of the given state within the same network. Nothing is stored in the network
// database, and stateId moves to the new state only when everything has succeeded.
bool TNetworkStateLoader::CopyAsNewDataState(int networkId, int &stateId) {
  constexpr TMessageRef copyFailed{5, 2000, 211};
  int newState = 0;
  bool copied = false;
  std::vector<TStep> steps = {
      RaisingStep(0, [&] { newState = FirstFreeWorkingStateId(WorkingDatabase(), networkId); }, copyFailed)};
  // Just the tables a state has for itself are copied. NT, GR, TX and VO are shared by the
  // network, and the new state adds no more than a row to NT.
  for (K kind : {K::ED, K::ER, K::SS, K::SR})
    steps.push_back({0, [&, kind] { return CopyWorkingTable(kind, networkId, stateId, networkId, newState); }});
  steps.push_back(RaisingStep(
      0,
      [&] {
        // A missing row for the source state raises nothing and is kept in the flag, so this case
        // returns false below without a message.
        copied = AppendChildStateRow(networkId, stateId, newState);
        // A new state starts without results, whether or not its row could be made.
        for (K kind : {K::ER, K::SR})
          ExecWorkingStatement(QStringLiteral("DELETE FROM %1"), WorkingTableName(kind, networkId, newState), {});
      },
      copyFailed));
  if (!Told(RunSteps(steps)) || !copied)
    return false;
  stateId = newState;
  return true;
}
