#include "network/Network.h"

#include "network/Element.h"
#include "network/Elements.h"
#include "network/DocumentPassRows.h"
#include "network/NetUtils.h"
#include "network/NetworkDatabaseCheck.h"
#include "network/NetworkKey.h"
#include "network/NeutralEarthRows.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "network/core/ElementColl.h"

#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/NetLibrary.h"
#include "foundation/NetworkRowMarkers.h"
#include "foundation/ProgramSettings.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkIds.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/HotspotCollection.h"
#include "network/core/SegmentColl.h"
#include "office/foundation/qvRegistry.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "platform/tables/Transaction.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>
#include <QVariant>

#include <set>
#include <tuple>
#include <vector>
#include <utility>

namespace {

bool &LoadingFlag() {
  static bool loading = false;
  return loading;
}

const TVoltageLevels *&CurrentLevels() {
  static const TVoltageLevels *levels = nullptr;
  return levels;
}

TLibraryReselector &Reselector() {
  static TLibraryReselector reselector;
  return reselector;
}

const QString CRLF = QStringLiteral("\r\n");

// The kinds whose elements keep their graphics in every data state even where the state has
// no live row for them, and whose sequence numbers are never used twice.
bool IsAttachedKind(int32_t typecode) {
  return typecode == tcTapChanger || typecode == tcSwitch || typecode == tcProtectionDevice;
}

// Type codes above this one denote elements embedded in others.
constexpr int32_t LastPlainTypecode = 127;

// The stop of the element pass at a live row without its graphics row.
struct TMissingGraphics {};

int32_t IntOf(TDataSet &row, const char *field) { return int32_t(row.FieldByName(field).AsInteger()); }

// What the element pass reads of every element row, found once per table.
const char *const ElementRowFields[] = {"TYPECODE", "SEQNO", "RECTYPE", "CONTROL", "NETID"};
enum { erTypecode, erSeqNo, erRecType, erControl, erNetId };
int32_t IntOf(TField *const *fields, int field) { return int32_t(fields[field]->AsInteger()); }


// A network table as a statement names it; a name that is no table of the database is
// refused as the network's own error.
QString NetworkTableInSql(const QString &database, const QString &tableName) {
  try {
    return SqlIdentifier(TSession::Default().Database(database), tableName);
  } catch (const EDBEngineError &e) {
    throw ENetwork(e.Message());
  }
}

// A library name without a folder lies in the network database folder.
QString WithNetworkFolder(const QString &name) {
  if (name.isEmpty() || !LibraryPathPart(name).isEmpty())
    return name;
  return AddTrailingBackslash(ProgramSettings.NetDBPath) + name;
}

// Whether the network's first graphics row holds no stored document level, as the rows of a
// network whose levels were never worked out do; a table that cannot tell is taken to hold none.
bool NoDocumentLevelStored(int32_t netId) {
  try {
    TQuery query(WorkingDBAlias);
    query.SetSQL(QStringList{QStringLiteral("SELECT DocListState"),
                             QStringLiteral("FROM %1").arg(NetworkTableInSql(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, netId))),
                             QStringLiteral("WHERE NETID = %1 ORDER BY TYPECODE, SEQNO LIMIT 1").arg(netId)});
    query.Open();
    const bool none = query.IsEmpty() || query.FieldByName(QStringLiteral("DocListState")).IsNull();
    query.Close();
    return none;
  } catch (const std::exception &) {
    return true;
  }
}

} // namespace

TGraphicsRowWalk::TGraphicsRowWalk(TTable &graphics)
    : FTable(graphics), FNet(graphics.FieldByName(QStringLiteral("NETID"))),
      FType(graphics.FieldByName(QStringLiteral("TYPECODE"))), FSeq(graphics.FieldByName(QStringLiteral("SEQNO"))),
      FPhase(graphics.FieldByName(QStringLiteral("PHASE"))), FRecType(graphics.FieldByName(QStringLiteral("RECTYPE"))) {
  graphics.First();
}

