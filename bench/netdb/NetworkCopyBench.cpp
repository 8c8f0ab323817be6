// Copying a generated network of 20,000 (and 50,000) elements with two data states and results (one
// element-data and one element-result row per element and state, one graphics row per element)
// from one network database into another, in one transaction (ms); then the same into an
// archive database, whose library receives the 500 library keys the elements use. Beside it,
// plain_ms is SQLite alone copying the same rows with one INSERT ... SELECT per table, the
// network id replaced, and into the archive the keys' rows of the library as well. cpu_ms and
// plain_cpu_ms are the process's CPU time of each (the plain way's with its files' opening).
#include "bench/netdb/PlainSql.h"
#include "foundation/ProgramSettings.h"
#include "netdb/NetworkDBCopy.h"
#include "netdb/ZipArchiveLibManager.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int CopiedNet = 7;
constexpr int LibraryKeys = 500;

QString TableOf(const QString &db, TNetworkTableKind kind) { return db + "_" + NetworkTableKindCode(kind) + ".DB"; }

// The rows of the network, written by SQLite in one transaction.
void GenerateNetwork(const QString &folder, int elements) {
  QStringList attached;
  for (TNetworkTableKind kind : NetworkTableKinds)
    attached << folder + "/" + TableOf("Src", kind);
  const QString rows = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(elements);
  const QString states = QStringLiteral("(SELECT 0 AS s UNION ALL SELECT 2)");
  PlainSqlMilliseconds(
      folder + "/scratch.db", attached,
      {QStringLiteral("INSERT INTO a0.t(NETID, STATEID, RECTYPE, NAME, LIBRARY_1) VALUES (%1, 0, 1, 'Grid', 'Lib')").arg(CopiedNet),
       QStringLiteral("INSERT INTO a0.t(NETID, STATEID, RECTYPE, NAME) SELECT %1, s, 2, 'State' FROM %2").arg(CopiedNet).arg(states),
       rows + QStringLiteral("INSERT INTO a1.t(NETID, TYPECODE, SEQNO, PHASE, RECTYPE, XCOORD, YCOORD, LINEARRAY) "
                             "SELECT %1, 1 + i % 2, i, 0, 0, i, i, zeroblob(32) FROM n").arg(CopiedNet),
       // Each element uses one of the library's keys, key id 2 + i % 500, version 1.
       rows + QStringLiteral("INSERT INTO a3.t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, BUSBAR1, "
                             "REALVAL1, EXTRADATA, LIBKEY1, KEY1LIB, KEY1CODE) SELECT %1, s, 1 + i % 2, i, 0, 0, "
                             "'E' || i, i, 11.0, zeroblob(200), 'K' || (i % %3), 1, ((2 + i % %3) << 16) + 1 "
                             "FROM n, %2").arg(CopiedNet).arg(states).arg(LibraryKeys),
       QStringLiteral("INSERT INTO a4.t(NETID, STATEID, STUDYTYPE, STUDYSEQ, RECTYPE) SELECT %1, s, 1, 1, 0 FROM %2")
           .arg(CopiedNet).arg(states),
       QStringLiteral("INSERT INTO a5.t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, RECTYPE) SELECT %1, s, 1, 1, 0, 0 FROM %2")
           .arg(CopiedNet).arg(states),
       rows + QStringLiteral("INSERT INTO a6.t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, "
                             "RECTYPE) SELECT %1, s, 1, 1, 0, 1 + i % 2, i, 0, 0 FROM n, %2").arg(CopiedNet).arg(states),
       QStringLiteral("INSERT INTO a7.t(NETID, RECTYPE) VALUES (%1, 0)").arg(CopiedNet)});
}

void MakeDatabase(const QString &folder, const QString &name) {
  QDir().mkpath(folder);
  for (TNetworkTableKind kind : NetworkTableKinds)
    TDatabase(folder).CreateTable(TableOf(name, kind), NetworkTableSchema(kind));
}

