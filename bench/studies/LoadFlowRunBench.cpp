// One whole load flow of a generated 20,000-element data state (and of a 50,000-element state of
// the same make, to show the growth), run through the load-flow form without its window on the
// real engine: the phases timed apart (tables, engine and set-up
// record; passing every element; the engine's solve alone; the set-up row and element results
// stored; the summary row and the apply), beside the plain way of the table work: one SQLite
// statement reading the same element rows (plain_sql_read_ms) and one prepared INSERT per
// result row in one transaction (plain_sql_store_ms).
// The same state's three-phase fault survey follows, through the fault form on the real fault
// engine: passing (the load flow's block and the set-up), solve, storing (a busbar row each),
// the summary (with the listing and the table read in) and the commit timed apart, beside one
// prepared INSERT per stored row (plain_sql_store_ms) and the load flow's storing per row from
// the run above; then its IEC 60909 survey through the IEC 60909 form on the real engine, its
// passing per element beside the load flow's.
// Last, a harmonic injection run of 49 harmonics on a generated 20,000-element data state
// stored as the study stores it (the recording engine handing out the records), its storing per
// row beside the load flow's, into emptied result tables and again over the same run's rows,
// each beside its plain way, in turns in one run.
//   bench_lfrun [benchmark options]              the runs above
//   bench_lfrun --case FILE.m --solution OUT.csv a MATPOWER case written as a network database,
//                                                solved through the form, the adapters, the
//                                                engine and the stored result rows; the solved
//                                                voltages read back from those rows
#include "bench/studies/MatpowerNetwork.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchRows.h"
#include "bench/support/ProcessCpu.h"
#include "bench/support/ResultRowInsert.h"
#include "bench/support/StudyStore.h"
#include "bench/support/TableFileFill.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "harmonics/studies/InjectionStudyRun.h"
#include "library/core/LibraryTables.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "studies/FaultStudy.h"
#include "studies/IEC909Study.h"
#include "studies/LoadFlowStudy.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordingInjectionEngine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// A generated data state: a tree of busbars joined by lines, loads spread over them and one
// infeed.
struct TLfBenchState {
  int Net;
  int Busbars;
  int Loads;
  int Elements() const { return Busbars + (Busbars - 1) + Loads + 1; }
};
// 6,000 busbars, 5,999 lines, 8,000 loads and the infeed: 20,000 elements, the state every
// study's benchmark runs on.
constexpr TLfBenchState LfBenchState{5, 6000, 8000};
constexpr int LfBenchNet = LfBenchState.Net;
// 15,000 busbars, 14,999 lines, 20,000 loads and the infeed: 50,000 elements.
constexpr TLfBenchState LfBenchLargeState{6, 15000, 20000};
constexpr int LfBenchLineKey = (1 << 16) | 1;
constexpr int LfBenchLoadKey = (2 << 16) | 1;

QTemporaryDir &LfBenchRoot() {
  static QTemporaryDir root;
  return root;
}
QString LfBenchWorking() { return LfBenchRoot().path() + "/working"; }
QString LfBenchTablePath(const char *prefix, int net = LfBenchNet) {
  return TDatabase(LfBenchWorking()).TablePath(WorkingTableName(*NetworkTableKindFromCode(QLatin1String(prefix)), net, 0));
}

