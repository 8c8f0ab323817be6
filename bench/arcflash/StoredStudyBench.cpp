// Costs of the arc-flash fault list of a 20,000-busbar data state: every busbar listed at once (its
// element row found by key, its grounding from the load flow's single-phase fault level), and
// a stored study of every busbar loaded back with its results (each fault calculated again),
// beside the plain way: one SQLite statement reading the same element and load-flow columns
// of all busbars and both blobs decoded into a map by sequence number (plain_ms). The results
// window's table over the same study: loaded, filled, refilled after a highlighting change and
// every cell's hint asked, each timed apart beside the plain way: the same texts written into
// a flat array of strings with the criteria worked out, and the same hint tests on those strings.
#include "arcflash/ArcFlashFilterOptions.h"
#include "arcflash/ArcFlashHighlighting.h"
#include "arcflash/FrmArcFlashResult.h"
#include "office/qvTableGrid.h"
#include "tests/support/ArcFlashListResultWindow.h"
#include "tests/support/SourcePaths.h"
#include "arcflash/ArcFlashFault.h"
#include "arcflash/ArcFlashFaultColl_Main.h"
#include "arcflash/ArcFlashLabelData.h"
#include "arcflash/ArcFlashGroundingThreshold.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "bench/support/BenchMain.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/qvRegistry.h"
#include "network/StudyData.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAction>

#include <chrono>
#include <cstdio>
#include <numeric>
#include <unordered_map>

namespace {

constexpr int BenchNet = 5;
constexpr int BusbarCount = 20000;
constexpr int ArcFlashStudyType = 9;

QTemporaryDir &StoredStudyRoot() {
  static QTemporaryDir root;
  return root;
}
QString StoredStudyWorking() { return StoredStudyRoot().path() + "/working"; }
QString StoredStudyTablePath(TNetworkTableKind kind) {
  return TDatabase(StoredStudyWorking()).TablePath(WorkingTableName(kind, BenchNet, 0));
}

// Every busbar energised; the isolated-area display is only remembered.
class TBenchStudyWindow : public TStudyDiagramWindow {
public:
  int NetworkID() const override { return BenchNet; }
  int DataStateID() const override { return 0; }
  bool IsElementEnergised(int, int) override { return true; }
  bool IsolatedAreasShown() const override { return Shown; }
  void SetIsolatedAreasShown(bool value) override { Shown = value; }
  bool Shown = false;
};

std::unique_ptr<TArcFlashGroundingThresholdColl> BenchThresholds() {
  auto list = std::make_unique<TArcFlashGroundingThresholdColl>(2);
  list->AddLevel(1, "LV", 0, 1);
  list->AddLevel(5, "MV", 1, 33);
  return list;
}

void BenchSql(sqlite3 *db, const char *sql) {
  char *error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error);
    std::exit(1);
  }
}