// A library of the name beside a database; with keys, the cable keys K0 ... K499 (ids 2 to
// 501), each with one data row.
void MakeLibrary(const QString &folder, const QString &name, int keys) {
  TDatabase(folder).CreateTable(name + KeyTableSuffix, LibraryKeyTableSchema());
  TDatabase(folder).CreateTable(name + DataTableSuffix, LibraryDataTableSchema());
  if (keys == 0)
    return;
  const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(keys - 1);
  PlainSqlMilliseconds(folder + "/scratch.db", {folder + "/" + name + KeyTableSuffix, folder + "/" + name + DataTableSuffix},
                       {n + QStringLiteral("INSERT INTO a0.t(KEYID, KEYSTATUS, TYPECODE, SUBCLASS, KEYNAME, DESCRIPTION, "
                                           "CURRENT_VERSION) SELECT 2 + i, 0, 3, 0, 'K' || i, 'cable ' || i, 1 FROM n"),
                        n + QStringLiteral("INSERT INTO a1.t(KEYID, KEYVERSION, RECNUMBER, STATUS, TYPECODE, SUBCLASS, "
                                           "REALVAL1, REALVAL5) SELECT 2 + i, 1, 0, 1, 3, 0, 0.4, 0.001 * i FROM n")});
}

// One INSERT ... SELECT per table, the network id replaced (a transaction per table: SQLite
// attaches ten files at most); into an archive, the library's keys and their data rows as well,
// as the copy puts them into the archive's library.
[[gnu::noinline]] double PlainCopyMs(const QString &folder, bool archive) {
  double ms = 0;
  if (archive) {
    MakeLibrary(folder + "/plain", "Plain", 0);
    for (const QString &suffix : {QString(KeyTableSuffix), QString(DataTableSuffix)})
      ms += PlainSqlMilliseconds(folder + "/scratch.db", {folder + "/src/Lib" + suffix, folder + "/plain/Plain" + suffix},
                                 {QStringLiteral("INSERT INTO a1.t SELECT * FROM a0.t WHERE KEYID > 1")});
  }
  for (TNetworkTableKind kind : NetworkTableKinds) {
    QStringList columns, values;
    for (const TFieldDef &field : NetworkTableSchema(kind).Fields) {
      columns << field.Name;
      values << (field.Name == "NETID" ? QStringLiteral("1") : field.Name);
    }
    ms += PlainSqlMilliseconds(folder + "/scratch.db",
                               {folder + "/src/" + TableOf("Src", kind), folder + "/plain/" + TableOf("Plain", kind)},
                               {QStringLiteral("INSERT INTO a1.t(%1) SELECT %2 FROM a0.t WHERE NETID = %3")
                                    .arg(columns.join(", "), values.join(", "))
                                    .arg(CopiedNet)});
  }
  return ms;
}

// The copy, without an archive library or into one; a fresh pair of databases each time.
void CopyNetwork(benchmark::State &state, bool archive) {
  const int elements = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir root;
    MakeDatabase(root.path() + "/src", "Src");
    MakeDatabase(root.path() + "/tgt", "Tgt");
    MakeDatabase(root.path() + "/plain", "Plain");
    MakeLibrary(root.path() + "/src", "Lib", LibraryKeys);
    MakeLibrary(root.path() + "/tgt", "Tgt", 0);
    GenerateNetwork(root.path() + "/src", elements);
    ProgramSettings.UserName = "bench";
    TZipArchiveLibManager manager;
    if (archive)
      manager.Prepare("Tgt", root.path() + "/tgt");
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = ProcessCpuMilliseconds();
    const int id = TNetworkDBCopyBetween().CopyNetwork("Src", root.path() + "/src", archive ? &manager : nullptr,
                                                       CopiedNet, root.path() + "/tgt", "Tgt");
    state.counters["ms"] = double(timer.nsecsElapsed()) / 1e6;
    state.counters["cpu_ms"] = ProcessCpuMilliseconds() - cpuBefore;
    state.PauseTiming();
    if (id != 1)
      state.SkipWithError("the network was not copied");
    if (archive)
      state.counters["archive_keys"] = double(manager.KeyItems().size());
    const double plainCpuBefore = ProcessCpuMilliseconds();
    state.counters["plain_ms"] = PlainCopyMs(root.path(), archive);
    state.counters["plain_cpu_ms"] = ProcessCpuMilliseconds() - plainCpuBefore;
    state.ResumeTiming();
  }
  state.counters["elements"] = elements;
}

void BM_CopyNetworkBetweenDatabases(benchmark::State &state) { CopyNetwork(state, false); }
BENCHMARK(BM_CopyNetworkBetweenDatabases)->Arg(20000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CopyNetworkIntoArchive(benchmark::State &state) { CopyNetwork(state, true); }
BENCHMARK(BM_CopyNetworkIntoArchive)->Arg(20000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
