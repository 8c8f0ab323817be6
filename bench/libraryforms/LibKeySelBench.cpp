// Costs of the cable key selection on a library of 5,000 cable keys (and on one of 50,000, to
// show the growth), each with a manufacturer (one of five, or none) and its construction coded
// by the catalogue's lookup lists:
// - listing the library (the key query with its lookup tables, the key list kept in order,
//   the grid filled and the explorer tree built), beside one plain SQLite statement that
//   reads the same joined rows in key-name order (plain_sql_ms);
// - re-sorting the listed keys by each of the twelve columns and filling the grid again,
//   beside the plain statement ordered by that column (plain_sql_ms).
#include "bench/support/BenchMain.h"
#include "bench/support/TableFileFill.h"
#include "foundation/KavroFolders.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "library/core/LibraryTables.h"
#include "libraryforms/LibKeySelCable.h"
#include "platform/base/Folders.h"
#include "platform/tables/Database.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <set>

namespace {

constexpr int CableKeys = 5000;
constexpr int LargeCableKeys = 50000;
const char *const BenchLibrary = "Bench";

QTemporaryDir &BenchRoot() {
  static QTemporaryDir root;
  return root;
}
// The folder of the library of the given number of keys.
QString BenchLibraryFolder(int keys) { return BenchRoot().path() + "/lib" + QString::number(keys) + "/"; }

void WriteBenchCatalogue() {
  EnsureFolderExists(GetConfigurationFolder());
  QByteArray lines;
  for (int m = 1; m <= 5; ++m)
    lines += QByteArray("11\t1\t") + QByteArray::number(600 + m) + "\tMaker" + QByteArray::number(m) + ",Cables,\n" +
             "110\t5\t" + QByteArray::number(600 + m) + "\t\n";
  for (int context : {1, 3, 6, 7})
    for (int id = 1; id <= 4; ++id)
      lines += "12\t" + QByteArray::number(context) + "\t" + QByteArray::number(id) + "\tText" +
               QByteArray::number(context * 10 + id) + "\n";
  const QString source = BenchRoot().path() + "/messages.txt";
  QFile file(source);
  file.open(QIODevice::WriteOnly);
  file.write(lines);
  file.close();
  WriteMessageCatalogue(source, GetConfigurationFolder() + MessagesTableName);
}

void WriteBenchLibrary(int keys) {
  const TDatabase db(BenchLibraryFolder(keys));
  QDir().mkpath(BenchLibraryFolder(keys));
  db.CreateTable(QString(BenchLibrary) + KeyTableSuffix, LibraryKeyTableSchema());
  db.CreateTable(QString(BenchLibrary) + DataTableSuffix, LibraryDataTableSchema());
  FillTableFile(
      db.TablePath(QString(BenchLibrary) + KeyTableSuffix),
      "INSERT INTO t(KEYID, KEYSTATUS, TYPECODE, SUBCLASS, KEYNAME, DESCRIPTION, CURRENT_VERSION) "
      "VALUES (?1, 0, 3, 0, ?2, ?3, 1)",
      [keys](sqlite3_stmt *s, int i) {
        sqlite3_bind_int(s, 1, i);
        const QByteArray name = "CAB" + QByteArray::number(qint64(i) * 7919 % keys).rightJustified(5, '0');
        sqlite3_bind_text(s, 2, name.constData(), -1, SQLITE_TRANSIENT);
        const QByteArray description = "Cable " + QByteArray::number(i % 97) + " core";
        sqlite3_bind_text(s, 3, description.constData(), -1, SQLITE_TRANSIENT);
      },
      keys);
  FillTableFile(
      db.TablePath(QString(BenchLibrary) + DataTableSuffix),
      "INSERT INTO t(KEYID, KEYVERSION, RECNUMBER, STATUS, TYPECODE, SUBCLASS, REALVAL1, REALVAL2, REALVAL3, "
      "REALVAL4, REALVAL11, REALVAL12, REALVAL13, REALVAL14, REALVAL15, REALVAL18, REALVAL30) "
      "VALUES (?1, 1, 0, 1, 3, 0, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      [](sqlite3_stmt *s, int i) {
        sqlite3_bind_int(s, 1, i);
        for (int v = 2; v <= 6; ++v)
          sqlite3_bind_double(s, v, double((i * (v + 3)) % 991) / 7.0);
        for (int v = 7; v <= 11; ++v)
          sqlite3_bind_int(s, v, 1 + (i + v) % 4);
        if (i % 6 == 0)
          sqlite3_bind_null(s, 12);
        else
          sqlite3_bind_int(s, 12, 600 + i % 6);
      },
      keys);
}