void WriteLfBenchLibrary(const QString &folder) {
  QDir().mkpath(folder);
  const TDatabase library(folder);
  library.CreateTable(QStringLiteral("BenchLib") + KeyTableSuffix, LibraryKeyTableSchema());
  library.CreateTable(QStringLiteral("BenchLib") + DataTableSuffix, LibraryDataTableSchema());
  const auto key = [&](int id, const char *name, int typeCode, std::map<QString, QVariant> data) {
    BenchRow(library, QStringLiteral("BenchLib") + KeyTableSuffix,
               {{"KEYID", id}, {"KEYSTATUS", KeyStatusLive}, {"TYPECODE", typeCode}, {"KEYNAME", name},
                {"CURRENT_VERSION", 1}});
    data.insert({{"KEYID", id}, {"KEYVERSION", 1}, {"RECNUMBER", 0}, {"STATUS", 1}, {"TYPECODE", typeCode}});
    BenchRow(library, QStringLiteral("BenchLib") + DataTableSuffix, data);
  };
  // Per unit on 100 MVA with complete impedance data; a load of 10 kW and 5 kvar.
  key(1, "LINE", tcLine, {{"INTVAL1", 3}, {"INTVAL2", 3}, {"REALVAL1", 1.0}, {"REALVAL5", 0.0005}, {"REALVAL6", 0.0015},
                         {"REALVAL8", 0.0015}, {"REALVAL9", 0.0045}});
  key(2, "LOAD", tcShunt, {{"REALVAL3", 0.01}, {"REALVAL4", 0.005}});
}

// The element rows go straight into the table file: the set-up is not measured.
void WriteLfBenchElements(const TLfBenchState &state) {
  sqlite3 *db = nullptr;
  sqlite3_open(LfBenchTablePath("ED", state.Net).toUtf8().constData(), &db);
  BenchSql(db, "BEGIN");
  sqlite3_stmt *insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, CONTROL, ELEMENT_NAME, BUSBAR1, "
                     "BUSBAR2, KEY1LIB, KEY1CODE, INTVAL1, INTVAL3, INTVAL4, REALVAL1, REALVAL2, REALVAL3, REALVAL4, "
                     "REALVAL5) VALUES (?1, 0, ?2, ?3, 0, 0, 0, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)",
                     -1, &insert, nullptr);
  struct TRow {
    int TypeCode, SeqNo, Busbar1, Busbar2, KeyLib, KeyCode, Int1, Int3, Int4;
    double Real1, Real2, Real3, Real4, Real5;
  };
  const auto add = [&](const TRow &r) {
    const std::string name = "E" + std::to_string(r.TypeCode) + "_" + std::to_string(r.SeqNo);
    sqlite3_bind_int(insert, 1, state.Net);
    const int ints[] = {r.TypeCode, r.SeqNo};
    for (int i = 0; i < 2; ++i)
      sqlite3_bind_int(insert, 2 + i, ints[i]);
    sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
    const int more[] = {r.Busbar1, r.Busbar2, r.KeyLib, r.KeyCode, r.Int1, r.Int3, r.Int4};
    for (int i = 0; i < 7; ++i)
      sqlite3_bind_int(insert, 5 + i, more[i]);
    const double reals[] = {r.Real1, r.Real2, r.Real3, r.Real4, r.Real5};
    for (int i = 0; i < 5; ++i)
      sqlite3_bind_double(insert, 12 + i, reals[i]);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  };
  for (int busbar = 1; busbar <= state.Busbars; ++busbar)
    add({tcBusbar, busbar, 0, 0, 0, 0, 0, 0, 0, 11.0, 0, 0, 0, 0});
  for (int busbar = 2; busbar <= state.Busbars; ++busbar)
    add({tcLine, busbar - 1, busbar / 2, busbar, 1, LfBenchLineKey, 1, 0, 0, 1.0, 0, 0, 0, 0});
  for (int load = 1; load <= state.Loads; ++load)
    add({tcShunt, load, (load - 1) % state.Busbars + 1, 0, 1, LfBenchLoadKey, 1, 1, 0, 0, 0, 0, 0, 0});
  // The grid infeed: 1.0 pu behind 1,000 MVA three-phase and 800 MVA single-phase, X/R 10 each.
  add({tcSynchronousMachine, 1, 1, 0, 0, 0, 0, 0, 10, 1.0, 1000.0, 10.0, 800.0, 10.0});
  sqlite3_finalize(insert);
  BenchSql(db, "COMMIT");
  sqlite3_close(db);
}

