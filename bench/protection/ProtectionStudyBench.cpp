// The protection study's device load and result storing on a generated data state of 20,000
// protection devices (IEC standard-inverse relays, every element set), through the protection
// module on an engine that takes every record (the recording engine of the tests):
//   fresh_load_ms   the devices read from their rows and library key, built, passed and written
//                   to the protection data file;
//   replay_ms       the same devices replayed from the data file;
//   store_us_per_row  one stage's result rows of every device stored, as the run stores them (in
//                   one transaction of the result table, a discard of the study before it), beside
//                   the plain way: one prepared INSERT per row of the same values
//                   (plain_sql_store_us_per_row).
#include "bench/support/BenchMain.h"
#include "bench/support/BenchRows.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/core/DiagramCollections.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"
#include "protection/studies/coordination/ProtectionDataFile.h"
#include "protection/studies/coordination/ProtectionModule.h"
#include "studies/ElementStudyContext.h"
#include "studies/StudyResultWriter.h"
#include "studies/StudyTables.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordedStudyMessages.h"
#include "tests/support/RecordingProtectionEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int BenchNet = 7;
constexpr int Devices = 20000;
constexpr int RelayKey = (1 << 16) | 1;

QTemporaryDir &Root() {
  static QTemporaryDir root;
  return root;
}
QString Working() { return Root().path() + "/working"; }
QString LibraryFolder() { return Root().path() + "/library"; }

double Ms(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The library's one relay key: 1 A rated, IEC standard inverse on phase and earth.
void WriteLibrary() {
  QDir().mkpath(LibraryFolder());
  const TDatabase library(LibraryFolder());
  library.CreateTable(QStringLiteral("BenchLib") + KeyTableSuffix, LibraryKeyTableSchema());
  library.CreateTable(QStringLiteral("BenchLib") + DataTableSuffix, LibraryDataTableSchema());
  BenchRow(library, QStringLiteral("BenchLib") + KeyTableSuffix,
      {{"KEYID", 1}, {"KEYSTATUS", KeyStatusLive}, {"TYPECODE", tcProtectionDevice}, {"SUBCLASS", 4},
       {"KEYNAME", "OC-SI"}, {"CURRENT_VERSION", 1}});
  BenchRow(library, QStringLiteral("BenchLib") + DataTableSuffix,
      {{"KEYID", 1}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"STATUS", 1}, {"TYPECODE", tcProtectionDevice},
       {"SUBCLASS", 4}, {"REALVAL1", 1.0}, {"REALVAL2", 0.14}, {"REALVAL3", 0.02}, {"REALVAL4", 0.14},
       {"REALVAL5", 0.02}, {"REALVAL6", 20.0}, {"REALVAL7", 1.1}});
}

// The device rows go straight into the table file: the set-up is not measured.
void WriteState() {
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  QDir().mkpath(Working());
  TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
  ProgramSettings.WorkFolder = Working();
  ProgramSettings.NetDBPath = LibraryFolder() + "/";
  WriteLibrary();
  const TDatabase db(Working());
  for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::ER, TNetworkTableKind::SR})
    db.CreateTable(WorkingTableName(kind, BenchNet, 0), WorkingTableSchema(kind), true);
  const QString nt = WorkingTableName(TNetworkTableKind::NT, BenchNet);
  db.CreateTable(nt, WorkingTableSchema(TNetworkTableKind::NT), true);
  BenchRow(db, nt, {{"NETID", BenchNet}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Bench"},
               {"LIBRARY_1", LibraryFolder() + "/BenchLib"}});
  sqlite3 *file = nullptr;
  sqlite3_open(db.TablePath(WorkingTableName(TNetworkTableKind::ED, BenchNet, 0)).toUtf8().constData(), &file);
  BenchSql(file, "BEGIN");
  sqlite3_stmt *insert = nullptr;
  sqlite3_prepare_v2(file,
                     "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, CONTROL, ELEMENT_NAME, PARENTTC, "
                     "PARENTSEQ, BUSBAR1, KEY1LIB, KEY1CODE, INTVAL1, INTVAL2, INTVAL5, REALVAL1, REALVAL2, REALVAL3, "
                     "REALVAL5, REALVAL6, REALVAL7, REALVAL8) VALUES (?1, 0, 11, ?2, 0, 0, 0, ?3, 2, ?2, ?2, 1, ?4, 4, 1, "
                     "15, 1.0, 100.0, 20.0, 1.0, 0.1, 0.2, 0.1)",
                     -1, &insert, nullptr);
  for (int seq = 1; seq <= Devices; ++seq) {
    const std::string name = "OC" + std::to_string(seq);
    sqlite3_bind_int(insert, 1, BenchNet);
    sqlite3_bind_int(insert, 2, seq);
    sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 4, RelayKey);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  BenchSql(file, "COMMIT");
  sqlite3_close(file);
}

