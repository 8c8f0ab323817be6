// Costs of putting the load-flow results of a 20,000-element data state onto a diagram (and of
// a 50,000-element state of the same make, to show the growth): the loader made (selection and
// infeed set read), the state's result rows walked through the study's key range and every
// label handed to the window, beside one plain SQLite statement that steps the same rows and
// reads the same columns (plain_sql_ms). The element data labels of the 20,000-element state
// (its element rows with their library keys) beside plain SQLite reading each element's row
// and its key's rows.
#include "bench/support/BenchMain.h"
#include "bench/support/ResultRowInsert.h"
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/ViewingOptions.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "studies/ResultsLoading.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

// The state every benchmark reads: 20,000 elements on network 3.
constexpr int BenchNet = 3;
constexpr int BenchElements = 20000;
// 6,000 busbars, 8,000 cables (two labels each), 2,000 machines and 4,000 windings, scaled by
// the state's size.
struct TBenchKind {
  int TypeCode;
  int Count;
};
constexpr TBenchKind BenchKinds[] = {{tcBusbar, 6000}, {tcCable, 8000}, {tcSynchronousMachine, 2000}, {41, 4000}};
int BenchCount(int count, int elements) { return int(qint64(count) * elements / BenchElements); }

QTemporaryDir &ResultsBenchRoot() {
  static QTemporaryDir root;
  return root;
}
QString ResultsBenchWorking() { return ResultsBenchRoot().path() + "/working"; }
QString ResultsBenchTablePath(const QString &table) { return TDatabase(ResultsBenchWorking()).TablePath(table); }

void ResultsBenchSql(sqlite3 *db, const char *sql) {
  char *error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error);
    std::exit(1);
  }
}

void WriteBenchLibrary();
void WriteElementDataBenchData(int net, int elements);

// The items every state's labels show, as its options row stores them.
TResultSelection &BenchSelection() {
  static TResultSelection selection;
  return selection;
}

