// Saving a generated network state back as a new network (every row of the state is
// appended to the network database and marked as saved in the working copy), at 5,000,
// 10,000 and 20,000 elements: one element-data, one graphics and one element-result row
// per element. The preparation (renames, connections, tables) and the thread's phases
// with their one transaction are timed together, the copying of fresh folders is not.
// The save runs on its own thread, so the times are wall-clock times. Items per second
// are elements per second.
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
  bool ShowSaveNetworkAsDialog(TSaveWindow &, int) override { return false; }
  bool Closing() const override { return false; }
  void CancelClosing() override {}
  void CloseMainWindow() override {}
};

QString WorkingName(K kind) {
  const QString code = NetworkTableKindCode(kind);
  return IsStateKeyedKind(kind) ? MakeStateTableName(code, SavedNet, 0) : code + IntToStrZeroPad(SavedNet, 6) + ".DB";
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

void BM_SaveNewNetwork(benchmark::State &state) {
  const int elements = int(state.range(0));
  QTemporaryDir dir;
  const QString seedWorking = dir.path() + "/seed-working";
  const QString seedNetdb = dir.path() + "/seed-netdb";
  const QString working = dir.path() + "/working";
  const QString netdb = dir.path() + "/netdb";
  MakeSeed(seedWorking, seedNetdb, elements);
  TSession::Default().AddAlias("WorkingDB", working);
  ProgramSettings.NetDBPath = netdb + '/';
  ProgramSettings.NetworkDB = QStringLiteral("Nets");
  TQuietHost host;
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    CopyFolder(seedWorking, working);
    CopyFolder(seedNetdb, netdb);
    state.ResumeTiming();
    auto *form = new TDBSaveForm(host);
    form->SetStamp({1.0, QStringLiteral("BENCH"), QDate(2026, 12, 13)});
    QEventLoop loop;
    bool ended = false;
    QObject::connect(form, &TDBSaveForm::SaveEnded, &loop, [&](bool saved) {
      ended = true;
      failed = failed || !saved;
      loop.quit();
    });
    form->SaveAs(nullptr, SavedNet, QString(), QStringLiteral("Copy"), smNewNetwork, 0);
    if (!ended)
      loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  if (failed)
    state.SkipWithError("the save failed");
  state.SetItemsProcessed(state.iterations() * elements);
  TSession::Default().DeleteAlias("WorkingDB");
}
BENCHMARK(BM_SaveNewNetwork)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
