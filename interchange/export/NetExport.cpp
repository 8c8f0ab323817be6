/*
 * Writes one data state of a network to a file, as XML or as text records. The constructor copies
 * the network's rows into temporary tables in the work folder and loads the settings, voltage
 * levels and user defined fields; Export then writes the sections in a fixed order from those
 * copies. Element rows are read in passes, one table entry per kind or variant, and handed to
 * exporter objects made from the factories given to RegisterExporter, so registration has to come
 * before Export. FContext is the state shared with the exporters: output file, format, table
 * names, identifiers and library keys. Elements that cannot be written collect in FNotExported,
 * which also holds back the elements that depend on them and is listed at the end.
 */
#include "interchange/export/NetExport.h"

#include "components/foundation/ColourConversions.h"
#include "components/foundation/FontStyles.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibraryReadScope.h"
#include "foundation/MarkupWriter.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "interchange/export/ExpCommon.h"
#include "interchange/export/ExportFile.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/NetExpText.h"
#include "interchange/export/NetExportLibInfo.h"
#include "interchange/export/NetExportObjects.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/DataStateChain.h"
#include "netdb/core/NetworkTemplates.h"
#include "network/NetworkKey.h"
#include "network/UserDefinedFields.h"
#include "network/ViewingOptions.h"
#include "network/VoltageLevels.h"
#include "office/foundation/DelimitedString.h"
#include "office/foundation/KavroMonitor.h"
#include "platform/tables/BatchMove.h"
#include "platform/tables/DBEngineError.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/settings/core/ProtDevSettingColl.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <tuple>
#include <vector>

using K = TNetworkTableKind;

// One pass over the elements of a kind. The conditions are the program's own text; every
// value that comes from the data is bound.
struct TNetExport::TPass {
  // The element type the pass reads; when ReadTypeCodes found no row of this type, the pass opens
  // no query.
  int TypeCode;
  // Starts with AND, as it is appended to a WHERE clause, and names its columns without the alias:
  // ExportPass puts "e." before each INTVAL.
  const char *Condition; // more of the WHERE clause, or empty
  const char *Order;     // the ORDER BY column, or empty
  const char *Exporter;  // the exporter's kind, or empty when ByColumn chooses it
  // A row whose PARENTTC and PARENTSEQ name an element in FNotExported is left out too. This works
  // only if the parent's pass comes earlier in the table.
  bool ParentCheck;
  const char *ByColumn = "";      // the column whose value names the exporter in ByValue
  const char *SkipColumn = "";    // rows with SkipValue in this column are left out...
  int SkipValue = 0;
  const char *SkipMessage = "";   // ...and the first one tells the user once
  const char *PassMessage = "";   // no row is exported: the user is told once, when there are rows
};

namespace {

const char *const ControlledShuntsMessage = "Your network contains controlled shunts. This type of shunt is not exported.";
const char *const WindTurbinesMessage =
    "Your network contains wind turbine generators. This type of element is not exported.";

// The exporter kind for a protection device by its INTVAL1, for the pass that chooses its exporter
// row by row: 13 gives "TNetExp_ARC". A value missing here puts the element on the list of those
// not exported.
const std::map<int, QString> &ProtectionExporters() {
  static const std::map<int, QString> exporters = {{11, "fuse"},        {12, "TNetExp_IR"},   {13, "TNetExp_ARC"},
                                                   {14, "TNetExp_DAR"}, {15, "TNetExp_MCCB"}, {16, "TNetExp_MCB"}};
  return exporters;
}

QString LongRule() {
  return QStringLiteral("!") + QString(46, u'=');
}

// The file name of a temporary table in the work folder: "GR" becomes "GR_TempExport.DB".
QString TempTableName(const QString &code) {
  return code + QStringLiteral("_TempExport.DB");
}

// The query is returned unopened, so that the caller can still bind parameters or make it
// unidirectional before Open.
std::unique_ptr<TQuery> Query(const TDatabase &db, const QString &sql) {
  auto query = std::make_unique<TQuery>(db);
  query->SetSQL(sql);
  return query;
}

// Moves the rows of a query into a table, a row with the table's key replacing the one there.
void MoveRows(TDataSet &source, TTable &target) {
  TBatchMove move(source, target, TBatchMode::batAppendUpdate);
  move.SetAbortOnKeyViol(true);
  move.Execute();
}

} // namespace

// The order of the steps matters: the table names are set first, CreateTempTables fills the tables
// under those names, and the objects loaded after it are given the copied NT table.
TNetExport::TNetExport(const QString &dbName, const QString &dbFolder, const QString &workFolder, int netId, int stateId)
    : FDbName(dbName), FDbFolder(dbFolder), FNetId(netId), FStateId(stateId), FContext(TDatabase(workFolder)) {
  FContext.NetId = netId;
  // Only the element table's name carries the network and state numbers. The other three names are
  // the same for each export, so a work folder can serve only one exporter object at a time.
  FContext.EdTempTable = TempTableName(QStringLiteral("ED") + WorkingTableId(netId) + WorkingTableId(stateId));
  FContext.GrTempTable = TempTableName(QStringLiteral("GR"));
  FContext.NtTempTable = TempTableName(QStringLiteral("NT"));
  FContext.TxTempTable = TempTableName(QStringLiteral("TX"));
  // Two key lists, for libraries 1 and 2, at indexes 0 and 1. This object owns them; the context
  // holds plain pointers that are valid only as long as it lives.
  for (int library = 0; library < 2; ++library) {
    FLibKeys[library] = std::make_unique<TExport_LibKeyList>();
    FContext.LibKeys[library] = FLibKeys[library].get();
  }
  // Has to run before the loads below: the library information, voltage levels and user defined
  // fields are all given the name of the NT copy made here.
  CreateTempTables();
  FLibInfo = std::make_unique<TNetExport_LibInfo>(FContext.Work, FContext.NtTempTable, FDbFolder, FLibKeys[0].get(),
                                                  FLibKeys[1].get());
  FContext.LibInfo = FLibInfo.get();
  FViewingOptions = std::make_unique<TViewingOptions>();
  // Unlike the voltage levels and user defined fields, the viewing options are loaded from the
  // network database itself, not from the copy.
  FViewingOptions->LoadFromDatabase(FDbName, TDatabase(FDbFolder), FNetId);
  FContext.ViewingOptions = FViewingOptions.get();
  FVoltageLevels = std::make_unique<TVoltageLevels>();
  FVoltageLevels->LoadFromNetworkTable(FContext.NtTempTable, FContext.Work.Folder());
  FUdfManager = std::make_unique<TUserDefinedFieldMgr>();
  FUdfManager->Load(FContext.NtTempTable, FContext.Work.Folder());
  FContext.UdfManager = FUdfManager.get();
}

// Defined here, where the owned types are complete, as unique_ptr needs them to be when it
// deletes.
TNetExport::~TNetExport() = default;

// Keeps the factory only; Export makes a new exporter from it on each run. Registering a kind
// again replaces its factory, and a kind registered while an export runs is first used by the next
// one.
void TNetExport::RegisterExporter(const QString &kind, TExporterFactory factory) {
  FFactories[kind] = std::move(factory);
}