QString LfBenchLibraryFolder() { return LfBenchRoot().path() + "/library"; }

// The state's tables, its network and set-up rows and its element rows.
void WriteLfBenchState(const TLfBenchState &state) {
  const TDatabase db(LfBenchWorking());
  for (const auto &[prefix, kind] : {std::pair{"ED", TNetworkTableKind::ED}, std::pair{"SS", TNetworkTableKind::SS},
                                     std::pair{"SR", TNetworkTableKind::SR}, std::pair{"ER", TNetworkTableKind::ER}})
    db.CreateTable(WorkingTableName(kind, state.Net, 0), WorkingTableSchema(kind), true);
  const QString nt = WorkingTableName(TNetworkTableKind::NT, state.Net);
  db.CreateTable(nt, WorkingTableSchema(TNetworkTableKind::NT), true);
  BenchRow(db, nt, {{"NETID", state.Net}, {"STATEID", 0}, {"RECTYPE", 1}, {"NAME", "Bench"},
                      {"LIBRARY_1", LfBenchLibraryFolder() + "/BenchLib"}});
  BenchRow(db, nt, {{"NETID", state.Net}, {"STATEID", 0}, {"RECTYPE", 2}, {"NAME", "Base"}, {"BASE", 100.0},
                      {"FREQ", 50.0}, {"ITERCOUNT", 50}, {"PMULT", 1.0}, {"QMULT", 1.0}, {"CONVTOL", 0.0001},
                      {"OLFLAG", 1.0}, {"BUSLV", 0.9}, {"BUSHV", 1.1}, {"AUTOTAP", 0}, {"RATINGSEL", 1},
                      {"EXVAL2", 0}});
  WriteLfBenchElements(state);
}

void WriteLfBenchData() {
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  QDir().mkpath(LfBenchWorking());
  TSession::Default().AddAlias(QString(WorkingDBAlias), LfBenchWorking());
  WriteLfBenchLibrary(LfBenchLibraryFolder());
  WriteLfBenchState(LfBenchState);

  const QString source = LfBenchRoot().path() + "/messages.txt";
  QFile file(source);
  file.open(QIODevice::WriteOnly);
  file.write("5\t8023\t3\tLoadflow Study on Network:\n5\t8023\t4\tFault Study on Network:\n"
             "5\t8023\t6\tThe study did not complete.\n");
  file.close();
  EnsureFolderExists(GetConfigurationFolder());
  WriteMessageCatalogue(source, GetConfigurationFolder() + MessagesTableName);
}