bool TGraphicsRowWalk::Find(int32_t netId, int32_t typecode, int32_t seqNo, TPick pick) {
  const TKey key{netId, typecode, seqNo};
  // An element asked for again or out of order, or a cursor that others have moved since,
  // is sought; otherwise a few rows ahead are walked to and a row further on is sought, so
  // that a few elements among many are found without reading the rows between them.
  const bool moved = FAsked && (FTable.Eof() != FLeftAtEnd || FTable.Bookmark() != FLeftAt);
  // The key of the row the cursor stands on, read again only after the cursor moves.
  TKey at{};
  bool atKnown = false;
  const auto current = [&] {
    if (!atKnown) {
      at = Current();
      atKnown = true;
    }
    return at;
  };
  if (moved || (FAsked && key <= FLast)) {
    FTable.FindNearest({netId, typecode, seqNo});
    atKnown = false;
  }
  for (int walked = 0; !FTable.Eof() && current() < key; ++walked) {
    if (walked < 8)
      FTable.Next();
    else
      FTable.FindNearest({netId, typecode, seqNo});
    atKnown = false;
  }
  const bool found = !FTable.Eof() && current() == key;
  if (found && pick != TPick::First) {
    const qint64 first = FTable.Bookmark();
    const auto wanted = [&] {
      return pick == TPick::FirstLive ? FRecType.AsInteger() >= RecTypeLive
                                      : FPhase.AsInteger() == 0 && FRecType.AsInteger() == RecTypeLive;
    };
    while (!FTable.Eof() && current() == key && !wanted()) {
      FTable.Next();
      atKnown = false;
    }
    if (FTable.Eof() || current() != key) {
      FTable.GotoBookmark(first);
      at = key;
      atKnown = true;
    }
  }
  FLast = key;
  FAsked = true;
  FLeftAtEnd = FTable.Eof();
  FLeftAt = FTable.Bookmark();
  return found;
}

TGraphicsRowWalk::TKey TGraphicsRowWalk::Current() {
  return {int32_t(FNet.AsInteger()), int32_t(FType.AsInteger()), int32_t(FSeq.AsInteger())};
}

namespace {

// "Debug Control" of the product key; its bit value 2 has the database check show how many
// minor errors it found.
int DebugControlSetting() {
  TqvRegistry reg(pkLocalMachine, raRead);
  if (!reg.OpenKeyReadOnly(QLatin1String(QelCompanyKey) + QLatin1String(TKavroRegistry::ProductKeyName)))
    return 0;
  return reg.ReadInteger(QStringLiteral("Debug Control"), 0);
}

void ShowDatabaseErrors() {
  ShowInfoMessage(QStringList{QStringLiteral("One or more database errors have been detected. "), QString(),
                              QStringLiteral("Some of these errors may be corrected by saving"),
                              QStringLiteral("the network as a new network and then reloading."), QString(),
                              QStringLiteral("If the problem should persist, please use the Zip"),
                              QStringLiteral("Database function, found under the Database menu,"),
                              QStringLiteral("and send the resulting zip archive to KAVRO Support.")}
                      .join(CRLF));
}

void ShowFormatted(int type, int context, int number, const QStringList &values, const QString &extra = {}) {
  int count = 0;
  QString text = FormatMessageText(type, context, number, values, count);
  if (!extra.isEmpty())
    text += QLatin1Char(' ') + extra;
  ShowInfoMessage(text);
}

} // namespace

bool NetworkLoading() { return LoadingFlag(); }
void SetNetworkLoading(bool value) { LoadingFlag() = value; }
void SetLibraryReselector(TLibraryReselector reselector) { Reselector() = std::move(reselector); }
const TVoltageLevels *CurrentVoltageLevels() { return CurrentLevels(); }
void SetCurrentVoltageLevels(const TVoltageLevels *levels) { CurrentLevels() = levels; }

TNetwork::TNetwork(int32_t slotIndex, int32_t netId)
    : ViewingOptions(std::make_unique<TViewingOptions>()), UserDefinedFields(std::make_unique<TUserDefinedFieldMgr>()),
      NetId(netId), VoltageLevels(std::make_unique<TVoltageLevels>()), Segments(std::make_unique<TSegmentColl>()),
      SlotIndex(slotIndex) {
  VoltageLevels->LoadForNetwork(NetId);
  ViewingOptions->LoadForNetwork(NetId);
  VoltageLevelKey = std::make_unique<TNetworkKey_VoltageLevel>(*VoltageLevels, WorkingTableName(TNetworkTableKind::NT, NetId));
  UserDefinedFields->Load(WorkingTableName(TNetworkTableKind::NT, NetId));
}

TNetwork::~TNetwork() {
  if (CurrentVoltageLevels() == VoltageLevels.get())
    SetCurrentVoltageLevels(nullptr);
  DrawRecords.reset();
  // The key refers to the levels, so it goes first.
  VoltageLevelKey.reset();
  VoltageLevels.reset();
  ViewingOptions.reset();
  Segments.reset();
  UserDefinedFields.reset();
}

void TNetwork::SaveViewingOptions() { ViewingOptions->Save(NetId); }

void TNetwork::StepProgress() {
  if (FProgress)
    FProgress->Step();
}

