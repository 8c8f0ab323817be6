// The busbar reports of a diagram window on a generated network of 10,000 busbars: the
// harmonic survey report opened on a survey of 491 points per busbar (the busbar curves read
// with their resonances, the table filled and highlighted), its two CSV exports of every
// busbar's magnitudes and angles (4.9 million values), and the busbar voltage profile report
// opened on a transient study's busbar voltages. Each beside the plain way of the same work in
// the same run: one SQLite SELECT stepping the same rows, and the same numbers printed to a
// file with fprintf.
#include "bench/support/BenchMain.h"
#include "bench/support/DiagramWindowBench.h"
#include "foundation/BlobRoutines.h"
#include "harmonics/studies/BusHarmImpedanceColl.h"
#include "harmonics/studies/Frm_HarmonicSurveyReport.h"
#include "office/qvTableGrid.h"
#include "studies/reports/Frm_TransientBusbarVoltageProfileReport.h"

#include <QProgressBar>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Net = 12;
constexpr int State = 0;
constexpr int Busbars = 10000;
constexpr int Points = 491; // harmonics 1 to 50 in steps of 0.1
constexpr int TransientType = 4;

sqlite3 *OpenTableFile(const QString &name) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(TTable(QString(WorkingDBAlias), name).FilePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                      nullptr) != SQLITE_OK)
    throw std::runtime_error("table file not opened");
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  return db;
}

