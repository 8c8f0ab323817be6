// A harmonic impedance survey of 10,000 busbars x 491 points (39 MB of impedance pairs) stored
// as a study run stores it (the summary row with its curves blob, one element-result row per
// busbar by the result writer, in one transaction of the two result tables) and loaded back
// with every busbar's resonances, timed apart; each beside the plain way of the same work in
// the same run: one prepared SQLite INSERT of the same rows in one transaction, and one SQLite
// SELECT stepping the same rows and copying their curves out.
#include "bench/support/BenchMain.h"
#include "bench/support/StudyStore.h"
#include "bench/support/TableFileFill.h"
#include "foundation/ElementTypes.h"
#include "foundation/NetworkTableNames.h"
#include "harmonics/studies/BusHarmImpedanceColl.h"
#include "harmonics/studies/ImpedanceStudyRun.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/Transaction.h"
#include "studies/StudyMessageSink.h"
#include "studies/StudyResultWriter.h"
#include "tests/support/RecordingImpedanceEngine.h"

#include <QProgressBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int BenchNet = 3;
constexpr int BenchBusbars = 10000;
constexpr int BenchPoints = 491;

QTemporaryDir &BenchRoot() {
  static QTemporaryDir root;
  return root;
}
QString Working() { return BenchRoot().path() + "/working"; }
QString TableName(TNetworkTableKind kind) { return WorkingTableName(kind, BenchNet, 0); }

// The survey the recording engine hands out: busbar b's magnitudes rise and fall with a
// resonance every 50 points, so each busbar has ten.
std::shared_ptr<TRecordedImpedanceRun> &Survey() {
  static auto run = [] {
    auto r = std::make_shared<TRecordedImpedanceRun>();
    r->Fill(BenchPoints, 0, 0);
    r->Busbars.reserve(BenchBusbars);
    for (int b = 1; b <= BenchBusbars; ++b) {
      std::vector<TImpedancePair> pairs(BenchPoints);
      for (int i = 0; i < BenchPoints; ++i)
        pairs[size_t(i)] = {float(b % 7 + 1) * float(1 + (i % 50 < 25 ? i % 50 : 50 - i % 50)), float(i % 90)};
      r->Busbars.emplace_back(b, std::move(pairs));
    }
    r->SummaryValue = BenchBusbars;
    return r;
  }();
  return run;
}

// The network's rows: the data state's base, 10,000 busbars at 11 kV and the study's set-up.
void WriteBenchNetwork() {
  QDir().mkpath(Working());
  TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
  const TDatabase db(Working());
  db.CreateTable(WorkingTableName(TNetworkTableKind::NT, BenchNet), WorkingTableSchema(TNetworkTableKind::NT), true);
  for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::SS})
    db.CreateTable(TableName(kind), WorkingTableSchema(kind), true);
  TTable nt(db, WorkingTableName(TNetworkTableKind::NT, BenchNet));
  nt.Open();
  nt.Append();
  nt.FieldByName("NETID").SetAsInteger(BenchNet);
  nt.FieldByName("STATEID").SetAsInteger(0);
  nt.FieldByName("RECTYPE").SetAsInteger(2);
  nt.FieldByName("BASE").SetAsFloat(100);
  nt.Post();
  TTable ss(db, TableName(TNetworkTableKind::SS));
  ss.Open();
  ss.Append();
  const std::pair<const char *, double> setup[] = {{"NETID", BenchNet}, {"STATEID", 0}, {"STUDYTYPE", stHarmonicImpedance},
                                                   {"STUDYSEQ", 1}, {"RECTYPE", 0},
                                                   {"REALVAL1", 1}, {"REALVAL2", 50}, {"REALVAL3", 0.1}, {"INTVAL9", 1}};
  for (const auto &[column, value] : setup)
    ss.FieldByName(QLatin1String(column)).SetValue(value);
  ss.Post();
  FillTableFile(db.TablePath(TableName(TNetworkTableKind::ED)),
                "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, REALVAL1) "
                "VALUES (?1, 0, 1, ?2, 0, 0, ?3, 11.0)",
                [](sqlite3_stmt *insert, int b) {
                  const QByteArray name = "BUS " + QByteArray::number(b);
                  sqlite3_bind_int(insert, 1, BenchNet);
                  sqlite3_bind_int(insert, 2, b);
                  sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                },
                BenchBusbars);
  Survey();
}

void FreshResultTables() { FreshStudyResultTables(Working(), BenchNet); }

