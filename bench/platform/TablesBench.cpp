// Costs of the table layer on a generated network table set of 20,000 elements (element
// data, graphics and element results with blobs), each beside a straight prepared
// statement loop over the same files: walking the element data in key order, key
// searches, the append-update merge of a three-state chain, and copying a state's tables
// between folders, and the graphics rows following the element walk beside one joined
// statement. Items per second are rows per second.
#include "bench/support/BenchRun.h"
#include "platform/tables/BatchMove.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int Elements = 20000;
constexpr int Net = 12;

TFieldDef F(const QString &name, TFieldType type, int width = 0) { return TFieldDef{name, type, width, false}; }

// The element data layout: keys, bookkeeping, links, four library keys, numbered values.
TTableSchema ElementSchema(bool workingIndex) {
  TTableSchema s;
  for (const char *k : {"NETID", "STATEID", "TYPECODE", "SEQNO"})
    s.Fields.push_back(F(k, TFieldType::ftInteger));
  s.Fields.push_back(F("PHASE", TFieldType::ftSmallint));
  s.Fields.push_back(F("RECTYPE", TFieldType::ftSmallint));
  s.KeyFieldCount = 6;
  s.Fields.push_back(F("STARTDATE", TFieldType::ftDate));
  s.Fields.push_back(F("RECDATE", TFieldType::ftDate));
  s.Fields.push_back(F("VERSION", TFieldType::ftFloat));
  s.Fields.push_back(F("CHANGE_ID", TFieldType::ftString, 12));
  s.Fields.push_back(F("ELEMENT_NAME", TFieldType::ftString, 12));
  s.Fields.push_back(F("DESCRIPTION", TFieldType::ftString, 40));
  for (const char *k : {"PARENTTC", "PARENTSEQ", "CHILDTC", "CHILDSEQ", "BUSBAR1", "BUSBAR2"})
    s.Fields.push_back(F(k, TFieldType::ftInteger));
  for (int n = 1; n <= 4; ++n) {
    s.Fields.push_back(F(QStringLiteral("LIBKEY%1").arg(n), TFieldType::ftString, 12));
    s.Fields.push_back(F(QStringLiteral("KEY%1LIB").arg(n), TFieldType::ftInteger));
    s.Fields.push_back(F(QStringLiteral("KEY%1CODE").arg(n), TFieldType::ftInteger));
  }
  for (int n = 1; n <= 30; ++n)
    s.Fields.push_back(F(QStringLiteral("REALVAL%1").arg(n), TFieldType::ftFloat));
  for (int n = 1; n <= 20; ++n)
    s.Fields.push_back(F(QStringLiteral("INTVAL%1").arg(n), TFieldType::ftInteger));
  s.Fields.push_back(F("EXTRADATA", TFieldType::ftBlob));
  s.Fields.push_back(F("UDFVALUES", TFieldType::ftBlob));
  s.Fields.push_back(F("CONTROL", TFieldType::ftSmallint));
  if (workingIndex)
    s.Indexes.push_back(TIndexDef{"TCIndex", {"TYPECODE", "SEQNO", "PHASE", "RECTYPE"}, true, false, false});
  return s;
}

TTableSchema GraphicsSchema() {
  TTableSchema s;
  for (const char *k : {"NETID", "TYPECODE", "SEQNO"})
    s.Fields.push_back(F(k, TFieldType::ftInteger));
  s.Fields.push_back(F("PHASE", TFieldType::ftSmallint));
  s.Fields.push_back(F("RECTYPE", TFieldType::ftSmallint));
  s.KeyFieldCount = 5;
  for (const char *k : {"XCOORD", "YCOORD", "IDXCOORD", "IDYCOORD", "ORIENTATION", "LINESECTIONS"})
    s.Fields.push_back(F(k, TFieldType::ftInteger));
  s.Fields.push_back(F("LINEARRAY", TFieldType::ftBlob));
  s.Fields.push_back(F("CONTROL", TFieldType::ftSmallint));
  return s;
}

