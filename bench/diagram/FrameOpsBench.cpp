// Costs of the block operations on a generated diagram of 20,000 and of 50,000 elements (half
// of them busbars in rows of 100, each joined to the next by a two-segment line) opened in a diagram window of
// the main window: the frame over the whole diagram, then, each timed on its own,
// - select: the elements the frame takes, beside one plain SQLite statement that reads the
//   keys of the elements whose graphics lie in the frame, in key order (plain_ms);
// - copy: the block written to the clipboard from a fresh selection, beside the same plain
//   statement and the block built from its rows;
// - move: the block moved by (40, 20) with its graphics saved, beside one plain UPDATE of every
//   graphics row's position committed as the move's save commits, flushed to disk as the
//   working folder's files are (its change is then undone, untimed);
// - delete: the block deleted in one apply of the state's tables, beside the plain UPDATEs that
//   mark the element and graphics rows deleted (rolled back likewise, and run before the delete,
//   while there are rows to mark).
// The elements' result labels are placed, as in a diagram the program saved.
#include "bench/support/BenchMain.h"
#include "bench/support/DiagramWindowBench.h"
#include "diagram/FrameOps.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ElementTypes.h"
#include "netdb/core/NetworkTableSet.h"
#include "network/Network.h"
#include "platform/tables/Database.h"
#include "platform/tables/Table.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

constexpr int Net = 12;
constexpr int State = 3;
constexpr int FrameBusbarsPerRow = 100;

QPoint FrameBenchBusbarAt(int seq) {
  return {20 + 200 * ((seq - 1) % FrameBusbarsPerRow), 20 + 300 * ((seq - 1) / FrameBusbarsPerRow)};
}

sqlite3 *OpenTableFile(const QString &path) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    throw std::runtime_error("table file not opened");
  return db;
}

void Exec(sqlite3 *db, const char *sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
}

QString TableFile(const QString &name) { return TTable(QString(WorkingDBAlias), name).FilePath(); }

