// Pasting a block of 5,000 elements (2,500 busbars, each joined to the next by a line) copied
// from one generated network into another of 20,000 elements, both open in diagram windows of
// the main window, in one transaction (ms). Beside it, plain_ms is SQLite alone appending the
// same element and graphics rows under new numbers with one INSERT ... SELECT per table, in one
// transaction.
#include "bench/support/BenchMain.h"
#include "bench/support/DiagramWindowBench.h"
#include "diagram/FrameOps.h"
#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "network/core/ClipboardFormats.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr int SourceNet = 12, TargetNet = 13, State = 3;

QString FileOf(const QString &table) { return TTable(QString(WorkingDBAlias), table).FilePath(); }

// Runs the statements on a scratch connection with the files attached as a0, a1, ...; the
// milliseconds they took.
double Sql(const QStringList &files, const QStringList &statements) {
  sqlite3 *db = nullptr;
  sqlite3_open(":memory:", &db);
  const auto run = [db](const QString &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "SQLite error";
      sqlite3_free(error);
      sqlite3_close(db);
      throw std::runtime_error(text);
    }
  };
  for (int i = 0; i < files.size(); ++i)
    run(QStringLiteral("ATTACH DATABASE '%1' AS a%2").arg(files[i]).arg(i));
  const auto start = std::chrono::steady_clock::now();
  run(QStringLiteral("BEGIN"));
  for (const QString &sql : statements)
    run(sql);
  run(QStringLiteral("COMMIT"));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  sqlite3_close(db);
  return ms;
}

// Busbars in rows of 100, each but the last joined to the next by a line; names start with
// the prefix, so the two networks share none.
void Generate(const TDiagramWindowBench &bench, int net, int busbars, const QString &prefix) {
  bench.CreateWorkingTables(net, State);
  const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(busbars);
  const QString x = QStringLiteral("(20 + 200 * ((i - 1) % 100))"), y = QStringLiteral("(20 + 300 * ((i - 1) / 100))");
  Sql({FileOf(WorkingTableName(TNetworkTableKind::NT, net)), FileOf(WorkingTableName(TNetworkTableKind::ED, net, State)),
       FileOf(WorkingTableName(TNetworkTableKind::GR, net))},
      {QStringLiteral("INSERT INTO a0.t(NETID, STATEID, RECTYPE, NAME) VALUES (%1, 0, 1, 'Grid')").arg(net),
       n + QStringLiteral("INSERT INTO a1.t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, BUSBAR1, "
                          "BUSBAR2, CONTROL) SELECT %1, %2, %3, i, 0, 0, '%4B' || i, 0, 0, 0 FROM n")
               .arg(net).arg(State).arg(tcBusbar).arg(prefix),
       n + QStringLiteral("INSERT INTO a1.t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, BUSBAR1, "
                          "BUSBAR2, CONTROL) SELECT %1, %2, %3, i, 0, 0, '%4L' || i, i, i + 1, 0 FROM n WHERE i < %5")
               .arg(net).arg(State).arg(tcLine).arg(prefix).arg(busbars),
       n + QStringLiteral("INSERT INTO a2.t(NETID, TYPECODE, SEQNO, PHASE, RECTYPE, XCOORD, YCOORD, LINESECTIONS, "
                          "LINEARRAY, CONTROL) SELECT %1, %2, i, 0, 0, %3, %4, 1, zeroblob(16), 0 FROM n")
               .arg(net).arg(tcBusbar).arg(x, y),
       n + QStringLiteral("INSERT INTO a2.t(NETID, TYPECODE, SEQNO, PHASE, RECTYPE, XCOORD, YCOORD, LINESECTIONS, "
                          "LINEARRAY, CONTROL) SELECT %1, %2, i, 0, 0, %3 + 60, %4 + 40, 1, zeroblob(16), 0 FROM n WHERE i < %5")
               .arg(net).arg(tcLine).arg(x, y).arg(busbars)});
}

