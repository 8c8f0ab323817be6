// The library import of a generated file of N keys (20,000 and 40,000; lines and tap changers
// in turn, no key ids) into an empty library. Timed apart: loading (reading and splitting the
// file, one key object per record), validating (the checks and the library's names) and
// writing (both rows of every key, applied in one transaction). Beside them, plain_ms is the
// plain way of the same rows: SQLite inserting them with two prepared statements in one
// transaction over the two table files.
#include "bench/support/BenchMain.h"
#include "foundation/KavroFolders.h"
#include "foundation/LibDBTables.h"
#include "foundation/MessageTable.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/LibImport.h"
#include "library/core/LibraryTables.h"
#include "office/foundation/DelimitedString.h"

#include <QDir>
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


// The library import of a generated file of N keys of the kinds with child records and device
// models, in turn: transformers of two windings and from a nameplate, fuses with two curves,
// IEC relays, relays of a single curve, multi-stage relays, electronic trip units and breakers
// naming them. Beside it, plain_ms inserts the very rows the import wrote (read back from its
// library) by one prepared statement per table in one transaction over the two table files.
const char *const DeviceGroup[] = {
    "Transformer,TXA_%1,,,Generated,,,,,2,2,1.7,0.1,1,0.5,4",
    "Winding,TXA_%1,1,33,10,1,0,0.5,8,0.5,8",
    "Winding,TXA_%1,2,11,10,2,0,0.5,8,0.5,8",
    "TransformerNameplate,TXN_%1,,,Generated,,,,,0,0,0,0,0,3,1,11,2,1000,11000,415,0,6,5,0,6,5,10500,1500",
    "Fuse,FU_%1,,,Generated,,,,,\"\",0.4,1,0.01",
    "MP_GeneralProt,FU_%1,100,3,200,10,500,1,1000,0.01",
    "MP_GeneralProt,FU_%1,63,3,130,10,320,1,630,0.01",
    "RELAY_IEC,RI_%1,,,Generated,,,,,\"\",1,0,1.1,20,1.05,1,0,3,0.14,0.02,0.5,2.5,0.05,0.05,1,0.025,,,,,,,,,0,Qel_none",
    "RELAY_SingleTM,RS_%1,,,Generated,,,,,\"\",1,0,1,0,,0.5,2,0.1,0.05,1,0.05,2,0",
    "MP_TMCurve,RS_%1,1,3,2,10,5,2,20,0.05",
    "RELAY_MultiStage,RM_%1,,,Generated,,,,,\"\",True,False,True,True,5,3,False,Qel_none",
    "MS_Stage,RM_%1,I>,MS_PickupDevice,DT,I,t,False,0,0,\"EqualInterval\",1,\"I\",False,0.5,2.5,0.05",
    "MS_CurveIECSI,RM_%1,I>,SI,1.1,20,,,\"EqualInterval\",0.1,\"t\",False,0.05,1,0.05",
    "MS_CurveDT,RM_%1,I>,DT,\"EqualInterval\",0.5,\"t\",False,0.05,10,0.05",
    "TU_MultiStage,TU_%1,,,Generated,,,,,\"\",True,True,True,False,0",
    "TU_BcmList,TU_%1,\"In\",1,3,0.5,0.8,1",
    "MS_Stage,TU_%1,LT,MS_PickupBCM,LT,Ir,tr,False,0,0,\"EqualInterval\",1,\"Ir\",False,0.4,1,0.1",
    "MS_CurveDT,TU_%1,LT,LT,\"EqualInterval\",5,\"tr\",False,1,20,1",
    "CB_Air,CB_%1,,,Generated,,,,,\"\",0.4,1600,3,True,50,True",
    "CB_TripUnit,CB_%1,0,\"Main\",\"Electronic\",TU_%1,,\"In\",2,800,1600"};
constexpr int DeviceGroupKeys = 8;