// The element and graphics rows, written with plain statements in one transaction each.
void WriteRows(int busbars) {
  sqlite3 *ed = OpenTableFile(TableFile(WorkingTableName(TNetworkTableKind::ED, Net, State)));
  sqlite3 *gr = OpenTableFile(TableFile(WorkingTableName(TNetworkTableKind::GR, Net)));
  Exec(ed, "BEGIN");
  Exec(gr, "BEGIN");
  sqlite3_stmt *edInsert = nullptr, *grInsert = nullptr;
  sqlite3_prepare_v2(ed,
                     "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, BUSBAR1, BUSBAR2, "
                     "CONTROL) VALUES (?1, ?2, ?3, ?4, 0, 0, ?5, ?6, ?7, 0)",
                     -1, &edInsert, nullptr);
  sqlite3_prepare_v2(gr,
                     "INSERT INTO t(NETID, TYPECODE, SEQNO, PHASE, RECTYPE, XCOORD, YCOORD, ID_SHOWN, LINESECTIONS, "
                     "LINEARRAY, CONTROL, RESXCOORD, RESYCOORD) VALUES (?1, ?2, ?3, 0, 0, ?4, ?5, 0, ?6, ?7, 0, ?8, ?9)",
                     -1, &grInsert, nullptr);
  const auto add = [&](int32_t tc, int32_t seq, int32_t b1, int32_t b2, QPoint symbol, const std::vector<QPoint> &points) {
    const QByteArray name = QStringLiteral("E%1").arg(seq).toLatin1();
    sqlite3_bind_int(edInsert, 1, Net);
    sqlite3_bind_int(edInsert, 2, State);
    sqlite3_bind_int(edInsert, 3, tc);
    sqlite3_bind_int(edInsert, 4, seq);
    sqlite3_bind_text(edInsert, 5, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(edInsert, 6, b1);
    sqlite3_bind_int(edInsert, 7, b2);
    sqlite3_step(edInsert);
    sqlite3_reset(edInsert);
    QByteArray blob;
    int offset = 0;
    for (const QPoint &p : points) {
      offset += WriteIntegerToBlob(blob, p.x(), offset);
      offset += WriteIntegerToBlob(blob, p.y(), offset);
    }
    sqlite3_bind_int(grInsert, 1, Net);
    sqlite3_bind_int(grInsert, 2, tc);
    sqlite3_bind_int(grInsert, 3, seq);
    sqlite3_bind_int(grInsert, 4, symbol.x());
    sqlite3_bind_int(grInsert, 5, symbol.y());
    sqlite3_bind_int(grInsert, 6, int(points.size()) - 1);
    sqlite3_bind_blob(grInsert, 7, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    // The first result label beside the element's first point, where a saved diagram has it.
    sqlite3_bind_int(grInsert, 8, points.front().x() + 10);
    sqlite3_bind_int(grInsert, 9, points.front().y() + 10);
    sqlite3_step(grInsert);
    sqlite3_reset(grInsert);
  };
  for (int seq = 1; seq <= busbars; ++seq) {
    const QPoint at = FrameBenchBusbarAt(seq);
    add(tcBusbar, seq, 0, 0, at, {at, at + QPoint(120, 0)});
  }
  for (int seq = 1; seq <= busbars; ++seq) {
    const int next = seq % busbars + 1;
    const QPoint from = FrameBenchBusbarAt(seq) + QPoint(60, 4), end = FrameBenchBusbarAt(next) + QPoint(40, 0);
    add(tcLine, seq, seq, next, {0, 0}, {from, {from.x(), end.y() - 30}, {end.x(), end.y() - 30}, end});
  }
  sqlite3_finalize(edInsert);
  sqlite3_finalize(grInsert);
  Exec(ed, "COMMIT");
  Exec(gr, "COMMIT");
  sqlite3_close(ed);
  sqlite3_close(gr);
}

// The generated network open in its diagram window.
struct TFrameBench : TDiagramWindowBench {
  TNetDiagWin *Window = nullptr;

  explicit TFrameBench(int busbars) {
    CreateWorkingTables(Net, State);
    {
      TTable network(TDatabase(Working()), WorkingTableName(TNetworkTableKind::NT, Net));
      network.Open();
      network.Append();
      network.FieldByName("NETID").SetAsInteger(Net);
      network.FieldByName("STATEID").SetAsInteger(0);
      network.FieldByName("RECTYPE").SetAsInteger(1);
      network.Post();
    }
    WriteRows(busbars);
    StartMainWindow(Net, State);
    Window = Open(Net, State, QStringLiteral("Grid"));
    Window->resize(1280, 800);
  }
};

template <typename TWork> double FrameBenchMs(TWork work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One plain statement's time, inside a transaction that is rolled back, or else committed with
// its commit timed and then undone by the statement given, untimed.
double PlainMs(const QString &table, const char *sql, const char *undo = nullptr) {
  sqlite3 *db = OpenTableFile(TableFile(table));
  Exec(db, "PRAGMA synchronous=FULL");
  const double ms = FrameBenchMs([&] {
    Exec(db, "BEGIN");
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    QByteArray block;
    while (sqlite3_step(statement) == SQLITE_ROW)
      block.append(reinterpret_cast<const char *>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    if (undo)
      Exec(db, "COMMIT");
  });
  Exec(db, undo ? undo : "ROLLBACK");
  sqlite3_close(db);
  return ms;
}

// The keys of the elements in the frame, read in key order as the block lists them.
double PlainSelectMs() {
  const QString ed = TableFile(WorkingTableName(TNetworkTableKind::ED, Net, State));
  const QByteArray sql = "SELECT g.TYPECODE, g.SEQNO FROM t g JOIN ed.t e ON e.TYPECODE = g.TYPECODE AND e.SEQNO = "
                         "g.SEQNO AND e.RECTYPE = 0 WHERE g.RECTYPE = 0 AND g.XCOORD >= 0 AND g.YCOORD >= 0 ORDER BY "
                         "g.TYPECODE, g.SEQNO";
  sqlite3 *db = OpenTableFile(TableFile(WorkingTableName(TNetworkTableKind::GR, Net)));
  Exec(db, QByteArray("ATTACH DATABASE '" + ed.toUtf8() + "' AS ed").constData());
  const double ms = FrameBenchMs([&] {
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    QByteArray block;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      WriteIntegerToBlob(block, sqlite3_column_int(statement, 0), int(block.size()));
      WriteIntegerToBlob(block, sqlite3_column_int(statement, 1), int(block.size()));
    }
    sqlite3_finalize(statement);
  });
  sqlite3_close(db);
  return ms;
}

void BM_BlockOperationsOnTheWholeDiagram(benchmark::State &state) {
  for (auto _ : state) {
    TFrameBench bench(int(state.range(0)));
    TNetDiagWin &window = *bench.Window;
    window.SelectWholeDiagram();
    TFrameOps &ops = *window.FrameOps();
    state.counters["elements"] = window.Network()->DrawRecords->Count();
    state.counters["select_ms"] = FrameBenchMs([&] { ops.SelectElementsInFrame(TFrameOps::SelectForMove); });
    state.counters["selected"] = ops.Selection().Count();
    state.counters["select_plain_ms"] = PlainSelectMs();
    state.counters["copy_ms"] = FrameBenchMs([&] {
      ops.SelectElementsInFrame(TFrameOps::SelectForCopy);
      ops.CopyBlockToClipboard();
    });
    state.counters["copy_plain_ms"] = PlainSelectMs();
    ops.SelectElementsInFrame(TFrameOps::SelectForMove);
    state.counters["move_ms"] = FrameBenchMs([&] { ops.MoveBlock({40, 20}); });
    state.counters["move_plain_ms"] =
        PlainMs(WorkingTableName(TNetworkTableKind::GR, Net), "UPDATE t SET XCOORD = XCOORD + 40, YCOORD = YCOORD + 20, CONTROL = 1",
                "UPDATE t SET XCOORD = XCOORD - 40, YCOORD = YCOORD - 20");
    // The moved block reaches past the first frame: the delete takes the whole diagram again.
    ops.SetFrame(0, 0, window.Network()->Extent.x(), window.Network()->Extent.y());
    state.counters["delete_plain_ms"] =
        PlainMs(WorkingTableName(TNetworkTableKind::ED, Net, State), "UPDATE t SET RECTYPE = -1, CONTROL = 1 WHERE RECTYPE = 0") +
        PlainMs(WorkingTableName(TNetworkTableKind::GR, Net), "UPDATE t SET RECTYPE = -1, CONTROL = 1 WHERE RECTYPE = 0");
    state.counters["delete_ms"] = FrameBenchMs([&] {
      ops.SelectElementsInFrame(TFrameOps::SelectForDelete);
      ops.CheckDeletion(TFrameOps::SelectForDelete);
      ops.DeleteBlock();
    });
    state.counters["left_after_delete"] = window.Network()->DrawRecords->Count();
    window.EndFrameOperation();
    window.ClearChangeFlags();
    window.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
// The argument is the number of busbars: as many lines join them.
BENCHMARK(BM_BlockOperationsOnTheWholeDiagram)->Arg(10000)->Arg(25000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
