// Costs of the name search over a generated element table of 20,000 elements (busbars, lines,
// cables, switches with deleted twins, protection devices and machines), each phase beside the
// plain way of doing the same work on the same strings:
// - load: the two passes over the table, beside one SQLite statement reading the same rows'
//   keys and texts in type-code order (plain_sql_ms);
// - sort by identifier, natural comparison on (1) and off (0), beside a straight std::sort of
//   the identifiers with QString's case-insensitive comparison (plain_sort_ms);
// - fill: the ticked kinds into the list view's model in one reset, beside a linear pass
//   collecting the same items (plain_filter_ms);
// - typing "BUS 12" key by key, each key refilling the list, beside a linear filter of the
//   identifiers with QString::contains without regard to case (plain_typing_ms).
#include "diagram/NameSearchForm.h"
#include "diagram/NameSearchList.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"

#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int Elements = 20000;
constexpr int Net = 12;
constexpr int State = 3;

QTemporaryDir &BenchRoot() {
  static QTemporaryDir root;
  return root;
}

QString TableName() { return WorkingTableName(TNetworkTableKind::ED, Net, State); }

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Every fifth element a busbar; the others lines, cables, switches (one in ten with a deleted
// twin), protection devices and machines, named as a network's elements are.
void WriteTable() {
  static bool written = false;
  if (written)
    return;
  written = true;
  const TDatabase db(BenchRoot().path());
  db.CreateTable(TableName(), WorkingTableSchema(TNetworkTableKind::ED));
  TTable table(db, TableName());
  table.Open();
  table.StartTransaction();
  constexpr std::array<int, 5> kinds{tcBusbar, tcLine, tcCable, tcSwitch, tcProtectionDevice};
  constexpr std::array<const char *, 5> prefixes{"BUS ", "L", "C", "SW", "PD"};
  const auto add = [&table](int typecode, int seqNo, const QString &name, const QString &description, int recType) {
    table.Append();
    table.FieldByName("NETID").SetAsInteger(Net);
    table.FieldByName("STATEID").SetAsInteger(State);
    table.FieldByName("TYPECODE").SetAsInteger(typecode);
    table.FieldByName("SEQNO").SetAsInteger(seqNo);
    table.FieldByName("PHASE").SetAsInteger(0);
    table.FieldByName("RECTYPE").SetAsInteger(recType);
    table.FieldByName("ELEMENT_NAME").SetAsString(name);
    table.FieldByName("DESCRIPTION").SetAsString(description);
    table.Post();
  };
  for (int i = 0; i < Elements; ++i) {
    const int kind = i % 5;
    const int seqNo = i / 5 + 1;
    const QString name = QString::fromLatin1(prefixes[size_t(kind)]) + QString::number((seqNo * 7919) % 4001 + 1);
    add(kinds[size_t(kind)], seqNo, name, QStringLiteral("Feeder %1 substation %2").arg(seqNo % 97).arg(seqNo % 13),
        0);
    if (kinds[size_t(kind)] == tcSwitch && seqNo % 10 == 0)
      add(tcSwitch, seqNo, name, QString(), -1);
  }
  table.Commit();
}

std::vector<TNameSearchItem> Load() {
  TTable table(TDatabase(BenchRoot().path()), TableName());
  table.SetReadOnly(true);
  return LoadNameSearchItems(table, nullptr, [] {});
}

// The plain way: the rows' keys and texts read in type-code order by one statement.
double PlainSqlMs() {
  const auto start = std::chrono::steady_clock::now();
  sqlite3 *db = nullptr;
  sqlite3_open_v2((BenchRoot().path() + "/" + TableName()).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT TYPECODE, SEQNO, ELEMENT_NAME, DESCRIPTION FROM t WHERE TYPECODE <= 15 AND RECTYPE >= 0 "
                     "ORDER BY TYPECODE, SEQNO",
                     -1, &stmt, nullptr);
  std::vector<std::pair<QString, QString>> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    rows.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2))),
                      QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  benchmark::DoNotOptimize(rows.data());
  return MsSince(start);
}

void BM_NameSearchLoad(benchmark::State &state) {
  WriteTable();
  size_t listed = 0;
  for (auto _ : state)
    listed = Load().size();
  state.counters["listed"] = double(listed);
  state.counters["plain_sql_ms"] = PlainSqlMs();
}
BENCHMARK(BM_NameSearchLoad)->Unit(benchmark::kMillisecond);

// Sorting by identifier; the list is put back in table order outside the timing.
void BM_NameSearchSort(benchmark::State &state) {
  WriteTable();
  ProgramSettings.NaturalTextComparison = state.range(0) != 0;
  const std::vector<TNameSearchItem> loaded = Load();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TNameSearchItem> items = loaded;
    state.ResumeTiming();
    SortNameSearchItems(items, 1, 1);
    benchmark::DoNotOptimize(items.data());
  }
  QStringList names;
  for (const TNameSearchItem &item : loaded)
    names << item.Identifier;
  const auto start = std::chrono::steady_clock::now();
  std::sort(names.begin(), names.end(),
            [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  state.counters["plain_sort_ms"] = MsSince(start);
}
BENCHMARK(BM_NameSearchSort)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The loaded list sorted by identifier, and a list view over the search's model.
std::vector<TNameSearchItem> SortedItems() {
  std::vector<TNameSearchItem> items = Load();
  SortNameSearchItems(items, 1, 1);
  return items;
}
struct TListView {
  TNameSearchModel Model;
  QTreeView View;
  TListView() {
    View.setUniformRowHeights(true);
    View.setModel(&Model);
  }
};

std::array<bool, 23> EveryKind() {
  std::array<bool, 23> ticked{};
  ticked.fill(true);
  return ticked;
}

// The sorted list put into a list view's model, every kind ticked, no search text.
void BM_NameSearchFill(benchmark::State &state) {
  WriteTable();
  const std::vector<TNameSearchItem> items = SortedItems();
  TListView list;
  for (auto _ : state)
    list.Model.SetRows(FilterNameSearchItems(items, EveryKind(), QString(), 1));
  state.counters["rows"] = double(list.Model.rowCount());
  const auto start = std::chrono::steady_clock::now();
  std::vector<const TNameSearchItem *> plain;
  for (const TNameSearchItem &item : items)
    plain.push_back(&item);
  benchmark::DoNotOptimize(plain.data());
  state.counters["plain_filter_ms"] = MsSince(start);
}
BENCHMARK(BM_NameSearchFill)->Unit(benchmark::kMillisecond);

// "BUS 12" typed key by key: six refills of the list, never a re-read or a re-sort.
void BM_NameSearchTyping(benchmark::State &state) {
  WriteTable();
  const std::vector<TNameSearchItem> items = SortedItems();
  TListView list;
  const QString word = QStringLiteral("bus 12");
  for (auto _ : state)
    for (qsizetype keys = 1; keys <= word.size(); ++keys)
      list.Model.SetRows(FilterNameSearchItems(items, EveryKind(), word.left(keys), 1));
  state.counters["rows_left"] = double(list.Model.rowCount());
  const auto start = std::chrono::steady_clock::now();
  for (qsizetype keys = 1; keys <= word.size(); ++keys) {
    std::vector<const QString *> shown;
    for (const TNameSearchItem &item : items)
      if (item.Identifier.contains(word.left(keys), Qt::CaseInsensitive))
        shown.push_back(&item.Identifier);
    benchmark::DoNotOptimize(shown.data());
  }
  state.counters["plain_typing_ms"] = MsSince(start);
}
BENCHMARK(BM_NameSearchTyping)->Unit(benchmark::kMillisecond);

} // namespace
