// The library import of a generated file of N keys (20,000 and 40,000; lines and tap changers
// in turn, no key ids) into an empty library. Timed apart: loading (reading and splitting the
// file, one key object per record), validating (the checks and the library's names) and
// writing (both rows of every key, applied in one transaction). Beside them, plain_ms is the
// plain way of the same rows: SQLite inserting them with two prepared statements in one
// transaction over the two table files.
#include "bench/support/BenchMain.h"
#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/LibImport.h"
#include "library/core/LibraryTables.h"
#include "office/foundation/DelimitedString.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const char *const TapValues = "10,-10,2.5,0";
const char *const LineValues = "11,0.4,0.35,0.3,1,0.1,0.2,0.01,0.3,0.6,0.005";

QString KeyName(int i) { return QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')); }
bool IsTap(int i) { return i % 2 == 1; }

struct TBenchFiles {
  QTemporaryDir Dir;
  explicit TBenchFiles(int count) {
    WriteLibraryTemplates(Dir.path() + "/templates");
    ProgramSettings.TemplateFolder = Dir.path() + "/templates/";
    QFile file(File());
    file.open(QIODevice::WriteOnly);
    file.write("\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.2\",01/01/2026\r\n");
    for (int i = 0; i < count; ++i)
      file.write(QStringLiteral("%1,%2,,,Generated key,,,,,%3\r\n")
                     .arg(IsTap(i) ? "Tap" : "Line", KeyName(i), IsTap(i) ? TapValues : LineValues)
                     .toLatin1());
  }
  QString File() const { return Dir.path() + "/keys.csv"; }
  // An empty library of its own for each run.
  QString NewLibrary(int run) const {
    const QString folder = Dir.path() + QStringLiteral("/lib%1").arg(run);
    QDir().mkpath(folder);
    CreateLibraryDatabase(QStringLiteral("Lib"), folder, QStringLiteral("Bench"), 13.0);
    return folder;
  }
};

const TBenchFiles &Files(int count) {
  static std::map<int, std::unique_ptr<TBenchFiles>> made;
  auto &files = made[count];
  if (!files)
    files = std::make_unique<TBenchFiles>(count);
  return *files;
}

void Exec(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The plain way: the same key and data rows inserted by two prepared statements in one
// transaction over both files.
double PlainMs(const QString &folder, int count) {
  QElapsedTimer timer;
  timer.start();
  sqlite3 *db = nullptr;
  sqlite3_open((folder + "/Lib_KT.DB").toUtf8().constData(), &db);
  Exec(db, ("ATTACH '" + (folder + "/Lib_LD.DB").toStdString() + "' AS d").c_str());
  Exec(db, "BEGIN");
  sqlite3_stmt *key = nullptr;
  sqlite3_stmt *data = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO main.t(KEYID, KEYSTATUS, TYPECODE, SUBCLASS, STARTDATE, START_ID, RECDATE, "
                     "CHANGE_ID, VERSION, KEYNAME, DESCRIPTION, KEYMEMO, CURRENT_VERSION, DOSLIBNAME, DOSLIBKEY) "
                     "VALUES(?, 0, ?, 0, '2026-01-01', 'bench', '2026-01-01', 'bench', 13, ?, 'Generated key', '', "
                     "1, '', '')",
                     -1, &key, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO d.t(KEYID, KEYVERSION, RECNUMBER, STATUS, TYPECODE, SUBCLASS, RECDATE, CHANGE_ID, "
                     "VERSION, REALVAL1, REALVAL2, REALVAL3, REALVAL4, REALVAL5, REALVAL6, REALVAL7, REALVAL8, "
                     "REALVAL9, REALVAL10, INTVAL1, INTVAL2) VALUES(?, 1, 0, 1, ?, 0, '2026-01-01', 'bench', 13, ?, "
                     "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &data, nullptr);
  TDelimitedString line;
  line.SetDelimiter(QLatin1Char(','));
  for (int i = 0; i < count; ++i) {
    const int id = i + 2;
    const QByteArray name = KeyName(i).toLatin1();
    sqlite3_bind_int(key, 1, id);
    sqlite3_bind_int(key, 2, IsTap(i) ? 5 : 2);
    sqlite3_bind_text(key, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_step(key);
    sqlite3_reset(key);
    line.SetText(QString::fromLatin1(IsTap(i) ? TapValues : LineValues));
    sqlite3_bind_int(data, 1, id);
    sqlite3_bind_int(data, 2, IsTap(i) ? 5 : 2);
    for (int v = 0; v < 10; ++v)
      sqlite3_bind_double(data, 3 + v, v < line.Count() ? line.GetFloatField(v) : 0.0);
    sqlite3_bind_int(data, 13, 1);
    sqlite3_bind_int(data, 14, 3);
    sqlite3_step(data);
    sqlite3_reset(data);
  }
  sqlite3_finalize(key);
  sqlite3_finalize(data);
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return double(timer.nsecsElapsed()) / 1e6;
}

void BM_LibraryImport(benchmark::State &state) {
  const int count = int(state.range(0));
  const TBenchFiles &files = Files(count);
  SetListSeparator(QLatin1Char(','));
  const TLibImportOutput output = SilentImportOutput();
  double loadMs = 0, validateMs = 0, writeMs = 0, plainMs = 0;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString folder = files.NewLibrary(++run);
    const QString plainFolder = files.NewLibrary(++run);
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    TLibImport importer;
    importer.Configure(files.File(), QStringLiteral("Lib"), folder, &output, 0, 0, true);
    if (!importer.LoadData())
      state.SkipWithError("load failed");
    loadMs += double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    if (!importer.ValidateData())
      state.SkipWithError("validation failed");
    validateMs += double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    importer.WriteData();
    writeMs += double(timer.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    plainMs += PlainMs(plainFolder, count);
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["load_ms"] = loadMs / runs;
  state.counters["validate_ms"] = validateMs / runs;
  state.counters["write_ms"] = writeMs / runs;
  state.counters["plain_ms"] = plainMs / runs;
  state.counters["import_vs_plain"] = (loadMs + validateMs + writeMs) / plainMs;
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_LibraryImport)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
