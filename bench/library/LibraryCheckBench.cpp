// The library check that runs each time a saved network opens: a data state of 20,000 cables
// using 500 keys of one library, half of them superseded, walked and judged key slot by key
// slot (the libraries opened, every row read, each key looked up once), beside one plain
// SQLite statement that joins the element rows to the key table and counts the superseded
// keys (plain_sql_ms). No list is shown.
#include "bench/support/BenchMain.h"
#include "bench/support/TableFileFill.h"
#include "foundation/ConfigTable.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroFolders.h"
#include "foundation/ProgramSettings.h"
#include "library/check/LibraryCheck.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Element.h"
#include "network/Elements.h"
#include "network/SymbolCatalogue.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

// 20,000 cables over 500 keys put 40 cables on each key. With the 250 odd keys superseded, the
// plain statement should count 250 * 40 = 10,000 rows.
constexpr int Elements = 20000;
constexpr int Keys = 500;
// The INSERT statements in WriteBenchState spell out 12 and 3 as literals instead of binding Net
// and State, so a change here must be made in their text too, or the rows no longer match the
// table names.
constexpr int Net = 12;
constexpr int State = 3;

// The folder is made on the first call and removed with its contents when the static is destroyed
// at program exit.
QTemporaryDir &BenchRoot() {
  static QTemporaryDir root;
  return root;
}
// The trailing slash matters: the library path below is made by appending "Bench" directly to
// this.
QString LibraryFolder() { return BenchRoot().path() + "/lib/"; }
QString WorkingFolder() { return BenchRoot().path() + "/working/"; }
QString ConfigFolder() { return BenchRoot().path() + "/config/"; }

// Cables carry one key slot, as the program's cable handler says.
class TCableKeys : public TElement {
public:
  explicit TCableKeys(int32_t typecode) : TElement(typecode) { SetLibraryKeyCount(1); }
};

// Writes the whole fixture: the library's key and data tables, the network row that names the
// library, the cable rows that use its keys, and the element handlers the check needs. The folders
// come first because the tables are created inside them.
void WriteBenchState() {
  QDir().mkpath(LibraryFolder());
  QDir().mkpath(WorkingFolder());
  QDir().mkpath(ConfigFolder());
  const TDatabase library(LibraryFolder());
  library.CreateTable(QStringLiteral("Bench") + KeyTableSuffix, LibraryKeyTableSchema());
  library.CreateTable(QStringLiteral("Bench") + DataTableSuffix, LibraryDataTableSchema());
  // Odd keys have moved on to version 2.
  FillTableFile(library.TablePath(QStringLiteral("Bench") + KeyTableSuffix),
                "INSERT INTO t(KEYID, KEYSTATUS, TYPECODE, SUBCLASS, KEYNAME, CURRENT_VERSION) VALUES (?1, 0, 3, 0, ?2, ?3)",
                [](sqlite3_stmt *s, int i) {
                  sqlite3_bind_int(s, 1, i);
                  const QByteArray name = "CAB" + QByteArray::number(i);
                  // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because name
                  // is gone when the lambda returns, before the row is inserted.
                  sqlite3_bind_text(s, 2, name.constData(), -1, SQLITE_TRANSIENT);
                  // Gives version 2 for an odd i and 1 for an even one: key 7 gets 1 + 1 = 2, key
                  // 8 gets 1 + 0 = 1.
                  sqlite3_bind_int(s, 3, 1 + i % 2);
                },
                Keys);
  const TDatabase working(WorkingFolder());
  TSession::Default().AddAlias(QString(WorkingDBAlias), WorkingFolder());
  working.CreateTable(WorkingTableName(TNetworkTableKind::NT, Net), WorkingTableSchema(TNetworkTableKind::NT));
  // The path stops at the library's base name, without the key or data table suffix.
  const QByteArray libraryPath = (LibraryFolder() + "Bench").toUtf8();
  FillTableFile(working.TablePath(WorkingTableName(TNetworkTableKind::NT, Net)),
                "INSERT INTO t(NETID, STATEID, RECTYPE, LIBRARY_1) VALUES (12, 0, 1, ?1)",
                [&](sqlite3_stmt *s, int) { sqlite3_bind_text(s, 1, libraryPath.constData(), -1, SQLITE_TRANSIENT); }, 1);
  const QString ed = WorkingTableName(TNetworkTableKind::ED, Net, State);
  working.CreateTable(ed, WorkingTableSchema(TNetworkTableKind::ED));
  // In the VALUES list the first 3 is the state and the second the type code; they are equal only
  // by chance.
  FillTableFile(working.TablePath(ed),
                "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, KEY1LIB, KEY1CODE, BUSBAR1, BUSBAR2) "
                "VALUES (12, 3, 3, ?1, 0, 0, 1, ?2, 1, 2)",
                [](sqlite3_stmt *s, int i) {
                  sqlite3_bind_int(s, 1, i);
                  // Every cable holds version 1 of its key, so those on odd keys are out of date.
                  // The key number wraps after 500: i = 499 gives key 500 and i = 500 gives key 1
                  // again.
                  sqlite3_bind_int(s, 2, TqvLibCode::Make(1 + i % Keys, 1));
                },
                Elements);
  TSession::Default().AddAlias(QString(ConfigDBAlias), ConfigFolder());
  TDatabase(ConfigFolder()).CreateTable(SymbolTableName, SymbolTableSchema());
  // Clears the factory of every type code first, so that cables alone have one. The cable factory
  // must be set after this loop, which would otherwise wipe it.
  for (int32_t tc = 1; tc <= ElementHandlerCount; ++tc)
    SetElementFactory(tc, {});
  SetElementFactory(tcCable, [](int32_t code) { return std::make_unique<TCableKeys>(code); });
  InitElements();
}