TTableSchema ResultSchema() {
  TTableSchema s;
  for (const char *k : {"NETID", "STATEID", "STUDYTYPE", "STUDYSEQ", "STUDYSTAGE", "TYPECODE", "SEQNO", "PHASE", "RECTYPE"})
    s.Fields.push_back(F(k, TFieldType::ftInteger));
  s.KeyFieldCount = 9;
  for (int n = 1; n <= 36; ++n)
    s.Fields.push_back(F(QStringLiteral("REALVAL%1").arg(n), TFieldType::ftFloat));
  for (int n = 1; n <= 10; ++n)
    s.Fields.push_back(F(QStringLiteral("INTVAL%1").arg(n), TFieldType::ftInteger));
  s.Fields.push_back(F("EXTRADATA", TFieldType::ftBlob));
  s.Fields.push_back(F("CONTROL", TFieldType::ftSmallint));
  return s;
}

int TypeOf(int element) { return 1 + element % 11; }

// Fills a table file directly, in one transaction: value(column, row) gives each value.
void Fill(const QString &path, const TTableSchema &s, int rows,
          const std::function<void(sqlite3_stmt *, int col, int row)> &value) {
  sqlite3 *db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  std::string cols, marks;
  for (size_t i = 0; i < s.Fields.size(); ++i) {
    cols += (i ? "," : "") + ("\"" + s.Fields[i].Name.toStdString() + "\"");
    marks += i ? ",?" : "?";
  }
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO t(" + cols + ") VALUES(" + marks + ")").c_str(), -1, &stmt, nullptr);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < int(s.Fields.size()); ++c)
      value(stmt, c, r);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void ElementValue(sqlite3_stmt *stmt, int c, int element, int state, const TTableSchema &s) {
  static const QByteArray blob(96, '\x11');
  const TFieldDef &f = s.Fields[c];
  const int p = c + 1;
  switch (c) {
  case 0: sqlite3_bind_int(stmt, p, Net); return;
  case 1: sqlite3_bind_int(stmt, p, state); return;
  case 2: sqlite3_bind_int(stmt, p, TypeOf(element)); return;
  case 3: sqlite3_bind_int(stmt, p, element); return;
  case 4: case 5: sqlite3_bind_int(stmt, p, 0); return;
  default: break;
  }
  if (f.Type == TFieldType::ftString) {
    const std::string text = (f.Name.left(4) + QString::number(element % 100000)).left(f.Width).toStdString();
    sqlite3_bind_text(stmt, p, text.c_str(), -1, SQLITE_TRANSIENT);
  } else if (f.Type == TFieldType::ftFloat) {
    sqlite3_bind_double(stmt, p, element * 0.5 + c + state);
  } else if (f.Type == TFieldType::ftBlob) {
    sqlite3_bind_blob(stmt, p, blob.constData(), int(blob.size()), SQLITE_STATIC);
  } else if (f.Type == TFieldType::ftDate) {
    sqlite3_bind_text(stmt, p, "2024-05-01", -1, SQLITE_STATIC);
  } else {
    sqlite3_bind_int(stmt, p, (element * 7 + c) % 1000);
  }
}

// The generated set: a network database folder (all states of the network in one element
// table, graphics and results) and a working folder with the state's own tables.
struct TTableSet {
  QTemporaryDir Dir;
  QString NetFolder, WorkFolder, CopyFolder;
  TTableSet() {
    NetFolder = Dir.filePath("net");
    WorkFolder = Dir.filePath("work");
    CopyFolder = Dir.filePath("copy");
    for (const QString &f : {NetFolder, WorkFolder, CopyFolder})
      QDir().mkpath(f);
    TSession::Default().SetPrivateDir(Dir.path()); // scratch files, as the working folder
    const TDatabase net(NetFolder), work(WorkFolder);
    const TTableSchema ed = ElementSchema(false);
    net.CreateTable("Plant_ED.DB", ed);
    // State 0 holds every element; state 5 changes 2,000 of them, state 9 another 1,000.
    const struct { int State, Count, Step; } states[] = {{0, Elements, 1}, {5, 2000, 7}, {9, 1000, 13}};
    for (const auto &st : states) {
      Fill(net.TablePath("Plant_ED.DB"), ed, st.Count, [&](sqlite3_stmt *stmt, int c, int r) {
        ElementValue(stmt, c, (r * st.Step) % Elements, st.State, ed);
      });
    }
    work.CreateTable("ED000012000000.DB", ElementSchema(true));
    Fill(work.TablePath("ED000012000000.DB"), ed, Elements,
         [&](sqlite3_stmt *stmt, int c, int r) { ElementValue(stmt, c, r, 0, ed); });
    const TTableSchema gr = GraphicsSchema();
    work.CreateTable("GR000012.DB", gr);
    Fill(work.TablePath("GR000012.DB"), gr, Elements, [&](sqlite3_stmt *stmt, int c, int r) {
      static const QByteArray points(40, '\x22');
      if (c == 1)
        sqlite3_bind_int(stmt, c + 1, TypeOf(r));
      else if (c == 2)
        sqlite3_bind_int(stmt, c + 1, r);
      else if (gr.Fields[c].Type == TFieldType::ftBlob)
        sqlite3_bind_blob(stmt, c + 1, points.constData(), int(points.size()), SQLITE_STATIC);
      else
        sqlite3_bind_int(stmt, c + 1, c == 0 ? Net : (r * 3 + c) % 2000);
    });
    const TTableSchema er = ResultSchema();
    work.CreateTable("ER000012000000.DB", er);
    Fill(work.TablePath("ER000012000000.DB"), er, Elements, [&](sqlite3_stmt *stmt, int c, int r) {
      static const QByteArray extra(64, '\x33');
      if (c == 5)
        sqlite3_bind_int(stmt, c + 1, TypeOf(r));
      else if (c == 6)
        sqlite3_bind_int(stmt, c + 1, r);
      else if (c < 9)
        sqlite3_bind_int(stmt, c + 1, c == 0 ? Net : c == 2 ? 1 : 0);
      else if (er.Fields[c].Type == TFieldType::ftFloat)
        sqlite3_bind_double(stmt, c + 1, r * 0.25 + c);
      else if (er.Fields[c].Type == TFieldType::ftBlob)
        sqlite3_bind_blob(stmt, c + 1, extra.constData(), int(extra.size()), SQLITE_STATIC);
      else
        sqlite3_bind_int(stmt, c + 1, r % 97);
    });
    work.CreateTable("SS000012000000.DB", ResultSchema());
    work.CreateTable("SR000012000000.DB", ResultSchema());
  }
};

TTableSet &Set() {
  static TTableSet set;
  return set;
}

sqlite3 *OpenPlain(const QString &path) {
  sqlite3 *db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  return db;
}

// --- open and walk the element data in key order (TCIndex), reading four fields ---

void BM_WalkElements_Table(benchmark::State &state) {
  const TDatabase work(Set().WorkFolder);
  for (auto _ : state) {
    TTable t(work, "ED000012000000.DB");
    t.SetIndexName("TCIndex");
    t.Open();
    TField &type = t.FieldByName("TYPECODE"), &seq = t.FieldByName("SEQNO"), &real = t.FieldByName("REALVAL1"),
           &name = t.FieldByName("ELEMENT_NAME");
    double sum = 0;
    for (t.First(); !t.Eof(); t.Next())
      sum += type.AsInteger() + seq.AsInteger() + real.AsFloat() + name.AsString().size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Elements);
}
BENCHMARK(BM_WalkElements_Table)->Unit(benchmark::kMillisecond);

void BM_WalkElements_Plain(benchmark::State &state) {
  for (auto _ : state) {
    sqlite3 *db = OpenPlain(Set().WorkFolder + "/ED000012000000.DB");
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t ORDER BY TYPECODE, SEQNO, PHASE, RECTYPE", -1, &stmt, nullptr);
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      sum += sqlite3_column_int(stmt, 2) + sqlite3_column_int(stmt, 3) + sqlite3_column_double(stmt, 30) +
             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 10))).size();
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * Elements);
}
BENCHMARK(BM_WalkElements_Plain)->Unit(benchmark::kMillisecond);

