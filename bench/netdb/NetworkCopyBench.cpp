// Copying a generated network of 20,000 elements with two data states and results (one
// element-data and one element-result row per element and state, one graphics row per element)
// from one network database into another, in one transaction (ms). Beside it, plain_ms is
// SQLite alone copying the same rows with one INSERT ... SELECT per table, the network id
// replaced.
#include "bench/netdb/PlainSql.h"
#include "foundation/ProgramSettings.h"
#include "netdb/NetworkDBCopy.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int CopiedNet = 7;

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
       rows + QStringLiteral("INSERT INTO a3.t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, BUSBAR1, "
                             "REALVAL1, EXTRADATA) SELECT %1, s, 1 + i % 2, i, 0, 0, 'E' || i, i, 11.0, zeroblob(200) "
                             "FROM n, %2").arg(CopiedNet).arg(states),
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

// One INSERT ... SELECT per table, the network id replaced (a transaction per table: SQLite
// attaches ten files at most).
double PlainCopyMs(const QString &folder) {
  double ms = 0;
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

void BM_CopyNetworkBetweenDatabases(benchmark::State &state) {
  const int elements = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir root;
    MakeDatabase(root.path() + "/src", "Src");
    MakeDatabase(root.path() + "/tgt", "Tgt");
    MakeDatabase(root.path() + "/plain", "Plain");
    GenerateNetwork(root.path() + "/src", elements);
    ProgramSettings.UserName = "bench";
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    const int id = TNetworkDBCopyBetween().CopyNetwork("Src", root.path() + "/src", CopiedNet, root.path() + "/tgt", "Tgt");
    state.counters["ms"] = double(timer.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    if (id != 1)
      state.SkipWithError("the network was not copied");
    state.counters["plain_ms"] = PlainCopyMs(root.path());
    state.ResumeTiming();
  }
  state.counters["elements"] = elements;
}
BENCHMARK(BM_CopyNetworkBetweenDatabases)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
