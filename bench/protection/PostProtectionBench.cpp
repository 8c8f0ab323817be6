// Stepping through the stored stages of a protection study on a generated network of 20,000
// elements: 5,000 busbars in rows of 100, the 4,999 lines between them, a breaker on each line
// and a relay that trips it. Every stage stores each relay's row; stage 2 opens the first 2,500
// breakers, which stay open in stage 3. Per stage, in milliseconds:
//   step_ms        the whole step as the control panel makes it (the stage's rows read once,
//                  the display, switches, highlight, marks and labels, one redraw);
//   step_paints    the pictures the step drew (one);
//   display_ms     the window's display of the stage's results;
//   switches_ms    the stage's switch states applied;
//   highlight_ms   the status highlight of the stage's devices;
//   redraw_ms      one redraw of the diagram;
//   greyout_ms     the grey-out of the areas the open breakers isolate, worked out and redrawn;
//   labels_ms      the operated breakers' labels;
//   plain_rows_ms  the plain way of reading the stage: SQLite alone counting the stage's device
//                  rows by status (one GROUP BY query).
#include "bench/support/BenchMain.h"
#include "bench/support/BenchRows.h"
#include "bench/support/DiagramWindowBench.h"
#include "bench/support/TableFileFill.h"
#include "protection/studies/coordination/PostProtection.h"

#include <QtEndian>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

constexpr int Net = 21, State = 0, Seq = 1, Busbars = 5000, Lines = Busbars - 1, Opened = 2500, Stages = 3;

QString FileOf(TNetworkTableKind kind) {
  return TTable(QString(WorkingDBAlias), WorkingTableName(kind, Net, IsStateKeyedKind(kind) ? State : 0)).FilePath();
}

void Exec(TNetworkTableKind kind, const QString &sql) {
  sqlite3 *db = nullptr;
  sqlite3_open(FileOf(kind).toUtf8().constData(), &db);
  RunSql(db, sql.toUtf8().constData());
  sqlite3_close(db);
}

// The breakers a stage opened, as the study stores them.
QByteArray OperatedBlob(int stage) {
  const int count = stage == 2 ? Opened : 0;
  QByteArray blob(4 + 16 * count, '\0');
  qToLittleEndian<qint32>(count, blob.data());
  for (int i = 0; i < count; ++i) {
    char *at = blob.data() + 4 + 16 * i;
    qToLittleEndian<qint32>(i + 1, at);
    qToLittleEndian<qint32>(tcSwitch, at + 4);
    qToLittleEndian<qint32>(i + 1, at + 8);
    const float time = 0.3f;
    quint32 bits;
    std::memcpy(&bits, &time, sizeof bits);
    qToLittleEndian<quint32>(bits, at + 12);
  }
  return blob;
}

struct TStageBench : TDiagramWindowBench {
  TNetDiagWin *Window = nullptr;

  TStageBench() {
    CreateWorkingTables(Net, State);
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    const QString x = QStringLiteral("(20 + 200 * ((i - 1) % 100))"), y = QStringLiteral("(20 + 300 * ((i - 1) / 100))");
    Exec(TNetworkTableKind::NT, QStringLiteral("INSERT INTO t(NETID, STATEID, RECTYPE, NAME) VALUES (%1, 0, 1, 'Grid')").arg(Net));
    const QString ed = QStringLiteral("INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, PARENTTC, "
                                      "PARENTSEQ, BUSBAR1, BUSBAR2, INTVAL1, CONTROL) ");
    Exec(TNetworkTableKind::ED, n.arg(Busbars) + ed + QStringLiteral("SELECT %1, %2, 1, i, 0, 0, 'B' || i, 0, 0, 0, 0, 0, 0 FROM n").arg(Net).arg(State));
    Exec(TNetworkTableKind::ED, n.arg(Lines) + ed + QStringLiteral("SELECT %1, %2, 2, i, 0, 0, 'L' || i, 0, 0, i, i + 1, 0, 0 FROM n").arg(Net).arg(State));
    Exec(TNetworkTableKind::ED, n.arg(Lines) + ed + QStringLiteral("SELECT %1, %2, 6, i, 0, 0, 'CB' || i, 2, i, i, 0, 1, 0 FROM n").arg(Net).arg(State));
    Exec(TNetworkTableKind::ED, n.arg(Lines) + ed + QStringLiteral("SELECT %1, %2, 11, i, 0, 0, 'R' || i, 2, i, i, 0, 4, 0 FROM n").arg(Net).arg(State));
    const QString gr = QStringLiteral("INSERT INTO t(NETID, TYPECODE, SEQNO, PHASE, RECTYPE, XCOORD, YCOORD, LINESECTIONS, "
                                      "LINEARRAY, CONTROL) ");
    const std::pair<int, QString> offsets[] = {{1, "0, 0"}, {2, "60, 40"}, {6, "60, 80"}, {11, "90, 80"}};
    for (const auto &[tc, offset] : offsets) {
      const QStringList d = offset.split(", ");
      Exec(TNetworkTableKind::GR, n.arg(tc == 1 ? Busbars : Lines) + gr +
                                      QStringLiteral("SELECT %1, %2, i, 0, 0, %3 + %4, %5 + %6, 1, zeroblob(16), 0 FROM n")
                                          .arg(Net).arg(tc).arg(x, d[0], y, d[1]));
    }
    // The three stages' summary rows and every relay's row of each.
    const TDatabase working(Working());
    for (int stage = 1; stage <= Stages; ++stage)
      BenchRow(working, WorkingTableName(TNetworkTableKind::SR, Net, State),
               {{"NETID", Net}, {"STATEID", State}, {"STUDYTYPE", 5}, {"STUDYSEQ", Seq}, {"STUDYSTAGE", stage},
                {"RECTYPE", 0}, {"REALVAL17", 0.1}, {"REALVAL18", 0.1 * stage}, {"EXTRADATA1", OperatedBlob(stage)},
                {"INTVAL1", stage == Stages ? 0 : 1}});
    Exec(TNetworkTableKind::ER,
         n.arg(Lines) +
             QStringLiteral("INSERT INTO t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, "
                            "RECTYPE, INTVAL2, REALVAL1, REALVAL2) "
                            "SELECT %1, %2, 5, %3, s, 11, i, 0, 0, st, st, 0.5 FROM "
                            "(SELECT i, s, CASE WHEN s = 1 THEN 6 - (i % 2) WHEN i <= %4 THEN 7 + s ELSE 5 END AS st "
                            "FROM n, (SELECT 1 AS s UNION ALL SELECT 2 UNION ALL SELECT 3))")
                 .arg(Net).arg(State).arg(Seq).arg(Opened));
    StartMainWindow(Net, State, {tcBusbar, tcLine, tcSwitch, tcProtectionDevice});
    InstallPostProtection();
    Window = Open(Net, State, QStringLiteral("Grid"));
    Window->resize(1280, 800);
    Window->ShowResults(5, Seq, 1);
    if (!PostProtectionStudy())
      throw std::runtime_error("the study did not start");
  }
};