// The plain way: one statement joining the element rows to the key table.
double PlainSqlMs(int &superseded) {
  sqlite3 *db = nullptr;
  sqlite3_open(":memory:", &db);
  // The clock starts before the ATTACH, so opening the two table files counts here as it does in
  // the timed check.
  const auto start = std::chrono::steady_clock::now();
  const QByteArray attach =
      "ATTACH DATABASE '" + TDatabase(LibraryFolder()).TablePath(QStringLiteral("Bench") + KeyTableSuffix).toUtf8() +
      "' AS kt; ATTACH DATABASE '" +
      TDatabase(WorkingFolder()).TablePath(WorkingTableName(TNetworkTableKind::ED, Net, State)).toUtf8() + "' AS ed";
  RunSql(db, attach.constData());
  sqlite3_stmt *stmt = nullptr;
  // The key code is taken apart in SQL: the key number sits above the low 16 bits and the version
  // within them. Key 3 at version 1 is 3 * 65536 + 1 = 196609, and its current version 2 differs
  // from 1, so the row counts.
  sqlite3_prepare_v2(db,
                     "SELECT count(*) FROM ed.t E JOIN kt.t K ON K.KEYID = (E.KEY1CODE >> 16) "
                     "WHERE E.RECTYPE = 0 AND E.KEY1LIB = 1 AND K.CURRENT_VERSION <> (E.KEY1CODE & 65535)",
                     -1, &stmt, nullptr);
  // A count without GROUP BY gives exactly one row, so a single step is enough.
  sqlite3_step(stmt);
  superseded = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  sqlite3_close(db);
  return ms;
}

void BM_CheckOnOpen(benchmark::State &state) {
  int found = 0;
  for (auto _ : state) {
    // Made anew in each pass, so that opening the libraries is part of the measured time.
    TNetworkLibraryPair libraries;
    if (!libraries.Open(Net)) {
      state.SkipWithError("the library did not open");
      return;
    }
    TTable elements(WorkingDBAlias, WorkingTableName(TNetworkTableKind::ED, Net, State));
    // The index and the cached updates are chosen before Open, so the table opens with both in
    // force.
    elements.SetIndexName(QLatin1String(ElementIndexName));
    elements.SetCachedUpdates(true);
    elements.Open();
    TLibraryCheck check(libraries);
    check.CheckElementTable(elements);
    found = check.Count(lksVersionDiffers);
    elements.Close();
  }
  int plainFound = 0;
  // Runs once after the timed loop, so the plain statement adds nothing to the benchmark's own
  // time.
  state.counters["plain_sql_ms"] = PlainSqlMs(plainFound);
  state.counters["superseded"] = found;
  // Both ways count element rows, not distinct keys, so the figures should agree. A difference is
  // only reported on stderr; the run goes on.
  if (found != plainFound)
    std::fprintf(stderr, "the check found %d superseded keys, the plain statement %d\n", found, plainFound);
}
BENCHMARK(BM_CheckOnOpen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // The variables are set before the runner starts, so that the program's folders resolve inside
  // the temporary root. The configuration folder is the one WriteBenchState fills, while "work" is
  // separate from the "working" folder that holds the network tables.
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (BenchRoot().path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (BenchRoot().path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (BenchRoot().path() + "/work").toLocal8Bit());
  return RunKavroBenchmarks(argc, argv, [] { WriteBenchState(); });
}
