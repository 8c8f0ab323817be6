// A harmonic injection run of 49 harmonics on a generated data state of 20,000 elements
// (5,000 each of busbars, lines, shunts and induction machines) stored as the study's run
// stores it: the summary row with the harmonic numbers, one element-result row per result
// record by the result writer, in one transaction of the two result tables; beside the plain
// way of the same work in the same run: one prepared SQLite INSERT of the same rows and blobs
// in one transaction.
#include "bench/support/BenchMain.h"
#include "bench/support/StudyStore.h"
#include "bench/support/TableFileFill.h"
#include "foundation/ElementTypes.h"
#include "foundation/NetworkTableNames.h"
#include "netdb/core/NetworkTableSet.h"
#include "harmonics/studies/InjectionStudyRun.h"
#include "platform/tables/Database.h"
#include "platform/tables/Session.h"
#include "tests/support/RecordingInjectionEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>

namespace {

constexpr int BenchNet = 4;
constexpr int BenchPerKind = 5000;
constexpr int BenchHarmonics = 49;
constexpr int BenchKinds[] = {tcBusbar, tcLine, tcShunt, tcInductionMachine};
constexpr int BenchRows = BenchPerKind * 4;

QTemporaryDir &BenchRoot() {
  static QTemporaryDir root;
  return root;
}
QString Working() { return BenchRoot().path() + "/working"; }

std::shared_ptr<TRecordedInjectionRun> &Injection() {
  static auto run = [] {
    auto r = std::make_shared<TRecordedInjectionRun>();
    r->Harmonics.clear();
    for (int h = 2; h <= BenchHarmonics + 1; ++h)
      r->Harmonics.push_back(float(h));
    for (const int kind : BenchKinds) {
      std::vector<int32_t> numbers(BenchPerKind);
      for (int i = 0; i < BenchPerKind; ++i)
        numbers[size_t(i)] = i + 1;
      r->Results[kind] = std::move(numbers);
    }
    return r;
  }();
  return run;
}

void WriteBenchNetwork() {
  QDir().mkpath(Working());
  TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
  Injection();
}

void StoreInjection() {
  StoreStudyResults(Working(), {BenchNet, 0, stHarmonicInjection, 1, 0, 1},
                    [](TStudyMessageSink &sink, TStudyResultWriter &writer, TTable &sr, TTable &er) {
                      // A fresh engine per run: it hands its records out once.
                      TRecordingInjectionEngine engine(Injection());
                      TInjectionStudyRun run(sink, engine, writer);
                      run.Run(sr, TInjectionRunInput{}, sr, er);
                      if (run.RowsStored != BenchRows || run.HarmonicCount != BenchHarmonics)
                        std::exit(1);
                    });
}

void BM_StoreInjection(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshStudyResultTables(Working(), BenchNet);
    Injection()->Calls.clear();
    state.ResumeTiming();
    StoreInjection();
  }
  state.counters["rows"] = BenchRows;
  state.counters["per_row"] =
      benchmark::Counter(double(BenchRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreInjection)->Unit(benchmark::kMillisecond);

// The same rows, each with its values and a block of 49 pairs (a busbar's 49 blocks of 16
// bytes), by one prepared INSERT in one transaction.
void BM_StoreInjectionPlainSql(benchmark::State &state) {
  const QString path = BenchRoot().path() + "/plain_er.db";
  const QByteArray pairs(BenchHarmonics * 8, '\1');
  const QByteArray items(BenchHarmonics * 16, '\1');
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    TDatabase(BenchRoot().path()).CreateTable(QStringLiteral("plain_er.db"), WorkingTableSchema(TNetworkTableKind::ER), true);
    state.ResumeTiming();
    FillTableFile(path,
                  "INSERT INTO t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, RECTYPE, "
                  "CONTROL, VERSION, REALVAL1, REALVAL2, REALVAL3, REALVAL4, EXTRADATA) "
                  "VALUES (?1, 0, 3, 1, 0, ?2, ?3, 0, 0, 1, 13, 1.5, 2.5, 3.5, 4.5, ?4)",
                  [&](sqlite3_stmt *insert, int row) {
                    const int kind = BenchKinds[(row - 1) / BenchPerKind];
                    const QByteArray &blob = kind == tcBusbar ? items : kind == tcLine ? items : pairs;
                    sqlite3_bind_int(insert, 1, BenchNet);
                    sqlite3_bind_int(insert, 2, kind);
                    sqlite3_bind_int(insert, 3, (row - 1) % BenchPerKind + 1);
                    sqlite3_bind_blob(insert, 4, blob.constData(), int(blob.size()), SQLITE_STATIC);
                  },
                  BenchRows);
  }
  state.counters["per_row"] =
      benchmark::Counter(double(BenchRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreInjectionPlainSql)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv, WriteBenchNetwork); }