bool TNetwork::Load(THeaderCollection &headers, TProtLinkColl &links, bool &modified, int32_t stateId,
                    THotspotCollection &hotspots) {
  const bool saved = NetId < FirstWorkingId;
  if (saved && !CheckLibraries(WorkingDBAlias, WorkingTableName(TNetworkTableKind::NT, NetId),
                               WorkingTableName(TNetworkTableKind::ED, NetId, stateId), modified)) {
    DatabaseErrors = true;
    return false;
  }
  // The document pass of a saved network without stored levels takes the element rows as the
  // check read them; one with them has no pass to read for.
  std::optional<TDocPassElementRows> checkedRows;
  if (CheckNetworkDatabase(NetId, stateId, TSession::Default().Database(WorkingDBAlias), DebugControlSetting(),
                           saved && NoDocumentLevelStored(NetId) ? &checkedRows : nullptr))
    DatabaseErrors = false;
  else {
    ShowDatabaseErrors();
    DatabaseErrors = true;
  }

  if (saved)
    SetNetworkLoading(true);
  TTable texts(WorkingDBAlias, WorkingTableName(TNetworkTableKind::TX, NetId));
  TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetId));
  TTable elements(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, NetId, stateId));
  bool result = false;
  bool progressStarted = false;
  int32_t rowType = 0, rowSeqNo = 0;
  // The voltage key's busbars are gathered by the element pass, as the rows stand before the
  // handlers write to them.
  std::optional<TNetworkKey_VoltageLevel::TBusbarVoltages> busbarVoltages;
  bool keyBuilt = false;
  try {
    elements.SetIndexName(QString::fromLatin1(ElementIndexName));
    // Each kind's handler reads a few of the element rows' many fields.
    elements.SetReadFieldsOnDemand(true);
    graphics.SetReadFieldsOnDemand(true);
    if (!Loaded) {
      DrawRecords = std::make_unique<TDrawRecordCollection>();
      busbarVoltages.emplace();
    }
    texts.Open();
    graphics.Open();
    elements.Open();
    if (FProgress) {
      FProgress->Start(QStringLiteral("Loading Data"), elements.RecordCount() + texts.RecordCount());
      progressStarted = true;
    }
    // What the handlers write back while loading (defaults of new fields, repaired point
    // lists) goes to disk once, at the end, instead of once per element. Deferred: the
    // write lock is taken only when a handler writes, and handlers write through the
    // cursors they are given, so the load never waits on itself.
    TTransaction writes({&texts, &graphics, &elements}, TTransaction::TLock::Deferred);
    // Generators and windings look up their neutral earths among rows read once.
    const TNeutralEarthRows neutralEarths(elements);
    LoadTexts(headers, hotspots, texts, elements, stateId);
    SetCurrentVoltageLevels(VoltageLevels.get());
    // Each element's graphics row is found by walking the graphics table beside the element
    // rows, which come in the same order.
    TGraphicsRowWalk graphicsRows(graphics);
    // Tap changers, switches and protection devices deleted in this state.
    TDelElmColl deleted;
    // The document pass of a saved network takes the graphics rows this pass chose rather
    // than reading the table again.
    std::optional<TDocPassGathered> gathered;
    if (saved)
      gathered.emplace(graphics, std::move(checkedRows));
    // A network whose first record holds a stored level has no document pass; the rows still
    // to come cannot put a record before it.
    const auto levelsStored = [&] {
      const TDrawElementRec *first = DrawRecords->Count() > 0 ? DrawRecords->GetItem(0) : nullptr;
      return first && first->DocListState != -1 &&
             std::pair(first->Typecode, first->SeqNo) < std::pair(rowType, rowSeqNo);
    };
    TField *const *rowFields = elements.FieldsByName(ElementRowFields);
    for (elements.First(); !elements.Eof(); elements.Next()) {
      rowType = IntOf(rowFields, erTypecode);
      rowSeqNo = IntOf(rowFields, erSeqNo);
      if (busbarVoltages && rowType == tcBusbar)
        busbarVoltages->Add(elements);
      LoadElementRow(headers, links, hotspots, elements, graphics, graphicsRows, deleted,
                     gathered ? &*gathered : nullptr);
      if (gathered && levelsStored())
        gathered.reset();
      StepProgress();
    }
    rowType = rowSeqNo = 0;
    if (busbarVoltages && busbarVoltages->Usable())
      VoltageLevelKey->Rebuild(*busbarVoltages);
    else if (busbarVoltages)
      VoltageLevelKey->Rebuild(elements.TableName());
    keyBuilt = true;
    RunLoadPasses(headers, links, hotspots, elements, graphics, modified, stateId, gathered ? &*gathered : nullptr);
    writes.Commit();
    AddHiddenHeaders(headers);
    Loaded = true;
    result = true;
  } catch (const TMissingGraphics &) {
    ShowFormatted(2, 4000, 5, {QString::number(rowType), QString::number(rowSeqNo)});
  } catch (const std::exception &e) {
    ShowFormatted(2, 4000, 6, {MessageOf(e), QString::number(rowSeqNo), QString::number(rowType)});
  }
  // A pass that stopped part way leaves the key listing the whole table, as it would be after
  // a load that went through.
  if (busbarVoltages && !keyBuilt)
    try {
      VoltageLevelKey->Rebuild(elements.TableName());
    } catch (const std::exception &) {
      // The load's failure has been shown.
    }
  SetNetworkLoading(false);
  texts.Close();
  elements.Close();
  graphics.Close();
  if (progressStarted)
    FProgress->End();
  return result;
}