// The library number counts from 1, the array from 0: library 2 is FLibKeys[1]. The number is not
// checked, so it must be 1 or 2.
TExport_LibKeyList &TNetExport::LibKeys(int library) {
  return *FLibKeys[library - 1];
}

// Makes the four temporary tables from the network templates and then fills them. All four have to
// exist before the first row is copied.
void TNetExport::CreateTempTables() {
  const TDatabase network(FDbFolder);
  const struct {
    K Kind;
    QString Name;
    // Used only in the error message, to tell which of the tables failed.
    QString Step;
  } tables[] = {{K::ED, FContext.EdTempTable, QStringLiteral("CreateTempEDTable")},
                {K::GR, FContext.GrTempTable, QStringLiteral("CreateTempGRTable")},
                {K::NT, FContext.NtTempTable, QStringLiteral("CreateTempNTTable")},
                {K::TX, FContext.TxTempTable, QStringLiteral("CreateTempTXTable")}};
  for (const auto &table : tables) {
    try {
      // A table left by an earlier export in the same folder goes first, so that its rows do not
      // mix with those of this state.
      FContext.Work.DeleteTable(table.Name);
      FContext.Work.CreateTableFromTemplate(table.Name, TemplateFolder() + NetworkTemplateFileName(table.Kind), true);
    } catch (const EDBEngineError &) {
      // The user gets one message naming the step. The exception is then passed on, so the
      // constructor fails and no exporter object is left with half its tables.
      ShowOnce(QStringLiteral("TNetExport.%1: Error copying templates.").arg(table.Step));
      throw;
    }
  }
  // The element table is not filled by the range copy below, because a state's elements are merged
  // from a chain of data states rather than read from one block of rows.
  FillElementTable();
  // The network's rows, by the range of its key, whose key leads with NETID: the move then
  // copies them in one statement from file to file, no row passing through a cursor.
  const auto fill = [&](const QString &target, K kind, const QString &condition) {
    TTable source(network, FDbName + u'_' + NetworkTableKindCode(kind) + QStringLiteral(".DB"));
    source.SetReadOnly(true);
    source.Open();
    source.SetRange({FNetId}, {FNetId});
    // The filter works on top of the key range: for the graphics table only this network's rows
    // with RECTYPE 0 are copied. An empty condition copies the whole range.
    if (!condition.isEmpty()) {
      source.SetFilter(condition);
      source.SetFiltered(true);
    }
    TTable table(FContext.Work, target);
    table.SetExclusive(true);
    table.Open();
    MoveRows(source, table);
  };
  fill(FContext.GrTempTable, K::GR, QStringLiteral("RECTYPE = 0"));
  // No filter here: WriteHeaderRecord needs both the network's row (state 0, record type 1) and
  // the state's row (record type 2) from this copy.
  fill(FContext.NtTempTable, K::NT, QString());
  fill(FContext.TxTempTable, K::TX, QStringLiteral("RECTYPE > 0"));
}

// Collects the chain of states that starts at FStateId and merges their element rows into the
// temporary table. Each link of the chain comes from the PSTATE column of a state's header row.
void TNetExport::FillElementTable() {
  const TDatabase network(FDbFolder);
  TTable headers(network, FDbName + QStringLiteral("_NT.DB"));
  headers.SetReadOnly(true);
  headers.Open();
  const std::vector<int> chain = DataStateChain(FStateId, [&](int state) -> std::optional<int> {
    // Record type 2 is the row of a data state, the same one the header record is written from. A
    // state without such a row gives no parent, so the callback returns no value.
    if (!headers.FindKey({FNetId, state, 2}))
      return std::nullopt;
    return headers.FieldByName("PSTATE").AsInteger();
  });
  // The copy keeps the element index of the template, the network tables' own: the rows of
  // a network database holding the network alone come with their index entries, and only a
  // merge row by row makes it unique.
  TTable target(FContext.Work, FContext.EdTempTable);
  target.SetExclusive(true);
  target.Open();
  TTable source(network, FDbName + QStringLiteral("_ED.DB"));
  source.SetReadOnly(true);
  source.Open();
  MergeDataStateChain(source, target, FNetId, chain);
}

// Messages are compared by their whole text. Export empties the set when it starts, so a text is
// shown at most once per export but can appear again in the next.
void TNetExport::ShowOnce(const QString &text) {
  if (FShown.contains(text))
    return;
  FShown.insert(text);
  MessageBoxService().Ask({TMessageKind::Information, {}, text});
}

// Runs one export; the object can be used again afterwards, since the results of the last run are
// reset first. The progress pointer may be null, and includeTableInfo has an effect only for XML.
// An error on the way leaves by exception, before Commit is reached.
void TNetExport::Export(const QString &fileName, const QString &libFileName, TExportProgress *progress,
                        bool includeTableInfo) {
  // Decides from the file name whether the output is XML. It is a scope object, so it has to live
  // until the method ends and is made before anything is formatted.
  const TXmlLocaleScope locale(fileName);
  // The protection devices' models read their libraries and busbars through one opening each,
  // which keeps its read for the whole export: the export writes none of the files it reads.
  const TLibraryReadScope libraries(true);
  FContext.IsXml = locale.IsXml();
  // The extents grow with each exported text and element and give the canvas size at the end; left
  // over from a previous run they would make the canvas too large.
  FMaxX = 0;
  FMaxY = 0;
  FNotExported.clear();
  FNotices.clear();
  FShown.clear();
  FContext.Ids = TExportIdCollection();
  FContext.ProtDevLabels.reset();
  // Needed by PrepareProtectionData and by each pass, so it must run before both.
  ReadTypeCodes();
  ReadGraphicsKeys();
  // Whatever ends the export, the setting texts go and the working tables made for them too.
  struct TCleanUp {
    TNetExport &Export;
    // Runs on a normal return as well as on an exception. Objects are destroyed in reverse order,
    // so the output file and the read hold declared below are gone before the working tables are
    // deleted.
    ~TCleanUp() { Export.CleanUp(); }
  } cleanUp{*this};
  // Only the XML output gets the protection settings. The call has to stay before the read hold
  // below, because it may create working tables and change an index.
  if (FContext.IsXml)
    PrepareProtectionData();
  // From here the export only reads: its queries take their files once, not at each opening.
  const TQuery::TReadHold hold;
  TExportFile file(fileName, FContext.IsXml);
  // The Write methods and the exporters reach the output through this pointer, so it is set before
  // the first exporter is made.
  FContext.File = &file;
  // The exporters are made anew for each run, once the context holds this run's format, file and
  // protection settings.
  FExporters.clear();
  for (const auto &[kind, factory] : FFactories)
    FExporters[kind] = factory(FContext);

  int level = 0;
  QString start;
  {
    // The inner block ends the stream's life, which flushes it; without that, the string could
    // still be incomplete when its lines are added below.
    QTextStream stream(&start);
    WriteXmlFileStart(FContext.IsXml ? 1 : 0, stream, level, QStringLiteral("network_data_file"),
                      QStringLiteral("network_data_file"));
  }
  file.AddLines(start);
  if (includeTableInfo && FContext.IsXml)
    WriteTableInfo(level);
  // All identifiers are given out before the first element is written, so they do not depend on
  // the order of the passes.
  BuildIdCollection();
  BuildCableWithstandCollection();
  WriteHeaderRecord(libFileName, level);
  WriteAppearanceSettings(level);
  WriteResultSettings(level);
  WriteVoltageLevelTable(level);
  WriteVoltageLevelKey(level);
  WriteUserDefinedFieldDefinitions(level);
  if (progress) {
    // The maximum counts all text and element rows beforehand, with two COUNT queries; without a
    // progress object they are not run.
    progress->SetMax(TotalRecordCount());
    progress->SetPosition(0);
  }
  WriteTextDataRecords(level);
  WriteElementDataRecords(progress, level);
  if (FContext.IsXml) {
    // Has to come after the texts and elements, as only then are the largest coordinates known.
    WriteCanvasInfo(level);
    QString end;
    QTextStream stream(&end);
    WriteXmlFileEnd(1, stream, level, QStringLiteral("network_data_file"));
    // The stream is still alive here, so its buffer is flushed by hand before the string is used.
    stream.flush();
    file.AddLines(end);
  }
  // The last step that touches the file: everything must have been added before it.
  file.Commit();
  // The file is a local object, so the pointer would dangle once this method returns.
  FContext.File = nullptr;
  FExporters.clear();
}

