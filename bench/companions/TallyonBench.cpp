// The library key usage scan of a library of 2,000 keys, each at version 3, against a network
// of 20,000 elements that use a third of the keys at one of their versions: the keys loaded,
// the network's key slots read in one pass and each key and version looked up (the time measured);
// beside the plain way, one count statement per key and version over the element rows
// (plain_ms, 6,000 statements, each prepared afresh as a query of its own would be).
#include "bench/support/BenchMain.h"
#include "bench/support/TableFileFill.h"
#include "companions/tallyon/Tallyon.h"
#include "foundation/KavroFolders.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int Keys = 2000;
constexpr int Versions = 3;
constexpr int Elements = 20000;
constexpr int Net = 1;

QTemporaryDir &BenchRoot() {
  static QTemporaryDir root;
  return root;
}
QString LibraryFolder() { return BenchRoot().path() + "/lib/"; }
QString NetsFolder() { return BenchRoot().path() + "/nets/"; }

// Every third key (the header is key 1, the others 2 to 2,001) is used, at one of its versions.
int32_t ElementCode(int i) {
  const int key = 2 + 3 * (i % (Keys / 3));
  return TqvLibCode::Make(key, 1 + (i / 7) % Versions);
}

void WriteBenchState() {
  QDir().mkpath(LibraryFolder());
  QDir().mkpath(NetsFolder());
  const TDatabase library(LibraryFolder());
  library.CreateTable(QStringLiteral("Bench") + KeyTableSuffix, LibraryKeyTableSchema());
  library.CreateTable(QStringLiteral("Bench") + DataTableSuffix, LibraryDataTableSchema());
  FillTableFile(library.TablePath(QStringLiteral("Bench") + KeyTableSuffix),
                "INSERT INTO t(KEYID, KEYSTATUS, TYPECODE, SUBCLASS, KEYNAME, CURRENT_VERSION) VALUES (?1, 0, 3, 0, ?2, 3)",
                [](sqlite3_stmt *s, int i) {
                  sqlite3_bind_int(s, 1, i);
                  const QByteArray name = "CAB" + QByteArray::number(i);
                  sqlite3_bind_text(s, 2, name.constData(), -1, SQLITE_TRANSIENT);
                },
                Keys + 1);
  const TDatabase nets(NetsFolder());
  for (TNetworkTableKind kind : {TNetworkTableKind::NT, TNetworkTableKind::ED})
    nets.CreateTable(QStringLiteral("Grid_") + NetworkTableKindCode(kind) + ".DB", NetworkTableSchema(kind));
  const QByteArray libraryPath = (LibraryFolder() + "Bench").toUtf8();
  FillTableFile(nets.TablePath(QStringLiteral("Grid_NT.DB")),
                "INSERT INTO t(NETID, STATEID, RECTYPE, NAME, LIBRARY_1) VALUES (1, 0, 1, 'Bench', ?1)",
                [&](sqlite3_stmt *s, int) { sqlite3_bind_text(s, 1, libraryPath.constData(), -1, SQLITE_TRANSIENT); }, 1);
  FillTableFile(nets.TablePath(QStringLiteral("Grid_ED.DB")),
                "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, KEY1LIB, KEY1CODE) "
                "VALUES (1, 0, 3, ?1, 0, 0, 1, ?2)",
                [](sqlite3_stmt *s, int i) {
                  sqlite3_bind_int(s, 1, i);
                  sqlite3_bind_int(s, 2, ElementCode(i));
                },
                Elements);
}

// The plain way: a count statement per key and version, as the four slots are asked.
double PlainCountsMs(int &used) {
  sqlite3 *db = nullptr;
  sqlite3_open(TDatabase(NetsFolder()).TablePath(QStringLiteral("Grid_ED.DB")).toUtf8().constData(), &db);
  const auto start = std::chrono::steady_clock::now();
  used = 0;
  for (int key = 2; key <= Keys + 1; ++key) {
    bool inUse = false;
    for (int version : {3, 1, 2}) {
      sqlite3_stmt *stmt = nullptr;
      sqlite3_prepare_v2(db,
                         "SELECT COUNT(NETID) FROM t WHERE NETID = ?1 AND RECTYPE = 0 AND "
                         "((KEY1CODE = ?2 AND KEY1LIB = 1) OR (KEY2CODE = ?2 AND KEY2LIB = 1) OR "
                         "(KEY3CODE = ?2 AND KEY3LIB = 1) OR (KEY4CODE = ?2 AND KEY4LIB = 1))",
                         -1, &stmt, nullptr);
      sqlite3_bind_int(stmt, 1, Net);
      sqlite3_bind_int(stmt, 2, TqvLibCode::Make(key, version));
      sqlite3_step(stmt);
      inUse = inUse || sqlite3_column_int(stmt, 0) > 0;
      sqlite3_finalize(stmt);
    }
    used += inUse ? 1 : 0;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  sqlite3_close(db);
  return ms;
}

void BM_KeyUsageScan(benchmark::State &state) {
  int used = 0;
  for (auto _ : state) {
    TTallyon tallyon;
    tallyon.Execute(LibraryFolder(), QStringLiteral("Bench"), NetsFolder(), QStringLiteral("Grid"), Net);
    used = 0;
    for (const auto &key : tallyon.LibraryKeys())
      used += key->InUse ? 1 : 0;
  }
  int plainUsed = 0;
  state.counters["plain_ms"] = PlainCountsMs(plainUsed);
  state.counters["used"] = used;
  if (used != plainUsed)
    std::fprintf(stderr, "the scan found %d keys in use, the plain statements %d\n", used, plainUsed);
}
BENCHMARK(BM_KeyUsageScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (BenchRoot().path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (BenchRoot().path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (BenchRoot().path() + "/work").toLocal8Bit());
  return RunKavroBenchmarks(argc, argv, [] { WriteBenchState(); });
}