// The plain loop reading every column, as a cursor that keeps whole rows must.
void BM_WalkElements_PlainAllColumns(benchmark::State &state) {
  for (auto _ : state) {
    sqlite3 *db = OpenPlain(Set().WorkFolder + "/ED000012000000.DB");
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t ORDER BY TYPECODE, SEQNO, PHASE, RECTYPE", -1, &stmt, nullptr);
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: sum += double(sqlite3_column_int64(stmt, c)); break;
        case SQLITE_FLOAT: sum += sqlite3_column_double(stmt, c); break;
        case SQLITE_TEXT: sum += QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))).size(); break;
        case SQLITE_BLOB: sum += QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c)).size(); break;
        default: break;
        }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * Elements);
}
BENCHMARK(BM_WalkElements_PlainAllColumns)->Unit(benchmark::kMillisecond);

// --- key search: 1,000 elements found by (type code, sequence number, 0, 0) ---

std::vector<int> SearchOrder() {
  std::vector<int> order(1000);
  std::mt19937 rng(11);
  for (int &e : order)
    e = int(rng() % Elements);
  return order;
}

void BM_FindKey_Table(benchmark::State &state) {
  const std::vector<int> order = SearchOrder();
  TTable t(TDatabase(Set().WorkFolder), "ED000012000000.DB");
  t.SetIndexName("TCIndex");
  t.Open();
  TField &name = t.FieldByName("ELEMENT_NAME");
  for (auto _ : state)
    for (int e : order) {
      if (!t.FindKey({TypeOf(e), e, 0, 0}))
        state.SkipWithError("element not found");
      benchmark::DoNotOptimize(name.AsString());
    }
  state.SetItemsProcessed(state.iterations() * qint64(order.size()));
}
BENCHMARK(BM_FindKey_Table)->Unit(benchmark::kMillisecond);