// The result rows, the options row and the element rows of a state of the given size on the
// network given.
void WriteBenchState(int net, int elements) {
  const TDatabase db(ResultsBenchWorking());
  const QString er = WorkingTableName(TNetworkTableKind::ER, net, 0);
  const QString ed = WorkingTableName(TNetworkTableKind::ED, net, 0);
  db.CreateTable(er, WorkingTableSchema(TNetworkTableKind::ER), true);
  db.CreateTable(ed, WorkingTableSchema(TNetworkTableKind::ED), true);
  db.CreateTable(WorkingTableName(TNetworkTableKind::VO, net), WorkingTableSchema(TNetworkTableKind::VO), true);
  TTable vo(db, WorkingTableName(TNetworkTableKind::VO, net));
  vo.Open();
  vo.Append();
  vo.FieldByName(QStringLiteral("NETID")).SetAsInteger(net);
  vo.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
  BenchSelection().SaveToRecord(vo);
  vo.Post();

  // The result rows are written straight into the table file: the set-up is not measured.
  sqlite3 *file_db = nullptr;
  sqlite3_open(ResultsBenchTablePath(er).toUtf8().constData(), &file_db);
  ResultsBenchSql(file_db, "BEGIN");
  const QByteArray insert = LoadflowResultInsertSql();
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(file_db, insert.constData(), -1, &stmt, nullptr);
  for (const TBenchKind &kind : BenchKinds)
    for (int seq = 1; seq <= BenchCount(kind.Count, elements); ++seq) {
      sqlite3_bind_int(stmt, 1, net);
      sqlite3_bind_int(stmt, 2, kind.TypeCode);
      sqlite3_bind_int(stmt, 3, seq);
      sqlite3_bind_int(stmt, 4, seq % 3 == 0 ? -1 : 1);
      sqlite3_bind_int(stmt, 5, seq % 7 == 0 ? -1 : 1);
      sqlite3_bind_int(stmt, 6, seq % 11 == 0 ? 1 : 0);
      for (int n = 1; n <= 21; ++n)
        sqlite3_bind_double(stmt, 6 + n, (seq % 977) * 0.013 + n);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
  sqlite3_finalize(stmt);
  // The busbars again as the rows of a fault survey, study 2 number 1, 15 values each.
  QByteArray survey = "INSERT INTO t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, RECTYPE";
  QByteArray values = ") SELECT NETID, 0, 2, 1, 0, TYPECODE, SEQNO, 0, 0";
  for (int n = 1; n <= 15; ++n) {
    survey += ", REALVAL" + QByteArray::number(n);
    values += ", REALVAL" + QByteArray::number(n);
  }
  ResultsBenchSql(file_db, survey + values + " FROM t WHERE STUDYTYPE = 1 AND TYPECODE = 1");
  ResultsBenchSql(file_db, "COMMIT");
  sqlite3_close(file_db);
  WriteElementDataBenchData(net, elements);
}

// The network of the state of the given size, written on first use: the 20,000-element state
// on network 3, a larger one on the next network.
int BenchStateNet(int elements) {
  static std::map<int, int> written{{BenchElements, BenchNet}};
  const auto it = written.find(elements);
  if (it != written.end())
    return it->second;
  const int net = BenchNet + int(written.size());
  WriteBenchState(net, elements);
  written[elements] = net;
  return net;
}

void WriteResultsBenchData() {
  QDir().mkpath(ResultsBenchWorking());
  TSession::Default().AddAlias(QString(WorkingDBAlias), ResultsBenchWorking());

  // Four items of every kind shown, with symbols and units from the catalogue.
  TResultSelection &selection = BenchSelection();
  QByteArray lines;
  for (const int kind : {1, 3, 4, 8})
    for (int item = 1; item <= 4; ++item) {
      selection.Include(1, kind, item);
      const QByteArray number = QByteArray::number(100 * kind + item);
      lines += "60\t13001\t" + number + "\tS" + number + "\n600\t13001\t" + number + "\tkV\n";
    }
  // Four element-data items of each kind, the windings' first two.
  for (const int kind : {1, 3, 4, 8})
    for (int item = 1; item <= 4; ++item) {
      selection.Include(0, kind, item);
      const QByteArray number = QByteArray::number(100 * kind + item);
      lines += "60\t13000\t" + number + "\tD" + number + "\n600\t13000\t" + number + "\tkA\n";
    }
  // And four items of a fault survey's busbars.
  for (int item = 1; item <= 4; ++item) {
    selection.Include(2, 130, item);
    const QByteArray number = QByteArray::number(13000 + item);
    lines += "60\t13002\t" + number + "\tF" + number + "\n600\t13002\t" + number + "\tkA\n";
  }
  const QString source = ResultsBenchRoot().path() + "/messages.txt";
  QFile file(source);
  file.open(QIODevice::WriteOnly);
  file.write(lines);
  file.close();
  EnsureFolderExists(GetConfigurationFolder());
  WriteMessageCatalogue(source, GetConfigurationFolder() + MessagesTableName);
  WriteBenchLibrary();
  WriteBenchState(BenchNet, BenchElements);
}

// The element rows of the state: the kinds of the results above, cables on 50 keys, machines on
// 20 keys and transformers (of two windings) on 10 keys of the network's library.
struct TDataBenchKind {
  int TypeCode;
  int Count;
  int FirstKey;
  int Keys;
};
constexpr TDataBenchKind DataBenchKinds[] = {
    {tcBusbar, 6000, 0, 0}, {tcCable, 8000, 100, 50}, {tcSynchronousMachine, 2000, 200, 20}, {tcTransformer, 4000, 300, 10}};
const QString DataBenchLibrary = QStringLiteral("BENCH");

QString DataBenchLibraryFolder() { return ResultsBenchRoot().path() + "/lib"; }

void WriteBenchLibrary() {
  QDir().mkpath(DataBenchLibraryFolder());
  WriteLibraryTemplates(ResultsBenchRoot().path() + "/templates");
  ProgramSettings.TemplateFolder = ResultsBenchRoot().path() + "/templates/";
  CreateLibraryDatabase(DataBenchLibrary, DataBenchLibraryFolder(), QStringLiteral("Bench library"), 10.0);
  const TDatabase library(DataBenchLibraryFolder());
  sqlite3 *db = nullptr;
  sqlite3_open(library.TablePath(DataBenchLibrary + "_LD.DB").toUtf8().constData(), &db);
  sqlite3 *keys = nullptr;
  sqlite3_open(library.TablePath(DataBenchLibrary + "_KT.DB").toUtf8().constData(), &keys);
  ResultsBenchSql(keys, "BEGIN");
  ResultsBenchSql(db, "BEGIN");
  QByteArray insert = "INSERT INTO t(KEYID, KEYVERSION, RECNUMBER, STATUS, TYPECODE, SUBCLASS, INTVAL1, INTVAL4";
  for (int n = 1; n <= 10; ++n)
    insert += ", REALVAL" + QByteArray::number(n);
  insert += ") VALUES (?1, 1, ?2, 1, ?3, 0, 1, 0";
  for (int n = 1; n <= 10; ++n)
    insert += ", ?" + QByteArray::number(3 + n);
  sqlite3_stmt *row = nullptr;
  sqlite3_prepare_v2(db, (insert + ")").constData(), -1, &row, nullptr);
  sqlite3_stmt *key = nullptr;
  sqlite3_prepare_v2(keys, "INSERT INTO t(KEYID, KEYSTATUS, TYPECODE, SUBCLASS, KEYNAME, CURRENT_VERSION) VALUES (?1, 0, ?2, 0, ?3, 1)",
                     -1, &key, nullptr);
  for (const TDataBenchKind &kind : DataBenchKinds)
    for (int id = kind.FirstKey; id < kind.FirstKey + kind.Keys; ++id) {
      sqlite3_bind_int(key, 1, id);
      sqlite3_bind_int(key, 2, kind.TypeCode);
      const QByteArray name = "K" + QByteArray::number(id);
      sqlite3_bind_text(key, 3, name.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(key);
      sqlite3_reset(key);
      for (int rec = 0; rec <= (kind.TypeCode == tcTransformer ? 2 : 0); ++rec) {
        sqlite3_bind_int(row, 1, id);
        sqlite3_bind_int(row, 2, rec);
        sqlite3_bind_int(row, 3, kind.TypeCode);
        for (int n = 1; n <= 10; ++n)
          sqlite3_bind_double(row, 3 + n, id * 0.01 + n);
        sqlite3_step(row);
        sqlite3_reset(row);
      }
    }
  sqlite3_finalize(row);
  sqlite3_finalize(key);
  ResultsBenchSql(db, "COMMIT");
  ResultsBenchSql(keys, "COMMIT");
  sqlite3_close(db);
  sqlite3_close(keys);
}

void WriteElementDataBenchData(int net, int elements) {
  const TDatabase working(ResultsBenchWorking());
  const QString nt = WorkingTableName(TNetworkTableKind::NT, net);
  working.CreateTable(nt, WorkingTableSchema(TNetworkTableKind::NT), true);
  TTable network(working, nt);
  network.Open();
  network.Append();
  network.FieldByName(QStringLiteral("NETID")).SetAsInteger(net);
  network.FieldByName(QStringLiteral("STATEID")).SetAsInteger(0);
  network.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(1);
  network.FieldByName(QStringLiteral("LIBRARY_1")).SetAsString(DataBenchLibraryFolder() + "/" + DataBenchLibrary);
  network.Post();

  sqlite3 *ed = nullptr;
  sqlite3_open(ResultsBenchTablePath(WorkingTableName(TNetworkTableKind::ED, net, 0)).toUtf8().constData(), &ed);
  ResultsBenchSql(ed, "BEGIN");
  QByteArray element = "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, CONTROL, ELEMENT_NAME, KEY1LIB, "
                       "KEY1CODE, INTVAL1, INTVAL2, INTVAL3, INTVAL4";
  for (int n = 1; n <= 6; ++n)
    element += ", REALVAL" + QByteArray::number(n);
  element += ") VALUES (?1, 0, ?2, ?3, 0, 0, 0, ?4, 1, ?5, 1, 2, 1, 0";
  for (int n = 1; n <= 6; ++n)
    element += ", ?" + QByteArray::number(5 + n);
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(ed, (element + ")").constData(), -1, &stmt, nullptr);
  for (const TDataBenchKind &kind : DataBenchKinds)
    for (int seq = 1; seq <= BenchCount(kind.Count, elements); ++seq) {
      sqlite3_bind_int(stmt, 1, net);
      sqlite3_bind_int(stmt, 2, kind.TypeCode);
      sqlite3_bind_int(stmt, 3, seq);
      const QByteArray name = "E" + QByteArray::number(seq);
      sqlite3_bind_text(stmt, 4, name.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(stmt, 5, kind.Keys ? TqvLibCode::Make(kind.FirstKey + seq % kind.Keys, 1) : 0);
      for (int n = 1; n <= 6; ++n)
        sqlite3_bind_double(stmt, 5 + n, (seq % 977) * 0.013 + n);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
  sqlite3_finalize(stmt);
  ResultsBenchSql(ed, "COMMIT");
  sqlite3_close(ed);
}

// The plain way: every element row stepped, and for each keyed element its key's rows read by
// a prepared statement on the library file.
double PlainElementDataWalkMs() {
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *ed = nullptr, *lib = nullptr;
  sqlite3_open_v2(ResultsBenchTablePath(WorkingTableName(TNetworkTableKind::ED, BenchNet, 0)).toUtf8().constData(), &ed,
                  SQLITE_OPEN_READONLY, nullptr);
  sqlite3_open_v2(TDatabase(DataBenchLibraryFolder()).TablePath(DataBenchLibrary + "_LD.DB").toUtf8().constData(), &lib,
                  SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *rows = nullptr, *key = nullptr;
  sqlite3_prepare_v2(ed, "SELECT TYPECODE, SEQNO, ELEMENT_NAME, KEY1LIB, KEY1CODE, INTVAL1, INTVAL2, INTVAL3, REALVAL1, "
                         "REALVAL2, REALVAL3, REALVAL4, REALVAL5, REALVAL6 FROM t WHERE CONTROL > -1 AND RECTYPE > -1 "
                         "ORDER BY TYPECODE, SEQNO, PHASE, RECTYPE",
                     -1, &rows, nullptr);
  QByteArray keySql = "SELECT RECNUMBER, INTVAL1";
  for (int n = 1; n <= 10; ++n)
    keySql += ", REALVAL" + QByteArray::number(n);
  sqlite3_prepare_v2(lib, (keySql + " FROM t WHERE KEYID = ?1 AND KEYVERSION = ?2 ORDER BY RECNUMBER").constData(), -1,
                     &key, nullptr);
  double sum = 0;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    for (int c = 0; c < 14; ++c)
      sum += sqlite3_column_double(rows, c);
    const int code = sqlite3_column_int(rows, 4);
    if (code <= 0)
      continue;
    sqlite3_bind_int(key, 1, TqvLibCode::GetKeyId(code));
    sqlite3_bind_int(key, 2, TqvLibCode::GetKeyVersion(code));
    while (sqlite3_step(key) == SQLITE_ROW)
      for (int c = 0; c < 12; ++c)
        sum += sqlite3_column_double(key, c);
    sqlite3_reset(key);
  }
  sqlite3_finalize(rows);
  sqlite3_finalize(key);
  sqlite3_close(ed);
  sqlite3_close(lib);
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A window that keeps what it is given, as the diagram's element records do.
class TBenchResultsDiagram : public TResultsDiagram {
public:
  TBenchResultsDiagram() {
    Options.IncludeSymbols = true;
    Options.IncludeUnits = true;
    Options.DecimalPlaces = 3;
    Options.DirectionArrows = true;
  }
  int NetworkID() const override { return Net; }
  int DataStateID() const override { return 0; }
  const TViewingOptions &ViewingOptions() const override { return Options; }
  int ShownFaultType() const override { return 0; }
  int ShownFaultOption() const override { return FaultOption; }
  void SetElementResults(int, int, const QStringList &lines, int32_t) override {
    Labels.push_back(lines);
  }
  TUserDefinedFieldMgr *UserDefinedFields() override { return nullptr; }
  void SetEndSwitchState(int, int, int, int) override {}
  void SetBusSectionState(int, int) override {}
  TViewingOptions Options;
  int Net = BenchNet;
  int FaultOption = 0;
  std::vector<QStringList> Labels;
};

double PlainResultsWalkMs(int studyType = 1, int studySeq = 0, int net = BenchNet) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(ResultsBenchTablePath(WorkingTableName(TNetworkTableKind::ER, net, 0)).toUtf8().constData(), &db,
                  SQLITE_OPEN_READONLY, nullptr);
  QByteArray sql = "SELECT TYPECODE, SEQNO, RECTYPE, INTVAL1, INTVAL2, INTVAL3";
  for (int n = 1; n <= 21; ++n)
    sql += ", REALVAL" + QByteArray::number(n);
  sql += " FROM t WHERE NETID = ?1 AND STATEID = 0 AND STUDYTYPE = ?2 AND STUDYSEQ = ?3 AND STUDYSTAGE = 0 "
         "ORDER BY TYPECODE, SEQNO, PHASE, RECTYPE";
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
  sqlite3_bind_int(stmt, 1, net);
  sqlite3_bind_int(stmt, 2, studyType);
  sqlite3_bind_int(stmt, 3, studySeq);
  double sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (int c = 0; c < 27; ++c)
      sum += sqlite3_column_double(stmt, c);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The labels of one study's result rows put on a window as the diagram window puts them.
size_t LoadStudyLabels(int studyType, int studySeq, int faultOption, int net = BenchNet) {
  TBenchResultsDiagram window;
  window.Net = net;
  window.FaultOption = faultOption;
  const auto loader = MakeResultsLoad(studyType, window);
  // The result rows opened as the diagram window opens them.
  TTable results(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, net, 0));
  results.SetReadOnly(true);
  results.SetReadFieldsOnDemand(true);
  results.Open();
  results.SetRange({net, 0, studyType, studySeq, 0}, {net, 0, studyType, studySeq, 0});
  results.First();
  loader->LoadResults(results);
  return window.Labels.size();
}

// The argument is the state's number of elements.
void BM_LoadFlowResultsOntoDiagram(benchmark::State &state) {
  const int net = BenchStateNet(int(state.range(0)));
  size_t labels = 0;
  for (auto _ : state)
    labels = LoadStudyLabels(1, 0, 0, net);
  state.counters["labels"] = double(labels);
  state.counters["plain_sql_ms"] = PlainResultsWalkMs(1, 0, net);
}
BENCHMARK(BM_LoadFlowResultsOntoDiagram)->Arg(BenchElements)->Arg(50000)->Unit(benchmark::kMillisecond);

// A fault survey's 6,000 busbar labels (kind 130, four of 15 values each), beside the
// load-flow labels above and the plain statement walking the same rows.
void BM_FaultSurveyResultsOntoDiagram(benchmark::State &state) {
  size_t labels = 0;
  for (auto _ : state)
    labels = LoadStudyLabels(2, 1, 2);
  state.counters["labels"] = double(labels);
  state.counters["plain_sql_ms"] = PlainResultsWalkMs(2, 1);
}
BENCHMARK(BM_FaultSurveyResultsOntoDiagram)->Unit(benchmark::kMillisecond);

// The element data labels of the 20,000 elements (6,000 busbars, 8,000 cables on two labels
// each, 2,000 machines, 4,000 transformers with two winding labels each), the element table
// opened and filtered as the diagram window opens it, beside the plain walk.
void BM_ElementDataOntoDiagram(benchmark::State &state) {
  size_t labels = 0;
  for (auto _ : state) {
    TBenchResultsDiagram window;
    const auto loader = MakeResultsLoad(stElementData, window);
    TTable ed(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ED, BenchNet, 0));
    ed.SetReadOnly(true);
    ed.SetIndexName(QString::fromLatin1(ElementIndexName));
    ed.SetFilter(QStringLiteral("(CONTROL > -1) And (RECTYPE > -1)"));
    ed.SetFiltered(true);
    ed.Open();
    loader->LoadResults(ed);
    labels = window.Labels.size();
  }
  state.counters["labels"] = double(labels);
  state.counters["plain_sql_ms"] = PlainElementDataWalkMs();
}
BENCHMARK(BM_ElementDataOntoDiagram)->Unit(benchmark::kMillisecond);

// The table layer's share: the same ranged walk reading the same columns, no labels made.
void BM_ResultRowsWalkOnly(benchmark::State &state) {
  for (auto _ : state) {
    TTable results(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, BenchNet, 0));
    results.Open();
    results.SetRange({BenchNet, 0, 1, 0, 0}, {BenchNet, 0, 1, 0, 0});
    results.First();
    const TResultRowFields row(results);
    double sum = 0;
    for (; !results.Eof(); results.Next()) {
      sum += row.TypeCode() + row.SeqNo() + row.RecType() + row.Int(1) + row.Int(2) + row.Int(3);
      for (int n = 1; n <= 21; ++n)
        sum += row.Real(n);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["plain_sql_ms"] = PlainResultsWalkMs();
}
BENCHMARK(BM_ResultRowsWalkOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (ResultsBenchRoot().path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (ResultsBenchRoot().path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (ResultsBenchRoot().path() + "/work").toLocal8Bit());
  return RunKavroBenchmarks(argc, argv, WriteResultsBenchData);
}
