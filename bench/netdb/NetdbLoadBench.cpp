// Loading a network state into the working database: a generated network of N elements
// (element data, graphics, load-flow element results) whose state 9 is the end of the
// chain 0 -> 5 -> 9, each child changing a tenth of the elements. Timed: the whole load of
// state 9 (eight steps, the chain merged through "TCIndex"), and the load of a second
// state of the network once the first is loaded (its state tables only). Items per second
// are elements per second; the sizes show how the load grows. Beside each figure, plain_ms
// is SQLite alone copying the same rows (the chain's element rows, the graphics, the
// results) into scratch tables in one transaction.
#include "bench/netdb/PlainSql.h"
#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "netdb/NetworkStateLoader.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using K = TNetworkTableKind;
constexpr int Net = 12;

// Rows appended in one transaction, typed fields by position.
void AppendRows(const TDatabase &db, K kind, int count, const std::function<void(TTable &, int)> &fill) {
  TTable table(db, NetworkDatabaseTableName(kind));
  table.Open();
  table.StartTransaction();
  for (int i = 0; i < count; ++i) {
    table.Append();
    fill(table, i);
    table.Post();
  }
  table.Commit();
}

void FillElement(TTable &t, int state, int i, double value) {
  t.FieldByName("NETID").SetAsInteger(Net);
  t.FieldByName("STATEID").SetAsInteger(state);
  t.FieldByName("TYPECODE").SetAsInteger(1 + i % 9);
  t.FieldByName("SEQNO").SetAsInteger(1 + i / 9);
  t.FieldByName("PHASE").SetAsInteger(0);
  t.FieldByName("RECTYPE").SetAsInteger(0);
  t.FieldByName("ELEMENT_NAME").SetAsString(QStringLiteral("E%1").arg(i));
  t.FieldByName("DESCRIPTION").SetAsString(QStringLiteral("Generated element %1").arg(i));
  t.FieldByName("BUSBAR1").SetAsInteger(i % 500);
  t.FieldByName("BUSBAR2").SetAsInteger((i + 1) % 500);
  for (int n = 1; n <= 20; ++n)
    t.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(value + n);
  for (int n = 1; n <= 10; ++n)
    t.FieldByName(QStringLiteral("INTVAL%1").arg(n)).SetAsInteger(i + n);
  t.FieldByName("EXTRADATA").SetAsBytes(QByteArray(64, char(i)));
  t.FieldByName("CONTROL").SetAsInteger(0);
}

// One generated network database per size, made once.
struct TGeneratedSet {
  explicit TGeneratedSet(int elements) {
    const QString root = Dir.path();
    for (const char *sub : {"/templates", "/networks", "/working"})
      QDir().mkpath(root + sub);
    WriteNetworkTemplates(root + "/templates");
    ProgramSettings.TemplateFolder = root + "/templates";
    ProgramSettings.NetDBPath = root + "/networks";
    ProgramSettings.NetworkDB = QStringLiteral("Bench");
    ProgramSettings.WorkFolder = root + "/working";
    const TDatabase db(root + "/networks");
    for (K kind : NetworkTableKinds)
      db.CreateTable(NetworkDatabaseTableName(kind), NetworkTableSchema(kind));
    const int states[][2] = {{0, 0}, {5, 0}, {9, 5}, {7, 0}};
    AppendRows(db, K::NT, 1, [](TTable &t, int) {
      t.FieldByName("NETID").SetAsInteger(Net);
      t.FieldByName("STATEID").SetAsInteger(0);
      t.FieldByName("RECTYPE").SetAsInteger(1);
      t.FieldByName("NAME").SetAsString("Bench");
    });
    AppendRows(db, K::NT, 4, [&](TTable &t, int i) {
      t.FieldByName("NETID").SetAsInteger(Net);
      t.FieldByName("STATEID").SetAsInteger(states[i][0]);
      t.FieldByName("RECTYPE").SetAsInteger(2);
      t.FieldByName("PSTATE").SetAsInteger(states[i][1]);
    });
    AppendRows(db, K::ED, elements, [](TTable &t, int i) { FillElement(t, 0, i, 1); });
    for (int state : {5, 9, 7})
      AppendRows(db, K::ED, elements / 10, [&](TTable &t, int i) { FillElement(t, state, i * 10 + state, state); });
    AppendRows(db, K::GR, elements, [](TTable &t, int i) {
      t.FieldByName("NETID").SetAsInteger(Net);
      t.FieldByName("TYPECODE").SetAsInteger(1 + i % 9);
      t.FieldByName("SEQNO").SetAsInteger(1 + i / 9);
      t.FieldByName("PHASE").SetAsInteger(0);
      t.FieldByName("RECTYPE").SetAsInteger(0);
      t.FieldByName("XCOORD").SetAsInteger(i % 1000);
      t.FieldByName("YCOORD").SetAsInteger(i / 1000);
      t.FieldByName("LINEARRAY").SetAsBytes(QByteArray(32, char(i)));
    });
    for (int state : {9, 7})
      AppendRows(db, K::ER, elements, [&](TTable &t, int i) {
        t.FieldByName("NETID").SetAsInteger(Net);
        t.FieldByName("STATEID").SetAsInteger(state);
        t.FieldByName("STUDYTYPE").SetAsInteger(1);
        t.FieldByName("STUDYSEQ").SetAsInteger(1);
        t.FieldByName("STUDYSTAGE").SetAsInteger(0);
        t.FieldByName("TYPECODE").SetAsInteger(1 + i % 9);
        t.FieldByName("SEQNO").SetAsInteger(1 + i / 9);
        t.FieldByName("PHASE").SetAsInteger(0);
        t.FieldByName("RECTYPE").SetAsInteger(0);
        for (int n = 1; n <= 12; ++n)
          t.FieldByName(QStringLiteral("REALVAL%1").arg(n)).SetAsFloat(i * 0.5 + n);
      });
  }
  QTemporaryDir Dir;
};