// Every row of the graphics copy is the state's network's, of record type 0: its key index
// alone gives the elements that have one.
void TNetExport::ReadGraphicsKeys() {
  FGraphicsKeys.clear();
  TTable graphics(FContext.Work, FContext.GrTempTable);
  graphics.SetReadOnly(true);
  graphics.Open();
  // The key values arrive in the order of the column names given: key[0] is the type code and
  // key[1] the sequence number, the order ExportElementKey takes them in.
  graphics.ScanIntegers({QStringLiteral("TYPECODE"), QStringLiteral("SEQNO")},
                        [&](qint64, const std::vector<int> &key) { FGraphicsKeys.insert(ExportElementKey(key[0], key[1])); });
}

// The types that occur in the state's own element rows (RECTYPE 0). A single query here saves
// opening a query for each pass whose type is missing.
void TNetExport::ReadTypeCodes() {
  FTypeCodes.clear();
  auto kinds = Query(FContext.Work, QStringLiteral("SELECT DISTINCT TYPECODE FROM %1 WHERE RECTYPE = 0")
                                        .arg(SqlIdentifier(FContext.Work, FContext.EdTempTable)));
  for (kinds->Open(); !kinds->Eof(); kinds->Next())
    FTypeCodes.insert(kinds->FieldByName("TYPECODE").AsInteger());
}

// The settings are read as the setting report reads them: from the state's working tables.
// A state that is not open gets them for the export, its network table only when the network
// has none, so that an open network's own tables are never replaced or deleted.
void TNetExport::PrepareProtectionData() {
  // A state with neither switches nor protection devices needs no settings, so no working table is
  // made for it.
  if (!FTypeCodes.count(tcSwitch) && !FTypeCodes.count(tcProtectionDevice))
    return;
  const TDatabase working = TSession::Default().Database(WorkingDBAlias);
  const QString ed = WorkingTableName(K::ED, FNetId, FStateId);
  const QString nt = WorkingTableName(K::NT, FNetId);
  // An existing working table means that the state is open; it is then used as it stands and not
  // noted for deletion.
  if (!working.TableExists(ed)) {
    FContext.Work.CopyTable(FContext.EdTempTable, working, ed, false);
    // The name is kept only for a table made here: CleanUp deletes the tables whose names are set,
    // and an open state's table must never be among them.
    FEdWorkTable = ed;
    // The export's copy keeps the network tables' element index; a working table has it unique.
    TTable copy(working, ed);
    // The index is rebuilt on the table itself, so it is opened for this use alone.
    copy.SetExclusive(true);
    copy.Open();
    MakeElementIndexUnique(copy);
    // Checked separately, because the network table is shared by the states of a network: another
    // state may be open although this one is not.
    if (!working.TableExists(nt)) {
      FContext.Work.CopyTable(FContext.NtTempTable, working, nt, false);
      FNtWorkTable = nt;
    }
  }
  // Made last, since the collection works on the working tables that the steps above put in place.
  FProtDevSettings = std::make_unique<TProtDevSettingColl>(FNetId, -1, FStateId);
  FContext.ProtDevSettings = FProtDevSettings.get();
}

// Works from the users down to the data: first the context's pointer, then the collection it
// points to, then the tables the collection read. Calling it with nothing prepared does no harm,
// as empty names are passed over.
void TNetExport::CleanUp() {
  FContext.ProtDevSettings = nullptr;
  FProtDevSettings.reset();
  for (QString *table : {&FEdWorkTable, &FNtWorkTable}) {
    if (table->isEmpty())
      continue;
    // A failed delete is logged and not passed on: the call comes from a destructor, and an
    // exception leaving one would end the program. The second table is still tried.
    try {
      TSession::Default().Database(WorkingDBAlias).DeleteTable(*table);
    } catch (const Exception &e) {
      KavroMonitor().SendString(QStringLiteral("TNetExport.CleanUp: %1").arg(e.Message()), 0);
    }
    // Cleared even after a failed delete, so that a later export does not take the old name for a
    // table of its own.
    table->clear();
  }
}

// The identifiers are given in the order of the element index (type code, sequence number,
// phase), which decides the element that keeps a name several share. The rows are read as they
// are stored and put in that order here: far cheaper than a walk of the index that looks up
// each row's name.
void TNetExport::BuildIdCollection() {
  // Types above 14 get no identifier; among them are the wind turbine generators (15), which are
  // not exported.
  auto query = Query(FContext.Work, QStringLiteral("SELECT TYPECODE, SEQNO, PHASE, ELEMENT_NAME FROM %1 NOT INDEXED "
                                                   "WHERE TYPECODE <= 14 AND RECTYPE = 0")
                                        .arg(SqlIdentifier(FContext.Work, FContext.EdTempTable)));
  query->SetUnidirectional(true);
  struct TNamed {
    int TypeCode, SeqNo, Phase;
    QString Name;
  };
  std::vector<TNamed> rows;
  query->Open();
  // The fields are looked up once. Each reference follows the query's current row, which saves
  // four searches by name per row.
  TField &typeCode = query->FieldByName("TYPECODE");
  TField &seqNo = query->FieldByName("SEQNO");
  TField &phase = query->FieldByName("PHASE");
  TField &name = query->FieldByName("ELEMENT_NAME");
  for (; !query->Eof(); query->Next())
    rows.push_back({typeCode.AsInteger(), seqNo.AsInteger(), phase.AsInteger(), name.AsString()});
  // Compares type code first, then sequence number, then phase: (3, 7, 1) comes before (3, 7, 2),
  // and both before (4, 1, 1).
  std::sort(rows.begin(), rows.end(), [](const TNamed &a, const TNamed &b) {
    return std::tie(a.TypeCode, a.SeqNo, a.Phase) < std::tie(b.TypeCode, b.SeqNo, b.Phase);
  });
  FContext.Ids.Reserve(qsizetype(rows.size()));
  // The phase only decides the order and is not passed on: the rows of an element with several
  // phases are all added under the same type code and sequence number.
  for (const TNamed &row : rows)
    FContext.Ids.Add(row.TypeCode, row.SeqNo, row.Name);
}