struct TDeviceBenchFile {
  QTemporaryDir Dir;
  explicit TDeviceBenchFile(int count) {
    // The protection and breaker keys read the catalogue's manufacturer lists.
    const QString config = Dir.path() + "/config";
    QDir().mkpath(config);
    qputenv(KavroFolderNames().ConfigVariable, config.toLocal8Bit());
    InstallMessageCatalogue();
    WriteLibraryTemplates(Dir.path() + "/templates");
    ProgramSettings.TemplateFolder = Dir.path() + "/templates/";
    QFile file(File());
    file.open(QIODevice::WriteOnly);
    file.write("\"KAVRO LIBRARY IMPORT FILE\",\"KAVRO V3.9.2\",01/01/2026\r\n");
    for (int group = 0; group * DeviceGroupKeys < count; ++group)
      for (const char *line : DeviceGroup)
        file.write(QString::fromLatin1(line).arg(group).toLatin1() + "\r\n");
  }
  QString File() const { return Dir.path() + "/devices.csv"; }
  QString NewLibrary(const QString &name) const {
    const QString folder = Dir.path() + "/" + name;
    QDir().mkpath(folder);
    CreateLibraryDatabase(QStringLiteral("Lib"), folder, QStringLiteral("Bench"), 13.0);
    return folder;
  }
};

// Every row of a table but the library's header key, as values to bind.
struct TTableRows {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::pair<int, std::string>>> Rows; // sqlite type, text or blob bytes
};

TTableRows ReadRows(const QString &file) {
  TTableRows rows;
  sqlite3 *db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  sqlite3_stmt *select = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM t WHERE KEYID > 1", -1, &select, nullptr);
  for (int c = 0; c < sqlite3_column_count(select); ++c)
    rows.Columns.emplace_back(sqlite3_column_name(select, c));
  while (sqlite3_step(select) == SQLITE_ROW) {
    auto &row = rows.Rows.emplace_back();
    for (int c = 0; c < int(rows.Columns.size()); ++c) {
      const int type = sqlite3_column_type(select, c);
      const auto *bytes = static_cast<const char *>(sqlite3_column_blob(select, c));
      row.emplace_back(type, bytes ? std::string(bytes, size_t(sqlite3_column_bytes(select, c))) : std::string());
    }
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return rows;
}

void InsertRows(sqlite3 *db, const char *schema, const TTableRows &rows) {
  std::string names, marks;
  for (const std::string &column : rows.Columns) {
    names += (names.empty() ? "" : ",") + column;
    marks += marks.empty() ? "?" : ",?";
  }
  sqlite3_stmt *insert = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO " + std::string(schema) + ".t(" + names + ") VALUES(" + marks + ")").c_str(), -1,
                     &insert, nullptr);
  for (const auto &row : rows.Rows) {
    for (int c = 0; c < int(row.size()); ++c) {
      const auto &[type, value] = row[size_t(c)];
      if (type == SQLITE_NULL)
        sqlite3_bind_null(insert, c + 1);
      else if (type == SQLITE_BLOB)
        sqlite3_bind_blob(insert, c + 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_text(insert, c + 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

double PlainDeviceRowsMs(const QString &imported, const QString &folder) {
  const TTableRows keys = ReadRows(imported + "/Lib_KT.DB");
  const TTableRows data = ReadRows(imported + "/Lib_LD.DB");
  QElapsedTimer timer;
  timer.start();
  sqlite3 *db = nullptr;
  sqlite3_open((folder + "/Lib_KT.DB").toUtf8().constData(), &db);
  Exec(db, ("ATTACH '" + (folder + "/Lib_LD.DB").toStdString() + "' AS d").c_str());
  Exec(db, "BEGIN");
  InsertRows(db, "main", keys);
  InsertRows(db, "d", data);
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return double(timer.nsecsElapsed()) / 1e6;
}

void BM_DeviceLibraryImport(benchmark::State &state) {
  const int count = int(state.range(0));
  static std::map<int, std::unique_ptr<TDeviceBenchFile>> made;
  auto &files = made[count];
  if (!files)
    files = std::make_unique<TDeviceBenchFile>(count);
  SetListSeparator(QLatin1Char(','));
  const TLibImportOutput output = SilentImportOutput();
  double importMs = 0, plainMs = 0;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString folder = files->NewLibrary(QStringLiteral("dev%1").arg(++run));
    const QString plainFolder = files->NewLibrary(QStringLiteral("plain%1").arg(run));
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    TLibImport importer;
    importer.Configure(files->File(), QStringLiteral("Lib"), folder, &output, 0, 0, true);
    if (!importer.LoadData() || !importer.ValidateData())
      state.SkipWithError("the generated file does not import");
    else
      importer.WriteData();
    importMs += double(timer.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    plainMs += PlainDeviceRowsMs(folder, plainFolder);
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["import_ms"] = importMs / runs;
  state.counters["plain_ms"] = plainMs / runs;
  state.counters["import_vs_plain"] = importMs / plainMs;
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_DeviceLibraryImport)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