void TNetwork::LoadTexts(THeaderCollection &headers, THotspotCollection &hotspots, TTable &texts, TTable &elements,
                         int32_t stateId) {
  TElement *handler = ElementHandler(tcText);
  try {
    for (texts.First(); !texts.Eof(); texts.Next()) {
      const int32_t recType = IntOf(texts, "RECTYPE");
      const bool shown =
          recType == RecTypeNetworkText || (recType == RecTypeStateText && IntOf(texts, "STATEID") == stateId);
      if (shown && handler)
        handler->LoadElement(texts, elements, Extent, !Loaded, headers, *DrawRecords, hotspots);
      StepProgress();
    }
  } catch (const std::exception &e) {
    ShowFormatted(2, 4000, 3, {}, MessageOf(e));
  }
}

void TNetwork::LoadElementRow(THeaderCollection &headers, TProtLinkColl &links, THotspotCollection &hotspots,
                              TTable &elements, TTable &graphics, TGraphicsRowWalk &graphicsRows,
                              TDelElmColl &deleted, TDocPassGathered *gathered) {
  TField *const *fields = elements.FieldsByName(ElementRowFields);
  const int32_t typecode = IntOf(fields, erTypecode);
  if (typecode > LastPlainTypecode) {
    MarkEmbeddedElement(elements, headers);
    return;
  }
  TElement *handler = ElementHandler(typecode);
  if (!handler)
    return;
  const int32_t seqNo = IntOf(fields, erSeqNo);
  const bool deletedRow = IntOf(fields, erRecType) < RecTypeLive;
  const bool killedRow = IntOf(fields, erControl) < ControlUnchanged;
  const int32_t netId = IntOf(fields, erNetId);
  const bool hasGraphics = graphicsRows.Find(netId, typecode, seqNo,
                                             deletedRow ? TGraphicsRowWalk::TPick::First
                                                        : TGraphicsRowWalk::TPick::FirstLive);
  if (!hasGraphics && !killedRow)
    throw TMissingGraphics{};
  if (gathered && gathered->DocList && hasGraphics && !deletedRow)
    gathered->Graphics.Gather(netId, typecode, seqNo, *gathered->DocList);
  if (IsAttachedKind(typecode)) {
    // An element may hold several retired rows (one per phase and change).
    if (deletedRow || killedRow) {
      if (!deleted.Contains(typecode, seqNo))
        deleted.Add(typecode, seqNo);
      return;
    }
    if (deleted.Contains(typecode, seqNo))
      return;
  }
  // A killed row without graphics has nothing to be drawn from: the graphics table stands on
  // no row of it.
  if (!hasGraphics)
    return;
  if (handler->LoadElement(elements, graphics, Extent, !Loaded, headers, *DrawRecords, hotspots))
    handler->LoadProtectionLinks(elements, links);
}

void TNetwork::MarkEmbeddedElement(TTable &elements, THeaderCollection &headers) {
  const int32_t typecode = IntOf(elements, "TYPECODE");
  if (typecode % 256 != tcCable || IntOf(elements, "RECTYPE") < RecTypeLive)
    return;
  const int32_t seqNo = IntOf(elements, "SEQNO");
  TElementHeaderRec *parent = headers.FindElement(IntOf(elements, "PARENTTC"), seqNo);
  if (parent)
    parent->DashedConnection = IsElementRecordActive(WorkingDBAlias, elements.TableName(), typecode, seqNo) ? 1 : 0;
}

void TNetwork::AddHiddenHeaders(THeaderCollection &headers) {
  TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetId));
  graphics.SetReadOnly(true);
  graphics.Open();
  for (int32_t typecode : {tcTapChanger, tcSwitch, tcProtectionDevice}) {
    graphics.SetRange({NetId, typecode}, {NetId, typecode});
    for (graphics.First(); !graphics.Eof(); graphics.Next()) {
      if (IntOf(graphics, "RECTYPE") < RecTypeLive || IntOf(graphics, "CONTROL") < ControlUnchanged)
        continue;
      if (!DrawRecords->FindElement(typecode, IntOf(graphics, "SEQNO")))
        AddUndrawnHeader(graphics, headers);
    }
  }
  graphics.Close();
}

void TNetwork::BuildSegments() {
  DrawRecords->Walk([this](TDrawElementRec &rec) { Segments->AddElementSegments(rec); }, true);
}

bool TNetwork::CheckLibraries(const QString &database, const QString &networkTable, const QString &elementTable,
                              bool &modified) {
  modified = false;
  try {
    QString library1, library2;
    GetLibraryNames(database, networkTable, library1, library2);
    return CheckLibrary(database, networkTable, elementTable, 1, library1, modified) &&
           CheckLibrary(database, networkTable, elementTable, 2, library2, modified);
  } catch (const std::exception &) {
    // GetLibraryNames has shown the error.
    return false;
  }
}