double LfBenchMs(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double PlainElementReadMs(int net = LfBenchNet) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(LfBenchTablePath("ED", net).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM t ORDER BY TYPECODE, SEQNO, PHASE, RECTYPE", -1, &stmt, nullptr);
  double sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
      sum += sqlite3_column_double(stmt, c);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  benchmark::DoNotOptimize(sum);
  return LfBenchMs(start, std::chrono::steady_clock::now());
}

// As many result rows as the run stores, each of 21 reals and 3 integers, into a copy of the
// empty result table.
double PlainResultStoreMs(int rows) {
  const QString scratch = LfBenchRoot().path() + "/plain_er.db";
  QFile::remove(scratch);
  TDatabase(LfBenchRoot().path()).CreateTable(QStringLiteral("plain_er.db"), WorkingTableSchema(TNetworkTableKind::ER));
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *db = nullptr;
  sqlite3_open(scratch.toUtf8().constData(), &db);
  BenchSql(db, "BEGIN");
  const QByteArray sql = LoadflowResultInsertSql();
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
  for (int row = 1; row <= rows; ++row) {
    sqlite3_bind_int(stmt, 1, LfBenchNet);
    sqlite3_bind_int(stmt, 2, 1 + row % 9);
    sqlite3_bind_int(stmt, 3, row);
    for (int i = 4; i <= 6; ++i)
      sqlite3_bind_int(stmt, i, row % 3);
    for (int n = 1; n <= 21; ++n)
      sqlite3_bind_double(stmt, 6 + n, row * 0.001 + n);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  BenchSql(db, "COMMIT");
  sqlite3_close(db);
  return LfBenchMs(start, std::chrono::steady_clock::now());
}

// A run's phase hook: each phase's time since the one before is added to its entry, and its
// processor time to the entry of cpuMs when given.
std::function<void(const char *)> PhaseClock(std::map<std::string, double> &phaseMs,
                                             std::map<std::string, double> *cpuMs = nullptr) {
  auto last = std::make_shared<std::pair<std::chrono::steady_clock::time_point, double>>(std::chrono::steady_clock::now(),
                                                                                         ProcessCpuMs());
  return [&phaseMs, cpuMs, last](const char *phase) {
    const auto now = std::chrono::steady_clock::now();
    const double cpu = ProcessCpuMs();
    phaseMs[phase] += LfBenchMs(last->first, now);
    if (cpuMs)
      (*cpuMs)[phase] += cpu - last->second;
    *last = {now, cpu};
  };
}

int StoredResultRows(int studyType = stLoadflow, int studySeq = 0, int net = LfBenchNet) {
  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, net, 0));
  er.Open();
  er.SetRange({net, 0, studyType, studySeq, 0}, {net, 0, studyType, studySeq, 0});
  int rows = 0;
  for (er.First(); !er.Eof(); er.Next())
    rows += er.FieldByName(QStringLiteral("RECTYPE")).AsInteger() == 0;
  return rows;
}

// The state of the given number of elements, the larger one written on first use.
const TLfBenchState &LfBenchStateOf(int elements) {
  if (elements != LfBenchLargeState.Elements())
    return LfBenchState;
  static const bool written = (WriteLfBenchState(LfBenchLargeState), true);
  (void)written;
  return LfBenchLargeState;
}