void Close(sqlite3 *db, sqlite3_stmt *insert) {
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

QByteArray Harmonics() {
  QByteArray bytes(Points * 4, '\0');
  for (int i = 0; i < Points; ++i)
    qToLittleEndian(1.0f + 0.1f * float(i), bytes.data() + 4 * i);
  return bytes;
}

// Busbar b's curve rises and falls with a resonance every 50 points.
QByteArray Curve(int b) {
  QByteArray bytes(Points * 8, '\0');
  for (int i = 0; i < Points; ++i) {
    qToLittleEndian(float(b % 7 + 1) * float(1 + (i % 50 < 25 ? i % 50 : 50 - i % 50)), bytes.data() + 8 * i);
    qToLittleEndian(float(i % 90), bytes.data() + 8 * i + 4);
  }
  return bytes;
}

void WriteNetwork() {
  sqlite3 *ed = OpenTableFile(WorkingTableName(TNetworkTableKind::ED, Net, State));
  sqlite3 *gr = OpenTableFile(WorkingTableName(TNetworkTableKind::GR, Net));
  sqlite3 *er = OpenTableFile(WorkingTableName(TNetworkTableKind::ER, Net, State));
  sqlite3_stmt *edInsert = nullptr, *grInsert = nullptr, *erInsert = nullptr;
  sqlite3_prepare_v2(ed,
                     "INSERT INTO t(NETID, STATEID, TYPECODE, SEQNO, PHASE, RECTYPE, ELEMENT_NAME, REALVAL1, "
                     "CONTROL) VALUES (?1, ?2, 1, ?3, 0, 0, ?4, ?5, 0)",
                     -1, &edInsert, nullptr);
  sqlite3_prepare_v2(gr,
                     "INSERT INTO t(NETID, TYPECODE, SEQNO, PHASE, RECTYPE, XCOORD, YCOORD, ID_SHOWN, "
                     "LINESECTIONS, LINEARRAY, CONTROL) VALUES (?1, 1, ?2, 0, 0, ?3, ?4, 0, 1, ?5, 0)",
                     -1, &grInsert, nullptr);
  sqlite3_prepare_v2(er,
                     "INSERT INTO t(NETID, STATEID, STUDYTYPE, STUDYSEQ, STUDYSTAGE, TYPECODE, SEQNO, PHASE, "
                     "RECTYPE, CONTROL, REALVAL2, EXTRADATA) VALUES (?1, ?2, ?3, 1, 0, 1, ?4, 0, 0, 1, ?5, ?6)",
                     -1, &erInsert, nullptr);
  for (int b = 1; b <= Busbars; ++b) {
    const QByteArray name = "BUS " + QByteArray::number(b);
    const double kv = b % 3 == 0 ? 33.0 : 11.0;
    sqlite3_bind_int(edInsert, 1, Net);
    sqlite3_bind_int(edInsert, 2, State);
    sqlite3_bind_int(edInsert, 3, b);
    sqlite3_bind_text(edInsert, 4, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(edInsert, 5, kv);
    sqlite3_step(edInsert);
    sqlite3_reset(edInsert);
    const int x = 20 + 200 * ((b - 1) % 100), y = 20 + 300 * ((b - 1) / 100);
    QByteArray line;
    int offset = 0;
    for (const int v : {x, y, x + 120, y})
      offset += WriteIntegerToBlob(line, v, offset);
    sqlite3_bind_int(grInsert, 1, Net);
    sqlite3_bind_int(grInsert, 2, b);
    sqlite3_bind_int(grInsert, 3, x);
    sqlite3_bind_int(grInsert, 4, y);
    sqlite3_bind_blob(grInsert, 5, line.constData(), int(line.size()), SQLITE_TRANSIENT);
    sqlite3_step(grInsert);
    sqlite3_reset(grInsert);
    // The survey's curve, the load flow's voltage and the transient study's.
    const QByteArray curve = Curve(b);
    const std::pair<int, double> rows[] = {
        {stHarmonicImpedance, 0}, {stLoadflow, kv}, {TransientType, kv * (0.85 + 0.0003 * (b % 1000))}};
    for (const auto &[type, volts] : rows) {
      sqlite3_bind_int(erInsert, 1, Net);
      sqlite3_bind_int(erInsert, 2, State);
      sqlite3_bind_int(erInsert, 3, type);
      sqlite3_bind_int(erInsert, 4, b);
      sqlite3_bind_double(erInsert, 5, volts);
      if (type == stHarmonicImpedance)
        sqlite3_bind_blob(erInsert, 6, curve.constData(), int(curve.size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(erInsert, 6);
      sqlite3_step(erInsert);
      sqlite3_reset(erInsert);
    }
  }
  Close(ed, edInsert);
  Close(gr, grInsert);
  Close(er, erInsert);
  // The load flow's rows are stored under study number 0.
  sqlite3 *fix = OpenTableFile(WorkingTableName(TNetworkTableKind::ER, Net, State));
  sqlite3_exec(fix, "UPDATE t SET STUDYSEQ = 0 WHERE STUDYTYPE = 1", nullptr, nullptr, nullptr);
  Close(fix, nullptr);

  const TDatabase db(QString(WorkingDBAlias));
  TTable nt(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::NT, Net));
  nt.Open();
  nt.Append();
  nt.FieldByName("NETID").SetAsInteger(Net);
  nt.FieldByName("STATEID").SetAsInteger(State);
  nt.FieldByName("RECTYPE").SetAsInteger(2);
  nt.FieldByName("BASE").SetAsFloat(100);
  nt.Post();
  TTable ss(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SS, Net, State));
  ss.Open();
  for (const int type : {stHarmonicImpedance, TransientType}) {
    ss.Append();
    const std::pair<const char *, double> setup[] = {
        {"NETID", Net},  {"STATEID", State}, {"STUDYTYPE", type}, {"STUDYSEQ", 1}, {"RECTYPE", 0},
        {"REALVAL1", 1}, {"REALVAL2", 50},   {"REALVAL3", 0.1},   {"REALVAL5", 1}, {"INTVAL9", 1}};
    for (const auto &[column, value] : setup)
      ss.FieldByName(QLatin1String(column)).SetValue(value);
    ss.Post();
  }
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, Net, State));
  sr.Open();
  sr.Append();
  const std::pair<const char *, double> summary[] = {
      {"NETID", Net},      {"STATEID", State}, {"STUDYTYPE", stHarmonicImpedance},
      {"STUDYSEQ", 1},     {"STUDYSTAGE", 0},  {"RECTYPE", 0},
      {"INTVAL1", Points}, {"REALVAL1", 1},    {"REALVAL2", 50}};
  for (const auto &[column, value] : summary)
    sr.FieldByName(QLatin1String(column)).SetValue(value);
  sr.FieldByName("EXTRADATA1").SetAsBytes(Harmonics());
  sr.Post();
}

struct TReportBench : TDiagramWindowBench {
  TNetDiagWin *Window = nullptr;
  TReportBench() {
    CreateWorkingTables(Net, State);
    WriteNetwork();
    StartMainWindow(Net, State);
    Window = Open(Net, State, QStringLiteral("Generated"));
    DiagramWindowHooks().ShowResults = [](TNetDiagWin &, int, int, int) {};
  }
};

TReportBench &Bench() {
  static TReportBench bench;
  return bench;
}

QString OutFile(const char *name) { return Bench().Root.path() + "/" + name; }

void BM_SurveyReportOpen(benchmark::State &state) {
  TNetDiagWin &window = *Bench().Window;
  window.ShowResults(stHarmonicImpedance, 1, 0);
  int highlighted = 0;
  for (auto _ : state) {
    TFrm_HarmonicSurveyReport report(nullptr);
    report.BindToDiagram(window);
    report.Timer1Timer();
    if (report.Grid()->NumberOfRows() != Busbars)
      std::exit(1);
    highlighted = 0;
    for (int row = report.Grid()->FixedRows(); row < report.Grid()->RowCount(); ++row)
      highlighted += report.Grid()->CellColourDefined(4, row) ? 1 : 0;
  }
  state.counters["highlighted"] = highlighted;
}
BENCHMARK(BM_SurveyReportOpen)->Unit(benchmark::kMillisecond);