// Whether each cable key's library data make a whole withstand characteristic. A cable without
// a key has none.
void TNetExport::BuildCableWithstandCollection() {
  // Fills a map from cable key to a yes or no, so that a library entry is read once however many
  // cables use it.
  FContext.CableWithstand.clear();
  auto query = Query(FContext.Work, QStringLiteral("SELECT LIBKEY1, KEY1LIB, KEY1CODE FROM %1 WHERE TYPECODE = 3 AND "
                                                   "RECTYPE = 0")
                                        .arg(SqlIdentifier(FContext.Work, FContext.EdTempTable)));
  for (query->Open(); !query->Eof(); query->Next()) {
    const int library = query->FieldByName("KEY1LIB").AsInteger();
    const int code = query->FieldByName("KEY1CODE").AsInteger();
    // Whoever looks up the map has to build the key in the same way: the first 12 characters of
    // LIBKEY1 in capitals, then library and code. Keys that differ only in case or after the
    // twelfth character share an entry when library and code match.
    const std::tuple<QString, int, int> key{query->FieldByName("LIBKEY1").AsString().left(12).toUpper(), library, code};
    if (FContext.CableWithstand.count(key))
      continue;
    bool whole = false;
    // Without a library or a code nothing is looked up, but the key still gets an entry, with the
    // value false.
    if (library > 0 && code > 0) {
      TWithstandCurve_Cable curve;
      // LocateKey finds the library row and the curve loads itself from it; Defined then tells
      // whether the data were enough for a curve.
      curve.LoadLibraryData(FLibInfo->LocateKey(library, code));
      whole = curve.Defined;
    }
    FContext.CableWithstand[key] = whole;
  }
}

void TNetExport::WriteTextDataRecords(int level) {
  auto query = Query(FContext.Work, QStringLiteral("SELECT * FROM %1 ORDER BY SEQNO")
                                        .arg(SqlIdentifier(FContext.Work, FContext.TxTempTable)));
  query->Open();
  // A network without texts gets no section at all, not even an empty pair of tags.
  if (query->Eof())
    return;
  TNetExp_Text text(FContext);
  if (FContext.IsXml)
    FContext.File->Add(MarkupOpenTag(level, QStringLiteral("text_data_record")));
  for (; !query->Eof(); query->Next()) {
    // In XML the records stand one level inside the section's tag; the text format has no such
    // tag, so the level stays the same.
    text.ExportRecord(*query, level + (FContext.IsXml ? 1 : 0));
    FMaxX = std::max(FMaxX, text.GetMaxX());
    FMaxY = std::max(FMaxY, text.GetMaxY());
  }
  if (FContext.IsXml)
    FContext.File->Add(MarkupCloseTag(level, QStringLiteral("text_data_record")));
}

// Writes the names, system base and frequency, library file and layout version, then the load flow
// parameters, which come from the same state row.
void TNetExport::WriteHeaderRecord(const QString &libFileName, int level) {
  // Returns an opened query on the one header row wanted; the caller tests Eof to see whether the
  // row exists.
  const auto row = [&](int state, int recType) {
    auto query = Query(FContext.Work, QStringLiteral("SELECT * FROM %1 WHERE STATEID = :S AND RECTYPE = :R")
                                          .arg(SqlIdentifier(FContext.Work, FContext.NtTempTable)));
    query->ParamByName(QStringLiteral("S")).SetAsInteger(state);
    query->ParamByName(QStringLiteral("R")).SetAsInteger(recType);
    query->Open();
    return query;
  };
  const auto state = row(FStateId, 2);
  const auto network = row(0, 1);
  // Both rows are required. Stopping here avoids a file whose header would lack its names and base
  // values.
  if (state->Eof() || network->Eof())
    throw ENetExport(QStringLiteral("Network %1 has no row for data state %2").arg(FNetId).arg(FStateId));
  const QString stateName = state->FieldByName("NAME").AsString();
  const QString netName = network->FieldByName("NAME").AsString();
  // Written with 15 significant digits, about what a double holds, so that the value survives
  // being read back.
  const QString base = FloatToGeneral(state->FieldByName("BASE").AsFloat(), 15);
  const QString freq = FloatToGeneral(state->FieldByName("FREQ").AsFloat(), 15);
  // The conversion cuts off decimals: a stored 400.7 is written as 400.
  const int txBase = int(network->FieldByName("EXVAL4").AsFloat());
  const QFileInfo lib(libFileName);
  // The header names the version of the layout the records are written in, by which the
  // network import reads them (the transformer base voltage of the header, 3.9.10); the
  // program's own version number does not follow that numbering.
  const QString version = QStringLiteral("3.9.10");
  TExportFile &file = *FContext.File;
  if (FContext.IsXml) {
    file.Add(MarkupOpenTag(level, QStringLiteral("header_record")));
    // Without a library file libpath is written empty, not as a path made up of a trailing
    // backslash.
    const std::pair<const char *, QString> texts[] = {
        {"netname", netName}, {"statename", stateName},  {"sysbase", base},          {"sysfreq", freq},
        {"libfile", lib.fileName()}, {"libpath", libFileName.isEmpty() ? QString() : AddTrailingBackslash(lib.path())},
        {"version", version}};
    for (const auto &[name, value] : texts)
      file.Add(XmlTextElement(level + 1, QString::fromLatin1(name), value));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("txbasevoltage"), txBase));
    file.Add(MarkupCloseTag(level, QStringLiteral("header_record")));
  } else {
    const QString longRule = LongRule();
    // The records are joined with the list separator, while the format lines that describe them
    // always show commas.
    const QChar sep = ListSeparator();
    for (const QString &line :
         {longRule, QStringLiteral("! Data from..."), QStringLiteral("!   Data State: ") + stateName,
          QStringLiteral("!   Network: ") + netName, QStringLiteral("!   Database: ") + FDbName,
          QStringLiteral("!   Folder: ") + FDbFolder,
          QStringLiteral("!   Date: ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), longRule,
          QStringLiteral("!"), longRule, QStringLiteral("! Header record follows, using the following format..."),
          QStringLiteral("! Typecode,NetName,StateName,SysBase,SysFreq,LibName,Version,TxBaseVoltage"), longRule})
      file.Add(line);
    // Fields are told apart by position alone, so their order has to match the format line above.
    // The text header gives the library's file name but not its folder, which only XML has.
    file.Add(DoubleQuoteStr(QStringLiteral("KAVRO NETWORK IMPORT FILE")) + sep + DoubleQuoteStr(netName) + sep +
             DoubleQuoteStr(stateName) + sep + base + sep + freq + sep + DoubleQuoteStr(lib.fileName()) + sep +
             QStringLiteral("\"KAVRO V") + version + u'"' + sep + QString::number(txBase));
  }
  WriteLoadflowParameters(*state, level);
}