// The two generated networks open in their diagram windows.
struct TPasteBench : TDiagramWindowBench {
  TNetDiagWin *Source = nullptr;
  TNetDiagWin *Target = nullptr;

  TPasteBench(int blockBusbars, int targetBusbars) {
    Generate(*this, SourceNet, blockBusbars, "S");
    Generate(*this, TargetNet, targetBusbars, "T");
    StartMainWindow(SourceNet, State);
    Source = Open(SourceNet, State, QStringLiteral("Block"));
    Target = Open(TargetNet, State, QStringLiteral("Grid"));
  }
};

// The block of every element of the source, on the clipboard.
void CopyWholeSource(TNetDiagWin &source) {
  TDiagramBlockClip block;
  block.NetId = SourceNet;
  block.StateId = State;
  block.Width = 1000;
  block.Height = 1000;
  source.Network()->DrawRecords->Walk([&block](TDrawElementRec &r) { block.Entries.emplace_back(r.Typecode, r.SeqNo); },
                                      true);
  auto *mime = new QMimeData;
  mime->setData(CF_KAVRO_BLCF, block.ToBytes());
  QGuiApplication::clipboard()->setMimeData(mime);
}

// The source's element and graphics rows appended to the target's under numbers past those the paste gave.
double PlainPasteMs(int targetBusbars) {
  const auto columns = [targetBusbars](TNetworkTableKind kind) {
    QStringList all, values;
    for (const TFieldDef &field : WorkingTableSchema(kind).Fields) {
      all << field.Name;
      values << (field.Name == "NETID"   ? QString::number(TargetNet)
                 : field.Name == "SEQNO" ? QStringLiteral("SEQNO + %1").arg(targetBusbars)
                 : field.Name == "BUSBAR1" || field.Name == "BUSBAR2"
                     ? QStringLiteral("CASE WHEN %1 > 0 THEN %1 + %2 ELSE 0 END").arg(field.Name).arg(targetBusbars)
                     : field.Name);
    }
    return std::pair{all.join(", "), values.join(", ")};
  };
  const auto [edColumns, edValues] = columns(TNetworkTableKind::ED);
  const auto [grColumns, grValues] = columns(TNetworkTableKind::GR);
  return Sql({FileOf(WorkingTableName(TNetworkTableKind::ED, SourceNet, State)),
              FileOf(WorkingTableName(TNetworkTableKind::ED, TargetNet, State)),
              FileOf(WorkingTableName(TNetworkTableKind::GR, SourceNet)), FileOf(WorkingTableName(TNetworkTableKind::GR, TargetNet))},
             {QStringLiteral("INSERT INTO a1.t(%1) SELECT %2 FROM a0.t").arg(edColumns, edValues),
              QStringLiteral("INSERT INTO a3.t(%1) SELECT %2 FROM a2.t").arg(grColumns, grValues)});
}

void BM_PasteBlockIntoAnotherNetwork(benchmark::State &state) {
  const int blockBusbars = int(state.range(0)), targetBusbars = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    TPasteBench bench(blockBusbars, targetBusbars);
    CopyWholeSource(*bench.Source);
    bench.Target->StartBlockPaste({10, 10});
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool pasted = bench.Target->FrameOps()->PasteBlock();
    state.counters["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (!pasted)
      state.SkipWithError("the block was not pasted");
    state.counters["block"] = bench.Source->Network()->DrawRecords->Count();
    state.counters["target_before"] = 2 * targetBusbars - 1;
    bench.Target->EndFrameOperation();
    state.counters["plain_ms"] = PlainPasteMs(4 * targetBusbars);
    for (TNetDiagWin *window : {bench.Source, bench.Target}) {
      window->ClearChangeFlags();
      window->Close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
// Busbars of the block and of the target: as many lines, one fewer, join them.
BENCHMARK(BM_PasteBlockIntoAnotherNetwork)->Args({2500, 10000})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