// The argument is the state's number of elements.
void BM_LoadFlowRunThroughTheForm(benchmark::State &state) {
  const TLfBenchState &run = LfBenchStateOf(int(state.range(0)));
  std::map<std::string, double> phaseMs;
  for (auto _ : state) {
    auto *form = new TLoadFlowForm(nullptr);
    form->SetNetwork(run.Net);
    form->LoadStudySetup(0, 0);
    form->RunPhaseEnded = PhaseClock(phaseMs);
    form->But_RunClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  for (const auto &[phase, ms] : phaseMs)
    state.counters[phase + "_ms"] = ms / double(state.iterations());
  const int stored = StoredResultRows(stLoadflow, 0, run.Net);
  state.counters["stored_rows"] = stored;
  state.counters["plain_sql_read_ms"] = PlainElementReadMs(run.Net);
  state.counters["plain_sql_store_ms"] = PlainResultStoreMs(stored);
}
BENCHMARK(BM_LoadFlowRunThroughTheForm)
    ->Arg(LfBenchState.Elements())
    ->Arg(LfBenchLargeState.Elements())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The phases of a load flow of its own, for the figures of the surveys beside it (with their
// processor times in cpuMs when given).
std::map<std::string, double> LoadflowRunPhases(std::map<std::string, double> *cpuMs = nullptr) {
  auto *form = new TLoadFlowForm(nullptr);
  form->SetNetwork(LfBenchNet);
  form->LoadStudySetup(0, 0);
  std::map<std::string, double> phaseMs;
  form->RunPhaseEnded = PhaseClock(phaseMs, cpuMs);
  form->But_RunClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return phaseMs;
}

// Runs a new survey of every busbar through the form made, each iteration, the set-up's
// integer columns as given; the phases' times added up; the last study's number. A box the
// run shows is answered at once and fails the benchmark with its text.
int RunSurveys(benchmark::State &state, const std::function<TFaultStudyForm *()> &make,
               const std::map<const char *, int> &columns, std::map<std::string, double> &phaseMs,
               const std::function<void()> &beforeEach = {}) {
  TRecordedMessageBoxes boxes;
  bool succeeded = true;
  int studySeq = 0;
  for (auto _ : state) {
    if (beforeEach) {
      state.PauseTiming();
      beforeEach();
      state.ResumeTiming();
    }
    TFaultStudyForm *form = make();
    form->ShowSetup = false;
    form->FormShow();
    TTable &setup = form->StudySetupTable();
    setup.FieldByName(QStringLiteral("STUDY_TITLE")).SetAsString(QStringLiteral("Survey %1").arg(form->StudySeq));
    for (const auto &[column, value] : columns)
      setup.FieldByName(QLatin1String(column)).SetAsInteger(value);
    if (!form->OpenResultTables())
      state.SkipWithError("The result tables cannot be opened.");
    form->RunPhaseEnded = PhaseClock(phaseMs);
    form->Button_RunClick();
    succeeded = succeeded && form->RunSucceeded();
    studySeq = form->StudySeq;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  if (!boxes.Texts().empty())
    state.SkipWithError(("The survey showed: " + boxes.Texts().front().toStdString()).c_str());
  else if (!succeeded)
    state.SkipWithError("A survey failed.");
  for (const auto &[phase, ms] : phaseMs)
    state.counters[phase + "_ms"] = ms / double(state.iterations());
  return studySeq;
}

void BM_FaultSurveyThroughTheForm(benchmark::State &state) {
  std::map<std::string, double> loadflowMs = LoadflowRunPhases();
  const double loadflowPerRow = loadflowMs["storing"] / std::max(1, StoredResultRows());
  std::map<std::string, double> phaseMs;
  const int studySeq = RunSurveys(
      state,
      [] {
        auto *form = new TFaultStudyForm(nullptr);
        form->SetStudyKey(LfBenchNet, 0, TFaultStudyForm::FaultStudyType, 0, 0);
        return form;
      },
      {{"INTVAL1", 4}, {"INTVAL6", 2}, {"INTVAL7", 0}}, phaseMs);
  const int stored = StoredResultRows(stFault, studySeq);
  state.counters["stored_rows"] = stored;
  state.counters["store_us_per_row"] = 1000 * phaseMs["storing"] / double(state.iterations()) / std::max(1, stored);
  state.counters["lfrun_store_us_per_row"] = 1000 * loadflowPerRow;
  state.counters["plain_sql_store_ms"] = PlainResultStoreMs(stored);
}
BENCHMARK(BM_FaultSurveyThroughTheForm)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same state's three-phase IEC 60909 survey of every busbar through its form on the real
// engine: the element rows walked and passed to the engine one record each, the solve, the
// busbar rows stored and the summary timed apart, beside the load flow's passing per element
// and one prepared INSERT per stored row. A load flow runs before each survey, so that the two
// passings are timed in turns under the same load of the machine; each is given as the median
// of its runs.
void BM_IEC909SurveyThroughTheForm(benchmark::State &state) {
  std::vector<double> loadflowPassing, iecPassing;
  std::map<std::string, double> phaseMs;
  double passedBefore = 0;
  const auto noteSurveyPassing = [&] {
    if (phaseMs.count("passing")) {
      iecPassing.push_back(phaseMs["passing"] - passedBefore);
      passedBefore = phaseMs["passing"];
    }
  };
  const int studySeq = RunSurveys(
      state,
      [] {
        auto *form = new TIEC909StudyForm(nullptr);
        form->SetStudyKey(LfBenchNet, 0, TIEC909StudyForm::IEC909StudyType, 0, 0);
        return form;
      },
      {{"INTVAL1", 4}, {"INTVAL6", 2}}, phaseMs,
      [&] {
        noteSurveyPassing();
        loadflowPassing.push_back(LoadflowRunPhases()["passing"]);
      });
  noteSurveyPassing();
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double elements = LfBenchState.Elements();
  state.counters["pass_us_per_element"] = 1000 * median(iecPassing) / elements;
  state.counters["lfrun_pass_us_per_element"] = 1000 * median(loadflowPassing) / elements;
  const int stored = StoredResultRows(stIec909, studySeq);
  state.counters["stored_rows"] = stored;
  state.counters["plain_sql_store_ms"] = PlainResultStoreMs(stored);
}
BENCHMARK(BM_IEC909SurveyThroughTheForm)->Unit(benchmark::kMillisecond)->Iterations(5);

// A harmonic injection run of 49 harmonics on a generated data state of 20,000 elements
// (5,000 each of busbars, lines, shunts and induction machines), a network of its own in the
// same folder: the summary row with the harmonic numbers, one element-result row per result
// record by the result writer, in one transaction of the two result tables.
constexpr int InjectionBenchNet = 4;
constexpr int InjectionBenchPerKind = 5000;
constexpr int InjectionBenchHarmonics = 49;
constexpr int InjectionBenchKinds[] = {tcBusbar, tcLine, tcShunt, tcInductionMachine};
constexpr int InjectionBenchRows = InjectionBenchPerKind * 4;

std::shared_ptr<TRecordedInjectionRun> InjectionBenchRun() {
  static const auto run = [] {
    auto r = std::make_shared<TRecordedInjectionRun>();
    for (int h = 2; h <= InjectionBenchHarmonics + 1; ++h)
      r->Harmonics.push_back(float(h));
    for (const int kind : InjectionBenchKinds) {
      std::vector<int32_t> numbers(InjectionBenchPerKind);
      for (int i = 0; i < InjectionBenchPerKind; ++i)
        numbers[size_t(i)] = i + 1;
      r->Results[kind] = std::move(numbers);
    }
    return r;
  }();
  return run;
}

// How long a store took: to the last row (the discard, the summary row and the element rows,
// as the load flow's storing phase) and its commit, and the processor time to the last row.
struct TInjectionStoreMs {
  double Storing, Commit, StoringCpu;
};

TInjectionStoreMs StoreInjectionRun() {
  InjectionBenchRun()->Calls.clear();
  const auto start = std::chrono::steady_clock::now();
  const double startCpu = ProcessCpuMs();
  auto stored = start;
  double storedCpu = startCpu;
  StoreStudyResults(LfBenchWorking(), {InjectionBenchNet, 0, stHarmonicInjection, 1, 0, 1},
                    [&](TStudyMessageSink &sink, TStudyResultWriter &writer, TTable &sr, TTable &er) {
                      // A fresh engine per run: it hands its records out once.
                      TRecordingInjectionEngine engine(InjectionBenchRun());
                      TInjectionStudyRun run(sink, engine, writer);
                      run.Run(sr, TInjectionRunInput{}, sr, er);
                      if (run.RowsStored != InjectionBenchRows || run.HarmonicCount != InjectionBenchHarmonics) {
                        std::fprintf(stderr, "The injection run stored %d rows of %d harmonics.\n", run.RowsStored,
                                     run.HarmonicCount);
                        std::exit(1);
                      }
                      stored = std::chrono::steady_clock::now();
                      storedCpu = ProcessCpuMs();
                    });
  return {LfBenchMs(start, stored), LfBenchMs(stored, std::chrono::steady_clock::now()), storedCpu - startCpu};
}

// The same rows, each with its values and its block (a busbar's 49 items of 16 bytes, a line's
// two ends of 49 pairs, 8 bytes each pair), by one prepared INSERT in one transaction.
double PlainInjectionStoreMs() {
  const QString path = LfBenchRoot().path() + "/plain_injection_er.db";
  QFile::remove(path);
  TDatabase(LfBenchRoot().path())
      .CreateTable(QStringLiteral("plain_injection_er.db"), WorkingTableSchema(TNetworkTableKind::ER), true);
  const QByteArray pairs(InjectionBenchHarmonics * 8, '\1');
  const QByteArray items(InjectionBenchHarmonics * 16, '\1');
  const auto start = std::chrono::steady_clock::now();
  FillTableFile(path,
                "INSERT INTO t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, RECTYPE, "
                "CONTROL, VERSION, REALVAL1, REALVAL2, REALVAL3, REALVAL4, EXTRADATA) "
                "VALUES (?1, 0, 3, 1, 0, ?2, ?3, 0, 0, 1, 13, 1.5, 2.5, 3.5, 4.5, ?4)",
                [&](sqlite3_stmt *insert, int row) {
                  const int kind = InjectionBenchKinds[(row - 1) / InjectionBenchPerKind];
                  const QByteArray &blob = kind == tcBusbar || kind == tcLine ? items : pairs;
                  sqlite3_bind_int(insert, 1, InjectionBenchNet);
                  sqlite3_bind_int(insert, 2, kind);
                  sqlite3_bind_int(insert, 3, (row - 1) % InjectionBenchPerKind + 1);
                  sqlite3_bind_blob(insert, 4, blob.constData(), int(blob.size()), SQLITE_STATIC);
                },
                InjectionBenchRows);
  return LfBenchMs(start, std::chrono::steady_clock::now());
}

// Each iteration runs a load flow through its form and stores the injection run (the time
// measured), each twice: first into emptied result tables, every row inserted, then over the
// rows of that run, every row found and written where it changed, as a study run again does.
// Each is followed by its plain way, so that all are timed in turns under the same load of the
// machine; each figure is the median of its runs, per row stored. The load flow's storing
// phase ends before its commit, which its summary phase holds (with the summary row):
// store_us_per_row beside lfrun_store_us_per_row is the like for like, in wall and in
// processor time, and the ones with the commit follow; restore_ the same for the run stored
// again. Both are run once before the first iteration, so that every run measured is a warm one.
void BM_InjectionStoreBesideLoadFlow(benchmark::State &state) {
  struct TPerRow {
    std::vector<double> Wall, Cpu, Committed;
    void Add(double wall, double cpu, double committed, int rows) {
      Wall.push_back(wall / rows);
      Cpu.push_back(cpu / rows);
      Committed.push_back(committed / rows);
    }
  };
  TPerRow storing, restoring, lfStoring, lfRestoring;
  std::vector<double> plain, lfPlain;
  int lfRows = 0;
  const auto runLoadflow = [&](TPerRow &into) {
    std::map<std::string, double> cpu;
    std::map<std::string, double> wall = LoadflowRunPhases(&cpu);
    lfRows = std::max(1, StoredResultRows());
    into.Add(wall["storing"], cpu["storing"], wall["storing"] + wall["summary"], lfRows);
  };
  const auto storeInjection = [&](TPerRow &into) {
    const TInjectionStoreMs stored = StoreInjectionRun();
    into.Add(stored.Storing, stored.StoringCpu, stored.Storing + stored.Commit, InjectionBenchRows);
  };
  LoadflowRunPhases();
  FreshStudyResultTables(LfBenchWorking(), InjectionBenchNet);
  StoreInjectionRun();
  for (auto _ : state) {
    state.PauseTiming();
    FreshStudyResultTables(LfBenchWorking(), LfBenchNet);
    runLoadflow(lfStoring);
    runLoadflow(lfRestoring);
    lfPlain.push_back(PlainResultStoreMs(lfRows) / lfRows);
    FreshStudyResultTables(LfBenchWorking(), InjectionBenchNet);
    state.ResumeTiming();
    storeInjection(storing);
    storeInjection(restoring);
    state.PauseTiming();
    plain.push_back(PlainInjectionStoreMs() / InjectionBenchRows);
    state.ResumeTiming();
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : 1000 * v[v.size() / 2];
  };
  state.counters["rows"] = InjectionBenchRows;
  state.counters["lfrun_rows"] = lfRows;
  // Each phase beside the load flow's same phase: wall, CPU and the commit (the load flow's
  // summary store).
  const auto report = [&](const std::string &phase, const auto &ours, const auto &loadFlow) {
    state.counters[phase + "_us_per_row"] = median(ours.Wall);
    state.counters["lfrun_" + phase + "_us_per_row"] = median(loadFlow.Wall);
    state.counters[phase + "_cpu_us_per_row"] = median(ours.Cpu);
    state.counters["lfrun_" + phase + "_cpu_us_per_row"] = median(loadFlow.Cpu);
    state.counters[phase + "_commit_us_per_row"] = median(ours.Committed);
    state.counters["lfrun_" + phase + "_summary_us_per_row"] = median(loadFlow.Committed);
  };
  report("store", storing, lfStoring);
  report("restore", restoring, lfRestoring);
  state.counters["plain_us_per_row"] = median(plain);
  state.counters["lfrun_plain_us_per_row"] = median(lfPlain);
}
BENCHMARK(BM_InjectionStoreBesideLoadFlow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The case through the whole path, timed by phase, with its largest deviation from the
// engine's own reading of the case beside it.
int WriteCaseSolution(int argc, char **argv, const std::string &casePath, const std::string &outPath) {
  Folders::SetNames(KavroFolderNames());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  try {
    const auto start = std::chrono::steady_clock::now();
    const vostrel::bench::MatpowerCase mpc = vostrel::bench::readMatpowerCase(casePath);
    Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
    TSession::Default().AddAlias(QString(WorkingDBAlias), LfBenchWorking());
    QDir().mkpath(GetConfigurationFolder());
    InstallMessageCatalogue();
    const TMatpowerNetwork network =
        WriteMatpowerNetwork(mpc, LfBenchWorking(), LfBenchLibraryFolder(), LfBenchNet);
    const auto written = std::chrono::steady_clock::now();
    const std::vector<vostrel::bench::SolvedBus> solved = RunMatpowerLoadFlow(network);
    const auto run = std::chrono::steady_clock::now();
    std::ofstream out(outPath);
    if (!out) {
      std::fprintf(stderr, "%s: cannot be written\n", outPath.c_str());
      return 2;
    }
    vostrel::bench::writeSolutionCsv(solved, out);
    const vostrel::bench::CaseSolution reader = vostrel::bench::solveMatpowerCase(mpc);
    double dv = 0.0, da = 0.0;
    for (size_t b = 0; b < solved.size() && b < reader.buses.size(); ++b) {
      dv = std::max(dv, std::abs(solved[b].vm - reader.buses[b].vm));
      da = std::max(da, std::abs(solved[b].vaDeg - reader.buses[b].vaDeg));
    }
    std::printf("%s: %zu busbars written to %s; network database written in %.0f ms, load flow through the form "
                "in %.0f ms; largest deviation from the engine's reading of the case %.2e pu, %.2e degrees (%s)\n",
                casePath.c_str(), solved.size(), outPath.c_str(), LfBenchMs(start, written), LfBenchMs(written, run),
                dv, da, reader.converged ? "converged" : "the reading did NOT converge");
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", casePath.c_str(), e.what());
    return 1;
  }
}

} // namespace

int main(int argc, char **argv) {
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (LfBenchRoot().path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (LfBenchRoot().path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (LfBenchRoot().path() + "/work").toLocal8Bit());
  std::string casePath, solutionPath;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--case"))
      casePath = argv[++i];
    else if (!std::strcmp(argv[i], "--solution"))
      solutionPath = argv[++i];
  }
  if (!casePath.empty() || !solutionPath.empty()) {
    if (casePath.empty() || solutionPath.empty()) {
      std::fprintf(stderr, "usage: %s --case FILE.m --solution OUT.csv\n", argv[0]);
      return 2;
    }
    return WriteCaseSolution(argc, argv, casePath, solutionPath);
  }
  return RunKavroBenchmarks(argc, argv, WriteLfBenchData);
}
