// Saving a generated network state back as a new network (every row of the state is
// appended to the network database and marked as saved in the working copy), at 5,000,
// 10,000 and 20,000 elements: one element-data, one graphics and one element-result row
// per element. The preparation (renames, connections, tables) and the thread's phases
// with their one transaction are timed together, the copying of fresh folders is not.
// The save runs on its own thread, so the times are wall-clock times, with the CPU time of
// every thread beside them (cpu_ms, per save). Items per second
// are elements per second. A second benchmark saves in place a saved state of which 100
// elements were changed. Beside each figure, plain_ms is SQLite alone writing the same rows
// (appending every row to the network database and marking the working rows saved; for the
// in-place save, the changed rows) in one transaction.
#include "bench/netdb/PlainSql.h"
#include "foundation/ElementTypes.h"
#include "foundation/ProgramSettings.h"
#include "netdb/DBSaveForm.h"
#include "netdb/SaveClients.h"
#include "netdb/core/NetworkTableSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Session.h"
#include "platform/tables/Table.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using K = TNetworkTableKind;
constexpr int SavedNet = 12;

class TQuietHost : public TSaveHost {
public:
  int WindowsShowingNetwork(int) const override { return 1; }
  void CloseStudyForms(int, int) override {}
  void ShowProgress(const QString &, int) override {}
  void ResetProgress(const QString &, int) override {}
  void StepProgress() override {}
  void HideProgress() override {}
  void RenumberWindows(int, int, const QString &, const QString &, int, int) override {}
  void RefreshExplorer() override {}
  int ExplorerMode() const override { return 0; }
  bool ShowSaveNetworkAsDialog(TSaveWindow &, int, std::function<void(bool)>) override { return false; }
  bool Closing() const override { return false; }
  void CancelClosing() override {}
  void CloseMainWindow() override {}
};

QString WorkingName(K kind) {
  return WorkingTableName(kind, SavedNet, 0);
}

// Rows of one table, appended in one transaction.
void Fill(const TDatabase &db, const QString &table, int count, const std::function<void(TTable &, int)> &row) {
  TTable t(db, table);
  t.Open();
  t.StartTransaction();
  for (int i = 1; i <= count; ++i) {
    t.Append();
    row(t, i);
    t.Post();
  }
  t.Commit();
}

