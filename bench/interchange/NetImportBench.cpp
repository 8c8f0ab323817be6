// The network import of a generated file of N elements of every kind (20,000 and 40,000):
// busbars, lines, cables, series elements and bus sections, transformers with their windings,
// tap changers and neutrals, synchronous machines with embedded transformers and cables,
// induction machines, shunts, grid infeeds, switches, breakers (their trip units made by the
// import) and fuses and relays. Timed apart: loading (reading, splitting, every record and the
// cross references), validation (data and graphics) and writing (a new network's ED and GR
// rows in one commit). Beside them, plain_ms is the plain way of the same work: the file's
// lines read and split, and the very rows the import wrote inserted by SQLite alone with
// prepared statements in one transaction.
#include "bench/support/BenchMain.h"
#include "foundation/NetworkTableNames.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/network/NetImport.h"
#include "library/core/LibraryTables.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "office/foundation/DelimitedString.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/TableNames.h"
#include "tests/support/GeneratedNetImportFile.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using K = TNetworkTableKind;

struct TBenchFiles {
  QTemporaryDir Dir;
  explicit TBenchFiles(int elements) {
    const QString root = Dir.path();
    for (const char *sub : {"/templates", "/networks", "/working", "/files"})
      QDir().mkpath(root + sub);
    WriteNetworkTemplates(root + "/templates");
    WriteLibraryTemplates(root + "/templates");
    Point();
    CreateNetworkDatabase(root + "/networks", QStringLiteral("Bench"));
    WriteGeneratedNetImportFile(File(), elements, QStringLiteral("Generated"));
  }
  void Point() const {
    const QString root = Dir.path();
    ProgramSettings.TemplateFolder = root + "/templates/";
    ProgramSettings.NetDBPath = root + "/networks";
    ProgramSettings.NetworkDB = QStringLiteral("Bench");
    ProgramSettings.WorkFolder = root + "/working";
    ProgramSettings.UserName = QStringLiteral("bench");
    TSession::Default().SetPrivateDir(root + "/working");
  }
  QString File() const { return Dir.path() + "/files/net.csv"; }
};

const TBenchFiles &Files(int elements) {
  static std::map<int, std::unique_ptr<TBenchFiles>> made;
  auto &files = made[elements];
  if (!files)
    files = std::make_unique<TBenchFiles>(elements);
  files->Point();
  return *files;
}

// Every row of a written table, each value as SQLite gives it back.
struct TTableRows {
  QStringList Columns;
  std::vector<std::vector<QVariant>> Rows;
};
TTableRows ReadRows(const QString &table) {
  TTableRows read;
  TQuery query(WorkingDatabase());
  query.SetSQL(QStringLiteral("SELECT * FROM %1").arg(SqlIdentifier(WorkingDatabase(), table)));
  query.Open();
  for (int i = 0; i < query.FieldCount(); ++i)
    read.Columns << query.Fields(i).FieldName();
  for (; !query.Eof(); query.Next()) {
    std::vector<QVariant> row;
    for (int i = 0; i < query.FieldCount(); ++i)
      row.push_back(query.Fields(i).Value());
    read.Rows.push_back(std::move(row));
  }
  return read;
}

void Bind(sqlite3_stmt *statement, int index, const QVariant &value) {
  if (value.isNull())
    sqlite3_bind_null(statement, index);
  else if (value.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = value.toByteArray();
    sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
  } else if (value.typeId() == QMetaType::Double)
    sqlite3_bind_double(statement, index, value.toDouble());
  else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
    sqlite3_bind_int64(statement, index, value.toLongLong());
  else {
    const QByteArray text = value.toString().toUtf8();
    sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
  }
}

// The plain way: the file's lines read and split, then the rows inserted into empty tables of
// the same columns by prepared statements in one transaction.
double PlainMs(const QString &file, const QString &scratch, const std::vector<TTableRows> &tables) {
  QElapsedTimer timer;
  timer.start();
  TDelimitedString line;
  int fields = 0;
  for (const QString &text : ReadImportFileLines(file)) {
    line.SetText(text);
    fields += line.Count();
  }
  benchmark::DoNotOptimize(fields);
  QFile::remove(scratch);
  sqlite3 *db = nullptr;
  sqlite3_open(scratch.toUtf8().constData(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  int n = 0;
  for (const TTableRows &table : tables) {
    const QString name = QStringLiteral("t%1").arg(n++);
    QStringList marks;
    for (int i = 0; i < table.Columns.size(); ++i)
      marks << QStringLiteral("?");
    sqlite3_exec(db, QStringLiteral("CREATE TABLE %1(%2)").arg(name, table.Columns.join(',')).toUtf8().constData(),
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("INSERT INTO %1 VALUES(%2)").arg(name, marks.join(',')).toUtf8().constData(),
                       -1, &insert, nullptr);
    for (const auto &row : table.Rows) {
      for (int i = 0; i < int(row.size()); ++i)
        Bind(insert, i + 1, row[size_t(i)]);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return double(timer.nsecsElapsed()) / 1e6;
}

void BM_NetworkImport(benchmark::State &state) {
  const int elements = int(state.range(0));
  const TBenchFiles &files = Files(elements);
  SetListSeparator(QLatin1Char(','));
  TRecordedMessageBoxes boxes;
  const TLibImportOutput output = SilentImportOutput();
  double loadMs = 0, validateMs = 0, writeMs = 0, plainMs = 0;
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearWorkFolder(WorkingFolder());
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    TNetImport importer;
    try {
      importer.Load(files.File(), QStringLiteral("Bench"), &output, files.Dir.path(), QString(),
                    files.Dir.path() + "/networks");
      loadMs += double(timer.nsecsElapsed()) / 1e6;
      timer.restart();
      importer.ValidateData();
      importer.ValidateGraphics();
      validateMs += double(timer.nsecsElapsed()) / 1e6;
      timer.restart();
      TNetworkStateLoader loader;
      importer.CreateAndWrite(loader);
      writeMs += double(timer.nsecsElapsed()) / 1e6;
    } catch (const Exception &e) {
      state.SkipWithError(e.Message().toStdString().c_str());
      break;
    }
    state.PauseTiming();
    const int id = importer.NetworkId();
    const std::vector<TTableRows> rows{ReadRows(WorkingTableName(K::ED, id, 0)), ReadRows(WorkingTableName(K::GR, id))};
    written = int(rows[0].Rows.size());
    plainMs += PlainMs(files.File(), files.Dir.path() + "/plain.db", rows);
    state.ResumeTiming();
  }
  const double runs = double(std::max<int64_t>(1, state.iterations()));
  state.counters["rows"] = written;
  state.counters["load_ms"] = loadMs / runs;
  state.counters["validate_ms"] = validateMs / runs;
  state.counters["write_ms"] = writeMs / runs;
  state.counters["plain_ms"] = plainMs / runs;
  state.counters["import_vs_plain"] = (loadMs + validateMs + writeMs) / plainMs;
  state.SetItemsProcessed(int64_t(state.iterations()) * elements);
}
BENCHMARK(BM_NetworkImport)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