bool TNetwork::CheckLibrary(const QString &database, const QString &networkTable, const QString &elementTable, int n,
                            const QString &name, bool &modified) {
  if (name.isEmpty())
    return true;
  const QString folder = LibraryPathPart(name);
  if (!folder.isEmpty() && QFileInfo::exists(name + QLatin1String(DataTableSuffix)))
    return true;
  // An archived network names its libraries by the marker folder; unzipped, they lie beside
  // the database, and the network is pointed at them there.
  if (folder == OverwrittenPathFolder) {
    const QString beside = WithoutMarkerFolder(name, ProgramSettings.NetDBPath.Text());
    if (QFileInfo::exists(beside + QLatin1String(DataTableSuffix))) {
      UpdateNetworkTable(database, networkTable, n, beside);
      modified = true;
      return true;
    }
  }
  const QString shown = DoubleAmpersands(folder == OverwrittenPathFolder ? LibraryFilePart(name) : name);
  if (!ConfirmYesNo(QStringLiteral("Unable to locate the following library:") + CRLF + CRLF + shown + CRLF + CRLF +
                    QStringLiteral("Would you like to select another?")))
    return false;
  if (!Reselector()) {
    ShowErrorText(QStringLiteral("No library can be selected here; the network cannot be loaded."));
    return false;
  }
  QString chosenFolder, chosenFile;
  if (!Reselector()(database, networkTable, elementTable, n, chosenFolder, chosenFile))
    return false;
  UpdateNetworkTable(database, networkTable, n, AddTrailingBackslash(chosenFolder) + chosenFile);
  modified = true;
  return true;
}

void TNetwork::GetLibraryNames(const QString &database, const QString &networkTable, QString &library1,
                               QString &library2) {
  try {
    TQuery query(database);
    query.SetSQL(QStringList{QStringLiteral("SELECT LIBRARY_1, LIBRARY_2"),
                             QStringLiteral("FROM %1").arg(NetworkTableInSql(database, networkTable)),
                             QStringLiteral("WHERE (RECTYPE=1)")});
    query.Open();
    library1 = WithNetworkFolder(query.FieldByName(QStringLiteral("LIBRARY_1")).AsString().trimmed());
    library2 = WithNetworkFolder(query.FieldByName(QStringLiteral("LIBRARY_2")).AsString().trimmed());
    query.Close();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetwork.GetLibraryNames"), QString(), MessageOf(e));
    throw;
  }
}

QString TNetwork::LibraryName(int n) {
  try {
    if (n != 1 && n != 2)
      throw ENetwork(QStringLiteral("There is no library %1; a network has libraries 1 and 2").arg(n));
    TQuery query(WorkingDBAlias);
    query.SetSQL(QStringList{QStringLiteral("SELECT LIBRARY_%1 AS LibName").arg(n),
                             QStringLiteral("FROM %1").arg(NetworkTableInSql(WorkingDBAlias, WorkingTableName(TNetworkTableKind::NT, NetId))),
                             QStringLiteral("WHERE (RECTYPE=1)")});
    query.Open();
    const QString name = query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("LibName")).AsString().trimmed();
    query.Close();
    return WithNetworkFolder(name);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetwork.LibraryName"), QString(), MessageOf(e));
    throw;
  }
}

void TNetwork::UpdateNetworkTable(const QString &database, const QString &networkTable, int n,
                                  const QString &fileName) {
  try {
    if (n != 1 && n != 2)
      throw ENetwork(QStringLiteral("There is no library %1; a network has libraries 1 and 2").arg(n));
    TQuery query(database);
    query.SetSQL(QStringList{QStringLiteral("UPDATE %1").arg(NetworkTableInSql(database, networkTable)),
                             QStringLiteral("SET Library_%1=:FileName").arg(n), QStringLiteral("WHERE (RECTYPE=1)")});
    query.ParamByName(QStringLiteral("FileName")).SetAsString(fileName);
    query.ExecSQL();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TNetwork.UpdateNetworkTable"), QString(), MessageOf(e));
    throw;
  }
}