// The seed folders: the working copy of network 12, state 0, every row new, and an
// empty network database "Nets".
void MakeSeed(const QString &working, const QString &netdb, int elements) {
  QDir().mkpath(working);
  QDir().mkpath(netdb);
  const TDatabase w(working);
  const TDatabase n(netdb);
  for (K kind : {K::NT, K::GR, K::TX, K::ED, K::ER, K::VO})
    w.CreateTable(WorkingName(kind), WorkingTableSchema(kind));
  for (K kind : NetworkTableKinds)
    n.CreateTable("Nets_" + NetworkTableKindCode(kind) + ".DB", NetworkTableSchema(kind));
  Fill(w, WorkingName(K::NT), 2, [](TTable &t, int i) {
    t.FieldByName("NETID").SetAsInteger(SavedNet);
    t.FieldByName("STATEID").SetAsInteger(0);
    t.FieldByName("RECTYPE").SetAsInteger(i);
    t.FieldByName("NAME").SetAsString(i == 1 ? "Generated" : "Base");
  });
  Fill(w, WorkingName(K::GR), elements, [](TTable &t, int i) {
    t.FieldByName("NETID").SetAsInteger(SavedNet);
    t.FieldByName("TYPECODE").SetAsInteger(1 + i % 15);
    t.FieldByName("SEQNO").SetAsInteger(i);
    t.FieldByName("PHASE").SetAsInteger(0);
    t.FieldByName("RECTYPE").SetAsInteger(0);
    t.FieldByName("XCOORD").SetAsInteger(i * 7 % 5000);
    t.FieldByName("YCOORD").SetAsInteger(i * 13 % 5000);
    t.FieldByName("CONTROL").SetAsInteger(1);
  });
  Fill(w, WorkingName(K::ED), elements, [](TTable &t, int i) {
    t.FieldByName("NETID").SetAsInteger(SavedNet);
    t.FieldByName("STATEID").SetAsInteger(0);
    t.FieldByName("TYPECODE").SetAsInteger(1 + i % 15);
    t.FieldByName("SEQNO").SetAsInteger(i);
    t.FieldByName("PHASE").SetAsInteger(0);
    t.FieldByName("RECTYPE").SetAsInteger(0);
    t.FieldByName("ELEMENT_NAME").SetAsString(QStringLiteral("E%1").arg(i));
    t.FieldByName("BUSBAR1").SetAsInteger(i % 500);
    for (int v = 1; v <= 10; ++v)
      t.FieldByName(QStringLiteral("REALVAL%1").arg(v)).SetAsFloat(i * 0.01 + v);
    t.FieldByName("EXTRADATA").SetAsBytes(QByteArray(64, char(i)));
    t.FieldByName("CONTROL").SetAsInteger(1);
  });
  Fill(w, WorkingName(K::ER), elements, [](TTable &t, int i) {
    t.FieldByName("NETID").SetAsInteger(SavedNet);
    t.FieldByName("STATEID").SetAsInteger(0);
    t.FieldByName("STUDYTYPE").SetAsInteger(1);
    t.FieldByName("STUDYSEQ").SetAsInteger(1);
    t.FieldByName("STUDYSTAGE").SetAsInteger(1);
    t.FieldByName("TYPECODE").SetAsInteger(1 + i % 15);
    t.FieldByName("SEQNO").SetAsInteger(i);
    t.FieldByName("PHASE").SetAsInteger(0);
    t.FieldByName("RECTYPE").SetAsInteger(0);
    for (int v = 1; v <= 6; ++v)
      t.FieldByName(QStringLiteral("REALVAL%1").arg(v)).SetAsFloat(i * 0.5 + v);
    t.FieldByName("CONTROL").SetAsInteger(1);
  });
  Fill(w, WorkingName(K::VO), 1, [](TTable &t, int) {
    t.FieldByName("NETID").SetAsInteger(SavedNet);
    t.FieldByName("RECTYPE").SetAsInteger(0);
  });
}

void CopyFolder(const QString &from, const QString &to) {
  QDir(to).removeRecursively();
  QDir().mkpath(to);
  for (const QString &name : QDir(from).entryList(QDir::Files))
    QFile::copy(from + '/' + name, to + '/' + name);
}

// Runs one save on a new form and waits for its end; the network saved to, 0 when the save
// failed.
int RunSave(TSaveHost &host, int mode, int net) {
  const auto form = std::make_unique<TDBSaveForm>(host);
  form->SetStamp({1.0, QStringLiteral("BENCH"), QDate(2026, 12, 13)});
  QEventLoop loop;
  bool ended = false;
  bool saved = false;
  QObject::connect(form.get(), &TDBSaveForm::SaveEnded, &loop, [&](bool ok) {
    ended = true;
    saved = ok;
    loop.quit();
  });
  if (!form->SaveAs(nullptr, net, QString(), QStringLiteral("Copy"), mode, 0))
    return 0;
  if (!ended)
    loop.exec();
  return saved ? form->TargetNetwork() : 0;
}

// The folders of one size: the seed copied afresh before each save, the folders saved.
struct TSaveFolders {
  explicit TSaveFolders(int elements) {
    MakeSeed(SeedWorking(), SeedNetdb(), elements);
    TSession::Default().AddAlias(QString(WorkingDBAlias), Working());
    ProgramSettings.NetDBPath = Netdb() + '/';
    ProgramSettings.NetworkDB = QStringLiteral("Nets");
  }
  ~TSaveFolders() { TSession::Default().DeleteAlias(QString(WorkingDBAlias)); }
  void Reset() const {
    CopyFolder(SeedWorking(), Working());
    CopyFolder(SeedNetdb(), Netdb());
  }
  QString SeedWorking() const { return Dir.path() + "/seed-working"; }
  QString SeedNetdb() const { return Dir.path() + "/seed-netdb"; }
  QString Working() const { return Dir.path() + "/working"; }
  QString Netdb() const { return Dir.path() + "/netdb"; }
  QTemporaryDir Dir;
};