// The study's tables and a module over them, on the recording engine of the run.
struct TBenchStudy {
  explicit TBenchStudy(std::shared_ptr<TRecordedProtectionRun> run)
      : Binding(run), Tables(BenchNet, 0), Writer(Messages), Context(Tables, Messages, Writer),
        ER(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, BenchNet, 0)) {
    ER.Open();
    Module = std::make_unique<TProtectionModule>(Context, ER, Writer, &Links);
  }
  TRecordingProtectionEngineBinding Binding;
  TRecordedStudyMessages Messages;
  TStudyTables Tables;
  TStudyResultWriter Writer;
  TElementStudyContext Context;
  TTable ER;
  TProtLinkColl Links;
  std::unique_ptr<TProtectionModule> Module;
};

void BM_FreshLoadAndReplay(benchmark::State &state) {
  TRecordedMessageBoxes boxes;
  auto run = std::make_shared<TRecordedProtectionRun>();
  double fresh = 0, replay = 0;
  for (auto _ : state) {
    TProtectionDataFile(BenchNet, 0).Delete();
    {
      TBenchStudy study(run);
      const auto start = std::chrono::steady_clock::now();
      study.Module->LoadProtectionData();
      fresh += Ms(start, std::chrono::steady_clock::now());
      study.Module->CheckStability();
    }
    TBenchStudy study(run);
    const auto start = std::chrono::steady_clock::now();
    study.Module->LoadProtectionData();
    replay += Ms(start, std::chrono::steady_clock::now());
    run->Loaded.clear();
    run->Calls.clear();
  }
  state.counters["devices"] = Devices;
  state.counters["fresh_load_ms"] = fresh / double(state.iterations());
  state.counters["replay_ms"] = replay / double(state.iterations());
}
BENCHMARK(BM_FreshLoadAndReplay)->Unit(benchmark::kMillisecond)->Iterations(3);

// One prepared INSERT per relay row of the run's values: the key, two integers, 32 reals.
double PlainStoreMs(int rows) {
  const QString scratch = Root().path() + "/plain_er.db";
  QFile::remove(scratch);
  TDatabase(Root().path()).CreateTable(QStringLiteral("plain_er.db"), WorkingTableSchema(TNetworkTableKind::ER));
  QByteArray sql = "INSERT INTO t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, RECTYPE, "
                   "CONTROL, VERSION, INTVAL1, INTVAL2";
  for (int n = 1; n <= 32; ++n)
    sql += ", REALVAL" + QByteArray::number(n);
  sql += ") VALUES (?1, 0, 5, 1, 1, 11, ?2, 0, 0, 1, 13, ?3, ?4";
  for (int n = 1; n <= 32; ++n)
    sql += ", ?" + QByteArray::number(4 + n);
  sql += ")";
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *db = nullptr;
  sqlite3_open(scratch.toUtf8().constData(), &db);
  BenchSql(db, "BEGIN");
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
  for (int row = 1; row <= rows; ++row) {
    sqlite3_bind_int(stmt, 1, BenchNet);
    sqlite3_bind_int(stmt, 2, row);
    sqlite3_bind_int(stmt, 3, 4);
    sqlite3_bind_int(stmt, 4, 8);
    for (int n = 1; n <= 32; ++n)
      sqlite3_bind_double(stmt, 4 + n, row * 0.001 + n);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  BenchSql(db, "COMMIT");
  sqlite3_close(db);
  return Ms(start, std::chrono::steady_clock::now());
}

void BM_StoreStageRows(benchmark::State &state) {
  TRecordedMessageBoxes boxes;
  auto run = std::make_shared<TRecordedProtectionRun>();
  static galdric::TDeviceStageRec block{8, {0.8f, 8, 0.33f, 8, 100, 0}, 0};
  run->Relays.reserve(Devices);
  for (int seq = 1; seq <= Devices; ++seq)
    run->Relays.push_back(galdric::TDeviceResultRec{seq, 4, 8, {&block, &block, &block, &block}});
  TBenchStudy study(run);
  SkipStabilityCheck() = true;
  study.Module->LoadProtectionData();
  study.Module->CheckStability();
  study.Writer.Key = {BenchNet, 0, 5, 1, 1, 1};
  double storing = 0;
  for (auto _ : state) {
    TTransaction results(study.ER);
    study.Writer.DiscardStudyResults(study.ER, true);
    study.Module->SetUpCalculation(galdric::TProtSetupRec{}, false);
    study.Module->RunStage();
    const auto start = std::chrono::steady_clock::now();
    study.Module->StoreStageResults(1, 1);
    storing += Ms(start, std::chrono::steady_clock::now());
    study.Writer.MarkUnstoredResultsDiscarded(study.ER);
    results.Commit();
  }
  SkipStabilityCheck() = false;
  state.counters["stored_rows"] = Devices;
  state.counters["store_us_per_row"] = 1000 * storing / double(state.iterations()) / Devices;
  state.counters["plain_sql_store_us_per_row"] = 1000 * PlainStoreMs(Devices) / Devices;
}
BENCHMARK(BM_StoreStageRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv, WriteState); }