void TNetwork::LoadStudyTexts(THeaderCollection &headers, int32_t studyStage, int32_t studySeq, int32_t studyType,
                              int32_t stateId, THotspotCollection &hotspots) {
  TTable texts(WorkingDBAlias, WorkingTableName(TNetworkTableKind::TX, NetId));
  TTable elements(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, NetId, stateId));
  TElement *handler = ElementHandler(tcText);
  try {
    texts.SetFilter(QStringLiteral("Stateid = %1 and Rectype = %2 and Studytype = %3")
                        .arg(stateId)
                        .arg(RecTypeResultsText)
                        .arg(studyType));
    texts.SetFiltered(true);
    texts.Open();
    elements.Open();
    if (!DrawRecords)
      DrawRecords = std::make_unique<TDrawRecordCollection>();
    for (texts.First(); handler && !texts.Eof(); texts.Next())
      if (IntOf(texts, "STUDYSEQ") == studySeq && IntOf(texts, "STUDYSTAGE") == studyStage)
        handler->LoadElement(texts, elements, Extent, !Loaded, headers, *DrawRecords, hotspots);
  } catch (const std::exception &e) {
    ShowFormatted(2, 4000, 2, {}, MessageOf(e));
  }
  texts.Close();
  elements.Close();
  texts.SetFiltered(false);
  texts.SetFilter(QString());
}

void TNetwork::DeleteStudyTexts(THeaderCollection &headers, int32_t stateId, int32_t studyType, int32_t studySeq,
                                int32_t studyStage) {
  std::vector<int32_t> texts;
  for (int i = headers.IndexOfFirstTypeCode(tcText); i >= 0 && i < headers.Count(); ++i) {
    const TElementHeaderRec &h = *headers.GetItem(i);
    if (h.Typecode != tcText)
      break;
    if (h.TextRecType == RecTypeResultsText && h.TextStateId == stateId && h.TextStudyType == studyType &&
        h.TextStudySeq == studySeq && h.TextStudyStage == studyStage)
      texts.push_back(h.SeqNo);
  }
  for (int32_t seqNo : texts) {
    headers.Remove(tcText, seqNo);
    if (DrawRecords)
      DrawRecords->Remove(tcText, seqNo);
  }
}

void TNetwork::FormClose() {
  if (SlotIndex < 1 || SlotIndex > NetworkSlotCount)
    return;
  std::unique_ptr<TNetwork> &slot = NetworkSlots()[size_t(SlotIndex - 1)];
  if (slot.get() == this)
    slot.reset();
}

std::array<std::unique_ptr<TNetwork>, NetworkSlotCount> &NetworkSlots() {
  static std::array<std::unique_ptr<TNetwork>, NetworkSlotCount> held;
  return held;
}

bool TNetwork::HasWorkingStateOne() const {
  return QFileInfo::exists(AddTrailingBackslash(ProgramSettings.WorkFolder) +
                           WorkingTableName(TNetworkTableKind::ED, NetId, 1));
}

bool TNetwork::AskMasterTable(const std::function<bool(TTable &)> &finding, int32_t stateId, int foundMessage,
                              int errorMessage, bool showMessage) {
  const bool newNetwork = NetId >= FirstWorkingId;
  TTable master(QString(NetworkDBAlias), ProgramSettings.NetworkDBFile.Text() + QStringLiteral("_NT.DB"));
  bool found = false;
  try {
    master.SetReadOnly(true);
    master.Open();
    master.SetRange({NetId}, {NetId});
    for (master.First(); !found && !master.Eof(); master.Next())
      found = finding(master);
    found = found || (newNetwork && stateId == BaseStateId && HasWorkingStateOne());
    if (found && showMessage)
      ShowInfoMessage(GetMessageText(5, 2000, foundMessage));
  } catch (const std::exception &e) {
    ShowFormatted(5, 2000, errorMessage, {}, MessageOf(e));
    found = true;
  }
  master.Close();
  return found;
}

bool TNetwork::HasOtherDataStates(int32_t stateId, bool showMessage) {
  return AskMasterTable(
      [stateId](TTable &row) {
        return IntOf(row, "RECTYPE") == RecTypeDataState && IntOf(row, "STATEID") != stateId;
      },
      stateId, 201, 203, showMessage);
}

bool TNetwork::StateHasDependants(int32_t stateId, bool showMessage) {
  const bool readMaster = stateId < FirstWorkingId;
  return AskMasterTable(
      [stateId, readMaster](TTable &row) {
        if (!readMaster || IntOf(row, "RECTYPE") != RecTypeDataState)
          return false;
        return stateId == BaseStateId ? IntOf(row, "STATEID") > BaseStateId : IntOf(row, "PSTATE") == stateId;
      },
      stateId, 200, 202, showMessage);
}

bool TNetwork::CopyDrawRecords(const TDrawRecordCollection &source) {
  try {
    auto copy = std::make_unique<TDrawRecordCollection>();
    source.Walk([&copy](TDrawElementRec &rec) { copy->Insert(std::make_unique<TDrawElementRec>(rec)); }, true);
    DrawRecords = std::move(copy);
    Loaded = true;
    return true;
  } catch (const std::exception &e) {
    ShowFormatted(2, 2000, 36, {}, MessageOf(e));
    return false;
  }
}

QPoint TNetwork::GetExtent() const { return Extent + QPoint(50, 50); }