void BM_FindKey_Plain(benchmark::State &state) {
  const std::vector<int> order = SearchOrder();
  sqlite3 *db = OpenPlain(Set().WorkFolder + "/ED000012000000.DB");
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM t WHERE TYPECODE = ? AND SEQNO = ? AND PHASE = 0 AND RECTYPE = 0", -1, &stmt,
                     nullptr);
  for (auto _ : state)
    for (int e : order) {
      sqlite3_bind_int(stmt, 1, TypeOf(e));
      sqlite3_bind_int(stmt, 2, e);
      if (sqlite3_step(stmt) != SQLITE_ROW)
        state.SkipWithError("element not found");
      benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 10))));
      sqlite3_reset(stmt);
    }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * qint64(order.size()));
}
BENCHMARK(BM_FindKey_Plain)->Unit(benchmark::kMillisecond);

// --- master-detail: the graphics row of each element, following the element walk ---

void BM_MasterDetail_Table(benchmark::State &state) {
  const TDatabase work(Set().WorkFolder);
  for (auto _ : state) {
    TTable elements(work, "ED000012000000.DB"), graphics(work, "GR000012.DB");
    elements.SetIndexName("TCIndex");
    elements.Open();
    graphics.Open();
    graphics.SetMasterSource(&elements, "NETID;TYPECODE;SEQNO");
    TField &seq = elements.FieldByName("SEQNO"), &x = graphics.FieldByName("XCOORD");
    double sum = 0;
    for (elements.First(); !elements.Eof(); elements.Next())
      sum += seq.AsInteger() + (graphics.IsEmpty() ? 0 : x.AsInteger());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Elements);
}
BENCHMARK(BM_MasterDetail_Table)->Unit(benchmark::kMillisecond);

void BM_MasterDetail_PlainJoin(benchmark::State &state) {
  for (auto _ : state) {
    sqlite3 *db = OpenPlain(Set().WorkFolder + "/ED000012000000.DB");
    const std::string attach = "ATTACH DATABASE '" + (Set().WorkFolder + "/GR000012.DB").toStdString() + "' AS g";
    sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT e.*, r.* FROM t e LEFT JOIN g.t r ON r.NETID = e.NETID AND r.TYPECODE = e.TYPECODE "
                       "AND r.SEQNO = e.SEQNO ORDER BY e.TYPECODE, e.SEQNO, e.PHASE, e.RECTYPE",
                       -1, &stmt, nullptr);
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      sum += sqlite3_column_int(stmt, 3) + sqlite3_column_int(stmt, sqlite3_column_count(stmt) - 8);
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * Elements);
}
BENCHMARK(BM_MasterDetail_PlainJoin)->Unit(benchmark::kMillisecond);

// --- append-update merge of the chain 0 -> 5 -> 9 into an empty working table ---

constexpr int ChainRows = Elements + 2000 + 1000;

void FreshTarget() {
  TDatabase(Set().WorkFolder).CreateTable("ED000012000009.DB", ElementSchema(true), true);
}