// A single table drives both formats, so a parameter added there appears in the XML elements, the
// text format line and the text record alike, in the same place in each.
void TNetExport::WriteLoadflowParameters(TDataSet &state, int level) {
  // Column is the name in the text format line, Field the database column and Element the XML tag.
  // Real tells whether the value keeps its decimals or is cut to a whole number.
  static const struct {
    const char *Column;
    const char *Field;
    const char *Element;
    bool Real;
  } values[] = {{"PMult", "PMULT", "pmult", true},          {"QMult", "QMULT", "qmult", true},
                {"ConvTol", "CONVTOL", "convtol", true},    {"OFlag", "OLFLAG", "oflag", true},
                {"LoVolts", "BUSLV", "lovolts", true},      {"HiVolts", "BUSHV", "hivolts", true},
                {"ItCount", "ITERCOUNT", "itcount", false}, {"TapSel", "AUTOTAP", "tapsel", false},
                {"LineRat", "RATINGSEL", "linerat", false}, {"UsePVvolt", "EXVAL1", "usepvvolt", false}};
  TExportFile &file = *FContext.File;
  if (FContext.IsXml) {
    file.Add(MarkupOpenTag(level, QStringLiteral("loadflow_parameter_record")));
    for (const auto &v : values)
      file.Add(v.Real ? XmlRealElement(level + 1, QString::fromLatin1(v.Element), {}, state.FieldByName(v.Field).AsFloat())
                      : XmlIntegerElement(level + 1, QString::fromLatin1(v.Element),
                                          int(state.FieldByName(v.Field).AsFloat())));
    file.Add(MarkupCloseTag(level, QStringLiteral("loadflow_parameter_record")));
    return;
  }
  QString format = QStringLiteral("! Typecode");
  QString record = DoubleQuoteStr(QStringLiteral("LoadflowParams"));
  for (const auto &v : values) {
    // Name and value are added in the same loop turn, which keeps the format line and the record
    // in step.
    format += u',' + QString::fromLatin1(v.Column);
    const double value = state.FieldByName(v.Field).AsFloat();
    record += ListSeparator() + (v.Real ? FloatToGeneral5(value) : QString::number(int(value)));
  }
  WriteTextRecord(QStringLiteral("! Loadflow parameters record follows, using the following format..."), format,
                  record);
}

// For the text format only. Adds six lines: an empty "!" line, a rule, the heading, the format, a
// second rule and the record. The first five start with "!", which sets them apart from the data;
// the caller has to supply that sign in heading and format.
void TNetExport::WriteTextRecord(const QString &heading, const QString &format, const QString &record) {
  for (const QString &line : {QStringLiteral("!"), LongRule(), heading, format, LongRule(), record})
    FContext.File->Add(line);
}

void TNetExport::WriteAppearanceSettings(int level) {
  const TViewingOptions &o = *FViewingOptions;
  // The order is part of the text format, where the flags carry no names; the XML loop writes the
  // same list with the names.
  const std::pair<const char *, bool> flags[] = {{"hilightisolated", o.GreyState},
                                                 {"dashedcables", o.CableStyle},
                                                 {"showpowerarrows", o.DirectionArrows},
                                                 {"showprotdirarrow", o.ProtTextLines},
                                                 {"showprotdirids", o.ProtMarker}};
  TExportFile &file = *FContext.File;
  if (FContext.IsXml) {
    file.Add(MarkupOpenTag(level, QStringLiteral("appearance_settings")));
    for (const auto &[name, value] : flags)
      file.Add(XmlBooleanElement(level + 1, QString::fromLatin1(name), value));
    const std::pair<const char *, int> sizes[] = {{"defbusthickness", o.DefBusThickness},
                                                  {"defbuslength", o.DefBusLength},
                                                  {"gridxspace", o.GridX},
                                                  {"gridyspace", o.GridY}};
    for (const auto &[name, value] : sizes)
      file.Add(XmlIntegerElement(level + 1, QString::fromLatin1(name), value));
    // The grid's visibility, colour and style are settings of the program and not of this network,
    // and only XML carries them.
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("gridvisible"), ProgramSettings.GridVisible));
    file.Add(XmlTextElement(level + 1, QStringLiteral("gridcolour"), ColourToHtmlHex(ProgramSettings.GridColour)));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("gridstyle"), ProgramSettings.GridStyle));
    file.Add(MarkupCloseTag(level, QStringLiteral("appearance_settings")));
    return;
  }
  QString record = DoubleQuoteStr(QStringLiteral("APPEARANCE_SETTINGS"));
  for (const auto &flag : flags)
    record += ListSeparator() + ExportYesNo(flag.second);
  // The text record has the grid spacing before the busbar sizes, the reverse of the XML order. It
  // has to follow the format line below, as the values are found by position.
  for (const int value : {o.GridX, o.GridY, o.DefBusThickness, o.DefBusLength})
    record += ListSeparator() + QString::number(value);
  WriteTextRecord(QStringLiteral("! Network appearance settings follow, using the following format..."),
                  QStringLiteral("! APPEARANCE_SETTINGS,HilightIsolated,DashedCables,ShowPowerArrows,ShowProtDirArrow,"
                                 "ShowProtDirID,GridXSpace,GridYSpace,DefBusThickness,DefBusLength"),
                  record);
}

// The result font's name is escaped in the XML: a name holding "&" or "<" would break it.
void TNetExport::WriteResultSettings(int level) {
  const TViewingOptions &o = *FViewingOptions;
  // The font style is stored as one number with a bit per style; both formats write bold and
  // italic as separate flags.
  const TFontStyles style = IntToFontStyles(o.ResultFontStyle);
  const bool bold = (style & fsBold) != 0;
  const bool italic = (style & fsItalic) != 0;
  TExportFile &file = *FContext.File;
  if (FContext.IsXml) {
    file.Add(MarkupOpenTag(level, QStringLiteral("result_settings")));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("numdps"), o.DecimalPlaces));
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("incsymbol"), o.IncludeSymbols));
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("incunits"), o.IncludeUnits));
    file.Add(XmlTextElement(level + 1, QStringLiteral("fontname"), o.ResultFontName));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("fontsize"), o.ResultFontSize));
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("bold"), bold));
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("italic"), italic));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("arcflashunits"), o.ArcFlashUnits));
    file.Add(MarkupCloseTag(level, QStringLiteral("result_settings")));
    return;
  }
  const QChar sep = ListSeparator();
  WriteTextRecord(QStringLiteral("! Network result settings follow, using the following format..."),
                  QStringLiteral("! RESULT_SETTINGS,NumDPs,IncSymbol,IncUnits,FontName,FontSize,Bold,Italic,ArcFlashUnits"),
                  DoubleQuoteStr(QStringLiteral("RESULT_SETTINGS")) + sep + QString::number(o.DecimalPlaces) + sep +
                      ExportYesNo(o.IncludeSymbols) + sep + ExportYesNo(o.IncludeUnits) + sep + DoubleQuoteStr(o.ResultFontName) +
                      sep + QString::number(o.ResultFontSize) + sep + ExportYesNo(bold) + sep + ExportYesNo(italic) + sep +
                      QString::number(o.ArcFlashUnits));
}

