// The protection setting report on a generated data state of 5,000 protection devices and
// breakers (1,000 breakers with a trip-unit combination, 4,000 relays and fuses of six kinds
// on 5,000 feeders at 500 busbars of 33 and 11 kV): Add All (the choosing list in name order),
// then the report's load of the stored choice, each device's settings, busbar, circuit and
// breaker, and its ordering, timed apart. Beside them the plain way of the same table work:
// one SQLite statement listing the devices in name order (plain_sql_add_ms) and one joining
// each device to its busbar, feeder and breaker in report order (plain_sql_report_ms).
#include "bench/support/BenchMain.h"
#include "bench/support/TableFileFill.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "protection/settings/core/ProtDevSettingColl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

namespace {

constexpr int BenchNet = 7;
constexpr int Busbars = 500, Breakers = 1000, Devices = 4000;
constexpr int Feeders = Breakers + Devices;
constexpr int RelayKey = (1 << 16) | 1, FuseKey = (2 << 16) | 1;

QTemporaryDir &BenchRoot() {
  static QTemporaryDir root;
  return root;
}
QString Working() { return BenchRoot().path() + "/working"; }
QString EdPath() { return TDatabase(Working()).TablePath(WorkingTableName(TNetworkTableKind::ED, BenchNet, 0)); }

void Row(const TDatabase &db, const QString &table, const std::vector<std::pair<const char *, QVariant>> &values) {
  TTable t(db, table);
  t.Open();
  t.Append();
  for (const auto &[column, value] : values)
    t.FieldByName(QLatin1String(column)).SetValue(value);
  t.Post();
}

void WriteLibrary(const QString &folder) {
  QDir().mkpath(folder);
  const TDatabase library(folder);
  library.CreateTable(QStringLiteral("BenchLib") + KeyTableSuffix, LibraryKeyTableSchema());
  library.CreateTable(QStringLiteral("BenchLib") + DataTableSuffix, LibraryDataTableSchema());
  for (const auto &[id, description, rating] : {std::tuple{1, "Overcurrent relay 5A", 5.0}, {2, "HRC fuse", 100.0}}) {
    Row(library, QStringLiteral("BenchLib") + KeyTableSuffix,
        {{"KEYID", id}, {"TYPECODE", tcProtectionDevice}, {"KEYNAME", QString("K%1").arg(id)},
         {"DESCRIPTION", description}, {"CURRENT_VERSION", 1}});
    Row(library, QStringLiteral("BenchLib") + DataTableSuffix,
        {{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"REALVAL1", rating}});
  }
}

// Busbar b at 33 kV when odd, 11 kV when even; feeder f at busbar f % 500 + 1; breaker k on
// feeder k, device d on feeder 1,000 + d, kinds 4, 400, 4000, 11, 15 and 16 in turn.
void WriteElements() {
  const int kinds[] = {4, 400, 4000, 11, 15, 16};
  FillTableFile(
      EdPath(),
      "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, CONTROL, ELEMENT_NAME, DESCRIPTION, BUSBAR1, "
      "PARENTTC, PARENTSEQ, KEY1LIB, KEY1CODE, INTVAL1, INTVAL3, INTVAL5, REALVAL1, REALVAL2, REALVAL5, REALVAL6, "
      "REALVAL7, REALVAL8) VALUES (?1, 0, ?2, ?3, 0, 0, 0, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, 1.0, "
      "0.1, 0.2, 0.05)",
      [&](sqlite3_stmt *insert, int i) {
        int typeCode = tcBusbar, seqNo = i, busbar = 0, parentTc = 0, parentSeq = 0, keyLib = 0, keyCode = 0;
        int int1 = 0, int3 = 0, int5 = 0;
        double real1 = 0, real2 = 0;
        std::string name, description;
        if (i <= Busbars) {
          real1 = i % 2 ? 33.0 : 11.0;
          name = "BB" + std::to_string(i);
        } else if (i <= Busbars + Feeders) {
          typeCode = tcLine;
          seqNo = i - Busbars;
          busbar = seqNo % Busbars + 1;
          name = "L" + std::to_string(seqNo);
          description = "Feeder " + std::to_string(seqNo);
        } else if (i <= Busbars + Feeders + Breakers) {
          typeCode = tcSwitch;
          seqNo = i - Busbars - Feeders;
          busbar = seqNo % Busbars + 1;
          parentTc = tcLine;
          parentSeq = seqNo;
          int3 = 1;
          int5 = 1;
          real1 = 400;
          name = "CB" + std::to_string(seqNo);
          description = "Breaker " + std::to_string(seqNo);
        } else {
          typeCode = tcProtectionDevice;
          seqNo = i - Busbars - Feeders - Breakers;
          parentSeq = Breakers + seqNo;
          busbar = parentSeq % Busbars + 1;
          parentTc = tcLine;
          int1 = kinds[seqNo % 6];
          const bool fuse = int1 >= 11 && int1 <= 16;
          keyLib = 1;
          keyCode = fuse ? FuseKey : RelayKey;
          int5 = fuse ? 0 : 9;
          real1 = fuse ? 100 : 0;
          real2 = 200;
          name = "PD" + std::to_string(seqNo);
        }
        const int ints[] = {BenchNet, typeCode, seqNo};
        for (int k = 0; k < 3; ++k)
          sqlite3_bind_int(insert, 1 + k, ints[k]);
        sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, description.c_str(), -1, SQLITE_TRANSIENT);
        const int more[] = {busbar, parentTc, parentSeq, keyLib, keyCode, int1, int3, int5};
        for (int k = 0; k < 8; ++k)
          sqlite3_bind_int(insert, 6 + k, more[k]);
        sqlite3_bind_double(insert, 14, real1);
        sqlite3_bind_double(insert, 15, real2);
      },
      Busbars + Feeders + Breakers + Devices);
}