TGeneratedSet &SetOf(int elements) {
  static std::map<int, std::unique_ptr<TGeneratedSet>> sets;
  auto &set = sets[elements];
  if (!set)
    set = std::make_unique<TGeneratedSet>(elements);
  // Each size has its folders; the settings point at the one in use.
  const QString root = set->Dir.path();
  ProgramSettings.TemplateFolder = root + "/templates";
  ProgramSettings.NetDBPath = root + "/networks";
  ProgramSettings.WorkFolder = root + "/working";
  return *set;
}

// The same rows copied by SQLite alone: the states' element rows, the network's graphics
// and the state's load-flow results.
double PlainLoadMilliseconds(const TGeneratedSet &set, const QString &states, int resultState) {
  const QString networks = set.Dir.path() + "/networks/";
  QStringList statements;
  int i = 0;
  for (const auto &[kind, where] : std::vector<std::pair<K, QString>>{
           {K::ED, QStringLiteral("NETID = 12 AND STATEID IN (%1) ORDER BY STATEID").arg(states)},
           {K::GR, QStringLiteral("NETID = 12")},
           {K::ER, QStringLiteral("NETID = 12 AND STATEID = %1 AND STUDYTYPE = 1").arg(resultState)}}) {
    statements << QStringLiteral("CREATE TABLE w%1 AS SELECT * FROM a%1.t WHERE 0").arg(i)
               << QStringLiteral("INSERT INTO w%1 SELECT * FROM a%1.t WHERE %2").arg(i).arg(where);
    ++i;
  }
  return PlainSqlMilliseconds(set.Dir.path() + "/plain.db",
                              {networks + NetworkDatabaseTableName(K::ED), networks + NetworkDatabaseTableName(K::GR),
                               networks + NetworkDatabaseTableName(K::ER)},
                              statements);
}

// The program keeps its working folder inside its private folder, whose tables are scratch
// copies written without waiting for the disk; the network databases keep full durability.
// Put back afterwards: the other benchmarks of the run set up their own folders.
class TPrivateWorkingFolder {
public:
  explicit TPrivateWorkingFolder(const TGeneratedSet &set) : FOld(TSession::Default().PrivateDir()) {
    TSession::Default().SetPrivateDir(set.Dir.path() + "/working");
  }
  ~TPrivateWorkingFolder() { TSession::Default().SetPrivateDir(FOld); }
  TPrivateWorkingFolder(const TPrivateWorkingFolder &) = delete;
  TPrivateWorkingFolder &operator=(const TPrivateWorkingFolder &) = delete;

private:
  QString FOld;
};

bool Load(int state) {
  int net = Net;
  TNetworkStateLoader loader;
  return loader.LoadNetworkState(net, state, 0, 0, 0);
}

void BM_LoadStateOfChain(benchmark::State &state) {
  const int elements = int(state.range(0));
  const TGeneratedSet &set = SetOf(elements);
  const TPrivateWorkingFolder privateWorking(set);
  TRecordedMessageBoxes boxes;
  for (auto _ : state) {
    state.PauseTiming();
    ClearWorkingFolder();
    state.ResumeTiming();
    if (!Load(9))
      state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * elements);
  state.counters["plain_ms"] = PlainLoadMilliseconds(set, QStringLiteral("0, 5, 9"), 9);
}
BENCHMARK(BM_LoadStateOfChain)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_LoadSecondStateOfLoadedNetwork(benchmark::State &state) {
  const int elements = int(state.range(0));
  const TGeneratedSet &set = SetOf(elements);
  const TPrivateWorkingFolder privateWorking(set);
  TRecordedMessageBoxes boxes;
  for (auto _ : state) {
    state.PauseTiming();
    ClearWorkingFolder();
    Load(9);
    state.ResumeTiming();
    if (!Load(7))
      state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * elements);
  state.counters["plain_ms"] = PlainLoadMilliseconds(set, QStringLiteral("0, 7"), 7);
}
BENCHMARK(BM_LoadSecondStateOfLoadedNetwork)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

} // namespace