void BM_MergeChain_Table(benchmark::State &state) {
  const TDatabase net(Set().NetFolder), work(Set().WorkFolder);
  for (auto _ : state) {
    state.PauseTiming();
    FreshTarget();
    state.ResumeTiming();
    TQuery source(net);
    source.SetSQL(QStringList{"SELECT * FROM \"Plant_ED.DB\"", "WHERE (NETID = :Net) AND (STATEID IN (0, 5, 9))",
                              "ORDER BY StateID"});
    source.ParamByName("Net").SetAsInteger(Net);
    TTable target(work, "ED000012000009.DB");
    target.SetIndexName("TCIndex");
    target.Open();
    if (TBatchMove(source, target, TBatchMode::batAppendUpdate).Execute() != ChainRows)
      state.SkipWithError("rows lost");
  }
  state.SetItemsProcessed(state.iterations() * ChainRows);
}
BENCHMARK(BM_MergeChain_Table)->Unit(benchmark::kMillisecond);

void BM_MergeChain_Plain(benchmark::State &state) {
  const TTableSchema ed = ElementSchema(true);
  std::string cols, marks, sets;
  for (size_t i = 0; i < ed.Fields.size(); ++i) {
    const std::string n = "\"" + ed.Fields[i].Name.toStdString() + "\"";
    cols += (i ? "," : "") + n;
    marks += i ? ",?" : "?";
    sets += (i ? "," : "") + n + "=excluded." + n;
  }
  for (auto _ : state) {
    state.PauseTiming();
    FreshTarget();
    state.ResumeTiming();
    sqlite3 *src = OpenPlain(Set().NetFolder + "/Plant_ED.DB");
    sqlite3 *dst = OpenPlain(Set().WorkFolder + "/ED000012000009.DB");
    sqlite3_stmt *read = nullptr, *write = nullptr;
    sqlite3_prepare_v2(src, "SELECT * FROM t WHERE NETID = ? AND STATEID IN (0, 5, 9) ORDER BY STATEID", -1, &read,
                       nullptr);
    sqlite3_prepare_v2(dst,
                       ("INSERT INTO t(" + cols + ") VALUES(" + marks +
                        ") ON CONFLICT(TYPECODE, SEQNO, PHASE, RECTYPE) DO UPDATE SET " + sets)
                           .c_str(),
                       -1, &write, nullptr);
    sqlite3_bind_int(read, 1, Net);
    sqlite3_exec(dst, "BEGIN", nullptr, nullptr, nullptr);
    int moved = 0;
    while (sqlite3_step(read) == SQLITE_ROW) {
      for (int c = 0; c < int(ed.Fields.size()); ++c)
        sqlite3_bind_value(write, c + 1, sqlite3_column_value(read, c));
      moved += sqlite3_step(write) == SQLITE_DONE;
      sqlite3_reset(write);
    }
    sqlite3_exec(dst, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_close(src);
    sqlite3_close(dst);
    if (moved != ChainRows)
      state.SkipWithError("rows lost");
  }
  state.SetItemsProcessed(state.iterations() * ChainRows);
}
BENCHMARK(BM_MergeChain_Plain)->Unit(benchmark::kMillisecond);

// --- copy of a state's tables (ED, GR, ER, SS, SR) into another folder ---

const QStringList StateTables{"ED000012000000.DB", "GR000012.DB", "ER000012000000.DB", "SS000012000000.DB",
                              "SR000012000000.DB"};
constexpr int StateRows = 3 * Elements;

void BM_CopyState_Table(benchmark::State &state) {
  const TDatabase work(Set().WorkFolder), copy(Set().CopyFolder);
  for (auto _ : state)
    for (const QString &name : StateTables)
      work.CopyTable(name, copy, name, true);
  state.SetItemsProcessed(state.iterations() * StateRows);
}
BENCHMARK(BM_CopyState_Table)->Unit(benchmark::kMillisecond);

void BM_CopyState_PlainFileCopy(benchmark::State &state) {
  for (auto _ : state)
    for (const QString &name : StateTables) {
      const QString target = Set().CopyFolder + "/" + name;
      QFile::remove(target);
      QFile::copy(Set().WorkFolder + "/" + name, target);
    }
  state.SetItemsProcessed(state.iterations() * StateRows);
}
BENCHMARK(BM_CopyState_PlainFileCopy)->Unit(benchmark::kMillisecond);

} // namespace

// The tables are measured as the program runs them, without an application.
int main(int argc, char **argv) { return RunBenchmarks(argc, argv); }