double PlainRowsMs(int stage) {
  sqlite3 *db = nullptr;
  sqlite3_open(FileOf(TNetworkTableKind::ER).toUtf8().constData(), &db);
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT INTVAL2, COUNT(*) FROM t WHERE NETID = ? AND STATEID = ? AND STUDYTYPE = 5 AND "
                         "STUDYSEQ = ? AND STUDYSTAGE = ? AND TYPECODE = 11 AND RECTYPE = 0 GROUP BY INTVAL2",
                     -1, &stmt, nullptr);
  const int values[] = {Net, State, Seq, stage};
  for (int i = 0; i < 4; ++i)
    sqlite3_bind_int(stmt, i + 1, values[i]);
  int devices = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    devices += sqlite3_column_int(stmt, 1);
  sqlite3_finalize(stmt);
  if (devices != Lines)
    throw std::runtime_error("the stage's rows were not all counted");
  sqlite3_close(db);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void BM_StepThroughStages(benchmark::State &state) {
  // Made and ended inside the run: a fixture left to the program's exit would outlive the
  // application its windows need.
  TStageBench bench;
  TPostProtectionStudy &study = *PostProtectionStudy();
  TNetDiagWin &window = *bench.Window;
  double step = 0, display = 0, switches = 0, highlight = 0, redraw = 0, greyout = 0, labels = 0, plain = 0;
  int stage = 1, paints = 0;
  for (auto _ : state) {
    stage = stage % Stages + 1;
    const int paintsBefore = window.PaintCount();
    auto start = std::chrono::steady_clock::now();
    study.SetCurrentStage(stage);
    step += Ms(start);
    paints += window.PaintCount() - paintsBefore;
    start = std::chrono::steady_clock::now();
    window.ShowResults(5, Seq, stage);
    display += Ms(start);
    start = std::chrono::steady_clock::now();
    study.ApplyStageSwitchStates();
    switches += Ms(start);
    start = std::chrono::steady_clock::now();
    study.MarkHighlight(false);
    highlight += Ms(start);
    start = std::chrono::steady_clock::now();
    window.RefreshDiagram();
    redraw += Ms(start);
    start = std::chrono::steady_clock::now();
    window.RefreshGreyOut(true);
    greyout += Ms(start);
    start = std::chrono::steady_clock::now();
    study.ShowOperatedSwitches(true);
    labels += Ms(start);
    plain += PlainRowsMs(stage);
  }
  const double runs = double(state.iterations());
  state.counters["elements"] = Busbars + 3.0 * Lines;
  state.counters["step_ms"] = step / runs;
  state.counters["step_paints"] = paints / runs;
  state.counters["display_ms"] = display / runs;
  state.counters["switches_ms"] = switches / runs;
  state.counters["highlight_ms"] = highlight / runs;
  state.counters["redraw_ms"] = redraw / runs;
  state.counters["greyout_ms"] = greyout / runs;
  state.counters["labels_ms"] = labels / runs;
  state.counters["plain_rows_ms"] = plain / runs;
  FreePostProtectionStudy();
}
BENCHMARK(BM_StepThroughStages)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