void WriteBenchData() {
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  QDir().mkpath(Working());
  TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
  WriteLibrary(BenchRoot().path() + "/library");
  const TDatabase db(Working());
  for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::SS})
    db.CreateTable(WorkingTableName(kind, BenchNet, 0), WorkingTableSchema(kind), true);
  const QString nt = WorkingTableName(TNetworkTableKind::NT, BenchNet);
  db.CreateTable(nt, WorkingTableSchema(TNetworkTableKind::NT), true);
  Row(db, nt, {{"NETID", BenchNet}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Bench"},
               {"LIBRARY_1", BenchRoot().path() + "/library/BenchLib"}});
  WriteElements();
  // The catalogue the manufacturer list reads: no manufacturers.
  const QString source = BenchRoot().path() + "/messages.txt";
  QFile file(source);
  file.open(QIODevice::WriteOnly);
  file.write("5\t8017\t113\tForward\n5\t8017\t114\tReverse\n");
  file.close();
  EnsureFolderExists(GetConfigurationFolder());
  WriteMessageCatalogue(source, GetConfigurationFolder() + MessagesTableName);
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

double PlainSqlMs(const char *sql) {
  sqlite3 *db = nullptr;
  sqlite3_open(EdPath().toUtf8().constData(), &db);
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt *query = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &query, nullptr);
  int rows = 0;
  while (sqlite3_step(query) == SQLITE_ROW)
    ++rows;
  sqlite3_finalize(query);
  const double ms = Ms(start);
  sqlite3_close(db);
  if (rows != Breakers + Devices) {
    std::fprintf(stderr, "the plain query read %d rows\n", rows);
    std::exit(1);
  }
  return ms;
}

void BM_SettingReportAddAllAndLoad(benchmark::State &state) {
  double adding = 0, loading = 0, ordering = 0;
  int reported = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    TProtDevSettingColl chosen(BenchNet, 1, 0);
    chosen.AddAll();
    adding += Ms(start);
    {
      TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, BenchNet, 0));
      ss.Open();
      if (ss.FindKey({BenchNet, 0, 104, 1, 0}))
        ss.Delete();
      ss.Append();
      for (const auto &[column, value] : {std::pair{"NETID", BenchNet}, {"STATEID", 0}, {"STUDYTYPE", 104},
                                          {"STUDYSEQ", 1}, {"RECTYPE", 0}})
        ss.FieldByName(QLatin1String(column)).SetAsInteger(value);
      chosen.SaveToSetup(ss);
      ss.Post();
    }
    TProtDevSettingColl report(BenchNet, 1, 0);
    start = std::chrono::steady_clock::now();
    // The progress tells the phases: the stored choice read (ended by its hiding), then each
    // device's settings (ended by the last step), then the ordering.
    bool choiceRead = false;
    report.LoadForReport([&](int APosition, int ACount) {
      if (APosition < 0)
        choiceRead = true;
      else if (choiceRead && ACount > 0 && APosition == ACount) {
        loading += Ms(start);
        start = std::chrono::steady_clock::now();
      }
    });
    ordering += Ms(start);
    reported = report.Count();
  }
  state.counters["adding_ms"] = adding / double(state.iterations());
  state.counters["loading_ms"] = loading / double(state.iterations());
  state.counters["ordering_ms"] = ordering / double(state.iterations());
  state.counters["devices"] = reported;
  state.counters["plain_sql_add_ms"] = PlainSqlMs(
      "SELECT TYPECODE, SEQNO, ELEMENT_NAME FROM t WHERE RECTYPE=0 AND ((TYPECODE=6 AND INTVAL3 BETWEEN 1 AND 6 AND "
      "INTVAL5>0) OR (TYPECODE=11 AND INTVAL1 IN (4, 11, 12, 13, 14, 15, 16, 40, 400, 4000))) "
      "ORDER BY ELEMENT_NAME COLLATE NOCASE, TYPECODE, SEQNO");
  state.counters["plain_sql_report_ms"] = PlainSqlMs(
      "SELECT d.TYPECODE, d.SEQNO, d.ELEMENT_NAME, d.DESCRIPTION, d.REALVAL1, d.REALVAL2, d.REALVAL5, d.REALVAL6, "
      "d.REALVAL7, d.REALVAL8, b.ELEMENT_NAME, b.DESCRIPTION, b.REALVAL1, p.ELEMENT_NAME, p.DESCRIPTION, "
      "s.ELEMENT_NAME, s.DESCRIPTION FROM t d "
      "JOIN t b ON b.TYPECODE=1 AND b.SEQNO=d.BUSBAR1 AND b.RECTYPE=0 "
      "LEFT JOIN t p ON p.TYPECODE=d.PARENTTC AND p.SEQNO=d.PARENTSEQ AND p.RECTYPE=0 "
      "LEFT JOIN t s ON s.TYPECODE=6 AND s.BUSBAR1=d.BUSBAR1 AND s.PARENTTC=d.PARENTTC AND s.PARENTSEQ=d.PARENTSEQ "
      "AND s.RECTYPE=0 "
      "WHERE d.RECTYPE=0 AND (d.TYPECODE=6 OR d.TYPECODE=11) "
      "ORDER BY b.REALVAL1 DESC, b.ELEMENT_NAME COLLATE NOCASE, p.ELEMENT_NAME COLLATE NOCASE, p.TYPECODE, p.SEQNO, "
      "d.TYPECODE, d.SEQNO");
}
BENCHMARK(BM_SettingReportAddAllAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv, WriteBenchData); }