// The busbars cycle through 0.48, 4.16 and 13.8 kV switchgear at their typical distances
// and gaps; each has a load-flow single-phase fault level. Rows go straight into the table
// files: the set-up is not measured.
void WriteBusbarRows() {
  const double kV[] = {0.48, 4.16, 13.8};
  const double gap[] = {32, 104, 153};
  const double distance[] = {610, 910, 910};
  sqlite3 *ed = nullptr;
  sqlite3_open(StoredStudyTablePath(TNetworkTableKind::ED).toUtf8().constData(), &ed);
  BenchSql(ed, "BEGIN");
  sqlite3_stmt *row = nullptr;
  sqlite3_prepare_v2(ed,
                     "INSERT INTO t (NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, CONTROL, ELEMENT_NAME, "
                     "INTVAL1, INTVAL2, REALVAL1, REALVAL5, REALVAL6) VALUES (?1, 0, 1, ?2, 0, 0, 0, ?3, 2, 1, ?4, ?5, ?6)",
                     -1, &row, nullptr);
  for (int seq = 1; seq <= BusbarCount; ++seq) {
    const int k = seq % 3;
    const QByteArray name = "B" + QByteArray::number(seq);
    sqlite3_bind_int(row, 1, BenchNet);
    sqlite3_bind_int(row, 2, seq);
    sqlite3_bind_text(row, 3, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(row, 4, kV[k]);
    sqlite3_bind_double(row, 5, distance[k]);
    sqlite3_bind_double(row, 6, gap[k]);
    sqlite3_step(row);
    sqlite3_reset(row);
  }
  sqlite3_finalize(row);
  BenchSql(ed, "COMMIT");
  sqlite3_close(ed);

  sqlite3 *er = nullptr;
  sqlite3_open(StoredStudyTablePath(TNetworkTableKind::ER).toUtf8().constData(), &er);
  BenchSql(er, "BEGIN");
  sqlite3_prepare_v2(er,
                     "INSERT INTO t (NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, RECTYPE, "
                     "REALVAL13) VALUES (?1, 0, 1, 0, 0, 1, ?2, 0, 0, ?3)",
                     -1, &row, nullptr);
  for (int seq = 1; seq <= BusbarCount; ++seq) {
    sqlite3_bind_int(row, 1, BenchNet);
    sqlite3_bind_int(row, 2, seq);
    sqlite3_bind_double(row, 3, 1.0 + seq % 5);
    sqlite3_step(row);
    sqlite3_reset(row);
  }
  sqlite3_finalize(row);
  BenchSql(er, "COMMIT");
  sqlite3_close(er);
}

std::vector<int32_t> EveryBusbar() {
  std::vector<int32_t> seqNos(BusbarCount);
  std::iota(seqNos.begin(), seqNos.end(), 1);
  return seqNos;
}

void AppendStudyRow(const TDatabase &db, TNetworkTableKind kind) {
  TTable t(db, WorkingTableName(kind, BenchNet, 0));
  t.Open();
  t.Append();
  const std::pair<const char *, int> keys[] = {
      {"NETID", BenchNet}, {"STATEID", 0}, {"STUDYTYPE", ArcFlashStudyType}, {"STUDYSEQ", 1}, {"RECTYPE", 0}};
  for (const auto &[name, value] : keys)
    t.FieldByName(QLatin1String(name)).SetAsInteger(value);
  if (kind == TNetworkTableKind::SR)
    t.FieldByName(QStringLiteral("STUDYSTAGE")).SetAsInteger(0);
  t.Post();
}

// A study of every busbar with a bolted, an arcing and a reduced arcing result each, stored
// in its set-up and results rows.
void WriteStoredStudy() {
  TBenchStudyWindow window;
  TArcFlashFaultColl_Main list(&window, BenchThresholds());
  list.AddBusbars(EveryBusbar());
  for (int k = 0; k < list.Count(); ++k) {
    TArcFlashFault &fault = list.GetItem(k);
    fault.SetBoltedResult(true, false, 0.1, 20, false);
    fault.SetArcingResult(true, false, 0.2, 12, false);
    fault.SetReducedArcingResult(true, true, 0.3, 10, false);
  }
  const TDatabase db(StoredStudyWorking());
  for (TNetworkTableKind kind : {TNetworkTableKind::SS, TNetworkTableKind::SR}) {
    TTable t(db, WorkingTableName(kind, BenchNet, 0));
    t.Open();
    t.First();
    if (kind == TNetworkTableKind::SS)
      list.SaveToSetup(t);
    else
      list.SaveResults(t);
    t.Post();
  }
}

void WriteStoredStudyData() {
  QDir().mkpath(StoredStudyWorking());
  TSession::Default().AddAlias(QString(WorkingDBAlias), StoredStudyWorking());
  EnsureFolderExists(GetConfigurationFolder());
  {
    // The equipment type names are looked up under the product's key.
    TqvRegistry machine(pkLocalMachine, raAll);
    machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
    machine.WriteString("Configuration Directory", GetConfigurationFolder());
  }
  WriteArcFlashCommonMessages(sourcepaths::ArcFlashMessagesTxt(), GetConfigurationFolder() + ArcFlashCommonMessagesTableName);
  WriteMessageCatalogue(sourcepaths::MessagesTxt(), GetConfigurationFolder() + MessagesTableName);
  const TDatabase db(StoredStudyWorking());
  for (TNetworkTableKind kind : {TNetworkTableKind::ED, TNetworkTableKind::ER, TNetworkTableKind::SS, TNetworkTableKind::SR})
    db.CreateTable(WorkingTableName(kind, BenchNet, 0), WorkingTableSchema(kind), true);
  db.CreateTable(WorkingTableName(TNetworkTableKind::NT, BenchNet), WorkingTableSchema(TNetworkTableKind::NT), true);
  {
    TTable nt(db, WorkingTableName(TNetworkTableKind::NT, BenchNet));
    nt.Open();
    nt.Append();
    nt.FieldByName("NETID").SetAsInteger(BenchNet);
    nt.FieldByName("STATEID").SetAsInteger(0);
    nt.FieldByName("RECTYPE").SetAsInteger(2);
    nt.FieldByName("FREQ").SetAsFloat(60);
    nt.Post();
  }
  WriteBusbarRows();
  AppendStudyRow(db, TNetworkTableKind::SS);
  AppendStudyRow(db, TNetworkTableKind::SR);
  WriteStoredStudy();
}

// The plain way: the element and load-flow columns the faults read, for every busbar, in
// one joined statement, and both blobs decoded into a map by sequence number.
double PlainStoredStudyMs() {
  const auto start = std::chrono::steady_clock::now();
  struct TPlainFault {
    double KV = 0, Distance = 0, Gap = 0, SinglePhaseKA = 0;
    int EquipmentType = 0;
    std::array<float, 9> Results{};
  };
  std::unordered_map<int, TPlainFault> faults;
  sqlite3 *db = nullptr;
  sqlite3_open_v2(StoredStudyTablePath(TNetworkTableKind::ED).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  const QByteArray attach = "ATTACH '" + StoredStudyTablePath(TNetworkTableKind::ER).toUtf8() + "' AS er";
  BenchSql(db, attach.constData());
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT d.SEQNO, d.REALVAL1, d.REALVAL5, d.REALVAL6, d.INTVAL1, r.REALVAL13, d.ELEMENT_NAME "
                     "FROM t d LEFT JOIN er.t r ON r.NETID = d.NETID AND r.STATEID = d.STATEID AND r.STUDYTYPE = 1 AND r.STUDYSEQ = 0 "
                     "AND r.STUDYSTAGE = 0 "
                     "AND r.TYPECODE = 1 AND r.SEQNO = d.SEQNO WHERE d.NETID = ?1 AND d.STATEID = 0 AND d.TYPECODE = 1",
                     -1, &stmt, nullptr);
  sqlite3_bind_int(stmt, 1, BenchNet);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    TPlainFault &f = faults[sqlite3_column_int(stmt, 0)];
    f.KV = sqlite3_column_double(stmt, 1);
    f.Distance = sqlite3_column_double(stmt, 2);
    f.Gap = sqlite3_column_double(stmt, 3);
    f.EquipmentType = sqlite3_column_int(stmt, 4);
    f.SinglePhaseKA = sqlite3_column_double(stmt, 5);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  sqlite3_open_v2(StoredStudyTablePath(TNetworkTableKind::SR).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_prepare_v2(db, "SELECT EXTRADATA1 FROM t", -1, &stmt, nullptr);
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto *blob = static_cast<const unsigned char *>(sqlite3_column_blob(stmt, 0));
    const int size = sqlite3_column_bytes(stmt, 0);
    constexpr int record = TArcFlashFaultColl_Main::ResultRecordSize;
    for (int at = 0; at + record <= size; at += record) {
      const auto found = faults.find(qFromLittleEndian<qint32>(blob + at));
      if (found == faults.end())
        continue;
      for (int r = 0; r < 3; ++r) {
        const unsigned char *result = blob + at + 4 + r * TArcFlashFault_Main::ResultSize;
        found->second.Results[size_t(3 * r)] = result[0];
        found->second.Results[size_t(3 * r + 1)] = qFromLittleEndian<float>(result + 4);
        found->second.Results[size_t(3 * r + 2)] = qFromLittleEndian<float>(result + 8);
      }
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  benchmark::DoNotOptimize(faults);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The stored study loaded into a list of its first ALocations locations.
std::unique_ptr<TArcFlashFaultColl_Main> LoadedStudy(TBenchStudyWindow &AWindow, int ALocations) {
  const TDatabase db(StoredStudyWorking());
  auto list = std::make_unique<TArcFlashFaultColl_Main>(&AWindow, BenchThresholds());
  TTable ss(db, WorkingTableName(TNetworkTableKind::SS, BenchNet, 0));
  ss.Open();
  ss.First();
  TTable sr(db, WorkingTableName(TNetworkTableKind::SR, BenchNet, 0));
  sr.Open();
  sr.First();
  list->LoadFromSetup(ss, &sr, nullptr, nullptr);
  while (list->Count() > ALocations)
    list->Delete(list->Count() - 1);
  return list;
}

void BM_ListEveryBusbar(benchmark::State &state) {
  int listed = 0;
  const std::vector<int32_t> busbars = EveryBusbar();
  for (auto _ : state) {
    TBenchStudyWindow window;
    TArcFlashFaultColl_Main list(&window, BenchThresholds());
    list.AddBusbars(busbars);
    list.RefreshGrounding();
    listed = list.Count();
  }
  state.counters["busbars"] = listed;
  state.counters["plain_ms"] = PlainStoredStudyMs();
}
BENCHMARK(BM_ListEveryBusbar)->Unit(benchmark::kMillisecond);

void BM_LoadStoredStudyWithResults(benchmark::State &state) {
  int loaded = 0;
  for (auto _ : state) {
    TBenchStudyWindow window;
    loaded = LoadedStudy(window, BusbarCount)->Count();
  }
  state.counters["busbars"] = loaded;
  state.counters["plain_ms"] = PlainStoredStudyMs();
}
BENCHMARK(BM_LoadStoredStudyWithResults)->Unit(benchmark::kMillisecond);

double MsSince(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - AStart).count();
}

// The plain way of the fill: each location's cell texts into a flat array, and its criteria.
double PlainFillMs(const TArcFlashFaultColl &AList, const TArcFlashFilterOptions &AOptions,
                   std::vector<QString> &ACells) {
  const auto start = std::chrono::steady_clock::now();
  constexpr int columns = 17;
  ACells.assign(size_t(AList.Count()) * columns, QString());
  int exceeded = 0;
  for (int i = 0; i < AList.Count(); ++i) {
    const TArcFlashFault &f = AList.GetItem(i);
    QString *row = ACells.data() + size_t(i) * columns;
    const QString texts[] = {f.BusbarID(), f.EquipmentTypeText(), f.RatedKVText(), f.DisplayWorkingDistance().TextUnit,
                             f.BoltedResult().FaultCurrentText, f.ArcingResult().FaultCurrentText,
                             f.ArcingResult().ClearanceTimeUsedText, f.ReducedArcingResult().FaultCurrentText,
                             f.ReducedArcingResult().ClearanceTimeUsedText, f.DisplayIncidentEnergy().Text,
                             f.LeeMethodText(), QString(f.Category()), f.DisplayArcFlashBoundary().TextUnit,
                             f.DisplayLimited().TextUnit, f.DisplayRestricted().TextUnit, f.DisplayProhibited().TextUnit,
                             QString::number(i)};
    std::copy(std::begin(texts), std::end(texts), row);
    for (bool e : ArcFlashExceededCriteria(f, AOptions, AList.Edition()))
      exceeded += e ? 1 : 0;
  }
  benchmark::DoNotOptimize(exceeded);
  return MsSince(start);
}

// The plain way of the hints: the same tests of each cell's text.
double PlainHintsMs(const std::vector<QString> &ACells) {
  const auto start = std::chrono::steady_clock::now();
  int hints = 0;
  for (const QString &text : ACells)
    hints += text.contains(QLatin1String("N/A")) || text.contains(QLatin1String("FNC")) ||
             text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('#')) || text.contains(QLatin1Char('^'));
  benchmark::DoNotOptimize(hints);
  return MsSince(start);
}

// The window's phases over the first N locations of the stored study: load (the list read and
// the table built), fill, refill after a highlighting change, every cell's hint.
void BM_ResultsWindowTable(benchmark::State &state) {
  const int locations = int(state.range(0));
  double loadMs = 0, fillMs = 0, refillMs = 0, hintsMs = 0, plainFill = 0, plainHints = 0;
  int cells = 0;
  for (auto _ : state) {
    TBenchStudyWindow studyWindow;
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TArcFlashFaultColl_Main> list = LoadedStudy(studyWindow, locations);
    TListResultWindow window(*list);
    window.BuildResultsGrid();
    loadMs = MsSince(start);
    start = std::chrono::steady_clock::now();
    window.FillResultsGrid();
    fillMs = MsSince(start);
    window.Options.SetFaultCurrent(15);
    window.Options.SetIncidentEnergyJoules(2);
    start = std::chrono::steady_clock::now();
    window.ApplyHighlighting();
    refillMs = MsSince(start);
    TqvTableGrid &grid = *window.Grid();
    start = std::chrono::steady_clock::now();
    int hinted = 0;
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
      for (int col = 0; col < grid.ColCount(); ++col) {
        QString hint;
        window.GridHintRequired(col, row, hint);
        hinted += hint.isEmpty() ? 0 : 1;
      }
    hintsMs = MsSince(start);
    benchmark::DoNotOptimize(hinted);
    cells = grid.NumberOfRows() * grid.ColCount();
    std::vector<QString> plainCells;
    plainFill = PlainFillMs(*list, window.Options, plainCells);
    plainHints = PlainHintsMs(plainCells);
  }
  state.counters["locations"] = locations;
  state.counters["cells"] = cells;
  state.counters["load_ms"] = loadMs;
  state.counters["fill_ms"] = fillMs;
  state.counters["refill_ms"] = refillMs;
  state.counters["refill_us_per_cell"] = refillMs * 1000 / std::max(1, cells);
  state.counters["hints_ms"] = hintsMs;
  state.counters["plain_fill_ms"] = plainFill;
  state.counters["plain_hints_ms"] = plainHints;
}
BENCHMARK(BM_ResultsWindowTable)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The plain way of the outputs: each location's texts printf-formatted into one line, and
// its label texts joined, written to a file without pages, headings or quoting.
double PlainOutputsMs(const TArcFlashFaultColl &AList) {
  const auto start = std::chrono::steady_clock::now();
  QFile file(QDir::temp().filePath(QStringLiteral("kavro_bench_plain.lst")));
  file.open(QIODevice::WriteOnly);
  for (int i = 0; i < AList.Count(); ++i) {
    const TArcFlashFault &f = AList.GetItem(i);
    const QString line = QString::asprintf("| %3d %-14s %8s  %8s  %10s  %10s  %-6s %12s |", i + 1,
                                           f.BusbarID().toUtf8().constData(),
                                           f.BoltedResult().FaultCurrentText.toUtf8().constData(),
                                           f.ArcingResult().FaultCurrentText.toUtf8().constData(),
                                           f.ArcingResult().ClearanceTimeUsedText.toUtf8().constData(),
                                           f.DisplayIncidentEnergy().Text.toUtf8().constData(),
                                           f.LeeMethodText().toUtf8().constData(),
                                           f.DisplayArcFlashBoundary().TextUnit.toUtf8().constData());
    const QString label = QStringList{f.BusbarID(), f.Description(), f.IncidentEnergy().JTextUnit,
                                      f.ArcFlashBoundary().MmTextUnit, f.Limited().MmTextUnit,
                                      f.Restricted().MmTextUnit, f.PPEDescription()}
                              .join(QLatin1Char(','));
    file.write(line.toUtf8() + "\r\n" + label.toUtf8() + "\r\n");
  }
  file.remove();
  return MsSince(start);
}

// The window's outputs over the first N locations of the stored study, each timed apart: the
// paged listing, the delimited result file and the label data file.
void BM_StudyOutputs(benchmark::State &state) {
  const int locations = int(state.range(0));
  double listingMs = 0, resultMs = 0, labelDataMs = 0, plainMs = 0;
  for (auto _ : state) {
    TBenchStudyWindow studyWindow;
    std::unique_ptr<TArcFlashFaultColl_Main> list = LoadedStudy(studyWindow, locations);
    TListResultWindow window(*list);
    window.BuildResultsGrid();
    window.FillResultsGrid();
    auto start = std::chrono::steady_clock::now();
    window.ProduceListing();
    listingMs = MsSince(start);
    start = std::chrono::steady_clock::now();
    window.ProduceResultFile();
    resultMs = MsSince(start);
    start = std::chrono::steady_clock::now();
    const QStringList labels = ArcFlashLabelDataLines(*list, TArcFlashLabelSource{}, QLatin1Char(','));
    QFile file(QDir::temp().filePath(QStringLiteral("kavro_bench_labels.csv")));
    file.open(QIODevice::WriteOnly);
    for (const QString &line : labels)
      file.write(line.toUtf8() + "\r\n");
    file.remove();
    labelDataMs = MsSince(start);
    window.DeleteListingAndResultFile();
    plainMs = PlainOutputsMs(*list);
  }
  state.counters["locations"] = locations;
  state.counters["listing_ms"] = listingMs;
  state.counters["result_file_ms"] = resultMs;
  state.counters["label_data_ms"] = labelDataMs;
  state.counters["plain_ms"] = plainMs;
}
BENCHMARK(BM_StudyOutputs)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (StoredStudyRoot().path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (StoredStudyRoot().path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (StoredStudyRoot().path() + "/work").toLocal8Bit());
  return RunKavroBenchmarks(argc, argv, WriteStoredStudyData);
}