void TNetwork::GetTextCount(int &count, int32_t &nextSeqNo) {
  TTable texts(WorkingDBAlias, WorkingTableName(TNetworkTableKind::TX, NetId));
  texts.SetReadOnly(true);
  texts.Open();
  count = texts.RecordCount();
  texts.Last();
  nextSeqNo = texts.IsEmpty() ? 1 : IntOf(texts, "SEQNO") + 1;
  texts.Close();
}

void TNetwork::CountElements(int32_t typecode, const THeaderCollection &headers, int32_t &firstFree, int &count) {
  if (typecode == tcText) {
    GetTextCount(count, firstFree);
    return;
  }
  const bool hideable = typecode == tcTapChanger || typecode == tcSwitch || typecode == tcProtectionDevice ||
                        typecode == tcNeutralEarth;
  count = 0;
  firstFree = 0;
  if (!DrawRecords)
    return;
  for (int i = DrawRecords->IndexOfFirstTypeCode(typecode);
       i >= 0 && i < DrawRecords->Count() && DrawRecords->GetItem(i)->Typecode == typecode; ++i) {
    const TDrawElementRec &rec = *DrawRecords->GetItem(i);
    const TElementHeaderRec *header = headers.FindElement(typecode, rec.SeqNo);
    if (!header)
      continue;
    // A trip unit's symbol is always hidden; it counts when it has a library key.
    const bool counts = !hideable || !header->SymbolHidden ||
                        (typecode == tcProtectionDevice && IsTripUnitSubclass(rec.ModelKind) && rec.AvrFlag);
    if (!counts)
      continue;
    ++count;
    if (firstFree == 0 && rec.SeqNo > count)
      firstFree = count;
  }
  if (firstFree == 0)
    firstFree = count + 1;
}

int32_t TNetwork::NextSequenceNumber(int32_t typecode, const THeaderCollection &headers, int32_t stateId, int &count) {
  try {
    if (typecode == tcNeutralEarth) {
      TTable elements(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, NetId, stateId));
      elements.SetReadOnly(true);
      elements.SetIndexName(QString::fromLatin1(ElementIndexName));
      elements.Open();
      elements.SetRange({typecode}, {typecode});
      elements.Last();
      const int32_t next = elements.IsEmpty() ? 1 : IntOf(elements, "SEQNO") + 1;
      elements.SetFilter(QStringLiteral("RECTYPE = 0"));
      elements.SetFiltered(true);
      count = elements.RecordCount();
      elements.Close();
      return next;
    }
    if (typecode == tcText) {
      int32_t next = 0;
      GetTextCount(count, next);
      return next;
    }
    int32_t firstFree = 0;
    CountElements(typecode, headers, firstFree, count);
    TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetId));
    graphics.SetReadOnly(true);
    graphics.Open();
    graphics.SetRange({NetId, typecode}, {NetId, typecode});
    if (IsAttachedKind(typecode)) {
      // Numbers of these kinds are never used twice, not even after a deletion.
      graphics.Last();
      return graphics.IsEmpty() ? 1 : IntOf(graphics, "SEQNO") + 1;
    }
    int32_t next = 1;
    for (graphics.First(); !graphics.Eof(); graphics.Next()) {
      const int32_t seqNo = IntOf(graphics, "SEQNO");
      if (seqNo > next)
        break;
      if (seqNo == next)
        ++next;
    }
    return next;
  } catch (const std::exception &e) {
    if (typecode == tcNeutralEarth)
      ShowErrorText(MessageOf(e));
    else
      ShowFormatted(2, 5000, 41, {ElementTypeName(typecode, 0)}, MessageOf(e));
    return 0;
  }
}

namespace {

// Writes the graphics rows of the records whole, as their handlers write them, each into the
// element's row or a new one; the records must come in key order. Returns those written.
std::vector<TDrawElementRec *> WriteWholeGraphicsRows(TTable &graphics, TTable &texts, int32_t netId,
                                                      const std::vector<TDrawElementRec *> &records,
                                                      const THeaderCollection &headers) {
  std::vector<TDrawElementRec *> written;
  if (records.empty())
    return written;
  TGraphicsRowWalk rows(graphics);
  for (TDrawElementRec *rec : records) {
    const TElementHeaderRec *header = headers.FindElement(rec->Typecode, rec->SeqNo);
    TElement *handler = ElementHandler(rec->Typecode);
    if (!header || !handler)
      continue;
    TTable &table = rec->Typecode == tcText ? texts : graphics;
    const bool found = rec->Typecode == tcText ? texts.Locate(QStringLiteral("NETID;SEQNO"), {netId, rec->SeqNo})
                                               : rows.Find(netId, rec->Typecode, rec->SeqNo, TGraphicsRowWalk::TPick::LiveOfPhaseZero);
    found ? table.Edit() : table.Append();
    handler->SaveGraphicsRecord(table, *rec, netId, *header);
    table.Post();
    written.push_back(rec);
  }
  return written;
}

} // namespace