// Every level up to VoltageLevelCount is written, used or not, so a level's place in the list is
// its index.
void TNetExport::WriteVoltageLevelTable(int level) {
  TExportFile &file = *FContext.File;
  if (FContext.IsXml) {
    file.Add(MarkupOpenTag(level, QStringLiteral("voltage_level_table")));
    for (int i = 0; i < VoltageLevelCount; ++i) {
      const TVoltageLevelRec &l = FVoltageLevels->GetLevel(i);
      file.Add(MarkupOpenTag(level + 1, QStringLiteral("level")));
      file.Add(XmlRealElement(level + 2, QStringLiteral("voltage"), {}, l.Voltage));
      file.Add(XmlTextElement(level + 2, QStringLiteral("colour"), ColourToHtmlHex(l.Colour)));
      file.Add(MarkupCloseTag(level + 1, QStringLiteral("level")));
    }
    file.Add(MarkupCloseTag(level, QStringLiteral("voltage_level_table")));
    return;
  }
  // One long record, with two fields per level after the keyword: 10 levels make 1 + 2 x 10 = 21
  // fields.
  QString record = DoubleQuoteStr(QStringLiteral("VOLTAGE_LEVEL_TABLE"));
  for (int i = 0; i < VoltageLevelCount; ++i) {
    const TVoltageLevelRec &l = FVoltageLevels->GetLevel(i);
    record += ListSeparator() + FloatToGeneral5(l.Voltage) + ListSeparator() + ColourToHtmlHex(l.Colour);
  }
  WriteTextRecord(QStringLiteral("! Voltage levels follow, using the following format..."),
                  QStringLiteral("! VOLTAGE_LEVEL_TABLE,") + DoubleQuoteStr(QStringLiteral("followed by 10 sets of (Voltage, Colour)")),
                  record);
}

// The key is placed as the network keeps it and lists the levels of the state's live busbars;
// the text file gives only its place, so its levels are read for XML alone.
void TNetExport::WriteVoltageLevelKey(int level) {
  TNetworkKey_VoltageLevel key(*FVoltageLevels, FContext.NtTempTable, FContext.Work.Folder());
  TExportFile &file = *FContext.File;
  if (FContext.IsXml) {
    // Has to run before Count and GetItem are used, as it works out the entries from the state's
    // elements.
    key.Rebuild(FContext.EdTempTable, FContext.Work.Folder());
    file.Add(MarkupOpenTag(level, QStringLiteral("voltage_level_key")));
    file.Add(XmlBooleanElement(level + 1, QStringLiteral("visible"), key.Visible()));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("x"), key.GetLeft()));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("y"), key.GetTop()));
    file.Add(XmlTextElement(level + 1, QStringLiteral("fontname"), key.KeyFont().family()));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("fontsize"), key.KeyFont().pointSize()));
    file.Add(XmlIntegerElement(level + 1, QStringLiteral("numlevel"), key.Count()));
    for (int i = 0; i < key.Count(); ++i) {
      file.Add(MarkupOpenTag(level + 1, QStringLiteral("level")));
      file.Add(XmlIntegerElement(level + 2, QStringLiteral("voltlevindex"), key.GetItem(i).LevelIndex));
      file.Add(XmlTextElement(level + 2, QStringLiteral("caption"), key.GetItem(i).Caption));
      file.Add(MarkupCloseTag(level + 1, QStringLiteral("level")));
    }
    file.Add(MarkupCloseTag(level, QStringLiteral("voltage_level_key")));
    return;
  }
  const QChar sep = ListSeparator();
  WriteTextRecord(QStringLiteral("! Information about the voltage level key follows, using the following format..."),
                  QStringLiteral("! VOLTAGE_LEVEL_KEY,Visible,X,Y"),
                  DoubleQuoteStr(QStringLiteral("VOLTAGE_LEVEL_KEY")) + sep + ExportYesNo(key.Visible()) + sep +
                      QString::number(key.GetLeft()) + sep + QString::number(key.GetTop()));
}

// Wind turbine generators are not exported, nor their fields.
void TNetExport::WriteUserDefinedFieldDefinitions(int level) {
  // The fields are filtered before anything is written, so a network whose only fields belong to
  // type 15 gets no empty section. The pointers belong to FUdfManager, which must not be reloaded
  // while they are in use.
  std::vector<const TUserDefinedField *> fields;
  for (int i = 0; i < FUdfManager->Count(); ++i)
    if (const TUserDefinedField *field = FUdfManager->GetField(i); field->Typecode != 15)
      fields.push_back(field);
  if (fields.empty())
    return;
  TExportFile &file = *FContext.File;
  if (FContext.IsXml) {
    file.Add(MarkupOpenTag(level, QStringLiteral("user_defined_field_definition")));
    for (const TUserDefinedField *f : fields) {
      const int at = level + 2;
      file.Add(MarkupOpenTag(level + 1, QStringLiteral("user_defined_field")));
      // XML and text name the element type differently: ElementKindXmlName here,
      // ElementKindTagName in the text records below.
      file.Add(XmlTextElement(at, QStringLiteral("typecode"), ElementKindXmlName(f->Typecode)));
      file.Add(XmlTextElement(at, QStringLiteral("caption"), f->Caption));
      file.Add(XmlIntegerElement(at, QStringLiteral("taborder"), f->TabOrder));
      file.Add(XmlTextElement(at, QStringLiteral("fieldtype"), f->FieldTypeName()));
      file.Add(XmlTextElement(at, QStringLiteral("maxchars"), f->MaxCharsText()));
      file.Add(XmlBooleanElement(at, QStringLiteral("allownegative"), f->AllowNegative));
      file.Add(XmlTextElement(at, QStringLiteral("validation"), f->ValidationName()));
      file.Add(XmlTextElement(at, QStringLiteral("minvalue"), f->MinValueText()));
      file.Add(XmlTextElement(at, QStringLiteral("maxvalue"), f->MaxValueText()));
      file.Add(XmlBooleanElement(at, QStringLiteral("required"), f->Required));
      file.Add(XmlTextElement(at, QStringLiteral("symbol"), f->Symbol));
      file.Add(XmlTextElement(at, QStringLiteral("units"), f->Units));
      file.Add(MarkupCloseTag(level + 1, QStringLiteral("user_defined_field")));
    }
    file.Add(MarkupCloseTag(level, QStringLiteral("user_defined_field_definition")));
    return;
  }
  for (const QString &line :
       {QStringLiteral("!"), LongRule(),
        QStringLiteral("! User Defined Field Definitions follow, using the following format..."),
        QStringLiteral("! UDF_DEFINITION,Typecode,Caption,TabOrder,FieldType,MaxChars,AllowNegative,Validation,MinValue,"
                       "MaxValue,Required,Symbol,Units"),
        LongRule()})
    file.Add(line);
  const QChar sep = ListSeparator();
  // One record per field. Caption, symbol and units are free text that may contain the separator,
  // so they are quoted; the names and numbers the program makes itself are not.
  for (const TUserDefinedField *f : fields)
    file.Add(DoubleQuoteStr(QStringLiteral("UDF_DEFINITION")) + sep + DoubleQuoteStr(ElementKindTagName(f->Typecode)) +
             sep + DoubleQuoteStr(f->Caption) + sep + QString::number(f->TabOrder) + sep + f->FieldTypeName() + sep +
             f->MaxCharsText() + sep + ExportYesNo(f->AllowNegative) + sep + f->ValidationName() + sep + f->MinValueText() +
             sep + f->MaxValueText() + sep + ExportYesNo(f->Required) + sep + DoubleQuoteStr(f->Symbol) + sep +
             DoubleQuoteStr(f->Units));
}