void StoreSurvey() {
  StoreStudyResults(Working(), {BenchNet, 0, stHarmonicImpedance, 1, 0, 1},
                    [](TStudyMessageSink &sink, TStudyResultWriter &writer, TTable &sr, TTable &er) {
                      TRecordingImpedanceEngine engine(Survey());
                      TImpedanceStudyRun run(sink, engine, writer);
                      run.Run(sr, TImpedanceSetupRec{}, sr, er);
                      if (run.BusbarCount != BenchBusbars)
                        std::exit(1);
                    });
}

void BM_StoreSurvey(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshResultTables();
    state.ResumeTiming();
    StoreSurvey();
  }
  state.counters["busbars"] = BenchBusbars;
  state.counters["pair_MB"] = double(BenchBusbars) * BenchPoints * 8 / 1e6;
}
BENCHMARK(BM_StoreSurvey)->Arg(BenchBusbars)->Unit(benchmark::kMillisecond);

void BM_StoreSurveyPlainSql(benchmark::State &state) {
  const QString path = BenchRoot().path() + "/plain_er.db";
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    TDatabase(BenchRoot().path()).CreateTable(QStringLiteral("plain_er.db"), WorkingTableSchema(TNetworkTableKind::ER), true);
    state.ResumeTiming();
    const auto &busbars = Survey()->Busbars;
    FillTableFile(path,
                  "INSERT INTO t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, RECTYPE, "
                  "CONTROL, EXTRADATA) VALUES (?1, 0, 6, 1, 0, 1, ?2, 0, 0, 1, ?3)",
                  [&](sqlite3_stmt *insert, int row) {
                    const auto &[seq, pairs] = busbars[size_t(row - 1)];
                    sqlite3_bind_int(insert, 1, BenchNet);
                    sqlite3_bind_int(insert, 2, seq);
                    sqlite3_bind_blob(insert, 3, pairs.data(), int(pairs.size() * sizeof(TImpedancePair)), SQLITE_STATIC);
                  },
                  int(busbars.size()));
  }
}
BENCHMARK(BM_StoreSurveyPlainSql)->Arg(BenchBusbars)->Unit(benchmark::kMillisecond);

// The survey both ways of loading read, stored once.
void EnsureStoredSurvey() {
  static const bool stored = [] {
    FreshResultTables();
    StoreSurvey();
    return true;
  }();
  (void)stored;
}

void BM_LoadSurvey(benchmark::State &state) {
  EnsureStoredSurvey();
  QProgressBar bar;
  int resonances = 0;
  for (auto _ : state) {
    TBusHarmImpedanceColl coll(BenchPoints);
    coll.Load(BenchNet, 0, 1, &bar);
    resonances = 0;
    for (int i = 0; i < coll.Count(); ++i)
      resonances += coll.GetItem(i)->Resonances.Count();
    if (coll.Count() != BenchBusbars)
      std::exit(1);
  }
  state.counters["resonances"] = resonances;
}
BENCHMARK(BM_LoadSurvey)->Arg(BenchBusbars)->Unit(benchmark::kMillisecond);

void BM_LoadSurveyPlainSql(benchmark::State &state) {
  EnsureStoredSurvey();
  const TDatabase db(Working());
  const QByteArray path = db.TablePath(TableName(TNetworkTableKind::ER)).toLocal8Bit();
  for (auto _ : state) {
    sqlite3 *sql = nullptr;
    sqlite3_open_v2(path.constData(), &sql, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(sql, "SELECT SEQNO, EXTRADATA FROM t WHERE NETID = ?1 AND STUDYTYPE = 6 AND STUDYSEQ = 1 "
                            "AND RECTYPE = 0", -1, &select, nullptr);
    sqlite3_bind_int(select, 1, BenchNet);
    std::vector<std::vector<TImpedancePair>> curves;
    curves.reserve(BenchBusbars);
    while (sqlite3_step(select) == SQLITE_ROW) {
      const auto *bytes = static_cast<const TImpedancePair *>(sqlite3_column_blob(select, 1));
      curves.emplace_back(bytes, bytes + sqlite3_column_bytes(select, 1) / int(sizeof(TImpedancePair)));
    }
    sqlite3_finalize(select);
    sqlite3_close(sql);
    if (curves.size() != size_t(BenchBusbars))
      std::exit(1);
  }
}
BENCHMARK(BM_LoadSurveyPlainSql)->Arg(BenchBusbars)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv, WriteBenchNetwork); }
