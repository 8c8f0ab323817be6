// Archives and the health check on a generated network database of N elements (element data
// and graphics rows) with a library of N / 10 keys: zipping the ten tables into an archive,
// unzipping it into an empty folder, and verifying and rebuilding the element table. Each is
// timed beside the plain way of the same work: libzip alone on the same files, and SQLite's
// integrity check with VACUUM INTO a new file put in place of the old.
#include "bench/support/BenchMain.h"
#include "library/core/LibraryTables.h"
#include "netdb/KavroZipper.h"
#include "netdb/Unzipper.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "shell/BDEUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <map>
#include <memory>

namespace {

using K = TNetworkTableKind;

// Adds count rows in one transaction, calling fill with a row number from 0 between Append and
// Post. A single commit keeps the generation of many thousands of rows quick.
void Append(const TDatabase &db, const QString &table, int count, const std::function<void(TTable &, int)> &fill) {
  TTable t(db, table);
  t.Open();
  t.StartTransaction();
  for (int i = 0; i < count; ++i) {
    t.Append();
    fill(t, i);
    t.Post();
  }
  t.Commit();
}

// One generated database with its library per size, made once.
struct TGeneratedDatabase {
  // The body relies on the member initialisers having run: Made has already created the folder
  // that the tables go into.
  explicit TGeneratedDatabase(int elements) {
    const TDatabase db(Folder());
    for (K kind : NetworkTableKinds)
      db.CreateTable("Bench_" + NetworkTableKindCode(kind) + ".DB", NetworkTableSchema(kind));
    Append(db, "Bench_ED.DB", elements, [](TTable &t, int i) {
      t.FieldByName("NETID").SetAsInteger(1);
      t.FieldByName("STATEID").SetAsInteger(0);
      // Type and sequence number together are unique per row: i = 0 gives (1, 1), i = 8 gives (9,
      // 1) and i = 9 gives (1, 2).
      t.FieldByName("TYPECODE").SetAsInteger(1 + i % 9);
      t.FieldByName("SEQNO").SetAsInteger(1 + i / 9);
      t.FieldByName("PHASE").SetAsInteger(0);
      t.FieldByName("RECTYPE").SetAsInteger(0);
      t.FieldByName("ELEMENT_NAME").SetAsString(QStringLiteral("E%1").arg(i));
      for (int n = 1; n <= 20; ++n)
        t.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(i * 0.5 + n);
      // The 64 bytes all hold the low byte of i, so the content repeats every 256 rows.
      t.FieldByName("EXTRADATA").SetAsBytes(QByteArray(64, char(i)));
    });
    Append(db, "Bench_GR.DB", elements, [](TTable &t, int i) {
      t.FieldByName("NETID").SetAsInteger(1);
      t.FieldByName("TYPECODE").SetAsInteger(1 + i % 9);
      t.FieldByName("SEQNO").SetAsInteger(1 + i / 9);
      // Sets to 0 the key fields not filled above, whichever they are, so no part of the key stays
      // null. It must follow the settings of NETID, TYPECODE and SEQNO, and it counts on the key
      // fields coming first in the schema.
      for (int k = 0; k < t.Schema().KeyFieldCount; ++k)
        if (t.Fields(k).IsNull())
          t.Fields(k).SetAsInteger(0);
      // Lays the elements out in rows of 1000: i = 1234 lands at (234, 1).
      t.FieldByName("XCOORD").SetAsInteger(i % 1000);
      t.FieldByName("YCOORD").SetAsInteger(i / 1000);
    });
    db.CreateTable("BenchLib_KT.DB", LibraryKeyTableSchema());
    db.CreateTable("BenchLib_LD.DB", LibraryDataTableSchema());
    Append(db, "BenchLib_KT.DB", elements / 10, [](TTable &t, int i) {
      t.FieldByName("KEYID").SetAsInteger(i + 1);
      t.FieldByName("KEYNAME").SetAsString(QStringLiteral("Key %1").arg(i));
    });
    // One data row for each key row, with the same KEYID; 20,000 elements give 2,000 of each.
    Append(db, "BenchLib_LD.DB", elements / 10, [](TTable &t, int i) {
      t.FieldByName("KEYID").SetAsInteger(i + 1);
      t.FieldByName("KEYVERSION").SetAsInteger(0);
      t.FieldByName("RECNUMBER").SetAsInteger(0);
      for (int n = 1; n <= 30; ++n)
        t.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(i + n);
    });
    // The pattern takes in both the Bench_ network tables and the BenchLib_ library tables. It is
    // read last, when all of them exist.
    for (const QString &name : QDir(Folder()).entryList({"Bench*.DB"}, QDir::Files))
      Files << Folder() + "/" + name;
  }
  QString Folder() const { return Dir.path() + "/db"; }
  QString Archive() const { return Dir.path() + "/Bench.zip"; }
  QTemporaryDir Dir;
  // Must stay declared after Dir, since members are initialised in order of declaration and this
  // one needs the temporary path.
  bool Made = QDir().mkpath(Dir.path() + "/db");
  QStringList Files;
};

// The first call for a size generates the database and later calls return the same one. The
// benchmarks call it ahead of their timed loops, so generation is not measured. The map holds
// pointers, so a returned reference stays valid when another size is added.
const TGeneratedDatabase &DatabaseOf(int elements) {
  static std::map<int, std::unique_ptr<TGeneratedDatabase>> sets;
  auto &set = sets[elements];
  if (!set)
    set = std::make_unique<TGeneratedDatabase>(elements);
  return *set;
}

// Adds up the sizes of the unpacked files, so the zip and unzip rates are all per uncompressed
// byte and can be compared with one another.
qint64 Bytes(const QStringList &files) {
  qint64 total = 0;
  for (const QString &f : files)
    total += QFileInfo(f).size();
  return total;
}

void BM_Zip(benchmark::State &state) {
  const TGeneratedDatabase &set = DatabaseOf(int(state.range(0)));
  for (auto _ : state) {
    TKavroZipper zipper(set.Archive(), false, {}, true);
    if (!zipper.ZipFiles(set.Files))
      state.SkipWithError("zip failed");
  }
  state.SetBytesProcessed(state.iterations() * Bytes(set.Files));
}
BENCHMARK(BM_Zip)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ZipPlainLibzip(benchmark::State &state) {
  const TGeneratedDatabase &set = DatabaseOf(int(state.range(0)));
  const QByteArray archive = QFile::encodeName(set.Dir.path() + "/Plain.zip");
  for (auto _ : state) {
    int error = 0;
    // ZIP_TRUNCATE starts each pass from an empty archive; without it the second pass would find
    // the entries of the first already there.
    zip_t *zip = zip_open(archive.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Adding a file only registers its source with libzip. The reading and compressing happen in
    // zip_close, which therefore has to stay inside the timed loop.
    for (const QString &file : set.Files)
      zip_file_add(zip, QFileInfo(file).fileName().toUtf8().constData(),
                   zip_source_file(zip, QFile::encodeName(file).constData(), 0, -1), ZIP_FL_ENC_UTF_8);
    if (zip_close(zip) != 0)
      state.SkipWithError("zip failed");
  }
  state.SetBytesProcessed(state.iterations() * Bytes(set.Files));
}
BENCHMARK(BM_ZipPlainLibzip)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Unzip(benchmark::State &state) {
  const TGeneratedDatabase &set = DatabaseOf(int(state.range(0)));
  // Makes the archive here, untimed, so that this benchmark also works when a filter leaves BM_Zip
  // out.
  TKavroZipper(set.Archive(), false, {}, true).ZipFiles(set.Files);
  const QString target = set.Dir.path() + "/unzipped";
  for (auto _ : state) {
    // Clearing the target is kept off the clock, and every pass then extracts into an empty
    // folder.
    state.PauseTiming();
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    state.ResumeTiming();
    TUnzipper unzipper(set.Archive());
    if (!unzipper.ExtractAll(target, nullptr, nullptr))
      state.SkipWithError("unzip failed");
  }
  state.SetBytesProcessed(state.iterations() * Bytes(set.Files));
}
BENCHMARK(BM_Unzip)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_UnzipPlainLibzip(benchmark::State &state) {
  const TGeneratedDatabase &set = DatabaseOf(int(state.range(0)));
  // The archive comes from the same zipper as in BM_Unzip, so both benchmarks unpack the same kind
  // of content and differ only in the code that reads it.
  TKavroZipper(set.Archive(), false, {}, true).ZipFiles(set.Files);
  const QString target = set.Dir.path() + "/unzipped-plain";
  // One 64 KB buffer serves all entries and passes, so its allocation is not timed.
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    state.PauseTiming();
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    state.ResumeTiming();
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(set.Archive()).constData(), ZIP_RDONLY, &error);
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
      zip_file_t *in = zip_fopen_index(zip, zip_uint64_t(i), 0);
      QFile out(target + "/" + QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0)));
      out.open(QIODevice::WriteOnly);
      // Copies the entry piece by piece; zip_fread returns 0 at its end, which stops the loop.
      for (zip_int64_t n; (n = zip_fread(in, buffer.data(), buffer.size())) > 0;)
        out.write(buffer.data(), n);
      zip_fclose(in);
    }
    // Nothing was changed in the archive, so it is released without the writing step of zip_close.
    zip_discard(zip);
  }
  state.SetBytesProcessed(state.iterations() * Bytes(set.Files));
}
BENCHMARK(BM_UnzipPlainLibzip)->Arg(20000)->Unit(benchmark::kMillisecond);