// Writes titles and column captions that describe the sections of the file; it holds no network
// data. The sections without an exporter are described by the table below, the others by their
// exporters, which must therefore exist already.
void TNetExport::WriteTableInfo(int level) {
  // The order of the descriptions, which is independent of the order in which the elements are
  // written. A kind that has no registered exporter is passed over.
  static const char *const order[] = {"busbar", "bus section", "switch", "grid infeed", "line", "cable",
                                      "series element", "transformer", "tap changer", "synchronous machine",
                                      "induction machine", "shunt", "embedded cable", "embedded transformer", "fuse",
                                      "TNetExp_SW_ACB"};
  static const struct {
    const char *Tag;
    const char *Title;
    QStringList Columns;
  } records[] = {
      {"header_record",
       "Header Record",
       {"Network Name", "Datastate Name", "System Base (MVA)", "System Frequency (Hz)", "Library File", "Version No."}},
      {"loadflow_parameter_record",
       "Loadflow Parameters",
       {"P Multiplier", "Q Multiplier", "Convergence Tolerance", "Overload Flag", "Lower Busbar Voltage Threshold",
        "Upper Busbar Voltage Threshold", "Iteration Count", "Tap Changer Selector", "Line Rating Selector",
        "Use PV Voltage"}},
      {"voltage_level_table", "Voltage Level Key", {"Voltage (kV)", "Colour"}},
      {"user_defined_field", "User Defined Field Definitions", {"Element Type"}}};
  TExportFile &file = *FContext.File;
  file.Add(MarkupOpenTag(level, QStringLiteral("table_info")));
  for (const auto &record : records) {
    const QString tag = QString::fromLatin1(record.Tag);
    file.Add(MarkupOpenTag(level + 1, tag));
    file.Add(XmlTextElement(level + 2, QStringLiteral("title"), QString::fromLatin1(record.Title)));
    file.Add(MarkupEmptyTag(level + 2, QStringLiteral("lookup_lists")));
    // Columns are numbered from 1: "Network Name" is column 1 of the header record and "Version
    // No." column 6.
    for (qsizetype k = 0; k < record.Columns.size(); ++k)
      WriteColumnCaption(file, level + 2, int(k) + 1, record.Columns[k]);
    // The user defined fields have one plain column, "Element Type"; the eight properties of a
    // field form a group of captions under column 2.
    if (tag == QLatin1String("user_defined_field"))
      WriteCaptionGroup(QStringLiteral("col2"), QStringLiteral("Field"),
                        {"Caption", "Type", "Units", "Symbol", "Required", "Validation", "Minimum Value",
                         "Maximum Value"},
                        file, level + 2);
    file.Add(MarkupCloseTag(level + 1, tag));
  }
  // The text exporter is not among the registered ones, so a temporary one writes its description.
  TNetExp_Text(FContext).WriteDocumentHead(file, level + 1);
  for (const char *kind : order)
    if (const auto found = FExporters.find(QString::fromLatin1(kind)); found != FExporters.end())
      found->second->WriteDocumentHead(file, level + 1);
  file.Add(MarkupCloseTag(level, QStringLiteral("table_info")));
}

void TNetExport::WriteElementDataRecords(TExportProgress *progress, int level) {
  // The order of the rows matters. Passes with the parent check come after those of the elements
  // they may depend on, so that FNotExported is filled when they look into it. Type 8 is divided
  // by INTVAL4: 10 goes to "grid infeed", other values to "synchronous machine". The type 15 row
  // names no exporter, so its elements are only listed as not exported and the user is told once.
  // Three passes share "TNetExp_TripUnit", which groups its rows by INTVAL1: 17, then 18, then 19.
  static const TPass passes[] = {
      {1, "", "SEQNO", "busbar", false},
      {10, "", "SEQNO", "bus section", false},
      {8, "AND INTVAL4 = 10", "", "grid infeed", false},
      {3, "", "SEQNO", "cable", false},
      {7, "", "SEQNO", "induction machine", false},
      {2, "", "SEQNO", "line", false},
      {14, "", "SEQNO", "series element", false},
      {9, "", "SEQNO", "shunt", false, "", "INTVAL3", 22, ControlledShuntsMessage},
      {8, "AND INTVAL4 <> 10", "", "synchronous machine", false},
      {4, "", "SEQNO", "transformer", false},
      {15, "", "SEQNO", "", false, "", "", 0, "", WindTurbinesMessage},
      {6, "AND INTVAL3 = 1", "", "TNetExp_SW_ACB", true},
      {6, "AND INTVAL3 = 2", "", "TNetExp_SW_MCCB", true},
      {6, "AND INTVAL3 = 4", "", "TNetExp_SW_OCB", true},
      {6, "AND INTVAL3 = 3", "", "TNetExp_SW_VCB", true},
      {6, "AND INTVAL3 = 5", "", "TNetExp_SW_SCB", true},
      {6, "AND INTVAL3 = 6", "", "TNetExp_SW_RMUCB", true},
      // The switch exporter writes the plain switches (INTVAL3 = 0) of all the rows.
      {6, "", "SEQNO", "switch", true},
      {11, "AND INTVAL1 IN (11, 12, 13, 14, 16, 15)", "INTVAL1", "", false, "INTVAL1"},
      {11, "AND INTVAL1 IN (4, 4000, 400)", "", "TNetExp_CRelayStd", true},
      {11, "AND INTVAL1 = 40", "", "TNetExp_CRelayMs", true},
      {11, "AND INTVAL1 = 17", "", "TNetExp_TripUnit", true},
      {11, "AND INTVAL1 = 18", "", "TNetExp_TripUnit", true},
      {11, "AND INTVAL1 = 19", "", "TNetExp_TripUnit", true},
  };
  if (FContext.IsXml)
    FContext.File->Add(MarkupOpenTag(level, QStringLiteral("element_data_record")));
  // Runs on through all the passes, as the progress maximum covers the whole export.
  int position = 0;
  for (const TPass &pass : passes)
    ExportPass(pass, progress, position, level + (FContext.IsXml ? 1 : 0));
  // Written after the last pass, when the set is complete, but still inside the section's tag.
  WriteNotExportedList();
  if (FContext.IsXml)
    FContext.File->Add(MarkupCloseTag(level, QStringLiteral("element_data_record")));
}

// The columns a pass reads: those its exporter names and those the pass tests itself; every
// column for a pass whose exporter names none or is chosen row by row.
QString TNetExport::PassColumns(const TPass &pass, const TNetExp *exporter) {
  // A pass without a fixed exporter passes null here and so gets every column.
  QStringList columns = exporter ? exporter->ElementColumns() : QStringList();
  // An empty list stands for every column. Adding names to it would narrow the query to just
  // those, so the columns that ExportPass reads itself are added only to a list that already names
  // some.
  if (!columns.isEmpty()) {
    columns << QStringLiteral("TYPECODE") << QStringLiteral("SEQNO");
    if (pass.ParentCheck)
      columns << QStringLiteral("PARENTTC") << QStringLiteral("PARENTSEQ");
    if (*pass.SkipColumn)
      columns << QString::fromLatin1(pass.SkipColumn);
  }
  return TNetExp::SelectList(QStringLiteral("e"), columns);
}