void BM_SurveyCurvesPlainSql(benchmark::State &state) {
  const QByteArray path =
      TTable(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, Net, State)).FilePath().toLocal8Bit();
  for (auto _ : state) {
    sqlite3 *sql = nullptr;
    sqlite3_open_v2(path.constData(), &sql, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(sql, "SELECT SEQNO, EXTRADATA FROM t WHERE STUDYTYPE = 6 AND STUDYSEQ = 1 AND RECTYPE = 0", -1,
                       &select, nullptr);
    int rows = 0;
    float most = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      const auto *pairs = static_cast<const TImpedancePair *>(sqlite3_column_blob(select, 1));
      for (int i = 0; i < Points; ++i)
        most = std::max(most, pairs[i].Magnitude);
      ++rows;
    }
    sqlite3_finalize(select);
    sqlite3_close(sql);
    if (rows != Busbars)
      std::exit(1);
    benchmark::DoNotOptimize(most);
  }
}
BENCHMARK(BM_SurveyCurvesPlainSql)->Unit(benchmark::kMillisecond);

// Both exports of every busbar's curve, as the report's export menu writes them.
void BM_SurveyCsvExports(benchmark::State &state) {
  TBusHarmImpedanceColl busbars(Points);
  QProgressBar bar;
  busbars.Load(Net, State, 1, &bar);
  for (auto _ : state) {
    busbars.WriteCsv(OutFile("magnitudes.csv"), &bar, HarmonicCsvMagnitude);
    busbars.WriteCsv(OutFile("angles.csv"), &bar, HarmonicCsvAngle);
  }
  state.counters["values"] = 2.0 * Busbars * Points;
}
BENCHMARK(BM_SurveyCsvExports)->Unit(benchmark::kMillisecond);

void BM_SurveyCsvExportsPlainPrintf(benchmark::State &state) {
  TBusHarmImpedanceColl busbars(Points);
  QProgressBar bar;
  busbars.Load(Net, State, 1, &bar);
  for (auto _ : state)
    for (const bool magnitude : {true, false}) {
      FILE *out = std::fopen(OutFile(magnitude ? "plain_m.csv" : "plain_a.csv").toLocal8Bit().constData(), "w");
      for (int i = 0; i < busbars.Count(); ++i) {
        const TBusHarmImpedance &b = *busbars.GetItem(i);
        std::fprintf(out, "'%s'", qPrintable(b.ElementName));
        for (const TImpedancePair &p : b.Pairs)
          std::fprintf(out, ",%.5g", double(magnitude ? p.Magnitude : p.Angle));
        std::fputc('\n', out);
      }
      std::fclose(out);
    }
}
BENCHMARK(BM_SurveyCsvExportsPlainPrintf)->Unit(benchmark::kMillisecond);

void BM_ProfileReportOpen(benchmark::State &state) {
  TNetDiagWin &window = *Bench().Window;
  window.ShowResults(TransientType, 1, 0);
  for (auto _ : state) {
    TFrm_TransientBusbarVoltageProfileReport report(nullptr);
    report.BindToDiagram(window);
    report.Timer1Timer();
    if (report.Grid()->NumberOfRows() != Busbars)
      std::exit(1);
  }
}
BENCHMARK(BM_ProfileReportOpen)->Unit(benchmark::kMillisecond);

void BM_ProfileRowsPlainSql(benchmark::State &state) {
  const QByteArray path =
      TTable(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, Net, State)).FilePath().toLocal8Bit();
  for (auto _ : state) {
    sqlite3 *sql = nullptr;
    sqlite3_open_v2(path.constData(), &sql, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(sql,
                       "SELECT a.SEQNO, a.REALVAL2, b.REALVAL2 FROM t a JOIN t b ON a.SEQNO = b.SEQNO "
                       "WHERE a.STUDYTYPE = 1 AND b.STUDYTYPE = 4 AND a.TYPECODE = 1 AND b.TYPECODE = 1",
                       -1, &select, nullptr);
    int rows = 0;
    double sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      const double lf = sqlite3_column_double(select, 1), tr = sqlite3_column_double(select, 2);
      sum += lf > 0 ? (tr - lf) / lf * 100 : 0;
      ++rows;
    }
    sqlite3_finalize(select);
    sqlite3_close(sql);
    if (rows != Busbars)
      std::exit(1);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ProfileRowsPlainSql)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunKavroBenchmarks(argc, argv, [] { Bench(); });
}
