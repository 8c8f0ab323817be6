// Costs of putting the load-flow results of a 20,000-element data state onto a diagram:
// the loader made (selection and infeed set read), the state's result rows walked through
// the study's key range and every label handed to the window, beside one plain SQLite
// statement that steps the same rows and reads the same columns (plain_sql_ms).
#include "bench/support/BenchMain.h"
#include "bench/support/ResultRowInsert.h"
#include "foundation/ElementTypes.h"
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

namespace {

constexpr int BenchNet = 3;
// 6,000 busbars, 8,000 cables (two labels each), 2,000 machines and 4,000 windings.
struct TBenchKind {
  int TypeCode;
  int Count;
};
constexpr TBenchKind BenchKinds[] = {{tcBusbar, 6000}, {tcCable, 8000}, {tcSynchronousMachine, 2000}, {41, 4000}};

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

void WriteResultsBenchData() {
  QDir().mkpath(ResultsBenchWorking());
  TSession::Default().AddAlias(QString(WorkingDBAlias), ResultsBenchWorking());
  const TDatabase db(ResultsBenchWorking());
  const QString er = WorkingTableName(TNetworkTableKind::ER, BenchNet, 0);
  const QString ed = WorkingTableName(TNetworkTableKind::ED, BenchNet, 0);
  db.CreateTable(er, WorkingTableSchema(TNetworkTableKind::ER), true);
  db.CreateTable(ed, WorkingTableSchema(TNetworkTableKind::ED), true);
  db.CreateTable(WorkingTableName(TNetworkTableKind::VO, BenchNet), WorkingTableSchema(TNetworkTableKind::VO), true);

  // Four items of every kind shown, with symbols and units from the catalogue.
  TResultSelection selection;
  QByteArray lines;
  for (const int kind : {1, 3, 4, 8})
    for (int item = 1; item <= 4; ++item) {
      selection.Include(1, kind, item);
      const QByteArray number = QByteArray::number(100 * kind + item);
      lines += "60\t13001\t" + number + "\tS" + number + "\n600\t13001\t" + number + "\tkV\n";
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
  TTable vo(db, WorkingTableName(TNetworkTableKind::VO, BenchNet));
  vo.Open();
  vo.Append();
  vo.FieldByName(QStringLiteral("NETID")).SetAsInteger(BenchNet);
  vo.FieldByName(QStringLiteral("RECTYPE")).SetAsInteger(0);
  selection.SaveToRecord(vo);
  vo.Post();

  // The result rows are written straight into the table file: the set-up is not measured.
  sqlite3 *file_db = nullptr;
  sqlite3_open(ResultsBenchTablePath(er).toUtf8().constData(), &file_db);
  ResultsBenchSql(file_db, "BEGIN");
  const QByteArray insert = LoadflowResultInsertSql();
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(file_db, insert.constData(), -1, &stmt, nullptr);
  for (const TBenchKind &kind : BenchKinds)
    for (int seq = 1; seq <= kind.Count; ++seq) {
      sqlite3_bind_int(stmt, 1, BenchNet);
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
  int NetworkID() const override { return BenchNet; }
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
  int FaultOption = 0;
  std::vector<QStringList> Labels;
};

double PlainResultsWalkMs(int studyType = 1, int studySeq = 0) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(ResultsBenchTablePath(WorkingTableName(TNetworkTableKind::ER, BenchNet, 0)).toUtf8().constData(), &db,
                  SQLITE_OPEN_READONLY, nullptr);
  QByteArray sql = "SELECT TYPECODE, SEQNO, RECTYPE, INTVAL1, INTVAL2, INTVAL3";
  for (int n = 1; n <= 21; ++n)
    sql += ", REALVAL" + QByteArray::number(n);
  sql += " FROM t WHERE NETID = ?1 AND STATEID = 0 AND STUDYTYPE = ?2 AND STUDYSEQ = ?3 AND STUDYSTAGE = 0 "
         "ORDER BY TYPECODE, SEQNO, PHASE, RECTYPE";
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
  sqlite3_bind_int(stmt, 1, BenchNet);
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
size_t LoadStudyLabels(int studyType, int studySeq, int faultOption) {
  TBenchResultsDiagram window;
  window.FaultOption = faultOption;
  const auto loader = MakeResultsLoad(studyType, window);
  // The result rows opened as the diagram window opens them.
  TTable results(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, BenchNet, 0));
  results.SetReadOnly(true);
  results.SetReadFieldsOnDemand(true);
  results.Open();
  results.SetRange({BenchNet, 0, studyType, studySeq, 0}, {BenchNet, 0, studyType, studySeq, 0});
  results.First();
  loader->LoadResults(results);
  return window.Labels.size();
}

void BM_LoadFlowResultsOntoDiagram(benchmark::State &state) {
  size_t labels = 0;
  for (auto _ : state)
    labels = LoadStudyLabels(1, 0, 0);
  state.counters["labels"] = double(labels);
  state.counters["plain_sql_ms"] = PlainResultsWalkMs();
}
BENCHMARK(BM_LoadFlowResultsOntoDiagram)->Unit(benchmark::kMillisecond);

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