void TNetExport::ExportPass(const TPass &pass, TExportProgress *progress, int &position, int level) {
  // A pass over a kind the state does not hold reads nothing.
  if (!FTypeCodes.count(pass.TypeCode))
    return;
  const QString order = *pass.Order ? QStringLiteral(" ORDER BY e.") + QString::fromLatin1(pass.Order) : QString();
  // A pass of one kind finds its exporter once; one chosen by a column, for each row.
  const auto fixed = *pass.ByColumn ? FExporters.end() : FExporters.find(QString::fromLatin1(pass.Exporter));
  // Only program text goes into the statement, and the type code is bound. The replacement turns
  // "AND INTVAL1 = 40" into "AND e.INTVAL1 = 40", to match the table's alias.
  auto query = Query(FContext.Work, QStringLiteral("SELECT %1 FROM %2 e WHERE e.TYPECODE = :TC AND e.RECTYPE = 0 %3%4")
                                        .arg(PassColumns(pass, fixed == FExporters.end() ? nullptr : fixed->second.get()),
                                             SqlIdentifier(FContext.Work, FContext.EdTempTable),
                                             QString::fromLatin1(pass.Condition)
                                                 .replace(QStringLiteral("INTVAL"), QStringLiteral("e.INTVAL")),
                                             order));
  query->ParamByName(QStringLiteral("TC")).SetAsInteger(pass.TypeCode);
  // One walk over the kind's rows: a row at a time, not the whole kind held in memory.
  query->SetUnidirectional(true);
  query->Open();
  // All exporters are told, not just the one in use, because a pass that chooses by column may
  // call several.
  for (auto &entry : FExporters)
    entry.second->StartPass();
  for (; !query->Eof(); query->Next()) {
    // Type code and sequence number identify an element in FNotExported, for its own entry and for
    // its children's parent check.
    const std::pair<int, int> element{query->FieldByName("TYPECODE").AsInteger(), query->FieldByName("SEQNO").AsInteger()};
    // An element without a graphics row is not on the diagram: it is neither exported nor listed.
    if (!FGraphicsKeys.count(ExportElementKey(element.first, element.second)))
      continue;
    // Placed after the graphics test, so the user hears of such elements only when at least one is
    // on the diagram.
    if (*pass.PassMessage)
      ShowOnce(QString::fromLatin1(pass.PassMessage));
    if (progress)
      progress->SetPosition(++position);
    if (pass.ParentCheck &&
        FNotExported.count({query->FieldByName("PARENTTC").AsInteger(), query->FieldByName("PARENTSEQ").AsInteger()})) {
      // The row joins the set as well, so that elements of later passes that hang on it are held
      // back in turn.
      FNotExported.insert(element);
      continue;
    }
    // For shunts the column is INTVAL3 and the value 22: such a row is listed, the message appears
    // for the first one, and shunts with other values go on to the exporter.
    if (*pass.SkipColumn && query->FieldByName(pass.SkipColumn).AsInteger() == pass.SkipValue) {
      ShowOnce(QString::fromLatin1(pass.SkipMessage));
      FNotExported.insert(element);
      continue;
    }
    // A copy for this row, so that a choice by column never changes the exporter of the pass.
    auto exporter = fixed;
    if (*pass.ByColumn) {
      const auto &byValue = ProtectionExporters();
      const auto found = byValue.find(query->FieldByName(pass.ByColumn).AsInteger());
      // Takes two steps, from value to kind and from kind to exporter: INTVAL1 = 12 gives
      // "TNetExp_IR", which is then looked up among the registered exporters. If either fails, the
      // result is the end iterator.
      exporter = found == byValue.end() ? FExporters.end() : FExporters.find(found->second);
    }
    // Reached when the pass names no exporter, when the column's value has no kind, or when the
    // kind was never registered.
    if (exporter == FExporters.end()) {
      FNotExported.insert(element);
      continue;
    }
    // The exporter can refuse a row by returning false. Its notice must be fetched at once, before
    // the same exporter handles the next row.
    if (!exporter->second->ExportRecord(*query, level)) {
      FNotices << exporter->second->Notice();
      FNotExported.insert(element);
      continue;
    }
    // Only rows that were written count towards the canvas; refused and skipped ones do not widen
    // it.
    FMaxX = std::max(FMaxX, exporter->second->GetMaxX());
    FMaxY = std::max(FMaxY, exporter->second->GetMaxY());
  }
}

// Lists the elements left out as comments in the file, so that they do not count as data in either
// format. Nothing is written when the set is empty.
void TNetExport::WriteNotExportedList() {
  if (FNotExported.empty())
    return;
  auto names = Query(FContext.Work, QStringLiteral("SELECT ELEMENT_NAME FROM %1 WHERE TYPECODE = :TC AND SEQNO = :SN "
                                                   "AND RECTYPE = 0")
                                        .arg(SqlIdentifier(FContext.Work, FContext.EdTempTable)));
  // Prepared once and then opened again for each element with new parameter values; the query is
  // closed before they are changed.
  names->Prepare();
  QStringList lines{QString(), QStringLiteral("**** THESE ELEMENTS WERE NOT EXPORTED")};
  for (const auto &[typeCode, seqNo] : FNotExported) {
    names->Close();
    names->ParamByName(QStringLiteral("TC")).SetAsInteger(typeCode);
    names->ParamByName(QStringLiteral("SN")).SetAsInteger(seqNo);
    names->Open();
    // An element whose row is not found is still listed, with its type and an empty name.
    lines << QStringLiteral("**** ") + ElementTypeName(typeCode, 0) + QStringLiteral(": ") +
                 (names->Eof() ? QString() : names->FieldByName("ELEMENT_NAME").AsString());
  }
  // A name may hold "--", which no XML comment may.
  for (const QString &line : lines)
    FContext.File->Add(FContext.IsXml
                           ? QStringLiteral("<!-- ") + QString(line).replace(QStringLiteral("--"), QStringLiteral("- -")) +
                                 QStringLiteral(" -->")
                           : QStringLiteral("! ") + line);
}

void TNetExport::WriteCanvasInfo(int level) {
  TExportFile &file = *FContext.File;
  file.Add(MarkupOpenTag(level, QStringLiteral("canvas_info")));
  // A margin of 50 is added on each axis: a largest x of 800 gives a width of 850. With nothing
  // exported both extents are 0 and the canvas is 50 by 50.
  file.Add(XmlIntegerElement(level + 1, QStringLiteral("width"), FMaxX + 50));
  file.Add(XmlIntegerElement(level + 1, QStringLiteral("height"), FMaxY + 50));
  file.Add(XmlTextElement(level + 1, QStringLiteral("colour"), ColourToHtmlHex(ProgramSettings.WindowColour)));
  file.Add(MarkupCloseTag(level, QStringLiteral("canvas_info")));
}

// Adds the text rows to the element rows of types below 17 except 5. It reads the temporary
// copies, so only this network and state are counted.
int TNetExport::TotalRecordCount() {
  // The condition is joined directly to the table name, so it has to begin with a space; an empty
  // one counts the whole table.
  const auto count = [&](const QString &table, const QString &condition) {
    auto query = Query(FContext.Work, QStringLiteral("SELECT COUNT(NETID) AS N FROM %1%2")
                                          .arg(SqlIdentifier(FContext.Work, table), condition));
    query->Open();
    return query->FieldByName("N").AsInteger();
  };
  return count(FContext.TxTempTable, QString()) +
         count(FContext.EdTempTable, QStringLiteral(" WHERE TYPECODE < 17 AND TYPECODE <> 5"));
}