// The plain way: one statement over the same files and lookup rows, every row stepped.
double PlainCableQueryMs(const char *orderBy, int keys) {
  sqlite3 *db = nullptr;
  sqlite3_open(":memory:", &db);
  const TDatabase lib(BenchLibraryFolder(keys));
  const auto attach = [&](const char *suffix, const char *schema) {
    const QByteArray sql = "ATTACH DATABASE '" + lib.TablePath(QString(BenchLibrary) + suffix).toUtf8() + "' AS " + schema;
    RunSql(db, sql.constData());
  };
  const auto start = std::chrono::steady_clock::now();
  attach(KeyTableSuffix, "kt");
  attach(DataTableSuffix, "ld");
  for (const char *table : {"ins", "con", "arm", "csa"}) {
    RunSql(db, (QByteArray("CREATE TEMP TABLE ") + table + "(ID, Description)").constData());
    for (int id = 1; id <= 4; ++id)
      RunSql(db, (QByteArray("INSERT INTO ") + table + " VALUES (" + QByteArray::number(id) + ", 'Text')").constData());
  }
  const QByteArray sql =
      QByteArray("SELECT KT.KEYNAME, KT.DESCRIPTION, LD.REALVAL4, LD.REALVAL11, LD.REALVAL15, con.Description, "
                 "ins.Description, arm.Description, LD.REALVAL1, LD.REALVAL2, LD.REALVAL3, csa.Description, "
                 "LD.KEYID, KT.CURRENT_VERSION, LD.REALVAL30 FROM kt.t KT JOIN ld.t LD ON KT.KEYID = LD.KEYID "
                 "LEFT JOIN ins ON LD.REALVAL18 = ins.ID LEFT JOIN con ON LD.REALVAL13 = con.ID "
                 "LEFT JOIN arm ON LD.REALVAL14 = arm.ID LEFT JOIN csa ON LD.REALVAL12 = csa.ID "
                 "WHERE KT.TYPECODE = 3 AND KT.SUBCLASS = 0 AND KT.CURRENT_VERSION = LD.KEYVERSION "
                 "AND KT.KEYSTATUS <> -1 AND LD.RECNUMBER = 0 ORDER BY ") +
      orderBy;
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
  int rows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    ++rows;
  sqlite3_finalize(stmt);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  sqlite3_close(db);
  if (rows != keys)
    std::fprintf(stderr, "plain query read %d rows\n", rows);
  return ms;
}

// The library of the given number of keys, the larger one written on first use.
int BenchKeys(int keys) {
  static std::set<int> written{CableKeys};
  if (written.insert(keys).second)
    WriteBenchLibrary(keys);
  return keys;
}

std::unique_ptr<TFrm_LibKeySelCable> ListedCables(int keys) {
  auto form = std::make_unique<TFrm_LibKeySelCable>();
  form->SetLibrary(1, BenchLibrary, BenchLibraryFolder(BenchKeys(keys)));
  form->LoadKeys();
  return form;
}

// The argument is the library's number of keys.
void BM_ListCables(benchmark::State &state) {
  const int keys = int(state.range(0));
  for (auto _ : state) {
    auto form = ListedCables(keys);
    benchmark::DoNotOptimize(form.get());
  }
  state.counters["plain_sql_ms"] = PlainCableQueryMs("KT.KEYNAME", keys);
}
BENCHMARK(BM_ListCables)->Arg(CableKeys)->Arg(LargeCableKeys)->Unit(benchmark::kMillisecond);

// The column's term in the plain statement, by field index.
const char *const PlainSortTerms[] = {"KT.KEYNAME", "KT.DESCRIPTION", "LD.REALVAL4", "LD.REALVAL11",
                                      "LD.REALVAL15", "con.Description", "ins.Description", "arm.Description",
                                      "LD.KEYID", "LD.REALVAL1", "LD.REALVAL2", "LD.REALVAL3"};

// The arguments are the column's field index and the library's number of keys.
void BM_ResortCables(benchmark::State &state) {
  const int keys = int(state.range(1));
  auto form = ListedCables(keys);
  const int field = int(state.range(0));
  for (auto _ : state)
    form->SortByColumn(field);
  state.SetLabel(form->ColumnFields().value(field).toStdString());
  state.counters["plain_sql_ms"] = PlainCableQueryMs(PlainSortTerms[field], keys);
}
BENCHMARK(BM_ResortCables)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {CableKeys, LargeCableKeys}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // The benchmark's own installation, configuration and work folders.
  const Folders::TNames names = KavroFolderNames();
  qputenv(names.DataVariable, (BenchRoot().path() + "/data").toLocal8Bit());
  qputenv(names.ConfigVariable, (BenchRoot().path() + "/config").toLocal8Bit());
  qputenv(names.WorkVariable, (BenchRoot().path() + "/work").toLocal8Bit());
  return RunKavroBenchmarks(argc, argv, [] {
    WriteBenchCatalogue();
    WriteBenchLibrary(CableKeys);
  });
}