// The element table is copied fresh before each run, untimed.
QString FreshElementTable(const TGeneratedDatabase &set, const QString &name) {
  const QString work = set.Dir.path() + "/work";
  QDir().mkpath(work);
  TDatabase(set.Folder()).CopyTable("Bench_ED.DB", TDatabase(work), name, true);
  return work + "/" + name;
}

void BM_VerifyAndRebuildElementTable(benchmark::State &state) {
  const TGeneratedDatabase &set = DatabaseOf(int(state.range(0)));
  TBDEUtil util(nullptr);
  for (auto _ : state) {
    // The rebuild works on the table file itself, so each pass gets a new copy of the generated
    // table, made while the clock is stopped.
    state.PauseTiming();
    const QString table = FreshElementTable(set, "~$kavro_Bench_ED.DB");
    state.ResumeTiming();
    QString message;
    if (!util.VerifyAndRebuild(table, message))
      state.SkipWithError(message.toUtf8().constData());
  }
  // Counts one item per element row, so the rate reads as rows verified and rebuilt per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyAndRebuildElementTable)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_VerifyAndRebuildPlainVacuumInto(benchmark::State &state) {
  const TGeneratedDatabase &set = DatabaseOf(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    const QString table = FreshElementTable(set, "plain_ED.DB");
    const QString rebuilt = table + ".new";
    // VACUUM INTO refuses a target that already has content, so a file left by an earlier pass is
    // removed first.
    QFile::remove(rebuilt);
    state.ResumeTiming();
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing table is an error, not a new empty database.
    sqlite3_open_v2(QFile::encodeName(table).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Run for its cost alone: no callback is given, so the result rows are dropped.
    sqlite3_exec(db, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
    sqlite3_stmt *into = nullptr;
    // The target is bound as a parameter, so the path needs no quoting.
    sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &into, nullptr);
    const QByteArray target = QFile::encodeName(rebuilt);
    sqlite3_bind_text(into, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(into) != SQLITE_DONE)
      state.SkipWithError("VACUUM INTO failed");
    // The statement has to be finalised before the close, because sqlite3_close refuses a
    // connection that still has one. The close in turn comes before the new file is renamed over
    // the old.
    sqlite3_finalize(into);
    sqlite3_close(db);
    ::rename(target.constData(), QFile::encodeName(table).constData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyAndRebuildPlainVacuumInto)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

// No set-up step is passed: each benchmark gets its data from DatabaseOf when it first needs it.
int main(int argc, char **argv) { return RunKavroBenchmarks(argc, argv); }