void TNetwork::SaveGraphics(const THeaderCollection &headers) {
  TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetId));
  TTable texts(WorkingDBAlias, WorkingTableName(TNetworkTableKind::TX, NetId));
  graphics.Open();
  texts.Open();
  std::vector<TDrawElementRec *> changed, written;
  DrawRecords->Walk(
      [&](TDrawElementRec &rec) {
        if (rec.Changed)
          changed.push_back(&rec);
      },
      true);
  {
    // One transaction per table: a failure part way leaves the stored graphics and the
    // changed flags as they were, so nothing is lost and the next save writes it all.
    TTransaction work({&texts, &graphics});
    written = WriteWholeGraphicsRows(graphics, texts, NetId, changed, headers);
    work.Commit();
  }
  for (TDrawElementRec *rec : written)
    rec->Changed = 0;
  graphics.Close();
  texts.Close();
  ViewingOptions->Save(NetId);
  VoltageLevelKey->Save(NetId);
  UserDefinedFields->Save(NetId);
}

void TNetwork::SaveMovedGraphics(const std::vector<TDrawElementRec *> &placed, const std::vector<TDrawElementRec *> &whole,
                                 const THeaderCollection &headers) {
  TTable graphics(WorkingDBAlias, WorkingTableName(TNetworkTableKind::GR, NetId));
  TTable texts(WorkingDBAlias, WorkingTableName(TNetworkTableKind::TX, NetId));
  graphics.Open();
  texts.Open();
  // The placed records by the fields their kinds place them with: one statement each.
  struct TPlacedGroup {
    std::vector<const char *> Fields;
    std::vector<TDrawElementRec *> Records;
  };
  std::vector<TPlacedGroup> groups;
  std::vector<TDrawElementRec *> rest = whole, written;
  // Sized for the whole block once: its lists run to tens of thousands of records.
  written.reserve(placed.size() + whole.size());
  std::vector<std::pair<const char *, TSqlValue>> placement;
  const auto sameFields = [&](const TPlacedGroup &group) {
    return std::equal(group.Fields.begin(), group.Fields.end(), placement.begin(), placement.end(),
                      [](const char *a, const auto &b) { return std::strcmp(a, b.first) == 0; });
  };
  // In key order, the rows are met in the order the file keeps them: each update finds its
  // pages where the one before left them.
  std::vector<TDrawElementRec *> byKey = placed;
  std::sort(byKey.begin(), byKey.end(), [](const TDrawElementRec *a, const TDrawElementRec *b) {
    return std::pair(a->Typecode, a->SeqNo) < std::pair(b->Typecode, b->SeqNo);
  });
  for (TDrawElementRec *rec : byKey) {
    TElement *handler = ElementHandler(rec->Typecode);
    if (rec->Typecode == tcText || !handler || !headers.FindElement(rec->Typecode, rec->SeqNo)) {
      rest.push_back(rec);
      continue;
    }
    handler->GraphicsPlacement(*rec, placement, false);
    auto group = std::find_if(groups.begin(), groups.end(), sameFields);
    if (group == groups.end()) {
      group = groups.insert(groups.end(), TPlacedGroup());
      for (const auto &field : placement)
        group->Fields.push_back(field.first);
      group->Records.reserve(placed.size());
    }
    group->Records.push_back(rec);
  }
  {
    TTransaction work({&texts, &graphics});
    for (const TPlacedGroup &group : groups) {
      QStringList names;
      for (const char *name : group.Fields)
        names << QLatin1String(name);
      names << QStringLiteral("CONTROL");
      const std::vector<char> found =
          graphics.WriteKeyedRows(names, group.Records.size(), [&](size_t i, std::vector<TSqlValue> &row) {
            const TDrawElementRec &rec = *group.Records[i];
            ElementHandler(rec.Typecode)->GraphicsPlacement(rec, placement);
            for (auto &field : placement)
              row.push_back(std::move(field.second));
            for (const int32_t value : {1, NetId, rec.Typecode, rec.SeqNo, 0, RecTypeLive})
              row.push_back(TSqlValue::FromInt(value));
          });
      for (size_t i = 0; i < found.size(); ++i)
        (found[i] ? written : rest).push_back(group.Records[i]);
    }
    // A record without its live row yet, or with changes of its own from before, is written
    // whole, as the diagram's save writes it.
    std::sort(rest.begin(), rest.end(), [](const TDrawElementRec *a, const TDrawElementRec *b) {
      return std::pair(a->Typecode, a->SeqNo) < std::pair(b->Typecode, b->SeqNo);
    });
    rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
    const std::vector<TDrawElementRec *> wholeWritten = WriteWholeGraphicsRows(graphics, texts, NetId, rest, headers);
    written.insert(written.end(), wholeWritten.begin(), wholeWritten.end());
    work.Commit();
  }
  for (TDrawElementRec *rec : written)
    rec->Changed = 0;
}