QStringList SaveFiles(const TSaveFolders &f, int net, int state) {
  QStringList files;
  for (K kind : {K::ED, K::GR, K::ER})
    files << f.Netdb() + "/Nets_" + NetworkTableKindCode(kind) + ".DB";
  for (K kind : {K::ED, K::GR, K::ER}) {
    files << f.Working() + '/' + WorkingTableName(kind, net, state);
  }
  return files;
}

// SQLite alone writing what a save writes: the working rows selected by `changed` appended
// to (or, in place, replacing theirs in) the network database, then marked saved.
double PlainSaveMilliseconds(const TSaveFolders &f, int net, int state, const QString &changed, bool inPlace) {
  QStringList statements;
  for (int i = 0; i < 3; ++i) {
    statements << QStringLiteral("%1 INTO a%2.t SELECT * FROM a%3.t WHERE %4")
                      .arg(inPlace ? QStringLiteral("INSERT OR REPLACE") : QStringLiteral("INSERT"))
                      .arg(i)
                      .arg(i + 3)
                      .arg(changed);
    statements << QStringLiteral("UPDATE a%1.t SET CONTROL = 0 WHERE %2").arg(i + 3).arg(changed);
  }
  return PlainSqlMilliseconds(f.Dir.path() + "/plain.db", SaveFiles(f, net, state), statements);
}

void BM_SaveNewNetwork(benchmark::State &state) {
  const int elements = int(state.range(0));
  const TSaveFolders folders(elements);
  TQuietHost host;
  bool failed = false;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    folders.Reset();
    state.ResumeTiming();
    const double cpuBefore = ProcessCpuMilliseconds();
    failed = RunSave(host, smNewNetwork, SavedNet) == 0 || failed;
    cpu += ProcessCpuMilliseconds() - cpuBefore;
  }
  if (failed)
    state.SkipWithError("the save failed");
  state.SetItemsProcessed(state.iterations() * elements);
  folders.Reset();
  state.counters["cpu_ms"] = cpu / double(state.iterations());
  state.counters["plain_ms"] = PlainSaveMilliseconds(folders, SavedNet, 0, QStringLiteral("CONTROL <> 0"), false);
}
BENCHMARK(BM_SaveNewNetwork)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A saved network (the seed saved as a new network) of which 100 element rows were changed.
void MarkChangedElements(const QString &working, int net, int count) {
  TTable t(TDatabase(working), WorkingTableName(TNetworkTableKind::ED, net, 0));
  t.Open();
  t.StartTransaction();
  int marked = 0;
  for (t.First(); !t.Eof() && marked < count; ++marked) {
    t.Edit();
    t.FieldByName("REALVAL1").SetAsFloat(-1);
    t.FieldByName("CONTROL").SetAsInteger(1);
    t.Post();
    for (int skip = 0; skip < 97 && !t.Eof(); ++skip)
      t.Next();
  }
  t.Commit();
}

void BM_SaveChangedElementsInPlace(benchmark::State &state) {
  const int elements = int(state.range(0));
  const TSaveFolders folders(elements);
  TQuietHost host;
  folders.Reset();
  const int saved = RunSave(host, smNewNetwork, SavedNet);
  if (saved == 0) {
    state.SkipWithError("the first save failed");
    return;
  }
  bool failed = false;
  double cpu = 0;
  MarkChangedElements(folders.Working(), saved, 100);
  CopyFolder(folders.Working(), folders.SeedWorking());
  CopyFolder(folders.Netdb(), folders.SeedNetdb());
  for (auto _ : state) {
    state.PauseTiming();
    folders.Reset();
    state.ResumeTiming();
    const double cpuBefore = ProcessCpuMilliseconds();
    failed = RunSave(host, smInPlace, saved) == 0 || failed;
    cpu += ProcessCpuMilliseconds() - cpuBefore;
  }
  if (failed)
    state.SkipWithError("the save failed");
  folders.Reset();
  state.counters["cpu_ms"] = cpu / double(state.iterations());
  state.counters["plain_ms"] = PlainSaveMilliseconds(folders, saved, 0, QStringLiteral("CONTROL <> 0"), true);
}
BENCHMARK(BM_SaveChangedElementsInPlace)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
